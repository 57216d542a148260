/*
 * Fills and keeps current a tree of up to six top-level sections, where a section's kind 1..6
 * picks its caption, its slot in m_headers and its stored expanded flag. CreateSections makes the
 * headers the mode allows, and each Refresh method rebuilds one section from the global
 * configuration and the page hook. The Update, Add and Remove methods then patch single rows, so a
 * retitle or a new recent file does not rebuild a whole section. AddItem places file rows either
 * by the name after the last slash or by an order key that mirrors a configuration list index. The
 * Project section mirrors the project's item tree through FillProjectItems, which reuses rows,
 * builds new ones detached and expands them once attached, while m_filling stops the expand
 * signals it causes from writing back into folder flags.
 */
#include "workspace/RTreeWorkspace.h"

#include "config/RBookmarksFile.h"
#include "config/RConfig.h"
#include "widgets/REditPage.h"
#include "workspace/RProject.h"
#include "widgets/RToolButton.h"

#include <QAccessible>
#include <QFileInfo>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>

namespace {
// Indexed by section kind minus one, so the order must match the item type values 1..6 in the
// header; CreateSections reads kTreeSectionCaptions[kind - 1].
const char *const kTreeSectionCaptions[6] = {"Open Files",       "Favorite Files",
                                             "Recent Files",     "Bookmarked Files",
                                             "Project",          "Recent Projects"};

// Open files sort by the part after the last slash.
QStringView TreeFilePart(QStringView path)
{
    // lastIndexOf gives -1 when there is no slash, so the +1 makes the whole string the file part;
    // "/a/b.txt" gives "b.txt" and "b.txt" stays "b.txt".
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString TreeBaseName(const QString &path)
{
    // completeBaseName drops the folder and only the last suffix: "/p/site.v2.rproj" becomes
    // "site.v2".
    return QFileInfo(path).completeBaseName();
}
} // namespace

RTreeWorkspace::RTreeWorkspace(QWidget *parent) : RTreeWidget(parent)
{
    InitWorkspaceResources();
    // Column 0 shows the name and column 1 the path; column 1 starts hidden and Init shows it only
    // when showPathColumn is set.
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Files"), QStringLiteral("Path")});
    setColumnHidden(1, true);
    header()->setMinimumSectionSize(3);
    header()->setSectionsClickable(false);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::WheelFocus);
    setTextElideMode(Qt::ElideNone);
    setRootIsDecorated(false);
    setIndentation(10);
    // Every row is one line of text in one font. Without this each retitle
    // (every save clears the modified mark) lays the row's text out again
    // just to learn its height.
    setUniformRowHeights(true);
    // Only project folder rows carry ItemIsEditable (SetFolderRow); AddItem, CreateSections and
    // SetProjectRow clear it on file and header rows, so this trigger only ever renames folders.
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // Drops default to copying; the Recent Files, Bookmarked Files and Recent Projects headers
    // refuse drops, and AddItem gives each row its header's drop flag.
    setDefaultDropAction(Qt::CopyAction);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    viewport()->setAcceptDrops(true);
    connect(this, &QTreeWidget::itemExpanded, this, &RTreeWorkspace::On_ItemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &RTreeWorkspace::On_ItemCollapsed);
    connect(this, &QTreeWidget::itemDoubleClicked, this, &RTreeWorkspace::On_ItemDoubleClicked);
    setItemDelegate(new RTreeWorkspaceFilesDelegate(this));
    CreateActions();
    // The close button sits on the viewport and starts hidden; its release, not a click, runs the
    // close slot.
    m_closeButton = new RToolButton(viewport());
    m_closeButton->setObjectName(QStringLiteral("CloseProjectButton"));
    m_closeButton->closeCross = 1;
    m_closeButton->transparent = 0;
    m_closeButton->setAutoFillBackground(true);
    m_closeButton->setBackgroundRole(QPalette::Window);
    m_closeButton->setToolTip(QStringLiteral("Close Project"));
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->hide();
    connect(m_closeButton, &QAbstractButton::released, this,
            &RTreeWorkspace::On_CloseProjectButton_clicked);
    ApplyThemeColors();
}

void RTreeWorkspace::Init(int treeMode, int headerHeight)
{
    // The mode is stored before Build and ApplyOptions run; ApplyOptions reads it from the field.
    mode = treeMode;
    if (headerHeight > 0)
        header()->setFixedHeight(headerHeight);
    // Widths come from columnWidths as set before Init; column 1's visibility follows
    // showPathColumn.
    header()->resizeSection(0, columnWidths[0]);
    header()->resizeSection(1, columnWidths[1]);
    setColumnHidden(1, !showPathColumn);
    // Build must precede ApplyOptions: ApplyOptions hides headers that must already exist and
    // compares the sort flags the Refresh calls recorded.
    Build(mode);
    ApplyFont(headerHeight);
    ApplyOptions();
}

