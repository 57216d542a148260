/*
 * Paints the macOS build's line edits, push buttons, combo boxes, scroll bars and tool-bar buttons
 * in theme colours, and adjusts a few metrics and hints. Each draw override tries one helper per
 * element and falls back to RStyle when that helper returns false. Each helper declines when no
 * theme is current or when one of the theme's native flags asks for the platform look. Nested
 * parts such as arrows, focus frames and tool-button labels go back through proxy(), so a style
 * stacked over this one still gets them.
 */
#include "widgets/RStyleMac.h"

#include "syntax/RTheme.h"
#include "widgets/RFloatingDockWindow.h"

#include <QCommonStyle>
#include <QDockWidget>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOption>
#include <QToolBar>

namespace {

// Fill of the arrow box at the right end of menu push buttons and combo boxes; a fixed colour, not
// taken from the theme.
const QColor kArrowBox(16, 101, 221);
const QColor kArrowText(225, 225, 225);

// A QCommonStyle made on first use and kept for the rest of the process; drawPrimitive paints some
// line-edit panels with it instead of the platform style.
QStyle &CommonStyle()
{
    static QCommonStyle *common = new QCommonStyle;
    return *common;
}

// Enabled widgets get the colour unchanged, and disabled ones get the theme's GetBlendedColor of
// it with fixed arguments, so every helper greys its colours the same way.
QColor Disabled(const RTheme &theme, const QColor &color, bool enabled)
{
    return enabled ? color : theme.GetBlendedColor(color, 196, 219);
}

// Returns a copy whose ButtonText, Text and WindowText roles are kArrowText in every colour group,
// so the arrow takes that colour whichever role the arrow primitive reads; the source option is
// not changed.
template <class Option>
Option WithArrowText(const Option &source)
{
    Option copy(source);
    copy.palette.setColor(QPalette::All, QPalette::ButtonText, kArrowText);
    copy.palette.setColor(QPalette::All, QPalette::Text, kArrowText);
    copy.palette.setColor(QPalette::All, QPalette::WindowText, kArrowText);
    return copy;
}

} // namespace

bool RStyleMac::IsDarkAppearance()
{
    const RTheme *theme = Theme();
    return theme && theme->IsDark();
}

// ---- Primitives

void RStyleMac::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                              QPainter *painter, const QWidget *widget) const
{
    // With a theme current the panel is always handled here and the function returns. A dark
    // appearance or a frame line width below 1 takes the QCommonStyle panel; anything else asks
    // the proxy for PE_FrameLineEdit, which in this class reaches DrawLineEditFrame.
    if (element == PE_PanelLineEdit && Theme()) {
        const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
        if (IsDarkAppearance() || (frame && frame->lineWidth < 1))
            CommonStyle().drawPrimitive(element, option, painter, widget);
        else
            proxy()->drawPrimitive(PE_FrameLineEdit, option, painter, widget);
        // Focused widgets other than QLineEdit get a CE_FocusFrame grown by the focus-frame
        // margins on every side: with margins of 2, a 100×22 frame at (0,0) becomes 104×26 at
        // (-2,-2).
        if (frame && (frame->state & State_HasFocus) && !qobject_cast<const QLineEdit *>(widget)) {
            QStyleOptionFrame focus(*frame);
            const int h = proxy()->pixelMetric(PM_FocusFrameHMargin, option, widget);
            const int v = proxy()->pixelMetric(PM_FocusFrameVMargin, option, widget);
            focus.rect = frame->rect.adjusted(-h, -v, h, v);
            proxy()->drawControl(CE_FocusFrame, &focus, painter, widget);
        }
        return;
    }
    if (element == PE_FrameLineEdit && DrawLineEditFrame(option, painter))
        return;
    RStyle::drawPrimitive(element, option, painter, widget);
}

