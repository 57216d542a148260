/*
 * Tests ID byte patterns: comma-separated alternatives of hex bytes, [+n] skips and // comments.
 * ParseIdBytes matches a pattern against data, and ValidateIdBytes checks its syntax and reports
 * the first error found. ParseHexBytes reads hex in looser forms and flags bad input, and the
 * digit helpers convert single characters both ways.
 */
#include "base/text/RIdBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

bool Matches(const char *idBytes, std::vector<uint8_t> data)
{
    return ParseIdBytes(QString::fromLatin1(idBytes), data.data(), int(data.size()));
}

QString ErrorOf(const char *idBytes)
{
    // The error starts as "stale" so a test sees it overwritten.
    QString error = QStringLiteral("stale");
    EXPECT_FALSE(ValidateIdBytes(QString::fromLatin1(idBytes), &error)) << idBytes;
    return error;
}

} // namespace

TEST(RIdBytesTest, MatchesAlternativesBytesAndSkips)
{
    const std::vector<uint8_t> mz = {0x4D, 0x5A, 0x90, 0x00};
    const std::vector<uint8_t> elf = {0x7F, 0x45, 0x4C, 0x46};
    EXPECT_TRUE(Matches("4D 5A", mz));
    EXPECT_TRUE(Matches("4d5a", mz));
    EXPECT_TRUE(Matches("4D 5A, 7F 45", elf));
    EXPECT_FALSE(Matches("4D 5A, 7F 46", elf));
    // Text after // is ignored. The skip [+2] passes 5A and 90, so 00 is compared next, and a skip
    // also accepts 0x hex.
    EXPECT_TRUE(Matches("4D 5A // executable", mz));
    EXPECT_TRUE(Matches("4D [+2] 00", mz));
    EXPECT_TRUE(Matches("4D [+0x2] 00", mz));
    EXPECT_FALSE(Matches("4D [+1] 00", mz));
    // A final lone digit is ignored; before "," it is a byte of its own.
    EXPECT_TRUE(Matches("4D 5", mz));
    EXPECT_FALSE(Matches("4D 5 ,", mz));
    EXPECT_TRUE(Matches("4D 5 ,", {0x4D, 0x05}));
    // "ABC D": bytes AB and 0C, the final D ignored.
    EXPECT_TRUE(Matches("ABC D", {0xAB, 0x0C}));
    // Data shorter than the alternative; a failed first alternative goes on.
    EXPECT_FALSE(Matches("4D 5A 90 00 11", mz));
    EXPECT_TRUE(Matches("4D 5A 90 00 11, 4D", mz));
    // Only a skip matches anything; nothing matches nothing.
    EXPECT_TRUE(Matches("[+4]", {0x01}));
    EXPECT_FALSE(Matches("", mz));
    // An empty pattern, a pattern that is only a comment, and an empty alternative match nothing;
    // an invalid character fails the match.
    EXPECT_FALSE(Matches("// 4D", mz));
    EXPECT_FALSE(Matches(",", mz));
    EXPECT_FALSE(Matches("4D G1", mz));
}