void RTreeWorkspace::ApplyFont(int headerHeight)
{
    // The font is set only when it differs, because a font change lays out every row again.
    // Without a configuration the current font stays, and the header still takes the tree's font.
    if (gConfig && font() != gConfig->FontWorkspace)
        setFont(gConfig->FontWorkspace);
    header()->setFont(font());
    if (headerHeight > 0)
        header()->setFixedHeight(headerHeight);
}

void RTreeWorkspace::Build(int treeMode)
{
    // CreateSections clears the tree, so every section is rebuilt here; a Refresh for a section
    // the mode lacks returns at once because its header is null.
    CreateSections(treeMode);
    RefreshOpenFiles();
    RefreshFavoriteFiles();
    RefreshRecentFiles();
    RefreshBookmarkedFiles();
    RefreshRecentProjects();
    // Open Files exists only in the all-sections mode; in the other modes nothing is scrolled.
    if (QTreeWidgetItem *open = Header(1)) {
        scrollToItem(open);
        // A tree not laid out yet would keep a sideways scroll.
        horizontalScrollBar()->setValue(0);
    }
}

void RTreeWorkspace::ApplyOptions()
{
    if (!gConfig)
        return;
    // Section visibility and the recent-files sort apply only in the all-sections mode; the
    // recent-projects sort is checked in every mode, and RefreshRecentProjects returns when that
    // section is absent.
    if (mode == WORKSPACE_MODE_ALL) {
        // shows[k - 1] holds kind k's flag, in caption order rather than the order in which the
        // sections appear.
        const int32_t shows[6] = {gConfig->WorkspaceShowOpen,     gConfig->WorkspaceShowFavorite,
                                  gConfig->WorkspaceShowRecent,   gConfig->WorkspaceShowBookmarked,
                                  gConfig->WorkspaceShowProject,
                                  gConfig->WorkspaceShowRecentProjects};
        for (int k = 1; k <= 6; ++k)
            if (QTreeWidgetItem *h = Header(k))
                h->setHidden(!shows[k - 1]);
        // Rebuilds only when the configured sort differs from the one the rows were built with,
        // which RefreshRecentFiles records.
        if (sortFilesShown != gConfig->WorkspaceSortFiles)
            RefreshRecentFiles();
    }
    if (sortProjectsShown != gConfig->WorkspaceSortProjects)
        RefreshRecentProjects();
}

void RTreeWorkspace::CreateSections(int treeMode)
{
    // clear() deletes every item, so the stored header pointers are nulled before anything can
    // read them; sections the mode lacks stay null.
    clear();
    for (QTreeWidgetItem *&h : m_headers)
        h = nullptr;
    std::vector<int> kinds;
    // The vector gives the top-level order. The all mode shows Open Files, Project, Favorites,
    // Recent, Recent Projects, then Bookmarked. The project mode shows Project and Recent
    // Projects, and any other mode shows Project alone.
    if (treeMode == WORKSPACE_MODE_ALL)
        kinds = {1, 5, 2, 3, 6, 4};
    else if (treeMode == WORKSPACE_MODE_PROJECT)
        kinds = {5, 6};
    else
        kinds = {5};
    for (int kind : kinds) {
        auto *h = new RWorkspaceTreeWidgetItem(WORKSPACE_ITEM_HEADER);
        h->setText(0, QString::fromLatin1(kTreeSectionCaptions[kind - 1]));
        // Headers are never renamed or dragged; kinds 3, 4 and 6 also refuse drops, and their rows
        // inherit that in AddItem.
        Qt::ItemFlags flags = h->flags() & ~Qt::ItemIsEditable & ~Qt::ItemIsDragEnabled;
        if (kind == 3 || kind == 4 || kind == 6)
            flags &= ~Qt::ItemIsDropEnabled;
        h->setFlags(flags);
        addTopLevelItem(h);
        m_headers[kind - 1] = h;
        UpdateSectionIcon(h);
    }
    // Puts the current project's rows and caption into the new Project header and refreshes the
    // Open Files caption.
    SetProject(project);
}

QTreeWidgetItem *RTreeWorkspace::Header(int kind) const
{
    // Null for kinds outside 1..6 and for sections the current mode did not create.
    return kind >= 1 && kind <= 6 ? m_headers[kind - 1] : nullptr;
}

int RTreeWorkspace::GetSectionKind(const QTreeWidgetItem *item) const
{
    // Testing item inside the loop makes a null item give -1, just as any non-header row does.
    for (int k = 1; k <= 6; ++k)
        if (item && m_headers[k - 1] == item)
            return k;
    return -1;
}

