#include "config/records/RThemeStyle.h"

#include "base/streams/RStream.h"
#include "config/records/RRecordIO.h"

void RThemeStyle::ChooseColour(bool isDark)
{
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
    if (hasLight && !hasDark && darkWasSet)
        dark = defaultLight;
    if (hasDark && !hasLight && lightWasSet)
        light = defaultDark;
    ChooseColour(isDark);
}

int RThemeStyle::Write(FILE *stream, int version) const
{
    WriteString(name, stream);
    colour.Write(stream);
    if (version <= 8000)
        return 0;
    WriteInt32(modified, stream);
    WriteInt32(userDefined, stream);
    if (version <= 9003)
        return 0;
    light.Write(stream);
    dark.Write(stream);
    defaultLight.Write(stream);
    defaultDark.Write(stream);
    if (version > 15010)
        WriteInt32(fontFlags, stream);
    return 0;
}

int RThemeStyle::Read(FILE *stream, int version)
{
    ReadString(name, stream);
    colour.Read(stream);
    modified = 0;
    userDefined = 0;
    if (version <= 8000)
        return 0;
    ReadRecordInt(stream, modified);
    ReadRecordInt(stream, userDefined);
    if (version <= 9003)
        return 0;
    light.Read(stream);
    dark.Read(stream);
    defaultLight.Read(stream);
    defaultDark.Read(stream);
    if (version > 15010)
        ReadRecordInt(stream, fontFlags);
    return 0;
}

bool RThemeStyle::operator==(const RThemeStyle &o) const
{
    return name == o.name && colour == o.colour && modified == o.modified &&
           userDefined == o.userDefined && fontFlags == o.fontFlags && light == o.light &&
           dark == o.dark && defaultLight == o.defaultLight && defaultDark == o.defaultDark;
}
