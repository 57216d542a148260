// The print routines: the shared printer, page geometry, counting and
// painting of pages, headers and footers, and the print job with its
// copies, collation, progress and Escape.
#include "tools/TFormPageSetup.h"

#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "document/RStreamingReads.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "tools/RPageSetupSettings.h"
#include "widgets/RFontFamilies.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <cmath>
#include <optional>

namespace {

// A single printer serves the page setup form, the preview and the print job. GetPrinter creates
// it on first use, and nothing in this file frees it.
QPrinter *gSharedPrinter = nullptr;
// QPointer becomes null when the form is destroyed, so EnsurePageSetup builds a new form the next
// time one is needed.
QPointer<TFormPageSetup> gPageSetup;

// margin × DPI / 1440 in 64 bits: a stored margin is never trusted.
int PrintMarginPixels(int dpi, int twips)
{
    // The cast truncates toward zero. Example: 1440 twips at 96 dpi gives 96 × 1440 / 1440 = 96
    // pixels, and 100 twips at 96 dpi gives 6.67, which becomes 6.
    return int(double(Rint64(dpi) * Rint64(twips)) / 1440.0);
}

QWidget *PrintDialogParent()
{
    // The dialog's parent is the window that holds the page being printed. With no page, the
    // active window is used, which may be null.
    if (TFormEdit *page = CurrentPrintPage())
        return page->window();
    return QApplication::activeWindow();
}

} // namespace

QPrinter *GetPrinter()
{
    if (!gSharedPrinter) {
        // ScreenResolution gives the printer the screen's resolution, so every metric read later
        // is in pixels of that size.
        gSharedPrinter = new QPrinter(QPrinter::ScreenResolution);
        // A stored orientation of 1 selects landscape and any other value selects portrait. The
        // orientation is applied only when the printer is created.
        gSharedPrinter->setPageOrientation(PageSetupSettings().orientation == 1
                                               ? QPageLayout::Landscape
                                               : QPageLayout::Portrait);
        // Full-page mode puts the origin at the corner of the sheet, not at the corner of the
        // printable area. This is why ComputeGeometry clamps each edge against the paintable
        // rectangle itself.
        gSharedPrinter->setFullPage(true);
    }
    return gSharedPrinter;
}

void EnsurePrinter()
{
    GetPrinter();
}

TFormPageSetup *EnsurePageSetup()
{
    if (!gPageSetup) {
        gPageSetup = new TFormPageSetup(PrintDialogParent());
        // The form is given a plain dialog frame: a title, a system menu and a close button.
        gPageSetup->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                   Qt::WindowCloseButtonHint);
    }
    // This runs on every call, so the printer exists whenever a caller holds the form.
    EnsurePrinter();
    return gPageSetup;
}

TFormEdit *CurrentPrintPage()
{
    // When PageHook is set, it replaces the page host lookup. Either way the result can be null,
    // and every caller here checks for that.
    if (TFormPageSetup::PageHook)
        return TFormPageSetup::PageHook();
    return RPageHost::Get() ? RPageHost::Get()->CurrentPage() : nullptr;
}

void TFormPageSetup::ReadPrinterMetrics()
{
    // When MetricsHook is set, it fills the metrics in place of the printer and the printer is not
    // queried.
    if (MetricsHook) {
        MetricsHook(metrics);
        return;
    }
    QPrinter *printer = GetPrinter();
    metrics.dpiX = printer->logicalDpiX();
    metrics.dpiY = printer->logicalDpiY();
    const QPageLayout layout = printer->pageLayout();
    // fullPage is the whole sheet and paintable is the printable part of it, both in device
    // pixels.
    metrics.fullPage = layout.fullRectPixels(printer->resolution());
    metrics.paintable = layout.paintRectPixels(printer->resolution());
}

