// The tab bar: current index rules, layout and scrolling, mouse and keys,
// painting. Widgets are shown under the offscreen platform and driven with
// QTest events.
#include "TabTestSupport.h"
#include "widgets/RStyleOptions.h"
#include "widgets/RTabBarPrivate.h"
#include "widgets/RTabDragController.h"
#include "widgets/RToolButton.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace tabtest;

namespace {

// Tab texts run "tab 0", "tab 1" and so on, unless another prefix is given.
void AddTabs(RTabBar &bar, int count, const QString &prefix = QStringLiteral("tab "))
{
    for (int i = 0; i < count; ++i)
        bar.addTab(prefix + QString::number(i));
}

void ShowBar(RTabBar &bar, int width)
{
    bar.resize(width, 30);
    bar.show();
    QApplication::processEvents();
    // EnsureLayout after show and processEvents makes tabRect and the scroll state current before
    // the tests read them.
    bar.EnsureLayout();
}

// Where a click lands on a tab's cross (the bar tests the current tab's form).
QPoint CrossClickPoint(const RTabBar &bar, int index)
{
    RStyleOptionTab option;
    option.rect = bar.tabRect(index);
    // Uses the current-tab form of the cross rectangle, which is where a click on a tab's cross is
    // tested.
    return bar.CloseButtonRect(option, true).center();
}

QPoint CrossCentre(const RTabBar &bar, int index, bool current)
{
    RStyleOptionTab option;
    option.rect = bar.tabRect(index);
    // Shifts the cross one pixel right and then takes the midpoint plus one in x. For tab 1 in the
    // hover test this comes to its right edge minus 10.
    const QRect r = bar.CloseButtonRect(option, current).translated(1, 0);
    return QPoint((r.left() + r.right()) / 2 + 1, (r.top() + r.bottom()) / 2);
}

// Counts pixels in the area whose lightness exceeds 200, used to compare how much text ink bold
// and regular tabs lay down.
int BrightPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y).lightness() > 200 ? 1 : 0;
    return n;
}

} // namespace

// ---------------------------------------------------------------- current index

TEST(TabBarIndex, FirstInsertSelectsAndEarlierInsertsShiftSilently)
{
    RTabBar bar;
    QSignalSpy changed(&bar, &RTabBar::currentChanged);
    // The first tab becomes current and is reported with index 0.
    EXPECT_EQ(bar.addTab(QStringLiteral("a")), 0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0);
    bar.addTab(QStringLiteral("b"));
    bar.setCurrentIndex(1);
    changed.clear();
    // Inserting before the current tab shifts it from 1 to 2, so the same tab "b" stays current
    // with no signal.
    bar.insertTab(0, QStringLiteral("c"));
    EXPECT_EQ(bar.currentIndex(), 2);
    EXPECT_EQ(bar.tabText(2), QStringLiteral("b"));
    EXPECT_EQ(changed.count(), 0);
    // An index past the end appends.
    EXPECT_EQ(bar.insertTab(17, QStringLiteral("d")), 3);
}

TEST(TabBarIndex, RemovingTheCurrentTab)
{
    struct Case
    {
        int current;
        bool active;
        int expected;
        int emitted;
    };
    // The last tab gives way to the one before (a change, always reported);
    // elsewhere the next tab takes the same index, reported only by an
    // inactive bar.
    const Case cases[] = {{2, true, 1, 1}, {2, false, 1, 1}, {1, true, 1, 0}, {1, false, 1, 1}};
    for (const Case &c : cases) {
        RTabBar bar;
        AddTabs(bar, 3);
        bar.setCurrentIndex(c.current);
        bar.SetActive(c.active);
        QSignalSpy changed(&bar, &RTabBar::currentChanged);
        bar.removeTab(c.current);
        EXPECT_EQ(bar.currentIndex(), c.expected) << c.current << c.active;
        EXPECT_EQ(changed.count(), c.emitted) << c.current << c.active;
    }
}

