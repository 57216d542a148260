#pragma once
// The editor view: one widget that shows a document as hex rows (address
// column, left area, right area) or as text lines (line numbers, text). It
// keeps display state only: bytes, colours, edits and hints are asked of the
// page it holds (REditViewPage); caret moves, selections, scrolls and
// repaints leave as signals.
//
// This file holds the state, the column layout, the address column's texts,
// the conversions between addresses and pixels, and the text services the
// rest of the program borrows (indents, blanks, word-wrap breaks).
#include "base/Types.h"
#include "document/RNavReason.h"
#include "document/RWordWrap.h"
#include "editor/RCaretScroll.h"
#include "editor/REditBase.h"
#include "editor/REditDecoder.h"
#include "editor/REditGlyphs.h"
#include "editor/RSelectionShape.h"
#include "syntax/RQueueThreads.h"

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QFont>
#include <QRect>
#include <QTextCodec>

#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class QAction;
class QKeySequence;
class QPainter;
class QWheelEvent;
class QPixmap;
class QRegion;
class RBreakpointList;
class RFile;
class RCharSet;
class RAddressMap;
class RList;
class RListInt;
class RListUInt64;
class RColor;
class RMovingRanges;
class RRangeList;
class REditMeasure;
class REditViewPage;
class RFind;

// How a column range meets tabs and short rows, in columns of charWidth: a
// tab cut by the left or right edge (its columns left and right of the
// edge), and the columns between a row's end and a range that starts after
// it. The page pads its column edits with spaces from these.
struct REditColumnTabs
{
    int leftBefore = 0, leftAfter = 0;
    int rightBefore = 0, rightAfter = 0;
    int shortColumns = 0;
};

// Where a walk over the rows of a column selection stands.
struct REditColumnIterator
{
    Rint64 line = 0;
    int wrapRow = 0;
    // The current text row's cut tabs and padding.
    REditColumnTabs tabs;
    // The selection's first and last rows, found by the first step.
    Rint64 firstLine = 0, lastLine = -1;
    int firstWrap = 0, lastWrap = 0;
};

class REditOrvo : public REditBase, public RRowMeasurer, public RHighlightJob
{
    Q_OBJECT

public:
    explicit REditOrvo(QWidget *parent = nullptr);
    ~REditOrvo() override;

    // The family the constructor sets: the program's built-in monospace font.
    static const char *DefaultFontFamily();

    // ---- small operations
    static int GetDigitsPerByte(int format);
    void AllocRowBuffers();
    void EnsureRowBuffers(int count);
    Rint64 GetLineCount();
    bool IsColumnSelection() const { return columnSelectionWidth >= 0; }
    Rint64 ClampCaret();
    void ResetSelectionAnchor();
    void GetScrollTarget(Rint64 *line, int *wrapRow, int *pixelOffset) const;
    void ClearAutoHighlight(bool repaint);
    void EmitLayoutScroll();

    // ---- font metrics and column layout
    void UpdateFontMetrics();
    void UpdateAddressWidth();
    void UpdateGeometry();
    int ComputeHorizontalMaximum();
    void AutoFitBytesPerLine();
    bool UpdateWidestLine(Rint64 width);
    void SetFileSize(Rint64 size, bool noRepaint = false);
    void SetLeftAreaFormat(int format);
    void SetRightAreaFormat(int format);
    void SetCharSet(RCharSet *set);
    void SetCharSetById(int id);
    void SetBigEndian(int on);
    void RaiseMinCharWidth(int width);
    void ResizeShapingCache(int rows);
    void UpdateCaretX(bool storePreferred);
    // Replaces the font measurement (owned); null restores the font's own.
    void SetMeasure(REditMeasure *measure);
    REditMeasure *Measure() const { return m_measure.get(); }

    // ---- address column
    // Needs kAddressTextSize bytes of room.
    static constexpr int kAddressTextSize = 64;
    int FormatAddress(Rint64 line, Rint64 address, char *text);
    int FormatHexAddress(Rint64 value, char *text);

    // ---- caret geometry and hit testing
    double GetCellWidth(bool rightArea) const;
    bool GetTextPositionX(Rint64 address, Rint64 line, int wrapRow, double *x,
                          int *visualColumn = nullptr);
    // The character nearest to x (a click between two goes to the nearer
    // side); with within, the character whose cell holds x.
    bool TextXToAddress(int x, Rint64 line, int wrapRow, Rint64 *address, double *cellX = nullptr,
                        bool *atRowEnd = nullptr, bool within = false);
    // The address of a line's display column (from 0, tabs and wrap rows
    // counted as the page's column display counts them); past the text, its
    // end.
    bool DisplayColumnToAddress(Rint64 line, Rint64 column, Rint64 *address);
    bool GetLineColumnOfAddress(Rint64 address, bool preferRowEnd, Rint64 *line, int *wrapRow,
                                Rint64 *column);
    bool GetAddressPoint(Rint64 address, int digit, bool rightArea, double *x, int *y);
    // Hex mode: the row start with the column; text mode: 0 with the
    // address's content x.
    Rint64 GetColumnOfAddress(Rint64 address, int digit, bool rightArea, double *column);
    Rint64 ColumnToAddress(Rint64 line, int wrapRow, double column);
    // Bytes of a text row (in memory) under the content pixels [left,
    // left + width): their start offset and count. Tabs cut by an edge and a
    // row that ends before the range are described in tabs for padding.
    void GetTextColumnRange(const uint8_t *bytes, int length, int lineFeedLength, int *start,
                            double left, double width, int *count,
                            REditColumnTabs *tabs = nullptr);
    // The first and last rows of the column selection over [left,
    // left + width); false when it covers none.
    bool GetColumnSelectionRows(double left, double width, Rint64 *firstLine, int *firstWrap,
                                Rint64 *lastLine, int *lastWrap);
    // Rows of a column selection: step 10 the first row, 11 the last, 12 the
    // next, any other the previous; false past either end. Left and width
    // -1 take the view's column selection.
    bool NextColumnSelectionRow(int step, REditColumnIterator *state, Rint64 *position,
                                Rint64 *length, double left = -1, double width = -1);
    bool HitTestCells(double x, Rint64 *address, int *digit, Rint64 row, double cellWidth,
                      const double *cellX, int cellChars);
    bool HitTest(int x, int y, Rint64 *address, int *digit, int *area, int *affinity = nullptr);
    bool GetCaretRect(QRect *rect);
    void UpdateCaretRect();
    void GetLastPosition(Rint64 *line, int *wrapRow);
    void SetViewActive(int active);
    void UpdateRuler();

