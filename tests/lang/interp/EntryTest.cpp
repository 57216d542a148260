/*
 * Compiles and runs small programs written to a temporary folder, checking what RCompile reports
 * and leaves behind: the map from preprocessed lines back to files, error notices, #link records,
 * parser and preprocessor limits, cancellation from a built-in and from another thread, the
 * calculator, watch compiles against a paused program, the page copy hook, declarator attributes
 * and writes to template arrays. Sinks, built-in handlers and page copy writers are installed
 * globally, so each test removes its own before asserting. TempFolderEntries and OpenUnlinkedTemps
 * compare the temporary folder and the open descriptors before and after, to catch leftover
 * preprocessor files.
 */
#include "TestUtil.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/threads/RCheckedThread.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/ROutputSink.h"
#include "lang/interp/RVariable.h"
#include "document/RFile.h"
#include <memory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <dirent.h>
#include <map>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Records each ShowErrorLine call as a Notice and each output text as an Html entry; installed
// with ROutputSink::Install around one compile only.
struct NoticeSink : ROutputSink
{
    struct Notice
    {
        int IsInclude, AskToLoad, Line;
        QString File;
    };
    QList<Notice> Notices;
    QStringList Html;
    void LogOutput(const QString &text, int, bool, int, bool) override { Html.append(text); }
    void ShowErrorLine(int isInclude, int, const QString &fileName, int, int askToLoad, int line,
                       int, int, int *, int) override
    {
        Notices.append({isInclude, askToLoad, line, fileName});
    }
};

// An ASSERT failure here returns only from this helper; the calling test goes on.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Compiles a script with the path as both its name and its source, all other options at zero or
// empty; these tests expect 0 on success and -1 on a compile error.
int CompileFile(RCompile &compile, const QString &path)
{
    return compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0);
}

QStringList TempFolderEntries()
{
    // The preprocessor's temporary files are named Orvo<n>.tmp.
    RConfig config;
    return QDir(config.GetTempDirectory(true))
        .entryList({QStringLiteral("Orvo*.tmp")}, QDir::Files);
}

} // namespace

TEST(LineMap, IncludeOfTwoLinesWithoutFinalBreak)
{
    orvotest::TempDir dir;
    QString main = dir.path() + "/main.1sc";
    WriteFile(dir.path() + "/two.h", "int a;\nint b;");
    WriteFile(main, "int x;\n#include \"two.h\"\nint y;");
    RCompile compile;
    ASSERT_EQ(CompileFile(compile, main), 0);
    ASSERT_EQ(compile.GetPreprocessedLineCount(), 4);
    const int lines[4] = {0, 0, 1, 2};
    const int files[4] = {0, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(compile.Lines[size_t(i)].Line, lines[i]) << i;
        EXPECT_EQ(compile.Lines[size_t(i)].File, files[i]) << i;
    }
    QString name;
    EXPECT_EQ(compile.MapLine(3, &name), 1);
    EXPECT_EQ(name, dir.path() + "/two.h");
    EXPECT_EQ(compile.MapLine(4, &name), 2);
    EXPECT_EQ(name, main);
    // Out of the map: unchanged, name untouched.
    name = "kept";
    EXPECT_EQ(compile.MapLine(9, &name), 9);
    EXPECT_EQ(name, QString("kept"));
}

TEST(LineMap, IncludeEndingWithBreakAddsTheRestOfTheLine)
{
    orvotest::TempDir dir;
    QString main = dir.path() + "/main.1sc";
    WriteFile(dir.path() + "/two.h", "int a;\nint b;\n");
    WriteFile(main, "int x;\n#include \"two.h\"\nint y;");
    RCompile compile;
    ASSERT_EQ(CompileFile(compile, main), 0);
    ASSERT_EQ(compile.GetPreprocessedLineCount(), 5);
    EXPECT_EQ(compile.Lines[3].Line, 2);
    EXPECT_EQ(compile.Lines[3].File, 1);
    EXPECT_EQ(compile.Lines[4].Line, 2);
    EXPECT_EQ(compile.Lines[4].File, 0);
}

