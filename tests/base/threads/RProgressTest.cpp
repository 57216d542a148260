#include "ThreadsTestSupport.h"
#include "HeadlessRecorder.h"

#include "platform/REscapeFilter.h"

#include <QKeyEvent>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace threadstest;

namespace {

class ProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetProcessState();
        gui = RProgress::GetGui();
        worker = new RProgress(false);
    }
    void TearDown() override
    {
        delete worker;
        ResetProcessState();
        RProgress::SetClock(nullptr);
    }
    // Counts onUpdateProgressBar emissions made while body runs. A functor connection with no
    // context object is direct, so for a same-thread emit the count is complete when body returns.
    // The disconnect keeps later emissions from writing to the dead local n.
    int CountSignals(RProgress *p, const std::function<void()> &body)
    {
        int n = 0;
        auto c = QObject::connect(p, &RProgress::onUpdateProgressBar, [&n] { ++n; });
        body();
        QObject::disconnect(c);
        return n;
    }
    // Every "Cancelled." status text recorded since the recorder was last cleared; size() gives
    // how many reports a test has caused.
    QStringList Cancelled() const
    {
        return orvotest::Recorder()->StatusTexts().filter(QStringLiteral("Cancelled."));
    }

    RProgress *gui = nullptr;
    RProgress *worker = nullptr;
};

TEST_F(ProgressTest, StepFollowsTotal)
{
    // Each case pairs a total with the step it must produce. The table matches total / 1000
    // clamped to 1..500: 1999 gives 1, 499999 gives 499, 1<<40 gives 500, and zero or negative
    // totals give 1.
    const struct
    {
        Rint64 total, step;
    } cases[] = {{0, 1},        {1, 1},        {1999, 1},        {2000, 2}, {499999, 499},
                 {500000, 500}, {500001, 500}, {1LL << 40, 500}, {-1, 1},   {-5000000, 1}};
    for (const auto &c : cases) {
        worker->Start(c.total);
        EXPECT_EQ(worker->Step, c.step) << c.total;
        // The countdown starts at the full step.
        EXPECT_EQ(worker->StepCounter, c.step) << c.total;
        // Finish between cases, so each Start begins from idle.
        worker->Finish();
    }
}

TEST_F(ProgressTest, NestedBeginAddsToTheOuterOperation)
{
    worker->BeginLocal(100);
    worker->Update(40);
    // The nested 50 is added to the outer 100, giving 150.
    worker->BeginLocal(50);
    EXPECT_EQ(worker->NestingCount, 2);
    EXPECT_EQ(worker->GetTotal(), 150);
    EXPECT_EQ(worker->GetPosition(), 40); // the inner part continues the count
    worker->BeginLocal(-1);               // open-ended part: nothing to add
    EXPECT_EQ(worker->GetTotal(), 150);
    worker->AddTotal(10);
    EXPECT_EQ(worker->GetTotal(), 160);
    // Three Ends close the three Begins, and the reporter keeps running until the outermost one
    // closes.
    worker->End();
    worker->End();
    EXPECT_TRUE(worker->IsRunning());
    worker->End();
    EXPECT_FALSE(worker->IsRunning());
    worker->End(); // surplus End is ignored
    EXPECT_EQ(worker->NestingCount, 0);

    // An open-ended whole stays open-ended.
    worker->BeginLocal(-1);
    // Neither the nested 500 nor AddTotal(7) turns the -1 total into a count.
    worker->BeginLocal(500);
    worker->AddTotal(7);
    EXPECT_EQ(worker->GetTotal(), -1);
    // Finish ends both nested levels at once.
    worker->Finish();
    EXPECT_FALSE(worker->IsRunning());
}

TEST_F(ProgressTest, IdleUpdateChangesNothing)
{
    // Update on a reporter that was never started neither emits nor moves the position, both for a
    // count and for the -1 keep-alive call.
    const int n = CountSignals(worker, [&] {
        worker->Update(5);
        worker->Update(-1);
    });
    EXPECT_EQ(n, 0);
    EXPECT_EQ(worker->GetPosition(), 0);
}

