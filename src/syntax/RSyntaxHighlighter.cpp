#include "syntax/RSyntaxHighlighter.h"

#include "config/records/RSyntax.h"
#include "document/RMoveRule.h"
#include "syntax/RSyntaxParseState.h"
#include "syntax/RSyntaxQuery.h"
#include "syntax/RSyntaxWideNodes.h"

#include "base/threads/RReadWriteLock.h"

#include <algorithm>
#include <tuple>

namespace {

// The pending rescan takes bytes inserted at either end; a delete only cuts
// it, and an emptied one waits for nothing.
constexpr uint32_t kPendingRules = RMovingRanges::EndGrowsOnInsert | RMovingRanges::EmptyStaysEmpty;

// Index of the range with the greatest Offset not above p; -1 when none.
int RangeIndexAtOrBefore(const std::vector<RSyntaxRange *> &list, Rint64 p)
{
    auto it = std::upper_bound(list.begin(), list.end(), p,
                               [](Rint64 v, const RSyntaxRange *r) { return v < r->Offset; });
    return int(it - list.begin()) - 1;
}

void FreeRangeList(std::vector<RSyntaxRange *> &list)
{
    for (RSyntaxRange *r : list)
        RSyntaxHighlighter::FreeRange(r);
    list.clear();
}

// Fold and symbol ranges follow an edit as moving ranges do: bytes added at
// a range's start push it on, inside it grow it, at its end stay out; a
// delete cuts them, and one it empties goes.
constexpr uint32_t kFoldRules = RMovingRanges::StartMovesOnInsert |
                                RMovingRanges::RemoveWhenEmptied | RMovingRanges::CoverAtStart;

// One level of the tree (offsets relative to its parent) after n bytes went
// in at p; the children of a range the insert lands inside follow it.
void FollowInsert(std::vector<RSyntaxRange *> &list, Rint64 p, Rint64 n)
{
    for (size_t k = size_t(std::max(RangeIndexAtOrBefore(list, p), 0)); k < list.size(); ++k) {
        RSyntaxRange *r = list[k];
        RMoveRule::Range x{r->Offset, r->End()};
        if (x.start < p && p < x.end)
            FollowInsert(r->Children, p - x.start, n);
        if (RMoveRule::AfterInsert(x, kFoldRules, p, n)) {
            r->Offset = x.start;
            r->Length = x.end - x.start;
        }
    }
}

// One level after the n bytes at p went: ranges the delete empties go with
// their children, the children of a range it cuts lose the part it took.
void FollowDelete(std::vector<RSyntaxRange *> &list, Rint64 p, Rint64 n)
{
    size_t k = size_t(std::max(RangeIndexAtOrBefore(list, p), 0));
    while (k < list.size()) {
        RSyntaxRange *r = list[k];
        const RMoveRule::Range old{r->Offset, r->End()};
        RMoveRule::Range x = old;
        bool gone = false;
        if (!RMoveRule::AfterDelete(x, kFoldRules, p, n, &gone)) {
            ++k;
            continue;
        }
        if (gone) {
            RSyntaxHighlighter::FreeRange(r);
            list.erase(list.begin() + long(k));
            continue;
        }
        // The part of the delete inside the range, in its children's terms.
        const Rint64 from = std::max(p, old.start), to = std::min(p + n, old.end);
        if (to > from)
            FollowDelete(r->Children, from - old.start, to - from);
        r->Offset = x.start;
        r->Length = x.end - x.start;
        ++k;
    }
}

void Probe(RSyntaxHighlighter::RefreshStep step)
{
    if (auto *probe = RSyntaxHighlighter::RefreshProbe.load())
        probe(step);
}

} // namespace

std::atomic<void (*)(RSyntaxHighlighter::RefreshStep)> RSyntaxHighlighter::RefreshProbe{nullptr};

RSyntaxHighlighter::RSyntaxHighlighter(RepaintFn repaint)
    : m_repaint(std::move(repaint))
{
}

RSyntaxHighlighter::~RSyntaxHighlighter()
{
    Clear();
}

void RSyntaxHighlighter::FreeRange(RSyntaxRange *range)
{
    if (!range)
        return;
    FreeRangeList(range->Children);
    delete range->Mark;
    delete range;
}

void RSyntaxHighlighter::Clear()
{
    RWriteLocker lock(&Lock);
    FreeRangeList(Ranges);
    m_pending = {0, 0};
}

void RSyntaxHighlighter::WidenDirty(Rint64 s, Rint64 e)
{
    const RMovingRanges::Range d = m_pending;
    if (d.start >= d.end)
        m_pending = {s, e};
    else
        m_pending = {std::min(d.start, s), std::max(d.end, e)};
}

