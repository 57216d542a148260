/*
 * Turns a byte range of a document into text in one of several formats: hex, decimal or binary
 * rows; C, Java or Python source arrays; Intel hex; Motorola S-records; Base64; and uuencoding.
 * Export checks the request with Validate and caps the row length for record formats. It then
 * reads the range in large chunks and cuts each chunk into rows, which a RowWriter renders. The
 * writer must be driven as Header, then Row calls in address order, then End, and it carries the
 * output address between calls. ExportFile builds the request from loose arguments and picks the
 * editor-row path for editor renderings. It writes through a file output that is committed only on
 * success.
 */
#include "io/RExport.h"

#include "base/containers/RListInt.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "document/RDocumentView.h"
#include "document/RFile.h"
#include "io/RExportRowSource.h"
#include "io/RIoStreams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace RExportImpl {

// Two digits per byte value, upper and lower case.
struct HexPairs
{
    // Entry 2*v holds the two hex digits of byte v, so a single two-byte copy writes one byte.
    char upper[512];
    char lower[512];
    HexPairs()
    {
        static const char u[] = "0123456789ABCDEF";
        static const char l[] = "0123456789abcdef";
        for (int i = 0; i < 256; ++i) {
            upper[2 * i] = u[i >> 4];
            upper[2 * i + 1] = u[i & 15];
            lower[2 * i] = l[i >> 4];
            lower[2 * i + 1] = l[i & 15];
        }
    }
};

// Built once on first use and shared by every writer.
const HexPairs &Hex()
{
    static const HexPairs table;
    return table;
}

// Base64 characters for every 12-bit value, two per entry.
struct Base64Pairs
{
    // A 12-bit value v maps to alphabet[v >> 6] followed by alphabet[v & 63], so three input bytes
    // need only two lookups.
    char pairs[4096 * 2];
    Base64Pairs()
    {
        static const char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 4096; ++i) {
            pairs[2 * i] = a[i >> 6];
            pairs[2 * i + 1] = a[i & 63];
        }
    }
};

const Base64Pairs &Base64()
{
    static const Base64Pairs table;
    return table;
}

const char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A uuencoded six-bit value is written as that value plus 32, except that zero is written as a
// backquote rather than a space.
inline char UuChar(int v)
{
    return v == 0 ? '`' : char(0x20 + v);
}

inline char *PutHex(char *p, const char *table, unsigned v)
{
    // Only the low byte of v is written.
    std::memcpy(p, table + 2 * (v & 0xFF), 2);
    return p + 2;
}

inline char *PutHex16(char *p, unsigned v)
{
    const char *t = Hex().upper;
    // High byte first, the order in which the record formats write addresses.
    p = PutHex(p, t, v >> 8);
    return PutHex(p, t, v);
}

// Rows of a record type hold at most what their count byte can say.
int RowCap(int type, bool word)
{
    // The cap keeps the record's count byte within 255. Intel counts only the data, while an
    // S-record also counts its 2, 3 or 4 address bytes and the checksum, so S19 rows hold at most
    // 252 bytes.
    int cap;
    switch (type) {
    case EXPORT_INTEL8:
    case EXPORT_INTEL16:
    case EXPORT_INTEL32:
        cap = 255;
        break;
    case EXPORT_S19:
        cap = 255 - 3;
        break;
    case EXPORT_S28:
        cap = 255 - 4;
        break;
    case EXPORT_S37:
        cap = 255 - 5;
        break;
    default:
        // Formats without a count byte have no row limit.
        return 0x7FFFFFFF;
    }
    // With word addresses a row must hold an even number of bytes, so 255 becomes 254.
    return word ? cap & ~1 : cap;
}

bool IsRecordType(int type)
{
    // Treats every type from EXPORT_INTEL8 through EXPORT_S37 as a record format.
    return type >= EXPORT_INTEL8 && type <= EXPORT_S37;
}

// Writes the header, rows and end record of one export.
class RowWriter
{
public:
    // m_address counts output units: bytes, or 16-bit words when word is set. In word mode the
    // caller has already halved the start address.
    RowWriter(const RExportRequest &r, RTextOutput &out, bool word, Rint64 address)
        : m_r(r), m_out(out), m_word(word), m_address(address)
    {}

