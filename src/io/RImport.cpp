/*
 * Turns text encodings of binary data (hex, decimal and binary text, brace-delimited source
 * arrays, Intel Hex, Motorola S-records, Base64 and UUencode) back into bytes, and guesses which
 * encoding a file uses. ImportFile reads lines through LineReader, strips comments, and lets
 * DecodeLine pick a per-format decoder that fills a byte buffer; RunWriter then merges those bytes
 * into the target, padding any gaps with the fill byte. The decoders keep member state across
 * lines: a waiting hex digit, partial bits, brace and block-comment flags, the Intel address base,
 * the line number, and the first bad lines. Reset clears that state, and both ImportFile and
 * DetectFormat call it first.
 */
#include "io/RImport.h"

#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "io/RIoStreams.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RImportImpl {

// Value of a hexadecimal digit, -1 for anything else; and of a Base64
// character (with the alternative alphabets' "*", "[", "-" and "]").
struct CharTables
{
    // Digit values for 0-9, A-F and a-f, with -1 for every other byte.
    int8_t hex[256];
    int8_t base64[256];
    CharTables()
    {
        std::memset(hex, -1, sizeof hex);
        std::memset(base64, -1, sizeof base64);
        for (int i = 0; i < 10; ++i)
            hex['0' + i] = int8_t(i);
        for (int i = 0; i < 6; ++i) {
            hex['A' + i] = int8_t(10 + i);
            hex['a' + i] = int8_t(10 + i);
        }
        for (int i = 0; i < 26; ++i) {
            base64['A' + i] = int8_t(i);
            base64['a' + i] = int8_t(26 + i);
        }
        for (int i = 0; i < 10; ++i)
            base64['0' + i] = int8_t(52 + i);
        // Besides "+" and "/", the characters "*", "[" (62) and "-", "]" (63) decode the same way.
        base64['+'] = base64['*'] = base64['['] = 62;
        base64['/'] = base64['-'] = base64[']'] = 63;
    }
};

// The tables are a function-local static, built once on first use.
const CharTables &Tables()
{
    static const CharTables t;
    return t;
}

// A hex pair at col, -1 when it is missing or not two hex digits.
inline int HexPair(const CharTables &t, const char *line, int length, int col)
{
    // Both characters must lie within length, so a pair that is cut at the line end gives -1.
    if (col < 0 || col + 1 >= length)
        return -1;
    int h = t.hex[uint8_t(line[col])], l = t.hex[uint8_t(line[col + 1])];
    // Valid digits are 0 to 15, so OR-ing them is negative only when either one is -1. "3F" gives
    // 0x3F.
    return (h | l) < 0 ? -1 : (h << 4 | l);
}

inline bool StartsWithNoCase(const char *line, int length, const char *word)
{
    // Only the line is lower-cased, so word must be given in lower case.
    int n = int(std::strlen(word));
    if (length < n)
        return false;
    for (int i = 0; i < n; ++i)
        if (std::tolower(uint8_t(line[i])) != word[i])
            return false;
    return true;
}

// Reads a file in large blocks and hands out lines of at most
// RImport::LineLimit characters (a longer line comes in pieces).
class LineReader
{
public:
    explicit LineReader(int fd) : m_fd(fd), m_buffer(size_t(1) << 20) {}

    // The next line without its line end, inside the reader's buffer (the
    // caller may change it in place). false at end of file or on an error.
    bool Next(char **line, int *length, bool *hadLineFeed)
    {
        // Refills when less than a full line plus its feed remains unread, so the search below
        // sees a whole line whenever the file holds one.
        const size_t want = RImport::LineLimit + 1;
        if (m_len - m_pos < want && !m_eof)
            Fill();
        if (m_pos >= m_len)
            return false;
        char *start = m_buffer.data() + m_pos;
        size_t avail = m_len - m_pos;
        size_t scan = std::min(avail, want);
        // Searching LineLimit + 1 bytes finds a feed that directly follows a line of exactly
        // LineLimit characters.
        char *lf = static_cast<char *>(std::memchr(start, '\n', scan));
        size_t n;
        bool hadLf = false;
        if (lf) {
            n = size_t(lf - start);
            m_pos += n + 1;
            m_consumed += Rint64(n + 1);
            hadLf = true;
        } else {
            // This is either a LineLimit piece of a longer line or the file's last line without a
            // feed.
            n = std::min(avail, size_t(RImport::LineLimit));
            m_pos += n;
            m_consumed += Rint64(n);
        }
        // A trailing CR is removed and counts as a line end even without a following LF.
        if (n > 0 && start[n - 1] == '\r') {
            --n;
            hadLf = true;
        }
        *line = start;
        *length = int(n);
        *hadLineFeed = hadLf;
        return true;
    }
    // Consumed counts the bytes handed out, feeds included; ImportFile reports progress from it.
    Rint64 Consumed() const { return m_consumed; }

private:
    void Fill()
    {
        // Moves the unread tail to the front so the free space sits after it.
        if (m_pos > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_pos, m_len - m_pos);
            m_len -= m_pos;
            m_pos = 0;
        }
        while (m_len < m_buffer.size()) {
            // A read interrupted by a signal is retried. Any other error is treated as end of
            // file, so reading simply stops there.
            ssize_t r = ::read(m_fd, m_buffer.data() + m_len, m_buffer.size() - m_len);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                m_eof = true;
                break;
            }
            m_len += size_t(r);
        }
    }

    int m_fd;
    std::vector<char> m_buffer;
    size_t m_pos = 0;
    size_t m_len = 0;
    bool m_eof = false;
    Rint64 m_consumed = 0;
};

