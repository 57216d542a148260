// The user's editor menu over the live window: capturing the built-in menu,
// building a record's menu, and the rebuilds of an apply.
#include "FileTestSupport.h"

#include "config/records/RCustomMenu.h"
#include "config/records/RToolBarInfo.h"
#include "editor/REditActions.h"
#include "editor/REditOrvo.h"
#include "mainwindow/customize/RCustomMenuLive.h"
#include "mainwindow/customize/RToolBarLive.h"
#include "RecordItemNames.h"

#include <QApplication>
#include <QMenu>

namespace {

using mwtest::MainWindowTest;

// Appends at the end of the parent's child list, or of the record's top-level list when no parent
// is given; if the parent has no child list yet, the index passed is 0. For example, a record with
// three top-level items gets the new one at index 3.
RCustomMenuItem *Add(RCustomMenu *menu, const QString &name, RCustomMenuItem *parent = nullptr)
{
    RList *list = parent ? parent->children : &menu->items;
    return menu->NewItem(list ? list->Count : 0, name, parent);
}

// Object names of a menu's entries; separators as "-", submenus as
// "[title: ...]".
QString Describe(QMenu *menu)
{
    // Walks the menu recursively, so nested submenus show inside their brackets. Names that do not
    // start with "Action" also show their text, as in "ExternalMy Tool&s=My Tools".
    QStringList parts;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            parts << QStringLiteral("-");
        else if (a->menu())
            parts << QStringLiteral("[") + a->menu()->title() + QStringLiteral(": ") +
                         Describe(a->menu()) + QStringLiteral("]");
        else
            parts << a->objectName() + (a->objectName().startsWith(QLatin1String("Action"))
                                            ? QString()
                                            : QStringLiteral("=") + a->text());
    }
    // Joins the parts with single spaces, so an empty submenu comes out as "[Empty: ]".
    return parts.join(QLatin1Char(' '));
}

class CustomMenuTest : public MainWindowTest
{
protected:
    // Fills in the default menus only when the list is empty, so repeated calls return the same
    // first record. The tests treat that first record as the one bound to the editor's context
    // menu.
    RCustomMenu *EditorRecord()
    {
        if (config.CustomMenus.Count == 0)
            config.SetDefaultMenus(config.CustomMenus);
        return config.CustomMenus.At<RCustomMenu>(0);
    }
    // With hasDefault at 0, the record has no built-in content to capture, and a forced apply
    // builds it.
    RCustomMenu *NewRecord(const QString &name)
    {
        auto *record = new RCustomMenu;
        record->name = name;
        record->hasDefault = 0;
        config.CustomMenus.Append(record);
        return record;
    }
};

TEST_F(CustomMenuTest, UnchangedEditorMenuIsCapturedFromTheLiveMenuOnce)
{
    RCustomMenu *record = EditorRecord();
    QMenu *live = w->EditorContextMenu();
    // The record starts bound to the live menu but holds no items until it is captured.
    ASSERT_EQ(record->menu, live) << "bound to the editor menu";
    EXPECT_EQ(record->items.Count, 0);

    // Capturing copies each live entry in order. Separators, submenus and commands each get their
    // own naming rule, as checked in the loop below.
    record->EnsureCaptured();
    ASSERT_EQ(record->items.Count, live->actions().size());
    EXPECT_EQ(record->captured, 1);
    for (int i = 0; i < record->items.Count; ++i) {
        auto *item = record->items.At<RCustomMenuItem>(i);
        QAction *a = live->actions().at(i);
        EXPECT_EQ(item->owner, record);
        EXPECT_EQ(item->parent, nullptr);
        if (a->isSeparator()) {
            EXPECT_EQ(item->name, QStringLiteral("Separator"));
        } else if (a->menu()) {
            EXPECT_EQ(item->name, QStringLiteral("Submenu") + a->text());
            ASSERT_TRUE(item->children);
            ASSERT_EQ(item->children->Count, a->menu()->actions().size());
            // A captured submenu's children point back at it as their parent.
            EXPECT_EQ(item->children->At<RCustomMenuItem>(0)->parent, item);
        } else {
            EXPECT_EQ(item->name, a->objectName());
            EXPECT_EQ(item->action, a);
        }
    }
    const int count = record->items.Count;
    // A second capture must not append again, so the count stays the same.
    record->EnsureCaptured();
    EXPECT_EQ(record->items.Count, count);

    // The first change keeps the built-in content as the default.
    record->SetCustomised(1);
    EXPECT_EQ(record->customised, 1);
    EXPECT_EQ(MenuItemNames(record->defaultItems),
              MenuItemNames(record->items));
    // Deleting the first item and then resetting brings back the full count from defaultItems,
    // which SetCustomised filled from the captured items.
    record->DeleteItem(nullptr, 0);
    record->ResetToDefault();
    EXPECT_EQ(record->items.Count, count);
}

