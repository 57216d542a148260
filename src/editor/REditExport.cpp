// The text of an area of a row for export: the digits of each numeric
// format with their group separators, or the characters, as plain text,
// HTML or RTF, with colour markup around runs of bytes whose colours differ
// from the view's defaults. The export's line writer adds addresses, line
// ends and the document framing.
//
// A run goes into the output whole, its markup included, or not at all; a
// call whose output was cut says so, and the caller retries with more room.
#include "editor/REditOrvo.h"
#include "editor/REditViewPage.h"

#include "base/containers/RListInt.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kAreaPlain = 0, kAreaHtml = 1, kAreaRtf = 2;
// Bytes fetched from the page at a time: the row buffers grow no further
// than for the widest hex row.
constexpr int kAreaPieceBytes = 16384;
// The longest opening and closing markup of one run.
constexpr int kAreaMaxMarkup = 64;

// The most one byte adds to a run: up to two UTF-16 units, each at most
// "\\u-NNNNN?" in RTF (binary digits and a separator take 9).
constexpr int kAreaCharBytes = 18;

char *AppendAreaUtf8(char *out, char32_t c)
{
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    } else {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

char *AppendAreaText(char *out, const char *text)
{
    const size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return out + n;
}

// RGB of a 0x00BBGGRR value as "#RRGGBB".
int FormatAreaHtmlColor(char *out, const char *before, int32_t c, const char *after)
{
    return std::sprintf(out, "%s#%02X%02X%02X%s", before, c & 0xFF, (c >> 8) & 0xFF,
                        (c >> 16) & 0xFF, after);
}

// The code page 1252 byte of a character, -1 when it has none.
int AreaCp1252Byte(char16_t u)
{
    if (u >= 0xA0 && u <= 0xFF)
        return int(u);
    static const char16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (int i = 0; i < 32; ++i)
        if (high[i] == u)
            return 0x80 + i;
    return -1;
}

} // namespace

char *REditOrvo::AppendColoredRun(char *out, const char *text, int length, int outputFormat,
                                  int *remaining, int32_t fore, int32_t back,
                                  const RListInt *colorTable)
{
    const int32_t f = fore < 0 ? foreColor : fore & 0xFFFFFF;
    const int32_t b = back < 0 ? backColor : back & 0xFFFFFF;
    const bool foreDiffers = f != foreColor;
    const bool backDiffers = b != backColor;
    char open[kAreaMaxMarkup], close[kAreaMaxMarkup];
    int openLength = 0, closeLength = 0;
    if (outputFormat == kAreaHtml && (foreDiffers || backDiffers)) {
        openLength = std::sprintf(open, "<font ");
        if (foreDiffers)
            openLength += FormatAreaHtmlColor(open + openLength, "color=\"", f, "\" ");
        if (backDiffers)
            openLength +=
                FormatAreaHtmlColor(open + openLength, "style=\"background-color: ", b, ";\"");
        open[openLength++] = '>';
        closeLength = std::sprintf(close, "</font>");
    } else if (outputFormat == kAreaRtf && colorTable && (foreDiffers || backDiffers)) {
        // A colour missing from the table gets no control word, and a run
        // without any stays bare: a lone space would be text in RTF.
        const int fi = foreDiffers ? colorTable->IndexOf(f) : -1;
        const int bi = backDiffers ? colorTable->IndexOf(b) : -1;
        if (fi >= 0 || bi >= 0) {
            if (fi >= 0) {
                openLength += std::sprintf(open + openLength, "\\cf%d", fi + 1);
                closeLength += std::sprintf(close + closeLength, "\\cf0");
            }
            if (bi >= 0) {
                openLength += std::sprintf(open + openLength, "\\highlight%d", bi + 1);
                closeLength += std::sprintf(close + closeLength, "\\highlight0");
            }
            open[openLength++] = ' ';
            close[closeLength++] = ' ';
        }
    }
    const int total = openLength + length + closeLength;
    if (total >= *remaining)
        return nullptr;
    std::memcpy(out, open, size_t(openLength));
    std::memcpy(out + openLength, text, size_t(length));
    std::memcpy(out + openLength + length, close, size_t(closeLength));
    *remaining -= total;
    return out + total;
}

char *REditOrvo::AppendAreaChar(char *out, const char16_t *units, int count, int outputFormat)
{
    for (int k = 0; k < count; ++k) {
        const char16_t u = units[k];
        if (outputFormat == kAreaHtml) {
            if (u == u'<') {
                out = AppendAreaText(out, "&lt;");
                continue;
            }
            if (u == u'>') {
                out = AppendAreaText(out, "&gt;");
                continue;
            }
            if (u == u'&') {
                out = AppendAreaText(out, "&amp;");
                continue;
            }
        } else if (outputFormat == kAreaRtf) {
            // Control words and groups of the file stay the export's own.
            if (u == u'\\' || u == u'{' || u == u'}') {
                *out++ = '\\';
                *out++ = char(u);
            } else if (u < 0x80) {
                *out++ = char(u);
            } else if (const int b = AreaCp1252Byte(u); b >= 0) {
                // The document's code page (the header's ansicpg1252).
                out += std::sprintf(out, "\\'%02x", b);
            } else {
                out += std::sprintf(out, "\\u%d?", int(int16_t(u)));
            }
            continue;
        }
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && k + 1 < count && QChar::isLowSurrogate(units[k + 1]))
            c = QChar::surrogateToUcs4(u, units[++k]);
        else if (QChar::isSurrogate(u))
            c = 0xFFFD;
        out = AppendAreaUtf8(out, c);
    }
    return out;
}

