/*
 * Tests for process and system helpers: splitting argument text, running programs, reading the
 * environment, the clock, random numbers, rounding and the root check. RunAsAdministrator is run
 * with real tools, either waiting for the exit code or detached, to show that argument text is
 * split without a shell, that the working folder is honoured and that a failed start reports -1.
 * The administrator mode may only run this application's own executable.
 */
#include "base/files/RSystemUtils.h"

#include "TestUtil.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

TEST(SystemUtils, SplitArguments)
{
    struct Case
    {
        const char *text;
        QStringList args;
    };
    // Words split on whitespace, and quotes group words only around a whole token. A quoted token
    // without a space, quotes inside a word and an unclosed quote all stay as written. Shell
    // characters get no special meaning.
    const Case cases[] = {
        {"a  b", {"a", "b"}},
        {"'x y' z", {"x y", "z"}},
        {"'xy'", {"'xy'"}},
        {"", {}},
        {"   ", {}},
        {"-c \"exit 7\"", {"-c", "exit 7"}},
        {"pre\"a b\"post x", {"pre\"a b\"post", "x"}},
        {"\"it's here\" 'say \"hi\"'", {"it's here", "say \"hi\""}},
        {"\"unclosed a b", {"\"unclosed a b"}},
        {"a;b $(rm) `x`", {"a;b", "$(rm)", "`x`"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitArguments(c.text), c.args) << c.text;
}

TEST(SystemUtils, RunWaitsWithArgumentVector)
{
    ORVO_REQUIRE_TOOL("sh");
    int code = 99;
    // Waiting mode returns 0 once the program has run and puts its exit status into code.
    EXPECT_EQ(RunAsAdministrator("sh", "-c 'exit 7'", QString(), true, &code), 0);
    EXPECT_EQ(code, 7);

    // Shell characters in the argument text reach the program as they are.
    ORVO_REQUIRE_TOOL("test");
    // test compares the two strings literally and exits 0. A shell would have split at ";" and run
    // the $(false) part.
    EXPECT_EQ(RunAsAdministrator("test", "a;$(false) = a;$(false)", QString(), true, &code), 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(RunAsAdministrator("test", "a = b", QString(), true, &code), 0);
    EXPECT_EQ(code, 1);

    // The working folder is used.
    orvotest::TempDir tmp;
    QFile marker(tmp.file("here"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // "here" is a relative name, so test finds it only if the program runs in the given folder.
    EXPECT_EQ(RunAsAdministrator("test", "-e here", tmp.path(), true, &code), 0);
    EXPECT_EQ(code, 0);

    // A program that cannot start is a failure, not an exit code of 0.
    code = 5;
    // code is set to 5 beforehand, so the -1 it gets shows that a start failure overwrites it.
    EXPECT_EQ(RunAsAdministrator("/nonexistent/program", "", QString(), true, &code), -1);
    EXPECT_EQ(code, -1);
}

TEST(SystemUtils, DetachedAndAdministratorModes)
{
    ORVO_REQUIRE_TOOL("true");
    // Detached mode returns 0 when the program starts and -1 when it cannot.
    EXPECT_EQ(RunAsAdministrator("true", "", QString(), false), 0);
    EXPECT_EQ(RunAsAdministrator("/nonexistent/program", "", QString(), false), -1);
    // Only our own executable may be run with administrator rights.
    EXPECT_EQ(RunAsAdministrator("/bin/sh", "-c id", QString(), false, nullptr, true), -1);
    if (!orvotest::HaveTool("pkexec")) {
        // Without pkexec even the application's own executable cannot be raised, so the call
        // fails.
        EXPECT_EQ(RunAsAdministrator(QCoreApplication::applicationFilePath(), "--help", QString(),
                                     false, nullptr, true),
                  -1);
    }
}

TEST(SystemUtils, EnvironmentClockAndNumbers)
{
    QStringList env;
    setenv("ORVO_T_ENV", "v=1", 1);
    setenv("ORVO_T_EMPTY", "", 1);
    unsetenv("ORVO_T_UNSET");
    // A variable is added as NAME=value, keeping an "=" in the value. Empty and unset variables
    // are skipped.
    AddEnvironmentVariable(env, "ORVO_T_ENV");
    AddEnvironmentVariable(env, "ORVO_T_EMPTY");
    AddEnvironmentVariable(env, "ORVO_T_UNSET");
    EXPECT_EQ(env, QStringList({"ORVO_T_ENV=v=1"}));

    Rint64 t0 = GetElapsedMs();
    SleepMs(20);
    // One millisecond of slack covers rounding in the clock.
    EXPECT_GE(GetElapsedMs() - t0, 19);
    SeedRandom();
    for (int i = 0; i < 100; ++i) {
        // RandomInt(7) must stay in the range 0 to 6.
        int r = RandomInt(7);
        EXPECT_TRUE(r >= 0 && r < 7);
    }
    EXPECT_GT(GetPhysicalMemorySize(), Rint64(64) << 20);
    EXPECT_TRUE(GetCurrentDateTime().isValid());

    EXPECT_EQ(Min(-5, 3), -5);
    // Min and Max take mixed argument types; the larger 64-bit value comes back unchanged.
    EXPECT_EQ(Max(Rint64(1) << 40, 3), Rint64(1) << 40);
}

TEST(SystemUtils, RoundToIntHalvesGoUpAndRootIsTheEffectiveUser)
{
    const struct
    {
        double x;
        int want;
    } cases[] = {{2.5, 3}, {-2.5, -2}, {2.4999, 2}, {-0.5, 0}, {-0.51, -1}, {0.0, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(RoundToInt(c.x), c.want) << c.x;
    // The check is on the effective user id, not the real one.
    EXPECT_EQ(IsRoot(), geteuid() == 0);
}
