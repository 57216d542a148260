#pragma once
// Syntax-tree nodes. Every node of a compile comes from that compile's pool
// (RCompile::NewNode) and lives until RCompile::Clear; nodes are never freed
// one by one and a tree is never copied.
#include <cstddef>
#include <cstdint>

class RValue;

// Node kinds; the numbers are fixed (9, 17-19, 25, 26 and 74-99 unused).
enum RNodeKind : int32_t {
    NODE_PROGRAM = 1,
    NODE_STATEMENTS = 2,
    NODE_FUNCTION_CALL = 3,
    NODE_LIST = 4,
    NODE_PRE_INC = 5,
    NODE_PRE_DEC = 6,
    NODE_POST_INC = 7,
    NODE_POST_DEC = 8,
    NODE_CONSTANT = 10,
    NODE_VARIABLE = 11,
    NODE_IF_BRANCHES = 12,
    NODE_FOR = 13,
    NODE_IF = 14,
    NODE_RETURN = 15,
    NODE_WHILE = 16,
    NODE_MUL = 20,
    NODE_MOD = 21,
    NODE_DIV = 22,
    NODE_ADD = 23,
    NODE_SUB = 24,
    NODE_NOT = 27,
    NODE_AND = 28,
    NODE_OR = 29,
    NODE_LT = 30,
    NODE_GT = 31,
    NODE_LE = 32,
    NODE_GE = 33,
    NODE_EQ = 34,
    NODE_NE = 35,
    NODE_ASSIGN = 36,
    NODE_BREAK = 37,
    NODE_DECLARATION = 38,
    NODE_B_AND = 39,
    NODE_B_OR = 40,
    NODE_B_XOR = 41,
    NODE_B_NOT = 42,
    NODE_SHIFT_L = 43,
    NODE_SHIFT_R = 44,
    NODE_SIZEOF = 45,
    NODE_TERNARY = 46,
    NODE_CAST = 47,
    NODE_DECLARATOR_LIST = 48,
    NODE_DECLARATOR = 49,
    NODE_TYPE_NAME = 50,
    NODE_TYPE_SPECIFIER = 51,
    NODE_TYPEDEF = 52,
    NODE_TYPEDEF_LIST = 53,
    NODE_TYPEDEF_DECLARATOR = 54,
    NODE_DO_WHILE = 55,
    NODE_ENUM = 56,
    NODE_ENUMERATOR = 57,
    NODE_FUNCTION = 58,
    NODE_ARGUMENT_LIST = 59,
    NODE_ARGUMENT = 60,
    NODE_CONTINUE = 61,
    NODE_SWITCH = 62,
    NODE_CASE = 63,
    NODE_CASE_LIST = 64,
    NODE_DEFAULT = 65,
    NODE_EXISTS = 66,
    NODE_STARTOF = 67,
    NODE_PARENTOF = 68,
    NODE_ATTRIBUTE_LIST = 69,
    NODE_ATTRIBUTE = 70,
    NODE_THIS = 71,
    NODE_FUNCTION_EXISTS = 72,
    NODE_LINKED_FUNCTION = 73,
    NODE_STRUCT = 100,
    NODE_UNION = 101,
};

// Bits of RNode::Line.
enum : uint32_t {
    NODE_LINE_MASK = 0x1FFFFFFFu, // 1-based line of the preprocessed text
    NODE_BREAKPOINT = 0x20000000u,
    NODE_STATEMENT = 0x40000000u, // the debugger stops only here
};

// Two int16 flags that NODE_ARGUMENT keeps in its third slot.
struct RArgumentFlags
{
    int16_t ByReference;
    int16_t IsArray;
};

struct RNodeAttribute;

struct RNode
{
    int32_t Kind;
    uint32_t Line;
    int32_t Op; // assignment operator, '=' of an initialised declarator, specifier code
    RNode *Left;
    RNode *Right;
    union {
        char *Name;    // owned name copy (kinds that carry a name)
        RValue *Value; // owned value of NODE_CONSTANT
        RNode *First;  // NODE_TERNARY condition, NODE_FOR header initialisation
    };
    union {
        RNode *Third;
        RArgumentFlags ArgFlags; // NODE_ARGUMENT
    };
    RNode *Fourth;
    union {
        RNode *Fifth;
        void *NativeAddress; // NODE_LINKED_FUNCTION
    };
    // NODE_VARIABLE: the cached top-level variable; NODE_FUNCTION_CALL: the
    // built-in entry; NODE_TYPE_NAME: the type index plus one.
    RNode *Sixth;
    RNode *PoolNext; // next node of the pool, in order of creation

    int LineNumber() const { return static_cast<int>(Line & NODE_LINE_MASK); }
    bool IsStatement() const { return (Line & NODE_STATEMENT) != 0; }
    bool HasBreakpoint() const { return (Line & NODE_BREAKPOINT) != 0; }
    // Whether the kind owns the text in Name.
    static bool KindOwnsName(int kind);

    // NODE_ATTRIBUTE keeps its record in place of Name and the slots after it.
    RNodeAttribute *Attribute();
    const RNodeAttribute *Attribute() const;
};

// The attribute record of a NODE_ATTRIBUTE (zero unless set).
struct RNodeAttribute
{
    uint64_t AttrFlags;
    int16_t AttrRead;
    int16_t AttrWrite;
    int16_t AttrSize;
    int16_t AttrPos;
    int16_t AttrHidden;
    uint32_t AttrFgColor;
    uint32_t AttrBgColor;
    int32_t AttrComment;
    int32_t AttrName;
    int32_t AttrDisasm;
};

static_assert(offsetof(RNode, PoolNext) - offsetof(RNode, Name) >= sizeof(RNodeAttribute),
              "the attribute record must fit from Name to Sixth");

inline RNodeAttribute *RNode::Attribute()
{
    return reinterpret_cast<RNodeAttribute *>(&Name);
}

inline const RNodeAttribute *RNode::Attribute() const
{
    return reinterpret_cast<const RNodeAttribute *>(&Name);
}

// The -1 marker of a child slot: empty brackets ([] of a declarator, a
// typedef declarator or a function result). Not a node.
inline RNode *EmptyBracketsMarker()
{
    return reinterpret_cast<RNode *>(static_cast<intptr_t>(-1));
}

// A child slot that holds a node (neither null nor the -1 marker).
inline bool IsChildNode(const RNode *node)
{
    return node && node != reinterpret_cast<const RNode *>(static_cast<intptr_t>(-1));
}

// Takes a pool node of the current compile with two children; line and
// statement bits by the rules below.
RNode *MakeNode(RNode *left, int kind, RNode *right);
// Appends node to the list chained through Right; a null list reports
// "Syntax error. Misplaced comma?" at node and gives null.
RNode *AppendNode(RNode *list, RNode *node);
// Forgets the list ends AppendNode keeps so that appending does not walk
// the list; called when a parse starts and ends.
void ForgetListTails();
// Takes a pool node of the current compile at the scanner's line.
RNode *NewPoolNode(int kind);
// Line rule: the node takes the smaller of its line and the child's.
void TakeChildLine(RNode *node, const RNode *child);
// Marks the statement start bit on a node (nothing for null).
void MarkStatement(RNode *node);
