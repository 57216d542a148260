#pragma once
// What the records of the configuration file share: the stream walk of
// RStreamIO, bounded counts (a damaged file never makes a record allocate by
// a count the file cannot hold), the versions of the file layout, and the
// Read and Write of a record whose stored form is its Serialize.
#include "base/RResult.h"
#include "base/streams/RStreamIO.h"
#include "config/RConfigVersions.h"

#include <cstdint>
#include <cstdio>

// Deepest nesting accepted for the item trees of stored menus.
constexpr int R_RECORD_MAX_DEPTH = 64;

// Read(stream, version) and Write(stream, version) of a record whose stored
// form is Serialize(RStreamIO &). Read returns 0, or R_FAIL when the stream came
// short or was damaged; Write writes the layout of the version asked for,
// the current one unless an older layout is wanted.
template<class T> class RConfigRecord
{
public:
    int Read(FILE *stream, int version = RConfigVersion::kConfigVersion)
    {
        RStreamIO io(stream, RStreamIO::Reading, version);
        static_cast<T *>(this)->Serialize(io);
        return io.Ok() ? 0 : R_FAIL;
    }
    int Write(FILE *stream, int version = RConfigVersion::kConfigVersion) const
    {
        // Writing walks the same fields and changes none of them.
        RStreamIO io(stream, RStreamIO::Writing, version);
        const_cast<T *>(static_cast<const T *>(this))->Serialize(io);
        return 0;
    }
};
