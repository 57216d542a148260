// The paint event: which rows of the update region are painted and in which
// order the address column, the empty area, the content rows, the area
// separator, the word-wrap margin, the scroll shadow and the debugger
// markers are drawn; the caret and the middle-click scroller symbol on top.
// A repaint of exactly the caret draws a cached copy of the rows under it,
// so blinking repaints no row.
#include "editor/REditOrvo.h"

#include "base/streams/RColor.h"
#include "document/RLineIndex.h"
#include "editor/REditMeasure.h"
#include "lang/interp/RBreakpoints.h"
#include "ui/RPaintHelpers.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

namespace {

// The paint may come while start-up still handles events of its own; the
// windows close once an event loop runs, so that the program ends. That
// loop may be a question start-up asks (the file on the command line is
// already open from the last session), which a quit only closes, with the
// main loop still to come: the request repeats until the main loop ends.
void CloseOnceRunning()
{
    // Static, so it survives the repeated calls below; it becomes true only once aboutToQuit has
    // been emitted, which ends the retries.
    static bool mainLoopEnded = false;
    // A static local is initialised only on the first call, so the recursive calls from the timer
    // never add a second aboutToQuit connection.
    static const QMetaObject::Connection ended = QObject::connect(
        qApp, &QCoreApplication::aboutToQuit, qApp, [] { mainLoopEnded = true; });
    Q_UNUSED(ended);
    // Checks again every 10 ms. A loop level above zero means some event loop is running, whether
    // the main one or a nested one.
    QTimer::singleShot(10, qApp, [] {
        if (mainLoopEnded)
            return;
        if (QThread::currentThread()->loopLevel() > 0) {
            QApplication::closeAllWindows();
            QCoreApplication::quit();
        }
        // Reschedules even after quitting. A quit that only ended a nested loop is therefore
        // repeated once the main loop runs, until aboutToQuit stops it.
        CloseOnceRunning();
    });
}

// With ORVO_EXIT_AFTER_FIRST_PAINT set, the first paint of a page showing
// bytes prints "first paint" and closes the windows, so that start-up can
// be timed from outside.
void NoteFirstPaint()
{
    // Set before the environment check, so only the first paint showing bytes is ever examined,
    // even when the variable is unset.
    static bool seen = false;
    if (seen)
        return;
    seen = true;
    if (qEnvironmentVariableIsEmpty("ORVO_EXIT_AFTER_FIRST_PAINT"))
        return;
    std::fputs("first paint\n", stdout);
    std::fflush(stdout);
    CloseOnceRunning();
}

// A QRect built from two corner points includes both of them: Inclusive(0, 0, 9, 19) is 10 pixels
// wide and 20 high.
QRect Inclusive(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Fills with the painter's current brush and outlines with its current pen, so callers set both,
// or clear the pen, first.
void FillTriangle(QPainter &p, const QPointF &a, const QPointF &b, const QPointF &c)
{
    const QPointF points[3] = {a, b, c};
    p.drawPolygon(points, 3);
}

} // namespace

void REditOrvo::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

Rint64 REditOrvo::GetLineAddress(Rint64 line)
{
    if (textMode && lineIndex)
        return lineIndex->GetLineStart(line);
    return line * bytesPerLine;
}

// Yields the half-open range [firstRow, endRow). The row at the bottom edge is included only when
// its top, RowToY(last), lies at or above the rect's inclusive bottom pixel.
void REditOrvo::GetRowsOfRect(const QRect &rect, Rint64 *firstRow, Rint64 *endRow) const
{
    *firstRow = YToRow(rect.top());
    const Rint64 last = YToRow(rect.bottom());
    *endRow = RowToY(last) <= rect.bottom() ? last + 1 : last;
}

bool REditOrvo::IsCaretRect(const QRect &rect)
{
    // A cheap size filter comes before computing the caret rect: anything wider than 5 pixels or
    // taller than a row plus twice caretExtraHeight cannot be the caret.
    if (rect.height() > 2 * caretExtraHeight + rowHeight || rect.width() > 5)
        return false;
    QRect caret;
    return GetCaretRect(&caret) && caret == rect;
}

QPainter *REditOrvo::BeginCaretBackground(const QRect &rect)
{
    // Any earlier cache is dropped first, so at most one pixmap is held.
    DiscardCaretBackground();
    const qreal d = devicePixelRatioF();
    // The pixmap is one logical pixel wider than the rect and is sized in device pixels, so
    // high-DPI screens keep full resolution.
    caretBackground = new QPixmap(int((rect.width() + 1) * d), int(rect.height() * d));
    caretBackground->setDevicePixelRatio(d);
    auto *painter = new QPainter(caretBackground);
    painter->setFont(font());
    painter->setPen(palette().color(foregroundRole()));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The translation makes widget coordinates land at the pixmap's origin, so the row painters
    // draw unchanged. The caller owns the returned painter and must delete it before the pixmap is
    // drawn.
    painter->translate(-rect.left(), -rect.top());
    return painter;
}

void REditOrvo::DrawCaretBackground(QPainter &p, const QRect &rect)
{
    if (!caretBackground)
        return;
    const qreal d = devicePixelRatioF();
    // The source rect is in device pixels from the pixmap's origin, matching the scale set in
    // BeginCaretBackground.
    p.drawPixmap(QRectF(rect),
                 *caretBackground,
                 QRectF(0, 0, int(rect.width() * d), int(rect.height() * d)));
}

void REditOrvo::DiscardCaretBackground()
{
    delete caretBackground;
    caretBackground = nullptr;
}

void REditOrvo::paintEvent(QPaintEvent *event)
{
    // No widget painting happens while a print is in progress.
    if (printingActive)
        return;
    // The row map is built before any row or line lookup below.
    BuildRowMap();
    const QRect bounds = event->rect();
    Rint64 first = 0, end = 0;
    GetRowsOfRect(bounds, &first, &end);
    QPainter p(this);
    if (autoHighlightPending || highlightRulesPending)
        ScheduleHighlightJobs();
    // PaintRows sets this when the caret's row is near or inside the painted rows. The caret
    // itself is drawn only afterwards, on top.
    bool drawCaret = false;
    if (IsCaretRect(bounds)) {
        drawCaret = true;
        // The cache holds the rows under the caret without the caret. Blink repaints reuse it, and
        // only the first one paints rows, clipped to the caret rect.
        if (!caretBackground) {
            QPainter *cache = BeginCaretBackground(bounds);
            PaintRows(*cache, first, end, &drawCaret, bounds, QRegion(bounds));
            delete cache;
        }
        DrawCaretBackground(p, bounds);
    } else {
        // Any other repaint may change rows under the caret, so the cache is discarded and rebuilt
        // on the next caret-only repaint.
        DiscardCaretBackground();
        PaintRows(p, first, end, &drawCaret, bounds, event->region());
    }
    if (drawCaret) {
        // PaintRows leaves its last clip on the painter, so the clip is widened to the whole
        // widget before the overlays.
        p.setClipRect(rect());
        DrawCaret(p);
    }
    if (panMode && !panSymbolHidden) {
        p.setClipRect(rect());
        DrawPanIndicator(p);
    }
    if (fileSize > 0)
        NoteFirstPaint();
}

// Paints the address column, empty area, content, separators and markers for rows [firstRow,
// endRow). It draws no caret and only reports through drawCaret whether one is needed.
void REditOrvo::PaintRows(QPainter &p, Rint64 firstRow, Rint64 endRow, bool *drawCaret,
                          const QRect &bounds, const QRegion &region)
{
    auto top = [this](Rint64 row) { return RowToY(row); };
    const bool text = textMode && lineIndex;
    const int contentRight = addressAreaWidth + contentWidth - 1;
    // Row painters read this horizontal span during this call only; it is reset to unbounded at
    // the end.
    m_paintLeft = bounds.left();
    m_paintRight = bounds.right() + 1;

    Rint64 line0 = 0;
    int wrap0 = 0;
    GetRowLine(firstRow, &line0, &wrap0);
    // The caret is requested when its line lies within one line around the visible window starting
    // at the first painted row's line, even if its row is not repainted.
    if (caretLine >= line0 - 1 && caretLine <= line0 + visibleRows + 1)
        *drawCaret = true;

    // Address column.
    if (addressAreaWidth > 0 && bounds.left() < addressAreaWidth) {
        // The clip runs from the top of firstRow to the top of endRow inclusive, one pixel into
        // the following row.
        const QRect clip = Inclusive(0, top(firstRow), addressAreaWidth - 1, top(endRow));
        p.setClipRect(clip);
        DrawAddressBackground(p, clip);
        SetPenColor(p, addressForeColor);
        int y = top(firstRow);
        for (Rint64 r = firstRow; r < endRow; ++r, y += rowHeight) {
            Rint64 line = 0;
            int wrap = 0;
            GetRowLine(r, &line, &wrap);
            // Rows with a negative line number have no line and get no address.
            if (line < 0)
                continue;
            DrawAddress(p, line, wrap, QRect(0, y, addressAreaWidth, rowHeight),
                        line == caretLine && wrap == caretWrapRow);
        }
        // With addresses hidden, the column shows only these markers. They are clipped to the
        // column's full height, not to the painted rows.
        if (addressesHidden) {
            p.setClipRect(Inclusive(0, 0, addressAreaWidth - 1, height() - 1));
            DrawHoverLineMarker(p);
            DrawEndOfFileMarker(p);
        }
    }

    // Empty area right of the hex content.
    if (!text && emptyAreaWidth > 0 && bounds.right() > addressAreaWidth + contentWidth) {
        const QRect clip =
            Inclusive(addressAreaWidth + contentWidth, top(firstRow), width(), top(endRow));
        p.setClipRect(clip);
        p.fillRect(clip, ColorToQColor(emptyAreaColor));
    }

    // Content rows, each painted once however many rectangles cover it.
    const bool content =
        bounds.right() >= addressAreaWidth && bounds.left() <= addressAreaWidth + contentWidth;
    if (content) {
        // One mark per row for rows 0 to visibleRows+2. Rows outside that range are repainted by
        // each rectangle that covers them.
        const Rint64 marks = std::max<Rint64>(visibleRows + 3, 0);
        std::vector<uint8_t> painted(size_t(std::min<Rint64>(marks, INT_MAX / 2)), 0);
        // Region rectangles can share rows. With rectangles covering rows 2–4 and 4–6, row 4 is
        // painted only by the first rectangle.
        for (const QRect &r : region) {
            Rint64 f = 0, e = 0;
            GetRowsOfRect(r, &f, &e);
            p.setClipRect(Inclusive(addressAreaWidth, top(f), contentRight, top(e)));
            for (Rint64 row = f; row < e; ++row) {
                const bool marked = row >= 0 && row < Rint64(painted.size());
                if (marked && painted[size_t(row)])
                    continue;
                Rint64 line = 0;
                int wrap = 0;
                GetRowLine(row, &line, &wrap);
                // In text mode the brace match is refreshed as soon as the caret's row is reached,
                // before that row is painted.
                if (line == caretLine && wrap == caretWrapRow) {
                    *drawCaret = true;
                    if (text)
                        UpdateBraceMatch();
                }
                const int y = top(row);
                PaintRow(p, line, wrap, Inclusive(addressAreaWidth, y, contentRight, y + rowHeight - 1),
                         false, horizontalOffset);
                if (marked)
                    painted[size_t(row)] = 1;
            }
        }
    }

    // The bar between the value and the character area.
    if (!text && rightCellChars > 0) {
        // The separator is drawn only in hex mode when a character area exists.
        const QRect clip = Inclusive(addressAreaWidth, top(firstRow), contentRight, top(endRow));
        p.setClipRect(clip);
        DrawAreaSeparator(p, Inclusive(addressAreaWidth, top(firstRow), contentRight,
                                       top(endRow)));
    }

    // Word-wrap margin.
    if (text && showWrapMargin) {
        // Either the line index's wrap width or 80 character widths: at 8 pixels per character the
        // margin sits 640 pixels in, before the text margin and scroll offset.
        const double column = wrapAtWrapWidth ? lineIndex->GetWrapWidth() : 80 * charWidth;
        // The margin moves with the text when it is scrolled sideways.
        const int x = int(addressAreaWidth + column + textLeftMargin) - horizontalOffset;
        // Skipped once the margin scrolls left of the content area or past the widget's right
        // edge.
        if (x < width() && x >= addressAreaWidth) {
            p.setClipRect(rect());
            DrawWrapLine(p, Inclusive(x, top(firstRow), x, top(endRow)));
        }
    }

    // Shadow at the content's left edge while scrolled sideways.
    if (horizontalOffset > 0 && showScrollShadow && scrollIndicatorColor != backColor) {
        // A one-pixel column at the content's left edge, over the widget's full height.
        const QRect clip = Inclusive(addressAreaWidth, 0, addressAreaWidth, height() - 1);
        p.setClipRect(clip);
        // The alpha byte maps to a 0–1 blend factor: 255 gives the indicator colour, 0 the
        // background.
        p.fillRect(clip, ColorToQColor(BlendColors(ResolvePaletteColor(backColor),
                                                   ResolvePaletteColor(scrollIndicatorColor),
                                                   float(scrollIndicatorAlpha) / 255.0f)));
    }

    // Debugger markers over the text.
    if (text && !addressesHidden && content &&
        ((breakpoints && breakpoints->GetCount() > 0) || debugLine != -1)) {
        // Markers go only on the first row of each line, so a wrapped line carries one marker.
        for (Rint64 row = firstRow; row < endRow; ++row) {
            Rint64 line = 0;
            int wrap = 0;
            GetRowLine(row, &line, &wrap);
            if (wrap != 0 || line < 0)
                continue;
            const int y = top(row);
            const QRect clip =
                Inclusive(addressAreaWidth, y, addressAreaWidth + contentWidth, y + rowHeight - 1);
            const bool breakpoint = HasBreakpoint(line);
            if (breakpoint) {
                p.setClipRect(clip);
                DrawBreakpointMarker(p, clip, false, true);
            }
            if (line == debugLine) {
                p.setClipRect(clip);
                // A breakpoint on the debug line gets inset 3 instead of 2, so the debug marker is
                // smaller and the breakpoint stays visible around it.
                DrawLineMarker(p, clip, 1, debugLineBackColor, breakpoint ? 3 : 2, 1);
            }
        }
    }
    // Unbounded again, so row painting outside PaintRows has no horizontal limit.
    m_paintLeft = INT_MIN;
    m_paintRight = INT_MAX;
}

// ---------------------------------------------------------------- address column

void REditOrvo::DrawAddressBackground(QPainter &p, const QRect &band)
{
    p.fillRect(band, ColorToQColor(addressBackColor));
    // The separator is the band's rightmost pixel column and is drawn only when the colour is not
    // -1.
    if (addressSeparatorLineColor != -1)
        p.fillRect(QRect(band.right(), band.top(), 1, band.height()),
                   ColorToQColor(addressSeparatorLineColor));
}

void REditOrvo::DrawAddress(QPainter &p, Rint64 line, int wrapRow, const QRect &band,
                            bool caretRow)
{
    const bool text = textMode && lineIndex;
    if (text ? line >= lineIndex->GetLineCount() : fileSize < line * Rint64(bytesPerLine))
        return;
    if (text && caretRow && !addressesHidden && addressHighlightBackColor != -1)
        p.fillRect(band, ColorToQColor(BlendColors(ResolvePaletteColor(backColor),
                                                   addressHighlightBackColor,
                                                   float(addressHighlightAlpha) / 255.0f)));
    // The baseline is the band's bottom raised by the font descent less one, plus half the extra
    // line spacing.
    const int baseline = band.bottom() - (m_measure->Descent() - 1) - lineSpacingExtra / 2;
    // Continuation rows of a wrapped line show only a right-aligned symbol, never a number, and
    // restore the column's pen.
    if (wrapRow > 0) {
        const char32_t symbol = displaySymbols ? displaySymbols[9] : 0;
        if (symbol) {
            const QString s = QString::fromUcs4(&symbol, 1);
            if (SetPenColor(p, wordWrapIndicatorColor))
                p.drawText(QPointF(band.right() - m_measure->IntAdvance(symbol), baseline), s);
        }
        SetPenColor(p, addressForeColor);
        return;
    }
    // -1 keeps the column's colour. Any other pen chosen here is reset to addressForeColor at the
    // end.
    int pen = -1;
    if (text) {
        if (caretRow && addressHighlightForeColor != -1)
            pen = addressHighlightForeColor;
        const bool breakpoint = HasBreakpoint(line);
        // The markers' text colours are meant for their own backgrounds:
        // a marker that only takes the column's leading space, or a
        // disabled breakpoint's outline, leaves the number on the column's
        // background, in the column's colour.
        const bool underNumber = !MarkersInAddressColumn();
        if (breakpoint) {
            DrawBreakpointMarker(p, band, false);
            if (underNumber && debugEnabled && !breakpointsDisabled)
                pen = breakpointForeColor;
        }
        if (line == debugLine) {
            DrawLineMarker(p, band, 0, debugLineBackColor, breakpoint ? 3 : 2, 1);
            if (underNumber)
                pen = debugLineForeColor;
        }
        if (pen != -1)
            SetPenColor(p, pen);
    }
    if (!addressesHidden) {
        FormatAddress(line, -1, textBuffer);
        const QString s = QString::fromLocal8Bit(textBuffer);
        // The text is right-aligned by summing per-character advances, each less glyphOffset,
        // rather than measuring the string as a whole.
        double w = 0;
        for (QChar c : s)
            w += m_measure->Advance(c.unicode()) - glyphOffset;
        // addressFormat 4 keeps 3 pixels from the right edge; every other format keeps 1.
        const double x = band.right() - (addressFormat == 4 ? 3 : 1) - w;
        p.drawText(QPointF(x, baseline), s);
    }
    if (pen != -1)
        SetPenColor(p, addressForeColor);
}

void REditOrvo::DrawBreakpointMarker(QPainter &p, const QRect &rect, bool hover, bool fullWidth)
{
    // The full bar is always drawn. When debugging is off or breakpoints are disabled, and the
    // marker is not a hover, a second, smaller marker in the column's background is drawn inside
    // it.
    const int w = fullWidth ? 1 : 0;
    DrawLineMarker(p, rect, w, breakpointBackColor, 2, 1);
    if ((debugEnabled && !breakpointsDisabled) || hover)
        return;
    // Disabled: a smaller marker in the column's colour leaves an outline.
    DrawLineMarker(p, rect, w, addressBackColor, 3, !debugEnabled ? 1 : 0);
}

void REditOrvo::DrawLineMarker(QPainter &p, const QRect &rect, int fullWidth, int color,
                               int inset, int arrow)
{
    if (color == -1)
        return;
    // The state is saved so the cleared pen and the marker brush do not reach later drawing.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ColorToQColor(color));
    // The marker height is made odd so the arrow tip falls on a pixel centre. For a band 0–19 with
    // inset 2, d is 15, s is 15, and the marker spans 3–17.
    const int d = rect.bottom() - 2 * inset - rect.top();
    int s = (d & 1) ? d : d + 1;
    // A band too short for the inset still gets a 3-pixel marker.
    if (s < 0)
        s = 3;
    const int t = (d & 1) ? inset + 1 : inset;
    QRect r = rect;
    r.setTop(rect.top() + t);
    r.setBottom(r.top() + s - 1);
    if (!fullWidth)
        r.setLeft(rect.left() + inset - 1);
    // Half the odd size plus 0.5: for s = 15 the tip is 7.5 pixels in, at the vertical middle.
    const double half = s / 2 + 0.5;
    // Three shapes can result: a box with an optional arrow in the address column, a content-edge
    // triangle for full-width markers, or a plain box. Full-width markers draw nothing while
    // markers are in the address column.
    if (MarkersInAddressColumn()) {
        if (!fullWidth) {
            // The box width comes from the digit width, narrowed by half the marker height so the
            // arrow fits. The inset-3 inner marker is one pixel narrower.
            r.setRight(int(digitWidth + 2.0) + r.left() - s / 2 - (inset == 3 ? 1 : 0) - 2);
            p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height()));
            if (arrow)
                FillTriangle(p, QPointF(r.right() + 1, r.top()),
                             QPointF(r.right() + 1 + half, r.top() + half),
                             QPointF(r.right() + 1, r.bottom() + 1));
        }
    } else if (fullWidth) {
        FillTriangle(p, QPointF(r.left(), r.top()), QPointF(r.left() + half, r.top() + half),
                     QPointF(r.left(), r.top() + s));
    } else {
        p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height()));
    }
    p.restore();
}

