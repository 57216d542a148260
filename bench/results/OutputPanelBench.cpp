// The Output panel taking the output of one run: 2*10^5 lines against
// 2*10^4, printed by a worker thread the way a running program prints and
// written on the GUI thread. Batched writing keeps the time linear in the
// lines, so the ratio should stay near 10.
#include "Bench.h"
#include "BenchWidgets.h"

#include "results/TFormOutput.h"

#include <QThread>
#include <memory>

namespace {

struct OutputCase
{
    std::unique_ptr<TFormOutput> panel = std::make_unique<TFormOutput>();

    OutputCase()
    {
        panel->resize(900, 300);
        panel->show();
        QApplication::processEvents();
    }

    // One run: a worker prints the lines, the GUI thread takes them while
    // it does, and the run ends with the flush the window makes.
    void Run(int lines)
    {
        panel->Clear();
        panel->BeginRun();
        TFormOutput *out = panel.get();
        QThread *worker = QThread::create([out, lines] {
            for (int i = 0; i < lines; ++i)
                out->LogOutput(QStringLiteral("Record %1 at offset %2 has value %3\n")
                                   .arg(i)
                                   .arg(i * 16)
                                   .arg(i % 251),
                               0, false, 1, false);
        });
        worker->start();
        while (!worker->wait(5))
            QApplication::processEvents();
        QApplication::processEvents();
        panel->On_FlushOutput();
        delete worker;
        QApplication::processEvents();
        orvobench::Keep(panel->Edit());
    }
};

int OutputPanelLines()
{
    orvobench::WidgetApp();
    OutputCase c;
    auto [ours, base] =
        orvobench::BestOfPairs([&] { c.Run(200000); }, [&] { c.Run(20000); }, 3);
    orvobench::Report("output_panel_2e5_vs_2e4_lines", ours, base, "s");
    return 0;
}

} // namespace

ORVO_BENCH(OutputPanelLines);
