// The view's setters: each compares, stores, and re-lays out or repaints
// only on a change.
#include "editor/REditOrvo.h"

#include "document/RLineIndex.h"
#include "editor/REditMeasure.h"

#include <algorithm>

namespace {
// Upper bound on bytes per line and on group size; SetBytesPerLine and SetGroupSize both reject
// requests above it.
constexpr int kMaxBytesPerLine = 16384;

// Alpha values are kept to 0..255, so 300 is stored as 255 and -5 as 0.
int ClampAlpha(int v)
{
    return std::clamp(v, 0, 255);
}
} // namespace

// Store reports whether the value changed, so an unchanged value costs no re-measuring or repaint.
// The address column's width is recomputed before the repaint so the new width is drawn. Callers
// pass false when only the column's text changes and the ruler can stay.
void REditOrvo::StoreA(int &field, int value, bool withRuler)
{
    if (!Store(field, value))
        return;
    UpdateAddressWidth();
    update();
    if (withRuler)
        UpdateRuler();
}

// Applies to settings that change the areas' layout: metrics are re-measured first, then geometry,
// then a repaint and a ruler update.
void REditOrvo::StoreG(int &field, int value)
{
    if (!Store(field, value))
        return;
    UpdateFontMetrics();
    UpdateGeometry();
    update();
    UpdateRuler();
}

void REditOrvo::SetGroupInByteOrder(int v) { StoreR(groupInByteOrder, v); }
void REditOrvo::SetAddressFormat(int v) { StoreA(addressFormat, v); }
void REditOrvo::SetNarrowAddresses(int v) { StoreA(narrowAddresses, v); }
// The hidden-to-shown test must read addressesHidden before StoreG overwrites it. The hover row is
// cleared only when the addresses come back into view.
void REditOrvo::SetAddressesHidden(int v)
{
    const bool shown = addressesHidden && !v;
    StoreG(addressesHidden, v);
    if (shown)
        ClearHoverRow();
}
void REditOrvo::SetAddressAreaMerged(int v) { StoreG(addressAreaMerged, v); }

// Values outside 4..16 are ignored, not clamped, so the previous count stays.
void REditOrvo::SetMinAddressDigits(int v)
{
    if (v >= 4 && v <= 16)
        StoreA(minAddressDigits, v);
}

// Same as above but from 1 digit, so 0 or 17 leave the setting as it was.
void REditOrvo::SetMinLineNumberDigits(int v)
{
    if (v >= 1 && v <= 16)
        StoreA(minLineNumberDigits, v);
}

void REditOrvo::SetAddressColonGroups(int v) { StoreA(addressColonGroups, v, false); }
void REditOrvo::SetAddressColonAfter(int v) { StoreA(addressColonAfter, v, false); }
void REditOrvo::SetAddressTypeSpecifiers(int v) { StoreA(addressTypeSpecifiers, v, false); }

// Only the metrics are refreshed here, with no explicit repaint or ruler update.
void REditOrvo::SetSeparatorWidth(int v)
{
    if (Store(separatorWidth, v))
        UpdateFontMetrics();
}

void REditOrvo::SetSeparatorSpacing(int v)
{
    if (Store(separatorSpacing, v))
        UpdateFontMetrics();
}

void REditOrvo::SetAddressBackColor(int v) { StoreR(addressBackColor, v); }
void REditOrvo::SetAddressForeColor(int v) { StoreR(addressForeColor, v); }
void REditOrvo::SetAddressEndMarkerColor(int v) { StoreR(addressEndMarkerColor, v); }
void REditOrvo::SetAddressHoverMarkerColor(int v) { StoreR(addressHoverMarkerColor, v); }
void REditOrvo::SetAddressSeparatorLineColor(int v) { StoreR(addressSeparatorLineColor, v); }
void REditOrvo::SetWrapLineColor(int v) { StoreR(wrapLineColor, v); }
void REditOrvo::SetAreaSeparatorColor(int v) { StoreR(areaSeparatorColor, v); }
void REditOrvo::SetAlternateBackColor(int v) { StoreR(alternateBackColor, v); }
void REditOrvo::SetDivisionLineColor(int v) { StoreR(divisionLineColor, v); }
void REditOrvo::SetSectorLineColor(int v) { StoreR(sectorLineColor, v); }
void REditOrvo::SetEmptyAreaColor(int v) { StoreR(emptyAreaColor, v); }
void REditOrvo::SetImeForeColor(int v) { StoreR(imeForeColor, v); }
void REditOrvo::SetImeBackColor(int v) { StoreR(imeBackColor, v); }
void REditOrvo::SetCaretColor(int v) { StoreR(caretColor, v); }
void REditOrvo::SetInactiveCaretColor(int v) { StoreR(inactiveCaretColor, v); }
void REditOrvo::SetInactiveCaretAlpha(int v) { StoreR(inactiveCaretAlpha, v); }
void REditOrvo::SetDivisionInterval(int v) { StoreR(divisionInterval, v); }
void REditOrvo::SetDivisionOffset(int v) { StoreR(divisionOffset, v); }
void REditOrvo::SetSectorLineInterval(int v) { StoreR(sectorLineInterval, v); }
void REditOrvo::SetSectorSize(int v) { StoreR(sectorSize, v); }
void REditOrvo::SetSectorOffset(int v) { StoreR(sectorOffset, v); }

