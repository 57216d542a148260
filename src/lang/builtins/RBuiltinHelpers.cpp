// Shared workers of the built-in families.
#include "lang/builtins/RBuiltinHelpers.h"
#include "analysis/RChecksum.h"
#include "analysis/RHashAlgorithms.h"
#include "base/containers/RQuickList.h"
#include "document/RClipboard.h"
#include "document/RFile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RType.h"
#include "lang/interp/RVariable.h"
#include <QChar>
#include <QStringList>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <oniguruma.h>
// The library names its byte type UChar by a macro, which would rename the
// value field of that name in every file built after this one.
#undef UChar

// ---------------------------------------------------------------- checks

void CheckStringResult(RCompile *compile, RNode *call, int result, bool warnExpanded)
{
    // Any negative result raises the call error. RV_REALLOCATED only warns, and only when the
    // caller asks for it.
    if (result < 0)
        compile->Error(call, "Error in function call '%s'.", call->Name);
    if (result == RV_REALLOCATED && warnExpanded)
        compile->Warning(call, WARN_STRING_EXPANDED, "String was automatically expanded.");
}

// Only grows the file, never shrinks it. For example, with size 100, address 90 and length 20, end
// is 110 and 10 zero bytes are inserted at offset 100. A short insert count raises the write
// error.
void EnsureFileSize(RCompile *compile, RNode *call, Rint64 address, Rint64 length, RFile *file)
{
    if (!file)
        file = compile->File;
    if (!file)
        compile->Error(call, "Error on write to file.");
    Rint64 size = file->Size();
    Rint64 end = address + length;
    if (end <= size)
        return;
    if (file->InsertBytes(size, end - size, nullptr, 0, 1) != end - size)
        compile->Error(call, "Error on write to file.");
}

// For example, with StartOffset 16, position 10, size 100 and a file end of 50, position becomes
// 26 and size is cut to 24. A range that already fits keeps its size.
Rint64 ClampRange(RCompile *compile, Rint64 *position, Rint64 *size)
{
    *position += compile->StartOffset;
    Rint64 end = compile->GetFileEnd();
    if (end < *position + *size)
        *size = end - *position;
    return end;
}

// ---------------------------------------------------------------- strings

static int CompareStringArgs(RCompile *compile, RNode *call, RList *args, bool ignoreCase,
                             int limit, int code)
{
    // A count of -1 tells the comparers to compare the whole strings. With a limit, a count of 0
    // or less returns RV_NOT_COMPARABLE without raising an error, unlike a failed comparison
    // below.
    int count = -1;
    if (limit) {
        compile->CheckArgs(call, args, nullptr, 3, code, code, RV_INT);
        count = args->At<RValue>(2)->Int;
        if (count <= 0)
            return RV_NOT_COMPARABLE;
    } else {
        compile->CheckArgs(call, args, nullptr, 2, code, code);
    }
    const RValue &a = *args->At<RValue>(0);
    const RValue &b = *args->At<RValue>(1);
    int result = code == RV_WSTRING ? RValue::CompareWString(a, b, ignoreCase, count)
                                    : RValue::CompareCString(a, b, ignoreCase, count);
    if (result == RV_NOT_COMPARABLE)
        compile->Error(call, "Error in string comparison.");
    return result;
}

int CompareStrings(RCompile *compile, RNode *call, RList *args, bool ignoreCase, int limit)
{
    return CompareStringArgs(compile, call, args, ignoreCase, limit, RV_STRING);
}

int CompareWStrings(RCompile *compile, RNode *call, RList *args, bool ignoreCase, int limit)
{
    return CompareStringArgs(compile, call, args, ignoreCase, limit, RV_WSTRING);
}

// The first argument is read as a variable through its Ptr. LoadForChange has to run before the
// copy and WriteVariable after it, so the changed value is stored back. Unlike the comparers, a
// count of 0 or less is an error here.
static int CopyStringArgs(RCompile *compile, RNode *call, RList *args, int limit, int code)
{
    int count = -1;
    if (limit) {
        compile->CheckArgs(call, args, nullptr, 3, code | 0x1000000, code, RV_INT);
        count = args->At<RValue>(2)->Int;
        if (count <= 0)
            compile->Error(call, "Error in function call '%s'.", call->Name);
    } else {
        compile->CheckArgs(call, args, nullptr, 2, code | 0x1000000, code);
    }
    RVariable *variable = static_cast<RVariable *>(args->At<RValue>(0)->Ptr);
    compile->LoadForChange(call, variable);
    if (!variable->Value)
        compile->Error(call, "Error in function call '%s'.", call->Name);
    const RValue &source = *args->At<RValue>(1);
    int result = code == RV_WSTRING ? variable->Value->CopyWString(source, count)
                                    : variable->Value->CopyCString(source, count);
    if (result < 0)
        compile->Error(call, "Error in function call '%s'.", call->Name);
    compile->WriteVariable(call, variable, false);
    return 0;
}

