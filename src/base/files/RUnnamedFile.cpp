#include "base/files/RUnnamedFile.h"

// Ahead of <unistd.h> in a unity build: its R_OK macro would hide the result code.
#include "base/Types.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RUnnamedFile {

static bool gNamedOnly = false;

void SetNamedOnly(bool namedOnly)
{
    gNamedOnly = namedOnly;
}

static QString WithSlash(const QString &folder)
{
    if (folder.isEmpty())
        return QStringLiteral("/");
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString RandomTempName(const QString &folder)
{
    return WithSlash(folder) + QStringLiteral("Orvo") +
           QString::number(QRandomGenerator::global()->bounded(10000)) + QStringLiteral(".tmp");
}

int Create(const QString &folder, QString *fallbackPath)
{
    if (fallbackPath)
        fallbackPath->clear();
    const QByteArray dir = QFile::encodeName(WithSlash(folder));
    // Naming the file later goes through /proc (see LinkDescriptor).
    static const bool procFds = ::access("/proc/self/fd", X_OK) == 0;
    const bool canName = procFds && !gNamedOnly;
    int fd = canName ? ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600) : -1;
    if (fd >= 0)
        return fd;
    // Only a file system without unnamed files falls back; a missing folder
    // or a refusal is the answer for named files too.
    if (!fallbackPath || (canName && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return -1;
    for (int tries = 0; tries < 100; ++tries) {
        const QString name = RandomTempName(folder);
        fd = ::open(QFile::encodeName(name).constData(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *fallbackPath = name;
            return fd;
        }
        if (errno != EEXIST)
            break;
    }
    return -1;
}

// Removes a name without disturbing the errno of the failure that led here.
static void Unlink(const QByteArray &path)
{
    const int saved = errno;
    ::unlink(path.constData());
    errno = saved;
}

// Names the unnamed file of fd; EEXIST when the name is taken.
static int LinkDescriptor(int fd, const QByteArray &name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int error = errno;
    // Without /proc the descriptor itself can be linked (by a privileged user).
    if (error == ENOENT && ::linkat(fd, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
        return 0;
    return error == ENOENT ? errno : error;
}

// Gives the file a name: the target's, or a temporary one renamed over it.
static bool Name(int fd, const QString &fallbackPath, const QString &target)
{
    const QByteArray targetPath = QFile::encodeName(target);
    if (!fallbackPath.isEmpty()) {
        const QByteArray temp = QFile::encodeName(fallbackPath);
        if (::rename(temp.constData(), targetPath.constData()) == 0)
            return true;
        Unlink(temp);
        return false;
    }
    struct stat st;
    if (::lstat(targetPath.constData(), &st) != 0 && errno == ENOENT) {
        const int error = LinkDescriptor(fd, targetPath);
        if (error == 0)
            return true;
        if (error != EEXIST) {
            errno = error;
            return false;
        }
    }
    // An existing target is replaced in one step: the file gets a name of
    // its own beside it, which the rename takes away at once.
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QStringLiteral(".") : target.left(slash);
    for (int tries = 0; tries < 100; ++tries) {
        const QByteArray temp = QFile::encodeName(RandomTempName(folder));
        const int error = LinkDescriptor(fd, temp);
        if (error == EEXIST)
            continue;
        if (error != 0) {
            errno = error;
            return false;
        }
        if (::rename(temp.constData(), targetPath.constData()) == 0)
            return true;
        Unlink(temp);
        return false;
    }
    errno = EEXIST;
    return false;
}

CommitResult Commit(int fd, const QString &fallbackPath, const QString &target, int newMode)
{
    struct stat st;
    mode_t mode;
    if (::stat(QFile::encodeName(target).constData(), &st) == 0) {
        mode = st.st_mode & 07777;
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Keeping the owner is best effort; the mode below still applies.
        }
    } else if (newMode >= 0) {
        mode = mode_t(newMode) & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        return SyncFailed;
    if (!Name(fd, fallbackPath, target))
        return NameFailed;
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash > 0    ? target.left(slash)
                           : slash == 0 ? QStringLiteral("/")
                                        : QStringLiteral(".");
    const int dfd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return Committed;
}

void Abandon(const QString &fallbackPath)
{
    if (!fallbackPath.isEmpty())
        ::unlink(QFile::encodeName(fallbackPath).constData());
}

} // namespace RUnnamedFile
