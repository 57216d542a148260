/*
 * Plain keeps comparison records, each with a start and size on side A and side B, plus each
 * side's total size, and applies an edit of one side to them by hand. Find locates where an edit
 * position falls, and Overwrite, InsertBytes and DeleteBytes walk forward from there. They cut
 * matches at the edit's bounds with Split, change sizes, then call Normalize to retype or merge
 * what the edit reached. Finally they shift the starts of later records and the side's size.
 * Records stay in start order on both sides, which Find relies on.
 */
#pragma once
// The plain model of a comparison's records under edits of one side:
// records with their own starts, walked and shifted by hand, for random-edit
// tests to hold a comparison that follows its documents against.
#include "analysis/RCompare.h"

#include <algorithm>
#include <vector>

namespace comparemodel {

struct Plain
{
    std::vector<RCompareRecord> records;
    Rint64 size[2] = {0, 0};

    static Rint64 &StartRef(RCompareRecord &r, int side) { return side ? r.startB : r.startA; }
    static Rint64 &SizeRef(RCompareRecord &r, int side) { return side ? r.sizeB : r.sizeA; }
    int Count() const { return int(records.size()); }

    // Binary search for the last record whose start on this side is at or before position; mid
    // rounds up so lo always moves. It then steps back over earlier records with the same start,
    // such as ones empty on this side. With starts 0, 10, 10, 25 and position 12, lo reaches index
    // 2 and walks back to 1.
    int Find(Rint64 position, int side) const
    {
        int lo = 0, hi = Count() - 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo + 1) / 2;
            if (records[size_t(mid)].Start(side) <= position)
                lo = mid;
            else
                hi = mid - 1;
        }
        const Rint64 start = records[size_t(lo)].Start(side);
        while (lo > 0 && records[size_t(lo - 1)].Start(side) == start)
            --lo;
        return lo;
    }

    void Insert(int at, const RCompareRecord &r) { records.insert(records.begin() + at, r); }
    void Remove(int at) { records.erase(records.begin() + at); }

    // Returns true when the record at index no longer exists, either removed for being empty on
    // both sides or merged into the one before it. Callers then find the next record at index
    // itself.
    bool Normalize(int index)
    {
        if (index < 0 || index >= Count())
            return false;
        RCompareRecord &r = records[size_t(index)];
        if (r.sizeA == 0 && r.sizeB == 0) {
            Remove(index);
            return true;
        }
        if ((r.type == COMPARE_MATCH || r.type == COMPARE_DIFFERENCE) && r.sizeA == 0)
            r.type = COMPARE_ONLY_IN_B;
        else if ((r.type == COMPARE_MATCH || r.type == COMPARE_DIFFERENCE) && r.sizeB == 0)
            r.type = COMPARE_ONLY_IN_A;
        else if ((r.type == COMPARE_ONLY_IN_A && r.sizeB > 0) ||
                 (r.type == COMPARE_ONLY_IN_B && r.sizeA > 0))
            r.type = COMPARE_DIFFERENCE;
        if (index > 0) {
            RCompareRecord &prev = records[size_t(index - 1)];
            const RCompareRecord cur = records[size_t(index)];
            // Two neighbouring non-matches become one difference, and two matches become one
            // match; a match is never merged with a non-match.
            if ((prev.type == COMPARE_MATCH) == (cur.type == COMPARE_MATCH)) {
                prev.sizeA += cur.sizeA;
                prev.sizeB += cur.sizeB;
                if (prev.type != cur.type)
                    prev.type = COMPARE_DIFFERENCE;
                Remove(index);
                return true;
            }
        }
        return false;
    }

    // Splits the match at index i after `cut` bytes.
    void Split(int i, Rint64 cut)
    {
        // Both sides keep cut bytes; the rest starts cut bytes later on each. A match A 10+30, B
        // 40+30 with cut 5 becomes 10+5, 40+5 and then 15+25, 45+25.
        RCompareRecord &r = records[size_t(i)];
        const RCompareRecord rest{r.startA + cut, r.sizeA - cut, r.startB + cut, r.sizeB - cut,
                                  COMPARE_MATCH};
        r.sizeA = r.sizeB = cut;
        Insert(i + 1, rest);
    }

    void Overwrite(Rint64 p, Rint64 n, int side)
    {
        int i = Find(p, side);
        while (i < Count()) {
            RCompareRecord &r = records[size_t(i)];
            if (r.Start(side) >= p + n)
                break;
            // Non-matches already differ, so only matches reaching into p..p+n change.
            if (r.type != COMPARE_MATCH || r.End(side) <= p) {
                ++i;
                continue;
            }
            if (r.Start(side) < p) {
                Split(i, p - r.Start(side));
                ++i;
                continue;
            }
            if (r.End(side) > p + n)
                Split(i, p + n - r.Start(side));
            records[size_t(i)].type = COMPARE_DIFFERENCE;
            const bool gone = Normalize(i);
            const int next = gone ? i : i + 1;
            // If the following record merged into index next-1, the walk restarts there so its
            // further neighbours are checked.
            i = next < Count() && Normalize(next) ? next - 1 : next;
        }
    }

    void InsertBytes(Rint64 p, Rint64 n, int side)
    {
        const int other = 1 - side;
        int i = Find(p, side);
        // An insert at a match's first byte right after a non-match grows that non-match instead
        // of opening a new one-sided record.
        if (records[size_t(i)].type == COMPARE_MATCH && records[size_t(i)].Start(side) == p &&
            i > 0 && records[size_t(i - 1)].type != COMPARE_MATCH)
            --i;
        int took = -1;
        while (i < Count()) {
            RCompareRecord &r = records[size_t(i)];
            if (r.Start(side) > p + n)
                break;
            if (r.type != COMPARE_MATCH) {
                // A non-match that holds p or ends exactly at p takes all n bytes.
                if (r.Start(side) > p || r.End(side) < p) {
                    ++i;
                    continue;
                }
                const bool hadEmpty = r.sizeA == 0 || r.sizeB == 0;
                SizeRef(r, side) += n;
                took = i;
                if (hadEmpty && Normalize(i))
                    took = i - 1;
                break;
            }
            if (r.Start(side) < p && r.End(side) > p) {
                Split(i, p - r.Start(side));
                ++i;
                continue;
            }
            if (r.Start(side) != p) {
                ++i;
                continue;
            }
            RCompareRecord added;
            StartRef(added, side) = p;
            SizeRef(added, side) = n;
            // The new one-sided record is empty on the other side and sits where the match begins
            // there.
            StartRef(added, other) = r.Start(other);
            added.type = side == 0 ? COMPARE_ONLY_IN_A : COMPARE_ONLY_IN_B;
            Insert(i, added);
            took = Normalize(i) ? i - 1 : i;
            break;
        }
        // No record took the bytes, so a one-sided record goes after the last one walked, starting
        // on the other side where its predecessor ends.
        if (took < 0) {
            const int at = std::min(i, Count());
            RCompareRecord added;
            StartRef(added, side) = p;
            SizeRef(added, side) = n;
            StartRef(added, other) = at > 0 ? records[size_t(at - 1)].End(other) : 0;
            added.type = side == 0 ? COMPARE_ONLY_IN_A : COMPARE_ONLY_IN_B;
            Insert(at, added);
            took = Normalize(at) ? at - 1 : at;
        }
        for (int j = took + 1; j < Count(); ++j)
            StartRef(records[size_t(j)], side) += n;
        size[side] += n;
    }

    void DeleteBytes(Rint64 p, Rint64 n, int side)
    {
        int i = Find(p, side);
        while (i < Count()) {
            RCompareRecord &r = records[size_t(i)];
            const Rint64 s = r.Start(side), e = r.End(side);
            if (s >= p + n)
                break;
            // A record empty on this side and starting at p still lies inside the deleted range,
            // so it is not skipped.
            if (e <= p && !(r.Size(side) == 0 && s == p)) {
                ++i;
                continue;
            }
            if (r.type == COMPARE_MATCH) {
                if (s < p) {
                    Split(i, p - s);
                    if (!Normalize(i))
                        ++i;
                    continue;
                }
                if (e > p + n)
                    Split(i, p + n - s);
                RCompareRecord &cut = records[size_t(i)];
                SizeRef(cut, side) = 0;
                StartRef(cut, side) = p;
            } else {
                // A non-match keeps its bytes before p and after p+n: start 5, size 20, delete 10
                // bytes at 10 leaves 5 + 5 = 10.
                const Rint64 before = std::max<Rint64>(0, std::min(e, p) - s);
                const Rint64 after = std::max<Rint64>(0, e - std::max(s, p + n));
                SizeRef(r, side) = before + after;
                if (s >= p)
                    StartRef(r, side) = p;
            }
            if (!Normalize(i))
                ++i;
        }
        for (int j = i; j < Count(); ++j)
            StartRef(records[size_t(j)], side) -= n;
        // After the shift, the first remaining record may now meet a like record before it, so it
        // is normalized once.
        if (i < Count())
            Normalize(i);
        size[side] -= n;
    }
};

} // namespace comparemodel
