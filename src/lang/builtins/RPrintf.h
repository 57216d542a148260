#pragma once
// The printf and scanf engines of the formatting built-ins: a C-style
// format string of one call argument checked against the arguments after it,
// printed one conversion at a time or scanned in one sscanf call.
class RCompile;
class RList;
class RValue;
struct RNode;

// Printf mode (input null): returns the text as a new[] buffer, zero
// terminated, that the caller delete[]s, and stores its byte count in
// length. Scanf mode: scans input into the variables after the format,
// stores the number of assigned items in length and returns null. Errors
// are raised through the compile at the call node.
char *FormatArgs(RCompile *compile, RNode *call, RList *args, int formatIndex, int *length,
                 const char *input);

// Type code an argument of a conversion is converted to: -300 for an
// unsupported length modifier, -1 for an unsupported conversion. The
// modifier is 0 (none), 'l', 'h', 'w' or 'L' (also for I64).
int ClassifyConversion(char conversion, char modifier);

// Prints one converted value with snprintf into out (room bytes, always
// terminated when room > 0); returns snprintf's result.
int FormatOneArg(RCompile *compile, RNode *call, int type, char *out, int room, const char *spec,
                 int starCount, const int *starValues, const RValue *value);

// sscanf of input with format into count targets (at most 30); 0 targets
// scan nothing and give 0.
int ScanArgs(RCompile *compile, RNode *call, const char *input, const char *format, int count,
             void *const *targets);
