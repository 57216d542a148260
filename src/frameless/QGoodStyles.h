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

// What the two looks share: polishing an application raises its font by two
// points and sets the look's sheet; unpolishing lowers the font again.
class QGoodLookStyle : public QProxyStyle
{
    Q_OBJECT

public:
    struct PaletteEntry
    {
        QPalette::ColorRole role;
        QRgb color;
        QRgb disabled; // 0: the same in every group
    };

    static QStyle *fusionStyle();

    void polish(QApplication *app) override;
    void unpolish(QApplication *app) override;
    void polish(QPalette &palette) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

protected:
    // style null: a new Fusion style.
    QGoodLookStyle(QStyle *style, const QString &sheet, const PaletteEntry *palette, int count);

private:
    QString m_sheet;
    const PaletteEntry *m_palette;
    int m_paletteCount;
};

class DarkStyle : public QGoodLookStyle
{
    Q_OBJECT

public:
    DarkStyle();
    explicit DarkStyle(QStyle *style);
};

class LightStyle : public QGoodLookStyle
{
    Q_OBJECT

public:
    LightStyle();
    explicit LightStyle(QStyle *style);
};
