/*
 * Stores changed-byte ranges as a vector of chunks, each a sorted vector of spans whose starts are
 * relative to the chunk's offset, all behind one mutex. An edit finds the few spans it can touch
 * (WindowLocked, using the binary search in FindLocked), merges their chunks into one
 * (GatherLocked), runs the matching RRangeList operation on that window alone and writes the
 * result back. It then moves later spans and later chunk offsets by the edit's delta. Oversized
 * chunks are halved, empty ones erased, and m_version advances on operations that may change
 * ranges, so CopyTo can skip readers already current.
 */
#include "document/RChangedRanges.h"

#include "base/containers/RRangeList.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace {
RColor DefaultChangedBytesColor()
{
    return RColor(0x0000C0, -1);
}
// Null means the default colour; atomic so a provider can be installed while other threads read
// the colour.
std::atomic<RColor (*)()> g_changedColorProvider{nullptr};

// A chunk is split in two when it grows past this many ranges: small enough
// that moving the ranges of one chunk is cheap, large enough that there are
// few chunk offsets to move.
constexpr size_t kChangedChunkMax = 1024;
} // namespace

// ---- RChangedRangeSet

RChangedRangeSet::Place RChangedRangeSet::FindLocked(Rint64 position) const
{
    // The last chunk whose first range starts at or before position.
    size_t lo = 0, hi = m_chunks.size();
    // lo is always chunk 0 or a chunk starting at or before position, and hi never is; comparing
    // first spans relies on no chunk being empty. Chunks starting at 0, 100 and 500 with position
    // 300 end at lo = 1.
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        const Chunk &c = m_chunks[mid];
        if (c.offset + c.spans.front().start <= position)
            lo = mid;
        else
            hi = mid;
    }
    const Chunk &c = m_chunks[lo];
    const Rint64 rel = position - c.offset;
    auto it = std::upper_bound(c.spans.begin(), c.spans.end(), rel,
                               [](Rint64 p, const Span &s) { return p < s.start; });
    // upper_bound finds the first span starting after rel; the one before it is the answer, or
    // index 0 when position precedes every span.
    const size_t index = it == c.spans.begin() ? 0 : size_t(it - c.spans.begin()) - 1;
    return Place{lo, index};
}

void RChangedRangeSet::WindowLocked(Rint64 start, Rint64 end, Place &first, Place &last) const
{
    first = FindLocked(start);
    // One range more before: a Remove inside an operation may delete the
    // range found at start, and the one before it may then merge.
    if (first.index > 0)
        --first.index;
    else if (first.chunk > 0)
        first = Place{first.chunk - 1, m_chunks[first.chunk - 1].spans.size() - 1};

    // Through the first range starting after end: ranges touching the end
    // merge with it.
    Place p = FindLocked(end);
    const Chunk &pc = m_chunks[p.chunk];
    // With spans at 10, 50, 90 and end 60, FindLocked gives 50, which starts within the window, so
    // the window runs through 90. If the found span starts after end, it is already that first
    // span after end.
    if (pc.offset + pc.spans[p.index].start <= end) {
        if (p.index + 1 < pc.spans.size())
            ++p.index;
        else if (p.chunk + 1 < m_chunks.size())
            p = Place{p.chunk + 1, 0};
        else {
            // No span starts after end, so the window runs to the end of the last chunk.
            last = Place{p.chunk, pc.spans.size()};
            return;
        }
    }
    last = Place{p.chunk, p.index + 1};
}

void RChangedRangeSet::CollectLocked(Place first, Place last, RRangeList &target) const
{
    for (size_t c = first.chunk; c <= last.chunk; ++c) {
        const Chunk &ch = m_chunks[c];
        const size_t from = c == first.chunk ? first.index : 0;
        const size_t to = c == last.chunk ? last.index : ch.spans.size();
        for (size_t i = from; i < to; ++i) {
            const Span &s = ch.spans[i];
            target.AddAt(ch.offset + s.start, s.length, s.colors, -1);
        }
    }
}

