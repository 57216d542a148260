// Text from bytes: the line index of a large file against wc -l, an edit in
// a long document against the same edit in a short one, and detection of a
// huge file against a tiny one.
#include "base/text/RCharSetIds.h"
#include "config/RConfig.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "document/RTextDetect.h"

#include "Bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using orvobench::Report;
using orvobench::Time;

// Folder for the large files: ORVO_BENCH_DIR, else the system's temporary folder.
QString BenchFolder()
{
    // Any value that is set, even an empty one, is used as it is.
    const char *env = std::getenv("ORVO_BENCH_DIR");
    return env ? QString::fromLocal8Bit(env) : QDir::tempPath();
}

// Makes the global settings if there are none and adds the default character sets only when the
// list is empty.
void EnsureSettings()
{
    if (!gConfig)
        CreateSettings();
    if (gConfig->CharSets.Count == 0)
        AppendDefaultCharSets(&gConfig->CharSets);
    FreeCharSetCache();
}

// Lines of 20 to 80 letters.
void MakeText(const QString &path, Rint64 size, uint32_t seed)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    std::mt19937 rng(seed);
    std::vector<char> chunk;
    chunk.reserve(1 << 20);
    for (Rint64 done = 0; done < size;) {
        chunk.clear();
        // The chunk fills until it reaches 1 MiB minus 100 bytes, and then the final line is
        // finished, so a chunk can go slightly past 1 MiB.
        while (chunk.size() < (1 << 20) - 100) {
            // 20 + rng() % 61 gives 20 to 80 letters; rng() & 15 picks one of the 16 letters a to
            // p.
            int len = 20 + int(rng() % 61);
            for (int i = 0; i < len; ++i)
                chunk.push_back(char('a' + (rng() & 15)));
            chunk.push_back('\n');
        }
        // The last write is cut at size - done, so the file is exactly size bytes and its last
        // line can stop without a line feed.
        Rint64 take = std::min<Rint64>(Rint64(chunk.size()), size - done);
        f.write(chunk.data(), take);
        done += take;
    }
}

std::unique_ptr<RFile> OpenDoc(const QString &path)
{
    std::unique_ptr<RFile> f(NewFileObject(RFile::KindDocument, 0));
    f->Open(path, false);
    return f;
}

int RunLineIndexBench()
{
    EnsureSettings();
    QTemporaryDir tmp(BenchFolder() + "/orvo-textbench-XXXXXX");
    const QString path = tmp.path() + "/text1g.txt";
    const Rint64 size = Rint64(1) << 30;
    MakeText(path, size, 1);
    const std::string wc = "wc -l < '" + path.toStdString() + "' > /dev/null";
    // A failed warm-up returns 1; after that, a failing wc is only reported.
    if (std::system(wc.c_str()) != 0) // warms the page cache
        return 1;
    double tWc = Time([&] {
        if (std::system(wc.c_str()) != 0)
            std::fprintf(stderr, "wc failed\n");
    });
    auto doc = OpenDoc(path);
    std::unique_ptr<RLineIndex> index;
    Rint64 lines = 0;
    double tOurs = Time([&] {
        // The timed part builds the index and scans it; make_unique replaces, and so frees, the
        // index of the pass before.
        index = std::make_unique<RLineIndex>(doc.get(), CHARSET_ANSI, 0, 0);
        index->ScanLinefeeds(0, doc->Size());
        lines = index->GetLineCount();
    });
    const double gib = double(size) / double(1 << 30);
    Report("LineIndex_1GiB_throughput", gib / tOurs, gib / tWc, "GiB/s");
    // Far lookups load nodes on demand; memory stays bounded.
    for (Rint64 l = 0; l < lines; l += lines / 2000 + 1)
        orvobench::Keep(index->GetLineStart(l));
    Report("LineIndex_1GiB_entries_memory", double(index->MemoryBytes(true)) / (1 << 20), 8.0,
           "MiB");
    std::printf("# %lld lines, %d nodes, %d loaded, %.2f MiB with the nodes\n", (long long)lines,
                index->GetNodeCount(), index->GetLoadedNodeCount(),
                double(index->MemoryBytes()) / (1 << 20));
    return 0;
}

