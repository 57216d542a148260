#pragma once
// A page's tree of nested ranges found by one query (folds, or symbol
// names): refreshed in a symbols thread over what the last parse changed,
// and shifted, cut and trimmed at once on every edit.
#include "document/RChangeKind.h"
#include "document/RMovingRanges.h"
#include "base/Types.h"

#include "base/threads/RReadWriteLock.h"
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class RSyntaxParseState;
class RSyntaxQuery;

struct RSyntaxFoldMark
{
    int16_t Column = -1;
    int32_t Generation = 0;
};

struct RSyntaxRange
{
    int16_t Kind = 0;
    // Relative to the parent's start (to the document start at the top
    // level); 64-bit so that folds past 2 GiB hold.
    Rint64 Offset = 0;
    Rint64 Length = 0;
    RSyntaxRange *Parent = nullptr;
    std::vector<RSyntaxRange *> Children;
    RSyntaxFoldMark *Mark = nullptr; // Kind 200
    Rint64 End() const { return Offset + Length; }
};

class RSyntaxHighlighter
{
public:
    // The indentation column of the line that holds a position, as the
    // editor view counts it.
    using IndentFn = std::function<int(Rint64 position)>;
    // A changed display range, from the refreshing thread.
    using RepaintFn = std::function<void(Rint64 start, Rint64 end)>;

    explicit RSyntaxHighlighter(RepaintFn repaint = RepaintFn());
    ~RSyntaxHighlighter();
    RSyntaxHighlighter(const RSyntaxHighlighter &) = delete;
    RSyntaxHighlighter &operator=(const RSyntaxHighlighter &) = delete;

    void Clear();
    // Asks for a rescan of [start, end) at the next Update; the range moves
    // with the edits that come before it.
    void MarkDirty(Rint64 start, Rint64 end);
    // What waits for a rescan; empty when nothing does.
    RMovingRanges::Range Pending() const;
    void Update(RSyntaxParseState *state, RSyntaxQuery *query);
    void OnEdit(RChangeKind kind, Rint64 start, Rint64 length);
    int GetFoldColumns(Rint64 position, uint16_t *columns, int capacity, const IndentFn &indent);
    int FindDefinition(int flag, Rint64 position, Rint64 *start, Rint64 *length);
    // Innermost range at the position, with its absolute start; null when none.
    RSyntaxRange *FindRangeAt(Rint64 position, Rint64 *absoluteStart = nullptr);
    static void FreeRange(RSyntaxRange *range);


    int32_t Generation = 0;
    std::vector<RSyntaxRange *> Ranges;
    mutable RReadWriteLock Lock;

    // The steps of a refresh where the refreshing thread calls RefreshProbe
    // (a test seam, set only while no refresh runs): the generation read,
    // the pending range read, and the tree scanned (under the parse state's
    // block mutex) before its ranges merge.
    enum class RefreshStep { Started, PendingTaken, Scanned };
    static std::atomic<void (*)(RefreshStep)> RefreshProbe;

private:
    // generation: the one [a, b) was read with.
    void ScanBlock(RSyntaxParseState *state, int blockIndex, RSyntaxQuery *query, Rint64 a,
                   Rint64 b, int32_t generation);
    void Merge(std::vector<RSyntaxRange *> &existing, std::vector<RSyntaxRange *> &added,
               RSyntaxRange *parent, Rint64 base, Rint64 a, Rint64 b);
    void WidenRepaint(Rint64 s, Rint64 e);
    void WidenDirty(Rint64 s, Rint64 e);

    RepaintFn m_repaint;
    // Filled by a merge and taken in the same locked step.
    Rint64 m_repaintStart = 0;
    Rint64 m_repaintEnd = 0;
    // The range waiting for a rescan, moved by OnEdit with the ranges and
    // the tree (not by the document, which moves before the tree does);
    // under Lock.
    RMovingRanges::Range m_pending{0, 0};
};
