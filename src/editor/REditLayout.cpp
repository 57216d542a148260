// Font metrics and the column layout of the editor view: cell positions of
// both areas, the address column's width, row geometry, the horizontal range
// and the automatic bytes per line.
#include "editor/REditOrvo.h"

#include "document/RCharSet.h"
#include "document/RLineIndex.h"
#include "editor/REditMeasure.h"

#include <QtGlobal>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {
// The automatic fit runs once at a time for the whole program: setting bytes
// per line re-lays out, which may ask for the fit again.
bool g_autoFitRunning = false;
// Rows longer than this are measured up to it and estimated beyond.
constexpr Rint64 kMeasureRowBytes = 1024;
} // namespace

void REditOrvo::SetMeasure(REditMeasure *measure)
{
    // Takes ownership of the measure and falls back to a default REditMeasure when given null.
    // Clearing widestLineWidth makes ComputeHorizontalMaximum measure the longest line again with
    // the new font.
    m_measure.reset(measure ? measure : new REditMeasure);
    m_measure->SetFont(font());
    widestLineWidth = 0;
    // Kept at least 1 so that height() / rowHeight in UpdateGeometry never divides by zero.
    rowHeight = std::max(1, m_measure->Height() + lineSpacingExtra);
    UpdateFontMetrics();
    UpdateGeometry();
}

// Fills cells[0..bytesPerLine], so cells must hold bytesPerLine + 1 entries; the last one is the x
// after the final cell. n is the number of characters per cell: 1 uses charWidth, and larger
// values use digitWidth.
void REditOrvo::LayoutArea(int n, double *cells, double x0, double *areaEnd)
{
    const double w = n == 1 ? charWidth : digitWidth;
    // An area with no characters per cell collapses every cell onto x0 and has zero width.
    if (n <= 0) {
        for (int i = 0; i <= bytesPerLine; ++i)
            cells[i] = x0;
        *areaEnd = x0;
        return;
    }
    const double halfSpace = std::ceil(spaceWidth / 2);
    double x = x0;
    if (n >= 2)
        x += halfSpace;
    bool gapAfterLast = false;
    for (int i = 0; i < bytesPerLine; ++i) {
        cells[i] = x;
        gapAfterLast = false;
        if (n == 1) {
            // With two-byte characters, each odd byte shares the x of the even byte before it, so
            // one character cell covers both bytes.
            if (!(bytesPerChar == 2 && (i & 1)))
                x += w;
        } else {
            x += n * w;
            if (groupSize > 0 && (i + 1) % groupSize == 0) {
                x += spaceWidth;
                gapAfterLast = true;
            }
        }
    }
    // Example: n = 2, digitWidth = 8, spaceWidth = 8, groupSize = 4, bytesPerLine = 4, x0 = 0.
    // Then halfSpace = 4 and the cells start at 4, 20, 36 and 52. The end is 68 + 8 = 76, and
    // areaEnd = 76 - 8 + 4 = 72.
    cells[bytesPerLine] = x;
    if (n >= 2)
        // The trailing gap becomes a half-space margin; without groups there
        // is no gap to take back, only the margin to add.
        *areaEnd = (gapAfterLast ? x - spaceWidth : x) + halfSpace;
    else
        *areaEnd = x;
}

