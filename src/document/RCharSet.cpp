#include "document/RCharSet.h"

#include "base/containers/RList.h"
#include "base/files/RFileUtils.h"
#include "base/streams/RStream.h"
#include "base/text/RCharSetIds.h"
#include "base/text/RTextUtils.h"
#include "base/text/RTypedValue.h"
#include "config/RConfig.h"
#include "document/RCodecs.h"

#include <QSaveFile>
#include <algorithm>
#include <cstring>
#include <oniguruma.h>

namespace RCharSetImpl {

void InstallFree()
{
    RConfigOwned<RCharSet>::Free = [](RCharSet *p) { delete p; };
}

// Cache of GetCharSet for ids 0..32: the set and its index in the list plus
// one (0: not cached). An entry is used only while the list still holds that
// set at that index, so a replaced list never hands out a freed record.
constexpr int kCacheSize = 33;
std::atomic<RCharSet *> sCache[kCacheSize];
std::atomic<int> sCacheFilled[kCacheSize];

} // namespace RCharSetImpl

// ---- construction

RCharSet::RCharSet()
{
    RCharSetImpl::InstallFree();
    Classify();
}

RCharSet::RCharSet(int32_t id_, const QString &name_, const QString &encoding_,
                   const QString &status_, int32_t kind_, int32_t keepOnTop_, int32_t limit128_)
    : name(name_), id(id_), encoding(encoding_), kind(kind_), keepOnTop(keepOnTop_),
      limit128(limit128_), status(status_)
{
    RCharSetImpl::InstallFree();
    Classify();
}

RCharSet::~RCharSet()
{
    DropDerivedTables();
    FreeTable();
}

RCharSet *RCharSet::Clone() const
{
    auto *c = new RCharSet(id, name, encoding, status, kind, keepOnTop, limit128);
    c->recentOrder = recentOrder;
    c->previousId = previousId;
    if (table) {
        c->table = new int32_t[256];
        std::memcpy(c->table, table, 256 * sizeof(int32_t));
    }
    c->Classify();
    return c;
}

int RCharSet::Read(FILE *stream, int version)
{
    bool ok = ReadString(name, stream);
    ok = ReadInt32(id, stream) == 1 && ok;
    ok = ReadString(encoding, stream) && ok;
    ok = ReadInt32(kind, stream) == 1 && ok;
    ok = ReadInt32(keepOnTop, stream) == 1 && ok;
    ok = ReadInt32(recentOrder, stream) == 1 && ok;
    if (version > 9009)
        ok = ReadInt32(limit128, stream) == 1 && ok;
    ok = ReadString(status, stream) && ok;
    int32_t count = 0;
    ok = ReadInt32(count, stream) == 1 && ok;
    if (ok && count != 0) {
        if (!StreamCountFits(stream, 256, 4)) {
            StreamMarkDamaged(stream);
            ok = false;
        } else {
            ResetTable();
            for (int i = 0; i < 256; ++i)
                ok = ReadInt32(table[i], stream) == 1 && ok;
        }
    } else if (count == 0) {
        FreeTable();
    }
    m_codecs[0] = nullptr;
    m_codecs[1] = nullptr;
    Classify();
    return ok ? 0 : R_FAIL;
}

void RCharSet::Write(FILE *stream) const
{
    WriteString(name, stream);
    WriteInt32(id, stream);
    WriteString(encoding, stream);
    WriteInt32(kind, stream);
    WriteInt32(keepOnTop, stream);
    WriteInt32(recentOrder, stream);
    WriteInt32(limit128, stream);
    WriteString(status, stream);
    if (table) {
        WriteInt32(256, stream);
        for (int i = 0; i < 256; ++i)
            WriteInt32(table[i], stream);
    } else {
        WriteInt32(0, stream);
    }
}

void RCharSet::MakeCustom(const RCharSet *other, int32_t newId)
{
    if (other && other != this) {
        encoding = other->encoding;
        m_codecs[0] = nullptr;
        m_codecs[1] = nullptr;
    }
    status = QStringLiteral("CUST");
    id = newId;
    kind = KindCustom;
    keepOnTop = 1;
    limit128 = 0;
    Classify();
}

void RCharSet::SetEncoding(const QString &newEncoding)
{
    encoding = newEncoding;
    Classify();
    m_codecs[0] = nullptr;
    m_codecs[1] = nullptr;
}