    void Header();
    void Row(const uint8_t *d, int n, bool last);
    void End();

private:
    void HexText(const uint8_t *d, int n);
    void DecText(const uint8_t *d, int n);
    void BinaryText(const uint8_t *d, int n);
    void SourceRow(const uint8_t *d, int n, bool last);
    void PythonRow(const uint8_t *d, int n, bool last);
    void IntelRow(const uint8_t *d, int n);
    void IntelData(unsigned offset, const uint8_t *d, int n);
    void IntelExtended(int kind, unsigned value);
    void SRecord(const uint8_t *d, int n);
    void Base64Row(const uint8_t *d, int n);
    void UuRow(const uint8_t *d, int n);
    // Units(n) is how far n bytes move the address. Validate keeps rows, start and size even in
    // word mode, so no byte is lost by the halving.
    Rint64 Units(int bytes) const { return m_word ? bytes / 2 : bytes; }

    const RExportRequest &m_r;
    RTextOutput &m_out;
    bool m_word;
    Rint64 m_address;
    // Start of the current Intel segment or linear window. Data records carry m_address - m_base
    // as their offset.
    Rint64 m_base = 0;
    // Set by Header when the whole range fits in one row, so the Python output becomes a single
    // bytes literal with no join list.
    bool m_pythonSingle = false;
    // Lets End know whether any row was written.
    bool m_anyRow = false;
};

void RowWriter::Header()
{
    char line[512];
    switch (m_r.type) {
    case EXPORT_CCODE:
    case EXPORT_JAVACODE: {
        static const char dashes[] =
            "//------------------------------------------------------------\n";
        m_out.Put(dashes);
        m_out.Put("//-----------       Created with Orvo Editor        -----------\n");
        // The web address centred between the dashes of a 62-column line.
        static const char web[] = "www.orvoeditor.com";
        // The 62-column line loses 8 columns to the leading comment marks and dashes and 6 to the
        // trailing dashes, leaving 48. An 18-character address therefore gets 15 spaces on each
        // side.
        const int inner = 62 - 8 - 6;
        const int len = int(sizeof(web) - 1);
        const int left = (inner - len) / 2;
        std::snprintf(line, sizeof line, "//------%*s%s%*s------\n", left, "", web,
                      inner - len - left, "");
        m_out.Put(line);
        m_out.Put("//\n");
        m_out.Put("// File    : ");
        m_out.Put(m_r.documentName.toLocal8Bit());
        m_out.Put("\n");
        std::snprintf(line, sizeof line, "// Address : %lld (0x%llX)\n", (long long)m_r.address,
                      (unsigned long long)m_r.address);
        m_out.Put(line);
        std::snprintf(line, sizeof line, "// Size    : %lld (0x%llX)\n", (long long)m_r.size,
                      (unsigned long long)m_r.size);
        m_out.Put(line);
        m_out.Put(dashes);
        // C declares the exact size, while Java leaves the array length to the initializer.
        if (m_r.type == EXPORT_CCODE)
            std::snprintf(line, sizeof line, "unsigned char hexData[%d] = {\n", int(m_r.size));
        else
            std::snprintf(line, sizeof line, "byte hexData[] = {\n");
        m_out.Put(line);
        break;
    }
    case EXPORT_PYTHONCODE:
        std::snprintf(line, sizeof line,
                      "# Copy as Python - from Orvo Editor - byte count: %lld (0x%llX)\n",
                      (long long)m_r.size, (unsigned long long)m_r.size);
        m_out.Put(line);
        m_pythonSingle = m_r.size <= m_r.bytesPerRow;
        m_out.Put(m_pythonSingle ? "buffer = " : "buffer = b''.join([\n");
        break;
    case EXPORT_INTEL16:
        // Intel 16-bit output starts with a segment record, where segment = address >> 4. For
        // example, 0x12345 gives segment 0x1234 and base 0x12340, leaving offset 5 for the first
        // data record.
        IntelExtended(2, unsigned(m_address >> 4));
        m_base = m_address & ~Rint64(0xF);
        break;
    case EXPORT_INTEL32:
        // Intel 32-bit output starts with the upper 16 address bits. For example, 0x12345 gives
        // 0x0001 and base 0x10000, leaving offset 0x2345.
        IntelExtended(4, unsigned(m_address >> 16));
        m_base = m_address & ~Rint64(0xFFFF);
        break;
    case EXPORT_S19:
    case EXPORT_S28:
    case EXPORT_S37:
        // The same fixed header record is written for all three S-record widths.
        m_out.Put("S00600004844521B\n");
        break;
    case EXPORT_UUENCODE:
        // The begin line carries mode 644 and the name returned by ExtractFileName, not the full
        // document name.
        m_out.Put("begin 644 ");
        m_out.Put(ExtractFileName(m_r.documentName).toLocal8Bit());
        m_out.Put("\n");
        break;
    default:
        break;
    }
}

