// Enum text, file names, formatted strings and regular expressions.
#include "lang/builtins/RBuiltinHandlers.h"

void AddTextBuiltins(RBuiltinHandlerMap &) {}
