// The state block of the current theme (row 52): its name, what the user
// changed on top of the built-in theme of that name, and the styles.
#include "config/RStateBlocks.h"

using namespace RConfigVersion;

// A count of styles, then each style.
static bool SerializeThemeStyles(std::vector<RThemeStyle> &list, RStreamIO &io)
{
    return io.Items(list, 12, [&io](RThemeStyle &style) { style.Serialize(io); });
}

// Drops what the user changed on top of the named theme and lets the
// theme's owner build it again.
static void RebuildTheme(RThemeState &theme)
{
    theme.modifiedSlots.clear();
    for (int64_t &w : theme.modifiedBits)
        w = 0;
    if (RThemeState::BuildHook)
        RThemeState::BuildHook(theme);
}

void RThemeState::Serialize(RStreamIO &io)
{
    if (!io.Since(kV87))
        return;
    io.Value(name);
    // The theme is rebuilt from its name: earlier changes are dropped.
    if (io.IsReading())
        RebuildTheme(*this);
    // Changed slots as slot and value; before 8002 the value of the n-th
    // slot only.
    const bool slotNumbers = io.Since(kV8002);
    std::vector<std::pair<int32_t, int32_t>> changed(modifiedSlots.begin(), modifiedSlots.end());
    if (!io.Items(changed, slotNumbers ? 8 : 4, [&io, slotNumbers](std::pair<int32_t, int32_t> &s) {
            if (slotNumbers)
                io.Value(s.first);
            io.Value(s.second);
        }))
        return;
    if (io.IsReading())
        for (size_t i = 0; i < changed.size(); ++i) {
            const int32_t slot = slotNumbers ? changed[i].first : int32_t(i);
            if (slot >= 0 && slot < SlotCount)
                modifiedSlots[slot] = changed[i].second;
        }
    const int words = io.Since(kV16001) ? 6 : io.Since(kV14010) ? 5 : io.Since(kV10008) ? 4 : 2;
    for (int i = 0; i < words; ++i)
        io.Value(modifiedBits[i]);
    if (io.Since(kV12000))
        io.Value(flags);
    else
        io.Constant(0);
    io.Value(extraFlags);
    if (io.Since(kV12001))
        io.Value(styleFlags);
    if (io.IsReading() && io.UpTo(kV16004))
        styleFlags |= 0x30;
    else if (io.IsReading() && io.UpTo(kV16025))
        styleFlags |= 0x20;
    io.Value(resetOnSwitch);
    io.Value(rememberResetChoice);
    if (!io.Items(customOverrides, 8, [&io](std::pair<int32_t, int32_t> &o) {
            io.Value(o.first);
            io.Value(o.second);
        }))
        return;
    io.Value(customBaseName);
    io.Value(customFileName);
    io.Value(customFlags);
    io.Value(customExtraFlags);
    if (io.Since(kV12001))
        io.Value(customStyleFlags);
    // A custom theme is its base theme plus the overrides; the slots the
    // user changed on top of it stay and are put back after the build.
    if (io.IsReading() && name.startsWith(QLatin1String("Custom")) && BuildHook)
        BuildHook(*this);
    if (!io.Since(kV8018))
        return;
    // Styles the user left alone keep what the theme holds for them.
    std::vector<RThemeStyle> aside;
    if (io.IsReading())
        aside.swap(styles);
    if (!SerializeThemeStyles(styles, io))
        return;
    for (RThemeStyle &style : styles) {
        if (style.modified != 0 || style.userDefined != 0)
            continue;
        for (const RThemeStyle &d : aside)
            if (d.name == style.name) {
                style.CopyFrom(d);
                break;
            }
    }
    if (io.IsReading() && io.UpTo(kV15017) && StyleUpgradeHook)
        StyleUpgradeHook(*this);
    // The user's own styles: none is stored as a count of 0.
    std::vector<RThemeStyle> none;
    if (io.IsWriting() && !hasCustomStyles) {
        SerializeThemeStyles(none, io);
        return;
    }
    SerializeThemeStyles(customStyles, io);
    if (io.IsReading())
        hasCustomStyles = !customStyles.empty();
}

bool RThemeState::operator==(const RThemeState &o) const
{
    for (int i = 0; i < 6; ++i)
        if (modifiedBits[i] != o.modifiedBits[i])
            return false;
    return name == o.name && modifiedSlots == o.modifiedSlots && flags == o.flags &&
           extraFlags == o.extraFlags && styleFlags == o.styleFlags &&
           resetOnSwitch == o.resetOnSwitch && rememberResetChoice == o.rememberResetChoice &&
           customOverrides == o.customOverrides && customBaseName == o.customBaseName &&
           customFileName == o.customFileName && customFlags == o.customFlags &&
           customExtraFlags == o.customExtraFlags && customStyleFlags == o.customStyleFlags &&
           styles == o.styles && customStyles == o.customStyles;
}

void RStateBlocks::AddOldThemeStyles(std::vector<RThemeStyle *> &old, RThemeState *into)
{
    RThemeState *theme = into ? into : BuiltIn<RThemeState>(52);
    if (!theme)
        return;
    for (RThemeStyle *style : old) {
        if (!style || style->name == QLatin1String("none"))
            continue;
        bool present = false;
        for (const RThemeStyle &s : theme->styles)
            present = present || s.name == style->name;
        if (!present)
            theme->styles.push_back(*style);
    }
}
