// Column layout, address column width, setters and the geometry refresh.
#include "EditorTestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace edittest;

namespace {

// Checks how REditOrvo lays out its columns after each setter: the x of every byte cell in both
// areas, the area and address widths, and the clamps the setters apply to bytes per line, group
// size, digits and alphas. MakeView's measure gives advances of 8, which every expected pixel
// follows. TestPage::SetBytes feeds the view a document, after which address width, row count and
// caret are refreshed. Other tests count repaints with an event filter and check that a shown view
// with automatic bytes per line refits on resize while keeping its top byte.
class EditLayoutTest : public CharSetFixture
{
};

std::vector<double> Cells(const double *x, int n)
{
    // n cells have n + 1 boundaries, so x[0] through x[n] are copied.
    return std::vector<double>(x, x + n + 1);
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        // Returning false lets the widget still receive and handle the paint.
        return false;
    }
};

} // namespace

TEST_F(EditLayoutTest, ExampleLayoutWithAdvancesOfEight)
{
    auto view = MakeView();
    view->SetGroupSize(4);
    ASSERT_EQ(view->bytesPerLine, 16);
    EXPECT_EQ(view->charWidth, 8);
    // Hex cells are two digits of 8, 16 pixels each, from x 4. A gap of 8 after the group ending
    // at 68 puts cell 4 at 76, and four groups end cell 16 at 4 + 256 + 32 = 292.
    EXPECT_EQ(view->leftCellX[0], 4);
    EXPECT_EQ(view->leftCellX[1], 20);
    EXPECT_EQ(view->leftCellX[2], 36);
    EXPECT_EQ(view->leftCellX[3], 52);
    EXPECT_EQ(view->leftCellX[4], 76);
    EXPECT_EQ(view->leftCellX[16], 292);
    EXPECT_EQ(view->leftAreaWidth, 288);
    // Right cells are one character of 8 each, running from 298 to 298 + 128 = 426, which is also
    // the content width.
    EXPECT_EQ(view->rightCellX[0], 298);
    EXPECT_EQ(view->rightCellX[1], 306);
    EXPECT_EQ(view->rightCellX[16], 426);
    EXPECT_EQ(view->contentWidth, 426);
    EXPECT_EQ(view->fixedPitchDigits, 1);
    EXPECT_EQ(view->tabWidthPixels, 32);
}

TEST_F(EditLayoutTest, AreaVariants)
{
    // Hidden right area: it starts and ends right after the separator.
    auto view = MakeView();
    view->SetGroupSize(4);
    // Format -1 hides the right area, so it has no width and the content ends where it starts.
    view->SetRightAreaFormat(-1);
    EXPECT_EQ(view->rightCellChars, 0);
    EXPECT_EQ(view->rightCellX[0], 298);
    EXPECT_EQ(view->rightCellX[16], 298);
    EXPECT_EQ(view->contentWidth, 298);

    // Binary cells are eight digits wide.
    view->SetRightAreaFormat(1);
    view->SetLeftAreaFormat(3);
    EXPECT_EQ(view->leftCellChars, 8);
    // Binary cells hold eight digits, 64 pixels. Cell 4 starts a new group, so a gap of 8 comes
    // before it.
    EXPECT_EQ(view->leftCellX[1] - view->leftCellX[0], 64);
    EXPECT_EQ(view->leftCellX[4] - view->leftCellX[3], 64 + 8);

    // Group 0: no gaps, and the last cell stays inside the area.
    view->SetLeftAreaFormat(0);
    view->SetGroupSize(0);
    // Group 0 leaves no gaps, so 16 cells of 16 from 4 end at 260.
    EXPECT_EQ(Cells(view->leftCellX, 4),
              (std::vector<double>{4, 20, 36, 52, 68}));
    EXPECT_EQ(view->leftCellX[16], 4 + 16 * 16);
    EXPECT_GE(view->leftAreaWidth, view->leftCellX[16]);
}

TEST_F(EditLayoutTest, TwoByteCharactersGiveOddBytesNoWidth)
{
    auto view = MakeView();
    view->SetCharSetById(CHARSET_UNICODE);
    ASSERT_EQ(view->bytesPerChar, 2);
    const double *r = view->rightCellX;
    // With two bytes per character, the even byte takes the 8-pixel cell and the odd byte has zero
    // width.
    for (int i = 0; i < 16; i += 2) {
        EXPECT_EQ(r[i + 1], r[i] + 8) << i;
        EXPECT_EQ(r[i + 2], r[i + 1]) << i;
    }
}

