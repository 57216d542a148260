// Find in results over 10^6 open rows (names, nothing found, so every row
// is tested) against a plain loop that takes each row's name and searches
// it with QString::indexOf. The search also copies and frees the rows and
// holds the results lock per row; its throughput should stay at least half
// the loop's.
#include "Bench.h"
#include "BenchWidgets.h"

#include "base/containers/RList.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariableRows.h"
#include "results/RTemplateView.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

namespace {

constexpr Rint64 kElements = 1000000;

struct FindCase
{
    QTemporaryDir dir;
    std::unique_ptr<RFile> doc;
    std::unique_ptr<RCompile> compile{new RCompile};
    std::unique_ptr<RTemplateView> view;

    FindCase()
    {
        InstallLanguageBuiltins();
        const QString data = dir.filePath(QStringLiteral("d.bin"));
        QFile f(data);
        f.open(QIODevice::WriteOnly);
        f.resize(kElements);
        f.close();
        const QString path = dir.filePath(QStringLiteral("t.bt"));
        QFile t(path);
        t.open(QIODevice::WriteOnly);
        t.write("uchar a[" + QByteArray::number(kElements) + "];\n");
        t.close();
        doc.reset(NewFileObject(RFile::KindDocument, 0));
        doc->Open(data, false);
        compile->Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0);
        compile->File = doc.get();
        compile->Run();
        RList *rows = RVariableRows::GetRowList(compile.get(), 0);
        RVariableRows::ExpandRow(compile.get(), rows, 0, 1, 0, 0);
        view = std::make_unique<RTemplateView>();
        view->SetSource(nullptr, compile.get(), 0);
    }
    ~FindCase()
    {
        view.reset();
        RVariableRows::FreeRowLists(compile.get());
    }
};

int FindInResultsNames()
{
    orvobench::WidgetApp();
    FindCase c;
    RList *rows = RVariableRows::GetRowList(c.compile.get(), 0);
    const QString pattern = QStringLiteral("nowhere");
    RFindSettingsData options;
    int found = 0;
    Rint64 plainHits = 0;
    auto [ours, base] = orvobench::BestOfPairs(
        [&] { found = c.view->FindInResults(15, pattern, options, 1, 0, 1); },
        [&] {
            for (int i = 0; i < rows->Count; ++i) {
                const QString name =
                    RRowTexts::GetRowName(c.compile.get(), rows, i, true, nullptr, true);
                if (name.indexOf(pattern, 0, Qt::CaseInsensitive) >= 0)
                    ++plainHits;
            }
        });
    const double millions = double(rows->Count) / 1e6;
    orvobench::Report("find_in_results_names_1e6_rows_throughput", millions / ours,
                      millions / base, "Mrows/s");
    std::printf("rows %d found %d plain %lld\n", rows->Count, found, (long long)plainHits);
    return 0;
}

} // namespace

ORVO_BENCH(FindInResultsNames);
