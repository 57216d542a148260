// String values, and values to text and back.
#include <gtest/gtest.h>

#include "value/RValue.h"

#include <cstring>

namespace {

RValue Num(int code, uint64_t payload)
{
    RValue v;
    v.InitScalar(code, payload);
    return v;
}

// Allocates a zero-filled string of exactly length bytes and copies at most length bytes of text.
// Text that fills it gets no terminator, so Sized("abcde", 5) has a CStrLen of 5.
RValue Sized(const char *text, int length)
{
    RValue v;
    v.AllocArray(RV_STRING, length, false);
    std::memcpy(v.Str, text, std::min<size_t>(std::strlen(text), size_t(length)));
    return v;
}

RValue Str(const char *s)
{
    RValue v;
    v.SetCString(s);
    return v;
}

// Installs fixed settings for one test and restores the default after it.
struct FixedServices : RValueServices
{
    // Returned from HexMarkerStyle: 0 gives a trailing h ("FFh") and 1 a leading 0x ("0xFF").
    int style;
    // The destructor installs nullptr rather than any earlier object, so two of these must never
    // be alive at the same time.
    explicit FixedServices(int s) : style(s) { RValueServices::Install(this); }
    ~FixedServices() override { RValueServices::Install(nullptr); }
    int HexMarkerStyle() override { return style; }
};

} // namespace

TEST(ValueText, MakingStrings)
{
    RValue v;
    v.SetCString("abc");
    EXPECT_EQ(v.Type, RV_STRING);
    // Length counts the terminator and CStrLen does not: 4 against 3. A null source gives a
    // one-byte empty string.
    EXPECT_EQ(v.Length, 4);
    EXPECT_EQ(v.CStrLen(), 3);
    v.SetCString(nullptr);
    EXPECT_EQ(v.Length, 1);
    EXPECT_EQ(v.Str[0], 0);
    EXPECT_EQ(v.CStrLen(), 0);

    v.SetUtf8String(QStringLiteral("a\u00e9"));
    // One byte for "a", two for the accented letter and one terminator make 4.
    EXPECT_EQ(v.Length, 4);
    EXPECT_EQ(v.Utf8ToQString(), QStringLiteral("a\u00e9"));

    // Without the terminator flag exactly 3 bytes are kept, and CStrLen stops at the buffer's end,
    // giving 3. With the flag Length becomes 4; a null source with 0 bytes leaves no buffer.
    v.SetBytes("xyz", 3, false);
    EXPECT_EQ(v.Length, 3);
    EXPECT_EQ(v.CStrLen(), 3);
    v.SetBytes("xyz", 3, true);
    EXPECT_EQ(v.Length, 4);
    EXPECT_EQ(v.Str[3], 0);
    v.SetBytes(nullptr, 0, false);
    EXPECT_EQ(v.Length, 0);
    EXPECT_EQ(v.Ptr, nullptr);

    v.SetWString(QStringLiteral("wide"));
    EXPECT_EQ(v.Type, RV_WSTRING);
    // Wide lengths count 16-bit units including the terminator, so "wide" has Length 5. CStrLen
    // gives -1 for anything that is not a char string.
    EXPECT_EQ(v.Length, 5);
    EXPECT_EQ(v.WStrLen(), 4);
    EXPECT_EQ(v.CStrLen(), -1);

    RValue init;
    init.InitCString("hi");
    EXPECT_EQ(init.Type, RV_STRING);
    EXPECT_EQ(init.Length, 3);

    EXPECT_EQ(Sized("abcde", 5).CStrLen(), 5);
    EXPECT_EQ(Num(RV_UINT, 1).CStrLen(), -1);
}

