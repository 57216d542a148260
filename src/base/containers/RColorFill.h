#pragma once
// Painting background runs into a colour buffer.
#include "base/streams/RColor.h"

#include <cstdint>

// Sets the background of c[0, n), n > 0. Find hits are mostly a few bytes
// long: up to four take two or four stores (some twice) without a loop,
// whose exit would cost as much as the stores.
inline void RFillBacks(RColor *c, uint64_t n, int32_t back)
{
    if (__builtin_expect(n - 1 < 2, 1)) {
        c[0].back = back;
        c[n - 1].back = back;
    } else if (n - 3 < 2) {
        c[0].back = back;
        c[1].back = back;
        c[n - 2].back = back;
        c[n - 1].back = back;
    } else {
        for (RColor *e = c + n; c != e; ++c)
            c->back = back;
    }
}
