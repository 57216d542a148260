/*
 * Connects the main window to the repository through bridge objects. AttachRepository swaps in a
 * repository: it first uninstalls the previous bridges from their global slots, then deletes the
 * old repository if this window owns it, and finally installs a fresh set of four bridges plus the
 * install-by-name hook. Through these bridges the repository asks about open documents, the update
 * checks query the index, and the repository browser calls back into the window. CreateRepository
 * builds an owned repository once and loads its index, while a repository handed straight to
 * AttachRepository stays unowned. OpenRepositoryFile opens or focuses a file and marks
 * temporary-folder copies read-only.
 */
#include "mainwindow/TFormOrvoEd.h"

#include "base/files/RPathUtils.h"
#include "config/RConfig.h"
#include "config/RDefaultLists.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"
#include "repository/RRepository.h"
#include "repository/RRepositoryHost.h"
#include "repository/RUpdateServices.h"
#include "repository/ui/RRepositoryBridges.h"
#include "repository/ui/RRepositoryBrowserHost.h"
#include "repository/ui/TFormRepository.h"
#include "tools/TFormCompare.h"
#include "tools/TFormOutputCompare.h"

#include <QDialog>
#include <limits>

// The open documents, as the repository sees them. Named, not file-local:
// the window's bridge record holds them.
class RRepositoryWindowHost : public RRepositoryHost
{
public:
    explicit RRepositoryWindowHost(TFormOrvoEd *window) : m_window(window) {}

    // Every override below looks the path up through this, so a path that is not open makes each
    // of them return false or do nothing.
    RFile *Doc(const QString &path) const { return m_window->FindOpenFile(path, 0); }
    bool IsOpen(const QString &path) override { return Doc(path) != nullptr; }
    bool IsOpenAndModified(const QString &path) override
    {
        RFile *f = Doc(path);
        return f && f->IsModified();
    }
    bool ReadOpenFile(const QString &path, QByteArray *bytes) override
    {
        RFile *f = Doc(path);
        if (!f || !bytes)
            return false;
        const Rint64 size = f->Size();
        // The cap is int's maximum even though the array takes a qsizetype, so a negative size or
        // a document beyond that makes the read fail instead of being truncated.
        if (size < 0 || size > Rint64(std::numeric_limits<int>::max()))
            return false;
        bytes->resize(qsizetype(size));
        // An empty document succeeds without reading; otherwise ReadBytes must return exactly
        // size, so asking for 10 and getting 8 returns false with the array still resized to 10.
        return size == 0 || f->ReadBytes(0, size, bytes->data()) == size;
    }
    void SuspendFile(const QString &path) override
    {
        if (RFile *f = Doc(path)) {
            f->SuspendHandle();
            f->DetachReferencingFiles(false);
        }
    }
    void ReloadFile(const QString &path) override
    {
        if (RFile *f = Doc(path)) {
            // The IDs are located again after the revert, on the reloaded contents.
            m_window->RevertFile(f, true, true);
            TFormEdit::LocateRepositoryIDs(f);
        }
    }
    void ReapplyPageInterfaces(const QString &path) override
    {
        if (RFile *f = Doc(path)) {
            f->ReapplyInterfaces();
            TFormEdit::LocateRepositoryIDs(f);
        }
    }
    void CloseFileViews(const QString &path) override
    {
        if (RFile *f = Doc(path))
            m_window->CloseFileViews(f, false, false);
    }
    void LocateRepositoryIds() override { m_window->RefreshRepositoryStates(); }
    int RunCompareDialog(const QString &fileA, int32_t idA, int32_t idB) override
    {
        auto *dialog = static_cast<TFormCompare *>(m_window->EnsureCompareDialog());
        dialog->LoadFiles(fileA, QString(), idA, idB);
        // Accepted maps to 0 and any other way of closing the dialog maps to -1.
        return m_window->RunToolDialog(dialog) == QDialog::Accepted ? 0 : -1;
    }
    void RunCompare() override
    {
        auto *dialog = static_cast<TFormCompare *>(m_window->EnsureCompareDialog());
        // The callback gets the comparison result; only a non-negative result focuses the output
        // grid, and only when that panel exists.
        dialog->Compare([](int result) {
            if (result >= 0)
                if (TFormOutputCompare *panel = TFormOutputCompare::Get())
                    panel->FocusGrid();
        });
    }

private:
    TFormOrvoEd *m_window;
};

// The update checks' questions, answered by the index.
class RRepositoryIndexBridge : public RRepositoryIndex
{
public:
    explicit RRepositoryIndexBridge(RRepository *repository) : m_repository(repository) {}
    int GetLastRecordId() override { return m_repository->GetNewestRecordId(); }
    int GetNumEntries() override { return m_repository->GetNumEntries(); }
    // GetEntry's result is used without a check, so index must lie within 0 to GetNumEntries() -
    // 1.
    int GetEntryId(int index) override { return m_repository->GetEntry(index)->id; }
    int Update(bool force) override { return m_repository->UpdateFromServer(force); }

private:
    RRepository *m_repository;
};

