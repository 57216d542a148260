// Editor rows and printing on real pages:
//   io_areas_export_256MiB: Hex Editor Areas of a 256 MiB hex page against
//   `hexdump -C`, and the extra memory the export takes (against 32 MiB);
//   print_count_1GiB_vs_1MiB: counting the pages of a 1 GiB sparse hex page
//   against a 1 MiB one;
//   print_preview_last_vs_first: painting the last page of a 1,000,000-line
//   wrapped text page against its first (after the layout).
#include "Bench.h"
#include "BenchFiles.h"
#include "BenchWidgets.h"

#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RCharSetRecord.h"
#include "document/RFile.h"
#include "document/RSwapFile.h"
#include "io/RExport.h"
#include "page/TFormEdit.h"
#include "tools/RPageSetupSettings.h"
#include "tools/TFormPageSetup.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Owns an opened document, the interface record and an editor page bound to them. The page
// receives the address of `fi`, so the destructor releases the page first, before `fi` and the
// document are destroyed.
struct PrintBenchPage
{
    std::unique_ptr<RFile> doc;
    RFileInterface fi;
    std::unique_ptr<TFormEdit> page;

    PrintBenchPage(const QString &path, bool text)
    {
        doc.reset(NewFileObject(RFile::KindDocument, 0));
        if (doc->Open(path, true) != 0) {
            std::fprintf(stderr, "cannot open %s\n", path.toLocal8Bit().constData());
            std::exit(1);
        }
        fi.id = 1;
        fi.textMode = text ? 1 : 0;
        fi.bytesPerLine = 16;
        fi.miniMapShown = 0;
        // Text pages and hex pages get different textMode and wordWrapMode values, chosen by
        // `text`.
        fi.wordWrapMode = text ? 1 : 2;
        page = std::make_unique<TFormEdit>();
        page->resize(1000, 700);
        page->SetFile(doc.get());
        page->SetInterface(&fi, false);
        page->ApplyInterface(false);
        doc->AddView(page.get());
        page->BindDocument();
    }
    ~PrintBenchPage() { page.reset(); }
};

// A sparse file only gets resized, so it reads as zeros without any bytes being written. Otherwise
// a 1 MiB pattern is repeated up to `size`. In line mode every hundredth byte is a newline, so
// 100,000,000 bytes make 1,000,000 lines of 99 letters.
QString PrintBenchFile(const QTemporaryDir &dir, const char *name, qint64 size, bool sparse,
                       bool lines)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    if (sparse) {
        f.resize(size);
        return path;
    }
    std::vector<char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i)
        chunk[i] = lines ? (i % 100 == 99 ? '\n' : char('a' + i % 26)) : char(i * 7);
    for (qint64 done = 0; done < size; done += qint64(chunk.size()))
        f.write(chunk.data(), std::min<qint64>(qint64(chunk.size()), size - done));
    return path;
}

// Times one Hex Editor Areas export of 256 MiB against one `hexdump -C` run. It also records how
// far the peak resident size rose above its value just before the export.
void AreasExport(const QTemporaryDir &dir)
{
    if (!orvobench::HaveTool("hexdump")) {
        std::printf("SKIP io_areas_export: hexdump is not installed\n");
        return;
    }
    const qint64 size = qint64(256) << 20;
    const QString bin = PrintBenchFile(dir, "areas.bin", size, false, false);
    const QString ours = dir.filePath(QStringLiteral("ours.txt"));
    const QString base = dir.filePath(QStringLiteral("base.txt"));
    PrintBenchPage p(bin, false);
    long extraKiB = 0;
    const double tOurs = orvobench::Time(
        [&] {
            // The peak is reset before `before` is read, so PeakResidentKiB() afterwards reflects
            // this export only.
            orvobench::ResetPeakResident();
            const long before = orvobench::ResidentKiB();
            RExport e;
            if (e.ExportFile(EXPORT_HEX_EDITOR_AREAS, ours, p.doc.get(), p.page.get(), 0, 0, size,
                             16, 0, 1, 1, 0, 0) != 0)
                std::exit(1);
            extraKiB = std::max(extraKiB, orvobench::PeakResidentKiB() - before);
        },
        1);
    const QString cmd = QStringLiteral("hexdump -C '%1' > '%2'").arg(bin, base);
    const double tBase = orvobench::Time(
        [&] {
            if (std::system(cmd.toLocal8Bit().constData()) != 0)
                std::exit(1);
        },
        1);
    orvobench::Report("io_areas_export_256MiB", tOurs, tBase, "s");
    // The growth is converted from KiB to MiB and compared with the 32 MiB reference.
    orvobench::Report("io_areas_export_rss", extraKiB / 1024.0, 32.0, "MiB");
    QFile::remove(ours);
    QFile::remove(base);
}