// Seconds per edit: a line feed and a letter typed in the middle of the
// document, with the line index following.
double TimeTyping(RFile *doc, RLineIndex *index, int edits)
{
    // pos moves to 3 bytes past the start of the line holding the middle byte; the index must know
    // about each insert through OnInsert, right after the document changes.
    Rint64 pos = doc->Size() / 2;
    pos = index->GetLineStart(index->GetLineOfAddress(pos)) + 3;
    // The first edit loads the node; measure the typing that follows.
    doc->InsertBytes(pos, 1, "x", -1, RFile::UndoNone);
    index->OnInsert(pos, 1);
    return Time([&] {
               Rint64 p = pos + 1;
               for (int i = 0; i < edits; ++i) {
                   // Every eighth key, when i & 7 == 7, is a line feed, so 2000 edits add 250
                   // lines.
                   const char *text = (i & 7) == 7 ? "\n" : "y";
                   doc->InsertBytes(p, 1, text, -1, RFile::UndoNone);
                   index->OnInsert(p, 1);
                   ++p;
               }
           }) /
           edits;
}

int RunLineIndexInsertBench()
{
    EnsureSettings();
    QTemporaryDir tmp(BenchFolder() + "/orvo-textbench-XXXXXX");
    // 10 million short lines, and 1,000.
    auto make = [&](const QString &path, int lineCount) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QByteArray chunk;
        for (int l = 0; l < lineCount; ++l) {
            chunk += "line " + QByteArray::number(l) + "\n";
            // Flushes once the chunk passes 1 MiB; the write after the loop writes the rest.
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    };
    make(tmp.path() + "/big.txt", 10000000);
    make(tmp.path() + "/small.txt", 1000);
    auto big = OpenDoc(tmp.path() + "/big.txt");
    auto small = OpenDoc(tmp.path() + "/small.txt");
    RLineIndex bigIndex(big.get(), CHARSET_ANSI, 0, 0);
    RLineIndex smallIndex(small.get(), CHARSET_ANSI, 0, 0);
    bigIndex.ScanLinefeeds(0, big->Size());
    smallIndex.ScanLinefeeds(0, small->Size());
    const int edits = 2000;
    // The same 2000 edits run on both documents, the short one first.
    double tSmall = TimeTyping(small.get(), &smallIndex, edits);
    double tBig = TimeTyping(big.get(), &bigIndex, edits);
    Report("LineIndex_insert_10M_vs_1000_lines", tBig * 1e6, tSmall * 1e6, "us");
    return 0;
}

int RunDetectBench()
{
    EnsureSettings();
    QTemporaryDir tmp(BenchFolder() + "/orvo-textbench-XXXXXX");
    const QString hugePath = tmp.path() + "/huge.txt";
    const QString tinyPath = tmp.path() + "/tiny.txt";
    QByteArray head;
    // The 34-byte sentence is repeated 31 times, 1054 bytes; the huge file gets all of it, the
    // tiny file its first 1024, so both start with the same bytes and differ only in size.
    while (head.size() < 1024)
        head += "Some ordinary text, line by line.\n";
    {
        QFile f(hugePath);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(head);
        // resize extends the file past the 1054 bytes written, up to 10 GiB, without writing more
        // data.
        f.resize(Rint64(10) << 30); // sparse: 10 GiB without the disk space
        QFile t(tinyPath);
        t.open(QIODevice::WriteOnly | QIODevice::Truncate);
        t.write(head.left(1024));
    }
    auto huge = OpenDoc(hugePath);
    auto tiny = OpenDoc(tinyPath);
    const int calls = 20000;
    // Every result is added to sink and passed to Keep, so the calls cannot be dropped as unused.
    int sink = 0;
    double tTiny = Time([&] {
        for (int i = 0; i < calls; ++i)
            sink += DetectFileKind(tiny.get(), nullptr, nullptr);
    });
    double tHuge = Time([&] {
        for (int i = 0; i < calls; ++i)
            sink += DetectFileKind(huge.get(), nullptr, nullptr);
    });
    orvobench::Keep(sink);
    // Each total is divided by the 20000 calls and given in microseconds per call.
    Report("Detect_10GiB_vs_1KiB", tHuge / calls * 1e6, tTiny / calls * 1e6, "us");
    return 0;
}

} // namespace

ORVO_BENCH(RunLineIndexBench);
ORVO_BENCH(RunLineIndexInsertBench);
ORVO_BENCH(RunDetectBench);
