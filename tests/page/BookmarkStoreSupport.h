#pragma once
// Bookmarks for page tests, read into a compile from a store as the program
// reads a stored bookmark file.
#include "config/RBookmarksFile.h"
#include "lang/interp/RCompile.h"

#include <cstdio>
#include <cstdlib>

inline void ReadBookmarkStore(RCompile &compile, const RBookmarkStore &store)
{
    char *buffer = nullptr;
    size_t size = 0;
    FILE *out = open_memstream(&buffer, &size);
    store.WriteStore(out, 6);
    std::fclose(out);
    FILE *in = fmemopen(buffer, size, "rb");
    compile.ReadStore(in, 6);
    std::fclose(in);
    std::free(buffer);
}
