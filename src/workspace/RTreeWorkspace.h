/*
 * Declares the workspace tree, its row type, its delegate, and the enums and role they share. A
 * file row's type doubles as its section kind, and kinds 1 to 6 index the tree's per-section
 * arrays at kind - 1, so RWorkspaceItemType must stay in the same order as the section captions in
 * the source. The tree learns of pages, open paths and page file info through static hooks the
 * window installs, and it reports folder toggles through another. Project rows point at
 * RProjectItem objects they do not own, and GetProjectItem returns them only for rows of type
 * WORKSPACE_ITEM_PROJECT.
 */
#pragma once
// The tree of the Workspace and Project panels: open files, the project,
// favourite, recent and bookmarked files, recent projects. It shows what it
// is told of and owns none of it.
#include "widgets/RTreeView.h"

#include <QTreeWidgetItem>
#include <QItemDelegate>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class REditPage;
class RProject;
class RToolButton;
class RWorkspaceHost;
struct RProjectItem;

// Picks the sections CreateSections makes: ALL makes all six, PROJECT makes Project and Recent
// Projects, and any other value makes the Project section alone.
enum RWorkspaceMode : int {
    WORKSPACE_MODE_ALL = 0,
    WORKSPACE_MODE_PROJECT = 1,
    WORKSPACE_MODE_PROJECT_ONLY = 2,
};

// Item types; a file item's type is also its section's kind.
enum RWorkspaceItemType : int {
    // The type of section header rows; GetItemType also answers this for a null item.
    WORKSPACE_ITEM_HEADER = 0,
    WORKSPACE_ITEM_OPEN_FILE = 1,
    WORKSPACE_ITEM_FAVORITE = 2,
    WORKSPACE_ITEM_RECENT_FILE = 3,
    WORKSPACE_ITEM_BOOKMARKED = 4,
    WORKSPACE_ITEM_PROJECT = 5,
    WORKSPACE_ITEM_RECENT_PROJECT = 6,
};

// Holds the order key AddItem was given: -1 for rows sorted by name, or a configuration list index
// for rows in list order.
constexpr int ITEM_ORDER_ROLE = Qt::UserRole;

// Registers the folder's icons (once).
void InitWorkspaceResources();

class RWorkspaceTreeWidgetItem : public QTreeWidgetItem
{
public:
    explicit RWorkspaceTreeWidgetItem(int type) : QTreeWidgetItem(type) {}
    // For file rows, the texts and icon come from projectItem rather than from stored data, so
    // SetProjectRow calls ItemChanged when a row is rebound.
    QVariant data(int column, int role) const override;
    // The texts data() answers from projectItem changed.
    void ItemChanged() { emitDataChanged(); }

    RProjectItem *projectItem = nullptr; // not owned
};

// Draws names, folder paths and headers across the row.
class RTreeWorkspaceFilesDelegate : public RFilesDelegate
{
public:
    explicit RTreeWorkspaceFilesDelegate(QObject *parent) : RFilesDelegate(parent) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text) const override;
    void drawDecoration(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                        const QPixmap &pixmap) const override;
};

class RTreeWorkspace : public RTreeWidget
{
    Q_OBJECT

public:
    explicit RTreeWorkspace(QWidget *parent = nullptr);

    // Stores the mode, sizes the columns from columnWidths, builds the sections, then applies the
    // font and options; a headerHeight of 0 or less leaves the header's height alone.
    void Init(int mode, int headerHeight);
    void Build(int mode);
    void ApplyOptions();
    // The configured workspace font on the tree and its header.
    void ApplyFont(int headerHeight);
    void CreateSections(int mode);
    void RefreshOpenFiles();
    void RefreshFavoriteFiles();
    void RefreshRecentFiles();
    void RefreshBookmarkedFiles();
    void RefreshRecentProjects();
    // Inserts a row in name or key order under header and returns its index.
    int AddItem(QTreeWidgetItem *header, const QString &path, int type, int orderKey);
    // A position naming an existing row retitles that row and moves it if it no longer sorts in
    // place; any other position adds a row. Pages' workspaceIndex values are shifted to match.
    void UpdateOpenFile(int position, const QString &title);
    // Goes through UpdateOpenFile's out-of-range branch, which binds the unlisted page with this
    // title, or else the first unlisted page.
    void AddOpenFile(const QString &title) { UpdateOpenFile(-1, title); }
    // Unlists the page at position and shifts every page after it up one index.
    void RemoveOpenFile(int position);
    // Patches the Recent Files section for one path after the list changed, instead of rebuilding
    // it.
    void UpdateRecentFile(const QString &path);
    void ResyncRecentOrder();
    void AddFavorite(const QString &path);
    void RemoveFavorite(const QString &path);
    void SetRecentFilesSort(int byName);
    void SetRecentProjectsSort(int byName);

