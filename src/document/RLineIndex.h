#pragma once
// The line index of a document shown as text: where every line starts, which
// line feed ends it and, for the view, the display rows a line takes.
//
// Line starts live in nodes of consecutive lines (128, 256 or 1024 lines by
// document size) as 40-bit offsets from the node's base address. At most
// 1000 nodes keep their entries; the others keep only their counts and base
// and are rebuilt by rescanning their bytes when a lookup needs them. Edits
// are applied incrementally: OnInsert, OnDelete and RescanRange rescan only
// the neighbourhood of a change.
//
// Locks: the document's mutex first, then the index's own recursive mutex,
// never the other way round. Every operation that reads or changes lines
// takes both.
#include "document/RChangeKind.h"
#include "base/Types.h"
#include "document/RDocumentView.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class RFile;
class RList;
class RListUInt64;
class RProgress;
class RRowMeasurer;

// Line-feed kinds (the code stored per line).
enum RLinefeedKind : int {
    LF_NONE = 0,
    LF_LF = 1,
    LF_CRLF = 2,
    LF_CR = 3,
    LF_EBCDIC_NEL = 4,
    LF_EBCDIC_LF = 5,
    LF_EBCDIC_CRLF = 6,
    LF_UTF16_LF = 7,
    LF_UTF16_CR = 8,
    LF_UTF16_CRLF = 9,
    LF_UTF16_NEL = 10,
    LF_UTF16_FF = 11,
    LF_UTF16_LS = 12,
    LF_UTF16_PS = 13,
};

// One run of consecutive lines. Entries (64 bits per line): bits 0-39 the
// offset from base, 41 laid out, 40 and 42-43 page state, 44-47 the line-feed
// kind, 48-63 the page's 16-bit value.
struct RLineNode
{
    Rint64 base = 0;      // see RLineIndex::Base
    Rint64 firstLine = 0; // see RLineIndex::First
    RListUInt64 *entries = nullptr;
    int32_t lineCount = 0;
    int32_t rowCount = 0;       // extra wrap rows of its lines
    RList *wrapLists = nullptr; // one RListUInt64 of row offsets (or null) per line
    int32_t layoutVersion = -1;
    int32_t laidOut = 0;
    int32_t laidOutLines = 0; // entries with the laid-out bit
    RLineNode *ringPrev = nullptr;
    RLineNode *ringNext = nullptr;
    bool inRing = false;
};

namespace RLineEntry {
constexpr uint64_t kEntryOffsetMask = (uint64_t(1) << 40) - 1;
constexpr uint64_t kEntryLaidOut = uint64_t(1) << 41;
constexpr int kEntryFlagsShift = 40;
constexpr int kEntryKindShift = 44;
constexpr int kEntryValueShift = 48;
inline uint64_t EntryOffset(uint64_t e)
{
    return e & kEntryOffsetMask;
}
inline int EntryKind(uint64_t e)
{
    return int((e >> kEntryKindShift) & 15);
}
inline uint64_t MakeEntry(uint64_t offset, int kind)
{
    return (offset & kEntryOffsetMask) | (uint64_t(kind & 15) << kEntryKindShift);
}
} // namespace RLineEntry

class RLineIndex
{
public:
    RLineIndex(RFile *file, int charSet, int byteOrder, int preferredKind);
    ~RLineIndex();
    RLineIndex(const RLineIndex &) = delete;
    RLineIndex &operator=(const RLineIndex &) = delete;

    // 1 when the document was rescanned, else 0.
    int SetCharSet(int charSet, int byteOrder);

    // ---- queries (lines counted from 0)
    Rint64 GetLineCount() const { return m_lineCount.load(std::memory_order_relaxed); }
    bool HasManyLines() const { return GetLineCount() >= 1000; }
    Rint64 GetLineStart(Rint64 line);
    // Bytes up to the next line's start, line feed included; -1 when no line.
    Rint64 GetLineLength(Rint64 line, int *lfLength = nullptr);
    Rint64 GetLineOfAddress(Rint64 address);
    Rint64 GetLineStartOfAddress(Rint64 address);
    bool IsLineStart(Rint64 address);
    Rint64 GetLineLengthOfAddress(Rint64 address, int *lfLength = nullptr);
    // 1 and where the line's text ends, or 0 for no line or an empty line.
    int GetLineEndOfAddress(Rint64 address, Rint64 *end, int *lfLength = nullptr);
    int GetLinefeedKind(Rint64 line);
    // The page's per-line state: bits 40-43 of the entry (bit 41, the layout
    // bit, is kept by the setters) and the 16-bit value.
    int GetLineFlags(Rint64 line);
    void SetLineFlags(Rint64 line, int flags);
    void GetLineState(Rint64 line, int *flags, int *value);
    void SetLineState(Rint64 line, int flags, int value);
    // Clears page flag bits (of mask) in every line entry held.
    void ClearLineFlagBits(int mask);
    // The line feed to insert for a new line (at most 4 bytes).
    void GetNewLineBytes(uint8_t *buffer, int *length);
    int GetDefaultLinefeedKind();
    // Reads the line without its line feed into *buffer, replacing it with a
    // new[] buffer of exactly the needed size when *capacity is too small.
    int ReadLineBytes(Rint64 line, Rint64 *start, Rint64 *length, uint8_t **buffer,
                      Rint64 *capacity, int *lfLength);
    // The line without its line feed, cut to maxLength when above 0, decoded
    // in charSet with the index's byte order.
    int GetLineText(Rint64 line, QString &text, int charSet, int maxLength);

