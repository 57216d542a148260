/*
 * Tests the map between file positions and addresses. With no pairs, values pass through
 * unchanged. Otherwise a value maps through the last pair whose key is at or below it and keeps
 * its offset from that key, in either direction.
 */
#include "document/RAddressMap.h"

#include <gtest/gtest.h>

TEST(RAddressMap, EmptyMapReturnsValuesUnchanged)
{
    RAddressMap m;
    EXPECT_EQ(m.PositionToAddress(1234), 1234);
    EXPECT_EQ(m.AddressToPosition(-5), -5);
}

TEST(RAddressMap, SinglePairShiftsBothWays)
{
    RAddressMap m;
    m.Add(0, 0x1000);
    EXPECT_EQ(m.PositionToAddress(0), 0x1000);
    EXPECT_EQ(m.PositionToAddress(0x20), 0x1020);
    // Addresses below the only pair's address give negative positions: 0x800 - 0x1000 = -0x800.
    EXPECT_EQ(m.AddressToPosition(0x800), -0x800);
}

TEST(RAddressMap, RegionsUseTheLastPairAtOrBelow)
{
    RAddressMap m;
    m.Add(0, 0x400000);
    m.Add(0x1000, 0x600000);
    EXPECT_EQ(m.PositionToAddress(0xFFF), 0x400000 + 0xFFF);
    EXPECT_EQ(m.PositionToAddress(0x1000), 0x600000);
    // 0x500000 lies below the second pair's address, so the first pair applies: 0x500000 -
    // 0x400000 = 0x100000. That lands past position 0x1000 even though the second region starts
    // there.
    EXPECT_EQ(m.AddressToPosition(0x500000), 0x100000);
    EXPECT_EQ(m.AddressToPosition(0x600010), 0x1010);
    // Many pairs: every key and the values around it.
    RAddressMap big;
    for (int i = 0; i < 100; ++i)
        big.Add(i * 100, 1000000 + i * 1000);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(big.PositionToAddress(i * 100), 1000000 + i * 1000);
        EXPECT_EQ(big.PositionToAddress(i * 100 + 99), 1000000 + i * 1000 + 99);
        EXPECT_EQ(big.AddressToPosition(1000000 + i * 1000 + 5), i * 100 + 5);
    }
    big.Clear();
    EXPECT_EQ(big.Count(), 0);
    EXPECT_EQ(big.PositionToAddress(7), 7);
}
