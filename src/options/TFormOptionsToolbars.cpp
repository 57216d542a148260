// The Toolbars and Menus pages: the working toolbar and custom-menu lists,
// shown in the window's editors, with New, Delete and Rename of toolbars.
#include "options/TFormOptions.h"

#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/records/RCustomMenu.h"
#include "config/records/RToolBarInfo.h"
#include "options/ROptionsHost.h"

#include <QAbstractItemView>
#include <QInputDialog>
#include <QLineEdit>
#include <QSplitter>

namespace {

bool AskToolbarName(QWidget *parent, const QString &title, QString &name)
{
    if (TFormOptions::ToolbarNameHook)
        return TFormOptions::ToolbarNameHook(title, name);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title,
                                               QObject::tr("Please enter the new toolbar name:"),
                                               QLineEdit::Normal, name, &ok);
    if (ok)
        name = text;
    return ok;
}

// A record that is not deleted, other than skip, has exactly this name.
bool ToolbarNameTaken(const RList &list, const QString &name, const RToolBarInfo *skip)
{
    for (int i = 0; i < list.Count; ++i) {
        const RToolBarInfo *t = list.At<RToolBarInfo>(i);
        if (t != skip && !t->deleted && t->name == name)
            return true;
    }
    return false;
}

} // namespace

static void InitOptionsIcons()
{
    Q_INIT_RESOURCE(options_icons);
}

void TFormOptions::SetUpCustomizePages()
{
    InitOptionsIcons();
    ROptionsHost *host = GetOptionsHost();
    // The window's shortcut recorder takes the place of the form's edit.
    QLineEdit *placeholder = EditShortcut;
    EditShortcut = host->CreateHotkeyEdit(placeholder->parentWidget());
    EditShortcut->setObjectName(QStringLiteral("EditShortcut"));
    // The layout hands back the placeholder's item: ours to free.
    delete layoutShortcutEdit->replaceWidget(placeholder, EditShortcut);
    delete placeholder;
    connect(EditShortcut, &QLineEdit::textEdited, this, &TFormOptions::on_EditShortcut_textEdited);
    TreeToolbars = host->CreateToolbarEditor(PageToolsbarsRight);
    TreeToolbars->setObjectName(QStringLiteral("TreeToolbars"));
    layoutToolbarsHost->addWidget(TreeToolbars);
    TreeMenus = host->CreateMenuEditor(PageMenusRight);
    TreeMenus->setObjectName(QStringLiteral("TreeMenus"));
    layoutMenusHost->addWidget(TreeMenus);
    splitter->setStretchFactor(1, 1);
    splitter_2->setStretchFactor(1, 1);
}

void TFormOptions::LoadToolbarPages()
{
    ToolbarsEdited = 0;
    MenusEdited = 0;
    ROptionsHost *host = GetOptionsHost();
    if (TreeToolbars)
        host->SetToolbarEditorList(TreeToolbars, &WorkToolbars);
    if (TreeMenus)
        host->SetMenuEditorList(TreeMenus, &WorkMenus);
}

void TFormOptions::RefreshToolbarTree()
{
    if (TreeToolbars)
        GetOptionsHost()->SetToolbarEditorList(TreeToolbars, &WorkToolbars);
}

void TFormOptions::RefreshMenuTree()
{
    if (TreeMenus)
        GetOptionsHost()->SetMenuEditorList(TreeMenus, &WorkMenus);
}

// The name starts empty, so the dialog opens with a blank field.
void TFormOptions::on_ButtonToolbarNew_clicked()
{
    QString name;
    if (!AskToolbarName(this, tr("Create Toolbar"), name))
        return;
    // Only an accepted dialog reaches here; an accepted but empty name is refused and nothing is
    // added.
    if (name.isEmpty()) {
        Ask(2, tr("Invalid toolbar name."), {tr("&OK")});
        return;
    }
    // Passing no record to skip compares against every live toolbar, while a toolbar deleted in
    // this session no longer holds its name, so a new one may reuse it.
    if (ToolbarNameTaken(WorkToolbars, name, nullptr)) {
        Ask(2,
            QStringLiteral("Toolbar could not be created. Another toolbar with the name '") +
                name + QStringLiteral("' already exists."),
            {tr("&OK")});
        return;
    }
    // hasDefault 0 marks the toolbar as user-made, which is what lets Delete and Rename accept it
    // later.
    auto *info = new RToolBarInfo;
    info->name = name;
    info->hasDefault = 0;
    // The window makes the toolbar when the dialog is accepted.
    info->needsRebuild = 1;
    // Appending puts the new toolbar in the last row: with 5 toolbars it becomes row 5 (Count -
    // 1), and that row is selected below once the editor has been refilled.
    WorkToolbars.Append(info);
    ToolbarsEdited = 1;
    RefreshToolbarTree();
    if (TreeToolbars && TreeToolbars->model())
        TreeToolbars->setCurrentIndex(TreeToolbars->model()->index(WorkToolbars.Count - 1, 0));
}

