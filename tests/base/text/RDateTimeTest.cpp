/*
 * Tests conversion between text and DOS date and time, FILETIME, OLE date, and 32-bit and 64-bit
 * time_t values, plus GUID text. The fixture sets TZ to UTC for the whole suite so local
 * wall-clock results match fixed strings. It also clears the configured date-format providers
 * before each test, so a format set in one test does not reach another. Small helpers format one
 * value into a DATE_TEXT_BUFFER_SIZE buffer and return it as std::string. Formatting gives an
 * empty text for values out of range. Parsing returns 0 or -1 and leaves its output untouched on
 * -1, except that an all-ones time_t is stored.
 */
#include "base/text/RDateTime.h"
#include "base/text/RGuid.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>

namespace {

// Local wall-clock values are compared in UTC so the cases hold on any machine.
class DateTimeTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Whether TZ was set is kept apart from its value, so an unset variable is unset again
        // rather than set to empty.
        sOldTz = qgetenv("TZ");
        sHadTz = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", "UTC");
        // tzset makes the C library reread TZ.
        tzset();
    }
    static void TearDownTestSuite()
    {
        if (sHadTz)
            qputenv("TZ", sOldTz);
        else
            qunsetenv("TZ");
        tzset();
        // Providers are cleared after the suite too, so later suites see the defaults.
        RDateTimeFormats::SetProviders(nullptr, nullptr);
    }
    void SetUp() override { RDateTimeFormats::SetProviders(nullptr, nullptr); }

    static QByteArray sOldTz;
    static bool sHadTz;
};
QByteArray DateTimeTest::sOldTz;
bool DateTimeTest::sHadTz = false;

std::string DosDate(uint16_t v, const char *f = nullptr)
{
    char b[DATE_TEXT_BUFFER_SIZE];
    // A null format selects the configured or default date format.
    FormatDosDate(b, v, f);
    return b;
}
std::string DosTime(uint16_t v)
{
    char b[DATE_TEXT_BUFFER_SIZE];
    FormatDosTime(b, v);
    return b;
}
std::string FileTime(uint64_t v)
{
    char b[DATE_TEXT_BUFFER_SIZE];
    FormatFileTimeValue(b, v, "yyyy-MM-dd hh:mm:ss.zzz");
    return b;
}
std::string Ole(double v)
{
    char b[DATE_TEXT_BUFFER_SIZE];
    FormatOleTime(b, "yyyy-MM-dd hh:mm:ss", v);
    return b;
}
std::string TimeT(uint32_t v)
{
    char b[DATE_TEXT_BUFFER_SIZE];
    FormatTimeT(b, v, "yyyy-MM-dd hh:mm:ss");
    return b;
}

} // namespace

TEST_F(DateTimeTest, FormatsEachEncoding)
{
    // 0x4F7A formats as 11/26/2019; fields out of range below give an empty text rather than a
    // wrapped date.
    EXPECT_EQ(DosDate(0x4F7A), "11/26/2019");
    EXPECT_EQ(DosTime(0x5A2F), "11:17:30");
    EXPECT_EQ(DosDate(0x4F60), ""); // day 0
    EXPECT_EQ(DosDate(0x4DBA), ""); // month 13
    EXPECT_EQ(DosTime(0xC000), ""); // hour 24
    // FILETIME counts 100-nanosecond ticks from 1601; one tick past the last second of 9999 is
    // refused.
    EXPECT_EQ(FileTime(0), "1601-01-01 00:00:00.000");
    EXPECT_EQ(FileTime(0x24C85A5ED127A980ULL), "9999-12-31 23:59:59.000");
    EXPECT_EQ(FileTime(0x24C85A5ED127A981ULL), "");
    // 12345678 ticks are 1.2345678 seconds, shown as .234.
    EXPECT_EQ(FileTime(12345678), "1601-01-01 00:00:01.234"); // sub-millisecond ticks dropped
    // OLE dates count days from 1899-12-30, so 2.5 is two and a half days later; 0.005, negative
    // values, NaN and 1000001 are all refused.
    EXPECT_EQ(Ole(0.0), "1899-12-30 00:00:00");
    EXPECT_EQ(Ole(2.5), "1900-01-01 12:00:00");
    EXPECT_EQ(Ole(0.005), "");
    EXPECT_EQ(Ole(-1.0), "");
    EXPECT_EQ(Ole(std::nan("")), "");
    EXPECT_EQ(Ole(1000001.0), "");
    EXPECT_EQ(TimeT(0), "1970-01-01 00:00:00");
    EXPECT_EQ(TimeT(0xFFFFFFFEu), "2106-02-07 06:28:14");
    char b[DATE_TEXT_BUFFER_SIZE];
    // -1 is one second before 1970; INT64_MAX and year 10000 give an empty text.
    FormatTime64(b, -1, "yyyy-MM-dd hh:mm:ss");
    EXPECT_STREQ(b, "1969-12-31 23:59:59");
    FormatTime64(b, std::numeric_limits<int64_t>::max(), nullptr);
    EXPECT_STREQ(b, "");
    FormatTime64(b, 253402300800LL, nullptr); // year 10000
    EXPECT_STREQ(b, "");
}

