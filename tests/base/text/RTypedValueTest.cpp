/*
 * Tests the typed-value layer, which turns raw bytes of a numeric or date type into text and back.
 * Each case for FormatTypedValue runs its char-buffer, QString and QVariant forms, and all three
 * must agree. Parsing is checked for range limits, error codes and which output bytes get written.
 * Further tests cover integer notations, half-precision conversion, byte-order swaps, byte lists,
 * base conversion, C-string unescaping and pattern-buffer growth. The memcpy helpers carry exact
 * bit patterns. TypedValueUtc pins the time zone so that date text does not depend on the host.
 */
#include "base/text/RTypedValue.h"
#include "HeadlessRecorder.h"

#include "base/text/RFormat.h"
#include "base/threads/RMessages.h"
#include "base/threads/RUiHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

namespace {

// memcpy copies the bit pattern without breaking aliasing rules. This lets cases store floats and
// doubles as integers and compare them exactly, NaN patterns included.
uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

uint64_t DoubleBits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}

float FloatOf(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

double DoubleOf(uint64_t u)
{
    double d;
    std::memcpy(&d, &u, 8);
    return d;
}

// Local time as UTC while a test formats dates.
class TypedValueUtc
{
public:
    // The previous TZ value is saved before it is replaced. tzset makes the C time functions pick
    // up the new zone.
    TypedValueUtc()
    {
        const char *tz = std::getenv("TZ");
        m_had = tz != nullptr;
        if (m_had)
            m_old = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // TZ is put back, or removed if it was unset, and tzset is called again so later tests see the
    // host zone.
    ~TypedValueUtc()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // This flag tells an unset TZ apart from one set to an empty value.
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST(RTypedValueTest, FormatsEachTypeInEachFormat)
{
    TypedValueUtc utc;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A refusal returns -1 and empty text, as does data shorter than the type's size, as with a
    // 2-byte int. DOSDATE 0x4F7A splits into year bits 15-9 = 39 (1980+39 = 2019), month bits 8-5
    // = 11 and day bits 4-0 = 26. DOSTIME stores seconds halved, so 28 prints as 56.
    struct Case
    {
        const char *what;
        int type;
        uint64_t value; // little-endian payload
        int length;
        bool swap;
        int format;
        bool marker;
        int style;
        int result;
        const char *want;
    } cases[] = {
        {"char -1 hex style 0", 0, 0xFF, 1, false, 2, true, 0, 0, "FFh"},
        {"char -1 decimal+hex", 0, 0xFF, 1, false, 6, true, 0, 0, "-1 [FFh]"},
        {"char -1 decimal+hex 0x", 0, 0xFF, 1, false, 6, true, 1, 0, "-1 [0xFF]"},
        {"char -1 hex no marker", 0, 0xFF, 1, false, 2, false, 0, 0, "FF"},
        {"uchar 255", 1, 0xFF, 1, false, 1, false, 0, 0, "255"},
        {"short min", 2, 0x8000, 2, false, 1, false, 0, 0, "-32768"},
        {"ushort binary", 3, 0x01F0, 2, false, 4, true, 0, 0, "00000001 11110000,b"},
        {"ushort swapped", 3, 0xF001, 2, true, 2, false, 0, 0, "1F0"},
        {"int octal", 4, 8, 4, false, 3, true, 0, 0, "10,o"},
        {"int hex style 2", 4, 0x1F, 4, false, 2, true, 2, 0, "1F"},
        {"int other format", 4, 31, 4, false, 5, true, 0, 0, "31"},
        {"uint max", 5, 0xFFFFFFFF, 4, false, 1, false, 0, 0, "4294967295"},
        {"int64 -1", 6, ~0ull, 8, false, 1, false, 0, 0, "-1"},
        {"uint64 max", 7, ~0ull, 8, false, 1, false, 0, 0, "18446744073709551615"},
        {"float 0.1", 8, FloatBits(0.1f), 4, false, 2, true, 0, 0, "0.1"},
        {"float NaN", 8, FloatBits(nan), 4, false, 1, false, 0, 0, ""},
        {"float infinity", 8, FloatBits(-inf), 4, false, 1, false, 0, 0, ""},
        {"double third", 9, DoubleBits(1.0 / 3.0), 8, false, 1, false, 0, 0, "0.333333333333333"},
        {"half one", 15, 0x3C00, 2, false, 1, false, 0, 0, "1"},
        {"DOSDATE", 10, 0x4F7A, 2, false, 1, false, 0, 0, "11/26/2019"},
        {"DOSTIME", 11, (12u << 11) | (34u << 5) | 28u, 2, false, 1, false, 0, 0, "12:34:56"},
        {"time_t zero", 14, 0, 4, false, 1, false, 0, 0, "01/01/1970 00:00:00"},
        {"opcode refused", 17, 1, 4, false, 1, false, 0, -1, ""},
        {"type -1 refused", -1, 1, 4, false, 1, false, 0, -1, ""},
        {"short data", 4, 1, 2, false, 1, false, 0, -1, ""},
        {"short data decimal+hex", 4, 1, 2, false, 6, true, 0, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unsigned char data[8];
        // All 8 bytes are copied, but the formatter reads only c.length of them.
        std::memcpy(data, &c.value, 8);
        char buffer[TYPED_VALUE_BUFFER_SIZE];
        // The buffer is pre-filled with 'x', so a missing terminator, even on a refused case,
        // fails EXPECT_STREQ.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(
            FormatTypedValue(c.type, data, c.length, buffer, c.swap, c.format, c.marker, c.style),
            c.result);
        EXPECT_STREQ(buffer, c.want);
        QString s =
            FormatTypedValueString(c.type, data, c.length, c.swap, c.format, c.marker, c.style);
        EXPECT_EQ(s, QString::fromUtf8(c.want));
        QVariant v =
            FormatTypedValueVariant(c.type, data, c.length, c.swap, c.format, c.marker, c.style);
        EXPECT_EQ(v.typeId(), QMetaType::QString);
        EXPECT_EQ(v.toString(), s);
    }
}

TEST(RTypedValueTest, HexFollowsTheLowerCaseOption)
{
    int lower = 1, style = 0;
    // The source pointers are read at format time. lower = 1 gives lowercase hex digits, while the
    // "0x" marker still comes from the style argument.
    RFormatOptions::SetSource(&lower, &style);
    const unsigned char data[4] = {0xAB, 0, 0, 0};
    EXPECT_EQ(FormatTypedValueString(4, data, 4, false, 6, true, 1), QStringLiteral("171 [0xab]"));
    EXPECT_EQ(FormatInteger(0xABC, 2, true, 0), QStringLiteral("abch"));
    // Clearing the source restores uppercase, so later tests do not inherit lowercase.
    RFormatOptions::SetSource(nullptr, nullptr);
    EXPECT_EQ(FormatInteger(0xABC, 2, true, 0), QStringLiteral("ABCh"));
}

TEST(RTypedValueTest, FormatsIntegerText)
{
    // The groups field pads binary with leading zero bytes up to that many bytes: 5 with 2 groups
    // gives two bytes. In decimal-plus-hex form, -2 is printed as its full 64-bit hex. Format 5
    // yields empty text.
    struct Case
    {
        int64_t value;
        int format;
        bool marker;
        int groups;
        int style;
        const char *want;
    } cases[] = {
        {0x01FF, 4, false, 1, 0, "00000001 11111111"},
        {0, 4, false, 0, 0, "00000000"},
        {5, 4, true, 2, 0, "00000000 00000101,b"},
        {-1, 4, false, 0, 0,
         "11111111 11111111 11111111 11111111 11111111 11111111 11111111 11111111"},
        {255, 6, true, 0, 1, "255 [0xFF]"},
        {-2, 6, false, 0, 0, "-2 [FFFFFFFFFFFFFFFE]"},
        {255, 2, true, 0, 0, "FFh"},
        {255, 2, true, 0, 3, "FF"},
        {8, 3, true, 0, 0, "10,o"},
        {-5, 1, true, 0, 0, "-5"},
        {7, 5, true, 0, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        char buffer[TYPED_VALUE_BUFFER_SIZE];
        FormatIntegerText(c.value, buffer, c.format, c.marker, c.groups, c.style);
        EXPECT_STREQ(buffer, c.want);
        // FormatInteger has no groups parameter, so only rows without padding can be compared with
        // it.
        if (c.groups == 0) {
            EXPECT_EQ(FormatInteger(c.value, c.format, c.marker, c.style),
                      QString::fromLatin1(c.want));
        }
    }
    // A huge group count pads with zero groups only as far as the buffer holds.
    char buffer[TYPED_VALUE_BUFFER_SIZE];
    // A thousand groups would need far more than the buffer holds. The text is cut to fit, and its
    // end still holds the value's 8 digits plus ",b", which is 10 characters.
    FormatIntegerText(1, buffer, 4, true, 1000, 0);
    size_t n = std::strlen(buffer);
    EXPECT_LT(n, size_t(TYPED_VALUE_BUFFER_SIZE));
    EXPECT_STREQ(buffer + n - 10, "00000001,b");
}

TEST(RTypedValueTest, AddsHexMarkers)
{
    // Style 0 appends 'h', style 1 prefixes "0x", and 2 and -1 add nothing.
    for (int style : {0, 1, 2, -1}) {
        SCOPED_TRACE(style);
        const char *want = style == 0 ? "1Fh" : style == 1 ? "0x1F" : "1F";
        char buffer[TYPED_VALUE_BUFFER_SIZE] = "1F";
        AddHexMarker(buffer, style);
        EXPECT_STREQ(buffer, want);
        EXPECT_EQ(AddHexMarkerString(QStringLiteral("1F"), style), QString::fromLatin1(want));
    }
}

TEST(RTypedValueTest, ParsesIntegerNotations)
{
    // The base markers win over the base argument.
    for (const char *text : {"0x1F", "1Fh", "1F,x", "31,d", "  1fH", "11111,b", "37,o"}) {
        for (int base = 1; base <= 5; ++base) {
            SCOPED_TRACE(std::string(text) + " base " + std::to_string(base));
            // Error is preset to 9 so the test can tell whether the parser writes it.
            int error = 9;
            EXPECT_EQ(ParseIntegerText(text, base, &error, false, false, nullptr), 31);
            EXPECT_EQ(error, 0);
        }
    }
    // From these rows, base 1 reads decimal, 2 hex, 3 octal and 4 binary (spaces ignored), while 5
    // reads a character, so "A" gives 65. Character literals take octal, hex and simple escapes.
    // "''" gives 39, and byte 0xFF sign-extends to -1. Errors are -1 for no input, -2 for bad
    // syntax or a sign not allowed, and -3 for overflow. A leading "0" means octal only when
    // prefixes are on. An 'h' suffix wins over "0b", giving 0xB1, and an unknown ",q" suffix is
    // ignored.
    struct Case
    {
        const char *text;
        int base;
        bool sign, prefixes;
        int64_t value;
        int error;
        int negative;
    } cases[] = {
        {"'A'", 1, false, false, 65, 0, 0},
        {"'\\101'", 1, false, false, 65, 0, 0},
        {"'\\x41'", 1, false, false, 65, 0, 0},
        {"'\\n'", 2, false, false, 10, 0, 0},
        {"'\\''", 1, false, false, 39, 0, 0},
        {"''", 1, false, false, 39, 0, 0},
        {"'\xFF'", 1, false, false, -1, 0, 0},
        {"'AB'", 1, false, false, 0, -2, 0},
        {"'\\q'", 1, false, false, 0, -2, 0},
        {"A", 5, false, false, 65, 0, 0},
        {"1 0 1", 4, false, false, 5, 0, 0},
        {"12 3", 1, false, false, 0, -2, 0},
        {"ff", 2, false, false, 255, 0, 0},
        {"17", 3, false, false, 15, 0, 0},
        {"017", 1, false, true, 15, 0, 0},
        {"017", 1, false, false, 17, 0, 0},
        {"0b101", 1, false, true, 5, 0, 0},
        {"0b1h", 1, false, true, 0xB1, 0, 0},
        {"12,q", 1, false, false, 12, 0, 0},
        {",x", 1, false, false, 0, -2, 0},
        {"12x", 1, false, false, 0, -2, 0},
        {"12", 7, false, false, 0, 0, 0},
        {"", 1, false, false, 0, -1, 0},
        {"   ", 1, false, false, 0, 0, 0},
        {"   ", 1, true, false, 0, -1, 0},
        {"-", 1, true, false, 0, -1, 0},
        {"-5", 1, true, false, -5, 0, 1},
        {"+7", 1, true, false, 7, 0, 0},
        {"-5", 1, false, false, 0, -2, 0},
        {"-0x10", 1, true, false, -16, 0, 1},
        {"12345678901234567890", 1, false, false, int64_t(12345678901234567890ull), 0, 0},
        {"123456789012345678901", 1, false, false, 0, -3, 0},
        {"18446744073709551615", 1, false, false, -1, 0, 0},
        // Past 64 bits is an error, never a wrapped value.
        {"18446744073709551616", 1, false, false, 0, -3, 0},
        {"1FFFFFFFFFFFFFFFF", 2, false, false, 0, -3, 0},
        {"7777777777777777777777", 3, false, false, 0, -3, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Both outputs are preset to 9. negative is checked only on success, where it must be 1
        // exactly for a minus sign.
        int error = 9, negative = 9;
        EXPECT_EQ(ParseIntegerText(c.text, c.base, &error, c.sign, c.prefixes, &negative), c.value);
        EXPECT_EQ(error, c.error);
        if (c.error == 0) {
            EXPECT_EQ(negative, c.negative);
        }
        // "'\xFF'" is not valid UTF-8, so the QString overload is skipped for that row.
        if (QByteArray(c.text).isValidUtf8()) {
            EXPECT_EQ(ParseInteger(QString::fromUtf8(c.text), c.base, nullptr, c.sign, c.prefixes,
                                   nullptr),
                      c.value);
        }
    }
    int error = 0;
    EXPECT_EQ(ParseIntegerText(nullptr, 1, &error, true, true, nullptr), 0);
    EXPECT_EQ(error, -1);
    // Only the first 255 characters count.
    std::string longText = std::string(254, ' ') + "7" + std::string(20, '9');
    EXPECT_EQ(ParseIntegerText(longText.c_str(), 1, &error, false, false, nullptr), 7);
    EXPECT_EQ(error, 0);
}

TEST(RTypedValueTest, ParsesTypedValuesWithTheirRanges)
{
    TypedValueUtc utc;
    // The out buffer is filled with 0x77 first, so want shows exactly which bytes a call changed.
    // Most failed integer or date parses leave the buffer untouched, but a failed float or double
    // parse still writes zero. Signed types reject a hex value past their maximum, such as FFh for
    // char, and unsigned types reject a minus sign with -1. Half overflow saturates to infinity
    // without an error, and dates before 1980 (DOS) or 1970 (time_t) are refused.
    struct Case
    {
        const char *what;
        int type;
        const char *text;
        int base;
        bool swap;
        int result;
        uint64_t want; // output bytes afterwards (filled with 0x77 before)
    } cases[] = {
        {"char max", 0, "127", 1, false, 0, 0x7F},
        {"char min", 0, "-128", 1, false, 0, 0x80},
        {"char 128", 0, "128", 1, false, -2, 0x77},
        {"char -129", 0, "-129", 1, false, -2, 0x77},
        {"char FFh", 0, "FFh", 1, false, -2, 0x77},
        {"uchar max", 1, "255", 1, false, 0, 0xFF},
        {"uchar 256", 1, "256", 1, false, -2, 0x77},
        {"uchar no sign", 1, "-1", 1, false, -1, 0x77},
        {"short max", 2, "32767", 1, false, 0, 0x7FFF},
        {"short min", 2, "-32768", 1, false, 0, 0x8000},
        {"short over", 2, "32768", 1, false, -2, 0x7777},
        {"short under", 2, "-32769", 1, false, -2, 0x7777},
        {"ushort max", 3, "0xFFFF", 1, false, 0, 0xFFFF},
        {"ushort over", 3, "65536", 1, false, -2, 0x7777},
        {"ushort swapped", 3, "0x1234", 1, true, 0, 0x3412},
        {"int max", 4, "2147483647", 1, false, 0, 0x7FFFFFFF},
        {"int min", 4, "-2147483648", 1, false, 0, 0x80000000},
        {"int over", 4, "2147483648", 1, false, -2, 0x77777777},
        {"int under", 4, "-2147483649", 1, false, -2, 0x77777777},
        {"int garbage", 4, "12x", 1, false, -1, 0x77777777},
        {"int empty", 4, "", 1, false, -1, 0x77777777},
        {"uint max", 5, "4294967295", 1, false, 0, 0xFFFFFFFF},
        {"uint over", 5, "4294967296", 1, false, -2, 0x77777777},
        {"int64 min", 6, "-9223372036854775808", 1, false, 0, 1ull << 63},
        {"int64 21 digits", 6, "123456789012345678901", 1, false, -2, 0x7777777777777777},
        {"int64 past max", 6, "9223372036854775808", 1, false, -2, 0x7777777777777777},
        {"uint64 max", 7, "18446744073709551615", 1, false, 0, ~0ull},
        {"uint64 past 64 bits", 7, "18446744073709551616", 1, false, -2, 0x7777777777777777},
        {"uint64 swapped", 7, "1", 1, true, 0, 1ull << 56},
        {"float", 8, "1.5", 1, false, 0, FloatBits(1.5f)},
        {"float garbage", 8, "abc", 1, false, -1, 0},
        {"float empty", 8, "", 1, false, 0, 0},
        {"double", 9, " 2.5 ", 1, false, 0, DoubleBits(2.5)},
        {"double garbage", 9, "1.5x", 1, false, -1, 0},
        {"half one", 15, "1", 1, false, 0, 0x3C00},
        {"half overflow", 15, "65520", 1, false, 0, 0x7C00},
        {"DOSDATE", 10, "11/26/2019", 1, false, 0, 0x4F7A},
        {"DOSDATE garbage", 10, "13/45/2019", 1, false, -1, 0x7777},
        {"DOSDATE before 1980", 10, "01/01/1979", 1, false, -1, 0x7777},
        {"DOSTIME", 11, "12:34:56", 1, false, 0, (12u << 11) | (34u << 5) | 28u},
        {"time_t", 14, "01/01/1970 00:01:00", 1, false, 0, 60},
        {"time_t before 1970", 14, "01/01/1960 00:00:00", 1, false, -1, 0x77777777},
        {"opcode", 17, "1", 1, false, -1, 0x77777777},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Refused type numbers default to checking 4 bytes, the width of their 0x77777777
        // expectation.
        int size = c.type >= 0 && c.type < 17 ? 8 : 4;
        unsigned char out[8];
        std::memset(out, 0x77, sizeof out);
        int sizeOut = -5;
        EXPECT_EQ(ParseTypedValueText(c.text, c.type, out, &sizeOut, c.swap, c.base), c.result);
        uint64_t got = 0;
        if (c.type >= 0 && c.type < 17) {
            // These are the per-type byte widths. sizeOut must match them even when parsing fails.
            static const int sizes[17] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 2, 2, 8, 8, 4, 2, 8};
            size = sizes[c.type];
            EXPECT_EQ(sizeOut, size);
        }
        std::memcpy(&got, out, size_t(size));
        EXPECT_EQ(got, c.want);
        // The byte just past the type's width must still hold 0x77. The buffer is then refilled
        // for the QString call.
        if (size < 8) {
            EXPECT_EQ(out[size], 0x77); // nothing past the type's size

            std::memset(out, 0x77, sizeof out);
        }
        EXPECT_EQ(ParseTypedValue(QString::fromUtf8(c.text), c.type, out, nullptr, c.swap, c.base),
                  c.result);
    }
    unsigned char out[8];
    // A 256-character text is refused with -1 by the QString overload.
    EXPECT_EQ(ParseTypedValue(QString(256, QLatin1Char('1')), 7, out, nullptr, false, 1), -1);
    EXPECT_EQ(ParseTypedValue(QStringLiteral("1"), -1, out, nullptr, false, 1), -1);
}

TEST(RTypedValueTest, ConvertsHalfPrecision)
{
    const float inf = std::numeric_limits<float>::infinity();
    // 0x0001 is the smallest subnormal, 2^-24, and 0x7BFF is the largest finite value, 65504. The
    // NaN 0x7E00 becomes the float pattern 0xFFC00000, and in double form the check expects
    // 0xFFF8000000000000.
    struct ToFloat
    {
        uint16_t half;
        uint32_t bits;
    } toFloat[] = {
        {0x3C00, FloatBits(1.0f)},  {0x7C00, FloatBits(inf)},
        {0xFC00, FloatBits(-inf)},  {0x0001, FloatBits(std::ldexp(1.0f, -24))},
        {0x8000, 0x80000000u},      {0x7BFF, FloatBits(65504.0f)},
        {0x7E00, 0xFFC00000u},      {0x0200, FloatBits(std::ldexp(1.0f, -15))},
        {0xC000, FloatBits(-2.0f)},
    };
    for (const ToFloat &c : toFloat) {
        SCOPED_TRACE(c.half);
        EXPECT_EQ(FloatBits(HalfToFloat(c.half)), c.bits);
        double d = HalfToDouble(c.half);
        if (std::isnan(d)) {
            EXPECT_EQ(DoubleBits(d), 0xFFF8000000000000ull);
        } else
            EXPECT_EQ(d, double(FloatOf(c.bits)));
    }
    // 65520 lies halfway between 65504 and the next step, 65536, and rounds up to infinity. 2^-25
    // is half the smallest subnormal and rounds away from zero to 0x0001, while 2^-26 becomes 0. 1
    // + 2^-11 is exactly half a step above 1.0 and rounds up to 0x3C01.
    struct ToHalf
    {
        double value;
        uint16_t half;
    } toHalf[] = {
        {1.0, 0x3C00},
        {-2.0, 0xC000},
        {0.0, 0x0000},
        {-0.0, 0x8000},
        {65504.0, 0x7BFF},
        {65520.0, 0x7C00}, // rounds up into infinity
        {1.0e6, 0x7C00},
        {-1.0e6, 0xFC00},
        {double(inf), 0x7C00},
        {1.0e-8, 0x0000},
        {std::ldexp(1.0, -24), 0x0001},
        {std::ldexp(1.0, -25), 0x0001}, // ties away from zero
        {std::ldexp(1.0, -26), 0x0000},
        {std::ldexp(1.0, -14), 0x0400},
        {std::numeric_limits<double>::quiet_NaN(), 0xFE00},
        {1.0 + std::ldexp(1.0, -11), 0x3C01}, // the dropped half rounds up
    };
    for (const ToHalf &c : toHalf) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(DoubleToHalf(c.value), c.half);
        // The float path must give the same half for every value, including the ties.
        EXPECT_EQ(FloatToHalf(float(c.value)), c.half);
    }
    // A NaN whose fraction bits lie only in the low word stays a NaN.
    EXPECT_EQ(DoubleToHalf(DoubleOf(0x7FF0000000000001ull)), 0xFE00);

    const float floats[3] = {1.0f, -2.0f, 0.5f};
    uint16_t halves[3] = {};
    EXPECT_EQ(FloatsToHalves(halves, floats, 3), 0);
    EXPECT_EQ(halves[0], 0x3C00);
    EXPECT_EQ(halves[1], 0xC000);
    EXPECT_EQ(halves[2], 0x3800);
    const double doubles[3] = {1.0, -2.0, 0.5};
    uint16_t again[3] = {};
    EXPECT_EQ(DoublesToHalves(again, doubles, 3), 0);
    EXPECT_EQ(std::memcmp(again, halves, sizeof halves), 0);
    // A null destination still returns 0 here.
    EXPECT_EQ(FloatsToHalves(nullptr, floats, 3), 0);
}

TEST(RTypedValueTest, SwapsByteOrder)
{
    const unsigned char data[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    unsigned char buffer[16] = {};
    // The destination pointer is returned. With no destination, the call returns a buffer it
    // provides, holding the 16 reversed bytes.
    EXPECT_EQ(SwapByteOrder(data, 4, buffer), buffer);
    EXPECT_EQ(std::memcmp(buffer, "\x04\x03\x02\x01", 4), 0);
    unsigned char *shared = SwapByteOrder(data, 16);
    EXPECT_EQ(shared[0], 16);
    EXPECT_EQ(shared[15], 1);
    unsigned char inPlace[3] = {1, 2, 3};
    // Source and destination may be the same buffer.
    SwapByteOrder(inPlace, 3, inPlace);
    EXPECT_EQ(std::memcmp(inPlace, "\x03\x02\x01", 3), 0);

    // More than 16 bytes: nothing copied, an error box.
    RRecordingUi *ui = orvotest::Recorder();
    ui->ClearRecord();
    int exitCode = GetExitCode();
    std::memset(buffer, 0xEE, sizeof buffer);
    EXPECT_EQ(SwapByteOrder(data, 17, buffer), buffer);
    EXPECT_EQ(buffer[0], 0xEE);
    ASSERT_EQ(ui->Boxes().size(), 1);
    EXPECT_TRUE(ui->Boxes()[0].Text.contains(QStringLiteral("Interal Error: Swap")));
    SetExitCode(exitCode);
    ui->ClearRecord();
    // A length of 0 writes nothing.
    SwapByteOrder(data, 0, buffer);
    EXPECT_EQ(buffer[0], 0xEE);

    unsigned char odd[5] = {1, 2, 3, 4, 5};
    // Byte pairs are swapped and an odd trailing byte stays put. ReverseBytes then flips all five:
    // 02 01 04 03 05 becomes 05 03 04 01 02.
    SwapUInt16Array(odd, 5);
    EXPECT_EQ(std::memcmp(odd, "\x02\x01\x04\x03\x05", 5), 0);
    ReverseBytes(odd, 5);
    EXPECT_EQ(std::memcmp(odd, "\x05\x03\x04\x01\x02", 5), 0);

    const char bytes[4] = {0x12, 0x34, 0x56, 0x78};
    // true reads the first byte as the high byte.
    EXPECT_EQ(BytesToUInt16(bytes, true), 0x1234);
    EXPECT_EQ(BytesToUInt16(bytes, false), 0x3412);
    uint16_t values[2];
    BytesToUInt16Array(bytes, values, 2, true);
    EXPECT_EQ(values[1], 0x5678);
    BytesToUInt16Array(bytes, values, 2, false);
    EXPECT_EQ(values[1], 0x7856);
}

TEST(RTypedValueTest, WritesByteListsAsNumbers)
{
    const unsigned char bytes[3] = {0x00, 0x0A, 0xFF};
    // Each byte becomes one space-separated field: 255 is FF in hex and 377 in octal. Format 6
    // gives three empty fields, leaving two spaces.
    struct Case
    {
        int format;
        const char *want;
    } cases[] = {
        {1, "0 10 255"}, {2, "00 0A FF"}, {3, "0 12 377"}, {4, "00000000 00001010 11111111"},
        {6, "  "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(BytesToNumberText(bytes, 3, c.format), QString::fromLatin1(c.want));
        char buffer[64];
        EXPECT_EQ(BytesToNumberBuffer(bytes, buffer, sizeof buffer, 3, c.format),
                  int(std::strlen(c.want)));
        EXPECT_STREQ(buffer, c.want);
    }
    char small[6];
    // Six bytes hold "00 0A" plus its terminator, so the third byte is dropped and 5 is returned.
    EXPECT_EQ(BytesToNumberBuffer(bytes, small, sizeof small, 3, 2), 5);
    EXPECT_STREQ(small, "00 0A");
    EXPECT_EQ(BytesToNumberText(bytes, 0, 2), QString());
    EXPECT_EQ(BytesToEscapedHex(bytes, 3), QStringLiteral("\\x00\\x0A\\xFF"));
    EXPECT_EQ(BytesToRegexHex(bytes, 1), QStringLiteral("\\x00"));
}

TEST(RTypedValueTest, WritesBytesAsOneNumberInABase)
{
    const unsigned char max128[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The bytes are read big-endian, so 01 00 is 256. Sixteen 0xFF bytes give 2^128 - 1. Base 3
    // and empty input return null, and the caller frees the text with delete[].
    struct Case
    {
        std::string bytes;
        int base;
        const char *want; // null: no text
    } cases[] = {
        {std::string("\x01\x00", 2), 10, "256"},
        {std::string("\x01\x00", 2), 2, "100000000"},
        {std::string("\x01\x00", 2), 8, "400"},
        {std::string("\x0A\xBC", 2), 16, "ABC"},
        {std::string("\x00\x00", 2), 16, "0"},
        {std::string(reinterpret_cast<const char *>(max128), 16), 10,
         "340282366920938463463374607431768211455"},
        {std::string("\x01", 1), 3, nullptr},
        {std::string(), 10, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want ? c.want : "null");
        char *text = BytesToBaseText(c.bytes.data(), int(c.bytes.size()), c.base);
        if (c.want == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.want);
        }
        delete[] text;
    }
}

TEST(RTypedValueTest, ConvertsNumberTextBetweenBases)
{
    // The base codes match ParseIntegerText. keepSign keeps a leading '-', '+' or '<', and without
    // it "-255" yields empty text. A "0x" prefix is honoured, so "+0x10" becomes "+16".
    struct Case
    {
        const char *text;
        int from, to;
        bool keepSign;
        const char *want;
    } cases[] = {
        {"255", 1, 2, false, "FF"}, {"FF", 2, 4, false, "11111111"},
        {"17", 3, 1, false, "15"},  {"-255", 1, 2, true, "-FF"},
        {"<10", 1, 2, true, "<A"},  {"+0x10", 1, 1, true, "+16"},
        {"-255", 1, 2, false, ""},  {"", 1, 2, true, ""},
        {"-", 1, 2, true, ""},      {"12z", 1, 2, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConvertNumberText(QString::fromLatin1(c.text), c.from, c.to, c.keepSign),
                  QString::fromLatin1(c.want));
    }
}

TEST(RTypedValueTest, UnescapesCStringLiterals)
{
    // Reading starts after the opening quote and stops at the closing quote or at the end. \x
    // takes at most two hex digits, and with none it gives 0. Octal takes at most three digits, so
    // \123 is 'S', and \777 = 511 keeps only its low byte, 0xFF. Unknown escapes such as \q and \8
    // are dropped, as is a trailing backslash.
    struct Case
    {
        const char *text;
        std::string want;
    } cases[] = {
        {"\"a\\tb\"", "a\tb"},
        {"\"\\a\\b\\f\\n\\r\\v\\\\\\'\\\"\\?\"", "\a\b\f\n\r\v\\'\"?"},
        {"\"\\x41\\X4a\\x\"", std::string("AJ\0", 3)},
        {"\"\\x414\"", "A4"}, // at most two hex digits
        {"\"\\101\\0x\"", std::string("A\0x", 3)},
        {"\"\\1234\"", "S4"}, // at most three octal digits
        {"\"\\777\"", "\xFF"},
        {"\"\\q1\\8\"", "1"},
        {"\"ab\"cd", "ab"},
        {"\"abc", "abc"},
        {"\"ab\\", "ab"},
        {"\"", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int length = -1;
        char *bytes = UnescapeCString(c.text, &length);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(bytes, size_t(length)), c.want);
        // The result is always zero-terminated past length. Null input still returns an allocated
        // empty string.
        EXPECT_EQ(bytes[length], 0);
        delete[] bytes;
    }
    char *bytes = UnescapeCString(nullptr, nullptr);
    EXPECT_STREQ(bytes, "");
    delete[] bytes;
}

TEST(RTypedValueTest, GrowsPatternBuffers)
{
    int64_t capacity = 0;
    // Capacity counts pattern repeats. Asking for 3 gives 11 repeats, 22 bytes of "ab".
    unsigned char *buffer = EnsurePatternBuffer(nullptr, "ab", 2, 3, &capacity);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(capacity, 11);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), 22), "abababababababababab"
                                                                 "ab");
    // A request within the capacity returns the same pointer unchanged.
    EXPECT_EQ(EnsurePatternBuffer(buffer, "ab", 2, 11, &capacity), buffer);
    EXPECT_EQ(capacity, 11);
    // Growth sets the capacity to the request plus 8: 12 gives 20 repeats, so the last byte, index
    // 39, is 'b'.
    buffer = EnsurePatternBuffer(buffer, "ab", 2, 12, &capacity);
    EXPECT_EQ(capacity, 20);
    EXPECT_EQ(buffer[39], 'b');
    delete[] buffer;
}
