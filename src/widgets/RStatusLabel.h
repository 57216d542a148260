#pragma once
// A field of the main window's status bar: can show a warning highlight, a
// hover look over its clickable part, reports left and right clicks at
// global positions, and can open a menu above itself on a left click.
#include <QLabel>
#include <QPoint>
#include <cstdint>

class QMenu;

class RStatusLabel : public QLabel
{
    Q_OBJECT

public:
    explicit RStatusLabel(QWidget *parent = nullptr);

    void SetHighlighted(int on);
    void SetHovered(int on);
    void SetHoverEnabled(int on);

    // Colours are 0x00BBGGRR values; the owner writes the fields.
    int highlighted = 0;
    int32_t highlightBackground = 0x00ABFF;
    int32_t highlightText = 0;
    int hoverEnabled = 0;
    int hovered = 0;
    int showArrow = 0;
    int32_t hoverBackground = 0x444444;
    int32_t hoverText = 0xFFFFFF;
    QMenu *menu = nullptr; // not owned
    // Pixels at the right edge that neither take clicks nor hover.
    int rightReserve = 0;

signals:
    void clicked(QPoint pos);
    void rightClicked(QPoint pos);
    void aboutToShow();
    void toolTipAboutToShow();

public slots:
    void On_unhover();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool InClickablePart(int x) const { return x < width() - rightReserve; }
    void ShowMenu();
};
