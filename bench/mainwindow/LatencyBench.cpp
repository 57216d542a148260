// What the user waits for in the window: Enter in the find bar to the
// selection on the hit in a 1 MiB file against memmem over the same bytes,
// and how long the program stays busy after saving a one-byte change in a
// 1 GiB file against when the write landed, and against the same save in a
// 1 MiB file.
#include "Bench.h"
#include "BenchFiles.h"
#include "BenchMainWindow.h"

#include "base/threads/RMessages.h"
#include "find/TFormFindBar.h"
#include "widgets/RSmallWidgets.h"
#include "search/RFindSettings.h"
#include "search/RFindWorkerEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

double CpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Random bytes with `needle` planted near the end.
QByteArray SmallContents(const QByteArray &needle)
{
    QByteArray data(1 << 20, '\0');
    uint32_t x = 12345;
    for (int i = 0; i < data.size(); ++i) {
        x = x * 1664525u + 1013904223u;
        data[i] = char(x >> 24);
    }
    std::memcpy(data.data() + data.size() - 4000, needle.constData(), size_t(needle.size()));
    return data;
}

int find_1mib_enter_to_hit_vs_memmem()
{
    BenchMainWindow win;
    InstallFindWorkerEngine();
    QTemporaryDir dir;
    const QByteArray needle("Orvo planted needle");
    const QByteArray data = SmallContents(needle);
    const Rint64 hitAt = data.indexOf(needle);
    const QString path = dir.filePath(QStringLiteral("small.bin"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            return 1;
    }
    TFormEdit *page = win.OpenCurrent(path);
    if (!page)
        return 1;
    TFormFindBar *bar = win.w->EnsureFindBar();
    GetGlobalFindSettings()->FindAllOccurrences = 0;
    bar->ShowBar(0);
    QCoreApplication::processEvents();
    // The bar over a binary page takes hex bytes.
    bar->EditFindValue->setText(QString::fromLatin1(needle.toHex(' ')));
    double best = 1e300;
    int turnsMost = 0;
    for (int round = 0; round < 20; ++round) {
        page->SetCursorPosition(0, 0, 0, RCaretScroll::Centre, RNavReason::Find);
        page->SetSelection(0, 0, 1);
        QCoreApplication::processEvents();
        bar->EditFindValue->setFocus();
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(bar->EditFindValue, &press);
        int turns = 0;
        while (page->GetSelectionStart() != hitAt || page->GetSelectionSize() != needle.size()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            ++turns;
            if (t.elapsed() > 10000) {
                std::printf("# find_1mib: no hit (selection %lld+%lld, status '%s')\n",
                            (long long)page->GetSelectionStart(),
                            (long long)page->GetSelectionSize(),
                            qPrintable(GetStatusMessageText()));
                return 1;
            }
        }
        best = std::min(best, t.nsecsElapsed() * 1e-9);
        turnsMost = std::max(turnsMost, turns);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(bar->EditFindValue, &release);
        while (page->IsFindRunning())
            QCoreApplication::processEvents();
    }
    const double base = orvobench::Time(
        [&] {
            const void *hit = memmem(data.constData(), size_t(data.size()), needle.constData(),
                                     size_t(needle.size()));
            orvobench::Keep(hit);
        },
        20);
    win.CloseAll();
    orvobench::Report("find_1mib_enter_to_hit_vs_memmem", best * 1e3, base * 1e3, "ms");
    std::printf("BENCH find_1mib_enter_to_hit_turns ours=%d limit=1\n", turnsMost);
    std::fflush(stdout);
    return turnsMost <= 1 ? 0 : 1;
}
ORVO_BENCH(find_1mib_enter_to_hit_vs_memmem);

// When the save's write to the watched file returned, taken in the write
// itself: a thread woken by the file's change notice reads its clock only
// when the scheduler next runs it, milliseconds late on a busy machine,
// against a write that takes a fraction of one.
struct WriteMark
{
    std::atomic<const QElapsedTimer *> clock{nullptr};
    dev_t device = 0;
    ino_t inode = 0;
    std::atomic<double> at{-1};
};
WriteMark gWriteMark;

bool ArmWriteMark(const QString &path, const QElapsedTimer &clock)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    gWriteMark.device = st.st_dev;
    gWriteMark.inode = st.st_ino;
    gWriteMark.at = -1;
    gWriteMark.clock = &clock;
    return true;
}

} // namespace

// Every write of this executable passes here; only the first to the armed
// file after arming is timed.
extern "C" ssize_t pwrite(int fd, const void *data, size_t count, off_t offset)
{
    const ssize_t n = ssize_t(syscall(SYS_pwrite64, fd, data, count, offset));
    if (const QElapsedTimer *clock = gWriteMark.clock.load()) {
        const double now = clock->nsecsElapsed() * 1e-9;
        struct stat st;
        if (n > 0 && fstat(fd, &st) == 0 && st.st_dev == gWriteMark.device &&
            st.st_ino == gWriteMark.inode && gWriteMark.clock.exchange(nullptr))
            gWriteMark.at = now;
    }
    return n;
}

