// The two application looks and the theme flag.
#include "frameless/QGoodStyles.h"
#include "frameless/QGoodWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QStyleFactory>

namespace {

// Reads a resource as Latin-1 text. A file that cannot be opened gives an empty string, so callers
// assert non-empty before they compare.
QString Sheet(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text) ? QString::fromLatin1(file.readAll())
                                                            : QString();
}

// Puts the application's look back for the tests that follow.
struct LookGuard
{
    // Captured when the guard is built, before the test changes the look, so the destructor can
    // restore the earlier font and palette.
    QFont font = QApplication::font();
    QPalette palette = QApplication::palette();
    ~LookGuard()
    {
        // The style is set first because setting an application style can reset the palette. The
        // saved font and palette are restored after it so they stay in place.
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        qApp->setStyleSheet(QString());
        QApplication::setFont(font);
        QApplication::setPalette(palette);
    }
};

} // namespace

TEST(Styles, DarkThenLightOnAThirteenPointFont)
{
    LookGuard guard;
    QFont font = QApplication::font();
    // The test starts from 13 points. The dark look is expected to raise this to 15, and the light
    // look must leave 15 unchanged.
    font.setPointSize(13);
    QApplication::setFont(font);

    QGoodWindow::applyDarkApplicationStyle();
    EXPECT_EQ(QApplication::font().pointSize(), 15);
    const QPalette dark = QApplication::palette();
    EXPECT_EQ(dark.color(QPalette::Active, QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(dark.color(QPalette::Disabled, QPalette::Text), QColor(127, 127, 127));
    EXPECT_EQ(dark.color(QPalette::Active, QPalette::Window), QColor(53, 53, 53));
    const QString darkSheet = Sheet(QStringLiteral(":/darkstyle.qss"));
    ASSERT_FALSE(darkSheet.isEmpty());
    // The whole application sheet must equal the resource text exactly, not merely contain it.
    EXPECT_EQ(qApp->styleSheet(), darkSheet);
    EXPECT_EQ(QApplication::style()->objectName(), QStringLiteral("fusion"));

    QGoodWindow::applyLightApplicationStyle();
    EXPECT_EQ(QApplication::font().pointSize(), 15);
    const QPalette light = QApplication::palette();
    EXPECT_EQ(light.color(QPalette::Disabled, QPalette::Highlight), QColor(51, 153, 255));
    EXPECT_EQ(light.color(QPalette::Active, QPalette::Window), QColor(240, 240, 240));
    EXPECT_EQ(qApp->styleSheet(), Sheet(QStringLiteral(":/lightstyle.qss")));
}

TEST(Styles, SheetsDifferOnlyInTheirGreys)
{
    QGoodWindow::setupApplication();
    QString dark = Sheet(QStringLiteral(":/darkstyle.qss"));
    const QString light = Sheet(QStringLiteral(":/lightstyle.qss"));
    ASSERT_FALSE(light.isEmpty());
    // Sixty-nine opening braces fix the dark sheet's rule count, so a truncated or missing
    // resource fails here and cannot pass an empty comparison.
    EXPECT_EQ(dark.count(QLatin1Char('{')), 69);
    // Each pair swaps a dark grey for its light one. Most prefixes stop before the alpha so every
    // opacity is matched, and two different dark greys both become 200.
    const char *greys[][2] = {{"rgba(25,25,25,", "rgba(220,220,220,"},
                              {"rgba(53,53,53,", "rgba(200,200,200,"},
                              {"rgba(66,66,66,", "rgba(200,200,200,"},
                              {"rgba(80,80,80,255)", "rgba(229,229,229,255)"},
                              {"rgba(35,35,35,127)", "rgba(175,175,175,127)"},
                              {"rgba(106,106,106,", "rgba(176,176,176,"}};
    for (const auto &g : greys)
        dark.replace(QLatin1String(g[0]), QLatin1String(g[1]));
    EXPECT_EQ(dark, light);
}

TEST(Styles, ThemeFlagAnnouncesEverySet)
{
    QGoodStateHolder *holder = QGoodWindow::stateHolder();
    ASSERT_EQ(holder, QGoodStateHolder::instance());
    QSignalSpy spy(holder, &QGoodStateHolder::currentThemeChanged);
    holder->setCurrentThemeDark(true);
    // Setting the same value again still emits, so two identical calls give two signals.
    holder->setCurrentThemeDark(true);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_TRUE(holder->isCurrentThemeDark());
    // The holder is one shared instance, so the flag is set back to light for the tests that
    // follow.
    holder->setCurrentThemeDark(false);
}
