// The Templates and Scripts tabs of the repository browser: the trees, the
// entry details and the version lists.
#include "repository/ui/TFormRepository.h"

#include "base/text/RTextUtils.h"
#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "repository/RRepository.h"
#include "repository/ui/RRepositoryBrowserHost.h"
#include "repository/ui/RRepositoryTreeModel.h"
#include "syntax/RTheme.h"

#include <QMenu>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

// Reads the id stored under Qt::UserRole in column 0; a null row yields 0, which the handlers here
// treat as no entry.
int32_t TFormRepository::GetItemId(const QTreeWidgetItem *row)
{
    return row ? row->data(0, Qt::UserRole).toInt() : 0;
}

// Reads the id from the index's own column; an invalid index yields 0.
int32_t TFormRepository::GetItemId(const QModelIndex &row)
{
    return row.isValid() ? row.data(Qt::UserRole).toInt() : 0;
}

// Rebuilds the Templates tree from the tab's current show filter, sort order and search text.
void TFormRepository::FillTemplateTree()
{
    FillTree(REPOS_TEMPLATE, TreeTemplates, ComboTemplateShow->currentIndex(),
             ComboTemplateSort->currentIndex(), EditTemplateFind->text());
}

void TFormRepository::FillScriptTree()
{
    FillTree(REPOS_SCRIPT, TreeScripts, ComboScriptShow->currentIndex(),
             ComboScriptSort->currentIndex(), EditScriptFind->text());
}

// Rebuilds one tab's tree from the repository's filtered and sorted list, then picks a current
// row. The entry shown before is preferred, then the row that stood below it, then the row above
// it, then the first row. If the list is empty, the details are cleared through ShowEntry with id
// 0. For example, if a search hides the shown entry but keeps its lower neighbour, that neighbour
// becomes current.
void TFormRepository::FillTree(int kind, QTreeView *tree, int show, int sort, const QString &find)
{
    RRepositoryTreeModel *model = GetTreeModel(tree);
    // The id last passed to ShowEntry for this kind, which is not necessarily the tree's current
    // row.
    const int32_t remembered = kind == REPOS_SCRIPT ? currentScriptId : currentTemplateId;
    // Where the current row stood, for when it leaves the list.
    QString nextName, previousName;
    const QModelIndex current = tree->currentIndex();
    // Neighbours are recorded only for rows that have a parent. At the first or last row,
    // siblingAtRow gives an invalid index, its text is empty, and the empty-name checks in the
    // loop skip it.
    if (current.isValid() && current.parent().isValid()) {
        nextName = current.siblingAtRow(current.row() + 1).data().toString();
        previousName = current.siblingAtRow(current.row() - 1).data().toString();
    }
    // Repainting stays off while every row is rebuilt and is turned back on once the tree is
    // filled and coloured.
    tree->setUpdatesEnabled(false);
    QFont italic = tree->font();
    italic.setItalic(true);
    // One pass over the built list; the rows answer from the entries.
    int sameId = -1, next = -1, previous = -1;
    int count = 0;
    // The first argument is true only when the list is sorted by category.
    model->BeginFill(sort == REPOS_SORT_CATEGORY,
                     gRepository ? gRepository->GetEntriesGeneration() : 0, italic);
    if (gRepository) {
        const bool scripts = kind == REPOS_SCRIPT;
        if (scripts)
            gRepository->BuildScriptList(show, sort, find);
        else
            gRepository->BuildTemplateList(show, sort, find);
        count = scripts ? gRepository->GetNumScriptListEntries()
                        : gRepository->GetNumTemplateListEntries();
        for (int i = 0; i < count; ++i) {
            const RRepositoryEntry *e =
                scripts ? gRepository->GetScriptListEntry(i) : gRepository->GetTemplateListEntry(i);
            model->Add(e);
            // Only the first match is kept for each of the three searches.
            if (sameId < 0 && e->id == remembered)
                sameId = i;
            // The neighbour names come from the rows' display text, so they match only while the
            // model shows each entry's filename there.
            if (next < 0 && !nextName.isEmpty() && e->filename == nextName)
                next = i;
            if (previous < 0 && !previousName.isEmpty() && e->filename == previousName)
                previous = i;
        }
    }
    model->EndFill();
    ColorCategoryRows(tree, sort);
    if (sort == REPOS_SORT_CATEGORY)
        tree->expandAll();
    tree->setUpdatesEnabled(true);
    // The current-row handler shows the entry and remembers its id.
    const int select = sameId >= 0     ? sameId
                       : next >= 0     ? next
                       : previous >= 0 ? previous
                       : count > 0     ? 0
                                       : -1;
    // select is a position in the built list, and the model maps it to its row.
    if (select >= 0)
        tree->setCurrentIndex(model->IndexOfEntry(select));
    else
        ShowEntry(kind, 0);
}

