// Work on a finished record list: lookup, colours, edit tracking, row order.
#include "analysis/RCompare.h"

#include <algorithm>
#include <atomic>

static RColor RCompareDefaultPair(int slot)
{
    // Light red behind differences, light blue behind only-in stretches.
    return slot == 44 ? RColor(R_COLOR_NONE, 0x00B4B4FF) : RColor(R_COLOR_NONE, 0x00FFD2AA);
}

static std::atomic<RCompare::ColorPairSource> s_compareColorSource{&RCompareDefaultPair};

void RCompare::SetColorPairSource(ColorPairSource source)
{
    s_compareColorSource.store(source ? source : &RCompareDefaultPair);
}

bool RCompare::CopyRecord(int index, RCompareRecord *out) const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (index < 0 || index >= GetRecordCount())
        return false;
    *out = *GetRecord(index);
    return true;
}

// Edit tracking splits records without the row limit: refusing a split would
// leave records that no longer describe the documents.
int RCompare::InsertRaw(int index, const RCompareRecord &record)
{
    records->Insert(index, new RCompareRecord(record));
    Touch();
    return 0;
}

void RCompare::RemoveRecord(int index)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    delete GetRecord(index);
    records->Delete(index);
    Touch();
}

void RCompare::DeleteNonMatches()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    for (int i = GetRecordCount() - 1; i >= 0; --i)
        if (GetRecord(i)->type != COMPARE_MATCH)
            RemoveRecord(i);
}

int RCompare::FindRecordIndex(Rint64 position, int side, bool backOverEqualStarts) const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const int count = GetRecordCount();
    if (count == 0)
        return -1;
    // The last record starting at or before the position.
    int lo = 0, hi = count - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (GetRecord(mid)->Start(side) <= position)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (backOverEqualStarts) {
        const Rint64 start = GetRecord(lo)->Start(side);
        while (lo > 0 && GetRecord(lo - 1)->Start(side) == start)
            --lo;
    }
    return lo;
}

void RCompare::GetColors(Rint64 address, int count, RColor *colors, int side) const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    int i = FindRecordIndex(address, side, false);
    if (i < 0 || count <= 0)
        return;
    const ColorPairSource source = s_compareColorSource.load();
    const RColor difference = source(44), onlyIn = source(46);
    const Rint64 end = address + count;
    for (; i < GetRecordCount(); ++i) {
        const RCompareRecord *r = GetRecord(i);
        if (r->Start(side) >= end)
            break;
        if (r->type == COMPARE_MATCH)
            continue;
        const RColor &pair = r->type == COMPARE_DIFFERENCE ? difference : onlyIn;
        const Rint64 from = std::max(r->Start(side), address);
        const Rint64 to = std::min(r->End(side), end);
        for (Rint64 p = from; p < to; ++p)
            RColor::ResolveTheme(colors[p - address], pair);
    }
}

static void RCompareExtend(Rint64 *start, Rint64 *size, Rint64 s, Rint64 n)
{
    if (!start || !size || n <= 0)
        return;
    if (*size <= 0) {
        *start = s;
        *size = n;
        return;
    }
    const Rint64 e = std::max(*start + *size, s + n);
    *start = std::min(*start, s);
    *size = e - *start;
}

static inline void RCompareSetStart(RCompareRecord *r, int side, Rint64 v)
{
    (side ? r->startB : r->startA) = v;
}

static inline void RCompareSetSize(RCompareRecord *r, int side, Rint64 v)
{
    (side ? r->sizeB : r->sizeA) = v;
}

bool RCompare::NormalizeRecord(int index, int side, Rint64 *rs, Rint64 *rn, bool repeat)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (index < 0 || index >= GetRecordCount())
        return false;
    const int other = 1 - side;
    RCompareRecord *r = GetRecord(index);
    if (r->sizeA == 0 && r->sizeB == 0) {
        RemoveRecord(index);
        return true;
    }
    int32_t type = r->type;
    if ((type == COMPARE_MATCH || type == COMPARE_DIFFERENCE) && r->sizeA == 0)
        type = COMPARE_ONLY_IN_B;
    else if ((type == COMPARE_MATCH || type == COMPARE_DIFFERENCE) && r->sizeB == 0)
        type = COMPARE_ONLY_IN_A;
    else if ((type == COMPARE_ONLY_IN_A && r->sizeB > 0) ||
             (type == COMPARE_ONLY_IN_B && r->sizeA > 0))
        type = COMPARE_DIFFERENCE;
    if (type != r->type) {
        r->type = type;
        Touch();
        RCompareExtend(rs, rn, r->Start(other), r->Size(other));
    }
    bool merged = false;
    auto sameClass = [](const RCompareRecord *a, const RCompareRecord *b) {
        return (a->type == COMPARE_MATCH) == (b->type == COMPARE_MATCH);
    };
    while (index > 0 && index < GetRecordCount()) {
        RCompareRecord *prev = GetRecord(index - 1);
        RCompareRecord *cur = GetRecord(index);
        if (!sameClass(prev, cur))
            break;
        prev->sizeA += cur->sizeA;
        prev->sizeB += cur->sizeB;
        if (prev->type != cur->type)
            prev->type = COMPARE_DIFFERENCE;
        RCompareExtend(rs, rn, cur->Start(other), cur->Size(other));
        RemoveRecord(index);
        merged = true;
        if (!repeat)
            break;
    }
    return merged;
}

