// Reading a project of 100,000 items against one of 10,000 (the reader must
// stay linear), and scanning a live folder of 10,000 files against 1,000.
#include "Bench.h"
#include "BenchFiles.h"
#include "BenchWidgets.h"

#include "workspace/RProject.h"
#include "workspace/RTreeWorkspace.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Folders of 99 files each, written by the project writer itself.
QString ProjectBenchWrite(const QString &dir, int items)
{
    // The item count goes into the file name, so the 10,000 and 100,000 item projects written into
    // one folder do not overwrite each other.
    const QString path = dir + QStringLiteral("/p") + QString::number(items) + ".1pj";
    RProject p(path);
    RProjectItem *folder = nullptr;
    for (int i = 0; i < items; ++i) {
        // Items 0, 100, 200 and so on become folders, and the 99 items after each go inside it;
        // 10,000 items make 100 folders.
        if (i % 100 == 0)
            folder = p.AddItem(QStringLiteral("Folder") + QString::number(i), nullptr,
                               PROJECT_ITEM_FOLDER, true, false, -1);
        else
            p.AddItem(dir + QStringLiteral("/data/file") + QString::number(i) + ".bin", folder,
                      PROJECT_ITEM_FILE, false, false, -1);
    }
    // An empty path tells the caller the write failed; ProjectReadBench checks for it.
    return p.WriteProject() == 0 ? path : QString();
}

double ProjectBenchRead(const QString &path)
{
    return orvobench::Time([&] {
        // Constructing the project is inside the timed call, so the figure covers the whole open;
        // a failed read aborts rather than reporting a fast time.
        RProject p(path);
        if (p.ReadProject() < 0)
            std::abort();
        orvobench::Keep(p.items.size());
    });
}

int ProjectReadBench()
{
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));
    const QString small = ProjectBenchWrite(dir.path(), 10000);
    const QString large = ProjectBenchWrite(dir.path(), 100000);
    if (small.isEmpty() || large.isEmpty())
        return 1;
    const double base = ProjectBenchRead(small);
    const double ours = ProjectBenchRead(large);
    // The times are scaled by 1000 to match the unit given.
    orvobench::Report("project_read", ours * 1000, base * 1000, "ms");
    return 0;
}
ORVO_BENCH(ProjectReadBench);

double LiveFolderBenchScan(const QString &dir)
{
    return orvobench::Time([&] {
        RProject p;
        RProjectItem *live =
            p.AddItem(QStringLiteral("live"), nullptr, PROJECT_ITEM_LIVE_FOLDER, true, false, -1);
        live->dir = dir;
        live->filter = QStringLiteral("*.bin;*.txt");
        p.ScanLiveFolder(live);
        orvobench::Keep(live->children.size());
    });
}

int LiveFolderScanBench()
{
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));
    for (int n : {1000, 10000}) {
        const QString folder = dir.path() + QLatin1Char('/') + QString::number(n);
        QDir().mkpath(folder);
        // Even numbers end in .txt and odd ones in .bin, so every file matches the filter set in
        // LiveFolderBenchScan; each QFile closes at the end of its pass.
        for (int i = 0; i < n; ++i) {
            QFile f(folder + QStringLiteral("/f") + QString::number(i) +
                    (i % 2 ? QStringLiteral(".bin") : QStringLiteral(".txt")));
            // A file that cannot be created ends the benchmark with 1.
            if (!f.open(QIODevice::WriteOnly))
                return 1;
        }
    }
    const double base = LiveFolderBenchScan(dir.path() + QStringLiteral("/1000"));
    const double ours = LiveFolderBenchScan(dir.path() + QStringLiteral("/10000"));
    orvobench::Report("live_folder_scan", ours * 1000, base * 1000, "ms");

    // Opening the folder in the tree: the scan and the rows. A closed
    // folder must build nothing.
    orvobench::WidgetApp();
    RTreeWorkspace tree;
    tree.Init(WORKSPACE_MODE_PROJECT_ONLY, 0);
    tree.resize(400, 600);
    auto show = [&](const QString &folder, bool open) {
        RProject p;
        RProjectItem *live = p.AddItem(QStringLiteral("live"), nullptr, PROJECT_ITEM_LIVE_FOLDER,
                                       open, false, -1);
        live->dir = folder;
        live->filter = QStringLiteral("*.bin;*.txt");
        tree.SetProject(&p);
        const int rows = tree.Header(5)->child(0)->childCount();
        // The tree is detached before p, a local of the lambda, is destroyed on return.
        tree.SetProject(nullptr);
        return rows;
    };
    // Checked once before timing: a closed live folder of 10,000 files must report no child rows.
    if (show(dir.path() + QStringLiteral("/10000"), false) != 0)
        return 1;
    // Each pair opens the folder of 10,000 files against the one of 1,000, through the same tree.
    const auto [showOurs, showBase] = orvobench::BestOfPairs(
        [&] { orvobench::Keep(show(dir.path() + QStringLiteral("/10000"), true)); },
        [&] { orvobench::Keep(show(dir.path() + QStringLiteral("/1000"), true)); }, 5);
    orvobench::Report("live_folder_show", showOurs * 1000, showBase * 1000, "ms");
    return 0;
}
ORVO_BENCH(LiveFolderScanBench);

} // namespace
