// The workspace tree's actions, context menu, activation, Delete and
// in-place renaming of project folders. The window's work goes through the
// installed RWorkspaceHost.
#include "base/threads/RMessages.h"
#include "config/RBookmarksFile.h"
#include "config/RConfig.h"
#include "ui/RWidgetState.h"
#include "workspace/RProject.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/RWorkspaceHost.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <set>

namespace {

// One row per workspace action: its object name (also the key Action() looks it up by), an
// optional icon file under kCmdIconPrefix, an untranslated caption, whether it toggles, and the
// member slot it triggers.
struct CmdActionRow
{
    const char *name;
    const char *icon;
    const char *caption;
    bool checkable;
    // The slot takes the bool of QAction::triggered, so connect() binds it directly; for checkable
    // rows that bool is the new checked state.
    void (RTreeWorkspace::*slot)(bool);
};

// Every name passed to Action() elsewhere must appear here, because Action() returns null for an
// unknown name and its callers dereference the result. Rows with a null icon get no icon.
const CmdActionRow kCmdActions[] = {
    {"ActionActivate", "activate_20.png", "&Activate", false,
     &RTreeWorkspace::on_ActionActivate_triggered},
    {"ActionClose", "close_file_20.png", "&Close", false, &RTreeWorkspace::on_ActionClose_triggered},
    {"ActionSave", "save_20.png", "&Save", false, &RTreeWorkspace::on_ActionSave_triggered},
    {"ActionOpen", "open_document_20.png", "&Open", false, &RTreeWorkspace::on_ActionOpen_triggered},
    {"ActionOpenBookmark", "open_document_20.png", "&Open", false,
     &RTreeWorkspace::on_ActionOpenBookmark_triggered},
    {"ActionOpenProject", "open_document_20.png", "&Open Project", false,
     &RTreeWorkspace::on_ActionOpenProject_triggered},
    {"ActionAddToFavorites", "favorites_add_20.png", "Add to &Favorites", false,
     &RTreeWorkspace::on_ActionAddToFavorites_triggered},
    {"ActionAddToProject", "project_add_20.png", "Add to Project", false,
     &RTreeWorkspace::on_ActionAddToProject_triggered},
    {"ActionRemoveFromFavorites", "favorites_remove_20.png", "&Remove from Favorites", false,
     &RTreeWorkspace::on_ActionRemoveFromFavorites_triggered},
    {"ActionClearBookmarks", nullptr, "Clear &Bookmarks", false,
     &RTreeWorkspace::on_ActionClearBookmarks_triggered},
    {"ActionProperties", "properties_20.png", "&Properties...", false,
     &RTreeWorkspace::on_ActionProperties_triggered},
    {"ActionAllowDocking", nullptr, "Allow &Docking", true,
     &RTreeWorkspace::on_ActionAllowDocking_triggered},
    {"ActionRecentSortName", nullptr, "By &Name", true,
     &RTreeWorkspace::on_ActionRecentSortName_triggered},
    {"ActionRecentSortTime", nullptr, "By &Time", true,
     &RTreeWorkspace::on_ActionRecentSortTime_triggered},
    {"ActionRecentProjectSortName", nullptr, "By &Name", true,
     &RTreeWorkspace::on_ActionRecentProjectSortName_triggered},
    {"ActionRecentProjectSortTime", nullptr, "By &Time", true,
     &RTreeWorkspace::on_ActionRecentProjectSortTime_triggered},
    {"ActionRecentRemove", nullptr, "&Remove from Recent Files", false,
     &RTreeWorkspace::on_ActionRecentRemove_triggered},
    {"ActionRecentClear", nullptr, "&Clear Recent Files List", false,
     &RTreeWorkspace::on_ActionRecentClear_triggered},
    {"ActionRecentRemoveProject", nullptr, "&Remove from Recent Projects", false,
     &RTreeWorkspace::on_ActionRecentRemoveProject_triggered},
    {"ActionRecentClearProject", nullptr, "&Clear Recent Projects List", false,
     &RTreeWorkspace::on_ActionRecentClearProject_triggered},
    {"ActionProjectNew", "project_new_20.png", "&New Project/Workspace...", false,
     &RTreeWorkspace::on_ActionProjectNew_triggered},
    {"ActionProjectOpen", "project_open_20.png", "&Open Project/Workspace...", false,
     &RTreeWorkspace::on_ActionProjectOpen_triggered},
    {"ActionProjectSave", "project_save_20.png", "&Save Project", false,
     &RTreeWorkspace::on_ActionProjectSave_triggered},
    {"ActionProjectSaveAs", "project_save_as_20.png", "Sa&ve Project As...", false,
     &RTreeWorkspace::on_ActionProjectSaveAs_triggered},
    {"ActionProjectClose", "project_close_20.png", "&Close Project", false,
     &RTreeWorkspace::on_ActionProjectClose_triggered},
    {"ActionProjectEdit", "project_edit_20.png", "&Edit Project...", false,
     &RTreeWorkspace::on_ActionProjectEdit_triggered},
    {"ActionProjectOptions", "project_edit_20.png", "Pro&ject Options...", false,
     &RTreeWorkspace::on_ActionProjectOptions_triggered},
    {"ActionProjectFolderOptions", "project_folder_20.png", "Fo&lder Options...", false,
     &RTreeWorkspace::on_ActionProjectFolderOptions_triggered},
    {"ActionProjectRemove", "project_remove_20.png", "&Remove from Project", false,
     &RTreeWorkspace::on_ActionProjectRemove_triggered},
    {"ActionProjectAddExistingFiles", nullptr, "&Existing Files...", false,
     &RTreeWorkspace::on_ActionProjectAddExistingFiles_triggered},
    {"ActionProjectAddExistingFolder", nullptr, "Existing &Folder...", false,
     &RTreeWorkspace::on_ActionProjectAddExistingFolder_triggered},
    {"ActionProjectAddNewFolder", nullptr, "&New Folder", false,
     &RTreeWorkspace::on_ActionProjectAddNewFolder_triggered},
    {"ActionProjectAddCurrentFile", nullptr, "&Current File", false,
     &RTreeWorkspace::on_ActionProjectAddCurrentFile_triggered},
    {"ActionProjectAddOpenFiles", nullptr, "&All Open Files", false,
     &RTreeWorkspace::on_ActionProjectAddOpenFiles_triggered},
    {"ActionProjectRefresh", "project_refresh_20.png", "Ref&resh Folders", false,
     &RTreeWorkspace::on_ActionProjectRefresh_triggered},
    {"ActionProjectRename", nullptr, "Re&name", false,
     &RTreeWorkspace::on_ActionProjectRename_triggered},
    {"ActionOptions", nullptr, "Workspace Op&tions...", false,
     &RTreeWorkspace::on_ActionOptions_triggered},
    {"ActionShowPathColumn", nullptr, "Show Pat&h Column", true,
     &RTreeWorkspace::on_ActionShowPathColumn_triggered},
};

// Qt resource path put in front of each icon file name.
const QString kCmdIconPrefix = QStringLiteral(":/Icons/resources/");

// Translates under the "FormWorkspace" context, so captions and messages are matched in the
// translation files under that context.
QString CmdTr(const char *text)
{
    return QCoreApplication::translate("FormWorkspace", text);
}

} // namespace

