// Interface built-ins through the bridge: each request is answered by the
// GUI-side stand-in on the test's thread while the worker waits.
#include "UiBuiltinTestUtil.h"
#include "base/containers/RQuickList.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using uibuiltintest::UiRun;

namespace {

// Wraps a path in double quotes so it can be pasted into script source as a string literal.
QString Quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// Two separate runs, so the first run's answers cannot leak into the second.
TEST(DialogBuiltins, MessageBoxButtonsAndAnswers)
{
    {
        UiRun run;
        run.Base->MessageAnswer = 0; // the role of "&OK"
        // Format arguments are applied on the worker, so the GUI side gets "n=12", and the one
        // default button arrives as "&OK" with role 0.
        ASSERT_EQ(run.Run(QStringLiteral("return MessageBox(0, \"t\", \"n=%d\", 12);")), 0)
            << run.Errors.toStdString();
        EXPECT_EQ(run.ReturnText.toStdString().substr(0, 1), "1");
        EXPECT_EQ(run.Base->MessageButtons.toStdString(), "&OK0,-1,-1,-1");
        EXPECT_EQ(run.Base->MessageText.toStdString(), "n=12");
        EXPECT_FALSE(run.Base->OnWrongThread);
    }
    {
        UiRun run;
        run.Base->MessageAnswer = 6; // "&No"
        // idYes + idNo asks for two buttons, which arrive with roles 5 and 6 next to two unused
        // slots.
        ASSERT_EQ(run.Run(QStringLiteral("return MessageBox(idYes + idNo, \"t\", \"q\");")), 0);
        EXPECT_EQ(run.ReturnText.toStdString().substr(0, 1), "8");
        EXPECT_EQ(run.Base->MessageButtons.toStdString(), "&Yes5,&No6,-1,-1");
    }
}

TEST(DialogBuiltins, CancelledAndUnusableInputsGiveBadValue)
{
    UiRun run;
    run.Base->InputError = -90;
    // The script checks each failed input's fallback itself and returns 1 only when all three
    // match, so a single "1" covers them all.
    ASSERT_EQ(run.Run(QStringLiteral("int64 n = InputNumber(\"t\", \"c\", \"5\");\n"
                                     "double f = InputFloat(\"t\", \"c\", \"\");\n"
                                     "string s = InputString(\"t\", \"c\", \"d\");\n"
                                     "if (f != -534276583.0 || s != \"\") return -1;\n"
                                     "return n == BAD_VALUE;")),
              0)
        << run.Errors.toStdString();
    EXPECT_EQ(run.ReturnText.toStdString().substr(0, 1), "1");
    // Each failing input still reached the GUI side, in script order.
    EXPECT_EQ(run.Base->Seen, (QStringList{"number", "float", "string"}));
}

TEST(DialogBuiltins, AnsweredInputsAndFolders)
{
    UiRun run;
    run.Base->NumberAnswer = 77;
    // The answer is the temporary folder's path; the script checks that the returned folder ends
    // in exactly one slash, not two.
    run.Base->TextAnswer = run.Dir.path();
    ASSERT_EQ(run.Run(QStringLiteral("string d = InputDirectory(\"t\");\n"
                                     "if (d[Strlen(d) - 1] != '/' || d[Strlen(d) - 2] == '/') "
                                     "return -1;\n"
                                     "return InputNumber(\"t\", \"c\", \"1\");")),
              0)
        << run.Errors.toStdString();
    // The number request's answer, 77, is returned as is.
    EXPECT_EQ(run.ReturnText.toStdString().substr(0, 2), "77");
}

TEST(DialogBuiltins, OpenFileNamesFillTheResultStructure)
{
    UiRun run;
    // Three names answer the dialog; the script reads the count and the third name, at index 2.
    run.Base->FileAnswers = QStringList{run.Dir.file("a"), run.Dir.file("b"), run.Dir.file("c")};
    ASSERT_EQ(run.Run(QStringLiteral("TOpenFileNames f = InputOpenFileNames(\"t\", "
                                     "\"Text (*.txt)|All (*)\", \"/x/y/z.txt\");\n"
                                     "return Str(\"%d|%s\", f.count, f.file[2].filename);")),
              0)
        << run.Errors.toStdString();
    EXPECT_EQ(run.ReturnText, QStringLiteral("3|") + run.Dir.file("c"));
    EXPECT_EQ(run.Base->DialogPath.toStdString(), "/x/y/z.txt");
    // The script's "|" between filter entries reaches the GUI side as ";;".
    EXPECT_EQ(run.Base->DialogFilter.toStdString(), "Text (*.txt);;All (*)");
}

TEST(DialogBuiltins, RadioBoxChoicesStopAtTheFirstEmptyOne)
{
    UiRun run;
    run.Base->RadioAnswer = 1;
    // The empty fourth choice ends the list, so "C" is never sent.
    ASSERT_EQ(run.Run(QStringLiteral(
                  "return InputRadioButtonBox(\"t\", \"c\", 0, \"A\", \"B\", \"\", \"C\");")),
              0)
        << run.Errors.toStdString();
    EXPECT_EQ(run.Base->RadioChoices, (QStringList{"A", "B"}));
    EXPECT_EQ(run.ReturnText.toStdString().substr(0, 1), "1");

    // Too few arguments fail at compile time, naming the required count, so no request is made.
    UiRun few;
    EXPECT_NE(few.Run(QStringLiteral("return InputRadioButtonBox(\"t\", \"c\", 0, \"A\");")), 0);
    EXPECT_TRUE(few.Errors.contains(
        "Function 'InputRadioButtonBox' requires 18 arguments, but 4 were received."))
        << few.Errors.toStdString();
    EXPECT_TRUE(few.Base->Seen.isEmpty());
}

TEST(DocumentBuiltins, FileOpenOfAnOpenFileReturnsItsNumber)
{
    UiRun run;
    QString path = run.WriteFile("x.bin", "abc");
    ASSERT_EQ(run.Run(QStringLiteral("int a = FileOpen(%1);\nint b = FileOpen(%1);\n"
                                     "int missing = FileOpen(%2);\n"
                                     "return a * 1000 + b * 100 + FileNew() * 10 + (missing < 0);")
                          .arg(Quoted(path), Quoted(run.Dir.file("none")))),
              0)
        << run.Errors.toStdString();
    // Both opens give slot 0; the new document takes slot 1.
    EXPECT_EQ(run.ReturnText.toStdString().substr(0, 2), "11");
}

TEST(DocumentBuiltins, FileSaveRangePastTheEndSavesNothing)
{
    UiRun run;
    QByteArray bytes("0123456789");
    // With 10 bytes, start 4 and size 7 would end at 11, so bad is -1 and nothing is sent; size 6
    // ends exactly at 10 and goes out as a save of type 4, giving -1 * 10 + 0 = -10.
    ASSERT_EQ(run.Run(QStringLiteral("int bad = FileSaveRange(\"out.bin\", 4, 7);\n"
                                     "int good = FileSaveRange(\"out.bin\", 4, 6);\n"
                                     "return bad * 10 + good;"),
                      &bytes),
              0)
        << run.Errors.toStdString();
    EXPECT_EQ(run.ReturnText.toStdString().substr(0, 3), "-10");
    EXPECT_EQ(run.Base->Seen, QStringList{"save 4"});
}

TEST(DocumentBuiltins, FileCloseOfAModifiedPageNeedsWritePermissionInTemplates)
{
    UiRun run;
    // The page counts as modified, which is what makes FileClose need write permission.
    run.Access.Modified = true;
    run.TemplateOnItsPage = false; // as after selecting another document
    QString path = run.WriteFile("x.bin", "abc");
    QByteArray bytes("0123");
    // Templates are refused writes without an answer from the user here.
    // Reading other files allowed, writing them denied.
    EXPECT_NE(run.Run(QStringLiteral("FileOpen(%1);\nFileClose();\n").arg(Quoted(path)), &bytes,
                      true, 0x1 | 0x20),
              0);
    EXPECT_FALSE(run.Base->Seen.contains("close")) << run.Base->Seen.join(',').toStdString();
    // The run fails with the permission error rather than sending a close.
    EXPECT_TRUE(run.Errors.contains(
        "Function 'FileClose' does not have permission to write to files in this template."))
        << run.Errors.toStdString();
}

TEST(EditorBuiltins, AddBookmarkFindsTypesByName)
{
    UiRun run;
    QByteArray bytes("0123456789");
    ASSERT_EQ(run.Run(QStringLiteral("return AddBookmark(2, \"b\", \"int\");"), &bytes), 0)
        << run.Errors.toStdString();
    // The worker resolved "int" to a type index, and the start 2 passes through unchanged.
    EXPECT_GE(run.Base->BookmarkType, 0);
    EXPECT_EQ(run.Base->BookmarkStart, 2);

    UiRun unknown;
    // An unknown type name fails before sending, so Seen stays empty.
    EXPECT_NE(unknown.Run(QStringLiteral("return AddBookmark(2, \"b\", \"X\");"), &bytes), 0);
    EXPECT_TRUE(unknown.Errors.contains("Type name 'X' could not be located. The type must exist "
                                        "in a template that has been run on the target file."))
        << unknown.Errors.toStdString();
    EXPECT_TRUE(unknown.Base->Seen.isEmpty());
}

TEST(EditorBuiltins, RangesAreCheckedBeforeSending)
{
    UiRun run;
    QByteArray bytes("0123");
    // Index 10, index -1 and 1025 bytes per line are refused on the worker, so only the in-range
    // calls reach the GUI side.
    ASSERT_EQ(run.Run(QStringLiteral("return SetClipboardIndex(10) * 1000 + "
                                     "SetClipboardIndex(-1) * 100 + SetClipboardIndex(0) * 10 + "
                                     "SetBytesPerLine(1025) + SetBytesPerLine(32);"),
                      &bytes),
              0)
        << run.Errors.toStdString();
    EXPECT_EQ(run.ReturnText.toStdString().substr(0, 5), "-1100");
    EXPECT_EQ(run.Base->Seen, (QStringList{"clipboard 0", "bytes per line 32"}));

    UiRun templ;
    // SetKeepFileTime is refused when run as a template.
    EXPECT_NE(templ.Run(QStringLiteral("SetKeepFileTime(1);"), &bytes, true), 0);
    EXPECT_TRUE(
        templ.Errors.contains("Function 'SetKeepFileTime' can only be executed in a script."))
        << templ.Errors.toStdString();
}

TEST(OutputBuiltins, SaveWritesThePanelTextAndFailsForAMissingFolder)
{
    UiRun run;
    run.Base->OutputText = QStringLiteral("line <b>\n");
    QString good = run.Dir.file("out.txt");
    QString bad = run.Dir.file("missing/out.txt");
    // The second path's folder does not exist, so its save gives -1 and the sum is 0 * 10 - 1 =
    // -1.
    ASSERT_EQ(run.Run(QStringLiteral("return OutputPaneSave(%1) * 10 + OutputPaneSave(%2);")
                          .arg(Quoted(good), Quoted(bad))),
              0)
        << run.Errors.toStdString();
    EXPECT_EQ(run.ReturnText.toStdString().substr(0, 2), "-1");
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The panel text is written as is, markup included.
    EXPECT_EQ(file.readAll(), QByteArray("line <b>\n"));
    EXPECT_FALSE(run.Base->OnWrongThread);
}

TEST(ControlBuiltins, ExitSetsTheExitCodeAndNegativeCodesTheErrorFlag)
{
    // The exit code is process-wide, so it is saved first and restored at the end.
    int previous = GetExitCode();
    {
        UiRun run;
        // Exit stops before return 9, and the return text becomes the exit code 3 while the run
        // still reports success.
        ASSERT_EQ(run.Run(QStringLiteral("Exit(3);\nreturn 9;")), 0) << run.Errors.toStdString();
        EXPECT_EQ(GetExitCode(), 3);
        EXPECT_FALSE(run.Access.ErrorFlag);
        EXPECT_EQ(run.ReturnText.toStdString().substr(0, 1), "3");
    }
    {
        UiRun run;
        // A negative code also raises the run's error flag through RUiAccess.
        ASSERT_EQ(run.Run(QStringLiteral("Exit(-1);")), 0);
        EXPECT_EQ(GetExitCode(), -1);
        EXPECT_TRUE(run.Access.ErrorFlag);
    }
    SetExitCode(previous);
}

TEST(ControlBuiltins, AssertEscapesItsMessage)
{
    UiRun run;
    // Assert(1) passes; the second Assert fails the run with its message.
    EXPECT_NE(run.Run(QStringLiteral("Assert(1);\nAssert(0, \"a < b & c > d\");")), 0);
    // The report keeps the text; the Output panel's HTML line escapes it.
    EXPECT_TRUE(run.Errors.contains("Assertion Failed: a < b & c > d"))
        << run.Errors.toStdString();
    const QString lines = run.Output.Lines.join(QLatin1Char('|'));
    EXPECT_TRUE(lines.contains("Assertion Failed: a &lt; b &amp; c &gt; d")) << lines.toStdString();
}

TEST(ControlBuiltins, RequirementsAndScriptOnlyChecks)
{
    UiRun run;
    // Both versions are accepted, and Printf's return value, 2 here, becomes the return text.
    ASSERT_EQ(run.Run(QStringLiteral("RequiresVersion(17, 0, 2);\nRequiresVersion(16, 9, 9);\n"
                                     "return Printf(\"%d\", 12);")),
              0)
        << run.Errors.toStdString();
    EXPECT_EQ(run.ReturnText.toStdString().substr(0, 1), "2");
    // A higher patch level or minor version than 17.0.2 fails with the version message.
    for (const char *call : {"RequiresVersion(17, 0, 3);", "RequiresVersion(17, 1);"}) {
        UiRun newer;
        EXPECT_NE(newer.Run(QString::fromLatin1(call)), 0);
        EXPECT_TRUE(newer.Errors.contains("or higher to be executed.")) << call;
    }
    UiRun templ;
    QByteArray bytes("ab");
    // RequiresFile is refused when run as a template.
    EXPECT_NE(templ.Run(QStringLiteral("RequiresFile();"), &bytes, true), 0);
    EXPECT_TRUE(templ.Errors.contains("Function 'RequiresFile' can only be executed in a script."))
        << templ.Errors.toStdString();
}

TEST(ControlBuiltins, ExecPassesAnArgumentVectorAndReportsFailures)
{
    UiRun run;
    QString out = run.Dir.file("args.txt");
    // The tool writes each argument on its own line and exits with the argument count, so the exit
    // code shows how the worker split the command line.
    QString tool = run.WriteFile("tool.sh", QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '")
                                                .append(out)
                                                .append("'\nexit $#\n")
                                                .toUtf8());
    QFile::setPermissions(tool, QFile::permissions(tool) | QFileDevice::ExeOwner);
    // Double and single quotes both group words, so the line splits into a, b c and d e: 0 * 1000
    // + 3 * 100 - 10 - 1 = 289.
    ASSERT_EQ(run.Run(QStringLiteral("int code = -5;\n"
                                     "int r = Exec(%1, \"a \\\"b c\\\" 'd e'\", 1, code);\n"
                                     "int missing = -5;\n"
                                     "int bad = Exec(%2, \"\", 1, missing);\n"
                                     "return r * 1000 + code * 100 + bad * 10 + missing;")
                          .arg(Quoted(tool), Quoted(run.Dir.file("no-such-program")))),
              0)
        << run.Errors.toStdString();
    // r 0, three arguments, the missing program -1 with code -1.
    EXPECT_EQ(run.ReturnText.toStdString().substr(0, 3), "289") << run.ReturnText.toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a\nb c\nd e\n"));
}

TEST(StyleBuiltins, StylesColoursAndFormats)
{
    UiRun run;
    ASSERT_EQ(run.Run(QStringLiteral(
                  "SetStyle(sHeading1);\nint s = GetStyle();\nint f = GetForeColor();\n"
                  "int b = GetBackColor();\nint zero = SetStyle(0);\nint none = GetStyle();\n"
                  "SetStyle(50);\nint missing = GetForeColor();\n"
                  "DisplayFormatHex();\n"
                  "return Str(\"%d %x %x %d %d %d %d\", s, f, b, zero, none, missing, "
                  "GetDisplayFormat());")),
              0)
        << run.Errors.toStdString();
    EXPECT_EQ(run.ReturnText.toStdString(), "1 201 101 -1 -1 -1 2");

    UiRun script;
    // SetDisplayFormat is refused in a script, unlike DisplayFormatHex above.
    EXPECT_NE(script.Run(QStringLiteral("SetDisplayFormat(DISPLAY_FORMAT_HEX);")), 0);
    EXPECT_TRUE(
        script.Errors.contains("Function 'SetDisplayFormat' can only be executed in a template."))
        << script.Errors.toStdString();
}

TEST(StyleBuiltins, ExportsGoToTheWindowOnTheGuiThread)
{
    UiRun run;
    QString xmlPath = run.Dir.file("r.xml"), csvPath = run.Dir.file("r.csv");
    QByteArray bytes("abcd");
    ASSERT_EQ(run.Run(QStringLiteral("int a = ExportXML(%1);\n"
                                     "int b = ExportCSV(%2);\n"
                                     "return a * 10 + b;")
                          .arg(Quoted(xmlPath), Quoted(csvPath)),
                      &bytes),
              0)
        << run.Errors.toStdString();
    EXPECT_EQ(run.ReturnText.toStdString().substr(0, 2), "11");
    // The window was reached on the main thread although the script ran on the worker.
    EXPECT_TRUE(run.Access.OnGuiThread);
    EXPECT_EQ(run.Access.Exports,
              QStringList({QStringLiteral("xml ") + xmlPath, QStringLiteral("csv ") + csvPath}));

    // A failed write answers 0 to the script.
    UiRun failing;
    failing.Access.ExportAnswer = 0;
    ASSERT_EQ(failing.Run(QStringLiteral("return ExportXML(\"x.xml\") + 5;"), &bytes), 0);
    EXPECT_EQ(failing.ReturnText.toStdString().substr(0, 1), "5");

    // Without a window nothing can be exported, and the script is told so.
    RUiAccess::Install(nullptr);
    EXPECT_EQ(RUiAccess::Get()->ExportResults(nullptr, xmlPath, true), 0);
    EXPECT_TRUE(RUiAccess::Get()->Asked.contains(QStringLiteral("1 No data was exported.")));

    UiRun noDocument;
    // Without bytes there is no document, so ExportCSV fails the run.
    EXPECT_NE(noDocument.Run(QStringLiteral("ExportCSV(\"x.csv\");")), 0);
    EXPECT_TRUE(noDocument.Errors.contains(
        "Function 'ExportCSV' can only be executed when the script is being run on a file."));
}

TEST(DocumentBuiltins, FileSaveUnderItsOwnNameOrAsACopy)
{
    UiRun run;
    QByteArray bytes("0123");
    ASSERT_EQ(run.Run(QStringLiteral("return FileSave() * 10 + FileSave(\"copy.bin\");"), &bytes),
              0)
        << run.Errors.toStdString();
    // FileSave without a name goes out as a save of type 0, with a name as type 1.
    EXPECT_EQ(run.Base->Seen, (QStringList{"save 0", "save 1"}));
    // The program's edits become an undo step before each save; only later
    // edits count as new.
    EXPECT_EQ(run.Access.UndoSteps,
              (QStringList{"report 0", "remember 1", "report 1", "remember 2"}));

    UiRun templ;
    // A template may not save the current file, and nothing is sent.
    EXPECT_NE(templ.Run(QStringLiteral("FileSave();"), &bytes, true), 0);
    EXPECT_TRUE(templ.Errors.contains("Function 'FileSave' cannot write to the current file in a "
                                      "template."))
        << templ.Errors.toStdString();
    EXPECT_TRUE(templ.Base->Seen.isEmpty());
}

TEST(DialogBuiltins, WideInputKeepsCharactersOutsideLatin1)
{
    UiRun run;
    run.Base->TextAnswer = QString::fromUtf8("\xce\xb1\xce\xb2");
    // The script returns its length times 100000 plus its second character's code, so both the
    // count and the character survive the round trip.
    ASSERT_EQ(run.Run(QStringLiteral("wstring w = InputWString(\"t\", \"c\", L\"d\");\n"
                                     "return WStrlen(w) * 100000 + w[1];")),
              0)
        << run.Errors.toStdString();
    EXPECT_EQ(run.ReturnText.toStdString().substr(0, 6), std::to_string(2 * 100000 + 0x3b2));
}

TEST(DialogBuiltins, NoDialogInsideAReadFunction)
{
    // Built by hand with no worker: the read function is called directly on the test's thread to
    // check that the builtin refuses dialogs there.
    orvotest::TempDir dir;
    InstallLanguageBuiltins();
    QString path = dir.file("case.bt");
    QFile source(path);
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write("string ReadV(ushort &x) { return InputString(\"t\", \"c\", \"\"); }\n"
                 "ushort v <read=ReadV>;\n");
    source.close();
    QFile data(dir.file("data.bin"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write(QByteArray(4, '\0'));
    data.close();
    std::unique_ptr<RFile> document(NewFileObject(RFile::KindDocument, 0));
    ASSERT_EQ(document->Open(dir.file("data.bin"), false), 0);
    uibuiltintest::StandInBase base;
    // The thread is never started; only its connect object is used, and it is deleted at the end.
    RCompileThread thread(&base);
    RCompile c;
    ASSERT_EQ(c.Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0),
              0);
    c.File = document.get();
    c.Connect = thread.connect;
    ASSERT_EQ(c.Run(), 0);
    RVariable *v = nullptr;
    // Finds the declared variable v by name so its read function can be called.
    for (int i = 0; i < c.Variables->Count && !v; ++i)
        if (qstrcmp(c.Variables->At<RVariable>(i)->Name, "v") == 0)
            v = c.Variables->At<RVariable>(i);
    ASSERT_TRUE(v);
    RVariableRow row;
    row.Variable = v;
    row.Position = v->Start;
    row.Size = v->Size;
    QString text;
    EXPECT_EQ(c.CallAttributeFunction(v->Rare().ReadFunction, &row, &text, 0, nullptr, 0),
              R_RUN_ERROR);
    bool reported = false;
    for (const RCompileReport &report : c.Reports)
        reported |= report.Text.contains("Cannot call 'InputString' inside a read function.");
    EXPECT_TRUE(reported);
    EXPECT_TRUE(base.Seen.isEmpty());
    delete thread.connect;
}

TEST(ControlBuiltins, TerminateAsksTheWindowToQuitWithOrWithoutQuestions)
{
    struct Row
    {
        const char *Call;
        int Requested;
    } rows[] = {
        {"Terminate();", 2}, {"Terminate(1);", 2}, {"Terminate(0);", 1}, {"Terminate(5);", 1}};
    for (const Row &row : rows) {
        orvotest::TempDir dir;
        InstallLanguageBuiltins();
        QString path = dir.file("p.1sc");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(row.Call) + "\nPrintf(\"after\\n\");\n");
        file.close();
        // Runs directly on the test's thread with no bridge; no report may mention the Printf that
        // follows the call.
        RCompile c;
        ASSERT_EQ(c.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0),
                  0);
        EXPECT_EQ(c.Run(), 0) << row.Call;
        EXPECT_EQ(c.TerminateRequested, row.Requested) << row.Call;
        for (const RCompileReport &report : c.Reports)
            EXPECT_FALSE(report.Text.contains("after")) << row.Call;
    }
}

