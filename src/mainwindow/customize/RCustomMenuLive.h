#pragma once
// The live side of the customisable menus: reading a QMenu into a record's
// items, resolving item names to the main window's actions and filling the
// record's QMenu from its items.
#include <QString>

class QAction;
class QMenu;
class QObject;
class RCustomMenu;
class RCustomMenuItem;
class RList;
class TFormOrvoEd;

class RCustomMenuLive
{
public:
    // Deeper trees than this are cut off when read or built: nothing the
    // user arranges comes near it, a damaged or hostile tree might.
    static constexpr int kMaxDepth = 64;

    // The capture behind RCustomMenu::EnsureCaptured.
    static void Capture(RCustomMenu *record);
    // Sets the item's cached action from its name (null when it names no
    // action of the window).
    static QAction *ResolveAction(RCustomMenuItem *item, QObject *window);
    // Fills the record's menu from its items, creating the menu first when
    // it has none. Returns the menu.
    static QMenu *Build(RCustomMenu *record, TFormOrvoEd *window);
    // The main window's hooks of the records: capture, and the binding of
    // the editor menu record to the editor context menu; off removes them.
    static void InstallHooks(bool on);
    // Binds the unbound editor menu records of a list to the editor menu.
    static void BindEditorMenu(RList &records, QObject *editorMenu);
    // Forgets the live objects of a window that goes: menus and actions.
    static void Unbind(RList &records);
    // The display text of an item, without "&".
    static QString ItemText(RCustomMenuItem *item, QObject *window);
};
