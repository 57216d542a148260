#pragma once
// The main window running a template or script under the debugger: waits
// for a stop the window has taken in and for the end of the run, and a
// paused run is stopped before the window goes.
#include "FileTestSupport.h"

#include "lang/interp/RCompileThread.h"
#include "lang/interp/RDebugState.h"
#include "results/TFormCallStack.h"

namespace mwtest {

class DebugWindowTest : public MainWindowTest
{
protected:
    void TearDown() override
    {
        if (w && w->DebugState() && w->DebugState()->IsPaused())
            w->StopDebugging();
        MainWindowTest::TearDown();
    }
    // Paused, with the call stack showing the paused program.
    bool WaitForPause()
    {
        return QTest::qWaitFor(
            [&] {
                return w->DebugState()->IsPaused() && TFormCallStack::Instance()->Program() != nullptr;
            },
            20000);
    }
    // Paused on the 0-based line.
    bool WaitForStop(int line) { return WaitForPause() && w->DebugState()->GetLine() == line; }
    void WaitForEnd()
    {
        RCompileThread *thread = w->EnsureRunThread();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return !thread->isRunning() && w->RunQueueCount() == 0; }, 20000));
        QCoreApplication::processEvents();
    }
};

} // namespace mwtest
