#pragma once
// Sorted list of coloured byte ranges of a document, shared between the GUI
// thread and workers under its own recursive mutex.
//
// Add merges with touching neighbours, Remove cuts a stretch out (splitting a
// range that holds it), and the shift operations follow inserted and deleted
// bytes. Ranges are sorted by start and do not overlap; zero-length ranges
// may exist. AddAt and Assign insert without checking: their callers keep the
// order.
#include "base/RRangeMath.h"
#include "base/Types.h"
#include "base/containers/RHugeAllocator.h"
#include "base/containers/RList.h"
#include "base/streams/RColor.h"

#include <QString>
#include <cstdio>
#include <mutex>
#include <vector>

struct RRangeItem
{
    Rint64 start = 0;
    Rint64 length = 0;
    RColor colors;
    // Text mode 1: an owned QString (or null); mode 2: the caller's pointer;
    // mode 0: null.
    void *text = nullptr;

    Rint64 End() const { return RangeEnd(start, length); }
    const QString *Text() const { return static_cast<const QString *>(text); }
};

class RRangeList
{
public:
    enum TextMode : int32_t { NoText = 0, OwnedText = 1, BorrowedPointer = 2 };

    // Recursive: operations call each other while holding it. A standard
    // mutex rather than Qt's so that ThreadSanitizer sees the locking
    // (Qt's mutex internals are not instrumented). Callers that walk the
    // ranges directly from a shared list lock it with std::lock_guard.
    mutable std::recursive_mutex mutex;
    int32_t textMode;

    explicit RRangeList(int32_t mode = OwnedText);
    ~RRangeList();
    RRangeList(const RRangeList &) = delete;
    RRangeList &operator=(const RRangeList &) = delete;

    int GetCount() const { return int(ranges.size()); }
    // Valid until the list next changes. Read-only: every change goes
    // through the operations below, which keep the counts the colour
    // queries rely on.
    const RRangeItem *GetItem(int index) const { return &ranges[size_t(index)]; }

    void Clear();
    void DeleteAt(int index);
    // The last range starting at or before position; 0 when every range
    // starts after it; -1 for an empty list.
    int FindIndex(Rint64 position) const;
    // Adds [start, start + length), merging with the range it touches; with
    // matchColors only ranges of equal colours merge.
    void Add(Rint64 start, Rint64 length, const RColor &colors, bool matchColors = false);
    // Inserts without merging at index (-1: at the end). Mode 1 copies text,
    // mode 2 keeps pointer.
    int AddAt(Rint64 start, Rint64 length, const RColor &colors, int index = -1,
              const QString *text = nullptr, void *pointer = nullptr);
    // Appends count ranges without text or merging, in one step.
    void AppendItems(const RRangeItem *items, int count);
    // Mode 1: the range at index keeps a copy of text in place of its own.
    void SetText(int index, const QString &text);
    // Cuts [start, start + length) out of every range. whole deletes every
    // touched range instead; skipEmpty keeps a zero-length range at start.
    // 1 when a range was deleted.
    int Remove(Rint64 start, Rint64 length, bool whole = false, bool skipEmpty = false);
    // Bytes inserted at position: a range holding it grows, later ones move.
    void ShiftForInsert(Rint64 position, Rint64 length);
    // Bytes deleted at position: Remove, then later ranges move back.
    int ShiftForDelete(Rint64 position, Rint64 length, bool whole = false, bool skipEmpty = false);
    // Appends the colouring of a stretch to target, relative to start.
    void CopyRange(Rint64 start, Rint64 length, RRangeList &target) const;
    // Puts a colouring saved by CopyRange back at start.
    void PasteRanges(Rint64 start, Rint64 length, const RRangeList &source);
    void Assign(const RRangeList &source);

    // Count, then start, length and (withColors) the pair of each range.
    // Read returns false for a truncated or damaged list.
    bool Read(FILE *stream, bool withColors, const RColor *defaultColors = nullptr);
    void Write(FILE *stream, bool withColors) const;

