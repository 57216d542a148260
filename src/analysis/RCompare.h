#pragma once
// Comparison of a range of document A with a range of document B into an
// ordered list of records (match, difference, only in A, only in B), the
// record lookup, colours and edit tracking that keep a finished comparison
// in step with edits, binary difference files and three-way merging.
#include "document/RChangeKind.h"
#include "analysis/RByteSource.h"
#include "base/Types.h"
#include "base/containers/RList.h"
#include "base/streams/RColor.h"
#include "document/RMovingRanges.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class TFormEdit;
class RFile;
class RProgress;

enum : int32_t {
    COMPARE_MATCH = 0,
    COMPARE_DIFFERENCE = 1,
    COMPARE_ONLY_IN_A = 2,
    COMPARE_ONLY_IN_B = 3,
};
enum : int32_t { COMPARE_SYNCHRONIZE = 1, COMPARE_SIMPLE = 2 };

struct RCompareRecord
{
    Rint64 startA = 0;
    Rint64 sizeA = 0;
    Rint64 startB = 0;
    Rint64 sizeB = 0;
    int32_t type = COMPARE_MATCH;
    // The start's entry in the side's moving set while the side is tracked
    // (-1: none); the start fields are then brought up to date on reading.
    RMovingRanges::Id point[2] = {-1, -1};

    Rint64 Start(int side) const { return side ? startB : startA; }
    Rint64 Size(int side) const { return side ? sizeB : sizeA; }
    Rint64 End(int side) const { return Start(side) + Size(side); }
};

class RCompare
{
public:
    enum Result : int {
        ReadFailed = -1,
        TooManyRecords = -2,
        BadLimits = -5,
        TooDeep = -6,
        Cancelled = -90,
    };
    static const int32_t DefaultMaxRows = 1000000;
    static const int64_t DefaultQuickMatch = 0x100000;
    // Upper bounds that keep the tables and windows within memory and 32 bits.
    static const int64_t MaxLookAhead = 1 << 22;
    static const int64_t MaxQuickMatch = 1 << 26;
    static const int MaxDepth = 6300;

    TFormEdit *pageA = nullptr;
    TFormEdit *pageB = nullptr;
    QString nameA, nameB;
    RByteSource *documentA = nullptr;
    RByteSource *documentB = nullptr;
    Rint64 sizeA = 0, sizeB = 0;
    Rint64 startA = 0, startB = 0;
    RList *records = nullptr; // RCompareRecord, owned
    Rint64 lookAhead = 0;
    Rint64 minimumMatch = 0;
    Rint64 quickMatch = 0;
    int32_t lookAheadReached = 0;
    int32_t ignoreCase = 0;
    Rint64 comparisonCounter = 0;
    int32_t smallInput = 0;
    // Kept in 64 bits: a large request is capped, never truncated.
    Rint64 maxRows = DefaultMaxRows;
    int32_t status = 0;
    int32_t gridHorizontalScroll = 0, gridVerticalScroll = 0, gridRow = -1, gridColumn = -1;
    // Guards the record list against readers and editors on other threads.
    mutable std::recursive_mutex lock;

    RCompare() = default;
    ~RCompare();
    RCompare(const RCompare &) = delete;
    RCompare &operator=(const RCompare &) = delete;

    void Clear();
    // A comparison shown by two pages: stores the pages, then CompareFiles.
    int Compare(int type, TFormEdit *pageA, TFormEdit *pageB, RByteSource *a, RByteSource *b,
                Rint64 startA, Rint64 sizeA, Rint64 startB, Rint64 sizeB, Rint64 lookAhead,
                Rint64 minimumMatch, Rint64 quickMatch, int ignoreCase, Rint64 maxRows);
    int CompareFiles(int type, RByteSource *a, RByteSource *b, Rint64 startA, Rint64 sizeA,
                     Rint64 startB, Rint64 sizeB, Rint64 lookAhead, Rint64 minimumMatch,
                     Rint64 quickMatch, int ignoreCase, Rint64 maxRows);
    int Setup(RByteSource *a, RByteSource *b, Rint64 startA, Rint64 sizeA, Rint64 startB,
              Rint64 sizeB, Rint64 lookAhead, Rint64 minimumMatch, Rint64 quickMatch,
              int ignoreCase, Rint64 maxRows);

    // Record builders: 0, or -2 when the record count reached the maximum.
    int AddMatch(Rint64 startA, Rint64 sizeA, Rint64 startB, Rint64 sizeB);
    int AddDifference(Rint64 startA, Rint64 sizeA, Rint64 startB, Rint64 sizeB);
    int AddOnlyInA(Rint64 startA, Rint64 sizeA);
    int AddOnlyInB(Rint64 startB, Rint64 sizeB);

