// Addresses and pixels, both ways: where a byte, a digit or a character is
// drawn, where the caret lies, and which address a point shows.
//
// Text rows are measured as they are painted, character cluster by cluster,
// but never whole: a row is read and decoded in bounded pieces, and every
// measurement stops once it has passed the x or the address it looks for.
#include "editor/REditOrvo.h"
#include "editor/REditViewPage.h"

#include "document/RLineIndex.h"
#include "editor/REditMeasure.h"
#include "editor/REditWalk.h"

#include <QTextBoundaryFinder>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// Gives the distance from x to the next tab stop; stops lie every tabWidthPixels from
// textLeftMargin. With stops of 32, a margin of 4 and x = 20, into is 16 and the tab is 16 wide;
// at x = 36, into is 0 and the tab takes a full 32.
double REditOrvo::TabWidth(double x) const
{
    // At least one pixel, so fmod never divides by a zero stop width.
    const double stop = std::max(tabWidthPixels, 1);
    double into = std::fmod(x - textLeftMargin, stop);
    // fmod keeps the sign of x - margin. Left of the margin, x - margin = -5 with stops of 32
    // gives 27, so the tab is 5 wide and ends on the margin.
    if (into < 0)
        into += stop;
    // x sums the widths before it: a hair short of a stop is on the stop,
    // and the tab then reaches the next one.
    if (stop - into < 1e-6)
        into = 0;
    return stop - into;
}

// Gives the advance of one cluster drawn at x. Every branch but the tab subtracts glyphOffset. A
// soft hyphen is measured as '-', and a cluster that is not printable takes the width of U+00AC in
// place of its own glyphs.
double REditOrvo::ClusterWidth(const char16_t *units, int count, double x)
{
    if (count == 1 && units[0] >= 0x20 && units[0] < 0x7F)
        return m_measure->Advance(units[0]) - glyphOffset; // plain ASCII, the common case
    if (count == 1 && units[0] == u'\t')
        return TabWidth(x);
    if (count == 1 && units[0] == 0x00AD)
        return m_measure->Advance(u'-') - glyphOffset;
    if (!IsPrintableCluster(units, count, false))
        return m_measure->Advance(char16_t(0x00AC)) - glyphOffset;
    return m_measure->Advance(units, count) - glyphOffset;
}

// A cell of one character per byte is charWidth wide; a wider cell is measured in digitWidth.
double REditOrvo::GetCellWidth(bool rightArea) const
{
    const int n = rightArea ? rightCellChars : leftCellChars;
    return n == 1 ? charWidth : digitWidth;
}

// Gives where a row's text starts and how many bytes it has without its line feed, which lf
// returns. On the row at address 0 the byte-order mark is skipped, capped by the text so t stays
// non-negative. With a row of 10 bytes, lf 2 and a 3-byte mark: t = 8, then s = 3 and t = 5.
bool REditOrvo::GetRowText(Rint64 line, int wrapRow, Rint64 *start, Rint64 *text, int *lineFeed)
{
    if (!lineIndex)
        return false;
    Rint64 s = lineIndex->GetRowStart(line, wrapRow);
    int lf = 0;
    const Rint64 length = lineIndex->GetRowLength(line, wrapRow, &lf);
    if (s < 0 || length < 0)
        return false;
    Rint64 t = std::max<Rint64>(length - lf, 0);
    if (s == 0 && bomLength > 0) {
        const Rint64 skip = std::min<Rint64>(bomLength, t);
        s += skip;
        t -= skip;
    }
    *start = s;
    *text = t;
    *lineFeed = lf;
    return true;
}

// Gives the pixel x of an address within a row, and the number of screen columns before it. The
// address is clamped to the row's text, so one before the row gives the row's start and one past
// it gives its end. The walk stops at the limit, and its empty end cluster supplies the x.
bool REditOrvo::GetTextPositionX(Rint64 address, Rint64 line, int wrapRow, double *x,
                                 int *visualColumn)
{
    if (!lineIndex)
        return false;
    Rint64 start = 0, text = 0;
    int lf = 0;
    if (!GetRowText(line, wrapRow, &start, &text, &lf))
        return false;
    // end starts at the margin, so a walk that yields no clusters still leaves a sensible x.
    const Rint64 limit = std::clamp<Rint64>(address - start, 0, text);
    double column = 0;
    double end = textLeftMargin;
    // A tab of width 30 with cells of 8 counts round(3.75) = 4 columns; one narrower than half a
    // cell still counts 1.
    WalkRow(start, limit, [&](const Cluster &c) {
        if (!c.count) {
            end = c.x;
            return false;
        }
        // Tab stops lie on whole pixels, a little short of whole cells: a
        // tab counts the cells it covers on screen.
        column += c.tab ? std::max(1.0, std::round(c.width / std::max(charWidth, 1.0))) : 1;
        return true;
    });
    if (x)
        *x = end;
    if (visualColumn)
        *visualColumn = fixedPitchDigits ? int(std::min<double>(column, INT_MAX)) : -1;
    return true;
}

