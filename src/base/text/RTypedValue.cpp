/*
 * Converts typed values between their raw bytes and display text, in caller buffers of
 * TYPED_VALUE_BUFFER_SIZE chars. Type codes 0 to 16 index TypeSizes: 0 to 7 are integers, 8, 9 and
 * 15 are floating point, and the rest go to the date and time helpers. FormatTypedValue copies or
 * byte-swaps the data, then sends integers to FormatIntegerText, floats to QString::number and the
 * other codes to the date formatters. ParseTypedValueText runs the reverse path through
 * ParseIntegerText, TextToDouble or the date parsers, and writes exactly the type's size. The
 * half-precision helpers convert in both directions.
 */
#include "base/text/RTypedValue.h"

#include "base/Types.h"
#include "base/text/RDateTime.h"
#include "base/text/RFormat.h"

#include <QByteArray>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace RTypedValueImpl {

// Byte size of each type code, indexed 0 to 16. Callers check the code before indexing, as
// FormatTypedValue and ParseTypedValueText do.
const int TypeSizes[17] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 2, 2, 8, 8, 4, 2, 8};

inline bool IsIntegerCode(int type)
{
    return type >= 0 && type <= 7;
}

// Zero-extended bits of an integer code read from its bytes.
uint64_t ReadUnsigned(int type, const unsigned char *p)
{
    // memcpy avoids unaligned reads. The bytes are taken in host order, since any swap has already
    // happened in the caller.
    switch (TypeSizes[type]) {
    case 1:
        return p[0];
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 4: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    default: {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    }
}

void CopyText(char *buffer, const QByteArray &text)
{
    // Cuts the text to leave room for the terminator, which is always written.
    int n = int(std::min<qsizetype>(text.size(), TYPED_VALUE_BUFFER_SIZE - 1));
    std::memcpy(buffer, text.constData(), size_t(n));
    buffer[n] = 0;
}

void AppendText(char *buffer, const char *text)
{
    // buffer must already hold a zero-terminated text. The appended part is cut so that the total,
    // terminator included, stays within TYPED_VALUE_BUFFER_SIZE.
    size_t used = std::strlen(buffer);
    size_t room = TYPED_VALUE_BUFFER_SIZE - 1 - used;
    size_t n = std::min(room, std::strlen(text));
    std::memcpy(buffer + used, text, n);
    buffer[used + n] = 0;
}

// Decodes one character constant body (without quotes): a character or a
// backslash escape. -2 for anything else.
int64_t CharacterValue(const char *s, size_t len, int *err)
{
    *err = 0;
    // An empty body, as in "''", reads as 39, the code of the apostrophe itself.
    if (len == 0)
        return 39;
    // The char goes through int8_t, so a byte above 0x7F gives a negative value: 0xE9 gives -23.
    if (len == 1)
        return int64_t(int8_t(s[0]));
    // Only simple two-character escapes are known here. Quoted numeric escapes are turned into hex
    // or octal digits by ParseIntegerText instead, and anything else sets R_PARSE_BAD_CHARACTER.
    if (len == 2 && s[0] == '\\') {
        switch (s[1]) {
        case '"':
            return 34;
        case '\'':
            return 39;
        case '?':
            return 63;
        case '\\':
            return 92;
        case 'a':
            return 7;
        case 'b':
            return 8;
        case 'f':
            return 12;
        case 'n':
            return 10;
        case 'r':
            return 13;
        case 't':
            return 9;
        case 'v':
            return 11;
        default:
            break;
        }
    }
    *err = R_PARSE_BAD_CHARACTER;
    return 0;
}

int DigitValue(char c)
{
    // Letters run on to 35 and other characters give 99, so every character has a value.
    // ParseDigits then refuses any value not below the radix, so 'g' fails in hex and '8' in
    // octal.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// Digits of a base (1 dec, 2 hex, 3 oct, 4 bin). Overflow past 64 bits is
// refused rather than wrapped: a silently wrong number is worse than an error.
uint64_t ParseDigits(const char *s, size_t len, int base, int *err)
{
    // Both tables are indexed by the base code. maxDigits is the most digits a 64-bit value can
    // need in each radix (UINT64_MAX has 20 decimal digits), and leading zeros count towards it.
    static const int radix[5] = {0, 10, 16, 8, 2};
    static const int maxDigits[5] = {0, 20, 16, 22, 64};
    int r = radix[base];
    uint64_t value = 0;
    int digits = 0;
    *err = 0;
    for (size_t i = 0; i < len; ++i) {
        char c = s[i];
        // Binary text may be grouped with spaces, as FormatIntegerText writes it, so "00000001
        // 00000010" reads as 258.
        if (base == 4 && c == ' ')
            continue;
        int d = DigitValue(c);
        if (d >= r) {
            *err = R_PARSE_BAD_CHARACTER;
            return 0;
        }
        if (++digits > maxDigits[base]) {
            *err = R_PARSE_TOO_MANY_DIGITS;
            return 0;
        }
        // Refuses the digit before multiplying when value * r + d would pass UINT64_MAX. In
        // decimal, 1844674407370955161 followed by 6 is refused, while a following 5 still fits.
        if (value > (UINT64_MAX - uint64_t(d)) / uint64_t(r)) {
            *err = R_PARSE_TOO_MANY_DIGITS;
            return 0;
        }
        value = value * uint64_t(r) + uint64_t(d);
    }
    return value;
}

bool TextToDouble(const char *text, double *out)
{
    QString t = QString::fromUtf8(text);
    // The text is checked with IsValidDouble before StringToDouble converts it. On failure *out is
    // 0 and false comes back.
    bool ok = IsValidDouble(t);
    *out = ok ? StringToDouble(t) : 0;
    return ok;
}

} // namespace RTypedValueImpl

void AddHexMarker(char *buffer, int style)
{
    // Style 1 prefixes "0x", style 0 appends "h", and any other style leaves the text alone. For
    // example, "1F" becomes "0x1F" or "1Fh".
    if (style == 1) {
        size_t n = std::strlen(buffer);
        if (n + 3 > size_t(TYPED_VALUE_BUFFER_SIZE))
            n = TYPED_VALUE_BUFFER_SIZE - 3;
        // memmove is used because source and target overlap. When the text has no room for two
        // more chars, its tail is dropped so the terminator still fits.
        std::memmove(buffer + 2, buffer, n);
        buffer[0] = '0';
        buffer[1] = 'x';
        buffer[n + 2] = 0;
    } else if (style == 0) {
        RTypedValueImpl::AppendText(buffer, "h");
    }
}

QString AddHexMarkerString(const QString &text, int style)
{
    if (style == 1)
        return QStringLiteral("0x") + text;
    if (style == 0)
        return text + QLatin1Char('h');
    return text;
}

void FormatIntegerText(int64_t value, char *buffer, int format, bool markerFlag, int groupCount,
                       int markerStyle)
{
    const int size = TYPED_VALUE_BUFFER_SIZE;
    buffer[0] = 0;
    switch (format) {
    case DISPLAY_FORMAT_DECIMAL:
        std::snprintf(buffer, size, "%lld", (long long)value);
        break;
    case DISPLAY_FORMAT_HEX:
        // Hex and octal print the full 64-bit two's-complement bits, so -1 gives sixteen F digits.
        // Letter case follows the RFormatOptions setting.
        std::snprintf(buffer, size, RFormatOptions::LowercaseHex() ? "%llx" : "%llX",
                      (unsigned long long)value);
        break;
    case DISPLAY_FORMAT_OCTAL:
        std::snprintf(buffer, size, "%llo", (unsigned long long)value);
        break;
    case DISPLAY_FORMAT_BINARY: {
        uint64_t u = uint64_t(value);
        // needed is the fewest bytes that hold the value, at least one, and groupCount can add
        // leading zero bytes. For 0x0102, groupCount 0 prints "00000001 00000010", while
        // groupCount 4 puts two zero groups first.
        int needed = 1;
        while (needed < 8 && (u >> (8 * needed)) != 0)
            ++needed;
        // Leading zero groups only as far as the buffer holds them with ",b".
        const int maxGroups = (size - 3) / 9;
        int groups = std::max(needed, std::min(groupCount, maxGroups));
        char *p = buffer;
        for (int g = groups - 1; g >= 0; --g) {
            // Groups from the ninth byte on print as zeros, which also keeps every shift below 64
            // bits.
            unsigned byte = g < 8 ? unsigned((u >> (8 * g)) & 0xFF) : 0u;
            for (int b = 7; b >= 0; --b)
                *p++ = (byte >> b) & 1 ? '1' : '0';
            if (g > 0)
                *p++ = ' ';
        }
        *p = 0;
        break;
    }
    case DISPLAY_FORMAT_DECIMAL_HEX: {
        char hex[TYPED_VALUE_BUFFER_SIZE];
        // Decimal with the hex form in brackets, the marker applying only to the hex part. For
        // example, 255 gives "255 [FF]", or "255 [0xFF]" with marker style 1. The early return
        // keeps the marker step below from running a second time.
        FormatIntegerText(value, hex, DISPLAY_FORMAT_HEX, markerFlag, 0, markerStyle);
        std::snprintf(buffer, size, "%lld [", (long long)value);
        RTypedValueImpl::AppendText(buffer, hex);
        RTypedValueImpl::AppendText(buffer, "]");
        return;
    }
    default:
        // An unknown format leaves the empty text.
        return;
    }
    if (markerFlag) {
        if (format == DISPLAY_FORMAT_HEX)
            AddHexMarker(buffer, markerStyle);
        else if (format == DISPLAY_FORMAT_OCTAL)
            RTypedValueImpl::AppendText(buffer, ",o");
        else if (format == DISPLAY_FORMAT_BINARY)
            RTypedValueImpl::AppendText(buffer, ",b");
    }
}

QString FormatInteger(int64_t value, int format, bool markerFlag, int markerStyle)
{
    char buffer[TYPED_VALUE_BUFFER_SIZE];
    FormatIntegerText(value, buffer, format, markerFlag, 0, markerStyle);
    return QString::fromLatin1(buffer);
}

int FormatTypedValue(int type, const void *data, int dataLength, char *buffer, bool swap,
                     int format, bool markerFlag, int markerStyle)
{
    using namespace RTypedValueImpl;
    buffer[0] = 0;
    // Unknown codes, null data and data shorter than the type are refused, and buffer is then left
    // as an empty text.
    if (type < 0 || type > 16 || data == nullptr || dataLength < TypeSizes[type])
        return R_FAIL;
    // Decimal plus hex is built from two recursive calls, so each part gets the swapped,
    // type-sized value. Only the hex call's status is returned.
    if (IsIntegerCode(type) && format == DISPLAY_FORMAT_DECIMAL_HEX) {
        FormatTypedValue(type, data, dataLength, buffer, swap, DISPLAY_FORMAT_DECIMAL, false,
                         markerStyle);
        AppendText(buffer, " [");
        char hex[TYPED_VALUE_BUFFER_SIZE];
        int r = FormatTypedValue(type, data, dataLength, hex, swap, DISPLAY_FORMAT_HEX, markerFlag,
                                 markerStyle);
        AppendText(buffer, hex);
        AppendText(buffer, "]");
        return r;
    }
    int size = TypeSizes[type];
    // A swap reverses the data length (at most 16 bytes) and reads the value
    // from the start; callers pass the type's size when they swap.
    unsigned char bytes[16];
    if (swap) {
        SwapByteOrder(data, std::min(dataLength, 16), bytes);
    } else {
        std::memcpy(bytes, data, size_t(size));
    }

    if (IsIntegerCode(type)) {
        uint64_t u = ReadUnsigned(type, bytes);
        if (format == DISPLAY_FORMAT_HEX || format == DISPLAY_FORMAT_OCTAL ||
            format == DISPLAY_FORMAT_BINARY) {
            // Formatting the zero-extended bits keeps the type's width, so an int8 of -1 shows as
            // "FF", not sixteen F digits. dataLength is the group count, so binary shows every
            // byte of the data: the value 1 in two bytes gives "00000000 00000001".
            FormatIntegerText(int64_t(u), buffer, format, false, dataLength, markerStyle);
            if (markerFlag) {
                if (format == DISPLAY_FORMAT_HEX)
                    AddHexMarker(buffer, markerStyle);
                else if (format == DISPLAY_FORMAT_OCTAL)
                    AppendText(buffer, ",o");
                else
                    AppendText(buffer, ",b");
            }
            return 0;
        }
        const int n = TYPED_VALUE_BUFFER_SIZE;
        // Decimal narrows the bits to the type's width and sign, so the byte 0xFF is "-1" for code
        // 0 and "255" for code 1.
        switch (type) {
        case 0:
            std::snprintf(buffer, n, "%d", int(int8_t(u)));
            break;
        case 1:
            std::snprintf(buffer, n, "%u", unsigned(uint8_t(u)));
            break;
        case 2:
            std::snprintf(buffer, n, "%hd", short(int16_t(u)));
            break;
        case 3:
            std::snprintf(buffer, n, "%hu", (unsigned short)(uint16_t(u)));
            break;
        case 4:
            std::snprintf(buffer, n, "%d", int(int32_t(u)));
            break;
        case 5:
            std::snprintf(buffer, n, "%u", unsigned(uint32_t(u)));
            break;
        case 6:
            std::snprintf(buffer, n, "%lld", (long long)int64_t(u));
            break;
        default:
            std::snprintf(buffer, n, "%llu", (unsigned long long)u);
            break;
        }
        return 0;
    }
    double d = 0;
    // Seven significant digits for codes 8 and 15, fifteen for code 9.
    int precision = 7;
    switch (type) {
    case 8: {
        float f;
        std::memcpy(&f, bytes, 4);
        d = f;
        break;
    }
    case 9:
        std::memcpy(&d, bytes, 8);
        precision = 15;
        break;
    case 15: {
        uint16_t h;
        std::memcpy(&h, bytes, 2);
        d = HalfToFloat(h);
        break;
    }
    default: {
        // Dates and times in the configured formats; refused values give an
        // empty text.
        uint16_t u16;
        uint32_t u32;
        uint64_t u64;
        double dbl;
        switch (type) {
        case 10:
            std::memcpy(&u16, bytes, 2);
            // Each date or time formatter writes straight into buffer, and the function returns 0
            // whatever was written.
            FormatDosDate(buffer, u16);
            break;
        case 11:
            std::memcpy(&u16, bytes, 2);
            FormatDosTime(buffer, u16);
            break;
        case 12:
            std::memcpy(&u64, bytes, 8);
            FormatFileTimeValue(buffer, u64);
            break;
        case 13:
            std::memcpy(&dbl, bytes, 8);
            FormatOleTime(buffer, nullptr, dbl);
            break;
        case 14:
            std::memcpy(&u32, bytes, 4);
            FormatTimeT(buffer, u32);
            break;
        default:
            std::memcpy(&u64, bytes, 8);
            FormatTime64(buffer, int64_t(u64));
            break;
        }
        return 0;
    }
    }
    // NaN and infinity leave the empty text and still return success.
    if (std::isnan(d) || std::isinf(d))
        return 0;
    // The number goes through the local 8-bit encoding and is cut to the buffer size by CopyText.
    CopyText(buffer, QString::number(d, 'g', precision).toLocal8Bit());
    return 0;
}

QString FormatTypedValueString(int type, const void *data, int dataLength, bool swap, int format,
                               bool markerFlag, int markerStyle)
{
    char buffer[TYPED_VALUE_BUFFER_SIZE];
    FormatTypedValue(type, data, dataLength, buffer, swap, format, markerFlag, markerStyle);
    return QString::fromUtf8(buffer);
}

QVariant FormatTypedValueVariant(int type, const void *data, int dataLength, bool swap, int format,
                                 bool markerFlag, int markerStyle)
{
    return QVariant(
        FormatTypedValueString(type, data, dataLength, swap, format, markerFlag, markerStyle));
}

int64_t ParseIntegerText(const char *text, int base, int *error, bool signAllowed,
                         bool prefixesAllowed, int *negative)
{
    using namespace RTypedValueImpl;
    int errDummy = 0, negDummy = 0;
    // Null error or negative pointers are redirected to locals, so the code below always writes
    // through a reference.
    int &err = error ? *error : errDummy;
    int &neg = negative ? *negative : negDummy;
    err = 0;
    neg = 0;
    if (text == nullptr || text[0] == 0) {
        err = R_PARSE_EMPTY;
        return 0;
    }
    // A local copy of at most 255 characters is made, and anything longer is cut before parsing.
    char buf[256];
    size_t len = strnlen(text, 255);
    std::memcpy(buf, text, len);
    buf[len] = 0;
    const char *s = buf;
    // Only leading spaces are skipped. A trailing space is refused except in binary, where spaces
    // separate groups.
    while (*s == ' ')
        ++s;
    len = std::strlen(s);
    bool minus = false;
    if (signAllowed) {
        if (*s == '+' || *s == '-') {
            minus = *s == '-';
            ++s;
            --len;
        }
        // A sign with nothing after it counts as empty. Without signAllowed, a sign stays in the
        // text and is refused as a digit in the numeric bases.
        if (len == 0) {
            err = R_PARSE_EMPTY;
            return 0;
        }
    }
    int chosen = 0; // base chosen by the text itself
    // Prefix rules, in order: "0x" means hex. A leading 0 then means binary for "0b" and octal
    // otherwise when prefixesAllowed, and it is simply dropped when not. A trailing 'h' means hex
    // in any case. With prefixes, "0b101" gives 5, but "0b1h" ends in h, so only the 0 is dropped
    // and "b1" is read as hex 177.
    if (len >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        chosen = 2;
        s += 2;
        len -= 2;
    } else if (len >= 1 && s[0] == '0') {
        bool endsInH = s[len - 1] == 'h' || s[len - 1] == 'H';
        if (prefixesAllowed && len >= 2 && (s[1] == 'b' || s[1] == 'B') && !endsInH) {
            chosen = 4;
            s += 2;
            len -= 2;
        } else {
            if (prefixesAllowed)
                chosen = 3;
            s += 1;
            len -= 1;
        }
    }
    if (len >= 1 && (s[len - 1] == 'h' || s[len - 1] == 'H')) {
        chosen = 2;
        --len;
    }
    bool charMode = false;
    // A quoted body is a character, or a number when it starts with "\x" (hex) or a backslash and
    // a digit (octal). "'A'", "'\x41'" and "'\101'" all give 65.
    if (len >= 2 && s[0] == '\'' && s[len - 1] == '\'') {
        ++s;
        len -= 2;
        if (len >= 2 && s[0] == '\\' && (s[1] == 'x' || s[1] == 'X')) {
            chosen = 2;
            s += 2;
            len -= 2;
        } else if (len >= 2 && s[0] == '\\' && s[1] >= '0' && s[1] <= '9') {
            chosen = 3;
            s += 1;
            len -= 1;
        } else {
            charMode = true;
        }
    } else if (len >= 2 && s[len - 2] == ',') {
        if (len == 2) {
            err = R_PARSE_BAD_CHARACTER;
            return 0;
        }
        switch (s[len - 1]) {
        case 'x':
        case 'X':
            chosen = 2;
            break;
        case 'd':
        case 'D':
            chosen = 1;
            break;
        case 'o':
        case 'O':
            chosen = 3;
            break;
        case 'b':
        case 'B':
            chosen = 4;
            break;
        default:
            break;
        }
        len -= 2;
    }
    // The text's own choice wins over the base argument. Base 5 reads a character constant only
    // when the text chose nothing.
    int useBase = chosen ? chosen : base;
    int64_t value = 0;
    if (charMode || (!chosen && base == 5)) {
        value = CharacterValue(s, len, &err);
    } else if (useBase >= 1 && useBase <= 4) {
        value = int64_t(ParseDigits(s, len, useBase, &err));
    } else {
        value = 0; // an unknown base reads as 0
    }
    if (err != 0)
        return 0;
    neg = minus ? 1 : 0;
    // Negating in unsigned arithmetic wraps instead of overflowing: "-1" gives 0 - 1, which is -1
    // as int64. neg records the sign for the range checks of callers.
    return minus ? int64_t(0 - uint64_t(value)) : value;
}

int64_t ParseInteger(const QString &text, int base, int *error, bool signAllowed,
                     bool prefixesAllowed, int *negative)
{
    QByteArray local = text.toLocal8Bit();
    return ParseIntegerText(local.constData(), base, error, signAllowed, prefixesAllowed, negative);
}

int ParseTypedValueText(const char *text, int type, void *output, int *sizeOut, bool swap, int base)
{
    using namespace RTypedValueImpl;
    // Texts longer than 255 bytes are refused, so ParseIntegerText's 255-byte copy never cuts one.
    if (type < 0 || type > 16 || text == nullptr || std::strlen(text) > 255)
        return R_FAIL;
    int size = TypeSizes[type];
    // *sizeOut gets the type's size even when parsing fails below.
    if (sizeOut)
        *sizeOut = size;
    unsigned char bytes[8] = {0};
    if (IsIntegerCode(type)) {
        // Even integer codes are signed and may carry a sign. Prefixes are off, so "017" is read
        // as 17 in the given base.
        bool isSigned = (type & 1) == 0;
        int err = 0, neg = 0;
        int64_t v = ParseIntegerText(text, base, &err, isSigned, false, &neg);
        // Digits beyond 64 bits report out of range rather than a plain failure.
        if (err == R_PARSE_TOO_MANY_DIGITS)
            return R_VALUE_OUT_OF_RANGE;
        if (err != 0)
            return R_FAIL;
        // These are the bounds for codes 0 to 5, while the 64-bit codes get only the sign check.
        // For code 6, "9223372036854775808" parses to a negative int64 without a minus and is
        // refused. Unsigned codes allow no sign, so "-1" has already failed as a bad character.
        static const int64_t lo[6] = {-128, 0, -32768, 0, -2147483648LL, 0};
        static const int64_t hi[6] = {127, 255, 32767, 65535, 2147483647LL, 4294967295LL};
        // A signed text beyond 63 bits would wrap into the other sign.
        if (isSigned && ((neg && v > 0) || (!neg && v < 0)))
            return R_VALUE_OUT_OF_RANGE;
        if (type <= 5 && (v < lo[type] || v > hi[type]))
            return R_VALUE_OUT_OF_RANGE;
        std::memcpy(bytes, &v, size_t(size)); // low bytes on a little-endian host
    } else if (type == 8 || type == 9 || type == 15) {
        double d = 0;
        // The bytes are built even when parsing fails, but in that case output is only zero-filled
        // and R_FAIL comes back.
        bool ok = TextToDouble(text, &d);
        if (type == 8) {
            float f = float(d);
            std::memcpy(bytes, &f, 4);
        } else if (type == 9) {
            std::memcpy(bytes, &d, 8);
        } else {
            uint16_t h = DoubleToHalf(d);
            std::memcpy(bytes, &h, 2);
        }
        if (!ok) {
            std::memset(output, 0, size_t(size));
            return R_FAIL;
        }
    } else {
        int r;
        switch (type) {
        case 10: {
            uint16_t v = 0;
            r = ParseDosDate(text, &v);
            std::memcpy(bytes, &v, 2);
            break;
        }
        case 11: {
            uint16_t v = 0;
            r = ParseDosTime(text, &v);
            std::memcpy(bytes, &v, 2);
            break;
        }
        case 12: {
            uint64_t v = 0;
            r = ParseFileTime(text, &v);
            std::memcpy(bytes, &v, 8);
            break;
        }
        case 13: {
            double v = 0;
            r = ParseOleTime(text, &v);
            std::memcpy(bytes, &v, 8);
            break;
        }
        case 14: {
            uint32_t v = 0;
            r = ParseTimeT(text, &v);
            std::memcpy(bytes, &v, 4);
            break;
        }
        default: {
            int64_t v = 0;
            r = ParseTime64(text, &v);
            std::memcpy(bytes, &v, 8);
            break;
        }
        }
        // Each date and time parser returns 0 on success. Any other value ends in R_FAIL, with
        // output left untouched.
        if (r != 0)
            return R_FAIL;
    }
    // Only the type's own bytes are reversed, after the value is complete.
    if (swap)
        ReverseBytes(bytes, size);
    std::memcpy(output, bytes, size_t(size));
    return 0;
}

int ParseTypedValue(const QString &text, int type, void *output, int *sizeOut, bool swap, int base)
{
    // The length is also checked on the QString, before the 8-bit conversion.
    if (text.size() > 255)
        return R_FAIL;
    QByteArray local = text.toLocal8Bit();
    return ParseTypedValueText(local.constData(), type, output, sizeOut, swap, base);
}

float HalfToFloat(uint16_t half)
{
    // A half keeps its sign in bit 15, five exponent bits and ten fraction bits. The float keeps
    // its sign in bit 31.
    uint32_t sign = uint32_t(half >> 15) << 31;
    uint32_t exp = (half >> 10) & 0x1F;
    uint32_t frac = half & 0x3FF;
    uint32_t bits;
    if (exp == 0) {
        if (frac == 0) {
            bits = sign;
        } else {
            // A subnormal is shifted until the hidden bit 0x400 appears, with e counting from -1.
            // For 0x0001 that takes ten shifts, e ends at 9 and the exponent is 127 - 15 - 9 =
            // 103, that is 2^-24.
            int e = -1;
            do {
                frac <<= 1;
                ++e;
            } while ((frac & 0x400) == 0);
            frac &= 0x3FF;
            bits = sign | (uint32_t(127 - 15 - e) << 23) | (frac << 13);
        }
    } else if (exp == 31) {
        // For exponent 31, infinity keeps its sign, and every NaN becomes one fixed NaN pattern.
        bits = frac == 0 ? (sign | 0x7F800000u) : 0xFFC00000u;
    } else {
        // Normal numbers move the exponent from bias 15 to bias 127 by adding 112, and widen the
        // fraction by 13 bits, so 0x3C00 gives 1.0.
        bits = sign | ((exp + 112) << 23) | (frac << 13);
    }
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

double HalfToDouble(uint16_t half)
{
    // NaN halves map to one fixed double NaN pattern. All others go through float, which holds
    // every half exactly.
    if ((half & 0x7C00) == 0x7C00 && (half & 0x3FF) != 0) {
        uint64_t bits = 0xFFF8000000000000ull;
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    return double(HalfToFloat(half));
}

uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    int e = int((bits >> 23) & 0xFF);
    uint32_t m = bits & 0x7FFFFF;
    // A float exponent of 0 (zero or subnormal) is far below the half range and gives signed zero.
    // Exponent 255 gives infinity or one fixed NaN.
    if (e == 0)
        return sign;
    if (e == 255)
        return m == 0 ? uint16_t(sign | 0x7C00) : uint16_t(0xFE00);
    int ne = e - 127 + 15;
    // Exponents past the half range become signed infinity. A float exponent below 102, meaning a
    // value under 2^-25, gives signed zero.
    if (ne >= 31)
        return uint16_t(sign | 0x7C00);
    if (e < 102)
        return sign;
    // Values that are subnormal in half keep the hidden bit and shift right by 14 - ne, then round
    // half up using the last bit shifted out.
    if (ne <= 0) {
        uint32_t full = m | 0x800000;
        int shift = 14 - ne;
        uint32_t h = (full >> shift) + ((full >> (shift - 1)) & 1);
        return uint16_t(sign | h);
    }
    // The top ten fraction bits are kept and rounded half up using the next bit. The carry may run
    // into the exponent: 65520.0f gives 0x7BFF plus one, which is 0x7C00, infinity.
    uint32_t h = (uint32_t(ne) << 10) | (m >> 13);
    h += (m >> 12) & 1;
    return uint16_t(sign | h);
}

uint16_t DoubleToHalf(double value)
{
    uint64_t all;
    std::memcpy(&all, &value, 8);
    // Only the upper 32 bits are unpacked, giving 20 fraction bits: the 10 kept plus room for
    // rounding. The lower word is consulted only to tell infinity from NaN.
    uint32_t hi = uint32_t(all >> 32);
    uint16_t sign = uint16_t((hi >> 16) & 0x8000);
    int e = int((hi >> 20) & 0x7FF);
    uint32_t m = hi & 0xFFFFF;
    if (e == 0)
        return sign;
    if (e == 0x7FF)
        return m == 0 && uint32_t(all) == 0 ? uint16_t(sign | 0x7C00) : uint16_t(0xFE00);
    int ne = e - 1023 + 15;
    if (ne >= 31)
        return uint16_t(sign | 0x7C00);
    // Below ne -10 the value is under 2^-25 and gives signed zero. The subnormal shift of 11 - ne
    // matches the float version's 14 - ne for a 20-bit fraction.
    if (ne < -10)
        return sign;
    if (ne <= 0) {
        uint32_t full = m | 0x100000;
        int shift = 11 - ne;
        uint32_t h = (full >> shift) + ((full >> (shift - 1)) & 1);
        return uint16_t(sign | h);
    }
    uint32_t h = (uint32_t(ne) << 10) | (m >> 10);
    h += (m >> 9) & 1;
    return uint16_t(sign | h);
}
