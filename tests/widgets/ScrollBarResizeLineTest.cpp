// The 64-bit scroll bar's mapping onto its 32-bit slider, and the resize
// line's drags.
#include "widgets/RResizeLine.h"
#include "widgets/RScrollBar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <climits>
#include <gtest/gtest.h>

TEST(ScrollBar, RangeScalesByPowersOfTwoBelowTwoToThe31)
{
    struct Case
    {
        Rint64 maximum;
        Rint64 scale;
        int sliderMaximum;
    };
    const Case cases[] = {
        {(Rint64(1) << 31) - 1, 1, INT_MAX},
        {Rint64(1) << 31, 2, 1 << 30},
        {Rint64(1) << 33, 8, 1 << 30},
        {INT64_MAX, Rint64(1) << 32, INT_MAX},
        {-5, 1, 0},
    };
    for (const Case &c : cases) {
        RScrollBar bar;
        // The arguments are minimum, maximum, page step, value and single step, in the order the
        // next test relies on.
        bar.SetRange(0, c.maximum, 10, 0, 1);
        // Each case checks that the scale is the smallest power of two that brings the maximum
        // within int range. 2^31 - 1 fits at scale 1, and 2^31 halves to 2^30. 2^33 needs 8,
        // because quartering gives 2^31, one past INT_MAX. INT64_MAX divided by 2^32 is 2^31 - 1.
        EXPECT_EQ(bar.Scale(), c.scale) << c.maximum;
        EXPECT_EQ(bar.maximum(), c.sliderMaximum) << c.maximum;
        EXPECT_EQ(bar.minimum(), 0);
        // Maximum() returns the full 64-bit maximum, clamped at 0 for the -5 case, while maximum()
        // is the slider's divided one.
        EXPECT_EQ(bar.Maximum(), std::max<Rint64>(c.maximum, 0));
    }
}

TEST(ScrollBar, StepsAndValueAreScaled)
{
    RScrollBar bar;
    // 2^32 takes scale 4, so the value 2^31 lands on slider position 2^29. The page step of 3
    // falls to 0 and is raised to 1, and the single step of 0 is raised to 1 as well.
    bar.SetRange(0, Rint64(1) << 32, 3, Rint64(1) << 31, 0);
    ASSERT_EQ(bar.Scale(), 4);
    EXPECT_EQ(bar.pageStep(), 1); // 3 / 4 is 0
    EXPECT_EQ(bar.singleStep(), 1);
    EXPECT_EQ(bar.value(), 1 << 29);
    EXPECT_EQ(bar.Value(), Rint64(1) << 31); // exact, not rounded by the slider
    // The page step 4000 is divided by the scale to 1000, but the single step 7 is passed through
    // whole rather than divided to 1.
    bar.SetRange(0, Rint64(1) << 32, 4000, 0, 7);
    EXPECT_EQ(bar.pageStep(), 1000);
    EXPECT_EQ(bar.singleStep(), 7);
}

TEST(ScrollBar, SliderMovesGiveScaledValuesNeverAboveTheMaximum)
{
    RScrollBar bar;
    // Two above 2^32 still takes scale 4, since halving would leave 2^31 + 1; the remainder of 2
    // is lost in the slider's 2^30 positions.
    const Rint64 maximum = (Rint64(1) << 32) + 2; // scale 4, slider maximum 2^30
    bar.SetRange(0, maximum, 10, 0, 1);
    ASSERT_EQ(bar.Scale(), 4);
    QSignalSpy spy(&bar, &RScrollBar::ValueChanged);
    // Slider position 3 is reported through ValueChanged as 3 x 4 = 12.
    bar.setValue(3);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Rint64>(), 12);
    // The slider's end is the exact maximum.
    bar.setValue(bar.maximum());
    EXPECT_EQ(bar.Value(), maximum);

    // INT64_MAX: slider value times scale stays in range.
    bar.SetRange(0, INT64_MAX, 10, 0, 1);
    // (2^31 - 2) x 2^32 is 2^63 - 2^33, which stays below INT64_MAX.
    bar.setValue(bar.maximum() - 1);
    EXPECT_EQ(bar.Value(), Rint64(bar.maximum() - 1) * bar.Scale());
    EXPECT_GT(bar.Value(), 0);
    // At the end position, INT_MAX x 2^32 would give only 2^63 - 2^32; the exact maximum is
    // reported instead.
    bar.setValue(bar.maximum());
    EXPECT_EQ(bar.Value(), INT64_MAX);
}

TEST(ScrollBar, SetValueKeepsTheExactValueAndReportsIt)
{
    RScrollBar bar;
    bar.SetRange(0, Rint64(1) << 33, 10, 0, 1);
    QSignalSpy spy(&bar, &RScrollBar::ValueChanged);
    // 1001 / 8 rounds down to slider position 125, while Value() keeps 1001.
    bar.SetValue(1001);
    EXPECT_EQ(bar.value(), 125);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.last().at(0).value<Rint64>(), 1001);
    // Within the same slider step the value still changes and is reported.
    bar.SetValue(1003);
    // 1003 / 8 is also 125, so the slider stays put, yet a second signal is counted.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(bar.Value(), 1003);
}

TEST(ResizeLine, LeftDragsReportTheDistanceOtherButtonsNothing)
{
    QWidget host;
    host.resize(200, 100);
    auto *line = new RResizeLine(&host);
    line->setGeometry(100, 0, 10, 100);
    host.show();
    // Waits for the host to be exposed so that mapToGlobal and the mouse events act on a shown
    // widget.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(line->cursor().shape(), Qt::SplitHCursor);
    QSignalSpy spy(line, &RResizeLine::resize);

    // Press at x 5 inside the 10-wide line, then move to x 0; the distance reported is 0 - 5 = -5.
    QTest::mousePress(line, Qt::LeftButton, Qt::NoModifier, QPoint(5, 50));
    // The move carries the left button as held, as the press left it.
    QMouseEvent move(QEvent::MouseMove, QPointF(0, 50), line->mapToGlobal(QPointF(0, 50)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(line, &move);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toInt(), -5);
    // The same x again reports nothing.
    QApplication::sendEvent(line, &move);
    EXPECT_EQ(spy.count(), 1);
    QTest::mouseRelease(line, Qt::LeftButton, Qt::NoModifier, QPoint(0, 50));

    // A right-button press and move must leave the spy count unchanged.
    QTest::mousePress(line, Qt::RightButton, Qt::NoModifier, QPoint(5, 50));
    QMouseEvent right(QEvent::MouseMove, QPointF(9, 50), line->mapToGlobal(QPointF(9, 50)),
                      Qt::NoButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(line, &right);
    EXPECT_EQ(spy.count(), 1);
    QTest::mouseRelease(line, Qt::RightButton, Qt::NoModifier, QPoint(9, 50));
}
