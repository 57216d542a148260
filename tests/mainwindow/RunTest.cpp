// Running scripts and templates through the main window: arguments, the
// run thread and its queue, nested runs through the bridge, the finish
// handling and the partial results of a long template.
#include "FileTestSupport.h"

#include "base/RResult.h"
#include "base/containers/RRangeList.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RFileInterface.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RCompileThread.h"
#include "lang/interp/RDebugState.h"
#include "lang/interp/RVariable.h"
#include "widgets/RTabWidget.h"
#include "mainwindow/RMainWindowServices.h"
#include "page/RResultsGrid.h"
#include "results/RDialogConnect.h"
#include "results/TFormOutput.h"
#include "results/TFormVariables.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RStatusLabel.h"
#include "workspace/RProject.h"
#include "document/RSwapFile.h"

#include <QApplication>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QAbstractButton>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include "results/RTemplateView.h"
#include "VariableTreeText.h"

namespace {

using mwtest::MainWindowTest;

class RunTest : public MainWindowTest
{
protected:
    // Opens file, writes "zqedit" over the "zqdisk" at offset without
    // saving, runs script and checks that the run read the edit. The
    // file's page, or null when a step failed.
    TFormEdit *RunAfterUnsavedEdit(const QString &file, Rint64 offset, const QString &script)
    {
        TFormEdit *page = Open(file);
        if (!page)
            return nullptr;
        RFile *doc = page->GetFile();
        EXPECT_EQ(doc->OverwriteBytes(offset, 6, "zqedit", 0, 1), 6);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(w->RunScriptOrTemplate(1, nullptr, script, 0, QString(), 1, nullptr), 0);
        WaitForRuns();
        const QString output = w->OutputPanel()->GetText();
        EXPECT_TRUE(output.contains(QStringLiteral("zqedit"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("zqdisk"))) << output.toStdString();
        return page;
    }

    // The rows the Variables panel shows (all opened with expand); read
    // while a running template holds still.
    QStringList TreeTexts(bool expand = false)
    {
        QStringList texts;
        RTemplateView *view = w->VariablesResultsView();
        if (!view || !view->Results())
            return texts;
        const auto read = [&] {
            for (int i = 0; i < view->ListCount(); ++i)
                texts << view->GetCellText(0, i) + QStringLiteral(" = ") + view->GetCellText(1, i);
        };
        if (w->IsRunQueued(view->Results())) {
            view->Results()->ReadResultsLocked(2000, read);
        } else {
            if (expand)
                view->ExpandAllNodes();
            read();
        }
        return texts;
    }
};

TEST_F(RunTest, ArgumentTextsAreSplitOrRefused)
{
    struct Case
    {
        const char *text;
        int result;
        QStringList arguments;
        const char *error;
    };
    const Case cases[] = {
        {"", 0, {}, nullptr},
        {"()", 0, {QString()}, nullptr},
        {"(a\\, b, c)", 0, {QStringLiteral("a, b"), QStringLiteral("c")}, nullptr},
        {"( x ,y\\)\\\\)tail", 0, {QStringLiteral("x"), QStringLiteral("y)\\")}, nullptr},
        {"a)", -1, {}, "Invalid arguments 'a)'. Missing '('."},
        {"(a",
         -1,
         {},
         "Invalid arguments '(a'. Missing closing ')'. Argument lists containing spaces should "
         "be enclosed by quotes."},
        {"(\\q)", -1, {}, "Invalid arguments '(\\q)'. Unsupported escape sequence '\\q'."},
    };
    for (const Case &c : cases) {
        errors.clear();
        QStringList arguments{QStringLiteral("stale")};
        EXPECT_EQ(TFormOrvoEd::ParseRunArguments(QString::fromUtf8(c.text), arguments), c.result)
            << c.text;
        EXPECT_EQ(arguments, c.arguments) << c.text;
        EXPECT_EQ(errors, c.error ? QStringList{QString::fromUtf8(c.error)} : QStringList())
            << c.text;
    }
    EXPECT_EQ(TFormOrvoEd::GetRunKindName(1), QStringLiteral("Script"));
    EXPECT_EQ(TFormOrvoEd::GetRunKindName(2), QStringLiteral("Template"));
    EXPECT_EQ(TFormOrvoEd::GetRunKindName(3), QStringLiteral("Calculator"));
    EXPECT_EQ(TFormOrvoEd::GetRunKindName(0), QString());
}

TEST_F(RunTest, BadArgumentsOrNoFileStopBeforeAnythingRuns)
{
    const QString bt = MakeFile(QStringLiteral("h.bt"), "uchar a;");
    EXPECT_EQ(w->RunScriptOrTemplate(2, nullptr, bt, 0, QString(), 1, nullptr), -2);
    EXPECT_EQ(errors, QStringList{QStringLiteral(
                          "Could not run template because no file is currently open.")});
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), "AB"));
    ASSERT_TRUE(page);
    EXPECT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QStringLiteral("(x"), 1, nullptr), -1);
    EXPECT_EQ(w->RunQueueCount(), 0);
    EXPECT_EQ(page->templateResults, nullptr) << "nothing compiled";
}

