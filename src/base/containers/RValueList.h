#pragma once
// Growable array of plain values with the growth rules of RList, shared by
// the value list classes. Names supplies the first capacity and the texts a
// bad index reports, so that an assertion names the class that was misused:
//   static constexpr int32_t FirstCapacity;
//   static constexpr const char *Unit, *Insert, *Delete, *InsertRange, *DeleteRange;
#include "base/containers/RListCore.h"

#include <cstdint>

template<class T, class Names> class RValueList
{
public:
    T *Items = nullptr;
    int32_t Count = 0;
    int32_t Capacity = 0;

    RValueList(const RValueList &) = delete;
    RValueList &operator=(const RValueList &) = delete;

    int GetCount() const { return Count; }
    int GetCapacity() const { return Capacity; }
    bool IsEmpty() const { return Count == 0; }

    int IndexOf(T Value) const { return RListCore::IndexOf(Items, Count, Value); }
    void Append(T Value) { Insert(Count, Value); }
    // Index -1 appends.
    void Insert(int Index, T Value)
    {
        RListCore::Insert(Items, Count, Capacity, Names::FirstCapacity, Index, Value,
                          Names::Insert, Names::Unit);
    }
    void Delete(int Index)
    {
        RListCore::Delete(Items, Count, Index, Names::Delete, Names::Unit);
    }
    void InsertRange(int Index, int N)
    {
        RListCore::InsertRange(Items, Count, Capacity, Index, N, Names::InsertRange, Names::Unit);
    }
    void DeleteRange(int Index, int N)
    {
        RListCore::DeleteRange(Items, Count, Index, N, Names::DeleteRange, Names::Unit);
    }
    void SetCount(int N) { RListCore::SetCount(Items, Count, Capacity, N); }
    void SetCapacity(int N) { RListCore::SetCapacity(Items, Count, Capacity, N); }
    void Clear() { RListCore::Free(Items, Count, Capacity); }

protected:
    // Only the named list classes are made and destroyed.
    RValueList() = default;
    ~RValueList() { delete[] Items; }
};
