#pragma once
// The ranges of a document painted as changed, kept in an RRangeList, and
// the colour they are painted in (the theme installs its own).
#include "base/Types.h"
#include "base/streams/RColor.h"

class RRangeList;

namespace RChangedRanges {

RRangeList *Create();
void Destroy(RRangeList *list);
void Clear(RRangeList *list);
void Add(RRangeList *list, Rint64 start, Rint64 length);
void Remove(RRangeList *list, Rint64 start, Rint64 length);
void ShiftForInsert(RRangeList *list, Rint64 position, Rint64 length);
void ShiftForDelete(RRangeList *list, Rint64 position, Rint64 length);
bool Contains(RRangeList *list, Rint64 position);
// A new list with the ranges overlapping [start, start + length), relative to start.
RRangeList *CopyRange(RRangeList *list, Rint64 start, Rint64 length);
void PasteRanges(RRangeList *list, Rint64 start, Rint64 length, RRangeList *source);

// The colour pair of changed bytes; the theme installs its provider.
RColor ChangedBytesColor();
void SetChangedBytesColorProvider(RColor (*provider)());

} // namespace RChangedRanges
