// The mini map's viewport box, its own scrolling and the mouse.
#include "editor/RMiniMap.h"

#include "base/streams/RColor.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "editor/RScrollBarEdit.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// While a press outside the box is held, the view is scrolled once per this interval.
constexpr int kMapScrollMs = 100;
// The box's hit zone reaches this many pixels above and below it.
constexpr int kMapBoxGrip = 2;

inline int MapRowInt(Rint64 v)
{
    // The clamp to a quarter of the int range keeps differences such as end - first in SetBoxRows
    // inside int.
    return int(std::clamp<Rint64>(v, INT_MIN / 4, INT_MAX / 4));
}
} // namespace

void RMiniMap::UpdateViewport()
{
    if (!scrollBar || !editor)
        return;
    // A map that follows a view from outside its page (the Visualize
    // panel) is not told when the page drops or replaces its line index.
    if (lineIndex != editor->lineIndex)
        SetLineIndex(editor->lineIndex);
    const Rint64 R = visibleRows;
    if (!textMode) {
        // m is the map's bytes per row and v the view's. c is the view's visible bytes in map
        // rows, which is the box height. e is the map row of the view's top, rounded up.
        const Rint64 m = std::max(bytesPerLine, 1);
        const Rint64 v = std::max(editor->bytesPerLine, 1);
        const Rint64 c = v * editor->visibleRows / m;
        const Rint64 total = (editor->fileSize + m - 1) / m;
        const Rint64 e = (v * editor->topLine + m - 1) / m;
        const double f = total < 1 ? 0.0 : double(e) / double(total);
        // The box slides from the map's top to its bottom as the view moves through the file. For
        // example, with m = v = 16, 16000 bytes, a view of 40 rows at topLine 500 and a map of 100
        // rows: f = 0.5, top = 500 - 30 = 470, and the box covers rows 30..70.
        Rint64 top = e - Rint64((R - c) * f);
        // Stops the map scrolling past one row beyond the last. The map top is never negative.
        top = std::min(top, total - R + 1);
        top = std::max<Rint64>(top, 0);
        SetBoxRows(MapRowInt(e - top), MapRowInt(e - top + c));
        SetTopRow(top, 0);
        return;
    }
    const Rint64 a = editor->visibleRows;
    const Rint64 maximum = scrollBar->Maximum();
    // Text mode takes the fraction from the view's scroll bar, capped at 1.
    const double f =
        maximum <= 0 ? 0.0 : std::min(double(scrollBar->Value()) / double(maximum), 1.0);
    // A map shorter than the view keeps the box at its top.
    Rint64 g = std::max<Rint64>(Rint64((R - a) * f), 0);
    Rint64 line = 0;
    int wrap = 0;
    // g is the box's intended first row. Both MoveRows calls start from the view's top. The first
    // moves toward the end of the document and adds its result to g. The second moves back g rows
    // and writes the map's top line and wrap row. The box position is then offset by what the
    // second call returns.
    g += MoveRows(R - g - 1, editor->topLine, editor->topWrapRow, &line, &wrap);
    const Rint64 h = MoveRows(-g, editor->topLine, editor->topWrapRow, &line, &wrap);
    SetBoxRows(MapRowInt(g + h), MapRowInt(g + h + a));
    SetTopRow(line, wrap);
}

QRect RMiniMap::GetBoxRect(int first, int end) const
{
    // In hex mode the box covers only the byte columns, not the whole width.
    const int w = textMode ? width() : zoom * bytesPerLine;
    return QRect(0, first * rowHeight, w, (end - first) * rowHeight);
}

void RMiniMap::SetBoxRows(int first, int end)
{
    // The count is kept before clipping, and the mouse code uses it as the box height.
    boxRowCount = end - first;
    const int rows = MapRowInt(visibleRows);
    first = std::min(first, rows);
    end = std::min(end, rows);
    // A box clipped to nothing still shows as one row.
    if (first == end)
        end = first + 1;
    if (first == boxFirstRow && end == boxEndRow)
        return;
    // Both the old and the new rectangles are repainted, so the old box disappears.
    if (boxFirstRow != -1)
        update(GetBoxRect(boxFirstRow, boxEndRow));
    boxFirstRow = first;
    boxEndRow = end;
    if (first != -1)
        update(GetBoxRect(first, end));
}