// On a text page whose document begins with a byte-order mark, a script's
// search from 0 starts after the mark, as the find bar's does: the mark's
// bytes are found only where they stand inside the text.
TEST_F(RunTest, AScriptsFindOnATextPageSkipsTheByteOrderMark)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("marked.txt"), "\xEF\xBB\xBF" "ab\xEF\xBB\xBF" "cd"));
    ASSERT_TRUE(page);
    RFileInterface *utf8 = config.FindInterfaceByName(QStringLiteral("UTF-&8"));
    ASSERT_TRUE(utf8);
    ASSERT_EQ(w->SetPageInterface(page, utf8, false, false), 0);
    ASSERT_TRUE(page->IsTextMode());
    ASSERT_EQ(page->GetBOMLength(), 3);
    const QString script = MakeFile(
        QStringLiteral("find.1sc"),
        "uchar m[3] = {0xEF, 0xBB, 0xBF};\n"
        "int first = FindFirst(m);\n"
        "TFindResults r = FindAll(m);\n"
        "int replaced = ReplaceAll(m, \"<\");\n"
        "Printf(\"first %d all %d at %d replaced %d\\n\", first, r.count, (int)r.start[0], replaced);\n");
    ASSERT_EQ(w->RunScriptOrTemplate(1, page, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    const QString output = w->OutputPanel()->GetText();
    EXPECT_TRUE(output.contains(QStringLiteral("first 5 all 1 at 5 replaced 1")))
        << output.toStdString();
    EXPECT_EQ(Bytes(page->GetFile()), QByteArray("\xEF\xBB\xBF" "ab<cd"));
}

TEST_F(RunTest, AScriptsEditMovesTheCaretAndSelectionOfTheViewShowingIt)
{
    struct Case
    {
        const char *script;
        Rint64 caret;
        Rint64 wantAt, wantLength; // the selection, or the caret without one
        const char *wantPosition, *wantSelection;
    };
    const Case cases[] = {
        // Cut at the front: 6 bytes at 10 are left.
        {"SetSelection(12, 8); DeleteBytes(10, 4);", 0, 10, 6, "Start: 10 ", "Sel: 6 "},
        // Inserted inside: the selection takes the new bytes.
        {"SetSelection(12, 8); InsertBytes(20, 3);", 0, 12, 11, "Start: 12 ", "Sel: 11 "},
        // A caret behind the deleted bytes keeps to its byte.
        {"DeleteBytes(10, 4);", 30, 26, 0, "26 ", ""},
        {"InsertBytes(30, 2);", 30, 32, 0, "32 ", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        TFormEdit *page = Open(MakeFile(QStringLiteral("follow.bin"), QByteArray(64, '\x5a')));
        ASSERT_TRUE(page);
        page->SetCursorPosition(c.caret, RNavReason::Plain);
        page->SetSelection(c.caret, 0, 0);
        const QString script = MakeFile(QStringLiteral("follow.1sc"), c.script);
        ASSERT_EQ(w->RunScriptOrTemplate(1, page, script, 0, QString(), 1, nullptr), 0);
        WaitForRuns();
        // The status shows what the view holds, once the edit is told.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return w->StatusField(1)->text().contains(QLatin1String(c.wantPosition)); }, 5000))
            << w->StatusField(1)->text().toStdString();
        EXPECT_EQ(page->GetSelectionSize(), c.wantLength);
        if (c.wantLength)
            EXPECT_EQ(page->GetSelectionStart(), c.wantAt);
        else
            EXPECT_EQ(page->GetCursorPosition(), c.wantAt);
        EXPECT_TRUE(w->StatusField(2)->text().startsWith(QLatin1String(c.wantSelection)))
            << w->StatusField(2)->text().toStdString();
        ASSERT_EQ(w->CloseFile(page, true, false, 0), 1);
    }
}

TEST_F(RunTest, ATemplateRunsOnItsPageAndShowsItsResults)
{
    TFormEdit *page =
        Open(MakeFile(QStringLiteral("data.bin"), QByteArray("AB") + QByteArray(62, '\0')));
    ASSERT_TRUE(page);
    const QString bt = MakeFile(QStringLiteral("h.bt"), "struct H { uchar a; uchar b; } h;\n");
    gConfig->TemplateResultsShown = 0;
    EXPECT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
    auto *timer = w->findChild<QTimer *>(QStringLiteral("TemplateResultsTimer"));
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 2000);
    WaitForRuns();

    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Template executed successfully."));
    ASSERT_TRUE(page->templateResults);
    const QStringList tree = VariableTreeLines(*page->templateResults);
    EXPECT_TRUE(tree.contains(QStringLiteral("  a uchar 0 1 65"))) << tree.join('\n').toStdString();
    EXPECT_TRUE(tree.contains(QStringLiteral("  b uchar 1 1 66"))) << tree.join('\n').toStdString();
    EXPECT_EQ(page->templateName, bt) << "the file bar names the template";
    EXPECT_EQ(gConfig->TemplateResultsShown, 1) << "the settings record that results were shown";
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(w->HasRunError());
    // The Variables panel shows the rows; the Output panel the header and,
    // with no other output, the success line.
    const QStringList rows = TreeTexts(true);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("h = "))) << rows.first().toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("a = 65"))) << rows.join('|').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("b = 66"))) << rows.join('|').toStdString();
    const QString output = w->OutputPanel()->GetText();
    EXPECT_TRUE(output.contains(QStringLiteral("Executing template '") + bt +
                                QStringLiteral("' on '") + page->GetFileName()))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Template executed successfully.")));
}

