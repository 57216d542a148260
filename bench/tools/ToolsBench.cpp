// Checksum, entropy-graph and compare-grid benchmarks in a real main
// window, each against a baseline measured in the same run: the dialog's
// job against the engine called directly, a hover repaint over 10^7 blocks
// against 2,048 blocks, and painting the sorted compare grid over 10^6
// records against 10^3.
#include "analysis/RChecksum.h"
#include "analysis/RCompare.h"
#include "analysis/RFileByteSource.h"
#include "analysis/RHistogram.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RCharSetRecord.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "editor/REditActions.h"
#include "mainwindow/TFormOrvoEd.h"
#include "page/TFormEdit.h"
#include "tools/TFormCheckSum.h"
#include "tools/TFormOutputCompare.h"
#include "tools/TFormOutputHistogram.h"
#include "widgets/RSmallWidgets.h"

#include "BenchWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QHoverEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>

namespace {

using orvobench::Report;

// One main window, made on the first call and kept for every benchmark here.
TFormOrvoEd *ToolsBenchWindow()
{
    static TFormOrvoEd *window = orvobench::NewBenchFrame()->MainWindow();
    return window;
}

TFormEdit *ToolsBenchOpen(const QString &path)
{
    return orvobench::OpenBenchPage(ToolsBenchWindow(), path);
}

int ToolsChecksumJobBench()
{
    // 1 GiB written in 1 MiB chunks, exactly 1024 of them.
    const Rint64 size = Rint64(1) << 30;
    const QString path = orvobench::BenchTempDir() + "/checksum.bin";
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, '\0');
        uint64_t x = 0x9E3779B97F4A7C15ull;
        for (Rint64 done = 0; done < size; done += chunk.size()) {
            auto *p = reinterpret_cast<uint64_t *>(chunk.data());
            for (int i = 0; i < chunk.size() / 8; ++i) {
                // Xorshift steps fill each chunk with varied 64-bit words, continuing across
                // chunks.
                x ^= x << 13;
                x ^= x >> 7;
                x ^= x << 17;
                p[i] = x;
            }
            f.write(chunk);
        }
    }
    TFormEdit *page = ToolsBenchOpen(path);
    if (!page)
        return 1;
    RFile *doc = page->GetFile();
    // Warm: the whole file once through the document.
    {
        // Reading the whole file once through the document before timing means both sides start
        // from warm data.
        std::vector<char> buf(1 << 20);
        for (Rint64 p = 0; p < doc->Size(); p += Rint64(buf.size()))
            doc->ReadBytes(p, Rint64(buf.size()), buf.data());
    }
    // The engine gets the mask 1 << 16; the dialog run checks only the row whose algorithm is 16.
    const uint32_t sha256 = 1u << 16;
    auto direct = [&] {
        RChecksum ctx;
        RFileByteSource source(doc);
        ctx.Calculate(sha256, &source, 0, doc->Size(), QString(), 1);
    };
    TFormCheckSum *dialog = ToolsBenchWindow()->EnsureCheckSumDialog();
    // The dialog run: controls loaded from the page, one algorithm checked, OK clicked, then
    // waiting until the job stops running before hiding the dialog.
    auto job = [&] {
        dialog->LoadControls(page);
        for (int r = 0; r < dialog->ListAlgorithms->count(); ++r)
            dialog->ListAlgorithms->item(r)->setCheckState(
                ChecksumAlgorithmForRow(r) == 16 ? Qt::Checked : Qt::Unchecked);
        dialog->show();
        dialog->ButtonOK->click();
        orvobench::WaitWhile([&] { return dialog->IsRunning(); });
        dialog->hide();
    };
    // best.first is taken as the job's time and best.second as the engine's, following the order
    // passed; each becomes GiB/s below.
    const auto best = orvobench::BestOfPairs(job, direct, 3);
    const double gib = double(size) / double(Rint64(1) << 30);
    // Throughput ratio: the job's GiB/s over the engine's.
    Report("tools_checksum_job", gib / best.first, gib / best.second, "GiB/s");
    return 0;
}

// A page's record with `blocks` entropy blocks, as a finished run leaves it.
std::unique_ptr<RHistogram> ToolsBenchEntropy(int blocks)
{
    // Fills a histogram record as a finished entropy run would: 512-byte blocks covering blocks *
    // 512 bytes, each block's entropy drawn by a linear congruential step.
    auto h = std::make_unique<RHistogram>();
    h->histogramRequested = 0;
    h->entropyRequested = 1;
    h->blockCount = blocks;
    h->blockSize = 512;
    h->blockBytes = 512;
    h->rangeStart = 0;
    h->rangeSize = Rint64(blocks) * 512;
    h->blockEntropies = new float[size_t(blocks)];
    uint32_t x = 12345;
    for (int i = 0; i < blocks; ++i) {
        x = x * 1103515245u + 12345u;
        // (x >> 8) % 8000 / 1000 gives values from 0 to 7.999.
        h->blockEntropies[i] = float((x >> 8) % 8000) / 1000.0f;
    }
    h->totalEntropy = 7.5;
    return h;
}

