#pragma once
// One character set of the settings list: how the bytes of a document turn
// into characters and back. A set names a Qt codec by its encoding name and,
// for custom sets, may override single bytes with a 256-entry table. The
// class fields (unit size, byte order, byte-order mark, line-feed family)
// follow from the encoding name.
//
// Sets are addressed by id everywhere (the language's CHARSET_ values for
// the built-in ones); GetCharSet finds one in the settings list.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

class RList;
struct OnigEncodingTypeST;

class RCharSet
{
public:
    enum Kind { KindStandard = 0, KindInternational = 1, KindCustom = 2 };
    enum BomKind { BomNone = 0, BomUtf16 = 2, BomUtf8 = 3, BomUtf32 = 4 };
    enum LineFeedClass { LineFeed8Bit = 0, LineFeedEbcdic = 1, LineFeedUtf16 = 2 };

    RCharSet();
    RCharSet(int32_t id, const QString &name, const QString &encoding, const QString &status,
             int32_t kind, int32_t keepOnTop, int32_t limit128);
    ~RCharSet();
    RCharSet(const RCharSet &) = delete;
    RCharSet &operator=(const RCharSet &) = delete;

    // A new record with the stored fields, previousId and a copy of the
    // table; codecs and derived tables are looked up again when needed.
    RCharSet *Clone() const;
    // Configuration record; Read returns 0, or -1 when the stream ended.
    int Read(FILE *stream, int version);
    void Write(FILE *stream) const;
    // Turns this record into a custom set (based on other's encoding when
    // given) with the given id.
    void MakeCustom(const RCharSet *other, int32_t newId);
    void SetEncoding(const QString &newEncoding);
    void Classify();

    // ---- custom table
    int32_t GetTableEntry(int byte) const;
    int SetTableEntry(int byte, int32_t value);
    void ReleaseTableIfUnset();
    void ResetTable();
    void FreeTable();
    void UpdateUsesTable();
    void DropDerivedTables();
    // The code point of one byte: the table entry, else the codec's single
    // code point for the byte, else -1.
    int32_t GetCharCode(int byte);
    // 0, -1 for a set that is not single-byte, -99 when the file cannot be opened.
    int SaveTable(const QString &path);
    // Count of numbers read, -1 for a set that is not single-byte, -99.
    int LoadTable(const QString &path);

    // ---- conversion (slot 0: little-endian or only form, 1: big-endian)
    QString ToUnicode(int slot, const char *bytes, int length,
                      QTextCodec::ConverterState *state = nullptr);
    QByteArray FromUnicode(int slot, const QChar *units, int count,
                           QTextCodec::ConverterState *state = nullptr);
    // Writes the byte-order mark (at most 3 bytes); returns its length.
    int WriteBOM(uint8_t *buffer, bool bigEndian) const;
    // The Oniguruma encoding for searches in this set.
    OnigEncodingTypeST *GetRegexEncoding(bool bigEndian);
    QTextCodec *GetCodec(int slot);

    // ---- names in lists
    void AddDisplayNames(QStringList &list, bool strip, bool byteOrders) const;
    int FindDisplayName(const QStringList &list, bool strip, bool byteOrders, bool bigEndian) const;

    // ---- stored fields
    QString name; // menu text with "&" accelerator
    int32_t id = -1;
    QString encoding; // Qt codec name
    int32_t kind = KindStandard;
    int32_t keepOnTop = 0;
    int32_t recentOrder = 0;
    int32_t limit128 = 0;
    QString status;
    int32_t *table = nullptr; // 256 entries or null; -1 = the codec decides

    // ---- not stored
    int32_t previousId = -1;
    int32_t fixedWidth = 1;
    int32_t hasByteOrder = 0;
    int32_t unitSize = 1;
    int32_t bomKind = BomNone;
    int32_t lineFeedClass = LineFeed8Bit;
    int32_t usesTable = 0;

private:
    void CreateCodecs();
    void BuildTables();

    std::atomic<QTextCodec *> m_codecs[2] = {nullptr, nullptr};
    std::atomic<OnigEncodingTypeST *> m_regexEncoding{nullptr};
    // Derived tables of a custom set, built once under m_buildMutex.
    std::mutex m_buildMutex;
    std::atomic<int32_t *> m_forward{nullptr};
    uint16_t *m_reverse = nullptr;
    int32_t m_reverseLength = 0;
};

// " (Big Endian)" or " (Little Endian)".
QString EndianSuffix(int bigEndian);

// The set with this id in the settings list; without a match and with
// fallback allowed the ANSI set (id 1), else the first set; null when the
// list is empty or fallback is refused.
RCharSet *GetCharSet(int id, bool noFallback = false);
// Must be called whenever the settings list of sets is replaced.
void FreeCharSetCache();

// The built-in list of 30 sets, in menu order, appended to list (the
// caller owns the new records).
void AppendDefaultCharSets(RList *list);
