// Find hits that move with the document: keystrokes in a document with 10^5
// hits against the same keystrokes with the hits kept in a plain range list
// shifted by hand (as they were), and a replace all that changes the length
// with its hits following the document against one whose hits stay put.
#include "base/containers/RRangeList.h"
#include "document/RDocumentView.h"
#include "document/RFile.h"
#include "search/RFind.h"
#include "search/RFindRanges.h"

#include "Bench.h"
#include "BenchSettings.h"
#include "SearchBenchSetup.h"


#include <memory>
#include <random>
#include <vector>

namespace {

constexpr Rint64 kDocSize = 1 << 20;
constexpr int kHits = 100000;
constexpr int kKeys = 100000;

std::unique_ptr<RFile> MakeDoc(Rint64 size, char fill)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->New(QStringLiteral("Untitled1"), false);
    const std::vector<uint8_t> bytes(static_cast<size_t>(size), static_cast<uint8_t>(fill));
    doc->InsertBytes(0, size, bytes.data(), -1, RFile::UndoNone);
    return doc;
}

// What the page did on each edit: the hand shift of its hit list (old), or
// dropping the hits a delete removed from the set (now).
class PageEditFollower : public RDocumentView
{
public:
    RChangeRepaint OnDocumentChanged(RChangeKind kind, Rint64 start, Rint64 length) override
    {
        if (handShifted) {
            // A hit gone took the rows of the results with it.
            if (kind == RFile::ChangeDelete && handShifted->ShiftForDelete(start, length, true, false))
                rows->UpdateIndex();
            else if (kind == RFile::ChangeInsert)
                handShifted->ShiftForInsert(start, length);
        } else if (following && kind == RFile::ChangeDelete) {
            following->TakeRemovedHits();
        }
        return RChangeRepaint::Range;
    }
    RRangeList *handShifted = nullptr;
    RFindRanges *rows = nullptr; // whose rows list the hand-shifted hits
    RFindRanges *following = nullptr;
};

double Typing(bool moving, bool scattered)
{
    std::unique_ptr<RFile> doc = MakeDoc(kDocSize, 'a');
    RFindRanges set;
    RRangeList plain(RRangeList::OwnedText);
    PageEditFollower page;
    const Rint64 step = kDocSize / kHits;
    if (moving) {
        set.FollowDocument(doc.get());
        set.AddFile(0, QStringLiteral("f"), QStringLiteral("x"), kDocSize, 0, QString(), 1, 1, 0, 0);
        for (int i = 0; i < kHits; ++i)
            set.AddHit(i * step, 4, RColor(-1, 0xFFFF), nullptr);
        set.UpdateIndex();
        page.following = &set;
    } else {
        // The rows a hit list of this size had, rebuilt as they were when
        // an edit took a hit.
        set.AddFile(0, QStringLiteral("f"), QStringLiteral("x"), kDocSize, 0, QString(), 1, 1, 0, 0);
        for (int i = 0; i < kHits; ++i) {
            plain.AddAt(i * step, 4, RColor(-1, 0xFFFF));
            set.AddHit(i * step, 4, RColor(-1, 0xFFFF), nullptr);
        }
        set.UpdateIndex();
        page.handShifted = &plain;
        page.rows = &set;
    }
    doc->AddView(&page);
    std::mt19937 rng(7);
    const uint8_t key = 'k';
    const double t = orvobench::Time(
        [&] {
            Rint64 at = kDocSize / 2 + 1;
            for (int i = 0; i < kKeys; ++i) {
                if (scattered)
                    at = Rint64(rng() % uint64_t(doc->Size()));
                doc->InsertBytes(at, 1, &key, -1, RFile::UndoNone);
                if (i % 4 == 3) // a backspace now and then
                    doc->DeleteBytes(at, 1, RFile::UndoNone);
                else
                    ++at;
            }
        },
        1);
    doc->RemoveView(&page);
    return t;
}

// 10^5 matches of "QQQQ" replaced with "RR": every replace is a delete and
// an insert the hits recorded so far must follow.
double ReplaceAll(bool following)
{
    constexpr int kMatches = 100000;
    std::unique_ptr<RFile> doc = MakeDoc(Rint64(kMatches) * 64, 'a');
    for (int k = 0; k < kMatches; ++k)
        doc->OverwriteBytes(Rint64(k) * 64 + 17, 4, "QQQQ", -1, RFile::UndoNone);
    orvobench::QuadReplace replace(doc.get(), QStringLiteral("RR"));
    RFindRanges set;
    PageEditFollower view;
    if (following) {
        set.FollowDocument(doc.get());
        view.following = &set;
        doc->AddView(&view);
    }
    Rint64 pos = 0, last = 0;
    int limit = 0, count = 0;
    const double t = orvobench::Time(
        [&] { count = replace.find.ReplaceAll(&set, pos, &last, false, &limit); }, 1);
    if (count != kMatches || set.GetTotalCount() != kMatches)
        std::printf("# unexpected replacement count %d, %lld hits\n", count,
                    (long long)set.GetTotalCount());
    if (following)
        doc->RemoveView(&view);
    return t;
}

