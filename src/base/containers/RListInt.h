#pragma once
// Growable array of signed 32-bit integers with the growth rules of RList.
#include "base/containers/RValueList.h"

class RListInt : public RValueList<int32_t, RListInt>
{
public:
    static constexpr const char *Unit = "RListInt";
    static constexpr int32_t FirstCapacity = 2;

    // Copies the other list's values; a too small array is replaced by one
    // of the other's count + 5 slots.
    void Assign(const RListInt &Other);
};
