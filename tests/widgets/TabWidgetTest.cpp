// The tab group and its pages: drop zones, the posted drop, keys, removing
// tabs, and the page's lookups.
#include "TabTestSupport.h"
#include "widgets/RTabBarPrivate.h"

#include <QContextMenuEvent>
#include <QMimeData>
#include <QRubberBand>
#include <QSignalSpy>
#include <QStackedWidget>
#include <gtest/gtest.h>

using namespace tabtest;

namespace {

// Sets the shared minimum tab height for one test and puts the previous value back when the guard
// is destroyed, so later tests see the height they started with.
class MinimumTabHeight
{
public:
    explicit MinimumTabHeight(int h) : m_old(GetMinimumTabHeight()) { SetMinimumTabHeight(h); }
    ~MinimumTabHeight() { SetMinimumTabHeight(m_old); }

private:
    int m_old;
};

// Looks the indicator up by its object name; the result is null if the group has not made one yet.
QRubberBand *DropIndicatorOf(const RTabWidget &group)
{
    return group.findChild<QRubberBand *>(QStringLiteral("TabDropIndicator"));
}

// Yields the indicator's geometry only while a zone is chosen (dropZone >= 0) and the indicator
// exists, and an empty QRect otherwise.
QRect ZoneRect(const RTabWidget &group)
{
    QRubberBand *indicator = DropIndicatorOf(group);
    return group.dropZone >= 0 && indicator ? indicator->geometry() : QRect();
}

} // namespace

TEST(TabGroup, DropZonesOverThePageArea)
{
    // Fixes the bar at 28 pixels, so every zone below starts at y = 28.
    MinimumTabHeight height(28);
    RTabWidget group;
    group.setDocumentMode(true);
    AddPage(group, QStringLiteral("one.txt"));
    group.resize(400, 300);
    group.show();
    QApplication::processEvents();
    ASSERT_EQ(group.tabBar()->height(), 28);
    group.splitBelowAllowed = group.splitRightAllowed = 1;

    // The centre of the page area gives zone 0, the whole area under the bar: (0,28) to (399,299).
    group.TabDragEnter(QPoint(200, 150), false, QPixmap());
    EXPECT_EQ(group.dropZone, 0);
    EXPECT_EQ(ZoneRect(group), QRect(QPoint(0, 28), QPoint(399, 299)));
    // Near the right edge the zone is 3, the right half of the page area, which starts at x = 400
    // / 2 = 200.
    group.TabDragMove(QPoint(350, 150), false);
    EXPECT_EQ(group.dropZone, 3);
    EXPECT_EQ(ZoneRect(group), QRect(QPoint(200, 28), QPoint(399, 299)));
    // Near the bottom the zone is 2, the lower half of the page area: 28 + (300 - 28) / 2 = 164.
    group.TabDragMove(QPoint(100, 250), false);
    EXPECT_EQ(group.dropZone, 2);
    EXPECT_EQ(ZoneRect(group), QRect(QPoint(0, 164), QPoint(399, 299)));
    // The bottom band wins in the corner unless splitting below is barred.
    group.TabDragMove(QPoint(350, 250), false);
    EXPECT_EQ(group.dropZone, 2);
    // With splitting below barred, the same corner falls to the right zone instead.
    group.splitBelowAllowed = 0;
    group.TabDragMove(QPoint(351, 251), false);
    EXPECT_EQ(group.dropZone, 3);
    // Turns splitting below back on so the checks that follow use both zones.
    group.splitBelowAllowed = 1;
    // A tab from this very group offers no whole-group zone.
    group.TabDragMove(QPoint(200, 150), true);
    EXPECT_EQ(group.dropZone, -1);
    EXPECT_FALSE(DropIndicatorOf(group)->isVisible());
    // Over the bar the bar shows the insertion point instead.
    group.TabDragMove(QPoint(5, 10), false);
    EXPECT_EQ(group.dropZone, -1);
    // At x = 5 the insertion point is before the first tab.
    EXPECT_EQ(group.tabBar()->dropIndex, 0);
    group.TabDragLeave();
    // Leaving the group clears the bar's insertion point back to -1 as well as the zone.
    EXPECT_EQ(group.tabBar()->dropIndex, -1);
}