// The colours of a window of a document with 10^6 hits (128 per 2 KiB),
// from the hits' set against the same hits in a plain range list.
int FindHitsPaintBench()
{
    orvobench::SearchBenchInit();
    constexpr Rint64 kSize = Rint64(16) << 20;
    constexpr int kDense = 1000000;
    std::unique_ptr<RFile> doc = MakeDoc(kSize, 'a');
    RFindRanges set;
    set.FollowDocument(doc.get());
    set.AddFile(0, QStringLiteral("f"), QStringLiteral("x"), kSize, 0, QString(), 1, 1, 0, 0);
    RRangeList plain(RRangeList::OwnedText);
    const Rint64 step = kSize / kDense;
    for (int i = 0; i < kDense; ++i) {
        set.AddHit(i * step, 2, RColor(-1, 0x00FFFF), nullptr);
        plain.AddAt(i * step, 2, RColor(-1, 0x00FFFF));
    }
    constexpr int kWindow = 2048;
    std::vector<RColor> colors(kWindow);
    auto paint = [&](auto &&get) {
        for (int r = 0; r < 2000; ++r)
            get(kSize / 2 + Rint64(r) * 4096, kWindow, colors.data());
        orvobench::Keep(colors);
    };
    const double ours = orvobench::Time(
        [&] { paint([&](Rint64 a, int n, RColor *c) { set.GetColors(a, n, c); }); }, 7);
    const double base = orvobench::Time(
        [&] { paint([&](Rint64 a, int n, RColor *c) { plain.GetColors(a, n, c); }); }, 7);
    orvobench::Report("find_hits_paint_1e6_vs_range_list", ours * 1e6 / 2000, base * 1e6 / 2000,
                      "us");
    return 0;
}

// What a find all pays to keep 10^6 hits, appended a window at a time:
// the hits' own set against the plain range list they were kept in.
int FindHitsAppendBench()
{
    orvobench::SearchBenchInit();
    constexpr int kCount = 1000000;
    std::vector<RRangeItem> batch(256);
    auto fill = [&](auto &&append) {
        for (int done = 0; done < kCount; done += int(batch.size())) {
            for (size_t k = 0; k < batch.size(); ++k)
                batch[k] = RRangeItem{Rint64(done + int(k)) * 1073, 4, RColor(-1, 0xFFFF), nullptr};
            append(batch.data(), int(batch.size()));
        }
    };
    const double ours = orvobench::Time([&] {
        RFindHitList hits;
        fill([&](const RRangeItem *items, int n) { hits.AppendItems(items, n); });
        orvobench::Keep(hits.GetCount());
    });
    const double base = orvobench::Time([&] {
        RRangeList plain(RRangeList::OwnedText);
        fill([&](const RRangeItem *items, int n) { plain.AppendItems(items, n); });
        orvobench::Keep(plain.GetCount());
    });
    orvobench::Report("find_hits_append_1e6_vs_range_list", ours * 1e3, base * 1e3, "ms");
    // What the kept hits hold on the heap.
    size_t start = orvobench::HeapInUse();
    RFindHitList hits;
    fill([&](const RRangeItem *items, int n) { hits.AppendItems(items, n); });
    const double oursBytes = double(orvobench::HeapInUse() - start) / kCount;
    start = orvobench::HeapInUse();
    RRangeList plain(RRangeList::OwnedText);
    fill([&](const RRangeItem *items, int n) { plain.AppendItems(items, n); });
    const double baseBytes = double(orvobench::HeapInUse() - start) / kCount;
    orvobench::Report("find_hits_append_1e6_bytes_per_hit", oursBytes, baseBytes, "B");
    return 0;
}

int FindHitsKeystrokeBench()
{
    orvobench::SearchBenchInit();
    for (bool scattered : {false, true}) {
        const double base = Typing(false, scattered);
        const double ours = Typing(true, scattered);
        orvobench::Report(scattered ? "keystroke_1e5_find_hits_scattered_vs_hand_shift"
                                    : "keystroke_1e5_find_hits_vs_hand_shift",
                          ours, base, "s");
    }
    return 0;
}

int FindHitsReplaceAllBench()
{
    orvobench::SearchBenchInit();
    const double base = ReplaceAll(false);
    const double ours = ReplaceAll(true);
    orvobench::Report("replace_all_1e5_shorter_following_vs_unmoved_hits", ours, base, "s");
    return 0;
}

} // namespace

ORVO_BENCH(FindHitsPaintBench);
ORVO_BENCH(FindHitsAppendBench);
ORVO_BENCH(FindHitsKeystrokeBench);
ORVO_BENCH(FindHitsReplaceAllBench);
