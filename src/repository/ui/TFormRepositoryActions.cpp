// The repository browser's buttons, menus, Status tab options, Update Now
// and Reset.
#include "repository/ui/TFormRepository.h"

#include "base/files/RFileUtils.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "page/RRepositoryAccess.h"
#include "repository/RRepository.h"
#include "repository/ui/RRepositoryBrowserHost.h"

#include <QFileInfo>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

// Each Install, Uninstall and Update button and menu action, on both tabs, passes -1 so that
// InstallEntry acts on the entry shown on the current tab. The first flag chooses install over
// uninstall, and the second marks an update.
void TFormRepository::on_ButtonTemplateInstall_clicked()
{
    InstallEntry(true, false, -1);
}

void TFormRepository::on_ButtonScriptInstall_clicked()
{
    InstallEntry(true, false, -1);
}

void TFormRepository::on_ActionInstall_triggered()
{
    InstallEntry(true, false, -1);
}

void TFormRepository::on_ButtonTemplateUninstall_clicked()
{
    InstallEntry(false, false, -1);
}

void TFormRepository::on_ButtonScriptUninstall_clicked()
{
    InstallEntry(false, false, -1);
}

void TFormRepository::on_ActionUninstall_triggered()
{
    InstallEntry(false, false, -1);
}

void TFormRepository::on_ButtonTemplateUpdate_clicked()
{
    InstallEntry(true, true, -1);
}

void TFormRepository::on_ButtonScriptUpdate_clicked()
{
    InstallEntry(true, true, -1);
}

void TFormRepository::on_ActionUpdate_triggered()
{
    InstallEntry(true, true, -1);
}

// menuVersionItem is the version row whose menu was opened, recorded by On_ActionMenu_aboutToShow.
// An id below 1 does nothing.
void TFormRepository::on_ActionInstallVersion_triggered()
{
    const int32_t id = GetItemId(menuVersionItem);
    if (id > 0)
        InstallEntry(true, false, id);
}

// The version row is found from the View button that sent the click. The file is fetched before
// the browser closes, so a failed fetch leaves everything as it was. SaveAndClose refusing (days
// out of range) also keeps the dialog open and opens nothing.
void TFormRepository::On_ButtonView_clicked(bool)
{
    const int32_t id = GetItemId(FindVersionItemByButton(qobject_cast<QWidget *>(sender())));
    if (id < 1 || !gRepository)
        return;
    QString path;
    if (gRepository->GetEntryFileById(id, path, true, true) != 0)
        return;
    if (SaveAndClose(true) < 0)
        return;
    RRepositoryBrowserHost::Get()->OpenRepositoryFile(path);
}

// The menu's actions run after the menu has closed, so the row it opened from is remembered here
// for install-version and the compare actions.
void TFormRepository::On_ActionMenu_aboutToShow()
{
    menuVersionItem = FindVersionItemByMenu(qobject_cast<QMenu *>(sender()));
}

// An invalid index, as when no row is current, leaves the shown entry as it was.
void TFormRepository::On_TreeTemplates_currentChanged(const QModelIndex &current)
{
    if (current.isValid())
        ShowEntry(REPOS_TEMPLATE, GetItemId(current));
}

void TFormRepository::On_TreeScripts_currentChanged(const QModelIndex &current)
{
    if (current.isValid())
        ShowEntry(REPOS_SCRIPT, GetItemId(current));
}

// An empty path means the current entry is not installed, or is no template or script. In that
// case the browser stays open.
void TFormRepository::on_ActionEdit_triggered()
{
    const QString path = GetInstalledFile(GetCurrentEntryId(), nullptr);
    if (path.isEmpty() || SaveAndClose(true) < 0)
        return;
    RRepositoryBrowserHost::Get()->OpenRepositoryFile(path);
}

// Any tab other than Templates counts as scripts here. The path is checked before closing, so an
// entry that is not installed leaves the browser as it is.
void TFormRepository::on_ActionViewInstalled_triggered()
{
    const bool script = TabsRepository->currentIndex() != 0;
    const QString path = GetInstalledFile(GetCurrentEntryId(), nullptr);
    if (path.isEmpty() || SaveAndClose(true) < 0)
        return;
    RRepositoryBrowserHost::Get()->ShowInstalledInformation(script, path);
}

void TFormRepository::on_ActionMoreInfo_triggered() {}

// No page is passed, so the document is found by the installed file's path alone.
void TFormRepository::on_ActionCheckModifications_triggered()
{
    CheckFileModifications(GetCurrentEntryId(), nullptr);
}

void TFormRepository::on_ActionRevert_triggered()
{
    RevertInstalledFile(GetCurrentEntryId(), nullptr);
}

