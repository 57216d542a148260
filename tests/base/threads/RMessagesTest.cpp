/*
 * Tests the message layer. Boxes and status texts requested from a worker thread are shown on the
 * GUI thread, and a worker asking for a box blocks until that thread answers. A main window that
 * goes away releases a blocked worker with -1. No-warnings mode and the headless recorder answer
 * boxes themselves and adjust the process exit code for errors. The fixture resets process state
 * before and after each test, and also clears the progress clock, so modes and exit codes do not
 * carry over between tests.
 */
#include "ThreadsTestSupport.h"
#include "HeadlessRecorder.h"

#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace threadstest;

namespace {

class MessagesTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetProcessState(); }
    void TearDown() override
    {
        ResetProcessState();
        RProgress::SetClock(nullptr);
    }
};

TEST_F(MessagesTest, WorkerBoxBlocksUntilTheGuiAnswers)
{
    ScopedWindow w;
    std::atomic<bool> workerPastBox{false};
    std::atomic<bool> pastDuringBox{true};
    bool firstBox = true;
    w.window.answer = 0;
    // The hook runs on the GUI thread while the box is open. It records whether the worker had
    // already passed the box, and the answer is set only then.
    w.window.whileBoxOpen = [&] {
        if (!firstBox)
            return;
        firstBox = false;
        pastDuringBox = workerPastBox.load();
        // The answer exists only from here on: a worker that ran ahead of the
        // GUI could not have returned it.
        w.window.answer = 0x1005;
    };
    int result = 0;
    QThread *workerThread = nullptr;
    EXPECT_TRUE(RunOnWorker([&] {
        workerThread = QThread::currentThread();
        EXPECT_FALSE(IsGuiThread());
        result = ShowMessageBox(4, QStringLiteral("Replace?"),
                                RMessageButton(QStringLiteral("&Yes"), 0x1005),
                                RMessageButton(QStringLiteral("&No"), 6));
        workerPastBox = true;
        ShowError(QStringLiteral("disk full"));
        ShowInfo(QStringLiteral("done"));
    }));
    EXPECT_EQ(result, 0x1005);
    EXPECT_FALSE(pastDuringBox.load());
    const auto boxes = w.window.Boxes();
    ASSERT_EQ(boxes.size(), 3);
    // Every box was shown on the test's own thread, even though the worker asked for it.
    for (const auto &b : boxes)
        EXPECT_EQ(b.Thread, QThread::currentThread());
    EXPECT_EQ(boxes[0].Icon, 4);
    EXPECT_EQ(boxes[1].Text, QStringLiteral("Error: disk full"));
    EXPECT_EQ(boxes[1].Icon, 3);
    // An error box carries a single OK button valued 0, followed by an entry valued -1.
    EXPECT_EQ(boxes[1].Buttons[0].Caption, QStringLiteral("&OK"));
    EXPECT_EQ(boxes[1].Buttons[0].Value, 0);
    EXPECT_EQ(boxes[1].Buttons[1].Value, -1);
    EXPECT_EQ(boxes[2].Text, QStringLiteral("done"));
    EXPECT_EQ(boxes[2].Icon, 1);
    // The exit code stays 0 because the boxes were actually shown.
    EXPECT_EQ(GetExitCode(), 0); // boxes shown: no silent error code
    EXPECT_NE(workerThread, nullptr);
}

TEST_F(MessagesTest, ClosingTheMainWindowReleasesABlockedWorker)
{
    // The window lives on the heap so it can be destroyed while the worker is still blocked.
    auto *w = new ScopedWindow;
    std::atomic<bool> returned{false};
    int result = 5;
    std::thread t([&] {
        result = ShowMessageBox(4, QStringLiteral("?"), RMessageButton("&Yes", 0),
                                RMessageButton("&No", 1));
        returned = true;
    });
    // The GUI thread does not run its loop: the box stays queued.
    while (RUiHooks::PendingGuiCalls() == 0)
        std::this_thread::yield();
    EXPECT_FALSE(returned.load());
    // Destroying the window makes the worker's box return -1 and drains the pending call.
    delete w; // uninstalls
    t.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(RUiHooks::PendingGuiCalls(), 0);
    QCoreApplication::processEvents(); // the stale wake-up finds nothing to do
}

TEST_F(MessagesTest, WorkerStatusTextsArriveInOrderWithoutBlocking)
{
    ScopedWindow w;
    QString workerText = QStringLiteral("unset");
    bool workerWarning = true;
    EXPECT_TRUE(RunOnWorker([&] {
        ShowStatusMessage(QStringLiteral("one"));
        ShowStatusWarning(QStringLiteral("two"), 500, 1);
        ShowStatusOverride(QStringLiteral("three"));
        ReplaceStatusMessage(QStringLiteral("four"), 1);
        ClearStatusMessage();
        workerText = GetStatusMessageText();
        workerWarning = IsStatusWarningShown();
    }));
    // Nothing ran while the worker was going: only the event loop delivers.
    EXPECT_TRUE(workerText.isEmpty());
    EXPECT_FALSE(workerWarning);
    // SpinUntil runs the event loop until all five calls arrive. The letter prefixes record each
    // kind in the order sent, and the final queries return what the window reports.
    ASSERT_TRUE(SpinUntil([&] { return w.window.Status().size() == 5; }));
    EXPECT_EQ(w.window.Status(), QStringList({"M:one", "W:two", "O:three", "R:four", "C:"}));
    EXPECT_EQ(GetStatusMessageText(), QStringLiteral("shown"));
    EXPECT_TRUE(IsStatusWarningShown());
}

