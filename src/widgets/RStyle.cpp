#include "widgets/RStyle.h"

#include "widgets/RStyleOptions.h"

RStyle::RStyle() : QProxyStyle(nullptr)
{
}

void RStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                           QPainter *painter, const QWidget *widget) const
{
    switch (element) {
    case PE_FrameTabBarBase:
        if (DrawTabBarBase(option, painter, widget))
            return;
        break;
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight:
    case PE_IndicatorArrowUp:
        if (DrawToolArrow(element, option, painter, widget))
            return;
        break;
    case PE_IndicatorTabTearLeft:
        if (DrawTabTear(option, painter, widget))
            return;
        break;
    default:
        break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void RStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                         const QWidget *widget) const
{
    switch (element) {
    case CE_TabBarTabShape:
        if (DrawTabShape(option, painter, widget))
            return;
        break;
    case CE_TabBarTabLabel:
        if (DrawTabLabel(option, painter, widget))
            return;
        break;
    default:
        break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void RStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                QPainter *painter, const QWidget *widget) const
{
    const auto *button = qstyleoption_cast<const QStyleOptionToolButton *>(option);
    if (control == CC_ToolButton && button &&
        (button->features & QStyleOptionToolButton::HasMenu) &&
        !(button->features & QStyleOptionToolButton::MenuButtonPopup)) {
        // A button whose whole face opens its menu carries no menu mark.
        if (const RStyleOptionToolButton *ext = RStyleOptionToolButton::FromOption(option)) {
            RStyleOptionToolButton plain(*ext);
            plain.features &= ~QStyleOptionToolButton::HasMenu;
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
        } else {
            QStyleOptionToolButton plain(*button);
            plain.features &= ~QStyleOptionToolButton::HasMenu;
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
        }
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}
