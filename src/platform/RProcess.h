#pragma once
// Running child programs with argument vectors only: no text ever passes
// through a shell, so nothing in an argument can change what runs.
#include <QString>
#include <QStringList>

namespace RPlatform {

// Starts program with args in workingDir (unless empty) and waits up to
// msecs. 0 when it ran and exited normally (exitCode set), -1 when it could
// not start, crashed or did not finish in time (it is then killed).
int RunProcessWait(const QString &program, const QStringList &args, const QString &workingDir,
                   int msecs, int *exitCode);

// Starts program detached; true when it started.
bool StartProcessDetached(const QString &program, const QStringList &args,
                          const QString &workingDir);

// Path of pkexec, empty when it is not installed.
QString PkexecPath();

// Runs this program's own executable with administrator rights through
// pkexec, detached. 0 when started; -1 when pkexec is absent, when program
// is not our own executable, or when the start fails.
int StartSelfElevated(const QString &program, const QStringList &args, const QString &workingDir);

} // namespace RPlatform