RPageGeometry TFormPageSetup::ComputeGeometry(const RPrinterMetrics &m, const int margins[4])
{
    RPageGeometry g;
    // margins holds top, right, bottom and left in twips, at indexes 0 to 3. Each text edge lies
    // its margin from the sheet edge but never outside the paintable area. Example: dpi 96, left
    // margin 1440, paintable left 12 gives left = max(96, 12) = 96.
    const int left = std::max(PrintMarginPixels(m.dpiX, margins[3]), m.paintable.left());
    const int top = std::max(PrintMarginPixels(m.dpiY, margins[0]), m.paintable.top());
    const int right =
        std::min(m.paintable.right(), m.fullPage.right() - PrintMarginPixels(m.dpiX, margins[1]));
    const int bottom = std::min(m.paintable.bottom(),
                                m.fullPage.bottom() - PrintMarginPixels(m.dpiY, margins[2]));
    g.text = QRect(QPoint(left, top), QPoint(right, bottom));
    // The header band runs from the printable top to one pixel above the text. The footer band
    // runs from the text bottom to one pixel above the printable bottom. With a zero margin a band
    // has no height.
    g.header = QRect(QPoint(left, m.paintable.top()), QPoint(right, top - 1));
    g.footer = QRect(QPoint(left, bottom), QPoint(right, m.paintable.bottom() - 1));
    return g;
}

RPageGeometry TFormPageSetup::Geometry() const
{
    // This uses whatever metrics were read last, so callers run ReadPrinterMetrics first.
    return ComputeGeometry(metrics, PageSetupSettings().margins);
}

void TFormPageSetup::BeginPrint()
{
    // BeginPrint and EndPrint are called in pairs around any use of PrintPage, whether counting,
    // previewing or printing.
    ReadPrinterMetrics();
    TFormEdit *page = CurrentPrintPage();
    if (page) {
        if (RFile *file = page->GetFile())
            file->ResumeHandle();
        QFont font = PageSetupPrinterFont();
        // A family from another system still prints in columns.
        SubstituteMissingMonospace(font);
        // The width is at least 1, so PrintBegin never receives zero or a negative width.
        const int width = std::max(1, Geometry().TextWidth());
        const int bytesPerRow = PageSetupBytesPerRow();
        page->PrintBegin(&font, bytesPerRow, width);
        // Hex rows do not wrap: a row wider than the text area prints in
        // a smaller size of the font, so that no column is cut off.
        for (int tries = 0; tries < 8; ++tries) {
            const int needed = page->PrintRowWidth();
            const double size = font.pointSizeF();
            if (needed <= width || size <= 0)
                break;
            // The font shrinks in proportion and rounds down to a half point. Example: 10 pt,
            // width 600, needed 800 gives floor(10 × 600 / 800 × 2) / 2 = 7.5 pt.
            double smaller = std::floor(size * width / needed * 2) / 2;
            // Each try shrinks the font by at least half a point, so the loop keeps making
            // progress when rounding would keep the same size.
            if (smaller >= size)
                smaller = size - 0.5;
            // Below 2 pt the loop stops and keeps the last size it tried, even if a row is still
            // too wide. Eight tries also bound the work.
            if (smaller < 2)
                break;
            font.setPointSizeF(smaller);
            page->PrintBegin(&font, bytesPerRow, width);
        }
        // RowFont returns this size until EndPrint clears it.
        rowFont = font;
    }
    // With no cached page, the next PrintPage finds its first row from the row index instead of
    // stepping from a previous page.
    cachedPage = -1;
}

void TFormPageSetup::EndPrint()
{
    rowFont.reset();
    if (TFormEdit *page = CurrentPrintPage())
        page->PrintEnd();
}

QFont TFormPageSetup::RowFont() const
{
    // Outside BeginPrint and EndPrint this falls back to the font from the settings.
    return rowFont ? *rowFont : PageSetupPrinterFont();
}

void TFormPageSetup::PaintHeader(QPainter *painter, const QRect &band, int pageIndex, int pages)
{
    const RPageSetupState &s = PageSetupSettings();
    // A top margin of zero means the page has no header: no texts and no line.
    if (s.margins[0] == 0)
        return;
    // Texts are lifted one point plus one eighteenth of an inch above the band. Example: at 96
    // dpi, point is 1 and gap is 5, so they rise 6 pixels. Slots 0, 1 and 2 are aligned left,
    // centre and right.
    const int point = metrics.dpiY / 72, gap = metrics.dpiY / 18;
    const QRect r = band.translated(0, -(point + gap));
    painter->setBrush(Qt::white);
    painter->setPen(Qt::black);
    const int flags[3] = {Qt::AlignLeft | Qt::AlignBottom, Qt::AlignCenter | Qt::AlignBottom,
                          Qt::AlignRight | Qt::AlignBottom};
    for (int i = 0; i < 3; ++i) {
        const QString text = ExpandHeaderFooter(s.texts[i], pageIndex, pages);
        if (!text.isEmpty())
            painter->drawText(r, flags[i], text);
    }
    // The rule is one point thick and lies gap pixels above the bottom of the band.
    painter->setPen(QPen(Qt::black, point));
    if (s.headerLine)
        painter->drawLine(band.left(), band.bottom() - gap, band.right(), band.bottom() - gap);
}

