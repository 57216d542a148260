// The row map of the base view: rows, lines and wrap rows both ways, and
// repaint requests.
#include "EditorTestSupport.h"

using namespace edittest;

namespace {

class EditBaseTest : public CharSetFixture
{
};

// Thirty lines; every third one wraps into three rows at 10 characters.
QByteArray WrappedText()
{
    QByteArray text;
    for (int i = 0; i < 30; ++i)
        text += i % 3 == 0 ? "aaaa bbbb cccc dddd eeee\n" : "short\n";
    return text;
}

} // namespace

TEST_F(EditBaseTest, HexAddressesAndRows)
{
    auto view = MakeView();
    Rint64 line = 0;
    int wrap = 0;
    EXPECT_EQ(view->GetRowOfAddress(35, &line, &wrap), 3);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(wrap, -1);
    Rint64 column = 0;
    EXPECT_EQ(view->GetLineOfAddress(35, &column), 2);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(view->CountRows(5, 0, 2, 0, 100), -3);
}

TEST_F(EditBaseTest, RowsAroundTheScreenWithWordWrap)
{
    TextView t(WrappedText(), true);
    REditOrvo &v = *t.view;
    ASSERT_EQ(v.visibleRows, 10);
    ASSERT_EQ(v.LineRowCount(0), 3);
    ASSERT_EQ(v.LineRowCount(1), 1);

    v.SetTopRow(4, 0); // line 3 wraps: rows 0..2 are line 3
    Rint64 line = 0;
    int wrap = 0;
    v.GetRowLine(0, &line, &wrap);
    EXPECT_EQ(line, 4);
    v.GetRowLine(-1, &line, &wrap);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(wrap, 2);
    v.GetRowLine(-v.visibleRows - 1, &line, &wrap);
    EXPECT_EQ(line, -1);
    v.GetRowLine(1, &line, &wrap);
    EXPECT_EQ(line, 5);
    v.GetRowLine(2, &line, &wrap);
    EXPECT_EQ(line, 6);
    EXPECT_EQ(wrap, 0);
    v.GetRowLine(4, &line, &wrap);
    EXPECT_EQ(line, 6);
    EXPECT_EQ(wrap, 2);

    Rint64 row = 0;
    EXPECT_TRUE(v.FindRowOfLine(6, 1, &row));
    EXPECT_EQ(row, 3);
    EXPECT_FALSE(v.FindRowOfLine(3, 2, &row));
    EXPECT_FALSE(v.FindRowOfLine(29, 0, &row));

    // Rows counted across wrapped lines, both ways, with a limit.
    EXPECT_EQ(v.CountRows(0, 0, 3, 1, 100), 3 + 1 + 1 + 1);
    EXPECT_EQ(v.CountRows(3, 1, 0, 0, 100), -6);
    EXPECT_GE(v.CountRows(0, 0, 29, 0, 4), 4);

    // Walking off the document's start leaves the steps not taken.
    EXPECT_EQ(v.MoveRows(-3, 0, 1, &line, &wrap), -2);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(wrap, 0);
}

TEST_F(EditBaseTest, RowsOfALineOfManyRows)
{
    // One line cut into 50 rows of 8 bytes, shown from its 11th row.
    TextView t(QByteArray(400, 'a') + '\n', false);
    t.index->SetLongLineLength(8);
    REditOrvo &v = *t.view;
    v.UpdateGeometry();
    ASSERT_EQ(v.LineRowCount(0), 50);
    v.SetTopRow(0, 10);
    const int last = int(v.visibleRows);
    struct Case
    {
        int wrap;
        bool found;
        Rint64 row;
    };
    const Case cases[] = {
        {10, true, 0},          {13, true, 3},           {10 + last, true, last},
        {9, false, -1},         {0, false, -1},          {11 + last, false, last + 1},
        {49, false, last + 1},
    };
    for (const Case &c : cases) {
        Rint64 row = -100;
        EXPECT_EQ(v.FindRowOfLine(0, c.wrap, &row), c.found) << "wrap " << c.wrap;
        EXPECT_EQ(row, c.row) << "wrap " << c.wrap;
    }
}

TEST_F(EditBaseTest, TopWrapRowPastItsLineIsClampedAndStored)
{
    TextView t(WrappedText(), true);
    REditOrvo &v = *t.view;
    v.topLine = 0;
    v.topWrapRow = 7;
    v.rowMapDirty = 1;
    Rint64 line = 0;
    int wrap = 0;
    v.GetRowLine(0, &line, &wrap);
    EXPECT_EQ(v.topWrapRow, 2);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(wrap, 2);
}

TEST_F(EditBaseTest, RangeAcrossTheScreenFlagsEveryRow)
{
    auto view = MakeView();
    TestPage page(view.get());
    page.SetBytes(QByteArray(16 * 100, 'x'));
    view->SetTopRow(20, 0);
    ASSERT_EQ(view->rowRepaintCount, view->visibleRows + 1);
    std::fill(view->rowRepaintFlags, view->rowRepaintFlags + view->rowRepaintCount, 0);
    view->InvalidateRange(16 * 5, 16 * 90);
    for (int r = 0; r < view->rowRepaintCount; ++r)
        EXPECT_EQ(view->rowRepaintFlags[r], 1) << r;

    // A range wholly above the screen flags nothing.
    std::fill(view->rowRepaintFlags, view->rowRepaintFlags + view->rowRepaintCount, 0);
    view->InvalidateRange(0, 16 * 10);
    for (int r = 0; r < view->rowRepaintCount; ++r)
        EXPECT_EQ(view->rowRepaintFlags[r], 0) << r;

    // Text mode: the rows of a range in a wrapped line.
    TextView t(WrappedText(), true);
    REditOrvo &v = *t.view;
    std::fill(v.rowRepaintFlags, v.rowRepaintFlags + v.rowRepaintCount, 0);
    v.InvalidateRange(12, 14); // line 0, wrap row 1
    EXPECT_EQ(v.rowRepaintFlags[0], 0);
    EXPECT_EQ(v.rowRepaintFlags[1], 1);
    EXPECT_EQ(v.rowRepaintFlags[2], 0);
}
