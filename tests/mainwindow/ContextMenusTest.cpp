// The right-click menus of the editor views, tabs and background, and
// breakpoints toggled from the address column, driven with real clicks.
#include "FileTestSupport.h"

#include "config/RTemplateEntry.h"
#include "editor/REditOrvo.h"
#include "lang/interp/RBreakpoints.h"
#include "widgets/RTabBar.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

namespace {

using mwtest::MainWindowTest;

// The popup menu on top, as the user sees it.
QMenu *ShownMenu()
{
    // Null when no popup is open or the topmost popup is not a QMenu, so tests can assert that
    // nothing was shown.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Lists the identifier of each non-separator entry in menu order: a submenu's objectName, falling
// back to its title when the objectName is empty, otherwise the action's objectName. A null menu
// gives an empty list, so a missing popup fails the comparisons instead of crashing.
QStringList ActionNames(QMenu *menu)
{
    QStringList names;
    if (!menu)
        return names;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        // Outer choice is submenu versus plain action; the inner one prefers the submenu's
        // objectName and uses its title only when that is empty.
        names << (a->menu() ? a->menu()->objectName().isEmpty() ? a->menu()->title()
                                                                 : a->menu()->objectName()
                            : a->objectName());
    }
    return names;
}

// Each test works on the window w and its frame from MainWindowTest, with the frame visible so row
// geometry is real.
class ContextMenusTest : public MainWindowTest
{
protected:
    // Shown, so that the views lay out their rows.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    }

    // Writes the bytes to a new file, opens it, makes it the current page and flushes pending
    // events so the view is laid out before the caller clicks. It uses EXPECT rather than ASSERT
    // so that it can still return null, which callers then check with ASSERT_TRUE.
    TFormEdit *OpenCurrent(const QString &name, const QByteArray &bytes)
    {
        TFormEdit *page = Open(MakeFile(name, bytes));
        EXPECT_TRUE(page);
        if (page)
            w->SetCurrentFile(page, true);
        QCoreApplication::processEvents();
        return page;
    }

    // The point lies on the middle of the row vertically. With addressAreaWidth 80 it is x 72,
    // inside the address column, or x 92, just inside the data area.
    static QPoint RowPoint(REditOrvo *view, int row, bool addressColumn)
    {
        // Clear of the window's resize border at its left edge.
        const int x = addressColumn ? view->addressAreaWidth - 8 : view->addressAreaWidth + 12;
        return QPoint(x, view->RowToY(row) + view->rowHeight / 2);
    }

