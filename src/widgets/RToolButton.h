#pragma once
// The program's tool buttons. RToolButton paints through the style with the
// extended option and adds its own marks (close cross, triangles, an arrow
// or an icon after the text); it can act on the press and repeat a press on
// double-click. RToolButtonPopup only looks pressed while its popup is open
// and reports presses on its menu part.
#include <QColor>
#include <QToolButton>

class RStyleOptionToolButton;

// A widget whose hover highlight a tool button inside it clears when it is
// pressed (the dock header implements it).
class RHoverHighlightOwner
{
public:
    virtual ~RHoverHighlightOwner();
    virtual void ClearHoverHighlight() = 0;
};

class RToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit RToolButton(QWidget *parent = nullptr);

    void SetPopupOpen(int open);
    void SetMarkColor(const QColor &color);
    // The option the button paints with (version 15, arrow type none).
    void InitExtendedOption(RStyleOptionToolButton &option) const;

    // Written by the owner after construction.
    int hover = 0;
    int transparent = 1;
    int iconAfterText = 0;
    int greyArrow = 0;
    int closeCross = 0;
    int alternateArrow = 0;
    int downTriangle = 0;
    int upTriangle = 0;
    int noAutoRaise = 0;
    int popupOpen = 0;
    int actOnPress = 0;
    int doubleClickPresses = 0;
    int menuArrowUp = 0;

signals:
    void popup();
    void doubleClicked();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor markColor;
};

class RToolButtonPopup : public QToolButton
{
    Q_OBJECT

public:
    explicit RToolButtonPopup(QWidget *parent = nullptr);
    void SetPopupOpen(int open);

    int popupOpen = 0;

signals:
    void popup();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
