#include "base/containers/RListUInt64.h"

#include "base/containers/RListCore.h"

RListUInt64::~RListUInt64()
{
    delete[] Items;
}

int RListUInt64::IndexOf(uint64_t Value) const
{
    return RListCore::IndexOf(Items, Count, Value);
}

void RListUInt64::Append(uint64_t Value)
{
    Insert(Count, Value);
}

void RListUInt64::Insert(int Index, uint64_t Value)
{
    RListCore::Insert(Items, Count, Capacity, 2, Index, Value, "RListUInt64::Insert",
                      "RListUInt64");
}

void RListUInt64::Delete(int Index)
{
    RListCore::Delete(Items, Count, Index, "RListUInt64::Delete", "RListUInt64");
}

void RListUInt64::InsertRange(int Index, int N)
{
    RListCore::InsertRange(Items, Count, Capacity, Index, N, "RListUInt64::InsertRange",
                           "RListUInt64");
}

void RListUInt64::DeleteRange(int Index, int N)
{
    RListCore::DeleteRange(Items, Count, Index, N, "RListUInt64::DeleteRange", "RListUInt64");
}

void RListUInt64::SetCount(int N)
{
    RListCore::SetCount(Items, Count, Capacity, N);
}

void RListUInt64::SetCapacity(int N)
{
    RListCore::SetCapacity(Items, Count, Capacity, N);
}

void RListUInt64::Clear()
{
    RListCore::Free(Items, Count, Capacity);
}

int RListUInt64::FindNearest(uint64_t Value) const
{
    const int32_t C = Count;
    if (C == 0)
        return -1;
    if (C == 1)
        return 0;
    int32_t Lo = 0, Hi = C - 1;
    do {
        const int32_t Mid = (Lo + Hi) / 2;
        if (Value == Items[Mid])
            return Mid;
        if (static_cast<int64_t>(Value - Items[Mid]) >= 0)
            Lo = Mid + 1;
        else
            Hi = Mid - 1;
    } while (Lo < Hi);
    // Lo can run one past the last slot when every value is smaller.
    if (Lo >= C)
        return C - 1;
    if (Lo > 0 && Value < Items[Lo])
        --Lo;
    return Lo;
}
