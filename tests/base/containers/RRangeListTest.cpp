/*
 * Tests RRangeList, an ordered list of coloured half-open byte ranges [start, End()) over 64-bit
 * positions. It covers merging and splitting on Add and Remove, shifting for inserted and deleted
 * bytes, copy and paste of a colouring, index lookup, per-byte colour queries where a side of -1
 * leaves the colour below, byte flag marking, bounds, text ownership, file round trips and use
 * from two threads. Dump and PairAt rebuild answers from GetItem alone, so the colour queries are
 * checked against a byte-by-byte model, and table-driven cases run each edit on a fresh list.
 */
#include "base/containers/RRangeList.h"
#include "base/streams/RStream.h"
#include "base/streams/RThemeColors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Foreground-only pairs: the back side of -1 leaves whatever lies below.
const RColor kRed(0x0000FF, -1);
const RColor kBlue(0xFF0000, -1);

// "[10,30) [40,50)", with the foreground after a colon when asked.
std::string Dump(const RRangeList &list, bool colors = false)
{
    std::string out;
    for (int i = 0; i < list.GetCount(); ++i) {
        const RRangeItem *r = list.GetItem(i);
        if (!out.empty())
            out += ' ';
        out += '[' + std::to_string(r->start) + ',' + std::to_string(r->End()) + ')';
        if (colors)
            out += ':' + std::to_string(r->colors.fore);
    }
    return out;
}

// The pair a byte shows over `under`: every range holding it in list order,
// each side that is not -1 replacing the one below.
RColor PairAt(const RRangeList &list, Rint64 position, RColor under)
{
    // Ranges are applied in list order, so where they overlap the later one wins each side it
    // sets.
    for (int i = 0; i < list.GetCount(); ++i) {
        const RRangeItem *r = list.GetItem(i);
        if (position >= r->start && position < r->End()) {
            under.fore = r->colors.fore != -1 ? r->colors.fore : under.fore;
            under.back = r->colors.back != -1 ? r->colors.back : under.back;
        }
    }
    return under;
}

// Spans are given as [start, end) pairs and passed to Add as start and length.
void AddAll(RRangeList &list, std::initializer_list<std::pair<Rint64, Rint64>> spans,
            const RColor &c = kRed)
{
    for (const auto &s : spans)
        list.Add(s.first, s.second - s.first, c);
}

} // namespace

