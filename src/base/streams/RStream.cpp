/*
 * Implements the binary format of RStream.h on C stdio streams. Readers that take a length from
 * the file first learn how much is left through StreamBytesLeft. When that is known, a length
 * beyond it is refused and StreamMarkDamaged sends the stream to its end. When it is not known (a
 * pipe), large reads go through RStreamReadGrowing, so memory grows only with the data that
 * arrives. Short reads of strings and blocks zero the missing part and report false.
 */
#include "base/streams/RStream.h"

#include "base/Assert.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace {
// Strings below this many units go through a stack buffer.
constexpr int32_t RStreamStackUnits = 1024;
// Growth step when a stream cannot tell how much is left.
constexpr int64_t RStreamChunkBytes = 1 << 20;
} // namespace

int64_t StreamBytesLeft(FILE *stream)
{
    const off_t pos = ftello(stream);
    if (pos < 0)
        return -1;
    const int fd = fileno(stream);
    struct stat st;
    // For a regular file the size comes from fstat without moving the stream; a position past the
    // end gives 0, not a negative count.
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        return std::max<int64_t>(0, int64_t(st.st_size) - int64_t(pos));
    // Memory streams and devices: measure the end, then go back.
    if (fseeko(stream, 0, SEEK_END) != 0)
        return -1;
    const off_t end = ftello(stream);
    if (fseeko(stream, pos, SEEK_SET) != 0 || end < 0)
        return -1;
    return std::max<int64_t>(0, int64_t(end) - int64_t(pos));
}

bool StreamCountFits(FILE *stream, int64_t count, int64_t itemBytes)
{
    if (count < 0)
        return false;
    const int64_t left = StreamBytesLeft(stream);
    if (left < 0)
        return true;
    // Dividing the remainder instead of multiplying the count avoids overflow; e.g. 10 bytes left
    // and 4-byte items allow at most 2, so a count of 3 is refused.
    return itemBytes <= 0 || count <= left / itemBytes;
}

void StreamMarkDamaged(FILE *stream)
{
    fseeko(stream, 0, SEEK_END);
}

// Reads up to `bytes` bytes from a stream that cannot tell its size, growing
// the buffer only as data arrives. True when all of them came.
static bool RStreamReadGrowing(FILE *stream, int64_t bytes, QByteArray &out)
{
    out.clear();
    while (int64_t(out.size()) < bytes) {
        // Each step asks for at most one chunk, so a huge count from a short pipe allocates no
        // more than what came plus one chunk.
        const int64_t want = std::min(RStreamChunkBytes, bytes - int64_t(out.size()));
        const qsizetype old = out.size();
        out.resize(old + want);
        const size_t got = std::fread(out.data() + old, 1, size_t(want), stream);
        if (int64_t(got) < want) {
            out.resize(old + qsizetype(got));
            return false;
        }
    }
    return true;
}

// The fixed-width values: one item of the type's size, read or written.
#define R_STREAM_READ(Name, Type)                                                                  \
    size_t Read##Name(Type &value, FILE *stream)                                                   \
    {                                                                                              \
        return std::fread(&value, sizeof value, 1, stream);                                        \
    }
#define R_STREAM_WRITE(Name, Type)                                                                 \
    size_t Write##Name(Type value, FILE *stream)                                                   \
    {                                                                                              \
        return std::fwrite(&value, sizeof value, 1, stream);                                       \
    }
R_STREAM_READ(Int16, int16_t)
R_STREAM_READ(UInt16, uint16_t)
R_STREAM_READ(Int32, int32_t)
R_STREAM_READ(Float, float)
R_STREAM_READ(Double, double)
R_STREAM_WRITE(Int8, int8_t)
R_STREAM_WRITE(Int8, uint8_t)
R_STREAM_WRITE(UInt16, uint16_t)
R_STREAM_WRITE(Int32, int32_t)
R_STREAM_WRITE(Int64, int64_t)
R_STREAM_WRITE(UInt64, uint64_t)
R_STREAM_WRITE(Word64, uint64_t)
R_STREAM_WRITE(Float, float)
R_STREAM_WRITE(Double, double)
#undef R_STREAM_READ
#undef R_STREAM_WRITE

