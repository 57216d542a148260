// The mouse: clicks, Shift-clicks, double-click words, triple-click lines,
// drag selection, address-column clicks, the middle-click scroller, the
// wheel and the context-menu request.
#include "editor/REditOrvo.h"
#include "editor/REditViewPage.h"
#include "editor/REditWalk.h"

#include "document/RLineIndex.h"
#include "ui/RWidgetText.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Period of the drag-scroll timer that the end of each handled left press starts.
constexpr int kDragTimerMs = 200;
// Period of the pan timer, started only when a middle press leaves at least one scroll direction
// allowed.
constexpr int kPanTimerMs = 30;
// Bytes that GetWordAt walks on each side of the address.
constexpr int kMouseWordWindow = 4096;
// The character class that counts as a word when GetWordAt is called with wordOnly.
constexpr int kMouseWordClass = 4;

// Event positions are fractional; each axis is rounded to the nearest pixel so that hit tests and
// click thresholds compare whole pixels.
QPoint Rounded(const QPointF &p)
{
    return QPoint(int(std::lround(p.x())), int(std::lround(p.y())));
}

} // namespace

QRect REditOrvo::GetPanAnchorRect() const
{
    // A 33-pixel square centred on the pan anchor (16 pixels each side plus the centre), the area
    // repainted when the pan mode changes.
    return QRect(panAnchorX - 16, panAnchorY - 16, 33, 33);
}

void REditOrvo::SetPanMode(int mode)
{
    if (panMode == mode)
        return;
    panMode = mode;
    update(GetPanAnchorRect());
}

// Idle once more than 500 ms of elapsedTimer have passed since the last pointer move that
// mouseMoveEvent recorded.
bool REditOrvo::IsMouseIdle()
{
    return elapsedTimer.elapsed() - lastMoveTime > 500;
}

bool REditOrvo::GetWordAt(Rint64 address, Rint64 *start, Rint64 *length, int wordOnly,
                          const uint8_t *rowBytes)
{
    *start = address;
    *length = 0;
    // Without a text line index the word is always empty at the address; the result only says
    // whether the address lies in 0..fileSize.
    if (!(textMode && lineIndex))
        return address >= 0 && address <= fileSize;
    Rint64 rowStart = 0, textEnd = 0;
    int lf = 0;
    if (!GetRowTextOfAddress(address, &rowStart, &textEnd, &lf))
        return false;
    // On the row's line feed the word stays empty, but the call still succeeds.
    if (address >= textEnd)
        return true;
    address = std::max(address, rowStart);
    // A window around the address: a word longer than it ends at its edge.
    const Rint64 from = WindowStart(rowStart, address, kMouseWordWindow);
    const Rint64 to = std::min(textEnd, address + kMouseWordWindow);
    struct Item
    {
        Rint64 start, end;
        int kind;
    };
    std::vector<Item> items;
    // Each cluster of the walk becomes an item with absolute byte bounds and the class of its
    // first UTF-16 unit; clusters with no units are skipped.
    auto collect = [&](const Cluster &c) {
        if (c.count)
            items.push_back({from + c.offset, from + c.offset + c.byteLength,
                             GetCharClass(char16_t(c.units[0]), true)});
        return true;
    };
    // With the caller's copy of the row, the walk reads from it at offset from - rowStart instead
    // of reading through the page.
    if (rowBytes) {
        const uint8_t *base = rowBytes + (from - rowStart);
        WalkBytes(
            [base](Rint64 pos, int n, uint8_t *out) { std::copy(base + pos, base + pos + n, out); },
            to - from, collect);
    } else {
        WalkRow(from, to - from, collect);
    }
    // i becomes the first cluster ending after the address, which is the cluster that holds it.
    size_t i = 0;
    while (i < items.size() && items[i].end <= address)
        ++i;
    if (i == items.size())
        return true;
    const int kind = items[i].kind;
    if (wordOnly && kind != kMouseWordClass)
        return true;
    // The word grows both ways over neighbours of the same class; for example, classes [1,4,4,4,1]
    // with i = 2 give lo = 1 and hi = 3, so the word runs from items[1].start to items[3].end.
    size_t lo = i, hi = i;
    while (lo > 0 && items[lo - 1].kind == kind)
        --lo;
    while (hi + 1 < items.size() && items[hi + 1].kind == kind)
        ++hi;
    *start = items[lo].start;
    *length = items[hi].end - items[lo].start;
    return true;
}

