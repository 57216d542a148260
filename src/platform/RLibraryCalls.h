#pragma once
// Libraries opened on first use rather than at every start: each call is
// looked up by name, and a missing library or call leaves its feature empty.
#include <dlfcn.h>

#define ORVO_SONAME_TEXT2(x) #x
#define ORVO_SONAME_TEXT(x) ORVO_SONAME_TEXT2(x)
// The file name of a library's major version, such as "libcapstone.so.4".
#define ORVO_SONAME(base, major) base ".so." ORVO_SONAME_TEXT(major)

template <typename F>
bool ResolveLibraryCall(void *lib, const char *name, F &call)
{
    call = reinterpret_cast<F>(dlsym(lib, name));
    return call != nullptr;
}
