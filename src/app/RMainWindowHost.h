#pragma once
// What the program entry needs of the main window. The main window installs
// its factory before start-up.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

class RMainWindowHost
{
public:
    virtual ~RMainWindowHost();

    // The top-level frame that is shown (and whose updates are switched off
    // while the configuration is applied).
    virtual QWidget *Frame() = 0;
    // Reads the whole configuration and applies it; -1 when the program must end.
    virtual int ReadConfiguration() = 0;
    // The set-up that showing the window runs, for the hidden "-noui" start.
    virtual void InitFirstShow() = 0;
    // How the window was left at the last exit.
    virtual bool WasFullScreen() const { return false; }
    virtual bool WasMaximized() const { return false; }
    virtual void RunStartupAction() = 0;
    virtual void UpdateTitle() = 0;
    // One command-line argument that is not one of the entry's own options
    // (a file name, or an option of another subsystem).
    virtual void HandleArgument(const QString &argument) = 0;
    // Handles the arguments a second start sent while the window was not ready.
    virtual void ProcessPendingArguments() = 0;
    // Scripts or templates queued to run.
    virtual bool HasQueuedRuns() = 0;
    // Activates and raises the window ("-raise").
    virtual void RaiseMainWindow() = 0;
    // The quit path: sets quit requested, stops helpers, ends the event loop
    // with the exit code.
    virtual void QuitApplication() = 0;
    // Processes events until the runs earlier arguments queued have ended;
    // false when the program began to quit meanwhile.
    virtual bool WaitForQueuedRuns() { return true; }
    // Whether a script or template run failed ("-exitnoerrors").
    virtual bool HasRunError() { return false; }
    // Whether "-exit" may close everything (the window asks about unsaved
    // documents as File > Exit does).
    virtual bool QueryExit() { return true; }
    // The documents the arguments handled so far opened (for "-wait").
    virtual QStringList TakeOpenedDocuments() { return {}; }
    // Calls done once none of the documents is open any more.
    virtual void WatchDocumentsClosed(const QStringList &names, std::function<void()> done)
    {
        Q_UNUSED(names);
        done();
    }
};

// The main window made at start-up, or null.
RMainWindowHost *GetMainWindowHost();
void SetMainWindowHost(RMainWindowHost *host);

// The application palette built from the current theme (installed by the
// theme subsystem); while none is installed the style's palette stays.
class QPalette;
extern QPalette (*StartupPaletteHook)();
