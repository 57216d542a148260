// Work on a finished record list: lookup, colours, edit tracking, row order.
#include "analysis/RCompare.h"
#include "analysis/RFileByteSource.h"
#include "document/RFile.h"

#include <algorithm>
#include <atomic>
#include <cctype>

// Hands out the colour pair for a slot. GetColors asks for 44 and 46, and any slot other than 44
// gets the second pair.
static RColor RCompareDefaultPair(int slot)
{
    // Light red behind differences, light blue behind only-in stretches.
    return slot == 44 ? RColor(R_COLOR_NONE, 0x00B4B4FF) : RColor(R_COLOR_NONE, 0x00FFD2AA);
}

// GetColors loads the source anew on each call, so a replacement takes effect on the next paint.
// Storing null restores the default.
static std::atomic<RCompare::ColorPairSource> s_compareColorSource{&RCompareDefaultPair};

void RCompare::SetColorPairSource(ColorPairSource source)
{
    s_compareColorSource.store(source ? source : &RCompareDefaultPair);
}

// Null means no one is told of edits; FollowEdit loads the hook each time.
static std::atomic<RCompare::EditedHook> s_editedHook{nullptr};

void RCompare::SetEditedHook(EditedHook hook)
{
    s_editedHook.store(hook);
}

// Copies the record at index under the lock, with its starts taken from StartOf rather than from
// the stored fields. An index out of range returns false and leaves out untouched.
bool RCompare::CopyRecord(int index, RCompareRecord *out) const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (index < 0 || index >= GetRecordCount())
        return false;
    const RCompareRecord *r = Rec(index);
    *out = *r;
    out->startA = StartOf(r, 0);
    out->startB = StartOf(r, 1);
    return true;
}

// ---- tracking

void RCompare::TrackDocument(int side, RFile *document)
{
    // Any tracking of this side is dropped first, so a null document only untracks it. A new
    // moving-range set from the document holds the record starts on this side, and each edit the
    // set reports reaches FollowEdit with this side.
    std::lock_guard<std::recursive_mutex> guard(lock);
    Untrack(side);
    if (!document)
        return;
    RMovingRanges *set = document->AddMovingRanges();
    Track(side, set);
    m_document[side] = document;
    set->Watch([this, side](const RMovingRanges::Feedback &f) { FollowEdit(side, f); });
}

// Brings the records in line with an edit on one side. The hook is then told which range on the
// other document needs repainting, since RCompareExtend only ever collects other-side ranges.
void RCompare::FollowEdit(int side, const RMovingRanges::Feedback &f)
{
    Rint64 start = 0, size = 0;
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        // Edits are ignored while following is off or this side has no document.
        if (!m_follow || !m_document[side])
            return;
        changed = OnEdit(f.kind, f.position, f.length, side, &start, &size);
        // An undo or a retyped byte can make a difference equal again.
        if (m_document[0] && m_document[1]) {
            RFileByteSource a(m_document[0]), b(m_document[1]);
            changed |= ResolveEqualDifferences(&a, &b, f.position,
                                               f.kind == RChangeKind::Delete ? 0 : f.length, side,
                                               &start, &size);
        }
    }
    // The hook runs after the lock is released, and only when a record changed.
    const EditedHook hook = s_editedHook.load();
    if (changed && hook)
        hook(this, side, start, size);
}

// Moves this side's tracking to another set, or to none when set is null. The live starts in the
// old set are written back into startA or startB first, so the records keep their positions. Then
// the points are released one by one when the side has no document; otherwise the whole set is
// removed from the document. The new set gets a point for each record.
void RCompare::Track(int side, RMovingRanges *set)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (set == m_set[side])
        return;
    if (RMovingRanges *old = m_set[side]) {
        // The starts go back into the records' own fields.
        std::vector<RCompareRecord *> &owner = m_owner[side];
        old->ForEach([&](RMovingRanges::Id id, Rint64 start, Rint64) {
            if (size_t(id) < owner.size() && owner[size_t(id)])
                (side ? owner[size_t(id)]->startB : owner[size_t(id)]->startA) = start;
        });
        for (int i = 0; i < GetRecordCount(); ++i) {
            RCompareRecord *r = Rec(i);
            if (r->point[side] >= 0 && !m_document[side])
                old->Release(r->point[side]);
            r->point[side] = -1;
        }
        owner.clear();
        if (m_document[side])
            m_document[side]->RemoveMovingRanges(old);
        m_document[side] = nullptr;
        m_set[side] = nullptr;
    }
    m_set[side] = set;
    if (set) {
        PlaceAll(side);
        // The version is recorded now so that TakeMoved reports only later moves.
        m_seenVersion[side] = set->Version();
    }
    Touch();
}