    // The Project section.
    void SetProject(RProject *project);
    RProject *GetProject() const { return project; }
    // item is the row for projectItem, or the Project header when projectItem is null; depth
    // counts toward kMaxOpenDepth and restarts at 0 for outside calls.
    void FillProjectItems(QTreeWidgetItem *item, RProjectItem *projectItem, int depth = 0);
    // Searches only the expanded rows below start, excluding start itself.
    QTreeWidgetItem *FindTreeItem(const RProjectItem *projectItem, QTreeWidgetItem *start) const;
    void RefreshProjectItem(RProjectItem *projectItem);
    void SelectProjectItem(RProjectItem *projectItem);
    void EditProjectItem(RProjectItem *projectItem);
    void SetFolderOpen(QTreeWidgetItem *item, bool open);
    // Null for a null row or for one not of type WORKSPACE_ITEM_PROJECT.
    static RProjectItem *GetProjectItem(const QTreeWidgetItem *item);
    static int GetProjectItemType(const QTreeWidgetItem *item);

    // -1 for a null item and for any row that is not a section header.
    int GetSectionKind(const QTreeWidgetItem *item) const;
    // A null item gives 0, the header type.
    static int GetItemType(const QTreeWidgetItem *item) { return item ? item->type() : 0; }
    // kind runs 1..6; null outside that range or when the mode created no such section.
    QTreeWidgetItem *Header(int kind) const;
    QTreeWidgetItem *FindRecentItem(const QString &path) const;
    int FindFavorite(const QString &path) const;

    // Set by Init, read by ApplyOptions.
    int32_t mode = WORKSPACE_MODE_ALL;
    // Applied to the columns only by Init.
    int32_t columnWidths[2] = {100, 100};
    // Per section kind 1..6, at kind - 1.
    int32_t expanded[6] = {1, 1, 1, 1, 1, 1};
    // Nonzero makes UpdateRecentFile do nothing.
    int32_t suspendRecent = 0;
    // The sort each recent section was last built with; ApplyOptions rebuilds a section whose
    // configured sort differs.
    int32_t sortFilesShown = 0;
    int32_t sortProjectsShown = 0;
    // Nonzero shows the path column when Init runs.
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

    // ---- Commands
    static inline RWorkspaceHost *Host = nullptr;
    void GetSelectionKinds(int *itemKind, int *sectionKind, bool *multiple) const;
    // Builds the context menu for the current selection as it would pop up.
    QMenu *PrepareContextMenu();
    QMenu *ContextMenu() const { return m_menu; }
    QAction *Action(const char *objectName) const;
    void RetranslateActions();
    bool IsDragging() const { return state() == QAbstractItemView::DraggingState; }

    // ---- Drag and drop
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override;
    bool dropMimeData(QTreeWidgetItem *parent, int index, const QMimeData *data,
                      Qt::DropAction action) override;
    Qt::DropActions supportedDropActions() const override;

