#pragma once
// Helpers of the theme tests: every slot of a theme at once, and the records
// of the headless message sink.
#include "base/threads/RUiHooks.h"
#include "HeadlessRecorder.h"
#include "config/RStateBlocks.h"
#include "syntax/RTheme.h"

#include <QStringList>
#include <array>
#include <ostream>

namespace themetest {

inline std::array<int32_t, RTheme::SlotCount> Slots(const RTheme &theme)
{
    std::array<int32_t, RTheme::SlotCount> values{};
    for (int i = 0; i < RTheme::SlotCount; ++i)
        values[size_t(i)] = theme.GetSlot(i);
    return values;
}

inline QStringList StyleNames(const RTheme &theme)
{
    QStringList names;
    RThemeStyle s;
    for (int i = 0; i < theme.StyleCount(); ++i)
        if (theme.GetStyleInfo(i, s))
            names << s.name;
    return names;
}

// Texts of the error boxes shown, without the "Error: " they begin with.
inline QStringList ErrorBoxes()
{
    QStringList texts;
    for (const RRecordedBox &box : orvotest::Recorder()->Boxes())
        texts << (box.Text.startsWith(QLatin1String("Error: ")) ? box.Text.mid(7) : box.Text);
    return texts;
}

inline QStringList StatusWarnings()
{
    return orvotest::Recorder()->StatusTexts(RRecordedStatus::Warning);
}

} // namespace themetest

inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '"' << list.join(QStringLiteral("|")).toStdString() << '"';
}
