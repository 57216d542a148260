// Data tools: painting the disassembly panel's first rows after a large
// disassembly against a small one, and a byte operation run as the Hex
// Operations dialog's job against the engine called directly.
#include "Bench.h"
#include "BenchPage.h"
#include "BenchWidgets.h"

#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/RStateBlocks.h"
#include "config/records/RCharSetRecord.h"
#include "datatools/RByteOperation.h"
#include "datatools/RDisassembler.h"
#include "document/RFile.h"
#include "document/RUndoLog.h"
#include "lang/builtins/ROpcodeHooks.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariableRows.h"
#include "page/TFormEdit.h"
#include "results/RTemplateView.h"
#include "tools/TFormDisasm.h"
#include "tools/TFormOperation.h"
#include "value/RValue.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include <unistd.h>

namespace {

using orvobench::Report;

struct DataToolsBenchSettings
{
    DataToolsBenchSettings()
    {
        orvobench::WidgetApp();
        if (!gConfig)
            CreateSettings();
        if (gConfig->CharSets.Count == 0)
            AppendDefaultCharSets(&gConfig->CharSets);
        InstallOpcodeHooks();
    }
};

// The page's disassembly goes before the page.
struct DataToolsBenchPage : orvobench::BenchPage
{
    using BenchPage::BenchPage;
    ~DataToolsBenchPage() { page->ClearDisasm(); }
};

QString DataToolsBenchFile(const QTemporaryDir &dir, const char *name, const QByteArray &unit,
                           qint64 size)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk;
    while (chunk.size() < (1 << 20))
        chunk += unit;
    for (qint64 done = 0; done < size;) {
        const qint64 n = std::min<qint64>(chunk.size(), size - done);
        f.write(chunk.constData(), n);
        done += n;
    }
    return path;
}

// A view showing 40 instruction rows of the page's disassembly; the rows
// are built before the timing. A long disassembly shows its instructions
// in groups: the first group is opened so both sides paint decoded
// instructions rather than one side painting group rows.
struct DisasmPaintView
{
    DataToolsBenchPage &p;
    RTemplateView view;

    explicit DisasmPaintView(DataToolsBenchPage &page) : p(page)
    {
        RCompile *compile = p.page->GetDisasmCompile();
        compile->Clear(true);
        BuildDisasmVariable(compile, 0, p.doc->Size(), DISASM_X86_64, 0);
        view.SetSource(p.page.get(), compile, 0);
        RList *rows = view.GetRows();
        if (rows && rows->Count > 1 && rows->At<RVariableRow>(1)->IsGroup())
            view.ToggleRow(1, 1, 0);
        view.setCurrentIndex(view.TableModel()->index(0, 0));
        view.scrollToTop();
        const int rowHeight = view.verticalHeader()->defaultSectionSize();
        view.resize(900, 40 * rowHeight + view.horizontalHeader()->height() + 4);
        view.show();
        view.grab();
    }
    ~DisasmPaintView() { view.SetSource(nullptr, nullptr, 0); }
};

int DisasmPaintBench()
{
    DataToolsBenchSettings settings;
    QTemporaryDir dir;
    const QByteArray mov("\x48\x89\xe5", 3);
    DataToolsBenchPage big(DataToolsBenchFile(dir, "big.bin", mov, 16 << 20));
    DataToolsBenchPage small(DataToolsBenchFile(dir, "small.bin", mov, 4096));
    DisasmPaintView bigView(big);
    DisasmPaintView smallView(small);
    // Both sides show decoded instructions down to the last row.
    for (DisasmPaintView *v : {&bigView, &smallView})
        if (v->view.GetCellText(1, 39) != QLatin1String("mov rbp, rsp"))
            return 1;
    // Both views live at once and are painted in turn, first one then the
    // other, so a busy spell of the machine falls on both sides alike.
    auto paint = [](DisasmPaintView &v) { return [&v] { orvobench::Keep(v.view.grab()); }; };
    double ours = 1e300, base = 1e300;
    for (int round = 0; round < 30; ++round) {
        if (round % 2 == 0) {
            ours = std::min(ours, orvobench::Time(paint(bigView), 1));
            base = std::min(base, orvobench::Time(paint(smallView), 1));
        } else {
            base = std::min(base, orvobench::Time(paint(smallView), 1));
            ours = std::min(ours, orvobench::Time(paint(bigView), 1));
        }
    }
    Report("tools_disasm_paint", ours * 1e3, base * 1e3, "ms");
    return 0;
}
ORVO_BENCH(DisasmPaintBench);

int HexOpJobBench()
{
    DataToolsBenchSettings settings;
    QTemporaryDir dir;
    const qint64 size = qint64(256) << 20;
    DataToolsBenchPage viaJob(DataToolsBenchFile(dir, "job.bin", QByteArray(4, '\1'), size));
    DataToolsBenchPage direct(DataToolsBenchFile(dir, "direct.bin", QByteArray(4, '\1'), size));

    ROperationDialogState *state = TFormOperation::State();
    state->operation = HEXOP_ADD;
    state->type = RV_UINT;
    state->base = 1;
    state->range = 0;
    state->operand = QStringLiteral("1");
    TFormOperation dialog;
    RValue one;
    one.InitScalar(RV_UINT, 0);
    one.Parse(QStringLiteral("1"), 1);

    // The GUI thread waits in an event loop as the application's does: a
    // loop polling for events would take a core from the worker.
    auto job = [&] {
        QEventLoop loop;
        dialog.Prepare(viaJob.page.get(), HEXOP_ADD);
        if (dialog.PerformOperation(viaJob.page.get(), [&](Rint64) { loop.quit(); }))
            loop.exec();
    };
    auto engine = [&] {
        ApplyByteOperation(direct.doc.get(), 0, size, HEXOP_ADD, one, nullptr, 0, 0);
    };
    // Every run starts from the same state: the last run is undone and its
    // bytes let go (so each reads the file on disk and reuses the same swap
    // extents), and what it wrote reaches the disk before the next one
    // starts, so neither side pays for the other's writeback.
    auto timed = [](DataToolsBenchPage &p, auto &run) {
        RUndoLog *log = p.doc->UndoLog();
        if (log && log->UndoCount() > 0 && log->Undo() >= 0)
            log->DiscardRedo();
        ::sync();
        return orvobench::Time(run, 1);
    };
    // The sides take turns going first.
    double jobSeconds = 1e300, engineSeconds = 1e300;
    for (int round = 0; round < 6; ++round) {
        if (round % 2 == 0) {
            jobSeconds = std::min(jobSeconds, timed(viaJob, job));
            engineSeconds = std::min(engineSeconds, timed(direct, engine));
        } else {
            engineSeconds = std::min(engineSeconds, timed(direct, engine));
            jobSeconds = std::min(jobSeconds, timed(viaJob, job));
        }
    }
    // Each run added one to the file as it was, on both sides.
    for (DataToolsBenchPage *p : {&viaJob, &direct}) {
        uint8_t head[4] = {0};
        if (p->doc->ReadBytes(size - 4, 4, head) != 4 || head[0] != 2 || head[3] != 1)
            return 1;
    }
    const double mib = double(size) / double(1 << 20);
    Report("tools_hexop_job", mib / jobSeconds, mib / engineSeconds, "MiB/s");
    return 0;
}
ORVO_BENCH(HexOpJobBench);

} // namespace
