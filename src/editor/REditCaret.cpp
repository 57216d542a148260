// The caret and the selection: moving and clamping the caret, bringing it
// into view, setting and repainting the selection, and following the
// page's edits. Every change leaves as a signal; the page repaints ranges.
#include "editor/REditOrvo.h"
#include "editor/REditViewPage.h"
#include "editor/REditWalk.h"

#include "base/containers/RRangeList.h"
#include "document/RLineIndex.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

int REditOrvo::GetAreaFormat(int area) const
{
    // Text mode always uses format 1; a negative area means the caret's current one, and the right
    // area's format is used only when a right area exists.
    if (textMode)
        return 1;
    if (area < 0)
        area = caretInTextArea;
    return area && rightCellChars > 0 ? rightAreaFormat : leftAreaFormat;
}

void REditOrvo::InvalidateByte(Rint64 address)
{
    InvalidateRange(address, address + 1);
}

void REditOrvo::InvalidateCaretRow()
{
    // caretExtraHeight is passed as the margin, widening the repaint above and below the caret's
    // row.
    InvalidateLineRow(caretLine, caretWrapRow, caretExtraHeight);
}

Rint64 REditOrvo::GetLineStartOfAddress(Rint64 address)
{
    if (textMode && lineIndex) {
        const Rint64 start = lineIndex->GetLineStartOfAddress(address);
        // A negative start, where no line holds the address, becomes 0.
        return start < 0 ? 0 : start;
    }
    const int bpl = std::max(bytesPerLine, 1);
    // Hex mode: rounds down to the row start, e.g. 37 at 16 bytes per line gives 32.
    return address - address % bpl;
}

void REditOrvo::SetCursorPosition(Rint64 address, int digit, int affinity, int area, int scrollMode,
                                  int storePreferred)
{
    // Any caret placement ends auto-indent and asks for the brace match to be found again.
    autoIndentActive = 0;
    matchBracesDirty = 1;
    // In text mode the caret never sits inside the byte-order mark's bytes.
    if (textMode && address < bomLength)
        address = bomLength;
    if (area < 0)
        area = caretInTextArea;
    const int digits = GetDigitsPerByte(GetAreaFormat(area));
    // A digit the area's format does not have falls back to 0.
    if (digit >= digits || digit < 0)
        digit = 0;
    // With two-byte characters shown one digit per byte, an odd address moves up to the next
    // character start, e.g. 5 to 6.
    if (bytesPerChar == 2 && digits == 1 && (address & 1))
        ++address;

    // Old values are kept to detect a change and to repaint the old caret row.
    const Rint64 oldPos = caretPos, oldLine = caretLine;
    const int oldDigit = caretDigit, oldArea = caretInTextArea, oldWrap = caretWrapRow;
    caretPos = address;
    caretDigit = digit;
    caretRowAffinity = affinity;
    caretInTextArea = area;
    // The caret may sit at fileSize, after the last byte, but not beyond; the digit resets at
    // either clamp.
    if (caretPos < 0) {
        caretPos = 0;
        caretDigit = 0;
    } else if (caretPos >= fileSize) {
        caretPos = fileSize;
        caretDigit = 0;
    }
    // The change test below runs after these calls, so it sees any caret line or wrap row they
    // set.
    ResetSelectionAnchor();
    UpdateCaretX(storePreferred != 0);
    StorePositions();

    const bool changed = caretPos != oldPos || caretDigit != oldDigit ||
                         caretInTextArea != oldArea || caretLine != oldLine ||
                         caretWrapRow != oldWrap;
    if (!changed) {
        // Unchanged caret: only the scroll runs, and modes 0 and 5 do nothing at all.
        if (scrollMode != 0 && scrollMode != 5)
            EnsureCaretVisible(RCaretScroll(scrollMode));
        return;
    }
    // Mode 5 repaints and reports the line change only: no scroll, no blink restart and no
    // cursor-move signal.
    if (scrollMode == 5) {
        InvalidateLineRow(oldLine, oldWrap, caretExtraHeight);
        InvalidateCaretRow();
        emit OnLineChanged(oldLine, oldWrap, caretLine, caretWrapRow);
        return;
    }
    // Mode 0 does not scroll; the other modes scroll, and EnsureCaretVisible restarts the blink
    // itself.
    if (scrollMode == 0)
        RestartCaretBlink();
    else
        EnsureCaretVisible(RCaretScroll(scrollMode));
    InvalidateLineRow(oldLine, oldWrap, caretExtraHeight);
    InvalidateCaretRow();
    m_followUntold &= ~kFollowCaret;
    emit OnLineChanged(oldLine, oldWrap, caretLine, caretWrapRow);
    emit OnCursorMove();
}

