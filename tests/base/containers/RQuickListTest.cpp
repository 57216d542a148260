/*
 * Tests RHashTable, a chained table of string keys whose bucket count doubles once its running add
 * count reaches a threshold. It also tests RQuickList, which keeps items in list order and creates
 * such a table only once items are added, so it can look them up by key. Hashing, shadowing of
 * same-key entries, removal and growth are traced against exact bucket counts and thresholds.
 */
#include "base/containers/RQuickList.h"
#include "base/containers/RHashTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(RHashTableTest, BucketCountAndThreshold)
{
    struct Case
    {
        int asked, buckets, threshold;
    } Cases[] = {{100, 2, 2}, {64, 64, 384}, {0, 2, 2},     {-4, 2, 2},
                 {2, 2, 2},   {4, 4, 8},     {32, 32, 160}, {128, 128, 896}};
    for (const Case &C : Cases) {
        RHashTable T(C.asked);
        EXPECT_EQ(T.GetBucketCount(), C.buckets) << C.asked;
        EXPECT_EQ(T.GetThreshold(), C.threshold) << C.asked;
    }
    EXPECT_FALSE(RHashTable::IsPowerOfTwo(0));
    EXPECT_TRUE(RHashTable::IsPowerOfTwo(1));
    EXPECT_TRUE(RHashTable::IsPowerOfTwo(0x80000000u));
    EXPECT_FALSE(RHashTable::IsPowerOfTwo(96));
}

TEST(RHashTableTest, HashIsXorOfBytes)
{
    // The hash is a fixed start value XORed with one table word per byte, so byte order does not
    // matter and a repeated pair of bytes cancels.
    EXPECT_EQ(RHashTable::Hash(""), 0xB97F85u);
    EXPECT_EQ(RHashTable::Hash("\x01"), 0xB97F85u ^ 0x17260F66u);
    EXPECT_EQ(RHashTable::Hash("\x01\x02"), 0xB97F85u ^ 0x17260F66u ^ 0x37B36054u);
    // Order-free, and a doubled byte cancels out.
    EXPECT_EQ(RHashTable::Hash("ab"), RHashTable::Hash("ba"));
    EXPECT_EQ(RHashTable::Hash("xx"), RHashTable::Hash(""));
    // High bytes index the table unsigned.
    EXPECT_NE(RHashTable::Hash("\xff"), RHashTable::Hash(""));
}

TEST(RHashTableTest, PermutedKeysShareAChainAndAreBothFound)
{
    RHashTable T(4);
    int A = 1, B = 2;
    // "ab" and "ba" hash alike and share a bucket; new entries go to the front of the chain, and
    // Find compares whole keys.
    T.Add("ab", &A, true);
    T.Add("ba", &B, true);
    EXPECT_EQ(T.Find("ab"), &A);
    EXPECT_EQ(T.Find("ba"), &B);
    EXPECT_EQ(T.Find("aa"), nullptr);
    EXPECT_EQ(T.FindEntry("ab")->Next, nullptr); // older entry sits behind the newer
    EXPECT_EQ(T.FindEntry("ba")->Next, T.FindEntry("ab"));
    // Remove returns how many entries went: 1 the first time, 0 once the key is gone.
    EXPECT_EQ(T.Remove("ab"), 1);
    EXPECT_EQ(T.Find("ab"), nullptr);
    EXPECT_EQ(T.Find("ba"), &B);
    EXPECT_EQ(T.Remove("ab"), 0);
}

TEST(RHashTableTest, ReplaceAndShadowing)
{
    RHashTable T(8);
    int V1 = 1, V2 = 2, V3 = 3;
    const std::string K1 = "name", K2 = "name";
    T.Add(K1.c_str(), &V1, true);
    // With the flag true, a key already present gets its value and key pointer replaced in place,
    // so no entry is added.
    T.Add(K2.c_str(), &V2, true);
    EXPECT_EQ(T.GetAddCount(), 1);
    EXPECT_EQ(T.Find("name"), &V2);
    EXPECT_EQ(T.FindEntry("name")->Key, K2.c_str()); // the new key pointer is kept

    // With the flag false, a second entry goes in front and hides the first until it is removed.
    T.Add("name", &V3, false);
    EXPECT_EQ(T.GetAddCount(), 2);
    EXPECT_EQ(T.Find("name"), &V3);
    EXPECT_EQ(T.Remove("name"), 1);
    EXPECT_EQ(T.Find("name"), &V2); // the older entry shows again
    EXPECT_EQ(T.GetAddCount(), 2);  // removal does not lower the count
    T.ClearEntries();
    EXPECT_EQ(T.Find("name"), nullptr);
    EXPECT_EQ(T.GetAddCount(), 2);
    EXPECT_EQ(T.GetBucketCount(), 8);
}

