#pragma once
// A customisable menu: its name, the user's item tree and the built-in
// tree, and their stored form. The live menu and actions are held as plain
// object pointers; the main window fills and binds them.
#include "base/containers/RList.h"
#include "config/records/RRecordIO.h"

#include <QString>
#include <cstdint>
#include <cstdio>

class QObject;
class RCustomMenu;

class RCustomMenuItem
{
public:
    QString name;
    QObject *action = nullptr; // not owned
    RList *children = nullptr; // owned RCustomMenuItem list, or null
    RCustomMenuItem *parent = nullptr;
    RCustomMenu *owner = nullptr;

    RCustomMenuItem() = default;
    ~RCustomMenuItem();
    RCustomMenuItem(const RCustomMenuItem &) = delete;
    RCustomMenuItem &operator=(const RCustomMenuItem &) = delete;
};

class RCustomMenu : public RConfigRecord<RCustomMenu>
{
public:
    QString name;
    QObject *menu = nullptr; // not owned
    RList items;             // RCustomMenuItem, owned
    RList defaultItems;      // RCustomMenuItem, owned
    int32_t captured = 0;
    int32_t needsRebuild = 0;
    int32_t hasDefault = 1;
    int32_t customised = 0;
    int32_t deleted = 0;

    RCustomMenu() = default;
    ~RCustomMenu();
    RCustomMenu(const RCustomMenu &) = delete;
    RCustomMenu &operator=(const RCustomMenu &) = delete;

    RCustomMenu *Clone() const;
    // Stored form; a built-in menu the user did not change keeps no trees.
    void Serialize(RStreamIO &io);

    // Fills items from the live menu once, while nothing else filled it.
    void EnsureCaptured();
    // The first change keeps the built-in content as the default.
    void SetCustomised(int value);
    RCustomMenuItem *NewItem(int index, const QString &itemName, RCustomMenuItem *parentItem,
                             RList *list = nullptr);
    void DeleteItem(RCustomMenuItem *parentItem, int index);
    void ResetToDefault();
    // Deep-copies source under parentItem (the top level when null); the
    // source may lie inside the tree it replaces.
    void ReplaceChildren(const RList &source, RCustomMenuItem *parentItem);
    // Removes every item, at any depth, that starts with prefix and whose
    // rest is none of names.
    bool RemoveStaleCommands(const QString &prefix, const QStringList &names);
    bool RenameAction(const QString &oldName, const QString &newName);
    bool RemoveAction(const QString &itemName);
    // Inserts itemName next to the top-level anchor of items and, separately,
    // of defaultItems; a tree that already holds the name or lacks the anchor
    // is left alone.
    void InsertItemNear(const QString &itemName, const QString &anchor, bool after);
    void InsertAction(const QString &itemName, const QString &anchor, bool after)
    {
        InsertItemNear(itemName, anchor, after);
    }


    static void FreeTree(RList &list);
    static void CopyTree(const RList &source, RList &target, RCustomMenuItem *parent,
                         RCustomMenu *owner);

    // Installed by the main window: binds a record named "Editor Right-Click
    // Menu" to the editor context menu after reading.
    static inline QObject *(*EditorMenuHook)() = nullptr;
    // Installed by the main window: reads the live menu's entries into
    // items (the menu is widget code this folder cannot see).
    static inline void (*CaptureHook)(RCustomMenu *record) = nullptr;
};
