/*
 * Measures readability as the WCAG contrast ratio of two colours' relative luminances.
 */
#include "base/streams/RColorContrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Luminance(int32_t value)
{
    auto linear = [value](int shift) {
        const double c = double((uint32_t(value) >> shift) & 0xFFu) / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(0) + 0.7152 * linear(8) + 0.0722 * linear(16);
}

} // namespace

double ContrastRatio(int32_t a, int32_t b)
{
    const double la = Luminance(a), lb = Luminance(b);
    // Example: white (1.0) against black (0.0) gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
