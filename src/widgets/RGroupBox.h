#pragma once
// The group box of the dialogs: its title drawn as a header line, and,
// when collapsible, a plus/minus button before the title; clicking either
// or typing the title's mnemonic hides or shows everything inside, and the
// window is laid out and resized again, optionally keeping its bottom at an
// anchor point.
#include <QBasicTimer>
#include <QGroupBox>
#include <QIcon>

class QStyleOptionGroupBox;

class RGroupBox : public QGroupBox
{
    Q_OBJECT

public:
    explicit RGroupBox(QWidget *parent = nullptr);

    void SetCollapsible(int on);
    // Nothing happens for the current state unless forced.
    void SetExpanded(int expand, int force);
    void SetTitle(const QString &text);
    // The style's label and check-box places (the icon's while collapsible).
    QRect LabelRect() const;
    QRect IconRect() const;

    int32_t collapsible = 0;
    int32_t expanded = 1;
    int32_t resizeWindow = 1;
    QIcon plusIcon;
    QIcon minusIcon;
    int32_t hovered = 0;
    int32_t shortcutId = 0;
    int32_t anchored = 0;
    int32_t standardPaint = 0;
    int32_t paintEnabled = 1;
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    QBasicTimer relayoutTimer;

signals:
    void groupExpanded(int expanded);

protected:
    bool event(QEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *) override {}
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *) override {}
    void paintEvent(QPaintEvent *event) override;

private:
    void InitOption(QStyleOptionGroupBox &option) const;
    void RelayoutWindow(bool walkParents);
};
