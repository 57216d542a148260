// Tab groups of the main window and the floating tab-group windows.
#include "MainWindowTestSupport.h"
#include "config/RFileInterface.h"
#include "document/RFile.h"
#include "frameless/QGoodCentralWidget.h"
#include "page/TFormEdit.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabHost.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QMouseEvent>
#include <QPointer>
#include <QTest>

namespace {
// Documents outlive the window that shows them.
struct Documents
{
    std::vector<std::unique_ptr<RFile>> docs;
    // A page of a new document, opened the way the window opens one, in the
    // group given; pages title their tabs from their document's name.
    TFormEdit *MakePage(TFormOrvoEd *w, RTabWidget *group, const QString &title)
    {
        docs.emplace_back(NewFileObject(RFile::KindDocument, 0));
        RFile *doc = docs.back().get();
        doc->InsertBytes(0, 4, "abcd", -1, RFile::UndoNone);
        doc->SetName(title);
        RTabWidgetStack *stack = group->owningStack;
        int window = stack == gMainTabStack ? 0 : -1;
        for (int i = 0; window < 0 && i < w->FloatingWindowCount(); ++i)
            if (w->FloatingStack(i) == stack)
                window = i + 1;
        return w->CreateFileEditor(doc, false, 0, true, window, stack->IndexOfTabWidget(group),
                                   true);
    }
};

RTabWidget *GroupOf(RTabWidgetStack *stack, int index)
{
    return stack ? stack->GetTabWidget(index) : nullptr;
}
} // namespace

TEST(TabGroups, NeighbourRingWrapsBothWaysAcrossWindows)
{
    Documents d;
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    w->CreateFloatingTabWindow();
    w->CreateFloatingTabWindow();
    ASSERT_EQ(w->FloatingWindowCount(), 2);
    RTabWidget *main0 = GroupOf(gMainTabStack, 0);
    RTabWidget *first = GroupOf(w->FloatingStack(0), 0);
    RTabWidget *last = GroupOf(w->FloatingStack(1), 0);
    EXPECT_EQ(w->NeighbourTabGroup(main0, -1), last);
    EXPECT_EQ(w->NeighbourTabGroup(last, +1), main0);
    EXPECT_EQ(w->NeighbourTabGroup(main0, +1), first);
    EXPECT_EQ(w->NeighbourTabGroup(first, -1), main0);

    // Inside a window the next group is the neighbour.
    d.MakePage(w, main0, QStringLiteral("a.bin"));
    TFormEdit *page = d.MakePage(w, main0, QStringLiteral("b.bin"));
    RTabWidget *second = w->CreateTabGroup(main0, page);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(gMainTabStack->GetCount(), 2);
    // The page went into the new group, right after the old one.
    EXPECT_EQ(page->GetTabWidget(), second);
    EXPECT_EQ(w->NeighbourTabGroup(main0, +1), second);
    EXPECT_EQ(w->NeighbourTabGroup(second, +1), first);
    EXPECT_EQ(w->NeighbourTabGroup(first, -1), second);
}