// Collects decoded bytes into contiguous runs and writes them to the target.
// Positions below the first one written are not stored until the end: with
// the starting-address option they are never needed.
class RunWriter
{
public:
    // Target offsets are positions minus m_base, the lowest position seen so far. For example,
    // data first seen at 0x1000 goes to offset 0. If a later record starts at 0x800, the current
    // run is written, 0x800 fill bytes are inserted at the front and m_base becomes 0x800.
    RunWriter(RImportTarget &target, int fill) : m_target(target), m_fill(fill) {}

    bool Write(Rint64 pos, const uint8_t *d, int n)
    {
        if (n <= 0)
            return true;
        if (!m_any) {
            m_any = true;
            m_base = pos;
            m_runStart = pos;
            m_run.assign(d, d + n);
            return true;
        }
        // A run only grows with bytes that directly follow it and only up to 1 MiB. Data that is
        // out of order or overlapping flushes the run first.
        if (pos == m_runStart + Rint64(m_run.size()) && m_run.size() + size_t(n) <= kRunLimit) {
            m_run.insert(m_run.end(), d, d + n);
            return true;
        }
        if (!Flush())
            return false;
        if (pos < m_base) {
            // Fill bytes are only inserted to shift existing content, that is, when the target
            // already holds data.
            if (m_target.Size() > 0 && !m_target.Insert(0, m_base - pos, nullptr, m_fill))
                return false;
            m_base = pos;
        }
        m_runStart = pos;
        m_run.assign(d, d + n);
        return true;
    }

    bool Flush()
    {
        if (m_run.empty())
            return true;
        // A gap past the target's end is padded with fill. Then the part that falls inside the
        // existing content is overwritten and the rest is inserted, so later records win over
        // earlier ones. For example, size 100 with p 90 and 20 bytes overwrites 10 bytes and
        // inserts 10 at 100.
        Rint64 p = m_runStart - m_base;
        Rint64 n = Rint64(m_run.size());
        Rint64 size = m_target.Size();
        if (p > size) {
            if (!m_target.Insert(size, p - size, nullptr, m_fill))
                return false;
            size = p;
        }
        Rint64 over = std::min(n, size - p);
        if (over > 0 && !m_target.Overwrite(p, over, m_run.data()))
            return false;
        if (n > over && !m_target.Insert(p + over, n - over, m_run.data() + over, m_fill))
            return false;
        m_run.clear();
        return true;
    }

    // Writes the run and puts the bytes below the lowest position in place:
    // as the starting address, or as fill bytes.
    bool Finish(bool asStartAddress)
    {
        if (!Flush())
            return false;
        // Nothing lies below a base of 0 or less. Otherwise the base either becomes the document's
        // start address or is inserted as fill: a base of 0x1000 without the option puts 4096 fill
        // bytes in front, so offsets equal the record addresses.
        if (!m_any || m_base <= 0)
            return true;
        if (asStartAddress)
            return m_target.SetStartAddress(m_base);
        return m_target.Insert(0, m_base, nullptr, m_fill);
    }

private:
    static constexpr size_t kRunLimit = size_t(1) << 20;
    RImportTarget &m_target;
    int m_fill;
    bool m_any = false;
    Rint64 m_base = 0;
    Rint64 m_runStart = 0;
    std::vector<uint8_t> m_run;
};

int OpenForReading(const QString &fileName)
{
    // The name is converted with QFile::encodeName, and the descriptor is closed on exec.
    return ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
}

} // namespace RImportImpl

using namespace RImportImpl;