void RowWriter::Row(const uint8_t *d, int n, bool last)
{
    // Once any row exists, closing the Python buffer is left to the last row rather than to End.
    m_anyRow = true;
    switch (m_r.type) {
    case EXPORT_HEXTEXT:
        HexText(d, n);
        break;
    case EXPORT_DECTEXT:
        DecText(d, n);
        break;
    case EXPORT_BINARYTEXT:
        BinaryText(d, n);
        break;
    case EXPORT_CCODE:
    case EXPORT_JAVACODE:
        SourceRow(d, n, last);
        break;
    case EXPORT_PYTHONCODE:
        PythonRow(d, n, last);
        break;
    case EXPORT_INTEL8:
    case EXPORT_INTEL16:
    case EXPORT_INTEL32:
        IntelRow(d, n);
        return; // advances the address itself
    case EXPORT_S19:
    case EXPORT_S28:
    case EXPORT_S37:
        SRecord(d, n);
        break;
    case EXPORT_BASE64:
        Base64Row(d, n);
        break;
    case EXPORT_UUENCODE:
        UuRow(d, n);
        break;
    default:
        break;
    }
    // Every format except Intel advances the address by the row's units after writing it.
    m_address += Units(n);
}

void RowWriter::End()
{
    switch (m_r.type) {
    case EXPORT_CCODE:
    case EXPORT_JAVACODE:
        m_out.Put("};\n");
        break;
    case EXPORT_PYTHONCODE:
        // An empty range still makes a valid assignment.
        if (!m_anyRow)
            m_out.Put(m_pythonSingle ? "b''\n" : "])\n");
        break;
    case EXPORT_INTEL8:
    case EXPORT_INTEL16:
    case EXPORT_INTEL32:
        // The Intel end-of-file record, shared by all three Intel widths.
        m_out.Put(":00000001FF\n");
        break;
    case EXPORT_S19:
        // Each S-record width has its own fixed termination record.
        m_out.Put("S9030000FC\n");
        break;
    case EXPORT_S28:
        m_out.Put("S804000000FB\n");
        break;
    case EXPORT_S37:
        m_out.Put("S70500000000FA\n");
        break;
    case EXPORT_UUENCODE:
        // A line holding only a backquote, which is a count of 0, ends the data before the closing
        // keyword.
        m_out.Put("`\nend\n");
        break;
    default:
        break;
    }
}

void RowWriter::HexText(const uint8_t *d, int n)
{
    const char *t = m_r.hexLowercase ? Hex().lower : Hex().upper;
    // At most three characters per byte, plus one line feed.
    char *p = m_out.Reserve(size_t(n) * 3 + 1);
    if (m_r.hexSpaces) {
        for (int i = 0; i < n; ++i) {
            p = PutHex(p, t, d[i]);
            *p++ = ' ';
        }
        if (n > 0)
            --p; // the last byte of a row never gets a space
    } else {
        for (int i = 0; i < n; ++i)
            p = PutHex(p, t, d[i]);
    }
    if (m_r.hexLinefeeds)
        *p++ = '\n';
    m_out.Commit(p);
}