void REditOrvo::DrawHoverLineMarker(QPainter &p)
{
    if (hoverLine < 0 || addressHoverMarkerColor == -1)
        return;
    Rint64 row = 0;
    if (!FindRowOfLine(hoverLine, hoverWrapRow, &row))
        return;
    int y = RowToY(row);
    int h = rowHeight;
    if (textMode && lineIndex) {
        const int rows = LineRowCount(hoverLine);
        if (rows > 1) {
            // For a wrapped text line the bar starts at the line's first row and covers all its
            // rows. With hoverWrapRow 2 of 3 rows, it moves up two rows and is three rows tall.
            y -= rowHeight * hoverWrapRow;
            h = rowHeight * rows;
        }
    }
    p.fillRect(QRect(0, y, 2, h), ColorToQColor(addressHoverMarkerColor));
}

void REditOrvo::DrawEndOfFileMarker(QPainter &p)
{
    const Rint64 n = GetLineCount();
    // Drawn only when the line count does not exceed topLine + visibleRows + 1, so the last line
    // can be on screen.
    if (topLine + visibleRows + 1 < n || addressEndMarkerColor == -1)
        return;
    Rint64 last = 0;
    int wrap = 0;
    GetLastPosition(&last, &wrap);
    Rint64 row = 0;
    if (!FindRowOfLine(last, wrap, &row))
        return;
    const int y = RowToY(row) + rowHeight;
    p.save();
    SetPenColor(p, addressEndMarkerColor);
    SetBrushColor(p, addressEndMarkerColor);
    // A 3-pixel triangle at the left edge, resting on the bottom of the last row.
    FillTriangle(p, QPointF(0, y), QPointF(3, y), QPointF(0, y - 3));
    p.restore();
}

