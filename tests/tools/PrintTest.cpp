// Page geometry, headers and footers, page counts and PDF print jobs of a
// real page, and the Print Preview dialog.
#include "PrintTestSupport.h"

#include "base/threads/RProgress.h"
#include "document/RStreamingReads.h"
#include "document/RSwapFile.h"
#include "widgets/RSmallWidgets.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>

using namespace printtest;

namespace {

// A letter page at 72 DPI: 612 by 792 points, as the inclusive QRect (0,0)–(611,791). It matches
// the fixture's MetricsHook, so the geometry checked here is the one the print tests run with.
RPrinterMetrics Letter72()
{
    RPrinterMetrics m;
    // Full page and paintable area are the same rectangle, so no unprintable strip shifts the
    // bands unless a test narrows `paintable` itself.
    m.fullPage = m.paintable = QRect(QPoint(0, 0), QPoint(611, 791));
    return m;
}

// Footer texts of a PDF's pages, in page order.
QStringList PdfFooters(const QString &pdf)
{
    // pdftotext separates pages with form feeds. Each trimmed line that starts with "Footer " adds
    // the text after that 7-character prefix. A page without such a line adds nothing, so the list
    // counts footers rather than pages.
    QStringList footers;
    for (const QString &page : PrintTest::PdfText(pdf).split(QLatin1Char('\f'))) {
        const QStringList lines = page.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &l : lines)
            if (l.trimmed().startsWith(QStringLiteral("Footer ")))
                footers << l.trimmed().mid(7);
    }
    return footers;
}

} // namespace

// The bands come from the margins and the paintable area. The page is 611 wide, so 54-point side
// margins leave text from 54 to 611 − 54 = 557. The header takes the rows above the text, and the
// footer starts on the text's last row.
TEST(PrintGeometry, MarginsAndPaintableAreaGiveTheBands)
{
    // The margins are in twentieths of a point, in the order top, right, bottom, left, as the
    // expected rectangles show. 1440 gives 72 points above and below; 1080 gives 54 at the sides.
    const int margins[4] = {1440, 1080, 1440, 1080};
    const RPageGeometry g = TFormPageSetup::ComputeGeometry(Letter72(), margins);
    EXPECT_EQ(g.text, QRect(QPoint(54, 72), QPoint(557, 719)));
    EXPECT_EQ(g.header, QRect(QPoint(54, 0), QPoint(557, 71)));
    EXPECT_EQ(g.footer, QRect(QPoint(54, 719), QPoint(557, 790)));
    // The text height gives (719 − 72) / 14 = 46.2 rows, truncated to 46. That is why the preview
    // tests open 46 * 8 rows to get several pages.
    EXPECT_EQ(int((g.text.bottom() - g.text.top()) / 14.0), 46);

    // The printer cannot paint the first 18 points of the left edge. A left margin of 144 twips
    // (7.2 points) would fall inside that strip, so the text starts at the paintable edge, 18.
    RPrinterMetrics inset = Letter72();
    inset.paintable.setLeft(18);
    const int thin[4] = {1440, 1080, 1440, 144};
    EXPECT_EQ(TFormPageSetup::ComputeGeometry(inset, thin).text.left(), 18);

    // Stored margins far out of range do not overflow.
    const int huge[4] = {2000000000, 2000000000, 2000000000, 2000000000};
    // 2e9 twips is 1e8 points. The only requirement is that the text's left edge ends up past the
    // page's right edge, not wrapped round to a small or negative value.
    const RPageGeometry h = TFormPageSetup::ComputeGeometry(Letter72(), huge);
    EXPECT_GT(h.text.left(), 611);
}

