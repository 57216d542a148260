// Word-wrap layout of RLineIndex: the display rows of each line, computed
// lazily per line and node, and the conversions between lines, rows and
// addresses.
#include "document/RWordWrap.h"

#include "base/containers/RList.h"
#include "base/containers/RListUInt64.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"

#include <algorithm>
#include <vector>

using namespace RLineEntry;

namespace RWordWrapImpl {

// Bytes read and measured per step of LayoutLineNow, which is also the size of its stack buffer;
// rows found by measuring never span two chunks.
constexpr int kMeasureChunk = 4096;
// Most bytes of one line that word wrap measures. Past this point no row offsets are made, so the
// rest of such a line belongs to its last row, whose length GetRowLength caps at this value.
constexpr Rint64 kWrapLimit = 100000;
// Progress units credited per node in LayoutAll, whose total is the node count times this value.
constexpr Rint64 kProgressPerNode = 0x8000;

// Holds the document file's lock and then the index mutex for the scope of a query. Members are
// built in declaration order and destroyed in reverse, so the file is locked first and released
// last.
class Locks
{
public:
    Locks(RFile *file, std::recursive_mutex &mutex) : m_file(file), m_index(mutex) {}

private:
    RFileLocker m_file;
    std::lock_guard<std::recursive_mutex> m_index;
};

} // namespace RWordWrapImpl

// ---- settings

void RLineIndex::InvalidateWrapLayout()
{
    // Runs only in word-wrap mode; SetWordWrap and SetLongLineLength set m_wordWrap to 1 around
    // the call to force it.
    if (!m_wordWrap)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Marks every node stale. A layoutVersion of -1 fails the version check in EnsureLaidOut and
    // LayoutNode unless LayoutVersion() is -1, so they reset the node's laid-out bits. Existing
    // offsets and row counts stay until each line is laid out again. laidOut is cleared too, so
    // ResetNodeLayout does not decrement m_laidOutNodes a second time.
    for (RLineNode *node : m_nodes) {
        node->layoutVersion = -1;
        node->laidOut = 0;
    }
    m_laidOutNodes = 0;
}

void RLineIndex::SetWordWrap(int on)
{
    // Normalised to 0 or 1, so any nonzero value compares equal to the enabled state.
    on = on ? 1 : 0;
    if (on == m_wordWrap)
        return;
    m_wordWrap = 1; // invalidation acts only in word-wrap mode
    InvalidateWrapLayout();
    m_wordWrap = on;
}

void RLineIndex::SetWrapWidth(int width)
{
    if (width == m_wrapWidth)
        return;
    // The layout is invalidated only while word wrap is on; with it off, the new width takes
    // effect when SetWordWrap turns wrap on and invalidates.
    m_wrapWidth = width;
    InvalidateWrapLayout();
}

void RLineIndex::SetWrapOption(int option)
{
    if (option == m_wrapOption)
        return;
    m_wrapOption = option;
    InvalidateWrapLayout();
}

void RLineIndex::SetLongLineLength(int length)
{
    // Lengths below 1 are ignored, which keeps the divisor of the long-line split in LayoutLineNow
    // positive.
    if (length < 1 || length == m_longLineLength)
        return;
    m_longLineLength = length;
    // The long-line split applies only while word wrap is off, so only then is the layout
    // invalidated, with the flag set to 1 for the call and restored afterwards.
    if (!m_wordWrap) {
        int on = m_wordWrap;
        m_wordWrap = 1;
        InvalidateWrapLayout();
        m_wordWrap = on;
    }
}

// ---- per node and line

RListUInt64 *RLineIndex::RowOffsets(RLineNode *node, int i) const
{
    // Offsets of line i's row starts after the first one, relative to the line start and
    // ascending. Null when the node has no lists, when i is past them, or when the line is a
    // single row.
    if (!node->wrapLists || i >= node->wrapLists->Count)
        return nullptr;
    return static_cast<RListUInt64 *>(node->wrapLists->Items[i]);
}

