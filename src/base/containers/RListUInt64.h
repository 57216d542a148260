#pragma once
// Growable array of 64-bit values with the growth rules of RList.
#include <cstdint>

class RListUInt64
{
public:
    uint64_t *Items = nullptr;
    int32_t Count = 0;
    int32_t Capacity = 0;

    RListUInt64() = default;
    ~RListUInt64();
    RListUInt64(const RListUInt64 &) = delete;
    RListUInt64 &operator=(const RListUInt64 &) = delete;

    int GetCount() const { return Count; }
    int GetCapacity() const { return Capacity; }
    bool IsEmpty() const { return Count == 0; }

    int IndexOf(uint64_t Value) const;
    void Append(uint64_t Value);
    // Index -1 appends.
    void Insert(int Index, uint64_t Value);
    void Delete(int Index);
    void InsertRange(int Index, int N);
    void DeleteRange(int Index, int N);
    void SetCount(int N);
    void SetCapacity(int N);
    void Clear();

    // For values kept in ascending order (below 2^63): the index of the last
    // value not greater than Value, 0 when Value is below them all, -1 for an
    // empty list. An equal value is returned as soon as it is met.
    int FindNearest(uint64_t Value) const;
};