// Builds every action, the context menu and the header menu, and hooks up the tree's signals. It
// must run before PrepareContextMenu or any Action lookup, since both assume the actions already
// exist as direct children of this widget.
void RTreeWorkspace::CreateActions()
{
    for (const CmdActionRow &row : kCmdActions) {
        // Parented to this tree, so Action() can find it with FindDirectChildrenOnly and Qt
        // deletes it together with the widget.
        auto *a = new QAction(this);
        a->setObjectName(QString::fromLatin1(row.name));
        if (row.icon)
            a->setIcon(QIcon(kCmdIconPrefix + QLatin1String(row.icon)));
        a->setCheckable(row.checkable);
        connect(a, &QAction::triggered, this, row.slot);
    }
    // Captions are set only after all actions exist, because RetranslateActions finds each one by
    // name.
    RetranslateActions();

    m_menu = new QMenu(this);
    // Collapsible separators let PrepareContextMenu hide actions freely; Qt drops leading,
    // trailing and doubled separators, so only separator 2 is toggled by hand.
    m_menu->setSeparatorsCollapsible(true);
    // Adds the same QAction object to a menu, so an action placed in two menus shares its checked
    // and visible state.
    auto add = [this](QMenu *menu, const char *name) { menu->addAction(Action(name)); };
    for (const char *n : {"ActionActivate", "ActionClose", "ActionSave", "ActionOpen",
                          "ActionOpenBookmark", "ActionOpenProject", "ActionProjectNew",
                          "ActionProjectOpen"})
        add(m_menu, n);
    // The Add submenu is shown or hidden as a whole through its menuAction in PrepareContextMenu.
    m_addMenu = m_menu->addMenu(QIcon(kCmdIconPrefix + QStringLiteral("project_add_20.png")),
                                CmdTr("&Add to Project..."));
    add(m_addMenu, "ActionProjectAddExistingFiles");
    add(m_addMenu, "ActionProjectAddExistingFolder");
    add(m_addMenu, "ActionProjectAddNewFolder");
    m_addMenu->addSeparator();
    add(m_addMenu, "ActionProjectAddCurrentFile");
    add(m_addMenu, "ActionProjectAddOpenFiles");
    add(m_menu, "ActionProjectFolderOptions");
    add(m_menu, "ActionProjectOptions");
    // Separators are kept in m_separators so PrepareContextMenu can reach them; of these it
    // toggles only index 2.
    m_separators[0] = m_menu->addSeparator();
    for (const char *n : {"ActionAddToFavorites", "ActionAddToProject", "ActionRemoveFromFavorites",
                          "ActionProjectSave", "ActionProjectSaveAs", "ActionProjectClose",
                          "ActionProjectEdit"})
        add(m_menu, n);
    m_separators[1] = m_menu->addSeparator();
    for (const char *n : {"ActionProjectRemove", "ActionProjectRefresh", "ActionProjectRename",
                          "ActionClearBookmarks"})
        add(m_menu, n);
    // Each sort submenu holds a checkable pair, and PrepareContextMenu checks exactly one of the
    // two from the config.
    m_sortFilesMenu = m_menu->addMenu(CmdTr("&Sort Recent Files"));
    add(m_sortFilesMenu, "ActionRecentSortTime");
    add(m_sortFilesMenu, "ActionRecentSortName");
    m_sortProjectsMenu = m_menu->addMenu(CmdTr("&Sort Recent Projects"));
    add(m_sortProjectsMenu, "ActionRecentProjectSortTime");
    add(m_sortProjectsMenu, "ActionRecentProjectSortName");
    m_separators[2] = m_menu->addSeparator();
    for (const char *n : {"ActionProperties", "ActionRecentRemove", "ActionRecentClear",
                          "ActionRecentRemoveProject", "ActionRecentClearProject"})
        add(m_menu, n);
    m_separators[3] = m_menu->addSeparator();
    for (const char *n : {"ActionShowPathColumn", "ActionOptions", "ActionAllowDocking"})
        add(m_menu, n);

    // The header gets its own menu holding only the path-column toggle, the same action object as
    // in the main menu.
    m_headerMenu = new QMenu(this);
    add(m_headerMenu, "ActionShowPathColumn");

    // With CustomContextMenu, Qt emits customContextMenuRequested with the click in viewport
    // coordinates, which On_ContextMenu maps to global coordinates.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &RTreeWorkspace::On_ContextMenu);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QWidget::customContextMenuRequested, this,
            &RTreeWorkspace::On_Header_customContextMenuRequested);
    connect(this, &QTreeWidget::itemActivated, this, &RTreeWorkspace::On_ItemActivated);
    // itemDeleted is the RTreeWidget base's signal, routed here to On_ItemDeleted.
    connect(this, &RTreeWidget::itemDeleted, this, &RTreeWorkspace::On_ItemDeleted);
    connect(this, &QTreeWidget::itemChanged, this, &RTreeWorkspace::On_ItemChanged);
    connect(this, &QTreeWidget::currentItemChanged, this, &RTreeWorkspace::On_ItemSelected);
}

