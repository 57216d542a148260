/*
 * Exercises the growable arrays RList, RListInt and RListUInt64 through their public Items, Count
 * and Capacity fields. It covers growth on append and insert, shifting on insert and delete, range
 * edits, exact SetCount and SetCapacity, search, sort, the assertion text on bad indexes, and
 * FindNearest on sorted 64-bit values. A seeded random run checks RListInt against a std::vector
 * model after every edit and reports any divergence with its step number.
 */
#include "base/containers/RList.h"
#include "base/containers/RListInt.h"
#include "base/containers/RListUInt64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Builds distinct, 8-byte-aligned fake pointers from small integers so tests can compare stored
// items by identity; they are never dereferenced.
int *Ptr(intptr_t n)
{
    return reinterpret_cast<int *>(n * 8);
}

// Copies the first Count items into a vector so one assertion compares a whole list with a model.
std::vector<int32_t> IntValues(const RListInt &L)
{
    return std::vector<int32_t>(L.Items, L.Items + L.Count);
}

} // namespace

TEST(RListTest, CapacityDoublesFromTwoOnAppend)
{
    RList L;
    EXPECT_EQ(L.Capacity, 0);
    EXPECT_EQ(L.Items, nullptr);
    std::vector<int> Seen;
    for (int i = 1; i <= 9; ++i) {
        L.Append(Ptr(i));
        Seen.push_back(L.Capacity);
    }
    // The first append allocates 2 slots and each append into a full array doubles it: the 3rd
    // append finds 2 of 2 used and goes to 4, the 5th goes to 8, the 9th to 16.
    EXPECT_EQ(Seen, (std::vector<int>{2, 2, 4, 4, 8, 8, 8, 8, 16}));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(L.Items[i], Ptr(i + 1));
}