TEST(RHashTableTest, GrowsAtThresholdAndKeepsEveryKey)
{
    RHashTable T(4);
    std::vector<std::string> Keys;
    for (int i = 0; i < 300; ++i)
        Keys.push_back("key" + std::to_string(i));
    std::vector<int> Buckets;
    for (size_t i = 0; i < Keys.size(); ++i) {
        T.Add(Keys[i].c_str(), &Keys[i], true);
        Buckets.push_back(T.GetBucketCount());
    }
    // Buckets[i] is read after i + 1 adds: 4 buckets allow 8 entries, the 9th doubles to 8
    // (threshold 24), the 25th to 16 (64), and the 65th to 32.
    EXPECT_EQ(Buckets[7], 4);  // eighth key: still 4 buckets
    EXPECT_EQ(Buckets[8], 8);  // ninth key doubles
    EXPECT_EQ(Buckets[23], 8); // 24 entries fill 8 buckets
    EXPECT_EQ(Buckets[24], 16);
    EXPECT_EQ(Buckets[64], 32); // 16 x 4 = 64 reached
    for (const std::string &K : Keys)
        ASSERT_EQ(T.Find(K.c_str()), &K) << K;
}

TEST(RHashTableTest, RemovedEntriesStillCountTowardsGrowth)
{
    RHashTable T(2);
    const char *Keys[] = {"a", "b", "c"};
    T.Add(Keys[0], nullptr, false);
    T.Remove(Keys[0]);
    T.Add(Keys[1], nullptr, false);
    T.Remove(Keys[1]);
    // The growth count only rises, so two added-and-removed keys fill threshold 2 and the third
    // add doubles.
    EXPECT_EQ(T.GetBucketCount(), 2);
    T.Add(Keys[2], nullptr, false);
    EXPECT_EQ(T.GetBucketCount(), 4);
}

TEST(RQuickListTest, AddFindAndWalkInOrder)
{
    RQuickList L;
    EXPECT_EQ(L.Find("x"), nullptr);
    EXPECT_EQ(L.Remove("x", 0), 0);
    EXPECT_EQ(L.GetTable(), nullptr);

    std::vector<std::string> Names;
    for (int i = 0; i < 9; ++i)
        Names.push_back("v" + std::to_string(i));
    for (std::string &N : Names)
        L.Add(N.c_str(), &N, true);
    ASSERT_NE(L.GetTable(), nullptr);
    // After nine adds the table holds 8 buckets with threshold 8 x 3.
    EXPECT_EQ(L.GetTable()->GetBucketCount(), 8);
    EXPECT_EQ(L.GetTable()->GetThreshold(), 24);
    ASSERT_EQ(L.GetCount(), 9);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(L.Items[i], &Names[i]);
        EXPECT_EQ(L.Find(Names[i].c_str()), &Names[i]);
    }
}

TEST(RQuickListTest, RemoveRules)
{
    RQuickList L;
    int A = 1, B = 2, C = 3;
    L.Add("a", &A, true);
    L.Add("b", &B, true);
    L.Add("c", &C, true);

    // Unknown key: nothing changes, even with a valid index.
    EXPECT_EQ(L.Remove("zz", 0), 0);
    EXPECT_EQ(L.GetCount(), 3);

    // Index -1: the key goes, the list stays, result 0.
    EXPECT_EQ(L.Remove("b", -1), 0);
    EXPECT_EQ(L.Find("b"), nullptr);
    EXPECT_EQ(L.GetCount(), 3);

    // A key with a valid index goes from both the table and the list, returning 1.
    EXPECT_EQ(L.Remove("c", 2), 1);
    EXPECT_EQ(L.Find("c"), nullptr);
    EXPECT_EQ(L.GetCount(), 2);
    EXPECT_EQ(L.Items[0], &A);

    // Plain list operations leave the table alone.
    L.Clear();
    EXPECT_EQ(L.Find("a"), &A);
}