void RTreeWorkspace::ApplyExpanded(int kind)
{
    if (QTreeWidgetItem *h = Header(kind)) {
        // Applies the stored flag rather than Qt's state, so a rebuilt or refilled section opens
        // or closes as the user left it.
        h->setExpanded(expanded[kind - 1] != 0);
        UpdateSectionIcon(h);
    }
}

void RTreeWorkspace::ClearSection(QTreeWidgetItem *header)
{
    // The rows are detached and then deleted; the header itself stays.
    const QList<QTreeWidgetItem *> children = header->takeChildren();
    qDeleteAll(children);
}

std::vector<REditPage *> RTreeWorkspace::Pages() const
{
    // Without the hook installed, the Open Files section lists nothing.
    return PagesHook ? PagesHook() : std::vector<REditPage *>();
}

bool RTreeWorkspace::IsOpen(const QString &path) const
{
    // Without the hook, no path counts as open, so Recent Files hides none.
    return IsOpenHook && IsOpenHook(path);
}

int RTreeWorkspace::AddItem(QTreeWidgetItem *header, const QString &path, int type, int orderKey)
{
    // Both columns hold the full path, and the order key is kept in ITEM_ORDER_ROLE so that later
    // insertions and ResyncRecentOrder can compare against it.
    auto *item = new RWorkspaceTreeWidgetItem(type);
    item->setText(0, path);
    item->setText(1, path);
    item->setData(0, ITEM_ORDER_ROLE, orderKey);
    item->setIcon(0, GetFileIcon(path, type));
    // A row is never renamed in place and accepts drops only when its header does.
    Qt::ItemFlags flags = item->flags() & ~Qt::ItemIsDropEnabled & ~Qt::ItemIsEditable;
    if (header->flags() & Qt::ItemIsDropEnabled)
        flags |= Qt::ItemIsDropEnabled;
    item->setFlags(flags);
    const int count = header->childCount();
    int at = count;
    // A negative key sorts by file part, case-sensitively, placing the row before the first one
    // that is equal or greater: with rows a.txt and c.txt, "/x/b.txt" lands at 1, and a second
    // "c.txt" lands before the first. A key of zero or more goes before the first row whose key is
    // not smaller.
    if (orderKey < 0) {
        const QStringView name = TreeFilePart(path);
        for (int i = 0; i < count; ++i)
            if (TreeFilePart(header->child(i)->text(0)).compare(name, Qt::CaseSensitive) >= 0) {
                at = i;
                break;
            }
    } else {
        for (int i = 0; i < count; ++i)
            if (header->child(i)->data(0, ITEM_ORDER_ROLE).toInt() >= orderKey) {
                at = i;
                break;
            }
    }
    header->insertChild(at, item);
    // The first row of a section re-applies its stored expanded state, which the header showed
    // closed while it had no rows.
    if (count == 0)
        ApplyExpanded(GetSectionKind(header));
    // The index where the row now sits; UpdateOpenFile and AddFavorite use it to keep page indices
    // and the favourites list in step.
    return at;
}

void RTreeWorkspace::RefreshOpenFiles()
{
    QTreeWidgetItem *h = Header(1);
    if (!h)
        return;
    // Updates stay off while the section is emptied and refilled, so the view does not repaint
    // once per row.
    setUpdatesEnabled(false);
    ClearSection(h);
    // Rows are sorted by title name, not by the pages' list order, and no page's workspaceIndex is
    // set here.
    for (REditPage *page : Pages())
        AddItem(h, page->GetTitle(), WORKSPACE_ITEM_OPEN_FILE, -1);
    ApplyExpanded(1);
    setUpdatesEnabled(true);
}

void RTreeWorkspace::RefreshFavoriteFiles()
{
    QTreeWidgetItem *h = Header(2);
    if (!h || !gConfig)
        return;
    ClearSection(h);
    // Favourites show sorted by name whatever their stored order.
    for (int i = 0; i < gConfig->FavoriteFiles.GetCount(); ++i)
        AddItem(h, gConfig->FavoriteFiles.Get(i), WORKSPACE_ITEM_FAVORITE, -1);
    ApplyExpanded(2);
}

void RTreeWorkspace::RefreshRecentFiles()
{
    QTreeWidgetItem *h = Header(3);
    if (!h || !gConfig)
        return;
    ClearSection(h);
    // Records the sort the rows are built with, for ApplyOptions to compare later.
    sortFilesShown = gConfig->WorkspaceSortFiles;
    const int limit = gConfig->RecentFiles.Maximum;
    int added = 0;
    // Shows at most Maximum entries that are not open in a page, and open ones are skipped without
    // counting. Under time sort, each row's key is its list index, so rows keep list order with
    // gaps where open files were skipped.
    for (int i = 0; limit > 0 && added < limit && i < gConfig->RecentFiles.GetCount(); ++i) {
        const QString &path = gConfig->RecentFiles.Get(i);
        if (IsOpen(path))
            continue;
        AddItem(h, path, WORKSPACE_ITEM_RECENT_FILE, sortFilesShown ? -1 : i);
        ++added;
    }
    ApplyExpanded(3);
}

