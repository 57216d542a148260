/*
 * Keeps the process-wide message state in atomics, so any thread can read or set it without a
 * lock: wait cursor, no-warnings and batch flags, exit code and silent-box hook. Each box or
 * status call first offers itself to RUiHooks::RunOnGuiThread and returns when that call took it
 * over; otherwise it runs on the current thread. Boxes then go to the main window's sink, the
 * early start-up sink or, with neither, the headless handler. The error, warning and info helpers
 * wrap them with a title prefix and wait-cursor handling.
 */
#include "base/threads/RMessages.h"

#include "base/threads/RProgress.h"
#include "base/threads/RUiEarlySink.h"

#include <QThread>
#include <atomic>

static std::atomic<bool> g_messagesWaitCursor{false};
static std::atomic<bool> g_messagesNoWarnings{false};
static std::atomic<bool> g_messagesBatch{false};
static std::atomic<int> g_messagesExitCode{0};
static std::atomic<RSilentBoxHook> g_messagesSilentHook{nullptr};

// Boxes are answered silently with "-nowarnings", and without a window
// unless the program shows its start-up boxes.
static bool RMessagesSilent()
{
    return g_messagesNoWarnings.load() ||
           (!RUiHooks::HasMainWindow() && !EarlyMessageSink());
}

bool IsGuiThread()
{
    // Before a main window exists every thread counts as the GUI thread, so early start-up code
    // acts directly.
    return !RUiHooks::HasMainWindow() || QThread::currentThread() == RUiHooks::GuiThread();
}

void SetWaitCursor()
{
    // exchange ties the flag to the cursor change: a second call while shown does nothing, so the
    // cursor is never installed twice and one RestoreWaitCursor takes it off.
    if (g_messagesWaitCursor.exchange(true))
        return;
    RUiHooks::ProgressUi()->SetWaitCursor(true);
}

void RestoreWaitCursor()
{
    if (!g_messagesWaitCursor.exchange(false))
        return;
    RUiHooks::ProgressUi()->SetWaitCursor(false);
}

bool IsWaitCursorShown()
{
    return g_messagesWaitCursor.load();
}

void SetNoWarningsMode(bool on)
{
    g_messagesNoWarnings.store(on);
}

void SetSilentBoxHook(RSilentBoxHook hook)
{
    g_messagesSilentHook.store(hook);
}

void ReportSilentBox(int icon, const QString &text)
{
    // The hook is loaded once, so a concurrent SetSilentBoxHook cannot swap it between the test
    // and the call; null means nobody listens.
    if (RSilentBoxHook hook = g_messagesSilentHook.load())
        hook(icon, text);
}

void SetBatchMode(bool on)
{
    g_messagesBatch.store(on);
}

bool IsBatchMode()
{
    return g_messagesBatch.load();
}

bool IsNoWarningsMode()
{
    return g_messagesNoWarnings.load();
}

int GetExitCode()
{
    return g_messagesExitCode.load();
}

void SetExitCode(int code)
{
    g_messagesExitCode.store(code);
}

int GetEscapeButtonValue(const RMessageButton *buttons)
{
    // Value -1 marks an absent button. Example: OK = 0 and Cancel = 1 with no escape mark returns
    // 1; a lone OK = 0 returns 0.
    for (int i = 0; i < 4; ++i)
        if (buttons[i].Value != -1 && buttons[i].Escape)
            return buttons[i].Value;
    for (int i = 0; i < 4; ++i)
        if (buttons[i].Value == 1)
            return 1;
    for (int i = 0; i < 4; ++i)
        if (buttons[i].Value != -1)
            return buttons[i].Value;
    return -1;
}

int ShowMessageBox(int icon, const QString &text, const RMessageButton &button1,
                   const RMessageButton &button2, const RMessageButton &button3,
                   const RMessageButton &button4, const QString &title)
{
    // A box built on a worker thread would touch widgets there: forward it.
    int result = -1;
    // The lambda captures by reference, so result is filled only because boxes pass true and the
    // caller waits for the answer. When the hook returns false the box is shown on this thread.
    if (RUiHooks::RunOnGuiThread(
            [&] { result = ShowMessageBox(icon, text, button1, button2, button3, button4, title); },
            true))
        return result;
    const RMessageButton buttons[4] = {button1, button2, button3, button4};
    // Without a main window the early sink, when present, shows start-up boxes.
    RMessageSink *sink = RUiHooks::HasMainWindow() ? RUiHooks::MessageSink() : EarlyMessageSink();
    if (!sink)
        return RUiHooks::Headless()->ShowMessageBox(icon, text, buttons, title);
    // The box is not shown; the hook hears it and the escape button's value answers, as if the
    // user had pressed Escape.
    if (g_messagesNoWarnings.load()) {
        ReportSilentBox(icon, text);
        return GetEscapeButtonValue(buttons);
    }

    // Escape and the wait cursor must not act on a running operation while the
    // box is open.
    RProgress *gui = RProgress::GetGui();
    // Suspend and Resume nest by count, so a box opened inside another box restores state only
    // when the outer one closes.
    gui->Suspend();
    result = sink->ShowMessageBox(icon, text, buttons, title);
    gui->Resume();
    return result;
}