    // ---- Looks
    static QIcon GetFileIcon(const QString &name, int itemType);
    // The icon file GetFileIcon shows for a name.
    static QString GetFileIconName(const QString &name);
    static QIcon GetFavoriteIcon(const QString &iconFile, const QString &prefix);
    static QString BuildToolTip(const QString &path, const QString &filter,
                                const QString &subdirs);
    void SetItemIconByName(QTreeWidgetItem *item, const QString &name);
    static void SetItemIcon(QTreeWidgetItem *item, int kind, const QString &name);
    void UpdateSectionIcon(QTreeWidgetItem *item);
    void ApplyThemeColors();
    void UpdateCloseButtonColor();
    // A page's document size and time for the tool tip, by title; false when
    // no page has that title. Installed by the window.
    static inline std::function<bool(const QString &, qint64 *, qint64 *)> PageFileInfoHook;

public slots:
    void On_ContextMenu(const QPoint &pos);
    void On_Header_customContextMenuRequested(const QPoint &pos);
    void On_ItemActivated(QTreeWidgetItem *item, int column);
    void On_ItemDeleted();
    void On_ItemChanged(QTreeWidgetItem *item, int column);
    void On_ItemSelected(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void On_CloseProjectButton_clicked();

    void on_ActionActivate_triggered(bool checked = false);
    void on_ActionClose_triggered(bool checked = false);
    void on_ActionSave_triggered(bool checked = false);
    void on_ActionOpen_triggered(bool checked = false);
    void on_ActionOpenBookmark_triggered(bool checked = false);
    void on_ActionOpenProject_triggered(bool checked = false);
    void on_ActionAddToFavorites_triggered(bool checked = false);
    void on_ActionAddToProject_triggered(bool checked = false);
    void on_ActionRemoveFromFavorites_triggered(bool checked = false);
    void on_ActionClearBookmarks_triggered(bool checked = false);
    void on_ActionProperties_triggered(bool checked = false);
    void on_ActionAllowDocking_triggered(bool checked = false);
    void on_ActionRecentSortName_triggered(bool checked = false);
    void on_ActionRecentSortTime_triggered(bool checked = false);
    void on_ActionRecentProjectSortName_triggered(bool checked = false);
    void on_ActionRecentProjectSortTime_triggered(bool checked = false);
    void on_ActionRecentRemove_triggered(bool checked = false);
    void on_ActionRecentClear_triggered(bool checked = false);
    void on_ActionRecentRemoveProject_triggered(bool checked = false);
    void on_ActionRecentClearProject_triggered(bool checked = false);
    void on_ActionProjectNew_triggered(bool checked = false);
    void on_ActionProjectOpen_triggered(bool checked = false);
    void on_ActionProjectSave_triggered(bool checked = false);
    void on_ActionProjectSaveAs_triggered(bool checked = false);
    void on_ActionProjectClose_triggered(bool checked = false);
    void on_ActionProjectEdit_triggered(bool checked = false);
    void on_ActionProjectOptions_triggered(bool checked = false);
    void on_ActionProjectFolderOptions_triggered(bool checked = false);
    void on_ActionProjectRemove_triggered(bool checked = false);
    void on_ActionProjectAddExistingFiles_triggered(bool checked = false);
    void on_ActionProjectAddExistingFolder_triggered(bool checked = false);
    void on_ActionProjectAddNewFolder_triggered(bool checked = false);
    void on_ActionProjectAddCurrentFile_triggered(bool checked = false);
    void on_ActionProjectAddOpenFiles_triggered(bool checked = false);
    void on_ActionProjectRefresh_triggered(bool checked = false);
    void on_ActionProjectRename_triggered(bool checked = false);
    void on_ActionOptions_triggered(bool checked = false);
    void on_ActionShowPathColumn_triggered(bool checked = false);

protected:
    bool event(QEvent *e) override;

private slots:
    void On_ItemExpanded(QTreeWidgetItem *item);
    void On_ItemCollapsed(QTreeWidgetItem *item);
    void On_ItemDoubleClicked(QTreeWidgetItem *item, int column);

private:
    // Applies expanded[kind - 1] to the header and updates its icon.
    void ApplyExpanded(int kind);
    void ClearSection(QTreeWidgetItem *header);
    QString ProjectCaption() const;
    QString OpenFilesCaption() const;
    std::vector<REditPage *> Pages() const;
    bool IsOpen(const QString &path) const;

    void CreateActions();
    void SetProjectRow(RWorkspaceTreeWidgetItem *row, RProjectItem *projectItem);
    void SetFolderRow(QTreeWidgetItem *row, RProjectItem *projectItem);
    void ExpandNewRows(QTreeWidgetItem *row, int depth);
    QList<QTreeWidgetItem *> SelectedOfType(int lo, int hi) const;
    QStringList SelectedTexts(int lo, int hi) const;
    RProjectItem *AddTargetFolder() const;
    void RunAdd(int command);
    void OpenBookmarkedFiles(const QStringList &paths);
    void ClearBookmarksOf(const QStringList &paths);

    // Indexed by kind - 1, with entries left null for sections the mode lacks; CreateSections
    // resets them.
    QTreeWidgetItem *m_headers[6] = {};
    QMenu *m_menu = nullptr;
    QMenu *m_addMenu = nullptr;
    QMenu *m_sortFilesMenu = nullptr;
    QMenu *m_sortProjectsMenu = nullptr;
    QMenu *m_headerMenu = nullptr;
    QAction *m_separators[4] = {};
    RToolButton *m_closeButton = nullptr;
    RProject *project = nullptr;
    // Set by the outermost FillProjectItems; while it is set, the expand and collapse slots ignore
    // all signals.
    bool m_filling = false;
};