void REditOrvo::UpdateFontMetrics()
{
    glyphOffset = 0;
    static const char16_t digits[] = u"0123456789ABCDEF";
    double widest = 0;
    double advances[16];
    for (int i = 0; i < 16; ++i) {
        advances[i] = m_measure->Advance(digits[i]) - glyphOffset;
        widest = std::max(widest, advances[i]);
    }
    // Both widths come from the widest hex digit, so every digit fits its slot even in a
    // proportional font.
    charWidth = widest;
    digitWidth = widest;
    spaceWidth = m_measure->Advance(u' ') - glyphOffset;
    // The tab width is taken before minCharWidth raises charWidth, so it follows the font rather
    // than the forced minimum.
    tabWidthPixels = std::max(1, int(EffectiveTabSize(tabSize) * charWidth));
    if (minCharWidth > charWidth)
        charWidth = minCharWidth;
    textLeftMargin = addressAreaMerged && addressesHidden ? 0 : spaceWidth;
    // Stays 1 only if all sixteen digit advances and the space advance equal charWidth. A raised
    // minCharWidth therefore clears it.
    fixedPitchDigits = 1;
    for (double a : advances)
        if (a != charWidth)
            fixedPitchDigits = 0;
    if (charWidth != digitWidth || charWidth != spaceWidth)
        fixedPitchDigits = 0;
    // The address width is settled before the areas are laid out, because UpdateGeometry subtracts
    // it from the widget width.
    UpdateAddressWidth();

    double leftEnd = 0, rightEnd = 0;
    LayoutArea(leftCellChars, leftCellX, 0, &leftEnd);
    leftAreaWidth = int(leftEnd);
    // The right area starts after the left one, the separator and the spacing on both sides of the
    // separator.
    const double rightStart = leftAreaWidth + separatorWidth + 2 * separatorSpacing;
    LayoutArea(rightCellChars, rightCellX, rightStart, &rightEnd);
    const int content = int(rightEnd);
    // Geometry is redone only when the content width changes; the scroll range and caret x are
    // refreshed in either case.
    if (content != contentWidth) {
        contentWidth = content;
        UpdateGeometry();
    }
    EmitLayoutScroll();
    UpdateCaretX(true);
}

void REditOrvo::UpdateAddressWidth()
{
    // minAddressDigits is a floor: the loop over formatted lengths can only raise addressDigits.
    addressDigits = minAddressDigits;
    int width = 0;
    if (addressesHidden) {
        const int symbol = m_measure->IntAdvance(displaySymbols ? displaySymbols[9] : 0);
        // With addresses hidden, the column is as wide as a digit or as one displaySymbols entry,
        // whichever is wider, plus 2 px when narrowAddresses is set.
        width = std::max(int(digitWidth), symbol) + (narrowAddresses ? 2 : 0);
    } else {
        char text[kAddressTextSize];
        Rint64 top = topLine;
        // In a linked view, the later of the two top lines is used, so both views get a column
        // wide enough for the deeper address.
        if (linkedView)
            top = std::max<Rint64>(top, linkedView->topLine);
        const Rint64 lastLine = std::max<Rint64>(GetLineCount() - 1, 0);
        // Sizes the column for the last row that can show, clamped to the last line.
        const Rint64 row = std::min<Rint64>(top + visibleRows + 1, lastLine);
        int length = 0;
        FormatAddress(row, -1, text);
        length = int(std::strlen(text));
        if (!textMode && !minimizeAddressDigits) {
            // The end-of-file row holds the caret after the last byte: a
            // file that fills its last row ends one row further on.
            const Rint64 endLine = std::max(lastLine, fileSize / std::max(bytesPerLine, 1));
            // Example: fileSize = 256 and bytesPerLine = 16 give endLine = 16, the row holding the
            // caret after byte 255. Sizing for the end row keeps the width steady while scrolling.
            const int digits = FormatAddress(endLine, -1, text);
            addressDigits = std::max(addressDigits, digits);
            length = std::max(length, int(std::strlen(text)));
        }
        width = int(length * digitWidth + 5) + (addressFormat == 4 ? 2 : 0);
    }
    // addressAreaWidth and addressAreaWidthCopy are always set together, and a new width triggers
    // geometry and a repaint.
    if (width != addressAreaWidth) {
        addressAreaWidthCopy = width;
        addressAreaWidth = width;
        UpdateGeometry();
        update();
    }
}

