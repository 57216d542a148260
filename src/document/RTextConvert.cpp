/*
 * Converts between bytes of a character set, UTF-16 code units and QString, one character or whole
 * runs at a time, and parses the characters and escapes of find strings. Every set is reached
 * through GetCharSet by id, and a missing set yields 0, 256 or an empty result rather than an
 * error. Run conversions decode all 256 byte values into a table once and then index it, while
 * single-character conversions ask the set's codec each time. Arrays handed back come from new[]
 * and end in one extra zero byte.
 */
#include "document/RTextConvert.h"

#include "base/text/RCharSetIds.h"
#include "document/RCharSet.h"

#include <algorithm>
#include <cstring>

namespace RTextConvertImpl {

// Returns the value of one hex digit of either case, or -1 for anything else, including characters
// beyond Latin-1.
int HexDigitValue(ushort c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

uint8_t *CopyWithZero(const QByteArray &bytes)
{
    // One byte more than the data, so the result ends in zero; an empty array gives a single zero
    // byte.
    auto *out = new uint8_t[size_t(bytes.size()) + 1];
    std::memcpy(out, bytes.constData(), size_t(bytes.size()));
    out[bytes.size()] = 0;
    return out;
}

// Decoding each byte once beats a codec call per byte on long runs.
void ByteToUnicodeTable(int setId, uint16_t table[256])
{
    for (int b = 0; b < 256; ++b)
        table[b] = CharsetByteToUnicode(setId, uint8_t(b));
}

} // namespace RTextConvertImpl

// ---- one character

uint8_t AsciiToEbcdic(uint16_t ch)
{
    RCharSet *cs = GetCharSet(CHARSET_EBCDIC);
    if (!cs)
        return 0;
    QChar c(ch);
    QByteArray b = cs->FromUnicode(0, &c, 1);
    // A character the set cannot encode yields 0, as does a missing set.
    return b.isEmpty() ? 0 : uint8_t(b[0]);
}

uint8_t EbcdicToAscii(uint8_t byte)
{
    RCharSet *cs = GetCharSet(CHARSET_EBCDIC);
    if (!cs)
        return 0;
    QString s = cs->ToUnicode(0, reinterpret_cast<const char *>(&byte), 1);
    // Only the low byte of the decoded unit is kept, so a result above U+00FF loses its high eight
    // bits.
    return s.isEmpty() ? 0 : uint8_t(s.at(0).unicode() & 0xFF);
}

uint16_t CharsetByteToUnicode(int setId, uint8_t byte)
{
    // The shortcut skips the codec for ASCII; EBCDIC is excluded because its low bytes do not
    // stand for themselves.
    if (setId != CHARSET_EBCDIC && byte < 0x80)
        return byte;
    RCharSet *cs = GetCharSet(setId);
    if (!cs)
        return 0;
    QString s = cs->ToUnicode(0, reinterpret_cast<const char *>(&byte), 1);
    return s.isEmpty() ? 0 : s.at(0).unicode();
}

int CharsetUnicodeToByte(int setId, uint16_t unit)
{
    if (setId != CHARSET_EBCDIC && unit < 0x80)
        return unit;
    RCharSet *cs = GetCharSet(setId);
    // 256 lies outside every byte value, so callers can tell "no byte" apart from byte 0.
    if (!cs)
        return 256;
    // A character the set cannot hold gives no byte, not the codec's '?':
    // the script conversion writes 0 for it. U+0000 itself is byte 0.
    QChar c(unit);
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    QByteArray b = cs->FromUnicode(0, &c, 1, &state);
    if (b.isEmpty() || state.invalidChars > 0 || (b[0] == 0 && unit != 0))
        return 256;
    // Returned signed: byte 0xE9 comes back as -23, which is why Utf16BytesToCharsetBytes masks
    // the result with 0xFF.
    return int(int8_t(b[0]));
}

void EncodeCharUnit(uint8_t ch, uint8_t *out, int *length, int setId, int bigEndian)
{
    if (setId == CHARSET_UNICODE) {
        // For the Unicode set the byte becomes a UTF-16 unit with a zero high byte: 'A' gives 41
        // 00 little-endian or 00 41 big-endian.
        out[0] = bigEndian ? 0 : ch;
        out[1] = bigEndian ? ch : 0;
        *length = 2;
    } else {
        out[0] = ch;
        *length = 1;
    }
}

// ---- runs

void CharsetBytesToUtf16Bytes(const uint8_t *src, uint8_t *dest, Rint64 length, int bigEndian,
                              int setId)
{
    // An empty or negative run returns before the table is built.
    if (length <= 0)
        return;
    uint16_t table[256];
    RTextConvertImpl::ByteToUnicodeTable(setId, table);
    // Back to front, so the source may be the first half of the destination.
    for (Rint64 i = length - 1; i >= 0; --i) {
        uint16_t u = table[src[i]];
        dest[2 * i] = uint8_t(bigEndian ? u >> 8 : u);
        dest[2 * i + 1] = uint8_t(bigEndian ? u : u >> 8);
    }
}

void Utf16BytesToCharsetBytes(const uint8_t *src, uint8_t *dest, Rint64 count, int bigEndian,
                              int setId)
{
    // Front to back: byte i is written after unit i is read, so the
    // destination may be the source.
    for (Rint64 i = 0; i < count; ++i) {
        const uint16_t u = bigEndian ? uint16_t(src[2 * i] << 8 | src[2 * i + 1])
                                     : uint16_t(src[2 * i + 1] << 8 | src[2 * i]);
        const int b = CharsetUnicodeToByte(setId, u);
        // A unit the set cannot hold is written as 0 rather than dropped, so dest keeps exactly
        // one byte per unit.
        dest[i] = b == 256 ? 0 : uint8_t(b & 0xFF);
    }
}

void StringToUtf16Bytes(const QString &text, uint8_t *dest, Rint64 byteLength, int bigEndian)
{
    // Copies only as many units as fit: byteLength 5 with a ten-character string writes two units
    // into four bytes and leaves the fifth byte untouched.
    const Rint64 n = std::min<Rint64>(byteLength / 2, text.size());
    const char16_t *units = reinterpret_cast<const char16_t *>(text.utf16());
    for (Rint64 i = 0; i < n; ++i) {
        dest[2 * i] = uint8_t(bigEndian ? units[i] >> 8 : units[i]);
        dest[2 * i + 1] = uint8_t(bigEndian ? units[i] : units[i] >> 8);
    }
}

QString Utf16BytesToString(const uint8_t *bytes, int byteLength, int bigEndian)
{
    // An odd byte count cannot form whole units, so it gives an empty string, as a null or empty
    // buffer does.
    if (!bytes || byteLength <= 0 || (byteLength & 1))
        return QString();
    int n = byteLength / 2;
    QString out(n, Qt::Uninitialized);
    QChar *d = out.data();
    for (int i = 0; i < n; ++i)
        d[i] = QChar(bigEndian ? ushort(bytes[2 * i] << 8 | bytes[2 * i + 1])
                               : ushort(bytes[2 * i + 1] << 8 | bytes[2 * i]));
    return out;
}

int CopyStringUtf16(const QString &text, char16_t *dest, int count)
{
    // A negative count means the whole string; any count is then clipped to the string's length.
    if (count < 0)
        count = int(text.size());
    count = std::min<int>(count, int(text.size()));
    std::memcpy(dest, text.utf16(), size_t(count) * 2);
    // The terminator goes after the copied units, so dest needs room for count + 1 of them.
    dest[count] = 0;
    return count;
}

void LatinBytesToEbcdic(const uint8_t *src, uint8_t *dest, int length)
{
    for (int i = 0; i < length; ++i)
        dest[i] = AsciiToEbcdic(src[i]);
}

void EbcdicBytesToLatin(const uint8_t *src, uint8_t *dest, int length)
{
    for (int i = 0; i < length; ++i)
        dest[i] = EbcdicToAscii(src[i]);
}

// ---- strings and sets

uint8_t *StringToCharsetBytes(const QString &text, int setId, int slot, int *lengthOut,
                              bool invalidToNull)
{
    // IgnoreHeader keeps the codec from writing a byte-order mark; with invalidToNull a character
    // the set lacks becomes a zero byte instead of a substitute.
    QTextCodec::ConversionFlags flags = QTextCodec::IgnoreHeader;
    if (invalidToNull)
        flags |= QTextCodec::ConvertInvalidToNull;
    QTextCodec::ConverterState state(flags);
    RCharSet *cs = GetCharSet(setId);
    QByteArray bytes;
    if (cs)
        bytes = cs->FromUnicode(slot, text.constData(), int(text.size()), &state);
    if (lengthOut)
        *lengthOut = int(bytes.size());
    // Without a set, bytes stays empty: the caller gets a lone zero byte and a length of 0.
    return RTextConvertImpl::CopyWithZero(bytes);
}

QString CharsetBytesToString(const char *bytes, int setId, int length, int slot)
{
    if (!bytes)
        return QString();
    // Any value other than -1 is taken as the exact byte count, zero bytes included.
    if (length == -1)
        length = int(std::strlen(bytes));
    RCharSet *cs = GetCharSet(setId);
    return cs ? cs->ToUnicode(slot, bytes, length) : QString();
}

// ---- find strings

uint8_t *ParseFindChar(bool hexMode, const QString &text, int position, int setId, int slot,
                       int *count, int *consumed)
{
    const int n = int(text.size());
    // Encodes one character with invalid characters turned to zero, and reports both the byte
    // count and how many text characters were used.
    auto encode = [&](QChar ch, int used) {
        int length = 0;
        uint8_t *bytes = StringToCharsetBytes(QString(ch), setId, slot, &length, true);
        *count = length;
        *consumed = used;
        return bytes;
    };
    // Outside the text nothing is read: no bytes, nothing consumed, and a one-byte zeroed array so
    // the caller can always delete[] the result.
    if (position < 0 || position >= n) {
        *count = 0;
        *consumed = 0;
        return new uint8_t[1]();
    }
    if (text.at(position) == QLatin1Char('\\') && position + 1 < n) {
        const QChar e = text.at(position + 1);
        // Pairs of an escape letter and the control character it stands for, walked two at a time
        // until the closing zero.
        static const char controls[] = "\\\\a\ab\be\x1b"
                                       "f\fn\nr\rt\tv\v";
        for (const char *p = controls; *p; p += 2)
            if (e == QLatin1Char(p[0]))
                return encode(QChar(uchar(p[1])), 2);
        if (e == QLatin1Char('x')) {
            // Fewer than two characters after the x: the escape stands for code 0 and consumes
            // just the backslash and the x.
            if (position + 3 >= n)
                return encode(QChar(0), 2);
            const int high = RTextConvertImpl::HexDigitValue(text.at(position + 2).unicode());
            const int low = RTextConvertImpl::HexDigitValue(text.at(position + 3).unicode());
            // When either digit is invalid, as in \x4g, the backslash is no escape and falls
            // through to the hex or text handling below.
            if (high >= 0 && low >= 0) {
                *count = 1;
                *consumed = 4;
                return new uint8_t[1]{uint8_t(high * 16 + low)};
            }
        }
    }
    if (hexMode) {
        // A pair at the very end of the text is read too; a character beyond
        // Latin-1 is no digit, whatever its low byte.
        const int high = RTextConvertImpl::HexDigitValue(text.at(position).unicode());
        const int low =
            position + 1 < n ? RTextConvertImpl::HexDigitValue(text.at(position + 1).unicode()) : -1;
        if (high >= 0 && low >= 0) {
            *count = 1;
            *consumed = 2;
            return new uint8_t[1]{uint8_t(high * 16 + low)};
        }
        *count = 0;
        *consumed = 1;
        // A lone digit or a non-digit gives no byte but consumes one character, so a caller
        // stepping by consumed always moves forward.
        return new uint8_t[1]();
    }
    // In text mode any other character, a backslash without a known escape included, is encoded on
    // its own.
    return encode(text.at(position), 1);
}
