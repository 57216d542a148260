// The included-range list of injected languages: its growth, and how the
// ranges found in a stretch parsed again replace the old ones there.
#include "syntax/RListTSRange.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TSRange Range(uint32_t start, uint32_t end)
{
    TSRange r{};
    r.start_byte = start;
    r.end_byte = end;
    return r;
}

std::vector<std::pair<uint32_t, uint32_t>> Bytes(const RListTSRange &list)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.emplace_back(list.Items[i].start_byte, list.Items[i].end_byte);
    return out;
}

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

} // namespace

TEST(RListTSRange, GrowsFromEightByDoubling)
{
    RListTSRange list;
    EXPECT_EQ(list.Capacity, 0);
    list.Append(Range(0, 1));
    EXPECT_EQ(list.Capacity, 8);
    for (uint32_t i = 1; i < 9; ++i)
        list.Append(Range(i, i + 1));
    EXPECT_EQ(list.Capacity, 16);
    list.Insert(0, Range(100, 101));
    list.Delete(1);
    EXPECT_EQ(list.GetCount(), 9);
    EXPECT_EQ(list.Items[0].start_byte, 100u);
    EXPECT_EQ(list.Items[1].start_byte, 1u);
}

TEST(RListTSRange, MergeWithOldReplacesTheOldRangesThatTouchTheStretch)
{
    const TSRange old[] = {Range(0, 10), Range(11, 20), Range(21, 30), Range(31, 40)};
    struct Case
    {
        uint32_t from, to;
        Pairs own, expected;
    };
    const Case cases[] = {
        // Ending at 20 and 30 touch [15, 25): both go.
        {15, 25, {{16, 18}, {22, 24}}, {{0, 10}, {16, 18}, {22, 24}, {31, 40}}},
        // One ending right where the stretch starts goes as well.
        {10, 11, {{2, 10}}, {{2, 10}, {11, 20}, {21, 30}, {31, 40}}},
        // Nothing found: the touched ones are gone, the rest stay.
        {12, 13, {}, {{0, 10}, {21, 30}, {31, 40}}},
        // Past every old range: all stay, the found ones follow.
        {50, 60, {{52, 55}}, {{0, 10}, {11, 20}, {21, 30}, {31, 40}, {52, 55}}},
    };
    for (const Case &c : cases) {
        RListTSRange list;
        for (const auto &p : c.own)
            list.Append(Range(p.first, p.second));
        list.MergeWithOld(old, 4, c.from, c.to);
        EXPECT_EQ(Bytes(list), c.expected) << c.from << ".." << c.to;
        EXPECT_GE(list.Capacity, list.GetCount());
    }
    // Without old ranges the list keeps its own.
    RListTSRange alone;
    alone.Append(Range(3, 4));
    alone.MergeWithOld(nullptr, 0, 0, 10);
    EXPECT_EQ(Bytes(alone), (Pairs{{3, 4}}));
}