void RSyntaxHighlighter::WidenRepaint(Rint64 s, Rint64 e)
{
    if (m_repaintStart >= m_repaintEnd) {
        m_repaintStart = s;
        m_repaintEnd = e;
    } else {
        m_repaintStart = std::min(m_repaintStart, s);
        m_repaintEnd = std::max(m_repaintEnd, e);
    }
}

void RSyntaxHighlighter::MarkDirty(Rint64 start, Rint64 end)
{
    RWriteLocker lock(&Lock);
    WidenDirty(start, end);
}

RMovingRanges::Range RSyntaxHighlighter::Pending() const
{
    RReadLocker lock(&Lock);
    return m_pending;
}

void RSyntaxHighlighter::Update(RSyntaxParseState *state, RSyntaxQuery *query)
{
    if (!state || !query || !query->Query)
        return;
    for (int pass = 0; pass < 2; ++pass) {
        // The generation first: an edit after it, which moves the range too,
        // makes the scan's result go.
        int32_t generation = 0;
        {
            RReadLocker lock(&Lock);
            generation = Generation;
        }
        Probe(RefreshStep::Started);
        const RMovingRanges::Range pending = Pending();
        const Rint64 a = pending.start;
        const Rint64 b = pending.end;
        if (a >= b)
            return;
        Probe(RefreshStep::PendingTaken);
        std::lock_guard<std::recursive_mutex> guard(state->BlocksMutex);
        const int index = state->FindBlockIndex(a);
        RSyntaxBlock *block = state->GetBlockAt(index);
        if (!block || b < block->Start.load())
            return;
        ScanBlock(state, index, query, a, b, generation);
    }
}

void RSyntaxHighlighter::ScanBlock(RSyntaxParseState *state, int blockIndex, RSyntaxQuery *query,
                                   Rint64 a, Rint64 b, int32_t generation)
{
    // The caller holds the state's block mutex, so the block stays.
    RSyntaxBlock *block = state->GetBlockAt(blockIndex);
    std::vector<RSyntaxRange *> top;
    {
        RReadLocker blockLock(&block->Lock);
        if (!block->Tree)
            return;
        const Rint64 bs = block->Start.load();
        TSQueryCursor *cursor = ts_query_cursor_new();
        const uint32_t from = uint32_t(std::max<Rint64>(a - bs, 0));
        const uint32_t to = uint32_t(std::max<Rint64>(b - bs, 0));
        ts_query_cursor_set_byte_range(cursor, from, to);
        RSyntaxRange *last = nullptr;
        Rint64 lastStart = 0;
        auto run = [&](TSNode root, bool rooted) {
            ts_query_cursor_exec(cursor, query->Query, root);
            TSQueryMatch match;
            while (ts_query_cursor_next_match(cursor, &match)) {
                if (rooted && !syntaxwide::CapturesNode(match, root))
                    continue;
                for (uint16_t c = 0; c < match.capture_count; ++c) {
                    const int style = query->GetCaptureStyle(int(match.captures[c].index));
                    if (style < 0 || style == SyntaxStyleFoldClose)
                        continue;
                    const Rint64 ns = bs + ts_node_start_byte(match.captures[c].node);
                    const Rint64 ne = bs + ts_node_end_byte(match.captures[c].node);
                    RSyntaxRange *parent = last;
                    Rint64 parentStart = lastStart;
                    while (parent && !(parentStart <= ns && parentStart + parent->Length >= ne)) {
                        parentStart -= parent->Offset;
                        parent = parent->Parent;
                    }
                    auto *r = new RSyntaxRange;
                    r->Kind = int16_t(style);
                    r->Offset = ns - (parent ? parentStart : 0);
                    r->Length = ne - ns;
                    r->Parent = parent;
                    if (style == SyntaxStyleFold)
                        r->Mark = new RSyntaxFoldMark;
                    auto &list = parent ? parent->Children : top;
                    // Matches come by start; one that does not keeps the order.
                    auto at = std::upper_bound(
                        list.begin(), list.end(), r->Offset,
                        [](Rint64 v, const RSyntaxRange *x) { return v < x->Offset; });
                    list.insert(at, r);
                    last = r;
                    lastStart = ns;
                }
            }
            return true;
        };
        syntaxwide::ForQueryRoots(cursor, ts_tree_root_node(block->Tree), from, to,
                                  syntaxwide::WideSplit::BrokenRootedFirst, run);
        ts_query_cursor_delete(cursor);
    }
    Probe(RefreshStep::Scanned);
    Rint64 repaintStart = 0;
    Rint64 repaintEnd = 0;
    {
        RWriteLocker lock(&Lock);
        if (Generation != generation) {
            // An edit moved the text meanwhile: its parse asks again.
            FreeRangeList(top);
            return;
        }
        // A range asked for meanwhile stays pending with what was scanned.
        const RMovingRanges::Range now = m_pending;
        if (now.start == a && now.end == b)
            m_pending = {0, 0};
        m_repaintStart = m_repaintEnd = 0;
        Merge(Ranges, top, nullptr, 0, a, b);
        FreeRangeList(top);
        repaintStart = m_repaintStart;
        repaintEnd = m_repaintEnd;
        ++Generation;
    }
    if (repaintEnd > repaintStart && m_repaint)
        m_repaint(repaintStart, repaintEnd);
}