void RowWriter::DecText(const uint8_t *d, int n)
{
    // Four characters per byte: three digit columns and a separator, which is a line feed after
    // the row's last byte.
    char *p = m_out.Reserve(size_t(n) * 4);
    for (int i = 0; i < n; ++i) {
        // "%-3d" for 0..255: the digits, padded with spaces to three columns.
        unsigned v = d[i];
        char c0 = ' ', c1 = ' ', c2 = ' ';
        if (v >= 100) {
            c0 = char('0' + v / 100);
            c1 = char('0' + v / 10 % 10);
            c2 = char('0' + v % 10);
        } else if (v >= 10) {
            c0 = char('0' + v / 10);
            c1 = char('0' + v % 10);
        } else {
            c0 = char('0' + v);
        }
        p[0] = c0;
        p[1] = c1;
        p[2] = c2;
        p[3] = i == n - 1 ? '\n' : ' ';
        p += 4;
    }
    m_out.Commit(p);
}

void RowWriter::BinaryText(const uint8_t *d, int n)
{
    // Eight binary digits per byte, most significant first, plus a separator; the row's last
    // separator is a line feed.
    char *p = m_out.Reserve(size_t(n) * 9);
    for (int i = 0; i < n; ++i) {
        for (int b = 7; b >= 0; --b)
            *p++ = char('0' + ((d[i] >> b) & 1));
        *p++ = i == n - 1 ? '\n' : ' ';
    }
    m_out.Commit(p);
}

void RowWriter::SourceRow(const uint8_t *d, int n, bool last)
{
    const bool java = m_r.type == EXPORT_JAVACODE;
    const char *t = Hex().upper;
    // Each byte takes at most the 12 characters of "(byte)0xHH, ", plus room for the four-space
    // indent and the two-character ending.
    char *p = m_out.Reserve(size_t(n) * 14 + 8);
    std::memcpy(p, "    ", 4);
    p += 4;
    for (int i = 0; i < n; ++i) {
        if (java) {
            std::memcpy(p, "(byte)", 6);
            p += 6;
        }
        *p++ = '0';
        *p++ = 'x';
        p = PutHex(p, t, d[i]);
        // Commas go between the bytes of a row. The row's end also gets a comma unless it is the
        // last row, so the array has no trailing comma.
        if (i < n - 1) {
            *p++ = ',';
            *p++ = ' ';
        }
    }
    *p++ = last ? ' ' : ',';
    *p++ = '\n';
    m_out.Commit(p);
}

void RowWriter::PythonRow(const uint8_t *d, int n, bool last)
{
    const char *t = Hex().upper;
    // Four characters per byte for \xHH, and 12 covers the indent, the b' prefix and the longest
    // ending.
    char *p = m_out.Reserve(size_t(n) * 4 + 12);
    if (!m_pythonSingle) {
        std::memcpy(p, "    ", 4);
        p += 4;
    }
    *p++ = 'b';
    *p++ = '\'';
    for (int i = 0; i < n; ++i) {
        *p++ = '\\';
        *p++ = 'x';
        p = PutHex(p, t, d[i]);
    }
    // A single-row buffer just ends the literal. In a list, the last row closes the join call and
    // every other row ends with a separator comma.
    const char *tail = m_pythonSingle ? "'\n" : last ? "'])\n" : "',\n";
    size_t len = std::strlen(tail);
    std::memcpy(p, tail, len);
    m_out.Commit(p + len);
}

void RowWriter::IntelExtended(int kind, unsigned value)
{
    // Extended records carry 16 bits, so any higher bits are dropped.
    value &= 0xFFFF;
    char *p = m_out.Reserve(32);
    std::memcpy(p, kind == 2 ? ":02000002" : ":02000004", 9);
    p = PutHex16(p + 9, value);
    // The checksum is the two's complement of the low byte of the record's byte sum: count 2, the
    // type and the two value bytes. Example: type 4 with value 1 sums to 7 and gets checksum 0xF9.
    unsigned sum = 2 + unsigned(kind) + (value >> 8) + (value & 0xFF);
    p = PutHex(p, Hex().upper, (0x100 - (sum & 0xFF)) & 0xFF);
    *p++ = '\n';
    m_out.Commit(p);
}