void REditOrvo::UpdateGeometry()
{
    if (textMode) {
        horizontalMaximum = lineIndex && lineIndex->GetWordWrap() ? 0 : ComputeHorizontalMaximum();
    } else {
        // The fit runs before the range is computed, because changing the bytes per line changes
        // contentWidth.
        if (autoBytesPerLine)
            AutoFitBytesPerLine();
        horizontalMaximum = ComputeHorizontalMaximum();
    }
    if (horizontalOffset > horizontalMaximum)
        horizontalOffset = horizontalMaximum;
    rowHeight = std::max(1, m_measure->Height() + lineSpacingExtra);
    visibleRows = std::max(1, height() / rowHeight);
    if (textMode) {
        rowMapDirty = 1;
        contentWidth = width() - addressAreaWidth + 1;
        emptyAreaWidth = 0;
    } else {
        // One or two spare rows beyond the visible ones, to cover a partial row at the bottom.
        ResizeShapingCache(int(visibleRows) + (height() < rowHeight ? 3 : 2));
        rowMapDirty = 1;
        emptyAreaWidth = std::max(0, width() - addressAreaWidth - contentWidth + 1);
    }
    // One flag per visible row plus one, capped at INT_MAX / 2. The array is reallocated,
    // zero-filled, only when the count changes.
    const int flags = int(std::min<Rint64>(visibleRows + 1, INT_MAX / 2));
    if (flags != rowRepaintCount) {
        delete[] rowRepaintFlags;
        rowRepaintFlags = new uint8_t[size_t(flags)]();
        rowRepaintCount = flags;
    }
    EmitLayoutScroll();
    UpdateRuler();
    emit OnResize();
    // Under word wrap the width sets where rows break, so the row map and caret are rebuilt after
    // every resize.
    if (textMode && lineIndex && lineIndex->GetWordWrap()) {
        BuildRowMap();
        emit OnWrapWidthChanged();
        UpdateCaretX(true);
    }
}

// The x where the text of a row ends, measured up to kMeasureRowBytes and
// estimated beyond from the character count, so a huge line costs no more
// than a short one. Painting corrects the estimate as rows are drawn.
Rint64 REditOrvo::MeasureRowEnd(Rint64 line, int wrapRow)
{
    Rint64 start = 0, text = 0;
    int lf = 0;
    if (!GetRowText(line, wrapRow, &start, &text, &lf))
        return 0;
    // Example: 5000 bytes of text with two-byte characters. The first 1024 bytes are measured, and
    // (5000 - 1024) / 2 = 1988 characters are added at charWidth.
    const Rint64 measured = std::min(text, kMeasureRowBytes);
    double x = textLeftMargin;
    GetTextPositionX(start + measured, line, wrapRow, &x);
    if (text > measured)
        x += double((text - measured) / std::max(bytesPerChar, 1)) * charWidth;
    return Rint64(std::ceil(x));
}

int REditOrvo::ComputeHorizontalMaximum()
{
    Rint64 maximum = 0;
    if (textMode && lineIndex) {
        // Zero means not measured yet; only then is the longest line measured again.
        if (widestLineWidth == 0) {
            const Rint64 line = lineIndex->GetLongestLineNumber();
            if (line >= 0 && line < lineIndex->GetLineCount()) {
                const int rows = LineRowCount(line);
                Rint64 widest = MeasureRowEnd(line, rows - 1);
                // Without word wrap a long line is cut into rows of equal
                // length: the first one is the widest.
                if (rows > 1 && !lineIndex->GetWordWrap())
                    widest = std::max(widest, MeasureRowEnd(line, 0));
                widestLineWidth = widest;
            }
        }
        // An extra charWidth leaves room to scroll the caret past the end of the widest line.
        maximum = widestLineWidth + addressAreaWidth - width() + Rint64(charWidth);
    } else {
        // Example: contentWidth 700, address column 80 and widget width 600 allow 180 px of
        // scrolling. The result is never negative.
        maximum = Rint64(contentWidth) + addressAreaWidth - width();
    }
    return int(std::clamp<Rint64>(maximum, 0, INT_MAX));
}

bool REditOrvo::UpdateWidestLine(Rint64 width)
{
    // The recorded width only grows; narrower rows found while painting leave it unchanged.
    // Returns true when the range was recalculated.
    if (width <= widestLineWidth)
        return false;
    widestLineWidth = width;
    horizontalMaximum = lineIndex && lineIndex->GetWordWrap() ? 0 : ComputeHorizontalMaximum();
    EmitLayoutScroll();
    return true;
}

