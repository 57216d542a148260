// String and memory built-ins: length, copy, concatenation, comparison,
// search, slicing and the memory functions on byte and 16-bit arrays.
// Positions and counts out of range are cut, never errors.
#include "base/containers/RList.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/interp/RCompile.h"
#include <algorithm>
#include <cstring>

namespace RStringBuiltinsImpl {

// Or-ed into a type code given to CheckArgs to ask for a by-reference argument. That argument's
// Ptr then holds the variable, as ChangedVariable reads it.
constexpr int ByRef = 0x1000000;

inline RValue IntValue(int n)
{
    RValue result;
    // The int is stored as its 32-bit pattern, so -1 is kept as 0xFFFFFFFF in the scalar.
    result.InitScalar(RV_INT, static_cast<uint32_t>(n));
    return result;
}

inline int IntArg(RList *args, int index)
{
    return args->At<RValue>(index)->Int;
}

// Appends the defaults of missing trailing arguments, once the required
// ones are there, so they are checked like given ones.
inline void AppendDefaults(RList *args, int required, std::initializer_list<int> defaults)
{
    // Example for SubStr, with 2 required and defaults {-1}: two arguments become three, the third
    // being -1. One argument is left alone, so CheckArgs reports the missing one. Three arguments
    // are left untouched.
    int total = required + static_cast<int>(defaults.size());
    if (args->Count < required)
        return;
    for (int i = args->Count; i < total; ++i)
        args->Append(new RValue(IntValue(defaults.begin()[i - required])));
}

// The variable of a by-reference argument, holding a value to change.
inline RVariable *ChangedVariable(RCompile *c, RNode *call, RList *args, int index)
{
    RVariable *variable = static_cast<RVariable *>(args->At<RValue>(index)->Ptr);
    // The variable's current value is loaded before it is changed; a variable that still has no
    // value is an error for the call.
    c->LoadForChange(call, variable);
    if (!variable->Value)
        c->Error(call, "Error in function call '%s'.", call->Name);
    return variable;
}

// Text length in elements of a char or wide string (0 when empty).
inline int TextLength(const RValue &value, bool wide)
{
    // A negative length from the string counts as 0, so loops over it simply do not run.
    return std::max(0, wide ? value.WStrLen() : value.CStrLen());
}

RValue CopyString(RCompile *c, RNode *call, RList *args, bool wide, bool limited)
{
    int code = wide ? RV_WSTRING : RV_STRING;
    // The first argument is the destination variable, by reference. The count argument is only
    // required and checked in the limited variants.
    c->CheckArgs(call, args, nullptr, limited ? 3 : 2, code | ByRef, code, RV_INT);
    int limit = limited ? IntArg(args, 2) : -1;
    // A limit of 0 or less is an error; unlimited copies pass -1 to the copy.
    if (limited && limit <= 0)
        c->Error(call, "Error in function call '%s'.", call->Name);
    RVariable *variable = ChangedVariable(c, call, args, 0);
    const RValue &source = *args->At<RValue>(1);
    int r = wide ? variable->Value->CopyWString(source, limit)
                 : variable->Value->CopyCString(source, limit);
    if (r < 0)
        c->Error(call, "Error in function call '%s'.", call->Name);
    // The changed value is written back only after the copy has passed its result check.
    c->WriteVariable(call, variable, false);
    return IntValue(0);
}

RValue BuiltinStrcpy(RCompile *c, RNode *call, RList *args)
{
    return CopyString(c, call, args, false, false);
}
RValue BuiltinStrncpy(RCompile *c, RNode *call, RList *args)
{
    return CopyString(c, call, args, false, true);
}
RValue BuiltinWStrcpy(RCompile *c, RNode *call, RList *args)
{
    return CopyString(c, call, args, true, false);
}
RValue BuiltinWStrncpy(RCompile *c, RNode *call, RList *args)
{
    return CopyString(c, call, args, true, true);
}

RValue Concatenate(RCompile *c, RNode *call, RList *args, bool wide)
{
    int code = wide ? RV_WSTRING : RV_STRING;
    c->CheckArgs(call, args, nullptr, 2, code | ByRef, code);
    RVariable *variable = ChangedVariable(c, call, args, 0);
    // AddAssign appends the second argument to the variable's value. A negative result is an
    // error, and RV_REALLOCATED means the buffer had to grow.
    int r = variable->Value->AddAssign(*args->At<RValue>(1));
    if (r < 0)
        c->Error(call, "Error in function call '%s'.", call->Name);
    // Only variables declared as string or wstring grow silently.
    if (r == RV_REALLOCATED && !(variable->Flags & VF_STRING))
        c->Warning(call, WARN_STRING_EXPANDED, "String was automatically expanded.");
    c->WriteVariable(call, variable, false);
    return IntValue(0);
}

RValue BuiltinStrcat(RCompile *c, RNode *call, RList *args)
{
    return Concatenate(c, call, args, false);
}
RValue BuiltinWStrcat(RCompile *c, RNode *call, RList *args)
{
    return Concatenate(c, call, args, true);
}

RValue Length(RCompile *c, RNode *call, RList *args, bool wide)
{
    c->CheckArgs(call, args, nullptr, 1, wide ? RV_WSTRING : RV_STRING);
    const RValue &s = *args->At<RValue>(0);
    int n = wide ? s.WStrLen() : s.CStrLen();
    // A negative length is reported as an error for the call rather than returned.
    if (n < 0)
        c->Error(call, "Error in function call '%s'.", call->Name);
    return IntValue(n);
}

RValue BuiltinStrlen(RCompile *c, RNode *call, RList *args)
{
    return Length(c, call, args, false);
}
RValue BuiltinWStrlen(RCompile *c, RNode *call, RList *args)
{
    return Length(c, call, args, true);
}

RValue Compare(RCompile *c, RNode *call, RList *args, bool wide, bool ignoreCase, bool limited)
{
    const int limit = limited ? 1 : 0;
    // Only picks the narrow or the wide compare helper and turns limited into 1 or 0; the argument
    // handling is left to the helper.
    return IntValue(wide ? CompareWStrings(c, call, args, ignoreCase, limit)
                         : CompareStrings(c, call, args, ignoreCase, limit));
}

RValue BuiltinStrcmp(RCompile *c, RNode *call, RList *args)
{
    return Compare(c, call, args, false, false, false);
}
RValue BuiltinStricmp(RCompile *c, RNode *call, RList *args)
{
    return Compare(c, call, args, false, true, false);
}
RValue BuiltinStrncmp(RCompile *c, RNode *call, RList *args)
{
    return Compare(c, call, args, false, false, true);
}
RValue BuiltinStrnicmp(RCompile *c, RNode *call, RList *args)
{
    return Compare(c, call, args, false, true, true);
}
RValue BuiltinWStrcmp(RCompile *c, RNode *call, RList *args)
{
    return Compare(c, call, args, true, false, false);
}
RValue BuiltinWStricmp(RCompile *c, RNode *call, RList *args)
{
    return Compare(c, call, args, true, true, false);
}
RValue BuiltinWStrncmp(RCompile *c, RNode *call, RList *args)
{
    return Compare(c, call, args, true, false, true);
}
RValue BuiltinWStrnicmp(RCompile *c, RNode *call, RList *args)
{
    return Compare(c, call, args, true, true, true);
}

RValue FindChar(RCompile *c, RNode *call, RList *args, bool wide)
{
    c->CheckArgs(call, args, nullptr, 2, wide ? RV_WSTRING : RV_STRING, wide ? RV_USHORT : RV_CHAR);
    const RValue &s = *args->At<RValue>(0);
    const RValue &ch = *args->At<RValue>(1);
    int n = TextLength(s, wide);
    // Only the first TextLength elements are scanned. The index of the first match is returned,
    // otherwise -1.
    for (int i = 0; i < n; ++i)
        if (wide ? s.WStr[i] == ch.UShort : s.Str[i] == ch.Char)
            return IntValue(i);
    return IntValue(-1);
}

RValue BuiltinStrchr(RCompile *c, RNode *call, RList *args)
{
    return FindChar(c, call, args, false);
}
RValue BuiltinWStrchr(RCompile *c, RNode *call, RList *args)
{
    return FindChar(c, call, args, true);
}

RValue FindText(RCompile *c, RNode *call, RList *args, bool wide)
{
    int code = wide ? RV_WSTRING : RV_STRING;
    c->CheckArgs(call, args, nullptr, 2, code, code);
    const RValue &s = *args->At<RValue>(0);
    const RValue &sub = *args->At<RValue>(1);
    int n = TextLength(s, wide), m = TextLength(sub, wide);
    // An empty pattern is found at 0, and a pattern longer than the text is never found; for
    // example, "abc" in "ab" gives -1.
    if (m == 0)
        return IntValue(0);
    if (m > n)
        return IntValue(-1);
    if (wide) {
        const uint16_t *begin = s.WStr, *end = s.WStr + n, *what = sub.WStr;
        // std::search returns end when there is no match, which becomes -1; otherwise the result
        // is the offset of the first occurrence.
        const uint16_t *at = std::search(begin, end, what, what + m);
        return IntValue(at == end ? -1 : static_cast<int>(at - s.WStr));
    }
    const char *begin = s.Str, *end = s.Str + n, *what = sub.Str;
    const char *at = std::search(begin, end, what, what + m);
    return IntValue(at == end ? -1 : static_cast<int>(at - s.Str));
}

RValue BuiltinStrstr(RCompile *c, RNode *call, RList *args)
{
    return FindText(c, call, args, false);
}
RValue BuiltinWStrstr(RCompile *c, RNode *call, RList *args)
{
    return FindText(c, call, args, true);
}

// A new string of count elements of s from start and a zero.
RValue Slice(const RValue &s, int start, int count, bool wide)
{
    RValue result;
    result.AllocArray(wide ? RV_WSTRING : RV_STRING, count + 1, false);
    // Nothing is copied when count is 0.
    if (count > 0) {
        if (wide)
            std::memcpy(result.WStr, s.WStr + start, size_t(count) * 2);
        else
            std::memcpy(result.Str, s.Str + start, size_t(count));
    }
    return result;
}

RValue SubString(RCompile *c, RNode *call, RList *args, bool wide)
{
    AppendDefaults(args, 2, {-1});
    c->CheckArgs(call, args, nullptr, 3, wide ? RV_WSTRING : RV_STRING, RV_INT, RV_INT);
    const RValue &s = *args->At<RValue>(0);
    int n = TextLength(s, wide);
    int start = IntArg(args, 1), count = IntArg(args, 2);
    // A start outside the text gives an empty string, and a negative or too large count takes the
    // rest. For example, "hello" with start 1 and count 10 cuts the count to 4 and gives "ello";
    // the default count -1 gives the same.
    if (start < 0 || start >= n)
        return Slice(s, 0, 0, wide);
    if (count < 0 || count > n - start)
        count = n - start;
    return Slice(s, start, count, wide);
}

RValue BuiltinSubStr(RCompile *c, RNode *call, RList *args)
{
    return SubString(c, call, args, false);
}
RValue BuiltinWSubStr(RCompile *c, RNode *call, RList *args)
{
    return SubString(c, call, args, true);
}

RValue DeleteText(RCompile *c, RNode *call, RList *args, bool wide)
{
    c->CheckArgs(call, args, nullptr, 3, wide ? RV_WSTRING : RV_STRING, RV_INT, RV_INT);
    const RValue &s = *args->At<RValue>(0);
    int n = TextLength(s, wide);
    int start = IntArg(args, 1), count = std::max(0, IntArg(args, 2));
    // A start outside the text returns a copy of the whole text, unchanged.
    if (start < 0 || start >= n)
        return Slice(s, 0, n, wide);
    // The count is cut at the end of the text: "hello" with start 3 and count 9 deletes 2 and
    // leaves "hel".
    count = std::min(count, n - start);
    RValue result;
    // Room for the n - count kept elements plus the terminator. The two copies take the part
    // before start and the part after start + count, scaled by unit bytes per element.
    result.AllocArray(wide ? RV_WSTRING : RV_STRING, n - count + 1, false);
    int unit = wide ? 2 : 1;
    char *to = static_cast<char *>(result.Ptr);
    const char *from = static_cast<const char *>(s.Ptr);
    std::memcpy(to, from, size_t(start) * size_t(unit));
    std::memcpy(to + size_t(start) * size_t(unit), from + size_t(start + count) * size_t(unit),
                size_t(n - start - count) * size_t(unit));
    return result;
}

RValue BuiltinStrDel(RCompile *c, RNode *call, RList *args)
{
    return DeleteText(c, call, args, false);
}
RValue BuiltinWStrDel(RCompile *c, RNode *call, RList *args)
{
    return DeleteText(c, call, args, true);
}

RValue BuiltinMemcmp(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 3, RV_UCHAR_ARRAY, RV_UCHAR_ARRAY, RV_INT);
    const RValue &a = *args->At<RValue>(0);
    const RValue &b = *args->At<RValue>(1);
    // The length is bounded by the count and by both arrays: count 10 with arrays of 4 and 6
    // compares 4 bytes. The result is memcmp's own value, not cut to -1 or 1.
    int n = std::min({IntArg(args, 2), a.Length, b.Length});
    if (n <= 0 || !a.Ptr || !b.Ptr)
        return IntValue(0);
    return IntValue(std::memcmp(a.Ptr, b.Ptr, size_t(n)));
}