void REditOrvo::DrawOutlineSegment(QPainter &p, int color, int alpha, const double *cellX,
                                   int cellChars, const QRect &band, int fromCell, int toCell,
                                   int y, int yEnd, int lastCell)
{
    // Colour -1 or an alpha outside 0–255 draws nothing.
    if (color == -1 || alpha < 0 || alpha > 255)
        return;
    const QColor c = ColorToQColor(color, alpha);
    const double x0 = band.left() - horizontalOffset;
    // Cells of two or more characters place their edges half a space to the left.
    const double shift = cellChars >= 2 ? spaceWidth / 2 : 0;
    auto edge = [&](int cell) { return std::floor(x0 + cellX[cell] - shift); };
    // Equal cells draw a one-pixel vertical line from y+1 down to yEnd. Otherwise a one-pixel
    // horizontal line is drawn at y between the two edges.
    if (fromCell == toCell) {
        double x = edge(fromCell);
        if (fromCell == lastCell)
            x -= 1;
        if (x >= band.left() && x <= band.right() && yEnd > y)
            p.fillRect(QRectF(x, y + 1, 1, yEnd - y), c);
        return;
    }
    double from = edge(fromCell) + (fromCell == 0 ? 1 : 0);
    // The segment starts one pixel in at cell 0 and ends two pixels short at lastCell, then is
    // clamped to the band.
    double to = edge(toCell) - (toCell == lastCell ? 2 : 0);
    from = std::max<double>(from, band.left());
    to = std::min<double>(to, band.right());
    if (to >= from)
        p.fillRect(QRectF(from, y, to - from + 1, 1), c);
}

