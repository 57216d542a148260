// Re-applying the theme and changed options to what is already on screen.
#include "FileTestSupport.h"

#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "frameless/QGoodCentralWidget.h"
#include "mainwindow/TFormStartup.h"
#include "search/RFindRanges.h"
#include "syntax/RTheme.h"
#include "syntax/RThemeTables.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RStatusLabel.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabHost.h"
#include "widgets/RTableView.h"
#include "config/RTemplateEntry.h"
#include "repository/RRepository.h"
#include "repository/RRepositoryEntry.h"
#include "workspace/RProject.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/TFormExplorer.h"
#include "workspace/TFormWorkspace.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTreeView>
#include <algorithm>
#include <functional>

namespace {

// Fixture that copies the global theme before the main window is set up and restores it
// afterwards, so slot and style-flag changes made by one test never reach the next.
class ApplyOptionsTest : public mwtest::MainWindowTest
{
protected:
    // Copy of the current theme taken in SetUp; TearDown assigns it back.
    RTheme saved;

    void SetUp() override
    {
        // Taken before the base SetUp runs, so the copy is of the theme as it stood before the
        // window was created.
        saved.Assign(RTheme::Current());
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        RTheme::Current().Assign(saved);
        // The minimum tab height is global state apart from the theme, so it is put back to 24,
        // the value the tall-tabs test expects with StyleTallerTabs off.
        SetMinimumTabHeight(24);
        MainWindowTest::TearDown();
    }

    // The start page counts as a tab only when a page titled Startup can be found; once it sits in
    // the central stacked area the lookup returns null.
    bool StartPageIsTab() const { return w->FindPageByTitle(QStringLiteral("Startup")) != nullptr; }
};

TEST_F(ApplyOptionsTest, TallTabsAndTitleBarHeights)
{
    // Created before the loop so the height update has to reach a floating tab window as well as
    // the main frame.
    RFloatingDockWidget *floating = w->CreateFloatingTabWindow();
    for (bool tall : {true, false}) {
        RTheme::Current().SetStyleFlag(RTheme::StyleTallerTabs, tall);
        w->UpdateTitleBarHeight(nullptr);
        EXPECT_EQ(GetMinimumTabHeight(), tall ? 30 : 24);
        const int expected =
            RTabBar::TitleBarTabHeight(QApplication::style(), QApplication::font(), nullptr) + 6;
        // The computed height must honour the minimum: at least 30+6=36 with tall tabs, 24+6=30
        // without.
        EXPECT_GE(expected, (tall ? 30 : 24) + 6);
        EXPECT_EQ(frame->CentralHolder()->titleBarHeight(), expected) << tall;
        EXPECT_EQ(floating->host->centralWidgetHolder->titleBarHeight(), expected) << tall;
    }
}

TEST_F(ApplyOptionsTest, ChangedFindColoursReColourTheHitsOnly)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("hits.bin"), QByteArray(64, 'a')));
    ASSERT_TRUE(page);
    RTheme &theme = RTheme::Current();
    w->ApplyThemeColors(false);
    // The pair from slots 40 and 41 is the find colour; the hit at 4 uses it, the hit at 10 uses
    // an unrelated pair.
    const RColor oldFind = theme.GetColorPair2(40, 41);
    const RColor other(0x010203, 0x040506);
    RFindRanges *hits = page->GetFindRanges();
    hits->AddFile(0, QStringLiteral("hits.bin"), QStringLiteral("a"), 64, 0, QString(), 0, 1, 0, 0);
    hits->AddHit(4, 2, oldFind, nullptr);
    hits->AddHit(10, 2, other, nullptr);
    // Reads the colour of the single byte at an offset, starting from (-1,-1) so an unfilled
    // result matches neither hit colour.
    auto colourAt = [&](Rint64 at) {
        RColor c(-1, -1);
        hits->GetColors(at, 1, &c);
        return c;
    };

    // The same colours leave the hits alone.
    w->ApplyThemeColors(true);
    EXPECT_EQ(colourAt(4), oldFind);

    // Both slots change; the ASSERT that follows guards against the new pair happening to equal
    // the old one.
    theme.SetSlot(40, 0x00112233);
    theme.SetSlot(41, 0x00445566);
    const RColor newFind = theme.GetColorPair2(40, 41);
    ASSERT_NE(newFind, oldFind);
    w->ApplyThemeColors(true);
    EXPECT_EQ(colourAt(4), newFind);
    EXPECT_EQ(colourAt(10), other) << "a hit of another colour keeps it";
}

