/*
 * Maps line numbers to byte addresses and back for one document, finding line feeds in three
 * classes of character set: byte-wide ASCII-like, EBCDIC and two-byte UTF-16. Lines are grouped
 * into nodes. Each node holds a base address, a first line number and a line count, and may also
 * hold a list of packed 64-bit entries, one per line, with the line's offset from the base, its
 * line-feed kind, its flags and a value. Only nodes in a ring of recently used ones keep their
 * entries; any other node is rebuilt from the bytes by ScanNode when a lookup needs it. Shifts of
 * later nodes after an edit are recorded once as a pending delta instead of being applied to every
 * node. Each public call takes the document lock and then the index mutex before reading or
 * changing nodes.
 */
#include "document/RLineIndex.h"

#include "base/containers/RList.h"
#include "base/containers/RListUInt64.h"
#include "base/text/RCharSetIds.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RTextConvert.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace RLineEntry;

namespace RLineIndexImpl {

// Bytes read per step of a scan; the look-ahead lets a CR LF pair (or a
// UTF-16 CR LF) that straddles two reads count once.
constexpr int kChunk = 1 << 17;
constexpr int kLookAhead = 3;
// LF offsets noted before they are reported.
constexpr int kPending = 4096;

// Whether a scan's line handler also takes runs of plain LFs in one call.
template<class T, class = void> struct HasBatch : std::false_type
{
};
// Picks the true case when the handler type has a member named Batch; ScanBytes then hands it
// whole arrays of LF offsets. Scan and NodeSink have one, while the lambda in PartialScan gets one
// call per LF.
template<class T> struct HasBatch<T, std::void_t<decltype(&T::Batch)>> : std::true_type
{
};
// A full scan of a document larger than this many bytes shows a progress bar and a status message
// and can be cancelled.
constexpr Rint64 kProgressAbove = 0x400000;
// Above this size a full scan keeps only line counts per node, not entries, except in the first
// node; LoadNode rebuilds a node's entries when a lookup reaches it.
constexpr Rint64 kSparseAbove = 0x1400000;

// Byte length of each line-feed kind, indexed by kind: kind 2 (CRLF) is 2 bytes, kind 9 (UTF-16 CR
// LF) is 4, and kind 0, a line with no line feed such as the last line or a cut over-long line, is
// 0.
const int kLfLength[14] = {0, 1, 2, 1, 1, 1, 2, 2, 2, 4, 2, 2, 2, 2};

// Locks the document, then the index.
class Locks
{
public:
    // Both locks are held until the object goes out of scope, so every public method below holds
    // them for its whole body.
    Locks(RFile *file, std::recursive_mutex &mutex) : m_file(file), m_index(mutex) {}

private:
    // Members are locked in declaration order, so the document is always locked before the index;
    // keeping this order everywhere stops two threads from deadlocking on the pair.
    RFileLocker m_file;
    std::lock_guard<std::recursive_mutex> m_index;
};

} // namespace RLineIndexImpl

using RLineIndexLocks = RLineIndexImpl::Locks;

// Kinds outside 0..13 give 0 instead of reading past the table.
int GetLinefeedLength(int kind)
{
    return kind >= 0 && kind <= 13 ? RLineIndexImpl::kLfLength[kind] : 0;
}

// ---- construction

RLineIndex::RLineIndex(RFile *file, int charSet, int byteOrder, int preferredKind)
    : m_file(file), m_charSet(charSet), m_byteOrder(byteOrder), m_preferredKind(preferredKind)
{
    // When GetCharSet finds no character set, the width, line-feed class and byte-order flag keep
    // the values the members started with.
    if (RCharSet *cs = GetCharSet(charSet, true)) {
        m_charWidth = cs->unitSize;
        m_lfClass = cs->lineFeedClass;
        m_hasByteOrder = cs->hasByteOrder;
    }
    // A configured line length below 1 is ignored and the member's starting value stays.
    if (gConfig && gConfig->LineLength >= 1)
        m_longLineLength = gConfig->LineLength;
}

// Only the index mutex is taken here, not the document lock.
RLineIndex::~RLineIndex()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Clear();
}

int RLineIndex::SetCharSet(int charSet, int byteOrder)
{
    RLineIndexLocks locks(m_file, m_mutex);
    int width = 1, lfClass = 0, hasOrder = 0;
    if (RCharSet *cs = GetCharSet(charSet, true)) {
        width = cs->unitSize;
        lfClass = cs->lineFeedClass;
        hasOrder = cs->hasByteOrder;
    }
    // Line boundaries depend only on the line-feed class and, for sets with a byte order, on that
    // order. A change of unit width alone keeps the nodes as they are.
    bool rescan = lfClass != m_lfClass || (hasOrder && byteOrder != m_byteOrder);
    m_charSet = charSet;
    m_charWidth = width;
    m_lfClass = lfClass;
    m_hasByteOrder = hasOrder;
    m_byteOrder = byteOrder;
    // An index that was never built is scanned even when nothing relevant changed. ScanLinefeeds
    // over the whole document does a full scan. Returns 1 when a scan ran, else 0.
    if (rescan || m_nodes.empty()) {
        ScanLinefeeds(0, m_file->Size());
        return 1;
    }
    return 0;
}

// ---- node bookkeeping

Rint64 RLineIndex::Base(int k) const
{
    // Nodes from m_pendFrom on store their base minus the pending shift. Example: m_pendFrom 5,
    // m_pendAddress 10, node 7 stores base 100, so its true base is 110.
    return m_nodes[size_t(k)]->base + (k >= m_pendFrom ? m_pendAddress : 0);
}

Rint64 RLineIndex::First(int k) const
{
    return m_nodes[size_t(k)]->firstLine + (k >= m_pendFrom ? m_pendLine : 0);
}

void RLineIndex::SetBase(int k, Rint64 value)
{
    // The inverse of Base: stores the true value less the pending shift where that shift applies,
    // so a later Base(k) returns value.
    m_nodes[size_t(k)]->base = value - (k >= m_pendFrom ? m_pendAddress : 0);
}

void RLineIndex::SetFirst(int k, Rint64 value)
{
    m_nodes[size_t(k)]->firstLine = value - (k >= m_pendFrom ? m_pendLine : 0);
}

// Moves the boundary of the pending shift to k without changing any node's true values: nodes
// leaving the pending region get the shift added into their stored fields, and nodes entering it
// get it taken out.
void RLineIndex::MovePending(int k)
{
    int n = int(m_nodes.size());
    k = std::min(k, n);
    if (k > m_pendFrom) {
        for (int i = m_pendFrom; i < k; ++i) {
            m_nodes[size_t(i)]->base += m_pendAddress;
            m_nodes[size_t(i)]->firstLine += m_pendLine;
        }
    } else {
        // k is below the old boundary: nodes k..m_pendFrom-1 now fall under the pending shift, so
        // it is taken out of what they store.
        for (int i = k; i < m_pendFrom && i < n; ++i) {
            m_nodes[size_t(i)]->base -= m_pendAddress;
            m_nodes[size_t(i)]->firstLine -= m_pendLine;
        }
    }
    m_pendFrom = k;
}

// Adds a shift to every node from k on in time proportional to how far the boundary moves, not to
// the node count. Does nothing when both deltas are zero or k is past the last node.
void RLineIndex::ShiftNodesFrom(int k, Rint64 deltaAddress, Rint64 deltaLine)
{
    if ((deltaAddress == 0 && deltaLine == 0) || k >= int(m_nodes.size()))
        return;
    // With no shift pending, nodes on both sides store true values, so the boundary can jump to k.
    // Otherwise it is moved first. Example: +10 pending from node 3, then +4 from node 5: nodes 3
    // and 4 take the +10 into their stored values, and +14 is pending from node 5.
    if (m_pendAddress == 0 && m_pendLine == 0)
        m_pendFrom = k;
    else
        MovePending(k);
    m_pendAddress += deltaAddress;
    m_pendLine += deltaLine;
}

// Expects true values in node. Inserted at or before the boundary, the node sits on the plain side
// and the pending region moves up by one, so the nodes already under the shift keep it.
void RLineIndex::InsertNode(int k, RLineNode *node)
{
    // node holds true values; store them relative to the pending shift.
    if (k <= m_pendFrom) {
        ++m_pendFrom;
    } else {
        node->base -= m_pendAddress;
        node->firstLine -= m_pendLine;
    }
    m_nodes.insert(m_nodes.begin() + k, node);
    // m_current keeps naming the same node it named before the insert.
    if (m_current >= k)
        ++m_current;
}

void RLineIndex::RemoveNode(int k)
{
    RLineNode *node = m_nodes[size_t(k)];
    m_nodes.erase(m_nodes.begin() + k);
    if (k < m_pendFrom)
        --m_pendFrom;
    // m_current stays on the same node when that node lay after k. When it was k itself it names
    // the node that moved into k's place, or the new last node when k was the last.
    if (m_current >= int(m_nodes.size()) || m_current > k)
        m_current = std::max(0, m_current - 1);
    if (m_nodes.empty())
        m_current = -1;
    FreeNode(node);
}

