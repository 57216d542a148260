// Tab-group stacks, layout saving and restoring, floating windows and the
// title-bar splitter.
#include "TabTestSupport.h"
#include "config/RStateBlocks.h"
#include "frameless/QGoodCentralWidget.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RWorkspaceLayout.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QMenuBar>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tabtest;

namespace {

// A stack in a floating window, set up as the main window does.
struct FloatingWindow
{
    // Builds the stack inside the window's dock widget, links it with the window's title-bar tabs
    // in both directions, and adds one group at index 0 through the harness. The stack is parented
    // to the dock widget, so the window owns and deletes it.
    explicit FloatingWindow(Harness &harness)
    {
        stack = new RTabWidgetStack(window.dockWidget);
        stack->floating = 1;
        // Both links are set: the stack holds its title-bar tabs, and the title-bar tabs hold
        // their stack.
        stack->titleBarTabs = window.titleBarTabs;
        window.titleBarTabs->linkedStack = stack;
        auto *box = new QVBoxLayout(window.dockWidget);
        box->setContentsMargins(0, 2, 0, 0);
        box->addWidget(stack);
        // The harness creates the group, and it is the stack's first and only group.
        group = harness.NewTabWidget(stack, 0, true);
    }
    // Declared before the pointers it owns through parenting; stack and group are non-owning and
    // die with the window.
    RFloatingDockWindow window;
    RTabWidgetStack *stack;
    RTabWidget *group;
};

} // namespace

TEST(TabStack, EqualSizesShareTheSplitterExtent)
{
    Harness harness;
    RTabWidgetStack stack;
    // False lays the groups side by side, so the splitter divides the width, as the width check
    // below relies on.
    stack.SetGroupOrientation(false);
    for (int i = 0; i < 3; ++i)
        harness.NewTabWidget(&stack, i, false);
    stack.resize(1000, 300);
    stack.show();
    QApplication::processEvents();
    ASSERT_EQ(stack.splitter->width(), 1000);
    // The 1000-pixel width split three ways gives 333 each by integer division.
    EXPECT_EQ(stack.EqualSizes(), (QList<int>{333, 333, 333}));
    stack.EqualizeSizes();
    const QList<int> sizes = stack.splitter->sizes();
    // Only the outer sizes are compared, within a pixel, because the splitter may round what
    // EqualizeSizes asks for.
    EXPECT_LE(std::abs(sizes[0] - sizes[2]), 1);
}

TEST(TabStack, SplitTargetsFollowTheArrangement)
{
    Harness harness;
    RTabWidgetStack stack;
    RTabWidget *first = harness.NewTabWidget(&stack, 0, false);
    // A lone group may be split in either direction.
    stack.UpdateSplitTargets();
    EXPECT_EQ(first->splitBelowAllowed, 1);
    EXPECT_EQ(first->splitRightAllowed, 1);
    RTabWidget *second = harness.NewTabWidget(&stack, 1, false);
    // Side by side, every group may only split further to the right; stacked, only below.
    stack.SetGroupOrientation(false);
    stack.UpdateSplitTargets();
    for (RTabWidget *g : {first, second}) {
        EXPECT_EQ(g->splitBelowAllowed, 0);
        EXPECT_EQ(g->splitRightAllowed, 1);
    }
    stack.SetGroupOrientation(true);
    stack.UpdateSplitTargets();
    EXPECT_EQ(second->splitBelowAllowed, 1);
    EXPECT_EQ(second->splitRightAllowed, 0);
}

