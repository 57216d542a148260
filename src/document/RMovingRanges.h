#pragma once
// Positions and ranges that move with their bytes. Owners (find hits,
// bookmarks, breakpoints, compare and navigation entries, selections)
// register them with a document; the document shifts every one of them on
// each insert and delete, under the same lock as its line index, so no owner
// shifts positions by hand. Each entry carries its own rule for an insert at
// its edges and a delete over it.
//
// Storage: entries sorted by start in chunks of a few hundred, each chunk
// holding positions relative to its own offset. An edit moves the chunks
// past it by changing their offsets and touches entries only in the chunks
// it lands in, and in those before it no further back than the longest
// entry, so a keystroke costs the number of chunks, not of entries.
#include "base/Types.h"
#include "document/RChangeKind.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

class RMovingRanges
{
public:
    // Rules, or-ed together.
    enum Rule : uint32_t {
        // An insert at the start pushes the start (and a point) past the
        // new bytes; without it the start stays and the range takes them.
        StartMovesOnInsert = 1,
        // An insert at the end of a non-empty range joins it.
        EndGrowsOnInsert = 2,
        // An empty range whose start stays keeps empty on an insert at it,
        // even when its end grows (a caret with no selection).
        EmptyStaysEmpty = 4,
        // A delete that leaves the range empty removes it (a range the edit
        // covers is gone); without a removal rule it is cut and may stay
        // empty at the delete's position.
        RemoveWhenEmptied = 8,
        // A delete that takes any byte of the range removes it.
        RemoveWhenTouched = 16,
        // For empty ranges and points under a removal rule: whether one at
        // the delete's first byte, or just past its last byte, counts as
        // covered (one strictly inside always does).
        CoverAtStart = 32,
        CoverAtEnd = 64,
    };
    using Id = int32_t;
    // Each entry carries a tag of up to 24 bits for its owner (a colour's
    // index, say): a walk hands it over from the entry it already reads,
    // without a second lookup by id.
    static constexpr uint32_t kMaxTag = (1u << 24) - 1;
    struct Range
    {
        Rint64 start;
        Rint64 end; // past the last byte; equal to start for a point
    };

    // lock: the document's lock, taken by every call (null: none).
    explicit RMovingRanges(std::recursive_mutex *lock = nullptr);
    ~RMovingRanges();
    RMovingRanges(const RMovingRanges &) = delete;
    RMovingRanges &operator=(const RMovingRanges &) = delete;

    // Registers [start, end) with its rules; the id stays the owner's until
    // it releases it, also after an edit removed the range.
    Id AddRange(Rint64 start, Rint64 end, uint32_t rules, uint32_t tag = 0);
    // A point never grows: EmptyStaysEmpty is implied.
    Id AddPoint(Rint64 position, uint32_t rules);
    // Registers a batch at once, all with one rule set; ids[i] gets the id
    // of ranges[i]. A batch sorted by start that comes after every entry (a
    // find recording its hits, a comparison its records) fills chunks
    // directly, without a search or split per entry; the part of it landing
    // among the entries, or an unsorted batch, goes in one by one. tags
    // (optional) gives each its tag.
    void AddRanges(const Range *ranges, size_t count, uint32_t rules, Id *ids,
                   const uint32_t *tags = nullptr);
    void AddPoints(const Rint64 *positions, size_t count, uint32_t rules, Id *ids);
    // Drops a range (alive or removed) and frees its id.
    void Release(Id id);
    // Moves a live or removed range to a new place; it is alive again.
    void Set(Id id, Rint64 start, Rint64 end);

    // False when an edit removed it (or the id is not registered).
    bool IsAlive(Id id) const;
    // {-1, -1} for a removed or unknown id.
    Range Get(Id id) const;
    Rint64 Position(Id id) const { return Get(id).start; }
    // The tag it was registered with (0 for an unknown id).
    uint32_t Tag(Id id) const;
    // Live entries, sorted by start; f(id, start, end), or f(id, start,
    // end, tag).
    template <typename F> void ForEach(F f) const;
    // Live entries that overlap [from, to), and empty ones starting in it,
    // sorted by start; f as for ForEach. Costs the chunks in reach, so a
    // repaint does not walk every entry.
    template <typename F> void ForEachIn(Rint64 from, Rint64 to, F f) const;
    int Count() const;
    // Grows with every edit that moved or removed an entry, so an owner can
    // tell whether to refresh what it shows.
    uint64_t Version() const;
    // Removed entries since the last call (ids still registered).
    std::vector<Id> TakeRemoved();

