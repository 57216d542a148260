/*
 * Implements the two-byte literal candidate filter. Set picks the filter offsets and byte forms,
 * then picks one Next function once, by path and by whether the two forms differ. Next only calls
 * that pointer. Each SSE2 and AVX2 version hands its last starts, too few for a full vector, to
 * the next narrower version, so they return the same first candidate as the scalar loop. g_forced
 * is shared by all scanners and limits the path that later Set calls choose.
 */
#include "search/RLiteralScan.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVO_SCAN_X86 1
#endif

namespace {

// Atomic, so ForcePath and Set on different threads don't race; each Set reads it once.
std::atomic<int> g_forced{RLiteralScan::Auto};

// p is a candidate start, and the offsets index into the pattern from there; without Fold only
// form 0 is compared.
template<bool Fold> inline bool Agrees(const RLiteralScan *s, const uint8_t *p)
{
    const uint8_t a = p[s->firstOffset], b = p[s->lastOffset];
    if (Fold)
        return (a == s->first[0] || a == s->first[1]) && (b == s->last[0] || b == s->last[1]);
    return a == s->first[0] && b == s->last[0];
}

template<bool Fold>
Rint64 NextScalar(const RLiteralScan *s, const uint8_t *buf, Rint64 from, Rint64 to)
{
    for (Rint64 i = from; i < to; ++i)
        if (Agrees<Fold>(s, buf + i))
            return i;
    return to;
}

#ifdef ORVO_SCAN_X86

template<bool Fold>
Rint64 NextSse2(const RLiteralScan *s, const uint8_t *buf, Rint64 from, Rint64 to)
{
    const __m128i f0 = _mm_set1_epi8(char(s->first[0])), f1 = _mm_set1_epi8(char(s->first[1]));
    const __m128i l0 = _mm_set1_epi8(char(s->last[0])), l1 = _mm_set1_epi8(char(s->last[1]));
    // a and b are shifted so that lane k of a load at i tests start i + k.
    const uint8_t *a = buf + s->firstOffset, *b = buf + s->lastOffset;
    auto match = [&](Rint64 i) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + i));
        __m128i mx = _mm_cmpeq_epi8(x, f0), my = _mm_cmpeq_epi8(y, l0);
        if (Fold) {
            mx = _mm_or_si128(mx, _mm_cmpeq_epi8(x, f1));
            my = _mm_or_si128(my, _mm_cmpeq_epi8(y, l1));
        }
        return unsigned(_mm_movemask_epi8(_mm_and_si128(mx, my)));
    };
    Rint64 i = from;
    // Two 16-byte blocks per turn: m1 shifted by 16 makes one 32-bit mask with bit k for start i +
    // k. For example m0 = 0 and m1 = 0b100 give bit 18, so the result is i + 18.
    for (; i + 32 <= to; i += 32) {
        const unsigned m0 = match(i), m1 = match(i + 16);
        if (m0 | m1)
            return i + __builtin_ctz(m0 | (m1 << 16));
    }
    for (; i + 16 <= to; i += 16)
        if (const unsigned m = match(i))
            return i + __builtin_ctz(m);
    return NextScalar<Fold>(s, buf, i, to);
}