// The compare actions all end here. The Compare dialog is filled first and runs only once the
// browser has hidden. If filling fails or SaveAndClose refuses, nothing is shown.
void TFormRepository::OpenVersionDiff(int32_t idA, int32_t idB, const QString &pathA)
{
    if (DiffRepositoryFiles(idA, idB, pathA) == 0 && SaveAndClose(true) >= 0)
        RunRepositoryCompare();
}

// Side A is the installed file by path, and side B is the version it was installed from.
// installedId stays 0 when nothing is installed.
void TFormRepository::on_ActionDiff_triggered()
{
    int32_t installedId = 0;
    const QString path = GetInstalledFile(GetCurrentEntryId(), &installedId);
    OpenVersionDiff(-1, installedId, path);
}

// The installed file is compared against the version whose row opened the menu, not against the
// one it was installed from.
void TFormRepository::on_ActionDiffVersion_triggered()
{
    if (!menuVersionItem)
        return;
    const int32_t id = GetItemId(menuVersionItem);
    const QString path = GetInstalledFile(GetCurrentEntryId(), nullptr);
    OpenVersionDiff(-1, id, path);
}

// The menu's version is compared with the row just below it, both by id and with no path. For
// example, with 5 rows the menu on row 2 compares rows 2 and 3, while the menu on row 4, the last,
// returns.
void TFormRepository::on_ActionDiffPrevious_triggered()
{
    if (!menuVersionItem)
        return;
    QTreeWidget *list = menuVersionItem->treeWidget();
    const int at = list ? list->indexOfTopLevelItem(menuVersionItem) : -1;
    // The oldest version has none before it.
    if (at < 0 || at + 1 >= list->topLevelItemCount())
        return;
    const int32_t a = GetItemId(menuVersionItem);
    const int32_t b = GetItemId(list->topLevelItem(at + 1));
    if (b < 1)
        return;
    OpenVersionDiff(a, b, QString());
}

void TFormRepository::on_ActionDelete_triggered()
{
    // The deletion dialog is reached through the repository seam.
    const int32_t id = GetCurrentEntryId();
    // The id is looked up in the index again, because rows and the window keep ids only and a
    // reload may have removed the entry.
    const RRepositoryEntry *e = gRepository ? gRepository->FindEntry(id, false) : nullptr;
    if (!e) {
        ShowError(QStringLiteral("Could not locate repository ID '") + QString::number(id) +
                  QStringLiteral("'."));
        return;
    }
    // kind is 1 on the Scripts tab and 0 on any other. The deletion is requested only when the
    // dialog, given the entry's file name, returns true.
    const int kind = TabsRepository->currentIndex() == 1 ? 1 : 0;
    RRepositoryAccess *access = RRepositoryAccess::Get();
    if (access->RunDeletionDialog(kind, e->filename))
        access->RequestDeletion(kind);
}

void TFormRepository::ContextMenu(QTreeView *tree, const QPoint &pos)
{
    // A click off any row gives an id below 1, and an id no longer in the index finds no entry; in
    // both cases no menu is shown.
    const int32_t id = GetItemId(tree->indexAt(pos));
    const RRepositoryEntry *e = gRepository && id > 0 ? gRepository->FindEntry(id, false) : nullptr;
    if (!e)
        return;
    // Install and Uninstall are never shown together. Update is shown only for an installed entry
    // that also carries the update flag. The click point is mapped from the viewport to the
    // screen.
    const bool installed = e->flags & REPOS_FLAG_INSTALLED;
    ActionInstall->setVisible(!installed);
    ActionUninstall->setVisible(installed);
    ActionUpdate->setVisible(installed && (e->flags & REPOS_FLAG_UPDATE));
    actionMenu->popup(tree->viewport()->mapToGlobal(pos));
}

void TFormRepository::on_TreeTemplates_customContextMenuRequested(const QPoint &pos)
{
    ContextMenu(TreeTemplates, pos);
}

void TFormRepository::on_TreeScripts_customContextMenuRequested(const QPoint &pos)
{
    ContextMenu(TreeScripts, pos);
}

// ---- Status tab

void TFormRepository::on_CheckRepositoryUpdates_clicked(bool checked)
{
    // The days box is editable only while automatic checks are on. Each option on this tab is
    // written to the configuration as soon as it changes.
    EditRepositoryDays->setEnabled(checked);
    if (gConfig)
        gConfig->RepositoryCheckUpdates = checked ? 1 : 0;
}

void TFormRepository::on_EditRepositoryDays_textEdited(const QString &text)
{
    int error = 0;
    // Only a whole number from 1 to 365 is stored. Empty text, 0, 400 or letters leave the stored
    // value unchanged.
    const int64_t days = ParseInteger(text.trimmed(), 1, &error, true, false, nullptr);
    if (error == 0 && days >= 1 && days <= 365 && gConfig)
        gConfig->RepositoryCheckDays = int32_t(days);
}

