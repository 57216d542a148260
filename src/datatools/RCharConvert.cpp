#include "datatools/RCharConvert.h"

#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "datatools/RDataPage.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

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
    RCharSet *source = nullptr;
    RCharSet *target = nullptr;
    int sourceSlot = 0;
    int targetSlot = 0;
    bool rewriteLinefeeds = false;
    uint8_t linefeed[8] = {0};
    int linefeedLength = 0;
    QByteArray replacement;
    uint8_t rawReplacement = 0;
    bool targetLimited = false;
    bool targetUtf16 = false;
    int targetBig = 0;
    QTextCodec::ConverterState encoder{QTextCodec::IgnoreHeader};
    QByteArray out;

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
            const int n =
                (units[i].isHighSurrogate() && i + 1 < count && units[i + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
            EncodeOne(units + i, n);
            i += n;
        }
    }
};

RFile *ConvertCharacters(RFile *document, const uint8_t *memory, Rint64 start, Rint64 size,
                         RCharSet *source, int sourceEndian, RCharSet *target, int targetEndian,
                         int lineFeedType, uint16_t replacement, int markMode, bool progress,
                         Rint64 *sourceUsed)
{
    if (sourceUsed)
        *sourceUsed = 0;
    if (!source || !target || (!document && !memory) || start < 0 || size < 0)
        return nullptr;
    if (size == 0 && markMode != CONVERT_BOM_WRITE)
        return nullptr;
    const int L = std::max(1, int(source->unitSize));

    RCharConvertRun run;
    run.source = source;
    run.target = target;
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
        run.replacement = target->FromUnicode(run.targetSlot, &replacementChar, 1, &s);
    }
    run.rawReplacement = uint8_t(replacement & 0xFF);

    // A UTF-16 range of odd length: its last byte is not part of a character.
    if (L == 2 && (size & 1))
        size -= 1;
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
    if (callerStart == 0 && markMode == CONVERT_BOM_WRITE) {
        uint8_t bom[4];
        const int n = target->WriteBOM(bom, targetEndian != 0);
        run.out.append(reinterpret_cast<const char *>(bom), n);
    }

    RProgress *p = progress ? RProgress::Begin(size) : nullptr;
    constexpr Rint64 kChunk = 8192;
    constexpr int kFlushAt = 1 << 20;
    std::vector<uint8_t> in(static_cast<size_t>(kChunk + 8));
    QTextCodec::ConverterState decoder(QTextCodec::IgnoreHeader);
    run.out.reserve(kFlushAt + 4 * int(kChunk) + 16);
    Rint64 outPos = 0;
    Rint64 pos = start, remaining = size;
    QChar pendingHigh; // a high surrogate whose low half comes with the next chunk
    bool havePending = false;
    bool failed = false;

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
        const Rint64 look = remaining - chunk > L ? L : 0;
        if (readBytes(pos, chunk + look, in.data()) != chunk + look) {
            failed = true;
            break;
        }
        QString text = source->ToUnicode(run.sourceSlot, reinterpret_cast<const char *>(in.data()),
                                         int(chunk), &decoder);
        if (havePending) {
            text.prepend(pendingHigh);
            havePending = false;
        }
        int n = int(text.size());
        const bool last = remaining == chunk;
        if (!last && n > 0 && text.at(n - 1).isHighSurrogate()) {
            pendingHigh = text.at(n - 1);
            havePending = true;
            --n;
        }
        const QChar *u = text.constData();
        Rint64 consumed = chunk;
        int runStart = 0;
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
                } else if (look > 0 && c == 0x0D) {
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

Rint64 ConvertRange(RDataPage *page, Rint64 start, Rint64 size, RCharSet *source, int sourceEndian,
                    RCharSet *target, int targetEndian, int lineFeedType, uint16_t replacement,
                    int markMode)
{
    if (size == 0 && markMode != CONVERT_BOM_WRITE)
        return 0;
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc || !source || !target)
        return -1;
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
    return used;
}