TEST(LineMap, IncludedFilesMayStartWithADirective)
{
    orvotest::TempDir dir;
    QString main = dir.path() + "/main.1sc";
    WriteFile(dir.path() + "/guard.h", "#ifndef GUARD\n#define GUARD 7\n#endif\n");
    WriteFile(dir.path() + "/outer.h", "#include \"guard.h\"\n");
    WriteFile(main, "#include \"outer.h\"\n#include \"guard.h\"\nreturn GUARD;\n");
    RCompile compile;
    ASSERT_EQ(CompileFile(compile, main), 0);
    ASSERT_EQ(compile.Run(), 0);
    // guard.h is included twice, once through outer.h, and its guard leaves GUARD defined once as
    // 7.
    EXPECT_EQ(compile.Reports.last().Text, QString("Result = 7 [7h]\n"));

    // The rest of an #include line is not a line start.
    WriteFile(main, "#include \"outer.h\" #define LATE 1\n");
    EXPECT_EQ(CompileFile(compile, main), -1);
}

TEST(LineMap, TemporaryFileIsRemovedAfterSuccessAndFailure)
{
    orvotest::TempDir dir;
    QStringList before = TempFolderEntries();
    QString good = dir.path() + "/good.1sc";
    QString bad = dir.path() + "/bad.1sc";
    WriteFile(good, "int x = 1;\n");
    // An #ifdef never closed, then a syntax error: the folder must match its earlier listing after
    // success and after both failures.
    WriteFile(bad, "#ifdef _ORVOEDITOR\nint x;\n");
    RCompile compile;
    EXPECT_EQ(CompileFile(compile, good), 0);
    EXPECT_EQ(CompileFile(compile, bad), -1);
    WriteFile(bad, "int ) x;\n");
    EXPECT_EQ(CompileFile(compile, bad), -1);
    EXPECT_EQ(TempFolderEntries(), before);
}

TEST(LineMap, ErrorInIncludeSendsBothNotices)
{
    orvotest::TempDir dir;
    QString main = dir.path() + "/main.1sc";
    WriteFile(dir.path() + "/inc.h", "int a;\nint ) b;\n");
    WriteFile(main, "int x;\nint y;\n#include \"inc.h\"\n");
    NoticeSink sink;
    ROutputSink::Install(&sink);
    RCompile compile;
    int result = CompileFile(compile, main);
    ROutputSink::Install(nullptr);
    EXPECT_EQ(result, -1);
    ASSERT_EQ(sink.Notices.size(), 2);
    // The main file at the #include line, without a load offer...
    EXPECT_EQ(sink.Notices[0].IsInclude, 0);
    EXPECT_EQ(sink.Notices[0].AskToLoad, 0);
    // Lines here count from 1: the #include is main's third line and the error is on inc.h's
    // second.
    EXPECT_EQ(sink.Notices[0].Line, 3);
    EXPECT_EQ(sink.Notices[0].File, main);
    // ...then the include at its own line.
    EXPECT_EQ(sink.Notices[1].IsInclude, 1);
    EXPECT_EQ(sink.Notices[1].AskToLoad, 1);
    EXPECT_EQ(sink.Notices[1].Line, 2);
    EXPECT_EQ(sink.Notices[1].File, dir.path() + "/inc.h");
    ASSERT_FALSE(sink.Html.isEmpty());
    EXPECT_TRUE(sink.Html[0].startsWith("<span style=\"background-color:"));
    EXPECT_TRUE(
        sink.Html[0].contains("*ERROR (" + dir.path() + "/inc.h) Line 2(5): Syntax error."));
}