TEST(TabGroups, TheMainWindowKeepsOneGroup)
{
    Documents d;
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    w->CreateFloatingTabWindow();
    RTabWidget *main0 = GroupOf(gMainTabStack, 0);
    TFormEdit *a = d.MakePage(w, main0, QStringLiteral("a.bin"));
    TFormEdit *b = d.MakePage(w, main0, QStringLiteral("b.bin"));
    RTabWidget *second = w->CreateTabGroup(main0, b);
    ASSERT_EQ(gMainTabStack->GetCount(), 2);
    // Moving the last page out of a group removes that group...
    w->MoveEditorToTabGroup(b, main0, -1, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(gMainTabStack->GetCount(), 1);
    EXPECT_EQ(gMainTabStack->IndexOfTabWidget(second), -1);
    EXPECT_EQ(main0->count(), 2);
    EXPECT_EQ(main0->tabText(1), QStringLiteral("b.bin"));
    // ...but the main window's last group stays, even emptied.
    RTabWidget *floating = GroupOf(w->FloatingStack(0), 0);
    w->MoveEditorToTabGroup(a, floating, -1, 0);
    w->MoveEditorToTabGroup(b, floating, -1, 0);
    EXPECT_EQ(gMainTabStack->GetCount(), 1);
    EXPECT_EQ(main0->count(), 0);
    EXPECT_EQ(floating->count(), 2);
    EXPECT_TRUE(w->IsFloatingGroup(floating));
    EXPECT_FALSE(w->IsFloatingGroup(main0));
}

TEST(TabGroups, RemovingTheSecondOfThreeWindowsRenumbersTheThird)
{
    Documents d;
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    for (int i = 0; i < 3; ++i)
        w->CreateFloatingTabWindow();
    RFloatingDockWidget *third = w->FloatingWindow(2);
    EXPECT_EQ(third->windowNumber, 2);
    EXPECT_EQ(w->FloatingWindow(0)->numbered, 1);
    TFormEdit *page = d.MakePage(w, GroupOf(w->FloatingStack(1), 0), QStringLiteral("x.bin"));
    // Emptying the second window's only group removes the whole window.
    w->MoveEditorToTabGroup(page, GroupOf(gMainTabStack, 0), -1, 1);
    EXPECT_EQ(w->FloatingWindowCount(), 2);
    EXPECT_EQ(w->FloatingWindow(1), third);
    EXPECT_EQ(third->windowNumber, 1);
    EXPECT_EQ(w->FindFloatingWindowIndex(third->GetTabWidgetStack()), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TabGroups, TheOnlyFloatingWindowEmptiedIsHiddenButKept)
{
    Documents d;
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    gConfig->AutoHideFloatingTab = 1;
    RFloatingDockWidget *only = w->CreateFloatingTabWindow();
    TFormEdit *page = d.MakePage(w, GroupOf(only->GetTabWidgetStack(), 0), QStringLiteral("y"));
    only->Show();
    ASSERT_TRUE(only->IsVisible());
    w->MoveEditorToTabGroup(page, GroupOf(gMainTabStack, 0), -1, 1);
    EXPECT_EQ(w->FloatingWindowCount(), 1);
    EXPECT_EQ(w->FirstFloatingWindow(), only);
    EXPECT_FALSE(only->IsVisible());
    EXPECT_EQ(only->GetTabWidgetStack()->GetCount(), 1);
}

TEST(TabGroups, NewFloatingWindowSizes)
{
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    SetNextFloatingWindowSize(QSize(600, 400));
    RFloatingDockWidget *a = w->CreateFloatingTabWindow();
    EXPECT_EQ(a->host->size(), QSize(600, 400));
    RFloatingDockWidget *b = w->CreateFloatingTabWindow(10, 10, 250, 80);
    EXPECT_EQ(b->host->width(), 300);
    EXPECT_EQ(b->host->height(), 100);
    EXPECT_EQ(b->objectName(), QStringLiteral("DockFloating1"));
    EXPECT_TRUE(b->GetTabWidgetStack()->floating);
}

TEST(TabGroups, ATornOffTabOpensAFloatingWindowThereWithItsPage)
{
    Documents d;
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    RTabWidget *main0 = GroupOf(gMainTabStack, 0);
    d.MakePage(w, main0, QStringLiteral("stay.bin"));
    TFormEdit *page = d.MakePage(w, main0, QStringLiteral("torn.bin"));
    w->SetCurrentFile(page, true);
    // The application's tear-off arrives queued.
    RequestTabTearOff(QPoint(300, 200));
    EXPECT_EQ(w->FloatingWindowCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    ASSERT_EQ(w->FloatingWindowCount(), 1);
    RFloatingDockWidget *window = w->FloatingWindow(0);
    EXPECT_EQ(page->GetTabWidget(), GroupOf(window->GetTabWidgetStack(), 0));
    EXPECT_EQ(main0->count(), 1);
    EXPECT_EQ(window->host->geometry().topLeft(), QPoint(300, 200));
    window->Hide();
}

// The only tab of a floating window torn off again: the window itself
// moves to where the tab was let go; no second window appears.
TEST(TabGroups, TearingOffTheOnlyTabOfAFloatingWindowMovesIt)
{
    Documents d;
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    RTabWidget *main0 = GroupOf(gMainTabStack, 0);
    d.MakePage(w, main0, QStringLiteral("stay.bin"));
    TFormEdit *page = d.MakePage(w, main0, QStringLiteral("torn.bin"));
    w->SetCurrentFile(page, true);
    RequestTabTearOff(QPoint(300, 200));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    ASSERT_EQ(w->FloatingWindowCount(), 1);
    RFloatingDockWidget *window = w->FloatingWindow(0);
    RTabWidget *floating = GroupOf(window->GetTabWidgetStack(), 0);
    ASSERT_EQ(page->GetTabWidget(), floating);
    const QSize size = window->host->size();

    w->SetCurrentFile(page, true);
    RequestTabTearOff(QPoint(120, 90));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(w->FloatingWindowCount(), 1);
    EXPECT_EQ(page->GetTabWidget(), floating);
    EXPECT_EQ(window->host->geometry(), QRect(QPoint(120, 90), size));

    // With a second tab in it, a tear-off makes a new window as before.
    TFormEdit *second = d.MakePage(w, floating, QStringLiteral("second.bin"));
    w->SetCurrentFile(second, true);
    RequestTabTearOff(QPoint(500, 300));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    ASSERT_EQ(w->FloatingWindowCount(), 2);
    EXPECT_EQ(second->GetTabWidget(), GroupOf(w->FloatingStack(1), 0));
    EXPECT_EQ(window->host->geometry().topLeft(), QPoint(120, 90));
    window->Hide();
    w->FloatingWindow(1)->Hide();
}

TEST(TabGroups, TheFloatingTabsMenuListsEveryWindow)
{
    Documents d;
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    w->CreateFloatingTabWindow();
    w->CreateFloatingTabWindow();
    d.MakePage(w, GroupOf(w->FloatingStack(0), 0), QStringLiteral("strings.bin"));
    d.MakePage(w, GroupOf(w->FloatingStack(1), 0), QStringLiteral("R&D.txt"));
    for (int round = 0; round < 2; ++round) {
        emit w->MenuViewFloatingTabs->aboutToShow();
        const QList<QAction *> entries = w->MenuViewFloatingTabs->actions();
        ASSERT_EQ(entries.size(), 4) << "listed once, also when the menu opens again";
        EXPECT_EQ(entries[0], w->ActionViewFloatingAll);
        EXPECT_TRUE(entries[1]->isSeparator());
        // Each window by its group's title; a tab's "&" stays a character.
        EXPECT_EQ(entries[2]->text(),
                  QStringLiteral("Orvo Editor - Floating Tab Group - strings.bin"));
        EXPECT_EQ(entries[3]->text(), QStringLiteral("Orvo Editor - Floating Tab Group - R&&D.txt"));
        EXPECT_EQ(entries[3]->iconText(), QStringLiteral("Orvo Editor - Floating Tab Group - R&D.txt"));
        EXPECT_FALSE(entries[3]->isChecked());
    }
    // Choosing an entry shows that window.
    w->MenuViewFloatingTabs->actions()[3]->trigger();
    EXPECT_TRUE(w->FloatingWindow(1)->IsVisible());
    w->FloatingWindow(1)->Hide();
}

TEST(TabGroups, WindowsGoWhileEventsAreStillQueuedForThem)
{
    Documents d;
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    RFloatingDockWidget *leaving = w->CreateFloatingTabWindow();
    RFloatingDockWidget *staying = w->CreateFloatingTabWindow();
    TFormEdit *moved =
        d.MakePage(w, GroupOf(leaving->GetTabWidgetStack(), 0), QStringLiteral("moved.bin"));
    d.MakePage(w, GroupOf(staying->GetTabWidgetStack(), 0), QStringLiteral("kept.bin"));
    RFloatingDockWindow *leavingHost = leaving->host.get();
    RFloatingDockWindow *stayingHost = staying->host.get();
    for (QGoodWindow *window : {static_cast<QGoodWindow *>(f.frame.get()),
                                static_cast<QGoodWindow *>(leavingHost),
                                static_cast<QGoodWindow *>(stayingHost)}) {
        window->resize(640, 400);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    const std::vector<QObject *> objects = {f.frame.get(),
                                            w,
                                            f.frame->CentralHolder(),
                                            leavingHost,
                                            leavingHost->centralWidgetHolder,
                                            leaving,
                                            moved,
                                            stayingHost,
                                            stayingHost->centralWidgetHolder,
                                            staying};
    std::vector<QPointer<QObject>> gone(objects.begin(), objects.end());

    // What a busy desktop leaves queued for a window and its title bar:
    // geometry, activation, a pointer over the caption, a new title, and the
    // holder's delayed mask work.
    auto queueFor = [](QGoodWindow *window, QGoodCentralWidget *holder) {
        QCoreApplication::postEvent(window, new QResizeEvent(QSize(700, 420), window->size()));
        QCoreApplication::postEvent(window, new QEvent(QEvent::WindowActivate));
        QCoreApplication::postEvent(window, new QEvent(QEvent::WindowDeactivate));
        const QPointF caption(200, 12);
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseMove, caption,
                                                            window->mapToGlobal(caption),
                                                            Qt::NoButton, Qt::NoButton,
                                                            Qt::NoModifier));
        window->setWindowTitle(window->windowTitle() + QStringLiteral(" *"));
        if (holder)
            holder->updateWindow();
    };
    queueFor(leavingHost, leavingHost->centralWidgetHolder);

    // Its last page moving out closes the floating window (a deferred
    // delete) while its events wait; more arrive behind the delete.
    w->MoveEditorToTabGroup(moved, GroupOf(gMainTabStack, 0), -1, 1);
    ASSERT_EQ(w->FloatingWindowCount(), 1);
    queueFor(leavingHost, nullptr);
    queueFor(f.frame.get(), f.frame->CentralHolder());
    queueFor(stayingHost, stayingHost->centralWidgetHolder);

    // The frame closes as the user closes it and goes, taking the floating
    // windows with it, before any of that is delivered.
    EXPECT_TRUE(f.frame->close());
    f.frame.reset();
    mwtest::ClearPendingExit();
    QTest::qWaitFor(
        [&] { return std::none_of(gone.begin(), gone.end(), [](auto &p) { return !p.isNull(); }); },
        2000);
    for (size_t i = 0; i < gone.size(); ++i)
        EXPECT_FALSE(gone[i]) << "object " << i << " outlived its window";
    // Delayed mask and title work has nothing left to reach.
    QTest::qWait(150);
}

// The previous and next group commands show arrows that follow how the
// groups are laid out, side by side or one above the other.
TEST(TabGroups, GroupArrowsHaveIconsBothWays)
{
    Documents d;
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    RTabWidget *main0 = GroupOf(gMainTabStack, 0);
    d.MakePage(w, main0, QStringLiteral("a.bin"));
    TFormEdit *b = d.MakePage(w, main0, QStringLiteral("b.bin"));
    w->SetCurrentFile(b, true);
    for (QAction *split : {w->ActionWindowsVerticalTabGroup, w->ActionWindowsHorizontalTabGroup}) {
        SCOPED_TRACE(split->objectName().toStdString());
        w->UpdateTabGroupActions();
        ASSERT_TRUE(split->isVisible() && split->isEnabled());
        split->trigger();
        ASSERT_EQ(gMainTabStack->GetCount(), 2);
        w->UpdateTabGroupActions();
        for (QAction *arrow : {w->ActionWindowsPreviousTabGroup, w->ActionWindowsNextTabGroup})
            EXPECT_FALSE(arrow->icon().pixmap(20, 20).isNull()) << arrow->objectName().toStdString();
        w->ActionWindowsMergeAll->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(gMainTabStack->GetCount(), 1);
        w->SetCurrentFile(b, true);
    }
}
