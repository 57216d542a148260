// Row painting and the paint event: how the colour layers combine, what a
// rendered view shows, and how many rows each kind of repaint paints.
#include "EditorTestSupport.h"

#include "base/streams/RColor.h"
#include "lang/interp/RBreakpoints.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTest>

using namespace edittest;

namespace {

class EditPaintTest : public CharSetFixture
{
};

QColor Rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

} // namespace

TEST_F(EditPaintTest, RowDataLayersSelectionCompositionAndGroupOrder)
{
    auto view = MakeView();
    TestPage page(view.get());
    page.SetBytes(Counting(64));
    // The page colours even bytes only.
    page.colorAt = [](Rint64 pos, int32_t *fore, int32_t *back) {
        if (pos % 2 == 0) {
            *fore = 0x102030;
            *back = 0x00FF00;
        }
    };
    uint8_t bytes[16];
    int32_t fore[16], back[16];

    view->selectionStart = 2;
    view->selectionLength = 4;
    view->imeStart = 8;
    view->imeLength = 2;
    view->imeBackColor = 0x123456;
    view->GetRowData(0, 16, bytes, fore, back);
    const float a = 180 / 255.0f;
    EXPECT_EQ(back[2], BlendColors(0x00FF00, view->selectionBackColor, a));
    EXPECT_EQ(fore[2], BlendColors(0x102030, view->selectionForeColor, a));
    EXPECT_EQ(back[3], view->selectionBackColor); // no page colour: unblended
    EXPECT_EQ(fore[3], view->selectionForeColor);
    EXPECT_EQ(back[1], -1);
    EXPECT_EQ(back[6], 0x00FF00);
    // Composition: only the colour that is set.
    EXPECT_EQ(back[8], 0x123456);
    EXPECT_EQ(back[9], 0x123456);
    EXPECT_EQ(fore[8], 0x102030);
    EXPECT_EQ(fore[9], -1);

    view->selectionLength = 0;
    view->imeLength = 0;
    view->SetGroupSize(4);
    view->SetGroupInByteOrder(1);
    struct Case
    {
        int bigEndian, group, count;
        std::vector<int> bytes;
    };
    const Case cases[] = {
        {0, 4, 16, {3, 2, 1, 0, 7, 6, 5, 4}},
        {1, 4, 16, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0, 1, 16, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0, 4, 6, {3, 2, 1, 0, 4, 5}}, // the trailing partial group keeps its order
    };
    for (const Case &c : cases) {
        view->SetBigEndian(c.bigEndian);
        view->SetGroupSize(c.group);
        view->GetRowData(0, c.count, bytes, fore, back);
        for (size_t i = 0; i < c.bytes.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "endian " << c.bigEndian << " group " << c.group
                                            << " count " << c.count << " byte " << i);
            EXPECT_EQ(bytes[i], c.bytes[i]);
            // The colours travel with their bytes.
            EXPECT_EQ(back[i], c.bytes[i] % 2 == 0 ? 0x00FF00 : -1);
        }
    }
}

TEST_F(EditPaintTest, RenderedRowsSelectionAndCaret)
{
    QByteArray bytes(256, ' ');
    ShownHex t(bytes);
    REditOrvo &v = *t.view;
    v.caretPos = 5 * 16 + 3; // row 5
    v.UpdateCaretX(true);
    QImage img = t.Grab();
    const QColor even = Rgb(245, 245, 253), odd = Rgb(255, 255, 255);
    EXPECT_EQ(img.pixelColor(t.Gap(0, 0)), even);
    EXPECT_EQ(img.pixelColor(t.Gap(1, 0)), odd);
    EXPECT_EQ(img.pixelColor(t.Gap(2, 0)), even);
    EXPECT_EQ(img.pixelColor(t.Gap(3, 0)), odd);
    EXPECT_EQ(img.pixelColor(t.Gap(5, 0)), Rgb(255, 255, 160));

    // With a selection the caret row keeps its base colour; a selected
    // cell without a page colour shows the selection colour unblended.
    v.selectionStart = 0;
    v.selectionLength = 3;
    img = t.Grab();
    EXPECT_EQ(img.pixelColor(t.Gap(5, 0)), odd);
    EXPECT_EQ(img.pixelColor(t.Gap(0, 0)), Rgb(69, 119, 246));
    EXPECT_EQ(img.pixelColor(t.Gap(0, 4)), even);
}

