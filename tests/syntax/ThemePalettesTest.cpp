// Palettes built from a theme's slots.
#include "ThemeTestUtil.h"

#include "base/streams/RColorContrast.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

QColor C(const RTheme &theme, int slot)
{
    return theme.GetColor(slot);
}

TEST(ThemePalettes, NativeDialogsTakeTheStartupPalette)
{
    // The startup palette gets distinct active and inactive link colours, so the checks below can
    // tell which group the theme copies into every group.
    QPalette startup(QColor(10, 20, 30));
    startup.setColor(QPalette::Active, QPalette::Link, QColor(1, 2, 3));
    startup.setColor(QPalette::Inactive, QPalette::Link, QColor(4, 5, 6));
    // Set before Build, so the theme built next sees this palette and not the application's.
    RTheme::SetStartupPalette(startup);
    RTheme theme;
    theme.Build(QStringLiteral("Bright Sky"), 1, 0);
    // An ASSERT rather than an EXPECT: without the native-dialog flag the later checks would be
    // testing the slot-driven palette instead.
    ASSERT_TRUE(theme.flags & RTheme::FlagNativeDialogs);
    const QPalette a = theme.GetApplicationPalette();
    // Slots 195 and 196 are changed after the copy was taken; the palette must still equal it, so
    // with this flag it does not follow these slots.
    theme.SetSlot(195, 0x123456);
    theme.SetSlot(196, 0x654321);
    EXPECT_EQ(theme.GetApplicationPalette(), a);
    EXPECT_EQ(a.color(QPalette::Active, QPalette::Window), startup.color(QPalette::Window));
    // Link and LinkVisited in all three groups take the startup palette's active link (1, 2, 3);
    // its inactive link (4, 5, 6) appears nowhere.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(a.color(g, QPalette::Link), QColor(1, 2, 3));
        EXPECT_EQ(a.color(g, QPalette::LinkVisited), QColor(1, 2, 3));
    }
    // Hands the application's own palette back to the theme layer, so later tests build over it
    // and not over the made-up one.
    RTheme::SetStartupPalette(QGuiApplication::palette());
}

TEST(ThemePalettes, ApplicationPaletteFromTheDialogSlots)
{
    RTheme theme;
    theme.Build(QStringLiteral("Vurevi Vir"), 1, 0);
    // Slot 218 is set to a grey with equal channels, so the shades expected below have one known
    // input.
    theme.SetSlot(218, 0x606060);
    const QPalette p = theme.GetApplicationPalette();
    // Each row pairs a palette role with the slot it must equal in both the active and inactive
    // groups; Link and LinkVisited share slot 214.
    const struct
    {
        QPalette::ColorRole role;
        int slot;
    } roles[] = {{QPalette::WindowText, 195}, {QPalette::Window, 196}, {QPalette::Text, 198},
                 {QPalette::Base, 199},       {QPalette::ToolTipBase, 204},
                 {QPalette::ToolTipText, 203}, {QPalette::ButtonText, 206},
                 {QPalette::Button, 207},     {QPalette::Highlight, 213},
                 {QPalette::HighlightedText, 212}, {QPalette::Link, 214},
                 {QPalette::LinkVisited, 214}, {QPalette::Mid, 218}};
    for (const auto &r : roles)
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
            EXPECT_EQ(p.color(g, r.role), C(theme, r.slot)) << r.role;
    // With Mid at 0x60 (96), the expected Light, Midlight and Dark are 96 × 1.5 = 144 (0x90), 96 ×
    // 1.25 = 120 (0x78) and 96 × 0.7 ≈ 67 (0x43).
    EXPECT_EQ(p.color(QPalette::Light), QColor(0x90, 0x90, 0x90));
    EXPECT_EQ(p.color(QPalette::Midlight), QColor(0x78, 0x78, 0x78));
    EXPECT_EQ(p.color(QPalette::Dark), QColor(0x43, 0x43, 0x43));
    // Shadow, AlternateBase and BrightText are checked against fixed colours, not against slot
    // 218.
    EXPECT_EQ(p.color(QPalette::Shadow), QColor(0, 0, 0));
    EXPECT_EQ(p.color(QPalette::AlternateBase), QColor(128, 128, 128));
    EXPECT_EQ(p.color(QPalette::BrightText), QColor(192, 192, 192));
}

