/*
 * Carries requests from an interpreter running on a worker thread to slots on the user-interface
 * side, and blocks the worker until each request is answered. The constructor ties the two objects
 * together and connects each request signal to the slot of the same name. The worker calls
 * BeginRequest, emits a signal and then calls WaitForReply. The slot writes its answers through
 * the pointer arguments and calls Reply, which clears the shared waiting flag under Mutex and
 * wakes the worker. The default slots record most requests in Asked and answer as cancelled, empty
 * or R_FAIL.
 */
#include "lang/interp/RCompileConnect.h"
#include <QThread>

RCompileConnect::RCompileConnect(RCompileConnectBase *base, QThread *thread, QObject *parent)
    : QObject(parent), base(base), thread(thread)
{
    // Without this back link RCompileConnectBase::Reply has nothing to call, so a worker that
    // waits on one of these slots would never wake.
    base->connect = this;
    // Queued requests carry these across threads.
    qRegisterMetaType<TFormEdit *>();
    qRegisterMetaType<TFormEdit **>();
    qRegisterMetaType<REditPage *>();
    qRegisterMetaType<RProcess *>();
    qRegisterMetaType<RFile *>();
    qRegisterMetaType<int *>();
    qRegisterMetaType<Rint64 *>();
    qRegisterMetaType<double *>();
    qRegisterMetaType<QString *>();
    qRegisterMetaType<QStringList *>();
    using C = RCompileConnect;
    using B = RCompileConnectBase;
    // These use the default connection type: the call is queued when a signal is emitted from a
    // thread other than base's and direct otherwise. onBreakpoint and onGotoLine are left
    // unconnected here.
    QObject::connect(this, &C::onShowErrorLine, base, &B::On_ShowErrorLine);
    QObject::connect(this, &C::onMessageBox, base, &B::On_MessageBox);
    QObject::connect(this, &C::onMessageBoxWithCheck, base, &B::On_MessageBoxWithCheck);
    QObject::connect(this, &C::onInputNumber, base, &B::On_InputNumber);
    QObject::connect(this, &C::onInputFloat, base, &B::On_InputFloat);
    QObject::connect(this, &C::onInputString, base, &B::On_InputString);
    QObject::connect(this, &C::onInputDirectory, base, &B::On_InputDirectory);
    QObject::connect(this, &C::onInputRadio, base, &B::On_InputRadio);
    QObject::connect(this, &C::onInputOpenFileName, base, &B::On_InputOpenFileName);
    QObject::connect(this, &C::onInputOpenFileNames, base, &B::On_InputOpenFileNames);
    QObject::connect(this, &C::onInputSaveFileName, base, &B::On_InputSaveFileName);
    QObject::connect(this, &C::onOutputPanelClear, base, &B::On_OutputPanelClear);
    QObject::connect(this, &C::onOutputPanelCopy, base, &B::On_OutputPanelCopy);
    QObject::connect(this, &C::onOutputPanelSave, base, &B::On_OutputPanelSave);
    QObject::connect(this, &C::onOpenFile, base, &B::On_OpenFile);
    QObject::connect(this, &C::onSaveFile, base, &B::On_SaveFile);
    QObject::connect(this, &C::onCreateFileWithInterface, base, &B::On_CreateFileWithInterface);
    QObject::connect(this, &C::onCloseFile, base, &B::On_CloseFile);
    QObject::connect(this, &C::onEditorCopy, base, &B::On_EditorCopy);
    QObject::connect(this, &C::onEditorCut, base, &B::On_EditorCut);
    QObject::connect(this, &C::onEditorPaste, base, &B::On_EditorPaste);
    QObject::connect(this, &C::onSetCursor, base, &B::On_SetCursor);
    QObject::connect(this, &C::onSetSelection, base, &B::On_SetSelection);
    QObject::connect(this, &C::onAddBookmark, base, &B::On_AddBookmark);
    QObject::connect(this, &C::onRemoveBookmark, base, &B::On_RemoveBookmark);
    QObject::connect(this, &C::onExecute, base, &B::On_Execute);
    QObject::connect(this, &C::onChangeFileInterface, base, &B::On_ChangeFileInterface);
    QObject::connect(this, &C::onChangeCharSet, base, &B::On_ChangeCharSet);
    QObject::connect(this, &C::onSetClipboardIndex, base, &B::On_SetClipboardIndex);
    QObject::connect(this, &C::onInsertFile, base, &B::On_InsertFile);
    QObject::connect(this, &C::onSetReadOnly, base, &B::On_SetReadOnly);
    QObject::connect(this, &C::onSetKeepTime, base, &B::On_SetKeepTime);
    QObject::connect(this, &C::onSetBytesPerLine, base, &B::On_SetBytesPerLine);
    QObject::connect(this, &C::onSetStartingAddress, base, &B::On_SetStartingAddress);
    QObject::connect(this, &C::onHelpTopic, base, &B::On_HelpTopic);
}

