#pragma once
// Records of user functions and attribute functions kept by a compile.
#include <cstdint>

struct RNode;
class RValue;
class RCompile;

#include <QString>

// "read", "write", "name", "comment" for kinds 0 to 3, else empty.
QString CustomFunctionKindName(int kind);

// A user function: its first declaration, which takes the body of a later
// definition.
struct RUserFunction
{
    RNode *Node = nullptr;       // NODE_FUNCTION or NODE_LINKED_FUNCTION
    RNode *Expression = nullptr; // an attribute expression run as a function
    int32_t Kind = 0;
    int32_t Failed = 0;
};

// An entry of the attribute functions: a user function by name,
// "__expression" for an attribute's own value, "__internal" for a fixed size.
struct RAttributeFunction
{
    char *Name = nullptr;       // owned
    RValue *Constant = nullptr; // owned, "__internal"
    RNode *Expression = nullptr;
    int32_t Failed = 0;
    // The attribute that first named the function, for the report when no
    // function of that name is defined.
    RNode *NamedBy = nullptr;
    const char *NamedByWord = nullptr;
};

// The table of built-in functions answers by name; until it is installed no
// name is a built-in.
using RBuiltinLookup = bool (*)(const char *name);
void InstallBuiltinLookup(RBuiltinLookup lookup);
bool IsBuiltinFunctionName(const char *name);

class RList;
// Calls of functions the interpreter does not know itself (the built-ins,
// user functions): true when handled, with the result stored.
using RBuiltinCallHandler = bool (*)(RCompile *compile, RNode *call, RList *arguments,
                                     RValue *result);
void InstallBuiltinCallHandler(RBuiltinCallHandler handler);
RBuiltinCallHandler BuiltinCallHandler();

// Predefined constants by name: true with the value and its type index.
using RBuiltinConstantLookup = bool (*)(const char *name, RValue *value, int *typeIndex);
void InstallBuiltinConstantLookup(RBuiltinConstantLookup lookup);
// The installed lookup; null before the built-in table is installed.
RBuiltinConstantLookup BuiltinConstantLookup();

class RQuickList;
struct RVariable;
// One entry of a compile's call stack.
struct RStackFrame
{
    RQuickList *Locals;
    RNode *Call;       // NODE_FUNCTION_CALL, NODE_DECLARATOR or NODE_STRUCT
    RNode *Parameters; // NODE_ARGUMENT_LIST chain or null
    RVariable *StructVariable;
};
