// Restoring windows, tab groups and files from a layout, and opening
// projects and workspaces.
#include "FileTestSupport.h"

#include "config/RStateBlocks.h"
#include "editor/REditOrvo.h"
#include "page/RNavigationHistory.h"
#include "page/RPageHost.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabWidget.h"
#include "widgets/RWorkspaceLayout.h"
#include "workspace/RProject.h"
#include "workspace/TFormFileList.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Each test fills `layout` with window and file records and hands it to RestoreLayout. SetUp and
// TearDown empty the kept last-run layout, and TearDown also drops the project and workspace
// reader hooks. That way no test starts from another's leftovers.
class Layouts : public mwtest::MainWindowTest
{
protected:
    void SetUp() override
    {
        mwtest::MainWindowTest::SetUp();
        // Other tests' windows may have kept theirs for the next run.
        TFormOrvoEd::LastRunLayout() = RStoredLayout();
    }

    // Declared before `layout` because `layout` is built on this record, and members are
    // constructed in declaration order.
    RStoredLayout record;
    RWorkspaceLayout layout{record};

    void TearDown() override
    {
        // The project and workspace tests below install these hooks; clearing them here keeps
        // later tests reading real files.
        RProject::Reader = nullptr;
        WorkspaceFileReader = nullptr;
        TFormOrvoEd::LastRunLayout() = RStoredLayout();
        mwtest::MainWindowTest::TearDown();
    }

    // Adds one window record and one size entry of 200 for each tab group, so `groups` sets how
    // many groups the window gets.
    static void AddWindow(RWorkspaceLayout &into, int groups)
    {
        const int at = into.AddWindow(false, QRect(), true);
        for (int g = 0; g < groups; ++g)
            into.AddWindowSize(at, 200);
    }
    // The file is placed by window index and group index, both counted from 0 in the order the
    // records were added.
    static void AddFile(RWorkspaceLayout &into, const QString &name, int window, int group)
    {
        RLayoutFile file;
        file.name = name;
        file.window = window;
        file.group = group;
        into.AddFile(file);
    }

    // Where a page of that file is: window index and group index.
    std::pair<int, int> WhereIs(const QString &name) const
    {
        // A file with no open page gives {-1, -1}.
        TFormEdit *page = w->FindEditorForFile(name, RFile::KindDocument);
        int window = -1, group = -1;
        if (page)
            w->GetTabGroupLocation(page->GetTabWidget(), window, group);
        return {window, group};
    }

    // Closes the next file list dialog, keeping its mode and names.
    struct ListSeen
    {
        int mode = 0;
        QStringList names;
    };
    // RestoreLayout shows the missing-files list modally and returns only when it closes. So this
    // must be armed before that call. Every 20 ms it checks for a file list, records its mode and
    // first-column names, then rejects it.
    static void CloseNextFileList(ListSeen *seen)
    {
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, seen] {
            auto *list = qobject_cast<TFormFileList *>(QApplication::activeModalWidget());
            // Any other modal widget is ignored; the timer keeps polling.
            if (!list)
                return;
            timer->stop();
            timer->deleteLater();
            seen->mode = list->GetMode();
            for (int i = 0; i < list->TreeFiles->topLevelItemCount(); ++i)
                seen->names << list->TreeFiles->topLevelItem(i)->text(0);
            list->reject();
        });
        timer->start(20);
    }
};

TEST_F(Layouts, ThreeWindowRecordsMakeASecondFloatingWindow)
{
    const QString a = MakeFile("a.bin", "a"), b = MakeFile("b.bin", "b"),
                  c = MakeFile("c.bin", "c"), d = MakeFile("d.bin", "d");
    // One floating window already exists, so the three window records need only one more: the main
    // window plus two floating windows.
    w->CreateFloatingTabWindow();
    ASSERT_EQ(w->FloatingWindowCount(), 1);
    AddWindow(layout, 2);
    AddWindow(layout, 1);
    AddWindow(layout, 1);
    AddFile(layout, d, 0, 0);
    AddFile(layout, a, 0, 1);
    AddFile(layout, b, 1, 0);
    AddFile(layout, c, 2, 0);
    w->RestoreLayout(layout);
    EXPECT_EQ(w->FloatingWindowCount(), 2);
    EXPECT_EQ(WhereIs(d), std::make_pair(0, 0));
    EXPECT_EQ(WhereIs(a), std::make_pair(0, 1));
    EXPECT_EQ(WhereIs(b), std::make_pair(1, 0));
    EXPECT_EQ(WhereIs(c), std::make_pair(2, 0));
}