// When no entry is given, it is looked up by the row's id. Nothing happens if no entry is found,
// or if the row belongs to neither the script model nor the template model.
void TFormRepository::UpdateItemState(const QModelIndex &row, const RRepositoryEntry *entry)
{
    if (!row.isValid())
        return;
    if (!entry)
        entry = gRepository ? gRepository->FindEntry(GetItemId(row), false) : nullptr;
    if (!entry)
        return;
    // The row draws its state from the entry: it only needs repainting.
    RRepositoryTreeModel *model = row.model() == scriptModel     ? scriptModel
                                  : row.model() == templateModel ? templateModel
                                                                 : nullptr;
    if (model)
        model->RowChanged(row);
}

// Colours the category rows, and only when the list is sorted by category. Themes that use native
// dialogs get black text on light grey; other themes supply both colours themselves.
void TFormRepository::ColorCategoryRows(QTreeView *tree, int sort)
{
    if (sort != REPOS_SORT_CATEGORY)
        return;
    const RTheme &theme = RTheme::Current();
    QColor text(Qt::black), back(235, 235, 235);
    if (!(theme.flags & RTheme::FlagNativeDialogs)) {
        text = theme.GetColor(225);
        back = theme.GetColor(226);
    }
    GetTreeModel(tree)->SetCategoryColors(text, back);
}

