#pragma once
// The window title, drawn over the whole title bar in the free stretch
// between the widgets at its left and at its right; elided to fit, placed
// left, right or centred, with the window icon beside it when asked.
#include <QColor>
#include <QPointer>
#include <QWidget>

class TitleBar;

class TitleWidget : public QWidget
{
    Q_OBJECT

public:
    TitleWidget(TitleBar *titleBar, QWidget *parent = nullptr);

    struct Layout
    {
        QRect rect; // left, top, right, bottom, all inclusive
        QString text;
    };
    // Also places the title bar's icon widget, as on paint.
    Layout computeTitleLayout();

    QString text() const { return m_text; }
    bool isActive() const { return m_active; }
    QColor activeColor() const { return m_activeColor; }
    QColor inactiveColor() const { return m_inactiveColor; }

public slots:
    void setText(const QString &text);
    void setActive(bool active);
    void setTitleAlignment(Qt::Alignment alignment);
    void setTitleColor(const QColor &activeColor, const QColor &inactiveColor);
    Qt::Alignment titleAlignment() const { return m_alignment; }
    int leftPos();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;

    QPointer<TitleBar> m_titleBar;
    QString m_text;
    bool m_active = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QColor m_activeColor;
    QColor m_inactiveColor;
};