void RowWriter::IntelData(unsigned offset, const uint8_t *d, int n)
{
    const char *t = Hex().upper;
    // Data records hold only the low 16 bits of the address; the extended records supply the rest.
    offset &= 0xFFFF;
    char *p = m_out.Reserve(size_t(n) * 2 + 16);
    *p++ = ':';
    p = PutHex(p, t, unsigned(n));
    p = PutHex16(p, offset);
    *p++ = '0';
    *p++ = '0';
    // Record type 00 adds nothing to the sum, so the checksum covers only count, offset and data.
    unsigned sum = unsigned(n) + (offset >> 8) + (offset & 0xFF);
    for (int i = 0; i < n; ++i) {
        sum += d[i];
        p = PutHex(p, t, d[i]);
    }
    p = PutHex(p, t, (0x100 - (sum & 0xFF)) & 0xFF);
    *p++ = '\n';
    m_out.Commit(p);
}

void RowWriter::IntelRow(const uint8_t *d, int n)
{
    // Intel 8-bit has no extended records, and Validate keeps its whole range below 0x10000.
    if (m_r.type == EXPORT_INTEL8) {
        IntelData(unsigned(m_address), d, n);
        m_address += Units(n);
        return;
    }
    if (m_r.type == EXPORT_INTEL32) {
        // A new linear record is written only when a row starts outside the current 64 KiB window.
        // It moves the base to the window that contains the row's start.
        if (m_address - m_base > 0xFFFF) {
            IntelExtended(4, unsigned(m_address >> 16));
            m_base = m_address & ~Rint64(0xFFFF);
        }
        IntelData(unsigned(m_address), d, n);
        m_address += Units(n);
        return;
    }
    // Segment addresses wrap inside their 64 KiB: a row that runs past the
    // end of its segment is split there and continues under a new segment.
    while (n > 0) {
        if (m_address - m_base >= 0x10000) {
            IntelExtended(2, unsigned(m_address >> 4));
            m_base = m_address & ~Rint64(0xF);
        }
        // Example: address 0xFFF8 with base 0 and a 16-byte row leaves room for 8 bytes. Those go
        // at offset 0xFFF8. Then a segment record for 0x1000 is written, and the other 8 bytes go
        // at offset 0.
        Rint64 offset = m_address - m_base;
        Rint64 room = 0x10000 - offset;
        Rint64 units = std::min<Rint64>(Units(n), room);
        int bytes = int(m_word ? units * 2 : units);
        IntelData(unsigned(offset), d, bytes);
        m_address += units;
        d += bytes;
        n -= bytes;
    }
}

void RowWriter::SRecord(const uint8_t *d, int n)
{
    const char *t = Hex().upper;
    // S19 uses 2 address bytes, S28 uses 3 and S37 uses 4. The record type digit after 'S' is
    // addrBytes - 1.
    const int addrBytes = m_r.type == EXPORT_S19 ? 2 : m_r.type == EXPORT_S28 ? 3 : 4;
    // The count covers the address, the data and the checksum byte, so 16 data bytes in S19 give
    // 19 (0x13).
    const unsigned count = unsigned(n + addrBytes + 1);
    char *p = m_out.Reserve(size_t(n) * 2 + 24);
    *p++ = 'S';
    *p++ = char('0' + addrBytes - 1);
    p = PutHex(p, t, count);
    unsigned sum = count;
    // Address bytes go out most significant first, truncated to the record's width.
    for (int i = addrBytes - 1; i >= 0; --i) {
        unsigned b = unsigned((m_address >> (8 * i)) & 0xFF);
        sum += b;
        p = PutHex(p, t, b);
    }
    for (int i = 0; i < n; ++i) {
        sum += d[i];
        p = PutHex(p, t, d[i]);
    }
    // The S-record checksum is the one's complement of the low byte of the sum of count, address
    // and data.
    p = PutHex(p, t, ~sum & 0xFF);
    *p++ = '\n';
    m_out.Commit(p);
}

