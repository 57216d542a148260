/*
 * Converts and combines colour values of the 0x00BBGGRR layout: channels are taken out by shift (0
 * red, 8 green, 16 blue), changed as floats, truncated, clamped and packed back with top byte 0.
 * Palette codes become RGB in ResolvePaletteColor, which ColorToQColor calls first; theme
 * references pass through it unchanged and are resolved only by RColor::ResolveTheme.
 */
#include "base/streams/RColor.h"

#include "base/streams/RStream.h"
#include "base/streams/RThemeColors.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPalette>
#include <algorithm>

// Shifting as uint32_t keeps the shift logical, so codes below zero give their raw bytes.
static inline int RColorChannel(int32_t value, int shift)
{
    return int((uint32_t(value) >> shift) & 0xFFu);
}

// Callers pass channels within 0 to 255; a larger one would spill into the next channel.
static inline int32_t RColorFromChannels(int r, int g, int b)
{
    return int32_t(uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16));
}

// Truncates toward zero and keeps the result a channel value.
static inline int RColorClampChannel(float v)
{
    // Example: 255.9 gives 255, -0.5 gives 0.
    const int c = int(v);
    return c < 0 ? 0 : (c > 255 ? 255 : c);
}

size_t ReadColorInt32(int32_t &value, FILE *stream)
{
    return ReadInt32(value, stream);
}

size_t WriteColorInt32(int32_t value, FILE *stream)
{
    return WriteInt32(value, stream);
}

size_t RColor::Read(FILE *stream)
{
    // Sums both item counts, so 2 means both sides came and 1 that the stream ended after the
    // foreground.
    return ReadColorInt32(fore, stream) + ReadColorInt32(back, stream);
}

size_t RColor::Write(FILE *stream) const
{
    return WriteColorInt32(fore, stream) + WriteColorInt32(back, stream);
}

void RColor::ResolveTheme(RColor &target, const RColor &source)
{
    if (source.fore != R_COLOR_NONE)
        target.fore = IsThemeColorRef(source.fore)
                          ? ThemeStyleForeColor(ThemeColorRefIndex(source.fore))
                          : source.fore;
    if (source.back != R_COLOR_NONE)
        target.back = IsThemeColorRef(source.back)
                          ? ThemeStyleBackColor(ThemeColorRefIndex(source.back))
                          : source.back;
}

int32_t ResolvePaletteColor(int32_t value)
{
    // Plain colours are not negative and theme references, as signed values, lie far below -5, so
    // only -2 to -5 go on.
    if (value > R_COLOR_WINDOW || value < R_COLOR_MIDLIGHT)
        return value;
    // Without a GUI application object (command-line tools) a plain light
    // palette stands in.
    const QPalette pal = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                             ? QGuiApplication::palette()
                             : QPalette(QColor(0xEF, 0xEF, 0xEF));
    const QPalette::ColorGroup group = pal.currentColorGroup();
    QColor c;
    switch (value) {
    case R_COLOR_WINDOW:
        c = pal.color(group, QPalette::Window);
        break;
    case R_COLOR_MID:
        c = pal.color(group, QPalette::Mid);
        break;
    case R_COLOR_MIDLIGHT:
        c = pal.color(group, QPalette::Midlight);
        break;
    // Reached only by -4: Mid with each channel times 1.3, so a channel of 200 gives 255 once 260
    // is clamped.
    default: {
        const QColor mid = pal.color(group, QPalette::Mid);
        return RColorFromChannels(RColorClampChannel(float(mid.red()) * 1.3f),
                                  RColorClampChannel(float(mid.green()) * 1.3f),
                                  RColorClampChannel(float(mid.blue()) * 1.3f));
    }
    }
    return RColorFromChannels(c.red(), c.green(), c.blue());
}

QColor ColorToQColor(int32_t value, int alpha)
{
    // Checked before resolving, so a bad alpha gives an invalid QColor even for a plain colour.
    if (alpha < 0 || alpha > 255)
        return QColor();
    const int32_t v = ResolvePaletteColor(value);
    return QColor(RColorChannel(v, 0), RColorChannel(v, 8), RColorChannel(v, 16), alpha);
}

int32_t ColorFromQColor(const QColor &color)
{
    return RColorFromChannels(color.red(), color.green(), color.blue());
}

QString ColorToText(int32_t value)
{
    // Any nonzero top byte, as in -1, the palette codes and theme references, gives "-1".
    if (uint32_t(value) < 0x1000000u)
        return QString::asprintf("0x%06X", unsigned(value));
    return QStringLiteral("-1");
}

int32_t ScaleColor(int32_t value, float factor)
{
    // Example: 0x00204080 times 1.5 turns channels 128, 64, 32 into 192, 96, 48, giving
    // 0x003060C0.
    return RColorFromChannels(RColorClampChannel(float(RColorChannel(value, 0)) * factor),
                              RColorClampChannel(float(RColorChannel(value, 8)) * factor),
                              RColorClampChannel(float(RColorChannel(value, 16)) * factor));
}

int32_t AddToColor(int32_t value, int red, int green, int blue)
{
    // Kept within 0 to 255 on both sides so a channel never spills into its
    // neighbour.
    auto add = [](int c, int d) { return std::clamp(c + d, 0, 255); };
    return RColorFromChannels(add(RColorChannel(value, 0), red),
                              add(RColorChannel(value, 8), green),
                              add(RColorChannel(value, 16), blue));
}

int32_t BlendColors(int32_t a, int32_t b, float factor)
{
    // With nothing to blend from, b is returned whole.
    if (a == R_COLOR_NONE)
        return b;
    auto mix = [factor](int ca, int cb) {
        // Example: channels 100 and 200 with factor 0.25 give 125.
        return RColorClampChannel(float(ca) + float(cb - ca) * factor);
    };
    return RColorFromChannels(mix(RColorChannel(a, 0), RColorChannel(b, 0)),
                              mix(RColorChannel(a, 8), RColorChannel(b, 8)),
                              mix(RColorChannel(a, 16), RColorChannel(b, 16)));
}

bool IsGray(int32_t value)
{
    const int r = RColorChannel(value, 0);
    return r == RColorChannel(value, 8) && r == RColorChannel(value, 16);
}
