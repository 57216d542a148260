// The colouring of highlight rules: lookup tables built from the ranges
// texts, and the pass that colours the bytes a page is about to paint.
#include "config/records/RHighlight.h"

#include "base/RResult.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "syntax/RTheme.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

enum : int {
    // Error flags of a ranges text.
    RangeEmptyValue = 1,
    RangeBadCharacter = 2,
    RangeTooLong = 4,
};

// Token separators outside single quotes ("','" is the code of a comma).
bool IsRangeSeparator(char c)
{
    return c == ' ' || c == ',' || c == '\t';
}

// The end of a quoted character starting at i (the index after its closing
// quote), or i + 1 when it is no quoted character.
int SkipQuoted(const QByteArray &t, int i, int end)
{
    int j = i + 1;
    if (j < end && t[j] == '\\')
        ++j;
    ++j;
    while (j < end && t[j] != '\'')
        ++j;
    return j < end ? j + 1 : i + 1;
}

// The index of the first "-" (split 1) or, without one, the first ".."
// (split 2) outside quotes; -1 for a single value.
int FindRangeSplit(const QByteArray &t, int from, int end, int &kind)
{
    int dots = -1;
    for (int i = from; i < end;) {
        const char c = t[i];
        if (c == '\'') {
            i = SkipQuoted(t, i, end);
            continue;
        }
        if (c == '-') {
            kind = 1;
            return i;
        }
        if (c == '.' && i + 1 < end && t[i + 1] == '.' && dots < 0)
            dots = i;
        ++i;
    }
    kind = 2;
    return dots;
}

int ParseRangeValue(const QByteArray &t, int from, int end, int64_t &value)
{
    int error = 0;
    const QByteArray text = t.mid(from, end - from);
    value = ParseIntegerText(text.constData(), 1, &error, false, false, nullptr);
    switch (error) {
    case 0:
        return 0;
    case R_PARSE_EMPTY:
        return RangeEmptyValue;
    case R_PARSE_TOO_MANY_DIGITS:
        return RangeTooLong;
    default:
        return RangeBadCharacter;
    }
}

// Marks every value of the tokens of one entry with its number.
int MarkRangeText(const QByteArray &t, int method, uint8_t number, uint8_t *byteTable,
                  std::vector<std::unique_ptr<uint8_t[]>> &words)
{
    const int64_t maxValue = method == 1 ? 0xFFFF : 0xFF;
    int errors = 0;
    const int n = t.size();
    for (int i = 0; i < n;) {
        if (IsRangeSeparator(t[i])) {
            ++i;
            continue;
        }
        int end = i;
        while (end < n && !IsRangeSeparator(t[end]))
            end = t[end] == '\'' ? SkipQuoted(t, end, n) : end + 1;
        int kind = 0;
        const int split = FindRangeSplit(t, i, end, kind);
        int64_t first = 0, last = 0;
        int error = 0;
        if (split < 0) {
            error = ParseRangeValue(t, i, end, first);
            last = first;
        } else {
            int second = split + (kind == 1 ? 1 : 2);
            if (kind == 1 && second < end && t[second] == '.')
                ++second;
            error = ParseRangeValue(t, i, split, first) | ParseRangeValue(t, second, end, last);
        }
        i = end;
        errors |= error;
        if (error || last < first || first > maxValue)
            continue;
        if (first < 0)
            first = 0;
        if (last > maxValue)
            last = maxValue;
        for (int64_t v = first; v <= last; ++v) {
            if (method == 1)
                words[size_t(v >> 8)][v & 0xFF] = number;
            else
                byteTable[v] = number;
        }
    }
    return errors;
}

// The text of an entry as the tables use it: local 8-bit, at most the limit,
// cut before the token that would cross it.
QByteArray RangeTextOf(const QString &text, bool &cut)
{
    QByteArray t = text.toLocal8Bit();
    cut = t.size() > RHighlight::MaxTextBytes;
    if (!cut)
        return t;
    int at = RHighlight::MaxTextBytes;
    while (at > 0 && !IsRangeSeparator(t[at]))
        --at;
    return t.left(at);
}