TEST_F(ProgressTest, CancelledIsReportedOnceAndOnlyWhenAsked)
{
    // Nested operations cancelled inside: one message when the whole ends.
    worker->BeginLocal(10);
    worker->BeginLocal(10);
    worker->Cancel();
    // This End closes only the inner level, so nothing is reported yet. The report comes when the
    // outer level ends, and the third End is surplus.
    worker->End();
    EXPECT_TRUE(Cancelled().isEmpty());
    worker->End();
    worker->End();
    worker->Finish(); // idle: no second report
    EXPECT_EQ(Cancelled().size(), 1);

    // A new operation clears the reason.
    worker->BeginLocal(10);
    EXPECT_FALSE(worker->IsCancelled());
    worker->End();
    EXPECT_EQ(Cancelled().size(), 1);

    // Reporting switched off by the canceller.
    worker->BeginLocal(10);
    // With ReportCancellation set to 0 before Cancel, the End that follows stays silent and the
    // count stays at one.
    worker->ReportCancellation = 0;
    worker->Cancel();
    worker->End();
    EXPECT_EQ(Cancelled().size(), 1);
}

TEST_F(ProgressTest, RefreshesNoMoreOftenThanAllowed)
{
    // Without a main window, no bar refreshes at all.
    worker->Start(1000000);
    int n = CountSignals(worker, [&] {
        for (int i = 0; i < 10000; ++i) {
            // One tick per update, so the loop spans 10000 ms.
            ++FakeClock::now;
            worker->Update(1);
        }
    });
    EXPECT_EQ(n, 0);
    worker->Finish();

    ScopedWindow w;
    const struct
    {
        bool barVisible;
        int expected;
    } cases[] = {{false, 5}, {true, 13}}; // 10000 ms at 2000 ms and 750 ms
    for (const auto &c : cases) {
        w.window.barVisible = c.barVisible;
        worker->Start(1000000);
        n = CountSignals(worker, [&] {
            for (int i = 0; i < 10000; ++i) {
                ++FakeClock::now;
                worker->Update(1);
            }
        });
        EXPECT_EQ(n, c.expected) << c.barVisible;
        // The first refresh shows the bar, and Finish hides it again.
        EXPECT_EQ(worker->BarShown, 1);
        worker->Finish();
        EXPECT_EQ(worker->BarShown, 0);
    }

    // A caller that clears bar wanted refreshes without showing a bar.
    worker->Start(100);
    worker->BarWanted = 0;
    // 3000 ms is past any refresh interval used here, yet with BarWanted cleared the refresh
    // leaves BarShown at 0.
    FakeClock::now += 3000;
    worker->Update(1);
    EXPECT_EQ(worker->BarShown, 0);
    worker->Finish();

    // The clock may wrap: differences are taken as unsigned 32-bit values.
    FakeClock::now = 0xFFFFFF00LL;
    worker->Start(100);
    // The clock goes from 0xFFFFFF00 across 2^32 to 2^32 + 2000. The unsigned 32-bit difference of
    // the low words is 0x100 + 2000 = 2256 ms, past the interval, so exactly one signal is
    // emitted.
    FakeClock::now += 0x100 + 2000;
    n = CountSignals(worker, [&] { worker->Update(1); });
    EXPECT_EQ(n, 1);
    worker->Finish();
}

