#pragma once
// Message boxes and status-bar texts, callable from any thread. On the GUI
// thread they act at once; on another thread boxes block the caller until the
// GUI thread has answered them, and status texts are queued in call order.
// A worker must not hold a lock the GUI thread needs while it shows a box.
#include "base/threads/RUiHooks.h"

#include <QString>

// True when no main window exists yet or the caller runs on its thread.
bool IsGuiThread();

// The wait cursor as override cursor; the flag says whether it is installed.
void SetWaitCursor();
void RestoreWaitCursor();
bool IsWaitCursorShown();

// "-nowarnings": boxes are not shown and answer with their escape button; the
// first error sets the exit code to -100. Without a main window the program
// always answers this way.
void SetNoWarningsMode(bool on);
bool IsNoWarningsMode();
// Hears each box answered without being shown because of "-nowarnings"
// (a batch run prints them); null: none.
using RSilentBoxHook = void (*)(int icon, const QString &text);
void SetSilentBoxHook(RSilentBoxHook hook);
// Hands a question answered without a window to that hook.
void ReportSilentBox(int icon, const QString &text);
// A run without a window ("-noui"): no dialog of any kind opens, input and
// file dialogs included; each question is reported and gets its default.
void SetBatchMode(bool on);
bool IsBatchMode();

// The process exit code (0 unless a script, an option or an error set it).
int GetExitCode();
void SetExitCode(int code);

// Value of the escape button: the first button marked as escape, else the
// first of value 1, else the first present button; -1 when the box has no
// button. buttons points to four.
int GetEscapeButtonValue(const RMessageButton *buttons);

// icon: 1 information, 2 warning, 3 critical, 4 question. Returns the clicked
// button's value, -1 when the box was closed otherwise.
int ShowMessageBox(int icon, const QString &text, const RMessageButton &button1,
                   const RMessageButton &button2 = RMessageButton(),
                   const RMessageButton &button3 = RMessageButton(),
                   const RMessageButton &button4 = RMessageButton(),
                   const QString &title = QString());

void ShowFatalError(const QString &text); // then ends the event loop with -1
void ShowError(const QString &text);
void ShowWarning(const QString &text);
void ShowInfo(const QString &text);

// holdMs -1 stands for 2000; with checkHold the warning waits for a running hold.
void ShowStatusWarning(const QString &text, int holdMs = -1, int checkHold = 0);
void ShowStatusMessage(const QString &text, int startHold = 0);
void ShowStatusOverride(const QString &text);
void ReplaceStatusMessage(const QString &text, int startHold = 0);
void ClearStatusMessage();
// GUI thread only; elsewhere empty and false.
QString GetStatusMessageText();
bool IsStatusWarningShown();

void ExitApplication(int code);
void RestoreFrameStyle();
