// Finished comparisons: lookup, colours, sort index and edit tracking.
#include "analysis/RCompare.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Plain copy of a record's type and two ranges, so whole record lists can be compared with
// EXPECT_EQ and printed when they differ.
struct R
{
    int type;
    Rint64 startA, sizeA, startB, sizeB;
    bool operator==(const R &o) const
    {
        return type == o.type && startA == o.startA && sizeA == o.sizeA && startB == o.startB &&
               sizeB == o.sizeB;
    }
};

// Prints a record as, for example, "D(50+1,50+1)". The letter is picked by indexing with the type
// value, so the type must be 0 to 3.
std::ostream &operator<<(std::ostream &os, const R &r)
{
    static const char *names[] = {"M", "D", "A", "B"};
    return os << names[r.type] << "(" << r.startA << "+" << r.sizeA << "," << r.startB << "+"
              << r.sizeB << ")";
}

// A record at the end of the list, as a finished comparison leaves it.
void AddRecord(RCompare &c, const RCompareRecord &record)
{
    // Creates the list the first time a record is added to a comparison that has none yet.
    if (!c.records)
        c.records = new RList();
    // Appends a heap copy of the record, so the caller's record can be a temporary.
    c.records->Append(new RCompareRecord(record));
}

// Replaces the records with the given list and sets sizeA and sizeB to where the last record ends.
// The list must therefore start at 0 and be contiguous. For example, {M,0,100,0,100} gives 100 and
// 100, and an empty list leaves both at 0.
void Load(RCompare &c, std::initializer_list<R> list)
{
    // Several tests reload the same comparison, so the records from the previous Load must be
    // dropped first.
    c.Clear();
    Rint64 a = 0, b = 0;
    for (const R &r : list) {
        // RCompareRecord takes the type last, unlike R, so the fields are reordered here.
        RCompareRecord rec{r.startA, r.sizeA, r.startB, r.sizeB, r.type};
        AddRecord(c, rec);
        a = r.startA + r.sizeA;
        b = r.startB + r.sizeB;
    }
    c.sizeA = a;
    c.sizeB = b;
}

// Snapshot of the current records in the comparable form, read in list order.
std::vector<R> Get(const RCompare &c)
{
    std::vector<R> out;
    for (int i = 0; i < c.GetRecordCount(); ++i) {
        const RCompareRecord *r = c.GetRecord(i);
        out.push_back({r->type, r->startA, r->sizeA, r->startB, r->sizeB});
    }
    return out;
}

// The two documents' side of an edit: their moving sets move the records'
// starts, then the comparison mends the records the edit reached.
struct Documents
{
    // Both moving sets lock this one recursive mutex, so the two sides share a single lock.
    std::recursive_mutex mutex;
    RMovingRanges sets[2] = {RMovingRanges(&mutex), RMovingRanges(&mutex)};

    // Registers set 0 for side A and set 1 for side B. Each freshly loaded list is followed again
    // before it is edited.
    void Follow(RCompare &c)
    {
        c.Track(0, &sets[0]);
        c.Track(1, &sets[1]);
    }
    // The set is shifted before OnInsert is called, so the comparison sees record starts that have
    // already moved past the insertion.
    bool Insert(RCompare &c, Rint64 p, Rint64 n, int side, Rint64 *rs, Rint64 *rn)
    {
        sets[side].ShiftForInsert(p, n);
        return c.OnInsert(p, n, side, rs, rn);
    }
    bool Delete(RCompare &c, Rint64 p, Rint64 n, int side, Rint64 *rs, Rint64 *rn)
    {
        sets[side].ShiftForDelete(p, n);
        return c.OnDelete(p, n, side, rs, rn);
    }
};

} // namespace

TEST(CompareRecords, OverwriteInsideAMatch)
{
    RCompare c;
    Load(c, {{COMPARE_MATCH, 0, 100, 0, 100}});
    Rint64 rs = 0, rn = 0;
    // A one-byte overwrite at 50 on side A splits the match into 50 matching bytes, a one-byte
    // difference and the remaining 49 bytes.
    EXPECT_TRUE(c.OnOverwrite(50, 1, 0, &rs, &rn));
    EXPECT_EQ(Get(c), (std::vector<R>{{COMPARE_MATCH, 0, 50, 0, 50},
                                      {COMPARE_DIFFERENCE, 50, 1, 50, 1},
                                      {COMPARE_MATCH, 51, 49, 51, 49}}));
    // The reported range is the one record the edit changed: it starts at 50 and is 1 long.
    EXPECT_EQ(rs, 50);
    EXPECT_EQ(rn, 1);
    // Overwriting inside the difference changes nothing.
    EXPECT_FALSE(c.OnOverwrite(50, 1, 1, nullptr, nullptr));
    // A range over several matches turns each of them into a difference.
    EXPECT_TRUE(c.OnOverwrite(45, 10, 0, nullptr, nullptr));
    // The range 45 to 55 reaches both matches and the difference. They become one difference of 10
    // bytes, and each match shrinks by 5.
    EXPECT_EQ(Get(c), (std::vector<R>{{COMPARE_MATCH, 0, 45, 0, 45},
                                      {COMPARE_DIFFERENCE, 45, 10, 45, 10},
                                      {COMPARE_MATCH, 55, 45, 55, 45}}));
}