    // ---- text character and indentation services
    static bool IsPrivateUse(char32_t code) { return code >= 0xE000 && code <= 0xF8FF; }
    bool HasPrivateGlyph(char32_t code);
    bool IsPrintableCluster(const char16_t *units, int count, bool allowTab);
    QString GetClusterDisplayText(const char16_t *units, int count, bool flag);
    // One character unit into at most two UTF-16 units (Part of the row
    // decoding); 0 when the unit completes no character.
    int DecodeChar(char16_t units[2], QTextCodec::ConverterState *state, const uint8_t *bytes);
    bool EncodeCharacter(QChar c, uint8_t *bytes, int *count);
    int FindFirstNonBlank(const uint8_t *bytes, int length);
    void MeasureIndent(const uint8_t *bytes, int length, int *columns, int *byteCount,
                       int tabSize, int *foundText = nullptr);
    int FindTrailingBlanks(const uint8_t *bytes, int length);
    int ColumnToOffset(const uint8_t *bytes, int length, int column, int tabSize);
    int OffsetToColumn(const uint8_t *bytes, int length, int offset, int tabSize);
    int GetIndentWidth(Rint64 address);
    // Writes at most capacity bytes; returns the count of converted
    // characters, or -1 when the output did not fit (outLength holds what
    // was written).
    int ConvertTabsAndSpaces(int toTabs, const uint8_t *bytes, int length, uint8_t *output,
                             int capacity, int *outLength, int tabSize);
    Rint64 GetRowAddress(Rint64 line, int wrapRow);
    Rint64 GetNextLineStart(Rint64 address);
    Rint64 GetLineLength(Rint64 line, int *lineFeedLength);
    int GetWrapWidthBytes();
    Rint64 GetColumnStartAddress(Rint64 line, int wrapRow, REditColumnTabs *tabs, double left,
                                 double width);
    bool FindWrapBreak(int maxWidth, const uint8_t *bytes, int length, bool breakAnywhere,
                       int *breakOffset);
    bool ComputeIndent(Rint64 address, uint8_t *output, int kind, int *outLength, int maxLength,
                       bool unindent, bool useTabs);

    // RRowMeasurer: word wrap measures with the view's font.
    bool MeasureRowLength(int width, const uint8_t *bytes, int length, int option,
                          int *rowLength) override;
    // RHighlightJob: runs on the highlight thread from the snapshot taken
    // when the view queued itself (REditHighlight.cpp).
    void RunHighlightJobs(RThreadHighlight *thread) override;

    // ---- view properties
    void SetGroupInByteOrder(int v);
    void SetAddressFormat(int v);
    void SetNarrowAddresses(int v);
    void SetAddressesHidden(int v);
    void SetAddressAreaMerged(int v);
    void SetMinAddressDigits(int v);
    void SetMinLineNumberDigits(int v);
    void SetAddressColonGroups(int v);
    void SetAddressColonAfter(int v);
    void SetAddressTypeSpecifiers(int v);
    void SetSeparatorWidth(int v);
    void SetSeparatorSpacing(int v);
    void SetAddressBackColor(int v);
    void SetAddressForeColor(int v);
    void SetAddressEndMarkerColor(int v);
    void SetAddressHoverMarkerColor(int v);
    void SetAddressSeparatorLineColor(int v);
    void SetWrapLineColor(int v);
    void SetAreaSeparatorColor(int v);
    void SetAlternateBackColor(int v);
    void SetDivisionLineColor(int v);
    void SetSectorLineColor(int v);
    void SetEmptyAreaColor(int v);
    void SetImeForeColor(int v);
    void SetImeBackColor(int v);
    void SetCaretColor(int v);
    void SetInactiveCaretColor(int v);
    void SetInactiveCaretAlpha(int v);
    void SetDivisionInterval(int v);
    void SetDivisionOffset(int v);
    void SetSectorLineInterval(int v);
    void SetSectorSize(int v);
    void SetSectorOffset(int v);
    void SetHighlightLine(uint8_t v);
    void SetHighlightLineOverlay(uint8_t v);
    void SetHighlightCurrentByte(uint8_t v);
    void SetShowShadowCaret(uint8_t v);
    void SetHighlightLineColor(int v);
    void SetHighlightLineAlpha(int v);
    void SetBackColor(int v);
    void SetForeColor(int v);
    void SetSelectionForeColor(int v);
    void SetSelectionBackColor(int v);
    void SetSelectionForeAlpha(int v);
    void SetSelectionBackAlpha(int v);
    void SetScrollIndicatorColor(int v);
    void SetScrollIndicatorAlpha(int v);
    void SetWhitespaceForeColor(int v);
    void SetWhitespaceBackColor(int v);
    void SetBreakpointForeColor(int v);
    void SetBreakpointBackColor(int v);
    void SetDebugLineForeColor(int v);
    void SetDebugLineBackColor(int v);
    void SetHighlightByteColor(int v);
    void SetAutoBytesPerLine(uint8_t on);
    void SetBytesPerLine(int n);
    void SetGroupSize(int g);
    void SetEditorFont(const QFont &font);

    // ---- scrolling (REditScroll.cpp)
    void SetTopRow(Rint64 line, int wrapRow, int forceRepaint = 0, int pixelOffset = 0,
                   int noSync = 0);
    void ScrollRows(int rows, int forceRepaint = 0, int pixels = 0, int animated = 0,
                    int noSync = 0);
    void SmoothScrollTo(Rint64 line, int wrapRow, int pixelOffset, int noSync = 0);
    // One animation step; 1 when the animation has finished.
    int StepSmoothScroll();
    void GetTopRow(Rint64 *line, int *wrapRow);
    void SetHorizontalOffset(int offset);
    void ScrollHorizontally(int delta);
    // Scrolls by whole rows so that the caret is not under a rectangle of
    // screen coordinates.
    void KeepCaretClear(int x, int y, int width, int height);

