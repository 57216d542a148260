#pragma once
// Two ready-made application looks over the Fusion style (a dark and a light
// palette, a font two points larger and a style sheet of their own), and the
// process-wide flag that says whether the current theme is dark.
#include <QObject>
#include <QProxyStyle>

class QGoodStateHolder : public QObject
{
    Q_OBJECT

public:
    static QGoodStateHolder *instance();

public slots:
    bool isCurrentThemeDark() const { return m_dark; }
    // Emits currentThemeChanged also when the value stays.
    void setCurrentThemeDark(bool dark);

signals:
    void currentThemeChanged();

private:
    QGoodStateHolder() = default;
    bool m_dark = false;
};

class DarkStyle : public QProxyStyle
{
    Q_OBJECT

public:
    DarkStyle();
    explicit DarkStyle(QStyle *style);

    static QStyle *fusionStyle();

    void polish(QApplication *app) override;
    void unpolish(QApplication *app) override;
    void polish(QPalette &palette) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
};

class LightStyle : public QProxyStyle
{
    Q_OBJECT

public:
    LightStyle();
    explicit LightStyle(QStyle *style);

    static QStyle *fusionStyle();

    void polish(QApplication *app) override;
    void unpolish(QApplication *app) override;
    void polish(QPalette &palette) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
};
