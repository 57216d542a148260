// String conversion and character built-ins: numbers and text, character
// sets, UTF-8 and UTF-16, case and classes of single characters.
#include "lang/builtins/RBuiltinHandlers.h"

void AddStringConvBuiltins(RBuiltinHandlerMap &map) {}