void REditOrvo::EnsureCaretVisible(RCaretScroll scroll)
{
    ClampCaret();
    const bool text = textMode && lineIndex;
    // A text-mode caret outside the document's lines leaves the view untouched, sideways as well.
    if (text && (caretLine < 0 || caretLine >= std::max<Rint64>(lineIndex->GetLineCount(), 1)))
        return;
    // The mode without the sideways bit.
    const auto mode = RCaretScroll(int(scroll) & 255);
    const Rint64 rows = std::max<Rint64>(visibleRows, 1);

    Rint64 line = 0;
    int wrap = 0, pixels = 0;
    GetScrollTarget(&line, &wrap, &pixels);
    // The count is capped at rows + 1, enough to tell whether the caret lies below the screen.
    const Rint64 distance = CountRows(line, wrap, caretLine, caretWrapRow, rows + 1);
    // A caret on the top row counts as above when that row is partly scrolled out; with 30 rows a
    // distance of 30 is the first row below the screen.
    const bool above = distance < 0 || (distance == 0 && pixels > 0);
    const bool below = distance >= rows;
    if (above || below) {
        // Centring leaves rows / 2 rows above the caret, a caret below ends up on the last row (29
        // back for 30 rows), and one above becomes the top row.
        const bool centre = mode == RCaretScroll::Centre || mode == RCaretScroll::JumpCentre;
        Rint64 back = 0;
        if (centre)
            back = rows / 2;
        else if (below)
            back = rows - 1;
        Rint64 topL = 0;
        int topW = 0;
        // A walk back that hits the document start puts the top at (0, 0); the jump modes set the
        // top at once, the others scroll smoothly.
        if (MoveRows(-back, caretLine, caretWrapRow, &topL, &topW) != 0 || topL < 0) {
            topL = 0;
            topW = 0;
        }
        if (mode == RCaretScroll::JumpNearest || mode == RCaretScroll::JumpCentre)
            SetTopRow(topL, topW);
        else
            SmoothScrollTo(topL, topW, 0);
    }

    // Horizontal: keep the caret (and a selection that starts at it) in view.
    // caretX is the caret's text position, measured by the move.
    double x = caretX;
    double keep = charWidth;
    if (text) {
        // A caret past widestLineWidth passes its rounded-up x to UpdateWidestLine.
        if (x > widestLineWidth)
            UpdateWidestLine(Rint64(std::ceil(x)));
    } else {
        const bool right = caretInTextArea && rightCellChars > 0;
        const int bpl = std::max(bytesPerLine, 1);
        // Hex mode: x comes from the cell table of the caret's area at its column, and keep spans
        // the byte's digits plus one digit, e.g. 3 digit widths for 2 digits.
        x = (right ? rightCellX : leftCellX)[caretPos % bpl];
        keep = (GetDigitsPerByte(GetAreaFormat(-1)) + 1) * digitWidth;
    }
    const double room = width() - addressAreaWidth + 1;
    if (selectionLength > 0 && caretPos == selectionStart) {
        double endX = 0;
        GetAddressPoint(selectionStart + selectionLength, 0, caretInTextArea != 0, &endX, nullptr);
        // The end's point is turned into the same text position as x by removing the address area
        // and adding the horizontal offset.
        endX = endX - addressAreaWidth + horizontalOffset;
        // Never so wide that the caret itself leaves the view.
        if (endX > x)
            keep = std::max(keep, std::min(endX - x, room - 2 * charWidth));
    }
    // The caret stays in view while its position relative to the left edge is at least one
    // character and below visible.
    const double visible = room - keep;
    const double rel = x - horizontalOffset;
    const double cw = charWidth;
    if ((int(scroll) & int(RCaretScroll::LeastSideways)) && minimizeHorizontalScrolling) {
        // Also when the caret is in view: a jump shows as much of the row's
        // start as keeps it there.
        SetHorizontalOffset(int(std::floor(std::min(x - cw, x - visible))));
    } else if (rel < cw) {
        SetHorizontalOffset(int(std::floor(x - cw)));
    } else if (rel >= visible) {
        // Scrolls right just far enough, never past one character before the caret; e.g. visible
        // 790, cw 10, x 1000 gives offset min(990, 210) = 210.
        SetHorizontalOffset(int(std::ceil(std::min(x - cw, x - visible))));
    }
    RestartCaretBlink();
}