TEST_F(CustomMenuTest, BuildFillsTheMenuFromItemsAndSkipsWhatNamesNothing)
{
    RCustomMenu *record = NewRecord(QStringLiteral("Mine"));
    // Of the nine top-level items, ActionNoSuchThing, Frobnicate, the empty name and a bare
    // "External" resolve to nothing and are left out of the built menu. ActionFileNewHotkey
    // appears as ActionFileNew.
    Add(record, QStringLiteral("ActionEditCut"));
    Add(record, QStringLiteral("SeparatorOffset"));
    RCustomMenuItem *tools = Add(record, QStringLiteral("SubmenuMy &Tools"));
    Add(record, QStringLiteral("ExternalMy Tool&s"), tools);
    Add(record, QStringLiteral("ActionEditCopy"), tools);
    Add(record, QStringLiteral("ActionNoSuchThing"));
    Add(record, QStringLiteral("Frobnicate"));
    Add(record, QString());
    Add(record, QStringLiteral("External"));
    Add(record, QStringLiteral("ActionFileNewHotkey"));
    Add(record, QStringLiteral("SubmenuEmpty"));

    QMenu *menu = RCustomMenuLive::Build(record, w);
    ASSERT_TRUE(menu);
    EXPECT_EQ(record->menu, menu);
    EXPECT_EQ(menu->parent(), w);
    // The object name is "MenuCustom" followed by the record's name.
    EXPECT_EQ(menu->objectName(), QStringLiteral("MenuCustomMine"));
    EXPECT_EQ(menu->title(), QStringLiteral("Mine"));
    const QString expected = QStringLiteral("ActionEditCut - [My &Tools: ExternalMy Tool&s=My Tools "
                                            "ActionEditCopy] ActionFileNew [Empty: ]");
    EXPECT_EQ(Describe(menu), expected);
    // The unresolved item stays in the tree.
    EXPECT_EQ(record->items.Count, 9);

    // Rebuilding neither piles up command actions nor submenus.
    for (int i = 0; i < 3; ++i)
        RCustomMenuLive::Build(record, w);
    EXPECT_EQ(Describe(menu), expected);
    // The external command's action exists once among the window's children after four builds.
    EXPECT_EQ(w->findChildren<QAction *>(QStringLiteral("ExternalMy Tool&s")).size(), 1);
    // Exactly two direct child menus remain, for "My &Tools" and "Empty", so rebuilding does not
    // add submenus.
    EXPECT_EQ(menu->findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
}

// The editor's moves and deletes belong to no window, yet a custom menu or
// tool bar naming one shows it, and choosing it acts on the focused view.
TEST_F(CustomMenuTest, EditorActionsResolveAndActOnTheFocusedView)
{
    RCustomMenu *record = NewRecord(QStringLiteral("Keys"));
    Add(record, QStringLiteral("ActionEditorMoveToNextChar"));
    Add(record, QStringLiteral("ActionEditorDeletePrevious"));
    QMenu *menu = RCustomMenuLive::Build(record, w);
    ASSERT_TRUE(menu);
    EXPECT_EQ(Describe(menu),
              QStringLiteral("ActionEditorMoveToNextChar ActionEditorDeletePrevious"));
    ASSERT_EQ(menu->actions().size(), 2);
    // The menu holds the editor's own global action object.
    EXPECT_EQ(menu->actions().at(0), ActionEditorMoveToNextChar);

    RToolBarItem item;
    item.name = QStringLiteral("ActionEditorScrollLineDown");
    // Tool bar items resolve the same editor actions through RToolBarLive.
    RToolBarLive::ResolveItem(item);
    EXPECT_EQ(item.action, ActionEditorScrollLineDown);

    TFormEdit *page = Open(MakeFile(QStringLiteral("keys.txt"), "abc\n"));
    ASSERT_TRUE(page && page->IsTextMode());
    // The window is shown, activated and its view focused because the triggered editor action
    // works on whichever view has focus.
    frame->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    page->CurrentView()->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(page->CurrentView()));
    // With the caret at 1 in "abc\n", moving to the next character gives 2. Deleting the previous
    // byte then removes 'b', which leaves "ac\n" with the caret back at 1.
    page->SetCursorPosition(1, RNavReason::None);
    menu->actions().at(0)->trigger();
    EXPECT_EQ(page->GetCursorPosition(), 2);
    menu->actions().at(1)->trigger();
    EXPECT_EQ(Bytes(page->GetFile()), QByteArray("ac\n"));
    EXPECT_EQ(page->GetCursorPosition(), 1);
}

