// Drives, processes and properties from the main window's commands.
#include "mainwindow/TFormOrvoEd.h"

#include "config/RStateBlocks.h"
#include "document/RFileUnix.h"
#include "drives/TFormOpenDrive.h"
#include "drives/TFormOpenProcess.h"
#include "drives/TFormOutputProcess.h"
#include "document/RProcess.h"
#include "drives/TFormProperties.h"
#include "page/TFormEdit.h"

#include <QApplication>

#include <algorithm>

// Made on first use and then reused. The parent is gMainFrame when it exists, and gIsAdministrator
// is passed to the dialog.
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

// Returns right after a drive opens, or when the user agrees to close everything for a restart.
// Every other outcome gives focus back to the current file.
void TFormOrvoEd::RunOpenDriveCommand()
{
    TFormOpenDrive *dialog = OpenDriveDialog();
    RememberFocusWidget();
    dialog->FillDriveList();
    if (dialog->exec() == QDialog::Accepted) {
        // The drive name and the read-only choice are read from the dialog's saved state after it
        // is accepted.
        QString name = TFormOpenDrive::State().lastDriveName;
        if (OpenFile(true, name, nullptr, TFormOpenDrive::State().openReadOnly != 0) >= 0)
            return;
    } else if (dialog->RestartRequested) {
        // The restart mode is set before QueryCloseAll and reset to 0 when closing is refused, so
        // a refused restart leaves no mode behind.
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

// Shows the properties of the page's file in a dialog kept for each device type. A page without a
// file does nothing.
void TFormOrvoEd::ShowPropertiesDialog(TFormEdit *page)
{
    if (!page || !page->GetFile())
        return;
    RFile *file = page->GetFile();
    // The device type is clamped to 0 to 3, so it always indexes the dialog array. For example, 7
    // becomes 3 and -1 becomes 0.
    const int type = std::clamp(file->DeviceType(), 0, 3);
    RememberFocusWidget();
    // This is a reference into the array, so a dialog made below stays in its slot for later
    // calls.
    QDialog *&dialog = m_propertiesDialogs[type];
    if (!dialog) {
        QWidget *parent = gMainFrame ? static_cast<QWidget *>(gMainFrame) : this;
        const Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint |
                                      Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        switch (type) {
        case RFile::DeviceFile:
            dialog = new TFormPropertiesFile(parent, flags);
            break;
        case RFile::DeviceLogicalDrive:
            dialog = new TFormPropertiesLogical(parent, flags);
            break;
        case RFile::DevicePhysicalDrive:
            dialog = new TFormPropertiesPhysical(parent, flags);
            break;
        default:
            dialog = new TFormPropertiesProcess(parent, flags);
            break;
        }
    }
    // The dialog is refilled from the file on every call, because one dialog serves every file of
    // its type.
    switch (type) {
    case RFile::DeviceFile:
        static_cast<TFormPropertiesFile *>(dialog)->FillProperties(file);
        break;
    case RFile::DeviceLogicalDrive:
        static_cast<TFormPropertiesLogical *>(dialog)->FillProperties(file);
        break;
    case RFile::DevicePhysicalDrive:
        static_cast<TFormPropertiesPhysical *>(dialog)->FillProperties(file);
        break;
    default:
        static_cast<TFormPropertiesProcess *>(dialog)->FillProperties(file);
        break;
    }
    // When ExecPropertiesHook is set it runs the dialog in place of exec.
    if (ExecPropertiesHook)
        ExecPropertiesHook(dialog);
    else
        dialog->exec();
    FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionEditProperties_triggered(bool)
{
    ShowPropertiesDialog(gCurrentEditor);
}

TFormOpenProcess *TFormOrvoEd::OpenProcessDialog()
{
    // Made on first use, parented like the drive dialog, and then reused.
    if (!m_openProcessDialog) {
        QWidget *parent = gMainFrame ? static_cast<QWidget *>(gMainFrame) : this;
        m_openProcessDialog = new TFormOpenProcess(
            parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                        Qt::WindowCloseButtonHint);
    }
    return m_openProcessDialog;
}

void TFormOrvoEd::RunOpenProcessCommand()
{
    TFormOpenProcess *dialog = OpenProcessDialog();
    // A negative result reports an error and returns before the focus widget is remembered.
    if (dialog->FillProcessList() < 0) {
        TFormOrvoEd::ReportError(QStringLiteral("No processes could be located."));
        return;
    }
    RememberFocusWidget();
    // When ExecOpenProcessHook is set, its result is used in place of exec.
    const int result = ExecOpenProcessHook ? ExecOpenProcessHook(dialog) : dialog->exec();
    // The dialog state is captured whether the dialog was accepted or not.
    dialog->CaptureState();
    if (result == QDialog::Accepted) {
        // When no process comes back, or the open fails, control falls through to refocus the
        // current file.
        if (RProcess *process = dialog->TakeResultProcess()) {
            if (m_processPanel)
                m_processPanel->Refresh();
            QString title = GetProcessTitle(process);
            if (OpenFile(true, title, nullptr, TFormOpenProcess::State().readOnly != 0, 0, true,
                         true, process) >= 0)
                return;
        }
    }
    FocusCurrentFile(true);
}

QWidget *TFormOrvoEd::CreateProcessPanel(QDockWidget *dock)
{
    m_processPanel = new TFormOutputProcess(dock);
    return m_processPanel;
}

void TFormOrvoEd::InstallProcessPanelHooks(TFormOrvoEd *window)
{
    if (!window) {
        TFormOutputProcess::ExportCSVHook = nullptr;
        return;
    }
    // The hook returns the CSV export's result, or -1 when there is no main window.
    TFormOutputProcess::ExportCSVHook = [](const QString &name, QAbstractItemView *view) {
        return gMainWindow ? gMainWindow->ExportViewCSV(name, view) : -1;
    };
}

// Refreshes the process panel only while it is visible.
void TFormOrvoEd::ProcessPanelPageEntered()
{
    if (m_processPanel)
        m_processPanel->RefreshIfVisible();
}

void TFormOrvoEd::ProcessPanelFollowCursor()
{
    if (m_processPanel)
        m_processPanel->FollowCursor();
}