    // ---- row painting (REditPaint.cpp)
    // The band is the row's content band on screen (address column
    // excluded); content x maps to band.left() + x - hOffset.
    void PaintRow(QPainter &p, Rint64 line, int wrapRow, const QRect &band, bool printing,
                  double hOffset);
    // The page's bytes and colours of [position, position + count) with the
    // view's colour layers: highlight rules, selection, composition and the
    // group order.
    void GetRowData(Rint64 position, int count, uint8_t *bytes, int32_t *fore, int32_t *back,
                    int lineFeedLength = 0);
    void ApplySelectionColors(Rint64 position, int count, const uint8_t *bytes,
                              int lineFeedLength, int32_t *fore, int32_t *back);
    void PaintCells(QPainter &p, int count, int format, const double *cellX, const QRect &band,
                    double x0, int rowBottom, Rint64 position, Rint64 line, int lineFeedLength,
                    int lineFeedKind, bool printing);
    void DrawMarkFlags(QPainter &p, int flags, const QRectF &cell);
    void FillGap(QPainter &p, int leftColor, int rightColor, bool floorHalf, const QRectF &gap);
    void DrawWhitespaceSymbol(QPainter &p, const QRectF &cell, double maxX, int background,
                              bool tab, double x, double baseline, double width,
                              int lineFeedKind);
    void DrawIndentGuides(QPainter &p, Rint64 line, const QRect &band, double x0,
                          double indentEnd);
    void DrawDivisionLines(QPainter &p, Rint64 rowPosition, Rint64 offset, int interval,
                           int skipColor, int color, int count, const QRect &band,
                           const double *cellX, double x0, int cellChars, bool avoidStruct);
    void DrawVariableBrackets(QPainter &p, int cellChars, const double *cellX, Rint64 rowPosition,
                              const QRect &band, double x0);
    void DrawStructOutline(QPainter &p, int cellChars, const double *cellX, Rint64 rowPosition,
                           const QRect &band);
    void DrawAreaSeparator(QPainter &p, const QRect &band);
    void DrawWrapLine(QPainter &p, const QRect &band);
    void DrawCaret(QPainter &p);
    // Solid brush or pen of a colour value (palette codes resolved, mark
    // flags ignored); none for -1 or an alpha outside 0..255, and then false.
    static bool SetBrushColor(QPainter &p, int color, int alpha = 255);
    static bool SetPenColor(QPainter &p, int color, int alpha = 255);
    // The symbol entry shown for a line-feed kind of the line index.
    static int LineFeedSymbolIndex(int kind);

    // ---- paint event and gutters (REditPaintEvent.cpp)
    void PaintRows(QPainter &p, Rint64 firstRow, Rint64 endRow, bool *drawCaret,
                   const QRect &bounds, const QRegion &region);
    bool IsCaretRect(const QRect &rect);
    QPainter *BeginCaretBackground(const QRect &rect);
    void DrawCaretBackground(QPainter &p, const QRect &rect);
    void DiscardCaretBackground();
    void GetRowsOfRect(const QRect &rect, Rint64 *firstRow, Rint64 *endRow) const;
    void DrawHoverLineMarker(QPainter &p);
    void DrawEndOfFileMarker(QPainter &p);
    void DrawLineMarker(QPainter &p, const QRect &rect, int fullWidth, int color, int inset,
                        int arrow);
    bool MarkersInAddressColumn() const { return addressesHidden || lineNumberLeadingSpace; }
    void DrawOutlineSegment(QPainter &p, int color, int alpha, const double *cellX,
                            int cellChars, const QRect &band, int fromCell, int toCell, int y,
                            int yEnd, int lastCell);
    void DrawPanIndicator(QPainter &p);
    void InvalidateMarkerStrip();
    Rint64 GetLineAddress(Rint64 line);
    // The address column (the drawing half of its Part).
    void DrawAddressBackground(QPainter &p, const QRect &band);
    void DrawAddress(QPainter &p, Rint64 line, int wrapRow, const QRect &band, bool caretRow);
    void DrawBreakpointMarker(QPainter &p, const QRect &rect, bool hover, bool fullWidth = false);
    bool HasBreakpoint(Rint64 line) const;

    // ---- timers, caret blink and focus (REditTimers.cpp)
    void RestartCaretBlink();
    void HideCaret();
    void StepCaretBlink();
    int GetDragScrollRows(int distance);
    double GetPanSpeed(int distance, int horizontal = 0);
    void SetPanDirection(int bits);
    void StepDragScroll();
    void StepPanScroll();
    void StepHoverLeave();
    // Milliseconds of the clock that blinking and animation read; tests put
    // their own clock in (null restores the program clock).
    Rint64 NowMs() const;
    void SetClock(std::function<Rint64()> clock) { m_clock = std::move(clock); }

    // ---- hover hints and marks (REditHover.cpp)
    void UpdateHoverRow(const QPoint &point);
    void ClearHoverRow();
    void ShowGutterToolTip(const QPoint &point);
    // The gutter tool tip of a point; empty when there is none.
    QString GetGutterToolTip(const QPoint &point, QPoint *at = nullptr);
    void UpdateHoverHighlight(int invalidate, int clear);
    bool IsOutsideShortStructElement(Rint64 address);

    // ---- invalidation and background highlighting (REditHighlight.cpp)
    void ScheduleHighlightJobs();
    void GetVisibleRange(Rint64 *start, Rint64 *length);
    // The bytes the screen can show, as (start, length) stretches: whole
    // rows, but of a long row only what can reach the right edge.
    void GetVisibleSegments(std::vector<std::pair<Rint64, Rint64>> *segments);
    RRangeList *GetAutoHighlightRanges() { return autoHighlightRanges; }
    void InvalidateAutoHighlight();
    // Copies of the rules (the caller keeps its list); null drops them.
    void SetHighlightRules(RList *rules);
    void ApplyHighlightRuleColours(Rint64 start, Rint64 length, int32_t *fore, int32_t *back,
                                   const uint8_t *bytes = nullptr);
    // After an insert or delete: the found ranges, which the document moved
    // in the view's set, are read back, and the highlights are searched again.
    void FollowHighlightRanges();
    void UpdateBraceMatch();
    // The selection changed: 1 to 1023 bytes queue the selection highlight,
    // anything else drops it at once.
    void UpdateSelectionHighlight();
    // Takes this view's job off the highlight thread; returns once the thread
    // no longer works on it, also while this thread holds the document.
    void RemoveHighlightJob();
    void SetAutoHighlight(int on);
    // Which occurrences of the selection the automatic highlight marks.
    void SetAutoHighlightMatchCase(int on);
    void SetAutoHighlightWholeWord(int on);
    void SetAutoHighlightForeColor(int color);
    void SetAutoHighlightBackColor(int color);
    void SetMatchBraces(int on);
    void SetMatchBraceForeColor(int color);
    void SetMatchBraceBackColor(int color);
    void SetBracesSuspended(int on);