static void RMessagesShowBox(int icon, const QString &text, bool isError)
{
    // compare_exchange only replaces a zero, so an exit code already set by a script, an option or
    // an earlier error is kept.
    if (isError && RMessagesSilent()) {
        int expected = 0;
        g_messagesExitCode.compare_exchange_strong(expected, -100);
    }
    // The wait cursor is taken off so the box shows a normal cursor, and put back only if nothing
    // set it again while the box was open.
    const bool hadCursor = IsWaitCursorShown();
    if (hadCursor)
        RestoreWaitCursor();
    ShowMessageBox(icon, text, RMessageButton(QStringLiteral("&OK"), 0));
    if (hadCursor && !IsWaitCursorShown())
        SetWaitCursor();
}

void ShowFatalError(const QString &text)
{
    if (RUiHooks::RunOnGuiThread([text] { ShowFatalError(text); }, true))
        return;
    // Passed with isError false, so a fatal error does not set -100; the application exits with -1
    // after the box instead.
    RMessagesShowBox(3, QStringLiteral("Fatal Error: ") + text, false);
    ExitApplication(-1);
}

void ShowError(const QString &text)
{
    if (RUiHooks::RunOnGuiThread([text] { ShowError(text); }, true))
        return;
    RMessagesShowBox(3, QStringLiteral("Error: ") + text, true);
}

void ShowWarning(const QString &text)
{
    if (RUiHooks::RunOnGuiThread([text] { ShowWarning(text); }, true))
        return;
    RMessagesShowBox(2, QStringLiteral("Warning: ") + text, false);
}

void ShowInfo(const QString &text)
{
    if (RUiHooks::RunOnGuiThread([text] { ShowInfo(text); }, true))
        return;
    RMessagesShowBox(1, text, false);
}

void ShowStatusWarning(const QString &text, int holdMs, int checkHold)
{
    if (RUiHooks::RunOnGuiThread(
            [text, holdMs, checkHold] { ShowStatusWarning(text, holdMs, checkHold); }, false))
        return;
    // Status calls pass false to the hook: the text is handed to the GUI thread without the caller
    // waiting.
    RUiHooks::MessageSink()->ShowStatusWarning(text, holdMs, checkHold);
}

void ShowStatusMessage(const QString &text, int startHold)
{
    if (RUiHooks::RunOnGuiThread([text, startHold] { ShowStatusMessage(text, startHold); }, false))
        return;
    RUiHooks::MessageSink()->ShowStatusMessage(text, startHold);
}

void ShowStatusOverride(const QString &text)
{
    if (RUiHooks::RunOnGuiThread([text] { ShowStatusOverride(text); }, false))
        return;
    RUiHooks::MessageSink()->ShowStatusOverride(text);
}

void ReplaceStatusMessage(const QString &text, int startHold)
{
    if (RUiHooks::RunOnGuiThread([text, startHold] { ReplaceStatusMessage(text, startHold); },
                                 false))
        return;
    RUiHooks::MessageSink()->ReplaceStatusMessage(text, startHold);
}

void ClearStatusMessage()
{
    if (RUiHooks::RunOnGuiThread([] { ClearStatusMessage(); }, false))
        return;
    RUiHooks::MessageSink()->ClearStatusMessage();
}

QString GetStatusMessageText()
{
    // Off the GUI thread the sink is not touched; the answer is simply empty.
    if (!IsGuiThread())
        return QString();
    return RUiHooks::MessageSink()->GetStatusMessageText();
}

bool IsStatusWarningShown()
{
    if (!IsGuiThread())
        return false;
    return RUiHooks::MessageSink()->IsStatusWarningShown();
}

void ExitApplication(int code)
{
    RUiHooks::MessageSink()->ExitApplication(code);
}

void RestoreFrameStyle()
{
    // Without a main window there is no frame style to restore.
    if (RUiHooks::HasMainWindow())
        RUiHooks::MessageSink()->RestoreFrameStyle();
}
