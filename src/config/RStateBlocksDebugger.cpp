// State blocks of the debugger panels: breakpoints, call stack and the
// Quick Watch dialog.
#include "config/RStateBlocks.h"

using namespace RConfigVersion;

// ---- Rows 36 and 37: the Breakpoints and Call Stack panels

void RSingleColumnPanelState::Serialize(RStreamIO &io)
{
    if (!io.Since(firstVersion))
        return;
    io.Value(dockable);
    // A count of column widths, of which the panel keeps one.
    int32_t n = 1;
    if (!io.Count(n, 4))
        return;
    // The record holds the one column; a larger count is not this record.
    if (io.IsReading() && n > 1) {
        io.Fail();
        return;
    }
    io.Prefix(&width, 1, n);
}

// ---- Row 40: the Quick Watch dialog

void RQuickWatchState::Serialize(RStreamIO &io)
{
    if (!io.Since(kV10012))
        return;
    io.Value(width);
    io.Value(height);
    columns.Serialize(io);
    if (!io.Ok())
        return;
    columns.UpgradeOlderLayout(io);
    io.Value(startMode);
    if (io.Since(kV10013))
        io.Value(showLocals);
    if (io.Since(kV14004))
        io.Value(selectMode);
    if (io.Since(kV15024))
        io.Value(wheelSelects);
    io.Value(history);
    io.Value(historyMaximum);
}

bool RQuickWatchState::operator==(const RQuickWatchState &o) const
{
    return width == o.width && height == o.height && columns == o.columns &&
           startMode == o.startMode && showLocals == o.showLocals && selectMode == o.selectMode &&
           wheelSelects == o.wheelSelects && history == o.history &&
           historyMaximum == o.historyMaximum;
}
