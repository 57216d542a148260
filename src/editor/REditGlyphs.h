#pragma once
// Runs of simple characters drawn as glyphs at the positions the view
// measured, without shaping them again: the characters below U+0300 that
// the font has glyphs for. Anything else is left to the caller's text call.
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QVector>

class QPainter;

class REditGlyphs
{
public:
    // Takes the font's glyphs; nothing happens when it is the same font.
    void SetFont(const QFont &font);
    // Draws units[i] at origin + (xs[i], 0); false, with nothing drawn,
    // when a unit has no glyph of its own here.
    bool Draw(QPainter &p, const QPointF &origin, const char16_t *units, int count,
              const double *xs);

private:
    static constexpr int kTableSize = 0x300;
    QFont m_font;
    bool m_ready = false;
    QRawFont m_raw;
    quint32 m_index[kTableSize] = {};
    QVector<quint32> m_glyphs;
    QVector<QPointF> m_positions;
    QGlyphRun m_run;
};
