#pragma once
// The program's widget style over the platform's own: tabs, the tab-bar
// base line, tear indicators, tool-button arrows and panels, table focus
// frames, header sections and labels, and group boxes drawn in the colours
// of the current theme. Every routine answers whether it drew; when it
// declines, or when there is no current theme, the base style draws.
#include <QProxyStyle>

class RTheme;

class RStyle : public QProxyStyle
{
    Q_OBJECT

public:
    RStyle();

    // The theme the style paints with: the program's current theme.
    static const RTheme *Theme();

    // Whether header parts of the widget take the theme's look.
    static bool IsThemedWidget(const QWidget *widget);

    using QProxyStyle::polish;
    void polish(QWidget *widget) override;
    // A tab bar's scroll arrow in the theme's button colours; false for
    // any other widget. Polishing does it once; a theme switch again.
    static bool ApplyScrollButtonColors(QWidget *widget);
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

    // Tab drawing (tab bars inside a standard QTabWidget are left alone).
    bool DrawTabShape(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    bool DrawTabLabel(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    bool DrawTabBarBase(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    bool DrawTabTear(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    bool DrawToolArrow(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const;
    static bool IsInQTabWidget(const QWidget *widget);

    // The themed tool-button panel; false when the base style must draw it.
    bool DrawToolPanel(const QStyleOption *option, QPainter *painter) const;

private:
    bool DrawTableFocus(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    bool DrawDropDownIndicator(const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const;
    bool DrawSortArrow(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    bool DrawHeaderSection(const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const;
    bool DrawHeaderLabel(const QStyleOption *option, QPainter *painter,
                         const QWidget *widget) const;
    bool DrawHeaderEmpty(const QStyleOption *option, QPainter *painter,
                         const QWidget *widget) const;
    bool DrawGroupBox(const QStyleOptionComplex *option, QPainter *painter,
                      const QWidget *widget) const;
    bool DrawToolButton(const QStyleOptionComplex *option, QPainter *painter,
                        const QWidget *widget) const;
};
