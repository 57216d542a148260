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
#include <algorithm>
#include <memory>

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

// One side of a comparison: an index of the given size and a browser over
// it, kept for the whole measurement so the two sides can run in turn.
struct RepositoryBrowserBenchSide
{
    RRepository repository;
    std::unique_ptr<TFormRepository> dialog;
    int records = 0;

    bool Open(const QString &root, int size)
    {
        records = size;
        repository.SetFolders(root + QStringLiteral("/c%1").arg(size), root + QStringLiteral("/d"));
        QDir().mkpath(repository.GetLocalDirectory());
        if (!RepositoryBrowserBenchIndex(repository.GetIndexFileName(true), size))
            return false;
        repository.LoadIndex();
        if (repository.GetNumEntries() != size)
            return false;
        Enter();
        dialog = std::make_unique<TFormRepository>();
        gRepository = nullptr;
        return true;
    }
    // The browser reads the global repository and the last seen id.
    void Enter()
    {
        // The newest hundredth arrived with the last update (drawn bold).
        gConfig->RepositoryPreviousRevision = records - records / 100;
        gRepository = &repository;
    }
};

// Best seconds of fill() over 20,000 or 100,000 records (ours) and a tenth
// of that (base). Each side fills seven times in a row, the first warming
// it; the sides take turns three times, so a burst of load elsewhere on the
// machine cannot spoil every run of one side.
template<class F>
bool RepositoryBrowserBenchPair(const QString &root, int ours, int base, F fill, double &oursSeconds,
                                double &baseSeconds)
{
    RepositoryBrowserBenchSide big, small;
    if (!big.Open(root, ours) || !small.Open(root, base))
        return false;
    auto time = [&](RepositoryBrowserBenchSide &side) {
        side.Enter();
        const double s = orvobench::Time([&] { fill(*side.dialog); }, 7);
        gRepository = nullptr;
        return s;
    };
    oursSeconds = baseSeconds = 1e300;
    for (int round = 0; round < 3; ++round) {
        baseSeconds = std::min(baseSeconds, time(small));
        oursSeconds = std::min(oursSeconds, time(big));
    }
    return true;
}

int RepositoryBrowserBench()
{
    orvobench::WidgetApp();
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));
    CreateSettings();
    double ours = 0, base = 0;
    auto history = [](TFormRepository &d) { d.FillHistory(); };
    if (!RepositoryBrowserBenchPair(dir.path(), 100000, 10000, history, ours, base))
        return 1;
    orvobench::Report("repo_history_fill_100k_vs_10k", ours * 1000, base * 1000, "ms");
    auto tree = [](TFormRepository &d) {
        d.ComboTemplateSort->setCurrentIndex(REPOS_SORT_CATEGORY);
        d.FillTemplateTree();
    };
    if (!RepositoryBrowserBenchPair(dir.path(), 20000, 2000, tree, ours, base))
        return 1;
    orvobench::Report("repo_tree_fill_20k_vs_2k", ours * 1000, base * 1000, "ms");
    return 0;
}
ORVO_BENCH(RepositoryBrowserBench);

} // namespace
