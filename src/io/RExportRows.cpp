// The editor-row exports: each row as the page prints it, the address
// column and its areas, as plain text, HTML or RTF with a colour table.
#include "io/RExport.h"

#include "base/containers/RListInt.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "io/RExportRowSource.h"
#include "io/RIoStreams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The row kinds are the export type minus EXPORT_HEX_EDITOR_AREAS (12 plain, 13 HTML, 14 RTF), and
// each is passed as is as the format argument of ExportAreaText.
constexpr int kRowsPlain = 0, kRowsHtml = 1, kRowsRtf = 2;

// Area texts go into one growing buffer: a row is never cut, however long
// its line.
class ExportRowText
{
public:
    // The buffer starts at 16384 bytes and only ever grows, so the row exports reuse one
    // allocation for every area.
    explicit ExportRowText(RExportRowSource &rows) : m_rows(rows), m_buffer(16384) {}

    // The text of an area, or null when it cannot be produced.
    const char *Area(Rint64 position, int count, int area, int format, RListInt *colors,
                     int *length)
    {
        // Asks the source again with a buffer twice as large whenever it reports a cut text (-1).
        // One byte is held back from the size passed. The sizes go 16384, 32768, and so on; at 1
        // GiB the loop gives up with null, and ExportRows turns that into R_FAIL.
        for (;;) {
            const int n = m_rows.ExportAreaText(position, count, area, format, m_buffer.data(),
                                                int(m_buffer.size()) - 1, colors);
            if (n >= 0) {
                *length = n;
                return m_buffer.data();
            }
            if (m_buffer.size() >= (size_t(1) << 30))
                return nullptr;
            m_buffer.resize(m_buffer.size() * 2);
        }
    }

private:
    RExportRowSource &m_rows;
    std::vector<char> m_buffer;
};

} // namespace

// Ignores the colour when there is no table, when it is negative (-1 means no concrete colour),
// when the table already holds MaxColors (1024) entries, or when it is already present. IndexOf
// searches the list, so each colour is stored once.
void RExport::AddColor(int32_t color)
{
    if (!colorTable || color < 0 || colorTable->GetCount() >= MaxColors ||
        colorTable->IndexOf(color) >= 0)
        return;
    colorTable->Append(color);
}

// Any earlier table is replaced. The colours are fetched 16 bytes at a time. On cancel the partial
// table is deleted and left null, and false is returned.
bool RExport::BuildColorTable(RExportRowSource &rows, Rint64 position, Rint64 size)
{
    delete colorTable;
    colorTable = new RListInt;
    ShowStatusMessage(QStringLiteral("Building color table... (press Esc to cancel)"));
    RProgress *progress = RProgress::Begin(size);
    uint8_t bytes[16];
    int32_t fore[16], back[16];
    bool cancelled = false;
    for (Rint64 done = 0; done < size;) {
        // The last chunk is short: a size of 40 is read as 16, 16 and 8.
        const int n = int(std::min<Rint64>(16, size - done));
        // Entries the source leaves unset stay at -1, which AddColor skips.
        std::fill(fore, fore + 16, -1);
        std::fill(back, back + 16, -1);
        rows.ExportColors(position + done, n, bytes, fore, back);
        // Colour runs of one colour are common: skip the search for a
        // repeat of the previous byte's pair.
        for (int i = 0; i < n; ++i) {
            // Only neighbours within one chunk are compared, so the first byte of each chunk is
            // always looked up.
            if (i > 0 && fore[i] == fore[i - 1] && back[i] == back[i - 1])
                continue;
            AddColor(fore[i]);
            AddColor(back[i]);
        }
        done += n;
        progress->Update(n);
        if (progress->IsCancelled()) {
            cancelled = true;
            break;
        }
    }
    progress->End();
    if (cancelled) {
        delete colorTable;
        colorTable = nullptr;
    }
    return !cancelled;
}

