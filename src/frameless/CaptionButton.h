#pragma once
// The drawn caption buttons of the title bar and its small window icon. A
// caption button takes no mouse input itself: the window hit-tests its masks
// and the title bar hands the states on through setState.
#include <QColor>
#include <QPixmap>
#include <QWidget>

class CaptionButton : public QWidget
{
    Q_OBJECT

public:
    enum IconType { Minimize = 0, Restore = 1, Maximize = 2, Close = 3 };

    CaptionButton(int type, QWidget *parent = nullptr);

signals:
    void clicked();

public slots:
    // colors: the six-colour title-bar set (entries 2, 4 and 5 are read) or
    // null for the built-in colours.
    void setIconMode(bool iconDark, const QColor *colors = nullptr);
    void setActive(bool active);
    // A QEvent type: press, release, hover enter or hover leave.
    void setState(int state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyColors(const QColor *colors);

    int m_type;
    QColor m_normalColor;
    QColor m_hoverColor;
    QColor m_pressedColor;
    QColor m_glyphColor;
    bool m_active = false;
    bool m_hover = false;
    bool m_pressed = false;
    bool m_iconDark = false;
};

class IconWidget : public QWidget
{
    Q_OBJECT

public:
    explicit IconWidget(QWidget *parent = nullptr);
    const QPixmap &pixmap() const { return m_pixmap; }

public slots:
    void setPixmap(const QPixmap &pixmap);
    void setActive(bool active);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_pixmap;
    QPixmap m_grayPixmap;
    bool m_active = true;
};