void RLineIndex::FreeNode(RLineNode *node)
{
    if (node->laidOut)
        --m_laidOutNodes;
    // UnloadNode takes the node out of the ring before it is deleted, so no ring neighbour keeps a
    // pointer to it.
    UnloadNode(node);
    delete node;
}

// Takes no lock itself; the destructor and FullScan call it with the index mutex held.
void RLineIndex::Clear()
{
    for (RLineNode *node : m_nodes) {
        if (node->inRing)
            RingRemove(node);
        DropNodeRows(node);
        delete node->entries;
        delete node;
    }
    m_nodes.clear();
    m_ringHead = m_ringTail = nullptr;
    m_ringCount = 0;
    m_current = -1;
    m_pendFrom = 0;
    m_pendAddress = 0;
    m_pendLine = 0;
    m_laidOutNodes = 0;
    // m_lineCount and m_extraRows stay at -1 until FullScan sets them again. m_nodeSize and
    // m_detectedKind are not reset here.
    m_lineCount = -1;
    m_extraRows = -1;
}

// An estimate: each entry and wrap-list slot counts as 8 bytes of list capacity. With entriesOnly
// it is just the entry storage of loaded nodes; otherwise node records, list headers, the node
// vector and the scan buffer are added.
Rint64 RLineIndex::MemoryBytes(bool entriesOnly)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    Rint64 total = 0;
    if (!entriesOnly)
        total += Rint64(m_nodes.capacity() * sizeof(RLineNode *) + m_buffer.capacity());
    for (const RLineNode *node : m_nodes) {
        if (node->entries)
            total += Rint64(node->entries->Capacity) * 8;
        if (entriesOnly)
            continue;
        total += Rint64(sizeof(RLineNode));
        if (node->entries)
            total += Rint64(sizeof(RListUInt64));
        if (node->wrapLists) {
            total += Rint64(sizeof(RList)) + Rint64(node->wrapLists->Capacity) * 8;
            for (int i = 0; i < node->wrapLists->Count; ++i)
                if (auto *rows = static_cast<RListUInt64 *>(node->wrapLists->Items[i]))
                    total += Rint64(sizeof(RListUInt64)) + Rint64(rows->Capacity) * 8;
        }
    }
    return total;
}

// A node ends where the next one begins; the last node runs to the current document size.
Rint64 RLineIndex::NodeEnd(int k) const
{
    return k + 1 < int(m_nodes.size()) ? Base(k + 1) : m_file->Size();
}

// ---- ring of loaded nodes

void RLineIndex::RingRemove(RLineNode *node)
{
    if (!node->inRing)
        return;
    if (node->ringPrev)
        node->ringPrev->ringNext = node->ringNext;
    else
        m_ringHead = node->ringNext;
    if (node->ringNext)
        node->ringNext->ringPrev = node->ringPrev;
    else
        m_ringTail = node->ringPrev;
    node->ringPrev = node->ringNext = nullptr;
    node->inRing = false;
    --m_ringCount;
}

// Moves the node to the head of the ring as the most recently used. The ring is a doubly linked
// list through the nodes themselves.
void RLineIndex::RingTouch(RLineNode *node)
{
    if (node->inRing) {
        if (m_ringHead == node)
            return;
        RingRemove(node);
    }
    node->ringNext = m_ringHead;
    node->ringPrev = nullptr;
    if (m_ringHead)
        m_ringHead->ringPrev = node;
    m_ringHead = node;
    if (!m_ringTail)
        m_ringTail = node;
    node->inRing = true;
    ++m_ringCount;
    // Evicts least recently used nodes from the tail until at most kMaxLoadedNodes are loaded. The
    // node just touched is never evicted here.
    while (m_ringCount > kMaxLoadedNodes && m_ringTail && m_ringTail != node)
        UnloadNode(m_ringTail);
}

// Drops entries and wrap lists; counts, base and first line stay.
void RLineIndex::UnloadNode(RLineNode *node)
{
    // Base, first line and line count stay, so line and address lookups still find the node;
    // LoadNode rebuilds the entries from the bytes.
    RingRemove(node);
    delete node->entries;
    node->entries = nullptr;
    if (node->wrapLists) {
        for (int i = 0; i < node->wrapLists->Count; ++i)
            delete static_cast<RListUInt64 *>(node->wrapLists->Items[i]);
        delete node->wrapLists;
        node->wrapLists = nullptr;
    }
    // The laid-out bits lived in the freed entries, so the count of laid-out lines goes back to
    // zero.
    node->laidOutLines = 0;
    if (node->laidOut) {
        node->laidOut = 0;
        --m_laidOutNodes;
    }
}

// Rescans only a node without entries; a loaded one is just marked as recently used.
void RLineIndex::LoadNode(int k)
{
    RLineNode *node = m_nodes[size_t(k)];
    if (!node->entries)
        ScanNode(k);
    RingTouch(node);
}

// ---- lookups