int CopyString(RCompile *compile, RNode *call, RList *args, int limit)
{
    return CopyStringArgs(compile, call, args, limit, RV_STRING);
}

int CopyWString(RCompile *compile, RNode *call, RList *args, int limit)
{
    return CopyStringArgs(compile, call, args, limit, RV_WSTRING);
}

// ---------------------------------------------------------------- enum text

// The first constant of an enum type: its own chain, or the compile's
// constants of that type index (a typedef of an enum keeps none).
static const RNamedConstant *FirstEnumConstant(RCompile *compile, int typeIndex, bool *chained)
{
    RType *type = compile->GetType(typeIndex);
    *chained = true;
    if (type && type->EnumConstants)
        return type->EnumConstants;
    *chained = false;
    return nullptr;
}

// In the non-flag form, the first constant whose value equals the given value names it. In the
// flag form, every overlapping constant is listed in chain or table order. For example, with A=1,
// B=2, C=3 and value 1, the result is "A | C". A value of 0 in the flag form yields an empty
// string. Constants without a Value are skipped in both forms.
QString EnumValueText(RCompile *compile, int typeIndex, int64_t value, bool flags)
{
    bool chained = false;
    const RNamedConstant *first = FirstEnumConstant(compile, typeIndex, &chained);
    QList<const RNamedConstant *> constants;
    // A type with its own chain uses only that chain. Otherwise the compile's NamedConstants are
    // filtered by TypeIndex.
    if (chained) {
        for (const RNamedConstant *c = first; c; c = c->Next)
            constants.append(c);
    } else if (compile->NamedConstants) {
        for (int i = 0; i < compile->NamedConstants->Count; ++i) {
            const RNamedConstant *c = compile->NamedConstants->At<RNamedConstant>(i);
            if (c->TypeIndex == typeIndex)
                constants.append(c);
        }
    }
    // As the results rows show it: a value without a name has no text, and
    // a flag set names every constant that shares a bit with it.
    if (!flags) {
        for (const RNamedConstant *c : constants)
            if (c->Value && c->Value->ToInt64() == value)
                return QString::fromUtf8(c->Name);
        return QString();
    }
    QStringList names;
    for (const RNamedConstant *c : constants)
        if (c->Value && (c->Value->ToInt64() & value) != 0)
            names.append(QString::fromUtf8(c->Name));
    return names.join(QStringLiteral(" | "));
}

RValue EnumToText(RCompile *compile, RNode *call, RList *args, bool flags)
{
    int received = args ? args->Count : 0;
    if (received != 1)
        compile->Error(call, "Function '%s' requires %d arguments, but %d were received.",
                       call->Name, 1, received);
    RValue *argument = args->At<RValue>(0);
    // Only a reference argument carries a variable. Any other value leaves it null and ends in the
    // error below.
    RVariable *variable =
        argument->Type == RV_REFERENCE ? static_cast<RVariable *>(argument->Ptr) : nullptr;
    uint64_t typeFlags = 0;
    // The variable may be of the template a script ran, typed by its table.
    RCompile *owner = variable ? compile->TypeOwnerOf(variable) : compile;
    // Struct variables skip the flag lookup, so typeFlags stays 0 and they are refused as
    // non-enums. Any ArrayCount of 0 or more is refused too.
    if (variable && !(variable->Flags & VF_STRUCT))
        owner->GetTypeFlags(variable->TypeIndex, variable->Flags, nullptr, &typeFlags);
    if (!variable || !(typeFlags & VF_ENUM) || variable->ArrayCount >= 0)
        compile->Error(call,
                       "Function '%s' did not receive a valid enum that could be converted to a "
                       "string.",
                       call->Name);
    RValue value;
    if (variable->Value)
        value = *variable->Value;
    else
        compile->ReadVariableValue(call, variable, &value);
    RValue result;
    // The text is built with the owner compile, because the variable's type index belongs to that
    // compile's type table.
    result.SetUtf8String(EnumValueText(owner, variable->TypeIndex, value.ToInt64(), flags));
    return result;
}

