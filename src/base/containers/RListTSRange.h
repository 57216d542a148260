#pragma once
// Growable array of tree-sitter ranges; capacity doubles from 8.
#include <tree_sitter/api.h>

#include <cstdint>

class RListTSRange
{
public:
    TSRange *Items = nullptr;
    int32_t Count = 0;
    int32_t Capacity = 0;

    RListTSRange() = default;
    ~RListTSRange();
    RListTSRange(const RListTSRange &) = delete;
    RListTSRange &operator=(const RListTSRange &) = delete;

    int GetCount() const { return Count; }
    int GetCapacity() const { return Capacity; }
    bool IsEmpty() const { return Count == 0; }

    void Append(const TSRange &Range);
    // Index -1 appends.
    void Insert(int Index, const TSRange &Range);
    void Delete(int Index);
    void SetCount(int N);
    void SetCapacity(int N);
    void Clear();

    // After the bytes From..To were parsed again: this list's ranges replace
    // the old ranges that touch [From, To); old ranges wholly before or after
    // are kept around them. Old must not be this list's own array.
    void MergeWithOld(const TSRange *Old, int OldCount, uint32_t From, uint32_t To);
};