TEST(ThemePalettes, DisabledTextMovesFromTheWindowColourByItsOpacity)
{
    RTheme theme;
    theme.Build(QStringLiteral("Vurevi Vir"), 1, 0);
    // A black window and three text colours far from it, so a disabled colour equal to either end
    // shows which end the opacity picked.
    theme.SetSlot(196, 0x000000);
    theme.SetSlot(195, 0xC8C8C8);
    theme.SetSlot(198, 0x64C8FA);
    theme.SetSlot(206, 0x0A0A0A);
    // Slot 219 holds the opacity. At 0 every disabled text role equals the window colour (slot
    // 196). At 255 each role keeps its own slot's colour.
    for (int opacity : {0, 255}) {
        theme.SetSlot(219, opacity);
        const QPalette p = theme.GetApplicationPalette();
        const struct
        {
            QPalette::ColorRole role;
            int slot;
        } roles[] = {{QPalette::WindowText, 195}, {QPalette::Text, 198}, {QPalette::ButtonText, 206}};
        for (const auto &r : roles)
            EXPECT_EQ(p.color(QPalette::Disabled, r.role),
                      opacity ? C(theme, r.slot) : C(theme, 196))
                << opacity << " " << r.role;
    }
}

TEST(ThemePalettes, TitleBarDisabledTextHalfway)
{
    RTheme theme;
    // No Build here: the title-bar palette comes only from slots set directly on a fresh theme.
    theme.SetSlot(304, 0x000000);
    theme.SetSlot(319, 0xC8C8C8);
    // Opacity 128 of 255 moves from black toward 0xC8 (200): 200 × 128 / 255 ≈ 100.4, expected as
    // 100 in each channel.
    theme.SetSlot(320, 128);
    const QPalette p = theme.GetTitleBarPalette();
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::WindowText), QColor(100, 100, 100));
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Text), QColor(100, 100, 100));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Window), QColor(0, 0, 0));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Text), C(theme, 305));
}

TEST(ThemePalettes, TablePaletteOverTheApplicationPalette)
{
    RTheme theme;
    theme.Build(QStringLiteral("Bright Sky"), 1, 0);
    // The platform palette is taken before the list palette is built, as the reference for the
    // inherited HighlightedText.
    const QPalette app = QGuiApplication::palette();
    // With slot 86 at -1, the list's HighlightedText comes from the application palette in both
    // the active and disabled groups.
    theme.SetSlot(86, -1);
    theme.SetSlot(87, 0x000080); // dark enough for the platform's white text
    // With slot 89 at -1, the inactive highlight repeats slot 87's colour; once 89 is set at the
    // end, it has its own colour.
    theme.SetSlot(89, -1);
    QPalette p = theme.GetListPalette();
    EXPECT_EQ(p.color(QPalette::Active, QPalette::HighlightedText),
              app.color(QPalette::Active, QPalette::HighlightedText));
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::HighlightedText),
              app.color(QPalette::Disabled, QPalette::HighlightedText));
    // Slot values keep red in the low byte: 0x000080 reads back as QColor(128, 0, 0), and 0x00FF00
    // as pure green.
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Highlight), QColor(128, 0, 0));
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight), QColor(128, 0, 0));
    // Inactive HighlightedText comes from slot 88 even while slot 86 defers to the application.
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::HighlightedText), C(theme, 88));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Base), C(theme, 84));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::AlternateBase), C(theme, 85));
    theme.SetSlot(89, 0x00FF00);
    p = theme.GetListPalette();
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::Highlight), QColor(0, 255, 0));
}

} // namespace

