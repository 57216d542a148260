// Document model benchmarks: opening, reading, editing and saving large files,
// each against a baseline measured in the same run.
#include "document/RFile.h"
#include "document/RFileUnix.h"
#include "document/RSwapFile.h"

#include "Bench.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using orvobench::Report;
using orvobench::Time;

// The rchar field of /proc/self/io counts the bytes this process has asked for through read calls,
// page cache hits included.
long ReadBytesSoFar()
{
    return orvobench::ReadProcValue("/proc/self/io", "rchar:");
}

// Extends an empty file with resize and writes no data, so on file systems with holes a 10 GiB
// file takes almost no disk space; open failures are not checked.
void MakeSparse(const QString &path, Rint64 size)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.resize(size);
}

// One 1 MiB random chunk is written over and over; because the loop writes whole chunks, size is
// meant to be a multiple of 1 MiB.
void MakeRandom(const QString &path, Rint64 size)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    std::vector<char> chunk(1 << 20);
    std::mt19937 rng(1);
    for (auto &c : chunk)
        c = char(rng());
    for (Rint64 done = 0; done < size; done += Rint64(chunk.size())) {
        chunk[0] = char(done >> 20); // no two chunks alike
        f.write(chunk.data(), qint64(chunk.size()));
    }
}

// Returns the document even when Open fails, because its result is not checked.
std::unique_ptr<RFile> Open(const QString &path)
{
    std::unique_ptr<RFile> f(NewFileObject(RFile::KindDocument, 0));
    f->Open(path, false);
    return f;
}

// A failing command is only reported; its time is still returned and used.
double Shell(const std::string &cmd)
{
    return Time([&] {
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "command failed: %s\n", cmd.c_str());
    });
}

void BenchOpen(const QString &dir)
{
    QString big = dir + "/sparse10g.bin", small = dir + "/small1m.bin";
    MakeSparse(big, Rint64(10) << 30);
    MakeRandom(small, 1 << 20);
    // Each Open result is a temporary, so every document is opened and closed again within its own
    // iteration.
    auto openClose = [](const QString &p) {
        for (int i = 0; i < 200; ++i)
            Open(p);
    };
    double base = Time([&] { openClose(small); }, 5);
    // rss0 is read after the small-file runs, and rss1 after one 10 GiB document has been kept
    // open, so the growth counts that open document.
    long rss0 = orvobench::ResidentKiB();
    long read0 = ReadBytesSoFar();
    double ours = Time([&] { openClose(big); }, 5);
    // The divisor 5 * 200 matches the 5 passed to Time and the 200 opens in each pass.
    long readPerOpen = (ReadBytesSoFar() - read0) / (5 * 200);
    auto kept = Open(big);
    long rss1 = orvobench::ResidentKiB();
    Report("open_10GiB_vs_1MiB_time", ours, base, "s");
    Report("open_10GiB_bytes_read_per_open", double(readPerOpen), 4096, "B");
    Report("open_10GiB_rss_growth", double(rss1 - rss0), 1024, "KiB");
    QFile::remove(big);
    QFile::remove(small);
}

void BenchSequentialRead(const QString &dir)
{
    QString path = dir + "/seq1g.bin";
    const Rint64 size = Rint64(1) << 30;
    std::string cat = "cat '" + path.toStdString() + "' >/dev/null";
    // The first cat only loads the file into the page cache; the second one is the baseline.
    Shell(cat); // warm the page cache
    double base = Shell(cat);
    auto doc = Open(path);
    std::vector<uint8_t> buf(1 << 20);
    double ours = Time([&] {
        // 1024 reads of 1 MiB cover the 1 GiB file; ReadBytes' result is ignored.
        for (Rint64 p = 0; p < size; p += Rint64(buf.size()))
            doc->ReadBytes(p, Rint64(buf.size()), buf.data());
    });
    double mib = double(size) / (1 << 20);
    Report("sequential_read_1GiB_throughput", mib / ours, mib / base, "MiB/s");
}

void BenchInsertMiddle(const QString &dir)
{
    QString path = dir + "/seq1g.bin";
    auto doc = Open(path);
    uint8_t x = 0x55;
    Rint64 mid = doc->Size() / 2;
    int run = 0;
    // Every insert lands in a part of the file not touched before, so each
    // one splits the file's block and reads its piece.
    double ours = Time(
        [&] {
            ++run;
            for (int i = 0; i < 100; ++i)
                doc->InsertBytes(mid + (run * 100 + i) * Rint64(1000003), 1, &x, -1,
                                 RFile::UndoSingle);
        },
        3);
    // The time of one pass divided by its 100 inserts, in ms, against a fixed 1 ms.
    Report("insert_one_byte_in_1GiB_ms", ours / 100 * 1000, 1.0, "ms");
}

void BenchRandomInserts(const QString &dir)
{
    // withRanges: an opened file, which keeps the changed-ranges list (one
    // range per separate edit); without: an untitled document, which keeps
    // none, so the figure shows the block structure alone.
    auto run = [&](int count, bool withRanges) {
        std::unique_ptr<RFile> doc;
        // The source stays open while the untitled document reads its blocks.
        std::unique_ptr<RFile> src;
        if (withRanges) {
            doc = Open(dir + "/seq1g.bin");
        } else {
            doc.reset(NewFileObject(RFile::KindDocument, 0));
            doc->New(QStringLiteral("Untitled1"), false);
            src = Open(dir + "/seq1g.bin");
            // UndoNone: the copy of the whole source into the untitled document is not recorded
            // for undo.
            doc->InsertFile(0, src->Size(), src.get(), RFile::UndoNone);
        }
        std::mt19937_64 rng(7);
        uint8_t x = 1;
        // Each run reseeds with 7, so the 1e4 run types the first tenth of the 1e5 run's
        // positions; a cost that grows linearly with the count would give a ratio near 10.
        return Time(
            [&] {
                for (int i = 0; i < count; ++i)
                    doc->InsertBytes(Rint64(rng() % uint64_t(doc->Size())), 1, &x, -1,
                                     RFile::UndoSingle);
            },
            1);
    };
    Report("random_inserts_1e5_vs_1e4_time", run(100000, true), run(10000, true), "s");
    Report("random_inserts_1e5_vs_1e4_time_blocks_only", run(100000, false), run(10000, false),
           "s");
}

