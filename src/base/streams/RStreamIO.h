#pragma once
// One walk over a stored record for both directions. A record's Serialize
// names its fields once, in stored order, with the versions that brought
// them; the same walk reads a stream into the record or writes the record
// to a stream. Steps that only a reader takes (upgrades of older values)
// ask IsReading().
//
// Reading follows the rules of RStream.h: a number keeps what it held when
// the stream has ended, and every count is checked against what is left in
// the stream before anything is allocated. Any short read or refused count
// clears Ok().
#include "base/streams/RColor.h"
#include "base/streams/RStream.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <vector>

class RStringList;
class RHistoryList;

class RStreamIO
{
public:
    enum Direction { Reading, Writing };

    RStreamIO(FILE *stream, Direction direction, int version)
        : m_stream(stream), m_reading(direction == Reading), m_version(version)
    {}

    bool IsReading() const { return m_reading; }
    bool IsWriting() const { return !m_reading; }
    int Version() const { return m_version; }
    // Whether the stream's version holds what came with `version`.
    bool Since(int version) const { return m_version >= version; }
    // Read only from `version` on, but always written (for writers that
    // leave a field's version test to the reader).
    bool ReadsFrom(int version) const { return !m_reading || m_version >= version; }
    // Whether the stream's version is `version` or older.
    bool UpTo(int version) const { return m_version <= version; }
    FILE *Stream() const { return m_stream; }
    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }
    // A negative count fails instead of reading as none (for files whose
    // writer never stores one).
    void SetStrictCounts(bool strict) { m_strictCounts = strict; }

    // Plain numbers in host byte order, in the size of their type.
    template<class T> std::enable_if_t<std::is_arithmetic_v<T>> Value(T &x)
    {
        if (!m_reading) {
            if (std::fwrite(&x, sizeof x, 1, m_stream) != 1)
                m_ok = false;
            return;
        }
        T y;
        if (std::fread(&y, sizeof y, 1, m_stream) == 1)
            x = y;
        else
            m_ok = false;
    }
    // Reading a text, list or byte block that does not fit the stream marks
    // the stream damaged (RStream.h) and leaves the value empty.
    void Value(QString &x);
    // Reading replaces the list.
    void Value(QStringList &x);
    void Value(RStringList &x);
    // The entries, then the maximum.
    void Value(RHistoryList &x);
    void Value(QDateTime &x);
    void Value(RColor &x);
    // A byte block: length, then the bytes.
    void Value(QByteArray &x);
    template<class T, size_t N> void Value(T (&x)[N])
    {
        for (T &e : x)
            Value(e);
    }
    // Bytes stored as they are, without a length.
    void Bytes(void *data, size_t size);

    // A stored int32 that only older readers use: written as `value`, read
    // and dropped.
    void Constant(int32_t value);
    void Constant16(int16_t value);
    // Bytes of an obsolete layout: written as zeros, skipped when read.
    void Zeros(int bytes);

    // A count of items that take at least itemBytes each: written from
    // `count`, read into it. A negative count reads as none. False (and
    // Ok() cleared) when the stored count cannot be read, or cannot fit the
    // rest of the stream (which is then marked damaged).
    bool Count(int32_t &count, int64_t itemBytes);

    // A vector as a count and its items; `each` takes one item. Reading
    // replaces the vector. False when the count was refused or the stream
    // came short.
    template<class T, class F> bool Items(std::vector<T> &items, int64_t itemBytes, F &&each)
    {
        int32_t n = int32_t(items.size());
        if (m_reading)
            items.clear();
        if (!Count(n, itemBytes))
            return false;
        if (m_reading)
            items.resize(size_t(n));
        for (T &item : items) {
            each(item);
            if (!m_ok)
                return false;
        }
        return true;
    }

    // A fixed number of items of an array, of which the stream holds
    // `stored`: reading keeps the first ones that fit and drops the rest,
    // writing writes `stored` (the array must hold them).
    template<class T> void Prefix(T *items, int capacity, int32_t stored)
    {
        for (int32_t i = 0; i < stored; ++i) {
            T value = i < capacity ? items[i] : T();
            Value(value);
            if (m_reading && i < capacity)
                items[i] = value;
        }
    }

private:
    FILE *m_stream;
    bool m_reading;
    int m_version;
    bool m_ok = true;
    bool m_strictCounts = false;
};
