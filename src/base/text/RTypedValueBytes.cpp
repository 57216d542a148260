// Byte order, runs of half-precision values, byte lists as numbers and the
// decoder of C string literals.
#include "base/text/RTypedValue.h"

#include "base/threads/RMessages.h"

#include <QByteArray>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace RTypedValueBytesImpl {

// Shared buffer of SwapByteOrder without a caller buffer; one per thread so
// that workers cannot overwrite each other's result.
thread_local unsigned char SwapBuffer[16];

// Text of one byte in a display format; empty for other formats.
int FormatByteText(unsigned byte, int format, char *out)
{
    // Callers pass a 12-byte buffer. The widest text is the binary case, which writes nine bytes
    // (eight digits and the terminator), and "%u" of a byte needs at most four. The return value
    // is the text length, so a caller can append exactly that many bytes.
    switch (format) {
    case DISPLAY_FORMAT_DECIMAL:
        return std::snprintf(out, 12, "%u", byte);
    case DISPLAY_FORMAT_HEX:
        return std::snprintf(out, 12, "%02X", byte);
    case DISPLAY_FORMAT_OCTAL:
        return std::snprintf(out, 12, "%o", byte);
    case DISPLAY_FORMAT_BINARY:
        // Most significant bit first, so 5 gives "00000101".
        for (int b = 7; b >= 0; --b)
            out[7 - b] = (byte >> b) & 1 ? '1' : '0';
        out[8] = 0;
        return 8;
    default:
        out[0] = 0;
        return 0;
    }
}

// Value of one hexadecimal digit in either case, or -1 so that a loop reading digits stops at the
// first other character.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace RTypedValueBytesImpl

// ---- Byte order

unsigned char *SwapByteOrder(const void *data, int length, void *buffer)
{
    // The chosen buffer is returned on every path, including those that copy nothing, so callers
    // can use the return value directly.
    unsigned char *out =
        buffer ? static_cast<unsigned char *>(buffer) : RTypedValueBytesImpl::SwapBuffer;
    if (length > 16) {
        ShowError(QStringLiteral("Interal Error: Swap"));
        return out;
    }
    if (length <= 0 || data == nullptr)
        return out;
    // Copying through tmp keeps an in-place swap correct: writing out[0] straight from data would
    // overwrite a byte that is still to be read.
    unsigned char tmp[16];
    std::memcpy(tmp, data, size_t(length)); // data may be the buffer itself
    for (int i = 0; i < length; ++i)
        out[i] = tmp[length - 1 - i];
    return out;
}

void ReverseBytes(void *buffer, int length)
{
    unsigned char *p = static_cast<unsigned char *>(buffer);
    // The two indices meet in the middle; a length of 0, 1 or less swaps nothing.
    for (int i = 0, j = length - 1; i < j; ++i, --j)
        std::swap(p[i], p[j]);
}

void SwapUInt16Array(void *buffer, int byteLength)
{
    unsigned char *p = static_cast<unsigned char *>(buffer);
    // A trailing odd byte stays in place: with byteLength 5, bytes 0-1 and 2-3 swap and byte 4 is
    // untouched.
    for (int i = 0; i + 1 < byteLength; i += 2)
        std::swap(p[i], p[i + 1]);
}

uint16_t BytesToUInt16(const void *bytes, bool bigEndian)
{
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    // Reads exactly two bytes: bytes 12 34 (hex) give 0x1234 big-endian and 0x3412 little-endian.
    return bigEndian ? uint16_t((p[0] << 8) | p[1]) : uint16_t(p[0] | (p[1] << 8));
}

void BytesToUInt16Array(const void *bytes, uint16_t *values, int count, bool bigEndian)
{
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    // count is in 16-bit values, so 2*count bytes are read.
    for (int i = 0; i < count; ++i)
        values[i] = BytesToUInt16(p + 2 * i, bigEndian);
}

// ---- Runs of half-precision values

int FloatsToHalves(uint16_t *halves, const float *floats, int count)
{
    // Zero is returned whether or not anything was converted.
    if (halves && floats)
        for (int i = 0; i < count; ++i)
            halves[i] = FloatToHalf(floats[i]);
    return 0;
}

int DoublesToHalves(uint16_t *halves, const double *doubles, int count)
{
    if (halves && doubles)
        for (int i = 0; i < count; ++i)
            halves[i] = DoubleToHalf(doubles[i]);
    return 0;
}

