#pragma once
// The options record of every search, the find types with their type
// letters, and the small mappings between find types, character sets and
// the language's value types. Also the find bar's stored record, whose last
// part is the global settings block.
#include "base/streams/RColor.h"
#include "config/RConfigFile.h"
#include "config/RStateBlocks.h"

#include <QString>
#include <cstdint>
#include <cstdio>

enum RFindType : int32_t {
    FIND_TEXT = 0,
    FIND_HEX = 1,
    FIND_ASCII = 2,
    FIND_UNICODE = 3,
    FIND_EBCDIC = 4,
    FIND_INT8 = 5,
    FIND_UINT8 = 6,
    FIND_INT16 = 7,
    FIND_UINT16 = 8,
    FIND_INT32 = 9,
    FIND_UINT32 = 10,
    FIND_INT64 = 11,
    FIND_UINT64 = 12,
    FIND_FLOAT = 13,
    FIND_DOUBLE = 14,
    FIND_VAR_NAME = 15,
    FIND_VAR_VALUE = 16,
    FIND_VAR_COMMENT = 17,
    FIND_TYPE_COUNT = 18
};

// The options of one search. The fields and their configuration block are
// the stored find settings; the global record is the one the find bar's
// configuration block reads and writes.
class RFindSettings : public RFindSettingsData
{
public:
    explicit RFindSettings(int32_t limitOccurrences = 1) { LimitOccurrences = limitOccurrences; }
    RFindSettings(const RFindSettingsData &data) : RFindSettingsData(data) {}
};

// The find type named by a trailing ",letter" (when allowed), else -1;
// remainder gets the text without the specifier (or the whole text).
int ParseTypeSpecifier(const QString &text, bool allowed, QString *remainder);
// The character set searched for a find type; -1 for none.
int FindTypeToCharSet(int pageCharSet, int findType);
// The find type for a value of the language (value type codes).
int ValueTypeToFindType(int valueType);
// "t", "h", ...; empty outside 0..17.
QString FindTypeLetter(int findType);
inline bool IsTextFindType(int t)
{
    return t == FIND_TEXT || t == FIND_ASCII || t == FIND_UNICODE || t == FIND_EBCDIC;
}
inline bool IsBytePatternFindType(int t)
{
    return t >= FIND_TEXT && t <= FIND_EBCDIC;
}
inline bool IsNumericFindType(int t)
{
    return t >= FIND_INT8 && t <= FIND_DOUBLE;
}
inline bool IsVariableFindType(int t)
{
    return t >= FIND_VAR_NAME && t <= FIND_VAR_COMMENT;
}

// The find bar's configuration block (the bar's fields and the global
// settings) is registered with the state-block registry on first use of
// either function below.
// The bar's stored fields (their settings part is kept in step with the
// global record on every read and write).
RFindBarState *GetFindBarState();
// The global settings, owned by the find bar's block.
RFindSettings *GetGlobalFindSettings();