void RTreeWorkspace::RefreshBookmarkedFiles()
{
    QTreeWidgetItem *h = Header(4);
    if (!h || !gConfig)
        return;
    ClearSection(h);
    // Entries for which At gives no RBookmarkFile add no row.
    for (int i = 0; i < gConfig->BookmarkFiles.GetCount(); ++i)
        if (auto *file = gConfig->BookmarkFiles.At<RBookmarkFile>(i))
            AddItem(h, file->fileName, WORKSPACE_ITEM_BOOKMARKED, -1);
    ApplyExpanded(4);
}

void RTreeWorkspace::RefreshRecentProjects()
{
    QTreeWidgetItem *h = Header(6);
    if (!h || !gConfig)
        return;
    ClearSection(h);
    sortProjectsShown = gConfig->WorkspaceSortProjects;
    const int limit = gConfig->RecentFiles.Maximum;
    int added = 0;
    for (int i = 0; limit > 0 && added < limit && i < gConfig->RecentProjects.GetCount(); ++i) {
        const QString &path = gConfig->RecentProjects.Get(i);
        // The project already shown in the Project section is left out and does not count toward
        // the limit.
        if (project && path == project->fileName)
            continue;
        AddItem(h, path, WORKSPACE_ITEM_RECENT_PROJECT, sortProjectsShown ? -1 : i);
        ++added;
    }
    ApplyExpanded(6);
}

void RTreeWorkspace::UpdateOpenFile(int position, const QString &title)
{
    QTreeWidgetItem *h = Header(1);
    if (!h)
        return;
    std::vector<REditPage *> pages;
    REditPage *moving = nullptr;
    if (position >= 0 && position < h->childCount()) {
        QTreeWidgetItem *item = h->child(position);
        const QString old = item->text(0);
        // An unchanged title needs no work, and this return also keeps a repeated call from moving
        // the row.
        if (old == title)
            return;
        // Most retitles only put a mark on or off ("*" after an edit or a
        // save): the icon, taken from the name, stays.
        if (REditPage::StripTitleDecorations(old) != REditPage::StripTitleDecorations(title)) {
            // The icon is rebuilt only when the name without marks changed, and it is set only
            // when its cache key differs.
            const QIcon icon = GetFileIcon(title, WORKSPACE_ITEM_OPEN_FILE);
            if (item->icon(0).cacheKey() != icon.cacheKey())
                item->setIcon(0, icon);
        }
        // The row can stay put when its new file part is no smaller than the previous row's and no
        // greater than the next row's, which is the same order AddItem keeps.
        const QStringView name = TreeFilePart(title);
        const auto neighbour = [h](int at) { return h->child(at)->text(0); };
        const bool afterPrevious =
            position == 0 ||
            TreeFilePart(neighbour(position - 1)).compare(name, Qt::CaseSensitive) <= 0;
        const bool beforeNext =
            position + 1 >= h->childCount() ||
            TreeFilePart(neighbour(position + 1)).compare(name, Qt::CaseSensitive) >= 0;
        if (afterPrevious && beforeNext) {
            // An open file's row has no editor and no listener of its own,
            // and its height and widths do not follow its text: repainting
            // it is all the model's change would do. Assistive tools still
            // hear of the change.
            if (QAccessible::isActive()) {
                item->setText(0, title);
            } else {
                // With the model's signals blocked, no dataChanged reaches the view, so the row is
                // repainted by hand below.
                const QSignalBlocker quiet(model());
                item->setText(0, title);
            }
            // The whole row, found once: the second column shows the same
            // item.
            QRect row = visualRect(indexFromItem(item));
            // An invalid rect means the view has no place for the row, and nothing is repainted;
            // otherwise the rect is widened to the viewport's full width.
            if (row.isValid()) {
                row.setLeft(0);
                row.setRight(viewport()->width() - 1);
                viewport()->update(row);
            }
            return;
        }
        // Otherwise the row moves: it is removed, pages after it shift up one index, and the page
        // that owned it is unlisted until it is re-added below. Example: with pages at 0, 1 and 2,
        // and row 0 renamed to sort last, pages 1 and 2 become 0 and 1, the moved page becomes -1,
        // and AddItem returns 2.
        delete h->takeChild(position);
        pages = Pages();
        for (REditPage *p : pages) {
            if (p->workspaceIndex == position)
                moving = p;
            else if (p->workspaceIndex > position)
                --p->workspaceIndex;
        }
        if (moving)
            moving->workspaceIndex = -1;
    } else {
        // A position out of range, such as AddOpenFile's -1, adds a new row.
        pages = Pages();
    }
    if (!moving) {
        // The caller is the unlisted page with this title (else the first
        // unlisted one).
        for (REditPage *p : pages)
            if (p->workspaceIndex < 0 && p->GetTitle() == title) {
                moving = p;
                break;
            }
        for (REditPage *p : pages)
            if (!moving && p->workspaceIndex < 0)
                moving = p;
    }
    // Every other page at or after the new row shifts down one index, and then the caller's page
    // takes the row's index; unlisted pages at -1 are never shifted.
    const int at = AddItem(h, title, WORKSPACE_ITEM_OPEN_FILE, -1);
    for (REditPage *p : pages)
        if (p != moving && p->workspaceIndex >= at)
            ++p->workspaceIndex;
    if (moving)
        moving->workspaceIndex = at;
    // The whole viewport repaints because the rows between the old and new places moved.
    viewport()->update();
}

