/*
 * Splices the ranges of a stretch that was parsed again into the old range list, which is sorted
 * by position, keeping the old ranges before and after the stretch.
 */
#include "syntax/RListTSRange.h"

#include <cstring>

void RListTSRange::MergeWithOld(const TSRange *Old, int OldCount, uint32_t From, uint32_t To)
{
    int n = 0;
    while (n < OldCount && Old[n].end_byte < From)
        ++n;
    int k = 0;
    while (n + k < OldCount && Old[n + k].start_byte < To)
        ++k;
    const int tail = OldCount - n - k;
    const int own = Count;
    const int total = n + own + tail;
    // Example: OldCount 5, n 2, k 1 gives tail 2; with 3 own ranges, total is 7, own ranges land
    // at 2..4 and the tail at 5..6.
    if (total > Capacity) {
        TSRange *items = RListCore::Allocate<TSRange>(total);
        if (own > 0)
            std::memcpy(items + n, Items, sizeof(TSRange) * own);
        delete[] Items;
        Items = items;
        Capacity = total;
    } else if (own > 0 && n > 0) {
        std::memmove(Items + n, Items, sizeof(TSRange) * own);
    }
    if (n > 0)
        std::memcpy(Items, Old, sizeof(TSRange) * n);
    if (tail > 0)
        std::memcpy(Items + n + own, Old + n + k, sizeof(TSRange) * tail);
    Count = total;
}
