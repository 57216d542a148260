/*
 * Small text helpers for the user interface: menu ampersands, HTML and XML entities, a one-tag XML
 * reader, truncation, size and count formatting, and raw buffer searches. Each function works only
 * on its arguments and returns a new value, so they can be called in any order.
 */
#include "base/text/RTextUtils.h"

#include <QObject>

#include <cctype>
#include <cstdio>
#include <cstring>

QString EscapeAmpersands(const QString &text)
{
    // Qt menus read a single '&' as a mnemonic marker, and doubling it shows it literally. Texts
    // without '&' come back unchanged.
    if (!text.contains(QLatin1Char('&')))
        return text;
    QString r = text;
    r.replace(QLatin1String("&"), QLatin1String("&&"));
    return r;
}

QString StripAmpersands(const QString &text)
{
    QString r = text;
    r.remove(QLatin1Char('&'));
    return r;
}

QString GetOptionsMenuText()
{
    return QStringLiteral("Tools > Options...");
}

QString EscapeHtml(const QString &text)
{
    QString r = text;
    // "&" is replaced first so that the "&" of each "&lt;" and "&gt;" added afterwards is not
    // escaped again.
    r.replace(QLatin1String("&"), QLatin1String("&amp;"));
    r.replace(QLatin1String("<"), QLatin1String("&lt;"));
    r.replace(QLatin1String(">"), QLatin1String("&gt;"));
    return r;
}

// Replaces every `from` by `to`, searching again from the start after each
// replacement, so a replacement can form a new match.
static void RTextReplaceFromStart(QString &text, const QString &from, const QString &to)
{
    int i;
    while ((i = text.indexOf(from)) >= 0)
        text.replace(i, from.size(), to);
}

QString StripHtml(const QString &text)
{
    QString r = text;
    for (;;) {
        int open = r.indexOf(QLatin1Char('<'));
        int close = r.indexOf(QLatin1Char('>'));
        // Each pass removes from the first '<' through the first '>'. It stops when either is
        // missing or the first '>' comes before the first '<', so "a > b <i>" is returned as it
        // is.
        if (open < 0 || close < 0 || close < open)
            break;
        r.remove(open, close - open + 1);
    }
    // "&amp;" is decoded last, so "&amp;lt;" becomes the literal text "&lt;" rather than "<".
    RTextReplaceFromStart(r, QStringLiteral("&lt;"), QStringLiteral("<"));
    RTextReplaceFromStart(r, QStringLiteral("&gt;"), QStringLiteral(">"));
    RTextReplaceFromStart(r, QStringLiteral("&amp;"), QStringLiteral("&"));
    return r;
}

QString EscapeXml(const QString &text)
{
    int i = 0;
    const int n = text.size();
    for (; i < n; ++i) {
        QChar c = text.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('&') || c == QLatin1Char('\'') ||
            c == QLatin1Char('<') || c == QLatin1Char('>'))
            break;
    }
    // With nothing to escape, the input itself is returned. Otherwise the unescaped prefix is
    // copied once and the rest is escaped, with 16 spare characters reserved for the longer
    // entities.
    if (i == n)
        return text;
    QString r;
    r.reserve(n + 16);
    r.append(text.constData(), i);
    for (; i < n; ++i) {
        QChar c = text.at(i);
        switch (c.unicode()) {
        case '"':
            r += QLatin1String("&quot;");
            break;
        case '&':
            r += QLatin1String("&amp;");
            break;
        case '\'':
            r += QLatin1String("&apos;");
            break;
        case '<':
            r += QLatin1String("&lt;");
            break;
        case '>':
            r += QLatin1String("&gt;");
            break;
        default:
            r += c;
        }
    }
    return r;
}

QString GetXmlValue(const QString &xml, const char *name)
{
    const int close = xml.indexOf(QLatin1Char('>'));
    if (name) {
        // Example: for <item id="7">x</item> and name "id" the result is "7", and without a name
        // it is "x". The name is matched as plain text anywhere before the first '>', so "id"
        // would also hit inside "valid".
        const int at = xml.indexOf(QString::fromUtf8(name));
        if (at < 0 || close < 0 || at >= close)
            return QString();
        const int q1 = xml.indexOf(QLatin1Char('"'), at);
        if (q1 < 0)
            return QString();
        const int q2 = xml.indexOf(QLatin1Char('"'), q1 + 1);
        if (q2 < 0 || q2 >= close)
            return QString();
        return xml.mid(q1 + 1, q2 - q1 - 1);
    }
    if (close < 0)
        return QString();
    const int open = xml.indexOf(QLatin1Char('<'), close + 1);
    return open < 0 ? xml.mid(close + 1) : xml.mid(close + 1, open - close - 1);
}

