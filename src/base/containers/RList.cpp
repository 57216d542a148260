/*
 * Passes each slot operation to RListCore with the unit name "RList", so a bad index names this
 * class, and a first growth allocates 2 slots. Delete and Clear are virtual so that owning
 * subclasses can free what the slots point to, and Remove reaches them through Delete.
 */
#include "base/containers/RList.h"

#include "base/containers/RListCore.h"

#include <cstdlib>

RList::~RList()
{
    delete[] Items;
}

void RList::Delete(int Index)
{
    RListCore::Delete(Items, Count, Index, "RList");
}

void RList::Clear()
{
    RListCore::Free(Items, Count, Capacity);
}

int RList::IndexOf(const void *Item) const
{
    for (int32_t i = 0; i < Count; ++i)
        if (Items[i] == Item)
            return i;
    return -1;
}

void RList::Append(void *Item)
{
    Insert(Count, Item);
}

void RList::Insert(int Index, void *Item)
{
    RListCore::Insert(Items, Count, Capacity, 2, Index, Item, "RList");
}

void RList::InsertRange(int Index, int N)
{
    RListCore::InsertRange(Items, Count, Capacity, Index, N, "RList");
}

void RList::DeleteRange(int Index, int N)
{
    RListCore::DeleteRange(Items, Count, Index, N, "RList");
}

void RList::SetCount(int N)
{
    RListCore::SetCount(Items, Count, Capacity, N);
}

void RList::SetCapacity(int N)
{
    RListCore::SetCapacity(Items, Count, Capacity, N);
}

void RList::Sort(int (*Compare)(const void *, const void *))
{
    // With fewer than two slots there is nothing to order, and Items may still be null.
    if (Count > 1)
        std::qsort(Items, static_cast<size_t>(Count), sizeof(void *), Compare);
}

int RList::Remove(const void *Item)
{
    const int Index = IndexOf(Item);
    if (Index >= 0)
        Delete(Index);
    return Index;
}
