// A batch run of a small header template: a huge sparse file against a small
// one. Opening must not read the file, so the times stay close.
#include "Bench.h"
#include "BenchHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

bool BatchMakeSparse(const QString &path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write("ORVOHDR\0\x01\x02\x03\x04\x05\x06\x07\x08", 16);
    // Writes 16 header bytes and then grows the file with resize rather than writing the rest. The
    // first eight bytes, "ORVOHDR" and its terminating zero, are what hdr.bt reads as magic.
    return f.resize(size);
}

// One "-noui FILE -template:hdr.bt -exit" run with its own settings folder.
double BatchRun(const QTemporaryDir &dir, const QString &file)
{
    QProcess p;
    const QString home = dir.filePath(QStringLiteral("home"));
    p.setProcessEnvironment(orvobench::PrivateHomeEnvironment(home));
    p.setWorkingDirectory(dir.path());
    p.setProgram(QStringLiteral(ORVO_PROGRAM_PATH));
    p.setArguments({QStringLiteral("-noui"), file, QStringLiteral("-template:hdr.bt"),
                    QStringLiteral("-exit")});
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The clock starts before start(), so process launch and program load are part of the time.
    const auto t0 = orvobench::Clock::now();
    p.start();
    // The wait is capped at 120000 ms. A timeout or a nonzero exit gives -1, which every caller
    // checks with < 0.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "batch run of %s failed (%d)\n", qPrintable(file), p.exitCode());
        return -1;
    }
    const QByteArray out = p.readAllStandardOutput();
    // Requiring the template's Printf line shows that the header was read, so a run that opened
    // nothing cannot pass as a fast one.
    if (!out.contains("magic ORVOHDR")) {
        std::fprintf(stderr, "template output missing: %s\n", out.constData());
        return -1;
    }
    return std::chrono::duration<double>(orvobench::Clock::now() - t0).count();
}

int BenchBatchHuge()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("home/run"));
    QFile::setPermissions(dir.filePath(QStringLiteral("home/run")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile hdr(dir.filePath(QStringLiteral("hdr.bt")));
    if (!hdr.open(QIODevice::WriteOnly))
        return 1;
    // Eight chars and eight uchars cover the 16 written header bytes.
    hdr.write("char magic[8]; uchar rest[8];\nPrintf(\"magic %s\\n\", magic);\n");
    hdr.close();
    const QString small = dir.filePath(QStringLiteral("small.bin"));
    const QString huge = dir.filePath(QStringLiteral("huge.bin"));
    // The small file is 1 MiB and the huge one is 10 GiB (10 << 30).
    if (!BatchMakeSparse(small, qint64(1) << 20) || !BatchMakeSparse(huge, qint64(10) << 30))
        return 1;
    // The first run writes the fresh settings; it is not timed.
    if (BatchRun(dir, small) < 0)
        return 1;
    double ours = 1e300, base = 1e300;
    // Small and huge runs alternate within each round, and each side keeps its best of three. A
    // burst of load therefore falls on both sides.
    for (int i = 0; i < 3; ++i) {
        const double b = BatchRun(dir, small);
        const double o = BatchRun(dir, huge);
        if (b < 0 || o < 0)
            return 1;
        base = std::min(base, b);
        ours = std::min(ours, o);
    }
    // Ours is the 10 GiB file and base is the 1 MiB file, so a ratio near 1 means the file's size
    // did not slow the run.
    orvobench::Report("batch_huge", ours, base, "s");
    return 0;
}

} // namespace

ORVO_BENCH(BenchBatchHuge);
