/*
 * Maps screen rows to document lines and wrap rows, and addresses to lines, for a scrolling
 * widget. In hex mode each row is bytesPerLine bytes, so rows follow from topLine by arithmetic.
 * In text mode with a line index, BuildRowMap fills two parallel lists, rowLines and rowWraps,
 * with the (line, wrap row) of each slot from topLine and topWrapRow downward. GetRowLine and
 * FindRowOfLine read those lists, rebuilding them first while rowMapDirty is set, and MoveRows and
 * CountRows walk rows off screen line by line through LineRowCount. RowToY, YToRow and the
 * Invalidate methods turn rows into repaint rectangles and per-row entries of rowRepaintFlags.
 */
#include "editor/REditBase.h"

#include "base/containers/RListUInt64.h"
#include "document/RLineIndex.h"

#include <QFontMetrics>
#include <algorithm>
#include <climits>

REditBase::REditBase(QWidget *parent) : QWidget(parent)
{
    // Clamped to at least 1 so the division below cannot be by zero.
    rowHeight = std::max(1, QFontMetrics(font()).lineSpacing());
    visibleRows = height() / rowHeight;
}

REditBase::~REditBase()
{
    FreeRowMap();
}

void REditBase::FreeRowMap()
{
    delete rowLines;
    rowLines = nullptr;
    delete rowWraps;
    rowWraps = nullptr;
    // Marked dirty so the next lookup rebuilds the lists instead of reading stale or missing ones.
    rowMapDirty = 1;
}

void REditBase::SetTextMode(int on)
{
    if (on == textMode)
        return;
    textMode = on;
    // A row means something else in each mode, so the map is rebuilt at once; BuildRowMap itself
    // returns early when there is no row map to build.
    rowMapDirty = 1;
    BuildRowMap();
    update();
}

void REditBase::SetLineIndex(RLineIndex *index)
{
    if (index == lineIndex)
        return;
    // The old pointer is kept so LineIndexChanged can see what was replaced after the new index is
    // in place.
    RLineIndex *previous = lineIndex;
    lineIndex = index;
    rowMapDirty = 1;
    // In hex mode the map only stays dirty; it is built when text mode is switched on.
    if (textMode)
        BuildRowMap();
    LineIndexChanged(previous);
}

int REditBase::LineRowCount(Rint64 line) const
{
    if (!lineIndex)
        return 1;
    const Rint64 rows = lineIndex->GetLineRowCount(line);
    // A count below 1 becomes 1 and a huge one is cut to INT_MAX, e.g. -1 gives 1.
    return rows < 1 ? 1 : int(std::min<Rint64>(rows, INT_MAX));
}

void REditBase::BuildRowMap()
{
    if (!HasRowMap())
        return;
    if (!rowLines)
        rowLines = new RListUInt64;
    if (!rowWraps)
        rowWraps = new RListUInt64;
    // One more slot than visibleRows, so indices 0 to visibleRows are all filled, matching the row
    // <= visibleRows checks in GetRowLine and FindRowOfLine; e.g. visibleRows 10 gives 11 slots, a
    // negative count gives 1, and the INT_MAX - 1 cap keeps the + 1 from overflowing.
    const int slotCount = int(std::min<Rint64>(std::max<Rint64>(visibleRows, 0), INT_MAX - 1)) + 1;
    rowLines->SetCount(slotCount);
    rowWraps->SetCount(slotCount);
    Rint64 line = topLine;
    int wrap = topWrapRow;
    int rows = LineRowCount(line);
    // A top wrap row outside the top line's rows is moved to its last row and stored back, e.g.
    // wrap 5 on a line of 2 rows becomes 1.
    if (wrap >= rows || wrap < 0) {
        wrap = std::max(rows - 1, 0);
        topWrapRow = wrap;
    }
    for (int i = 0; i < slotCount; ++i) {
        rowLines->Items[i] = uint64_t(line);
        rowWraps->Items[i] = uint64_t(wrap);
        // Past a line's last wrap row the next slot is row 0 of the next line; from (7, 1) on a
        // 3-row line the slots run (7, 1), (7, 2), (8, 0).
        if (++wrap >= rows) {
            ++line;
            wrap = 0;
            rows = LineRowCount(line);
        }
    }
    rowMapDirty = 0;
}

