#pragma once
// Per-thread progress and cancel reporting for long operations.
//
//   RProgress *p = RProgress::Begin(total);
//   for (...) { ...; p->Update(n); if (p->CancelReason) { p->End(); return R_CANCELLED; } }
//   p->End();
//
// An inner Begin/End on the same thread only adds to the outer operation. The
// window's bar is refreshed at most every 2000 ms (750 ms while it is shown);
// only the GUI thread's reporter processes events, shows the wait cursor and
// disables the active dialog. Escape cancels the GUI thread's operation, the
// status bar's Cancel button those of workers.
//
// Fields that other threads read or write (cancel reason, report cancellation,
// cancel allowed, bar wanted, and what the window reads to draw the bar) are
// atomics; the working thread itself uses relaxed plain loads and stores.
#include "base/Types.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <cstdint>

class QThread;

class RProgress : public QObject
{
    Q_OBJECT

public:
    // Millisecond clock; the program clock unless a test injects another.
    using ClockFn = Rint64 (*)();

    explicit RProgress(bool guiThread = false, QObject *parent = nullptr);
    ~RProgress() override;

    // The five fixed reporters, created once (later calls do nothing).
    static void CreateAll();
    static RProgress *GetGui();
    static RProgress *GetCompile();
    static RProgress *GetHighlight();
    static RProgress *GetSymbols(int which); // 1 first symbol thread, 2 second

    // A thread that has its own reporter (RThread, the running compile thread,
    // the highlight and symbol threads) registers it here for GetForThread.
    static void RegisterThread(QThread *thread, RProgress *progress);
    static void UnregisterThread(QThread *thread);
    // The calling thread's reporter; the GUI reporter for unregistered threads.
    static RProgress *GetForThread();

    // Begins on GetForThread() and returns that reporter. total < 0: open-ended.
    static RProgress *Begin(Rint64 total, bool resetClock = true, bool waitCursor = true,
                            bool cancelButton = true);
    RProgress *BeginLocal(Rint64 total, bool resetClock = true, bool waitCursor = true,
                          bool cancelButton = true);
    // Starts an operation unconditionally (also to restart one).
    void Start(Rint64 total, bool resetClock = true, bool waitCursor = true);
    // Adds units done; -1 only keeps the GUI alive. Costs an addition and a
    // clock read unless a refresh is due.
    inline void Update(Rint64 units);
    void AddTotal(Rint64 units);
    void SetCancelAllowed(bool allowed);
    // Whether the operation was cancelled, after processing pending events on
    // the GUI reporter.
    bool PollCancel();
    // Ends one nesting level; Finish ends the whole operation.
    void End(bool focusCurrent = false);
    void Finish(bool focusCurrent = false);
    // Switches reporting off around an inner piece of work, and on again.
    void SetEnabled(bool enabled);
    // Around a modal dialog during an operation: no Escape, no wait cursor.
    void Suspend();
    void Resume();
    // Cancels this reporter's operation (the Cancel button, a program).
    void Cancel() { CancelReason.store(1); }

    // Escape on the GUI thread: cancels the GUI reporter's operation when one
    // runs and cancelling is allowed. Returns whether it did.
    static bool CancelGui();

    static ClockFn SetClock(ClockFn clock); // returns the previous clock
    static Rint64 Now() { return s_clock.load(std::memory_order_relaxed)(); }
    // Step for a total: total/1000, at most 500 and at least 1.
    static Rint64 StepForTotal(Rint64 total);

    // What the window's bar shows for a set of reporters: shown when any has
    // its bar shown, a Cancel button when any running one asks for it, and the
    // average over running reporters with a positive total of
    // position*100/total, each capped at 96.
    struct BarState
    {
        bool Shown = false;
        bool CancelButton = false;
        int Percent = 0;
    };
    static BarState CombineBarState(RProgress *const *reporters, int count);

    // Convenience readers for other threads.
    bool IsRunning() const { return NestingCount.load(std::memory_order_relaxed) != 0; }
    bool IsCancelled() const { return CancelReason.load(std::memory_order_relaxed) != 0; }
    Rint64 GetPosition() const { return Position.load(std::memory_order_relaxed); }
    Rint64 GetTotal() const { return Total.load(std::memory_order_relaxed); }

signals:
    void onUpdateProgressBar();

public:
    std::atomic<int32_t> NestingCount{0}; // 0 idle, 1 one operation, +1 per nested Begin
    int32_t Enabled = 1;                  // 0: reporting switched off
    int32_t SavedCancelReason = 0;        // kept while disabled
    std::atomic<int32_t> BarWanted{1};    // copied into BarShown at each shown refresh
    std::atomic<Rint64> Position{0};      // units done
    std::atomic<Rint64> Total{0};         // expected units; negative: open-ended
    Rint64 Step = 1;                      // total/1000 within 1..500, for callers' loops
    Rint64 StepCounter = 1;
    int32_t LastRefresh = 0; // program clock, ms
    int32_t SuspendCount = 0;
    int32_t SavedCancelAllowed = 1;
    int32_t SavedWaitCursor = 0;
    std::atomic<int32_t> CancelAllowed{0}; // Escape may cancel
    QPointer<QObject> DisabledWindow;      // the window this operation disabled
    std::atomic<int32_t> BarShown{0};      // the window shows its bar for this reporter
    const int32_t GuiThread;               // only this reporter touches events, cursor, windows
    std::atomic<int32_t> CancelReason{0};  // 0 running, 1 cancelled
    std::atomic<int32_t> ReportCancellation{1}; // show "Cancelled." when a cancelled operation ends
    std::atomic<int32_t> CancelButton{0};       // the status bar offers Cancel for this reporter

private:
    bool OnGuiThread() const;
    void SignalBarHidden();
    void Refresh(uint32_t now);
    void KeepAlive();

    static std::atomic<ClockFn> s_clock;
};

inline void RProgress::Update(Rint64 units)
{
    if (NestingCount.load(std::memory_order_relaxed) == 0)
        return;
    if (units == -1) {
        KeepAlive();
        return;
    }
    Position.store(Position.load(std::memory_order_relaxed) + units, std::memory_order_relaxed);
    const uint32_t now = uint32_t(s_clock.load(std::memory_order_relaxed)());
    // 750 ms is the shortest refresh interval; anything sooner is never due.
    if (now - uint32_t(LastRefresh) < 750u)
        return;
    Refresh(now);
}

// Switches a reporter off for a scope (small runs inside another
// operation); on again at the end only when it was on before.
class RProgressOff
{
public:
    explicit RProgressOff(RProgress *progress)
        : m_progress(progress && progress->Enabled ? progress : nullptr)
    {
        if (m_progress)
            m_progress->SetEnabled(false);
    }
    ~RProgressOff()
    {
        if (m_progress)
            m_progress->SetEnabled(true);
    }
    RProgressOff(const RProgressOff &) = delete;
    RProgressOff &operator=(const RProgressOff &) = delete;

private:
    RProgress *m_progress;
};
