#pragma once
// Growable array of 64-bit values with the growth rules of RList.
#include "base/containers/RValueList.h"

class RListUInt64 : public RValueList<uint64_t, RListUInt64>
{
public:
    static constexpr const char *Unit = "RListUInt64";
    static constexpr int32_t FirstCapacity = 2;

    // For values kept in ascending order (below 2^63): the index of the last
    // value not greater than Value, 0 when Value is below them all, -1 for an
    // empty list. An equal value is returned as soon as it is met.
    int FindNearest(uint64_t Value) const;
};
