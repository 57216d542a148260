/*
 * Walks the external program's eight fields in one fixed order, with no version checks.
 */
#include "config/records/RExternalProgram.h"

void RExternalProgram::Serialize(RStreamIO &io)
{
    io.Value(name);
    io.Value(visible);
    io.Value(command);
    io.Value(arguments);
    io.Value(workingDir);
    io.Value(hexAddresses);
    io.Value(extraFlag);
    io.Value(extraText);
}
