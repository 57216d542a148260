/*
 * The table is made on the first Add, so Find and Remove on a list that was never added to give
 * null and 0. Remove touches the list only after the key has left the table.
 */
#include "base/containers/RQuickList.h"

RQuickList::~RQuickList()
{
    delete Table;
}

void RQuickList::Add(const char *Key, void *Item, bool Replace)
{
    if (!Table)
        Table = new RHashTable(4);
    Table->Add(Key, Item, Replace);
    Append(Item);
}

void *RQuickList::Find(const char *Key) const
{
    return Table ? Table->Find(Key) : nullptr;
}

int RQuickList::Remove(const char *Key, int Index)
{
    if (!Table)
        return 0;
    if (!Table->Remove(Key) || Index == -1)
        return 0;
    Delete(Index);
    return 1;
}
