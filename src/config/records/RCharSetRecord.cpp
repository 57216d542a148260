/*
 * Holds one character set: its display name, numeric id, encoding name, status text and an
 * optional 256-entry custom table. The constructors, CopyInto, MakeCustom, SetEncoding and reading
 * all end in Classify, which works out width, byte order, unit size, byte-order mark and line-feed
 * class from the encoding name and refreshes usesTable. Create goes through Factory when one is
 * set, and AppendDefaultCharSets fills a list with the built-in sets that way. The display-name
 * helpers build the same strings, so an index found by FindDisplayName points into a list that
 * AddDisplayNames built.
 */
#include "config/records/RCharSetRecord.h"

#include "base/containers/RList.h"
#include "base/text/RTextUtils.h"
#include "config/RConfig.h"

#include <algorithm>
#include <cstring>

using namespace RConfigVersion;

RCharSetRecord::RCharSetRecord()
{
    // Classify runs on the default members, so the fields it derives match the default encoding
    // from the start.
    Classify();
}

RCharSetRecord::RCharSetRecord(int32_t id_, const QString &name_, const QString &encoding_,
                               const QString &status_, int32_t kind_, int32_t keepOnTop_,
                               int32_t limit128_)
    : name(name_), id(id_), encoding(encoding_), kind(kind_), keepOnTop(keepOnTop_),
      limit128(limit128_), status(status_)
{
    Classify();
}

RCharSetRecord::~RCharSetRecord()
{
    FreeTable();
}

RCharSetRecord *RCharSetRecord::Create()
{
    // With no Factory set, a plain RCharSetRecord is made.
    return Factory ? Factory() : new RCharSetRecord;
}

void RCharSetRecord::CopyInto(RCharSetRecord &c) const
{
    c.name = name;
    c.id = id;
    c.encoding = encoding;
    c.status = status;
    c.kind = kind;
    c.keepOnTop = keepOnTop;
    c.limit128 = limit128;
    c.recentOrder = recentOrder;
    c.previousId = previousId;
    // The target's old table is freed first, so a source without a table leaves the target with
    // none. A source table is copied entry by entry, never shared, so each destructor frees only
    // its own table.
    c.FreeTable();
    if (table) {
        c.table = new int32_t[256];
        std::memcpy(c.table, table, 256 * sizeof(int32_t));
    }
    c.Classify();
}

RCharSetRecord *RCharSetRecord::Clone() const
{
    // Clone always builds a plain RCharSetRecord and never goes through Factory.
    auto *c = new RCharSetRecord;
    CopyInto(*c);
    return c;
}

void RCharSetRecord::Serialize(RStreamIO &io)
{
    io.Value(name);
    io.Value(id);
    io.Value(encoding);
    io.Value(kind);
    io.Value(keepOnTop);
    io.Value(recentOrder);
    if (io.Since(kV9010))
        io.Value(limit128);
    io.Value(status);
    // A table is stored as a count of 256 and its entries; none as 0.
    int32_t count = table ? 256 : 0;
    io.Value(count);
    if (io.IsReading()) {
        // Any nonzero stored count is taken to mean 256 entries. StreamCountFits checks that 256
        // entries of 4 bytes fit the stream before the table is allocated. On failure the stream
        // is marked damaged and io fails, so the loop below reads nothing. ResetTable fills the
        // table with -1 before the entries are read.
        if (io.Ok() && count != 0) {
            if (StreamCountFits(io.Stream(), 256, 4)) {
                ResetTable();
            } else {
                StreamMarkDamaged(io.Stream());
                io.Fail();
            }
        } else if (count == 0) {
            FreeTable();
        }
    }
    // If an earlier step failed while a table existed, the table keeps its old contents because
    // the loop stops on !io.Ok().
    for (int i = 0; table && io.Ok() && i < 256; ++i)
        io.Value(table[i]);
    if (io.IsReading())
        Classify();
}

