// An error offered for debugging through the bridge: when the window's side
// asks to debug, the run stops at the error line before it ends.
#include "TestUtil.h"
#include "base/threads/RProgress.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RCompileThread.h"
#include "lang/interp/RDebugState.h"
#include <QEventLoop>
#include <QFile>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Stands in for the window's side of the bridge: each error-line request that carries a debug
// out-pointer counts as one offer and is answered from ChooseDebug, and Reply is called only when
// the cancelled argument is zero.
class DebugChoosingBase : public RCompileConnectBase
{
public:
    bool ChooseDebug = false;
    int Offers = 0;

    void On_ShowErrorLine(int, int, QString, int cancelled, int, int, int, int, int *debug,
                          int) override
    {
        if (debug) {
            ++Offers;
            *debug = ChooseDebug ? 1 : 0;
        }
        if (!cancelled)
            Reply();
    }
};

// Owns everything one debug run needs; the bridge objects are heap-allocated and deleted by the
// destructor, connect before Base.
struct DebugOnErrorRun
{
    orvotest::TempDir Dir;
    DebugChoosingBase *Base = new DebugChoosingBase;
    RCompileThread Thread{Base};
    RDebugState State;
    RCompile Compile;
    RProgress Progress{false};
    std::vector<int> Stops;

    ~DebugOnErrorRun()
    {
        delete Thread.connect;
        delete Base;
    }

    void Run(const QByteArray &source)
    {
        InstallLanguageBuiltins();
        QString path = Dir.path() + QStringLiteral("/error.1sc");
        QFile file(path);
        // An ASSERT here returns only from Run, so on failure the thread is never started.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(source);
        file.close();
        ASSERT_EQ(
            Compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0),
            0);
        Compile.Connect = Thread.connect;
        Compile.Debugger = &State;
        // Reset clears any step mode, so no stepping is armed when the run starts.
        State.Reset();
        // Queued to the thread object, this slot runs on the main thread inside loop.exec; each
        // stop is recorded, then the run resumes in Continue mode and goes on to the error.
        QObject::connect(
            Thread.connect, &RCompileConnect::onBreakpoint, &Thread,
            [this](QString, int line) {
                Stops.push_back(line);
                State.SetStepMode(RDebugState::Continue);
                State.Resume();
            },
            Qt::QueuedConnection);
        Thread.progress = &Progress;
        Thread.program = &Compile;
        QEventLoop loop;
        QObject::connect(&Thread, &QThread::finished, &loop, &QEventLoop::quit,
                         Qt::QueuedConnection);
        Thread.start();
        loop.exec();
        Thread.wait();
    }

    // Line of the first Error report, or -1 when no report is an error.
    int ErrorLine() const
    {
        for (const RCompileReport &report : Compile.Reports)
            if (report.ReportKind == RCompileReport::Error)
                return report.Line;
        return -1;
    }
};

// The a[5] read on the fourth line is the error: stops give it as 3 and the error report as 4, the
// same statement counted from zero and from one.
const char *const DebugOnErrorSource = "int x = 0;\nint a[2];\nx = 1;\nx = a[5];\nx = 2;\n";

} // namespace

TEST(DebugOnError, ChosenDebugStopsAtTheErrorLine)
{
    DebugOnErrorRun run;
    run.Base->ChooseDebug = true;
    run.Run(DebugOnErrorSource);
    // One offer, accepted: the run stops once at the error statement and BreakLine records it.
    EXPECT_EQ(run.Base->Offers, 1);
    EXPECT_EQ(run.Stops, std::vector<int>{3});
    EXPECT_EQ(run.Compile.BreakLine, 3);
    EXPECT_FALSE(run.State.IsPaused());
    // The error still ends the run once it resumes.
    EXPECT_EQ(run.ErrorLine(), 4);
}

TEST(DebugOnError, DeclinedDebugEndsTheRunWithoutStopping)
{
    DebugOnErrorRun run;
    // ChooseDebug stays false, so the single offer is declined.
    run.Run(DebugOnErrorSource);
    EXPECT_EQ(run.Base->Offers, 1);
    EXPECT_TRUE(run.Stops.empty());
    EXPECT_EQ(run.ErrorLine(), 4);
}
