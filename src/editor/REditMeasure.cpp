/*
 * Measures text with a QFontMetricsF kept for the current font, answering single units below 256
 * from an advance table that SetFont fills, and sending other units, clusters, height, descent,
 * glyph lookup and whole-pixel advances to Qt's metrics.
 */
#include "editor/REditMeasure.h"

#include <QFontMetrics>
#include <QString>

// m_metrics is first built from the default m_font; SetFont then rebuilds it and fills the Latin-1
// table, so the table is never read unfilled.
REditMeasure::REditMeasure() : m_metrics(m_font)
{
    SetFont(m_font);
}

REditMeasure::~REditMeasure() = default;

void REditMeasure::SetFont(const QFont &font)
{
    m_font = font;
    m_metrics = QFontMetricsF(font);
    for (int i = 0; i < 256; ++i)
        m_latin1[i] = m_metrics.horizontalAdvance(QChar(i));
}

double REditMeasure::Advance(char16_t unit)
{
    if (unit < 256)
        return m_latin1[unit];
    return m_metrics.horizontalAdvance(QChar(unit));
}

// A single unit takes the cached path; a longer cluster is measured as one QString, so its advance
// can differ from the sum of its units.
double REditMeasure::Advance(const char16_t *units, int count)
{
    if (count == 1)
        return Advance(units[0]);
    if (count <= 0)
        return 0;
    return m_metrics.horizontalAdvance(
        QString(reinterpret_cast<const QChar *>(units), count));
}

int REditMeasure::Height()
{
    return QFontMetrics(m_font).height();
}

int REditMeasure::Descent()
{
    return QFontMetrics(m_font).descent();
}

bool REditMeasure::InFont(char32_t code)
{
    return QFontMetrics(m_font).inFontUcs4(uint(code));
}

int REditMeasure::IntAdvance(char32_t code)
{
    if (code == 0)
        return 0;
    return QFontMetrics(m_font).horizontalAdvance(QString::fromUcs4(&code, 1));
}
