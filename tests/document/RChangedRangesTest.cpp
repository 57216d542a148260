// The chunked changed-ranges set against a plain RRangeList given the same
// operations, in the set alone and in a document under random edits; and
// undo trimming of a step longer than the record limit.
#include "document/RChangedRanges.h"
#include "DocTestUtil.h"
#include "base/containers/RRangeList.h"
#include "document/RUndoLog.h"

#include <gtest/gtest.h>

#include <vector>

using namespace doctest;

namespace {

// Empty string when equal, else the first difference.
std::string RangesDiffer(const RRangeList &got, const RRangeList &want)
{
    if (got.GetCount() != want.GetCount())
        return "count " + std::to_string(got.GetCount()) + " vs " + std::to_string(want.GetCount());
    for (int i = 0; i < got.GetCount(); ++i) {
        const RRangeItem *a = got.GetItem(i), *b = want.GetItem(i);
        if (a->start != b->start || a->length != b->length || !(a->colors == b->colors))
            return "range " + std::to_string(i) + ": " + std::to_string(a->start) + "+" +
                   std::to_string(a->length) + " vs " + std::to_string(b->start) + "+" +
                   std::to_string(b->length);
    }
    return std::string();
}

std::string SetDiffers(const RChangedRangeSet &set, const RRangeList &want)
{
    RRangeList copy;
    uint64_t version = 0;
    set.CopyTo(copy, version);
    if (set.Count() != want.GetCount())
        return "Count() " + std::to_string(set.Count());
    return RangesDiffer(copy, want);
}

} // namespace

TEST(RChangedRangeSet, RandomOperationsMatchThePlainList)
{
    // Enough ranges that the set splits into many chunks, small steps so
    // that ranges touch, merge and split often.
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        RChangedRangeSet set;
        RRangeList ref;
        std::mt19937 rng(seed);
        const RColor colors[2] = {RColor(0x0000C0, -1), RColor(0x00C000, 0x101010)};
        Rint64 space = 200000;
        for (int op = 0; op < 30000; ++op) {
            const Rint64 p = Rint64(rng() % uint32_t(space));
            // Drawn in a fixed order: operands of one expression are not.
            const uint32_t draw = rng();
            const Rint64 n = 1 + Rint64(draw % (rng() % 16 == 0 ? 3000 : 12));
            switch (rng() % 10) {
            case 0:
            case 1:
            case 2:
            case 3: {
                const RColor &c = colors[rng() % 2];
                set.Add(p, n, c);
                ref.Add(p, n, c);
                break;
            }
            case 4:
                set.Remove(p, n);
                ref.Remove(p, n);
                break;
            case 5:
            case 6:
                set.ShiftForInsert(p, n);
                ref.ShiftForInsert(p, n);
                space += n;
                break;
            case 7:
                set.ShiftForDelete(p, n);
                ref.ShiftForDelete(p, n);
                space = std::max<Rint64>(space - n, 1000);
                break;
            default: {
                // What undo does: save a stretch's colouring, paste it back
                // elsewhere.
                RRangeList saved, savedRef;
                set.CopyRange(p, n, saved);
                ref.CopyRange(p, n, savedRef);
                ASSERT_EQ(RangesDiffer(saved, savedRef), "") << "CopyRange at op " << op;
                const Rint64 q = Rint64(rng() % uint32_t(space));
                set.PasteRanges(q, n, savedRef);
                ref.PasteRanges(q, n, savedRef);
                break;
            }
            }
            const Rint64 probe = Rint64(rng() % uint32_t(space));
            ASSERT_EQ(set.Contains(probe), ref.Contains(probe)) << "op " << op;
            if (op % 500 == 0)
                ASSERT_EQ(SetDiffers(set, ref), "") << "op " << op;
        }
        EXPECT_GT(ref.GetCount(), 3000);
        EXPECT_EQ(SetDiffers(set, ref), "");
        set.Clear();
        EXPECT_EQ(set.Count(), 0);
        EXPECT_FALSE(set.Contains(0));
    }
}

