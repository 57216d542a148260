#pragma once
// Starting the user's external programs.
#include <QString>
#include <QStringList>

class RExternalProgram;

// The argument text with its placeholders replaced from the current page:
// 0, or -1 for an invalid placeholder (result left as it was). A file name
// with a space is quoted unless the text already encloses it.
int ExpandArguments(const RExternalProgram *program, const QString &text, QString &result);

// 0 when the program was started, -1 otherwise; reports its own errors.
int RunExternalProgram(RExternalProgram *program);

// Test seam: starts the program instead of the system (true: started).
struct RExternalLauncher
{
    static inline bool (*Hook)(const QString &program, const QStringList &arguments,
                               const QString &folder) = nullptr;
};