void RChangedRangeSet::GatherLocked(Place first, Place last, size_t &begin, size_t &end)
{
    begin = first.index;
    if (first.chunk == last.chunk) {
        end = last.index;
        return;
    }
    Chunk &into = m_chunks[first.chunk];
    for (size_t c = first.chunk + 1; c <= last.chunk; ++c) {
        const Chunk &from = m_chunks[c];
        // end is taken before the last chunk's spans are appended, so it indexes the merged chunk:
        // 3 spans gathered and last.index 2 give 5.
        if (c == last.chunk)
            end = into.spans.size() + last.index;
        // Rebasing by the offset difference keeps each span's absolute position.
        const Rint64 move = from.offset - into.offset;
        for (const Span &s : from.spans)
            into.spans.push_back(Span{s.start + move, s.length, s.colors});
    }
    m_chunks.erase(m_chunks.begin() + Rint64(first.chunk) + 1,
                   m_chunks.begin() + Rint64(last.chunk) + 1);
}

template<class Op>
void RChangedRangeSet::EditLocked(Rint64 start, Rint64 end, Rint64 delta, Op &&op)
{
    ++m_version;
    size_t c = 0, begin = 0, stop = 0;
    // An empty set gets one chunk at offset 0 with an empty window; if op leaves it empty it is
    // erased below.
    if (m_chunks.empty()) {
        m_chunks.emplace_back();
    } else {
        Place first, last;
        WindowLocked(start, end, first, last);
        GatherLocked(first, last, begin, stop);
        c = first.chunk;
    }
    Chunk &ch = m_chunks[c];
    // The window is rebuilt flat at absolute positions so op is exactly the RRangeList operation;
    // its result replaces spans begin to stop.
    RRangeList window(RRangeList::NoText);
    for (size_t i = begin; i < stop; ++i)
        window.AddAt(ch.offset + ch.spans[i].start, ch.spans[i].length, ch.spans[i].colors, -1);
    op(window);
    const int n = window.GetCount();
    std::vector<Span> result;
    result.reserve(size_t(n));
    for (int k = 0; k < n; ++k) {
        const RRangeItem *r = window.GetItem(k);
        result.push_back(Span{r->start - ch.offset, r->length, r->colors});
    }
    // Overwrite in place and move the rest of the chunk only by the
    // difference in count.
    const size_t common = std::min(stop - begin, result.size());
    std::copy(result.begin(), result.begin() + Rint64(common), ch.spans.begin() + Rint64(begin));
    if (result.size() < stop - begin)
        ch.spans.erase(ch.spans.begin() + Rint64(begin + common), ch.spans.begin() + Rint64(stop));
    else if (result.size() > common)
        ch.spans.insert(ch.spans.begin() + Rint64(begin + common), result.begin() + Rint64(common),
                        result.end());
    if (delta != 0) {
        // op already moved spans inside the window; only later spans of this chunk and offsets of
        // later chunks move here.
        for (size_t i = begin + result.size(); i < ch.spans.size(); ++i)
            ch.spans[i].start += delta;
        for (size_t k = c + 1; k < m_chunks.size(); ++k)
            m_chunks[k].offset += delta;
    }
    if (ch.spans.empty()) {
        m_chunks.erase(m_chunks.begin() + Rint64(c));
    } else if (ch.spans.size() > kChangedChunkMax) {
        // The upper half keeps the same offset, so its relative starts stay valid.
        Chunk upper;
        upper.offset = ch.offset;
        const size_t half = ch.spans.size() / 2;
        upper.spans.assign(ch.spans.begin() + Rint64(half), ch.spans.end());
        ch.spans.resize(half);
        m_chunks.insert(m_chunks.begin() + Rint64(c) + 1, std::move(upper));
    }
}

void RChangedRangeSet::Clear()
{
    std::lock_guard<std::mutex> g(m_mutex);
    ++m_version;
    m_chunks.clear();
}

