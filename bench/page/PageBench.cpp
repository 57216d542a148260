// Document page: opening a huge file, the warm byte and colour feed, and
// one cache refill against many find results.
#include "Bench.h"
#include "BenchWidgets.h"

#include "base/containers/RRangeList.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RCharSetRecord.h"
#include "config/records/RHighlight.h"
#include "document/RFile.h"
#include "document/RSwapFile.h"
#include "editor/REditOrvo.h"
#include "page/TFormEdit.h"
#include "search/RFindRanges.h"

#include <QFile>
#include <QInputDevice>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct PageBenchSettings
{
    PageBenchSettings()
    {
        orvobench::WidgetApp();
        if (!gConfig)
            CreateSettings();
        if (gConfig->CharSets.Count == 0)
            AppendDefaultCharSets(&gConfig->CharSets);
        // The memory the settings give documents, as the main window sets it
        // at start-up; the built-in floor would evict a 64 MiB file on every
        // pass and time the disk cache instead of the feed.
        RSwapFile::Get()->UpdateMemoryLimit();
    }
};

std::unique_ptr<RFile> OpenPath(const QString &path)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    if (doc->Open(path, true) != 0)
        return nullptr;
    return doc;
}

QString MakeFile(const QTemporaryDir &dir, const char *name, qint64 size, bool sparse)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    if (sparse) {
        f.resize(size);
    } else {
        std::vector<char> chunk(1 << 20);
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = char(i * 7);
        for (qint64 done = 0; done < size; done += qint64(chunk.size()))
            f.write(chunk.data(), qint64(std::min<qint64>(qint64(chunk.size()), size - done)));
    }
    return path;
}

std::unique_ptr<RFileInterface> HexInterface(int bytesPerRow)
{
    auto fi = std::make_unique<RFileInterface>();
    fi->id = 1;
    fi->textMode = 0;
    fi->bytesPerLine = bytesPerRow;
    fi->miniMapShown = 0;
    return fi;
}

// A page on a document with its interface applied.
void SetUpPage(TFormEdit &page, RFile *doc, RFileInterface *fi)
{
    page.SetFile(doc);
    page.SetInterface(fi, false);
    page.ApplyInterface(false);
}

// A find result set of one file for a page.
RFindRanges *FindSet(TFormEdit &page, qint64 size)
{
    RFindRanges *find = page.GetFindRanges();
    find->AddFile(0, QStringLiteral("f"), QStringLiteral("x"), size, 0, QString(), 0, 1, 0, 0);
    return find;
}

// A page as the main window makes it, bound and its first screen fed.
void OpenAndFeed(RFile *doc, RFileInterface *fi)
{
    TFormEdit page;
    page.resize(1200, 800);
    SetUpPage(page, doc, fi);
    doc->AddView(&page);
    page.BindDocument();
    uchar data[32];
    int32_t fore[32], back[32];
    for (int row = 0; row < 64; ++row)
        page.EditorGetHexData(Ruint64(row) * 32, 32, data, fore, back);
    orvobench::Keep(data);
    doc->RemoveView(&page);
}

int OpenHugeVsSmall()
{
    PageBenchSettings settings;
    QTemporaryDir dir;
    const QString huge = MakeFile(dir, "huge.bin", qint64(10) << 30, true);
    const QString small = MakeFile(dir, "small.bin", 1 << 20, false);
    auto fi = HexInterface(32);
    auto [ours, base] = orvobench::BestOfPairs(
        [&] {
            auto doc = OpenPath(huge);
            OpenAndFeed(doc.get(), fi.get());
        },
        [&] {
            auto doc = OpenPath(small);
            OpenAndFeed(doc.get(), fi.get());
        });
    orvobench::Report("page_open_10gib_vs_1mib", ours * 1e3, base * 1e3, "ms");
    return 0;
}

