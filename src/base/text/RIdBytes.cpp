/*
 * Matches a file's first bytes against ID-bytes text, and turns loose hex text into bytes.
 * ParseIdBytes walks the text once. It assembles hex digits into bytes and compares each with data
 * at a running position, and it restarts at position 0 for each comma-separated alternative. Given
 * an error pointer, it only checks the syntax and reports the first problem found. ValidateIdBytes
 * wraps that check mode. ParseHexBytes is a separate one-pass reader, and both parsers share the
 * digit helpers.
 */
#include "base/text/RIdBytes.h"

#include <QByteArray>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

int HexDigitValueW(char16_t c)
{
    // Characters from U+0080 up are refused before the narrowing cast, so U+0141 cannot turn into
    // 'A' (0x41).
    return c < 0x80 ? HexDigitValue(char(c)) : -1;
}

char HexDigitChar(int value)
{
    if (value >= 0 && value <= 9)
        return char('0' + value);
    if (value >= 10 && value <= 15)
        return char('A' + value - 10);
    return ' ';
}

namespace RIdBytesImpl {

// A C integer literal (decimal, 0x hex, leading-0 octal, optional sign) that
// fits a signed 32-bit integer.
bool ParseSkipCount(const QString &text, int32_t &value)
{
    // Whitespace is refused because strtoll would skip leading blanks. Base 0 lets strtoll choose
    // decimal, 0x hex or leading-0 octal. The end pointer must reach the terminator, so "3x"
    // fails, and errno catches ERANGE before the 32-bit bounds check.
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty() || text.size() != bytes.size())
        return false;
    for (char c : bytes) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f')
            return false;
    }
    errno = 0;
    char *end = nullptr;
    const long long v = std::strtoll(bytes.constData(), &end, 0);
    if (errno != 0 || end != bytes.constData() + bytes.size() || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int32_t(v);
    return true;
}

} // namespace RIdBytesImpl

bool ParseIdBytes(const QString &text, const uint8_t *data, int length, QString *error)
{
    const bool validate = error != nullptr;
    if (error)
        error->clear();
    // Only the part before the first "//" is read. An empty text, or one beginning with "//",
    // matches nothing and reports no error.
    int n = int(text.indexOf(QLatin1String("//")));
    if (n < 0)
        n = int(text.size());
    if (n == 0)
        return false;

    const QChar *s = text.constData();
    int64_t pos = 0;  // comparison position in data
    int pending = -1; // a first digit waiting for its second
    bool failed = false;

    auto setError = [&](const QString &message) {
        if (error)
            *error = message;
    };
    // Compares one complete byte; false when the alternative fails.
    auto takeByte = [&](int value) -> bool {
        // In check mode nothing is compared, so every byte counts as matched and the whole text is
        // walked for syntax errors.
        if (validate) {
            ++pos;
            return true;
        }
        if (pos >= length || data[pos] != uint8_t(value))
            return false;
        ++pos;
        return true;
    };
    // Moves to the next "," after a failed alternative; false at the end.
    auto skipToNextAlternative = [&](int &i) -> bool {
        // This leaves i on the comma, and the for loop's ++i steps past it, so the comma branch is
        // not run for it. Example: "AB,12" against data 12. AB fails at position 0, i lands on the
        // comma, and "12" is compared from position 0 again.
        while (i < n && s[i] != QLatin1Char(','))
            ++i;
        if (i >= n)
            return false;
        pos = 0;
        pending = -1;
        failed = false;
        return true;
    };

    for (int i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        const int digit = HexDigitValueW(c);
        if (digit >= 0) {
            if (pending < 0) {
                pending = digit;
                continue;
            }
            const int value = pending * 16 + digit;
            pending = -1;
            failed = !takeByte(value);
        } else if (c == u' ') {
            // A lone digit ended by a space or comma is a one-byte value, so "7 " compares 0x07.
            if (pending >= 0) {
                const int value = pending;
                pending = -1;
                failed = !takeByte(value);
            }
        } else if (c == u',') {
            if (pending >= 0) {
                const int value = pending;
                pending = -1;
                failed = !takeByte(value);
            }
            // An alternative that matched at least one byte wins at once. An empty one, as in
            // ",,", is passed over.
            if (!failed && !validate && pos > 0)
                return true;
            pos = 0;
            failed = false;
            continue;
        } else if (c == u'[') {
            if (pending >= 0) {
                setError(QStringLiteral("Invalid number before '[' character"));
                return false;
            }
            if (i + 1 >= n || s[i + 1] != QLatin1Char('+')) {
                setError(QStringLiteral("Missing '+' after '[' character"));
                return false;
            }
            int close = i + 2;
            while (close < n && s[close] != QLatin1Char(']'))
                ++close;
            if (close >= n) {
                setError(QStringLiteral("Missing ']' after '[' character"));
                return false;
            }
            int32_t skip = 0;
            if (!RIdBytesImpl::ParseSkipCount(text.mid(i + 2, close - i - 2), skip)) {
                setError(QStringLiteral("Invalid number inside brackets [ and ]"));
                return false;
            }
            // "[+3]" moves the position three bytes without comparing them. A zero or negative
            // count leaves the position where it is.
            if (skip > 0)
                pos += skip;
            i = close;
        } else {
            setError(QStringLiteral("Invalid character at position ") + QString::number(i + 1));
            return false;
        }
        if (failed && !skipToNextAlternative(i))
            return false;
    }
    // This is reached after the last alternative, which wins when its bytes matched. Check mode
    // always gives false here.
    return !validate && pos > 0;
}

bool ValidateIdBytes(const QString &text, QString *error)
{
    // The scratch buffer only fills the data argument, because check mode never reads it.
    std::vector<uint8_t> scratch(1024, 0);
    QString message;
    ParseIdBytes(text, scratch.data(), int(scratch.size()), &message);
    if (error)
        *error = message;
    // Success is judged by an empty message, since ParseIdBytes returns false in check mode even
    // for good text.
    return message.isEmpty();
}

int ParseHexBytes(const char *text, uint8_t *out, int length, int *bad)
{
    if (bad)
        *bad = 0;
    int written = 0;
    int pending = -1;
    // Example "0x41 42h": the '0' waits, the 'x' drops it, 41 and 42 are written, and the 'h' is
    // skipped, giving two bytes.
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        const int digit = HexDigitValue(c);
        if (digit >= 0) {
            if (pending < 0) {
                pending = digit;
            } else {
                out[written++] = uint8_t(pending * 16 + digit);
                pending = -1;
            }
            continue;
        }
        // "\x" is stepped over without dropping a waiting digit, so "4\x1" still yields 0x41.
        if (c == '\\' && i + 1 < length && text[i + 1] == 'x') {
            ++i; // "\x" keeps a pending digit
            continue;
        }
        // Any other character drops a waiting single digit, so "1 23" yields only 0x23. Unknown
        // characters also set *bad, but reading goes on.
        pending = -1;
        switch (c) {
        case ' ':
        case ',':
        case 'x':
        case 'X':
        case '\t':
        case 'h':
        case 'H':
        case '\n':
        case '\r':
        case '\0':
            break;
        default:
            if (bad)
                *bad = 1;
            break;
        }
    }
    return written;
}