TEST(LineMap, LinkBlocksAreRecordedNotLoaded)
{
    orvotest::TempDir dir;
    // Not a library at all: nothing may try to load it while compiling.
    WriteFile(dir.path() + "/fake.so", "not a library");
    QString main = dir.path() + "/main.1sc";
    WriteFile(main, "#link \"fake\"\nint Twice(int v);\n#endlink\nint Plain(int v);\n");
    RCompile compile;
    ASSERT_EQ(CompileFile(compile, main), 0);
    ASSERT_NE(compile.LinkLibraries, nullptr);
    ASSERT_EQ(compile.LinkLibraries->Count, 1);
    RLinkRecord *record = compile.LinkLibraries->At<RLinkRecord>(0);
    EXPECT_EQ(record->Path, dir.path() + "/fake.so");
    EXPECT_EQ(record->FirstLine, 1);
    EXPECT_EQ(record->LastLine, 3);
    EXPECT_EQ(compile.FindLinkAtLine(2), record);
    EXPECT_EQ(compile.FindLinkAtLine(4), nullptr);
    EXPECT_EQ(compile.FindUserFunction("Twice")->Kind, NODE_LINKED_FUNCTION);
    EXPECT_EQ(compile.FindUserFunction("Plain")->Kind, NODE_FUNCTION);

    WriteFile(main, "#endlink\n");
    EXPECT_EQ(CompileFile(compile, main), -1);
    EXPECT_EQ(compile.Reports.last().Text,
              QString("#endlink encountered without matching #link statement."));
    WriteFile(main, "#link \"fake.so\"\n#link \"fake.so\"\n");
    EXPECT_EQ(CompileFile(compile, main), -1);
    EXPECT_EQ(compile.Reports.last().Text,
              QString("Nested #link statements not allowed. Use #endlink to close the link file."));
}

TEST(Parser, DeepNestingOverflowsTheStackWithAMessage)
{
    orvotest::TempDir dir;
    QString main = dir.path() + "/deep.1sc";
    // 10000 opening parentheses exceed the parser stack, and the single report is the overflow
    // message rather than a crash.
    QByteArray text = "int x = " + QByteArray(10000, '(') + "1" + QByteArray(10000, ')') + ";\n";
    WriteFile(main, text);
    RCompile compile;
    EXPECT_EQ(CompileFile(compile, main), -1);
    ASSERT_EQ(compile.Reports.size(), 1);
    EXPECT_EQ(compile.Reports[0].Text, QString("parser stack overflow"));
}

TEST(Parser, ReadsNulAndHighBytes)
{
    orvotest::TempDir dir;
    QString main = dir.path() + "/bytes.1sc";
    static const char bytes[] = "int x = 1;\0\n// \xff\xfe\nstring s = \"\xe9t\xe9\";\nreturn x;\n";
    // sizeof - 1 drops only the array's own terminator, keeping the NUL after the first statement.
    WriteFile(main, QByteArray(bytes, sizeof bytes - 1));
    RCompile compile;
    ASSERT_EQ(CompileFile(compile, main), 0);
    EXPECT_EQ(compile.Run(), 0);
}

// A stand-in built-in that presses Cancel on the running reporter.
static bool CancelDuringRun(RCompile *, RNode *call, RList *, RValue *)
{
    // Acts only on calls named PressCancel, returning false for any other name, and cancels the
    // reporter of the thread running the program.
    if (strcmp(call->Name, "PressCancel") != 0)
        return false;
    RProgress::GetForThread()->Cancel();
    return true;
}