int RLineIndex::NodeOfLine(Rint64 line)
{
    // Returns -1 for an empty index or a line outside 0..line count - 1. Otherwise returns the
    // node that holds the line and remembers it in m_current.
    int n = int(m_nodes.size());
    if (n == 0 || line < 0 || line >= GetLineCount())
        return -1;
    // Most lookups are near the last one, so the current node and its two neighbours are tried
    // before a binary search.
    int k = std::clamp(m_current, 0, n - 1);
    auto holds = [&](int j) {
        return First(j) <= line && line < First(j) + m_nodes[size_t(j)]->lineCount;
    };
    if (!holds(k)) {
        if (k + 1 < n && holds(k + 1)) {
            ++k;
        } else if (k > 0 && holds(k - 1)) {
            --k;
        } else {
            int lo = 0, hi = n - 1;
            while (lo < hi) {
                int mid = lo + (hi - lo + 1) / 2;
                if (First(mid) <= line)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            k = lo;
            // Fails when the counts of the found node do not reach the line.
            if (!holds(k))
                return -1;
        }
    }
    m_current = k;
    return k;
}

// Has no upper bound: an address at or past the document end maps to the last node. Returns -1
// only for an empty index or a negative address.
int RLineIndex::NodeOfAddress(Rint64 address)
{
    int n = int(m_nodes.size());
    if (n == 0 || address < 0)
        return -1;
    int k = std::clamp(m_current, 0, n - 1);
    auto holds = [&](int j) { return Base(j) <= address && (j + 1 >= n || Base(j + 1) > address); };
    if (!holds(k)) {
        if (k + 1 < n && holds(k + 1)) {
            ++k;
        } else if (k > 0 && holds(k - 1)) {
            --k;
        } else {
            int lo = 0, hi = n - 1;
            while (lo < hi) {
                int mid = lo + (hi - lo + 1) / 2;
                if (Base(mid) <= address)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            k = lo;
        }
    }
    m_current = k;
    return k;
}

// Finds the node of address, loads it, then the last entry whose offset is at or before address.
// An address inside a line feed belongs to the line it ends, and one past the end belongs to the
// last line.
bool RLineIndex::Locate(Rint64 address, int *kOut, int *iOut)
{
    int k = NodeOfAddress(address);
    if (k < 0)
        return false;
    LoadNode(k);
    RLineNode *node = m_nodes[size_t(k)];
    // Addresses before the node's base are treated as its first byte.
    uint64_t rel = uint64_t(std::max<Rint64>(0, address - Base(k)));
    const uint64_t *e = node->entries->Items;
    int lo = 0, hi = node->entries->Count - 1;
    while (lo < hi) {
        int mid = lo + (hi - lo + 1) / 2;
        if (EntryOffset(e[mid]) <= rel)
            lo = mid;
        else
            hi = mid - 1;
    }
    *kOut = k;
    *iOut = lo;
    return true;
}

// Loads the node that holds line. Returns false when the line is past the node's loaded entries,
// even though k and i are then set.
bool RLineIndex::LocateLine(Rint64 line, int *kOut, int *iOut)
{
    int k = NodeOfLine(line);
    if (k < 0)
        return false;
    LoadNode(k);
    *kOut = k;
    *iOut = int(line - First(k));
    return *iOut < m_nodes[size_t(k)]->entries->Count;
}

Rint64 RLineIndex::EntryStart(int k, int i) const
{
    return Base(k) + Rint64(EntryOffset(m_nodes[size_t(k)]->entries->Items[i]));
}

// Start of the line after (k, i), or the document size after the last line.
Rint64 RLineIndex::NextLineStart(int k, int i) const
{
    RLineNode *node = m_nodes[size_t(k)];
    if (i + 1 < node->entries->Count)
        return EntryStart(k, i + 1);
    return NodeEnd(k);
}

Rint64 RLineIndex::GetLineStart(Rint64 line)
{
    RLineIndexLocks locks(m_file, m_mutex);
    int k, i;
    if (!LocateLine(line, &k, &i))
        return -1;
    return EntryStart(k, i);
}

// The length counts the line-feed bytes, and lfLength returns how many there are. Example:
// "ab\r\n" gives 4 with lfLength 2. A missing line gives -1 and lfLength 0.
Rint64 RLineIndex::GetLineLength(Rint64 line, int *lfLength)
{
    RLineIndexLocks locks(m_file, m_mutex);
    int k, i;
    if (!LocateLine(line, &k, &i)) {
        if (lfLength)
            *lfLength = 0;
        return -1;
    }
    if (lfLength)
        *lfLength = GetLinefeedLength(EntryKind(m_nodes[size_t(k)]->entries->Items[i]));
    return NextLineStart(k, i) - EntryStart(k, i);
}

Rint64 RLineIndex::GetLineOfAddress(Rint64 address)
{
    RLineIndexLocks locks(m_file, m_mutex);
    int k, i;
    if (!Locate(address, &k, &i))
        return -1;
    return First(k) + i;
}

Rint64 RLineIndex::GetLineStartOfAddress(Rint64 address)
{
    RLineIndexLocks locks(m_file, m_mutex);
    int k, i;
    if (!Locate(address, &k, &i))
        return -1;
    return EntryStart(k, i);
}

// Negative addresses are never line starts. Any other address is one when the line holding it
// starts there.
bool RLineIndex::IsLineStart(Rint64 address)
{
    return address >= 0 && GetLineStartOfAddress(address) == address;
}

// The public calls below take the index mutex again while it is held; it is recursive, so this
// nesting is allowed.
Rint64 RLineIndex::GetLineLengthOfAddress(Rint64 address, int *lfLength)
{
    RLineIndexLocks locks(m_file, m_mutex);
    Rint64 line = GetLineOfAddress(address);
    if (line < 0) {
        if (lfLength)
            *lfLength = 0;
        return -1;
    }
    return GetLineLength(line, lfLength);
}

// Sets end to the address just past the line's content, before its line feed. Example: a line at
// 10 holding "ab\r\n" gives end 12. Returns 0, with end untouched, for an unknown line or one of
// length 0.
int RLineIndex::GetLineEndOfAddress(Rint64 address, Rint64 *end, int *lfLength)
{
    RLineIndexLocks locks(m_file, m_mutex);
    int lf = 0;
    Rint64 line = GetLineOfAddress(address);
    Rint64 length = line < 0 ? -1 : GetLineLength(line, &lf);
    if (lfLength)
        *lfLength = lf;
    if (length <= 0)
        return 0;
    if (end)
        *end = GetLineStart(line) + length - lf;
    return 1;
}

// Returns -1 for an unknown line and 0 for a line that ends with no line feed.
int RLineIndex::GetLinefeedKind(Rint64 line)
{
    RLineIndexLocks locks(m_file, m_mutex);
    int k, i;
    if (!LocateLine(line, &k, &i))
        return -1;
    return EntryKind(m_nodes[size_t(k)]->entries->Items[i]);
}

// The four flag bits of the line's entry, or -1 for an unknown line.
int RLineIndex::GetLineFlags(Rint64 line)
{
    RLineIndexLocks locks(m_file, m_mutex);
    int k, i;
    if (!LocateLine(line, &k, &i))
        return -1;
    return int((m_nodes[size_t(k)]->entries->Items[i] >> kEntryFlagsShift) & 15);
}

void RLineIndex::SetLineFlags(Rint64 line, int flags)
{
    RLineIndexLocks locks(m_file, m_mutex);
    int k, i;
    if (!LocateLine(line, &k, &i))
        return;
    // Bit 41 is the layout's own; the page owns 40, 42 and 43.
    const uint64_t pageBits = uint64_t(0xD) << kEntryFlagsShift;
    uint64_t &e = m_nodes[size_t(k)]->entries->Items[i];
    // Only bits in the 0xD mask change. Example: flags 0xF stores 0xD there and leaves the entry's
    // own layout bit as it was.
    e = (e & ~pageBits) | ((uint64_t(flags) << kEntryFlagsShift) & pageBits);
}

// Both outputs are 0 for an unknown line; the value is the entry's 16-bit field.
void RLineIndex::GetLineState(Rint64 line, int *flags, int *value)
{
    RLineIndexLocks locks(m_file, m_mutex);
    int k, i;
    int f = 0, v = 0;
    if (LocateLine(line, &k, &i)) {
        uint64_t e = m_nodes[size_t(k)]->entries->Items[i];
        f = int((e >> kEntryFlagsShift) & 15);
        v = int((e >> kEntryValueShift) & 0xFFFF);
    }
    if (flags)
        *flags = f;
    if (value)
        *value = v;
}

void RLineIndex::SetLineState(Rint64 line, int flags, int value)
{
    RLineIndexLocks locks(m_file, m_mutex);
    int k, i;
    if (!LocateLine(line, &k, &i))
        return;
    // As in SetLineFlags, the layout bit is kept; the page's flag bits and the whole value are
    // replaced, and value keeps only its low 16 bits.
    const uint64_t pageBits =
        (uint64_t(0xD) << kEntryFlagsShift) | (uint64_t(0xFFFF) << kEntryValueShift);
    uint64_t &e = m_nodes[size_t(k)]->entries->Items[i];
    uint64_t bits = ((uint64_t(flags) & 15) << kEntryFlagsShift) |
                    (uint64_t(value & 0xFFFF) << kEntryValueShift);
    e = (e & ~pageBits) | (bits & pageBits);
}

void RLineIndex::ClearLineFlagBits(int mask)
{
    RLineIndexLocks locks(m_file, m_mutex);
    // The mask is limited to the page's bits, so the layout bit is never cleared here. Only nodes
    // whose entries are loaded are walked.
    const uint64_t bits = (uint64_t(mask) & 0xD) << kEntryFlagsShift;
    for (RLineNode *node : m_nodes)
        if (node && node->entries)
            for (int i = 0; i < node->entries->Count; ++i)
                node->entries->Items[i] &= ~bits;
}

// The kind found first in the document wins. Otherwise the preferred kind is used when it belongs
// to this class, else the configured default for the class, else a fixed kind when there is no
// configuration.
int RLineIndex::GetDefaultLinefeedKind()
{
    if (m_detectedKind != 0)
        return m_detectedKind;
    // Kind ranges per class: 1..3 ASCII-like, 4..6 EBCDIC, 7..13 UTF-16. Unknown classes are
    // clamped into 0..2.
    const int lo[3] = {1, 4, 7}, hi[3] = {3, 6, 13};
    int c = std::clamp(m_lfClass, 0, 2);
    if (m_preferredKind >= lo[c] && m_preferredKind <= hi[c])
        return m_preferredKind;
    if (c == 1)
        return gConfig ? gConfig->DefaultLinefeedEbcdic : LF_EBCDIC_LF;
    if (c == 2)
        return gConfig ? gConfig->DefaultLinefeedUnicode : LF_UTF16_LF;
    return gConfig ? gConfig->DefaultLinefeedAscii : LF_LF;
}

// The length stays 0 when the default kind falls outside 0..13.
void RLineIndex::GetNewLineBytes(uint8_t *buffer, int *length)
{
    *length = 0;
    GetLinefeedBytes(GetDefaultLinefeedKind(), m_byteOrder, buffer, length);
}

// Reads the line's content, without its line feed, into a buffer the caller owns and that was
// allocated with new[]. Returns R_FAIL for an unknown line or a short read.
int RLineIndex::ReadLineBytes(Rint64 line, Rint64 *start, Rint64 *length, uint8_t **buffer,
                              Rint64 *capacity, int *lfLength)
{
    RLineIndexLocks locks(m_file, m_mutex);
    int lf = 0;
    Rint64 s = GetLineStart(line);
    Rint64 len = s < 0 ? -1 : GetLineLength(line, &lf);
    if (lfLength)
        *lfLength = lf;
    if (len < 0)
        return R_FAIL;
    len -= lf;
    if (start)
        *start = s;
    if (length)
        *length = len;
    // The buffer is replaced when it is missing or too small, and never shrinks; its capacity is
    // at least 1 so an empty line still gets one.
    if (*capacity < len || !*buffer) {
        delete[] * buffer;
        *buffer = new uint8_t[size_t(std::max<Rint64>(len, 1))];
        *capacity = std::max<Rint64>(len, 1);
    }
    // An empty line reads nothing.
    if (len > 0 && m_file->ReadBytes(s, len, *buffer, false, false) != len)
        return R_FAIL;
    return 0;
}

// Decodes the line's content, without its line feed, into text. An unknown line gives R_FAIL and
// empty text.
int RLineIndex::GetLineText(Rint64 line, QString &text, int charSet, int maxLength)
{
    RLineIndexLocks locks(m_file, m_mutex);
    text.clear();
    int lf = 0;
    Rint64 s = GetLineStart(line);
    Rint64 len = s < 0 ? -1 : GetLineLength(line, &lf);
    if (len < 0)
        return R_FAIL;
    len -= lf;
    // maxLength counts bytes of the document, not decoded characters.
    if (maxLength > 0 && len > maxLength)
        len = maxLength;
    if (len <= 0)
        return 0;
    // QByteArray takes an int size, so a longer line is cut to INT32_MAX bytes.
    if (len > INT32_MAX)
        len = INT32_MAX;
    QByteArray bytes(int(len), Qt::Uninitialized);
    if (m_file->ReadBytes(s, len, bytes.data(), false, false) != len)
        return R_FAIL;
    text = CharsetBytesToString(bytes.constData(), charSet, int(len), m_byteOrder ? 1 : 0);
    return 0;
}

// ---- entry edits

void RLineIndex::SetLaidOutBit(RLineNode *node, int i, bool on)
{
    // Keeps laidOutLines equal to the number of entries with the laid-out bit set. Clearing any
    // one line also marks its whole node as not laid out.
    uint64_t &e = node->entries->Items[i];
    bool was = (e & kEntryLaidOut) != 0;
    if (was == on)
        return;
    if (on) {
        e |= kEntryLaidOut;
        ++node->laidOutLines;
    } else {
        e &= ~kEntryLaidOut;
        --node->laidOutLines;
        if (node->laidOut) {
            node->laidOut = 0;
            --m_laidOutNodes;
        }
    }
}

// A new entry always starts not laid out. Its wrap-list slot is null, so the two lists stay
// parallel.
void RLineIndex::NodeInsertEntry(RLineNode *node, int i, uint64_t entry)
{
    // The caller fixes m_lineCount and the first lines of later nodes; only this node's own count
    // changes here.
    node->entries->Insert(i, entry & ~kEntryLaidOut);
    if (node->wrapLists)
        node->wrapLists->Insert(i, nullptr);
    ++node->lineCount;
    if (node->laidOut) {
        node->laidOut = 0;
        --m_laidOutNodes;
    }
}

// Removes count entries at i and their wrap lists, taking their laid-out lines out of the node and
// their rows out of both the node and m_extraRows.
void RLineIndex::NodeDeleteEntries(RLineNode *node, int i, int count)
{
    if (count <= 0)
        return;
    for (int j = i; j < i + count; ++j)
        if (node->entries->Items[j] & kEntryLaidOut)
            --node->laidOutLines;
    node->entries->DeleteRange(i, count);
    if (node->wrapLists) {
        for (int j = i; j < i + count; ++j) {
            auto *rows = static_cast<RListUInt64 *>(node->wrapLists->Items[j]);
            if (rows) {
                node->rowCount -= rows->Count;
                m_extraRows -= rows->Count;
                delete rows;
            }
        }
        node->wrapLists->DeleteRange(i, count);
    }
    node->lineCount -= count;
}

// Replaces the 4-bit kind. A different line feed changes the line's text, so the line's layout and
// its node's are dropped.
void RLineIndex::SetEntryKind(RLineNode *node, int i, int kind)
{
    uint64_t &e = node->entries->Items[i];
    e = (e & ~(uint64_t(15) << kEntryKindShift)) | (uint64_t(kind & 15) << kEntryKindShift);
    SetLaidOutBit(node, i, false);
    if (node->laidOut) {
        node->laidOut = 0;
        --m_laidOutNodes;
    }
}

// Moves lines i.. of node k into a new node inserted after it.
void RLineIndex::SplitNode(int k, int i)
{
    // Splitting changes no line numbers or addresses, only which node holds them.
    RLineNode *node = m_nodes[size_t(k)];
    int count = node->entries->Count - i;
    if (count <= 0)
        return;
    auto *tail = new RLineNode;
    // The tail's base is where line i starts, and its offsets are made relative to that. Example:
    // base 1000, offsets 300 and 350 from line i on give a tail based at 1300 with offsets 0 and
    // 50.
    uint64_t rebase = EntryOffset(node->entries->Items[i]);
    tail->base = Base(k) + Rint64(rebase);
    tail->firstLine = First(k) + i;
    tail->entries = new RListUInt64;
    tail->entries->SetCapacity(std::max(count, 16));
    for (int j = i; j < i + count; ++j) {
        uint64_t e = node->entries->Items[j];
        tail->entries->Append((e & ~kEntryOffsetMask) | (EntryOffset(e) - rebase));
        if (e & kEntryLaidOut)
            ++tail->laidOutLines;
    }
    tail->lineCount = count;
    tail->layoutVersion = node->layoutVersion;
    if (node->wrapLists) {
        tail->wrapLists = new RList;
        for (int j = i; j < i + count; ++j) {
            auto *rows = static_cast<RListUInt64 *>(node->wrapLists->Items[j]);
            tail->wrapLists->Append(rows);
            if (rows)
                tail->rowCount += rows->Count;
        }
        node->wrapLists->DeleteRange(i, count);
        node->rowCount -= tail->rowCount;
    }
    node->laidOutLines -= tail->laidOutLines;
    node->entries->DeleteRange(i, count);
    node->lineCount -= count;
    if (node->laidOut) {
        node->laidOut = 0;
        --m_laidOutNodes;
    }
    // InsertNode converts the tail's true base and first line into the pending-relative form.
    InsertNode(k + 1, tail);
    // Both halves are loaded, so both go into the ring, with the old node ending up most recent.
    RingTouch(tail);
    RingTouch(node);
}

// A new line starting at start, with kind, after line (k, i); (k, i) then
// names the new line.
void RLineIndex::InsertLineAfter(int *kp, int *ip, Rint64 start, int kind)
{
    // Takes (k, i) by pointer because the new line may land in a new node. The caller must have
    // line (k, i) loaded.
    int k = *kp, i = *ip;
    RLineNode *node = m_nodes[size_t(k)];
    // Lines after i are moved to their own node first, so the new line is always appended at the
    // end of node k.
    if (i + 1 < node->entries->Count)
        SplitNode(k, i + 1);
    // A full node gets a separate one-line node right after it, ahead of the split-off tail,
    // rather than growing past m_nodeSize.
    if (node->lineCount < m_nodeSize) {
        NodeInsertEntry(node, i + 1, MakeEntry(uint64_t(start - Base(k)), kind));
        ++i;
    } else {
        auto *fresh = new RLineNode;
        fresh->base = start;
        // The fresh node's true first line is the line after (k, i); InsertNode stores it relative
        // to the pending shift.
        fresh->firstLine = First(k) + node->lineCount;
        fresh->entries = new RListUInt64;
        fresh->entries->Append(MakeEntry(0, kind));
        fresh->lineCount = 1;
        InsertNode(k + 1, fresh);
        RingTouch(fresh);
        ++k;
        i = 0;
    }
    // Every node after the one holding the new line starts one line later; the pending shift does
    // this without walking the nodes.
    m_lineCount.fetch_add(1, std::memory_order_relaxed);
    ShiftNodesFrom(k + 1, 0, 1);
    m_current = k;
    *kp = k;
    *ip = i;
}

// Only the first nonzero kind seen is kept; GetDefaultLinefeedKind returns it.
void RLineIndex::NoteKind(int kind)
{
    if (m_detectedKind == 0 && kind != 0)
        m_detectedKind = kind;
}

// ---- scanning

// Calls onLine(end, kind) for every line feed that begins in [from, to), end
// being the address of its last byte. Returns false when cancelled.
template<class OnLine>
__attribute__((always_inline)) inline bool RLineIndex::ScanBytes(Rint64 from, Rint64 to,
                                                                 Rint64 lineStart, OnLine &&onLine,
                                                                 RProgress *progress)
{
    using namespace RLineIndexImpl;
    // The scan never reads past the document end. Each line feed is reported by the address of its
    // last byte.
    const Rint64 size = m_file->Size();
    to = std::min(to, size);
    // A scan starting on an odd address moves back one byte to the start of its unit.
    if (m_lfClass == 2 && (from & 1))
        --from; // units lie on even addresses
    // The buffer is allocated on the first scan and kept for later ones; MemoryBytes counts it.
    if (m_buffer.empty())
        m_buffer.resize(kChunk + kLookAhead);
    uint8_t *buf = m_buffer.data();
    const bool resident = !m_file->IsLargeFile();
    const bool bigEndian = m_byteOrder != 0;
    Rint64 pos = from;
    Rint64 reported = from;
    while (pos < to) {
        int len = int(std::min<Rint64>(kChunk, to - pos));
        // At the document end there are no look-ahead bytes, so a CR as the last byte there is a
        // line feed of its own.
        int la = int(std::min<Rint64>(kLookAhead, size - (pos + len)));
        Rint64 got = m_file->ReadBytes(pos, len + la, buf, resident, false);
        // A failed read leaves what ReadBytes filled; the scan goes on.
        if (got < len + la)
            std::memset(buf + std::max<Rint64>(got, 0), 0,
                        size_t(len + la - std::max<Rint64>(got, 0)));
        const int avail = len + la;
        int i = 0;
        // Ends a line at byte at with kind 0. The EBCDIC and UTF-16 loops use it to cut over-long
        // lines.
        auto cut = [&](int at) {
            Rint64 e = pos + at;
            onLine(e, 0);
            lineStart = e + 1;
        };
        if (m_lfClass == 0) {
            // Locals, so the hot loop keeps them in registers.
            Rint64 ls = lineStart;
            int at = 0;
            // Per byte: the cut of an over-long line, LF, CR LF and CR.
            auto scalarUntil = [&](int stop) {
                while (at < stop) {
                    // An over-long line is cut: the byte kMaxLineLength past the line start
                    // becomes the last byte of a line with no line feed.
                    if (pos + at - ls >= kMaxLineLength) {
                        onLine(pos + at, 0);
                        ls = pos + at + 1;
                        ++at;
                        continue;
                    }
                    uint8_t c = buf[at];
                    if (c == '\n') {
                        onLine(pos + at, LF_LF);
                        ls = pos + at + 1;
                        ++at;
                    } else if (c == '\r') {
                        // A CR in the chunk's last byte can pair with an LF in the look-ahead.
                        // Example: CR at len - 1 and LF at len reports a CR LF ending at len.
                        // lineStart becomes len + 1, so the next read starts after the LF and does
                        // not count it again.
                        if (at + 1 < avail && buf[at + 1] == '\n') {
                            onLine(pos + at + 1, LF_CRLF);
                            ls = pos + at + 2;
                            at += 2;
                        } else {
                            onLine(pos + at, LF_CR);
                            ls = pos + at + 1;
                            ++at;
                        }
                    } else {
                        ++at;
                    }
                }
            };
#if defined(__SSE2__)
            // 64 bytes at a time: masks of LF and CR, walked bit by bit.
            int32_t pending[kPending];
            // Offsets are kept relative to pos; a chunk is at most 1 << 17 bytes, so they fit in
            // 32 bits.
            int pendingCount = 0;
            // Must run before any single onLine call, so line feeds are still reported in address
            // order; this is why it comes before the scalar fallback and before the mixed LF and
            // CR path.
            auto flush = [&]() {
                if constexpr (HasBatch<std::decay_t<OnLine>>::value) {
                    onLine.Batch(pos, pending, pendingCount);
                } else {
                    for (int q = 0; q < pendingCount; ++q)
                        onLine(pos + pending[q], LF_LF);
                }
                pendingCount = 0;
            };
            const __m128i vlf = _mm_set1_epi8('\n');
            const __m128i vcr = _mm_set1_epi8('\r');
            // Only whole 64-byte blocks inside the chunk take this path; the rest of the chunk and
            // the look-ahead go to scalarUntil.
            while (at + 64 <= len) {
                const __m128i *p = reinterpret_cast<const __m128i *>(buf + at);
                const __m128i a0 = _mm_loadu_si128(p), a1 = _mm_loadu_si128(p + 1);
                const __m128i a2 = _mm_loadu_si128(p + 2), a3 = _mm_loadu_si128(p + 3);
                // Bit b of mlf is set when byte at + b is an LF; mcr does the same for CR.
                const uint64_t mlf =
                    uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a0, vlf)))) |
                    uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a1, vlf)))) << 16 |
                    uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a2, vlf)))) << 32 |
                    uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a3, vlf)))) << 48;
                const uint64_t mcr =
                    uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a0, vcr)))) |
                    uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a1, vcr)))) << 16 |
                    uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a2, vcr)))) << 32 |
                    uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(a3, vcr)))) << 48;
                // A block that could reach the line length limit goes byte by byte, so the cut
                // lands on the exact byte.
                if (pos + at + 63 - ls >= kMaxLineLength) {
                    flush();
                    scalarUntil(at + 64);
                    continue;
                }
                if (mcr == 0) {
                    // Only LFs: note their offsets without branching per line
                    // and report them in a batch.
                    if (mlf) {
                        uint64_t m = mlf;
                        int32_t *out = pending + pendingCount;
                        int count = 0;
                        // Always writes four slots; OR-ing in bit 63 keeps the bit scan defined
                        // when no LF remains, and count grows only for real LFs. Example: LFs at
                        // bits 3 and 10 write at+3, at+10, at+63, at+63 with count 2, and later
                        // writes overwrite the extra slots.
                        for (int q = 0; q < 4; ++q) {
                            out[q] = at + __builtin_ctzll(m | (uint64_t(1) << 63));
                            count += m != 0;
                            m &= m - 1;
                        }
                        while (m) {
                            out[count++] = at + __builtin_ctzll(m);
                            m &= m - 1;
                        }
                        pendingCount += count;
                        // The next line starts after the highest LF in the block, and 63 minus the
                        // leading zero count gives that bit.
                        ls = pos + at + (63 - __builtin_clzll(mlf)) + 1;
                        // A block can add up to 64 offsets, and the four unconditional slots can
                        // reach just past them; flushing with fewer than 68 slots left keeps every
                        // write inside pending.
                        if (pendingCount > kPending - 68)
                            flush();
                    }
                    at += 64;
                    continue;
                }
                flush();
                // Walks LF and CR bits in address order, since a CR decides how the LF after it
                // counts.
                uint64_t m = mlf | mcr;
                int next = at + 64;
                while (m) {
                    const int b = __builtin_ctzll(m);
                    m &= m - 1;
                    const Rint64 e = pos + at + b;
                    // An LF that ends a CR LF pair has its bit cleared already, so any LF met here
                    // stands alone.
                    if (!((mcr >> b) & 1)) {
                        onLine(e, LF_LF);
                        ls = e + 1;
                        continue;
                    }
                    // A CR in the block's last byte checks the next byte in the buffer, which may
                    // be in the look-ahead.
                    const bool pair = b < 63 ? ((mlf >> (b + 1)) & 1) != 0
                                             : (at + 64 < avail && buf[at + 64] == '\n');
                    if (pair) {
                        onLine(e + 1, LF_CRLF);
                        ls = e + 2;
                        // The pair's LF is not reported again: within the block its bit is
                        // dropped, and at the block's last byte the next block starts one byte
                        // later.
                        if (b < 63)
                            m &= ~(uint64_t(1) << (b + 1));
                        else
                            next = at + 65;
                    } else {
                        onLine(e, LF_CR);
                        ls = e + 1;
                    }
                }
                at = next;
            }
            flush();
