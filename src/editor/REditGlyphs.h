#pragma once
// Runs of simple characters drawn as glyphs at the positions the view
// measured, without shaping them again: the characters below U+0300 that
// the font has glyphs for. Anything else is left to the caller's text call.
// Glyphs without ink (spaces) are left out on screen, where each costs a
// glyph lookup; printers and PDF files still get them for their text.
#include <QFont>
#include <QGlyphRun>
#include <QRawFont>
#include <QVector>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

class REditGlyphs
{
public:
    // Takes the font's glyphs; nothing happens when it is the same font.
    void SetFont(const QFont &font);
    bool HasFont(const QFont &font) const { return m_ready && font == m_font; }
    // Queues units[i] at origin + (xs[i], 0) in `color` for Flush, which
    // draws a row's queued glyphs with one call per colour: each call costs
    // far more than a glyph. False, with nothing queued, when a unit has no
    // glyph of its own here. dropBlanks leaves out glyphs without ink.
    bool Queue(const QPointF &origin, const char16_t *units, int count, const double *xs,
               int32_t color, bool dropBlanks = false);
    bool HasQueued() const { return m_queued > 0; }
    // setPen(color) readies the painter's pen for a colour's glyphs.
    void Flush(QPainter &p, const std::function<void(int32_t)> &setPen);

private:
    static constexpr int kTableSize = 0x300;
    struct Queued
    {
        int32_t color = 0;
        QVector<quint32> glyphs;
        QVector<QPointF> positions;
    };
    bool Glyphs(const char16_t *units, int count, quint32 *out) const;

    QFont m_font;
    bool m_ready = false;
    QRawFont m_raw;
    quint32 m_index[kTableSize] = {};
    bool m_blank[kTableSize] = {};
    QGlyphRun m_run;
    // Colours in use are the first m_queued entries; the others keep their
    // storage for the next row.
    std::vector<Queued> m_queue;
    int m_queued = 0;
};