TEST_F(MessagesTest, NoWarningsAnswersWithTheEscapeButton)
{
    ScopedWindow w;
    SetNoWarningsMode(true);
    const RMessageButton none;
    const struct
    {
        RMessageButton b1, b2, b3, b4;
        int expected;
    } cases[] = {
        {{"&Yes", 0}, {"&No", 1}, none, none, 1},
        {{"&OK", 0}, none, none, none, 0},
        {none, {"&Save", 0x1000}, {"&Discard", 0}, none, 0x1000},
        {{"A", 5}, {"B", 6}, {"C", 0x1001}, {"D", 1}, 1},
        {none, none, none, none, -1},
    };
    // Each button set yields a fixed answer and no box appears. A set with no buttons gives -1.
    for (const auto &c : cases)
        EXPECT_EQ(ShowMessageBox(4, QStringLiteral("?"), c.b1, c.b2, c.b3, c.b4), c.expected);
    EXPECT_TRUE(w.window.Boxes().isEmpty());

    // A warning leaves the exit code alone. The first error sets -100, and a code that is already
    // nonzero is kept.
    ShowWarning(QStringLiteral("w"));
    EXPECT_EQ(GetExitCode(), 0);
    ShowError(QStringLiteral("first"));
    EXPECT_EQ(GetExitCode(), -100);
    SetExitCode(7);
    ShowError(QStringLiteral("second"));
    EXPECT_EQ(GetExitCode(), 7); // a code set before stays
    EXPECT_TRUE(w.window.Boxes().isEmpty());

    // From a worker too, and the worker still gets its answer.
    SetExitCode(0);
    int r = -5;
    EXPECT_TRUE(RunOnWorker([&] {
        ShowError(QStringLiteral("worker"));
        r = ShowMessageBox(4, QStringLiteral("?"), RMessageButton("&Yes", 0),
                           RMessageButton("&No", 1));
    }));
    // The worker gets the same automatic answer and error exit code as the GUI thread.
    EXPECT_EQ(r, 1);
    EXPECT_EQ(GetExitCode(), -100);
}

TEST_F(MessagesTest, HeadlessAnswersLikeNoWarningsAndRecords)
{
    RRecordingUi *h = orvotest::Recorder();
    EXPECT_FALSE(RUiHooks::HasMainWindow());
    int r = -5;
    EXPECT_TRUE(RunOnWorker([&] {
        // With no main window, each thread handles boxes itself and the recorder captures them.
        EXPECT_TRUE(IsGuiThread()); // no main window: every thread acts itself
        r = ShowMessageBox(4, QStringLiteral("Reset?"), RMessageButton("&Reset", 0),
                           RMessageButton("&Continue", 1), RMessageButton(), RMessageButton(),
                           QStringLiteral("Title"));
        ShowError(QStringLiteral("bad"));
        ShowStatusMessage(QStringLiteral("status"), 1);
    }));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(GetExitCode(), -100);
    const auto boxes = h->Boxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].Title, QStringLiteral("Title"));
    EXPECT_EQ(boxes[0].Answer, 1);
    EXPECT_EQ(boxes[1].Text, QStringLiteral("Error: bad"));
    EXPECT_EQ(boxes[1].Answer, 0);
    EXPECT_EQ(h->StatusTexts(), QStringList{QStringLiteral("status")});
    // The status text reaches the recorder but is not returned by the status query.
    EXPECT_TRUE(GetStatusMessageText().isEmpty());

    ShowFatalError(QStringLiteral("gone"));
    EXPECT_EQ(h->Boxes().last().Text, QStringLiteral("Fatal Error: gone"));
    // A fatal error records its box and then asks to exit with -1.
    EXPECT_EQ(h->ExitRequests(), QList<int>{-1});
}

TEST_F(MessagesTest, BoxDuringAnOperationLiftsTheWaitCursorAndEscape)
{
    ScopedWindow w;
    RProgress *gui = RProgress::GetGui();
    // Begin shows the wait cursor and allows cancelling. While a box is open, both are lifted, so
    // Escape in the box cannot cancel the operation. Afterwards both are restored.
    gui->Begin(100);
    ASSERT_TRUE(IsWaitCursorShown());
    ASSERT_EQ(gui->CancelAllowed, 1);
    bool cancelledInBox = true;
    w.window.whileBoxOpen = [&] { cancelledInBox = RProgress::CancelGui(); };
    ShowWarning(QStringLiteral("careful"));
    const auto boxes = w.window.Boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_FALSE(boxes[0].CursorShown);
    EXPECT_EQ(boxes[0].GuiCancelAllowed, 0);
    EXPECT_FALSE(cancelledInBox);
    EXPECT_FALSE(gui->IsCancelled());
    EXPECT_TRUE(IsWaitCursorShown());
    EXPECT_EQ(gui->CancelAllowed, 1);
    gui->End();
    EXPECT_FALSE(IsWaitCursorShown());

    // Fatal errors end the event loop with -1 after the box.
    ShowFatalError(QStringLiteral("x"));
    EXPECT_EQ(w.window.exits, QList<int>{-1});
}

TEST_F(MessagesTest, WaitCursorIsInstalledOnce)
{
    RRecordingUi *h = orvotest::Recorder();
    // Repeated calls install and remove the cursor only once each, as the counters show.
    SetWaitCursor();
    SetWaitCursor();
    EXPECT_TRUE(IsWaitCursorShown());
    RestoreWaitCursor();
    RestoreWaitCursor();
    EXPECT_FALSE(IsWaitCursorShown());
    EXPECT_EQ(h->WaitCursorOnCount(), 1);
    EXPECT_EQ(h->WaitCursorOffCount(), 1);
}

} // namespace