void RLineIndex::DropNodeRows(RLineNode *node)
{
    // Frees the row lists and takes the node's extra rows out of m_extraRows; the subtraction is
    // skipped while m_extraRows is negative.
    if (node->wrapLists) {
        for (int i = 0; i < node->wrapLists->Count; ++i)
            delete static_cast<RListUInt64 *>(node->wrapLists->Items[i]);
        delete node->wrapLists;
        node->wrapLists = nullptr;
    }
    if (m_extraRows >= 0)
        m_extraRows -= node->rowCount;
    node->rowCount = 0;
}

// Clears only the per-line laid-out bits and counters. Row lists and rowCount are kept, so
// LayoutLineNow can adjust the totals by the difference between a line's old and new row count.
void RLineIndex::ResetNodeLayout(RLineNode *node, int version)
{
    if (node->entries)
        for (int i = 0; i < node->entries->Count; ++i)
            node->entries->Items[i] &= ~kEntryLaidOut;
    node->laidOutLines = 0;
    node->layoutVersion = version;
    if (node->laidOut) {
        node->laidOut = 0;
        --m_laidOutNodes;
    }
}

void RLineIndex::EnsureLaidOut(int k, int i)
{
    // Lays out line i of node k on demand. The node's entries are read without a null check, so
    // they must already be loaded.
    RLineNode *node = m_nodes[size_t(k)];
    const int version = LayoutVersion();
    if (node->layoutVersion != version)
        ResetNodeLayout(node, version);
    if (node->entries->Items[i] & kEntryLaidOut)
        return;
    LayoutLineNow(k, i);
    SetLaidOutBit(node, i, true);
    // Once laidOutLines, which ResetNodeLayout zeroes, reaches the entry count, the node counts as
    // laid out.
    if (node->laidOutLines == node->entries->Count && !node->laidOut) {
        node->laidOut = 1;
        ++m_laidOutNodes;
    }
}

