/*
 * Provides printf-style formatting that rewrites hexadecimal conversions to the user's display
 * options before printing, plus small string, number and version helpers. The options are read
 * through two atomic pointers set by RFormatOptions::SetSource, so every call sees the values they
 * currently point at. FormatPrintf and FormatString pass their format through RewriteHexFormat and
 * then to vsnprintf; when both options are 0 the format is used unchanged.
 */
#include "base/text/RFormat.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

static std::atomic<const int *> gFormatLowercaseHex{nullptr};
static std::atomic<const int *> gFormatHexMarkerStyle{nullptr};

void RFormatOptions::SetSource(const int *lowercaseHex, const int *hexMarkerStyle)
{
    gFormatLowercaseHex.store(lowercaseHex);
    gFormatHexMarkerStyle.store(hexMarkerStyle);
}

int RFormatOptions::LowercaseHex()
{
    const int *p = gFormatLowercaseHex.load();
    // Dereferenced on every call, so a changed setting takes effect without installing the source
    // again; null reads as 0.
    return p ? *p : 0;
}

int RFormatOptions::HexMarkerStyle()
{
    const int *p = gFormatHexMarkerStyle.load();
    return p ? *p : 0;
}

QByteArray RewriteHexFormat(const char *format, int lowercaseHex, int hexMarkerStyle)
{
    if (!format)
        return QByteArray();
    const size_t len = std::strlen(format);
    // With both options 0 the text comes back unchanged, keeping the trailing h as the marker.
    if (lowercaseHex == 0 && hexMarkerStyle == 0)
        return QByteArray(format, qsizetype(len));

    // Each conversion grows by at most two characters ("0x").
    size_t conversions = 0;
    for (size_t i = 0; i < len; ++i)
        if (format[i] == '%')
            ++conversions;
    QByteArray out;
    // Sized for a possible "0x" per percent sign, plus the terminating zero.
    out.reserve(qsizetype(len + 2 * conversions + 1));

    bool inConversion = false;
    qsizetype percentPos = 0;
    for (size_t i = 0; i < len; ++i) {
        const char c = format[i];
        if (!inConversion) {
            if (c == '%') {
                // A doubled percent sign is copied whole and skipped, so its second sign never
                // opens a conversion. At the end of the text, format[i+1] reads the terminating
                // zero.
                if (format[i + 1] == '%') { // a literal percent sign
                    out.append("%%");
                    ++i;
                    continue;
                }
                inConversion = true;
                // Remembers where this conversion's percent sign sits, so a "0x" prefix can be
                // placed before it, outside the conversion.
                percentPos = out.size();
            }
            out.append(c);
            continue;
        }
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter) { // flags, width, precision, '*'
            out.append(c);
            continue;
        }
        if (c == 'X') {
            out.append(lowercaseHex ? 'x' : 'X');
            // Only an h right after X is the marker. With lowercase on, "%08Xh" becomes "0x%08x"
            // for style 1, "%08x" for style 2 and "%08xh" for style 0.
            if (format[i + 1] == 'h') {
                if (hexMarkerStyle == R_HEX_PREFIX_0X) {
                    out.insert(percentPos, "0x");
                    ++i;
                } else if (hexMarkerStyle == R_HEX_NO_MARKER) {
                    ++i;
                } else {
                    out.append('h');
                    ++i;
                }
            }
            inConversion = false;
            continue;
        }
        // For "%llXh", both l letters are copied and keep the conversion open until the X.
        out.append(c);
        // Length modifiers keep the conversion open; any other letter ends it.
        if (!std::strchr("IlLhjzqt", c))
            inConversion = false;
    }
    return out;
}

static int FormatPrintfStore(char *buffer, size_t size, const char *format, va_list args)
{
    if (!buffer || size == 0)
        return 0;
    int n = std::vsnprintf(buffer, size, format, args);
    if (n < 0) {
        buffer[0] = 0;
        return -1;
    }
    // Returns the characters actually stored, not the length vsnprintf wanted: size 4 and a
    // five-character result give 3.
    return size_t(n) < size ? n : int(size - 1);
}