TEST(RRangeListTest, EditsFollowTheWorkedExamples)
{
    struct Case
    {
        const char *name;
        std::function<void(RRangeList &)> run;
        const char *want;
    } cases[] = {
        {"adjacent adds merge",
         [](RRangeList &l) {
             AddAll(l, {{10, 20}, {20, 30}});
         },
         "[10,30)"},
        {"match colours keeps different neighbours apart",
         [](RRangeList &l) {
             // The fourth argument true joins only same-coloured neighbours, so a red and a blue
             // range that touch stay two ranges.
             l.Add(10, 10, kRed, true);
             l.Add(20, 10, kBlue, true);
         },
         "[10,20) [20,30)"},
        {"filling a gap joins both sides",
         [](RRangeList &l) {
             AddAll(l, {{10, 20}, {30, 40}, {20, 30}});
         },
         "[10,40)"},
        {"a range before the first grows it backwards",
         [](RRangeList &l) {
             // [20,30) ends where the first range starts, so that range takes it in and now starts
             // at 20.
             AddAll(l, {{30, 40}, {20, 30}});
         },
         "[20,40)"},
        {"touching only a successor does not merge",
         [](RRangeList &l) {
             // With [0,5) before it, the new [20,30) is not joined to the [30,40) that follows.
             AddAll(l, {{0, 5}, {30, 40}, {20, 30}});
         },
         "[0,5) [20,30) [30,40)"},
        {"overlapping add replaces the overlap",
         [](RRangeList &l) {
             // [15,25) overlaps [10,20), and the result is the single range [10,25).
             AddAll(l, {{10, 20}, {15, 25}});
         },
         "[10,25)"},
        {"remove splits",
         [](RRangeList &l) {
             AddAll(l, {{10, 50}}), l.Remove(20, 10);
         },
         "[10,20) [30,50)"},
        {"remove whole deletes",
         [](RRangeList &l) {
             // With true, any range the removal touches is deleted whole rather than cut.
             AddAll(l, {{10, 50}}), l.Remove(20, 10, true);
         },
         ""},
        {"remove trims both ends",
         [](RRangeList &l) {
             // Removing [5,45) trims [0,10) to [0,5), deletes [20,30) and trims [40,50) to
             // [45,50).
             AddAll(l, {{0, 10}, {20, 30}, {40, 50}}), l.Remove(5, 40);
         },
         "[0,5) [45,50)"},
        {"insert inside grows",
         [](RRangeList &l) {
             // Five bytes inserted at 20 lie inside [10,30), which stretches to [10,35); the later
             // range moves up by 5.
             AddAll(l, {{10, 30}, {40, 50}}), l.ShiftForInsert(20, 5);
         },
         "[10,35) [45,55)"},
        {"insert at an end only moves",
         [](RRangeList &l) {
             // Insertion at 30, the end of [10,30), does not stretch it; only ranges after it
             // move.
             AddAll(l, {{10, 30}, {40, 50}}), l.ShiftForInsert(30, 5);
         },
         "[10,30) [45,55)"},
        {"insert at a start moves it",
         [](RRangeList &l) {
             AddAll(l, {{10, 30}}), l.ShiftForInsert(10, 5);
         },
         "[15,35)"},
        {"delete inside leaves two neighbours",
         [](RRangeList &l) {
             // Deleting [20,25) leaves the bytes of [10,30) as the adjacent pieces [10,20) and
             // [20,25), and [40,50) moves down to [35,45).
             AddAll(l, {{10, 30}, {40, 50}}), l.ShiftForDelete(20, 5);
         },
         "[10,20) [20,25) [35,45)"},
        {"delete across ranges",
         [](RRangeList &l) {
             // Deleting [25,45) keeps [10,25) of the first range, and the surviving [45,50) moves
             // down to [25,30).
             AddAll(l, {{10, 30}, {40, 50}}), l.ShiftForDelete(25, 20);
         },
         "[10,25) [25,30)"},
        {"skip-empty keeps a zero-length mark at the position",
         [](RRangeList &l) {
             l.AddAt(20, 0, kRed);
             l.AddAt(22, 3, kRed);
             // The window [20,30) holds a zero-length range at 20 and [22,25); with the last
             // argument true, only a zero-length range at 20 remains.
             l.ShiftForDelete(20, 10, false, true);
         },
         "[20,20)"},
        {"paste restores a copied colouring",
         [](RRangeList &l) {
             RRangeList src;
             AddAll(src, {{10, 20}, {30, 50}});
             RRangeList saved;
             // CopyRange takes the window [15,45) and stores its ranges relative to 15: [15,20) as
             // [0,5) and [30,45) as [15,30).
             src.CopyRange(15, 30, saved);
             EXPECT_EQ(Dump(saved), "[0,5) [15,30)");
             l.PasteRanges(15, 30, saved);
         },
         "[15,20) [30,45)"},
        {"paste merges into touching neighbours",
         [](RRangeList &l) {
             AddAll(l, {{0, 10}, {20, 30}});
             RRangeList saved;
             saved.AddAt(0, 2, kBlue);
             saved.AddAt(5, 5, kBlue);
             // The saved [0,2) and [5,10) land at [10,12) and [15,20), each touching a neighbour,
             // and paste moves no existing range.
             l.PasteRanges(10, 10, saved);
         },
         "[0,12) [15,30)"},
    };
    for (const Case &c : cases) {
        RRangeList list;
        c.run(list);
        EXPECT_EQ(Dump(list), c.want) << c.name;
    }
}