TEST_F(ApplyOptionsTest, AnInheritedGridColourHidesTheGrids)
{
    QList<RTableView *> tables;
    for (int i = 0; i < w->GetDockCount(); ++i)
        tables << w->DockAt(i)->findChildren<RTableView *>();
    ASSERT_FALSE(tables.isEmpty());
    RTheme &theme = RTheme::Current();
    // A concrete grey in slot 141 turns the grids on.
    theme.SetSlot(141, 0x00808080);
    w->ApplyThemeColors(false);
    // Grids that draw their own lines follow the option without Qt's grid.
    for (RTableView *t : tables)
        EXPECT_TRUE(t->noGrid ? t->gridOption : t->showGrid()) << t->objectName().toStdString();
    // Inherited all the way: the chain from 141 ends without a value.
    for (int slot = 141;; slot = RThemeTables::NextSlot[slot]) {
        // Every slot on the inheritance chain from 141 is set to -1; the loop stops at the slot
        // whose NextSlot is itself, the chain's end, so no slot is left to supply a value.
        theme.SetSlot(slot, -1);
        if (RThemeTables::NextSlot[slot] == slot)
            break;
    }
    // Confirms the whole chain is empty before the colours are applied again.
    ASSERT_EQ(theme.GetColorValue(141), -1);
    w->ApplyThemeColors(false);
    for (RTableView *t : tables)
        EXPECT_FALSE(t->showGrid() || t->gridOption) << t->objectName().toStdString();
}

TEST_F(ApplyOptionsTest, StatusMessageTakesItsHighlightColours)
{
    RTheme &theme = RTheme::Current();
    theme.SetSlot(10, 0x00FFFFFF); // text: white
    theme.SetSlot(11, 0x000000C0); // background: dark red (0x00BBGGRR)
    w->ApplyThemeColors(false);
    RStatusLabel *field = w->StatusField(0);
    w->ShowStatusWarning(QStringLiteral("Warning"), -1, 0);
    field->resize(200, 20);
    const QImage image = field->grab().toImage();
    // A pixel near the corner, away from the text, must show the slot 11 background.
    EXPECT_EQ(QColor(image.pixel(2, 2)), theme.GetColor(11));
    // Checks the 0x00BBGGRR reading: 0x000000C0 gives red 0xC0, green 0, blue 0.
    EXPECT_EQ(theme.GetColor(11), QColor(0xC0, 0, 0));
    bool textSeen = false;
    // Scans the first 60 columns for any pixel exactly in the slot 10 text colour; both loops stop
    // at the first one found.
    for (int y = 0; y < image.height() && !textSeen; ++y)
        for (int x = 0; x < 60 && !textSeen; ++x)
            textSeen = QColor(image.pixel(x, y)) == theme.GetColor(10);
    EXPECT_TRUE(textSeen);
    w->ClearStatusMessage();
}

TEST_F(ApplyOptionsTest, StartPageFollowsTheShowWhenAllClosedOption)
{
    // The window's stacked widget is the central area the start page can move into.
    auto *central = w->findChild<QStackedWidget *>();
    ASSERT_TRUE(central);
    config.ShowStartupAllClosed = 0;
    // With the option off, ShowStartPage opens the start page as an ordinary tab, the starting
    // point for the moves below.
    w->ShowStartPage(true, 0, 0);
    ASSERT_TRUE(StartPageIsTab());
    ASSERT_FALSE(w->IsStartPageCentral());

    // On: the current start tab moves into the central area.
    config.ShowStartupAllClosed = 1;
    w->SyncStartPagePlacement();
    EXPECT_FALSE(StartPageIsTab());
    EXPECT_TRUE(w->IsStartPageCentral());
    EXPECT_EQ(central->currentWidget(), StartPageWidget());

    // Off: back into a tab, current.
    config.ShowStartupAllClosed = 0;
    w->SyncStartPagePlacement();
    EXPECT_TRUE(StartPageIsTab());
    EXPECT_FALSE(w->IsStartPageCentral());
    EXPECT_EQ(gCurrentTabPage, StartPageWidget());

    // Full screen keeps it a tab whatever the option says.
    frame->setWindowState(Qt::WindowFullScreen);
    // Checked before the option is turned on, so a start page still in a tab can only be due to
    // full screen.
    ASSERT_TRUE(frame->isFullScreen());
    config.ShowStartupAllClosed = 1;
    w->SyncStartPagePlacement();
    EXPECT_TRUE(StartPageIsTab());
    EXPECT_FALSE(w->IsStartPageCentral());
    // Back to the normal state so later tests do not start full screen.
    frame->setWindowState(Qt::WindowNoState);
}