// Selected text as it is painted: the editor blends its selection colours
// over the text and background; lists and dialogs take their palettes.
TEST(ThemePalettes, SelectedTextIsReadableOnEveryBuiltInTheme)
{
    // Both the theme layer's startup palette and the application palette are changed below, so
    // this copy restores both at the end.
    const QPalette saved = QGuiApplication::palette();
    QPalette light; // a platform's light palette, the kind the program starts with
    light.setColor(QPalette::Highlight, QColor(0x30, 0x8C, 0xC6));
    light.setColor(QPalette::HighlightedText, Qt::white);
    // A pale highlight with white text: the editor still reads; lists and
    // dialogs that take the platform's pair are the platform's business.
    QPalette pale = light;
    // Only the highlight changes and white text is kept, so the platform's own pair reads poorly
    // on purpose.
    pale.setColor(QPalette::Highlight, QColor(0xFF, 0xD8, 0xA8));
    auto plain = [](const QColor &c) { return ColorFromQColor(c); };
    auto ratio = [&](const QColor &a, const QColor &b) { return ContrastRatio(plain(a), plain(b)); };
    for (const bool platformPale : {false, true}) {
        const QPalette &startup = platformPale ? pale : light;
        RTheme::SetStartupPalette(startup);
        QGuiApplication::setPalette(startup);
        RTheme scratch;
        for (const QString &name : scratch.GetThemeNames(false, false, false, false)) {
            SCOPED_TRACE(name.toStdString() + " over " +
                         startup.color(QPalette::Highlight).name().toStdString());
            RTheme theme;
            // Each name is built fresh over the startup palette set just above or restored after
            // the previous theme.
            theme.Build(name, 1, 0);
            // As the program runs: the theme's palette is the application's.
            QGuiApplication::setPalette(theme.GetApplicationPalette());
            // Slots 160 and 161 hold alphas that are divided by 255 into the 0–1 range BlendColors
            // takes.
            const float foreAlpha = float(theme.GetColorValue(160)) / 255.0f;
            const float backAlpha = float(theme.GetColorValue(161)) / 255.0f;
            // Text blends slots 12 and 14 by the foreground alpha, and the background blends 13
            // and 15 by the background alpha; the blended pair must reach a contrast ratio of 4.5.
            const int32_t text = BlendColors(plain(C(theme, 12)), plain(C(theme, 14)), foreAlpha);
            const int32_t back = BlendColors(plain(C(theme, 13)), plain(C(theme, 15)), backAlpha);
            EXPECT_GE(ContrastRatio(text, back), 4.5) << "editor";
            // Over the pale platform palette only the editor is checked; the palette is still put
            // back before skipping, so the next theme builds over the startup palette.
            if (platformPale) {
                QGuiApplication::setPalette(startup);
                continue;
            }
            // Lists: a pair the theme names itself is the theme's choice.
            const QPalette list = theme.GetListPalette();
            // The list pair is checked only when slot 86 or slot 87 is negative, that is, when the
            // theme does not name both sides itself.
            if (theme.GetSlot(86) < 0 || theme.GetSlot(87) < 0)
                EXPECT_GE(ratio(list.color(QPalette::Active, QPalette::HighlightedText),
                                list.color(QPalette::Active, QPalette::Highlight)),
                          4.5)
                    << "lists";
            const QPalette app = theme.GetApplicationPalette();
            EXPECT_GE(ratio(app.color(QPalette::HighlightedText), app.color(QPalette::Highlight)),
                      4.5)
                << "dialogs";
            // Restored after each theme, so the next Build starts from the startup palette and not
            // from this theme's.
            QGuiApplication::setPalette(startup);
        }
    }
    RTheme::SetStartupPalette(saved);
    QGuiApplication::setPalette(saved);
}