// Fills the whole rect with slot 200, then the rect inset one pixel on each side with slot 199,
// which leaves a one-pixel border.
bool RStyleMac::DrawLineEditFrame(const QStyleOption *option, QPainter *painter) const
{
    const RTheme *theme = Theme();
    if (!theme || (theme->flags & RTheme::FlagNativeDialogs) || !option)
        return false;
    const bool enabled = option->state & State_Enabled;
    painter->fillRect(option->rect, Disabled(*theme, theme->GetColor(200), enabled));
    painter->fillRect(option->rect.adjusted(1, 1, -1, -1), Disabled(*theme, theme->GetColor(199), enabled));
    return true;
}

// ---- Controls

void RStyleMac::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                            const QWidget *widget) const
{
    if (element == CE_PushButtonBevel && DrawPushBevel(option, painter, widget))
        return;
    RStyle::drawControl(element, option, painter, widget);
}

bool RStyleMac::DrawPushBevel(const QStyleOption *option, QPainter *painter,
                              const QWidget *widget) const
{
    const RTheme *theme = Theme();
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    if (!button || !theme || (theme->flags & RTheme::FlagNativeDialogs))
        return false;
    const bool enabled = button->state & State_Enabled;
    const bool marked = (button->features & QStyleOptionButton::DefaultButton) ||
                        (button->state & State_HasFocus);
    // Slot 209 is used only for an enabled default or focused button; every other button uses 208.
    const QColor border = Disabled(*theme, theme->GetColor(enabled && marked ? 209 : 208), enabled);
    const QColor fill = Disabled(*theme, theme->GetColor(207), enabled);
    const QRect r = button->rect;
    // The bevel is a fixed 20 pixels high, 5 below the top and 3 in from each side, whatever the
    // button's height: a 100×30 button at (0,0) gets QRect(3, 5, 94, 20).
    const QRect bevel(r.left() + 3, r.top() + 5, r.width() - 6, 20);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(border);
    painter->setBrush(fill);
    painter->drawRoundedRect(bevel, 4, 4);
    if (button->features & QStyleOptionButton::HasMenu) {
        // Under a clip of the bevel's last 15 columns, the same rounded rect is filled again in
        // kArrowBox, so only the right end is coloured and it keeps the bevel's rounded corners.
        painter->setClipRect(QRect(QPoint(r.right() - 17, r.top() + 5), QPoint(r.right() - 3, r.top() + 24)));
        painter->setPen(Qt::NoPen);
        painter->setBrush(kArrowBox);
        painter->drawRoundedRect(bevel, 4, 4);
        painter->setClipping(false);
        QStyleOptionButton arrow = WithArrowText(*button);
        const QPoint centre = QRect(QPoint(r.right() - 17, r.top() + 5), QPoint(r.right() - 3, r.top() + 24)).center();
        // The arrow is 8×8 around the box centre. For the 100×30 button the box centre is (89,
        // 14), and the arrow spans (85, 10) to (92, 17).
        arrow.rect = QRect(QPoint(centre.x() - 4, centre.y() - 4), QPoint(centre.x() + 3, centre.y() + 3));
        proxy()->drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
    }
    painter->restore();
    return true;
}

// ---- Complex controls

void RStyleMac::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                   QPainter *painter, const QWidget *widget) const
{
    if (control == CC_ComboBox && DrawComboBox(option, painter, widget))
        return;
    if (control == CC_ScrollBar && DrawScrollBar(option, painter, widget))
        return;
    if (control == CC_ToolButton && DrawToolBarButton(option, painter, widget))
        return;
    RStyle::drawComplexControl(control, option, painter, widget);
}

