#pragma once
// The ranges of a document painted as changed, and the colour they are
// painted in (the theme installs its own).
//
// A document with many separate edits has as many ranges, and every insert
// or delete moves all ranges after it. A flat RRangeList moves them one by
// one, which makes a run of random edits quadratic; RChangedRangeSet keeps
// the ranges in chunks with an offset each, so a shift moves the ranges of
// one chunk and the offsets of the later chunks. Every operation gives
// exactly the ranges the same RRangeList operation gives: it runs that
// operation on the few ranges it can touch.
#include "base/Types.h"
#include "base/streams/RColor.h"

#include <cstdint>
#include <mutex>
#include <vector>

class RRangeList;

class RChangedRangeSet
{
public:
    RChangedRangeSet() = default;
    RChangedRangeSet(const RChangedRangeSet &) = delete;
    RChangedRangeSet &operator=(const RChangedRangeSet &) = delete;

    // As the RRangeList operations of the same names (without text, whole
    // or skipEmpty options).
    void Clear();
    void Add(Rint64 start, Rint64 length, const RColor &colors);
    // Add for each of count runs of length bytes at ascending positions
    // (an edit of many runs): those past the last range are appended.
    void AddRuns(const Rint64 *positions, size_t count, Rint64 length, const RColor &colors);
    void Remove(Rint64 start, Rint64 length);
    void ShiftForInsert(Rint64 position, Rint64 length);
    void ShiftForDelete(Rint64 position, Rint64 length);
    bool Contains(Rint64 position) const;
    void CopyRange(Rint64 start, Rint64 length, RRangeList &target) const;
    void PasteRanges(Rint64 start, Rint64 length, const RRangeList &source);

    bool IsEmpty() const;
    int Count() const;
    // Changes with every operation that may change the ranges.
    uint64_t Version() const;
    // Replaces the contents of target with these ranges unless version
    // already equals Version(); then stores Version() in version.
    void CopyTo(RRangeList &target, uint64_t &version) const;

private:
    struct Span
    {
        Rint64 start; // relative to the chunk's offset
        Rint64 length;
        RColor colors;
    };
    struct Chunk
    {
        Rint64 offset = 0;
        std::vector<Span> spans;
    };
    // Where a span is: chunk and index within it.
    struct Place
    {
        size_t chunk;
        size_t index;
    };

    // The last span starting at or before position (the first span when
    // none does). The set must not be empty.
    Place FindLocked(Rint64 position) const;
    // The spans an operation on [start, end] can touch or merge with: from
    // FindLocked(start) through the first span starting after end.
    void WindowLocked(Rint64 start, Rint64 end, Place &first, Place &last) const;
    // Copies the spans [first, last) (last exclusive, may cross chunks)
    // into target at absolute positions.
    void CollectLocked(Place first, Place last, RRangeList &target) const;
    // Makes one chunk of the chunks first.chunk to last.chunk; returns the
    // window as indices [begin, end) of that chunk.
    void GatherLocked(Place first, Place last, size_t &begin, size_t &end);
    // Appends [start, start + length) past the last range, true; false when
    // it touches or precedes that range.
    bool AppendLocked(Rint64 start, Rint64 length, const RColor &colors, bool batch);
    // Runs op on the window of [start, end] and puts its result back, then
    // moves every later span by delta.
    template<class Op> void EditLocked(Rint64 start, Rint64 end, Rint64 delta, Op &&op);

    std::vector<Chunk> m_chunks; // never holds an empty chunk
    uint64_t m_version = 1;
    mutable std::mutex m_mutex;
};

namespace RChangedRanges {

RChangedRangeSet *Create();
void Destroy(RChangedRangeSet *list);
void Clear(RChangedRangeSet *list);
void Add(RChangedRangeSet *list, Rint64 start, Rint64 length);
void AddRuns(RChangedRangeSet *list, const Rint64 *positions, size_t count, Rint64 length);
void Remove(RChangedRangeSet *list, Rint64 start, Rint64 length);
void ShiftForInsert(RChangedRangeSet *list, Rint64 position, Rint64 length);
void ShiftForDelete(RChangedRangeSet *list, Rint64 position, Rint64 length);
bool Contains(RChangedRangeSet *list, Rint64 position);
// A new list with the ranges overlapping [start, start + length), relative to
// start; null when none does (most undo records of a long edit keep nothing).
RRangeList *CopyRange(RChangedRangeSet *list, Rint64 start, Rint64 length);
// Puts back what CopyRange took: a null source clears the stretch.
void PasteRanges(RChangedRangeSet *list, Rint64 start, Rint64 length, RRangeList *source);

// The colour pair of changed bytes; the theme installs its provider.
RColor ChangedBytesColor();
void SetChangedBytesColorProvider(RColor (*provider)());

} // namespace RChangedRanges
