// The stand-in main window is a frameless frame set up as the main frame
// will be, so its title bar can be used and checked before the real one.
#include "app/RStartupWindow.h"
#include "frameless/CaptionButton.h"
#include "frameless/QGoodCentralWidget.h"
#include "frameless/TitleBar.h"

#include <gtest/gtest.h>

#include <QTest>

TEST(StandInFrame, IsAFramelessFrameWithDrawnButtons)
{
    RStartupWindow window;
    QGoodCentralWidget *host = window.TitleBarHost();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(window.centralWidget(), host);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(host->isTitleVisible());
    EXPECT_EQ(host->captionButtonWidth(), 46);
    EXPECT_EQ(host->titleBarHeight(), 36);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TitleBar *bar = host->titleBar();
    QTRY_VERIFY(bar->closeButton()->isVisible());
    EXPECT_TRUE(bar->minimizeButton()->isVisible());
    EXPECT_TRUE(bar->maximizeButton()->isVisible());
    EXPECT_EQ(bar->closeButton()->size(), QSize(46, 36));
    EXPECT_FALSE(bar->iconWidget()->isVisible()) << "a frame with a hidden title shows no icon";
    QTRY_VERIFY(!window.closeMask().isEmpty());
    EXPECT_EQ(window.closeMask().boundingRect().right(), window.width() - 1);
    // The caption text does not keep the caption from moving the window.
    EXPECT_TRUE(window.titleBarMask().isEmpty());
    window.hide();
}