void RowWriter::Base64Row(const uint8_t *d, int n)
{
    const char *pairs = Base64().pairs;
    // Four characters for each started group of three bytes, plus the line feed.
    char *p = m_out.Reserve(size_t(n + 2) / 3 * 4 + 1);
    int i = 0;
    // Each full group of three bytes takes two 12-bit lookups. Example: 0x4D 0x61 0x6E splits into
    // 0x4D6 and 0x16E, which are written as TW and Fu.
    for (; i + 3 <= n; i += 3) {
        unsigned v = unsigned(d[i]) << 16 | unsigned(d[i + 1]) << 8 | d[i + 2];
        std::memcpy(p, pairs + 2 * (v >> 12), 2);
        std::memcpy(p + 2, pairs + 2 * (v & 0xFFF), 2);
        p += 4;
    }
    // A trailing partial group is padded with = signs. Two bytes give three characters and one =;
    // one byte gives two characters and two.
    if (n - i == 2) {
        unsigned v = unsigned(d[i]) << 16 | unsigned(d[i + 1]) << 8;
        p[0] = kBase64Alphabet[v >> 18];
        p[1] = kBase64Alphabet[(v >> 12) & 63];
        p[2] = kBase64Alphabet[(v >> 6) & 63];
        p[3] = '=';
        p += 4;
    } else if (n - i == 1) {
        unsigned v = unsigned(d[i]) << 16;
        p[0] = kBase64Alphabet[v >> 18];
        p[1] = kBase64Alphabet[(v >> 12) & 63];
        p[2] = '=';
        p[3] = '=';
        p += 4;
    }
    *p++ = '\n';
    m_out.Commit(p);
}

void RowWriter::UuRow(const uint8_t *d, int n)
{
    // The length character, then four characters per group of three bytes, then a line feed.
    char *p = m_out.Reserve(size_t(n + 2) / 3 * 4 + 2);
    *p++ = UuChar(n);
    for (int i = 0; i < n; i += 3) {
        unsigned c = d[i];
        // Missing bytes of a short final group are encoded as zero. The row's length character
        // states how many bytes are real.
        unsigned b = i + 1 < n ? d[i + 1] : 0;
        unsigned a = i + 2 < n ? d[i + 2] : 0;
        p[0] = UuChar(int(c >> 2));
        p[1] = UuChar(int(((c << 4) & 0x3F) | (b >> 4)));
        p[2] = UuChar(int(((b << 2) & 0x3F) | (a >> 6)));
        p[3] = UuChar(int(a & 0x3F));
        p += 4;
    }
    *p++ = '\n';
    m_out.Commit(p);
}

} // namespace RExportImpl

using namespace RExportImpl;

RExport::RExport() = default;

RExport::~RExport()
{
    // RExport owns colorTable and deletes it when destroyed.
    delete colorTable;
    colorTable = nullptr;
}

Rint64 RExport::AddressLimit(int type)
{
    // Exclusive upper bounds on the end address, in output units. The limits are 64 KiB for Intel
    // 8-bit and S19, 1 MiB for segmented Intel 16-bit, 16 MiB for S28, and 4 GiB for Intel 32-bit
    // and S37. Formats without addresses get 0.
    switch (type) {
    case EXPORT_INTEL8:
    case EXPORT_S19:
        return 0x10000;
    case EXPORT_INTEL16:
        return 0x100000;
    case EXPORT_S28:
        return 0x1000000;
    case EXPORT_INTEL32:
    case EXPORT_S37:
        return Rint64(0x100000000LL);
    default:
        return 0;
    }
}