void RCharSetRecord::MakeCustom(const RCharSetRecord *other, int32_t newId)
{
    // A null other, or this record itself, keeps its own encoding. The status, id, kind and flags
    // are set in every case.
    if (other && other != this)
        encoding = other->encoding;
    status = QStringLiteral("CUST");
    id = newId;
    kind = KindCustom;
    keepOnTop = 1;
    limit128 = 0;
    Classify();
}

void RCharSetRecord::SetEncoding(const QString &newEncoding)
{
    encoding = newEncoding;
    Classify();
}

void RCharSetRecord::Classify()
{
    // Every derived field is reset first, so nothing from the previous encoding lingers. An
    // encoding matched by none of the branches, such as Windows-1252, keeps these values.
    fixedWidth = 1;
    hasByteOrder = 0;
    unitSize = 1;
    bomKind = BomNone;
    lineFeedClass = LineFeed8Bit;
    const QString &e = encoding;
    // These are prefix tests, so "EUC-JP", "EUC-KR" and "GB18030" all match. All comparisons are
    // case-sensitive.
    if (e.startsWith(QLatin1String("Big5")) || e.startsWith(QLatin1String("GB")) ||
        e.startsWith(QLatin1String("EUC-")) || e.startsWith(QLatin1String("iscii-")) ||
        e == QLatin1String("Shift_JIS") || e == QLatin1String("Windows-949")) {
        fixedWidth = 0;
    } else if (e == QLatin1String("UTF-8")) {
        fixedWidth = 0;
        bomKind = BomUtf8;
    } else if (e.startsWith(QLatin1String("EBCDIC"))) {
        lineFeedClass = LineFeedEbcdic;
    } else if (e == QLatin1String("UTF-16")) {
        fixedWidth = 0;
        hasByteOrder = 1;
        unitSize = 2;
        bomKind = BomUtf16;
        lineFeedClass = LineFeedUtf16;
    } else if (e == QLatin1String("UTF-32")) {
        hasByteOrder = 1;
        unitSize = 4;
        bomKind = BomUtf32;
    }
    // usesTable depends on kind, so Classify must run again after kind changes.
    UpdateUsesTable();
    ForgetDerived();
}

// ---- custom table

int32_t RCharSetRecord::GetTableEntry(int byte) const
{
    // A missing table or a byte outside 0 to 255 gives 0, which differs from the -1 that
    // ResetTable puts in unset entries.
    if (!table || byte < 0 || byte > 255)
        return 0;
    return table[byte];
}

void RCharSetRecord::ResetTable()
{
    // An existing table is reused and only refilled.
    if (!table)
        table = new int32_t[256];
    std::fill(table, table + 256, -1);
}

void RCharSetRecord::FreeTable()
{
    delete[] table;
    table = nullptr;
    usesTable = 0;
}

void RCharSetRecord::UpdateUsesTable()
{
    // Only a custom set uses its table. A non-custom record that holds a table keeps it but does
    // not use it.
    usesTable = (kind == KindCustom && table) ? 1 : 0;
}

// ---- names

QString EndianSuffix(int bigEndian)
{
    return bigEndian ? QStringLiteral(" (Big Endian)") : QStringLiteral(" (Little Endian)");
}

void RCharSetRecord::AddDisplayNames(QStringList &list, bool strip, bool byteOrders) const
{
    QString n = strip ? StripAmpersands(name) : name;
    // Sets with a byte order (UTF-16 and UTF-32) are listed twice, little endian first, then big
    // endian.
    if (byteOrders && hasByteOrder) {
        list.append(n + EndianSuffix(0));
        list.append(n + EndianSuffix(1));
    } else {
        list.append(n);
    }
}

int RCharSetRecord::FindDisplayName(const QStringList &list, bool strip, bool byteOrders,
                                    bool bigEndian) const
{
    QString n = strip ? StripAmpersands(name) : name;
    if (byteOrders && hasByteOrder)
        n += EndianSuffix(bigEndian ? 1 : 0);
    // QStringList::indexOf gives -1 when the name is not in the list.
    return int(list.indexOf(n));
}

// ---- the built-in list

