#pragma once
// Growable array of pointers. The list never frees what its slots point to:
// the destructor and Clear release only the slot array. Callers read and
// write Items[0 .. Count-1] directly. Not locked; whoever shares a list
// between threads guards it.
#include <cstdint>

class RList
{
public:
    void **Items = nullptr;
    int32_t Count = 0;
    int32_t Capacity = 0;

    RList() = default;
    virtual ~RList();
    RList(const RList &) = delete;
    RList &operator=(const RList &) = delete;

    // Removes one slot, closing the gap.
    virtual void Delete(int Index);
    // Frees the slot array: no items, Count 0, capacity 0.
    virtual void Clear();

    int GetCount() const { return Count; }
    bool IsEmpty() const { return Count == 0; }
    void *Get(int Index) const { return Items[Index]; }
    template<class T> T *At(int Index) const { return static_cast<T *>(Items[Index]); }

    int IndexOf(const void *Item) const;
    void Append(void *Item);
    // Index -1 appends.
    void Insert(int Index, void *Item);
    // Opens N slots at Index, left unfilled for the caller.
    void InsertRange(int Index, int N);
    void DeleteRange(int Index, int N);
    // Grows the array to exactly N when needed; new slots are not cleared.
    void SetCount(int N);
    // Reallocates to exactly N slots, dropping slots past N.
    void SetCapacity(int N);

    // Quicksort over the slots; Compare receives pointers to two slots.
    void Sort(int (*Compare)(const void *, const void *));
    // Deletes the first slot holding Item through the virtual Delete and
    // returns its index, or -1 when Item is not in the list.
    int Remove(const void *Item);
};