TEST(RRangeListTest, AddWithMatchingColoursSplitsAnOtherColour)
{
    RRangeList list;
    list.Add(10, 40, kRed, true);
    list.Add(20, 10, kBlue, true);
    // Blue over the middle of red splits it into three; the fore values print in decimal, 255 and
    // 16711680.
    EXPECT_EQ(Dump(list, true), "[10,20):255 [20,30):16711680 [30,50):255");
}

TEST(RRangeListTest, RemoveReportsOnlyDeletions)
{
    RRangeList list;
    AddAll(list, {{10, 50}});
    EXPECT_EQ(list.Remove(20, 10), 0); // split only
    EXPECT_EQ(list.Remove(0, 15), 0);  // trim only
    EXPECT_EQ(Dump(list), "[15,20) [30,50)");
    // Only here is a whole range, [15,20), removed, so only this call returns 1.
    EXPECT_EQ(list.Remove(0, 25), 1);
    EXPECT_EQ(Dump(list), "[30,50)");
}

TEST(RRangeListTest, RangesWhoseEndPassesTheLargestPositionStopThere)
{
    const Rint64 top = INT64_MAX;
    RRangeList list;
    list.Add(5, 10, kRed);
    // A stored range of a damaged file: its end would wrap to a negative.
    list.Add(top - 4, 100, kBlue);
    // The end is clamped to INT64_MAX instead of wrapping.
    EXPECT_EQ(Dump(list), "[5,15) [" + std::to_string(top - 4) + ',' + std::to_string(top) + ')');
    EXPECT_EQ(list.Remove(top - 2, 50), 0);
    // Removing from top - 2 trims the range to end there.
    EXPECT_EQ(list.GetItem(1)->End(), top - 2);
    list.ShiftForInsert(0, 10);
    // Shifting by 10 moves the start up to INT64_MAX while the end stays clamped, leaving an empty
    // range.
    EXPECT_EQ(list.GetItem(1)->start, top);
    EXPECT_EQ(Dump(list), "[15,25) [" + std::to_string(top) + ',' + std::to_string(top) + ')');
    uint32_t words[4] = {};
    list.MarkBytes(top - 3, 4, words, 1, 2, 4, 1);
    // The range is now empty, so the byte at INT64_MAX gets no flag.
    EXPECT_EQ(words[3], 0u);
}

TEST(RRangeListTest, FindIndexAndContains)
{
    RRangeList list;
    // FindIndex gives the last range starting at or before the position, not one holding it: 25
    // gives 0 and 1000 gives 4; before the first range it gives 0, and on an empty list -1.
    EXPECT_EQ(list.FindIndex(5), -1);
    EXPECT_FALSE(list.Contains(5));
    AddAll(list, {{10, 20}, {30, 40}, {50, 60}, {70, 80}, {90, 100}});
    const std::pair<Rint64, int> probes[] = {{0, 0},  {10, 0}, {19, 0}, {25, 0}, {30, 1},
                                             {35, 1}, {55, 2}, {79, 3}, {90, 4}, {1000, 4}};
    for (const auto &p : probes)
        EXPECT_EQ(list.FindIndex(p.first), p.second) << p.first;
    EXPECT_TRUE(list.Contains(10));
    // Ranges are half-open, so 20 is outside [10,20); ContainsAt tests one given index, and -1
    // reports false.
    EXPECT_FALSE(list.Contains(20));
    EXPECT_FALSE(list.Contains(5));
    EXPECT_FALSE(list.ContainsAt(15, -1));
    EXPECT_TRUE(list.ContainsAt(15, 0));
}

