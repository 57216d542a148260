#pragma once
// The program's widget style over the platform's own: file tabs, dock tabs,
// the tab-bar base line, tab tear indicators and tool-button arrows drawn in
// the colours of the current theme. Every routine answers whether it drew;
// when it declines, the base style draws.
#include <QProxyStyle>

class RStyle : public QProxyStyle
{
    Q_OBJECT

public:
    RStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;

    // Tab drawing (tab bars inside a standard QTabWidget are left alone).
    bool DrawTabShape(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    bool DrawTabLabel(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    bool DrawTabBarBase(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    bool DrawTabTear(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    bool DrawToolArrow(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const;
    static bool IsInQTabWidget(const QWidget *widget);
};