// ---------------------------------------------------------------- regex

namespace {

// One compiled pattern, freed when it goes out of scope.
struct RBuiltinRegex
{
    regex_t *Regex = nullptr;
    int Error = 0;

    // The library is initialised once per process, for both encodings used here. On failure Error
    // keeps the onig_new code and Regex stays null, which every caller tests. Copying is deleted
    // so onig_free runs once per pattern.
    RBuiltinRegex(const void *pattern, int bytes, bool wide, OnigOptionType options)
    {
        static std::once_flag once;
        std::call_once(once, [] {
            OnigEncoding encodings[] = {ONIG_ENCODING_ISO_8859_1, ONIG_ENCODING_UTF16_LE};
            onig_initialize(encodings, 2);
        });
        const OnigUChar *start = static_cast<const OnigUChar *>(pattern);
        // An empty pattern still needs a valid address.
        static const OnigUChar empty[2] = {0, 0};
        if (!start)
            start = empty;
        OnigErrorInfo info;
        Error = onig_new(&Regex, start, start + bytes, options,
                         wide ? ONIG_ENCODING_UTF16_LE : ONIG_ENCODING_ISO_8859_1,
                         ONIG_SYNTAX_DEFAULT, &info);
        if (Error != ONIG_NORMAL)
            Regex = nullptr;
    }
    ~RBuiltinRegex()
    {
        if (Regex)
            onig_free(Regex);
    }
    RBuiltinRegex(const RBuiltinRegex &) = delete;
    RBuiltinRegex &operator=(const RBuiltinRegex &) = delete;
};

struct RBuiltinRegion
{
    OnigRegion *Region = onig_region_new();
    // Passing 1 frees the region's arrays along with the region itself.
    ~RBuiltinRegion() { onig_region_free(Region, 1); }
};

// Text of a char or wide string value before its first zero, in bytes.
const OnigUChar *RegexText(const RValue &value, bool wide, int *bytes)
{
    // For wide text, the byte count is the character count times 2. For example, 5 UTF-16
    // characters give 10 bytes.
    if (wide) {
        *bytes = value.WStrLen() * 2;
        return reinterpret_cast<const OnigUChar *>(value.WStr);
    }
    *bytes = value.CStrLen();
    return reinterpret_cast<const OnigUChar *>(value.Str);
}

} // namespace

// onig_match returns the number of bytes matched from the text start. Only a match covering every
// byte counts as 1. An empty text and a pattern that matches empty both give 0 bytes, which equals
// the length, so the result is 1. A bad pattern returns R_FAIL.
int RegExMatch(RCompile *compile, RNode *call, RList *args, bool wide)
{
    int code = wide ? RV_WSTRING : RV_STRING;
    compile->CheckArgs(call, args, nullptr, 2, code, code);
    int textBytes = 0, patternBytes = 0;
    const OnigUChar *text = RegexText(*args->At<RValue>(0), wide, &textBytes);
    const OnigUChar *pattern = RegexText(*args->At<RValue>(1), wide, &patternBytes);
    RBuiltinRegex regex(pattern, patternBytes, wide, ONIG_OPTION_NONE);
    if (!regex.Regex)
        return R_FAIL;
    static const OnigUChar empty[2] = {0, 0};
    if (!text)
        text = empty;
    int matched = onig_match(regex.Regex, text, text + textBytes, text, nullptr, ONIG_OPTION_NONE);
    return matched == textBytes ? 1 : 0;
}