    // ---- caret and selection (REditCaret.cpp)
    static constexpr double kNoColumnEdge = -1000000;
    void SetCursorPosition(Rint64 address, int digit, int affinity, int area, int scrollMode,
                           int storePreferred);
    void SetSelection(Rint64 start, Rint64 length, int showStatusMessage = 1,
                      RSelectionShape shape = RSelectionShape::Stream, double left = kNoColumnEdge,
                      double right = kNoColumnEdge);
    void EnsureCaretVisible(RCaretScroll scroll);
    void SelectCaretByte();
    void SwitchCaretArea(int scrollMode = 1);
    // After an insert or delete of the document: the view takes its caret
    // and selection from the set the document moved. The editing view (the
    // current one of the current page) also tells its page of the move,
    // unless the command that made the edit places them itself.
    void FollowDocumentEdit(bool editing);
    // Keeps the caret and selection in the set, for the next edit to move.
    void StorePositions();
    Rint64 GetLineStartOfAddress(Rint64 address);
    void InvalidateByte(Rint64 address);
    void InvalidateCaretRow();
    // The display format of an area (-1: the caret's); text mode shows
    // characters only.
    int GetAreaFormat(int area) const;

    // ---- editor actions and keys (REditActions.cpp, REditKeys.cpp)
    bool MatchesAction(const QKeySequence &keys, QAction *move, QAction *select, int *isSelect);
    void ExtendSelectionAfterMove(Rint64 oldCaret, Rint64 newCaret, bool select, bool column);
    Rint64 FindWordBoundary(Rint64 address, int direction);
    Rint64 GetFirstNonBlank(Rint64 line, int wrapRow);
    bool GetCharacterAt(Rint64 address, Rint64 *start, Rint64 *length);
    bool IsTwoByteUnit(int area = -1) const;
    Rint64 GetEditAddress(Rint64 address) const;

    // ---- typing (REditTyping.cpp)
    // What a typed key did: done, and count bytes written from caret
    // address at (the caret goes on from there).
    struct Typed
    {
        bool done = false;
        Rint64 at = 0;
        int count = 0;
    };
    // Turns a key (a character, or a digit key of a number area) into an
    // edit of the document, which the page writes.
    Typed TypeKey(QChar c, int key);
    // The bytes of a value typed as digit of a byte in format (the
    // character's bytes in the character format); returns how many.
    int ComposeByte(int value, int digit, int format, uint8_t oldByte, uint8_t *bytes, int *count);
    // A digit of a number format combined with the byte it is typed into.
    static uint8_t ComposeDigit(int value, int digit, int format, uint8_t oldByte);

    // ---- deleting (REditDeleting.cpp)
    // Delete at the caret: the column band, the selection, or the
    // character (text), unit (hex), line feed or, with unindent, the indent
    // stop before the caret. The page deletes it with the document's undo
    // mode undo; the caret goes where the bytes were. False when nothing
    // went.
    bool DeleteAtCaret(int undo, bool unindent);
    // From the caret to the word boundary in direction (text without a
    // selection; otherwise as DeleteAtCaret).
    bool DeleteWord(int direction);

    // ---- mouse, wheel and drag selection (REditMouse.cpp)
    bool GetWordAt(Rint64 address, Rint64 *start, Rint64 *length, int wordOnly,
                   const uint8_t *rowBytes = nullptr);
    void SelectLines(Rint64 lineA, Rint64 lineB, Rint64 *farEnd = nullptr);
    void MoveComposition(Rint64 address, int area);
    void SetPanMode(int mode);
    QRect GetPanAnchorRect() const;
    void ForwardWheelEvent(QWheelEvent *event) { wheelEvent(event); }
    bool IsMouseIdle();

    // ---- settings of painting, caret and gutter (REditSettings.cpp)
    void SetLinkedView(REditOrvo *view);
    void SetRuler(QWidget *widget) { ruler = widget; }
    void SetHighlightVariables(int v);
    void SetHighlightStruct(int v);
    void SetHighlightVariableColor(int v);
    void SetHighlightVariableAlpha(int v);
    void SetVariableBracketColor(int v);
    void SetHighlightStructColor(int v);
    void SetHighlightStructAlpha(int v);
    void SetShowVariableHints(int v);
    // Whether hovering asks the page for the debugger's value hints.
    void SetDebugHints(int on) { debugHints = on; }
    // Whether the page has template variables to hint at; off hides the tip.
    void SetTemplateHints(int on);
    // Sizes below 1 are refused (a tab stop of 0 divides by zero).
    void SetTabSize(int v);
    void SetIndentSize(int v) { indentSize = v; }
    void SetCaretShape(int v);
    void SetCaretExtraHeight(int v);
    void SetCaretStyle(int v);
    void SetCaretVisible(int visible);
    void SetBomLength(int v) { bomLength = v; }
    void SetColumnSticky(int v) { columnSticky = v; }
    void SetShowWhitespace(int v);
    // The word-wrap margin of text views: at the fixed wrap column when
    // fixed, else at column 80.
    void SetShowWrapMargin(int v);
    void SetWrapAtWrapWidth(int v);
    void SetShowSectionLines(int v);
    void SetShowLineFeeds(int v);
    void SetShowDifferentLineFeedsOnly(int v);
    void SetDisplaySymbols(const char32_t symbols[10]);
    void SetShowScrollShadow(int v);
    void SetLowercaseHex(int v);
    void SetWordWrapIndicatorColor(int v);
    void SetAddressMap(RAddressMap *map, int force);
    void SetMinimizeAddressDigits(int v);
    void SetLineNumberLeadingSpace(int v);
    void SetLineSpacingExtra(int v);
    void SetResizeCharArea(int on);
    // Options the page passes on with the theme.
    void SetHexMarkerStyle(int v);
    void SetWheelLines(int v);
    void SetHomeAlwaysZero(int v);
    void SetPasteOnMiddleClick(int v);
    void SetAnimatedScrolling(int v);
    void SetMinimizeHorizontalScrolling(int v);
    void SetMiddleClickScrollerColor(int index, int v);
    void SetAddressHighlightForeColor(int v);
    void SetAddressHighlightBackColor(int v);
    void SetAddressHighlightAlpha(int v);
    void SetSectionLineColor(int v);
    void SetSectionLineAlpha(int v);
    void SetDebugLine(Rint64 line);
    void SetDebugEnabled(int v);
    void SetBreakpointsDisabled(int v);
    void SetSourceFile(int v) { isSourceFile = v; }
    void SetTextMode(int on) override;

