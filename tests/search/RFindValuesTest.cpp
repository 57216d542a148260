// Turning find and replace values into bytes, programs and expressions.
#include "SearchTestUtil.h"

#include <cstring>

using namespace searchtest;

namespace {
// Builds a fresh engine and settings from the given method and case flag, and returns the pattern
// GetFindValueText produces, written as hex bytes, with its code in *error.
QString Preview(const QString &value, int type, int *error, int endian = 0, int charSet = 1,
                int method = 0, int matchCase = 0)
{
    RFind engine;
    RFindSettings s(1);
    s.Method = method;
    s.MatchCase = matchCase;
    return RFind::GetFindValueText(&engine, value, type, endian, charSet, s, error);
}
} // namespace

TEST(RFindValues, PreviewOfEveryFindType)
{
    struct Case
    {
        const char *value;
        int type;
        int endian;
        const char *hex;
    } cases[] = {
        {"Ab", FIND_TEXT, 0, "41 62"},
        {"Ab", FIND_ASCII, 0, "41 62"},
        {"Ab", FIND_UNICODE, 0, "41 00 62 00"},
        {"Ab", FIND_UNICODE, 1, "00 41 00 62"},
        {"A", FIND_EBCDIC, 0, "C1"},
        {"41 0x42 43h \\x44", FIND_HEX, 0, "41 42 43 44"},
        {"-1", FIND_INT8, 0, "FF"},
        {"255", FIND_UINT8, 0, "FF"},
        {"258", FIND_INT16, 0, "02 01"},
        {"258", FIND_UINT16, 1, "01 02"},
        {"1", FIND_INT32, 1, "00 00 00 01"},
        {"1", FIND_UINT32, 0, "01 00 00 00"},
        {"-2", FIND_INT64, 0, "FE FF FF FF FF FF FF FF"},
        {"1", FIND_UINT64, 1, "00 00 00 00 00 00 00 01"},
        {"1.5", FIND_FLOAT, 0, "00 00 C0 3F"},
        {"1.5", FIND_DOUBLE, 1, "3F F8 00 00 00 00 00 00"},
        {"4142,h", FIND_TEXT, 0, "41 42"},
    };
    for (const Case &c : cases) {
        // 99 is neither 0 nor a code used here, so the check below proves the call wrote *error.
        int error = 99;
        // 258 is 0x0102 and 1.5f is 0x3FC00000, so little-endian gives "02 01" and "00 00 C0 3F"
        // while endian 1 gives big-endian order; the ",h" suffix on the last value turns the text
        // into hex bytes.
        EXPECT_EQ(Preview(QString::fromLatin1(c.value), c.type, &error, c.endian),
                  QString::fromLatin1(c.hex))
            << c.value << " type " << c.type;
        EXPECT_EQ(error, 0) << c.value;
    }
}

TEST(RFindValues, BadValuesGiveCodes)
{
    int error = 0;
    // 300 does not fit in an unsigned byte: the text is empty and the code -1.
    EXPECT_TRUE(Preview(QStringLiteral("300"), FIND_UINT8, &error).isEmpty());
    EXPECT_EQ(error, -1);
    Preview(QStringLiteral("zz"), FIND_HEX, &error);
    EXPECT_EQ(error, -1);
    Preview(QString(), FIND_TEXT, &error);
    EXPECT_EQ(error, R_FIND_EMPTY_VALUE);
    // Method 1 treats "*" and "?" as wildcards, and a value made only of them is rejected.
    Preview(QStringLiteral("*?*"), FIND_TEXT, &error, 0, 1, 1);
    EXPECT_EQ(error, R_FIND_ONLY_WILDCARDS);
    // Method 2 compiles an expression, and the unbalanced "a(b" fails with -1.
    Preview(QStringLiteral("a(b"), FIND_TEXT, &error, 0, 1, 2);
    EXPECT_EQ(error, -1);
    // A lone hex digit is dropped.
    EXPECT_EQ(Preview(QStringLiteral("41 4"), FIND_HEX, &error), QStringLiteral("41"));
}

TEST(RFindValues, OtherCasePatternWhenCaseIsIgnored)
{
    RFind f;
    RFindSettings s(1);
    f.Settings = s;
    // With case ignored, Pattern holds the upper-case form and FoldedPattern the lower-case one.
    ASSERT_EQ(f.SetFindValue(FIND_TEXT, QStringLiteral("aBc"), nullptr, 0, 0, 1), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(f.Pattern.data()), 3), QByteArray("ABC"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(f.FoldedPattern.data()), 3),
              QByteArray("abc"));
    f.Settings.MatchCase = 1;
    f.SetFindValue(FIND_TEXT, QStringLiteral("aBc"), nullptr, 0, 0, 1);
    // With MatchCase set, no folded pattern is kept.
    EXPECT_FALSE(f.HasFoldedPattern);
    // "aBc" gives 1 | 2 and "5a" gives 4 | 2: a digit first changes 1 to 4, while the letter at
    // the end keeps 2 in both.
    EXPECT_EQ(f.WordFlags, 1 | 2);
    f.SetFindValue(FIND_TEXT, QStringLiteral("5a"), nullptr, 0, 0, 1);
    EXPECT_EQ(f.WordFlags, 4 | 2);
}

TEST(RFindValues, WildcardPrograms)
{
    int error = 0;
    // In hex, "?" stands for one nibble, and the program text shows it unchanged.
    EXPECT_EQ(Preview(QStringLiteral("4? 00 ??"), FIND_HEX, &error, 0, 1, 1),
              QStringLiteral("4? 00 ??"));
    // "*" in text becomes "**" in the program, and "\*" is a literal asterisk, 0x2A.
    EXPECT_EQ(Preview(QStringLiteral("a*c"), FIND_TEXT, &error, 0, 1, 1),
              QStringLiteral("61 ** 63"));
    EXPECT_EQ(Preview(QStringLiteral("a\\*"), FIND_TEXT, &error, 0, 1, 1), QStringLiteral("61 2A"));
    EXPECT_EQ(error, 0);
}

