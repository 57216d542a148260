// A text row's glyphs are gathered by colour and drawn after the row's
// backgrounds: each run must still show in its own colour, also around text
// that is shaped by the text call instead.
#include "EditorTestSupport.h"

#include <QImage>
#include <QPainter>

using namespace edittest;

namespace {

class EditRowText : public CharSetFixture
{
};

enum Ink { None, Red, Green, Blue };

Ink InkOf(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    if (r > g + 40 && r > b + 40)
        return Red;
    if (g > r + 40 && g > b + 40)
        return Green;
    if (b > r + 40 && b > g + 40)
        return Blue;
    return None;
}

} // namespace

TEST_F(EditRowText, RunsKeepTheirColoursAroundShapedText)
{
    // Colours are stored blue-green-red.
    constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;
    // "λ" (U+03BB) is past the glyph table: the text call draws it, between
    // runs that wait to be drawn, and a red run follows it again.
    const QByteArray line = QByteArray("aaaa bbbb ") + QByteArray("\xCE\xBB").repeated(4) +
                            " cccc dddd\n";
    TextView t(line, false, 80, 800, 160, CHARSET_UTF8);
    REditOrvo &v = *t.view;
    v.highlightLine = 0;
    // Byte offsets of the words: a 0, b 5, lambdas 10..17, c 19, d 24.
    t.page->colorAt = [&](Rint64 pos, int32_t *fore, int32_t *back) {
        *back = -1;
        if (pos < 4 || (pos >= 19 && pos < 23))
            *fore = kRed;
        else if (pos >= 5 && pos < 9)
            *fore = kBlue;
        else if (pos >= 10 && pos < 18)
            *fore = kGreen;
        else if (pos >= 24 && pos < 28)
            *fore = kBlue | 0x1000000; // bold
    };
    const QRect band(v.addressAreaWidth, 0, v.width() - v.addressAreaWidth, v.rowHeight);
    QImage img(v.width(), v.rowHeight, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        v.PaintRow(p, 0, 0, band, false, 0);
    }
    struct Word
    {
        int firstCell, cells;
        Ink ink;
        const char *name;
    };
    // One cell per character: cells 0-3, 5-8, 10-13, 15-18, 20-23.
    const Word words[] = {{0, 4, Red, "a"},
                          {5, 4, Blue, "b"},
                          {10, 4, Green, "lambda"},
                          {15, 4, Red, "c"},
                          {20, 4, Blue, "bold d"}};
    for (const Word &w : words) {
        const int x0 = int(band.left() + v.textLeftMargin + w.firstCell * v.charWidth);
        const int x1 = int(band.left() + v.textLeftMargin + (w.firstCell + w.cells) * v.charWidth);
        int own = 0, other = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = x0; x < x1; ++x) {
                const Ink ink = InkOf(img.pixel(x, y));
                own += ink == w.ink;
                other += ink != None && ink != w.ink;
            }
        EXPECT_GT(own, 10) << w.name;
        EXPECT_EQ(other, 0) << w.name;
    }
}

TEST_F(EditRowText, GlyphsLandWhereTheTextCallPutsThem)
{
    // Letters, marks, Latin-1, blanks (spaces, no-break space) that are left
    // out of the runs but still move the next glyph on, and a euro sign past
    // the glyph table that the text call draws.
    const QByteArray line = QByteArray("  Hi, World! ~{|}  x\xA0y \x80 \xE9\xFC\xDF 0123 \xA0Qq\n");
    QString chars = QString::fromLatin1(line.chopped(1));
    chars.replace(QChar(0x80), QChar(0x20AC));
    TextView t(line, false, 80, 800, 40, CHARSET_ANSI);
    REditOrvo &v = *t.view;
    v.highlightLine = 0;
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(10);
    v.setFont(font);
    // The row opens with red blanks alone; red comes back with the euro
    // sign, which the glyphs cannot draw, while black glyphs wait; green
    // follows.
    const int euro = line.indexOf('\x80');
    auto colorOf = [&](int i) { return i < 2 || i == euro ? 0 : i < euro ? 1 : 2; };
    const int32_t stored[] = {0x0000FF, 0x000000, 0x00FF00}; // blue-green-red
    const QColor shown[] = {Qt::red, Qt::black, Qt::green};
    t.page->colorAt = [&](Rint64 pos, int32_t *fore, int32_t *back) {
        *fore = stored[colorOf(int(pos))];
        *back = -1;
    };
    const QRect band(v.addressAreaWidth, 0, v.width() - v.addressAreaWidth, v.rowHeight);
    QImage ours(v.width(), v.rowHeight, QImage::Format_RGB32);
    ours.fill(Qt::white);
    {
        QPainter p(&ours);
        p.setFont(font);
        v.PaintRow(p, 0, 0, band, false, 0);
    }
    // The same characters one text call each, at the cells the view measured.
    QImage text(ours.size(), QImage::Format_RGB32);
    text.fill(Qt::white);
    const QRgb paper = ours.pixel(band.right(), 0);
    {
        QPainter p(&text);
        p.fillRect(band, paper);
        p.setFont(font);
        const int baseline = band.bottom() - v.lineSpacingExtra / 2 - (v.Measure()->Descent() - 1);
        for (int i = 0; i < chars.size(); ++i) {
            p.setPen(shown[colorOf(i)]);
            p.drawText(QPointF(band.left() + v.textLeftMargin + i * v.charWidth, baseline),
                       QString(chars[i]));
        }
    }
    int differing = 0, inked = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            differing += ours.pixel(x, y) != text.pixel(x, y);
            inked += text.pixel(x, y) != paper;
        }
    EXPECT_GT(inked, 300);
    EXPECT_EQ(differing, 0);
}