TEST(ControlBuiltins, ExecWithoutWaitingLeavesTheCodeAlone)
{
    UiRun run;
    // Without waiting, the missing program gives -1 and code keeps its 7, so -1 * 100 + 7 = -93.
    ASSERT_EQ(run.Run(QStringLiteral("int code = 7;\n"
                                     "int r = Exec(%1, \"\", 0, code);\n"
                                     "return r * 100 + code;")
                          .arg(Quoted(run.Dir.file("no-such-program")))),
              0)
        << run.Errors.toStdString();
    EXPECT_EQ(run.ReturnText.toStdString().substr(0, 3), "-93");
}

TEST(StyleBuiltins, ThemeAndExpandAllReachTheWindowSide)
{
    UiRun run;
    run.Access.Dark = true;
    QByteArray bytes("ab");
    ASSERT_EQ(run.Run(QStringLiteral("ExpandAll();\nThemeAutoScaleColors(1, -2);\n"
                                     "return ThemeIsDark();"),
                      &bytes),
              0)
        << run.Errors.toStdString();
    EXPECT_EQ(run.ReturnText.toStdString().substr(0, 1), "1");
    EXPECT_TRUE(run.Access.Asked.contains("expand all"));
}

TEST(StyleBuiltins, ViewOperationsGiveTheRunItsProgressBack)
{
    // The window's export ends the run's reporter, as the view does; the
    // next request finds it running again.
    struct EndingAccess : uibuiltintest::StandInAccess
    {
        RProgress *Progress = nullptr;
        int ExportResults(TFormEdit *, const QString &, bool) override
        {
            Progress->Finish();
            return 1;
        }
    };
    // The clipboard handler records whether the progress was running when the request arrived.
    struct ProbeBase : uibuiltintest::StandInBase
    {
        RProgress *Progress = nullptr;
        int RunningAtRequest = -1;
        void On_SetClipboardIndex(int) override
        {
            RunningAtRequest = Progress->IsRunning() ? 1 : 0;
            Reply();
        }
    };
    orvotest::TempDir dir;
    RProgress progress(false);
    EndingAccess access;
    access.Progress = &progress;
    // Installed by hand because this test builds its own thread to attach the progress.
    RUiAccess::Install(&access);
    auto *base = new ProbeBase;
    base->Progress = &progress;
    {
        RCompileThread thread(base);
        // Attached so the run can start the progress again after the export has finished it.
        thread.progress = &progress;
        InstallLanguageBuiltins();
        QString path = dir.file("p.1sc");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("ExportCSV(%1);\nSetClipboardIndex(0);\n")
                       .arg(Quoted(dir.file("r.csv")))
                       .toUtf8());
        file.close();
        std::unique_ptr<RFile> document(NewFileObject(RFile::KindDocument, 0));
        file.setFileName(dir.file("d.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("abcd");
        file.close();
        ASSERT_EQ(document->Open(dir.file("d.bin"), false), 0);
        RCompile c;
        ASSERT_EQ(c.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0),
                  0);
        c.File = document.get();
        c.Page = uibuiltintest::FakePage(1);
        c.Connect = thread.connect;
        int result = -100;
        thread.body = [&] { result = c.Run(); };
        QEventLoop loop;
        QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        thread.start();
        loop.exec();
        thread.wait();
        EXPECT_EQ(result, 0);
        delete thread.connect;
    }
    RUiAccess::Install(nullptr);
    // The progress was running again at the clipboard request and has finished once the run ended.
    EXPECT_EQ(base->RunningAtRequest, 1);
    EXPECT_FALSE(progress.IsRunning());
    // base is freed only after the thread's scope has closed.
    delete base;
}

TEST(DocumentBuiltins, RunTemplateNeedsATemplateToRun)
{
    QByteArray bytes("ab");
    struct Row
    {
        const char *Call;
        const char *Error;
    } rows[] = {{"RunTemplate();", "No template is associated with the target file."},
                {"RunTemplate(\"missing-template.bt\");", "Template file could not be found."}};
    for (const Row &row : rows) {
        UiRun run;
        // Both failures come from the worker before any request is sent.
        EXPECT_NE(run.Run(QString::fromLatin1(row.Call), &bytes), 0) << row.Call;
        EXPECT_TRUE(run.Errors.contains(QString::fromLatin1(row.Error)))
            << run.Errors.toStdString();
        EXPECT_TRUE(run.Base->Seen.isEmpty());
    }
    UiRun templ;
    // RunTemplate is refused when run as a template.
    EXPECT_NE(templ.Run(QStringLiteral("RunTemplate();"), &bytes, true), 0);
    EXPECT_TRUE(templ.Errors.contains("Function 'RunTemplate' can only be executed in a script."));
}