bool RStyleMac::DrawComboBox(const QStyleOptionComplex *option, QPainter *painter,
                             const QWidget *widget) const
{
    const RTheme *theme = Theme();
    const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
    if (!combo || !theme || (theme->flags & RTheme::FlagNativeDialogs))
        return false;
    const bool enabled = combo->state & State_Enabled;
    painter->save();
    const QRect r = combo->rect;
    // The shape is 20 pixels high, 6 below the top and 7 in from each side: a 120-wide combo at
    // (0,0) gets QRect(7, 6, 106, 20) and right = 112.
    const int left = r.x() + 7, top = r.y() + 6, right = r.right() - 7;
    const QRect shape(left, top, r.width() - 14, 20);
    if (combo->subControls & SC_ComboBoxFrame) {
        if (combo->frame) {
            // Slot 201 is used only for an editable combo with focus, otherwise 208. Editable
            // combos fill with slot 199, and the others with 207.
            const bool focused = combo->editable && (combo->state & State_HasFocus);
            const QColor border = Disabled(*theme, theme->GetColor(focused ? 201 : 208), enabled);
            const QColor fill = Disabled(*theme, theme->GetColor(combo->editable ? 199 : 207), enabled);
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(border);
            painter->setBrush(fill);
            painter->drawRoundedRect(shape, 4, 4);
        } else {
            painter->fillRect(r, combo->palette.base());
        }
    }
    if (combo->subControls & SC_ComboBoxArrow) {
        // The arrow box covers the shape's last 15 columns. The shape is filled again in kArrowBox
        // inside that clip, so the box keeps the rounded right corners.
        const QRect clip(QPoint(right - 14, top), QPoint(right, r.y() + 25));
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setClipRect(clip);
        painter->setPen(Qt::NoPen);
        painter->setBrush(kArrowBox);
        painter->drawRoundedRect(shape, 4, 4);
        painter->setClipping(false);
        QStyleOptionComboBox arrow = WithArrowText(*combo);
        const QPoint c = clip.center();
        // The up and down arrows are stacked on the box centre. For the 120-wide combo the centre
        // is (105, 15); the up arrow fills (98, 8) to (111, 14), and the down arrow fills (98, 15)
        // to (111, 21).
        arrow.rect = QRect(QPoint(c.x() - 7, c.y() - 7), QPoint(c.x() + 6, c.y() - 1));
        proxy()->drawPrimitive(PE_IndicatorArrowUp, &arrow, painter, widget);
        arrow.rect = QRect(QPoint(c.x() - 7, c.y()), QPoint(c.x() + 6, c.y() + 6));
        proxy()->drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
    }
    painter->restore();
    // These are set after restore, so the text pen and window background stay on the painter after
    // this call returns.
    painter->setPen(combo->palette.color(QPalette::Text));
    painter->setBackground(combo->palette.window());
    return true;
}

bool RStyleMac::DrawScrollBar(const QStyleOptionComplex *option, QPainter *painter,
                              const QWidget *widget) const
{
    const RTheme *theme = Theme();
    if (!theme || (theme->flags & RTheme::FlagNativeScrollBars) ||
        proxy()->styleHint(SH_ScrollBar_Transient, option, widget))
        return false;
    // Under native dialogs, the nearest ancestor whose window type is Dialog, Popup or Tool
    // decides. A QDockWidget or RFloatingDockWindow keeps the themed bar, and any other such
    // window makes this decline. With no such ancestor the bar is themed.
    if ((theme->flags & RTheme::FlagNativeDialogs) && widget) {
        // Bars of dialogs and popups stay native; a floating dock or tab
        // group is themed.
        for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
            const Qt::WindowType type = w->windowType();
            if (type == Qt::Dialog || type == Qt::Popup || type == Qt::Tool) {
                if (!qobject_cast<const QDockWidget *>(w) &&
                    !qobject_cast<const RFloatingDockWindow *>(w))
                    return false;
                break;
            }
        }
    }
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!slider)
        return false;
    const bool enabled = slider->state & State_Enabled;
    // The track uses slot 172 when enabled and 183 when not. The thumb area is filled with the
    // same colour before the thumb is drawn on it.
    const QColor back = theme->GetColor(enabled ? 172 : 183);
    painter->save();
    painter->fillRect(slider->rect, back);
    if (slider->subControls & SC_ScrollBarSlider) {
        const QRect thumbArea = proxy()->subControlRect(CC_ScrollBar, slider, SC_ScrollBarSlider, widget);
        painter->fillRect(thumbArea, back);
        // Thumb slot: 183 when disabled, otherwise 179. It becomes 181 while pressed or 180 while
        // hovered, but only when the thumb itself is the active sub-control.
        int thumb = 183;
        if (enabled) {
            thumb = 179;
            if (slider->activeSubControls & SC_ScrollBarSlider) {
                if (slider->state & State_Sunken)
                    thumb = 181;
                else if (slider->state & State_MouseOver)
                    thumb = 180;
            }
        }
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        painter->setBrush(theme->GetColor(thumb));
        // The thumb is 8 pixels thick, centred across the bar, and 1 pixel shorter than the thumb
        // area at each end. A horizontal bar 15 high puts it at y = (15 - 8) / 2 = 3.
        if (slider->orientation == Qt::Horizontal)
            painter->drawRoundedRect(QRect(thumbArea.left() + 1, (slider->rect.height() - 8) / 2,
                                           thumbArea.width() - 2, 8), 4, 4);
        else
            painter->drawRoundedRect(QRect((slider->rect.width() - 8) / 2, thumbArea.top() + 1, 8,
                                           thumbArea.height() - 2), 4, 4);
    }
    painter->restore();
    return true;
}