TEST_F(Layouts, EmptyGroupsGoAndTheMainWindowKeepsOne)
{
    const QString a = MakeFile("a.bin", "a");
    // Only group 2 of three holds a file. Empty groups are dropped, so the file lands in group 0
    // and the main stack keeps a single group.
    AddWindow(layout, 3);
    AddFile(layout, a, 0, 2);
    w->RestoreLayout(layout);
    EXPECT_EQ(gMainTabStack->GetCount(), 1);
    EXPECT_EQ(WhereIs(a), std::make_pair(0, 0));

    RStoredLayout emptyRecord;
    RWorkspaceLayout empty(emptyRecord);
    // A window with no files closes every page but still leaves the main window one group.
    AddWindow(empty, 3);
    w->RestoreLayout(empty);
    EXPECT_EQ(PageCount(), 0);
    EXPECT_EQ(gMainTabStack->GetCount(), 1);
}

TEST_F(Layouts, TheLastRunLayoutIsRestoredOnlyOnce)
{
    const QString a = MakeFile("a.bin", "a"), b = MakeFile("b.bin", "b");
    RWorkspaceLayout kept(TFormOrvoEd::LastRunLayout());
    AddWindow(kept, 1);
    AddFile(kept, a, 0, 0);
    w->RestoreLayout(kept);
    ASSERT_TRUE(Open(b));
    // The same kept layout restored twice is skipped the second time, so b, opened in between,
    // stays: 2 pages.
    w->RestoreLayout(kept);
    EXPECT_EQ(PageCount(), 2) << "the second restore closes nothing";
    // Another layout shown in between lets it come back.
    AddWindow(layout, 1);
    w->RestoreLayout(layout);
    // After `layout` is shown, the kept layout applies again and closes b, leaving only a.
    w->RestoreLayout(kept);
    EXPECT_EQ(PageCount(), 1);
}

TEST_F(Layouts, AStartupRecordShowsTheStartPageUnlessTitleBarTabsAreOn)
{
    const QString a = MakeFile("a.bin", "a");
    for (int titleBarTabs : {0, 1}) {
        config.TabTitleBar = titleBarTabs;
        RStoredLayout r;
        RWorkspaceLayout l(r);
        AddWindow(l, 1);
        AddFile(l, a, 0, 0);
        AddFile(l, QStringLiteral("Startup"), 0, 0);
        w->RestoreLayout(l);
        const bool tab = w->FindPageByTitle(QStringLiteral("Startup")) != nullptr;
        EXPECT_EQ(tab, titleBarTabs == 0) << titleBarTabs;
        // PageCount stays 1 whether or not the Startup tab appears, so the start page is not among
        // the pages it counts.
        EXPECT_EQ(PageCount(), 1);
    }
}

// A group's remembered tab shows in the title-bar strip too, not only in
// the group hidden under it.
TEST_F(Layouts, TheActiveTabOfAGroupIsAlsoTheTitleBarStripsTab)
{
    config.TabTitleBar = 1;
    const QString a = MakeFile("a.bin", "a"), b = MakeFile("b.bin", "b"),
                  c = MakeFile("c.bin", "c");
    AddWindow(layout, 2);
    AddFile(layout, a, 0, 0);
    // This record keeps its default window and group fields. The count of 2 below expects it to
    // share a's group, and `active` marks it as that group's shown tab.
    RLayoutFile second;
    second.name = b;
    second.active = true;
    layout.AddFile(second);
    AddFile(layout, c, 0, 1);
    // Record 2 is c, in the other group. So b being current in its group comes from `active`, not
    // from being the current file.
    layout.SetCurrentFileIndex(2);
    w->RestoreLayout(layout);
    TFormEdit *page = w->FindEditorForFile(b, RFile::KindDocument);
    ASSERT_TRUE(page && page->GetTabWidget());
    RTabWidget *group = page->GetTabWidget();
    ASSERT_EQ(group->count(), 2);
    EXPECT_EQ(group->currentWidget(), page);
    // The title-bar strip's bar, linked to the group's own bar.
    RTabBar *twin = group->tabBar()->linkedBar;
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->currentIndex(), group->indexOf(page));
}

