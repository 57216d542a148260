/*
 * Converts text from one character set to another. ConvertCharacters reads source bytes from a
 * document or from memory in 1 MiB chunks and decodes them to UTF-16, through a fast path for
 * well-formed UTF-8 or the set's ToUnicode with a decoder state kept across chunks.
 * RCharConvertRun then encodes runs of ordinary characters in bulk and handles special ones one at
 * a time. NUL and U+FFFD become the replacement, characters of 0x80 and above become a raw byte
 * for a 128-limited target, and line breaks can be rewritten. Output collects in a buffer that is
 * flushed at 4 MiB into a new temporary file. ConvertRange checks the file kind, runs the
 * conversion with progress and lets the page swap the bytes in.
 */
#include "datatools/RCharConvert.h"

#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "document/RCharSet.h"
#include "document/RDataPage.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

// Gives how many units a line break starting at ch spans: CR LF is 2, a lone CR or LF is 1. Other
// breaks depend on the set's class, and a null set is treated as 8-bit, where only CR and LF
// count.
int GetLinefeedLength(const RCharSet *set, uint16_t ch, uint16_t next)
{
    if (ch == 0x0D)
        return next == 0x0A ? 2 : 1;
    if (ch == 0x0A)
        return 1;
    const int family = set ? set->lineFeedClass : RCharSet::LineFeed8Bit;
    if (family == RCharSet::LineFeedEbcdic)
        return ch == 0x85 ? 1 : 0;
    if (family == RCharSet::LineFeedUtf16)
        return (ch == 0x0C || ch == 0x85 || ch == 0x2028 || ch == 0x2029) ? 1 : 0;
    return 0;
}

// One conversion run; class-scoped so unity builds see no stray names.
class RCharConvertRun
{
public:
    // Units 0 and U+FFFD (in the byte order given) become the replacement unit.
    static void ReplaceUnits(uint8_t *bytes, int count, bool big, uint16_t replacement)
    {
        // Each unit is swapped to host order for the test, and the replacement is written back in
        // the same byte order. For example, big-endian U+003F becomes the bytes 00 3F.
        for (int i = 0; i < count; ++i) {
            uint16_t u;
            std::memcpy(&u, bytes + 2 * i, 2);
            if (big)
                u = uint16_t((u >> 8) | (u << 8));
            if (u == 0 || u == 0xFFFD) {
                const uint16_t r =
                    big ? uint16_t((replacement >> 8) | (replacement << 8)) : replacement;
                std::memcpy(bytes + 2 * i, &r, 2);
            }
        }
    }

