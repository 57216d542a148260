// Addresses to pixels and back: the hit test, text rows, caret rectangles.
#include "EditorTestSupport.h"

#include <QSignalSpy>
#include <cmath>

using namespace edittest;

namespace {

class EditGeometryTest : public CharSetFixture
{
};

// Collects HitTest's outputs. Each field starts at -1 and ok at false, so any output HitTest
// leaves unwritten reads -1.
struct Hit
{
    bool ok = false;
    Rint64 address = -1;
    int digit = -1, area = -1, affinity = -1;
};

// Calls HitTest at pixel (x, y) and returns its result together with everything it wrote.
Hit HitAt(REditOrvo &v, int x, int y)
{
    Hit h;
    h.ok = v.HitTest(x, y, &h.address, &h.digit, &h.area, &h.affinity);
    return h;
}

} // namespace

TEST_F(EditGeometryTest, HexPointsHitTestBackToTheirDigits)
{
    // Tries each left-area format 0..4, an even and an odd row width, and three group sizes. Each
    // combination builds a fresh view and page, so nothing carries over from the previous one. The
    // trace prints view->groupSize, the size the view kept, rather than the requested one.
    for (int format = 0; format <= 4; ++format) {
        for (int bpl : {16, 17}) {
            for (int group : {0, 1, 4}) {
                auto view = MakeView(2400, 160);
                TestPage page(view.get());
                page.SetBytes(QByteArray(4096, 'x'));
                view->SetLeftAreaFormat(format);
                view->SetGroupSize(group);
                view->SetBytesPerLine(bpl);
                // Shows addresses from bpl up to 3 * bpl, the second and third rows of bytes
                // (16..47 at 16 a row), which this top row keeps on screen.
                view->SetTopRow(1, 0);
                SCOPED_TRACE(testing::Message() << "format " << format << " bpl " << bpl
                                                << " group " << view->groupSize);
                for (Rint64 address = bpl; address < 3 * bpl; ++address) {
                    for (int area = 0; area < 2; ++area) {
                        // Area 0 is the left cells and area 1 the right ones; each has its own
                        // digits per cell and its own cell width.
                        const int chars = area ? view->rightCellChars : view->leftCellChars;
                        const double w = view->GetCellWidth(area == 1);
                        for (int digit = 0; digit < chars; ++digit) {
                            double x = 0;
                            int y = 0;
                            ASSERT_TRUE(view->GetAddressPoint(address, digit, area == 1, &x, &y))
                                << address << " " << digit << " " << area;
                            // Aims at the middle of the digit, half a cell right and half a row
                            // down, so rounding to whole pixels cannot land on a neighbouring
                            // digit or row.
                            Hit h = HitAt(*view, int(std::lround(x + w / 2)),
                                          y + view->rowHeight / 2);
                            ASSERT_TRUE(h.ok);
                            EXPECT_EQ(h.address, address);
                            EXPECT_EQ(h.digit, digit);
                            EXPECT_EQ(h.area, area);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(EditGeometryTest, HexGapsAddressColumnAndClamps)
{
    auto view = MakeView();
    TestPage page(view.get());
    page.SetBytes(QByteArray(100, 'x'));
    view->SetGroupSize(4);
    // The case x values count from the start of the data, just past the address column of this
    // width.
    const int a = view->addressAreaWidth;
    struct Case
    {
        const char *what;
        int x, y;
        bool ok;
        Rint64 address;
        int digit, area;
    } cases[] = {
        // Byte 3 ends at 68, byte 4 starts at 76.
        {"gap within 8 / 1.5 of the next cell", a + 71, 5, true, 4, 0, 0},
        {"gap farther from it", a + 70, 5, true, 3, 1, 0},
        {"trailing gap of the last byte", a + 290, 5, true, 15, 1, 0},
        {"separator: the right area's first byte", a + 292, 5, true, 0, 0, 1},
        {"address column: the row's first byte", 3, 16 + 5, true, 16, 0, 0},
        {"past both areas", a + 500, 5, false, -1, -1, -1},
        {"outside the widget", -1, 5, false, -1, -1, -1},
        {"row past the end: the document size", a + 20, 16 * 8 + 5, true, 100, 0, 0},
    };
    for (const Case &c : cases) {
        Hit h = HitAt(*view, c.x, c.y);
        EXPECT_EQ(h.ok, c.ok) << c.what;
        // On a failed hit only ok is compared; the other outputs are not checked.
        if (!c.ok)
            continue;
        EXPECT_EQ(h.address, c.address) << c.what;
        EXPECT_EQ(h.digit, c.digit) << c.what;
        EXPECT_EQ(h.area, c.area) << c.what;
    }
}

TEST_F(EditGeometryTest, TextRowEndsTabsAndAffinity)
{
    TextView t("aaaa bbbb cccc\na\tb\n", true);
    REditOrvo &v = *t.view;
    const int a = v.addressAreaWidth;
    // Right of the wrapped row's end: the row end, with the affinity.
    Hit wrapped = HitAt(v, v.width() - 1, 5);
    EXPECT_EQ(wrapped.address, 10);
    EXPECT_EQ(wrapped.affinity, 1);
    // Right of the line's end: before its line feed.
    Hit lineEnd = HitAt(v, v.width() - 1, 16 + 5);
    EXPECT_EQ(lineEnd.address, 14);
    EXPECT_EQ(lineEnd.affinity, 0);
    // Left of a character's middle gives it, right of it the next one.
    EXPECT_EQ(HitAt(v, a + 8 + 3, 5).address, 0);
    EXPECT_EQ(HitAt(v, a + 8 + 5, 5).address, 1);

    // "a\tb": 'a' 8..16, the tab 16..40 (stops from the margin at 8), 'b'.
    Rint64 address = 0;
    double cell = 0;
    ASSERT_TRUE(v.TextXToAddress(27, 1, 0, &address, &cell));
    EXPECT_EQ(address, 16);
    EXPECT_EQ(cell, 16);
    ASSERT_TRUE(v.TextXToAddress(29, 1, 0, &address, &cell));
    EXPECT_EQ(address, 17);
    EXPECT_EQ(cell, 40);
    double x = 0;
    int column = 0;
    ASSERT_TRUE(v.GetTextPositionX(17, 1, 0, &x, &column));
    EXPECT_EQ(x, 40);
    // The tab stretches to column 4, so 'b' sits in column 4.
    EXPECT_EQ(column, 4);

    // Lines past the end: the document's end. Before the start: line 0.
    ASSERT_TRUE(v.TextXToAddress(0, 99, 0, &address));
    EXPECT_EQ(address, 19);
    ASSERT_TRUE(v.TextXToAddress(1000, -5, 0, &address));
    EXPECT_EQ(address, 10);
}

TEST_F(EditGeometryTest, TextAddressPointsFollowWrapRows)
{
    TextView t("aaaa bbbb cccc dddd eeee\nxyz\n", true);
    REditOrvo &v = *t.view;
    double x = 0;
    int y = 0;
    ASSERT_TRUE(v.GetAddressPoint(26, 0, false, &x, &y)); // 'y' of line 1
    EXPECT_EQ(y, 3 * v.rowHeight);
    EXPECT_EQ(x, v.addressAreaWidth + 8 + 8);
    Rint64 line = 0, column = 0;
    int wrap = 0;
    // The end of a wrapped row prefers that row over the next one's start.
    ASSERT_TRUE(v.GetLineColumnOfAddress(10, true, &line, &wrap, &column));
    EXPECT_EQ(wrap, 0);
    EXPECT_EQ(column, 10);
    ASSERT_TRUE(v.GetLineColumnOfAddress(10, false, &line, &wrap, &column));
    EXPECT_EQ(wrap, 1);
    EXPECT_EQ(column, 0);
}

TEST_F(EditGeometryTest, CaretRectangleJustOffScreen)
{
    for (bool wrap : {false, true}) {
        QByteArray text;
        for (int i = 0; i < 40; ++i)
            text += i % 2 ? "aaaa bbbb cccc dddd\n" : "line\n";
        TextView t(text, wrap);
        REditOrvo &v = *t.view;
        SCOPED_TRACE(wrap ? "wrap" : "no wrap");
        v.SetTopRow(10, 0);
        Rint64 line = 0;
        int wrapRow = 0;
        QRect r;
        // Moves the caret a number of rows from the top row, which may cross wrap rows, and asks
        // for its rectangle.
        auto caretAtRow = [&](Rint64 row) {
            v.MoveRows(row, v.topLine, v.topWrapRow, &line, &wrapRow);
            v.caretLine = line;
            v.caretWrapRow = wrapRow;
            return v.GetCaretRect(&r);
        };
        // A rectangle is given only one row beyond either edge: at row -1 and at visibleRows + 1,
        // but not at -2 or visibleRows + 2.
        ASSERT_TRUE(caretAtRow(-1));
        EXPECT_EQ(r.top(), -v.rowHeight);
        EXPECT_FALSE(caretAtRow(-2));
        ASSERT_TRUE(caretAtRow(v.visibleRows + 1));
        EXPECT_EQ(r.top(), int(v.visibleRows + 1) * v.rowHeight);
        EXPECT_FALSE(caretAtRow(v.visibleRows + 2));
        ASSERT_TRUE(caretAtRow(3));
        EXPECT_EQ(r.top(), 3 * v.rowHeight);
    }
}

TEST_F(EditGeometryTest, CaretShapes)
{
    auto view = MakeView();
    // One extra pixel of caret height is why most of the expected rectangles start at y -1.
    view->caretExtraHeight = 1;
    // Recomputes the caret's x before any rectangle is asked for.
    view->UpdateCaretX(true);
    const int x = view->addressAreaWidth + 4;
    const int h = view->rowHeight;
    struct Case
    {
        int shape;
        QRect rect;
    } cases[] = {
        {0, QRect(QPoint(x, -1), QPoint(x, h))},
        {1, QRect(QPoint(x, -1), QPoint(x + 1, h))},
        {2, QRect(QPoint(x, -1), QPoint(x + 1, h))},
        {3, QRect(QPoint(x, -1), QPoint(x + 2, h))},
        {4, QRect(QPoint(x, h - 1), QPoint(x + 7, h))},
        {5, QRect(QPoint(x, 0), QPoint(x + 7, h - 1))},
        {-1, QRect(QPoint(x, -1), QPoint(x + 2, h))},
        {6, QRect(QPoint(x, -1), QPoint(x + 2, h))},
    };
    for (const Case &c : cases) {
        view->caretShape = c.shape;
        QRect r;
        ASSERT_TRUE(view->GetCaretRect(&r)) << c.shape;
        EXPECT_EQ(r, c.rect) << c.shape;
    }
    // Scrolled left of the address column: no rectangle.
    view->horizontalOffset = 100;
    QRect r;
    EXPECT_FALSE(view->GetCaretRect(&r));
}

TEST_F(EditGeometryTest, LineIndexAnsweringMinusOne)
{
    // A line past the end: no rectangle, no position.
    TextView t("one\ntwo\n", false);
    REditOrvo &v = *t.view;
    v.caretLine = 99;
    v.caretWrapRow = 0;
    QRect r;
    EXPECT_FALSE(v.GetCaretRect(&r));
    double x = 0;
    EXPECT_FALSE(v.GetTextPositionX(0, 99, 0, &x));
    // Below the last line a hit lands on the document's end.
    Hit h = HitAt(v, v.width() - 1, v.height() - 1);
    EXPECT_TRUE(h.ok);
    EXPECT_EQ(h.address, 8);

    // An index that was never scanned answers -1 to everything.
    auto doc = MakeDoc("one\ntwo\n");
    // Built but never scanned, so GetLineCount answers negative. The view must survive every query
    // against it.
    RLineIndex empty(doc.get(), CHARSET_ANSI, 0, 0);
    ASSERT_LT(empty.GetLineCount(), 0);
    v.SetLineIndex(&empty);
    v.widestLineWidth = 0;
    // Redoes the layout so every size comes from the unscanned index.
    v.UpdateGeometry();
    v.UpdateAddressWidth();
    v.caretPos = 5;
    v.caretLine = 0;
    v.UpdateCaretX(true);
    EXPECT_FALSE(v.GetCaretRect(&r));
    EXPECT_FALSE(v.GetTextPositionX(5, 0, 0, &x));
    Rint64 line = 0, column = 0;
    int wrap = 0;
    EXPECT_FALSE(v.GetLineColumnOfAddress(5, false, &line, &wrap, &column));
    char text[REditOrvo::kAddressTextSize];
    for (int mode : {0, 1, 4, 5}) {
        v.addressFormat = mode;
        // Line numbers need the line of the address, the others its start.
        if (mode == 4)
            v.FormatAddress(-1, 5, text);
        else
            v.FormatAddress(1, -1, text);
        EXPECT_STREQ(text, "") << mode;
    }
    // Its result is not checked; with the unscanned index the call only has to return.
    v.HitTest(20, 5, &line, &wrap, &wrap);
    // Restores the view's own index before the local one is destroyed at the end of the test.
    v.SetLineIndex(t.index.get());
}

TEST_F(EditGeometryTest, LongLinesAreMeasuredInBoundedPieces)
{
    const QByteArray line(1 << 16, 'a');
    for (bool oneRow : {false, true}) {
        TextView t(line + "\nshort\n", false);
        // Raises the long-line limit above 65536, so the whole line is one row rather than pieces
        // of GetLongLineLength bytes.
        if (oneRow)
            t.index->SetLongLineLength(1 << 20);
        REditOrvo &v = *t.view;
        t.page->requests.clear();
        v.widestLineWidth = 0;
        v.UpdateGeometry();
        // The widest row, to its end, without reading it whole.
        const Rint64 rowBytes = oneRow ? (1 << 16) : t.index->GetLongLineLength();
        // The margin of 8 plus 8 px a byte. For the single row that is 8 + 65536 * 8.
        EXPECT_EQ(v.widestLineWidth, 8 + rowBytes * 8);
        Rint64 read = 0;
        for (const HexRequest &r : t.page->requests)
            read += r.width;
        // Measuring the widest row must read well under a single row's bytes.
        EXPECT_LT(read, 4096);
        EXPECT_EQ(v.horizontalMaximum,
                  v.widestLineWidth + v.addressAreaWidth - v.width() + int(v.charWidth));

        // Far into the row, a hit reads pieces only up to the point.
        t.page->requests.clear();
        Rint64 address = 0;
        ASSERT_TRUE(v.TextXToAddress(600, 0, 0, &address));
        // (600 - 8 + 4) / 8 = 74. x 600 is 74.5 characters into the text, and rounding to the
        // nearest boundary gives address 74.
        EXPECT_EQ(address, (600 - 8 + 4) / 8);
        read = 0;
        for (const HexRequest &r : t.page->requests)
            read += r.width;
        EXPECT_LE(read, 512);
    }
}

TEST_F(EditGeometryTest, TextColumnRanges)
{
    TextView t("abcdefgh\nab\ta\nx\n", false);
    REditOrvo &v = *t.view;
    // Characters from x 8, 8 pixels each: columns 2..4 are x 24..48.
    int start = -1, count = -1;
    REditColumnTabs tabs;
    // x 24..48 covers characters 2, 3 and 4 of "abcdefgh", hence start 2 and count 3.
    v.GetTextColumnRange(reinterpret_cast<const uint8_t *>("abcdefgh\n"), 9, 1, &start, 24, 24,
                         &count, &tabs);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(count, 3);
    // "ab\ta": the tab runs from 24 to 40; a range from 32 cuts it.
    v.GetTextColumnRange(reinterpret_cast<const uint8_t *>("ab\ta\n"), 5, 1, &start, 32, 16,
                         &count, &tabs);
    EXPECT_EQ(start, 3);
    // The tab at column 2 covers two 8 px columns, 24..32 and 32..40. A range starting at 32
    // leaves one of them on each side.
    EXPECT_EQ(tabs.leftBefore, 1);
    EXPECT_EQ(tabs.leftAfter, 1);
    // A row that ends before the range: nothing, and the columns to pad.
    v.GetTextColumnRange(reinterpret_cast<const uint8_t *>("x\n"), 2, 1, &start, 48, 8, &count,
                         &tabs);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(count, 0);
    // "x" ends at x 16. From there to the range's start at 48 are (48 - 16) / 8 = 4 columns to
    // pad.
    EXPECT_EQ(tabs.shortColumns, 4);
    EXPECT_EQ(v.GetColumnStartAddress(0, 0, &tabs, 24, 24), 2);

    // The rows of a column selection, forwards and backwards.
    v.selectionStart = 2;
    v.selectionLength = 13;
    REditColumnIterator it;
    Rint64 pos = 0, length = 0;
    std::vector<std::pair<Rint64, Rint64>> rows;
    for (bool ok = v.NextColumnSelectionRow(10, &it, &pos, &length, 24, 24); ok;
         ok = v.NextColumnSelectionRow(12, &it, &pos, &length, 24, 24))
        rows.emplace_back(pos, length);
    EXPECT_EQ(rows, (std::vector<std::pair<Rint64, Rint64>>{{2, 3}, {11, 2}, {15, 0}}));
    ASSERT_TRUE(v.NextColumnSelectionRow(11, &it, &pos, &length, 24, 24));
    EXPECT_EQ(pos, 15);
    ASSERT_TRUE(v.NextColumnSelectionRow(13, &it, &pos, &length, 24, 24));
    EXPECT_EQ(pos, 11);

    // Hex mode: the column's bytes on each row.
    auto hex = MakeView();
    TestPage page(hex.get());
    page.SetBytes(QByteArray(64, 'x'));
    // At 16 bytes a row, columns 2..5 within 18..47 are 18..21 and 34..37. Row 3 would start at
    // 50, past the selection.
    hex->selectionStart = 18;
    hex->selectionLength = 30;
    hex->columnSelectionStart = 2;
    hex->columnSelectionWidth = 4;
    rows.clear();
    for (bool ok = hex->NextColumnSelectionRow(10, &it, &pos, &length); ok;
         ok = hex->NextColumnSelectionRow(12, &it, &pos, &length))
        rows.emplace_back(pos, length);
    EXPECT_EQ(rows, (std::vector<std::pair<Rint64, Rint64>>{{18, 4}, {34, 4}}));
}

TEST_F(EditGeometryTest, RoundTripWithTheBuiltInFont)
{
    // Built without MakeView, so the view keeps its own font and widths. digitWidth is used for
    // the aim.
    auto view = std::make_unique<REditOrvo>();
    view->resize(1600, 200);
    TestPage page(view.get());
    page.SetBytes(QByteArray(256, 'x'));
    view->SetGroupSize(4);
    view->UpdateGeometry();
    for (int format : {0, 3}) {
        view->SetLeftAreaFormat(format);
        for (Rint64 address = 0; address < 16; ++address) {
            for (int digit = 0; digit < view->leftCellChars; ++digit) {
                double x = 0;
                int y = 0;
                ASSERT_TRUE(view->GetAddressPoint(address, digit, false, &x, &y));
                Hit h = HitAt(*view, int(std::lround(x + view->digitWidth / 2)), y + 2);
                EXPECT_EQ(h.address, address) << format << " " << digit;
                EXPECT_EQ(h.digit, digit) << format << " " << address;
            }
        }
    }
}

TEST_F(EditGeometryTest, InvalidateRangeReachesItsShorterForms)
{
    // A connection to the three-argument form receives the full emission.
    auto view = MakeView();
    // One spy watches the three-argument signature and one the two-argument form.
    QSignalSpy three(view.get(), SIGNAL(OnInvalidateRange(qlonglong, qlonglong, int)));
    QSignalSpy two(view.get(), SIGNAL(OnInvalidateRange(qlonglong, qlonglong)));
    ASSERT_TRUE(three.isValid());
    ASSERT_TRUE(two.isValid());
    // Emitted with all four arguments. Each shorter signature's spy must still see exactly one
    // emission, and the three-argument one receives the third value.
    emit view->OnInvalidateRange(10, 15, 1, 1);
    ASSERT_EQ(three.count(), 1);
    EXPECT_EQ(three.at(0).at(2).toInt(), 1);
    EXPECT_EQ(two.count(), 1);
}
