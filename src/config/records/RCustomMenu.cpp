/*
 * Manages a customisable menu as two owned item trees: the user's items and the built-in
 * defaultItems. Each item owns its children list and points back to its parent and to its menu.
 * FreeTree and CopyTree do the deep deletes and copies that the rest builds on. SetCustomised
 * snapshots items into defaultItems the first time a built-in menu changes, and ResetToDefault
 * copies them back. Serialize rebuilds both trees on reading and caps nesting at
 * R_RECORD_MAX_DEPTH. The remove, rename and insert helpers find items by name and report whether
 * anything changed.
 */
#include "config/records/RCustomMenu.h"

#include "base/streams/RStream.h"
#include "config/records/RRecordIO.h"

#include <QStringList>

// Deleting an item frees its whole subtree, because FreeTree deletes each child in turn.
RCustomMenuItem::~RCustomMenuItem()
{
    if (children) {
        RCustomMenu::FreeTree(*children);
        delete children;
    }
}

RCustomMenu::~RCustomMenu()
{
    FreeTree(items);
    FreeTree(defaultItems);
}

// Deletes each item, and through its destructor everything beneath it, then empties the list; the
// RList object itself stays.
void RCustomMenu::FreeTree(RList &list)
{
    for (int i = 0; i < list.Count; ++i)
        delete list.At<RCustomMenuItem>(i);
    list.Clear();
}

// New items get the same name and action, with parent set to the copy above them and owner to
// owner. The action is shared, not owned.
void RCustomMenu::CopyTree(const RList &source, RList &target, RCustomMenuItem *parent,
                           RCustomMenu *owner)
{
    for (int i = 0; i < source.Count; ++i) {
        const RCustomMenuItem *s = source.At<RCustomMenuItem>(i);
        RCustomMenuItem *d = new RCustomMenuItem;
        d->name = s->name;
        d->action = s->action;
        d->parent = parent;
        d->owner = owner;
        if (s->children) {
            d->children = new RList;
            CopyTree(*s->children, *d->children, d, owner);
        }
        target.Append(d);
    }
}

// The clone's items belong to the new menu (owner is m), while menu and every action still point
// at the same live objects.
RCustomMenu *RCustomMenu::Clone() const
{
    RCustomMenu *m = new RCustomMenu;
    m->name = name;
    m->menu = menu;
    m->captured = captured;
    m->needsRebuild = needsRebuild;
    m->hasDefault = hasDefault;
    m->customised = customised;
    m->deleted = deleted;
    CopyTree(items, m->items, nullptr, m);
    CopyTree(defaultItems, m->defaultItems, nullptr, m);
    return m;
}

// Each item takes at least its name count and its child count.
static bool SerializeMenuTree(RList &list, RCustomMenuItem *parent, RCustomMenu *owner,
                              RStreamIO &io, int depth)
{
    int32_t n = list.Count;
    // The 8 is that minimum per item, so on reading n cannot exceed what the rest of the stream
    // could hold.
    if (!io.Count(n, 8))
        return false;
    // Items at R_RECORD_MAX_DEPTH mark the stream damaged, so nested counts cannot recurse without
    // bound; an empty level at that depth is still accepted.
    if (io.IsReading() && n > 0 && depth >= R_RECORD_MAX_DEPTH) {
        StreamMarkDamaged(io.Stream());
        io.Fail();
        return false;
    }
    for (int32_t i = 0; i < n; ++i) {
        RCustomMenuItem *item = nullptr;
        if (io.IsReading()) {
            item = new RCustomMenuItem;
            item->parent = parent;
            item->owner = owner;
            // The item is appended before its fields are read, so after a failure the list still
            // owns it and a later free reaches it.
            list.Append(item);
        } else {
            item = list.At<RCustomMenuItem>(i);
        }
        io.Value(item->name);
        if (!io.Ok())
            return false;
        // A child tree is read aside and kept only when it has items.
        RList read, none;
        // On writing, an item without children walks the empty list none, which stores a zero
        // count.
        RList &children = io.IsReading() ? read : item->children ? *item->children : none;
        if (!SerializeMenuTree(children, item, owner, io, depth + 1)) {
            RCustomMenu::FreeTree(read);
            return false;
        }
        // Only a non-empty child tree gets a list, so an item read with zero children keeps
        // children null, as a leaf.
        if (read.Count > 0) {
            item->children = new RList;
            for (int k = 0; k < read.Count; ++k)
                item->children->Append(read.Items[k]);
        }
    }
    return true;
}

void RCustomMenu::Serialize(RStreamIO &io)
{
    // Both trees are freed first, so the items read replace the old ones instead of joining them.
    if (io.IsReading()) {
        FreeTree(items);
        FreeTree(defaultItems);
    }
    io.Value(name);
    io.Value(hasDefault);
    io.Value(customised);
    io.Value(deleted);
    if (io.IsReading()) {
        menu = nullptr;
        // Reading clears menu; only the record with exactly this name is bound again, and only
        // when the hook is installed.
        if (name == QLatin1String("Editor Right-Click Menu") && EditorMenuHook)
            menu = EditorMenuHook();
    } else if (hasDefault != 0 && customised == 0) {
        // A built-in menu the user did not change stores two zero counts, for empty items and
        // defaultItems, and nothing more.
        io.Constant(0);
        io.Constant(0);
        return;
    }
    // defaultItems is walked only when items came through whole.
    if (SerializeMenuTree(items, nullptr, this, io, 0))
        SerializeMenuTree(defaultItems, nullptr, this, io, 0);
}