    // Decodes well-formed UTF-8 into out (appending). Stops at the first byte
    // that does not begin a well-formed character (returns false, *consumed at
    // it) or at an incomplete character at the end (returns true, *consumed
    // before it).
    static bool DecodeUtf8(const uint8_t *in, int length, QString &out, int *consumed)
    {
        // The string first grows by one unit per input byte, which is the most any character can
        // need, since a 4-byte sequence gives two units. It is trimmed to the units actually
        // written at the end.
        const int base = int(out.size());
        out.resize(base + length);
        char16_t *d = reinterpret_cast<char16_t *>(out.data()) + base;
        char16_t *const start = d;
        int i = 0;
        bool ok = true;
        while (i < length) {
            // Runs of ASCII, eight bytes at a time.
            while (i + 8 <= length) {
                uint64_t w;
                std::memcpy(&w, in + i, 8);
                // Any byte with its top bit set ends the eight-byte ASCII run.
                if (w & 0x8080808080808080ull)
                    break;
                for (int k = 0; k < 8; ++k)
                    d[k] = in[i + k];
                d += 8;
                i += 8;
            }
            if (i >= length)
                break;
            const uint8_t c = in[i];
            if (c < 0x80) {
                *d++ = c;
                ++i;
                continue;
            }
            int need;
            uint32_t cp;
            uint8_t lo = 0x80, hi = 0xBF;
            // Lead bytes C0, C1 and F5 to FF are refused. The narrowed second-byte range after E0
            // and F0 rules out overlong forms, after ED it rules out surrogates, and after F4 it
            // rules out values past U+10FFFF.
            if (c >= 0xC2 && c <= 0xDF) {
                need = 1;
                cp = c & 0x1F;
            } else if (c >= 0xE0 && c <= 0xEF) {
                need = 2;
                cp = c & 0x0F;
                if (c == 0xE0)
                    lo = 0xA0;
                else if (c == 0xED)
                    hi = 0x9F;
            } else if (c >= 0xF0 && c <= 0xF4) {
                need = 3;
                cp = c & 0x07;
                if (c == 0xF0)
                    lo = 0x90;
                else if (c == 0xF4)
                    hi = 0x8F;
            } else {
                ok = false;
                break;
            }
            // For example, a buffer ending in E2 82 lacks one byte: if the bytes present are valid
            // continuations, it returns true with consumed at E2, so the caller keeps them for the
            // next chunk.
            if (i + need >= length) {
                // Not all of it is here: an incomplete character waits for
                // more bytes, anything else is malformed.
                for (int k = 1; i + k < length; ++k) {
                    const uint8_t t = in[i + k];
                    const uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
                    if (t < l || t > h)
                        ok = false;
                }
                break;
            }
            bool good = true;
            for (int k = 1; k <= need; ++k) {
                const uint8_t t = in[i + k];
                const uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
                if (t < l || t > h) {
                    good = false;
                    break;
                }
                cp = (cp << 6) | (t & 0x3F);
            }
            if (!good) {
                ok = false;
                break;
            }
            // Supplementary characters become surrogate pairs. For U+1F600, 0xF600 splits into
            // 0xD83D and 0xDE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                *d++ = char16_t(0xD800 + (cp >> 10));
                *d++ = char16_t(0xDC00 + (cp & 0x3FF));
            } else {
                *d++ = char16_t(cp);
            }
            i += need + 1;
        }
        out.resize(base + int(d - start));
        *consumed = i;
        return ok;
    }

    RCharSet *source = nullptr;
    RCharSet *target = nullptr;
    int sourceSlot = 0;
    int targetSlot = 0;
    bool rewriteLinefeeds = false;
    uint8_t linefeed[8] = {0};
    int linefeedLength = 0;
    // The replacement already encoded in the target set.
    QByteArray replacement;
    // The replacement's low byte, written directly for 128-limited targets.
    uint8_t rawReplacement = 0;
    bool targetLimited = false;
    bool targetUtf16 = false;
    int targetBig = 0;
    // One encoder state serves every EncodeRun call, so a rise in invalidChars is how a failed
    // character is noticed.
    QTextCodec::ConverterState encoder{QTextCodec::IgnoreHeader};
    QByteArray out;

    // Tells which units cannot go through bulk encoding. Codes below 0x0C are never looked up as
    // line breaks.
    bool IsSpecial(uint16_t c) const
    {
        if (c == 0 || c == 0xFFFD)
            return true;
        if (targetLimited && c >= 0x80)
            return true;
        if (rewriteLinefeeds) {
            if (c == 0x0A || c == 0x0D)
                return true;
            if (c >= 0x0C && GetLinefeedLength(source, c, 0) != 0)
                return true;
        }
        return false;
    }

    // Little-endian output copies the units as held in memory; big-endian output writes the high
    // byte first.
    void AppendUtf16(const QChar *units, int count)
    {
        const int at = out.size();
        out.resize(at + 2 * count);
        uint8_t *d = reinterpret_cast<uint8_t *>(out.data()) + at;
        if (!targetBig) {
            std::memcpy(d, units, size_t(count) * 2);
            return;
        }
        for (int i = 0; i < count; ++i) {
            const uint16_t u = units[i].unicode();
            d[2 * i] = uint8_t(u >> 8);
            d[2 * i + 1] = uint8_t(u);
        }
    }

    // Encodes one character (a unit, or a surrogate pair) alone.
    void EncodeOne(const QChar *units, int count)
    {
        const int before = encoder.invalidChars;
        // If the character cannot be encoded, all of its bytes are dropped in favour of the
        // replacement.
        QByteArray bytes = target->FromUnicode(targetSlot, units, count, &encoder);
        if (encoder.invalidChars != before)
            out.append(replacement);
        else
            out.append(bytes);
    }

    void EncodeRun(const QChar *units, int count)
    {
        if (count <= 0)
            return;
        if (targetUtf16) {
            AppendUtf16(units, count);
            return;
        }
        const int before = encoder.invalidChars;
        QByteArray bytes = target->FromUnicode(targetSlot, units, count, &encoder);
        if (encoder.invalidChars == before) {
            out.append(bytes);
            return;
        }
        // Something in the run cannot be encoded: go character by character so
        // only that character becomes the replacement.
        encoder.invalidChars = before;
        for (int i = 0; i < count;) {
            // A valid surrogate pair is encoded as one character.
            const int n =
                (units[i].isHighSurrogate() && i + 1 < count && units[i + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
            EncodeOne(units + i, n);
            i += n;
        }
    }
};

// Returns a temporary file the caller then owns, or null for bad arguments, an empty range without
// a mark to write, a failure or a cancel.
RFile *ConvertCharacters(RFile *document, const uint8_t *memory, Rint64 start, Rint64 size,
                         RCharSet *source, int sourceEndian, RCharSet *target, int targetEndian,
                         int lineFeedType, uint16_t replacement, int markMode, bool progress,
                         Rint64 *sourceUsed)
{
    if (sourceUsed)
        *sourceUsed = 0;
    if (!source || !target || (!document && !memory) || start < 0 || size < 0)
        return nullptr;
    // With CONVERT_BOM_WRITE, an empty range still yields a file holding only the target's mark,
    // as long as start is 0.
    if (size == 0 && markMode != CONVERT_BOM_WRITE)
        return nullptr;
    const int L = std::max(1, int(source->unitSize));

    RCharConvertRun run;
    run.source = source;
    run.target = target;
    // Slot 1 selects a set's big-endian form, slot 0 its little-endian form.
    run.sourceSlot = sourceEndian ? 1 : 0;
    run.targetSlot = targetEndian ? 1 : 0;
    run.targetBig = targetEndian ? 1 : 0;
    run.targetLimited = target->limit128 != 0;
    run.targetUtf16 = target->unitSize == 2 && !target->usesTable;
    if (lineFeedType != 0) {
        run.rewriteLinefeeds = true;
        GetLinefeedBytes(lineFeedType, targetEndian, run.linefeed, &run.linefeedLength);
    }
    const QChar replacementChar(replacement);
    {
        QTextCodec::ConverterState s(QTextCodec::IgnoreHeader);
        // The replacement is encoded with its own state, so run.encoder's counts stay untouched.
        run.replacement = target->FromUnicode(run.targetSlot, &replacementChar, 1, &s);
    }
    run.rawReplacement = uint8_t(replacement & 0xFF);

    // A UTF-16 range of odd length: its last byte is not part of a character.
    if (L == 2 && (size & 1))
        size -= 1;
    // used is taken before the source mark is stripped, so the reported source bytes include that
    // mark.
    Rint64 used = size;

    auto readBytes = [&](Rint64 pos, Rint64 count, uint8_t *dest) -> Rint64 {
        if (document)
            return document->ReadBytes(pos, count, dest);
        std::memcpy(dest, memory + pos, size_t(count));
        return count;
    };

    std::unique_ptr<RFile> result(NewFileObject(RFile::KindTemporary, 0));
    if (!result)
        return nullptr;
    const Rint64 callerStart = start;
    // A mark is stripped at any start, but only when it matches the set's own kind and, for
    // UTF-16, its byte order.
    if (markMode != CONVERT_BOM_KEEP && size > 0) {
        // Only the source set's own mark is taken for one.
        uint8_t head[3] = {0, 0, 0};
        const Rint64 got = readBytes(start, std::min<Rint64>(3, size), head);
        int markLength = 0;
        if (source->bomKind == RCharSet::BomUtf8 && got >= 3 && head[0] == 0xEF &&
            head[1] == 0xBB && head[2] == 0xBF)
            markLength = 3;
        else if (source->bomKind == RCharSet::BomUtf16 && got >= 2 &&
                 ((!sourceEndian && head[0] == 0xFF && head[1] == 0xFE) ||
                  (sourceEndian && head[0] == 0xFE && head[1] == 0xFF)))
            markLength = 2;
        start += markLength;
        size -= markLength;
    }
    // The target's mark is written only for a range starting at offset 0.
    if (callerStart == 0 && markMode == CONVERT_BOM_WRITE) {
        uint8_t bom[4];
        const int n = target->WriteBOM(bom, targetEndian != 0);
        run.out.append(reinterpret_cast<const char *>(bom), n);
    }

    RProgress *p = progress ? RProgress::Begin(size) : nullptr;
    constexpr Rint64 kChunk = 1 << 20;
    constexpr int kFlushAt = 4 << 20;
    // Room for a chunk plus the look-ahead, which is at most one source unit.
    std::vector<uint8_t> in(static_cast<size_t>(kChunk + 8));
    QTextCodec::ConverterState decoder(QTextCodec::IgnoreHeader);
    // The fast path is used only for a non-table set named UTF-8.
    bool fastUtf8 = !source->usesTable &&
                    source->encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    QByteArray carry;
    QString text;
    // The bulk UTF-16 path needs a replacement that encodes to exactly one unit.
    const bool plainUtf16 = run.targetUtf16 && !run.rewriteLinefeeds && !run.targetLimited &&
                            run.replacement.size() == 2;
    uint16_t replacementUnit = 0;
    // The replacement unit is read back from its encoded bytes in host order, which is the form
    // ReplaceUnits compares against.
    if (plainUtf16)
        replacementUnit =
            run.targetBig
                ? uint16_t((uint8_t(run.replacement[0]) << 8) | uint8_t(run.replacement[1]))
                : uint16_t((uint8_t(run.replacement[1]) << 8) | uint8_t(run.replacement[0]));
    run.out.reserve(kFlushAt + 4 * int(kChunk) + 16);
    Rint64 outPos = 0;
    Rint64 pos = start, remaining = size;
    QChar pendingHigh; // a high surrogate whose low half comes with the next chunk
    bool havePending = false;
    bool failed = false;

    // Each flush appends the buffer to the result at outPos and empties it.
    auto flush = [&]() -> bool {
        if (run.out.isEmpty())
            return true;
        const Rint64 n = run.out.size();
        if (result->InsertBytes(outPos, n, run.out.constData(), -1, RFile::UndoNone) != n)
            return false;
        outPos += n;
        run.out.resize(0);
        return true;
    };

    while (remaining > 0) {
        const Rint64 chunk = std::min(remaining, kChunk);
        // When more input remains, one unit past the chunk is also read. It is used only to see
        // whether a CR ending the chunk is followed by LF.
        const Rint64 look = remaining - chunk > L ? L : 0;
        if (readBytes(pos, chunk + look, in.data()) != chunk + look) {
            failed = true;
            break;
        }
        // One buffer for every chunk: no fresh allocation (and page faults) each time.
        text.resize(0);
        if (fastUtf8) {
            // Well-formed UTF-8 is decoded here; from the first malformed byte on
            // the codec takes over, so its replacements stay as they were.
            carry.append(reinterpret_cast<const char *>(in.data()), int(chunk));
            int used = 0;
            const bool ok =
                RCharConvertRun::DecodeUtf8(reinterpret_cast<const uint8_t *>(carry.constData()),
                                            int(carry.size()), text, &used);
            // From the first malformed byte on, the rest goes to the codec, and the fast path
            // stays off for all later chunks.
            if (!ok) {
                fastUtf8 = false;
                text += source->ToUnicode(run.sourceSlot, carry.constData() + used,
                                          int(carry.size()) - used, &decoder);
                carry.clear();
            } else {
                carry.remove(0, used);
                // On the last chunk, any leftover incomplete bytes are given to the codec so they
                // are not lost.
                if (remaining == chunk && !carry.isEmpty()) {
                    text += source->ToUnicode(run.sourceSlot, carry.constData(), int(carry.size()),
                                              &decoder);
                    carry.clear();
                }
            }
        } else {
            text = source->ToUnicode(run.sourceSlot, reinterpret_cast<const char *>(in.data()),
                                     int(chunk), &decoder);
        }
        if (havePending) {
            text.prepend(pendingHigh);
            havePending = false;
        }
        int n = int(text.size());
        const bool last = remaining == chunk;
        // A high surrogate at a chunk's end is held back so the pair is never encoded in two
        // pieces.
        if (!last && n > 0 && text.at(n - 1).isHighSurrogate()) {
            pendingHigh = text.at(n - 1);
            havePending = true;
            --n;
        }
        const QChar *u = text.constData();
        Rint64 consumed = chunk;
        int runStart = 0;
        if (plainUtf16) {
            // Nothing to rewrite: copy the units, then put the replacement in
            // place of NUL and unreadable characters.
            const int at = run.out.size();
            run.AppendUtf16(u, n);
            RCharConvertRun::ReplaceUnits(reinterpret_cast<uint8_t *>(run.out.data()) + at, n,
                                          run.targetBig != 0, replacementUnit);
            // Setting n to 0 skips the per-unit loop, and the final EncodeRun then gets a negative
            // count and does nothing.
            runStart = n;
            n = 0;
        }
        // Ordinary units collect in the run from runStart to i, and that run is encoded when a
        // special unit interrupts it.
        for (int i = 0; i < n; ++i) {
            const uint16_t c = u[i].unicode();
            if (!run.IsSpecial(c))
                continue;
            run.EncodeRun(u + runStart, i - runStart);
            runStart = i + 1;
            if (run.rewriteLinefeeds) {
                uint16_t d = 0;
                bool fromLookahead = false;
                if (i + 1 < n) {
                    d = u[i + 1].unicode();
                } else if (look > 0 && c == 0x0D && carry.isEmpty()) {
                    QTextCodec::ConverterState peek(QTextCodec::IgnoreHeader);
                    QString next = source->ToUnicode(
                        run.sourceSlot, reinterpret_cast<const char *>(in.data() + chunk),
                        int(look), &peek);
                    d = next.isEmpty() ? 0 : next.at(0).unicode();
                    fromLookahead = true;
                }
                const int k = GetLinefeedLength(source, c, d);
                if (k != 0) {
                    run.out.append(reinterpret_cast<const char *>(run.linefeed),
                                   run.linefeedLength);
                    // For CR LF, the LF is skipped too. A look-ahead LF is skipped by advancing
                    // consumed by one unit, so the next chunk starts after it.
                    if (k == 2) {
                        if (fromLookahead)
                            consumed += L;
                        else
                            ++i;
                        runStart = i + 1;
                    }
                    continue;
                }
            }
            // A special unit that is not a line break goes to the raw byte, the encoded
            // replacement, or encoding on its own.
            if (c >= 0x80 && run.targetLimited)
                run.out.append(char(run.rawReplacement));
            else if (c == 0 || c == 0xFFFD)
                run.out.append(run.replacement);
            else
                run.EncodeRun(u + i, 1);
        }
        run.EncodeRun(u + runStart, n - runStart);
        if (p) {
            p->Update(consumed);
            if (p->PollCancel()) {
                p->End();
                // On cancel the temporary result is freed by its unique_ptr, and null is returned.
                return nullptr;
            }
        }
        if (run.out.size() >= kFlushAt && !flush()) {
            failed = true;
            break;
        }
        pos += consumed;
        remaining -= consumed;
    }
    // A high surrogate held back at the very end is encoded alone.
    if (havePending && !failed)
        run.EncodeRun(&pendingHigh, 1);
    if (!failed && !flush())
        failed = true;
    if (p)
        p->End();
    if (failed)
        return nullptr;
    if (sourceUsed)
        *sourceUsed = used;
    return result.release();
}

// Returns the source bytes replaced, or -1 when the conversion is refused, fails or is cancelled.
Rint64 ConvertRange(RDataPage *page, Rint64 start, Rint64 size, RCharSet *source, int sourceEndian,
                    RCharSet *target, int targetEndian, int lineFeedType, uint16_t replacement,
                    int markMode)
{
    if (size == 0 && markMode != CONVERT_BOM_WRITE)
        return 0;
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc || !source || !target)
        return -1;
    // A change in unit size needs bytes inserted or deleted, so it is allowed only for plain
    // files.
    if (target->unitSize > source->unitSize && !doc->IsPlainFile()) {
        ShowError(QStringLiteral("Could not convert bytes to Unicode since bytes cannot be "
                                 "inserted into the file."));
        return -1;
    }
    if (target->unitSize < source->unitSize && !doc->IsPlainFile()) {
        ShowError(QStringLiteral("Could not convert bytes from Unicode since bytes cannot be "
                                 "deleted from the file."));
        return -1;
    }
    if (doc->IsEditBlocked(1))
        return -1;
    ShowStatusMessage(QStringLiteral("Converting file... (press Esc to cancel)"));
    Rint64 used = 0;
    // The conversion runs with progress shown, so Esc can cancel it.
    RFile *converted =
        ConvertCharacters(doc, nullptr, start, size, source, sourceEndian, target, targetEndian,
                          lineFeedType, replacement, markMode, true, &used);
    if (!converted) {
        ClearStatusMessage();
        return -1;
    }
    // An odd UTF-16 range keeps its last byte where it was.
    if (page->ReplaceConvertedBytes(converted, start, used, 48, 0) < 0) {
        ClearStatusMessage();
        return -1;
    }
    ClearStatusMessage();
    // This count includes any stripped source mark but not a dropped odd byte.
    return used;
}
