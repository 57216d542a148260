/*
 * Tests for 32-bit colour values: their stream form, text and QColor conversion, palette codes,
 * channel arithmetic and theme references. Negative values from -2 to -5 are codes for palette
 * roles, -1 stands for no colour, and a top byte of 0xFD marks a reference to a theme style. A
 * test theme provider lets RColor::ResolveTheme be traced with known numbers. The global palette
 * and the theme provider are both restored afterwards so other tests see the defaults.
 */
#include "base/streams/RColor.h"
#include "base/streams/RStream.h"
#include "base/streams/RThemeColors.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>
#include <cstdio>

namespace {

// A theme whose style n has foreground 0x100 + n and background 0x200 + n.
class NumberedTheme final : public RThemeColorProvider
{
public:
    // Style n gives 0x100 + n for the foreground, so style 3 gives 0x103.
    int32_t GetStyleForeColor(uint32_t style, int *error) const override
    {
        return Pick(0x100, style, error);
    }
    int32_t GetStyleBackColor(uint32_t style, int *error) const override
    {
        return Pick(0x200, style, error);
    }

private:
    // Styles 1 to 20 map to base + style. Style 0 gives -1 with no error, and any other style
    // gives -1 with error -1.
    static int32_t Pick(int32_t base, uint32_t style, int *error)
    {
        if (error)
            *error = 0;
        if (style >= 1 && style <= 20)
            return base + int32_t(style);
        if (style != 0 && error)
            *error = -1;
        return -1;
    }
};

// Installs a palette for the test and puts the old one back.
struct PaletteScope
{
    QPalette old = QGuiApplication::palette();
    // The old palette is captured by the member initialiser before the constructor body installs
    // the new one.
    explicit PaletteScope(const QPalette &p) { QGuiApplication::setPalette(p); }
    ~PaletteScope() { QGuiApplication::setPalette(old); }
};

} // namespace

TEST(RColorTest, PairStreamForm)
{
    FILE *f = std::tmpfile();
    // Writing a colour pair and reading it back must give the same pair.
    RColor(0x00FF0000, -1).Write(f);
    std::rewind(f);
    unsigned char bytes[8] = {};
    ASSERT_EQ(std::fread(bytes, 1, 8, f), 8u);
    const unsigned char want[8] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, memcmp(bytes, want, 8));
    std::rewind(f);
    RColor back;
    // Read returns the count of values read, here 2 for the pair.
    EXPECT_EQ(back.Read(f), 2u);
    EXPECT_EQ(back, RColor(0x00FF0000, -1));
    std::fclose(f);
    // A default RColor equals the pair (0, 0).
    EXPECT_EQ(RColor(), RColor(0, 0));
}

TEST(RColorTest, TextAndQColorConversions)
{
    EXPECT_EQ(ColorToText(0x0000FF), QStringLiteral("0x0000FF"));
    EXPECT_EQ(ColorToText(0xFFFFFF), QStringLiteral("0xFFFFFF"));
    // Any value with a nonzero top byte prints as "-1", whether it is a code, a theme reference or
    // stray high bits.
    for (int32_t code : {-1, -3, MakeThemeColorRef(5), 0x01000000})
        EXPECT_EQ(ColorToText(code), QStringLiteral("-1")) << code;

    const int32_t v = ColorFromQColor(QColor(0x12, 0x34, 0x56, 0x78));
    // Red lands in the low byte and blue in the third, and alpha is dropped.
    EXPECT_EQ(v, 0x00563412);
    const QColor q = ColorToQColor(0x00563412, 200);
    EXPECT_EQ(q, QColor(0x12, 0x34, 0x56, 200));
    // An alpha of 256 is out of range and gives an invalid QColor.
    EXPECT_FALSE(ColorToQColor(0x00563412, 256).isValid());
}

TEST(RColorTest, PaletteCodes)
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(1, 2, 3));
    p.setColor(QPalette::Mid, QColor(200, 100, 50));
    p.setColor(QPalette::Midlight, QColor(7, 8, 9));
    PaletteScope scope(p);
    // -2 is Window, so (1, 2, 3) packs to 0x00030201. -3 is Mid and -5 is Midlight.
    EXPECT_EQ(ResolvePaletteColor(-2), 0x00030201);
    EXPECT_EQ(ResolvePaletteColor(-3), 0x003264C8);
    EXPECT_EQ(ResolvePaletteColor(-4), ColorFromQColor(QColor(255, 130, 65)));
    EXPECT_EQ(ResolvePaletteColor(-5), 0x00090807);
    // -1, codes past -5, plain colours and theme references all come back unchanged.
    for (int32_t other : {-1, -6, 0x00ABCDEF, MakeThemeColorRef(3)})
        EXPECT_EQ(ResolvePaletteColor(other), other);
    EXPECT_EQ(ColorToQColor(-2), QColor(1, 2, 3));
}

