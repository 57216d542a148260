#pragma once
// One row of the syntax table as the settings record keeps it. Loading the
// grammar and the queries belongs to the syntax engine; this is the row and
// its stored form.
#include "config/records/RRecordIO.h"

#include <QString>
#include <cstdint>
#include <cstdio>

class RSyntax : public RConfigRecord<RSyntax>
{
public:
    QString MenuText;
    int32_t Visible = 1;
    int32_t Id = -1;
    QString Masks;
    QString IdRegex;
    int32_t KeepOnTop = 0;
    int32_t LegacyKind = 0;
    QString LibraryFile;
    QString SyntaxFile;
    QString InjectionName;
    QString EditAs;
    int32_t Beautifier = -1;
    int32_t UserFlag = 0;

    // Not stored: the queries must be built before the next use.
    int32_t NeedsLoad = 1;

    RSyntax *Clone() const;
    void SetId(int id) { Id = id; }
    void SetNeedsLoad(int value) { NeedsLoad = value; }
    void MarkNeedsLoad() { NeedsLoad = 1; }
    bool IsBuiltIn() const { return Id < 99; }
    bool IsCustom() const { return Id > 98 || UserFlag != 0; }

    // Stored form.
    void Serialize(RStreamIO &io);

    bool SameStored(const RSyntax &o) const;
};
