/*
 * Prepares one process for a fuzz harness and serves the files each input uses. Init picks
 * /dev/shm when it exists, or the temporary path otherwise, as the base. It sweeps away folders of
 * ended runs, makes a private home there, points HOME and the XDG variables at it, and creates the
 * Qt application object and a scratch subfolder. Path, Write, Read and EndInput all build on
 * gScratch, so they work only after Init has run. EndInput deletes the scratch files between
 * inputs, and Broken prints a message and aborts. The home folder goes away at normal exit through
 * an atexit hook.
 */
#include "FuzzSupport.h"

#include "base/threads/RProgress.h"
#include "base/threads/RUiHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace orvofuzz {

// Created once by Init and deleted by RemoveOwnFolder, whose QTemporaryDir destructor removes the
// folder it made.
static QTemporaryDir *gHome = nullptr;
// Stays empty until Init runs, so Path would then yield names rooted at "/".
static QString gScratch;

// Folders are named "orvo-fuzz-<pid>-XXXXXX". A harness removes its own when
// it exits; one that crashed, timed out or was a job of a fork run cannot,
// so each start removes those whose process is gone.
static void RemoveFoldersOfEndedRuns(const QString &base)
{
    static const QRegularExpression pattern(QStringLiteral("^orvo-fuzz-([0-9]+)-"));
    const QStringList names = QDir(base).entryList({QStringLiteral("orvo-fuzz-*")},
                                                   QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        // For "orvo-fuzz-4312-aB9xQz" this gives 4312. A number too large to convert gives 0,
        // which the pid > 0 test then skips.
        const pid_t pid = pid_t(match.captured(1).toLong());
        // Only ESRCH, meaning no such process, counts as ended. A live process of another user
        // fails with EPERM, so its folder is kept.
        if (pid > 0 && pid != getpid() && kill(pid, 0) != 0 && errno == ESRCH)
            QDir(base + QLatin1Char('/') + name).removeRecursively();
    }
}

// Runs through atexit, so abort() in Broken skips it and leaves the folder for the sweep at the
// next start.
static void RemoveOwnFolder()
{
    delete gHome;
    gHome = nullptr;
}

void Init(int *argc, char ***argv)
{
    // Private folders for the settings, caches and temporary files, on a
    // memory file system when there is one.
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    RemoveFoldersOfEndedRuns(base);
    // QTemporaryDir replaces XXXXXX with random characters, and the pid before it is what the
    // sweep reads back.
    gHome = new QTemporaryDir(base + QStringLiteral("/orvo-fuzz-%1-XXXXXX").arg(getpid()));
    std::atexit(&RemoveOwnFolder);
    const QByteArray home = gHome->path().toLocal8Bit();
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").constData(), 1);
    // Lets Qt run with no display.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QDir().mkpath(gHome->path() + QStringLiteral("/run"));
    QDir().mkpath(gHome->path() + QStringLiteral("/scratch"));
    gScratch = gHome->path() + QStringLiteral("/scratch");
    // QCoreApplication keeps references to argc and argv, so they are static and outlive it. The
    // harness's own arguments are not passed, so fuzzer flags never reach Qt.
    static int qtArgc = 1;
    static char name[] = "orvo-fuzz";
    static char *qtArgv[] = {name, nullptr};
    // Never deleted, so the application object lasts for the whole process.
    new QCoreApplication(qtArgc, qtArgv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvo Editor"));
    RProgress::CreateAll();
    (void)argc;
    (void)argv;
}

QString Scratch()
{
    return gScratch;
}

QString Path(const QString &name)
{
    return gScratch + QLatin1Char('/') + name;
}

QString Write(const QString &name, const uint8_t *data, size_t size)
{
    return Write(name, QByteArray(reinterpret_cast<const char *>(data), int(size)));
}

QString Write(const QString &name, const QByteArray &bytes)
{
    const QString path = Path(name);
    QFile file(path);
    // A short or failed write aborts rather than running the harness on a partial input.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        Broken("cannot write the input to the scratch folder");
    return path;
}

QByteArray Read(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so it compares equal to an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void EndInput()
{
    // Only files are removed, hidden ones included; subfolders stay.
    QDir scratch(gScratch);
    for (const QString &name :
         scratch.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        scratch.remove(name);
}

[[noreturn]] void Broken(const char *what)
{
    fprintf(stderr, "PROPERTY BROKEN: %s\n", what);
    fflush(stderr);
    abort();
}

} // namespace orvofuzz
