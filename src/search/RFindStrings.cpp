/*
 * Finds runs of allowed characters in a byte range of a document and records each run as a hit in
 * a result set. BuildCharTable classifies all 65536 UTF-16 values from class bits and a custom
 * list parsed by ParseCustomChars. Find then reads the range in blocks and decodes every byte
 * through up to three streams: the page's character set, and UTF-16 starting at the range's first
 * and at its second byte. Each stream keeps its own open run, which is reported through
 * ReportString when a disallowed unit ends it; runs still open at the end are reported after the
 * loop.
 */
#include "search/RFindStrings.h"
#include "base/RRangeMath.h"

#include "base/files/RSystemUtils.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RStreamingReads.h"
#include "search/RFindHost.h"
#include "search/RFindRanges.h"

#include <QTextCodec>

#include <memory>
#include <vector>

// A unit passes when any set bit of the mask admits it. The "_ALL" bits add Unicode letters or
// numbers from 0x80 up to the ASCII ones, so 0xE9 passes FS_LETTERS_ALL but not FS_LETTERS.
// Symbols are limited to 0x20..0x7F, and the underscore is left to its own bit.
static bool FindStringsAllows(uint32_t mask, int c)
{
    const QChar ch{char16_t(c)};
    const bool asciiLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool asciiDigit = c >= '0' && c <= '9';
    if ((mask & FS_LETTERS) && asciiLetter)
        return true;
    if ((mask & FS_LETTERS_ALL) && (asciiLetter || (c >= 0x80 && ch.isLetter())))
        return true;
    if ((mask & FS_NUMBERS) && asciiDigit)
        return true;
    if ((mask & FS_NUMBERS_ALL) && (asciiDigit || (c >= 0x80 && ch.isNumber())))
        return true;
    if ((mask & FS_SYMBOLS) && c >= 0x20 && c <= 0x7F && c != '_' &&
        (ch.isSymbol() || ch.isMark() || ch.isPunct()))
        return true;
    if ((mask & FS_UNDERSCORE) && c == '_')
        return true;
    // The 0x20 floor keeps tab and the other control characters out of the spaces class. CR and LF
    // count only under FS_LINEFEEDS.
    if ((mask & FS_SPACES) && c >= 0x20 && ch.isSpace())
        return true;
    if ((mask & FS_LINEFEEDS) && (c == 0x0A || c == 0x0D))
        return true;
    return false;
}

// Classifying every value once lets the scan decide each unit with a single lookup. Custom
// characters are added with report 0, so a faulty custom list leaves marked only the characters
// parsed before the fault.
uint8_t *BuildCharTable(uint32_t mask, const QString &custom)
{
    auto *table = new uint8_t[65536];
    for (int c = 0; c < 65536; ++c)
        table[c] = FindStringsAllows(mask, c) ? 1 : 0;
    if (mask & FS_CUSTOM)
        ParseCustomChars(custom, 0, table);
    return table;
}

// Each character stands for itself, a doubled backslash for one backslash, \'n' for the number n,
// and ".." between two values for an inclusive range. previous holds the last value and pending
// says that a ".." waits for its end. Because a range end becomes previous, "a..c..e" marks 0x61
// through 0x65. With a null table only the syntax is checked.
int ParseCustomChars(const QString &text, int report, uint8_t *table, QString *errorOut)
{
    int previous = -1;
    bool pending = false;
    const int n = text.size();
    auto fail = [&](const char *message) {
        const QString m = QString::fromLatin1(message);
        if (errorOut)
            *errorOut = m;
        if (report)
            ShowError(m);
        return R_FAIL;
    };
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        int value = -1;
        if (c == QLatin1Char('.') && i + 1 < n && text.at(i + 1) == QLatin1Char('.')) {
            // A ".." with no value before it, or straight after another "..", has no start.
            if (previous < 0 || pending)
                return fail("Invalid range in custom string. Missing starting value.");
            pending = true;
            i += 2;
            continue;
        }
        if (c == QLatin1Char('\\') && i + 1 < n && text.at(i + 1) == QLatin1Char('\'')) {
            // The text between the quotes is trimmed and read by ParseInteger. A missing closing
            // quote fails before any number is read.
            const int close = text.indexOf(QLatin1Char('\''), i + 2);
            if (close < 0)
                return fail("Invalid number in custom string. Missing end quote.");
            int error = 0;
            const Rint64 v = ParseInteger(text.mid(i + 2, close - i - 2).trimmed(), 1, &error, true,
                                          true, nullptr);
            if (error != 0)
                return fail("Invalid number in custom string.");
            i = close + 1;
            if (v == -1)
                continue;
            // The table has one entry per UTF-16 unit: other values are refused.
            if (v < 0 || v > 0xFFFF)
                return fail("Invalid number in custom string.");
            value = int(v);
        } else if (c == QLatin1Char('\\') && i + 1 < n && text.at(i + 1) == QLatin1Char('\\')) {
            value = '\\';
            i += 2;
        } else {
            value = c.unicode();
            ++i;
        }
        if (pending) {
            // Ranges may not run downward: "c..a" fails. An equal end such as "a..a" marks the
            // single value.
            if (value < previous)
                return fail("Invalid range in custom string. Ending value is less that the "
                            "starting value.");
            if (table)
                for (int k = previous; k <= value; ++k)
                    table[k] = 1;
        } else if (table) {
            table[value] = 1;
        }
        previous = value;
        pending = false;
    }
    // A trailing ".." has no end value.
    if (pending)
        return fail("Invalid range in custom string. Missing end value.");
    return 0;
}

