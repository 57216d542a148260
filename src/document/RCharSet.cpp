/*
 * Implements the character sets of the settings list. Each RCharSet converts between bytes and
 * Unicode either through a codec chosen by its encoding name or, when usesTable is set, through a
 * 256-entry custom table that can be loaded from or saved to a text file. Table mode lazily builds
 * a forward byte-to-code array and a reverse code-to-byte array under m_buildMutex; any table edit
 * drops both so the next conversion rebuilds them. Codecs and the regex encoding are also created
 * on first use and cached in atomics. GetCharSet finds sets by id in the configuration list, with
 * a small lock-free cache rechecked against the list on every hit.
 */
#include "document/RCharSet.h"

#include "base/containers/RList.h"
#include "base/files/RAtomicFile.h"
#include "base/files/RFileUtils.h"
#include "base/streams/RStream.h"
#include "base/text/RCharSetIds.h"
#include "base/text/RTextUtils.h"
#include "base/text/RTypedValue.h"
#include "config/RConfig.h"
#include "document/RCodecs.h"

#include <algorithm>
#include <cstring>
#include <oniguruma.h>

namespace RCharSetImpl {

// The sets the settings make are character sets of this library wherever
// it is linked in.
const bool kFactoryInstalled = [] {
    // Runs during static initialisation, so RCharSetRecord::Factory yields RCharSet objects from
    // then on.
    RCharSetRecord::Factory = []() -> RCharSetRecord * { return new RCharSet; };
    return true;
}();

// Cache of GetCharSet for ids 0..32: the set and its index in the list plus
// one (0: not cached). An entry is used only while the list still holds that
// set at that index, so a replaced list never hands out a freed record.
constexpr int kCacheSize = 33;
std::atomic<RCharSet *> sCache[kCacheSize];
std::atomic<int> sCacheFilled[kCacheSize];

} // namespace RCharSetImpl

// ---- construction

RCharSet::RCharSet(int32_t id_, const QString &name_, const QString &encoding_,
                   const QString &status_, int32_t kind_, int32_t keepOnTop_, int32_t limit128_)
    : RCharSetRecord(id_, name_, encoding_, status_, kind_, keepOnTop_, limit128_)
{}

RCharSet::~RCharSet()
{
    DropDerivedTables();
}

RCharSet *RCharSet::Clone() const
{
    auto *c = new RCharSet;
    CopyInto(*c);
    return c;
}

void RCharSet::ForgetDerived()
{
    // A null slot 0 makes GetCodec create codecs again, and a null regex encoding makes
    // GetRegexEncoding look it up again.
    m_codecs[0] = nullptr;
    m_codecs[1] = nullptr;
    m_regexEncoding = nullptr;
    DropDerivedTables();
}

// ---- custom table

