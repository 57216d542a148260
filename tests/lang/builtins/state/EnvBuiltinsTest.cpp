// Environment, folder, file-attribute, clock and program-name built-ins.
#include "StateTestUtil.h"
#include "base/files/RFolders.h"
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Writes ten bytes to doc.bin in its own temporary folder, sets the given mode with chmod, and
// then opens the file as the document a script can run on.
struct DocumentFile
{
    orvotest::TempDir Dir;
    QString Path;
    std::unique_ptr<RFile> Document;
    explicit DocumentFile(mode_t mode)
    {
        Path = Dir.file(QStringLiteral("doc.bin"));
        QFile out(Path);
        out.open(QIODevice::WriteOnly);
        out.write("0123456789");
        out.close();
        chmod(Path.toUtf8().constData(), mode);
        Document.reset(NewFileObject(RFile::KindDocument, 0));
        Document->Open(Path, false);
    }
    mode_t Mode() const
    {
        // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
        struct stat status;
        stat(Path.toUtf8().constData(), &status);
        return status.st_mode & 07777;
    }
};

TEST(EnvBuiltins, ArgumentsAndEnvironment)
{
    // Cleared first so GetEnv of this name is sure to find nothing.
    unsetenv("ORVO_STATE_UNSET");
    statetest::Options options;
    options.Arguments = QStringList({QStringLiteral("first"), QStringLiteral("second")});
    // GetArg counts from 0, so GetArg(1) is "second", and -1 and 2 give empty text. SetEnv gives
    // -1 for an empty name and 0 on success.
    auto run = statetest::RunProgram(QStringLiteral(R"(
Printf("%d [%s] [%s] [%s]\n", GetNumArgs(), GetArg(1), GetArg(-1), GetArg(2));
Printf("[%s] %d %d\n", GetEnv("ORVO_STATE_UNSET"), SetEnv("", "x"), SetEnv("ORVO_STATE_SET", "7"));
Printf("[%s]\n", GetEnv("ORVO_STATE_SET"));
)"),
                                     options);
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    EXPECT_EQ(run.Lines(), QStringList({QStringLiteral("2 [second] [] []"),
                                        QStringLiteral("[] -1 0"), QStringLiteral("[7]")}));
    unsetenv("ORVO_STATE_SET");
}

