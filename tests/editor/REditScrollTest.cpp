// Scrolling and the view's timers: top row and horizontal offset, relative
// and animated scrolls, caret fading, drag auto-scroll and the scroller's
// settling, all on a test clock.
#include "EditorTestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QWheelEvent>

using namespace edittest;

namespace {

class EditScrollTest : public CharSetFixture
{
};

// A hex view of `rows` rows of 16 bytes, animation on, on a test clock.
struct ClockedHex
{
    std::unique_ptr<REditOrvo> view;
    std::unique_ptr<TestPage> page;
    Rint64 now = 5000;

    explicit ClockedHex(Rint64 rows, int height = 160)
    {
        view = MakeView(800, height);
        page = std::make_unique<TestPage>(view.get());
        page->SetBytes(QByteArray(int(rows * 16), 'a'));
        view->SetClock([this] { return now; });
    }
};

} // namespace

TEST_F(EditScrollTest, TopRowAndHorizontalOffsetAreClamped)
{
    ClockedHex t(30);
    REditOrvo &v = *t.view;
    v.SetTopRow(1000, 0, 0, 5);
    EXPECT_EQ(v.topLine, 29);
    EXPECT_EQ(v.topPixelOffset, 0);
    v.SetTopRow(-4, 0, 0, 5);
    EXPECT_EQ(v.topLine, 0);
    EXPECT_EQ(v.topPixelOffset, 5);

    v.horizontalMaximum = 50;
    QSignalSpy sync(&v, &REditOrvo::OnSynchronize);
    v.SetHorizontalOffset(-10);
    EXPECT_EQ(v.horizontalOffset, 0);
    EXPECT_EQ(sync.count(), 0); // unchanged: nothing emitted
    v.SetHorizontalOffset(70);
    EXPECT_EQ(v.horizontalOffset, 50);
    ASSERT_EQ(sync.count(), 1);
    EXPECT_EQ(sync.at(0).at(0).toLongLong(), 50);
    v.ScrollHorizontally(-20);
    EXPECT_EQ(v.horizontalOffset, 30);
}

TEST_F(EditScrollTest, NegativePixelsCarryByFloorDivision)
{
    ClockedHex t(100);
    REditOrvo &v = *t.view;
    ASSERT_EQ(v.rowHeight, 16);
    v.SetTopRow(5, 0);
    struct Case
    {
        int pixels;
        Rint64 line;
        int offset;
    };
    const Case cases[] = {{-16, 4, 0}, {-1, 3, 15}, {-15, 3, 0}, {-17, 1, 15}, {20, 3, 3}};
    for (const Case &c : cases) {
        v.ScrollRows(0, 0, c.pixels);
        EXPECT_EQ(v.topLine, c.line) << c.pixels;
        EXPECT_EQ(v.topPixelOffset, c.offset) << c.pixels;
    }
}

TEST_F(EditScrollTest, AnimationLengthsAndImmediateScrolls)
{
    // 30 visible rows.
    ClockedHex t(1000, 30 * 16);
    REditOrvo &v = *t.view;
    ASSERT_EQ(v.visibleRows, 30);
    v.ScrollRows(3, 0, 0, 1);
    EXPECT_TRUE(v.smoothScrollActive);
    EXPECT_DOUBLE_EQ(v.smoothScrollDuration, 0.05);
    EXPECT_EQ(v.topLine, 0);
    auto runToEnd = [&](Rint64 target) {
        int steps = 0;
        Rint64 previous = v.topLine;
        while (!v.StepSmoothScroll()) {
            t.now += 5;
            ++steps;
            EXPECT_GE(v.topLine, previous); // never overshoots back
            EXPECT_LE(v.topLine, target);
            previous = v.topLine;
        }
        EXPECT_EQ(v.topLine, target);
        return steps;
    };
    t.now += 5;
    const int shortSteps = runToEnd(3);
    EXPECT_NEAR(shortSteps, 10, 1); // 0.05 s in 5 ms steps

    v.ScrollRows(60, 0, 0, 1);
    EXPECT_DOUBLE_EQ(v.smoothScrollDuration, 0.2);
    EXPECT_TRUE(v.smoothScrollFarJump);
    // A scroll during an animation counts from its target.
    v.ScrollRows(1, 0, 0, 1);
    EXPECT_EQ(v.smoothScrollLine, 64);
    t.now += 5;
    runToEnd(64);

    // Animation off, or too few rows: at once.
    v.animatedScrolling = 0;
    v.ScrollRows(5, 0, 0, 1);
    EXPECT_EQ(v.topLine, 69);
    EXPECT_FALSE(v.smoothScrollActive);
    ClockedHex small(1000, 4 * 16);
    ASSERT_EQ(small.view->visibleRows, 4);
    small.view->ScrollRows(5, 0, 0, 1);
    EXPECT_EQ(small.view->topLine, 5);
}

TEST_F(EditScrollTest, SynchronizeCarriesLinesAfterRepaintRowsAfterBlit)
{
    // Lines of three wrap rows and of one, alternating.
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += i % 2 == 0 ? "aaaa bbbb cccc dddd eeee\n" : "short\n";
    TextView t(text, true, 80, 800, 160);
    REditOrvo &v = *t.view;
    ASSERT_EQ(v.LineRowCount(0), 3);
    QSignalSpy sync(&v, &REditOrvo::OnSynchronize);
    v.SetTopRow(2, 0); // four rows down: a blit
    ASSERT_EQ(sync.count(), 1);
    EXPECT_EQ(sync.at(0).at(1).toLongLong(), 4);
    EXPECT_EQ(sync.at(0).at(2).toInt(), 1);
    v.SetTopRow(4, 0, 1); // forced repaint: the line difference
    ASSERT_EQ(sync.count(), 2);
    EXPECT_EQ(sync.at(1).at(1).toLongLong(), 2);
    v.SetTopRow(30, 0); // beyond the screen: repaint
    EXPECT_EQ(sync.at(2).at(1).toLongLong(), 26);
    v.SetTopRow(31, 0, 0, 0, 1); // no sync
    EXPECT_EQ(sync.count(), 3);
}