// A script page keeps the page its last run acted on; closing that page
// leaves the script's program with no page or document to read, and its
// Run on File target forgotten.
TEST_F(RunTest, ClosingTheTargetClearsItFromTheScriptThatRanOnIt)
{
    TFormEdit *target = Open(MakeFile(QStringLiteral("target.bin"), QByteArray(16, 'x')));
    const QString script = MakeFile(QStringLiteral("on.1sc"), "Printf(\"%d\\n\", FileSize());\n");
    TFormEdit *source = Open(script);
    ASSERT_TRUE(target && source);
    ASSERT_EQ(w->RunScriptOrTemplate(1, target, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    RCompile *program = source->ScriptResults();
    ASSERT_TRUE(program);
    ASSERT_EQ(program->Page, target);
    ASSERT_EQ(source->runOnFilePage, target);

    SetNoWarningsMode(true);
    ASSERT_EQ(w->CloseFile(target, true, false, 1), 1);
    EXPECT_EQ(source->runOnFilePage, nullptr);
    EXPECT_EQ(program->Page, nullptr);
    EXPECT_EQ(program->File, nullptr);
}

// After a script ran on a file of another tab group, "Show Target File
// after Running Script/Template" brings the file to the front of its group
// while the script stays current; without it the file becomes current.
TEST_F(RunTest, TheTargetComesForwardInItsOwnGroupWhenAsked)
{
    TFormEdit *target = Open(MakeFile(QStringLiteral("target.bin"), QByteArray(16, 'x')));
    TFormEdit *other = Open(MakeFile(QStringLiteral("other.bin"), QByteArray(16, 'y')));
    const QString script = MakeFile(QStringLiteral("on.1sc"), "Printf(\"%d\\n\", FileSize());\n");
    TFormEdit *source = Open(script);
    ASSERT_TRUE(target && other && source);
    w->SetCurrentFile(source, false);
    RTabWidget *first = source->GetTabWidget();
    ASSERT_TRUE(w->CreateTabGroup(first, source));
    ASSERT_NE(source->GetTabWidget(), first);
    for (const int show : {1, 0}) {
        SCOPED_TRACE(show);
        gConfig->ShowEditAfterRun = show;
        first->setCurrentWidget(other);
        w->SetCurrentFile(source, false);
        ASSERT_EQ(w->RunScriptOrTemplate(1, target, script, 0, QString(), 1, nullptr), 0);
        WaitForRuns();
        EXPECT_EQ(first->currentWidget(), target);
        EXPECT_EQ(gCurrentEditor, show ? source : target);
    }
}

// A script's SetFileInterface switches the page's Edit As through the
// window, as the Edit As menu does; an unknown name changes nothing.
TEST_F(RunTest, AScriptSwitchesThePageToAnotherEditAs)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("edit.txt"), "one\ntwo\n"));
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->IsHexMode());
    RFileInterface *hex = w->GetDefaultInterface(1, 0);
    ASSERT_TRUE(hex);
    const QString script = MakeFile(
        QStringLiteral("as.1sc"),
        QStringLiteral("Printf(\"%d %d\\n\", SetFileInterface(\"no such\"), "
                       "SetFileInterface(\"%1\"));\n")
            .arg(hex->name)
            .toUtf8());
    ASSERT_EQ(w->RunScriptOrTemplate(1, page, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    EXPECT_TRUE(w->OutputPanel()->GetText().contains(QStringLiteral("-1 0")))
        << w->OutputPanel()->GetText().toStdString();
    EXPECT_TRUE(page->IsHexMode());
    EXPECT_EQ(page->interfaceId, hex->id);
}

// A script's width is compared with the page's own setting: it can go to
// another width and back to the one the page showed before.
TEST_F(RunTest, AScriptSetsTheBytesPerLineAndGoesBack)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("w.bin"), QByteArray(300, 'w')));
    ASSERT_TRUE(page);
    const int shown = page->GetBytesPerRow();
    ASSERT_GT(shown, 8);
    const QString script = MakeFile(
        QStringLiteral("bpl.1sc"),
        QStringLiteral("SetBytesPerLine(8); Printf(\"w %d \", GetBytesPerLine());\n"
                       "SetBytesPerLine(%1); Printf(\"%d \", GetBytesPerLine());\n"
                       "SetBytesPerLine(8); SetBytesPerLine(20); Printf(\"%d\\n\", "
                       "GetBytesPerLine());\n")
            .arg(shown)
            .toUtf8());
    ASSERT_EQ(w->RunScriptOrTemplate(1, page, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    const QString output = w->OutputPanel()->GetText();
    EXPECT_TRUE(output.contains(QStringLiteral("w 8 %1 20").arg(shown))) << output.toStdString();
    EXPECT_EQ(page->GetBytesPerRow(), 20);
}

// Write mode is refused, without a message, for a document the process
// cannot write. The running test program is such a file even for root:
// the system refuses to open a running program for writing.
TEST_F(RunTest, AScriptCannotClearReadOnlyOfAFileThatCannotBeWritten)
{
    const QString program = QCoreApplication::applicationFilePath();
    ASSERT_FALSE(QFile(program).open(QIODevice::ReadWrite)) << "the program can be written";
    TFormEdit *page = Open(program);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    ASSERT_TRUE(doc->IsReadOnly());
    errors.clear();
    const QString script = MakeFile(
        QStringLiteral("ro.1sc"),
        "int r = SetReadOnly(0);\nPrintf(\"ro %d %d\\n\", r, GetReadOnly());\n");
    ASSERT_EQ(w->RunScriptOrTemplate(1, page, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    const QString output = w->OutputPanel()->GetText();
    EXPECT_TRUE(output.contains(QStringLiteral("ro -1 1"))) << output.toStdString();
    EXPECT_TRUE(doc->IsReadOnly());
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// With Synchronize Template Results on, scrolling the results of one page
// moves those of the page beside it; off, they stay.
TEST_F(RunTest, SynchronizedTemplateResultsScrollTogether)
{
    QByteArray rows;
    for (int i = 0; i < 300; ++i)
        rows += "uchar v" + QByteArray::number(i) + ";\n";
    const QString bt = MakeFile(QStringLiteral("rows.bt"), rows);
    TFormEdit *left = Open(MakeFile(QStringLiteral("l.bin"), QByteArray(400, 'l')));
    TFormEdit *right = Open(MakeFile(QStringLiteral("r.bin"), QByteArray(400, 'r')));
    ASSERT_TRUE(left && right);
    for (TFormEdit *page : {left, right}) {
        ASSERT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
        WaitForRuns();
    }
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    w->SetCurrentFile(right, false);
    w->ActionWindowsVerticalTabGroup->trigger();
    ASSERT_NE(left->GetTabWidget(), right->GetTabWidget());
    QApplication::processEvents();
    for (TFormEdit *page : {left, right})
        page->ShowTemplateResults(true);
    QApplication::processEvents();
    ASSERT_TRUE(left->GridAuto->isVisible() && right->GridAuto->isVisible());
    QScrollBar *l = left->GridAuto->verticalScrollBar();
    QScrollBar *r = right->GridAuto->verticalScrollBar();
    ASSERT_GT(r->maximum(), 20);
    ASSERT_EQ(l->value(), 0);

    w->ActionWindowsSynchronizeTemplate->trigger();
    r->setValue(r->value() + 12);
    EXPECT_EQ(l->value(), 12);
    w->ActionWindowsSynchronizeTemplate->trigger();
    r->setValue(r->value() + 5);
    EXPECT_EQ(l->value(), 12);
}

// Search > Jump To Template Variable selects the innermost variable at the
// caret where the variables are shown: the page's own results, else the
// Variables panel, opened when the preference asks for it.
TEST_F(RunTest, JumpToTemplateVariableSelectsTheVariableAtTheCaret)
{
    const QString bt = MakeFile(QStringLiteral("s.bt"),
                                "uchar a;\nstruct { uchar b; uchar zqc[4]; } s;\nuchar d;\n");
    TFormEdit *page = Open(MakeFile(QStringLiteral("s.bin"), QByteArray(8, 'x')));
    ASSERT_TRUE(page);
    ASSERT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    const auto currentName = [](RTemplateView *view) {
        return view->GetCellText(0, view->currentIndex().row());
    };

    page->ShowTemplateResults(true);
    QApplication::processEvents();
    page->SetCursorPosition(4, RNavReason::Plain);
    w->ActionSearchJumpToTemplateVariable->trigger();
    auto *own = qobject_cast<RTemplateView *>(page->GridAuto);
    ASSERT_TRUE(own);
    EXPECT_TRUE(currentName(own).contains(QStringLiteral("zqc"))) << currentName(own).toStdString();

    // Results hidden and the panel preferred (last focused): the panel
    // opens and selects. Hiding its dock hands the focus to the Bookmarks
    // grid, which is no page's results area and changes nothing.
    w->VariablesPanel()->parentWidget()->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    w->VariablesPanel()->GridVariables->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    page->ShowTemplateResults(false);
    w->VariablesPanel()->parentWidget()->hide();
    page->SetCursorPosition(6, RNavReason::Plain);
    w->ActionSearchJumpToTemplateVariable->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(page->IsTemplateResultsVisible(true));
    RTemplateView *panel = w->VariablesResultsView();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(currentName(panel).contains(QStringLiteral("d"))) << currentName(panel).toStdString();

    // A page without template results says so.
    TFormEdit *plain = Open(MakeFile(QStringLiteral("p.bin"), QByteArray(8, 'p')));
    ASSERT_TRUE(plain);
    plain->SetCursorPosition(2, RNavReason::Plain);
    w->ActionSearchJumpToTemplateVariable->trigger();
    EXPECT_TRUE(w->StatusField(0)->text().contains(
        QStringLiteral("No template variable found at position 2 [2h].")))
        << w->StatusField(0)->text().toStdString();
}

// ProjectOpen and ProjectClose take effect when the script has ended.
TEST_F(RunTest, AScriptOpensAndClosesAProjectAfterItsRun)
{
    const QString project =
        MakeFile(QStringLiteral("s.1pj"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<_orvoeditor_project version=\"1.0\">\n"
                                          "</_orvoeditor_project>\n");
    const QString open = MakeFile(QStringLiteral("open.1sc"),
                                  QStringLiteral("ProjectOpen(\"%1\");\n").arg(project).toUtf8());
    ASSERT_EQ(w->RunScriptOrTemplate(1, nullptr, open, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    ASSERT_TRUE(w->CurrentProject());
    EXPECT_EQ(w->CurrentProject()->fileName, project);

    const QString close = MakeFile(QStringLiteral("close.1sc"), "ProjectClose();\n");
    ASSERT_EQ(w->RunScriptOrTemplate(1, nullptr, close, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    EXPECT_FALSE(w->CurrentProject());
}

TEST_F(RunTest, AFailingTemplateSetsTheRunErrorAndShowsNoSuccess)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), "AB"));
    ASSERT_TRUE(page);
    // Compile error: nothing is queued.
    const QString bad = MakeFile(QStringLiteral("bad.bt"), "uchar a\n");
    EXPECT_LT(w->RunScriptOrTemplate(2, page, bad, 0, QString(), 1, nullptr), 0);
    EXPECT_EQ(w->RunQueueCount(), 0);
    EXPECT_TRUE(w->HasRunError());
    // The status bar no longer says the template is executing.
    const QString failed = QStringLiteral("Template execution failed.");
    EXPECT_EQ(w->StatusField(0)->text(), failed);
    // Run-time error: the run ends without the success message.
    w->SetRunError(false);
    const QString past = MakeFile(QStringLiteral("past.bt"), "uint a; uint b;\n");
    EXPECT_EQ(w->RunScriptOrTemplate(2, page, past, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    EXPECT_TRUE(w->HasRunError());
    EXPECT_NE(w->GetStatusMessage(), QStringLiteral("Template executed successfully."));
    EXPECT_EQ(w->StatusField(0)->text(), failed);
}

// A script's RunTemplate of a template that fails at run time ends the
// script there (nothing after the call runs, the run failed). The error
// line took the user to the error and the focus stays there: the failed
// template's open page is current at the error line, not the target.
TEST_F(RunTest, AnErrorLineOfTheRunKeepsTheFocusAtTheError)
{
    TFormEdit *data = Open(MakeFile(QStringLiteral("data.bin"), QByteArray(16, 'x')));
    const QString bad = MakeFile(QStringLiteral("bad.bt"), "uchar a;\nint x[2];\nx[5] = 1;\n");
    TFormEdit *badPage = Open(bad);
    ASSERT_TRUE(data && badPage);
    const QString script = MakeFile(
        QStringLiteral("nested.1sc"),
        QStringLiteral("RunTemplate(\"%1\");\nPrintf(\"after\\n\");\n").arg(bad).toUtf8());
    w->SetCurrentFile(data, false);
    ASSERT_EQ(w->RunScriptOrTemplate(1, data, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    const QString output = w->OutputPanel()->GetText();
    EXPECT_TRUE(output.contains(QStringLiteral("*ERROR Line 3: Array index out of bounds.")))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("after"))) << output.toStdString();
    EXPECT_TRUE(w->HasRunError());
    EXPECT_EQ(w->StatusField(0)->text(), QStringLiteral("Script execution failed."));
    EXPECT_EQ(w->OutputPanel()->ErrorLineShown(), 1);
    EXPECT_EQ(gCurrentEditor, badPage);
    EXPECT_EQ(badPage->GetLineOfAddress(badPage->GetCursorPosition()).first, 2);
}

// FileClose in a script run on a file closes that page once the run has
// ended: the run is the page's own, nothing has to stop it first.
TEST_F(RunTest, FileCloseOfTheScriptsOwnPageClosesItAfterTheRun)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), "AB"));
    ASSERT_TRUE(page);
    const QString script =
        MakeFile(QStringLiteral("close.1sc"), "FileClose();\nPrintf(\"zqclosed\\n\");\n");
    ASSERT_EQ(w->RunScriptOrTemplate(1, page, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    const QString output = w->OutputPanel()->GetText();
    EXPECT_TRUE(output.contains(QStringLiteral("zqclosed"))) << output.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
    EXPECT_EQ(PageCount(), 0);
    EXPECT_FALSE(w->HasRunError());
}

// A compile that fails on a parse or declaration error still names the run
// first: the heading line comes before the error line.
TEST_F(RunTest, TheRunHeadingPrecedesAParseOrDeclarationError)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), "AB"));
    ASSERT_TRUE(page);
    const struct
    {
        int kind;
        const char *name;
        const char *source;
        const char *error;
    } cases[] = {
        {1, "parse.1sc", "int a = 1;\nPrintf(\"hello\\n\");\nint b = ;\n",
         "*ERROR Line 3(9): Syntax error."},
        {2, "decl.bt", "int g(int a);\nint g(int a, int b) { return 0; }\n",
         "Number of arguments did not match previous declaration of function 'g'."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        w->OutputPanel()->Clear();
        const QString source = MakeFile(QLatin1String(c.name), c.source);
        EXPECT_LT(w->RunScriptOrTemplate(c.kind, page, source, 0, QString(), 1, nullptr), 0);
        WaitForRuns();
        const QStringList lines = w->OutputPanel()->GetText().split(QLatin1Char('\n'));
        const QString heading = QStringLiteral("Executing %1 '%2' on '%3'...")
                                    .arg(c.kind == 2 ? "template" : "script", source,
                                         page->GetFileName());
        ASSERT_GE(lines.size(), 2) << lines.join('|').toStdString();
        EXPECT_EQ(lines.at(0), heading) << lines.join('|').toStdString();
        EXPECT_TRUE(lines.at(1).contains(QLatin1String(c.error))) << lines.join('|').toStdString();
        EXPECT_EQ(lines.count(heading), 1);
    }
}

// Options > Compiling > "Unoptimized Arrays are Collapsible" decides
// whether an array of structures that is not optimised gets a head row.
TEST_F(RunTest, UnoptimizedArraysCollapseOnlyWhenTheOptionSaysSo)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), QByteArray(16, 'x')));
    ASSERT_TRUE(page);
    const QString bt = MakeFile(QStringLiteral("arr.bt"), "struct S { uchar a; };\n"
                                                          "S e[3] <optimize=false>;\n");
    for (const int collapsible : {1, 0}) {
        SCOPED_TRACE(collapsible);
        gConfig->UnoptimizedArraysCollapsible = collapsible;
        ASSERT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
        WaitForRuns();
        auto *view = qobject_cast<RTemplateView *>(page->GridAuto);
        ASSERT_TRUE(view && view->ListCount() > 0);
        QStringList names;
        for (int i = 0; i < view->ListCount(); ++i)
            names << view->GetCellText(0, i).section(QLatin1Char(' '), -1);
        EXPECT_EQ(names.first(), collapsible ? QStringLiteral("e[3]") : QStringLiteral("e[0]"))
            << names.join('|').toStdString();
    }
}

