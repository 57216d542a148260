// The Templates and Scripts commands: Run Template and Run Script, the
// window list's choosers, the open commands and their links, and the
// entries of the Templates and Scripts menus.
#include "FileDialogAnswers.h"
#include "FileTestSupport.h"

#include "config/RTemplateEntry.h"
#include "lang/interp/RDebugState.h"
#include "mainwindow/RMainWindowServices.h"
#include "mainwindow/TFormWindowList.h"

#include <QAction>
#include <QPushButton>
#include <QTreeWidget>

using mwtest::MainWindowTest;

namespace {
// Records one run request caught by the hook: the kind (these tests see 1 for a script run and 2
// for a template run), the page it would run on (nullptr when a script runs with no file), and the
// template or script file.
struct CommandRun
{
    int kind;
    TFormEdit *page;
    QString fileName;
};
// Filled only by the RunRequestHook installed in SetUp and cleared there, so each test sees just
// its own requests; its size is how a test tells whether a command ran at all.
QList<CommandRun> gCommandRuns;

// One column of the list's rows, as shown.
QStringList Column(const TFormWindowList *list, int column)
{
    // Walks the top-level rows in display order; the tests read column 2 as the file path, so a
    // list of two pages yields their two paths in the order they are shown.
    QStringList out;
    for (int i = 0; i < list->TreeEntries->topLevelItemCount(); ++i)
        out << list->TreeEntries->topLevelItem(i)->text(column);
    return out;
}

// Selects the row showing the text as its name or path, as a click does.
bool SelectRow(TFormWindowList *list, const QString &text)
{
    // Column 0 holds the name or title and column 2 the path, so either form of text finds a row;
    // the first match wins, and false means nothing was selected, which the hooks then answer as a
    // cancel.
    for (int i = 0; i < list->TreeEntries->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = list->TreeEntries->topLevelItem(i);
        if (item->text(0) == text || item->text(2) == text) {
            list->TreeEntries->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

// Each test in this fixture runs with file dialogs that cancel unless answered ahead, and with run
// requests recorded instead of executed.
class TemplateCommandsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first so that the window and config exist before the hooks and
        // answers are put in place.
        MainWindowTest::SetUp();
        gCommandRuns.clear();
        // Sets the fallback answer for every dialog that no Pick has queued an answer for, so an
        // unprepared dialog counts as cancelled.
        fileDialogs.Always(QString());
        // Stands in for the real run: it records the request and reports 0, so no template or
        // script is executed; the fourth argument is ignored.
        TFormOrvoEd::RunRequestHook = [](int kind, TFormEdit *page, const QString &fileName,
                                         const QString &) {
            gCommandRuns << CommandRun{kind, page, fileName};
            return 0;
        };
    }

    // The file dialogs' answers, taken in order; the rest are cancelled.
    orvotest::FileDialogAnswers fileDialogs;

    // Opens the path as a given kind: the tests pass 2 to get a template page and 1 to get a
    // script page, as the IsTemplateInterface and IsScriptInterface checks confirm.
    TFormEdit *OpenAs(const QString &path, int kind)
    {
        QString name = path;
        TFormEdit *page = nullptr;
        // The page comes back through the last argument; the nullptr start stays when nothing is
        // handed back, which callers catch with ASSERT_TRUE.
        w->OpenFile(true, name, nullptr, false, kind, false, false, nullptr, -1, -1, -1, -1, true,
                    -1, &page);
        return page;
    }
};
} // namespace

TEST_F(TemplateCommandsTest, RunTemplateOnADataPageAsksOnceForTheTemplate)
{
    // No page: the error and -1, nothing runs.
    EXPECT_EQ(w->RunTemplate(1, 0), -1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("Could not run template because no file is currently open."));
    EXPECT_TRUE(gCommandRuns.isEmpty());

    // Static so that the capture-less hook lambda below can read it; the same holds for the other
    // statics the hooks use.
    static QString chosen;
    const QString bt = MakeFile(QStringLiteral("h.bt"), "struct H { uchar a; uchar b; } h;\n");
    TFormEdit *page = Open(MakeFile(QStringLiteral("file.bin"), "AB"));
    ASSERT_TRUE(page);
    static int asked = 0;
    asked = 0;
    TFormOrvoEd::ChooseTemplateHook = [](TFormEdit *) {
        ++asked;
        return chosen;
    };
    // Cancelled chooser: -90 and nothing stored or run.
    chosen.clear();
    // Both the menu action and the direct call ask, because a cancelled chooser stores nothing on
    // the page; hence asked is 2 after these two attempts.
    w->on_ActionTemplateRun_triggered();
    EXPECT_EQ(w->RunTemplate(1, 0), -90);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(page->templateName.isEmpty());
    EXPECT_TRUE(gCommandRuns.isEmpty());
    // Chosen: stored as the page's template and run on it.
    chosen = bt;
    // The third ask returns bt, which is stored on the page and then run on it as a kind-2
    // request.
    EXPECT_EQ(w->RunTemplate(1, 0), 0);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(page->templateName, bt);
    EXPECT_TRUE(page->templateRanHere);
    ASSERT_EQ(gCommandRuns.size(), 1);
    EXPECT_EQ(gCommandRuns[0].kind, 2);
    EXPECT_EQ(gCommandRuns[0].page, page);
    EXPECT_EQ(gCommandRuns[0].fileName, bt);
    // The next run uses the page's template without asking.
    w->on_ActionTemplateRun_triggered();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(gCommandRuns.size(), 2);
}

TEST_F(TemplateCommandsTest, RunTemplateFromATemplatePage)
{
    const QString bt = MakeFile(QStringLiteral("t.bt"), "uchar a;\n");
    TFormEdit *d1 = Open(MakeFile(QStringLiteral("d1.bin"), QByteArray(4, 1)));
    TFormEdit *d2 = Open(MakeFile(QStringLiteral("d2.bin"), QByteArray(4, 2)));
    TFormEdit *tmpl = OpenAs(bt, 2);
    ASSERT_TRUE(d1 && d2 && tmpl);
    ASSERT_TRUE(tmpl->IsTemplateInterface());
    ASSERT_EQ(gCurrentEditor, tmpl);

    // No target yet: the window list in mode 4 offers the data pages only.
    static QStringList offered;
    static QString pick;
    static int shown = 0;
    shown = 0;
    // Checks that the list is in run-target mode and records the offered paths; it returns 1 only
    // when the wanted row was found, and the 0 it returns otherwise is reported by RunTemplate as
    // -90.
    TFormOrvoEd::WindowListHook = [](TFormWindowList *list) {
        ++shown;
        EXPECT_EQ(list->GetMode(), int(TFormWindowList::ModeRunTarget));
        offered = Column(list, 2);
        if (pick.isEmpty() || !SelectRow(list, pick))
            return 0;
        return 1;
    };
    pick.clear();
    EXPECT_EQ(w->RunTemplate(1, 0), -90);
    // Only the two data pages appear: the template page that is asking is not offered as its own
    // target.
    EXPECT_EQ(offered, (QStringList{d1->GetFileName(), d2->GetFileName()}));
    EXPECT_TRUE(gCommandRuns.isEmpty());
    EXPECT_TRUE(tmpl->runOnFileName.isEmpty());

    // Picked by title, i.e. by column 0, while the offered check above compares paths in column 2.
    pick = d1->GetTitle();
    EXPECT_EQ(w->RunTemplate(1, 0), 0);
    EXPECT_EQ(tmpl->runOnFileName, d1->GetFileName());
    ASSERT_EQ(gCommandRuns.size(), 1);
    EXPECT_EQ(gCommandRuns[0].kind, 2);
    EXPECT_EQ(gCommandRuns[0].page, d1);
    EXPECT_EQ(gCommandRuns[0].fileName, bt);
    EXPECT_TRUE(d1->templateRanHere);
    // The template page stays current.
    EXPECT_EQ(gCurrentEditor, tmpl);

    // With the target open, no question.
    EXPECT_EQ(w->RunTemplate(1, 0), 0);
    // The chooser was shown twice in all, for the cancelled run and the picked one, so this run
    // reused the stored target.
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(gCommandRuns.size(), 2);
    EXPECT_EQ(gCommandRuns[1].page, d1);

    // A target that is no longer open brings the chooser back.
    tmpl->SetFileBarRunOnFile(dir.filePath(QStringLiteral("gone.bin")), false, nullptr);
    pick = d2->GetTitle();
    EXPECT_EQ(w->RunTemplate(1, 0), 0);
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(gCommandRuns.last().page, d2);

    // Without use-template-page the template page is run on as data.
    static QString chosen;
    chosen = bt;
    TFormOrvoEd::ChooseTemplateHook = [](TFormEdit *) { return chosen; };
    // With 0 as the first argument the template page is treated as an ordinary data page, so the
    // chooser hook supplies the template and the run targets tmpl itself.
    EXPECT_EQ(w->RunTemplate(0, 0), 0);
    EXPECT_EQ(gCommandRuns.last().page, tmpl);
}

TEST_F(TemplateCommandsTest, RunTemplateWhilePausedContinuesTheProgram)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("p.bin"), QByteArray(4, 0)));
    ASSERT_TRUE(page);
    page->SetFileBarTemplate(MakeFile(QStringLiteral("x.bt"), "uchar a;\n"), true);
    RDebugState *state = w->DebugState();
    ASSERT_TRUE(state);
    // Step mode plus PrepareWait leave the debug state paused, as the assertion below requires.
    state->SetStepMode(RDebugState::StepInto);
    state->PrepareWait(QStringLiteral("x.bt"), 1);
    ASSERT_TRUE(state->IsPaused());
    // While paused, the command resumes the program in Continue mode and returns -1 rather than
    // sending a new run request.
    EXPECT_EQ(w->RunTemplate(1, 0), -1);
    EXPECT_FALSE(state->IsPaused());
    EXPECT_EQ(state->GetStepMode(), int(RDebugState::Continue));
    EXPECT_TRUE(gCommandRuns.isEmpty());
    // Run Script the same.
    state->PrepareWait(QStringLiteral("x.bt"), 1);
    EXPECT_EQ(w->RunScript(1, 0), -1);
    EXPECT_FALSE(state->IsPaused());
    EXPECT_TRUE(gCommandRuns.isEmpty());
}

