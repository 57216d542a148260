// Scrolling: the top row and the horizontal offset, relative and animated
// scrolls. Small vertical scrolls blit what stays on screen and repaint only
// the uncovered rows.
#include "editor/REditOrvo.h"

#include "document/RLineIndex.h"
#include "editor/REditViewPage.h"

#include <QWidget>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
// Animated scrolls take this long at most and at least, in seconds.
constexpr double kLongestAnimation = 0.2;
constexpr double kShortestAnimation = 0.05;
constexpr int kAnimationStepMs = 5;
} // namespace

// Keeps the per-row cache lined up with the rows now on screen, with -1 marking an unknown entry.
// A positive shift moves entries toward the front and clears the tail; a negative shift does the
// opposite. Example: n 5, rows 2 moves entries 2..4 to 0..2 and sets entries 3 and 4 to -1.
void REditOrvo::ShiftShapingCache(Rint64 rows)
{
    if (!shapingCache || shapingCacheCount <= 0)
        return;
    const int n = shapingCacheCount;
    // A shift as large as the cache clears every entry. This includes the LLONG_MAX passed for a
    // full repaint, and it keeps the int cast below in range.
    if (rows >= n || rows <= -n) {
        std::fill(shapingCache, shapingCache + n, -1);
        return;
    }
    const int k = int(rows);
    if (k > 0) {
        std::memmove(shapingCache, shapingCache + k, sizeof(int) * size_t(n - k));
        std::fill(shapingCache + n - k, shapingCache + n, -1);
    } else if (k < 0) {
        // memmove rather than memcpy, because source and destination overlap.
        std::memmove(shapingCache - k, shapingCache, sizeof(int) * size_t(n + k));
        std::fill(shapingCache, shapingCache - k, -1);
    }
}

void REditOrvo::SetTopRow(Rint64 line, int wrapRow, int forceRepaint, int pixelOffset, int noSync)
{
    const Rint64 count = GetLineCount();
    if (count <= 0) {
        line = 0;
        wrapRow = 0;
    } else if (line >= count) {
        line = count - 1;
        wrapRow = textMode && lineIndex ? std::max(LineRowCount(line) - 1, 0) : 0;
    }
    if (line < 0) {
        line = 0;
        wrapRow = 0;
    }
    if (!(textMode && lineIndex))
        wrapRow = 0;
    // The last line cannot carry a pixel offset. Any other offset is held inside 0..rowHeight - 1.
    if (line >= count - 1)
        pixelOffset = 0;
    pixelOffset = std::clamp(pixelOffset, 0, std::max(rowHeight - 1, 0));
    // Nothing happens when the position is unchanged or while layoutScrollNotify is set.
    if ((line == topLine && wrapRow == topWrapRow && pixelOffset == topPixelOffset) ||
        layoutScrollNotify)
        return;

    // CountRows is bounded by one screen (at least 1 row), so the comparison below only has to
    // tell a partial move from a full one.
    const Rint64 limit = std::max<Rint64>(visibleRows, 1);
    Rint64 moved = CountRows(topLine, topWrapRow, line, wrapRow, limit);
    moved = std::clamp(moved, -limit, limit);
    const Rint64 oldLine = topLine;
    const int oldPixels = topPixelOffset;
    topLine = line;
    topWrapRow = wrapRow;
    topPixelOffset = pixelOffset;
    rowMapDirty = 1;
    // Every row is marked for repaint and the highlight passes are requested again before any
    // pixels move.
    if (rowRepaintFlags)
        std::memset(rowRepaintFlags, 1, size_t(rowRepaintCount));
    autoHighlightPending = 1;
    highlightRulesPending = 1;

    Rint64 delta = 0;
    // A move of a screen or more, or a forced repaint, keeps no pixels. The cache is cleared and
    // everything is repainted. A glyph seen wider than charWidth raises the minimum character
    // width. Here delta counts lines, not rows.
    if (moved >= visibleRows || moved <= -visibleRows || forceRepaint) {
        ShiftShapingCache(LLONG_MAX);
        update();
        if (widestGlyph > charWidth)
            RaiseMinCharWidth(int(std::ceil(widestGlyph)));
        widestGlyph = 0;
        delta = line - oldLine;
    } else {
        ShiftShapingCache(moved);
        // Example: row height 16, old offset 4, new offset 0, moved 2 gives dy = 4 - 0 - 32 = -28.
        // The contents blit up 28 pixels and only the uncovered strip is repainted.
        const Rint64 dy = Rint64(oldPixels) - pixelOffset - Rint64(rowHeight) * moved;
        if (dy != 0)
            scroll(0, int(std::clamp<Rint64>(dy, -height(), height())));
        delta = moved;
    }
    UpdateHoverHighlight(1, 0);
    UpdateAddressWidth();
    if (linkedView)
        linkedView->UpdateAddressWidth();
    EmitLayoutScroll();
    RestartCaretBlink();
    // The horizontal part is 0. Nothing is sent when noSync is set or the top did not move.
    if (!noSync && delta != 0)
        emit OnSynchronize(0, delta, textMode ? 1 : 0);
}

