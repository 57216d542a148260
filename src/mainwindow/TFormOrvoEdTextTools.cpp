// The Format menu's text commands on the current page, and the beautifier
// and Sort hookup.
#include "mainwindow/TFormOrvoEd.h"

#include "page/TFormEdit.h"
#include "tools/RFormatCommands.h"
#include "tools/TFormBeautify.h"
#include "tools/TFormSort.h"
#include "mainwindow/RMainWindowServices.h"

#include <QApplication>
#include <QTimer>

void TFormOrvoEd::RunFormatCommand(int (*command)(TFormEdit *, int), int arg, bool lineCommand,
                                   bool refocus)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // Line commands run only on a page in text mode; other commands run on any page. The command's
    // return value is dropped, and refocusing happens even when the command was skipped.
    if (!lineCommand || page->IsTextMode())
        command(page, arg);
    if (refocus) {
        FocusCurrentFile(true);
        // Focus is set now and once more by a zero-delay timer, after the events already queued
        // have been handled.
        QTimer::singleShot(0, this, &TFormOrvoEd::On_EnsureCurrentFileFocused);
    }
}

void TFormOrvoEd::on_ActionFormatDuplicate_triggered(bool)
{
    // The lambda fits DuplicateSelection to the (page, int) shape and ignores the int.
    RunFormatCommand([](TFormEdit *p, int) { return DuplicateSelection(p); }, 0, false, true);
}

void TFormOrvoEd::on_ActionFormatMoveLinesUp_triggered(bool)
{
    // MoveLines takes 1 to move the lines up and 0 to move them down.
    RunFormatCommand(&MoveLines, 1, false, true);
}

void TFormOrvoEd::on_ActionFormatMoveLinesDown_triggered(bool)
{
    RunFormatCommand(&MoveLines, 0, false, true);
}

int TFormOrvoEd::ShowSortDialog(TFormEdit *page)
{
    // A set hook stands in for the dialog, and its result is returned unchanged.
    if (SortDialogHook)
        return SortDialogHook(page);
    return TFormSort::ShowAndStart(page, gMainFrame ? static_cast<QWidget *>(gMainFrame) : this);
}

void TFormOrvoEd::InstallTextToolsHooks(TFormOrvoEd *window)
{
    if (!window) {
        // A null window clears the chooser hook.
        TFormBeautify::ChooseFileHook = nullptr;
        return;
    }
    TFormBeautify::ChooseFileHook = [](int save, const QString &title, const QString &path,
                                       const QString &filter) {
        // The chooser opens over the active modal widget; a nonzero save gives a save dialog.
        QWidget *parent = QApplication::activeModalWidget();
        return save ? RFileDialog::GetSaveFileName(parent, title, path, filter)
                    : RFileDialog::GetOpenFileName(parent, title, path, filter);
    };
}

void TFormOrvoEd::ShowBeautifyDialog(TFormEdit *page)
{
    TFormBeautify *dialog =
        TFormBeautify::Instance(gMainFrame ? static_cast<QWidget *>(gMainFrame) : this);
    dialog->Prepare(page->GetBeautifyMode(), page);
    if (dialog->exec() != QDialog::Accepted)
        return;
    // The mode is stored only on accept, so a cancelled dialog leaves the page's mode unchanged.
    page->SetBeautifyMode(dialog->CurrentMode());
    // A preview already left its result in the document.
    if (dialog->PreviewRunMade())
        ReportBeautifyResult(dialog->PreviewResult());
    else
        dialog->RunBeautify(page, false);
}