TEST(RRangeListTest, ColourQueries)
{
    static const class : public RThemeColorProvider
    {
    public:
        // The provider resolves style 3 to 0x33 and 0x44 and every other style to -1.
        int32_t GetStyleForeColor(uint32_t s, int *) const override { return s == 3 ? 0x33 : -1; }
        int32_t GetStyleBackColor(uint32_t s, int *) const override { return s == 3 ? 0x44 : -1; }
    } theme;
    SetThemeColorProvider(&theme);

    RRangeList list;
    list.AddAt(2, 3, RColor(0x11, -1));                                   // [2,5)
    list.AddAt(6, 2, RColor(MakeThemeColorRef(3), MakeThemeColorRef(3))); // [6,8)
    list.AddAt(9, 4, RColor(-1, 0x22));                                   // [9,13)

    std::vector<RColor> colors(8, RColor(7, 7)); // bytes 3..10
    // GetColors resolves theme references through the provider and leaves the 7 in place for any
    // side of -1 and for the uncovered bytes 5 and 8.
    list.GetColors(3, 8, colors.data());
    const RColor want[8] = {{0x11, 7},    {0x11, 7}, {7, 7},    {0x33, 0x44},
                            {0x33, 0x44}, {7, 7},    {7, 0x22}, {7, 0x22}};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(colors[k], want[k]) << k;
    // Reset so later tests run without this provider.
    SetThemeColorProvider(nullptr);

    std::vector<int32_t> fore(8, 7), back(8, 7);
    // GetColorArrays writes theme references unresolved.
    list.GetColorArrays(3, 8, fore.data(), back.data());
    const int32_t ref = MakeThemeColorRef(3);
    EXPECT_EQ(fore, (std::vector<int32_t>{0x11, 0x11, 7, ref, ref, 7, 7, 7}));
    EXPECT_EQ(back, (std::vector<int32_t>{7, 7, 7, ref, ref, 7, 0x22, 0x22}));

    std::fill(fore.begin(), fore.end(), 7);
    std::fill(back.begin(), back.end(), 7);
    // FillColorArrays writes the given pair to every covered byte, whatever each range's colours;
    // its fore of -1 leaves the foreground untouched.
    list.FillColorArrays(3, 8, fore.data(), back.data(), RColor(-1, 0x55));
    EXPECT_EQ(fore, std::vector<int32_t>(8, 7));
    EXPECT_EQ(back, (std::vector<int32_t>{0x55, 0x55, 7, 0x55, 0x55, 7, 0x55, 0x55}));
}

// Plain colours over a window that cuts a range at each end and holds short
// and long ranges wholly inside: each byte against a byte-by-byte answer,
// the bytes outside every range untouched.
TEST(RRangeListTest, PlainColoursInsideAndAtTheWindowsEdges)
{
    RRangeList list;
    const struct
    {
        Rint64 start, length;
    } spans[] = {{0, 10}, {12, 1}, {14, 3}, {18, 5}, {24, 40}, {70, 9}, {80, 30}};
    for (int k = 0; k < int(sizeof spans / sizeof spans[0]); ++k)
        list.AddAt(spans[k].start, spans[k].length, RColor(0x100 + k, 0x200 + k));
    // The spans do not overlap, so each byte expects the single pair covering it or the untouched
    // (7, 7); the windows start at 0, inside [0,10), in the gap at 13 and inside [24,64).
    for (const Rint64 start : {Rint64(0), Rint64(5), Rint64(13), Rint64(30)}) {
        const int count = 60;
        std::vector<RColor> colors(count, RColor(7, 7));
        std::vector<int32_t> fore(count, 7), back(count, 7);
        list.GetColors(start, count, colors.data());
        list.GetColorArrays(start, count, fore.data(), back.data());
        for (int i = 0; i < count; ++i) {
            RColor want(7, 7);
            for (int k = 0; k < int(sizeof spans / sizeof spans[0]); ++k)
                if (start + i >= spans[k].start && start + i < spans[k].start + spans[k].length)
                    want = RColor(0x100 + k, 0x200 + k);
            EXPECT_EQ(colors[i], want) << start << "+" << i;
            EXPECT_EQ(fore[i], want.fore) << start << "+" << i;
            EXPECT_EQ(back[i], want.back) << start << "+" << i;
        }
    }
}