TEST_F(EditScrollTest, FadeCycleOnATestClock)
{
    QApplication::setCursorFlashTime(1000);
    ClockedHex t(10);
    REditOrvo &v = *t.view;
    v.caretStyle = 1;
    v.caretBlinkPhase = 0;
    v.caretBlinkTime = t.now;
    struct Case
    {
        int ms;
        double opacity;
    };
    const Case cases[] = {{100, 1},   {390, 1},   {420, 0.8}, {450, 0.5}, {490, 0.1},
                          {510, 0},   {700, 0},   {890, 0},   {920, 0.2}, {950, 0.5},
                          {990, 0.9}, {1010, 1}, {1050, 1}};
    const Rint64 start = t.now;
    for (const Case &c : cases) {
        t.now = start + c.ms;
        v.StepCaretBlink();
        EXPECT_NEAR(v.caretOpacity, c.opacity, 1e-9) << c.ms << " ms";
    }
    // Blink toggles, None stays.
    v.caretStyle = 0;
    v.caretOpacity = 1;
    v.StepCaretBlink();
    EXPECT_EQ(v.caretOpacity, 0);
    v.StepCaretBlink();
    EXPECT_EQ(v.caretOpacity, 1);
    v.caretStyle = 2;
    v.caretOpacity = 0;
    v.StepCaretBlink();
    EXPECT_EQ(v.caretOpacity, 1);
}

TEST_F(EditScrollTest, DragAutoScrollRows)
{
    ClockedHex t(10000);
    REditOrvo &v = *t.view;
    struct Case
    {
        int distance, rows;
    };
    for (const Case &c : {Case{10, 1}, Case{15, 1}, Case{16, 1}, Case{66, 126}, Case{116, 500},
                          Case{500, 500}})
        EXPECT_EQ(v.GetDragScrollRows(c.distance), c.rows) << c.distance;
    ClockedHex few(30);
    for (int d : {10, 66, 116, 400})
        EXPECT_EQ(few.view->GetDragScrollRows(d), 1) << d;

    // A step 66 px below the widget during a left drag.
    v.animatedScrolling = 0;
    v.dragMode = 1;
    v.pressX = 200;
    v.pressY = v.height() + 66;
    v.StepDragScroll();
    EXPECT_EQ(v.topLine, 126);
    v.pressY = -10;
    v.StepDragScroll();
    EXPECT_EQ(v.topLine, 125);
    v.dragMode = 0;
}

TEST_F(EditScrollTest, ScrollerSettlesThreePixelsAStep)
{
    ClockedHex t(100);
    REditOrvo &v = *t.view;
    ASSERT_EQ(v.rowHeight, 16);
    auto settle = [&](int direction, int offset) {
        v.SetTopRow(10, 0, 0, offset);
        v.panMode = 0;
        v.panDirection = direction;
        std::vector<std::pair<Rint64, int>> seen;
        for (int i = 0; i < 10 && v.topPixelOffset != 0; ++i) {
            v.StepPanScroll();
            seen.push_back({v.topLine, v.topPixelOffset});
        }
        return seen;
    };
    using Steps = std::vector<std::pair<Rint64, int>>;
    // Last moved down: on down to the next row.
    EXPECT_EQ(settle(2, 10), (Steps{{10, 13}, {11, 0}}));
    // Last moved up: back up.
    EXPECT_EQ(settle(1, 10), (Steps{{10, 7}, {10, 4}, {10, 1}, {10, 0}}));
    // No direction: past the middle goes down, before it up.
    EXPECT_EQ(settle(0, 9), (Steps{{10, 12}, {10, 15}, {11, 0}}));
    EXPECT_EQ(settle(0, 5), (Steps{{10, 2}, {10, 0}}));
}

TEST_F(EditScrollTest, WidthChangeDuringAWheelScrollKeepsTheBytesItHeadsFor)
{
    ClockedHex t(1000, 30 * 16);
    REditOrvo &v = *t.view;
    ASSERT_EQ(v.visibleRows, 30);
    // A wheel turn of 30 notches at 2 rows a notch: 60 rows, animated.
    QWheelEvent wheel(QPointF(200, 100), v.mapToGlobal(QPointF(200, 100)), QPoint(),
                      QPoint(0, -30 * 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&v, &wheel);
    ASSERT_TRUE(v.smoothScrollActive);
    t.now += 20;
    v.StepSmoothScroll();
    const Rint64 shownByte = v.topLine * 16;
    ASSERT_GT(shownByte, 0);
    ASSERT_LT(shownByte, 60 * 16);

    // The width doubles while it runs: the same bytes stay on top and the
    // scroll ends on row 960 / 32 of the new width.
    v.SetBytesPerLine(32);
    EXPECT_EQ(v.topLine, shownByte / 32);
    for (int i = 0; i < 100 && !v.StepSmoothScroll(); ++i) {
        t.now += 5;
        EXPECT_LE(v.topLine, 30);
    }
    EXPECT_FALSE(v.smoothScrollActive);
    EXPECT_EQ(v.topLine, 30);
}