void RCharSet::Classify()
{
    fixedWidth = 1;
    hasByteOrder = 0;
    unitSize = 1;
    bomKind = BomNone;
    lineFeedClass = LineFeed8Bit;
    m_regexEncoding = nullptr;
    const QString &e = encoding;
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
    UpdateUsesTable();
    DropDerivedTables();
}

// ---- custom table

int32_t RCharSet::GetTableEntry(int byte) const
{
    if (!table || byte < 0 || byte > 255)
        return 0;
    return table[byte];
}

int RCharSet::SetTableEntry(int byte, int32_t value)
{
    if (!table) {
        table = new int32_t[256];
        std::fill(table, table + 256, -1);
    }
    if (byte >= 0 && byte <= 255)
        table[byte] = value;
    usesTable = kind == KindCustom ? 1 : 0;
    DropDerivedTables();
    return usesTable;
}

void RCharSet::ReleaseTableIfUnset()
{
    if (!table)
        return;
    for (int i = 0; i < 256; ++i)
        if (table[i] != -1)
            return;
    FreeTable();
    usesTable = 0;
    DropDerivedTables();
}

void RCharSet::ResetTable()
{
    if (!table)
        table = new int32_t[256];
    std::fill(table, table + 256, -1);
}

void RCharSet::FreeTable()
{
    delete[] table;
    table = nullptr;
    usesTable = 0;
}

void RCharSet::UpdateUsesTable()
{
    usesTable = (kind == KindCustom && table) ? 1 : 0;
}

void RCharSet::DropDerivedTables()
{
    std::lock_guard<std::mutex> lock(m_buildMutex);
    delete[] m_forward.exchange(nullptr);
    delete[] m_reverse;
    m_reverse = nullptr;
    m_reverseLength = 0;
}

int32_t RCharSet::GetCharCode(int byte)
{
    if (byte < 0 || byte > 255)
        return -1;
    if (table && table[byte] != -1)
        return table[byte];
    QTextCodec *codec = GetCodec(0);
    if (!codec)
        return -1;
    char b = char(byte);
    QString s = codec->toUnicode(&b, 1, nullptr);
    if (s.size() == 1)
        return s.at(0).unicode();
    if (s.size() == 2 && s.at(0).isHighSurrogate() && s.at(1).isLowSurrogate())
        return int32_t(QChar::surrogateToUcs4(s.at(0), s.at(1)));
    return -1;
}

int RCharSet::SaveTable(const QString &path)
{
    if (fixedWidth != 1 || unitSize != 1)
        return R_FAIL;
    // Written beside the target and renamed over it, so a failure keeps the old file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return R_OPEN_FAILED;
    QByteArray text;
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c)
            text += QString::asprintf("0x%04X,", uint32_t(GetCharCode(r * 16 + c))).toLatin1();
        text += "\r\n";
    }
    if (file.write(text) != text.size() || !file.commit())
        return R_OPEN_FAILED;
    return 0;
}

int RCharSet::LoadTable(const QString &path)
{
    if (fixedWidth != 1 || unitSize != 1)
        return R_FAIL;
    FILE *f = OpenFile(path, "rb");
    if (!f)
        return R_OPEN_FAILED;
    ResetTable();
    int n = 0;
    char line[8097];
    while (std::fgets(line, sizeof line, f)) {
        char *save = nullptr;
        for (char *tok = strtok_r(line, " \t,\n\r", &save); tok;
             tok = strtok_r(nullptr, " \t,\n\r", &save)) {
            int error = 0;
            int64_t v;
            if (tok[0] == 'U' && tok[1] == '+')
                v = ParseIntegerText(tok + 2, DISPLAY_FORMAT_HEX, &error, false, false, nullptr);
            else
                v = ParseIntegerText(tok, DISPLAY_FORMAT_DECIMAL, &error, true, false, nullptr);
            if (error != 0)
                continue;
            if (n <= 255)
                table[n] = int32_t(v);
            ++n;
        }
    }
    std::fclose(f);
    usesTable = kind == KindCustom ? 1 : 0;
    DropDerivedTables();
    return n;
}

// ---- codecs and conversion

