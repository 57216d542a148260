// The File menu commands beyond opening and the plain saves: Save
// Selection, Close, Close All, Revert, Rename File, Delete File, E-mail,
// printing, and the drive and process openers.
#include "mainwindow/TFormOrvoEd.h"

#include "base/files/RFileUtils.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"
#include "platform/RMail.h"

namespace {

// A two-button question: 0 for the first button, 1 (also Escape) for the
// second.
int AskFileCommand(int icon, const QString &text, const QString &yes, const QString &no)
{
    if (TFormOrvoEd::QuestionHook)
        return TFormOrvoEd::QuestionHook(text, nullptr);
    return ShowMessageBox(icon, text, RMessageButton(yes, 0), RMessageButton(no, 1));
}

} // namespace

void TFormOrvoEd::on_ActionFileOpenDrive_triggered(bool)
{
    RunOpenDriveCommand();
}

void TFormOrvoEd::on_ActionFileOpenProcess_triggered(bool)
{
    RunOpenProcessCommand();
}

void TFormOrvoEd::on_ActionFileSaveSelection_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    const Rint64 size = page->GetSelectionSize();
    if (size == 0) {
        TFormOrvoEd::ReportError(
            QStringLiteral("File could not be saved since no bytes were selected."));
        return;
    }
    // The range is passed as file positions: a starting address only
    // changes the suggested name, never which bytes are written.
    SaveFileAs(page, 4, page->GetSelectionStart(), size);
}

void TFormOrvoEd::on_ActionFileClose_triggered(bool)
{
    if (!gCurrentTabPage)
        return;
    CloseFile(gCurrentTabPage, true, true, 1);
    UpdateFileMenuActions();
}

void TFormOrvoEd::on_ActionFileCloseAll_triggered(bool)
{
    CloseAllFiles(false, true);
}

void TFormOrvoEd::on_ActionFileRevert_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return;
    const bool hadChanges = doc->DeviceType() == RFile::DeviceFile && doc->IsModified();
    const QString name = page->GetFileName();
    if (RevertFile(doc, false, false) > 0)
        ShowStatusMessage(
            (hadChanges ? QStringLiteral("Reloaded '") : QStringLiteral("Refreshed '")) + name +
            QStringLiteral("'."));
}

void TFormOrvoEd::on_ActionFileRenameFile_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return;
    if (doc->IsUntitled()) {
        TFormOrvoEd::ReportError(
            QStringLiteral("Cannot rename file because the file has not been saved on disk."));
        return;
    }
    switch (doc->DeviceType()) {
    case RFile::DeviceLogicalDrive:
    case RFile::DevicePhysicalDrive:
        TFormOrvoEd::ReportError(QStringLiteral("Cannot rename a drive."));
        return;
    case RFile::DeviceProcess:
        TFormOrvoEd::ReportError(QStringLiteral("Cannot rename a process."));
        return;
    default:
        break;
    }
    // Any failed save stops the rename, not only -1.
    if (doc->IsModified()) {
        const QString text =
            QStringLiteral("File must be saved before it can be renamed. Save changes to '") +
            doc->Name() + QStringLiteral("'?");
        if (AskFileCommand(4, text, QStringLiteral("&Save"), QStringLiteral("&Cancel")) != 0)
            return;
        if (SaveFileAs(page, 0, 0, 0) < 0 || gCurrentEditor != page)
            return;
    }
    SaveFileAs(page, 3, 0, 0);
}

void TFormOrvoEd::on_ActionFileDeleteFile_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return;
    switch (doc->DeviceType()) {
    case RFile::DeviceLogicalDrive:
    case RFile::DevicePhysicalDrive:
        TFormOrvoEd::ReportError(QStringLiteral("Cannot delete a drive."));
        return;
    case RFile::DeviceProcess:
        TFormOrvoEd::ReportError(QStringLiteral("Cannot delete a process."));
        return;
    default:
        break;
    }
    const QString name = doc->Name();
    const QString text = QStringLiteral("Warning: The file '") + name +
                         QStringLiteral("' will be deleted from disk. Are you sure you want to "
                                        "delete the file?");
    if (AskFileCommand(2, text, QStringLiteral("&Delete"), QStringLiteral("&Cancel")) != 0)
        return;
    const bool untitled = doc->IsUntitled();
    CloseFileViews(doc, true, false);
    // A file that is already gone is no failure.
    if (untitled)
        return;
    if (!DeleteFile(name) && FileExists(name))
        TFormOrvoEd::ReportError(QStringLiteral("Could not delete file from disk. Another program "
                                                "may be accessing this file or file may be "
                                                "read-only."));
}

void TFormOrvoEd::on_ActionFileEmailFile_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return;
    // A save that could not reopen its file has closed the page.
    if (QueryClose(page, false) < 0 || gCurrentEditor != page)
        return;
    // An untitled document's name is no path, whatever the working
    // folder holds.
    const QString path = doc->Name();
    if (doc->IsUntitled() || !FileExists(path)) {
        TFormOrvoEd::ReportError(
            QStringLiteral("File could not be e-mailed since it does not exist on disk."));
        return;
    }
    // The names go to the mailer whole; no code page narrows them.
    const QString subject = QStringLiteral("See attached file '%1'").arg(ExtractFileName(path));
    const int status = SendMailHook ? SendMailHook(subject, path)
                                    : RPlatform::SendMailWithAttachment(subject, path);
    if (status != 0)
        TFormOrvoEd::ReportError(QStringLiteral("Could not send email message. Your system may not "
                                                "be configured correctly to use this command. (") +
                                 QString::number(status) + QLatin1Char(')'));
}

void TFormOrvoEd::on_ActionFilePrint_triggered(bool)
{
    RunPrintCommand(0);
}

void TFormOrvoEd::on_ActionFilePrintPreview_triggered(bool)
{
    RunPrintCommand(1);
}

void TFormOrvoEd::on_ActionFilePageSetup_triggered(bool)
{
    RunPrintCommand(2);
}