QString RuleLabel(const RHighlight &rule)
{
    QString label = rule.name;
    label.remove(QLatin1Char('&'));
    return label;
}

} // namespace

RColor RHighlight::GetRuleColor(bool textMode) const
{
    if (useCustomColor == 1)
        return customColor;
    const RTheme &theme = RTheme::Current();
    return textMode ? theme.GetColorPair2(323, 324) : theme.GetColorPair2(27, 28);
}

int RHighlight::ParseRanges()
{
    if (!byteTable)
        byteTable = std::make_unique<uint8_t[]>(256);
    if (!entryColors)
        entryColors = std::make_unique<RColor[]>(256);
    std::memset(byteTable.get(), 0, 256);
    for (int i = 0; i < 256; ++i)
        entryColors[i] = RColor();
    if (method == 1) {
        wordTables.resize(256);
        for (auto &table : wordTables) {
            if (!table)
                table = std::make_unique<uint8_t[]>(256);
            std::memset(table.get(), 0, 256);
        }
    }
    changed = 0;
    ++tableBuilds;
    m_builtMethod = method;
    m_builtUseCustom = useCustomColor;
    m_builtCustom = customColor;
    m_builtEntries = entries.size();

    int errors = 0;
    entryCount = 1;
    for (size_t e = 0; e < entries.size(); ++e) {
        if (entryCount > MaxEntries) {
            ShowStatusWarning(QStringLiteral("Highlight rule '%1' uses only its first %2 entries; "
                                             "entry %3 and the ones after it are ignored.")
                                  .arg(RuleLabel(*this))
                                  .arg(MaxEntries)
                                  .arg(e + 1));
            break;
        }
        bool cut = false;
        const QByteArray text = RangeTextOf(entries[e].text, cut);
        if (cut)
            ShowStatusWarning(QStringLiteral("Entry %1 of highlight rule '%2' is longer than %3 "
                                             "bytes; the rest of it is ignored.")
                                  .arg(e + 1)
                                  .arg(RuleLabel(*this))
                                  .arg(MaxTextBytes));
        errors = MarkRangeText(text, method, uint8_t(entryCount), byteTable.get(), wordTables);
        entryColors[entryCount] = useCustomColor == 1 ? customColor : entries[e].color;
        ++entryCount;
        if (errors) {
            ShowStatusWarning(QStringLiteral("Error parsing highlight ranges ") + entries[e].text);
            break;
        }
    }
    // Uniform word tables fold into the byte table, also after an error so
    // the entries read before it still colour.
    if (method == 1) {
        for (int h = 0; h < 256; ++h) {
            const uint8_t *table = wordTables[size_t(h)].get();
            bool uniform = true;
            for (int l = 1; l < 256 && uniform; ++l)
                uniform = table[l] == table[0];
            if (uniform) {
                byteTable[h] = table[0];
                wordTables[size_t(h)].reset();
            } else {
                byteTable[h] = 255;
            }
        }
    }
    return errors;
}

namespace {
// The colour of each entry number with theme references resolved, and which
// of its sides it writes.
struct RResolvedColors
{
    RColor pair[256];
    uint8_t sides[256] = {};

    void Set(int n, const RColor &source)
    {
        RColor resolved(-1, -1);
        RColor::ResolveTheme(resolved, source);
        pair[n] = resolved;
        sides[n] = uint8_t((source.fore != -1 ? 1 : 0) | (source.back != -1 ? 2 : 0));
    }
    void Merge(int n, RColor &target) const
    {
        const uint8_t s = sides[n];
        if (s & 1)
            target.fore = pair[n].fore;
        if (s & 2)
            target.back = pair[n].back;
    }
};

// The marked byte values of a byte table as runs of consecutive values,
// when there are at most four: most rules mark a few values or a range, and
// then stretches without any of them are passed over 16 bytes at a time.
struct RMarkedRuns
{
    int count = 0;
    uint8_t low[4] = {}, high[4] = {};

