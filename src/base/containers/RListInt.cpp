#include "base/containers/RListInt.h"

#include "base/containers/RListCore.h"

RListInt::~RListInt()
{
    delete[] Items;
}

int RListInt::IndexOf(int32_t Value) const
{
    return RListCore::IndexOf(Items, Count, Value);
}

void RListInt::Append(int32_t Value)
{
    Insert(Count, Value);
}

void RListInt::Insert(int Index, int32_t Value)
{
    RListCore::Insert(Items, Count, Capacity, 2, Index, Value, "RListInt::Insert", "RListInt");
}

void RListInt::Delete(int Index)
{
    RListCore::Delete(Items, Count, Index, "RListInt::Delete", "RListInt");
}

void RListInt::InsertRange(int Index, int N)
{
    RListCore::InsertRange(Items, Count, Capacity, Index, N, "RListInt::InsertRange", "RListInt");
}

void RListInt::DeleteRange(int Index, int N)
{
    RListCore::DeleteRange(Items, Count, Index, N, "RListInt::DeleteRange", "RListInt");
}

void RListInt::SetCount(int N)
{
    RListCore::SetCount(Items, Count, Capacity, N);
}

void RListInt::SetCapacity(int N)
{
    RListCore::SetCapacity(Items, Count, Capacity, N);
}

void RListInt::Clear()
{
    RListCore::Free(Items, Count, Capacity);
}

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
