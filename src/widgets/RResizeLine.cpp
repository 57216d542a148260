/*
 * Turns left-button drags on a thin vertical line into resize(dx) signals, each dx measured from
 * the last reported x, and paints a six-dot grip in its bottom-right corner in a theme colour.
 */
#include "widgets/RResizeLine.h"

#include "syntax/RTheme.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kResizerSlot = 154; // "App Bar Resizer"
}

RResizeLine::RResizeLine(QWidget *parent) : QFrame(parent)
{
    setCursor(Qt::SplitHCursor);
    setFrameShape(QFrame::VLine);
    setFrameShadow(QFrame::Plain);
    move(0, 0);
}

void RResizeLine::mousePressEvent(QMouseEvent *event)
{
    lastGlobalPos = event->globalPosition().toPoint();
}

void RResizeLine::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() != Qt::LeftButton)
        return;
    const QPoint global = event->globalPosition().toPoint();
    // Vertical-only moves emit nothing and keep lastGlobalPos, so dx is never zero.
    if (global.x() == lastGlobalPos.x())
        return;
    emit resize(global.x() - lastGlobalPos.x());
    lastGlobalPos = global;
}

void RResizeLine::mouseReleaseEvent(QMouseEvent *)
{
}

void RResizeLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor color = RTheme::Current().GetColor(kResizerSlot);
    // Six 2-pixel dots on a 3-pixel grid form a triangle: its right column ends at the right edge
    // (width - 8 + 6 + 2), and its bottom row ends one pixel above the bottom.
    const int x = width() - 8, y = height() - 9;
    static const int corners[6][2] = {{6, 0}, {3, 3}, {6, 3}, {0, 6}, {3, 6}, {6, 6}};
    for (const auto &c : corners)
        p.fillRect(x + c[0], y + c[1], 2, 2, color);
}