void RCompileConnect::BeginRequest()
{
    // Off the worker thread the emit is a direct call, so the slot has already finished by the
    // time it returns. Setting waiting there would only be left uncleared, because Reply ignores
    // calls when nothing waits.
    if (QThread::currentThread() != thread)
        return;
    std::lock_guard<std::mutex> lock(Mutex);
    // Setting the flag before the emit means a slot that replies before the worker reaches
    // WaitForReply clears it in advance. The wait loop then sees 0 and returns at once instead of
    // missing the notification.
    waiting = 1;
}

void RCompileConnect::WaitForReply()
{
    if (QThread::currentThread() != thread)
        return;
    std::unique_lock<std::mutex> lock(Mutex);
    // The loop re-checks the flag, so a spurious wakeup does not end the wait early.
    while (waiting)
        Condition.wait(lock);
}

void RCompileConnect::Reply()
{
    {
        std::lock_guard<std::mutex> lock(Mutex);
        // A Reply with no request pending does nothing, for example a direct call from the
        // user-interface thread or a second reply to one request. A Reply while repliesEnabled is
        // 0 also leaves the flag set.
        if (!waiting || !repliesEnabled.load())
            return;
        waiting = 0;
    }
    // Notifies after the lock is released, so the woken worker does not block on Mutex at once.
    // notify_one is enough because at most one worker thread waits on this bridge.
    Condition.notify_one();
}

void RCompileConnectBase::Reply()
{
    // connect stays null until an RCompileConnect is built over this base, and until then a reply
    // is a no-op.
    if (connect)
        connect->Reply();
}

void RCompileConnectBase::On_ShowErrorLine(int, int, QString filename, int cancelled, int,
                                           int linenumber, int, int, int *, int)
{
    // For filename "main.c" and linenumber 12 this records "error line main.c 12".
    Asked.append(QStringLiteral("error line %1 %2").arg(filename).arg(linenumber));
    if (!cancelled)
        Reply();
}

// Without anyone to ask, a box answers as "-nowarnings" does: with its escape
// button, the last one it offers (Cancel or Deny where a box has them), so a
// permission question is never granted by default.
static int RCompileEscapeRole(const QString &b1, int r1, const QString &b2, int r2,
                              const QString &b3, int r3, const QString &b4, int r4)
{
    // With buttons "OK", "Cancel", "" and "", b4 and b3 are empty, so the role given with "Cancel"
    // is returned.
    if (!b4.isEmpty())
        return r4;
    if (!b3.isEmpty())
        return r3;
    if (!b2.isEmpty())
        return r2;
    return r1;
}

void RCompileConnectBase::On_MessageBox(int, QString text, QString button1, int role1,
                                        QString button2, int role2, QString button3, int role3,
                                        QString button4, int role4, QString, int *result)
{
    Asked.append(QStringLiteral("message ") + text);
    // A null result pointer is allowed; the reply is sent either way.
    if (result)
        *result = RCompileEscapeRole(button1, role1, button2, role2, button3, role3, button4, role4);
    Reply();
}

void RCompileConnectBase::On_MessageBoxWithCheck(int, QString text, QString, int *,
                                                 QString button1, int role1, QString button2,
                                                 int role2, QString button3, int role3,
                                                 QString button4, int role4, QString, int *result)
{
    Asked.append(QStringLiteral("message ") + text);
    if (result)
        *result = RCompileEscapeRole(button1, role1, button2, role2, button3, role3, button4, role4);
    Reply();
}

void RCompileConnectBase::On_InputNumber(QString title, QString, QString, Rint64 *, int *error)
{
    Asked.append(QStringLiteral("input ") + title);
    // Only the error is written. The number the worker passed in through the result pointer is
    // left as it was.
    if (error)
        *error = R_CANCELLED;
    Reply();
}

void RCompileConnectBase::On_InputFloat(QString title, QString, QString, double *, int *error)
{
    Asked.append(QStringLiteral("input ") + title);
    if (error)
        *error = R_CANCELLED;
    Reply();
}

void RCompileConnectBase::On_InputString(QString title, QString, QString, QString *, int *error)
{
    Asked.append(QStringLiteral("input ") + title);
    if (error)
        *error = R_CANCELLED;
    Reply();
}

void RCompileConnectBase::On_InputDirectory(QString title, QString, QString *result)
{
    Asked.append(QStringLiteral("input ") + title);
    // An empty string is the answer for "nothing chosen", as with the file-name inputs below.
    if (result)
        result->clear();
    Reply();
}

