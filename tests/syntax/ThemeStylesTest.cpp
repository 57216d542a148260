// The default syntax styles, the style list operations and the choice
// between the light and dark colours of user styles.
#include "ThemeTestUtil.h"

#include <gtest/gtest.h>

namespace {

// The 25 default style names, in the order a fresh theme or one just built lists them. Other tests
// rely on this count and order: removing from index 2 leaves only "comment" and "keyword", and 25
// defaults plus one user style gives the 26 expected in RemoveOldKeyStyles.
const QStringList kDefaultNames = {
    "comment",     "keyword",     "string",    "type",        "type.definition",
    "operator",    "constant",    "number",    "function",    "function.definition",
    "variable",    "field",       "attribute", "property",    "calculator.result",
    "tag.comment", "tag.base",    "tag.name",  "tag.attribute", "tag.string",
    "tag.data",    "tag.code",    "tag.php",   "tag.error",   "injection"};

// Builds each of three themes and checks that the style list matches kDefaultNames, that several
// styles have their expected colour and font flags, and that no style built this way is marked
// userDefined.
TEST(ThemeStyles, DefaultStylesInOrderWithFamilyColours)
{
    // Expected values for one theme. Comment and string give only a first colour, with -1 as the
    // second in every row, while calculator.result gives both.
    struct Row
    {
        const char *theme;
        RColor comment, string, calculator;
        int bold; // fontFlags of "function.definition"
    };
    const Row rows[] = {
        {"Vurevi Vir", {0x4392D8, -1}, {0xECC990, -1}, {0xEAEAEA, 0x575757}, 1},
        {"Bright Sky", {0x969696, -1}, {0xC7C700, -1}, {0x000000, 0xE0E0E0}, 1},
        {"Blue Sky", {0x808080, -1}, {0x0000FF, -1}, {0x000000, 0xE0E0E0}, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.theme);
        RTheme theme;
        theme.Build(QString::fromUtf8(r.theme), 1, 0);
        EXPECT_EQ(themetest::StyleNames(theme), kDefaultNames);
        EXPECT_EQ(theme.FindStyle(QStringLiteral("comment"))->colour, r.comment);
        EXPECT_EQ(theme.FindStyle(QStringLiteral("string"))->colour, r.string);
        EXPECT_EQ(theme.FindStyle(QStringLiteral("calculator.result"))->colour, r.calculator);
        // "function.definition" has flag 1 in every row while "function" stays 0, so the two
        // styles are kept apart despite sharing a prefix.
        EXPECT_EQ(theme.FindStyle(QStringLiteral("function.definition"))->fontFlags, r.bold);
        EXPECT_EQ(theme.FindStyle(QStringLiteral("function"))->fontFlags, 0);
        // In every theme these three defaults keep the (-1, -1) pair that the next test names
        // none.
        for (const char *none : {"variable", "field", "injection"})
            EXPECT_EQ(theme.FindStyle(QString::fromUtf8(none))->colour, RColor(-1, -1)) << none;
        RThemeStyle s;
        // Walks every valid index; GetStyleInfo fills s and must succeed for each, so StyleCount
        // and the indices agree.
        for (int i = 0; i < theme.StyleCount(); ++i) {
            ASSERT_TRUE(theme.GetStyleInfo(i, s));
            EXPECT_EQ(s.userDefined, 0);
        }
    }
}

// Old hyphenated keys resolve to their capture names, as in "code-data-type" to "type". "keyword"
// maps to itself, and an unknown key gives nullptr instead of a fallback style.
TEST(ThemeStyles, OldKeysMapToCaptureNames)
{
    RTheme theme;
    const struct
    {
        const char *key, *found;
    } cases[] = {{"code-data-type", "type"},
                 {"tag-php", "tag.php"},
                 {"keyword", "keyword"},
                 {"code-comment", "comment"},
                 {"calculator-result", "calculator.result"}};
    for (const auto &c : cases) {
        RThemeStyle *s = theme.FindStyleByOldKey(QString::fromUtf8(c.key));
        ASSERT_NE(s, nullptr) << c.key;
        EXPECT_EQ(s->name, QString::fromUtf8(c.found));
    }
    EXPECT_EQ(theme.FindStyleByOldKey(QStringLiteral("code-nothing")), nullptr);
    EXPECT_EQ(theme.FindStyleIndex(QStringLiteral("Keyword")), -1); // case-sensitive
}

// The fifth AddStyle argument is 1 for the u styles and 0 for d3. AddStyle returns the position
// used, and d3 lands at index 2, after the remaining defaults and ahead of every user style, even
// though it was added last.
TEST(ThemeStyles, DefaultStylesGoBeforeUserStyles)
{
    RTheme theme;
    // Removes every default from index 2 on, so only "comment" and "keyword" are left to form the
    // default block.
    for (int i = 2; i < kDefaultNames.size(); ++i)
        theme.RemoveStyle(kDefaultNames[i]);
    const RColor pair(1, 1);
    for (const char *user : {"u1", "u2", "u3"})
        theme.AddStyle(QString::fromUtf8(user), pair, 0, 0, 1, &pair, &pair);
    EXPECT_EQ(theme.AddStyle(QStringLiteral("d3"), RColor(7, 7), 0, 0, 0), 2);
    EXPECT_EQ(themetest::StyleNames(theme),
              QStringList({"comment", "keyword", "d3", "u1", "u2", "u3"}));
    EXPECT_EQ(theme.FindStyle(QStringLiteral("d3"))->colour, RColor(7, 7));
    // Without defaults a default style goes first.
    RTheme empty;
    // With all 25 defaults removed, the default block is empty, so "d" is inserted at index 0,
    // before the user style "u".
    for (const QString &n : kDefaultNames)
        empty.RemoveStyle(n);
    empty.AddStyle(QStringLiteral("u"), pair, 0, 0, 1, &pair, &pair);
    EXPECT_EQ(empty.AddStyle(QStringLiteral("d"), pair, 0, 0, 0), 0);
}

TEST(ThemeStyles, UserStylesTakeTheColourOfTheThemesKind)
{
    RTheme theme;
    theme.Build(QStringLiteral("Bright Sky"), 1, 0);
    const RColor none(-1, -1), dark(0x00FF00, 0x000033), light(0x0000FF, -1);
    // Only a dark pair: a light theme takes it too.
    const int i = theme.AddStyle(QStringLiteral("dark.only"), none, 0, 0, 1, &none, &dark);
    // The light pointer is the none pair, so GetStyleColour returns the dark pair even though
    // "Bright Sky" was built.
    EXPECT_EQ(theme.GetStyleColour(i), dark);
    // The third argument is 1 here, and GetStyleColour reports it as bold through its optional
    // pointer. With both pairs given, the light theme picks the light pair.
    const int j = theme.AddStyle(QStringLiteral("both"), none, 1, 0, 1, &light, &dark);
    bool bold = false;
    EXPECT_EQ(theme.GetStyleColour(j, &bold), light);
    EXPECT_TRUE(bold);
    RThemeStyle *s = theme.FindStyle(QStringLiteral("both"));
    // AddStyle keeps both given pairs on the style, which lets a later Build choose again.
    EXPECT_EQ(s->defaultLight, light);
    EXPECT_EQ(s->defaultDark, dark);
    // After rebuilding with "Starry Sky", the same index j returns the dark pair, so the colour is
    // picked from the stored pairs on each Build.
    theme.Build(QStringLiteral("Starry Sky"), 0, 0);
    EXPECT_EQ(theme.GetStyleColour(j), dark);
    // An index past the end gives the (-1, -1) pair instead of failing.
    EXPECT_EQ(theme.GetStyleColour(99), RColor(-1, -1));
}

TEST(ThemeStyles, DefaultStylesRespectTheUsersChangeUnlessForced)
{
    // The reference takes the colour that "number" gets from a forced AddDefaultStyles, with the
    // third argument true, on the same theme.
    RTheme reference;
    reference.Build(QStringLiteral("Bright Sky"), 1, 0);
    reference.AddDefaultStyles(false, false, true, false);
    const RColor standard = reference.FindStyle(QStringLiteral("number"))->colour;

    RTheme theme;
    theme.Build(QStringLiteral("Bright Sky"), 1, 0);
    RThemeStyle *s = theme.FindStyle(QStringLiteral("number"));
    // Marking the edit as modified is what an unforced AddDefaultStyles respects. The pointer s
    // stays valid across the calls below, and the test relies on that.
    s->colour = RColor(0x123456, -1);
    s->modified = 1;
    theme.AddDefaultStyles(false, false, false, false);
    EXPECT_EQ(s->colour.fore, 0x123456);
    EXPECT_EQ(s->modified, 1);
    // Forced: replaced and no longer modified.
    theme.AddDefaultStyles(false, false, true, false);
    EXPECT_EQ(s->colour, standard);
    EXPECT_EQ(s->modified, 0);
    // A default style that is missing is added again.
    theme.RemoveStyle(QStringLiteral("number"));
    ASSERT_FALSE(theme.FindStyle(QStringLiteral("number")));
    theme.AddDefaultStyles(false, false, false, false);
    ASSERT_TRUE(theme.FindStyle(QStringLiteral("number")));
    EXPECT_EQ(theme.FindStyle(QStringLiteral("number"))->colour, standard);
}

// A fresh theme holds the 25 defaults; four user styles are added, three of them under old keys.
// RemoveOldKeyStyles drops only those three, leaving 26 names with "mine" still last.
TEST(ThemeStyles, RemoveOldKeyStyles)
{
    RTheme theme;
    const RColor pair(1, 1);
    for (const char *key : {"code-comment", "tag-php", "code-data-type", "mine"})
        theme.AddStyle(QString::fromUtf8(key), pair, 0, 0, 1, &pair, &pair);
    theme.RemoveOldKeyStyles();
    const QStringList names = themetest::StyleNames(theme);
    EXPECT_EQ(names.size(), 26);
    EXPECT_EQ(names.last(), QStringLiteral("mine"));
}

} // namespace