TEST_F(ApplyOptionsTest, StartTabThatIsNotCurrentIsClosedOnly)
{
    config.ShowStartupAllClosed = 0;
    w->ShowStartPage(true, 0, 0);
    // Opening a document after the start page makes the start tab not current, so turning the
    // option on closes it without moving it to the central area and the editor stays current.
    TFormEdit *page = Open(MakeFile(QStringLiteral("doc.bin"), QByteArray(16, 'd')));
    ASSERT_TRUE(page);
    ASSERT_EQ(gCurrentEditor, page);
    config.ShowStartupAllClosed = 1;
    w->SyncStartPagePlacement();
    EXPECT_FALSE(StartPageIsTab());
    EXPECT_FALSE(w->IsStartPageCentral());
    EXPECT_EQ(gCurrentEditor, page);
}

TEST_F(ApplyOptionsTest, FloatingStyleSetsStayOnTop)
{
    config.TabGroupStyle = 2;
    RFloatingDockWidget *a = w->CreateFloatingTabWindow();
    RFloatingDockWidget *b = w->CreateFloatingTabWindow();
    auto onTop = [](RFloatingDockWidget *f) {
        return f->host->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    };
    ASSERT_TRUE(onTop(a) && onTop(b));
    // Only a is shown, so the visibility check after the switch is about a window that was on
    // screen while its flags changed.
    a->host->show();

    config.TabGroupStyle = 1;
    w->ApplyFloatingGroupStyle();
    EXPECT_FALSE(onTop(a));
    EXPECT_FALSE(onTop(b));
    EXPECT_TRUE(a->host->isVisible()) << "a shown window stays shown";

    // Style 0 keeps whatever the previous style left: not on top here, after style 1.
    config.TabGroupStyle = 0;
    w->ApplyFloatingGroupStyle();
    EXPECT_FALSE(onTop(a));

    config.TabGroupStyle = 2;
    w->ApplyFloatingGroupStyle();
    EXPECT_TRUE(onTop(a));
    EXPECT_TRUE(onTop(b));

    // Here 0 follows style 2, so the windows stay on top.
    config.TabGroupStyle = 0;
    w->ApplyFloatingGroupStyle();
    EXPECT_TRUE(onTop(a));
}

TEST_F(ApplyOptionsTest, LongLineLimitRepaintsOnlyWhenItChanges)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("lines.txt"), QByteArray("one\ntwo\n")));
    ASSERT_TRUE(page);
    RLineIndex *index = page->GetLineIndex();
    if (!index)
        index = page->EnsureLineIndex();
    ASSERT_TRUE(index);
    // Counts onInvalidateAll emissions from the page, each a full repaint.
    QSignalSpy repaints(page, &TFormEdit::onInvalidateAll);

    // Setting the limit to the value already in force must not repaint.
    config.LineLength = index->GetLongLineLength();
    w->UpdateLongLineLimits();
    EXPECT_EQ(repaints.count(), 0);

    config.LineLength = 4000;
    w->UpdateLongLineLimits();
    EXPECT_EQ(index->GetLongLineLength(), 4000);
    ASSERT_EQ(repaints.count(), 1);
    // The single repaint carries 1 as its first argument.
    EXPECT_EQ(repaints[0].value(0).toInt(), 1);

    config.LineLength = 0; // refused by the index: nothing to repaint
    w->UpdateLongLineLimits();
    EXPECT_EQ(index->GetLongLineLength(), 4000);
    EXPECT_EQ(repaints.count(), 1);
}

TEST_F(ApplyOptionsTest, ApplyingOptionsReachesEveryWindow)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("all.txt"), QByteArray("text\n")));
    ASSERT_TRUE(page);
    RFloatingDockWidget *floating = w->CreateFloatingTabWindow();
    config.TabGroupStyle = 2;
    config.LineLength = 3000;
    RTheme::Current().SetStyleFlag(RTheme::StyleTallerTabs, true);
    // One call must do what the separate updates above do: style 2 puts the floating window on
    // top, tall tabs give height 30, and the line index takes the 3000 limit.
    w->ApplyOptionsToWindow();
    // Lets queued work from applying the options run before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(floating->host->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(GetMinimumTabHeight(), 30);
    // The limit is checked only when the page has a line index.
    if (RLineIndex *index = page->GetLineIndex())
        EXPECT_EQ(index->GetLongLineLength(), 3000);
    EXPECT_EQ(gCurrentEditor, page);
}

} // namespace