// Can be run again after a language change; rows whose action is missing are skipped.
void RTreeWorkspace::RetranslateActions()
{
    for (const CmdActionRow &row : kCmdActions)
        if (QAction *a = Action(row.name))
            a->setText(CmdTr(row.caption));
}

// Searches only direct children by object name and returns null when no action has that name.
QAction *RTreeWorkspace::Action(const char *objectName) const
{
    return findChild<QAction *>(QString::fromLatin1(objectName), Qt::FindDirectChildrenOnly);
}

// Reduces the selection to three values. itemKind is the type shared by the selected items with a
// positive type, or -1 when there are none or the types differ. sectionKind is the section kind
// shared by the selected headers, or -1 likewise. multiple is set when more than one item of that
// type is selected, or when both an item kind and a section kind were found.
void RTreeWorkspace::GetSelectionKinds(int *itemKind, int *sectionKind, bool *multiple) const
{
    const QList<QTreeWidgetItem *> selected = selectedItems();
    int a = -1, s = -1;
    bool m = false;
    bool first = true;
    for (QTreeWidgetItem *item : selected) {
        // Items with a type of zero or less are not counted as items here; headers are counted
        // only by the second loop.
        if (item->type() <= 0)
            continue;
        if (first) {
            a = item->type();
            first = false;
        } else if (item->type() != a) {
            a = -1;
            break;
        } else {
            m = true;
        }
    }
    first = true;
    for (QTreeWidgetItem *item : selected) {
        if (item->type() != WORKSPACE_ITEM_HEADER)
            continue;
        const int k = GetSectionKind(item);
        if (first) {
            s = k;
            first = false;
        } else if (k != s) {
            s = -1;
            break;
        }
    }
    // An item plus a section header also counts as multiple, so single-item actions such as
    // Activate are hidden.
    if (a > 0 && s > 0)
        m = true;
    *itemKind = a;
    *sectionKind = s;
    *multiple = m;
}