TEST(TabBarIndex, SelectingTheCurrentTabReportsItOnlyOnAnInactiveBar)
{
    RTabBar bar;
    AddTabs(bar, 2);
    QSignalSpy changed(&bar, &RTabBar::currentChanged);
    // The bar starts with 0 current, so this reselects it. The inactive bar still reports it, and
    // after SetActive(true) the same call is silent.
    bar.setCurrentIndex(0);
    EXPECT_EQ(changed.count(), 1);
    bar.SetActive(true);
    bar.setCurrentIndex(0);
    EXPECT_EQ(changed.count(), 1);
}

TEST(TabBarIndex, OnlyTabRemovedAndANewOneInserted)
{
    for (bool active : {false, true}) {
        RTabBar bar;
        bar.SetActive(active);
        bar.addTab(QStringLiteral("a"));
        bar.removeTab(0);
        // Removing the only tab leaves no current tab, -1. The next tab added becomes current,
        // reported only when the bar is inactive.
        EXPECT_EQ(bar.currentIndex(), -1);
        QSignalSpy changed(&bar, &RTabBar::currentChanged);
        bar.addTab(QStringLiteral("b"));
        EXPECT_EQ(bar.currentIndex(), 0);
        EXPECT_EQ(changed.count(), active ? 0 : 1);
    }
}

