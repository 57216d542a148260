#pragma once
// Growable array of signed 32-bit integers with the growth rules of RList.
#include "base/containers/RValueList.h"

struct RListIntNames
{
    static constexpr int32_t FirstCapacity = 2;
    static constexpr const char *Unit = "RListInt";
    static constexpr const char *Insert = "RListInt::Insert";
    static constexpr const char *Delete = "RListInt::Delete";
    static constexpr const char *InsertRange = "RListInt::InsertRange";
    static constexpr const char *DeleteRange = "RListInt::DeleteRange";
};

class RListInt : public RValueList<int32_t, RListIntNames>
{
public:
    // Copies the other list's values; a too small array is replaced by one
    // of the other's count + 5 slots.
    void Assign(const RListInt &Other);
};