RValue BuiltinWMemcmp(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 3, RV_WSTRING, RV_WSTRING, RV_INT);
    const RValue &a = *args->At<RValue>(0);
    const RValue &b = *args->At<RValue>(1);
    // Unlike Memcmp, the result is -1 or 1 at the first differing element, compared as unsigned
    // 16-bit values. When n is 0 or less the loop does not run and the result is 0.
    int n = std::min({IntArg(args, 2), a.Length, b.Length});
    if (!a.Ptr || !b.Ptr)
        return IntValue(0);
    for (int i = 0; i < n; ++i)
        if (a.WStr[i] != b.WStr[i])
            return IntValue(a.WStr[i] < b.WStr[i] ? -1 : 1);
    return IntValue(0);
}

RValue CopyMemory(RCompile *c, RNode *call, RList *args, bool wide)
{
    // Both starts default to 0, so Memcpy(d, s, n) copies from the beginning of both arrays.
    AppendDefaults(args, 3, {0, 0});
    int code = wide ? RV_WSTRING : RV_UCHAR_ARRAY;
    const int codes[5] = {code | ByRef, code, RV_INT, RV_INT, RV_INT};
    c->CheckArgs(call, args, codes, 5);
    int destStart = IntArg(args, 3), srcStart = IntArg(args, 4);
    // A negative start returns 0 before the variable is loaded or written back.
    if (destStart < 0 || srcStart < 0)
        return IntValue(0);
    RVariable *variable = ChangedVariable(c, call, args, 0);
    RValue &dest = *variable->Value;
    const RValue &src = *args->At<RValue>(1);
    long long n = IntArg(args, 2);
    // The count is cut to what both sides hold past their starts. For example, asking for 10 with
    // a source of 8 from 3 and a destination of 6 from 4 gives min(10, 5, 2) = 2.
    n = std::min<long long>(n, static_cast<long long>(src.Length) - srcStart);
    n = std::min<long long>(n, static_cast<long long>(dest.Length) - destStart);
    if (n > 0 && dest.Ptr && src.Ptr) {
        size_t unit = wide ? 2 : 1;
        // memmove still gives the right result if the two ranges overlap.
        std::memmove(static_cast<char *>(dest.Ptr) + size_t(destStart) * unit,
                     static_cast<const char *>(src.Ptr) + size_t(srcStart) * unit,
                     size_t(n) * unit);
    }
    c->WriteVariable(call, variable, false);
    return IntValue(0);
}