void RTreeWorkspace::RemoveOpenFile(int position)
{
    QTreeWidgetItem *h = Header(1);
    // A negative position is ignored; a position past the last row deletes nothing but still
    // shifts the page indices after it.
    if (!h || position < 0)
        return;
    if (position < h->childCount())
        delete h->takeChild(position);
    for (REditPage *p : Pages()) {
        if (p->workspaceIndex == position)
            p->workspaceIndex = -1;
        else if (p->workspaceIndex > position)
            --p->workspaceIndex;
    }
}

QTreeWidgetItem *RTreeWorkspace::FindRecentItem(const QString &path) const
{
    QTreeWidgetItem *h = Header(3);
    // Matches the full path in column 0 exactly, and returns null at once when the section is
    // absent.
    for (int i = 0; h && i < h->childCount(); ++i)
        if (h->child(i)->text(0) == path)
            return h->child(i);
    return nullptr;
}

void RTreeWorkspace::ResyncRecentOrder()
{
    QTreeWidgetItem *h = Header(3);
    if (!h || !gConfig)
        return;
    // Puts time-sorted rows back into list order after the list changed, for instance after a file
    // moved to the front.
    const RHistoryList &recent = gConfig->RecentFiles;
    const int n = h->childCount();
    std::vector<std::pair<int, QTreeWidgetItem *>> keyed;
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem *item = h->child(i);
        // A stored key is kept only while it still indexes this same path in the list; otherwise
        // the path is looked up again. Example: a row with key 2 whose path now sits at 3 gets key
        // 3.
        int k = item->data(0, ITEM_ORDER_ROLE).toInt();
        if (!(k >= 0 && k < recent.GetCount() && recent.Get(k) == item->text(0)))
            k = gConfig->FindRecentFile(item->text(0));
        item->setData(0, ITEM_ORDER_ROLE, k);
        keyed.emplace_back(k, item);
    }
    // stable_sort keeps rows with equal keys in their current relative order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    bool same = true;
    for (int i = 0; i < n; ++i)
        same = same && h->child(i) == keyed[size_t(i)].second;
    // Rows already in order are left alone, so the view gets no change.
    if (same)
        return;
    // takeChildren detaches the items without deleting them, and the same items go back in sorted
    // order.
    h->takeChildren();
    for (auto &k : keyed)
        h->addChild(k.second);
}

void RTreeWorkspace::UpdateRecentFile(const QString &path)
{
    QTreeWidgetItem *h = Header(3);
    // While suspendRecent is set, the section is not patched at all.
    if (suspendRecent || !h || !gConfig)
        return;
    const bool byName = sortFilesShown != 0;
    // Under time sort, the rows' keys must match the current list before a new key is compared
    // with them.
    if (!byName)
        ResyncRecentOrder();
    const RHistoryList &recent = gConfig->RecentFiles;
    const int r = gConfig->FindRecentFile(path);
    // A path that left the list or is now open loses its row, and the first list entry that is
    // neither shown nor open takes the freed place, so the section keeps its count. A path that is
    // not shown needs nothing.
    if (r < 0 || IsOpen(path)) {
        QTreeWidgetItem *shown = FindRecentItem(path);
        if (!shown)
            return;
        delete shown;
        for (int i = 0; i < recent.GetCount(); ++i) {
            const QString &next = recent.Get(i);
            if (FindRecentItem(next) || IsOpen(next))
                continue;
            AddItem(h, next, WORKSPACE_ITEM_RECENT_FILE, byName ? -1 : i);
            break;
        }
        return;
    }
    // A path already shown keeps its row; under time sort, ResyncRecentOrder above has already
    // moved it.
    if (!FindRecentItem(path))
        AddItem(h, path, WORKSPACE_ITEM_RECENT_FILE, byName ? -1 : r);
    // Over the limit, the shown row whose path comes last in the list is dropped, found by
    // scanning from the list's end.
    if (h->childCount() > recent.Maximum) {
        for (int i = recent.GetCount() - 1; i >= 0; --i)
            if (QTreeWidgetItem *oldest = FindRecentItem(recent.Get(i))) {
                delete oldest;
                break;
            }
    }
}

