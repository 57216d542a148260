// The Workspace and Project panels and how the window keeps them in step
// with its pages, recent files and project.
#include "mainwindow/TFormOrvoEd.h"

#include "base/containers/RList.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "mainwindow/RMainWindowServices.h"
#include "page/TFormEdit.h"
#include "widgets/REditPage.h"
#include "widgets/RWorkspaceLayout.h"
#include "workspace/RProject.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/TFormExplorer.h"
#include "workspace/TFormWorkspace.h"

#include <QDir>
#include <QDockWidget>
#include <QFileInfo>

namespace {
void ProjectsInstallTreeHooks()
{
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
}
} // namespace

QWidget *TFormOrvoEd::CreateWorkspacePanel(QDockWidget *dock)
{
    ProjectsInstallTreeHooks();
    m_workspacePanel = new TFormWorkspace(dock);
    m_workspacePanel->Init(WORKSPACE_MODE_ALL, 0);
    return m_workspacePanel;
}

QWidget *TFormOrvoEd::CreateProjectPanel(QDockWidget *dock)
{
    ProjectsInstallTreeHooks();
    m_projectPanel = new TFormOutputProject(dock);
    m_projectPanel->Init(WORKSPACE_MODE_PROJECT, 0);
    return m_projectPanel;
}

QWidget *TFormOrvoEd::CreateExplorerPanel(QDockWidget *dock)
{
    TFormExplorer::OpenFileHook = [](const QString &path) {
        if (gMainWindow)
            gMainWindow->ActivateOrOpenFile(path);
    };
    return new TFormExplorer(dock);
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
    if (m_workspacePanel && page && page->workspaceIndex >= 0)
        m_workspacePanel->RemoveOpenFile(page->workspaceIndex);
}

void TFormOrvoEd::RefreshProjectViews()
{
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
    if (m_project->autoSave && !m_project->untitled)
        SaveProject(false);
    RefreshProjectViews();
}

int TFormOrvoEd::SaveProject(bool askName)
{
    if (!m_project)
        return -1;
    const QString oldName = m_project->fileName;
    if (askName || m_project->untitled) {
        const QString name = RFileDialog::GetSaveFileName(
            this, QStringLiteral("Save Project As"), oldName, kProjectFilter);
        if (name.isEmpty())
            return -1;
        m_project->fileName = ProjectsWithExtension(name, QStringLiteral("1pj"));
    }
    if (m_project->WriteProject() < 0) {
        ShowError(QStringLiteral("Could not save project '") + m_project->fileName +
                  QStringLiteral("'."));
        m_project->fileName = oldName;
        return -1;
    }
    if (m_project->includeWorkspace) {
        RStoredLayout &kept = m_project->GetLayout();
        RWorkspaceLayout layout(kept);
        CaptureWorkspaceLayout(layout);
        if (WriteWorkspaceFile(layout, RProject::GetWorkspaceFileName(m_project->fileName)) < 0)
            ::ShowStatusWarning(QStringLiteral("Could not save the project's workspace."));
    }
    m_project->modified = 0;
    m_project->untitled = 0;
    if (gConfig)
        gConfig->RecentProjects.Add(m_project->fileName);
    RefreshProjectViews();
    ShowStatusMessage(QStringLiteral("Saved project '") + m_project->fileName +
                      QStringLiteral("'."));
    return 0;
}

int TFormOrvoEd::AskSaveProject()
{
    if (!m_project || !m_project->modified)
        return 0;
    const int answer = ShowMessageBox(
        4,
        QStringLiteral("Project '") + QFileInfo(m_project->fileName).fileName() +
            QStringLiteral("' has been modified. Do you wish to save the changes?"),
        RMessageButton(QStringLiteral("&Save"), 0), RMessageButton(QStringLiteral("&Don't Save"), 1),
        RMessageButton(QStringLiteral("Cancel"), 2));
    if (answer == 0)
        return SaveProject(false) < 0 ? -1 : 0;
    return answer == 1 ? 0 : -1;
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
    if (AskSaveProject() < 0)
        return;
    QString name = RFileDialog::GetSaveFileName(this, QStringLiteral("New Project"), QString(),
                                                kProjectFilter);
    if (name.isEmpty())
        return;
    name = ProjectsWithExtension(name, QStringLiteral("1pj"));
    auto *project = new RProject(name);
    project->modified = 1;
    project->untitled = 1;
    delete m_project;
    m_project = project;
    // Named already: saving it now makes it a project on disk.
    SaveProject(false);
    UpdateProjectActions();
}

void TFormOrvoEd::on_ActionProjectOpen_triggered(bool)
{
    const QString name = RFileDialog::GetOpenFileName(
        this, QStringLiteral("Open Project or Workspace"), QString(),
        QStringLiteral("Project and Workspace Files (*.1pj *.1wk);;All Files (*)"));
    if (name.isEmpty())
        return;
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
    if (AskSaveProject() < 0)
        return;
    CloseProject(true);
}

void TFormOrvoEd::on_ActionProjectSaveWorkspace_triggered(bool)
{
    QString name = RFileDialog::GetSaveFileName(this, QStringLiteral("Save Workspace"), QString(),
                                                kWorkspaceFilter);
    if (name.isEmpty())
        return;
    name = ProjectsWithExtension(name, QStringLiteral("1wk"));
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
    if (!m_project)
        return;
    AddFilesToProject(RFileDialog::GetOpenFileNames(this, QStringLiteral("Add Files to Project"),
                                                    QString(), QStringLiteral("All Files (*)")),
                      nullptr);
}

void TFormOrvoEd::on_ActionProjectAddExistingFolder_triggered(bool)
{
    if (!m_project)
        return;
    const QString dir = RFileDialog::GetExistingDirectory(
        this, QStringLiteral("Add Folder to Project"), QString());
    if (RProjectItem *item = AddFolderToProject(dir, nullptr)) {
        if (m_workspacePanel)
            m_workspacePanel->SelectProjectItem(item);
        if (m_projectPanel)
            m_projectPanel->SelectProjectItem(item);
    }
}

void TFormOrvoEd::on_ActionProjectAddNewFolder_triggered(bool)
{
    RProjectItem *item = AddNewFolderToProject(nullptr);
    if (!item)
        return;
    TFormWorkspaceBase *panel = m_projectPanel && m_projectPanel->isVisible()
                                    ? static_cast<TFormWorkspaceBase *>(m_projectPanel)
                                    : m_workspacePanel;
    if (panel)
        panel->Tree()->EditProjectItem(item);
}

void TFormOrvoEd::on_ActionProjectAddCurrentFile_triggered(bool)
{
    if (gCurrentEditor)
        AddFilesToProject({gCurrentEditor->GetFileName()}, nullptr);
}

void TFormOrvoEd::on_ActionProjectAddOpenFiles_triggered(bool)
{
    QStringList paths;
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
        if (auto *page = gEditorList->At<TFormEdit>(i))
            if (RFile *doc = page->GetFile(); doc && !doc->IsUntitled())
                paths << page->GetFileName();
    AddFilesToProject(paths, nullptr);
}

void TFormOrvoEd::on_ActionProjectRefresh_triggered(bool)
{
    if (!m_project)
        return;
    m_project->MarkLiveFoldersForRescan(nullptr);
    RefreshProjectViews();
}
