/*
 * Draws runs of simple characters as glyphs at positions the caller supplies. SetFont first fills
 * two tables for each code unit below kTableSize: its glyph index (0 for control codes and for
 * units the font lacks) and whether it is a blank, meaning whitespace with no ink. Queue looks
 * units up in these tables through Glyphs and appends glyphs and positions to one entry per
 * colour. Flush then draws each colour's entry with a single glyph-run call and empties it for the
 * next row.
 */
#include "editor/REditGlyphs.h"

#include <QPainter>

void REditGlyphs::SetFont(const QFont &font)
{
    if (m_ready && font == m_font)
        return;
    m_font = font;
    m_raw = QRawFont::fromFont(font);
    m_ready = true;
    QChar chars[kTableSize];
    for (int i = 0; i < kTableSize; ++i)
        chars[i] = QChar(char16_t(i));
    int n = kTableSize;
    // If the lookup fails, every index becomes 0, so Glyphs rejects any run until a usable font is
    // set.
    if (!m_raw.isValid() || !m_raw.glyphIndexesForChars(chars, kTableSize, m_index, &n))
        std::fill(m_index, m_index + kTableSize, 0);
    // Controls have no glyph of their own to draw.
    for (int i = 0; i < 32; ++i)
        m_index[i] = 0;
    // A blank has a glyph, is whitespace and has an empty bounding rectangle, so dropping it
    // changes nothing on screen.
    for (int i = 0; i < kTableSize; ++i)
        m_blank[i] =
            m_index[i] && QChar::isSpace(char32_t(i)) && m_raw.boundingRect(m_index[i]).isEmpty();
    m_run.setRawFont(m_raw);
}

bool REditGlyphs::Glyphs(const char16_t *units, int count, quint32 *out) const
{
    for (int i = 0; i < count; ++i) {
        const char16_t u = units[i];
        // A unit of 0x300 or above counts as missing, so the whole run fails rather than being
        // drawn in part.
        const quint32 glyph = u < kTableSize ? m_index[u] : 0;
        if (!glyph)
            return false;
        out[i] = glyph;
    }
    return true;
}

bool REditGlyphs::Queue(const QPointF &origin, const char16_t *units, int count, const double *xs,
                        int32_t color, bool dropBlanks)
{
    if (!m_raw.isValid() || count <= 0)
        return false;
    int k = 0;
    while (k < m_queued && m_queue[size_t(k)].color != color)
        ++k;
    // A colour may hold no glyphs yet (only blanks): "new" is not "empty".
    const bool added = k == m_queued;
    if (added) {
        if (size_t(k) == m_queue.size())
            m_queue.emplace_back();
        m_queue[size_t(k)].color = color;
        ++m_queued;
    }
    Queued &q = m_queue[size_t(k)];
    const int at = q.glyphs.size();
    q.glyphs.resize(at + count);
    quint32 *out = q.glyphs.data() + at;
    if (!Glyphs(units, count, out)) {
        // Only the glyph vector has grown at this point; shrinking it back leaves the entry
        // exactly as it was before the call.
        q.glyphs.resize(at);
        if (added)
            --m_queued; // a new colour is always the last
        return false;
    }
    // Drawn from (0, 0): the sums are those a draw from origin would make.
    q.positions.resize(at + count);
    QPointF *to = q.positions.data() + at;
    int kept = 0;
    // The loop compacts in place. Since kept never exceeds i, writing out[kept] never overwrites a
    // glyph not yet read. For example, "a b" with dropBlanks keeps 2 glyphs, at xs[0] and xs[2].
    for (int i = 0; i < count; ++i) {
        if (dropBlanks && m_blank[units[i]])
            continue;
        out[kept] = out[i];
        to[kept++] = QPointF(origin.x() + xs[i], origin.y());
    }
    q.glyphs.resize(at + kept);
    q.positions.resize(at + kept);
    return true;
}

void REditGlyphs::Flush(QPainter &p, const std::function<void(int32_t)> &setPen)
{
    for (int k = 0; k < m_queued; ++k) {
        Queued &q = m_queue[size_t(k)];
        if (q.glyphs.isEmpty())
            continue; // only blanks in this colour
        setPen(q.color);
        m_run.setGlyphIndexes(q.glyphs);
        m_run.setPositions(q.positions);
        p.drawGlyphRun(QPointF(0, 0), m_run);
        // Emptying the run releases its share of q's vectors before they are resized.
        m_run.setGlyphIndexes(QVector<quint32>());
        m_run.setPositions(QVector<QPointF>());
        q.glyphs.resize(0);
        q.positions.resize(0);
    }
    m_queued = 0;
}
