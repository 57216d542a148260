// Exporting a template list whose one file is 1 GiB of random bytes, against
// cp --reflink=never of that file followed by a sync of the copy (the list
// writer syncs before its rename). Both sides start from the page cache.
// Also the resident growth while writing, which is the copy buffer.
#include "Bench.h"
#include "BenchFiles.h"

#include "base/containers/RList.h"
#include "config/RTemplateEntry.h"
#include "options/RListFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Fills the file with pseudo-random bytes from a fixed seed of 7, so every run writes the same 1
// GiB. Each pass refills a 1 MiB block (2^17 values of 8 bytes), and any short write returns
// false.
bool WriteRandom(const QString &path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937_64 rng(7);
    std::vector<uint64_t> block(1 << 17);
    for (qint64 done = 0; done < size;) {
        for (auto &v : block)
            v = rng();
        // The last block is cut to what remains. For 1 GiB this is 1024 whole blocks with no
        // partial one. A size of 0 writes nothing and returns true.
        const qint64 n = std::min<qint64>(size - done, qint64(block.size() * 8));
        if (f.write(reinterpret_cast<const char *>(block.data()), n) != n)
            return false;
        done += n;
    }
    return true;
}

// Reads the whole file in 1 MiB pieces and drops them, so later reads come from the page cache. If
// the open fails, it does nothing.
void Warm(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        while (!f.read(1 << 20).isEmpty()) {
        }
}

int list_copy_vs_cp()
{
    if (!orvobench::HaveTool("cp")) {
        std::printf("SKIP list_copy_vs_cp: cp is not installed\n");
        return 0;
    }
    QTemporaryDir tmp(orvobench::ScratchRoot() + QStringLiteral("/orvo-listbench-XXXXXX"));
    if (!tmp.isValid())
        return 1;
    const QString src = tmp.filePath(QStringLiteral("big.bt"));
    const QString list = tmp.filePath(QStringLiteral("big.1tl"));
    const QString copy = tmp.filePath(QStringLiteral("copy.bt"));
    const qint64 size = qint64(1) << 30;
    if (!WriteRandom(src, size))
        return 1;
    Warm(src);
    RList templates;
    auto *t = new RTemplateEntry;
    t->name = QStringLiteral("Big");
    t->fileName = src;
    templates.Append(t);

    // Keeps the largest growth over all of Time's repetitions. The peak is reset right before each
    // write, so it counts that write alone.
    long growthKiB = 0;
    const double ours = orvobench::Time([&] {
        // Each timed write starts with no list file left from the previous repetition.
        QFile::remove(list);
        const long before = orvobench::ResidentKiB();
        orvobench::ResetPeakResident();
        QString error;
        QStringList unreadable;
        // A failed write or any unreadable entry ends the process, since timing a failed export
        // would mean nothing.
        if (WriteListFileTo(R_LIST_FILE_TEMPLATES, templates, list, error, unreadable) != 0 ||
            !unreadable.isEmpty())
            std::exit(1);
        growthKiB = std::max(growthKiB, orvobench::PeakResidentKiB() - before);
    });
    // The list must hold at least the whole template, so a short output fails before any times are
    // compared.
    if (QFile(list).size() < size)
        return 1;
    QFile::remove(list);
    // Copies the template, then syncs only the copy, which matches the list writer's sync of its
    // own output.
    const std::string cp = "cp --reflink=never '" + src.toStdString() + "' '" + copy.toStdString() +
                           "' && sync '" + copy.toStdString() + "'";
    const double base = orvobench::Time([&] {
        QFile::remove(copy);
        if (std::system(cp.c_str()) != 0)
            std::exit(1);
    });
    orvobench::Report("list_copy_vs_cp", ours, base, "s");
    // Reported in MiB against a bar of 8 MiB.
    orvobench::Report("list_copy_buffer", double(growthKiB) / 1024.0, 8.0, "MiB");
    delete t;
    return 0;
}

ORVO_BENCH(list_copy_vs_cp);

} // namespace
