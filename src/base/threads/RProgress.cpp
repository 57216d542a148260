/*
 * Progress reporting for long operations, one reporter per thread. Five fixed reporters (GUI,
 * compile, highlight and two for symbols) are created once and fetched by role. A registry maps
 * each worker QThread to its reporter, so Begin from any thread finds the right one and otherwise
 * falls back to the GUI reporter. Begin and End nest: only the outermost Start and Finish set up
 * and tear down the wait cursor, the disabled window and the bar signal, while inner calls add to
 * the total or count down. Refresh, driven by a replaceable millisecond clock, limits bar updates
 * and event processing, and CombineBarState merges all reporters into one bar state.
 */
#include "base/threads/RProgress.h"

#include "base/files/RSystemUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RUiHooks.h"

#include <QHash>
#include <QThread>
#include <mutex>
#include <shared_mutex>

// SetClock swaps this clock; passing null brings back GetElapsedMs.
std::atomic<RProgress::ClockFn> RProgress::s_clock{&GetElapsedMs};

// The fixed reporters live for the whole run and are never freed.
static RProgress *g_progressGui = nullptr;
static RProgress *g_progressCompile = nullptr;
static RProgress *g_progressHighlight = nullptr;
static RProgress *g_progressSymbols1 = nullptr;
static RProgress *g_progressSymbols2 = nullptr;
static std::once_flag g_progressCreateOnce;

// Both live to the end of the process: a worker may still unregister while
// the statics of exit are being destroyed.
static std::shared_mutex &RProgressRegistryLock()
{
    static auto *lock = new std::shared_mutex;
    return *lock;
}

static QHash<QThread *, RProgress *> &RProgressRegistry()
{
    static auto *map = new QHash<QThread *, RProgress *>;
    return *map;
}

RProgress::RProgress(bool guiThread, QObject *parent)
    : QObject(parent), GuiThread(guiThread ? 1 : 0)
{}

// A reporter may be registered for several threads, and every entry naming it is removed under the
// write lock.
RProgress::~RProgress()
{
    // A reporter that goes away must not stay reachable through a thread.
    std::unique_lock<std::shared_mutex> lock(RProgressRegistryLock());
    auto &map = RProgressRegistry();
    for (auto it = map.begin(); it != map.end();) {
        if (it.value() == this)
            it = map.erase(it);
        else
            ++it;
    }
}

void RProgress::CreateAll()
{
    // call_once lets concurrent first callers all see the five reporters, and none is created
    // twice.
    std::call_once(g_progressCreateOnce, [] {
        g_progressGui = new RProgress(true);
        g_progressCompile = new RProgress(false);
        g_progressHighlight = new RProgress(false);
        g_progressSymbols1 = new RProgress(false);
        g_progressSymbols2 = new RProgress(false);
    });
}

RProgress *RProgress::GetGui()
{
    CreateAll();
    return g_progressGui;
}

RProgress *RProgress::GetCompile()
{
    CreateAll();
    return g_progressCompile;
}

RProgress *RProgress::GetHighlight()
{
    CreateAll();
    return g_progressHighlight;
}

RProgress *RProgress::GetSymbols(int which)
{
    CreateAll();
    // Any value other than 2 selects the first symbols reporter.
    return which == 2 ? g_progressSymbols2 : g_progressSymbols1;
}

void RProgress::RegisterThread(QThread *thread, RProgress *progress)
{
    if (!thread)
        return;
    std::unique_lock<std::shared_mutex> lock(RProgressRegistryLock());
    // insert replaces an existing entry for the thread; a null reporter removes the entry instead,
    // as UnregisterThread does.
    if (progress)
        RProgressRegistry().insert(thread, progress);
    else
        RProgressRegistry().remove(thread);
}

void RProgress::UnregisterThread(QThread *thread)
{
    std::unique_lock<std::shared_mutex> lock(RProgressRegistryLock());
    RProgressRegistry().remove(thread);
}

RProgress *RProgress::GetForThread()
{
    QThread *current = QThread::currentThread();
    // Only worker threads register a reporter of their own.
    if (current == RUiHooks::GuiThread())
        return GetGui();
    {
        // Readers share the lock, so lookups from many workers block only against register and
        // unregister, not each other.
        std::shared_lock<std::shared_mutex> lock(RProgressRegistryLock());
        if (RProgress *p = RProgressRegistry().value(current, nullptr))
            return p;
    }
    return GetGui();
}

RProgress::ClockFn RProgress::SetClock(ClockFn clock)
{
    return s_clock.exchange(clock ? clock : &GetElapsedMs);
}

Rint64 RProgress::StepForTotal(Rint64 total)
{
    // About a thousandth of the total, at least 1 and at most 500: 250 gives 1, 50000 gives 50,
    // and 500000 or more gives 500. A negative (open-ended) total gives 1.
    if (total > 499999)
        return 500;
    const Rint64 step = total / 1000;
    return step < 1 ? 1 : step;
}

