// Row painting: the background, the cells of both areas in their formats,
// text lines with tabs and whitespace symbols, and the marks laid over the
// cells (selection, caret row and byte, template variable and struct,
// composition, braces, automatic highlights, highlight rules, division and
// sector lines). Bytes and colours come from the page; this file decides how
// the colours combine.
//
// Runs of cells with equal colours are drawn with one text call. Text rows
// are fetched, decoded and measured in bounded pieces and only up to the
// right edge of what is visible, so a long line costs what a screen costs.
#include "editor/REditOrvo.h"
#include "editor/REditViewPage.h"
#include "editor/REditWalk.h"

#include "base/containers/RListUInt64.h"
#include "base/containers/RRangeList.h"
#include "base/streams/RColor.h"
#include "document/RLineIndex.h"
#include "editor/REditMeasure.h"

#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Paints one editor row and the marks laid over it. PaintRow chooses the row's byte range and
// background, then sends hex rows to PaintCells (PaintDigitCells or PaintCharCells) and text rows
// to PaintTextRow. Each of these first fills rowBytes, rowForeColors and rowBackColors through
// PrepareRowColors, which calls GetRowData and then adds the default colour, fading, flags and
// blends. Text is collected into runs of equal colours and queued in m_glyphs by DrawRunText.
// FlushRunText must run before anything is drawn over queued text. The pen cache (m_penColor,
// m_penValid), m_boldActive and the column range cache are per-row state that PaintRow resets
// before each row.
constexpr uint32_t kBoldFlag = 0x1000000;
// Flags live in the top byte of a foreground value, above its 24 colour bits. kMarkFlags gathers
// those that DrawMarkFlags turns into lines; kBoldFlag only changes the font of text rows.
constexpr uint32_t kRightEdgeFlag = 0x4000000;
constexpr uint32_t kLeftEdgeFlag = 0x8000000;
constexpr uint32_t kAutoHighlightFlag = 0x10000000;
constexpr uint32_t kBraceFlag = 0x20000000;
constexpr uint32_t kMarkFlags = kRightEdgeFlag | kLeftEdgeFlag | kAutoHighlightFlag | kBraceFlag;
// Text runs are cut at this many UTF-16 units.
constexpr int kMaxRunUnits = 256;
// Bytes of a text row fetched at a time (the row walk's largest piece): the
// row buffers never grow beyond.
constexpr int kTextPieceBytes = 512;

// The colour of a value: palette codes stay, flags above the colour go.
inline int32_t ColorPart(int32_t value)
{
    // Negative values are palette codes and pass unchanged. Otherwise the top byte is cleared, so
    // 0x10FF0000 carrying kAutoHighlightFlag becomes 0x00FF0000.
    return value < 0 ? value : SetColorTopByte(value, 0);
}

inline uint32_t FlagPart(int32_t value)
{
    // Palette codes carry no flags. For other values the top byte is moved back to bits 24..31, so
    // FlagPart(0x20123456) equals kBraceFlag.
    return value < 0 ? 0 : uint32_t(GetColorTopByte(value)) << 24;
}

inline float Alpha(int alpha)
{
    // Maps 0..255 onto 0..1 for BlendColors; for example, 128 gives about 0.502.
    return float(alpha) / 255.0f;
}

void FillColor(QPainter &p, const QRectF &r, int32_t color, int alpha = 255)
{
    // Nothing is drawn for none, for an alpha outside 0..255 or for an empty rect, so callers can
    // pass unset colours without checking them first.
    if (color == R_COLOR_NONE || alpha < 0 || alpha > 255 || r.isEmpty())
        return;
    p.fillRect(r, ColorToQColor(ColorPart(color), alpha));
}

bool IsWhitespaceLike(char16_t u)
{
    // Line and paragraph separators and the control codes 9 to 13 are excluded before the Qt test,
    // which would otherwise count them as space. Tabs reach PaintTextRow as tab clusters instead.
    if (u == 0x2028 || u == 0x2029 || (u >= 9 && u <= 13))
        return false;
    return u == u' ' || u == 0x85 || u == 0xA0 || QChar(u).isSpace();
}

bool IsRightToLeft(char16_t u)
{
    if (u < 0x0590)
        return false; // no right-to-left script starts below Hebrew
    // Only the strong right-to-left directions count, so digits and neutral characters stay inside
    // ordinary runs.
    const QChar::Direction d = QChar(u).direction();
    return d == QChar::DirR || d == QChar::DirAL;
}

} // namespace

// Invalid for none and for an alpha outside 0..255.
static QColor PaintColor(int color, int alpha)
{
    return color == R_COLOR_NONE ? QColor() : ColorToQColor(ColorPart(color), alpha);
}

// Returns whether a brush was set. An invalid colour clears the brush, so a later shape is drawn
// without fill.
bool REditOrvo::SetBrushColor(QPainter &p, int color, int alpha)
{
    const QColor c = PaintColor(color, alpha);
    p.setBrush(c.isValid() ? QBrush(c) : QBrush(Qt::NoBrush));
    return c.isValid();
}

// Same rule for the pen. DrawWhitespaceSymbol uses the false result to skip the symbol altogether.
bool REditOrvo::SetPenColor(QPainter &p, int color, int alpha)
{
    const QColor c = PaintColor(color, alpha);
    p.setPen(c.isValid() ? QPen(c) : QPen(Qt::NoPen));
    return c.isValid();
}

