#pragma once
// What the workspace trees ask of the main window. The window installs its
// host at start-up; without one (or in tests) the calls do nothing.
#include <QString>

class RProject;
struct RProjectItem;

enum RWorkspaceProjectCommand : int {
    WORKSPACE_PROJECT_NEW,
    WORKSPACE_PROJECT_OPEN,
    WORKSPACE_PROJECT_SAVE,
    WORKSPACE_PROJECT_SAVE_AS,
    WORKSPACE_PROJECT_CLOSE,
    WORKSPACE_PROJECT_OPTIONS,
    WORKSPACE_PROJECT_REFRESH,
    WORKSPACE_PROJECT_EDIT,
};

enum RWorkspaceAddCommand : int {
    WORKSPACE_ADD_EXISTING_FILES,
    WORKSPACE_ADD_EXISTING_FOLDER,
    WORKSPACE_ADD_NEW_FOLDER,
    WORKSPACE_ADD_CURRENT_FILE,
    WORKSPACE_ADD_OPEN_FILES,
};

class RWorkspaceHost
{
public:
    virtual ~RWorkspaceHost() = default;

    // Pages are found by their title, as the Open Files rows show it.
    // The page's document name, empty when no page has that title.
    virtual QString PageDocumentName(const QString &) { return QString(); }
    virtual void ActivatePage(const QString &) {}
    virtual void ClosePage(const QString &) {}
    virtual void SavePage(const QString &) {}
    virtual void ShowPageProperties(const QString &) {}
    virtual bool HasCurrentPage() { return false; }

    virtual void ActivateOrOpenFile(const QString &) {}
    // Shows an open document or opens an existing file; false when the file
    // is neither open nor on disk.
    virtual bool ShowOrOpenExisting(const QString &) { return false; }
    // True when an open page held the file's bookmarks and cleared them.
    virtual bool ClearPageBookmarks(const QString &) { return false; }
    // 0 when a project was opened.
    virtual int OpenProjectOrWorkspace(const QString &) { return -1; }

    virtual void ProjectCommand(int) {}
    virtual void AddToProject(int, RProjectItem *) {}
    virtual int RemoveFromProject(RProject *, RProjectItem *) { return 0; }
    virtual void SetProjectModified() {}
    virtual void RefreshProjectViews() {}
    virtual void RefreshProjectItemViews(RProjectItem *) {}
    // Runs the folder options dialog; true when the folder changed.
    virtual bool EditFolderOptions(RProjectItem *) { return false; }

    virtual void RefreshRecentFileViews() {}
    virtual void ClearRecentFiles() {}
    virtual void RefreshRecentProjectViews() {}
    virtual void ClearRecentProjects() {}
    virtual void ShowWorkspaceOptions() {}
};
