// The repository window's lists: the History list of 100,000 records
// against 10,000, and the template tree grouped by category, 20,000
// templates against 2,000. Both fills must stay close to linear.
#include "Bench.h"
#include "BenchFiles.h"
#include "BenchWidgets.h"

#include "config/RConfig.h"
#include "repository/RRepository.h"
#include "repository/ui/TFormRepository.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// One version per file, spread over 40 categories.
bool RepositoryBrowserBenchIndex(const QString &path, int records)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    out.reserve(records * 300);
    for (int i = 1; i <= records; ++i)
        out += "<template><id>" + QByteArray::number(i) + "</id><filename>File" +
               QByteArray::number(i) +
               ".bt</filename><version>1.0</version>"
               "<description>A template for files of kind " +
               QByteArray::number(i) + "</description><category>Cat" + QByteArray::number(i % 40) +
               "</category><hash>da39a3ee5e6b4b0d3255bfef95601890afd80709</hash>"
               "<date>2024-01-" +
               QByteArray::number(10 + i % 20) + "</date></template>\n";
    return f.write(out) == out.size();
}

// Seconds of fill() over an index of the given size.
template<class F> double RepositoryBrowserBenchFill(const QString &root, int records, F fill)
{
    RRepository repository;
    repository.SetFolders(root + QStringLiteral("/c%1").arg(records), root + QStringLiteral("/d"));
    QDir().mkpath(repository.GetLocalDirectory());
    if (!RepositoryBrowserBenchIndex(repository.GetIndexFileName(true), records))
        return -1;
    repository.LoadIndex();
    if (repository.GetNumEntries() != records)
        return -1;
    // The newest hundredth arrived with the last update (drawn bold).
    gConfig->RepositoryPreviousRevision = records - records / 100;
    gRepository = &repository;
    TFormRepository dialog;
    // Seven runs: the first warms the dialog, the best of the rest is steady.
    const double s = orvobench::Time([&] { fill(dialog); }, 7);
    gRepository = nullptr;
    return s;
}

int RepositoryBrowserBench()
{
    orvobench::WidgetApp();
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));
    CreateSettings();
    auto history = [](TFormRepository &d) { d.FillHistory(); };
    const double historyBase = RepositoryBrowserBenchFill(dir.path(), 10000, history);
    const double historyOurs = RepositoryBrowserBenchFill(dir.path(), 100000, history);
    if (historyBase < 0 || historyOurs < 0)
        return 1;
    orvobench::Report("repo_history_fill_100k_vs_10k", historyOurs * 1000, historyBase * 1000,
                      "ms");
    auto tree = [](TFormRepository &d) {
        d.ComboTemplateSort->setCurrentIndex(REPOS_SORT_CATEGORY);
        d.FillTemplateTree();
    };
    const double treeBase = RepositoryBrowserBenchFill(dir.path(), 2000, tree);
    const double treeOurs = RepositoryBrowserBenchFill(dir.path(), 20000, tree);
    if (treeBase < 0 || treeOurs < 0)
        return 1;
    orvobench::Report("repo_tree_fill_20k_vs_2k", treeOurs * 1000, treeBase * 1000, "ms");
    return 0;
}
ORVO_BENCH(RepositoryBrowserBench);

} // namespace
