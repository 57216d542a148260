// Starting external programs with the current document's name and
// positions, through a launcher that records instead of starting.
#include "FileTestSupport.h"

#include "base/text/RFormat.h"
#include "config/records/RExternalProgram.h"
#include "mainwindow/customize/RExternalRun.h"

#include <QDir>

namespace {

// One call to the launcher, recorded instead of run.
struct Launch
{
    QString program;
    QStringList arguments;
    QString folder;
};

class ExternalProgramsTest : public mwtest::MainWindowTest
{
protected:
    static inline QList<Launch> launches;
    static inline bool startResult = true;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        launches.clear();
        startResult = true;
        // The lambda captures nothing and works only through the statics. Its return value lets a
        // test play a failed start.
        RExternalLauncher::Hook = [](const QString &p, const QStringList &a, const QString &f) {
            launches << Launch{p, a, f};
            return startResult;
        };
    }
    void TearDown() override
    {
        RExternalLauncher::Hook = nullptr;
        // Tests point the format source at stack variables, so it must be cleared before they go
        // out of scope.
        RFormatOptions::SetSource(nullptr, nullptr);
        MainWindowTest::TearDown();
    }

    // Makes the subfolders first, then 512 bytes, enough for the positions used. EXPECT is used
    // rather than ASSERT because gtest's ASSERT cannot return a value.
    TFormEdit *OpenNamed(const QString &relative)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        MakeFile(relative, QByteArray(512, 'x'));
        TFormEdit *page = Open(path);
        EXPECT_TRUE(page) << relative.toStdString();
        return page;
    }

    // The name P is the one the error texts quote.
    static RExternalProgram Program(const QString &arguments)
    {
        RExternalProgram p;
        p.name = QStringLiteral("P");
        p.command = QStringLiteral("/usr/bin/tool");
        p.arguments = arguments;
        return p;
    }
};

TEST_F(ExternalProgramsTest, TheDocumentPathIsOneArgumentWithoutQuotes)
{
    TFormEdit *page = OpenNamed(QStringLiteral("my docs/a b.bin"));
    ASSERT_TRUE(page);
    const QString path = gCurrentFile->Name();
    ASSERT_TRUE(path.contains(QLatin1Char(' ')));
    // Each %f becomes one argument with no quotes, even though the path holds spaces. Double
    // quotes group "two words", and runs of spaces split like one.
    const struct
    {
        const char *text;
        QStringList expected;
    } kCases[] = {
        {"-a TextEdit --args %f", {"-a", "TextEdit", "--args", path}},
        {"\"%f\"", {path}},
        {"'%f' -x", {path, "-x"}},
        {"--file=%f  \"two words\"", {"--file=" + path, "two words"}},
    };
    for (const auto &c : kCases) {
        launches.clear();
        RExternalProgram p = Program(QString::fromLatin1(c.text));
        ASSERT_EQ(RunExternalProgram(&p), 0) << c.text;
        ASSERT_EQ(launches.size(), 1);
        EXPECT_EQ(launches[0].program, QStringLiteral("/usr/bin/tool"));
        EXPECT_EQ(launches[0].arguments, c.expected) << c.text;
    }
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ExternalProgramsTest, PositionsInDecimalOrHexInTheChosenCase)
{
    TFormEdit *page = OpenNamed(QStringLiteral("pos.bin"));
    ASSERT_TRUE(page);
    // Selection start 255 and size 0, so %c and %s give 255 and %z gives 0.
    page->SetSelection(255, 0, 1);
    page->SetCursorPosition(255, RNavReason::Plain);
    RExternalProgram p = Program(QStringLiteral("%c %s %z"));
    ASSERT_EQ(RunExternalProgram(&p), 0);
    EXPECT_EQ(launches.last().arguments, QStringList({"255", "255", "0"}));

    // Hex output takes its letter case from the source pointers, read at each run. So lower=1
    // gives "ff", and setting lower to 0 without calling SetSource again gives "FF".
    p.hexAddresses = 1;
    int lower = 1, marker = 1;
    RFormatOptions::SetSource(&lower, &marker);
    ASSERT_EQ(RunExternalProgram(&p), 0);
    EXPECT_EQ(launches.last().arguments.value(0), QStringLiteral("ff"));
    lower = 0;
    ASSERT_EQ(RunExternalProgram(&p), 0);
    EXPECT_EQ(launches.last().arguments.value(0), QStringLiteral("FF"));

    // Start 16 and size 32 show as 10 and 20 in hex.
    page->SetSelection(16, 32, 1);
    ASSERT_EQ(RunExternalProgram(&p), 0);
    EXPECT_EQ(launches.last().arguments.mid(1), QStringList({"10", "20"}));
}