TEST(RFindValues, ReplaceTemplates)
{
    RFind f;
    RFindSettings s(1);
    s.Method = 2;
    f.Settings = s;
    f.SetFindValue(FIND_TEXT, QStringLiteral("(a)(b)"), nullptr, 0, 0, 1);
    int error = 0;
    // 'x' is 0x78, \U and \E stay case markers, $1 and ${2} become \1 and \2, \k<nm> becomes \nm,
    // and "$$" is one literal '$', 0x24.
    EXPECT_EQ(RFind::GetReplaceValueText(&f, QStringLiteral("x\\U$1\\E${2}\\k<nm>$$"), FIND_TEXT, 0,
                                         1, s, &error),
              QStringLiteral("78 \\U \\1 \\E \\2 \\nm 24"));
    // Without special characters the find value is plain, so $1 is literal.
    f.SetFindValue(FIND_TEXT, QStringLiteral("ab"), nullptr, 0, 0, 1);
    // The output is '$' as 0x24 and '1' as 0x31.
    EXPECT_EQ(RFind::GetReplaceValueText(&f, QStringLiteral("$1"), FIND_TEXT, 0, 1, s, &error),
              QStringLiteral("24 31"));
    // Escapes in regular-expression mode.
    EXPECT_EQ(
        RFind::GetReplaceValueText(&f, QStringLiteral("\\t\\x41"), FIND_TEXT, 0, 1, s, &error),
        QStringLiteral("09 41"));
    // A \x without two characters after it stands for code 0.
    EXPECT_EQ(RFind::GetReplaceValueText(&f, QStringLiteral("A\\x"), FIND_TEXT, 0, 1, s, &error),
              QStringLiteral("41 00"));
    // 999 does not fit in an unsigned byte, so the text is empty and the code -1.
    EXPECT_EQ(RFind::GetReplaceValueText(&f, QStringLiteral("999"), FIND_UINT8, 0, 1, s, &error),
              QString());
    EXPECT_EQ(error, -1);
}

TEST(RFindValues, ComparisonRules)
{
    // "concat" is at 0, "cat5" at 7, "a5b" at 12 with its 5 at 13, and "15" at 16 with its 5 at
    // 17.
    const uint8_t concat[] = "concat cat5 a5b 15";
    const int n = int(sizeof concat - 1);
    // "cat" inside "concat" (offset 3) is no word; at "cat5" (7) it is.
    EXPECT_FALSE(IsWholeWordMatch(1 | 2, 3, 3, concat, n, 1, 0));
    EXPECT_TRUE(IsWholeWordMatch(1 | 2, 3, 7, concat, n, 1, 0));
    // "5" between letters matches, inside "15" not.
    EXPECT_TRUE(IsWholeWordMatch(4 | 8, 1, 13, concat, n, 1, 0));
    EXPECT_FALSE(IsWholeWordMatch(4 | 8, 1, 17, concat, n, 1, 0));

    // In set 1, folded comparison pairs "abc" with "ABC" and 0xE9 with 0xC9, but not 0xF7 with
    // 0xD7.
    EXPECT_TRUE(CompareFolded(3, reinterpret_cast<const uint8_t *>("abc"),
                              reinterpret_cast<const uint8_t *>("ABC"), 1, 0));
    EXPECT_TRUE(CompareFolded(1, reinterpret_cast<const uint8_t *>("\xE9"),
                              reinterpret_cast<const uint8_t *>("\xC9"), 1, 0));
    EXPECT_FALSE(CompareFolded(1, reinterpret_cast<const uint8_t *>("\xF7"),
                               reinterpret_cast<const uint8_t *>("\xD7"), 1, 0));

    auto dbl = [](double d) {
        std::vector<uint8_t> v(8);
        std::memcpy(v.data(), &d, 8);
        return v;
    };
    const auto value = dbl(1.5);
    // Against 1.5 with tolerance 0.01, 1.505 is accepted and 1.51 is not.
    EXPECT_TRUE(MatchesFloat(dbl(1.505).data(), value.data(), 8, 0, 0.01));
    EXPECT_FALSE(MatchesFloat(dbl(1.51).data(), value.data(), 8, 0, 0.01));
    // A NaN never matches, and infinity does not match even with a tolerance of 1e300.
    EXPECT_FALSE(MatchesFloat(dbl(std::nan("")).data(), value.data(), 8, 0, 0.01));
    EXPECT_FALSE(MatchesFloat(dbl(INFINITY).data(), value.data(), 8, 0, 1e300));
}

TEST(RFindValues, RawBytesAfterExpressionAreSearchedPlain)
{
    auto doc = MakeDoc("x.b a.b");
    Engine e(doc.get());
    e.settings.Method = 2;
    e.Setup(QStringLiteral("a.b"), FIND_TEXT);
    // As an expression, "a.b" matches only at 4, since "x.b" starts with 'x'.
    EXPECT_EQ(e.All().size(), 1u);
    const uint8_t raw[] = {'x', '.', 'b'};
    e.find.SetupFind(&e.page, e.settings, QString(), raw, 3, FIND_HEX, 0, 1, 0, 0);
    // Raw bytes given as hex switch expressions off, so the '.' is literal and "x.b" at 0 is the
    // one hit.
    EXPECT_EQ(e.find.RegexOn, 0);
    EXPECT_EQ(e.All(), (Hits{{0, 3}}));
}