RFindStrings::RFindStrings() : QObject(nullptr) {}

void RFindStrings::ReportString(RFindRanges *set, Rint64 start, Rint64 size, bool unicode)
{
    // Hits of the UTF-16 streams go to file 1 only when two files were added, that is when both
    // string types are searched.
    set->CurrentFile = unicode && set->GetFileCount() > 1 ? 1 : 0;
    set->AddHit(start, size, RFindHost::Get()->FindColor(), nullptr, -1);
    const uint32_t now = uint32_t(GetElapsedMs());
    // The unsigned subtraction gives the right interval even when the millisecond count wraps. The
    // signal is sent at most every 3000 ms, apart from whenever GetCurrentFileCount returns 1.
    if (now - uint32_t(LastSignalMs) > 3000 || set->GetCurrentFileCount() == 1) {
        emit FindStringsUpdated(set, start, size);
        LastSignalMs = int32_t(now);
    }
}

// One decoding stream. S is the start of the open run, L its length in bytes, C its count of
// characters, and M the offset just past the last unit produced; M becomes S when a new run
// starts. A codec stream carries its converter state across blocks. A UTF-16 stream holds the
// first byte of a unit in pendingByte.
struct RFindStringStream
{
    QTextCodec *codec = nullptr;
    QTextCodec::ConverterState state{QTextCodec::IgnoreHeader};
    bool utf16 = false;
    bool bigEndian = false;
    int pendingByte = -1; // first byte of a UTF-16 unit
    bool singleByte = false;
    QString singleMap; // 256 characters for single-byte sets
    Rint64 S = 0, L = 0, C = 0, M = 0;
    bool unicode = false;
};

