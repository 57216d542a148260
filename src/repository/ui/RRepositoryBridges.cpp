/*
 * Adapts the repository client and the repository window to the RRepositoryAccess interface the
 * page uses. Entry lookups go to the RRepository given at construction and are copied into per-id
 * RRepositoryEntryInfo records held in m_infos. The modification, diff and revert actions forward
 * to TFormRepository's static functions, and showing the browser goes through
 * RRepositoryBrowserHost. Submission and deletion come in pairs: the Run...Dialog method shows the
 * shared dialog and returns whether it was accepted, then Submit or RequestDeletion reads that
 * dialog's submitFields, doing nothing while the dialog global is null.
 */
#include "repository/ui/RRepositoryBridges.h"

#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "page/TFormEdit.h"
#include "repository/RRepository.h"
#include "repository/ui/RRepositoryBrowserHost.h"
#include "repository/ui/TFormRepository.h"
#include "repository/ui/TFormRepositoryDelete.h"
#include "repository/ui/TFormRepositorySubmit.h"
#include "repository/ui/TFormRepositoryTerms.h"

#include <QApplication>

const RRepositoryEntryInfo *RRepositoryPageBridge::FindEntry(int32_t id, bool skipDeleted)
{
    const RRepositoryEntry *e = m_repository->FindEntry(id, skipDeleted);
    if (!e)
        return nullptr;
    // operator[] creates the slot on the first lookup of an id and overwrites it on later ones.
    // The returned pointer survives lookups of other ids, because std::map never moves its nodes,
    // but its contents change with the next lookup of this id.
    RRepositoryEntryInfo &info = m_infos[id];
    info.id = e->id;
    info.fileName = e->filename;
    info.version = e->version;
    info.hash = e->hash;
    info.flags = int32_t(e->flags);
    return &info;
}

int32_t RRepositoryPageBridge::FindLatestVersion(int32_t id)
{
    // Returns -1 both when the id is unknown and when the name lookup finds nothing.
    const RRepositoryEntry *e = m_repository->FindEntry(id, false);
    if (!e)
        return -1;
    // The newest installable version of the file, not a comment on it.
    const RRepositoryEntry *newest =
        m_repository->FindEntryByName(e->kind, e->filename, QString(), 0, true, true);
    return newest ? newest->id : -1;
}

int RRepositoryPageBridge::InstallEntryById(int32_t id, bool overwrite, bool keepSettings,
                                            QString *error)
{
    // The client shows its own messages.
    if (error)
        error->clear();
    // Callers get only the client's return code; the string stays empty whatever the result.
    return m_repository->InstallEntryById(id, overwrite, keepSettings, nullptr);
}

void RRepositoryPageBridge::ShowModificationStatus(TFormEdit *page)
{
    if (page)
        TFormRepository::CheckFileModifications(page->repositoryId, page);
}

int RRepositoryPageBridge::PrepareDiff(const QString &fileName)
{
    // The version the page's file was installed from.
    int32_t installed = 0;
    // Templates are searched before scripts, so a name known as both takes the template's
    // installed id. With no config, no match, or an installed id of 0 or less, -1 is returned and
    // no comparison is started.
    if (gConfig) {
        if (RTemplateEntry *t = gConfig->FindTemplate(fileName, true, true))
            installed = t->repositoryId;
        else if (RScriptRecord *s = gConfig->FindScript(fileName, true, true))
            installed = s->repositoryId;
    }
    return installed > 0 ? TFormRepository::DiffRepositoryFiles(-1, installed, fileName) : -1;
}

void RRepositoryPageBridge::ShowDiff()
{
    TFormRepository::RunRepositoryCompare();
}

void RRepositoryPageBridge::RevertFile(TFormEdit *page)
{
    if (page)
        TFormRepository::RevertInstalledFile(page->repositoryId, page);
}

// ---- terms, submission and deletion dialogs

namespace {

// Picks the parent for modal dialogs. An explicit parent wins, then the page's top-level window,
// then the active window, which may be null.
QWidget *DialogParent(QWidget *preferred, TFormEdit *page)
{
    if (preferred)
        return preferred;
    if (page)
        return page->window();
    return QApplication::activeWindow();
}

} // namespace

bool RRepositoryPageBridge::RunSubmitDialog(int kind, TFormEdit *page)
{
    TFormRepositorySubmit *dialog = EnsureRepositorySubmitDialog(DialogParent(dialogParent, page));
    // The kind and page are handed over before the modal exec, so the dialog is prepared for this
    // file when it appears.
    dialog->CheckFile(kind, page);
    return dialog->exec() == QDialog::Accepted;
}

void RRepositoryPageBridge::Submit(int kind, TFormEdit *page)
{
    // Reads the fields collected by the submit dialog, so RunSubmitDialog must have been accepted
    // first. Without a page, an empty file name is sent.
    if (gFormRepositorySubmit)
        m_repository->Submit(kind, gFormRepositorySubmit->submitFields,
                             page ? page->GetFileName() : QString());
}

bool RRepositoryPageBridge::RunDeletionDialog(int kind, const QString &fileName)
{
    TFormRepositoryDelete *dialog =
        EnsureRepositoryDeleteDialog(DialogParent(dialogParent, nullptr));
    dialog->SetFile(kind, fileName);
    return dialog->exec() == QDialog::Accepted;
}

void RRepositoryPageBridge::RequestDeletion(int kind)
{
    // Like Submit, this relies on the fields of an accepted RunDeletionDialog.
    if (gFormRepositoryDelete)
        m_repository->SubmitDeletion(kind, gFormRepositoryDelete->submitFields);
}

bool RRepositoryPageBridge::AskRepositoryTerms(int mode)
{
    return ::AskRepositoryTerms(mode, DialogParent(dialogParent, nullptr));
}

void RRepositoryPageBridge::ShowRepository(int tab, const RRepositoryEntryInfo *entry)
{
    // A null entry becomes id 0, which selects nothing in the browser.
    RRepositoryBrowserHost::Get()->ShowRepository(tab, entry ? entry->id : 0);
}

bool RRepositoryPageBridge::IsWindowVisible()
{
    TFormRepository *browser = TFormRepository::Instance();
    // False both when the browser was never created and when it is hidden.
    return browser && browser->isVisible();
}

void RRepositoryPageBridge::RefreshCurrentTab()
{
    TFormRepository *browser = TFormRepository::Instance();
    // A hidden browser is left as it is; it is not refreshed.
    if (browser && browser->isVisible())
        browser->RefreshCurrentTab();
}
