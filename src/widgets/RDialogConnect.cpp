/*
 * Slot handlers that show message boxes, input dialogs, file pickers and output-pane actions over
 * Window and write each outcome through their pointer arguments. Every handler fills its result
 * and error pointers first and calls Reply last, so the answers are in place by the time Reply
 * runs. On cancel, input dialogs report R_CANCELLED in the error, the radio choice gives -1, and
 * file dialogs give an empty result.
 */
#include "widgets/RDialogConnect.h"
#include "widgets/ROutputPaneText.h"
#include "widgets/TFormInput.h"
#include <QFileDialog>

void RDialogConnect::On_MessageBox(int icon, QString text, QString button1, int role1,
                                   QString button2, int role2, QString button3, int role3,
                                   QString button4, int role4, QString title, int *result)
{
    // The four button/role pairs go to ShowAskMessage as arrays. The plain box passes no check
    // text and a null check status.
    const QString buttons[4] = {button1, button2, button3, button4};
    const int roles[4] = {role1, role2, role3, role4};
    *result = ShowAskMessage(icon, text, QString(), nullptr, buttons, roles, title, Window);
    Reply();
}

void RDialogConnect::On_MessageBoxWithCheck(int icon, QString text, QString checkText,
                                            int *checkStatus, QString button1, int role1,
                                            QString button2, int role2, QString button3, int role3,
                                            QString button4, int role4, QString title, int *result)
{
    const QString buttons[4] = {button1, button2, button3, button4};
    const int roles[4] = {role1, role2, role3, role4};
    *result = ShowAskMessage(icon, text, checkText, checkStatus, buttons, roles, title, Window);
    Reply();
}

void RDialogConnect::On_InputNumber(QString title, QString caption, QString value, Rint64 *result,
                                    int *error)
{
    TFormInput dialog(Window);
    dialog.Setup(title, caption, value);
    // On accept GetValue sets the error itself, so this handler writes *error only on cancel. The
    // float handler below works the same way.
    if (dialog.exec() == QDialog::Accepted)
        *result = dialog.GetValue(error);
    else
        *error = R_CANCELLED;
    Reply();
}

void RDialogConnect::On_InputFloat(QString title, QString caption, QString value, double *result,
                                   int *error)
{
    TFormInput dialog(Window);
    dialog.Setup(title, caption, value);
    if (dialog.exec() == QDialog::Accepted)
        *result = dialog.GetFloatValue(error);
    else
        *error = R_CANCELLED;
    Reply();
}

void RDialogConnect::On_InputString(QString title, QString caption, QString value, QString *result,
                                    int *error)
{
    TFormInput dialog(Window);
    dialog.Setup(title, caption, value);
    // Accepted text cannot fail, so the error is cleared to 0 explicitly.
    if (dialog.exec() == QDialog::Accepted) {
        *result = dialog.GetText();
        *error = 0;
    } else {
        *error = R_CANCELLED;
    }
    Reply();
}

void RDialogConnect::On_InputRadio(QString title, QString caption, QStringList choices,
                                   int defaultChoice, int *result)
{
    TFormInputRadio dialog(Window);
    dialog.Setup(title, caption, choices, defaultChoice);
    *result = dialog.exec() == QDialog::Accepted ? dialog.GetChoice() : -1;
    Reply();
}

void RDialogConnect::On_InputDirectory(QString title, QString dir, QString *result)
{
    *result = QFileDialog::getExistingDirectory(Window, title, dir);
    Reply();
}

void RDialogConnect::On_InputOpenFileName(QString title, QString path, QString filter,
                                          QString *result)
{
    *result = QFileDialog::getOpenFileName(Window, title, path, filter);
    Reply();
}

void RDialogConnect::On_InputOpenFileNames(QString title, QString path, QString filter,
                                           QStringList *result)
{
    *result = QFileDialog::getOpenFileNames(Window, title, path, filter);
    Reply();
}

void RDialogConnect::On_InputSaveFileName(QString title, QString path, QString filter,
                                          QString *result)
{
    *result = QFileDialog::getSaveFileName(Window, title, path, filter);
    Reply();
}

void RDialogConnect::On_OutputPanelClear()
{
    // Without an output pane, Clear and Copy are skipped but Reply is still sent.
    if (Output)
        Output->Clear();
    Reply();
}

void RDialogConnect::On_OutputPanelCopy()
{
    if (Output)
        Output->Copy();
    Reply();
}

void RDialogConnect::On_OutputPanelSave(QString filename, int *result)
{
    *result = Output && Output->Save(filename) ? 0 : R_FAIL;
    Reply();
}