void TFormOptions::on_ButtonToolbarDelete_clicked()
{
    // With no editor or no selection the row is -1, which the range check below reports as an
    // invalid choice.
    const int row = TreeToolbars ? TreeToolbars->currentIndex().row() : -1;
    if (row < 0 || row >= WorkToolbars.Count) {
        Ask(2, tr("Please select a valid toolbar."), {tr("&OK")});
        return;
    }
    RToolBarInfo *info = WorkToolbars.At<RToolBarInfo>(row);
    // Built-in toolbars stay: only the reset page acts on them, and it resets them rather than
    // removing them.
    if (info->hasDefault) {
        Ask(2, tr("Cannot delete a built-in toolbar."), {tr("&OK")});
        return;
    }
    // Marked deleted and moved to the end, for the window to remove on accept.
    WorkToolbars.Delete(row);
    WorkToolbars.Append(info);
    info->deleted = 1;
    ToolbarsEdited = 1;
    RefreshToolbarTree();
}

void TFormOptions::on_ButtonToolbarRename_clicked()
{
    const int row = TreeToolbars ? TreeToolbars->currentIndex().row() : -1;
    if (row < 0 || row >= WorkToolbars.Count) {
        Ask(2, tr("Please select a valid toolbar."), {tr("&OK")});
        return;
    }
    RToolBarInfo *info = WorkToolbars.At<RToolBarInfo>(row);
    if (info->hasDefault) {
        Ask(2, tr("Cannot rename a built-in toolbar."), {tr("&OK")});
        return;
    }
    // The dialog opens with the current name so the user edits it rather than retyping it.
    QString name = info->name;
    if (!AskToolbarName(this, tr("Rename Toolbar"), name))
        return;
    // Skipping this record lets the user accept the unchanged name without it clashing with
    // itself.
    if (ToolbarNameTaken(WorkToolbars, name, info)) {
        Ask(2,
            QStringLiteral("Toolbar could not be renamed. Another toolbar with the name '") +
                name + QStringLiteral("' already exists."),
            {tr("&OK")});
        return;
    }
    info->name = name;
    info->needsRebuild = 1;
    ToolbarsEdited = 1;
    RefreshToolbarTree();
    if (TreeToolbars && TreeToolbars->model())
        TreeToolbars->setCurrentIndex(TreeToolbars->model()->index(row, 0));
}

// User-made toolbars are only marked deleted, not moved, while built-in ones are handed to the
// host to reset only if customised; untouched built-ins are left as they are.
void TFormOptions::ResetToolbarsPage()
{
    for (int i = 0; i < WorkToolbars.Count; ++i) {
        RToolBarInfo *info = WorkToolbars.At<RToolBarInfo>(i);
        if (!info->hasDefault)
            info->deleted = 1;
        else if (info->customised)
            GetOptionsHost()->ResetToolbar(info);
    }
    ToolbarsEdited = 1;
    RefreshToolbarTree();
}

// Only built-in menus that were customised are reset, each marked for rebuilding and no longer
// customised; user-made menus are left as they are.
void TFormOptions::ResetMenusPage()
{
    for (int i = 0; i < WorkMenus.Count; ++i) {
        RCustomMenu *menu = WorkMenus.At<RCustomMenu>(i);
        if (!menu->hasDefault || !menu->customised)
            continue;
        menu->ResetToDefault();
        menu->needsRebuild = 1;
        menu->SetCustomised(0);
    }
    MenusEdited = 1;
    RefreshMenuTree();
}