// Without a configuration the defaults stand. A default byte outside 0 to 255 becomes 0.
RImportOptions RImportOptions::FromSettings()
{
    RImportOptions o;
    if (!gConfig)
        return o;
    // Read as the options dialog checks it: decimal, 0 to 255.
    const int64_t b = gConfig->GetImportByte();
    o.defaultByte = b >= 0 && b <= 255 ? int(b) : 0;
    o.intelWords = gConfig->IntelHexAddressMode;
    o.motorolaWords = gConfig->MotorolaHexAddressMode;
    o.intelStartAddress = gConfig->IntelStartingAddress;
    o.motorolaStartAddress = gConfig->MotorolaStartingAddress;
    return o;
}

RImport::RImport() : m_options(RImportOptions::FromSettings()) {}

RImport::RImport(const RImportOptions &options) : m_options(options) {}

// Clears every piece of per-file decoder state, so a new import or detection starts from a clean
// slate.
void RImport::Reset()
{
    inBlockComment = 0;
    firstInvalidTextLine = 0;
    firstBadChecksumLine = 0;
    firstBadLengthLine = 0;
    insideBraces = 0;
    addressBase = 0;
    lineNumber = 0;
    m_waitingDigit = -1;
    m_bitCount = 0;
    m_bitValue = 0;
}

int RImport::ReadLine(FILE *stream, char *buffer, int type, bool *hadLineFeed, int *length)
{
    *hadLineFeed = false;
    if (!stream || !std::fgets(buffer, LineLimit + 1, stream))
        return R_FAIL;
    int n = int(std::strlen(buffer));
    if (n > 0 && buffer[n - 1] == '\n') {
        buffer[--n] = 0;
        *hadLineFeed = true;
    } else if (n == LineLimit) {
        // A line feed right after a full piece still belongs to it.
        int c = std::fgetc(stream);
        // Consumes a feed that follows a full piece, so the next call does not return an empty
        // line.
        if (c == '\n')
            *hadLineFeed = true;
        else if (c != EOF)
            std::ungetc(c, stream);
    }
    if (n > 0 && buffer[n - 1] == '\r') {
        buffer[--n] = 0;
        *hadLineFeed = true;
    }
    if (type != IMPORT_BASE64 && type != IMPORT_UUENCODE) {
        n = RemoveComments(buffer, n);
        buffer[n] = 0;
    }
    if (length)
        *length = n;
    return 0;
}

QString RImport::FilterText(int type)
{
    static const char *const texts[] = {
        "Hex Text (*.txt)",       "Decimal Text (*.txt)",
        "Binary Text (*.txt)",    "Source Code (*.cpp;*.c;*.java)",
        "Intel Hex Code (*.hex)", "Motorola S-Records (*.s19;*.s28;*.s37)",
        "Base64 (*.b64)",         "Uuencoding (*.uue;*.uu)",
    };
    // The texts are indexed by type, so their order follows the IMPORT_ values from IMPORT_HEXTEXT
    // to IMPORT_UUENCODE.
    if (type < IMPORT_HEXTEXT || type > IMPORT_UUENCODE)
        return QString();
    return QString::fromLatin1(texts[type]);
}

QString RImport::AllTypesFilterText()
{
    return QStringLiteral("All Supported Import Types "
                          "(*.txt;*.c;*.cpp;*.java;*.hex;*.s19;*.s28;*.s37;*.b64;*.uue;*.uu)");
}

int RImport::RemoveComments(char *line, int length)
{
    int out = 0, i = 0;
    while (i < length) {
        if (inBlockComment) {
            int j = i;
            while (j + 1 < length && !(line[j] == '*' && line[j + 1] == '/'))
                ++j;
            if (j + 1 >= length)
                break;
            inBlockComment = 0;
            i = j + 2;
            continue;
        }
        if (line[i] == '/' && i + 1 < length) {
            if (line[i + 1] == '/')
                break;
            if (line[i + 1] == '*') {
                inBlockComment = 1;
                i += 2;
                continue;
            }
        }
        line[out++] = line[i++];
    }
    return out;
}

// Digits pair up across the whole line, carried in m_waitingDigit: "123" gives 0x12 and leaves 3
// waiting. A lone digit before a separator becomes a byte of its own, so "A 1B" gives 0x0A and
// 0x1B. In "0x1F" the zero is dropped and 1F gives 0x1F.
int RImport::DecodeHexText(const char *line, int length, uint8_t *out)
{
    const CharTables &t = Tables();
    int n = 0;
    for (int i = 0; i < length; ++i) {
        const char c = line[i];
        int v = t.hex[uint8_t(c)];
        if (v >= 0) {
            if (m_waitingDigit >= 0) {
                out[n++] = uint8_t(m_waitingDigit << 4 | v);
                m_waitingDigit = -1;
            } else {
                m_waitingDigit = v;
            }
            continue;
        }
        if (m_waitingDigit >= 0) {
            // "0x" prefixes vanish: the x drops the zero before it.
            if (c != 'x' && c != 'X')
                out[n++] = uint8_t(m_waitingDigit);
            m_waitingDigit = -1;
        }
        // The explicit zero test is needed because strchr finds the string's terminator when
        // searching for 0.
        if (c == 0 || !std::strchr(" ,0xX\thH\n\r", c))
            MarkInvalid();
    }
    return n;
}