// Adds a point for each tracked side of the record that has none yet. owner maps the point's id
// back to the record, with null in unused slots.
void RCompare::Place(RCompareRecord *r)
{
    for (int side = 0; side < 2; ++side) {
        if (!m_set[side] || r->point[side] >= 0)
            continue;
        // A start stays where an insert lands on it: the edit decides which
        // record takes the new bytes and moves the others.
        const RMovingRanges::Id id = m_set[side]->AddPoint(r->Start(side), 0);
        std::vector<RCompareRecord *> &owner = m_owner[side];
        if (size_t(id) >= owner.size())
            owner.resize(size_t(id) + 1, nullptr);
        owner[size_t(id)] = r;
        r->point[side] = id;
    }
}

// Does what Place does for one side, but for every unplaced record in one call. The side must have
// a set.
void RCompare::PlaceAll(int side)
{
    // The records lie end to end, so their starts come sorted: one batch.
    std::vector<RCompareRecord *> placed;
    std::vector<Rint64> starts;
    placed.reserve(size_t(GetRecordCount()));
    starts.reserve(size_t(GetRecordCount()));
    for (int i = 0; i < GetRecordCount(); ++i)
        if (Rec(i)->point[side] < 0) {
            placed.push_back(Rec(i));
            starts.push_back(Rec(i)->Start(side));
        }
    // A start stays where an insert lands on it (see Place).
    std::vector<RMovingRanges::Id> ids(starts.size());
    m_set[side]->AddPoints(starts.data(), starts.size(), 0, ids.data());
    std::vector<RCompareRecord *> &owner = m_owner[side];
    for (size_t k = 0; k < placed.size(); ++k) {
        const size_t id = size_t(ids[k]);
        if (id >= owner.size())
            owner.resize(id + 1, nullptr);
        owner[id] = placed[k];
        placed[k]->point[side] = ids[k];
    }
}

// Releases the record's points and clears their owner slots, so no later write-back reaches this
// record.
void RCompare::Unplace(RCompareRecord *r)
{
    for (int side = 0; side < 2; ++side) {
        const RMovingRanges::Id id = r->point[side];
        if (!m_set[side] || id < 0)
            continue;
        m_set[side]->Release(id);
        if (size_t(id) < m_owner[side].size())
            m_owner[side][size_t(id)] = nullptr;
        r->point[side] = -1;
    }
}

// Sets the start both in the record and in its point, so the next SyncStarts does not write the
// old position back over it.
void RCompare::MoveStart(RCompareRecord *r, int side, Rint64 start)
{
    (side ? r->startB : r->startA) = start;
    if (m_set[side] && r->point[side] >= 0)
        m_set[side]->Set(r->point[side], start, start);
    Touch();
}

// Copies the live starts from the sets into the records' fields. This happens only when a record
// changed, or a set's version moved, since the last copy.
void RCompare::SyncStarts() const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    bool stale = m_changes != m_syncedChanges;
    uint64_t version[2] = {0, 0};
    for (int side = 0; side < 2; ++side)
        if (m_set[side]) {
            version[side] = m_set[side]->Version();
            stale = stale || version[side] != m_syncedVersion[side];
        }
    if (!stale)
        return;
    for (int side = 0; side < 2; ++side) {
        if (!m_set[side])
            continue;
        const std::vector<RCompareRecord *> &owner = m_owner[side];
        m_set[side]->ForEach([&](RMovingRanges::Id id, Rint64 start, Rint64) {
            if (size_t(id) < owner.size() && owner[size_t(id)])
                (side ? owner[size_t(id)]->startB : owner[size_t(id)]->startA) = start;
        });
        m_syncedVersion[side] = version[side];
    }
    m_syncedChanges = m_changes;
}

