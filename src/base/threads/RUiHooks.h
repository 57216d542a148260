#pragma once
// The engines reach the user only through two small interfaces that the main
// window installs at start-up: a message sink (boxes, status texts) and a
// progress UI (wait cursor, disabling the active window, the progress bar).
// Until it does, a headless default answers every box with its escape
// button, as "-nowarnings" would.
//
// Everything here is QtCore only; the widget side lives with the main window.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <mutex>

class QThread;
class RProgress;

// One button of a message box. Value -1 means the button is absent; otherwise
// it is what the box returns when the button is clicked. The buttons show in
// the order given. Escape and the window's close button answer with the
// button marked as escape, else with the first of value 1 (by convention the
// cancel answer), else with the first button: a question whose cancel is
// not 1 must mark it.
struct RMessageButton
{
    QString Caption;
    int Value = -1;
    bool Escape = false;

    RMessageButton() = default;
    RMessageButton(const QString &caption, int value, bool escape = false)
        : Caption(caption), Value(value), Escape(escape)
    {
    }
};

// Boxes and status texts. Every call arrives on the GUI thread.
class RMessageSink
{
public:
    virtual ~RMessageSink();

    // icon: 1 information, 2 warning, 3 critical, 4 question. buttons points to
    // four entries. Returns the clicked button's value, -1 when closed otherwise.
    // Only called when the box is really to be shown ("-nowarnings" is handled
    // before); the escape button is the one GetEscapeButtonValue names, and an
    // empty title stands for "Orvo Editor".
    virtual int ShowMessageBox(int icon, const QString &text, const RMessageButton *buttons,
                               const QString &title) = 0;
    // holdMs -1 stands for 2000.
    virtual void ShowStatusWarning(const QString &text, int holdMs, int checkHold) = 0;
    virtual void ShowStatusMessage(const QString &text, int startHold) = 0;
    virtual void ShowStatusOverride(const QString &text) = 0;
    virtual void ReplaceStatusMessage(const QString &text, int startHold) = 0;
    virtual void ClearStatusMessage() = 0;
    virtual QString GetStatusMessageText() = 0;
    virtual bool IsStatusWarningShown() = 0;
    // Ends the running event loop with the code (QCoreApplication::exit).
    virtual void ExitApplication(int code);
    virtual void RestoreFrameStyle() {}
};

// What progress reporting needs of the window. Calls come from the GUI thread
// except IsProgressBarVisible, which any reporter's thread may ask.
class RProgressUi
{
public:
    virtual ~RProgressUi();

    // Installs (true) or removes (false) the wait cursor as override cursor.
    virtual void SetWaitCursor(bool shown);
    // Disables the active window unless it is the main frame, a dock, a floating
    // dock or the splash window; remembers the focus widget. Returns the window
    // disabled, or null.
    virtual QObject *DisableActiveWindow() { return nullptr; }
    // Enables a window that DisableActiveWindow returned; false when the window
    // is no longer visible (then it stays as it is).
    virtual bool ReenableWindow(QObject *window) { return false; }
    virtual void FocusCurrentFile() {}
    // Whether the main window shows its progress bar now (thread-safe).
    virtual bool IsProgressBarVisible() { return false; }
    // Keeps the GUI alive during long operations on the GUI thread.
    virtual void ProcessEvents();
    // Lets the window follow a reporter's onUpdateProgressBar() (worker threads'
    // reporters included; the connection must be automatic, hence queued).
    virtual void AttachReporter(RProgress *progress) {}
};

// The default when no main window exists: answers boxes with their escape
// button and lets status texts go. Safe to call from any thread.
class RHeadlessUi : public RMessageSink, public RProgressUi
{
public:
    int ShowMessageBox(int icon, const QString &text, const RMessageButton *buttons,
                       const QString &title) override;
    void ShowStatusWarning(const QString &, int, int) override {}
    void ShowStatusMessage(const QString &, int) override {}
    void ShowStatusOverride(const QString &) override {}
    void ReplaceStatusMessage(const QString &, int) override {}
    void ClearStatusMessage() override {}
    QString GetStatusMessageText() override { return QString(); }
    bool IsStatusWarningShown() override { return false; }
    // No event loop of a main window to end.
    void ExitApplication(int) override {}
};

class RUiHooks
{
public:
    // Called on the GUI thread by the main window once it exists: from then on
    // that thread is the GUI thread and the other threads forward their boxes
    // and status texts to it. A null interface keeps the headless default for it.
    static void Install(RMessageSink *sink, RProgressUi *ui);
    // Called when the main window goes away, after the workers stopped.
    static void Uninstall();

    static bool HasMainWindow();
    // The thread that installed the hooks; null while none are installed.
    static QThread *GuiThread();

    // Runs fn on the GUI thread, in call order with the other forwarded calls.
    // Returns false, without running fn, when no main window exists or the
    // caller already is on the GUI thread: the caller then acts itself. With
    // wait, returns once fn has run; a call still queued when the main window
    // goes away is dropped and its caller released.
    static bool RunOnGuiThread(std::function<void()> fn, bool wait);
    // Calls queued and not yet taken up by the GUI thread.
    static int PendingGuiCalls();

    // The installed interfaces, or the headless default.
    static RMessageSink *MessageSink();
    static RProgressUi *ProgressUi();
    // Defined on its own in RUiHooksDefault.cpp: a test program links a
    // recording default of its own in its place.
    static RHeadlessUi *Headless();
};

// Lives on the GUI thread and runs the calls that other threads queued.
class RUiRelay : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void Drain();
};