TEST_F(Layouts, MissingFilesAreListedAndTheRestIsRestored)
{
    const QString a = MakeFile("a.bin", "a");
    // Never written, so the restore cannot open it.
    const QString gone = dir.filePath("gone.bin");
    AddWindow(layout, 1);
    AddFile(layout, gone, 0, 0);
    AddFile(layout, a, 0, 0);
    ListSeen seen;
    CloseNextFileList(&seen);
    w->RestoreLayout(layout);
    // The missing file is listed in RestoreOpen mode, and the file that exists still opens.
    EXPECT_EQ(seen.mode, int(TFormFileList::RestoreOpen));
    ASSERT_EQ(seen.names.size(), 1);
    EXPECT_TRUE(seen.names[0].contains(QStringLiteral("gone.bin")));
    EXPECT_EQ(PageCount(), 1);
    EXPECT_TRUE(w->FindEditorForFile(a, RFile::KindDocument));
}

TEST_F(Layouts, AProjectOpeningAsksAboutModifiedFilesAndACancelKeepsThemOpen)
{
    // Any project reads as success, with result 0.
    RProject::Reader = [](RProject *) { return 0; };
    TFormEdit *page = Open(MakeFile("edited.bin", "abc"));
    ASSERT_TRUE(page);
    page->GetFile()->SetModified(true);
    ASSERT_TRUE(page->GetFile()->IsModified());
    const QString project = MakeFile("p.1pj", "<project/>");
    answers = {{1, 0}}; // Cancel
    // Cancel at the modified-file question aborts with -90. Exactly one question was asked, the
    // page stays open and no project is set.
    EXPECT_EQ(w->OpenProjectOrWorkspace(project), -90);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(PageCount(), 1);
    EXPECT_EQ(w->CurrentProject(), nullptr);

    page->GetFile()->SetModified(false);
    // With nothing modified no question comes; the project opens and the status bar names its
    // path.
    EXPECT_EQ(w->OpenProjectOrWorkspace(project), 0);
    ASSERT_TRUE(w->CurrentProject());
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Opened project '") + project + QStringLiteral("'."));
}

TEST_F(Layouts, AnExactWorkspaceNameRestoresTheWorkspaceFile)
{
    // Static so the capture-less reader lambda can reach it.
    static QString file;
    file = MakeFile("a.bin", "a");
    WorkspaceFileReader = [](RWorkspaceLayout &into, const QString &) {
        AddWindow(into, 1);
        AddFile(into, file, 0, 0);
        return 203;
    };
    const QString path = MakeFile("set.1wk", "<workspace/>");
    // The reader's 203 comes back from OpenProjectOrWorkspace as 202, with a missing-end-tag
    // warning naming the workspace file. No project is set.
    EXPECT_EQ(w->OpenProjectOrWorkspace(path), 202);
    EXPECT_EQ(PageCount(), 1);
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Workspace 'set.1wk' was missing an end tag. File may contain "
                             "incorrect data."));
    EXPECT_EQ(w->CurrentProject(), nullptr);
}

TEST_F(Layouts, TheKeptLayoutBringsBackPlacesAndCaretsOfTheLastRun)
{
    const QString a = MakeFile("a.bin", QByteArray(64, 'a'));
    const QString b = MakeFile("b.bin", QByteArray(64, 'b'));
    TFormEdit *pa = Open(a);
    ASSERT_TRUE(pa);
    pa->SetCursorPosition(17, RNavReason::Plain);
    RFloatingDockWidget *window = w->CreateFloatingTabWindow();
    ASSERT_TRUE(window);
    QString name = b;
    // The last two arguments put b in window 1, the floating window just made, group 0; WhereIs(b)
    // is expected there after the restore.
    ASSERT_GE(w->OpenFile(true, name, nullptr, false, 0, true, true, nullptr, 1, 0), 0);
    // Never saved: nothing to open again.
    w->NewFile(0, false);
    ASSERT_EQ(PageCount(), 3);
    // b is made current before the layout is saved; the last check expects it current after the
    // restore.
    w->SetCurrentFile(w->FindEditorForFile(b, RFile::KindDocument), false);
    w->SaveLastRunLayout();

    RWorkspaceLayout kept(TFormOrvoEd::LastRunLayout());
    w->RestoreLayout(kept);
    EXPECT_EQ(PageCount(), 2);
    EXPECT_EQ(WhereIs(a), std::make_pair(0, 0));
    EXPECT_EQ(WhereIs(b), std::make_pair(1, 0));
    TFormEdit *back = w->FindEditorForFile(a, RFile::KindDocument);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetCursorPosition(), 17);
    // Putting a caret back is no jump of the user's: Back lists no entry
    // for it, least of all one named after a key never pressed.
    RNavigationHistory *history = RPageHost::Get()->NavigationHistory();
    for (int i = 0; i < history->GetCount(); ++i)
        EXPECT_FALSE(history->GetEntryText(history->GetEntry(i), true).endsWith(
            QStringLiteral("[PageUp]")))
            << history->GetEntryText(history->GetEntry(i), true).toStdString();
    ASSERT_TRUE(gCurrentEditor);
    EXPECT_EQ(gCurrentEditor->GetFileName(), b) << "the current file stays current";
}

