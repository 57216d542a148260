// Drives, processes and properties from the main window's commands.
#include "mainwindow/TFormOrvoEd.h"

#include "config/RStateBlocks.h"
#include "document/RFileUnix.h"
#include "drives/TFormOpenDrive.h"

#include <QApplication>

TFormOpenDrive *TFormOrvoEd::OpenDriveDialog()
{
    if (!m_openDriveDialog) {
        QWidget *parent = gMainFrame ? static_cast<QWidget *>(gMainFrame) : this;
        m_openDriveDialog = new TFormOpenDrive(
            parent,
            Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                Qt::WindowCloseButtonHint,
            gIsAdministrator);
    }
    return m_openDriveDialog;
}

void TFormOrvoEd::RunOpenDriveCommand()
{
    TFormOpenDrive *dialog = OpenDriveDialog();
    RememberFocusWidget();
    dialog->FillDriveList();
    if (dialog->exec() == QDialog::Accepted) {
        QString name = TFormOpenDrive::State().lastDriveName;
        if (OpenFile(true, name, nullptr, TFormOpenDrive::State().openReadOnly != 0) >= 0)
            return;
    } else if (dialog->RestartRequested) {
        SetRestartMode(104);
        if (QueryCloseAll()) {
            QuitApplication();
            return;
        }
        SetRestartMode(0);
    }
    FocusCurrentFile(true);
}

void TFormOrvoEd::On_ShowOpenDriveDialog()
{
    RunOpenDriveCommand();
}