TEST_F(RunTest, AScriptQueuedTwiceGetsTheAlreadyRunningWarning)
{
    const QString script = MakeFile(QStringLiteral("s.1sc"), "Printf(\"zqran\\n\");\n");
    EXPECT_EQ(w->RunScriptOrTemplate(1, nullptr, script, 0, QString(), 1, nullptr), 0);
    // No event is handled in between: the first run is still queued.
    EXPECT_EQ(w->RunScriptOrTemplate(1, nullptr, script, 0, QString(), 1, nullptr), -1);
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral(
                  "Could not execute script because a template or script is already running."));
    WaitForRuns();
    EXPECT_EQ(w->OutputPanel()->GetText().count(QStringLiteral("zqran")), 1);
    // The script ran with the window's own program object.
    EXPECT_EQ(w->MainScriptResults()->FileName, script);
}

TEST_F(RunTest, AModifiedOpenSourceRunsItsEditorContent)
{
    const QString script = MakeFile(QStringLiteral("s.1sc"), "Printf(\"zqdisk\\n\");\n");
    TFormEdit *source = RunAfterUnsavedEdit(script, 8, script);
    ASSERT_TRUE(source);
    // The page's own object ran it; the file on disk is untouched.
    EXPECT_EQ(source->ScriptResults() ? source->ScriptResults()->FileName : QString(), script);
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Printf(\"zqdisk\\n\");\n"));
}

TEST_F(RunTest, AnIncludeFileWithUnsavedEditsIsReadFromItsPage)
{
    const QString include = MakeFile(QStringLiteral("inc.h"), "#define WORD \"zqdisk\"\n");
    const QString script =
        MakeFile(QStringLiteral("main.1sc"), "#include \"inc.h\"\nPrintf(\"%s\\n\", WORD);\n");
    TFormEdit *page = RunAfterUnsavedEdit(include, 14, script);
    ASSERT_TRUE(page);
    // The page keeps its edits and its file on disk stays as it was.
    EXPECT_TRUE(page->GetFile()->IsModified());
    QFile f(include);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("#define WORD \"zqdisk\"\n"));
}