TEST(TabBarIndex, OutOfRangeIndexesChangeNothing)
{
    RTabBar bar;
    AddTabs(bar, 2);
    QSignalSpy changed(&bar, &RTabBar::currentChanged);
    QSignalSpy moved(&bar, &RTabBar::tabMoved);
    // -1, the count 2 and 99 are all outside two tabs. Every setter, removeTab, moveTab and
    // setCurrentIndex ignore them. The getters give empty text, a null icon, invalid colour, data
    // and rect, a size hint of (-1, -1) and a disabled tab.
    for (int bad : {-1, 2, 99}) {
        bar.setTabText(bad, QStringLiteral("x"));
        bar.setTabToolTip(bad, QStringLiteral("x"));
        bar.setTabData(bad, 5);
        bar.SetTabReadOnly(bad, true);
        bar.removeTab(bad);
        bar.moveTab(0, bad);
        bar.setCurrentIndex(bad);
        EXPECT_TRUE(bar.tabText(bad).isEmpty());
        EXPECT_TRUE(bar.tabIcon(bad).isNull());
        EXPECT_FALSE(bar.tabTextColor(bad).isValid());
        EXPECT_FALSE(bar.tabData(bad).isValid());
        EXPECT_FALSE(bar.tabRect(bad).isValid());
        EXPECT_EQ(bar.tabSizeHint(bad), QSize(-1, -1));
        EXPECT_FALSE(bar.isTabEnabled(bad));
    }
    EXPECT_EQ(bar.count(), 2);
    EXPECT_EQ(bar.currentIndex(), 0);
    EXPECT_EQ(bar.tabText(1), QStringLiteral("tab 1"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(moved.count(), 0);
}

// ---------------------------------------------------------------- layout

TEST(TabBarLayout, ButtonAreaWidth)
{
    const struct
    {
        int scroll, list, width;
    } cases[] = {{1, 1, 52}, {1, 0, 32}, {0, 1, 16}, {0, 0, 0}};
    for (const auto &c : cases) {
        RTabBar bar;
        bar.scrollButtons = c.scroll;
        bar.listButton = c.list;
        EXPECT_EQ(bar.ButtonAreaWidth(), c.width) << c.scroll << c.list;
    }
}

TEST(TabBarLayout, MinimumWidthMeasuresAShortenedText)
{
    const struct
    {
        Qt::TextElideMode mode;
        const char *shortened;
    } cases[] = {{Qt::ElideRight, "abcd..."},
                 {Qt::ElideLeft, "...efgh"},
                 {Qt::ElideMiddle, "ab...gh"},
                 {Qt::ElideNone, "abcdefgh"}};
    for (const auto &c : cases) {
        RTabBar bar;
        bar.setElideMode(c.mode);
        bar.addTab(QStringLiteral("abcdefgh"));
        bar.addTab(QString::fromLatin1(c.shortened));
        bar.addTab(QStringLiteral("abcdefg"));
        // An eight-letter tab's minimum width equals the full width of its shortened form: first
        // four letters and "..." on the right, last four on the left, two at each end in the
        // middle, and the whole text when eliding is off.
        EXPECT_EQ(bar.minimumTabSizeHint(0), bar.tabSizeHint(1)) << c.shortened;
        EXPECT_EQ(bar.tabText(0), QStringLiteral("abcdefgh"));
        // Seven characters are never shortened.
        EXPECT_EQ(bar.minimumTabSizeHint(2), bar.tabSizeHint(2));
    }
}

TEST(TabBarLayout, ScrollButtonsAppearWhenTheMinimumWidthsFillTheTabArea)
{
    RTabBar bar;
    bar.listButton = 1;
    AddTabs(bar, 3);
    int minimum = 0;
    for (int i = 0; i < 3; ++i)
        minimum += bar.minimumTabSizeHint(i).width();
    // Even with only the list button showing, the threshold counts the full 52-pixel area of both
    // buttons. At minimum + 53 the scroll buttons stay hidden; at minimum + 52 they appear.
    ShowBar(bar, minimum + 52 + 1);
    EXPECT_TRUE(bar.ScrollRightButton()->isHidden());
    EXPECT_FALSE(bar.ListTabsButton()->isHidden());
    bar.resize(minimum + 52, 30);
    bar.EnsureLayout();
    EXPECT_FALSE(bar.ScrollRightButton()->isHidden());
    EXPECT_FALSE(bar.ScrollLeftButton()->isHidden());
    // At scroll offset 0 there is nothing to the left, so that button is shown but disabled.
    EXPECT_FALSE(bar.ScrollLeftButton()->isEnabled());
    EXPECT_EQ(bar.Private()->scrollOffset, 0);
}

// The List Tabs button lists every tab by its file name, "&" shown as
// typed, and choosing an entry selects that tab.
TEST(TabBarLayout, ListTabsMenuNamesTheFilesAndSelectsTheChosenTab)
{
    RTabBar bar;
    bar.listButton = 1;
    bar.addTab(QStringLiteral("a&&b.bin"));
    bar.setTabToolTip(0, QStringLiteral("/data/a&b.bin"));
    bar.addTab(QStringLiteral("Startup"));
    bar.addTab(QStringLiteral("c.bin"));
    bar.setTabToolTip(2, QStringLiteral("/data/sub/c.bin"));
    ShowBar(bar, 400);
    ASSERT_FALSE(bar.ListTabsButton()->isHidden());
    QStringList shown;
    // Queued before the click, this runs when the event loop turns while the menu is open. It
    // records each entry, triggers the third and closes the menu; without a popup it does nothing.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions())
            shown << action->text();
        menu->actions().value(2)->trigger();
        menu->close();
    });
    QTest::mouseClick(bar.ListTabsButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(shown, QStringList({QStringLiteral("a&&b.bin"), QStringLiteral("Startup"),
                                  QStringLiteral("c.bin")}));
    EXPECT_EQ(bar.currentIndex(), 2);
}

TEST(TabBarLayout, MakingTheEndTabsVisible)
{
    RTabBar bar;
    AddTabs(bar, 12);
    ShowBar(bar, 200);
    RTabBarPrivate *p = bar.Private();
    const int area = 200 - bar.ButtonAreaWidth();
    bar.setCurrentIndex(11);
    bar.EnsureLayout();
    // Twelve tabs overflow the 200-pixel bar, so selecting the last scrolls until its right edge
    // sits on the tab area's last pixel.
    const int lastRight = p->tabList.back()->rect.right();
    // No 8-pixel margin after the last tab.
    EXPECT_EQ(p->targetScrollOffset, lastRight - area + 1);
    // The animation step is a tenth of the target offset, but never under 20.
    EXPECT_EQ(p->scrollStep, std::max(20, p->targetScrollOffset / 10));
    bar.setCurrentIndex(5);
    const QRect fifth = p->tabList[5]->rect;
    // A tab further in is scrolled to 8 pixels left of its left edge.
    EXPECT_EQ(p->targetScrollOffset, fifth.left() - 8);
    // The first tab scrolls to 0, not to -8.
    bar.setCurrentIndex(0);
    EXPECT_EQ(p->targetScrollOffset, 0);
}

TEST(TabBarLayout, ScrollAnimationSteps)
{
    RTabBar bar;
    AddTabs(bar, 60);
    ShowBar(bar, 200);
    RTabBarPrivate *p = bar.Private();
    // Steps are a tenth of the distance from the offset to the new target: 500 gives 50, 1000
    // gives 100, and 60 would give 6, which is raised to 20.
    for (auto [distance, step] : {std::pair{500, 50}, std::pair{60, 20}, std::pair{1000, 100}}) {
        p->scrollTimer.stop();
        p->scrollOffset = p->targetScrollOffset = distance;
        // Selecting tab 1 and then tab 0 makes tab 0 the target, so scrolling back to offset 0
        // starts from the planted distance.
        bar.setCurrentIndex(1);
        bar.setCurrentIndex(0);
        ASSERT_EQ(p->targetScrollOffset, 0);
        EXPECT_EQ(p->scrollStep, step) << distance;
        // Sending a timer event with the scroll timer's id runs one animation step at once,
        // without waiting for the real timer.
        QTimerEvent tick(p->scrollTimer.timerId());
        QApplication::sendEvent(&bar, &tick);
        EXPECT_EQ(p->scrollOffset, distance - step);
        // Further ticks reach 0 exactly, with no overshoot, and the timer stops there.
        for (int i = 0; i < 100 && p->scrollOffset != 0; ++i)
            QApplication::sendEvent(&bar, &tick);
        EXPECT_EQ(p->scrollOffset, 0);
        EXPECT_FALSE(p->scrollTimer.isActive());
    }
}

TEST(TabBarLayout, TrackpadScrollsAtOnceAndStopsAtTheLastTab)
{
    RTabBar bar;
    AddTabs(bar, 20);
    ShowBar(bar, 200);
    RTabBarPrivate *p = bar.Private();
    auto wheel = [&](QPoint pixels, QPoint angle) {
        QWheelEvent event(QPointF(50, 10), bar.mapToGlobal(QPointF(50, 10)), pixels, angle,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&bar, &event);
    };
    // A pixel delta of -30 moves the offset right by 30 at once, with no timer and no change of
    // tab.
    wheel(QPoint(0, -30), QPoint(0, -120));
    EXPECT_EQ(p->scrollOffset, 30);
    EXPECT_EQ(p->targetScrollOffset, 30);
    EXPECT_FALSE(p->scrollTimer.isActive());
    EXPECT_EQ(bar.currentIndex(), 0);
    wheel(QPoint(0, -100000), QPoint(0, -120));
    // A huge delta stops where the last tab's right edge meets the area's end, the same end offset
    // as in the test above; the opposite delta stops at 0.
    const int end = p->tabList.back()->rect.right() - (200 - bar.ButtonAreaWidth()) + 1;
    EXPECT_EQ(p->scrollOffset, end);
    wheel(QPoint(0, 100000), QPoint(0, 120));
    EXPECT_EQ(p->scrollOffset, 0);
    // A mouse wheel steps one tab, animated.
    wheel(QPoint(), QPoint(0, -120));
    EXPECT_GT(p->targetScrollOffset, 0);
    EXPECT_EQ(bar.currentIndex(), 0);
}

// ---------------------------------------------------------------- mouse and keys

TEST(TabBarMouse, CrossOfAnotherTabFirstSelectsThenCloses)
{
    RTabBar bar;
    bar.closeButtons = 1;
    AddTabs(bar, 3);
    ShowBar(bar, 600);
    QSignalSpy closed(&bar, &RTabBar::closeTab);
    const QPoint cross = CrossClickPoint(bar, 1);
    // The first click on tab 1's cross only selects it; the second, now on the current tab's
    // cross, emits closeTab(1).
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, cross);
    EXPECT_EQ(bar.currentIndex(), 1);
    EXPECT_EQ(closed.count(), 0);
    QTest::mouseClick(&bar, Qt::LeftButton, Qt::NoModifier, cross);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).toInt(), 1);
}

