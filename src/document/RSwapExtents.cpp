/*
 * Thin wrappers over a range list of the swap file's used extents, kept in offset order. FirstFit
 * scans them under the list's mutex for the first gap that fits, else returns the end of the last
 * extent.
 */
#include "document/RSwapExtents.h"

#include "base/containers/RRangeList.h"

#include <mutex>

namespace RSwapExtents {

RRangeList *Create()
{
    return new RRangeList(RRangeList::NoText);
}

void Destroy(RRangeList *list)
{
    delete list;
}

void Clear(RRangeList *list)
{
    list->Clear();
}

void Add(RRangeList *list, Rint64 offset, Rint64 length)
{
    if (length > 0)
        list->Add(offset, length, RColor(-1, -1));
}

void Remove(RRangeList *list, Rint64 offset, Rint64 length)
{
    if (length > 0)
        list->Remove(offset, length);
}

Rint64 FirstFit(RRangeList *list, Rint64 size)
{
    std::lock_guard<std::recursive_mutex> g(list->mutex);
    int n = list->GetCount();
    // With extents [10,20) and [50,60), size 5 fits before 10 and gives 0. Size 30 fits the gap
    // from 20 to 50 and gives 20.
    if (n == 0 || size <= list->GetItem(0)->start)
        return 0;
    for (int i = 0; i + 1 < n; ++i) {
        Rint64 end = list->GetItem(i)->End();
        if (list->GetItem(i + 1)->start - end >= size)
            return end;
    }
    return list->GetItem(n - 1)->End();
}

} // namespace RSwapExtents
