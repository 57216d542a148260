#pragma once
// A slider that shows its value as a tool tip while it changes, optionally
// as a percentage of 255, and reports every mouse release, also a click on
// the groove.
#include <QSlider>

class RSlider : public QSlider
{
    Q_OBJECT

public:
    explicit RSlider(QWidget *parent = nullptr);
    explicit RSlider(Qt::Orientation orientation, QWidget *parent = nullptr);

    // The text the value tip shows: the value, or with percent its share of
    // 255 as a whole percentage ("50%").
    QString ValueTipText() const;

    int32_t percent = 0;

protected:
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void sliderChange(SliderChange change) override;

private:
    void ShowValueTip();
};