// A retitle (each save) relays out the tabs of the bar, not the group.
TEST(TabGroup, ANewTitleMovesTheNextTabsButNotTheBar)
{
    RTabWidget group;
    group.setDocumentMode(true);
    AddPage(group, QStringLiteral("one.txt"));
    AddPage(group, QStringLiteral("two.txt"));
    group.resize(600, 300);
    group.show();
    QApplication::processEvents();
    RTabBar *bar = group.tabBar();
    const QRect place = bar->geometry();
    const int next = bar->tabRect(1).left();
    group.setTabText(0, QStringLiteral("a much longer name than before.txt*"));
    // Grabbing makes the bar lay out and paint now, so tabRect shows the new title without running
    // the event loop.
    bar->grab();
    EXPECT_GT(bar->tabRect(1).left(), next + 50);
    // The bar keeps its place both right after the change and once pending events have run.
    EXPECT_EQ(bar->geometry(), place);
    QApplication::processEvents();
    EXPECT_EQ(bar->geometry(), place);
    group.setTabText(0, QStringLiteral("one.txt"));
    bar->grab();
    // Putting the old title back returns the next tab to exactly its old position.
    EXPECT_EQ(bar->tabRect(1).left(), next);
}

TEST(TabGroup, LowGroupsOfferNoBottomZone)
{
    RTabWidget group;
    group.splitBelowAllowed = 1;
    // A height of 99 is just under the limit: even a point near the bottom gives zone 0 here,
    // while at 100 the same point gives zone 2.
    group.resize(400, 99);
    group.TabDragEnter(QPoint(10, 90), false, QPixmap());
    EXPECT_EQ(group.dropZone, 0);
    group.resize(400, 100);
    group.TabDragMove(QPoint(10, 90), false);
    EXPECT_EQ(group.dropZone, 2);
}

TEST(TabGroup, DroppedTabArrivesAfterTheDropReturned)
{
    RTabWidget group;
    AddPage(group, QStringLiteral("one.txt"));
    group.resize(400, 300);
    group.show();
    QApplication::processEvents();
    group.splitBelowAllowed = group.splitRightAllowed = 1;
    QSignalSpy dropped(&group, &RTabWidget::dragTab);

    // Nothing shown: the group does not take the tab.
    group.TabDragEnter(QPoint(200, 150), true, QPixmap());
    EXPECT_FALSE(group.TabDrop(QPoint(200, 150)));
    QApplication::processEvents();
    EXPECT_EQ(dropped.count(), 0);

    group.TabDragMove(QPoint(380, 150), false);
    // The drop is accepted at once and the zone is cleared, but the dragTab signal is only emitted
    // once the event loop runs.
    EXPECT_TRUE(group.TabDrop(QPoint(380, 150)));
    EXPECT_EQ(dropped.count(), 0);
    EXPECT_EQ(group.dropZone, -1);
    QApplication::processEvents();
    ASSERT_EQ(dropped.count(), 1);
    // For a zone drop the signal carries the zone number (3) and an index of -1.
    EXPECT_EQ(dropped.at(0).at(0).toInt(), 3);
    EXPECT_EQ(dropped.at(0).at(1).toInt(), -1);


    // Onto the bar: its insertion index.
    group.TabDragMove(QPoint(5, 10), false);
    EXPECT_TRUE(group.TabDrop(QPoint(5, 10)));
    QApplication::processEvents();
    ASSERT_EQ(dropped.count(), 2);
    EXPECT_EQ(dropped.at(1).at(0).toInt(), 1);
    EXPECT_EQ(dropped.at(1).at(1).toInt(), 0);
}

