// A debug session driven from the Debug menu over a small script: a
// breakpoint, a step, continue to the end, and a stop of a paused run; the
// panels follow the paused program.
#include "DebugWindowTestSupport.h"

#include "lang/interp/RBreakpoints.h"
#include "page/TFormEdit.h"
#include "results/RTemplateView.h"
#include "results/TFormBreakpoints.h"
#include "results/TFormVariables.h"
#include "results/TFormWatches.h"
#include "results/TFormOutput.h"

#include "editor/REditOrvo.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QHelpEvent>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using mwtest::DebugWindowTest;

class DebugCommandsTest : public DebugWindowTest
{
protected:
    TFormEdit *script = nullptr;

    // Reads the value cell of a variable on the window's thread. A stop there
    // would wait for ever: after two seconds a watchdog lets every stop go
    // and sets held.
    QString ValueUnderWatchdog(RTemplateView *grid, const QString &name, bool *held)
    {
        std::atomic<bool> done{false}, released{false};
        std::thread watchdog([&] {
            for (int i = 0; !done.load(); ++i) {
                if (i > 200) {
                    released = true;
                    w->DebugState()->SetStepMode(RDebugState::Continue);
                    w->DebugState()->Resume();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        QString value;
        for (int row = 0; row < grid->ListCount(); ++row)
            if (grid->GetCellText(0, row) == name)
                value = grid->GetCellText(1, row);
        done = true;
        watchdog.join();
        *held = released.load();
        return value;
    }

    void OpenScript()
    {
        QString name = MakeFile(QStringLiteral("s.1sc"), "int a = 1;\n"
                                                         "a = a + 1;\n"
                                                         "a = a * 10;\n"
                                                         "Printf(\"zq%d\\n\", a);\n");
        w->OpenFile(true, name, nullptr, false, 1, false, false, nullptr, -1, -1, -1, -1, true,
                    -1, &script);
        ASSERT_TRUE(script && script->IsScriptInterface());
        w->SetCurrentFile(script, true);
        w->UpdateDebugActions();
    }
    QString WatchValue() { return TFormWatches::Instance()->GridWatches->GetCellText(1, 0); }
};

TEST_F(DebugCommandsTest, BreakStepContinueAndStop)
{
    OpenScript();
    ASSERT_TRUE(TFormWatches::Instance() && TFormCallStack::Instance() && w->BreakpointsPanel());
    w->On_BreakpointToggle(1, 1);
    ASSERT_TRUE(script->breakpointList);
    EXPECT_TRUE(script->breakpointList->HasLine(1));
    EXPECT_EQ(w->BreakpointsPanel()->model->index(0, 0).data().toString(),
              QStringLiteral("Line 2"));
    TFormWatches::Instance()->On_WatchAdded(QStringLiteral("a"));
    EXPECT_EQ(WatchValue(), QStringLiteral("(debug not active)"));

    // Start debugging: the run stops at the breakpoint.
    w->ActionDebugContinue->trigger();
    ASSERT_TRUE(WaitForStop(1));
    EXPECT_EQ(TFormCallStack::Instance()->GetRowText(0), QStringLiteral("(Main Program)"));
    EXPECT_EQ(WatchValue(), QStringLiteral("1"));
    EXPECT_TRUE(w->ActionDebugStepOver->isEnabled());

    // Step over one statement.
    w->ActionDebugStepOver->trigger();
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Continuing..."));
    EXPECT_EQ(TFormCallStack::Instance()->Program(), nullptr) << "let go while running";
    ASSERT_TRUE(WaitForStop(2));
    EXPECT_EQ(WatchValue(), QStringLiteral("2"));

    // Continue to the end.
    w->ActionDebugContinue->trigger();
    WaitForEnd();
    EXPECT_FALSE(w->DebugState()->IsPaused());
    EXPECT_EQ(WatchValue(), QStringLiteral("(debug not active)"));
    EXPECT_EQ(w->OutputPanel()->GetText().count(QStringLiteral("zq20")), 1);

    // Step into starts again at the first statement; Stop ends the run there.
    w->ActionDebugStepInto->trigger();
    ASSERT_TRUE(WaitForStop(0));
    EXPECT_TRUE(w->ActionDebugStop->isEnabled());
    w->ActionDebugStop->trigger();
    WaitForEnd();
    EXPECT_FALSE(w->DebugState()->IsPaused());
    EXPECT_EQ(TFormCallStack::Instance()->Program(), nullptr);
    EXPECT_EQ(w->OutputPanel()->GetText().count(QStringLiteral("zq20")), 0) << "the stop ran no more";

    // Toggling the breakpoint again takes it away.
    w->ActionDebugBreakpoint->setEnabled(true);
    script->SetCursorPosition(script->GetLineStart(1), RNavReason::Plain);
    w->ActionDebugBreakpoint->trigger();
    EXPECT_FALSE(script->breakpointList->HasLine(1));
}

// Resting the pointer on a name of the stopped script shows its value.
TEST_F(DebugCommandsTest, HoveringANameOfTheStoppedScriptShowsItsValue)
{
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    OpenScript();
    w->On_BreakpointToggle(1, 1);
    w->ActionDebugContinue->trigger();
    ASSERT_TRUE(WaitForStop(1));
    REditOrvo *view = script->MainView();
    ASSERT_TRUE(view);
    // "a" of "int a = 1;", where the view draws it.
    const auto hover = [&] {
        double x = 0;
        int y = 0;
        if (!view->GetAddressPoint(4, 0, false, &x, &y))
            return QStringLiteral("(not on screen)");
        const QPoint at(int(x) + 2, y + view->rowHeight / 2);
        QHelpEvent tip(QEvent::ToolTip, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &tip);
        const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return shown;
    };
    EXPECT_EQ(hover(), QStringLiteral("int a = 1"));
    // The next stop shows the value of then, not the one remembered.
    w->ActionDebugStepOver->trigger();
    ASSERT_TRUE(WaitForStop(2));
    EXPECT_EQ(hover(), QStringLiteral("int a = 2"));
}

// Typing in the source of a paused script, then stepping on: the user is
// told that the lines may not match and the breakpoints are off until the
// next run, which takes the edited text.
TEST_F(DebugCommandsTest, ResumingAfterTheSourceChangedDisablesItsBreakpoints)
{
    OpenScript();
    w->On_BreakpointToggle(1, 1);
    w->On_BreakpointToggle(3, 1);
    ASSERT_TRUE(script->breakpointList && script->breakpointList->HasLine(3));
    w->ActionDebugContinue->trigger();
    ASSERT_TRUE(WaitForStop(1));

    REditOrvo *view = script->MainView();
    script->SetCursorPosition(script->GetFile()->Size(), RNavReason::Plain);
    QTest::keyClicks(view, QStringLiteral("//"));
    ASSERT_TRUE(script->GetFile()->IsModified());

    SetNoWarningsMode(false);
    QString told;
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            told = box->text();
            QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    w->ActionDebugStepOver->trigger();
    SetNoWarningsMode(true);
    EXPECT_EQ(told, QStringLiteral("Warning: Source has been modified. Debug line numbers may not "
                                   "match. Breakpoints disabled."));
    EXPECT_TRUE(script->AreBreakpointsDisabled());
    ASSERT_TRUE(WaitForStop(2)) << "the step still stops";
    // Continue passes the breakpoint of line 4.
    w->ActionDebugContinue->trigger();
    WaitForEnd();
    EXPECT_EQ(w->OutputPanel()->GetText().count(QStringLiteral("zq20")), 1);

    // A new run takes the edited text: its breakpoints hold again.
    w->ActionDebugContinue->trigger();
    ASSERT_TRUE(WaitForStop(1));
    EXPECT_FALSE(script->AreBreakpointsDisabled());
}

} // namespace

namespace {
// The Debug menu's switch shows an icon in both of its states.
TEST_F(DebugCommandsTest, TheDebuggerSwitchShowsAnIconEitherWay)
{
    OpenScript();
    for (int i = 0; i < 2; ++i) {
        w->ActionDebugEnable->trigger();
        w->UpdateDebugActions();
        EXPECT_FALSE(w->ActionDebugEnable->icon().pixmap(20, 20).isNull())
            << "checked " << w->ActionDebugEnable->isChecked();
    }
}

// Pause stops a debug run that is busy in a loop; the Pause/Stop button of
// the Pause toolbar then stops the paused run.
TEST_F(DebugCommandsTest, PauseStopsALongRunAndPauseStopEndsIt)
{
    QString name = MakeFile(QStringLiteral("loop.1sc"), "int i;\n"
                                                        "while (true)\n"
                                                        "    i++;\n");
    w->OpenFile(true, name, nullptr, false, 1, false, false, nullptr, -1, -1, -1, -1, true, -1,
                &script);
    ASSERT_TRUE(script && script->IsScriptInterface());
    w->SetCurrentFile(script, true);
    w->UpdateDebugActions();
    w->ActionDebugContinue->trigger();
    RCompileThread *thread = w->EnsureRunThread();
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread->isRunning(); }, 20000));
    w->UpdateDebugActions();
    EXPECT_TRUE(w->ActionDebugPause->isEnabled());
    w->ActionDebugPause->trigger();
    const bool paused = WaitForPause();
    if (!paused)
        w->StopDebugging();
    ASSERT_TRUE(paused);
    ASSERT_TRUE(w->ActionDebugPauseStop->isEnabled());
    w->ActionDebugPauseStop->trigger();
    WaitForEnd();
    EXPECT_FALSE(w->DebugState()->IsPaused());
}

// A run started with debugging off can be paused once debugging is switched
// on while it runs.
TEST_F(DebugCommandsTest, PauseReachesARunStartedWithDebuggingOff)
{
    QString name = MakeFile(QStringLiteral("loop2.1sc"), "int i;\n"
                                                         "while (true)\n"
                                                         "    i++;\n");
    w->OpenFile(true, name, nullptr, false, 1, false, false, nullptr, -1, -1, -1, -1, true, -1,
                &script);
    ASSERT_TRUE(script && script->IsScriptInterface());
    w->SetCurrentFile(script, true);
    if (w->IsDebugMode())
        w->ActionDebugEnable->trigger();
    ASSERT_FALSE(w->IsDebugMode());
    w->UpdateDebugActions();
    w->ActionScriptRun->trigger();
    RCompileThread *thread = w->EnsureRunThread();
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread->isRunning(); }, 20000));
    w->ActionDebugEnable->trigger();
    ASSERT_TRUE(w->IsDebugMode());
    w->UpdateDebugActions();
    ASSERT_TRUE(w->ActionDebugPause->isEnabled());
    w->ActionDebugPause->trigger();
    const bool paused = WaitForPause();
    w->StopDebugging();
    WaitForEnd();
    EXPECT_TRUE(paused) << "the run went on past Pause";
    EXPECT_FALSE(w->DebugState()->IsPaused());
}