int ToolsEntropyHoverBench()
{
    const QString path = orvobench::BenchTempDir() + "/entropy.bin";
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(4096, 'e'));
    }
    TFormEdit *page = ToolsBenchOpen(path);
    TFormOutputHistogram *panel = TFormOutputHistogram::Get();
    if (!page || !panel)
        return 1;
    ToolsBenchWindow()->DockOutputHistogram->show();
    RPaintBox *box = panel->PaintBoxEntropy;
    // measure installs a record of the given size, lays the box out at 500 by 200 and paints once
    // untimed, then times five runs of 50 hover moves, each followed by a repaint.
    auto measure = [&](int blocks) {
        page->SetHistogram(ToolsBenchEntropy(blocks));
        panel->Refresh();
        box->setFixedSize(500, 200);
        QCoreApplication::processEvents();
        box->repaint(); // the column cache is built once per record
        int x = 40;
        auto hover = [&] {
            for (int i = 0; i < 50; ++i) {
                // x steps by 7 from 47 up to 481, then back to 40, staying inside the 500-wide
                // box.
                x = x >= 480 ? 40 : x + 7;
                QHoverEvent move(QEvent::HoverMove, QPointF(x, 100), box->mapToGlobal(QPointF(x, 100)),
                                 QPointF(x - 7, 100));
                QCoreApplication::sendEvent(box, &move);
                box->repaint();
            }
        };
        return orvobench::Time(hover, 5);
    };
    // The large record goes first; the second call replaces it on the same page, and both results
    // become milliseconds per hover.
    const double many = measure(10000000);
    const double few = measure(2048);
    Report("tools_entropy_hover", many / 50 * 1e3, few / 50 * 1e3, "ms");
    return 0;
}

int ToolsCompareGridBench()
{
    const QString path = orvobench::BenchTempDir() + "/compare.bin";
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(4096, 'c'));
    }
    TFormEdit *page = ToolsBenchOpen(path);
    TFormOutputCompare *panel = TFormOutputCompare::Get();
    if (!page || !panel)
        return 1;
    ToolsBenchWindow()->DockOutputCompare->show();
    // measure clears the page's compare, fills it with records alternating match and difference,
    // each the same size on both sides and laid end to end, then times 5 runs of 20 viewport
    // repaints.
    auto measure = [&](int records) {
        page->ClearCompare();
        RCompare *c = page->GetCompare();
        c->pageA = c->pageB = page;
        c->maxRows = records + 10;
        if (!c->records)
            c->records = new RList();
        uint32_t x = 99;
        Rint64 a = 0, b = 0;
        for (int i = 0; i < records; ++i) {
            x = x * 1103515245u + 12345u;
            // n is from 1 to 1000 bytes, and a and b grow by the same n, so sizeA and sizeB end
            // equal.
            const Rint64 n = 1 + (x >> 16) % 1000;
            RCompareRecord r;
            r.type = i % 2 ? COMPARE_DIFFERENCE : COMPARE_MATCH;
            r.startA = a;
            r.sizeA = n;
            r.startB = b;
            r.sizeB = n;
            c->records->Append(new RCompareRecord(r));
            a += n;
            b += n;
        }
        c->sizeA = a;
        c->sizeB = b;
        // Sorting descending by column 2 is set before the refresh, so the grid paints the sorted
        // order.
        panel->GridCompare->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
        panel->RefreshIfVisible();
        QCoreApplication::processEvents();
        panel->GridCompare->viewport()->repaint(); // builds the sort index once
        auto paint = [&] {
            for (int i = 0; i < 20; ++i)
                panel->GridCompare->viewport()->repaint();
        };
        return orvobench::Time(paint, 5);
    };
    // Per-repaint milliseconds: the totals divided by 20 repaints, for 10^6 records against 10^3.
    const double many = measure(1000000);
    const double few = measure(1000);
    Report("tools_compare_grid", many / 20 * 1e3, few / 20 * 1e3, "ms");
    return 0;
}

} // namespace

// Each benchmark is registered separately; all three share the window from ToolsBenchWindow.
ORVO_BENCH(ToolsChecksumJobBench);
ORVO_BENCH(ToolsEntropyHoverBench);
ORVO_BENCH(ToolsCompareGridBench);
