#pragma once
// The Workspace and Project dock panels: each holds one workspace tree and
// passes the main window's changes on to it.
#include <QWidget>

class RProject;
struct RProjectItem;
class RTreeWorkspace;

class TFormWorkspaceBase : public QWidget
{
    Q_OBJECT

public:
    TFormWorkspaceBase(QWidget *parent, const char *name);

    RTreeWorkspace *Tree() const { return m_tree; }
    void Init(int mode, int headerHeight);
    void SetProject(RProject *project);
    void RefreshProjectItem(RProjectItem *item);
    void SelectProjectItem(RProjectItem *item);
    void RefreshRecentProjects();
    void ApplyOptions();
    void ApplyFont(int headerHeight);

private:
    RTreeWorkspace *m_tree;
};

class TFormWorkspace : public TFormWorkspaceBase
{
    Q_OBJECT

public:
    explicit TFormWorkspace(QWidget *parent = nullptr);

    void UpdateOpenFile(int position, const QString &title);
    void RemoveOpenFile(int position);
    void UpdateRecentFile(const QString &path);
    void RefreshOpenFiles();
    void RefreshRecentFiles();
    void RefreshFavoriteFiles();
    void RefreshBookmarkedFiles();
    void SetRecentSuspended(bool suspended);
    void AddFavorite(const QString &path);
    void RemoveFavorite(const QString &path);
};

class TFormOutputProject : public TFormWorkspaceBase
{
    Q_OBJECT

public:
    explicit TFormOutputProject(QWidget *parent = nullptr);
};

// Reads the panel's stored state (before Init) and keeps it written back
// from the live panel.
void LoadWorkspaceTreeState(TFormWorkspaceBase *panel, bool projectPanel);