void RMiniMap::DrawBox(QPainter &p)
{
    if (boxFirstRow == -1)
        return;
    const int color = hovering ? boxHoverColor : boxColor;
    const int alpha = hovering ? boxHoverAlpha : boxAlpha;
    // A zero alpha hides the box. The alpha is capped at 255.
    if (alpha <= 0)
        return;
    p.fillRect(GetBoxRect(boxFirstRow, boxEndRow), ColorToQColor(color, std::min(alpha, 255)));
}

void RMiniMap::CopyImageRow(int from, int to)
{
    if (!image)
        return;
    // Copies every image row of one map row. It stops at the image bottom.
    for (int k = 0; k < imageRowsPerRow; ++k) {
        const int src = from * imageRowsPerRow + k, dst = to * imageRowsPerRow + k;
        if (src >= image->height() || dst >= image->height())
            break;
        std::memcpy(image->scanLine(dst), image->constScanLine(src),
                    size_t(image->bytesPerLine()));
    }
}

void RMiniMap::SetTopRow(Rint64 line, int wrapRow)
{
    // A negative line moves to the very start.
    if (line < 0) {
        line = 0;
        wrapRow = 0;
    }
    if (line == topLine && wrapRow == topWrapRow)
        return;
    const Rint64 rows = visibleRows;
    Rint64 d = line - topLine;
    // For a short move, the line difference is replaced by the rows CountRows finds between the
    // two positions. This matters in text mode, where wrapped lines span several rows.
    if (std::llabs(d) < rows)
        d = CountRows(topLine, topWrapRow, line, wrapRow, rows);
    topLine = line;
    topWrapRow = wrapRow;
    rowMapDirty = 1;
    if (image && rowRepaintFlags) {
        const int n = rowRepaintCount;
        // When rows stay on screen, their pixels and flags shift with them instead of being
        // rendered again. A move of n rows or more leaves nothing to keep.
        if (d >= n || d <= -n) {
            MarkAllRows();
        } else if (d > 0) {
            const int k = int(d);
            for (int i = k; i < n; ++i) {
                rowRepaintFlags[i - k] = rowRepaintFlags[i];
                CopyImageRow(i, i - k);
            }
            std::memset(rowRepaintFlags + n - k, 1, size_t(k));
            FillImageRows(n - k, k);
        } else if (d < 0) {
            const int k = int(-d);
            for (int i = n - 1; i >= k; --i) {
                rowRepaintFlags[i] = rowRepaintFlags[i - k];
                CopyImageRow(i - k, i);
            }
            std::memset(rowRepaintFlags, 1, size_t(k));
            FillImageRows(0, k);
        }
    }
    // A short move scrolls the widget's pixels by d rows so only the uncovered strip repaints. A
    // longer move repaints everything.
    if (std::llabs(d) < rows)
        scroll(0, int(-d * zoom), contentsRect());
    else
        update();
}

bool RMiniMap::event(QEvent *e)
{
    // The box switches between its hover and normal colours. Every event still goes to the base
    // class.
    if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
        const int on = e->type() == QEvent::HoverEnter ? 1 : 0;
        if (on != hovering) {
            hovering = on;
            if (boxFirstRow != -1)
                update(GetBoxRect(boxFirstRow, boxEndRow));
        }
    }
    return REditBase::event(e);
}

void RMiniMap::mousePressEvent(QMouseEvent *event)
{
    // Only the left button starts anything. A press during a drag is ignored.
    if (event->button() != Qt::LeftButton || dragging)
        return;
    const int y = int(std::lround(event->position().y()));
    // The press point is recorded even without a view, but dragging starts only with one.
    pressY = currentY = y;
    if (!editor)
        return;
    dragging = 1;
    if (boxFirstRow != -1) {
        const int top = boxFirstRow * rowHeight - kMapBoxGrip;
        const int bottom = boxEndRow * rowHeight + kMapBoxGrip - 1;
        // A press on the box, or within the grip around it, drags the box. The first row at the
        // press is kept for mouseMoveEvent.
        if (y >= top && y <= bottom) {
            boxDragging = 1;
            boxFirstAtPress = boxFirstRow;
            return;
        }
    }
    // Elsewhere the view jumps so the clicked row falls in the middle of the box.
    const Rint64 row = y / std::max(rowHeight, 1) - boxRowCount / 2;
    Rint64 line = 0;
    int wrap = 0;
    MoveRows(row, topLine, topWrapRow, &line, &wrap);
    if (textMode)
        editor->SmoothScrollTo(line, wrap, 0, 0);
    else
        editor->SmoothScrollTo(line * bytesPerLine / std::max(editor->bytesPerLine, 1), 0, 0, 0);
    // The timer keeps scrolling while the button is held, by how far the pointer has moved from
    // the press point.
    if (!scrollTimer) {
        scrollTimer = new QTimer;
        connect(scrollTimer, &QTimer::timeout, this, &RMiniMap::On_ScrollTimer_timeout);
    }
    if (!scrollTimer->isActive())
        scrollTimer->start(kMapScrollMs);
}

