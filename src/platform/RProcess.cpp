#include "platform/RProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace RPlatform {

int RunProcessWait(const QString &program, const QStringList &args, const QString &workingDir,
                   int msecs, int *exitCode)
{
    if (exitCode)
        *exitCode = -1;
    QProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    QElapsedTimer clock;
    clock.start();
    process.start(program, args, QIODevice::ReadWrite);
    if (!process.waitForStarted(msecs))
        return -1;
    const int left = int(qMax<qint64>(0, msecs - clock.elapsed()));
    if (!process.waitForFinished(left)) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (exitCode)
        *exitCode = process.exitCode();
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