namespace {

// The Workspace and Project trees show the sections and order the options
// keep, and an open project that keeps its workspace has it written.
TEST_F(ApplyOptionsTest, ApplyingOptionsRefreshesTheTreesAndSavesTheProjectWorkspace)
{
    ASSERT_TRUE(w->WorkspacePanel());
    RTreeWorkspace *tree = w->WorkspacePanel()->Tree();
    ASSERT_TRUE(tree->Header(2));
    // Header 2 starts visible; with WorkspaceShowFavorite off the options must hide it.
    ASSERT_FALSE(tree->Header(2)->isHidden());
    // The project asks to include its workspace, which is what makes applying the options write
    // the workspace file.
    const QString project =
        MakeFile("p.1pj", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<_orvoeditor_project version=\"1.0\">\n"
                          " <include_workspace>true</include_workspace>\n"
                          "</_orvoeditor_project>\n");
    ASSERT_EQ(w->OpenProjectOrWorkspace(project), 0);
    const QString workspace = RProject::GetWorkspaceFileName(project);
    // Removed so that the file existing afterwards shows ApplyOptionsToWindow wrote it.
    QFile::remove(workspace);
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("in.bin"), QByteArray("abc"))));
    // The Project panel lists the recent projects by recency, then by name.
    config.WorkspaceSortProjects = 0;
    config.RecentProjects.Add(dir.filePath("a.1pj"));
    config.RecentProjects.Add(dir.filePath("b.1pj"));
    w->RefreshRecentProjectViews();
    // Reads the entries under header 6 of the Project tree in displayed order; a missing header
    // gives an empty list.
    auto recent = [this] {
        QStringList out;
        QTreeWidgetItem *h = w->ProjectPanel()->Tree()->Header(6);
        for (int i = 0; h && i < h->childCount(); ++i)
            out << h->child(i)->text(0);
        return out;
    };
    const QStringList byRecency = recent();
    ASSERT_EQ(byRecency.size(), 2);

    config.WorkspaceShowFavorite = 0;
    config.WorkspaceSortProjects = 1;
    w->ApplyOptionsToWindow();
    EXPECT_TRUE(tree->Header(2)->isHidden());
    // Sorting by name reverses the recency order: a.1pj must now come first, so recency had listed
    // b.1pj first.
    EXPECT_EQ(recent(), QStringList({byRecency[1], byRecency[0]}));
    EXPECT_TRUE(QFile::exists(workspace));
    w->CloseProject(false);
}

// A template the options added from the repository shows as installed there.
TEST_F(ApplyOptionsTest, ApplyingOptionsRecomputesTheRepositoryStates)
{
    // The window's own repository, as start-up attaches it.
    RRepository owned;
    RRepository *repo = &owned;
    // Attached so applying the options recomputes states on this repository; detached at the end
    // because owned is destroyed when the test returns.
    w->AttachRepository(repo);
    // Creates the index's folder, then writes an index holding one template with id 7 and file
    // zq.bt.
    QDir().mkpath(QFileInfo(repo->GetIndexFileName(true)).absolutePath());
    QFile index(repo->GetIndexFileName(true));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<template><id>7</id>"
                "<filename>zq.bt</filename><version>1.0</version></template>\n");
    index.close();
    repo->LoadIndex();
    RRepositoryEntry *entry = repo->FindEntry(7, true);
    ASSERT_TRUE(entry);
    // Entry 7 starts out not installed.
    ASSERT_FALSE(entry->flags & REPOS_FLAG_INSTALLED);

    // A template linked to repository id 7 is added straight to the settings; applying the options
    // must then mark entry 7 installed.
    auto *t = new RTemplateEntry;
    t->name = QStringLiteral("zq");
    t->fileName = QStringLiteral("zq.bt");
    t->repositoryId = 7;
    config.Templates.Append(t);
    w->ApplyOptionsToWindow();
    EXPECT_TRUE(entry->flags & REPOS_FLAG_INSTALLED);
    // The index file is removed before the repository is detached.
    QFile::remove(repo->GetIndexFileName(true));
    w->AttachRepository(nullptr);
}

} // namespace

