// Applying the Edit As interface, the page's own options and the theme to
// the two views, their rulers and mini maps.
#include "page/TFormEdit.h"

#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RHighlight.h"
#include "base/containers/RList.h"
#include "base/text/RCharSetIds.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "editor/RMiniMap.h"
#include "editor/RRuler.h"
#include "editor/TFormMiniMapOptions.h"
#include "editor/RScrollAreaOrvo.h"
#include "page/RPageHost.h"
#include "page/RResultsGrid.h"
#include "syntax/RTheme.h"
#include "widgets/RDockHeader.h"

#include <QFrame>
#include <QScrollBar>
#include <algorithm>

namespace {

// A view accepts up to this many bytes per row; wider overrides are cut.
constexpr int kPageMaxBytesPerRow = 16384;
// Widest fixed wrap column the page passes on.
constexpr int kPageMaxWrapColumn = 100000;

QColor ThemeQColor(int slot)
{
    return ColorToQColor(RTheme::Current().GetColorValue(slot));
}

void SetWindowColor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

void TFormEdit::SetColorsDirty(bool dirty)
{
    dataStale = dirty ? 1 : 0;
    colorsStale = dirty ? 1 : 0;
}

// Stores a per-page bytes-per-row override, clamped to -1..16384. ApplyInterfaceToView reads the
// value three ways: -1 means no override, so the interface decides; 0 means automatic width; a
// positive value is a fixed count. For example, 20000 is stored as 16384 and -5 as -1.
void TFormEdit::SetBytesPerRowOverride(int bytes)
{
    bytesPerRowOverride = std::clamp(bytes, -1, kPageMaxBytesPerRow);
}

// Pushes the current Edit As interface into the page and does nothing without one. Later steps
// rely on earlier ones. The char set is settled before the line index is retuned. Both views take
// their fonts before the wrap width is computed from the main view's char width. The status fields
// are refreshed after the byte order mark is measured.
void TFormEdit::ApplyInterface(bool repaint)
{
    if (!fileInterface)
        return;
    RFileInterface *fi = fileInterface;
    // The page's char set is taken from the interface only when it follows the interface or when
    // none has been chosen yet (a negative index).
    if (charSetFollowsInterface || charSetIndex < 0) {
        charSetIndex = fi->charSet;
        charSet = GetCharSet(charSetIndex);
    }
    LocateRepositoryID();
    // Hex interfaces leave the line index alone. A text interface either retunes the existing
    // index to the new char set and linefeed kind, or creates the index on first use.
    if (!fi->IsHexMode()) {
        if (lineIndex) {
            lineIndex->SetCharSet(charSetIndex, endian);
            lineIndex->SetPreferredKind(fi->defaultLinefeeds);
        } else {
            EnsureLineIndex();
        }
    }
    UpdateHighlightRules();
    // The main view hides its ruler while the split view is shown, so only the top view's ruler is
    // seen. The split view always follows the interface's ruler setting.
    ApplyInterfaceToView(MainView(), ScrollArea->Ruler, ScrollArea->MiniMap, IsSplitViewShown());
    ApplyInterfaceToView(SplitView(), ScrollAreaTop->Ruler, ScrollAreaTop->MiniMap, false);
    BuildFileBar();
    UpdateWrapWidth();
    if (IsCurrentPage())
        RPageHost::Get()->VisualizeSetMode(this);
    if (repaint)
        emit onInvalidateAll(1);
    UpdateInsertMode();
    ApplyResultsPosition();
    // A calculator page keeps its own results size. Other pages restore the stored fraction for
    // the current results kind, which SetResultsRatio holds back until the first show if layout is
    // still deferred.
    if (!calculator)
        SetResultsRatio(fi->splitterFractions[ResultsKind()]);
    UpdateSplitState();
    ApplyMiniMapSettings();
    DetectByteOrderMark();
    if (IsCurrentPage())
        RPageHost::Get()->UpdateStatusFields(this);
    SetColorsDirty(true);
    SplitView()->update();
    MainView()->update();
    UpdateViewState();
}

// Creates the text line index on first need and returns it. It returns the existing index
// unchanged, or null when there is no file or interface. A negative char set index falls back to
// ANSI. Both scroll areas' editors and mini maps receive the index before the wrap width is set
// and before the whole file, from 0 to Size, is scanned for linefeeds.
RLineIndex *TFormEdit::EnsureLineIndex()
{
    if (lineIndex || !m_file || !fileInterface)
        return lineIndex.get();
    lineIndex = std::make_unique<RLineIndex>(m_file, charSetIndex < 0 ? CHARSET_ANSI : charSetIndex,
                                             endian, fileInterface->defaultLinefeeds);
    lineIndex->SetWordWrap(wordWrap);
    for (RScrollAreaOrvo *area : {ScrollArea, ScrollAreaTop}) {
        area->Editor->SetLineIndex(lineIndex.get());
        area->MiniMap->SetLineIndex(lineIndex.get());
    }
    UpdateWrapWidth();
    lineIndex->ScanLinefeeds(0, m_file->Size());
    BindBreakpointLines(lineIndex.get());
    // autoWrapPending is one-shot. It is cleared before the check, so word wrap is switched on at
    // most once, and only when the freshly scanned index recommends it.
    if (autoWrapPending) {
        autoWrapPending = 0;
        if (lineIndex->IsWrapRecommended())
            SetWordWrap(1);
    }
    UpdateViewState();
    return lineIndex.get();
}

// Rebuilds enabledRules from scratch. Interface rules come first, then the page's own ids,
// skipping any rule already listed, so a rule named in both lists appears once. Ids the config
// cannot find are dropped, and without config or interface the list stays empty.
void TFormEdit::UpdateHighlightRules()
{
    enabledRules.clear();
    if (!gConfig || !fileInterface)
        return;
    for (int i = 0; i < fileInterface->GetHighlightCount(); ++i)
        if (RHighlight *h = gConfig->FindHighlight(fileInterface->GetHighlightId(i)))
            enabledRules.push_back(h);
    for (int id : pageHighlightIds)
        if (RHighlight *h = gConfig->FindHighlight(id))
            if (std::find(enabledRules.begin(), enabledRules.end(), h) == enabledRules.end())
                enabledRules.push_back(h);
    // Expression rules are searched by the views' highlight thread; the
    // page colours the byte and 16-bit rules itself as it feeds the rows.
    RList expressions;
    for (RHighlight *h : enabledRules)
        if (h->method == 2)
            expressions.Append(h);
    // Both views receive the same list of method-2 rules, or null when there are none, so a view
    // with no expression rules gets no list at all.
    for (REditOrvo *view : {MainView(), SplitView()})
        view->SetHighlightRules(expressions.Count > 0 ? &expressions : nullptr);
}

// Copies one interface's display settings into a view, its ruler and its mini map. With
// useDefaultFont set and a config present, the interface's own font and spacing are replaced by
// the config's hex or text defaults, chosen by mode. Hex views get no line index, and a negative
// char set index is shown as ANSI.
void TFormEdit::ApplyInterfaceToView(REditOrvo *view, RRuler *ruler, RMiniMap *miniMap,
                                     bool hideRuler)
{
    RFileInterface *fi = fileInterface;
    const bool hex = fi->IsHexMode();
    QFont font = fi->font;
    int spacing = fi->lineSpacing;
    if (fi->useDefaultFont && gConfig) {
        font = hex ? gConfig->FontDefaultHex : gConfig->FontDefaultText;
        spacing = hex ? gConfig->HexLineSpacing : gConfig->TextLineSpacing;
    }
    view->SetCharSetById(charSetIndex < 0 ? CHARSET_ANSI : charSetIndex);
    view->SetLineIndex(hex ? nullptr : lineIndex.get());
    view->SetEditorFont(font);
    view->SetLineSpacingExtra(spacing);
    view->SetAddressFormat(fi->addressFormat);
    // Calculator pages always show addresses, whatever the interface says.
    view->SetAddressesHidden(calculator ? 0 : fi->addressesHidden);
    view->SetLeftAreaFormat(fi->leftArea);
    view->SetRightAreaFormat(fi->rightArea);
    view->SetTabSize(fi->tabSize);
    view->SetIndentSize(fi->indentSize);
    view->SetBigEndian(endian);
    view->SetTextMode(hex ? 0 : 1);
    view->SetDivisionInterval(fi->division);
    view->SetDivisionOffset(fi->divisionOffset);
    view->SetShowWhitespace(fi->showWhitespace);
    view->SetShowLineFeeds(gConfig ? gConfig->WhitespaceLinefeeds : 1);
    view->SetShowDifferentLineFeedsOnly(gConfig ? gConfig->WhitespaceLinefeedsDifferent : 0);
    if (gConfig) {
        // The config yields ten whitespace symbols as int32 values; they are widened to char32_t
        // for the view.
        int32_t stored[10];
        gConfig->GetWhitespaceSymbols(stored, true);
        char32_t symbols[10];
        for (int i = 0; i < 10; ++i)
            symbols[i] = char32_t(stored[i]);
        view->SetDisplaySymbols(symbols);
    }
    // Script and template pages keep the narrow line-number column of
    // source files.
    const int sourceFile = IsScriptInterface() || IsTemplateInterface() ? 1 : 0;
    view->SetSourceFile(sourceFile);
    // The debugger's hover hints show values of the running script or template.
    view->SetDebugHints(sourceFile && (!gConfig || gConfig->DebugShowHint) ? 1 : 0);
    view->SetNarrowAddresses(sourceFile);
    view->SetMatchBraces(fi->matchBraces);
    view->SetAutoHighlight(fi->highlightAuto);
    view->SetAutoHighlightMatchCase(fi->highlightMatchCase);
    view->SetAutoHighlightWholeWord(fi->highlightWholeWord);
    view->SetShowSectionLines(fi->syntaxLines);

    ruler->SetRulerFont(font);
    ruler->setVisible(!hideRuler && fi->rulerShown);
    ruler->SetShowLabels(fi->rulerLabels);
    ruler->SetShowArrows(fi->rulerArrows);
    ruler->SetDecimal(fi->rulerDecimal);

    // A sector size reported by the document overrides the interface's, and in that case the
    // sector offset is forced to 0. Otherwise both come from the interface. For example, a
    // document reporting 512 gives size 512 and offset 0 whatever fi->sectorSize holds. Sector
    // lines are drawn every sector bytes only when sectorLinesShown is set; otherwise the interval
    // is 0.
    const int docSector = m_file ? m_file->SectorSize() : 0;
    const int sector = docSector > 0 ? docSector : fi->sectorSize;
    view->SetSectorSize(sector);
    view->SetSectorLineInterval(fi->sectorLinesShown ? sector : 0);
    view->SetSectorOffset(docSector > 0 ? 0 : fi->sectorOffset);

    // With no override, the interface's bytesPerLine decides, and 0 there means automatic.
    // Override 0 means automatic, and a positive override fixes the count. Where the count is
    // fixed, the order differs. If the interface's count already equals the view's, the count is
    // set before the group size. If it differs, the group size is set first.
    if (bytesPerRowOverride < 0) {
        if (fi->bytesPerLine == 0) {
            view->SetGroupSize(fi->groupSize);
            view->SetAutoBytesPerLine(1);
        } else if (fi->bytesPerLine == view->bytesPerLine) {
            view->SetAutoBytesPerLine(0);
            view->SetBytesPerLine(fi->bytesPerLine);
            view->SetGroupSize(fi->groupSize);
        } else {
            view->SetAutoBytesPerLine(0);
            view->SetGroupSize(fi->groupSize);
            view->SetBytesPerLine(fi->bytesPerLine);
        }
    } else if (bytesPerRowOverride == 0) {
        view->SetGroupSize(fi->groupSize);
        view->SetAutoBytesPerLine(1);
    } else {
        view->SetAutoBytesPerLine(0);
        view->SetGroupSize(fi->groupSize);
        view->SetBytesPerLine(bytesPerRowOverride);
    }
    if (m_file)
        view->SetAddressMap(m_file->AddressMap(), 0);
    // The interface keeps what the view made of its values. A text view lays
    // out no byte rows: its count is no setting of a text interface.
    if (bytesPerRowOverride < 0) {
        // The group size is always copied back. The count is copied back only in hex mode and only
        // for a fixed count that the view changed, so an interface holding 0 (automatic) keeps 0.
        fi->groupSize = view->groupSize;
        if (hex && fi->bytesPerLine != 0 && fi->bytesPerLine != view->bytesPerLine)
            fi->bytesPerLine = view->bytesPerLine;
    }
    view->SetGroupInByteOrder(fi->swapHexBytes);
    view->SetColumnSticky(columnMode);
    miniMap->ApplySettings(fi, hex ? nullptr : lineIndex.get());
    // After the settings change, the caret may sit past the view's last line. It is then clamped
    // and scrolled to the nearest visible position. A view with no lines is left untouched.
    if (view->GetLineCount() > 0 && view->caretLine >= view->GetLineCount()) {
        view->ClampCaret();
        view->EnsureCaretVisible(RCaretScroll::Nearest);
    }
    ApplyLineHighlight(view);
}

// Chooses current-line highlighting and address colours by mode. Hex mode, or no interface, uses
// the config's hex highlight and hex overlay options. Text mode uses the text highlight option
// with the overlay always on. Without config, highlight and overlay default to 1.
void TFormEdit::ApplyLineHighlight(REditOrvo *view)
{
    const RTheme &t = RTheme::Current();
    if (!fileInterface || fileInterface->IsHexMode()) {
        view->SetHighlightLine(gConfig ? uint8_t(gConfig->HighlightLineHex) : 1);
        view->SetHighlightLineOverlay(gConfig ? uint8_t(gConfig->HighlightLineHexOverlay) : 1);
        view->SetHighlightLineColor(t.GetColorValue(240));
        view->SetHighlightLineAlpha(t.GetColorValue(241));
        view->SetAddressBackColor(t.GetColorValue(18));
        view->SetAddressForeColor(t.GetColorValue(17));
    } else {
        view->SetHighlightLine(gConfig ? uint8_t(gConfig->HighlightLine) : 1);
        view->SetHighlightLineOverlay(1);
        view->SetHighlightLineColor(t.GetColorValue(16));
        view->SetHighlightLineAlpha(t.GetColorValue(291));
        view->SetAddressBackColor(t.GetColorValue(297));
        view->SetAddressForeColor(t.GetColorValue(296));
    }
}

// Sets the line index's wrap width in view pixels. A wrapColumn of 0 or less wraps at the main
// view's content width, never below 1. A positive column, capped at 100000, is multiplied by the
// char width. For example, column 80 at charWidth 7.5 gives 600. Only the main view's metrics
// count, and nothing happens for hex pages or without a line index.
void TFormEdit::UpdateWrapWidth()
{
    if (!fileInterface || fileInterface->IsHexMode() || !lineIndex)
        return;
    REditOrvo *view = MainView();
    const int column = std::min(fileInterface->wrapColumn, kPageMaxWrapColumn);
    int width;
    if (column <= 0) {
        width = std::max(1, view->contentWidth);
    } else {
        width = int(column * view->charWidth);
    }
    // The width is passed to the index only when it differs from the current one.
    if (width != lineIndex->GetWrapWidth())
        lineIndex->SetWrapWidth(width);
    lineIndex->SetWrapOption(fileInterface->wrapAtLetters);
    for (REditOrvo *v : {MainView(), SplitView()}) {
        v->SetShowWrapMargin(fileInterface->showWrapLine);
        v->SetWrapAtWrapWidth(column > 0 ? 1 : 0);
    }
}

// The host is asked for the insert state of the current mode, hex or text. The caret shape comes
// from config, or is 2 for insert and 4 for overwrite without config. Both views get the same
// shape and mode.
void TFormEdit::UpdateInsertMode()
{
    const bool insert = RPageHost::Get()->IsInsertMode(!IsTextMode());
    const int shape = gConfig ? (insert ? gConfig->CaretInsert : gConfig->CaretOverwrite)
                              : (insert ? 2 : 4);
    for (REditOrvo *v : {SplitView(), MainView()}) {
        v->SetCaretShape(shape);
        v->SetInsertMode(insert ? 1 : 0);
    }
}

// A hidden mini map is given width 0. The overlaid buttons are laid out again afterwards because
// the mini map's width changes the space around them.
void TFormEdit::ApplyMiniMapSettings()
{
    if (!fileInterface)
        return;
    const int width = fileInterface->miniMapShown ? fileInterface->miniMapWidth : 0;
    ApplyMiniMapToArea(ScrollArea, width);
    ApplyMiniMapToArea(ScrollAreaTop, width);
    LayoutOverlaidButtons();
}

// Before the first show, only the width is remembered. showEvent replays it to both areas, and the
// side and bytes per row are then read from the interface as it stands at that moment.
void TFormEdit::ApplyMiniMapToArea(RScrollAreaOrvo *area, int width)
{
    if (layoutDeferred) {
        deferredMiniMapWidth = width;
        return;
    }
    area->SetMiniMapSide(fileInterface->miniMapPosition);
    area->MiniMap->SetBytesPerLine(fileInterface->miniMapBytesPerRow);
    area->SetMiniMapWidth(width);
}

// Measures the byte order mark at the start of the document. CHARSET_UTF8 with EF BB BF gives 3.
// CHARSET_UNICODE with FE FF or FF FE gives 2. Any other char set, a file too short for the mark,
// or no file gives 0.
void TFormEdit::DetectByteOrderMark()
{
    int length = 0;
    const Rint64 size = m_file ? m_file->Size() : 0;
    uchar b[3] = {0, 0, 0};
    if (charSetIndex == CHARSET_UTF8 && size > 2) {
        m_file->ReadBytes(0, 3, b);
        if (b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
            length = 3;
    } else if (charSetIndex == CHARSET_UNICODE && size > 1) {
        m_file->ReadBytes(0, 2, b);
        if ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))
            length = 2;
    }
    SetByteOrderMarkLength(length);
}

