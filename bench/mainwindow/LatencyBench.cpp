// What the user waits for in the window: Enter in the find bar to the
// selection on the hit in a 1 MiB file against memmem over the same bytes,
// and how long the program stays busy after saving a one-byte change in a
// 1 GiB file against when the write landed.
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
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// CPU time used by all of the process's threads, in seconds. It is compared with wall-clock slices
// to tell when the process is busy.
double CpuSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// Random bytes with `needle` planted near the end.
QByteArray SmallContents(const QByteArray &needle)
{
    // 1 MiB of noise with the needle copied 4000 bytes before the end, so a forward search covers
    // almost the whole file.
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
    // indexOf gives the first occurrence, which is the selection the loop below waits for.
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
    // Off, so Enter selects a single hit.
    GetGlobalFindSettings()->FindAllOccurrences = 0;
    bar->ShowBar(0);
    QCoreApplication::processEvents();
    // The bar over a binary page takes hex bytes.
    bar->EditFindValue->setText(QString::fromLatin1(needle.toHex(' ')));
    double best = 1e300;
    int turnsMost = 0;
    for (int round = 0; round < 20; ++round) {
        // Each round restarts at 0 with an empty selection, so every search scans the same bytes
        // forward.
        page->SetCursorPosition(0, 0, 0, RCaretScroll::Centre, RNavReason::Find);
        page->SetSelection(0, 0, 1);
        QCoreApplication::processEvents();
        bar->EditFindValue->setFocus();
        QElapsedTimer t;
        t.start();
        // Only the press is inside the timed span. The release is sent after the hit is seen.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(bar->EditFindValue, &press);
        // Counts event-loop passes until the hit is selected. The result requires at most one, so
        // the hit must land within one pass after Enter.
        int turns = 0;
        while (page->GetSelectionStart() != hitAt || page->GetSelectionSize() != needle.size()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            ++turns;
            // Gives up after 10 s and prints the selection and status for diagnosis.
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
        // Waits for the search to finish, so the next round does not overlap it.
        while (page->IsFindRunning())
            QCoreApplication::processEvents();
    }
    // memmem over the same bytes, best of 20. Keep stops the call from being removed.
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

// Records when a file was first written to after Arm.
class WriteWatch
{
public:
    // Nonblocking inotify on modifications of the path. The thread starts last, after the
    // descriptor and watch exist.
    explicit WriteWatch(const QString &path)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_MODIFY);
        m_thread = std::thread([this] { Run(); });
    }
    ~WriteWatch()
    {
        m_quit = true;
        m_thread.join();
        close(m_fd);
    }
    // The clock is stored and m_at reset before m_armed is set. With these sequentially consistent
    // atomics, the thread that sees armed also sees this clock.
    void Arm(const QElapsedTimer &clock)
    {
        m_clock = &clock;
        m_at = -1;
        m_armed = true;
    }
    double At() const { return m_at; }

private:
    void Run()
    {
        char buf[4096];
        while (!m_quit) {
            // The 20 ms timeout lets the loop recheck m_quit, so the destructor's join returns
            // soon after.
            pollfd p = {m_fd, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            const QElapsedTimer *clock = m_clock;
            // The time is taken at wake-up, before draining, so it marks the first event.
            const double now = clock ? clock->nsecsElapsed() * 1e-9 : 0;
            // Drains every queued event, so a burst of writes wakes the loop once.
            while (read(m_fd, buf, sizeof buf) > 0) {
            }
            // The exchange lets only the first event after Arm record a time. Later writes are
            // ignored until the next Arm.
            if (m_armed.exchange(false))
                m_at = now;
        }
    }
    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_quit{false}, m_armed{false};
    std::atomic<double> m_at{-1};
    std::atomic<const QElapsedTimer *> m_clock{nullptr};
};

int save_1gib_one_byte_busy_vs_write()
{
    BenchMainWindow win;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.bin"));
    // Random bytes, as a file on disk holds: every block of it is read from
    // there. Synced before the rounds: the flush of a file just written is
    // not the save's.
    if (!orvobench::WriteRandomFile(path, qint64(1) << 30, 0x9E3779B97F4A7C15ull))
        return 1;
    {
        QFile f(path);
        // Syncing here keeps the flush of the freshly written file out of the save's timings.
        if (!f.open(QIODevice::ReadOnly) || fdatasync(f.handle()) != 0)
            return 1;
    }
    TFormEdit *page = win.OpenCurrent(path);
    if (!page)
        return 1;
    RFile *doc = page->GetFile();
    QCoreApplication::processEvents();
    WriteWatch watch(path);
    // CPU use is sampled in 5 ms slices.
    const double slice = 0.005;
    double bestWrite = 1e300, bestBusy = 1e300, worstRatio = 0;
    for (int round = 0; round < 7; ++round) {
        const uint8_t byte = uint8_t(round + 1);
        // One byte at 512 MiB + round × 4096, with value round + 1, so each save carries a real
        // change at a different place.
        doc->OverwriteBytes((qint64(1) << 29) + round * 4096, 1, &byte, -1, RFile::UndoSingle);
        // Settles the edit's own work first: it is not the save's.
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
        // The pause lets background work from the edit end before the clock starts.
        QThread::msleep(300);
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        // Armed after the clock starts, so the write time is measured from the start of the save.
        watch.Arm(clock);
        double cpu = CpuSeconds();
        if (win.w->SaveFileAs(page, 0, 0, 0) != 0) {
            std::printf("# save failed\n");
            return 1;
        }
        // Busy: the end of the last slice in which the process used more
        // than half a core; watched until it has been idle for 1.5 s.
        double busyEnd = clock.nsecsElapsed() * 1e-9;
        double last = busyEnd;
        // Keeps sampling until 1.5 s have passed since the last busy slice.
        while (clock.nsecsElapsed() * 1e-9 - busyEnd < 1.5) {
            QEventLoop loop;
            QTimer::singleShot(int(slice * 1000), &loop, &QEventLoop::quit);
            loop.exec();
            const double now = clock.nsecsElapsed() * 1e-9;
            const double used = CpuSeconds();
            // A slice is busy when CPU used exceeds half its wall time: 3 ms of CPU in a 5 ms
            // slice beats 2.5 ms, so busyEnd moves to now.
            if (used - cpu > 0.5 * (now - last)) {
                busyEnd = now;
                if (std::getenv("ORVO_BENCH_VERBOSE"))
                    std::printf("#   busy slice at %.1f ms: %.2f ms of %.2f\n", now * 1e3,
                                (used - cpu) * 1e3, (now - last) * 1e3);
            }
            cpu = used;
            last = now;
        }
        const double write = watch.At();
        // At() stays -1 when no event came after Arm, and is 0 if no clock was seen, so both fail
        // here.
        if (write <= 0) {
            std::printf("# the write was not seen\n");
            return 1;
        }
        if (std::getenv("ORVO_BENCH_VERBOSE"))
            std::printf("# round %d: write %.3f ms, busy %.3f ms\n", round, write * 1e3,
                        busyEnd * 1e3);
        bestWrite = std::min(bestWrite, write);
        bestBusy = std::min(bestBusy, busyEnd);
        // The worst busy-to-write ratio across rounds is printed, but pass or fail uses the best
        // times only.
        worstRatio = std::max(worstRatio, busyEnd / write);
    }
    win.CloseAll();
    orvobench::Report("save_1gib_one_byte_busy_vs_write", bestBusy * 1e3, bestWrite * 1e3, "ms");
    std::printf("BENCH save_1gib_one_byte_busy_vs_write_worst ratio=%.3g limit=2\n", worstRatio);
    std::fflush(stdout);
    // Passes when the best busy end is within twice the best write time.
    return bestBusy <= 2 * bestWrite ? 0 : 1;
}
ORVO_BENCH(save_1gib_one_byte_busy_vs_write);

} // namespace