bool ReadString(QString &string, FILE *stream)
{
    int32_t count = 0;
    if (std::fread(&count, 4, 1, stream) != 1) {
        string.clear();
        return false;
    }
    // A negative count reads as empty and counts as success, matching WriteString, which follows
    // only positive counts with units.
    if (count <= 0) {
        string.clear();
        return true;
    }
    // Short strings fit the fixed stack buffer, so no size check is needed before reading them.
    if (count < RStreamStackUnits) {
        char16_t units[RStreamStackUnits];
        const size_t got = std::fread(units, 2, size_t(count), stream);
        // A short read leaves the missing units zero.
        if (got < size_t(count))
            std::memset(units + got, 0, (size_t(count) - got) * 2);
        string = QString(reinterpret_cast<const QChar *>(units), count);
        return got == size_t(count);
    }
    const int64_t left = StreamBytesLeft(stream);
    if (left >= 0) {
        // The byte count is taken in 64 bits, so a count near INT32_MAX cannot overflow; e.g.
        // 600000 units need 1200000 bytes.
        if (int64_t(count) * 2 > left) {
            string.clear();
            StreamMarkDamaged(stream);
            return false;
        }
        QString s(count, Qt::Uninitialized);
        const size_t got = std::fread(s.data(), 2, size_t(count), stream);
        if (got < size_t(count))
            std::memset(static_cast<void *>(s.data() + got), 0, (size_t(count) - got) * 2);
        string = std::move(s);
        return got == size_t(count);
    }
    QByteArray bytes;
    // Remainder unknown: read through the growing buffer and give up on the whole string if the
    // stream ends early.
    if (!RStreamReadGrowing(stream, int64_t(count) * 2, bytes)) {
        string.clear();
        return false;
    }
    string = QString(reinterpret_cast<const QChar *>(bytes.constData()), count);
    return true;
}

void WriteString(const QString &string, FILE *stream)
{
    // Counts are stored in 32 bits, so a longer string is cut to INT32_MAX units.
    const int32_t count = int32_t(std::min<qsizetype>(string.size(), INT32_MAX));
    std::fwrite(&count, 4, 1, stream);
    if (count > 0)
        std::fwrite(string.constData(), 2, size_t(count), stream);
}

bool ReadQStringList(QStringList &list, FILE *stream)
{
    int32_t count = 0;
    if (std::fread(&count, 4, 1, stream) != 1)
        return false;
    if (count <= 0)
        return true;
    // Every string takes at least its four count bytes.
    if (!StreamCountFits(stream, count, 4)) {
        StreamMarkDamaged(stream);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        QString s;
        if (!ReadString(s, stream))
            return false;
        list.append(s);
    }
    return true;
}

void WriteQStringList(const QStringList &list, FILE *stream)
{
    const int32_t count = int32_t(std::min<qsizetype>(list.size(), INT32_MAX));
    std::fwrite(&count, 4, 1, stream);
    for (int32_t i = 0; i < count; ++i)
        WriteString(list.at(i), stream);
}

