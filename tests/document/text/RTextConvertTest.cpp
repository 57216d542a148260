/*
 * Checks conversion between Unicode and byte character sets (OEM, EBCDIC, ANSI, ASCII) for single
 * characters, for byte runs converted over their own buffer, for UTF-16 bytes in either byte
 * order, and for escapes parsed from find text. The helpers Bytes and Encode take arrays that
 * StringToCharsetBytes allocates with new[], copy them into a QByteArray and free them, so each
 * expectation compares plain byte arrays.
 */
#include "TextTestSupport.h"

#include "base/text/RCharSetIds.h"
#include "document/RTextConvert.h"

#include <memory>

namespace {
// Copies n bytes and then frees p with delete[], so p must come from new[] and is gone once this
// returns.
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
    // Reads one byte past the reported length to include the terminator; the euro in ASCII reports
    // n = 1, giving the two bytes 0x80 and 0.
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
    // What a set cannot hold gives no byte; U+0000 is byte 0 of EBCDIC.
    EXPECT_EQ(CharsetUnicodeToByte(CHARSET_ANSI, 0x4E00), 256);
    EXPECT_EQ(CharsetUnicodeToByte(CHARSET_EBCDIC, 0x20AC), 256);
    EXPECT_EQ(CharsetUnicodeToByte(CHARSET_EBCDIC, 0), 0);
    EXPECT_EQ(AsciiToEbcdic('A'), 0xC1);
    EXPECT_EQ(EbcdicToAscii(0xC1), 'A');
    // Unlike CharsetUnicodeToByte, which gives 256, a code with no EBCDIC byte becomes 0x3F here.
    EXPECT_EQ(AsciiToEbcdic(0x20AC), 0x3F);

    uint8_t out[2];
    int len = 0;
    // With CHARSET_UNICODE and 1 as the last argument the unit is written high byte first, 0 then
    // 'A', and len is 2; under ANSI a single byte is written.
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
    // Three input bytes grow to six output bytes in the same buffer, so buf must hold twice the
    // count; with 0 the euro from 0x80 lands low byte first, AC 20.
    CharsetBytesToUtf16Bytes(buf, buf, 3, 0, CHARSET_ANSI);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buf), 6), QByteArray("A\0\xAC\x20z\0", 6));

    const uint8_t be[4] = {0, 'H', 0, 'i'};
    EXPECT_EQ(Utf16BytesToString(be, 4, 1), QStringLiteral("Hi"));
    // An odd length of 3 gives an empty string rather than "H" alone.
    EXPECT_EQ(Utf16BytesToString(be, 3, 1), QString());

    char16_t units[8];
    // Returns the two units copied and, with room for five, writes a zero after them.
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
    // With toNull set, the euro that had become 0x3F is written as 0 instead, followed by the
    // terminator.
    EXPECT_EQ(Encode(euro, CHARSET_EBCDIC, 0, true, &n), QByteArray(2, '\0'));
    // No byte-order mark in front of UTF-16 text.
    EXPECT_EQ(Encode(QStringLiteral("A"), CHARSET_UNICODE, 1, false, &n), QByteArray("\0A\0", 3));
    // Slot 0 writes low byte first, "A" then 0, plus the one terminator byte that Encode reads.
    EXPECT_EQ(Encode(QStringLiteral("A"), CHARSET_UNICODE, 0, false, &n), QByteArray("A\0\0", 3));
    // A length of -1 reads up to the zero byte.
    EXPECT_EQ(CharsetBytesToString("\xC1\x81", CHARSET_EBCDIC, -1, 0), QStringLiteral("Aa"));
    EXPECT_EQ(CharsetBytesToString(nullptr, CHARSET_ANSI, 3, 0), QString());
    // An explicit length keeps the embedded zero, so all five characters come back.
    EXPECT_EQ(CharsetBytesToString("ab\0cd", CHARSET_ANSI, 5, 0).size(), 5);
}

TEST_F(TextConvertTest, Utf16RunsToSetBytesInPlace)
{
    // Little-endian units of "A", the euro sign and U+4E00, converted over
    // their own buffer.
    uint8_t buf[6] = {0x41, 0x00, 0xAC, 0x20, 0x00, 0x4E};
    // Three two-byte units shrink to three bytes written over the front of the same buffer.
    Utf16BytesToCharsetBytes(buf, buf, 3, 0, CHARSET_ANSI);
    EXPECT_EQ(buf[0], 0x41);
    EXPECT_EQ(buf[1], 0x80);
    EXPECT_EQ(buf[2], 0) << "no byte in the set";
    uint8_t big[4];
    // With 1 the units are written high byte first: 00 41 then 20 AC.
    StringToUtf16Bytes(QStringLiteral("A\u20AC"), big, 4, 1);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(big), 4), QByteArray("\x00\x41\x20\xAC", 4));
}

TEST_F(TextConvertTest, FindCharactersAndEscapes)
{
    struct Case
    {
        bool hex;
        const char *text;
        int position;
        int setId;
        QByteArray bytes;
        int consumed;
    };
    // A bad hex digit ("\x4g"), an unknown escape ("\q") or a lone backslash yields the backslash
    // itself with one character consumed; "\x" or "\x4" at the end yields a zero byte over two
    // characters; U+4E00 has no ANSI byte and gives 0.
    const Case cases[] = {
        {false, "\\x41", 0, CHARSET_ANSI, QByteArray("A"), 4},
        {false, "\\x4g", 0, CHARSET_ANSI, QByteArray("\\"), 1},
        {false, "a\\x", 1, CHARSET_ANSI, QByteArray(1, '\0'), 2},
        {false, "\\x4", 0, CHARSET_ANSI, QByteArray(1, '\0'), 2},
        {false, "\\t", 0, CHARSET_UNICODE, QByteArray("\t\0", 2), 2},
        {false, "\\e", 0, CHARSET_ANSI, QByteArray("\x1b"), 2},
        {false, "\\q", 0, CHARSET_ANSI, QByteArray("\\"), 1},
        {false, "\\", 0, CHARSET_ANSI, QByteArray("\\"), 1},
        {false, "\xe2\x82\xac", 0, CHARSET_ANSI, QByteArray("\x80"), 1},
        {false, "\xe4\xb8\x80", 0, CHARSET_ANSI, QByteArray(1, '\0'), 1},
        {true, "4f", 0, CHARSET_ANSI, QByteArray("\x4f"), 2},
        {true, "4 ", 0, CHARSET_ANSI, QByteArray(), 1},
        {true, "\\x41", 0, CHARSET_ANSI, QByteArray("A"), 4},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(text.toStdString());
        int count = -1, consumed = -1;
        std::unique_ptr<uint8_t[]> bytes(
            ParseFindChar(c.hex, text, c.position, c.setId, 0, &count, &consumed));
        ASSERT_TRUE(bytes);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(bytes.get()), count), c.bytes);
        EXPECT_EQ(consumed, c.consumed);
    }
}