TEST_F(EditPaintTest, FocusedCaretShapeOneHasAHalfStrengthEdge)
{
    QByteArray bytes(256, ' ');
    ShownHex t(bytes);
    REditOrvo &v = *t.view;
    QApplication::setActiveWindow(&v);
    v.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.hasFocus(); }));
    // The caret on a space of the character area: nothing drawn under it.
    v.caretInTextArea = 1;
    v.caretPos = 2 * 16 + 4;
    v.UpdateCaretX(true);
    v.SetViewActive(1);
    ASSERT_EQ(v.caretBlinkStopped, 0);
    QRect caret;
    ASSERT_TRUE(v.GetCaretRect(&caret));
    ASSERT_EQ(caret.width(), 2);
    const QImage img = t.Grab();
    const int y = caret.center().y();
    EXPECT_EQ(img.pixelColor(caret.left(), y), Rgb(0, 0, 0));
    const QColor edge = img.pixelColor(caret.right(), y);
    // Black at 128/255 over the caret row's (255, 255, 160).
    EXPECT_NEAR(edge.red(), 127, 2);
    EXPECT_NEAR(edge.blue(), 80, 2);
}

TEST_F(EditPaintTest, RepaintsPaintOnlyTheRowsTheyMust)
{
    ShownHex t(Counting(256));
    REditOrvo &v = *t.view;
    TestPage &page = *t.page;
    v.caretPos = 3 * 16 + 2;
    v.UpdateCaretX(true);
    QRect caret;
    ASSERT_TRUE(v.GetCaretRect(&caret));
    QCoreApplication::processEvents();

    // The caret alone: the rows under it once into the cache, then never.
    v.repaint(caret);
    EXPECT_NE(v.caretBackground, nullptr);
    page.requests.clear();
    v.repaint(caret);
    v.repaint(caret);
    EXPECT_EQ(page.ColorRequests(), 0);
    // One pixel more is no caret repaint: the rows, and the cache goes.
    v.repaint(caret.adjusted(0, 0, 1, 0));
    EXPECT_EQ(page.ColorRequests(), 1);
    EXPECT_EQ(v.caretBackground, nullptr);

    // Several rectangles over the same rows: each row once.
    page.requests.clear();
    QRegion region(QRect(v.addressAreaWidth, v.RowToY(1), 40, 2 * v.rowHeight));
    region += QRect(v.addressAreaWidth + 200, v.RowToY(1) + 3, 40, 2 * v.rowHeight);
    v.repaint(region);
    EXPECT_EQ(page.ColorRequests(), 3); // rows 1, 2 and 3

    // A small scroll blits and paints the uncovered row.
    QCoreApplication::processEvents();
    page.requests.clear();
    v.ScrollRows(1);
    QCoreApplication::processEvents();
    EXPECT_GE(page.ColorRequests(), 1);
    EXPECT_LE(page.ColorRequests(), 2);
    EXPECT_EQ(v.topLine, 1);
}

TEST_F(EditPaintTest, FadeBlinkStepsRepaintNoRow)
{
    QApplication::setCursorFlashTime(1000);
    ShownHex t(Counting(256));
    REditOrvo &v = *t.view;
    Rint64 now = 1000;
    v.SetClock([&] { return now; });
    QApplication::setActiveWindow(&v);
    v.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.hasFocus(); }));
    v.caretStyle = 1;
    v.SetViewActive(1);
    QCoreApplication::processEvents();
    // The first caret repaint after a full one caches the row under it.
    v.repaint(v.rect());
    v.UpdateCaretRect();
    QCoreApplication::processEvents();
    ASSERT_NE(v.caretBackground, nullptr);
    t.page->requests.clear();
    for (int step = 0; step < 20; ++step) {
        now += 30;
        v.StepCaretBlink();
        QCoreApplication::processEvents();
    }
    EXPECT_LT(v.caretOpacity, 1.0); // it did fade
    EXPECT_EQ(t.page->ColorRequests(), 0);
}

