#include "results/RDialogConnect.h"
#include "base/files/RFileFilters.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "lang/interp/ROutputSink.h"
#include "results/ROutputPanelAccess.h"
#include "widgets/TFormAsk.h"
#include "widgets/TFormInput.h"
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>

namespace {

// A dialog opened for a waiting program. A write function runs inside an
// operation of the GUI thread, which holds every click and key back and
// takes Escape as a cancel: the dialog needs both while it is open.
class ProgramDialogScope
{
public:
    ProgramDialogScope() : progress(RProgress::GetGui())
    {
        if (progress)
            progress->Suspend();
    }
    ~ProgramDialogScope()
    {
        if (progress)
            progress->Resume();
    }
    ProgramDialogScope(const ProgramDialogScope &) = delete;
    ProgramDialogScope &operator=(const ProgramDialogScope &) = delete;

private:
    RProgress *progress;
};

// A message box of the script's own buttons: an empty caption is no button.
// The role of the chosen button, or that of the last one when closed
// otherwise.
int RunScriptMessageBox(int icon, const QString &text, const QString *captions, const int *roles,
                        const QString &title, QWidget *parent)
{
    QMessageBox box(parent);
    static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Information,
                                              QMessageBox::Warning, QMessageBox::Critical,
                                              QMessageBox::Question};
    box.setIcon(icon >= 0 && icon <= 4 ? icons[icon] : QMessageBox::NoIcon);
    box.setWindowTitle(title);
    box.setText(text);
    QPushButton *pushed[4] = {};
    int lastRole = -1;
    for (int i = 0; i < 4; ++i) {
        if (captions[i].isEmpty())
            continue;
        pushed[i] = box.addButton(captions[i], QMessageBox::ActionRole);
        lastRole = roles[i];
    }
    // Escape and the close button answer with what changes nothing: Cancel,
    // else No; a box of one button closes with it.
    QPushButton *escape = nullptr;
    for (int role : {1, 6})
        for (int i = 0; i < 4 && !escape; ++i)
            if (pushed[i] && roles[i] == role)
                escape = pushed[i];
    if (escape)
        box.setEscapeButton(escape);
    ProgramDialogScope scope;
    box.exec();
    for (int i = 0; i < 4; ++i)
        if (pushed[i] && box.clickedButton() == pushed[i])
            return roles[i];
    return lastRole;
}

// Runs a shared dialog for a waiting program: a running operation of the
// GUI thread may have disabled it.
int ExecForProgram(QDialog *dialog)
{
    ProgramDialogScope scope;
    dialog->setEnabled(true);
    return dialog->exec();
}

// A batch run opens no dialog: the request is reported on standard error
// and gets the answer of a cancelled dialog.
bool DeclinedInBatch(const QString &title, const QString &caption)
{
    if (!IsBatchMode())
        return false;
    QString text = title;
    if (!caption.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + caption;
    ReportSilentBox(4, text + QStringLiteral(" (cancelled: no window in a batch run)"));
    return true;
}

} // namespace

void RDialogConnect::On_MessageBox(int icon, QString text, QString button1, int role1,
                                   QString button2, int role2, QString button3, int role3,
                                   QString button4, int role4, QString title, int *result)
{
    if (Declines())
        return RCompileConnectBase::On_MessageBox(icon, text, button1, role1, button2, role2,
                                                  button3, role3, button4, role4, title, result);
    const QString captions[4] = {button1, button2, button3, button4};
    const int roles[4] = {role1, role2, role3, role4};
    if (IsNoWarningsMode()) {
        // Answered as the program's own boxes are: the escape button.
        RMessageButton buttons[4];
        for (int i = 0; i < 4; ++i)
            buttons[i] = RMessageButton(captions[i], captions[i].isEmpty() ? -1 : roles[i]);
        ReportSilentBox(icon, text);
        *result = GetEscapeButtonValue(buttons);
    } else {
        *result = RunScriptMessageBox(icon, text, captions, roles, title, Window);
    }
    Reply();
}

void RDialogConnect::On_MessageBoxWithCheck(int icon, QString text, QString checkText,
                                            int *checkStatus, QString button1, int role1,
                                            QString button2, int role2, QString button3, int role3,
                                            QString button4, int role4, QString title, int *result)
{
    if (Declines())
        return RCompileConnectBase::On_MessageBoxWithCheck(icon, text, checkText, checkStatus,
                                                           button1, role1, button2, role2, button3,
                                                           role3, button4, role4, title, result);
    // An empty caption leaves its slot empty, as in the plain message box.
    auto code = [](const QString &caption, int role) { return caption.isEmpty() ? -1 : role; };
    // The text names files of the program and is shown as plain text, never
    // as markup; the entities its wording uses are written out.
    text.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    if (IsNoWarningsMode()) {
        // Its default button answers; nothing is remembered.
        ReportSilentBox(icon, text);
        *result = code(button1, role1);
        Reply();
        return;
    }
    *result = ShowAskMessage(icon, text, checkText, checkStatus, button1, code(button1, role1),
                             button2, code(button2, role2), button3, code(button3, role3), button4,
                             code(button4, role4), Qt::PlainText);
    Reply();
}