TEST_F(TemplateCommandsTest, TemplateChooserListsOpenTemplatesThenTheSettingsList)
{
    const QString open = MakeFile(QStringLiteral("open.bt"), "uchar a;\n");
    const QString listed = MakeFile(QStringLiteral("listed.bt"), "uchar b;\n");
    const QString other = MakeFile(QStringLiteral("other.bt"), "uchar c;\n");
    // Two settings entries, one of them for a file that is also opened as a template page below,
    // to check that a file is listed only once.
    for (const auto &[name, path] : {std::pair{QStringLiteral("Open"), open},
                                     std::pair{QStringLiteral("Listed"), listed}}) {
        auto *t = new RTemplateEntry;
        t->name = name;
        t->fileName = path;
        config.Templates.Append(t);
    }
    OpenAs(open, 2);
    TFormEdit *data = Open(MakeFile(QStringLiteral("data.bin"), QByteArray(4, 0)));
    ASSERT_TRUE(data);

    TFormWindowList *list = w->EnsureWindowList();
    // A second call returns the same list, and that list is a child of the main window.
    EXPECT_EQ(w->EnsureWindowList(), list);
    EXPECT_EQ(list->parentWidget(), w);
    list->SetMode(TFormWindowList::ModeTemplates, data->GetFileName());
    // The open page first, the settings' entry of the same file not twice.
    EXPECT_EQ(Column(list, 2), (QStringList{open, listed}));
    EXPECT_TRUE(list->ButtonBrowse->isVisibleTo(list));
    EXPECT_TRUE(list->windowTitle().contains(QLatin1String("Template")));

    // Browse picks any file and accepts the dialog.
    fileDialogs.Pick(other);
    static int answer = -1;
    // Browse takes the queued answer, stores it as the page's template and accepts the dialog, so
    // the hook returns 1.
    TFormOrvoEd::WindowListHook = [](TFormWindowList *l) {
        QTest::mouseClick(l->ButtonBrowse, Qt::LeftButton);
        answer = l->result();
        return l->result() == QDialog::Accepted ? 1 : 0;
    };
    EXPECT_EQ(w->ChooseTemplate(data), 0);
    EXPECT_EQ(answer, int(QDialog::Accepted));
    EXPECT_EQ(data->templateName, other);
    // Exactly one file dialog was shown, and it carried the title Open Template.
    EXPECT_EQ(fileDialogs.Titles(), QStringList{QStringLiteral("Open Template")});

    // Browse cancelled keeps the dialog open; OK takes the selected row.
    TFormOrvoEd::WindowListHook = [](TFormWindowList *l) {
        // Starting from Rejected shows that the cancelled Browse left the result unchanged instead
        // of accepting the dialog.
        l->setResult(QDialog::Rejected);
        QTest::mouseClick(l->ButtonBrowse, Qt::LeftButton);
        EXPECT_EQ(l->result(), int(QDialog::Rejected));
        EXPECT_TRUE(SelectRow(l, QStringLiteral("Listed")));
        QTest::mouseClick(l->ButtonOk, Qt::LeftButton);
        return l->result() == QDialog::Accepted ? 1 : 0;
    };
    EXPECT_EQ(w->ChooseTemplate(data), 0);
    EXPECT_EQ(data->templateName, listed);
    // Cancel: -90 and the page keeps its template.
    TFormOrvoEd::WindowListHook = [](TFormWindowList *l) {
        // Cancel leaves the dialog rejected; ChooseTemplate then returns -90 and does not touch
        // the template stored earlier.
        QTest::mouseClick(l->ButtonCancel, Qt::LeftButton);
        return l->result() == QDialog::Accepted ? 1 : 0;
    };
    EXPECT_EQ(w->ChooseTemplate(data), -90);
    EXPECT_EQ(data->templateName, listed);
}

