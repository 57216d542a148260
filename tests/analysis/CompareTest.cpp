// Comparison engine: record lists of both comparison types, limits, ignore
// case, cancel; binary difference files; three-way merge.
#include "TestUtil.h"
#include "analysis/RCompare.h"
#include "base/threads/RProgress.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Plain copy of a record, so whole record lists can be compared and printed.
struct Rec
{
    int type;
    Rint64 startA, sizeA, startB, sizeB;
    bool operator==(const Rec &o) const
    {
        return type == o.type && startA == o.startA && sizeA == o.sizeA && startB == o.startB &&
               sizeB == o.sizeB;
    }
};

// Prints a record as, for example, "A(300+20,300+0)". The letter is picked by indexing with the
// type value, which must be 0 to 3.
std::ostream &operator<<(std::ostream &os, const Rec &r)
{
    static const char *names[] = {"M", "D", "A", "B"};
    return os << names[r.type] << "(" << r.startA << "+" << r.sizeA << "," << r.startB << "+"
              << r.sizeB << ")";
}

// Snapshot of the comparison's records in list order.
std::vector<Rec> Records(const RCompare &c)
{
    std::vector<Rec> out;
    for (int i = 0; i < c.GetRecordCount(); ++i) {
        const RCompareRecord *r = c.GetRecord(i);
        out.push_back({r->type, r->startA, r->sizeA, r->startB, r->sizeB});
    }
    return out;
}

// Records are contiguous on both sides and cover both ranges; matches pair
// equal bytes; no two matches are adjacent.
void CheckInvariants(const RCompare &c, const QByteArray &a, const QByteArray &b)
{
    // Records carry document positions, so the walk starts at the compared ranges' starts rather
    // than at 0.
    Rint64 pa = c.startA, pb = c.startB;
    int previousType = -1;
    for (int i = 0; i < c.GetRecordCount(); ++i) {
        const RCompareRecord *r = c.GetRecord(i);
        ASSERT_EQ(r->startA, pa) << "record " << i;
        ASSERT_EQ(r->startB, pb) << "record " << i;
        if (r->type == COMPARE_MATCH) {
            ASSERT_EQ(r->sizeA, r->sizeB);
            // a and b must be the whole documents, because record positions index them directly.
            ASSERT_EQ(a.mid(int(r->startA), int(r->sizeA)), b.mid(int(r->startB), int(r->sizeB)));
            ASSERT_NE(previousType, COMPARE_MATCH);
        }
        if (r->type == COMPARE_ONLY_IN_A)
            ASSERT_EQ(r->sizeB, 0);
        if (r->type == COMPARE_ONLY_IN_B)
            ASSERT_EQ(r->sizeA, 0);
        previousType = r->type;
        pa += r->sizeA;
        pb += r->sizeB;
    }
    // The last record must end exactly where each compared range ends.
    ASSERT_EQ(pa, c.startA + c.sizeA);
    ASSERT_EQ(pb, c.startB + c.sizeB);
}

// The same seed always yields the same bytes, so the tests can rebuild their inputs.
QByteArray RandomBytes(int n, quint32 seed)
{
    QByteArray out(n, 0);
    QRandomGenerator rng(seed);
    for (auto &ch : out)
        ch = char(rng.bounded(256));
    return out;
}

// Compares the whole of a and b. The defaults are a look-ahead of 10000, a minimum match of 8, a
// quick value of 512, case-sensitive, and 0 as the row limit.
int RunCompare(RCompare &c, int type, const QByteArray &a, const QByteArray &b, Rint64 look = 10000,
               Rint64 minMatch = 8, Rint64 quick = 512, int noCase = 0, Rint64 rows = 0)
{
    // Being static, the next call reassigns these sources, so records from an earlier call are
    // read against the latest data.
    static RMemoryByteSource sa, sb; // the records refer to them after the call
    sa = RMemoryByteSource(a);
    sb = RMemoryByteSource(b);
    return c.CompareFiles(type, &sa, &sb, 0, a.size(), 0, b.size(), look, minMatch, quick, noCase,
                          rows);
}

// Each typed test runs once for each of these two comparison types.
const int kTypes[] = {COMPARE_SYNCHRONIZE, COMPARE_SIMPLE};

} // namespace

