// The tab drag controller: targets under the pointer, the cursor, drops and
// tear-offs. Widgets are placed at known global positions and found through
// the widget-at seam.
#include "TabTestSupport.h"
#include "config/RConfig.h"
#include "widgets/RTabDragController.h"

#include <QCursor>
#include <gtest/gtest.h>

using namespace tabtest;

namespace {

class TearOffSetting
{
public:
    explicit TearOffSetting(int on) : m_saved(gConfig)
    {
        m_config.TabTearOff = on;
        gConfig = &m_config;
    }
    ~TearOffSetting() { gConfig = m_saved; }

private:
    RConfig m_config;
    RConfig *m_saved;
};

// Top-level widgets at fixed places, apart: the platform finds the deepest
// child under a point.
struct Desk
{
    Desk()
    {
        source.allowDragOut = 1;
        source.addTab(QStringLiteral("moving.bin"));
        source.setGeometry(0, 0, 300, 30);
        for (RTabWidget *g : {&groupA, &groupB}) {
            g->setDocumentMode(true);
            AddPage(*g, QStringLiteral("x"));
            g->splitBelowAllowed = g->splitRightAllowed = 1;
        }
        groupA.setGeometry(0, 100, 400, 300);
        groupB.setGeometry(500, 100, 400, 300);
        titleBar.inTitleBar = 1;
        titleBar.addTab(QStringLiteral("title"));
        titleBar.setGeometry(0, 500, 400, 30);
        for (QWidget *w : std::initializer_list<QWidget *>{&source, &groupA, &groupB, &titleBar})
            w->show();
        QApplication::processEvents();
        picture = source.MakeTabPicture(0);
    }

    RTabBar source;
    RTabWidget groupA, groupB;
    RTabBar titleBar;
    QPixmap picture;
};

Qt::CursorShape CursorShape()
{
    return QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
}

} // namespace

TEST(TabDragController, WithoutTearOffNothingHappensOutsideTheTargets)
{
    Harness harness;
    TearOffSetting setting(0);
    Desk desk;
    {
        RTabDragController drag(&desk.source, desk.picture, 10, 10);
        EXPECT_EQ(harness.tabDragNotices, std::vector<int>{0});
        EXPECT_EQ(drag.Move(QPoint(450, 450)), 0);
        EXPECT_EQ(CursorShape(), Qt::ForbiddenCursor);
        // Over a group the tab's picture comes back.
        drag.Move(QPoint(200, 250));
        EXPECT_EQ(CursorShape(), Qt::BitmapCursor);
        drag.Move(QPoint(450, 450));
        drag.Release(QPoint(450, 450));
        EXPECT_TRUE(harness.tearOffs.empty());
    }
    EXPECT_EQ(harness.tabDragNotices, (std::vector<int>{0, 1}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The tab's own group offers the whole-group zone: sameGroup is false.
    RTabDragController drag(desk.groupA.tabBar(), desk.picture, 10, 10);
    drag.Move(QPoint(200, 250));
    EXPECT_EQ(desk.groupA.dropZone, 0);
}

TEST(TabDragController, ReleaseOutsideEveryGroupTearsTheTabOff)
{
    Harness harness;
    TearOffSetting setting(1);
    Desk desk;
    RTabDragController drag(&desk.source, desk.picture, 10, 10);
    drag.Move(QPoint(450, 450));
    EXPECT_EQ(CursorShape(), Qt::BitmapCursor);
    drag.Release(QPoint(450, 450));
    ASSERT_EQ(harness.tearOffs.size(), 1u);
    EXPECT_EQ(harness.tearOffs[0],
              QPoint(450, 450) - QPoint(desk.picture.width() / 2, desk.picture.height() / 2));
    // A group that shows no zone refuses the tab: torn off as well.
    desk.source.linkedBar = desk.groupB.tabBar();
    drag.Move(QPoint(700, 250));
    EXPECT_EQ(desk.groupB.dropZone, -1); // its own group, through the twin
    drag.Release(QPoint(700, 250));
    EXPECT_EQ(harness.tearOffs.size(), 2u);
}

TEST(TabDragController, LeavesTheOldTargetBeforeEnteringTheNext)
{
    Harness harness;
    TearOffSetting setting(1);
    Desk desk;
    RTabDragController drag(&desk.source, desk.picture, 10, 10);
    // From one group's bar to another's: the second bar's arrow cursor stays.
    drag.Move(QPoint(20, 110));
    EXPECT_GE(desk.groupA.tabBar()->dropIndex, 0);
    drag.Move(QPoint(520, 110));
    EXPECT_EQ(desk.groupA.tabBar()->dropIndex, -1);
    EXPECT_GE(desk.groupB.tabBar()->dropIndex, 0);
    EXPECT_EQ(CursorShape(), Qt::ArrowCursor);
    // From a group to a title-bar bar, then to the desktop.
    drag.Move(QPoint(700, 250));
    EXPECT_EQ(desk.groupB.dropZone, 0);
    drag.Move(QPoint(20, 510));
    EXPECT_EQ(desk.groupB.dropZone, -1);
    EXPECT_GE(desk.titleBar.dropIndex, 0);
    drag.Move(QPoint(450, 450));
    EXPECT_EQ(desk.titleBar.dropIndex, -1);
    // Back over the source bar the bar takes the drag again.
    drag.Move(QPoint(700, 250));
    EXPECT_EQ(drag.Move(QPoint(20, 10)), 1);
    EXPECT_EQ(desk.groupB.dropZone, -1);
}

TEST(TabDragController, DroppingOnAGroupPostsTheDrop)
{
    Harness harness;
    TearOffSetting setting(1);
    Desk desk;
    harness.current = desk.groupA.widget(0);
    QObject::connect(&desk.groupB, &RTabWidget::dragTab, &desk.groupB,
                     [&](int kind, int index, QByteArray &data) {
                         harness.OnTabDragged(&desk.groupB, kind, index, data);
                     });
    RTabDragController drag(&desk.source, desk.picture, 10, 10);
    drag.Move(QPoint(520, 110));
    drag.Release(QPoint(520, 110));
    EXPECT_TRUE(harness.tearOffs.empty());
    EXPECT_TRUE(harness.drops.empty());
    QApplication::processEvents();
    ASSERT_EQ(harness.drops.size(), 1u);
    EXPECT_EQ(harness.drops[0].first, 1);
    EXPECT_EQ(desk.groupB.count(), 2);
    EXPECT_EQ(desk.groupA.count(), 0);
}

TEST(TabDragController, TitleBarsTakeTheWholeWidthDuringADrag)
{
    Harness harness;
    TearOffSetting setting(1);
    RTitleBarTabs titleBar;
    harness.titleBars.push_back(&titleBar);
    auto *twin = new RTabBar;
    twin->inTitleBar = 1;
    twin->addTab(QStringLiteral("title"));
    titleBar.InsertTabBar(0, twin);
    titleBar.resize(600, 30);
    titleBar.show();
    QApplication::processEvents();
    twin->UpdateTitleMask();
    ASSERT_FALSE(twin->mask().isEmpty());
    RTabBar source;
    source.addTab(QStringLiteral("moving.bin"));
    {
        RTabDragController drag(&source, source.MakeTabPicture(0), 0, 0);
        EXPECT_TRUE(twin->mask().isEmpty());
    }
    QTest::qWaitFor([&] { return !twin->mask().isEmpty(); }, 500);
    EXPECT_FALSE(twin->mask().isEmpty());
}
