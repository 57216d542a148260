// String and memory built-ins: length, copy, concatenation, comparison,
// search, slicing and the memory functions on byte and 16-bit arrays.
#include "lang/builtins/RBuiltinHandlers.h"

void AddStringBuiltins(RBuiltinHandlerMap &map) {}
