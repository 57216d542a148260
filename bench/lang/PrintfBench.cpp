// 10^6 SPrintf("%d") calls from a script against python3's '%d' % i loop.
#include "Bench.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

static int SPrintfLoopBench()
{
    // Installed before compiling, because the script calls the builtin SPrintf.
    InstallLanguageBuiltins();
    QTemporaryDir dir;
    QString path = dir.path() + "/sprintf.1sc";
    {
        // Scoped so that the file is closed, and its text written out, before Compile reads the
        // same path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // The last loop pass formats i = 999999, so the script returns "999999".
        file.write("string s; int i; for (i = 0; i < 1000000; i++) SPrintf(s, \"%d\", i);\n"
                   "return s;\n");
    }
    int failed = 0;
    double ours = orvobench::Time([&] {
        RCompile compile;
        if (compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false,
                            0) != 0 ||
            compile.Run() != 0)
            failed = 1;
        char text[64];
        compile.GetReturnText(text, sizeof text);
        // Checking the returned text means a run that compiled but formatted wrongly counts as
        // failed, however fast it was.
        if (qstrcmp(text, "999999") != 0)
            failed = 1;
    });
    double base = orvobench::Time([&] {
        // The python3 baseline's time includes starting the interpreter. A nonzero exit status
        // also fails the bench.
        if (std::system("python3 -c \"for i in range(1000000): s = '%d' % i\"") != 0)
            failed = 1;
    });
    orvobench::Report("script_sprintf_d_1M", ours, base, "s");
    return failed;
}
ORVO_BENCH(SPrintfLoopBench);