// What the repository window asks of the main window.
class RRepositoryBrowserBridge : public RRepositoryBrowserHost
{
public:
    explicit RRepositoryBrowserBridge(TFormOrvoEd *window) : m_window(window) {}
    QWidget *Frame() override
    {
        return gMainFrame ? static_cast<QWidget *>(gMainFrame) : static_cast<QWidget *>(m_window);
    }
    void ShowRepository(int tab, int32_t entryId) override
    {
        RRepositoryEntryInfo entry;
        entry.id = entryId;
        // An id of zero or below means no entry: ShowRepository then gets null and just opens the
        // tab.
        m_window->ShowRepository(tab, entryId > 0 ? &entry : nullptr, 0);
    }
    void OpenRepositoryFile(const QString &path) override { m_window->OpenRepositoryFile(path); }
    void ShowInstalledInformation(bool script, const QString &path) override
    {
        m_window->ShowInstalledInformation(script, path);
    }
    int CheckRepositoryUpdate(int force) override { return m_window->CheckRepositoryUpdate(force); }
    int UpdateRepositoryNewItems() override { return m_window->UpdateRepositoryNewItems(); }
    void UpdateTemplateMenu(bool rebuild) override { m_window->UpdateTemplateMenu(rebuild); }
    void UpdateScriptMenu(bool rebuild) override { m_window->UpdateScriptMenu(rebuild); }
    void WriteSettings() override
    {
        if (gConfig)
            gConfig->Write();
    }

private:
    TFormOrvoEd *m_window;
};

namespace {

// Any nonzero finalFlag becomes true; with no global repository the result is -1.
int RepositoryInstallByName(int kind, const QString &fileName, RList &list, QStringList *names,
                            int finalFlag)
{
    return gRepository ? gRepository->InstallByName(kind, fileName, list, names, finalFlag != 0)
                       : -1;
}

} // namespace

// Holds the four bridges in one allocation so AttachRepository can install and take them back
// together; page and index talk to the repository, host and browser to the window.
struct RRepositoryWindowBridges
{
    RRepositoryWindowHost host;
    RRepositoryPageBridge page;
    RRepositoryIndexBridge index;
    RRepositoryBrowserBridge browser;

    RRepositoryWindowBridges(TFormOrvoEd *window, RRepository *repository)
        : host(window), page(repository), index(repository), browser(window)
    {}
};

void TFormOrvoEd::CreateRepository()
{
    // A call while a repository is attached does nothing, so the index is loaded only once.
    if (m_repository)
        return;
    auto *repository = new RRepository(this);
    AttachRepository(repository);
    // Set after AttachRepository, which always resets ownership to false; the next
    // AttachRepository will delete this repository.
    m_ownsRepository = true;
    repository->LoadIndex();
}

void TFormOrvoEd::AttachRepository(RRepository *repository)
{
    if (m_repositoryBridges) {
        // Only what is still ours is taken back.
        if (RRepositoryHost::Get() == &m_repositoryBridges->host)
            RRepositoryHost::Install(nullptr);
        if (RRepositoryAccess::Get() == &m_repositoryBridges->page)
            RRepositoryAccess::Install(nullptr);
        if (RRepositoryIndex::Get() == &m_repositoryBridges->index)
            RRepositoryIndex::Install(nullptr);
        if (RRepositoryBrowserHost::Get() == &m_repositoryBridges->browser)
            RRepositoryBrowserHost::Install(nullptr);
        if (RDefaultListHooks::InstallByName == &RepositoryInstallByName)
            RDefaultListHooks::InstallByName = nullptr;
        // The bridges are deleted only after each global slot still pointing at them has been
        // cleared, so no installed pointer is left to freed memory.
        delete m_repositoryBridges;
        m_repositoryBridges = nullptr;
    }
    // The global is cleared only while it still refers to this window's repository.
    if (m_repository && gRepository == m_repository)
        gRepository = nullptr;
    // Only a repository made by CreateRepository is deleted here; one passed in from outside is
    // not.
    if (m_ownsRepository)
        delete m_repository;
    m_repository = repository;
    m_ownsRepository = false;
    // Passing null just detaches: the bridges and global are gone and nothing new is installed.
    if (!repository)
        return;
    gRepository = repository;
    m_repositoryBridges = new RRepositoryWindowBridges(this, repository);
    RRepositoryHost::Install(&m_repositoryBridges->host);
    // Dialogs from the page bridge get the main frame as parent when there is one, else this
    // window, matching Frame() in the browser bridge.
    m_repositoryBridges->page.dialogParent =
        gMainFrame ? static_cast<QWidget *>(gMainFrame) : static_cast<QWidget *>(this);
    RRepositoryAccess::Install(&m_repositoryBridges->page);
    RRepositoryIndex::Install(&m_repositoryBridges->index);
    RRepositoryBrowserHost::Install(&m_repositoryBridges->browser);
    RDefaultListHooks::InstallByName = &RepositoryInstallByName;
}

void TFormOrvoEd::OpenRepositoryFile(const QString &path)
{
    // An editor already showing the path is made current instead of opening a second copy.
    if (TFormEdit *open = FindEditorForFile(path, 0)) {
        SetCurrentFile(open, true);
    } else {
        QString name = path;
        OpenFile(true, name);
    }
    if (gCurrentEditor)
        gCurrentEditor->window()->activateWindow();
    // Versions in the temporary folder are copies: editing them would be lost.
    if (m_repository && ExtractFilePath(path, true) == m_repository->GetTempDirectory(true))
        if (RFile *file = FindOpenFile(path, 0))
            file->SetReadOnly(true);
}

void TFormOrvoEd::ShowInstalledInformation(bool script, const QString &path)
{
    // Scripts and templates select different option pages; the path is passed on unchanged.
    ShowOptions(script ? 17 : 18, path);
}

void TFormOrvoEd::on_ActionTemplateRepository_triggered()
{
    // Tab 0 is the template side, opened with no entry selected.
    ShowRepository(0, nullptr, 0);
}

void TFormOrvoEd::on_ActionScriptRepository_triggered()
{
    // Tab 1 is the script side, opened with no entry selected.
    ShowRepository(1, nullptr, 0);
}
