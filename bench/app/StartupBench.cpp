// Start-up to the first paint of a page showing a 1 MiB text file, under the
// offscreen platform, against a plain Qt Widgets text view showing the same
// file: once with a fresh configuration, once with the one that run left.
#include "Bench.h"
#include "BenchHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// The runtime folders, on a memory file system as in a login session: the
// single-instance lock there costs no wait on the disk's journal.
QString RuntimeRoot()
{
    static QTemporaryDir root(QDir(QStringLiteral("/dev/shm")).exists()
                                  ? QStringLiteral("/dev/shm/orvo-bench-XXXXXX")
                                  : QDir::tempPath() + QStringLiteral("/orvo-bench-XXXXXX"));
    return root.path();
}

QProcessEnvironment StartupEnvironment(const QString &home)
{
    QProcessEnvironment env = orvobench::PrivateHomeEnvironment(
        home, RuntimeRoot() + QLatin1Char('/') + QFileInfo(home).fileName());
    env.insert(QStringLiteral("ORVO_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    return env;
}

// Seconds from starting the program to its "first paint" line; it then
// closes by itself. -1 when it never paints.
double TimeToFirstPaint(const QString &program, const QStringList &args, const QString &home)
{
    QProcess p;
    p.setProcessEnvironment(StartupEnvironment(home));
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    const auto t0 = orvobench::Clock::now();
    p.start(program, args);
    QByteArray out;
    double seconds = -1;
    while (seconds < 0 && p.waitForReadyRead(60000)) {
        out += p.readAllStandardOutput();
        if (out.contains("first paint"))
            seconds = std::chrono::duration<double>(orvobench::Clock::now() - t0).count();
    }
    if (!p.waitForFinished(60000))
        p.kill();
    p.waitForFinished(5000);
    if (seconds < 0)
        std::fprintf(stderr, "%s never painted: %s\n", qPrintable(program), out.constData());
    return seconds;
}

int StartupToFirstPaint()
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("text.txt"));
    {
        QByteArray line = "The quick brown fox jumps over the lazy dog 0123456789 ";
        QByteArray bytes;
        for (int i = 0; bytes.size() < (1 << 20); ++i)
            bytes += line + QByteArray::number(i) + '\n';
        bytes.resize(1 << 20);
        QFile f(text);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return 1;
    }
    const QString program = QStringLiteral(ORVO_PROGRAM_PATH);
    const QString plain = QStringLiteral(ORVO_PLAIN_EDITOR_PATH);
    // Warm the disk cache and the shared libraries first.
    TimeToFirstPaint(plain, {text}, dir.filePath(QStringLiteral("warm-plain")));
    TimeToFirstPaint(program, {text}, dir.filePath(QStringLiteral("warm")));

    // Best of seven: a start takes well under a second, and on a busy
    // machine a few of them are slowed by other work.
    double fresh = 1e300, existing = 1e300, base = 1e300;
    for (int round = 0; round < 7; ++round) {
        const QString home = dir.filePath(QStringLiteral("home%1").arg(round));
        const double b = TimeToFirstPaint(plain, {text}, dir.filePath(QStringLiteral("plain")));
        const double f = TimeToFirstPaint(program, {text}, home);
        const double e = TimeToFirstPaint(program, {text}, home);
        if (b < 0 || f < 0 || e < 0)
            return 1;
        base = std::min(base, b);
        fresh = std::min(fresh, f);
        existing = std::min(existing, e);
    }
    orvobench::Report("startup_to_first_paint", fresh * 1e3, base * 1e3, "ms");
    orvobench::Report("startup_to_first_paint_existing_config", existing * 1e3, base * 1e3, "ms");
    return 0;
}

} // namespace

ORVO_BENCH(StartupToFirstPaint);
