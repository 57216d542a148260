/*
 * Shows the value as a tool tip just below the handle's left corner, both when a tool tip is asked
 * for and on each value change, and emits sliderReleased after every mouse release.
 */
#include "widgets/RSlider.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

RSlider::RSlider(QWidget *parent) : QSlider(parent)
{
}

RSlider::RSlider(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent)
{
}

QString RSlider::ValueTipText() const
{
    if (!percent)
        return QString::number(value());
    // With percent, the value is read as a share of 255 and truncated: 128 gives 128 / 255 * 100 =
    // 50.19, shown as "50%".
    return QString::number(int(float(value()) / 255.0f * 100.0f)) + QLatin1Char('%');
}

void RSlider::ShowValueTip()
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle =
        style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    QToolTip::showText(mapToGlobal(handle.bottomLeft()), ValueTipText(), this);
}

bool RSlider::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        ShowValueTip();
    return QSlider::event(event);
}

void RSlider::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    // The base reports a release only after dragging the handle.
    emit sliderReleased();
}

void RSlider::sliderChange(SliderChange change)
{
    QSlider::sliderChange(change);
    if (change == SliderValueChange)
        ShowValueTip();
}