TEST(EnvBuiltins, ChildSeesVariableSetBySetEnv)
{
    ORVO_REQUIRE_TOOL("sh");
    // Exec waits for the shell and puts its exit status in code, so 42 shows the child saw the
    // variable.
    auto run = statetest::RunProgram(QStringLiteral(R"(
int code = -1;
SetEnv("ORVO_STATE_EXIT", "42");
Exec("/bin/sh", "-c \"exit $ORVO_STATE_EXIT\"", true, code);
Printf("%d\n", code);
)"));
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    EXPECT_EQ(run.Lines(), QStringList({QStringLiteral("42")}));
    unsetenv("ORVO_STATE_EXIT");
}

TEST(EnvBuiltins, TemplatesNeedTheWriteRightToChangeTheEnvironment)
{
    // In a template run without permissions, SetEnv and SetFileAttributesUnix both fail and leave
    // the environment and the file mode unchanged. Granting 0x10 lets the same SetEnv succeed.
    DocumentFile file(0644);
    statetest::Options options;
    options.Template = true;
    options.Document = file.Document.get();
    // The headless answer to the question refuses.
    auto refused =
        statetest::RunProgram(QStringLiteral("SetEnv(\"ORVO_STATE_T\", \"1\");"), options);
    EXPECT_NE(refused.Result, 0);
    EXPECT_EQ(getenv("ORVO_STATE_T"), nullptr);
    auto chmodRefused =
        statetest::RunProgram(QStringLiteral("SetFileAttributesUnix(0x10);"), options);
    EXPECT_NE(chmodRefused.Result, 0);
    EXPECT_EQ(file.Mode(), mode_t(0644));
    options.Permissions = 0x10;
    auto allowed =
        statetest::RunProgram(QStringLiteral("SetEnv(\"ORVO_STATE_T\", \"1\");"), options);
    EXPECT_EQ(allowed.Result, 0) << allowed.ReportText().toStdString();
    EXPECT_STREQ(getenv("ORVO_STATE_T"), "1");
    unsetenv("ORVO_STATE_T");
}

TEST(EnvBuiltins, FileAttributeBits)
{
    DocumentFile file(0644);
    statetest::Options options;
    options.Document = file.Document.get();
    auto run = statetest::RunProgram(QStringLiteral(R"(
Printf("%d %d\n", GetFileAttributesUnix(), GetFileAttributesWin());
)"),
                                     options);
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    // A 0644 file is expected as 0x10 + 0x20 + 0x100 + 0x1000 = 4400, and the Windows attributes
    // as -1.
    EXPECT_EQ(run.Lines(),
              QStringList({QString::number(0x10 + 0x20 + 0x100 + 0x1000) + QStringLiteral(" -1")}));

    // The special bits of the old mode stay; the nine bits follow the value.
    chmod(file.Path.toUtf8().constData(), 04755);
    auto set = statetest::RunProgram(
        QStringLiteral("Printf(\"%d\\n\", SetFileAttributesUnix(0x10));"), options);
    ASSERT_EQ(set.Result, 0) << set.ReportText().toStdString();
    EXPECT_EQ(set.Lines(), QStringList({QStringLiteral("1")}));
    // Starting from 04755, the setuid bit stays and 0x10 leaves only 0400, so the result is 04400.
    EXPECT_EQ(file.Mode(), mode_t(04400));

    // Without a document the call is an error.
    auto none = statetest::RunProgram(QStringLiteral("GetFileAttributesUnix();"));
    EXPECT_NE(none.Result, 0);
    EXPECT_TRUE(none.ReportText().contains(QStringLiteral(
        "Function 'GetFileAttributesUnix' can only be executed when the script is being run on a "
        "file.")));
}

TEST(EnvBuiltins, FoldersClockAndNames)
{
    // The start folder is saved here and restored after the run, because the script changes the
    // working directory.
    QString before = GetStartDir(false);
    orvotest::TempDir dir;
    // canonicalPath resolves symlinks, so it compares equal to the directory the script reports.
    QString folder = QDir(dir.path()).canonicalPath();
    auto run = statetest::RunProgram(QStringLiteral(R"(
string old = GetWorkingDirectory();
Printf("%d %d\n", SetWorkingDirectory("/no/such/folder/here"), old == GetWorkingDirectory());
Printf("%d\n", SetWorkingDirectory("%1"));
Printf("%s\n", GetWorkingDirectory());
Printf("[%s] [%s] %s\n", GetCurrentDate(), GetCurrentDate(""), GetDefaultDateTimeFormat());
Printf("%s\n", GetTempFileName());
Printf("%s %d\n", GetScriptName(), 1);
)")
                                         .arg(folder),
                                     statetest::Options{});
    SetStartDir(before);
    // Six lines are required before the lines are indexed; a failure prints the output and the
    // reports.
    ASSERT_EQ(run.Lines().size(), 6) << run.Printed.toStdString() << run.ReportText().toStdString();
    QStringList lines = run.Lines();
    EXPECT_EQ(lines[0], QStringLiteral("-1 1"));
    EXPECT_EQ(lines[1], QStringLiteral("0"));
    EXPECT_EQ(lines[2], folder + QLatin1Char('/'));
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("^\\[\\d\\d/\\d\\d/\\d{4}\\] \\[\\] MM/dd/yyyy hh:mm:ss$"))
                    .match(lines[3])
                    .hasMatch())
        << lines[3].toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("/Orvo\\d{1,4}\\.tmp$")).match(lines[4]).hasMatch());
    // GetTempFileName only names a file in the form OrvoN.tmp; it does not create it.
    EXPECT_FALSE(QFileInfo::exists(lines[4]));
    EXPECT_TRUE(lines[5].startsWith(QStringLiteral("p.1sc ")));
}

TEST(EnvBuiltins, ProcessHeapsGiveTheirDefaultsAfterTheArgumentCheck)
{
    DocumentFile file(0644);
    statetest::Options options;
    options.Document = file.Document.get();
    // With a document and the right argument counts, the heap functions give 0 heaps, -1 for the
    // numbers and an empty module name. The argument count is still checked, and without a
    // document they report that they need a file.
    auto run = statetest::RunProgram(QStringLiteral(R"(
Printf("%d %d %d %d %d [%s]\n", ProcessGetNumHeaps(), ProcessGetHeapSize(0),
       ProcessHeapToLocalAddress(100), ProcessLocalToHeapAddress(0), ProcessGetHeapStartAddress(0),
       ProcessGetHeapModule(0));
)"),
                                     options);
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    EXPECT_EQ(run.Lines(), QStringList({QStringLiteral("0 -1 -1 -1 -1 []")}));
    auto wrongArgs = statetest::RunProgram(QStringLiteral("ProcessGetHeapSize();"));
    EXPECT_TRUE(wrongArgs.ReportText().contains(QStringLiteral("requires 1 arguments")))
        << wrongArgs.ReportText().toStdString();
    auto noDocument = statetest::RunProgram(QStringLiteral("ProcessGetNumHeaps();"));
    EXPECT_TRUE(noDocument.ReportText().contains(QStringLiteral("being run on a file")));
}

} // namespace