int RTreeWorkspace::FindFavorite(const QString &path) const
{
    if (!gConfig)
        return -1;
    for (int i = 0; i < gConfig->FavoriteFiles.GetCount(); ++i)
        if (gConfig->FavoriteFiles.Get(i) == path)
            return i;
    return -1;
}

void RTreeWorkspace::AddFavorite(const QString &path)
{
    QTreeWidgetItem *h = Header(2);
    if (!h || !gConfig)
        return;
    if (FindFavorite(path) < 0) {
        // The row goes to its name-sorted place, and the path is inserted at that same index in
        // the list, clamped to the list's length. A path already listed changes nothing but the
        // expanded state.
        const int at = AddItem(h, path, WORKSPACE_ITEM_FAVORITE, -1);
        gConfig->FavoriteFiles.Insert(std::min(at, gConfig->FavoriteFiles.GetCount()), path);
    }
    ApplyExpanded(2);
}

void RTreeWorkspace::RemoveFavorite(const QString &path)
{
    QTreeWidgetItem *h = Header(2);
    if (!h || !gConfig)
        return;
    // By path in both places: a stored list need not be in the rows' order.
    const int i = FindFavorite(path);
    // A path missing from the list or from the rows is simply skipped there, and only the first
    // matching row is removed.
    if (i >= 0)
        gConfig->FavoriteFiles.Delete(i);
    for (int row = 0; row < h->childCount(); ++row)
        if (h->child(row)->text(0) == path) {
            delete h->takeChild(row);
            break;
        }
    ApplyExpanded(2);
}

void RTreeWorkspace::SetRecentFilesSort(int byName)
{
    // Nothing happens when the sort is unchanged; the new sort is stored in the configuration
    // before the rebuild reads it.
    if (!gConfig || gConfig->WorkspaceSortFiles == byName)
        return;
    gConfig->WorkspaceSortFiles = byName;
    RefreshRecentFiles();
}

void RTreeWorkspace::SetRecentProjectsSort(int byName)
{
    if (!gConfig || gConfig->WorkspaceSortProjects == byName)
        return;
    gConfig->WorkspaceSortProjects = byName;
    RefreshRecentProjects();
}

// ---- The Project section

QString RTreeWorkspace::ProjectCaption() const
{
    // Example: a modified project "/p/site.rproj" gives "Project: site*"; with no project the
    // caption is just "Project".
    QString caption = QStringLiteral("Project");
    if (project) {
        caption += QStringLiteral(": ") + TreeBaseName(project->fileName);
        if (project->modified)
            caption += QLatin1Char('*');
    }
    return caption;
}

QString RTreeWorkspace::OpenFilesCaption() const
{
    QString caption = QStringLiteral("Open Files");
    // The project's name joins this caption only when the project includes the workspace.
    if (project && project->includeWorkspace)
        caption += QStringLiteral(": ") + TreeBaseName(project->fileName);
    return caption;
}

void RTreeWorkspace::SetProject(RProject *shown)
{
    project = shown;
    if (QTreeWidgetItem *h = Header(5)) {
        const QString caption = ProjectCaption();
        // Captions are set only when they change, since each setText notifies the model.
        if (h->text(0) != caption)
            h->setText(0, caption);
        // Refills the project's top-level rows under the header; with no project this removes them
        // all.
        FillProjectItems(h, nullptr);
    }
    if (QTreeWidgetItem *h = Header(1)) {
        const QString caption = OpenFilesCaption();
        if (h->text(0) != caption)
            h->setText(0, caption);
    }
}

