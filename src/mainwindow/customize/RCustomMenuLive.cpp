/*
 * Connects customisable menu records to live Qt menus and actions. Capture reads an existing QMenu
 * into a record's item tree once, Build empties the record's QMenu and refills it from those
 * items, and Unbind drops the live pointers when the window goes away. An item's name encodes its
 * kind: "Separator", "Submenu" followed by the title, an "Action..." object name resolved to a
 * QAction, or otherwise a command item whose text comes from GetCommandItemName. InstallHooks
 * points the record class's static hooks at this code.
 */
#include "mainwindow/customize/RCustomMenuLive.h"

#include "base/text/RTextUtils.h"
#include "config/RConfig.h"
#include "config/RDefaultLists.h"
#include "config/records/RCustomMenu.h"
#include "editor/REditActions.h"
#include "mainwindow/TFormOrvoEd.h"

#include <QAction>
#include <QMenu>

namespace {

// Marks the submenus that Build creates, so the next Build deletes those and no other child menus.
const char kBuiltSubmenu[] = "orvoCustomMenuBuilt";
// Marks the actions made for command items, so CommandAction reuses them instead of creating new
// ones.
const char kCommandAction[] = "orvoCustomMenuCommand";
const QLatin1String kEditorMenuName("Editor Right-Click Menu");

// Appends one item per action, in menu order. A submenu always gets a children list, but past
// kMaxDepth that list stays empty. A plain action is named by its object name and its pointer is
// cached.
void CaptureMenu(QMenu *menu, RList &list, RCustomMenuItem *parent, RCustomMenu *owner,
                 int depth)
{
    for (QAction *action : menu->actions()) {
        auto *item = new RCustomMenuItem;
        item->parent = parent;
        item->owner = owner;
        list.Append(item);
        if (action->isSeparator()) {
            item->name = QStringLiteral("Separator");
        } else if (QMenu *sub = action->menu()) {
            // A submenu titled "&Tools" is stored as "Submenu&Tools", and mid(7) later removes the
            // seven-letter prefix again.
            item->name = QStringLiteral("Submenu") + action->text();
            item->children = new RList;
            if (depth + 1 < RCustomMenuLive::kMaxDepth)
                CaptureMenu(sub, *item->children, item, owner, depth + 1);
        } else {
            item->name = action->objectName();
            item->action = action;
        }
    }
}

// A command action made for an earlier build is taken again, so rebuilding
// does not pile up actions on the window.
QAction *CommandAction(TFormOrvoEd *window, const QString &name)
{
    for (QAction *a : window->findChildren<QAction *>(name, Qt::FindDirectChildrenOnly))
        if (a->property(kCommandAction).toBool())
            return a;
    QAction *a = TFormOrvoEd::CreateCommandAction(window, name);
    if (a)
        a->setProperty(kCommandAction, true);
    return a;
}

// The branch order matters: "ActionFileNewHotkey" has to be tested before the general "Action"
// prefix, and it maps to the window's ActionFileNew.
void FillMenu(QMenu *menu, RList *list, TFormOrvoEd *window, int depth)
{
    for (int i = 0; list && i < list->Count; ++i) {
        RCustomMenuItem *item = list->At<RCustomMenuItem>(i);
        const QString &name = item->name;
        if (name.startsWith(QLatin1String("Separator"))) {
            menu->addSeparator();
        } else if (name.startsWith(QLatin1String("Submenu"))) {
            auto *sub = new QMenu(name.mid(7), menu);
            sub->setProperty(kBuiltSubmenu, true);
            if (depth + 1 < RCustomMenuLive::kMaxDepth)
                FillMenu(sub, item->children, window, depth + 1);
            menu->addMenu(sub);
        } else if (name == QLatin1String("ActionFileNewHotkey")) {
            menu->addAction(window->ActionFileNew);
        } else if (name.startsWith(QLatin1String("Action"))) {
            // The cached action is tried first, then a lookup by name. A name that resolves to no
            // action is skipped without any entry.
            auto *action = qobject_cast<QAction *>(item->action);
            if (!action)
                action = RCustomMenuLive::ResolveAction(item, window);
            if (action)
                menu->addAction(action);
        } else {
            const QString target = GetCommandItemName(name);
            if (target.isEmpty())
                continue;
            if (QAction *action = CommandAction(window, name)) {
                // The text is reset on every build from the command name, with the ampersands
                // removed.
                action->setText(StripAmpersands(target));
                menu->addAction(action);
            }
        }
    }
}

// Clears the cached action pointers at every level, so no item keeps a pointer to an action of a
// window that is gone.
void UnbindTree(RList *list)
{
    for (int i = 0; list && i < list->Count; ++i) {
        RCustomMenuItem *item = list->At<RCustomMenuItem>(i);
        item->action = nullptr;
        UnbindTree(item->children);
    }
}

QObject *EditorMenuOfWindow()
{
    return gMainWindow ? gMainWindow->EditorContextMenu() : nullptr;
}

} // namespace