TEST(Run, CancelStopsWithMinusTwo)
{
    orvotest::TempDir dir;
    QString main = dir.path() + "/cancel.1sc";
    // The loop calls PressCancel at i == 5, long before it could finish; Run ends with R_RUN_ERROR
    // and a last report of "Cancelled by user."
    WriteFile(main, "int i;\nfor (i = 0; i < 1000000; i++)\n    if (i == 5) PressCancel();\n");
    InstallBuiltinCallHandler(CancelDuringRun);
    RCompile compile;
    ASSERT_EQ(CompileFile(compile, main), 0);
    int result = compile.Run();
    InstallBuiltinCallHandler(nullptr);
    EXPECT_EQ(result, R_RUN_ERROR);
    ASSERT_FALSE(compile.Reports.isEmpty());
    EXPECT_EQ(compile.Reports.last().Text, QString("Cancelled by user."));
    // Leave the reporter as other tests expect it: idle and not cancelled.
    RProgress::GetForThread()->Start(0);
    RProgress::GetForThread()->Finish();
}

TEST(Run, CalculatorPrintsTheExpressionAndWidensProducts)
{
    orvotest::TempDir dir;
    QString path = dir.path() + "/calc.1sc";
    WriteFile(path, "(short)300 * (short)300");
    RCompile compile;
    ASSERT_EQ(
        compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 1, {}, 0, 0, false, 0), 0);
    ASSERT_EQ(compile.Run(), 0);
    ASSERT_FALSE(compile.Reports.isEmpty());
    // short times short is an int in the calculator.
    EXPECT_EQ(compile.Reports.last().Text, QString("Result = 90000 [15F90h]\n"));
}

TEST(Run, WatchesThatDoNotParseBecomeTextRows)
{
    RCompile compile;
    compile.Variables = new RQuickList;
    for (const char *text : {"a + 1", "a +", "b * 2"}) {
        RVariable *watch = new RVariable;
        watch->Name = new char[strlen(text) + 1];
        strcpy(watch->Name, text);
        compile.Variables->Add(watch->Name, watch, false);
    }
    EXPECT_EQ(compile.Compile("watch", RUN_SCRIPT, QString(), nullptr, nullptr, 0, 0, 4, {}, 0, 0,
                              false, 0),
              0);
    ASSERT_NE(compile.WatchResults, nullptr);
    ASSERT_EQ(compile.WatchResults->Count, 3);
    // Each result slot tells one watch: 0 for the two that parsed and -1 for "a +", which gets a
    // flag value and the parser's message in parentheses as its text.
    EXPECT_EQ(reinterpret_cast<intptr_t>(compile.WatchResults->Get(0)), 0);
    EXPECT_EQ(reinterpret_cast<intptr_t>(compile.WatchResults->Get(1)), -1);
    RVariable *failed = compile.Variables->At<RVariable>(1);
    EXPECT_EQ(failed->Flags, uint64_t(0x20000008));
    EXPECT_STREQ(failed->Value->Str, "(Unexpected end of file.)");
    // Nothing reaches the output in a watch compile.
    EXPECT_TRUE(compile.Reports.isEmpty());
    // One program root per watch that parsed.
    int programs = 0;
    for (RNode *node = compile.NodePoolFirst; node; node = node->PoolNext)
        programs += node->Kind == NODE_PROGRAM;
    // Two program roots, one per parsed watch, so the failed one built no root.
    EXPECT_EQ(programs, 2);
}

TEST(Run, DeepExpressionsRunOnTheInterpreterStack)
{
    // The deepest tree the parser stack allows, evaluated on a thread with
    // the interpreter's stack size.
    orvotest::TempDir dir;
    QString path = dir.path() + "/deep.1sc";
    QByteArray minus;
    // An even number of unary minuses, 9980, so the result is 1; the run needs the interpreter's
    // stack size, not a default thread's.
    for (int i = 0; i < 9980; ++i)
        minus += "- ";
    WriteFile(path, "return " + minus + "1;\n");
    RCompile compile;
    ASSERT_EQ(CompileFile(compile, path), 0);
    // A thread whose end the race checker sees, as the program's own are.
    struct RunThread : RCheckedThread
    {
        RCompile *program = nullptr;
        int result = 99;
        void run() override { result = program->Run(); }
    } thread;
    thread.program = &compile;
    thread.setStackSize(RCompile::InterpreterStackSize);
    thread.start();
    thread.wait();
    EXPECT_EQ(thread.result, 0);
    EXPECT_EQ(compile.Reports.last().Text, QString("Result = 1 [1h]\n"));
}