    // A right click as the user makes it; the window system's context menu
    // event follows the button where the platform does not send one.
    QMenu *RightClick(TFormEdit *page, QPoint at)
    {
        // If the plain click already opened a menu, no synthetic event is sent, so the menu is
        // never built twice. The popup is hidden before returning so it does not hold the input
        // for the next step. The returned pointer can still be inspected, but the next request may
        // delete that menu.
        REditOrvo *view = page->MainView();
        QTest::mouseClick(view, Qt::RightButton, Qt::NoModifier, at);
        if (!ShownMenu()) {
            QContextMenuEvent e(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
            QApplication::sendEvent(view, &e);
        }
        QMenu *menu = ShownMenu();
        if (menu)
            menu->hide();
        return menu;
    }

    // Used on the address column, where a single click toggles a breakpoint; clearing the view's
    // last press time keeps two clicks on one row from being read as a double click.
    void LeftClick(REditOrvo *view, QPoint at)
    {
        view->lastPressTime = 0; // no double click
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
    }
};

TEST_F(ContextMenusTest, DataAreaMenuLeavesOutWhatThePageCannotDo)
{
    // Expected only when the page is not in text mode.
    const QStringList templateOnly = {QStringLiteral("ActionTemplateRunPopup"),
                                      QStringLiteral("ActionTemplateRunOffset"),
                                      QStringLiteral("ActionSearchJumpToTemplateVariable")};
    // Expected only on script pages.
    const QStringList debugOnly = {QStringLiteral("ActionDebugBreakpoint"),
                                   QStringLiteral("ActionDebugRunToCursor")};
    // The three cases are a text page, a binary page shown in hex and a script page, which is also
    // text.
    struct Case
    {
        const char *file;
        bool text, script;
    } cases[] = {{"plain.txt", true, false}, {"data.bin", false, false}, {"s.1sc", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        QByteArray bytes = "int a = 1;\nint b = 2;\n";
        // Bytes of 0x01 make the page open outside text mode, which the assertion below checks.
        if (!c.text)
            bytes = QByteArray(64, '\x01');
        TFormEdit *page = OpenCurrent(QLatin1String(c.file), bytes);
        ASSERT_TRUE(page);
        ASSERT_EQ(page->IsTextMode(), c.text);
        const QPoint at = RowPoint(page->MainView(), 0, false);
        QMenu *menu = RightClick(page, at);
        ASSERT_TRUE(menu);
        const QStringList names = ActionNames(menu);
        for (const QString &n : templateOnly)
            EXPECT_EQ(names.contains(n), !c.text) << n.toStdString();
        for (const QString &n : debugOnly)
            EXPECT_EQ(names.contains(n), c.script) << n.toStdString();
        EXPECT_EQ(names.contains(QStringLiteral("MenuRepository")), c.script);
        // Undo is listed exactly when the window's undo action is enabled, not on every page.
        EXPECT_EQ(names.contains(QStringLiteral("ActionEditUndo")), w->ActionEditUndo->isEnabled());
        EXPECT_TRUE(names.contains(QStringLiteral("ActionEditCopy")));
        // The submenu is a copy, with the same actions.
        QMenu *select = nullptr;
        // The Select submenu is found by its title, because ActionNames would report its
        // objectName instead.
        for (QAction *a : menu->actions())
            if (a->menu() && a->menu()->title() == QStringLiteral("Se&lect"))
                select = a->menu();
        ASSERT_TRUE(select);
        // The window's own editor menu holds the original Select submenu as its first action; the
        // popup must carry a different QMenu object.
        EXPECT_NE(select, w->EditorContextMenu()->actions().at(0)->menu());
        EXPECT_TRUE(ActionNames(select).contains(QStringLiteral("ActionSelectRange")));
        // The page keeps where the menu was asked for.
        EXPECT_EQ(page->contextMenuPoint, page->MainView()->mapToGlobal(at));
        EXPECT_EQ(page->contextMenuView, page->MainView());
        // The next request replaces the copy.
        QPointer<QMenu> old = menu;
        RightClick(page, at);
        EXPECT_TRUE(old.isNull());
        EXPECT_FALSE(w->ActionFloatingAllowDocking->isVisible());
    }
}

TEST_F(ContextMenusTest, AddressColumnClicksToggleBreakpointsOfScriptsOnly)
{
    TFormEdit *hex = OpenCurrent(QStringLiteral("data.bin"), QByteArray(256, '\0'));
    ASSERT_TRUE(hex);
    LeftClick(hex->MainView(), RowPoint(hex->MainView(), 4, true));
    ::ShowStatusMessage(QStringLiteral("-"));
    w->On_EditorAddressClicked(4);
    // Calling the slots directly on a hex page must neither report anything nor create a
    // breakpoint list.
    w->On_BreakpointToggle(4, 0);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("-"));
    EXPECT_EQ(hex->breakpointList, nullptr);

    TFormEdit *text = OpenCurrent(QStringLiteral("notes.txt"), "1\n2\n3\n4\n5\n6\n");
    ASSERT_TRUE(text);
    LeftClick(text->MainView(), RowPoint(text->MainView(), 4, true));
    // Text that is not a script must not get a breakpoint from the click either.
    EXPECT_NE(w->GetStatusMessage(), QStringLiteral("Created breakpoint at line 5"));
    ::ShowStatusMessage(QStringLiteral("-"));
    w->On_EditorAddressClicked(4);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("-"));
    EXPECT_EQ(text->breakpointList, nullptr);

    TFormEdit *script = OpenCurrent(QStringLiteral("s.1sc"), "int a;\na = 1;\na = 2;\na = 3;\n"
                                                             "a = 4;\na = 5;\n");
    ASSERT_TRUE(script && script->IsScriptInterface());
    REditOrvo *view = script->MainView();
    LeftClick(view, RowPoint(view, 4, true));
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Created breakpoint at line 5"));
    ASSERT_TRUE(script->breakpointList);
    EXPECT_TRUE(script->breakpointList->HasLine(4));

