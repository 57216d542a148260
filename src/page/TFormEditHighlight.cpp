// The lowest colour layer of a page: the template's realtime highlight
// functions colour what is painted. For lines a state value runs from line
// to line and is kept per line in the line index, so a repaint in the
// middle of a file starts close to the painted lines.
#include "page/TFormEdit.h"

#include "config/RConfig.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "lang/interp/RCompile.h"
#include "page/RPageHost.h"
#include "value/RValue.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Lines whose stored state is looked for before the painted one, and the
// lines recoloured from state 0 when none is found.
constexpr Rint64 kRealtimeLookBack = 1001;
constexpr Rint64 kRealtimeRestart = 1000;
constexpr int kRealtimeMinimum = 80;

int RealtimeMaxLineLength()
{
    const int configured = gConfig ? int(gConfig->LineLength) : 8096;
    return configured > 0 ? configured : 8096;
}

} // namespace

bool TFormEdit::HasRealtimeFunction()
{
    realtimeLine = realtimeBytes = -1;
    RCompile *results = templateResults;
    // Results a run is filling are read by nobody until it ended.
    if (!results || RPageHost::Get()->IsRunActive(results) || results->Busy || !results->HasRun)
        return false;
    // Line states of other results, or of an earlier run, are not these.
    if (results != realtimeResultsSeen || results->RunSerial != realtimeRunSeen) {
        if (lineIndex)
            lineIndex->ClearLineFlagBits(1);
        realtimeResultsSeen = results;
        realtimeRunSeen = results->RunSerial;
    }
    realtimeLine = results->HighlightLineFunction;
    realtimeBytes = results->HighlightBytesFunction;
    return realtimeLine != -1 || realtimeBytes != -1;
}

void TFormEdit::PrepareRealtimeBuffers(bool wide, int count)
{
    const int wanted = std::max(count, kRealtimeMinimum);
    const int textType = wide ? RV_WSTRING : RV_UCHAR_ARRAY;
    for (int i = 0; i < 3; ++i) {
        std::shared_ptr<RValue> &value = realtimeValues[i];
        const int type = i == 0 ? textType : RV_ARRAY + RV_INT;
        if (!value)
            value = std::make_shared<RValue>();
        if (value->Type != type || value->Length < wanted || !value->Ptr)
            value->AllocArray(type, wanted, false);
    }
}

// Cell byte to code unit of a single-byte set, made once per set: a byte
// that does not decode to one unit becomes a space.
const ushort *TFormEdit::RealtimeCharTable(RCharSet *set)
{
    if (realtimeCharTable && realtimeCharTableSet == set)
        return realtimeCharTable.get();
    std::shared_ptr<ushort[]> table(new ushort[256]);
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        const QString text = set ? set->ToUnicode(endian, &byte, 1) : QString(QChar::fromLatin1(byte));
        table[b] = text.size() == 1 && text.at(0) != QChar::ReplacementCharacter
                       ? text.at(0).unicode()
                       : ushort(32);
    }
    realtimeCharTable = table;
    realtimeCharTableSet = set;
    return table.get();
}

int TFormEdit::CallRealtimeHighlight(Rint64 line, const uchar *bytes, int count, RColor *colors,
                                     int &state, int &changed, bool store)
{
    const bool lineMode = realtimeLine != -1;
    RLineIndex *lines = lineIndex.get();
    if (lineMode && !lines)
        return -1;
    RCompile *results = templateResults;
    if (results && count >= 0 && (lineMode || realtimeBytes != -1)) {
        // A UTF-16 view shows one character per two bytes.
        const int w = lineMode && currentView && currentView->bytesPerChar == 2 ? 2 : 1;
        const int chars = count / w;
        PrepareRealtimeBuffers(lineMode, lineMode ? chars : count);
        RValue *text = realtimeValues[0].get();
        RValue *fore = realtimeValues[1].get();
        RValue *back = realtimeValues[2].get();
        // The bytes, or a line's characters, as the function's text.
        if (!lineMode) {
            if (count > 0)
                std::memcpy(text->Str, bytes, size_t(count));
        } else if (w == 2) {
            const bool big = endian == 1;
            for (int i = 0; i < chars; ++i) {
                const uchar *cell = bytes + 2 * i;
                text->WStr[i] = big ? ushort((cell[0] << 8) | cell[1]) : ushort(cell[0] | (cell[1] << 8));
            }
        } else {
            const ushort *table = RealtimeCharTable(currentView ? currentView->charSet : nullptr);
            for (int i = 0; i < chars; ++i)
                text->WStr[i] = table[bytes[i]];
        }
        const int units = lineMode ? chars : count;
        // The first byte of each cell carries its colours.
        auto *foreInts = reinterpret_cast<int32_t *>(fore->Ptr);
        auto *backInts = reinterpret_cast<int32_t *>(back->Ptr);
        const bool withColors = colors && count > 0;
        if (withColors)
            for (int i = 0; i < units; ++i) {
                foreInts[i] = colors[i * w].fore;
                backInts[i] = colors[i * w].back;
            }
        ++realtimeCalls;
        const int result = results->CallRealtimeHighlight(line, text, fore, back, units,
                                                          lineMode ? &state : nullptr, this);
        // A function that made its arrays shorter gives back what is left.
        if (withColors && result == 0) {
            foreInts = reinterpret_cast<int32_t *>(fore->Ptr);
            backInts = reinterpret_cast<int32_t *>(back->Ptr);
            const int kept = std::min({units, fore->Length, back->Length});
            for (int i = 0; foreInts && backInts && i < kept; ++i) {
                colors[i * w].fore = foreInts[i];
                colors[i * w].back = backInts[i];
            }
        }
    }
    // A carried state unlike the stored one marks the later lines stale.
    if (store && lines) {
        int flags = 0, stored = 0;
        lines->GetLineState(line, &flags, &stored);
        const int carried = state & 0xFFFF;
        if ((flags & 1) && carried != stored)
            changed = 1;
        lines->SetLineState(line, flags | 1, carried);
    }
    return 0;
}

