#pragma once
// Binary stream functions shared by every tagged file of the program.
//
// Values are moved with single block reads and writes in host byte order
// (little-endian on our platform). The functions keep no state and take no
// locks; a stream is used by one thread at a time.
//
// Damaged files: every reader that takes a count or length from the file
// checks it against the bytes left in the file before it allocates. A count
// that cannot be right leaves the destination empty, moves the stream to its
// end (so every later read of the owner fails and its tag and end-marker
// checks report the file as damaged) and returns false.
#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

// Bytes between the current position and the end of the stream, or -1 when
// the stream cannot tell (a pipe). Cheap: one fstat for regular files.
int64_t StreamBytesLeft(FILE *stream);

// True when `count` items of `itemBytes` bytes each can still be in the
// stream; an unknown remainder accepts any count that is not negative.
bool StreamCountFits(FILE *stream, int64_t count, int64_t itemBytes);

// Moves a damaged stream to its end so later reads fail.
void StreamMarkDamaged(FILE *stream);

// Fixed-width values. Reads return fread's count of whole items (1 or 0),
// writes fwrite's count.
size_t WriteInt8(int8_t value, FILE *stream);
size_t WriteInt8(uint8_t value, FILE *stream);
size_t ReadInt16(int16_t &value, FILE *stream);
size_t ReadUInt16(uint16_t &value, FILE *stream);
size_t WriteUInt16(uint16_t value, FILE *stream);
size_t ReadInt32(int32_t &value, FILE *stream);
size_t WriteInt32(int32_t value, FILE *stream);

// 64-bit reads accept every 64-bit integer type of the platform (int64_t is
// long, qint64 is long long here).
template<typename T>
using REnableIf64 = std::enable_if_t<std::is_integral_v<T> && sizeof(T) == 8, int>;

template<typename T, REnableIf64<T> = 0> inline size_t ReadInt64(T &value, FILE *stream)
{
    return std::fread(&value, 8, 1, stream);
}
template<typename T, REnableIf64<T> = 0> inline size_t ReadUInt64(T &value, FILE *stream)
{
    return std::fread(&value, 8, 1, stream);
}
template<typename T, REnableIf64<T> = 0> inline size_t ReadWord64(T &value, FILE *stream)
{
    return std::fread(&value, 8, 1, stream);
}
size_t WriteInt64(int64_t value, FILE *stream);
size_t WriteUInt64(uint64_t value, FILE *stream);
size_t WriteWord64(uint64_t value, FILE *stream);

size_t ReadFloat(float &value, FILE *stream);
size_t WriteFloat(float value, FILE *stream);
size_t ReadDouble(double &value, FILE *stream);
size_t WriteDouble(double value, FILE *stream);

// String: signed 32-bit count N, then N UTF-16 units; N <= 0 is empty.
// Returns false when the count could not be read or exceeds the stream.
bool ReadString(QString &string, FILE *stream);
void WriteString(const QString &string, FILE *stream);

// Signed 32-bit count, then the strings. Appends; the list is not emptied.
bool ReadQStringList(QStringList &list, FILE *stream);
void WriteQStringList(const QStringList &list, FILE *stream);

// Byte block: signed 32-bit length L, then L bytes. With `data` null a
// buffer of L bytes is allocated with new[] (the caller frees it with
// delete[]); otherwise `data` is the caller's buffer of `capacity` bytes.
// A length above the stream's remainder or the caller's capacity sets the
// length to 0 and fails. A length <= 0 reads nothing more.
bool ReadByteBlock(char *&data, int32_t &length, FILE *stream, int32_t capacity = -1);

// One line of at most size - 1 characters without its LF or CR LF (a CR
// that ends the text goes too). At the end or on error the buffer is
// emptied and the result is null; otherwise the result is the buffer.
char *ReadTextLine(char *buffer, int size, FILE *stream);

// Zero-terminated text of at most maxBytes bytes (local 8-bit encoding) or
// maxUnits UTF-16 units; the zero is consumed, nothing after it.
void ReadLocalText(QString &text, FILE *stream, int maxBytes);
void ReadUtf16Text(QString &text, FILE *stream, int maxUnits);

// Tag: the ASCII characters (at most 10, no terminator), then a signed
// 32-bit version. The version is consumed whether or not the tag matches.
bool ReadTag(const char *tag, FILE *stream, int32_t *version = nullptr);
void WriteTag(const char *tag, FILE *stream, int32_t version);

// Signed 64-bit milliseconds since the epoch; <= 0 is a null date and time.
size_t ReadDateTime(QDateTime &dateTime, FILE *stream);
void WriteDateTime(const QDateTime &dateTime, FILE *stream);