// ---- theme colours and fonts

void TFormEdit::ApplyThemeColors()
{
    // Re-themes both views with their rulers, mini maps and file bars, then the dock header, the
    // area frames, the results grid and the floating bars.
    ApplyThemeToView(MainView(), ScrollArea->Ruler, ScrollArea->MiniMap, ScrollArea->FileBar);
    ApplyThemeToView(SplitView(), ScrollAreaTop->Ruler, ScrollAreaTop->MiniMap,
                     ScrollAreaTop->FileBar);
    const RTheme &t = RTheme::Current();
    QPalette hp = DockHeader->palette();
    hp.setColor(QPalette::WindowText, ThemeQColor(65));
    hp.setColor(QPalette::Window, ThemeQColor(66));
    DockHeader->setPalette(hp);
    DockHeader->lineColor = t.GetColorValue(67);
    if (gConfig)
        DockHeader->setFont(gConfig->FontDockHeader);
    DockHeader->UpdateColors(ThemeQColor(65));
    // Minimum and maximum heights are both pinned to the size hint, so the header's height follows
    // the newly set font exactly.
    DockHeader->setMinimumHeight(DockHeader->minimumSizeHint().height());
    DockHeader->setMaximumHeight(DockHeader->minimumSizeHint().height());
    for (RScrollAreaOrvo *area : {ScrollArea, ScrollAreaTop}) {
        SetWindowColor(area->FrameRight, ThemeQColor(13));
        SetWindowColor(area->ScrollBarBottom, ThemeQColor(13));
        SetWindowColor(area->SplitterMiniMap, ThemeQColor(168));
        SetWindowColor(area, ThemeQColor(168));
        SetWindowColor(area->SpacerMiniMapTop, ThemeQColor(13));
    }
    GridAuto->ApplyThemeColors(t.GetListPalette(), t.GetColor(138), t.GetColor(137));
    // Grid lines are drawn unless the theme's value for slot 141 is -1.
    GridAuto->setShowGrid(t.GetColorValue(141) != -1);
    ApplyFloatingBarColors();
    ApplyMiniMapOptionsColor();
    if (IsCurrentPage())
        RPageHost::Get()->VisualizeUpdateColors(this);
}