TEST(TabBarMouse, DragThatEndsOnTheCrossClosesNothing)
{
    RTabBar bar;
    bar.closeButtons = 1;
    AddTabs(bar, 3);
    ShowBar(bar, 600);
    QSignalSpy closed(&bar, &RTabBar::closeTab);
    const QPoint cross = CrossClickPoint(bar, 0);
    const QPoint start(bar.tabRect(0).left() + 5, 15);
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, start);
    // The 12-pixel move makes this a drag, so a release over the cross afterwards is not taken as
    // a click on it.
    QTest::mouseMove(&bar, start + QPoint(12, 0));
    QTest::mouseMove(&bar, cross);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, cross);
    EXPECT_EQ(closed.count(), 0);
}

TEST(TabBarMouse, MiddleClickClosesTheTabUnderThePointer)
{
    RTabBar bar;
    AddTabs(bar, 3);
    ShowBar(bar, 600);
    QSignalSpy closed(&bar, &RTabBar::closeTab);
    // A middle click closes the tab under the pointer without first selecting it, so tab 0 stays
    // current.
    QTest::mouseClick(&bar, Qt::MiddleButton, Qt::NoModifier, bar.tabRect(2).center());
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).toInt(), 2);
    EXPECT_EQ(bar.currentIndex(), 0);
}

