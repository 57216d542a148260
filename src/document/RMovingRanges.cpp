/*
 * Keeps a set of ranges sorted by start in a row of chunks, each chunk storing its starts and ends
 * relative to its own entry in m_offset. An insert or delete then only adds to the offsets of
 * chunks that start past it, and walks entries only in the chunks a range from before can reach.
 * Per chunk, m_first holds the stored start of its first entry and m_maxEnd its greatest stored
 * end, both relative like the entries. m_slots maps each id to its rules word and current chunk,
 * and released ids are recycled through m_free. Entries move by RMoveRule; ranges a delete removes
 * wait in m_removed for TakeRemoved and TakeFeedback, and m_version counts the edits that changed
 * anything.
 */
#include "document/RMovingRanges.h"
#include "document/RMoveRule.h"

#include <algorithm>

namespace {

// A chunk splits above kMaxChunk entries and merges with its neighbour below
// kMinChunk: an edit adds to about count / 192 chunk offsets and looks at
// the entries of the chunks a range from before it can reach. Smaller
// chunks made the offset walk dearer, larger ones the walk inside a chunk.
constexpr size_t kMaxChunk = 256;
constexpr size_t kMinChunk = 32;
// A batch fills chunks to what a split leaves: the next insert in one does
// not split it at once, and an edit inside one walks no more entries than
// in chunks that grew one entry at a time.
constexpr size_t kFillChunk = kMaxChunk / 2;

} // namespace

RMovingRanges::RMovingRanges(std::recursive_mutex *lock) : m_lock(lock) {}

RMovingRanges::~RMovingRanges() = default;

// Reuses the most recently freed id before growing m_slots, so ids stay dense; the slot is marked
// used and gets the rules word, but its chunk stays null until the entry is placed.
RMovingRanges::Id RMovingRanges::NewId(uint32_t rules)
{
    Id id;
    if (!m_free.empty()) {
        id = m_free.back();
        m_free.pop_back();
    } else {
        id = Id(m_slots.size());
        m_slots.emplace_back();
    }
    m_slots[size_t(id)].used = true;
    m_slots[size_t(id)].rules = rules;
    return id;
}

// Word folds the tag into the rules word that both the slot and the entry carry, and Tag reads it
// back from the bits above kTagShift; an end below the start is raised to it, giving an empty
// range.
RMovingRanges::Id RMovingRanges::AddRange(Rint64 start, Rint64 end, uint32_t rules, uint32_t tag)
{
    Lock guard = Guard();
    const uint32_t word = Word(rules, tag);
    const Id id = NewId(word);
    Insert(Entry{start, std::max(start, end), id, word});
    return id;
}

// A point is an empty range marked EmptyStaysEmpty, so under RMoveRule an insert at it never
// widens it into a range.
RMovingRanges::Id RMovingRanges::AddPoint(Rint64 position, uint32_t rules)
{
    return AddRange(position, position, rules | EmptyStaysEmpty);
}

void RMovingRanges::AddRanges(const Range *ranges, size_t count, uint32_t rules, Id *ids,
                              const uint32_t *tags)
{
    Lock guard = Guard();
    if (count == 0)
        return;
    // Whether the batch's starts keep their place on an insert at them; with the start it decides
    // the order Before gives.
    const bool stays = !(rules & StartMovesOnInsert);
    size_t head = 0;
    // One start out of order anywhere sends the whole batch through Insert one by one; head ==
    // count marks that.
    for (size_t i = 1; i < count; ++i)
        if (ranges[i].start < ranges[i - 1].start) {
            head = count;
            break;
        }
    // For a sorted batch, head becomes the count of leading ranges that come before the last
    // stored entry, where Before turns false. Example: a stored last start of 500 and batch starts
    // 100, 400, 600, 700 give head 2, so 100 and 400 are inserted singly and 600 and 700 appended.
    if (head == 0 && !m_chunks.empty()) {
        // The batch's entries that come before the last one go in one by one.
        const size_t li = m_chunks.size() - 1;
        const std::vector<Entry> &items = m_chunks[li]->items;
        if (!items.empty()) {
            const Rint64 lastStart = items.back().start + m_offset[li];
            const bool lastStays = Stays(items.back());
            head = size_t(std::partition_point(ranges, ranges + count,
                                               [&](const Range &r) {
                                                   return Before(r.start, stays, lastStart,
                                                                 lastStays);
                                               }) -
                          ranges);
        }
    }
    for (size_t i = 0; i < head; ++i) {
        const uint32_t word = Word(rules, tags ? tags[i] : 0);
        ids[i] = NewId(word);
        Insert(Entry{ranges[i].start, std::max(ranges[i].start, ranges[i].end), ids[i], word});
    }
    // The rest all sort at or after the last stored entry, so they are appended without a search.
    if (head < count)
        AppendSorted(ranges + head, count - head, rules, ids + head, tags ? tags + head : nullptr);
}

