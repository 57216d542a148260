// The program driven from a shell without a window: usage, template and
// script output on the standard streams, exit codes, and a script's edits
// saved by later arguments.
#include "AppTestUtil.h"
#include "TestUtil.h"
#include "base/files/RFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

struct BatchDir
{
    orvotest::TempDir dir;
    QString Path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    QString Write(const QString &name, const QByteArray &data) const
    {
        const QString p = Path(name);
        EXPECT_TRUE(orvotest::WriteBytes(p, data));
        return p;
    }
};

// Runs "-noui" plus the arguments in the folder; status as the shell sees it.
apptest::RunResult RunBatch(const BatchDir &d, const QStringList &args)
{
    QStringList all{QStringLiteral("-noui")};
    all += args;
    auto r = apptest::Run(all, 60000, d.dir.path());
    // Only a real exit status is masked to its low 8 bits, as a shell sees it; the negative
    // markers for a run that timed out (-999) or crashed (-998) stay as they are.
    if (r.exitCode >= 0)
        r.exitCode &= 0xFF;
    return r;
}

} // namespace

TEST(CommandLineBatch, HelpPrintsEveryOptionAndExits)
{
    ORVO_REQUIRE_PROGRAM();
    // The output of -help is the reference: each spelling must exit 0 with the same lines, and the
    // text must name every listed option.
    const QStringList usage = apptest::Run({QStringLiteral("-help")}).out;
    for (const char *flag : {"-h", "-help", "--help"}) {
        const auto r = apptest::Run({QString::fromLatin1(flag)});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, usage) << flag;
        const QString text = r.out.join(QLatin1Char('\n'));
        for (const char *option :
             {"-noui", "-wait", "-nowarnings", "-resetdocks", "-resetall", "-exit", "-exitnoerrors",
              "-raise", "-stress", "-import:", "-script:", "-template:", "-drive:", "-process:",
              "-project:", "-readonly", "-readonlyall", "-close", "-save", "-save:", "-saveall",
              "-replace:", "-compare:", "-finder:", "-cwd:", "-line:", "-goto:", "-select:",
              "-startaddress", "-opendrive", "-debug", "-safe", "-install", "-uninstall"})
            EXPECT_TRUE(text.contains(QLatin1String(option))) << option;
    }
}