// Gives the address shown at pixel x on a row. A line above the document clamps to the first row;
// one past the end clamps to the last wrap row of the last line, and farRight then makes the
// result that row's end. An empty index answers address 0 at the margin.
bool REditOrvo::TextXToAddress(int x, Rint64 line, int wrapRow, Rint64 *address, double *cellX,
                               bool *atRowEnd, bool within)
{
    if (!lineIndex)
        return false;
    const Rint64 count = lineIndex->GetLineCount();
    if (count <= 0) {
        if (address)
            *address = 0;
        if (cellX)
            *cellX = textLeftMargin;
        if (atRowEnd)
            *atRowEnd = false;
        return true;
    }
    bool farRight = false;
    if (line < 0) {
        line = 0;
        wrapRow = 0;
    } else if (line >= count) {
        line = count - 1;
        wrapRow = std::max(LineRowCount(line) - 1, 0);
        farRight = true;
    }
    Rint64 start = 0, text = 0;
    int lf = 0;
    if (!GetRowText(line, wrapRow, &start, &text, &lf))
        return false;
    Rint64 found = start + text;
    double foundX = textLeftMargin;
    bool end = true;
    // A cluster is chosen once x is left of its middle, or of its right edge when within is set.
    // For a cluster at 10 that is 8 wide, x = 13 picks it (10 + 4 > 13), while x = 15 goes on to
    // the next one.
    WalkRow(start, text, [&](const Cluster &c) {
        if (!c.count) {
            foundX = c.x;
            return false;
        }
        if (!farRight && c.x + (within ? c.width : c.width / 2) > x) {
            found = start + c.offset;
            foundX = c.x;
            end = false;
            return false;
        }
        return true;
    });
    if (address)
        *address = found;
    if (cellX)
        *cellX = foundX;
    // The end of a row without a line feed is a wrap point; the caller uses this to keep the caret
    // on this row rather than the next.
    if (atRowEnd)
        *atRowEnd = end && lf == 0;
    return true;
}

// Gives the address of a visual column in a line, walking every wrap row of it in turn.
// Fixed-pitch characters count 1 each. Tabs, and every cluster under proportional digits, count
// their width in cells.
bool REditOrvo::DisplayColumnToAddress(Rint64 line, Rint64 column, Rint64 *address)
{
    if (!lineIndex || line < 0 || line >= lineIndex->GetLineCount())
        return false;
    // Counted in characters, not pixels, as GetTextPositionX counts them:
    // a glyph a little wider or narrower than the cell does not shift the
    // column.
    const double cellWidth = std::max(charWidth, 1.0);
    double counted = 0;
    Rint64 found = -1, rowEnd = lineIndex->GetLineStart(line);
    const int rows = std::max(LineRowCount(line), 1);
    for (int w = 0; w < rows && found < 0; ++w) {
        Rint64 start = 0, text = 0;
        int lf = 0;
        if (!GetRowText(line, w, &start, &text, &lf))
            return false;
        rowEnd = start + text;
        WalkRow(start, text, [&](const Cluster &c) {
            if (!c.count)
                return false;
            // The half rounds to the nearest cluster start. With fixed pitch and column 3, counts
            // of 0, 1 and 2 pass, and at 3, 3.5 > 3 picks the fourth cluster.
            if (counted + 0.5 > double(column)) {
                found = start + c.offset;
                return false;
            }
            counted += c.tab || !fixedPitchDigits ? c.width / cellWidth : 1;
            return true;
        });
    }
    *address = found >= 0 ? found : rowEnd;
    return true;
}