void REditOrvo::DrawPanIndicator(QPainter &p)
{
    const int cx = panAnchorX, cy = panAnchorY;
    const int symbol = middleClickScrollerColors[0];
    const int disc = middleClickScrollerColors[1];
    // An active arrow without a colour of its own keeps the symbol's.
    const int active = middleClickScrollerColors[2] == -1 ? symbol : middleClickScrollerColors[2];
    p.save();
    p.setPen(Qt::NoPen);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The disc is 25 pixels across, centred on the anchor. Each part is skipped when its colour
    // cannot be set.
    if (SetBrushColor(p, disc, middleClickScrollerColors[3]))
        p.drawEllipse(QRectF(cx - 12, cy - 12, 25, 25));
    if (SetBrushColor(p, symbol))
        p.drawEllipse(QRectF(cx - 1, cy - 1, 3, 3));
    // Antialiasing covers only the circles; the arrows are drawn without it.
    p.setRenderHint(QPainter::Antialiasing, false);
    struct Arrow
    {
        int bit, kind;
        QRect rect;
    };
    // Each arrow belongs to one panMode bit and sits in a 13-pixel square beside the centre. Its
    // kind value is passed to DrawArrow unchanged.
    const Arrow arrows[] = {
        {1, 22, Inclusive(cx - 6, cy - 15, cx + 6, cy - 3)},
        {2, 19, Inclusive(cx - 6, cy + 2, cx + 6, cy + 14)},
        {4, 20, Inclusive(cx - 15, cy - 6, cx - 3, cy + 6)},
        {8, 21, Inclusive(cx + 1, cy - 6, cx + 13, cy + 6)},
    };
    // Only arrows whose bit is in panMode are drawn, and those whose bit is also in panDirection
    // take the active colour.
    for (const Arrow &a : arrows)
        if (panMode & a.bit)
            DrawArrow(p, a.kind, a.rect, (panDirection & a.bit) ? active : symbol, false, 0, 0,
                      false);
    p.restore();
}
