// State blocks of the results grids and output panels: the template results
// panels, the page results grid, the result panels of find, compare,
// histogram, checksum and processes, and the disassembly panel.
#include "config/RStateBlocks.h"

#include <algorithm>

using namespace RConfigVersion;

// ---- Results grids

// Stored arrays shorter than the grid's keep the fifth column's value: the
// stored fifth entry and those after it move one column on.
void RGridColumns::Serialize(RStreamIO &io)
{
    // The stored count starts out as the grid's own count, and reading replaces it. A stored count
    // of zero returns at once and leaves widths and formats as they are. The 8 passed to io.Count
    // is the size of one column here, a width and a format; SerializeOutputColumns passes 4 when
    // only widths are stored.
    int32_t stored = count;
    if (!io.Count(stored, 8) || stored == 0)
        return;
    // More columns than any grid has: the fields after them would be read
    // from the next record.
    if (io.IsReading() && stored > Max) {
        io.Fail();
        return;
    }
    // When writing, the temporaries are copies of the first stored entries. When reading, they
    // start empty and resize zero-fills them before io.Value reads into them. All widths come
    // before all formats in the stream.
    std::vector<int32_t> w(widths, widths + (io.IsWriting() ? stored : 0));
    std::vector<int32_t> fm(formats, formats + (io.IsWriting() ? stored : 0));
    w.resize(size_t(stored));
    fm.resize(size_t(stored));
    for (int32_t &x : w)
        io.Value(x);
    for (int32_t &x : fm)
        io.Value(x);
    // Writing ends here, because the temporaries were only copies.
    if (io.IsWriting())
        return;
    // Remapping example with a grid count of 7 and a stored count of 5: entries 0 to 3 land in
    // columns 0 to 3 and entry 4 goes to column 5, so column 4 keeps its current value. When the
    // stored count is at least the grid's, indexes map one to one.
    for (int32_t i = 0; i < stored; ++i) {
        const int32_t to = (stored < count && i >= 4) ? i + 1 : i;
        // In the shifted case the last entry lands at most on column count-1, so nothing is lost.
        // Only a stored count above the grid's count (and up to Max) has entries dropped here.
        if (to < count && to < Max) {
            widths[to] = w[size_t(i)];
            formats[to] = fm[size_t(i)];
        }
    }
}

// Only the first count columns are compared; slots past count may differ between equal grids.
bool RGridColumns::operator==(const RGridColumns &o) const
{
    if (count != o.count)
        return false;
    for (int i = 0; i < count; ++i)
        if (widths[i] != o.widths[i] || formats[i] != o.formats[i])
            return false;
    return true;
}

// ---- Row 4: the Output panel

void ROutputPanelState::Serialize(RStreamIO &io)
{
    // For files up to 8009, io.Zeros covers the 480 bytes that the old grid took, both on reading
    // and on writing.
    io.Value(dockable);
    // Files up to 8009 held the panel's old grid here.
    if (io.UpTo(kV8009))
        io.Zeros(480);
}

// ---- Rows 5 to 8: the Inspector, Variables, Bookmarks and Watches panels

RResultsPanelState RResultsPanelState::Make(Kind kind)
{
    // Watches, and any field not set below, keep the RGridColumns defaults. Only the Inspector
    // changes the column count, to 2.
    RResultsPanelState s;
    s.kind = kind;
    if (kind == Inspector) {
        s.columns.count = 2;
        s.columns.widths[0] = 120;
        s.columns.widths[1] = 100;
        s.columns.formats[0] = -1;
        s.columns.formats[1] = 1;
    } else if (kind == Variables) {
        s.columns.widths[0] = 210;
    } else if (kind == Bookmarks) {
        s.columns.formats[1] = 1;
    }
    return s;
}

// This reads nothing from the stream and only patches values after they are read, so it overrides
// what the file held. For example, a file at 14001 gets both the first format 10001 and the sixth
// width 62.
void RGridColumns::UpgradeOlderLayout(const RStreamIO &io)
{
    if (!io.IsReading())
        return;
    if (io.UpTo(kV14001))
        formats[0] = 10001;
    if (io.UpTo(kV14009))
        widths[5] = 62;
}

