// The Workspace and Project panels and how the window keeps them in step
// with its pages, recent files and project.
#include "mainwindow/TFormOrvoEd.h"

#include "base/containers/RList.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RConfigFolders.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "mainwindow/RMainWindowServices.h"
#include "page/TFormEdit.h"
#include "widgets/REditPage.h"
#include "widgets/RWorkspaceLayout.h"
#include "workspace/RProject.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/TFormExplorer.h"
#include "workspace/RWorkspaceHost.h"
#include "workspace/TFormProject.h"
#include "workspace/TFormWorkspace.h"
#include "base/files/RFileUtils.h"
#include "base/files/RPathUtils.h"

#include <QDir>
#include <QDockWidget>
#include <QFileInfo>

// The trees show the drive, process and blank icons of other folders.
static void ProjectsInitIconResources()
{
    // The static local runs its initializer once, so both resource sets are registered on the
    // first call only. The function sits outside any namespace because Q_INIT_RESOURCE cannot be
    // used inside one.
    static const bool done = [] {
        Q_INIT_RESOURCE(drives_icons);
        Q_INIT_RESOURCE(customize_icons);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// What the trees ask of the window; each call finds the window anew, as a
// tree may outlive it in tests.
class ProjectsWorkspaceHost : public RWorkspaceHost
{
public:
    // Pages are found by their title as the trees show it. With no window or no matching page the
    // name is empty, and the page methods below do nothing.
    QString PageDocumentName(const QString &title) override
    {
        TFormEdit *page = gMainWindow ? gMainWindow->FindEditorByFileName(title) : nullptr;
        return page ? page->GetFileName() : QString();
    }
    void ActivatePage(const QString &title) override
    {
        if (TFormEdit *page = gMainWindow ? gMainWindow->FindEditorByFileName(title) : nullptr)
            gMainWindow->SetCurrentFile(page, true);
    }
    void ClosePage(const QString &title) override
    {
        if (TFormEdit *page = gMainWindow ? gMainWindow->FindEditorByFileName(title) : nullptr)
            gMainWindow->CloseFile(page, true, true, 1);
    }
    void SavePage(const QString &title) override
    {
        if (TFormEdit *page = gMainWindow ? gMainWindow->FindEditorByFileName(title) : nullptr)
            gMainWindow->SaveFileAs(page, 0, 0, 0);
    }
    void ShowPageProperties(const QString &title) override
    {
        if (TFormEdit *page = gMainWindow ? gMainWindow->FindEditorByFileName(title) : nullptr)
            gMainWindow->ShowPropertiesDialog(page);
    }
    bool HasCurrentPage() override { return gCurrentEditor != nullptr; }
    void ActivateOrOpenFile(const QString &path) override
    {
        if (gMainWindow)
            gMainWindow->ActivateOrOpenFile(path);
    }
    // An open document wins: its last page in PagesOfDocument's order is made current. Only if it
    // is not open is the path checked, and a missing file or device returns false without opening
    // anything. True means a page was shown or an open was started.
    bool ShowOrOpenExisting(const QString &path) override
    {
        if (!gMainWindow)
            return false;
        if (RFile *doc = gMainWindow->FindOpenFile(path, 0)) {
            const std::vector<TFormEdit *> pages = TFormOrvoEd::PagesOfDocument(doc);
            if (!pages.empty()) {
                gMainWindow->SetCurrentFile(pages.back(), true);
                return true;
            }
        }
        if (!FileOrDeviceExists(path))
            return false;
        gMainWindow->ActivateOrOpenFile(path);
        return true;
    }
    // Stops at the first page whose file name matches, so when several pages show one file only
    // that page loses its bookmarks. Returns false when none matches.
    bool ClearPageBookmarks(const QString &path) override
    {
        for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
            if (auto *page = gEditorList->At<TFormEdit>(i); page && page->GetFileName() == path) {
                page->ClearBookmarks();
                return true;
            }
        return false;
    }
    // -1 tells the tree there is no window to open anything.
    int OpenProjectOrWorkspace(const QString &path) override
    {
        return gMainWindow ? gMainWindow->OpenProjectOrWorkspace(path) : -1;
    }
    // Each project code runs the same slot as its menu command; unknown codes and a missing window
    // do nothing.
    void ProjectCommand(int command) override
    {
        if (!gMainWindow)
            return;
        switch (command) {
        case WORKSPACE_PROJECT_NEW:
            gMainWindow->on_ActionProjectNew_triggered();
            break;
        case WORKSPACE_PROJECT_OPEN:
            gMainWindow->on_ActionProjectOpen_triggered();
            break;
        case WORKSPACE_PROJECT_SAVE:
            gMainWindow->on_ActionProjectSave_triggered();
            break;
        case WORKSPACE_PROJECT_SAVE_AS:
            gMainWindow->on_ActionProjectSaveAs_triggered();
            break;
        case WORKSPACE_PROJECT_CLOSE:
            gMainWindow->on_ActionProjectClose_triggered();
            break;
        case WORKSPACE_PROJECT_OPTIONS:
            gMainWindow->on_ActionProjectOptions_triggered();
            break;
        case WORKSPACE_PROJECT_REFRESH:
            gMainWindow->on_ActionProjectRefresh_triggered();
            break;
        case WORKSPACE_PROJECT_EDIT:
            gMainWindow->EditProjectFile();
            break;
        default:
            break;
        }
    }
    void AddToProject(int command, RProjectItem *folder) override;
    int RemoveFromProject(RProject *project, RProjectItem *item) override
    {
        // 0 without a window, the same as nothing removed.
        return gMainWindow ? gMainWindow->RemoveFromProject(project, item) : 0;
    }
    void SetProjectModified() override
    {
        if (gMainWindow)
            gMainWindow->SetProjectModified();
    }
    void RefreshProjectViews() override
    {
        if (gMainWindow)
            gMainWindow->RefreshProjectViews();
    }
    void RefreshProjectItemViews(RProjectItem *item) override
    {
        if (gMainWindow)
            gMainWindow->RefreshProjectItemViews(item);
    }
    bool EditFolderOptions(RProjectItem *item) override
    {
        return gMainWindow && gMainWindow->RunProjectFolderOptions(item);
    }
    void RefreshRecentFileViews() override
    {
        if (gMainWindow)
            gMainWindow->RefreshRecentFileViews();
    }
    void ClearRecentFiles() override
    {
        if (gMainWindow)
            gMainWindow->ClearRecentFiles();
    }
    void RefreshRecentProjectViews() override
    {
        if (gMainWindow)
            gMainWindow->RefreshRecentProjectViews();
    }
    void ClearRecentProjects() override
    {
        if (gMainWindow)
            gMainWindow->ClearRecentProjects();
    }
    void ShowWorkspaceOptions() override
    {
        if (gMainWindow)
            gMainWindow->ShowOptions(22);
    }
};

// Status report of a change of the project's items; a count of 0 says that
// nothing changed.
static void ProjectsShowChange(int count, bool folders, bool removed)
{
    QString text;
    // A negative count is reported like 0, and then the folders flag is ignored. For count 1 the
    // words are picked one by one, so an added folder gives "Added 1 folder to the project."; for
    // count 3, files, removed, the text is "Removed 3 files from the project."
    if (count <= 0)
        text = removed ? QStringLiteral("No files were deleted from the project.")
                       : QStringLiteral("No new files were added to the project.");
    else if (count == 1)
        text = QStringLiteral("%1 1 %2 %3 the project.")
                   .arg(removed ? QStringLiteral("Removed") : QStringLiteral("Added"),
                        folders ? QStringLiteral("folder") : QStringLiteral("file"),
                        removed ? QStringLiteral("from") : QStringLiteral("to"));
    else if (removed)
        text = folders ? QStringLiteral("Removed %1 folders from the project.").arg(count)
                       : QStringLiteral("Removed %1 files from the project.").arg(count);
    else
        text = folders ? QStringLiteral("Added %1 folders to the project.").arg(count)
                       : QStringLiteral("Added %1 files to the project.").arg(count);
    ShowStatusMessage(text);
}

void ProjectsShowAdded(int count, bool folders = false)
{
    ProjectsShowChange(count, folders, false);
}

void ProjectsWorkspaceHost::AddToProject(int command, RProjectItem *folder)
{
    TFormOrvoEd *w = gMainWindow;
    RProject *project = w ? w->CurrentProject() : nullptr;
    if (!project)
        return;
    // The number reported is the item count under folder after the add minus the count before, so
    // paths already in the project are not counted. With 5 items, 3 files picked and one already
    // present, 7 minus 5 reports 2.
    auto countFiles = [project](RProjectItem *in) { return project->GetItemCount(in); };
    switch (command) {
    case WORKSPACE_ADD_EXISTING_FILES: {
        const QStringList paths = RFileDialog::GetOpenFileNames(
            w, QStringLiteral("Add Files to Project"),
            gConfig ? gConfig->GetProjectFilesDirectory() : QString(),
            QStringLiteral("All Files (*)"));
        if (paths.isEmpty())
            return;
        // Remembers the folder of the first file picked, with a trailing slash, as where the next
        // Add Files dialog starts.
        if (gConfig)
            gConfig->LastProjectFilesDirectory = QFileInfo(paths.first()).absolutePath() + '/';
        const int before = countFiles(folder);
        w->AddFilesToProject(paths, folder);
        ProjectsShowAdded(countFiles(folder) - before);
        break;
    }
    case WORKSPACE_ADD_EXISTING_FOLDER: {
        const QString dir = RFileDialog::GetExistingDirectory(
            w, QStringLiteral("Add Existing Folder"),
            gConfig ? gConfig->GetProjectFilesDirectory() : QString());
        if (dir.isEmpty())
            return;
        // The folder is added before its options dialog opens, so cancelling the dialog keeps the
        // item. Only an accepted change clears scanned so its contents are read again. The report
        // is always one folder.
        RProjectItem *item = w->AddFolderToProject(dir, folder);
        if (!item)
            return;
        if (folder)
            folder->open = 1;
        TFormProjectFolder *dialog = GetProjectFolderDialog(w);
        dialog->Setup(0, item);
        if (dialog->exec() == QDialog::Accepted && dialog->Changed())
            item->scanned = 0;
        if (gConfig)
            gConfig->LastProjectFilesDirectory = item->dir;
        w->SetProjectModified();
        if (w->WorkspacePanel())
            w->WorkspacePanel()->SelectProjectItem(item);
        if (w->ProjectPanel())
            w->ProjectPanel()->SelectProjectItem(item);
        ProjectsShowAdded(1, true);
        break;
    }
    case WORKSPACE_ADD_NEW_FOLDER: {
        RProjectItem *item = w->AddNewFolderToProject(folder);
        if (!item)
            return;
        // The focused tree edits the name, else the one shown.
        TFormWorkspaceBase *panel = w->WorkspacePanel();
        // The project tree is chosen when it has focus, or when it is visible and the workspace
        // tree lacks focus. So with both visible and neither focused, the project tree edits the
        // name, while a focused workspace tree keeps it.
        if (w->ProjectPanel() &&
            (w->ProjectPanel()->Tree()->hasFocus() ||
             (w->ProjectPanel()->isVisible() && !(panel && panel->Tree()->hasFocus()))))
            panel = w->ProjectPanel();
        if (panel)
            panel->Tree()->EditProjectItem(item);
        break;
    }
    case WORKSPACE_ADD_CURRENT_FILE:
    case WORKSPACE_ADD_OPEN_FILES: {
        QStringList paths;
        // Only pages with a titled document count, either every page or just the current one; the
        // contains check drops a file that several pages show.
        for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
            if (auto *page = gEditorList->At<TFormEdit>(i))
                if (RFile *doc = page->GetFile(); doc && !doc->IsUntitled())
                    if (command == WORKSPACE_ADD_OPEN_FILES || page == gCurrentEditor)
                        if (!paths.contains(page->GetFileName()))
                            paths << page->GetFileName();
        const int before = countFiles(folder);
        // AddFilesToProject opens the folder whenever it adds something. This path puts the old
        // open state back and refreshes the views, so the folder stays as it was.
        const uint8_t wasOpen = folder ? folder->open : 0;
        w->AddFilesToProject(paths, folder);
        if (folder && folder->open != wasOpen) {
            folder->open = wasOpen;
            w->RefreshProjectViews();
        }
        ProjectsShowAdded(countFiles(folder) - before);
        break;
    }
    default:
        break;
    }
}

// The one host instance; RTreeWorkspace::Host holds its address, so it lives for the whole
// program.
ProjectsWorkspaceHost gProjectsWorkspaceHost;

QString ProjectsBrowseDirectory(QWidget *parent, const QString &caption, const QString &start)
{
    return RFileDialog::GetExistingDirectory(parent, caption, start);
}

void ProjectsInstallTreeHooks()
{
    // Resources, host, browse hook and dialog states come first. The hooks after them all resolve
    // the window through gMainWindow at call time.
    ProjectsInitIconResources();
    RTreeWorkspace::Host = &gProjectsWorkspaceHost;
    TFormProjectFolder::BrowseHook = &ProjectsBrowseDirectory;
    RegisterProjectDialogStates();
    // Returns false and leaves size and time unwritten when the title names no open page or the
    // page has no document.
    RTreeWorkspace::PageFileInfoHook = [](const QString &title, qint64 *size, qint64 *time) {
        TFormEdit *page = gMainWindow ? gMainWindow->FindEditorByFileName(title) : nullptr;
        RFile *doc = page ? page->GetFile() : nullptr;
        if (!doc)
            return false;
        *size = doc->Size();
        *time = doc->GetModifiedTimeMs();
        return true;
    };
    // Lists every page in editor list order, one entry per index.
    RTreeWorkspace::PagesHook = [] {
        std::vector<REditPage *> pages;
        for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
            pages.push_back(gEditorList->At<REditPage>(i));
        return pages;
    };
    RTreeWorkspace::IsOpenHook = [](const QString &path) {
        return gMainWindow && gMainWindow->FindOpenFileIndex(path, 0) >= 0;
    };
    RTreeWorkspace::ProjectItemChangedHook = [](RProjectItem *item) {
        if (gMainWindow)
            gMainWindow->RefreshProjectItemViews(item);
    };
    TFormExplorer::OpenFileHook = [](const QString &path) {
        if (gMainWindow)
            gMainWindow->ActivateOrOpenFile(path);
    };
}
} // namespace

// A window installs every tree hook. Null clears the seven pointers ProjectsInstallTreeHooks sets,
// while resource registration and dialog states stay as they were.
void TFormOrvoEd::InstallProjectHooks(TFormOrvoEd *window)
{
    if (window) {
        ProjectsInstallTreeHooks();
        return;
    }
    RTreeWorkspace::Host = nullptr;
    TFormProjectFolder::BrowseHook = nullptr;
    RTreeWorkspace::PageFileInfoHook = nullptr;
    RTreeWorkspace::PagesHook = nullptr;
    RTreeWorkspace::IsOpenHook = nullptr;
    RTreeWorkspace::ProjectItemChangedHook = nullptr;
    TFormExplorer::OpenFileHook = nullptr;
}

QWidget *TFormOrvoEd::CreateWorkspacePanel(QDockWidget *dock)
{
    m_workspacePanel = new TFormWorkspace(dock);
    // Tree state is loaded before Init runs; the project panel below differs in its class, the
    // true flag and WORKSPACE_MODE_PROJECT.
    LoadWorkspaceTreeState(m_workspacePanel, false);
    m_workspacePanel->Init(WORKSPACE_MODE_ALL, 0);
    return m_workspacePanel;
}

QWidget *TFormOrvoEd::CreateProjectPanel(QDockWidget *dock)
{
    m_projectPanel = new TFormOutputProject(dock);
    LoadWorkspaceTreeState(m_projectPanel, true);
    m_projectPanel->Init(WORKSPACE_MODE_PROJECT, 0);
    return m_projectPanel;
}

QWidget *TFormOrvoEd::CreateExplorerPanel(QDockWidget *dock)
{
    auto *explorer = new TFormExplorer(dock);
    LoadExplorerState(explorer);
    return explorer;
}

void TFormOrvoEd::UpdateOpenFile(REditPage *page, const QString &title)
{
    if (!m_workspacePanel || !page)
        return;
    // A page not in the editor list yet is listed once it is.
    if (!gEditorList || gEditorList->IndexOf(page) < 0)
        return;
    page->SetTitle(title);
    m_workspacePanel->UpdateOpenFile(page->workspaceIndex, title);
}

void TFormOrvoEd::RemoveOpenFile(REditPage *page)
{
    // A negative workspaceIndex means the page has no tree entry to remove.
    if (m_workspacePanel && page && page->workspaceIndex >= 0)
        m_workspacePanel->RemoveOpenFile(page->workspaceIndex);
}

void TFormOrvoEd::RefreshProjectViews()
{
    // The find code gets the same project as both trees, which may be null after a close.
    SetFindProjectSnapshot(m_project);
    if (m_workspacePanel)
        m_workspacePanel->SetProject(m_project);
    if (m_projectPanel)
        m_projectPanel->SetProject(m_project);
}

void TFormOrvoEd::RefreshProjectItemViews(RProjectItem *item)
{
    if (m_workspacePanel)
        m_workspacePanel->RefreshProjectItem(item);
    if (m_projectPanel)
        m_projectPanel->RefreshProjectItem(item);
}

// ---- Project commands

namespace {
const QString kProjectFilter = QStringLiteral("Project Files (*.1pj);;All Files (*)");
const QString kWorkspaceFilter = QStringLiteral("Workspace Files (*.1wk);;All Files (*)");

// Adds the extension only when the name has no suffix at all: "demo" becomes "demo.1pj", while
// "demo.txt" is kept as it is.
QString ProjectsWithExtension(QString path, const QString &ext)
{
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + ext;
    return path;
}
} // namespace

void TFormOrvoEd::SetProjectModified()
{
    if (!m_project)
        return;
    m_project->modified = 1;
    // Auto-save skips an untitled project, which has no name to write to; a save clears modified
    // again.
    if (m_project->autoSave && !m_project->untitled)
        SaveProject(false);
    RefreshProjectViews();
    UpdateTitle();
}

// Returns 0 once the project file is written, and -1 with no project, a cancelled name dialog or a
// failed write. An untitled project always asks for a name, even when askName is false.
int TFormOrvoEd::SaveProject(bool askName)
{
    if (!m_project)
        return -1;
    const QString oldName = m_project->fileName;
    if (askName || m_project->untitled) {
        // The project's own folder counts as the current file's location
        // once it has one; the mode of the Save Project kind decides.
        const QString own = m_project->untitled ? QString() : ExtractFilePath(oldName, true);
        const QString start = gConfig ? gConfig->GetInitialDirectory(R_DIALOG_SAVE_PROJECT, own)
                                      : own;
        const QString name = RFileDialog::GetSaveFileName(
            this, QStringLiteral("Save Project"), start + QFileInfo(oldName).fileName(),
            kProjectFilter);
        if (name.isEmpty())
            return -1;
        if (gConfig)
            gConfig->RememberDirectory(R_DIALOG_SAVE_PROJECT, ExtractFilePath(name, true));
        m_project->fileName = ProjectsWithExtension(name, QStringLiteral("1pj"));
    }
    if (m_project->WriteProject() < 0) {
        ShowError(QStringLiteral("Could not save project '") + m_project->fileName +
                  QStringLiteral("'."));
        // A failed write restores the previous name, so a failed Save As leaves the project
        // pointing at its last file.
        m_project->fileName = oldName;
        return -1;
    }
    if (m_project->includeWorkspace) {
        RStoredLayout &kept = m_project->GetLayout();
        // The layout is captured over the project's own stored record. Failing to write the
        // workspace file only warns, and the project still counts as saved.
        RWorkspaceLayout layout(kept);
        CaptureWorkspaceLayout(layout);
        if (WriteWorkspaceFile(layout, RProject::GetWorkspaceFileName(m_project->fileName)) < 0)
            ::ShowStatusWarning(QStringLiteral("Could not save the project's workspace."));
    }
    m_project->modified = 0;
    m_project->untitled = 0;
    if (gConfig) {
        // The saved name goes to Recent Projects and becomes the project to reopen.
        gConfig->RecentProjects.Add(m_project->fileName);
        gConfig->LastProjectFile = m_project->fileName;
    }
    RefreshProjectViews();
    UpdateTitle();
    ShowStatusMessage(QStringLiteral("Saved project '") + m_project->fileName +
                      QStringLiteral("'."));
    return 0;
}

// Returns 1 after a successful save, 0 when nothing needs saving or Discard is chosen, and -1 on
// Cancel or a failed save. A project other than the current one is written directly, without
// SaveProject's name dialog. Any answer besides 0 and 2 counts as Cancel.
int TFormOrvoEd::QueryCloseProject(RProject *project)
{
    if (!project || !project->modified)
        return 0;
    const QString text = QStringLiteral("Save changes to project '") +
                         QFileInfo(project->fileName).fileName() + QStringLiteral("'?");
    // Escape takes the button of value 1: Cancel, never Discard.
    const int answer =
        QuestionHook ? QuestionHook(text, nullptr)
                     : ShowMessageBox(4, text, RMessageButton(QStringLiteral("&Save"), 0),
                                      RMessageButton(QStringLiteral("&Discard"), 2),
                                      RMessageButton(QStringLiteral("&Cancel"), 1));
    if (answer == 0) {
        if (project != m_project)
            return project->WriteProject() < 0 ? -1 : 1;
        return SaveProject(false) < 0 ? -1 : 1;
    }
    return answer == 2 ? 0 : -1;
}

void TFormOrvoEd::SetCurrentProject(RProject *project)
{
    // The window owns its project: the previous one is deleted unless the same pointer is passed
    // again, and null deletes it and leaves no project.
    if (project != m_project)
        delete m_project;
    m_project = project;
    // Only a project on disk can be opened again at the next start.
    if (gConfig)
        gConfig->LastProjectFile =
            project && !project->untitled ? project->fileName : QString();
    RefreshProjectViews();
    UpdateProjectActions();
    UpdateTitle();
}

void TFormOrvoEd::AddFilesToProject(const QStringList &paths, RProjectItem *folder)
{
    if (!m_project) {
        ::ShowStatusWarning(
            QStringLiteral("Could not add to project since no project was loaded."));
        return;
    }
    int added = 0;
    for (const QString &path : paths) {
        // Empty paths and paths already in that folder are skipped; if nothing was added, the
        // project is not marked modified.
        if (path.isEmpty() || m_project->FindItem(path, folder, PROJECT_ITEM_FILE) >= 0)
            continue;
        m_project->AddItemSorted(path, folder, PROJECT_ITEM_FILE, false);
        ++added;
    }
    if (!added)
        return;
    if (folder)
        folder->open = 1;
    SetProjectModified();
}

RProjectItem *TFormOrvoEd::AddFolderToProject(const QString &dir, RProjectItem *parent)
{
    if (!m_project || dir.isEmpty())
        return nullptr;
    // The last path component names the item; a path with none, such as a root, is used whole. For
    // "C:/data/logs/", cleanPath gives "C:/data/logs" and the name starts as "logs", made unique
    // among the parent's live folders, while dir keeps the full cleaned path.
    QString clean = QDir::cleanPath(dir);
    const QString base = QFileInfo(clean).fileName().isEmpty() ? clean : QFileInfo(clean).fileName();
    RProjectItem *item = m_project->AddItemSorted(
        m_project->MakeUniqueName(base, parent, PROJECT_ITEM_LIVE_FOLDER, false), parent,
        PROJECT_ITEM_LIVE_FOLDER, true);
    item->dir = clean;
    SetProjectModified();
    return item;
}

RProjectItem *TFormOrvoEd::AddNewFolderToProject(RProjectItem *parent)
{
    if (!m_project)
        return nullptr;
    // New folders start as "Folder", made unique under the parent, and the parent is opened to
    // show the new folder.
    RProjectItem *item = m_project->AddItemSorted(
        m_project->MakeUniqueName(QStringLiteral("Folder"), parent, PROJECT_ITEM_FOLDER, true),
        parent, PROJECT_ITEM_FOLDER, false);
    if (parent)
        parent->open = 1;
    SetProjectModified();
    return item;
}

void TFormOrvoEd::on_ActionProjectNew_triggered(bool)
{
    // A cancelled or failed close of the old project stops here; Discard goes on.
    if (QueryCloseProject(m_project) < 0)
        return;
    // The project gets its real name when it is first saved.
    static int newProjectCount = 0;
    QString folder = gConfig ? gConfig->GetProjectFilesDirectory() : QString();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The counter only grows within a run, cancelled dialogs included, so names go Project1.1pj,
    // Project2.1pj and so on in the project files folder.
    auto *project = new RProject(folder + QStringLiteral("Project%1.1pj").arg(++newProjectCount));
    project->modified = 1;
    project->untitled = 1;
    TFormProject *dialog = GetProjectDialog(this);
    dialog->SetMode(TFormProject::ModeNew, project);
    // A cancelled dialog deletes the new project and leaves the current one in place. Only
    // acceptance passes it to SetCurrentProject, which deletes the old one.
    if (dialog->exec() != QDialog::Accepted) {
        delete project;
        return;
    }
    SetCurrentProject(project);
    if (m_workspacePanel)
        m_workspacePanel->SelectProjectItem(nullptr);
    if (m_projectPanel)
        m_projectPanel->SelectProjectItem(nullptr);
}

void TFormOrvoEd::on_ActionProjectOpen_triggered(bool)
{
    // The dialog starts from the current file's folder when there is one, as GetInitialDirectory
    // decides.
    const QString folder = gCurrentFile ? ExtractFilePath(gCurrentFile->Name(), true) : QString();
    const QString start =
        gConfig ? gConfig->GetInitialDirectory(R_DIALOG_OPEN_PROJECT, folder) : QString();
    const QString name = RFileDialog::GetOpenFileName(
        this, QStringLiteral("Open Project/Workspace"), start,
        QStringLiteral("Project and Workspace Files (*.1pj *.1wk);;All Files (*)"));
    if (name.isEmpty())
        return;
    if (gConfig)
        gConfig->RememberDirectory(R_DIALOG_OPEN_PROJECT, ExtractFilePath(name, true));
    OpenProjectOrWorkspace(name);
}

void TFormOrvoEd::on_ActionProjectSave_triggered(bool)
{
    SaveProject(false);
}

void TFormOrvoEd::on_ActionProjectSaveAs_triggered(bool)
{
    SaveProject(true);
}

void TFormOrvoEd::on_ActionProjectClose_triggered(bool)
{
    // The message appears only when CloseProject returns 0 and the project is gone afterwards.
    if (m_project && CloseProject(true) == 0 && !m_project)
        ShowStatusMessage(QStringLiteral("Closed project."));
}

void TFormOrvoEd::on_ActionProjectSaveWorkspace_triggered(bool)
{
    QString name = RFileDialog::GetSaveFileName(this, QStringLiteral("Save Workspace"), QString(),
                                                kWorkspaceFilter);
    if (name.isEmpty())
        return;
    name = ProjectsWithExtension(name, QStringLiteral("1wk"));
    // A fresh record is captured, not the project's stored one, so this workspace file stands
    // apart from the project.
    RStoredLayout record;
    RWorkspaceLayout layout(record);
    CaptureWorkspaceLayout(layout);
    if (WriteWorkspaceFile(layout, name) < 0)
        ShowError(QStringLiteral("Could not save workspace '") + name + QStringLiteral("'."));
    else
        ShowStatusMessage(QStringLiteral("Saved workspace '") + name + QStringLiteral("'."));
}

void TFormOrvoEd::on_ActionProjectAddExistingFiles_triggered(bool)
{
    // The menu commands run the host's code with no folder, the same path the trees take.
    gProjectsWorkspaceHost.AddToProject(WORKSPACE_ADD_EXISTING_FILES, nullptr);
}

void TFormOrvoEd::on_ActionProjectAddExistingFolder_triggered(bool)
{
    gProjectsWorkspaceHost.AddToProject(WORKSPACE_ADD_EXISTING_FOLDER, nullptr);
}

void TFormOrvoEd::on_ActionProjectAddNewFolder_triggered(bool)
{
    gProjectsWorkspaceHost.AddToProject(WORKSPACE_ADD_NEW_FOLDER, nullptr);
}

void TFormOrvoEd::on_ActionProjectAddCurrentFile_triggered(bool)
{
    gProjectsWorkspaceHost.AddToProject(WORKSPACE_ADD_CURRENT_FILE, nullptr);
}

void TFormOrvoEd::on_ActionProjectAddOpenFiles_triggered(bool)
{
    gProjectsWorkspaceHost.AddToProject(WORKSPACE_ADD_OPEN_FILES, nullptr);
}

void TFormOrvoEd::on_ActionProjectRefresh_triggered(bool)
{
    if (!m_project)
        return;
    m_project->MarkLiveFoldersForRescan(nullptr);
    RefreshProjectViews();
}

void TFormOrvoEd::on_ActionProjectOptions_triggered(bool)
{
    if (!m_project)
        return;
    TFormProject *dialog = GetProjectDialog(this);
    dialog->SetMode(TFormProject::ModeOptions, m_project);
    if (dialog->exec() != QDialog::Accepted)
        return;
    // Turning the workspace option off deletes the workspace file of a saved project.
    if (dialog->OldIncludeWorkspace() && !m_project->includeWorkspace && !m_project->untitled)
        QFile::remove(RProject::GetWorkspaceFileName(m_project->fileName));
    // Saving writes the workspace again when the project now keeps one.
    SetProjectModified();
}

void TFormOrvoEd::EditProjectFile()
{
    // An untitled project has no file to open; a modified one is saved first, and a failed save
    // stops the open.
    if (!m_project || m_project->untitled)
        return;
    // Unsaved changes would not show in the file.
    if (m_project->modified && SaveProject(false) < 0)
        return;
    ActivateOrOpenFile(m_project->fileName);
}

void TFormOrvoEd::ClearRecentProjects()
{
    const int answer = ShowMessageBox(
        4, QStringLiteral("Are you sure you want to clear all projects from the Recent Projects list?"),
        RMessageButton(QStringLiteral("&Clear"), 0), RMessageButton(QStringLiteral("Can&cel"), 1));
    // Only the Clear button, answer 0, empties the list.
    if (answer != 0 || !gConfig)
        return;
    gConfig->RecentProjects.Clear();
    RefreshRecentProjectViews();
}

void TFormOrvoEd::RefreshRecentProjectViews()
{
    if (m_workspacePanel)
        m_workspacePanel->RefreshRecentProjects();
    if (m_projectPanel)
        m_projectPanel->RefreshRecentProjects();
}

int TFormOrvoEd::RemoveFromProject(RProject *project, RProjectItem *item)
{
    // Only an item of the current project is removed; a live subfolder is refused with a warning.
    // The result is 1 or 0, and 0 reports "No files were deleted from the project." whether the
    // item was a file or a folder.
    if (!project || !item || project != m_project)
        return 0;
    if (item->type == PROJECT_ITEM_LIVE_SUBFOLDER) {
        ::ShowStatusWarning(QStringLiteral(
            "Could not remove a subfolder of a live folder. Change the folder's filter instead."));
        return 0;
    }
    const bool folder = item->IsFolder();
    const int removed = project->RemoveItem(item, nullptr, true) != 0 ? 1 : 0;
    if (removed) {
        SetProjectModified();
        UpdateProjectActions();
    }
    // Marking the project modified shows it again in both trees.
    ProjectsShowChange(removed, folder, true);
    return removed;
}

bool TFormOrvoEd::RunProjectFolderOptions(RProjectItem *item)
{
    // Only live folders have these options; true means the dialog was accepted with a change.
    if (!item || item->type != PROJECT_ITEM_LIVE_FOLDER)
        return false;
    TFormProjectFolder *dialog = GetProjectFolderDialog(this);
    dialog->Setup(1, item);
    return dialog->exec() == QDialog::Accepted && dialog->Changed();
}