TEST_F(ProgressTest, OpenEndedOperationsKeepTheGuiAliveWithoutBar)
{
    ScopedWindow w;
    gui->Start(-1, true, false);
    const int before = w.window.processEventsCalls;
    int n = CountSignals(gui, [&] {
        for (int i = 0; i < 10000; ++i) {
            ++FakeClock::now;
            gui->Update(1);
        }
    });
    EXPECT_EQ(n, 0);
    // 10000 ms of updates at one keep-alive per 2000 ms gives 5 processEvents calls and no bar
    // signal.
    EXPECT_EQ(w.window.processEventsCalls - before, 5);
    // A worker's reporter never processes events.
    worker->Start(-1);
    // These 5000 ms also age the GUI reporter's last keep-alive, so the next gui->Update(-1) fires
    // at once.
    FakeClock::now += 5000;
    worker->Update(1);
    worker->Update(-1);
    EXPECT_EQ(w.window.processEventsCalls - before, 5);
    // Keep-alive calls on the GUI reporter, every 2000 ms at most.
    gui->Update(-1);
    EXPECT_EQ(w.window.processEventsCalls - before, 6);
    FakeClock::now += 1999;
    gui->Update(-1);
    EXPECT_EQ(w.window.processEventsCalls - before, 6);
    FakeClock::now += 1;
    gui->Update(-1);
    EXPECT_EQ(w.window.processEventsCalls - before, 7);
    // The keep-alive Update(-1) calls do not move the position, which stays at the 10000 counted
    // by the loop.
    EXPECT_EQ(gui->GetPosition(), 10000);
    gui->Finish();
    worker->Finish();
}

TEST_F(ProgressTest, DisabledReportingIsLeftAlone)
{
    worker->Cancel();
    worker->SetEnabled(false);
    EXPECT_FALSE(worker->IsCancelled()); // saved away
    worker->CancelButton = 1;
    // Begin on a disabled reporter returns the same reporter without starting it.
    EXPECT_EQ(worker->BeginLocal(100, true, true, false), worker);
    EXPECT_FALSE(worker->IsRunning());
    EXPECT_EQ(worker->CancelButton, 0); // the one thing Begin changes
    worker->Cancel();
    worker->Start(100); // clears the reason even when disabled
    EXPECT_FALSE(worker->IsCancelled());
    EXPECT_FALSE(worker->IsRunning());
    worker->SetEnabled(true);
    EXPECT_TRUE(worker->IsCancelled()); // restored

    // Switching off inside a running operation leaves it running and counting.
    worker->Start(100);
    worker->SetEnabled(false);
    // While the reporter is disabled, the nested BeginLocal/End and the Finish are all ignored, so
    // the operation with total 100 outlives them.
    worker->BeginLocal(50);
    worker->End();
    worker->Finish();
    worker->Update(3);
    EXPECT_TRUE(worker->IsRunning());
    EXPECT_EQ(worker->GetPosition(), 3);
    EXPECT_EQ(worker->GetTotal(), 100);
    worker->SetEnabled(true);
    // One End now closes the operation that was started before disabling.
    worker->End();
    EXPECT_FALSE(worker->IsRunning());
}

TEST_F(ProgressTest, GuiOperationDisablesTheActiveWindowAndShowsTheWaitCursor)
{
    ScopedWindow w;
    QObject dialog;
    w.window.activeWindow = &dialog;

    // Begin on the GUI thread disables the active dialog and shows the wait cursor.
    gui->Begin(100);
    EXPECT_TRUE(IsWaitCursorShown());
    EXPECT_EQ(gui->CancelButton, 0); // Escape, not a button, on the GUI thread
    ASSERT_EQ(w.window.disabled.size(), 1);
    gui->Begin(10); // nested: nothing disabled twice
    EXPECT_EQ(w.window.disabled.size(), 1);
    gui->End(true);
    gui->End(true);
    EXPECT_TRUE(w.window.disabled.isEmpty());
    // The dialog was still visible, so it is re-enabled and the current file is not focused.
    EXPECT_EQ(w.window.focusCurrentCalls, 0);
    EXPECT_FALSE(IsWaitCursorShown());

    // A dialog closed meanwhile stays as it is; the current file gets the focus.
    gui->Begin(100);
    w.window.activeStillVisible = false;
    gui->End(true);
    EXPECT_EQ(w.window.focusCurrentCalls, 1);
    // DisabledWindow is cleared even though the closed dialog was left as it was.
    EXPECT_FALSE(gui->DisabledWindow);

    // Without a wait cursor asked for, none is shown; no focus unless asked.
    w.window.activeWindow = nullptr;
    gui->Begin(100, true, false);
    EXPECT_FALSE(IsWaitCursorShown());
    gui->End(false);
    EXPECT_EQ(w.window.focusCurrentCalls, 1);

    // Worker reporters never touch windows or the cursor, and neither does
    // the GUI reporter when a thread without its own reporter drives it.
    w.window.activeWindow = &dialog;
    w.window.disabled.clear();
    worker->Start(100);
    EXPECT_TRUE(w.window.disabled.isEmpty());
    EXPECT_FALSE(IsWaitCursorShown());
    worker->Finish(true);
    // On a thread with no registered reporter, RProgress::Begin hands back the GUI reporter, but
    // it leaves the window and cursor untouched.
    std::thread t([&] {
        RProgress *p = RProgress::Begin(100);
        EXPECT_EQ(p, gui);
        p->End(true);
    });
    t.join();
    EXPECT_TRUE(w.window.disabled.isEmpty());
    EXPECT_FALSE(IsWaitCursorShown());
    EXPECT_EQ(w.window.focusCurrentCalls, 1);
}