    // ---- the record list
    int GetRecordCount() const { return records ? records->Count : 0; }
    // The record with its starts up to date with the edits of tracked
    // sides (a walk over every record after an edit: for whole-list
    // readers; CopyRecord reads one record's starts alone).
    RCompareRecord *GetRecord(int index) const
    {
        if (m_set[0] || m_set[1])
            SyncStarts();
        return Rec(index);
    }
    // A copy of a record taken under the lock; false when out of range.
    bool CopyRecord(int index, RCompareRecord *out) const;
    void RemoveRecord(int index);
    void DeleteNonMatches();

    // ---- tracking edits (side 0 is A, 1 is B)
    // Keeps the records' starts on a side in a moving set that the side's
    // document shifts on every insert and delete, so no edit walks the
    // records past it. OnInsert and OnDelete then only split, grow, cut and
    // merge the records the edit reached. TrackDocument takes a set of the
    // document's own and gives it back on Untrack, Clear or destruction;
    // Track uses a set the caller keeps (null: plain starts again).
    void TrackDocument(int side, RFile *document);
    // From now on the sides tracked with TrackDocument follow each edit of
    // their documents themselves (OnEdit, then ResolveEqualDifferences
    // when both sides are tracked), on the editing thread, and tell the
    // edited hook (SetEditedHook); without it the caller calls OnEdit.
    void FollowEdits() { m_follow = true; }
    void Track(int side, RMovingRanges *set);
    void Untrack(int side) { Track(side, nullptr); }

    // ---- lookup, colours and edit tracking
    int FindRecordIndex(Rint64 position, int side, bool backOverEqualStarts) const;
    void GetColors(Rint64 address, int count, RColor *colors, int side) const;
    // An overwrite moves nothing: matches it reaches become differences.
    bool OnOverwrite(Rint64 position, Rint64 length, int side, Rint64 *repaintStart,
                     Rint64 *repaintSize);
    // After the tracked side's document inserted or deleted the bytes (and
    // with that moved the starts); nothing on an untracked side. True also
    // when the edit only moved records (the panel shows their addresses).
    bool OnInsert(Rint64 position, Rint64 length, int side, Rint64 *repaintStart,
                  Rint64 *repaintSize);
    bool OnDelete(Rint64 position, Rint64 length, int side, Rint64 *repaintStart,
                  Rint64 *repaintSize);
    // The one of the three above that the edit's kind calls for.
    bool OnEdit(RChangeKind kind, Rint64 position, Rint64 length, int side, Rint64 *repaintStart,
                Rint64 *repaintSize);
    // After an edit of a side: a difference the edit reached whose two
    // stretches hold equal bytes again (an undo, a retyped byte) becomes a
    // match and joins the matches beside it. True when a record changed.
    bool ResolveEqualDifferences(RByteSource *a, RByteSource *b, Rint64 position, Rint64 length,
                                 int side, Rint64 *repaintStart, Rint64 *repaintSize);
    bool NormalizeRecord(int index, int side, Rint64 *repaintStart, Rint64 *repaintSize,
                         bool repeat);
    // Keys: 1 type, 2 sizeA, 3 sizeB; others keep the record order.
    int GetSortedIndex(int key, int row, int inverse);

    // The theme's pairs for differences and for only-in stretches.
    using ColorPairSource = RColor (*)(int slot); // 44 difference, 46 only in
    static void SetColorPairSource(ColorPairSource source);
    // Called after a followed edit changed records (see FollowEdits), with
    // the range to repaint on the other side; installed by what shows
    // comparisons.
    using EditedHook = void (*)(RCompare *compare, int side, Rint64 repaintStart,
                                Rint64 repaintSize);
    static void SetEditedHook(EditedHook hook);

    // ---- difference files and merging
    // 0, or -1 when the file cannot be written or the comparison cannot
    // reproduce B (ignoring case, partial ranges, an incomplete record list).
    int WriteBinaryDiff(const QString &path);
    int Merge(RByteSource *base, RByteSource *x, RByteSource *y, RByteSource *output,
              int *conflicts, Rint64 lookAhead, Rint64 minimumMatch, Rint64 quickMatch,
              int ignoreCase);
    // Whether two ranges hold the same bytes (two empty ranges are equal).
    bool RangesEqual(RByteSource *d1, RByteSource *d2, Rint64 p1, Rint64 n1, Rint64 p2, Rint64 n2);

private:
    struct Window
    {
        std::vector<uint8_t> bytes;
        Rint64 start = 0;
        Rint64 length = 0;
    };
    struct DiagonalEntry
    {
        int32_t x, startX, startY, length, matched;
    };
    enum StepResult { StepContinue, StepStop };

