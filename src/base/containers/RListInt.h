#pragma once
// Growable array of signed 32-bit integers with the growth rules of RList.
#include <cstdint>

class RListInt
{
public:
    int32_t *Items = nullptr;
    int32_t Count = 0;
    int32_t Capacity = 0;

    RListInt() = default;
    ~RListInt();
    RListInt(const RListInt &) = delete;
    RListInt &operator=(const RListInt &) = delete;

    int GetCount() const { return Count; }
    int GetCapacity() const { return Capacity; }
    bool IsEmpty() const { return Count == 0; }

    int IndexOf(int32_t Value) const;
    void Append(int32_t Value);
    // Index -1 appends.
    void Insert(int Index, int32_t Value);
    void Delete(int Index);
    void InsertRange(int Index, int N);
    void DeleteRange(int Index, int N);
    void SetCount(int N);
    void SetCapacity(int N);
    void Clear();

    // Copies the other list's values; a too small array is replaced by one
    // of the other's count + 5 slots.
    void Assign(const RListInt &Other);
};
