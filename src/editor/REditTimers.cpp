// The view's five timers: caret blink, drag auto-scroll, the middle-click
// scroller, the hover-leave check and the animated-scroll step; the caret
// blink styles and the focus handlers.
#include "editor/REditOrvo.h"

#include "base/files/RSystemUtils.h"
#include "document/RLineIndex.h"

#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QTimerEvent>
#include <algorithm>
#include <cmath>

namespace {
// Tick period for caret styles other than 0 and 2. StepCaretBlink runs every 30 ms so it can fade
// the opacity in small steps instead of toggling it.
constexpr int kFadeStepMs = 30;
} // namespace

Rint64 REditOrvo::NowMs() const
{
    // When m_clock is set it replaces the elapsed-time clock. StepCaretBlink measures its phase
    // from this value.
    return m_clock ? m_clock() : GetElapsedMs();
}

void REditOrvo::RestartCaretBlink()
{
    // Without focus in an active view the blink is left as it is, so an unfocused view's caret
    // state stays untouched.
    if (!(hasFocus() && viewActive))
        return;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0) {
        // Style 0 toggles every half flash period, style 2 is steady and needs no timer, and any
        // other style fades on 30 ms ticks. A flash time of 0 or less turns blinking off.
        if (caretStyle == 0)
            caretTimer.start(flash / 2, this);
        else if (caretStyle == 2)
            caretTimer.stop();
        else
            caretTimer.start(kFadeStepMs, this);
    } else {
        caretTimer.stop();
    }
    // Every restart shows the caret fully opaque and starts the fade cycle from phase 0, so a
    // caret that has just moved is visible at once.
    caretBlinkStopped = 0;
    caretOpacity = 1.0;
    caretBlinkPhase = 0;
    caretBlinkTime = NowMs();
    UpdateCaretRect();
}

void REditOrvo::HideCaret()
{
    // A repeated call does nothing, so the caret rectangle is repainted only once.
    if (caretBlinkStopped)
        return;
    caretTimer.stop();
    caretBlinkStopped = 1;
    UpdateCaretRect();
}

void REditOrvo::StepCaretBlink()
{
    const double before = caretOpacity;
    if (caretStyle == 2) {
        caretOpacity = 1.0;
    } else if (caretStyle == 0) {
        // Each tick swaps between fully shown and fully hidden.
        caretOpacity = caretOpacity > 0 ? 0.0 : 1.0;
    } else {
        const int flash = QApplication::cursorFlashTime();
        const Rint64 now = NowMs();
        // The phase advances by the elapsed share of the flash period: with a flash time of 1000
        // ms, a 30 ms tick adds 0.03.
        if (flash > 0)
            caretBlinkPhase += double(now - caretBlinkTime) / flash;
        caretBlinkTime = now;
        const double t = caretBlinkPhase;
        // One cycle: solid below 0.4, fading out to 0.5, hidden to 0.9, fading in to 1, then the
        // phase restarts. At t = 0.45 the opacity is 1 − 0.05/0.1 = 0.5.
        if (t > 1) {
            caretBlinkPhase = 0;
            caretOpacity = 1.0;
        } else if (t < 0.4) {
            caretOpacity = 1.0;
        } else if (t < 0.5) {
            caretOpacity = 1.0 - (t - 0.4) / 0.1;
        } else if (t < 0.9) {
            caretOpacity = 0.0;
        } else {
            caretOpacity = (t - 0.9) / 0.1;
        }
    }
    // Repaints happen only when the opacity changed, so the solid and hidden stretches cost no
    // painting.
    if (caretOpacity != before)
        UpdateCaretRect();
}

int REditOrvo::GetDragScrollRows(int distance)
{
    // Within 16 px, or in a document under 40 lines, the drag scroll moves one row per tick.
    if (distance < 16)
        return 1;
    const Rint64 n = GetLineCount();
    if (n < 40)
        return 1;
    // Rows grow with the square of the distance past 16 px, capped at a twentieth of the lines.
    // With 1000 lines the cap is 50: 66 px gives floor(50·0.25)+1 = 13 rows, and 116 px reaches
    // the cap of 50.
    const Rint64 cap = n / 20;
    const double f = (distance - 16) / 100.0;
    const double rows = std::floor(double(cap) * f * f);
    if (rows + 1 >= double(cap))
        return int(std::min<Rint64>(cap, INT_MAX));
    return int(rows) + 1;
}

double REditOrvo::GetPanSpeed(int distance, int horizontal)
{
    // Horizontal panning, and vertical panning within 150 px, move distance/5 pixels per tick.
    // Beyond that the speed ramps quadratically over 100 px from 30 toward max(lines/20, d/5). For
    // d = 200 and 1000 lines: g = 0.5, h = 50, speed = 30 + 20·0.25 = 35.
    const int d = std::abs(distance);
    if (horizontal || d < 150)
        return distance / 5.0;
    const Rint64 n = GetLineCount();
    const double g = std::clamp((d - 150) / 100.0, 0.0, 1.0);
    const double h = std::max(double(n / 20), d / 5.0);
    const double speed = 30 + (std::max(30.0, h) - 30) * g * g;
    return distance < 0 ? -speed : speed;
}

void REditOrvo::SetPanDirection(int bits)
{
    // An unchanged direction repaints nothing. A change repaints only the 33×33 scroller symbol
    // around the anchor.
    if (bits == panDirection)
        return;
    panDirection = bits;
    update(QRect(panAnchorX - 16, panAnchorY - 16, 33, 33));
}