TEST(ValueText, CopyCString)
{
    // Result 0 means the text fitted; 2 means the destination grew, and Length is then the new
    // size. "hello" into 3 or 5 bytes grows to 6 to make room for the terminator. Limit 3 into 3
    // fits "hel" exactly, with no terminator; into 2 it grows to 4. Limit 9 copies only the 5
    // characters there are.
    struct Case
    {
        const char *what;
        int destLength, limit;
        int result, length;
        const char *text; // the destination's text afterwards
    } cases[] = {
        {"into 10, no limit", 10, -1, 0, 10, "hello"}, {"into 3, no limit", 3, -1, 2, 6, "hello"},
        {"into 5, no limit", 5, -1, 2, 6, "hello"},    {"limit 3 into 3", 3, 3, 0, 3, "hel"},
        {"limit 3 into 2", 2, 3, 2, 4, "hel"},         {"limit 9 into 10", 10, 9, 0, 10, "hello"},
    };
    RValue source = Str("hello");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RValue d = Sized("zzzzzzzzzzzz", c.destLength);
        EXPECT_EQ(d.CopyCString(source, c.limit), c.result);
        EXPECT_EQ(d.Length, c.length);
        // Compares only CStrLen bytes, so filler bytes past the copied text are ignored.
        EXPECT_EQ(QByteArray(d.Str, d.CStrLen()), QByteArray(c.text));
    }
    RValue d = Sized("", 4);
    // A source that is not a char string is refused with -1 and no copy.
    EXPECT_EQ(d.CopyCString(Num(RV_INT, 1), -1), -1);
    // A destination that is not a char string gets a new string.
    RValue i = Num(RV_INT, 5);
    // A scalar destination becomes a new string, reported as growth with result 2.
    EXPECT_EQ(i.CopyCString(source, -1), 2);
    EXPECT_EQ(i.Type, RV_STRING);
    EXPECT_STREQ(i.Str, "hello");

    RValue w;
    w.SetWString(QStringLiteral("ab"));
    RValue ws;
    ws.SetWString(QStringLiteral("hello"));
    // Same convention for wide strings: 3 units ("ab" and its terminator) grow to 6 for "hello". A
    // char source is refused.
    EXPECT_EQ(w.CopyWString(ws, -1), 2);
    EXPECT_EQ(w.Length, 6);
    EXPECT_EQ(w.ToQString(0, false, 1), QStringLiteral("hello"));
    EXPECT_EQ(w.CopyWString(source, -1), -1);

    uint16_t units[3] = {1, 2, 3}, out[3] = {9, 9, 9};
    // Copies exactly the given number of units and adds no terminator, so out[2] keeps its 9.
    RValue::CopyWChars(out, units, 2);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 9);
}

TEST(ValueText, CompareStrings)
{
    // Results follow strcmp's sign. The third argument ignores case and the fourth caps the
    // characters compared, 0 meaning the whole string: "abx" and "abc" agree in their first 2. A
    // char string against a wide one gives RV_NOT_COMPARABLE.
    EXPECT_EQ(RValue::CompareCString(Str("abc"), Str("ABC"), false, 0), 1);
    EXPECT_EQ(RValue::CompareCString(Str("abc"), Str("ABC"), true, 0), 0);
    EXPECT_EQ(RValue::CompareCString(Str("abx"), Str("abc"), false, 2), 0);
    EXPECT_EQ(RValue::CompareCString(Str("ab"), Str("abc"), false, 0), -1);
    RValue w;
    w.SetWString(QStringLiteral("abc"));
    EXPECT_EQ(RValue::CompareCString(Str("abc"), w, false, 0), RV_NOT_COMPARABLE);

    RValue a, b;
    a.SetWString(QStringLiteral("\u00c9tude"));
    b.SetWString(QStringLiteral("\u00e9tude"));
    EXPECT_NE(RValue::CompareWString(a, b, false, 0), 0);
    // Case folding for wide strings reaches accented letters, so É and é compare equal.
    EXPECT_EQ(RValue::CompareWString(a, b, true, 0), 0);
    b.SetWString(QStringLiteral("\u00c9tx"));
    EXPECT_EQ(RValue::CompareWString(a, b, false, 2), 0);
    EXPECT_EQ(RValue::CompareWString(a, Str("x"), false, 0), RV_NOT_COMPARABLE);
}

TEST(ValueText, TextOut)
{
    RValue s = Sized("ab", 6);
    // CStrLen stops at the first zero, giving 2 for the 6-byte buffer.
    EXPECT_EQ(s.CStrLen(), 2);

    RValue latin = Str("caf\xe9");
    // The charset decides how high bytes decode: byte E9 under ANSI and the two-byte C3 A9 under
    // UTF-8 both give the same accented letter.
    EXPECT_EQ(latin.ToQString(CHARSET_ANSI, false, 1), QStringLiteral("caf\u00e9"));
    RValue utf8 = Str("caf\xc3\xa9");
    EXPECT_EQ(utf8.ToQString(CHARSET_UTF8, false, 1), QStringLiteral("caf\u00e9"));

    RValue n = Num(RV_INT, 255);
    // With the second argument false a number gives an empty string. With true it is written in
    // hex with the marker that the installed services choose.
    EXPECT_EQ(n.ToQString(CHARSET_ANSI, false, 2), QString());
    {
        FixedServices style0(0);
        EXPECT_EQ(n.ToQString(CHARSET_ANSI, true, 2), QStringLiteral("FFh"));
    }
    {
        FixedServices style1(1);
        EXPECT_EQ(n.ToQString(CHARSET_ANSI, true, 2), QStringLiteral("0xFF"));
    }
}