// A drop whose drag is not this program's (a synthetic event has no source,
// as another program's drag) is refused. A drop from the Workspace panel is
// taken: TabsE2e.WorkspaceFileDroppedOnAFloatingWindowMovesItsPageThere.
TEST(TabGroup, WorkspaceDropsFromElsewhereAreRefused)
{
    RTabWidget group;
    group.setAcceptDrops(true);
    AddPage(group, QStringLiteral("one.txt"));
    group.resize(400, 300);
    group.show();
    QApplication::processEvents();
    QSignalSpy dropped(&group, &RTabWidget::dragTab);
    QMimeData mime;
    // The explicit length of 20 keeps all of the bytes, including the leading zero bytes; without
    // it the QByteArray would stop at the first zero.
    mime.setData(QLatin1String(RTabWidget::WorkspaceMimeType),
                 QByteArray("\x00\x00\x00\x01 not parsed here", 20));
    // Events built by hand have no drag source, so enter, move and drop are each refused and no
    // zone is set.
    QDragEnterEvent enter(QPoint(200, 150), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&group, &enter);
    EXPECT_FALSE(enter.isAccepted());
    QDragMoveEvent move(QPoint(210, 150), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&group, &move);
    EXPECT_FALSE(move.isAccepted());
    QDropEvent drop(QPointF(200, 150), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&group, &drop);
    QApplication::processEvents();
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(dropped.count(), 0);
    EXPECT_EQ(group.dropZone, -1);
}