// A script starts with the pages open in the window as its numbered
// documents, in the window's order.
TEST_F(RunTest, AScriptNumbersThePagesOpenWhenItStarts)
{
    const QString one = MakeFile(QStringLiteral("one.bin"), "111");
    const QString two = MakeFile(QStringLiteral("two.bin"), "22");
    TFormEdit *first = Open(one);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(Open(two), nullptr);
    const QString script = MakeFile(
        QStringLiteral("numbers.1sc"),
        QStringLiteral("int a = GetFileNum();\nint b = FindOpenFile(\"%1\");\n"
                       "FileSelect(b);\n"
                       "Printf(\"files %d %d %d %d\\n\", a, b, FileSize(), FileCount());\n")
            .arg(two)
            .toUtf8());
    ASSERT_EQ(w->RunScriptOrTemplate(1, first, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    const QString output = w->OutputPanel()->GetText();
    EXPECT_TRUE(output.contains(QStringLiteral("files 0 1 2 2"))) << output.toStdString();
}

// A script that only opens a file and goes back to its own leaves the
// opened file as it was: not modified, its tab unmarked.
TEST_F(RunTest, AFileAScriptOnlyOpenedStaysUnmodified)
{
    TFormEdit *first = Open(MakeFile(QStringLiteral("first.txt"), "first\n"));
    ASSERT_NE(first, nullptr);
    const QString other = MakeFile(QStringLiteral("other.txt"), "other bytes\n");
    const QString script =
        MakeFile(QStringLiteral("look.1sc"),
                 QStringLiteral("int me = GetFileNum();\nint o = FileOpen(\"%1\");\n"
                                "FileSelect(me);\n")
                     .arg(other)
                     .toUtf8());
    ASSERT_EQ(w->RunScriptOrTemplate(1, first, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    RFile *doc = w->FindOpenFile(other, RFile::KindDocument);
    ASSERT_NE(doc, nullptr) << w->OutputPanel()->GetText().toStdString();
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(first->GetFile()->IsModified());
}

// A script's output file keeps its own write position while other files
// are made current by FileOpen, FileNew and FileSelect.
TEST_F(RunTest, OutputFileKeepsItsPlaceWhileOtherFilesAreCurrent)
{
    const QString data = MakeFile(QStringLiteral("other.bin"), "0123456789");
    const QString saved = dir.filePath(QStringLiteral("report.txt"));
    const QString script = MakeFile(
        QStringLiteral("report.1sc"),
        QStringLiteral("int out = FileNew();\n"
                       "FPrintf(out, \"HEADER\\n\");\n"
                       "int other = FileOpen(\"%1\");\n"
                       "FPrintf(out, \"line1\\n\");\n"
                       "FileNew();\n"
                       "FPrintf(out, \"line2\\n\");\n"
                       "FileSelect(other);\n"
                       "FSeek(4);\n"
                       "FPrintf(out, \"line3\\n\");\n"
                       "FileSelect(out);\n"
                       "FPrintf(out, \"end\\n\");\n"
                       "FileSave(\"%2\");\n")
            .arg(data, saved)
            .toUtf8());
    ASSERT_EQ(w->RunScriptOrTemplate(1, nullptr, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << w->OutputPanel()->GetText().toStdString();
    EXPECT_EQ(f.readAll(), QByteArray("HEADER\nline1\nline2\nline3\nend\n"));
    QFile other(data);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("0123456789"));
}

// A script's RunTemplate reaches the window through the bridge: the
// template runs nested on the GUI thread while the worker waits, and the
// worker wakes only when the request is answered.
TEST_F(RunTest, ARunAskedForThroughTheBridgeIsNestedOrRefused)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), "AB"));
    ASSERT_TRUE(page);
    const QString bt = MakeFile(QStringLiteral("h.bt"), "uchar a; return 7;\n");
    const QString script = MakeFile(QStringLiteral("s.1sc"), "return 0;\n");
    RCompileThread *thread = w->EnsureRunThread();
    RCompileConnect *bridge = thread->connect;
    int nestedResult = -99, nestedValue = -99, selfResult = -99, selfValue = -99;
    int wakeAfter = -1;
    thread->body = [&] {
        bridge->Request([&] {
            emit bridge->onExecute(2, page, bt, 0, QString(), 0, &nestedValue, &nestedResult);
        });
        // The running script asks to run itself.
        bridge->Request([&] {
            emit bridge->onExecute(1, nullptr, script, 0, QString(), 0, &selfValue, &selfResult);
        });
        wakeAfter = bridge->repliesEnabled.load();
    };
    EXPECT_EQ(w->RunScriptOrTemplate(1, nullptr, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    thread->body = nullptr;
    EXPECT_EQ(nestedResult, 0);
    EXPECT_EQ(nestedValue, 7);
    EXPECT_EQ(wakeAfter, 1) << "the wake flag is restored after the nested run";
    ASSERT_TRUE(page->templateResults);
    EXPECT_TRUE(
        VariableTreeLines(*page->templateResults).contains(QStringLiteral("a uchar 0 1 65")));
    EXPECT_EQ(selfResult, -1);
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral(
                  "Could not execute script because a template or script is already running."));
    EXPECT_EQ(w->RunQueueCount(), 0);
}

TEST_F(RunTest, StoppingARunAnswersItsPendingFileRequest)
{
    const QString other = MakeFile(QStringLiteral("other.bin"), "xyz");
    RCompileThread *thread = w->EnsureRunThread();
    RCompileConnect *bridge = thread->connect;
    TFormEdit *opened = reinterpret_cast<TFormEdit *>(1);
    int result = 12345;
    std::atomic<bool> asked{false};
    thread->body = [&] {
        bridge->Request([&] {
            emit bridge->onOpenFile(false, other, &opened, &result);
            asked = true;
        });
    };
    const QString script = MakeFile(QStringLiteral("s.1sc"), "return 0;\n");
    EXPECT_EQ(w->RunScriptOrTemplate(1, nullptr, script, 0, QString(), 1, nullptr), 0);
    while (!asked.load())
        QThread::yieldCurrentThread();
    // The page's close stops the run; the request waiting in the queue is
    // answered with its refusal and opens nothing.
    EXPECT_EQ(w->StopInterpreterForQuit(), 0);
    EXPECT_EQ(result, R_FAIL);
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(PageCount(), 0);
    WaitForRuns();
    thread->body = nullptr;
}

TEST_F(RunTest, BridgeFileRequestsReachTheWindow)
{
    const QString path = MakeFile(QStringLiteral("data.bin"), "0123456789");
    auto *bridge = static_cast<RDialogConnect *>(w->EnsureRunThread()->connect->base);
    TFormEdit *page = nullptr;
    int result = -99;
    bridge->On_OpenFile(false, path, &page, &result);
    EXPECT_EQ(result, 0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetFileName(), path);
    bridge->On_SetSelection(page, 2, 3);
    EXPECT_EQ(page->GetSelectionStart(), 2);
    EXPECT_EQ(page->GetSelectionSize(), 3);
    bridge->On_SetReadOnly(page->GetFile(), 1);
    EXPECT_TRUE(page->GetFile()->IsReadOnly());
    bridge->On_SetReadOnly(page->GetFile(), 0);
    page->GetFile()->OverwriteBytes(0, 1, "Z", 0, 1);
    result = -99;
    bridge->On_SaveFile(page, path, 0, false, 0, 0, &result);
    EXPECT_EQ(result, 0);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Z123456789"));
    // A page that is gone is refused, not touched.
    result = -99;
    bridge->On_SaveFile(reinterpret_cast<TFormEdit *>(quintptr(0x10)), path, 0, false, 0, 0,
                        &result);
    EXPECT_EQ(result, R_FAIL);
    bridge->On_CloseFile(page, false, true, true);
    EXPECT_EQ(PageCount(), 0);
}

// A template that runs past 2 s shows partial rows, then every 5 s; the
// rows are read while the worker holds still.
TEST_F(RunTest, TheResultsTimerShowsPartialRowsOfALongTemplate)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), QByteArray(16, 'A')));
    ASSERT_TRUE(page);
    const QString bt = MakeFile(QStringLiteral("long.bt"),
                                "local int n;\nwhile (true) { FSeek(0); uchar x; n++; }\n");
    EXPECT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
    auto *timer = w->findChild<QTimer *>(QStringLiteral("TemplateResultsTimer"));
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 2000);
    // The tick itself, not the wait for it.
    w->On_TemplateResultsUpdateTimer_timeout();
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_TRUE(timer->isActive());
    // Until the worker placed its first variable, ticks find no rows.
    QElapsedTimer clock;
    clock.start();
    QStringList rows = TreeTexts();
    while (rows.isEmpty() && clock.elapsed() < 10000) {
        QThread::yieldCurrentThread();
        w->On_TemplateResultsUpdateTimer_timeout();
        rows = TreeTexts();
    }
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("x"))) << rows.first().toStdString();
    w->On_TemplateResultsUpdateTimer_timeout();
    EXPECT_EQ(timer->interval(), 5000);
    RProgress::GetCompile()->Cancel();
    WaitForRuns();
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(w->HasRunError());
}

} // namespace