int FormatPrintfV(char *buffer, size_t size, const char *format, va_list args)
{
    const int lower = RFormatOptions::LowercaseHex();
    const int style = RFormatOptions::HexMarkerStyle();
    if (lower == 0 && style == 0)
        return FormatPrintfStore(buffer, size, format, args);
    QByteArray rewritten = RewriteHexFormat(format, lower, style);
    return FormatPrintfStore(buffer, size, rewritten.constData(), args);
}

int FormatPrintf(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = FormatPrintfV(buffer, size, format, args);
    va_end(args);
    return n;
}

QString FormatString(const char *format, ...)
{
    QByteArray rewritten =
        RewriteHexFormat(format, RFormatOptions::LowercaseHex(), RFormatOptions::HexMarkerStyle());
    va_list args, again;
    va_start(args, format);
    // vsnprintf consumes a va_list, so a copy is kept for the second pass.
    va_copy(again, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, rewritten.constData(), args);
    va_end(args);
    QString result;
    // Short results come from the stack buffer; longer ones are printed again into a buffer of
    // exactly n+1 bytes. A negative n leaves the result empty.
    if (n >= 0 && size_t(n) < sizeof small) {
        result = QString::fromUtf8(small, n);
    } else if (n >= 0) {
        QByteArray big(n + 1, 0);
        std::vsnprintf(big.data(), size_t(n) + 1, rewritten.constData(), again);
        result = QString::fromUtf8(big.constData(), n);
    }
    va_end(again);
    return result;
}

char *StrDup(const char *text)
{
    // Null becomes an empty string, so the result is never null and always needs delete[].
    if (!text)
        text = "";
    size_t len = std::strlen(text);
    char *copy = new char[len + 1];
    std::memcpy(copy, text, len + 1);
    return copy;
}

int StrCaseCompare(const char *a, const char *b)
{
    return strcasecmp(a, b);
}

int StrNCaseCompare(const char *a, const char *b, size_t length)
{
    return strncasecmp(a, b, length);
}

bool IsValidDouble(const QString &text)
{
    if (text.isEmpty())
        return true;
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}

double StringToDouble(const QString &text)
{
    if (text.isEmpty())
        return 0.0;
    bool ok = false;
    double v = text.toDouble(&ok);
    return ok ? v : 0.0;
}

QString GetProductName()
{
    return QStringLiteral("Orvo Editor");
}

QString GetProductVersion()
{
    return QStringLiteral("17.0.2");
}

int CompareWithProgramVersion(const QString &text)
{
    static const int kProgramVersion[3] = {17, 0, 2};
    if (text.isEmpty())
        return -1;
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 3; ++i) {
        // A text with fewer than three parts counts as older: "17" gives -1 at the second part. A
        // part that is not a number decides nothing and is passed over.
        if (i > 0 && parts.size() < i + 1)
            return -1;
        bool ok = false;
        int v = parts[i].toInt(&ok, 10);
        // The first differing part decides, so "17.1" gives 1 before the third part is read.
        if (ok && v > kProgramVersion[i])
            return 1;
        if (ok && v < kProgramVersion[i])
            return -1;
    }
    return 0;
}

int CompareVersions(const QString &a, const QString &b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    const int count = std::max(pa.size(), pb.size());
    for (int i = 0; i < count; ++i) {
        bool ok = false;
        // Missing or non-numeric parts count as 0, so "1.2" and "1.2.0" compare equal.
        int va = i < pa.size() ? pa[i].toInt(&ok, 10) : 0;
        if (!ok)
            va = 0;
        ok = false;
        int vb = i < pb.size() ? pb[i].toInt(&ok, 10) : 0;
        if (!ok)
            vb = 0;
        if (va > vb)
            return 1;
        if (va < vb)
            return -1;
    }
    return 0;
}