TEST(CompareRecords, InsertThenDeleteRestoresOneMatch)
{
    Documents d;
    RCompare c;
    Load(c, {{COMPARE_MATCH, 0, 100, 0, 100}});
    d.Follow(c);
    // Inserting 5 bytes at 40 in A splits the match. The tail's startA moves from 40 to 45, but
    // its startB stays at 40.
    EXPECT_TRUE(d.Insert(c, 40, 5, 0, nullptr, nullptr));
    EXPECT_EQ(Get(c), (std::vector<R>{{COMPARE_MATCH, 0, 40, 0, 40},
                                      {COMPARE_ONLY_IN_A, 40, 5, 40, 0},
                                      {COMPARE_MATCH, 45, 60, 40, 60}}));
    EXPECT_EQ(c.sizeA, 105);
    // Deleting exactly the inserted bytes removes the only-in-A record and joins the two matches
    // back into one.
    EXPECT_TRUE(d.Delete(c, 40, 5, 0, nullptr, nullptr));
    EXPECT_EQ(Get(c), (std::vector<R>{{COMPARE_MATCH, 0, 100, 0, 100}}));
    EXPECT_EQ(c.sizeA, 100);
}

TEST(CompareRecords, DeletionsAndInsertionsAtRecordEdges)
{
    Documents d;
    RCompare c;
    // Deleting a whole only-in-A stretch merges its neighbouring matches.
    Load(c, {{COMPARE_MATCH, 0, 10, 0, 10},
             {COMPARE_ONLY_IN_A, 10, 5, 10, 0},
             {COMPARE_MATCH, 15, 10, 10, 10}});
    d.Follow(c);
    // With its A bytes gone, the only-in-A record disappears. The second match moves to 10 and
    // merges with the first into 0+20 on both sides.
    EXPECT_TRUE(d.Delete(c, 10, 5, 0, nullptr, nullptr));
    EXPECT_EQ(Get(c), (std::vector<R>{{COMPARE_MATCH, 0, 20, 0, 20}}));

    // Deleting strictly inside a difference shrinks it; later records move.
    Load(c, {{COMPARE_MATCH, 0, 10, 0, 10},
             {COMPARE_DIFFERENCE, 10, 20, 10, 20},
             {COMPARE_MATCH, 30, 10, 30, 10}});
    d.Follow(c);
    // Deleting 15 to 20 in A shrinks the difference's A size from 20 to 15. The later match's
    // startA moves from 30 to 25, and side B is untouched.
    EXPECT_TRUE(d.Delete(c, 15, 5, 0, nullptr, nullptr));
    EXPECT_EQ(Get(c), (std::vector<R>{{COMPARE_MATCH, 0, 10, 0, 10},
                                      {COMPARE_DIFFERENCE, 10, 15, 10, 20},
                                      {COMPARE_MATCH, 25, 10, 30, 10}}));

    // An insertion at the start of the match after a difference extends it.
    EXPECT_TRUE(d.Insert(c, 25, 3, 0, nullptr, nullptr));
    EXPECT_EQ(Get(c), (std::vector<R>{{COMPARE_MATCH, 0, 10, 0, 10},
                                      {COMPARE_DIFFERENCE, 10, 18, 10, 20},
                                      {COMPARE_MATCH, 28, 10, 30, 10}}));

    // Deleting the A bytes of a match after an only-in-A record.
    Load(c, {{COMPARE_ONLY_IN_A, 0, 5, 0, 0}, {COMPARE_MATCH, 5, 10, 0, 10}});
    d.Follow(c);
    Rint64 rs = 0, rn = 0;
    // The match loses all its A bytes. Its 10 B bytes no longer pair with anything and merge with
    // the only-in-A record into one difference, 0+5 against 0+10.
    EXPECT_TRUE(d.Delete(c, 5, 10, 0, &rs, &rn));
    EXPECT_EQ(Get(c), (std::vector<R>{{COMPARE_DIFFERENCE, 0, 5, 0, 10}}));
    EXPECT_EQ(rs, 0);
    EXPECT_EQ(rn, 10);

    // Without records nothing happens.
    RCompare empty;
    // With no records, each edit reports no change and a lookup finds no record.
    EXPECT_FALSE(empty.OnInsert(0, 5, 0, nullptr, nullptr));
    EXPECT_FALSE(empty.OnDelete(0, 5, 1, nullptr, nullptr));
    EXPECT_FALSE(empty.OnOverwrite(0, 5, 0, nullptr, nullptr));
    EXPECT_EQ(empty.FindRecordIndex(0, 0, false), -1);
}

