#pragma once
// One character set as the settings record keeps it: the stored fields, the
// class fields that follow from the encoding name (unit size, byte order,
// byte-order mark, line-feed family), the custom 256-entry byte table and
// the stored form. A set names a Qt codec by its encoding name.
//
// The document library's RCharSet adds the codecs and conversion tables on
// top. Wherever that library is part of the program it installs Factory, so
// every set the settings make (defaults, reading, copies) is an RCharSet;
// without it (engine tests of this library) they are plain records.
//
// Sets are addressed by id everywhere (the language's CHARSET_ values for
// the built-in ones).
#include "config/records/RRecordIO.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>

class RList;

class RCharSetRecord : public RConfigRecord<RCharSetRecord>
{
public:
    enum Kind { KindStandard = 0, KindInternational = 1, KindCustom = 2 };
    enum BomKind { BomNone = 0, BomUtf16 = 2, BomUtf8 = 3, BomUtf32 = 4 };
    enum LineFeedClass { LineFeed8Bit = 0, LineFeedEbcdic = 1, LineFeedUtf16 = 2 };

    RCharSetRecord();
    RCharSetRecord(int32_t id, const QString &name, const QString &encoding, const QString &status,
                   int32_t kind, int32_t keepOnTop, int32_t limit128);
    virtual ~RCharSetRecord();
    RCharSetRecord(const RCharSetRecord &) = delete;
    RCharSetRecord &operator=(const RCharSetRecord &) = delete;

    // A new empty set of the installed class.
    static RCharSetRecord *Create();
    static inline RCharSetRecord *(*Factory)() = nullptr;
    // A new set of the same class with the stored fields, previousId and a
    // copy of the table.
    virtual RCharSetRecord *Clone() const;

    // The configuration record; the 128-character limit came with 9010.
    void Serialize(RStreamIO &io);
    // Turns this set into a custom set (based on other's encoding when
    // given) with the given id.
    void MakeCustom(const RCharSetRecord *other, int32_t newId);
    void SetEncoding(const QString &newEncoding);
    // Sets the class fields from the encoding name.
    void Classify();

    // ---- custom table
    int32_t GetTableEntry(int byte) const;
    // A table of 256 entries of -1 (the codec decides every byte).
    void ResetTable();
    void FreeTable();
    void UpdateUsesTable();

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

protected:
    // Copies the stored fields, previousId and the table into a new set.
    void CopyInto(RCharSetRecord &copy) const;
    // The encoding, the class or the table changed: whatever was derived
    // from them must be built again.
    virtual void ForgetDerived() {}
};

// " (Big Endian)" or " (Little Endian)".
QString EndianSuffix(int bigEndian);

// The built-in list of 30 sets, in menu order, appended to list (the
// caller owns the new records).
void AppendDefaultCharSets(RList *list);