#endif
            // Finishes the rest of the chunk; at can already be past len when a CR LF used a
            // look-ahead byte, and then nothing is left to do.
            scalarUntil(len);
            lineStart = ls;
        } else if (m_lfClass == 1) {
            // EBCDIC: 0x25 and 0x15 each end a line, 0x0D followed by 0x25 ends one as a pair, and
            // a 0x0D alone ends none.
            while (i < len) {
                if (pos + i - lineStart >= kMaxLineLength) {
                    cut(i);
                    ++i;
                    continue;
                }
                uint8_t c = buf[i];
                if (c == 0x25) {
                    onLine(pos + i, LF_EBCDIC_LF);
                    lineStart = pos + i + 1;
                } else if (c == 0x15) {
                    onLine(pos + i, LF_EBCDIC_NEL);
                    lineStart = pos + i + 1;
                } else if (c == 0x0D && i + 1 < avail && buf[i + 1] == 0x25) {
                    onLine(pos + i + 1, LF_EBCDIC_CRLF);
                    lineStart = pos + i + 2;
                    i += 2;
                    continue;
                }
                ++i;
            }
        } else {
            // Reads one UTF-16 unit in the document's byte order: high byte first when m_byteOrder
            // is nonzero.
            auto unit = [&](int at) {
                return bigEndian ? uint16_t(buf[at] << 8 | buf[at + 1])
                                 : uint16_t(buf[at + 1] << 8 | buf[at]);
            };
            // Only whole units are read; a lone last byte of an odd-sized document is skipped.
            while (i < len && i + 1 < avail) {
                if (pos + i - lineStart >= kMaxLineLength) {
                    // A cut ends at the last byte of the unit, so lines stay on unit boundaries.
                    cut(i + 1);
                    i += 2;
                    continue;
                }
                int kind = 0, used = 2;
                switch (unit(i)) {
                case 0x000A:
                    kind = LF_UTF16_LF;
                    break;
                case 0x000C:
                    kind = LF_UTF16_FF;
                    break;
                case 0x0085:
                    kind = LF_UTF16_NEL;
                    break;
                case 0x2028:
                    kind = LF_UTF16_LS;
                    break;
                case 0x2029:
                    kind = LF_UTF16_PS;
                    break;
                case 0x000D:
                    // A CR whose next unit is LF makes one 4-byte line feed; one without it is a
                    // line feed on its own.
                    if (i + 3 < avail && unit(i + 2) == 0x000A) {
                        kind = LF_UTF16_CRLF;
                        used = 4;
                    } else {
                        kind = LF_UTF16_CR;
                    }
                    break;
                default:
                    break;
                }
                if (kind) {
                    // Reported by the last byte of the line feed, as in the other classes.
                    onLine(pos + i + used - 1, kind);
                    lineStart = pos + i + used;
                }
                i += used;
            }
        }
        // A line feed that reached into the look-ahead moves the next read.
        pos = std::max(pos + len, std::min(lineStart, to));
        // Keeps the next UTF-16 read on a unit boundary after the read position moved past a line
        // feed.
        if (m_lfClass == 2 && (pos & 1))
            ++pos;
        // Progress is reported and cancellation checked once per chunk. A cancel returns false
        // with the lines found so far already reported.
        if (progress) {
            progress->Update(pos - reported);
            reported = pos;
            if (progress->CancelReason.load(std::memory_order_relaxed))
                return false;
        }
    }
    return true;
}