    // ---- input methods (REditInput.cpp)
    void SetAllowInputMethods(int v) { allowInputMethods = v; }
    void SetInsertMode(int v) { insertMode = v; }
    QString GetSurroundingText(int *cursorChars, int *selStartChars, int *selLengthChars,
                               Rint64 *replaceStart, Rint64 *replaceLength);
    void SaveOverwrittenBytes(Rint64 address, const QString &text);
    bool RestoreOverwrittenBytes();
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    // Set at start-up from the program's debug option: input-method events
    // print a trace line.
    static int debugTrace;

    // ---- editing state
    int columnSticky = 0;
    int insertMode = 1;
    QByteArray *imeBytes = nullptr;
    QByteArray *imeOverwritten = nullptr;
    // Mouse: anchor of a drag, word and line modes of double and triple
    // clicks, the click count and time, and whether a press started a
    // selection.
    Rint64 dragAnchor = 0;
    int dragAnchorDigit = 0;
    int pressContentX = 0;
    int wordMode = 0;
    Rint64 wordAnchor = 0;
    int lineMode = 0;
    Rint64 lineAnchor = 0;
    int clickCount = 0;
    Rint64 lastPressTime = 0;
    int lastPressX = 0, lastPressY = 0;
    int selecting = 0;
    Rint64 lastMoveTime = 0;
    int released = 1;

    // ---- area text and printing (REditExport.cpp, REditPrint.cpp)
    // The text of `count` bytes at `pos` shown in display format `type`,
    // as plain text (0), HTML (1) or RTF (2), NUL-terminated into `text` of
    // `maxLength` bytes. Runs go in whole or not at all: returns the length
    // written, or -1 when the output was cut (or the arguments are unusable).
    // RTF colours are looked up in `colorTable` (the document's table after
    // its automatic entry).
    int AreaToString(Rint64 pos, int count, int type, int outputFormat, char *text,
                     int maxLength, const RListInt *colorTable);
    // One run with its colour markup; null (and nothing written) when the
    // run with its markup does not fit below `*remaining`.
    char *AppendColoredRun(char *out, const char *text, int length, int outputFormat,
                           int *remaining, int32_t fore, int32_t back,
                           const RListInt *colorTable);
    // Printing switches the view to the printer's font, bytes per line and
    // wrap width, black on white; PrintEnd restores it.
    void PrintBegin(const QFont &font, int width, int wrapWidth);
    void PrintLine(QPainter &p, const QRect &rect, Rint64 line, int wrapRow, Rint64 end);
    void PrintEnd();
    // Width of a printed hex row, address column included; 0 for text,
    // whose rows wrap at the print width.
    int PrintRowWidth() const;
    // Reverses each whole group of groupSize bytes, the colours with them.
    void SwapGroupBytes(int count, uint8_t *bytes, int32_t *fore, int32_t *back);

    // ---- layout and fonts
    int horizontalOffset = 0;
    int horizontalMaximum = 0;
    int layoutScrollNotify = 0;
    Rint64 hexRowCount = 0;
    uint8_t autoBytesPerLine = 0;
    int tabSize = 4;
    int indentSize = 4;
    int tabWidthPixels = 0;
    int bytesPerChar = 1;
    int needsShaping = 0;
    int rowBufferCapacity = 16;
    int textBufferCapacity = 256;
    int leftAreaFormat = 0;
    int rightAreaFormat = 1;
    int leftCellChars = 2;
    int rightCellChars = 1;
    RCharSet *charSet = nullptr;
    int groupSize = 1;
    int groupInByteOrder = 0;
    int fixedPitchDigits = 1;
    double charWidth = 8.0;
    double minCharWidth = 0;
    double widestGlyph = 0;
    int resizeCharArea = 1;
    double spaceWidth = 8.0;
    double textLeftMargin = -1.0;
    double digitWidth = 8.0;
    double glyphOffset = 0;
    int bigEndian = 0;
    int lineSpacingExtra = 2;
    int leftAreaWidth = 0;
    int separatorWidth = 4;
    int separatorSpacing = 3;
    Rint64 widestLineWidth = 0;
    REditOrvo *linkedView = nullptr;
    QWidget *ruler = nullptr;
    // The page that answers the view's requests (null: nothing answers).
    REditViewPage *page = nullptr;

    // ---- address column
    int addressFormat = 0;
    int addressesHidden = 0;
    RAddressMap *addressMap = nullptr;
    int addressAreaWidthCopy = 90;
    int addressAreaMerged = 0;
    int lineNumberLeadingSpace = 1;
    int minAddressDigits = 4;
    int minLineNumberDigits = 2;
    int minimizeAddressDigits = 0;
    int addressDigits = 0;
    int addressColonGroups = 1;
    int addressColonAfter = 0;
    int addressTypeSpecifiers = 0;
    int hexMarkerStyle = 0;
    int sectorSize = 512;
    int sectorOffset = 0;
    int narrowAddresses = 0;
    int isSourceFile = 0;

    // ---- colours and decorations
    int backColor = 0xFFFFFF;
    int foreColor = 0x000000;
    int alternateBackColor = 0xFDF5F5;
    int selectionForeColor = 0xFFFFFF;
    int selectionBackColor = 0xF67745;
    int selectionForeAlpha = 180;
    int selectionBackAlpha = 180;
    uint8_t highlightLine = 1;
    int highlightLineColor = 0xA0FFFF;
    int highlightLineAlpha = 255;
    uint8_t highlightLineOverlay = 1;
    uint8_t highlightCurrentByte = 1;
    int highlightByteColor = 0xE0E0E0;
    uint8_t showShadowCaret = 1;
    uint8_t caretHidden = 0;
    int addressBackColor = -2;
    int addressForeColor = 0x000000;
    int addressHighlightForeColor = -1;
    int addressHighlightBackColor = -1;
    int addressHighlightAlpha = 255;
    int addressSeparatorLineColor = -4;
    int addressHoverMarkerColor = 0xFFFFFF;
    int addressEndMarkerColor = 0xFFFFFF;
    int areaSeparatorColor = -2;
    int wrapLineColor = -2;
    int wordWrapIndicatorColor = -1;
    int emptyAreaColor = -5;
    int divisionLineColor = 0xE0E0E0;
    int sectorLineColor = 0x808080;
    int whitespaceForeColor = 0xA0FFFF;
    int whitespaceBackColor = 0xFFFFFF;
    int breakpointForeColor = -1;
    int breakpointBackColor = 0x0000FF;
    int debugLineForeColor = -1;
    int debugLineBackColor = 0x808080;
    int imeForeColor = -1;
    int imeBackColor = -1;
    int caretColor = 0x000000;
    int inactiveCaretColor = 0xD0D0D0;
    int inactiveCaretAlpha = 255;
    int scrollIndicatorColor = 0x000000;
    int scrollIndicatorAlpha = 51;
    int middleClickScrollerColors[4] = {0x202020, 0x808080, -1, 196};
    int matchBraceForeColor = -1;
    int matchBraceBackColor = -1;
    int autoHighlightForeColor = -1;
    int autoHighlightBackColor = -1;
    int highlightVariableColor = 0xFFFFFF;
    int highlightVariableAlpha = 40;
    int variableBracketColor = 0xFFFFFF;
    int highlightStructColor = 0xFFFFFF;
    int highlightStructAlpha = 40;
    int sectionLineColor = 0x404040;
    int sectionLineAlpha = 255;
    int showWhitespace = 0;
    int showLineFeeds = 1;
    int showDifferentLineFeedsOnly = 0;
    int showSectionLines = 1;
    int divisionInterval = 4;
    int divisionOffset = 0;
    int sectorLineInterval = 0;
    int lowercaseHex = 0;
    int bomLength = 0;