TEST_F(TemplateCommandsTest, OpenTemplateAndOpenScriptLinkToThePageBefore)
{
    const QString bt = MakeFile(QStringLiteral("o.bt"), "uchar a;\n");
    const QString sc = MakeFile(QStringLiteral("o.1sc"), "int b;\n");
    TFormEdit *data = Open(MakeFile(QStringLiteral("o.bin"), QByteArray(4, 0)));
    ASSERT_TRUE(data);
    // Cancelled: nothing changes.
    w->on_ActionTemplateOpen_triggered();
    EXPECT_EQ(fileDialogs.Titles(), QStringList{QStringLiteral("Open Template")});
    EXPECT_EQ(gCurrentEditor, data);
    EXPECT_TRUE(data->templateName.isEmpty());
    EXPECT_TRUE(w->LastTemplateName().isEmpty());

    fileDialogs.Pick(bt);
    w->on_ActionTemplateOpen_triggered();
    TFormEdit *tmpl = gCurrentEditor;
    ASSERT_TRUE(tmpl && tmpl != data);
    EXPECT_TRUE(tmpl->IsTemplateInterface());
    // The new template page takes the page that was current before it as its target, and that page
    // gets the template name.
    EXPECT_EQ(tmpl->runOnFilePage, data);
    EXPECT_EQ(tmpl->runOnFileName, data->GetFileName());
    EXPECT_EQ(data->templateName, bt);
    EXPECT_EQ(w->LastTemplateName(), bt);

    // Open Script with the template page current: the script runs on the
    // template's target.
    fileDialogs.Pick(sc);
    // The current page is a template page, so the new script is linked to that template's target
    // rather than to the template page; opening it does not run anything.
    w->on_ActionScriptOpen_triggered();
    TFormEdit *script = gCurrentEditor;
    ASSERT_TRUE(script && script->IsScriptInterface());
    EXPECT_EQ(script->runOnFilePage, data);
    EXPECT_EQ(data->scriptName, sc);
    EXPECT_TRUE(gCommandRuns.isEmpty());
}

