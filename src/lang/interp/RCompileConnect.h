#pragma once
// The bridge between a program running in the worker thread and the user
// interface in the GUI thread. The interpreter emits a signal of its
// RCompileConnect; the matching slot of RCompileConnectBase runs in the GUI
// thread, writes the answer through the pointer arguments (which point to
// the waiting worker's variables) and replies. The slots here answer as a
// run without a user interface would; the main window installs a subclass
// that shows the real dialogs and pages.
#include "base/Types.h"
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <mutex>

class TFormEdit;
class REditPage;
class RProcess;
class RFile;
class QThread;
class RCompileConnect;

Q_DECLARE_OPAQUE_POINTER(TFormEdit *)
Q_DECLARE_OPAQUE_POINTER(REditPage *)
Q_DECLARE_OPAQUE_POINTER(RProcess *)
Q_DECLARE_OPAQUE_POINTER(RFile *)

class RCompileConnectBase : public QObject
{
    Q_OBJECT

public:
    explicit RCompileConnectBase(QObject *parent = nullptr) : QObject(parent) {}

    RCompileConnect *connect = nullptr;
    // What the headless slots were asked, in order (tests, -noui logs).
    QStringList Asked;

public slots:
    virtual void On_ShowErrorLine(int isInclude, int isScript, QString filename, int cancelled,
                                  int askToLoad, int linenumber, int colnumber = -1, int focus = 1,
                                  int *debug = nullptr, int fromWorkspace = 0);
    virtual void On_MessageBox(int icon, QString text, QString button1, int role1, QString button2,
                               int role2, QString button3, int role3, QString button4, int role4,
                               QString title, int *result);
    virtual void On_MessageBoxWithCheck(int icon, QString text, QString checkText, int *checkStatus,
                                        QString button1, int role1, QString button2, int role2,
                                        QString button3, int role3, QString button4, int role4,
                                        QString title, int *result);
    virtual void On_InputNumber(QString title, QString caption, QString value, Rint64 *result,
                                int *error);
    virtual void On_InputFloat(QString title, QString caption, QString value, double *result,
                               int *error);
    virtual void On_InputString(QString title, QString caption, QString value, QString *result,
                                int *error);
    virtual void On_InputDirectory(QString title, QString dir, QString *result);
    virtual void On_InputRadio(QString title, QString caption, QStringList choices,
                               int defaultChoice, int *result);
    virtual void On_InputOpenFileName(QString title, QString path, QString filter, QString *result);
    virtual void On_InputOpenFileNames(QString title, QString path, QString filter,
                                       QStringList *result);
    virtual void On_InputSaveFileName(QString title, QString path, QString filter, QString *result);
    virtual void On_OutputPanelClear();
    virtual void On_OutputPanelCopy();
    virtual void On_OutputPanelSave(QString filename, int *result);
    virtual void On_OpenFile(bool selectFile, QString filename, TFormEdit **resultEdit, int *result,
                             bool readonly = false, int filetype = -1, bool runTemplate = true,
                             bool runScript = true, RProcess *process = nullptr, int tabGroup = -1,
                             int openDuplicate = 0, int revertFile = 0, int showOpenError = 1);
    virtual void On_SaveFile(TFormEdit *edit, QString filename, int type = 0, bool force = false,
                             qlonglong saveRangeStart = 0, qlonglong saveRangeSize = 0,
                             int *result = nullptr);
    virtual void On_CreateFileWithInterface(QString name, int runTemplate = 1,
                                            TFormEdit **resultEdit = nullptr);
    virtual void On_CloseFile(REditPage *page, bool unlink = false, bool asktosave = true,
                              bool autohideshow = true);
    virtual void On_EditorCopy(TFormEdit *edit, int type);
    virtual void On_EditorCut(TFormEdit *edit, int undo);
    virtual void On_EditorPaste(TFormEdit *edit, int fromFormat, int undo);
    virtual void On_SetCursor(TFormEdit *edit, qlonglong pos, int subpos);
    virtual void On_SetSelection(TFormEdit *edit, qlonglong start, qlonglong size);
    virtual void On_AddBookmark(TFormEdit *edit, qlonglong start, QString name, int typeindex,
                                qlonglong arraySize, int endian, int forecolor, int backcolor,
                                int floating, int *result);
    virtual void On_RemoveBookmark(TFormEdit *edit, int index, int *result);
    virtual void On_Execute(int which, TFormEdit *edit, QString filename, int step,
                            QString arguments, int clearOutput, int *returnVal, int *result);
    virtual void On_ChangeFileInterface(TFormEdit *edit, QString name, int clearLinefeeds,
                                        int addBOM, int *result);
    virtual void On_ChangeCharSet(TFormEdit *edit, int charset, int *result);
    virtual void On_SetClipboardIndex(int index);
    virtual void On_InsertFile(TFormEdit *edit, QString filename, qlonglong pos, int overwrite,
                               int *result);
    virtual void On_SetReadOnly(RFile *file, int readonly);
    virtual void On_SetKeepTime(RFile *file, int keeptime);
    virtual void On_SetBytesPerLine(TFormEdit *edit, int bytesPerLine);
    virtual void On_SetStartingAddress(TFormEdit *edit, qlonglong address);
    virtual void On_HelpTopic(QString topic, QString tag = QString());

protected:
    // Wakes the worker waiting for the request just performed.
    void Reply();
};

