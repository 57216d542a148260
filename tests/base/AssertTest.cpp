/*
 * A failing R_ASSERT_X ends the process with a message naming operation, condition and unit.
 */
#include "base/Assert.h"

#include <gtest/gtest.h>

TEST(AssertDeathTest, NamesConditionOperationAndUnit)
{
    int Index = 5, Count = 3;
    EXPECT_DEATH(R_ASSERT_X(Index >= 0 && Index <= Count, "RList::Insert", "RList"),
                 "RList::Insert.*Index >= 0 && Index <= Count.*RList");
}