TEST_F(TemplateCommandsTest, OpenAndRunUseThePageCurrentBefore)
{
    const QString sc = MakeFile(QStringLiteral("r.1sc"), "int b;\n");
    const QString bt = MakeFile(QStringLiteral("r.bt"), "uchar a;\n");
    const QString f1 = MakeFile(QStringLiteral("r1.bin"), QByteArray(4, 1));
    const QString f2 = MakeFile(QStringLiteral("r2.bin"), QByteArray(4, 2));
    TFormEdit *script = OpenAs(sc, 1);
    ASSERT_TRUE(script && script->IsScriptInterface());

    // Open and Run Script with a script page current runs it on the new file.
    fileDialogs.Pick(f1);
    // With a script page current, the opened file becomes current and the script runs on it as a
    // kind-1 request; the script page's target moves to the new page.
    w->on_ActionFileOpenRunScript_triggered();
    TFormEdit *p1 = gCurrentEditor;
    ASSERT_TRUE(p1 && p1 != script);
    EXPECT_EQ(p1->GetFileName(), f1);
    ASSERT_EQ(gCommandRuns.size(), 1);
    EXPECT_EQ(gCommandRuns[0].kind, 1);
    EXPECT_EQ(gCommandRuns[0].page, p1);
    EXPECT_EQ(gCommandRuns[0].fileName, sc);
    EXPECT_EQ(script->runOnFilePage, p1);

    // Open and Run Template with a template page current.
    TFormEdit *tmpl = OpenAs(bt, 2);
    ASSERT_TRUE(tmpl && tmpl->IsTemplateInterface());
    fileDialogs.Pick(f2);
    w->on_ActionFileOpenRunTemplate_triggered();
    TFormEdit *p2 = gCurrentEditor;
    ASSERT_TRUE(p2);
    EXPECT_EQ(p2->GetFileName(), f2);
    ASSERT_EQ(gCommandRuns.size(), 2);
    EXPECT_EQ(gCommandRuns[1].kind, 2);
    EXPECT_EQ(gCommandRuns[1].page, p2);
    EXPECT_EQ(gCommandRuns[1].fileName, bt);

    // Cancelled dialog: no link, no run.
    gCommandRuns.clear();
    // Both dialogs are cancelled, so neither command opens a file, links a page or runs.
    w->on_ActionFileOpenRunTemplate_triggered();
    w->on_ActionFileOpenRunScript_triggered();
    EXPECT_TRUE(gCommandRuns.isEmpty());
}