    // ---- scanning and edits
    // From 0 over the whole document: a full scan; otherwise a partial scan.
    // 1 lines added, 0 none, -1 no line at start, -9 cancelled (index empty).
    int ScanLinefeeds(Rint64 start, Rint64 length);
    // Call after the document changed; true when lines changed or moved.
    bool OnInsert(Rint64 address, Rint64 length);
    bool OnDelete(Rint64 address, Rint64 length);
    bool RescanRange(Rint64 address, Rint64 length);
    // Dispatch of a document change: whole, delete, insert, overwrite.
    bool OnDocumentChanged(RChangeKind changeKind, Rint64 start, Rint64 length);

    // ---- state
    int GetDetectedKind() const { return m_detectedKind; }
    int GetPreferredKind() const { return m_preferredKind; }
    void SetPreferredKind(int kind) { m_preferredKind = kind; }
    // After every line feed of the document was rewritten to one kind.
    void SetDetectedKind(int kind)
    {
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        m_detectedKind = kind;
    }
    Rint64 GetLongestLineLength() const { return m_longestLine; }
    Rint64 GetLongestLineNumber() const { return m_longestLineNumber; }
    int GetCharSetId() const { return m_charSet; }
    int GetCharWidth() const { return m_charWidth; }
    int GetByteOrder() const { return m_byteOrder; }
    int GetNodeSize() const { return m_nodeSize; }
    int GetNodeCount() const { return int(m_nodes.size()); }
    int GetLoadedNodeCount() const { return m_ringCount; }
    // Bytes the index holds for nodes, line entries and row offsets, or for
    // the line entries alone.
    Rint64 MemoryBytes(bool entriesOnly = false);
    RFile *File() const { return m_file; }
    std::recursive_mutex &Mutex() { return m_mutex; }

    // ---- word-wrap layout (RWordWrap.cpp)
    void SetWordWrap(int on);
    void SetWrapWidth(int width);
    void SetWrapOption(int option);
    void SetLongLineLength(int length);
    void InvalidateWrapLayout();
    // The view that measures rows in word-wrap mode (not owned; null: none).
    void SetMeasurer(RRowMeasurer *measurer) { m_measurer = measurer; }
    RRowMeasurer *GetMeasurer() const { return m_measurer; }
    void ClearLongLineWarned() { m_longLineWarned = false; }
    int GetWordWrap() const { return m_wordWrap; }
    int GetWrapWidth() const { return m_wrapWidth; }
    int GetLongLineLength() const { return m_longLineLength; }
    Rint64 GetExtraRowCount() const { return m_extraRows; }

    Rint64 GetRowStart(Rint64 line, Rint64 row);
    Rint64 GetLineRowCount(Rint64 line);
    Rint64 GetRowLength(Rint64 line, Rint64 row, int *lfLength = nullptr);
    int GetRowOfAddress(Rint64 address, Rint64 *line, Rint64 *row);
    // Line count plus extra rows after laying out every node; -1 cancelled.
    Rint64 GetRowCount(bool showProgress);
    Rint64 GetAbsoluteRow(Rint64 line, Rint64 row);
    int GetLineOfRow(Rint64 absoluteRow, Rint64 *line, Rint64 *row);
    bool IsWrapRecommended();

    // Entries kept per node at most, and the line-length cut of the scans.
    static constexpr int kMaxLoadedNodes = 1000;
    static constexpr Rint64 kMaxLineLength = 0x7FFFFFFF;

private:
    friend class RLineIndexTestAccess;
    struct Scan;