TEST(Compare, IdenticalEmptyAndShortRanges)
{
    const QByteArray data = RandomBytes(100, 1);
    for (int type : kTypes) {
        RCompare c;
        // Identical data gives a single match.
        ASSERT_EQ(RunCompare(c, type, data, data), 0);
        EXPECT_EQ(Records(c), (std::vector<Rec>{{COMPARE_MATCH, 0, 100, 0, 100}})) << type;
        // An empty B makes all of A only-in-A.
        ASSERT_EQ(RunCompare(c, type, data, QByteArray()), 0);
        EXPECT_EQ(Records(c), (std::vector<Rec>{{COMPARE_ONLY_IN_A, 0, 100, 0, 0}}));
        ASSERT_EQ(RunCompare(c, type, QByteArray(), data), 0);
        EXPECT_EQ(Records(c), (std::vector<Rec>{{COMPARE_ONLY_IN_B, 0, 0, 0, 100}}));
        // Two empty ranges give no records at all.
        ASSERT_EQ(RunCompare(c, type, QByteArray(), QByteArray()), 0);
        EXPECT_TRUE(Records(c).empty());
        // Shorter than the minimum match: one difference.
        ASSERT_EQ(RunCompare(c, type, "abcde", "abcde"), 0);
        // Five equal bytes are fewer than the minimum match of 8.
        EXPECT_EQ(Records(c), (std::vector<Rec>{{COMPARE_DIFFERENCE, 0, 5, 0, 5}})) << type;
    }
}

TEST(Compare, LimitsOutsideTheDocuments)
{
    RMemoryByteSource a(QByteArray(10, 'a')), b(QByteArray(10, 'a'));
    RCompare c;
    // A's range runs from 5 to 11, past its 10 bytes. The call is refused, and no records are
    // left.
    EXPECT_EQ(c.CompareFiles(1, &a, &b, 5, 6, 0, 10, 10000, 8, 512, 0, 0), RCompare::BadLimits);
    EXPECT_EQ(c.GetRecordCount(), 0);
    // A negative start is refused.
    EXPECT_EQ(c.CompareFiles(2, &a, &b, -1, 5, 0, 5, 10000, 8, 512, 0, 0), RCompare::BadLimits);
    // A negative look-ahead is refused, and so is one above the maximum.
    EXPECT_EQ(c.CompareFiles(1, &a, &b, 0, 10, 0, 10, -1, 8, 512, 0, 0), RCompare::BadLimits);
    EXPECT_EQ(c.CompareFiles(1, &a, &b, 0, 10, 0, 10, RCompare::MaxLookAhead + 1, 8, 512, 0, 0),
              RCompare::BadLimits);
}

TEST(Compare, SimpleComparison)
{
    RCompare c;
    const QByteArray ten = "0123456789";
    // B is A's first 8 bytes, giving a match of 8 followed by 2 bytes only in A.
    ASSERT_EQ(RunCompare(c, COMPARE_SIMPLE, ten, ten.left(8)), 0);
    EXPECT_EQ(Records(c),
              (std::vector<Rec>{{COMPARE_MATCH, 0, 8, 0, 8}, {COMPARE_ONLY_IN_A, 8, 2, 8, 0}}));
    // A 5-byte equal run between two unequal bytes joins the difference.
    const QByteArray a = "XXXXXXXXa12345bYYYYYYYY", b = "XXXXXXXXc12345dYYYYYYYY";
    // "12345" is shorter than the minimum match, so it merges with the unequal bytes on both sides
    // into one 7-byte difference from 8 to 15.
    ASSERT_EQ(RunCompare(c, COMPARE_SIMPLE, a, b), 0);
    EXPECT_EQ(Records(c), (std::vector<Rec>{{COMPARE_MATCH, 0, 8, 0, 8},
                                            {COMPARE_DIFFERENCE, 8, 7, 8, 7},
                                            {COMPARE_MATCH, 15, 8, 15, 8}}));
    // Sub-ranges: positions are document positions.
    RMemoryByteSource sa(QByteArray("....") + ten), sb(ten + QByteArray(".."));
    // A's range starts at byte 4, and the record keeps that document position.
    ASSERT_EQ(c.CompareFiles(2, &sa, &sb, 4, 10, 0, 10, 10000, 8, 512, 0, 0), 0);
    EXPECT_EQ(Records(c), (std::vector<Rec>{{COMPARE_MATCH, 4, 10, 0, 10}}));
    // Across read blocks, many runs.
    QByteArray big = RandomBytes(600000, 5), other = big;
    // Bytes 1000, 51000, and so on up to 551000 are flipped, 12 in all. Each flip becomes one
    // difference between matches, giving 12 differences and 13 matches, which is 2*12+1.
    for (int i = 1000; i < other.size(); i += 50000)
        other[i] = char(other[i] ^ 0x5A);
    ASSERT_EQ(RunCompare(c, COMPARE_SIMPLE, big, other), 0);
    EXPECT_EQ(c.GetRecordCount(), 2 * 12 + 1);
    CheckInvariants(c, big, other);
}

