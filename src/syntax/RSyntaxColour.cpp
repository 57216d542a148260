// Colours of a painted range, the braces around the caret and the node
// around the selection, answered from whatever trees the blocks hold now.
#include "base/streams/RColor.h"
#include "config/records/RSyntax.h"
#include "syntax/RSyntaxParseState.h"
#include "syntax/RSyntaxQuery.h"
#include "syntax/RSyntaxWideNodes.h"
#include "syntax/RTheme.h"

#include "base/threads/RReadWriteLock.h"
#include <algorithm>
#include <vector>

namespace {

// Copies the child list under the block's read lock so callers recurse into children after that
// lock is released.
std::vector<RSyntaxBlock *> ChildBlocksOf(RSyntaxBlock *block)
{
    RReadLocker lock(&block->Lock);
    return block->Children;
}

} // namespace

int RSyntaxParseState::ColourRange(Rint64 start, Rint64 length, const uint8_t *bytes,
                                   RColor *colours)
{
    RSyntax *row = Syntax;
    // A non-zero Load() result returns -1 before any colour is written.
    if (!row || row->Load() != 0)
        return -1;
    // Held while the block is looked up and coloured, keeping the block list stable.
    std::lock_guard<std::recursive_mutex> guard(BlocksMutex);
    RSyntaxBlock *block = GetBlockAt(GetBlock(start, length));
    if (!block)
        return -1;
    return ColourBlock(block, start, length, bytes, colours);
}

int RSyntaxParseState::ColourBlock(RSyntaxBlock *block, Rint64 start, Rint64 length,
                                   const uint8_t *bytes, RColor *colours)
{
    RSyntax *row = block->Syntax;
    if (!row)
        return -1;
    row->Load();
    {
        RReadLocker rowLock(row->GetLock());
        RSyntaxQuery *q = row->GetQuery(RSyntax::Highlights);
        if (!q || !q->Query)
            return -1;
        RReadLocker blockLock(&block->Lock);
        if (!block->Tree)
            return -1;
        const Rint64 bs = block->Start.load();
        const Rint64 end = start + length;
        // Query bounds are relative to the block and clamped at 0: block at 100, start 90, length
        // 30 gives from 0, to 20.
        const uint32_t from = uint32_t(std::max<Rint64>(start - bs, 0));
        const uint32_t to = uint32_t(std::max<Rint64>(end - bs, 0));
        TSQueryCursor *cursor = ts_query_cursor_new();
        ts_query_cursor_set_byte_range(cursor, from, to);
        const RTheme &theme = RTheme::Current();
        // Predicates are judged once per match: a match's captures arrive
        // interleaved with other matches', so the answers are kept by id.
        std::vector<std::pair<uint32_t, bool>> judged;
        auto paint = [&](TSNode node, bool) {
            judged.clear(); // match ids restart with each run
            ts_query_cursor_exec(cursor, q->Query, node);
            TSQueryMatch match;
            uint32_t captureIndex = 0;
            while (ts_query_cursor_next_capture(cursor, &match, &captureIndex)) {
                const TSQueryCapture &capture = match.captures[captureIndex];
                // Captures without a style (negative) are skipped before any predicate work.
                const int style = q->GetCaptureStyle(int(capture.index));
                if (style < 0)
                    continue;
                if (q->HasPredicates(match.pattern_index)) {
                    auto it = std::find_if(judged.begin(), judged.end(),
                                           [&](const auto &j) { return j.first == match.id; });
                    bool ok;
                    if (it != judged.end()) {
                        ok = it->second;
                    } else {
                        ok = q->EvaluatePredicates(match.pattern_index, match, bytes, start, end,
                                                   bs, block->Encoding);
                        // The cache holds at most 65 entries, dropping the oldest; a match whose
                        // entry was dropped is simply judged again.
                        if (judged.size() > 64)
                            judged.erase(judged.begin());
                        judged.emplace_back(match.id, ok);
                    }
                    if (!ok)
                        continue;
                }
                // The capture is clipped to the painted range: node [95,130) in a block at 0 with
                // start 100, length 20 paints 100..119, indexes 0..19.
                const Rint64 s = std::max(bs + Rint64(ts_node_start_byte(capture.node)), start);
                const Rint64 e = std::min(bs + Rint64(ts_node_end_byte(capture.node)), end);
                if (e <= s)
                    continue;
                bool bold = false;
                RColor pair = theme.GetStyleColour(style, &bold);
                // Bold is carried in bit 24 of the foreground; a foreground of -1 gets no bit.
                if (bold && pair.fore != -1)
                    pair.fore |= 1 << 24;
                for (Rint64 i = s; i < e; ++i)
                    RColor::ResolveTheme(colours[i - start], pair);
            }
            return true;
        };
        syntaxwide::ForQueryRoots(cursor, ts_tree_root_node(block->Tree), from, to,
                                  syntaxwide::WideSplit::All, paint);
        ts_query_cursor_delete(cursor);
    }
    // Children are coloured after the parent's locks are released, so their captures are applied
    // after the host's for the same bytes.
    for (RSyntaxBlock *child : ChildBlocksOf(block))
        ColourBlock(child, start, length, bytes, colours);
    // 0 even when a child returned -1; that child's bytes keep what the parent painted.
    return 0;
}

