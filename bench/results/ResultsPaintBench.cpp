// Painting a screenful of a results view: over 10^7 rows against over
// 10^3 rows. The view keeps no cache and reads only the visible cells, so
// the time should not grow with the rows.
#include "Bench.h"
#include "BenchWidgets.h"

#include "base/containers/RList.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariableRows.h"
#include "results/RTemplateView.h"

#include <QFile>
#include <QHeaderView>
#include <QPixmap>
#include <QTemporaryDir>
#include <memory>

namespace {

struct PaintCase
{
    QTemporaryDir dir;
    std::unique_ptr<RFile> doc;
    std::unique_ptr<RCompile> compile{new RCompile};
    std::unique_ptr<RTemplateView> view;

    explicit PaintCase(Rint64 elements)
    {
        InstallLanguageBuiltins();
        const QString data = dir.filePath(QStringLiteral("d.bin"));
        QFile f(data);
        f.open(QIODevice::WriteOnly);
        f.resize(elements);
        f.close();
        const QString path = dir.filePath(QStringLiteral("t.bt"));
        QFile t(path);
        t.open(QIODevice::WriteOnly);
        t.write("uchar a[" + QByteArray::number(elements) + "];\n");
        t.close();
        doc.reset(NewFileObject(RFile::KindDocument, 0));
        doc->Open(data, false);
        compile->Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0);
        compile->File = doc.get();
        compile->Run();
        RList *rows = RVariableRows::GetRowList(compile.get(), 0);
        RVariableRows::ExpandRow(compile.get(), rows, 0, 1, 0, 0);
        // Long arrays open into groups: open each of them too.
        for (int i = rows->Count - 1; i >= 1; --i)
            if (RVariableRows::GetRowExpandState(compile.get(), rows, i) == 0)
                RVariableRows::ExpandRow(compile.get(), rows, i, 1, 0, 0);
        view = std::make_unique<RTemplateView>();
        view->resize(1000, 700);
        view->SetSource(nullptr, compile.get(), 0);
        view->scrollTo(view->model()->index(view->model()->rowCount() / 2, 0));
    }
    ~PaintCase()
    {
        view.reset();
        RVariableRows::FreeRowLists(compile.get());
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
