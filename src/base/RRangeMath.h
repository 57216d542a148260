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