int RCharSet::SetTableEntry(int byte, int32_t value)
{
    // Allocated on first write with every entry -1, which GetCharCode treats as unset and falls
    // back to the codec for.
    if (!table) {
        table = new int32_t[256];
        std::fill(table, table + 256, -1);
    }
    // An out-of-range byte writes nothing, yet the table is still allocated and usesTable
    // recomputed.
    if (byte >= 0 && byte <= 255)
        table[byte] = value;
    // Only custom sets convert through the table; dropping the derived arrays makes the next
    // conversion rebuild from it.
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

void RCharSet::DropDerivedTables()
{
    std::lock_guard<std::mutex> lock(m_buildMutex);
    // A null m_forward is what makes ToUnicode and FromUnicode call BuildTables again.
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
    // One byte decoded alone through slot 0: a single unit or a surrogate pair gives a code;
    // anything else gives -1.
    if (s.size() == 1)
        return s.at(0).unicode();
    if (s.size() == 2 && s.at(0).isHighSurrogate() && s.at(1).isLowSurrogate())
        return int32_t(QChar::surrogateToUcs4(s.at(0), s.at(1)));
    return -1;
}

int RCharSet::SaveTable(const QString &path)
{
    // Only single-byte fixed-width sets have a 256-entry table.
    if (fixedWidth != 1 || unitSize != 1)
        return R_FAIL;
    // Replaced whole, so a failure keeps the old file.
    RAtomicFile file(path);
    file.SetFollowTargetLink(true);
    if (!file.Open())
        return R_OPEN_FAILED;
    QByteArray text;
    // Writes 16 lines of 16 comma-terminated hex values, each line ended with CR LF; a byte with
    // no code is written as -1 cast to unsigned.
    for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c)
            text += QString::asprintf("0x%04X,", uint32_t(GetCharCode(r * 16 + c))).toLatin1();
        text += "\r\n";
    }
    // A write or commit failure is also reported as R_OPEN_FAILED.
    if (!file.Write(text) || !file.Commit())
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
    while (ReadTextLine(line, int(sizeof line), f)) {
        char *save = nullptr;
        for (char *tok = strtok_r(line, " \t,\n\r", &save); tok;
             tok = strtok_r(nullptr, " \t,\n\r", &save)) {
            int error = 0;
            int64_t v;
            // A U+ prefix marks hex; other tokens go to the decimal parser, and tokens that fail
            // to parse take no slot.
            if (tok[0] == 'U' && tok[1] == '+')
                v = ParseIntegerText(tok + 2, DISPLAY_FORMAT_HEX, &error, false, false, nullptr);
            else
                v = ParseIntegerText(tok, DISPLAY_FORMAT_DECIMAL, &error, true, false, nullptr);
            if (error != 0)
                continue;
            // Only the first 256 values are stored, but n counts every valid one, so a return
            // above 256 means the file held more.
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
    // UTF-16 and UTF-32 need a codec per byte order: slot 1 big-endian, slot 0 little-endian.
    // Other encodings share one codec, with Windows-1252 when the name is unknown.
    if (encoding == QLatin1String("UTF-16") || encoding == QLatin1String("UTF-32")) {
        QByteArray e = encoding.toLatin1();
        m_codecs[1] = FindCodec(e + "BE");
        // Slot 0 is stored last in both branches because GetCodec tests only slot 0; once it is
        // seen set, slot 1 is set too.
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
    // Any slot other than 1 means slot 0.
    return m_codecs[slot == 1 ? 1 : 0].load();
}

void RCharSet::BuildTables()
{
    // Codes first: GetCharCode may look up the codec, outside the lock.
    int32_t codes[256];
    for (int b = 0; b < 256; ++b)
        codes[b] = GetCharCode(b);
    std::lock_guard<std::mutex> lock(m_buildMutex);
    // Another thread may have built the tables while codes were computed outside the lock; its
    // tables are kept.
    if (m_forward.load())
        return;
    // m is the largest code below 0xFFFD, so the reverse array covers codes 0 to m; a maximum of
    // 0x3A0 gives length 0x3A1, and a set with no code above 0 gets 257 entries.
    int32_t m = 0;
    for (int b = 0; b < 256; ++b)
        if (codes[b] < 0xFFFD && codes[b] > m)
            m = codes[b];
    int32_t length = m == 0 ? 257 : m + 1;
    auto *reverse = new uint16_t[size_t(length)];
    std::fill(reverse, reverse + length, uint16_t(0xFFFF));
    // Unmapped codes stay 0xFFFF; when two bytes share a code, the higher byte wins because it is
    // written last.
    for (int b = 0; b < 256; ++b)
        if (codes[b] >= 0 && codes[b] < length)
            reverse[codes[b]] = uint16_t(b);
    auto *forward = new int32_t[256];
    std::memcpy(forward, codes, sizeof codes);
    delete[] m_reverse;
    m_reverse = reverse;
    m_reverseLength = length;
    // forward is stored last, after the reverse array and its length, because conversions test
    // m_forward alone.
    m_forward.store(forward);
}

QString RCharSet::ToUnicode(int slot, const char *bytes, int length,
                            QTextCodec::ConverterState *state)
{
    // Table mode ignores slot and state: each byte becomes one unit, and a code of -1 becomes
    // 0xFFFF after the mask.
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
        // Units with no byte become a null byte when the caller asks for invalid-to-null,
        // otherwise '?'.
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
    // buffer needs room for 3 bytes; returns the count written, 0 when the set has no BOM.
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
    // UTF-16 is answered per call because its byte order varies; other names are looked up once
    // and cached.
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
    // The first row matching the name or its alternative name wins; unlisted names get ISO-8859-1.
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

// ---- lookup

RCharSet *GetCharSet(int id, bool noFallback)
{
    using namespace RCharSetImpl;
    bool cacheable = id >= 0 && id < kCacheSize;
    const RList *list = gConfig ? &gConfig->CharSets : nullptr;
    if (cacheable && list) {
        // A hit needs the list slot to still hold the same pointer with the same id: id 5 found at
        // index 3 was stored as filled 4, giving slot 3.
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
        // Fallback order is the CHARSET_ANSI set, then the first in the list; with noFallback a
        // missing id gives null, as does an empty or absent list.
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
        // The index is zeroed while the pointer is replaced and set with release afterwards,
        // matching the acquire load in the lookup above.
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
        // Index cleared before the pointer, the same order GetCharSet uses.
        sCacheFilled[i].store(0, std::memory_order_release);
        sCache[i].store(nullptr, std::memory_order_relaxed);
    }
}
