#pragma once
// How the editor view measures its font: advances of characters and
// clusters, the row height and the glyph lookup of private-use characters.
// The view owns one; tests install fixed advances in its place.
#include <QFont>
#include <QFontMetricsF>

class REditMeasure
{
public:
    REditMeasure();
    virtual ~REditMeasure();
    REditMeasure(const REditMeasure &) = delete;
    REditMeasure &operator=(const REditMeasure &) = delete;

    virtual void SetFont(const QFont &font);
    virtual double Advance(char16_t unit);
    // A cluster of UTF-16 units as one shaped run.
    virtual double Advance(const char16_t *units, int count);
    // QFontMetrics::height and descent of the font.
    virtual int Height();
    virtual int Descent();
    virtual bool InFont(char32_t code);
    // Whole-pixel advance of one character (symbols in narrow columns).
    virtual int IntAdvance(char32_t code);

protected:
    QFont m_font;
    QFontMetricsF m_metrics;
    // Latin-1 advances filled by SetFont, so measuring never writes shared
    // state while a row is walked.
    double m_latin1[256];
};