// Records id as the kind's current entry before the lookup, so an id that is not found is still
// remembered. Then it fills the details page, the action buttons, the template prompt checkbox and
// the version list.
void TFormRepository::ShowEntry(int kind, int32_t id)
{
    const RRepositoryEntry *e = gRepository ? gRepository->FindEntry(id, false) : nullptr;
    const bool script = kind == REPOS_SCRIPT;
    (script ? currentScriptId : currentTemplateId) = id;
    QToolButton *install = script ? ButtonScriptInstall : ButtonTemplateInstall;
    QToolButton *uninstall = script ? ButtonScriptUninstall : ButtonTemplateUninstall;
    QToolButton *update = script ? ButtonScriptUpdate : ButtonTemplateUpdate;
    QTextBrowser *details = script ? LabelScript : LabelTemplate;
    for (QToolButton *b : {install, uninstall, update})
        b->setMinimumSize(100, 24);
    // No entry: an empty page.
    if (!e) {
        for (QToolButton *b : {install, uninstall, update})
            b->hide();
        details->clear();
        if (!script)
            CheckAskToInstall->hide();
        FillVersionList(kind, nullptr);
        return;
    }
    // Every text from the server is escaped: the index is outside input.
    const bool installed = e->flags & REPOS_FLAG_INSTALLED;
    // An update is offered only for an installed entry.
    const bool hasUpdate = installed && (e->flags & REPOS_FLAG_UPDATE);
    const QString icon = script ? (installed ? QStringLiteral("script_repository_20.png")
                                             : QStringLiteral("script_20.png"))
                                : (installed ? QStringLiteral("template_repository_20.png")
                                             : QStringLiteral("template_20.png"));
    QString html =
        QStringLiteral("<img src=\":/Icons/resources/") + icon + QStringLiteral("\" /> ");
    html += QStringLiteral("<font size='+3'>") + EscapeHtml(e->filename) +
            QStringLiteral("</font><br><br>");
    html += EscapeHtml(e->description);
    html += QStringLiteral("<ul><li>Authors: ") + EscapeHtml(e->authors) +
            QStringLiteral("<li>Category: ") + EscapeHtml(e->category);
    if (!e->filemask.isEmpty())
        html += QStringLiteral("<li>File Mask: ") + EscapeHtml(e->filemask);
    if (!e->idbytes.isEmpty())
        html += QStringLiteral("<li>ID Bytes: ") + EscapeHtml(e->idbytes);
    html += QStringLiteral("<li>Updated: ") + EscapeHtml(e->date) + QStringLiteral("</ul>");
    if (installed) {
        html += QStringLiteral("Status: Installed");
        if (hasUpdate)
            html += QStringLiteral(", Update Available");
        html += QStringLiteral("<br>");
    }
    details->setHtml(html);
    // Install shows for an entry that is not installed, Uninstall for one that is, and Update only
    // when an update is flagged.
    install->setVisible(!installed);
    uninstall->setVisible(installed);
    update->setVisible(hasUpdate);
    FillVersionList(kind, e);
    // Templates not installed can be kept out of the install prompts.
    if (!script) {
        if (installed) {
            CheckAskToInstall->hide();
        } else {
            // Checked means the entry is not ignored; the box can be changed only while the
            // general ask-to-install option is on.
            CheckAskToInstall->setChecked(!(e->flags & REPOS_FLAG_IGNORED));
            CheckAskToInstall->setEnabled(CheckRepositoryAskToInstall->isChecked());
            CheckAskToInstall->show();
        }
    }
}

// Lists every repository entry with the same filename that is not flagged deleted, taken from the
// full entry list rather than the filtered one. Entries are walked from the last index down, so
// rows appear in descending index order. Each row carries its id under Qt::UserRole and a View
// button with a menu in column 0.
void TFormRepository::FillVersionList(int kind, const RRepositoryEntry *entry)
{
    QTreeWidget *list = kind == REPOS_SCRIPT ? TreeScriptVersions : TreeTemplateVersions;
    // The rows and their menus go; so does the row a menu pointed at.
    if (menuVersionItem && menuVersionItem->treeWidget() == list)
        menuVersionItem = nullptr;
    // clear() deletes the rows together with their item widgets, which is why the pointer above is
    // dropped first.
    list->clear();
    if (!entry || !gRepository)
        return;
    const QString name = entry->filename;
    QMenu *previousMenu = nullptr;
    for (int i = gRepository->GetNumEntries() - 1; i >= 0; --i) {
        const RRepositoryEntry *e = gRepository->GetEntry(i);
        if (e->filename != name || (e->flags & REPOS_FLAG_DELETED))
            continue;
        auto *row = new QTreeWidgetItem(list);
        row->setData(0, Qt::UserRole, e->id);
        bool installedHere = false;
        // The installed mark depends on the entry's own kind and needs the configuration; without
        // it, no version is marked installed.
        if (gConfig)
            installedHere = e->kind == REPOS_SCRIPT
                                ? gConfig->FindScriptByRepositoryId(e->id) != nullptr
                                : gConfig->FindTemplateByRepositoryId(e->id) != nullptr;
        row->setText(1, installedHere ? e->version + QStringLiteral(" (Installed)") : e->version);
        row->setText(2, e->date);
        row->setText(3, e->changeauthor);
        row->setText(4, e->comment);
        row->setText(5, e->requiresversion);
        row->setText(6, QString::number(e->id));
        auto *button = new QToolButton;
        button->setText(QStringLiteral("View"));
        button->setPopupMode(QToolButton::MenuButtonPopup);
        // The menu is parented to the button, so it is deleted with the button when the list is
        // cleared.
        auto *menu = new QMenu(button);
        menu->addAction(ActionInstallVersion);
        menu->addSeparator();
        menu->addAction(ActionDiffVersion);
        button->setMenu(menu);
        connect(button, &QToolButton::clicked, this, &TFormRepository::On_ButtonView_clicked);
        connect(menu, &QMenu::aboutToShow, this, &TFormRepository::On_ActionMenu_aboutToShow);
        list->setItemWidget(row, 0, button);
        // Diff Previous goes into the menu of the row added just before this one. For entries 9, 5
        // and 2 sharing a name, rows 9 and 5 get it and row 2, the last added, does not.
        if (previousMenu)
            previousMenu->addAction(ActionDiffPrevious);
        previousMenu = menu;
    }
}