TEST_F(Layouts, StartUpRestoresTheLastRunAndShowsTheStartPageAsTheActionSays)
{
    const QString a = MakeFile("a.bin", "a");
    struct Case
    {
        int action;
        bool withFile, startPage;
    } const cases[] = {{3, true, false}, {3, false, true}, {4, true, true}};
    for (const Case &c : cases) {
        // Another layout shown first: everything closes and the last run's
        // layout may come back.
        RStoredLayout otherRecord;
        RWorkspaceLayout other(otherRecord);
        AddWindow(other, 1);
        w->RestoreLayout(other);
        ASSERT_EQ(PageCount(), 0);
        ASSERT_FALSE(w->FindPageByTitle(QStringLiteral("Startup")));
        // Filled only after `other` has been shown: restoring another layout is what lets the kept
        // one apply again (see TheLastRunLayoutIsRestoredOnlyOnce).
        RStoredLayout &kept = TFormOrvoEd::LastRunLayout();
        kept = RStoredLayout();
        RWorkspaceLayout l(kept);
        AddWindow(l, 1);
        if (c.withFile)
            AddFile(l, a, 0, 0);
        config.StartupAction = c.action;
        w->RunStartupActions();
        EXPECT_EQ(PageCount(), c.withFile ? 1 : 0) << c.action;
        EXPECT_EQ(w->FindPageByTitle(QStringLiteral("Startup")) != nullptr, c.startPage)
            << c.action << " " << c.withFile;
    }
}

TEST_F(Layouts, AColumnSelectionComesBackAsAColumnSelection)
{
    // Eight lines of 17 bytes each: 16 characters and a newline.
    QByteArray text;
    for (int i = 0; i < 8; ++i)
        text += "0123456789abcdef\n";
    const QString a = MakeFile("band.txt", text);
    TFormEdit *page = Open(a);
    ASSERT_TRUE(page);
    REditOrvo *view = page->CurrentView();
    ASSERT_TRUE(view);
    // The floor of 1.0 keeps the x range nonzero if no width has been measured yet.
    const double cw = std::max(view->charWidth, 1.0);
    const double left = view->textLeftMargin + 2 * cw;
    page->SetSelection(2, 3 * 17 + 4, 0, RSelectionShape::Column, left, left + 4 * cw);
    ASSERT_TRUE(view->IsColumnSelection());
    const double start = view->columnSelectionStart;
    const double width = view->columnSelectionWidth;
    const Rint64 selStart = page->GetSelectionStart();
    const Rint64 selSize = page->GetSelectionSize();
    w->SaveLastRunLayout();

    RWorkspaceLayout kept(TFormOrvoEd::LastRunLayout());
    w->RestoreLayout(kept);
    TFormEdit *back = w->FindEditorForFile(a, RFile::KindDocument);
    ASSERT_TRUE(back);
    REditOrvo *again = back->CurrentView();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->IsColumnSelection());
    EXPECT_DOUBLE_EQ(again->columnSelectionStart, start);
    EXPECT_DOUBLE_EQ(again->columnSelectionWidth, width);
    EXPECT_EQ(back->GetSelectionStart(), selStart);
    EXPECT_EQ(back->GetSelectionSize(), selSize);
}

} // namespace
