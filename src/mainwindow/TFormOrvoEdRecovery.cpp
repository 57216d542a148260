// The main window's side of crash recovery: the manager's life, its
// settings, the status-bar indicator's tool tip, the keep-for-later writer
// that closing calls, and the Recover Changes question.
#include "mainwindow/TFormOrvoEd.h"

#include "config/RConfig.h"
#include "config/RConfigFile.h"
#include "document/RDocumentServices.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"
#include "widgets/RStatusLabel.h"
#include "workspace/RRecoveryManager.h"
#include "workspace/TFormFileList.h"
#include "workspace/TFormRecovery.h"

#include <QTimer>

#include <vector>

namespace {
RRecoveryManager *WindowRecovery()
{
    return gMainWindow ? gMainWindow->RecoveryManager() : nullptr;
}
} // namespace

// States change in bursts (a save drops the record, then the entry; a
// write starts and ends): the indicator is set once, when the current
// event is done, and never inside the save or edit that changed it.
void TFormOrvoEd::On_RecoveryStateChanged()
{
    StartStatusRefresh(false);
}

void TFormOrvoEd::CreateRecoveryManager()
{
    m_recovery = new RRecoveryManager;
    // States of documents other than the current one change silently.
    m_recovery->SetCurrentDocumentQuery(
        [] { return gCurrentEditor ? gCurrentEditor->GetFile() : nullptr; });
    connect(m_recovery, &RRecoveryManager::recoveryStateChanged, this,
            &TFormOrvoEd::On_RecoveryStateChanged);
    KeepForLaterWriter.CheckSpace = [](RFile *document) {
        RRecoveryManager *m = WindowRecovery();
        return m ? m->CheckCacheSpace(document, true) : -90;
    };
    KeepForLaterWriter.Write = [](RFile *document) {
        RRecoveryManager *m = WindowRecovery();
        return m ? m->KeepChangesForLater(document) : -99;
    };
    KeepForLaterWriter.Folder = [] {
        RRecoveryManager *m = WindowRecovery();
        return m ? m->GetRecoveryDir() : QString();
    };
}

void TFormOrvoEd::DestroyRecoveryManager()
{
    if (!m_recovery)
        return;
    KeepForLaterWriter = {};
    TFormRecovery::CurrentDocument = nullptr;
    if (RConfigFile::NormaliseRecoveryDirHook)
        RConfigFile::NormaliseRecoveryDirHook = nullptr;
    m_recovery->disconnect(this);
    // Stops the writer and unlinks every document still open.
    delete m_recovery;
    m_recovery = nullptr;
}

void TFormOrvoEd::ConfigureRecoveryManager()
{
    if (!m_recovery || !gConfig)
        return;
    m_recovery->Pause();
    m_recovery->SetInterval(gConfig->Recovery ? gConfig->RecoverySeconds : 0);
    m_recovery->SetCacheLimits(Rint64(gConfig->CacheKeepSize) * 1048576,
                               Rint64(gConfig->CacheRecoverySize) * 1048576,
                               gConfig->CacheKeepCount, gConfig->CacheRecoveryCount);
    m_recovery->SetRecoveryDir(gConfig->GetRecoveryDirectory(true));
    m_recovery->Resume();
}

void TFormOrvoEd::DropFileRecovery(RFile *document, bool afterSave)
{
    if (!m_recovery || !document)
        return;
    if (afterSave)
        m_recovery->RemoveRecoveryAfterSave(document);
    else
        m_recovery->RemoveRecovery(document);
}

void TFormOrvoEd::On_StatusBar_RecoveryToolTipAboutToShow()
{
    if (!m_recovery)
        return;
    RFile *doc = gCurrentEditor ? gCurrentEditor->GetFile() : nullptr;
    if (RStatusLabel *field = StatusField(12))
        field->setToolTip(m_recovery->GetStatusText(doc));
}

TFormRecovery *TFormOrvoEd::RecoveryDialog()
{
    if (!m_recoveryDialog) {
        QWidget *parent = gMainFrame ? static_cast<QWidget *>(gMainFrame) : this;
        m_recoveryDialog = new TFormRecovery(parent, Qt::Dialog | Qt::WindowTitleHint |
                                                         Qt::WindowSystemMenuHint |
                                                         Qt::WindowCloseButtonHint);
        TFormRecovery::CurrentDocument = [] {
            return gCurrentEditor ? gCurrentEditor->GetFile() : nullptr;
        };
    }
    return m_recoveryDialog;
}

TFormFileList *TFormOrvoEd::FileListDialog()
{
    if (!m_fileListDialog) {
        QWidget *parent = gMainFrame ? static_cast<QWidget *>(gMainFrame) : this;
        m_fileListDialog = new TFormFileList(parent, Qt::Dialog | Qt::WindowTitleHint |
                                                         Qt::WindowSystemMenuHint |
                                                         Qt::WindowCloseButtonHint);
        connect(m_fileListDialog, &TFormFileList::fileSelected, this,
                &TFormOrvoEd::On_FormFileListSelect);
    }
    return m_fileListDialog;
}

int TFormOrvoEd::ShowRecoveryDialog(RList *list)
{
    if (!list || list->GetCount() == 0 || !m_recovery)
        return 0;
    // Without a window nobody could answer: the recovery data stays for the
    // next start that has one.
    if (IsNoUserInterface())
        return 0;
    TFormRecovery *dialog = RecoveryDialog();
    RememberFocusWidget();
    dialog->Load(TFormRecovery::Recover, m_recovery, list);
    const int result = dialog->exec();
    std::vector<RFile *> documents;
    for (int i = 0; i < list->GetCount(); ++i)
        documents.push_back(list->At<RFile>(i));
    if (result == TFormRecovery::DiscardAll) {
        m_recovery->ApplyRecoveryChoices(documents, nullptr);
    } else if (result == QDialog::Accepted) {
        std::vector<bool> flags;
        dialog->GetCheckedItems(&flags);
        // Every listed document has a row, in list order.
        flags.resize(documents.size(), false);
        m_recovery->ApplyRecoveryChoices(documents, &flags);
        UpdateUndoRedoActions();
    }
    ClearStatusMessage();
    FocusCurrentFile(true);
    return 0;
}

int TFormOrvoEd::ShowManageRecoveryDialog(int mode)
{
    if (!m_recovery)
        return 0;
    TFormRecovery *dialog = RecoveryDialog();
    // No write may change the entries under the open dialog.
    m_recovery->Pause();
    m_recovery->SortEntries();
    dialog->Load(mode, m_recovery, nullptr);
    const int result = dialog->exec();
    QStringList names;
    if (result == TFormRecovery::OpenSelected)
        names = dialog->GetSelectedNames();
    m_recovery->Resume();
    if (!names.isEmpty()) {
        RList recovery;
        for (int i = 0; i < names.size(); ++i) {
            QString name = names[i];
            OpenFile(i == names.size() - 1, name, &recovery);
        }
        ShowRecoveryDialog(&recovery);
    }
    return result;
}

void TFormOrvoEd::on_ActionFileManageRecovery_triggered(bool)
{
    ShowManageRecoveryDialog(TFormRecovery::ManageAll);
}
