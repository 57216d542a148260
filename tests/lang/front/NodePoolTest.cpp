/*
 * Tests the node pool of RCompile and the tree helpers MakeNode and AppendNode. The fixture makes
 * its RCompile current before each test, because MakeNode and AppendNode take no compile argument
 * yet AppendNode still reports into compile.Reports. Nodes come from compile.NewNode and are
 * chained through PoolNext from NodePoolFirst to NodePoolLast, which PoolSize walks.
 * MoveScannerToLine moves the scanner onto a chosen line, so a node built with no line-bearing
 * children takes that line. Clear(true) empties the chain at the end.
 */
#include "lang/front/RNode.h"
#include "lang/front/RScanner.h"
#include "lang/front/RTokens.h"
#include "lang/interp/RCompile.h"
#include "value/RValue.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Makes the compile current and puts the scanner on a line.
class NodePool : public ::testing::Test
{
protected:
    RCompile compile;

    void SetUp() override
    {
        SetCurrentCompile(&compile);
        ResetScanner();
    }
    // Clearing the current compile leaves no pointer to this fixture's compile once the fixture is
    // destroyed.
    void TearDown() override { SetCurrentCompile(nullptr); }

    void MoveScannerToLine(int line)
    {
        std::string breaks(static_cast<size_t>(line - 1), '\n');
        ResetScanner();
        void *buffer = ScannerStartText(breaks.data(), static_cast<int>(breaks.size()));
        YYSTYPE value;
        // The loop exists only to advance the line count; yylex returns 0 at end of input.
        while (yylex(&value) != 0) {
        }
        ScannerEndText(buffer);
        ASSERT_EQ(ScannerLine(), line);
    }

    // Builds a pooled node with only its kind and line set; the rest stays zero, as NewNode leaves
    // it.
    RNode *Leaf(int kind, int line)
    {
        RNode *node = compile.NewNode();
        node->Kind = kind;
        node->Line = static_cast<uint32_t>(line);
        return node;
    }

    // Counts every node the compile still holds by walking PoolNext, whether or not the node is
    // linked into a tree.
    int PoolSize() const
    {
        int n = 0;
        for (RNode *node = compile.NodePoolFirst; node; node = node->PoolNext)
            ++n;
        return n;
    }
};

// Returns a new[] copy of text, so a node gets a heap name it can own until Clear.
char *CopyName(const char *text)
{
    char *copy = new char[strlen(text) + 1];
    strcpy(copy, text);
    return copy;
}

} // namespace

// NewNode appends to the tail of the pool chain and returns a node whose kind, children and name
// are zero, Sixth included.
TEST_F(NodePool, NodesAreZeroedAndKeptInCreationOrder)
{
    RNode *a = compile.NewNode();
    RNode *b = compile.NewNode();
    EXPECT_EQ(compile.NodePoolFirst, a);
    EXPECT_EQ(compile.NodePoolLast, b);
    EXPECT_EQ(a->PoolNext, b);
    EXPECT_EQ(b->Kind, 0);
    EXPECT_EQ(b->Left, nullptr);
    EXPECT_EQ(b->Name, nullptr);
    EXPECT_EQ(b->Sixth, nullptr);
}

TEST_F(NodePool, NodeTakesTheEarliestLineOfItsChildren)
{
    MoveScannerToLine(6);
    RNode *first = Leaf(NODE_VARIABLE, 5);
    RNode *second = Leaf(NODE_CONSTANT, 3);
    second->Line |= NODE_BREAKPOINT; // flag bits do not take part
    RNode *sum = MakeNode(first, NODE_ADD, second);
    // A parent takes the smallest child line (5 and 3 give 3). LineNumber masks off flag bits such
    // as NODE_BREAKPOINT, and the flag is not passed up to the parent.
    EXPECT_EQ(sum->LineNumber(), 3);
    EXPECT_FALSE(sum->HasBreakpoint());

    // Null children and the empty-brackets marker are skipped.
    RNode *decl = MakeNode(EmptyBracketsMarker(), NODE_DECLARATOR, nullptr);
    // With only the marker and null as children, the line falls back to the scanner's line, 6.
    EXPECT_EQ(decl->LineNumber(), 6);
    EXPECT_EQ(decl->Left, EmptyBracketsMarker());

    // Unary minus keeps a null right operand.
    RNode *minus = MakeNode(first, NODE_SUB, nullptr);
    EXPECT_EQ(minus->Right, nullptr);
    // A single child still sets the line, here 5 from first.
    EXPECT_EQ(minus->LineNumber(), 5);
}

