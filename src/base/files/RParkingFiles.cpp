/*
 * Names, registers and cleans up parking temporary files, whose names carry the id of the process
 * that made them. A file is registered by a symbolic link with the same name in a private "Parked"
 * folder under the temp folder. RemoveStale first walks those links, then scans the temp folder
 * and any extra folders for unregistered files. A file is removed only when its process no longer
 * exists and the file is this user's regular file. An exclusive non-blocking flock on it must also
 * succeed, so a process holding the lock from Lock keeps its file.
 */
#include "base/files/RParkingFiles.h"

// Ahead of <unistd.h> in a unity build: its R_OK macro would hide the result code.
#include "base/Types.h"

#include "base/files/RFileUtils.h"
#include "base/files/RFolders.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RParkingFiles {

void (*StepHook)(const char *step) = nullptr;

static const QRegularExpression &NamePattern()
{
    // Group 1 is the process id, which IsParkingName reads.
    static const QRegularExpression pattern(
        QStringLiteral("^OrvoPark-([0-9]{1,10})-[0-9]+\\.tmp$"));
    return pattern;
}

static QString FileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// For folder "/tmp/x" and pid 4321 the result is "/tmp/x/" + prefix + "-4321-" + a random number
// below 0x7fffffff + ".tmp". Nothing is created here, and an empty folder gives a bare name.
QString MakeName(const QString &folder)
{
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + QStringLiteral("OrvoPark-") + QString::number(long(::getpid())) +
           QLatin1Char('-') + QString::number(QRandomGenerator::global()->bounded(0x7fffffff)) +
           QStringLiteral(".tmp");
}

bool IsParkingName(const QString &path, long *pid)
{
    const QRegularExpressionMatch match = NamePattern().match(FileNameOf(path));
    if (!match.hasMatch())
        return false;
    bool ok = false;
    const long number = match.captured(1).toLong(&ok);
    // Rejects a number that does not fit a long, and a pid of 0.
    if (!ok || number <= 0)
        return false;
    if (pid)
        *pid = number;
    return true;
}

// Both the temp folder and its "Parked" subfolder must pass EnsurePrivateFolder. This runs on
// every Register, Unregister and RemoveStale call.
QString RegistryFolder()
{
    QString temp;
    if (ExpandPathVariables(GetTempDir(true, false), temp) != 0 || temp.isEmpty())
        return QString();
    if (!EnsurePrivateFolder(temp))
        return QString();
    const QString folder = temp + QStringLiteral("Parked/");
    return EnsurePrivateFolder(folder) ? folder : QString();
}

void Register(const QString &path)
{
    const QString registry = RegistryFolder();
    if (registry.isEmpty() || !IsParkingName(path))
        return;
    // The link target is made absolute so it still resolves from inside the registry. If an entry
    // with this name already exists, symlink fails and the entry is left as it is.
    const QString absolute =
        QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    // Best effort: a missing entry only means the file is not found later.
    if (::symlink(QFile::encodeName(absolute).constData(),
                  QFile::encodeName(registry + FileNameOf(path)).constData()) != 0) {
    }
}

void Unregister(const QString &path)
{
    const QString registry = RegistryFolder();
    if (!registry.isEmpty() && IsParkingName(path))
        ::unlink(QFile::encodeName(registry + FileNameOf(path)).constData());
}

bool Lock(int fd)
{
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

static bool ProcessIsGone(long pid)
{
    // Signal 0 only probes for the process. EPERM means it exists under another user, so it counts
    // as alive.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Removes one stale parking file; false when it must stay (in use, not this
// user's, or not what its entry says).
static bool RemoveIfStale(const QByteArray &target, const QString &entryName)
{
    long pid = 0;
    // The target's file name must equal the entry name, so a link cannot direct removal at an
    // unrelated file.
    if (FileNameOf(QFile::decodeName(target)) != entryName || !IsParkingName(entryName, &pid))
        return false;
    const int fd = ::open(target.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT; // gone already: only the entry is left
    struct stat opened, named;
    bool removed = false;
    // After locking, the name is looked up again and must still refer to the opened inode.
    // Otherwise the file may have been replaced in between, and it is kept.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
        Lock(fd) && ::lstat(target.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino)
        removed = ::unlink(target.constData()) == 0;
    ::close(fd);
    return removed;
}

// A parking file found by name in a folder: removed when its process is
// gone and nobody holds it.
static int RemoveStaleIn(const QString &folder, const QString &registry)
{
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    int removed = 0;
    const QStringList names =
        QDir(base).entryList({QStringLiteral("OrvoPark-*.tmp")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        long pid = 0;
        // The own process and processes that still exist are skipped.
        if (!IsParkingName(name, &pid) || pid == long(::getpid()) || !ProcessIsGone(pid))
            continue;
        // A registered file is the registry's to remove with its entry.
        if (IsSymLink(registry + name))
            continue;
        if (RemoveIfStale(QFile::encodeName(base + name), name))
            ++removed;
    }
    return removed;
}

int RemoveStale(const QStringList &extraFolders)
{
    const QString registry = RegistryFolder();
    if (registry.isEmpty())
        return 0;
    int removed = 0;
    const QStringList entries =
        QDir(registry).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &name : entries) {
        long pid = 0;
        const QByteArray entry = QFile::encodeName(registry + name);
        if (!IsParkingName(name, &pid) || pid == long(::getpid()) || !ProcessIsGone(pid))
            continue;
        char buffer[4096];
        const ssize_t n = ::readlink(entry.constData(), buffer, sizeof buffer - 1);
        // readlink does not end the text with a null, so the QByteArray takes exactly n bytes.
        if (n <= 0)
            continue;
        const QByteArray target(buffer, int(n));
        struct stat st;
        const bool exists = ::lstat(target.constData(), &st) == 0;
        // A dangling entry gets unlinked without raising the count; only parking files that are
        // actually removed are counted.
        if (exists && !RemoveIfStale(target, name))
            continue;
        if (exists)
            ++removed;
        ::unlink(entry.constData());
    }
    QStringList folders{GetTempDir(true, false)};
    folders += extraFolders;
    // Duplicates are judged by exact text, so "a" and "a/" are both scanned.
    folders.removeDuplicates();
    for (const QString &folder : folders) {
        QString expanded;
        if (!folder.isEmpty() && ExpandPathVariables(folder, expanded) == 0 && !expanded.isEmpty())
            removed += RemoveStaleIn(expanded, registry);
    }
    return removed;
}

} // namespace RParkingFiles
