// The pages' file bars in the real window: their popups list the window's
// open pages and recent files, and their choices and run buttons reach the
// window's run commands.
#include "FileTestSupport.h"

#include "editor/RMiniMap.h"
#include "editor/RScrollAreaOrvo.h"
#include "editor/TFormFileBarList.h"
#include "editor/TFormMiniMapOptions.h"
#include "syntax/RTheme.h"
#include "results/TFormOutput.h"
#include "widgets/RToolButton.h"
#include "workspace/RTreeWorkspace.h"

#include <QContextMenuEvent>
#include <QFileInfo>
#include <QTreeWidget>

using namespace mwtest;

namespace {

struct RecordedRun
{
    int kind;
    TFormEdit *page;
    QString fileName;
};
// Global because the hook takes a plain function, which cannot capture.
QList<RecordedRun> gFileBarRuns;

// Matches the run hook's signature and records each request. The fourth argument is ignored, and 0
// is returned.
int RecordFileBarRun(int kind, TFormEdit *page, const QString &fileName, const QString &)
{
    gFileBarRuns << RecordedRun{kind, page, fileName};
    return 0;
}

// Collects the children of every top-level group with this title. Each child gives its UserRole
// value, a full path, when one is set. Otherwise it gives its shown text, so "(none)" appears as
// text.
QStringList GroupMembers(const QString &title)
{
    QTreeWidget *tree = TFormFileBarList::Shared()->ListInspector;
    QStringList members;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = tree->topLevelItem(i);
        if (group->text(0) != title)
            continue;
        for (int j = 0; j < group->childCount(); ++j) {
            const QString value = group->child(j)->data(0, Qt::UserRole).toString();
            members << (value.isEmpty() ? group->child(j)->text(0) : value);
        }
    }
    return members;
}

// Finds the entry by its exact shown text at any depth. It scrolls the entry into view first,
// because the click lands at the centre of its visual rect in viewport coordinates.
void ClickEntry(const QString &shown)
{
    QTreeWidget *tree = TFormFileBarList::Shared()->ListInspector;
    const auto found = tree->findItems(shown, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_FALSE(found.isEmpty()) << shown.toStdString();
    tree->scrollToItem(found.first());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualItemRect(found.first()).center());
}

class FileBarWindowTest : public MainWindowTest
{
protected:
    // Turns the file bars on for data and script pages, then shows and exposes the frame so real
    // mouse clicks reach its buttons.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        config.FileBarEnabled = 1;
        config.FileBarEnabledScripts = 1;
        gFileBarRuns.clear();
        frame->show();
        (void)QTest::qWaitForWindowExposed(frame);
    }
    void TearDown() override
    {
        // The popup is shared, so it is hidden here rather than left over for the next test.
        TFormFileBarList::Shared()->hide();
        MainWindowTest::TearDown();
    }
};

} // namespace

TEST_F(FileBarWindowTest, ScriptPopupListsOnlyClosedRecentScripts)
{
    // open.1sc is opened while closed.1sc is only a recent file. The recent group must therefore
    // hold only closed.1sc, and the open one appears under Open Scripts.
    const QString script = MakeFile(QStringLiteral("open.1sc"), "int x;\n");
    const QString closed = MakeFile(QStringLiteral("closed.1sc"), "int y;\n");
    TFormEdit *scriptPage = Open(script);
    TFormEdit *data = Open(MakeFile(QStringLiteral("data.txt"), "hello\n"));
    ASSERT_TRUE(scriptPage && data);
    ASSERT_TRUE(scriptPage->IsScriptInterface());
    config.RecentFiles.Add(closed);
    config.RecentFiles.Add(script);
    config.FileBarItems[0] |= 2;
    // The bar is rebuilt after the config change so it picks that change up.
    data->BuildFileBar();
    QTest::mouseClick(data->FileBarArea()->ButtonChooseScript, Qt::LeftButton);
    ASSERT_TRUE(TFormFileBarList::Shared()->isVisible());
    // Opening the popup does not change the current editor.
    EXPECT_EQ(gCurrentEditor, data);
    EXPECT_EQ(GroupMembers(QStringLiteral("Recent Scripts")), QStringList{closed});
    EXPECT_EQ(GroupMembers(QStringLiteral("Open Scripts")), QStringList{script});

    // Choosing the open script makes the page its target and runs it there.
    TFormOrvoEd::RunRequestHook = &RecordFileBarRun;
    ClickEntry(QStringLiteral("open.1sc"));
    ASSERT_EQ(gFileBarRuns.size(), 1);
    EXPECT_EQ(gFileBarRuns[0].kind, 1);
    EXPECT_EQ(gFileBarRuns[0].page, data);
    // One choice sets both sides: the data page names the script, and the script page names the
    // data file as its target.
    EXPECT_EQ(data->scriptName, script);
    EXPECT_EQ(scriptPage->runOnFileName, data->GetFileName());
}

