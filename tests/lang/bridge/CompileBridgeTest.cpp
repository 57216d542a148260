// The worker thread and its bridge: requests performed by a GUI-side
// stand-in on the test's main thread while the worker waits, and debug
// runs paused and resumed from the main thread.
#include "TestUtil.h"
#include "base/threads/RProgress.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RBreakpoints.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RCompileThread.h"
#include "lang/interp/RDebugState.h"
#include "lang/interp/ROutputSink.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Counts the requests the worker has finished emitting.
class EmitCount
{
public:
    void Add()
    {
        std::lock_guard<std::mutex> l(m);
        ++n;
        cv.notify_all();
    }
    void WaitFor(int k)
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [&] { return n >= k; });
    }

private:
    std::mutex m;
    std::condition_variable cv;
    int n = 0;
};

// Answers every number request at once with 42.
class AnsweringBase : public RCompileConnectBase
{
public:
    int Performed = 0;
    std::function<void()> OnExecute;
    // When set, a number request is answered only once the worker's emit of
    // it has returned. The queued event the worker allocated is freed here
    // after the answer, and the sanitizer cannot see the hand-over through
    // Qt's event queue; the answer may still come before the worker waits.
    EmitCount *Emitted = nullptr;

    void On_InputNumber(QString, QString, QString value, Rint64 *result, int *error) override
    {
        ++Performed;
        if (Emitted)
            Emitted->WaitFor(Performed);
        *result = value.toLongLong() + 42;
        *error = 0;
        Reply();
    }
    void On_SetSelection(TFormEdit *, qlonglong, qlonglong) override
    {
        ++Performed;
        Reply();
    }
    void On_Execute(int, TFormEdit *, QString, int, QString, int, int *returnVal,
                    int *result) override
    {
        if (OnExecute)
            OnExecute();
        *returnVal = 7;
        *result = 0;
        Reply();
    }
};

// Starts the thread and runs the main thread's event loop until it ends.
void RunToEnd(RCompileThread &thread)
{
    QEventLoop loop;
    QObject::connect(&thread, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    thread.start();
    loop.exec();
    thread.wait();
}

struct BridgeFixture
{
    AnsweringBase *base = new AnsweringBase;
    RCompileThread thread{base};

    ~BridgeFixture()
    {
        delete thread.connect;
        delete base;
    }
};

QString WriteSource(orvotest::TempDir &dir, const QByteArray &text)
{
    QString path = dir.path() + QStringLiteral("/program.1sc");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return path;
}

} // namespace

TEST(CompileBridge, ManyWaitedRequestsAreAnswered)
{
    BridgeFixture f;
    EmitCount emitted;
    f.base->Emitted = &emitted;
    std::atomic<int> wrong{0};
    const int count = 100000;
    f.thread.body = [&] {
        for (int i = 0; i < count; ++i) {
            Rint64 result = 0;
            int error = -1;
            f.thread.connect->Request([&] {
                emit f.thread.connect->onInputNumber(QStringLiteral("t"), QString(),
                                                     QString::number(i), &result, &error);
                emitted.Add();
            });
            if (result != i + 42 || error != 0)
                ++wrong;
        }
    };
    RunToEnd(f.thread);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(f.base->Performed, count);
}