TEST_F(PrintTest, HeaderNeedsATopMarginAndItsLineLiesAtTheGap)
{
    ASSERT_NE(OpenHex(QStringLiteral("a.bin"), 4), nullptr);
    TFormPageSetup *setup = EnsurePageSetup();
    setup->ReadPrinterMetrics();
    RPageSetupState &s = PageSetupSettings();
    // All three slots get the same text, so whichever of them PaintHeader draws has something dark
    // to show.
    s.texts[0] = s.texts[1] = s.texts[2] = QStringLiteral("HEADER");
    s.headerLine = 1;
    // Each call reads the Geometry again, so a margin changed between calls takes effect. The
    // painter ends with the lambda, before the image is returned.
    auto paint = [&] {
        QImage image(612, 792, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setFont(PageSetupPrinterFont());
        const RPageGeometry g = setup->Geometry();
        setup->PaintHeader(&p, g.header, 0, 1);
        return image;
    };
    QImage withLine = paint();
    // The header line sits on row 67 of the 0–71 header band, and row 68 below it stays white.
    EXPECT_EQ(QColor(withLine.pixel(300, 67)), QColor(Qt::black));
    EXPECT_EQ(QColor(withLine.pixel(300, 68)), QColor(Qt::white));

    // With a top margin of zero the header band is empty. Not one pixel of the page may change:
    // neither the text nor the line is drawn.
    s.margins[0] = 0;
    QImage none = paint();
    int dark = 0;
    for (int y = 0; y < 792; ++y)
        for (int x = 0; x < 612; ++x)
            dark += QColor(none.pixel(x, y)) != QColor(Qt::white);
    EXPECT_EQ(dark, 0);
}

TEST_F(PrintTest, CountsFollowTheLayoutAndASelectionCountsItsOwnPages)
{
    TFormEdit *page = OpenHex(QStringLiteral("a.bin"), 200);
    ASSERT_NE(page, nullptr);
    TFormPageSetup *setup = EnsurePageSetup();
    QImage scratch(612, 792, QImage::Format_RGB32);
    QPainter p(&scratch);
    // linesPerPage is valid only between BeginPrint and EndPrint. Arguments -1, -1 mean no
    // selection, and the return value is the page count. For example, with 46 rows per page, (200
    // + 45) / 46 = 5 pages.
    setup->BeginPrint();
    const int all = PrintPage(setup, &p, 0, -1, -1, true);
    const int perPage = setup->linesPerPage;
    ASSERT_GT(perPage, 0);
    EXPECT_EQ(all, (200 + perPage - 1) / perPage);
    // Rows 100..109 of a selection: one page, starting at its own line.
    EXPECT_EQ(PrintPage(setup, &p, 0, 100 * 16, 10 * 16, true), 1);
    setup->EndPrint();

    // A text area that holds no row cannot print.
    PageSetupSettings().margins[0] = 790 * 20;
    setup->BeginPrint();
    EXPECT_LT(PrintPage(setup, &p, 0, -1, -1, true), 0);
    setup->EndPrint();
}

TEST_F(PrintTest, PdfJobsCollateCopiesAndNameTheDocument)
{
    if (!HasPdfTools())
        GTEST_SKIP() << "pdftotext and pdfinfo are not installed";
    TFormEdit *page = OpenHex(QStringLiteral("report.bin"), 1);
    ASSERT_NE(page, nullptr);
    TFormPageSetup *setup = EnsurePageSetup();
    {
        QImage scratch(612, 792, QImage::Format_RGB32);
        QPainter p(&scratch);
        setup->BeginPrint();
        PrintPage(setup, &p, 0, -1, -1, true);
        setup->EndPrint();
    }
    const int perPage = setup->linesPerPage;
    ASSERT_GT(perPage, 0);
    // Twice the rows per page plus one gives exactly 3 pages, the last holding a single row.
    page = OpenHex(QStringLiteral("three.bin"), perPage * 2 + 1);
    ASSERT_NE(page, nullptr);
    // Slot 5 prints as the footer line that PdfFooters looks for. %p is the page number, counted
    // from 1.
    PageSetupSettings().texts[5] = QStringLiteral("Footer %p");

    struct Job
    {
        int copies;
        bool collate;
        int range, from, to;
        QStringList footers;
    } jobs[] = {
        {2, true, RPrintChoice::All, 0, 0, {"1", "2", "3", "1", "2", "3"}},
        {2, false, RPrintChoice::All, 0, 0, {"1", "1", "2", "2", "3", "3"}},
        {1, true, RPrintChoice::Pages, 2, 3, {"2", "3"}},
    };
    int n = 0;
    for (const Job &job : jobs) {
        const QString pdf = dir.filePath(QStringLiteral("job%1.pdf").arg(n++));
        int offered = -1;
        // The hook stands in for the print dialog. It records the highest page offered, fills in
        // the job's choices, and returns true so the job goes ahead.
        TFormPageSetup::PrintDialogHook = [&](QPrinter *, RPrintChoice &c, int, int maxPage,
                                              bool) {
            offered = maxPage;
            c.copies = job.copies;
            c.collate = job.collate;
            c.range = job.range;
            c.fromPage = job.from;
            c.toPage = job.to;
            c.outputFile = pdf;
            return true;
        };
        PrintDocument(setup);
        // The dialog is offered the document's page count, 3, as the highest page.
        EXPECT_EQ(offered, 3);
        // n has already been incremented, so the message shows the job's position counted from 1.
        EXPECT_EQ(PdfFooters(pdf), job.footers) << n;
    }
    // The PDF title names the program followed by the printed file's name.
    EXPECT_TRUE(PdfInfo(dir.filePath(QStringLiteral("job0.pdf")))
                    .contains(QStringLiteral("Orvo Editor - three.bin")));
    // The job's copy count is not left on the shared printer afterwards.
    EXPECT_EQ(GetPrinter()->copyCount(), 1);
}

TEST_F(PrintTest, EscapeAfterTheFirstPageAbortsAndLeavesPrintMode)
{
    if (!HasPdfTools())
        GTEST_SKIP() << "pdftotext and pdfinfo are not installed";
    TFormEdit *page = OpenHex(QStringLiteral("long.bin"), 500);
    ASSERT_NE(page, nullptr);
    const int bytesPerRow = page->GetBytesPerRow();
    const QString pdf = dir.filePath(QStringLiteral("cancel.pdf"));
    // Three uncollated copies would print each page three times, so a single printed page shows
    // that the cancel stopped the whole job.
    TFormPageSetup::PrintDialogHook = [&](QPrinter *, RPrintChoice &c, int, int, bool) {
        c.copies = 3;
        c.collate = false;
        c.outputFile = pdf;
        return true;
    };
    int printed = 0;
    // The progress is cancelled as soon as the first page is out. The job must stop there and not
    // print the remaining pages or copies.
    TFormPageSetup::PagePrintedHook = [&](int) {
        ++printed;
        RProgress::GetForThread()->Cancel();
    };
    PrintDocument(EnsurePageSetup());
    EXPECT_EQ(printed, 1);
    // The same bytes per row as before the job shows the page's layout was restored after the
    // abort.
    EXPECT_EQ(page->GetBytesPerRow(), bytesPerRow) << "the page left print mode";
    EXPECT_FALSE(RProgress::GetForThread()->IsRunning());
    QPrintEngine *engine = GetPrinter()->printEngine();
    // The engine still carries the copy count of 3 that the job set.
    EXPECT_EQ(engine->property(QPrintEngine::PPK_CopyCount).toInt(), 3);
}

TEST_F(PrintTest, LargeDocumentsStreamThroughTheJob)
{
    // 256 KiB: large once the memory limit is at its lowest.
    TFormEdit *page = OpenHex(QStringLiteral("big.bin"), 16384);
    ASSERT_NE(page, nullptr);
    RSwapFile *swap = RSwapFile::Get();
    const Rint64 savedLimit = swap->MemoryLimit();
    TFormPageSetup::PrintDialogHook = [&](QPrinter *, RPrintChoice &c, int, int, bool) {
        c.outputFile = dir.filePath(QStringLiteral("big.pdf"));
        c.range = RPrintChoice::Pages;
        c.fromPage = 1;
        c.toPage = 2;
        return true;
    };
    // The same document printed as a small and as a large one.
    for (bool large : {false, true}) {
        // A limit of 0 makes the file count as large. 1 << 30 bytes (1 GiB) keeps it small. The
        // assert below checks that the file follows the limit.
        swap->SetMemoryLimit(large ? 0 : Rint64(1) << 30);
        ASSERT_EQ(page->GetFile()->IsLargeFile(), large);
        int printed = 0, streamed = 0;
        // Counts each printed page, and how many of them were printed while streaming reads were
        // on. Pages 1 to 2 make two pages per pass.
        TFormPageSetup::PagePrintedHook = [&](int) {
            ++printed;
            streamed += RStreamingReads::Active() ? 1 : 0;
        };
        PrintDocument(EnsurePageSetup());
        EXPECT_EQ(printed, 2);
        EXPECT_EQ(streamed, large ? printed : 0) << large;
        EXPECT_FALSE(RStreamingReads::Active()) << "the job leaves reads as they were";
    }
    swap->SetMemoryLimit(savedLimit);
}

TEST_F(PrintTest, EmptyDocumentPrintsOnePageWithHeaderAndFooter)
{
    if (!HasPdfTools())
        GTEST_SKIP() << "pdftotext and pdfinfo are not installed";
    // An empty file still prints one page, carrying the header with its file name (%f) and the
    // footer with page %p of total %P.
    ASSERT_NE(Open(MakeFile(QStringLiteral("empty.bin"), QByteArray())), nullptr);
    PageSetupSettings().texts[0] = QStringLiteral("Head %f");
    PageSetupSettings().texts[5] = QStringLiteral("Footer %p of %P");
    const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
    TFormPageSetup::PrintDialogHook = [&](QPrinter *, RPrintChoice &c, int, int, bool) {
        c.outputFile = pdf;
        return true;
    };
    PrintDocument(EnsurePageSetup());
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Head empty.bin")));
    EXPECT_EQ(PdfFooters(pdf), QStringList{QStringLiteral("1 of 1")});
}

TEST_F(PrintTest, PreviewNavigatesByButtonsWheelAndTypedNumbers)
{
    // Two rows fit on one page, so every navigation button is disabled and the label reads "of 1".
    TFormEdit *page = OpenHex(QStringLiteral("one.bin"), 2);
    ASSERT_NE(page, nullptr);
    TFormPrintPreview *preview = PrintPreviewDialog();
    preview->resize(656, 516);
    ASSERT_EQ(preview->PreparePages(), 0);
    EXPECT_FALSE(preview->ButtonFirstPage->isEnabled());
    EXPECT_FALSE(preview->ButtonPrevPage->isEnabled());
    EXPECT_FALSE(preview->ButtonNextPage->isEnabled());
    EXPECT_FALSE(preview->ButtonLastPage->isEnabled());
    EXPECT_EQ(preview->LabelPageCount->text(), QStringLiteral("of 1"));

    // The same dialog prepares pages again for a new, longer document.
    page = OpenHex(QStringLiteral("many.bin"), 46 * 8);
    ASSERT_EQ(preview->PreparePages(), 0);
    const int count = preview->pageCount;
    ASSERT_GE(count, 6);
    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    // Sends a vertical wheel delta to the dialog and returns the page index, which counts from 0.
    auto wheel = [&](int delta) {
        const QPoint at = preview->rect().center();
        QWheelEvent e(at, preview->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(preview, &e);
        return preview->page;
    };
    // Starting at page 0, a delta of -240 moves two pages forward, -60 moves one more, and +130
    // moves one back. A negative delta turns pages forward.
    EXPECT_EQ(wheel(-240), 2);
    EXPECT_EQ(wheel(-60), 3);
    EXPECT_EQ(wheel(130), 2);
    // Zero, a negative number and text that is not a number all leave the page where it was.
    for (const QString &typed : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("x")}) {
        preview->EditPage->clear();
        QTest::keyClicks(preview->EditPage, typed);
        EXPECT_EQ(preview->page, 2) << typed.toStdString();
    }
    // Typed digit by digit its first digit would name a page: the whole text at once.
    preview->EditPage->setText(QString::number(count + 1));
    // setText does not emit textEdited, so the signal is emitted by hand. That delivers the whole
    // out-of-range number in one step, and the page must not move.
    emit preview->EditPage->textEdited(preview->EditPage->text());
    EXPECT_EQ(preview->page, 2);
    QTest::mouseClick(preview->ButtonLastPage, Qt::LeftButton);
    // The last page's index is count − 1, while the edit field shows numbers counted from 1.
    EXPECT_EQ(preview->page, count - 1);
    EXPECT_EQ(preview->EditPage->text(), QString::number(count));
    preview->reject();
}

TEST_F(PrintTest, PreviewZoomCyclesAndPaintsTheFramedPage)
{
    ASSERT_NE(OpenHex(QStringLiteral("z.bin"), 10), nullptr);
    TFormPrintPreview *preview = PrintPreviewDialog();
    preview->resize(656, 516);
    ASSERT_EQ(preview->PreparePages(), 0);
    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
    preview->SetZoom(2, nullptr);
    EXPECT_EQ(preview->PaintBox->size(), QSize(1272, 1647));
    preview->SetZoom(0, nullptr);

    // The zoom cursors are the program's own, with the lens centre as hot spot.
    const QImage zoomIn = QPixmap(QStringLiteral(":/Icons/resources/cursor_zoom_in.png")).toImage();
    const QImage zoomOut = QPixmap(QStringLiteral(":/Icons/resources/cursor_zoom_out.png")).toImage();
    ASSERT_FALSE(zoomIn.isNull());
    ASSERT_FALSE(zoomOut.isNull());
    EXPECT_NE(zoomIn, zoomOut);
    const QPoint inPage = preview->ScrollBox->geometry().center();
    // Clicks inside the page cycle the zoom 0 → 1 → 2 → 0. At level 2 the cursor shows zoom-out,
    // because the next click zooms out. The tool bar keeps the arrow cursor.
    for (int level : {1, 2, 0}) {
        QTest::mouseClick(preview, Qt::LeftButton, Qt::NoModifier, inPage);
        EXPECT_EQ(preview->zoomLevel, level);
        const QCursor cursor = preview->cursor();
        EXPECT_EQ(cursor.pixmap().toImage(), level == 2 ? zoomOut : zoomIn) << level;
        EXPECT_EQ(cursor.hotSpot(), QPoint(9, 9));
        EXPECT_EQ(preview->FrameTop->cursor().shape(), Qt::ArrowCursor);
    }
    EXPECT_TRUE(preview->ScrollBarPage->isVisible());
    EXPECT_EQ(preview->ScrollBox->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // A zoomed page scrolls with its scroll bar; the click does not zoom.
    // Clicks go through the window, which picks the widget under the mouse.
    QWindow *window = preview->windowHandle();
    ASSERT_NE(window, nullptr);
    // Two clicks bring the zoom to level 2, where the page is taller than the view and needs the
    // scroll bar.
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, inPage);
    ASSERT_EQ(preview->zoomLevel, 2);
    QScrollBar *bar = preview->ScrollBox->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_GT(bar->maximum(), 0);
    const int before = bar->value();
    // The click lands 30 pixels above the bottom end of the scroll bar. It must scroll the page
    // down and leave the zoom unchanged.
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier,
                      bar->mapTo(preview, QPoint(bar->width() / 2, bar->height() - 30)));
    EXPECT_GT(bar->value(), before);
    EXPECT_EQ(preview->zoomLevel, 2);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, inPage);
    EXPECT_EQ(preview->zoomLevel, 0);

    // Page white inside, dark frame 2 pixels outside, light shadow at right + 4.
    QImage image(400, 400, QImage::Format_RGB32);
    // A coloured background keeps the white page, the dark-gray frame and the light-gray shadow
    // apart from what surrounds them.
    image.fill(QColor(0x80, 0x40, 0x40));
    QPixmap pixmap(612, 792);
    pixmap.fill(Qt::white);
    // FitPage and PaintPage get the same inclusive 400 by 400 area and the same 611 by 791 page,
    // so `fit` is where the page is painted.
    QRect fit = TFormPrintPreview::FitPage(QRect(0, 0, 400, 400).adjusted(0, 0, -1, -1), 611, 791);
    {
        QPainter p(&image);
        TFormPrintPreview::PaintPage(&p, &pixmap, QRect(0, 0, 400, 400).adjusted(0, 0, -1, -1), 611,
                                     791);
    }
    const int mid = fit.center().y();
    EXPECT_EQ(QColor(image.pixel(fit.center())), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(fit.left() - 2, mid)), QColor(Qt::darkGray));
    EXPECT_EQ(QColor(image.pixel(fit.right() + 4, mid)), QColor(Qt::lightGray));
    preview->reject();
}

