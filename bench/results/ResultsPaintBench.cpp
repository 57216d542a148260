// Painting a screenful of a results view: over 10^7 rows against over
// 10^3 rows. The view keeps no cache and reads only the visible cells, so
// the time should not grow with the rows.
#include "Bench.h"
#include "BenchWidgets.h"

#include "ResultsBenchCase.h"

#include <QHeaderView>
#include <QPixmap>

namespace {

struct PaintCase : orvobench::ResultsCase
{
    explicit PaintCase(Rint64 elements) : ResultsCase(elements, true)
    {
        view->resize(1000, 700);
        view->SetSource(nullptr, compile.get(), 0);
        view->scrollTo(view->model()->index(view->model()->rowCount() / 2, 0));
    }
    void Paint()
    {
        QPixmap p = view->viewport()->grab();
        orvobench::Keep(p);
    }
};

int ResultsPaint()
{
    orvobench::WidgetApp();
    PaintCase big(10000000), small(1000);
    const int visibleRows = big.view->viewport()->height() / big.view->verticalHeader()->defaultSectionSize() + 1;
    const int visibleCells = visibleRows * 7;
    auto [ours, base] = orvobench::BestOfPairs([&] { big.Paint(); }, [&] { small.Paint(); });
    orvobench::Report("results_paint_1e7_vs_1e3_rows", ours, base, "s");
    big.view->TableModel()->dataCalls = 0;
    big.Paint();
    const double perPaint = double(big.view->TableModel()->dataCalls);
    orvobench::Report("results_paint_data_calls_vs_visible_cells", perPaint, visibleCells,
                      "calls");
    std::printf("rows %d\n", big.view->model()->rowCount());
    return 0;
}

} // namespace

ORVO_BENCH(ResultsPaint);
