/*
 * Tests the rewriting of hex conversions: %X followed by h is turned into the style chosen by two
 * integer display options, which are read through pointers set with RFormatOptions::SetSource.
 * Options registers pointers to its own fields for its lifetime and clears them when destroyed;
 * Fmt formats a single value under one setting. Further tests cover truncation, the default when
 * no source is set, string helpers and version comparison.
 */
#include "base/text/RFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The settings' two display options, handed over as the settings record
// does, for the life of the object.
struct Options
{
    int lower, style;
    // Pointers to these members are handed over, so an Options must outlive the formatting and
    // must not be copied or moved.
    Options(int l, int s) : lower(l), style(s) { RFormatOptions::SetSource(&lower, &style); }
    ~Options() { RFormatOptions::SetSource(nullptr, nullptr); }
};

std::string Fmt(int lower, int style, const char *format, int width, unsigned value)
{
    Options options(lower, style);
    char buf[128];
    FormatPrintf(buf, sizeof buf, format, width, value);
    return buf;
}

} // namespace

TEST(RFormatTest, HexStylesOfStarWidthConversion)
{
    // The width argument fills the * in %0*X; the lower option also makes the digits lowercase.
    EXPECT_EQ(Fmt(1, R_HEX_PREFIX_0X, "%0*Xh", 8, 255), "0x000000ff");
    EXPECT_EQ(Fmt(0, R_HEX_NO_MARKER, "%0*Xh", 8, 255), "000000FF");
    EXPECT_EQ(Fmt(1, R_HEX_SUFFIX_H, "%0*Xh", 8, 255), "000000ffh");
    EXPECT_EQ(Fmt(0, R_HEX_SUFFIX_H, "%0*Xh", 8, 255), "000000FFh");
}

TEST(RFormatTest, RewritesOnlyXConversions)
{
    struct Case
    {
        int lower, style;
        const char *in, *out;
    } cases[] = {
        {0, 0, "%Xh %%Xh", "%Xh %%Xh"},
        {0, 1, "Jumped to address %lld [%llXh]", "Jumped to address %lld [0x%llX]"},
        {1, 2, "%d %Xh %s", "%d %x %s"},
        {0, 1, "100%% %Xh", "100%% 0x%X"},
        {0, 1, "%%Xh", "%%Xh"}, // a literal percent is no conversion
        {0, 1, "%i %Xh", "%i 0x%X"},
        {0, 1, "%X %Xh", "%X 0x%X"},
        {1, 0, "%5.2f %xh", "%5.2f %xh"},
    };
    // Only an X conversion followed by h is changed; %% pairs, %X without h, and %xh stay as they
    // are.
    for (const Case &c : cases)
        EXPECT_EQ(RewriteHexFormat(c.in, c.lower, c.style).toStdString(), c.out) << c.in;
}

TEST(RFormatTest, ManyPrefixedConversionsAndSmallBuffer)
{
    // Each "0x" makes the rewritten format longer; far more than 32 of them.
    std::string format, expected;
    // Sixty conversions make the rewritten format 60 characters longer.
    for (int i = 0; i < 60; ++i) {
        format += "%Xh ";
        expected += "0x%X ";
    }
    EXPECT_EQ(RewriteHexFormat(format.c_str(), 0, R_HEX_PREFIX_0X).toStdString(), expected);
    Options options(0, R_HEX_PREFIX_0X);
    char wide[64];
    // The first 40 characters hold ten conversions, matched by ten arguments.
    FormatPrintf(wide, sizeof wide, format.substr(0, 40).c_str(), 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u,
                 9u, 10u);
    EXPECT_STREQ(wide, "0x1 0x2 0x3 0x4 0x5 0x6 0x7 0x8 0x9 0xA ");

    // The output is cut at the buffer's size and always terminated.
    char small[8];
    std::memset(small, 'z', sizeof small);
    // The full text would be "0x1234-0x5678". Seven characters fit, and the return is 7, the count
    // written rather than the length needed.
    int n = FormatPrintf(small, sizeof small, "%Xh-%Xh", 0x1234u, 0x5678u);
    EXPECT_EQ(n, 7);
    EXPECT_STREQ(small, "0x1234-");
}