TEST(RChangedRangeSet, ForwardSweepMatchesThePlainList)
{
    // What replace all does: copy a hit's colouring, then mark it, going
    // forward; hits past the last range, touching it or overlapping it.
    RChangedRangeSet set;
    RRangeList ref;
    std::mt19937 rng(7);
    const RColor colors[2] = {RColor(0x0000C0, -1), RColor(0x00C000, 0x101010)};
    Rint64 p = 5;
    for (int hit = 0; hit < 5000; ++hit) {
        const Rint64 n = 1 + Rint64(rng() % 6);
        RRangeList saved, savedRef;
        set.CopyRange(p, n, saved);
        ref.CopyRange(p, n, savedRef);
        ASSERT_EQ(RangesDiffer(saved, savedRef), "") << "hit " << hit;
        const RColor &c = colors[rng() % 8 == 0 ? 1 : 0];
        set.Add(p, n, c);
        ref.Add(p, n, c);
        const Rint64 gaps[4] = {-1, 0, 1, 9};
        p = std::max<Rint64>(0, p + n + gaps[rng() % 4]);
    }
    ASSERT_EQ(SetDiffers(set, ref), "");
    EXPECT_GT(ref.GetCount(), 2000); // several chunks
    // The appended chunks take later edits anywhere.
    for (int op = 0; op < 2000; ++op) {
        const Rint64 q = Rint64(rng() % uint32_t(p + 10));
        const Rint64 n = 1 + Rint64(rng() % 20);
        if (op % 2) {
            set.ShiftForInsert(q, n);
            ref.ShiftForInsert(q, n);
        } else {
            set.Remove(q, n);
            ref.Remove(q, n);
        }
        ASSERT_EQ(set.Contains(q), ref.Contains(q)) << "op " << op;
    }
    EXPECT_EQ(SetDiffers(set, ref), "");
}

TEST(RChangedRangeSet, RunsAddedInBatchesMatchThePlainList)
{
    // What an overwrite of many runs does: runs of one length at ascending
    // positions, a batch at a time; a batch may start before the last range
    // (touching, overlapping) and fill many chunks.
    for (uint32_t seed : {11u, 12u}) {
        SCOPED_TRACE(seed);
        RChangedRangeSet set;
        RRangeList ref;
        std::mt19937 rng(seed);
        const RColor c(0x0000C0, -1);
        Rint64 p = 3;
        for (int batch = 0; batch < 60; ++batch) {
            const Rint64 n = 1 + Rint64(rng() % 5);
            const size_t count = 1 + rng() % 400;
            if (rng() % 4 == 0)
                p = std::max<Rint64>(0, p - Rint64(rng() % 3000));
            std::vector<Rint64> runs;
            for (size_t i = 0; i < count; ++i) {
                runs.push_back(p);
                p += n + Rint64(rng() % 3 == 0 ? 0 : rng() % 40);
            }
            set.AddRuns(runs.data(), runs.size(), n, c);
            for (Rint64 r : runs)
                ref.Add(r, n, c);
            ASSERT_EQ(SetDiffers(set, ref), "") << "batch " << batch;
        }
        EXPECT_GT(ref.GetCount(), 3000); // several chunks
        for (int op = 0; op < 2000; ++op) {
            const Rint64 q = Rint64(rng() % uint32_t(p + 10));
            const Rint64 n = 1 + Rint64(rng() % 20);
            if (op % 3 == 0) {
                set.ShiftForInsert(q, n);
                ref.ShiftForInsert(q, n);
            } else if (op % 3 == 1) {
                set.ShiftForDelete(q, n);
                ref.ShiftForDelete(q, n);
            } else {
                set.Add(q, n, c);
                ref.Add(q, n, c);
            }
            ASSERT_EQ(set.Contains(q), ref.Contains(q)) << "op " << op;
        }
        EXPECT_EQ(SetDiffers(set, ref), "");
    }
}

