#include "document/RMovingRanges.h"

#include <algorithm>

namespace {

// A chunk splits above kMaxChunk entries and merges with its neighbour below
// kMinChunk: an edit walks about count / 256 chunk offsets and at most a few
// chunks' entries.
constexpr size_t kMaxChunk = 512;
constexpr size_t kMinChunk = 64;

} // namespace

RMovingRanges::RMovingRanges(std::recursive_mutex *lock) : m_lock(lock) {}

RMovingRanges::~RMovingRanges() = default;

RMovingRanges::Id RMovingRanges::AddRange(Rint64 start, Rint64 end, uint32_t rules)
{
    Lock guard = Guard();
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
    Insert(Entry{start, std::max(start, end), id, rules});
    return id;
}

RMovingRanges::Id RMovingRanges::AddPoint(Rint64 position, uint32_t rules)
{
    return AddRange(position, position, rules | EmptyStaysEmpty);
}

void RMovingRanges::Release(Id id)
{
    Lock guard = Guard();
    if (id < 0 || size_t(id) >= m_slots.size() || !m_slots[size_t(id)].used)
        return;
    Chunk *c = nullptr;
    size_t i = 0;
    if (Find(id, &c, &i)) {
        EraseFromChunk(c, i);
        DropOrMergeChunk(ChunkIndex(c));
    }
    m_slots[size_t(id)] = Slot{};
    m_free.push_back(id);
}

void RMovingRanges::Set(Id id, Rint64 start, Rint64 end)
{
    Lock guard = Guard();
    if (id < 0 || size_t(id) >= m_slots.size() || !m_slots[size_t(id)].used)
        return;
    Chunk *c = nullptr;
    size_t i = 0;
    if (Find(id, &c, &i)) {
        EraseFromChunk(c, i);
        DropOrMergeChunk(ChunkIndex(c));
    }
    Insert(Entry{start, std::max(start, end), id, m_slots[size_t(id)].rules});
}

bool RMovingRanges::IsAlive(Id id) const
{
    Lock guard = Guard();
    return id >= 0 && size_t(id) < m_slots.size() && m_slots[size_t(id)].chunk;
}

RMovingRanges::Range RMovingRanges::Get(Id id) const
{
    Lock guard = Guard();
    Chunk *c = nullptr;
    size_t i = 0;
    if (!Find(id, &c, &i))
        return {-1, -1};
    const Entry &e = c->items[i];
    return {e.start + c->offset, e.end + c->offset};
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

// ---- edits

void RMovingRanges::ShiftForInsert(Rint64 p, Rint64 n)
{
    Lock guard = Guard();
    if (n <= 0)
        return;
    bool changed = false;
    for (auto &cp : m_chunks) {
        Chunk &c = *cp;
        const Rint64 off = c.offset;
        if (c.items.front().start + off > p) {
            c.offset += n;
            changed = true;
            continue;
        }
        if (c.maxEnd + off < p)
            continue;
        for (Entry &e : c.items) {
            const Rint64 s = e.start + off;
            const Rint64 en = e.end + off;
            if (en < p)
                continue;
            Rint64 ns = s, ne = en;
            if (s > p || (s == p && !Stays(e)))
                ns = s + n;
            if (en > p) {
                ne = en + n;
            } else if (s < p) {
                if (e.rules & EndGrowsOnInsert)
                    ne = en + n;
            } else if (!Stays(e)) {
                ne = ns; // an empty range moves whole
            } else if ((e.rules & EndGrowsOnInsert) && !(e.rules & EmptyStaysEmpty)) {
                ne = en + n;
            }
            if (ns != s || ne != en) {
                e.start = ns - off;
                e.end = ne - off;
                changed = true;
            }
        }
        UpdateMaxEnd(&c);
    }
    if (changed)
        ++m_version;
}

void RMovingRanges::ShiftForDelete(Rint64 p, Rint64 n)
{
    Lock guard = Guard();
    if (n <= 0)
        return;
    const Rint64 q = p + n;
    auto clamp = [&](Rint64 x) { return x <= p ? x : (x >= q ? x - n : p); };
    bool changed = false;
    bool removed = false;
    for (auto &cp : m_chunks) {
        Chunk &c = *cp;
        const Rint64 off = c.offset;
        if (c.items.front().start + off > q) {
            c.offset -= n;
            changed = true;
            continue;
        }
        if (c.maxEnd + off < p)
            continue;
        size_t out = 0;
        for (size_t i = 0; i < c.items.size(); ++i) {
            Entry e = c.items[i];
            const Rint64 s = e.start + off;
            const Rint64 en = e.end + off;
            bool touched;
            if (s < en)
                touched = s < q && en > p;
            else
                touched = (p < s && s < q) || (s == p && (e.rules & CoverAtStart)) ||
                          (s == q && (e.rules & CoverAtEnd));
            const Rint64 ns = clamp(s), ne = clamp(en);
            const bool remove = touched && ((e.rules & RemoveWhenTouched) ||
                                            ((e.rules & RemoveWhenEmptied) && ns == ne));
            if (remove) {
                m_slots[size_t(e.id)].chunk = nullptr;
                m_removed.push_back(e.id);
                --m_count;
                removed = changed = true;
                continue;
            }
            if (ns != s || ne != en) {
                e.start = ns - off;
                e.end = ne - off;
                changed = true;
            }
            c.items[out++] = e;
        }
        c.items.resize(out);
        if (out)
            UpdateMaxEnd(&c);
    }
    if (removed) {
        for (size_t ci = m_chunks.size(); ci-- > 0;)
            if (ci < m_chunks.size())
                DropOrMergeChunk(ci);
    }
    if (changed) {
        FixOrderAt(p);
        ++m_version;
    }
}

// ---- storage

void RMovingRanges::Insert(const Entry &a)
{
    const bool stays = Stays(a);
    if (m_chunks.empty()) {
        auto c = std::make_unique<Chunk>();
        c->items.push_back(a);
        c->maxEnd = a.end;
        m_slots[size_t(a.id)].chunk = c.get();
        m_chunks.push_back(std::move(c));
        ++m_count;
        return;
    }
    // The first chunk whose last entry does not come before the new one.
    size_t lo = 0, hi = m_chunks.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const Chunk &c = *m_chunks[mid];
        const Entry &last = c.items.back();
        if (Before(last.start + c.offset, Stays(last), a.start, stays))
            lo = mid + 1;
        else
            hi = mid;
    }
    const size_t ci = std::min(lo, m_chunks.size() - 1);
    Chunk *c = m_chunks[ci].get();
    auto at = std::upper_bound(c->items.begin(), c->items.end(), a, [&](const Entry &x, const Entry &y) {
        return Before(x.start, Stays(x), y.start + c->offset, Stays(y));
    });
    // `x` above is the new entry in absolute terms, `y` a stored one.
    Entry e = a;
    e.start -= c->offset;
    e.end -= c->offset;
    c->items.insert(at, e);
    m_slots[size_t(a.id)].chunk = c;
    ++m_count;
    UpdateMaxEnd(c);
    if (c->items.size() > kMaxChunk)
        SplitChunk(ci);
}

