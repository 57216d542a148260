#pragma once
// Small helpers shared by the records that the configuration file stores:
// bounded counts, so a damaged file never makes a record allocate by a
// count the file cannot hold.
#include "base/streams/RStream.h"

#include <cstdint>
#include <cstdio>

// Reads a signed 32-bit count of items that take at least itemBytes each.
// A negative count reads as 0; a count the rest of the stream cannot hold
// marks the stream damaged and fails.
inline bool ReadRecordCount(FILE *stream, int32_t &count, int64_t itemBytes)
{
    count = 0;
    if (ReadInt32(count, stream) != 1) {
        count = 0;
        return false;
    }
    if (count < 0)
        count = 0;
    if (!StreamCountFits(stream, count, itemBytes < 1 ? 1 : itemBytes)) {
        count = 0;
        StreamMarkDamaged(stream);
        return false;
    }
    return true;
}

// An int32 that keeps its value when the stream has ended.
inline bool ReadRecordInt(FILE *stream, int32_t &value)
{
    int32_t v = 0;
    if (ReadInt32(v, stream) != 1)
        return false;
    value = v;
    return true;
}

// Deepest nesting accepted for the item trees of stored menus.
constexpr int R_RECORD_MAX_DEPTH = 64;