bool RCompare::OnOverwrite(Rint64 p, Rint64 n, int side, Rint64 *rs, Rint64 *rn)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (GetRecordCount() == 0 || n <= 0)
        return false;
    const int other = 1 - side;
    bool changed = false;
    int i = FindRecordIndex(p, side, true);
    while (i < GetRecordCount()) {
        RCompareRecord *r = GetRecord(i);
        if (r->Start(side) >= p + n)
            break;
        if (r->type != COMPARE_MATCH || r->End(side) <= p) {
            ++i;
            continue;
        }
        if (r->Start(side) < p) {
            const Rint64 cut = p - r->Start(side);
            RCompareRecord rest{r->startA + cut, r->sizeA - cut, r->startB + cut, r->sizeB - cut,
                                COMPARE_MATCH};
            r->sizeA = r->sizeB = cut;
            InsertRaw(i + 1, rest);
            ++i;
            continue;
        }
        if (r->End(side) > p + n) {
            const Rint64 cut = p + n - r->Start(side);
            RCompareRecord rest{r->startA + cut, r->sizeA - cut, r->startB + cut, r->sizeB - cut,
                                COMPARE_MATCH};
            r->sizeA = r->sizeB = cut;
            InsertRaw(i + 1, rest);
        }
        // Every match inside the range changed, not only the first one.
        r->type = COMPARE_DIFFERENCE;
        Touch();
        changed = true;
        RCompareExtend(rs, rn, r->Start(other), r->Size(other));
        const bool gone = NormalizeRecord(i, side, rs, rn, false);
        const int next = gone ? i : i + 1;
        if (next < GetRecordCount() && NormalizeRecord(next, side, rs, rn, false))
            i = next - 1;
        else
            i = next;
    }
    return changed;
}

bool RCompare::OnInsert(Rint64 p, Rint64 n, int side, Rint64 *rs, Rint64 *rn)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (GetRecordCount() == 0 || n <= 0)
        return false;
    const int other = 1 - side;
    int i = FindRecordIndex(p, side, true);
    if (GetRecord(i)->type == COMPARE_MATCH && GetRecord(i)->Start(side) == p && i > 0 &&
        GetRecord(i - 1)->type != COMPARE_MATCH)
        --i;
    int took = -1;
    while (i < GetRecordCount()) {
        RCompareRecord *r = GetRecord(i);
        if (r->Start(side) > p + n)
            break;
        if (r->type != COMPARE_MATCH) {
            if (r->Start(side) > p || r->End(side) < p) {
                ++i;
                continue;
            }
            const bool hadEmpty = r->sizeA == 0 || r->sizeB == 0;
            RCompareSetSize(r, side, r->Size(side) + n);
            Touch();
            RCompareExtend(rs, rn, r->Start(other), r->Size(other));
            took = i;
            if (hadEmpty && NormalizeRecord(i, side, rs, rn, false))
                took = i - 1;
            break;
        }
        if (r->Start(side) < p && r->End(side) > p) {
            const Rint64 cut = p - r->Start(side);
            RCompareRecord rest{r->startA + cut, r->sizeA - cut, r->startB + cut, r->sizeB - cut,
                                COMPARE_MATCH};
            r->sizeA = r->sizeB = cut;
            InsertRaw(i + 1, rest);
            ++i;
            continue;
        }
        if (r->Start(side) != p) {
            ++i;
            continue;
        }
        RCompareRecord added;
        RCompareSetStart(&added, side, p);
        RCompareSetSize(&added, side, n);
        RCompareSetStart(&added, other, r->Start(other));
        RCompareSetSize(&added, other, 0);
        added.type = side == 0 ? COMPARE_ONLY_IN_A : COMPARE_ONLY_IN_B;
        InsertRaw(i, added);
        RCompareExtend(rs, rn, r->Start(other), 0);
        took = NormalizeRecord(i, side, rs, rn, false) ? i - 1 : i;
        break;
    }
    if (took < 0) {
        // Bytes added after the last record on this side.
        const int at = std::min(i, GetRecordCount());
        const RCompareRecord *prev = at > 0 ? GetRecord(at - 1) : nullptr;
        RCompareRecord added;
        RCompareSetStart(&added, side, p);
        RCompareSetSize(&added, side, n);
        RCompareSetStart(&added, other, prev ? prev->End(other) : (other ? startB : startA));
        RCompareSetSize(&added, other, 0);
        added.type = side == 0 ? COMPARE_ONLY_IN_A : COMPARE_ONLY_IN_B;
        InsertRaw(at, added);
        took = NormalizeRecord(at, side, rs, rn, false) ? at - 1 : at;
    }
    for (int j = took + 1; j < GetRecordCount(); ++j) {
        RCompareRecord *r = GetRecord(j);
        RCompareSetStart(r, side, r->Start(side) + n);
    }
    (side ? sizeB : sizeA) += n;
    Touch();
    return true;
}

