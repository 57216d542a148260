/*
 * Keeps a style's active colour in step with its light and dark variants, and reads or writes the
 * style in a versioned layout. ResetToDefaults copies the defaults in and then calls ChooseColour,
 * so the active colour always follows the reset variants. Older versions stop Serialize early,
 * leaving the later fields at their in-memory values.
 */
#include "config/records/RThemeStyle.h"

#include "base/streams/RStream.h"
#include "config/records/RRecordIO.h"

using namespace RConfigVersion;

void RThemeStyle::ChooseColour(bool isDark)
{
    // The matching variant wins, and the other is the fallback; if neither is set, colour keeps
    // its current value.
    const RColor &first = isDark ? dark : light;
    const RColor &second = isDark ? light : dark;
    if (IsSet(first))
        colour = first;
    else if (IsSet(second))
        colour = second;
}

void RThemeStyle::ResetToDefaults(bool isDark)
{
    const bool hasLight = IsSet(defaultLight), hasDark = IsSet(defaultDark);
    const bool darkWasSet = IsSet(dark), lightWasSet = IsSet(light);
    if (hasLight)
        light = defaultLight;
    if (hasDark)
        dark = defaultDark;
    // With only one default present, a variant that was set takes that same default instead of
    // keeping its old colour.
    if (hasLight && !hasDark && darkWasSet)
        dark = defaultLight;
    if (hasDark && !hasLight && lightWasSet)
        light = defaultDark;
    ChooseColour(isDark);
}

void RThemeStyle::Serialize(RStreamIO &io)
{
    io.Value(name);
    io.Value(colour);
    // Versions before kV8000 store no flags, so reading clears them.
    if (io.IsReading()) {
        modified = 0;
        userDefined = 0;
    }
    if (io.UpTo(kV8000))
        return;
    io.Value(modified);
    io.Value(userDefined);
    if (io.UpTo(kV9003))
        return;
    io.Value(light);
    io.Value(dark);
    io.Value(defaultLight);
    io.Value(defaultDark);
    if (io.Since(kV15011))
        io.Value(fontFlags);
}

bool RThemeStyle::operator==(const RThemeStyle &o) const
{
    return name == o.name && colour == o.colour && modified == o.modified &&
           userDefined == o.userDefined && fontFlags == o.fontFlags && light == o.light &&
           dark == o.dark && defaultLight == o.defaultLight && defaultDark == o.defaultDark;
}