// Reads the same position ScrollRows starts from and drops the pixel part.
void REditOrvo::GetTopRow(Rint64 *line, int *wrapRow)
{
    int pixels = 0;
    GetScrollTarget(line, wrapRow, &pixels);
}

void REditOrvo::ScrollRows(int rows, int forceRepaint, int pixels, int animated, int noSync)
{
    Rint64 line = 0;
    int wrap = 0, offset = 0;
    GetScrollTarget(&line, &wrap, &offset);
    const int h = std::max(rowHeight, 1);
    // Whole rows carried by floor division: -16 at a row height of 16 is one
    // row up with offset 0, inside 0..h - 1 like every top row.
    Rint64 sum = Rint64(offset) + pixels;
    Rint64 carry = sum / h;
    Rint64 rest = sum % h;
    if (rest < 0) {
        rest += h;
        --carry;
    }
    // Example: offset 10 plus 20 pixels at row height 16 gives sum 30, so carry is 1, rest is 14,
    // and total is rows + 1.
    Rint64 total = Rint64(rows) + carry;
    offset = int(rest);

    const bool text = textMode && lineIndex;
    // Jumps of more than two screens in either direction, in text with a large line index, skip
    // the row-by-row walk of MoveRows.
    if (text && lineIndex->HasManyLines() && (total > 2 * visibleRows || total < -2 * visibleRows)) {
        if (lineIndex->GetWordWrap()) {
            // Walking every wrap row of a far jump is slow: estimate it by bytes.
            const Rint64 perRow =
                charWidth > 0 ? Rint64(bytesPerChar * (lineIndex->GetWrapWidth() / charWidth)) : 80;
            // perRow is the bytes one wrap width holds. The jump moves half of total times perRow
            // bytes, clamped to the file. Example: perRow 80 and total 100 move 4000 bytes. If no
            // row is found there, the last position is used.
            Rint64 address = lineIndex->GetRowStart(line, wrap);
            address = std::clamp<Rint64>(address + total * std::max<Rint64>(perRow, 1) / 2, 0,
                                         fileSize);
            Rint64 l = 0;
            int w = 0;
            if (GetRowOfAddress(address, &l, &w) >= 0 && l >= 0) {
                line = l;
                wrap = w;
            } else {
                GetLastPosition(&line, &wrap);
            }
        } else {
            // Without word wrap each line is one row, so the sum is exact. A line past the end is
            // clamped by SetTopRow.
            line += total;
            wrap = 0;
        }
    } else {
        MoveRows(total, line, wrap, &line, &wrap);
    }
    // A jump above the start lands on the first row with no pixel offset.
    if (line < 0) {
        line = 0;
        wrap = 0;
        offset = 0;
    }
    if (animated)
        SmoothScrollTo(line, wrap, offset, noSync);
    else
        SetTopRow(line, wrap, forceRepaint, offset, 0);
}

void REditOrvo::SmoothScrollTo(Rint64 line, int wrapRow, int pixelOffset, int noSync)
{
    // With animation off, or with a view of 4 rows or fewer, it jumps at once.
    if (!animatedScrolling || visibleRows <= 4) {
        SetTopRow(line, wrapRow, 0, pixelOffset, 0);
        return;
    }
    smoothScrollLine = line;
    smoothScrollWrapRow = wrapRow;
    smoothScrollPixelOffset = pixelOffset;
    smoothScrollStartMs = NowMs();
    smoothScrollElapsed = 0;
    const Rint64 cap = 2 * visibleRows;
    const Rint64 rows = CountRows(topLine, topWrapRow, line, wrapRow, cap);
    // The stored distance runs from the target back to the current top, capped at two screens.
    // StepSmoothScroll adds a shrinking share of it to the target.
    smoothScrollDistance = -std::clamp(rows, -cap, cap);
    // Duration is 0.2 s per screen of distance, clamped to 0.05..0.2 s. Example: 20 rows in a
    // 40-row view take 0.1 s.
    smoothScrollDuration = std::clamp(double(std::llabs(smoothScrollDistance)) *
                                          kLongestAnimation / double(visibleRows),
                                      kShortestAnimation, kLongestAnimation);
    smoothScrollNoSync = noSync;
    if (page && !page->IsSynchronizeOn())
        smoothScrollNoSync = 1;
    // When the distance hit the cap, the real distance may be longer, and StepSmoothScroll then
    // squares the remaining fraction so the motion closes in faster.
    smoothScrollFarJump = std::llabs(smoothScrollDistance) == cap ? 1 : 0;
    smoothScrollActive = 1;
    animationTimer.start(kAnimationStepMs, this);
}