TEST(RChangedRangeSet, DocumentEditsGiveTheRangesOfPlainShifts)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    const std::vector<uint8_t> original = RandomBytes(300000, 21);
    const QString path = dir.path() + "/ranges.bin";
    WriteFile(path, original);
    auto doc = OpenDoc(path);
    RRangeList *view = doc->ChangedRanges();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetCount(), 0);

    // The reference follows each edit as the document did with a plain list.
    RRangeList ref;
    const RColor c = RChangedRanges::ChangedBytesColor();
    std::mt19937 rng(5);
    for (int i = 0; i < 4000; ++i) {
        const Rint64 size = doc->Size();
        const Rint64 p = Rint64(rng() % uint64_t(size));
        const Rint64 n = 1 + Rint64(rng() % 40);
        std::vector<uint8_t> bytes = RandomBytes(size_t(n), uint32_t(i));
        switch (rng() % 3) {
        case 0:
            doc->InsertBytes(p, n, bytes.data(), -1, RFile::UndoSingle);
            ref.ShiftForInsert(p, n);
            ref.Add(p, n, c);
            break;
        case 1: {
            const Rint64 m = std::min(n, size - p);
            doc->DeleteBytes(p, m, RFile::UndoSingle);
            ref.ShiftForDelete(p, m);
            break;
        }
        default: {
            const Rint64 m = std::min(n, size - p);
            doc->OverwriteBytes(p, m, bytes.data(), -1, RFile::UndoSingle);
            ref.Add(p, m, c);
            break;
        }
        }
        if (i % 250 == 0)
            ASSERT_EQ(RangesDiffer(*doc->ChangedRanges(), ref), "") << "edit " << i;
    }
    EXPECT_EQ(doc->ChangedRanges(), view); // the same list, brought up to date
    EXPECT_GT(ref.GetCount(), 1000);
    EXPECT_EQ(RangesDiffer(*doc->ChangedRanges(), ref), "");

    // Undo of everything puts the bytes back and leaves no changed range.
    while (doc->UndoLog()->Undo())
        ;
    EXPECT_TRUE(ReadAll(doc.get()) == original);
    EXPECT_EQ(doc->ChangedRanges()->GetCount(), 0);
}

TEST(RUndoLog, StepLongerThanTheLimitIsKeptWholeAndUndoneWhole)
{
    SwapGuard swap;
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    UndoLimitGuard limit(100);
    const std::vector<uint8_t> start = RandomBytes(64, 4);
    doc->InsertBytes(0, 64, start.data(), -1, RFile::UndoNone);
    uint8_t x = 7;
    for (int i = 0; i < 5; ++i)
        doc->OverwriteBytes(i, 1, &x, -1, RFile::UndoSingle);
    const std::vector<uint8_t> beforeStep = ReadAll(doc.get());

    // 2000 records of one open step: past the limit the older single steps
    // go, the step itself stays whole however far past it grows.
    for (int i = 0; i < 2000; ++i) {
        doc->InsertBytes((i * 37) % doc->Size(), 1, &x, -1, RFile::UndoCompound);
        const int expected = 5 + i + 1 <= 100 ? 5 + i + 1 : i + 1;
        ASSERT_EQ(doc->UndoLog()->UndoCount(), expected) << "record " << i;
    }
    doc->CommitEdit(-1);
    EXPECT_EQ(doc->UndoLog()->Undo(), 1);
    EXPECT_TRUE(ReadAll(doc.get()) == beforeStep);
    EXPECT_EQ(doc->UndoLog()->Undo(), 0);
    EXPECT_EQ(doc->UndoLog()->Redo(), 1);
    EXPECT_EQ(doc->Size(), 64 + 2000);

    // Once a newer step starts, the long one is past the cut and goes whole.
    doc->OverwriteBytes(0, 1, &x, -1, RFile::UndoSingle);
    EXPECT_LE(doc->UndoLog()->UndoCount(), 100);
    EXPECT_EQ(doc->UndoLog()->Undo(), 1);
    EXPECT_EQ(doc->UndoLog()->Undo(), 0);
    EXPECT_EQ(doc->Size(), 64 + 2000);
}