// ---- Number lists and escapes

QString BytesToNumberText(const void *bytes, int length, int format)
{
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    QByteArray text;
    // Nine bytes per entry cover the widest format: eight binary digits and a separating space.
    text.reserve(length > 0 ? qsizetype(length) * 9 : 0);
    char one[12];
    for (int i = 0; i < length; ++i) {
        if (i > 0)
            text.append(' ');
        // With a format outside 1-4 each byte adds an empty text, leaving only the spaces between
        // entries.
        text.append(one, RTypedValueBytesImpl::FormatByteText(p[i], format, one));
    }
    return QString::fromLatin1(text);
}

int BytesToNumberBuffer(const void *bytes, char *buffer, int bufferSize, int length, int format)
{
    if (buffer == nullptr || bufferSize <= 0)
        return 0;
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    int used = 0;
    char one[12];
    for (int i = 0; i < length; ++i) {
        int n = RTypedValueBytesImpl::FormatByteText(p[i], format, one);
        // need counts the space before every entry but the first, and the comparison keeps one
        // byte for the terminator. The loop stops at the first entry that does not fit, so no
        // entry is cut in half. Example: bufferSize 6 in hex holds "AB CD" (5 characters); a third
        // entry would need 3 more and is left out.
        int need = n + (i > 0 ? 1 : 0);
        if (used + need > bufferSize - 1)
            break;
        if (i > 0)
            buffer[used++] = ' ';
        std::memcpy(buffer + used, one, size_t(n));
        used += n;
    }
    // Written even when nothing fit, so the buffer is then an empty string; bufferSize > 0 was
    // checked above.
    buffer[used] = 0;
    return used;
}

QString BytesToEscapedHex(const void *bytes, int length)
{
    static const char digits[] = "0123456789ABCDEF";
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    QString text;
    text.reserve(length > 0 ? qsizetype(length) * 4 : 0);
    for (int i = 0; i < length; ++i) {
        text.append(QLatin1String("\\x"));
        // High nibble first: byte 0x0A becomes "\x0A".
        text.append(QLatin1Char(digits[p[i] >> 4]));
        text.append(QLatin1Char(digits[p[i] & 15]));
    }
    return text;
}

char *BytesToBaseText(const void *bytes, int length, int base)
{
    if (length <= 0 || bytes == nullptr || (base != 2 && base != 8 && base != 10 && base != 16))
        return nullptr;
    static const char digits[] = "0123456789ABCDEF";
    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    // Long division of the big-endian number by the base, one digit a round.
    std::vector<unsigned char> number(p, p + length);
    size_t start = 0;
    std::string reversed;
    // Digits come out least significant first. Example with bytes 01 00 (256) in base 10: round
    // one leaves 00 19 (25) with remainder 6, round two leaves 00 02 with remainder 5, and round
    // three leaves zero with remainder 2. That makes reversed "652" and the result "256".
    for (;;) {
        // Leading zero bytes are skipped each round, so the work shrinks with the quotient; once
        // every byte is zero the number is exhausted.
        while (start < number.size() && number[start] == 0)
            ++start;
        if (start == number.size())
            break;
        unsigned remainder = 0;
        for (size_t i = start; i < number.size(); ++i) {
            // remainder is below base (at most 15), so cur stays below 16*256 and each quotient
            // byte fits in eight bits.
            unsigned cur = (remainder << 8) | number[i];
            number[i] = uint8_t(cur / unsigned(base));
            remainder = cur % unsigned(base);
        }
        reversed.push_back(digits[remainder]);
    }
    // Only an all-zero input reaches here with no digit.
    if (reversed.empty())
        reversed = "0";
    char *text = new char[reversed.size() + 1];
    std::reverse_copy(reversed.begin(), reversed.end(), text);
    text[reversed.size()] = 0;
    return text;
}