TEST(TabGroup, ControlTabWalksAroundTheTabs)
{
    QWidget parent;
    // The first added page is current, so the backward key below wraps from index 0 to the last
    // tab, and the forward key wraps from 2 back to 0.
    auto *group = new RTabWidget(&parent);
    for (const char *name : {"a", "b", "c"})
        AddPage(*group, QString::fromLatin1(name));
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(group, &back);
    EXPECT_EQ(group->currentIndex(), 2);
    QKeyEvent next(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::sendEvent(group, &next);
    EXPECT_EQ(group->currentIndex(), 0);

    RTabWidget single;
    AddPage(single, QStringLiteral("only"));
    // With a single tab the key is not accepted, which leaves it for the widgets above the group.
    QKeyEvent alone(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::sendEvent(&single, &alone);
    EXPECT_FALSE(alone.isAccepted());
}

TEST(TabGroup, RemovingATabKeepsThePageAndSaysNothing)
{
    RTabWidget group;
    TestPage *first = AddPage(group, QStringLiteral("a"));
    AddPage(group, QStringLiteral("b"));
    TestPage *last = AddPage(group, QStringLiteral("c"));
    group.setCurrentIndex(2);
    QSignalSpy changed(&group, &RTabWidget::currentChanged);
    QSignalSpy barChanged(group.tabBar(), &RTabBar::currentChanged);
    // Removing the current last tab moves current to the new last tab (1) without a currentChanged
    // signal from either the group or its bar.
    group.removeTab(2);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(barChanged.count(), 0);
    EXPECT_EQ(group.count(), 2);
    EXPECT_EQ(group.currentIndex(), 1);
    EXPECT_EQ(group.currentWidget(), group.widget(1));
    EXPECT_EQ(group.indexOf(last), -1);
    // The removed page is not deleted by the group; the test owns it from here.
    delete last; // still alive until its owner deletes it
    // An index out of range, a null page and a missing index are all harmless: no change, -1 and
    // null.
    group.removeTab(7);
    EXPECT_EQ(group.count(), 2);
    EXPECT_EQ(group.insertTab(0, nullptr, QStringLiteral("x")), -1);
    EXPECT_EQ(group.widget(5), nullptr);
    EXPECT_EQ(group.widget(0), first);
}

TEST(TabGroup, FirstPageIsInPlaceWhenReportedCurrent)
{
    RTabWidget group;
    QWidget *seen = nullptr;
    // When currentChanged fires, the page is already in the group, so widget(index) returns it.
    QObject::connect(&group, &RTabWidget::currentChanged, &group,
                     [&](int index) { seen = group.widget(index); });
    TestPage *page = AddPage(group, QStringLiteral("a"));
    EXPECT_EQ(seen, page);
}

TEST(TabGroup, ContextMenuOnlyOnAnEmptyGroup)
{
    RTabWidget group;
    group.resize(200, 200);
    // The signal carries the event position and fires only while the group has no tabs.
    QSignalSpy menu(&group, &RTabWidget::backgroundContextMenu);
    QContextMenuEvent empty(QContextMenuEvent::Mouse, QPoint(50, 60));
    QApplication::sendEvent(&group, &empty);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.at(0).at(0).toPoint(), QPoint(50, 60));
    AddPage(group, QStringLiteral("a"));
    QContextMenuEvent full(QContextMenuEvent::Mouse, QPoint(50, 60));
    QApplication::sendEvent(&group, &full);
    EXPECT_EQ(menu.count(), 1);
}

TEST(EditPage, StaleIndexIsCorrected)
{
    RTabWidget group;
    AddPage(group, QStringLiteral("a"));
    TestPage *b = AddPage(group, QStringLiteral("b"));
    EXPECT_EQ(b->GetTabIndex(), 1);
    // Moving tabs leaves the page's cached tabIndex stale (still 1); GetTabIndex looks the page up
    // again and stores the fresh value.
    group.tabBar()->moveTab(1, 0);
    EXPECT_EQ(b->tabIndex, 1);
    EXPECT_EQ(b->GetTabIndex(), 0);
    EXPECT_EQ(b->tabIndex, 0);
    EXPECT_FALSE(b->IsCurrentTab());
    // Taken out of the group but still pointing at it.
    group.removeTab(0);
    EXPECT_EQ(b->GetTabIndex(), -1);
    EXPECT_FALSE(b->IsCurrentTab());
    b->MakeCurrent(false);
    EXPECT_EQ(group.currentIndex(), 0);
    // The group no longer owns b after removeTab, so the test deletes it.
    delete b;
}

TEST(EditPage, MakeCurrentSwitchesBothStrips)
{
    RTabWidget group;
    RTabBar twin;
    group.tabBar()->linkedBar = &twin;
    twin.linkedBar = group.tabBar();
    TestPage *a = AddPage(group, QStringLiteral("a"));
    TestPage *b = AddPage(group, QStringLiteral("b"));
    twin.addTab(QStringLiteral("a"));
    twin.addTab(QStringLiteral("b"));
    EXPECT_TRUE(a->IsInSameTabWidget(b));
    // Only pages are compared; a bare tab bar is never in the same group.
    EXPECT_FALSE(a->IsInSameTabWidget(&twin));

    QSignalSpy groupChanged(&group, &RTabWidget::currentChanged);
    QSignalSpy twinChanged(&twin, &RTabBar::currentChanged);
    // With true, both the group and the twin switch to b, and neither emits currentChanged.
    b->MakeCurrent(true);
    EXPECT_EQ(group.currentIndex(), 1);
    EXPECT_EQ(group.currentWidget(), b);
    EXPECT_EQ(twin.currentIndex(), 1);
    EXPECT_EQ(groupChanged.count(), 0);
    EXPECT_EQ(twinChanged.count(), 0);

    // The group already shows the page, the twin does not: both end on it.
    twin.setCurrentIndex(0);
    twinChanged.clear();
    // The group already shows b, so only the twin changes, and with false that change is reported
    // once.
    b->MakeCurrent(false);
    EXPECT_EQ(twin.currentIndex(), 1);
    EXPECT_EQ(twinChanged.count(), 1);
    // With true again the twin's switch back to index 0 adds no signal, so the count stays at 1.
    a->MakeCurrent(true);
    EXPECT_EQ(group.currentIndex(), 0);
    EXPECT_EQ(twin.currentIndex(), 0);
    EXPECT_EQ(twinChanged.count(), 1);
}