void RTreeWorkspace::FillProjectItems(QTreeWidgetItem *item, RProjectItem *p, int depth)
{
    // Only the outermost call turns updates off and sets m_filling, and nested calls for
    // subfolders leave both alone. While m_filling is set, the expand and collapse slots ignore
    // the signals this fill raises.
    const bool outer = !m_filling;
    if (outer) {
        m_filling = true;
        setUpdatesEnabled(false);
    }
    // With no project, n stays 0, so every row is removed and GetItem is never reached.
    int n = project ? project->GetItemCount(p) : 0;
    // A file row gets no children; when p is null, item is the header and lists the project's top
    // level.
    if (p && p->type == PROJECT_ITEM_FILE) {
        n = 0;
    } else if (p) {
        // An open live folder is scanned the first time it is filled, unless it is nested deeper
        // than the limit.
        if (p->IsLive() && p->open && !p->scanned && project && depth < kMaxOpenDepth) {
            project->ScanLiveFolder(p);
            n = project->GetItemCount(p);
        }
        SetFolderRow(item, p);
        // Deeper folders show closed: Qt's items recurse on their own.
        const bool open = p->open && depth < kMaxOpenDepth;
        // A row without children is shown closed already.
        if (open || item->childCount() > 0)
            item->setExpanded(open);
        // A closed folder keeps no rows: its children are dropped here and rebuilt when it opens.
        if (!open)
            n = 0;
    }
    // Surplus rows are removed from the end, leaving the first n rows to be reused in place.
    while (item->childCount() > n)
        delete item->takeChild(item->childCount() - 1);
    // New rows are made whole before they join the tree: every change to an
    // attached row searches its parent for it, which made wide folders
    // quadratic. Attached rows are changed only where they differ.
    const int have = item->childCount();
    for (int i = 0; i < have; ++i)
        SetProjectRow(static_cast<RWorkspaceTreeWidgetItem *>(item->child(i)),
                      project->GetItem(i, p));
    // A new folder row is filled before it joins the tree as well: each row
    // added under a row in the tree costs the view a change notice.
    QList<QTreeWidgetItem *> fresh;
    // n is at least have here, because the rows were trimmed to n above.
    fresh.reserve(n - have);
    for (int i = have; i < n; ++i) {
        auto *c = new RWorkspaceTreeWidgetItem(WORKSPACE_ITEM_PROJECT);
        RProjectItem *q = project->GetItem(i, p);
        SetProjectRow(c, q);
        // The nested fill runs on a detached row, so its expand calls cannot take effect;
        // ExpandNewRows does that after attaching.
        if (q->IsFolder())
            FillProjectItems(c, q, depth + 1);
        fresh.append(c);
    }
    // One addChildren call attaches the whole batch.
    item->addChildren(fresh);
    for (int i = 0; i < n; ++i) {
        RProjectItem *q = project->GetItem(i, p);
        QTreeWidgetItem *c = item->child(i);
        if (i >= have) {
            // Rows outside the tree cannot be expanded: the row that joins
            // it opens its new rows.
            if (q->IsFolder() && item->treeWidget())
                ExpandNewRows(c, depth + 1);
        } else if (q->IsFolder()) {
            // Rows that already existed are refilled recursively.
            FillProjectItems(c, q, depth + 1);
        } else if (c->childCount()) {
            // A reused row now bound to a file drops any children left from a folder it showed
            // before.
            qDeleteAll(c->takeChildren());
        }
    }
    if (outer) {
        // Re-applies the Project header's stored expanded state now that its rows may have
        // changed, then turns updates back on for one repaint.
        ApplyExpanded(5);
        setUpdatesEnabled(true);
        m_filling = false;
    }
}

void RTreeWorkspace::ExpandNewRows(QTreeWidgetItem *row, int depth)
{
    // Without recursion: open folders may nest deep.
    std::vector<std::pair<QTreeWidgetItem *, int>> stack{{row, depth}};
    while (!stack.empty()) {
        // Copied out of the stack, because pop_back and the pushes below would leave a reference
        // dangling.
        const auto [r, d] = stack.back();
        stack.pop_back();
        const RProjectItem *q = GetProjectItem(r);
        // Only open project folders within the depth limit are expanded, and their subtrees are
        // walked the same way.
        if (!q || !q->IsFolder() || !q->open || d >= kMaxOpenDepth)
            continue;
        r->setExpanded(true);
        // Children are pushed last-first, so they pop in row order.
        for (int i = r->childCount() - 1; i >= 0; --i)
            stack.emplace_back(r->child(i), d + 1);
    }
}

void RTreeWorkspace::SetProjectRow(RWorkspaceTreeWidgetItem *c, RProjectItem *q)
{
    // The bound item is compared before rebinding, because a reused row bound to a different item
    // must tell the view.
    const bool moved = c->projectItem != q;
    c->projectItem = q;
    if (q->type != PROJECT_ITEM_FILE) {
        // Folder rows keep their own texts: column 1 shows a live folder's directory with a
        // trailing slash, and any other folder's name.
        const QString path = q->IsLive() ? q->dir + QLatin1Char('/') : q->name;
        if (c->text(0) != q->name)
            c->setText(0, q->name);
        if (c->text(1) != path)
            c->setText(1, path);
        SetFolderRow(c, q);
        return;
    }
    // A file row's texts and icon come from its item (data()): storing them
    // cost a live folder of many files most of its memory and allocations.
    // A row shown before for another item tells the view it changed.
    if (moved)
        c->ItemChanged();
    // Each policy and flag is set only when it differs, since each set on an attached row notifies
    // the model. File rows can be dragged but never renamed in place.
    if (c->childIndicatorPolicy() != QTreeWidgetItem::DontShowIndicator)
        c->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
    const Qt::ItemFlags flags = (c->flags() & ~Qt::ItemIsEditable) | Qt::ItemIsDragEnabled;
    if (c->flags() != flags)
        c->setFlags(flags);
}

