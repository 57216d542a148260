/*
 * Implements the non-template RStreamIO members. Each Value picks the write or read function of
 * RStream.h by m_reading and clears m_ok on any short read or refused count, and composite values
 * walk their parts in stored order. Count is the one gate for stored lengths, used by the
 * byte-array Value and by Items.
 */
#include "base/streams/RStreamIO.h"

#include "base/containers/RStringList.h"

#include <algorithm>
#include <cstring>

void RStreamIO::Value(QString &x)
{
    if (!m_reading)
        WriteString(x, m_stream);
    else if (!ReadString(x, m_stream))
        m_ok = false;
}

void RStreamIO::Value(QStringList &x)
{
    if (!m_reading) {
        WriteQStringList(x, m_stream);
        return;
    }
    // Cleared first because ReadQStringList appends.
    x.clear();
    if (!ReadQStringList(x, m_stream))
        m_ok = false;
}

void RStreamIO::Value(RStringList &x)
{
    if (!m_reading)
        WriteStringList(x, m_stream);
    else if (!ReadStringList(x, m_stream))
        m_ok = false;
}

void RStreamIO::Value(RHistoryList &x)
{
    Value(x.Entries);
    Value(x.Maximum);
}

void RStreamIO::Value(QDateTime &x)
{
    if (!m_reading)
        WriteDateTime(x, m_stream);
    else if (ReadDateTime(x, m_stream) != 1)
        m_ok = false;
}

void RStreamIO::Value(RColor &x)
{
    Value(x.fore);
    Value(x.back);
}

void RStreamIO::Value(QByteArray &x)
{
    int32_t n = int32_t(x.size());
    if (!Count(n, 1)) {
        if (m_reading)
            x.clear();
        return;
    }
    if (!m_reading) {
        if (n > 0 && std::fwrite(x.constData(), size_t(n), 1, m_stream) != 1)
            m_ok = false;
        return;
    }
    x.resize(n);
    Bytes(x.data(), size_t(n));
}

void RStreamIO::Bytes(void *data, size_t size)
{
    if (size == 0)
        return;
    const size_t done =
        m_reading ? std::fread(data, 1, size, m_stream) : std::fwrite(data, 1, size, m_stream);
    if (done != size)
        m_ok = false;
}

void RStreamIO::Constant(int32_t value)
{
    Value(value);
}

void RStreamIO::Constant16(int16_t value)
{
    Value(value);
}

void RStreamIO::Zeros(int bytes)
{
    if (m_reading) {
        // Reading only seeks past the bytes; writing emits them in 64-byte pieces, so 150 bytes go
        // as 64, 64 and 22.
        std::fseek(m_stream, bytes, SEEK_CUR);
        return;
    }
    static const char zeros[64] = {};
    for (int left = bytes; left > 0; left -= int(sizeof zeros))
        Bytes(const_cast<char *>(zeros), size_t(std::min<int>(left, int(sizeof zeros))));
}

bool RStreamIO::Count(int32_t &count, int64_t itemBytes)
{
    if (!m_reading) {
        Value(count);
        return m_ok;
    }
    int32_t n = 0;
    // Example: a stored -3 reads as a count of 0 with success, unless strict counts are set, in
    // which case it fails.
    bool fits = ReadInt32(n, m_stream) == 1 && (n >= 0 || !m_strictCounts);
    if (n < 0)
        n = 0;
    // An itemBytes below 1 is treated as 1, so every item is taken to need at least a byte.
    if (fits && !StreamCountFits(m_stream, n, itemBytes < 1 ? 1 : itemBytes)) {
        StreamMarkDamaged(m_stream);
        fits = false;
    }
    count = fits ? n : 0;
    if (!fits)
        m_ok = false;
    return fits;
}