    // ---- caret, selection, scrolling and input
    Rint64 caretPos = 0;
    int caretDigit = 0;
    Rint64 caretLine = 0;
    int caretWrapRow = 0;
    int caretVisualColumn = -1;
    double caretX = 0;
    double preferredCaretX = 0;
    int caretInTextArea = 0;
    int caretBlinkStopped = 1;
    int caretShape = 1;
    int caretExtraHeight = 0;
    int caretStyle = 1;
    double caretOpacity = 1.0;
    int viewActive = 0;
    int caretRowAffinity = 0;
    int autoIndentActive = 0;
    // The first half of a character outside the basic plane, typed into a
    // page that is not UTF-16: it waits for its second half.
    char16_t pendingHighSurrogate = 0;
    Rint64 selectionAnchor = 0;
    Rint64 selectionStart = 0;
    Rint64 selectionLength = 0;
    double columnSelectionStart = -1.0;
    double columnSelectionWidth = -1.0;
    int homeAlwaysZero = 0;
    int wheelLines = 2;
    int wheelRemainder = 0;
    int animatedScrolling = 1;
    int minimizeHorizontalScrolling = 1;
    int smoothScrollActive = 0;
    Rint64 smoothScrollLine = 0;
    int smoothScrollWrapRow = 0;
    int smoothScrollPixelOffset = 0;
    int showScrollShadow = 1;
    int allowInputMethods = 0;
    Rint64 imeStart = -1;
    Rint64 imeLength = 0;
    int pasteOnMiddleClick = 0;
    int showVariableHints = 1;
    int templateHints = 1;
    int highlightVariables = 1;
    int highlightStruct = 1;
    Rint64 highlightVariableStart = -1;
    Rint64 highlightVariableEnd = -1;
    Rint64 highlightStructStart = -1;
    Rint64 highlightStructEnd = -1;
    int matchBraces = 1;
    int autoHighlight = 1;
    Rint64 debugLine = -1;
    int debugEnabled = 1;
    int breakpointsDisabled = 0;
    RBreakpointList *breakpoints = nullptr;
    // Mouse state read by the hit test: a drag that moved may leave the widget.
    int dragMoved = 0;

    // ---- mouse state the timers read (set by the mouse handling)
    int dragMode = 0; // 0 none, 1 left button held, 2 middle button held
    int pressX = 0, pressY = 0; // last pointer position of the drag
    int pressModifiers = 0;
    int lastMouseX = 0, lastMouseY = 0;
    // Middle-click scroller: allowed directions (1 up, 2 down, 4 left,
    // 8 right; 0 off), the press point, the pixels not yet scrolled and the
    // directions of the last motion.
    int panMode = 0;
    int panSymbolHidden = 0;
    int panAnchorX = 0, panAnchorY = 0;
    double panRemainderX = 0, panRemainderY = 0;
    int panDirection = 0;

    // ---- caret blink
    double caretBlinkPhase = 0;
    Rint64 caretBlinkTime = 0;

    // ---- painting, hover and debugger gutter
    int printingActive = 0;
    Rint64 hoverLine = -1;
    int hoverWrapRow = 0;
    int arrowCursor = 0;
    int showWrapMargin = 0;
    int wrapAtWrapWidth = 0;
    int debugHints = 0;
    // The syntax tree's indentation levels of a line (at most max columns);
    // none while no syntax engine answers.
    std::function<int(Rint64 line, int *columns, int max)> indentColumns;

    // ---- background highlighting
    // Called on the highlight thread as a job of this view begins (tests
    // hold a job with it).
    std::function<void()> highlightJobProbe;
    // Raised by edits on any thread, taken by the next paint.
    std::atomic<int> autoHighlightPending{0};
    std::atomic<int> highlightRulesPending{0};
    int autoHighlightMatchCase = 0;
    int autoHighlightWholeWord = 0;
    int matchBracesDirty = 1;
    int bracesSuspended = 0;

    // ---- animated scrolling
    Rint64 smoothScrollStartMs = 0;
    double smoothScrollElapsed = 0;
    Rint64 smoothScrollDistance = 0;
    double smoothScrollDuration = 0;
    int smoothScrollFarJump = 0;
    int smoothScrollNoSync = 0;