// Reports whether the set moved any point since the last call, and marks the current version as
// seen. The side must have a set.
bool RCompare::TakeMoved(int side)
{
    const uint64_t version = m_set[side]->Version();
    const bool moved = version != m_seenVersion[side];
    m_seenVersion[side] = version;
    return moved;
}

// Edit tracking splits records without the row limit: refusing a split would
// leave records that no longer describe the documents.
int RCompare::InsertRaw(int index, const RCompareRecord &record)
{
    // The copy gets no points yet, because the ids copied with it belong to another record; Place
    // adds fresh ones. This always returns 0.
    auto *r = new RCompareRecord(record);
    r->point[0] = r->point[1] = -1;
    records->Insert(index, r);
    Place(r);
    Touch();
    return 0;
}

// The record is unplaced before it is freed, so no owner slot is left pointing at it.
void RCompare::RemoveRecord(int index)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    RCompareRecord *r = Rec(index);
    Unplace(r);
    delete r;
    records->Delete(index);
    Touch();
}

void RCompare::DeleteNonMatches()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // The walk goes backwards so that removing a record does not shift the ones still to be
    // visited.
    for (int i = GetRecordCount() - 1; i >= 0; --i)
        if (Rec(i)->type != COMPARE_MATCH)
            RemoveRecord(i);
}

// Returns -1 when there are no records, and 0 when the position lies before every start.
int RCompare::FindRecordIndex(Rint64 position, int side, bool backOverEqualStarts) const
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    const int count = GetRecordCount();
    if (count == 0)
        return -1;
    // The last record starting at or before the position.
    int lo = 0, hi = count - 1;
    while (lo < hi) {
        // The middle rounds up so that lo = mid always makes progress and the loop ends.
        const int mid = lo + (hi - lo + 1) / 2;
        if (StartOf(Rec(mid), side) <= position)
            lo = mid;
        else
            hi = mid - 1;
    }
    // Example: with starts 0, 10, 10, 25 and position 12, the search gives index 2, and backing
    // over equal starts gives 1.
    if (backOverEqualStarts) {
        const Rint64 start = StartOf(Rec(lo), side);
        while (lo > 0 && StartOf(Rec(lo - 1), side) == start)
            --lo;
    }
    return lo;
}

// Fills colors[0..count) for the bytes from address on one side. Bytes of matches, and bytes
// outside every record, keep their colour.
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
        const RCompareRecord *r = Rec(i);
        const Rint64 start = StartOf(r, side);
        if (start >= end)
            break;
        if (r->type == COMPARE_MATCH)
            continue;
        const RColor &pair = r->type == COMPARE_DIFFERENCE ? difference : onlyIn;
        // A record reaching outside the window is cut to it, so p - address stays within
        // 0..count-1.
        const Rint64 from = std::max(start, address);
        const Rint64 to = std::min(start + r->Size(side), end);
        for (Rint64 p = from; p < to; ++p)
            RColor::ResolveTheme(colors[p - address], pair);
    }
}

// Grows the range *start, *size to cover s..s+n as well, gap included: 10 with size 5 plus 20 with
// size 3 gives 10 with size 13. Null pointers or an empty n change nothing, and an empty range is
// simply replaced.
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

static inline void RCompareSetSize(RCompareRecord *r, int side, Rint64 v)
{
    (side ? r->sizeB : r->sizeA) = v;
}

