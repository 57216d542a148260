// The start-up splash window and the image it shows.
#include "app/RAppShell.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

TEST(SplashWindow, ShowsTheBundledImage)
{
    const QPixmap pixmap = LoadSplashPixmap();
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_EQ(pixmap.size(), QSize(520, 300));

    TFormSplash splash(QGuiApplication::primaryScreen(), pixmap, Qt::WindowStaysOnTopHint);
    EXPECT_EQ(splash.size(), QSize(520, 300));
    const QImage shown = splash.grab().toImage();
    // The accent bar beside the name, which the plain stand-in card lacks.
    EXPECT_EQ(shown.pixelColor(43, 150).rgb(), QColor(0xE8, 0xA3, 0x3C).rgb());
    EXPECT_EQ(shown.pixelColor(43, 150).rgb(), pixmap.toImage().pixelColor(43, 150).rgb());
}