    // ---- owned objects
    uint8_t *rowBytes = nullptr;
    // Which of rowBytes could not be read, valid while rowHasUnreadable.
    uint8_t *rowUnreadable = nullptr;
    bool rowHasUnreadable = false;
    int32_t *rowForeColors = nullptr;
    int32_t *rowBackColors = nullptr;
    double *leftCellX = nullptr;
    double *rightCellX = nullptr;
    char *textBuffer = nullptr;
    char16_t *unicodeBuffer = nullptr;
    int32_t *charIndexBuffer = nullptr;
    char32_t *displaySymbols = nullptr;
    RListUInt64 *structMemberBounds = nullptr;
    RRangeList *autoHighlightRanges = nullptr;
    RRangeList *matchBraceRanges = nullptr;
    RList *highlightRules = nullptr;
    // A standard mutex, so the thread sanitizer sees it.
    std::mutex highlightMutex;
    QFont *printFont = nullptr;
    // Per visible row: how many bytes before the row's start belong to a
    // character the row completes (the decoder's carried state); -1 unknown.
    int *shapingCache = nullptr;
    int shapingCacheCount = 0;
    int shapingCacheCapacity = 0;
    QElapsedTimer elapsedTimer;
    QBasicTimer caretTimer;
    QBasicTimer dragScrollTimer;
    QBasicTimer panTimer;
    QBasicTimer hoverTimer;
    QBasicTimer animationTimer;
    QPixmap *caretBackground = nullptr;

signals:
    void OnScroll();
    void OnResize();
    void OnCursorMove();
    void OnSelect(int showStatusMessage);
    void OnFocus(Qt::FocusReason reason);
    void OnSynchronize(Rint64 deltaX, Rint64 deltaY, int isText);
    void OnContextMenu(QPoint pt, int area);
    void OnMiddleClick(QPoint pt);
    void OnTabPress(int backwards);
    void OnAddressClicked(Rint64 line);
    // One signal with defaults: a receiver of a shorter form gets every
    // emission of the full one.
    void OnInvalidateRange(qlonglong b1, qlonglong b2, int dataChanged = 0, int dirty = 0);
    void OnInvalidateRangeLocal(qlonglong b1, qlonglong b2);
    void OnInvalidateByte(qlonglong b, int dataChanged = 0);
    void OnLineChanged(qlonglong oldline, int oldsubline, qlonglong newline, int newsubline);
    void OnWrapWidthChanged();
    // The view now reads another line index (or none): anything else that
    // draws from the old one must let go of it before it is freed.
    void OnLineIndexChanged();
    void OnHighlightStructChanged(qlonglong b1, qlonglong b2);
    void OnPushNavigationHistory(RNavReason reason);

public slots:
    void On_InvalidateRangeLocal(qlonglong b1, qlonglong b2);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void LineIndexChanged(RLineIndex *previous) override;
    // Editing input (REditKeys.cpp, REditMouse.cpp, REditInput.cpp).
    void keyPressEvent(QKeyEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Double and triple clicks are told apart by the press handler itself.
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    // ---- the view's moving ranges (REditRanges.cpp): its caret, its
    // selection and its found ranges, in a set of the page's document. Who
    // owns each id is kept by id, under the document's lock.
    enum class RangeTag : uint8_t { None, Caret, Selection, Auto, Rule, Pending };
    struct RangeOwner
    {
        RangeTag tag = RangeTag::None;
        int32_t index = 0; // the rule, or a pending job's serial
    };
    // The set in the page's document, taken (or changed) as the document
    // is; GUI thread. Null without a document.
    RMovingRanges *BindMovingRanges();
    void ReleaseMovingRanges();
    // With the document's lock held.
    int32_t AddOwnedRange(Rint64 start, Rint64 end, uint32_t rules, RangeTag tag, int32_t index);
    void ReleaseOwned(int32_t id);
    // Every entry of the tag, or those whose index `which` picks.
    void ReleaseTagged(RangeTag tag, const std::function<bool(int32_t)> &which = {});
    // The set while its document lives (not taking a new one).
    RMovingRanges *LiveRanges() const;
    // Turns a job's pending entries into the ranges of (tag, index), read
    // back where the edits since the search moved them; with the document's
    // lock held.
    void AdoptPending(const std::vector<int32_t> &ids, RangeTag tag, int32_t index,
                      const RColor &pair, RRangeList *found);
    // The found ranges read back from the set into the lists painting uses.
    void RebuildHighlightLists();
    RFile *m_rangesDoc = nullptr;
    int32_t m_rangesDocId = -1;
    RMovingRanges *m_ranges = nullptr;
    int32_t m_caretId = -1;
    int32_t m_selectionId = -1;
    std::vector<RangeOwner> m_rangeOwners;
    uint64_t m_rangesVersion = 0;
    // The background of the selection's occurrences now in the set.
    int32_t m_autoHighlightBack = -1;
    std::atomic<int32_t> m_jobSerial{0};

    void SetAutoHighlightRule(int &rule, int on);
    // What a highlight job needs, taken on the GUI thread when the view
    // queues itself; the job reads nothing else of the view.
    struct HighlightSnapshot
    {
        RFile *document = nullptr;
        RMovingRanges *ranges = nullptr; // the view's set in it
        int32_t serial = 0;
        std::vector<std::pair<Rint64, Rint64>> segments; // the bytes on screen
        Rint64 selectionStart = 0;
        Rint64 selectionLength = 0;
        int autoHighlight = 0;
        int matchCase = 0;
        int wholeWord = 0;
        int textMode = 0;
        RCharSet *charSet = nullptr;
        int bigEndian = 0;
        int bomLength = 0;
        int backColor = -1;
        bool rules = false;
        uint64_t epoch = 0;
    };
    bool HasHighlightRules();
    void TakeHighlightSnapshot();
    void InvalidateBraceRanges();
    // Registers the matches in the set as pending entries of the job.
    bool RunSelectionSearch(const HighlightSnapshot &job, RFind *find, std::vector<int32_t> *ids);
    static int FindFirstNonBlankIn(REditDecoder &decoder, const uint8_t *bytes, int length);
    HighlightSnapshot m_job; // guarded by m_jobMutex
    std::mutex m_jobMutex;
    std::atomic<bool> m_jobCancel{false};
    // Raised by every document change; a job's results from before it are
    // dropped.
    std::atomic<uint64_t> m_highlightEpoch{0};
    // Raised when the rule copies are replaced; guarded by highlightMutex.
    uint64_t m_rulesGeneration = 0;
    std::function<Rint64()> m_clock;

    // ---- painting
    void PrepareRowColors(Rint64 position, int count, int lineFeedLength, bool caretRow,
                          int rowBack, bool printing, uint8_t *bytes, int32_t *fore,
                          int32_t *back);
    // The bytes of the text row holding position that the column selection
    // covers; false when it covers none of that row.
    bool TextColumnBytes(Rint64 position, Rint64 *from, Rint64 *to);
    bool ColumnSelectionCovers(Rint64 line, int wrapRow);
    void VisibleContent(const QRect &band, double x0, double *left, double *right) const;
    void PaintDigitCells(QPainter &p, int count, int format, const double *cellX,
                         const QRect &band, double x0, int baseline, Rint64 position);
    void PaintCharCells(QPainter &p, int count, const double *cellX, const QRect &band,
                        double x0, int baseline, Rint64 position, Rint64 line);
    void PaintTextRow(QPainter &p, Rint64 line, int wrapRow, Rint64 position, Rint64 textLength,
                      int lineFeedLength, int lineFeedKind, const QRect &band, double x0,
                      bool caretRow, int rowBack, bool printing);
    // Queues a run's glyphs, drawn by FlushRunText after the row's
    // backgrounds; what needs shaping is drawn at once.
    void DrawRunText(QPainter &p, const char16_t *units, int count, const double *xs, double x,
                     int baseline, int32_t fore, bool textRow);
    void FlushRunText(QPainter &p);
    void UsePen(QPainter &p, int32_t color);
    void RestoreRowState(Rint64 row, Rint64 position, QTextCodec::ConverterState *state);
    // Moves the cached row states with a scroll of rows (any far jump
    // forgets them).
    void ShiftShapingCache(Rint64 rows);
    // Screen x range the running paint asked for.
    int m_paintLeft = INT_MIN;
    int m_paintRight = INT_MAX;
    REditGlyphs m_glyphs[2]; // the painter's font, normal and bold
    int32_t m_penColor = 0;
    bool m_penValid = false;
    bool m_boldActive = false;
    bool m_columnRowValid = false;
    Rint64 m_columnRowLine = 0;
    int m_columnRowWrap = 0;
    Rint64 m_columnRowFrom = 0;
    Rint64 m_columnRowTo = 0;

    struct Cluster;
    // Walks start at x0, or at the text's left margin.
    static constexpr double kFromMargin = -1e300;
    template<class F>
    bool WalkRow(Rint64 start, Rint64 length, F &&visit, double x0 = kFromMargin);
    // firstPiece, when above 0, is the size of the first piece read (a walk
    // that knows how far it goes reads it at once).
    template<class Fetch, class F>
    bool WalkBytes(Fetch &&fetch, Rint64 length, F &&visit, double x0 = kFromMargin,
                   int firstPiece = 0);
    // The caret's x in its text row, walked on from the last caret x when
    // the caret stays in the same row (a long row is not walked again from
    // its start at every move).
    // The text row of an address: its start, text end and line feed; false
    // when no row holds it.
    bool GetRowTextOfAddress(Rint64 address, Rint64 *rowStart, Rint64 *textEnd, int *lineFeed);
    // Where a window of up to `window` bytes before address starts in a row:
    // on a character unit of the row.
    Rint64 WindowStart(Rint64 rowStart, Rint64 address, Rint64 window) const;
    bool GetCaretTextX(Rint64 address, Rint64 line, int wrapRow, double *x, int *visualColumn);
    struct CaretXCache
    {
        bool valid = false;
        Rint64 line = 0, rowStart = 0, address = 0;
        int wrapRow = 0;
        double x = 0, column = 0;
        uint64_t epoch = 0;
        int tabPixels = 0;
        double charWidth = 0, margin = 0;
        const void *measure = nullptr, *charSet = nullptr, *lineIndex = nullptr;
        int bomLength = 0;
    };
    CaretXCache m_caretX;
    // What an edit moved in the editing view and no caret or selection
    // signal has told yet (FollowDocumentEdit).
    static constexpr int kFollowCaret = 1, kFollowSelection = 2;
    int m_followUntold = 0;
    bool m_followTellQueued = false;
    Rint64 m_followOldLine = 0;
    int m_followOldWrap = 0;
    void TellFollowedEdit();
    // Bytes of rows read through the page. While a caret move holds a
    // ReadScope, the walks of that move share one block read instead of
    // asking the page again for each piece (nothing edits meanwhile).
    void ReadRowBytes(Rint64 position, int count, uint8_t *to);
    struct ReadScope
    {
        explicit ReadScope(REditOrvo *view) : m_view(view) { view->m_readBlockActive = true; }
        ~ReadScope()
        {
            m_view->m_readBlockActive = false;
            m_view->m_readBlockLength = 0;
        }
        REditOrvo *m_view;
    };
    // One key press and its three handlers, behind the key table of
    // keyPressEvent (REditKeys.cpp).
    struct KeyPress;
    class CaretNavigator;
    class ValueEditor;
    class CharacterEditor;
    bool m_readBlockActive = false;
    Rint64 m_readBlockStart = 0;
    int m_readBlockLength = 0;
    std::vector<uint8_t> m_readBlock;
    template<class F>
    int WalkColumns(const uint8_t *bytes, int length, int tabSize, F &&done);
    // Start and text length (without line feed) of a row, the byte-order
    // mark skipped at the document's start; false when there is no row.
    bool GetRowText(Rint64 line, int wrapRow, Rint64 *start, Rint64 *text, int *lineFeed);
    void SetAreaFormat(bool right, int format);
    // The bytes of a text row under a pixel range, read through the page.
    bool ColumnRangeOfRow(Rint64 line, int wrapRow, double left, double width, Rint64 *position,
                          Rint64 *length, REditColumnTabs *tabs);
    double ClusterWidth(const char16_t *units, int count, double x);
    double TabWidth(double x) const;
    int EffectiveTabSize(int size) const { return size < 1 ? 1 : size; }
    void LayoutArea(int cellChars, double *cells, double x0, double *areaEnd);
    Rint64 MeasureRowEnd(Rint64 line, int wrapRow);
    void FreeRowBuffers();
    void FreeTextBuffers();
    void AllocTextBuffers(int capacity);
    void FreeShapingCache();
    void GrowForBytesPerLine(int n);
    void InstallMeasurer();
    // Repaint setters: store, repaint; false when unchanged.
    template<class T>
    bool Store(T &field, T value)
    {
        if (field == value)
            return false;
        field = value;
        return true;
    }
    template<class T>
    void StoreR(T &field, T value)
    {
        if (Store(field, value))
            update();
    }
    void StoreA(int &field, int value, bool ruler = true);
    void StoreG(int &field, int value);

    std::unique_ptr<REditMeasure> m_measure;
    REditDecoder m_decoder;
    QTextCodec::ConverterState m_decodeState;
    uint8_t *m_privateGlyphs = nullptr;

    // ---- area text and printing
    // Writes one character of the character area in the output format (at
    // most kAreaCharBytes bytes); returns the new end.
    char *AppendAreaChar(char *out, const char16_t *units, int count, int outputFormat);
    std::vector<char> m_areaRun; // the run being collected
    struct PrintSaved
    {
        bool wrapSaved = false;
        int wrapWidth = 0;
        int bytesPerLine = 0;
        int groupSize = 0;
        uint8_t autoBytesPerLine = 0;
        Rint64 topLine = 0;
        int topWrapRow = 0;
        int addressBackColor = 0;
        uint8_t highlightLine = 0;
        int backColor = 0;
        int foreColor = 0;
    } m_printSaved;
    // First address a printed row leaves out.
    Rint64 m_printEnd = LLONG_MAX;
};