// One window asked again after each kind of change: the index found for it
// and the colours must follow the change, also where a change brings in or
// takes out a pair with a side of none (which the plain-pair walk must not
// write). The list starts with eight ranges, so the split below has to
// grow the array.
TEST(RRangeListTest, RepeatedQueriesFollowEveryChange)
{
    const RColor plain(0x123456, 0x654321);
    const RColor noBack(0x777777, -1);
    const Rint64 start = 22;
    const int count = 90;
    RRangeList saved;
    saved.AddAt(0, 4, plain);
    struct Step
    {
        const char *name;
        std::function<void(RRangeList &)> change;
    } steps[] = {
        {"split grows the array", [](RRangeList &l) { l.Remove(42, 2); }},
        {"merge", [&](RRangeList &l) { l.Add(48, 2, plain); }},
        {"replace to none", [&](RRangeList &l) { l.ReplaceColors(plain, noBack); }},
        {"replace back", [&](RRangeList &l) { l.ReplaceColors(noBack, plain); }},
        {"add a pair without back", [&](RRangeList &l) { l.AddAt(95, 1, noBack); }},
        {"insert bytes", [](RRangeList &l) { l.ShiftForInsert(25, 7); }},
        {"delete bytes", [](RRangeList &l) { l.ShiftForDelete(3, 11); }},
        {"delete first", [](RRangeList &l) { l.DeleteAt(0); }},
        {"paste", [&](RRangeList &l) { l.PasteRanges(60, 6, saved); }},
        {"delete the one without back", [](RRangeList &l) {
             for (int i = l.GetCount() - 1; i >= 0; --i)
                 if (l.GetItem(i)->colors.back == -1)
                     l.DeleteAt(i);
         }},
        {"clear and add", [&](RRangeList &l) {
             l.Clear();
             l.AddAt(30, 5, noBack);
         }},
        {"assign", [&](RRangeList &l) { l.Assign(saved); }},
    };
    RRangeList list;
    // Ranges [0,6), [10,16), ... [70,76), all in one pair; each step below changes this same list
    // in turn.
    for (int k = 0; k < 8; ++k)
        list.AddAt(Rint64(k) * 10, 6, plain);
    auto check = [&](const char *name) {
        std::vector<RColor> colors(count, RColor(7, 7));
        std::vector<int32_t> fore(count, 7), back(count, 7);
        list.GetColors(start, count, colors.data());
        list.GetColorArrays(start, count, fore.data(), back.data());
        // Reference FindIndex: the last range starting at or before the window start, else 0, or
        // -1 when the list is empty.
        int want = list.GetCount() ? 0 : -1;
        for (int i = 1; i < list.GetCount(); ++i)
            if (list.GetItem(i)->start <= start)
                want = i;
        EXPECT_EQ(list.FindIndex(start), want) << name;
        for (int b = 0; b < count; ++b) {
            const RColor pair = PairAt(list, start + b, RColor(7, 7));
            EXPECT_EQ(colors[b], pair) << name << " byte " << b;
            EXPECT_EQ(fore[b], pair.fore) << name << " byte " << b;
            EXPECT_EQ(back[b], pair.back) << name << " byte " << b;
        }
    };
    check("start");
    for (const Step &step : steps) {
        step.change(list);
        check(step.name);
    }
}