int RSyntaxParseState::FindMatchingBraces(Rint64 position, Rint64 *openStart, Rint64 *openLength,
                                          Rint64 *closeStart, Rint64 *closeLength, int *inside)
{
    *openLength = 0;
    if (!Syntax)
        return -1;
    std::lock_guard<std::recursive_mutex> guard(BlocksMutex);
    // The block covering the single byte at position.
    RSyntaxBlock *block = GetBlockAt(GetBlock(position, 1));
    if (!block)
        return -1;
    return MatchBlockBraces(block, position, openStart, openLength, closeStart, closeLength,
                            inside);
}

int RSyntaxParseState::MatchBlockBraces(RSyntaxBlock *block, Rint64 P, Rint64 *OS, Rint64 *OL,
                                        Rint64 *CS, Rint64 *CL, int *inside)
{
    *OS = *OL = *CS = *CL = 0;
    if (inside)
        *inside = 0;
    RSyntax *row = block->Syntax;
    if (!row)
        return -1;
    // The row loads before any block lock is held (the lock order puts the
    // row's lock first).
    row->Load();
    bool onBrace = false;
    {
        RReadLocker rowLock(row->GetLock());
        RSyntaxQuery *q = row->GetQuery(RSyntax::Match);
        RReadLocker blockLock(&block->Lock);
        if (!block->Tree || !q || !q->Query)
            return -1;
        const Rint64 bs = block->Start.load();
        TSQueryCursor *cursor = ts_query_cursor_new();
        // The window is one byte on each side: caret 50 in a block at 0 gives bytes [49,51), so
        // braces just before or after the caret are found; P 0 starts at 0.
        const uint32_t from = uint32_t(std::max<Rint64>(P == 0 ? 0 : P - 1 - bs, 0));
        const uint32_t to = uint32_t(std::max<Rint64>(P + 1 - bs, 0));
        ts_query_cursor_set_byte_range(cursor, from, to);
        bool have = false;
        auto run = [&](TSNode root, bool rooted) {
            ts_query_cursor_exec(cursor, q->Query, root);
            TSQueryMatch match;
            while (ts_query_cursor_next_match(cursor, &match)) {
                // A match without captures stops reading this root's matches and returns false.
                if (match.capture_count == 0)
                    return false;
                if (rooted && !syntaxwide::CapturesNode(match, root))
                    continue;
                // Only three-capture matches whose first capture has the match style count;
                // capture 1 is the opening brace, capture 2 the closing one.
                if (match.capture_count != 3 ||
                    q->GetCaptureStyle(int(match.captures[0].index)) != SyntaxStyleMatch)
                    continue;
                const Rint64 G = bs + ts_node_start_byte(match.captures[1].node);
                const Rint64 J = bs + ts_node_end_byte(match.captures[1].node);
                const Rint64 R = bs + ts_node_start_byte(match.captures[2].node);
                const Rint64 X = bs + ts_node_end_byte(match.captures[2].node);
                // The caret must lie from the opening brace's start to the closing brace's end,
                // both ends included.
                if (!(G <= P && P <= X))
                    continue;
                // The first enclosing pair is kept, but a pair with a brace starting at the caret
                // replaces it.
                if (!have || P == G || P == R) {
                    *OS = G;
                    *OL = J - G;
                    *CS = R;
                    *CL = X - R;
                    have = true;
                }
                // Reading stops after an enclosing pair unless the caret sits at its closing end,
                // where a following pair may start.
                if (X != P)
                    return false;
            }
            return true;
        };
        syntaxwide::ForQueryRoots(cursor, ts_tree_root_node(block->Tree), from, to,
                                  syntaxwide::WideSplit::BrokenRootedLast, run);
        ts_query_cursor_delete(cursor);
        if (have) {
            // Touching either brace, ends included; open at 10 and close at 40, each 1 long, with
            // caret 25 is inside, not on a brace.
            onBrace = (P >= *OS && P <= *OS + *OL) || (P >= *CS && P <= *CS + *CL);
            // An enclosing pair not touched by the caret sets inside to 1 for callers that ask,
            // and for callers passing null drops the pair by setting OL 0.
            if (!onBrace) {
                if (inside)
                    *inside = 1;
                else
                    *OL = 0;
            }
        }
    }
    for (RSyntaxBlock *child : ChildBlocksOf(block)) {
        Rint64 os = 0, ol = 0, cs = 0, cl = 0;
        int childInside = 0;
        // Children get their own flag whenever the caller asked for one.
        int *pass = inside && !onBrace ? &childInside : nullptr;
        if (inside && onBrace)
            pass = &childInside;
        // Children that fail or report no pair are ignored.
        if (MatchBlockBraces(child, P, &os, &ol, &cs, &cl, pass) != 0 || ol == 0)
            continue;
        // A child pair replaces the current one when there is none or it lies inside it, so the
        // innermost wins: parent 10..41, child open 20 and close ending 31 replaces it.
        if (*OL == 0 || (os >= *OS && cs + cl <= *CS + *CL)) {
            *OS = os;
            *OL = ol;
            *CS = cs;
            *CL = cl;
            if (inside)
                *inside = childInside;
        }
    }
    return 0;
}