int RImport::DecodeDecimalText(const char *line, int length, uint8_t *out)
{
    int n = 0, i = 0;
    char token[256];
    while (i < length) {
        // Tokens are split on whitespace only. The NUL test is needed here too, because strchr
        // would otherwise match the terminator.
        while (i < length && std::strchr(" \t\n\r", line[i]) && line[i] != 0)
            ++i;
        int s = i;
        while (i < length && !(line[i] != 0 && std::strchr(" \t\n\r", line[i])))
            ++i;
        if (i == s)
            break;
        int len = std::min(i - s, int(sizeof token) - 1);
        std::memcpy(token, line + s, size_t(len));
        token[len] = 0;
        int err = 0;
        int64_t v = ParseIntegerText(token, DISPLAY_FORMAT_DECIMAL, &err, true, false, nullptr);
        // The length check rejects tokens with an embedded NUL and tokens cut to 255 characters. A
        // rejected token gives no byte.
        if (err < 0 || int(std::strlen(token)) != i - s) {
            MarkInvalid();
            continue;
        }
        // Only the low eight bits are kept, so 300 becomes 44.
        out[n++] = uint8_t(v & 0xFF);
    }
    return n;
}

// Bits are taken most significant first, and commas and blanks may fall anywhere: "0100 0001" and
// "0100,0001" both give 0x41. A partial byte carries across pieces, and ImportFile discards it at
// a line end.
int RImport::DecodeBinaryText(const char *line, int length, uint8_t *out)
{
    int n = 0;
    for (int i = 0; i < length; ++i) {
        const char c = line[i];
        if (c == '0' || c == '1') {
            m_bitValue = (m_bitValue << 1) | (c - '0');
            if (++m_bitCount == 8) {
                out[n++] = uint8_t(m_bitValue);
                m_bitValue = 0;
                m_bitCount = 0;
            }
        } else if (c == 0 || !std::strchr(" ,\t\n\r", c)) {
            MarkInvalid();
        }
    }
    return n;
}

bool RImport::ParseSourceToken(const char *token, int length, uint8_t *value)
{
    // A cast such as "(byte)" in front of a Java literal.
    if (length > 0 && token[0] == '(') {
        // The cast is stripped only when at least one letter or blank lies between the
        // parentheses, as in "(byte)200".
        int k = 1;
        while (k < length && (std::isalpha(uint8_t(token[k])) || token[k] == ' '))
            ++k;
        if (k < length && token[k] == ')' && k > 1) {
            token += k + 1;
            length -= k + 1;
        }
    }
    if (length <= 0 || length > 255)
        return false;
    char buf[256];
    std::memcpy(buf, token, size_t(length));
    buf[length] = 0;
    // A NUL inside the token makes strlen shorter than length, which rejects it.
    if (int(std::strlen(buf)) != length)
        return false;
    int err = 0;
    int64_t v = ParseIntegerText(buf, DISPLAY_FORMAT_DECIMAL, &err, false, false, nullptr);
    if (err < 0)
        return false;
    *value = uint8_t(v & 0xFF);
    return true;
}

// Everything up to the first "{" is skipped once; insideBraces keeps the decoder inside the array
// on later lines. Tokens are split on commas, blanks and tabs. A "}" alone or inside a token sets
// stop after that token, and ImportFile then ends the import after this line. For example, "{ 1,
// 2}" gives 1 and 2 and then stops.
int RImport::DecodeSourceCode(const char *line, int length, uint8_t *out, bool *stop)
{
    int i = 0;
    if (!insideBraces) {
        while (i < length && line[i] != '{')
            ++i;
        if (i >= length)
            return 0;
        insideBraces = 1;
        ++i;
    }
    int n = 0;
    auto isSep = [](char c) { return c == ',' || c == ' ' || c == '\t'; };
    while (i < length) {
        while (i < length && isSep(line[i]))
            ++i;
        int s = i;
        while (i < length && !isSep(line[i]))
            ++i;
        if (i == s)
            break;
        if (line[s] == '}') {
            *stop = true;
            break;
        }
        int e = s;
        while (e < i && line[e] != '}')
            ++e;
        if (e < i)
            *stop = true;
        uint8_t v = 0;
        if (ParseSourceToken(line + s, e - s, &v))
            out[n++] = v;
        else
            MarkInvalid();
        if (*stop)
            break;
    }
    return n;
}

