// The start-up order as the running program prints it, and the hand-over of
// a second start to the running instance.
#include "AppTestUtil.h"
#include "TestUtil.h"
#include "app/RInstanceChannel.h"
#include "base/files/RFolders.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QThread>

static const QStringList kAllSteps = {
    QStringLiteral("OrvoEditor Startup"),    QStringLiteral("-Initializing..."),
    QStringLiteral("-CreateConfig..."),      QStringLiteral("-ReadStartup..."),
    QStringLiteral("-CreateApplication..."), QStringLiteral("-Platform:'offscreen'"),
    QStringLiteral("-InstallFonts..."),      QStringLiteral("-CheckRunning..."),
    QStringLiteral("-Style:'QFusionStyle'"), QStringLiteral("-InitCodecs..."),
    QStringLiteral("-InitHelp..."),          QStringLiteral("-SplashScreen..."),
    QStringLiteral("-CreateWindow..."),      QStringLiteral("-ReadConfig..."),
    QStringLiteral("-InitApplication..."),   QStringLiteral("-StartupPage..."),
    QStringLiteral("-CommandLine..."),
};

TEST(ProgramStartup, DebugNoUiPrintsTheStepsInOrderAndEnds)
{
    ORVO_REQUIRE_PROGRAM();
    auto r = apptest::Run({QStringLiteral("-debug"), QStringLiteral("-noui")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kAllSteps);

    // Any case of "-noui"; "-resetall" (exact) drops the start-up read.
    r = apptest::Run(
        {QStringLiteral("-NoUI"), QStringLiteral("-debug"), QStringLiteral("-resetall")});
    EXPECT_EQ(r.exitCode, 0);
    QStringList expected = kAllSteps;
    expected.removeAll(QStringLiteral("-ReadStartup..."));
    EXPECT_EQ(r.out, expected);

    r = apptest::Run(
        {QStringLiteral("-debug"), QStringLiteral("-noui"), QStringLiteral("-RESETALL")});
    EXPECT_EQ(r.out, kAllSteps);
}

TEST(ProgramStartup, WithoutDebugNothingIsPrinted)
{
    ORVO_REQUIRE_PROGRAM();
    const auto r = apptest::Run({QStringLiteral("-noui")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.isEmpty()) << r.out.join(QLatin1Char('|')).toStdString();
}

TEST(ProgramStartup, ExitEndsAfterTheCommandLineWithTheExitCode)
{
    ORVO_REQUIRE_PROGRAM();
    // Not in no-user-interface mode: without "-exit" this would run the loop.
    const auto r = apptest::Run({QStringLiteral("-debug"), QStringLiteral("-exit")});
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_FALSE(r.out.isEmpty());
    EXPECT_EQ(r.out.last(), QStringLiteral("-CommandLine..."));
    const auto r2 = apptest::Run({QStringLiteral("-exitnoerrors")});
    EXPECT_EQ(r2.exitCode, 0);
}

// Waits until the child printed a line, collecting its output.
static bool WaitForLine(QProcess &p, QStringList &lines, const QString &line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QByteArray pending;
    while (!deadline.hasExpired()) {
        if (lines.contains(line))
            return true;
        if (p.state() == QProcess::NotRunning && !p.bytesAvailable())
            return false;
        p.waitForReadyRead(100);
        pending += p.readAllStandardOutput();
        int nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            lines << QString::fromUtf8(pending.left(nl));
            pending.remove(0, nl + 1);
        }
    }
    return lines.contains(line);
}

TEST(ProgramStartup, AStartTheLockHolderDoesNotAnswerRunsOnItsOwn)
{
    // The lock is held (by this process) but nobody listens on the socket:
    // the start says so and carries out its arguments itself, instead of
    // ending as if it had handed them over.
    ORVO_REQUIRE_PROGRAM();
    const QString lockPath = InstanceLockPath();
    ASSERT_FALSE(lockPath.isEmpty());
    QLockFile held(lockPath);
    ASSERT_TRUE(held.tryLock(0));
    const auto r = apptest::Run({QStringLiteral("-debug"), QStringLiteral("-exit")}, 60000);
    held.unlock();
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("did not answer; opening a new window")) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("AlreadyRunning")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("-Style:'QFusionStyle'")) ||
                r.out.contains(QStringLiteral("-InitCodecs...")))
        << r.out.join(QLatin1Char('|')).toStdString();
}