QString RExport::FilterText(int type)
{
    static const char *const texts[] = {
        "Hex Text (*.txt)",
        "Decimal Text (*.txt)",
        "Binary Text (*.txt)",
        "C Code (*.cpp;*.c)",
        "Java Code (*.java)",
        "Python Code (*.py)",
        "Intel 8-Bit Hex Code (*.hex)",
        "Intel 16-Bit Hex Code (*.hex)",
        "Intel 32-Bit Hex Code (*.hex)",
        "Motorola S19 Records (*.s19)",
        "Motorola S28 Records (*.s28)",
        "Motorola S37 Records (*.s37)",
        "Hex Editor Areas (*.txt)",
        "Web Page (HTML) (*.html;*.htm)",
        "Rich Text Format (RTF) (*.rtf)",
        "Base64 (*.b64)",
        "Uuencoding (*.uue;*.uu)",
    };
    // The array is indexed by type directly, so entry k is the text for type value k.
    if (type < 0 || type > EXPORT_UUENCODE)
        return QString();
    return QString::fromLatin1(texts[type]);
}

int RExport::Validate(const RExportRequest &r)
{
    if (r.type < EXPORT_HEXTEXT || r.type > EXPORT_UUENCODE)
        return R_UNKNOWN_FORMAT;
    // The editor-row renderings need the editor view, which engines lack.
    if (r.type >= EXPORT_HEX_EDITOR_AREAS && r.type <= EXPORT_RTF)
        return R_FAIL;
    // A script can pass anything; without a positive row length the rows
    // would never advance.
    if (r.bytesPerRow < 1 || r.start < 0 || r.size < 0)
        return R_FAIL;
    // Word mode requires an even row, start and size, and after halving the limit is checked in
    // words. Example: Intel 8-bit from address 0x8000 with 0x10000 bytes becomes 0x4000 plus
    // 0x8000 words, ending at 0xC000, which is inside 0x10000.
    Rint64 address = r.address, size = r.size;
    if (IsRecordType(r.type) && r.wordAddresses) {
        if (r.bytesPerRow % 2 != 0)
            return R_ODD_ROW_FOR_SHORTS;
        // Halving would drop or shift a byte.
        if (r.start % 2 != 0 || r.size % 2 != 0)
            return R_FAIL;
        address /= 2;
        size /= 2;
    }
    if (IsRecordType(r.type) && address + size > AddressLimit(r.type))
        return R_OUTPUT_TOO_LARGE;
    if (r.type == EXPORT_BASE64 || r.type == EXPORT_UUENCODE) {
        // Rows must be whole groups of three bytes, so that only the final row pads. Uuencode rows
        // must also stay under 64 bytes so the length fits in one six-bit character.
        if (r.bytesPerRow % 3 != 0)
            return R_ROW_NOT_MULTIPLE_OF_3;
        if (r.type == EXPORT_UUENCODE && r.bytesPerRow >= 64)
            return R_ROW_TOO_LONG_FOR_UUENCODE;
    }
    // Zero means the request can be exported.
    return 0;
}

