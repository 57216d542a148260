#pragma once
// The application style of the macOS build: RStyle with line edits, push
// buttons, combo boxes, scroll bars and tool-bar buttons drawn in theme
// colours, and a few metrics and hints of that platform. Start-up installs
// it only over the "QMacStyle" platform style.
#include "widgets/RStyle.h"

class RStyleMac : public RStyle
{
    Q_OBJECT

public:
    RStyleMac() = default;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                            QPainter *painter, const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;

    // Whether the system appearance is dark (the current theme's).
    static bool IsDarkAppearance();

private:
    bool DrawLineEditFrame(const QStyleOption *option, QPainter *painter) const;
    bool DrawPushBevel(const QStyleOption *option, QPainter *painter, const QWidget *widget) const;
    bool DrawComboBox(const QStyleOptionComplex *option, QPainter *painter,
                      const QWidget *widget) const;
    bool DrawScrollBar(const QStyleOptionComplex *option, QPainter *painter,
                       const QWidget *widget) const;
    bool DrawToolBarButton(const QStyleOptionComplex *option, QPainter *painter,
                           const QWidget *widget) const;
};