TEST(Compare, SynchronizedFindsInsertionDeletionAndChange)
{
    const QByteArray base = RandomBytes(1000, 2);
    QByteArray inserted = base;
    inserted.insert(500, 'Z');
    RCompare c;
    // The inserted 'Z' shows up as a one-byte only-in-B record at 500, and the rest matches with B
    // shifted by 1.
    ASSERT_EQ(RunCompare(c, COMPARE_SYNCHRONIZE, base, inserted), 0);
    EXPECT_EQ(Records(c), (std::vector<Rec>{{COMPARE_MATCH, 0, 500, 0, 500},
                                            {COMPARE_ONLY_IN_B, 500, 0, 500, 1},
                                            {COMPARE_MATCH, 500, 500, 501, 500}}));
    QByteArray deleted = base;
    deleted.remove(300, 20);
    // The 20 deleted bytes become only-in-A at 300, and the tail matches 20 bytes earlier in B.
    ASSERT_EQ(RunCompare(c, COMPARE_SYNCHRONIZE, base, deleted), 0);
    EXPECT_EQ(Records(c), (std::vector<Rec>{{COMPARE_MATCH, 0, 300, 0, 300},
                                            {COMPARE_ONLY_IN_A, 300, 20, 300, 0},
                                            {COMPARE_MATCH, 320, 680, 300, 680}}));
    // The simple type pairs bytes at equal offsets: the shifted tail differs.
    ASSERT_EQ(RunCompare(c, COMPARE_SIMPLE, base, inserted), 0);
    // Everything from 500 on is one difference, 500 bytes in A against 501 in B.
    EXPECT_EQ(Records(c), (std::vector<Rec>{{COMPARE_MATCH, 0, 500, 0, 500},
                                            {COMPARE_DIFFERENCE, 500, 500, 500, 501}}));
    ASSERT_EQ(RunCompare(c, COMPARE_SIMPLE, base, deleted), 0);
    // Everything from 300 on is one difference, 700 bytes in A against 680 in B.
    EXPECT_EQ(Records(c), (std::vector<Rec>{{COMPARE_MATCH, 0, 300, 0, 300},
                                            {COMPARE_DIFFERENCE, 300, 700, 300, 680}}));
    QByteArray changed = base;
    for (int i = 700; i < 710; ++i)
        changed[i] = char(~changed[i]);
    for (int type : kTypes) {
        ASSERT_EQ(RunCompare(c, type, base, changed), 0);
        EXPECT_EQ(Records(c), (std::vector<Rec>{{COMPARE_MATCH, 0, 700, 0, 700},
                                                {COMPARE_DIFFERENCE, 700, 10, 700, 10},
                                                {COMPARE_MATCH, 710, 290, 710, 290}}))
            << type;
    }
}