void TFormPageSetup::PaintFooter(QPainter *painter, const QRect &band, int pageIndex, int pages)
{
    const RPageSetupState &s = PageSetupSettings();
    // The footer mirrors the header. It uses slots 3 to 5, moves down instead of up, aligns to the
    // top and draws its rule on the top edge of the band.
    if (s.margins[2] == 0)
        return;
    const int point = metrics.dpiY / 72, gap = metrics.dpiY / 18;
    const QRect r = band.translated(0, point + gap);
    painter->setBrush(Qt::white);
    painter->setPen(Qt::black);
    const int flags[3] = {Qt::AlignLeft | Qt::AlignTop, Qt::AlignCenter | Qt::AlignTop,
                          Qt::AlignRight | Qt::AlignTop};
    for (int i = 0; i < 3; ++i) {
        const QString text = ExpandHeaderFooter(s.texts[3 + i], pageIndex, pages);
        if (!text.isEmpty())
            painter->drawText(r, flags[i], text);
    }
    painter->setPen(QPen(Qt::black, point));
    if (s.footerLine)
        painter->drawLine(band.left(), band.top(), band.right(), band.top());
}

// Returns the number of pages, or -1 when there is no page, no painter or no room for a row. With
// countOnly it measures and paints nothing; otherwise it paints page pageIndex. A start or size of
// -1 means the whole file.
int PrintPage(TFormPageSetup *setup, QPainter *painter, int pageIndex, Rint64 start, Rint64 size,
              bool countOnly)
{
    TFormEdit *page = CurrentPrintPage();
    if (!setup || !painter || !page)
        return -1;
    if (start == -1 || size == -1) {
        start = 0;
        size = page->GetFileSize();
    }
    // A negative line from the lookup is clamped to the first line.
    const Rint64 firstLine = std::max<Rint64>(0, page->GetLineOfAddress(start).first);
    setup->ReadPrinterMetrics();
    const RPageGeometry g = setup->Geometry();
    painter->setFont(PageSetupPrinterFont());
    // The line height is measured with the row font on the painter's own device, so counting and
    // painting use the same rows per page.
    setup->lineHeight = QFontMetrics(setup->RowFont(), painter->device()).height();
    if (setup->lineHeight <= 0)
        return -1;
    // Example: a text area 1000 pixels tall with rows 20 pixels high holds 50 lines.
    const double lines = std::floor(double(g.text.bottom() - g.text.top()) / setup->lineHeight);
    // A text area that holds no row cannot be printed.
    if (lines < 1)
        return -1;
    // Capping at 1e9 keeps the value in range for the int cast.
    setup->linesPerPage = int(std::min(lines, 1e9));
    const int perPage = setup->linesPerPage;

    Rint64 rows = page->GetRowCount(true);
    if (rows < 0)
        return -1;
    const Rint64 firstRow = firstLine > 0 ? page->GetAbsoluteRow(firstLine, 0) : 0;
    // A range (a selection) ends at its own last row.
    if (size > 0 && start + size < page->GetFileSize()) {
        // lastLine is the line that holds the range's last byte. The rows stop at the first row of
        // the following line.
        const Rint64 lastLine = page->GetLineOfAddress(start + size - 1).first;
        if (lastLine >= 0 && lastLine + 1 < page->GetLineCount())
            rows = std::min(rows, page->GetAbsoluteRow(lastLine + 1, 0));
    }
    rows = std::max<Rint64>(0, rows - firstRow);
    // Example: 120 rows at 50 per page gives ceil(2.4) = 3 pages. Counts above INT_MAX are capped.
    const double pageCount = std::ceil(double(rows) / perPage);
    int pages = pageCount > 2147483647.0 ? 2147483647 : int(pageCount);
    // An empty range still gives one page, so its header and footer can print.
    if (pages == 0)
        pages = 1;
    if (countOnly)
        return pages;

    setup->PaintHeader(painter, g.header, pageIndex, pages);
    setup->PaintFooter(painter, g.footer, pageIndex, pages);

    Rint64 line = 0;
    int wrapRow = 0;
    // Without a cache, the first row is firstRow + pageIndex × perPage. With a cache, it steps
    // from the previous page's start by the difference in page numbers times perPage. The step is
    // clamped to the int range.
    if (setup->cachedPage == -1) {
        page->GetLineOfRow(firstRow + Rint64(pageIndex) * perPage, &line, &wrapRow);
    } else {
        const Rint64 move = (Rint64(pageIndex) - setup->cachedPage) * perPage;
        page->CalculateLineOffset(int(std::clamp<Rint64>(move, INT_MIN, INT_MAX)),
                                  setup->cachedStartLine, setup->cachedStartWrapRow, line, wrapRow);
    }
    const Rint64 startLine = line;
    const int startWrapRow = wrapRow;
    const Rint64 end = start + size;
    painter->setFont(setup->RowFont());
    // Each of the perPage rows is lineHeight tall and stacks down from the top of the text area.
    // Every call also receives the range end, start + size.
    for (int i = 1; i <= perPage; ++i) {
        const QRect row(QPoint(g.text.left(), g.text.top() + (i - 1) * setup->lineHeight),
                        QPoint(g.text.right(), g.text.top() + i * setup->lineHeight - 1));
        page->PrintLine(painter, row, line, wrapRow, end);
        Rint64 nextLine = line;
        int nextWrap = wrapRow;
        page->CalculateLineOffset(1, line, wrapRow, nextLine, nextWrap);
        line = nextLine;
        wrapRow = nextWrap;
    }
    // This page's start is saved so the next call can step from it. Consecutive or repeated pages
    // then need only a short move.
    setup->cachedPage = pageIndex;
    setup->cachedStartLine = startLine;
    setup->cachedStartWrapRow = startWrapRow;
    return pages;
}

