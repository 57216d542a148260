#pragma once
// Ends of byte ranges that come from files, scripts or users: a position
// plus a size may pass INT64_MAX, which signed arithmetic must never do.
#include "base/Types.h"

#include <cstdint>

// start + length, saturated at INT64_MAX (and INT64_MIN).
inline Rint64 RangeEnd(Rint64 start, Rint64 length)
{
    Rint64 end;
    if (__builtin_add_overflow(start, length, &end))
        return length > 0 ? INT64_MAX : INT64_MIN;
    return end;
}

// Whether [start, start + length) lies inside [0, size).
inline bool RangeWithin(Rint64 start, Rint64 length, Rint64 size)
{
    return start >= 0 && length >= 0 && start <= size && length <= size - start;
}

// In a list of count ranges sorted by start (startAt(i) the start of the
// i-th): one starting at position, else the last starting before it; 0
// when every range starts after it; -1 for an empty list.
template <typename StartAt> int SearchRangeStart(int count, Rint64 position, StartAt startAt)
{
    if (count == 0)
        return -1;
    if (count == 1)
        return 0;
    int lo = 0, hi = count - 1;
    do {
        const int mid = (lo + hi) / 2;
        const Rint64 s = startAt(mid);
        if (s == position)
            return mid;
        if (position > s)
            lo = mid + 1;
        else
            hi = mid - 1;
    } while (lo < hi);
    if (lo >= count)
        return count - 1;
    if (lo > 0 && startAt(lo) > position)
        --lo;
    return lo;
}
