// Printing lines: the view is switched for the printer and restored, rows
// print black on white with the document's own colours, a printed range
// ends where it is told, and swapped groups print swapped.
#include "EditorTestSupport.h"

#include "base/streams/RColor.h"

#include <QImage>
#include <QPainter>

using namespace edittest;

namespace {

class EditPrintTest : public CharSetFixture
{
};

// Rows printed one below the other into a white-free image (so every
// pixel printed shows).
QImage PrintRows(REditOrvo &view, int width, Rint64 firstLine, int rows, Rint64 end,
                 int imageWidth = 900)
{
    QImage image(imageWidth, rows * view.rowHeight, QImage::Format_RGB32);
    image.fill(QColor(1, 2, 3));
    QPainter p(&image);
    view.PrintBegin(view.font(), width, 0);
    for (int r = 0; r < rows; ++r)
        view.PrintLine(p, QRect(0, r * view.rowHeight, imageWidth, view.rowHeight),
                       firstLine + r, 0, end);
    view.PrintEnd();
    return image;
}

} // namespace

TEST_F(EditPrintTest, PrintRestoresTheView)
{
    auto view = MakeView(640, 160);
    TestPage page(view.get());
    page.SetBytes(Counting(4096));
    view->SetBytesPerLine(16);
    view->SetTopRow(3, 0);
    const QFont screen = view->font();
    const int back = 0x202020, fore = 0xEEEEEE;
    view->SetBackColor(back);
    view->SetForeColor(fore);
    view->SetHighlightLine(1);
    view->caretBlinkStopped = 0;

    int synchronized = 0;
    QObject::connect(view.get(), &REditOrvo::OnSynchronize, view.get(),
                     [&](Rint64, Rint64, int) { ++synchronized; });
    QFont printer = screen;
    printer.setPointSize(screen.pointSize() + 4);
    QImage image(900, 40, QImage::Format_RGB32);
    {
        QPainter p(&image);
        view->PrintBegin(printer, 32, 0);
        EXPECT_EQ(view->printingActive, 1);
        EXPECT_EQ(view->bytesPerLine, 32);
        EXPECT_EQ(view->font(), printer);
        EXPECT_EQ(view->backColor, 0xFFFFFF);
        EXPECT_EQ(view->foreColor, 0x000000);
        EXPECT_EQ(view->highlightLine, 0);
        view->PrintLine(p, QRect(0, 0, 900, view->rowHeight), 2, 0, 4096);
        // A second begin keeps what the screen had.
        view->PrintBegin(printer, 24, 0);
        view->PrintEnd();
    }
    EXPECT_EQ(view->printingActive, 0);
    EXPECT_EQ(view->bytesPerLine, 16);
    EXPECT_EQ(view->topLine, 3);
    EXPECT_EQ(view->font(), screen);
    EXPECT_EQ(view->backColor, back);
    EXPECT_EQ(view->foreColor, fore);
    EXPECT_EQ(view->highlightLine, 1);
    EXPECT_EQ(view->caretBlinkStopped, 1);
    // The other view of the page was not scrolled along.
    EXPECT_EQ(synchronized, 0);
}

TEST_F(EditPrintTest, UncolouredBytesPrintBlackOnWhite)
{
    auto view = MakeView(640, 160);
    TestPage page(view.get());
    page.SetBytes(QByteArray(64, 'M'));
    // A dark theme, a selection and the caret row: none of it prints.
    view->SetBackColor(0x202020);
    view->SetForeColor(0xFFFFFF);
    view->SetAlternateBackColor(0x303030);
    view->selectionStart = 0;
    view->selectionLength = 40;
    view->caretLine = 1;
    // Byte 20 (row 1, cell 4) has a green background of its own.
    page.colorAt = [](Rint64 pos, int32_t *, int32_t *back) {
        if (pos == 20)
            *back = 0x00FF00;
    };
    const QImage image = PrintRows(*view, 16, 0, 2, 64);
    const QColor green(0, 255, 0);
    int white = 0, black = 0, greens = 0, other = 0;
    const int dataLeft = view->addressAreaWidthCopy;
    const int separator = dataLeft + view->leftAreaWidth;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (x >= separator && x < separator + view->separatorWidth)
                continue;
            const QColor c = image.pixelColor(x, y);
            if (c == Qt::white)
                ++white;
            else if (c == green)
                ++greens;
            else if (c.red() == c.green() && c.green() == c.blue())
                black += x >= dataLeft; // glyphs, antialiased in grey
            else if (c.red() != 0 || c.blue() != 0)
                ++other; // neither grey nor a glyph on the green cell
        }
    EXPECT_GT(white, image.width() * image.height() / 2);
    EXPECT_GT(black, 0);
    EXPECT_GT(greens, 0);
    EXPECT_EQ(other, 0);
    // The green cell is in the second row only.
    const int cellX = dataLeft + int(view->leftCellX[4]) + 1;
    EXPECT_EQ(image.pixelColor(cellX, view->rowHeight + 1), green);
    EXPECT_EQ(image.pixelColor(cellX, 1), Qt::white);
}

