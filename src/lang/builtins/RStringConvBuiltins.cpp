// String conversion and character built-ins: numbers and text, character
// sets, UTF-8 and UTF-16, case and classes of single characters.
#include "base/containers/RList.h"
#include "base/text/RCharSetIds.h"
#include "document/RTextConvert.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/interp/RCompile.h"
#include <QChar>
#include <QString>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>

namespace RStringConvBuiltinsImpl {

// IntToBinaryStr writes at most this many groups of eight digits.
constexpr int MaxBinaryGroups = 28;

// Builds a scalar from a type code and raw payload bits. The handlers here pass ints through
// uint32_t, so a negative int such as -5 is stored as the bit pattern 0xFFFFFFFB.
inline RValue ScalarValue(int code, uint64_t payload)
{
    RValue result;
    result.InitScalar(code, payload);
    return result;
}

// Appends one default only when exactly position arguments are present, so a call with fewer
// arguments is left for CheckArgs to reject. Defaults must be added in ascending position: with
// one argument, position 1 fills first and makes the count 2 for position 2.
inline void AppendIntDefault(RList *args, int position, int value)
{
    if (args->Count == position)
        args->Append(new RValue(ScalarValue(RV_INT, static_cast<uint32_t>(value))));
}

// The text of a char string up to its first zero.
inline std::string CharText(const RValue &value)
{
    // The n > 0 test also keeps a null Str from being read.
    int n = value.CStrLen();
    return n > 0 && value.Str ? std::string(value.Str, size_t(n)) : std::string();
}

inline QString WideText(const RValue &value)
{
    // WStrLen gives the count of 16-bit units, which are read as UTF-16; a zero count or a null
    // WStr gives an empty string.
    int n = value.WStrLen();
    return n > 0 && value.WStr
               ? QString::fromUtf16(reinterpret_cast<const char16_t *>(value.WStr), n)
               : QString();
}

inline QString Decode(const std::string &bytes, int charset)
{
    // UTF-8 is decoded by Qt itself; every other set goes through CharsetBytesToString with the
    // explicit byte count.
    if (charset == CHARSET_UTF8)
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return CharsetBytesToString(bytes.c_str(), charset, static_cast<int>(bytes.size()), 0);
}

// A new char string of the text encoded in a character set; a zero byte
// of the encoding ends it.
inline RValue Encoded(const QString &text, int charset)
{
    // UTF-8 needs no conversion buffer: Qt's encoding is stored directly.
    if (charset == CHARSET_UTF8) {
        RValue result;
        result.SetCString(text.toUtf8().constData());
        return result;
    }
    int length = 0;
    // The returned byte buffer is owned by the unique_ptr and released with delete[] when the
    // function returns.
    std::unique_ptr<uint8_t[]> bytes(StringToCharsetBytes(text, charset, 0, &length, false));
    RValue result;
    result.SetCString(reinterpret_cast<const char *>(bytes.get()));
    return result;
}

RValue BuiltinAtoi(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_STRING);
    // atoi stops at the first non-numeric character and yields 0 for text with no leading number,
    // so "12ab" gives 12 and "ab" gives 0.
    return ScalarValue(RV_INT, static_cast<uint32_t>(std::atoi(CharText(*Arg(args, 0)).c_str())));
}

RValue BuiltinAtof(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_STRING);
    RValue result;
    // atof likewise reads the longest numeric prefix, so "2.5kg" gives 2.5 and an empty string
    // gives 0.0.
    result.InitDouble(std::atof(CharText(*Arg(args, 0)).c_str()));
    return result;
}

RValue BuiltinBinaryStrToInt(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_STRING);
    QString text = Decode(CharText(*Arg(args, 0)), CHARSET_ANSI);
    uint64_t value = 0;
    int digits = 0;
    // Spaces anywhere are skipped, so "1010 0001" reads as eight digits; an empty or all-space
    // string gives 0.
    for (QChar ch : text) {
        if (ch == QLatin1Char(' '))
            continue;
        // Any character other than 0, 1 or space, or a 65th digit, makes the whole result 0 rather
        // than a partial value.
        if ((ch != QLatin1Char('0') && ch != QLatin1Char('1')) || ++digits > 64)
            return ScalarValue(RV_INT64, 0);
        // Digits shift in most significant first: "101" gives 1, then 2, then 4|1 = 5.
        value = (value << 1) | (ch == QLatin1Char('1') ? 1u : 0u);
    }
    return ScalarValue(RV_INT64, value);
}