bool REditOrvo::GetLineColumnOfAddress(Rint64 address, bool preferRowEnd, Rint64 *line,
                                       int *wrapRow, Rint64 *column)
{
    if (!(textMode && lineIndex)) {
        const int bpl = std::max(bytesPerLine, 1);
        *line = address / bpl;
        *wrapRow = 0;
        *column = address % bpl;
        return address >= 0;
    }
    Rint64 l = -1;
    int w = 0;
    // An address no row holds is accepted only as the document's end, exactly the end of the last
    // row, or as 0 in an empty document.
    if (GetRowOfAddress(address, &l, &w) < 0 || l < 0) {
        // The end of the document belongs to the last row.
        const Rint64 count = lineIndex->GetLineCount();
        if (count <= 0 || address <= 0) {
            if (address != 0)
                return false;
            *line = 0;
            *wrapRow = 0;
            *column = 0;
            return true;
        }
        l = count - 1;
        w = std::max(LineRowCount(l) - 1, 0);
        const Rint64 start = lineIndex->GetRowStart(l, w);
        const Rint64 length = lineIndex->GetRowLength(l, w);
        if (start < 0 || length < 0 || address != start + length)
            return false;
    }
    Rint64 rowStart = lineIndex->GetRowStart(l, w);
    // With preferRowEnd, an address at the start of a wrap row is taken as the end of the row
    // before it, so its column equals that row's length.
    if (preferRowEnd && w > 0 && address == rowStart) {
        --w;
        rowStart = lineIndex->GetRowStart(l, w);
    }
    if (rowStart < 0)
        return false;
    *line = l;
    *wrapRow = w;
    *column = address - rowStart;
    return true;
}

// Gives the pixel point of an address and digit, and whether it is visible: its row must be on
// screen and x must lie between the address area and the view's width. x and y are filled even
// when it is not visible.
bool REditOrvo::GetAddressPoint(Rint64 address, int digit, bool rightArea, double *x, int *y)
{
    Rint64 line = 0, column = 0, row = 0;
    int wrap = 0;
    if (!GetLineColumnOfAddress(address, false, &line, &wrap, &column))
        return false;
    double cx = 0;
    bool onScreen = FindRowOfLine(line, wrap, &row);
    if (textMode && lineIndex) {
        if (!GetTextPositionX(address, line, wrap, &cx))
            return false;
    } else {
        // A column equal to bytesPerLine is the end of the row; the cell arrays hold one more
        // entry than a row has bytes. Digit 1 of a cell at 60, with digitWidth 7, lies at 67.
        if (column < 0 || column > bytesPerLine)
            return false;
        const double *cells = rightArea && rightCellChars > 0 ? rightCellX : leftCellX;
        cx = digit * GetCellWidth(rightArea) + cells[column];
    }
    cx += addressAreaWidth - horizontalOffset;
    if (x)
        *x = cx;
    if (y)
        *y = RowToY(row);
    return onScreen && cx >= addressAreaWidth && cx < width();
}

// Gives the address a row starts at and the address's column: a byte index in hex mode (37 with 16
// bytes a line gives column 5 and returns 32), or a pixel x in text mode.
Rint64 REditOrvo::GetColumnOfAddress(Rint64 address, int digit, bool rightArea, double *column)
{
    if (!(textMode && lineIndex)) {
        const int bpl = std::max(bytesPerLine, 1);
        if (column)
            *column = double(address % bpl);
        return address - address % bpl;
    }
    (void)digit;
    (void)rightArea;
    Rint64 line = 0, col = 0;
    int wrap = 0;
    double x = 0;
    if (!GetLineColumnOfAddress(address, false, &line, &wrap, &col) ||
        !GetTextPositionX(address, line, wrap, &x))
        return -1;
    if (column)
        *column = x;
    return address - col;
}

// In hex mode the column is a byte index. In text mode it is a pixel x, clamped to int before the
// hit test.
Rint64 REditOrvo::ColumnToAddress(Rint64 line, int wrapRow, double column)
{
    if (!(textMode && lineIndex))
        return line * bytesPerLine + Rint64(column);
    Rint64 address = -1;
    const double x = std::clamp(column, double(INT_MIN), double(INT_MAX));
    if (!TextXToAddress(int(x), line, wrapRow, &address))
        return -1;
    return address;
}

