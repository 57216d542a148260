#pragma once
// Sorting the lines of a text document, or the fixed-size records of a
// binary one, by a key taken from each; the result replaces the range as one
// undo step "Sort". An external merge sort: items are read in chunks whose
// keys fit a memory budget, each chunk is sorted stably, and the chunks are
// merged into a temporary document that then replaces the range.
#include "base/Types.h"
#include "base/threads/RThread.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

class RCharSet;
class RDataPage;
class RFile;
class RLineIndex;
class RProgress;

struct RSortSettings
{
    int32_t dialogWidth = 0;
    int32_t dialogHeight = 0;
    int32_t advancedExpanded = 0;
    int32_t rangeMode = 1; // 0 entire file, 1 selection, 2 range given to Run
    int32_t descending = 0;
    int32_t binaryRecords = 0;
    int32_t matchCase = 1;
    int32_t removeDuplicates = 0;
    int32_t removeEmptyLines = 0;
    int32_t ignoreLeadingWhitespace = 0;
    int32_t numericSort = 0;
    int32_t useColumn = 0;
    int32_t startColumn = 1;
    int32_t useDelimiter = 0;
    int32_t delimiterKind = 0; // 0 comma, 1 semicolon, 2 tab, 3 pipe, 4 space, 5 custom
    QString customDelimiter;
    int32_t sortField = 0;
    int32_t handleQuotes = 0;
    QString recordSize;
    int32_t keyType = 4;
    QString keyLength;
    QString keyOffset = QStringLiteral("0");

    // The configuration block; files before 17003 have none, and blocks of
    // 17011 or older read as ascending. Read returns 0, or -1 when the stream
    // ended early (the values read so far are kept).
    int ReadState(FILE *stream, int version);
    int WriteState(FILE *stream, int version) const;

    // The Sort dialog's saved settings.
    static RSortSettings &Saved();
    // Called by WriteState first: the Sort dialog, once created, stores its
    // window state into Saved() here.
    static std::function<void()> &BeforeWriteHook();
};

// Record key types.
enum RSortKeyType : int {
    SORTKEY_CHAR = 0,
    SORTKEY_UCHAR,
    SORTKEY_SHORT,
    SORTKEY_USHORT,
    SORTKEY_INT,
    SORTKEY_UINT,
    SORTKEY_INT64,
    SORTKEY_UINT64,
    SORTKEY_FLOAT,
    SORTKEY_DOUBLE,
    SORTKEY_STRING,
    SORTKEY_WSTRING,
    SORTKEY_ZSTRING,
    SORTKEY_ZWSTRING,
};

struct RSortItem
{
    // RawKey: the key is the item's own bytes in the range buffer (plain ASCII
    // text), compared as bytes, which gives the order of their UTF-16 units.
    enum : uint8_t { KeyCut = 0x01, KeyPresent = 0x02, RawKey = 0x04 };
    uint8_t flags = 0;
    int32_t lfLength = 0; // text: bytes of the line feed
    uint64_t index = 0;   // line number, or record number from the range start
    Rint64 pos = -1;      // text: where the line starts
    Rint64 length = 0;    // text: the line without its line feed
    QString text;         // key kind 0
    union {
        double number; // key kind 2, and float keys of kind 1
        int64_t sint;  // signed integer keys of kind 1
        uint64_t uint; // unsigned integer keys of kind 1
    };
    RSortItem() : uint(0) {}
};

class RSort : public QObject, public RWorkerJob
{
    Q_OBJECT

public:
    RSort(RDataPage *page, const RSortSettings &settings);
    ~RSort() override;

    // 0 sorted, -1 refused, -90 cancelled; emits onSortFinished first.
    // start and size count only with rangeMode 2.
    int Run(Rint64 start, Rint64 size, int fromScript);
    // The worker's job: the dialog's sort over the settings' range.
    void Run() override { Run(0, 0, 0); }

    const RSortSettings &Settings() const { return m_settings; }

    // ---- keys (also used by the Sort dialog's preview)
    static QString CutAtColumn(const QString &text, int column, int tabWidth);
    static QString GetDelimiter(int kind, const QString &custom);
    static QString GetField(const QString &text, int kind, const QString &custom, int field,
                            int quotes, QStringList *list);
    static QString Unquote(const QString &text);
    static double ParseNumber(const QString &text, bool *found = nullptr);
    static bool IsSortSpace(QChar c);

    // Test hook: the estimated key bytes after which a chunk ends.
    void SetChunkBudget(Rint64 bytes) { m_budget = bytes; }
    int ChunkCount() const { return int(m_chunks.size()); }

signals:
    void onSortFinished(int binaryRecords, int result);

private:
    struct Chunk
    {
        std::vector<RSortItem> items;
        std::vector<uint32_t> order;
    };

    int Finish(int result);
    void ClearChunks();
    Chunk *ReadChunk(Rint64 *next, Rint64 end, Rint64 start);
    bool SortChunk(Chunk *chunk);
    int MergeAndWrite(Rint64 start, Rint64 oldSize, Rint64 *newSize, int fromScript);
    bool WriteItem(RSortItem *item, Rint64 start, RSortItem *previous, bool *lineFeedPending);
    bool FlushOutput();
    void CopyKey(RSortItem *previous, const RSortItem *item);
    void FreeKey(RSortItem *item);
    Rint64 ExtractKey(RSortItem *item, Rint64 start);
    int CompareItems(RSortItem *a, RSortItem *b);
    int CompareKeys(const RSortItem *a, const RSortItem *b) const;
    bool KeysEqual(const RSortItem *a, const RSortItem *b) const;
    QString Decode(const uint8_t *bytes, int length);
    // The document's bytes, from the range buffer when the range was read whole.
    bool ReadDoc(Rint64 pos, Rint64 count, uint8_t *dest);
    const uint8_t *RangeBytes(Rint64 pos, Rint64 count) const;
    QString KeyText(const RSortItem *item) const;
    uint64_t KeyPrefix(const RSortItem *item, bool bytes) const;
    bool RawKeysAllowed() const;
    bool Cancelled();

    RDataPage *m_page;
    RSortSettings m_settings;
    RFile *m_file = nullptr;
    RLineIndex *m_lines = nullptr;
    RCharSet *m_charSet = nullptr;
    int m_endian = 0;
    std::vector<std::unique_ptr<Chunk>> m_chunks;
    std::vector<uint8_t> m_buffer;
    Rint64 m_recordSize = 0;
    Rint64 m_keyOffset = 0;
    Rint64 m_keySize = 0;
    int m_keyKind = 0;
    Rint64 m_budget = 49999999;
    RProgress *m_progress = nullptr;
    Rint64 m_rangeStart = 0;
    // Lines dropped by the last run, for its status message.
    Rint64 m_dropped = 0;
    uint32_t m_pollCounter = 0;
    // The whole text range when it is small enough to hold.
    std::vector<uint8_t> m_range;
    Rint64 m_rangeBufferStart = 0;
    bool m_rawKeys = false;
    // Output of the merge, handed to the scratch document in large pieces.
    RFile *m_scratch = nullptr;
    QByteArray m_out;
    Rint64 m_outPos = 0;
    bool m_outFailed = false;
};
