#include "document/RTextConvert.h"

#include "base/text/RCharSetIds.h"
#include "document/RCharSet.h"

#include <cstring>

namespace RTextConvertImpl {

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
    return b.isEmpty() ? 0 : uint8_t(b[0]);
}

uint8_t EbcdicToAscii(uint8_t byte)
{
    RCharSet *cs = GetCharSet(CHARSET_EBCDIC);
    if (!cs)
        return 0;
    QString s = cs->ToUnicode(0, reinterpret_cast<const char *>(&byte), 1);
    return s.isEmpty() ? 0 : uint8_t(s.at(0).unicode() & 0xFF);
}

uint16_t CharsetByteToUnicode(int setId, uint8_t byte)
{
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
    if (!cs)
        return 256;
    // A character the set cannot hold gives no byte, not the codec's '?'.
    QChar c(unit);
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    QByteArray b = cs->FromUnicode(0, &c, 1, &state);
    if (b.isEmpty() || state.invalidChars > 0 || b[0] == 0)
        return 256;
    return int(int8_t(b[0]));
}

void EncodeCharUnit(uint8_t ch, uint8_t *out, int *length, int setId, int bigEndian)
{
    if (setId == CHARSET_UNICODE) {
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

QString Utf16BytesToString(const uint8_t *bytes, int byteLength, int bigEndian)
{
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
    if (count < 0)
        count = int(text.size());
    count = std::min<int>(count, int(text.size()));
    std::memcpy(dest, text.utf16(), size_t(count) * 2);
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
    return RTextConvertImpl::CopyWithZero(bytes);
}

QString CharsetBytesToString(const char *bytes, int setId, int length, int slot)
{
    if (!bytes)
        return QString();
    if (length == -1)
        length = int(std::strlen(bytes));
    RCharSet *cs = GetCharSet(setId);
    return cs ? cs->ToUnicode(slot, bytes, length) : QString();
}

// ---- find strings