namespace {

// Escape in the window stops a long template or script at its next
// statement; the status bar says which was cancelled.
TEST_F(RunTest, EscapeStopsALongTemplateOrScript)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), QByteArray(16, 'A')));
    ASSERT_TRUE(page);
    const QByteArray loop = "local int i;\nlocal int s;\n"
                            "for (i = 0; i < 2000000000; i++)\n    s += i;\n"
                            "Printf(\"never\\n\");\n";
    struct Case
    {
        const char *file;
        int kind;
        const char *status;
    } cases[] = {{"long.bt", 2, "Template cancelled by user."},
                 {"long.1sc", 1, "Script cancelled by user."}};
    for (const Case &c : cases) {
        w->OutputPanel()->ClearOutput();
        const QString path = MakeFile(QString::fromLatin1(c.file), loop);
        ASSERT_EQ(w->RunScriptOrTemplate(c.kind, c.kind == 2 ? page : nullptr, path, 0, QString(),
                                         1, nullptr),
                  0);
        ASSERT_TRUE(QTest::qWaitFor([] { return RProgress::GetCompile()->IsRunning(); }, 10000));
        QTest::keyClick(page, Qt::Key_Escape);
        WaitForRuns();
        EXPECT_EQ(w->GetStatusMessage(), QString::fromLatin1(c.status)) << c.file;
        const QString output = w->OutputPanel()->GetText();
        EXPECT_TRUE(output.contains(QStringLiteral("Cancelled by user."))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("never"))) << output.toStdString();
    }
}

// "More Information..." of the optimised-array question opens the help
// topic about it at its place on optimising; the run then stops at the array.
TEST_F(RunTest, MoreInformationOfTheOptimizeQuestionOpensItsHelpTopic)
{
    static QStringList topics;
    topics.clear();
    SetHelpTopicHook([](const char *topic, const char *anchor) {
        topics << QString::fromUtf8(topic) + QLatin1Char('#') + QString::fromUtf8(anchor);
    });
    gConfig->ShowWarnings = 1;
    gConfig->WarningMask |= 32;
    // The question is asked, not turned into an output line.
    const bool quiet = IsNoWarningsMode();
    SetNoWarningsMode(false);
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), QByteArray(64, '\x02')));
    ASSERT_TRUE(page);
    const QString bt = MakeFile(QStringLiteral("opt.bt"),
                                "struct V { uchar n; uchar d[n]; };\nV v[10];\n");
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        for (QPushButton *button : box->findChildren<QPushButton *>())
            if (button->text() == QStringLiteral("&More Information...") && button->isVisible()) {
                answer.stop();
                button->click();
                return;
            }
    });
    answer.start(20);
    ASSERT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    SetHelpTopicHook(nullptr);
    SetNoWarningsMode(quiet);
    EXPECT_FALSE(answer.isActive()) << "the question was not asked";
    EXPECT_EQ(topics, QStringList{QStringLiteral("ArraysDuplicates#optimizing")});
    const QString output = w->OutputPanel()->GetText();
    EXPECT_TRUE(output.contains(QStringLiteral("*ERROR Line 2: Optimizing array of structures may "
                                               "cause incorrect results.")))
        << output.toStdString();
    // The warning before it reads with its brackets, not as HTML entities.
    EXPECT_TRUE(output.contains(QStringLiteral("*WARNING Line 2: Optimizing array of structures "
                                               "may cause incorrect results. Use "
                                               "<optimize=true|false> to override.")))
        << output.toStdString();
}

TEST_F(RunTest, ATemplateRunAgainReplacesItsRows)
{
    // Enough variables that rows left from the last run would point into
    // freed records.
    const int n = 1000;
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), QByteArray(n, 'A')));
    ASSERT_TRUE(page);
    const QString bt = MakeFile(
        QStringLiteral("many.bt"),
        QStringLiteral("local int i;\nfor (i = 0; i < %1; i++) uchar x;\n").arg(n).toUtf8());
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
        WaitForRuns();
        EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Template executed successfully."));
        EXPECT_GE(CountTreeVariables(*page->templateResults), n);
    }
    const QStringList rows = TreeTexts();
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows.first().startsWith(QStringLiteral("x"))) << rows.join('|').toStdString();
}

// The page's colour ranges after a run, as start+length fore/back.
QStringList TemplateColorTexts(TFormEdit *page)
{
    QStringList texts;
    const RRangeList *ranges = page->GetTemplateColors(false);
    for (int i = 0; ranges && i < ranges->GetCount(); ++i) {
        const RRangeItem *r = ranges->GetItem(i);
        texts << QStringLiteral("%1+%2 %3/%4")
                     .arg(r->start)
                     .arg(r->length)
                     .arg(r->colors.fore, 0, 16)
                     .arg(r->colors.back, 0, 16);
    }
    return texts;
}

// Every way a template can colour its variables still shows on the page
// after a run through the window.
TEST_F(RunTest, EveryWayATemplateColoursItsVariablesShowsOnThePage)
{
    struct Case
    {
        const char *source;
        QStringList ranges;
    };
    const QString style = QString::number(int32_t(0xFD000001u), 16);
    const Case cases[] = {
        {"SetColor(cRed, cGreen);\nuchar a;\n", {"0+1 ff/ff00"}},
        {"SetForeColor(cBlue);\nuchar a;\nSetForeColor(cNone);\nuchar b;\n", {"0+1 ff0000/-1"}},
        {"uchar a;\nSetBackColor(cBlack);\nuchar b;\n", {"1+1 -1/0"}},
        {"SetStyle(sHeading1);\nuchar a;\n", {"0+1 " + style + "/" + style}},
        {"uchar a <fgcolor=cRed>;\nuchar b <bgcolor=cBlack>;\n", {"0+1 ff/-1", "1+1 -1/0"}},
        {"int Fg(uchar &x) { return 0x123456; }\nuchar a;\nuchar b <fgcolor=Fg>;\n",
         {"1+1 123456/-1"}},
        // A struct's colour from a function goes to its members.
        {"struct S { uchar m; uchar n; };\nint Bg(S &s) { return cGreen; }\nS s <bgcolor=Bg>;\n",
         {"0+2 -1/ff00"}},
        // Members of an array of structs that share one layout.
        {"struct P { uchar a; uchar b <bgcolor=cBlack>; };\nP p[3];\n",
         {"1+1 -1/0", "3+1 -1/0", "5+1 -1/0"}},
        // A colour set inside a struct body only.
        {"struct Q { uchar a; SetForeColor(cRed); uchar b; };\nQ q;\n", {"1+1 ff/-1"}},
    };
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), QByteArray(16, '\x01')));
    ASSERT_TRUE(page);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        const QString bt = MakeFile(QStringLiteral("c%1.bt").arg(n++), c.source);
        ASSERT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
        WaitForRuns();
        ASSERT_EQ(w->GetStatusMessage(), QStringLiteral("Template executed successfully."))
            << errors.join('|').toStdString();
        EXPECT_EQ(TemplateColorTexts(page).join('|').toStdString(),
                  c.ranges.join('|').toStdString());
    }
}