QString TruncateText(const QString &text, int maximum)
{
    // A text exactly maximum long still gets "...", so "abc" with 3 gives "abc...".
    if (text.size() < maximum)
        return text;
    return text.left(maximum) + QStringLiteral("...");
}

QString LineBreaksToSpaces(QString text)
{
    for (QChar &c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0x2028))
            c = QLatin1Char(' ');
    return text;
}

bool IsPrintableAscii(Rint64 code)
{
    return code >= 32 && code <= 127;
}

int Utf16Length(const char16_t *text)
{
    // Counts 16-bit units up to the first zero unit, and a null pointer gives 0.
    if (!text)
        return 0;
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

int Utf16Length(const unsigned short *text)
{
    return Utf16Length(reinterpret_cast<const char16_t *>(text));
}

QString FormatSize(Rint64 count, bool blankSmall)
{
    // With blankSmall, counts up to 1023 give an empty text. Otherwise counts below 1000 are shown
    // in bytes.
    if (blankSmall && count <= 1023)
        return QString();
    if (count < 1000)
        return QString::asprintf("%lld bytes", (long long)count);
    static const char *const units[] = {"kB", "MB", "GB"};
    double value = double(count) / 1024.0;
    int unit = 0;
    // Divides by 1024 while the value still needs four digits, stopping at GB. For example, 1536
    // gives "1.50 kB", 1000 gives "0.98 kB" and 1,048,576,000 gives "0.98 GB".
    while (value >= 1000.0 && unit < 2) {
        value /= 1024.0;
        ++unit;
    }
    QString number;
    // Two decimals below 10, one below 100 and none above, so about three significant digits show.
    if (value < 10)
        number = QString::asprintf("%.2lf", value);
    else if (value < 100)
        number = QString::asprintf("%.1lf", value);
    else
        number = QString::asprintf("%lld", (long long)value);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString FormatWithThousands(Rint64 count)
{
    QString s = QString::asprintf("%lld", (long long)count);
    // Commas are inserted from the right so that earlier positions do not shift. "1234567" gets
    // one at index 4, then one at index 1, giving "1,234,567".
    for (int i = s.size() - 3; i > 0; i -= 3)
        s.insert(i, QLatin1Char(','));
    return s;
}

int FindBytes(const void *buffer, int length, const void *pattern, int patternLength, int start)
{
    if (!buffer || !pattern || patternLength < 1 || length < patternLength)
        return -1;
    // A negative start is treated as 0. A start too late for the whole pattern to fit returns -1
    // before any search.
    if (start < 0)
        start = 0;
    if (start > length - patternLength)
        return -1;
    const char *base = static_cast<const char *>(buffer);
    // glibc's memmem has exactly these semantics and is vectorised.
    const void *hit =
        ::memmem(base + start, size_t(length - start), pattern, size_t(patternLength));
    // The index is counted from the beginning of buffer, not from start.
    return hit ? int(static_cast<const char *>(hit) - base) : -1;
}

int FindTerminator(const void *buffer, int length, int kind)
{
    // A null or empty buffer, or an unknown kind, gives 0.
    if (!buffer || length <= 0)
        return 0;
    if (kind == 1) {
        const void *z = std::memchr(buffer, 0, size_t(length));
        // Kind 1 gives 0 both when the first byte is the terminator and when there is no
        // terminator at all.
        return z ? int(static_cast<const char *>(z) - static_cast<const char *>(buffer)) : 0;
    }
    if (kind == 2) {
        const unsigned char *p = static_cast<const unsigned char *>(buffer);
        const int n = length / 2;
        // Kind 2 only counts zero pairs at even offsets, so a zero byte ending one unit and
        // another starting the next are not a terminator. With none found, the even part of the
        // length comes back, so length 7 gives 6.
        if (length < 2 || (p[0] == 0 && p[1] == 0))
            return 0;
        for (int i = 0; i < n; ++i)
            if (p[2 * i] == 0 && p[2 * i + 1] == 0)
                return 2 * i;
        return 2 * n;
    }
    return 0;
}

bool IsChildOf(const QObject *ancestor, const QObject *object)
{
    // Walks the parent chain starting at object itself. A null object gives false.
    for (const QObject *o = object; o; o = o->parent())
        if (o == ancestor)
            return true;
    return false;
}