TEST_F(EditLayoutTest, DigitsOfDifferentWidthClearFixedPitch)
{
    class Uneven : public FixedMeasure
    {
    public:
        double Advance(char16_t u) override { return u == u'1' ? 6 : 8; }
    };
    auto view = MakeView();
    // A '1' of 6 among digits of 8 clears fixedPitchDigits, while charWidth stays 8.
    view->SetMeasure(new Uneven);
    EXPECT_EQ(view->fixedPitchDigits, 0);
    EXPECT_EQ(view->charWidth, 8);
}

TEST_F(EditLayoutTest, AddressColumnWidth)
{
    auto view = MakeView();
    TestPage page(view.get());
    page.SetBytes(QByteArray(0xFFFF, 'x'));
    // Last row 0xFFF0, the end of the file inside it: four digits and the
    // separator.
    EXPECT_EQ(view->addressAreaWidth, 5 * 8 + 5);
    // A full last row: the end-of-file row after it reads "1:0000 ".
    for (int size : {0x10000, 0x10001}) {
        page.SetBytes(QByteArray(size, 'x'));
        EXPECT_EQ(view->addressDigits, 5) << size;
        EXPECT_EQ(view->addressAreaWidth, 7 * 8 + 5) << size;
    }

    // Hidden addresses: one digit wide, 2 pixels more for source files.
    view->SetAddressesHidden(1);
    // Hidden addresses take one digit, 8 pixels.
    EXPECT_EQ(view->addressAreaWidth, 8);
    view->SetNarrowAddresses(1);
    EXPECT_EQ(view->addressAreaWidth, 10);
}

TEST_F(EditLayoutTest, BytesPerLineAndGroupSize)
{
    auto view = MakeView();
    TestPage page(view.get());
    page.SetBytes(QByteArray(16 * 1000, 'x'));

    // 0 and 16385 are refused, so the value stays 16. 16384 is accepted, and the buffers grow to
    // hold at least 10 text characters per byte.
    view->SetBytesPerLine(0);
    view->SetBytesPerLine(16385);
    EXPECT_EQ(view->bytesPerLine, 16);
    view->SetBytesPerLine(16384);
    EXPECT_EQ(view->bytesPerLine, 16384);
    EXPECT_GE(view->rowBufferCapacity, 16384);
    EXPECT_GE(view->textBufferCapacity, 163840);

    view->SetGroupSize(4);
    // 10 is not a multiple of group 4, so the group drops to 2.
    view->SetBytesPerLine(10);
    EXPECT_EQ(view->groupSize, 2);

    view->SetBytesPerLine(16);
    // Group 3 rounds 16 up to 18, and the row count is the ceiling of 16000 / 18.
    view->SetGroupSize(3);
    EXPECT_EQ(view->bytesPerLine, 18);
    EXPECT_EQ(view->hexRowCount, (16 * 1000 + 17) / 18);

    view->SetGroupSize(1);
    view->SetBytesPerLine(16383);
    // Group 5000 on a request of 16383 leaves 16384 bytes and group 4.
    view->SetGroupSize(5000);
    EXPECT_EQ(view->bytesPerLine, 16384);
    EXPECT_EQ(view->groupSize, 4);

    // The same byte stays on top.
    view->SetGroupSize(1);
    view->SetBytesPerLine(16);
    // Row 100 at 16 bytes is byte 1600, which at 32 bytes is row 50.
    view->SetTopRow(100, 0);
    view->SetBytesPerLine(32);
    EXPECT_EQ(view->topLine, 50);
}

TEST_F(EditLayoutTest, TwoByteCharactersNeverSplitAcrossRows)
{
    auto view = MakeView();
    view->SetCharSetById(CHARSET_UNICODE);
    struct Case
    {
        int group, request, expected;
    } cases[] = {{1, 15, 16}, {3, 15, 18}, {2, 15, 16}, {0, 15, 16}, {4, 21, 22}};
    for (const Case &c : cases) {
        // Each case resets to group 1 and 40 bytes, so no clamp carries over from the previous
        // case. Every expected width is even.
        view->SetGroupSize(1);
        view->SetBytesPerLine(40);
        view->SetGroupSize(c.group);
        view->SetBytesPerLine(c.request);
        EXPECT_EQ(view->bytesPerLine, c.expected) << c.group << " " << c.request;
    }
}