    int CompareSimple();
    int CompareSynchronized();
    StepResult SyncStep(Rint64 &posA, Rint64 &remA, Rint64 &posB, Rint64 &remB, int depth);
    // D, or SnakeLookAheadOut when the look-ahead ran out without a long
    // enough run, SnakeTooShort when the search ended with only a short
    // one, -90 when cancelled.
    static const Rint64 SnakeLookAheadOut = -1, SnakeTooShort = -3;
    Rint64 FindSnake(Rint64 posA, Rint64 remA, Rint64 posB, Rint64 remB, Rint64 &x0, Rint64 &y0,
                     Rint64 &x1, Rint64 &y1);
    bool LoadWindow(Window &w, RByteSource *doc, Rint64 position, Rint64 count);
    bool BytesEqual(Rint64 i, Rint64 j, bool backwards);
    bool ByteAtEqual(Rint64 i, Rint64 j);
    // Equal bytes from (a, b) onwards, at most limit; -90 when cancelled.
    Rint64 MatchForward(Rint64 a, Rint64 b, Rint64 limit);
    bool CountComparison(Rint64 n = 1);
    void TrackProgress(Rint64 units);
    int Append(RCompareRecord *record);
    int InsertRaw(int index, const RCompareRecord &record);
    RCompareRecord *Rec(int index) const
    {
        return static_cast<RCompareRecord *>(records->Items[index]);
    }
    // A record's start on a side: from the moving set when tracked.
    Rint64 StartOf(const RCompareRecord *r, int side) const
    {
        return m_set[side] && r->point[side] >= 0 ? m_set[side]->Position(r->point[side])
                                                  : r->Start(side);
    }
    Rint64 EndOf(const RCompareRecord *r, int side) const { return StartOf(r, side) + r->Size(side); }
    // Registers the record's start fields on the tracked sides; drops them.
    void Place(RCompareRecord *r);
    // Registers every record's start on a side that has none yet.
    void PlaceAll(int side);
    void Unplace(RCompareRecord *r);
    void MoveStart(RCompareRecord *r, int side, Rint64 start);
    RCompareRecord SplitRest(const RCompareRecord *r, int side, Rint64 cut,
                             Rint64 startOnSide) const;
    void SyncStarts() const;
    // Whether the side's document moved any start since the last call.
    bool TakeMoved(int side);
    void Touch() { ++m_changes; }
    int CopyBytes(RByteSource *from, Rint64 position, Rint64 count, RByteSource *to);
    int MergeChunk(RByteSource *base, RByteSource *x, RByteSource *y, RByteSource *out, Rint64 &o,
                   Rint64 nO, Rint64 &px, Rint64 nX, Rint64 &py, Rint64 nY, int *conflicts,
                   RProgress *progress);

    int32_t m_windowSize = 0;
    Window m_windowA, m_windowB;
    std::vector<DiagonalEntry> m_table;
    int32_t m_tableCentre = 0;
    RProgress *m_progress = nullptr;
    uint8_t m_fold[256];
    // Sort index of the results panel.
    std::vector<int32_t> m_sortOrder, m_sortInverse;
    int32_t m_sortKey = -1;
    uint64_t m_sortChanges = ~uint64_t(0);
    uint64_t m_changes = 0;
    // Tracked sides: the moving set, the document it came from (null for a
    // caller's set) and, by entry id, the record whose start it holds.
    void FollowEdit(int side, const RMovingRanges::Feedback &f);

    std::atomic<bool> m_follow{false};
    RMovingRanges *m_set[2] = {nullptr, nullptr};
    RFile *m_document[2] = {nullptr, nullptr};
    std::vector<RCompareRecord *> m_owner[2];
    // What the start fields were last brought up to date with.
    mutable uint64_t m_syncedVersion[2] = {~uint64_t(0), ~uint64_t(0)};
    mutable uint64_t m_syncedChanges = ~uint64_t(0);
    uint64_t m_seenVersion[2] = {0, 0};
};

// Applies a difference file to source, writing output. 0 or -1; the output is
// written to a temporary file first, so a failure leaves an existing output
// untouched.
int ApplyBinaryDiff(const QString &patchPath, const QString &sourcePath, const QString &outputPath);