bool RChangedRangeSet::AppendLocked(Rint64 start, Rint64 length, const RColor &colors,
                                     bool batch)
{
    if (m_chunks.empty())
        return false;
    Chunk *ch = &m_chunks.back();
    const Span &s = ch->spans.back();
    // A range touching the last one must merge, so it takes EditLocked: with the last span
    // covering [100, 110), start 110 returns false and 111 appends.
    if (start <= ch->offset + s.start + s.length)
        return false;
    if (batch && ch->spans.size() >= kChangedChunkMax) {
        // More follow: a new full-sized chunk, not half of this one moved.
        m_chunks.emplace_back();
        // emplace_back may reallocate m_chunks, so ch is fetched again; copying the previous
        // offset keeps starts relative to the same base.
        ch = &m_chunks.back();
        ch->offset = m_chunks[m_chunks.size() - 2].offset;
        ch->spans.reserve(kChangedChunkMax);
    }
    ch->spans.push_back(Span{start - ch->offset, length, colors});
    // Without batch, a full chunk may take one span over the limit and is then halved, the upper
    // half becoming the last chunk.
    if (ch->spans.size() > kChangedChunkMax) {
        Chunk upper;
        upper.offset = ch->offset;
        const size_t half = ch->spans.size() / 2;
        upper.spans.assign(ch->spans.begin() + Rint64(half), ch->spans.end());
        ch->spans.resize(half);
        m_chunks.push_back(std::move(upper));
    }
    return true;
}

void RChangedRangeSet::Add(Rint64 start, Rint64 length, const RColor &colors)
{
    std::lock_guard<std::mutex> g(m_mutex);
    // Edits going forward through the document add past the last range
    // without touching it: append, with no search.
    if (length > 0 && AppendLocked(start, length, colors, false)) {
        ++m_version;
        return;
    }
    EditLocked(start, start + length, 0, [&](RRangeList &w) { w.Add(start, length, colors); });
}

void RChangedRangeSet::AddRuns(const Rint64 *positions, size_t count, Rint64 length,
                               const RColor &colors)
{
    if (length <= 0 || count == 0)
        return;
    std::lock_guard<std::mutex> g(m_mutex);
    // Bumped once for the batch; appended runs do not bump it themselves.
    ++m_version;
    for (size_t i = 0; i < count; ++i) {
        const Rint64 start = positions[i];
        if (!AppendLocked(start, length, colors, true))
            EditLocked(start, start + length, 0,
                       [&](RRangeList &w) { w.Add(start, length, colors); });
    }
}

void RChangedRangeSet::Remove(Rint64 start, Rint64 length)
{
    std::lock_guard<std::mutex> g(m_mutex);
    // With no ranges there is nothing to remove or move.
    if (m_chunks.empty())
        return;
    EditLocked(start, start + length, 0, [&](RRangeList &w) { w.Remove(start, length); });
}

void RChangedRangeSet::ShiftForInsert(Rint64 position, Rint64 length)
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_chunks.empty())
        return;
    // An insert's window is the single point position; later spans move forward by length.
    EditLocked(position, position, length,
               [&](RRangeList &w) { w.ShiftForInsert(position, length); });
}

void RChangedRangeSet::ShiftForDelete(Rint64 position, Rint64 length)
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_chunks.empty())
        return;
    // A delete's window covers the removed bytes; later spans move back by length.
    EditLocked(position, position + length, -length,
               [&](RRangeList &w) { w.ShiftForDelete(position, length); });
}

bool RChangedRangeSet::Contains(Rint64 position) const
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_chunks.empty())
        return false;
    const Place p = FindLocked(position);
    const Chunk &c = m_chunks[p.chunk];
    const Span &s = c.spans[p.index];
    const Rint64 start = c.offset + s.start;
    // FindLocked falls back to the first span when position precedes every span, so both bounds
    // are tested.
    return start <= position && position < start + s.length;
}

void RChangedRangeSet::CopyRange(Rint64 start, Rint64 length, RRangeList &target) const
{
    std::lock_guard<std::mutex> g(m_mutex);
    if (m_chunks.empty())
        return;
    const Chunk &tail = m_chunks.back();
    // No range can overlap a start past the end of the last span.
    if (start > tail.offset + tail.spans.back().start + tail.spans.back().length)
        return; // past every range
    Place first, last;
    WindowLocked(start, start + length, first, last);
    RRangeList window(RRangeList::NoText);
    CollectLocked(first, last, window);
    // The window holds every span that can overlap, so RRangeList::CopyRange on it matches a copy
    // from the whole set.
    window.CopyRange(start, length, target);
}