// Reads hex pairs from countColumn until a character that is not alphanumeric. A bad pair counts
// as 0xFF and marks the line invalid. Intel needs the sum of all pairs to be 0 modulo 256;
// S-records need 0xFF, since their checksum is the one's complement of the other bytes' sum. For
// example, ":00000001FF" sums to 0x100, so it is valid.
void RImport::VerifyChecksum(const char *line, int length, int countColumn, bool intel)
{
    const CharTables &t = Tables();
    int i = countColumn;
    auto next = [&]() {
        int v = HexPair(t, line, length, i);
        if (v < 0) {
            v = 0xFF;
            MarkInvalid();
        }
        i += 2;
        return v;
    };
    int prev = next();
    unsigned sum = 0;
    while (i < length && std::isalnum(uint8_t(line[i]))) {
        sum += unsigned(prev);
        prev = next();
    }
    unsigned total = (sum + unsigned(prev)) & 0xFF;
    if (total != (intel ? 0u : 0xFFu))
        firstBadChecksumLine = lineNumber;
}

// Fields sit at fixed columns: the count at 1, the address at 3 to 6, the type at 7 and the data
// from 9. Type 1 ends the import. Types 2 and 4 set the address base (times 16 or 65536), and
// other types are skipped. Checksums are only checked until the first bad line is found.
RImport::Decoded RImport::DecodeIntelHex(const char *line, int length, uint8_t *out)
{
    const CharTables &t = Tables();
    Decoded d;
    if (length < 1 || line[0] != ':') {
        MarkInvalid();
        return d;
    }
    if (firstBadChecksumLine == 0)
        VerifyChecksum(line, length, 1, true);
    int type = HexPair(t, line, length, 7);
    if (type < 0) {
        MarkInvalid();
        return d;
    }
    switch (type) {
    case 0: {
        int count = HexPair(t, line, length, 1);
        int hi = HexPair(t, line, length, 3), lo = HexPair(t, line, length, 5);
        if (count < 0 || hi < 0 || lo < 0) {
            MarkInvalid();
            return d;
        }
        // Word addresses double both the offset and the base. For example, type 4 with 0001 and
        // then data at 0010 gives position 0x10010.
        Rint64 offset = hi << 8 | lo;
        if (m_options.intelWords)
            offset *= 2;
        d.position = offset + addressBase;
        for (int k = 0; k < count; ++k) {
            int v = HexPair(t, line, length, 9 + 2 * k);
            // The count comes from the record, not the line length, so each missing data pair
            // reads as 0xFF and marks the line invalid.
            if (v < 0) {
                v = 0xFF;
                MarkInvalid();
            }
            out[k] = uint8_t(v);
        }
        d.count = count;
        return d;
    }
    case 1:
        d.stop = true;
        return d;
    case 2:
    case 4: {
        int hi = HexPair(t, line, length, 9), lo = HexPair(t, line, length, 11);
        if (hi < 0 || lo < 0) {
            MarkInvalid();
            return d;
        }
        Rint64 v = hi << 8 | lo;
        Rint64 factor = type == 2 ? 16 : 65536;
        addressBase = v * factor * (m_options.intelWords ? 2 : 1);
        return d;
    }
    default:
        return d;
    }
}

// S1, S2 and S3 carry 2, 3 and 4 address bytes ('1' + 1 gives 2). Positions are absolute, with no
// base. Other record types are only checked for their checksum.
RImport::Decoded RImport::DecodeMotorola(const char *line, int length, uint8_t *out)
{
    const CharTables &t = Tables();
    Decoded d;
    if (length < 1 || line[0] != 'S') {
        MarkInvalid();
        return d;
    }
    if (firstBadChecksumLine == 0)
        VerifyChecksum(line, length, 2, false);
    if (length < 2 || line[1] < '1' || line[1] > '3')
        return d; // headers, counts and end records carry no data
    const int addrBytes = line[1] - '0' + 1;
    int count = HexPair(t, line, length, 2);
    Rint64 address = 0;
    bool ok = count >= 0;
    for (int k = 0; ok && k < addrBytes; ++k) {
        int v = HexPair(t, line, length, 4 + 2 * k);
        ok = v >= 0;
        address = address << 8 | v;
    }
    // The count includes the address and checksum bytes: an S1 record with count 0x13 holds 19 - 2
    // - 1 = 16 data bytes.
    int data = count - addrBytes - 1;
    if (!ok || data < 0) {
        MarkInvalid();
        return d;
    }
    if (m_options.motorolaWords)
        address *= 2;
    d.position = address;
    const int first = 4 + 2 * addrBytes;
    for (int k = 0; k < data; ++k) {
        int v = HexPair(t, line, length, first + 2 * k);
        if (v < 0) {
            v = 0xFF;
            MarkInvalid();
        }
        out[k] = uint8_t(v);
    }
    d.count = data;
    return d;
}