// Maps a line feed kind to an entry of displaySymbols. Entries 0 and 1 serve plain whitespace and
// tabs in DrawWhitespaceSymbol, so kinds begin at entry 2. Several kinds share one entry, and any
// unlisted kind falls back to entry 0.
int REditOrvo::LineFeedSymbolIndex(int kind)
{
    switch (kind) {
    case 1:
    case 5:
    case 7:
        return 2;
    case 2:
    case 6:
    case 9:
        return 3;
    case 3:
    case 8:
        return 4;
    case 4:
    case 10:
        return 5;
    case 11:
        return 6;
    case 12:
        return 7;
    case 13:
        return 8;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- colours

void REditOrvo::GetRowData(Rint64 position, int count, uint8_t *bytes, int32_t *fore,
                           int32_t *back, int lineFeedLength)
{
    // Colours are layered in a fixed order: page colours, highlight rules, the selection blended
    // over those, then a composition that overrides them all. The group byte swap comes last.
    if (count <= 0)
        return;
    if (page)
        page->EditorGetHexData(Ruint64(position), count, bytes, fore, back);
    if (highlightRules)
        ApplyHighlightRuleColours(position, count, fore, back, bytes);
    // A print shows the document's colours, not the selection or a composition.
    if (!printingActive && (selectionLength > 0 || IsColumnSelection()))
        ApplySelectionColors(position, count, bytes, lineFeedLength, fore, back);
    // The composition range is cut to this piece. For example, imeStart 10, imeLength 4, position
    // 12 and count 8 give indices 0 and 1. A colour of -1 leaves its array unchanged.
    if (!printingActive && imeLength > 0 && imeStart < position + count &&
        imeStart + imeLength > position) {
        const Rint64 from = std::max(imeStart, position) - position;
        const Rint64 to = std::min(imeStart + imeLength, position + count) - position;
        for (Rint64 i = from; i < to; ++i) {
            if (imeBackColor != -1 && back)
                back[i] = imeBackColor;
            if (imeForeColor != -1 && fore)
                fore[i] = imeForeColor;
        }
    }
    // The swap runs after all colouring so that each colour moves with its byte. It applies only
    // to hex rows in little-endian grouping that hold at least one whole group.
    if (groupInByteOrder && !(textMode && lineIndex) && groupSize > 1 && count >= groupSize &&
        !bigEndian)
        SwapGroupBytes(count, bytes, fore, back);
}

// Returns the byte range [from, to) that a column selection covers on the text row holding
// position. It returns false when that row lies outside the selection's rows or a lookup fails.
// The result is cached per line and wrap row, and PaintRow clears the cache, so the several pieces
// of one row walk the row only once.
bool REditOrvo::TextColumnBytes(Rint64 position, Rint64 *from, Rint64 *to)
{
    Rint64 line = 0, column = 0;
    int wrap = 0;
    if (!GetLineColumnOfAddress(position, false, &line, &wrap, &column))
        return false;
    Rint64 first = 0, last = 0;
    int firstWrap = 0, lastWrap = 0;
    if (!GetColumnSelectionRows(columnSelectionStart, columnSelectionWidth, &first, &firstWrap,
                                &last, &lastWrap))
        return false;
    if (line < first || (line == first && wrap < firstWrap) || line > last ||
        (line == last && wrap > lastWrap))
        return false;
    if (m_columnRowValid && m_columnRowLine == line && m_columnRowWrap == wrap) {
        *from = m_columnRowFrom;
        *to = m_columnRowTo;
        return true;
    }
    Rint64 start = 0, text = 0;
    int lf = 0;
    if (!GetRowText(line, wrap, &start, &text, &lf))
        return false;
    // The characters that start at or right of the left edge and end before
    // the right one, as the column edits take them.
    const double left = columnSelectionStart - 1;
    // The one-pixel slack on each side keeps characters sitting exactly on an edge. With start 40
    // and width 20, a cluster at x 39.5 is taken, and so is one ending at 61.
    const double right = columnSelectionStart + columnSelectionWidth + 1;
    Rint64 a = -1, b = text;
    WalkRow(start, text, [&](const Cluster &c) {
        // A cluster with no units marks the end of the row.
        if (!c.count)
            return false;
        if (a < 0 && c.x >= left)
            a = c.offset;
        if (a >= 0 && c.x + c.width > right) {
            b = c.offset;
            return false;
        }
        return true;
    });
    // If no cluster starts at or right of the left edge, the range is empty and sits at the row's
    // end.
    if (a < 0)
        a = text;
    m_columnRowValid = true;
    m_columnRowLine = line;
    m_columnRowWrap = wrap;
    m_columnRowFrom = start + a;
    // The max keeps to from being earlier than from when the right edge falls before the first
    // cluster taken.
    m_columnRowTo = start + std::max(a, b);
    *from = m_columnRowFrom;
    *to = m_columnRowTo;
    return true;
}

void REditOrvo::ApplySelectionColors(Rint64 position, int count, const uint8_t *bytes,
                                     int lineFeedLength, int32_t *fore, int32_t *back)
{
    (void)bytes;
    (void)lineFeedLength;
    const float backAlpha = Alpha(selectionBackAlpha);
    const float foreAlpha = Alpha(selectionForeAlpha);
    // Blends one byte at index i into the selection colours. Unset backgrounds pass to BlendColors
    // as they are.
    auto select = [&](int i) {
        if (back)
            back[i] = BlendColors(back[i], selectionBackColor, backAlpha);
        if (fore) {
            // Marks and the bold flag stay with the byte.
            const uint32_t flags = FlagPart(fore[i]);
            const int32_t c = fore[i] == -1 ? -1 : ColorPart(fore[i]);
            // An unset foreground enters the blend as -1. The flags are ORed back afterwards, so a
            // byte carrying kBraceFlag keeps its underline inside a selection.
            fore[i] = int32_t(uint32_t(BlendColors(c, selectionForeColor, foreAlpha)) | flags);
        }
    };
    // Stream selection: the intersection of [selectionStart, selectionStart + selectionLength)
    // with this piece.
    if (!IsColumnSelection()) {
        const Rint64 from = std::max(selectionStart, position);
        const Rint64 to = std::min(selectionStart + selectionLength, position + count);
        for (Rint64 a = from; a < to; ++a)
            select(int(a - position));
        return;
    }
    // A column selection in text mode uses the character-exact byte range from TextColumnBytes.
    if (textMode && lineIndex) {
        Rint64 from = 0, to = 0;
        if (!TextColumnBytes(position, &from, &to))
            return;
        for (Rint64 a = std::max(from, position); a < std::min(to, position + count); ++a)
            select(int(a - position));
        return;
    }
    // In hex mode each byte's row and column come from its address. With bytesPerLine 16, start 4
    // and width 3, address 37 is row 2, column 5, so it is selected when rows 0 to 2 are covered.
    // The max of 1 guards the division.
    const int bpl = std::max(bytesPerLine, 1);
    Rint64 first = 0, last = 0;
    int w1 = 0, w2 = 0;
    if (!GetColumnSelectionRows(columnSelectionStart, columnSelectionWidth, &first, &w1, &last,
                                &w2))
        return;
    const double left = columnSelectionStart, right = columnSelectionStart + columnSelectionWidth;
    for (int i = 0; i < count; ++i) {
        const Rint64 a = position + i;
        const Rint64 row = a / bpl;
        const double column = double(a % bpl);
        if (row >= first && row <= last && column >= left && column < right)
            select(i);
    }
}

// Fills count bytes and colours for the bytes at position. The caller's buffers must hold at least
// count entries. Printing returns right after the document colours; the screen additionally gets
// braces, automatic highlights, the caret row blend and the template variable.
void REditOrvo::PrepareRowColors(Rint64 position, int count, int lineFeedLength, bool caretRow,
                                 int rowBack, bool printing, uint8_t *bytes, int32_t *fore,
                                 int32_t *back)
{
    if (count <= 0)
        return;
    // -1 means "no colour of its own" for every layer that follows.
    for (int i = 0; i < count; ++i)
        fore[i] = back[i] = -1;
    std::memset(bytes, 0, size_t(count));
    GetRowData(position, count, bytes, fore, back, lineFeedLength);
    // Unset foregrounds take the resolved default colour, so later blends and the run comparisons
    // see a real colour.
    const int32_t defaultFore = ResolvePaletteColor(foreColor);
    for (int i = 0; i < count; ++i)
        if (fore[i] < 0)
            fore[i] = defaultFore;
    // Bytes that could not be read are drawn as question marks in a faded
    // colour of their own: never as the zeros that stand in their place.
    rowHasUnreadable = fore == rowForeColors && count <= rowBufferCapacity && page &&
                       page->EditorGetUnreadable(Ruint64(position), count, rowUnreadable);
    // rowUnreadable is indexed like the member buffers, so it is read only when fore is
    // rowForeColors and count fits rowBufferCapacity. The faded colour mixes the default
    // foreground with the colour beneath it, using a factor of 0.55.
    if (rowHasUnreadable) {
        const int32_t under = ResolvePaletteColor(rowBack >= 0 ? rowBack : backColor);
        const int32_t faded =
            defaultFore >= 0 && under >= 0 ? BlendColors(defaultFore, under, 0.55f) : defaultFore;
        for (int i = 0; i < count; ++i)
            if (rowUnreadable[i])
                fore[i] = faded;
    }
    if (printing) {
        // The document's colours on the paper's: no marks of the screen.
        for (int i = 0; i < count; ++i)
            if (back[i] < 0)
                back[i] = backColor;
        return;
    }
    // Braces are not marked while any selection exists or while bracesSuspended is set.
    const bool selected = selectionLength > 0 || IsColumnSelection();
    // The foregrounds are viewed as unsigned words so that ApplyFlags can set bits in their top
    // byte.
    auto *words = reinterpret_cast<uint32_t *>(fore);
    if (matchBraces && matchBraceRanges && !selected && !bracesSuspended) {
        if (matchBraceForeColor != -1)
            matchBraceRanges->ApplyFlags(position, count, words, kBraceFlag, 0, 0, 1);
        if (matchBraceBackColor != -1)
            matchBraceRanges->ApplyColors(position, count, nullptr, back);
    }
    if (autoHighlight) {
        // The highlight thread replaces the list under its lock.
        std::lock_guard<std::recursive_mutex> lock(autoHighlightRanges->mutex);
        if (autoHighlightRanges->GetCount() > 0 && autoHighlightForeColor != -1)
            autoHighlightRanges->ApplyFlags(position, count, words, kAutoHighlightFlag,
                                            kLeftEdgeFlag, kRightEdgeFlag, bytesPerChar);
        if (autoHighlightRanges->GetCount() > 0 && autoHighlightBackColor != -1)
            autoHighlightRanges->ApplyColors(position, count, nullptr, back);
    }
    // With the overlay option, the caret row's colour is blended over cells that have a background
    // of their own. Cells left at -1 already show PaintRow's highlighted row fill.
    if (caretRow && !selected && highlightLine && highlightLineOverlay) {
        for (int i = 0; i < count; ++i)
            if (back[i] != -1)
                back[i] = BlendColors(back[i], highlightLineColor, Alpha(highlightLineAlpha));
    }
    // The variable range is cut to this piece and blended over the cells. Unset backgrounds start
    // from rowBack, so the variable also shows on plain cells.
    if (highlightVariableStart != -1 && highlightVariableColor != -1 &&
        highlightVariableStart < position + count && highlightVariableEnd > position) {
        const Rint64 from = std::max(highlightVariableStart, position) - position;
        const Rint64 to = std::min(highlightVariableEnd, position + count) - position;
        for (Rint64 i = from; i < to; ++i)
            back[i] = BlendColors(back[i] == -1 ? rowBack : back[i], highlightVariableColor,
                                  Alpha(highlightVariableAlpha));
    }
}

// ---------------------------------------------------------------- rows

void REditOrvo::PaintRow(QPainter &p, Rint64 line, int wrapRow, const QRect &band, bool printing,
                         double hOffset)
{
    // Text rows take their range from GetRowText and hex rows take line times bytesPerLine.
    // Painting then goes in order: print cut, background, column band, cells, brackets, struct
    // outline, column edge bar.
    if (band.isEmpty())
        return;
    const bool text = textMode && lineIndex;
    Rint64 position = 0, length = 0, textLength = 0;
    int lf = 0, lfKind = 0;
    bool exists = true;
    if (text) {
        exists = GetRowText(line, wrapRow, &position, &textLength, &lf);
        length = textLength + lf;
        // The line feed kind is needed only for symbols. It is reset to 0 (no symbol) when
        // unknown, or when it is the detected kind and only differing kinds are to be shown.
        if (exists && showWhitespace && lf > 0) {
            lfKind = lineIndex->GetLinefeedKind(line);
            if (lfKind < 0 || (showDifferentLineFeedsOnly && lfKind == lineIndex->GetDetectedKind()))
                lfKind = 0;
        }
    } else {
        position = line * bytesPerLine;
        length = bytesPerLine;
        exists = line >= 0;
    }
    if (printing && exists) {
        // A printed range ends where the print says, also inside a row.
        const Rint64 room = std::max<Rint64>(m_printEnd - position, 0);
        if (text) {
            textLength = std::min(textLength, room);
            lf = int(std::clamp<Rint64>(room - textLength, 0, lf));
        }
        length = std::min(length, room);
    }
    const bool caretRow = !printing && caretLine == line && caretWrapRow == wrapRow;
    // The bytes of the row that exist in the file. With fileSize 100, position 96 and length 16
    // this gives 4; a row past the end gives 0, so only its background is painted.
    const Rint64 count = exists ? std::clamp<Rint64>(fileSize - position, 0, length) : 0;
    const bool selected = !printing && (selectionLength > 0 || IsColumnSelection());
    // Per-row state is reset here: the column range cache, the cached pen (so UsePen sets the pen
    // before the row's first text) and the bold state.
    m_columnRowValid = false;
    m_penValid = false;
    m_boldActive = false;

    // Row background.
    const int32_t base = text || printing || (line & 1) ? backColor : alternateBackColor;
    int32_t rowBack = base;
    // In hex mode a selection suppresses the caret row highlight; in text mode the highlight
    // stays.
    if (caretRow && highlightLine && !printing) {
        if (text)
            rowBack = BlendColors(backColor, highlightLineColor, Alpha(highlightLineAlpha));
        else if (!selected)
            rowBack = BlendColors(base, highlightLineColor, Alpha(highlightLineAlpha));
    }
    FillColor(p, band, rowBack);

    const double x0 = band.left() - hOffset;
    const bool columnRow = selected && IsColumnSelection() && ColumnSelectionCovers(line, wrapRow);
    // In text mode the column selection is filled as a pixel band beneath the text. In hex mode it
    // colours bytes through ApplySelectionColors instead.
    if (text && columnRow)
        FillColor(p,
                  QRectF(band.left() + columnSelectionStart - hOffset, band.top(),
                         columnSelectionWidth, band.height()),
                  selectionBackColor);

    if (count > 0) {
        if (text) {
            PaintTextRow(p, line, wrapRow, position, textLength, lf, lfKind, band, x0, caretRow,
                         rowBack, printing);
        } else {
            const int n = int(count);
            EnsureRowBuffers(n);
            PrepareRowColors(position, n, 0, caretRow, rowBack, printing, rowBytes, rowForeColors,
                             rowBackColors);
            // caretIndex is checked against both the buffer capacity and the row's byte count
            // before anything indexes with it.
            const Rint64 caretIndex = caretRow ? caretPos - position : -1;
            const bool caretByte = caretIndex >= 0 && caretIndex < rowBufferCapacity &&
                                   caretIndex < n;
            const int ci = int(caretByte ? caretIndex : 0);
            // The caret byte's backgrounds are saved so each area can show the mark separately.
            // The mark appears only in the area the caret is not in, and it is removed again
            // between the two areas.
            const int32_t saved[2] = {rowBackColors[ci], ci + 1 < n ? rowBackColors[ci + 1] : -1};
            // The caret byte is marked in the area the caret is not in; a
            // two-byte character shown one per cell marks both bytes.
            auto markByte = [&](int otherCells) {
                rowBackColors[ci] = highlightByteColor;
                if (bytesPerChar == 2 && otherCells == 1 && ci + 1 < n)
                    rowBackColors[ci + 1] = highlightByteColor;
            };
            // Caret in the right area: the mark is set before the left area is painted.
            if (caretByte && caretInTextArea && !selected && highlightCurrentByte)
                markByte(rightCellChars);
            PaintCells(p, n, leftAreaFormat, leftCellX, band, x0, band.bottom(), position, line, 0,
                       0, printing);
            // After the left area, the saved colours come back. If the caret is in the left area,
            // the mark is then set for the right area.
            if (caretByte) {
                rowBackColors[ci] = saved[0];
                if (ci + 1 < n)
                    rowBackColors[ci + 1] = saved[1];
                if (!caretInTextArea && !selected && highlightCurrentByte)
                    markByte(leftCellChars);
            }
            if (rightCellChars > 0)
                PaintCells(p, n, rightAreaFormat, rightCellX, band, x0, band.bottom(), position,
                           line, 0, 0, printing);
        }
        // Brackets are drawn after the cells so they lie on top; DrawVariableBrackets returns at
        // once in text mode.
        if (highlightVariableStart != -1 && !printing) {
            DrawVariableBrackets(p, leftCellChars, leftCellX, position, band, x0);
            if (!text && rightCellChars > 0)
                DrawVariableBrackets(p, rightCellChars, rightCellX, position, band, x0);
        }
    }
    // One row past the file's last row still qualifies, because the closing top edges below the
    // struct's last row are drawn in that row.
    if (!text && !printing && highlightStructStart != -1 && position < fileSize + bytesPerLine) {
        DrawStructOutline(p, leftCellChars, leftCellX, position, band);
        if (rightCellChars > 0)
            DrawStructOutline(p, rightCellChars, rightCellX, position, band);
    }
    // A 2-pixel bar marks the column selection's left edge. In hex mode it sits at the cell of
    // that column, clamped to the row.
    if (columnRow) {
        const double x = text ? band.left() + columnSelectionStart - hOffset
                              : x0 + leftCellX[std::clamp(int(columnSelectionStart), 0,
                                                          bytesPerLine)];
        FillColor(p, QRectF(x, band.top(), 2, band.height()), selectionBackColor);
        if (!text && rightCellChars > 0)
            FillColor(p,
                      QRectF(x0 + rightCellX[std::clamp(int(columnSelectionStart), 0,
                                                        bytesPerLine)],
                             band.top(), 2, band.height()),
                      selectionBackColor);
    }
}

// Hex rows compare lines only. Text rows also compare the wrap row on the first and last lines.
bool REditOrvo::ColumnSelectionCovers(Rint64 line, int wrapRow)
{
    Rint64 first = 0, last = 0;
    int w1 = 0, w2 = 0;
    if (!GetColumnSelectionRows(columnSelectionStart, columnSelectionWidth, &first, &w1, &last,
                                &w2))
        return false;
    if (!(textMode && lineIndex))
        return line >= first && line <= last;
    return !(line < first || (line == first && wrapRow < w1) || line > last ||
             (line == last && wrapRow > w2));
}

// The painted x range of content that is visible: the band shifted by the
// scroll, cut to what the paint event asked for.
void REditOrvo::VisibleContent(const QRect &band, double x0, double *left, double *right) const
{
    // For example, band 0..799, paint range 100..500 and x0 -50 give a visible content range of
    // 150..550.
    const double l = std::max<double>(band.left(), m_paintLeft);
    const double r = std::min<double>(band.right() + 1, m_paintRight);
    *left = l - x0;
    *right = r - x0;
}

void REditOrvo::PaintCells(QPainter &p, int count, int format, const double *cellX,
                           const QRect &band, double x0, int rowBottom, Rint64 position,
                           Rint64 line, int lineFeedLength, int lineFeedKind, bool printing)
{
    (void)lineFeedLength;
    (void)lineFeedKind;
    (void)printing;
    // A negative format is an area that is not shown, and nothing is drawn for it.
    if (format < 0 || count <= 0)
        return;
    p.setLayoutDirection(Qt::LeftToRight);
    // Baseline from the row's bottom: with bottom 19, lineSpacingExtra 4 and descent 4, it is 19 -
    // 2 - 3 = 14.
    const int baseline = rowBottom - lineSpacingExtra / 2 - (m_measure->Descent() - 1);
    // Format 1 shows characters; every other format shows digits, with a width taken from
    // GetDigitsPerByte.
    if (format == 1)
        PaintCharCells(p, count, cellX, band, x0, baseline, position, line);
    else
        PaintDigitCells(p, count, format, cellX, band, x0, baseline, position);
}

// Runs of equal colours are collected as ASCII digits with an x for each digit, then filled and
// drawn in one call. A run grows beyond one cell only with fixed-pitch digits.
void REditOrvo::PaintDigitCells(QPainter &p, int count, int format, const double *cellX,
                                const QRect &band, double x0, int baseline, Rint64 position)
{
    const int digits = GetDigitsPerByte(format);
    const double cellWidth = digits * digitWidth;
    double visLeft = 0, visRight = 0;
    VisibleContent(band, x0, &visLeft, &visRight);
    const int32_t *fore = rowForeColors;
    const int32_t *back = rowBackColors;
    const double top = band.top(), height = band.height();
    // Half a space before the first cell takes the first byte's background, so a coloured band
    // starts in the gap before the row; with spaceWidth 7 that is 3 pixels.
    if (back[0] != -1) {
        const double half = std::floor(spaceWidth / 2);
        FillColor(p, QRectF(x0 + cellX[0] - half, top, half, height), back[0]);
    }
    const char *hex = lowercaseHex ? "0123456789abcdef" : "0123456789ABCDEF";
    // The goOn check ends a run while more than 10 slots are still free, enough for one cell of up
    // to 8 digits plus a group space.
    char text[kMaxRunUnits * 12];
    char16_t units[kMaxRunUnits * 12];
    double xs[kMaxRunUnits * 12];
    int used = 0, runStart = -1;
    for (int i = 0; i < count; ++i) {
        const bool groupEnd = groupSize > 0 && (i + 1) % groupSize == 0;
        // Cells entirely left of the view are skipped. A cell starting past the right edge ends
        // the loop, but only between runs.
        if (cellX[i] + cellWidth <= visLeft)
            continue; // left of the visible part: only counted
        if (runStart < 0) {
            if (cellX[i] > visRight)
                break;
            runStart = i;
            used = 0;
        }
        const uint8_t b = rowBytes[i];
        char *out = text + used;
        // Unreadable bytes show one '?' per digit.
        if (rowHasUnreadable && rowUnreadable[i]) {
            std::memset(out, '?', size_t(digits));
        } else {
            // Format 0 gives two hex digits, 2 three octal digits, 3 eight binary digits, and any
            // other format three decimal digits. Byte 0xA5 gives "A5", "245", "10100101" or "165".
            switch (format) {
            case 0:
                out[0] = hex[b >> 4];
                out[1] = hex[b & 15];
                break;
            case 2:
                out[0] = char('0' + (b >> 6));
                out[1] = char('0' + ((b >> 3) & 7));
                out[2] = char('0' + (b & 7));
                break;
            case 3:
                for (int k = 0; k < 8; ++k)
                    out[k] = (b >> (7 - k)) & 1 ? '1' : '0';
                break;
            default:
                out[0] = char('0' + b / 100);
                out[1] = char('0' + b / 10 % 10);
                out[2] = char('0' + b % 10);
                break;
            }
        }
        // Digit positions are relative to the run's start. With digitWidth 8 and a cell at 24 in
        // the run, its digits sit at 24 and 32.
        for (int k = 0; k < digits; ++k)
            xs[used + k] = cellX[i] - cellX[runStart] + k * digitWidth;
        used += digits;
        // The end of a group adds a space unit to the run's text at the cell's end.
        if (groupEnd) {
            xs[used] = cellX[i] - cellX[runStart] + cellWidth;
            text[used++] = ' ';
        }
        // A run continues only with fixed-pitch digits, equal colours, the next cell visible and
        // room left in the buffers; otherwise it is drawn now.
        const bool goOn = i + 1 < count && fixedPitchDigits && fore[i + 1] == fore[i] &&
                          back[i + 1] == back[i] && cellX[i + 1] <= visRight &&
                          used + 10 < int(sizeof text);
        if (goOn)
            continue;
        // Draw the run [runStart, i].
        const double runX = x0 + cellX[runStart];
        // At the end of a group the fill stops after the digits, and FillGap splits the following
        // space between this byte's background and the next byte's.
        const double endX = x0 + (groupEnd ? cellX[i] + cellWidth : cellX[i + 1]);
        FillColor(p, QRectF(runX, top, endX - runX, height), back[i]);
        if (groupEnd)
            FillGap(p, back[i], i + 1 < count ? back[i + 1] : -1, true,
                    QRectF(endX, top, spaceWidth, height));
        // The digits are widened to UTF-16 for DrawRunText.
        for (int k = 0; k < used; ++k)
            units[k] = char16_t(uint8_t(text[k]));
        DrawRunText(p, units, used, xs, runX, baseline, fore[i], false);
        // Queued glyphs are flushed first so the mark lines are drawn over the text.
        if (FlagPart(fore[i]) & kMarkFlags) {
            FlushRunText(p);
            const double half = spaceWidth / 2;
            DrawMarkFlags(p, int(FlagPart(fore[i])),
                          QRectF(runX - half, top, x0 + cellX[i + 1] - runX, height));
        }
        runStart = -1;
    }
    FlushRunText(p);
    // Division and sector lines come after all the text, so they lie on top of it.
    if (divisionInterval > 0)
        DrawDivisionLines(p, position, divisionOffset, divisionInterval, selectionBackColor,
                          divisionLineColor, count, band, cellX, x0, digits, true);
    if (sectorLineInterval > 0)
        DrawDivisionLines(p, position, sectorOffset, sectorLineInterval, selectionBackColor,
                          sectorLineColor, count, band, cellX, x0, digits, false);
}

// Queues a run at its measured unit positions in the glyph set for the current weight. When the
// queue refuses the run, the queue is flushed and the run is drawn as plain text, which keeps the
// drawing order.
void REditOrvo::DrawRunText(QPainter &p, const char16_t *units, int count, const double *xs,
                            double x, int baseline, int32_t fore, bool textRow)
{
    bool bold = false;
    // Only text rows switch to bold. m_boldActive avoids setting the font for every run, and
    // PaintTextRow restores the weight at the row's end.
    if (textRow) {
        bold = (FlagPart(fore) & kBoldFlag) != 0;
        if (bold != m_boldActive) {
            QFont f = p.font();
            f.setWeight(bold ? QFont::Bold : font().weight());
            p.setFont(f);
            m_boldActive = bold;
        }
    }
    const int32_t color = ColorPart(fore);
    // Glyphs at the measured positions when the font has them all; the
    // text call shapes anything else.
    REditGlyphs &glyphs = m_glyphs[bold ? 1 : 0];
    // When the font changes, glyphs queued with the old font are drawn before the set takes the
    // new one.
    if (!glyphs.HasFont(p.font())) {
        if (glyphs.HasQueued())
            FlushRunText(p);
        glyphs.SetFont(p.font());
    }
    // Only the screen's engine may skip blanks: a PDF keeps them as text.
    const QPaintEngine *engine = p.paintEngine();
    const bool screen = engine && engine->type() == QPaintEngine::Raster;
    if (glyphs.Queue(QPointF(x, baseline), units, count, xs, color, screen))
        return;
    FlushRunText(p);
    UsePen(p, color);
    p.drawText(QPointF(x, baseline), QString(reinterpret_cast<const QChar *>(units), count));
}

// Sets the pen only when the colour differs or the cache was invalidated, as after direct pen
// changes.
void REditOrvo::UsePen(QPainter &p, int32_t color)
{
    if (color != m_penColor || !m_penValid) {
        p.setPen(ColorToQColor(color));
        m_penColor = color;
        m_penValid = true;
    }
}

// Draws the queued glyphs of both weights, each colour through the pen cache.
void REditOrvo::FlushRunText(QPainter &p)
{
    for (REditGlyphs &glyphs : m_glyphs)
        if (glyphs.HasQueued())
            glyphs.Flush(p, [&](int32_t color) { UsePen(p, color); });
}

// Restores the decoder's state at the start of hex row `row`: the bytes
// before the row that belong to a character it completes are fed again.
void REditOrvo::RestoreRowState(Rint64 row, Rint64 position, QTextCodec::ConverterState *state)
{
    // The carry comes from shapingCache, which PaintCharCells fills for the row below. For
    // example, a carry of 2 feeds the two bytes before the row.
    REditDecoder::ResetState(state);
    if (position <= 0)
        return;
    int carry = -1;
    if (shapingCache && row >= 0 && row < shapingCacheCount)
        carry = shapingCache[row];
    // Unknown (the row above was never decoded): a few bytes before the
    // row bring the decoder in step.
    const int n = int(std::min<Rint64>(carry >= 0 ? carry : 8, position));
    if (n <= 0)
        return;
    uint8_t before[8] = {};
    if (page)
        page->EditorGetHexData(Ruint64(position - n), n, before, nullptr, nullptr);
    char16_t units[2];
    const int step = std::max(bytesPerChar, 1);
    // Bytes are fed in steps of bytesPerChar; a remainder shorter than one step is not fed.
    for (int i = 0; i + step <= n; i += step)
        DecodeChar(units, state, before + i);
}

// Decodes each character cell with a decoder carried across rows and draws runs of equal colours.
// When a shaping cache exists, decoding goes on past the right edge so that the carry into the
// next row can be stored.
void REditOrvo::PaintCharCells(QPainter &p, int count, const double *cellX, const QRect &band,
                               double x0, int baseline, Rint64 position, Rint64 line)
{
    double visLeft = 0, visRight = 0;
    VisibleContent(band, x0, &visLeft, &visRight);
    const int32_t *fore = rowForeColors;
    const int32_t *back = rowBackColors;
    const double top = band.top(), height = band.height();
    const int step = std::max(bytesPerChar, 1);
    // The row relative to topLine indexes shapingCache.
    const Rint64 row = line - topLine;
    const bool cached = needsShaping && shapingCache;
    QTextCodec::ConverterState state;
    if (needsShaping)
        RestoreRowState(row, position, &state);
    else
        REditDecoder::ResetState(&state);
    char16_t run[kMaxRunUnits + 2];
    double xs[kMaxRunUnits + 2];
    int used = 0;
    int runStart = -1;
    int sinceComplete = 0; // bytes fed since the last completed character
    bool drawing = true;
    for (int i = 0; i + step <= count; i += step) {
        char16_t units[2] = {0, 0};
        const int n = DecodeChar(units, &state, rowBytes + i);
        // Counts the bytes of a character still pending. For example, a three-byte sequence whose
        // first two bytes end the row leaves 2.
        sinceComplete = n > 0 ? 0 : sinceComplete + step;
        if (!drawing)
            continue; // only decoded, so the next row's state is right
        const double cx = cellX[i];
        // The x of the next cell, clamped so that the last cell ends at the row's end.
        const double next = cellX[std::min(i + step, bytesPerLine)];
        if (next <= visLeft && runStart < 0)
            continue;
        if (runStart < 0) {
            if (cx > visRight) {
                drawing = false;
                if (!cached)
                    break;
                continue;
            }
            runStart = i;
            used = 0;
        }
        // A cell joins a run only if its glyph advance is exactly charWidth, or, for substituted
        // cells, if digits have fixed pitch. Otherwise the run closes, so the next cell starts at
        // its own x.
        bool uniform = fixedPitchDigits != 0;
        bool modifier = false;
        // Two slots are set because a cluster can add two UTF-16 units.
        xs[used] = xs[used + 1] = cx - cellX[runStart];
        if (rowHasUnreadable && rowUnreadable[i]) {
            run[used++] = u'?';
        } else if (n == 0) {
            run[used++] = u' ';
        } else if (!IsPrintableCluster(units, n, false)) {
            // "." in general, "-" for a soft hyphen.
            run[used++] = char16_t(GetClusterDisplayText(units, n, false).at(0).unicode());
        } else {
            for (int k = 0; k < n; ++k)
                run[used++] = units[k];
            // widestGlyph records the widest glyph advance seen across all rows.
            const double advance = m_measure->Advance(units, n) - glyphOffset;
            widestGlyph = std::max(widestGlyph, advance);
            uniform = advance == charWidth;
            // A lone symbol modifier ends the run, so it does not combine with the cell that
            // follows.
            modifier = n == 1 && QChar(units[0]).category() == QChar::Symbol_Modifier;
        }
        const int j = i + step;
        const bool goOn = j + step <= count && uniform && !modifier && fore[j] == fore[i] &&
                          back[j] == back[i] && cellX[j] <= visRight && used < kMaxRunUnits;
        if (goOn)
            continue;
        const double runX = x0 + cellX[runStart];
        FillColor(p, QRectF(runX, top, x0 + next - runX, height), back[i]);
        DrawRunText(p, run, used, xs, runX, baseline, fore[i], false);
        if (FlagPart(fore[i]) & kMarkFlags) {
            FlushRunText(p);
            DrawMarkFlags(p, int(FlagPart(fore[i])), QRectF(runX, top, x0 + next - runX, height));
        }
        runStart = -1;
    }
    FlushRunText(p);
    // Stores the carry for the next row. A count of 8 or more is stored as 0.
    if (cached && row + 1 >= 0 && row + 1 < shapingCacheCount)
        shapingCache[row + 1] = sinceComplete < 8 ? sinceComplete : 0;
    // The character area draws division lines only when the interval is longer than a row;
    // PaintDigitCells draws them at any interval.
    if (bytesPerLine < divisionInterval && divisionInterval > 0)
        DrawDivisionLines(p, position, divisionOffset, divisionInterval, selectionBackColor,
                          divisionLineColor, count, band, cellX, x0, 1, true);
    if (bytesPerLine < sectorLineInterval && sectorLineInterval > 0)
        DrawDivisionLines(p, position, sectorOffset, sectorLineInterval, selectionBackColor,
                          sectorLineColor, count, band, cellX, x0, 1, false);
}

// Walks the row's clusters through WalkBytes. Pieces are fetched by fetch into the member buffers,
// and cluster offsets are taken relative to pieceStart. Clusters are grouped into runs and closed
// at each colour change, tab, shown whitespace symbol or right-to-left character. The line feed
// cell, the widest-line estimate and the indent guides follow the walk.
void REditOrvo::PaintTextRow(QPainter &p, Rint64 line, int wrapRow, Rint64 position,
                             Rint64 textLength, int lineFeedLength, int lineFeedKind,
                             const QRect &band, double x0, bool caretRow, int rowBack,
                             bool printing)
{
    double visLeft = 0, visRight = 0;
    VisibleContent(band, x0, &visLeft, &visRight);
    const double top = band.top(), height = band.height();
    const int baseline = band.bottom() - lineSpacingExtra / 2 - (m_measure->Descent() - 1);
    p.setLayoutDirection(Qt::LeftToRight);
    // The buffers are sized for one piece, since fetch never asks for more.
    EnsureRowBuffers(kTextPieceBytes);
    Rint64 pieceStart = 0;
    // Prepares the colours of one piece and records its start, so that clusters index the buffers
    // by offset minus pieceStart.
    auto fetch = [&](Rint64 pos, int n, uint8_t *to) {
        PrepareRowColors(position + pos, n, lineFeedLength, caretRow, rowBack, printing, to,
                         rowForeColors, rowBackColors);
        pieceStart = pos;
    };

    // A run is closed before it would pass kMaxRunUnits units, unless one
    // cluster alone is longer: a cluster holds at most the units of one
    // piece of the walk.
    constexpr int kRunCapacity = kMaxRunUnits + 2 * reditwalk::kPieceBytes;
    struct Run
    {
        char16_t text[kRunCapacity];
        double xs[kRunCapacity]; // of each unit, from the run's x
        int size = 0;
        double x = 0, width = 0;
        int32_t fore = 0, back = -1;
        bool open = false;
        void Add(char16_t unit, double at)
        {
            text[size] = unit;
            xs[size++] = at;
        }
    } run;
    auto close = [&]() {
        if (!run.open)
            return;
        FillColor(p, QRectF(x0 + run.x, top, run.width, height), run.back);
        DrawRunText(p, run.text, run.size, run.xs, x0 + run.x, baseline, run.fore, true);
        if (FlagPart(run.fore) & kMarkFlags) {
            FlushRunText(p);
            DrawMarkFlags(p, int(FlagPart(run.fore)),
                          QRectF(x0 + run.x, top, run.width, height));
        }
        run.open = false;
        run.size = 0;
    };

    // Indentation is measured on the first wrap row only, since the guides are drawn there.
    const bool leadingRow = wrapRow == 0;
    bool inIndent = leadingRow;
    double indentEnd = textLeftMargin;
    bool stopped = false;
    double endX = textLeftMargin;
    // The walk stops one character past the right edge: its first piece
    // reaches there at once when the characters are as wide as the font's
    // (half that width for a proportional font), so a long row is read in
    // one request.
    const double narrowest = std::max(fixedPitchDigits ? charWidth : charWidth / 2, 1.0);
    // For example, visRight 800, margin 4 and a fixed-pitch charWidth 8 give toEdge 99.5 and a
    // first piece of (99 + 2) * 1 + 8 = 109 bytes.
    const double toEdge = std::clamp((visRight - textLeftMargin) / narrowest, 0.0, 1e6);
    const int firstPiece = (int(toEdge) + 2) * std::max(bytesPerChar, 1) + 8;
    WalkBytes(fetch, textLength, [&](const Cluster &c) {
        // A cluster with no units ends the row, and its x is where the text ends.
        if (!c.count) {
            endX = c.x;
            return false;
        }
        const int k = int(c.offset - pieceStart);
        const int32_t fore = rowForeColors[k];
        const int32_t back = rowBackColors[k];
        const char16_t u0 = c.units[0];
        // A tab extends the indent to the tab's end, and a whitespace character adds one space
        // width. The first other character ends the indent.
        if (inIndent) {
            if (c.tab || (c.count == 1 && IsWhitespaceLike(u0)))
                indentEnd = c.tab ? c.x + c.width : indentEnd + spaceWidth;
            else
                inIndent = false;
        }
        // The walk stops at the first cluster past the right edge. stopped then suppresses the
        // line feed cell and the widest-line update.
        if (c.x > visRight) {
            close();
            endX = c.x;
            stopped = true;
            return false;
        }
        // Clusters left of the view are skipped, but they still count toward the indentation
        // above.
        if (c.x + c.width < visLeft)
            return true;
        const bool whitespace = showWhitespace && c.count == 1 && IsWhitespaceLike(u0);
        const bool rtl = IsRightToLeft(u0);
        // Tabs, shown whitespace and right-to-left characters each stand alone. A run also closes
        // when its colours change or it would pass kMaxRunUnits.
        if (c.tab || whitespace || rtl || !run.open || fore != run.fore || back != run.back ||
            run.size + c.count > kMaxRunUnits)
            close();
        // A tab draws only its background and, when shown, its symbol; it never enters a run.
        if (c.tab) {
            FillColor(p, QRectF(x0 + c.x, top, c.width, height), back);
            if (showWhitespace) {
                FlushRunText(p);
                DrawWhitespaceSymbol(p, QRectF(x0 + c.x, top, c.width, height), x0 + visRight,
                                     back, true, x0 + c.x, baseline, c.width, 0);
            }
            return true;
        }
        if (!run.open) {
            run.open = true;
            run.x = c.x;
            run.width = 0;
            run.fore = fore;
            run.back = back;
        }
        const double at = c.x - run.x;
        // Substitutions: '?' for unreadable bytes, '-' for a soft hyphen, and U+00AC for any
        // cluster that cannot be printed.
        if (rowHasUnreadable && rowUnreadable[k])
            run.Add(u'?', at);
        else if (c.count == 1 && u0 >= 0x20 && u0 < 0x7F)
            run.Add(u0, at); // plain ASCII, the common case
        else if (c.count == 1 && u0 == 0x00AD)
            run.Add(u'-', at);
        else if (!IsPrintableCluster(c.units, c.count, false))
            run.Add(char16_t(0x00AC), at);
        else
            for (int k = 0; k < c.count; ++k)
                run.Add(c.units[k], at);
        run.width += c.width;
        // Whitespace closes its run at once, so the symbol is drawn on top of the character's
        // background.
        if (whitespace) {
            close();
            FlushRunText(p);
            DrawWhitespaceSymbol(p, QRectF(x0 + c.x, top, c.width, height), x0 + visRight, back,
                                 false, x0 + c.x, baseline, c.width, 0);
        } else if (rtl) {
            close();
        }
        return true;
    }, kFromMargin, firstPiece);
    close();
    FlushRunText(p);

    // The line feed cell is a full character wide when a symbol is shown and half a character
    // otherwise.
    if (!stopped && lineFeedLength > 0) {
        const bool symbol = showWhitespace && showLineFeeds && lineFeedKind != 0;
        const double w = symbol ? charWidth : charWidth / 2;
        if (endX <= visRight) {
            // Only the first two line feed bytes are coloured, and the cell uses the first byte's
            // background.
            const int n = std::min(lineFeedLength, 2);
            uint8_t bytes[2];
            PrepareRowColors(position + textLength, n, lineFeedLength, caretRow, rowBack,
                             printing, bytes, rowForeColors, rowBackColors);
            FillColor(p, QRectF(x0 + endX, top, w, height), rowBackColors[0]);
            if (symbol)
                DrawWhitespaceSymbol(p, QRectF(x0 + endX, top, w, height), x0 + visRight,
                                     rowBackColors[0], false, x0 + endX, baseline, w,
                                     lineFeedKind);
        }
        endX += w;
    }
    // A row cut at the right edge keeps the estimate of the horizontal range.
    if (!stopped)
        UpdateWidestLine(Rint64(std::ceil(endX)));
    // Restores the widget font's weight, so bold does not carry into the next row's painting.
    if (m_boldActive) {
        QFont f = p.font();
        f.setWeight(font().weight());
        p.setFont(f);
        m_boldActive = false;
    }
    // Indent guides are drawn on the first wrap row only, and never in a print.
    if (leadingRow && !printing && showSectionLines && indentColumns)
        DrawIndentGuides(p, line, band, x0 + textLeftMargin, indentEnd);
}

// ---------------------------------------------------------------- marks

void REditOrvo::DrawMarkFlags(QPainter &p, int flags, const QRectF &cell)
{
    // The brace colour wins when kBraceFlag is set. Braces get a bottom line; automatic highlights
    // get top and bottom lines, plus side lines where the edge flags are set.
    const int32_t color = (flags & int(kBraceFlag)) ? matchBraceForeColor : autoHighlightForeColor;
    if (color == -1)
        return;
    const QColor c = ColorToQColor(ColorPart(color));
    // Bounds are aligned to pixels, and r is the last pixel column inside the cell.
    const double l = std::floor(cell.left()), r = std::ceil(cell.right()) - 1;
    const double t = cell.top(), b = cell.bottom() - 1;
    if (flags & int(kAutoHighlightFlag | kBraceFlag))
        p.fillRect(QRectF(l, b, r - l + 1, 1), c);
    if (flags & int(kAutoHighlightFlag))
        p.fillRect(QRectF(l, t, r - l + 1, 1), c);
    if (flags & int(kLeftEdgeFlag))
        p.fillRect(QRectF(l, t, 1, b - t + 1), c);
    if (flags & int(kRightEdgeFlag))
        p.fillRect(QRectF(r, t, 1, b - t + 1), c);
}

void REditOrvo::FillGap(QPainter &p, int leftColor, int rightColor, bool floorHalf,
                        const QRectF &gap)
{
    // With floorHalf a gap of width 7 splits into 3 pixels left and 4 right.
    const double half = floorHalf ? std::floor(gap.width() / 2) : gap.width() / 2;
    FillColor(p, QRectF(gap.left(), gap.top(), half, gap.height()), leftColor);
    FillColor(p, QRectF(gap.left() + half, gap.top(), gap.width() - half, gap.height()),
              rightColor);
}

void REditOrvo::DrawWhitespaceSymbol(QPainter &p, const QRectF &cell, double maxX,
                                     int background, bool tab, double x, double baseline,
                                     double width, int lineFeedKind)
{
    (void)width;
    // The whitespace background applies only where the cell has no background of its own.
    if (background == -1 && whitespaceBackColor != -1)
        FillColor(p, cell, whitespaceBackColor);
    // Nothing is drawn past maxX, or when there is no symbol table.
    if (cell.left() >= maxX || !displaySymbols)
        return;
    const int entry = lineFeedKind ? LineFeedSymbolIndex(lineFeedKind) : (tab ? 1 : 0);
    const char32_t symbol = displaySymbols[entry];
    if (!symbol)
        return;
    if (!SetPenColor(p, whitespaceForeColor))
        return;
    // The direct setPen bypasses UsePen, so the cache is invalidated.
    m_penValid = false;
    // A '.' symbol is raised by an eighth of the row height.
    const double raise = symbol == U'.' ? rowHeight / 8.0 : 0;
    p.drawText(QPointF(x, baseline - raise), QString::fromUcs4(&symbol, 1));
}

void REditOrvo::DrawIndentGuides(QPainter &p, Rint64 line, const QRect &band, double x0,
                                 double indentEnd)
{
    int columns[64];
    // Up to 64 columns are obtained through the indentColumns callback.
    const int n = indentColumns ? std::clamp(indentColumns(line, columns, 64), 0, 64) : 0;
    if (n <= 0 || sectionLineColor == -1)
        return;
    const QColor color = ColorToQColor(ColorPart(sectionLineColor), std::clamp(sectionLineAlpha, 0, 255));
    // Dots at document y positions that are multiples of 4 from line 0, so
    // they line up across rows.
    Rint64 documentRow = 0;
    if (lineIndex)
        documentRow = lineIndex->GetAbsoluteRow(line, 0);
    const Rint64 y0 = documentRow * rowHeight - band.top();
    // Offsets the first dot so that absolute y is a multiple of 4. With documentRow 3 and
    // rowHeight 18 the row starts at 54, so first is 2 and the dot lands at 56.
    const int first = int(((4 - (y0 + band.top()) % 4) % 4 + 4) % 4);
    int previous = -1;
    for (int i = 0; i < n; ++i) {
        const int c = columns[i];
        // A repeated column draws one guide.
        if (c == previous)
            continue;
        previous = c;
        const double x = std::floor(c * spaceWidth + x0);
        // x0 here already includes textLeftMargin, so this is the indent's absolute end. Guides at
        // or right of it are skipped so they do not cross text.
        if (indentEnd >= 0 && x0 - textLeftMargin + indentEnd <= x)
            continue;
        for (int y = band.top() + first; y <= band.bottom(); y += 4)
            p.fillRect(QRectF(x, y, 1, 1), color);
    }
}

void REditOrvo::DrawDivisionLines(QPainter &p, Rint64 rowPosition, Rint64 offset, int interval,
                                  int skipColor, int color, int count, const QRect &band,
                                  const double *cellX, double x0, int cellChars,
                                  bool avoidStruct)
{
    if (interval <= 0 || color == -1 || count <= 0)
        return;
    const QColor c = ColorToQColor(ColorPart(color));
    const double halfSpace = cellChars > 1 ? spaceWidth / 2 : 0;
    const int top = band.top(), bottom = band.bottom();
    // The first boundary o + k * n at or after the row start.
    const Rint64 rel = rowPosition - offset;
    // Ceiling division for both signs. Offset 10, interval 16 and rowPosition 32 give k 2 and a
    // boundary at 42 (cell 10); rowPosition 5 gives k 0 and a boundary at 10 (cell 5).
    Rint64 k = rel >= 0 ? (rel + interval - 1) / interval : -((-rel) / interval);
    bool inside = false;
    int firstInside = -1;
    for (Rint64 b = offset + k * interval; b < rowPosition + count; b += interval) {
        const int i = int(b - rowPosition);
        // A boundary at the row start gets no vertical line; the row edge already stands there.
        if (i <= 0)
            continue;
        if (avoidStruct && highlightStructStart != -1 && !IsOutsideShortStructElement(b))
            continue;
        double x = cellX[i];
        // In digit areas, a boundary at a group's start is moved half a space left into the gap.
        if (cellChars > 1 && groupSize > 0 && i % groupSize == 0)
            x -= halfSpace;
        p.fillRect(QRectF(std::floor(x0 + x), top, 1, bottom - top + 1), c);
        if (!inside) {
            inside = true;
            firstInside = i;
        }
    }
    // When every boundary falls on a row start (offset 0 and bytesPerLine a multiple of the
    // interval), no step is drawn.
    if (!inside || (bytesPerLine % interval == 0 && offset == 0))
        return;
    // Where the boundary cuts the row: the cells before it are closed along
    // their bottom edge, the cells from it on along their top edge.
    for (int i = 0; i < count; ++i) {
        // Cells in the skip colour, the selection background, get no step line.
        if (rowBackColors && rowBackColors[i] == skipColor && skipColor != -1)
            continue;
        const double l = std::floor(x0 + cellX[i]);
        const double r = std::floor(x0 + cellX[i + 1]);
        // Cells before the first boundary get their bottom edge and cells after it their top edge,
        // which forms a step across the row.
        p.fillRect(QRectF(l, i < firstInside ? bottom : top, r - l, 1), c);
    }
}

void REditOrvo::DrawVariableBrackets(QPainter &p, int cellChars, const double *cellX,
                                     Rint64 rowPosition, const QRect &band, double x0)
{
    if (variableBracketColor == -1 || cellChars <= 0 || (textMode && lineIndex))
        return;
    const QColor c = ColorToQColor(ColorPart(variableBracketColor));
    const int top = band.top(), bottom = band.bottom();
    const Rint64 rowEnd = rowPosition + bytesPerLine;
    auto stroke = [&](double x, int y1, int y2) {
        if (y2 >= y1)
            p.fillRect(QRectF(std::floor(x), y1, 1, y2 - y1 + 1), c);
    };
    // The opening bracket sits left of the start cell: short strokes at top and bottom, and a long
    // stroke one pixel further out in the middle.
    if (highlightVariableStart >= rowPosition && highlightVariableStart < rowEnd) {
        const double x = x0 + cellX[highlightVariableStart - rowPosition] - 1;
        stroke(x, top + 2, top + 3);
        stroke(x - 1, top + 4, bottom - 4);
        stroke(x, bottom - 3, bottom - 2);
    }
    const Rint64 last = highlightVariableEnd - 1;
    if (last >= rowPosition && last < rowEnd) {
        const int i = int(last - rowPosition);
        // A cell ends after charWidth in the character area, or after its digits in a digit area.
        const double cellEnd = cellX[i] + (cellChars == 1 ? charWidth : cellChars * digitWidth);
        const double x = x0 + cellEnd + 1;
        stroke(x, top + 2, top + 3);
        stroke(x + 1, top + 4, bottom - 4);
        stroke(x, bottom - 3, bottom - 2);
    }
}

void REditOrvo::DrawStructOutline(QPainter &p, int cellChars, const double *cellX,
                                  Rint64 rowPosition, const QRect &band)
{
    if (highlightStructColor == -1 || highlightStructStart < 0)
        return;
    const int bpl = std::max(bytesPerLine, 1);
    const Rint64 start = highlightStructStart;
    const Rint64 end = std::max(highlightStructEnd, start + 1);
    const Rint64 lastRow = (end - 1) / bpl;
    const Rint64 row = rowPosition / bpl;
    // Only rows from the start's row to one past the last row take part; the extra row draws the
    // closing top edges.
    if (row < start / bpl || row > lastRow + 1)
        return;
    const int top = band.top(), bottom = band.bottom();
    const int color = highlightStructColor, alpha = highlightStructAlpha;
    // The member starts with the struct's start and end: each has a left
    // edge, and the top edges under and after it close the rows.
    std::vector<Rint64> bounds{start};
    if (structMemberBounds)
        for (int i = 0; i < structMemberBounds->Count; ++i) {
            const Rint64 m = Rint64(structMemberBounds->Items[i]);
            if (m > start && m < end)
                bounds.push_back(m);
        }
    bounds.push_back(end);
    const Rint64 rowEnd = rowPosition + bpl;
    for (const Rint64 m : bounds) {
        if (m >= rowPosition && m < rowEnd) {
            const int i = int(m - rowPosition);
            // The start always gets a left edge. Member bounds get one except on a row's first or
            // last cell.
            if (row <= lastRow && (m == start || (i != 0 && i != bpl - 1)))
                DrawOutlineSegment(p, color, alpha, cellX, cellChars, band, i, i, top, bottom,
                                   bpl);
            // Top edge from the bound to the row's end.
            DrawOutlineSegment(p, color, alpha, cellX, cellChars, band, i, bpl, top, top, bpl);
        } else if (m >= rowPosition - bpl && m < rowPosition) {
            const int i = int(m - (rowPosition - bpl));
            if (i > 0)
                DrawOutlineSegment(p, color, alpha, cellX, cellChars, band, 0, i, top, top, bpl);
        }
    }
    // Right edge at the row's end when the struct continues into the next row.
    if (row <= lastRow && start < rowEnd && end > rowEnd)
        DrawOutlineSegment(p, color, alpha, cellX, cellChars, band, bpl, bpl, top, bottom, bpl);
}

void REditOrvo::DrawAreaSeparator(QPainter &p, const QRect &band)
{
    double x = band.left() + leftAreaWidth - horizontalOffset;
    double w = separatorWidth + 2 * separatorSpacing;
    // Skipped when the separator lies right of the widget or entirely within the address area.
    if (x >= width() || x + w <= addressAreaWidth)
        return;
    // The spacing is painted in the background colour, and the separator line is painted between
    // the two spacings.
    if (separatorSpacing > 0) {
        FillColor(p, QRectF(x, band.top(), w, band.height()), ResolvePaletteColor(backColor));
        x += separatorSpacing;
        w -= 2 * separatorSpacing;
    }
    FillColor(p, QRectF(x, band.top(), w, band.height()), areaSeparatorColor);
}

void REditOrvo::DrawWrapLine(QPainter &p, const QRect &band)
{
    if (band.left() < width())
        FillColor(p, QRectF(band.left(), band.top(), 1, band.height()), wrapLineColor);
}

void REditOrvo::DrawCaret(QPainter &p)
{
    QRect r;
    if (!GetCaretRect(&r))
        return;
    int color = caretColor;
    double opacity = caretOpacity;
    // With focus, nothing is drawn when blinking has stopped or the opacity is zero. Without
    // focus, only the shadow caret is drawn, using the inactive colour and alpha.
    if (hasFocus()) {
        if (caretBlinkStopped || opacity <= 0)
            return;
    } else {
        if (!showShadowCaret || caretHidden)
            return;
        color = inactiveCaretColor;
        opacity = inactiveCaretAlpha / 255.0;
    }
    // Shape 5 is drawn at half opacity.
    if (caretShape == 5)
        opacity /= 2;
    const int alpha = int(std::lround(opacity * 255));
    // The last column uses half the opacity: opacity 1 gives alpha 255 for the body and 128 for
    // the side.
    const int side = int(std::lround(opacity * 128));
    // Shapes 1 and 3 draw the body without its last column, then that column at the side alpha.
    if (caretShape == 1 || caretShape == 3) {
        FillColor(p, QRect(r.left(), r.top(), r.width() - 1, r.height()), color, alpha);
        FillColor(p, QRect(r.right(), r.top(), 1, r.height()), color, side);
    } else {
        FillColor(p, r, color, alpha);
    }
}
