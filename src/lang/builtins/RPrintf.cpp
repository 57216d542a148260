// Printf and scanf engines. Printing goes through snprintf one conversion
// at a time into one buffer sized up front; scanning rebuilds the format in
// the C library's terms and scans into slots of the conversions' own types,
// which are then stored into the variables, so no conversion can write past
// the variable it fills.
#include "lang/builtins/RPrintf.h"
#include "base/containers/RList.h"
#include "lang/interp/RCompile.h"
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace RPrintfImpl {

// SpecSize bounds one conversion spec buffer. MaxScanTargets matches the 30 pointers ScanArgs
// always passes to sscanf.
enum { SpecSize = 64, MaxScanTargets = 30 };

inline bool IsSpecFlag(char ch)
{
    // Digits, '.' and '*' count as flags, so width and precision are consumed by the same loop as
    // the flag characters.
    return ch == ' ' || ch == '#' || ch == '*' || ch == '+' || ch == '-' || ch == '.' ||
           (ch >= '0' && ch <= '9');
}

// Length modifier at p: the characters it takes, and the letter the
// conversion table sees (I64 and i64 read as 'L').
inline int ReadModifier(const char *p, char *modifier)
{
    // Three characters are consumed for I64 or i64. 'w' is passed through, and ClassifyConversion
    // rejects it with -300 for every conversion.
    if ((p[0] == 'I' || p[0] == 'i') && p[1] == '6' && p[2] == '4') {
        *modifier = 'L';
        return 3;
    }
    if (p[0] == 'L' || p[0] == 'h' || p[0] == 'l' || p[0] == 'w') {
        *modifier = p[0];
        return 1;
    }
    *modifier = 0;
    return 0;
}

// Skips a scan set starting after its '['; a ']' first (or after '^')
// belongs to the set.
inline const char *SkipScanSet(const char *p)
{
    // For example, in "[]abc]" the first ']' is a member of the set. The result points past the
    // closing ']', or at the terminator when the set never closes.
    if (*p == '^')
        ++p;
    if (*p == ']')
        ++p;
    while (*p && *p != ']')
        ++p;
    return *p ? p + 1 : p;
}

// Arguments a format needs; in scanf mode the letter of each conversion.
int CountNeeded(RCompile *c, RNode *call, const char *p, bool scan, std::vector<char> *letters)
{
    // Each conversion counts one, "%%" counts none, and each '*' counts one more in printf mode,
    // so "%*.*d" needs 3. In scanf mode '*' is rejected, and letters gets one entry per
    // conversion, with scan sets recorded as 's'.
    int needed = 0;
    while (*p) {
        if (*p != '%') {
            ++p;
            continue;
        }
        if (p[1] == '%') {
            p += 2;
            continue;
        }
        ++p;
        ++needed;
        for (; *p && IsSpecFlag(*p); ++p) {
            if (*p != '*')
                continue;
            if (scan)
                c->Error(call, "Invalid format string for function '%s'.", call->Name);
            ++needed;
        }
        char modifier;
        p += ReadModifier(p, &modifier);
        if (scan) {
            if (*p == '[') {
                letters->push_back('s');
                p = SkipScanSet(p + 1);
                continue;
            }
            letters->push_back(*p);
        }
        if (*p)
            ++p;
    }
    return needed;
}

// The value of an argument; a variable reference reads the variable.
const RValue *ArgumentValue(RCompile *c, RNode *call, RList *args, int index, RValue *scratch)
{
    // A plain value is returned as is, and a reference returns the variable's held Value.
    // Otherwise the variable is read into scratch, so the caller must keep scratch alive while it
    // uses the result. A struct variable without a Value is rejected.
    RValue *value = args->At<RValue>(index);
    if (value->Type != RV_REFERENCE)
        return value;
    RVariable *variable = static_cast<RVariable *>(value->Ptr);
    if (variable->Value)
        return variable->Value;
    if (variable->Flags & VF_STRUCT)
        c->Error(call, "Argument %d was an incompatible type for function '%s'.", index,
                 call->Name);
    c->ReadVariableValue(call, variable, scratch);
    return scratch;
}

// Width and precision numbers above limit are cut to it: the text could
// not show more, and the C library would spend time and memory on them.
void ClampSpecNumbers(char *spec, int limit)
{
    // Leading zeros are copied through as flags. Digits accumulate only while the value is at most
    // limit, which keeps value from overflowing. For example, with limit 4096, "%099999d" keeps
    // '0', stops accumulating at 9999 and becomes "%04096d"; ".5" is left unchanged.
    char result[SpecSize];
    int out = 0;
    for (const char *p = spec; *p;) {
        if (*p < '0' || *p > '9') {
            result[out++] = *p++;
            continue;
        }
        while (*p == '0')
            result[out++] = *p++;
        const char *digits = p;
        long long value = 0;
        while (*p >= '0' && *p <= '9') {
            if (value <= limit)
                value = value * 10 + (*p - '0');
            ++p;
        }
        if (value > limit)
            out += snprintf(result + out, size_t(SpecSize - out), "%d", limit);
        else
            for (; digits < p; ++digits)
                result[out++] = *digits;
    }
    result[out] = 0;
    std::memcpy(spec, result, size_t(out) + 1);
}

char *PrintFormat(RCompile *c, RNode *call, RList *args, int formatIndex, const char *format,
                  int *length)
{
    const char *name = call->Name;
    const int received = args->Count;
    // Room for the format and the strings among the arguments.
    long long estimate = static_cast<long long>(std::strlen(format));
    for (int i = formatIndex + 1; i < received; ++i) {
        RValue scratch;
        const RValue *value = ArgumentValue(c, call, args, i, &scratch);
        if (value->IsCString())
            estimate += 2LL * std::max(0, value->CStrLen());
        else if (value->IsWString())
            estimate += 4LL * std::max(0, value->WStrLen());
    }
    // The cap keeps size, and the star clamps that use it, inside int.
    if (estimate > INT_MAX / 2)
        estimate = INT_MAX / 2;
    // At least 4096 bytes plus the terminator. For example, a 10-character format and one
    // 3000-character string estimate 6010, giving size 6011.
    const int size = static_cast<int>(std::max<long long>(4096, estimate)) + 1;
    std::unique_ptr<char[]> out(new char[size_t(size)]);
    const int last = size - 1; // where the terminating zero goes at the latest
    int pos = 0;
    int argument = formatIndex + 1;
    for (const char *p = format; *p;) {
        if (*p != '%') {
            // Literal text beyond last is dropped without error; the loop still walks the whole
            // format, so every argument is checked.
            if (pos < last)
                out[pos++] = *p;
            ++p;
            continue;
        }
        if (p[1] == '%') {
            if (pos < last)
                out[pos++] = '%';
            p += 2;
            continue;
        }
        ++p;
        char spec[SpecSize];
        int specLength = 0;
        spec[specLength++] = '%';
        int stars[2] = {0, 0};
        int starCount = 0;
        bool inPrecision = false, widthStar = false, precisionStar = false;
        for (; *p && IsSpecFlag(*p); ++p) {
            char ch = *p;
            if (ch == '.')
                inPrecision = true;
            // A '*' takes the next argument converted to int and clamps it to plus or minus size,
            // so 1000000 with size 4097 becomes 4097. A second star in the same part, or no
            // argument left, is an error.
            if (ch == '*') {
                bool &taken = inPrecision ? precisionStar : widthStar;
                if (taken || argument >= received)
                    c->Error(call, "Invalid specifier for argument %d of function '%s'.", argument,
                             name);
                RValue scratch, converted;
                const RValue *value = ArgumentValue(c, call, args, argument, &scratch);
                if (RValue::Convert(&converted, value, RV_INT, false) < 0)
                    c->Error(call, "Argument %d was an incompatible type for function '%s'.",
                             argument, name);
                int star = converted.Int;
                star = star > size ? size : (star < -size ? -size : star);
                stars[starCount++] = star;
                taken = true;
                ++argument;
            }
            // Room is kept for the modifier, the conversion and the zero.
            if (specLength >= SpecSize - 4)
                c->Error(call, "Invalid specifier for argument %d of function '%s'.", argument,
                         name);
            spec[specLength++] = ch;
        }
        char modifier;
        p += ReadModifier(p, &modifier);
        char conversion = *p;
        if (*p)
            ++p;
        // -1 and -300 are rejected just below, so every later step sees a real type code.
        int type = ClassifyConversion(conversion, modifier);
        if (type == -1)
            c->Error(call, "Unsupported format specifier for argument %d of function '%s'.",
                     argument, name);
        if (type == -300)
            c->Error(call, "Unsupported format modifier for argument %d of function '%s'.",
                     argument, name);
        // The language's modifiers in the C library's terms: 64-bit integers
        // take "ll", shorts "h"; 'l' and 'L' mean nothing more for the rest.
        if (type == RV_INT64 || type == RV_UINT64) {
            spec[specLength++] = 'l';
            spec[specLength++] = 'l';
        } else if (type == RV_SHORT || type == RV_USHORT) {
            spec[specLength++] = 'h';
        }
        spec[specLength++] = conversion;
        spec[specLength] = 0;
        // Literal widths and precisions are bounded by the buffer size too, as the stars were.
        ClampSpecNumbers(spec, size);
        // CountNeeded already matched the argument count to the format, so this catches only a
        // disagreement between the two format walks.
        if (argument >= received)
            c->Error(call, "Internal Printf error (1).");
        RValue scratch, converted;
        const RValue *value = ArgumentValue(c, call, args, argument, &scratch);
        // Wide strings are turned into UTF-8 for %s. Any other mismatch is converted to the
        // conversion's type, so an int passed to %f becomes RV_FLOAT.
        if (type == RV_STRING && value->IsWString()) {
            converted.SetUtf8String(value->ToQString(CHARSET_UNICODE, false, 0));
            value = &converted;
        } else if (value->Type != type) {
            if (RValue::Convert(&converted, value, type, false) < 0)
                c->Error(call, "Argument %d was an incompatible type for function '%s'.", argument,
                         name);
            value = &converted;
        }
        ++argument;
        // room includes the terminator's byte. snprintf returns the length it would have written,
        // so pos advances by at most room - 1. For example, room 5 and n 12 advance pos by 4 and
        // leave the text truncated.
        int room = size - pos;
        int n = FormatOneArg(c, call, type, out.get() + pos, room, spec, starCount, stars, value);
        if (n > 0)
            pos += std::min(n, room - 1);
    }
    // length excludes the terminator, and the buffer is handed to the caller to free.
    out[pos] = 0;
    *length = pos;
    return out.release();
}

// One scan conversion as the C library will see it.
struct ScanItem
{
    int Type;       // type code of the slot; RV_STRING for %s and scan sets
    RValue *Target; // the variable's value
};

void ScanFormat(RCompile *c, RNode *call, RList *args, int formatIndex, const char *format,
                const std::vector<char> &letters, const char *input, int *length)
{
    const char *name = call->Name;
    // CountNeeded made this equal to the number of conversions, so letters holds count entries in
    // order.
    const int count = args->Count - formatIndex - 1;
    const int inputLength = static_cast<int>(std::strlen(input));
    std::vector<ScanItem> items(size_t(count > 0 ? count : 0));
    // Each argument must be a reference to a variable with a Value, and only an 's' conversion may
    // fill an array. An empty array is given max(1023, input length + 1) elements so a scanned
    // word has room.
    for (int i = 0; i < count; ++i) {
        int number = formatIndex + 1 + i;
        RValue *argument = args->At<RValue>(number);
        RVariable *variable =
            argument->Type == RV_REFERENCE ? static_cast<RVariable *>(argument->Ptr) : nullptr;
        if (!variable || !variable->Value)
            c->Error(call, "Internal error in function call.");
        RValue *value = variable->Value;
        if ((letters[size_t(i)] == 's') != value->IsArray())
            c->Error(call, "Argument %d was an incompatible type for function '%s'.", number, name);
        if (value->IsArray() && value->Length == 0)
            value->AllocArray(value->Type, std::max(1023, inputLength + 1), false);
        items[size_t(i)].Target = value;
    }
    if (count > MaxScanTargets)
        c->Error(call, "Too many arguments received for SScanf function.");

    // The format in the C library's terms, each conversion checked against
    // the variable it fills.
    std::string rebuilt;
    int index = 0;
    for (const char *p = format; *p;) {
        if (*p != '%') {
            rebuilt += *p++;
            continue;
        }
        if (p[1] == '%') {
            rebuilt += "%%";
            p += 2;
            continue;
        }
        const char *start = p++;
        long long width = -1;
        // Only digits are accepted between '%' and the conversion. The width stops growing once it
        // passes inputLength + 1, which prevents overflow.
        for (; *p && IsSpecFlag(*p); ++p) {
            if (*p < '0' || *p > '9')
                c->Error(call, "Invalid format string for function '%s'.", name);
            if (width < 0)
                width = 0;
            if (width <= inputLength + 1)
                width = width * 10 + (*p - '0');
        }
        if (p - start >= SpecSize - 4)
            c->Error(call, "Invalid format string for function '%s'.", name);
        // No field is longer than the input.
        if (width > inputLength + 1)
            width = inputLength + 1;
        int number = formatIndex + 1 + index;
        // index follows the order of conversions, matching letters and the items filled above.
        ScanItem &item = items[size_t(index++)];
        char modifier;
        p += ReadModifier(p, &modifier);
        rebuilt += '%';
        if (width > 0)
            rebuilt += std::to_string(width);
        // A scan set is copied verbatim, takes no modifier and is scanned into a text slot.
        if (*p == '[') {
            if (modifier)
                c->Error(call, "Invalid format string for function '%s'.", name);
            const char *end = SkipScanSet(p + 1);
            rebuilt.append(p, size_t(end - p));
            p = end;
            item.Type = RV_STRING;
        } else {
            char conversion = *p;
            if (*p)
                ++p;
            int type = ClassifyConversion(conversion, modifier);
            if (type < 0)
                c->Error(call, "Invalid format string for function '%s'.", name);
            if (type != RV_STRING && (item.Target->Type < 0 || item.Target->Type > 16))
                c->Error(call, "Argument %d was an incompatible type for function '%s'.", number,
                         name);
            // %s may fill only a string or unsigned-char array variable.
            if (type == RV_STRING && item.Target->Type != RV_STRING &&
                item.Target->Type != RV_UCHAR_ARRAY)
                c->Error(call, "Argument %d was an incompatible type for function '%s'.", number,
                         name);
            // %c fills as many characters as its width; a variable holds one.
            if (type == RV_CHAR && width > 1)
                c->Error(call, "Argument %d was an incompatible type for function '%s'.", number,
                         name);
            // The modifiers make sscanf write the slot's real width. "ll" is added for 64-bit
            // types, 'h' for shorts, and 'l' turns a float conversion into a double store; a float
            // conversion with no modifier writes a float.
            if (type == RV_INT64 || type == RV_UINT64)
                rebuilt += "ll";
            else if (type == RV_SHORT || type == RV_USHORT)
                rebuilt += 'h';
            else if (type == RV_DOUBLE)
                rebuilt += 'l';
            rebuilt += conversion;
            item.Type = type;
        }
    }

    // Slots: numbers in 16-byte cells, texts in buffers that hold the whole
    // input, so the scan itself is bounded by the slots.
    struct alignas(16) Cell
    {
        unsigned char Bytes[16];
    };
    // 16-byte aligned cells are wide enough for every numeric slot. Each text buffer holds the
    // whole input plus a zero, since no scanned word can be longer than the input.
    std::vector<Cell> cells(size_t(count > 0 ? count : 0));
    std::vector<std::unique_ptr<char[]>> texts(size_t(count > 0 ? count : 0));
    void *targets[MaxScanTargets] = {};
    for (int i = 0; i < count; ++i) {
        if (items[size_t(i)].Type == RV_STRING) {
            texts[size_t(i)].reset(new char[size_t(inputLength) + 1]());
            targets[i] = texts[size_t(i)].get();
        } else {
            std::memset(cells[size_t(i)].Bytes, 0, sizeof(Cell));
            targets[i] = cells[size_t(i)].Bytes;
        }
    }
    // sscanf can return EOF when input ends before the first conversion. The loop below then
    // stores nothing and length receives that value.
    int assigned = ScanArgs(c, call, input, rebuilt.c_str(), count, targets);
    // Only the first assigned items are stored; variables after them keep their old values.
    for (int i = 0; i < assigned && i < count; ++i) {
        const ScanItem &item = items[size_t(i)];
        RValue *target = item.Target;
        if (item.Type == RV_STRING) {
            // The word is cut to the variable's elements, keeping its zero.
            int room = target->Length - 1;
            int n = static_cast<int>(std::strlen(texts[size_t(i)].get()));
            if (n > room)
                n = room;
            if (target->Str && target->Length > 0) {
                if (n > 0)
                    std::memcpy(target->Str, texts[size_t(i)].get(), size_t(n));
                target->Str[n] = 0;
            }
            continue;
        }
        RValue scanned;
        scanned.Type = item.Type;
        // The first 8 bytes of the cell hold the numeric value. When the variable's type matches,
        // it is copied raw; otherwise it is converted, as for %d into a short variable.
        std::memcpy(scanned.Bytes, cells[size_t(i)].Bytes, 8);
        if (target->Type == item.Type) {
            target->UInt64 = scanned.UInt64;
            continue;
        }
        RValue converted;
        if (RValue::Convert(&converted, &scanned, target->Type, false) < 0)
            c->Error(call, "Argument %d was an incompatible type for function '%s'.",
                     formatIndex + 1 + i, name);
        target->UInt64 = converted.UInt64;
    }
    *length = assigned;
}

} // namespace RPrintfImpl