void RMiniMap::mouseMoveEvent(QMouseEvent *event)
{
    if (!dragging)
        return;
    const int y = int(std::lround(event->position().y()));
    if (!boxDragging) {
        // Outside a box drag, the move only updates the distance the scroll timer reads.
        currentY = y;
        return;
    }
    if (!scrollBar || !editor)
        return;
    const Rint64 m = std::max(bytesPerLine, 1);
    Rint64 n = textMode ? scrollBar->Maximum() : (editor->fileSize + m - 1) / m;
    n = std::min(n, visibleRows);
    // n is the rows the map can show, track is how far the box top can travel in pixels, and p is
    // where the dragged box top is now. For example, with n = 100, a box of 40 and a row height of
    // 3, track is 180. A box that started at row 10 and was dragged 60 pixels gives p = 90 and f =
    // 0.5.
    const Rint64 track = (n - boxRowCount) * Rint64(rowHeight);
    const Rint64 p = std::max<Rint64>(Rint64(y) - pressY + Rint64(boxFirstAtPress) * rowHeight, 0);
    const double f = track > 0 ? double(std::min(p, track)) / double(track) : 0.0;
    Rint64 span = 0;
    RLineIndex *index = lineIndex;
    // With word wrap on an index with many lines, the range ends at the start of the row
    // visibleRows above the document's end. Otherwise it is the scroll bar's maximum less a page,
    // plus 1.
    if (textMode && index && index->HasManyLines() && index->GetWordWrap()) {
        Rint64 line = 0;
        int wrap = 0;
        editor->MoveRows(-editor->visibleRows, index->GetLineCount(), 0, &line, &wrap);
        span = index->GetRowStart(line, wrap);
    } else {
        span = scrollBar->Maximum() - scrollBar->PageStep() + 1;
    }
    scrollBar->SetValue(Rint64(f * double(std::max<Rint64>(span, 0))));
}

void RMiniMap::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Ends both kinds of drag and stops the hold-to-scroll timer.
    dragging = 0;
    boxDragging = 0;
    if (scrollTimer)
        scrollTimer->stop();
}

void RMiniMap::wheelEvent(QWheelEvent *event)
{
    // The map does not scroll on the wheel itself. The view scrolls, and the map follows through
    // UpdateViewport.
    if (editor)
        editor->ForwardWheelEvent(event);
}

void RMiniMap::On_ScrollTimer_timeout()
{
    if (!editor)
        return;
    // The sign of the distance from the press point gives the direction. GetDragScrollRows turns
    // the distance into a row count. No movement means no scrolling.
    const int d = currentY - pressY;
    if (d == 0)
        return;
    const int rows = editor->GetDragScrollRows(std::abs(d));
    editor->ScrollRows(d > 0 ? rows : -rows, 1, 0, 1, 0);
}

void RMiniMap::On_LineChanged(qlonglong oldLine, int oldWrapRow, qlonglong newLine,
                              int newWrapRow)
{
    // The caret line's tint moves, so the map rows of the old and new lines are invalidated.
    if (textMode) {
        InvalidateLineRow(oldLine, oldWrapRow, 0);
        InvalidateLineRow(newLine, newWrapRow, 0);
        return;
    }
    if (!editor)
        return;
    const Rint64 v = editor->bytesPerLine;
    InvalidateRange(oldLine * v, oldLine * v + v - 1);
    InvalidateRange(newLine * v, newLine * v + v - 1);
}