// Each line decodes on its own, so a group split across lines is not joined. Whole groups of four
// valid characters take the fast path. The rest goes one character at a time: "=" ends a group,
// and invalid characters decode as 0 and mark the line invalid. For example, "TWE=" leaves the
// fast path at "=" and yields the two bytes "Ma".
int RImport::DecodeBase64(const char *line, int length, uint8_t *out)
{
    const CharTables &t = Tables();
    int n = 0, k = 0;
    int vals[4] = {0, 0, 0, 0};
    int i = 0;
    // Whole clean groups first, the common case.
    while (i + 4 <= length) {
        int a = t.base64[uint8_t(line[i])], b = t.base64[uint8_t(line[i + 1])],
            c = t.base64[uint8_t(line[i + 2])], e = t.base64[uint8_t(line[i + 3])];
        if ((a | b | c | e) < 0)
            break;
        unsigned v = unsigned(a) << 18 | unsigned(b) << 12 | unsigned(c) << 6 | unsigned(e);
        out[n] = uint8_t(v >> 16);
        out[n + 1] = uint8_t(v >> 8);
        out[n + 2] = uint8_t(v);
        n += 3;
        i += 4;
    }
    for (; i < length; ++i) {
        const char ch = line[i];
        if (ch == '=') {
            if (k == 2) {
                out[n++] = uint8_t(vals[0] << 2 | vals[1] >> 4);
            } else if (k == 3) {
                out[n++] = uint8_t(vals[0] << 2 | vals[1] >> 4);
                out[n++] = uint8_t((vals[1] & 15) << 4 | vals[2] >> 2);
            }
            k = 0;
            continue;
        }
        int v = t.base64[uint8_t(ch)];
        if (v < 0) {
            v = 0;
            MarkInvalid();
        }
        vals[k++] = v;
        if (k == 4) {
            out[n++] = uint8_t(vals[0] << 2 | vals[1] >> 4);
            out[n++] = uint8_t((vals[1] & 15) << 4 | vals[2] >> 2);
            out[n++] = uint8_t((vals[2] & 3) << 6 | vals[3]);
            k = 0;
        }
    }
    // A group left without padding still yields its whole bytes but marks a bad length. ImportFile
    // forgives that mark when it falls on the final line.
    if (k > 0) {
        if (k >= 2)
            out[n++] = uint8_t(vals[0] << 2 | vals[1] >> 4);
        if (k == 3)
            out[n++] = uint8_t((vals[1] & 15) << 4 | vals[2] >> 2);
        MarkBadLength();
    }
    return n;
}

// The first character gives the row's length (0 to 63, with "`" meaning 0), and the data is read
// in groups of four from index 1, each character worth (c - 0x20) & 0x3F. length must be at least
// 1, which ImportFile ensures. A single blank or "`" line is the end row and yields nothing.
int RImport::DecodeUuencode(const char *line, int length, uint8_t *out)
{
    auto lengthOf = [](char c) {
        uint8_t u = uint8_t(c);
        return u == '`' ? 0 : (u >= 0x20 && u <= 0x5F) ? u - 0x20 : -1;
    };
    const int declared = lengthOf(line[0]);
    if (length == 1 && (line[0] == ' ' || line[0] == '`'))
        return 0;
    // "begin" and "end" lines are skipped unless they have exactly a data row's length: "E"
    // declares 37, and 1 + 13 * 4 = 53 characters.
    if (StartsWithNoCase(line, length, "begin") || StartsWithNoCase(line, length, "end")) {
        // Only a line that is exactly a data row of its declared length is
        // taken as data; "E" declares 37 bytes, so such a row may start "END".
        bool dataRow = declared > 0 && length == 1 + (declared + 2) / 3 * 4;
        if (!dataRow)
            return 0;
    }
    if (declared < 0)
        MarkInvalid();
    auto value = [this](char c) {
        uint8_t u = uint8_t(c);
        if (u >= 0x20 && u <= 0x60)
            return (u - 0x20) & 0x3F;
        MarkInvalid();
        return 0;
    };
    int n = 0, i = 1;
    for (; i + 4 <= length; i += 4) {
        int a = value(line[i]), b = value(line[i + 1]), c = value(line[i + 2]),
            d = value(line[i + 3]);
        out[n++] = uint8_t(a << 2 | b >> 4);
        out[n++] = uint8_t((b & 15) << 4 | c >> 2);
        out[n++] = uint8_t((c & 3) << 6 | d);
    }
    int rest = length - i;
    if (rest > 0) {
        int a = value(line[i]);
        int b = rest > 1 ? value(line[i + 1]) : 0;
        int c = rest > 2 ? value(line[i + 2]) : 0;
        if (rest >= 2)
            out[n++] = uint8_t(a << 2 | b >> 4);
        if (rest == 3)
            out[n++] = uint8_t((b & 15) << 4 | c >> 2);
        MarkBadLength();
    }
    // The padding bytes of the last group are dropped by cutting to the declared length. An
    // invalid length character leaves the output uncut.
    if (declared >= 0 && n > declared)
        n = declared;
    return n;
}