namespace {

struct SaveRounds
{
    double bestWrite = 1e300, bestBusy = 1e300, worstRatio = 0;
    std::vector<double> busy;
    double MedianBusy()
    {
        std::sort(busy.begin(), busy.end());
        return busy.empty() ? 0 : busy[busy.size() / 2];
    }
};

// Saves a one-byte change to a file of random bytes, seven times, each
// round watched until the process has been idle for 1.5 s; false when the
// file could not be made or opened, or a save failed.
bool RunSaveRounds(BenchMainWindow &win, const QString &path, qint64 size, SaveRounds *out)
{
    // Random bytes, as a file on disk holds: every block of it is read from
    // there. Synced before the rounds: the flush of a file just written is
    // not the save's.
    if (!orvobench::WriteRandomFile(path, size, 0x9E3779B97F4A7C15ull))
        return false;
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly) || fdatasync(f.handle()) != 0)
            return false;
    }
    TFormEdit *page = win.OpenCurrent(path);
    if (!page)
        return false;
    RFile *doc = page->GetFile();
    QCoreApplication::processEvents();
    const double slice = 0.005;
    for (int round = 0; round < 7; ++round) {
        const uint8_t byte = uint8_t(round + 1);
        doc->OverwriteBytes(size / 2 + round * 4096, 1, &byte, -1, RFile::UndoSingle);
        // Settles the edit's own work first: it is not the save's.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
        QThread::msleep(300);
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        if (!ArmWriteMark(path, clock))
            return false;
        double cpu = CpuSeconds();
        if (win.w->SaveFileAs(page, 0, 0, 0) != 0) {
            std::printf("# save failed\n");
            return false;
        }
        // Busy: the end of the last slice in which the process used more
        // than half a core; watched until it has been idle for 1.5 s.
        double busyEnd = clock.nsecsElapsed() * 1e-9;
        double last = busyEnd;
        while (clock.nsecsElapsed() * 1e-9 - busyEnd < 1.5) {
            QEventLoop loop;
            QTimer::singleShot(int(slice * 1000), &loop, &QEventLoop::quit);
            loop.exec();
            const double now = clock.nsecsElapsed() * 1e-9;
            const double used = CpuSeconds();
            if (used - cpu > 0.5 * (now - last)) {
                busyEnd = now;
                if (std::getenv("ORVO_BENCH_VERBOSE"))
                    std::printf("#   busy slice at %.1f ms: %.2f ms of %.2f\n", now * 1e3,
                                (used - cpu) * 1e3, (now - last) * 1e3);
            }
            cpu = used;
            last = now;
        }
        gWriteMark.clock = nullptr;
        const double write = gWriteMark.at;
        if (write <= 0) {
            std::printf("# the write was not seen\n");
            return false;
        }
        if (std::getenv("ORVO_BENCH_VERBOSE"))
            std::printf("# %lld bytes, round %d: write %.3f ms, busy %.3f ms\n", (long long)size,
                        round, write * 1e3, busyEnd * 1e3);
        out->bestWrite = std::min(out->bestWrite, write);
        out->bestBusy = std::min(out->bestBusy, busyEnd);
        out->busy.push_back(busyEnd);
        out->worstRatio = std::max(out->worstRatio, busyEnd / write);
    }
    win.CloseAll();
    return true;
}

int save_1gib_one_byte_busy_vs_write()
{
    BenchMainWindow win;
    QTemporaryDir dir;
    SaveRounds huge, small;
    if (!RunSaveRounds(win, dir.filePath(QStringLiteral("huge.bin")), qint64(1) << 30, &huge))
        return 1;
    QFile::remove(dir.filePath(QStringLiteral("huge.bin")));
    // The same save in a 1 MiB file: what the window does after any save
    // (titles, tab, status fields) against what grows with the file.
    if (!RunSaveRounds(win, dir.filePath(QStringLiteral("small.bin")), qint64(1) << 20, &small))
        return 1;
    orvobench::Report("save_1gib_one_byte_busy_vs_write", huge.bestBusy * 1e3,
                      huge.bestWrite * 1e3, "ms");
    std::printf("BENCH save_1gib_one_byte_busy_vs_write_worst ratio=%.3g limit=2\n",
                huge.worstRatio);
    // Medians: a lone round on either side says little.
    orvobench::Report("save_1gib_vs_1mib_one_byte_busy_median", huge.MedianBusy() * 1e3,
                      small.MedianBusy() * 1e3, "ms");
    std::fflush(stdout);
    return huge.bestBusy <= 2 * huge.bestWrite ? 0 : 1;
}
ORVO_BENCH(save_1gib_one_byte_busy_vs_write);

} // namespace
