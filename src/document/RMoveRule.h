#pragma once
// The one rule by which a position or range follows an insert or a delete,
// as the moving-range sets apply it to each entry. Owners that keep their
// positions in structures of their own (a tree of nested ranges, a single
// dirty range) move them by it too, so no second copy of the arithmetic
// can drift from the sets'.
#include "document/RMovingRanges.h"

namespace RMoveRule {

using Range = RMovingRanges::Range;

// [start, end) after n bytes went in at p; true when it moved or grew.
inline bool AfterInsert(Range &r, uint32_t rules, Rint64 p, Rint64 n)
{
    const Rint64 s = r.start, e = r.end;
    if (e < p || n <= 0)
        return false;
    const bool stays = !(rules & RMovingRanges::StartMovesOnInsert);
    Rint64 ns = s, ne = e;
    if (s > p || (s == p && !stays))
        ns = s + n;
    if (e > p) {
        ne = e + n;
    } else if (s < p) {
        if (rules & RMovingRanges::EndGrowsOnInsert)
            ne = e + n;
    } else if (!stays) {
        ne = ns; // an empty range moves whole
    } else if ((rules & RMovingRanges::EndGrowsOnInsert) &&
               !(rules & RMovingRanges::EmptyStaysEmpty)) {
        ne = e + n;
    }
    r = {ns, ne};
    return ns != s || ne != e;
}

// [start, end) after the n bytes at p went: cut to what is left, or gone
// (*removed) when its removal rules say so. True when it changed.
inline bool AfterDelete(Range &r, uint32_t rules, Rint64 p, Rint64 n, bool *removed)
{
    *removed = false;
    const Rint64 s = r.start, e = r.end, q = p + n;
    if (e < p || n <= 0)
        return false;
    bool touched;
    if (s < e)
        touched = s < q && e > p;
    else
        touched = (p < s && s < q) || (s == p && (rules & RMovingRanges::CoverAtStart)) ||
                  (s == q && (rules & RMovingRanges::CoverAtEnd));
    const auto clamp = [&](Rint64 x) { return x <= p ? x : (x >= q ? x - n : p); };
    const Rint64 ns = clamp(s), ne = clamp(e);
    if (touched && ((rules & RMovingRanges::RemoveWhenTouched) ||
                    ((rules & RMovingRanges::RemoveWhenEmptied) && ns == ne))) {
        *removed = true;
        return true;
    }
    r = {ns, ne};
    return ns != s || ne != e;
}

} // namespace RMoveRule
