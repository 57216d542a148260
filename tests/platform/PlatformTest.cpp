/*
 * Checks that the platform reports more than 64 MiB (64 << 20 bytes) of physical memory.
 */
#include "platform/Platform.h"

#include <gtest/gtest.h>

TEST(Platform, PhysicalMemoryIsKnown)
{
    EXPECT_GT(RPlatform::PhysicalMemory(), 64ull << 20);
}