TEST_F(FileBarWindowTest, RunOnFilePopupsOfTemplateAndScriptPages)
{
    TFormEdit *t1 = Open(MakeFile(QStringLiteral("a.bt"), "uchar a;\n"));
    TFormEdit *t2 = Open(MakeFile(QStringLiteral("b.bt"), "uchar b;\n"));
    TFormEdit *script = Open(MakeFile(QStringLiteral("s.1sc"), "int s;\n"));
    TFormEdit *data = Open(MakeFile(QStringLiteral("d.bin"), QByteArray(16, '\1')));
    ASSERT_TRUE(t1 && t2 && script && data);
    ASSERT_TRUE(t1->IsTemplateInterface());
    config.FileBarItems[2] |= 32;
    t1->BuildFileBar();
    script->BuildFileBar();

    // t1 is made current so its popup lists candidates for it. The other template t2 must not be
    // among them, while the data and script pages are.
    w->SetCurrentFile(t1, false);
    QTest::mouseClick(t1->FileBarArea()->ButtonChooseFile, Qt::LeftButton);
    QStringList members = GroupMembers(QStringLiteral("Run on File"));
    EXPECT_FALSE(members.contains(t2->GetFileName()));
    EXPECT_TRUE(members.contains(data->GetFileName()));
    EXPECT_TRUE(members.contains(script->GetFileName()));
    // Hidden so the next button click opens a fresh popup.
    TFormFileBarList::Shared()->hide();

    // "(none)" clears the script's target and the script still runs.
    TFormOrvoEd::RunRequestHook = &RecordFileBarRun;
    // A target is set first, so "(none)" has something to clear. The run then goes with no page
    // and the script's own name.
    script->SetFileBarRunOnFile(data->GetFileName(), true, data);
    w->SetCurrentFile(script, false);
    QTest::mouseClick(script->FileBarArea()->ButtonChooseFile, Qt::LeftButton);
    members = GroupMembers(QStringLiteral("Run on File"));
    EXPECT_TRUE(members.contains(QStringLiteral("(none)")));
    ClickEntry(QStringLiteral("(none)"));
    EXPECT_TRUE(script->runOnFileName.isEmpty());
    ASSERT_EQ(gFileBarRuns.size(), 1);
    EXPECT_EQ(gFileBarRuns[0].kind, 1);
    EXPECT_EQ(gFileBarRuns[0].page, nullptr);
    EXPECT_EQ(gFileBarRuns[0].fileName, script->GetFileName());

    // Choosing the data page makes the template run on it.
    gFileBarRuns.clear();
    w->SetCurrentFile(t1, false);
    QTest::mouseClick(t1->FileBarArea()->ButtonChooseFile, Qt::LeftButton);
    // Picking d.bin from the template's list sets the data page's template. A kind 2 run is then
    // requested on that page.
    ClickEntry(QStringLiteral("d.bin"));
    EXPECT_EQ(data->templateName, t1->GetFileName());
    ASSERT_EQ(gFileBarRuns.size(), 1);
    EXPECT_EQ(gFileBarRuns[0].kind, 2);
    EXPECT_EQ(gFileBarRuns[0].page, data);
}

