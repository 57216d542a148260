#pragma once
// The table of built-in functions and the predefined constants of the
// language, and the handlers behind them.
#include <cstdint>

class RCompile;
class RList;
class RValue;
struct RNode;

enum : int {
    BUILTIN_FUNCTION_COUNT = 390,
    BUILTIN_CONSTANT_COUNT = 239,
};

// Categories of the Functions panel.
enum : int32_t {
    BUILTIN_INTERFACE = 0,
    BUILTIN_IO = 1,
    BUILTIN_MATH = 2,
    BUILTIN_STRING = 3,
    BUILTIN_TOOLS = 4,
};

// One built-in function. Flag 1: a call makes the size of the struct being
// declared depend on data.
struct RBuiltinFunction
{
    const char *Name;
    int32_t Category;
    int32_t Flag;
};

// One predefined constant: type index 4 (int) or 9 (double).
struct RBuiltinConstant
{
    const char *Name;
    int32_t Type;
    int32_t Value;
    double RealValue;
};

extern const RBuiltinFunction BuiltinFunctions[BUILTIN_FUNCTION_COUNT];
extern const RBuiltinConstant BuiltinConstants[BUILTIN_CONSTANT_COUNT];

// Rows by name (case-sensitive), null when none.
const RBuiltinFunction *FindBuiltinFunction(const char *name);
const RBuiltinConstant *FindBuiltinConstant(const char *name);

// Installs the table's name lookup, constant lookup and call handler in the
// interpreter. Safe to call more than once.
void InstallLanguageBuiltins();