QString ConvertNumberText(const QString &text, int sourceBase, int targetFormat, bool keepSign)
{
    // Example with keepSign: "-1F" from base 16 sets "-" aside, parses "1F" as 31, and returns "-"
    // followed by 31 in the target format.
    QString rest = text;
    QString kept;
    if (keepSign && !rest.isEmpty() &&
        (rest[0] == QLatin1Char('+') || rest[0] == QLatin1Char('-') ||
         rest[0] == QLatin1Char('<'))) {
        kept = rest.left(1);
        rest = rest.mid(1);
    }
    if (rest.isEmpty())
        return QString();
    int error = 0;
    // Sign and C prefixes are not accepted here, so any sign must already have been set aside by
    // keepSign above.
    int64_t value = ParseInteger(rest, sourceBase, &error, false, false, nullptr);
    if (error != 0)
        return QString();
    char buffer[TYPED_VALUE_BUFFER_SIZE];
    // Marker off and no binary group count, so the text is bare digits in the target format.
    FormatIntegerText(value, buffer, targetFormat, false, 0, 0);
    return kept + QString::fromLatin1(buffer);
}

char *UnescapeCString(const char *quoted, int *length)
{
    using RTypedValueBytesImpl::HexDigitValue;
    QByteArray out;
    // A null or empty input reads as an empty literal; otherwise the first character is skipped
    // whatever it is.
    const char *s = quoted && *quoted ? quoted + 1 : "";
    while (*s != 0 && *s != '"') {
        if (*s != '\\') {
            out.append(*s++);
            continue;
        }
        ++s; // the backslash
        char c = *s;
        // A backslash at the very end adds nothing and ends the loop.
        if (c == 0)
            break;
        ++s;
        switch (c) {
        case '"':
        case '\'':
        case '?':
        case '\\':
            out.append(c);
            break;
        case 'a':
            out.append('\a');
            break;
        case 'b':
            out.append('\b');
            break;
        case 'f':
            out.append('\f');
            break;
        case 'n':
            out.append('\n');
            break;
        case 'r':
            out.append('\r');
            break;
        case 't':
            out.append('\t');
            break;
        case 'v':
            out.append('\v');
            break;
        case 'x':
        case 'X': {
            int value = 0;
            // At most two hex digits are taken, so "\x414" gives byte 0x41 followed by the
            // character '4'. With no digit at all the escape adds a zero byte.
            for (int i = 0; i < 2 && HexDigitValue(*s) >= 0; ++i)
                value = value * 16 + HexDigitValue(*s++);
            out.append(char(value));
            break;
        }
        default:
            if (c >= '0' && c <= '7') {
                int value = c - '0';
                // Up to three octal digits in all, counting c: "\101" gives 65, and the mask
                // reduces values above 255, such as "\777", to one byte.
                for (int i = 0; i < 2 && *s >= '0' && *s <= '7'; ++i)
                    value = value * 8 + (*s++ - '0');
                out.append(char(value & 0xFF));
            }
            // any other escaped character is dropped with its backslash
            break;
        }
    }
    // QByteArray keeps embedded zeros, so *length can exceed strlen of the result; the caller owns
    // the new[] block.
    char *result = new char[size_t(out.size()) + 1];
    std::memcpy(result, out.constData(), size_t(out.size()));
    result[out.size()] = 0;
    if (length)
        *length = int(out.size());
    return result;
}

unsigned char *EnsurePatternBuffer(unsigned char *buffer, const void *pattern, int patternLength,
                                   int64_t neededCount, int64_t *capacity)
{
    // With enough room already, the same buffer comes back untouched and capacity is unchanged.
    if (*capacity >= neededCount)
        return buffer;
    int64_t copies = neededCount + 8;
    // A zero-length pattern is treated as one-byte units, which are zero-filled below.
    size_t unit = size_t(std::max(patternLength, 1));
    // A negative count, or a byte count that would overflow size_t, throws bad_alloc before the
    // old buffer is freed, so the caller's buffer and capacity stay as they were.
    if (neededCount < 0 || uint64_t(copies) > SIZE_MAX / unit)
        throw std::bad_alloc();
    // Old contents are not carried over; the fresh buffer holds only pattern copies. Example:
    // capacity 4, neededCount 10 and a 3-byte pattern give 18 copies in 54 bytes, and capacity
    // becomes 18.
    delete[] buffer;
    unsigned char *fresh = new unsigned char[size_t(copies) * unit];
    if (patternLength > 0)
        for (int64_t i = 0; i < copies; ++i)
            std::memcpy(fresh + size_t(i) * unit, pattern, unit);
    else
        std::memset(fresh, 0, unit * size_t(copies));
    *capacity = copies;
    return fresh;
}
