#pragma once
// A scroll bar over a 64-bit range. The slider holds the range divided by a
// power of two, chosen so that the slider maximum stays below 2^31; the
// exact value is kept beside it.
#include "base/Types.h"

#include <QScrollBar>

class RScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit RScrollBar(QWidget *parent = nullptr);
    RScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

    void SetRange(Rint64 minimum, Rint64 maximum, Rint64 pageStep, Rint64 value, int singleStep);
    void SetValue(Rint64 value);

    Rint64 Minimum() const { return rangeMinimum; }
    Rint64 Maximum() const { return rangeMaximum; }
    Rint64 PageStep() const { return rangePageStep; }
    Rint64 Value() const { return rangeValue; }
    Rint64 Scale() const { return scale; }

    Rint64 rangeMinimum = 0;
    Rint64 rangeMaximum = 0;
    Rint64 rangePageStep = 0;
    Rint64 rangeValue = 0;
    Rint64 scale = 1;

signals:
    void ValueChanged(Rint64 value);

public slots:
    void BaseValueChanged(int sliderValue);

private:
    bool m_exactValue = false;
};
