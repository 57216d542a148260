// Loading the repository index with its states, 100,000 records against
// 10,000 (the load must stay close to linear), and the digest check of a
// 100 MiB file against sha1sum.
#include "Bench.h"
#include "BenchFiles.h"

#include "base/files/RFileHash.h"
#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "repository/RRepository.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

// Records of a few versions per file; every hundredth is a delete record.
bool RepositoryBenchWriteIndex(const QString &path, int records)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    // About 400 bytes are reserved per record, roughly one record's length, so the buffer seldom
    // regrows.
    out.reserve(records * 400);
    for (int i = 1; i <= records; ++i) {
        // Four consecutive ids share a file number: ids 1 to 3 give File0, and ids 4 to 7 give
        // File1.
        const int file = i / 4;
        // A delete record takes its version from (i - 1) % 4 instead of i % 4; record 100 gets
        // version 3 rather than 0.
        const bool del = i % 100 == 0;
        out += del ? "<delete>" : "<template>";
        out += "<id>" + QByteArray::number(i) + "</id><filename>File" + QByteArray::number(file) +
               ".bt</filename><version>" + QByteArray::number(del ? (i - 1) % 4 : i % 4) +
               ".0</version><authors>Someone</authors><description>A template for files of "
               "kind " +
               QByteArray::number(file) +
               "</description><category>Cat" + QByteArray::number(file % 40) +
               "</category><filemask>*.k" + QByteArray::number(file) +
               "</filemask><hash>da39a3ee5e6b4b0d3255bfef95601890afd80709</hash>"
               "<date>2024-01-01</date>";
        out += del ? "</delete>\n" : "</template>\n";
    }
    // Succeeds only when the whole buffer was written.
    return f.write(out) == out.size();
}

double RepositoryBenchLoad(RRepository &repository)
{
    // Times LoadIndex and passes the entry count to Keep.
    return orvobench::Time([&] {
        repository.LoadIndex();
        orvobench::Keep(repository.GetNumEntries());
    });
}

int RepositoryIndexLoadBench()
{
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));
    CreateSettings();
    // A few installed files, so the states look up the settings' lists.
    for (int i = 0; i < 50; ++i) {
        auto *t = new RTemplateEntry;
        // File numbers 0, 7, … 343 match file names written into the indexes, so the loaded states
        // find installed entries.
        t->fileName = QStringLiteral("($TEMPLATE_REPOS_DIR)/File%1.bt").arg(i * 7);
        t->repositoryId = 1;
        gConfig->Templates.Append(t);
    }
    RRepository small, large;
    // Both repositories share the second folder; only their first folders differ.
    small.SetFolders(dir.path() + QStringLiteral("/small"), dir.path() + QStringLiteral("/d"));
    large.SetFolders(dir.path() + QStringLiteral("/large"), dir.path() + QStringLiteral("/d"));
    // The local directories are created before the index files are written into them.
    QDir().mkpath(small.GetLocalDirectory());
    QDir().mkpath(large.GetLocalDirectory());
    if (!RepositoryBenchWriteIndex(small.GetIndexFileName(true), 10000) ||
        !RepositoryBenchWriteIndex(large.GetIndexFileName(true), 100000))
        return 1;
    const double base = RepositoryBenchLoad(small);
    const double ours = RepositoryBenchLoad(large);
    // Fails unless the large index reports exactly 100,000 entries, one per record written, delete
    // records included.
    if (large.GetNumEntries() != 100000)
        return 1;
    orvobench::Report("repo_index_load_100k_vs_10k", ours * 1000, base * 1000, "ms");
    return 0;
}
ORVO_BENCH(RepositoryIndexLoadBench);

int RepositoryHashCheckBench()
{
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));
    const QString path = dir.path() + QStringLiteral("/big.bin");
    const qint64 size = qint64(100) << 20;
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // A 1 MiB patterned block written 100 times makes the 100 MiB file.
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 131) ^ (i >> 7));
        for (qint64 done = 0; done < size; done += block.size())
            f.write(block);
    }
    // The digest is computed once, outside the timing, so the timed check compares against a known
    // value.
    const QString digest = FileSha1Hex(path);
    // The path is single-quoted for the shell, and sha1sum's output is discarded.
    const QByteArray command = "sha1sum '" + QFile::encodeName(path) + "' > /dev/null";
    const double base = orvobench::Time([&] {
        if (std::system(command.constData()) != 0)
            std::abort();
    });
    const double ours = orvobench::Time([&] {
        if (!FileHashEquals(path, digest))
            std::abort();
    });
    // Throughput in MiB/s: for example, 100 MiB checked in 0.5 s is 200 MiB/s.
    const double mib = double(size) / (1 << 20);
    // Throughput: higher is better, so the ratio is ours over sha1sum's.
    orvobench::Report("repo_hash_check_100MiB", mib / ours, mib / base, "MiB/s");
    return 0;
}
ORVO_BENCH(RepositoryHashCheckBench);

} // namespace
