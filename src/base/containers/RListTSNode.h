#pragma once
// Pointer list whose slots hold heap copies of tree-sitter nodes. Unlike
// RList it owns what its slots point to and frees the copies on Delete,
// Clear, DeleteLast, Remove and destruction.
#include "base/containers/RList.h"

#include <tree_sitter/api.h>

class RListTSNode : public RList
{
public:
    RListTSNode() = default;
    ~RListTSNode() override;

    void Delete(int Index) override;
    // Frees every node copy; the slot array and its capacity stay.
    void Clear() override;

    TSNode *Get(int Index) const { return static_cast<TSNode *>(Items[Index]); }
    void AppendCopy(const TSNode &Node);
    void DeleteLast();
    // Clear, then a fresh copy of every node of Other.
    void Assign(const RListTSNode &Other);

private:
    void FreeNodes();
};
