// The Window menu: stepping through tabs across groups and the hidden
// floating window, moving a tab to the next group, merging, the
// synchronisation switches, a second page with the first one's template,
// and the window list choosing a page by identity.
#include "FileTestSupport.h"

#include "base/containers/RRangeList.h"
#include "config/RBookmarksFile.h"
#include "config/RTemplateEntry.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RVariable.h"
#include "editor/REditOrvo.h"
#include "editor/RMiniMap.h"
#include "editor/RScrollBarEdit.h"
#include "editor/TFormVisualize.h"
#include "find/TFormFindBar.h"
#include "find/TFormOutputFind.h"
#include "mainwindow/TFormStartup.h"
#include "mainwindow/TFormWindowList.h"
#include "widgets/RDockHeader.h"
#include "widgets/RFloatingDockWindow.h"

#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTreeWidget>

using mwtest::MainWindowTest;

namespace {

struct RunRecord
{
    TFormEdit *page;
    QString fileName;
};
QList<RunRecord> gRuns;

class WindowMenuTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        config.ShowStartupAllClosed = 0;
        gRuns.clear();
        TFormOrvoEd::RunRequestHook = [](int, TFormEdit *page, const QString &fileName,
                                         const QString &) {
            gRuns << RunRecord{page, fileName};
            return 0;
        };
        // The main window keeps one floating window, hidden while empty.
        if (w->FloatingWindowCount() == 0)
            w->CreateFloatingTabWindow();
        w->FirstFloatingWindow()->SetVisible(false);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
    }
    void TearDown() override
    {
        SetNoWarningsMode(true);
        w->CloseAllFiles(false, false);
        MainWindowTest::TearDown();
    }

    // Three pages a, b, c; c alone in a second group of the main window.
    void ThreePagesTwoGroups()
    {
        pa = Open(MakeFile(QStringLiteral("a.bin"), "a"));
        pb = Open(MakeFile(QStringLiteral("b.bin"), "b"));
        pc = Open(MakeFile(QStringLiteral("c.bin"), "c"));
        ASSERT_TRUE(pa && pb && pc);
        w->ActionWindowsVerticalTabGroup->trigger();
        ASSERT_EQ(gMainTabStack->GetCount(), 2);
        ASSERT_EQ(pc->GetTabWidget(), gMainTabStack->GetTabWidget(1));
        ASSERT_EQ(gCurrentTabPage, pc);
    }
    TFormEdit *pa = nullptr, *pb = nullptr, *pc = nullptr;
};

// Next tab on the last tab of the last group skips the hidden empty
// floating window and comes back to the first tab of the first group;
// previous goes back the same way.
TEST_F(WindowMenuTest, TabSteppingWrapsAcrossGroupsPastTheEmptyFloatingWindow)
{
    ThreePagesTwoGroups();
    // Ctrl+Tab as the user presses it.
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : static_cast<QWidget *>(frame), Qt::Key_Tab,
                    Qt::ControlModifier);
    EXPECT_EQ(gCurrentTabPage, pa);
    EXPECT_FALSE(w->FirstFloatingWindow()->IsVisible());
    w->ActionWindowsPreviousTab->trigger();
    EXPECT_EQ(gCurrentTabPage, pc);
    w->ActionWindowsPreviousTab->trigger();
    EXPECT_EQ(gCurrentTabPage, pb);
    w->ActionWindowsNextTab->trigger();
    EXPECT_EQ(gCurrentTabPage, pc);
}

// The start page steps like any other tab.
TEST_F(WindowMenuTest, TabSteppingIncludesTheStartPage)
{
    TFormEdit *pa = Open(MakeFile(QStringLiteral("a.bin"), "a"));
    ASSERT_TRUE(pa);
    w->ShowStartPage(true, 0, 0);
    ASSERT_EQ(gCurrentTabPage, StartPageWidget());
    w->ActionWindowsNextTab->trigger();
    EXPECT_NE(gCurrentTabPage, StartPageWidget());
    EXPECT_EQ(gCurrentTabPage, pa);
}