// A range covering the whole document rebuilds the index. Otherwise the range is rescanned into
// existing nodes, with its length cut at the document end.
int RLineIndex::ScanLinefeeds(Rint64 start, Rint64 length)
{
    RLineIndexLocks locks(m_file, m_mutex);
    Rint64 size = m_file->Size();
    if (start <= 0 && start + length >= size)
        return FullScan();
    if (start < 0 || start > size || m_nodes.empty())
        return R_FAIL;
    // Returns 1 when a partial scan changed lines and 0 when it did not, and R_FAIL for an empty
    // index or a start outside the document.
    return PartialScan(start, std::min(length, size - start)) ? 1 : 0;
}

// What a full scan does with each line: count it, start a node every node
// size lines, keep entries when not sparse and track the longest line. A run
// of plain LFs comes in one batch so the state stays in registers.
struct RLineIndex::Scan
{
    // Fields are filled in order by FullScan's brace initialisation; the rest start from the
    // values given here.
    RLineIndex *index;
    RLineNode *node;
    RListUInt64 *entries;
    bool sparse;
    int nodeSize;
    // Address of the current node's first line; entry offsets are relative to it.
    Rint64 nodeBase = 0;
    int nodeLines = 0;
    // First line-feed kind seen; it becomes m_detectedKind.
    int detected = 0;
    // Longest line length seen and its line number; strict comparison keeps the first of equal
    // lines.
    Rint64 longest = -1;
    Rint64 longestNumber = -1;
    Rint64 lines = 0;
    // Start of the line still open, one byte past the last reported line feed.
    Rint64 lineStart = 0;