    // What an edit of the document did to the set, for its owner.
    struct Feedback
    {
        RChangeKind kind = RChangeKind::Overwrite;
        Rint64 position = 0;
        Rint64 length = 0;
        // Entries the edit emptied or removed that are still registered
        // (with those of an edit on another thread that came in between).
        std::vector<Id> removed;
        // Some entry moved, was cut or removed since the last call.
        bool moved = false;
    };
    using Watcher = std::function<void(const Feedback &)>;
    // The owner's call after each insert, delete and overwrite of the
    // document: on the editing thread, after the shift, once the document's
    // lock is released (so the owner may take its own locks, then the
    // document's, as everywhere else). A watched set hands its removals to
    // the watcher only; TakeRemoved then finds none. An empty watcher stops
    // the calls; one already under way on another thread still runs, so an
    // owner stops watching before it goes.
    void Watch(Watcher watcher);
    // While held() says so, edits leave every entry where it is (an owner
    // that takes such edits back, as bookmarks do over an in-place
    // replace). Asked under the document's lock; empty: never held.
    void HoldWhile(std::function<bool()> held);

    // ---- called by the document under its lock: the call to make for
    // this edit (null when the set is not watched).
    std::shared_ptr<const Watcher> TakeFeedback(Feedback *feedback);

    // ---- called by the document under its lock
    void ShiftForInsert(Rint64 position, Rint64 length);
    void ShiftForDelete(Rint64 position, Rint64 length);

private:
    struct Entry
    {
        Rint64 start; // relative to the chunk's offset
        Rint64 end;
        Id id;
        uint32_t rules; // the rules in the low byte, the tag above them
    };
    struct Chunk
    {
        size_t index = 0; // in m_chunks and the per-chunk arrays
        std::vector<Entry> items;
    };
    struct Slot
    {
        Chunk *chunk = nullptr; // null: removed or free
        uint32_t rules = 0; // with the tag, as in Entry
        bool used = false;
    };
    // Slots by id in pages that never move: growing by a batch of a million
    // ids copies nothing and touches each page of memory once.
    class SlotPages
    {
    public:
        size_t size() const { return m_size; }
        Slot &operator[](size_t i) { return m_pages[i >> kPageBits][i & kPageMask]; }
        const Slot &operator[](size_t i) const { return m_pages[i >> kPageBits][i & kPageMask]; }
        void emplace_back()
        {
            if ((m_size >> kPageBits) == m_pages.size())
                m_pages.push_back(std::make_unique<Slot[]>(size_t(1) << kPageBits));
            (*this)[m_size++] = Slot{};
        }

    private:
        static constexpr int kPageBits = 12;
        static constexpr size_t kPageMask = (size_t(1) << kPageBits) - 1;
        std::vector<std::unique_ptr<Slot[]>> m_pages;
        size_t m_size = 0;
    };
    using Lock = std::unique_lock<std::recursive_mutex>;
    static constexpr int kTagShift = 8;
    static uint32_t Word(uint32_t rules, uint32_t tag)
    {
        return (rules & ((1u << kTagShift) - 1)) | (std::min(tag, kMaxTag) << kTagShift);
    }
    template <typename F> static void Call(F &f, const Entry &e, Rint64 s, Rint64 t)
    {
        if constexpr (std::is_invocable_v<F &, Id, Rint64, Rint64, uint32_t>)
            f(e.id, s, t, e.rules >> kTagShift);
        else
            f(e.id, s, t);
    }
    Lock Guard() const { return m_lock ? Lock(*m_lock) : Lock(); }