void RMovingRanges::AddPoints(const Rint64 *positions, size_t count, uint32_t rules, Id *ids)
{
    std::vector<Range> ranges(count);
    for (size_t i = 0; i < count; ++i)
        ranges[i] = Range{positions[i], positions[i]};
    AddRanges(ranges.data(), count, rules | EmptyStaysEmpty, ids);
}

// Ids are taken for the whole batch first; place then copies ranges from i on into a chunk,
// relative to its offset, until it holds upTo entries, recording each id's chunk and widening
// m_maxLength.
void RMovingRanges::AppendSorted(const Range *ranges, size_t count, uint32_t rules, Id *ids,
                                 const uint32_t *tags)
{
    auto word = [&](size_t k) { return Word(rules, tags ? tags[k] : 0); };
    for (size_t k = 0; k < count; ++k)
        ids[k] = NewId(word(k));
    size_t i = 0;
    auto place = [&](Chunk *c, Rint64 off, size_t upTo) {
        for (; i < count && c->items.size() < upTo; ++i) {
            const Rint64 s = ranges[i].start, e = std::max(s, ranges[i].end);
            m_maxLength = std::max(m_maxLength, e - s);
            c->items.push_back(Entry{s - off, e - off, ids[i], word(i)});
            m_slots[size_t(ids[i])].chunk = c;
        }
    };
    // Tops up the last chunk, then adds filled ones.
    if (!m_chunks.empty()) {
        const size_t li = m_chunks.size() - 1;
        Chunk *c = m_chunks[li].get();
        // The last chunk is filled only up to kFillChunk; when it already holds that many, upTo
        // equals its size and nothing goes in. Example: a last chunk of 100 and a batch of 300
        // take 28 here, then new chunks of 128, 128 and 16 follow.
        place(c, m_offset[li], std::max(kFillChunk, c->items.size()));
        Refresh(li);
    }
    // New chunks start at offset 0, so their stored starts are absolute; AddChunk sets their
    // m_first and m_maxEnd.
    while (i < count) {
        auto c = std::make_unique<Chunk>();
        c->items.reserve(std::min(kFillChunk, count - i));
        place(c.get(), 0, kFillChunk);
        AddChunk(m_chunks.size(), std::move(c), 0);
    }
    m_count += int(count);
}

// True for any used id, including one a delete already removed, which has no chunk and leaves
// nothing to erase. The chunk's index is read before DropOrMergeChunk may destroy it.
bool RMovingRanges::Unplace(Id id)
{
    if (id < 0 || size_t(id) >= m_slots.size() || !m_slots[size_t(id)].used)
        return false;
    Chunk *c = nullptr;
    size_t i = 0;
    if (Find(id, &c, &i)) {
        EraseFromChunk(c, i);
        DropOrMergeChunk(c->index);
    }
    return true;
}

// The slot is reset and its id queued in m_free for NewId; an id not in use is ignored.
void RMovingRanges::Release(Id id)
{
    Lock guard = Guard();
    if (!Unplace(id))
        return;
    m_slots[size_t(id)] = Slot{};
    m_free.push_back(id);
}

// Moves an entry by taking it out and inserting it again with its stored rules, which also puts
// back an entry a delete removed.
void RMovingRanges::Set(Id id, Rint64 start, Rint64 end)
{
    Lock guard = Guard();
    if (!Unplace(id))
        return;
    Insert(Entry{start, std::max(start, end), id, m_slots[size_t(id)].rules});
}

uint32_t RMovingRanges::Tag(Id id) const
{
    Lock guard = Guard();
    if (id < 0 || size_t(id) >= m_slots.size() || !m_slots[size_t(id)].used)
        return 0;
    return m_slots[size_t(id)].rules >> kTagShift;
}

// Alive means placed in a chunk: false for released ids and for ids a delete removed but nobody
// released.
bool RMovingRanges::IsAlive(Id id) const
{
    Lock guard = Guard();
    return id >= 0 && size_t(id) < m_slots.size() && m_slots[size_t(id)].chunk;
}