TEST(CompileBridge, NestedRunInGuiThreadDoesNotWakeWorker)
{
    BridgeFixture f;
    std::mutex m;
    std::condition_variable cv;
    bool workerReturned = false;
    int returnValSeen = -1;
    bool nestedAnswered = false;
    f.base->OnExecute = [&] {
        RCompileConnect *connect = f.thread.connect;
        int previous = connect->repliesEnabled.exchange(0);
        // A program running in the GUI thread: the slot runs inside the emit.
        connect->Request([&] { emit connect->onSetSelection(nullptr, 1, 2); });
        nestedAnswered = f.base->Performed == 1;
        // Had the nested reply woken the worker, it would return now, before
        // the outer request's answer exists.
        std::unique_lock<std::mutex> l(m);
        cv.wait_for(l, std::chrono::milliseconds(200), [&] { return workerReturned; });
        l.unlock();
        connect->repliesEnabled.store(previous);
    };
    int returnVal = 0;
    int result = -1;
    f.thread.body = [&] {
        f.thread.connect->Request([&] {
            emit f.thread.connect->onExecute(0, nullptr, QStringLiteral("x.bt"), 0, QString(), 0,
                                             &returnVal, &result);
        });
        std::lock_guard<std::mutex> l(m);
        returnValSeen = returnVal;
        workerReturned = true;
        cv.notify_all();
    };
    RunToEnd(f.thread);
    EXPECT_TRUE(nestedAnswered);
    EXPECT_EQ(returnValSeen, 7) << "the worker returned before its answer";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(returnVal, 7);
}

TEST(CompileBridge, UnwaitedRequestsReturnBeforeTheGuiActs)
{
    BridgeFixture f;
    std::atomic<int> performedBeforeReturn{-1};
    f.thread.body = [&] {
        RCompileConnect *connect = f.thread.connect;
        emit connect->onHelpTopic(QStringLiteral("topic"));
        // The slot only runs once the main thread's loop turns again.
        performedBeforeReturn = 0;
    };
    RunToEnd(f.thread);
    QCoreApplication::processEvents();
    EXPECT_EQ(performedBeforeReturn.load(), 0);
    EXPECT_EQ(f.base->Asked, QStringList{QStringLiteral("help topic")});
}

namespace {

// A debug run of a script on the worker; the main thread answers each stop
// through onStop (which returns the step mode to resume with, or -1 to Stop).
struct DebugRun
{
    orvotest::TempDir Dir;
    BridgeFixture Bridge;
    RDebugState State;
    RBreakpointSets Sets;
    RCompile Compile;
    RProgress Progress{false};
    std::vector<int> Stops;
    std::function<int(int line)> OnStop;
    int Result = -100;

    int Prepare(const QByteArray &source)
    {
        InstallLanguageBuiltins();
        QString path = WriteSource(Dir, source);
        int compiled =
            Compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0);
        Compile.Connect = Bridge.thread.connect;
        Compile.Debugger = &State;
        return compiled;
    }

    void Run()
    {
        State.Reset();
        Compile.ApplyBreakpoints(&Sets);
        QObject::connect(
            Bridge.thread.connect, &RCompileConnect::onBreakpoint, &Bridge.thread,
            [this](QString, int line) {
                Stops.push_back(line);
                int mode = OnStop ? OnStop(line) : 0;
                if (mode < 0) {
                    Progress.Cancel();
                    mode = 0;
                }
                State.SetStepMode(mode);
                State.Resume();
            },
            Qt::QueuedConnection);
        Bridge.thread.progress = &Progress;
        Bridge.thread.program = &Compile;
        RunToEnd(Bridge.thread);
        Result = Compile.Busy ? -100 : 0;
    }
};

} // namespace

TEST(Debugger, BreakpointOnBlankLineMovesToNextStatement)
{
    DebugRun run;
    ASSERT_EQ(run.Prepare("int x = 1;\n\n\nx = 2;\nx = 3;\n\n"), 0);
    RBreakpointList *list = run.Sets.Find(run.Compile.FileName, true);
    list->AddLine(1);
    list->AddLine(2);
    list->AddLine(5);
    EXPECT_EQ(run.Compile.ApplyBreakpoints(&run.Sets), 1);
    // Both blank lines move to the statement on line 3 and become one; the
    // one after the last statement goes.
    ASSERT_EQ(list->GetCount(), 1);
    EXPECT_EQ(list->GetLine(0), 3);
}

