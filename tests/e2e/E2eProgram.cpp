#include <QString>

// The built program; ORVO_E2E_PROGRAM in the environment overrides it.
QString E2eBuiltProgram()
{
    return QStringLiteral(ORVO_E2E_PROGRAM);
}
