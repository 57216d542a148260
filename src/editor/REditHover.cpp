// Hover hints: the address column's row marker and tool tip with the
// debugger state of the line, the page's hints over the data, and the marks
// of the template variable and struct under the pointer.
#include "editor/REditOrvo.h"
#include "editor/REditViewPage.h"

#include "base/containers/RListUInt64.h"
#include "document/RLineIndex.h"
#include "lang/interp/RBreakpoints.h"

#include <QCursor>
#include <QHelpEvent>
#include <QHoverEvent>
#include <QToolTip>
#include <cmath>

namespace {
// Delay, in milliseconds, of the timer a hover leave starts. Every hover move stops it, so a
// pointer that leaves and comes back within that time stops it before it fires.
constexpr int kHoverLeaveMs = 10;
} // namespace

bool REditOrvo::HasBreakpoint(Rint64 line) const
{
    // False when no breakpoint set is attached, so callers need not check breakpoints for null.
    return breakpoints && breakpoints->HasLine(line);
}

bool REditOrvo::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverMove: {
        const QPointF pos = static_cast<QHoverEvent *>(event)->position();
        const QPoint point(int(std::lround(pos.x())), int(std::lround(pos.y())));
        // Each move first stops the leave timer a previous HoverLeave may have started.
        hoverTimer.stop();
        // Inside the address column the cursor becomes an arrow. While addresses are hidden, the
        // row marker also follows the pointer, and a tool tip already on screen moves to the new
        // row.
        if (point.x() < addressAreaWidth) {
            if (addressesHidden) {
                UpdateHoverRow(point);
                if (QToolTip::isVisible())
                    ShowGutterToolTip(point);
            }
            // arrowCursor remembers the shape last set, so setCursor runs only when the pointer
            // crosses the column's edge.
            if (!arrowCursor) {
                setCursor(Qt::ArrowCursor);
                arrowCursor = 1;
            }
        } else {
            // Leaving the column for the data clears the row marker, but only if one is shown.
            if (addressesHidden && hoverLine >= 0)
                ClearHoverRow();
            if (arrowCursor) {
                setCursor(Qt::IBeamCursor);
                arrowCursor = 0;
            }
        }
        break;
    }
    case QEvent::HoverLeave:
        hoverTimer.start(kHoverLeaveMs, this);
        ClearHoverRow();
        break;
    // The ToolTip case returns true on every path, so QWidget never shows its own tool tip. In the
    // data, the debug hint is asked first, and the template hint is asked only when the debug hint
    // left the text empty.
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const QPoint point = help->pos();
        if (point.x() < addressAreaWidth) {
            ShowGutterToolTip(point);
        } else if ((showVariableHints && templateHints) || debugHints) {
            Rint64 address = 0;
            int digit = 0, area = 0;
            QString hint;
            if (HitTest(point.x(), point.y(), &address, &digit, &area)) {
                if (debugHints && page)
                    page->EditorDebugHint(address, digit, selectionStart, selectionLength, hint);
                if (showVariableHints && templateHints && hint.isEmpty() && page)
                    page->EditorTemplateHint(address, digit, hint);
            }
            if (hint.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), hint, nullptr, QRect(), -1);
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void REditOrvo::InvalidateMarkerStrip()
{
    // Repaints only the two-pixel strip at the left edge, which is all a change of hover row
    // invalidates here.
    update(QRect(0, 0, 2, height()));
}

void REditOrvo::UpdateHoverRow(const QPoint &point)
{
    Rint64 line = -1;
    int wrap = 0;
    // The pointer's y gives a logical line and its wrap row. A row past the last line, such as one
    // below the end of a short file, counts as no line and clears the marker.
    GetRowLine(YToRow(point.y()), &line, &wrap);
    if (line >= GetLineCount())
        line = -1;
    if (line < 0) {
        ClearHoverRow();
        return;
    }
    // The same line and wrap row as before needs no repaint, so moves within one row cost nothing.
    if (line == hoverLine && wrap == hoverWrapRow)
        return;
    hoverLine = line;
    hoverWrapRow = wrap;
    InvalidateMarkerStrip();
}

void REditOrvo::ClearHoverRow()
{
    // hoverLine -1 means no marker; clearing it again repaints nothing.
    if (hoverLine < 0)
        return;
    hoverLine = -1;
    hoverWrapRow = 0;
    InvalidateMarkerStrip();
}

