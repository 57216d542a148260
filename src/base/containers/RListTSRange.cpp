#include "base/containers/RListTSRange.h"

#include "base/containers/RListCore.h"

RListTSRange::~RListTSRange()
{
    delete[] Items;
}

void RListTSRange::Append(const TSRange &Range)
{
    Insert(Count, Range);
}

void RListTSRange::Insert(int Index, const TSRange &Range)
{
    RListCore::Insert(Items, Count, Capacity, 8, Index, Range, "RListTSRange::Insert",
                      "RListTSRange");
}

void RListTSRange::Delete(int Index)
{
    RListCore::Delete(Items, Count, Index, "RListTSRange::Delete", "RListTSRange");
}

void RListTSRange::SetCount(int N)
{
    RListCore::SetCount(Items, Count, Capacity, N);
}

void RListTSRange::SetCapacity(int N)
{
    RListCore::SetCapacity(Items, Count, Capacity, N);
}

void RListTSRange::Clear()
{
    RListCore::Free(Items, Count, Capacity);
}

void RListTSRange::MergeWithOld(const TSRange *Old, int OldCount, uint32_t From, uint32_t To)
{
    if (!Old || OldCount < 0)
        OldCount = 0;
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
    if (Count > 0 && Before > 0)
        std::memmove(Items + Before, Items, sizeof(TSRange) * Count);
    if (Before > 0)
        std::memcpy(Items, Old, sizeof(TSRange) * Before);
    if (After > 0)
        std::memcpy(Items + Before + Count, Old + Before + Replaced, sizeof(TSRange) * After);
    Count = static_cast<int32_t>(NewCount);
}