// Finds the bytes of one row whose clusters fall inside a column band from left to left + width,
// with a pixel of slack on each side. The row comes from the caller's buffer, not the page. Tabs
// cut by the band's edges record, in cells, how much of them lies before and after each edge.
void REditOrvo::GetTextColumnRange(const uint8_t *bytes, int length, int lineFeedLength,
                                   int *start, double left, double width, int *count,
                                   REditColumnTabs *tabs)
{
    const int text = std::max(length - std::max(lineFeedLength, 0), 0);
    const double from = left - 1;
    const double to = left + width + 1;
    const double columnWidth = std::max(charWidth, 1.0);
    auto columns = [&](double pixels) { return int(std::lround(pixels / columnWidth)); };
    if (tabs)
        *tabs = REditColumnTabs();
    int first = -1, end = text;
    double rowEnd = textLeftMargin;
    WalkBytes([&](Rint64 pos, int n, uint8_t *out) { std::memcpy(out, bytes + pos, size_t(n)); },
              text, [&](const Cluster &c) {
                  if (!c.count) {
                      rowEnd = c.x;
                      return false;
                  }
                  const double right = c.x + c.width;
                  if (first < 0) {
                      // A tab cut by the left edge, at x = 72 and 24 wide, with left = 80 and
                      // cells of 8: one cell lies before the edge and two after it.
                      if (c.x >= from) {
                          first = int(c.offset);
                      } else if (c.tab && right > left && tabs) {
                          tabs->leftBefore = columns(left - c.x);
                          tabs->leftAfter = columns(right - left);
                      }
                  }
                  // The first cluster whose right edge passes the band's end ends the range and is
                  // left out, even the first cluster inside the band.
                  if (first >= 0 && right > to) {
                      end = int(c.offset);
                      if (c.tab && c.x < left + width && tabs) {
                          tabs->rightBefore = columns(left + width - c.x);
                          tabs->rightAfter = columns(right - left - width);
                      }
                      return false;
                  }
                  return true;
              });
    // With a row ending at x = 40, left = 80 and cells of 8, shortColumns is 5 and the range is
    // empty at the row's end.
    if (first < 0) {
        // The row ends before the range.
        first = text;
        end = text;
        if (tabs)
            tabs->shortColumns = std::max(columns(left - rowEnd), 0);
    }
    *start = first;
    *count = std::max(end - first, 0);
}

// Gives the first and last rows a column band covers. In text mode these are the rows of the
// selection's start and end, where an end at a wrap row's start stays on the row before it. In hex
// mode left and width are byte columns.
bool REditOrvo::GetColumnSelectionRows(double left, double width, Rint64 *firstLine,
                                       int *firstWrap, Rint64 *lastLine, int *lastWrap)
{
    const Rint64 endAddress = selectionStart + selectionLength;
    *firstWrap = *lastWrap = 0;
    if (textMode && lineIndex) {
        Rint64 column = 0;
        return GetLineColumnOfAddress(selectionStart, false, firstLine, firstWrap, &column) &&
               GetLineColumnOfAddress(endAddress, true, lastLine, lastWrap, &column);
    }
    const int bpl = std::max(bytesPerLine, 1);
    *firstLine = selectionStart / bpl;
    *lastLine = endAddress / bpl;
    // A first row the column does not reach, and a last row whose column
    // starts at or after the selection's end, hold nothing.
    if (selectionStart % bpl >= left + width)
        ++*firstLine;
    if (*lastLine * bpl + Rint64(left) >= endAddress)
        --*lastLine;
    return *lastLine >= *firstLine;
}

// Walks the rows of a column band. Step 10 starts at the first row and 11 at the last; 12 moves
// down and any other step moves up. Each step yields that row's byte range. Without a left and
// width, the view's stored band is used.
bool REditOrvo::NextColumnSelectionRow(int step, REditColumnIterator *state, Rint64 *position,
                                       Rint64 *length, double left, double width)
{
    if (left == -1 && width == -1) {
        left = columnSelectionStart;
        width = columnSelectionWidth;
    }
    const bool text = textMode && lineIndex;
    Rint64 line = state->line;
    int wrap = state->wrapRow;
    if (step == 10 || step == 11) {
        if (!GetColumnSelectionRows(left, width, &state->firstLine, &state->firstWrap,
                                    &state->lastLine, &state->lastWrap)) {
            // lastLine -1 marks an empty band, so the steps that follow fail at once.
            state->lastLine = -1;
            return false;
        }
        line = step == 10 ? state->firstLine : state->lastLine;
        wrap = step == 10 ? state->firstWrap : state->lastWrap;
    } else {
        // A nonzero MoveRows result, or a row outside the band's first and last rows, ends the
        // walk.
        if (state->lastLine < 0 || MoveRows(step == 12 ? 1 : -1, line, wrap, &line, &wrap) != 0)
            return false;
        const bool beforeFirst = line < state->firstLine ||
                                 (line == state->firstLine && wrap < state->firstWrap);
        const bool afterLast =
            line > state->lastLine || (line == state->lastLine && wrap > state->lastWrap);
        if (beforeFirst || afterLast)
            return false;
    }
    state->line = line;
    state->wrapRow = wrap;
    if (!text) {
        *position = line * bytesPerLine + Rint64(left);
        *length = Rint64(width);
        return true;
    }
    return ColumnRangeOfRow(line, wrap, left, width, position, length, &state->tabs);
}