TEST(Parser, OverlongDirectivesAreCut)
{
    orvotest::TempDir dir;
    QString path = dir.path() + "/long.1sc";
    WriteFile(path,
              "#define LONG " + QByteArray(9000, '1') + "\n#error " + QByteArray(9000, 'e') + "\n");
    RCompile compile;
    // Each directive carries 9000 bytes; the compile fails and the last report is the #error text.
    EXPECT_EQ(CompileFile(compile, path), -1);
    ASSERT_FALSE(compile.Reports.isEmpty());
    // The rest of the value after the cut is read as program text, which
    // the preprocessor copies; the #error line then ends the compile.
    EXPECT_TRUE(compile.Reports.last().Text.startsWith("Error: eeee"));
}

// Stands in for an edited page of inc.h: its unsaved text says y, not x.
static QString EditedPageCopy(RCompile *, const QString &path)
{
    if (!path.endsWith("/inc.h"))
        return QString();
    QString copy = path + ".copy";
    WriteFile(copy, "int y = 5;\n");
    return copy;
}

TEST(LineMap, EditedPagesAreReadThroughTheirCopy)
{
    orvotest::TempDir dir;
    QString main = dir.path() + "/main.1sc";
    WriteFile(dir.path() + "/inc.h", "int x = 1;\n");
    WriteFile(main, "#include \"inc.h\"\nreturn y;\n");
    InstallPageCopyWriter(EditedPageCopy);
    RCompile compile;
    int compiled = CompileFile(compile, main);
    // Uninstalled before asserting, so a failure cannot leave the writer in place for other tests.
    InstallPageCopyWriter(nullptr);
    ASSERT_EQ(compiled, 0);
    // The copy is gone once the compile has ended.
    EXPECT_FALSE(QFile::exists(dir.path() + "/inc.h.copy"));
    ASSERT_EQ(compile.Run(), 0);
    EXPECT_EQ(compile.Reports.last().Text, QString("Result = 5 [5h]\n"));
    // Messages name the file, not the copy.
    EXPECT_EQ(compile.SourceFiles->At<RSourceFile>(1)->Path, dir.path() + "/inc.h");
}

