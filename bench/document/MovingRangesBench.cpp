// Keystrokes in a document that moves 10^5 registered ranges with its bytes
// against the same keystrokes in one with none: one-byte inserts and
// deletes typed at one place in the middle, then scattered over the file;
// and the set against a plain walk over as many positions.
#include "document/RFile.h"
#include "document/RMovingRanges.h"

#include "Bench.h"

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr Rint64 kDocSize = 1 << 20;
constexpr int kRanges = 100000;
constexpr int kKeys = 100000;

std::unique_ptr<RFile> MakeDoc(int ranges)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->New(QStringLiteral("Untitled1"), false);
    std::vector<uint8_t> bytes(size_t(kDocSize), 'a');
    doc->InsertBytes(0, kDocSize, bytes.data(), -1, RFile::UndoNone);
    RMovingRanges *set = doc->AddMovingRanges();
    const Rint64 step = kDocSize / (ranges ? ranges : 1);
    for (int i = 0; i < ranges; ++i) {
        // Find hits and bookmarks: short ranges and points all over.
        if (i % 2)
            set->AddRange(i * step, i * step + 4,
                          RMovingRanges::StartMovesOnInsert | RMovingRanges::RemoveWhenTouched);
        else
            set->AddPoint(i * step, RMovingRanges::StartMovesOnInsert |
                                        RMovingRanges::RemoveWhenTouched |
                                        RMovingRanges::CoverAtStart);
    }
    return doc;
}

// walkAll: the same positions kept in a plain vector beside the document
// and shifted by a walk over all of them, as an owner shifting by hand does.
double Typing(int ranges, bool scattered, bool walkAll = false)
{
    std::unique_ptr<RFile> doc = MakeDoc(walkAll ? 0 : ranges);
    std::vector<Rint64> plain;
    if (walkAll)
        for (int i = 0; i < ranges; ++i)
            plain.push_back(i * (kDocSize / ranges));
    std::mt19937 rng(7);
    const uint8_t key = 'k';
    return orvobench::Time(
        [&] {
            Rint64 at = kDocSize / 2;
            for (int i = 0; i < kKeys; ++i) {
                if (scattered)
                    at = Rint64(rng() % uint64_t(doc->Size()));
                doc->InsertBytes(at, 1, &key, -1, RFile::UndoNone);
                for (Rint64 &x : plain)
                    x += x > at;
                if (i % 4 == 3) { // a backspace now and then
                    doc->DeleteBytes(at, 1, RFile::UndoNone);
                    for (Rint64 &x : plain)
                        x -= x > at;
                } else {
                    ++at;
                }
            }
        },
        walkAll ? 1 : 3); // the walk takes seconds: once is plenty
}

int DocumentMovingRangesBench()
{
    for (bool scattered : {false, true}) {
        const double base = Typing(0, scattered);
        const double ours = Typing(kRanges, scattered);
        orvobench::Report(scattered ? "keystroke_1e5_moving_ranges_scattered_time"
                                    : "keystroke_1e5_moving_ranges_time",
                          ours, base, "s");
    }
    // Against shifting the same count of positions by a walk.
    orvobench::Report("keystroke_1e5_moving_ranges_vs_walk_time", Typing(kRanges, true),
                      Typing(kRanges, true, true), "s");
    return 0;
}

} // namespace

ORVO_BENCH(DocumentMovingRangesBench);