void TFormRepository::on_CheckRepositoryAskToInstall_clicked(bool checked)
{
    // The template's own box follows the enabled state.
    if (const QModelIndex row = TreeTemplates->currentIndex(); row.isValid())
        ShowEntry(REPOS_TEMPLATE, GetItemId(row));
    if (gConfig)
        gConfig->RepositoryAskToInstall = checked ? 1 : 0;
}

void TFormRepository::on_CheckRepositoryTermsUse_clicked(bool checked)
{
    if (gConfig)
        gConfig->RepositoryTermsUseAgreed = checked ? 1 : 0;
}

void TFormRepository::on_CheckRepositoryTermsUpload_clicked(bool checked)
{
    if (gConfig)
        gConfig->RepositoryTermsUploadAgreed = checked ? 1 : 0;
}

void TFormRepository::on_LabelRepositoryTermsUse_linkActivated(const QString &)
{
    // Stored only when the dialog is closed with Close.
    if (RRepositoryAccess::Get()->AskRepositoryTerms(0))
        CheckRepositoryTermsUse->setChecked(true);
}

void TFormRepository::on_LabelRepositoryTermsUpload_linkActivated(const QString &)
{
    if (RRepositoryAccess::Get()->AskRepositoryTerms(1))
        CheckRepositoryTermsUpload->setChecked(true);
}

void TFormRepository::on_ButtonRepositoryUpdateNow_clicked()
{
    RRepositoryBrowserHost *host = RRepositoryBrowserHost::Get();
    // A failure shows as one line on every tab, not as a message box.
    if (gRepository)
        gRepository->quietErrors = true;
    // quietErrors is set only around the update call, so a failure is left in lastMessage instead
    // of being shown in a box. A positive result changes neither the notice nor the lists.
    const int result = host->CheckRepositoryUpdate(1);
    if (gRepository)
        gRepository->quietErrors = false;
    if (result < 0) {
        updateFailure = gRepository && !gRepository->lastMessage.isEmpty()
                            ? gRepository->lastMessage
                            : QStringLiteral("The repository could not be updated.");
        // Newlines become spaces so the notice stays one line on each tab.
        updateFailure.replace(QLatin1Char('\n'), QLatin1Char(' '));
    } else if (result == 0) {
        updateFailure.clear();
    }
    UpdateNotices();
    if (result == 0 && gRepository) {
        // Refill every tab from the new records.
        const int count = host->UpdateRepositoryNewItems();
        // The refill rebuilds the version rows, so no remembered row is kept.
        menuVersionItem = nullptr;
        FillTemplateTree();
        FillScriptTree();
        FillHistory();
        UpdateRecentNotice();
        LabelRecentDate->setText(NewestRecordText());
        // A count of 0 or below reports that the repository is up to date. Otherwise View (button
        // 0) switches to tab 3, the history.
        if (count <= 0) {
            ShowInfo(
                QStringLiteral("The repository is up to date. No new records were downloaded."));
        } else if (ShowMessageBox(4,
                                  QStringLiteral("The repository has been updated with ") +
                                      QString::number(count) +
                                      QStringLiteral(" new records. Would you like to view "
                                                     "them now?"),
                                  RMessageButton(QStringLiteral("&View"), 0),
                                  RMessageButton(QStringLiteral("&Cancel"), 1)) == 0) {
            TabsRepository->setCurrentIndex(3);
        }
    }
    if (gRepository)
        LabelRepositoryUpdatesDate->setText(gRepository->GetLastUpdateText());
}

void TFormRepository::on_ActionResetRepository_triggered()
{
    // Anything but Reset leaves the repository untouched.
    if (ShowMessageBox(4, QStringLiteral("Are you sure you wish to reset the repository?"),
                       RMessageButton(QStringLiteral("&Reset"), 0),
                       RMessageButton(QStringLiteral("&Cancel"), 1)) != 0)
        return;
    if (!gRepository)
        return;
    const QString path = gRepository->GetIndexFileName(true);
    // With no index file on disk there is nothing to reset, and no message is shown.
    if (!QFileInfo::exists(path))
        return;
    if (!DeleteFile(path)) {
        ShowError(QStringLiteral("Could not delete file '") + path +
                  QStringLiteral("'. The repository could not be reset."));
        return;
    }
    // An empty index, and the next update starts from the first revision.
    gRepository->LoadIndex();
    if (gConfig) {
        gConfig->RepositoryLastUpdate = QDateTime();
        gConfig->RepositoryLastRevision = -1;
    }
    // The cleared date and revision are written out at once. Refresh with -2 then refills every
    // tab and refreshes the status.
    RRepositoryBrowserHost::Get()->WriteSettings();
    Refresh(-2, 0, true);
}