void BenchSave(const QString &dir)
{
    QString path = dir + "/seq1g.bin";
    QString copy = dir + "/copy1g.bin";
    // --reflink=never forces a real copy of the data, and sync flushes it to disk, so the baseline
    // is a complete, flushed 1 GiB write.
    std::string cp = "cp --reflink=never '" + path.toStdString() + "' '" + copy.toStdString() +
                     "' && sync '" + copy.toStdString() + "'";
    double base = Shell(cp);
    QFile::remove(copy);
    auto doc = Open(path);
    uint8_t x = 0x77;
    // An insert at offset 0 shifts every byte of the file, so the save that follows has to rewrite
    // all of it.
    doc->InsertBytes(0, 1, &x, -1, RFile::UndoSingle);
    double ours = Time(
        [&] {
            doc->DetachReferencingFiles(false);
            doc->SaveInPlace(dir + "/Orvo1.tmp", nullptr);
        },
        1);
    Report("save_after_insert_at_0_of_1GiB_vs_cp", ours, base, "s");
}

void BenchInsertUnderLimit(const QString &dir)
{
    // Earlier benchmarks of this run leave freed heap resident; give it back
    // so the figure is this document's.
    malloc_trim(0);
    // 256 MiB for the swap file's memory limit; the RSS budget below is this plus 64 MiB, 320 MiB.
    const Rint64 limit = Rint64(256) << 20;
    RSwapFile::Get()->SetMemoryLimit(limit);
    // Without settings the swap file goes to the user's cache folder.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir + "/cache"));
    auto doc = std::unique_ptr<RFile>(NewFileObject(RFile::KindDocument, 0));
    std::vector<uint8_t> chunk(4 << 20);
    std::mt19937 rng(3);
    for (auto &c : chunk)
        c = uint8_t(rng());
    long peak = 0;
    // 1024 inserts of 4 MiB each make 4 GiB; chunk[0] = i gives each chunk a different first byte,
    // repeating only after 256 chunks.
    const int chunks = 1024; // 4 GiB
    double t = Time(
        [&] {
            for (int i = 0; i < chunks; ++i) {
                chunk[0] = uint8_t(i);
                doc->InsertBytes(doc->Size(), Rint64(chunk.size()), chunk.data(), -1,
                                 RFile::UndoSingle);
                // RSS is sampled every 16 chunks (every 64 MiB) and once more after the loop, so
                // the peak is taken from samples.
                if (i % 16 == 0)
                    peak = std::max(peak, orvobench::ResidentKiB());
            }
        },
        1);
    peak = std::max(peak, orvobench::ResidentKiB());
    double budgetMiB = double(limit >> 20) + 64;
    Report("insert_4GiB_undo_on_rss_peak", double(peak) / 1024, budgetMiB, "MiB");
    std::printf("# 4 GiB inserted in %.1f s, %lld blocks\n", t, (long long)doc->Blocks().Count());
    // The document is destroyed before the swap file is closed.
    doc.reset();
    RSwapFile::Get()->Close();
}

// A folder for the large files, kept for the run: ORVO_BENCH_DIR, else the
// system's temporary folder.
QString BenchDir()
{
    // Removed when the process ends.
    static QTemporaryDir dir([] {
        // An empty ORVO_BENCH_DIR counts as unset.
        const char *env = std::getenv("ORVO_BENCH_DIR");
        QString base = env && *env ? QString::fromLocal8Bit(env) : QDir::tempPath();
        return base + "/orvo-docbench-XXXXXX";
    }());
    // Runs on every call, while the folder itself is made only once per process.
    RSwapFile::Get()->UpdateMemoryLimit(); // as the program does at start-up
    return dir.path();
}

// Makes the 1 GiB random file on first use and leaves it in place, so later benchmarks in the run
// reuse it.
QString BenchGiBFile()
{
    QString dir = BenchDir();
    if (!QFile::exists(dir + "/seq1g.bin"))
        MakeRandom(dir + "/seq1g.bin", Rint64(1) << 30);
    return dir;
}

int DocumentOpenBench()
{
    BenchOpen(BenchDir());
    return 0;
}

int DocumentReadBench()
{
    BenchSequentialRead(BenchGiBFile());
    return 0;
}

int DocumentInsertBench()
{
    BenchInsertMiddle(BenchGiBFile());
    return 0;
}

int DocumentRandomInsertBench()
{
    BenchRandomInserts(BenchGiBFile());
    return 0;
}

int DocumentSaveBench()
{
    BenchSave(BenchGiBFile());
    return 0;
}

int DocumentMemoryLimitBench()
{
    BenchInsertUnderLimit(BenchDir());
    return 0;
}

} // namespace

ORVO_BENCH(DocumentOpenBench);
ORVO_BENCH(DocumentReadBench);
ORVO_BENCH(DocumentInsertBench);
ORVO_BENCH(DocumentRandomInsertBench);
ORVO_BENCH(DocumentSaveBench);
ORVO_BENCH(DocumentMemoryLimitBench);