TEST_F(ExternalProgramsTest, InvalidPlaceholdersStartNothing)
{
    // A doubled %, an unknown letter and a lone trailing % each return -1 with one box. The box
    // quotes the argument text and the program name.
    for (const char *text : {"%%", "-x %q", "trailing %"}) {
        errors.clear();
        RExternalProgram p = Program(QString::fromLatin1(text));
        EXPECT_EQ(RunExternalProgram(&p), -1) << text;
        ASSERT_EQ(errors.size(), 1) << text;
        EXPECT_EQ(errors[0],
                  QStringLiteral("A problem occurred with the command line arguments '") +
                      QString::fromLatin1(text) + QStringLiteral("' for the program 'P'."));
    }
    EXPECT_TRUE(launches.isEmpty());
}

TEST_F(ExternalProgramsTest, WithoutADocumentThePlaceholdersAreEmpty)
{
    ASSERT_EQ(gCurrentEditor, nullptr);
    // With no document, %f and %c vanish as arguments. "%s" in quotes stays as one empty argument,
    // and x%zy closes up to "xy".
    RExternalProgram p = Program(QStringLiteral("-v %f %c \"%s\" x%zy"));
    ASSERT_EQ(RunExternalProgram(&p), 0);
    ASSERT_EQ(launches.size(), 1);
    EXPECT_EQ(launches[0].arguments, QStringList({"-v", "", "xy"}));
}

TEST_F(ExternalProgramsTest, TheDocumentNameIsNeverReadAsSyntax)
{
    qputenv("ORVO_TEST_TOOLDIR", "/opt/tools");
    // Parentheses, quotes and %% in the document's name reach the program as literal text. Only
    // the command and folder have ($VAR) expanded from the environment.
    for (const char *name : {"a($HOME)b.bin", "q\"uo te'd.bin", "x%%c.bin"}) {
        launches.clear();
        ASSERT_TRUE(OpenNamed(QString::fromLatin1(name))) << name;
        const QString path = gCurrentFile->Name();
        RExternalProgram p = Program(QStringLiteral("%f"));
        p.command = QStringLiteral("($ORVO_TEST_TOOLDIR)/viewer");
        p.workingDir = QStringLiteral("($ORVO_TEST_TOOLDIR)/work");
        ASSERT_EQ(RunExternalProgram(&p), 0) << name;
        ASSERT_EQ(launches.size(), 1);
        EXPECT_EQ(launches[0].arguments, QStringList({path})) << name;
        EXPECT_EQ(launches[0].program, QStringLiteral("/opt/tools/viewer"));
        EXPECT_EQ(launches[0].folder, QStringLiteral("/opt/tools/work"));
    }
    qunsetenv("ORVO_TEST_TOOLDIR");
}

TEST_F(ExternalProgramsTest, RefusedExpansionsAndFailedStarts)
{
    // A missing variable is reported by the expansion: no box, no start.
    qunsetenv("ORVO_TEST_MISSING_VAR");
    // -1 with no box and no start.
    RExternalProgram p = Program(QStringLiteral("($ORVO_TEST_MISSING_VAR)/x"));
    EXPECT_EQ(RunExternalProgram(&p), -1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(launches.isEmpty());

    // Too long once expanded: a box naming the program.
    qputenv("ORVO_TEST_TOOLDIR", QByteArray(600, 'd'));
    p = Program(QString());
    // Two 600-character expansions make a command of over 1200 characters.
    p.command = QStringLiteral("($ORVO_TEST_TOOLDIR)/($ORVO_TEST_TOOLDIR)");
    EXPECT_EQ(RunExternalProgram(&p), -1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("'P'"))) << errors[0].toStdString();
    EXPECT_TRUE(launches.isEmpty());
    qunsetenv("ORVO_TEST_TOOLDIR");

    // A start that fails names the expanded command line.
    errors.clear();
    startResult = false;
    // The double space collapses, so the message shows "-x y".
    p = Program(QStringLiteral("-x  y"));
    EXPECT_EQ(RunExternalProgram(&p), -1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0],
              QStringLiteral("An error occurred running the program\n    /usr/bin/tool -x y"));
}

} // namespace