class RCompileConnect : public QObject
{
    Q_OBJECT

public:
    // Links itself and base to each other and connects every request
    // signal to base's slot of the same name. thread: the worker thread
    // whose requests are waited for.
    RCompileConnect(RCompileConnectBase *base, QThread *thread, QObject *parent = nullptr);

    RCompileConnectBase *base;
    QThread *thread;
    // Cleared by the main window while it runs a program synchronously in
    // the GUI thread through this bridge; replies then wake no one.
    std::atomic<int32_t> repliesEnabled{1};

    // Before a waiting request is emitted: marks the worker as waiting, so
    // that a reply that comes before the wait begins still counts. Does
    // nothing on any other thread than the bridge's.
    void BeginRequest();
    // After the emit: blocks until the reply (returns at once on any other
    // thread than the bridge's, where the slot has already run).
    void WaitForReply();
    // GUI side: wakes the worker when it waits and replies are enabled.
    void Reply();

    // Runs a waiting request: emit is called between BeginRequest and
    // WaitForReply.
    template<typename Emit> void Request(Emit emitRequest)
    {
        BeginRequest();
        emitRequest();
        WaitForReply();
    }

signals:
    void onShowErrorLine(int isInclude, int isScript, QString filename, int cancelled,
                         int askToLoad, int linenumber, int colnumber = -1, int focus = 1,
                         int *debug = nullptr, int fromWorkspace = 0);
    void onMessageBox(int icon, QString text, QString button1, int role1, QString button2,
                      int role2, QString button3, int role3, QString button4, int role4,
                      QString title, int *result);
    void onMessageBoxWithCheck(int icon, QString text, QString checkText, int *checkStatus,
                               QString button1, int role1, QString button2, int role2,
                               QString button3, int role3, QString button4, int role4,
                               QString title, int *result);
    void onInputNumber(QString title, QString caption, QString value, Rint64 *result, int *error);
    void onInputFloat(QString title, QString caption, QString value, double *result, int *error);
    void onInputString(QString title, QString caption, QString value, QString *result, int *error);
    void onInputDirectory(QString title, QString dir, QString *result);
    void onInputRadio(QString title, QString caption, QStringList choices, int defaultChoice,
                      int *result);
    void onInputOpenFileName(QString title, QString path, QString filter, QString *result);
    void onInputOpenFileNames(QString title, QString path, QString filter, QStringList *result);
    void onInputSaveFileName(QString title, QString path, QString filter, QString *result);
    void onOutputPanelClear();
    void onOutputPanelCopy();
    void onOutputPanelSave(QString filename, int *result);
    void onOpenFile(bool selectFile, QString filename, TFormEdit **resultEdit, int *result,
                    bool readonly = false, int filetype = -1, bool runTemplate = true,
                    bool runScript = true, RProcess *process = nullptr, int tabGroup = -1,
                    int openDuplicate = 0, int revertFile = 0, int showOpenError = 1);
    void onSaveFile(TFormEdit *edit, QString filename, int type = 0, bool force = false,
                    qlonglong saveRangeStart = 0, qlonglong saveRangeSize = 0,
                    int *result = nullptr);
    void onCreateFileWithInterface(QString name, int runTemplate = 1,
                                   TFormEdit **resultEdit = nullptr);
    void onCloseFile(REditPage *page, bool unlink = false, bool asktosave = true,
                     bool autohideshow = true);
    void onEditorCopy(TFormEdit *edit, int type);
    void onEditorCut(TFormEdit *edit, int undo);
    void onEditorPaste(TFormEdit *edit, int fromFormat, int undo);
    void onSetCursor(TFormEdit *edit, qlonglong pos, int subpos);
    void onSetSelection(TFormEdit *edit, qlonglong start, qlonglong size);
    void onAddBookmark(TFormEdit *edit, qlonglong start, QString name, int typeindex,
                       qlonglong arraySize, int endian, int forecolor, int backcolor, int floating,
                       int *result);
    void onRemoveBookmark(TFormEdit *edit, int index, int *result);
    void onExecute(int which, TFormEdit *edit, QString filename, int step, QString arguments,
                   int clearOutput, int *returnVal, int *result);
    void onChangeFileInterface(TFormEdit *edit, QString name, int clearLinefeeds, int addBOM,
                               int *result);
    void onChangeCharSet(TFormEdit *edit, int charset, int *result);
    void onSetClipboardIndex(int index);
    void onInsertFile(TFormEdit *edit, QString filename, qlonglong pos, int overwrite, int *result);
    void onSetReadOnly(RFile *file, int readonly);
    void onSetKeepTime(RFile *file, int keeptime);
    void onSetBytesPerLine(TFormEdit *edit, int bytesPerLine);
    void onSetStartingAddress(TFormEdit *edit, qlonglong address);
    void onHelpTopic(QString topic, QString tag = QString());
    // Notifications, queued to the main window (it connects them when it
    // makes the run thread).
    void onBreakpoint(QString filename, int line);
    // navigationReason: an RNavReason, as an int across threads.
    void onGotoLine(int line, QString filename, int filetype, int warnIfModified = 0,
                    int navigationReason = 0);

private:
    std::mutex Mutex;
    std::condition_variable Condition;
    int32_t waiting = 0; // guarded by Mutex
};