int REditOrvo::AreaToString(Rint64 pos, int count, int type, int outputFormat, char *text,
                            int maxLength, const RListInt *colorTable)
{
    if (!text || maxLength <= 0)
        return -1;
    text[0] = '\0';
    if (type < 0 || type > 4 || outputFormat < kAreaPlain || outputFormat > kAreaRtf || pos < 0)
        return -1;
    if (count <= 0)
        return 0;
    char *out = text;
    int remaining = maxLength;
    bool cut = false;
    auto put = [&](const char *s, int n, int32_t fore, int32_t back) {
        if (cut)
            return;
        char *next = AppendColoredRun(out, s, n, outputFormat, &remaining, fore, back, colorTable);
        if (next)
            out = next;
        else
            cut = true;
    };
    put(" ", 1, -1, -1);

    const bool chars = type == 1;
    const int step = chars ? std::max(bytesPerChar, 1) : 1;
    const char *digits = lowercaseHex ? "0123456789abcdef" : "0123456789ABCDEF";
    const bool hexMode = !textMode;
    QTextCodec::ConverterState state;
    if (chars && hexMode && needsShaping)
        RestoreRowState(-1, pos, &state);
    else
        REditDecoder::ResetState(&state);
    int groupCounter = groupSize;

    // Pieces overlap by one character, so the last one of a piece is
    // compared with the colours of the next.
    EnsureRowBuffers(std::min(count, kAreaPieceBytes) + step);
    char *run = m_areaRun.data();
    char *end = run;
    for (int done = 0; done < count && !cut;) {
        const int take = std::min(count - done, kAreaPieceBytes);
        const int fetch = std::min(count - done, take + step);
        // Room for the run so far and everything this piece can add to it;
        // a run already longer than the output can never go in.
        const size_t used = size_t(end - run);
        if (used >= size_t(remaining)) {
            cut = true;
            break;
        }
        const size_t need = used + size_t(take) * kAreaCharBytes + 16;
        if (m_areaRun.size() < need) {
            m_areaRun.resize(need);
            run = m_areaRun.data();
            end = run + used;
        }
        std::memset(rowBytes, 0, size_t(fetch));
        std::fill(rowForeColors, rowForeColors + fetch, -1);
        std::fill(rowBackColors, rowBackColors + fetch, -1);
        if (page)
            page->EditorGetHexData(Ruint64(pos + done), fetch, rowBytes, rowForeColors,
                                   rowBackColors);
        // Bytes that could not be read go out as the screen shows them.
        const bool unreadable =
            page && page->EditorGetUnreadable(Ruint64(pos + done), fetch, rowUnreadable);
        const uint8_t *bytes = rowBytes;
        const int32_t *fore = rowForeColors, *back = rowBackColors;
        for (int i = 0; i < take && !cut; i += step) {
            const int next = i + step;
            if (chars) {
                if (done + next > count)
                    break; // a part of a character at the end
                char16_t units[2] = {0, 0};
                const int n = DecodeChar(units, &state, bytes + i);
                if (unreadable && rowUnreadable[i]) {
                    *end++ = '?';
                } else if (n == 0) {
                    if (hexMode)
                        *end++ = ' ';
                } else if (hexMode) {
                    // As the screen shows it: a control character would
                    // break the export's columns.
                    if (IsPrintableCluster(units, n, false))
                        end = AppendAreaChar(end, units, n, outputFormat);
                    else
                        *end++ = '.';
                } else if (n == 1 && (units[0] < 0x20 || units[0] == 0x7F) && units[0] != u'\t') {
                    // Line ends are the line writer's; a NUL would end the text.
                } else {
                    end = AppendAreaChar(end, units, n, outputFormat);
                }
            } else {
                const uint8_t b = bytes[i];
                if (unreadable && rowUnreadable[i]) {
                    const int width = type == 0 ? 2 : type == 3 ? 8 : 3;
                    std::memset(end, '?', size_t(width));
                    end += width;
                } else {
                    switch (type) {
                    case 0:
                        end[0] = digits[b >> 4];
                        end[1] = digits[b & 15];
                        end += 2;
                        break;
                    case 2:
                        end[0] = digits[b / 64];
                        end[1] = digits[(b / 8) % 8];
                        end[2] = digits[b % 8];
                        end += 3;
                        break;
                    case 3:
                        for (int k = 7; k >= 0; --k)
                            *end++ = char('0' + ((b >> k) & 1));
                        break;
                    default:
                        end[0] = char('0' + b / 100);
                        end[1] = char('0' + b / 10 % 10);
                        end[2] = char('0' + b % 10);
                        end += 3;
                        break;
                    }
                }
                if (groupSize > 0) {
                    if (groupCounter == 1) {
                        *end++ = ' ';
                        groupCounter = groupSize;
                    } else {
                        --groupCounter;
                    }
                }
            }
            const bool last = chars ? done + next + step > count : done + next >= count;
            if (last || (next < fetch && (fore[next] != fore[i] || back[next] != back[i]))) {
                if (end != run)
                    put(run, int(end - run), fore[i], back[i]);
                end = run;
            }
        }
        done += take;
    }
    if (chars && count == bytesPerLine)
        put(" ", 1, -1, -1);
    *out = '\0';
    return cut ? -1 : int(out - text);
}