// With one group, the next group in the ring is the floating window's:
// the tab moves there and the window shows; previous brings it back.
TEST_F(WindowMenuTest, NextTabGroupWithOneGroupMovesIntoTheFloatingWindow)
{
    TFormEdit *pa = Open(MakeFile(QStringLiteral("a.bin"), "a"));
    TFormEdit *pb = Open(MakeFile(QStringLiteral("b.bin"), "b"));
    ASSERT_TRUE(pa && pb);
    ASSERT_EQ(gMainTabStack->GetCount(), 1);
    w->ActionWindowsNextTabGroup->trigger();
    EXPECT_EQ(pb->GetTabWidget(), w->FirstFloatingTabGroup());
    EXPECT_TRUE(w->FirstFloatingWindow()->IsVisible());
    EXPECT_EQ(gCurrentTabPage, pb);
    EXPECT_EQ(w->MainFirstTabGroup()->count(), 1);

    w->ActionWindowsPreviousTabGroup->trigger();
    EXPECT_EQ(pb->GetTabWidget(), w->MainFirstTabGroup());
    EXPECT_EQ(w->MainFirstTabGroup()->count(), 2);
    EXPECT_FALSE(w->FirstFloatingWindow()->IsVisible());
}

// Floating tab group moves the current tab to the first floating window.
TEST_F(WindowMenuTest, FloatingTabGroupMovesTheTabAndShowsTheWindow)
{
    TFormEdit *pa = Open(MakeFile(QStringLiteral("a.bin"), "a"));
    ASSERT_TRUE(pa);
    w->ActionWindowsFloatingTabGroup->trigger();
    EXPECT_EQ(pa->GetTabWidget(), w->FirstFloatingTabGroup());
    EXPECT_TRUE(w->FirstFloatingWindow()->IsVisible());
    EXPECT_EQ(gCurrentEditor, pa);
}

// Merge all gathers every page in the main window's first group; with the
// start page current it ends with no current tab and the start page stays.
TEST_F(WindowMenuTest, MergeAllGathersPagesAndLeavesTheStartPageWhereItIs)
{
    ThreePagesTwoGroups();
    w->ActionWindowsFloatingTabGroup->trigger(); // c into the floating window
    ASSERT_EQ(pc->GetTabWidget(), w->FirstFloatingTabGroup());
    w->ActionWindowsMergeAll->trigger();
    RTabWidget *first = w->MainFirstTabGroup();
    for (TFormEdit *p : {pa, pb, pc})
        EXPECT_EQ(p->GetTabWidget(), first);
    EXPECT_EQ(gCurrentTabPage, pc);

    w->ShowStartPage(true, 0, 0);
    TFormStartup *start = StartPageWidget();
    ASSERT_EQ(gCurrentTabPage, start);
    RTabWidget *startGroup = start->GetTabWidget();
    w->ActionWindowsMergeAll->trigger();
    EXPECT_EQ(gCurrentTabPage, nullptr);
    EXPECT_EQ(gCurrentEditor, nullptr);
    EXPECT_EQ(start->GetTabWidget(), startGroup);
}

// A stacked split with only the start page gives the start page the new
// group; without any tab only the orientation changes.
TEST_F(WindowMenuTest, HorizontalTabGroupTakesTheStartPageAndSetsTheOrientation)
{
    w->ShowStartPage(true, 0, 0);
    ASSERT_EQ(gMainTabStack->GetCount(), 1);
    RTabWidget *before = StartPageWidget()->GetTabWidget();
    w->ActionWindowsHorizontalTabGroup->trigger();
    EXPECT_EQ(gMainTabStack->splitter->orientation(), Qt::Vertical);
    // The new group holds the start page; the group it left empty goes.
    RTabWidget *after = StartPageWidget()->GetTabWidget();
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    EXPECT_EQ(gMainTabStack->IndexOfTabWidget(after), gMainTabStack->GetCount() - 1);
    EXPECT_EQ(gCurrentTabPage, StartPageWidget());

    w->ActionWindowsVerticalTabGroup->trigger();
    EXPECT_EQ(gMainTabStack->splitter->orientation(), Qt::Horizontal);
}

TEST_F(WindowMenuTest, SynchronizeTogglesWithItsCheckMark)
{
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("sync.bin"), "s"))); // enables the commands
    for (QAction *action : {w->ActionWindowsSynchronize, w->ActionWindowsSynchronizeTemplate}) {
        auto flag = [&] {
            return action == w->ActionWindowsSynchronize ? w->IsSynchronize()
                                                         : w->IsSynchronizeTemplate();
        };
        ASSERT_EQ(flag(), 0);
        action->trigger();
        EXPECT_EQ(flag(), 1);
        EXPECT_TRUE(action->isChecked());
        action->trigger();
        EXPECT_EQ(flag(), 0);
        EXPECT_FALSE(action->isChecked());
    }
}

