#pragma once
// An external program of the Tools menu as the settings record keeps it.
// Running it belongs to the main window's commands.
#include "config/records/RRecordIO.h"

#include <QString>
#include <cstdint>
#include <cstdio>

class RExternalProgram : public RConfigRecord<RExternalProgram>
{
public:
    QString name;
    int32_t visible = 1;
    QString command;
    QString arguments;
    QString workingDir;
    int32_t hexAddresses = 0;
    int32_t extraFlag = 1;
    QString extraText;

    RExternalProgram *Clone() const { return new RExternalProgram(*this); }
    // The stored form, the same in every version.
    void Serialize(RStreamIO &io);
};
