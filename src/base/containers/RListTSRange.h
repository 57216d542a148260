#pragma once
// Growable array of tree-sitter ranges; capacity doubles from 8.
#include "base/containers/RValueList.h"

#include <tree_sitter/api.h>

// IndexOf does not apply: ranges have no equality.
class RListTSRange : public RValueList<TSRange, RListTSRange>
{
public:
    static constexpr const char *Unit = "RListTSRange";
    static constexpr int32_t FirstCapacity = 8;

    // After the bytes From..To were parsed again: this list's ranges replace
    // the old ranges that touch [From, To); old ranges wholly before or after
    // are kept around them. Old must not be this list's own array.
    void MergeWithOld(const TSRange *Old, int OldCount, uint32_t From, uint32_t To);
};