// Each group's bar and its title-bar twin point at each other through linkedBar.
TEST(TabStack, TitleBarTabsFollowOrientation)
{
    Harness harness;
    RTabWidgetStack stack;
    RTitleBarTabs titleBar;
    stack.titleBarTabs = &titleBar;
    std::vector<RTabBar *> twins;
    for (int i = 0; i < 3; ++i) {
        RTabWidget *group = harness.NewTabWidget(&stack, i, false);
        auto *twin = new RTabBar;
        twin->inTitleBar = 1;
        twin->linkedBar = group->tabBar();
        group->tabBar()->linkedBar = twin;
        titleBar.InsertTabBar(i, twin);
        twins.push_back(twin);
    }
    stack.SetGroupOrientation(false);
    // Side by side, each group's tabs move to the title bar: the group's own bar hides and its
    // twin shows.
    stack.UpdateTitleBarTabs(true, false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(stack.GetTabWidget(i)->tabBar()->isHidden()) << i;
        EXPECT_FALSE(twins[size_t(i)]->isHidden()) << i;
    }
    // Stacked, only the first group keeps its tabs in the title bar.
    stack.SetGroupOrientation(true);
    EXPECT_TRUE(stack.GetTabWidget(0)->tabBar()->isHidden());
    for (int i = 1; i < 3; ++i) {
        EXPECT_FALSE(stack.GetTabWidget(i)->tabBar()->isHidden()) << i;
        EXPECT_TRUE(twins[size_t(i)]->isHidden()) << i;
    }
    // Suppressed (full screen): every group shows its own bar.
    stack.UpdateTitleBarTabs(true, true);
    EXPECT_FALSE(stack.GetTabWidget(0)->tabBar()->isHidden());
    EXPECT_TRUE(twins[0]->isHidden());
}

// The first group holds a read-only page with a template, an untitled page and a start page; the
// second holds one page.
TEST(TabStack, SavingSkipsNeverSavedDocuments)
{
    Harness harness;
    RTabWidgetStack stack;
    RTabWidget *first = harness.NewTabWidget(&stack, 0, false);
    RTabWidget *second = harness.NewTabWidget(&stack, 1, false);
    TestPage *a = AddPage(*first, QStringLiteral("/data/a.bin"));
    a->readOnly = true;
    a->templateName = QStringLiteral("ZIP.bt");
    TestPage *untitled = AddPage(*first, QStringLiteral("Untitled1"));
    untitled->untitled = true;
    auto *start = new StartPage;
    first->addTab(start, QStringLiteral("Start Page"));
    TestPage *b = AddPage(*second, QStringLiteral("/data/b.txt"));
    // Index 1 is the untitled page, which becomes the first group's current tab.
    first->setCurrentIndex(1);

    RStoredLayout record;
    RWorkspaceLayout layout(record);
    // The second argument is the page to record as current; here it is the untitled page, which is
    // not written.
    stack.SaveLayout(layout, untitled);
    ASSERT_EQ(layout.GetWindowCount(), 1);
    const RLayoutWindow window = layout.GetWindow(0);
    EXPECT_TRUE(window.vertical);
    EXPECT_EQ(record.windows[0].layoutHorizontal, 1); // the stored flag's name is the splitter's
    // This stack is not floating and stores a null rectangle; the floating case below stores real
    // geometry.
    EXPECT_EQ(window.geometry, QRect(0, 0, 0, 0));
    EXPECT_TRUE(window.visible);
    // One size for each of the two groups.
    EXPECT_EQ(window.sizes.size(), 2u);
    // Three records: the untitled page is dropped, and the start page still gets one.
    ASSERT_EQ(layout.GetFileCount(), 3);
    // The current page was skipped: the record before it is named.
    EXPECT_EQ(layout.GetCurrentFileIndex(), 0);
    const RLayoutFile fa = layout.GetFile(0);
    EXPECT_EQ(fa.name, QStringLiteral("/data/a.bin"));
    EXPECT_EQ(fa.group, 0);
    EXPECT_FALSE(fa.active);
    EXPECT_TRUE(fa.readOnly);
    // These editor values are not set by this test; they come from what TestPage reports.
    EXPECT_EQ(fa.topLine, 40);
    EXPECT_EQ(fa.cursorPos, 1234);
    EXPECT_EQ(fa.selColumnSize, 2.5);
    EXPECT_EQ(fa.startingAddress, 0x1000);
    EXPECT_EQ(fa.templateName, QStringLiteral("ZIP.bt"));
    EXPECT_TRUE(fa.script.isEmpty());
    EXPECT_EQ(fa.highlights, QStringLiteral("1,3"));
    const RLayoutFile fs = layout.GetFile(1);
    // The start page has no editor state: no selection start, cursor 0 and no template.
    EXPECT_EQ(fs.name, QStringLiteral("Start Page"));
    EXPECT_EQ(fs.selColumnStart, -1);
    EXPECT_EQ(fs.cursorPos, 0);
    EXPECT_TRUE(fs.templateName.isEmpty());
    const RLayoutFile fb = layout.GetFile(2);
    EXPECT_EQ(fb.group, 1);
    // The only page of the second group is its current tab, so it is active; a is not, because the
    // untitled page is current.
    EXPECT_TRUE(fb.active);

    // Nothing written before the skipped current page: no current record.
    RStoredLayout other;
    RWorkspaceLayout otherLayout(other);
    // The order becomes untitled, a, start page, so the skipped page has nothing before it.
    first->tabBar()->moveTab(1, 0);
    stack.SaveLayout(otherLayout, untitled);
    EXPECT_EQ(otherLayout.GetCurrentFileIndex(), -1);
    // Saving again appends to the same layout: the second save writes a and the start page at 3
    // and 4 and b at 5, in window record 1.
    stack.SaveLayout(otherLayout, b);
    EXPECT_EQ(otherLayout.GetWindowCount(), 2);
    EXPECT_EQ(otherLayout.GetCurrentFileIndex(), 5);
    EXPECT_EQ(otherLayout.GetFile(5).window, 1);
}