int REditBase::GetRowLine(Rint64 row, Rint64 *line, int *wrapRow)
{
    Rint64 l = -1;
    int w = 0;
    if (!HasRowMap()) {
        // Hex mode: the row is simply an offset from topLine; negative lines become -1.
        l = topLine + row;
        if (l < 0)
            l = -1;
    } else {
        if (rowMapDirty)
            BuildRowMap();
        // A row with a slot reads the map directly; rows within one screen above or two screens
        // below are walked from the top, and any farther row keeps line -1, wrap 0.
        if (row >= 0 && row <= visibleRows && rowLines && row < rowLines->Count) {
            l = Rint64(rowLines->Items[row]);
            w = int(rowWraps->Items[row]);
        } else if (row >= -visibleRows && row <= 2 * visibleRows) {
            // A row above the document's first one does not exist.
            if (MoveRows(row, topLine, topWrapRow, &l, &w) < 0) {
                // Only a walk stopped at the start counts as no line; one stopped at the end keeps
                // the position it reached.
                l = -1;
                w = 0;
            }
        }
    }
    if (line)
        *line = l;
    if (wrapRow)
        *wrapRow = w;
    return w;
}

Rint64 REditBase::MoveRows(Rint64 count, Rint64 line, int wrapRow, Rint64 *outLine,
                           int *outWrapRow)
{
    if (!HasRowMap()) {
        // Hex mode: plain arithmetic, every step counted as taken, wrap row 0.
        if (outLine)
            *outLine = line + count;
        if (outWrapRow)
            *outWrapRow = 0;
        return 0;
    }
    const Rint64 lineCount = lineIndex->GetLineCount();
    Rint64 left = count;
    while (left > 0) {
        // The forward walk may step onto line lineCount, one past the last, before stopping; e.g.
        // lineCount 5 from (4, 0) on a 1-row line with count 3 stops at (5, 0) and returns 2.
        if (line >= lineCount)
            break;
        if (++wrapRow >= LineRowCount(line)) {
            ++line;
            wrapRow = 0;
        }
        --left;
    }
    while (left < 0) {
        // The backward walk stops at (0, 0) or at any negative line.
        if (line < 0 || (line == 0 && wrapRow <= 0))
            break;
        if (--wrapRow < 0) {
            --line;
            // Stepping back into a line lands on its last wrap row.
            wrapRow = std::max(LineRowCount(line) - 1, 0);
        }
        ++left;
    }
    if (outLine)
        *outLine = line;
    if (outWrapRow)
        *outWrapRow = wrapRow;
    return left;
}

bool REditBase::FindRowOfLine(Rint64 line, int wrapRow, Rint64 *row)
{
    if (!HasRowMap()) {
        // Hex mode: the row is the line's offset from topLine, on screen in 0 to visibleRows.
        const Rint64 r = line - topLine;
        if (row)
            *row = r;
        return r >= 0 && r <= visibleRows;
    }
    if (rowMapDirty)
        BuildRowMap();
    // The first guess is exact when every line has one row; otherwise the loop below steps one
    // slot at a time toward the line.
    Rint64 slot = std::clamp<Rint64>(line - topLine, 0, visibleRows);
    auto slotLine = [&](Rint64 s) { return Rint64(rowLines->Items[s]); };
    auto slotWrap = [&](Rint64 s) { return int(rowWraps->Items[s]); };
    const Rint64 maxSteps = 2 * visibleRows;
    Rint64 steps = 0;
    while (slotLine(slot) != line) {
        slot += slotLine(slot) < line ? 1 : -1;
        // The search is bounded by 2 * visibleRows steps and the slot range; on failure row holds
        // the slot where it stopped, which may be -1 or visibleRows + 1.
        if (++steps > maxSteps || slot < 0 || slot > visibleRows) {
            if (row)
                *row = slot;
            return false;
        }
    }
    // The rows of one line follow each other: go straight to where the wanted
    // one would be (a long line has many), then step as before.
    const Rint64 guess = std::clamp<Rint64>(slot + (wrapRow - slotWrap(slot)), 0, visibleRows);
    if (slotLine(guess) == line)
        slot = guess;
    // Also stops when it walks off the line's slots, e.g. for a wrap row past the line's last one,
    // so the return checks both parts again.
    while (slotWrap(slot) != wrapRow && slotLine(slot) == line) {
        slot += slotWrap(slot) < wrapRow ? 1 : -1;
        if (++steps > maxSteps || slot < 0 || slot > visibleRows) {
            if (row)
                *row = slot;
            return false;
        }
    }
    if (row)
        *row = slot;
    return slotLine(slot) == line && slotWrap(slot) == wrapRow;
}

Rint64 REditBase::GetLineOfAddress(Rint64 address, Rint64 *column)
{
    if (textMode && lineIndex) {
        if (column)
            *column = 0;
        return lineIndex->GetLineOfAddress(address);
    }
    const int bpl = std::max(bytesPerLine, 1);
    if (column)
        *column = address % bpl;
    return address / bpl;
}