int RegExSearch(RCompile *compile, RNode *call, RList *args, bool wide)
{
    // A call with three arguments gets a start position of 0 appended, so CheckArgs always sees
    // four.
    if (args->Count == 3) {
        RValue *start = new RValue;
        start->InitScalar(RV_INT, 0);
        args->Append(start);
    }
    int code = wide ? RV_WSTRING : RV_STRING;
    compile->CheckArgs(call, args, nullptr, 4, code, code, RV_INT | 0x1000000, RV_INT);
    int textBytes = 0, patternBytes = 0;
    const OnigUChar *text = RegexText(*args->At<RValue>(0), wide, &textBytes);
    const OnigUChar *pattern = RegexText(*args->At<RValue>(1), wide, &patternBytes);
    int unit = wide ? 2 : 1;
    int64_t startPosition = args->At<RValue>(3)->Int;
    RBuiltinRegex regex(pattern, patternBytes, wide, ONIG_OPTION_NONE);
    if (!regex.Regex)
        return R_BAD_PATTERN;
    // A start outside the text finds nothing (the library would refuse it).
    if (startPosition < 0 || startPosition * unit > textBytes)
        return ONIG_MISMATCH;
    static const OnigUChar empty[2] = {0, 0};
    if (!text)
        text = empty;
    RBuiltinRegion region;
    const OnigUChar *end = text + textBytes;
    int found = onig_search(regex.Regex, text, end, text + startPosition * unit, end, region.Region,
                            ONIG_OPTION_NONE);
    // Library failures, including ONIG_MISMATCH, are passed back unchanged.
    if (found < 0)
        return found;
    // The match length in characters goes to the third argument's variable. A wide match of bytes
    // 10 to 16, for example, stores 3 and returns 5.
    int size = (region.Region->end[0] - region.Region->beg[0]) / unit;
    RVariable *variable = static_cast<RVariable *>(args->At<RValue>(2)->Ptr);
    compile->LoadForChange(call, variable);
    if (variable->Value) {
        RValue value;
        value.InitScalar(RV_INT, static_cast<uint32_t>(size));
        variable->Value->AssignConverted(value);
        compile->WriteVariable(call, variable, false);
    }
    return found / unit;
}

// ---------------------------------------------------------------- highlighting

static std::atomic<RStyleColorProvider> gStyleColorProvider{nullptr};

void InstallStyleColorProvider(RStyleColorProvider provider)
{
    gStyleColorProvider.store(provider);
}

int GetStyleColor(int style, bool back)
{
    RStyleColorProvider provider = gStyleColorProvider.load();
    return provider ? provider(style, back) : -1;
}

// A colour of -1 leaves that array untouched. Each array is clipped at its own end. For example,
// start 5, count 3 and foreEnd 7 write only fore[5] and fore[6].
void FillColors(int *fore, int foreEnd, int *back, int backEnd, int start, int count, int foreColor,
                int backColor)
{
    if (count <= 0 || start < 0)
        return;
    if (fore && foreColor != -1)
        for (int i = start; i < start + count && i < foreEnd; ++i)
            fore[i] = foreColor;
    if (back && backColor != -1)
        for (int i = start; i < start + count && i < backEnd; ++i)
            back[i] = backColor;
}

void FillStyleColors(int *fore, int foreEnd, int *back, int backEnd, int start, int count,
                     int style)
{
    FillColors(fore, foreEnd, back, backEnd, start, count, GetStyleColor(style, false),
               GetStyleColor(style, true));
}

int HighlightCharClass(uint16_t ch)
{
    QChar c(ch);
    if (c.isLetter() || ch == '_')
        return 0;
    if (c.isDigit())
        return 1;
    if (c.isSpace())
        return 2;
    return 3;
}

// A position outside the text returns length. Without separateDigits, digits join letters in one
// token. Class 3 characters are always one-character tokens. For example, with "ab12 x" at pos 0,
// the end is 4, or 2 with separateDigits.
int GetTokenEnd(const uint16_t *text, int length, int pos, bool separateDigits)
{
    if (pos < 0 || pos >= length)
        return length;
    auto classOf = [&](uint16_t ch) {
        int c = HighlightCharClass(ch);
        return c == 1 && !separateDigits ? 0 : c;
    };
    int first = classOf(text[pos]);
    if (first == 3)
        return pos + 1;
    int i = pos + 1;
    while (i < length) {
        int c = classOf(text[i]);
        if (c != first || c == 3)
            break;
        ++i;
    }
    return i;
}

// Only folds the case when HIGHLIGHT_IGNORE_CASE is set. The same fold is applied to both sides of
// each comparison.
static uint16_t HighlightUpper(uint16_t ch, int flags)
{
    return (flags & HIGHLIGHT_IGNORE_CASE) ? QChar(ch).toUpper().unicode() : ch;
}

