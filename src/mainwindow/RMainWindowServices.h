#pragma once
// Every interface the engines, pages and widgets call on the main window,
// installed in one place when the window is built and removed before it
// goes: message boxes and status texts, the progress UI, page services,
// state and exchange access, the find host, the output sink, the bridge's
// dialogs, the tab machinery's host and the editor's hooks.
#include <QString>
#include <QStringList>

class QThread;
class QWidget;
class RDialogConnect;
class RFile;
class RTextPageAccess;
class TFormOrvoEd;
class TFormOutput;

// The compiled-in icons of the main window (static builds need it once).
void InitMainWindowResources();

class RMainWindowServices
{
public:
    explicit RMainWindowServices(TFormOrvoEd *window);
    ~RMainWindowServices();

    void Install();
    void Uninstall();

    // The window's undo and redo actions and its recovery manager follow
    // the document's edits while a page of the window shows it.
    void ObserveDocument(RFile *document, bool observe);

    // The Output panel is made after the services: it becomes the sink of
    // the runs' output when it is.
    void AttachOutputPanel(TFormOutput *panel);

    // The GUI side of the bridge for runs started by the window.
    RDialogConnect *DialogConnect() const;

    // The page side of the text built-ins: the pages install theirs here
    // (null keeps the language's default).
    static void SetTextPageAccess(RTextPageAccess *access);

    // The run thread of scripts and templates, while one exists (the run
    // piece sets it); not owned.
    static void SetRunThread(QThread *thread);
    static QThread *RunThread();
    // Stops a running program for quit: cancels it, lets a paused debugger
    // go on, answers the bridge's pending questions with their cancel
    // values and waits up to waitMs. -1 when it still runs (then the thread
    // is left alone, never destroyed), 0 otherwise.
    static int StopRunThread(int waitMs);

    // "-safe" as the program entry read it.
    static bool IsSafeMode();
    static void SetSafeMode(bool on);

private:
    struct Private;
    Private *d;
};

// The program's file dialogs: Qt's own (non-native) dialog, paths with
// forward slashes and no trailing separator. Tests replace the dialog.
namespace RFileDialog {
QString GetOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter);
QStringList GetOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filter);
QString GetSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                        const QString &filter);
QString GetExistingDirectory(QWidget *parent, const QString &caption, const QString &dir);
QString NormalizePath(const QString &path);
// Several files with a filter preselected and the chosen one reported back
// through selectedFilter.
QStringList GetOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filter, QString *selectedFilter);
} // namespace RFileDialog
