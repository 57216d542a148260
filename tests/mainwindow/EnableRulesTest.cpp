// Enabled and ticked states of the Select, Search, Project, clipboard and
// panel actions.
#include "FileTestSupport.h"

#include "config/RStateBlocks.h"

#include "document/RClipboard.h"
#include "workspace/RProject.h"

#include <QDockWidget>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Fixture for the enable rules: it drops any layout stored from an earlier run and, on tear-down,
// clears the project reader hook that one test installs.
class EnableRules : public mwtest::MainWindowTest
{
protected:
    void SetUp() override
    {
        mwtest::MainWindowTest::SetUp();
        // Other tests' windows may have kept theirs for the next run.
        TFormOrvoEd::LastRunLayout() = RStoredLayout();
    }

    void TearDown() override
    {
        // The hook is static and one test sets it to a lambda, so it is cleared here to keep later
        // tests from reading projects through it.
        RProject::Reader = nullptr;
        mwtest::MainWindowTest::TearDown();
    }

    // Actions that must be enabled exactly while a document is open. Find in Files and Replace in
    // Files are left out because they stay on without one.
    QList<QAction *> SearchActions() const
    {
        return {w->ActionSearchFind,           w->ActionSearchFindNext,
                w->ActionSearchFindPrevious,   w->ActionSearchFindStrings,
                w->ActionSearchReplace,        w->ActionSearchReplaceNext,
                w->ActionSearchReplacePrevious, w->ActionSearchGoto,
                w->ActionSearchGotoAgain,      w->ActionSearchAddBookmark,
                w->ActionSearchToggleBookmark, w->ActionSearchNextBookmark,
                w->ActionSearchPreviousBookmark, w->ActionSearchClearAllBookmarks,
                w->ActionSearchJumpToTemplateVariable, w->ActionSearchNextSector,
                w->ActionSearchPreviousSector, w->ActionSelectAll,
                w->ActionSelectMarkEnd};
    }
};

TEST_F(EnableRules, SearchAndSelectFollowTheDocumentButFindInFilesStaysOn)
{
    // The pass without a document runs first, because the file opened in the second pass stays
    // open.
    for (bool withDocument : {false, true}) {
        if (withDocument)
            ASSERT_TRUE(Open(MakeFile("a.bin", "abcd")));
        // States are recomputed before each check, since opening a page alone is not relied on to
        // refresh them.
        w->UpdateAllActions(false);
        for (QAction *a : SearchActions())
            EXPECT_EQ(a->isEnabled(), withDocument)
                << a->objectName().toStdString();
        EXPECT_TRUE(w->ActionSearchFindInFiles->isEnabled());
        EXPECT_TRUE(w->ActionSearchReplaceInFiles->isEnabled());
    }
}

TEST_F(EnableRules, PasteNeedsDataInAUserClipboardButNotInTheSystemOne)
{
    ASSERT_TRUE(Open(MakeFile("a.bin", "abcd")));
    // Slot 3 starts empty, so Paste and the Paste From menu are off while it is the current
    // clipboard.
    w->SelectClipboard(3);
    EXPECT_FALSE(w->ActionEditPaste->isEnabled());
    EXPECT_FALSE(w->MenuPasteFrom->isEnabled());
    EXPECT_TRUE(w->ActionEditClipboard3->isChecked());
    // A copy fills slot 3.
    EXPECT_FALSE(w->ActionEditCopy->isEnabled());
    // The page reports its selection and its copy.
    gCurrentEditor->SetSelection(0, 2, 0);
    // Copy turns on only once the page has a selection.
    ASSERT_TRUE(w->ActionEditCopy->isEnabled());
    w->ActionEditCopy->trigger();
    EXPECT_TRUE(w->ActionEditPaste->isEnabled());
    EXPECT_TRUE(w->ActionEditCut->isEnabled());
    // Slot 4 was never filled, so Paste goes off again. Slot 0, the system clipboard, turns it
    // back on without any check of its contents.
    w->SelectClipboard(4);
    EXPECT_FALSE(w->ActionEditPaste->isEnabled());
    w->SelectClipboard(0);
    EXPECT_TRUE(w->ActionEditPaste->isEnabled());
}

TEST_F(EnableRules, CopyFollowsAResultTableFocusWithoutADocument)
{
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QStandardItemModel model(2, 2);
    auto *table = new QTableView(w);
    table->setModel(&model);
    table->setGeometry(0, 0, 200, 100);
    table->show();
    w->UpdateAllActions(false);
    EXPECT_FALSE(w->ActionEditCopy->isEnabled());
    table->setFocus();
    // Focus arrives through events, so the test waits for it. Copy is then checked without calling
    // UpdateAllActions, which means a change of focus is enough to refresh the action.
    ASSERT_TRUE(QTest::qWaitFor([&] { return table->hasFocus(); }));
    EXPECT_TRUE(w->ActionEditCopy->isEnabled());
    // A focused table offers Copy only. Paste and Cut stay off because there is no document to
    // change.
    EXPECT_FALSE(w->ActionEditPaste->isEnabled());
    EXPECT_FALSE(w->ActionEditCut->isEnabled());
    table->clearFocus();
    w->setFocus();
    // Once the table loses focus, Copy goes back to its document rule. With no page open, that
    // rule leaves it off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !table->hasFocus(); }));
    EXPECT_FALSE(w->ActionEditCopy->isEnabled());
}