// Returns the number of characters matched at pos, or 0 when there is no match.
int MatchStringAt(const uint16_t *text, int length, int pos, const uint16_t *string, int n,
                  int flags)
{
    if (!text || pos < 0 || pos > length || n <= 0 || !string)
        return 0;
    // In regex mode, string is a UTF-16 pattern of n characters. onig_match anchors at pos and
    // returns bytes, so a zero-length match reads as no match.
    if (flags & HIGHLIGHT_REGEX) {
        RBuiltinRegex regex(string, n * 2, true,
                            (flags & HIGHLIGHT_IGNORE_CASE) ? ONIG_OPTION_IGNORECASE
                                                            : ONIG_OPTION_NONE);
        if (!regex.Regex)
            return 0;
        const OnigUChar *begin = reinterpret_cast<const OnigUChar *>(text);
        int matched = onig_match(regex.Regex, begin, begin + length * 2, begin + pos * 2, nullptr,
                                 ONIG_OPTION_NONE);
        return matched > 0 ? matched / 2 : 0;
    }
    if (pos + n > length)
        return 0;
    for (int i = 0; i < n; ++i)
        if (HighlightUpper(text[pos + i], flags) != HighlightUpper(string[i], flags))
            return 0;
    return n;
}

// Returns the character index of the first match, with its length in matchLength when that pointer
// is given.
int FindStringInText(const uint16_t *text, int length, const uint16_t *string, int n, int start,
                     int *matchLength, int flags)
{
    if (flags & HIGHLIGHT_REGEX) {
        if (!text || start < 0 || start > length)
            return -1;
        OnigOptionType options = ONIG_OPTION_FIND_LONGEST;
        if (flags & HIGHLIGHT_IGNORE_CASE)
            options |= ONIG_OPTION_IGNORECASE;
        RBuiltinRegex regex(string, n * 2, true, options);
        // A bad pattern returns the negative library code rather than -1.
        if (!regex.Regex)
            return regex.Error;
        RBuiltinRegion region;
        const OnigUChar *begin = reinterpret_cast<const OnigUChar *>(text);
        const OnigUChar *end = begin + length * 2;
        int found = onig_search(regex.Regex, begin, end, begin + start * 2, end, region.Region,
                                ONIG_OPTION_NONE);
        if (found < 0)
            return -1;
        if (matchLength)
            *matchLength = (region.Region->end[0] - region.Region->beg[0]) / 2;
        return found / 2;
    }
    if (start < 0 || start >= length || !text)
        return -1;
    // An empty literal matches at start with length 0.
    if (n <= 0) {
        if (matchLength)
            *matchLength = 0;
        return start;
    }
    for (int i = start; i < length; ++i) {
        // With HIGHLIGHT_C_STRING, the character after a backslash is skipped, so an escaped
        // delimiter never ends the string.
        if ((flags & HIGHLIGHT_C_STRING) && text[i] == '\\') {
            ++i;
            continue;
        }
        // With HIGHLIGHT_XML_STRING and a one-character string, any '>' ends the search, whatever
        // that character is.
        if ((flags & HIGHLIGHT_XML_STRING) && n == 1 && text[i] == '>') {
            if (matchLength)
                *matchLength = 1;
            return i;
        }
        if (i + n > length)
            break;
        int k = 0;
        while (k < n && HighlightUpper(text[i + k], flags) == HighlightUpper(string[k], flags))
            ++k;
        if (k == n) {
            if (matchLength)
                *matchLength = n;
            return i;
        }
    }
    return -1;
}

// Only the text characters are folded. The zero-terminated keyword is compared as given, so it
// must already be uppercase for HIGHLIGHT_IGNORE_CASE to match. The result is -1 when the first
// character differs or the text is empty, 0 on a later mismatch or when the text runs out, and
// otherwise the keyword length.
int CompareWordAt(const uint16_t *text, int length, const uint16_t *keyword, int flags)
{
    int i = 0;
    for (; keyword && keyword[i]; ++i) {
        if (i >= length)
            return length <= 0 ? -1 : 0;
        uint16_t t = HighlightUpper(text[i], flags);
        if (t != keyword[i])
            return i == 0 ? -1 : 0;
    }
    // For a whole word, the character after the keyword must start a new class, with digits
    // counted as letters. For example, keyword "IF" on "iffy" gives 0.
    if ((flags & HIGHLIGHT_WHOLE_WORD) && i > 0 && i < length) {
        auto classOf = [](uint16_t ch) {
            int c = HighlightCharClass(ch);
            return c == 1 ? 0 : c;
        };
        int last = classOf(text[i - 1]);
        if (last != 3 && last == classOf(text[i]))
            return 0;
    }
    return i;
}

// ---------------------------------------------------------------- clipboard

// ---------------------------------------------------------------- small helpers

QString ConvertFileFilter(QString filter)
{
    // For example, "Text|*.txt" becomes "Text;;*.txt".
    return filter.replace(QLatin1Char('|'), QStringLiteral(";;"));
}
