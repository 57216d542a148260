// Locals of a function end with its call: 10^5 calls that each declare an
// array of four local structs keep the memory where the same loop with a
// local int array of the same bytes keeps it. Each loop runs in a process
// of its own, whose peak resident size is the figure: in this one, freed
// heap of the benchmarks before would hide any growth.
#include "Bench.h"
#include "lang/interp/RCompile.h"
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

const char *const kScriptVariable = "ORVO_BENCH_CALL_LOCALS_SCRIPT";

bool WriteScript(const QString &path, const char *text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == qint64(qstrlen(text));
}

// Runs the script in a new process of this benchmark; its peak resident
// size in KiB, or -1.
long PeakOfRunInChild(const QString &path)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return -1;
    const QByteArray command = QByteArray(kScriptVariable) + "='" + path.toUtf8() + "' '" +
                               QByteArray(self, int(length)) + "' CallLocalStructRss";
    FILE *child = popen(command.constData(), "r");
    if (!child)
        return -1;
    long peak = -1;
    if (std::fscanf(child, "%ld", &peak) != 1)
        peak = -1;
    return pclose(child) == 0 ? peak : -1;
}

} // namespace

static int CallLocalStructRssBench()
{
    if (const char *script = std::getenv(kScriptVariable)) {
        const QString path = QString::fromUtf8(script);
        RCompile compile;
        if (compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false,
                            0) != 0 ||
            compile.Run() != 0)
            return 1;
        std::printf("%ld\n", orvobench::PeakResidentKiB());
        return 0;
    }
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
    const long base = PeakOfRunInChild(ints);
    const long ours = PeakOfRunInChild(structs);
    if (base <= 0 || ours <= 0)
        return 1;
    orvobench::Report("lang_call_local_struct_rss", double(ours), double(base), "KiB");
    return ours * 2 > base * 3 ? 1 : 0;
}
ORVO_BENCH(CallLocalStructRssBench);
