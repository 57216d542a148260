#pragma once
// The tree of the Workspace and Project panels: open files, the project,
// favourite, recent and bookmarked files, recent projects. It shows what it
// is told of and owns none of it.
#include "widgets/RTreeView.h"

#include <QTreeWidgetItem>
#include <functional>
#include <vector>

class REditPage;
class RProject;
struct RProjectItem;

enum RWorkspaceMode : int {
    WORKSPACE_MODE_ALL = 0,
    WORKSPACE_MODE_PROJECT = 1,
    WORKSPACE_MODE_PROJECT_ONLY = 2,
};

// Item types; a file item's type is also its section's kind.
enum RWorkspaceItemType : int {
    WORKSPACE_ITEM_HEADER = 0,
    WORKSPACE_ITEM_OPEN_FILE = 1,
    WORKSPACE_ITEM_FAVORITE = 2,
    WORKSPACE_ITEM_RECENT_FILE = 3,
    WORKSPACE_ITEM_BOOKMARKED = 4,
    WORKSPACE_ITEM_PROJECT = 5,
    WORKSPACE_ITEM_RECENT_PROJECT = 6,
};

constexpr int ITEM_ORDER_ROLE = Qt::UserRole;

class RWorkspaceTreeWidgetItem : public QTreeWidgetItem
{
public:
    explicit RWorkspaceTreeWidgetItem(int type) : QTreeWidgetItem(type) {}
    QVariant data(int column, int role) const override;

    RProjectItem *projectItem = nullptr; // not owned
};

class RTreeWorkspace : public RTreeWidget
{
    Q_OBJECT

public:
    explicit RTreeWorkspace(QWidget *parent = nullptr);

    void Init(int mode, int headerHeight);
    void Build(int mode);
    void ApplyOptions();
    void CreateSections(int mode);
    void RefreshOpenFiles();
    void RefreshFavoriteFiles();
    void RefreshRecentFiles();
    void RefreshBookmarkedFiles();
    void RefreshRecentProjects();
    int AddItem(QTreeWidgetItem *header, const QString &path, int type, int orderKey);
    void UpdateOpenFile(int position, const QString &title);
    void AddOpenFile(const QString &title) { UpdateOpenFile(-1, title); }
    void RemoveOpenFile(int position);
    void UpdateRecentFile(const QString &path);
    void ResyncRecentOrder();
    void AddFavorite(const QString &path);
    void RemoveFavorite(const QString &path);
    void SetRecentFilesSort(int byName);
    void SetRecentProjectsSort(int byName);

    // The Project section.
    void SetProject(RProject *project);
    RProject *GetProject() const { return project; }
    void FillProjectItems(QTreeWidgetItem *item, RProjectItem *projectItem, int depth = 0);
    QTreeWidgetItem *FindTreeItem(const RProjectItem *projectItem, QTreeWidgetItem *start) const;
    void RefreshProjectItem(RProjectItem *projectItem);
    void SelectProjectItem(RProjectItem *projectItem);
    void EditProjectItem(RProjectItem *projectItem);
    void SetFolderOpen(QTreeWidgetItem *item, bool open);
    static RProjectItem *GetProjectItem(const QTreeWidgetItem *item);
    static int GetProjectItemType(const QTreeWidgetItem *item);

    int GetSectionKind(const QTreeWidgetItem *item) const;
    static int GetItemType(const QTreeWidgetItem *item) { return item ? item->type() : 0; }
    QTreeWidgetItem *Header(int kind) const;
    QTreeWidgetItem *FindRecentItem(const QString &path) const;
    int FindFavorite(const QString &path) const;

    int32_t mode = WORKSPACE_MODE_ALL;
    int32_t columnWidths[2] = {100, 100};
    // Per section kind 1..6, at kind - 1.
    int32_t expanded[6] = {1, 1, 1, 1, 1, 1};
    int32_t suspendRecent = 0;
    int32_t sortFilesShown = 0;
    int32_t sortProjectsShown = 0;
    int32_t showPathColumn = 0;

    // The window's pages in list order, and whether a path is open in one of
    // them; installed by the main window (tests install their own).
    static inline std::function<std::vector<REditPage *>()> PagesHook;
    static inline std::function<bool(const QString &)> IsOpenHook;
    // A folder opened or closed: the window refreshes the item in every
    // tree; without it this tree refreshes itself.
    static inline std::function<void(RProjectItem *)> ProjectItemChangedHook;
    // Folders deeper than this are shown closed: Qt's own items recurse.
    static constexpr int kMaxOpenDepth = 1000;

private slots:
    void On_ItemExpanded(QTreeWidgetItem *item);
    void On_ItemCollapsed(QTreeWidgetItem *item);
    void On_ItemDoubleClicked(QTreeWidgetItem *item, int column);

private:
    void ApplyExpanded(int kind);
    void ClearSection(QTreeWidgetItem *header);
    QString ProjectCaption() const;
    QString OpenFilesCaption() const;
    std::vector<REditPage *> Pages() const;
    bool IsOpen(const QString &path) const;

    QTreeWidgetItem *m_headers[6] = {};
    RProject *project = nullptr;
    bool m_filling = false;
};
