#pragma once
// A tree that ends in an unfinished piece (a block cut inside a function)
// keeps its long lists unbalanced: the runtime's query cursor then costs a
// list's length at every node below it, seconds for one query. So a wide
// node, or one holding a wide child in the range, is queried child by
// child; only patterns rooted at such a node, or spanning its children, are
// left out. Small trees run whole.
#include <algorithm>
#include <cstdint>
#include <tree_sitter/api.h>

namespace syntaxwide {

// Lists of at least this many children are run child by child.
constexpr uint32_t kWideNode = 256;

// Calls f(child) for each child of node that meets [from, to), in order,
// until f returns false; false when it did.
template<typename F> bool ForChildrenInRange(TSNode node, uint32_t from, uint32_t to, F &&f)
{
    TSTreeCursor walk = ts_tree_cursor_new(node);
    bool more = ts_tree_cursor_goto_first_child_for_byte(&walk, from) >= 0;
    bool going = true;
    for (; more && going; more = ts_tree_cursor_goto_next_sibling(&walk)) {
        const TSNode child = ts_tree_cursor_current_node(&walk);
        if (ts_node_start_byte(child) >= std::max(to, from + 1))
            break;
        going = f(child);
    }
    ts_tree_cursor_delete(&walk);
    return going;
}

// How wide nodes are split: every one (colours: a window whose last piece
// the runtime closes without an error mark is as costly to query whole,
// about fourteen times a split paint of a 1 MB window), or only those
// holding a parse error, with their own patterns run before or after their
// children so that matches come in the order one query over the tree gives
// them (one-node patterns as the node is entered, patterns over its
// children once they are done).
enum class WideSplit { All, BrokenRootedFirst, BrokenRootedLast };

// Calls run(root, rooted) for each node to query over [from, to), in
// document order, until run returns false; false when it did. A whole list
// stays balanced and cheap, so only the broken ones need splitting; such a
// node is also run with rooted set and the cursor's range cut to its first
// byte, for the patterns on the list itself (its fold, its brace pair): run
// keeps only matches capturing that node.
template<typename F>
bool ForQueryRoots(TSQueryCursor *cursor, TSNode node, uint32_t from, uint32_t to, WideSplit mode,
                   F &run)
{
    auto wide = [mode](TSNode n) {
        return ts_node_child_count(n) >= kWideNode &&
               (mode == WideSplit::All || ts_node_has_error(n));
    };
    bool split = wide(node);
    if (!split)
        ForChildrenInRange(node, from, to, [&](TSNode child) {
            split = wide(child);
            return !split;
        });
    if (!split)
        return run(node, false);
    const uint32_t start = ts_node_start_byte(node);
    const bool rooted =
        mode != WideSplit::All && wide(node) && start >= from && start < std::max(to, from + 1);
    auto runRooted = [&]() {
        ts_query_cursor_set_byte_range(cursor, start, start + 1);
        const bool going = run(node, true);
        ts_query_cursor_set_byte_range(cursor, from, to);
        return going;
    };
    if (rooted && mode == WideSplit::BrokenRootedFirst && !runRooted())
        return false;
    if (!ForChildrenInRange(node, from, to, [&](TSNode child) {
            return ForQueryRoots(cursor, child, from, to, mode, run);
        }))
        return false;
    return !(rooted && mode == WideSplit::BrokenRootedLast) || runRooted();
}

// Whether the match captures node (a match of a pattern rooted there).
inline bool CapturesNode(const TSQueryMatch &match, TSNode node)
{
    for (uint16_t i = 0; i < match.capture_count; ++i)
        if (ts_node_eq(match.captures[i].node, node))
            return true;
    return false;
}

} // namespace syntaxwide