    // Forced on: an existing breakpoint stays and nothing is said.
    ::ShowStatusMessage(QStringLiteral("-"));
    w->On_BreakpointToggle(4, 1);
    EXPECT_TRUE(script->breakpointList->HasLine(4));
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("-"));

    // A second click on the same row removes the breakpoint and reports the deletion.
    LeftClick(view, RowPoint(view, 4, true));
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Deleted breakpoint at line 5"));
    EXPECT_FALSE(script->breakpointList->HasLine(4));
}

TEST_F(ContextMenusTest, BreakpointsFollowTheScriptToItsNewName)
{
    TFormEdit *script = OpenCurrent(QStringLiteral("old.1sc"), "int a;\na = 1;\na = 2;\n"
                                                               "a = 3;\na = 4;\na = 5;\n");
    ASSERT_TRUE(script && script->IsScriptInterface());
    LeftClick(script->MainView(), RowPoint(script->MainView(), 4, true));
    ASSERT_TRUE(script->breakpointList && script->breakpointList->HasLine(4));
    const QString oldName = script->GetFileName();
    // The new name is in the same directory as the old one, so only the file name changes.
    const QString newName = QFileInfo(oldName).absolutePath() + QStringLiteral("/new.1sc");
    // Breakpoints kept from an earlier file of that name do not win over the moved ones.
    w->Breakpoints()->Find(newName, true)->AddLine(1);

    // SaveFile returns 0 on success; the moved list then replaces the one found under the new name
    // rather than being merged into it.
    ASSERT_EQ(w->SaveFile(script, newName, 1, 0, 0), 0);
    EXPECT_EQ(script->GetFileName(), newName);
    EXPECT_EQ(w->Breakpoints()->Find(oldName, false), nullptr);
    RBreakpointList *moved = w->Breakpoints()->Find(newName, false);
    ASSERT_TRUE(moved);
    EXPECT_TRUE(moved->HasLine(4));
    EXPECT_FALSE(moved->HasLine(1));

    // Opened again under its new name, the script shows the breakpoint.
    w->CloseFile(script, true, false, 1);
    TFormEdit *again = Open(newName);
    ASSERT_TRUE(again);
    w->SetCurrentFile(again, true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(again->breakpointList);
    EXPECT_TRUE(again->breakpointList->HasLine(4));
    ::ShowStatusMessage(QStringLiteral("-"));
    // The reopened page still toggles the restored breakpoint, reporting a deletion.
    LeftClick(again->MainView(), RowPoint(again->MainView(), 4, true));
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Deleted breakpoint at line 5"));
}

TEST_F(ContextMenusTest, AddressAndRulerMenus)
{
    TFormEdit *hex = OpenCurrent(QStringLiteral("data.bin"), QByteArray(64, '\0'));
    ASSERT_TRUE(hex);
    // Right-clicking the address column of a hex page gives exactly two entries.
    QMenu *address = RightClick(hex, RowPoint(hex->MainView(), 0, true));
    ASSERT_TRUE(address);
    EXPECT_EQ(ActionNames(address),
              QStringList({QStringLiteral("MenuViewAddresses"), QStringLiteral("ActionSearchGoto")}));
    // Submenus are shared, not copied.
    EXPECT_EQ(address->actions().at(1)->menu(), w->MenuViewAddresses);

    TFormEdit *script = OpenCurrent(QStringLiteral("s.1sc"), "int a;\n");
    ASSERT_TRUE(script);
    address = RightClick(script, RowPoint(script->MainView(), 0, true));
    ASSERT_TRUE(address);
    // On a script the debug actions lead this menu; only the first two names are checked.
    EXPECT_EQ(ActionNames(address).mid(0, 2),
              QStringList({QStringLiteral("ActionDebugBreakpoint"),
                           QStringLiteral("ActionDebugRunToCursor")}));

    // Area 2 pops up the menu whose six submenus are checked below.
    w->On_EditorContextMenu(QPoint(10, 10), 2);
    QMenu *ruler = ShownMenu();
    ASSERT_TRUE(ruler);
    ruler->hide();
    EXPECT_EQ(ActionNames(ruler),
              QStringList({QStringLiteral("MenuRuler"), QStringLiteral("MenuViewLineWidth"),
                           QStringLiteral("MenuLeftArea"), QStringLiteral("MenuRightArea"),
                           QStringLiteral("MenuGroupBy"), QStringLiteral("MenuDivisionLines")}));
    // Other areas show nothing.
    w->On_EditorContextMenu(QPoint(10, 10), 7);
    // Area 7 must leave no popup open.
    EXPECT_EQ(ShownMenu(), nullptr);
}

TEST_F(ContextMenusTest, TabAndBackgroundMenus)
{
    // No page: the empty group offers the start page.
    QContextMenuEvent empty(QContextMenuEvent::Mouse, QPoint(50, 50), QPoint(50, 50));
    QApplication::sendEvent(gFirstTabWidget, &empty);
    QMenu *background = ShownMenu();
    ASSERT_TRUE(background);
    EXPECT_EQ(ActionNames(background), QStringList({QStringLiteral("ActionViewStartupPage")}));
    background->hide();

    TFormEdit *page = OpenCurrent(QStringLiteral("a.bin"), QByteArray(8, '\0'));
    ASSERT_TRUE(page);
    RTabBar *bar = gFirstTabWidget->tabBar();
    // The event lands on the centre of the first tab, which is the page just opened.
    const QPoint at = bar->tabRect(0).center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &e);
    QMenu *tabs = ShownMenu();
    ASSERT_TRUE(tabs);
    EXPECT_TRUE(tabs->isVisible());
    tabs->hide();
    const QStringList names = ActionNames(tabs);
    // The 17 named entries are split by 5 separators, which ActionNames leaves out and the count
    // below checks.
    EXPECT_EQ(names.size(), 17);
    EXPECT_EQ(names.first(), QStringLiteral("ActionFileClose"));
    EXPECT_EQ(names.at(6), QStringLiteral("ActionEditCopyFilePath"));
    EXPECT_EQ(names.last(), QStringLiteral("ActionWindowsFloatingTabGroupNew"));
    const QList<QAction *> all = tabs->actions();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](QAction *a) { return a->isSeparator(); }),
              5);
}