TEST(Run, DeclaratorAttributesOverrideTheType)
{
    orvotest::TempDir dir;
    QString path = dir.path() + "/attrs.1sc";
    WriteFile(path, "typedef int T<format=octal, hidden=true, comment=\"type\">;\n"
                    "local T a<format=hex, hidden=false, read=NULL>;\n"
                    "local T b;\n");
    RCompile compile;
    ASSERT_EQ(CompileFile(compile, path), 0);
    ASSERT_EQ(compile.Run(), 0);
    // a overrides format, hidden and read from its own attributes, while b inherits everything
    // from T, including the comment kept in the string pool.
    RVariable *a = FindInList(compile.Variables, "a");
    RVariable *b = FindInList(compile.Variables, "b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Flags & 0x300000, uint64_t(0x100000)); // hex
    EXPECT_EQ(a->Flags & 0x180, uint64_t(0x80));        // hidden false
    EXPECT_EQ(a->Flags & 0x20000, uint64_t(0));         // no read function
    EXPECT_EQ(a->Rare().ReadFunction, 0); // none: the row shows the number
    EXPECT_EQ(b->Flags & 0x300000, uint64_t(0x200000)); // octal from the type
    EXPECT_EQ(b->Flags & 0x180, uint64_t(0x100));
    ASSERT_GT(b->Rare().Comment, 0x40000000);
    EXPECT_STREQ(compile.GetString(b->Rare().Comment - 0x40000000), "type");
}

TEST(Run, WatchesEvaluateInThePausedProgram)
{
    orvotest::TempDir dir;
    QString path = dir.path() + "/prog.1sc";
    WriteFile(path, "int a = 41;\n");
    RCompile program;
    ASSERT_EQ(CompileFile(program, path), 0);
    ASSERT_EQ(program.Run(), 0);

    RCompile watches;
    watches.Variables = new RQuickList;
    for (const char *text : {"a + 1", "nothing", "a +"}) {
        RVariable *watch = new RVariable;
        watch->Name = new char[strlen(text) + 1];
        strcpy(watch->Name, text);
        watches.Variables->Add(watch->Name, watch, false);
    }
    watches.Compile("watch", RUN_SCRIPT, QString(), nullptr, nullptr, 0, 0, 4, {}, 0, 0, false, 0);

    // -1 because "a +" did not parse, though the other two are still evaluated: 41 + 1 gives 42,
    // and an undefined name gives its message in parentheses, with no error report added to the
    // program.
    EXPECT_EQ(watches.EvaluateDebugExpression(&program), -1); // the last did not parse
    RVariable *sum = watches.Variables->At<RVariable>(0);
    RVariable *undefined = watches.Variables->At<RVariable>(1);
    ASSERT_NE(sum->Value, nullptr);
    EXPECT_EQ(sum->Value->Type, RV_INT);
    EXPECT_EQ(sum->Value->Int, 42);
    EXPECT_STREQ(undefined->Value->Str, "(Variable 'nothing' is undefined.)");
    EXPECT_TRUE(program.Reports.size() == 0 ||
                program.Reports.last().ReportKind != RCompileReport::Error);

    // Without a paused program every watch that parsed says so.
    watches.EvaluateDebugExpression(nullptr);
    EXPECT_STREQ(watches.Variables->At<RVariable>(0)->Value->Str, "(debug not active)");
    EXPECT_EQ(watches.Busy, 0);
}

TEST(Run, WatchesFollowANewProgram)
{
    // The same watch nodes evaluated against two programs in turn: nothing
    // of the first may be remembered.
    orvotest::TempDir dir;
    QString path = dir.path() + "/prog.1sc";
    RCompile watches;
    watches.Variables = new RQuickList;
    RVariable *watch = new RVariable;
    watch->Name = new char[2];
    strcpy(watch->Name, "a");
    watches.Variables->Add(watch->Name, watch, false);
    watches.Compile("watch", RUN_SCRIPT, QString(), nullptr, nullptr, 0, 0, 4, {}, 0, 0, false, 0);
    // A fresh program each time with a = 1, then a = 2; the same watch must read 1 and then 2.
    for (int value : {1, 2}) {
        WriteFile(path, QByteArray("int a = ") + QByteArray::number(value) + ";\n");
        RCompile program;
        ASSERT_EQ(CompileFile(program, path), 0);
        ASSERT_EQ(program.Run(), 0);
        EXPECT_EQ(watches.EvaluateDebugExpression(&program), 0);
        EXPECT_EQ(watch->Value->Int, value);
    }
}

namespace {

// Unlinked temporary files this process holds open, by descriptor, with
// their sizes: the preprocessor's output while a compile runs (other parts
// of the program may hold some of their own).
std::map<int, long long> OpenUnlinkedTemps()
{
    std::map<int, long long> found;
    DIR *fds = opendir("/proc/self/fd");
    if (!fds)
        return found;
    while (dirent *entry = readdir(fds)) {
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[4096];
        const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const QByteArray name(target, int(n));
        struct stat st;
        if (name.contains("/Orvo") && name.endsWith("(deleted)") && stat(link.c_str(), &st) == 0)
            found[atoi(entry->d_name)] = st.st_size;
    }
    closedir(fds);
    return found;
}

// Size of an unlinked temporary file opened since before was taken; -1 none.
long long NewUnlinkedTempSize(const std::map<int, long long> &before)
{
    for (const auto &[fd, size] : OpenUnlinkedTemps())
        if (!before.count(fd))
            return size;
    return -1;
}

} // namespace

TEST(Preprocess, DoublingDefinesStopAtTheLimitWithoutDebrisOrMemory)
{
    const QString path = orvotest::SourceDir() + "/tests/lang/cases/pre_define_doubling.1sc";
    QStringList before = TempFolderEntries();
    const auto openBefore = OpenUnlinkedTemps();
    RCompile compile;
    int result = 0;
    // A negative growth means the peak could not be measured, so the 8 MiB bound is checked only
    // otherwise.
    long long growth = orvotest::PeakMemoryGrowth([&] { result = CompileFile(compile, path); });
    EXPECT_EQ(result, -1);
    ASSERT_FALSE(compile.Reports.isEmpty());
    EXPECT_TRUE(compile.Reports.last().Text.startsWith("Preprocessed text too large"));
    EXPECT_EQ(TempFolderEntries(), before);
    EXPECT_EQ(NewUnlinkedTempSize(openBefore), -1);
    if (growth >= 0)
        EXPECT_LT(growth, 8ll << 20);
}

TEST(Preprocess, NulBytesInALongStringBuiltByDefinesAreReadOnce)
{
    // A few hundred bytes whose defines open a string and fill it with
    // about a megabyte holding half a million NUL bytes, never closed.
    QByteArray text("#define A ");
    // A is eight bytes, four NULs between dots. Each later name repeats the one before it 8 times,
    // so F is 8^5 = 32768 copies of A, and Q F F F F opens a string holding 131072 copies, about 1
    // MB with 524288 NULs.
    text += QByteArray("\0.\0.\0.\0.", 8);
    text += "\n";
    const char names[] = "ABCDEF";
    for (int i = 1; i < 6; ++i) {
        text += QByteArray("#define ") + names[i] + ' ';
        for (int k = 0; k < 8; ++k)
            text += QByteArray(1, names[i - 1]) + ' ';
        text += "\n";
    }
    text += "#define Q \"open\nint x = Q F F F F;\n";
    ASSERT_LT(text.size(), 400);
    orvotest::TempDir dir;
    const QString main = dir.file("nul.1sc");
    WriteFile(main, text);
    RCompile compile;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(CompileFile(compile, main), -1);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Minutes when the scanner re-read the string at each NUL.
    EXPECT_LT(seconds, 10.0);
    ASSERT_FALSE(compile.Reports.isEmpty());
    // The first report is the unterminated string; the compile still ends with an error.
    EXPECT_EQ(compile.Reports.first().Text, "Unterminated string!");
    EXPECT_EQ(compile.Reports.last().ReportKind, RCompileReport::Error);
}

TEST(Preprocess, FifoIncludeIsRefusedWithoutWaitingForAWriter)
{
    orvotest::TempDir dir;
    const QString fifo = dir.file("pipe.h");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString main = dir.file("main.1sc");
    WriteFile(main, "int x;\n#include \"pipe.h\"\n");
    RCompile compile;
    EXPECT_EQ(CompileFile(compile, main), -1);
    ASSERT_FALSE(compile.Reports.isEmpty());
    EXPECT_EQ(compile.Reports.last().Text,
              "Include file '" + fifo + "' is not a regular file.");
    EXPECT_EQ(compile.Reports.last().Line, 2);
}

TEST(Preprocess, CancelFromAnotherThreadStopsTheRunAndLeavesNoFile)
{
    orvotest::TempDir dir;
    const QString main = dir.file("grow.1sc");
    // Each A<i> is two copies of A<i-1>, so A40 would expand to 2^40 copies of eight bytes; only a
    // cancel can end this compile.
    QByteArray text = "#define A0 abcdefgh\n";
    for (int i = 1; i <= 40; ++i)
        text += "#define A" + QByteArray::number(i) + " A" + QByteArray::number(i - 1) + " A" +
                QByteArray::number(i - 1) + "\n";
    // Padding read before the expansion lifts the size limit well above
    // what the other thread needs to see the text grow.
    text += "/*" + QByteArray(256 * 1024, '.') + "*/\nA40\n";
    WriteFile(main, text);
    QStringList before = TempFolderEntries();
    const auto openBefore = OpenUnlinkedTemps();
    std::atomic<bool> done{false};
    std::atomic<long long> seen{-1};
    // Polls every 200 microseconds for a new unlinked temp file past 512 KiB, then cancels the GUI
    // reporter once and records the size it saw.
    std::thread canceller([&] {
        while (!done.load()) {
            long long size = NewUnlinkedTempSize(openBefore);
            if (size > 512 * 1024) {
                seen.store(size);
                RProgress::GetGui()->Cancel();
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    RCompile compile;
    const int result = CompileFile(compile, main);
    // Set before join, so the canceller also stops if it never saw the file grow.
    done.store(true);
    canceller.join();
    EXPECT_GT(seen.load(), 0);
    EXPECT_EQ(result, R_CANCELLED);
    EXPECT_EQ(NewUnlinkedTempSize(openBefore), -1);
    EXPECT_EQ(TempFolderEntries(), before);
    // After the cancel the reporter must be idle, and neither the folder nor the open descriptors
    // may keep the temp file.
    EXPECT_FALSE(RProgress::GetGui()->IsRunning());
    // Leave the reporter as other tests expect it: not cancelled.
    RProgress::GetGui()->Start(0);
    RProgress::GetGui()->Finish();
}

TEST(Run, ScriptWritesTemplateArraysOnlyAtTheirSize)
{
    orvotest::TempDir dir;
    QString data = dir.path() + "/data.bin";
    // Eight bytes for a template whose only field is the 4-byte array name.
    WriteFile(data, QByteArray("wxyz1234", 8));
    std::unique_ptr<RFile> document(NewFileObject(RFile::KindDocument, 0));
    ASSERT_EQ(document->Open(data, false), 0);
    QString tpl = dir.path() + "/name.bt";
    WriteFile(tpl, "char name[4];\n");
    RCompile program;
    ASSERT_EQ(program.Compile(tpl, RUN_TEMPLATE, tpl, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false,
                              0),
              0);
    program.File = document.get();
    ASSERT_EQ(program.Run(), 0);

    auto runScript = [&](const char *text) {
        QString path = dir.path() + "/edit.1sc";
        WriteFile(path, text);
        RCompile script;
        // The template program is passed to the script's compile, so name refers to the template's
        // array in the shared document.
        EXPECT_EQ(script.Compile(path, RUN_SCRIPT, path, nullptr, &program, 0, 0, 0, {}, 0, 0,
                                 false, 0),
                  0);
        script.File = document.get();
        int result = script.Run();
        QString error;
        // Keeps the text of the last error report, or an empty string when there is none.
        for (const RCompileReport &report : script.Reports)
            if (report.ReportKind == RCompileReport::Error)
                error = report.Text;
        return std::make_pair(result, error);
    };
    auto bytes = [&] {
        QByteArray out(8, 0);
        document->ReadBytes(0, 8, reinterpret_cast<unsigned char *>(out.data()));
        return out;
    };
    // A text that fits is written in place.
    EXPECT_EQ(runScript("name = \"ab\";\n").first, 0);
    EXPECT_EQ(bytes().left(2), QByteArray("ab"));
    // A longer text would need more bytes than the variable has: refused,
    // nothing cut or written.
    QByteArray before = bytes();
    // Eight bytes into a 4-byte array is refused with -2, and the document keeps exactly the bytes
    // it had before.
    auto [result, error] = runScript("name = \"abcdefgh\";\n");
    EXPECT_EQ(result, -2);
    EXPECT_EQ(error, QString("Could not write array because the dimensions have changed."));
    EXPECT_EQ(bytes(), before);
}