TEST_F(ProgressTest, SuspendTakesAwayEscapeAndTheWaitCursor)
{
    gui->Begin(100);
    ASSERT_TRUE(IsWaitCursorShown());
    // Two Suspends need two Resumes before the cursor and the permission to cancel come back.
    gui->Suspend();
    gui->Suspend();
    EXPECT_FALSE(IsWaitCursorShown());
    // While suspended, CancelGui does not cancel and returns false.
    EXPECT_FALSE(RProgress::CancelGui());
    gui->Resume();
    EXPECT_FALSE(IsWaitCursorShown());
    EXPECT_EQ(gui->CancelAllowed, 0);
    gui->Resume();
    EXPECT_TRUE(IsWaitCursorShown());
    EXPECT_EQ(gui->CancelAllowed, 1);
    gui->Resume(); // without Suspend: the saved values again
    EXPECT_EQ(gui->CancelAllowed, 1);
    EXPECT_EQ(gui->SuspendCount, 0);
    // Running and cancellable again, CancelGui now returns true.
    EXPECT_TRUE(RProgress::CancelGui());
    gui->End();
    EXPECT_FALSE(IsWaitCursorShown());
}

TEST_F(ProgressTest, EscapeCancelsOnlyARunningGuiOperation)
{
    // The filter calls CancelGui for Escape key presses the application sees; sendEvent to any
    // object passes through an application-wide filter.
    auto *filter = REscapeFilter::InstallOnApplication([] { RProgress::CancelGui(); });
    ASSERT_NE(filter, nullptr);
    QObject target;
    auto press = [&](int key) {
        QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &ev);
    };

    press(Qt::Key_Escape); // idle
    EXPECT_FALSE(gui->IsCancelled());

    gui->Begin(100, true, false);
    press(Qt::Key_A);
    EXPECT_FALSE(gui->IsCancelled());
    // With cancelling disallowed, Escape has no effect; once it is allowed again, the same key
    // cancels.
    gui->SetCancelAllowed(false);
    press(Qt::Key_Escape);
    EXPECT_FALSE(gui->IsCancelled());
    gui->SetCancelAllowed(true);
    press(Qt::Key_Escape);
    EXPECT_TRUE(gui->IsCancelled());
    EXPECT_TRUE(gui->PollCancel());
    gui->End();
    // The cancelled GUI operation reports once, when it ends.
    EXPECT_EQ(Cancelled().size(), 1);
    delete filter;
}

