// File > Print, Print Preview and Page Setup, Edit > Paste Special, the
// Export Hex dialog's run and the copy-as commands' remembered options.
#include "mainwindow/TFormOrvoEd.h"

#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "document/RClipboard.h"
#include "document/RFile.h"
#include "mainwindow/RMainWindowServices.h"
#include "page/RCopyAsValues.h"
#include "page/RPasteType.h"
#include "page/TFormEdit.h"
#include "tools/RPageSetupSettings.h"
#include "tools/TFormExport.h"
#include "tools/TFormPageSetup.h"
#include "tools/TFormPasteSpecial.h"
#include "tools/TFormPrintPreview.h"

#include <QPointer>

namespace {

// Held in a QPointer, which turns null when the dialog is destroyed, so RunPasteSpecial makes a
// new one instead of using a deleted object. Otherwise one dialog serves every call.
QPointer<TFormPasteSpecial> gPasteSpecialDialog;

} // namespace

// A null window clears both hooks; any other window installs them. The copy-as hook calls Setup
// with the type before reading, so the bytes per row and word address choice are those stored for
// that type.
void TFormOrvoEd::InstallPrintingHooks(TFormOrvoEd *window)
{
    if (!window) {
        gCopyAsValuesHook = nullptr;
        TFormExport::BrowseHook = nullptr;
        return;
    }
    // Copy-as exports take the options the Export Hex dialog remembers per type.
    gCopyAsValuesHook = [](int type) {
        TFormExport *dialog = ExportDialog();
        dialog->Setup(type, QString());
        RCopyAsValues v;
        v.bytesPerRow = dialog->GetBytesPerRow();
        v.wordAddresses = dialog->IsWordAddressFormat(type);
        return v;
    };
    TFormExport::BrowseHook = [](QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, QString *) {
        return RFileDialog::GetSaveFileName(parent, caption, dir, filter);
    };
}

void TFormOrvoEd::RunPrintCommand(int command)
{
    if (!gCurrentEditor)
        return;
    // Command 0 prints with the page setup EnsurePageSetup returns, 1 opens the preview, and any
    // other value opens the page setup dialog. Nothing happens without a current page.
    switch (command) {
    case 0:
        PrintDocument(EnsurePageSetup());
        break;
    case 1:
        ShowPrintPreview();
        break;
    default:
        ShowPageSetup();
        break;
    }
    FocusCurrentFile(true);
}

void TFormOrvoEd::RunPasteSpecial()
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    if (!gPasteSpecialDialog) {
        gPasteSpecialDialog = new TFormPasteSpecial(window());
        gPasteSpecialDialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint |
                                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
    TFormPasteSpecial *dialog = gPasteSpecialDialog;
    // FillFormats returns how many formats the clipboard offers. With none, the warning goes to
    // ErrorHook when set, else to a warning box, and the dialog is not shown.
    if (dialog->FillFormats(Clipboard()) == 0) {
        const QString text = QStringLiteral("No data on the clipboard to paste.");
        if (ErrorHook)
            ErrorHook(text);
        else
            ShowWarning(text);
        FocusCurrentFile(true);
        return;
    }
    RememberFocusWidget();
    // The modal loop may change the current page, so the paste only runs on the page the dialog
    // was opened for. The paste type is set for this one paste and reset to empty at once, so
    // later plain pastes carry no chosen type.
    if (dialog->exec() == QDialog::Accepted && gCurrentEditor == page) {
        SetNextPasteType(dialog->selectedFormat);
        page->Paste(-1, RFile::UndoSingle, 0);
        SetNextPasteType(QString());
        RefreshFileInterface(page);
    }
    activateWindow();
    FocusCurrentFile(true);
}

bool TFormOrvoEd::RunExportDialog(int lastType, const QString &defaultName, RExportAnswers &answers)
{
    TFormEdit *page = gCurrentEditor;
    RFile *doc = gCurrentFile;
    // False means no page or document, or a cancelled dialog; answers is written only when the
    // dialog is accepted.
    if (!page || !doc)
        return false;
    TFormExport *dialog = ExportDialog();
    dialog->Setup(lastType, ExtractFileName(doc->GetDisplayName()), page);
    dialog->SetFileName(defaultName);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    answers.type = dialog->GetType();
    answers.fileName = dialog->GetFileName();
    answers.startAddress = dialog->GetStartAddress();
    answers.rangeStart = dialog->GetRangeStart();
    answers.rangeSize = dialog->GetRangeSize();
    answers.bytesPerRow = dialog->GetBytesPerRow();
    answers.wordAddresses = dialog->IsWordAddressFormat(answers.type) != 0;
    return true;
}