// Reads one row's bytes from the page into rowBytes and converts the band into that row's byte
// range. The byte-order mark is skipped as GetRowText skips it. The line feed stays in the bytes,
// but GetTextColumnRange leaves it out. Without a page the row reads as zeros.
bool REditOrvo::ColumnRangeOfRow(Rint64 line, int wrapRow, double left, double width,
                                 Rint64 *position, Rint64 *length, REditColumnTabs *tabs)
{
    if (!lineIndex)
        return false;
    Rint64 rowStart = lineIndex->GetRowStart(line, wrapRow);
    int lf = 0;
    Rint64 rowLength = lineIndex->GetRowLength(line, wrapRow, &lf);
    if (rowStart < 0 || rowLength < 0)
        return false;
    // The byte-order mark before the first row is no column.
    if (rowStart == 0 && bomLength > 0) {
        const Rint64 skip = std::min<Rint64>(bomLength, std::max<Rint64>(rowLength - lf, 0));
        rowStart += skip;
        rowLength -= skip;
    }
    // The length is capped so the row buffers stay within int.
    const int n = int(std::min<Rint64>(rowLength, INT_MAX / 2));
    EnsureRowBuffers(n);
    std::memset(rowBytes, 0, size_t(n));
    if (page)
        page->EditorGetHexData(Ruint64(rowStart), n, rowBytes, nullptr, nullptr);
    int start = 0, count = 0;
    GetTextColumnRange(rowBytes, n, lf, &start, left, width, &count, tabs);
    *position = rowStart + start;
    *length = count;
    return true;
}

// Gives the byte and digit under x among one area's cells. cellX holds bytesPerLine + 1 starts,
// and cellX[i + 1] is where cell i ends. It fails when x lies past the last cell's end.
bool REditOrvo::HitTestCells(double x, Rint64 *address, int *digit, Rint64 row,
                             double cellWidth, const double *cellX, int cellChars)
{
    const int n = bytesPerLine;
    if (n <= 0 || cellChars <= 0)
        return false;
    // First cell whose end (the next cell's start) lies right of x.
    const double *end = std::upper_bound(cellX + 1, cellX + n + 1, x);
    if (end == cellX + n + 1)
        return false;
    const int i = int(end - cellX) - 1;
    *address = row * n + i;
    // A digit can come out negative left of the first cell; HitTest raises it to 0.
    int d = cellWidth > 0 ? int(std::floor((x - cellX[i]) / cellWidth)) : 0;
    // Two-digit cells of width 7 at 100 and 121, with spaceWidth 7 (a gap limit of about 4.67): x
    // = 116 keeps digit 1 of the first cell, while x = 118 is 3 away and moves to the next cell's
    // digit 0.
    if (d >= cellChars) {
        // In the gap after the cell: the next cell when it is near, else
        // this cell's last digit. The last cell of a row keeps the point.
        if (i + 1 < n && cellX[i + 1] - x <= spaceWidth / 1.5) {
            *address += 1;
            d = 0;
        } else {
            d = cellChars - 1;
        }
    }
    *digit = d;
    return true;
}

// Gives the address, digit, area (0 left, 1 right) and affinity under a widget point. Points
// outside the widget count only while a drag has moved. In text mode the affinity is 1 at the end
// of a wrapped row.
bool REditOrvo::HitTest(int x, int y, Rint64 *address, int *digit, int *area, int *affinity)
{
    if (!dragMoved && (x < 0 || y < 0 || x >= width() || y >= height()))
        return false;
    Rint64 line = -1;
    int wrap = 0;
    GetRowLine(YToRow(y), &line, &wrap);
    if (line < 0)
        return false;
    Rint64 a = 0;
    int d = 0, ar = 0, aff = 0;
    if (textMode && lineIndex) {
        bool atEnd = false;
        const Rint64 cx = Rint64(x) + horizontalOffset - addressAreaWidth;
        if (!TextXToAddress(int(std::clamp<Rint64>(cx, INT_MIN, INT_MAX)), line, wrap, &a,
                            nullptr, &atEnd))
            return false;
        aff = atEnd ? 1 : 0;
    } else if (x < addressAreaWidth) {
        // A point in the address column takes the row's first byte.
        a = line * bytesPerLine;
    } else {
        const double g = double(x) + horizontalOffset - addressAreaWidth;
        if (HitTestCells(g, &a, &d, line, GetCellWidth(false), leftCellX, leftCellChars)) {
            ar = 0;
        } else if (rightCellChars >= 1 &&
                   HitTestCells(g, &a, &d, line, GetCellWidth(true), rightCellX, rightCellChars)) {
            ar = 1;
        } else {
            return false;
        }
    }
    // The result is clamped to the document, from 0 to fileSize, where the digit is reset to 0.
    if (a < 0) {
        a = 0;
        d = 0;
    } else if (a > fileSize) {
        a = fileSize;
        d = 0;
    }
    if (d < 0)
        d = 0;
    *address = a;
    *digit = d;
    *area = ar;
    if (affinity)
        *affinity = aff;
    return true;
}

