#pragma once
// Growable array of plain values with the growth rules of RList, shared by
// the value list classes. The class Named derives from it and gives its name
// and first capacity, so that a bad index names the class that was misused:
//   static constexpr const char *Unit;
//   static constexpr int32_t FirstCapacity;
#include "base/containers/RListCore.h"

#include <cstdint>

template<class T, class Named> class RValueList
{
public:
    T *Items = nullptr;
    int32_t Count = 0;
    int32_t Capacity = 0;

    RValueList(const RValueList &) = delete;
    RValueList &operator=(const RValueList &) = delete;

    int GetCount() const { return Count; }
    bool IsEmpty() const { return Count == 0; }

    int IndexOf(T Value) const { return RListCore::IndexOf(Items, Count, Value); }
    void Append(T Value) { Insert(Count, Value); }
    // Index -1 appends.
    void Insert(int Index, T Value)
    {
        RListCore::Insert(Items, Count, Capacity, Named::FirstCapacity, Index, Value, Named::Unit);
    }
    void Delete(int Index) { RListCore::Delete(Items, Count, Index, Named::Unit); }
    void InsertRange(int Index, int N)
    {
        RListCore::InsertRange(Items, Count, Capacity, Index, N, Named::Unit);
    }
    void DeleteRange(int Index, int N)
    {
        RListCore::DeleteRange(Items, Count, Index, N, Named::Unit);
    }
    void SetCount(int N) { RListCore::SetCount(Items, Count, Capacity, N); }
    void SetCapacity(int N) { RListCore::SetCapacity(Items, Count, Capacity, N); }
    void Clear() { RListCore::Free(Items, Count, Capacity); }

protected:
    // Only the named list classes are made and destroyed.
    RValueList() = default;
    ~RValueList() { delete[] Items; }
};