TEST(TabStack, RestoringCreatesTheMissingGroups)
{
    Harness harness;
    RTabWidgetStack stack;
    harness.NewTabWidget(&stack, 0, false);
    RStoredLayout record;
    RWorkspaceLayout layout(record);
    // The first argument is what IsVertical returns after restoring; the record holds three group
    // sizes.
    layout.AddWindow(false, QRect(0, 0, 0, 0), true);
    for (int size : {200, 300, 400})
        layout.AddWindowSize(0, size);
    // Reset so that only the groups RestoreLayout adds are counted: one exists, so three sizes
    // need two more.
    harness.groupsCreated = 0;
    stack.RestoreLayout(layout, 0);
    EXPECT_EQ(harness.groupsCreated, 2);
    EXPECT_EQ(stack.GetCount(), 3);
    EXPECT_FALSE(stack.IsVertical());
    // A record without sizes restores no groups; a bad index nothing at all.
    layout.AddWindow(true, QRect(), true);
    // Even without sizes, the record's orientation is still applied.
    stack.RestoreLayout(layout, 1);
    EXPECT_EQ(stack.GetCount(), 3);
    EXPECT_TRUE(stack.IsVertical());
    // Index 7 has no record, so the orientation from record 1 remains.
    stack.RestoreLayout(layout, 7);
    EXPECT_TRUE(stack.IsVertical());
}

TEST(TabStack, MinimisedFloatingWindowSavesItsNormalGeometry)
{
    Harness harness;
    FloatingWindow floating(harness);
    floating.window.setGeometry(120, 80, 500, 400);
    floating.window.show();
    QApplication::processEvents();
    // Read while the window is still shown normally, as the reference that the minimised save must
    // match.
    const QRect normal = floating.window.normalGeometry();
    floating.window.showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(floating.window.isMinimized());
    RStoredLayout record;
    RWorkspaceLayout layout(record);
    floating.stack->SaveLayout(layout, nullptr);
    const RLayoutWindow saved = layout.GetWindow(0);
    EXPECT_EQ(saved.geometry, normal);
    // The minimised window is stored as not visible.
    EXPECT_FALSE(saved.visible);
}

TEST(FloatingWindow, TitlesFollowTheFirstGroupsCurrentTab)
{
    Harness harness;
    FloatingWindow floating(harness);
    RFloatingDockWidget *dock = floating.window.dockWidget;
    EXPECT_EQ(GetFloatingDockWidget(floating.group), dock);
    EXPECT_EQ(dock->GetTabWidgetStack(), floating.stack);
    // Before any page exists, the window title is the bare application name and the dock adds the
    // floating-group suffix.
    dock->UpdateTitle();
    EXPECT_EQ(floating.window.windowTitle(), QStringLiteral("Orvo Editor"));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Orvo Editor - Floating Tab Group"));
    AddPage(*floating.group, QStringLiteral("dump.bin"));
    // With a page open, both titles end in a dash and the first group's current tab name.
    UpdateFloatingWindowTitle(floating.group);
    EXPECT_EQ(floating.window.windowTitle(), QStringLiteral("Orvo Editor - dump.bin"));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("Orvo Editor - Floating Tab Group - dump.bin"));
    QWidget elsewhere;
    // A widget outside any floating dock has no dock.
    EXPECT_EQ(GetFloatingDockWidget(&elsewhere), nullptr);
}