namespace {

// The options dialog accepted with the given change to the settings.
template <typename Change>
void AcceptOptions(TFormOrvoEd *w, Change change)
{
    // The hook lambda captures nothing, so it reaches the change through this static, overwritten
    // on every call.
    static std::function<void()> pending;
    pending = change;
    // Runs in place of the dialog: applies the change and returns true, so ShowOptions goes on as
    // after OK.
    TFormOrvoEd::OptionsDialogHook = [](int, const QString &, const QString &, int,
                                        TFormOrvoEd::ROptionsOutcome &) {
        pending();
        return true;
    };
    w->ShowOptions(7);
    // Cleared at once so no later ShowOptions call runs this test's change.
    TFormOrvoEd::OptionsDialogHook = nullptr;
    QCoreApplication::processEvents();
}

// The Workspace Font shows in the workspace, project and explorer trees.
TEST_F(ApplyOptionsTest, WorkspaceFontReachesTheFileTrees)
{
    // Keeps the settings file inside the test's temporary folder.
    config.ConfigFileName = dir.filePath("orvo.cfg");
    ASSERT_TRUE(w->WorkspacePanel() && w->ProjectPanel());
    auto *explorer = qobject_cast<TFormExplorer *>(w->DockExplorer->widget());
    ASSERT_TRUE(explorer);
    QFont chosen = QApplication::font();
    // Nine points larger than the application font, so a tree still on the default font cannot
    // pass.
    chosen.setPointSize(QApplication::font().pointSize() + 9);
    AcceptOptions(w, [&] { config.FontWorkspace = chosen; });
    const QWidget *trees[3] = {w->WorkspacePanel()->Tree(), w->ProjectPanel()->Tree(),
                               explorer->TreeExplorer};
    for (const QWidget *tree : trees)
        EXPECT_EQ(tree->font().pointSize(), chosen.pointSize()) << tree->metaObject()->className();
}

// "Display Linefeeds" and its "only if different" choice reach open pages.
TEST_F(ApplyOptionsTest, LinefeedDisplayChoiceReachesOpenPages)
{
    config.ConfigFileName = dir.filePath("orvo.cfg");
    TFormEdit *page = Open(MakeFile(QStringLiteral("lf.txt"), QByteArray("a\nb\r\n")));
    ASSERT_TRUE(page && page->CurrentView());
    REditOrvo *view = page->CurrentView();
    // Each case sets both linefeed options; ApplyInterface(1) must copy them onto the open view:
    // off, shown only where different, always shown.
    struct Case { int show, different; } cases[] = {{0, 0}, {1, 1}, {1, 0}};
    for (const Case &c : cases) {
        // OK stores the choice, then refreshes every open page.
        config.WhitespaceLinefeeds = c.show;
        config.WhitespaceLinefeedsDifferent = c.different;
        page->ApplyInterface(1);
        EXPECT_EQ(view->showLineFeeds, c.show);
        EXPECT_EQ(view->showDifferentLineFeedsOnly, c.different);
    }
}

// The whitespace symbols of the settings are what the editor draws: the
// built-in ones for entries left at 0, the chosen ones otherwise.
TEST_F(ApplyOptionsTest, WhitespaceSymbolsReachOpenPages)
{
    config.ConfigFileName = dir.filePath("orvo.cfg");
    TFormEdit *page = Open(MakeFile(QStringLiteral("ws.txt"), QByteArray("a b\tc\n")));
    ASSERT_TRUE(page && page->CurrentView());
    REditOrvo *view = page->CurrentView();
    // All ten entries at 0 select the built-in symbols: a dot for entry 0, U+2192 for entry 1 and
    // U+2798 for entry 9.
    std::fill(config.WhitespaceSymbols, config.WhitespaceSymbols + 10, 0);
    page->ApplyInterface(1);
    EXPECT_EQ(view->displaySymbols[0], U'.');
    EXPECT_EQ(view->displaySymbols[1], char32_t(0x2192));
    EXPECT_EQ(view->displaySymbols[9], char32_t(0x2798));
    // A non-zero entry replaces only its own built-in symbol.
    config.WhitespaceSymbols[0] = 0xB7;
    page->ApplyInterface(1);
    EXPECT_EQ(view->displaySymbols[0], char32_t(0xB7));
}

} // namespace
