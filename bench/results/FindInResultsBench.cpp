// Find in results over 10^6 open rows (names, nothing found, so every row
// is tested) against a plain loop that takes each row's name and searches
// it with QString::indexOf. The search also copies and frees the rows and
// holds the results lock per row; its throughput should stay at least half
// the loop's.
#include "Bench.h"
#include "BenchWidgets.h"

#include "ResultsBenchCase.h"

#include "lang/interp/RRowTexts.h"

namespace {

constexpr Rint64 kElements = 1000000;

struct FindCase : orvobench::ResultsCase
{
    FindCase() : ResultsCase(kElements, false) { view->SetSource(nullptr, compile.get(), 0); }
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