int RFindStrings::Find(RFile *doc, Rint64 start, Rint64 size, int stringType, RFindRanges *set,
                       const uint8_t *table, int minimumLength, int requireNull, int endian,
                       int charSet)
{
    // Invalid input fails before the result set is cleared.
    if (!doc || size <= 0 || !RangeWithin(start, size, doc->Size()))
        return R_FAIL;
    set->Clear();
    set->ReplaceMode = 0;
    const bool ascii = stringType == 0 || stringType == 2;
    const bool wide = stringType == 1 || stringType == 2;
    // Set 4 is the set the UTF-16 file is registered with. A page in set 4 therefore has its
    // single-byte stream read as set 1.
    const int asciiSet = charSet == 4 ? 1 : charSet;
    if (ascii)
        set->AddFile(0, doc->Name(), QString(), doc->Size(), 1, QString(), 0, asciiSet, endian, 2);
    if (wide)
        set->AddFile(ascii ? 1 : 0, doc->Name(), QString(), doc->Size(), 1, QString(), 0, 4, endian,
                     3);
    RProgress *progress = RProgress::Begin(size);
    LastSignalMs = int32_t(GetElapsedMs());

    std::vector<RFindStringStream> streams(3);
    RFindStringStream &as = streams[0], &even = streams[1], &odd = streams[2];
    if (ascii) {
        RCharSet *cs = GetCharSet(asciiSet);
        // A fixed-width single-byte set is decoded through a map made by converting all 256 bytes
        // at once. If the conversion does not yield exactly 256 characters, the codec is used
        // instead.
        if (cs && cs->unitSize == 1 && cs->fixedWidth) {
            as.singleByte = true;
            char all[256];
            for (int b = 0; b < 256; ++b)
                all[b] = char(b);
            QString map = cs->ToUnicode(endian ? 1 : 0, all, 256);
            if (map.size() == 256)
                as.singleMap = map;
            else
                as.singleByte = false;
        }
        if (!as.singleByte)
            as.codec = cs ? cs->GetCodec(endian ? 1 : 0) : nullptr;
        // With neither a map nor a codec, each byte maps to the unit of the same value.
        if (!as.singleByte && !as.codec) {
            as.singleByte = true;
            for (int b = 0; b < 256; ++b)
                as.singleMap += QChar(char16_t(b));
        }
    }
    for (RFindStringStream *s : {&as, &even, &odd}) {
        s->S = s->M = start;
        s->L = s->C = 0;
    }
    // The odd stream's first unit begins one byte into the range.
    odd.S = odd.M = start + 1;
    even.utf16 = odd.utf16 = true;
    even.bigEndian = odd.bigEndian = endian != 0;
    even.unicode = odd.unicode = true;

    // q is the offset just past the unit. An allowed unit extends the run to end at q. A
    // disallowed unit closes the run, which is reported when it has at least minimumLength
    // characters and, under requireNull, only when the closing unit is 0. With minimumLength 4,
    // "abcd" followed by a 0 byte grows L and C to 4, and the 0 (when not allowed) reports (start,
    // 4).
    auto produced = [&](RFindStringStream &s, int ch, Rint64 q) {
        if (table[ch & 0xFFFF]) {
            if (s.L == 0)
                s.S = s.M;
            s.L = q - s.S;
            ++s.C;
            s.M = q;
        } else {
            if (s.L > 0 && s.C >= minimumLength && (!requireNull || ch == 0))
                ReportString(set, s.S, s.L, s.unicode);
            s.L = 0;
            s.C = 0;
            s.M = q;
        }
    };
    auto feedWide = [&](RFindStringStream &s, uint8_t b, Rint64 p) {
        if (s.pendingByte < 0) {
            s.pendingByte = b;
            return;
        }
        // p is the offset of the unit's second byte, so the unit ends at p + 1.
        const int unit = s.bigEndian ? (s.pendingByte << 8 | b) : (b << 8 | s.pendingByte);
        s.pendingByte = -1;
        produced(s, unit, p + 1);
    };

    // A scan: the bytes pass through the one buffer and are not kept.
    RStreamingReads scan;
    std::vector<uint8_t> buffer(65535);
    Rint64 pos = start;
    const Rint64 end = start + size;
    bool cancelled = false;
    while (pos < end) {
        if (progress->IsCancelled() || progress->PollCancel()) {
            cancelled = true;
            break;
        }
        const int n = int(qMin<Rint64>(end - pos, 65535));
        // A failed or short read is clamped to the bytes actually delivered.
        const Rint64 got = doc->ReadBytes(pos, n, buffer.data(), false);
        const int avail = int(qMax<Rint64>(0, got)); // bytes not delivered are never examined
        if (ascii) {
            if (as.singleByte) {
                const QChar *map = as.singleMap.constData();
                for (int i = 0; i < avail; ++i)
                    produced(as, map[buffer[i]].unicode(), pos + i + 1);
            } else {
                for (int i = 0; i < avail; ++i) {
                    // Bytes are fed to the codec one at a time, so a multi-byte character appears
                    // when its last byte arrives and ends at that byte. Bytes that produce nothing
                    // neither extend nor end a run.
                    const QString out = as.codec->toUnicode(
                        reinterpret_cast<const char *>(&buffer[i]), 1, &as.state);
                    if (!out.isEmpty())
                        produced(as, out.at(0).unicode(), pos + i + 1);
                }
            }
        }
        if (wide) {
            for (int i = 0; i < avail; ++i) {
                const Rint64 p = pos + i;
                feedWide(even, buffer[i], p);
                // The odd stream never takes the byte at start, so its units pair bytes start+1
                // and start+2, then start+3 and start+4, and so on.
                if (p != start)
                    feedWide(odd, buffer[i], p);
            }
        }
        // Progress moves by the requested count. A short read stops the scan after this block.
        progress->Update(n);
        pos += n;
        if (avail < n)
            break;
    }
    progress->End();
    // Runs still open are reported only when the scan finished and no terminating zero is
    // required; the end of the range is not a zero unit.
    if (!cancelled && !requireNull) {
        if (ascii && as.C >= minimumLength && as.L > 0)
            ReportString(set, as.S, as.L, false);
        if (wide) {
            if (even.C >= minimumLength && even.L > 0)
                ReportString(set, even.S, even.L, true);
            if (odd.C >= minimumLength && odd.L > 0)
                ReportString(set, odd.S, odd.L, true);
        }
    }
    set->UpdateIndex();
    return cancelled ? R_CANCELLED : 0;
}
