/*
 * RListTSNode keeps its own heap copies of the nodes appended to it. Remove and DeleteLast free
 * those copies, Clear keeps the array it has grown, and Assign replaces the contents with fresh
 * copies of another list.
 */
#include "base/containers/RListTSNode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TSNode MakeNode(uint32_t Tag)
{
    TSNode N{};
    N.context[0] = Tag;
    return N;
}

} // namespace

TEST(RListTSNodeTest, OwnsItsCopies)
{
    RListTSNode L;
    TSNode Src = MakeNode(1);
    L.AppendCopy(Src);
    L.AppendCopy(MakeNode(2));
    L.AppendCopy(MakeNode(3));
    // The stored pointer differs from the source's address, so the list holds a copy.
    EXPECT_NE(L.Get(0), &Src);
    EXPECT_EQ(L.Get(2)->context[0], 3u);

    // Remove reaches the overriding Delete, which frees the copy.
    EXPECT_EQ(L.Remove(L.Get(1)), 1);
    EXPECT_EQ(L.GetCount(), 2);
    EXPECT_EQ(L.Get(1)->context[0], 3u);
    int Other = 0;
    // A pointer the list does not hold gives -1 and changes nothing.
    EXPECT_EQ(L.Remove(&Other), -1);

    L.DeleteLast();
    EXPECT_EQ(L.GetCount(), 1);
    L.Clear(); // keeps the array
    EXPECT_EQ(L.GetCount(), 0);
    // After three appends the capacity is 4, and Clear keeps it.
    EXPECT_EQ(L.Capacity, 4);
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
    // Assigning a list to itself must not free the nodes before copying them.
    B.Assign(B); // assigning to itself keeps the nodes
    EXPECT_EQ(B.GetCount(), 2);
    EXPECT_EQ(B.Get(1)->context[0], 8u);
}