void RMovingRanges::EraseFromChunk(Chunk *c, size_t index)
{
    m_slots[size_t(c->items[index].id)].chunk = nullptr;
    c->items.erase(c->items.begin() + Rint64(index));
    --m_count;
    if (!c->items.empty())
        UpdateMaxEnd(c);
}

size_t RMovingRanges::ChunkIndex(const Chunk *c) const
{
    for (size_t i = 0; i < m_chunks.size(); ++i)
        if (m_chunks[i].get() == c)
            return i;
    return m_chunks.size();
}

void RMovingRanges::SplitChunk(size_t ci)
{
    Chunk *c = m_chunks[ci].get();
    auto tail = std::make_unique<Chunk>();
    tail->offset = c->offset;
    const size_t half = c->items.size() / 2;
    tail->items.assign(c->items.begin() + Rint64(half), c->items.end());
    c->items.resize(half);
    UpdateMaxEnd(c);
    UpdateMaxEnd(tail.get());
    SetSlots(tail.get());
    m_chunks.insert(m_chunks.begin() + Rint64(ci + 1), std::move(tail));
}

void RMovingRanges::DropOrMergeChunk(size_t ci)
{
    if (ci >= m_chunks.size())
        return;
    Chunk *c = m_chunks[ci].get();
    if (c->items.empty()) {
        m_chunks.erase(m_chunks.begin() + Rint64(ci));
        return;
    }
    if (c->items.size() >= kMinChunk || ci + 1 >= m_chunks.size())
        return;
    Chunk *next = m_chunks[ci + 1].get();
    if (c->items.size() + next->items.size() > kMaxChunk)
        return;
    const Rint64 shift = next->offset - c->offset;
    for (Entry e : next->items) {
        e.start += shift;
        e.end += shift;
        c->items.push_back(e);
    }
    UpdateMaxEnd(c);
    SetSlots(c);
    m_chunks.erase(m_chunks.begin() + Rint64(ci + 1));
}

void RMovingRanges::UpdateMaxEnd(Chunk *c)
{
    Rint64 m = c->items.empty() ? 0 : c->items.front().end;
    for (const Entry &e : c->items)
        m = std::max(m, e.end);
    c->maxEnd = m;
}

void RMovingRanges::SetSlots(Chunk *c)
{
    for (const Entry &e : c->items)
        m_slots[size_t(e.id)].chunk = c;
}

void RMovingRanges::FixOrderAt(Rint64 position)
{
    // The run of entries starting at `position` is contiguous across chunks.
    struct Ref
    {
        Chunk *chunk;
        size_t index;
    };
    std::vector<Ref> run;
    for (auto &cp : m_chunks) {
        Chunk &c = *cp;
        if (c.items.front().start + c.offset > position)
            break;
        if (c.items.back().start + c.offset < position)
            continue;
        for (size_t i = 0; i < c.items.size(); ++i)
            if (c.items[i].start + c.offset == position)
                run.push_back({&c, i});
    }
    bool sawMover = false, disordered = false;
    for (const Ref &r : run) {
        const bool stays = Stays(r.chunk->items[r.index]);
        if (!stays)
            sawMover = true;
        else if (sawMover)
            disordered = true;
    }
    if (!disordered)
        return;
    std::vector<Entry> abs;
    abs.reserve(run.size());
    for (const Ref &r : run) {
        Entry e = r.chunk->items[r.index];
        e.start += r.chunk->offset;
        e.end += r.chunk->offset;
        abs.push_back(e);
    }
    std::stable_partition(abs.begin(), abs.end(), [](const Entry &e) { return Stays(e); });
    for (size_t k = 0; k < run.size(); ++k) {
        Chunk *c = run[k].chunk;
        Entry e = abs[k];
        e.start -= c->offset;
        e.end -= c->offset;
        c->items[run[k].index] = e;
        m_slots[size_t(e.id)].chunk = c;
    }
    for (const Ref &r : run)
        UpdateMaxEnd(r.chunk);
}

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
