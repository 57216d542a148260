#pragma once
// The allocated extents of the swap file, kept in a range list in offset
// order; touching extents merge.
#include "base/Types.h"

class RRangeList;

namespace RSwapExtents {

RRangeList *Create();
void Destroy(RRangeList *list);
void Clear(RRangeList *list);
void Add(RRangeList *list, Rint64 offset, Rint64 length);
void Remove(RRangeList *list, Rint64 offset, Rint64 length);
// First fit: 0 when the list is empty or the size fits before the first
// extent; else the end of the first extent followed by a gap of at least
// size; else the end of the last extent.
Rint64 FirstFit(RRangeList *list, Rint64 size);

} // namespace RSwapExtents
