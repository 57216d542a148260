#pragma once
// The GUI side of the bridge's questions: the message box and the input
// dialogs shown modally over the main window, and the Output panel's
// requests. Requests that need pages are answered by the main window's
// subclass.
#include "lang/interp/RCompileConnect.h"

class QWidget;
class ROutputPanelAccess;

class RDialogConnect : public RCompileConnectBase
{
    Q_OBJECT

public:
    explicit RDialogConnect(QWidget *window = nullptr, QObject *parent = nullptr)
        : RCompileConnectBase(parent), Window(window)
    {}

    QWidget *Window;                   // the parent of the dialogs
    ROutputPanelAccess *Output = nullptr; // the Output panel; not owned
    // While it answers true (a run being stopped for quit), every question
    // gets the headless cancel value at once and no dialog opens.
    static inline bool (*DeclineHook)() = nullptr;

public slots:
    // The installed output sink shows the line (and may ask to load or
    // debug the file); the worker is woken unless the run was cancelled.
    void On_ShowErrorLine(int isInclude, int isScript, QString filename, int cancelled,
                          int askToLoad, int linenumber, int colnumber, int focus, int *debug,
                          int fromWorkspace) override;
    void On_MessageBox(int icon, QString text, QString button1, int role1, QString button2,
                       int role2, QString button3, int role3, QString button4, int role4,
                       QString title, int *result) override;
    void On_MessageBoxWithCheck(int icon, QString text, QString checkText, int *checkStatus,
                                QString button1, int role1, QString button2, int role2,
                                QString button3, int role3, QString button4, int role4,
                                QString title, int *result) override;
    void On_InputNumber(QString title, QString caption, QString value, Rint64 *result,
                        int *error) override;
    void On_InputFloat(QString title, QString caption, QString value, double *result,
                       int *error) override;
    void On_InputString(QString title, QString caption, QString value, QString *result,
                        int *error) override;
    void On_InputRadio(QString title, QString caption, QStringList choices, int defaultChoice,
                       int *result) override;
    void On_InputDirectory(QString title, QString dir, QString *result) override;
    void On_InputOpenFileName(QString title, QString path, QString filter,
                              QString *result) override;
    void On_InputOpenFileNames(QString title, QString path, QString filter,
                               QStringList *result) override;
    void On_InputSaveFileName(QString title, QString path, QString filter,
                              QString *result) override;
    void On_OutputPanelClear() override;
    void On_OutputPanelCopy() override;
    void On_OutputPanelSave(QString filename, int *result) override;

private:
    static bool Declines() { return DeclineHook && DeclineHook(); }
};
