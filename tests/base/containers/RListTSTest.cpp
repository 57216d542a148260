#include "base/containers/RListTSNode.h"
#include "base/containers/RListTSRange.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TSRange MakeRange(uint32_t Start, uint32_t End)
{
    TSRange R{};
    R.start_byte = Start;
    R.end_byte = End;
    R.start_point = {0, Start};
    R.end_point = {0, End};
    return R;
}

std::vector<std::pair<uint32_t, uint32_t>> Bytes(const RListTSRange &L)
{
    std::vector<std::pair<uint32_t, uint32_t>> Out;
    for (int i = 0; i < L.Count; ++i)
        Out.emplace_back(L.Items[i].start_byte, L.Items[i].end_byte);
    return Out;
}

TSNode MakeNode(uint32_t Tag)
{
    TSNode N{};
    N.context[0] = Tag;
    return N;
}

} // namespace

TEST(RListTSRangeTest, GrowsFromEightAndKeepsOrder)
{
    RListTSRange L;
    L.Append(MakeRange(10, 20));
    EXPECT_EQ(L.GetCapacity(), 8);
    for (uint32_t i = 1; i < 8; ++i)
        L.Append(MakeRange(10 + 20 * i, 20 + 20 * i));
    EXPECT_EQ(L.GetCapacity(), 8);
    L.Insert(0, MakeRange(0, 5));
    EXPECT_EQ(L.GetCapacity(), 16);
    L.Insert(-1, MakeRange(500, 600));
    EXPECT_EQ(L.Items[0].start_byte, 0u);
    EXPECT_EQ(L.Items[1].start_byte, 10u);
    EXPECT_EQ(L.Items[9].end_point.column, 600u);
    L.Delete(0);
    EXPECT_EQ(L.Items[0].start_byte, 10u);
    EXPECT_EQ(L.GetCount(), 9);
    L.Clear();
    EXPECT_EQ(L.GetCapacity(), 0);
}

TEST(RListTSRangeTest, MergeWithOldTable)
{
    const std::vector<TSRange> Old = {MakeRange(0, 10), MakeRange(11, 20), MakeRange(21, 30),
                                      MakeRange(31, 40)};
    using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;
    struct Case
    {
        uint32_t from, to;
        Pairs own, want;
    } Cases[] = {
        // Old ranges ending at 20 and 30 touch [15, 25) and are replaced.
        {15, 25, {{14, 16}, {18, 24}}, {{0, 10}, {14, 16}, {18, 24}, {31, 40}}},
        // Everything touched: only the own ranges remain.
        {0, 100, {{1, 2}}, {{1, 2}}},
        // Nothing touched, past the end: own ranges go last.
        {50, 60, {{50, 55}}, {{0, 10}, {11, 20}, {21, 30}, {31, 40}, {50, 55}}},
        // An old range ending exactly at From still touches it.
        {20, 21, {}, {{0, 10}, {21, 30}, {31, 40}}},
        // An old range starting exactly at To is kept.
        {12, 21, {{12, 13}}, {{0, 10}, {12, 13}, {21, 30}, {31, 40}}},
    };
    for (const Case &C : Cases) {
        RListTSRange L;
        for (auto &P : C.own)
            L.Append(MakeRange(P.first, P.second));
        L.MergeWithOld(Old.data(), static_cast<int>(Old.size()), C.from, C.to);
        EXPECT_EQ(Bytes(L), C.want) << "from " << C.from << " to " << C.to;
        EXPECT_GE(L.GetCapacity(), L.GetCount());
    }
}

TEST(RListTSRangeTest, MergeGrowsToTheExactCount)
{
    std::vector<TSRange> Old;
    for (uint32_t i = 0; i < 20; ++i)
        Old.push_back(MakeRange(i * 10, i * 10 + 5));
    RListTSRange L;
    L.Append(MakeRange(1000, 1001));
    L.MergeWithOld(Old.data(), 20, 900, 950);
    EXPECT_EQ(L.GetCount(), 21);
    EXPECT_EQ(L.GetCapacity(), 21);
    EXPECT_EQ(L.Items[20].start_byte, 1000u);

    RListTSRange Empty;
    Empty.MergeWithOld(nullptr, 0, 0, 10);
    EXPECT_EQ(Empty.GetCount(), 0);
}

TEST(RListTSRangeDeathTest, BadIndexesStop)
{
    RListTSRange L;
    EXPECT_DEATH(L.Insert(1, MakeRange(0, 1)),
                 "RListTSRange::Insert.*Index >= 0 && Index <= Count.*RListTSRange");
    EXPECT_DEATH(L.Delete(0), "RListTSRange::Delete.*Index >= 0 && Index < Count.*RListTSRange");
}

TEST(RListTSNodeTest, OwnsItsCopies)
{
    RListTSNode L;
    TSNode Src = MakeNode(1);
    L.AppendCopy(Src);
    L.AppendCopy(MakeNode(2));
    L.AppendCopy(MakeNode(3));
    EXPECT_NE(L.Get(0), &Src);
    EXPECT_EQ(L.Get(2)->context[0], 3u);

    // Remove reaches the overriding Delete, which frees the copy.
    EXPECT_EQ(L.Remove(L.Get(1)), 1);
    EXPECT_EQ(L.GetCount(), 2);
    EXPECT_EQ(L.Get(1)->context[0], 3u);
    int Other = 0;
    EXPECT_EQ(L.Remove(&Other), -1);

    L.DeleteLast();
    EXPECT_EQ(L.GetCount(), 1);
    L.Clear(); // keeps the array
    EXPECT_EQ(L.GetCount(), 0);
    EXPECT_EQ(L.GetCapacity(), 4);
    L.DeleteLast(); // empty: nothing happens
    EXPECT_EQ(L.GetCount(), 0);
}

TEST(RListTSNodeTest, AssignMakesFreshCopies)
{
    RListTSNode A, B;
    A.AppendCopy(MakeNode(7));
    A.AppendCopy(MakeNode(8));
    B.AppendCopy(MakeNode(99));
    B.Assign(A);
    ASSERT_EQ(B.GetCount(), 2);
    EXPECT_NE(B.Get(0), A.Get(0));
    EXPECT_EQ(B.Get(0)->context[0], 7u);
    EXPECT_EQ(B.Get(1)->context[0], 8u);
    B.Assign(B); // assigning to itself keeps the nodes
    EXPECT_EQ(B.GetCount(), 2);
    EXPECT_EQ(B.Get(1)->context[0], 8u);
}