TEST(FloatingWindow, ClosingHidesItAndActivatesTheMainWindow)
{
    Harness harness;
    QWidget main;
    harness.mainWindow = &main;
    FloatingWindow floating(harness);
    AddPage(*floating.group, QStringLiteral("kept.bin"));
    floating.window.show();
    QApplication::processEvents();
    // Closing only hides the window: the group keeps its page, and the harness records the main
    // window's activation.
    floating.window.close();
    EXPECT_FALSE(floating.window.isVisible());
    EXPECT_EQ(harness.activated, std::vector<QWidget *>{&main});
    EXPECT_EQ(floating.group->count(), 1);
}

TEST(FloatingWindow, NextWindowTakesTheSizeOfTheLastResize)
{
    Harness harness;
    // The next-window size is shared between tests, so it is saved here and restored at the end.
    const QSize before = GetNextFloatingWindowSize();
    FloatingWindow floating(harness);
    floating.window.resize(640, 420);
    floating.window.show();
    QApplication::processEvents();
    floating.window.resize(800, 500);
    QApplication::processEvents();
    // The last resize, not the first shown size, becomes the next size.
    EXPECT_EQ(GetNextFloatingWindowSize(), QSize(800, 500));
    SetNextFloatingWindowSize(before);
}

// Alt and a letter of the main window's menus, typed into a page of a
// floating window, open that menu through the shortcut map: the page never
// sees the key. Other Alt keys stay the page's.
TEST(FloatingWindow, AltMnemonicOpensTheMainWindowsMenuAndTypesNothing)
{
    Harness harness;
    QMainWindow main;
    QMenu *file = main.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("New"));
    // Edit has no ampersand, so Alt+E matches no mnemonic.
    main.menuBar()->addMenu(QStringLiteral("Edit"));
    main.show();
    harness.mainWindow = &main;
    FloatingWindow floating(harness);
    TestPage *page = AddPage(*floating.group, QStringLiteral("typed.txt"));
    auto *typed = new QLineEdit(page);
    floating.window.show();
    // The floating window must be active so that the key goes to its page's editor.
    QApplication::setActiveWindow(&floating.window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&floating.window));
    typed->setFocus();

    QTest::keyClick(typed, Qt::Key_E, Qt::AltModifier);
    EXPECT_FALSE(file->isVisible());
    QTest::keyClick(typed, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }));
    EXPECT_EQ(main.menuBar()->activeAction(), file->menuAction());
    // The letter that opened the menu must not reach the editor.
    EXPECT_FALSE(typed->text().contains(QLatin1Char('f')));
    file->close();
}

TEST(TitleBarTabs, SectionsFollowTheStackOnScreen)
{
    Harness harness;
    RTabWidgetStack stack;
    stack.SetGroupOrientation(false);
    harness.NewTabWidget(&stack, 0, false);
    harness.NewTabWidget(&stack, 1, false);
    stack.setGeometry(100, 50, 1000, 300);
    stack.show();
    QApplication::processEvents();
    // Fixed sizes put the end of the first group at global x 600, since the stack starts at 100.
    stack.splitter->setSizes({500, 497});
    ASSERT_EQ(stack.splitter->sizes(), (QList<int>{500, 497}));
    RTitleBarTabs titleBar;
    titleBar.setHandleWidth(2);
    titleBar.InsertTabBar(0, new RTabBar);
    titleBar.InsertTabBar(1, new RTabBar);
    titleBar.setGeometry(180, 0, 900, 30);
    titleBar.show();
    QApplication::processEvents();
    // The title bar starts at global x 180.
    ASSERT_EQ(titleBar.mapToGlobal(QPoint(0, 0)).x(), 180);
    SyncTitleBarSplitterSizes(&titleBar, &stack, true);
    // The first section runs from 180 to the group edge at 600, giving 420; the rest, 900 - 420 -
    // 2 for the handle, gives 478.
    EXPECT_EQ(titleBar.sizes(), (QList<int>{420, 478}));

    // With one section there is nothing to keep in step.
    RTabWidgetStack single;
    harness.NewTabWidget(&single, 0, false);
    const QList<int> before = titleBar.sizes();
    // A one-group stack leaves the title bar's sizes as they were.
    SyncTitleBarSplitterSizes(&titleBar, &single, true);
    EXPECT_EQ(titleBar.sizes(), before);
}