void REditOrvo::SetSelection(Rint64 start, Rint64 length, int showStatusMessage,
                             RSelectionShape shape, double left, double right)
{
    // Start is put into 0 to fileSize and the length cut at the end, e.g. fileSize 100, start 90,
    // length 20 gives length 10.
    length = std::max<Rint64>(length, 0);
    start = std::clamp<Rint64>(start, 0, fileSize);
    if (length > fileSize - start)
        length = fileSize - start;
    bool column = false;
    // Column and ExactColumn are always column shapes; StickyColumn follows columnSticky.
    if (shape == RSelectionShape::Column || shape == RSelectionShape::ExactColumn)
        column = true;
    else if (shape == RSelectionShape::StickyColumn)
        column = columnSticky != 0;
    const bool edges = left != kNoColumnEdge && right != kNoColumnEdge;
    const bool wasColumn = IsColumnSelection();
    // Nothing changed: only StorePositions runs and no signal is sent.
    if (start == selectionStart && length == selectionLength && column == wasColumn && !edges) {
        StorePositions();
        return;
    }

    const Rint64 s0 = selectionStart, e0 = selectionStart + selectionLength;
    const Rint64 s1 = start, e1 = start + length;
    if (column) {
        double l = 0, r = 0;
        if (edges) {
            l = left;
            r = right;
            // Only Column snaps in text mode, to the nearest character edge and not left of
            // textLeftMargin; with charWidth 8, 13 becomes floor(17 / 8) * 8 = 16.
            if (shape == RSelectionShape::Column && textMode && charWidth > 0) {
                auto snap = [this](double v) {
                    v = std::floor((v + charWidth / 2) / charWidth) * charWidth;
                    return std::max(v, textLeftMargin);
                };
                l = snap(l);
                r = snap(r);
            }
        } else if (textMode && lineIndex) {
            GetColumnOfAddress(s1, 0, false, &l);
            GetColumnOfAddress(e1, 0, false, &r);
        } else {
            const int bpl = std::max(bytesPerLine, 1);
            l = double(s1 % bpl);
            r = double(e1 % bpl);
            // An end column of 0 means the range ends at a row end, so it is taken as the full
            // row, e.g. 16.
            if (r == 0)
                r = bpl;
        }
        // Left is the smaller edge and the width absolute, so the edges may come in either order.
        const double colLeft = std::min(l, r), colWidth = std::fabs(r - l);
        if (wasColumn && s1 == s0 && e1 == e0 && colLeft == columnSelectionStart &&
            colWidth == columnSelectionWidth)
            return;
        // Column selections repaint the whole new and old ranges.
        emit OnInvalidateRange(s1, e1, 0, 0);
        emit OnInvalidateRange(s0, e0, 0, 0);
        selectionStart = s1;
        selectionLength = length;
        columnSelectionStart = colLeft;
        columnSelectionWidth = colWidth;
        ClearAutoHighlight(true);
    } else {
        if (wasColumn)
            emit OnInvalidateRange(s0, e0, 0, 0);
        // What changed only: between the starts (cut at the end of the range
        // that starts first), then between the ends, or the whole later range
        // when the two do not meet.
        const Rint64 firstEnd = s0 <= s1 ? e0 : e1;
        // Worked case: old 10 to 20, new 15 to 30 repaints 10 to 15, then 20 to 30; old 10 to 20,
        // new 40 to 50 do not meet, so 10 to 20 then 40 to 50.
        emit OnInvalidateRange(std::min(s0, s1), std::min(std::max(s0, s1), firstEnd), 0, 0);
        if (s1 <= e0 && s0 <= e1)
            emit OnInvalidateRange(std::min(e0, e1), std::max(e0, e1), 0, 0);
        else if (s1 > s0)
            emit OnInvalidateRange(s1, e1, 0, 0);
        else
            emit OnInvalidateRange(s0, e0, 0, 0);
        selectionStart = s1;
        selectionLength = length;
        // -1 in both fields marks a stream selection.
        columnSelectionStart = -1;
        columnSelectionWidth = -1;
        UpdateSelectionHighlight();
    }
    // Brace match ranges are repainted, freed and marked for a new search.
    if (matchBraceRanges) {
        InvalidateBraceRanges();
        delete matchBraceRanges;
        matchBraceRanges = nullptr;
        matchBracesDirty = 1;
    }
    ResetSelectionAnchor();
    StorePositions();
    m_followUntold &= ~kFollowSelection;
    emit OnSelect(showStatusMessage);
}

void REditOrvo::SelectCaretByte()
{
    SetSelection(caretPos, 1, 1, RSelectionShape::Stream);
}

void REditOrvo::SwitchCaretArea(int scrollMode)
{
    // Only with a right area: toggles the area at the same address and digit, storing the
    // preferred x.
    if (rightCellChars > 0)
        SetCursorPosition(caretPos, caretDigit, caretRowAffinity, caretInTextArea ? 0 : 1,
                          scrollMode, 1);
}