// Repairs the record at index after its sizes changed. An empty record is removed, and a type that
// no longer fits the sizes is fixed. The record is then merged into the one before while both are
// matches or both are not; mixed non-matches become a difference. With repeat, the records that
// follow are merged in as well while they are of the same class. Returns true when the record at
// index is gone, so callers step back. Changed other-side ranges go into rs and rn.
bool RCompare::NormalizeRecord(int index, int side, Rint64 *rs, Rint64 *rn, bool repeat)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (index < 0 || index >= GetRecordCount())
        return false;
    const int other = 1 - side;
    RCompareRecord *r = Rec(index);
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
        RCompareExtend(rs, rn, StartOf(r, other), r->Size(other));
    }
    bool merged = false;
    auto sameClass = [](const RCompareRecord *a, const RCompareRecord *b) {
        return (a->type == COMPARE_MATCH) == (b->type == COMPARE_MATCH);
    };
    while (index > 0 && index < GetRecordCount()) {
        RCompareRecord *prev = Rec(index - 1);
        RCompareRecord *cur = Rec(index);
        if (!sameClass(prev, cur))
            break;
        prev->sizeA += cur->sizeA;
        prev->sizeB += cur->sizeB;
        if (prev->type != cur->type)
            prev->type = COMPARE_DIFFERENCE;
        RCompareExtend(rs, rn, StartOf(cur, other), cur->Size(other));
        RemoveRecord(index);
        merged = true;
        if (!repeat)
            break;
    }
    return merged;
}

// The part of a match from `cut` bytes on, as a match of its own; its start
// on the edited side is given (where the document's edit left it).
RCompareRecord RCompare::SplitRest(const RCompareRecord *r, int side, Rint64 cut,
                                   Rint64 startOnSide) const
{
    // Example: a match at A 100 and B 200 of 50 bytes, cut at 20, gives a 30-byte rest at A 120
    // and B 220. The edited side's start is then replaced.
    RCompareRecord rest{StartOf(r, 0) + cut, r->sizeA - cut, StartOf(r, 1) + cut, r->sizeB - cut,
                        COMPARE_MATCH};
    (side ? rest.startB : rest.startA) = startOnSide;
    return rest;
}

// Each kind keeps the records end to end and returns whether any record changed. All is not
// handled here and returns false.
bool RCompare::OnEdit(RChangeKind kind, Rint64 position, Rint64 length, int side,
                      Rint64 *repaintStart, Rint64 *repaintSize)
{
    switch (kind) {
    case RChangeKind::Delete:
        return OnDelete(position, length, side, repaintStart, repaintSize);
    case RChangeKind::Insert:
        return OnInsert(position, length, side, repaintStart, repaintSize);
    case RChangeKind::Overwrite:
        return OnOverwrite(position, length, side, repaintStart, repaintSize);
    case RChangeKind::All:
        break;
    }
    return false;
}

// Turns differences near the edited range p..p+n that now read equal in both documents into
// matches, and merges them with their neighbours. Bytes are compared in 4096-byte pieces, and case
// is folded when the comparison ignored case.
bool RCompare::ResolveEqualDifferences(RByteSource *a, RByteSource *b, Rint64 p, Rint64 n,
                                       int side, Rint64 *rs, Rint64 *rn)
{
    // Longer differences are left as they are: an edit must stay quick.
    const Rint64 limit = 0x100000;
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!a || !b || GetRecordCount() == 0)
        return false;
    const bool fold = ignoreCase != 0;
    auto equal = [&](Rint64 pa, Rint64 pb, Rint64 count) {
        uint8_t bufA[4096], bufB[4096];
        while (count > 0) {
            const Rint64 k = std::min<Rint64>(count, Rint64(sizeof bufA));
            if (a->ReadBytes(pa, k, bufA, false) != k || b->ReadBytes(pb, k, bufB, false) != k)
                return false;
            for (Rint64 x = 0; x < k; ++x)
                if (bufA[x] != bufB[x] &&
                    (!fold || std::toupper(bufA[x]) != std::toupper(bufB[x])))
                    return false;
            pa += k;
            pb += k;
            count -= k;
        }
        return true;
    };
    bool changed = false;
    // From the record before the edit: an edit at a record's end reaches it.
    int i = std::max(0, FindRecordIndex(p, side, true) - 1);
    for (; i < GetRecordCount(); ++i) {
        RCompareRecord *r = Rec(i);
        const Rint64 s = StartOf(r, side);
        if (s > p + n)
            break;
        // Only differences of equal, non-zero size on both sides can become matches. Those ending
        // before p are passed over.
        if (r->type != COMPARE_DIFFERENCE || r->sizeA != r->sizeB || r->sizeA <= 0 ||
            r->sizeA > limit || EndOf(r, side) < p)
            continue;
        if (!equal(StartOf(r, 0), StartOf(r, 1), r->sizeA))
            continue;
        r->type = COMPARE_MATCH;
        Touch();
        changed = true;
        RCompareExtend(rs, rn, StartOf(r, 1 - side), r->Size(1 - side));
        // The next record is merged into this one first, then this one into the one before. When
        // the second merge happens, --i lets the loop go on at the record now at index i.
        if (i + 1 < GetRecordCount())
            NormalizeRecord(i + 1, side, rs, rn, false);
        if (NormalizeRecord(i, side, rs, rn, false))
            --i;
    }
    return changed;
}