// Counts the pages of a 1 GiB and a 1 MiB sparse hex page, 1000 times per timed pass. The result
// shows whether counting depends on document size.
void CountPages(const QTemporaryDir &dir)
{
    const QString big = PrintBenchFile(dir, "big.bin", qint64(1) << 30, true, false);
    const QString small = PrintBenchFile(dir, "small.bin", qint64(1) << 20, true, false);
    PrintBenchPage pb(big, false), ps(small, false);
    TFormPageSetup *setup = EnsurePageSetup();
    // 612 by 792 matches the 72-dpi page that MetricsHook sets in PrintRowsBench.
    QImage scratch(612, 792, QImage::Format_RGB32);
    QPainter painter(&scratch);
    TFormEdit *current = nullptr;
    // PageHook returns whichever page `count` stored in `current` just before BeginPrint. That
    // lets one page setup print either document.
    TFormPageSetup::PageHook = [&] { return current; };
    auto count = [&](PrintBenchPage &p) {
        current = p.page.get();
        setup->BeginPrint();
        for (int i = 0; i < 1000; ++i)
            orvobench::Keep(PrintPage(setup, &painter, 0, -1, -1, true));
        setup->EndPrint();
    };
    const auto [tBig, tSmall] = orvobench::BestOfPairs([&] { count(pb); }, [&] { count(ps); });
    orvobench::Report("print_count_1GiB_vs_1MiB", tBig, tSmall, "s");
    // The hook captures locals of this function by reference, so it is cleared before they go
    // away.
    TFormPageSetup::PageHook = nullptr;
}

void PreviewLastPage(const QTemporaryDir &dir)
{
    const QString text = PrintBenchFile(dir, "lines.txt", qint64(100) * 1000000, false, true);
    PrintBenchPage p(text, true);
    TFormPageSetup *setup = EnsurePageSetup();
    TFormPageSetup::PageHook = [&] { return p.page.get(); };
    QImage image(612, 792, QImage::Format_RGB32);
    QPainter painter(&image);
    setup->BeginPrint();
    // Page index 0 with a final true returns the page count, which lays out all million lines.
    // Later renders then measure painting only.
    const int pages = PrintPage(setup, &painter, 0, -1, -1, true); // lays the lines out
    setup->EndPrint();
    if (pages < 2) {
        std::printf("SKIP print_preview_last_vs_first: %d pages\n", pages);
        return;
    }
    auto render = [&](int index) {
        setup->BeginPrint();
        orvobench::Keep(PrintPage(setup, &painter, index, -1, -1, false));
        setup->EndPrint();
    };
    const auto [tLast, tFirst] =
        orvobench::BestOfPairs([&] { render(pages - 1); }, [&] { render(0); });
    orvobench::Report("print_preview_last_vs_first", tLast, tFirst, "s");
    TFormPageSetup::PageHook = nullptr;
}

} // namespace

// Prepares the settings and default character sets only when they are missing. It then forces 72
// dpi and a 612 by 792 paintable page through MetricsHook, so page sizes match the images the
// benchmarks paint on.
static int PrintRowsBench()
{
    orvobench::WidgetApp();
    if (!gConfig)
        CreateSettings();
    if (gConfig->CharSets.Count == 0)
        AppendDefaultCharSets(&gConfig->CharSets);
    RSwapFile::Get()->UpdateMemoryLimit();
    InitPageSetupDefaults();
    TFormPageSetup::MetricsHook = [](RPrinterMetrics &m) {
        m.dpiX = m.dpiY = 72;
        // QRect from inclusive corners (0,0) and (611,791) is 612 by 792 pixels.
        m.fullPage = m.paintable = QRect(QPoint(0, 0), QPoint(611, 791));
    };
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-print-bench-XXXXXX"));
    if (!dir.isValid())
        return 1;
    AreasExport(dir);
    CountPages(dir);
    PreviewLastPage(dir);
    return 0;
}

ORVO_BENCH(PrintRowsBench);