template<bool Fold>
__attribute__((target("avx2"))) Rint64 NextAvx2(const RLiteralScan *s, const uint8_t *buf,
                                                Rint64 from, Rint64 to)
{
    const __m256i f0 = _mm256_set1_epi8(char(s->first[0])),
                  f1 = _mm256_set1_epi8(char(s->first[1]));
    const __m256i l0 = _mm256_set1_epi8(char(s->last[0])), l1 = _mm256_set1_epi8(char(s->last[1]));
    const uint8_t *a = buf + s->firstOffset, *b = buf + s->lastOffset;
    Rint64 i = from;
    // Two vectors a turn: the loads of the second overlap the test of the first.
    for (; i + 64 <= to; i += 64) {
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + i));
        const __m256i y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + i));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + i + 32));
        const __m256i y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + i + 32));
        __m256i mx0 = _mm256_cmpeq_epi8(x0, f0), my0 = _mm256_cmpeq_epi8(y0, l0);
        __m256i mx1 = _mm256_cmpeq_epi8(x1, f0), my1 = _mm256_cmpeq_epi8(y1, l0);
        if (Fold) {
            mx0 = _mm256_or_si256(mx0, _mm256_cmpeq_epi8(x0, f1));
            my0 = _mm256_or_si256(my0, _mm256_cmpeq_epi8(y0, l1));
            mx1 = _mm256_or_si256(mx1, _mm256_cmpeq_epi8(x1, f1));
            my1 = _mm256_or_si256(my1, _mm256_cmpeq_epi8(y1, l1));
        }
        const __m256i m0 = _mm256_and_si256(mx0, my0), m1 = _mm256_and_si256(mx1, my1);
        // testz of a value against itself is true only when it is all zero, so the masks are built
        // only when there is a hit.
        if (!_mm256_testz_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m0, m1))) {
            // Bit k of the 64-bit mask is start i + k; bits 32 to 63 come from the second vector.
            const uint64_t bits = uint64_t(uint32_t(_mm256_movemask_epi8(m0))) |
                                  uint64_t(uint32_t(_mm256_movemask_epi8(m1))) << 32;
            return i + __builtin_ctzll(bits);
        }
    }
    for (; i + 32 <= to; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(b + i));
        __m256i mx = _mm256_cmpeq_epi8(x, f0), my = _mm256_cmpeq_epi8(y, l0);
        if (Fold) {
            mx = _mm256_or_si256(mx, _mm256_cmpeq_epi8(x, f1));
            my = _mm256_or_si256(my, _mm256_cmpeq_epi8(y, l1));
        }
        if (const unsigned m = unsigned(_mm256_movemask_epi8(_mm256_and_si256(mx, my))))
            return i + __builtin_ctz(m);
    }
    // Fewer than 32 starts are left; SSE2 takes them, then scalar.
    return NextSse2<Fold>(s, buf, i, to);
}

#endif

} // namespace

RLiteralScan::Path RLiteralScan::BestPath()
{
#ifdef ORVO_SCAN_X86
    // The static caches the processor query, so it runs once per process.
    static const Path best = __builtin_cpu_supports("avx2") ? Avx2 : Sse2;
    return best;
#else
    return Scalar;
#endif
}

void RLiteralScan::ForcePath(Path path)
{
    g_forced.store(path);
}

void RLiteralScan::Set(const uint8_t *pattern, const uint8_t *alt, int length)
{
    // Without alt both forms are the same, so fold stays false.
    if (!alt)
        alt = pattern;
    // Zero bytes say little (the high halves of UTF-16 text): the filter
    // takes the outermost bytes that are not zero in either form.
    auto nonZero = [&](int i) { return pattern[i] != 0 && alt[i] != 0; };
    // Example, UTF-16LE "ab" = 61 00 62 00: firstOffset is 0; the backward scan skips offset 3
    // (zero) and stops at 2.
    firstOffset = 0;
    for (int i = 0; i < length; ++i)
        if (nonZero(i)) {
            firstOffset = i;
            break;
        }
    lastOffset = length - 1;
    for (int i = length - 1; i > firstOffset; --i)
        if (nonZero(i)) {
            lastOffset = i;
            break;
        }
    // They are equal only when the first non-zero byte is the last byte; lastOffset then moves to
    // 0, so the two tests check different bytes. A length of 1 keeps both at 0.
    if (lastOffset == firstOffset && length > 1)
        lastOffset = firstOffset == length - 1 ? 0 : length - 1;
    first[0] = pattern[firstOffset];
    first[1] = alt[firstOffset];
    last[0] = pattern[lastOffset];
    last[1] = alt[lastOffset];
    // Fold is on when either filter byte has two forms, such as 'a' and 'A'.
    const bool fold = first[0] != first[1] || last[0] != last[1];

    const Path best = BestPath();
    const int forced = g_forced.load();
    // A forced path above the best one is lowered to it: forcing Avx2 on an SSE2-only processor
    // gives Sse2.
    m_path = forced == Auto || forced > best ? best : Path(forced);
    switch (m_path) {
#ifdef ORVO_SCAN_X86
    case Avx2:
        m_next = fold ? NextAvx2<true> : NextAvx2<false>;
        break;
    case Sse2:
        m_next = fold ? NextSse2<true> : NextSse2<false>;
        break;
#endif
    // Builds that are not x86 have only this case, and BestPath returns Scalar there.
    default:
        m_next = fold ? NextScalar<true> : NextScalar<false>;
        break;
    }
}