void REditOrvo::SetHighlightLine(uint8_t v) { StoreR(highlightLine, v); }

void REditOrvo::SetHighlightLineOverlay(uint8_t v) { StoreR(highlightLineOverlay, v); }

void REditOrvo::SetHighlightCurrentByte(uint8_t v) { StoreR(highlightCurrentByte, v); }

void REditOrvo::SetShowShadowCaret(uint8_t v) { StoreR(showShadowCaret, v); }

void REditOrvo::SetHighlightLineColor(int v) { StoreR(highlightLineColor, v); }
void REditOrvo::SetHighlightLineAlpha(int v) { StoreR(highlightLineAlpha, v); }
void REditOrvo::SetBackColor(int v) { StoreR(backColor, v); }
void REditOrvo::SetForeColor(int v) { StoreR(foreColor, v); }
void REditOrvo::SetSelectionForeColor(int v) { StoreR(selectionForeColor, v); }
void REditOrvo::SetSelectionBackColor(int v) { StoreR(selectionBackColor, v); }
// Clamping before Store makes 300 equal to a stored 255, so no repaint follows.
void REditOrvo::SetSelectionForeAlpha(int v) { StoreR(selectionForeAlpha, ClampAlpha(v)); }
void REditOrvo::SetSelectionBackAlpha(int v) { StoreR(selectionBackAlpha, ClampAlpha(v)); }
void REditOrvo::SetScrollIndicatorColor(int v) { StoreR(scrollIndicatorColor, v); }
void REditOrvo::SetScrollIndicatorAlpha(int v) { StoreR(scrollIndicatorAlpha, ClampAlpha(v)); }
void REditOrvo::SetWhitespaceForeColor(int v) { StoreR(whitespaceForeColor, v); }
void REditOrvo::SetWhitespaceBackColor(int v) { StoreR(whitespaceBackColor, v); }
void REditOrvo::SetBreakpointForeColor(int v) { StoreR(breakpointForeColor, v); }
void REditOrvo::SetBreakpointBackColor(int v) { StoreR(breakpointBackColor, v); }
void REditOrvo::SetDebugLineForeColor(int v) { StoreR(debugLineForeColor, v); }
void REditOrvo::SetDebugLineBackColor(int v) { StoreR(debugLineBackColor, v); }
void REditOrvo::SetHighlightByteColor(int v) { StoreR(highlightByteColor, v); }

// There is no change test: turning it on refits immediately, even if already on. Turning it off
// keeps the current count.
void REditOrvo::SetAutoBytesPerLine(uint8_t on)
{
    autoBytesPerLine = on;
    if (on)
        AutoFitBytesPerLine();
}

void REditOrvo::SetBytesPerLine(int n)
{
    // Two-byte characters shown one per cell must not be split across rows:
    // an odd request is raised by an odd group size (keeping whole groups)
    // or else to the next even count.
    if (bytesPerChar == 2 && (leftCellChars == 1 || rightCellChars == 1) && (n & 1))
        n += (groupSize & 1) ? groupSize : 1;
    // The checks run after the two-byte adjustment, so an odd request raised to the current count
    // does nothing. Example: groupSize 3 with n 5 gives 8; groupSize 4 with n 5 gives 6. Text mode
    // never takes a byte count.
    if (n <= 0 || n > kMaxBytesPerLine || n == bytesPerLine || textMode)
        return;
    Rint64 oldTop = 0;
    int wrap = 0;
    // oldTop is the row being scrolled to, while shownTop is the row drawn now; they differ only
    // during an animation.
    GetTopRow(&oldTop, &wrap);
    const Rint64 shownTop = topLine;
    const int oldBytesPerLine = bytesPerLine;
    // Storage is grown for the new count before bytesPerLine takes it.
    GrowForBytesPerLine(n);
    bytesPerLine = n;
    // Rounds up so a partial last row counts: 100 bytes at 16 per row gives 7 rows.
    hexRowCount = (fileSize + n - 1) / n;
    update();
    // A group size that no longer divides the row shrinks to its largest divisor below it.
    // Example: n 10 with group 4 tries 3, then takes 2. If nothing above 1 divides n, the group
    // size becomes 1. A group size of 0 is left alone.
    if (groupSize > 0 && n % groupSize != 0) {
        int g = groupSize - 1;
        while (g > 1 && n % g != 0)
            --g;
        groupSize = std::max(g, 1);
    }
    UpdateFontMetrics();
    if (smoothScrollActive) {
        // A running animation goes on in rows of the new width: from the
        // byte shown now to the byte it was heading for.
        smoothScrollActive = 0;
        // Rows are converted through the byte offset and rounded down, so the old top byte stays
        // on the top row. Example: row 10 at 16 bytes is byte 160, which is row 5 at 32 bytes.
        SetTopRow(shownTop * oldBytesPerLine / n, 0);
        SmoothScrollTo(oldTop * oldBytesPerLine / n, 0, 0);
    } else {
        SetTopRow(oldTop * oldBytesPerLine / n, 0);
    }
    UpdateRuler();
}