RValue BuiltinMemcpy(RCompile *c, RNode *call, RList *args)
{
    return CopyMemory(c, call, args, false);
}
RValue BuiltinWMemcpy(RCompile *c, RNode *call, RList *args)
{
    return CopyMemory(c, call, args, true);
}

RValue SetMemory(RCompile *c, RNode *call, RList *args, bool wide)
{
    c->CheckArgs(call, args, nullptr, 3, (wide ? RV_WSTRING : RV_UCHAR_ARRAY) | ByRef,
                 wide ? RV_USHORT : RV_UCHAR, RV_INT);
    RVariable *variable = ChangedVariable(c, call, args, 0);
    RValue &dest = *variable->Value;
    const RValue &value = *args->At<RValue>(1);
    // Fills from the first element, with n bounded by the destination length. A count of 0 or less
    // fills nothing, but the variable is still written back.
    int n = std::min(IntArg(args, 2), dest.Length);
    if (n > 0 && dest.Ptr) {
        if (wide)
            std::fill(dest.WStr, dest.WStr + n, value.UShort);
        else
            std::memset(dest.Ptr, value.UChar, size_t(n));
    }
    c->WriteVariable(call, variable, false);
    return IntValue(0);
}

RValue BuiltinMemset(RCompile *c, RNode *call, RList *args)
{
    return SetMemory(c, call, args, false);
}
RValue BuiltinWMemset(RCompile *c, RNode *call, RList *args)
{
    return SetMemory(c, call, args, true);
}

} // namespace RStringBuiltinsImpl