// Sets the visibility and check state of each action from the selection and the current state,
// then returns the shared menu for the caller to pop up. The rules use the numeric kinds from
// GetSelectionKinds; for example, On_ItemDeleted closes pages for kind 1 and removes from the
// project for kind 5.
QMenu *RTreeWorkspace::PrepareContextMenu()
{
    int a, s;
    bool m;
    GetSelectionKinds(&a, &s, &m);
    const bool P = project != nullptr;
    const int current = GetProjectItemType(currentItem());
    // f and l look only at the current item, not at the whole selection.
    const bool f = current == PROJECT_ITEM_FOLDER;
    const bool l = current == PROJECT_ITEM_LIVE_FOLDER;
    // J means the project's items or section are selected and a project is loaded; the project
    // commands below need both.
    const bool J = (a == 5 || s == 5) && P;
    // Assumes the name is in kCmdActions; an unknown name would dereference null.
    auto show = [this](const char *name, bool on) { Action(name)->setVisible(on); };
    show("ActionActivate", a == 1 && !m);
    show("ActionClose", a == 1);
    show("ActionSave", a == 1);
    show("ActionProperties", a == 1);
    show("ActionOpen", a == 2 || a == 3);
    show("ActionOpenBookmark", a == 4);
    show("ActionClearBookmarks", a == 4);
    show("ActionOpenProject", a == 6 && !m);
    show("ActionAddToFavorites", a == 1 || a == 3 || a == 4);
    show("ActionAddToProject", a >= 1 && a <= 4 && P);
    show("ActionRemoveFromFavorites", a == 2);
    // Follows J but is hidden for multiple selections, since RunAdd targets a single folder found
    // from the current item.
    m_addMenu->menuAction()->setVisible(J && !m);
    show("ActionProjectNew", (a == 5 || s == 5) && !P);
    show("ActionProjectOpen", (a == 5 || s == 5) && !P);
    for (const char *n : {"ActionProjectSave", "ActionProjectSaveAs", "ActionProjectClose",
                          "ActionProjectOptions"})
        show(n, J);
    // project->untitled here and hasLiveFolders below are read only when J holds, which requires a
    // non-null project, because && stops early.
    show("ActionProjectEdit", J && !project->untitled);
    show("ActionProjectFolderOptions", l && !m);
    show("ActionProjectRemove", a == 5);
    show("ActionProjectRefresh", J && project->hasLiveFolders);
    // Needs a plain or live folder as the current item, the same condition on_ActionProjectRename
    // checks before it opens the editor.
    show("ActionProjectRename", (f || l) && J && !m);
    show("ActionRecentRemove", a == 3);
    show("ActionRecentClear", a == 3 || s == 3);
    m_sortFilesMenu->menuAction()->setVisible(a == 3 || s == 3);
    show("ActionRecentRemoveProject", a == 6);
    show("ActionRecentClearProject", a == 6 || s == 6);
    m_sortProjectsMenu->menuAction()->setVisible(a == 6 || s == 6);
    // Shown only for a uniform item selection or the recent-files section; in other cases the menu
    // relies on separator collapsing.
    m_separators[2]->setVisible(a > 0 || s == 3);

    // Nonzero means sort by name and zero by time, matching SetRecentFilesSort(1) and (0); without
    // a config both lists show as sorted by time.
    const int byName = gConfig ? gConfig->WorkspaceSortFiles : 0;
    const int projectsByName = gConfig ? gConfig->WorkspaceSortProjects : 0;
    Action("ActionRecentSortName")->setChecked(byName != 0);
    Action("ActionRecentSortTime")->setChecked(byName == 0);
    Action("ActionRecentProjectSortName")->setChecked(projectsByName != 0);
    Action("ActionRecentProjectSortTime")->setChecked(projectsByName == 0);
    // Add Current File stays visible but is disabled when there is no host or no current page.
    Action("ActionProjectAddCurrentFile")->setEnabled(Host && Host->HasCurrentPage());
    if (QWidget *panel = parentWidget())
        UpdateDockActions(panel, Action("ActionAllowDocking"), nullptr);
    // Re-synced from showPathColumn each time the menu is prepared.
    Action("ActionShowPathColumn")->setChecked(showPathColumn != 0);
    return m_menu;
}

void RTreeWorkspace::On_ContextMenu(const QPoint &pos)
{
    // popup() does not block; the chosen action runs later through its triggered signal.
    PrepareContextMenu()->popup(viewport()->mapToGlobal(pos));
}

void RTreeWorkspace::On_Header_customContextMenuRequested(const QPoint &pos)
{
    // Synced here as well, because the header menu opens without PrepareContextMenu running.
    Action("ActionShowPathColumn")->setChecked(showPathColumn != 0);
    m_headerMenu->popup(header()->mapToGlobal(pos));
}