void RCharSet::CreateCodecs()
{
    if (encoding == QLatin1String("UTF-16") || encoding == QLatin1String("UTF-32")) {
        QByteArray e = encoding.toLatin1();
        m_codecs[1] = FindCodec(e + "BE");
        m_codecs[0] = FindCodec(e + "LE");
        return;
    }
    QTextCodec *c = FindCodec(encoding.toLatin1());
    if (!c)
        c = FindCodec(QByteArrayLiteral("Windows-1252"));
    m_codecs[1] = c;
    m_codecs[0] = c;
}

QTextCodec *RCharSet::GetCodec(int slot)
{
    if (!m_codecs[0].load())
        CreateCodecs();
    return m_codecs[slot == 1 ? 1 : 0].load();
}

void RCharSet::BuildTables()
{
    // Codes first: GetCharCode may look up the codec, outside the lock.
    int32_t codes[256];
    for (int b = 0; b < 256; ++b)
        codes[b] = GetCharCode(b);
    std::lock_guard<std::mutex> lock(m_buildMutex);
    if (m_forward.load())
        return;
    int32_t m = 0;
    for (int b = 0; b < 256; ++b)
        if (codes[b] < 0xFFFD && codes[b] > m)
            m = codes[b];
    int32_t length = m == 0 ? 257 : m + 1;
    auto *reverse = new uint16_t[size_t(length)];
    std::fill(reverse, reverse + length, uint16_t(0xFFFF));
    for (int b = 0; b < 256; ++b)
        if (codes[b] >= 0 && codes[b] < length)
            reverse[codes[b]] = uint16_t(b);
    auto *forward = new int32_t[256];
    std::memcpy(forward, codes, sizeof codes);
    delete[] m_reverse;
    m_reverse = reverse;
    m_reverseLength = length;
    m_forward.store(forward);
}

QString RCharSet::ToUnicode(int slot, const char *bytes, int length,
                            QTextCodec::ConverterState *state)
{
    if (usesTable) {
        if (!m_forward.load())
            BuildTables();
        if (!bytes || length <= 0)
            return QString();
        const int32_t *fwd = m_forward.load();
        QString out(length, Qt::Uninitialized);
        QChar *d = out.data();
        for (int i = 0; i < length; ++i)
            d[i] = QChar(ushort(fwd[uint8_t(bytes[i])] & 0xFFFF));
        return out;
    }
    QTextCodec *codec = GetCodec(slot);
    if (!codec || !bytes || length <= 0)
        return QString();
    return codec->toUnicode(bytes, length, state);
}

QByteArray RCharSet::FromUnicode(int slot, const QChar *units, int count,
                                 QTextCodec::ConverterState *state)
{
    if (usesTable) {
        if (!m_forward.load())
            BuildTables();
        if (!units || count <= 0)
            return QByteArray();
        const char repl = (state && (state->flags & QTextCodec::ConvertInvalidToNull)) ? 0 : 0x3F;
        QByteArray out(count, Qt::Uninitialized);
        char *d = out.data();
        for (int i = 0; i < count; ++i) {
            ushort u = units[i].unicode();
            d[i] =
                (u < m_reverseLength && m_reverse[u] != 0xFFFF) ? char(m_reverse[u] & 0xFF) : repl;
        }
        return out;
    }
    QTextCodec *codec = GetCodec(slot);
    if (!codec || !units || count <= 0)
        return QByteArray();
    return codec->fromUnicode(units, count, state);
}

int RCharSet::WriteBOM(uint8_t *buffer, bool bigEndian) const
{
    if (bomKind == BomUtf8) {
        buffer[0] = 0xEF;
        buffer[1] = 0xBB;
        buffer[2] = 0xBF;
        return 3;
    }
    if (bomKind == BomUtf16) {
        buffer[0] = bigEndian ? 0xFE : 0xFF;
        buffer[1] = bigEndian ? 0xFF : 0xFE;
        return 2;
    }
    return 0;
}