void REditOrvo::AutoFitBytesPerLine()
{
    const double available = width() - addressAreaWidth;
    const double wl = leftCellChars == 1 ? charWidth : digitWidth;
    const double wr = rightCellChars == 1 ? charWidth : digitWidth;
    const double fl = leftCellChars == 1 && bytesPerChar > 1 ? 0.5 : 1.0;
    const double fr = rightCellChars == 1 && bytesPerChar > 1 ? 0.5 : 1.0;
    // Fixed overhead: four spaces plus the separator.
    double needed = 4 * spaceWidth + separatorWidth;
    int count = 0;
    for (;;) {
        double step;
        if (groupSize > 0) {
            // Each step adds one group in both areas. A factor of 0.5 applies because a two-byte
            // character needs one text cell per two bytes.
            step = fl * leftCellChars * groupSize * wl + (leftCellChars > 1 ? spaceWidth : 0) +
                   fr * rightCellChars * groupSize * wr + (rightCellChars > 1 ? spaceWidth : 0);
        } else {
            step = leftCellChars * wl + rightCellChars * wr;
        }
        needed += step;
        count += std::max(groupSize, 1);
        // Cells of no width never fill the row; stop at the largest row.
        if (needed >= available || step <= 0 || count > 16384)
            break;
    }
    // The count is computed even on a nested call, but only the outermost call applies it, so
    // SetBytesPerLine cannot recurse through UpdateGeometry.
    if (g_autoFitRunning)
        return;
    g_autoFitRunning = true;
    horizontalOffset = 0;
    // The step that overflowed is taken back. Example: available 500, overhead 34, step 104,
    // groupSize 4. The loop stops at 554 with count 20, giving 16 bytes per line.
    SetBytesPerLine(std::max(count - std::max(groupSize, 1), 1));
    g_autoFitRunning = false;
}

void REditOrvo::SetFileSize(Rint64 size, bool noRepaint)
{
    if (size == fileSize)
        return;
    fileSize = size;
    const int bpl = std::max(bytesPerLine, 1);
    // Rounds up: 33 bytes at 16 per line give 3 rows.
    hexRowCount = (size + bpl - 1) / bpl;
    if (caretPos >= size) {
        // The caret may rest one past the last byte, which is where typing appends.
        caretPos = size;
        caretDigit = 0;
        ResetSelectionAnchor();
    }
    if (selectionLength > 0 && selectionStart + selectionLength > size) {
        selectionStart = std::min(selectionStart, size);
        selectionLength = size - selectionStart;
        ResetSelectionAnchor();
    }
    // With noRepaint, only the caret, the selection and the row count are brought in line with the
    // new size.
    if (noRepaint)
        return;
    update();
    UpdateAddressWidth();
    Rint64 lastLine = 0;
    int lastWrap = 0;
    GetLastPosition(&lastLine, &lastWrap);
    // A shrunk file can leave the top row past the end, so the view scrolls back to the last
    // position.
    if (topLine > lastLine)
        SetTopRow(lastLine, lastWrap);
    else
        EmitLayoutScroll();
    // The variable under a resting pointer may have moved or left the end.
    UpdateHoverHighlight(1, 0);
}

void REditOrvo::SetAreaFormat(bool right, int format)
{
    int &stored = right ? rightAreaFormat : leftAreaFormat;
    if (format == stored)
        return;
    stored = format;
    int &cellChars = right ? rightCellChars : leftCellChars;
    cellChars = GetDigitsPerByte(format);
    UpdateFontMetrics();
    // A caret whose digit no longer fits the new cell width in its own area restarts at digit 0.
    if (caretInTextArea == (right ? 1 : 0) && caretDigit >= cellChars) {
        // Hiding the right area takes the caret to the left one.
        if (right && format == -1)
            caretInTextArea = 0;
        caretDigit = 0;
        UpdateCaretX(true);
    }
    update();
    UpdateRuler();
}