RProgress *RProgress::Begin(Rint64 total, bool resetClock, bool waitCursor, bool cancelButton)
{
    return GetForThread()->BeginLocal(total, resetClock, waitCursor, cancelButton);
}

RProgress *RProgress::BeginLocal(Rint64 total, bool resetClock, bool waitCursor, bool cancelButton)
{
    // The cancel button is only offered off the GUI thread. It is stored before the Enabled check,
    // so even a disabled reporter records it.
    CancelButton.store(cancelButton && !IsGuiThread() ? 1 : 0);
    // A disabled reporter does not count nesting, and End on it also does nothing, so Begin/End
    // pairs still match.
    if (!Enabled)
        return this;
    const int32_t nesting = NestingCount.load(std::memory_order_relaxed);
    if (nesting != 0) {
        NestingCount.store(nesting + 1, std::memory_order_relaxed);
        // An open-ended part has no units to add; an open-ended whole stays so.
        const Rint64 outer = Total.load(std::memory_order_relaxed);
        // Example: an outer total of 100 and an inner Begin of 50 give 150. An inner total of 0 or
        // -1 changes nothing, and an outer -1 stays -1.
        if (outer >= 0 && total > 0)
            Total.store(outer + total, std::memory_order_relaxed);
        return this;
    }
    Start(total, resetClock, waitCursor);
    return this;
}

void RProgress::Start(Rint64 total, bool resetClock, bool waitCursor)
{
    // A fresh run forgets a previous cancel, even on a disabled reporter.
    CancelReason.store(0);
    if (!Enabled)
        return;
    const int32_t previous = NestingCount.load(std::memory_order_relaxed);
    if (OnGuiThread() && waitCursor)
        SetWaitCursor();

    // Start always sets nesting to 1, so calling it on a running reporter restarts the run rather
    // than nesting inside it.
    NestingCount.store(1, std::memory_order_relaxed);
    Position.store(0, std::memory_order_relaxed);
    Total.store(total, std::memory_order_relaxed);
    SignalBarHidden();

    // A restart keeps the window it already disabled rather than lose it.
    if (OnGuiThread() && !DisabledWindow)
        DisabledWindow = RUiHooks::ProgressUi()->DisableActiveWindow();

    // Step and StepCounter both begin at the step for this total.
    Step = StepCounter = StepForTotal(total);
    // Only a start from idle resets the clock, so the first bar update or event pass waits its
    // full delay from this point.
    if (previous == 0 && resetClock)
        LastRefresh = int32_t(uint32_t(Now()));
    CancelAllowed.store(1);
}

void RProgress::SignalBarHidden()
{
    // A reporter that showed nothing, while no bar is up, cannot change the
    // bar: most operations end before theirs would show.
    const bool shown = BarShown.exchange(0, std::memory_order_relaxed) != 0;
    if (shown || RUiHooks::ProgressUi()->IsProgressBarVisible())
        emit onUpdateProgressBar();
}

bool RProgress::OnGuiThread() const
{
    // The GUI reporter driven from a thread that registered no reporter of its
    // own must still keep its hands off widgets, cursor and the event queue.
    return GuiThread && IsGuiThread();
}

void RProgress::KeepAlive()
{
    if (!OnGuiThread())
        return;
    const uint32_t now = uint32_t(Now());
    // Unsigned subtraction survives the 32-bit wrap of the clock: LastRefresh 0xFFFFFF00 and now
    // 0x00000500 give 1536 ms, still under 2000.
    if (now - uint32_t(LastRefresh) < 2000u)
        return;
    RUiHooks::ProgressUi()->ProcessEvents();
    LastRefresh = int32_t(now);
}

void RProgress::Refresh(uint32_t now)
{
    const uint32_t elapsed = now - uint32_t(LastRefresh);
    if (Total.load(std::memory_order_relaxed) < 0) {
        // Open-ended: no bar, but the GUI thread still stays alive.
        if (elapsed < 2000u)
            return;
    } else {
        // Without a main window a bounded run returns before LastRefresh moves, so no events are
        // processed either.
        if (!RUiHooks::HasMainWindow())
            return;
        // A visible bar updates every 750 ms; a bar not yet up is first requested only after 2000
        // ms.
        const uint32_t limit = RUiHooks::ProgressUi()->IsProgressBarVisible() ? 750u : 2000u;
        if (elapsed < limit)
            return;
        // BarShown takes BarWanted at each update, so SignalBarHidden later knows whether this
        // reporter put a bar up.
        BarShown.store(BarWanted.load(std::memory_order_relaxed), std::memory_order_relaxed);
        emit onUpdateProgressBar();
    }
    if (OnGuiThread())
        RUiHooks::ProgressUi()->ProcessEvents();
    LastRefresh = int32_t(now);
}

void RProgress::AddTotal(Rint64 units)
{
    const Rint64 total = Total.load(std::memory_order_relaxed);
    // A negative (open-ended) total stays open-ended.
    if (total >= 0)
        Total.store(total + units, std::memory_order_relaxed);
}

