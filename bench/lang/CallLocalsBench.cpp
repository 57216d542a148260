// Locals of a function end with its call: 10^5 calls that each declare an
// array of four local structs keep the resident size where the same loop
// with a local int array of the same bytes keeps it.
#include "Bench.h"
#include "lang/interp/RCompile.h"
#include <QFile>
#include <QTemporaryDir>

namespace {

bool WriteScript(const QString &path, const char *text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == qint64(qstrlen(text));
}

// The peak resident size in KiB while the script runs.
long PeakWhileRunning(const QString &path, int *failed)
{
    orvobench::ResetPeakResident();
    RCompile compile;
    if (compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0) !=
            0 ||
        compile.Run() != 0)
        *failed = 1;
    return orvobench::PeakResidentKiB();
}

} // namespace

static int CallLocalStructRssBench()
{
    QTemporaryDir dir;
    const QString structs = dir.path() + "/structs.1sc", ints = dir.path() + "/ints.1sc";
    // Both hold 68 ints a call.
    if (!WriteScript(structs, "struct A { int n; int m[16]; };\n"
                              "int f(int k) { local A r[4]; r[k % 4].n = k; r[1].m[3] = k;\n"
                              "  return r[k % 4].n; }\n"
                              "int64 s = 0; int i; for (i = 0; i < 100000; i++) s += f(i);\n") ||
        !WriteScript(ints, "int f(int k) { int r[68]; r[(k % 4) * 17] = k; r[21] = k;\n"
                           "  return r[(k % 4) * 17]; }\n"
                           "int64 s = 0; int i; for (i = 0; i < 100000; i++) s += f(i);\n"))
        return 1;
    int failed = 0;
    // A first run of each settles what the program keeps between runs.
    PeakWhileRunning(ints, &failed);
    PeakWhileRunning(structs, &failed);
    const long base = PeakWhileRunning(ints, &failed);
    const long ours = PeakWhileRunning(structs, &failed);
    orvobench::Report("lang_call_local_struct_rss", double(ours), double(base), "KiB");
    if (ours > base * 3 / 2)
        failed = 1;
    return failed;
}
ORVO_BENCH(CallLocalStructRssBench);
