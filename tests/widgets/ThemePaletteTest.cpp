// The theme's palettes on real widgets.
#include "syntax/RTheme.h"
#include "widgets/RComboPalette.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

// The application palette is swapped in only around the grab and put back before any assertion
// runs, so a failed check cannot leave the theme's palette in place for later tests.
TEST(ThemePaletteWidgets, WidgetFilledWithTheApplicationPaletteShowsTheDialogBackground)
{
    RTheme theme;
    theme.Build(QStringLiteral("Vurevi Vir"), 1, 0); // drawn by the theme, not natively
    const QPalette saved = QApplication::palette();
    QApplication::setPalette(theme.GetApplicationPalette());
    QWidget widget;
    widget.setAutoFillBackground(true);
    widget.resize(40, 30);
    const QImage image = widget.grab().toImage();
    QApplication::setPalette(saved);
    ASSERT_FALSE(image.isNull());
    const QColor expected = theme.GetColor(196);
    EXPECT_EQ(image.pixelColor(1, 1), expected);
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), expected);
    // This guards against a pass by coincidence: if the theme's colour equalled the window colour
    // of the saved palette, the pixel checks above would hold without the theme palette ever being
    // used.
    EXPECT_NE(expected, saved.color(QPalette::Window));
}

TEST(ThemePaletteWidgets, ComboListTakesTheApplicationForeground)
{
    RTheme theme;
    theme.Build(QStringLiteral("Vurevi Vir"), 1, 0);
    QComboBox box;
    box.addItems({QStringLiteral("Vurevi Vir"), QStringLiteral("Bright Sky")});
    ApplyComboPalette(theme, &box);
    const QPalette p = box.view()->palette();
    // All three colour groups must carry the same text colour, so the list reads the same in every
    // state of the box.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(p.color(g, QPalette::Text), theme.GetColor(1));
    EXPECT_EQ(p.color(QPalette::Active, QPalette::Base), theme.GetColor(199));
    ApplyComboPalette(theme, nullptr); // nothing to do
}
