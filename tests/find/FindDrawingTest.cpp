// Drawing of the result grids: markup cells, file rows and the overview
// strip, painted into images.
#include "FindPanelTestSupport.h"

#include "find/RFindItemDelegate.h"
#include "syntax/RTheme.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>

using findtest::FindPanelTest;

namespace {

// Concatenates one MakeMarkup chunk per pair, in the given order, so a test can write a cell as a
// list of tag and text pairs.
QString Markup(std::initializer_list<std::pair<char16_t, const char *>> chunks)
{
    QString text;
    for (const auto &[tag, s] : chunks)
        text += MakeMarkup(QString::fromUtf8(s), tag);
    return text;
}

// Sums the widths of the non-bold pieces on one side of the match: with afterMatch false it counts
// pieces before the first bold piece, with true those after it, and never bold pieces themselves.
// For widths plain 30, bold 20, plain 15 it gives 30 before and 15 after.
int SideWidth(const std::vector<RFindMarkupPiece> &pieces, bool afterMatch)
{
    int width = 0;
    bool matched = false;
    for (const RFindMarkupPiece &p : pieces) {
        if (p.bold)
            matched = true;
        else if (matched == afterMatch)
            width += p.width;
    }
    return width;
}

// A cell too narrow for its text keeps the match at full width, puts an ellipsis into each
// shortened side, and gives the text before the match about twice the width of the text after it.
TEST(FindMarkupLayout, NarrowCellsKeepTheMatchAndShareTheRestTwoToOne)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    const QFontMetrics metrics(font);
    const char *before40 = "0123456789012345678901234567890123456789";
    const char *after40 = "9876543210987654321098765432109876543210";
    const QString cell =
        Markup({{MARKUP_PLAIN, before40}, {MARKUP_MATCH, "abc"}, {MARKUP_PLAIN, after40}});
    // Everything fits: drawn as measured, one after the other.
    auto wide = LayoutFindMarkup(cell, font, 2, 1000);
    ASSERT_EQ(wide.size(), 3u);
    EXPECT_EQ(wide[0].text, QString::fromLatin1(before40));
    EXPECT_EQ(wide[0].x, 2);
    EXPECT_EQ(wide[1].x, 2 + wide[0].width);
    EXPECT_TRUE(wide[1].bold);

    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const int match = QFontMetrics(bold).horizontalAdvance(QStringLiteral("abc"));
    // The width holds the match plus only the 40 leading digits, so the 80 side characters must
    // shrink and both sides get cut.
    const int width = match + metrics.horizontalAdvance(QString::fromLatin1(before40));
    auto narrow = LayoutFindMarkup(cell, font, 0, width);
    ASSERT_EQ(narrow.size(), 3u);
    EXPECT_EQ(narrow[1].text, QStringLiteral("abc"));
    EXPECT_EQ(narrow[1].width, match);
    EXPECT_TRUE(narrow[0].text.contains(QChar(0x2026)));
    EXPECT_TRUE(narrow[2].text.contains(QChar(0x2026)));
    // The ratio is checked within a margin around two to one, not as an exact value.
    const double before = SideWidth(narrow, false), after = SideWidth(narrow, true);
    ASSERT_GT(after, 0);
    EXPECT_GT(before / after, 1.6);
    EXPECT_LT(before / after, 2.4);
    // The last piece must end inside the cell, at or before its right edge.
    EXPECT_LE(narrow.back().x + narrow.back().width, width);

    // One side only: it takes all the spare width.
    auto noBefore =
        LayoutFindMarkup(Markup({{MARKUP_MATCH, "abc"}, {MARKUP_PLAIN, "9876543210"}}), font, 0,
                         match + metrics.horizontalAdvance(QStringLiteral("98765")));
    ASSERT_EQ(noBefore.size(), 2u);
    EXPECT_GT(noBefore[1].width, 0);
    auto noAfter =
        LayoutFindMarkup(Markup({{MARKUP_PLAIN, "0123456789"}, {MARKUP_MATCH, "abc"}}), font, 0,
                         match + metrics.horizontalAdvance(QStringLiteral("01234")));
    ASSERT_EQ(noAfter.size(), 2u);
    EXPECT_GT(noAfter[0].width, 0);
}