TEST(TabBarMouse, DraggingPastHalfOfTheNextTabSlidesIt)
{
    RTabBar bar;
    bar.addTab(QStringLiteral("first"));
    bar.addTab(QStringLiteral("second"));
    bar.addTab(QStringLiteral("third"));
    ShowBar(bar, 600);
    RTabBarPrivate *p = bar.Private();
    QSignalSpy moved(&bar, &RTabBar::tabMoved);
    const QPoint start = bar.tabRect(0).center();
    const int half = bar.tabRect(1).width() / 2;
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, start);
    // Moving the pressed tab by exactly half of the next tab's width moves nothing.
    QTest::mouseMove(&bar, start + QPoint(half, 0));
    EXPECT_EQ(moved.count(), 0);
    // One pixel more swaps them: tabMoved(1, 0) reports "second" going to index 0, and the dragged
    // "first", still current, is now at index 1.
    QTest::mouseMove(&bar, start + QPoint(half + 1, 0));
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 1);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 0);
    EXPECT_EQ(bar.tabText(0), QStringLiteral("second"));
    EXPECT_EQ(bar.currentIndex(), 1);
    // The slid tab is painted where it was and moves home over 250 ms.
    EXPECT_NE(p->tabList[0]->dragOffset, 0);
    QTest::qWait(120);
    EXPECT_NE(p->tabList[0]->dragOffset, 0);
    QTest::qWaitFor([&] { return p->tabList[0]->dragOffset == 0; }, 400);
    EXPECT_EQ(p->tabList[0]->dragOffset, 0);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, start + QPoint(half + 1, 0));
    // Waits for pressedIndex to clear, since the test expects it to reach -1 only some time after
    // the release.
    QTest::qWaitFor([&] { return p->pressedIndex == -1; }, 400);
    EXPECT_EQ(p->pressedIndex, -1);
}