// The text formats only set count. The record formats also set the position and the stop flag, and
// source code can set stop. An unknown type yields an empty result.
RImport::Decoded RImport::DecodeLine(int type, char *line, int length, uint8_t *out)
{
    Decoded d;
    switch (type) {
    case IMPORT_HEXTEXT:
        d.count = DecodeHexText(line, length, out);
        break;
    case IMPORT_DECTEXT:
        d.count = DecodeDecimalText(line, length, out);
        break;
    case IMPORT_BINARYTEXT:
        d.count = DecodeBinaryText(line, length, out);
        break;
    case IMPORT_SOURCECODE:
        d.count = DecodeSourceCode(line, length, out, &d.stop);
        break;
    case IMPORT_INTEL:
        d = DecodeIntelHex(line, length, out);
        break;
    case IMPORT_MOTOROLA:
        d = DecodeMotorola(line, length, out);
        break;
    case IMPORT_BASE64:
        d.count = DecodeBase64(line, length, out);
        break;
    case IMPORT_UUENCODE:
        d.count = DecodeUuencode(line, length, out);
        break;
    default:
        break;
    }
    return d;
}

int RImport::ImportFile(int type, const QString &fileName, RFile *target)
{
    if (!target)
        return R_FAIL;
    RDocumentImportTarget t(target);
    return ImportFile(type, fileName, t);
}

int RImport::ImportFile(int type, const QString &fileName, RImportTarget &target)
{
    Reset();
    if (type < IMPORT_HEXTEXT || type > IMPORT_UUENCODE)
        return R_UNKNOWN_FORMAT;
    int fd = OpenForReading(fileName);
    if (fd < 0)
        return R_FAIL;
    struct stat st;
    // A failed fstat leaves the progress total at 0.
    Rint64 fileLength = fstat(fd, &st) == 0 ? Rint64(st.st_size) : 0;

    ShowStatusMessage(QStringLiteral("Importing file... (press Esc to cancel)"));
    // Progress is only shown when the thread already has a progress object.
    RProgress *progress = RProgress::GetForThread() ? RProgress::Begin(fileLength) : nullptr;

    const bool records = type == IMPORT_INTEL || type == IMPORT_MOTOROLA;
    const bool stripComments = type != IMPORT_BASE64 && type != IMPORT_UUENCODE;
    RunWriter writer(target, m_options.defaultByte);
    LineReader reader(fd);
    std::vector<uint8_t> decoded(BufferSize + 16);
    Rint64 position = 0, total = 0, reported = 0;
    bool cancelled = false, failed = false;
    char *line = nullptr;
    int length = 0;
    bool hadLf = false;

    // A lone digit at a line end or at the file end becomes a byte of its value, so "A" gives
    // 0x0A.
    auto flushWaitingDigit = [&]() {
        if (m_waitingDigit >= 0) {
            uint8_t b = uint8_t(m_waitingDigit);
            if (!writer.Write(position, &b, 1))
                failed = true;
            ++position;
            ++total;
        }
        m_waitingDigit = -1;
    };

    while (!failed && reader.Next(&line, &length, &hadLf)) {
        ++lineNumber;
        if (stripComments)
            length = RemoveComments(line, length);
        Decoded d;
        if (length > 0) {
            d = DecodeLine(type, line, length, decoded.data());
            // Records jump to their own position, while the text formats simply continue after the
            // previous bytes.
            if (records && d.position >= 0)
                position = d.position;
            if (d.count > 0) {
                if (!writer.Write(position, decoded.data(), d.count)) {
                    failed = true;
                    break;
                }
                total += d.count;
                position += d.count;
            }
        }
        // Every 100 lines, progress is reported and cancelling is checked.
        if (progress && lineNumber % 100 == 0) {
            progress->Update(reader.Consumed() - reported);
            reported = reader.Consumed();
            if (progress->IsCancelled()) {
                cancelled = true;
                break;
            }
        }
        // Only a real line end flushes the waiting digit and the partial bits. A piece cut at
        // LineLimit keeps them, so a long line decodes as one line.
        if (hadLf) {
            flushWaitingDigit();
            // A byte's bits never continue on the next line.
            if (m_bitCount != 0)
                MarkInvalid();
            m_bitCount = 0;
            m_bitValue = 0;
        }
        if (d.stop)
            break;
    }
    // On cancel or failure the waiting digit is dropped.
    if (!cancelled && !failed)
        flushWaitingDigit();
    if (firstBadLengthLine == lineNumber)
        firstBadLengthLine = 0;
    if (progress)
        progress->End();

    const bool asStart = (type == IMPORT_INTEL && m_options.intelStartAddress) ||
                         (type == IMPORT_MOTOROLA && m_options.motorolaStartAddress);
    // Finish also runs after a cancel or failure, so the bytes decoded so far are still written
    // out.
    if (!writer.Finish(asStart))
        failed = true;
    ::close(fd);

    if (failed)
        return R_FAIL;
    if (cancelled)
        return R_TOOL_CANCELLED;
    if (total <= 0)
        return R_NO_DATA;
    if (firstInvalidTextLine)
        return firstInvalidTextLine;
    if (firstBadLengthLine)
        return 20000000 + firstBadLengthLine;
    if (firstBadChecksumLine)
        return 10000000 + firstBadChecksumLine;
    return 0;
}

