// A private home for a benchmarked child process: its settings, data, cache
// and runtime folders sit inside HOME, so runs never share or touch the
// user's own, and it draws offscreen.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

namespace orvobench {

// RUNTIME, when given, is the runtime folder; a login session has it on a
// memory file system.
inline QProcessEnvironment PrivateHomeEnvironment(const QString &home,
                                                  const QString &runtime = QString())
{
    const QString run = runtime.isEmpty() ? home + QStringLiteral("/run") : runtime;
    QDir().mkpath(run);
    // Qt refuses a runtime folder that others may read.
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace orvobench