    // Closes the current node with its line count and opens the next one at the open line. Sparse
    // nodes get no entries and are not put in the ring.
    __attribute__((noinline)) void NewNode()
    {
        node->lineCount = nodeLines;
        node = new RLineNode;
        node->base = lineStart;
        node->firstLine = lines;
        if (!sparse) {
            node->entries = new RListUInt64;
            node->entries->SetCapacity(nodeSize);
        }
        index->m_nodes.push_back(node);
        if (node->entries)
            index->RingTouch(node);
        entries = node->entries;
        nodeBase = lineStart;
        nodeLines = 0;
    }
    inline void Add(Rint64 end, int kind, Rint64 length)
    {
        if (detected == 0)
            detected = kind;
        // A node is opened only when a line arrives for it, so no node is left empty.
        if (nodeLines >= nodeSize)
            NewNode();
        // Each entry records where its line starts, relative to the node, and the kind of the line
        // feed that ends it.
        if (entries)
            entries->Append(MakeEntry(uint64_t(lineStart - nodeBase), kind));
        ++nodeLines;
        if (length > longest) {
            longest = length;
            longestNumber = lines;
        }
        ++lines;
        lineStart = end + 1;
    }
    inline void operator()(Rint64 end, int kind) { Add(end, kind, end - lineStart); }
    // Takes LF offsets relative to pos, in address order.
    void Batch(Rint64 pos, const int32_t *offsets, int count)
    {
        int q = 0;
        while (q < count) {
            // A full node or one that keeps entries goes through Add. Only sparse nodes with room
            // take the counting loop.
            if (nodeLines >= nodeSize || entries) {
                Rint64 e = pos + offsets[q++];
                Add(e, LF_LF, e - lineStart);
                continue;
            }
            // Sparse and room in the node: the plain counting loop.
            if (detected == 0)
                detected = LF_LF;
            // The loop stops when the node fills. Example: node size 128 with 120 lines and 20
            // LFs: 8 are counted here, Add opens a node for the ninth, and the loop counts the
            // other 11 there.
            int stop = std::min(count, q + (nodeSize - nodeLines));
            Rint64 ls = lineStart, lg = longest, lgNumber = longestNumber, n = lines;
            for (; q < stop; ++q) {
                Rint64 e = pos + offsets[q];
                Rint64 length = e - ls;
                if (length > lg) {
                    lg = length;
                    lgNumber = n;
                }
                ++n;
                ls = e + 1;
            }
            nodeLines += int(n - lines);
            lineStart = ls;
            longest = lg;
            longestNumber = lgNumber;
            lines = n;
        }
    }
};

int RLineIndex::FullScan()
{
    using namespace RLineIndexImpl;
    const Rint64 size = m_file->Size();
    Clear();
    // Node size by document size: 128 lines up to 0x4FFFFF bytes, 256 up to 0x13FFFFF, 1024 above.
    m_nodeSize = size <= 0x4FFFFF ? 128 : (size <= 0x13FFFFF ? 256 : 1024);
    // The first node always keeps entries, even in a sparse scan, since Scan starts with its list.
    auto *first = new RLineNode;
    first->entries = new RListUInt64;
    m_nodes.push_back(first);
    RingTouch(first);
    m_current = 0;
    m_extraRows = 0;
    m_detectedKind = 0;
    m_longestLine = -1;
    m_longestLineNumber = -1;
    // When sparse, nodes after the first hold only counts.
    const bool sparse = size > kSparseAbove;

    Scan sink{this, first, first->entries, sparse, m_nodeSize};
    RProgress *progress = nullptr;
    if (size > kProgressAbove) {
        progress = RProgress::Begin(size);
        ShowStatusMessage(QStringLiteral("Scanning linefeeds..."));
    }
    bool done = ScanBytes(0, size, 0, sink, progress);
    if (progress)
        progress->End();
    // A cancelled scan leaves an empty index and returns R_LF_SCAN_CANCELLED.
    if (!done) {
        Clear();
        ClearStatusMessage();
        return R_LF_SCAN_CANCELLED;
    }
    // The text after the last line feed is a line too, possibly empty. Example: "a\nb" gives 2
    // lines, "a\n" gives 2 with an empty last one, and an empty document gives 1.
    sink.Add(size - 1, 0, size - sink.lineStart);
    sink.node->lineCount = sink.nodeLines;
    m_detectedKind = sink.detected;
    m_longestLine = sink.longest;
    m_longestLineNumber = sink.longestNumber;
    m_lineCount = sink.lines;
    m_current = 0;
    // The status message is cleared only when FullScan set it.
    if (progress)
        ClearStatusMessage();
    return 1;
}

// Rebuilds the entries of node k from its bytes.
int RLineIndex::ScanNode(int k)
{
    // Rebuilds node k's entries from its bytes [Base(k), NodeEnd(k)), keeping its base and first
    // line.
    RLineNode *node = m_nodes[size_t(k)];
    const Rint64 base = Base(k);
    const Rint64 end = NodeEnd(k);
    const bool last = k + 1 == int(m_nodes.size());
    auto *entries = new RListUInt64;
    entries->SetCapacity(std::max(node->lineCount + 1, 16));
    // The node's first line starts at offset 0. Each line feed sets the kind of the open entry and
    // opens the next entry.
    entries->Append(MakeEntry(0, 0));
    // Nodes dropped from memory are rebuilt whenever an edit walks back over
    // them: runs of plain LFs go straight into the sized list.
    struct NodeSink
    {
        RLineIndex *index;
        RListUInt64 *entries;
        Rint64 base, end;
        bool last;
        void operator()(Rint64 e, int kind)
        {
            // A pair reaching past the node's end still ends its last line.
            Rint64 s = std::min(e + 1, end);
            uint64_t &cur = entries->Items[entries->Count - 1];
            cur = (cur & ~(uint64_t(15) << kEntryKindShift)) | (uint64_t(kind) << kEntryKindShift);
            index->NoteKind(kind);
            // A new entry opens only when the next line starts inside the node, or in the last
            // node, where a start at the document end is the final line. Example: a last node
            // "x\n" gives entries at 0 and 2; any other node gives only 0.
            if (s < end || last)
                entries->Append(MakeEntry(uint64_t(s - base), 0));
        }
        void Batch(Rint64 pos, const int32_t *offsets, int count)
        {
            if (count <= 0)
                return;
            // Only when the reserved capacity holds every new entry are they written straight into
            // the list; otherwise each goes through operator(), which appends.
            if (entries->Count + count > entries->Capacity) {
                for (int q = 0; q < count; ++q)
                    (*this)(pos + offsets[q], LF_LF);
                return;
            }
            index->NoteKind(LF_LF);
            uint64_t *items = entries->Items;
            int n = entries->Count;
            const uint64_t kindMask = uint64_t(15) << kEntryKindShift;
            const uint64_t lf = uint64_t(LF_LF) << kEntryKindShift;
            for (int q = 0; q < count; ++q) {
                const Rint64 s = std::min(pos + offsets[q] + 1, end);
                // Writes past Count into reserved capacity; Count is set once after the loop.
                items[n - 1] = (items[n - 1] & ~kindMask) | lf;
                if (s < end || last)
                    items[n++] = MakeEntry(uint64_t(s - base), 0);
            }
            entries->Count = n;
        }
    };
    // Not cancellable and not shown as progress.
    ScanBytes(base, end, base, NodeSink{this, entries, base, end, last}, nullptr);
    // The loaded node starts without layout.
    DropNodeRows(node);
    delete node->entries;
    node->entries = entries;
    node->laidOutLines = 0;
    node->layoutVersion = -1;
    if (node->laidOut) {
        node->laidOut = 0;
        --m_laidOutNodes;
    }
    // The bytes may hold more or fewer lines than the count kept, as after OnDelete folds nodes;
    // the total and the first lines of later nodes are corrected by the difference.
    int diff = entries->Count - node->lineCount;
    if (diff != 0) {
        node->lineCount = entries->Count;
        m_lineCount.fetch_add(diff, std::memory_order_relaxed);
        ShiftNodesFrom(k + 1, 0, diff);
    }
    return 1;
}