TEST(ProgramStartup, SecondStartHandsItsArgumentsToTheRunningInstance)
{
    ORVO_REQUIRE_PROGRAM();
    orvotest::TempDir work;
    QProcess first;
    apptest::PrepareChild(first);
    first.setArguments({QStringLiteral("-debug")});
    first.start();
    QStringList firstLines;
    ASSERT_TRUE(WaitForLine(first, firstLines, QStringLiteral("Finished Startup"), 30000))
        << firstLines.join(QLatin1Char('|')).toStdString();

    // The file exists: a missing one would be met by the create question.
    {
        QFile one(QDir(work.path()).filePath(QStringLiteral("one.bin")));
        ASSERT_TRUE(one.open(QIODevice::WriteOnly));
    }
    // "-foo" is warned about, silently here: a box would wait for a user.
    const auto second = apptest::Run({QStringLiteral("-debug"), QStringLiteral("-nowarnings"),
                                      QStringLiteral("one.bin"), QStringLiteral("-foo"),
                                      QStringLiteral("-exit")},
                                     30000, work.path());
    EXPECT_EQ(second.exitCode, 0);
    ASSERT_FALSE(second.out.isEmpty());
    EXPECT_EQ(second.out.last(), QStringLiteral("AlreadyRunning"));
    // It ends before any style, codec or window.
    EXPECT_FALSE(second.out.contains(QStringLiteral("-Style:'QFusionStyle'")));

    // The running instance got "-raise" first, then every argument in order,
    // file names made absolute; "-exit" then ended it with code 0.
    ASSERT_TRUE(WaitForLine(first, firstLines, QStringLiteral("-Argument:'-exit'"), 30000))
        << firstLines.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_EQ(first.exitCode(), 0);
    QStringList received;
    for (const QString &l : firstLines)
        if (l.startsWith(QLatin1String("-Argument:")))
            received << l;
    const QString abs = QDir(work.path()).absoluteFilePath(QStringLiteral("one.bin"));
    EXPECT_EQ(
        received,
        (QStringList{QStringLiteral("-Argument:'-raise'"), QStringLiteral("-Argument:'-debug'"),
                     QStringLiteral("-Argument:'-nowarnings'"),
                     QStringLiteral("-Argument:'%1'").arg(QDir::cleanPath(abs)),
                     QStringLiteral("-Argument:'-foo'"), QStringLiteral("-Argument:'-exit'")}));

    // The lock went with the first instance: a new start runs on its own.
    const auto third = apptest::Run({QStringLiteral("-debug"), QStringLiteral("-noui")});
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_TRUE(third.out.contains(QStringLiteral("-CommandLine...")));
}

TEST(ProgramStartup, ResetAllMovesTheConfigurationAside)
{
    ORVO_REQUIRE_PROGRAM();
    const QString dir = GetConfigDir(true);
    ASSERT_FALSE(dir.isEmpty());
    QDir().mkpath(dir);
    const QString cfg = dir + QStringLiteral("OrvoEditor170.cfg");
    {
        QFile f(cfg);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a configuration");
    }
    const auto r = apptest::Run({QStringLiteral("-noui"), QStringLiteral("-resetall")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_FALSE(QFile::exists(cfg));
    QFile aside(cfg + QStringLiteral(".old"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("not a configuration"));
}

// Starts the program and waits until its window is up.
static bool StartWindow(QProcess &p, QStringList &lines, const QStringList &args)
{
    apptest::PrepareChild(p);
    p.setArguments(QStringList{QStringLiteral("-debug")} + args);
    p.start();
    return WaitForLine(p, lines, QStringLiteral("Finished Startup"), 30000);
}

TEST(ProgramStartup, WaitReturnsWhenTheRunningInstanceClosesTheDocument)
{
    ORVO_REQUIRE_PROGRAM();
    orvotest::TempDir work;
    const QString file = QDir(work.path()).filePath(QStringLiteral("edit.bin"));
    ASSERT_TRUE(orvotest::WriteBytes(file, "data"));
    QProcess first;
    QStringList firstLines;
    ASSERT_TRUE(StartWindow(first, firstLines, {})) << firstLines.join('|').toStdString();

    QProcess waiting;
    apptest::PrepareChild(waiting, work.path());
    waiting.setArguments({QStringLiteral("-wait"), QStringLiteral("edit.bin")});
    waiting.start();
    ASSERT_TRUE(waiting.waitForStarted(10000));
    ASSERT_TRUE(WaitForLine(first, firstLines,
                            QStringLiteral("-Argument:'%1'").arg(QDir::cleanPath(file)), 30000));
    // The document stays open: the second start keeps waiting.
    EXPECT_FALSE(waiting.waitForFinished(1500));

    // Another start closes the page in the running instance.
    const auto closer = apptest::Run({QStringLiteral("-close")});
    EXPECT_EQ(closer.exitCode, 0);
    ASSERT_TRUE(waiting.waitForFinished(30000));
    EXPECT_EQ(waiting.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(waiting.exitCode(), 0);

    apptest::Run({QStringLiteral("-exit")});
    EXPECT_TRUE(first.waitForFinished(30000));
}

TEST(ProgramStartup, WaitAloneOpensItsOwnWindowOnceTheOldInstanceQuits)
{
    ORVO_REQUIRE_PROGRAM();
    QProcess first;
    QStringList firstLines;
    ASSERT_TRUE(StartWindow(first, firstLines, {})) << firstLines.join('|').toStdString();

    // A restart: "-wait" naming no document while the old instance holds the lock.
    QProcess restart;
    QStringList restartLines;
    apptest::PrepareChild(restart);
    restart.setArguments({QStringLiteral("-debug"), QStringLiteral("-wait")});
    restart.start();
    ASSERT_TRUE(restart.waitForStarted(10000));
    QThread::msleep(500);
    // The old instance quits as a restart makes it quit.
    apptest::Run({QStringLiteral("-exit")});
    ASSERT_TRUE(first.waitForFinished(30000));
    ASSERT_TRUE(WaitForLine(restart, restartLines, QStringLiteral("Finished Startup"), 30000))
        << restartLines.join('|').toStdString();
    EXPECT_FALSE(restartLines.contains(QStringLiteral("AlreadyRunning")));

    const auto bye = apptest::Run({QStringLiteral("-exit")});
    EXPECT_EQ(bye.exitCode, 0);
    EXPECT_TRUE(restart.waitForFinished(30000));
}