// Keeps the selected items whose type lies in the inclusive range lo..hi, in selectedItems order.
QList<QTreeWidgetItem *> RTreeWorkspace::SelectedOfType(int lo, int hi) const
{
    QList<QTreeWidgetItem *> out;
    for (QTreeWidgetItem *item : selectedItems())
        if (item->type() >= lo && item->type() <= hi)
            out.append(item);
    return out;
}

// The column 0 text is what the handlers pass on, as a page title or a file path.
QStringList RTreeWorkspace::SelectedTexts(int lo, int hi) const
{
    QStringList out;
    for (QTreeWidgetItem *item : SelectedOfType(lo, hi))
        out.append(item->text(0));
    return out;
}

// ---- Activation and Delete

void RTreeWorkspace::On_ItemActivated(QTreeWidgetItem *item, int)
{
    // Items of other types, headers included, fall to default and do nothing.
    if (!item)
        return;
    switch (item->type()) {
    case WORKSPACE_ITEM_OPEN_FILE:
        on_ActionActivate_triggered();
        break;
    case WORKSPACE_ITEM_BOOKMARKED:
        on_ActionOpenBookmark_triggered();
        break;
    case WORKSPACE_ITEM_FAVORITE:
    case WORKSPACE_ITEM_RECENT_FILE:
        on_ActionOpen_triggered();
        break;
    case WORKSPACE_ITEM_PROJECT:
        // Only project file items open here; activating a project folder does nothing in this
        // handler.
        if (GetProjectItemType(item) == PROJECT_ITEM_FILE && Host)
            Host->ActivateOrOpenFile(GetProjectItem(item)->name);
        break;
    case WORKSPACE_ITEM_RECENT_PROJECT:
        on_ActionOpenProject_triggered();
        break;
    default:
        break;
    }
}

void RTreeWorkspace::On_ItemDeleted()
{
    int a, s;
    bool m;
    GetSelectionKinds(&a, &s, &m);
    // Refuses when the selection mixes kinds, has no items, or includes any section header; for
    // example, the recent-files header plus one recent file gives s = 3 and fails.
    if (a <= 0 || s >= 1) {
        ShowStatusMessage(CmdTr("Could not delete."));
        return;
    }
    ClearStatusMessage();
    // Each kind maps to the action that removes it from its list; kind 5 goes through project
    // removal, which skips items below a selected folder.
    switch (a) {
    case 1:
        on_ActionClose_triggered();
        break;
    case 2:
        on_ActionRemoveFromFavorites_triggered();
        break;
    case 3:
        on_ActionRecentRemove_triggered();
        break;
    case 4:
        on_ActionClearBookmarks_triggered();
        break;
    case 5:
        on_ActionProjectRemove_triggered();
        break;
    case 6:
        on_ActionRecentRemoveProject_triggered();
        break;
    default:
        break;
    }
}

// ---- Renaming project folders

void RTreeWorkspace::On_ItemChanged(QTreeWidgetItem *item, int column)
{
    // Ignores changes while m_filling is set or updates are disabled, changes in columns other
    // than 0, and changes made with no project loaded.
    if (m_filling || !updatesEnabled() || column != 0 || !project)
        return;
    RProjectItem *q = GetProjectItem(item);
    // Files and live subfolders are never renamed this way; only plain and live folders go on.
    if (!q || q->type == PROJECT_ITEM_FILE || q->type == PROJECT_ITEM_LIVE_SUBFOLDER)
        return;
    const QString text = item->text(0);
    if (text == q->name)
        return;
    RProjectItem *parent = GetProjectItem(item->parent());
    // The lookup covers siblings under the same parent and of the same type, so equal names under
    // different parents don't clash.
    const int at = project->FindItem(text, parent, q->type);
    // The name is accepted when no sibling has it, or when the match is this item itself.
    if (at < 0 || project->GetItem(at, parent) == q) {
        q->name = text;
        ClearStatusMessage();
    } else {
        ShowStatusWarning(CmdTr("Folder name '%1' alread exists.").arg(text), -1);
        // Example: renaming to "src" next to an existing "src" starts from "src_" and lets
        // MakeUniqueName choose a free name; the item is still renamed, not reverted.
        q->name = project->MakeUniqueName(text + QLatin1Char('_'), parent, q->type, true);
    }
    // The item is re-sorted among its siblings under the new name before the views are rebuilt.
    project->ResortItem(parent, q);
    // Without a host, the tree marks the project modified itself and rebuilds through SetProject.
    if (Host) {
        Host->SetProjectModified();
        Host->RefreshProjectViews();
    } else {
        project->modified = 1;
        SetProject(project);
    }
    // The renamed item is selected last, after the views have been rebuilt.
    SelectProjectItem(q);
}

void RTreeWorkspace::On_ItemSelected(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    // The close button colour is updated only when the selection moves onto or off the header of
    // section 5.
    QTreeWidgetItem *h = Header(5);
    if (h && (current == h || previous == h))
        UpdateCloseButtonColor();
}

