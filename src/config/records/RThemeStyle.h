#pragma once
// A named syntax style of a theme with its light and dark colours, and its
// stored form in the configuration.
#include "base/streams/RColor.h"
#include "config/records/RRecordIO.h"

#include <QString>
#include <cstdint>
#include <cstdio>

class RThemeStyle : public RConfigRecord<RThemeStyle>
{
public:
    QString name;
    RColor colour{-1, -1};
    int32_t modified = 0;
    int32_t userDefined = 0;
    int32_t fontFlags = 0;
    RColor light{-1, -1};
    RColor dark{-1, -1};
    RColor defaultLight{-1, -1};
    RColor defaultDark{-1, -1};

    RThemeStyle *Clone() const { return new RThemeStyle(*this); }
    void CopyFrom(const RThemeStyle &o) { *this = o; }

    static bool IsSet(const RColor &c) { return c.fore != -1 || c.back != -1; }
    // Picks the active colour for a dark or light theme.
    void ChooseColour(bool isDark);
    bool HasDefaults() const { return IsSet(defaultDark) || IsSet(defaultLight); }
    void ResetToDefaults(bool isDark);

    // Configuration record; written in the layout of the version asked for.
    void Serialize(RStreamIO &io);

    bool operator==(const RThemeStyle &o) const;
};
