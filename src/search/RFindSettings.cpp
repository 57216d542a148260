/*
 * Maps find-type numbers to short letters and back, find types to character-set numbers, and value
 * types to find types. It also keeps the find bar's state block in the state-block table, created
 * on first use. That block holds the bar's layout, while the global settings record takes over the
 * settings read and supplies them on every write or clone.
 */
#include "search/RFindSettings.h"

#include <cstring>
#include <mutex>

static const char *const kFindTypeLetters[FIND_TYPE_COUNT] = {
    "t",   "h",    "a",   "u",    "e", "i8", "ui8", "i16", "ui16",
    "i32", "ui32", "i64", "ui64", "f", "lf", "n",   "v",   "c"};

QString FindTypeLetter(int t)
{
    return t >= 0 && t < FIND_TYPE_COUNT ? QString::fromLatin1(kFindTypeLetters[t]) : QString();
}

// The text after the last comma is matched case-insensitively against the letter table, so
// "41,UI16" returns 8 and leaves "41" in remainder. When the specifier is not allowed, there is no
// comma, or the letter is unknown, the result is -1 and remainder is the whole text.
int ParseTypeSpecifier(const QString &text, bool allowed, QString *remainder)
{
    if (remainder)
        *remainder = text;
    if (!allowed)
        return -1;
    int comma = text.lastIndexOf(QLatin1Char(','));
    if (comma < 0)
        return -1;
    const QString letter = text.mid(comma + 1).toLower();
    for (int t = 0; t < FIND_TYPE_COUNT; ++t) {
        if (letter == QLatin1String(kFindTypeLetters[t])) {
            if (remainder)
                *remainder = text.left(comma);
            return t;
        }
    }
    return -1;
}

int FindTypeToCharSet(int pageCharSet, int findType)
{
    switch (findType) {
    case FIND_TEXT:
        return pageCharSet;
    case FIND_ASCII:
        return 1;
    case FIND_UNICODE:
        return 4;
    case FIND_EBCDIC:
        return 3;
    default:
        return -1;
    }
}

int ValueTypeToFindType(int valueType)
{
    switch (valueType) {
    case 8:
        return FIND_FLOAT;
    case 9:
        return FIND_DOUBLE;
    case 100:
        return FIND_TEXT;
    case 103:
        return FIND_UNICODE;
    default:
        return FIND_HEX;
    }
}

// ---- the find bar's block

// Reads and writes through the bar's stored layout; the settings part is
// the global record, copied in after a read and out before a write.
class RFindBarBlock : public RStateBlock
{
public:
    RFindBarState Bar;
    RFindSettings *Global = nullptr; // null for the reader's scratch copies

    // A write serializes a copy carrying the global settings, so Bar keeps its own. A read copies
    // only the RFindSettingsData part into the global record.
    void Serialize(RStreamIO &io) override
    {
        if (Global && io.IsWriting()) {
            RFindBarState copy = Bar;
            copy.settings = *Global;
            copy.Serialize(io);
            return;
        }
        Bar.Serialize(io);
        if (Global)
            static_cast<RFindSettingsData &>(*Global) = Bar.settings;
    }
    // The clone carries the current global settings, but not the Global pointer.
    RStateBlock *Clone() const override
    {
        auto *b = new RFindBarBlock;
        b->Bar = Bar;
        if (Global)
            b->Bar.settings = *Global;
        return b;
    }
    void Assign(const RStateBlock &from) override
    {
        Bar = static_cast<const RFindBarBlock &>(from).Bar;
        if (Global)
            static_cast<RFindSettingsData &>(*Global) = Bar.settings;
    }
};

// Rows are scanned from 1 through RowCount by owner name; the result is -1 when no row belongs to
// the find bar.
static int FindBarStateRow()
{
    for (int row = 1; row <= RStateBlocks::RowCount; ++row)
        if (std::strcmp(RStateBlocks::OwnerName(row), "TFormFindBar") == 0)
            return row;
    return -1;
}

static std::recursive_mutex &FindBarStateMutex()
{
    static std::recursive_mutex m;
    return m;
}

static RFindSettings &GlobalFindSettingsRecord()
{
    static RFindSettings settings(1);
    return settings;
}

// The first call registers a new block bound to the global record. The recursive lock stops two
// callers from both registering one.
static RFindBarBlock *FindBarBlock()
{
    std::lock_guard<std::recursive_mutex> lock(FindBarStateMutex());
    const int row = FindBarStateRow();
    if (row < 0)
        return nullptr;
    auto *b = dynamic_cast<RFindBarBlock *>(RStateBlocks::Get(row));
    if (!b) {
        b = new RFindBarBlock;
        b->Global = &GlobalFindSettingsRecord();
        b->Bar.settings = *b->Global;
        RStateBlocks::Register(row, b);
    }
    return b;
}

// With no find bar row, callers share a static fallback that no state block stores.
RFindBarState *GetFindBarState()
{
    RFindBarBlock *b = FindBarBlock();
    static RFindBarState fallback;
    return b ? &b->Bar : &fallback;
}

RFindSettings *GetGlobalFindSettings()
{
    // Called only so the block exists and is bound to the record before it is returned.
    FindBarBlock();
    return &GlobalFindSettingsRecord();
}
