/*
 * Every slot points to a TSNode that AppendCopy allocated, and each removing path deletes that
 * copy before the slot goes. Assign copies the nodes afresh, so no two lists share one.
 */
#include "base/containers/RListTSNode.h"

RListTSNode::~RListTSNode()
{
    FreeNodes();
}

void RListTSNode::FreeNodes()
{
    for (int32_t i = 0; i < Count; ++i) {
        delete static_cast<TSNode *>(Items[i]);
        Items[i] = nullptr;
    }
}

void RListTSNode::Delete(int Index)
{
    // The index check runs before the copy is freed.
    if (Index >= 0 && Index < Count)
        delete static_cast<TSNode *>(Items[Index]);
    RList::Delete(Index);
}

void RListTSNode::Clear()
{
    FreeNodes();
    Count = 0;
}

void RListTSNode::AppendCopy(const TSNode &Node)
{
    TSNode *Copy = new TSNode(Node);
    // If growing throws, the copy is freed instead of leaked.
    try {
        Append(Copy);
    } catch (...) {
        delete Copy;
        throw;
    }
}

void RListTSNode::DeleteLast()
{
    if (Count > 0) {
        delete static_cast<TSNode *>(Items[Count - 1]);
        --Count;
    }
}

void RListTSNode::Assign(const RListTSNode &Other)
{
    // Without this test, Clear would free the very nodes about to be copied.
    if (&Other == this)
        return;
    Clear();
    for (int32_t i = 0; i < Other.Count; ++i)
        AppendCopy(*Other.Get(i));
}
