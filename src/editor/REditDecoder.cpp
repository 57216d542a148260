/*
 * Decodes a row's raw bytes into UTF-16 characters for the chosen character set. SetCharSet picks
 * one of three modes: a 256-entry table for no set or single-byte fixed-width sets, direct
 * assembly of UTF-16 units, or the set's codec fed one byte at a time with a converter state that
 * carries partial sequences between calls. NextChar skips bytes that give nothing and returns the
 * next REditChar with its units and the byte span start to end that produced it. BuildTable runs
 * after each mode change, from both the constructor and SetCharSet.
 */
#include "editor/REditDecoder.h"

#include "document/RCharSet.h"

#include <QChar>
#include <QString>

char32_t REditChar::Code() const
{
    // A valid surrogate pair becomes one code point; otherwise the first unit, or 0 when there is
    // none.
    if (count == 2 && QChar::isHighSurrogate(units[0]) && QChar::isLowSurrogate(units[1]))
        return QChar::surrogateToUcs4(units[0], units[1]);
    return count > 0 ? char32_t(units[0]) : 0;
}

REditDecoder::REditDecoder()
{
    BuildTable();
}

void REditDecoder::SetCharSet(RCharSet *set, int bigEndian)
{
    m_set = set;
    m_bigEndian = bigEndian ? 1 : 0;
    m_utf8 = false;
    m_unitBytes = 1;
    // No set or a fixed-width one-byte set uses the table, two-byte UTF-16 its own mode, and every
    // other set the codec, with a flag for the UTF-8 ASCII shortcut.
    if (!set || (set->fixedWidth && set->unitSize == 1)) {
        m_mode = ModeTable;
    } else if (set->unitSize == 2 && set->encoding == QLatin1String("UTF-16")) {
        m_mode = ModeUtf16;
        m_unitBytes = 2;
    } else {
        m_mode = ModeCodec;
        m_utf8 = set->encoding == QLatin1String("UTF-8");
    }
    BuildTable();
}

bool REditDecoder::Only7Bit() const
{
    return m_set && m_set->limit128;
}

void REditDecoder::BuildTable()
{
    for (int b = 0; b < 256; ++b) {
        if (!m_set) {
            // Without a set each byte stands for the code of the same value.
            m_table[b] = b;
            continue;
        }
        if (m_mode != ModeTable) {
            m_table[b] = -1;
            continue;
        }
        const char c = char(b);
        const QString s = m_set->ToUnicode(m_bigEndian, &c, 1);
        // Each byte is decoded alone; a result that is not exactly one unit becomes -1, which the
        // table mode skips.
        m_table[b] = s.size() == 1 ? int32_t(s.at(0).unicode()) : -1;
    }
}

void REditDecoder::ResetState(QTextCodec::ConverterState *state)
{
    if (!state)
        return;
    // The state is cleared before the flag is set.
    state->clear();
    // Keep a byte-order mark inside the text as a character: a row may
    // start anywhere in the document.
    state->flags |= QStringConverter::Flag::ConvertInitialBom;
}

int REditDecoder::DecodeUnit(const uint8_t *bytes, char16_t out[2],
                             QTextCodec::ConverterState *state)
{
    switch (m_mode) {
    case ModeTable: {
        const int32_t v = m_table[bytes[0]];
        if (v < 0)
            return 0;
        out[0] = char16_t(v);
        return 1;
    }
    case ModeUtf16: {
        // The byte order follows m_bigEndian.
        const char16_t u = m_bigEndian ? char16_t((bytes[0] << 8) | bytes[1])
                                       : char16_t(bytes[0] | (bytes[1] << 8));
        // Without a state each unit comes back alone, surrogate halves included.
        if (!state) {
            out[0] = u;
            return 1;
        }
        // A pair may straddle two rows: the high half waits in the state
        // like a partial sequence of a multi-byte set.
        const bool pending = state->remainingChars > 0;
        const char16_t high = char16_t(state->state_data[0]);
        // The pending mark is cleared on each call, so a high half pairs only with the unit right
        // after it; a lone low half is returned as it is.
        state->remainingChars = 0;
        if (QChar::isHighSurrogate(u)) {
            state->remainingChars = 1;
            state->state_data[0] = u;
            return 0;
        }
        if (pending && QChar::isLowSurrogate(u)) {
            out[0] = high;
            out[1] = u;
            return 2;
        }
        out[0] = u;
        return 1;
    }
    case ModeCodec:
        break;
    }
    // An ASCII byte in UTF-8 with no sequence in progress skips the codec.
    if (m_utf8 && bytes[0] < 0x80 && (!state || state->remainingChars == 0)) {
        out[0] = bytes[0];
        return 1;
    }
    const QString s = m_set->ToUnicode(m_bigEndian, reinterpret_cast<const char *>(bytes), 1,
                                       state);
    // At most two units are kept from what the codec returns.
    const int n = int(s.size() > 2 ? 2 : s.size());
    for (int i = 0; i < n; ++i)
        out[i] = s.at(i).unicode();
    return n;
}

bool REditDecoder::NextChar(const uint8_t *bytes, int length, int *pos,
                            QTextCodec::ConverterState *state, REditChar *out)
{
    const int u = m_unitBytes;
    int p = *pos;
    // start marks the first byte of the character being built.
    int start = p;
    if (m_mode == ModeTable) {
        // One byte, one table entry: the common case, kept off the general loop.
        for (; p < length; ++p) {
            const int32_t v = m_table[bytes[p]];
            if (v < 0)
                continue;
            out->units[0] = char16_t(v);
            out->units[1] = 0;
            out->count = 1;
            out->start = p;
            out->end = p + 1;
            *pos = p + 1;
            return true;
        }
        *pos = p;
        return false;
    }
    // Only whole units are read; trailing bytes of a partial unit are left and pos stops before
    // them.
    while (p + u <= length) {
        char16_t units[2];
        int n = DecodeUnit(bytes + p, units, state);
        p += u;
        if (n == 0) {
            // Bytes that give nothing move start on only when no sequence is pending, so a
            // finished multi-byte character's span covers its whole sequence.
            if (!state || state->remainingChars == 0)
                start = p;
            continue;
        }
        // In UTF-16 mode a high half comes back as one unit only without a state, so the next unit
        // is read here to pair it.
        if (n == 1 && m_mode == ModeUtf16 && QChar::isHighSurrogate(units[0]) &&
            p + u <= length) {
            char16_t low[2];
            // When the next unit is not a low half the high half is returned alone and that unit
            // is decoded again on the next call.
            if (DecodeUnit(bytes + p, low, state) == 1 && QChar::isLowSurrogate(low[0])) {
                units[1] = low[0];
                n = 2;
                p += u;
            }
        }
        out->units[0] = units[0];
        out->units[1] = n > 1 ? units[1] : 0;
        out->count = n;
        out->start = start;
        out->end = p;
        *pos = p;
        return true;
    }
    *pos = p;
    return false;
}
