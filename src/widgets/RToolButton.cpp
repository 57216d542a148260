/*
 * Implements two tool buttons that paint themselves and handle presses themselves. RToolButton
 * builds an extended style option in InitExtendedOption and uses it both to draw and to hit-test
 * the menu part. It can act on press and emits popup for the menu part instead of opening a menu.
 * Over the styled control it draws its own arrow, icon-after-text, close cross and triangles. Its
 * event handler tracks hover itself and bypasses QToolButton except for shortcuts.
 * RToolButtonPopup is the plain variant: it emits popup for a press on the menu part and looks
 * sunken while SetPopupOpen holds it open.
 */
#include "widgets/RToolButton.h"

#include "ui/RPaintHelpers.h"
#include "widgets/RStyleOptions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStylePainter>

RHoverHighlightOwner::~RHoverHighlightOwner() = default;

RToolButton::RToolButton(QWidget *parent) : QToolButton(parent)
{
}

void RToolButton::SetPopupOpen(int open)
{
    // Nothing repaints when the state does not change.
    if (popupOpen == open)
        return;
    popupOpen = open;
    update();
}

void RToolButton::SetMarkColor(const QColor &color)
{
    if (markColor == color)
        return;
    markColor = color;
    update();
}

void RToolButton::InitExtendedOption(RStyleOptionToolButton &option) const
{
    initStyleOption(&option);
    option.version = RStyleOptionToolButton::ExtendedVersion;
    // The button draws its arrow itself, after the text.
    option.arrowType = Qt::NoArrow;
    option.features &= ~QStyleOptionToolButton::Arrow;
    option.noAutoRaise = noAutoRaise;
    option.alternateArrow = alternateArrow;
    option.menuArrowUp = menuArrowUp;
}

bool RToolButton::event(QEvent *event)
{
    // hover is set on HoverMove and cleared on HoverLeave, and the button repaints only when the
    // value changes.
    if (event->type() == QEvent::HoverMove) {
        if (!hover) {
            hover = 1;
            update();
        }
    } else if (event->type() == QEvent::HoverLeave) {
        if (hover) {
            hover = 0;
            update();
        }
    }
    // Mnemonics still click the button.
    if (event->type() == QEvent::Shortcut)
        return QToolButton::event(event);
    // All other events skip the QToolButton and QAbstractButton handling and go to QWidget, which
    // dispatches them to the handlers overridden here.
    return QWidget::event(event);
}

void RToolButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
}

void RToolButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
}

void RToolButton::mousePressEvent(QMouseEvent *event)
{
    // Every RHoverHighlightOwner up the parent chain is told to clear its highlight, not only the
    // nearest one.
    setAttribute(Qt::WA_UnderMouse, false);
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *owner = dynamic_cast<RHoverHighlightOwner *>(w))
            owner->ClearHoverHighlight();
    }
    if (event->button() == Qt::RightButton) {
        // A right press becomes a context-menu request at the global position and goes no further.
        emit customContextMenuRequested(event->globalPosition().toPoint());
        return;
    }
    // Without actOnPress, or for buttons other than the left one, the standard press-then-release
    // click applies.
    if (!actOnPress || event->button() != Qt::LeftButton) {
        QToolButton::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // For split buttons, a press on the menu part emits popup, and a press on the rest gets the
    // base press. The menu rect comes from the same option used for painting, so hits match what
    // is drawn.
    if (popupMode() == QToolButton::MenuButtonPopup) {
        RStyleOptionToolButton option;
        InitExtendedOption(option);
        const QRect menu =
            style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
        if (menu.isValid() && menu.contains(pos))
            emit popup();
        else if (hitButton(pos))
            QToolButton::mousePressEvent(event);
        return;
    }
    // Otherwise acting on press means emitting pressed at once when the point hits the button.
    if (hitButton(pos))
        emit pressed();
}

void RToolButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // doubleClicked comes first. With doubleClickPresses the second click also counts as a press.
    emit doubleClicked();
    if (doubleClickPresses)
        mousePressEvent(event);
}