// The absolute range is the stored one plus its chunk's offset; {-1, -1} when the id is not
// placed.
RMovingRanges::Range RMovingRanges::Get(Id id) const
{
    Lock guard = Guard();
    Chunk *c = nullptr;
    size_t i = 0;
    if (!Find(id, &c, &i))
        return {-1, -1};
    const Entry &e = c->items[i];
    const Rint64 off = m_offset[c->index];
    return {e.start + off, e.end + off};
}

int RMovingRanges::Count() const
{
    Lock guard = Guard();
    return m_count;
}

uint64_t RMovingRanges::Version() const
{
    Lock guard = Guard();
    return m_version;
}

// Each removed id is reported once, since the list is emptied either way; ids released or placed
// again in between are left out.
std::vector<RMovingRanges::Id> RMovingRanges::TakeRemoved()
{
    Lock guard = Guard();
    std::vector<Id> out;
    for (Id id : m_removed) {
        const Slot &s = m_slots[size_t(id)];
        // Released or placed again since: not the owner's news any more.
        if (s.used && !s.chunk)
            out.push_back(id);
    }
    m_removed.clear();
    return out;
}

// An empty watcher clears it; either way the heard version is set to the current one and pending
// removals are forgotten, so feedback covers only later edits.
void RMovingRanges::Watch(Watcher watcher)
{
    Lock guard = Guard();
    m_watcher = watcher ? std::make_shared<const Watcher>(std::move(watcher)) : nullptr;
    m_heardVersion = m_version;
    m_removed.clear();
}

// Null, with feedback untouched, when no watcher is set; otherwise moved tells whether m_version
// changed since the last feedback or Watch.
std::shared_ptr<const RMovingRanges::Watcher> RMovingRanges::TakeFeedback(Feedback *feedback)
{
    Lock guard = Guard();
    if (!m_watcher)
        return nullptr;
    feedback->moved = m_version != m_heardVersion;
    m_heardVersion = m_version;
    feedback->removed = TakeRemoved();
    return m_watcher;
}

// ---- edits

void RMovingRanges::HoldWhile(std::function<bool()> held)
{
    // While the predicate stored here returns true, ShiftForInsert and ShiftForDelete do nothing,
    // so no entry follows those edits.
    Lock guard = Guard();
    m_held = std::move(held);
}

void RMovingRanges::ShiftForInsert(Rint64 p, Rint64 n)
{
    Lock guard = Guard();
    if (n <= 0 || (m_held && m_held()))
        return;
    // Chunks from k on start after p, so every entry in them moves by n whole and adding n to
    // their offsets is enough; any such chunk makes the edit a change.
    const size_t k = FirstChunkAfter(p);
    bool changed = k < m_chunks.size();
    for (size_t ci = k; ci < m_offset.size(); ++ci)
        m_offset[ci] += n;
    // Earlier chunks only where a range reaches the insert.
    for (size_t ci = k; ci-- > 0 && !BeyondReach(ci, p);)
        if (m_maxEnd[ci] + m_offset[ci] >= p)
            changed |= InsertInChunk(ci, p, n);
    if (changed)
        ++m_version;
}

// Entries keep their order: at p only those whose start moves go to p + n, and stayers already
// precede movers among equal starts, so m_first needs only the front start.
bool RMovingRanges::InsertInChunk(size_t ci, Rint64 p, Rint64 n)
{
    const Rint64 off = m_offset[ci];
    std::vector<Entry> &items = m_chunks[ci]->items;
    // Entries starting further back than the longest one cannot reach p.
    auto from = std::lower_bound(items.begin(), items.end(), p - m_maxLength - off,
                                 [](const Entry &e, Rint64 s) { return e.start < s; });
    bool changed = false;
    Rint64 maxEnd = m_maxEnd[ci]; // ends only grow on an insert
    for (auto it = from; it != items.end(); ++it) {
        Entry &e = *it;
        Range r{e.start + off, e.end + off};
        if (RMoveRule::AfterInsert(r, e.rules, p, n)) {
            e.start = r.start - off;
            e.end = r.end - off;
            m_maxLength = std::max(m_maxLength, r.end - r.start);
            maxEnd = std::max(maxEnd, e.end);
            changed = true;
        }
    }
    if (changed) {
        m_first[ci] = items.front().start;
        m_maxEnd[ci] = maxEnd;
    }
    return changed;
}

