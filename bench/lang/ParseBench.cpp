// Compiling a long statement list grows with its length: 80,000 statements
// against 20,000 (four times the text, so a ratio near 4).
#include "Bench.h"
#include "lang/interp/RCompile.h"
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

static bool WriteStatements(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = "int x = 0;\n";
    for (int i = 1; i < count; ++i)
        text += "x = x + " + QByteArray::number(i % 97) + ";\n";
    return file.write(text) == text.size();
}

static int ParseStatementsBench()
{
    QTemporaryDir dir;
    const QString small = dir.path() + "/small.1sc", large = dir.path() + "/large.1sc";
    if (!WriteStatements(small, 20000) || !WriteStatements(large, 80000))
        return 1;
    int failed = 0;
    auto compileOnce = [&](const QString &path) {
        RCompile compile;
        if (compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false,
                            0) != 0)
            failed = 1;
    };
    // Best of several, taken in turns so that a busy moment of the machine
    // does not fall on one size only.
    double ours = 1e300, base = 1e300;
    for (int i = 0; i < 5; ++i) {
        ours = std::min(ours, orvobench::Time([&] { compileOnce(large); }, 1));
        base = std::min(base, orvobench::Time([&] { compileOnce(small); }, 1));
    }
    orvobench::Report("lang_parse_80k_vs_20k_statements", ours, base, "s");
    return failed;
}
ORVO_BENCH(ParseStatementsBench);