// A few changed bytes are found within the look-ahead: the comparison never
// reports that it ran out of it, wherever the bytes sit.
TEST(Compare, FewChangedBytesDoNotReachTheLookAhead)
{
    const QByteArray base = RandomBytes(4096, 5);
    // Each case lists the positions to invert and a label for failure messages.
    const struct
    {
        QList<int> at;
        const char *what;
    } cases[] = {
        {{100, 101}, "two adjacent"},     {{100, 102}, "one apart"},
        {{100, 3000}, "far apart"},       {{0, 1}, "at the start"},
        {{4094, 4095}, "at the end"},     {{0, 4095}, "first and last"},
        {{2000, 2005}, "five apart"},     {{10, 11, 12}, "three in a row"},
    };
    for (const auto &tc : cases) {
        QByteArray changed = base;
        for (int i : tc.at)
            changed[i] = char(~changed[i]);
        RCompare c;
        ASSERT_EQ(RunCompare(c, COMPARE_SYNCHRONIZE, base, changed), 0) << tc.what;
        CheckInvariants(c, base, changed);
        // lookAheadReached is 1 when the comparison ran out of its look-ahead and 0 otherwise.
        EXPECT_EQ(c.lookAheadReached, 0) << tc.what << " " << ::testing::PrintToString(Records(c));
        Rint64 differing = 0;
        for (const Rec &r : Records(c))
            if (r.type != COMPARE_MATCH)
                differing += r.sizeA;
        // The "five apart" case leaves 4 equal bytes between 2000 and 2005, fewer than the minimum
        // match. That gives one difference of 6 bytes, still within 8.
        EXPECT_LE(differing, 8) << tc.what;
    }
    // Tiny documents that differ throughout are one difference, found
    // without running out of the look-ahead either.
    RCompare c;
    // Two-byte documents are below the minimum match, so they form one difference.
    ASSERT_EQ(RunCompare(c, COMPARE_SYNCHRONIZE, "ab", "cd"), 0);
    EXPECT_EQ(Records(c), (std::vector<Rec>{{COMPARE_DIFFERENCE, 0, 2, 0, 2}}));
    EXPECT_EQ(c.lookAheadReached, 0);
    // Unrelated data longer than the look-ahead does run out of it.
    ASSERT_EQ(RunCompare(c, COMPARE_SYNCHRONIZE, RandomBytes(3000, 7), RandomBytes(3000, 8), 100),
              0);
    EXPECT_EQ(c.lookAheadReached, 1);
}

TEST(Compare, SynchronizedRandomEditsKeepInvariants)
{
    for (quint32 seed = 1; seed <= 12; ++seed) {
        QRandomGenerator rng(seed);
        // A is 100 to 20099 bytes long, with 1 to 8 edits to B.
        const QByteArray a = RandomBytes(int(rng.bounded(20000)) + 100, seed);
        QByteArray b = a;
        const int edits = int(rng.bounded(8)) + 1;
        for (int e = 0; e < edits; ++e) {
            const int at = int(rng.bounded(b.size()));
            const int n = int(rng.bounded(40)) + 1;
            switch (rng.bounded(3)) {
            case 0:
                b.insert(at, RandomBytes(n, seed * 100 + e));
                break;
            case 1:
                // QByteArray::remove stops at the end when at+n goes past it.
                b.remove(at, n);
                break;
            default:
                for (int i = at; i < std::min<int>(b.size(), at + n); ++i)
                    b[i] = char(b[i] + 1);
            }
        }
        // The invariants must hold for every look-ahead, including 0 and 1.
        for (Rint64 look : {Rint64(10000), Rint64(0), Rint64(1), Rint64(16)}) {
            RCompare c;
            ASSERT_EQ(RunCompare(c, COMPARE_SYNCHRONIZE, a, b, look), 0) << seed;
            CheckInvariants(c, a, b);
        }
    }
}

TEST(Compare, MaximumRowsAndIgnoreCase)
{
    QByteArray a(4000, 'a'), b = a;
    // Every 20th byte differs, giving 200 differences separated by matches of 19 bytes.
    for (int i = 0; i < 4000; i += 20)
        b[i] = 'b';
    for (int type : kTypes) {
        RCompare c;
        // A limit of 7 rows stops the comparison with TooManyRecords, and exactly 7 records are
        // kept.
        EXPECT_EQ(RunCompare(c, type, a, b, 10000, 8, 512, 0, 7), RCompare::TooManyRecords) << type;
        EXPECT_EQ(c.GetRecordCount(), 7);
        // 2^32 + 7 rows is a large limit, not 7.
        EXPECT_EQ(RunCompare(c, type, a, b, 10000, 8, 512, 0, (Rint64(1) << 32) + 7), 0);
        EXPECT_GT(c.GetRecordCount(), 7);
    }
    const QByteArray upper = "THE QUICK BROWN FOX", lower = "the quick brown fox";
    for (int type : kTypes) {
        RCompare c;
        // Ignoring case, all 19 bytes match.
        ASSERT_EQ(RunCompare(c, type, upper, lower, 10000, 8, 512, 1), 0);
        EXPECT_EQ(Records(c), (std::vector<Rec>{{COMPARE_MATCH, 0, 19, 0, 19}})) << type;
        ASSERT_EQ(RunCompare(c, type, upper, lower, 10000, 8, 512, 0), 0);
        // Case-sensitive, the letters differ, so the first record is not a match.
        EXPECT_NE(Records(c).front().type, COMPARE_MATCH);
    }
}

