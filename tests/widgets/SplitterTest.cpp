// Splitter handles that report double clicks, and the splitter buttons of
// the editor container dragged with the mouse.
#include "TabTestSupport.h"
#include "syntax/RTheme.h"
#include "widgets/RSplitter.h"

#include <QApplication>
#include <QRubberBand>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tabtest;

namespace {

// A container whose layout holds a vertical splitter of two panes at its
// top, and a splitter button for handle 1 beside it.
struct SplitPage
{
    QWidget container;
    RSplitter *splitter;
    QWidget *top;
    QWidget *bottom;
    RSplitterButton *button;

    SplitPage()
    {
        container.resize(300, 400);
        auto *layout = new QVBoxLayout(&container);
        layout->setContentsMargins(0, 0, 0, 0);
        splitter = new RSplitter(Qt::Vertical);
        top = new QWidget;
        bottom = new QWidget;
        splitter->addWidget(top);
        splitter->addWidget(bottom);
        layout->addWidget(splitter);
        // The button lives inside the bottom pane, 20 by 5 at y 10. It is tied to handle 1, the
        // handle between the two panes.
        button = new RSplitterButton(bottom);
        button->setGeometry(0, 10, 20, 5);
        button->SetSplitter(bottom, splitter, splitter->handle(1));
        container.show();
        (void)QTest::qWaitForWindowExposed(&container);
        // 200 plus 200 minus the handle width fills the 400-high container exactly.
        splitter->setSizes({200, 200 - splitter->handleWidth()});
    }
    int Sum() const { return splitter->sizes()[0] + splitter->sizes()[1]; }
    // Presses the button, drags to container y and releases there.
    void Drag(int y)
    {
        // QTest takes positions local to the widget, so the target point is mapped from container
        // coordinates into the button's.
        const QPoint at = button->mapFrom(&container, QPoint(5, y));
        // Pressing at (5, 2) lands inside the 5-high button.
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 2));
        QTest::mouseMove(button, at);
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, at);
    }
};

} // namespace

TEST(Splitter, HandlesReportDoubleClicks)
{
    RSplitter splitter(Qt::Horizontal);
    splitter.addWidget(new QWidget);
    splitter.addWidget(new QWidget);
    auto *handle = qobject_cast<RSplitterHandle *>(splitter.handle(1));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->orientation(), Qt::Horizontal);
    QSignalSpy spy(handle, &RSplitterHandle::doubleClicked);
    QTest::mouseDClick(handle, Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
}

TEST(SplitterButton, ReleaseSplitsAtThePointerKeepingTheSum)
{
    SplitPage page;
    page.bottom->hide();
    // The sum is taken while the bottom pane is hidden; after showing it again, a drag must still
    // leave the two sizes adding up to that sum.
    const int sum = page.Sum();
    QSignalSpy updated(page.button, &RSplitterButton::updateSplitter);
    page.bottom->show();
    // One updateSplitter per release, and the top pane becomes exactly the drag's container y of
    // 120.
    page.Drag(120);
    ASSERT_EQ(updated.count(), 1);
    EXPECT_EQ(page.splitter->sizes()[0], 120);
    EXPECT_EQ(page.Sum(), sum);
    EXPECT_EQ(page.button->rubberBand, nullptr); // gone after the release

    // Beyond the container's ends the split stops at them.
    page.Drag(-50);
    // A drag to y -50 clamps the top pane to 0.
    EXPECT_EQ(page.splitter->sizes()[0], 0);
    EXPECT_EQ(page.Sum(), sum);
    // A drag 80 pixels past the bottom clamps the bottom pane to 0, the sum still unchanged.
    page.Drag(page.container.height() + 80);
    EXPECT_EQ(page.splitter->sizes()[1], 0);
    EXPECT_EQ(page.Sum(), sum);
}

TEST(SplitterButton, RubberBandFollowsTheDragWithinTheContainer)
{
    SplitPage page;
    QTest::mousePress(page.button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 2));
    // The rubber band exists from the press onward, and dragMax is the container's height of 400.
    ASSERT_NE(page.button->rubberBand, nullptr);
    EXPECT_EQ(page.button->dragMax, page.container.height());
    QTest::mouseMove(page.button, page.button->mapFrom(&page.container, QPoint(5, -30)));
    // Above the container the band is held at its top: it spans the full 300-pixel width, from y
    // -2 to 3.
    EXPECT_EQ(page.button->rubberBand->geometry(), QRect(QPoint(0, -2), QPoint(299, 3)));
    EXPECT_TRUE(page.button->rubberBand->isVisible());
    QTest::mouseRelease(page.button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 2));
}

TEST(SplitterButton, AHandleOfAnotherSplitterChangesNothing)
{
    SplitPage page;
    RSplitter other(Qt::Vertical);
    other.addWidget(new QWidget);
    other.addWidget(new QWidget);
    // The handle given here belongs to a different splitter, so a full drag must emit nothing and
    // leave the sizes as they were.
    page.button->SetSplitter(page.bottom, page.splitter, other.handle(1));
    const QList<int> before = page.splitter->sizes();
    QSignalSpy updated(page.button, &RSplitterButton::updateSplitter);
    page.Drag(100);
    EXPECT_EQ(updated.count(), 0);
    EXPECT_EQ(page.splitter->sizes(), before);
}

TEST(SplitterButton, HeightAndLinesFromTheTheme)
{
    const RTheme &theme = RTheme::Current();
    RSplitterButton button;
    // Without a top line the button is at most 5 high; setting topLine and calling UpdateHeight
    // gives a minimum of 4.
    EXPECT_EQ(button.maximumHeight(), 5);
    button.topLine = 1;
    button.UpdateHeight();
    EXPECT_EQ(button.minimumHeight(), 4);
    button.resize(30, 4);
    const QImage image = Grab(button);
    // Row 0 in the middle takes slot 186, the left column at row 2 takes slot 152, and the
    // interior at row 2 takes slot 153.
    EXPECT_EQ(image.pixelColor(10, 0), theme.GetColor(186));
    EXPECT_EQ(image.pixelColor(0, 2), theme.GetColor(152));
    EXPECT_EQ(image.pixelColor(10, 2), theme.GetColor(153));
}
