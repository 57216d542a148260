/*
 * Exercises RunProcessWait and StartSelfElevated against real system tools. RunProcessWait is
 * expected to return 0 and store the child's exit status through the pointer when the child
 * finishes. It is expected to return -1 when the program cannot start, is still running at the
 * millisecond limit, or dies by a signal. StartSelfElevated is expected to refuse, with -1, any
 * program other than the test's own executable.
 */
#include "platform/RProcess.h"

#include "TestUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(Process, ChildReturnsItsExitCode)
{
    ORVO_REQUIRE_TOOL("sh");
    int code = 0;
    // Exit 42 shows that the return value only says the run completed, while the child's own
    // status comes back through the pointer.
    EXPECT_EQ(RPlatform::RunProcessWait("sh", {"-c", "exit 42"}, QString(), 10000, &code), 0);
    EXPECT_EQ(code, 42);
    // One argument stays one argument, spaces and quotes included.
    EXPECT_EQ(RPlatform::RunProcessWait("sh", {"-c", "test \"$1\" = 'a b;c'", "x", "a b;c"},
                                        QString(), 10000, &code),
              0);
    // The script compares $1 with the literal text, and "x" fills $0, so a status of 0 proves the
    // fourth list element arrived as one argument.
    EXPECT_EQ(code, 0);
}

TEST(Process, ChildRunsInTheGivenFolderWithNoInput)
{
    ORVO_REQUIRE_TOOL("sh");
    orvotest::TempDir dir;
    // Starting at -5 proves that the 0 checked below was written by the call.
    int code = -5;
    EXPECT_EQ(
        RPlatform::RunProcessWait("sh", {"-c", "pwd -P > here.txt"}, dir.path(), 10000, &code), 0);
    EXPECT_EQ(code, 0);
    QFile here(dir.file(QStringLiteral("here.txt")));
    ASSERT_TRUE(here.open(QIODevice::ReadOnly));
    // The canonical path is compared because pwd -P prints the physical folder, and the temporary
    // path may pass through a link.
    EXPECT_EQ(QString::fromLocal8Bit(here.readAll()).trimmed(),
              QFileInfo(dir.path()).canonicalFilePath());
    // Reading its input ends at once instead of waiting for the time limit.
    ORVO_REQUIRE_TOOL("cat");
    EXPECT_EQ(RPlatform::RunProcessWait("cat", {}, QString(), 10000, &code), 0);
    EXPECT_EQ(code, 0);
}

TEST(Process, FailuresAreNotReportedAsSuccess)
{
    ORVO_REQUIRE_TOOL("sleep");
    int code = 0;
    EXPECT_EQ(RPlatform::RunProcessWait("/nonexistent/x", {}, QString(), 1000, &code), -1);
    EXPECT_EQ(code, -1);
    // Still running at the time limit: killed and reported as failure.
    EXPECT_EQ(RPlatform::RunProcessWait("sleep", {"30"}, QString(), 200, &code), -1);
    ORVO_REQUIRE_TOOL("sh");
    // The shell kills itself with a signal, so there is no exit status, and the test expects this
    // to count as failure.
    EXPECT_EQ(RPlatform::RunProcessWait("sh", {"-c", "kill -9 $$"}, QString(), 10000, &code), -1);
}

TEST(Process, ElevationRunsOnlyOurOwnExecutable)
{
    EXPECT_EQ(RPlatform::StartSelfElevated("/bin/sh", {"-c", "id"}, QString()), -1);
    EXPECT_EQ(RPlatform::StartSelfElevated(QString(), {}, QString()), -1);
    // The own-executable case is checked only when no pkexec is found, so the test never starts a
    // real elevation.
    if (RPlatform::PkexecPath().isEmpty()) {
        EXPECT_EQ(
            RPlatform::StartSelfElevated(QCoreApplication::applicationFilePath(), {}, QString()),
            -1);
    }
}
