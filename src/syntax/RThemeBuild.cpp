// Filling a theme from a built-in theme, and the names of the themes.
#include "syntax/RTheme.h"

#include "base/streams/RColorContrast.h"
#include "syntax/RThemeTables.h"

#include <QGuiApplication>

#include <algorithm>

using RThemeTables::BuiltInTheme;

namespace {

// The palette of the start, not the one the previous theme installed: a
// switch must not carry one theme's highlight into the next.
QPalette ThemeBuildPalette()
{
    return RThemeTables::BuildPalette();
}

// The editor selection gets a text colour readable on its background
// unless the theme names both of its colours itself.
void KeepSelectionReadable(RTheme &theme, bool custom)
{
    auto named = [&](int slot) {
        if (theme.IsSlotModified(slot))
            return true;
        return custom && std::any_of(theme.customOverrides.begin(), theme.customOverrides.end(),
                                     [slot](const auto &o) { return o.first == slot; });
    };
    if (named(14) && named(15))
        return;
    // The view blends the selection colours over the text and background.
    auto plain = [&](int slot) { return ColorFromQColor(theme.GetColor(slot)); };
    auto alpha = [&](int slot) { return std::clamp(theme.GetColorValue(slot), 0, 255); };
    auto back = [&](int a) { return BlendColors(plain(13), plain(15), float(a) / 255.0f); };
    auto text = [&](int32_t fore, int a) {
        return BlendColors(plain(12), fore, float(a) / 255.0f);
    };
    constexpr double kReadable = 4.5;
    const int backAlpha = alpha(161), foreAlpha = alpha(160);
    const int32_t fore = text(plain(14), foreAlpha);
    if (ContrastRatio(fore, back(backAlpha)) >= kReadable)
        return;
    // Text that reads on the page keeps its colour over a fainter tint of
    // the selection, still at least 40 % of it.
    for (int a = backAlpha - 8; a >= backAlpha * 2 / 5; a -= 8)
        if (ContrastRatio(fore, back(a)) >= kReadable) {
            theme.SetSlot(161, a);
            return;
        }
    // Otherwise black or white text; drawn whole, one of them reads on any
    // background (at least 4.58:1).
    const int32_t black = 0x000000, white = 0xFFFFFF;
    const int32_t plainText =
        ContrastRatio(text(black, foreAlpha), back(backAlpha)) >=
                ContrastRatio(text(white, foreAlpha), back(backAlpha))
            ? black
            : white;
    theme.SetSlot(14, plainText);
    if (ContrastRatio(text(plainText, foreAlpha), back(backAlpha)) < kReadable)
        theme.SetSlot(160, 255);
}

} // namespace

void RTheme::Build(const QString &given, int reset, int keepUserStyles)
{
    const bool custom = given.startsWith(QLatin1String("Custom"));
    const QString built =
        custom ? customBaseName : (given.isEmpty() ? QStringLiteral("Vurevi Vir") : given);
    name = built;
    const BuiltInTheme *row = RThemeTables::FindBuiltIn(built.toUtf8().constData());
    const BuiltInTheme &theme = row ? *row : RThemeTables::UnknownNameTheme();

    // The new values are made aside and stored once, so a reader on another
    // thread sees each slot either as it was or as it becomes.
    int32_t values[SlotCount];
    for (int i = 0; i < SlotCount; ++i)
        values[i] = theme.dark ? RThemeTables::Slots[i].dark : RThemeTables::Slots[i].light;
    const QPalette palette = ThemeBuildPalette();
    values[14] = ColorFromQColor(palette.color(QPalette::HighlightedText));
    values[15] = ColorFromQColor(palette.color(QPalette::Highlight));
    for (const RThemeTables::ChangeSet &set : theme.changes)
        for (int i = 0; i < set.count; ++i)
            values[set.changes[i].slot] = set.changes[i].value;
    flags = theme.flags;
    styleFlags = theme.styleFlags;
    values[8] = -1;
    values[135] = 0x000000;
    values[136] = 0xC0C0C0;

    if (custom) {
        name = given;
        flags = uint32_t(customFlags);
        extraFlags = uint32_t(customExtraFlags);
        styleFlags = uint32_t(customStyleFlags);
        for (const auto &o : customOverrides)
            if (o.first >= 0 && o.first < SlotCount)
                values[o.first] = o.second;
    }
    if (reset) {
        for (uint64_t &w : m_modified)
            w = 0;
    } else {
        for (int i = 0; i < SlotCount; ++i)
            if (IsSlotModified(i))
                values[i] = GetSlot(i);
    }
    StoreSlots(values);
    KeepSelectionReadable(*this, custom);
    BuildStyles(built, theme.dark, !theme.newSyntax, reset, keepUserStyles, custom);
}

void RTheme::BuildStyles(const QString &builtName, bool darkFamily, bool classic, int reset,
                         int keepUserStyles, bool custom)
{
    std::unique_lock<std::shared_mutex> hold(m_styleLock);
    StyleList aside;
    if (keepUserStyles)
        aside.swap(m_styles);
    AddDefaultStylesLocked(darkFamily, builtName == QLatin1String("Classic"), reset != 0,
                           classic);
    for (auto &style : aside) {
        if (FindStyleIndexLocked(style->name) >= 0 ||
            FindStyleIndexLocked(MapOldKey(style->name)) >= 0)
            continue;
        // Kept whole (its defaults and modified mark too), as a user style.
        style->userDefined = 1;
        m_styles.push_back(std::move(style));
    }
    if (custom && customStyles) {
        for (const RThemeStyle &s : *customStyles) {
            const int index = FindStyleIndexLocked(s.name);
            if (index < 0) {
                AddStyleLocked(s.name, s.colour, s.fontFlags, 0, 1, &s.light, &s.dark);
                continue;
            }
            RThemeStyle &target = *m_styles[size_t(index)];
            if (target.modified && !reset)
                continue;
            target.colour = s.colour;
            target.fontFlags = s.fontFlags;
            target.light = s.light;
            target.dark = s.dark;
            target.defaultLight = s.HasDefaults() ? s.defaultLight : s.light;
            target.defaultDark = s.HasDefaults() ? s.defaultDark : s.dark;
            target.userDefined = 1;
        }
    }
    const bool dark = IsDark();
    for (auto &style : m_styles)
        if (style->userDefined)
            style->ChooseColour(dark);
}

QStringList RTheme::GetThemeNames(bool withKind, bool withSeparators, bool olderOnly,
                                  bool withCustom) const
{
    static const char *const current[] = {"Vurevi Vir", "Starry Sky", "Bright Sky",
                                          "Morning Sky"};
    static const char *const older[] = {"Evening Sky", "Blue Sky", "Rain Cloud",
                                        "Day & Night", "Midnight",  "Classic"};
    auto withSuffix = [withKind](const char *n) {
        QString text = QString::fromUtf8(n);
        if (withKind)
            text += QString::fromUtf8(RThemeTables::FindBuiltIn(n)->kind);
        return text;
    };
    QStringList names;
    if (!olderOnly)
        for (const char *n : current)
            names << withSuffix(n);
    if (withSeparators)
        names << QStringLiteral("-----Older Themes-----");
    for (const char *n : older)
        names << withSuffix(n);
    if (withCustom && !customFileName.isEmpty()) {
        if (withSeparators)
            names << QStringLiteral("-----Custom Themes-----");
        names << GetCustomDisplayName();
    }
    return names;
}

QString RTheme::GetCustomDisplayName() const
{
    if (customFileName == QLatin1String("Custom"))
        return customFileName;
    return QStringLiteral("Custom (") + customFileName + QLatin1Char(')');
}