RValue BuiltinIntToBinaryStr(RCompile *c, RNode *call, RList *args)
{
    // The group count defaults to 0, meaning just enough groups for the value, and spaces between
    // groups default to on.
    AppendIntDefault(args, 1, 0);
    AppendIntDefault(args, 2, 1);
    c->CheckArgs(call, args, nullptr, 3, RV_INT64, RV_INT, RV_INT);
    uint64_t value = Arg(args, 0)->UInt64;
    // The requested count is capped at 28 groups. Zero or a negative count still yields at least
    // one group, because the loop only tests after writing a group.
    int remaining = std::min(Arg(args, 1)->Int, MaxBinaryGroups);
    bool spaces = Arg(args, 2)->Int != 0;
    std::string text;
    // Groups are produced from the least significant byte upward; past the eighth byte of the
    // 64-bit value they are all-zero padding.
    for (int byte = 0; byte < MaxBinaryGroups; ++byte) {
        unsigned bits = byte < 8 ? unsigned(value >> (8 * byte)) & 0xFF : 0;
        std::string group(8, '0');
        for (int i = 0; i < 8; ++i)
            if (bits & (0x80u >> i))
                group[size_t(i)] = '1';
        // Each more significant group goes in front, so the text reads highest byte first.
        text = byte == 0 ? group : group + (spaces ? " " : "") + text;
        --remaining;
        // The loop stops once the requested groups are written and no higher byte is nonzero, so a
        // set byte is never cut off. For 0x1234 with count 0: byte 0 gives "00110100" while 0x12
        // remains above it, then byte 1 gives "00010010 00110100", and the loop stops.
        bool moreValue = byte + 1 < 8 && (value >> (8 * (byte + 1))) != 0;
        if (remaining <= 0 && !moreValue)
            break;
    }
    RValue result;
    result.SetCString(text.c_str());
    return result;
}

RValue BuiltinStringToWString(RCompile *c, RNode *call, RList *args)
{
    // The character set of the input defaults to ANSI.
    AppendIntDefault(args, 1, CHARSET_ANSI);
    c->CheckArgs(call, args, nullptr, 2, RV_STRING, RV_INT);
    RValue result;
    result.SetWString(Decode(CharText(*Arg(args, 0)), Arg(args, 1)->Int));
    return result;
}

RValue BuiltinWStringToString(RCompile *c, RNode *call, RList *args)
{
    // The target character set defaults to ANSI.
    AppendIntDefault(args, 1, CHARSET_ANSI);
    c->CheckArgs(call, args, nullptr, 2, RV_WSTRING, RV_INT);
    return Encoded(WideText(*Arg(args, 0)), Arg(args, 1)->Int);
}

RValue BuiltinStringToUTF8(RCompile *c, RNode *call, RList *args)
{
    // The source set defaults to ANSI; the text is decoded from it and re-encoded as UTF-8.
    AppendIntDefault(args, 1, CHARSET_ANSI);
    c->CheckArgs(call, args, nullptr, 2, RV_STRING, RV_INT);
    return Encoded(Decode(CharText(*Arg(args, 0)), Arg(args, 1)->Int), CHARSET_UTF8);
}

RValue BuiltinWStringToUTF8(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_WSTRING);
    return Encoded(WideText(*Arg(args, 0)), CHARSET_UTF8);
}

RValue BuiltinConvertString(RCompile *c, RNode *call, RList *args)
{
    // Both character sets are required here, with no defaults.
    c->CheckArgs(call, args, nullptr, 3, RV_STRING, RV_INT, RV_INT);
    int from = Arg(args, 1)->Int, to = Arg(args, 2)->Int;
    RValue result;
    // A Unicode set at either end gives an empty char string instead of a conversion.
    if (from == CHARSET_UNICODE || to == CHARSET_UNICODE) {
        result.SetCString("");
        return result;
    }
    return Encoded(Decode(CharText(*Arg(args, 0)), from), to);
}

// The C library's case mapping of a char taken as a signed number; the
// bytes 128 to 255 are negative and stay as they are.
RValue CharCase(RCompile *c, RNode *call, RList *args, bool upper)
{
    c->CheckArgs(call, args, nullptr, 1, RV_CHAR);
    int ch = Arg(args, 0)->Char;
    if (ch >= 0)
        ch = upper ? std::toupper(ch) : std::tolower(ch);
    // The result keeps its byte width: 'a' (97) becomes 'A' (65), while 0xE9, read as -23, skips
    // the mapping and comes back as 0xE9.
    return ScalarValue(RV_CHAR, static_cast<uint8_t>(ch));
}

RValue BuiltinToLower(RCompile *c, RNode *call, RList *args)
{
    return CharCase(c, call, args, false);
}
RValue BuiltinToUpper(RCompile *c, RNode *call, RList *args)
{
    return CharCase(c, call, args, true);
}

RValue WideCase(RCompile *c, RNode *call, RList *args, bool upper)
{
    c->CheckArgs(call, args, nullptr, 1, RV_USHORT);
    QChar ch(Arg(args, 0)->UShort);
    // The value is a single UTF-16 unit, so only QChar's one-unit case mapping applies to it.
    return ScalarValue(RV_USHORT, upper ? ch.toUpper().unicode() : ch.toLower().unicode());
}