// The menu's flag reaches the pages: with Synchronize on, scrolling the
// current page moves the page shown beside it, template sources as well as
// data; off, it stays. Both go through the window's own broadcast.
TEST_F(WindowMenuTest, SynchronizeScrollsThePageBesideTheCurrentOne)
{
    QByteArray lines;
    for (int i = 0; i < 400; ++i)
        lines += "int line;\n";
    for (const QString &ext : {QStringLiteral(".txt"), QStringLiteral(".bt")}) {
        SCOPED_TRACE(ext.toStdString());
        SetNoWarningsMode(true);
        w->CloseAllFiles(false, false);
        TFormEdit *left = Open(MakeFile(QStringLiteral("left") + ext, lines));
        TFormEdit *right = Open(MakeFile(QStringLiteral("right") + ext, lines));
        ASSERT_TRUE(left && right);
        const bool program = ext == QStringLiteral(".bt");
        ASSERT_EQ(right->IsTemplateInterface(), program);
        w->ActionWindowsVerticalTabGroup->trigger();
        ASSERT_NE(left->GetTabWidget(), right->GetTabWidget());
        QApplication::processEvents();
        ASSERT_TRUE(left->isVisible() && right->isVisible());
        ASSERT_EQ(gCurrentEditor, right);

        w->ActionWindowsSynchronize->trigger();
        right->MainView()->ScrollRows(10);
        EXPECT_EQ(right->MainView()->topLine, 10);
        EXPECT_EQ(left->MainView()->topLine, 10);
        w->SyncScrollAllPages(right->MainView(), 0, 5, program);
        EXPECT_EQ(left->MainView()->topLine, 15);

        w->ActionWindowsSynchronize->trigger();
        right->MainView()->ScrollRows(5);
        EXPECT_EQ(left->MainView()->topLine, 15);
        w->SyncScrollAllPages(right->MainView(), 0, 5, program);
        EXPECT_EQ(left->MainView()->topLine, 15);
    }
}

// The Visualize panel draws whichever page is current and lets go of the
// last one when it closes.
TEST_F(WindowMenuTest, VisualizeFollowsTheCurrentPage)
{
    auto *panel = w->DockVisualize->findChild<TFormVisualize *>();
    ASSERT_TRUE(panel);
    TFormEdit *first = Open(MakeFile(QStringLiteral("v1.bin"), QByteArray(64, 'a')));
    ASSERT_TRUE(first);
    EXPECT_EQ(panel->followed.data(), first->MainView());
    TFormEdit *second = Open(MakeFile(QStringLiteral("v2.bin"), QByteArray(64, 'b')));
    ASSERT_TRUE(second);
    EXPECT_EQ(panel->followed.data(), second->MainView());
    w->SetCurrentFile(first, false);
    EXPECT_EQ(panel->followed.data(), first->MainView());
    SetNoWarningsMode(true);
    w->CloseAllFiles(false, false);
    EXPECT_EQ(panel->followed.data(), nullptr);
    EXPECT_FALSE(panel->ScrollBarRight->isEnabled());
}

// The panel draws the current page in its own mode: lines for text, rows
// of bytes for hex, switching with the page and with Edit As.
TEST_F(WindowMenuTest, VisualizeFollowsThePageMode)
{
    auto *panel = w->DockVisualize->findChild<TFormVisualize *>();
    ASSERT_TRUE(panel);
    TFormEdit *text = Open(MakeFile(QStringLiteral("m.txt"), "one\ntwo\n"));
    TFormEdit *hex = Open(MakeFile(QStringLiteral("m.bin"), QByteArray(64, '\1')));
    ASSERT_TRUE(text && hex);
    ASSERT_FALSE(text->IsHexMode());
    ASSERT_TRUE(hex->IsHexMode());
    EXPECT_EQ(panel->MiniMap->textMode, 0);
    w->SetCurrentFile(text, false);
    EXPECT_EQ(panel->MiniMap->textMode, 1);
    w->SetPageInterface(text, w->GetDefaultInterface(1, 0), false, false);
    ASSERT_TRUE(text->IsHexMode());
    EXPECT_EQ(panel->MiniMap->textMode, 0);
}