// Breakpoints set before such a run take effect once it was paused and
// goes on.
TEST_F(DebugCommandsTest, ContinueAfterPauseStopsAtEarlierBreakpoints)
{
    QString name = MakeFile(QStringLiteral("loop3.1sc"), "int i;\n"
                                                         "while (true) {\n"
                                                         "    i++;\n"
                                                         "    i--;\n"
                                                         "}\n");
    w->OpenFile(true, name, nullptr, false, 1, false, false, nullptr, -1, -1, -1, -1, true, -1,
                &script);
    ASSERT_TRUE(script && script->IsScriptInterface());
    w->SetCurrentFile(script, true);
    w->On_BreakpointToggle(3, 1);
    ASSERT_TRUE(script->breakpointList && script->breakpointList->HasLine(3));
    if (w->IsDebugMode())
        w->ActionDebugEnable->trigger();
    w->UpdateDebugActions();
    w->ActionScriptRun->trigger();
    RCompileThread *thread = w->EnsureRunThread();
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread->isRunning(); }, 20000));
    w->ActionDebugEnable->trigger();
    w->UpdateDebugActions();
    w->ActionDebugPause->trigger();
    bool stopped = WaitForPause();
    if (stopped) {
        w->UpdateDebugActions();
        w->ActionDebugContinue->trigger();
        stopped = WaitForStop(3);
    }
    w->StopDebugging();
    WaitForEnd();
    EXPECT_TRUE(stopped) << "the run did not stop at the breakpoint";
}