TEST_F(TemplateCommandsTest, RunScriptOnItsTargetOrAChosenScript)
{
    const QString sc = MakeFile(QStringLiteral("s.1sc"), "int b;\n");
    // No page and no script chosen: the dialog; cancelled gives -90.
    EXPECT_EQ(w->RunScript(1, 0), -90);
    EXPECT_EQ(fileDialogs.Titles(), QStringList{QStringLiteral("Run Script")});
    // Chosen: runs without a file.
    fileDialogs.Pick(sc);
    w->on_ActionScriptRun_triggered();
    ASSERT_EQ(gCommandRuns.size(), 1);
    EXPECT_EQ(gCommandRuns[0].kind, 1);
    // Run with no data page open, the request carries a null page.
    EXPECT_EQ(gCommandRuns[0].page, nullptr);
    EXPECT_EQ(gCommandRuns[0].fileName, sc);

    // A data page keeps its chosen script.
    TFormEdit *data = Open(MakeFile(QStringLiteral("s.bin"), QByteArray(4, 0)));
    fileDialogs.Pick(sc);
    EXPECT_EQ(w->RunScript(1, 0), 0);
    EXPECT_EQ(data->scriptName, sc);
    EXPECT_EQ(gCommandRuns.last().page, data);
    // The data page keeps the script it was given, so the second run shows no further dialog.
    const int asked = fileDialogs.Titles().size();
    EXPECT_EQ(w->RunScript(1, 0), 0);
    EXPECT_EQ(fileDialogs.Titles().size(), asked);

    // A script page runs itself on its target.
    TFormEdit *script = OpenAs(sc, 1);
    ASSERT_TRUE(script && script->IsScriptInterface());
    // Sets the script page's target by hand; running from the script page then sends the script
    // itself, with data as the page.
    script->SetFileBarRunOnFile(data->GetFileName(), false, data);
    EXPECT_EQ(w->RunScript(1, 0), 0);
    EXPECT_EQ(gCommandRuns.last().page, data);
    EXPECT_EQ(gCommandRuns.last().fileName, sc);
}