// Find hits colour a background and leave the foreground: ranges of every
// short length and longer ones, overlapping hits in two colours, and empty
// ranges, under every window that starts and ends among them. Then a plain
// pair joins the list and leaves it again, which changes the walk taken.
TEST(RRangeListTest, BackgroundOnlyRangesKeepTheForeground)
{
    const RColor hit(-1, 0x00FFFF), other(-1, 0x0000AA), plain(0x111111, 0x222222);
    RRangeList list;
    Rint64 at = 1;
    for (const Rint64 length : {1, 2, 3, 4, 5, 0, 2, 1, 9, 4, 3, 17, 2}) {
        list.AddAt(at, length, hit);
        // Gaps of one or two bytes keep the hits apart, and the length 0 entry adds an empty
        // range.
        at += length + 1 + length % 2;
    }
    list.AddAt(at, 4, hit); // overlapping hits: the later one shows
    list.AddAt(at + 2, 3, other);
    // Window starts run past the last range, and a count of size lets windows reach beyond the
    // end.
    const Rint64 size = at + 8;
    auto checkAll = [&](const char *name) {
        for (Rint64 start = 0; start < size; ++start)
            for (const int count : {1, 2, 3, 5, 8, 13, int(size)}) {
                // A foreground per byte, which must stay.
                std::vector<RColor> colors(static_cast<size_t>(count));
                for (int b = 0; b < count; ++b)
                    colors[size_t(b)] = RColor(0x500 + b, -1);
                list.GetColors(start, count, colors.data());
                for (int b = 0; b < count; ++b)
                    ASSERT_EQ(colors[size_t(b)], PairAt(list, start + b, RColor(0x500 + b, -1)))
                        << name << ": window " << start << "+" << count << " byte " << b;
            }
    };
    checkAll("background only");
    list.ReplaceColors(other, plain);
    checkAll("with a plain pair");
    list.ReplaceColors(plain, other);
    checkAll("background only again");
}

TEST(RRangeListTest, MarkBytesFlagsInsideStartAndEnd)
{
    enum { In = 1, Start = 2, End = 4 };
    RRangeList list;
    list.AddAt(2, 2, kRed);
    std::vector<uint32_t> words(6, 0);
    list.MarkBytes(0, 6, words.data(), In, Start, End, 2);
    // Here End lands on each of the last two bytes of [2,4) and Start on its first.
    EXPECT_EQ(words, (std::vector<uint32_t>{0, 0, In | Start | End, In | End, 0, 0}));

    // Ranges cut by the stretch get no flag for the part outside it, and
    // nothing is written outside the array.
    RRangeList edges;
    edges.AddAt(0, 3, kRed);
    edges.AddAt(5, 10, kRed);
    std::vector<uint32_t> w(6, 0);
    edges.MarkBytes(1, 6, w.data(), In, Start, End, 2);
    // Window bytes 1..6: bytes 1 and 2 end [0,3) and get In|End but no Start, since that range
    // starts outside; byte 5 starts [5,15), whose end lies outside.
    EXPECT_EQ(w, (std::vector<uint32_t>{In | End, In | End, 0, 0, In | Start, In}));
}

TEST(RRangeListTest, BoundsAndDifferences)
{
    RRangeList a, b;
    Rint64 s = 0, l = -1;
    EXPECT_FALSE(a.GetBounds(s, l));
    EXPECT_FALSE(a.GetDifferenceBounds(b, s, l));
    a.Add(10, 10, kRed);
    b.Add(10, 15, kRed);
    l = -1;
    // The lists differ over [20,25); the result runs from 10 with length 15.
    EXPECT_TRUE(a.GetDifferenceBounds(b, s, l));
    EXPECT_EQ(std::make_pair(s, l), std::make_pair(Rint64(10), Rint64(15)));
    b.Clear();
    b.Add(10, 10, kBlue); // colours are not compared
    l = -1;
    EXPECT_FALSE(a.GetDifferenceBounds(b, s, l));

    a.Add(40, 5, kRed);
    EXPECT_TRUE(a.GetBounds(s, l));
    // [10,20) and [40,45) span 10 to 45, length 35; ExtendBounds widens a given span (0, 5) to
    // cover them, giving (0, 45).
    EXPECT_EQ(std::make_pair(s, l), std::make_pair(Rint64(10), Rint64(35)));
    s = 0, l = 5;
    EXPECT_TRUE(a.ExtendBounds(s, l));
    EXPECT_EQ(std::make_pair(s, l), std::make_pair(Rint64(0), Rint64(45)));

    EXPECT_TRUE(a.IsPair(40, 5, 10, 10));
    EXPECT_FALSE(a.IsPair(40, 5, 10, 11));
    // RangeEquals checks item 1, which is [40,45); the list holds no item 2.
    EXPECT_TRUE(a.RangeEquals(1, 40, 5));
    EXPECT_FALSE(a.RangeEquals(2, 40, 5));
}

