#pragma once
// Stand-ins for the main window and a fake clock, shared by the progress and
// message tests.
#include "base/threads/RMessages.h"
#include "HeadlessRecorder.h"
#include "base/threads/RProgress.h"
#include "base/threads/RUiHooks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace threadstest {

// Clock the tests move by hand.
struct FakeClock
{
    static std::atomic<Rint64> now;
    static Rint64 Read() { return now.load(); }
};
inline std::atomic<Rint64> FakeClock::now{0};

// A window that records and answers on the thread that installed it.
class StandInWindow : public RMessageSink, public RProgressUi
{
public:
    struct Box
    {
        int Icon;
        QString Text;
        QList<RMessageButton> Buttons;
        QThread *Thread;
        bool CursorShown;
        int GuiCancelAllowed;
    };

    // Runs inside ShowMessageBox on the GUI thread before it answers.
    std::function<void()> whileBoxOpen;
    std::atomic<int> answer{0};
    std::atomic<bool> barVisible{false};
    std::atomic<int> focusCurrentCalls{0};
    std::atomic<int> processEventsCalls{0};
    QObject *activeWindow = nullptr; // what DisableActiveWindow hands out
    QList<QObject *> disabled;       // currently disabled windows
    bool activeStillVisible = true;

    int ShowMessageBox(int icon, const QString &text, const RMessageButton *buttons,
                       const QString &) override
    {
        Box b{icon,
              text,
              {},
              QThread::currentThread(),
              IsWaitCursorShown(),
              RProgress::GetGui()->CancelAllowed.load()};
        for (int i = 0; i < 4; ++i)
            b.Buttons.append(buttons[i]);
        {
            std::lock_guard<std::mutex> l(lock);
            boxes.append(b);
        }
        if (whileBoxOpen)
            whileBoxOpen();
        return answer.load();
    }
    void ShowStatusWarning(const QString &t, int, int) override
    {
        AddStatus(QStringLiteral("W:") + t);
    }
    void ShowStatusMessage(const QString &t, int) override { AddStatus(QStringLiteral("M:") + t); }
    void ShowStatusOverride(const QString &t) override { AddStatus(QStringLiteral("O:") + t); }
    void ReplaceStatusMessage(const QString &t, int) override
    {
        AddStatus(QStringLiteral("R:") + t);
    }
    void ClearStatusMessage() override { AddStatus(QStringLiteral("C:")); }
    QString GetStatusMessageText() override { return QStringLiteral("shown"); }
    bool IsStatusWarningShown() override { return true; }
    void ExitApplication(int code) override { exits.append(code); }

    void SetWaitCursor(bool) override {}
    QObject *DisableActiveWindow() override
    {
        if (activeWindow)
            disabled.append(activeWindow);
        return activeWindow;
    }
    bool ReenableWindow(QObject *w) override
    {
        if (!activeStillVisible)
            return false;
        disabled.removeAll(w);
        return true;
    }
    void FocusCurrentFile() override { ++focusCurrentCalls; }
    bool IsProgressBarVisible() override { return barVisible.load(); }
    void ProcessEvents() override
    {
        ++processEventsCalls;
        QCoreApplication::processEvents();
    }

    QList<Box> Boxes()
    {
        std::lock_guard<std::mutex> l(lock);
        return boxes;
    }
    QStringList Status()
    {
        std::lock_guard<std::mutex> l(lock);
        return status;
    }
    QList<int> exits;

private:
    void AddStatus(const QString &s)
    {
        std::lock_guard<std::mutex> l(lock);
        status.append(s);
    }
    std::mutex lock;
    QList<Box> boxes;
    QStringList status;
};

// Puts a reporter back to its idle state between tests.
inline void ResetReporter(RProgress *p)
{
    p->SetEnabled(true);
    p->SuspendCount = 0;
    p->Finish();
    p->CancelReason = 0;
    p->ReportCancellation = 1;
    p->BarWanted = 1;
    p->CancelAllowed = 0;
    p->DisabledWindow.clear();
}

// Clean process-wide state: headless, no "-nowarnings", exit code 0, fake clock.
inline void ResetProcessState()
{
    RUiHooks::Uninstall();
    SetNoWarningsMode(false);
    SetExitCode(0);
    RestoreWaitCursor();
    RProgress::SetClock(&FakeClock::Read);
    FakeClock::now = 100000;
    ResetReporter(RProgress::GetGui());
    orvotest::Recorder()->ClearRecord();
}

// Installs a stand-in window for the lifetime of the object.
struct ScopedWindow
{
    StandInWindow window;
    ScopedWindow() { RUiHooks::Install(&window, &window); }
    ~ScopedWindow() { RUiHooks::Uninstall(); }
};

// Runs the GUI thread's event loop until pred holds or ms passed.
inline bool SpinUntil(const std::function<bool()> &pred, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

// Runs body on a worker thread while the GUI thread keeps its loop going.
inline bool RunOnWorker(const std::function<void()> &body, int ms = 10000)
{
    std::atomic<bool> done{false};
    std::thread t([&] {
        body();
        done = true;
    });
    const bool finished = SpinUntil([&] { return done.load(); }, ms);
    t.join();
    return finished;
}

} // namespace threadstest
