#pragma once
// Workers shared by the built-ins: their arguments, and for families that
// differ only in a type or an option, string checks and comparisons, enum
// text, regular expressions, the text helpers of the highlighting
// built-ins, the clipboard transfer, file-dialog filters and CRC parameters.
#include "base/Types.h"
#include "base/containers/RList.h"
#include <QString>
#include <cstdint>

class RClipboard;
class RCompile;
class RFile;
class RList;
class RValue;
struct RNode;
struct RVariable;

// Flags of the highlighting built-ins.
enum : int {
    HIGHLIGHT_IGNORE_CASE = 0x1,
    HIGHLIGHT_WHOLE_WORD = 0x2,
    HIGHLIGHT_C_STRING = 0x4,
    HIGHLIGHT_XML_STRING = 0x8,
    HIGHLIGHT_REGEX = 0x10,
};

// The i-th evaluated argument of a built-in call.
inline RValue *Arg(RList *args, int i)
{
    return args->At<RValue>(i);
}

// A negative result of a value operation raises "Error in function call";
// 2 (the string buffer was reallocated) warns when warnExpanded is set.
void CheckStringResult(RCompile *compile, RNode *call, int result, bool warnExpanded);
// Grows the file (the compile's document when null) with zero bytes to
// address + length.
void EnsureFileSize(RCompile *compile, RNode *call, Rint64 address, Rint64 length, RFile *file);
// Shifts position by StartOffset and cuts size at the visible end; returns
// that end.
Rint64 ClampRange(RCompile *compile, Rint64 *position, Rint64 *size);

// Strcmp and family: limit 0 compares whole strings, otherwise the count is
// the third argument (0 or less gives -2).
int CompareStrings(RCompile *compile, RNode *call, RList *args, bool ignoreCase, int limit);
int CompareWStrings(RCompile *compile, RNode *call, RList *args, bool ignoreCase, int limit);
// Strcpy and family: limit as above; result 0.
int CopyString(RCompile *compile, RNode *call, RList *args, int limit);
int CopyWString(RCompile *compile, RNode *call, RList *args, int limit);

// The text of an enum variable's value (flags: names of the set flags
// joined by " | ") as a UTF-8 char string.
RValue EnumToText(RCompile *compile, RNode *call, RList *args, bool flags);
// Text of a value of the enum type with the given type index.
QString EnumValueText(RCompile *compile, int typeIndex, int64_t value, bool flags);

// RegExMatch(W): 1 whole text matched, 0 not, -1 bad pattern.
int RegExMatch(RCompile *compile, RNode *call, RList *args, bool wide);
// RegExSearch(W): match position in characters, -1 none, -2 bad pattern;
// the match size goes to the third argument's variable.
int RegExSearch(RCompile *compile, RNode *call, RList *args, bool wide);

// ---- Text helpers of the highlighting built-ins (UTF-16 text).
// The theme's style colours; installed by the theme code, -1 without it.
using RStyleColorProvider = int (*)(int style, bool back);
void InstallStyleColorProvider(RStyleColorProvider provider);
int GetStyleColor(int style, bool back);
void FillStyleColors(int *fore, int foreEnd, int *back, int backEnd, int start, int count,
                     int style);
void FillColors(int *fore, int foreEnd, int *back, int backEnd, int start, int count, int foreColor,
                int backColor);
// 0 letter or underscore, 1 digit, 2 space, 3 other.
int HighlightCharClass(uint16_t ch);
int GetTokenEnd(const uint16_t *text, int length, int pos, bool separateDigits);
int MatchStringAt(const uint16_t *text, int length, int pos, const uint16_t *string, int n,
                  int flags);
int FindStringInText(const uint16_t *text, int length, const uint16_t *string, int n, int start,
                     int *matchLength, int flags);
int CompareWordAt(const uint16_t *text, int length, const uint16_t *keyword, int flags);

// '|' separators of a file-dialog filter become ";;".
QString ConvertFileFilter(QString filter);
