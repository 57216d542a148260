#pragma once
// A thin grip that reports horizontal drags with the left button as
// resize(dx); the find bar resizes its fields with it.
#include <QFrame>
#include <QPoint>

class RResizeLine : public QFrame
{
    Q_OBJECT

public:
    explicit RResizeLine(QWidget *parent = nullptr);

    QPoint lastGlobalPos;

signals:
    void resize(int dx);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
