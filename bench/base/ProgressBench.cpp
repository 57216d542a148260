// Progress updates in an inner loop against the least such a loop could do:
// one addition and one read of the program clock per unit.
#include "Bench.h"

#include "base/files/RSystemUtils.h"
#include "base/threads/RProgress.h"

static int RunProgressBench()
{
    const Rint64 n = 100000000; // 10^8 updates

    RProgress progress(false);
    const double ours = orvobench::Time([&] {
        progress.Start(n);
        for (Rint64 i = 0; i < n; ++i)
            progress.Update(1);
        orvobench::Keep(progress.Position);
        progress.Finish();
    });

    Rint64 sum = 0;
    Rint64 last = 0;
    const double base = orvobench::Time([&] {
        for (Rint64 i = 0; i < n; ++i) {
            sum += 1;
            last = GetElapsedMs();
            orvobench::Keep(sum);
        }
        orvobench::Keep(last);
    });

    orvobench::Report("Progress_Update_1e8", ours, base, "s");
    return 0;
}

ORVO_BENCH(RunProgressBench);
