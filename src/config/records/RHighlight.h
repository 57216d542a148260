#pragma once
// A highlight rule as the settings record keeps it: name, options and the
// entries (ranges text or expression with a colour pair). The colouring
// itself belongs to the editor; this is the record and its stored form.
#include "base/streams/RColor.h"
#include "config/records/RRecordIO.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <vector>

struct RHighlightEntry
{
    QString text;
    RColor color;
    bool operator==(const RHighlightEntry &o) const { return text == o.text && color == o.color; }
};

class RHighlight : public RConfigRecord<RHighlight>
{
public:
    QString name;
    int32_t visible = 1;
    int32_t id = -1;
    std::vector<RHighlightEntry> entries;
    int32_t method = 0;
    int32_t useCustomColor = 0;
    RColor customColor{int32_t(0xFFBE7D), int32_t(-1)};
    int32_t scope = 1;
    int32_t matchCase = 0;
    int32_t wholeWord = 0;
    int32_t changed = 1;

    RHighlight *Clone() const;
    void AddEntry(const QString &text, const RColor &color);
    QString GetFirstText() const;
    void SetFirstText(const QString &text);
    void SetMethod(int m);

    // Configuration record.
    void Serialize(RStreamIO &io);
    int WriteConfig(FILE *stream) const { return Write(stream); }
    int ReadConfig(FILE *stream, int version) { return Read(stream, version); }

    // Stored fields equal (the lookup tables are not compared).
    bool SameStored(const RHighlight &o) const;
};
