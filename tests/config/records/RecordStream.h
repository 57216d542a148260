/*
 * Wraps a std::tmpfile stream with chainable writers that use the same stream functions as the
 * records. Tests write with the chain, call Rewind to read from the start, and use Bytes and
 * AtEnd, which both put the position back where it was.
 */
#pragma once
// A scratch stream for record tests: values written in the stream form,
// then rewound for the reader.
#include "base/streams/RStream.h"

#include <QByteArray>
#include <QString>
#include <cstdio>

class RecordStream
{
public:
    RecordStream() : f(std::tmpfile()) {}
    ~RecordStream()
    {
        if (f)
            std::fclose(f);
    }
    RecordStream(const RecordStream &) = delete;
    RecordStream &operator=(const RecordStream &) = delete;

    RecordStream &I32(int32_t v)
    {
        WriteInt32(v, f);
        return *this;
    }
    RecordStream &F32(float v)
    {
        WriteFloat(v, f);
        return *this;
    }
    RecordStream &Str(const QString &s)
    {
        WriteString(s, f);
        return *this;
    }
    RecordStream &I8(uint8_t v)
    {
        WriteInt8(v, f);
        return *this;
    }
    RecordStream &Raw(const void *data, size_t n)
    {
        std::fwrite(data, 1, n, f);
        return *this;
    }
    FILE *Rewind()
    {
        // Flush first so buffered writes are in the file before the reader starts at offset 0.
        std::fflush(f);
        std::rewind(f);
        return f;
    }
    // Everything written so far.
    QByteArray Bytes()
    {
        std::fflush(f);
        const long end = std::ftell(f);
        QByteArray out(int(end), '\0');
        std::rewind(f);
        // A short read returns an empty array.
        if (end > 0 && std::fread(out.data(), 1, size_t(end), f) != size_t(end))
            out.clear();
        // Restore the position so further writes append after the data.
        std::fseek(f, end, SEEK_SET);
        return out;
    }
    bool AtEnd()
    {
        const long here = std::ftell(f);
        std::fseek(f, 0, SEEK_END);
        const long end = std::ftell(f);
        std::fseek(f, here, SEEK_SET);
        return here == end;
    }

    FILE *f;
};