// Counts the pages and asks for a range, copies and printer through QPrintDialog or
// PrintDialogHook. It then prints the chosen pages, making the copies itself, and restores the
// engine's copy count afterwards.
void PrintDocument(TFormPageSetup *setup)
{
    TFormEdit *page = CurrentPrintPage();
    if (!setup || !page)
        return;
    QPrinter *printer = GetPrinter();
    setup->ReadPrinterMetrics();
    const bool selection = page->GetSelectionSize() > 0;

    // The dialog offers the pages of the layout the job prints.
    int count;
    {
        // The pixmap is only a device for font metrics. Counting paints nothing on it.
        QPixmap scratch(std::max(1, setup->metrics.fullPage.width()),
                        std::max(1, setup->metrics.fullPage.height()));
        QPainter counter(&scratch);
        setup->BeginPrint();
        count = PrintPage(setup, &counter, 0, -1, -1, true);
        setup->EndPrint();
    }
    if (count < 0)
        return;

    RPrintChoice choice;
    choice.fromPage = 1;
    choice.toPage = count;
    bool accepted;
    // The hook can also name an output file, which switches the printer to PDF output, and set the
    // copies and collation.
    if (TFormPageSetup::PrintDialogHook) {
        accepted = TFormPageSetup::PrintDialogHook(printer, choice, 1, count, selection);
        if (accepted && !choice.outputFile.isEmpty()) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(choice.outputFile);
        }
        if (accepted) {
            printer->setCopyCount(std::max(1, choice.copies));
            printer->setCollateCopies(choice.collate);
        }
    } else {
        QPrintDialog dialog(printer, PrintDialogParent());
        dialog.setOption(QAbstractPrintDialog::PrintSelection, selection);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        dialog.setMinMax(1, count);
        accepted = dialog.exec() == QDialog::Accepted;
        if (accepted) {
            // The dialog's range maps to the choice. The page numbers come back through the
            // printer.
            choice.range = dialog.printRange() == QAbstractPrintDialog::Selection ? RPrintChoice::Selection
                           : dialog.printRange() == QAbstractPrintDialog::PageRange
                               ? RPrintChoice::Pages
                               : RPrintChoice::All;
            choice.fromPage = printer->fromPage();
            choice.toPage = printer->toPage();
        }
    }
    if (!accepted)
        return;
    if (!printer->isValid()) {
        ShowError(QStringLiteral("No valid printer selected."));
        return;
    }

    Rint64 start = 0, size = page->GetFileSize();
    // Selection is honoured only when a selection actually exists; otherwise the whole file
    // prints.
    if (choice.range == RPrintChoice::Selection && selection) {
        start = page->GetSelectionStart();
        size = page->GetSelectionSize();
    }
    int firstPage = 0, endPage = 0;
    // A page range becomes the zero-based half-open span [firstPage, endPage). Example: pages 2–4
    // of 10 gives 1 and 4. Any other range is counted again over its own bytes, because a
    // selection can span fewer pages than the whole file.
    if (choice.range == RPrintChoice::Pages) {
        firstPage = std::max(0, choice.fromPage - 1);
        endPage = std::min(count, choice.toPage);
    } else {
        QPixmap scratch(std::max(1, setup->metrics.fullPage.width()),
                        std::max(1, setup->metrics.fullPage.height()));
        QPainter counter(&scratch);
        setup->BeginPrint();
        endPage = PrintPage(setup, &counter, 0, start, size, true);
        setup->EndPrint();
    }
    // When there are no pages, the job ends with no message.
    if (endPage - firstPage < 1)
        return;

    QPrintEngine *engine = printer->printEngine();
    // Copies and collation are read back from the engine, and the engine is then set to one copy
    // so the loops below make the copies. Example: 3 pages and 2 copies print 1,2,3,1,2,3 when
    // collated and 1,1,2,2,3,3 when not.
    const bool collate = engine->property(QPrintEngine::PPK_CollateCopies).toBool();
    const QVariant oldCopies = engine->property(QPrintEngine::PPK_CopyCount);
    const int copies = std::max(1, oldCopies.toInt());
    const int passes = collate ? copies : 1, repeats = collate ? 1 : copies;
    engine->setProperty(QPrintEngine::PPK_CopyCount, 1);
    engine->setProperty(QPrintEngine::PPK_DocumentName,
                        QStringLiteral("Orvo Editor - ") +
                            ExtractFileName(page->GetFile() ? page->GetFile()->Name() : QString()));

    // A large document streams through the job instead of filling memory
    // with the blocks its pages read.
    std::optional<RStreamingReads> streaming;
    // The streaming object lives until this function returns, so it covers the whole job.
    if (page->GetFile() && page->GetFile()->IsLargeFile())
        streaming.emplace();

    QPainter painter;
    // If begin fails, the copy count is restored, just as it is after a normal job.
    if (!painter.begin(printer)) {
        engine->setProperty(QPrintEngine::PPK_CopyCount, oldCopies);
        ShowError(QStringLiteral("No valid printer selected."));
        return;
    }
    RProgress *progress =
        RProgress::Begin(Rint64(endPage - firstPage) * passes * repeats, true, true);
    // A single BeginPrint spans the whole job, so each page can step from the cached start of the
    // page before it.
    setup->BeginPrint();
    bool firstOfJob = true, cancelled = false;
    for (int pass = 0; pass < passes && !cancelled; ++pass) {
        for (int index = firstPage; index < endPage && !cancelled; ++index) {
            for (int r = 0; r < repeats; ++r) {
                if (progress->IsCancelled()) {
                    cancelled = true;
                    break;
                }
                // A new page comes before every page but the first, so the job has no blank first
                // sheet.
                if (!firstOfJob)
                    printer->newPage();
                firstOfJob = false;
                PrintPage(setup, &painter, index, start, size, false);
                if (TFormPageSetup::PagePrintedHook)
                    TFormPageSetup::PagePrintedHook(index);
                progress->Update(1);
            }
        }
    }
    // A cancel noticed in the loop, or one that came after the last page, aborts the job.
    if (cancelled || progress->IsCancelled())
        printer->abort();
    setup->EndPrint();
    painter.end();
    progress->End();
    engine->setProperty(QPrintEngine::PPK_CopyCount, oldCopies);
}