// A template that ran under the debugger leaves no debugger behind: showing
// a value afterwards through its read function, which holds a breakpoint,
// must not stop the window's own thread.
TEST_F(DebugCommandsTest, ReadFunctionsAfterADebugRunNeverStop)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), QByteArray(8, '\1')));
    ASSERT_TRUE(page);
    const QString bt = MakeFile(QStringLiteral("r.bt"), "string ReadV(int &v) {\n"
                                                        "    return \"shown\";\n"
                                                        "}\n"
                                                        "int v <read=ReadV>;\n");
    w->Breakpoints()->Find(bt, true)->AddLine(1);
    if (!w->IsDebugMode())
        w->ActionDebugEnable->trigger();
    ASSERT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
    WaitForEnd();
    ASSERT_FALSE(w->DebugState()->IsPaused()) << "the run itself stopped";
    auto *grid = qobject_cast<RTemplateView *>(page->GridAuto);
    ASSERT_TRUE(grid && grid->Results());
    bool held = false;
    const QString value = ValueUnderWatchdog(grid, QStringLiteral("v"), &held);
    QCoreApplication::processEvents();
    EXPECT_FALSE(held) << "reading the value stopped at the breakpoint";
    EXPECT_EQ(value, QStringLiteral("shown"));
}

// While a run stands at a step, the values the window shows may run the
// program's read functions on the window's own thread; those never stop
// there, whatever the step mode.
TEST_F(DebugCommandsTest, ReadFunctionsOfAPausedRunNeverStopTheWindow)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), QByteArray(16, '\1')));
    ASSERT_TRUE(page);
    const QString bt = MakeFile(QStringLiteral("p.bt"), "string ReadV(int &v) {\n"
                                                        "    return \"shown\";\n"
                                                        "}\n"
                                                        "int v <read=ReadV>;\n"
                                                        "int w;\n"
                                                        "int x;\n");
    w->Breakpoints()->Find(bt, true)->AddLine(4);
    if (!w->IsDebugMode())
        w->ActionDebugEnable->trigger();
    ASSERT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
    ASSERT_TRUE(WaitForStop(4));
    // Step Into leaves the step mode on while the run stands at line 5.
    w->UpdateDebugActions();
    ASSERT_TRUE(w->ActionDebugStepInto->isEnabled());
    w->ActionDebugStepInto->trigger();
    ASSERT_TRUE(WaitForStop(5));
    // Back on the data page the Variables panel shows the paused run's
    // variables.
    w->SetCurrentFile(page, true);
    ASSERT_TRUE(TFormVariables::Get());
    TFormVariables::Get()->Refresh();
    RTemplateView *grid = TFormVariables::Get()->GridVariables;
    ASSERT_TRUE(grid->Results());
    bool held = false;
    const QString value = ValueUnderWatchdog(grid, QStringLiteral("v"), &held);
    EXPECT_FALSE(held) << "reading the value stopped the window's thread";
    EXPECT_EQ(value, QStringLiteral("shown"));
    w->StopDebugging();
    WaitForEnd();
}