// Turns each match overlapping the overwritten bytes p..p+n on this side into a difference.
// Matches reaching past either end are split first, so only the overwritten part changes. Bytes do
// not move in an overwrite, so no start needs adjusting.
bool RCompare::OnOverwrite(Rint64 p, Rint64 n, int side, Rint64 *rs, Rint64 *rn)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (GetRecordCount() == 0 || n <= 0)
        return false;
    const int other = 1 - side;
    bool changed = false;
    int i = FindRecordIndex(p, side, true);
    while (i < GetRecordCount()) {
        RCompareRecord *r = Rec(i);
        const Rint64 s = StartOf(r, side), e = s + r->Size(side);
        if (s >= p + n)
            break;
        if (r->type != COMPARE_MATCH || e <= p) {
            ++i;
            continue;
        }
        // After the split, the loop returns to the rest, which starts at p.
        if (s < p) {
            const Rint64 cut = p - s;
            const RCompareRecord rest = SplitRest(r, side, cut, p);
            r->sizeA = r->sizeB = cut;
            InsertRaw(i + 1, rest);
            ++i;
            continue;
        }
        if (e > p + n) {
            const Rint64 cut = p + n - s;
            const RCompareRecord rest = SplitRest(r, side, cut, p + n);
            r->sizeA = r->sizeB = cut;
            InsertRaw(i + 1, rest);
        }
        // Every match inside the range changed, not only the first one.
        r->type = COMPARE_DIFFERENCE;
        Touch();
        changed = true;
        RCompareExtend(rs, rn, StartOf(r, other), r->Size(other));
        // The new difference is merged with a difference before it, then with one after it. The
        // index is set so the loop resumes at the record that took them in; being no match, that
        // record is passed over.
        const bool gone = NormalizeRecord(i, side, rs, rn, false);
        const int next = gone ? i : i + 1;
        if (next < GetRecordCount() && NormalizeRecord(next, side, rs, rn, false))
            i = next - 1;
        else
            i = next;
    }
    return changed;
}

