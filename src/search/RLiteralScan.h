#pragma once
// Candidate filter for literal finds: two bytes of the pattern (each in one
// of two case forms) are compared against 16 or 32 starts at once, so only
// the rare starts where both agree are compared in full. The vector width is
// chosen at run time from what the processor offers.
#include "base/Types.h"

#include <cstdint>

class RLiteralScan
{
public:
    enum Path : int { Auto = -1, Scalar = 0, Sse2 = 1, Avx2 = 2 };

    // The widest path this processor runs.
    static Path BestPath();
    // Every later Set uses `path` (Auto: the best one); a path the processor
    // lacks falls back to the best one it has. Tests force each path.
    static void ForcePath(Path path);

    // `alt` is the other case form of each byte, or null. Length >= 1.
    void Set(const uint8_t *pattern, const uint8_t *alt, int length);
    Path ChosenPath() const { return m_path; }

    // The first start in [from, to) where both filter bytes agree with the
    // pattern, or `to`. buf must hold the bytes up to to + length - 1.
    Rint64 Next(const uint8_t *buf, Rint64 from, Rint64 to) const
    {
        return m_next(this, buf, from, to);
    }

    // Filter offsets in the pattern and the byte forms there.
    int firstOffset = 0, lastOffset = 0;
    uint8_t first[2] = {0, 0}, last[2] = {0, 0};

private:
    using NextFn = Rint64 (*)(const RLiteralScan *, const uint8_t *, Rint64, Rint64);
    NextFn m_next = nullptr;
    Path m_path = Scalar;
};