TEST(ValueText, Format)
{
    // Base 1 is decimal, 2 hex, 3 octal with a ",o" marker and 4 binary in groups of eight with
    // ",b". Base 6 gives decimal followed by hex in brackets. The code decides signedness and
    // width: 0xFF is -1 as RV_CHAR but 255 as RV_UCHAR, and a USHORT shows 16 binary digits
    // against 32 for a UINT.
    struct Case
    {
        RValue v;
        int base;
        bool marker;
        int style;
        const char *want;
    } cases[] = {
        {Num(RV_CHAR, 0xFF), 1, false, 0, "-1"},
        {Num(RV_CHAR, 0xFF), 2, true, 0, "FFh"},
        {Num(RV_CHAR, 0xFF), 6, true, 0, "-1 [FFh]"},
        {Num(RV_UCHAR, 0xFF), 1, false, 0, "255"},
        {Num(RV_SHORT, 0x8000), 1, false, 0, "-32768"},
        {Num(RV_UINT, 0xFFFFFFFF), 1, false, 0, "4294967295"},
        {Num(RV_INT64, ~0ull), 1, false, 0, "-1"},
        {Num(RV_UINT64, ~0ull), 1, false, 0, "18446744073709551615"},
        {Num(RV_INT, 0x1F), 2, true, 1, "0x1F"},
        {Num(RV_INT, 8), 3, true, 0, "10,o"},
        {Num(RV_USHORT, 0x01F0), 4, true, 0, "00000001 11110000,b"},
        {Num(RV_UINT, 5), 4, false, 0, "00000000 00000000 00000000 00000101"},
        {Num(RV_HFLOAT, 0x3C00), 1, false, 0, "1"},
        {Num(RV_HFLOAT, 0x7C00), 1, false, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        char buffer[RValue::FormatBufferSize];
        // Both half-float rows succeed, one giving "1" and the other empty text.
        EXPECT_EQ(c.v.Format(buffer, c.base, c.marker, c.style), 0);
        EXPECT_STREQ(buffer, c.want);
    }
    char buffer[RValue::FormatBufferSize];
    RValue f;
    f.InitFloat(0.1f);
    // Floats ignore the hex base and the marker: 0.1f prints as "0.1".
    EXPECT_EQ(f.Format(buffer, 2, true, 0), 0);
    EXPECT_STREQ(buffer, "0.1");
    RValue d;
    d.InitDouble(1.0 / 3.0);
    d.Format(buffer, 1, false, 0);
    // A double prints 15 significant digits.
    EXPECT_STREQ(buffer, "0.333333333333333");
    // An opcode cannot be formatted: result -1 and the buffer emptied. A string also fails.
    EXPECT_EQ(Num(RV_OPCODE, 1).Format(buffer, 1, false, 0), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(Str("x").Format(buffer, 1, false, 0), -1);
}

TEST(ValueText, Parse)
{
    struct Case
    {
        // Result 0 is success, -1 malformed text, -2 a value out of range for the code. On any
        // failure the starting payload of 0x77 stays. A minus sign on an unsigned code is
        // malformed rather than out of range. Accepted notations include 0x, an h suffix, ",x" and
        // ",d" (which overrides a hex base), quoted characters with escapes, and binary digits
        // separated by blanks. 256 characters is too long, while 255 still parses.
        const char *what;
        int code;
        QString text;
        int base;
        int result;
        uint64_t want; // payload of the code's width afterwards
    } cases[] = {
        {"uchar 12", RV_UCHAR, "12", 1, 0, 12},
        {"uchar 300 does not fit", RV_UCHAR, "300", 1, -2, 0x77},
        {"uchar -1 has no sign", RV_UCHAR, "-1", 1, -1, 0x77},
        {"char 128", RV_CHAR, "128", 1, -2, 0x77},
        {"char -129", RV_CHAR, "-129", 1, -2, 0x77},
        {"char -128", RV_CHAR, "-128", 1, 0, 0x80},
        {"int 0x1F", RV_INT, "0x1F", 1, 0, 31},
        {"int 1Fh", RV_INT, "1Fh", 1, 0, 31},
        {"int 1F,x", RV_INT, "1F,x", 1, 0, 31},
        {"int 31,d in hex", RV_INT, "31,d", 2, 0, 31},
        {"int 'A'", RV_INT, "'A'", 1, 0, 65},
        {"int octal escape", RV_INT, "'\\101'", 1, 0, 65},
        {"int hex escape", RV_INT, "'\\x41'", 1, 0, 65},
        {"int newline escape", RV_INT, "'\\n'", 1, 0, 10},
        {"binary with blanks", RV_INT, "1 0 1", 4, 0, 5},
        {"hex base", RV_USHORT, "ff", 2, 0, 255},
        {"octal base", RV_INT, "17", 3, 0, 15},
        {"int garbage", RV_INT, "12x", 1, -1, 0x77},
        {"int 21 digits", RV_INT64, "123456789012345678901", 1, -2, 0x77},
        {"uint64 max", RV_UINT64, "18446744073709551615", 1, 0, ~0ull},
        {"uint64 past 64 bits", RV_UINT64, "18446744073709551616", 1, -2, 0x77},
        {"int64 min", RV_INT64, "-9223372036854775808", 1, 0, 1ull << 63},
        {"int64 past max", RV_INT64, "9223372036854775808", 1, -2, 0x77},
        {"char past 64 bits", RV_CHAR, "18446744073709551615", 1, -2, 0x77},
        {"too long", RV_INT, QString(256, QLatin1Char('1')), 1, -1, 0x77},
        {"255 characters", RV_UINT64, QString(254, QLatin1Char(' ')) + QLatin1Char('7'), 1, 0, 7},
        {"double", RV_DOUBLE, "2.5", 1, 0, 0x4004000000000000ull},
        {"hfloat", RV_HFLOAT, "1", 1, 0, 0x3C00},
        {"double garbage", RV_DOUBLE, "abc", 1, -1, 0x77},
        {"opcode", RV_OPCODE, "1", 1, -1, 0x77},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RValue v = Num(c.code, 0x77);
        EXPECT_EQ(v.Parse(c.text, c.base), c.result);
        EXPECT_EQ(v.Type, c.code);
        int width = RValue::ElementSize(c.code);
        // Only the code's own bytes are compared, so "-128" as a char checks 0x80 and not a
        // sign-extended payload.
        EXPECT_EQ(v.UInt64 & RValue::LowBitMask(8 * width), c.want);
    }
    RValue f;
    f.InitFloat(9);
    // For a float, empty text parses as 0.
    EXPECT_EQ(f.Parse(QString(), 1), 0);
    EXPECT_EQ(f.Float, 0.0f);
    EXPECT_EQ(f.Parse(QStringLiteral("-0.5"), 1), 0);
    EXPECT_EQ(f.Float, -0.5f);
    RValue s = Str("x");
    // Strings cannot be parsed: -1.
    EXPECT_EQ(s.Parse(QStringLiteral("1"), 1), -1);
}

TEST(ValueText, DatesAndTimesRoundTrip)
{
    struct Case
    {
        int code;
        const char *text;
    } cases[] = {
        {RV_DOSDATE, "06/15/2020"},
        {RV_DOSTIME, "12:34:56"},
        {RV_TIME_T, "01/02/1970 03:04:05"},
        {RV_TIME64_T, "12/31/2999 23:59:59"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Format in base 1 must give back exactly the parsed text: MM/DD/YYYY for dates, HH:MM:SS
        // for times, and both for time_t codes.
        RValue v = Num(c.code, 0);
        ASSERT_EQ(v.Parse(QString::fromLatin1(c.text), 1), 0);
        char buffer[RValue::FormatBufferSize];
        EXPECT_EQ(v.Format(buffer, 1, false, 0), 0);
        EXPECT_STREQ(buffer, c.text);
    }
    // The year is stored as an offset from 1980 from bit 9 up, the month in bits 5–8 and the day
    // in bits 0–4: 40 + 1980 = 2020, month 6, day 15.
    RValue d = Num(RV_DOSDATE, (40u << 9) | (6u << 5) | 15u);
    EXPECT_EQ(d.ToQString(CHARSET_ANSI, true, 1), QStringLiteral("06/15/2020"));
    RValue bad = Num(RV_DOSDATE, 7);
    // A failed date parse keeps the payload of 7.
    EXPECT_EQ(bad.Parse(QStringLiteral("not a date"), 1), -1);
    EXPECT_EQ(bad.UShort, 7);
}