TEST_F(EditPaintTest, TextRowsOfHugeLinesStayBounded)
{
    // One line of 1 MiB that the index keeps as one row.
    QByteArray line(1 << 20, 'a');
    for (int i = 0; i < line.size(); i += 7)
        line[i] = ' ';
    line += '\n';
    TextView t(line, false, 80, 800, 160);
    t.index->SetLongLineLength(1 << 21);
    t.view->UpdateGeometry();
    ASSERT_EQ(t.view->LineRowCount(0), 1);
    t.page->requests.clear();
    QImage img(800, 160, QImage::Format_RGB32);
    QPainter p(&img);
    t.view->PaintRow(p, 0, 0, QRect(t.view->addressAreaWidth, 0, 700, 16), false, 0);
    Rint64 fetched = 0;
    for (const HexRequest &r : t.page->requests)
        fetched += r.width;
    EXPECT_LT(fetched, 4096);
    EXPECT_LE(t.view->rowBufferCapacity, 4096);

    // Scrolled far right, still only what lies left of the right edge.
    t.view->horizontalMaximum = 1 << 30;
    t.page->requests.clear();
    t.view->PaintRow(p, 0, 0, QRect(t.view->addressAreaWidth, 0, 700, 16), false, 8000);
    fetched = 0;
    for (const HexRequest &r : t.page->requests)
        fetched += r.width;
    EXPECT_LT(fetched, 8192);

    // The highlight thread searches what the screen can show of it.
    std::vector<std::pair<Rint64, Rint64>> segments;
    t.view->GetVisibleSegments(&segments);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].first, 0);
    EXPECT_GT(segments[0].second, 800 / 8);
    EXPECT_LT(segments[0].second, 64 * 1024);
}

TEST_F(EditPaintTest, WideTextRowsAreReadInOneRequest)
{
    // A row wider than the walk's usual first piece: one request reaches the
    // right edge, and characters split across later pieces still decode.
    struct Case
    {
        QByteArray unit;
        int charSet;
    };
    const Case cases[] = {{QByteArray("a"), CHARSET_ANSI},
                          {QByteArray("\xC3\xA9"), CHARSET_UTF8}}; // é
    for (const Case &c : cases) {
        QByteArray line = c.unit.repeated(4000);
        line += '\n';
        TextView t(line, false, 80, 2200, 160, c.charSet);
        REditOrvo &v = *t.view;
        const QRect band(v.addressAreaWidth, 0, v.width() - v.addressAreaWidth, v.rowHeight);
        const int columns = int((band.width() - v.textLeftMargin) / v.charWidth);
        ASSERT_GT(columns, 200);
        t.page->requests.clear();
        QImage img(v.width(), v.rowHeight, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            v.PaintRow(p, 0, 0, band, false, 0);
        }
        int colourRequests = 0;
        for (const HexRequest &r : t.page->requests)
            colourRequests += r.colors ? 1 : 0;
        if (c.unit.size() == 1) {
            EXPECT_EQ(colourRequests, 1);
        } else {
            EXPECT_LE(colourRequests, 3);
        }
        // Every visible cell shows the same character as the first.
        auto cell = [&](int i) {
            return img.copy(QRect(int(band.left() + v.textLeftMargin + i * v.charWidth), 0,
                                  int(v.charWidth), v.rowHeight));
        };
        const QImage first = cell(0);
        bool inked = false;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                inked = inked || first.pixel(x, y) != img.pixel(img.width() - 1, y);
        EXPECT_TRUE(inked) << "no glyph in the first cell";
        for (int i = 1; i < columns; ++i)
            if (cell(i) != first) {
                ADD_FAILURE() << "cell " << i << " differs, unit size " << c.unit.size();
                break;
            }
    }
}

TEST_F(EditPaintTest, ClustersLongerThanARunArePainted)
{
    // "a" and 600 combining acute accents (one byte each in Windows-1258):
    // a piece of the walk holds a cluster of 512 units, twice what a run
    // takes before it is closed.
    QByteArray line("a");
    line += QByteArray(600, char(0xEC));
    line += "b\n";
    TextView t(line, false, 80, 800, 160, CHARSET_VIETNAMESE);
    REditOrvo &v = *t.view;
    for (const double hOffset : {0.0, 4.0 * v.charWidth}) {
        QImage img(v.width(), v.rowHeight, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            QPainter p(&img);
            v.PaintRow(p, 0, 0, QRect(v.addressAreaWidth, 0, v.width() - v.addressAreaWidth, 16),
                       false, hOffset);
        }
        int inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = v.addressAreaWidth; x < img.width(); ++x)
                inked += img.pixel(x, y) != img.pixel(img.width() - 1, y);
        EXPECT_GT(inked, 0) << "offset " << hOffset;
    }
}

