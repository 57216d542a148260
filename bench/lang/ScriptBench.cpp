// A counting loop run by the interpreter against the same loop in python3.
#include "Bench.h"
#include "lang/interp/RCompile.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

static int ScriptSumLoopBench()
{
    QTemporaryDir dir;
    QString path = dir.path() + "/sum.1sc";
    {
        // Scoped so that the file is closed, and its text written out, before Compile reads the
        // path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // The accumulator is int64 because the sum of 0..9,999,999 is 49,999,995,000,000, far past
        // the 32-bit range.
        file.write("int64 s = 0; int i; for (i = 0; i < 10000000; i++) s += i;\n");
    }
    int failed = 0;
    double ours = orvobench::Time([&] {
        RCompile compile;
        // Only a nonzero Compile or Run result fails the bench. The sum itself is never checked.
        if (compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false,
                            0) != 0 ||
            compile.Run() != 0)
            failed = 1;
    });
    double base = orvobench::Time([&] {
        // Timed through the shell, so python3 start-up counts against the baseline.
        if (std::system("python3 -c 's=0\nfor i in range(10000000): s+=i'") != 0)
            failed = 1;
    });
    orvobench::Report("script_sum_loop_10M", ours, base, "s");
    return failed;
}
ORVO_BENCH(ScriptSumLoopBench);