// BeautifyString in C and JavaScript mode returns the lines it makes, each
// with its line break, for a text given on one line.
TEST(CommandLineBatch, BeautifyStringKeepsTheLineBreaksItMakes)
{
    ORVO_REQUIRE_PROGRAM();
    BatchDir d;
    // Both source texts come on one line; the expected output shows the line breaks and four-space
    // indents BeautifyString adds, with err set to 0.
    d.Write(QStringLiteral("b.1sc"),
            "int err = 5;\n"
            "string s = BeautifyString(BEAUTIFY_MODE_C, \"int main(){if(a){b;}return 0;}\", "
            "\"\", err);\n"
            "Printf(\"[%s] %d\\n\", s, err);\n"
            "s = BeautifyString(BEAUTIFY_MODE_JAVASCRIPT, \"function f(){if(a){b();}}\", \"\", "
            "err);\n"
            "Printf(\"[%s] %d\\n\", s, err);\n");
    const auto r = RunBatch(d, {QStringLiteral("-script:b.1sc")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.outBytes.contains("[int main() {\n    if(a) {\n        b;\n    }\n"
                                    "    return 0;\n}] 0\n"))
        << r.outBytes.toStdString();
    EXPECT_TRUE(r.outBytes.contains("[function f() {\n    if(a) {\n        b();\n    }\n}] 0\n"))
        << r.outBytes.toStdString();
}

TEST(CommandLineBatch, TemplateOutputAndErrorsReachTheStreamsWithTheStatus)
{
    ORVO_REQUIRE_PROGRAM();
    BatchDir d;
    d.Write(QStringLiteral("data.bin"), QByteArray(64, 'x'));
    d.Write(QStringLiteral("ok.bt"), "Printf(\"magic %d\\n\", 42);\n");
    d.Write(QStringLiteral("bad.bt"), "int a = ;\n");

    // A template's Printf goes to standard output only; a template that fails to parse ends the
    // run with 156 and sends its error line to standard error alone.
    auto r = RunBatch(d, {QStringLiteral("data.bin"), QStringLiteral("-template:ok.bt")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("magic 42"))) << r.out.join('|').toStdString();
    EXPECT_FALSE(r.err.contains("magic"));

    r = RunBatch(d, {QStringLiteral("data.bin"), QStringLiteral("-template:bad.bt")});
    EXPECT_EQ(r.exitCode, 156);
    EXPECT_TRUE(r.err.contains("*ERROR Line 1")) << r.err.toStdString();
    for (const QString &line : r.out)
        EXPECT_FALSE(line.startsWith(QLatin1String("*ERROR")));
}

TEST(CommandLineBatch, ScriptExitCodeArgumentsAndSavedEdits)
{
    ORVO_REQUIRE_PROGRAM();
    BatchDir d;
    // Exit(7) becomes the process status 7.
    d.Write(QStringLiteral("exit.1sc"), "Exit(7);\n");
    d.Write(QStringLiteral("args.1sc"), "int i; for (i = 0; i < GetNumArgs(); i++) "
                                        "Printf(\"[%s]\\n\", GetArg(i));\n");
    const QString data = d.Write(QStringLiteral("data.bin"), QByteArray(8, '\0'));
    // The script sets byte 2 to 0x5A and byte 5 to 0xA5 of the eight zero bytes, which the last
    // run must save.
    d.Write(QStringLiteral("fix.1sc"), "WriteUByte(2, 0x5A); WriteUByte(5, 0xA5);\n");

    auto r = RunBatch(d, {QStringLiteral("-script:exit.1sc")});
    EXPECT_EQ(r.exitCode, 7) << r.err.toStdString();

    // A backslash keeps a comma inside an argument, so the list gives two arguments, 'a, b' and
    // 'c'; an unclosed list is refused with status 156.
    r = RunBatch(d, {QStringLiteral("-script:args.1sc(a\\, b, c)")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("[a, b]"))) << r.out.join('|').toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("[c]")));

    r = RunBatch(d, {QStringLiteral("-script:args.1sc(a")});
    EXPECT_EQ(r.exitCode, 156);
    EXPECT_TRUE(r.err.contains("Missing closing ')'")) << r.err.toStdString();

    // "-save" waits for the script's edits before it writes.
    r = RunBatch(d, {QStringLiteral("data.bin"), QStringLiteral("-script:fix.1sc"),
                     QStringLiteral("-save"), QStringLiteral("-exit")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QByteArray expected(8, '\0');
    expected[2] = char(0x5A);
    expected[5] = char(0xA5);
    // Both script edits are in the saved file, so the save came after the script had run.
    EXPECT_EQ(orvotest::ReadBytes(data), expected);
}

// A batch run on a machine without an X server: no display, no platform
// named, and the script still runs; a start with a window says what it needs.
TEST(CommandLineBatch, RunsWithoutADisplay)
{
    ORVO_REQUIRE_PROGRAM();
    BatchDir d;
    d.Write(QStringLiteral("data.bin"), QByteArray("ABCD"));
    d.Write(QStringLiteral("s.1sc"), "Printf(\"size %d\\n\", FileSize());\n");
    // Starts the child with DISPLAY, WAYLAND_DISPLAY and the offscreen QT_QPA_PLATFORM from
    // PrepareChild all removed, and collects its result the way apptest::Run does.
    auto run = [&](const QStringList &args) {
        QProcess p;
        apptest::PrepareChild(p, d.dir.path());
        QProcessEnvironment env = p.processEnvironment();
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        p.setProcessEnvironment(env);
        p.setArguments(args);
        p.start();
        apptest::RunResult r;
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -998;
        r.out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        r.err = p.readAllStandardError();
        return r;
    };
    // Both spellings are accepted, so the option's case does not matter; the script sees the
    // four-byte file.
    for (const char *noUi : {"-noui", "-NoUI"}) {
        const auto r = run({QString::fromLatin1(noUi), QStringLiteral("data.bin"),
                            QStringLiteral("-script:s.1sc")});
        EXPECT_EQ(r.exitCode, 0) << noUi << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("size 4"))) << r.out.join('|').toStdString();
        EXPECT_FALSE(r.err.contains("Fatal")) << r.err.toStdString();
    }
    // Without -noui the same start fails with status 1 and says a display is missing.
    const auto r = run({QStringLiteral("data.bin")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("no display is set")) << r.err.toStdString();
}