OnigEncodingTypeST *RCharSet::GetRegexEncoding(bool bigEndian)
{
    if (encoding == QLatin1String("UTF-16"))
        return bigEndian ? ONIG_ENCODING_UTF16_BE : ONIG_ENCODING_UTF16_LE;
    if (OnigEncodingTypeST *cached = m_regexEncoding.load())
        return cached;
    struct Row
    {
        const char *a;
        const char *b;
        OnigEncoding enc;
    };
    // The installed library has no plain KOI8 encoding; KOI8-R is its
    // nearest single-byte Cyrillic relative.
    const Row rows[] = {
        {"ASCII", nullptr, ONIG_ENCODING_ASCII},
        {"Windows-1252", nullptr, ONIG_ENCODING_ISO_8859_1},
        {"UTF-8", nullptr, ONIG_ENCODING_UTF8},
        {"Windows-1256", "ISO-8859-6", ONIG_ENCODING_ISO_8859_6},
        {"Windows-1257", "ISO-8859-13", ONIG_ENCODING_ISO_8859_13},
        {"GB18030", nullptr, ONIG_ENCODING_GB18030},
        {"Big5", nullptr, ONIG_ENCODING_BIG5},
        {"ISO-8859-5", nullptr, ONIG_ENCODING_ISO_8859_5},
        {"KOI8-U", nullptr, ONIG_ENCODING_KOI8_R},
        {"KOI8-R", nullptr, ONIG_ENCODING_KOI8_R},
        {"Windows-1250", "ISO-8859-2", ONIG_ENCODING_ISO_8859_2},
        {"Windows-1253", "ISO-8859-7", ONIG_ENCODING_ISO_8859_7},
        {"Windows-1255", "ISO-8859-8", ONIG_ENCODING_ISO_8859_8},
        {"Shift_JIS", nullptr, ONIG_ENCODING_SJIS},
        {"EUC-JP", nullptr, ONIG_ENCODING_EUC_JP},
        {"EUC-KR", nullptr, ONIG_ENCODING_EUC_KR},
        {"Windows-1254", "ISO-8859-9", ONIG_ENCODING_ISO_8859_9},
    };
    OnigEncoding found = ONIG_ENCODING_ISO_8859_1;
    for (const Row &r : rows) {
        if (encoding == QLatin1String(r.a) || (r.b && encoding == QLatin1String(r.b))) {
            found = r.enc;
            break;
        }
    }
    m_regexEncoding = found;
    return found;
}

// ---- names

QString EndianSuffix(int bigEndian)
{
    return bigEndian ? QStringLiteral(" (Big Endian)") : QStringLiteral(" (Little Endian)");
}

void RCharSet::AddDisplayNames(QStringList &list, bool strip, bool byteOrders) const
{
    QString n = strip ? StripAmpersands(name) : name;
    if (byteOrders && hasByteOrder) {
        list.append(n + EndianSuffix(0));
        list.append(n + EndianSuffix(1));
    } else {
        list.append(n);
    }
}

int RCharSet::FindDisplayName(const QStringList &list, bool strip, bool byteOrders,
                              bool bigEndian) const
{
    QString n = strip ? StripAmpersands(name) : name;
    if (byteOrders && hasByteOrder)
        n += EndianSuffix(bigEndian ? 1 : 0);
    return int(list.indexOf(n));
}

// ---- lookup

RCharSet *GetCharSet(int id, bool noFallback)
{
    using namespace RCharSetImpl;
    bool cacheable = id >= 0 && id < kCacheSize;
    const RList *list = gConfig ? &gConfig->CharSets : nullptr;
    if (cacheable && list) {
        int slot = sCacheFilled[id].load(std::memory_order_acquire) - 1;
        RCharSet *cached = sCache[id].load(std::memory_order_relaxed);
        if (slot >= 0 && slot < list->Count && list->Items[slot] == cached && cached->id == id)
            return cached;
    }
    RCharSet *found = nullptr;
    int foundAt = -1;
    if (list) {
        for (int i = 0; i < list->Count && !found; ++i)
            if (list->At<RCharSet>(i)->id == id) {
                found = list->At<RCharSet>(i);
                foundAt = i;
            }
        if (!found && !noFallback) {
            for (int i = 0; i < list->Count && !found; ++i)
                if (list->At<RCharSet>(i)->id == CHARSET_ANSI)
                    found = list->At<RCharSet>(i);
            if (!found && list->Count > 0)
                found = list->At<RCharSet>(0);
        }
    }
    // Only exact matches are remembered: a remembered fallback would answer
    // a later caller that refuses fallback with the wrong set.
    if (cacheable && foundAt >= 0) {
        sCacheFilled[id].store(0, std::memory_order_release);
        sCache[id].store(found, std::memory_order_relaxed);
        sCacheFilled[id].store(foundAt + 1, std::memory_order_release);
    }
    return found;
}

void FreeCharSetCache()
{
    using namespace RCharSetImpl;
    for (int i = 0; i < kCacheSize; ++i) {
        sCacheFilled[i].store(0, std::memory_order_release);
        sCache[i].store(nullptr, std::memory_order_relaxed);
    }
}

