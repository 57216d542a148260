/*
 * Paints a status-bar label in its normal, hovered or highlighted look and turns mouse presses
 * into signals or a popup menu. Hover comes from QEvent hover messages, which arrive only after
 * SetHoverEnabled turns on WA_Hover. Hover only counts left of rightReserve. A left press on the
 * clickable part opens menu when one is set, or emits clicked otherwise. ShowMenu blocks in
 * QMenu::exec, with an event filter and an aboutToHide connection that live only for that call.
 */
#include "widgets/RStatusLabel.h"

#include "base/streams/RColor.h"
#include "ui/RWidgetHelpers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QHoverEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScreen>
#include <QStyle>

RStatusLabel::RStatusLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void RStatusLabel::SetHighlighted(int on)
{
    if (highlighted == on)
        return;
    highlighted = on;
    // A popup opened from the label takes the pointer, so no hover leave
    // arrives while it is open: when it ends, hover follows the pointer.
    if (!on && hovered) {
        const QPoint at = mapFromGlobal(QCursor::pos());
        // With a width of 100 and rightReserve of 20, a pointer at x = 85 leaves the label
        // unhovered.
        hovered = rect().contains(at) && InClickablePart(at.x()) ? 1 : 0;
    }
    update();
}

void RStatusLabel::SetHovered(int on)
{
    if (hovered == on)
        return;
    hovered = on;
    update();
}

void RStatusLabel::SetHoverEnabled(int on)
{
    if (hoverEnabled == on)
        return;
    hoverEnabled = on;
    // Without WA_Hover, Qt sends no hover events, so event never changes hovered.
    setAttribute(Qt::WA_Hover, on != 0);
}

void RStatusLabel::On_unhover()
{
    SetHovered(0);
}

bool RStatusLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        SetHovered(InClickablePart(qRound(static_cast<QHoverEvent *>(event)->position().x())));
        break;
    case QEvent::HoverLeave:
        SetHovered(0);
        break;
    case QEvent::ToolTip:
        // Emitted before QLabel handles the tooltip, so a receiver can still change the tooltip
        // text.
        emit toolTipAboutToShow();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

bool RStatusLabel::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the label while its menu is open only closes the menu.
    if (menu && watched == menu && event->type() == QEvent::MouseButtonPress &&
        HidePopupOnWidgetClick(menu, static_cast<QMouseEvent *>(event), this))
        return true;
    return QLabel::eventFilter(watched, event);
}

void RStatusLabel::mousePressEvent(QMouseEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    // Right presses are reported anywhere on the label, including the reserved strip.
    if (event->button() == Qt::RightButton) {
        emit rightClicked(global);
        return;
    }
    if (event->button() != Qt::LeftButton || !InClickablePart(qRound(event->position().x())))
        return;
    if (!menu) {
        emit clicked(global);
        return;
    }
    ShowMenu();
}

void RStatusLabel::ShowMenu()
{
    emit aboutToShow();
    SetHovered(1);
    const QSize hint = menu->sizeHint();
    // The menu opens above the label, its bottom edge at the label's top.
    QPoint pos = mapToGlobal(QPoint(0, 0)) - QPoint(0, hint.height());
    // The screen is looked up at the centre, then the top-left, then the primary screen, for a
    // label that spans or sits off screens.
    QScreen *screen = QGuiApplication::screenAt(mapToGlobal(rect().center()));
    if (!screen)
        screen = QGuiApplication::screenAt(mapToGlobal(QPoint(0, 0)));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Aligned with the label's right edge when it would leave the screen.
    if (screen && pos.x() + hint.width() > screen->availableGeometry().right())
        pos.setX(pos.x() + width() - hint.width());
    // The pointer is kept in a local so the filter and the connection are removed from the same
    // menu that was opened.
    QMenu *shown = menu;
    const QMetaObject::Connection c =
        connect(shown, &QMenu::aboutToHide, this, &RStatusLabel::On_unhover);
    shown->installEventFilter(this);
    shown->exec(pos);
    shown->removeEventFilter(this);
    disconnect(c);
}

void RStatusLabel::paintEvent(QPaintEvent *event)
{
    if (!hovered && !highlighted) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const Qt::Alignment align = (alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    if (hovered) {
        // The hover fill stops two pixels short of the reserved strip.
        const QRect area(QPoint(0, 0), QPoint(width() - rightReserve - 2, height() - 1));
        p.fillRect(area, ColorToQColor(hoverBackground));
        p.setPen(ColorToQColor(hoverText));
        style()->drawItemText(&p, area, int(align), palette(), isEnabled(), text(), QPalette::NoRole);
        const QPixmap pm = pixmap();
        if (!pm.isNull())
            style()->drawItemPixmap(&p, contentsRect(), int(alignment()), pm);
        if (menu || showArrow) {
            const int w = width() - 1 - rightReserve;
            const int h = height();
            p.setPen(Qt::NoPen);
            p.setBrush(ColorToQColor(hoverText));
            // A small filled triangle at the bottom-right of the clickable part marks that a left
            // click opens something.
            p.drawPolygon(QPolygon({QPoint(w - 5, h), QPoint(w + 1, h), QPoint(w - 2, h - 3)}));
        }
        return;
    }
    // The highlight fill is one pixel shorter than the hover fill.
    const QRect area(QPoint(0, 0), QPoint(width() - rightReserve - 2, height() - 2));
    p.fillRect(area, ColorToQColor(highlightBackground));
    p.setPen(ColorToQColor(highlightText));
    style()->drawItemText(&p, area, int(align), palette(), isEnabled(), text(), QPalette::NoRole);
}