// A run that coloured nothing leaves no ranges and does not walk its
// variables for them, also after a coloured run of the same page.
TEST_F(RunTest, AColourlessRunClearsTheRangesWithoutWalkingItsVariables)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), QByteArray(4, '\x01')));
    ASSERT_TRUE(page);
    const QString coloured = MakeFile(QStringLiteral("c.bt"), "uchar a <bgcolor=cRed>;\n");
    const QString plain = MakeFile(QStringLiteral("p.bt"), "uchar a;\nuchar b;\n");
    ASSERT_EQ(w->RunScriptOrTemplate(2, page, coloured, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    EXPECT_EQ(TemplateColorTexts(page), QStringList{"0+1 -1/ff"});
    ASSERT_EQ(w->RunScriptOrTemplate(2, page, plain, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    EXPECT_EQ(TemplateColorTexts(page), QStringList());
    // A colour the run never gave is not looked for: the walk did not run.
    RCompile *results = page->templateResults;
    ASSERT_TRUE(results);
    RVariable *b = FindInList(results->Variables, "b");
    ASSERT_TRUE(b);
    b->EditRare().Colors = RColor(0x10, 0x20);
    page->RebuildTemplateColors();
    EXPECT_EQ(TemplateColorTexts(page), QStringList());
    results->NoteColor(b->Rare().Colors);
    page->RebuildTemplateColors();
    EXPECT_EQ(TemplateColorTexts(page), QStringList{"1+1 10/20"});
}

// Starting a run while the debugger holds one continues that one instead.
TEST_F(RunTest, ARunRequestedWhileTheDebuggerIsPausedContinuesThePausedRun)
{
    const QString script =
        MakeFile(QStringLiteral("s.1sc"), "Printf(\"zqone\\n\");\nPrintf(\"zqtwo\\n\");\n");
    ASSERT_TRUE(w->IsDebugMode());
    EXPECT_EQ(
        w->RunScriptOrTemplate(1, nullptr, script, RDebugState::StepInto, QString(), 1, nullptr),
        0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->DebugState()->IsPaused(); }, 20000));
    const QString other = MakeFile(QStringLiteral("other.1sc"), "Printf(\"zqother\\n\");\n");
    EXPECT_EQ(w->RunScriptOrTemplate(1, nullptr, other, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    const QString output = w->OutputPanel()->GetText();
    EXPECT_TRUE(output.contains(QStringLiteral("zqtwo"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("zqother"))) << "nothing else was run";
    EXPECT_FALSE(w->DebugState()->IsPaused());
}

// A program that asked to close its own file has it closed when it ends.
TEST_F(RunTest, AClosingRequestOfTheProgramIsPerformedWhenItEnds)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), "AB"));
    ASSERT_TRUE(page);
    const QString script = MakeFile(QStringLiteral("s.1sc"), "return 0;\n");
    RCompileThread *thread = w->EnsureRunThread();
    thread->body = [thread] { thread->program->CloseOwnPage = 1; };
    EXPECT_EQ(w->RunScriptOrTemplate(1, page, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    thread->body = nullptr;
    EXPECT_EQ(PageCount(), 0);
}

} // namespace

namespace {

// A script's file dialog that picks a file in another folder makes that
// folder the one the next dialog opens in, the script's and the window's.
TEST_F(RunTest, AScriptsFileChoiceMovesTheSharedLastFolder)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("other")));
    const QString other = dir.filePath(QStringLiteral("other"));
    const QString picked = MakeFile(QStringLiteral("other/picked.bin"), "x");
    QStringList opened; // the folder each dialog showed first
    QStringList answers{picked, QString()};
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QFileDialog *>(top);
            if (!dialog || !dialog->isVisible())
                continue;
            opened << dialog->directory().absolutePath();
            const QString file = answers.isEmpty() ? QString() : answers.takeFirst();
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(file);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        }
    });
    answer.start();
    const QString script = MakeFile(QStringLiteral("dialogs.1sc"),
                                    "string a = InputOpenFileName(\"One\", \"All Files (*)\", \"\");\n"
                                    "string b = InputOpenFileName(\"Two\", \"All Files (*)\", \"\");\n"
                                    "Printf(\"chose %s\\n\", a);\n");
    ASSERT_EQ(w->RunScriptOrTemplate(1, nullptr, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    answer.stop();
    const QString output = w->OutputPanel()->GetText();
    EXPECT_TRUE(output.contains(QStringLiteral("chose ") + picked)) << output.toStdString();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0], QDir(dir.path()).absolutePath());
    EXPECT_EQ(opened[1], QDir(other).absolutePath());
    // The window's own file dialogs start there too.
    EXPECT_EQ(QDir(config.LastDirectory).absolutePath(), QDir(other).absolutePath());
}

} // namespace

