// Pointer input over the title band: the hit test, the caption-button states,
// double clicks, moving by the caption and resizing by the inner border, all
// driven by mouse events on a shown window.
#include "FramelessTestUtil.h"

#include <gtest/gtest.h>

#include <QToolButton>

using namespace framelesstest;

// BareWindow's masks put minimize at x 662 to 707, maximize at 708 to 753 and close at 754 to 799,
// all in the 36-pixel band; the title-bar mask here adds a client hole at x 100 to 139, y 5 to 30,
// and a square that overlaps the close mask.
TEST(HitTest, BandMasksButtonsAndBorder)
{
    BareWindow bare;
    bare.window.setTitleBarMask(QRegion(100, 5, 40, 26) + QRegion(760, 10, 10, 10));
    ASSERT_TRUE(bare.show());
    const struct
    {
        int x, y;
        qint64 hit;
    } cases[] = {
        {300, 18, QGoodWindow::HitCaption},      {120, 18, QGoodWindow::HitClient},
        {680, 18, QGoodWindow::HitMinimizeButton}, {730, 18, QGoodWindow::HitMaximizeButton},
        {765, 15, QGoodWindow::HitCloseButton},  // close mask wins over the title-bar mask
        {300, 200, QGoodWindow::HitClient},      {300, 1, QGoodWindow::HitTop},
        {798, 200, QGoodWindow::HitRight},       {1, 200, QGoodWindow::HitLeft},
        {300, 498, QGoodWindow::HitBottom},      {1, 1, QGoodWindow::HitTopLeft},
        {798, 498, QGoodWindow::HitBottomRight}, {300, -20, QGoodWindow::HitTop},
        {-20, 200, QGoodWindow::HitLeft},        {820, 10, QGoodWindow::HitTopRight},
    };
    // Points on the outer pixels of the 800x500 window are border, and points outside it map to
    // the edge or corner they lie beyond.
    for (const auto &c : cases)
        EXPECT_EQ(bare.hit(c.x, c.y), c.hit) << c.x << "," << c.y;
    EXPECT_EQ(bare.window.hitTest(-1, -1), QGoodWindow::HitClient);

    // Maximized or full screen: no border; full screen: client everywhere.
    bare.window.showMaximized();
    QTRY_VERIFY(bare.window.isMaximized());
    // The left border point (1,200) turns into client once maximized.
    EXPECT_EQ(bare.hit(1, 200), QGoodWindow::HitClient);
    bare.window.showFullScreen();
    QTRY_VERIFY(bare.window.isFullScreen());
    // In full screen every case, caption and buttons included, is client.
    for (const auto &c : cases)
        EXPECT_EQ(bare.hit(c.x, c.y), QGoodWindow::HitClient);
}

TEST(HitTest, AClickOnATitleBarWidgetReachesItWithoutMoving)
{
    BareWindow bare;
    auto *button = new QToolButton(bare.content);
    button->setGeometry(100, 5, 40, 26);
    // The mask makes the button's area client, so the press goes to the button instead of starting
    // a caption drag.
    bare.window.setTitleBarMask(QRegion(button->geometry()));
    ASSERT_TRUE(bare.show());
    const QPoint before = bare.window.pos();
    QSignalSpy clicked(button, &QToolButton::clicked);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 13));
    // Moving 60 pixels away and back checks that the press never became a window move; the click
    // still counts because the release lands on the button again.
    QTest::mouseMove(button, QPoint(80, 60));
    QTest::mouseMove(button, QPoint(20, 13));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 13));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(bare.window.pos(), before);
}

TEST(HitTest, OneClickOnAHoveredButtonThenAQuickSecond)
{
    BareWindow bare;
    ASSERT_TRUE(bare.show());
    QSignalSpy spy(&bare.window, &QGoodWindow::captionButtonStateChanged);
    QTest::mouseMove(bare.content, QPoint(680, 18));
    QTest::mousePress(bare.content, Qt::LeftButton, {}, QPoint(680, 18));
    QTest::mouseRelease(bare.content, Qt::LeftButton, {}, QPoint(680, 18));
    // After the release, MinimizeLeft is reported before MinimizeClicked.
    EXPECT_EQ(States(spy), (QList<int>{QGoodWindow::MinimizeEntered, QGoodWindow::MinimizePressed,
                                       QGoodWindow::MinimizeReleased, QGoodWindow::MinimizeLeft,
                                       QGoodWindow::MinimizeClicked}));
    spy.clear();
    // A second press and release right after the first yields only MinimizePressed, with no
    // release, leave or click state.
    QTest::mousePress(bare.content, Qt::LeftButton, {}, QPoint(680, 18));
    QTest::mouseRelease(bare.content, Qt::LeftButton, {}, QPoint(680, 18));
    EXPECT_EQ(States(spy), QList<int>{QGoodWindow::MinimizePressed});
    // Caption-button presses never reach the widget below as a click.
    EXPECT_EQ(bare.content->doubleClicks, 0);
}