void RTreeWorkspace::On_CloseProjectButton_clicked()
{
    // Takes the same command path as the Close Project action.
    if (Host)
        Host->ProjectCommand(WORKSPACE_PROJECT_CLOSE);
}

// ---- Open files

void RTreeWorkspace::on_ActionActivate_triggered(bool)
{
    // Acts on the current item rather than the selection, so only one page is activated.
    QTreeWidgetItem *c = currentItem();
    if (Host && c && c->type() == WORKSPACE_ITEM_OPEN_FILE)
        Host->ActivatePage(c->text(0));
}

void RTreeWorkspace::on_ActionClose_triggered(bool)
{
    // Taken first: closing rebuilds the sections.
    const QStringList titles = SelectedTexts(1, 1);
    // Host is checked inside the loop; with no host, nothing is closed.
    for (const QString &t : titles)
        if (Host)
            Host->ClosePage(t);
}

void RTreeWorkspace::on_ActionSave_triggered(bool)
{
    const QStringList titles = SelectedTexts(1, 1);
    for (const QString &t : titles)
        if (Host)
            Host->SavePage(t);
}

void RTreeWorkspace::on_ActionProperties_triggered(bool)
{
    QTreeWidgetItem *c = currentItem();
    if (Host && c && c->type() == WORKSPACE_ITEM_OPEN_FILE)
        Host->ShowPageProperties(c->text(0));
}

void RTreeWorkspace::on_ActionOpen_triggered(bool)
{
    // Passes the text of every selected item with a type from 2 to 6; the host activates an
    // already open file or opens it.
    const QStringList paths = SelectedTexts(2, 6);
    for (const QString &p : paths)
        if (Host)
            Host->ActivateOrOpenFile(p);
}

void RTreeWorkspace::on_ActionOpenBookmark_triggered(bool)
{
    // Uses the same type range as Open, passed to OpenBookmarkedFiles for the missing-file prompt.
    OpenBookmarkedFiles(SelectedTexts(2, 6));
}

void RTreeWorkspace::OpenBookmarkedFiles(const QStringList &paths)
{
    // Each path is tried through the host first; only paths it cannot show or open lead to the
    // prompt, and with no host every path prompts.
    for (const QString &path : paths) {
        if (Host && Host->ShowOrOpenExisting(path))
            continue;
        const int answer = ShowMessageBox(
            2,
            CmdTr("File '") + path +
                CmdTr("' does not exist. Would you like to remove the bookmarks for this file?"),
            RMessageButton(CmdTr("&Remove"), 0), RMessageButton(CmdTr("&Cancel"), 1));
        // Button id 0 is Remove; any other answer keeps the bookmarks.
        if (answer == 0)
            ClearBookmarksOf({path});
    }
}

void RTreeWorkspace::on_ActionOpenProject_triggered(bool)
{
    QTreeWidgetItem *c = currentItem();
    if (!c || c->type() != WORKSPACE_ITEM_RECENT_PROJECT)
        return;
    const QString path = c->text(0);
    // Reopening the project that is already loaded is skipped.
    if (project && path == project->fileName)
        return;
    // When OpenProjectOrWorkspace returns 0, the project selection is cleared.
    if (Host && Host->OpenProjectOrWorkspace(path) == 0)
        SelectProjectItem(nullptr);
}

// ---- Favourites, recent files, bookmarks

void RTreeWorkspace::on_ActionAddToFavorites_triggered(bool)
{
    QStringList paths;
    for (QTreeWidgetItem *item : selectedItems()) {
        if (item->type() == WORKSPACE_ITEM_OPEN_FILE) {
            if (Host)
                paths << Host->PageDocumentName(item->text(0));
        } else if (item->type() == WORKSPACE_ITEM_RECENT_FILE ||
                   item->type() == WORKSPACE_ITEM_BOOKMARKED) {
            paths << item->text(0);
        }
    }
    for (const QString &p : paths)
        if (!p.isEmpty())
            AddFavorite(p);
}

void RTreeWorkspace::on_ActionRemoveFromFavorites_triggered(bool)
{
    const QStringList paths = SelectedTexts(2, 2);
    for (const QString &p : paths)
        RemoveFavorite(p);
}

void RTreeWorkspace::on_ActionRecentRemove_triggered(bool)
{
    if (!gConfig)
        return;
    const QStringList paths = SelectedTexts(3, 3);
    bool removed = false;
    for (const QString &p : paths)
        removed = gConfig->RecentFiles.Remove(p) || removed;
    // Views are refreshed only when at least one entry was removed.
    if (!removed)
        return;
    if (Host)
        Host->RefreshRecentFileViews();
    else
        RefreshRecentFiles();
}

void RTreeWorkspace::on_ActionRecentClear_triggered(bool)
{
    // Clearing is left entirely to the host; with no host, nothing happens.
    if (Host)
        Host->ClearRecentFiles();
}