TEST(RRangeListTest, TextsFollowTheMode)
{
    const QString name = QStringLiteral("match");
    int tag = 0;
    // OwnedText copies the string into the range, so Text() is equal but at another address;
    // BorrowedPointer stores the pointer as given.
    RRangeList owned(RRangeList::OwnedText), borrowed(RRangeList::BorrowedPointer);
    owned.AddAt(0, 1, kRed, -1, &name);
    borrowed.AddAt(0, 1, kRed, -1, nullptr, &tag);
    ASSERT_NE(owned.GetItem(0)->Text(), nullptr);
    EXPECT_NE(owned.GetItem(0)->Text(), &name);
    EXPECT_EQ(*owned.GetItem(0)->Text(), name);
    EXPECT_EQ(borrowed.GetItem(0)->text, &tag);

    RRangeList copy(RRangeList::OwnedText);
    copy.Assign(owned);
    EXPECT_EQ(*copy.GetItem(0)->Text(), name);
    copy.Assign(borrowed); // a borrowed pointer is never taken for a string
    EXPECT_EQ(copy.GetItem(0)->text, nullptr);

    owned.ReplaceColors(owned.GetItem(0)->colors, RColor(1, 2));
    EXPECT_EQ(owned.GetItem(0)->colors, RColor(1, 2));
}

TEST(RRangeListTest, StreamRoundTripAndDamage)
{
    RRangeList list;
    list.Add(10, 10, kRed);
    list.Add(40, 5, kBlue, true);
    FILE *f = std::tmpfile();
    // Two records go into one file, the first written with true and the second with false, and are
    // read back in the same order.
    list.Write(f, true);
    list.Write(f, false);
    std::rewind(f);
    RRangeList back;
    EXPECT_TRUE(back.Read(f, true));
    EXPECT_EQ(Dump(back, true), Dump(list, true));
    const RColor grey(0x808080, -1);
    // Read with false takes the given pair for every range, so both come back with foreground
    // 8421504, that is 0x808080.
    EXPECT_TRUE(back.Read(f, false, &grey));
    EXPECT_EQ(Dump(back, true), "[10,20):8421504 [40,45):8421504");
    std::fclose(f);

    // A count the file cannot hold fails before anything is allocated.
    f = std::tmpfile();
    // A count of INT32_MAX followed by only eight bytes.
    WriteInt32(INT32_MAX, f);
    WriteInt64(1, f);
    std::rewind(f);
    EXPECT_FALSE(back.Read(f, true));
    EXPECT_EQ(back.GetCount(), 0);
    std::fclose(f);

    f = std::tmpfile();
    // A zero count is a valid empty list.
    WriteInt32(0, f);
    std::rewind(f);
    EXPECT_TRUE(back.Read(f, false));
    EXPECT_EQ(back.GetCount(), 0);
    std::fclose(f);
}

// One thread adds and shifts while another reads colours: the list's mutex
// must make this clean (run it under ThreadSanitizer).
TEST(RRangeListTest, ConcurrentAddAndColourQueries)
{
    RRangeList list;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) {
            // The writer varies colours and theme references and shifts the list now and then; the
            // reader's results are not checked, only that the run finishes with a non-empty list.
            list.Add(Rint64(i % 500) * 16, 8, RColor(i, MakeThemeColorRef(i % 20 + 1)), true);
            if (i % 97 == 0)
                list.ShiftForDelete(100, 16);
            if (i % 89 == 0)
                list.ShiftForInsert(50, 16);
        }
        done = true;
    });
    std::vector<RColor> colors(4096);
    std::vector<uint32_t> words(4096);
    long touched = 0;
    while (!done) {
        list.GetColors(0, 4096, colors.data());
        list.MarkBytes(0, 4096, words.data(), 1, 2, 4, 1);
        touched += list.Contains(8) ? 1 : 0;
    }
    writer.join();
    EXPECT_GE(touched, 0);
    EXPECT_GT(list.GetCount(), 0);
}
