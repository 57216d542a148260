#include "config/records/RExternalProgram.h"

#include "base/streams/RStream.h"
#include "config/records/RRecordIO.h"

int RExternalProgram::Read(FILE *stream)
{
    ReadString(name, stream);
    ReadRecordInt(stream, visible);
    ReadString(command, stream);
    ReadString(arguments, stream);
    ReadString(workingDir, stream);
    ReadRecordInt(stream, hexAddresses);
    ReadRecordInt(stream, extraFlag);
    ReadString(extraText, stream);
    return 0;
}

int RExternalProgram::Write(FILE *stream) const
{
    WriteString(name, stream);
    WriteInt32(visible, stream);
    WriteString(command, stream);
    WriteString(arguments, stream);
    WriteString(workingDir, stream);
    WriteInt32(hexAddresses, stream);
    WriteInt32(extraFlag, stream);
    WriteString(extraText, stream);
    return 0;
}
