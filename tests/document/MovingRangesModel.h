#pragma once
// The plain model of positions that move with their bytes: each entry with
// its rules, moved one by one by the rule arithmetic, for random-edit tests
// to hold a moving-range set (and the owners reading from one) against.
#include "document/RMovingRanges.h"

namespace movingmodel {

using M = RMovingRanges;

// The rules the owners keep.
constexpr uint32_t kBookmark = M::StartMovesOnInsert | M::RemoveWhenTouched | M::CoverAtStart;
constexpr uint32_t kBreakpoint = M::RemoveWhenTouched | M::CoverAtStart;
constexpr uint32_t kHistory = M::RemoveWhenTouched | M::CoverAtEnd;
constexpr uint32_t kMark = M::RemoveWhenTouched;
constexpr uint32_t kCaret = M::StartMovesOnInsert;
constexpr uint32_t kFindHit = M::StartMovesOnInsert | M::RemoveWhenTouched | M::CoverAtStart;
constexpr uint32_t kHighlight = M::StartMovesOnInsert | M::RemoveWhenEmptied | M::CoverAtStart;
constexpr uint32_t kReplaceMark = M::EndGrowsOnInsert;
constexpr uint32_t kSelection = M::EndGrowsOnInsert | M::EmptyStaysEmpty;
constexpr uint32_t kRemembered = 0;

struct ModelEntry
{
    Rint64 start, end;
    uint32_t rules;
    bool alive;
    bool used;
};

inline void ModelInsert(ModelEntry &m, Rint64 p, Rint64 n)
{
    const bool moves = m.rules & M::StartMovesOnInsert;
    const bool grows = m.rules & M::EndGrowsOnInsert;
    if (m.start > p) {
        m.start += n;
        m.end += n;
    } else if (m.start == p && m.end == p) {
        if (moves) {
            m.start += n;
            m.end += n;
        } else if (grows && !(m.rules & M::EmptyStaysEmpty)) {
            m.end += n;
        }
    } else if (m.start == p) {
        if (moves)
            m.start += n;
        m.end += n;
    } else if (m.end > p || (m.end == p && grows)) {
        m.end += n;
    }
}

inline void ModelDelete(ModelEntry &m, Rint64 p, Rint64 n)
{
    const Rint64 q = p + n;
    bool touched;
    if (m.start < m.end)
        touched = m.start < q && m.end > p;
    else
        touched = (m.start > p && m.start < q) || (m.start == p && (m.rules & M::CoverAtStart)) ||
                  (m.start == q && (m.rules & M::CoverAtEnd));
    auto clamp = [&](Rint64 x) { return x <= p ? x : x >= q ? x - n : p; };
    m.start = clamp(m.start);
    m.end = clamp(m.end);
    if (touched && ((m.rules & M::RemoveWhenTouched) ||
                    ((m.rules & M::RemoveWhenEmptied) && m.start == m.end)))
        m.alive = false;
}

} // namespace movingmodel
