// Main window: opening a huge file (page made, first screen painted)
// against a small one, making a page current with many pages open against
// few, and saving a small edit of a huge file through the window against
// the document's in-place write alone.
#include "Bench.h"
#include "BenchMainWindow.h"

#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/records/RCharSetRecord.h"
#include "document/RFile.h"
#include "editor/REditActions.h"
#include "mainwindow/TFormOrvoEd.h"
#include "page/TFormEdit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

using Window = BenchMainWindow;

// A counter of /proc/self/io ("rchar:", "wchar:", "write_bytes:").
qint64 IoCounter(const char *key)
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = io.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().toLongLong();
    return -1;
}

// Bytes this process has read through read() and its kind.
qint64 ReadChars()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = io.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

QString MakeFile(const QTemporaryDir &dir, const char *name, qint64 size, bool sparse)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    if (sparse) {
        f.resize(size);
    } else {
        QByteArray chunk(1 << 16, '\0');
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char(i * 7);
        for (qint64 done = 0; done < size; done += chunk.size())
            f.write(chunk.constData(), std::min<qint64>(chunk.size(), size - done));
    }
    return path;
}

void OpenAndPaint(Window &win, const QString &path)
{
    QString name = path;
    TFormEdit *page = nullptr;
    win.w->OpenFile(true, name, nullptr, true, 0, false, false, nullptr, -1, -1, -1, -1, true, 0,
                    &page);
    if (page)
        orvobench::Keep(page->grab());
}

int open_huge()
{
    Window win;
    QTemporaryDir dir;
    const QString huge = MakeFile(dir, "huge.bin", qint64(10) << 30, true);
    const QString small = MakeFile(dir, "small.bin", 1 << 20, false);
    qint64 hugeRead = 0;
    auto [ours, base] = orvobench::BestOfPairs(
        [&] {
            const qint64 before = ReadChars();
            OpenAndPaint(win, huge);
            hugeRead = ReadChars() - before;
            win.CloseAll();
        },
        [&] {
            OpenAndPaint(win, small);
            win.CloseAll();
        },
        5);
    orvobench::Report("open_huge", ours * 1e3, base * 1e3, "ms");
    std::printf("BENCH open_huge_read ours=%lldB limit=%dB\n", hugeRead, 256 << 10);
    return hugeRead <= (256 << 10) ? 0 : 1;
}
ORVO_BENCH(open_huge);

// A 16-byte overwrite in the middle of a 4 GiB document saved through the
// window's SaveFile (status, retitling, reopening the file) against
// RFile::SaveInPlace alone on an equal document. Both write in place, so
// each round may write only the edit, never the file.
int save_window()
{
    Window win;
    QTemporaryDir dir;
    const qint64 size = qint64(4) << 30;
    const QString ours = MakeFile(dir, "ours.bin", size, true);
    const QString base = MakeFile(dir, "base.bin", size, true);
    QString name = ours;
    TFormEdit *page = nullptr;
    win.w->OpenFile(true, name, nullptr, false, 0, false, false, nullptr, -1, -1, -1, -1, true, 0,
                    &page);
    RFile *plain = NewFileObject(RFile::KindDocument, 0);
    if (!page || plain->Open(base, false) != 0) {
        std::printf("save_window: could not open the files\n");
        delete plain;
        return 1;
    }
    RFile *doc = page->GetFile();
    QCoreApplication::processEvents();
    // The disk's flush time swings widely; many alternated rounds let each
    // side's best come from a quiet moment.
    const int rounds = 400;
    double oursBest = 1e300, baseBest = 1e300;
    qint64 oursWritten = 0, baseWritten = 0, oursDisk = 0;
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        uint8_t edit[16];
        for (int i = 0; i < 16; ++i)
            edit[i] = uint8_t(round * 31 + i);
        const qint64 at = size / 2 + round * 4096;
        doc->OverwriteBytes(at, 16, edit, -1, RFile::UndoSingle);
        plain->OverwriteBytes(at, 16, edit, -1, RFile::UndoSingle);
        // The edit's own repaint is the edit's cost, not the save's.
        QCoreApplication::processEvents();
        // Alternate which goes first so neither always meets a cold cache.
        auto timeOurs = [&] {
            const qint64 w0 = IoCounter("wchar:"), d0 = IoCounter("write_bytes:");
            QElapsedTimer t;
            t.start();
            failures += win.w->SaveFile(page, ours, 0, 0, 0) != 0;
            oursBest = std::min(oursBest, t.nsecsElapsed() * 1e-9);
            oursWritten = std::max(oursWritten, IoCounter("wchar:") - w0);
            oursDisk = std::max(oursDisk, IoCounter("write_bytes:") - d0);
        };
        auto timeBase = [&] {
            const qint64 w0 = IoCounter("wchar:");
            QElapsedTimer t;
            t.start();
            failures += plain->SaveInPlace(QString(), nullptr) != 0;
            baseBest = std::min(baseBest, t.nsecsElapsed() * 1e-9);
            baseWritten = std::max(baseWritten, IoCounter("wchar:") - w0);
            plain->SetModified(false);
        };
        if (round % 2) {
            timeOurs();
            timeBase();
        } else {
            timeBase();
            timeOurs();
        }
        QCoreApplication::processEvents();
    }
    delete plain;
    win.CloseAll();
    orvobench::Report("save_window", oursBest * 1e3, baseBest * 1e3, "ms");
    std::printf("BENCH save_window_written ours=%lldB base=%lldB disk=%lldB limit=%dB\n",
                oursWritten, baseWritten, oursDisk, 1 << 20);
    std::fflush(stdout);
    const bool ok = failures == 0 && oursBest <= 1.3 * baseBest && oursWritten <= (1 << 20);
    return ok ? 0 : 1;
}
ORVO_BENCH(save_window);

static int kRounds = qEnvironmentVariableIntValue("ORVO_BENCH_ROUNDS") > 0
                         ? qEnvironmentVariableIntValue("ORVO_BENCH_ROUNDS")
                         : 20;

int tab_switch()
{
    Window win;
    auto run = [&](int pages) {
        for (int i = 0; i < pages; ++i)
            win.w->NewFile(0, false);
        std::vector<TFormEdit *> list;
        for (int i = 0; i < gEditorList->GetCount(); ++i)
            list.push_back(gEditorList->At<TFormEdit>(i));
        // Only the switch itself is timed; what it posts (repaints, the
        // platform's activation) is handled between the batches.
        double t = 1e300;
        for (int batch = 0; batch < 5; ++batch) {
            QCoreApplication::processEvents();
            t = std::min(t, orvobench::Time(
                                [&] {
                                    for (int round = 0; round < kRounds; ++round)
                                        for (int i = 0; i < 10; ++i)
                                            win.w->SetCurrentFile(
                                                list[(i * 7 + round) % list.size()], false);
                                },
                                1));
        }
        win.CloseAll();
        return t;
    };
    const double base = run(20);
    const double ours = run(200);
    orvobench::Report("tab_switch", ours * 1e3 / 200, base * 1e3 / 200, "ms");
    return 0;
}
ORVO_BENCH(tab_switch);

} // namespace