void RSyntaxHighlighter::Merge(std::vector<RSyntaxRange *> &existing,
                               std::vector<RSyntaxRange *> &added, RSyntaxRange *parent,
                               Rint64 base, Rint64 a, Rint64 b)
{
    if (added.empty())
        return;
    // Start at the first existing range that does not end before the first
    // new one starts.
    size_t pos = size_t(std::max(RangeIndexAtOrBefore(existing, added.front()->Offset), 0));
    for (RSyntaxRange *n : added) {
        bool placed = false;
        while (pos < existing.size()) {
            RSyntaxRange *e = existing[pos];
            if (e->Offset == n->Offset && e->Length == n->Length) {
                // The same extent stays, with its cached column.
                Merge(e->Children, n->Children, e, base + e->Offset, a, b);
                FreeRange(n);
                ++pos;
                placed = true;
                break;
            }
            if (e->End() <= n->Offset) {
                ++pos;
                continue;
            }
            if (e->Offset >= n->End()) {
                n->Parent = parent;
                existing.insert(existing.begin() + long(pos), n);
                ++pos;
                WidenRepaint(base + n->Offset, base + n->End());
                placed = true;
                break;
            }
            const Rint64 es = base + e->Offset;
            const Rint64 ee = base + e->End();
            WidenRepaint(es, ee);
            if (es < a || ee > b)
                WidenDirty(es, ee);
            FreeRange(e);
            existing.erase(existing.begin() + long(pos));
        }
        if (!placed) {
            n->Parent = parent;
            existing.push_back(n);
            pos = existing.size();
            WidenRepaint(base + n->Offset, base + n->End());
        }
    }
    added.clear();
}

void RSyntaxHighlighter::OnEdit(RChangeKind kind, Rint64 start, Rint64 length)
{
    if (kind != RChangeKind::Delete && kind != RChangeKind::Insert)
        return;
    RWriteLocker lock(&Lock);
    ++Generation;
    if (kind == RChangeKind::Insert) {
        FollowInsert(Ranges, start, length);
        RMoveRule::AfterInsert(m_pending, kPendingRules, start, length);
    } else {
        FollowDelete(Ranges, start, length);
        bool gone = false; // the pending range has no removal rule
        RMoveRule::AfterDelete(m_pending, kPendingRules, start, length, &gone);
    }
}

int RSyntaxHighlighter::GetFoldColumns(Rint64 position, uint16_t *columns, int capacity,
                                       const IndentFn &indent)
{
    RReadLocker lock(&Lock);
    int count = 0;
    const std::vector<RSyntaxRange *> *level = &Ranges;
    Rint64 base = 0;
    while (count < capacity) {
        const int i = RangeIndexAtOrBefore(*level, position - base);
        if (i < 0)
            break;
        RSyntaxRange *r = (*level)[size_t(i)];
        const Rint64 s = base + r->Offset;
        if (position < s || position >= s + r->Length)
            break;
        if (r->Kind != SyntaxStyleFold || !r->Mark)
            break;
        if (r->Mark->Column < 0 || r->Mark->Generation != Generation) {
            r->Mark->Column = int16_t(indent ? std::clamp(indent(s), 0, 32767) : 0);
            r->Mark->Generation = Generation;
        }
        columns[count++] = uint16_t(r->Mark->Column);
        level = &r->Children;
        base = s;
    }
    return count;
}

RSyntaxRange *RSyntaxHighlighter::FindRangeAt(Rint64 position, Rint64 *absoluteStart)
{
    const std::vector<RSyntaxRange *> *level = &Ranges;
    Rint64 base = 0;
    RSyntaxRange *found = nullptr;
    for (;;) {
        const int i = RangeIndexAtOrBefore(*level, position - base);
        if (i < 0)
            break;
        found = (*level)[size_t(i)];
        base += found->Offset;
        level = &found->Children;
    }
    if (found && absoluteStart)
        *absoluteStart = base;
    return found;
}

int RSyntaxHighlighter::FindDefinition(int, Rint64, Rint64 *, Rint64 *)
{
    // No section of a syntax file feeds symbols yet, so nothing is named.
    return 0;
}