// Gives the caret's rectangle in widget pixels. When the caret's row is off screen but next to a
// visible one, y is placed one row above the next row or one row below the previous one.
bool REditOrvo::GetCaretRect(QRect *rect)
{
    // No rectangle for a caret on a line the index does not know.
    if (textMode && lineIndex && (caretLine < 0 || caretLine >= lineIndex->GetLineCount()))
        return false;
    Rint64 row = 0;
    int y = 0;
    if (FindRowOfLine(caretLine, caretWrapRow, &row)) {
        y = RowToY(row);
    } else {
        Rint64 line = 0;
        int wrap = 0;
        MoveRows(1, caretLine, caretWrapRow, &line, &wrap);
        if ((line != caretLine || wrap != caretWrapRow) && FindRowOfLine(line, wrap, &row)) {
            y = RowToY(row) - rowHeight;
        } else if (MoveRows(-1, caretLine, caretWrapRow, &line, &wrap) == 0 &&
                   FindRowOfLine(line, wrap, &row)) {
            y = RowToY(row) + rowHeight;
        } else {
            return false;
        }
    }
    const double fx = addressAreaWidth + caretX - horizontalOffset;
    // Only the block caret, shape 5, rounds its x; the others floor it.
    const int x = caretShape == 5 ? int(std::lround(fx)) : int(std::floor(fx));
    if (x < addressAreaWidth || x > width())
        return false;
    const int h = rowHeight;
    const int e = caretExtraHeight;
    const int dw = int(digitWidth);
    QPoint topLeft, bottomRight;
    // QRect's corners are inclusive. Shape 0 is a 1-pixel bar and shapes 1 and 2 are 2 pixels
    // wide; 4 is a 2-pixel underline and 5 a block, both digitWidth wide; any other shape is a
    // 3-pixel bar. The bars reach caretExtraHeight above and below the row.
    switch (caretShape) {
    case 0:
        topLeft = {x, y - e};
        bottomRight = {x, y + h + e - 1};
        break;
    case 1:
    case 2:
        topLeft = {x, y - e};
        bottomRight = {x + 1, y + h + e - 1};
        break;
    case 4:
        topLeft = {x, y + h - 1};
        bottomRight = {x + dw - 1, y + h};
        break;
    case 5:
        topLeft = {x, y};
        bottomRight = {x + dw - 1, y + h - 1};
        break;
    default:
        topLeft = {x, y - e};
        bottomRight = {x + 2, y + h + e - 1};
        break;
    }
    if (rect)
        *rect = QRect(topLeft, bottomRight);
    return true;
}

// Repaints only the caret's area, and does nothing when it has none.
void REditOrvo::UpdateCaretRect()
{
    QRect r;
    if (GetCaretRect(&r))
        update(r);
}

void REditOrvo::GetLastPosition(Rint64 *line, int *wrapRow)
{
    if (textMode && lineIndex) {
        *line = std::max<Rint64>(lineIndex->GetLineCount() - 1, 0);
        *wrapRow = std::max(LineRowCount(*line) - 1, 0);
    } else {
        *line = std::max<Rint64>(hexRowCount - 1, 0);
        *wrapRow = 0;
    }
}

// The caret blinks only in an active view that has focus; otherwise it is hidden. Setting the same
// value again changes nothing.
void REditOrvo::SetViewActive(int active)
{
    if (active == viewActive)
        return;
    viewActive = active;
    if (active && hasFocus())
        RestartCaretBlink();
    else
        HideCaret();
}

void REditOrvo::UpdateRuler()
{
    if (ruler)
        ruler->update();
}