void AppendDefaultCharSets(RList *list)
{
    // Ids are the language's CHARSET_ values (16 and 30 have no built-in set).
    struct Row
    {
        int id;
        const char *name;
        const char *enc;
        const char *status;
        int kind;
        int top;
        int l128;
    };
    // Sets are appended in the order of this array, not by id, so UTF-8 (20) follows Unicode (4).
    // The first seven rows have kind 0 and the rest kind 1. Only ASCII and EBCDIC set l128, and
    // only ANSI, Unicode and UTF-8 set top.
    static const Row rows[] = {
        {0, "&ASCII", "Windows-1252", "ASCII", 0, 0, 1},
        {1, "ASCII+A&NSI", "Windows-1252", "ANSI", 0, 1, 0},
        {2, "ASCII+&OEM", "CP437", "OEM", 0, 0, 0},
        {3, "&EBCDIC", "EBCDIC 037", "EBC", 0, 0, 1},
        {4, "&Unicode", "UTF-16", "UNI", 0, 1, 0},
        {20, "UTF-&8", "UTF-8", "UTF8", 0, 1, 0},
        {5, "&Macintosh", "macintosh", "MAC", 0, 0, 0},
        {6, "&Arabic (Windows)", "Windows-1256", "ARA", 1, 0, 0},
        {21, "Arabic (&ISO)", "ISO-8859-6", "ARA-I", 1, 0, 0},
        {7, "&Baltic (Windows)", "Windows-1257", "BAL", 1, 0, 0},
        {22, "Ba&ltic (ISO)", "ISO-8859-13", "BAL-I", 1, 0, 0},
        {8, "Chinese (Si&mplified)", "GB18030", "CH-S", 1, 0, 0},
        {9, "&Chinese (Traditional)", "Big5", "CH-T", 1, 0, 0},
        {10, "Cy&rillic (Windows)", "Windows-1251", "CYR", 1, 0, 0},
        {23, "Cyrillic (K&OI8-R)", "KOI8-R", "CYR-R", 1, 0, 0},
        {24, "Cyrillic (KOI&8-U)", "KOI8-U", "CYR-U", 1, 0, 0},
        {25, "C&yrillic (ISO)", "ISO-8859-5", "CYR-I", 1, 0, 0},
        {11, "&Eastern Europe (Windows)", "Windows-1250", "EUR", 1, 0, 0},
        {26, "Eastern Euro&pe (ISO)", "ISO-8859-2", "EUR-I", 1, 0, 0},
        {12, "&Greek (Windows)", "Windows-1253", "GRE", 1, 0, 0},
        {27, "Greek (I&SO)", "ISO-8859-7", "GRE-I", 1, 0, 0},
        {13, "&Hebrew (Windows)", "Windows-1255", "HEB", 1, 0, 0},
        {28, "Hebre&w (ISO)", "ISO-8859-8", "HEB-I", 1, 0, 0},
        {14, "&Japanese (Shift_JIS)", "Shift_JIS", "JAP", 1, 0, 0},
        {29, "Japa&nese (EUC-JP)", "EUC-JP", "JAP-E", 1, 0, 0},
        {15, "&Korean", "EUC-KR", "KOR", 1, 0, 0},
        {17, "&Thai", "TIS-620", "THAI", 1, 0, 0},
        {18, "T&urkish (Windows)", "Windows-1254", "TURK", 1, 0, 0},
        {31, "Turkish (IS&O)", "ISO-8859-9", "TURK-I", 1, 0, 0},
        {19, "&Vietnamese", "Windows-1258", "VIET", 1, 0, 0},
    };
    for (const Row &r : rows) {
        RCharSetRecord *set = RCharSetRecord::Create();
        set->id = r.id;
        set->name = QString::fromLatin1(r.name);
        set->encoding = QString::fromLatin1(r.enc);
        set->status = QString::fromLatin1(r.status);
        set->kind = r.kind;
        set->keepOnTop = r.top;
        set->limit128 = r.l128;
        // The fields are assigned directly rather than through SetEncoding, so Classify must run
        // here to fill in the derived fields.
        set->Classify();
        list->Append(set);
    }
}