// Each file to run on shows the icon of its file's type.
TEST_F(FileBarWindowTest, RunOnFileRowsShowTheirFileTypeIcons)
{
    TFormEdit *t1 = Open(MakeFile(QStringLiteral("a.bt"), "uchar a;\n"));
    TFormEdit *script = Open(MakeFile(QStringLiteral("s.1sc"), "int s;\n"));
    TFormEdit *data = Open(MakeFile(QStringLiteral("d.bin"), QByteArray(16, '\1')));
    ASSERT_TRUE(t1 && script && data);
    config.FileBarItems[2] |= 32;
    t1->BuildFileBar();
    w->SetCurrentFile(t1, false);
    QTest::mouseClick(t1->FileBarArea()->ButtonChooseFile, Qt::LeftButton);
    ASSERT_TRUE(TFormFileBarList::Shared()->isVisible());
    QTreeWidget *tree = TFormFileBarList::Shared()->ListInspector;
    for (TFormEdit *page : {script, data}) {
        const QString name = page->GetFileName();
        SCOPED_TRACE(name.toStdString());
        // The entry is found by base name and must be unique. The icons are compared as 16-pixel
        // images because QIcon has no equality.
        const auto found = tree->findItems(QFileInfo(name).fileName(),
                                           Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        const QIcon shown = found.first()->icon(0);
        ASSERT_FALSE(shown.isNull());
        EXPECT_EQ(shown.pixmap(16).toImage(),
                  RTreeWorkspace::GetFileIcon(name, WORKSPACE_ITEM_OPEN_FILE)
                      .pixmap(16)
                      .toImage());
    }
}

TEST_F(FileBarWindowTest, MissingRecentScriptIsPassedOnAndTheRunReportsIt)
{
    // gone.1sc is only recent and never created.
    const QString gone = dir.filePath(QStringLiteral("gone.1sc"));
    config.RecentFiles.Add(gone);
    TFormEdit *data = Open(MakeFile(QStringLiteral("data.txt"), "hello\n"));
    ASSERT_TRUE(data);
    config.FileBarItems[0] |= 2;
    data->BuildFileBar();
    QTest::mouseClick(data->FileBarArea()->ButtonChooseScript, Qt::LeftButton);
    // Without boxes (no-warnings mode) a reported error sets the exit code.
    SetExitCode(0);
    ClickEntry(QStringLiteral("gone.1sc"));
    // The run must finish before the exit code is read.
    WaitForRuns();
    EXPECT_EQ(data->scriptName, gone);
    EXPECT_EQ(data->FileBarArea()->ButtonChooseScript->text(),
              QStringLiteral("Run Script: gone.1sc"));
    EXPECT_EQ(GetExitCode(), -100) << "the run reported no error";
    SetExitCode(0);
}

// View > File Bar: "Old" shows and hides the file bar of the current page's
// kind; "Run" and "Repository" show and hide the overlaid buttons.
TEST_F(FileBarWindowTest, ViewMenuTogglesFileBarAndOverlaidButtons)
{
    // Every file bar setting starts off, so each trigger's effect is visible on its own.
    config.FileBarEnabled = 0;
    config.FileBarEnabledScripts = 0;
    config.FileBarShowRun = 0;
    config.FileBarShowRepository = 0;
    TFormEdit *data = Open(MakeFile(QStringLiteral("d.bin"), QByteArray(16, '\1')));
    TFormEdit *script = Open(MakeFile(QStringLiteral("s.1sc"), "int s;\n"));
    ASSERT_TRUE(data && script);

    w->SetCurrentFile(data, false);
    w->UpdateMenus(false);
    ASSERT_TRUE(w->ActionViewFileBarOld->isEnabled());
    // isVisibleTo(data) judges visibility against the page itself, apart from whether the window
    // is shown.
    EXPECT_FALSE(data->FileBarArea()->FileBar->isVisibleTo(data));
    w->ActionViewFileBarOld->trigger();
    EXPECT_TRUE(data->FileBarArea()->FileBar->isVisibleTo(data));
    EXPECT_TRUE(w->ActionViewFileBarOld->isChecked());
    // Script pages keep their own setting.
    EXPECT_FALSE(script->FileBarArea()->FileBar->isVisibleTo(script));
    w->ActionViewFileBarOld->trigger();
    EXPECT_FALSE(data->FileBarArea()->FileBar->isVisibleTo(data));

    w->SetCurrentFile(script, false);
    w->UpdateMenus(false);
    ASSERT_TRUE(w->ActionViewFileBarRun->isEnabled());
    // The floating buttons are checked for non-null only after the trigger.
    w->ActionViewFileBarRun->trigger();
    ASSERT_TRUE(script->ButtonFloatingRun);
    EXPECT_TRUE(script->ButtonFloatingRun->isVisibleTo(script));
    w->ActionViewFileBarRepository->trigger();
    ASSERT_TRUE(script->ButtonFloatingRepository);
    EXPECT_TRUE(script->ButtonFloatingRepository->isVisibleTo(script));
    w->ActionViewFileBarRun->trigger();
    EXPECT_FALSE(script->ButtonFloatingRun->isVisibleTo(script));
}

// The template group names only what was chosen for the page: the syntax
// the file is highlighted with stays the status bar's, before and after
// Window > Split Window rebuilds the bar.
TEST_F(FileBarWindowTest, TheSyntaxGroupNamesOnlyAChosenSyntax)
{
    // The default syntaxes are installed so "C/C++" can be chosen for m.c.
    config.SetDefaultSyntaxes(config.Syntaxes);
    config.SyntaxHighlightingEnabled = 1;
    config.FileBarItems[0] = 8;
    TFormEdit *page = Open(MakeFile(QStringLiteral("m.c"), "int main(void) { return 0; }\n"));
    ASSERT_TRUE(page);
    w->SetCurrentFileSyntax(QStringLiteral("C/C++"), true);
    ASSERT_TRUE(page->HasSyntax());
    // The button reads plain "Syntax": the highlighting syntax is not named in it.
    EXPECT_EQ(page->FileBarArea()->ButtonChooseTemplate->text(), QStringLiteral("Syntax"));
    // Splitting rebuilds the bar. The page's file bar area must then be the top scroll area, still
    // with no syntax name and with its run button hidden.
    w->ActionWindowsSplitWindow->trigger();
    QApplication::processEvents();
    ASSERT_EQ(page->FileBarArea(), page->ScrollAreaTop);
    EXPECT_EQ(page->FileBarArea()->ButtonChooseTemplate->text(), QStringLiteral("Syntax"));
    EXPECT_TRUE(page->FileBarArea()->ButtonRunTemplate->isHidden());

    // A syntax template chosen for the page shows by its name.
    const QString chosen = MakeFile(QStringLiteral("CSS.bt"), "uchar a;\n");
    // A chosen template shows by its base name without the extension.
    page->SetFileBarTemplate(chosen, true);
    EXPECT_EQ(page->FileBarArea()->ButtonChooseTemplate->text(), QStringLiteral("Syntax: CSS"));
}

// The mini map's options popup takes the theme's popup colour, when it is
// made and when the theme changes.
TEST_F(FileBarWindowTest, TheMiniMapOptionsPopupTakesTheThemesColour)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("p.bin"), QByteArray(64, 'p')));
    ASSERT_TRUE(page);
    RTheme &theme = RTheme::Current();
    // The slot is saved so it can be put back at the end.
    const int32_t saved = theme.GetSlot(171);
    theme.SetSlot(171, 0x123456);
    // A right click on the mini map opens the popup.
    RMiniMap *map = page->ScrollArea->MiniMap;
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), map->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(map, &menu);
    TFormMiniMapOptions *options = page->CreateMiniMapOptions();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(options));
    // 0x123456 reads as red 0x56, green 0x34, blue 0x12, so the low byte is red. Pixel (3,3) lies
    // inside the popup's background.
    EXPECT_EQ(options->grab().toImage().pixelColor(3, 3), QColor(0x56, 0x34, 0x12));
    options->hide();
    // Pure green reads the same in either byte order. The popup must follow it once
    // ApplyThemeColors reapplies the theme.
    theme.SetSlot(171, 0x00FF00);
    w->ApplyThemeColors(true);
    EXPECT_EQ(options->palette().color(QPalette::Window), QColor(0, 255, 0));
    theme.SetSlot(171, saved);
}
