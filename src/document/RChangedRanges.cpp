#include "document/RChangedRanges.h"

#include "base/containers/RRangeList.h"

#include <atomic>

namespace {
RColor DefaultChangedBytesColor()
{
    return RColor(0x0000C0, -1);
}
std::atomic<RColor (*)()> g_changedColorProvider{nullptr};
} // namespace

namespace RChangedRanges {

RRangeList *Create()
{
    return new RRangeList(RRangeList::OwnedText);
}

void Destroy(RRangeList *list)
{
    delete list;
}

void Clear(RRangeList *list)
{
    if (list)
        list->Clear();
}

void Add(RRangeList *list, Rint64 start, Rint64 length)
{
    if (list && length > 0)
        list->Add(start, length, ChangedBytesColor());
}

void Remove(RRangeList *list, Rint64 start, Rint64 length)
{
    if (list && length > 0)
        list->Remove(start, length);
}

void ShiftForInsert(RRangeList *list, Rint64 position, Rint64 length)
{
    if (list)
        list->ShiftForInsert(position, length);
}

void ShiftForDelete(RRangeList *list, Rint64 position, Rint64 length)
{
    if (list)
        list->ShiftForDelete(position, length);
}

bool Contains(RRangeList *list, Rint64 position)
{
    return list && list->Contains(position);
}

RRangeList *CopyRange(RRangeList *list, Rint64 start, Rint64 length)
{
    RRangeList *copy = Create();
    if (list)
        list->CopyRange(start, length, *copy);
    return copy;
}

void PasteRanges(RRangeList *list, Rint64 start, Rint64 length, RRangeList *source)
{
    if (list && source)
        list->PasteRanges(start, length, *source);
}

RColor ChangedBytesColor()
{
    RColor (*p)() = g_changedColorProvider.load();
    return p ? p() : DefaultChangedBytesColor();
}

void SetChangedBytesColorProvider(RColor (*provider)())
{
    g_changedColorProvider.store(provider);
}

} // namespace RChangedRanges
