#pragma once
// Growable array of 64-bit values with the growth rules of RList.
#include "base/containers/RValueList.h"

struct RListUInt64Names
{
    static constexpr int32_t FirstCapacity = 2;
    static constexpr const char *Unit = "RListUInt64";
    static constexpr const char *Insert = "RListUInt64::Insert";
    static constexpr const char *Delete = "RListUInt64::Delete";
    static constexpr const char *InsertRange = "RListUInt64::InsertRange";
    static constexpr const char *DeleteRange = "RListUInt64::DeleteRange";
};

class RListUInt64 : public RValueList<uint64_t, RListUInt64Names>
{
public:
    // For values kept in ascending order (below 2^63): the index of the last
    // value not greater than Value, 0 when Value is below them all, -1 for an
    // empty list. An equal value is returned as soon as it is met.
    int FindNearest(uint64_t Value) const;
};