RCustomMenuItem *RCustomMenu::NewItem(int index, const QString &itemName,
                                      RCustomMenuItem *parentItem, RList *list)
{
    // Given a parent, the item goes into its children list, created on demand; otherwise into
    // list, or into items when list is null.
    RList *target = list ? list : &items;
    if (parentItem) {
        if (!parentItem->children)
            parentItem->children = new RList;
        target = parentItem->children;
    }
    RCustomMenuItem *item = new RCustomMenuItem;
    item->name = itemName;
    item->parent = parentItem;
    item->owner = this;
    target->Insert(index, item);
    return item;
}

void RCustomMenu::DeleteItem(RCustomMenuItem *parentItem, int index)
{
    RList *list = parentItem ? parentItem->children : &items;
    // A parent without a children list has nothing to delete.
    if (!list)
        return;
    delete list->At<RCustomMenuItem>(index);
    list->Delete(index);
}

void RCustomMenu::EnsureCaptured()
{
    // Capture runs only for a bound menu that has a default, no items yet and nothing captured,
    // and only when the hook is installed.
    if (menu && items.Count == 0 && captured == 0 && hasDefault != 0 && CaptureHook)
        CaptureHook(this);
}

void RCustomMenu::SetCustomised(int value)
{
    // Only the first change of a built-in menu snapshots the live content into defaultItems; later
    // calls just set the flag.
    if (hasDefault != 0 && customised == 0) {
        EnsureCaptured();
        FreeTree(defaultItems);
        CopyTree(items, defaultItems, nullptr, this);
    }
    customised = value;
}

void RCustomMenu::ReplaceChildren(const RList &source, RCustomMenuItem *parentItem)
{
    RList *target = &items;
    if (parentItem) {
        if (!parentItem->children)
            parentItem->children = new RList;
        target = parentItem->children;
    }
    // Copied aside first: the source may be the target or hold it.
    RList copy;
    CopyTree(source, copy, parentItem, this);
    FreeTree(*target);
    for (int i = 0; i < copy.Count; ++i)
        target->Append(copy.Items[i]);
}

static bool RemoveStaleInMenuTree(RList *list, const QString &prefix, const QStringList &names)
{
    bool changed = false;
    // Walking from the end keeps the indices still to visit valid after a delete, and children are
    // cleaned before their parent is tested.
    for (int i = list ? list->Count - 1 : -1; i >= 0; --i) {
        RCustomMenuItem *item = list->At<RCustomMenuItem>(i);
        changed |= RemoveStaleInMenuTree(item->children, prefix, names);
        // For prefix "Run " and names {"A"}, "Run B" is removed while "Run A" and "Save" stay; a
        // removed item takes its subtree with it.
        if (item->name.startsWith(prefix) && !names.contains(item->name.mid(prefix.size()))) {
            delete item;
            list->Delete(i);
            changed = true;
        }
    }
    return changed;
}

bool RCustomMenu::RemoveStaleCommands(const QString &prefix, const QStringList &names)
{
    return RemoveStaleInMenuTree(&items, prefix, names);
}

void RCustomMenu::ResetToDefault()
{
    FreeTree(items);
    CopyTree(defaultItems, items, nullptr, this);
}

static bool RenameInMenuTree(RList *list, const QString &oldName, const QString &newName)
{
    bool changed = false;
    // Renames at every depth, including inside the subtree of an item just renamed.
    for (int i = 0; list && i < list->Count; ++i) {
        RCustomMenuItem *item = list->At<RCustomMenuItem>(i);
        if (item->name == oldName) {
            item->name = newName;
            changed = true;
        }
        changed |= RenameInMenuTree(item->children, oldName, newName);
    }
    return changed;
}

bool RCustomMenu::RenameAction(const QString &oldName, const QString &newName)
{
    return RenameInMenuTree(&items, oldName, newName);
}

static bool RemoveFromMenuTree(RList *list, const QString &itemName)
{
    bool changed = false;
    for (int i = list ? list->Count - 1 : -1; i >= 0; --i) {
        RCustomMenuItem *item = list->At<RCustomMenuItem>(i);
        // A matching item goes with its subtree, so its children are not searched.
        if (item->name == itemName) {
            delete item;
            list->Delete(i);
            changed = true;
        } else {
            changed |= RemoveFromMenuTree(item->children, itemName);
        }
    }
    return changed;
}

bool RCustomMenu::RemoveAction(const QString &itemName)
{
    return RemoveFromMenuTree(&items, itemName);
}

void RCustomMenu::InsertItemNear(const QString &itemName, const QString &anchor, bool after)
{
    for (RList *list : {&items, &defaultItems}) {
        int anchorIndex = -1;
        bool present = false;
        // Only the top level of each tree is searched, and the first item named anchor is the one
        // used.
        for (int i = 0; i < list->Count; ++i) {
            const QString &n = list->At<RCustomMenuItem>(i)->name;
            if (n == itemName)
                present = true;
            if (n == anchor && anchorIndex < 0)
                anchorIndex = i;
        }
        if (present || anchorIndex < 0)
            continue;
        // With the anchor at index 2, after inserts at 3; before inserts at 2 and pushes the
        // anchor to 3.
        NewItem(after ? anchorIndex + 1 : anchorIndex, itemName, nullptr, list);
    }
}