int RExport::Export(const RExportRequest &request, RIoByteReader &reader, RTextOutput &out)
{
    int v = Validate(request);
    if (v != 0)
        return v;
    const bool word = IsRecordType(request.type) && request.wordAddresses;
    RExportRequest r = request;
    // Record formats get their row length capped by RowCap; for the other formats the cap is the
    // largest int.
    r.bytesPerRow = std::min(r.bytesPerRow, RowCap(r.type, word));
    // In word mode the start address is counted in 16-bit units, matching the halving in Validate.
    const Rint64 address = word ? r.address / 2 : r.address;

    RowWriter writer(r, out, word, address);
    writer.Header();

    if (r.showProgress)
        ShowStatusMessage(QStringLiteral("Exporting file... (press Esc to cancel)"));
    // Progress is tracked only on a thread that has a progress object, and only then can the user
    // cancel.
    RProgress *progress = RProgress::GetForThread() ? RProgress::Begin(r.size) : nullptr;

    // Rows are cut from large reads; a row never spans two reads.
    const Rint64 bpr = r.bytesPerRow;
    // The largest whole number of rows within 256 KiB, but at least one row. Example: 16-byte rows
    // give 262144 bytes, and 100000-byte rows give 200000.
    const Rint64 chunk = bpr * std::max<Rint64>(1, (Rint64(256) << 10) / bpr);
    // The buffer is never larger than the range itself plus the 16 spare bytes, which reads never
    // fill.
    std::vector<uint8_t> buffer(size_t(std::min(chunk, std::max<Rint64>(r.size, 1))) + 16);
    const Rint64 end = r.start + r.size;
    Rint64 pos = r.start;
    int result = 0;
    while (pos < end) {
        Rint64 take = std::min<Rint64>(Rint64(buffer.size()) - 16, end - pos);
        // Every read longer than one row is cut back to whole rows, so the only partial row is the
        // range's last. Example: 1000 bytes in 16-byte rows are read as 992 bytes (62 rows), then
        // 8 bytes that form the final row.
        if (take > bpr)
            take -= take % bpr;
        Rint64 got = reader.Read(pos, take, buffer.data());
        // A short read stops the export with R_WRITE_FAILED, and the end record is not written.
        if (got != take) {
            result = R_WRITE_FAILED;
            break;
        }
        for (Rint64 off = 0; off < take; off += bpr) {
            int n = int(std::min(bpr, take - off));
            // The last flag is true only for the row that reaches the end of the range.
            writer.Row(buffer.data() + off, n, pos + off + n == end);
        }
        pos += take;
        if (progress) {
            progress->Update(take);
            if (progress->IsCancelled()) {
                result = R_TOOL_CANCELLED;
                break;
            }
        }
    }
    // A cancelled or failed export gets no closing record.
    if (result == 0)
        writer.End();
    if (progress)
        progress->End();
    // Even a complete export fails if the output cannot be flushed, but an earlier error keeps its
    // own code.
    if (!out.Flush() && result == 0)
        result = R_WRITE_FAILED;
    return result;
}

int RExport::ExportToBuffer(const RExportRequest &request, RIoByteReader &reader, QByteArray &text)
{
    RMemoryTextOutput out;
    int r = Export(request, reader, out);
    // The text is handed back even when Export failed, holding whatever was written before the
    // failure.
    text = out.Text();
    return r;
}

int RExport::ExportFile(int type, const QString &fileName, RFile *file, RDocumentView *page,
                        Rint64 address, Rint64 start, Rint64 size, int bytesPerRow,
                        int wordAddresses, int hexSpaces, int hexLinefeeds, int hexLowercase,
                        int showProgress)
{
    RExportRequest r;
    r.type = type;
    r.address = address;
    r.start = start;
    r.size = size;
    r.bytesPerRow = bytesPerRow;
    r.wordAddresses = wordAddresses;
    r.hexSpaces = hexSpaces;
    r.hexLinefeeds = hexLinefeeds;
    r.hexLowercase = hexLowercase;
    r.showProgress = showProgress;
    if (!file)
        return R_FAIL;
    r.documentName = file->Name();
    // Never promise more bytes than the document holds.
    if (r.start >= 0 && r.size > 0 && r.start + r.size > file->Size())
        r.size = std::max<Rint64>(0, file->Size() - r.start);
    const bool rowType = type >= EXPORT_HEX_EDITOR_AREAS && type <= EXPORT_RTF;
    // The rows are the page's: only a page showing this document has them.
    RExportRowSource *rows = rowType ? dynamic_cast<RExportRowSource *>(page) : nullptr;
    if (rows && rows->ExportRowDocument() != file)
        rows = nullptr;
    // Editor-row renderings bypass Validate, which rejects them, and get only the basic row and
    // range checks. If the page cannot supply rows, Validate runs and returns R_FAIL for those
    // types.
    int v = rows ? (bytesPerRow < 1 || r.start < 0 || r.size < 0 ? int(R_FAIL) : 0) : Validate(r);
    if (v != 0)
        return v;
    // On any export error the output is abandoned rather than committed, and a failed commit
    // reports R_WRITE_FAILED.
    RSafeFileOutput out;
    if (!out.Open(fileName))
        return R_FAIL;
    RIoDocumentReader reader(file);
    int result = rows ? ExportRows(r, *rows, out) : Export(r, reader, out);
    if (result != 0) {
        out.Abandon();
        return result;
    }
    return out.Commit() == 0 ? 0 : R_WRITE_FAILED;
}