TEST(FindMarkupLayout, LineFeedsAndBadTags)
{
    const QFont font;
    // The line feed and U+2028 each become U+0001, and the three lines stay one piece.
    auto pieces = LayoutFindMarkup(Markup({{MARKUP_MATCH, "a\nb\u2028c"}}), font, 0, 500);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].text, QString::fromUtf16(u"a\u0001b\u0001c"));
    // A line-number chunk is measured as nothing and not drawn.
    pieces = LayoutFindMarkup(Markup({{MARKUP_LINE, "12"}, {MARKUP_MATCH, "x"}}), font, 0, 500);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].text, QStringLiteral("x"));
    // A first tag below 0x2000, or a length past the end, draws nothing.
    EXPECT_TRUE(LayoutFindMarkup(Markup({{0x1000, "plain"}}), font, 0, 500).empty());
    // Dropping three characters leaves a chunk whose stated length runs past the end of the
    // string.
    QString cut = Markup({{MARKUP_MATCH, "abcdef"}});
    cut.chop(3);
    EXPECT_TRUE(LayoutFindMarkup(cut, font, 0, 500).empty());
}

// The strip over an image larger than its widget, so bars outside the box
// would show.
class OverviewStrip : public ::testing::Test
{
protected:
    QWidget box;
    QImage image;
    RFindRanges set;

