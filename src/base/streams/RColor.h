#pragma once
// Colour values and colour pairs.
//
// A colour value is a signed 32-bit integer: 0x00BBGGRR for a plain colour,
// -1 for none (applying it leaves that side unchanged), -2 to -5 for roles of
// the application palette, and 0xFD000000 + n for style n of the current
// theme (resolved when colours are applied).
#include <QColor>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int32_t R_COLOR_NONE = -1;
constexpr int32_t R_COLOR_WINDOW = -2;
constexpr int32_t R_COLOR_MID = -3;
constexpr int32_t R_COLOR_MID_LIGHT = -4; // mid lightened by 1.3
constexpr int32_t R_COLOR_MIDLIGHT = -5;

class RColor
{
public:
    int32_t fore = 0;
    int32_t back = 0;

    RColor() = default;
    RColor(int32_t foreground, int32_t background) : fore(foreground), back(background) {}
    void Set(int32_t foreground, int32_t background)
    {
        fore = foreground;
        back = background;
    }

    // Stream form: foreground, then background, 32 bits each. Read returns
    // the number of values read (2 on success).
    size_t Read(FILE *stream);
    size_t Write(FILE *stream) const;

    // Copies each side of `source` into `target`: -1 keeps the target's
    // side, a theme reference becomes the current theme's style colour (-1
    // for a style outside 1 to 20), anything else is copied as it is.
    static void ResolveTheme(RColor &target, const RColor &source);

    bool operator==(const RColor &o) const { return fore == o.fore && back == o.back; }
    bool operator!=(const RColor &o) const { return !(*this == o); }
};
static_assert(sizeof(RColor) == 8, "RColor is stored as two 32-bit values");

// A colour value as stored in highlight-rule and theme files.
size_t ReadColorInt32(int32_t &value, FILE *stream);
size_t WriteColorInt32(int32_t value, FILE *stream);

// Bits 24-31 of a colour value: 0 for plain colours.
inline uint8_t GetColorTopByte(int32_t value)
{
    return uint8_t(uint32_t(value) >> 24);
}
inline int32_t SetColorTopByte(int32_t value, uint8_t top)
{
    return int32_t((uint32_t(value) & 0x00FFFFFFu) | (uint32_t(top) << 24));
}

inline bool IsThemeColorRef(int32_t value)
{
    return (uint32_t(value) & 0xFF000000u) == 0xFD000000u;
}
inline uint32_t ThemeColorRefIndex(int32_t value)
{
    return uint32_t(value) & 0x00FFFFFFu;
}
inline int32_t MakeThemeColorRef(uint32_t style)
{
    return int32_t(style | 0xFD000000u);
}

// Palette codes -2 to -5 become RGB values of the application palette;
// every other value is returned unchanged.
int32_t ResolvePaletteColor(int32_t value);
// Palette codes resolved, then the colour with `alpha`; an alpha outside 0 to
// 255 gives an invalid QColor.
QColor ColorToQColor(int32_t value, int alpha = 255);
int32_t ColorFromQColor(const QColor &color);
// "0x%06X" for plain colours, "-1" for every code.
QString ColorToText(int32_t value);

// Channel arithmetic in single precision, truncated and kept within 0 to 255;
// results have top byte 0.
int32_t ScaleColor(int32_t value, float factor);
int32_t AddToColor(int32_t value, int red, int green, int blue);
// a + (b - a) * factor per channel; a of -1 gives b.
int32_t BlendColors(int32_t a, int32_t b, float factor);

bool IsGray(int32_t value);