int TFormEdit::ApplyRealtimeColors(Rint64 start, Rint64 count, const uchar *bytes, RColor *colors)
{
    if (count <= 0 || !templateResults)
        return -1;
    int state = 0, changed = 0;
    // The bytes function alone colours the block in one call.
    if (realtimeLine == -1) {
        if (realtimeBytes == -1)
            return -1;
        CallRealtimeHighlight(start, bytes, int(std::min<Rint64>(count, INT32_MAX)), colors, state,
                              changed, false);
        return 0;
    }
    RLineIndex *lines = lineIndex.get();
    if (!lines)
        return -1;
    const Rint64 first = lines->GetLineOfAddress(start);
    if (first < 0)
        return -1;
    const int maxLength = RealtimeMaxLineLength();
    // The nearest stored state before the block.
    Rint64 resume = 0;
    for (Rint64 k = first - 1, examined = 0;; --k) {
        if (k < 0) {
            resume = 0;
            state = 0;
            break;
        }
        if (examined == kRealtimeLookBack) {
            resume = first - kRealtimeRestart;
            state = 0;
            break;
        }
        ++examined;
        int flags = 0, stored = 0;
        lines->GetLineState(k, &flags, &stored);
        if (flags & 1) {
            state = stored;
            resume = k + 1;
            break;
        }
    }
    // Catch up to the block, storing each line's state.
    std::vector<uchar> buffer;
    for (Rint64 line = resume; line < first; ++line) {
        int linefeed = 0;
        const Rint64 length = lines->GetLineLength(line, &linefeed);
        const Rint64 lineStart = lines->GetLineStart(line);
        if (length < 0 || lineStart < 0)
            return -1;
        const int n = int(std::min<Rint64>(std::max<Rint64>(length - linefeed, 0), maxLength));
        buffer.resize(size_t(std::max(n, 1)));
        const int got = n > 0 ? int(m_file->ReadBytes(lineStart, n, buffer.data(), true)) : 0;
        CallRealtimeHighlight(line, buffer.data(), std::max(got, 0), nullptr, state, changed,
                              true);
    }
    // The lines of the block.
    Rint64 line = first;
    Rint64 lineStart = lines->GetLineStart(first);
    for (; lineStart >= 0; ++line) {
        int linefeed = 0;
        const Rint64 length = lines->GetLineLength(line, &linefeed);
        if (length < 0)
            break;
        const Rint64 textEnd = lineStart + length - linefeed;
        const Rint64 offset = std::max<Rint64>(0, lineStart - start);
        const Rint64 end = std::min(textEnd - start, count);
        // A line that starts at the block's end is not in it.
        if (end < offset || (line > first && offset >= count))
            break;
        const bool whole = lineStart >= start && textEnd <= start + count;
        CallRealtimeHighlight(line, bytes + offset, int(std::min<Rint64>(end - offset, maxLength)),
                              colors + offset, state, changed, whole);
        lineStart += length;
    }
    // States after a changed one are stale: recomputed when next painted.
    if (changed)
        for (Rint64 k = line, n = 0; n < kRealtimeRestart; ++k, ++n) {
            const int flags = lines->GetLineFlags(k);
            if (flags < 0)
                break;
            lines->SetLineFlags(k, flags & ~1);
        }
    return 0;
}
