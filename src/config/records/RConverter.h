#pragma once
// A converter definition (menu name, modes, byte mappings) and its stored
// form, in the configuration and in a converter file of its own.
#include "config/records/RRecordIO.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <vector>

struct ConverterEntry
{
    uint8_t kind = 0;
    uint8_t source = 0;
    uint8_t target = 0;
    uint16_t value1 = 0;
    uint16_t value2 = 0;
    bool operator==(const ConverterEntry &o) const
    {
        return kind == o.kind && source == o.source && target == o.target && value1 == o.value1 &&
               value2 == o.value2;
    }
};

class RConverter : public RConfigRecord<RConverter>
{
public:
    QString name;
    int32_t mode = 1;
    int32_t unicodeMode = 0;
    std::vector<ConverterEntry> entries;

    RConverter *Clone() const { return new RConverter(*this); }
    // Stored form; the Unicode mode came with version 5.
    void Serialize(RStreamIO &io);

    // Converter file "%CON" version 1; 0 or -1 after a warning: "Could not
    // open file " + path, "File does not appear to be a converter.", "Macro
    // was a different version than expected." or "The converter file is
    // truncated or damaged.". Loading changes nothing unless the whole record
    // was read; saving replaces the file whole (RAtomicFile).
    int LoadFile(const QString &path);
    int SaveFile(const QString &path) const;

    int AddEntry(const ConverterEntry &entry);
    int DeleteEntry(int index);
    int AddByteMapping(uint8_t source, uint8_t target);
};