// Returns 0 while the animation runs and 1 once it is idle or has finished. Elapsed time is summed
// from the clock deltas between calls.
int REditOrvo::StepSmoothScroll()
{
    if (!smoothScrollActive)
        return 1;
    const Rint64 now = NowMs();
    smoothScrollElapsed += double(now - smoothScrollStartMs) / 1000.0;
    smoothScrollStartMs = now;
    if (smoothScrollElapsed < smoothScrollDuration) {
        // f falls from 1 to 0, and d is the remaining rows from the target, with a fraction.
        // Example: d -4.3 floors to whole -5, and the 0.7 left over becomes 0.7 * rowHeight
        // pixels. Flooring keeps that fraction positive, as the pixel offset must be.
        double f = (smoothScrollDuration - smoothScrollElapsed) / smoothScrollDuration;
        double d = double(smoothScrollDistance) * f;
        if (smoothScrollFarJump)
            d *= f;
        const double whole = std::floor(d);
        Rint64 line = 0;
        int wrap = 0;
        MoveRows(Rint64(whole), smoothScrollLine, smoothScrollWrapRow, &line, &wrap);
        const int pixels = std::min(int(rowHeight * (d - whole)), std::max(rowHeight - 1, 0));
        if (line != topLine || wrap != topWrapRow || pixels != topPixelOffset) {
            // The target is read while the row is set: keep it as it is.
            smoothScrollActive = 0;
            SetTopRow(line, wrap, 0, pixels, smoothScrollNoSync);
            smoothScrollActive = 1;
        }
        return 0;
    }
    // The last step lands exactly on the stored target, with its pixel offset, and then clears the
    // noSync request.
    smoothScrollActive = 0;
    SetTopRow(smoothScrollLine, smoothScrollWrapRow, 0, smoothScrollPixelOffset,
              smoothScrollNoSync);
    smoothScrollNoSync = 0;
    return 1;
}

void REditOrvo::SetHorizontalOffset(int offset)
{
    // A negative maximum is treated as 0. The signed pixel change is emitted as the horizontal
    // part of OnSynchronize, with no noSync option.
    offset = std::clamp(offset, 0, std::max(horizontalMaximum, 0));
    if (offset == horizontalOffset || layoutScrollNotify)
        return;
    const int old = horizontalOffset;
    horizontalOffset = offset;
    update();
    UpdateRuler();
    RestartCaretBlink();
    EmitLayoutScroll();
    UpdateHoverHighlight(1, 0);
    emit OnSynchronize(offset - old, 0, textMode ? 1 : 0);
}

void REditOrvo::ScrollHorizontally(int delta)
{
    // The sum is taken in 64 bits and clamped to int, so a large delta cannot overflow before
    // SetHorizontalOffset clamps it again.
    const Rint64 target = Rint64(horizontalOffset) + delta;
    SetHorizontalOffset(int(std::clamp<Rint64>(target, INT_MIN, INT_MAX)));
}

// Maps the global rectangle into the widget. When the caret's top-left lies inside it, the view
// scrolls the caret out, below the rectangle if more than two rows are free there, otherwise above
// it.
void REditOrvo::KeepCaretClear(int x, int y, int w, int h)
{
    const QPoint topLeft = mapFromGlobal(QPoint(x, y));
    const QPoint bottomRight = mapFromGlobal(QPoint(x + w, y + h));
    QRect caret;
    if (!GetCaretRect(&caret))
        return;
    const int cx = caret.left(), cy = caret.top();
    if (cx < topLeft.x() || cx > bottomRight.x() || cy < topLeft.y() || cy > bottomRight.y())
        return;
    const int rh = std::max(rowHeight, 1);
    if (height() - bottomRight.y() > 2 * rh) {
        // Example: row height 16, rectangle bottom 200, caret top 150 gives n = 50 / 16 + 2 = 5.
        // The top moves back 5 lines and the text slides down past the rectangle. This happens
        // only if that many lines lie above.
        const Rint64 n = (bottomRight.y() - cy) / rh + 2;
        if (n < topLine) {
            SetTopRow(topLine - n, 0);
            return;
        }
    }
    // Moving the top forward slides the caret up above the rectangle, 2 rows beyond its distance
    // from the rectangle's top.
    if (topLeft.y() > 2 * rh)
        SetTopRow(topLine + (cy - topLeft.y()) / rh + 2, 0);
}
