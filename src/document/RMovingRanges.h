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
// it lands in (and in those holding a range that spans it), so a keystroke
// costs the number of chunks, not the number of entries.
#include "base/Types.h"

#include <cstdint>
#include <memory>
#include <mutex>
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
    Id AddRange(Rint64 start, Rint64 end, uint32_t rules);
    // A point never grows: EmptyStaysEmpty is implied.
    Id AddPoint(Rint64 position, uint32_t rules);
    // Drops a range (alive or removed) and frees its id.
    void Release(Id id);
    // Moves a live or removed range to a new place; it is alive again.
    void Set(Id id, Rint64 start, Rint64 end);

    // False when an edit removed it (or the id is not registered).
    bool IsAlive(Id id) const;
    // {-1, -1} for a removed or unknown id.
    Range Get(Id id) const;
    Rint64 Position(Id id) const { return Get(id).start; }
    // Live entries, sorted by start; f(id, start, end).
    template <typename F> void ForEach(F f) const;
    int Count() const;
    // Grows with every edit that moved or removed an entry, so an owner can
    // tell whether to refresh what it shows.
    uint64_t Version() const;
    // Removed entries since the last call (ids still registered).
    std::vector<Id> TakeRemoved();

    // ---- called by the document under its lock
    void ShiftForInsert(Rint64 position, Rint64 length);
    void ShiftForDelete(Rint64 position, Rint64 length);

private:
    struct Entry
    {
        Rint64 start; // relative to the chunk's offset
        Rint64 end;
        Id id;
        uint32_t rules;
    };
    struct Chunk
    {
        Rint64 offset = 0;
        Rint64 maxEnd = 0; // relative, over all entries
        std::vector<Entry> items;
    };
    struct Slot
    {
        Chunk *chunk = nullptr; // null: removed or free
        uint32_t rules = 0;
        bool used = false;
    };
    using Lock = std::unique_lock<std::recursive_mutex>;
    Lock Guard() const { return m_lock ? Lock(*m_lock) : Lock(); }

    static bool Stays(const Entry &e) { return !(e.rules & StartMovesOnInsert); }
    // Order within equal starts: entries whose start stays before those
    // whose start moves, so an insert at that start keeps the order.
    static bool Before(Rint64 s1, bool stays1, Rint64 s2, bool stays2)
    {
        return s1 < s2 || (s1 == s2 && stays1 && !stays2);
    }
    void Insert(const Entry &absolute);
    void EraseFromChunk(Chunk *c, size_t index);
    size_t ChunkIndex(const Chunk *c) const;
    void SplitChunk(size_t ci);
    void DropOrMergeChunk(size_t ci);
    static void UpdateMaxEnd(Chunk *c);
    void SetSlots(Chunk *c);
    // Puts the entries now starting at `position` back in order (stays first).
    void FixOrderAt(Rint64 position);
    bool Find(Id id, Chunk **chunk, size_t *index) const;

    std::recursive_mutex *m_lock;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    std::vector<Slot> m_slots;
    std::vector<Id> m_free;
    std::vector<Id> m_removed;
    int m_count = 0;
    uint64_t m_version = 0;
};

template <typename F> void RMovingRanges::ForEach(F f) const
{
    Lock guard = Guard();
    for (const auto &c : m_chunks)
        for (const Entry &e : c->items)
            f(e.id, e.start + c->offset, e.end + c->offset);
}
