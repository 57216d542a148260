#pragma once
// Growable array of tree-sitter ranges with the growth rules of RList (first
// capacity 8): the included ranges of an injected language.
#include "base/containers/RValueList.h"

#include <tree_sitter/api.h>

class RListTSRange : public RValueList<TSRange, RListTSRange>
{
public:
    static constexpr const char *Unit = "RListTSRange";
    static constexpr int32_t FirstCapacity = 8;

    RListTSRange() = default;

    // After the stretch [From, To) of a document was parsed again: the
    // list's own ranges (those found there, in order) take the place of the
    // old ranges that touch it. Old ranges ending before From come first,
    // those starting at or after To follow; Old is sorted by position. The
    // array grows to exactly the new count when it must.
    void MergeWithOld(const TSRange *Old, int OldCount, uint32_t From, uint32_t To);
};
