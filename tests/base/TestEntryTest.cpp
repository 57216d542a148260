// The shared test entry: a test process and every test process it starts
// leave nothing in the temporary folder, also when the started ones end
// without cleaning up (a death test, a child that ends through _exit).
#include "TestUtil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>

namespace {

const char *const kRole = "ORVO_TEST_ENTRY_ROLE";

QProcess *StartSelf(const QString &role, const QString &tempFolder = QString())
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRole), role);
    if (!tempFolder.isEmpty())
        env.insert(QStringLiteral("TMPDIR"), tempFolder);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(QCoreApplication::applicationFilePath(),
             {QStringLiteral("--gtest_filter=TestEntry.ChildrenEndingWithoutCleanUp")});
    return p;
}

} // namespace

// Runs only as the child of the test below: a death test, and a process of
// its own that ends through _exit.
TEST(TestEntry, ChildrenEndingWithoutCleanUp)
{
    const QByteArray role = qgetenv(kRole);
    if (role.isEmpty())
        GTEST_SKIP() << "runs as the child of TestEntry.TestProcessesLeaveNothingBehind";
    if (role == "exit")
        std::_Exit(0);
    EXPECT_DEATH(std::abort(), "");
    std::unique_ptr<QProcess> child(StartSelf(QStringLiteral("exit")));
    ASSERT_TRUE(child->waitForFinished(60000));
}

TEST(TestEntry, TestProcessesLeaveNothingBehind)
{
    orvotest::TempDir temp;
    std::unique_ptr<QProcess> parent(StartSelf(QStringLiteral("parent"), temp.path()));
    ASSERT_TRUE(parent->waitForFinished(120000));
    const QByteArray output = parent->readAll();
    ASSERT_EQ(parent->exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test.")) << output.toStdString();
    const QStringList left =
        QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}
