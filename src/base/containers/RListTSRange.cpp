/*
 * Splices freshly parsed ranges into the sorted old ones in one pass over the old array.
 */
#include "base/containers/RListTSRange.h"

void RListTSRange::MergeWithOld(const TSRange *Old, int OldCount, uint32_t From, uint32_t To)
{
    if (!Old || OldCount < 0)
        OldCount = 0;
    // For Old [0,10) [20,30) [40,50) with From 22 and To 35, Before is 1, Replaced is 1 ([20,30))
    // and After is 1.
    int32_t Before = 0;
    while (Before < OldCount && Old[Before].end_byte < From)
        ++Before;
    int32_t Replaced = 0;
    while (Before + Replaced < OldCount && Old[Before + Replaced].start_byte < To)
        ++Replaced;
    const int32_t After = OldCount - Before - Replaced;
    const int64_t NewCount = static_cast<int64_t>(Before) + Count + After;
    if (NewCount > INT32_MAX)
        throw std::bad_alloc();
    if (NewCount > Capacity)
        RListCore::SetCapacity(Items, Count, Capacity, static_cast<int32_t>(NewCount));
    // This list's ranges are moved right before the kept old ones fill the front, or they would be
    // overwritten.
    if (Count > 0 && Before > 0)
        std::memmove(Items + Before, Items, sizeof(TSRange) * Count);
    if (Before > 0)
        std::memcpy(Items, Old, sizeof(TSRange) * Before);
    if (After > 0)
        std::memcpy(Items + Before + Count, Old + Before + Replaced, sizeof(TSRange) * After);
    Count = static_cast<int32_t>(NewCount);
}