TEST(Compare, CancelStopsTheComparison)
{
    // Two unrelated 3 MiB inputs take long enough that the comparison reaches its cancel checks.
    const QByteArray a = RandomBytes(3 << 20, 9), b = RandomBytes(3 << 20, 10);
    for (int type : kTypes) {
        // This thread's progress is started and cancelled before the comparison begins.
        RProgress *p = RProgress::GetForThread();
        p->Start(1);
        p->Cancel();
        RCompare c;
        EXPECT_EQ(RunCompare(c, type, a, b), RCompare::Cancelled) << type;
        // Clears the cancel reason and finishes the progress, so the next type and later tests
        // start uncancelled.
        p->CancelReason.store(0);
        p->Finish();
    }
}

// ---- binary difference files

class BinaryDiff : public ::testing::Test
{
protected:
    // Temporary folder holding every file these tests write.
    orvotest::TempDir dir;

    QByteArray ReadFile(const QString &path)
    {
        QFile f(path);
        // An unreadable file yields a marker, so a missing output shows plainly in failure
        // messages instead of looking empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // ASSERT inside this void helper ends only the helper, not the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Writes the patch of a synchronized comparison and applies it to A.
    QByteArray RoundTrip(const QByteArray &a, const QByteArray &b, QByteArray *patch = nullptr)
    {
        RMemoryByteSource sa(a), sb(b);
        RCompare c;
        // Type 1 is the synchronized comparison this helper uses. The patch is written from its
        // records.
        EXPECT_EQ(c.CompareFiles(1, &sa, &sb, 0, a.size(), 0, b.size(), 10000, 8, 512, 0, 0), 0);
        EXPECT_EQ(c.WriteBinaryDiff(dir.file("p.bdiff")), 0);
        WriteFile(dir.file("a.bin"), a);
        // Rebuilds B from the patch and a file holding A, then returns what was written.
        EXPECT_EQ(ApplyBinaryDiff(dir.file("p.bdiff"), dir.file("a.bin"), dir.file("out.bin")), 0);
        if (patch)
            *patch = ReadFile(dir.file("p.bdiff"));
        return ReadFile(dir.file("out.bin"));
    }
};

TEST_F(BinaryDiff, LayoutOfSimplePatches)
{
    const QByteArray doc = RandomBytes(64, 3);
    QByteArray patch;
    // Identical input is rebuilt exactly.
    EXPECT_EQ(RoundTrip(doc, doc, &patch), doc);
    // The patch for identical input is the header followed by one CP copy record.
    EXPECT_EQ(patch, QByteArray("BDIF\x01\0\0\0\x01\0\0\0CP\x40\0\0\0", 18));
    EXPECT_EQ(RoundTrip(QByteArray(), "hello"), QByteArray("hello"));
    EXPECT_EQ(RoundTrip(QByteArray(), "hello", &patch), QByteArray("hello"));
    // With an empty A, the patch is one IN record carrying the five bytes "hello" literally.
    EXPECT_EQ(patch, QByteArray("BDIF\x01\0\0\0\x01\0\0\0IN\x05\0\0\0hello", 23));
}

TEST_F(BinaryDiff, RandomEditsRoundTrip)
{
    for (quint32 seed = 20; seed < 30; ++seed) {
        QRandomGenerator rng(seed);
        const QByteArray a = RandomBytes(int(rng.bounded(50000)) + 1, seed);
        QByteArray b = a;
        for (int e = 0; e < 6; ++e) {
            // at may equal the size, so an insertion can append. A removal past the end stops at
            // the end.
            const int at = int(rng.bounded(b.size() + 1));
            if (rng.bounded(2))
                b.insert(at, RandomBytes(int(rng.bounded(300)) + 1, seed + e));
            else
                b.remove(at, int(rng.bounded(300)) + 1);
        }
        EXPECT_EQ(RoundTrip(a, b), b) << seed;
    }
}

TEST_F(BinaryDiff, RefusedPatchesLeaveTheTargetUntouched)
{
    // The source file holds 12 bytes.
    WriteFile(dir.file("a.bin"), "source bytes");
    const QString out = dir.file("out.bin");
    const QByteArray old = "old output";
    const struct
    {
        const char *what;
        QByteArray patch;
    } bad[] = {
        {"version 2", QByteArray("BDIF\x02\0\0\0\0\0\0\0", 12)},
        {"wrong tag", QByteArray("BDIX\x01\0\0\0\0\0\0\0", 12)},
        {"truncated insert", QByteArray("BDIF\x01\0\0\0\x01\0\0\0IN\x09\0\0\0abc", 21)},
        {"negative length", QByteArray("BDIF\x01\0\0\0\x01\0\0\0CP\xFF\xFF\xFF\xFF", 18)},
        {"copy beyond source", QByteArray("BDIF\x01\0\0\0\x01\0\0\0CP\x40\0\0\0", 18)},
        {"unknown record", QByteArray("BDIF\x01\0\0\0\x01\0\0\0XX\x01\0\0\0", 18)},
        {"missing records", QByteArray("BDIF\x01\0\0\0\x02\0\0\0CP\x01\0\0\0", 18)},
        {"count -1", QByteArray("BDIF\x01\0\0\0\xFF\xFF\xFF\xFF", 12)},
        {"count -1 with records", QByteArray("BDIF\x01\0\0\0\xFF\xFF\xFF\xFFCP\x01\0\0\0", 18)},
        {"count the file cannot hold", QByteArray("BDIF\x01\0\0\0\x00\0\0\x40CP\x01\0\0\0", 18)},
    };
    for (const auto &t : bad) {
        // The output is reset to old content for each case, so a refusal is visible as that
        // content surviving.
        WriteFile(out, old);
        WriteFile(dir.file("bad.bdiff"), t.patch);
        // Each malformed patch, as named by its label, is refused with -1.
        EXPECT_EQ(ApplyBinaryDiff(dir.file("bad.bdiff"), dir.file("a.bin"), out), -1) << t.what;
        EXPECT_EQ(ReadFile(out), old) << t.what;
    }
    // A patch file that does not exist is refused.
    EXPECT_EQ(ApplyBinaryDiff(dir.file("none.bdiff"), dir.file("a.bin"), out), -1);
    WriteFile(dir.file("empty.bdiff"), QByteArray("BDIF\x01\0\0\0\0\0\0\0", 12));
    // The patch named "empty.bdiff" is accepted and writes an empty output.
    EXPECT_EQ(ApplyBinaryDiff(dir.file("empty.bdiff"), dir.file("a.bin"), out), 0);
    EXPECT_EQ(ReadFile(out), QByteArray());
}

TEST_F(BinaryDiff, CountOfMinusOneFixtureIsRefusedAndWritesNothing)
{
    // Reads a fixture from the source tree, so it must exist there.
    const QString patch = orvotest::SourceDir() + "/tests/analysis/fixtures/count_minus_one.bdiff";
    ASSERT_TRUE(QFile::exists(patch));
    WriteFile(dir.file("a.bin"), "source bytes");
    const QString out = dir.file("out.bin");
    WriteFile(out, "old output");
    int result = 0;
    // Measures how far peak memory rises while the patch is applied.
    const long long growth = orvotest::PeakMemoryGrowth(
        [&] { result = ApplyBinaryDiff(patch, dir.file("a.bin"), out); });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ReadFile(out), QByteArray("old output"));
    // Nothing but the two files and the patch is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // The memory bound, 8 MiB, is checked only when the measurement is non-negative.
    if (growth >= 0)
        EXPECT_LT(growth, 8ll << 20);
}

