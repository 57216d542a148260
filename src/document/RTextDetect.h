#pragma once
// Decides from the first bytes of a document whether it is text, binary data
// or text that begins with a tag, and for text whether it is UTF-16 of either
// byte order or UTF-8.
#include "base/Types.h"

#include <cstdint>

class RFile;

enum RFileKind : int {
    R_KIND_EMPTY = -1,
    R_KIND_TEXT = 0,
    R_KIND_BINARY = 1,
    R_KIND_TAGGED = 2, // "<" first (after any byte-order mark) and ">" before the next "<"
};

// Looks at the first 1024 bytes of the document under its mutex. endian (0
// little, 1 big; UTF-16 only) and charSet (4 UTF-16, 20 UTF-8) are set to -1
// first; either may be null.
int DetectFileKind(RFile *file, int *endian, int *charSet);

// The same decision over a sample: the first n bytes of a document of the
// given size (only size 0 matters: an empty document).
int DetectTextKind(const uint8_t *sample, int n, Rint64 size, int *endian, int *charSet);
