#pragma once
// Where a line feed of several bytes sits around an address: typing there
// inserts before it, and Delete takes all of it.
#include "base/Types.h"
#include "document/RLineIndex.h"

// True when address lies inside the line feed of its line; lfStart and
// lfLength (when not null) receive that line feed.
inline bool IsInsideLinefeed(RLineIndex *index, Rint64 address, Rint64 *lfStart = nullptr,
                             Rint64 *lfLength = nullptr)
{
    if (!index)
        return false;
    const Rint64 line = index->GetLineOfAddress(address);
    if (line < 0)
        return false;
    const Rint64 start = index->GetLineStart(line);
    int lf = 0;
    const Rint64 length = index->GetLineLength(line, &lf);
    if (start < 0 || length < 0 || lf <= 0)
        return false;
    const Rint64 textEnd = start + length - lf;
    if (address < textEnd || address >= start + length)
        return false;
    if (lfStart)
        *lfStart = textEnd;
    if (lfLength)
        *lfLength = lf;
    return true;
}