void RToolButton::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    RStyleOptionToolButton option;
    InitExtendedOption(option);
    // Unless the button is transparent, the window colour fills it before the style draws.
    if (!transparent)
        p.fillRect(0, 0, width(), height(), palette().window());
    const QString plainText = option.text;
    if (!plainText.isEmpty()) {
        // With iconAfterText the style gets the text padded with two spaces and no icon. The icon
        // is drawn after the text by hand below.
        if (iconAfterText) {
            option.text += QStringLiteral("  ");
            option.icon = QIcon();
        }
        // The text takes WindowText in every colour group, so it matches the surrounding widget
        // even when disabled.
        const QBrush text = palette().brush(QPalette::WindowText);
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            option.palette.setBrush(g, QPalette::ButtonText, text);
    }
    if (!noAutoRaise)
        option.state |= QStyle::State_AutoRaise;
    // While the popup is open the button looks pressed, with the menu part active when it has one.
    if (popupOpen) {
        option.state |= QStyle::State_Sunken;
        option.activeSubControls = (option.subControls & QStyle::SC_ToolButtonMenu)
                                       ? QStyle::SC_ToolButtonMenu
                                       : QStyle::SC_ToolButton;
    }
    p.drawComplexControl(QStyle::CC_ToolButton, option);

    // Later drawing shifts by the style's pressed offset, so the extras move with the sunken
    // button.
    if (option.state & (QStyle::State_Sunken | QStyle::State_On))
        option.rect.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                              style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    const QFontMetrics fm = fontMetrics();
    if (iconAfterText && !plainText.isEmpty() && !icon().isNull()) {
        QPainter ip(this);
        const QPixmap pm = icon().pixmap(iconSize(), QIcon::Normal, QIcon::Off);
        // The icon's left edge is at the centre plus half the text width, just right of the
        // centred text.
        ip.drawPixmap(width() / 2 + fm.horizontalAdvance(plainText) / 2,
                      height() / 2 - iconSize().height() / 2, pm);
    }
    const Qt::ArrowType arrow = arrowType();
    if (arrow != Qt::NoArrow) {
        RStyleOptionToolButton arrowOption(option);
        if (!plainText.isEmpty()) {
            // The arrow box is two spaces wide. Its left edge is half the text width, plus the
            // rect's centre, minus half the spaces, plus 4.
            const int spaces = fm.horizontalAdvance(QStringLiteral("  "));
            const int left = fm.horizontalAdvance(plainText) / 2 +
                             (option.rect.left() + option.rect.right()) / 2 - spaces / 2 + 4;
            arrowOption.rect = QRect(left, option.rect.top(), spaces, option.rect.height());
        }
        // greyArrow paints the arrow's Text role in the Mid colour.
        if (greyArrow)
            arrowOption.palette.setColor(QPalette::Text, palette().color(QPalette::Mid));
        QStyle::PrimitiveElement pe = QStyle::PE_IndicatorArrowDown;
        if (arrow == Qt::UpArrow)
            pe = QStyle::PE_IndicatorArrowUp;
        else if (arrow == Qt::LeftArrow)
            pe = QStyle::PE_IndicatorArrowLeft;
        else if (arrow == Qt::RightArrow)
            pe = QStyle::PE_IndicatorArrowRight;
        p.drawPrimitive(pe, arrowOption);
    }
    // The cross and the triangles use markColor, or the window text colour while markColor is
    // invalid.
    const QColor mark = markColor.isValid() ? markColor : palette().color(QPalette::WindowText);
    if (closeCross)
        DrawCloseCross(p, option.rect, mark, 3);
    if (downTriangle || upTriangle) {
        // The triangles are 8 pixels wide and 4 high around the centre: a centre of (20,10) gives
        // the down points (16,9), (24,9) and (20,13).
        const int cx = (option.rect.left() + option.rect.right()) / 2;
        const int cy = (option.rect.top() + option.rect.bottom()) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(mark);
        if (downTriangle)
            p.drawPolygon(QPolygon({QPoint(cx - 4, cy - 1), QPoint(cx + 4, cy - 1), QPoint(cx, cy + 3)}));
        if (upTriangle)
            p.drawPolygon(QPolygon({QPoint(cx, cy - 1), QPoint(cx + 4, cy + 3), QPoint(cx - 4, cy + 3)}));
    }
}

RToolButtonPopup::RToolButtonPopup(QWidget *parent) : QToolButton(parent)
{
}

void RToolButtonPopup::SetPopupOpen(int open)
{
    if (popupOpen == open)
        return;
    popupOpen = open;
    update();
}

void RToolButtonPopup::mousePressEvent(QMouseEvent *event)
{
    // Only a left press inside the menu part emits popup. Everything else falls through.
    if (event->button() == Qt::LeftButton && popupMode() == QToolButton::MenuButtonPopup) {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const QRect menu =
            style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
        if (menu.isValid() && menu.contains(event->position().toPoint())) {
            emit popup();
            return;
        }
    }
    // The plain button press: this button never opens a menu itself.
    QAbstractButton::mousePressEvent(event);
}

void RToolButtonPopup::paintEvent(QPaintEvent *)
{
    QStylePainter p(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (popupOpen) {
        option.state |= QStyle::State_Sunken;
        // The menu part is added to the active controls already set, while RToolButton replaces
        // them.
        if (option.subControls & QStyle::SC_ToolButtonMenu)
            option.activeSubControls |= QStyle::SC_ToolButtonMenu;
    }
    p.drawComplexControl(QStyle::CC_ToolButton, option);
}
