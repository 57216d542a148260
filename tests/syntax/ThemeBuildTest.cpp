// The eleven built-in themes, the custom theme on top of a base, keeping
// and resetting the user's colours, and the theme names.
#include "ThemeTestUtil.h"

#include "syntax/RThemeTables.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// One expected result per built-in theme: its flags, its dark test, its keyword colour and some
// slot values.
struct BuiltInCase
{
    const char *name;
    uint32_t flags, styleFlags;
    bool dark;
    int32_t keyword;                      // foreground of the "keyword" style
    std::vector<std::pair<int, int32_t>> slotList; // telling slotList of the theme
};

// Each theme is built fresh with reset 1 and user styles 0; extraFlags is preset to 0x5000 to show
// Build leaves it alone.
TEST(ThemeBuild, EveryBuiltInTheme)
{
    const BuiltInCase cases[] = {
        {"Vurevi Vir", 0x20, 0x33, true, 0x6D46F0,
         {{0, 0x373B3C}, {1, 0xD5D5D5}, {12, 0xD5D5D5}, {13, 0x202223}, {16, 0xFF6C0E},
          {26, 0xFFFFFF}, {27, 0xFFBE7D}, {28, -1}, {31, 0x46A0FA}, {32, -1}, {41, 0x43257F},
          {45, 0x353566}, {47, 0x295454}, {117, 0x7F7F00}, {218, 0x6C6C6C}, {249, 0x462D99},
          {323, -1}, {324, 0x361E66}, {310, 64}, {160, 153}, {163, 255}, {291, 28}}},
        {"Starry Sky", 0x20, 0x33, true, 0xFF75BA,
         {{13, 0x202223}, {41, 0x932F50}, {123, 0xFF66B3}}},
        {"Bright Sky", 0x220, 0x33, false, 0x933AFF,
         {{0, 0xEAEAEA}, {1, 0x000000}, {13, 0xFFFFFF}, {16, 0x00FFFF}, {27, 0xFF8000},
          {31, 0x016BFA}, {41, 0xFFD0D0}, {45, 0xE0E0FF}, {47, 0xC0FFFF}, {117, 0xFFFFC4},
          {218, 0xB2ACA8}, {249, 0x9A88EC}, {324, 0xFFDAD3}, {310, 25}, {160, 204}, {163, 77},
          {300, 31}}},
        {"Morning Sky", 0x220, 0x33, false, 0x008000, {{13, 0xFFFFFF}, {41, 0xFFD0D0}}},
        {"Evening Sky", 0x324, 0, true, 0xFF75BA,
         {{6, 0x000000}, {13, 0x2E3132}, {82, -1}, {88, 0xFFFFFF}, {119, 0x664B36}, {144, -1}}},
        {"Midnight", 0x324, 0, true, 0xFF75BA,
         {{12, 0xC0C0C0}, {13, 0x000000}, {34, 0x232323}, {17, 0xABABAB}, {88, 0xFFFFFF}}},
        {"Blue Sky", 0x324, 0, false, 0x008000,
         {{0, 0xFFFFFF}, {74, 0xFFFFFF}, {82, -1}, {89, 0xD9D9D9}, {142, -1}}},
        {"Rain Cloud", 0x324, 0, false, 0x008000,
         {{0, 0xFFFFFF}, {59, 0xDCDCDC}, {89, -1}, {18, 0xFFFFFF}}},
        {"Day & Night", 0x324, 0, false, 0x008000,
         {{0, 0x373B3D}, {1, 0xD5D5D5}, {9, 0xFFFFFF}, {64, 0x575757}, {74, 0xFFFFFF}}},
        {"Classic", 0x33F, 0, false, 0x008000,
         {{0, -2}, {17, 0x000000}, {99, 0xFF4040}, {100, 0x008080}, {74, 0xFFFFFF}}},
        {"Gray Sky", 0x324, 0, false, 0x008000, {{0, -2}, {17, 0x808080}, {89, 0xD9D9D9}}},
    };
    // The selection pair comes from the palette of the start, whatever
    // palette a theme installed since.
    const QPalette palette = RThemeTables::BuildPalette();
    for (const BuiltInCase &c : cases) {
        SCOPED_TRACE(c.name);
        RTheme theme;
        theme.extraFlags = 0x5000;
        theme.Build(QString::fromUtf8(c.name), 1, 0);
        EXPECT_EQ(theme.name, QString::fromUtf8(c.name));
        // The flags come from the theme itself, e.g. 0x324 for all the older themes but "Classic".
        EXPECT_EQ(theme.flags, c.flags);
        EXPECT_EQ(theme.styleFlags, c.styleFlags);
        EXPECT_EQ(theme.extraFlags, 0x5000u);
        EXPECT_EQ(theme.IsDark(), c.dark);
        for (const auto &s : c.slotList)
            EXPECT_EQ(theme.GetSlot(s.first), s.second) << "slot " << s.first;
        // Fixed in every built-in theme.
        EXPECT_EQ(theme.GetSlot(8), -1);
        EXPECT_EQ(theme.GetSlot(135), 0x000000);
        EXPECT_EQ(theme.GetSlot(136), 0xC0C0C0);
        EXPECT_EQ(theme.GetSlot(288), 21);
        EXPECT_EQ(theme.GetSlot(10), 0x000000);
        EXPECT_EQ(theme.GetSlot(11), 0x00ABFF);
        EXPECT_EQ(theme.GetSlot(219), 102);
        // The palette's selection pair; text that would not read on it
        // becomes black or white.
        const int32_t selectedText = theme.GetSlot(14);
        if (selectedText != ColorFromQColor(palette.color(QPalette::HighlightedText)))
            EXPECT_TRUE(selectedText == 0x000000 || selectedText == 0xFFFFFF) << selectedText;
        EXPECT_EQ(theme.GetSlot(15), ColorFromQColor(palette.color(QPalette::Highlight)));
        ASSERT_NE(theme.FindStyle(QStringLiteral("keyword")), nullptr);
        // The style's colour is compared as a pair: the keyword foreground and background -1.
        EXPECT_EQ(theme.FindStyle(QStringLiteral("keyword"))->colour, RColor(c.keyword, -1));
    }
}