void RCustomMenuLive::Capture(RCustomMenu *record)
{
    auto *menu = qobject_cast<QMenu *>(record ? record->menu : nullptr);
    // Capture runs at most once per binding: it needs a live QMenu, an empty item list, a cleared
    // captured flag and a nonzero hasDefault.
    if (!menu || record->items.Count != 0 || record->captured != 0 || record->hasDefault == 0)
        return;
    CaptureMenu(menu, record->items, nullptr, record, 0);
    record->captured = 1;
}

QAction *RCustomMenuLive::ResolveAction(RCustomMenuItem *item, QObject *window)
{
    if (!item)
        return nullptr;
    item->action = nullptr;
    if (window && item->name.startsWith(QLatin1String("Action"))) {
        // The window's own child actions are searched first, then the editor's actions.
        item->action = window->findChild<QAction *>(item->name);
        if (!item->action)
            item->action = FindEditorAction(item->name);
    }
    return static_cast<QAction *>(item->action);
}

QMenu *RCustomMenuLive::Build(RCustomMenu *record, TFormOrvoEd *window)
{
    if (!record || !window)
        return nullptr;
    auto *menu = qobject_cast<QMenu *>(record->menu);
    if (!menu) {
        menu = new QMenu(record->name, window);
        menu->setObjectName(QStringLiteral("MenuCustom") + record->name);
        record->menu = menu;
    }
    // Submenus of an earlier build belong to this menu alone.
    for (QMenu *old : menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        if (old->property(kBuiltSubmenu).toBool())
            delete old;
    menu->clear();
    FillMenu(menu, &record->items, window, 0);
    return menu;
}

void RCustomMenuLive::InstallHooks(bool on)
{
    RCustomMenu::CaptureHook = on ? &RCustomMenuLive::Capture : nullptr;
    RCustomMenu::EditorMenuHook = on ? &EditorMenuOfWindow : nullptr;
    RDefaultListHooks::EditorContextMenu = on ? &EditorMenuOfWindow : nullptr;
}

void RCustomMenuLive::BindEditorMenu(RList &records, QObject *editorMenu)
{
    for (int i = 0; i < records.Count; ++i) {
        auto *record = records.At<RCustomMenu>(i);
        // Only records that have no menu yet and carry the editor menu's name are bound; all other
        // records are left untouched.
        if (record && !record->menu && record->name == kEditorMenuName)
            record->menu = editorMenu;
    }
}

void RCustomMenuLive::Unbind(RList &records)
{
    for (int i = 0; i < records.Count; ++i) {
        auto *record = records.At<RCustomMenu>(i);
        if (!record)
            continue;
        record->menu = nullptr;
        record->captured = 0;
        // An unchanged menu is read again from the next window's menu.
        if (record->hasDefault != 0 && record->customised == 0)
            RCustomMenu::FreeTree(record->items);
        // Whatever items remain, both current and default, lose their cached actions.
        UnbindTree(&record->items);
        UnbindTree(&record->defaultItems);
    }
}

// The text is taken in this order: the action's text, then the submenu title, then the command
// name, and finally the raw name.
QString RCustomMenuLive::ItemText(RCustomMenuItem *item, QObject *window)
{
    if (!item)
        return QString();
    const QString &name = item->name;
    auto *action = qobject_cast<QAction *>(item->action);
    if (!action && name.startsWith(QLatin1String("Action")))
        action = ResolveAction(item, window);
    if (action)
        return StripAmpersands(action->text());
    if (name.startsWith(QLatin1String("Submenu")))
        return StripAmpersands(name.mid(7));
    const QString target = GetCommandItemName(name);
    if (!target.isEmpty())
        return StripAmpersands(target);
    return name;
}
