// The main window's bookmark pieces: the dock's panel following the
// current page, Toggle Bookmark, Clear All Bookmarks and the script
// bridge's requests.
#include "FileTestSupport.h"
#include "MainWindowTestSupport.h"

#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RVariable.h"
#include "results/RTemplateView.h"
#include "results/TFormAddBookmark.h"
#include "results/TFormBookmarks.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/TFormWorkspace.h"

#include <QDockWidget>

namespace {

// Fixture whose Count gives a page's bookmark count, 0 when the page has no bookmark compile
// object; the last toggle below shows that object going back to null once the last bookmark is
// removed.
class BookmarksWindowTest : public mwtest::MainWindowTest
{
protected:
    int Count(TFormEdit *page)
    {
        return page->bookmarkCompile ? RBookmarkCompile::GetVariableCount(page->bookmarkCompile)
                                     : 0;
    }
};

TEST_F(BookmarksWindowTest, ToggleAddsAndRemovesAndThePanelFollowsThePage)
{
    // Bookmarks are kept in a file inside the test folder.
    config.BookmarkFileName = dir.filePath(QStringLiteral("Bookmarks.1bk"));
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(128, 'a')));
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), QByteArray(128, 'b')));
    ASSERT_TRUE(a && b);
    TFormBookmarks *panel = w->BookmarksPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(qobject_cast<TFormBookmarks *>(w->DockBookmarks->widget()), panel);

    w->SetCurrentFile(a, false);
    // A 5-byte selection at offset 16 becomes one bookmark whose ArrayCount is 5.
    a->SetSelection(16, 5, 1);
    w->ToggleBookmarkCommand();
    ASSERT_EQ(Count(a), 1);
    EXPECT_EQ(RBookmarkCompile::GetVariable(a->bookmarkCompile, 0)->ArrayCount, 5);
    w->ClearAllBookmarksCommand(); // the question is answered with Cancel
    EXPECT_EQ(Count(a), 1);

    // The panel binds to a page's bookmarks only while visible, so the frame and dock are shown
    // first.
    frame->show();
    w->DockBookmarks->show();
    QApplication::processEvents();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->GridBookmarks->Results(), a->bookmarkCompile) << "shown, it binds";
    w->SetCurrentFile(b, false);
    // Page b has no bookmarks, so the panel binds to nothing.
    EXPECT_EQ(panel->GridBookmarks->Results(), nullptr);
    w->ClearAllBookmarksCommand();
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("No bookmarks exist to delete."));
    w->SetCurrentFile(a, false);
    EXPECT_EQ(panel->GridBookmarks->Results(), a->bookmarkCompile);

    // An empty selection with the cursor on byte 18, inside the 16..20 bookmark, makes the toggle
    // remove it.
    a->SetSelection(18, 0, 1);
    a->SetCursorPosition(18, RNavReason::Plain);
    w->ToggleBookmarkCommand();
    EXPECT_EQ(Count(a), 0);
    EXPECT_EQ(a->bookmarkCompile, nullptr);
    EXPECT_EQ(panel->GridBookmarks->Results(), nullptr);
}

TEST_F(BookmarksWindowTest, ScriptRequestsReachTheOperations)
{
    config.BookmarkFileName = dir.filePath(QStringLiteral("Bookmarks.1bk"));
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(128, 'a')));
    ASSERT_TRUE(a);
    // The bridge is looked up among the window's children; without one the test is skipped.
    RCompileConnectBase *bridge = w->findChild<RCompileConnectBase *>();
    if (!bridge)
        GTEST_SKIP() << "no bridge object under the window";
    // Starts at 5 so each check shows the call wrote the result.
    int result = 5;
    bridge->On_AddBookmark(a, 8, QStringLiteral("s"), 0, 4, 1, -1, 0xFF, 0, &result);
    EXPECT_EQ(result, 0);
    ASSERT_EQ(Count(a), 1);
    // The added bookmark carries the top flag bit 0x80000000.
    EXPECT_TRUE(RBookmarkCompile::GetVariable(a->bookmarkCompile, 0)->Flags & 0x80000000ull);
    // Index 3 does not exist with a single bookmark, giving -1; index 0 then removes it.
    bridge->On_RemoveBookmark(a, 3, &result);
    EXPECT_EQ(result, -1);
    bridge->On_RemoveBookmark(a, 0, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Count(a), 0);
}

} // namespace