TEST_F(EditPrintTest, RangeEndAndSwappedGroups)
{
    auto view = MakeView(640, 160);
    TestPage page(view.get());
    page.SetBytes(Counting(64));
    view->SetGroupSize(4);

    // The last row stops at the end; a row past it is only background.
    const QImage cut = PrintRows(*view, 16, 1, 2, 16 + 5);
    page.SetBytes(Counting(16 + 5));
    const QImage shortDoc = PrintRows(*view, 16, 1, 2, 16 + 5);
    EXPECT_EQ(cut, shortDoc);
    const QImage past = PrintRows(*view, 16, 4, 1, 64);
    QImage white(past.size(), past.format());
    white.fill(Qt::white);
    EXPECT_EQ(past, white);

    // Little endian groups in byte order print reversed; big endian as
    // they are.
    page.SetBytes(QByteArray("\x01\x02\x03\x04", 4));
    const QImage plain = PrintRows(*view, 16, 0, 1, 4);
    view->SetGroupInByteOrder(1);
    const QImage swapped = PrintRows(*view, 16, 0, 1, 4);
    view->SetBigEndian(1);
    EXPECT_EQ(PrintRows(*view, 16, 0, 1, 4), plain);
    view->SetBigEndian(0);
    view->SetGroupInByteOrder(0);
    page.SetBytes(QByteArray("\x04\x03\x02\x01", 4));
    EXPECT_EQ(PrintRows(*view, 16, 0, 1, 4), swapped);
    EXPECT_NE(swapped, plain);
}

TEST_F(EditPrintTest, TextLinesPrintWithThePrintersWrapWidth)
{
    TextView t(QByteArray("alpha beta gamma delta\nsecond\n"), true, 400);
    REditOrvo &v = *t.view;
    const int wrap = t.index->GetWrapWidth();
    QImage image(300, v.rowHeight * 3, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        v.PrintBegin(v.font(), 16, 200);
        const int expected = int(200 - (v.addressAreaWidth + v.textLeftMargin + v.spaceWidth));
        EXPECT_EQ(t.index->GetWrapWidth(), std::max(expected, 0));
        v.PrintLine(p, QRect(0, 0, 300, v.rowHeight), 0, 0, t.doc->Size());
        // Ended inside the first line: only its first characters print.
        v.PrintLine(p, QRect(0, v.rowHeight, 300, v.rowHeight), 0, 0, 2);
        v.PrintEnd();
    }
    EXPECT_EQ(t.index->GetWrapWidth(), wrap);
    auto inkRight = [&](int row) {
        int right = -1;
        for (int y = row * v.rowHeight; y < (row + 1) * v.rowHeight; ++y)
            for (int x = v.addressAreaWidthCopy; x < image.width(); ++x)
                if (image.pixelColor(x, y) != Qt::white)
                    right = std::max(right, x);
        return right;
    };
    EXPECT_GT(inkRight(0), inkRight(1));
    EXPECT_GT(inkRight(1), v.addressAreaWidthCopy);
    EXPECT_LT(inkRight(1), v.addressAreaWidthCopy + v.textLeftMargin + 3 * v.charWidth);
}