QString REditOrvo::GetGutterToolTip(const QPoint &point, QPoint *at)
{
    Rint64 address = 0;
    int digit = 0, area = 0;
    if (!HitTest(point.x(), point.y(), &address, &digit, &area))
        return QString();
    Rint64 line = -1;
    int wrap = 0;
    if (textMode && lineIndex) {
        if (GetRowOfAddress(address, &line, &wrap) < 0 || line < 0) {
            line = std::max<Rint64>(lineIndex->GetLineCount() - 1, 0);
            wrap = std::max(LineRowCount(line) - 1, 0);
        }
    } else {
        line = address / std::max(bytesPerLine, 1);
    }
    QString text;
    // The address text is added only while the column itself is hidden. Format 7 adds none; format
    // 4 passes -1 instead of the row address and gets the prefix "Line ".
    if (addressesHidden && addressFormat != 7) {
        char buffer[kAddressTextSize];
        FormatAddress(line, addressFormat == 4 ? -1 : GetRowAddress(line, wrap), buffer);
        text = QString::fromLocal8Bit(buffer).trimmed();
        if (addressFormat == 4)
            text = QStringLiteral("Line ") + text;
    }
    // Debugger state is added only for source files in text mode, each part joined to the text
    // before it by " - ". A breakpoint's text depends first on breakpointsDisabled, then on
    // debugEnabled.
    if (isSourceFile && textMode) {
        auto append = [&](const QString &part) {
            if (!text.isEmpty())
                text += QStringLiteral(" - ");
            text += part;
        };
        if (line == debugLine)
            append(QStringLiteral("Debugger stopped at line"));
        if (HasBreakpoint(line)) {
            if (breakpointsDisabled)
                append(QStringLiteral("Breakpoint Disabled (Source has been modified)"));
            else if (debugEnabled)
                append(QStringLiteral("Breakpoint Set"));
            else
                append(QStringLiteral("Breakpoint Disabled (Debugging currently turned off)"));
        }
    }
    if (at) {
        Rint64 row = 0;
        // The tip is anchored 2 pixels left of the column's edge and 17 pixels above the row's top
        // when the row is found, else at the pointer's own y.
        const int y = FindRowOfLine(line, std::max(wrap, 0), &row) ? RowToY(row) - 17 : point.y();
        *at = QPoint(addressAreaWidth - 2, y);
    }
    return text;
}

void REditOrvo::ShowGutterToolTip(const QPoint &point)
{
    QPoint at;
    const QString text = GetGutterToolTip(point, &at);
    // An empty text hides any tip already shown rather than leaving it on the old row.
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(mapToGlobal(at), text, nullptr, QRect(), -1);
}

void REditOrvo::UpdateHoverHighlight(int invalidate, int clear)
{
    // Text mode keeps no template marks: both ranges are reset without repainting or signalling.
    if (textMode) {
        highlightVariableStart = highlightVariableEnd = -1;
        highlightStructStart = highlightStructEnd = -1;
        return;
    }
    Rint64 variableStart = -1, variableEnd = -1, structStart = -1, structEnd = -1;
    // With clear set, or with both highlight kinds off, all four new bounds stay -1, so any shown
    // marks are removed below.
    if (!clear && (highlightVariables || highlightStruct)) {
        const QPoint point = mapFromGlobal(QCursor::pos());
        Rint64 address = 0;
        int digit = 0, area = 0;
        // Only a hit right of the address column asks the page for ranges.
        if (HitTest(point.x(), point.y(), &address, &digit, &area) &&
            point.x() > addressAreaWidth) {
            if (page)
                page->EditorGetHighlightVariable(address, highlightVariables, variableStart,
                                                 variableEnd, highlightStruct, structStart,
                                                 structEnd, structMemberBounds);
            // A range that ends past fileSize is dropped whole, so no repaint reaches beyond the
            // file.
            if (variableEnd > fileSize)
                variableStart = variableEnd = -1;
            if (structEnd > fileSize)
                structStart = structEnd = -1;
        }
    }
    // A changed mark repaints its old and its new bytes.
    auto store = [&](Rint64 &start, Rint64 &end, Rint64 newStart, Rint64 newEnd) {
        // Returns false when the range is unchanged, so nothing is repainted or signalled.
        if (newStart == start && newEnd == end)
            return false;
        if (invalidate) {
            if (start != -1)
                emit OnInvalidateRange(start, end, 0, 0);
            if (newStart != -1)
                emit OnInvalidateRange(newStart, newEnd, 0, 0);
        }
        start = newStart;
        end = newEnd;
        return true;
    };
    store(highlightVariableStart, highlightVariableEnd, variableStart, variableEnd);
    // Only a change of the struct range is signalled, with its new bounds (-1, -1 when removed); a
    // variable change is only repainted.
    if (store(highlightStructStart, highlightStructEnd, structStart, structEnd))
        emit OnHighlightStructChanged(structStart, structEnd);
}

bool REditOrvo::IsOutsideShortStructElement(Rint64 address)
{
    // Addresses outside the marked struct, or a struct with no member bounds, count as outside.
    if (highlightStructStart < 0 || address < highlightStructStart ||
        address >= highlightStructEnd || !structMemberBounds || structMemberBounds->Count == 0)
        return true;
    // A member runs from its bound to the next bound, or to the struct's end for the last one. An
    // address before the bound found counts as outside.
    const int i = structMemberBounds->FindNearest(uint64_t(address));
    if (i < 0)
        return true;
    const Rint64 start = Rint64(structMemberBounds->Items[i]);
    if (address < start)
        return true;
    const Rint64 end = i + 1 < structMemberBounds->Count ? Rint64(structMemberBounds->Items[i + 1])
                                                         : highlightStructEnd;
    // Members of two rows or more also count as outside: at 16 bytes per line a 40-byte member
    // gives true and a 20-byte one gives false.
    return end - start >= 2 * Rint64(bytesPerLine);
}