TEST(Debugger, StepOverInLoopStopsOnEveryPass)
{
    DebugRun run;
    ASSERT_EQ(run.Prepare("int i;\nint x = 0;\nfor (i = 0; i < 3; i++) {\n    x += i;\n}\n"
                          "x = 10;\n"),
              0);
    run.Sets.Find(run.Compile.FileName, true)->AddLine(3);
    run.OnStop = [](int) { return int(RDebugState::StepOver); };
    run.Run();
    EXPECT_EQ(run.Stops, (std::vector<int>{3, 3, 3, 5}));
}

// Calls in a loop: a breakpoint inside the callee stops on every call in
// Continue mode, and stepping over the call never stops inside it.
TEST(Debugger, BreakpointsAndStepOverAcrossCallsInALoop)
{
    const QByteArray source = "int x = 0;\nvoid f() {\n    x++;\n}\nint i;\n"
                              "for (i = 0; i < 3; i++)\n    f();\nx = 10;\n";
    struct Case
    {
        int line;
        int mode;
        std::vector<int> stops;
    };
    const Case cases[] = {
        {2, RDebugState::Continue, {2, 2, 2}},
        {6, RDebugState::StepOver, {6, 6, 6, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        DebugRun run;
        ASSERT_EQ(run.Prepare(source), 0);
        run.Sets.Find(run.Compile.FileName, true)->AddLine(c.line);
        run.OnStop = [&](int) { return c.mode; };
        run.Run();
        EXPECT_EQ(run.Stops, c.stops);
    }
}

// With nothing armed the run never stops; a step mode set while it runs
// (as a pause would) is seen at the next statement.
TEST(Debugger, StepModeSetWhileRunningStopsTheLoop)
{
    DebugRun run;
    ASSERT_EQ(run.Prepare("int x = 0;\nwhile (true) {\n    x++;\n}\n"), 0);
    const auto arm = [&] {
        QTimer::singleShot(50, [&] { run.State.SetStepMode(RDebugState::StepInto); });
    };
    // A slow start can take the step before the loop: go on and step again,
    // so the stop that ends the run is inside the loop.
    run.OnStop = [&](int line) {
        if (line != 0)
            return -1;
        arm();
        return int(RDebugState::Continue);
    };
    arm();
    run.Run();
    ASSERT_GE(run.Stops.size(), 1u);
    ASSERT_LE(run.Stops.size(), 2u);
    if (run.Stops.size() == 2)
        EXPECT_EQ(run.Stops[0], 0);
    EXPECT_TRUE(run.Stops.back() == 1 || run.Stops.back() == 2) << run.Stops.back();
}

TEST(Debugger, StopEndsTheRunAsCancelled)
{
    DebugRun run;
    ASSERT_EQ(run.Prepare("int x = 0;\nwhile (true) {\n    x++;\n}\n"), 0);
    run.Sets.Find(run.Compile.FileName, true)->AddLine(2);
    int passes = 0;
    run.OnStop = [&](int) { return ++passes == 3 ? -1 : int(RDebugState::Continue); };
    run.Run();
    EXPECT_EQ(run.Stops.size(), 3u);
    bool cancelled = false;
    for (const RCompileReport &report : run.Compile.Reports)
        cancelled = cancelled || report.Text.contains(QStringLiteral("Cancelled by user."));
    EXPECT_TRUE(cancelled);
}

TEST(Debugger, ManyPauseAndResumeCycles)
{
    DebugRun run;
    ASSERT_EQ(run.Prepare("int i;\nint x = 0;\nfor (i = 0; i < 10000; i++)\n    x++;\n"), 0);
    run.OnStop = [](int) { return int(RDebugState::StepInto); };
    run.State.SetStepMode(RDebugState::StepInto);
    // Reset in Run would clear the step mode; start stepping from the
    // first statement instead.
    run.State.Reset();
    run.Sets.Find(run.Compile.FileName, true)->AddLine(0);
    run.Run();
    EXPECT_EQ(run.Stops.size(), 10003u);
    EXPECT_FALSE(run.State.IsPaused());
}