// Takes n bytes inserted at p on this side into the records. A non-match holding p grows;
// otherwise a new only-in record is added, and the records after it move on by n. Returns whether
// records changed, or, for an insert outside the records, whether the set moved points.
bool RCompare::OnInsert(Rint64 p, Rint64 n, int side, Rint64 *rs, Rint64 *rn)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!m_set[side] || GetRecordCount() == 0 || n <= 0)
        return false;
    const int other = 1 - side;
    Rint64 &rangeStart = side ? startB : startA;
    Rint64 &rangeSize = side ? sizeB : sizeA;
    // The document moved every start past p by n and left those at p. The
    // walk reads the starts as they were before the edit.
    auto before = [&](const RCompareRecord *r) {
        const Rint64 s = StartOf(r, side);
        return s <= p ? s : s - n;
    };
    // The version the edit produced is marked seen here, before any record is touched.
    const bool moved = TakeMoved(side);
    // Bytes added before or after the compared stretch belong to neither.
    if (before(Rec(0)) > p) {
        rangeStart += n;
        return moved;
    }
    if (before(Rec(GetRecordCount() - 1)) + Rec(GetRecordCount() - 1)->Size(side) < p)
        return moved;
    int i = FindRecordIndex(p, side, true);
    // An insert at the start of a match that follows a non-match goes into the non-match rather
    // than into a new record.
    if (Rec(i)->type == COMPARE_MATCH && before(Rec(i)) == p && i > 0 &&
        Rec(i - 1)->type != COMPARE_MATCH)
        --i;
    int took = -1;
    while (i < GetRecordCount()) {
        RCompareRecord *r = Rec(i);
        const Rint64 s = before(r), e = s + r->Size(side);
        if (s > p + n)
            break;
        if (r->type != COMPARE_MATCH) {
            if (s > p || e < p) {
                ++i;
                continue;
            }
            // A record with an empty side may change type once this side grows. For example, an
            // only-in-B record receiving A bytes becomes a difference and may then merge into the
            // one before.
            const bool hadEmpty = r->sizeA == 0 || r->sizeB == 0;
            RCompareSetSize(r, side, r->Size(side) + n);
            Touch();
            RCompareExtend(rs, rn, StartOf(r, other), r->Size(other));
            took = i;
            if (hadEmpty && NormalizeRecord(i, side, rs, rn, false))
                took = i - 1;
            break;
        }
        // A match split at p leaves its rest starting at p, which the next pass meets as s == p.
        if (s < p && e > p) {
            const Rint64 cut = p - s;
            const RCompareRecord rest = SplitRest(r, side, cut, p);
            r->sizeA = r->sizeB = cut;
            InsertRaw(i + 1, rest);
            ++i;
            continue;
        }
        if (s != p) {
            ++i;
            continue;
        }
        // The new record holds the n bytes on this side and none on the other, placed at the
        // match's start on the other side.
        RCompareRecord added;
        (side ? added.startB : added.startA) = p;
        RCompareSetSize(&added, side, n);
        (other ? added.startB : added.startA) = StartOf(r, other);
        RCompareSetSize(&added, other, 0);
        added.type = side == 0 ? COMPARE_ONLY_IN_A : COMPARE_ONLY_IN_B;
        InsertRaw(i, added);
        RCompareExtend(rs, rn, StartOf(r, other), 0);
        took = NormalizeRecord(i, side, rs, rn, false) ? i - 1 : i;
        break;
    }
    if (took < 0) {
        // Bytes added after the last record on this side.
        const int at = std::min(i, GetRecordCount());
        const RCompareRecord *prev = at > 0 ? Rec(at - 1) : nullptr;
        RCompareRecord added;
        (side ? added.startB : added.startA) = p;
        RCompareSetSize(&added, side, n);
        (other ? added.startB : added.startA) =
            prev ? EndOf(prev, other) : (other ? startB : startA);
        RCompareSetSize(&added, other, 0);
        added.type = side == 0 ? COMPARE_ONLY_IN_A : COMPARE_ONLY_IN_B;
        InsertRaw(at, added);
        took = NormalizeRecord(at, side, rs, rn, false) ? at - 1 : at;
    }
    // Past the record that took the bytes every start moves; the document
    // moved those past p, the ones left at p follow here.
    for (int j = took + 1; j < GetRecordCount(); ++j) {
        // Example: inserting 4 bytes at 30 before a match starting at 30 leaves the match at 30 in
        // the document. Here it moves to 34, behind the new record.
        RCompareRecord *r = Rec(j);
        if (StartOf(r, side) != p)
            break;
        MoveStart(r, side, p + n);
    }
    rangeSize += n;
    Touch();
    return true;
}