void RChangedRangeSet::PasteRanges(Rint64 start, Rint64 length, const RRangeList &source)
{
    std::lock_guard<std::mutex> g(m_mutex);
    // No empty check, unlike Remove: pasting can add ranges to an empty set.
    EditLocked(start, start + length, 0,
               [&](RRangeList &w) { w.PasteRanges(start, length, source); });
}

bool RChangedRangeSet::IsEmpty() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_chunks.empty();
}

int RChangedRangeSet::Count() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    size_t n = 0;
    for (const Chunk &c : m_chunks)
        n += c.spans.size();
    return int(n);
}

uint64_t RChangedRangeSet::Version() const
{
    std::lock_guard<std::mutex> g(m_mutex);
    return m_version;
}

void RChangedRangeSet::CopyTo(RRangeList &target, uint64_t &version) const
{
    std::lock_guard<std::mutex> g(m_mutex);
    // A reader whose version matches keeps its list untouched.
    if (version == m_version)
        return;
    // Locks this set's mutex first, then the target's.
    std::lock_guard<std::recursive_mutex> t(target.mutex);
    target.Clear();
    if (!m_chunks.empty())
        CollectLocked(Place{0, 0}, Place{m_chunks.size() - 1, m_chunks.back().spans.size()},
                      target);
    version = m_version;
}

// ---- the document's functions

namespace RChangedRanges {

RChangedRangeSet *Create()
{
    // The caller owns the set and releases it with Destroy.
    return new RChangedRangeSet;
}

void Destroy(RChangedRangeSet *list)
{
    delete list;
}

void Clear(RChangedRangeSet *list)
{
    if (list)
        list->Clear();
}

void Add(RChangedRangeSet *list, Rint64 start, Rint64 length)
{
    // Null sets and non-positive lengths are ignored; the colour is read at call time.
    if (list && length > 0)
        list->Add(start, length, ChangedBytesColor());
}

void AddRuns(RChangedRangeSet *list, const Rint64 *positions, size_t count, Rint64 length)
{
    if (list)
        list->AddRuns(positions, count, length, ChangedBytesColor());
}

void Remove(RChangedRangeSet *list, Rint64 start, Rint64 length)
{
    if (list && length > 0)
        list->Remove(start, length);
}

void ShiftForInsert(RChangedRangeSet *list, Rint64 position, Rint64 length)
{
    if (list)
        list->ShiftForInsert(position, length);
}

void ShiftForDelete(RChangedRangeSet *list, Rint64 position, Rint64 length)
{
    if (list)
        list->ShiftForDelete(position, length);
}

bool Contains(RChangedRangeSet *list, Rint64 position)
{
    return list && list->Contains(position);
}

RRangeList *CopyRange(RChangedRangeSet *list, Rint64 start, Rint64 length)
{
    if (!list || list->IsEmpty())
        return nullptr;
    // An empty copy is freed here and null returned; otherwise the caller owns the list.
    auto copy = std::make_unique<RRangeList>(RRangeList::OwnedText);
    list->CopyRange(start, length, *copy);
    return copy->GetCount() > 0 ? copy.release() : nullptr;
}

void PasteRanges(RChangedRangeSet *list, Rint64 start, Rint64 length, RRangeList *source)
{
    if (!list)
        return;
    // A null source means the stretch held no ranges, so whatever is there now is removed.
    if (source)
        list->PasteRanges(start, length, *source);
    else
        Remove(list, start, length);
}

RColor ChangedBytesColor()
{
    RColor (*p)() = g_changedColorProvider.load();
    // The provider is called on each lookup, not cached.
    return p ? p() : DefaultChangedBytesColor();
}

void SetChangedBytesColorProvider(RColor (*provider)())
{
    g_changedColorProvider.store(provider);
}

} // namespace RChangedRanges
