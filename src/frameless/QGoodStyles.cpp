/*
 * Builds the dark and light looks as proxies over a given style or a new Fusion style, each
 * carrying a style-sheet resource path and a palette table. Polishing an application grows its
 * font by two and loads the sheet; unpolishing shrinks the font by two; polishing a palette writes
 * each table entry. The theme flag lives in one function-local state holder.
 */
#include "frameless/QGoodStyles.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

#include <iterator>

namespace {

using PaletteEntry = QGoodLookStyle::PaletteEntry;

// Roles in the order they are set: all groups first, then the disabled one.
const PaletteEntry kDarkPalette[] = {
    {QPalette::Window, qRgb(53, 53, 53), 0},
    {QPalette::WindowText, qRgb(255, 255, 255), qRgb(127, 127, 127)},
    {QPalette::Base, qRgb(42, 42, 42), 0},
    {QPalette::AlternateBase, qRgb(66, 66, 66), 0},
    {QPalette::ToolTipBase, qRgb(255, 255, 255), 0},
    {QPalette::ToolTipText, qRgb(255, 255, 255), 0},
    {QPalette::Text, qRgb(255, 255, 255), qRgb(127, 127, 127)},
    {QPalette::Dark, qRgb(35, 35, 35), 0},
    {QPalette::Shadow, qRgb(20, 20, 20), 0},
    {QPalette::Button, qRgb(53, 53, 53), 0},
    {QPalette::ButtonText, qRgb(255, 255, 255), qRgb(127, 127, 127)},
    {QPalette::BrightText, qRgb(255, 0, 0), 0},
    {QPalette::Link, qRgb(42, 130, 218), 0},
    {QPalette::Highlight, qRgb(42, 130, 218), qRgb(80, 80, 80)},
    {QPalette::HighlightedText, qRgb(255, 255, 255), qRgb(127, 127, 127)},
};

const PaletteEntry kLightPalette[] = {
    {QPalette::Window, qRgb(240, 240, 240), 0},
    {QPalette::WindowText, qRgb(0, 0, 0), qRgb(120, 120, 120)},
    {QPalette::Base, qRgb(255, 255, 255), 0},
    {QPalette::AlternateBase, qRgb(233, 231, 227), 0},
    {QPalette::ToolTipBase, qRgb(255, 255, 220), 0},
    {QPalette::ToolTipText, qRgb(0, 0, 0), 0},
    {QPalette::Text, qRgb(0, 0, 0), qRgb(120, 120, 120)},
    {QPalette::Dark, qRgb(160, 160, 160), 0},
    {QPalette::Shadow, qRgb(105, 105, 105), 0},
    {QPalette::Button, qRgb(240, 240, 240), 0},
    {QPalette::ButtonText, qRgb(0, 0, 0), qRgb(120, 120, 120)},
    {QPalette::BrightText, qRgb(0, 0, 255), 0},
    {QPalette::Link, qRgb(51, 153, 255), 0},
    {QPalette::Highlight, qRgb(0, 0, 255), qRgb(51, 153, 255)},
    {QPalette::HighlightedText, qRgb(255, 255, 255), qRgb(255, 255, 255)},
};

// Font sizes in pixels stay in pixels.
void GrowApplicationFont(int points)
{
    QFont font = QApplication::font();
    // A point-sized font is adjusted in points, otherwise a pixel-sized one in pixels, e.g. 9 pt
    // with +2 gives 11 pt and 12 px gives 14 px; the result is clamped to at least 1, and a font
    // with neither size positive is set back unchanged.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(qMax(1.0, font.pointSizeF() + points));
    else if (font.pixelSize() > 0)
        font.setPixelSize(qMax(1, font.pixelSize() + points));
    QApplication::setFont(font);
}

QStyle *NewFusion()
{
    // Each call makes a new style object.
    return QStyleFactory::create(QStringLiteral("Fusion"));
}

} // namespace

QGoodStateHolder *QGoodStateHolder::instance()
{
    // Built on the first call and kept to the end of the program; the private constructor leaves
    // this the only instance.
    static QGoodStateHolder holder;
    return &holder;
}

void QGoodStateHolder::setCurrentThemeDark(bool dark)
{
    m_dark = dark;
    // Emitted even when dark equals the old value.
    emit currentThemeChanged();
}

QGoodLookStyle::QGoodLookStyle(QStyle *style, const QString &sheet, const PaletteEntry *palette,
                               int count)
    : QProxyStyle(style ? style : NewFusion()), m_sheet(sheet), m_palette(palette),
      m_paletteCount(count)
{
}

QStyle *QGoodLookStyle::fusionStyle()
{
    return NewFusion();
}

void QGoodLookStyle::polish(QApplication *app)
{
    QProxyStyle::polish(app);
    if (!app)
        return;
    // The font grows even when the sheet below cannot be opened.
    GrowApplicationFont(2);
    QFile file(m_sheet);
    // Without its sheet the look keeps the font change only.
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        app->setStyleSheet(QString::fromLatin1(file.readAll()));
}

void QGoodLookStyle::unpolish(QApplication *app)
{
    QProxyStyle::unpolish(app);
    // Shrinks by the same two points that polish added.
    if (app)
        GrowApplicationFont(-2);
}

void QGoodLookStyle::polish(QPalette &palette)
{
    for (int i = 0; i < m_paletteCount; ++i) {
        const PaletteEntry &e = m_palette[i];
        // This overload sets the colour in every group, so the disabled colour must be written
        // after it or it would be overwritten.
        palette.setColor(e.role, QColor(e.color));
        // A zero entry keeps the same colour in all groups.
        if (e.disabled)
            palette.setColor(QPalette::Disabled, e.role, QColor(e.disabled));
    }
}

// Delegates with null, so the look sits on a new Fusion style.
DarkStyle::DarkStyle() : DarkStyle(nullptr) {}

DarkStyle::DarkStyle(QStyle *style)
    : QGoodLookStyle(style, QStringLiteral(":/darkstyle.qss"), kDarkPalette,
                     int(std::size(kDarkPalette)))
{
}

LightStyle::LightStyle() : LightStyle(nullptr) {}

LightStyle::LightStyle(QStyle *style)
    : QGoodLookStyle(style, QStringLiteral(":/lightstyle.qss"), kLightPalette,
                     int(std::size(kLightPalette)))
{
}
