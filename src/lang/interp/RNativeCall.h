#pragma once
// Calls into native libraries named by #link blocks: loading them on first
// use, resolving their symbols and the x86-64 System V call thunk.
#include <QString>
#include <cstdint>

class RCompile;
class RList;
class RValue;
struct RNode;
struct RUserFunction;

// Places count machine words by the System V rules (kind 8 or 9 in the low
// 32 bits: xmm0..xmm7, else rdi, rsi, rdx, rcx, r8, r9; the rest on the
// stack in argument order), calls address and returns rax; the 64 bits of
// xmm0 go to floatResult.
extern "C" int64_t CallNativeFunction(void *address, int64_t count, const uint64_t *values,
                                      double *floatResult, const uint64_t *kinds);

// A call of a prototype of a #link block: permission, argument marshalling,
// the native call and the result by the prototype's return type.
RValue CallLinkedFunction(RCompile *compile, RNode *call, RList *args, RUserFunction *function);

// The address of name in the library of the #link block covering line,
// loading the library when needed. Null with *error set ("" when no block
// covers the line or the symbol is missing, the load message otherwise).
void *ResolveLinkedFunction(RCompile *compile, int line, const char *name, QString *error);

// Unloads every library the compile loaded and clears the resolved address
// of each linked prototype; the next call loads again.
void UnloadLinkedLibraries(RCompile *compile);

// Unloads the compile's libraries without touching its nodes (the compile
// is being cleared).
void ReleaseLinkedLibraries(const RCompile *compile);
