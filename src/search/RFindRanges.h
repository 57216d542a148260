#pragma once
// The outcome of one search: one file entry per searched document (or per
// kind of string for Find Strings), each with its hits, and a row index that
// shows the entries as file rows with their hit rows under them. Also the
// markup of value texts (plain, matched and line-number chunks in one
// string) and the import of exported result tables.
#include "base/Types.h"
#include "base/containers/RList.h"
#include "base/containers/RListInt.h"
#include "base/containers/RRangeList.h"
#include "base/streams/RColor.h"
#include "document/RMovingRanges.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

class RFile;
class RLineIndex;
class RFindPage;

// The hits of one entry, in the order they were found. Their positions live
// in a moving-range set: the document's while the entry follows an open
// document, whose edits move them and remove the hits they touch; a set of
// the list's own otherwise. Colours and texts are kept by the set's ids, so
// a repaint reads only the hits in its window.
class RFindHitList
{
public:
    using Id = RMovingRanges::Id;
    // An insert at a hit's first byte moves it, one inside grows it; a
    // delete of any of its bytes (or at an empty hit) removes it.
    static constexpr uint32_t kRules = RMovingRanges::StartMovesOnInsert |
                                       RMovingRanges::RemoveWhenTouched |
                                       RMovingRanges::CoverAtStart;

    // Recursive: callers hold it while they walk the hits.
    mutable std::recursive_mutex mutex;

    RFindHitList();
    ~RFindHitList();
    RFindHitList(const RFindHitList &) = delete;
    RFindHitList &operator=(const RFindHitList &) = delete;

    int GetCount() const;
    // The hit at index with its colours and text (valid until the list next
    // changes). One an edit removed reads at -1 until Prune drops it.
    RRangeItem GetItem(int index) const;
    // Every hit in order, in one pass over the set; alive (optional) tells
    // the hits an edit removed, read at -1, from the others.
    std::vector<RRangeItem> GetItems(std::vector<bool> *alive = nullptr) const;
    // The last hit starting at or before position; 0 when every hit starts
    // after it; -1 for an empty list.
    int FindIndex(Rint64 position) const;
    bool ContainsAt(Rint64 position, int index) const;

    // At index (-1: at the end); the text is copied.
    int AddAt(Rint64 start, Rint64 length, const RColor &colors, int index = -1,
              const QString *text = nullptr);
    // At the end, in one batch (cheapest sorted by start); texts are copied.
    void AppendItems(const RRangeItem *items, int count);
    void SetText(int index, const QString &text);
    void Clear();

    // Bytes [start, start + count) take the colours of the hits over them;
    // theme references are resolved, a side of none keeps the byte's.
    void GetColors(Rint64 start, int count, RColor *colors) const;
    void ReplaceColors(const RColor &oldPair, const RColor &newPair);

    // Moves the hits into the set of the document (null: into one of the
    // list's own, where nothing moves them). The list must follow no
    // document any more when that document closes.
    void Follow(RFile *document);
    RFile *Document() const;
    // While the list follows a document it drops the hits each edit removes
    // (and those an overwrite touches) itself, on the editing thread, then
    // calls onRemoved with how many went (outside the list's lock).
    std::function<void(int)> onRemoved;
    // The hits dropped since the last call, by edits or here; how many.
    int Prune();
    // Drops the hits that share a byte with [start, start + length), as an
    // overwrite there does (it moves nothing); how many went.
    int RemoveOverlapping(Rint64 start, Rint64 length);
    // A delete at position is to keep the empty hits lying there (a replace
    // with nothing leaves an empty hit at each place it replaced, which the
    // next replace right there must not take): they are held until
    // ReleaseKept puts them back at position.
    void KeepEmptyAt(Rint64 position);
    void ReleaseKept();

private:
    void ReleaseSet();
    // The set is the document's: its edits come to FollowEdit.
    void WatchSet();
    void FollowEdit(uint64_t generation, const RMovingRanges::Feedback &f);
    int DropRemoved(std::vector<Id> removed);
    // Forgets the hits marked in drop (by id).
    void DropIds(const std::vector<Id> &ids);
    // The tag that stands for a colour pair in the set: its index in the
    // palette, or kOwnColors when the palette is full.
    uint32_t TagOf(const RColor &colors);
    RColor ColorOf(Id id, uint32_t tag) const;
    void SetOwnColors(Id id, uint32_t tag, const RColor &colors);
    void ClearPalette();
    size_t IdLimit() const;
    QString *TextOf(Id id) const;
    void SetTextOf(Id id, QString *text);
    Rint64 StartOf(int index) const;