void RLineIndex::LayoutLineNow(int k, int i)
{
    using namespace RWordWrapImpl;
    // Word wrap without a width or a measurer leaves the line's offsets and counts as they are.
    // The caller still marks the line laid out, so it is not measured again until the layout is
    // invalidated.
    if (m_wordWrap && (m_wrapWidth <= 0 || !m_measurer))
        return;
    RLineNode *node = m_nodes[size_t(k)];
    RListUInt64 *old = RowOffsets(node, i);
    const int before = old ? old->Count : 0;

    // t is the text length without the line feed: for "abcdef\n", length is 7 and t is 6. No row
    // starts at or past t, so a line feed never forms a row of its own.
    const Rint64 start = EntryStart(k, i);
    const Rint64 length = NextLineStart(k, i) - start;
    const Rint64 t = length - GetLinefeedLength(EntryKind(node->entries->Items[i]));
    std::vector<uint64_t> offsets;
    if (m_wordWrap) {
        Rint64 limit = t;
        // A line longer than kWrapLimit is measured only up to that limit. The warning shows the
        // 1-based line number, and it appears only while m_longLineWarned is still false.
        if (t > kWrapLimit) {
            limit = kWrapLimit;
            if (!m_longLineWarned) {
                m_longLineWarned = true;
                ShowStatusWarning(
                    QStringLiteral("Very long line %1 encountered and not fully wrapped. Hex "
                                   "mode recommended.")
                        .arg(First(k) + i + 1),
                    0);
            }
        }
        uint8_t buf[kMeasureChunk];
        Rint64 pos = 0;
        // pos is the start of the row being measured, relative to the line start. Each read begins
        // there, and a short read ends the layout with the rows found so far.
        while (pos < limit) {
            const int chunk = int(std::min<Rint64>(kMeasureChunk, limit - pos));
            if (m_file->ReadBytes(start + pos, chunk, buf, false, false) < chunk)
                break;
            int cpos = 0;
            for (;;) {
                int rowLength = 0;
                bool passes = m_measurer->MeasureRowLength(m_wrapWidth, buf + cpos, chunk - cpos,
                                                           m_wrapOption, &rowLength);
                if (passes) {
                    // rowLength is clamped to at least 1 and at most the bytes left in the chunk,
                    // so the walk advances even if the measurer reports 0 or too much.
                    rowLength = std::clamp(rowLength, 1, chunk - cpos);
                    cpos += rowLength;
                    pos += rowLength;
                    // An offset equal to t would start an empty row at the line's end. With t = 10
                    // and rows of 4 and 6 bytes, offset 4 is kept and 10 is not.
                    if (pos < t)
                        offsets.push_back(uint64_t(pos));
                    // The chunk ended exactly at a row boundary, so the next read starts there.
                    if (cpos >= chunk)
                        break;
                    continue;
                }
                // pos - cpos is where this chunk began. If the chunk reaches limit, the unmeasured
                // rest is the last row. With limit 5000, the second chunk starts at 4096 and holds
                // 904 bytes, so a row that fits in it ends the line.
                if (pos - cpos + chunk >= limit) {
                    pos = limit; // the rest of the line fits
                } else if (cpos == 0) {
                    // The whole chunk fits: end the row at the last break
                    // opportunity, or at the chunk's end when there is none,
                    // so a row never spans two chunks and the walk advances.
                    int len = rowLength > 0 && rowLength <= chunk ? rowLength : chunk;
                    pos += len;
                    offsets.push_back(uint64_t(pos));
                }
                break; // next chunk from the current row's start
            }
        }
    } else if (t > m_longLineLength) {
        // Without word wrap, a line over m_longLineLength is cut every L bytes. Stopping at (t -
        // 1) / L keeps every offset below t: t = 10 and L = 4 give offsets 4 and 8 (rows of 4, 4
        // and 2 bytes), while t = 8 gives only 4.
        const Rint64 L = m_longLineLength;
        for (Rint64 r = 1; r <= (t - 1) / L; ++r)
            offsets.push_back(uint64_t(r * L));
    }

    // A single-row line keeps no list. Its slot is freed and nulled, but the node's array stays
    // even when all of its slots are null.
    if (offsets.empty()) {
        if (old) {
            delete old;
            node->wrapLists->Items[i] = nullptr;
        }
    } else {
        // The array has one slot per entry, and each stays null until its line needs offsets.
        if (!node->wrapLists) {
            node->wrapLists = new RList;
            node->wrapLists->SetCount(node->entries->Count);
            for (int j = 0; j < node->entries->Count; ++j)
                node->wrapLists->Items[j] = nullptr;
        }
        if (!old) {
            old = new RListUInt64;
            node->wrapLists->Items[i] = old;
        }
        old->Clear();
        old->SetCapacity(int(offsets.size()));
        for (uint64_t o : offsets)
            old->Append(o);
    }
    // rowCount and m_extraRows count the rows beyond the first of each line, so only the change is
    // added.
    const int after = int(offsets.size());
    node->rowCount += after - before;
    m_extraRows += after - before;
}

int RLineIndex::LayoutNode(int k)
{
    // The node is loaded first, so its entries exist before the loop reads them. Always returns 0.
    LoadNode(k);
    RLineNode *node = m_nodes[size_t(k)];
    const int version = LayoutVersion();
    // The node is current and fully laid out, so there is nothing to do.
    if (node->layoutVersion == version && node->laidOut)
        return 0;
    if (node->layoutVersion != version)
        ResetNodeLayout(node, version);
    for (int i = 0; i < node->entries->Count; ++i) {
        if (!(node->entries->Items[i] & kEntryLaidOut)) {
            LayoutLineNow(k, i);
            SetLaidOutBit(node, i, true);
        }
    }
    if (!node->laidOut) {
        node->laidOut = 1;
        ++m_laidOutNodes;
    }
    return 0;
}

int RLineIndex::LayoutAll(bool showProgress)
{
    using namespace RWordWrapImpl;
    const int n = int(m_nodes.size());
    const int version = LayoutVersion();
    // Every node already counts as laid out since the last invalidation.
    if (m_laidOutNodes >= n)
        return 0;
    RProgress *progress = nullptr;
    if (showProgress) {
        progress = RProgress::Begin(Rint64(n) * kProgressPerNode);
        ShowStatusMessage(QStringLiteral("Laying out lines... (press Esc to cancel)"));
    }
    for (int k = 0; k < n; ++k) {
        RLineNode *node = m_nodes[size_t(k)];
        if (!(node->laidOut && node->layoutVersion == version))
            LayoutNode(k);
        // Each node advances the progress, whether it needed layout or not. On cancel, nodes
        // already done keep their layout, and a later call resumes with the rest.
        if (progress) {
            progress->Update(kProgressPerNode);
            if (progress->CancelReason.load(std::memory_order_relaxed)) {
                progress->End();
                ClearStatusMessage();
                return R_CANCELLED;
            }
        }
    }
    if (progress) {
        progress->End();
        ClearStatusMessage();
    }
    return 0;
}