// Chunks starting after p + n shift by -n whole; earlier ones within reach of p are cut entry by
// entry, and FixOrderAt then restores the order at p, where entries may have collapsed.
void RMovingRanges::ShiftForDelete(Rint64 p, Rint64 n)
{
    Lock guard = Guard();
    if (n <= 0 || (m_held && m_held()))
        return;
    // Entries at the delete's end may be covered by it: they go one by one.
    const size_t k = FirstChunkAfter(p + n);
    bool changed = k < m_chunks.size();
    bool removed = false;
    for (size_t ci = k; ci < m_offset.size(); ++ci)
        m_offset[ci] -= n;
    for (size_t ci = k; ci-- > 0 && !BeyondReach(ci, p);)
        if (m_maxEnd[ci] + m_offset[ci] >= p)
            changed |= DeleteInChunk(ci, p, n, &removed);
    // DeleteInChunk can empty a chunk or shrink it below kMinChunk, so each chunk before k is
    // dropped or merged, walking backwards so erasing one leaves lower indices valid; this
    // precedes FixOrderAt, which reads each visited chunk's last entry.
    if (removed) {
        for (size_t ci = k; ci-- > 0;)
            DropOrMergeChunk(ci);
    }
    if (changed) {
        // Example: a range that moves on insert starting at p + 1 and a staying one starting at p
        // + n both start at p after the delete, the mover first, so FixOrderAt swaps them.
        FixOrderAt(p);
        ++m_version;
    }
}

// Compacts the chunk in place: survivors are written back from out, while removed entries get a
// null chunk in their slot, go to m_removed and leave m_count. An emptied chunk keeps its old
// m_first and m_maxEnd until ShiftForDelete drops it.
bool RMovingRanges::DeleteInChunk(size_t ci, Rint64 p, Rint64 n, bool *removed)
{
    const Rint64 off = m_offset[ci];
    std::vector<Entry> &items = m_chunks[ci]->items;
    bool changed = false;
    // Entries starting further back than the longest one cannot reach p.
    const size_t from = size_t(
        std::lower_bound(items.begin(), items.end(), p - m_maxLength - off,
                         [](const Entry &e, Rint64 s) { return e.start < s; }) -
        items.begin());
    size_t out = from;
    for (size_t i = from; i < items.size(); ++i) {
        Entry e = items[i];
        Range r{e.start + off, e.end + off};
        bool gone = false;
        if (RMoveRule::AfterDelete(r, e.rules, p, n, &gone)) {
            if (gone) {
                m_slots[size_t(e.id)].chunk = nullptr;
                m_removed.push_back(e.id);
                --m_count;
                *removed = changed = true;
                continue;
            }
            e.start = r.start - off;
            e.end = r.end - off;
            changed = true;
        }
        items[out++] = e;
    }
    items.resize(out);
    if (changed && out)
        Refresh(ci);
    return changed;
}

// ---- storage

