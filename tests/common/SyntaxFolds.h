#pragma once
// The fold ranges of a highlighter as the views' fold lists read them:
// (absolute start, length, depth), outer ranges before their children.
#include "syntax/RSyntaxHighlighter.h"

#include <tuple>
#include <vector>

using RFold = std::tuple<Rint64, Rint64, int>;

inline void CollectFolds(const std::vector<RSyntaxRange *> &list, Rint64 base, int depth,
                         std::vector<RFold> &out)
{
    for (const RSyntaxRange *r : list) {
        out.emplace_back(base + r->Offset, r->Length, depth);
        CollectFolds(r->Children, base + r->Offset, depth + 1, out);
    }
}

inline std::vector<RFold> FoldsOf(const RSyntaxHighlighter &highlighter)
{
    RReadLocker lock(&highlighter.Lock);
    std::vector<RFold> out;
    CollectFolds(highlighter.Ranges, 0, 0, out);
    return out;
}

// Whether a part of the document still waits for its ranges.
inline bool FoldsPending(const RSyntaxHighlighter &highlighter)
{
    const RMovingRanges::Range pending = highlighter.Pending();
    return pending.start < pending.end;
}
