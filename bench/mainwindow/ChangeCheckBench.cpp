// Main window: the disk check over unchanged open documents grows linearly
// with their number (500 documents against ten times 50) and reads none
// of their bytes, only their metadata.
#include "Bench.h"
#include "BenchMainWindow.h"

#include "mainwindow/TFormOrvoEd.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// Bytes this process has read through read() and its kind.
qint64 ReadCharsSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

int change_check()
{
    BenchMainWindow win;
    QTemporaryDir dir;
    qint64 readOurs = -1;
    // Best of many batches of checks with the documents open. Every batch
    // checks 1,000 documents, so that both sides run equally long and a
    // busy machine interrupts them alike (with equal rounds the small
    // side's short batches escape what the long ones meet, and the ratio
    // follows the load); short batches leave some uninterrupted.
    auto measure = [&](int documents, bool countReads) {
        const int rounds = 1000 / documents;
        for (int i = 0; i < documents; ++i) {
            QString name = dir.filePath(QStringLiteral("doc%1.bin").arg(i));
            {
                QFile f(name);
                f.open(QIODevice::WriteOnly);
                f.write(QByteArray(4096, char(i)));
            }
            win.w->OpenFile(false, name, nullptr, false, 0, false, false, nullptr, -1, -1, -1, -1,
                            true, 0, nullptr, false, false, false);
        }
        win.w->CheckModifiedFiles(); // the first look settles every stored time
        double best = 1e300;
        for (int batch = 0; batch < 40; ++batch) {
            // The /proc read itself counts; take it outside the timed calls.
            const qint64 before = countReads ? ReadCharsSoFar() : 0;
            best = std::min(best, orvobench::Time(
                                      [&] {
                                          for (int round = 0; round < rounds; ++round)
                                              win.w->CheckModifiedFiles();
                                      },
                                      1));
            if (countReads && batch == 0) {
                const qint64 after = ReadCharsSoFar();
                // What reading the counters costs by itself.
                const qint64 overhead = ReadCharsSoFar() - after;
                readOurs = after - before - overhead;
            }
        }
        win.CloseAll();
        return best / rounds;
    };
    const double small = measure(50, false);
    const double large = measure(500, true);
    orvobench::Report("change_check", large * 1e3, 10 * small * 1e3, "ms");
    std::printf("BENCH change_check_read ours=%lldB limit=0B\n", readOurs);
    std::fflush(stdout);
    return readOurs == 0 && large <= 10 * small * 1.2 ? 0 : 1;
}
ORVO_BENCH(change_check);

} // namespace
