#pragma once
// Calls of built-in functions through their table rows.
class RCompile;
class RList;
class RValue;
struct RNode;

// Runs the built-in named by the call; false when the name is no built-in.
bool CallBuiltinFunction(RCompile *compile, RNode *call, RList *args, RValue *result);