void REditOrvo::StepDragScroll()
{
    const int x = pressX, y = pressY;
    // Horizontal steps are five character widths. Vertical steps are one row within 16 px of the
    // edge, otherwise GetDragScrollRows.
    const int step = int(5 * charWidth);
    if (x < addressAreaWidth && horizontalOffset > 0)
        SetHorizontalOffset(horizontalOffset - step);
    else if (x > width() && horizontalOffset < horizontalMaximum)
        SetHorizontalOffset(horizontalOffset + step);
    const Rint64 lines = GetLineCount();
    // Scrolling down stops once the last page is shown.
    if (y > height() && topLine < lines - visibleRows) {
        const int d = y - height();
        ScrollRows(d < 16 ? 1 : GetDragScrollRows(d), 1, 0, 1, 0);
    } else if (y < 0 && topLine > 0) {
        ScrollRows(-(y >= -15 ? 1 : GetDragScrollRows(-y)), 1, 0, 1, 0);
    }
}

void REditOrvo::StepPanScroll()
{
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    lastMouseX = pointer.x();
    lastMouseY = pointer.y();
    const QRect symbol(panAnchorX - 16, panAnchorY - 16, 33, 33);
    // After the scroller ends, the partial row offset settles by at most 3 px per tick. Moving
    // down rounds forward, moving up rounds back, and with no direction it goes to the nearer
    // boundary: rowHeight 16 and p = 10 gives +3. The timer stops once the offset is 0.
    if (!panMode) {
        // Settling after the scroller ended: move to a row boundary.
        const int p = topPixelOffset;
        if (p == 0) {
            panTimer.stop();
            return;
        }
        int pixels = 0;
        if (panDirection & 2)
            pixels = std::min(3, rowHeight - p);
        else if (!(panDirection & 1) && p > rowHeight / 2)
            pixels = std::min(3, rowHeight - p);
        else
            pixels = -std::min(p, 3);
        ScrollRows(0, 0, pixels, 0, 0);
        return;
    }
    int direction = 0;
    const int dx = pointer.x() - panAnchorX;
    // A 5 px dead zone around the anchor. Fractional speed carries over in the remainder: dx = 8
    // gives 1.6, which scrolls 1 and keeps 0.6, then 2.2 scrolls 2.
    if (std::abs(dx) > 5) {
        const double e = GetPanSpeed(dx, 1) + panRemainderX;
        // Direction bits: 1 up, 2 down, 4 left, 8 right.
        direction |= dx < 1 ? 4 : 8;
        if (e > 1 || e <= -1) {
            update(symbol);
            const double whole = std::trunc(e);
            ScrollHorizontally(int(whole));
            panRemainderX = e - whole;
            update(symbol);
        } else {
            panRemainderX = e;
        }
    }
    const int dy = pointer.y() - panAnchorY;
    if (std::abs(dy) > 5) {
        const double e = GetPanSpeed(dy) + panRemainderY;
        direction |= dy <= 0 ? 1 : 2;
        if (e > 1 || e <= -1) {
            update(symbol);
            const double whole = std::trunc(e);
            ScrollRows(0, 0, int(whole), 0, 0);
            panRemainderY = e - whole;
            update(symbol);
        } else {
            panRemainderY = e;
        }
    }
    SetPanDirection(direction);
}

void REditOrvo::StepHoverLeave()
{
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    // The timer keeps running while the pointer is inside. Once the pointer is outside, the hover
    // highlight is cleared and the check ends.
    if (rect().contains(pointer))
        return;
    UpdateHoverHighlight(1, 1);
    hoverTimer.stop();
}

void REditOrvo::timerEvent(QTimerEvent *event)
{
    const int id = event->timerId();
    // Each timer is matched by id. An unknown id goes to QWidget and skips the replayed drag move
    // below.
    if (id == caretTimer.timerId()) {
        StepCaretBlink();
    } else if (id == dragScrollTimer.timerId()) {
        if (dragMode == 1)
            StepDragScroll();
    } else if (id == panTimer.timerId()) {
        StepPanScroll();
    } else if (id == hoverTimer.timerId()) {
        StepHoverLeave();
    } else if (id == animationTimer.timerId()) {
        // StepSmoothScroll returns true when the animation has finished.
        if (StepSmoothScroll())
            animationTimer.stop();
    } else {
        QWidget::timerEvent(event);
        return;
    }
    if (dragMode == 1) {
        // The selection follows the content that scrolled under the pointer.
        const QPointF at(pressX, pressY);
        // The saved modifiers travel with the move, so the extended selection follows the same
        // rules as the original press.
        QMouseEvent move(QEvent::MouseMove, at, mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                         Qt::KeyboardModifiers(pressModifiers));
        mouseMoveEvent(&move);
    }
}

// Focus changes repaint only the caret (the widget's own handlers would
// repaint every row).
void REditOrvo::focusInEvent(QFocusEvent *event)
{
    // An active view restarts the blink; an inactive one only repaints its caret.
    caretHidden = 0;
    if (viewActive)
        RestartCaretBlink();
    else
        UpdateCaretRect();
    emit OnFocus(event->reason());
}

void REditOrvo::focusOutEvent(QFocusEvent *event)
{
    (void)event;
    // Losing focus ends the middle-click scroller and erases its symbol. panTimer is not stopped
    // here, so its next ticks take the settling branch of StepPanScroll.
    if (panMode) {
        panMode = 0;
        update(QRect(panAnchorX - 16, panAnchorY - 16, 33, 33));
    }
    if (caretBlinkStopped)
        UpdateCaretRect(); // the shadow caret takes its place
    else
        HideCaret();
}