    RMovingRanges *m_set = nullptr; // the document's, or owned
    RFile *m_document = nullptr;
    std::vector<Id> m_order;
    // Hits share a handful of colour pairs: each entry's tag indexes them,
    // so painting reads a hit's colours from the entry it walks.
    static constexpr uint32_t kOwnColors = RMovingRanges::kMaxTag;
    std::vector<RColor> m_palette;
    std::unordered_map<uint64_t, uint32_t> m_paletteIndex;
    std::unordered_map<Id, RColor> m_ownColors; // tagged kOwnColors
    bool m_backsOnly = true; // every pair a plain background
    std::vector<QString *> m_texts; // by id, owned; only as far as texts go
    std::vector<Id> m_kept;
    Rint64 m_keptAt = -1;
    // Which set a call comes from: one replaced since is not this list's.
    uint64_t m_setGeneration = 0;
    int m_droppedUntold = 0;
};

struct RFindFileEntry
{
    QString FileName;
    QString FindText;
    QString ReplaceText;
    Rint64 FileSize = 0;
    int32_t Expanded = 1;
    RFindHitList *Hits = nullptr; // owned
    int32_t HitTexts = 0;
    int32_t WasOpen = 0;
    int32_t Endian = 0;
    int32_t CharSet = 1;
    int32_t FindType = 0;
    int32_t LimitReached = 0;

    RFindFileEntry();
    ~RFindFileEntry();
    RFindFileEntry(const RFindFileEntry &) = delete;
    RFindFileEntry &operator=(const RFindFileEntry &) = delete;
    int HitCount() const { return Hits->GetCount(); }
};

// Markup tags.
constexpr char16_t MARKUP_PLAIN = 0x4000;
constexpr char16_t MARKUP_MATCH = 0x8000;
constexpr char16_t MARKUP_LINE = 0x2000;

QString MakeMarkup(const QString &text, char16_t tag);
QString StripMarkup(const QString &text);
int GetMarkupChunkLength(const QString &text, int position);
QString GetMarkupLineNumber(const QString &text);
// Decoded text of at most 5000 bytes of a document ("..." after a cut).
QString ReadHitText(RFile *document, Rint64 start, Rint64 length, int charSet, int endian);

class RFindRanges
{
public:
    int32_t CurrentFile = 0;
    RList Files; // RFindFileEntry*, owned
    // Both set by the finding thread while the results panel paints.
    std::atomic<int32_t> ReplaceMode{0};
    std::atomic<int32_t> LineNumbers{-1};
    int32_t CountOnly = 0;
    int32_t FirstUpdateShown = 0;
    int32_t FileRowsOnly = 0;
    RListInt RowFile;
    RListInt RowHit;
    int32_t FileCount = 0;
    int32_t FilesWithHits = 0;
    Rint64 TotalCount = 0;
    Rint64 CurrentFileCount = 0;
    // Replace-all refused part way: the edit's refusal code (-88, -89),
    // kept with the replacements made so far; 0 otherwise.
    int32_t RefusalCode = 0;
    mutable std::recursive_mutex Mutex;

    RFindRanges();
    ~RFindRanges();
    RFindRanges(const RFindRanges &) = delete;
    RFindRanges &operator=(const RFindRanges &) = delete;

