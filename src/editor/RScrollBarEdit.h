#pragma once
// A 64-bit scroll bar bound to an editor view. Vertically it scrolls rows
// (hex rows, or text rows with their wrap rows), the lines of a long
// unwrapped text, or byte addresses of a long wrapped text, where counting
// every wrap row would be slow; horizontally it scrolls pixels.
#include "widgets/RScrollBar.h"

class REditOrvo;

class RScrollBarEdit : public RScrollBar
{
    Q_OBJECT

public:
    explicit RScrollBarEdit(QWidget *parent = nullptr);
    RScrollBarEdit(Qt::Orientation orientation, QWidget *parent = nullptr);

    void SetEditor(REditOrvo *view);
    void UpdateRange();

    REditOrvo *editor = nullptr;
    // Shown and hidden with a horizontal bar (the corner square).
    QWidget *companion = nullptr;
    int updating = 0;
    int lastSliderPosition = 0;

public slots:
    void On_ValueChanged(Rint64 value);
    void On_HandleAction(int action);

private:
    void Init();
};