// Each script of the command line starts the pages' parked positions
// afresh: what one script left on another page is not where the next one
// reads.
TEST(CommandLineBatch, EachScriptStartsThePagesPositionsAtZero)
{
    ORVO_REQUIRE_PROGRAM();
    BatchDir d;
    d.Write(QStringLiteral("a.bin"), QByteArray(32, 'a'));
    d.Write(QStringLiteral("b.bin"), QByteArray(32, 'b'));
    // The first script moves page 0 to offset 7, then selects a page other than 0, so page 0's
    // position is left parked; the second must find page 0 back at 0.
    d.Write(QStringLiteral("pos1.1sc"), "int here = GetFileNum();\n"
                                        "FileSelect(0); FSeek(7); Printf(\"moved %d\\n\", FTell());\n"
                                        "FileSelect(here == 0 ? 1 : here);\n");
    d.Write(QStringLiteral("pos2.1sc"), "Printf(\"on %d\\n\", GetFileNum());\n"
                                        "FileSelect(0); Printf(\"page0 %d\\n\", FTell());\n");
    const auto r = RunBatch(d, {QStringLiteral("a.bin"), QStringLiteral("b.bin"),
                                QStringLiteral("-script:pos1.1sc"), QStringLiteral("-script:pos2.1sc"),
                                QStringLiteral("-exit")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString out = r.out.join('|');
    EXPECT_TRUE(r.out.contains(QStringLiteral("moved 7"))) << out.toStdString();
    // The second script is expected to start on page 1, not on page 0 that the first one moved.
    EXPECT_TRUE(r.out.contains(QStringLiteral("on 1"))) << out.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("page0 0"))) << out.toStdString();
}

// A 16-bit unit the ANSI set cannot hold becomes byte 0, one it holds its
// byte there.
TEST(CommandLineBatch, ConversionToAsciiGivesZeroForAnUnmappableUnit)
{
    ORVO_REQUIRE_PROGRAM();
    BatchDir d;
    // Read as 16-bit little-endian units the bytes are 0x0141, 0x20AC and 0x0041; the test expects
    // 0 for the first, 128 for the second and 65 for 'A'.
    d.Write(QStringLiteral("conv.1sc"),
            "uchar u[6] = {0x41, 0x01, 0xAC, 0x20, 0x41, 0x00};\n"
            "char a[3];\n"
            "ConvertUNICODEToASCII(3, u, a);\n"
            "Printf(\"bytes %d %d %d\\n\", (uchar)a[0], (uchar)a[1], (uchar)a[2]);\n");
    const auto r = RunBatch(d, {QStringLiteral("-script:conv.1sc"), QStringLiteral("-exit")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("bytes 0 128 65"))) << r.out.join('|').toStdString();
}

TEST(CommandLineBatch, AnErrorAfterAnOpenOutputLineGoesToStandardErrorAlone)
{
    ORVO_REQUIRE_PROGRAM();
    BatchDir d;
    d.Write(QStringLiteral("open.1sc"), "int x;\nPrintf(\"[\");\nx = 5 / 0;\n");
    const auto r = RunBatch(d, {QStringLiteral("-script:open.1sc")});
    EXPECT_NE(r.exitCode, 0);
    // The run's heading, then the open line ended.
    ASSERT_FALSE(r.out.isEmpty());
    // The open '[' stays the last line of standard output, and the error is the last line of
    // standard error.
    EXPECT_EQ(r.out.last(), QStringLiteral("[")) << r.out.join('|').toStdString();
    for (const QString &line : r.out)
        EXPECT_FALSE(line.contains(QLatin1String("*ERROR"))) << line.toStdString();
    const QList<QByteArray> lines = r.err.trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().trimmed().startsWith("*ERROR Line 3: Division by zero."))
        << r.err.toStdString();
}

