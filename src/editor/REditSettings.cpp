// Settings the page pushes into a view for painting, the caret, the
// address column, hover highlights and the debugger, and the switch between
// hex rows and text lines. Each compares, stores, then re-lays out or
// repaints only what the value touches.
#include "editor/REditOrvo.h"

#include "base/containers/RRangeList.h"
#include "document/RLineIndex.h"
#include "lang/interp/RBreakpoints.h"

#include <QToolTip>
#include <algorithm>

namespace {
// Number of entries SetDisplaySymbols copies. The last one is the wrap symbol.
constexpr int kSymbolSettingCount = 10;
}

void REditOrvo::SetLinkedView(REditOrvo *view)
{
    // Geometry is redone only when Store reports a change.
    if (Store(linkedView, view))
        UpdateGeometry();
}

// Hover highlight settings: a change marks the variable under the pointer
// again.
#define R_HOVER_SETTER(Name, field)                                                                \
    void REditOrvo::Name(int v)                                                                    \
    {                                                                                              \
        if (Store(field, v))                                                                       \
            UpdateHoverHighlight(1, 0);                                                            \
    }
// Each generated setter stores the value and, on a change, marks the variable under the pointer
// again.
R_HOVER_SETTER(SetHighlightVariables, highlightVariables)
R_HOVER_SETTER(SetHighlightStruct, highlightStruct)
R_HOVER_SETTER(SetHighlightVariableColor, highlightVariableColor)
R_HOVER_SETTER(SetHighlightVariableAlpha, highlightVariableAlpha)
R_HOVER_SETTER(SetVariableBracketColor, variableBracketColor)
R_HOVER_SETTER(SetHighlightStructColor, highlightStructColor)
R_HOVER_SETTER(SetHighlightStructAlpha, highlightStructAlpha)
#undef R_HOVER_SETTER

void REditOrvo::SetShowVariableHints(int v)
{
    if (!Store(showVariableHints, v))
        return;
    // Turning hints off hides any tooltip still showing, since showText with empty text hides it.
    if (!v)
        QToolTip::showText(QPoint(0, 0), QString(), nullptr, QRect(), -1);
}

void REditOrvo::SetTemplateHints(int on)
{
    if (!Store(templateHints, on))
        return;
    if (!on)
        QToolTip::showText(QPoint(0, 0), QString(), nullptr, QRect(), -1);
}

void REditOrvo::SetTabSize(int v)
{
    // Sizes below 1 are ignored. The pixel width follows the size in both modes. Only text mode
    // relays out wrap rows and the caret column, because tabs change their widths there.
    if (v < 1 || !Store(tabSize, v))
        return;
    tabWidthPixels = int(tabSize * charWidth);
    if (!textMode)
        return;
    if (lineIndex)
        lineIndex->InvalidateWrapLayout();
    UpdateCaretX(true);
    update();
}

void REditOrvo::SetCaretShape(int v)
{
    if (caretShape == v)
        return;
    // The caret area is invalidated before and after the change, so both the old and the new shape
    // are repainted.
    UpdateCaretRect();
    caretShape = v;
    caretOpacity = 1.0;
    caretBlinkPhase = 0;
    UpdateCaretRect();
}

void REditOrvo::SetCaretExtraHeight(int v)
{
    if (caretExtraHeight == v)
        return;
    UpdateCaretRect();
    caretExtraHeight = v;
    UpdateCaretRect();
}

void REditOrvo::SetCaretStyle(int v)
{
    if (Store(caretStyle, v))
        RestartCaretBlink();
}

void REditOrvo::SetCaretVisible(int visible)
{
    const uint8_t hidden = visible ? 0 : 1;
    if (caretHidden == hidden)
        return;
    // Only the area of the caret as it stood before the flag changed is repainted.
    UpdateCaretRect();
    caretHidden = hidden;
}