void REditOrvo::SetGroupSize(int g)
{
    // 0 is accepted and means no grouping, so bytes per line is not rounded.
    if (g < 0 || g > kMaxBytesPerLine || g == groupSize)
        return;
    groupSize = g;
    if (g > 0) {
        // Bytes per line is rounded up to whole groups: 10 bytes with groups of 4 gives 12.
        int n = (bytesPerLine + g - 1) / g * g;
        if (n > kMaxBytesPerLine) {
            // When the rounding passes the cap, the count is clamped and the group falls back to
            // 4, which divides the cap evenly.
            n = kMaxBytesPerLine;
            groupSize = 4;
        }
        if (n != bytesPerLine) {
            GrowForBytesPerLine(n);
            bytesPerLine = n;
            // The row count follows bytes per line at once; the page sets the
            // top row afterwards.
            hexRowCount = (fileSize + n - 1) / n;
        }
    }
    UpdateFontMetrics();
    update();
    UpdateRuler();
}

void REditOrvo::SetEditorFont(const QFont &f)
{
    // An equal font returns early, so no cache is dropped.
    if (f == font())
        return;
    setFont(f);
    m_measure->SetFont(f);
    // The width caches and the private glyph table belong to the old font, so they are cleared and
    // rebuilt from the new metrics.
    widestLineWidth = 0;
    minCharWidth = 0;
    widestGlyph = 0;
    delete[] m_privateGlyphs;
    m_privateGlyphs = nullptr;
    // Row height is at least 1, so the row count on the next line never divides by zero.
    rowHeight = std::max(1, m_measure->Height() + lineSpacingExtra);
    visibleRows = height() / rowHeight;
    // The shaping cache is resized only in hex mode, to two rows more than are visible.
    if (!textMode)
        ResizeShapingCache(int(visibleRows) + 2);
    if (lineIndex) {
        // Wrapped rows depend on glyph widths, so the wrap layout and the row map are both marked
        // for rebuilding.
        lineIndex->InvalidateWrapLayout();
        rowMapDirty = 1;
    }
    UpdateFontMetrics();
    UpdateCaretX(true);
    update();
}

// How an address is marked as hex shows in the address column.
void REditOrvo::SetHexMarkerStyle(int v) { StoreA(hexMarkerStyle, v, false); }
// Read when the wheel turns, the Home key goes or the middle button clicks.
void REditOrvo::SetWheelLines(int v) { Store(wheelLines, std::max(v, 1)); }
void REditOrvo::SetHomeAlwaysZero(int v) { Store(homeAlwaysZero, v); }
void REditOrvo::SetPasteOnMiddleClick(int v) { Store(pasteOnMiddleClick, v); }
void REditOrvo::SetAnimatedScrolling(int v) { Store(animatedScrolling, v); }
void REditOrvo::SetMinimizeHorizontalScrolling(int v) { Store(minimizeHorizontalScrolling, v); }

// The scroller is painted only while it is shown: its colours are stored.
void REditOrvo::SetMiddleClickScrollerColor(int index, int v)
{
    // Indices outside 0..3 are ignored. Index 3 is clamped as an alpha and the others are stored
    // as given.
    if (index >= 0 && index < 4)
        Store(middleClickScrollerColors[index], index == 3 ? ClampAlpha(v) : v);
}

void REditOrvo::SetAddressHighlightForeColor(int v) { StoreR(addressHighlightForeColor, v); }
void REditOrvo::SetAddressHighlightBackColor(int v) { StoreR(addressHighlightBackColor, v); }
void REditOrvo::SetAddressHighlightAlpha(int v) { StoreR(addressHighlightAlpha, ClampAlpha(v)); }
void REditOrvo::SetSectionLineColor(int v) { StoreR(sectionLineColor, v); }
void REditOrvo::SetSectionLineAlpha(int v) { StoreR(sectionLineAlpha, ClampAlpha(v)); }