// The mini map options panel may not exist yet; it is coloured only once created.
void TFormEdit::ApplyMiniMapOptionsColor()
{
    if (miniMapOptions)
        SetWindowColor(miniMapOptions, ThemeQColor(171));
}

// Applies theme colours and config display options to one view and its companions. Config-based
// settings are applied only when gConfig exists; otherwise the view keeps its previous values.
// Colours always come from the current theme.
void TFormEdit::ApplyThemeToView(REditOrvo *view, RRuler *ruler, RMiniMap *miniMap,
                                 RDockHeader *fileBar)
{
    const RTheme &t = RTheme::Current();
    auto c = [&t](int slot) { return t.GetColorValue(slot); };
    const RConfig *o = gConfig;
    // The address area is drawn merged with the data area when both the address background slot
    // and the address separator slot equal the view's background slot.
    view->SetAddressAreaMerged(c(18) == c(13) && c(19) == c(13) ? 1 : 0);
    if (o) {
        view->SetSeparatorWidth(o->SeparatorWidth);
        view->SetSeparatorSpacing(o->SeparatorSpacing);
    }
    view->SetAddressSeparatorLineColor(c(19));
    view->SetAreaSeparatorColor(c(33));
    view->SetWrapLineColor(c(145));
    view->SetCaretColor(c(26));
    view->SetInactiveCaretColor(c(127));
    view->SetInactiveCaretAlpha(c(239));
    ApplyLineHighlight(view);
    view->SetHighlightByteColor(c(38));
    view->SetBackColor(c(13));
    view->SetAlternateBackColor(c(34));
    view->SetForeColor(c(12));
    view->SetAddressHoverMarkerColor(c(132));
    view->SetAddressEndMarkerColor(c(133));
    view->SetSelectionForeColor(c(14));
    view->SetSelectionBackColor(c(15));
    view->SetSelectionForeAlpha(c(160));
    view->SetSelectionBackAlpha(c(161));
    view->SetScrollIndicatorColor(c(162));
    view->SetScrollIndicatorAlpha(c(163));
    view->SetWhitespaceForeColor(c(29));
    view->SetWhitespaceBackColor(c(30));
    view->SetWordWrapIndicatorColor(c(290));
    view->SetBreakpointForeColor(c(128));
    view->SetBreakpointBackColor(c(129));
    view->SetDebugLineForeColor(c(130));
    view->SetDebugLineBackColor(c(131));
    view->SetImeForeColor(c(24));
    view->SetImeBackColor(c(25));
    if (o) {
        view->SetHighlightCurrentByte(uint8_t(o->HighlightCurrentByte ? 1 : 0));
        view->SetShowShadowCaret(uint8_t(o->ShadowCursor ? 1 : 0));
    }
    view->SetEmptyAreaColor(c(35));
    view->SetDivisionLineColor(c(36));
    view->SetSectorLineColor(c(37));
    if (o) {
        view->SetHighlightVariables(o->HighlightVariables);
        view->SetHighlightStruct(o->HighlightStruct);
    }
    view->SetVariableBracketColor(c(39));
    view->SetHighlightVariableColor(c(242));
    view->SetHighlightVariableAlpha(c(243));
    view->SetHighlightStructColor(c(244));
    view->SetHighlightStructAlpha(c(245));
    if (o) {
        view->SetMinAddressDigits(o->MinAddressDigitsHex);
        view->SetMinLineNumberDigits(o->MinAddressDigitsText);
        view->SetMinimizeAddressDigits(o->MinimizeAddressDigits);
        view->SetAddressColonGroups(o->ShowColonInAddress);
        view->SetAddressColonAfter(o->ShowColonAfterAddress);
        view->SetAddressTypeSpecifiers(o->ShowTypeSpecifiers);
        view->SetHexMarkerStyle(o->HexDisplayFormat);
    }
    // Hints name template variables: without results there are none.
    view->SetShowVariableHints(templateResults && (!o || o->ShowVariableHints) ? 1 : 0);
    if (o) {
        view->SetWheelLines(o->MouseWheelLines);
        view->SetShowScrollShadow(o->ShowShadow);
        view->SetHomeAlwaysZero(o->HomeAlwaysZero);
        view->SetAllowInputMethods(o->AllowIMEs);
    }
    // The four middle-click scroller colours come from four consecutive theme slots starting at
    // 235.
    for (int i = 0; i < 4; ++i)
        view->SetMiddleClickScrollerColor(i, c(235 + i));
    if (o) {
        view->SetPasteOnMiddleClick(o->PasteMiddleClick);
        view->SetResizeCharArea(o->ResizeCharArea);
        // The caret's extra height is kept within 0..5.
        view->SetCaretExtraHeight(std::clamp(o->CaretHeight, 0, 5));
        view->SetCaretStyle(o->CaretStyle);
        view->SetLowercaseHex(o->LowercaseHex);
    }
    view->SetMatchBraceForeColor(c(292));
    view->SetMatchBraceBackColor(c(293));
    view->SetAutoHighlightForeColor(c(294));
    view->SetAutoHighlightBackColor(c(295));
    if (o) {
        view->SetAnimatedScrolling(o->AnimatedScrolling);
        view->SetMinimizeHorizontalScrolling(o->MinimizeHorizontalScrolling);
    }
    view->SetAddressHighlightForeColor(c(298));
    view->SetAddressHighlightBackColor(c(299));
    view->SetAddressHighlightAlpha(c(300));
    view->SetSectionLineColor(c(302));
    view->SetSectionLineAlpha(c(303));
    if (o)
        view->SetLineNumberLeadingSpace(o->LineNumbersSpace);

    ruler->SetBackgroundColor(c(21));
    ruler->SetTextColor(c(20));
    ruler->SetMarkerColor(c(23));
    ruler->SetLineColor(c(22));
    // The file bar takes the ruler's colours. ButtonText is forced to full opacity so button
    // labels stay solid even if the theme colour carries transparency.
    QPalette fp = fileBar->palette();
    fp.setColor(QPalette::WindowText, ThemeQColor(20));
    fp.setColor(QPalette::Text, ThemeQColor(20));
    fp.setColor(QPalette::Window, ThemeQColor(21));
    QColor buttonText = ThemeQColor(20);
    buttonText.setAlpha(255);
    fp.setColor(QPalette::ButtonText, buttonText);
    fileBar->setPalette(fp);
    fileBar->lineColor = c(20);
    fileBar->update();
    miniMap->UpdateColors();
}

// Only a changed font is applied, and the grid's row height is then recomputed to match it.
void TFormEdit::UpdateTemplateResultsFont()
{
    if (!gConfig || GridAuto->font() == gConfig->FontTemplateResults)
        return;
    GridAuto->setFont(gConfig->FontTemplateResults);
    GridAuto->UpdateRowHeight();
}