// Building a control node marks the children the debugger may stop on: both if branches, a loop
// body but not its condition, a case body but not a case label, and a statement list itself.
TEST_F(NodePool, StatementBitsMarkWhereTheDebuggerMayStop)
{
    RNode *thenPart = Leaf(NODE_ASSIGN, 1);
    RNode *elsePart = Leaf(NODE_ASSIGN, 1);
    MakeNode(thenPart, NODE_IF_BRANCHES, elsePart);
    EXPECT_TRUE(thenPart->IsStatement());
    EXPECT_TRUE(elsePart->IsStatement());

    RNode *condition = Leaf(NODE_LT, 1);
    RNode *body = Leaf(NODE_ASSIGN, 1);
    MakeNode(condition, NODE_WHILE, body);
    EXPECT_FALSE(condition->IsStatement());
    EXPECT_TRUE(body->IsStatement());

    RNode *label = Leaf(NODE_CASE, 1);
    MakeNode(label, NODE_CASE_LIST, nullptr);
    EXPECT_FALSE(label->IsStatement());
    RNode *caseBody = Leaf(NODE_BREAK, 1);
    MakeNode(caseBody, NODE_CASE_LIST, nullptr);
    EXPECT_TRUE(caseBody->IsStatement());

    RNode *list = MakeNode(nullptr, NODE_STATEMENTS, nullptr);
    EXPECT_TRUE(list->IsStatement());

    // Unrelated kinds mark nothing.
    RNode *operand = Leaf(NODE_VARIABLE, 1);
    MakeNode(operand, NODE_NOT, nullptr);
    EXPECT_FALSE(operand->IsStatement());
}

TEST_F(NodePool, AppendKeepsListOrderAndRefusesAMissingList)
{
    RNode *a = Leaf(NODE_VARIABLE, 1);
    RNode *b = Leaf(NODE_VARIABLE, 1);
    RNode *c = Leaf(NODE_VARIABLE, 1);
    // Lists are right-leaning chains of NODE_LIST cells, with Left holding the item and Right the
    // next cell. AppendNode returns the head it was given.
    RNode *list = MakeNode(a, NODE_LIST, nullptr);
    EXPECT_EQ(AppendNode(list, MakeNode(b, NODE_LIST, nullptr)), list);
    EXPECT_EQ(AppendNode(list, MakeNode(c, NODE_LIST, nullptr)), list);
    EXPECT_EQ(list->Left, a);
    EXPECT_EQ(list->Right->Left, b);
    EXPECT_EQ(list->Right->Right->Left, c);
    EXPECT_EQ(list->Right->Right->Right, nullptr);

    RNode *stray = Leaf(NODE_VARIABLE, 4);
    // A null list is treated as a syntax error: AppendNode returns null and reports at the stray
    // node's line, 4.
    EXPECT_EQ(AppendNode(nullptr, stray), nullptr);
    ASSERT_EQ(compile.Reports.size(), 1);
    EXPECT_EQ(compile.Reports[0].Text, QString("Syntax error. Misplaced comma?"));
    EXPECT_EQ(compile.Reports[0].Line, 4);
}

TEST_F(NodePool, ClearFreesEveryNodeWithItsNameAndValue)
{
    // Two parses append to the same pool; Clear frees both.
    for (int parse = 0; parse < 2; ++parse) {
        RNode *variable = Leaf(NODE_VARIABLE, 1);
        variable->Name = CopyName("x");
        RNode *constant = Leaf(NODE_CONSTANT, 1);
        constant->Value = new RValue;
        constant->Value->AllocArray(RV_STRING, 8, false);
        RNode *ternary = Leaf(NODE_TERNARY, 1);
        ternary->First = variable; // not owned
        RNode *attribute = Leaf(NODE_ATTRIBUTE, 1);
        attribute->Attribute()->AttrFlags = 0x20;
        attribute->Attribute()->AttrDisasm = 3;
        RNode *argument = Leaf(NODE_ARGUMENT, 1);
        argument->Name = CopyName("arg");
        argument->ArgFlags.ByReference = 1;
        MakeNode(variable, NODE_PROGRAM, nullptr);
    }
    // Twelve nodes: five leaves and one program node per parse, over two parses.
    EXPECT_EQ(PoolSize(), 12);
    // Clear(true) empties both ends of the chain together with the names and the string array that
    // the nodes hold.
    compile.Clear(true);
    EXPECT_EQ(compile.NodePoolFirst, nullptr);
    EXPECT_EQ(compile.NodePoolLast, nullptr);
    EXPECT_EQ(PoolSize(), 0);
}
