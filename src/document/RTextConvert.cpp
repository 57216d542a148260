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
    QChar c(unit);
    QByteArray b = cs->FromUnicode(0, &c, 1);
    return b.isEmpty() ? 256 : int(int8_t(b[0]));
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

void Utf16BytesToCharsetBytes(const uint8_t *src, uint8_t *dest, Rint64 length, int bigEndian,
                              int setId)
{
    for (Rint64 i = 0; i < length; ++i) {
        uint16_t u = bigEndian ? uint16_t(src[2 * i] << 8 | src[2 * i + 1])
                               : uint16_t(src[2 * i + 1] << 8 | src[2 * i]);
        int b = CharsetUnicodeToByte(setId, u);
        dest[i] = b == 256 ? 0 : uint8_t(b);
    }
}

void StringToUtf16Bytes(const QString &text, uint8_t *dest, int byteLength, int bigEndian)
{
    int units = std::min<int>(byteLength / 2, int(text.size()));
    const QChar *s = text.constData();
    for (int i = 0; i < units; ++i) {
        ushort u = s[i].unicode();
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

void LocalStringToUtf16(const char *text, char16_t *dest, int count)
{
    QString s = text ? QString::fromLocal8Bit(text) : QString();
    int n = count < 0 ? int(s.size()) : std::min<int>(count, int(s.size()));
    std::memcpy(dest, s.utf16(), size_t(n) * 2);
    dest[n] = 0;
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

void StringToEbcdic(const QString &text, uint8_t *dest, int length)
{
    QByteArray latin = text.toLatin1();
    int n = std::min<int>(length, int(latin.size()));
    for (int i = 0; i < n; ++i)
        dest[i] = AsciiToEbcdic(uint8_t(latin[i]));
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

uint8_t *ParseFindChar(bool hexMode, const QString &text, int position, int setId, int slot,
                       int *byteCount, int *consumed)
{
    using RTextConvertImpl::HexDigitValue;
    const int size = int(text.size());
    auto encodeCode = [&](ushort code, int used) {
        *consumed = used;
        return StringToCharsetBytes(QString(QChar(code)), setId, slot, byteCount, true);
    };
    if (position < 0 || position >= size) {
        *byteCount = 0;
        *consumed = 0;
        return new uint8_t[1]{0};
    }
    if (text.at(position) == QLatin1Char('\\') && position + 1 < size) {
        ushort code = 0xFFFF;
        switch (text.at(position + 1).unicode()) {
        case '\\':
            code = 0x5C;
            break;
        case 'a':
            code = 0x07;
            break;
        case 'b':
            code = 0x08;
            break;
        case 'e':
            code = 0x1B;
            break;
        case 'f':
            code = 0x0C;
            break;
        case 'n':
            code = 0x0A;
            break;
        case 'r':
            code = 0x0D;
            break;
        case 't':
            code = 0x09;
            break;
        case 'v':
            code = 0x0B;
            break;
        case 'x':
            if (position + 3 >= size)
                return encodeCode(0, 2);
            {
                int hi = HexDigitValue(text.at(position + 2).unicode());
                int lo = HexDigitValue(text.at(position + 3).unicode());
                if (hi >= 0 && lo >= 0) {
                    *byteCount = 1;
                    *consumed = 4;
                    return new uint8_t[2]{uint8_t(hi << 4 | lo), 0};
                }
            }
            break;
        default:
            break;
        }
        if (code != 0xFFFF)
            return encodeCode(code, 2);
    }
    if (hexMode) {
        // A final pair is read too: nothing needs a character after it.
        if (position + 1 < size) {
            int hi = HexDigitValue(text.at(position).unicode() & 0xFF);
            int lo = HexDigitValue(text.at(position + 1).unicode() & 0xFF);
            if (hi >= 0 && lo >= 0) {
                *byteCount = 1;
                *consumed = 2;
                return new uint8_t[2]{uint8_t(hi << 4 | lo), 0};
            }
        }
        *byteCount = 0;
        *consumed = 1;
        return new uint8_t[1]{0};
    }
    return encodeCode(text.at(position).unicode(), 1);
}