TEST_F(TemplateCommandsTest, MenuEntriesApplyBySettingsPathOrName)
{
    const QString bt = MakeFile(QStringLiteral("m.bt"), "uchar a;\n");
    const QString sc = MakeFile(QStringLiteral("m.1sc"), "int b;\n");
    auto *t = new RTemplateEntry;
    t->name = QStringLiteral("MenuT");
    t->fileName = bt;
    config.Templates.Append(t);
    auto *s = new RScriptRecord;
    s->name = QStringLiteral("MenuS");
    s->fileName = sc;
    config.Scripts.Append(s);
    TFormEdit *page = Open(MakeFile(QStringLiteral("m.bin"), QByteArray(4, 0)));
    ASSERT_TRUE(page);

    // A local action whose triggered signal stands in for a menu entry; the slot reads the entry's
    // tool tip to find which template is meant.
    QAction entry;
    QObject::connect(&entry, &QAction::triggered, w, &TFormOrvoEd::On_ActionMenuTemplate_triggered);
    entry.setToolTip(bt);
    // A syntax is set beforehand so the check that syntaxId is -1 after the run shows that
    // applying the template cleared it.
    page->SetSyntax(2, false);
    entry.trigger();
    EXPECT_EQ(page->templateName, bt);
    EXPECT_TRUE(page->templateChosen);
    EXPECT_TRUE(page->templateRanHere);
    EXPECT_EQ(page->syntaxId, -1);
    ASSERT_EQ(gCommandRuns.size(), 1);
    EXPECT_EQ(gCommandRuns[0].kind, 2);

    // Script entries carry their path as the tool tip too: found by path
    // as well as by name; an unknown one does nothing.
    QAction script;
    QObject::connect(&script, &QAction::triggered, w, &TFormOrvoEd::On_ActionMenuScript_triggered);
    for (const QString &tip : {sc, QStringLiteral("MenuS")}) {
        // Clearing the script on each pass proves that this entry, found by path or by name, set
        // it again.
        page->SetFileBarScript(QString(), false);
        script.setToolTip(tip);
        script.trigger();
        EXPECT_EQ(page->scriptName, sc) << tip.toStdString();
        EXPECT_EQ(gCommandRuns.last().kind, 1);
        EXPECT_EQ(gCommandRuns.last().fileName, sc);
    }
    const int runs = gCommandRuns.size();
    // Paths that match no settings entry neither change the page nor send a run request.
    script.setToolTip(dir.filePath(QStringLiteral("unknown.1sc")));
    script.trigger();
    entry.setToolTip(dir.filePath(QStringLiteral("unknown.bt")));
    entry.trigger();
    EXPECT_EQ(gCommandRuns.size(), runs);
    // Called directly (no sending action): nothing.
    w->On_ActionMenuScript_triggered();
    w->On_ActionMenuTemplate_triggered();
    EXPECT_EQ(gCommandRuns.size(), runs);
}

TEST_F(TemplateCommandsTest, MenuEditOpensOrShowsTheEntryFile)
{
    const QString bt = MakeFile(QStringLiteral("e.bt"), "uchar a;\n");
    TFormEdit *data = Open(MakeFile(QStringLiteral("e.bin"), QByteArray(4, 0)));
    ASSERT_TRUE(data);
    // With an empty path, Edit opens nothing and the page count stays 1.
    w->MenuEditFilePath.clear();
    w->on_ActionMenuTemplateEdit_triggered();
    EXPECT_EQ(PageCount(), 1);
    w->MenuEditFilePath = bt;
    w->on_ActionMenuTemplateEdit_triggered();
    ASSERT_EQ(PageCount(), 2);
    TFormEdit *source = gCurrentEditor;
    EXPECT_EQ(source->GetFileName(), bt);
    w->SetCurrentFile(data, false);
    // The path still names bt, which is already open, so the script-side Edit switches to the
    // existing page instead of opening a second one.
    w->on_ActionMenuScriptEdit_triggered();
    EXPECT_EQ(PageCount(), 2);
    EXPECT_EQ(gCurrentEditor, source);
}