TEST(ThemeBuild, MorningSkyHasTheSlotsOfBrightSkyAndOtherStyles)
{
    RTheme bright, morning;
    bright.Build(QStringLiteral("Bright Sky"), 1, 0);
    morning.Build(QStringLiteral("Morning Sky"), 1, 0);
    // Slots compares the whole slot table, so every slot must match, not just the sampled ones.
    EXPECT_EQ(themetest::Slots(bright), themetest::Slots(morning));
    EXPECT_NE(bright.FindStyle(QStringLiteral("string"))->colour,
              morning.FindStyle(QStringLiteral("string"))->colour);
    // Only "Classic" has the classic type colour.
    RTheme classic;
    classic.Build(QStringLiteral("Classic"), 1, 0);
    EXPECT_EQ(classic.FindStyle(QStringLiteral("type"))->colour.fore, 0xFF0000);
    EXPECT_EQ(morning.FindStyle(QStringLiteral("type"))->colour.fore, 0xBF5F00);
}

TEST(ThemeBuild, EmptyAndUnknownNames)
{
    RTheme theme;
    theme.Build(QStringLiteral("Blue Sky"), 1, 0);
    // Blue Sky's table is taken first, to compare unknown names against it.
    const auto blue = themetest::Slots(theme);
    theme.Build(QString(), 1, 0);
    // An empty name falls back to "Vurevi Vir".
    EXPECT_EQ(theme.name, QStringLiteral("Vurevi Vir"));
    EXPECT_TRUE(theme.IsDark());
    // Case matters: "bright sky" is no built-in theme.
    for (const char *unknown : {"Sunset", "bright sky"}) {
        SCOPED_TRACE(unknown);
        theme.Build(QString::fromUtf8(unknown), 1, 0);
        EXPECT_EQ(theme.name, QString::fromUtf8(unknown));
        // An unknown name is kept as given but takes Blue Sky's slots, flags and keyword colour,
        // the values of Blue Sky's row in the table above.
        EXPECT_EQ(themetest::Slots(theme), blue);
        EXPECT_EQ(theme.flags, 0x324u);
        EXPECT_EQ(theme.FindStyle(QStringLiteral("keyword"))->colour.fore, 0x008000);
    }
}