    // ---- building
    int AddFile(int index, const QString &fileName, const QString &findText, Rint64 fileSize,
                int hitTexts, const QString &replaceText, int wasOpen, int charSet, int endian,
                int findType);
    int AddHit(Rint64 start, Rint64 size, const RColor &colors, const QString *text,
               int listIndex = -1);
    // Appends hits without text to the current file's list.
    int AddHits(const RRangeItem *hits, int count);
    void SetLimitReached(int flag);
    int RemoveFile(int index);
    int AppendFileCopy(const RFindFileEntry &entry);
    void Clear();

    int GetFileCount() const
    {
        std::lock_guard<std::recursive_mutex> lock(Mutex);
        return Files.Count;
    }
    RFindFileEntry *GetFile(int index) const { return Files.At<RFindFileEntry>(index); }
    RFindFileEntry *GetCurrentEntry() const;

    // ---- counting
    Rint64 GetTotalCount() const;
    Rint64 GetCurrentFileCount() const;
    bool IsAnyLimitReached() const;
    bool HasMultipleFiles() const { return Files.Count > 1; }

    // ---- rows (under the set's lock, so a worker may add meanwhile)
    int UpdateIndex();
    int GetRowCount() const;
    bool IsFileRow(int row) const;
    int GetRowFileIndex(int row) const;
    int GetRowHitIndex(int row) const;
    RFindFileEntry *GetRowFile(int row) const;
    int GetRowHitCount(int row) const;
    bool IsRowExpanded(int row) const;
    void SetRowExpanded(int row, int flag);
    Rint64 GetRowStart(int row) const;
    Rint64 GetRowSize(int row) const;
    bool HasHitTexts(int row) const;
    int FindFileRowAbove(int row) const;

    // ---- following a document: its edits move the hits
    // Every entry, and those added later, follows the document (null: none).
    void FollowDocument(RFile *document);
    RFile *GetDocument() const;
    // One entry follows the document; entries that follow it stop.
    void FollowFile(int index, RFile *document);
    void UnfollowDocument(RFile *document);
    // Entries following a document drop the hits its edits remove, rebuild
    // the rows and call onHitsRemoved (on the editing thread, outside the
    // lock). Set by whoever shows the results.
    std::function<void()> onHitsRemoved;
    // 1 when a hit went since the last call (rows rebuilt).
    int TakeRemovedHits();
    // After an overwrite of [position, position + length): the hits it
    // touched go whole, nothing moves; 1 when a hit went. The File variant
    // does it on one entry (an index out of range: 0).
    int RemoveRange(Rint64 position, Rint64 length);
    int RemoveFileRange(Rint64 position, Rint64 length, int index);
    // Around a delete that replaces a hit with nothing: empty hits at
    // position stay (see RFindHitList::KeepEmptyAt).
    void KeepEmptyHitsAt(Rint64 position);
    void ReleaseKeptHits();

    // ---- colours
    int GetColors(Rint64 start, Rint64 count, RColor *colors) const;
    void ReplaceColor(const RColor &oldPair, const RColor &newPair);

    // ---- status bar position prefix "(n/m) "
    void ShowRowPosition(int row) const;
    static void ShowPosition(int hitIndex, int hitCount);
    // The message with its position prefix replaced (pure part of ShowPosition).
    static QString ApplyPositionPrefix(const QString &message, int hitIndex, int hitCount);

    // ---- texts
    QString GetResultText(int row, bool withFileName) const;
    QString GetValueText(int row) const;
    QString GetRowLineNumber(int row) const;
    QString BuildRowText(int row, RFindPage *page, bool doNotStore);
    QString BuildHitText(int entryIndex, int hitIndex, RFile *document, RLineIndex *lineIndex,
                         bool withLineNumber, bool doNotStore);

    // ---- import of an exported table: 1 read, -1 nothing imported
    int ImportCSV(const QString &path, RFile *document, int findInFiles);

private:
    void FollowHits(RFindHitList *hits, RFile *document);
    void HitsRemovedByEdit();

    RFile *m_document = nullptr;
    bool m_removedUntold = false;
};
