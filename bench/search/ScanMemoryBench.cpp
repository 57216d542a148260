// What a scan leaves in memory: the peak resident growth over a find for an
// absent 16-byte string, a checksum, a histogram and a compare of a 1 GiB
// document against the same over 1 MiB, with the memory setting at its
// largest so that the 1 GiB document counts as one the cache could hold.
// The files lie in the run's scratch folder, removed when it ends.
#include "analysis/RChecksum.h"
#include "analysis/RCompare.h"
#include "analysis/RFileByteSource.h"
#include "analysis/RHistogram.h"
#include "document/RFile.h"
#include "document/RSwapFile.h"
#include "search/RFind.h"

#include "Bench.h"
#include "BenchFiles.h"
#include "BenchSettings.h"
#include "SearchBenchSetup.h"

#include <QFile>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const Rint64 kMiB = Rint64(1) << 20;
const long kBarKiB = 64 * 1024;

QString WriteRandom(const QString &name, Rint64 size)
{
    const QString path = orvobench::BenchTempDir() + "/" + name;
    return orvobench::WriteRandomFile(path, size, 0x2545F4914F6CDD1Dull) ? path : QString();
}

// The peak resident growth in KiB while `scan` runs over a document opened on
// `path`, whose bytes are in the page cache but not in the document's blocks.
long Growth(const QString &path, const std::function<void(RFile *)> &scan)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->Open(path, false);
    std::vector<char> buf(static_cast<size_t>(kMiB));
    for (Rint64 p = 0; p < doc->Size(); p += kMiB)
        doc->ReadBytes(p, kMiB, buf.data(), false);
    std::vector<char>().swap(buf);
    orvobench::ResetPeakResident();
    const long before = orvobench::ResidentKiB();
    scan(doc.get());
    return orvobench::PeakResidentKiB() - before;
}

void FindAbsent(RFile *doc)
{
    RFindFilePage page(doc);
    RFind find;
    RFindSettings s(0);
    s.MatchCase = 1;
    s.AllowWrapping = 0;
    find.SetupFind(&page, s, QStringLiteral("4f 72 76 6f 20 61 62 73 65 6e 74 20 6e 65 65 64"),
                   nullptr, 0, FIND_HEX, 0, 1, 0, 0);
    Rint64 position = 0, length = 0;
    if (find.FindNext(1, position, length) != R_NOT_FOUND)
        std::printf("# the absent string was found\n");
}

void Checksum(RFile *doc)
{
    RFileByteSource source(doc);
    RChecksum c;
    c.Calculate(1u << CHECKSUM_ALG_SHA256, &source, 0, doc->Size(), QString(), 0);
}

void Histogram(RFile *doc)
{
    RFileByteSource source(doc);
    RHistogram h;
    h.Calculate(&source, 0, doc->Size(), 1, "256", "0", "255", 0, 0, 0, 1, 0, 0, 0);
}

void Compare(RFile *doc)
{
    // Against a second document on the same file: the whole length is read
    // on both sides.
    std::unique_ptr<RFile> other(NewFileObject(RFile::KindDocument, 0));
    other->Open(doc->Name(), true);
    RFileByteSource a(doc), b(other.get());
    RCompare c;
    c.CompareFiles(COMPARE_SIMPLE, &a, &b, 0, doc->Size(), 0, other->Size(), 10000, 8, 512, 0, 0);
}

int ScanMemoryBench()
{
    orvobench::SearchBenchInit();
    RSwapFile *swap = RSwapFile::Get();
    const Rint64 savedLimit = swap->MemoryLimit();
    swap->SetMemoryLimit(Rint64(16) << 30);
    const QString small = WriteRandom(QStringLiteral("scan1m.bin"), kMiB);
    const QString large = WriteRandom(QStringLiteral("scan1g.bin"), 1024 * kMiB);
    if (small.isEmpty() || large.isEmpty()) {
        std::printf("# could not write the scanned files\n");
        swap->SetMemoryLimit(savedLimit);
        return 1;
    }
    int failed = 0;
    const struct
    {
        const char *name;
        void (*scan)(RFile *);
    } scans[] = {{"find_absent_1gib_rss_growth", FindAbsent},
                 {"checksum_1gib_rss_growth", Checksum},
                 {"histogram_1gib_rss_growth", Histogram},
                 {"compare_1gib_rss_growth", Compare}};
    for (const auto &s : scans) {
        const long base = Growth(small, s.scan);
        const long ours = Growth(large, s.scan);
        orvobench::Report(s.name, ours / 1024.0, base / 1024.0, "MB");
        failed += ours > kBarKiB;
    }
    std::printf("BENCH scan_1gib_rss_growth_bar limit=%ldMB\n", kBarKiB / 1024);
    QFile::remove(small);
    QFile::remove(large);
    swap->SetMemoryLimit(savedLimit);
    return failed ? 1 : 0;
}

} // namespace

ORVO_BENCH(ScanMemoryBench);