bool RStyleMac::DrawToolBarButton(const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    const RTheme *theme = Theme();
    const auto *tool = qstyleoption_cast<const QStyleOptionToolButton *>(option);
    // Only buttons whose parent is a QToolBar are drawn here. Such a button gets no panel beyond
    // the checked overlay, only the optional menu arrow and its label.
    if (!theme || (theme->flags & RTheme::FlagNativeToolButtons) || !tool || !widget ||
        !qobject_cast<const QToolBar *>(widget->parentWidget()))
        return false;
    if (tool->subControls & SC_ToolButtonMenu) {
        QStyleOptionToolButton arrow(*tool);
        QRect menu = proxy()->subControlRect(CC_ToolButton, tool, SC_ToolButtonMenu, widget);
        // The arrow keeps the menu area's lower half, then about half of that: a menu rect with
        // rows 0 to 29 has centre 14, so the arrow takes rows 14 to 20.
        const int middle = menu.center().y();
        menu.setTop(middle);
        menu.setBottom(middle + (menu.bottom() - middle) / 2 - 1);
        arrow.rect = menu;
        proxy()->drawPrimitive(PE_IndicatorArrowDown, &arrow, painter, widget);
    }
    if (tool->state & State_On) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(Qt::NoPen);
        QColor fill = theme->GetColor(151);
        // The checked overlay uses slot 151's colour with an alpha read from slot 159, clamped
        // into 0 to 255.
        fill.setAlpha(qBound(0, int(theme->GetSlot(159)), 255));
        painter->setBrush(fill);
        painter->drawRoundedRect(tool->rect, 4, 4);
        painter->restore();
    }
    proxy()->drawControl(CE_ToolButtonLabel, tool, painter, widget);
    return true;
}

// ---- Metrics and hints

int RStyleMac::pixelMetric(PixelMetric metric, const QStyleOption *option,
                           const QWidget *widget) const
{
    if (metric == PM_ToolBarItemSpacing)
        return 0;
    if (metric == PM_MenuButtonIndicator)
        return 11;
    return RStyle::pixelMetric(metric, option, widget);
}

QSize RStyleMac::sizeFromContents(ContentsType type, const QStyleOption *option,
                                  const QSize &size, const QWidget *widget) const
{
    const QSize base = RStyle::sizeFromContents(type, option, size, widget);
    // Every tool button grows by 8 pixels in width and 9 in height over the base size, so 24×24
    // becomes 32×33.
    if (type == CT_ToolButton)
        return base + QSize(8, 9);
    return base;
}

int RStyleMac::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                         QStyleHintReturn *returnData) const
{
    // A tab bar too narrow for all its tabs may show scroll arrows rather than size itself to
    // avoid them.
    if (hint == SH_TabBar_PreferNoArrows)
        return 0;
    return RStyle::styleHint(hint, option, widget, returnData);
}
