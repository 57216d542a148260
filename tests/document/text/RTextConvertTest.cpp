#include "TextTestSupport.h"

#include "base/text/RCharSetIds.h"
#include "document/RTextConvert.h"

#include <memory>

namespace {
QByteArray Bytes(uint8_t *p, int n)
{
    QByteArray b(reinterpret_cast<const char *>(p), n);
    delete[] p;
    return b;
}
// The encoded bytes with their terminating zero, and the length reported.
QByteArray Encode(const QString &s, int set, int slot, bool toNull, int *n)
{
    uint8_t *p = StringToCharsetBytes(s, set, slot, n, toNull);
    return Bytes(p, *n + 1);
}
} // namespace

using TextConvertTest = CharSetFixture;

TEST_F(TextConvertTest, SingleCharacters)
{
    EXPECT_EQ(CharsetByteToUnicode(CHARSET_OEM, 0x01), 0x01);
    EXPECT_EQ(CharsetByteToUnicode(CHARSET_OEM, 0x80), 0x00C7);
    EXPECT_EQ(CharsetByteToUnicode(CHARSET_EBCDIC, 0x81), 0x0061);
    EXPECT_EQ(CharsetByteToUnicode(CHARSET_EBCDIC, 0x25), 0x000A);
    EXPECT_EQ(CharsetByteToUnicode(CHARSET_ANSI, 0x80), 0x20AC);
    EXPECT_EQ(CharsetUnicodeToByte(CHARSET_ANSI, 0x20AC), -128);
    EXPECT_EQ(CharsetUnicodeToByte(CHARSET_ANSI, 'A'), 'A');
    EXPECT_EQ(CharsetUnicodeToByte(CHARSET_EBCDIC, 'A'), int(int8_t(0xC1)));
    EXPECT_EQ(CharsetUnicodeToByte(999, 0x20AC), -128); // unknown id: ANSI
    EXPECT_EQ(AsciiToEbcdic('A'), 0xC1);
    EXPECT_EQ(EbcdicToAscii(0xC1), 'A');
    EXPECT_EQ(AsciiToEbcdic(0x20AC), 0x3F);

    uint8_t out[2];
    int len = 0;
    EncodeCharUnit('A', out, &len, CHARSET_UNICODE, 1);
    EXPECT_EQ(len, 2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 'A');
    EncodeCharUnit('A', out, &len, CHARSET_ANSI, 1);
    EXPECT_EQ(len, 1);
}

TEST_F(TextConvertTest, RunsInPlaceAndByteOrders)
{
    uint8_t buf[8] = {'A', 0x80, 'z', 0};
    CharsetBytesToUtf16Bytes(buf, buf, 3, 0, CHARSET_ANSI);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buf), 6), QByteArray("A\0\xAC\x20z\0", 6));

    const uint8_t be[4] = {0, 'H', 0, 'i'};
    EXPECT_EQ(Utf16BytesToString(be, 4, 1), QStringLiteral("Hi"));
    EXPECT_EQ(Utf16BytesToString(be, 3, 1), QString());

    char16_t units[8];
    EXPECT_EQ(CopyStringUtf16(QStringLiteral("xy"), units, 5), 2);
    EXPECT_EQ(units[2], 0);

    const uint8_t e[3] = {0xC1, 0x81, 0x40};
    uint8_t l[3];
    EbcdicBytesToLatin(e, l, 3);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(l), 3), QByteArray("Aa "));
}

TEST_F(TextConvertTest, StringsThroughSets)
{
    int n = 0;
    const QString euro(QChar(0x20AC));
    EXPECT_EQ(Encode(euro, CHARSET_ASCII, 0, false, &n), QByteArray("\x80\0", 2));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(Encode(euro, CHARSET_EBCDIC, 0, false, &n), QByteArray("\x3F\0", 2));
    EXPECT_EQ(Encode(euro, CHARSET_EBCDIC, 0, true, &n), QByteArray(2, '\0'));
    // No byte-order mark in front of UTF-16 text.
    EXPECT_EQ(Encode(QStringLiteral("A"), CHARSET_UNICODE, 1, false, &n), QByteArray("\0A\0", 3));
    EXPECT_EQ(Encode(QStringLiteral("A"), CHARSET_UNICODE, 0, false, &n), QByteArray("A\0\0", 3));
    EXPECT_EQ(CharsetBytesToString("\xC1\x81", CHARSET_EBCDIC, -1, 0), QStringLiteral("Aa"));
    EXPECT_EQ(CharsetBytesToString(nullptr, CHARSET_ANSI, 3, 0), QString());
    EXPECT_EQ(CharsetBytesToString("ab\0cd", CHARSET_ANSI, 5, 0).size(), 5);
}
