#pragma once
// A stacked widget whose page changes slide the old page out and the new
// one in while cross-fading them, and a row of page dots that reports
// clicks; the welcome wizard uses both.
#include <QEasingCurve>
#include <QPoint>
#include <QStackedWidget>

class QParallelAnimationGroup;

// Where the new page enters from.
enum RDirection {
    RDirectionFromLeft = 0,  // a move backwards
    RDirectionFromRight = 1, // a move forwards
    RDirectionAutomatic = 2, // forwards when the new index is greater
};

class RStackedWidgetAnimate : public QStackedWidget
{
    Q_OBJECT

public:
    explicit RStackedWidgetAnimate(QWidget *parent = nullptr);

    int GetTargetIndex() const;

    int speed = 300;
    int animation = QEasingCurve::OutQuart;
    bool verticalMode = false;
    int currentPageIndex = 0;
    int nextPageIndex = 0;
    bool wrap = false;
    QPoint currentStartPos;
    bool animating = false;
    QParallelAnimationGroup *animationGroup = nullptr;

signals:
    void animationFinished();

public slots:
    void SetSpeed(int milliseconds);
    void SetAnimation(QEasingCurve::Type type);
    void SetVerticalMode(bool vertical = true);
    void SetWrap(bool on);
    bool GotoPageNext();
    bool GotoPagePrevious();
    void GotoPageIndex(int index, RDirection direction = RDirectionAutomatic);
    void GotoPage(QWidget *page, RDirection direction = RDirectionAutomatic);
    void animationDoneSlot();
};

class RStackedWidgetIndicator : public QWidget
{
    Q_OBJECT

public:
    explicit RStackedWidgetIndicator(QWidget *parent = nullptr);

    void SetCount(int n);
    void SetCurrent(int index);
    void SetHover(int index);

    int count = 0;
    int current = 0;
    int hoverDot = -1;

signals:
    void clicked(int index);

protected:
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