// 64 MiB fed as 32-byte rows; the baseline copies the same bytes.
int WarmFeed()
{
    PageBenchSettings settings;
    QTemporaryDir dir;
    constexpr qint64 kSize = qint64(64) << 20;
    auto doc = OpenPath(MakeFile(dir, "feed.bin", kSize, false));
    auto fi = HexInterface(32);
    TFormEdit page;
    SetUpPage(page, doc.get(), fi.get());
    doc->AddView(&page);
    page.BindDocument();
    RFindRanges *find = FindSet(page, kSize);
    for (qint64 i = 0; i < 10000; ++i)
        find->AddHit(i * (kSize / 10000), 4, RColor(-1, 0x00FFFF), nullptr);
    RHighlight rule;
    rule.AddEntry(QStringLiteral("0x41"), RColor(-1, 0x00CC00));
    rule.SetCustomColor(1, RColor(-1, 0x00CC00));
    page.enabledRules = {&rule};
    page.bookmarkColors = std::make_unique<RRangeList>(RRangeList::NoText);
    for (qint64 i = 0; i < 1000; ++i)
        page.bookmarkColors->Add(i * (kSize / 1000) + 7, 16, RColor(-1, 0xFF8800));

    std::vector<uchar> source(size_t(kSize), 0x5A);
    std::vector<uchar> target(static_cast<size_t>(kSize), 0);
    uchar data[32];
    int32_t fore[32], back[32];
    auto feed = [&](bool colors) {
        page.On_InvalidateAll(0);
        for (qint64 pos = 0; pos < kSize; pos += 32)
            page.EditorGetHexData(Ruint64(pos), 32, data, colors ? fore : nullptr,
                                  colors ? back : nullptr);
        orvobench::Keep(data);
    };
    auto copy = [&] {
        for (qint64 pos = 0; pos < kSize; pos += 32)
            std::memcpy(target.data() + pos, source.data() + pos, 32);
        orvobench::Keep(target);
    };
    feed(true); // warm: every piece resident
    auto [colored, base1] = orvobench::BestOfPairs([&] { feed(true); }, copy, 3);
    auto [plain, base2] = orvobench::BestOfPairs([&] { feed(false); }, copy, 3);
    // Throughput against memcpy is base / ours: the bars are 0.05 and 0.25.
    orvobench::Report("page_feed_64mib_colors_vs_memcpy", colored * 1e3, base1 * 1e3, "ms");
    orvobench::Report("page_feed_64mib_plain_vs_memcpy", plain * 1e3, base2 * 1e3, "ms");
    doc->RemoveView(&page);
    return 0;
}

// The refilled windows lie in the second half of the file. The sparse set
// has 10^3 hits spread evenly; the large set has the same hits and 999,000
// more packed into the first half, so both colour the same bytes and only
// the size of the list differs. A dense set with 10^6 hits spread evenly
// (128 of them in every window) is reported beside it.
int RefillManyFindRanges()
{
    PageBenchSettings settings;
    QTemporaryDir dir;
    constexpr qint64 kSize = qint64(16) << 20;
    auto doc = OpenPath(MakeFile(dir, "find.bin", kSize, false));
    auto fi = HexInterface(32);
    auto makePage = [&](int spread, int packed) {
        auto page = std::make_unique<TFormEdit>();
        SetUpPage(*page, doc.get(), fi.get());
        RFindRanges *find = FindSet(*page, kSize);
        for (qint64 i = 0; i < packed; ++i)
            find->AddHit(i * 8, 2, RColor(-1, 0x00FFFF), nullptr);
        const qint64 step = kSize / spread;
        for (qint64 i = 0; i < spread; ++i)
            if (i * step >= packed * 8)
                find->AddHit(i * step, 2, RColor(-1, 0x00FFFF), nullptr);
        return page;
    };
    auto many = makePage(1000, 999000);
    auto few = makePage(1000, 0);
    auto dense = makePage(1000000, 0);
    uchar data[32];
    int32_t fore[32], back[32];
    auto refill = [&](TFormEdit *page) {
        for (int i = 0; i < 200; ++i) {
            page->On_InvalidateAll(0);
            page->EditorGetHexData(Ruint64(kSize / 2 + i * 4096), 32, data, fore, back);
        }
        orvobench::Keep(fore);
    };
    // Best of 25: one round takes a fraction of a millisecond, and on a
    // busy machine seven of them seldom hold one uninterrupted run of each.
    constexpr int kRounds = 25;
    auto [ours, base] = orvobench::BestOfPairs([&] { refill(many.get()); },
                                               [&] { refill(few.get()); }, kRounds);
    orvobench::Report("page_refill_1e6_vs_1e3_find_ranges", ours * 1e6 / 200, base * 1e6 / 200,
                      "us");
    auto [denseTime, base2] = orvobench::BestOfPairs([&] { refill(dense.get()); },
                                                     [&] { refill(few.get()); }, kRounds);
    orvobench::Report("page_refill_dense_1e6_vs_1e3_find_ranges", denseTime * 1e6 / 200,
                      base2 * 1e6 / 200, "us");
    return 0;
}

} // namespace

ORVO_BENCH(OpenHugeVsSmall);
ORVO_BENCH(WarmFeed);
ORVO_BENCH(RefillManyFindRanges);