void RCompileConnectBase::On_InputRadio(QString title, QString, QStringList, int, int *result)
{
    Asked.append(QStringLiteral("input ") + title);
    // Answers -1 rather than defaultChoice, so the worker sees that no choice was made even when a
    // default exists.
    if (result)
        *result = -1;
    Reply();
}

void RCompileConnectBase::On_InputOpenFileName(QString title, QString, QString, QString *result)
{
    Asked.append(QStringLiteral("input ") + title);
    if (result)
        result->clear();
    Reply();
}

void RCompileConnectBase::On_InputOpenFileNames(QString title, QString, QString,
                                                QStringList *result)
{
    Asked.append(QStringLiteral("input ") + title);
    if (result)
        result->clear();
    Reply();
}

void RCompileConnectBase::On_InputSaveFileName(QString title, QString, QString, QString *result)
{
    Asked.append(QStringLiteral("input ") + title);
    if (result)
        result->clear();
    Reply();
}

void RCompileConnectBase::On_OutputPanelClear()
{
    // Requests that carry no result still reply, only so that a waiting worker resumes.
    Reply();
}

void RCompileConnectBase::On_OutputPanelCopy()
{
    Reply();
}

void RCompileConnectBase::On_OutputPanelSave(QString, int *result)
{
    if (result)
        *result = R_FAIL;
    Reply();
}

void RCompileConnectBase::On_OpenFile(bool, QString filename, TFormEdit **resultEdit, int *result,
                                      bool, int, bool, bool, RProcess *, int, int, int, int)
{
    Asked.append(QStringLiteral("open ") + filename);
    // The editor pointer is cleared as well as the result, so the worker never holds a stale
    // editor from an earlier call.
    if (resultEdit)
        *resultEdit = nullptr;
    if (result)
        *result = R_FAIL;
    Reply();
}

void RCompileConnectBase::On_SaveFile(TFormEdit *, QString, int, bool, qlonglong, qlonglong,
                                      int *result)
{
    if (result)
        *result = R_FAIL;
    Reply();
}

void RCompileConnectBase::On_CreateFileWithInterface(QString, int, TFormEdit **resultEdit)
{
    if (resultEdit)
        *resultEdit = nullptr;
    Reply();
}

void RCompileConnectBase::On_CloseFile(REditPage *, bool, bool, bool)
{
    Reply();
}

void RCompileConnectBase::On_EditorCopy(TFormEdit *, int)
{
    Reply();
}

void RCompileConnectBase::On_EditorCut(TFormEdit *, int)
{
    Reply();
}

void RCompileConnectBase::On_EditorPaste(TFormEdit *, int, int)
{
    Reply();
}

void RCompileConnectBase::On_SetCursor(TFormEdit *, qlonglong, int) {}

void RCompileConnectBase::On_SetSelection(TFormEdit *, qlonglong, qlonglong)
{
    Reply();
}

void RCompileConnectBase::On_AddBookmark(TFormEdit *, qlonglong, QString, int, qlonglong, int, int,
                                         int, int, int *result)
{
    if (result)
        *result = R_FAIL;
    Reply();
}

void RCompileConnectBase::On_RemoveBookmark(TFormEdit *, int, int *result)
{
    if (result)
        *result = R_FAIL;
    Reply();
}

void RCompileConnectBase::On_Execute(int, TFormEdit *, QString, int, QString, int, int *,
                                     int *result)
{
    if (result)
        *result = R_FAIL;
    Reply();
}

void RCompileConnectBase::On_ChangeFileInterface(TFormEdit *, QString, int, int, int *result)
{
    if (result)
        *result = R_FAIL;
    Reply();
}

void RCompileConnectBase::On_ChangeCharSet(TFormEdit *, int, int *result)
{
    // Writes 0 here, where the other result slots in this class write R_FAIL.
    if (result)
        *result = 0;
    Reply();
}

void RCompileConnectBase::On_SetClipboardIndex(int)
{
    Reply();
}

void RCompileConnectBase::On_InsertFile(TFormEdit *, QString, qlonglong, int, int *result)
{
    if (result)
        *result = R_FAIL;
    Reply();
}

void RCompileConnectBase::On_SetReadOnly(RFile *, int)
{
    Reply();
}

void RCompileConnectBase::On_SetKeepTime(RFile *, int)
{
    Reply();
}

void RCompileConnectBase::On_SetBytesPerLine(TFormEdit *, int)
{
    Reply();
}

void RCompileConnectBase::On_SetStartingAddress(TFormEdit *, qlonglong)
{
    Reply();
}

void RCompileConnectBase::On_HelpTopic(QString topic, QString)
{
    // Records the topic only: topic "Bookmarks" gives "help Bookmarks". The tag is ignored and
    // Reply is not called.
    Asked.append(QStringLiteral("help ") + topic);
}