void REditOrvo::SetLeftAreaFormat(int format)
{
    SetAreaFormat(false, format);
}

void REditOrvo::SetRightAreaFormat(int format)
{
    SetAreaFormat(true, format);
}

void REditOrvo::SetCharSet(RCharSet *set)
{
    if (set == charSet)
        return;
    charSet = set;
    minCharWidth = 0;
    widestGlyph = 0;
    // Only a two-byte unit size makes characters span two bytes.
    bytesPerChar = set && set->unitSize == 2 ? 2 : 1;
    // Shaping is skipped only for fixed-width single-byte charsets.
    needsShaping = set && !(set->fixedWidth && set->unitSize == 1) ? 1 : 0;
    m_decoder.SetCharSet(set, bigEndian);
    // Decoding state from the previous charset or byte order would garble the next characters.
    REditDecoder::ResetState(&m_decodeState);
    if (!textMode)
        ResizeShapingCache(int(std::min<Rint64>(visibleRows + 2, INT_MAX / 2)));
    UpdateFontMetrics();
    SetBytesPerLine(bytesPerLine);
    update();
    UpdateRuler();
}

void REditOrvo::SetCharSetById(int id)
{
    SetCharSet(GetCharSet(id));
}

void REditOrvo::SetBigEndian(int on)
{
    if (on == bigEndian)
        return;
    bigEndian = on;
    m_decoder.SetCharSet(charSet, bigEndian);
    REditDecoder::ResetState(&m_decodeState);
    update();
    UpdateCaretX(true);
}

void REditOrvo::RaiseMinCharWidth(int width)
{
    if (width == minCharWidth)
        return;
    // When resizeCharArea is off, minCharWidth equals charWidth, so no re-layout follows.
    minCharWidth = resizeCharArea ? width : charWidth;
    if (minCharWidth != charWidth) {
        UpdateFontMetrics();
        update();
    }
}

void REditOrvo::FreeShapingCache()
{
    delete[] shapingCache;
    shapingCache = nullptr;
    shapingCacheCount = shapingCacheCapacity = 0;
}

void REditOrvo::ResizeShapingCache(int rows)
{
    // Without shaping the cache is freed, and it is allocated again on the next resize that needs
    // it.
    if (!needsShaping) {
        FreeShapingCache();
        return;
    }
    rows = std::max(rows, 0);
    // Grows only, keeping old entries and filling new slots with -1. A smaller request only lowers
    // shapingCacheCount.
    if (shapingCacheCapacity < rows) {
        auto *grown = new int[size_t(rows)];
        std::fill(grown, grown + rows, -1);
        for (int i = 0; i < shapingCacheCapacity; ++i)
            grown[i] = shapingCache[i];
        delete[] shapingCache;
        shapingCache = grown;
        shapingCacheCapacity = rows;
    }
    shapingCacheCount = rows;
}

void REditOrvo::UpdateCaretX(bool storePreferred)
{
    Rint64 line = 0, column = 0;
    int wrap = 0;
    if (GetLineColumnOfAddress(caretPos, caretRowAffinity != 0, &line, &wrap, &column)) {
        caretLine = line;
        caretWrapRow = wrap;
        if (textMode && lineIndex) {
            double x = 0;
            int visual = -1;
            if (GetCaretTextX(caretPos, line, wrap, &x, &visual)) {
                caretX = x;
                caretVisualColumn = visual;
            }
        } else if (column >= 0 && column <= bytesPerLine) {
            const bool right = caretInTextArea && rightCellChars > 0;
            const double *cells = right ? rightCellX : leftCellX;
            // Example: digit 1 of a cell of width 8 starting at x = 20 puts the caret at 28.
            caretX = caretDigit * GetCellWidth(right) + cells[column];
            caretVisualColumn = -1;
        }
    }
    // Only when storePreferred is set does the caret x become preferredCaretX.
    if (storePreferred)
        preferredCaretX = caretX;
    UpdateRuler();
}