// The results header's refresh button and the file bar's run button run
// the page's template on the page, which becomes current.
TEST_F(WindowMenuTest, TheRunButtonsOfAPageRunItsTemplate)
{
    const QString bt = MakeFile(QStringLiteral("r.bt"), "uchar a;\n");
    TFormEdit *page = Open(MakeFile(QStringLiteral("r.bin"), QByteArray(8, 'r')));
    TFormEdit *other = Open(MakeFile(QStringLiteral("o.bin"), QByteArray(8, 'o')));
    ASSERT_TRUE(page && other);
    page->SetFileBarTemplate(bt, true);
    ASSERT_EQ(gCurrentEditor, other);
    page->DockHeader->SetShowRefresh(1);
    page->DockHeader->refreshButton->click();
    EXPECT_EQ(gCurrentEditor, page);
    ASSERT_EQ(gRuns.size(), 1);
    EXPECT_EQ(gRuns[0].page, page);
    EXPECT_EQ(gRuns[0].fileName, bt);
}

// Edit As switching a page between text and hex reaches the open find bar.
TEST_F(WindowMenuTest, EditAsSwitchReachesTheFindBar)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("f.txt"), "some text\n"));
    ASSERT_TRUE(page);
    w->on_ActionSearchFind_triggered();
    TFormFindBar *bar = w->FindBar();
    ASSERT_TRUE(bar && bar->isVisible());
    const bool hex = page->IsHexMode();
    w->SetPageInterface(page, w->GetDefaultInterface(hex ? 0 : 1, 0), false, false);
    ASSERT_NE(page->IsHexMode(), hex);
    EXPECT_FALSE(bar->isVisible());
}

// Find Results shows its addresses by the page's mode: Edit As refreshes
// it while it shows, and leaves it alone while hidden.
TEST_F(WindowMenuTest, EditAsSwitchRefreshesTheShownFindResults)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("r.txt"), "some text\n"));
    ASSERT_TRUE(page);
    w->DockOutputFind->show();
    QApplication::processEvents();
    TFormOutputFind *panel = w->OutputFindPanel();
    ASSERT_TRUE(panel && panel->isVisible());
    QSignalSpy resets(panel->Model, &QAbstractItemModel::modelReset);
    const bool hex = page->IsHexMode();
    w->SetPageInterface(page, w->GetDefaultInterface(hex ? 0 : 1, 0), false, false);
    ASSERT_NE(page->IsHexMode(), hex);
    EXPECT_GE(resets.count(), 1);

    w->DockOutputFind->hide();
    QApplication::processEvents();
    resets.clear();
    w->SetPageInterface(page, w->GetDefaultInterface(hex ? 1 : 0, 0), false, false);
    EXPECT_EQ(resets.count(), 0);
}

// Duplicate opens a second page on the same document; a file-bar template
// set to run on load runs on the new page, none runs without one.
TEST_F(WindowMenuTest, DuplicateRunsTheFileBarTemplateOnTheNewPage)
{
    const QString bt = MakeFile(QStringLiteral("d.bt"), "uchar a;\n");
    auto *entry = new RTemplateEntry;
    entry->name = QStringLiteral("Dup");
    entry->fileName = bt;
    entry->runOnLoad = 1;
    entry->showEditorOnLoad = 0;
    config.Templates.Append(entry);

    TFormEdit *plain = Open(MakeFile(QStringLiteral("plain.bin"), "p"));
    ASSERT_TRUE(plain);
    gRuns.clear();
    w->ActionWindowsDuplicateWindow->trigger();
    TFormEdit *plainTwin = gCurrentEditor;
    ASSERT_NE(plainTwin, plain);
    EXPECT_EQ(plainTwin->GetFile(), plain->GetFile());
    EXPECT_TRUE(gRuns.isEmpty());

    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), "0123"));
    ASSERT_TRUE(page);
    w->ApplyTemplateEntry(page, entry, true, true);
    gRuns.clear();
    w->ActionWindowsDuplicateWindow->trigger();
    TFormEdit *twin = gCurrentEditor;
    ASSERT_NE(twin, page);
    EXPECT_EQ(twin->GetFile(), page->GetFile());
    EXPECT_EQ(twin->templateName, bt);
    ASSERT_EQ(gRuns.size(), 1);
    EXPECT_EQ(gRuns[0].page, twin);
    EXPECT_EQ(gRuns[0].fileName, bt);
}

