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
    if (!m_raw.isValid() || !m_raw.glyphIndexesForChars(chars, kTableSize, m_index, &n))
        std::fill(m_index, m_index + kTableSize, 0);
    // Controls have no glyph of their own to draw.
    for (int i = 0; i < 32; ++i)
        m_index[i] = 0;
    m_run.setRawFont(m_raw);
}

bool REditGlyphs::Draw(QPainter &p, const QPointF &origin, const char16_t *units, int count,
                       const double *xs)
{
    if (!m_raw.isValid() || count <= 0)
        return false;
    m_glyphs.resize(count);
    m_positions.resize(count);
    for (int i = 0; i < count; ++i) {
        const char16_t u = units[i];
        const quint32 glyph = u < kTableSize ? m_index[u] : 0;
        if (!glyph)
            return false;
        m_glyphs[i] = glyph;
        m_positions[i] = QPointF(xs[i], 0);
    }
    m_run.setGlyphIndexes(m_glyphs);
    m_run.setPositions(m_positions);
    p.drawGlyphRun(origin, m_run);
    return true;
}