// Scans [address, address + length) and matches each line feed against the known lines.
// RescanRange removes the starts in the range first, so here boundaries are only confirmed or
// added. Returns whether any line changed.
bool RLineIndex::PartialScan(Rint64 address, Rint64 length)
{
    int k, i;
    if (length <= 0 || !Locate(address, &k, &i))
        return false;
    bool changed = false;
    // (k, i) follows the line the scan is in and moves forward as line feeds are found.
    ScanBytes(
        address, address + length, EntryStart(k, i),
        [&](Rint64 e, int kind) {
            Rint64 s = e + 1;
            Rint64 next = NextLineStart(k, i);
            bool hasNext =
                i + 1 < m_nodes[size_t(k)]->entries->Count || k + 1 < int(m_nodes.size());
            NoteKind(kind);
            // The line feed ends past the start of the next known line.
            if (hasNext && s > next)
                return; // already covered by the next line
            RLineNode *node = m_nodes[size_t(k)];
            // The line feed ends exactly where the next known line starts: the boundary stands,
            // its kind is updated if needed and the scan moves to that line, loading the next node
            // when it crosses one.
            if (hasNext && s == next) {
                if (EntryKind(node->entries->Items[i]) != kind) {
                    SetEntryKind(node, i, kind);
                    changed = true;
                }
                if (i + 1 < node->entries->Count) {
                    ++i;
                } else {
                    ++k;
                    LoadNode(k);
                    i = 0;
                }
                return;
            }
            // A new boundary inside line (k, i): the line now ends at this line feed, and the new
            // line after it takes the line feed that used to end (k, i). Example: "abcd\n" with
            // "\n" inserted after "ab" becomes "ab\n" and "cd\n", both LF.
            int old = EntryKind(node->entries->Items[i]);
            SetEntryKind(node, i, kind);
            InsertLineAfter(&k, &i, s, old);
            changed = true;
        },
        nullptr);
    // The node last scanned becomes the hint for the next lookup.
    m_current = k;
    return changed;
}

// Removes every line start in (a, b]; the line holding a takes the line-feed
// kind of the line that held b. With shift, later starts move back by b - a.
bool RLineIndex::RemoveStarts(Rint64 a, Rint64 b, bool shift)
{
    // Returns false with nothing changed when b is not past a or a cannot be located.
    int k0, i0, k1, i1;
    if (b <= a || !Locate(a, &k0, &i0))
        return false;
    if (!Locate(b, &k1, &i1))
        return false;
    // Locate(b) may have moved node k0 in the ring but never unloads it: it
    // was touched last but one.
    if (!m_nodes[size_t(k0)]->entries)
        LoadNode(k0);
    // Bytes by which later addresses move back: b - a when the bytes were deleted, 0 when only
    // starts go.
    const Rint64 n = shift ? b - a : 0;
    // Line (k0, i0) will end where the line holding b ended, so it takes that line's kind.
    int kindB = EntryKind(m_nodes[size_t(k1)]->entries->Items[i1]);
    Rint64 removed = 0;
    RLineNode *n0 = m_nodes[size_t(k0)];
    int after; // first node index whose base and first line shift as a whole
    // Both ends lie in one node: its entries between them go, and later entries in the node move
    // back by n.
    if (k0 == k1) {
        removed = i1 - i0;
        NodeDeleteEntries(n0, i0 + 1, i1 - i0);
        if (n)
            for (int j = i0 + 1; j < n0->entries->Count; ++j)
                n0->entries->Items[j] -= uint64_t(n);
        after = k0 + 1;
    } else {
        // Across nodes: the tail of node k0, every node between and the head of node k1 through
        // line i1 are removed. The nodes between need not be loaded, since only their line counts
        // are used.
        removed = n0->entries->Count - (i0 + 1);
        NodeDeleteEntries(n0, i0 + 1, n0->entries->Count - (i0 + 1));
        // RemoveNode frees the wrap lists without touching m_extraRows, so their rows are taken
        // out here first.
        for (int k = k1 - 1; k > k0; --k) {
            RLineNode *mid = m_nodes[size_t(k)];
            removed += mid->lineCount;
            m_extraRows -= mid->rowCount;
            RemoveNode(k);
        }
        k1 = k0 + 1;
        RLineNode *n1 = m_nodes[size_t(k1)];
        removed += i1 + 1;
        Rint64 oldBase = Base(k1);
        NodeDeleteEntries(n1, 0, i1 + 1);
        // A node left with no lines is removed, and the shift then starts at the node after k0.
        if (n1->entries->Count == 0) {
            m_extraRows -= n1->rowCount;
            RemoveNode(k1);
            after = k1;
        } else {
            // The first remaining line becomes offset 0, and the node's base moves to where that
            // line starts, less the deleted bytes.
            uint64_t rebase = EntryOffset(n1->entries->Items[0]);
            for (int j = 0; j < n1->entries->Count; ++j)
                n1->entries->Items[j] -= rebase;
            SetBase(k1, oldBase + Rint64(rebase) - n);
            // Node k1 now follows node k0 directly, so its first line is known exactly and takes
            // no extra shift.
            SetFirst(k1, First(k0) + n0->lineCount);
            after = k1 + 1;
        }
    }
    // Line (k0, i0) now ends at the line feed that ended the line holding b.
    SetEntryKind(n0, i0, kindB);
    m_lineCount.fetch_add(-removed, std::memory_order_relaxed);
    // Later nodes move back by the deleted bytes and by the removed lines.
    ShiftNodesFrom(after, -n, -removed);
    m_current = k0;
    return removed > 0 || n > 0;
}

// ---- edits

// The start of the line feed that address lies inside (after its first
// byte), else address itself. Only for a loaded node.
Rint64 RLineIndex::LinefeedStartAround(Rint64 address)
{
    // Example: CR LF at 10 and 11: address 11 gives 10, while 10 and 12 are returned as they are.
    int k, i;
    if (!Locate(address, &k, &i))
        return address;
    Rint64 end = NextLineStart(k, i);
    Rint64 lfStart = end - GetLinefeedLength(EntryKind(m_nodes[size_t(k)]->entries->Items[i]));
    return address > lfStart && address < end ? lfStart : address;
}

// Called after length bytes were inserted at address. Returns false for an empty index or a
// non-positive length.
bool RLineIndex::OnInsert(Rint64 address, Rint64 length)
{
    RLineIndexLocks locks(m_file, m_mutex);
    if (m_nodes.empty() || length <= 0)
        return false;
    int k = NodeOfAddress(address);
    if (k < 0)
        return false;
    RLineNode *node = m_nodes[size_t(k)];
    // Bytes put between the two bytes of a line feed split it: the rescan
    // starts at the line feed, judged before anything moves.
    Rint64 from = node->entries ? LinefeedStartAround(address) : address;
    // Later nodes move by length bytes; the node holding address moves its own entries below.
    ShiftNodesFrom(k + 1, length, 0);
    if (node->entries) {
        int kk, i;
        // Node k's base did not move, so the line holding address is found as before the insert.
        Locate(address, &kk, &i);
        for (int j = i + 1; j < node->entries->Count; ++j)
            node->entries->Items[j] += uint64_t(length);
        // Lines after it move by the inserted length and the line holding address grows, so its
        // layout is dropped. An insert at a line's start puts the bytes at the start of that line.
        SetLaidOutBit(node, i, false);
    } else {
        // Rebuilt from the changed document, with the later nodes already moved.
        LoadNode(k);
    }
    // Covers the inserted bytes and the line-feed bytes before them. Example: CR LF at 10 and 11
    // with 3 bytes inserted at 11 rescans 4 bytes from 10.
    RescanRange(from, length + (address - from));
    return true;
}