TEST_F(EnableRules, ProjectActionsFollowTheProjectAndItsLinkedFolders)
{
    w->UpdateAllActions(false);
    EXPECT_FALSE(w->ActionProjectSave->isEnabled());
    EXPECT_FALSE(w->MenuProjectAdd->isEnabled());
    // The flag is static so that the captureless lambda below can read it. Each pass of the loop
    // sets it before the project is opened.
    static bool linked = false;
    // The reader sets hasLiveFolders from the flag and reports success, so Refresh can be checked
    // against linked folders both present and absent.
    RProject::Reader = [](RProject *p) {
        p->hasLiveFolders = linked;
        return 0;
    };
    for (bool withLinks : {false, true}) {
        linked = withLinks;
        ASSERT_EQ(w->OpenProjectOrWorkspace(MakeFile("p.1pj", "<project/>")), 0);
        EXPECT_TRUE(w->ActionProjectSave->isEnabled());
        EXPECT_TRUE(w->MenuProjectAdd->isEnabled());
        // A project alone does not enable Add Current File; a document is also needed, and one is
        // opened further down.
        EXPECT_FALSE(w->ActionProjectAddCurrentFile->isEnabled()) << "no document";
        EXPECT_EQ(w->ActionProjectRefresh->isEnabled(), withLinks);
    }
    ASSERT_TRUE(Open(MakeFile("a.bin", "abcd")));
    w->UpdateAllActions(false);
    EXPECT_TRUE(w->ActionProjectAddCurrentFile->isEnabled());
    // Closing the project turns off both Save and Refresh, even while the document stays open.
    w->CloseProject(false);
    EXPECT_FALSE(w->ActionProjectRefresh->isEnabled());
    EXPECT_FALSE(w->ActionProjectSave->isEnabled());
}

TEST_F(EnableRules, EachPanelActionIsTickedExactlyWhileItsDockIsVisible)
{
    frame->show();
    const QList<QPair<QAction *, QDockWidget *>> panels = {
        {w->ActionViewWorkspace, w->DockWorkspace},
        {w->ActionViewProject, w->DockProject},
        {w->ActionViewInspector, w->DockInspector},
        {w->ActionViewOutput, w->DockOutput},
        {w->ActionViewExplorer, w->DockExplorer},
        {w->ActionViewVariables, w->DockVariables},
        {w->ActionViewVisualize, w->DockVisualize},
        {w->ActionViewBookmarks, w->DockBookmarks},
        {w->ActionViewFunctions, w->DockFunctions},
        {w->ActionViewWatches, w->DockWatches},
        {w->ActionViewCallStack, w->DockCallStack},
        {w->ActionViewBreakpoints, w->DockBreakpoints},
        {w->ActionViewFindResults, w->DockOutputFind},
        {w->ActionViewFindInFiles, w->DockOutputFindInFiles},
        {w->ActionViewCompare, w->DockOutputCompare},
        {w->ActionViewHistogram, w->DockOutputHistogram},
        {w->ActionViewChecksum, w->DockOutputChecksum},
        {w->ActionViewProcess, w->DockOutputProcess},
        {w->ActionViewDisasm, w->DockOutputDisasm},
    };
    // Two rounds use opposite patterns, so every dock is checked both visible and hidden.
    for (int round = 0; round < 2; ++round) {
        // Alternate docks shown and hidden, then the other way round.
        for (int i = 0; i < panels.size(); ++i)
            panels[i].second->setVisible((i + round) % 2 == 0);
        // Pending events are processed so that the docks' visibility has settled before
        // UpdateMenus reads it.
        QCoreApplication::processEvents();
        w->UpdateMenus(false);
        for (const auto &p : panels) {
            ASSERT_TRUE(p.first->isCheckable()) << p.first->objectName().toStdString();
            EXPECT_EQ(p.first->isChecked(), p.second->isVisible())
                << p.first->objectName().toStdString() << " round " << round;
        }
    }
}

TEST_F(EnableRules, TheTemplateResultsActionNeedsADocumentAndTheMiniMapTickFollowsIt)
{
    w->UpdateMenus(false);
    EXPECT_FALSE(w->ActionViewTemplate->isEnabled());
    TFormEdit *page = Open(MakeFile("a.bin", "abcd"));
    // The mini-map tick below is read from the page's fileInterface, so the page needs one.
    ASSERT_TRUE(page && page->fileInterface);
    w->UpdateMenus(false);
    EXPECT_TRUE(w->ActionViewTemplate->isEnabled());
    EXPECT_EQ(w->ActionViewTemplate->isChecked(), page->IsTemplateResultsVisible(true));
    for (int shown : {1, 0}) {
        page->fileInterface->miniMapShown = shown;
        // Emitting aboutToShow is what refreshes the mini-map tick. The loop sets the flag to 1
        // and then 0, so the tick is seen to follow the flag in both directions.
        emit w->MenuView->aboutToShow();
        EXPECT_EQ(w->ActionViewMiniMapShow->isChecked(), shown != 0);
    }
}

} // namespace
