#pragma once
// Calls of built-in functions through their table rows.
#include <string_view>
#include <unordered_map>

class RCompile;
class RList;
class RValue;
struct RNode;

// One built-in's code: the evaluated arguments in, the result out. Errors
// are raised through the compile object.
using RBuiltinHandler = RValue (*)(RCompile *c, RNode *call, RList *args);
using RBuiltinHandlerMap = std::unordered_map<std::string_view, RBuiltinHandler>;

// Each group of built-ins adds its handlers by name; RBuiltinDispatch.cpp
// calls every adder once.
void AddPositionBuiltins(RBuiltinHandlerMap &map);
void AddDataBuiltins(RBuiltinHandlerMap &map);
void AddFileBuiltins(RBuiltinHandlerMap &map);
void AddToolBuiltins(RBuiltinHandlerMap &map);
void AddFindBuiltins(RBuiltinHandlerMap &map);
void AddExchangeBuiltins(RBuiltinHandlerMap &map);
void AddDateBuiltins(RBuiltinHandlerMap &map);
void AddTextBuiltins(RBuiltinHandlerMap &map);
void AddMathBuiltins(RBuiltinHandlerMap &map);
void AddStringBuiltins(RBuiltinHandlerMap &map);
void AddStringConvBuiltins(RBuiltinHandlerMap &map);
void AddHighlightBuiltins(RBuiltinHandlerMap &map);
void AddEnvBuiltins(RBuiltinHandlerMap &map);
void AddStateBuiltins(RBuiltinHandlerMap &map);
void AddQueryBuiltins(RBuiltinHandlerMap &map);
void AddDialogBuiltins(RBuiltinHandlerMap &map);
void AddDocumentBuiltins(RBuiltinHandlerMap &map);
void AddEditorBuiltins(RBuiltinHandlerMap &map);
void AddOutputBuiltins(RBuiltinHandlerMap &map);
void AddControlBuiltins(RBuiltinHandlerMap &map);
void AddStyleBuiltins(RBuiltinHandlerMap &map);

// Runs the built-in named by the call; false when the name is no built-in.
bool CallBuiltinFunction(RCompile *compile, RNode *call, RList *args, RValue *result);