namespace {

// Allow Docking of the panel's menu shows the dock's state and changes it;
// the state is kept in the settings and applied at the next start.
TEST(BookmarksPanelDocking, AllowDockingIsShownChangedKeptAndApplied)
{
    {
        // The first frame unchecks Allow Docking and writes the settings; leaving the scope ends
        // it before a second frame starts from those settings.
        mwtest::StartedFrame f;
        ASSERT_TRUE(f.started);
        TFormBookmarks *panel = TFormBookmarks::Instance();
        ASSERT_TRUE(panel);
        QDockWidget *dock = f.main->DockBookmarks;
        ASSERT_EQ(panel->parentWidget(), dock);
        panel->UpdateMenuActions();
        EXPECT_TRUE(panel->ActionAllowDocking->isChecked());

        // Unchecking floats the dock and allows no dock area.
        panel->ActionAllowDocking->trigger();
        EXPECT_TRUE(dock->isFloating());
        EXPECT_EQ(dock->allowedAreas(), Qt::NoDockWidgetArea);
        panel->UpdateMenuActions();
        EXPECT_FALSE(panel->ActionAllowDocking->isChecked());
        ASSERT_TRUE(RConfigFile::Write(*gConfig));
    }
    mwtest::StartedFrame g(false);
    ASSERT_TRUE(g.started);
    TFormBookmarks *panel = TFormBookmarks::Instance();
    ASSERT_TRUE(panel);
    EXPECT_EQ(g.main->DockBookmarks->allowedAreas(), Qt::NoDockWidgetArea);
    EXPECT_TRUE(g.main->DockBookmarks->isFloating());
    panel->UpdateMenuActions();
    EXPECT_FALSE(panel->ActionAllowDocking->isChecked());

    // Checked again: dockable anywhere, and kept so.
    panel->ActionAllowDocking->trigger();
    EXPECT_EQ(g.main->DockBookmarks->allowedAreas(), Qt::AllDockWidgetAreas);
    EXPECT_EQ(TFormBookmarks::State().dockable, 1);
}

} // namespace

namespace {

// A page's first bookmark and its last one reach the Workspace panel's
// Bookmarked Files branch.
TEST_F(BookmarksWindowTest, TheWorkspaceListsTheFilesWithBookmarks)
{
    config.BookmarkFileName = dir.filePath(QStringLiteral("Bookmarks.1bk"));
    TFormEdit *a = Open(MakeFile(QStringLiteral("marked.bin"), QByteArray(64, 'm')));
    ASSERT_TRUE(a && w->WorkspacePanel());
    // Header 4 of the Workspace tree is the Bookmarked Files branch, empty until a bookmark
    // exists.
    QTreeWidgetItem *branch = w->WorkspacePanel()->Tree()->Header(4);
    ASSERT_TRUE(branch);
    const auto names = [&] {
        QStringList out;
        for (int i = 0; i < branch->childCount(); ++i)
            out << branch->child(i)->text(0);
        return out;
    };
    ASSERT_TRUE(names().isEmpty());
    a->SetSelection(4, 2, 1);
    w->ToggleBookmarkCommand();
    ASSERT_EQ(Count(a), 1);
    EXPECT_EQ(names().size(), 1);
    // An empty selection with the cursor on byte 4 removes the bookmark, and the file leaves the
    // branch.
    a->SetSelection(4, 0, 1);
    a->SetCursorPosition(4, RNavReason::Plain);
    w->ToggleBookmarkCommand();
    EXPECT_EQ(Count(a), 0);
    EXPECT_TRUE(names().isEmpty());
}

} // namespace