size_t RMovingRanges::FirstChunkAfter(Rint64 position) const
{
    // Binary search over absolute first starts; m_first.size() when no chunk starts after
    // position. Example: first starts 0, 50, 90 and position 50 give 2.
    size_t lo = 0, hi = m_first.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (m_first[mid] + m_offset[mid] > position)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// Steps back past every earlier chunk that BeyondReach cannot rule out, giving the first chunk
// that may hold a range reaching position.
size_t RMovingRanges::FirstChunkReaching(Rint64 position) const
{
    size_t ci = FirstChunkAfter(position);
    while (ci > 0 && !BeyondReach(ci - 1, position))
        --ci;
    return ci;
}

// The last chunk is never ruled out. Example: when the next chunk starts at absolute 100 and no
// entry is longer than 30, chunk ci cannot reach 131 or beyond.
bool RMovingRanges::BeyondReach(size_t ci, Rint64 position) const
{
    // Every start in chunk ci and before is at most the next chunk's first
    // start (or was, for a chunk this edit already cut), and no entry is
    // longer than m_maxLength.
    return ci + 1 < m_first.size() && m_first[ci + 1] + m_offset[ci + 1] + m_maxLength < position;
}

// Places one entry whose id already has a slot, keeping all chunks sorted in Before's order; the
// very first entry creates a chunk at offset 0.
void RMovingRanges::Insert(const Entry &a)
{
    m_maxLength = std::max(m_maxLength, a.end - a.start);
    const bool stays = Stays(a);
    if (m_chunks.empty()) {
        auto c = std::make_unique<Chunk>();
        c->items.push_back(a);
        m_slots[size_t(a.id)].chunk = c.get();
        AddChunk(0, std::move(c), 0);
        ++m_count;
        return;
    }
    // An entry that comes last (a find records its hits in order) goes to
    // the end of the last chunk without a search.
    {
        const size_t li = m_chunks.size() - 1;
        Chunk *c = m_chunks[li].get();
        const Rint64 off = m_offset[li];
        if (!c->items.empty() &&
            !Before(a.start, stays, c->items.back().start + off, Stays(c->items.back()))) {
            Entry e = a;
            e.start -= off;
            e.end -= off;
            c->items.push_back(e);
            m_slots[size_t(a.id)].chunk = c;
            ++m_count;
            m_maxEnd[li] = std::max(m_maxEnd[li], e.end);
            if (c->items.size() > kMaxChunk)
                SplitChunk(li);
            return;
        }
    }
    // The first chunk whose last entry does not come before the new one.
    size_t lo = 0, hi = m_chunks.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const Entry &last = m_chunks[mid]->items.back();
        if (Before(last.start + m_offset[mid], Stays(last), a.start, stays))
            lo = mid + 1;
        else
            hi = mid;
    }
    // When every chunk's last entry comes before the new one, lo equals the chunk count and the
    // entry goes into the last chunk.
    const size_t ci = std::min(lo, m_chunks.size() - 1);
    Chunk *c = m_chunks[ci].get();
    const Rint64 off = m_offset[ci];
    // upper_bound compares the new entry (absolute) with stored ones.
    auto at = std::upper_bound(c->items.begin(), c->items.end(), a,
                               [&](const Entry &x, const Entry &y) {
                                   return Before(x.start, Stays(x), y.start + off, Stays(y));
                               });
    // Stored relative to the chosen chunk's offset; Refresh catches a new front entry or a larger
    // end, and a chunk past kMaxChunk is halved.
    Entry e = a;
    e.start -= off;
    e.end -= off;
    c->items.insert(at, e);
    m_slots[size_t(a.id)].chunk = c;
    ++m_count;
    Refresh(ci);
    if (c->items.size() > kMaxChunk)
        SplitChunk(ci);
}

// An emptied chunk keeps its old m_first and m_maxEnd; the caller drops it with DropOrMergeChunk.
void RMovingRanges::EraseFromChunk(Chunk *c, size_t index)
{
    m_slots[size_t(c->items[index].id)].chunk = nullptr;
    c->items.erase(c->items.begin() + Rint64(index));
    --m_count;
    if (!c->items.empty())
        Refresh(c->index);
}

// The four parallel vectors gain their element at the same index, and chunks from there on are
// renumbered so index matches position.
void RMovingRanges::AddChunk(size_t at, std::unique_ptr<Chunk> chunk, Rint64 offset)
{
    m_chunks.insert(m_chunks.begin() + Rint64(at), std::move(chunk));
    m_offset.insert(m_offset.begin() + Rint64(at), offset);
    m_first.insert(m_first.begin() + Rint64(at), 0);
    m_maxEnd.insert(m_maxEnd.begin() + Rint64(at), 0);
    for (size_t i = at; i < m_chunks.size(); ++i)
        m_chunks[i]->index = i;
    Refresh(at);
}

void RMovingRanges::EraseChunk(size_t at)
{
    m_chunks.erase(m_chunks.begin() + Rint64(at));
    m_offset.erase(m_offset.begin() + Rint64(at));
    m_first.erase(m_first.begin() + Rint64(at));
    m_maxEnd.erase(m_maxEnd.begin() + Rint64(at));
    for (size_t i = at; i < m_chunks.size(); ++i)
        m_chunks[i]->index = i;
}

// The tail keeps the same offset, so its entries are copied unchanged, and its slots point at it
// before it is added. Example: 257 entries leave 128 here and move 129.
void RMovingRanges::SplitChunk(size_t ci)
{
    Chunk *c = m_chunks[ci].get();
    auto tail = std::make_unique<Chunk>();
    const size_t half = c->items.size() / 2;
    tail->items.assign(c->items.begin() + Rint64(half), c->items.end());
    c->items.resize(half);
    Refresh(ci);
    SetSlots(tail.get());
    AddChunk(ci + 1, std::move(tail), m_offset[ci]);
}