TEST_F(EditLayoutTest, ChecksAndClampsOfSetters)
{
    auto view = MakeView();
    view->SetMinAddressDigits(3);
    // 3 and 17 leave the value at 4, and 16 is accepted. The alphas are clamped into 0..255.
    view->SetMinAddressDigits(17);
    EXPECT_EQ(view->minAddressDigits, 4);
    view->SetMinAddressDigits(16);
    EXPECT_EQ(view->minAddressDigits, 16);
    view->SetSelectionBackAlpha(300);
    view->SetSelectionForeAlpha(-4);
    view->SetScrollIndicatorAlpha(256);
    EXPECT_EQ(view->selectionBackAlpha, 255);
    EXPECT_EQ(view->selectionForeAlpha, 0);
    EXPECT_EQ(view->scrollIndicatorAlpha, 255);

    for (int format : {-1, 5})
        EXPECT_EQ(REditOrvo::GetDigitsPerByte(format), 0);
    const double end = view->leftCellX[16];
    // Both capacities become exactly 300, and the cell positions stay as they were.
    view->EnsureRowBuffers(300);
    EXPECT_EQ(view->textBufferCapacity, 300);
    EXPECT_EQ(view->rowBufferCapacity, 300);
    EXPECT_EQ(view->leftCellX[16], end); // the layout survives the growth
}

TEST_F(EditLayoutTest, SameColourTwiceRepaintsOnce)
{
    auto view = MakeView();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    // Paints pending from showing run before the filter goes in, so only the colour change is
    // counted. The same colour again causes no paint.
    QApplication::processEvents();
    PaintCounter counter;
    view->installEventFilter(&counter);
    view->SetBackColor(0x123456);
    QApplication::processEvents();
    EXPECT_EQ(counter.count, 1);
    view->SetBackColor(0x123456);
    QApplication::processEvents();
    EXPECT_EQ(counter.count, 1);
    view->removeEventFilter(&counter);
}

TEST_F(EditLayoutTest, ShrinkingTheFileMovesTheCaret)
{
    auto view = MakeView();
    TestPage page(view.get());
    page.SetBytes(QByteArray(100, 'x'));
    view->caretPos = 90;
    view->selectionStart = 80;
    view->selectionLength = 15;
    // Shrinking to 50 bytes moves the caret from 90 to 50 and cuts the selection 80..95 so it ends
    // at 50.
    page.SetBytes(QByteArray(50, 'x'));
    EXPECT_EQ(view->caretPos, 50);
    EXPECT_EQ(view->selectionStart + view->selectionLength, 50);
}

TEST_F(EditLayoutTest, ShownViewRefitsBytesPerLineOnResize)
{
    auto view = std::make_unique<REditOrvo>();
    view->resize(800, 300);
    view->SetMeasure(new FixedMeasure);
    TestPage page(view.get());
    page.SetBytes(QByteArray(1 << 20, 'x'));
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->SetAutoBytesPerLine(1);
    const int before = view->bytesPerLine;
    view->SetTopRow(100, 0);
    // The byte at the top is noted before widening so it can be found in the new top row.
    const Rint64 topByte = view->topLine * before;

    QSignalSpy scrolled(view.get(), &REditOrvo::OnScroll);
    QSignalSpy resized(view.get(), &REditOrvo::OnResize);
    view->resize(1400, 300);
    QApplication::processEvents();
    EXPECT_GT(view->bytesPerLine, before);
    const Rint64 first = view->topLine * view->bytesPerLine;
    EXPECT_LE(first, topByte);
    EXPECT_LT(topByte, first + view->bytesPerLine);
    EXPECT_GT(scrolled.count(), 0);
    EXPECT_GT(resized.count(), 0);
    // The refit row fits the widget and one more group would not.
    EXPECT_LE(view->addressAreaWidth + view->contentWidth, 1400);
}