// ---- queries

Rint64 RLineIndex::GetRowStart(Rint64 line, Rint64 row)
{
    RWordWrapImpl::Locks locks(m_file, m_mutex);
    int k, i;
    if (!LocateLine(line, &k, &i))
        return -1;
    EnsureLaidOut(k, i);
    Rint64 start = EntryStart(k, i);
    // Row 0 or below is the line start; a row r above 0 is the start plus offset r - 1. With start
    // 100 and offsets {4, 8}, row 2 is 108 and row 3 is -1, as is any row above 0 on a single-row
    // line.
    if (row <= 0)
        return start;
    RListUInt64 *rows = RowOffsets(m_nodes[size_t(k)], i);
    if (!rows || row - 1 >= rows->Count)
        return -1;
    return start + Rint64(rows->Items[row - 1]);
}

Rint64 RLineIndex::GetLineRowCount(Rint64 line)
{
    RWordWrapImpl::Locks locks(m_file, m_mutex);
    int k, i;
    if (!LocateLine(line, &k, &i))
        return -1;
    EnsureLaidOut(k, i);
    RListUInt64 *rows = RowOffsets(m_nodes[size_t(k)], i);
    // Returns the offset count plus one. Both an unknown line and a line of one row return -1.
    return rows && rows->Count > 0 ? rows->Count + 1 : -1;
}

Rint64 RLineIndex::GetRowLength(Rint64 line, Rint64 row, int *lfLength)
{
    RWordWrapImpl::Locks locks(m_file, m_mutex);
    int lf = 0;
    // Length and line-feed length of the whole line; both are returned as they are for an unknown
    // line or a negative row.
    Rint64 length = GetLineLength(line, &lf);
    if (lfLength)
        *lfLength = lf;
    if (length < 0 || row < 0)
        return length;
    int k, i;
    LocateLine(line, &k, &i);
    EnsureLaidOut(k, i);
    RListUInt64 *rows = RowOffsets(m_nodes[size_t(k)], i);
    const Rint64 count = rows ? rows->Count : 0;
    // A single-row line, or a row past the last one, gives the length of the whole line.
    if (count == 0 || row > count)
        return length;
    // A middle row is the gap between two offsets and holds no line feed. With offsets {4, 8} and
    // an 11-byte line ending in a 1-byte line feed, rows 0 and 1 are 4 bytes each and row 2 is 3
    // bytes, line feed included.
    if (row < count) {
        if (lfLength)
            *lfLength = 0;
        return Rint64(rows->Items[row]) - (row ? Rint64(rows->Items[row - 1]) : 0);
    }
    Rint64 last = length - Rint64(rows->Items[count - 1]);
    // Bytes beyond kWrapLimit have no offsets, so in word-wrap mode the last row is capped at that
    // limit.
    if (m_wordWrap)
        last = std::min<Rint64>(last, RWordWrapImpl::kWrapLimit);
    return last;
}

int RLineIndex::GetRowOfAddress(Rint64 address, Rint64 *lineOut, Rint64 *rowOut)
{
    RWordWrapImpl::Locks locks(m_file, m_mutex);
    int k, i;
    if (!Locate(address, &k, &i))
        return R_FAIL;
    EnsureLaidOut(k, i);
    // rel is the address's offset within its line. upper_bound counts the offsets not above it,
    // and that count is the row: with offsets {4, 8}, rel 3 is row 0, rel 4 is row 1 and rel 9 is
    // row 2.
    Rint64 rel = address - EntryStart(k, i);
    Rint64 row = 0;
    // The offsets ascend: a long line split into thousands of rows is
    // searched, not walked.
    if (RListUInt64 *rows = RowOffsets(m_nodes[size_t(k)], i))
        row = std::upper_bound(rows->Items, rows->Items + rows->Count, rel,
                               [](Rint64 v, auto item) { return v < Rint64(item); }) -
              rows->Items;
    if (lineOut)
        *lineOut = First(k) + i;
    if (rowOut)
        *rowOut = row;
    return 0;
}