int ClassifyConversion(char conversion, char modifier)
{
    // For example, "%I64u" gives RV_UINT64, "%ld" gives RV_INT, "%lf" gives RV_DOUBLE, and "%hs"
    // gives -300.
    switch (conversion) {
    case 'd':
    case 'i':
        return modifier == 0 || modifier == 'l' ? RV_INT
               : modifier == 'L'                ? RV_INT64
               : modifier == 'h'                ? RV_SHORT
                                                : -300;
    case 'u':
    case 'o':
    case 'x':
    case 'X':
        return modifier == 0 || modifier == 'l' ? RV_UINT
               : modifier == 'L'                ? RV_UINT64
               : modifier == 'h'                ? RV_USHORT
                                                : -300;
    case 'e':
    case 'f':
    case 'g':
    case 'E':
    case 'F':
    case 'G':
        return modifier == 0 ? RV_FLOAT : modifier == 'l' || modifier == 'L' ? RV_DOUBLE : -300;
    case 'c':
        return modifier == 0 ? RV_CHAR : -300;
    case 's':
        return modifier == 0 ? RV_STRING : -300;
    default:
        return -1;
    }
}

int FormatOneArg(RCompile *compile, RNode *call, int type, char *out, int room, const char *spec,
                 int starCount, const int *starValues, const RValue *value)
{
    // With no room nothing is written and 0 is returned, so the caller's position does not move.
    if (room <= 0)
        return 0;
    // Star values go before the argument, width first and precision second, in the order the spec
    // consumes them.
    auto print = [&](auto argument) {
        switch (starCount) {
        case 0:
            return snprintf(out, size_t(room), spec, argument);
        case 1:
            return snprintf(out, size_t(room), spec, starValues[0], argument);
        default:
            return snprintf(out, size_t(room), spec, starValues[0], starValues[1], argument);
        }
    };
    switch (type) {
    case RV_CHAR:
    case RV_UCHAR:
        // Chars and shorts are passed as int, as variadic arguments are promoted.
        return print(static_cast<int>(value->UChar));
    case RV_SHORT:
    case RV_USHORT:
        return print(static_cast<int>(value->UShort));
    case RV_INT:
        return print(value->Int);
    case RV_UINT:
        return print(value->UInt);
    case RV_INT64:
        return print(static_cast<long long>(value->Int64));
    case RV_UINT64:
        return print(static_cast<unsigned long long>(value->UInt64));
    case RV_FLOAT:
        // The float is widened to double, as variadic arguments require.
        return print(static_cast<double>(value->Float));
    case RV_DOUBLE:
        return print(value->Double);
    case RV_STRING: {
        int n = value->CStrLen();
        // A null or empty string prints as "". When CStrLen is below Length, a terminator lies
        // inside the buffer and the text is passed directly.
        if (n <= 0 || !value->Str)
            return print("");
        if (n < value->Length)
            return print(static_cast<const char *>(value->Str));
        // Every element is a character: print a terminated copy.
        std::string text(value->Str, size_t(n));
        return print(text.c_str());
    }
    default:
        compile->Error(call, "Internal Printf error (1).");
    }
}

