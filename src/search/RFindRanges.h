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

#include <QString>
#include <atomic>
#include <mutex>

class RFile;
class RLineIndex;
class RFindPage;

struct RFindFileEntry
{
    QString FileName;
    QString FindText;
    QString ReplaceText;
    Rint64 FileSize = 0;
    int32_t Expanded = 1;
    RRangeList *Hits = nullptr; // owned, text-owning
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
    int32_t KeepEmptyHitsOnDelete = 0;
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

    // ---- edit adjustments (1 when a hit was removed)
    int ShiftForDelete(Rint64 position, Rint64 length);
    int ShiftForInsert(Rint64 position, Rint64 length);
    int RemoveRange(Rint64 position, Rint64 length);
    int ShiftFileForDelete(Rint64 position, Rint64 length, int entry);
    int ShiftFileForInsert(Rint64 position, Rint64 length, int entry);
    int RemoveFileRange(Rint64 position, Rint64 length, int entry);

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
    int AdjustEntry(RFindFileEntry *e, int op, Rint64 position, Rint64 length);
};