TEST(TitleBarTabs, MasksLeaveTheRestOfTheTitleBarToTheWindow)
{
    RTitleBarTabs titleBar;
    auto *empty = new RTabBar;
    empty->inTitleBar = 1;
    auto *full = new RTabBar;
    full->inTitleBar = 1;
    full->addTab(QStringLiteral("one"));
    titleBar.InsertTabBar(0, empty);
    titleBar.InsertTabBar(1, full);
    titleBar.resize(800, 30);
    titleBar.show();
    QApplication::processEvents();
    empty->UpdateTitleMask();
    full->UpdateTitleMask();
    // Clicks on a bar without tabs reach the window behind it.
    EXPECT_TRUE(empty->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(full->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The mask of a bar with tabs ends at its last tab's right edge, leaving the space after it to
    // the window.
    EXPECT_EQ(full->mask().boundingRect().right(), full->tabRect(0).right());
    // False clears the masks and the mouse transparency, as during a tab drag.
    RTitleBarTabs::UpdateTitleMasks(&titleBar, false);
    EXPECT_TRUE(full->mask().isEmpty());
    EXPECT_FALSE(empty->testAttribute(Qt::WA_TransparentForMouseEvents));
    RTitleBarTabs::UpdateTitleMasks(&titleBar, true);
    // Turned back on, the masks are rebuilt after a delay, so the test waits for them.
    QTest::qWaitFor([&] { return !full->mask().isEmpty(); }, 500);
    EXPECT_FALSE(full->mask().isEmpty());
}

TEST(FloatingWindow, WindowsGoWhileEventsAreStillQueuedForThem)
{
    Harness harness;
    // The main window's frame: the title-bar host over the content, with
    // title-bar tabs on the left; and a floating window with a page.
    auto *frame = new QGoodWindow;
    auto *frameHost = new QGoodCentralWidget(frame);
    frameHost->setCentralWidget(new QWidget);
    frameHost->setLeftTitleBarWidget(new RTitleBarTabs);
    frame->setCentralWidget(frameHost);
    auto *floating = new RFloatingDockWindow;
    auto *stack = new RTabWidgetStack(floating->dockWidget);
    stack->titleBarTabs = floating->titleBarTabs;
    floating->titleBarTabs->linkedStack = stack;
    auto *box = new QVBoxLayout(floating->dockWidget);
    box->addWidget(stack);
    QPointer<TestPage> page = AddPage(*harness.NewTabWidget(stack, 0, true), QStringLiteral("a.bin"));
    // Both windows must be exposed before events are posted to them.
    for (QGoodWindow *w : {frame, static_cast<QGoodWindow *>(floating)}) {
        w->resize(500, 300);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    QPointer<QGoodCentralWidget> hosts[] = {frameHost, floating->centralWidgetHolder};
    QPointer<QWidget> dock = floating->dockWidget;

    for (QGoodWindow *w : {frame, static_cast<QGoodWindow *>(floating)}) {
        // These events are only queued; none is delivered before the windows are destroyed.
        QCoreApplication::postEvent(w, new QResizeEvent(QSize(640, 360), w->size()));
        QCoreApplication::postEvent(w, new QEvent(QEvent::WindowActivate));
        const QPointF caption(200, 10);
        QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseMove, caption,
                                                       w->mapToGlobal(caption), Qt::NoButton,
                                                       Qt::NoButton, Qt::NoModifier));
        w->setWindowTitle(QStringLiteral("changed"));
    }
    // Each host is asked to update while those events are still pending.
    for (QGoodCentralWidget *host : hosts)
        host->updateWindow();
    floating->close();
    floating->deleteLater();
    // Closing the frame deletes it; the floating window goes through deleteLater.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->close();
    // The guarded pointers turn null once their widgets are deleted; the wait lasts at most two
    // seconds.
    QTest::qWaitFor([&] { return !hosts[0] && !hosts[1]; }, 2000);
    EXPECT_FALSE(hosts[0]);
    EXPECT_FALSE(hosts[1]);
    // The dock and the page belonged to the floating window and go with it.
    EXPECT_FALSE(dock);
    EXPECT_FALSE(page);
    // The title bars' delayed mask computations have nothing left to reach.
    QTest::qWait(150);
}
