#pragma once
// Whether a shared library exports a name, read from its dynamic symbol
// table without loading it: loading would run the library's initialisers.
#include <QString>

// 1 the library defines the name, 0 it does not, -1 the file could not be
// read as a 64-bit little-endian ELF object.
int LibraryExportsSymbol(const QString &path, const char *name);