TEST(HitTest, PressOnCloseReleaseOnMaximizeIsNoClick)
{
    BareWindow bare;
    ASSERT_TRUE(bare.show());
    QSignalSpy spy(&bare.window, &QGoodWindow::captionButtonStateChanged);
    // x 770 lies in the close mask and x 720 in the maximize mask.
    QTest::mousePress(bare.content, Qt::LeftButton, {}, QPoint(770, 18));
    QTest::mouseRelease(bare.content, Qt::LeftButton, {}, QPoint(720, 18));
    // The release is reported for close, but no click follows and maximize reports nothing.
    EXPECT_EQ(States(spy),
              (QList<int>{QGoodWindow::ClosePressed, QGoodWindow::CloseReleased}));
}

TEST(HitTest, DoubleClickOnTheCaptionTogglesMaximized)
{
    BareWindow bare;
    ASSERT_TRUE(bare.show());
    // Each double click is followed by a release so the band sees a finished press before the next
    // one.
    QTest::mouseDClick(bare.content, Qt::LeftButton, {}, QPoint(300, 18));
    QTest::mouseRelease(bare.content, Qt::LeftButton, {}, QPoint(300, 18));
    QTRY_VERIFY(bare.window.isMaximized());
    QTest::mouseDClick(bare.content, Qt::LeftButton, {}, QPoint(300, 18));
    QTest::mouseRelease(bare.content, Qt::LeftButton, {}, QPoint(300, 18));
    QTRY_VERIFY(!bare.window.isMaximized());
    // A right double click toggles nothing and is consumed.
    QTest::mouseDClick(bare.content, Qt::RightButton, {}, QPoint(300, 18));
    QTest::mouseRelease(bare.content, Qt::RightButton, {}, QPoint(300, 18));
    // The short wait lets any queued state change land before checking that none happened.
    QTest::qWait(20);
    EXPECT_FALSE(bare.window.isMaximized());
    EXPECT_EQ(bare.content->doubleClicks, 0);
    // Below the band the widget gets it.
    QTest::mouseDClick(bare.content, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseRelease(bare.content, Qt::LeftButton, {}, QPoint(300, 200));
    // The double click below the band reaches the recorder and leaves the window as it was.
    EXPECT_EQ(bare.content->doubleClicks, 1);
    EXPECT_FALSE(bare.window.isMaximized());

    // Full screen: the caption is client area.
    bare.window.showFullScreen();
    QTRY_VERIFY(bare.window.isFullScreen());
    QTest::mouseDClick(bare.content, Qt::LeftButton, {}, QPoint(300, 18));
    QTest::mouseRelease(bare.content, Qt::LeftButton, {}, QPoint(300, 18));
    EXPECT_TRUE(bare.window.isFullScreen());
    // The count rises to 2: in full screen a double click in the band goes to the widget and the
    // window stays full screen.
    EXPECT_EQ(bare.content->doubleClicks, 2);
}

TEST(HitTest, LeftDragOnTheCaptionMovesTheWindow)
{
    BareWindow bare;
    ASSERT_TRUE(bare.show());
    QSignalSpy clicked(&bare.window, &QGoodWindow::titleBarClicked);
    const QPoint start = bare.window.pos();
    QTest::mousePress(bare.content, Qt::LeftButton, {}, QPoint(300, 18));
    // titleBarClicked is emitted on the press itself, before any move.
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseMove(bare.content, QPoint(400, 68));
    // The window follows the pointer at once and by the same offset: the pointer goes from
    // (300,18) to (400,68), so the window moves by (100,50).
    EXPECT_EQ(bare.window.pos(), start + QPoint(100, 50));
    QTest::mouseRelease(bare.content, Qt::LeftButton, {}, QPoint(300, 18));
    // The caption press and release are consumed, so the recorder sees neither.
    EXPECT_EQ(bare.content->presses, 0);
    EXPECT_EQ(bare.content->releases, 0);

    // After the release the next left drag in the client area moves nothing.
    const QPoint moved = bare.window.pos();
    QTest::mousePress(bare.content, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(bare.content, QPoint(350, 260));
    QTest::mouseRelease(bare.content, Qt::LeftButton, {}, QPoint(350, 260));
    EXPECT_EQ(bare.window.pos(), moved);
    // This client press reaches the recorder, showing that the drag ended with the earlier
    // release.
    EXPECT_EQ(bare.content->presses, 1);

    // A right press on the caption moves nothing either.
    QTest::mousePress(bare.content, Qt::RightButton, {}, QPoint(300, 18));
    QTest::mouseMove(bare.content, QPoint(350, 60));
    QTest::mouseRelease(bare.content, Qt::RightButton, {}, QPoint(350, 60));
    EXPECT_EQ(bare.window.pos(), moved);
    // A right press gives neither a move nor a second titleBarClicked.
    EXPECT_EQ(clicked.count(), 1);
}

TEST(HitTest, TheInnerBorderResizesTheWindow)
{
    const struct
    {
        QPoint press, drag;
        QRect expected; // relative to the window's start geometry
    } cases[] = {
        {{798, 200}, {60, 10}, {0, 0, 860, 500}},
        {{1, 498}, {-40, 30}, {-40, 0, 840, 530}},
        {{1, 1}, {30, 20}, {30, 20, 770, 480}},
    };
    // Right edge dragged 60 right widens to 860; bottom-left corner dragged by (-40,30) moves the
    // left edge 40 out and the bottom 30 down, giving 840x530; top-left corner dragged by (30,20)
    // moves both edges in, giving 770x480 at (30,20). Each case uses a fresh window so the changes
    // don't add up.
    for (const auto &c : cases) {
        BareWindow bare;
        ASSERT_TRUE(bare.show());
        const QRect start = bare.window.geometry();
        QTest::mousePress(bare.content, Qt::LeftButton, {}, c.press);
        QTest::mouseMove(bare.content, c.press + c.drag);
        QTest::mouseRelease(bare.content, Qt::LeftButton, {}, c.press + c.drag);
        EXPECT_EQ(bare.window.geometry(), c.expected.translated(start.topLeft()))
            << c.press.x() << "," << c.press.y();
        // Border presses are consumed like caption presses.
        EXPECT_EQ(bare.content->presses, 0);
    }
}

TEST(HitTest, ResizingStopsAtTheMinimumSize)
{
    BareWindow bare;
    bare.window.setMinimumSize(QSize(300, 200));
    ASSERT_TRUE(bare.show());
    const QRect start = bare.window.geometry();
    QTest::mousePress(bare.content, Qt::LeftButton, {}, QPoint(1, 200));
    // Dragging the left edge 699 pixels right would leave 101 pixels; the minimum stops it at 300.
    QTest::mouseMove(bare.content, QPoint(700, 200));
    QTest::mouseRelease(bare.content, Qt::LeftButton, {}, QPoint(700, 200));
    // The right edge stays put and is inclusive, so the columns from start.right() - 299 through
    // start.right() make the 300 pixels.
    EXPECT_EQ(bare.window.geometry(), QRect(start.right() - 299, start.top(), 300, 500));
}

TEST(HitTest, TheCaptionKeepsAnArrowAndLeavesNoCursorBehind)
{
    BareWindow bare;
    bare.content->setCursor(Qt::IBeamCursor);
    ASSERT_TRUE(bare.show());
    QTest::mouseMove(bare.content, QPoint(300, 18));
    // The recorder asks for an I-beam, but over the caption the window sets an arrow override
    // cursor.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
    QTest::mouseMove(bare.content, QPoint(798, 200));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    // Over the right border the override becomes the horizontal resize cursor.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
    QTest::mouseMove(bare.content, QPoint(300, 200));
    // Back in the client area the window's override is removed, so the widget's own cursor applies
    // again.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Another override cursor (busy) is left alone.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QTest::mouseMove(bare.content, QPoint(320, 18));
    QTest::mouseMove(bare.content, QPoint(320, 200));
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    // Moving over the caption and back neither replaces nor pops the wait cursor set from outside.
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    // One restore empties the override stack, so the window left no override of its own on it.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(HitTest, ChildrenAddedLaterAreWatched)
{
    BareWindow bare;
    ASSERT_TRUE(bare.show());
    auto *late = new QWidget(bare.content);
    auto *inner = new QWidget(late);
    late->show();
    // Mouse tracking reaches widgets created after show, grandchildren too; QTRY allows it to be
    // applied some time after the child is added.
    QTRY_VERIFY(inner->hasMouseTracking());
    EXPECT_TRUE(late->hasMouseTracking());
}

TEST(HitTest, AClickOnTheDrawnCloseButtonClosesTheWindow)
{
    Frame frame;
    ASSERT_TRUE(frame.showAndSettle());
    CaptionButton *close = frame.bar()->closeButton();
    ASSERT_TRUE(close->isVisible());
    // The hover move comes first so the button sees the pointer enter before the click.
    QTest::mouseMove(close);
    QTest::mouseClick(close, Qt::LeftButton);
    // Closing hides the window; the Frame still owns it and deletes it.
    QTRY_VERIFY(!frame.window->isVisible());
}
