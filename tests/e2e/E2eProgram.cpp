#include <QString>

// The built program; ORVO_E2E_PROGRAM in the environment overrides it.
QString E2eBuiltProgram()
{
    return QStringLiteral(ORVO_E2E_PROGRAM);
}

// How many times longer the built program takes than a plain build: a
// sanitizer build runs it several times slower, so each wait for one of
// its states lasts as much longer.
int E2eProgramSlowdown()
{
    return ORVO_E2E_SLOWDOWN;
}