// Writes the RTF header and colour table first, because the table must cover the whole range
// before any row is written. Only then does it switch the page into print layout. Every path after
// ExportRowsBegin reaches ExportRowsEnd, so the view is always switched back.
int RExport::ExportRows(const RExportRequest &r, RExportRowSource &rows, RTextOutput &out)
{
    if (r.type < EXPORT_HEX_EDITOR_AREAS || r.type > EXPORT_RTF)
        return R_UNKNOWN_FORMAT;
    if (r.bytesPerRow < 1 || r.start < 0 || r.size < 0)
        return R_FAIL;
    const int kind = r.type - EXPORT_HEX_EDITOR_AREAS;
    const bool lines = rows.ExportRowsAreLines();
    // Rows are the bytes they show: they start at the range, so a starting
    // address of the document is applied once, by the address column.
    const Rint64 first = r.start;

    if (kind == kRowsRtf) {
        out.Put("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fmodern\\fprq1"
                "\\fcharset0 Courier New;}}\n");
        // A cancel here returns before the page layout is switched, and the header already put
        // into out is not flushed.
        if (!BuildColorTable(rows, first, r.size))
            return R_TOOL_CANCELLED;
        // The leading ";" takes RTF colour index 0 (automatic), so table entry i is referred to as
        // colour i + 1. A value holds red in its low byte, then green, then blue: 0x0000FF becomes
        // \red255\green0\blue0.
        if (colorTable->GetCount() > 0) {
            out.Put("{\\colortbl ;");
            char entry[64];
            for (int i = 0; i < colorTable->GetCount(); ++i) {
                const int32_t c = colorTable->Items[i];
                const int n = std::snprintf(entry, sizeof entry, "\\red%d\\green%d\\blue%d;",
                                            c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
                out.Put(entry, size_t(n));
            }
            out.Put("}\n");
        }
        out.Put("\\viewkind4\\uc1\\pard\\f0\\fs20 ");
    }
    rows.ExportRowsBegin(r.bytesPerRow);
    if (kind == kRowsHtml)
        out.Put("<html>\n<body>\n<pre>\n");

    if (r.showProgress)
        ShowStatusMessage(QStringLiteral("Exporting file... (press Esc to cancel)"));
    RProgress *progress = RProgress::Begin(r.size);
    ExportRowText text(rows);
    const bool address = rows.ExportShowsAddress();
    const bool second = rows.ExportHasSecondArea();
    char addressText[256];
    const Rint64 end = first + r.size;
    Rint64 pos = first;
    int result = 0;
    // With fixed rows, n is min(remaining, bytesPerRow). With lines, the row is the line holding
    // pos: n is its text without the line feed, cut at the range end, and advance also skips the
    // feed. For example, a line at 100 of length 12 with a two-byte feed and pos 100 gives textEnd
    // 110, n 10, advance 12 and width 10.
    while (pos < end) {
        Rint64 n = std::min<Rint64>(end - pos, r.bytesPerRow);
        Rint64 advance = n, width = r.bytesPerRow;
        if (lines) {
            Rint64 lineStart = 0, lineLength = 0;
            int feed = 0;
            if (!rows.ExportLineOf(pos, &lineStart, &lineLength, &feed))
                break;
            const Rint64 textEnd = lineStart + lineLength - feed;
            // If pos lies inside a line feed, n is 0 and advance skips only the rest of that feed.
            n = std::max<Rint64>(0, std::min(end - pos, textEnd - pos));
            advance = std::max<Rint64>(n, textEnd + feed - pos);
            width = n;
            if (advance <= 0)
                break; // no line ahead: the index ends before the range
            // n is passed to Area as an int.
            if (n > 0x7FFFFFF0) {
                result = R_FAIL;
                break;
            }
        }
        if (address) {
            addressText[0] = 0;
            rows.ExportAddressText(pos, addressText);
            // The address text is terminated even if the source fills all 256 bytes.
            addressText[sizeof addressText - 1] = 0;
            out.Put(addressText);
        }
        for (int area = 0; area < (second ? 2 : 1) && result == 0; ++area) {
            int length = 0;
            const char *s = text.Area(pos, int(n), area, kind, colorTable, &length);
            if (!s) {
                result = R_FAIL;
                break;
            }
            out.Put(s, size_t(length));
            // The short last row: line its second area up with the rows above.
            if (area == 0 && second && n < width && pos - width >= 0) {
                int full = 0, own = 0;
                if (text.Area(pos - width, int(width), 0, kRowsPlain, nullptr, &full) &&
                    text.Area(pos, int(n), 0, kRowsPlain, nullptr, &own) && full > own) {
                    char *p = out.Reserve(size_t(full - own));
                    std::memset(p, ' ', size_t(full - own));
                    out.Commit(p + (full - own));
                }
            }
        }
        if (result != 0)
            break;
        out.Put(kind == kRowsRtf ? "\\par\n" : "\n");
        pos += advance;
        // Progress counts advance, so line feeds count toward the range as well.
        progress->Update(advance);
        if (progress->IsCancelled()) {
            result = R_TOOL_CANCELLED;
            break;
        }
    }
    // The closing tags are only written on success, so a failed or cancelled export has no
    // trailer.
    if (result == 0) {
        if (kind == kRowsHtml)
            out.Put("</pre>\n</body>\n</html>\n");
        else if (kind == kRowsRtf)
            out.Put("}\n");
    }
    delete colorTable;
    colorTable = nullptr;
    progress->End();
    rows.ExportRowsEnd();
    // Flush runs on every path. A write failure is only reported when no earlier result is set.
    if (!out.Flush() && result == 0)
        result = R_WRITE_FAILED;
    return result;
}
