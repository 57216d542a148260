#pragma once
// Pointer list whose items can also be found by a string key. Only Add and
// Remove keep the lookup table in step; Append, Insert, Delete, Clear and
// Sort work on the list alone. Keys and items are the caller's.
#include "base/containers/RHashTable.h"
#include "base/containers/RList.h"

class RQuickList : public RList
{
public:
    RQuickList() = default;
    ~RQuickList() override;

    // Adds Key -> Item to the lookup table (made with 4 buckets on first use)
    // and appends Item to the list.
    void Add(const char *Key, void *Item, bool Replace);
    void *Find(const char *Key) const;
    // Removes Key from the table; when it was there and Index is not -1,
    // also deletes list slot Index and returns 1. Otherwise returns 0.
    int Remove(const char *Key, int Index);
    using RList::Remove;

    const RHashTable *GetTable() const { return Table; }

private:
    RHashTable *Table = nullptr;
};