// Looks the id up in the tree of the tab now shown.
QModelIndex TFormRepository::FindEntryItem(int32_t id) const
{
    return GetTreeModel(GetCurrentEntryTree())->IndexOfId(id);
}

// Linear search of the column 0 widgets of the shown tab's version list; a null button finds
// nothing.
QTreeWidgetItem *TFormRepository::FindVersionItemByButton(const QWidget *button) const
{
    if (!button)
        return nullptr;
    QTreeWidget *list = GetCurrentVersionTree();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->itemWidget(list->topLevelItem(i), 0) == button)
            return list->topLevelItem(i);
    return nullptr;
}

// Same search as above, but matches the menu attached to each row's tool button.
QTreeWidgetItem *TFormRepository::FindVersionItemByMenu(const QMenu *menu) const
{
    if (!menu)
        return nullptr;
    QTreeWidget *list = GetCurrentVersionTree();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        auto *b = qobject_cast<QToolButton *>(list->itemWidget(list->topLevelItem(i), 0));
        if (b && b->menu() == menu)
            return list->topLevelItem(i);
    }
    return nullptr;
}

// While updating is set, changes made by code do not refill the tree; the five handlers below
// follow the same rule.
void TFormRepository::on_ComboTemplateShow_currentIndexChanged(int)
{
    if (!updating)
        FillTemplateTree();
}

void TFormRepository::on_ComboTemplateSort_currentIndexChanged(int)
{
    if (!updating)
        FillTemplateTree();
}

void TFormRepository::on_EditTemplateFind_textEdited(const QString &)
{
    if (!updating)
        FillTemplateTree();
}

void TFormRepository::on_ComboScriptShow_currentIndexChanged(int)
{
    if (!updating)
        FillScriptTree();
}

void TFormRepository::on_ComboScriptSort_currentIndexChanged(int)
{
    if (!updating)
        FillScriptTree();
}

void TFormRepository::on_EditScriptFind_textEdited(const QString &)
{
    if (!updating)
        FillScriptTree();
}

// Tab 0 is Templates, any other tab is Scripts. Checked means ask again, so the entry's ignored
// flag is set to the opposite. A nonzero result from the repository stops before the settings are
// written.
void TFormRepository::on_CheckAskToInstall_clicked(bool checked)
{
    const int32_t id = TabsRepository->currentIndex() == 0 ? currentTemplateId : currentScriptId;
    if (id == 0 || !gRepository || gRepository->SetEntryIgnoredById(id, !checked) != 0)
        return;
    // The choice is kept at once, not only by the next settings write.
    RRepositoryBrowserHost::Get()->WriteSettings();
}

// Acts only for a tool button found in the shown tab's version list, choosing the action by the
// button's text. A button with any other text, such as View, does nothing here.
void TFormRepository::On_ActionButton_clicked(bool)
{
    auto *b = qobject_cast<QToolButton *>(sender());
    if (!b || !FindVersionItemByButton(b))
        return;
    const QString text = b->text();
    if (text == QLatin1String("Install"))
        InstallEntry(true, false, -1);
    else if (text == QLatin1String("Uninstall"))
        InstallEntry(false, false, -1);
    else if (text == QLatin1String("Update"))
        InstallEntry(true, true, -1);
}