    explicit RMarkedRuns(const uint8_t *table)
    {
        for (int v = 0; v < 256;) {
            if (!table[v]) {
                ++v;
                continue;
            }
            if (count == 4) {
                count = -1;
                return;
            }
            low[count] = uint8_t(v);
            while (v < 256 && table[v])
                ++v;
            high[count++] = uint8_t(v - 1);
        }
    }
};

// Colours the bytes of one-byte rules.
void ColorMarkedBytes(const uint8_t *table, const RResolvedColors &resolved, const uint8_t *bytes,
                      Rint64 length, RColor *colors)
{
    Rint64 i = 0;
#if defined(__SSE2__)
    const RMarkedRuns runs(table);
    if (runs.count == 0)
        return;
    if (runs.count > 0) {
        __m128i low[4], span[4];
        for (int r = 0; r < runs.count; ++r) {
            low[r] = _mm_set1_epi8(char(runs.low[r]));
            span[r] = _mm_set1_epi8(char(runs.high[r] - runs.low[r]));
        }
        for (; i + 16 <= length; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i));
            __m128i hit = _mm_setzero_si128();
            for (int r = 0; r < runs.count; ++r) {
                // v - low <= high - low, unsigned: the value lies in the run.
                const __m128i d = _mm_sub_epi8(v, low[r]);
                hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_min_epu8(d, span[r]), d));
            }
            for (unsigned mask = unsigned(_mm_movemask_epi8(hit)); mask; mask &= mask - 1) {
                const int k = __builtin_ctz(mask);
                resolved.Merge(table[bytes[i + k]], colors[i + k]);
            }
        }
    }
#endif
    for (; i < length; ++i) {
        const uint8_t n = table[bytes[i]];
        if (n)
            resolved.Merge(n, colors[i]);
    }
}
} // namespace

void RHighlight::ApplyToColors(Rint64 start, Rint64 length, const uint8_t *bytes, RColor *colors,
                               int byteOrder, bool single, bool textMode)
{
    if (method == 2 || !bytes || !colors || length <= 0)
        return;
    if (changed || !byteTable || m_builtMethod != method || m_builtUseCustom != useCustomColor ||
        m_builtCustom != customColor || m_builtEntries != entries.size())
        ParseRanges();
    RResolvedColors resolved;
    if (single) {
        // One pair for every entry: resolve it once.
        resolved.Set(1, GetRuleColor(textMode));
        for (int n = 2; n < 255; ++n) {
            resolved.pair[n] = resolved.pair[1];
            resolved.sides[n] = resolved.sides[1];
        }
    } else {
        for (int n = 1; n < entryCount && n < 255; ++n)
            resolved.Set(n, entryColors[n]);
    }
    const uint8_t *table = byteTable.get();
    if (method == 0) {
        ColorMarkedBytes(table, resolved, bytes, length, colors);
        return;
    }
    // 16-bit units start at even addresses; a unit cut by the range's end is
    // not coloured.
    const int highAt = byteOrder == 1 ? 0 : 1;
    for (Rint64 i = (start & 1) ? 1 : 0; i + 1 < length; i += 2) {
        const uint8_t high = bytes[i + highAt];
        const uint8_t low = bytes[i + 1 - highAt];
        uint8_t n = table[high];
        if (n == 255)
            n = wordTables[high][low];
        if (n && n != 255) {
            resolved.Merge(n, colors[i]);
            resolved.Merge(n, colors[i + 1]);
        }
    }
}

RRangeList *RHighlight::GetFoundRanges()
{
    std::lock_guard<std::mutex> hold(m_foundLock);
    if (!m_foundRanges)
        m_foundRanges = std::make_unique<RRangeList>(RRangeList::NoText);
    return m_foundRanges.get();
}

void RHighlight::ClearFoundRanges()
{
    std::lock_guard<std::mutex> hold(m_foundLock);
    m_foundRanges.reset();
}