TEST(TabBarMouse, LeavingTheBarByMoreThan60PixelsStartsADragOut)
{
    Harness harness;
    RTabBar bar;
    bar.allowDragOut = 1;
    AddTabs(bar, 3);
    ShowBar(bar, 400);
    const QPoint start = bar.tabRect(0).center();
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, start);
    // 60 pixels left of the bar is still inside the zone, so no drag controller exists yet.
    QTest::mouseMove(&bar, QPoint(-60, 15));
    EXPECT_EQ(bar.dragController, nullptr);
    // At 61 pixels a drag out starts: a controller exists, the harness records notice 0 and an
    // override cursor is set.
    QTest::mouseMove(&bar, QPoint(-61, 15));
    ASSERT_NE(bar.dragController, nullptr);
    EXPECT_EQ(harness.tabDragNotices, std::vector<int>{0});
    EXPECT_EQ(QApplication::overrideCursor() != nullptr, true);
    // Below the bar the zone is 40 pixels deep.
    QTest::mouseMove(&bar, QPoint(100, 30 + 41));
    // Releasing there ends the drag. The controller is gone, notice 1 follows, the cursor is
    // restored and one tear-off is recorded.
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(100, 71));
    EXPECT_EQ(bar.dragController, nullptr);
    EXPECT_EQ(harness.tabDragNotices, (std::vector<int>{0, 1}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(harness.tearOffs.size(), 1u);
}

TEST(TabBarKeys, LeftAndRightStopAtTheEnds)
{
    RTabBar bar;
    AddTabs(bar, 3);
    bar.setTabEnabled(1, false);
    ShowBar(bar, 400);
    bar.setFocus();
    // Left on the first tab stays at 0, and Right on the last stays at 2.
    QTest::keyClick(&bar, Qt::Key_Left);
    EXPECT_EQ(bar.currentIndex(), 0);
    // A disabled tab is stepped over.
    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_EQ(bar.currentIndex(), 2);
    QTest::keyClick(&bar, Qt::Key_Right);
    EXPECT_EQ(bar.currentIndex(), 2);
}

TEST(TabBarMouse, PathToolTipsAreEscaped)
{
    RTabBar bar;
    bar.addTab(QStringLiteral("x.bin"));
    const QString path = QStringLiteral("/tmp/<b>odd</b> & x.bin");
    bar.setTabToolTip(0, path);
    ShowBar(bar, 300);
    const QString tip = GetFileToolTip(path);
    // The path's angle brackets and ampersand must appear as entities, so the tool tip never
    // renders them as markup.
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;odd&lt;/b&gt; &amp; x.bin")));
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
    const QPoint at = bar.tabRect(0).center();
    QHelpEvent help(QEvent::ToolTip, at, bar.mapToGlobal(at));
    QApplication::sendEvent(&bar, &help);
    // A tool tip event over the tab shows exactly the escaped text built by GetFileToolTip.
    EXPECT_EQ(QToolTip::text(), tip);
    QToolTip::hideText();
}

// ---------------------------------------------------------------- painting

TEST(TabBarPaint, CurrentTabIsBoldOnlyOnTheActiveBar)
{
    StyleGuard style;
    RTabBar bar;
    bar.addTab(QStringLiteral("MMMMMMMM"));
    ShowBar(bar, 300);
    const QRect tab = bar.tabRect(0);
    const int regular = BrightPixels(Grab(bar), tab);
    bar.SetActive(true);
    const int bold = BrightPixels(Grab(bar), tab);
    // Wide letters give much text ink, and the active bar's bold current tab must show over 10%
    // more bright pixels than the regular one.
    EXPECT_GT(bold, regular + regular / 10);
}

TEST(TabBarPaint, TitleBarTwinUsesTheTitleColoursWithoutDivisionLines)
{
    StyleGuard style;
    const RTheme &theme = RTheme::Current();
    RTabBar plain;
    plain.setDocumentMode(true);
    AddTabs(plain, 3);
    ShowBar(plain, 400);
    RTabBar twin;
    twin.setDocumentMode(true);
    twin.inTitleBar = 1;
    AddTabs(twin, 3);
    ShowBar(twin, 400);
    const QImage plainImage = Grab(plain);
    const QImage twinImage = Grab(twin);
    const QPoint underSecond(plain.tabRect(1).center().x(), plain.height() - 1);
    // In a plain document-mode bar, the bottom row under tab 1 takes slot 64; the title-bar twin
    // draws something else there.
    EXPECT_EQ(plainImage.pixelColor(underSecond), theme.GetColor(64));
    EXPECT_NE(twinImage.pixelColor(underSecond), theme.GetColor(64));
    // The twin's tab fill takes slot 304 and its text palette slot 306, where the plain bar's fill
    // takes slot 63.
    EXPECT_EQ(twinImage.pixelColor(twin.tabRect(1).left() + 2, 2), theme.GetColor(304));
    EXPECT_EQ(twin.palette().color(QPalette::Text), theme.GetColor(306));
    EXPECT_EQ(plainImage.pixelColor(plain.tabRect(1).left() + 2, 2), theme.GetColor(63));
}

TEST(TabBarPaint, HoveredTabShowsItsCrossInTheOtherTabsColour)
{
    StyleGuard style;
    const RTheme &theme = RTheme::Current();
    RTabBar bar;
    bar.closeButtons = 1;
    AddTabs(bar, 3);
    ShowBar(bar, 500);
    const QPoint cross = CrossCentre(bar, 1, false);
    // For tab 1, the expected x works out to its right edge minus 10.
    EXPECT_EQ(cross.x(), bar.tabRect(1).right() - 17 + 1 + 5 + 1);
    EXPECT_NE(Grab(bar).pixelColor(cross), theme.GetColor(314));
    const QPoint over = bar.tabRect(1).center();
    // The old position (-1, -1) makes this a hover entering from outside; afterwards the
    // non-current tab's cross appears in slot 314.
    QHoverEvent hover(QEvent::HoverMove, over, bar.mapToGlobal(over), QPointF(-1, -1));
    QApplication::sendEvent(&bar, &hover);
    EXPECT_EQ(Grab(bar).pixelColor(cross), theme.GetColor(314));
    // The current tab always shows its cross, in its own colour.
    EXPECT_EQ(Grab(bar).pixelColor(CrossCentre(bar, 0, true)), theme.GetColor(313));
}

TEST(TabBarPaint, MarksSitLeftOfTheCross)
{
    StyleGuard style;
    const QColor keepTime(47, 111, 208), readOnly(208, 128, 0);
    for (bool both : {true, false}) {
        RTabBar bar;
        bar.closeButtons = 1;
        bar.addTab(QStringLiteral("marked.bin"));
        bar.SetTabReadOnly(0, true);
        bar.SetTabKeepTime(0, both);
        ShowBar(bar, 400);
        RStyleOptionTab option;
        option.rect = bar.tabRect(0);
        const QRect cross = bar.CloseButtonRect(option, true);
        // Mark positions are counted from base, one pixel right of the cross's left edge.
        const int base = cross.left() + 1, y = cross.top() - 1;
        const QImage image = Grab(bar);
        // With both marks, the read-only mark starts 26 pixels left of base and the keep-time mark
        // 14 left. With read-only alone, that mark takes the 14-pixel place.
        const int readOnlyX = both ? base - 26 : base - 14;
        EXPECT_EQ(image.pixelColor(readOnlyX + 5, y + 9), readOnly) << both;
        if (both)
            EXPECT_EQ(image.pixelColor(base - 14 + 3, y + 6), keepTime);
    }
}

TEST(TabBarPaint, BarsInsideAStandardTabWidgetKeepTheBaseStyle)
{
    // Renders a stock QTabWidget first without and then with the StyleGuard in place; the two
    // images must be identical.
    auto render = [] {
        QTabWidget tabs;
        tabs.addTab(new QWidget, QStringLiteral("One"));
        tabs.addTab(new QWidget, QStringLiteral("Two"));
        tabs.resize(300, 120);
        tabs.show();
        QApplication::processEvents();
        return Grab(tabs);
    };
    const QImage base = render();
    StyleGuard style;
    EXPECT_EQ(render(), base);
}