void RTreeWorkspace::on_ActionRecentRemoveProject_triggered(bool)
{
    if (!gConfig)
        return;
    const QStringList paths = SelectedTexts(6, 6);
    bool removed = false;
    for (const QString &p : paths)
        removed = gConfig->RecentProjects.Remove(p) || removed;
    if (!removed)
        return;
    if (Host)
        Host->RefreshRecentProjectViews();
    else
        RefreshRecentProjects();
}

void RTreeWorkspace::on_ActionRecentClearProject_triggered(bool)
{
    if (Host)
        Host->ClearRecentProjects();
}

void RTreeWorkspace::on_ActionClearBookmarks_triggered(bool)
{
    ClearBookmarksOf(SelectedTexts(4, 4));
}

// Shared by Clear Bookmarks and the missing-file prompt. The host goes first: if it clears the
// bookmarks of an open page, the config is left alone for that path; otherwise the file's stored
// bookmark set is removed from the config.
void RTreeWorkspace::ClearBookmarksOf(const QStringList &paths)
{
    bool rebuild = false;
    for (const QString &path : paths) {
        if (Host && Host->ClearPageBookmarks(path))
            continue;
        if (!gConfig)
            continue;
        if (RBookmarkFile *set = gConfig->FindFileBookmarks(path)) {
            gConfig->RemoveFileBookmarks(set);
            rebuild = true;
        }
    }
    // The bookmarked list is rebuilt once, and only when a config set was removed.
    if (rebuild)
        RefreshBookmarkedFiles();
}

void RTreeWorkspace::on_ActionRecentSortName_triggered(bool)
{
    // 1 means by name and 0 by time, the values PrepareContextMenu reads back from gConfig.
    SetRecentFilesSort(1);
}

void RTreeWorkspace::on_ActionRecentSortTime_triggered(bool)
{
    SetRecentFilesSort(0);
}

void RTreeWorkspace::on_ActionRecentProjectSortName_triggered(bool)
{
    SetRecentProjectsSort(1);
}

void RTreeWorkspace::on_ActionRecentProjectSortTime_triggered(bool)
{
    SetRecentProjectsSort(0);
}

// ---- The project

void RTreeWorkspace::on_ActionAddToProject_triggered(bool)
{
    // Files are added as file items at the project's top level, with a null parent.
    if (!project)
        return;
    QStringList paths;
    for (QTreeWidgetItem *item : selectedItems()) {
        if (item->type() == WORKSPACE_ITEM_OPEN_FILE) {
            if (Host)
                paths << Host->PageDocumentName(item->text(0));
        } else if (item->type() >= WORKSPACE_ITEM_FAVORITE &&
                   item->type() <= WORKSPACE_ITEM_BOOKMARKED) {
            paths << item->text(0);
        }
    }
    RProjectItem *last = nullptr;
    for (const QString &p : paths) {
        // Empty paths and files that FindItem already finds at the top level are skipped.
        if (p.isEmpty() || project->FindItem(p, nullptr, PROJECT_ITEM_FILE) >= 0)
            continue;
        // last holds the most recently added item, which is selected after the refresh.
        last = project->AddItemSorted(p, nullptr, PROJECT_ITEM_FILE, false);
    }
    // When nothing was added, the project is not marked modified.
    if (!last)
        return;
    if (Host) {
        Host->SetProjectModified();
        Host->RefreshProjectViews();
    } else {
        project->modified = 1;
        SetProject(project);
    }
    SelectProjectItem(last);
}

// Walks from the current item up through its project ancestors and returns the nearest plain
// folder, passing over live folders. Returns null when the current item is outside the project or
// has no folder above it.
RProjectItem *RTreeWorkspace::AddTargetFolder() const
{
    for (QTreeWidgetItem *t = currentItem(); t && t->type() == WORKSPACE_ITEM_PROJECT;
         t = t->parent())
        if (GetProjectItemType(t) == PROJECT_ITEM_FOLDER)
            return GetProjectItem(t);
    return nullptr;
}

void RTreeWorkspace::RunAdd(int command)
{
    // Needs both a host and a project; the target folder may be null.
    if (Host && project)
        Host->AddToProject(command, AddTargetFolder());
}

void RTreeWorkspace::on_ActionProjectAddExistingFiles_triggered(bool)
{
    RunAdd(WORKSPACE_ADD_EXISTING_FILES);
}

void RTreeWorkspace::on_ActionProjectAddExistingFolder_triggered(bool)
{
    RunAdd(WORKSPACE_ADD_EXISTING_FOLDER);
}

void RTreeWorkspace::on_ActionProjectAddNewFolder_triggered(bool)
{
    RunAdd(WORKSPACE_ADD_NEW_FOLDER);
}

void RTreeWorkspace::on_ActionProjectAddCurrentFile_triggered(bool)
{
    RunAdd(WORKSPACE_ADD_CURRENT_FILE);
}

