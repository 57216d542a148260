#include "lang/front/RNode.h"
#include "lang/front/RParseHost.h"
#include "lang/front/RScanner.h"
#include <unordered_map>

bool RNode::KindOwnsName(int kind)
{
    switch (kind) {
    case NODE_FUNCTION_CALL:
    case NODE_VARIABLE:
    case NODE_DECLARATOR:
    case NODE_TYPE_NAME:
    case NODE_TYPEDEF_DECLARATOR:
    case NODE_ENUM:
    case NODE_ENUMERATOR:
    case NODE_FUNCTION:
    case NODE_ARGUMENT:
    case NODE_FUNCTION_EXISTS:
    case NODE_LINKED_FUNCTION:
    case NODE_STRUCT:
    case NODE_UNION:
        return true;
    default:
        return false;
    }
}

void TakeChildLine(RNode *node, const RNode *child)
{
    if (!IsChildNode(child))
        return;
    uint32_t childLine = child->Line & NODE_LINE_MASK;
    if (childLine < (node->Line & NODE_LINE_MASK))
        node->Line = (node->Line & ~NODE_LINE_MASK) | childLine;
}

void MarkStatement(RNode *node)
{
    if (IsChildNode(node))
        node->Line |= NODE_STATEMENT;
}

RNode *NewPoolNode(int kind)
{
    RNode *node = GetCurrentCompile()->NewNode();
    node->Kind = kind;
    node->Line = static_cast<uint32_t>(ScannerLine()) & NODE_LINE_MASK;
    return node;
}

RNode *MakeNode(RNode *left, int kind, RNode *right)
{
    RNode *node = NewPoolNode(kind);
    node->Left = left;
    node->Right = right;
    // A rule may be reduced with the look-ahead already on a later line:
    // the node starts where its earliest child starts.
    TakeChildLine(node, left);
    TakeChildLine(node, right);

    switch (kind) {
    case NODE_STATEMENTS:
        MarkStatement(node);
        break;
    case NODE_IF_BRANCHES:
        MarkStatement(left);
        MarkStatement(right);
        break;
    case NODE_WHILE:
    case NODE_DO_WHILE:
        MarkStatement(right);
        break;
    case NODE_FOR:
        MarkStatement(left);
        break;
    case NODE_CASE_LIST:
        if (IsChildNode(left) && left->Kind != NODE_CASE && left->Kind != NODE_DEFAULT)
            MarkStatement(left);
        break;
    default:
        break;
    }
    return node;
}

namespace {
// The last element of each list the parse is building, by its first, so
// that a long statement list grows in linear time. Parses run one at a
// time (see RScanner.h).
std::unordered_map<const RNode *, RNode *> sListTails;
} // namespace

void ForgetListTails()
{
    std::unordered_map<const RNode *, RNode *>().swap(sListTails);
}

RNode *AppendNode(RNode *list, RNode *node)
{
    if (!list) {
        return GetCurrentCompile()->ReportNodeError(node, "Syntax error. Misplaced comma?");
    }
    auto known = sListTails.find(list);
    RNode *last = known != sListTails.end() ? known->second : list;
    while (last->Right)
        last = last->Right;
    last->Right = node;
    while (last->Right)
        last = last->Right;
    if (known != sListTails.end())
        known->second = last;
    else
        sListTails.emplace(list, last);
    return list;
}