    static bool Stays(const Entry &e) { return !(e.rules & StartMovesOnInsert); }
    // Order within equal starts: entries whose start stays before those
    // whose start moves, so an insert at that start keeps the order.
    static bool Before(Rint64 s1, bool stays1, Rint64 s2, bool stays2)
    {
        return s1 < s2 || (s1 == s2 && stays1 && !stays2);
    }
    void Insert(const Entry &absolute);
    Id NewId(uint32_t rules);
    // Appends a sorted batch that comes after every entry.
    void AppendSorted(const Range *ranges, size_t count, uint32_t rules, Id *ids,
                      const uint32_t *tags);
    void EraseFromChunk(Chunk *c, size_t index);
    void SplitChunk(size_t ci);
    void DropOrMergeChunk(size_t ci);
    void AddChunk(size_t at, std::unique_ptr<Chunk> chunk, Rint64 offset);
    void EraseChunk(size_t at);
    // The first chunk whose first entry starts past `position`.
    size_t FirstChunkAfter(Rint64 position) const;
    // The first chunk that may hold an entry reaching `position`.
    size_t FirstChunkReaching(Rint64 position) const;
    // No entry in chunk ci or before it reaches `position`.
    bool BeyondReach(size_t ci, Rint64 position) const;
    // Brings the chunk's first start and greatest end up to date.
    void Refresh(size_t ci);
    void SetSlots(Chunk *c);
    // Moves the entries of chunk ci one by one (the edit lands in it).
    bool InsertInChunk(size_t ci, Rint64 p, Rint64 n);
    bool DeleteInChunk(size_t ci, Rint64 p, Rint64 n, bool *removed);
    // Puts the entries now starting at `position` back in order (stays first).
    void FixOrderAt(Rint64 position);
    bool Find(Id id, Chunk **chunk, size_t *index) const;
    // Takes a registered id's entry out of the chunks (alive or not); false
    // for an id that is not registered.
    bool Unplace(Id id);

    std::recursive_mutex *m_lock;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    // Per chunk, in flat arrays so an edit's walk over the chunks stays in
    // cache: the offset its entries are relative to, and its first start
    // and greatest end relative to that offset.
    std::vector<Rint64> m_offset;
    std::vector<Rint64> m_first;
    std::vector<Rint64> m_maxEnd;
    SlotPages m_slots;
    std::vector<Id> m_free;
    std::vector<Id> m_removed;
    int m_count = 0;
    // At least the length of the longest entry: how far before an edit an
    // entry can start and still reach it.
    Rint64 m_maxLength = 0;
    uint64_t m_version = 0;
    std::shared_ptr<const Watcher> m_watcher;
    std::function<bool()> m_held;
    uint64_t m_heardVersion = 0;
};

template <typename F> void RMovingRanges::ForEach(F f) const
{
    Lock guard = Guard();
    for (size_t ci = 0; ci < m_chunks.size(); ++ci) {
        const Rint64 off = m_offset[ci];
        for (const Entry &e : m_chunks[ci]->items)
            Call(f, e, e.start + off, e.end + off);
    }
}

template <typename F> void RMovingRanges::ForEachIn(Rint64 from, Rint64 to, F f) const
{
    Lock guard = Guard();
    for (size_t ci = FirstChunkReaching(from); ci < m_chunks.size(); ++ci) {
        const Rint64 off = m_offset[ci];
        if (m_first[ci] + off >= to)
            break;
        if (m_maxEnd[ci] + off < from)
            continue;
        const std::vector<Entry> &items = m_chunks[ci]->items;
        auto it = items.begin();
        if (m_first[ci] + off + m_maxLength < from)
            it = std::lower_bound(items.begin(), items.end(), from - m_maxLength - off,
                                  [](const Entry &e, Rint64 v) { return e.start < v; });
        // Entries starting before `from` may end before it too.
        for (; it != items.end() && it->start + off < from; ++it) {
            if (it->start + off >= to)
                return;
            if (it->end + off > from)
                Call(f, *it, it->start + off, it->end + off);
        }
        for (; it != items.end(); ++it) {
            const Rint64 s = it->start + off;
            if (s >= to)
                break;
            Call(f, *it, s, it->end + off);
        }
    }
}