void RResultsPanelState::Serialize(RStreamIO &io)
{
    // kind is the index into this table, so the table must follow the Kind order and cover every
    // kind.
    static const int kFirstVersion[] = {kV8012, kV8013, kV8014, kV10011};
    // A block older than the kind's first version holds nothing for that panel, which keeps its
    // current state. Only the Inspector has bytes to cover: 224 up to version 13 and 264 after it.
    if (!io.Since(kFirstVersion[kind])) {
        // Files before 8012 held the Inspector's old layout.
        if (kind == Inspector)
            io.Zeros(io.UpTo(kV13) ? 224 : 264);
        return;
    }
    io.Value(dockable);
    columns.Serialize(io);
    // A failed column read stops here, so no later field is taken from a stream that is out of
    // step.
    if (!io.Ok())
        return;
    switch (kind) {
    // The Inspector returns early, so the shared selectMode from 14004 below does not apply to it;
    // its own select mode starts at 14005.
    case Inspector:
        if (io.Since(kV14005))
            io.Value(selectMode);
        if (io.Since(kV15024))
            io.Value(wheelSelects);
        return;
    case Variables:
        // These are the same two patches as UpgradeOlderLayout, except that the width-62 patch
        // reaches files up to 14010 rather than 14009.
        if (io.IsReading() && io.UpTo(kV14001)) {
            columns.formats[0] = 10001;
            columns.widths[5] = 62;
        } else if (io.IsReading() && io.UpTo(kV14010)) {
            columns.widths[5] = 62;
        }
        io.Value(startMode);
        break;
    case Bookmarks:
        io.Value(startMode);
        break;
    case Watches:
        // The Watches patch comes before startMode and the Bookmarks patch after wheelSelects.
        // Neither touches the stream, so all that matters is that both follow columns.Serialize.
        columns.UpgradeOlderLayout(io);
        io.Value(startMode);
        if (io.Since(kV10013))
            io.Value(showLocals);
        break;
    }
    if (io.Since(kV14004))
        io.Value(selectMode);
    if (io.Since(kV15024))
        io.Value(wheelSelects);
    if (kind == Bookmarks)
        columns.UpgradeOlderLayout(io);
}

bool RResultsPanelState::operator==(const RResultsPanelState &o) const
{
    // showLocals is compared for every kind, although only Watches stores it.
    return kind == o.kind && dockable == o.dockable && columns == o.columns &&
           startMode == o.startMode && showLocals == o.showLocals && selectMode == o.selectMode &&
           wheelSelects == o.wheelSelects;
}

// ---- Row 19: the results grid of the pages

void RPageResultsState::Serialize(RStreamIO &io)
{
    // No column count is stored here: the version fixes it. For example, a version-14 file holds 6
    // widths, then 6 formats. Columns at n and beyond keep their current values.
    const int n = io.Since(kV14002) ? 7 : io.Since(kV14) ? 6 : 5;
    for (int i = 0; i < n; ++i)
        io.Value(columns.widths[i]);
    for (int i = 0; i < n; ++i)
        io.Value(columns.formats[i]);
    io.Value(startMode);
    if (io.Since(kV14004))
        io.Value(selectMode);
    if (io.Since(kV15024))
        io.Value(wheelSelects);
    columns.UpgradeOlderLayout(io);
}

bool RPageResultsState::operator==(const RPageResultsState &o) const
{
    return columns == o.columns && startMode == o.startMode && selectMode == o.selectMode &&
           wheelSelects == o.wheelSelects;
}

// ---- Rows 30 to 35: result panels with a grid

ROutputGridState ROutputGridState::Make(Kind kind)
{
    ROutputGridState s;
    s.kind = kind;
    // set copies only the values given. Histogram's empty format list leaves the formats at their
    // defaults, and Find calls nothing, so it keeps every default.
    auto set = [&s](int n, std::initializer_list<int32_t> w, std::initializer_list<int32_t> fm) {
        s.count = n;
        std::copy(w.begin(), w.end(), s.widths);
        std::copy(fm.begin(), fm.end(), s.formats);
    };
    switch (kind) {
    case Find:
        break;
    case FindInFiles:
        set(4, {140, 100, 100, 600}, {2, 2, 2, -1});
        break;
    case Compare:
        s.splitter = 100;
        s.sortState = 1;
        set(5, {100, 100, 100, 100, 100}, {-1, 2, 2, 2, 2});
        break;
    case Histogram:
        set(5, {100, 100, 100, 100, 100}, {});
        break;
    case Checksum:
        set(2, {210, 450}, {-1, 2});
        break;
    case Process:
        set(7, {89, 72, 72, 148, 68, 51, 148}, {2, 2, 2, -1, -1, -1, -1});
        break;
    }
    return s;
}