TEST(ThemeBuild, CustomThemeLiesOnItsBase)
{
    RTheme classic;
    classic.Build(QStringLiteral("Classic"), 1, 0);
    RTheme theme;
    theme.customBaseName = QStringLiteral("Classic");
    theme.customFileName = QStringLiteral("dusk");
    // Overrides are applied in order over the base; indexes -1 and 325 change nothing, as the
    // expected table differs from Classic only at 13 and 1.
    theme.customOverrides = {{13, 0x101010}, {325, 0x202020}, {-1, 0x303030}, {1, 0x404040},
                             {13, 0x505050}};
    // These replace the base theme's flags once the custom theme is built.
    theme.customFlags = 0x1;
    theme.customStyleFlags = 0x4;
    theme.customExtraFlags = 0x8;
    const RColor light(0x111111, -1), dark(0x222222, -1);
    RThemeStyle own;
    own.name = QStringLiteral("custom.style");
    own.light = light;
    own.dark = dark;
    RThemeStyle keyword;
    keyword.name = QStringLiteral("keyword");
    keyword.light = light;
    // "custom.style" has both colours; "keyword" only a light one and so overrides a default
    // style.
    theme.customStyles = std::make_unique<std::vector<RThemeStyle>>(
        std::vector<RThemeStyle>{own, keyword});
    theme.Build(QStringLiteral("Custom (dusk)"), 1, 0);

    EXPECT_EQ(theme.name, QStringLiteral("Custom (dusk)"));
    auto expected = themetest::Slots(classic);
    expected[13] = 0x505050; // the later override wins
    expected[1] = 0x404040;
    // Every other slot is Classic's.
    EXPECT_EQ(themetest::Slots(theme), expected);
    EXPECT_EQ(theme.flags, 0x1u);
    EXPECT_EQ(theme.styleFlags, 0x4u);
    EXPECT_EQ(theme.extraFlags, 0x8u);
    // The custom styles are user styles; their colour follows the theme
    // (0x505050 is dark).
    EXPECT_TRUE(theme.IsDark());
    // The dark theme picks the style's dark colour.
    EXPECT_EQ(theme.FindStyle(QStringLiteral("custom.style"))->colour, dark);
    EXPECT_EQ(theme.FindStyle(QStringLiteral("keyword"))->userDefined, 1);
    // Given only a light colour, the style keeps that light colour even on a dark theme.
    EXPECT_EQ(theme.FindStyle(QStringLiteral("keyword"))->colour, light);
    EXPECT_EQ(theme.GetCustomDisplayName(), QStringLiteral("Custom (dusk)"));
    theme.customFileName = QStringLiteral("Custom");
    // With the file name "Custom" the display name has no bracketed part.
    EXPECT_EQ(theme.GetCustomDisplayName(), QStringLiteral("Custom"));
}

