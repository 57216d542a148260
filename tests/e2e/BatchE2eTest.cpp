// Command-line runs without a window while the user's window is open: each
// run works in its own process and reports on its own streams and exit code,
// and no run waits for a person.
#include "E2eSession.h"

#include <QFile>

namespace {

class BatchE2e : public E2eTest
{
protected:
    static E2eOptions WithFiles()
    {
        E2eOptions o;
        o.files[QStringLiteral("data.bin")] = QByteArray(4096, '\0');
        o.files[QStringLiteral("ok.bt")] = "Printf(\"magic %d\\n\", 42);\n";
        o.files[QStringLiteral("bad.bt")] = "int a = ;\n";
        // A large array of a struct whose size depends on its data asks
        // whether its optimisation may be trusted.
        o.files[QStringLiteral("array.bt")] =
            "struct REC { uchar kind; if (kind == 1) uchar extra; };\n"
            "REC r[4000];\n"
            "Printf(\"records %d\\n\", 4000);\n";
        o.args = QStringList{QStringLiteral("data.bin")};
        return o;
    }
};

TEST_F(BatchE2e, RunsBesideAnOpenWindowReportOnTheirOwnStreams)
{
    E2eSession s(WithFiles());
    ASSERT_TRUE(s.started()) << s.error();
    const QString windowTitle = s.activeTitle();

    E2eBatchResult r = s.runBatch({QStringLiteral("-noui"), QStringLiteral("data.bin"),
                                   QStringLiteral("-template:ok.bt"), QStringLiteral("-exit")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("magic 42\n")) << r.out.toStdString();

    r = s.runBatch({QStringLiteral("-noui"), QStringLiteral("data.bin"),
                    QStringLiteral("-template:bad.bt"), QStringLiteral("-exit")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.exitCode, -1) << "the run did not end";
    EXPECT_TRUE(r.err.contains("*ERROR Line 1")) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains("*ERROR")) << r.out.toStdString();

    // Neither run was handed to the window: it opened no page for them and
    // no question of theirs came up in it.
    EXPECT_EQ(s.windowTitles(), QStringList{windowTitle});
    EXPECT_TRUE(s.running());
}

TEST_F(BatchE2e, FailedArgumentsEndTheRunWithACodeAndOneLine)
{
    E2eSession s(WithFiles());
    ASSERT_TRUE(s.started()) << s.error();
    for (const char *argument : {"missing.bin", "-bogus"}) {
        const E2eBatchResult r = s.runBatch({QStringLiteral("-noui"), QString::fromLatin1(argument)});
        EXPECT_NE(r.exitCode, 0) << argument;
        EXPECT_NE(r.exitCode, -1) << argument << " did not end";
        EXPECT_EQ(r.err.trimmed().count('\n'), 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(argument)) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(s.file(QStringLiteral("missing.bin"))));
}

TEST_F(BatchE2e, TheOptimisedArrayQuestionBecomesAWarningLine)
{
    E2eSession s(WithFiles());
    ASSERT_TRUE(s.started()) << s.error();
    const QStringList titles = s.windowTitles();
    // With an X server at hand the run still shows nothing and asks nobody.
    const E2eBatchResult r =
        s.runBatch({QStringLiteral("-noui"), QStringLiteral("data.bin"),
                    QStringLiteral("-template:array.bt"), QStringLiteral("-exit")},
                   20000);
    ASSERT_NE(r.exitCode, -1) << "the run waited for a person";
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("records 4000\n")) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains("*WARNING Line 2: Template 'array.bt' has detected that optimizing "
                               "an array of structures may cause incorrect results."))
        << r.err.toStdString();
    EXPECT_EQ(s.windowTitles(), titles);
}

} // namespace