TEST_F(ContextMenusTest, ScriptsMenuEntryMenuNamesTheEntrysFile)
{
    // The record's name matches the tool tip of the menu entry added below; Other is added without
    // any record.
    auto *record = new RScriptRecord;
    record->name = QStringLiteral("Tool");
    record->fileName = MakeFile(QStringLiteral("tool.1sc"), "int a;\n");
    config.Scripts.Append(record);
    QAction *entry = w->MenuScripts->addAction(QStringLiteral("&Tool"));
    entry->setToolTip(QStringLiteral("Tool"));
    QAction *unknown = w->MenuScripts->addAction(QStringLiteral("Other"));
    // The scripts menu is popped up and events flushed so actionGeometry returns the laid-out
    // rectangles.
    w->MenuScripts->popup(QPoint(0, 0));
    QCoreApplication::processEvents();

    // A sentinel, which a right click on an entry without a record must leave untouched.
    w->MenuEditFilePath = QStringLiteral("unchanged");
    w->On_MenuScriptsContextMenu(w->MenuScripts->actionGeometry(unknown).center());
    EXPECT_EQ(w->MenuEditFilePath, QStringLiteral("unchanged"));

    w->On_MenuScriptsContextMenu(w->MenuScripts->actionGeometry(entry).center());
    // A right click on the matched entry records that script's file path and opens a separate menu
    // whose first action is the script edit action.
    EXPECT_EQ(w->MenuEditFilePath, record->fileName);
    QMenu *entryMenu = ShownMenu();
    ASSERT_TRUE(entryMenu && entryMenu != w->MenuScripts);
    EXPECT_EQ(entryMenu->actions().value(0), w->ActionMenuScriptEdit);
    entryMenu->hide();
    // Undoes the setup so that later tests see the scripts menu and list as they were.
    w->MenuScripts->hide();
    w->MenuScripts->removeAction(entry);
    w->MenuScripts->removeAction(unknown);
    config.Scripts.Clear();
    delete record;
}

} // namespace