// Looks at up to 100 lines, empty ones included, after removing comments. The first line that
// matches decides, and -1 means no match. The order matters: binary and decimal text also consist
// only of hex digits, so they are tested before hex.
int RImport::DetectFormat(const QString &fileName)
{
    Reset();
    int fd = OpenForReading(fileName);
    if (fd < 0)
        return -1;
    const CharTables &t = Tables();
    LineReader reader(fd);
    char *line = nullptr;
    int length = 0;
    bool hadLf = false;
    int result = -1;
    for (int count = 0; count < 100 && result < 0 && reader.Next(&line, &length, &hadLf); ++count) {
        length = RemoveComments(line, length);
        if (length == 0)
            continue;
        auto all = [&](int from, auto pred) {
            for (int i = from; i < length; ++i)
                if (!pred(i, uint8_t(line[i])))
                    return false;
            return true;
        };
        auto isDigit = [](uint8_t c) { return c >= '0' && c <= '9'; };
        auto isHex = [&](uint8_t c) { return t.hex[c] >= 0; };
        // A UUencode begin line needs digits in columns 6 to 8, as in "begin 644 name".
        if (StartsWithNoCase(line, length, "begin") && length > 8 && isDigit(uint8_t(line[6])) &&
            isDigit(uint8_t(line[7])) && isDigit(uint8_t(line[8]))) {
            result = IMPORT_UUENCODE;
        } else if (length >= 6 && hadLf && line[0] == ':' &&
                   all(1, [&](int, uint8_t c) { return isHex(c); })) {
            result = IMPORT_INTEL;
        } else if (length >= 6 && hadLf && line[0] == 'S' &&
                   all(1, [&](int, uint8_t c) { return isHex(c); })) {
            result = IMPORT_MOTOROLA;
        } else if (std::memchr(line, '{', size_t(length))) {
            result = IMPORT_SOURCECODE;
        } else if (all(0, [](int i, uint8_t c) {
                       // Binary text is taken as groups of eight digits followed by a blank, as in
                       // "01000001 01000010".
                       return i % 9 == 8 ? c == ' ' : (c == '0' || c == '1' || c == ' ');
                   })) {
            result = IMPORT_BINARYTEXT;
        } else if (all(0, [&](int i, uint8_t c) {
                       // Decimal text needs a blank in every fourth column, as in "065 066 ".
                       return i % 4 == 3 ? c == ' ' : (isDigit(c) || c == ' ');
                   })) {
            result = IMPORT_DECTEXT;
        } else if (all(0, [&](int, uint8_t c) { return isHex(c) || c == ' ' || c == '\t'; })) {
            result = IMPORT_HEXTEXT;
        } else if (length % 4 == 0 || line[length - 1] == '=') {
            result = IMPORT_BASE64;
        }
    }
    ::close(fd);
    return result;
}