TEST_F(BinaryDiff, ComparisonsThatCannotRebuildBWriteNothing)
{
    RMemoryByteSource a(QByteArray("ABCDEFGHIJKLMNOP")), b(QByteArray("abcdefghijklmnop"));
    RCompare c;
    const QString path = dir.file("x.bdiff");
    // When case is ignored, matched bytes may differ in case, and the patch is refused with -1.
    ASSERT_EQ(c.CompareFiles(1, &a, &b, 0, 16, 0, 16, 10000, 8, 512, 1, 0), 0);
    EXPECT_EQ(c.WriteBinaryDiff(path), -1);
    // A comparison of only part of A is also refused.
    ASSERT_EQ(c.CompareFiles(1, &a, &b, 2, 10, 0, 16, 10000, 8, 512, 0, 0), 0);
    EXPECT_EQ(c.WriteBinaryDiff(path), -1);
    // After both refusals, no patch file exists.
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(c.CompareFiles(1, &a, &b, 0, 16, 0, 16, 10000, 8, 512, 0, 0), 0);
    // A path in a folder that does not exist also fails.
    EXPECT_EQ(c.WriteBinaryDiff(dir.file("no/such/folder/x.bdiff")), -1);
}

// ---- three-way merge

namespace {
QByteArray Merge3(const QByteArray &base, const QByteArray &x, const QByteArray &y, int *conflicts,
                  int *result = nullptr)
{
    // out collects the merged bytes.
    RMemoryByteSource sBase(base), sx(x), sy(y), out;
    RCompare c;
    // Merges with a look-ahead of 10000 and a minimum match of 4.
    const int r = c.Merge(&sBase, &sx, &sy, &out, conflicts, 10000, 4, 512, 0);
    if (result)
        *result = r;
    return out.Bytes();
}
} // namespace