TEST(ThemeBuild, KeepOrResetTheUsersColours)
{
    RTheme theme;
    theme.Build(QStringLiteral("Vurevi Vir"), 1, 0);
    // SetFlag marks slot 41 as the user's; slot 45 is changed without a mark.
    theme.SetSlot(41, 0x010101);
    theme.SetFlag(41, true);
    theme.SetSlot(45, 0x020202); // changed but not marked
    RThemeStyle *comment = theme.FindStyle(QStringLiteral("comment"));
    comment->colour = RColor(0x030303, -1);
    comment->modified = 1;

    // With reset 0 only marked slots and modified styles survive: slot 45 takes Bright Sky's
    // 0xE0E0FF and keyword its 0x933AFF.
    theme.Build(QStringLiteral("Bright Sky"), 0, 0);
    EXPECT_EQ(theme.GetSlot(41), 0x010101);
    EXPECT_TRUE(theme.IsSlotModified(41));
    EXPECT_EQ(theme.GetSlot(45), 0xE0E0FF);
    EXPECT_EQ(theme.FindStyle(QStringLiteral("comment"))->colour.fore, 0x030303);
    EXPECT_EQ(theme.FindStyle(QStringLiteral("keyword"))->colour.fore, 0x933AFF);

    // With reset 1 every change goes: slot 41 takes Bright Sky's value, its mark and the comment's
    // modified flag are cleared.
    theme.Build(QStringLiteral("Bright Sky"), 1, 0);
    EXPECT_EQ(theme.GetSlot(41), 0xFFD0D0);
    EXPECT_FALSE(theme.IsSlotModified(41));
    EXPECT_EQ(theme.FindStyle(QStringLiteral("comment"))->colour.fore, 0x969696);
    EXPECT_EQ(theme.FindStyle(QStringLiteral("comment"))->modified, 0);
}

TEST(ThemeBuild, KeepingUserStylesAcrossABuild)
{
    RTheme theme;
    const RColor light(0x0000FF, -1), dark(0x00FFFF, -1);
    theme.AddStyle(QStringLiteral("my.style"), RColor(-1, -1), 1, 1, 1, &light, &dark);
    theme.AddStyle(QStringLiteral("tag-php"), RColor(5, 5), 0, 0, 1, &light, &dark);
    // With the third argument 1, user styles survive the build; the 25 default styles come first,
    // "my.style" last.
    theme.Build(QStringLiteral("Bright Sky"), 1, 1);
    const QStringList names = themetest::StyleNames(theme);
    EXPECT_EQ(names.size(), 26);
    EXPECT_EQ(names.last(), QStringLiteral("my.style"));
    EXPECT_FALSE(names.contains(QStringLiteral("tag-php"))); // "tag.php" is a default
    RThemeStyle *kept = theme.FindStyle(QStringLiteral("my.style"));
    // The kept style takes its light colour on the light Bright Sky, its dark one after the dark
    // Vurevi Vir.
    EXPECT_EQ(kept->colour, light);
    EXPECT_EQ(kept->fontFlags, 1);
    theme.Build(QStringLiteral("Vurevi Vir"), 1, 1);
    EXPECT_EQ(theme.FindStyle(QStringLiteral("my.style"))->colour, dark);
}

TEST(ThemeBuild, ThemeNames)
{
    RTheme theme;
    // These arguments give just the six older themes, in this order.
    EXPECT_EQ(theme.GetThemeNames(false, false, true, false),
              QStringList({"Evening Sky", "Blue Sky", "Rain Cloud", "Day & Night", "Midnight",
                           "Classic"}));
    theme.customFileName = QStringLiteral("dusk");
    // These give every built-in name with its kind in brackets, headed groups, and the custom
    // theme named after customFileName.
    EXPECT_EQ(theme.GetThemeNames(true, true, false, true),
              QStringList({"Vurevi Vir (Dark)", "Starry Sky (Dark)", "Bright Sky (Light)",
                           "Morning Sky (Light)", "-----Older Themes-----", "Evening Sky (Dark)",
                           "Blue Sky (Light)", "Rain Cloud (Light)", "Day & Night (Mixed)",
                           "Midnight (Dark)", "Classic (Light)", "-----Custom Themes-----",
                           "Custom (dusk)"}));
    theme.customFileName.clear();
    // Without a custom file name these arguments give ten names.
    EXPECT_EQ(theme.GetThemeNames(false, false, false, true).size(), 10);
}

} // namespace
