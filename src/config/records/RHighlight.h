#pragma once
// A highlight rule as the settings record keeps it: name, options and the
// entries (ranges text or expression with a colour pair), with its stored
// form. The colouring of byte and 16-bit rules (lookup tables built from the
// ranges texts) is defined by the syntax library, which knows the theme.
#include "base/Types.h"
#include "base/containers/RRangeList.h"
#include "base/streams/RColor.h"
#include "config/records/RRecordIO.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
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
    void SetCustomColor(int use, const RColor &color);

    // ---- Colouring (syntax library)
    // At most this many entries are used (0 is no match, 255 the mark for
    // the word tables), and this many bytes of an entry's text.
    static constexpr int MaxEntries = 254;
    static constexpr int MaxTextBytes = 1023;
    // customColor with useCustomColor, else the current theme's Highlighting
    // pair (text or hex), as stored.
    RColor GetRuleColor(bool textMode) const;
    // Builds the tables from the entries; 0, or the parse error flags of the
    // first entry that failed (the entries before it stay in the tables).
    int ParseRanges();
    // Colours the bytes [start, start + length) that the rule matches
    // (method 0 bytes, method 1 16-bit units at even addresses, byteOrder 1
    // big-endian); single: every match in GetRuleColor. Method 2 rules are
    // painted from their found ranges instead.
    void ApplyToColors(Rint64 start, Rint64 length, const uint8_t *bytes, RColor *colors,
                       int byteOrder, bool single, bool textMode);
    // The matches of an expression rule, made on first use (any thread).
    RRangeList *GetFoundRanges();
    // Frees them; only while no highlight job works on the rule.
    void ClearFoundRanges();

    // Lookup tables, made on first use: per byte value (method 0) or high
    // byte (method 1) the entry number, 255 for "look in the word table";
    // per high byte a word table, freed when all its values are equal.
    std::unique_ptr<uint8_t[]> byteTable;
    std::vector<std::unique_ptr<uint8_t[]>> wordTables;
    std::unique_ptr<RColor[]> entryColors;
    int32_t entryCount = 0;
    // How often the tables were built.
    int32_t tableBuilds = 0;

    // Configuration record.
    void Serialize(RStreamIO &io);

private:
    // What the tables were built from, beside the changed flag.
    int32_t m_builtMethod = -1;
    int32_t m_builtUseCustom = -1;
    RColor m_builtCustom{-1, -1};
    size_t m_builtEntries = 0;
    std::mutex m_foundLock;
    std::unique_ptr<RRangeList> m_foundRanges;
};