void REditOrvo::SelectLines(Rint64 lineA, Rint64 lineB, Rint64 *farEnd)
{
    // The lines may come in either order, and the selection covers both lines whole.
    const Rint64 lo = std::min(lineA, lineB), hi = std::max(lineA, lineB);
    Rint64 start = 0, end = 0;
    if (textMode && lineIndex) {
        start = std::max<Rint64>(lineIndex->GetLineStart(lo), 0);
        const Rint64 last = lineIndex->GetLineStart(hi);
        const Rint64 length = lineIndex->GetLineLength(hi);
        // The selection ends after the last line's line feed; an unknown start or length of that
        // line extends it to the file end.
        end = last >= 0 && length >= 0 ? last + length : fileSize;
    } else {
        const int bpl = std::max(bytesPerLine, 1);
        start = lo * bpl;
        end = std::min<Rint64>((hi + 1) * bpl, fileSize);
    }
    start = std::clamp<Rint64>(start, 0, fileSize);
    end = std::clamp<Rint64>(end, start, fileSize);
    SetSelection(start, end - start, 1, RSelectionShape::Stream);
    // When dragging upwards (lineB before lineA) the far end is the start; otherwise it is the
    // end.
    if (farEnd)
        *farEnd = lineB < lineA ? start : end;
}

void REditOrvo::MoveComposition(Rint64 address, int area)
{
    // A caret already at the address, on digit 0 of the same area, needs no move.
    if (address == caretPos && caretDigit == 0 && area == caretInTextArea)
        return;
    // A click inside the composition only puts the caret at its start.
    if (address >= imeStart && address < imeStart + imeLength) {
        SetCursorPosition(imeStart, 0, 0, -1, 1, 1);
        return;
    }
    bool cancel = false;
    if (page)
        page->EditorInputMethodEditRemove(imeStart, imeLength, 0, cancel);
    // A refused removal leaves the composition where it is.
    if (cancel)
        return;
    // The length is kept before it is zeroed, because an address after the removed text moves back
    // by it: imeStart 10, length 3 and a click at 20 put the caret at 17.
    const Rint64 length = imeLength;
    imeLength = 0;
    SetCursorPosition(address > imeStart ? address - length : address, 0, 0, area, 1, 1);
    // With no composed bytes, nothing is inserted again and the composition stays empty.
    if (!imeBytes || imeBytes->isEmpty())
        return;
    const Rint64 at = caretPos;
    cancel = false;
    if (page)
        page->EditorInputMethodEditInsert(at, reinterpret_cast<uchar *>(imeBytes->data()),
                                          int(imeBytes->size()), 0, cancel);
    if (cancel)
        return;
    // The composition now starts at the new caret, with its bytes' length.
    imeStart = at;
    imeLength = imeBytes->size();
}

