#include "widgets/RScrollBar.h"

#include <algorithm>

RScrollBar::RScrollBar(QWidget *parent) : RScrollBar(Qt::Vertical, parent)
{
}

RScrollBar::RScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{
    connect(this, &QAbstractSlider::valueChanged, this, &RScrollBar::BaseValueChanged);
}

void RScrollBar::SetRange(Rint64 minimum, Rint64 maximum, Rint64 pageStep, Rint64 value,
                          int singleStep)
{
    maximum = std::max<Rint64>(maximum, 0);
    rangeMinimum = minimum;
    rangeMaximum = maximum;
    rangePageStep = pageStep;
    rangeValue = value;
    scale = 1;
    Rint64 sliderMaximum = maximum;
    while (sliderMaximum >= (Rint64(1) << 31)) {
        sliderMaximum >>= 1;
        scale <<= 1;
    }
    const Rint64 page = pageStep / scale;
    m_exactValue = true;
    setMaximum(int(sliderMaximum));
    setPageStep(page > 0 ? int(std::min<Rint64>(page, INT32_MAX)) : 1);
    setSingleStep(singleStep > 0 ? singleStep : 1);
    setValue(int(std::clamp<Rint64>(value / scale, 0, sliderMaximum)));
    m_exactValue = false;
}

void RScrollBar::SetValue(Rint64 value)
{
    const Rint64 old = rangeValue;
    rangeValue = value;
    const int slider = int(std::clamp<Rint64>(value / scale, 0, maximum()));
    m_exactValue = true;
    if (slider != this->value())
        setValue(slider);
    else if (value != old)
        // A move within one slider step still reaches the owner.
        emit ValueChanged(value);
    m_exactValue = false;
}

void RScrollBar::BaseValueChanged(int sliderValue)
{
    // While the range or the value is set from outside, the exact value
    // stands; a slider move stands for its multiple of the scale, the slider's
    // end for the exact maximum.
    if (!m_exactValue)
        rangeValue = sliderValue >= maximum()
                         ? rangeMaximum
                         : std::min(Rint64(sliderValue) * scale, rangeMaximum);
    emit ValueChanged(rangeValue);
}
