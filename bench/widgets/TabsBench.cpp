// The tab machinery at 500 tabs costs about ten times what it costs at 50:
// inserting into a shown group and painting once, and relaying out a shown
// bar after a resize. The layout waits for whoever needs it, so a run of
// inserts lays the bar out once.
#include "Bench.h"
#include "BenchWidgets.h"

#include "widgets/RTabBar.h"
#include "widgets/RTabWidget.h"

#include <QApplication>
#include <algorithm>
#include <utility>

namespace {

using orvobench::BestOfPairs;

QString TabName(int i)
{
    return QStringLiteral("document_%1.bin").arg(i);
}

// Inserts n pages into a shown group and paints it once.
double InsertAndPaint(int n)
{
    RTabWidget group;
    group.SetShowCloseButton(1);
    group.SetShowListButton(1);
    group.setDocumentMode(true);
    group.resize(900, 500);
    group.show();
    QApplication::processEvents();
    return orvobench::Time(
        [&] {
            for (int i = 0; i < n; ++i)
                group.addTab(new QWidget, TabName(i));
            QApplication::processEvents();
            group.repaint();
        },
        1);
}

int TabsInsert500Vs50()
{
    orvobench::WidgetApp();
    InsertAndPaint(50); // warm-up: fonts, style, first window
    double ours = 1e300, base = 1e300;
    for (int i = 0; i < 7; ++i) {
        ours = std::min(ours, InsertAndPaint(500));
        base = std::min(base, InsertAndPaint(50));
    }
    orvobench::Report("tabs_insert_500_vs_50", ours * 1e3, base * 1e3, "ms");
    return 0;
}

int TabsRelayout500Vs50()
{
    orvobench::WidgetApp();
    // Child bars: a resize reaches them at once, as inside a group.
    QWidget window;
    window.resize(1000, 80);
    auto makeBar = [&window](int n, int y) {
        auto *bar = new RTabBar(&window);
        bar->closeButtons = 1;
        bar->listButton = 1;
        for (int i = 0; i < n; ++i)
            bar->addTab(TabName(i));
        bar->setGeometry(0, y, 900, 30);
        return bar;
    };
    RTabBar *big = makeBar(500, 0);
    RTabBar *small = makeBar(50, 40);
    window.show();
    QApplication::processEvents();
    auto relayout = [](RTabBar *bar) {
        for (int w : {700, 900}) {
            bar->resize(w, 30);
            bar->repaint();
        }
    };
    const auto [ours, base] =
        BestOfPairs([&] { relayout(big); }, [&] { relayout(small); }, 15);
    orvobench::Report("tabs_relayout_500_vs_50", ours * 1e3, base * 1e3, "ms");
    return 0;
}

} // namespace

ORVO_BENCH(TabsInsert500Vs50);
ORVO_BENCH(TabsRelayout500Vs50);