void REditOrvo::mousePressEvent(QMouseEvent *event)
{
    const QPoint pt = Rounded(event->position());
    emit OnFocus(Qt::MouseFocusReason);
    // A press while the scroller runs only turns it off and does nothing else.
    if (panMode) {
        SetPanMode(0);
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (event->button() == Qt::MiddleButton) {
        // A middle press during any drag is ignored.
        if (dragMode)
            return;
        dragMode = 2;
        dragMoved = 0;
        pressX = pt.x();
        pressY = pt.y();
        pressModifiers = int(mods);
        panAnchorX = pt.x();
        panAnchorY = pt.y();
        // Starts with all four direction bits (1 up, 2 down, 4 left, 8 right); 12 drops when
        // nothing scrolls sideways, 3 when there are fewer than two lines. A one-line view with no
        // horizontal range ends at 0 and starts no timer.
        int mode = 15;
        if (horizontalMaximum == 0)
            mode -= 12;
        if (GetLineCount() < 2)
            mode -= 3;
        SetPanMode(mode);
        if (mode) {
            panTimer.start(kPanTimerMs, this);
            panRemainderX = panRemainderY = 0;
            panDirection = 0;
        }
        return;
    }
    // Only the left button selects, and only while no other drag runs.
    if (event->button() != Qt::LeftButton || dragMode)
        return;
    dragMode = 1;
    dragMoved = 0;
    // Content x of the press (horizontal offset added, address column removed), later the fixed
    // left edge of a text column drag.
    pressContentX = horizontalOffset + pt.x() - addressAreaWidth;
    Rint64 address = 0;
    int digit = 0, area = 0, affinity = 0;
    const bool hit = HitTest(pt.x(), pt.y(), &address, &digit, &area, &affinity);
    const int unit = IsTwoByteUnit(area) ? 2 : 1;
    // While composing, a click moves the composition instead of selecting.
    if (imeLength > 0) {
        if (hit)
            MoveComposition(address, area);
    } else if (hit && (mods & Qt::ShiftModifier)) {
        Rint64 anchor = caretPos;
        int anchorDigit = caretDigit;
        if (selectionLength > 0) {
            const Rint64 s = selectionStart, e = s + selectionLength;
            // The anchor is the selection end farther from the click: with a selection of
            // 100..120, a click at 105 anchors at 120 and a click at 115 anchors at 100.
            anchor = address < s || address < s + selectionLength / 2 ? e : s;
            anchorDigit = 0;
        }
        const RSelectionShape column = IsColumnSelection() || (mods & Qt::ControlModifier)
                                           ? RSelectionShape::Column
                                           : RSelectionShape::Stream;
        const Rint64 lo = std::min(anchor, address), hi = std::max(anchor, address);
        SetSelection(lo, hi - lo, 1, column);
        // Hex drags treat dragAnchor as a byte inside the selection, so an anchor on the exclusive
        // end steps back onto the last byte.
        if (!textMode && anchor > address)
            anchor -= 1;
        dragAnchor = anchor;
        dragAnchorDigit = anchorDigit;
        SetCursorPosition(address, 0, affinity, area, 1, 1);
        selecting = 1;
    } else if (hit) {
        dragAnchor = address;
        dragAnchorDigit = digit;
        // The +1 keeps the time above 0, because a lastPressTime of 0 means there was no earlier
        // press.
        const Rint64 now = elapsedTimer.elapsed() + 1;
        const bool quick = lastPressTime > 0 &&
                           now - lastPressTime <= QApplication::doubleClickInterval() &&
                           std::abs(pt.x() - lastPressX) <= 4 && std::abs(pt.y() - lastPressY) <= 4;
        // The third quick press selects the clicked line and starts line mode. clickCount drops to
        // 1, so a fourth quick press counts as a double click again.
        if (quick && clickCount == 2) {
            lineMode = 1;
            lineAnchor = GetLineOfAddress(address);
            SelectLines(lineAnchor, lineAnchor);
            clickCount = 1;
        } else if (quick) {
            clickCount = 2;
            // A double click in text selects the word and puts dragAnchor at the word's end, where
            // the caret goes. In hex it selects one unit (2 bytes in two-byte areas).
            if (textMode && lineIndex) {
                wordMode = 1;
                wordAnchor = address;
                Rint64 s = address, n = 0;
                GetWordAt(address, &s, &n, 0);
                SetSelection(s, n, 1, RSelectionShape::Stream);
                dragAnchor = s + n;
            } else {
                SetSelection(address, unit, 1, RSelectionShape::Stream);
            }
        } else {
            // A single click clears the selection to an empty one at the address.
            clickCount = 1;
            SetSelection(address, 0, 1, RSelectionShape::Stream);
        }
        SetCursorPosition(dragAnchor, dragAnchorDigit, affinity, area, 1, 1);
        selecting = 1;
        lastPressTime = now;
        lastPressX = pt.x();
        lastPressY = pt.y();
    }
    pressX = pt.x();
    pressY = pt.y();
    pressModifiers = int(mods);
    dragScrollTimer.start(kDragTimerMs, this);
}

// Qt turns the second press of a quick pair into a double-click event; the
// press handler counts clicks itself, so it takes that press as any other.
void REditOrvo::mouseDoubleClickEvent(QMouseEvent *event)
{
    mousePressEvent(event);
}

void REditOrvo::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pt = Rounded(event->position());
    if (dragMode == 2) {
        // A middle drag counts as moved after more than 4 pixels sideways or 5 vertically; after
        // that, release stops the scroller instead of acting as a click.
        if (!dragMoved && (std::abs(pt.x() - pressX) > 4 || std::abs(pt.y() - pressY) >= 5))
            dragMoved = 1;
    } else if (dragMode == 1) {
        // While the pointer stays under 5 pixels each way of the press, the press is still a click
        // and nothing is selected.
        if (!dragMoved && std::abs(pt.x() - pressX) <= 4 && std::abs(pt.y() - pressY) < 5) {
            // within the click threshold
        } else {
            dragMoved = 1;
            // The Ctrl state at the press, not at this move, decides whether the selection is a
            // column.
            const bool column = pressModifiers & Qt::ControlModifier;
            const RSelectionShape columnMode =
                column ? RSelectionShape::Column : RSelectionShape::Stream;
            const double pointerX = horizontalOffset + pt.x() - addressAreaWidth;
            const bool text = textMode && lineIndex;
            // Text columns are pixels; hex columns come from the addresses.
            const double left = column && text ? pressContentX : kNoColumnEdge;
            const double right = column && text ? pointerX : kNoColumnEdge;
            Rint64 address = 0;
            int digit = 0, area = 0, affinity = 0;
            const bool hit = HitTest(pt.x(), pt.y(), &address, &digit, &area, &affinity);
            // Puts the caret with scroll mode 1, or 0 when a hex caret lands on a row start (32
            // with 16 bytes per line).
            auto caretTo = [&](Rint64 a, int d) {
                const int bpl = std::max(bytesPerLine, 1);
                SetCursorPosition(a, d, affinity, area, !text && a % bpl == 0 ? 0 : 1, 1);
            };
            if (hit && imeLength > 0) {
                MoveComposition(address, area);
            } else if (hit && lineMode) {
                Rint64 far = 0;
                SelectLines(lineAnchor, GetLineOfAddress(address), &far);
                caretTo(far, 0);
            } else if (hit && !text) {
                const int u = IsTwoByteUnit(area) ? 2 : 1;
                if (address < dragAnchor) {
                    SetSelection(address, dragAnchor + u - address, 1, columnMode, left, right);
                    caretTo(address, 0);
                } else {
                    SetSelection(dragAnchor, address + u - dragAnchor, 1, columnMode, left, right);
                    caretTo(address + u, 0);
                }
            } else if (hit && !wordMode) {
                Rint64 s = 0, n = 0;
                // A pointer back on the anchor selects the character there, so the drag still
                // shows one; otherwise the selection is the span between the two.
                if (address == dragAnchor && GetCharacterAt(dragAnchor, &s, &n))
                    SetSelection(s, n, 1, columnMode, left, right);
                else
                    SetSelection(std::min(address, dragAnchor), std::llabs(address - dragAnchor), 1,
                                 columnMode, left, right);
                caretTo(address, 0);
            } else if (hit) {
                // Word mode joins the anchor's word and the pointer's word; the caret goes to the
                // pointer word's end that lies away from the anchor.
                Rint64 ps = address, pn = 0, as = wordAnchor, an = 0;
                GetWordAt(address, &ps, &pn, 0);
                GetWordAt(wordAnchor, &as, &an, 0);
                const Rint64 s = std::min(ps, as), e = std::max(ps + pn, as + an);
                SetSelection(s, e - s, 1, columnMode, left, right);
                caretTo(ps < as ? ps : ps + pn, 0);
            } else if (text) {
                Rint64 row = YToRow(pt.y()), line = -1;
                int wrap = 0;
                GetRowLine(row, &line, &wrap);
                // When the row under the pointer holds no line and the pointer is below the top
                // edge, the selection runs from the anchor to the file end.
                if (line < 0 && pt.y() > 0) {
                    SetSelection(dragAnchor, fileSize - dragAnchor, 1, columnMode, left, right);
                    SetCursorPosition(fileSize, 0, 0, -1, 0, 1);
                }
            }
            // The press point follows the pointer, so the threshold above is measured from the
            // last handled move.
            pressX = pt.x();
            pressY = pt.y();
        }
    }
    // Hover and the idle time are updated only on a real position change.
    if (pt.x() != lastMouseX || pt.y() != lastMouseY) {
        lastMouseX = pt.x();
        lastMouseY = pt.y();
        lastMoveTime = elapsedTimer.elapsed();
        UpdateHoverHighlight(1, 0);
    }
}