int ScanArgs(RCompile *compile, RNode *call, const char *input, const char *format, int count,
             void *const *targets)
{
    if (count <= 0)
        return 0;
    // The targets are copied into a fixed array so the sscanf call always has 30 pointer
    // arguments; the unused ones are null.
    void *t[RPrintfImpl::MaxScanTargets] = {};
    for (int i = 0; i < count && i < RPrintfImpl::MaxScanTargets; ++i)
        t[i] = targets[i];
    // The format has exactly count conversions; the rest are never read.
    return sscanf(input, format, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], t[8], t[9], t[10],
                  t[11], t[12], t[13], t[14], t[15], t[16], t[17], t[18], t[19], t[20], t[21],
                  t[22], t[23], t[24], t[25], t[26], t[27], t[28], t[29]);
}

char *FormatArgs(RCompile *compile, RNode *call, RList *args, int formatIndex, int *length,
                 const char *input)
{
    // length starts at 0.
    if (length)
        *length = 0;
    int received = args ? args->Count : 0;
    // formatIndex must name one of the received arguments.
    if (formatIndex < 0 || formatIndex >= received)
        compile->Error(call, "Internal error in function call.");
    RValue scratch;
    const RValue *formatValue =
        RPrintfImpl::ArgumentValue(compile, call, args, formatIndex, &scratch);
    std::string format;
    // A format that is not a narrow string, or is empty, is treated as empty and needs no further
    // arguments.
    if (formatValue->IsCString() && formatValue->Str && formatValue->CStrLen() > 0)
        format.assign(formatValue->Str, size_t(formatValue->CStrLen()));
    std::vector<char> letters;
    bool scan = input != nullptr;
    int needed = RPrintfImpl::CountNeeded(compile, call, format.c_str(), scan, &letters);
    // The count must match exactly: "%d %s" at index 0 needs 3 arguments, and extra arguments are
    // rejected as well as missing ones.
    if (received != formatIndex + 1 + needed)
        compile->Error(call, "Function '%s' requires %d arguments, but %d were received.",
                       call->Name, formatIndex + 1 + needed, received);
    int dummy = 0;
    // dummy lets callers pass a null length in either mode.
    if (!length)
        length = &dummy;
    if (!scan)
        return RPrintfImpl::PrintFormat(compile, call, args, formatIndex, format.c_str(), length);
    RPrintfImpl::ScanFormat(compile, call, args, formatIndex, format.c_str(), letters, input,
                            length);
    return nullptr;
}