TEST_F(DateTimeTest, ConfiguredFormatsAndSmallBuffers)
{
    // The time provider returns empty text, so the combined format falls back to hh:mm:ss for the
    // time.
    RDateTimeFormats::SetProviders([] { return QStringLiteral("yyyy-MM-dd"); },
                                   [] { return QString(); });
    EXPECT_EQ(RDateTimeFormats::DateTimeFormat(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    EXPECT_EQ(DosDate(0x4F7A), "2019-11-26");
    // An explicit format takes precedence over the provider.
    EXPECT_EQ(DosDate(0x4F7A, "dd.MM.yy"), "26.11.19");
    char small[5];
    // A 5-byte buffer holds four characters and the terminator, so the date is cut to "2019".
    FormatDosDate(small, 0x4F7A, nullptr, sizeof small);
    EXPECT_STREQ(small, "2019");
}

TEST_F(DateTimeTest, ParsesEachEncoding)
{
    uint16_t d = 0;
    EXPECT_EQ(ParseDosDate("11/26/2019", &d), 0);
    EXPECT_EQ(d, 0x4F7A);
    EXPECT_EQ(ParseDosDate("12/31/2107", &d), 0);
    // d is set to 7 so the refusals show the output left untouched; DOS dates run from 1980
    // through 2107.
    d = 7;
    EXPECT_EQ(ParseDosDate("01/01/2108", &d), -1);
    EXPECT_EQ(ParseDosDate("12/31/1979", &d), -1);
    EXPECT_EQ(ParseDosDate("garbage", &d), -1);
    EXPECT_EQ(d, 7);
    // DOS time keeps seconds in two-second steps, so :31 packs to the same value that formats as
    // :30.
    EXPECT_EQ(ParseDosTime("11:17:31", &d), 0);
    EXPECT_EQ(d, 0x5A2F);

    uint64_t ft = 99;
    EXPECT_EQ(ParseFileTime("12/31/9999 23:59:59", &ft), 0);
    EXPECT_EQ(ft, 0x24C85A5ED127A980ULL);
    EXPECT_EQ(ParseFileTime("01/01/1601 00:00:01", &ft), 0);
    // One second is 10000000 ticks.
    EXPECT_EQ(ft, 10000000u);
    EXPECT_EQ(ParseFileTime("12/31/1600 23:59:59", &ft), -1);
    EXPECT_EQ(ft, 10000000u);

    double ole = -5;
    EXPECT_EQ(ParseOleTime("01/01/1900 12:00:00", &ole), 0);
    EXPECT_DOUBLE_EQ(ole, 2.5);
    EXPECT_EQ(ParseOleTime("12/29/1899 00:00:00", &ole), -1);
    EXPECT_DOUBLE_EQ(ole, 2.5);

    int64_t t64 = 0;
    EXPECT_EQ(ParseTime64("01/01/1969 00:00:00", &t64), 0);
    // 1969 lies 365 days before the epoch, so the value is negative.
    EXPECT_EQ(t64, -365 * 86400LL);
}

// Text that names a date outside what a type can hold is refused, never
// wrapped into another date, and the output keeps its old value.
TEST_F(DateTimeTest, RefusesDatesTheTypeCannotHold)
{
    struct Case
    {
        const char *text;
        int result;
        uint32_t value;
    };
    const Case cases[] = {
        {"01/01/1970 00:00:00", 0, 0u},
        {"02/07/2106 06:28:14", 0, 0xFFFFFFFEu},
        {"01/01/1960 00:00:00", -1, 0x12345678u}, // would wrap to 2096
        {"12/31/1969 23:59:59", -1, 0x12345678u},
        {"02/07/2106 06:28:16", -1, 0x12345678u}, // one second past 32 bits
        {"01/01/2200 00:00:00", -1, 0x12345678u},
    };
    // v starts at 0x12345678 each time, so a refused text must leave it unchanged.
    for (const Case &c : cases) {
        uint32_t v = 0x12345678u;
        EXPECT_EQ(ParseTimeT(c.text, &v), c.result) << c.text;
        if (c.result == 0)
            EXPECT_EQ(v, c.value) << c.text;
        else
            EXPECT_EQ(v, 0x12345678u) << c.text;
    }
    // All ones is the one refused value that is still stored.
    uint32_t v = 0;
    // One second past 0xFFFFFFFE returns -1 but still writes 0xFFFFFFFF.
    EXPECT_EQ(ParseTimeT("02/07/2106 06:28:15", &v), -1);
    EXPECT_EQ(v, 0xFFFFFFFFu);
}

TEST_F(DateTimeTest, RoundTripsThroughText)
{
    // Values at both ends of the unsigned range and across the sign bit must survive the trip to
    // text and back.
    for (uint32_t t : {0u, 86399u, 1574726400u, 0x80000000u, 0xFFFFFFFEu}) {
        char b[DATE_TEXT_BUFFER_SIZE];
        FormatTimeT(b, t);
        uint32_t back = 0;
        ASSERT_EQ(ParseTimeT(b, &back), 0) << b;
        EXPECT_EQ(back, t) << b;
    }
    // 864000000000 ticks make one day. The second value adds 150000 days and 1.234 seconds, a
    // whole number of milliseconds, so the text holds it exactly.
    for (uint64_t ticks : {0ULL, 864000000000ULL * 150000 + 12340000ULL}) {
        char b[DATE_TEXT_BUFFER_SIZE];
        FormatFileTimeValue(b, ticks, "yyyy-MM-dd hh:mm:ss.zzz");
        uint64_t back = 1;
        ASSERT_EQ(ParseFileTime(b, &back, "yyyy-MM-dd hh:mm:ss.zzz"), 0) << b;
        EXPECT_EQ(back, ticks) << b;
    }
}

TEST(GuidTest, TextFormsReadTheSameBytes)
{
    const uint8_t bytes[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                               0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    // The first three groups are stored low byte first, so bytes 33 22 11 00 show as 00112233; the
    // last eight bytes show in order.
    QString text = GuidToString(bytes);
    EXPECT_EQ(text, QStringLiteral("{00112233-4455-6677-8899-AABBCCDDEEFF}"));
    uint8_t out[16];
    // Braces and dashes, bare lowercase digits, spaces, and a trailing extra group all yield the
    // same 16 bytes.
    for (const char *form :
         {"{00112233-4455-6677-8899-AABBCCDDEEFF}", "00112233445566778899aabbccddeeff",
          "00112233 4455 6677 8899 AABBCCDDEEFF", "{00112233-4455-6677-8899-AABBCCDDEEFF-12}"}) {
        ASSERT_EQ(StringToGuid(QString::fromLatin1(form), out), 0) << form;
        EXPECT_EQ(0, memcmp(out, bytes, 16)) << form;
    }
    // A short text fills what it has; a lone last digit is one pair.
    ASSERT_EQ(StringToGuid(QStringLiteral("0011223"), out), 0);
    // Digits fill the reversed first group in pairs, and the lone 3 becomes 0x03 in byte 0. Byte
    // 5, which held 0x44 from the previous parse, now reads as zero.
    EXPECT_EQ(out[3], 0x00);
    EXPECT_EQ(out[2], 0x11);
    EXPECT_EQ(out[1], 0x22);
    EXPECT_EQ(out[0], 0x03);
    EXPECT_EQ(out[5], 0x00);
    // Empty braces, a semicolon and non-hex letters return -1.
    EXPECT_EQ(StringToGuid(QStringLiteral("{}"), out), -1);
    EXPECT_EQ(StringToGuid(QStringLiteral("0011;2233"), out), -1);
    EXPECT_EQ(StringToGuid(QStringLiteral("00zz"), out), -1);
}