TEST_F(CustomMenuTest, BuildDescendsAtMostSixtyFourLevels)
{
    RCustomMenu *record = NewRecord(QStringLiteral("Deep"));
    RCustomMenuItem *parent = nullptr;
    // Builds a chain of 200 nested submenus, far deeper than the build will follow.
    for (int i = 0; i < 200; ++i)
        parent = Add(record, QStringLiteral("SubmenuLevel"), parent);
    Add(record, QStringLiteral("ActionEditCut"), parent);
    QMenu *menu = RCustomMenuLive::Build(record, w);
    int depth = 0;
    // Counts levels by following each menu's first action into its submenu, and stops at a menu
    // that is missing or has no actions.
    for (QMenu *m = menu; m && !m->actions().isEmpty(); m = m->actions().first()->menu())
        ++depth;
    EXPECT_EQ(depth, RCustomMenuLive::kMaxDepth);
}

TEST_F(CustomMenuTest, ApplyRebuildsMarkedAndCustomisedMenusOnly)
{
    RCustomMenu *editor = EditorRecord();
    QMenu *live = w->EditorContextMenu();
    const QString builtIn = Describe(live);

    // A forced apply leaves the unchanged built-in menu alone.
    w->RebuildCustomMenus(true);
    EXPECT_EQ(Describe(live), builtIn);

    // A customised menu is built on the forced apply, not on a plain one.
    editor->SetCustomised(1);
    // Empties the captured tree so that the customised menu holds only the items added after this
    // line.
    RCustomMenu::FreeTree(editor->items);
    Add(editor, QStringLiteral("ActionEditCopy"));
    // A plain apply leaves a customised but unmarked menu as it was.
    w->RebuildCustomMenus(false);
    EXPECT_EQ(Describe(live), builtIn);
    w->RebuildCustomMenus(true);
    EXPECT_EQ(Describe(live), QStringLiteral("ActionEditCopy"));

    // A marked one is built either way and the mark is cleared.
    Add(editor, QStringLiteral("ActionEditPaste"));
    // Marking the record makes even a plain apply rebuild it, and the rebuild resets needsRebuild
    // to 0.
    editor->needsRebuild = 1;
    w->RebuildCustomMenus(false);
    EXPECT_EQ(Describe(live), QStringLiteral("ActionEditCopy ActionEditPaste"));
    EXPECT_EQ(editor->needsRebuild, 0);

    // A menu without default is built on the forced apply.
    RCustomMenu *other = NewRecord(QStringLiteral("Other"));
    Add(other, QStringLiteral("ActionEditCut"));
    w->RebuildCustomMenus(true);
    ASSERT_TRUE(other->menu);
    // The record's menu member needs a cast to reach the QMenu.
    EXPECT_EQ(Describe(qobject_cast<QMenu *>(other->menu)), QStringLiteral("ActionEditCut"));

    // The editor's right-click shows the user's menu.
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.bin"), QByteArray(32, '\0')));
    ASSERT_TRUE(page);
    w->SetCurrentFile(page, true);
    // The right-click at (5, 5) opens the user's menu as the active popup.
    w->On_EditorContextMenu(QPoint(5, 5), 0);
    auto *copy = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(copy);
    // Hiding the popup first keeps it from staying open after the test; its actions can still be
    // described.
    copy->hide();
    EXPECT_EQ(Describe(copy), QStringLiteral("ActionEditCopy ActionEditPaste"));
}