// Standard output holds what the script printed, byte for byte: the line
// break that separates a warning or an error from output left open goes to
// standard error with the message.
TEST(CommandLineBatch, StandardOutputHoldsExactlyWhatTheScriptPrinted)
{
    ORVO_REQUIRE_PROGRAM();
    BatchDir d;
    d.Write(QStringLiteral("warn.1sc"),
            "char e[2];\nPrintf(\"<\");\ne = \"abcdef\";\nPrintf(\">\\n\");\n");
    d.Write(QStringLiteral("fail.1sc"), "int x;\nPrintf(\"[\");\nx = 5 / 0;\n");
    d.Write(QStringLiteral("open.1sc"), "Printf(\"no end\");\n");
    d.Write(QStringLiteral("exit.1sc"), "Printf(\"a\\n\");\nExit(7);\n");
    d.Write(QStringLiteral("parse.1sc"), "int a = 1;\nPrintf(\"a\\n\");\nint b = ;\n");
    // Each case gives the exact standard output after the heading and the start of standard error:
    // the break that closes an open line goes to standard error before the message, and the parse
    // error's 3(9) points at the semicolon, the ninth character of 'int b = ;'.
    const struct
    {
        const char *script;
        QByteArray out;
        QByteArray err;
    } cases[] = {
        {"warn.1sc", "<>\n", "\n*WARNING Line 3: String was automatically expanded."},
        {"fail.1sc", "[", "\n*ERROR Line 3: Division by zero."},
        {"open.1sc", "no end", ""},
        // The result line ends its line: the shell's next text is not glued on.
        {"exit.1sc", "a\nResult = 7 [7h]\n", ""},
        // A parse error stops the compile: the heading alone, then the error.
        {"parse.1sc", "", "*ERROR Line 3(9): Syntax error."},
    };
    for (const auto &c : cases) {
        const auto r = RunBatch(d, {QStringLiteral("-script:") + QLatin1String(c.script)});
        // The run's heading comes first.
        const QByteArray heading = "Executing script '" + d.Path(QLatin1String(c.script)).toUtf8() +
                                   "'...\n";
        // The heading names the script by its full path in the folder, as the program prints it.
        EXPECT_EQ(r.outBytes.toStdString(), (heading + c.out).toStdString()) << c.script;
        EXPECT_TRUE(r.err.startsWith(c.err)) << c.script << ": " << r.err.toStdString();
    }
}

