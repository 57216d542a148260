#include "platform/RProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace RPlatform {

namespace {

// Reaps the child once it ends, waiting up to msecs; true with its status.
bool WaitChild(pid_t pid, qint64 msecs, int *status)
{
    QElapsedTimer clock;
    clock.start();
    // Readable when the child ends; without it (old kernels) poll briefly.
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    bool ended = false;
    for (;;) {
        const pid_t r = waitpid(pid, status, WNOHANG);
        if (r == pid) {
            ended = true;
            break;
        }
        if (r < 0 && errno != EINTR)
            break;
        const qint64 left = msecs - clock.elapsed();
        if (left <= 0)
            break;
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            poll(&p, 1, int(std::min<qint64>(left, 1000)));
        } else {
            usleep(useconds_t(std::min<qint64>(left, 10)) * 1000);
        }
    }
    if (pidfd >= 0)
        close(pidfd);
    return ended;
}

} // namespace

// Spawned by the C library rather than QProcess: its child runs nothing of
// ours or Qt's between fork and exec, which also keeps the thread sanitizer's
// view of the calling thread intact.
int RunProcessWait(const QString &program, const QStringList &args, const QString &workingDir,
                   int msecs, int *exitCode)
{
    if (exitCode)
        *exitCode = -1;
    if (program.isEmpty())
        return -1;
    std::vector<QByteArray> texts;
    texts.reserve(size_t(args.size()) + 1);
    texts.push_back(QFile::encodeName(program));
    for (const QString &arg : args)
        texts.push_back(arg.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // No terminal input or output: standard streams go to /dev/null.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const QByteArray dir = QFile::encodeName(workingDir);
    if (!workingDir.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.constData());
    // The child starts with default signal handling and no blocked signals,
    // whatever this thread has.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;

    int status = 0;
    if (!WaitChild(pid, std::max(msecs, 0), &status)) {
        kill(pid, SIGKILL);
        WaitChild(pid, 1000, &status);
        return -1;
    }
    if (!WIFEXITED(status))
        return -1;
    if (exitCode)
        *exitCode = WEXITSTATUS(status);
    return 0;
}

bool StartProcessDetached(const QString &program, const QStringList &args,
                          const QString &workingDir)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, args, workingDir);
}

QString PkexecPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("pkexec"));
}

int StartSelfElevated(const QString &program, const QStringList &args, const QString &workingDir)
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const QString wanted = QFileInfo(program).canonicalFilePath();
    if (self.isEmpty() || wanted != self)
        return -1;
    const QString pkexec = PkexecPath();
    if (pkexec.isEmpty())
        return -1;
    QStringList argv;
    argv << self << args;
    return QProcess::startDetached(pkexec, argv, workingDir) ? 0 : -1;
}

} // namespace RPlatform