    // The image is 20 pixels wider and 40 taller than the widget and filled with magenta, so any
    // pixel drawn outside the widget's box stays visible as a non-magenta pixel.
    void Paint(int width, int height, int current)
    {
        box.resize(width, height);
        image = QImage(width + 20, height + 40, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        DrawFindOverview(&box, &painter, 2, current, &set);
    }
    // Rebuilds the set as one file of fileSize bytes with hits at 0, spacing, 2 × spacing and so
    // on, each size bytes long, then updates the index before any drawing.
    void Fill(Rint64 fileSize, int hits, Rint64 spacing, Rint64 size)
    {
        set.Clear();
        set.AddFile(0, QStringLiteral("f"), QStringLiteral("x"), fileSize, 0, QString(), 0, 1, 0,
                    0);
        for (int i = 0; i < hits; ++i)
            set.AddHit(i * spacing, size, RColor(), nullptr);
        set.UpdateIndex();
    }
    QRgb At(int x, int y) const { return image.pixel(x, y); }
    // Theme colour of a slot as a plain rgb value, to compare directly with image pixels.
    static QRgb Slot(int slot) { return RTheme::Current().GetColor(slot).rgb(); }
};

TEST_F(OverviewStrip, TooSmallOrEmptyStrips)
{
    Fill(1000, 3, 100, 10);
    // At 8 pixels wide the strip draws nothing at all, so every pixel of the larger image must
    // stay magenta.
    Paint(8, 200, 1);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(At(x, y), QColor(Qt::magenta).rgb());
    // A file size of 0: the empty look.
    Fill(0, 3, 100, 10);
    Paint(30, 200, 1);
    EXPECT_EQ(At(15, 100), Slot(108));
}

TEST_F(OverviewStrip, EveryTenthOfAThousandHitsAndClippedBars)
{
    // One pixel row per hit: O = h - 8 = 1000 rows for 1000 bytes.
    Fill(1000, 1000, 1, 1);
    Paint(30, 1008, -1);
    EXPECT_EQ(At(15, 5), Slot(99));      // hit 0
    EXPECT_EQ(At(15, 5 + 10), Slot(99)); // hit 10
    EXPECT_EQ(At(15, 5 + 5), Slot(98)); // hit 5 is not considered
    // 150 hits: every one.
    Fill(150, 150, 1, 1);
    Paint(30, 158, -1);
    for (int a : {0, 5, 77, 149})
        EXPECT_EQ(At(15, 5 + a), Slot(99)) << a;
    // Hits an import placed past the end stay inside the box.
    Fill(100, 1, 0, 1);
    // A hit at byte 5000 in a 100-byte file lies far past the end of the strip's range.
    set.AddHit(5000, 10, RColor(), nullptr);
    set.UpdateIndex();
    Paint(30, 100, 2);
    // Rows from the widget's height down belong only to the image, so they must still be magenta.
    for (int y = 100; y < image.height(); ++y)
        ASSERT_EQ(At(15, y), QColor(Qt::magenta).rgb()) << y;
    // The current hit's arrows on both sides.
    Fill(1000, 1000, 1, 1);
    Paint(30, 1008, 1 + 500);
    EXPECT_EQ(At(15, 5 + 500), Slot(100));
    // The arrows sit one row above the current hit's bar, at columns 2 and 29, the two edges of
    // the 30-pixel box.
    EXPECT_EQ(At(2, 4 + 500), Slot(105));
    EXPECT_EQ(At(29, 4 + 500), Slot(105));
}

// The leftmost column of row 0 whose pixel differs from the background.
int FirstInkColumn(const QImage &image, const QRect &row, QRgb background, QRgb line, int from)
{
    // Columns are scanned left to right from `from`, and each column top to bottom with two pixels
    // left out at each edge. The first pixel that is neither the background nor the line colour
    // decides the column, and -1 means none was found.
    for (int x = from; x < row.right(); ++x)
        for (int y = row.top() + 2; y < row.bottom() - 1; ++y) {
            const QRgb p = image.pixel(x, y);
            if (p != background && p != line)
                return x;
        }
    return -1;
}

TEST_F(FindPanelTest, FileRowsWithAndWithoutTheIndicator)
{
    frame->show();
    w->DockOutputFindInFiles->show();
    RFindRanges *set = files->GetResults(0);
    set->AddFile(0, QStringLiteral("/a/one.txt"), QStringLiteral("x"), 10, 0, QString(), 0, 1, 0,
                 0);
    set->AddHit(1, 1, RColor(), nullptr);
    set->UpdateIndex();
    files->RefreshResults();
    files->Grid->setCurrentIndex(files->Model->index(1, 0));
    QApplication::processEvents();
    const QRgb back = RTheme::Current().GetColor(91).rgb();
    const QRgb line = RTheme::Current().GetColor(92).rgb();
    QRect row = files->Grid->visualRect(files->Model->index(0, 0));
    QImage shot = files->Grid->viewport()->grab().toImage();
    // With a single file, row 0's first ink lies between columns 2 and 7.
    const int one = FirstInkColumn(shot, row, back, line, 0);
    EXPECT_GE(one, 2);
    EXPECT_LT(one, 8);

    // Adding a second file makes the file row draw an indicator before its text.
    set->AddFile(1, QStringLiteral("/a/two.txt"), QStringLiteral("x"), 10, 0, QString(), 0, 1, 0,
                 0);
    set->AddHit(2, 1, RColor(), nullptr);
    set->UpdateIndex();
    files->RefreshResults();
    QApplication::processEvents();
    shot = files->Grid->viewport()->grab().toImage();
    // The row rectangle is read again after the refresh instead of reusing the earlier one.
    row = files->Grid->visualRect(files->Model->index(0, 0));
    const int indicator = FirstInkColumn(shot, row, back, line, 0);
    EXPECT_GE(indicator, 0);
    EXPECT_LT(indicator, 12);
    // Nothing between the indicator and the text, which starts 14 pixels in.
    const int text = FirstInkColumn(shot, row, back, line, 12);
    EXPECT_GE(text, 14);
    EXPECT_LT(text, 20);
}

} // namespace
