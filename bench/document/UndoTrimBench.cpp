// Undo trimming under one long open step (as a replace-all builds): the
// time for 10^6 records against 10^5 at the default record limit, where
// each record past the limit asks for a trim.
#include "document/RFile.h"

#include "Bench.h"

#include <memory>

namespace {

double UndoTrimBenchRun(int records)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->New(QStringLiteral("Untitled1"), false);
    doc->EnsureUndoLog();
    uint8_t x = 'x';
    for (int i = 0; i < 64; ++i)
        doc->InsertBytes(i, 1, &x, -1, RFile::UndoNone);
    return orvobench::Time(
        [&] {
            for (int i = 0; i < records; ++i)
                doc->OverwriteBytes((Rint64(i) * 37) % doc->Size(), 1, &x, -1, RFile::UndoCompound);
            doc->CommitEdit(-1);
        },
        1);
}

int DocumentUndoTrimBench()
{
    const double base = UndoTrimBenchRun(100000);
    const double ours = UndoTrimBenchRun(1000000);
    orvobench::Report("undo_open_step_1e6_vs_1e5_records_time", ours, base, "s");
    return 0;
}

} // namespace

ORVO_BENCH(DocumentUndoTrimBench);