// Each bad argument, an unknown option, a malformed -select:, a missing folder or a missing file,
// must end the run with a nonzero status, leave standard output empty and write exactly one line
// to standard error.
TEST(CommandLineBatch, AnArgumentThatFailsFailsTheRunWithOneLine)
{
    ORVO_REQUIRE_PROGRAM();
    BatchDir d;
    const struct
    {
        const char *argument;
        const char *line;
    } cases[] = {
        {"-bogus", "Unrecognized command line argument: '-bogus'."},
        {"-select:x", "Unrecognized command line argument: '-select:x'."},
        {"-cwd:no/such/folder", "Could not find folder 'no/such/folder'."},
        {"missing.bin", "missing.bin"},
    };
    for (const auto &c : cases) {
        const auto r = RunBatch(d, {QString::fromLatin1(c.argument)});
        EXPECT_NE(r.exitCode, 0) << c.argument;
        // -999 is RunResult's value when the child never finished within the wait.
        EXPECT_NE(r.exitCode, -999) << c.argument << " did not end";
        const QList<QByteArray> lines = r.err.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
        EXPECT_TRUE(lines[0].contains(c.line)) << r.err.toStdString();
        // No question a window would ask ("create it?", "load it?").
        EXPECT_FALSE(r.err.contains("Would you like")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.join('|').toStdString();
    }
    // A missing file is not made by a batch run that could not be asked.
    EXPECT_FALSE(QFile::exists(d.Path(QStringLiteral("missing.bin"))));
}

// A failing template ends the script that ran it; FileClose of the page a
// script runs on closes it without trying to stop the script.
TEST(CommandLineBatch, DocumentCallsOfAScriptEndOrCloseAsAsked)
{
    ORVO_REQUIRE_PROGRAM();
    BatchDir d;
    d.Write(QStringLiteral("data.bin"), "hello world");
    d.Write(QStringLiteral("bad.bt"), "uchar x;\nlocal int a[2]; a[5] = 1;\n");
    d.Write(QStringLiteral("run.1sc"),
            "int r = RunTemplate(\"bad.bt\");\nPrintf(\"after r=%d\\n\", r);\n");
    // This script closes its own page and then keeps running to print 'closed', with nothing on
    // standard error.
    d.Write(QStringLiteral("close.1sc"), "FileClose();\nPrintf(\"closed\\n\");\n");

    auto r = RunBatch(d, {QStringLiteral("data.bin"), QStringLiteral("-script:run.1sc")});
    EXPECT_EQ(r.exitCode, 156);
    EXPECT_TRUE(r.err.contains("*ERROR Line 2: Array index out of range.")) << r.err.toStdString();
    for (const QString &line : r.out)
        EXPECT_FALSE(line.startsWith(QLatin1String("after"))) << line.toStdString();

    r = RunBatch(d, {QStringLiteral("data.bin"), QStringLiteral("-script:close.1sc")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("closed"))) << r.out.join('|').toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// Each run must end on its own within 20 seconds times Slowdown, under both platform plugins and
// with or without -nowarnings; a hang means a dialog waited for an answer no one could give.
TEST(CommandLineBatch, QuestionsOfARunTakeTheirDefaultsWithoutAWindow)
{
    ORVO_REQUIRE_PROGRAM();
    BatchDir d;
    d.Write(QStringLiteral("data.bin"), QByteArray(4096, '\0'));
    // A large array of a struct whose size depends on its data.
    d.Write(QStringLiteral("array.bt"), "struct REC { uchar kind; if (kind == 1) uchar extra; };\n"
                                        "REC r[4000];\n"
                                        "Printf(\"records %d\\n\", 4000);\n");
    // MessageBox, InputNumber and InputOpenFileName each ask a question that has no window to show
    // in.
    d.Write(QStringLiteral("ask.1sc"),
            "Printf(\"box %d\\n\", MessageBox(idOk | idCancel, \"Title\", \"Proceed?\"));\n"
            "Printf(\"number %Ld\\n\", InputNumber(\"Count\", \"How many?\", \"5\"));\n"
            "Printf(\"file [%s]\\n\", InputOpenFileName(\"Pick\", \"*.bin\", \"\"));\n");
    // Every platform plugin: none of them may get a window to wait on.
    for (const char *platform : {"offscreen", "minimal"}) {
        SCOPED_TRACE(platform);
        for (const QStringList &extra : {QStringList(), QStringList{QStringLiteral("-nowarnings")}}) {
            QProcess p;
            apptest::PrepareChild(p, d.dir.path());
            QProcessEnvironment env = p.processEnvironment();
            // Replaces the offscreen platform PrepareChild set with the one under test.
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QString::fromLatin1(platform));
            p.setProcessEnvironment(env);
            auto run = [&](const QStringList &args) {
                // The one QProcess runs twice; its arguments are set again before each start.
                p.setArguments(QStringList{QStringLiteral("-noui")} + extra + args);
                p.start();
                // Slowdown stretches the wait by four under a sanitizer build, so a slow start is
                // not taken for a hang.
                const bool ended = p.waitForFinished(20000 * apptest::Slowdown());
                if (!ended) {
                    p.kill();
                    p.waitForFinished();
                }
                return ended;
            };
            ASSERT_TRUE(run({QStringLiteral("data.bin"), QStringLiteral("-template:array.bt"),
                             QStringLiteral("-exit")}))
                << "the optimised-array question waited for a person";
            EXPECT_EQ(p.exitCode(), 0);
            QByteArray out = p.readAllStandardOutput(), err = p.readAllStandardError();
            // Both optimizing warnings reach standard error even with -nowarnings, and the
            // template's output still ends up on standard output.
            EXPECT_TRUE(out.contains("\nrecords 4000\n")) << out.toStdString();
            EXPECT_TRUE(err.contains("*WARNING Line 2: Optimizing array of structures may cause "
                                     "incorrect results."))
                << err.toStdString();
            EXPECT_TRUE(err.contains("*WARNING Line 2: Template 'array.bt' has detected that "
                                     "optimizing an array of structures may cause incorrect "
                                     "results. Use <optimize=false>"))
                << err.toStdString();

            ASSERT_TRUE(run({QStringLiteral("-script:ask.1sc")})) << "a script's question waited";
            EXPECT_EQ(p.exitCode(), 0);
            out = p.readAllStandardOutput();
            err = p.readAllStandardError();
            // Cancel where the box has it; input and file dialogs cancelled.
            EXPECT_TRUE(out.contains("box 2\n")) << out.toStdString();
            EXPECT_TRUE(out.contains("file []\n")) << out.toStdString();
            // InputNumber's default of 5 is not returned when its dialog counts as cancelled.
            EXPECT_FALSE(out.contains("number 5")) << out.toStdString();
            // Each question's text is still written to standard error.
            for (const char *asked : {"Proceed?", "How many?", "Pick"})
                EXPECT_TRUE(err.contains(asked)) << asked << ": " << err.toStdString();
        }
    }
}

TEST(CommandLineBatch, RecoveryDataNeverBlocksABatchRun)
{
    ORVO_REQUIRE_PROGRAM();
    BatchDir d;
    const QString file = d.Write(QStringLiteral("e.bin"), "xxABxx");
    // A window-mode run edits the file and dies once its recovery data is written.
    QProcess edit;
    // A run with a window, under the offscreen platform, edits e.bin by replacing AB with CD and
    // is killed as soon as a *e.bin.recovery file shows up in the recovery folder, within 30
    // seconds.
    apptest::PrepareChild(edit, d.dir.path());
    edit.setArguments({QStringLiteral("-nowarnings"), QStringLiteral("e.bin"),
                       QStringLiteral("-replace:(AB,CD)")});
    edit.start();
    ASSERT_TRUE(edit.waitForStarted(10000));
    QDir recovery(GetRecoveryDir(false, false));
    const bool written = QTest::qWaitFor(
        [&] { return !recovery.entryList({QStringLiteral("*e.bin.recovery")}, QDir::Files).isEmpty(); },
        30000);
    edit.kill();
    edit.waitForFinished(10000);
    // The child is killed before this assertion, so a missing recovery file leaves no window-mode
    // process behind.
    ASSERT_TRUE(written);

    // The batch run would have waited on the Recover Changes dialog forever.
    const auto r = RunBatch(d, {QStringLiteral("e.bin"), QStringLiteral("-exit")});
    // The batch run must end with status 0 and leave the file as it was on disk.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(orvotest::ReadBytes(file), QByteArray("xxABxx"));
    // The data stays for a start that has a window.
    EXPECT_FALSE(recovery.entryList({QStringLiteral("*e.bin.recovery")}, QDir::Files).isEmpty());
}

TEST(CommandLineBatch, ExitInAWindowKeepsUnsavedEdits)
{
    ORVO_REQUIRE_PROGRAM();
    BatchDir d;
    const QString file = d.Write(QStringLiteral("e.bin"), "xxABxx");
    // The close question is answered "cancel" silently: the window stays.
    QProcess p;
    // Without -noui, -exit with unsaved edits leaves the program running: the three-second wait
    // must time out, and after the kill the file still holds AB.
    apptest::PrepareChild(p, d.dir.path());
    p.setArguments({QStringLiteral("-nowarnings"), QStringLiteral("e.bin"),
                    QStringLiteral("-replace:(AB,CD)"), QStringLiteral("-exit")});
    p.start();
    EXPECT_FALSE(p.waitForFinished(3000));
    p.kill();
    p.waitForFinished(10000);
    EXPECT_EQ(orvotest::ReadBytes(file), QByteArray("xxABxx"));

    // Saved first, it quits.
    const auto r = apptest::Run({QStringLiteral("-nowarnings"), QStringLiteral("e.bin"),
                                 QStringLiteral("-replace:(AB,CD)"), QStringLiteral("-save"),
                                 QStringLiteral("-exit")},
                                30000, d.dir.path());
    // With -save before -exit the same run quits with status 0 and the file holds CD.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(orvotest::ReadBytes(file), QByteArray("xxCDxx"));
}

// A start takes the swap files that killed sessions left, before anything
// runs, and leaves the one a running session holds.
TEST(CommandLineBatch, StartDeletesSwapFilesOfEndedSessionsOnly)
{
    ORVO_REQUIRE_PROGRAM();
    BatchDir d;
    // XDG_CACHE_HOME points the child at this cache folder, where the test lays out its swap files
    // under OrvoEditor/.
    const QString cache = d.Path(QStringLiteral("cache"));
    const QString swapFolder = cache + QStringLiteral("/OrvoEditor/");
    ASSERT_TRUE(QDir().mkpath(swapFolder));
    const QString killed = d.Write(swapFolder + QStringLiteral("orvoswap.000"), "edited bytes");
    const QString running = d.Write(swapFolder + QStringLiteral("orvoswap.001"), "in use");
    // An exclusive non-blocking flock on orvoswap.001 stands for a running session, while
    // orvoswap.000 has no lock and stands for a killed one; O_CLOEXEC keeps the descriptor out of
    // the child, so the lock stays the test's own.
    const int held = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    d.Write(QStringLiteral("look.1sc"),
            QStringLiteral("Printf(\"killed %d running %d\\n\", FileExists(\"%1\"), "
                           "FileExists(\"%2\"));\n")
                .arg(killed, running)
                .toUtf8());
    QProcess p;
    apptest::PrepareChild(p, d.dir.path());
    QProcessEnvironment env = p.processEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    p.setProcessEnvironment(env);
    p.setArguments({QStringLiteral("-noui"), QStringLiteral("-script:look.1sc")});
    p.start();
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The script, which runs after the start's cleanup, sees 0 for the killed session's file and 1
    // for the held one, whose bytes stay unchanged.
    EXPECT_TRUE(out.contains("killed 0 running 1\n")) << out.toStdString();
    EXPECT_FALSE(QFile::exists(killed));
    EXPECT_EQ(orvotest::ReadBytes(running), QByteArray("in use"));
    ::close(held);
}
