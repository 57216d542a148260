/*
 * Keeps this array when it already holds Other.Count values, and the five spare slots spare the
 * next appends a regrowth.
 */
#include "base/containers/RListInt.h"

void RListInt::Assign(const RListInt &Other)
{
    if (&Other == this)
        return;
    if (Capacity < Other.Count)
        RListCore::SetCapacity(Items, Count, Capacity, Other.Count + 5);
    Count = Other.Count;
    if (Count > 0)
        std::memcpy(Items, Other.Items, sizeof(int32_t) * Count);
}