int RSyntaxParseState::ExpandSelection(Rint64 start, Rint64 length, Rint64 *newStart,
                                       Rint64 *newLength)
{
    std::lock_guard<std::recursive_mutex> guard(BlocksMutex);
    RSyntaxBlock *block = GetBlockAt(GetBlock(start, length));
    if (!block)
        return -1;
    return SelectBlockNode(block, start, length, newStart, newLength);
}

int RSyntaxParseState::SelectBlockNode(RSyntaxBlock *block, Rint64 P, Rint64 L, Rint64 *newStart,
                                       Rint64 *newLength)
{
    bool found = false;
    Rint64 fs = 0;
    Rint64 fe = 0;
    {
        RReadLocker lock(&block->Lock);
        if (!block->Tree)
            return -1;
        const Rint64 bs = block->Start.load();
        // Walks the tree depth first toward the selection, recording each node that strictly
        // contains it; deeper nodes come later, so the innermost wins.
        TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(block->Tree));
        bool done = false;
        auto nextSibling = [&]() {
            while (!ts_tree_cursor_goto_next_sibling(&cursor))
                if (!ts_tree_cursor_goto_parent(&cursor)) {
                    done = true;
                    return;
                }
        };
        while (!done) {
            const TSNode node = ts_tree_cursor_current_node(&cursor);
            const Rint64 s = bs + ts_node_start_byte(node);
            const Rint64 e = bs + ts_node_end_byte(node);
            // A node ending before the selection is passed over via the next sibling, climbing to
            // parents as needed.
            if (e < P) {
                nextSibling();
            } else if (s > P + L) {
                break;
            } else if (!(s <= P && e >= P + L)) {
                nextSibling();
            } else {
                // A node equal to the selection or one byte long is not recorded; selection 20..25
                // inside node 18..30 records 18..30.
                if ((s < P || e > P + L) && e - s > 1) {
                    found = true;
                    fs = s;
                    fe = e;
                }
                // Straight to the first child reaching P: a long list is
                // not walked from its start.
                const uint32_t goal = uint32_t(std::max<Rint64>(P - 1 - bs, 0));
                // At the block start the first child is taken; otherwise the cursor goes to the
                // first child ending after byte P-1 (block-relative), which can still touch P.
                // With no child it moves on.
                if (P - bs <= 0 ? !ts_tree_cursor_goto_first_child(&cursor)
                                : ts_tree_cursor_goto_first_child_for_byte(&cursor, goal) < 0)
                    nextSibling();
            }
        }
        ts_tree_cursor_delete(&cursor);
    }
    for (RSyntaxBlock *child : ChildBlocksOf(block)) {
        Rint64 cs = 0;
        Rint64 cl = 0;
        // Only a child result of 1, a node found, counts.
        if (SelectBlockNode(child, P, L, &cs, &cl) != 1)
            continue;
        // A child node inside the current one replaces it, giving the innermost enclosing node
        // across blocks.
        if (!found || (cs >= fs && cs + cl <= fe)) {
            found = true;
            fs = cs;
            fe = cs + cl;
        }
    }
    if (found) {
        *newStart = fs;
        *newLength = fe - fs;
    }
    // 1 with a node, 0 without; -1 only when this block has no tree, and then its children are not
    // searched.
    return found ? 1 : 0;
}