Rint64 REditBase::GetRowOfAddress(Rint64 address, Rint64 *line, int *wrapRow)
{
    if (textMode && lineIndex) {
        Rint64 l = -1, w = 0;
        const int r = lineIndex->GetRowOfAddress(address, &l, &w);
        if (line)
            *line = r < 0 ? -1 : l;
        if (wrapRow)
            *wrapRow = r < 0 ? 0 : int(std::min<Rint64>(w, INT_MAX));
        return r;
    }
    const int bpl = std::max(bytesPerLine, 1);
    if (line)
        *line = address / bpl;
    if (wrapRow)
        *wrapRow = -1;
    return address % bpl;
}

int REditBase::RowToY(Rint64 row) const
{
    const Rint64 y = row * rowHeight - topPixelOffset;
    // Cut to half the int range so callers that add margins or row heights to the result stay
    // within int.
    return int(std::clamp<Rint64>(y, INT_MIN / 2, INT_MAX / 2));
}

Rint64 REditBase::YToRow(int y, int *remainder) const
{
    const int h = std::max(rowHeight, 1);
    const Rint64 v = Rint64(y) + topPixelOffset;
    // Rows above the widget count downwards: y -1 is row -1, not row 0.
    Rint64 row = v / h;
    Rint64 rest = v % h;
    // C++ division truncates toward zero, so a negative remainder is moved into range: with h 20,
    // v -1 gives row 0 rest -1, then row -1 rest 19.
    if (rest < 0) {
        --row;
        rest += h;
    }
    if (remainder)
        *remainder = int(rest);
    return row;
}

void REditBase::InvalidateRow(Rint64 row, int margin)
{
    const int y = RowToY(row);
    // The rectangle grows by margin above and below, plus one pixel.
    update(QRect(0, y - margin, width(), rowHeight + 2 * margin + 1));
    // Flags exist only for rows 0 to rowRepaintCount - 1.
    if (rowRepaintFlags && row >= 0 && row < rowRepaintCount)
        rowRepaintFlags[row] = 1;
}

void REditBase::InvalidateLineRow(Rint64 line, int wrapRow, int margin)
{
    Rint64 row = 0;
    // Rows not on screen are not repainted.
    if (FindRowOfLine(line, wrapRow, &row))
        InvalidateRow(row, margin);
}

void REditBase::InvalidateRange(Rint64 from, Rint64 to)
{
    if (from == to)
        return;
    // Rebuilt whether or not rowMapDirty is set, before the lookups in rowOf.
    if (HasRowMap())
        BuildRowMap();
    auto rowOf = [&](Rint64 address) {
        Rint64 line = 0, row = 0;
        int wrap = 0;
        if (HasRowMap()) {
            if (GetRowOfAddress(address, &line, &wrap) < 0 || line < 0) {
                // Past the last line: the row after it.
                line = address <= 0 ? 0 : lineIndex->GetLineCount();
                wrap = 0;
            }
        } else {
            GetRowOfAddress(address, &line, &wrap);
        }
        // Hex mode reports wrap row -1, hence the clamp; the on-screen result is ignored because
        // rows off screen are cut to range below.
        FindRowOfLine(line, std::max(wrap, 0), &row);
        return row;
    };
    Rint64 first = rowOf(from);
    Rint64 last = rowOf(to);
    // The end address may lie on an earlier row than the start, so the two are ordered.
    if (first > last)
        std::swap(first, last);
    // A range wholly above or below the screen repaints nothing.
    if (last < 0 || first > visibleRows)
        return;
    const Rint64 a = std::max<Rint64>(first, 0);
    const Rint64 b = std::min<Rint64>(last, visibleRows + 1);
    const int top = RowToY(a);
    // The bottom edge takes in the whole last row plus one pixel.
    const int bottom = RowToY(b) + rowHeight + 1;
    update(QRect(0, top, width(), bottom - top));
    if (rowRepaintFlags)
        for (Rint64 r = a; r <= std::min<Rint64>(b, rowRepaintCount - 1); ++r)
            rowRepaintFlags[r] = 1;
}

Rint64 REditBase::CountRows(Rint64 line1, int wrap1, Rint64 line2, int wrap2, Rint64 limit)
{
    // Hex mode: rows are line differences and limit is not used.
    if (!HasRowMap())
        return line2 - line1;
    if (limit <= 0)
        return 0;
    Rint64 sum = 0;
    Rint64 line = line1;
    int wrap = wrap1;
    while (line < line2) {
        sum += LineRowCount(line) - wrap;
        wrap = 0;
        ++line;
        // Once the count reaches limit the partial sum is returned, at least limit in size.
        if (sum >= limit)
            return sum;
    }
    while (line > line2) {
        sum -= wrap + 1;
        --line;
        wrap = std::max(LineRowCount(line) - 1, 0);
        if (sum <= -limit)
            return sum;
    }
    return sum + wrap2 - wrap;
}
