#pragma once
// The byte order a view reads its multi-byte values in.

enum class REndian {
    Little = 0,
    Big = 1,
};

// From the 0/1 flag the interfaces and file states store.
inline REndian EndianFromFlag(int bigEndian)
{
    return bigEndian ? REndian::Big : REndian::Little;
}