void REditOrvo::SetShowWhitespace(int v)
{
    StoreR(showWhitespace, v);
}
void REditOrvo::SetShowWrapMargin(int v)
{
    StoreR(showWrapMargin, v);
}
void REditOrvo::SetWrapAtWrapWidth(int v)
{
    StoreR(wrapAtWrapWidth, v);
}
void REditOrvo::SetShowSectionLines(int v)
{
    StoreR(showSectionLines, v);
}
void REditOrvo::SetShowLineFeeds(int v)
{
    StoreR(showLineFeeds, v);
}
void REditOrvo::SetShowDifferentLineFeedsOnly(int v)
{
    StoreR(showDifferentLineFeedsOnly, v);
}
void REditOrvo::SetLowercaseHex(int v)
{
    StoreR(lowercaseHex, v);
}
void REditOrvo::SetWordWrapIndicatorColor(int v)
{
    StoreR(wordWrapIndicatorColor, v);
}

void REditOrvo::SetDisplaySymbols(const char32_t symbols[10])
{
    // Only the wrap symbol, the last entry, affects the address column width, so only its change
    // triggers a new width.
    const char32_t wrapSymbol = displaySymbols[kSymbolSettingCount - 1];
    std::copy(symbols, symbols + kSymbolSettingCount, displaySymbols);
    if (displaySymbols[kSymbolSettingCount - 1] != wrapSymbol)
        UpdateAddressWidth();
}

void REditOrvo::SetShowScrollShadow(int v)
{
    // A repaint is needed only while the view is scrolled horizontally.
    if (Store(showScrollShadow, v) && horizontalOffset > 0)
        update();
}

void REditOrvo::SetAddressMap(RAddressMap *map, int force)
{
    // force redoes the address width and repaint even when the same map is given.
    if (!Store(addressMap, map) && !force)
        return;
    UpdateAddressWidth();
    update();
}

void REditOrvo::SetMinimizeAddressDigits(int v)
{
    if (!Store(minimizeAddressDigits, v))
        return;
    UpdateAddressWidth();
    update();
}

void REditOrvo::SetLineNumberLeadingSpace(int v)
{
    if (Store(lineNumberLeadingSpace, v))
        UpdateAddressWidth();
}

void REditOrvo::SetLineSpacingExtra(int v)
{
    if (Store(lineSpacingExtra, v))
        UpdateGeometry();
}

void REditOrvo::SetResizeCharArea(int on)
{
    // Does nothing when unchanged or when minCharWidth is already 0. On sets it to 0, letting the
    // width follow the font. Off freezes it at charWidth, and that needs no remeasure because it
    // equals the current width.
    if (!Store(resizeCharArea, on) || minCharWidth == 0)
        return;
    minCharWidth = on ? 0 : charWidth;
    if (minCharWidth != charWidth) {
        UpdateFontMetrics();
        update();
    }
}

void REditOrvo::SetDebugLine(Rint64 line)
{
    if (!Store(debugLine, line))
        return;
    // In text mode a valid line also moves the cursor and a stream selection to that line's start.
    // A negative line only repaints.
    if (line >= 0 && textMode && lineIndex) {
        const Rint64 start = lineIndex->GetLineStart(line);
        if (start >= 0) {
            SetCursorPosition(start, 0, 0, -1, 2, 0);
            SetSelection(start, 0, 1, RSelectionShape::Stream);
        }
    }
    update();
}

void REditOrvo::SetDebugEnabled(int v)
{
    // The repaint is skipped when no breakpoints exist.
    if (Store(debugEnabled, v) && breakpoints && breakpoints->GetCount() > 0)
        update();
}

void REditOrvo::SetBreakpointsDisabled(int v)
{
    if (Store(breakpointsDisabled, v) && breakpoints && breakpoints->GetCount() > 0)
        update();
}

void REditOrvo::SetTextMode(int on)
{
    // The order matters: metrics, then geometry, then row map, then caret column, then the jump
    // that centres the caret. Leaving text mode drops the brace ranges and marks them for
    // rebuilding.
    if (textMode == on)
        return;
    textMode = on;
    rowMapDirty = 1;
    minCharWidth = 0;
    widestGlyph = 0;
    UpdateFontMetrics();
    UpdateGeometry();
    BuildRowMap();
    UpdateCaretX(true);
    EnsureCaretVisible(RCaretScroll::JumpCentre);
    if (!on) {
        InvalidateBraceRanges();
        delete matchBraceRanges;
        matchBraceRanges = nullptr;
        matchBracesDirty = 1;
    }
    update();
}