TEST(RColorTest, ChannelArithmetic)
{
    const int32_t c = ColorFromQColor(QColor(0x40, 0x80, 0xC0));
    // Each channel is multiplied by 1.5: 0x40 gives 0x60, 0x80 gives 0xC0, and 0xC0 would give
    // 0x120, which clamps to 0xFF.
    EXPECT_EQ(ScaleColor(c, 1.5f), ColorFromQColor(QColor(0x60, 0xC0, 0xFF)));
    EXPECT_EQ(ScaleColor(c | 0x7F000000, 1.0f), c); // top byte dropped
    // Blending from -1 (no colour) returns the second colour whatever the factor.
    EXPECT_EQ(BlendColors(-1, 0x00808080, 0.3f), 0x00808080);
    // Half of 0xFF is 127.5, which truncates to 0x7F.
    EXPECT_EQ(BlendColors(0x00000000, 0x00FFFFFF, 0.5f), 0x007F7F7F);
    EXPECT_EQ(BlendColors(0x00102030, 0x00FFFFFF, 0.0f), 0x00102030);
    EXPECT_EQ(BlendColors(0x00102030, 0x00FFFFFF, 1.0f), 0x00FFFFFF);
    // Deltas go red, green, blue. The blue byte 0xF0 plus 0x20 clamps to 0xFF, and the other two
    // bytes go from 0x10 to 0x30.
    EXPECT_EQ(AddToColor(0x00F01010, 0x20, 0x20, 0x20), 0x00FF3030);
    // A negative delta must not borrow from the next channel.
    EXPECT_EQ(AddToColor(0x00100510, -0x10, -0x10, 0), 0x00100000);

    EXPECT_TRUE(IsGray(0x00454545));
    EXPECT_FALSE(IsGray(0x00454546));
}

TEST(RColorTest, ThemeReferences)
{
    // A theme reference is the top byte 0xFD with the style index in the low 24 bits.
    EXPECT_EQ(MakeThemeColorRef(7), int32_t(0xFD000007u));
    EXPECT_FALSE(IsThemeColorRef(int32_t(0xFD000000u - 1)));
    EXPECT_TRUE(IsThemeColorRef(int32_t(0xFDFFFFFFu)));
    EXPECT_EQ(ThemeColorRefIndex(MakeThemeColorRef(21)), 21u);

    static const NumberedTheme theme;
    SetThemeColorProvider(&theme);
    RColor target(0x11, 0x22);
    RColor::ResolveTheme(target, RColor(-1, MakeThemeColorRef(3)));
    // A -1 in the source keeps the target's foreground, and style 3 resolves to the back colour
    // 0x200 + 3.
    EXPECT_EQ(target, RColor(0x11, 0x203));
    RColor::ResolveTheme(target, RColor(MakeThemeColorRef(21), -1));
    // Style 21 is outside the theme's range, so the foreground becomes -1, and the -1 background
    // in the source keeps 0x203.
    EXPECT_EQ(target, RColor(-1, 0x203));
    RColor::ResolveTheme(target, RColor(-3, 0x00ABCDEF)); // codes stay codes
    // Palette codes and plain colours in the source are copied as they are, not resolved.
    EXPECT_EQ(target, RColor(-3, 0x00ABCDEF));
    // The provider is cleared so the built-in style functions below answer.
    SetThemeColorProvider(nullptr);

    // The stand-in follows the same contract.
    int error = 5;
    EXPECT_NE(ThemeStyleForeColor(1, &error), -1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ThemeStyleForeColor(0, &error), -1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ThemeStyleBackColor(21, &error), -1);
    EXPECT_EQ(error, -1);
}

TEST(RColorTest, SingleValueStreamFormAndTopByte)
{
    FILE *f = std::tmpfile();
    // WriteColorInt32 returns the count of values written, here 1.
    ASSERT_EQ(WriteColorInt32(int32_t(0xFD000005u), f), 1u);
    std::rewind(f);
    unsigned char bytes[4] = {};
    ASSERT_EQ(std::fread(bytes, 1, 4, f), 4u);
    const unsigned char want[4] = {0x05, 0x00, 0x00, 0xFD};
    EXPECT_EQ(0, memcmp(bytes, want, 4));
    std::rewind(f);
    int32_t v = 0;
    EXPECT_EQ(ReadColorInt32(v, f), 1u);
    EXPECT_EQ(v, int32_t(0xFD000005u));
    // A second read at end of file returns 0.
    EXPECT_EQ(ReadColorInt32(v, f), 0u);
    std::fclose(f);

    EXPECT_EQ(GetColorTopByte(0x00123456), 0);
    EXPECT_EQ(GetColorTopByte(-1), 0xFF);
    EXPECT_EQ(GetColorTopByte(MakeThemeColorRef(5)), 0xFD);
    // SetColorTopByte replaces the whole top byte and keeps the low 24 bits.
    EXPECT_EQ(SetColorTopByte(0x7F123456, 0), 0x00123456);
    EXPECT_EQ(SetColorTopByte(0x00123456, 0x80), int32_t(0x80123456u));
}