Rint64 RLineIndex::GetRowCount(bool showProgress)
{
    RWordWrapImpl::Locks locks(m_file, m_mutex);
    // Rows are the lines plus each line's extra rows; with no nodes, no layout is needed. A
    // cancelled layout returns -1.
    if (m_nodes.empty())
        return GetLineCount() + m_extraRows;
    if (LayoutAll(showProgress) != 0)
        return -1;
    return GetLineCount() + m_extraRows;
}

Rint64 RLineIndex::GetAbsoluteRow(Rint64 line, Rint64 row)
{
    RWordWrapImpl::Locks locks(m_file, m_mutex);
    if (line < 0 || line >= GetLineCount() || m_nodes.empty())
        return -1;
    Rint64 total = 0;
    int k = 0;
    const int n = int(m_nodes.size());
    // Nodes before the line's node are laid out and add their lines and extra rows; LayoutNode
    // returns at once for nodes already current.
    for (; k < n; ++k) {
        LayoutNode(k);
        RLineNode *node = m_nodes[size_t(k)];
        if (line < First(k) + node->lineCount)
            break;
        total += node->lineCount + node->rowCount;
    }
    if (k >= n)
        return -1;
    RLineNode *node = m_nodes[size_t(k)];
    int i = int(line - First(k));
    // Within the node, each earlier line adds one row plus its offset count. row is not checked
    // against the line's row count, and a negative row counts as 0.
    total += i;
    for (int j = 0; j < i; ++j)
        if (RListUInt64 *rows = RowOffsets(node, j))
            total += rows->Count;
    return total + std::max<Rint64>(row, 0);
}

int RLineIndex::GetLineOfRow(Rint64 absoluteRow, Rint64 *lineOut, Rint64 *rowOut)
{
    RWordWrapImpl::Locks locks(m_file, m_mutex);
    // With no nodes, returns 0 and leaves the outputs unset; a negative row or one past the end
    // gives R_FAIL, and a row that is found gives 1.
    if (m_nodes.empty())
        return 0;
    if (absoluteRow < 0)
        return R_FAIL;
    const int n = int(m_nodes.size());
    Rint64 r = absoluteRow;
    int k = 0;
    // Whole nodes are skipped while the remaining row lies beyond their lines plus their extra
    // rows.
    for (; k < n; ++k) {
        LayoutNode(k);
        RLineNode *node = m_nodes[size_t(k)];
        Rint64 span = Rint64(node->lineCount) + node->rowCount;
        if (r < span)
            break;
        r -= span;
    }
    if (k >= n)
        return R_FAIL;
    RLineNode *node = m_nodes[size_t(k)];
    Rint64 line = First(k);
    Rint64 row = 0;
    // Without lists, every line of the node is one row.
    if (!node->wrapLists) {
        line += r;
    } else {
        for (int i = 0; i < node->entries->Count; ++i) {
            RListUInt64 *rows = RowOffsets(node, i);
            Rint64 extra = rows ? rows->Count : 0;
            if (r <= extra) {
                line = First(k) + i;
                row = r;
                break;
            }
            r -= extra + 1;
        }
    }
    if (lineOut)
        *lineOut = line;
    if (rowOut)
        *rowOut = row;
    return 1;
}

bool RLineIndex::IsWrapRecommended()
{
    // Samples at most the first 256 lines. A line is long when its length divided by m_charWidth
    // (taken as at least 1) exceeds 140, and wrap is recommended when more than 3% are long: 8
    // long lines out of 256 (3.1%) recommend it, while 7 (2.7%) do not.
    Rint64 count = std::min<Rint64>(256, GetLineCount());
    if (count <= 0)
        return false;
    int longLines = 0;
    for (Rint64 line = 0; line < count; ++line)
        if (GetLineLength(line) / std::max(1, m_charWidth) > 140)
            ++longLines;
    return double(longLines) / double(count) > 0.03;
}