// A stored column count, then that many widths and (withFormats) formats;
// columns beyond the grid's are read and dropped.
static void SerializeOutputColumns(ROutputGridState &s, RStreamIO &io, bool withFormats)
{
    int32_t n = s.count;
    if (!io.Count(n, withFormats ? 8 : 4))
        return;
    io.Prefix(s.widths, s.count, n);
    if (withFormats)
        io.Prefix(s.formats, s.count, n);
}

void ROutputGridState::Serialize(RStreamIO &io)
{
    // kind is the index into this table. A block older than the kind's version returns with
    // nothing covered and leaves the whole state as it was.
    static const int kFirstVersion[] = {kV8004, kV8005, kV8009, kV8008, kV8006, kV8007};
    if (!io.Since(kFirstVersion[kind]))
        return;
    io.Value(dockable);
    switch (kind) {
    case Find:
    case FindInFiles:
        io.Value(splitter);
        SerializeOutputColumns(*this, io, true);
        io.Value(showSizeColumn);
        io.Value(textAddressFormat);
        io.Value(hexAddressFormat);
        break;
    case Compare:
        io.Value(splitter);
        SerializeOutputColumns(*this, io, true);
        io.Value(sortState);
        break;
    case Histogram:
        io.Value(chartWidth);
        // Files before 16011 leave tableWidth at its current value.
        if (io.Since(kV16011))
            io.Value(tableWidth);
        SerializeOutputColumns(*this, io, false);
        io.Value(sortState);
        break;
    case Checksum:
        io.Value(precision);
        SerializeOutputColumns(*this, io, true);
        break;
    case Process:
        io.Value(splitter);
        SerializeOutputColumns(*this, io, true);
        break;
    }
    if (io.Since(kV14006))
        io.Value(selectBy);
    if (io.Since(kV15024))
        io.Value(wheelSelects);
}

bool ROutputGridState::operator==(const ROutputGridState &o) const
{
    // Unlike RGridColumns, all Max slots are compared here, including those past count.
    return kind == o.kind && dockable == o.dockable && splitter == o.splitter &&
           chartWidth == o.chartWidth && tableWidth == o.tableWidth && precision == o.precision &&
           count == o.count && std::equal(widths, widths + Max, o.widths) &&
           std::equal(formats, formats + Max, o.formats) && showSizeColumn == o.showSizeColumn &&
           textAddressFormat == o.textAddressFormat && hexAddressFormat == o.hexAddressFormat &&
           sortState == o.sortState && selectBy == o.selectBy && wheelSelects == o.wheelSelects;
}

// ---- Row 44: the disassembly panel

ROutputDisasmState::ROutputDisasmState()
{
    const int32_t w[7] = {120, 300, 80, 80, 95, -1, 62};
    const int32_t fm[7] = {10001, 1, 2, 2, 0, -1, -1};
    std::copy(w, w + 7, columns.widths);
    std::copy(fm, fm + 7, columns.formats);
}

void ROutputDisasmState::Serialize(RStreamIO &io)
{
    if (!io.Since(kV12007))
        return;
    io.Value(dockable);
    columns.Serialize(io);
    // This runs on every read, so a block up to 14001 has its first format set to 10001, the same
    // as the constructor's default.
    columns.UpgradeOlderLayout(io);
    io.Value(view[0]);
    if (io.Since(kV14004))
        io.Value(view[1]);
    if (io.Since(kV15024)) {
        // The third view value is kept from 16014 on.
        int32_t third = view[2];
        // Files from 15024 up to 16014 hold this slot, but the value read is replaced by 0.
        // Writing always stores view[2] as it is.
        io.Value(third);
        if (io.IsReading())
            view[2] = io.Since(kV16014) ? third : 0;
    }
}

bool ROutputDisasmState::operator==(const ROutputDisasmState &o) const
{
    return dockable == o.dockable && columns == o.columns && view[0] == o.view[0] &&
           view[1] == o.view[1] && view[2] == o.view[2];
}