bool RCompare::OnDelete(Rint64 p, Rint64 n, int side, Rint64 *rs, Rint64 *rn)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (GetRecordCount() == 0 || n <= 0)
        return false;
    const int other = 1 - side;
    bool changed = false;
    int i = FindRecordIndex(p, side, true);
    while (i < GetRecordCount()) {
        RCompareRecord *r = GetRecord(i);
        const Rint64 s = r->Start(side), e = r->End(side);
        if (s >= p + n)
            break;
        if (e <= p && !(r->Size(side) == 0 && s == p)) {
            ++i;
            continue;
        }
        changed = true;
        if (r->type == COMPARE_MATCH) {
            if (s < p) {
                const Rint64 cut = p - s;
                RCompareRecord rest{r->startA + cut, r->sizeA - cut, r->startB + cut,
                                    r->sizeB - cut, COMPARE_MATCH};
                r->sizeA = r->sizeB = cut;
                InsertRaw(i + 1, rest);
                if (!NormalizeRecord(i, side, rs, rn, false))
                    ++i;
                continue;
            }
            if (e > p + n) {
                const Rint64 cut = p + n - s;
                RCompareRecord rest{r->startA + cut, r->sizeA - cut, r->startB + cut,
                                    r->sizeB - cut, COMPARE_MATCH};
                r->sizeA = r->sizeB = cut;
                InsertRaw(i + 1, rest);
            }
            RCompareExtend(rs, rn, r->Start(other), r->Size(other));
            RCompareSetSize(r, side, 0);
            RCompareSetStart(r, side, p);
            Touch();
        } else {
            const Rint64 before = std::max<Rint64>(0, std::min(e, p) - s);
            const Rint64 after = std::max<Rint64>(0, e - std::max(s, p + n));
            RCompareSetSize(r, side, before + after);
            if (s >= p)
                RCompareSetStart(r, side, p);
            Touch();
        }
        if (!NormalizeRecord(i, side, rs, rn, false))
            ++i;
    }
    for (int j = i; j < GetRecordCount(); ++j) {
        RCompareRecord *r = GetRecord(j);
        RCompareSetStart(r, side, r->Start(side) - n);
    }
    // Neighbours of a removed stretch may now be of one class.
    if (i < GetRecordCount())
        NormalizeRecord(i, side, rs, rn, false);
    (side ? sizeB : sizeA) -= n;
    Touch();
    return changed;
}

int RCompare::GetSortedIndex(int key, int row, int inverse)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const int count = GetRecordCount();
    if (count == 0 || row < 0 || row >= count)
        return 0;
    // Rebuilt after any change of the records, not only of their count.
    if (key != m_sortKey || m_sortChanges != m_changes || int(m_sortOrder.size()) != count) {
        m_sortOrder.resize(size_t(count));
        m_sortInverse.resize(size_t(count));
        for (int i = 0; i < count; ++i)
            m_sortOrder[size_t(i)] = i;
        auto value = [this, key](int index) -> Rint64 {
            const RCompareRecord *r = GetRecord(index);
            return key == 1 ? r->type : key == 2 ? r->sizeA : key == 3 ? r->sizeB : index;
        };
        std::stable_sort(m_sortOrder.begin(), m_sortOrder.end(),
                         [&](int a, int b) { return value(a) < value(b); });
        for (int i = 0; i < count; ++i)
            m_sortInverse[size_t(m_sortOrder[size_t(i)])] = i;
        m_sortKey = key;
        m_sortChanges = m_changes;
    }
    return inverse ? m_sortInverse[size_t(row)] : m_sortOrder[size_t(row)];
}
