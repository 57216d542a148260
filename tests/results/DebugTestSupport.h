#pragma once
// A script paused by the debugger in its own worker thread, for the panels
// that read a paused program on the GUI thread.
#include "TestUtil.h"
#include "base/threads/RProgress.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RBreakpoints.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RCompileThread.h"
#include "lang/interp/RDebugState.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <initializer_list>

namespace debugtest {

// Lines 0-based. Line 2 runs with the call depth 2: Twice(3) calls Add(3, 3).
inline const char *const kCallsScript = "int g = 5;\n"                   // 0
                                        "int Add(int a, int b) {\n"      // 1
                                        "    int r = a + b;\n"           // 2
                                        "    return r;\n"                // 3
                                        "}\n"                            // 4
                                        "int Twice(int x) {\n"           // 5
                                        "    return Add(x, x);\n"        // 6
                                        "}\n"                            // 7
                                        "int arr[3] = {7, 8, 9};\n"      // 8
                                        "int k = Twice(3);\n"            // 9
                                        "g = k;\n";                      // 10

struct PausedRun
{
    orvotest::TempDir dir;
    RCompileConnectBase *base = new RCompileConnectBase;
    RCompileThread thread{base};
    RDebugState state;
    RCompile program;
    RProgress progress{false};
    RBreakpointSets breakpoints;
    QString path;

    ~PausedRun()
    {
        Finish();
        delete thread.connect;
        delete base;
    }

    // Compiles the script with breakpoints at the lines and runs it up to
    // the first stop; false when it never stopped.
    bool Start(const QByteArray &source, std::initializer_list<int> lines)
    {
        InstallLanguageBuiltins();
        path = dir.file(QStringLiteral("prog.1sc"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(source);
        file.close();
        if (program.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false,
                            0) != 0) {
            for (const RCompileReport &report : program.Reports)
                ADD_FAILURE() << report.Text.toStdString();
            return false;
        }
        RBreakpointList *list = breakpoints.Find(path, true);
        for (int line : lines)
            list->AddLine(line);
        program.ApplyBreakpoints(&breakpoints);
        program.Connect = thread.connect;
        program.Debugger = &state;
        state.Reset();
        thread.progress = &progress;
        thread.program = &program;
        thread.start();
        const bool stopped =
            QTest::qWaitFor([this] { return state.IsPaused() || thread.isFinished(); }, 20000) &&
            state.IsPaused();
        if (!stopped)
            for (const RCompileReport &report : program.Reports)
                ADD_FAILURE() << report.Text.toStdString();
        return stopped;
    }

    // Continues and waits for the next stop or the end; true at a stop.
    bool Continue(int mode = RDebugState::Continue)
    {
        state.SetStepMode(mode);
        state.Resume();
        return QTest::qWaitFor([this] { return state.IsPaused() || thread.isFinished(); },
                               20000) &&
               state.IsPaused();
    }

    void Finish()
    {
        while (thread.isRunning()) {
            if (state.IsPaused()) {
                state.SetStepMode(RDebugState::Continue);
                state.Resume();
            }
            thread.wait(20);
        }
    }
};

} // namespace debugtest
