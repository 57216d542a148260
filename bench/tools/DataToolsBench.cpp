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
#include "lang/builtins/ROpcodeHooks.h"
#include "lang/interp/RCompile.h"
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

#include <memory>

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

// The view shows 40 rows of the page's disassembly; the rows are built
// before the timing.
double DisasmPaintSeconds(DataToolsBenchPage &p)
{
    RCompile *compile = p.page->GetDisasmCompile();
    compile->Clear(true);
    BuildDisasmVariable(compile, 0, p.doc->Size(), DISASM_X86_64, 0);
    RTemplateView view;
    view.SetSource(p.page.get(), compile, 0);
    const int rowHeight = view.verticalHeader()->defaultSectionSize();
    view.resize(900, 40 * rowHeight + view.horizontalHeader()->height() + 4);
    view.show();
    view.grab();
    const double s = orvobench::Time([&] { orvobench::Keep(view.grab()); }, 15);
    view.SetSource(nullptr, nullptr, 0);
    return s;
}

int DisasmPaintBench()
{
    DataToolsBenchSettings settings;
    QTemporaryDir dir;
    const QByteArray mov("\x48\x89\xe5", 3);
    DataToolsBenchPage big(DataToolsBenchFile(dir, "big.bin", mov, 16 << 20));
    DataToolsBenchPage small(DataToolsBenchFile(dir, "small.bin", mov, 4096));
    const double ours = DisasmPaintSeconds(big);
    const double base = DisasmPaintSeconds(small);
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
    const auto [jobSeconds, engineSeconds] = orvobench::BestOfPairs(job, engine, 3);
    const double mib = double(size) / double(1 << 20);
    Report("tools_hexop_job", mib / jobSeconds, mib / engineSeconds, "MiB/s");
    return 0;
}
ORVO_BENCH(HexOpJobBench);

} // namespace