// A breakpoint set while a debug run goes on reaches that run: it stops
// there without a stop of its own in between.
TEST_F(DebugCommandsTest, BreakpointsSetWhileARunGoesOnStopIt)
{
    QString name = MakeFile(QStringLiteral("loop4.1sc"), "int i;\n"
                                                         "while (true) {\n"
                                                         "    i++;\n"
                                                         "    i--;\n"
                                                         "}\n");
    w->OpenFile(true, name, nullptr, false, 1, false, false, nullptr, -1, -1, -1, -1, true, -1,
                &script);
    ASSERT_TRUE(script && script->IsScriptInterface());
    w->SetCurrentFile(script, true);
    if (!w->IsDebugMode())
        w->ActionDebugEnable->trigger();
    w->UpdateDebugActions();
    w->ActionDebugContinue->trigger();
    RCompileThread *thread = w->EnsureRunThread();
    ASSERT_TRUE(QTest::qWaitFor([&] { return thread->isRunning(); }, 20000));
    QTest::qWait(50);
    EXPECT_FALSE(w->DebugState()->IsPaused());
    w->On_BreakpointToggle(3, 1);
    const bool stopped = WaitForStop(3);
    w->StopDebugging();
    WaitForEnd();
    EXPECT_TRUE(stopped) << "the run went on past the new breakpoint";
}

} // namespace

namespace {
// Debug chosen at a run-time error stops the run at the error's line, and
// the status bar says so.
TEST_F(DebugCommandsTest, DebugAtARunTimeErrorStopsAndSaysStopped)
{
    TFormEdit *data = Open(MakeFile(QStringLiteral("data.bin"), "ABCDEFGH\r\nline2\n"));
    ASSERT_TRUE(data);
    QString name = MakeFile(QStringLiteral("e.1sc"), "int F(int a) {\n"
                                                     "Foo();\n"
                                                     "return 1;\n"
                                                     "}\n"
                                                     "F(1);\n");
    w->OpenFile(true, name, nullptr, false, 1, false, false, nullptr, -1, -1, -1, -1, true, -1,
                &script);
    ASSERT_TRUE(script);
    gConfig->CompileErrorAction = 0;
    answers << qMakePair(0, 0); // Debug
    ASSERT_EQ(w->RunScriptOrTemplate(1, data, name, 0, QString(), 1, nullptr), 0);
    ASSERT_TRUE(WaitForStop(1));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("An error occurred in the file")))
        << questions[0].toStdString();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return w->GetStatusMessage() == QStringLiteral("Stopped."); }, 5000))
        << w->GetStatusMessage().toStdString();
    w->StopDebugging();
    WaitForEnd();
}
} // namespace