void AppendDefaultCharSets(RList *list)
{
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
    static const Row rows[] = {
        {CHARSET_ASCII, "&ASCII", "Windows-1252", "ASCII", 0, 0, 1},
        {CHARSET_ANSI, "ASCII+A&NSI", "Windows-1252", "ANSI", 0, 1, 0},
        {CHARSET_OEM, "ASCII+&OEM", "CP437", "OEM", 0, 0, 0},
        {CHARSET_EBCDIC, "&EBCDIC", "EBCDIC 037", "EBC", 0, 0, 1},
        {CHARSET_UNICODE, "&Unicode", "UTF-16", "UNI", 0, 1, 0},
        {CHARSET_UTF8, "UTF-&8", "UTF-8", "UTF8", 0, 1, 0},
        {CHARSET_MAC, "&Macintosh", "macintosh", "MAC", 0, 0, 0},
        {CHARSET_ARABIC, "&Arabic (Windows)", "Windows-1256", "ARA", 1, 0, 0},
        {CHARSET_ARABIC_ISO, "Arabic (&ISO)", "ISO-8859-6", "ARA-I", 1, 0, 0},
        {CHARSET_BALTIC, "&Baltic (Windows)", "Windows-1257", "BAL", 1, 0, 0},
        {CHARSET_BALTIC_ISO, "Ba&ltic (ISO)", "ISO-8859-13", "BAL-I", 1, 0, 0},
        {CHARSET_CHINESE_S, "Chinese (Si&mplified)", "GB18030", "CH-S", 1, 0, 0},
        {CHARSET_CHINESE_T, "&Chinese (Traditional)", "Big5", "CH-T", 1, 0, 0},
        {CHARSET_CYRILLIC, "Cy&rillic (Windows)", "Windows-1251", "CYR", 1, 0, 0},
        {CHARSET_CYRILLIC_KOI8R, "Cyrillic (K&OI8-R)", "KOI8-R", "CYR-R", 1, 0, 0},
        {CHARSET_CYRILLIC_KOI8U, "Cyrillic (KOI&8-U)", "KOI8-U", "CYR-U", 1, 0, 0},
        {CHARSET_CYRILLIC_ISO, "C&yrillic (ISO)", "ISO-8859-5", "CYR-I", 1, 0, 0},
        {CHARSET_EASTEUROPE, "&Eastern Europe (Windows)", "Windows-1250", "EUR", 1, 0, 0},
        {CHARSET_EASTEUROPE_ISO, "Eastern Euro&pe (ISO)", "ISO-8859-2", "EUR-I", 1, 0, 0},
        {CHARSET_GREEK, "&Greek (Windows)", "Windows-1253", "GRE", 1, 0, 0},
        {CHARSET_GREEK_ISO, "Greek (I&SO)", "ISO-8859-7", "GRE-I", 1, 0, 0},
        {CHARSET_HEBREW, "&Hebrew (Windows)", "Windows-1255", "HEB", 1, 0, 0},
        {CHARSET_HEBREW_ISO, "Hebre&w (ISO)", "ISO-8859-8", "HEB-I", 1, 0, 0},
        {CHARSET_JAPANESE, "&Japanese (Shift_JIS)", "Shift_JIS", "JAP", 1, 0, 0},
        {CHARSET_JAPANESE_EUCJP, "Japa&nese (EUC-JP)", "EUC-JP", "JAP-E", 1, 0, 0},
        {CHARSET_KOREAN_J, "&Korean", "EUC-KR", "KOR", 1, 0, 0},
        {CHARSET_THAI, "&Thai", "TIS-620", "THAI", 1, 0, 0},
        {CHARSET_TURKISH, "T&urkish (Windows)", "Windows-1254", "TURK", 1, 0, 0},
        {CHARSET_TURKISH_ISO, "Turkish (IS&O)", "ISO-8859-9", "TURK-I", 1, 0, 0},
        {CHARSET_VIETNAMESE, "&Vietnamese", "Windows-1258", "VIET", 1, 0, 0},
    };
    for (const Row &r : rows)
        list->Append(new RCharSet(r.id, QString::fromLatin1(r.name), QString::fromLatin1(r.enc),
                                  QString::fromLatin1(r.status), r.kind, r.top, r.l128));
}
