#pragma once
// Starting the user's external programs.
#include <QString>
#include <QStringList>

class RExternalProgram;

// 0 when the program was started, -1 otherwise; reports its own errors.
int RunExternalProgram(RExternalProgram *program);

// Test seam: starts the program instead of the system (true: started).
struct RExternalLauncher
{
    static inline bool (*Hook)(const QString &program, const QStringList &arguments,
                               const QString &folder) = nullptr;
};