// Removes the bytes p..q on this side from the records. Matches are split at p and q and lose
// their part inside, which is left on the other side only. Non-matches keep what lies outside
// p..q, and the compared stretch shrinks as well. Returns whether records changed or the set moved
// points.
bool RCompare::OnDelete(Rint64 p, Rint64 n, int side, Rint64 *rs, Rint64 *rn)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (!m_set[side] || GetRecordCount() == 0 || n <= 0)
        return false;
    const int other = 1 - side;
    const Rint64 q = p + n;
    Rint64 &rangeStart = side ? startB : startA;
    Rint64 &rangeSize = side ? sizeB : sizeA;
    // The document moved every start in [p, q] to p: the walk finds the
    // starts they had from the last record that began before p, adding up
    // sizes, as the records lie end to end.
    int i = FindRecordIndex(p - 1, side, false);
    Rint64 pos = StartOf(Rec(i), side);
    if (pos >= p) {
        // Every record starts at p or later: the first one began at the
        // compared stretch's start.
        pos = pos > p ? pos + n : std::clamp(rangeStart, p, q);
    }
    bool changed = false;
    while (i < GetRecordCount()) {
        RCompareRecord *r = Rec(i);
        const Rint64 s = pos, e = s + r->Size(side);
        if (s >= q)
            break;
        // Records ending at or before p are passed over. An empty record sitting at p is still
        // reached, so NormalizeRecord sees it.
        if (e <= p && !(r->Size(side) == 0 && s == p)) {
            ++i;
            pos = e;
            continue;
        }
        changed = true;
        Rint64 next = e;
        if (r->type == COMPARE_MATCH) {
            // The part before p stays a match and may merge into the record before. Either way the
            // loop then meets the rest at p.
            if (s < p) {
                const Rint64 cut = p - s;
                const RCompareRecord rest = SplitRest(r, side, cut, p);
                r->sizeA = r->sizeB = cut;
                InsertRaw(i + 1, rest);
                if (!NormalizeRecord(i, side, rs, rn, false))
                    ++i;
                pos = p;
                continue;
            }
            if (e > q) {
                const Rint64 cut = q - s;
                // The rest began at q, which the delete brought to p.
                const RCompareRecord rest = SplitRest(r, side, cut, p);
                r->sizeA = r->sizeB = cut;
                InsertRaw(i + 1, rest);
                next = q;
            }
            RCompareExtend(rs, rn, StartOf(r, other), r->Size(other));
            // The match's bytes on this side are gone. The normalize below turns what is left into
            // an only-in record of the other side.
            RCompareSetSize(r, side, 0);
            Touch();
        } else {
            // Example: a difference at 80 of 30 bytes, with p 90 and q 100, keeps 10 bytes before
            // and 10 after, 20 in all.
            const Rint64 kept = std::max<Rint64>(0, std::min(e, p) - s);
            const Rint64 after = std::max<Rint64>(0, e - std::max(s, q));
            RCompareSetSize(r, side, kept + after);
            Touch();
        }
        if (!NormalizeRecord(i, side, rs, rn, false))
            ++i;
        pos = next;
    }
    // Neighbours of a removed stretch may now be of one class.
    if (i < GetRecordCount())
        NormalizeRecord(i, side, rs, rn, false);
    // The compared stretch loses the part of the delete it held.
    auto clamp = [&](Rint64 x) { return x <= p ? x : (x >= q ? x - n : p); };
    // Example: a stretch at 0 of size 100, with p 90 and q 110: the end 100 falls inside the
    // delete and becomes 90, the start stays 0, so the size becomes 90.
    const Rint64 end = clamp(rangeStart + rangeSize);
    rangeStart = clamp(rangeStart);
    rangeSize = end - rangeStart;
    Touch();
    return TakeMoved(side) || changed;
}

// Maps a display row to a record index, or with inverse a record index to its row. Records are
// sorted ascending by key: 1 by type, 2 by A size, 3 by B size, and any other key by record order.
// A row out of range gives 0.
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
            const RCompareRecord *r = Rec(index);
            return key == 1 ? r->type : key == 2 ? r->sizeA : key == 3 ? r->sizeB : index;
        };
        // The stable sort keeps records with equal keys in record order.
        std::stable_sort(m_sortOrder.begin(), m_sortOrder.end(),
                         [&](int a, int b) { return value(a) < value(b); });
        for (int i = 0; i < count; ++i)
            m_sortInverse[size_t(m_sortOrder[size_t(i)])] = i;
        m_sortKey = key;
        m_sortChanges = m_changes;
    }
    return inverse ? m_sortInverse[size_t(row)] : m_sortOrder[size_t(row)];
}
