// Column paste: a block of 200,000 rows against the same paste of 100,000
// rows, on a hex page and on a text page. Time should grow with the rows,
// not with their square.
#include "Bench.h"
#include "BenchWidgets.h"

#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RCharSetRecord.h"
#include "document/RFile.h"
#include "editor/REditOrvo.h"
#include "page/TFormEdit.h"

#include <QByteArray>
#include <memory>

namespace {

struct ColumnBenchSettings
{
    // Sets up the widget application and settings, and adds the default character sets when there
    // are none, before any page is built.
    ColumnBenchSettings()
    {
        orvobench::WidgetApp();
        if (!gConfig)
            CreateSettings();
        if (gConfig->CharSets.Count == 0)
            AppendDefaultCharSets(&gConfig->CharSets);
    }
};

std::unique_ptr<RFileInterface> ColumnInterface(bool text)
{
    auto fi = std::make_unique<RFileInterface>();
    fi->id = 1;
    fi->textMode = text ? 1 : 0;
    fi->bytesPerLine = 16;
    fi->wordWrapMode = 2;
    fi->miniMapShown = 0;
    return fi;
}

// Seconds of one paste of `rows` rows into a fresh page of as many rows.
double PasteColumns(bool text, int rows)
{
    // Text: rows lines of 17 bytes, and a block of "XY" lines with the last newline chopped, so it
    // has exactly rows lines; 100,000 rows gives 299,999 block bytes. Hex: 16 bytes and 4 pasted
    // bytes per row.
    QByteArray bytes, block;
    if (text) {
        bytes = QByteArray("0123456789abcdef\n").repeated(rows);
        block = QByteArray("XY\n").repeated(rows);
        block.chop(1);
    } else {
        bytes = QByteArray(rows * 16, '\x5A');
        block = QByteArray(rows * 4, '\x11');
    }
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    // The content is inserted with UndoNone before the undo log exists, so only the paste is
    // recorded.
    doc->InsertBytes(0, bytes.size(), bytes.constData(), -1, RFile::UndoNone);
    doc->EnsureUndoLog();
    auto fi = ColumnInterface(text);
    auto page = std::make_unique<TFormEdit>();
    page->resize(1200, 800);
    page->SetFile(doc.get());
    page->SetInterface(fi.get(), false);
    page->ApplyInterface(false);
    doc->AddView(page.get());
    page->BindDocument();
    double x = 4, width = 4;
    // In text mode the column's x is read from the view at address 4, and its width is two
    // character widths, one per pasted "XY" byte.
    if (text) {
        page->MainView()->GetColumnOfAddress(4, 0, false, &x);
        width = 2 * page->MainView()->charWidth;
    }
    // Only InsertColumns is timed; building and binding the page is not.
    const auto t0 = orvobench::Clock::now();
    const Rint64 n = page->InsertColumns(4, block.size(), nullptr,
                                         reinterpret_cast<const uchar *>(block.constData()), false,
                                         x, width, true);
    const double s = std::chrono::duration<double>(orvobench::Clock::now() - t0).count();
    orvobench::Keep(n);
    // Expected bytes written: 2 per text row (newlines are not counted) and 4 per hex row, so
    // 200,000 text rows give 400,000. A mismatch is printed, but the time is still returned.
    if (n != (text ? 2 * rows : 4 * rows))
        std::printf("column paste wrote %lld bytes\n", (long long)n);
    // The view is removed from the document before the page is destroyed.
    doc->RemoveView(page.get());
    page.reset();
    return s;
}

int ColumnPasteRows()
{
    ColumnBenchSettings settings;
    for (bool text : {false, true}) {
        // Best of three for each size, with the two sizes run in alternation.
        double big = 1e300, small = 1e300;
        for (int i = 0; i < 3; ++i) {
            big = std::min(big, PasteColumns(text, 200000));
            small = std::min(small, PasteColumns(text, 100000));
        }
        orvobench::Report(text ? "page_column_paste_text_200k_vs_100k_rows"
                               : "page_column_paste_hex_200k_vs_100k_rows",
                          big * 1e3, small * 1e3, "ms");
    }
    return 0;
}

} // namespace

ORVO_BENCH(ColumnPasteRows);