// Two files of one name in different folders: the chosen entry's own page
// becomes current; cancelling changes nothing.
TEST_F(WindowMenuTest, MoreWindowsChoosesThePageByIdentity)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("x")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("y")));
    TFormEdit *first = Open(MakeFile(QStringLiteral("x/same.bin"), "1"));
    TFormEdit *second = Open(MakeFile(QStringLiteral("y/same.bin"), "2"));
    TFormEdit *other = Open(MakeFile(QStringLiteral("other.bin"), "3"));
    ASSERT_TRUE(first && second && other);

    static TFormEdit *want = nullptr;
    static int answer = 1;
    TFormOrvoEd::WindowListHook = [](TFormWindowList *list) {
        EXPECT_EQ(list->GetMode(), int(TFormWindowList::ModeWindows));
        for (int i = 0; i < list->TreeEntries->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = list->TreeEntries->topLevelItem(i);
            if (item->text(2) == want->GetFileName())
                list->TreeEntries->setCurrentItem(item);
        }
        return answer;
    };
    for (TFormEdit *target : {second, first}) {
        want = target;
        answer = 1;
        w->ActionWindowsMoreWindows->trigger();
        EXPECT_EQ(gCurrentEditor, target);
    }
    want = other;
    answer = 0;
    w->ActionWindowsMoreWindows->trigger();
    EXPECT_EQ(gCurrentEditor, first);
}

// Split shows the page's second view and hides it again.
TEST_F(WindowMenuTest, SplitWindowTogglesTheSecondView)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("s.bin"), "s"));
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->IsSplitViewShown());
    w->ActionWindowsSplitWindow->trigger();
    EXPECT_TRUE(page->IsSplitViewShown());
    w->ActionWindowsSplitWindow->trigger();
    EXPECT_FALSE(page->IsSplitViewShown());
}

} // namespace

// A second window of a file shows the file's bookmarks and adds to the same
// set, stored once; an edit in either window moves them once, and closing
// one window leaves the other its set.
TEST_F(WindowMenuTest, DuplicateSharesTheFilesBookmarks)
{
    config.BookmarkFileName = dir.filePath(QStringLiteral("Bookmarks.1bk"));
    TFormEdit *page = Open(MakeFile(QStringLiteral("b.bin"), QByteArray(128, 'b')));
    ASSERT_TRUE(page);
    auto starts = [](TFormEdit *p) {
        QList<Rint64> list;
        const int n = p->bookmarkCompile ? RBookmarkCompile::GetVariableCount(p->bookmarkCompile) : 0;
        for (int i = 0; i < n; ++i)
            list << RBookmarkCompile::GetVariable(p->bookmarkCompile, i)->Start;
        return list;
    };
    page->SetSelection(32, 8, 1);
    w->ActionSearchToggleBookmark->trigger();
    ASSERT_EQ(starts(page), QList<Rint64>{32});

    w->ActionWindowsDuplicateWindow->trigger();
    TFormEdit *twin = gCurrentEditor;
    ASSERT_NE(twin, page);
    EXPECT_EQ(starts(twin), QList<Rint64>{32}) << "the second window shows the bookmark";
    twin->SetSelection(64, 4, 1);
    w->ActionSearchToggleBookmark->trigger();
    EXPECT_EQ(starts(twin), (QList<Rint64>{32, 64}));
    EXPECT_EQ(starts(page), (QList<Rint64>{32, 64}));
    EXPECT_EQ(config.BookmarkFiles.GetCount(), 1) << "one set for the file";
    ASSERT_TRUE(page->bookmarkColors);
    EXPECT_EQ(page->bookmarkColors->GetCount(), 2) << "the first window paints the new one";

    // Four bytes typed in front move each bookmark by four, once.
    twin->SetSelection(0, 0, 1);
    twin->SetCursorPosition(0, RNavReason::None);
    twin->GetFile()->InsertBytes(0, 4, reinterpret_cast<const uchar *>("abcd"), 0, 1, false);
    QApplication::processEvents();
    EXPECT_EQ(starts(page), (QList<Rint64>{36, 68}));

    // The first window goes; the second keeps the set and stores it.
    w->SetCurrentFile(page, true);
    w->CloseFile(page, true, false, 0);
    EXPECT_EQ(starts(twin), (QList<Rint64>{36, 68}));
    twin->SetSelection(0, 0, 1);
    twin->SetCursorPosition(36, RNavReason::None);
    w->ActionSearchToggleBookmark->trigger();
    EXPECT_EQ(starts(twin), QList<Rint64>{68});
    EXPECT_EQ(config.BookmarkFiles.GetCount(), 1);
}