bool ReadByteBlock(char *&data, int32_t &length, FILE *stream, int32_t capacity)
{
    // A caller's buffer must come with a capacity of 0 or more; the default -1 is allowed only
    // with data null.
    R_ASSERT_X(data == nullptr || capacity >= 0, "ReadByteBlock", "RStream");
    int32_t len = 0;
    if (std::fread(&len, 4, 1, stream) != 1) {
        length = 0;
        return false;
    }
    length = len;
    if (len <= 0)
        return true;
    // A caller's buffer is bounded by its capacity and every block by the stream's remainder;
    // either failure marks the stream damaged.
    if ((data != nullptr && len > capacity) || !StreamCountFits(stream, len, 1)) {
        length = 0;
        StreamMarkDamaged(stream);
        return false;
    }
    if (data != nullptr) {
        const size_t got = std::fread(data, 1, size_t(len), stream);
        if (got < size_t(len))
            std::memset(data + got, 0, size_t(len) - got);
        return got == size_t(len);
    }
    // Without a known remainder the bytes are gathered in chunks first, so a huge length from a
    // pipe allocates only for what arrives, and data stays null on failure.
    if (StreamBytesLeft(stream) < 0) {
        QByteArray bytes;
        if (!RStreamReadGrowing(stream, len, bytes)) {
            length = 0;
            return false;
        }
        data = new char[size_t(len)];
        std::memcpy(data, bytes.constData(), size_t(len));
        return true;
    }
    data = new char[size_t(len)];
    const size_t got = std::fread(data, 1, size_t(len), stream);
    if (got < size_t(len))
        std::memset(data + got, 0, size_t(len) - got);
    return got == size_t(len);
}

char *ReadTextLine(char *buffer, int size, FILE *stream)
{
    if (size <= 0)
        return nullptr;
    if (!std::fgets(buffer, size, stream)) {
        buffer[0] = 0;
        return nullptr;
    }
    size_t n = std::strlen(buffer);
    // Strips one LF, then one CR before it, so both LF and CR LF endings vanish; a lone CR at the
    // end goes too.
    if (n > 0 && buffer[n - 1] == '\n')
        buffer[--n] = 0;
    if (n > 0 && buffer[n - 1] == '\r')
        buffer[--n] = 0;
    return buffer;
}

void ReadLocalText(QString &text, FILE *stream, int maxBytes)
{
    QByteArray bytes;
    for (int i = 0; i < maxBytes; ++i) {
        const int c = std::fgetc(stream);
        // Stops at the end of the stream or the first zero byte; a zero that is read is consumed
        // but not kept.
        if (c == EOF || c == 0)
            break;
        bytes.append(char(c));
    }
    text = QString::fromLocal8Bit(bytes);
}

void ReadUtf16Text(QString &text, FILE *stream, int maxUnits)
{
    text.clear();
    for (int i = 0; i < maxUnits; ++i) {
        unsigned char b[2];
        if (std::fread(b, 1, 2, stream) != 2)
            break;
        // Units are assembled little-endian from the bytes, whatever the host order.
        const char16_t u = char16_t(b[0] | b[1] << 8);
        if (u == 0)
            break;
        text.append(QChar(u));
    }
}

bool ReadTag(const char *tag, FILE *stream, int32_t *version)
{
    // Tags longer than 10 characters are compared and written by their first 10 only, matching the
    // buffer size.
    const size_t n = std::min<size_t>(std::strlen(tag), 10);
    char buffer[10];
    const size_t got = std::fread(buffer, 1, n, stream);
    int32_t v = 0;
    // The version is read even after a short tag read; a failed read gives 0.
    if (std::fread(&v, 4, 1, stream) != 1)
        v = 0;
    if (version)
        *version = v;
    return got == n && std::memcmp(buffer, tag, n) == 0;
}

void WriteTag(const char *tag, FILE *stream, int32_t version)
{
    const size_t n = std::min<size_t>(std::strlen(tag), 10);
    std::fwrite(tag, 1, n, stream);
    std::fwrite(&version, 4, 1, stream);
}

size_t ReadDateTime(QDateTime &dateTime, FILE *stream)
{
    int64_t ms = 0;
    const size_t got = std::fread(&ms, 8, 1, stream);
    // A short read or a value of 0 or less gives a null date and time; the return is still fread's
    // item count.
    if (got != 1 || ms <= 0)
        dateTime = QDateTime();
    else
        dateTime = QDateTime::fromMSecsSinceEpoch(ms);
    return got;
}

void WriteDateTime(const QDateTime &dateTime, FILE *stream)
{
    // A null date and time is stored as 0 so it reads back as null.
    const int64_t ms = dateTime.isValid() ? dateTime.toMSecsSinceEpoch() : 0;
    std::fwrite(&ms, 8, 1, stream);
}