TEST(RIdBytesTest, ValidationReportsTheFirstError)
{
    // Positions count from 1: G is the fourth character and the tab the third.
    EXPECT_EQ(ErrorOf("4D G1"), QStringLiteral("Invalid character at position 4"));
    EXPECT_EQ(ErrorOf("4D\t5A"), QStringLiteral("Invalid character at position 3"));
    EXPECT_EQ(ErrorOf("4D ]"), QStringLiteral("Invalid character at position 4"));
    EXPECT_EQ(ErrorOf("5[+1]"), QStringLiteral("Invalid number before '[' character"));
    EXPECT_EQ(ErrorOf("[1]"), QStringLiteral("Missing '+' after '[' character"));
    EXPECT_EQ(ErrorOf("4D ["), QStringLiteral("Missing '+' after '[' character"));
    EXPECT_EQ(ErrorOf("[+1"), QStringLiteral("Missing ']' after '[' character"));
    EXPECT_EQ(ErrorOf("[+"), QStringLiteral("Missing ']' after '[' character"));
    EXPECT_EQ(ErrorOf("[+x]"), QStringLiteral("Invalid number inside brackets [ and ]"));
    // 4294967296 is 2^32, one past what 32 bits hold.
    EXPECT_EQ(ErrorOf("[+4294967296]"), QStringLiteral("Invalid number inside brackets [ and ]"));
    EXPECT_EQ(ErrorOf("[+]"), QStringLiteral("Invalid number inside brackets [ and ]"));
    // Every alternative is checked, not only the first.
    EXPECT_EQ(ErrorOf("4D 5A, 7F x"), QStringLiteral("Invalid character at position 11"));

    QString error = QStringLiteral("stale");
    // On success the error text is emptied; a negative skip and a zero-padded skip are both
    // accepted.
    for (const char *ok : {"", "// only a comment", "[+-5]", "4D 5A, 7F 45 [+010] 00"}) {
        EXPECT_TRUE(ValidateIdBytes(QString::fromLatin1(ok), &error)) << ok;
        EXPECT_TRUE(error.isEmpty()) << ok;
    }
    // With an error text the data is not compared and the result is false.
    const uint8_t mz[] = {0x4D, 0x5A};
    EXPECT_FALSE(ParseIdBytes(QStringLiteral("4D 5A"), mz, 2, &error));
    EXPECT_TRUE(error.isEmpty());
}

TEST(RIdBytesTest, NegativeSkipMovesNothing)
{
    // The skip of -5 leaves the position at 0, so 4D is compared with the first byte.
    EXPECT_TRUE(Matches("[+-5] 4D", {0x4D}));
}

TEST(RIdBytesTest, ParseHexBytesAcceptsLooseForms)
{
    struct Case
    {
        const char *text;
        std::vector<uint8_t> bytes;
        int bad;
    } cases[] = {
        {"0x41", {0x41}, 0},  {"41h", {0x41}, 0},
        {"\\x41", {0x41}, 0}, {"41", {0x41}, 0},
        {"4 1", {}, 0},       {"ABC", {0xAB}, 0},
        {"A-B", {}, 1},       {"de,ad\tBE\r\nef", {0xDE, 0xAD, 0xBE, 0xEF}, 0},
        {"4\\x1", {0x41}, 0}, {"4\\y1", {}, 1},
        {"12\\", {0x12}, 1},
    };
    // Separated digits form no byte and a trailing odd digit is dropped. \x between digits is
    // skipped, and any other backslash sets bad while keeping the bytes already read.
    for (const Case &c : cases) {
        const int length = int(strlen(c.text));
        // The output gets one byte more than full pairing needs and is filled with 0xEE, so only
        // the returned count of bytes is compared.
        std::vector<uint8_t> out(size_t(length / 2 + 1), 0xEE);
        int bad = -1;
        const int n = ParseHexBytes(c.text, out.data(), length, &bad);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + n), c.bytes) << c.text;
        EXPECT_EQ(bad, c.bad) << c.text;
    }
}

TEST(RIdBytesTest, HexDigits)
{
    EXPECT_EQ(HexDigitValue('7'), 7);
    EXPECT_EQ(HexDigitValue('f'), 15);
    EXPECT_EQ(HexDigitValue('G'), -1);
    EXPECT_EQ(HexDigitValueW(u'B'), 11);
    EXPECT_EQ(HexDigitValueW(char16_t(0xFF21)), -1); // fullwidth A
    EXPECT_EQ(HexDigitChar(10), 'A');
    // Values outside 0 to 15 give a space.
    EXPECT_EQ(HexDigitChar(16), ' ');
    EXPECT_EQ(HexDigitChar(-1), ' ');
}
