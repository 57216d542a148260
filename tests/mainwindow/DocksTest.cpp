// The dock panels: their list, title bars, tab icons and default places.
#include "MainWindowTestSupport.h"
#include "widgets/RDockHeader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <algorithm>

TEST(Docks, TabIconsFollowTheTabText)
{
    EXPECT_EQ(TFormOrvoEd::DockTabIconName(QStringLiteral("Replace Results")),
              TFormOrvoEd::DockTabIconName(QStringLiteral("Find Results")));
    EXPECT_EQ(TFormOrvoEd::DockTabIconName(QStringLiteral("Call Stack")),
              QStringLiteral("tab_callstack_16"));
    EXPECT_TRUE(TFormOrvoEd::DockTabIconName(QStringLiteral("call stack")).isEmpty());

    QTabBar bar;
    bar.addTab(QStringLiteral("Replace in Files"));
    bar.addTab(QStringLiteral("Unknown"));
    TFormOrvoEd::SetDockTabIcons(&bar);
    EXPECT_EQ(bar.elideMode(), Qt::ElideNone);
    EXPECT_FALSE(bar.tabIcon(0).isNull()) << "a compiled-in icon";
    EXPECT_TRUE(bar.tabIcon(1).isNull());
}

TEST(Docks, TitleBarsTitlesAndTheDefaultArrangement)
{
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    w->UpdateDockTitleBars();
    auto *header = qobject_cast<RDockHeader *>(w->DockInspector->titleBarWidget());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), QStringLiteral("Inspector"));
    EXPECT_EQ(w->FindDockByTitleBar(header), w->DockInspector);
    EXPECT_EQ(w->FindDockByTitle(QStringLiteral("Find in Files")), w->DockOutputFindInFiles);

    // A new title reaches the header; the same title changes nothing.
    QSignalSpy titles(w->DockOutputFind, &QWidget::windowTitleChanged);
    w->SetDockPanelTitle(w->DockOutputFind, QStringLiteral("Replace Results"));
    w->SetDockPanelTitle(w->DockOutputFind, QStringLiteral("Replace Results"));
    EXPECT_EQ(titles.count(), 1);

    // Floating as its own window: the standard title bar; docked again: ours.
    w->DockVariables->setFloating(true);
    w->UpdateDockTitleBar(w->DockVariables);
    EXPECT_EQ(w->DockVariables->titleBarWidget(), nullptr);
    w->DockVariables->setFloating(false);
    w->UpdateDockTitleBar(w->DockVariables);
    EXPECT_NE(qobject_cast<RDockHeader *>(w->DockVariables->titleBarWidget()), nullptr);

    // The header's reset puts every group back in its place.
    w->DockWorkspace->hide();
    w->DockOutputChecksum->show();
    // The reset asks first; its "&Reset" button is clicked.
    QTimer::singleShot(0, [] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(top))
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == QStringLiteral("&Reset"))
                        b->click();
    });
    emit header->resetClicked();
    EXPECT_FALSE(w->DockWorkspace->isHidden());
    EXPECT_EQ(w->dockWidgetArea(w->DockWorkspace), Qt::RightDockWidgetArea);
    EXPECT_TRUE(w->DockOutputChecksum->isHidden());
    EXPECT_EQ(w->dockWidgetArea(w->DockOutputChecksum), Qt::BottomDockWidgetArea);
}

// At the first size on a large and a small screen every label of the side
// docks' tab bars shows whole: a tab is either wholly left of the scroll
// buttons or not shown at all.
TEST(Docks, SideTabLabelsShowWholeAtTheFirstSize)
{
    for (const QSize size : {QSize(1180, 740), QSize(1152, 720)}) {
        SCOPED_TRACE(size.width());
        mwtest::Frame f;
        TFormOrvoEd *w = f.main;
        // A first start: no settings file, so the layout starts afresh.
        ASSERT_EQ(w->InitializeApplication(), 0);
        f.frame->resize(size);
        f.frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
        QApplication::processEvents();
        QApplication::processEvents();
        int bars = 0;
        for (QTabBar *bar : w->findChildren<QTabBar *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!bar->isVisible() || bar->count() < 2)
                continue;
            ++bars;
            int shownEnd = bar->width();
            for (QToolButton *arrow : bar->findChildren<QToolButton *>())
                if (arrow->isVisible())
                    shownEnd = std::min(shownEnd, arrow->x());
            for (int i = 0; i < bar->count(); ++i) {
                const QRect r = bar->tabRect(i);
                if (r.left() < shownEnd)
                    EXPECT_LE(r.right(), shownEnd - 1) << bar->tabText(i).toStdString();
            }
            EXPECT_GE(bar->tabRect(1).right(), 0) << "two labels at least";
            EXPECT_LT(bar->tabRect(1).right(), shownEnd);
        }
        EXPECT_EQ(bars, 2) << "the Workspace and the Inspector groups";
    }
}

// A first start places the default layout once, as the window is made; a
// dock moved, floated or shown before the window first shows still goes
// back to its place.
TEST(Docks, AResetLayoutPlacesDocksChangedBeforeTheFirstShow)
{
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    ASSERT_EQ(w->InitializeApplication(), 0);
    w->addDockWidget(Qt::LeftDockWidgetArea, w->DockWorkspace);
    w->DockExplorer->setFloating(true);
    w->ToggleDockPanel(w->DockOutput, false);
    ASSERT_FALSE(w->DockOutput->isHidden());
    f.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
    EXPECT_EQ(w->dockWidgetArea(w->DockWorkspace), Qt::RightDockWidgetArea);
    EXPECT_FALSE(w->DockExplorer->isFloating());
    EXPECT_EQ(w->dockWidgetArea(w->DockExplorer), Qt::RightDockWidgetArea);
    EXPECT_TRUE(w->DockOutput->isHidden());
}