TEST(RListTest, InsertKeepsOrderWithAndWithoutGrowth)
{
    RList L;
    L.Append(Ptr(1));
    L.Append(Ptr(3));     // full: capacity 2
    L.Insert(1, Ptr(2));  // grows while inserting in the middle
    L.Insert(0, Ptr(0));  // room left: shifts up
    L.Insert(-1, Ptr(4)); // -1 appends
    ASSERT_EQ(L.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(L.Items[i], Ptr(i));
    // Trace: Insert(1) finds 2 of 2 used and grows to 4, Insert(0) fits as the 4th item, and
    // Insert(-1) finds 4 of 4 used and grows to 8.
    EXPECT_EQ(L.Capacity, 8);
}

TEST(RListTest, DeleteClosesGapAndKeepsCapacity)
{
    RList L;
    for (int i = 0; i < 5; ++i)
        L.Append(Ptr(i));
    // [0,1,2,3,4] becomes [1,2,3,4], then [1,2,3], then [1,3]; deleting never shrinks the capacity
    // of 8 reached by five appends, and only Clear frees the array.
    L.Delete(0);
    L.Delete(3); // last
    L.Delete(1);
    ASSERT_EQ(L.GetCount(), 2);
    EXPECT_EQ(L.Items[0], Ptr(1));
    EXPECT_EQ(L.Items[1], Ptr(3));
    EXPECT_EQ(L.Capacity, 8);
    L.Clear();
    EXPECT_EQ(L.GetCount(), 0);
    EXPECT_EQ(L.Capacity, 0);
    EXPECT_EQ(L.Items, nullptr);
    EXPECT_TRUE(L.IsEmpty());
}

TEST(RListTest, InsertRangeGrowthRule)
{
    struct Case
    {
        int capacity, count, index, n, wantCapacity;
    } Cases[] = {
        {8, 4, 2, 3, 8},   // 4 + 3 < 8: no growth
        {7, 4, 2, 3, 14},  // 7 >= 7: doubles once
        {0, 0, 0, 1, 2},   // starts from 2
        {0, 0, 0, 2, 4},   // keeps one free slot
        {2, 1, 1, 10, 16}, // doubles repeatedly
    };
    // Per the table, InsertRange doubles the capacity, starting from 2 when it is 0, while Count +
    // n is not below it, so at least one slot stays free: capacity 2 with 1 + 10 items goes to 4,
    // 8, then 16.
    for (const Case &C : Cases) {
        RList L;
        L.SetCapacity(C.capacity);
        for (int i = 0; i < C.count; ++i)
            L.Append(Ptr(i + 1));
        ASSERT_EQ(L.Capacity, C.capacity);
        L.InsertRange(C.index, C.n);
        EXPECT_EQ(L.Capacity, C.wantCapacity) << "capacity " << C.capacity;
        ASSERT_EQ(L.GetCount(), C.count + C.n);
        // Items before Index stay put and the rest move up by n; the n opened slots are left
        // unchecked.
        for (int i = 0; i < C.index; ++i)
            EXPECT_EQ(L.Items[i], Ptr(i + 1));
        for (int i = C.index; i < C.count; ++i)
            EXPECT_EQ(L.Items[i + C.n], Ptr(i + 1));
    }
}

TEST(RListTest, DeleteRangeMovesTailDown)
{
    RList L;
    for (int i = 0; i < 6; ++i)
        L.Append(Ptr(i));
    // Deleting three items from index 1 of [0..5] leaves [0,4,5].
    L.DeleteRange(1, 3);
    ASSERT_EQ(L.GetCount(), 3);
    EXPECT_EQ(L.Items[0], Ptr(0));
    EXPECT_EQ(L.Items[1], Ptr(4));
    EXPECT_EQ(L.Items[2], Ptr(5));
    // A range running past the end stops at the end.
    L.DeleteRange(1, 50);
    EXPECT_EQ(L.GetCount(), 1);
    EXPECT_EQ(L.Items[0], Ptr(0));
}

TEST(RListTest, SetCountAndSetCapacityAreExact)
{
    RList L;
    // SetCount allocates exactly the count asked for, not the next doubling step, and lowering the
    // count keeps the array.
    L.SetCount(10);
    EXPECT_EQ(L.GetCount(), 10);
    EXPECT_EQ(L.Capacity, 10);
    L.SetCount(3);
    EXPECT_EQ(L.GetCount(), 3);
    EXPECT_EQ(L.Capacity, 10);

    RList M;
    for (int i = 0; i < 5; ++i)
        M.Append(Ptr(i));
    M.SetCapacity(3); // drops the slots past 3
    EXPECT_EQ(M.GetCount(), 3);
    EXPECT_EQ(M.Capacity, 3);
    EXPECT_EQ(M.Items[2], Ptr(2));
    M.SetCapacity(3); // same size still reallocates, keeps values
    EXPECT_EQ(M.Items[0], Ptr(0));
    // Capacity 0 frees the array and empties the list, so the next Append starts over at 2.
    M.SetCapacity(0);
    EXPECT_EQ(M.Items, nullptr);
    EXPECT_EQ(M.GetCount(), 0);
    M.Append(Ptr(7));
    EXPECT_EQ(M.Capacity, 2);
}

namespace {
// Records the last index passed to the virtual Delete, with -1 meaning no call yet, to show which
// calls route through it.
struct DeleteCounter : RList
{
    int Deleted = -1;
    void Delete(int Index) override
    {
        Deleted = Index;
        RList::Delete(Index);
    }
};
} // namespace

TEST(RListTest, IndexOfRemoveAndSort)
{
    DeleteCounter L;
    int a = 3, b = 1, c = 2;
    L.Append(&a);
    L.Append(&b);
    L.Append(&c);
    // IndexOf matches pointer identity, not the pointed-to value; a missing pointer gives -1, and
    // Remove then never calls Delete.
    EXPECT_EQ(L.IndexOf(&c), 2);
    int missing = 0;
    EXPECT_EQ(L.IndexOf(&missing), -1);
    EXPECT_EQ(L.Remove(&missing), -1);
    EXPECT_EQ(L.GetCount(), 3);
    EXPECT_EQ(L.Deleted, -1);

    // The comparator gets the addresses of two array slots, each holding an int pointer, so it
    // dereferences twice; ordering by pointee values 3, 1, 2 gives b, c, a.
    L.Sort([](const void *x, const void *y) {
        const int *p = *static_cast<int *const *>(x);
        const int *q = *static_cast<int *const *>(y);
        return *p - *q;
    });
    EXPECT_EQ(L.At<int>(0), &b);
    EXPECT_EQ(L.At<int>(1), &c);
    EXPECT_EQ(L.At<int>(2), &a);

    // Remove goes through the virtual Delete.
    EXPECT_EQ(L.Remove(&c), 1);
    EXPECT_EQ(L.Deleted, 1);
    EXPECT_EQ(L.GetCount(), 2);
}

TEST(RListDeathTest, BadIndexesStopWithTheCondition)
{
    RList L;
    L.Append(Ptr(1));
    L.Append(Ptr(2));
    // Each failure message must carry the method name, the failed condition and the class name;
    // Insert takes Index == Count and -1 as appends, but Count + 1 and -2 stop.
    EXPECT_DEATH(L.Insert(L.Count + 1, Ptr(3)),
                 "RList::Insert.*Index >= 0 && Index <= Count.*RList");
    EXPECT_DEATH(L.Insert(-2, Ptr(3)), "Index >= 0 && Index <= Count");
    EXPECT_DEATH(L.Delete(L.Count), "RList::Delete.*Index >= 0 && Index < Count.*RList");
    EXPECT_DEATH(L.Delete(-1), "Index >= 0 && Index < Count");
    // With Count 2, InsertRange at 3 and DeleteRange at 2 are both past their limits, as are
    // Insert(1) and Delete(0) on the empty lists below.
    EXPECT_DEATH(L.InsertRange(3, 1), "RList::InsertRange.*Index >= 0 && Index <= Count");
    EXPECT_DEATH(L.DeleteRange(2, 1), "RList::DeleteRange.*Index >= 0 && Index < Count");

    RListInt I;
    EXPECT_DEATH(I.Insert(1, 5), "RListInt::Insert.*Index >= 0 && Index <= Count.*RListInt");
    EXPECT_DEATH(I.Delete(0), "RListInt::Delete.*Index >= 0 && Index < Count.*RListInt");
    RListUInt64 U;
    EXPECT_DEATH(U.Insert(1, 5), "RListUInt64::Insert.*Index >= 0 && Index <= Count.*RListUInt64");
    EXPECT_DEATH(U.Delete(0), "RListUInt64::Delete.*Index >= 0 && Index < Count.*RListUInt64");
}

TEST(RListIntTest, BehavesLikeAVectorUnderRandomEdits)
{
    // The fixed seed keeps the sequence reproducible. Ops 0 and 1 insert, 2 deletes, 3 opens a
    // gap, 4 deletes a span and 5 appends; ops 2 and 4 do nothing on an empty list.
    std::mt19937 Rng(12345);
    RListInt L;
    std::vector<int32_t> Model;
    for (int step = 0; step < 3000; ++step) {
        const int Op = static_cast<int>(Rng() % 6);
        const int Size = static_cast<int>(Model.size());
        if (Op <= 1) {
            const int At = static_cast<int>(Rng() % (Size + 1));
            const int32_t V = static_cast<int32_t>(Rng());
            L.Insert(At, V);
            Model.insert(Model.begin() + At, V);
        } else if (Op == 2 && Size > 0) {
            const int At = static_cast<int>(Rng() % Size);
            L.Delete(At);
            Model.erase(Model.begin() + At);
        } else if (Op == 3) {
            const int At = static_cast<int>(Rng() % (Size + 1));
            const int N = static_cast<int>(Rng() % 5);
            L.InsertRange(At, N);
            // InsertRange leaves the opened slots unset, so they get marker values -1, -2, ...
            // which the model inserts too.
            for (int i = 0; i < N; ++i)
                L.Items[At + i] = -1 - i;
            for (int i = 0; i < N; ++i)
                Model.insert(Model.begin() + At + i, -1 - i);
            // The test expects a free slot after every InsertRange, including ones with N = 0.
            EXPECT_GT(L.Capacity, L.GetCount());
        } else if (Op == 4 && Size > 0) {
            const int At = static_cast<int>(Rng() % Size);
            // N runs from 0 up to Size - At, so the span never passes the end.
            const int N = static_cast<int>(Rng() % (Size - At + 1));
            L.DeleteRange(At, N);
            Model.erase(Model.begin() + At, Model.begin() + At + N);
        } else if (Op == 5) {
            L.Append(step);
            Model.push_back(step);
        }
        ASSERT_EQ(IntValues(L), Model) << "step " << step;
        ASSERT_LE(L.GetCount(), L.Capacity);
    }
    ASSERT_FALSE(Model.empty());
    // Markers and random values can repeat, so the expected index is the first occurrence, as
    // found by std::find.
    const auto First = std::find(Model.begin(), Model.end(), Model.back());
    EXPECT_EQ(L.IndexOf(Model.back()), static_cast<int>(First - Model.begin()));
}

TEST(RListIntTest, AssignGrowsToCountPlusFive)
{
    RListInt Src;
    for (int i = 0; i < 10; ++i)
        Src.Append(i * i);
    RListInt Dst;
    Dst.Assign(Src);
    // An Assign that must grow reallocates to the source count plus 5: 10 items give capacity 15.
    EXPECT_EQ(Dst.Capacity, 15);
    EXPECT_EQ(IntValues(Dst), IntValues(Src));

    // Enough room: the array stays and only the values change.
    RListInt Small;
    Small.Append(7);
    Dst.Assign(Small);
    EXPECT_EQ(Dst.Capacity, 15);
    EXPECT_EQ(IntValues(Dst), (std::vector<int32_t>{7}));

    RListInt Empty;
    Dst.Assign(Empty);
    EXPECT_EQ(Dst.GetCount(), 0);
}

TEST(RListUInt64Test, FindNearestTable)
{
    struct Case
    {
        std::vector<uint64_t> values;
        uint64_t find;
        int want;
    } Cases[] = {
        {{10, 20, 30}, 25, 1},
        {{10, 20, 30}, 5, 0},
        {{10, 20, 30}, 30, 2},
        {{10, 20, 30}, 35, 2},
        {{10, 20, 30}, 10, 0},
        {{10, 20, 30}, 20, 1},
        {{}, 7, -1},
        {{10}, 5, 0},
        {{10}, 50, 0},
        {{10, 20}, 15, 0},
        {{10, 20}, 25, 1},
        {{10, 20, 30, 40}, 35, 2},
        {{10, 20, 30, 40}, 45, 3},
        {{0, 1ull << 40, 1ull << 62}, (1ull << 62) - 1, 1},
    };
    for (const Case &C : Cases) {
        RListUInt64 L;
        for (uint64_t V : C.values)
            L.Append(V);
        // FindNearest returns the index of the last value not above the one sought, 0 when it is
        // below every value and -1 on an empty list: 25 in {10,20,30} gives 1, and 5 gives 0.
        EXPECT_EQ(L.FindNearest(C.find), C.want) << "find " << C.find;
    }
}

TEST(RListUInt64Test, FindNearestMatchesLinearSearch)
{
    std::mt19937_64 Rng(99);
    for (int round = 0; round < 200; ++round) {
        RListUInt64 L;
        std::vector<uint64_t> V(1 + Rng() % 40);
        for (uint64_t &x : V)
            x = Rng() % 1000;
        std::sort(V.begin(), V.end());
        // The reference scan below takes sorted distinct values, so duplicates are removed;
        // queries step by 7 up to 1008, past the largest possible value 999.
        V.erase(std::unique(V.begin(), V.end()), V.end());
        for (uint64_t x : V)
            L.Append(x);
        for (uint64_t q = 0; q < 1010; q += 7) {
            int Want = 0;
            for (size_t i = 0; i < V.size(); ++i) {
                if (V[i] <= q)
                    Want = static_cast<int>(i);
            }
            ASSERT_EQ(L.FindNearest(q), Want) << "round " << round << " q " << q;
        }
    }
}

TEST(RListUInt64Test, EditsAndCapacity)
{
    RListUInt64 L;
    L.Append(1ull << 40);
    EXPECT_EQ(L.Capacity, 2);
    L.Insert(0, 5);
    L.Insert(-1, ~0ull);
    EXPECT_EQ(L.Capacity, 4);
    EXPECT_EQ(L.IndexOf(~0ull), 2);
    // Trace: the list is [5, 2^40, ~0] at capacity 4; InsertRange(1, 2) makes 5 items, so capacity
    // 8, and the gap is filled with 6 and 7; DeleteRange(0, 2) leaves [7, 2^40, ~0].
    L.InsertRange(1, 2);
    L.Items[1] = 6;
    L.Items[2] = 7;
    L.DeleteRange(0, 2);
    ASSERT_EQ(L.GetCount(), 3);
    EXPECT_EQ(L.Items[0], 7u);
    EXPECT_EQ(L.Items[1], 1ull << 40);
    L.SetCount(20);
    EXPECT_EQ(L.Capacity, 20);
    L.Clear();
    EXPECT_EQ(L.Capacity, 0);
    EXPECT_EQ(L.Items, nullptr);
}