void REditOrvo::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pt = Rounded(event->position());
    if (event->button() == Qt::MiddleButton && dragMode == 2) {
        // A middle click that did not move leaves the scroller on until the next press; it only
        // asks for a paste when that is enabled.
        if (dragMoved)
            SetPanMode(0);
        else if (pasteOnMiddleClick)
            emit OnMiddleClick(event->globalPosition().toPoint());
    } else if (event->button() == Qt::LeftButton && dragMode == 1) {
        // A still left click in the address column of a source file reports the line under it, if
        // that line exists.
        if (isSourceFile && textMode && lineIndex && !dragMoved && pt.x() < addressAreaWidth) {
            Rint64 line = -1;
            int wrap = 0;
            GetRowLine(YToRow(pt.y()), &line, &wrap);
            if (line >= 0 && line < lineIndex->GetLineCount())
                emit OnAddressClicked(line);
        }
        dragScrollTimer.stop();
        // A press that started selecting adds one navigation history entry, at release.
        if (selecting) {
            selecting = 0;
            emit OnPushNavigationHistory(RNavReason::Mouse);
        }
    } else {
        // Other buttons, and releases that match no press, leave the drag state as it is.
        return;
    }
    dragMode = 0;
    dragMoved = 0;
    wordMode = 0;
    lineMode = 0;
    released = 1;
}