namespace {

// Ends the executable when the test has not finished in time: a hang
// cannot fail an assertion.
class HangWatch
{
public:
    explicit HangWatch(int seconds, const char *what)
        : m_thread([this, seconds, what] {
              std::unique_lock<std::mutex> l(m_lock);
              if (!m_done.wait_for(l, std::chrono::seconds(seconds), [this] { return m_finished; })) {
                  std::fprintf(stderr, "%s\n", what);
                  std::_Exit(1);
              }
          })
    {
    }
    ~HangWatch()
    {
        {
            std::lock_guard<std::mutex> l(m_lock);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

QStringList gSwapBoxes;

// A swap folder that cannot be made and a small memory limit for the
// test's life.
struct BrokenSwapFolder
{
    explicit BrokenSwapFolder(RConfig &c) : config(c)
    {
        RSwapFile *swap = RSwapFile::Get();
        swap->Close();
        oldLimit = swap->MemoryLimit();
        oldFolder = config.SwapDirectory;
        config.SwapDirectory = QStringLiteral("/proc/orvo-none/swap");
        swap->SetMemoryLimit(1 << 20);
        gSwapBoxes.clear();
        SetSilentBoxHook([](int, const QString &text) { gSwapBoxes << text; });
    }
    ~BrokenSwapFolder()
    {
        SetSilentBoxHook(nullptr);
        SetExitCode(0);
        config.SwapDirectory = oldFolder;
        RSwapFile::Get()->SetMemoryLimit(oldLimit);
    }
    RConfig &config;
    Rint64 oldLimit;
    QString oldFolder;
};

// A script that grows a new document past the memory limit while the swap
// folder cannot be made: the worker that meets the error holds the
// document, and the window reads that document (as its status bar does)
// all the while. The error must reach the user, the run must end and no
// byte may be lost. Before, the worker waited for the box with the
// document held, and the window waited for the document: both hung.
TEST_F(RunTest, ASwapFolderErrorDuringAScriptsEditHangsNeitherThread)
{
    HangWatch watch(90, "the script run and the window hung on each other");
    BrokenSwapFolder broken(config);
    w->NewFile(0, false);
    TFormEdit *page = gCurrentEditor;
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    const QString script = MakeFile(QStringLiteral("grow.1sc"),
                                    "uchar buf[65536];\n"
                                    "int i, k;\n"
                                    "for (i = 0; i < 65536; i++) buf[i] = (i * 7 + (i >> 8)) & 255;\n"
                                    "for (k = 0; k < 48; k++) {\n"
                                    "  buf[0] = k;\n"
                                    "  InsertBytes(FileSize(), 65536);\n"
                                    "  WriteBytes(buf, k * 65536, 65536);\n"
                                    "}\n");
    ASSERT_EQ(w->RunScriptOrTemplate(1, page, script, 0, QString(), 1, nullptr), 0);
    RCompileThread *thread = w->EnsureRunThread();
    QElapsedTimer timer;
    timer.start();
    while ((thread->isRunning() || w->RunQueueCount() > 0) && timer.elapsed() < 60000) {
        // Mostly inside the document's lock, the way repaints and the
        // status bar take it; events now and then.
        for (int i = 0; i < 2000; ++i) {
            uchar b = 0;
            doc->ReadBytes(0, 1, &b);
        }
        QCoreApplication::processEvents();
    }
    WaitForRuns();
    QCoreApplication::processEvents();

    // One box, not one per block that could not be moved out.
    EXPECT_EQ(gSwapBoxes.count(QStringLiteral(
                  "Error: Could not open directory for swap file '/proc/orvo-none/swap'.")),
              1)
        << gSwapBoxes.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(doc->Size(), 48 * 65536);
    QByteArray block(65536, '\0');
    for (int k = 0; k < 48; k += 47) {
        ASSERT_EQ(doc->ReadBytes(Rint64(k) * 65536, 65536, block.data()), 65536);
        EXPECT_EQ(uchar(block[0]), k);
        EXPECT_EQ(uchar(block[1000]), uchar((1000 * 7 + (1000 >> 8)) & 255));
    }
}

} // namespace

namespace {

// A script that makes a new document and fills it leaves a modified page:
// its tab carries the mark and quitting asks about it. Before, a new
// document of a script (which has no undo log) never became modified, so
// quitting dropped its bytes without a word.
TEST_F(RunTest, ANewDocumentFilledByAScriptIsAskedAboutOnQuit)
{
    TFormEdit *first = Open(MakeFile(QStringLiteral("data.txt"), "abc\n"));
    ASSERT_TRUE(first);
    const QString script = MakeFile(QStringLiteral("fill.1sc"),
                                    "FileNew();\n"
                                    "InsertBytes(0, 10);\n"
                                    "WriteUByte(0, 65);\n");
    ASSERT_EQ(w->RunScriptOrTemplate(1, first, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    TFormEdit *made = nullptr;
    for (int i = 0; i < gEditorList->GetCount(); ++i)
        if (gEditorList->At<TFormEdit>(i)->GetFile()->IsUntitled())
            made = gEditorList->At<TFormEdit>(i);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetFile()->Size(), 10);
    EXPECT_TRUE(made->GetFile()->IsModified());
    const RTabWidget *group = made->GetTabWidget();
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->tabText(made->GetTabIndex()).endsWith(QLatin1Char('*')))
        << group->tabText(made->GetTabIndex()).toStdString();

    static QList<TFormEdit *> asked;
    asked.clear();
    TFormOrvoEd::AskSaveHook = [](TFormEdit *page) {
        asked << page;
        return -1; // Cancel
    };
    EXPECT_FALSE(w->QueryCloseAll());
    TFormOrvoEd::AskSaveHook = nullptr;
    EXPECT_EQ(asked, QList<TFormEdit *>{made});
    EXPECT_FALSE(IsQuitting());
}

} // namespace

// A write function may ask the user: its box takes clicks and keys although
// the edit that called it is still running, and the write then completes.
TEST_F(RunTest, ABoxOfAWriteFunctionClosesAndTheWriteCompletes)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), QByteArray("ABCDEFGH\r\nline2\n")));
    ASSERT_TRUE(page);
    const QString bt = MakeFile(
        QStringLiteral("w.bt"),
        "string R(uchar &x) { InputNumber(\"t\", \"p\", 1); return \"x\"; }\n"
        "string R2(uchar &x) { MessageBox(idOk, \"t\", \"m\"); return \"y\"; }\n"
        "void W(uchar &x, string s) { MessageBox(idOk, \"t\", \"in write\"); x = Atoi(s); }\n"
        "uchar a <read=R>;\n"
        "uchar b <read=R2, write=W>;\n");
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    ASSERT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    auto *view = qobject_cast<RTemplateView *>(page->GridAuto);
    ASSERT_TRUE(view);
    int row = -1;
    for (int i = 0; i < view->ListCount(); ++i)
        if (view->GetCellText(0, i) == QStringLiteral("b"))
            row = i;
    ASSERT_GE(row, 0);
    SetNoWarningsMode(false);
    // Each edit is answered once, by a click on OK or by a key; a box that
    // ignores it is closed behind the user's back and counts as stuck.
    const struct
    {
        const char *typed;
        int how; // 0 click OK, 1 Return, 2 Escape
        char byte;
    } edits[] = {{"5", 0, 5}, {"7", 1, 7}, {"9", 2, 9}};
    for (const auto &e : edits) {
        SCOPED_TRACE(e.how);
        QString shown;
        bool stuck = false;
        int ticks = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (ticks++ == 0) {
                shown = box->text();
                if (e.how == 0)
                    QTest::mouseClick(static_cast<QWidget *>(box->buttons().value(0)), Qt::LeftButton);
                else
                    QTest::keyClick(box, e.how == 1 ? Qt::Key_Return : Qt::Key_Escape);
            } else if (ticks > 40) {
                stuck = true;
                box->done(0);
            }
        });
        poll.start(25);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The edited text reaches the view as the cell editor's commit
        // hands it over.
        EXPECT_TRUE(view->SetCellText(1, row, QLatin1String(e.typed)));
        poll.stop();
        EXPECT_EQ(shown, QStringLiteral("in write"));
        EXPECT_FALSE(stuck) << "the box took no input";
        char byte = 0;
        EXPECT_EQ(page->GetFile()->ReadBytes(1, 1, &byte), 1);
        EXPECT_EQ(byte, e.byte);
        QApplication::processEvents();
    }
    SetNoWarningsMode(true);
}

// The same box reached as the user edits: a double-click on the value cell,
// the new value typed and Return. The box takes its answer, the byte is
// written and the row and the status bar show the edit.
TEST_F(RunTest, ABoxOfAWriteFunctionAnswersAnEditTypedIntoTheValueCell)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), QByteArray("ABCDEFGH\r\nline2\n")));
    ASSERT_TRUE(page);
    const QString bt = MakeFile(
        QStringLiteral("w.bt"),
        "string R(uchar &x) { string s; SPrintf(s, \"v%d\", x); return s; }\n"
        "void W(uchar &x, string s) { MessageBox(idOk, \"t\", \"in write\"); x = Atoi(s); }\n"
        "uchar a;\n"
        "uchar b <read=R, write=W>;\n");
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    ASSERT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    auto *view = qobject_cast<RTemplateView *>(page->GridAuto);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->GetCellText(0, 1), QStringLiteral("b"));
    ASSERT_EQ(view->GetCellText(1, 1), QStringLiteral("v66"));
    SetNoWarningsMode(false);
    const struct
    {
        const char *typed;
        int how; // 0 click OK, 1 Return, 2 Escape
        const char *shown;
    } edits[] = {{"5", 0, "v5"}, {"17", 1, "v17"}, {"200", 2, "v200"}};
    for (const auto &e : edits) {
        SCOPED_TRACE(e.typed);
        // The window is active again once the box has gone, as the window
        // manager makes it; the offscreen platform leaves that to the test.
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QRect cell = view->visualRect(view->model()->index(1, 1));
        // A double-click as the window system reports it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        auto *editor = view->viewport()->findChild<QLineEdit *>();
        ASSERT_TRUE(editor) << "no editor opened";
        ASSERT_TRUE(editor->isVisible());
        editor->selectAll();
        QTest::keyClicks(editor, QLatin1String(e.typed));
        QString shown;
        bool stuck = false;
        int ticks = 0;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (ticks++ == 0) {
                shown = box->text();
                if (e.how == 0)
                    QTest::mouseClick(static_cast<QWidget *>(box->buttons().value(0)),
                                      Qt::LeftButton);
                else
                    QTest::keyClick(box, e.how == 1 ? Qt::Key_Return : Qt::Key_Escape);
            } else if (ticks > 40) {
                // Closed behind the user's back: the box took no input.
                stuck = true;
                box->done(0);
            }
        });
        poll.start(25);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor commits once it has seen the key.
        QApplication::processEvents();
        poll.stop();
        EXPECT_EQ(shown, QStringLiteral("in write"));
        EXPECT_FALSE(stuck) << "the box took no input";
        char byte = 0;
        EXPECT_EQ(page->GetFile()->ReadBytes(1, 1, &byte), 1);
        EXPECT_EQ(uint8_t(byte), uint8_t(atoi(e.typed)));
        EXPECT_EQ(view->GetCellText(1, 1), QLatin1String(e.shown));
        EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Edited template variable."));
        EXPECT_FALSE(view->viewport()->findChild<QLineEdit *>() &&
                     view->viewport()->findChild<QLineEdit *>()->isVisible())
            << "the editor stayed open";
    }
    SetNoWarningsMode(true);
}