void RTreeWorkspace::SetFolderRow(QTreeWidgetItem *c, RProjectItem *q)
{
    if (c->text(0) != q->name)
        c->setText(0, q->name);
    SetItemIconByName(c, q->name);
    // Folder rows are editable for renaming and always show an expand indicator, so a closed
    // folder with no rows can still be opened.
    if (!(c->flags() & Qt::ItemIsEditable))
        c->setFlags(c->flags() | Qt::ItemIsEditable);
    if (c->childIndicatorPolicy() != QTreeWidgetItem::ShowIndicator)
        c->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

QTreeWidgetItem *RTreeWorkspace::FindTreeItem(const RProjectItem *q, QTreeWidgetItem *start) const
{
    if (!start || !q)
        return nullptr;
    // Without recursion: open folders may nest deep.
    std::vector<std::pair<QTreeWidgetItem *, int>> stack{{start, 0}};
    // Each frame holds a row and the index of its next child to visit; start itself is never
    // matched, and only expanded rows are descended into, so an item under a closed folder gives
    // null.
    while (!stack.empty()) {
        auto &top = stack.back();
        if (top.second >= top.first->childCount()) {
            stack.pop_back();
            continue;
        }
        QTreeWidgetItem *c = top.first->child(top.second++);
        if (GetProjectItem(c) == q)
            return c;
        if (c->childCount() && c->isExpanded())
            stack.emplace_back(c, 0);
    }
    return nullptr;
}

void RTreeWorkspace::RefreshProjectItem(RProjectItem *q)
{
    // Refills only when the item's row is found among expanded rows, and the refill counts depth
    // from that row.
    if (QTreeWidgetItem *t = FindTreeItem(q, Header(5)))
        FillProjectItems(t, q);
}

void RTreeWorkspace::SelectProjectItem(RProjectItem *q)
{
    QTreeWidgetItem *h = Header(5);
    // A hidden or absent Project section takes no selection; a null item selects the header.
    if (!h || h->isHidden())
        return;
    QTreeWidgetItem *t = q ? FindTreeItem(q, h) : h;
    if (t)
        setCurrentItem(t);
}

void RTreeWorkspace::EditProjectItem(RProjectItem *q)
{
    // Selects the row and then opens its editor in column 0; nothing happens when the row is not
    // found among expanded rows.
    if (QTreeWidgetItem *t = FindTreeItem(q, Header(5))) {
        setCurrentItem(t);
        editItem(t, 0);
    }
}

void RTreeWorkspace::SetFolderOpen(QTreeWidgetItem *item, bool open)
{
    RProjectItem *q = GetProjectItem(item);
    // Does nothing for non-project rows, for files, or when the flag already matches.
    if (!q || !q->IsFolder() || bool(q->open) == open)
        return;
    q->open = open ? 1 : 0;
    if (ProjectItemChangedHook)
        ProjectItemChangedHook(q);
    else
        FillProjectItems(item, q);
}

RProjectItem *RTreeWorkspace::GetProjectItem(const QTreeWidgetItem *item)
{
    // The type check comes before the cast: only project rows carry a bound item.
    if (!item || item->type() != WORKSPACE_ITEM_PROJECT)
        return nullptr;
    return static_cast<const RWorkspaceTreeWidgetItem *>(item)->projectItem;
}

int RTreeWorkspace::GetProjectItemType(const QTreeWidgetItem *item)
{
    const RProjectItem *q = GetProjectItem(item);
    // -1 for any row that is not a project row.
    return q ? q->type : -1;
}

void RTreeWorkspace::On_ItemExpanded(QTreeWidgetItem *item)
{
    // Ignored during FillProjectItems, whose own expand calls must not write back into folder
    // flags or header state.
    if (m_filling)
        return;
    const int kind = GetSectionKind(item);
    // A header records its section's state for later rebuilds; any other row goes to
    // SetFolderOpen, which ignores everything but project folders.
    if (kind > 0) {
        expanded[kind - 1] = 1;
        UpdateSectionIcon(item);
    } else
        SetFolderOpen(item, true);
}

void RTreeWorkspace::On_ItemCollapsed(QTreeWidgetItem *item)
{
    if (m_filling)
        return;
    const int kind = GetSectionKind(item);
    if (kind > 0) {
        expanded[kind - 1] = 0;
        UpdateSectionIcon(item);
    } else
        SetFolderOpen(item, false);
}

void RTreeWorkspace::On_ItemDoubleClicked(QTreeWidgetItem *item, int)
{
    const int kind = GetSectionKind(item);
    // A double-click on an empty header only flips its stored state, and AddItem applies that
    // state when the first row arrives.
    if (kind > 0 && item->childCount() == 0)
        expanded[kind - 1] = expanded[kind - 1] ? 0 : 1;
}