void REditOrvo::wheelEvent(QWheelEvent *event)
{
    if (panMode)
        update(GetPanAnchorRect());
    const QPoint angle = event->angleDelta();
    if (angle.y() != 0) {
        const int dy = angle.y();
        // A change of wheel direction drops the remainder left over from the other direction.
        if ((wheelRemainder > 0 && dy < 0) || (wheelRemainder < 0 && dy > 0))
            wheelRemainder = 0;
        wheelRemainder += dy;
        // Each 120 units of angle (one notch) scroll wheelLines rows. With 2 lines, a 60-unit
        // delta makes e = 120, scrolls one row and leaves 0; a 120 delta scrolls two rows.
        const int lines = std::max(wheelLines, 1);
        const Rint64 e = Rint64(wheelRemainder) * lines;
        if (e >= 120 || e <= -120) {
            const Rint64 rows = e / 120;
            wheelRemainder -= int(rows * 120 / lines);
            // The row count is negated because a positive angle scrolls up. Scrolling is animated
            // only for deltas that carry no pixel delta.
            ScrollRows(int(-rows), 0, 0, event->pixelDelta().isNull() ? 1 : 0);
        }
    } else if (angle.x() != 0) {
        // A horizontal angle moves the offset by an eighth: 15 pixels per 120-unit notch.
        SetHorizontalOffset(horizontalOffset - angle.x() / 8);
    }
    if (panMode)
        update(GetPanAnchorRect());
    event->accept();
}

void REditOrvo::contextMenuEvent(QContextMenuEvent *event)
{
    Rint64 address = 0;
    int digit = 0, area = 0, affinity = 0;
    // Below the data (rows past the last line, or past the end position's
    // hex row) moves nothing: the hit test would clamp to the last line.
    Rint64 line = -1;
    int wrap = 0;
    GetRowLine(YToRow(event->y()), &line, &wrap);
    // In hex, rows past fileSize / bytesPerLine are below the data: 100 bytes at 16 per line use
    // rows 0..6, with row 6 holding the end position.
    const bool belowData = (textMode && lineIndex)
                               ? lineIndex->GetLineCount() > 0 && line >= lineIndex->GetLineCount()
                               : line > fileSize / std::max(bytesPerLine, 1);
    if (!belowData && HitTest(event->x(), event->y(), &address, &digit, &area, &affinity)) {
        // A click inside the selection, or on its end, keeps the selection so the menu acts on it.
        const bool inside = selectionLength != 0 && selectionStart <= address &&
                            address <= selectionStart + selectionLength;
        if (!inside) {
            SetSelection(address, 0, 1, RSelectionShape::Stream);
            SetCursorPosition(address, digit, affinity, area, 1, 1);
        }
    }
    // The area argument is 1 for a click in the address column, else 0.
    emit OnContextMenu(event->globalPos(), event->x() < addressAreaWidth ? 1 : 0);
}