    // Colour queries over the bytes [start, start + count): offset k of the
    // arrays is byte start + k; bytes no range covers are left alone.
    // GetColors resolves theme references and keeps a side that is -1.
    void GetColors(Rint64 start, int count, RColor *colors) const;
    // Each range's own colours, -1 sides skipped, no theme resolution.
    void GetColorArrays(Rint64 start, int count, int32_t *fore, int32_t *back) const;
    // As GetColorArrays, with the given pair for every range.
    void FillColorArrays(Rint64 start, int count, int32_t *fore, int32_t *back,
                         const RColor &pair) const;
    // ORs insideFlag into every covered word, startFlag into the first byte
    // of a range that starts in the stretch, endFlag into the last byte of a
    // range that ends in it (and the byte before with unitWidth >= 2).
    void MarkBytes(Rint64 start, int count, uint32_t *words, uint32_t insideFlag,
                   uint32_t startFlag, uint32_t endFlag, int unitWidth) const;

    // No range has a side of none or a theme reference.
    bool HasOnlyPlainPairs() const { return otherPairs == 0; }

    bool Contains(Rint64 position) const;
    bool ContainsAt(Rint64 position, int index) const;

    // Names some callers use for the operations above.
    void ApplyColors(Rint64 start, int count, int32_t *fore, int32_t *back) const
    {
        GetColorArrays(start, count, fore, back);
    }
    void FillColors(Rint64 start, int count, int32_t *fore, int32_t *back, const RColor &pair) const
    {
        FillColorArrays(start, count, fore, back, pair);
    }
    void ApplyFlags(Rint64 start, int count, uint32_t *words, uint32_t insideFlag,
                    uint32_t startFlag, uint32_t endFlag, int unitWidth) const
    {
        MarkBytes(start, count, words, insideFlag, startFlag, endFlag, unitWidth);
    }
    void CopyFrom(const RRangeList &source) { Assign(source); }
    void ReplaceColor(const RColor &oldPair, const RColor &newPair)
    {
        ReplaceColors(oldPair, newPair);
    }
    bool Contains(Rint64 position, int index) const { return ContainsAt(position, index); }

    // Unlocked: for the thread that owns the list at that moment.
    void ReplaceColors(const RColor &oldPair, const RColor &newPair);
    bool IsPair(Rint64 start1, Rint64 length1, Rint64 start2, Rint64 length2) const;
    bool RangeEquals(int index, Rint64 start, Rint64 length) const;
    // Bounds pairs (start, length) with length -1 for empty.
    bool GetBounds(Rint64 &start, Rint64 &length) const;
    bool ExtendBounds(Rint64 &start, Rint64 &length) const;
    // Unites into (start, length) every range that is not in both lists with
    // the same start and length: the stretch to repaint when one list
    // replaces the other.
    bool GetDifferenceBounds(const RRangeList &other, Rint64 &start, Rint64 &length) const;

private:
    // In ascending start, side by side: the colour walks read a window's
    // ranges as one stretch of memory, without a pointer per range.
    std::vector<RRangeItem, RHugeAllocator<RRangeItem>> ranges;
    // Counts changes, so a lookup repeated on an unchanged list (the same
    // window painted again) reuses the index found last time.
    uint64_t version = 0;
    mutable uint64_t lookupVersion = ~uint64_t(0);
    mutable Rint64 lookupPosition = 0;
    mutable int lookupIndex = -1;
    // Ranges whose pair has a side of none or a theme reference: while
    // there are none, the colour queries skip those tests.
    int32_t otherPairs = 0;
    // Of those, the pairs with a plain background and no foreground.
    int32_t backOnlyPairs = 0;

    RRangeItem *ItemAt(int index) { return &ranges[size_t(index)]; }
    void CountPair(const RColor &colors, int step);

    // FindIndex with the lock held; repeats the last answer while the list
    // is unchanged. The changes themselves call SearchIndex.
    int FindIndexLocked(Rint64 position) const;
    int SearchIndex(Rint64 position) const;
    void InsertItem(int index, const RRangeItem &item);
    int RemoveLocked(Rint64 start, Rint64 length, bool whole, bool skipEmpty);
    void DeleteAtLocked(int index);
    void InsertNew(int index, Rint64 start, Rint64 length, const RColor &colors);
    static void UniteBounds(Rint64 &start, Rint64 &length, Rint64 a, Rint64 b);
};