bool RLineIndex::OnDelete(Rint64 address, Rint64 length)
{
    RLineIndexLocks locks(m_file, m_mutex);
    if (m_nodes.empty() || length <= 0 || address < 0)
        return false;
    int k0 = NodeOfAddress(address);
    // The node of the first byte after the deleted range, which is where b falls when RemoveStarts
    // runs.
    int k1 = NodeOfAddress(address + length);
    if (k0 < 0)
        return false;
    // RemoveStarts needs the entries of both end nodes.
    bool loaded = true;
    for (int k : {k0, k1})
        if (!m_nodes[size_t(k)]->entries)
            loaded = false;
    Rint64 from = address;
    if (loaded) {
        // A delete that begins inside a line feed leaves its first byte alone.
        from = LinefeedStartAround(address);
        // Line starts inside the deleted range go, and later ones move back by its length.
        RemoveStarts(address, address + length, true);
    } else {
        // The nodes cannot be rebuilt from the old bytes any more: fold them
        // into the first and rebuild that from the changed document.
        RLineNode *n0 = m_nodes[size_t(k0)];
        // The line counts of the nodes folded away are added to node k0, so ScanNode can correct
        // the total by the difference it finds.
        for (int k = k1; k > k0; --k) {
            RLineNode *other = m_nodes[size_t(k)];
            n0->lineCount += other->lineCount;
            m_extraRows -= other->rowCount;
            RemoveNode(k);
        }
        UnloadNode(n0);
        ShiftNodesFrom(k0 + 1, -length, 0);
        LoadNode(k0);
    }
    // Usually a zero-length rescan at the deletion point; RescanRange widens it over a line feed
    // the deletion joined or split. Example: "a\r" + "xyz" + "\nb" with "xyz" deleted makes CR and
    // LF adjacent, and the check for a joined pair finds the CR LF.
    RescanRange(from, address - from);
    return true;
}

// Rescans [a, a + n) after an overwrite or edit, first widening the range so no two-part line feed
// is cut, then removing the old starts and scanning again. Returns whether any line changed.
bool RLineIndex::RescanRange(Rint64 a, Rint64 n)
{
    RLineIndexLocks locks(m_file, m_mutex);
    if (m_nodes.empty())
        return false;
    const Rint64 size = m_file->Size();
    // Clamped into the document, so an edit at or past the end rescans nothing past it.
    a = std::clamp<Rint64>(a, 0, size);
    n = std::clamp<Rint64>(n, 0, size - a);
    // A two-part line feed is never split: when the edit starts right after
    // its first part, start one part earlier. (EBCDIC and UTF-16 pairs too:
    // a CR left before a new LF must join it.)
    if (m_lfClass == 2 && (a & 1)) {
        --a;
        ++n;
    }
    const int part = m_lfClass == 2 ? 2 : 1;
    // Reads one part before a and one at a to see whether they form a pair. Example, ASCII: a = 5
    // reads bytes 4 and 5, and CR then LF moves a to 4 and adds 1 to n.
    if (a >= part && a + part <= size) {
        uint8_t pair[4];
        if (m_file->ReadBytes(a - part, 2 * part, pair, false, false) == 2 * part) {
            bool joined;
            if (m_lfClass == 0)
                joined = pair[0] == 0x0D && pair[1] == 0x0A;
            else if (m_lfClass == 1)
                joined = pair[0] == 0x0D && pair[1] == 0x25;
            else if (m_byteOrder)
                joined = pair[0] == 0 && pair[1] == 0x0D && pair[2] == 0 && pair[3] == 0x0A;
            else
                joined = pair[0] == 0x0D && pair[1] == 0 && pair[2] == 0x0A && pair[3] == 0;
            if (joined) {
                a -= part;
                n += part;
            }
        }
    }
    int k, i;
    // A range starting inside a known line feed is widened back to its start.
    if (Locate(a, &k, &i)) {
        Rint64 end = NextLineStart(k, i);
        Rint64 lfStart = end - GetLinefeedLength(EntryKind(m_nodes[size_t(k)]->entries->Items[i]));
        if (a > lfStart && a < end) {
            n += a - lfStart;
            a = lfStart;
        }
    }
    // A range ending inside a known line feed is widened to its end.
    if (Locate(a + n, &k, &i)) {
        Rint64 end = NextLineStart(k, i);
        Rint64 lfStart = end - GetLinefeedLength(EntryKind(m_nodes[size_t(k)]->entries->Items[i]));
        if (a + n > lfStart && a + n < end)
            n = end - a;
    }
    // PartialScan runs even when RemoveStarts reports no change, so new line feeds in the range
    // are still found.
    bool changed = RemoveStarts(a, a + n, false);
    changed = PartialScan(a, n) || changed;
    return changed;
}

// Inserts and deletes update the nodes in place and an overwrite rescans its range; any other
// change rescans the whole document. Returns true when lines changed.
bool RLineIndex::OnDocumentChanged(RChangeKind changeKind, Rint64 start, Rint64 length)
{
    switch (changeKind) {
    case RFile::ChangeInsert:
        return OnInsert(start, length);
    case RFile::ChangeDelete:
        return OnDelete(start, length);
    case RFile::ChangeOverwrite:
        return RescanRange(start, length);
    default:
        // True when ScanLinefeeds returns a positive result.
        return ScanLinefeeds(0, m_file->Size()) > 0;
    }
}

// Forwards to the index when one is attached; without one the change is ignored.
void RLineIndexObserver::OnDocumentChangedLocked(RChangeKind kind, Rint64 start, Rint64 length)
{
    if (m_index)
        m_index->OnDocumentChanged(kind, start, length);
}

// ---- line-feed kinds

int GetLinefeedKindCount(int lfClass)
{
    switch (lfClass) {
    case 0:
    case 1:
        return 3;
    case 2:
        return 7;
    default:
        return 0;
    }
}

namespace RLineIndexImpl {
struct LfName
{
    const char *name;
    int kind;
};
// Tables in display order, pairing each name with its kind, so a position in a table is not a
// kind: position 0 of each class is its CR LF kind.
const LfName kNames0[] = {{"CRLF (DOS)", 2}, {"LF (Unix)", 1}, {"CR (Mac)", 3}};
const LfName kNames1[] = {{"CRLF (DOS)", 6}, {"LF (Unix)", 5}, {"NEL", 4}};
const LfName kNames2[] = {{"CRLF (DOS)", 9},    {"LF (Unix)", 7},    {"CR (Mac)", 8},
                          {"NEL (U+0085)", 10}, {"FF (U+000C)", 11}, {"LS (U+2028)", 12},
                          {"PS (U+2029)", 13}};
const LfName *NamesOf(int lfClass)
{
    return lfClass == 0 ? kNames0 : lfClass == 1 ? kNames1 : lfClass == 2 ? kNames2 : nullptr;
}
} // namespace RLineIndexImpl

// Returns the i-th name of the class and its kind. Example: class 1, i = 2 gives "NEL" with kind
// 4. Out of range gives an empty string and kind 0.
QString GetLinefeedName(int lfClass, int i, int *kind)
{
    const RLineIndexImpl::LfName *names = RLineIndexImpl::NamesOf(lfClass);
    if (!names || i < 0 || i >= GetLinefeedKindCount(lfClass)) {
        if (kind)
            *kind = 0;
        return QString();
    }
    if (kind)
        *kind = names[i].kind;
    return QString::fromLatin1(names[i].name);
}

// An exact, case-sensitive match against the class's names; -1 when none matches.
int FindLinefeedKindByName(int lfClass, const QString &name)
{
    const RLineIndexImpl::LfName *names = RLineIndexImpl::NamesOf(lfClass);
    for (int i = 0; names && i < GetLinefeedKindCount(lfClass); ++i)
        if (name == QLatin1String(names[i].name))
            return names[i].kind;
    return -1;
}

// Writes the bytes of a kind into buffer, which must hold 4 bytes for a UTF-16 CR LF. A kind
// outside 0..13 leaves buffer and length as they were.
void GetLinefeedBytes(int kind, int byteOrder, uint8_t *buffer, int *length)
{
    if (kind < 0 || kind > 13)
        return;
    // A nonzero byteOrder writes each unit high byte first. Example: U+2028 gives 20 28, and 28 20
    // otherwise.
    auto units = [&](std::initializer_list<uint16_t> list) {
        int n = 0;
        for (uint16_t u : list) {
            buffer[n++] = uint8_t(byteOrder ? u >> 8 : u);
            buffer[n++] = uint8_t(byteOrder ? u : u >> 8);
        }
        *length = n;
    };
    auto bytes = [&](std::initializer_list<uint8_t> list) {
        int n = 0;
        for (uint8_t b : list)
            buffer[n++] = b;
        *length = n;
    };
    switch (kind) {
    // Kind 0, no line feed, writes the same bytes as CR LF.
    case LF_NONE:
    case LF_CRLF:
        bytes({0x0D, 0x0A});
        break;
    case LF_LF:
        bytes({0x0A});
        break;
    case LF_CR:
        bytes({0x0D});
        break;
    case LF_EBCDIC_NEL:
        bytes({0x15});
        break;
    case LF_EBCDIC_LF:
        bytes({0x25});
        break;
    case LF_EBCDIC_CRLF:
        bytes({0x0D, 0x25});
        break;
    case LF_UTF16_LF:
        units({0x000A});
        break;
    case LF_UTF16_CR:
        units({0x000D});
        break;
    case LF_UTF16_CRLF:
        units({0x000D, 0x000A});
        break;
    case LF_UTF16_NEL:
        units({0x0085});
        break;
    case LF_UTF16_FF:
        units({0x000C});
        break;
    case LF_UTF16_LS:
        units({0x2028});
        break;
    case LF_UTF16_PS:
        units({0x2029});
        break;
    default:
        break;
    }
}