void REditOrvo::ReadRowBytes(Rint64 position, int count, uint8_t *to)
{
    constexpr int kBlock = 4096;
    // Without an active block, or for reads over 4096 bytes, the page is read directly.
    if (!m_readBlockActive || count > kBlock) {
        if (page)
            page->EditorGetHexData(Ruint64(position), count, to, nullptr, nullptr);
        return;
    }
    if (position < m_readBlockStart || position + count > m_readBlockStart + m_readBlockLength) {
        // A block around the position: walks go both ways from the caret.
        const Rint64 from = std::max<Rint64>(0, position - kBlock / 4);
        const int length = int(std::min<Rint64>(kBlock, std::max<Rint64>(fileSize - from, 0)));
        // A request reaching past the block, near the file end, is read directly instead.
        if (position + count > from + length) {
            if (page)
                page->EditorGetHexData(Ruint64(position), count, to, nullptr, nullptr);
            return;
        }
        // The buffer always holds a full block, though fewer bytes may be valid.
        m_readBlock.resize(size_t(kBlock));
        if (page)
            page->EditorGetHexData(Ruint64(from), length, m_readBlock.data(), nullptr, nullptr);
        m_readBlockStart = from;
        m_readBlockLength = length;
    }
    std::memcpy(to, m_readBlock.data() + (position - m_readBlockStart), size_t(count));
}

bool REditOrvo::GetCaretTextX(Rint64 address, Rint64 line, int wrapRow, double *x,
                              int *visualColumn)
{
    Rint64 start = 0, text = 0;
    int lf = 0;
    if (!lineIndex || !GetRowText(line, wrapRow, &start, &text, &lf))
        return false;
    // The target is held within the row's text, start to start + text.
    const Rint64 target = start + std::clamp<Rint64>(address - start, 0, text);
    CaretXCache key;
    key.valid = true;
    key.line = line;
    key.wrapRow = wrapRow;
    key.rowStart = start;
    key.epoch = m_highlightEpoch.load();
    key.tabPixels = tabWidthPixels;
    key.charWidth = charWidth;
    key.margin = textLeftMargin;
    key.measure = m_measure.get();
    key.charSet = charSet;
    key.lineIndex = lineIndex;
    key.bomLength = bomLength;
    const CaretXCache &c = m_caretX;
    // The cache applies only when every input to the measure matches and its address lies within
    // the row.
    const bool same =
        c.valid && c.line == key.line && c.wrapRow == key.wrapRow && c.rowStart == key.rowStart &&
        c.epoch == key.epoch && c.tabPixels == key.tabPixels && c.charWidth == key.charWidth &&
        c.margin == key.margin && c.measure == key.measure && c.charSet == key.charSet &&
        c.lineIndex == key.lineIndex && c.bomLength == key.bomLength && c.address <= start + text;
    const double cw = std::max(charWidth, 1.0);
    auto columns = [cw](const Cluster &cl) { return cl.tab ? cl.width / cw : 1.0; };
    double endX = textLeftMargin, column = 0;
    bool done = false;
    if (same && c.address > target) {
        // Back: without a tab between, widths do not depend on where they
        // start.
        double width = 0, count = 0;
        bool tab = false;
        // Walks the clusters from the target to the cached address, stopping at a tab or a
        // zero-count cluster, and subtracts their summed widths and count.
        WalkRow(target, c.address - target, [&](const Cluster &cl) {
            if (!cl.count)
                return false;
            if (cl.tab) {
                tab = true;
                return false;
            }
            width += cl.width;
            count += 1;
            return true;
        });
        if (!tab) {
            endX = c.x - width;
            column = c.column - count;
            done = true;
        }
    }
    if (!done) {
        Rint64 from = start;
        double x0 = textLeftMargin;
        // Otherwise the walk runs forward from the row start, or from the cached point when it
        // lies before the target.
        if (same && c.address <= target) {
            from = c.address;
            x0 = c.x;
            column = c.column;
        }
        endX = x0;
        WalkRow(
            from, target - from,
            [&](const Cluster &cl) {
                // A cluster with count zero gives the end x and stops the walk.
                if (!cl.count) {
                    endX = cl.x;
                    return false;
                }
                // A tab counts its width in character widths, any other cluster one column; a
                // 32-pixel tab at width 8 is 4 columns.
                column += columns(cl);
                return true;
            },
            x0);
    }
    key.address = target;
    key.x = endX;
    key.column = column;
    m_caretX = key;
    *x = endX;
    if (visualColumn)
        *visualColumn = fixedPitchDigits ? int(std::min<double>(column, INT_MAX)) : -1;
    return true;
}
