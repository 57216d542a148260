#include "base/containers/RListUInt64.h"

int RListUInt64::FindNearest(uint64_t Value) const
{
    const int32_t C = Count;
    if (C == 0)
        return -1;
    if (C == 1)
        return 0;
    int32_t Lo = 0, Hi = C - 1;
    do {
        const int32_t Mid = (Lo + Hi) / 2;
        if (Value == Items[Mid])
            return Mid;
        if (static_cast<int64_t>(Value - Items[Mid]) >= 0)
            Lo = Mid + 1;
        else
            Hi = Mid - 1;
    } while (Lo < Hi);
    // Lo can run one past the last slot when every value is smaller.
    if (Lo >= C)
        return C - 1;
    if (Lo > 0 && Value < Items[Lo])
        --Lo;
    return Lo;
}