// A chunk under kMinChunk absorbs the next only when both fit in kMaxChunk; the next one's entries
// are rebased by the offset difference, so with offsets 10 here and 40 next each gains 30.
void RMovingRanges::DropOrMergeChunk(size_t ci)
{
    if (ci >= m_chunks.size())
        return;
    Chunk *c = m_chunks[ci].get();
    if (c->items.empty()) {
        EraseChunk(ci);
        return;
    }
    if (c->items.size() >= kMinChunk || ci + 1 >= m_chunks.size())
        return;
    Chunk *next = m_chunks[ci + 1].get();
    if (c->items.size() + next->items.size() > kMaxChunk)
        return;
    const Rint64 shift = m_offset[ci + 1] - m_offset[ci];
    for (Entry e : next->items) {
        e.start += shift;
        e.end += shift;
        c->items.push_back(e);
    }
    SetSlots(c);
    EraseChunk(ci + 1);
    Refresh(ci);
}

// For an empty chunk, m_first and m_maxEnd keep their old values.
void RMovingRanges::Refresh(size_t ci)
{
    const std::vector<Entry> &items = m_chunks[ci]->items;
    if (items.empty())
        return;
    Rint64 m = items.front().end;
    for (const Entry &e : items)
        m = std::max(m, e.end);
    m_first[ci] = items.front().start;
    m_maxEnd[ci] = m;
}

void RMovingRanges::SetSlots(Chunk *c)
{
    for (const Entry &e : c->items)
        m_slots[size_t(e.id)].chunk = c;
}

// Among entries of equal start, those whose start stays on insert must precede those whose start
// moves; a delete can break this at its position, where ranges from the deleted span collapse.
void RMovingRanges::FixOrderAt(Rint64 position)
{
    // The run of entries starting at `position` is contiguous across chunks,
    // and ends in the chunk before the first that starts past it.
    struct Ref
    {
        size_t chunk;
        size_t index;
    };
    std::vector<Ref> run;
    // Scans back from the chunk before the first one starting past position, stopping at a chunk
    // whose last entry starts before it, so run is collected back to front.
    for (size_t ci = FirstChunkAfter(position); ci-- > 0;) {
        const std::vector<Entry> &items = m_chunks[ci]->items;
        const Rint64 off = m_offset[ci];
        if (items.back().start + off < position)
            break;
        for (size_t i = items.size(); i-- > 0;) {
            const Rint64 start = items[i].start + off;
            if (start < position)
                break;
            if (start == position)
                run.push_back({ci, i});
        }
    }
    std::reverse(run.begin(), run.end());
    // The run is out of order only when a staying entry follows a moving one.
    bool sawMover = false, disordered = false;
    for (const Ref &r : run) {
        if (!Stays(m_chunks[r.chunk]->items[r.index]))
            sawMover = true;
        else if (sawMover)
            disordered = true;
    }
    if (!disordered)
        return;
    std::vector<Entry> abs;
    abs.reserve(run.size());
    for (const Ref &r : run) {
        Entry e = m_chunks[r.chunk]->items[r.index];
        e.start += m_offset[r.chunk];
        e.end += m_offset[r.chunk];
        abs.push_back(e);
    }
    // Puts staying entries first, keeping the order inside each group; entries go back into the
    // same positions rebased to each position's chunk, and slots follow since an entry may change
    // chunk.
    std::stable_partition(abs.begin(), abs.end(), [](const Entry &e) { return Stays(e); });
    for (size_t k = 0; k < run.size(); ++k) {
        Chunk *c = m_chunks[run[k].chunk].get();
        Entry e = abs[k];
        e.start -= m_offset[run[k].chunk];
        e.end -= m_offset[run[k].chunk];
        c->items[run[k].index] = e;
        m_slots[size_t(e.id)].chunk = c;
    }
    for (const Ref &r : run)
        Refresh(r.chunk);
}

// A linear search of the slot's chunk, at most kMaxChunk entries; false for an id out of range or
// not placed.
bool RMovingRanges::Find(Id id, Chunk **chunk, size_t *index) const
{
    if (id < 0 || size_t(id) >= m_slots.size())
        return false;
    Chunk *c = m_slots[size_t(id)].chunk;
    if (!c)
        return false;
    for (size_t i = 0; i < c->items.size(); ++i)
        if (c->items[i].id == id) {
            *chunk = c;
            *index = i;
            return true;
        }
    return false;
}
