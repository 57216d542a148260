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

// Opens the library and fills a table of its calls; null when the library
// or one of the calls is missing. Each table type is loaded once: call it
// from a function-local static.
template <typename Calls, typename Fill>
const Calls *LoadLibraryCalls(const char *soname, Fill fill)
{
    void *lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        return nullptr;
    static Calls calls;
    return fill(lib, calls) ? &calls : nullptr;
}