TEST(Merge, ThreeWayCases)
{
    const QByteArray base = "The quick brown fox jumps over the lazy dog. " + RandomBytes(200, 4) +
                            " And then it sleeps under the old oak tree.";
    QByteArray x = base, y = base;
    x.replace(4, 5, "QUICK");
    y.replace(base.size() - 8, 3, "OAK");
    int conflicts = -1;
    // Only Y changed, so the merge is Y with no conflicts.
    EXPECT_EQ(Merge3(base, base, y, &conflicts), y);
    EXPECT_EQ(conflicts, 0);
    EXPECT_EQ(Merge3(base, x, base, &conflicts), x);
    // Both sides made the same change, and that is no conflict.
    EXPECT_EQ(Merge3(base, x, x, &conflicts), x);
    EXPECT_EQ(conflicts, 0);
    QByteArray both = base;
    both.replace(4, 5, "QUICK");
    both.replace(base.size() - 8, 3, "OAK");
    // Changes in separate places are both applied.
    EXPECT_EQ(Merge3(base, x, y, &conflicts), both);
    EXPECT_EQ(conflicts, 0);

    // X deletes a stretch that Y left alone.
    QByteArray cut = base;
    cut.remove(10, 6);
    // The deletion from X and the change from Y are both kept. The expected text is built from
    // both, with "QUICK" back to "quick", since cut has no such change.
    EXPECT_EQ(Merge3(base, cut, y, &conflicts),
              QByteArray(both).replace(4, 5, "quick").remove(10, 6));

    // Both change the same byte differently.
    QByteArray x1 = base, y1 = base;
    x1[20] = '1';
    y1[20] = '2';
    int result = 0;
    const QByteArray merged = Merge3(base, x1, y1, &conflicts, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(conflicts, 1);
    // A conflict is written as X's bytes and Y's bytes between marker lines, with base bytes kept
    // around it.
    EXPECT_EQ(merged, base.left(20) + "<<<<<<<\n1\n=======\n2\n>>>>>>>" + base.mid(21));

    // X deleted what Y changed: the X part is empty between its line feeds.
    QByteArray x2 = base, y2 = base;
    x2.remove(20, 1);
    y2[20] = '2';
    const QByteArray merged2 = Merge3(base, x2, y2, &conflicts);
    EXPECT_EQ(conflicts, 1);
    // X's side of the conflict is empty because X deleted the byte that Y changed.
    EXPECT_EQ(merged2, base.left(20) + "<<<<<<<\n\n=======\n2\n>>>>>>>" + base.mid(21));
}