RValue BuiltinToLowerW(RCompile *c, RNode *call, RList *args)
{
    return WideCase(c, call, args, false);
}
RValue BuiltinToUpperW(RCompile *c, RNode *call, RList *args)
{
    return WideCase(c, call, args, true);
}

bool IsAsciiLetter(unsigned ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}
bool IsAsciiDigit(unsigned ch)
{
    return ch >= '0' && ch <= '9';
}

bool ClassAlpha(unsigned ch)
{
    // Below 128 only A-Z and a-z count. Higher values use Qt's Unicode letter test, so a char byte
    // 0xE9, taken as that code point, is a letter.
    return ch < 128 ? IsAsciiLetter(ch) : QChar(char16_t(ch)).isLetter();
}
bool ClassAlphaNum(unsigned ch)
{
    if (ch < 128)
        return IsAsciiLetter(ch) || IsAsciiDigit(ch);
    QChar q{char16_t(ch)};
    return q.isLetter() || q.isDigit();
}
bool ClassNum(unsigned ch)
{
    return ch < 128 ? IsAsciiDigit(ch) : QChar(char16_t(ch)).isDigit();
}
bool ClassPunct(unsigned ch)
{
    // There is no ASCII split here: Qt's Unicode categories decide, so '!' is punctuation, while
    // '$' and '+' are symbols and fail this test.
    return QChar(char16_t(ch)).isPunct();
}
bool ClassSymbol(unsigned ch)
{
    return QChar(char16_t(ch)).isSymbol();
}
bool ClassWhitespace(unsigned ch)
{
    // ASCII whitespace is tab through carriage return (9 to 13) and space. Above 127, 0x85 and
    // 0xA0 are accepted directly and the rest go to QChar::isSpace.
    if (ch < 128)
        return (ch >= 9 && ch <= 13) || ch == 32;
    return ch == 0x85 || ch == 0xA0 || QChar(char16_t(ch)).isSpace();
}

// A char is its byte value taken as a code point; a wchar_t its unit.
template<bool (*Test)(unsigned), bool Wide> RValue CharClass(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, Wide ? RV_USHORT : RV_CHAR);
    // The char form reads the byte unsigned, 0 to 255, and the wide form reads the 16-bit unit;
    // the result is the int 1 or 0.
    unsigned ch = Wide ? Arg(args, 0)->UShort : Arg(args, 0)->UChar;
    return ScalarValue(RV_INT, Test(ch) ? 1 : 0);
}

} // namespace RStringConvBuiltinsImpl

void AddStringConvBuiltins(RBuiltinHandlerMap &map)
{
    namespace s = RStringConvBuiltinsImpl;
    map.emplace("Atoi", &s::BuiltinAtoi);
    map.emplace("Atof", &s::BuiltinAtof);
    map.emplace("BinaryStrToInt", &s::BuiltinBinaryStrToInt);
    map.emplace("IntToBinaryStr", &s::BuiltinIntToBinaryStr);
    map.emplace("StringToWString", &s::BuiltinStringToWString);
    map.emplace("WStringToString", &s::BuiltinWStringToString);
    map.emplace("StringToUTF8", &s::BuiltinStringToUTF8);
    map.emplace("WStringToUTF8", &s::BuiltinWStringToUTF8);
    map.emplace("ConvertString", &s::BuiltinConvertString);
    map.emplace("ToLower", &s::BuiltinToLower);
    map.emplace("ToUpper", &s::BuiltinToUpper);
    map.emplace("ToLowerW", &s::BuiltinToLowerW);
    map.emplace("ToUpperW", &s::BuiltinToUpperW);
    // Each character class is registered twice from one test: once for char, and once with a W
    // suffix for 16-bit units.
    map.emplace("IsCharAlpha", &s::CharClass<s::ClassAlpha, false>);
    map.emplace("IsCharAlphaW", &s::CharClass<s::ClassAlpha, true>);
    map.emplace("IsCharAlphaNum", &s::CharClass<s::ClassAlphaNum, false>);
    map.emplace("IsCharAlphaNumW", &s::CharClass<s::ClassAlphaNum, true>);
    map.emplace("IsCharNum", &s::CharClass<s::ClassNum, false>);
    map.emplace("IsCharNumW", &s::CharClass<s::ClassNum, true>);
    map.emplace("IsCharPunct", &s::CharClass<s::ClassPunct, false>);
    map.emplace("IsCharPunctW", &s::CharClass<s::ClassPunct, true>);
    map.emplace("IsCharSymbol", &s::CharClass<s::ClassSymbol, false>);
    map.emplace("IsCharSymbolW", &s::CharClass<s::ClassSymbol, true>);
    map.emplace("IsCharWhitespace", &s::CharClass<s::ClassWhitespace, false>);
    map.emplace("IsCharWhitespaceW", &s::CharClass<s::ClassWhitespace, true>);
}