void RTreeWorkspace::on_ActionProjectAddOpenFiles_triggered(bool)
{
    RunAdd(WORKSPACE_ADD_OPEN_FILES);
}

void RTreeWorkspace::on_ActionProjectRemove_triggered(bool)
{
    if (!project)
        return;
    // A selected folder and its selected descendants would otherwise be removed twice, so items
    // with a selected ancestor are dropped and only the topmost choices are passed on.
    const QList<QTreeWidgetItem *> selected = SelectedOfType(5, 5);
    const std::set<const QTreeWidgetItem *> chosen(selected.begin(), selected.end());
    std::vector<RProjectItem *> items;
    for (QTreeWidgetItem *t : selected) {
        bool underChosen = false;
        for (QTreeWidgetItem *up = t->parent(); up && !underChosen; up = up->parent())
            underChosen = chosen.count(up) != 0;
        if (!underChosen)
            if (RProjectItem *q = GetProjectItem(t))
                items.push_back(q);
    }
    int removed = 0;
    // The results of RemoveFromProject are summed; the message reports success if any removal
    // counted.
    for (RProjectItem *q : items)
        if (Host)
            removed += Host->RemoveFromProject(project, q);
    if (removed > 0)
        ShowStatusMessage(CmdTr("Removed file from project."));
    else
        ShowStatusMessage(CmdTr("Could not remove file from project."));
}

void RTreeWorkspace::on_ActionProjectFolderOptions_triggered(bool)
{
    RProjectItem *q = GetProjectItem(currentItem());
    if (!q || q->type != PROJECT_ITEM_LIVE_FOLDER || !Host || !project)
        return;
    // On a false return, nothing is marked modified or refreshed.
    if (!Host->EditFolderOptions(q))
        return;
    // scanned is reset after the options change, before the folder's views are refreshed.
    q->scanned = 0;
    Host->SetProjectModified();
    Host->RefreshProjectItemViews(q);
}

void RTreeWorkspace::on_ActionProjectRename_triggered(bool)
{
    QTreeWidgetItem *c = currentItem();
    const int t = GetProjectItemType(c);
    // editItem opens the in-place editor; the committed text comes back through itemChanged to
    // On_ItemChanged, which checks it.
    if (project && (t == PROJECT_ITEM_FOLDER || t == PROJECT_ITEM_LIVE_FOLDER))
        editItem(c, 0);
}

void RTreeWorkspace::on_ActionProjectNew_triggered(bool)
{
    if (Host)
        Host->ProjectCommand(WORKSPACE_PROJECT_NEW);
}

void RTreeWorkspace::on_ActionProjectOpen_triggered(bool)
{
    if (Host)
        Host->ProjectCommand(WORKSPACE_PROJECT_OPEN);
}

void RTreeWorkspace::on_ActionProjectSave_triggered(bool)
{
    if (Host)
        Host->ProjectCommand(WORKSPACE_PROJECT_SAVE);
}

void RTreeWorkspace::on_ActionProjectSaveAs_triggered(bool)
{
    if (Host)
        Host->ProjectCommand(WORKSPACE_PROJECT_SAVE_AS);
}

void RTreeWorkspace::on_ActionProjectClose_triggered(bool)
{
    if (Host)
        Host->ProjectCommand(WORKSPACE_PROJECT_CLOSE);
}

void RTreeWorkspace::on_ActionProjectEdit_triggered(bool)
{
    if (Host)
        Host->ProjectCommand(WORKSPACE_PROJECT_EDIT);
}

void RTreeWorkspace::on_ActionProjectOptions_triggered(bool)
{
    if (Host)
        Host->ProjectCommand(WORKSPACE_PROJECT_OPTIONS);
}

void RTreeWorkspace::on_ActionProjectRefresh_triggered(bool)
{
    // Unlike the other project commands, Refresh also requires a loaded project.
    if (Host && project)
        Host->ProjectCommand(WORKSPACE_PROJECT_REFRESH);
}

// ---- The panel

void RTreeWorkspace::on_ActionOptions_triggered(bool)
{
    if (Host)
        Host->ShowWorkspaceOptions();
}

void RTreeWorkspace::on_ActionAllowDocking_triggered(bool checked)
{
    // The parent widget is the panel whose docking is switched.
    if (QWidget *panel = parentWidget())
        SetDockable(panel, checked);
}

void RTreeWorkspace::on_ActionShowPathColumn_triggered(bool checked)
{
    // Stored as 0 or 1 so that both menus can restore the check mark from it.
    showPathColumn = checked ? 1 : 0;
    setColumnHidden(1, !checked);
    // A column shown again can have zero width; it is then given 100 pixels so it can be seen.
    if (checked && header()->sectionSize(1) <= 0)
        header()->resizeSection(1, 100);
}
