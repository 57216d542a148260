// Shared test entry: one Qt application object of the flavour the folder
// needs, and a private HOME and XDG tree so no test touches real settings.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#if defined(ORVO_TEST_APP_WIDGETS)
#include <QApplication>
using TestApp = QApplication;
#elif defined(ORVO_TEST_APP_GUI)
#include <QGuiApplication>
using TestApp = QGuiApplication;
#else
using TestApp = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/orvo-test-home-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QByteArray h = home.path().toLocal8Bit();
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (h + "/.cache").constData(), 1);
    setenv("XDG_STATE_HOME", (h + "/.local/state").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (h + "/run").constData(), 1);
    QDir().mkpath(home.path() + QStringLiteral("/run"));
    QFile::setPermissions(home.path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The temporary folder is inside the home: what the tests leave there,
    // and the homes of the test processes they start (death tests, children
    // that are killed or end through _exit and never clean up), go with it.
    // What a failed case keeps to be looked at goes to the first test
    // process's temporary folder instead.
    setenv("ORVO_TEST_KEEP_DIR", QFile::encodeName(QDir::tempPath()).constData(), 0);
    QDir().mkpath(home.path() + QStringLiteral("/tmp"));
    setenv("TMPDIR", (h + "/tmp").constData(), 1);
#ifdef ORVO_SOURCE_DIR_DEFAULT
    // Fixtures beside the tests are found from any working folder.
    setenv("ORVO_SOURCE_DIR", ORVO_SOURCE_DIR_DEFAULT, 0);
#endif
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
#ifdef ORVO_TEST_OFFSCREEN_CONFIG
    // A folder whose windows need a desktop-sized screen gets one.
    if (qstrcmp(getenv("QT_QPA_PLATFORM"), "offscreen") == 0)
        setenv("QT_QPA_PLATFORM", "offscreen:configfile=" ORVO_TEST_OFFSCREEN_CONFIG, 1);
#endif

    ::testing::InitGoogleTest(&argc, argv);
    // Qt starts threads; forked death tests must re-execute the binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestApp app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvo Editor"));
    return RUN_ALL_TESTS();
}