TEST_F(EditPaintTest, SplitCharactersDecodeFromTheCachedRowState)
{
    // UTF-8 "é" (C3 A9) across the end of row 0.
    QByteArray bytes(64, 'x');
    bytes[15] = char(0xC3);
    bytes[16] = char(0xA9);
    ShownHex t(bytes);
    REditOrvo &v = *t.view;
    v.SetCharSetById(CHARSET_UTF8);
    ASSERT_TRUE(v.needsShaping);
    const QImage whole = t.Grab();
    ASSERT_GT(v.shapingCacheCount, 1);
    EXPECT_EQ(v.shapingCache[1], 1); // one byte of the character came before the row

    const QRect cell(int(v.addressAreaWidth + v.rightCellX[0]), v.RowToY(1), int(v.charWidth),
                     v.rowHeight);
    auto rowOnly = [&]() {
        QImage img = whole.copy();
        const QRect row(0, v.RowToY(1), v.width(), v.rowHeight);
        v.render(&img, row.topLeft(), QRegion(row));
        return img.copy(cell);
    };
    EXPECT_EQ(rowOnly(), whole.copy(cell));
    v.shapingCache[1] = 0; // as if the row started a character
    EXPECT_NE(rowOnly(), whole.copy(cell));
}

// The character area shows a soft hyphen as "-", other unprintable bytes
// as ".".
TEST_F(EditPaintTest, CharacterAreaShowsASoftHyphenAsAHyphen)
{
    QByteArray bytes(48, 'x');
    bytes[1] = '-';
    bytes[2] = char(0xAD);
    bytes[3] = '.';
    bytes[4] = char(0x01);
    ShownHex t(bytes);
    REditOrvo &v = *t.view;
    v.SetCharSetById(CHARSET_ANSI);
    v.caretPos = 40;
    v.UpdateCaretX(true);
    const QImage img = t.Grab();
    auto cell = [&](int column) {
        return img.copy(QRect(int(v.addressAreaWidth + v.rightCellX[column]), v.RowToY(0),
                              int(v.charWidth), v.rowHeight));
    };
    EXPECT_EQ(cell(2), cell(1));
    EXPECT_NE(cell(2), cell(3));
    EXPECT_EQ(cell(4), cell(3));
}

TEST_F(EditPaintTest, ColoursWithoutStrengthDrawNothing)
{
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    EXPECT_FALSE(REditOrvo::SetBrushColor(p, 0x0000FF, 256));
    EXPECT_EQ(p.brush().style(), Qt::NoBrush);
    EXPECT_FALSE(REditOrvo::SetPenColor(p, -1));
    EXPECT_TRUE(REditOrvo::SetBrushColor(p, 0x0000FF, 255));
    p.end();

    // A struct outline of alpha 256 leaves the rows as they are.
    ShownHex t(Counting(128));
    REditOrvo &v = *t.view;
    v.highlightStructStart = 18;
    v.highlightStructEnd = 40;
    v.highlightStructColor = 0x0000FF;
    v.highlightStructAlpha = 255;
    const QImage with = t.Grab();
    v.highlightStructAlpha = 256;
    const QImage without = t.Grab();
    v.highlightStructStart = v.highlightStructEnd = -1;
    const QImage none = t.Grab();
    EXPECT_NE(with, none);
    EXPECT_EQ(without, none);
}

TEST_F(EditPaintTest, ScrollerArrowsPointTheirWay)
{
    ShownHex t(Counting(256), 400, 160);
    REditOrvo &v = *t.view;
    v.panMode = 15;
    v.panAnchorX = 200;
    v.panAnchorY = 80;
    v.middleClickScrollerColors[0] = 0x000000;
    v.middleClickScrollerColors[1] = 0xFFFFFF;
    v.middleClickScrollerColors[2] = 0x0000FF; // red
    v.middleClickScrollerColors[3] = 255;
    struct Case
    {
        int bit;
        QRect where; // where the active arrow must be
    };
    const Case cases[] = {
        {1, QRect(194, 65, 13, 13)},
        {2, QRect(194, 82, 13, 13)},
        {4, QRect(185, 74, 13, 13)},
        {8, QRect(201, 74, 13, 13)},
    };
    for (const Case &c : cases) {
        v.panDirection = c.bit;
        const QImage img = t.Grab();
        int inside = 0, outside = 0;
        for (int y = 60; y < 100; ++y)
            for (int x = 180; x < 220; ++x)
                if (img.pixelColor(x, y).red() > 200 && img.pixelColor(x, y).green() < 60)
                    (c.where.contains(x, y) ? inside : outside)++;
        EXPECT_GT(inside, 5) << "direction " << c.bit;
        EXPECT_EQ(outside, 0) << "direction " << c.bit;
    }
}