    // Node bookkeeping. Bases and first lines of the nodes from m_pendFrom on
    // carry a pending shift not yet written into them, so an edit near the
    // start of a long document does not touch every later node.
    Rint64 Base(int k) const;
    Rint64 First(int k) const;
    void SetBase(int k, Rint64 value);
    void SetFirst(int k, Rint64 value);
    void ShiftNodesFrom(int k, Rint64 deltaAddress, Rint64 deltaLine);
    void MovePending(int k);
    void InsertNode(int k, RLineNode *node);
    void RemoveNode(int k);
    void FreeNode(RLineNode *node);
    void Clear();
    Rint64 NodeEnd(int k) const;

    void RingTouch(RLineNode *node);
    void RingRemove(RLineNode *node);
    void UnloadNode(RLineNode *node);
    void LoadNode(int k);
    int NodeOfLine(Rint64 line);
    int NodeOfAddress(Rint64 address);
    // Node and entry of the line holding address, loading the node; false
    // when there is none.
    bool Locate(Rint64 address, int *k, int *i);
    bool LocateLine(Rint64 line, int *k, int *i);
    Rint64 EntryStart(int k, int i) const;
    Rint64 NextLineStart(int k, int i) const;

    // Entry edits that keep wrap lists and layout counters in step.
    void NodeInsertEntry(RLineNode *node, int i, uint64_t entry);
    void NodeDeleteEntries(RLineNode *node, int i, int count);
    void SetEntryKind(RLineNode *node, int i, int kind);
    void SplitNode(int k, int i);
    void InsertLineAfter(int *k, int *i, Rint64 start, int kind);

    template<class OnLine>
    bool ScanBytes(Rint64 from, Rint64 to, Rint64 lineStart, OnLine &&onLine, RProgress *progress);
    int FullScan();
    int ScanNode(int k);
    bool PartialScan(Rint64 address, Rint64 length);
    bool RemoveStarts(Rint64 a, Rint64 b, bool shift);
    Rint64 LinefeedStartAround(Rint64 address);
    void NoteKind(int kind);

    // Word wrap helpers.
    int LayoutVersion() const { return m_wordWrap ? m_wrapWidth : 0; }
    void EnsureLaidOut(int k, int i);
    void LayoutLineNow(int k, int i);
    int LayoutNode(int k);
    int LayoutAll(bool showProgress);
    RListUInt64 *RowOffsets(RLineNode *node, int i) const;
    void SetLaidOutBit(RLineNode *node, int i, bool on);
    void ResetNodeLayout(RLineNode *node, int version);
    void DropNodeRows(RLineNode *node);

    RFile *m_file;
    std::atomic<Rint64> m_lineCount{-1};
    Rint64 m_extraRows = -1;
    int m_charSet = 0;
    int m_charWidth = 1;
    int m_byteOrder = 0;
    int m_lfClass = 0;
    int m_hasByteOrder = 0;
    std::vector<RLineNode *> m_nodes;
    int m_current = -1;
    int m_detectedKind = 0;
    Rint64 m_longestLine = -1;
    Rint64 m_longestLineNumber = -1;
    int m_preferredKind = 0;
    int m_longLineLength = 8096;
    int m_nodeSize = 128;

    int m_pendFrom = 0;
    Rint64 m_pendAddress = 0;
    Rint64 m_pendLine = 0;

    RLineNode *m_ringHead = nullptr;
    RLineNode *m_ringTail = nullptr;
    int m_ringCount = 0;

    int m_wordWrap = 0;
    int m_wrapWidth = 0;
    int m_wrapOption = 0;
    RRowMeasurer *m_measurer = nullptr;
    int m_laidOutNodes = 0;
    bool m_longLineWarned = false;

    // Per index, so two documents can be scanned by two threads at once.
    std::vector<uint8_t> m_buffer;
    std::recursive_mutex m_mutex;
};

// Forwards a document's change notices to a line index, for a page that
// registers it with RFile::AddView (or calls it from its own observer).
class RLineIndexObserver : public RDocumentView
{
public:
    explicit RLineIndexObserver(RLineIndex *index) : m_index(index) {}
    void OnDocumentChangedLocked(RChangeKind kind, Rint64 start, Rint64 length) override;

private:
    RLineIndex *m_index;
};

// ---- line-feed kinds
int GetLinefeedKindCount(int lfClass);
// The i-th name of a class ("CRLF (DOS)" first) and its kind; empty and 0
// for any other pair.
QString GetLinefeedName(int lfClass, int i, int *kind);
int FindLinefeedKindByName(int lfClass, const QString &name);
// Bytes of a kind (at most 4); kinds 0 and 2 give 0D 0A; a kind above 13
// writes nothing and leaves length alone.
void GetLinefeedBytes(int kind, int byteOrder, uint8_t *buffer, int *length);
int GetLinefeedLength(int kind);