TEST_F(ProgressTest, EachThreadFindsItsOwnReporter)
{
    // On the main thread the lookup yields the GUI reporter.
    EXPECT_EQ(RProgress::GetForThread(), gui);
    RProgress *seen = nullptr, *seenAfter = nullptr, *seenOther = nullptr, *seenGone = nullptr;
    std::thread t([&] {
        QThread *self = QThread::currentThread();
        // The registration maps this QThread to worker until it is unregistered; afterwards the
        // lookup falls back to the GUI reporter.
        RProgress::RegisterThread(self, worker);
        seen = RProgress::GetForThread();
        RProgress::UnregisterThread(self);
        seenAfter = RProgress::GetForThread();

        // A destroyed reporter is never handed out again.
        auto *temp = new RProgress(false);
        RProgress::RegisterThread(self, temp);
        delete temp;
        seenGone = RProgress::GetForThread();
    });
    t.join();
    std::thread u([&] { seenOther = RProgress::GetForThread(); });
    u.join();
    EXPECT_EQ(seen, worker);
    EXPECT_EQ(seenAfter, gui);
    EXPECT_EQ(seenGone, gui);
    EXPECT_EQ(seenOther, gui);

    RProgress::CreateAll(); // a second call keeps the same reporters
    EXPECT_EQ(RProgress::GetGui(), gui);
    // Only the GUI reporter is flagged GuiThread. The compile, highlight and both symbols
    // reporters are not, and each symbols index has its own reporter.
    EXPECT_EQ(RProgress::GetGui()->GuiThread, 1);
    for (RProgress *p : {RProgress::GetCompile(), RProgress::GetHighlight(),
                         RProgress::GetSymbols(1), RProgress::GetSymbols(2)})
        EXPECT_EQ(p->GuiThread, 0);
    EXPECT_NE(RProgress::GetSymbols(1), RProgress::GetSymbols(2));
}

TEST_F(ProgressTest, WorkerStopsWhenCancelledFromAnotherThread)
{
    ScopedWindow w;
    std::atomic<bool> started{false};
    int result = 0;
    std::thread t([&] {
        // Open-ended operation on the worker reporter from another thread; the loop's only exit is
        // a set CancelReason.
        RProgress *p = worker->BeginLocal(-1);
        started = true;
        for (;;) {
            p->Update(1);
            if (p->CancelReason) {
                result = -90;
                break;
            }
            std::this_thread::yield();
        }
        p->End();
    });
    ASSERT_TRUE(SpinUntil([&] { return started.load(); }));
    // Checked once the operation runs: the worker exposes a cancel button, and the combined bar
    // state carries it.
    EXPECT_EQ(worker->CancelButton, 1); // workers get the status bar's button
    RProgress *list[] = {worker};
    EXPECT_TRUE(RProgress::CombineBarState(list, 1).CancelButton);
    // Cancel from the test thread sets CancelReason and ends the loop. The loop stores -90, which
    // the check below expects to equal R_CANCELLED.
    worker->Cancel();
    t.join();
    EXPECT_EQ(result, R_CANCELLED);
    // The worker's "Cancelled." reaches the GUI thread as a queued message.
    EXPECT_TRUE(
        SpinUntil([&] { return w.window.Status().contains(QStringLiteral("M:Cancelled.")); }));
}

TEST_F(ProgressTest, CombinedBarAveragesRunningReporters)
{
    RProgress a(false), b(false), c(false);
    a.Start(200);
    a.Update(100); // 50
    b.Start(10);
    b.Update(10); // 100, capped at 96
    c.Start(-1);  // open-ended: not averaged
    c.BarShown = 1;
    RProgress *list[] = {&a, &b, &c, nullptr};
    RProgress::BarState s = RProgress::CombineBarState(list, 4);
    EXPECT_TRUE(s.Shown);
    // a is at 100/200 = 50% and b is capped at 96. c is open-ended and marked shown by hand, so it
    // is left out of the average: (50 + 96) / 2 = 73. The nullptr entry is skipped.
    EXPECT_EQ(s.Percent, 73);
    a.Finish();
    b.Finish();
    c.Finish();
    // With none running, the combined state is hidden, with no cancel button and 0%.
    s = RProgress::CombineBarState(list, 4);
    EXPECT_FALSE(s.Shown);
    EXPECT_FALSE(s.CancelButton);
    EXPECT_EQ(s.Percent, 0);
}

} // namespace