TEST_F(EditPaintTest, ColumnSelectionsColourTheirColumns)
{
    auto view = MakeView();
    TestPage page(view.get());
    page.SetBytes(Counting(64));
    REditOrvo &v = *view;
    v.selectionStart = 2;
    v.selectionLength = 16 * 2 + 3; // rows 0 to 2
    v.columnSelectionStart = 2;
    v.columnSelectionWidth = 3;
    uint8_t bytes[16];
    int32_t fore[16], back[16];
    for (Rint64 row = 0; row < 4; ++row) {
        v.GetRowData(row * 16, 16, bytes, fore, back);
        for (int i = 0; i < 16; ++i) {
            const bool selected = row <= 2 && i >= 2 && i < 5;
            EXPECT_EQ(back[i], selected ? v.selectionBackColor : -1) << row << " " << i;
        }
    }

    TextView t("abcdef\nabcdef\nabcdef\n", false);
    REditOrvo &w = *t.view;
    ASSERT_EQ(w.textLeftMargin, 8);
    w.selectionStart = 1;
    w.selectionLength = 16; // into the third line
    w.columnSelectionStart = 16; // the 'b' column
    w.columnSelectionWidth = 16;
    int32_t tf[7], tb[7];
    for (Rint64 line = 0; line < 3; ++line) {
        w.GetRowData(line * 7, 7, bytes, tf, tb, 1);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(tb[i], i == 1 || i == 2 ? w.selectionBackColor : -1) << line << " " << i;
    }
}

TEST_F(EditPaintTest, DebuggerMarkersInTheAddressColumn)
{
    QByteArray text;
    for (int i = 0; i < 8; ++i)
        text += "x = 1;\n";
    TextView t(text, false);
    REditOrvo &v = *t.view;
    v.SetAddressFormat(4);
    RBreakpointList breakpoints;
    breakpoints.AddLine(1);
    breakpoints.AddLine(3);
    v.isSourceFile = 1;
    v.breakpoints = &breakpoints;
    v.debugLine = 3;
    v.breakpointBackColor = 0x0000FF;
    v.debugLineBackColor = 0x00FF00;
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    const QImage img = v.grab().toImage();
    auto count = [&](int row, QColor c) {
        int n = 0;
        for (int y = v.RowToY(row); y < v.RowToY(row + 1); ++y)
            for (int x = 0; x < v.addressAreaWidth; ++x)
                n += img.pixelColor(x, y) == c;
        return n;
    };
    const QColor red(255, 0, 0), green(0, 255, 0);
    EXPECT_GT(count(1, red), 10);
    EXPECT_EQ(count(1, green), 0);
    EXPECT_EQ(count(2, red) + count(2, green), 0);
    // Stopped on a breakpoint: the smaller debugger marker over it.
    EXPECT_GT(count(3, red), 0);
    EXPECT_GT(count(3, green), 0);
    EXPECT_LT(count(3, green), count(1, red));
    v.breakpoints = nullptr;
}

TEST_F(EditPaintTest, IndentGuidesAreDottedAndLinedUp)
{
    TextView t("        deep();\nshallow();\n", false);
    REditOrvo &v = *t.view;
    v.sectionLineColor = 0x0000FF;
    v.indentColumns = [](Rint64 line, int *columns, int) {
        columns[0] = 2;
        columns[1] = 2; // the same column once
        columns[2] = 12; // beyond the leading blanks: no guide
        return line == 0 ? 3 : 0;
    };
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    const QImage img = v.grab().toImage();
    const int x = int(v.addressAreaWidth + v.textLeftMargin + 2 * v.spaceWidth);
    std::vector<int> dots;
    for (int y = v.RowToY(0); y < v.RowToY(2); ++y)
        if (img.pixelColor(x, y) == QColor(255, 0, 0))
            dots.push_back(y);
    ASSERT_FALSE(dots.empty());
    for (int y : dots) {
        EXPECT_EQ(y % 4, 0);       // at document y positions that are multiples of 4
        EXPECT_LT(y, v.RowToY(1)); // only on the indented line
    }
    const int far = int(v.addressAreaWidth + v.textLeftMargin + 12 * v.spaceWidth);
    for (int y = v.RowToY(0); y < v.RowToY(1); ++y)
        EXPECT_NE(img.pixelColor(far, y), QColor(255, 0, 0));
}