void RProgress::SetCancelAllowed(bool allowed)
{
    CancelAllowed.store(allowed ? 1 : 0);
}

bool RProgress::PollCancel()
{
    if (OnGuiThread())
        RUiHooks::ProgressUi()->ProcessEvents();
    // Only reason 1, which CancelGui sets, counts as a cancel here.
    return CancelReason.load() == 1;
}

void RProgress::End(bool focusCurrent)
{
    if (!Enabled)
        return;
    const int32_t nesting = NestingCount.load(std::memory_order_relaxed);
    // Nesting 0 (idle) does nothing, 1 finishes the run, and anything above 1 counts down.
    if (nesting == 1)
        Finish(focusCurrent);
    else if (nesting > 1)
        NestingCount.store(nesting - 1, std::memory_order_relaxed);
}

void RProgress::Finish(bool focusCurrent)
{
    // Idle: nothing to end, and a second "Cancelled." would be a false report.
    if (!Enabled || NestingCount.load(std::memory_order_relaxed) == 0)
        return;
    NestingCount.store(0, std::memory_order_relaxed);
    SignalBarHidden();

    // A dialog closed meanwhile may be gone; it is forgotten either way.
    QObject *window = DisabledWindow.data();
    DisabledWindow.clear();
    // Focus moves to the current file only when no window was re-enabled.
    const bool reenabled = window && RUiHooks::ProgressUi()->ReenableWindow(window);
    if (!reenabled && focusCurrent && OnGuiThread() && RUiHooks::HasMainWindow())
        RUiHooks::ProgressUi()->FocusCurrentFile();

    if (OnGuiThread() && IsWaitCursorShown())
        RestoreWaitCursor();
    // The reason is not cleared here; the next Start clears it.
    if (CancelReason.load() != 0 && ReportCancellation.load() != 0)
        ShowStatusMessage(QStringLiteral("Cancelled."), 0);
}

void RProgress::SetEnabled(bool enabled)
{
    // Disabling saves the cancel reason and clears it, and enabling brings it back, so a cancel
    // survives a disabled stretch. Repeating the current state returns early, which keeps the
    // saved reason from being overwritten.
    if (enabled == (Enabled != 0))
        return;
    if (enabled) {
        CancelReason.store(SavedCancelReason);
        Enabled = 1;
    } else {
        SavedCancelReason = CancelReason.load();
        CancelReason.store(0);
        Enabled = 0;
    }
}

void RProgress::Suspend()
{
    // Only the outermost Suspend saves state, so nested calls cannot save the values it already
    // cleared.
    if (SuspendCount == 0) {
        SavedCancelAllowed = CancelAllowed.load();
        SavedWaitCursor = OnGuiThread() && IsWaitCursorShown() ? 1 : 0;
    }
    if (OnGuiThread() && IsWaitCursorShown())
        RestoreWaitCursor();
    CancelAllowed.store(0);
    ++SuspendCount;
}

void RProgress::Resume()
{
    if (SuspendCount > 0)
        --SuspendCount;
    // Saved state comes back only when the last Suspend is matched.
    if (SuspendCount == 0) {
        if (SavedWaitCursor)
            SetWaitCursor();
        CancelAllowed.store(SavedCancelAllowed);
    }
}

bool RProgress::CancelGui()
{
    RProgress *gui = GetGui();
    // Only the GUI reporter can be cancelled here, and not while Suspend has cleared
    // CancelAllowed, so Escape pressed during a message box does not cancel.
    if (!gui->IsRunning() || !gui->CancelAllowed.load())
        return false;
    gui->CancelReason.store(1);
    return true;
}

RProgress::BarState RProgress::CombineBarState(RProgress *const *reporters, int count)
{
    BarState state;
    Rint64 sum = 0;
    int counted = 0;
    for (int i = 0; i < count; ++i) {
        const RProgress *p = reporters[i];
        if (!p)
            continue;
        // Shown counts any reporter that has a bar up, running or not.
        if (p->BarShown.load(std::memory_order_relaxed))
            state.Shown = true;
        if (!p->IsRunning())
            continue;
        if (p->CancelButton.load(std::memory_order_relaxed))
            state.CancelButton = true;
        const Rint64 total = p->GetTotal();
        // Open-ended or empty totals add no percentage and are not counted.
        if (total <= 0)
            continue;
        // In doubles: position * 100 could overflow for the largest drives.
        Rint64 percent = Rint64(double(p->GetPosition()) * 100.0 / double(total));
        // A running reporter never reads above 96. Example: reporters at 50% and 110% count as 50
        // and 96, giving an average of 73.
        if (percent > 96)
            percent = 96;
        if (percent < 0)
            percent = 0;
        sum += percent;
        ++counted;
    }
    // Integer average of the counted reporters, or 0 when none has a positive total.
    state.Percent = counted ? int(sum / counted) : 0;
    return state;
}