TEST(RFormatTest, SettingsSourceDrivesFormatPrintf)
{
    int lower = 0, style = 0;
    RFormatOptions::SetSource(&lower, &style);
    char buf[32];
    FormatPrintf(buf, sizeof buf, "%Xh", 0xBEEFu);
    EXPECT_STREQ(buf, "BEEFh");
    // Changes to the pointed-to ints apply on the next call without registering again.
    lower = 1;
    style = 1;
    FormatPrintf(buf, sizeof buf, "%Xh", 0xBEEFu);
    EXPECT_STREQ(buf, "0xbeef");
    EXPECT_EQ(FormatString("[%llXh]", 0x1FFFFFFFFull), QStringLiteral("[0x1ffffffff]"));
    // With no source, the output uses uppercase digits and the h suffix.
    RFormatOptions::SetSource(nullptr, nullptr);
    FormatPrintf(buf, sizeof buf, "%Xh", 0xBEEFu);
    EXPECT_STREQ(buf, "BEEFh");
}

TEST(RFormatTest, StringHelpers)
{
    // A null input gives an empty string allocated with new[].
    char *a = StrDup(nullptr);
    EXPECT_STREQ(a, "");
    delete[] a;

    EXPECT_EQ(StrCaseCompare("Orvo", "oRVO"), 0);
    EXPECT_LT(StrCaseCompare("abc", "ABD"), 0);
    EXPECT_EQ(StrNCaseCompare("HEADer", "headX", 4), 0);
    EXPECT_LT(StrNCaseCompare("HEADer", "headX", 5), 0);

    // Empty text counts as valid and surrounding spaces are allowed; invalid or empty text
    // converts to 0.
    EXPECT_TRUE(IsValidDouble(QString()));
    EXPECT_TRUE(IsValidDouble(QStringLiteral("1e3")));
    EXPECT_TRUE(IsValidDouble(QStringLiteral(" 2.5 ")));
    EXPECT_FALSE(IsValidDouble(QStringLiteral("abc")));
    EXPECT_DOUBLE_EQ(StringToDouble(QStringLiteral("1e3")), 1000.0);
    EXPECT_DOUBLE_EQ(StringToDouble(QStringLiteral("abc")), 0.0);
    EXPECT_DOUBLE_EQ(StringToDouble(QString()), 0.0);
}

TEST(RFormatTest, VersionComparisons)
{
    struct Case
    {
        const char *text;
        int expected;
    } program[] = {{"17.0.2", 0},  {"17.0.3", 1}, {"17.1", 1},  {"17.0", -1},    {"18", 1},
                   {"16.9.9", -1}, {"", -1},      {"a.b.c", 0}, {"17.0.2.9", 0}, {"17", -1}};
    // The table treats the program's version as equal to 17.0.2: a fourth part is not compared,
    // and empty text compares lower.
    for (const Case &c : program)
        EXPECT_EQ(CompareWithProgramVersion(QString::fromLatin1(c.text)), c.expected) << c.text;

    struct Pair
    {
        const char *a, *b;
        int expected;
    } pairs[] = {{"1.2", "1.2.0", 0}, {"1.10", "1.9", 1}, {"2", "10", -1},
                 {"1.x", "1.0", 0},   {"1.x", "1.1", -1}, {"", "", 0}};
    // Parts compare as numbers, so 1.10 is above 1.9 and 2 is below 10; a missing part equals 0,
    // and x compares as 0.
    for (const Pair &p : pairs)
        EXPECT_EQ(CompareVersions(QString::fromLatin1(p.a), QString::fromLatin1(p.b)), p.expected)
            << p.a << " vs " << p.b;
}