TEST(CompareRecords, LookupColoursAndSortIndex)
{
    RCompare c;
    Load(c, {{COMPARE_MATCH, 0, 10, 0, 10},
             {COMPARE_ONLY_IN_B, 10, 0, 10, 4},
             {COMPARE_DIFFERENCE, 10, 2, 14, 30},
             {COMPARE_MATCH, 12, 10, 44, 10}});
    // Position 5 on side A lies inside the first match.
    EXPECT_EQ(c.FindRecordIndex(5, 0, false), 0);
    // Position 10 on side A is shared by the only-in-B record, which is empty on A, and the
    // difference. Without the flag the lookup skips the empty record.
    EXPECT_EQ(c.FindRecordIndex(10, 0, false), 2);
    // With the flag set, the empty record at that position is returned.
    EXPECT_EQ(c.FindRecordIndex(10, 0, true), 1);
    // Position 100 is past B's end at 54 and gives the last record.
    EXPECT_EQ(c.FindRecordIndex(100, 1, false), 3);

    // The difference takes its pair from slot 44 and the only-in-B record from another slot. As
    // the expected values show, a -1 in a pair leaves that component of the buffer as it was.
    RCompare::SetColorPairSource(
        [](int slot) { return slot == 44 ? RColor(-1, 0x111111) : RColor(0x222222, -1); });
    // The buffer is prefilled with (7,7) so that bytes the painter leaves alone remain
    // recognisable.
    std::vector<RColor> colors(20, RColor(7, 7));
    // This paints from byte 8 on side B, so colors[k] stands for byte 8+k.
    c.GetColors(8, 20, colors.data(), 1);
    EXPECT_EQ(colors[0], RColor(7, 7));        // byte 8, match
    EXPECT_EQ(colors[2], RColor(0x222222, 7)); // byte 10, only in B
    EXPECT_EQ(colors[6], RColor(7, 0x111111)); // byte 14, difference
    // Resets the static colour source so that other tests get the default.
    RCompare::SetColorPairSource(nullptr);

    // Rows by sizeA, stable for equal values.
    EXPECT_EQ(c.GetSortedIndex(2, 0, 0), 1);
    EXPECT_EQ(c.GetSortedIndex(2, 1, 0), 2);
    EXPECT_EQ(c.GetSortedIndex(2, 3, 1), 3);
    // A change of sizes without a change of count rebuilds the order.
    c.GetRecord(3)->sizeA = 1;
    c.GetRecord(3)->sizeB = 1;
    c.OnOverwrite(0, 0, 0, nullptr, nullptr);
    RCompareRecord copy;
    ASSERT_TRUE(c.CopyRecord(3, &copy));
    // Removing record 3 and appending its copy leaves the same count and the same record in the
    // same place.
    c.RemoveRecord(3);
    AddRecord(c, copy);
    // The A sizes are now 10, 0, 2 and 1, so the order is 1, 3, 2, 0 and row 1 gives record 3.
    EXPECT_EQ(c.GetSortedIndex(2, 1, 0), 3);
    // A row past the last one gives 0.
    EXPECT_EQ(c.GetSortedIndex(2, 9, 0), 0);
}