void RDialogConnect::On_InputNumber(QString title, QString caption, QString value, Rint64 *result,
                                    int *error)
{
    if (Declines() || DeclinedInBatch(title, caption))
        return RCompileConnectBase::On_InputNumber(title, caption, value, result, error);
    TFormInput *dialog = TFormInput::Shared(Window);
    dialog->Setup(title, caption, value);
    if (ExecForProgram(dialog) == QDialog::Accepted)
        *result = dialog->GetValue(error, 1);
    else
        *error = R_CANCELLED;
    Reply();
}

void RDialogConnect::On_InputFloat(QString title, QString caption, QString value, double *result,
                                   int *error)
{
    if (Declines() || DeclinedInBatch(title, caption))
        return RCompileConnectBase::On_InputFloat(title, caption, value, result, error);
    TFormInput *dialog = TFormInput::Shared(Window);
    dialog->Setup(title, caption, value);
    if (ExecForProgram(dialog) == QDialog::Accepted)
        *result = dialog->GetFloat(error);
    else
        *error = R_CANCELLED;
    Reply();
}

void RDialogConnect::On_InputString(QString title, QString caption, QString value, QString *result,
                                    int *error)
{
    if (Declines() || DeclinedInBatch(title, caption))
        return RCompileConnectBase::On_InputString(title, caption, value, result, error);
    TFormInput *dialog = TFormInput::Shared(Window);
    dialog->Setup(title, caption, value);
    if (ExecForProgram(dialog) == QDialog::Accepted) {
        *result = dialog->GetText();
        *error = 0;
    } else {
        *error = R_CANCELLED;
    }
    Reply();
}

void RDialogConnect::On_InputRadio(QString title, QString caption, QStringList choices,
                                   int defaultChoice, int *result)
{
    if (Declines() || DeclinedInBatch(title, caption))
        return RCompileConnectBase::On_InputRadio(title, caption, choices, defaultChoice, result);
    TFormInputRadio *dialog = TFormInputRadio::Shared(Window);
    dialog->Setup(title, caption, choices, defaultChoice);
    *result = ExecForProgram(dialog) == QDialog::Accepted ? dialog->GetSelection() : -1;
    Reply();
}

void RDialogConnect::On_InputDirectory(QString title, QString dir, QString *result)
{
    if (Declines() || DeclinedInBatch(title, dir))
        return RCompileConnectBase::On_InputDirectory(title, dir, result);
    {
        ProgramDialogScope scope;
        *result = QFileDialog::getExistingDirectory(Window, title, dir);
    }
    Reply();
}

void RDialogConnect::On_InputOpenFileName(QString title, QString path, QString filter,
                                          QString *result)
{
    if (Declines() || DeclinedInBatch(title, path))
        return RCompileConnectBase::On_InputOpenFileName(title, path, filter, result);
    {
        ProgramDialogScope scope;
        *result = QFileDialog::getOpenFileName(Window, title, path, DialogFileFilter(filter));
    }
    Reply();
}

void RDialogConnect::On_InputOpenFileNames(QString title, QString path, QString filter,
                                           QStringList *result)
{
    if (Declines() || DeclinedInBatch(title, path))
        return RCompileConnectBase::On_InputOpenFileNames(title, path, filter, result);
    {
        ProgramDialogScope scope;
        *result = QFileDialog::getOpenFileNames(Window, title, path, DialogFileFilter(filter));
    }
    Reply();
}

void RDialogConnect::On_InputSaveFileName(QString title, QString path, QString filter,
                                          QString *result)
{
    if (Declines() || DeclinedInBatch(title, path))
        return RCompileConnectBase::On_InputSaveFileName(title, path, filter, result);
    {
        ProgramDialogScope scope;
        *result = QFileDialog::getSaveFileName(Window, title, path, DialogFileFilter(filter));
    }
    Reply();
}

void RDialogConnect::On_ShowErrorLine(int isInclude, int isScript, QString filename, int cancelled,
                                      int askToLoad, int linenumber, int colnumber, int focus,
                                      int *debug, int fromWorkspace)
{
    ROutputSink::Get()->ShowErrorLine(isInclude, isScript, filename, cancelled, askToLoad,
                                      linenumber, colnumber, focus, debug, fromWorkspace);
    if (!cancelled)
        Reply();
}

void RDialogConnect::On_OutputPanelClear()
{
    if (Output)
        Output->ClearOutput();
    Reply();
}

void RDialogConnect::On_OutputPanelCopy()
{
    if (Output)
        if (QClipboard *clipboard = QApplication::clipboard())
            clipboard->setText(Output->FlushedText());
    Reply();
}

void RDialogConnect::On_OutputPanelSave(QString filename, int *result)
{
    // Written aside and renamed over the target: a failed write leaves
    // the old file as it was.
    int r = R_FAIL;
    if (Output) {
        QSaveFile file(filename);
        const QByteArray bytes = Output->FlushedText().toUtf8();
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
            r = 0;
    }
    *result = r;
    Reply();
}
