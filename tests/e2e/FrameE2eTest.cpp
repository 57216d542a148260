// The drawn frame under the pointer: dragging the title bar moves the main
// window by the pointer's way and dragging its bottom-right corner grows it
// by as much, with a window manager and on a bare X server.
#include "E2eSession.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

bool Within(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

class FrameE2e : public E2eTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(FrameE2e, TitleBarDragMovesAndCornerDragResizesByThePointersWay)
{
    E2eOptions o;
    o.windowManager = GetParam();
    // Room on the screen for the moved window's corner to be dragged further.
    o.screen = QStringLiteral("1920x1200x24");
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    const QRect before = s.mainGeometry();
    ASSERT_TRUE(before.isValid());

    // An empty stretch of the caption, left of the caption buttons.
    const QPoint caption(before.width() - 300, 12);
    ASSERT_TRUE(s.drag(caption, caption + QPoint(120, 80)));
    const QRect moved = before.translated(120, 80);
    EXPECT_TRUE(s.waitFor([&] { return s.mainGeometry() == moved; }, 5000,
                          QStringLiteral("the window moved by (120, 80)")))
        << "from " << before.x() << "," << before.y() << " to " << s.mainGeometry().x() << ","
        << s.mainGeometry().y();

    // The inner border's bottom-right corner; drag() is relative to the
    // window's new place. With a window manager the resize runs from where
    // the pointer is when the program's press reaches it: under load the
    // pointer may be further on by then and that part of the way is lost,
    // so the corner is dragged once more, from where it is to where it
    // should be.
    const QRect grown(moved.topLeft(), moved.size() + QSize(100, 60));
    const auto dragCorner = [&] {
        const QRect now = s.mainGeometry();
        const QPoint corner(now.width() - 2, now.height() - 2);
        return s.drag(corner, corner + grown.bottomRight() - now.bottomRight());
    };
    ASSERT_TRUE(dragCorner());
    if (!Within([&] { return s.mainGeometry() == grown; }, 3000)) {
        ASSERT_TRUE(dragCorner());
    }
    EXPECT_TRUE(s.waitFor([&] { return s.mainGeometry() == grown; }, 5000,
                          QStringLiteral("the window grew by (100, 60)")))
        << "size " << s.mainGeometry().width() << "x" << s.mainGeometry().height() << " at "
        << s.mainGeometry().x() << "," << s.mainGeometry().y();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, FrameE2e, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Openbox") : std::string("Bare");
                         });

} // namespace