TEST(CompareRecords, RandomEditsKeepRecordsTrue)
{
    // Model check: after each tracked edit, records stay contiguous over both
    // documents and every match still pairs equal bytes.
    for (quint32 seed = 1; seed <= 20; ++seed) {
        // Each seed fixes the whole run, and the failure messages name the seed and step so a
        // failing case can be reproduced.
        QRandomGenerator rng(seed);
        QByteArray a(2000, 0);
        for (auto &ch : a)
            ch = char(rng.bounded(256));
        QByteArray b = a;
        // B starts as a copy of A with five insertions of 1 to 20 'x' bytes.
        for (int i = 0; i < 5; ++i)
            b.insert(int(rng.bounded(b.size())), QByteArray(int(rng.bounded(20)) + 1, 'x'));
        RMemoryByteSource sa(a), sb(b);
        Documents d;
        RCompare c;
        ASSERT_EQ(c.CompareFiles(1, &sa, &sb, 0, a.size(), 0, b.size(), 10000, 8, 512, 0, 0), 0);
        d.Follow(c);
        for (int step = 0; step < 60; ++step) {
            const int side = int(rng.bounded(2));
            QByteArray &doc = side ? b : a;
            const int kind = int(rng.bounded(3));
            // at may equal the size, so an insertion can append. Deletions and overwrites need a
            // byte at at.
            const int at = int(rng.bounded(doc.size() + 1));
            const int n = int(rng.bounded(30)) + 1;
            if (kind == 0) {
                doc.insert(at, QByteArray(n, char(rng.bounded(256))));
                d.Insert(c, at, n, side, nullptr, nullptr);
            } else if (kind == 1 && at < doc.size()) {
                const int len = std::min(n, int(doc.size()) - at);
                doc.remove(at, len);
                d.Delete(c, at, len, side, nullptr, nullptr);
            } else if (at < doc.size()) {
                const int len = std::min(n, int(doc.size()) - at);
                for (int i = at; i < at + len; ++i)
                    doc[i] = char(doc[i] ^ 0x81);
                // An overwrite moves no positions, so neither moving set is shifted.
                c.OnOverwrite(at, len, side, nullptr, nullptr);
            }
            Rint64 pa = 0, pb = 0;
            int previous = -1;
            for (int i = 0; i < c.GetRecordCount(); ++i) {
                const RCompareRecord *r = c.GetRecord(i);
                ASSERT_EQ(r->startA, pa) << "seed " << seed << " step " << step << " rec " << i;
                ASSERT_EQ(r->startB, pb) << "seed " << seed << " step " << step << " rec " << i;
                // An empty record on both sides would break contiguity checks elsewhere and is
                // rejected here.
                ASSERT_FALSE(r->sizeA == 0 && r->sizeB == 0);
                if (r->type == COMPARE_MATCH) {
                    // Adjacent matches must have been merged.
                    ASSERT_NE(previous, COMPARE_MATCH);
                    ASSERT_EQ(a.mid(int(r->startA), int(r->sizeA)),
                              b.mid(int(r->startB), int(r->sizeB)))
                        << "seed " << seed << " step " << step;
                }
                previous = r->type;
                pa += r->sizeA;
                pb += r->sizeB;
            }
            ASSERT_EQ(pa, a.size()) << "seed " << seed << " step " << step;
            ASSERT_EQ(pb, b.size()) << "seed " << seed << " step " << step;
            ASSERT_EQ(c.sizeA, a.size());
            ASSERT_EQ(c.sizeB, b.size());
        }
    }
}

TEST(CompareRecords, PaintingWhileAnotherThreadEdits)
{
    Documents d;
    RCompare c;
    Load(c, {{COMPARE_MATCH, 0, 1000, 0, 1000}});
    d.Follow(c);
    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int i = 0; i < 2000; ++i) {
            // at stays within 0 to 899, so the overwrite at at+50 lies inside the 1000 bytes.
            const Rint64 at = (i * 37) % 900;
            // i&1 alternates between the two sides. Every round deletes the 3 bytes it inserted.
            d.Insert(c, at, 3, i & 1, nullptr, nullptr);
            c.OnOverwrite(at + 50, 2, i & 1, nullptr, nullptr);
            d.Delete(c, at, 3, i & 1, nullptr, nullptr);
        }
        done = true;
    });
    std::vector<RColor> colors(64);
    // The painter keeps reading colours, a copy of a record and the sort index while the other
    // thread edits.
    while (!done) {
        c.GetColors(100, 64, colors.data(), 0);
        RCompareRecord r;
        c.CopyRecord(1, &r);
        c.GetSortedIndex(2, 0, 0);
    }
    editor.join();
    Rint64 pa = 0;
    for (int i = 0; i < c.GetRecordCount(); ++i) {
        ASSERT_EQ(c.GetRecord(i)->startA, pa);
        pa += c.GetRecord(i)->sizeA;
    }
    // Every insertion was undone, so side A is again 1000 bytes long.
    EXPECT_EQ(pa, 1000);
}