TEST_F(CustomMenuTest, TreeEditsReplaceChildrenAndRemoveStaleCommands)
{
    RCustomMenu *record = NewRecord(QStringLiteral("Tree"));
    RCustomMenuItem *sub = Add(record, QStringLiteral("SubmenuA"));
    Add(record, QStringLiteral("ExternalKeep"), sub);
    Add(record, QStringLiteral("ExternalGone"), sub);
    Add(record, QStringLiteral("ExternalGone"));
    Add(record, QStringLiteral("ActionEditCut"));

    // The source may hold the target: its copy is taken first.
    record->ReplaceChildren(record->items, sub);
    ASSERT_TRUE(sub->children);
    ASSERT_EQ(sub->children->Count, 3);
    auto *inner = sub->children->At<RCustomMenuItem>(0);
    EXPECT_EQ(inner->name, QStringLiteral("SubmenuA"));
    EXPECT_EQ(inner->parent, sub);
    EXPECT_EQ(inner->owner, record);
    ASSERT_TRUE(inner->children);
    // The copied subtree's children point at their copied parent, not at the original one.
    EXPECT_EQ(inner->children->At<RCustomMenuItem>(0)->parent, inner);

    // Removes "External" items whose remaining name is not in the kept list, at every level, and
    // returns true because something went. The second call finds nothing left to remove and
    // returns false.
    EXPECT_TRUE(record->RemoveStaleCommands(QStringLiteral("External"),
                                            {QStringLiteral("Keep")}));
    EXPECT_EQ(MenuItemNames(record->items),
              QStringList({QStringLiteral("SubmenuA"), QStringLiteral("ActionEditCut")}));
    EXPECT_EQ(MenuItemNames(*inner->children),
              QStringList({QStringLiteral("ExternalKeep")}));
    EXPECT_FALSE(record->RemoveStaleCommands(QStringLiteral("External"),
                                             {QStringLiteral("Keep")}));
}

TEST_F(CustomMenuTest, RecordsLetGoOfAWindowThatCloses)
{
    RCustomMenu *editor = EditorRecord();
    editor->EnsureCaptured();
    RCustomMenu *other = NewRecord(QStringLiteral("Other"));
    Add(other, QStringLiteral("ActionEditCut"));
    RCustomMenuLive::Build(other, w);
    ASSERT_TRUE(other->items.At<RCustomMenuItem>(0)->action);
    // Deleting the frame closes the window. frame and w are cleared so that the fixture does not
    // touch the deleted objects.
    delete frame;
    frame = nullptr;
    w = nullptr;
    // The captured editor record drops its menu and its items, so the next window captures them
    // again.
    EXPECT_EQ(editor->menu, nullptr);
    EXPECT_EQ(editor->items.Count, 0) << "read again from the next window";
    EXPECT_EQ(other->menu, nullptr);
    // A built record keeps its items but loses its menu and the action each item resolved to.
    EXPECT_EQ(other->items.At<RCustomMenuItem>(0)->action, nullptr);
    EXPECT_EQ(other->items.Count, 1);
}

} // namespace