// Registers the string built-ins by the names programs call them by. Each W variant shares its
// helper with the narrow one, with wide set to true.
void AddStringBuiltins(RBuiltinHandlerMap &map)
{
    namespace s = RStringBuiltinsImpl;
    map.emplace("Strcpy", &s::BuiltinStrcpy);
    map.emplace("Strncpy", &s::BuiltinStrncpy);
    map.emplace("WStrcpy", &s::BuiltinWStrcpy);
    map.emplace("WStrncpy", &s::BuiltinWStrncpy);
    map.emplace("Strcat", &s::BuiltinStrcat);
    map.emplace("WStrcat", &s::BuiltinWStrcat);
    map.emplace("Strlen", &s::BuiltinStrlen);
    map.emplace("WStrlen", &s::BuiltinWStrlen);
    map.emplace("Strcmp", &s::BuiltinStrcmp);
    map.emplace("Stricmp", &s::BuiltinStricmp);
    map.emplace("Strncmp", &s::BuiltinStrncmp);
    map.emplace("Strnicmp", &s::BuiltinStrnicmp);
    map.emplace("WStrcmp", &s::BuiltinWStrcmp);
    map.emplace("WStricmp", &s::BuiltinWStricmp);
    map.emplace("WStrncmp", &s::BuiltinWStrncmp);
    map.emplace("WStrnicmp", &s::BuiltinWStrnicmp);
    map.emplace("Strchr", &s::BuiltinStrchr);
    map.emplace("WStrchr", &s::BuiltinWStrchr);
    map.emplace("Strstr", &s::BuiltinStrstr);
    map.emplace("WStrstr", &s::BuiltinWStrstr);
    map.emplace("SubStr", &s::BuiltinSubStr);
    map.emplace("WSubStr", &s::BuiltinWSubStr);
    map.emplace("StrDel", &s::BuiltinStrDel);
    map.emplace("WStrDel", &s::BuiltinWStrDel);
    map.emplace("Memcmp", &s::BuiltinMemcmp);
    map.emplace("WMemcmp", &s::BuiltinWMemcmp);
    map.emplace("Memcpy", &s::BuiltinMemcpy);
    map.emplace("WMemcpy", &s::BuiltinWMemcpy);
    map.emplace("Memset", &s::BuiltinMemset);
    map.emplace("WMemset", &s::BuiltinWMemset);
}
