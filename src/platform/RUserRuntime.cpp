/*
 * Provides a per-user folder for runtime files that only the effective user may enter, and the
 * user ids of socket peers. UserRuntimeFolder uses the XDG runtime folder when it is already
 * private, or otherwise a uid-named folder under /tmp. It then creates an orvoeditor subfolder in
 * either one, and returns an empty string when privacy cannot be ensured.
 */
#include "platform/RUserRuntime.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace RPlatform {

// lstat does not follow links, so a symbolic link fails the directory test. Any mode other than
// exactly 0700, for example 0755, is either changed with chmod when makePrivate is set or
// rejected.
bool IsPrivateUserFolder(const QString &path, bool makePrivate)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st;
    if (lstat(p.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    if ((st.st_mode & 0777) != 0700) {
        if (!makePrivate || chmod(p.constData(), 0700) != 0)
            return false;
    }
    return true;
}

// Creates the folder (mode 0700) when missing and checks it.
static bool EnsurePrivateRuntimeFolder(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    // EEXIST passes on to the check, which rejects a folder that is not ours, not private or not a
    // real folder.
    if (mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsPrivateUserFolder(path, true);
}

QString UserRuntimeFolder()
{
    QString base;
    const char *xdg = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute path is used.
    if (xdg && *xdg == '/') {
        const QString runtime = QFile::decodeName(xdg);
        // The runtime folder itself must be ours and private; do not chmod it.
        if (IsPrivateUserFolder(runtime, false))
            base = runtime;
    }
    if (base.isEmpty()) {
        // For example, euid 1000 gives "/tmp/orvoeditor-1000".
        base = QStringLiteral("/tmp/orvoeditor-") + QString::number(qulonglong(geteuid()));
        if (!EnsurePrivateRuntimeFolder(base))
            return QString();
    }
    const QString folder = base + QStringLiteral("/orvoeditor");
    if (!EnsurePrivateRuntimeFolder(folder))
        return QString();
    // The trailing slash lets callers append a file name.
    return folder + QLatin1Char('/');
}

long PeerUserId(int socketDescriptor)
{
    if (socketDescriptor < 0)
        return -1;
    struct ucred cred;
    socklen_t len = sizeof(cred);
    // The uid of the process at the other end of a Unix socket. The result is -1 on failure or on
    // a short credential structure.
    if (getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        len != sizeof(cred))
        return -1;
    return long(cred.uid);
}

long CurrentUserId()
{
    return long(geteuid());
}

} // namespace RPlatform