// Every column of a hex row, the text column's last character too, lies
// inside the page's text area, in print and in the preview alike.
TEST_F(PrintTest, RowsFitTheTextAreaWhole)
{
    // Four rows of 'W' give wide, dark glyphs in every column, the last character included.
    ASSERT_NE(Open(MakeFile(QStringLiteral("w.bin"), QByteArray(4 * 16, 'W'))), nullptr);
    TFormPrintPreview *preview = PrintPreviewDialog();
    ASSERT_EQ(preview->PreparePages(), 0);
    const QImage page = preview->pagePixmap->toImage();
    TFormPageSetup *setup = EnsurePageSetup();
    const QRect text = setup->Geometry().text;
    // The rightmost dark pixel of the first row on the page, and of the
    // same row drawn into a strip wide enough for all of it.
    auto rightmost = [](const QImage &image, int top, int bottom) {
        int right = -1;
        for (int y = top; y <= bottom; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    right = std::max(right, x);
        return right;
    };
    setup->BeginPrint();
    const int lineHeight = setup->lineHeight;
    ASSERT_GT(lineHeight, 0);
    // A 4000-pixel strip is wide enough that the row cannot be clipped. Where its ink ends is the
    // row's true width.
    QImage wide(4000, lineHeight, QImage::Format_RGB32);
    wide.fill(Qt::white);
    {
        QPainter p(&wide);
        p.setFont(PageSetupPrinterFont());
        gCurrentEditor->PrintLine(&p, QRect(text.left(), 0, 4000 - text.left(), lineHeight), 0, 0,
                                  64);
    }
    setup->EndPrint();
    const int whole = rightmost(wide, 0, lineHeight - 1);
    ASSERT_GT(whole, text.left());
    // The whole row must end within the text area, and the preview's first row must end on exactly
    // the same pixel, neither clipped nor wrapped.
    EXPECT_LE(whole, text.right());
    EXPECT_EQ(rightmost(page, text.top(), text.top() + lineHeight - 1), whole);
}
