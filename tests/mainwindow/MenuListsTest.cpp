// Generated menu entries: the fill routine's numbering, escaping, reuse,
// shortcuts and groups; the Window list, recent files, toolbars and tools;
// the View-menu lists of character sets, Edit As, new files, highlights,
// syntaxes and themes; the Templates menu built from the template list.
#include "FileTestSupport.h"
#include "TestUtil.h"

#include "base/containers/RListInt.h"
#include "base/containers/RStringList.h"
#include "config/RNewFileType.h"
#include "config/RTemplateEntry.h"
#include "config/records/RExternalProgram.h"
#include "config/records/RHighlight.h"
#include "config/records/RSyntax.h"
#include "config/records/RToolBarInfo.h"
#include "results/TFormOutput.h"
#include "syntax/RQueueThreads.h"
#include "syntax/RSyntaxParseState.h"
#include "syntax/RTheme.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

using mwtest::MainWindowTest;

namespace {

// RStringList holds its strings and is not copied.
struct Texts
{
    // The strings are held here; the conversion below hands out this list by reference, so the
    // fill routine reads it in place.
    RStringList list;
    // Implicit on purpose: a brace list of literals such as {"a", "b"} becomes a Texts at the
    // call, and each string is appended in the given order.
    Texts(const QStringList &texts)
    {
        for (const QString &s : texts)
            list.Append(s);
    }
    // Lets a Texts go straight to FillMenuEntries and LookupMenuShortcuts, which take a const
    // RStringList reference.
    operator const RStringList &() const { return list; }
};

// A separator becomes "--", so an expected list can show where a run ends and what follows it, as
// in {"R&D.bin", "f2", "--", "Tail"}.
QStringList Captions(const QList<QAction *> &actions)
{
    QStringList out;
    for (QAction *a : actions)
        out << (a->isSeparator() ? QStringLiteral("--") : a->text());
    return out;
}

// The entries of a run: from start up to the next separator.
QList<QAction *> RunEntries(QMenu *menu, int start)
{
    // The loop stops at the first separator or at the end. A start at or past the end gives an
    // empty list, which later tests read as "this run was emptied".
    QList<QAction *> run;
    const QList<QAction *> all = menu->actions();
    for (int i = start; i < all.size() && !all[i]->isSeparator(); ++i)
        run << all[i];
    return run;
}

// The fixture adds helpers that put syntaxes, templates and shortcuts into the settings before a
// menu is rebuilt. Teardown closes every page that a test opened.
class MenuLists : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Set before the window is shown in the next step.
        config.ShowStartupAllClosed = 0;
        frame->show();
        // Later tests pop up menus and click inside them. That needs a window that is really on
        // screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
    }
    void TearDown() override
    {
        // Warnings are turned off first, so closing pages (changed or not) opens no box that would
        // block teardown.
        SetNoWarningsMode(true);
        w->CloseAllFiles(false, false);
        MainWindowTest::TearDown();
    }

    // The kind numbers the tests pass are 0 for toolbars and tools, 9 for new file types and 4 for
    // templates. The record is appended to config.Shortcuts, where the later lookup searches.
    void AddShortcut(const QString &command, int kind, const QString &keys)
    {
        auto *s = new RShortcutRecord;
        s->command = command;
        s->kind = kind;
        s->keys = keys;
        config.Shortcuts.Append(s);
    }
    static QString CGrammar()
    {
        // The path is relative to the test binary's folder. The syntax-tree tests skip themselves
        // when this file is absent.
        return QCoreApplication::applicationDirPath() +
               QStringLiteral("/../bin/Data/tree-sitter/libtree-sitter-cpp.so");
    }
    // A text page of C source with the C grammar, once its tree is parsed;
    // null when it did not get there.
    TFormEdit *OpenParsedC(const QByteArray &text)
    {
        // Id 1001 is registered first, so that SetSyntax(1001) below finds it.
        RSyntax *c = AddSyntax(QStringLiteral("C"), 1001);
        c->LibraryFile = CGrammar();
        c->SyntaxFile =
            orvotest::SourceDir() + QStringLiteral("/resources/grammars/syntax/cpp.syntaxorvo");
        TFormEdit *page = Open(MakeFile("t.c", text));
        // Any failed step gives null: the page did not open, the switch to the text interface
        // returned nonzero, or the syntax was refused. The interface is switched before the syntax
        // is set.
        if (!page || w->ChangeFileInterface(page, QStringLiteral("&Text"), false, false) != 0 ||
            !page->SetSyntax(1001, true))
            return nullptr;
        // Waits up to 20 seconds for three things together: the tree text can be read (returns 0),
        // the page has no parse pending, and the parse thread is idle with an empty queue. A null
        // thread counts as idle.
        const bool parsed = QTest::qWaitFor(
            [&] {
                QString tree;
                RThreadParse *thread = RThreadParse::Get();
                return page->GetSyntaxTreeText(&tree, 0, 0) == 0 && !page->syntaxParsePending &&
                       !(thread && (thread->GetQueueCount() > 0 || thread->isRunning()));
            },
            20000);
        return parsed ? page : nullptr;
    }
    // Visible defaults to 1. Tests pass 0 to check that a hidden syntax stays out of the lists.
    RSyntax *AddSyntax(const QString &name, int id, int visible = 1)
    {
        auto *s = new RSyntax;
        s->MenuText = name;
        s->Id = id;
        s->Visible = visible;
        config.Syntaxes.Append(s);
        return s;
    }
    // An empty category puts the template at the top level of the Templates menu. A named category
    // gathers it into a submenu.
    RTemplateEntry *AddTemplate(const QString &name, const QString &category,
                                const QString &file = QString())
    {
        auto *t = new RTemplateEntry;
        t->name = name;
        t->category = category;
        t->fileName = file;
        config.Templates.Append(t);
        return t;
    }
    // findChildren is recursive, so this counts every action under the frame. The group test uses
    // it to catch actions that pile up across refills.
    int ActionCount() const { return frame->findChildren<QAction *>().size(); }
    static void DropDeleted()
    {
        // Actions and submenus removed by deleteLater only go away when deferred deletes are
        // processed. QPointer and count checks made before this would still see them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// ---- The fill routine

TEST_F(MenuLists, NumberedFillEscapesCaptionsAndKeepsTheSeparator)
{
    // The run is filled at index 0, ahead of this separator. The separator and "Tail" stand for
    // the fixed part of a menu, which must survive every fill.
    QMenu menu;
    menu.addSeparator();
    QAction *tail = menu.addAction(QStringLiteral("Tail"));
    QStringList texts;
    // Eleven names, so the numbering has to go past nine.
    for (int i = 1; i <= 11; ++i)
        texts << QStringLiteral("f%1").arg(i);
    texts[0] = QStringLiteral("R&D.bin");
    const Texts list(texts);
    w->FillMenuEntries(&menu, 0, list, nullptr, 11, nullptr, true, nullptr, false, nullptr,
                       nullptr, true);
    const QList<QAction *> run = RunEntries(&menu, 0);
    ASSERT_EQ(run.size(), 11);
    // Worked case: "R&D.bin" gets the "&1 " mnemonic prefix and its own "&" doubled so it shows.
    // The tip keeps the plain name.
    EXPECT_EQ(run[0]->text(), QStringLiteral("&1 R&&D.bin"));
    EXPECT_EQ(run[0]->toolTip(), QStringLiteral("R&D.bin"));
    EXPECT_EQ(run[8]->text(), QStringLiteral("&9 f9"));
    // From the tenth entry on there is no digit key, only three spaces where "&N " would stand.
    EXPECT_EQ(run[9]->text(), QStringLiteral("   f10"));
    EXPECT_EQ(run[10]->text(), QStringLiteral("   f11"));
    EXPECT_EQ(run[0]->shortcutContext(), Qt::ApplicationShortcut);
    // Index 11 is the separator that was already there, now right after the eleven entries.
    EXPECT_TRUE(menu.actions()[11]->isSeparator());

    // A shorter fill reuses the first actions and drops the rest; count 0
    // empties the run but leaves the separator and what follows.
    QPointer<QAction> first = run[0], last = run[10];
    // Count 2 with the other flag values. The captions that result are neither numbered nor
    // escaped.
    w->FillMenuEntries(&menu, 0, list, nullptr, 2, nullptr, false, nullptr, false, nullptr,
                       nullptr, false);
    // Flushed so that the dropped tenth and eleventh actions are really deleted before the null
    // check.
    DropDeleted();
    EXPECT_EQ(Captions(menu.actions()),
              QStringList({"R&D.bin", "f2", "--", "Tail"}));
    // The same object as before, now with new text: reused, not recreated.
    EXPECT_EQ(menu.actions()[0], first.data());
    EXPECT_TRUE(last.isNull());
    w->FillMenuEntries(&menu, 0, list, nullptr, 0, nullptr, true, nullptr, false, nullptr,
                       nullptr, true);
    DropDeleted();
    // Count 0 leaves only the original separator and "Tail". The reused first action is deleted as
    // well.
    EXPECT_EQ(menu.actions(), QList<QAction *>({menu.actions()[0], tail}));
    EXPECT_TRUE(menu.actions()[0]->isSeparator());
    EXPECT_TRUE(first.isNull());
}

TEST_F(MenuLists, GroupsBecomeNumberedSubmenusAndRefillsDoNotGrow)
{
    QMenu menu;
    menu.addSeparator();
    // Empty group names keep an entry at the top level. b and d go into "Images"; e goes into
    // "Archives" but is hidden by the visibility list.
    const Texts texts({"a", "b", "c", "d", "e"});
    Texts groups({"", "Images", "", "Images", "Archives"});
    RListInt visible;
    for (int v : {1, 1, 1, 1, 0})
        visible.Append(v);
    const auto fill = [&] {
        w->FillMenuEntries(&menu, 0, texts, nullptr, 5, nullptr, true, &visible, false, nullptr,
                           &groups.list, false);
    };
    fill();
    const QList<QAction *> run = RunEntries(&menu, 0);
    // Worked layout: the ungrouped a and c come first as 1 and 2, then the group submenus as 3 and
    // 4. The hidden e still gives "Archives" its submenu.
    EXPECT_EQ(Captions(run), QStringList({"&1 a", "&2 c", "&3 Images", "&4 Archives"}));
    QMenu *images = run[2]->menu<QMenu *>();
    ASSERT_TRUE(images);
    // Numbering starts again at 1 inside each group. The tip carries the plain name.
    EXPECT_EQ(Captions(images->actions()), QStringList({"&1 b", "&2 d"}));
    EXPECT_EQ(images->actions()[1]->toolTip(), QStringLiteral("d"));
    QMenu *archives = run[3]->menu<QMenu *>();
    ASSERT_TRUE(archives);
    // The hidden entry is present in the submenu but not visible.
    EXPECT_FALSE(archives->actions()[0]->isVisible());

    // Every refill drops the previous group submenus and their entries.
    DropDeleted();
    // The test menu is not a child of the frame, so its actions are added separately. Group
    // submenus are widgets, so the widget count catches leaked menus too.
    const int before = ActionCount() + menu.findChildren<QAction *>().size();
    const int menusBefore = QApplication::allWidgets().size();
    QPointer<QMenu> oldImages = images;
    // A thousand refills make even a one-action leak per fill show up in the counts.
    for (int i = 0; i < 1000; ++i)
        fill();
    DropDeleted();
    EXPECT_TRUE(oldImages.isNull());
    EXPECT_EQ(ActionCount() + menu.findChildren<QAction *>().size(), before);
    EXPECT_EQ(QApplication::allWidgets().size(), menusBefore);
    EXPECT_EQ(Captions(RunEntries(&menu, 0)), QStringList({"&1 a", "&2 c", "&3 Images", "&4 Archives"}));

    // A fill without groups never turns an old group submenu into an entry.
    QPointer<QMenu> lastImages = RunEntries(&menu, 0)[2]->menu<QMenu *>();
    w->FillMenuEntries(&menu, 0, texts, nullptr, 4, nullptr, true, nullptr, false, nullptr,
                       nullptr, false);
    DropDeleted();
    EXPECT_TRUE(lastImages.isNull());
    const QList<QAction *> plain = RunEntries(&menu, 0);
    // Without groups, the first four texts come back as plain numbered entries with no submenu
    // left on any of them.
    EXPECT_EQ(Captions(plain), QStringList({"&1 a", "&2 b", "&3 c", "&4 d"}));
    for (QAction *a : plain)
        EXPECT_FALSE(a->menu<QMenu *>());
}

TEST_F(MenuLists, RefillsConnectOnceAndClearAMissingShortcut)
{
    // Two toolbars: entries of the Toolbars menu toggle them by name.
    for (RToolBar *bar : {w->ToolBarFile, w->ToolBarEdit}) {
        // The Toolbars menu finds a toolbar by this record's name. The record also points at the
        // toolbar itself.
        auto *info = new RToolBarInfo;
        info->name = bar->windowTitle();
        info->toolbar = bar;
        config.Toolbars.Append(info);
    }
    // Only the Edit toolbar's title gets a shortcut, so the File entry's lookup slot stays empty.
    AddShortcut(w->ToolBarEdit->windowTitle(), 0, QStringLiteral("Ctrl+Shift+F9"));
    const Texts names({w->ToolBarFile->windowTitle(), w->ToolBarEdit->windowTitle()});
    RList keys;
    // One slot is filled per name, in order, with null where no record matches.
    TFormOrvoEd::LookupMenuShortcuts(names, keys, 0);
    ASSERT_EQ(keys.GetCount(), 2);
    EXPECT_EQ(keys.At<RShortcutRecord>(0), nullptr);
    // The same menu is filled three times with a handler. The toggles below prove that the handler
    // is connected once.
    for (int i = 0; i < 3; ++i)
        w->FillMenuEntries(w->MenuToolBars, 0, names,
                           &TFormOrvoEd::On_ActionViewMenuToolBar_triggered, 2, &keys, false,
                           nullptr, true, nullptr, nullptr, false);
    QAction *edit = w->MenuToolBars->actions()[1];
    EXPECT_EQ(edit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+F9")));

    // One connection after three fills: a single toggle hides the toolbar.
    ASSERT_TRUE(w->ToolBarEdit->isVisible());
    // With two connections, one trigger would hide and then show the toolbar again, and this check
    // would fail.
    edit->trigger();
    EXPECT_FALSE(w->ToolBarEdit->isVisible());
    EXPECT_FALSE(edit->isChecked());
    edit->trigger();
    EXPECT_TRUE(w->ToolBarEdit->isVisible());

    // The record is gone: the next fill takes the shortcut away.
    RConfig::CopyShortcuts(config.Shortcuts, RList());
    TFormOrvoEd::LookupMenuShortcuts(names, keys, 0);
    w->FillMenuEntries(w->MenuToolBars, 0, names, &TFormOrvoEd::On_ActionViewMenuToolBar_triggered,
                       2, &keys, false, nullptr, true, nullptr, nullptr, false);
    // A refill clears a shortcut whose record is gone; it does not keep the old keys.
    EXPECT_TRUE(edit->shortcut().isEmpty());
}

TEST_F(MenuLists, ActionPresentAtAnIndex)
{
    QMenu menu;
    QAction *a = menu.addAction(QStringLiteral("a"));
    QAction *b = menu.addAction(QStringLiteral("b"));
    QAction extra(QStringLiteral("x"));
    // Asked twice for the same place, the menu still holds one copy: an action already at that
    // index is not added again.
    TFormOrvoEd::SetMenuActionPresent(&menu, 1, &extra, true);
    TFormOrvoEd::SetMenuActionPresent(&menu, 1, &extra, true);
    EXPECT_EQ(menu.actions(), QList<QAction *>({a, &extra, b}));
    // Removal only acts when the action is at the given index. Index 0 holds a, so nothing
    // changes.
    TFormOrvoEd::SetMenuActionPresent(&menu, 0, &extra, false); // not there: stays
    EXPECT_EQ(menu.actions().size(), 3);
    TFormOrvoEd::SetMenuActionPresent(&menu, 1, &extra, false);
    EXPECT_EQ(menu.actions(), QList<QAction *>({a, b}));
    // An index past the end adds nothing.
    TFormOrvoEd::SetMenuActionPresent(&menu, 5, &extra, true); // past the end: nothing
    EXPECT_EQ(menu.actions().size(), 2);
}

// ---- Window menu, recent files, toolbars and tools

TEST_F(MenuLists, WindowMenuListsNineRecentPagesAndOpensTheOneClicked)
{
    // Two files of the same name in different folders, then nine more.
    ASSERT_TRUE(QDir(dir.path()).mkpath("x") && QDir(dir.path()).mkpath("y"));
    // Same file name in two folders. The entry tips must still tell the two pages apart.
    TFormEdit *x = Open(MakeFile("x/same.bin", "x"));
    TFormEdit *y = Open(MakeFile("y/same.bin", "y"));
    ASSERT_TRUE(x && y);
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(Open(MakeFile(QStringLiteral("f%1.bin").arg(i), "z")));
    // Making x and then y current orders the list by recency, so y comes first and x second.
    w->SetCurrentFile(x, true);
    w->SetCurrentFile(y, true);
    // Eleven pages are open, but the menu lists only nine.
    ASSERT_EQ(PageCount(), 11);

    const auto entries = [&] {
        const QList<QAction *> all = w->MenuWindow->actions();
        // The page entries sit between the reset-docks entry and the more-windows entry. The +2
        // skips the reset entry and the item right after it.
        const int from = all.indexOf(w->ActionWindowsResetDocks) + 2;
        return all.mid(from, all.indexOf(w->ActionWindowsMoreWindows) - from);
    };
    // Popping the menu up runs its fill, as a user opening it would.
    w->MenuWindow->popup(frame->mapToGlobal(QPoint(50, 50)));
    QList<QAction *> list = entries();
    ASSERT_EQ(list.size(), 9);
    EXPECT_EQ(list[0]->toolTip(), y->GetTitle());
    EXPECT_TRUE(list[0]->text().startsWith(QStringLiteral("&1 ")));
    EXPECT_TRUE(list[0]->isChecked());
    EXPECT_EQ(list[1]->toolTip(), x->GetTitle());
    EXPECT_FALSE(list[1]->isChecked());
    EXPECT_NE(list[0]->toolTip(), list[1]->toolTip());
    EXPECT_TRUE(list[8]->text().startsWith(QStringLiteral("&9 ")));

    // A click on the second entry makes x current, not its namesake.
    const QPoint at = w->MenuWindow->actionGeometry(list[1]).center();
    QTest::mouseMove(w->MenuWindow, at);
    QTest::mouseClick(w->MenuWindow, Qt::LeftButton, {}, at);
    EXPECT_EQ(gCurrentEditor, x);
    // Showing the menu again replaces the entries instead of adding more.
    const int count = w->MenuWindow->actions().size();
    w->MenuWindow->popup(frame->mapToGlobal(QPoint(50, 50)));
    DropDeleted();
    EXPECT_EQ(w->MenuWindow->actions().size(), count);
    list = entries();
    // After the click x is the most recent page, so the order has swapped.
    EXPECT_EQ(list[0]->toolTip(), x->GetTitle());
    EXPECT_EQ(list[1]->toolTip(), y->GetTitle());
    w->MenuWindow->hide();
}

TEST_F(MenuLists, RecentFilesShowTheSettingsLengthOrOnlyTheNoneEntry)
{
    // Only this file is really made on disk, so that the entry below can open it.
    const QString amp = MakeFile("R&D.bin", "abc");
    for (const char *name : {"e.bin", "d.bin", "c.bin", "b.bin"})
        config.RecentFiles.Add(dir.filePath(QLatin1String(name)));
    // Added last, so it comes first: the list shown is amp, b, c, and the history size of 3 cuts
    // off d and e.
    config.RecentFiles.Add(amp);
    config.HistorySize = 3;
    emit w->MenuOpenRecent->aboutToShow();
    QList<QAction *> acts = w->MenuOpenRecent->actions();
    // Four actions: the hidden none entry plus the three files.
    ASSERT_EQ(acts.size(), 4);
    EXPECT_FALSE(w->ActionOpenRecentNone->isVisible());
    // In the caption the path's "&" is doubled after the "&1 " prefix; the tip keeps the plain
    // path.
    EXPECT_EQ(acts[1]->text(), QStringLiteral("&1 ") + QString(amp).replace("&", "&&"));
    EXPECT_EQ(acts[1]->toolTip(), amp);
    EXPECT_EQ(acts[3]->toolTip(), dir.filePath("c.bin"));

    // The entry opens the file by its plain name.
    acts[1]->trigger();
    ASSERT_TRUE(gCurrentEditor);
    EXPECT_EQ(gCurrentEditor->GetFileName(), amp);

    config.RecentFiles.Clear();
    emit w->MenuOpenRecent->aboutToShow();
    DropDeleted();
    // With no recent files, only the none entry is left, and it is shown.
    EXPECT_EQ(w->MenuOpenRecent->actions(), QList<QAction *>({w->ActionOpenRecentNone}));
    EXPECT_TRUE(w->ActionOpenRecentNone->isVisible());

    config.RecentProjects.Add(dir.filePath("p.1pj"));
    emit w->MenuOpenRecentProjects->aboutToShow();
    // The projects menu has its none entry plus the one project.
    EXPECT_EQ(w->MenuOpenRecentProjects->actions().size(), 2);
    EXPECT_FALSE(w->ActionOpenRecentProjectNone->isVisible());
}

TEST_F(MenuLists, ToolsMenuListsVisibleExternalProgramsAndFollowsThePage)
{
    // Three tools; "Gone" is hidden and must not be listed.
    for (const auto &[name, visible] :
         std::initializer_list<std::pair<const char *, int>>{{"Diff", 1}, {"Gone", 0}, {"Grep", 1}}) {
        auto *tool = new RExternalProgram;
        tool->name = QLatin1String(name);
        tool->visible = visible;
        config.ExternalTools.Append(tool);
    }
    AddShortcut(QStringLiteral("Grep"), 0, QStringLiteral("Ctrl+Alt+G"));
    w->UpdateToolsMenu(true);
    const QList<QAction *> acts = w->MenuTools->actions();
    const int at = acts.indexOf(w->ActionToolsBaseConverter) + 1;
    // The external tools start right after the base converter entry, at index 9 of this menu.
    ASSERT_EQ(at, 9);
    // Only the visible tools appear, in order, followed by a separator.
    EXPECT_EQ(Captions(acts.mid(at, 3)), QStringList({"Diff", "Grep", "--"}));
    EXPECT_EQ(acts[at + 1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+G")));
    EXPECT_EQ(acts.last(), w->ActionToolsOptions);
    // With no page open, the page tools and the operations submenu are disabled.
    EXPECT_FALSE(w->ActionToolsHistogram->isEnabled());
    EXPECT_FALSE(w->ActionToolsSort->isEnabled());
    EXPECT_FALSE(w->MenuOperations->isEnabled());

    ASSERT_TRUE(Open(MakeFile("a.bin", "abcd")));
    // Opening a page alone is not enough; this update is what enables the page tools.
    w->UpdateAllActions(false);
    EXPECT_TRUE(w->ActionToolsConvert->isEnabled());
    EXPECT_TRUE(w->ActionToolsHistogram->isEnabled());
    // The other tools come on with a page too.
    EXPECT_TRUE(w->ActionToolsOperationRotateRight->isEnabled());
    EXPECT_TRUE(w->ActionToolsSort->isEnabled());
    // Without a rebuild the entries stay as they were.
    RConfig::CopyExternalTools(config.ExternalTools, RList());
    w->UpdateToolsMenu(false);
    EXPECT_EQ(w->MenuTools->actions().size(), acts.size());
}

TEST_F(MenuLists, ToolbarMenuTicksTheShownToolbars)
{
    for (RToolBar *bar : {w->ToolBarFile, w->ToolBarEdit, w->ToolBarRun}) {
        auto *info = new RToolBarInfo;
        info->name = bar->windowTitle();
        info->toolbar = bar;
        config.Toolbars.Append(info);
    }
    w->ToolBarRun->hide();
    w->UpdateToolbarMenu(true);
    const QList<QAction *> acts = w->MenuToolBars->actions();
    // Five actions: the three toolbars, a separator, and the customize entry.
    ASSERT_EQ(acts.size(), 5);
    EXPECT_EQ(acts[2]->text(), w->ToolBarRun->windowTitle());
    EXPECT_TRUE(acts[0]->isChecked());
    // The Run toolbar was hidden before the build, so its entry is not ticked.
    EXPECT_FALSE(acts[2]->isChecked());
    EXPECT_EQ(acts[4], w->ActionCustomizeToolBar);
    w->ToolBarRun->show();
    // Opening the menu refreshes the ticks on the same actions, with no rebuild.
    emit w->MenuToolBars->aboutToShow();
    EXPECT_TRUE(acts[2]->isChecked());
}

// ---- View-menu lists

TEST_F(MenuLists, CharacterSetMenuFillsItsRunsAndTicksThePageSet)
{
    // Turns on the run of recently used character sets.
    config.CharSetsRecent = 1;
    RCharSetRecord *recent = nullptr;
    // Takes the first international set that is not kept on top, so it can only reach the main
    // menu through the recent run.
    for (int i = 0; i < config.CharSets.Count; ++i) {
        auto *set = config.CharSets.At<RCharSetRecord>(i);
        if (!set->keepOnTop && set->kind == RCharSetRecord::KindInternational && !recent)
            recent = set;
    }
    ASSERT_TRUE(recent);
    config.MarkCharSetUsed(recent);
    TFormEdit *page = Open(MakeFile("a.bin", "abcd"));
    ASSERT_TRUE(page);
    // Rebuilds the menus, so both runs are filled from the settings as they now stand.
    w->UpdateMenus(true);

    const QList<QAction *> acts = w->MenuCharacterSet->actions();
    QStringList top;
    for (int i = 0; i < config.CharSets.Count; ++i)
        if (config.CharSets.At<RCharSetRecord>(i)->keepOnTop)
            top << config.CharSets.At<RCharSetRecord>(i)->name;
    ASSERT_FALSE(top.isEmpty());
    // The first run holds the keep-on-top sets, in settings order.
    EXPECT_EQ(Captions(RunEntries(w->MenuCharacterSet, 0)), top);
    // After the top run and its separator, the recent run holds just the one set marked used.
    EXPECT_EQ(Captions(RunEntries(w->MenuCharacterSet, top.size() + 1)), QStringList({recent->name}));
    EXPECT_TRUE(Captions(w->MenuCharSetInternational->actions()).contains(recent->name));

    // The page's set is ticked wherever it is listed, and nothing else.
    RCharSet *set = page->charSet;
    ASSERT_TRUE(set);
    // Ticks are counted across all four menus, leaving out the default toggle. Every ticked entry
    // must name the page's set.
    int ticked = 0;
    for (QMenu *m : {w->MenuCharacterSet, w->MenuCharSetStandard, w->MenuCharSetInternational,
                     w->MenuCharSetCustom})
        for (QAction *a : m->actions())
            if (a->isChecked() && a != w->ActionViewCharSetDefault) {
                ++ticked;
                EXPECT_EQ(a->text(), set->name);
            }
    EXPECT_GE(ticked, 1);
    // The default entry is ticked exactly when the page follows its interface's set.
    EXPECT_EQ(w->ActionViewCharSetDefault->isChecked(), page->charSetFollowsInterface != 0);
    EXPECT_EQ(w->ActionViewCharSetDefault->text(),
              QStringLiteral("Use &Default Char Set for '%1'").arg(page->fileInterface->name));

    // A set not listed anywhere ticks nothing; the recent run empties when
    // the option is off.
    RCharSet stray(9999, QStringLiteral("Stray"), QStringLiteral("ISO-8859-1"), QString(), 0, 0,
                   0);
    page->charSet = &stray;
    config.CharSetsRecent = 0;
    w->UpdateMenus(true);
    DropDeleted();
    for (QMenu *m : {w->MenuCharacterSet, w->MenuCharSetStandard, w->MenuCharSetInternational,
                     w->MenuCharSetCustom})
        for (QAction *a : m->actions()) {
            if (a != w->ActionViewCharSetDefault)
                EXPECT_FALSE(a->isChecked()) << a->text().toStdString();
        }
    // With the option off, nothing follows the top run's separator.
    EXPECT_TRUE(RunEntries(w->MenuCharacterSet, top.size() + 1).isEmpty());
    // The stray set is a local object, so the page must point back at its own set before the test
    // returns.
    page->charSet = set;
}

// A name with brackets of its own keeps them in the tip: only the shortcut
// the tip carried is replaced, by the present one, once.
TEST_F(MenuLists, ActionTipKeepsTheBracketsOfAName)
{
    TFormEdit *page = Open(MakeFile("b.bin", "abcd"));
    ASSERT_TRUE(page && page->fileInterface);
    const QString saved = page->fileInterface->name;
    // A name with a doubled "&" inside brackets of its own.
    page->fileInterface->name = QStringLiteral("Custom (R&&D)");
    w->UpdateMenus(false);
    // In the tip the doubled "&" becomes one, the "&" of "&Default" is dropped, and the brackets
    // stay.
    EXPECT_EQ(w->ActionViewCharSetDefault->toolTip().toStdString(),
              "Use Default Char Set for 'Custom (R&D)'");
    page->fileInterface->name = saved;

    RTheme &theme = RTheme::Current();
    const QString savedCustom = theme.customFileName;
    // Shows the custom theme entry, named by this file name.
    theme.customFileName = QStringLiteral("R&D");
    w->UpdateMenus(true);
    QAction *custom = w->ActionViewThemeCustom;
    EXPECT_EQ(custom->toolTip().toStdString(), "Custom (R&D)");
    const QKeySequence savedKeys = custom->shortcut();
    // Two shortcuts in turn. Each time the tip ends in exactly one bracket with the present keys:
    // the second replaces the first, it is not appended.
    for (const char *keys : {"Ctrl+Alt+K", "Ctrl+Alt+J"}) {
        custom->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        w->ApplyCustomShortcuts();
        EXPECT_EQ(custom->toolTip().toStdString(),
                  QStringLiteral("Custom (R&D) (%1)")
                      .arg(custom->shortcut().toString(QKeySequence::NativeText))
                      .toStdString());
    }
    custom->setShortcut(savedKeys);
    w->ApplyCustomShortcuts();
    // After the saved keys are restored, the tip is back to the bare name.
    EXPECT_EQ(custom->toolTip().toStdString(), "Custom (R&D)");
    // The theme is shared by all tests, so its name is restored and the menus are rebuilt.
    theme.customFileName = savedCustom;
    w->UpdateMenus(true);
}

TEST_F(MenuLists, ActionTipShowsADoubledAmpersandOnce)
{
    TFormEdit *page = Open(MakeFile("r.bin", "abcd"));
    ASSERT_TRUE(page && page->fileInterface);
    const QString saved = page->fileInterface->name;
    // A doubled "&" that should show, and a lone "&" that marks a key.
    page->fileInterface->name = QStringLiteral("R&&D &Data");
    w->UpdateMenus(false);
    // The menu shows "R&D Data"; the tip says the same, without key marks.
    EXPECT_EQ(w->ActionViewCharSetDefault->text(),
              QStringLiteral("Use &Default Char Set for 'R&&D &Data'"));
    EXPECT_EQ(w->ActionViewCharSetDefault->toolTip(),
              QStringLiteral("Use Default Char Set for 'R&D Data'"));
    page->fileInterface->name = saved;

    // A custom theme's own name shows with its "&" in the menu.
    RTheme &theme = RTheme::Current();
    const QString savedCustom = theme.customFileName;
    theme.customFileName = QStringLiteral("R&D");
    w->UpdateMenus(true);
    EXPECT_TRUE(w->ActionViewThemeCustom->isVisible());
    // The theme's file name has its "&" doubled, so the menu shows it instead of taking it as a
    // key.
    EXPECT_EQ(w->ActionViewThemeCustom->text(), QStringLiteral("Custom (R&&D)"));
    theme.customFileName = savedCustom;
    w->UpdateMenus(true);
}

TEST_F(MenuLists, HexPageHidesSyntaxAndTicksItsEditAs)
{
    TFormEdit *page = Open(MakeFile("a.bin", "abcd"));
    ASSERT_TRUE(page);
    // ChangeFileInterface returns 0 when the switch worked.
    ASSERT_EQ(w->ChangeFileInterface(page, QStringLiteral("&Hex"), false, false), 0);
    w->UpdateMenus(true);
    // In Hex view the whole syntax submenu is hidden and the text-only actions are disabled. None
    // stays enabled.
    EXPECT_FALSE(w->MenuViewSyntax->menuAction()->isVisible());
    EXPECT_FALSE(w->ActionViewAutoIndent->isEnabled());
    EXPECT_FALSE(w->ActionViewMatchBraces->isEnabled());
    EXPECT_FALSE(w->ActionViewSyntaxTree->isEnabled());
    EXPECT_FALSE(w->ActionViewSyntaxRun->isEnabled());
    EXPECT_TRUE(w->ActionViewSyntaxNone->isEnabled());
    EXPECT_TRUE(w->ActionViewInterfacesToggleHex->isChecked());
    // Edit As lists the shown interfaces and ticks the page's.
    QStringList shown;
    // The expected list holds the visible interfaces, in settings order.
    for (int i = 0; i < config.FileInterfaces.GetCount(); ++i)
        if (config.FileInterfaces.At<RFileInterface>(i)->visible)
            shown << config.FileInterfaces.At<RFileInterface>(i)->name;
    const QList<QAction *> run = RunEntries(w->MenuInterfaces, 0);
    EXPECT_EQ(Captions(run), shown);
    for (QAction *a : run)
        EXPECT_EQ(a->isChecked(), a->text() == QStringLiteral("&Hex"));

    // Back to Text, the syntax submenu and the text actions return, and the hex toggle goes off.
    ASSERT_EQ(w->ChangeFileInterface(page, QStringLiteral("&Text"), false, false), 0);
    w->UpdateMenus(false);
    EXPECT_TRUE(w->MenuViewSyntax->menuAction()->isVisible());
    EXPECT_TRUE(w->ActionViewAutoIndent->isEnabled());
    EXPECT_FALSE(w->ActionViewInterfacesToggleHex->isChecked());
}

TEST_F(MenuLists, SyntaxTemplateOfATextPageShowsAsCurrentSyntax)
{
    // Three syntaxes; "Hidden" must not appear.
    AddSyntax(QStringLiteral("&C"), 1001);
    AddSyntax(QStringLiteral("Hidden"), 1002, 0);
    AddSyntax(QStringLiteral("Python"), 1003);
    const QString csv = MakeFile("CSV.bt", "//");
    AddTemplate(QStringLiteral("ZIP"), QStringLiteral("Archive"));
    // Only templates of category "Syntax" are listed as syntaxes. "ZIP" in "Archive" stays out.
    AddTemplate(QStringLiteral("CSV"), QStringLiteral("Syntax"), csv);
    TFormEdit *page = Open(MakeFile("a.txt", "a,b\n"));
    ASSERT_TRUE(page);
    ASSERT_EQ(w->ChangeFileInterface(page, QStringLiteral("&Text"), false, false), 0);
    // -1 clears the page's syntax, so only the template names the page's syntax.
    page->SetSyntax(-1, true);
    // The page names its template by the file's path.
    page->templateName = csv;
    w->UpdateMenus(true);

    // The full list starts at index 1 and leaves out the hidden syntax. Its none entry is hidden
    // because there are entries.
    EXPECT_EQ(Captions(RunEntries(w->MenuViewSyntaxAll, 1)), QStringList({"&C", "Python"}));
    EXPECT_FALSE(w->ActionViewSyntaxAllNone->isVisible());
    const QList<QAction *> templates = RunEntries(w->MenuViewSyntaxTemplates, 1);
    EXPECT_EQ(Captions(templates), QStringList({"CSV"}));
    EXPECT_FALSE(w->ActionViewSyntaxTemplateNone->isVisible());
    EXPECT_TRUE(templates[0]->isChecked());
    EXPECT_TRUE(w->ActionViewSyntaxCurrent->isVisible());
    // The template's name with " (Template)" is shown, ticked, as the current syntax, and None is
    // not ticked.
    EXPECT_EQ(w->ActionViewSyntaxCurrent->text(), QStringLiteral("CSV (Template)"));
    EXPECT_TRUE(w->ActionViewSyntaxCurrent->isChecked());
    EXPECT_FALSE(w->ActionViewSyntaxNone->isChecked());

    // Neither syntax nor template: None is ticked and Current hidden.
    page->templateName.clear();
    w->UpdateMenus(false);
    EXPECT_TRUE(w->ActionViewSyntaxNone->isChecked());
    EXPECT_FALSE(w->ActionViewSyntaxCurrent->isVisible());
    EXPECT_FALSE(templates[0]->isChecked());

    // A syntax of the page ticks its entry in the full list by id.
    ASSERT_TRUE(page->SetSyntax(1003, true));
    w->UpdateMenus(false);
    const QList<QAction *> all = RunEntries(w->MenuViewSyntaxAll, 1);
    EXPECT_FALSE(all[0]->isChecked());
    EXPECT_TRUE(all[1]->isChecked());
    EXPECT_FALSE(w->ActionViewSyntaxNone->isChecked());

    // Highlighting off: the lists empty and the none entry of the full list
    // stays hidden.
    config.SyntaxHighlightingEnabled = 0;
    w->UpdateMenus(true);
    DropDeleted();
    EXPECT_TRUE(RunEntries(w->MenuViewSyntaxAll, 1).isEmpty());
    EXPECT_FALSE(w->ActionViewSyntaxAllNone->isVisible());
    EXPECT_TRUE(RunEntries(w->MenuViewSyntax, 2).isEmpty());
}

TEST_F(MenuLists, HiddenHighlightRuleDoesNotShiftTheTicks)
{
    int id = 500;
    // Ids 500 to 503 in this order, so Hidden has 501.
    for (const auto &[name, visible] : std::initializer_list<std::pair<const char *, int>>{
             {"Zeros", 1}, {"Hidden", 0}, {"Tabs", 1}, {"Spaces", 1}}) {
        auto *rule = new RHighlight;
        rule->name = QLatin1String(name);
        rule->visible = visible;
        rule->id = id++;
        config.Highlights.Append(rule);
    }
    TFormEdit *page = Open(MakeFile("a.bin", "abcd"));
    ASSERT_TRUE(page);
    // Tabs comes from the interface and Spaces from the page. Because Hidden is left out of the
    // menu, ticking by position instead of by id would tick the wrong entries.
    page->fileInterface->AddHighlight(502); // Tabs, by the interface
    page->AddHighlightId(503);              // Spaces, by the page
    w->UpdateMenus(true);
    const QList<QAction *> run = RunEntries(w->MenuHighlight, 0);
    EXPECT_EQ(Captions(run), QStringList({"Zeros", "Tabs", "Spaces"}));
    EXPECT_FALSE(run[0]->isChecked());
    EXPECT_TRUE(run[1]->isChecked());
    EXPECT_TRUE(run[2]->isChecked());
    // The interface is shared with later tests, so its highlight is removed again.
    page->fileInterface->RemoveHighlight(502);
}

TEST_F(MenuLists, OlderThemesCarryTheirSuffixAndTickByThePlainName)
{
    const QString saved = RTheme::Current().name;
    // A theme name with "&" that is listed among the older themes.
    RTheme::Current().Build(QStringLiteral("Day & Night"), 0, 0);
    w->UpdateMenus(true);
    const QList<QAction *> acts = w->MenuViewThemeOlder->actions();
    // The expected tips are these names, each with its suffix, in menu order.
    const QStringList suffixed = RTheme::Current().GetThemeNames(true, false, true, false);
    ASSERT_EQ(acts.size(), suffixed.size());
    int ticked = -1;
    for (int i = 0; i < acts.size(); ++i) {
        EXPECT_EQ(acts[i]->toolTip(), suffixed[i]);
        if (acts[i]->isChecked())
            ticked = i;
    }
    ASSERT_GE(ticked, 0);
    // The ticked entry is the built theme: its suffixed name starts with the plain name and " (".
    EXPECT_TRUE(suffixed[ticked].startsWith(QStringLiteral("Day & Night (")));
    // The "&" of the name shows instead of marking a key.
    EXPECT_TRUE(acts[ticked]->text().startsWith(QStringLiteral("Day && Night (")));
    EXPECT_FALSE(w->ActionViewThemeDark1->isChecked());
    EXPECT_FALSE(w->ActionViewThemeCustom->isVisible());

    // This theme has its own entry, which takes the tick away from the older entry.
    RTheme::Current().Build(QStringLiteral("Starry Sky"), 0, 0);
    w->UpdateMenus(false);
    EXPECT_TRUE(w->ActionViewThemeDark2->isChecked());
    EXPECT_FALSE(acts[ticked]->isChecked());
    // The theme is shared, so it is rebuilt under the saved name.
    RTheme::Current().Build(saved, 0, 0);
}

TEST_F(MenuLists, NewFileTypesFillTheButtonMenuAndTheFileNewMenu)
{
    // Two types, built with zeros for the other two fields.
    for (const char *name : {"Text File", "C File"})
        config.NewFileTypes.Append(new RNewFileType(QLatin1String(name), 0, 0));
    // Kind 9 shortcut for the "C File" type only.
    AddShortcut(QStringLiteral("C File"), 9, QStringLiteral("Ctrl+Alt+N"));
    w->UpdateMenus(true);
    const QList<QAction *> acts = w->MenuFileNew->actions();
    // The new-file types come first, then the script and template entries.
    EXPECT_EQ(Captions(acts),
              QStringList({"Text File", "C File", w->ActionScriptNew->text(),
                           w->ActionTemplateNew->text()}));
    EXPECT_EQ(acts[1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+N")));
    EXPECT_FALSE(acts[0]->icon().isNull());
    // A rebuild keeps the entries instead of adding a second set.
    w->UpdateMenus(true);
    // A second rebuild gives the same action objects, not a second set.
    EXPECT_EQ(w->MenuFileNew->actions(), acts);
}

TEST_F(MenuLists, GetDefaultInterfacePicksByModeAndCharacterSet)
{
    const struct
    {
        int mode, charSet;
        const char *name;
    } cases[] = {{2, -1, "Ta&gged"}, {1, -1, "&Hex"},      {0, 20, "UTF-&8"},
                 {0, 4, "&Unicode"}, {0, 3, "E&BCDIC"},    {0, 1, "&Text"}};
    for (const auto &c : cases) {
        RFileInterface *fi = w->GetDefaultInterface(c.mode, c.charSet);
        ASSERT_TRUE(fi) << c.name;
        EXPECT_EQ(fi->name, QLatin1String(c.name));
    }
}

// ---- Templates menu

TEST_F(MenuLists, TemplatesMenuListsEntriesAfterTheStopPlace)
{
    // BMP and PNG share the "Images" group; ELF and the hidden "Old" stay at the top level.
    AddTemplate(QStringLiteral("BMP"), QStringLiteral("Images"));
    AddTemplate(QStringLiteral("ELF"), QString());
    AddTemplate(QStringLiteral("PNG"), QStringLiteral("Images"));
    AddTemplate(QStringLiteral("Old"), QString())->visible = 0;
    // Kind 4 shortcut, for the ELF template.
    AddShortcut(QStringLiteral("ELF"), 4, QStringLiteral("Ctrl+Alt+E"));
    w->UpdateTemplateMenu(true);
    QList<QAction *> acts = w->MenuTemplates->actions();
    // The separator at index 4 closes the fixed entries; the list starts right after it.
    ASSERT_TRUE(acts[4]->isSeparator());
    // Worked layout: top-level ELF and Old as 1 and 2, then the "Images" group as 3, then a
    // separator. "Old" is listed but not visible.
    EXPECT_EQ(Captions(acts.mid(5, 4)), QStringList({"&1 ELF", "&2 Old", "&3 Images", "--"}));
    EXPECT_FALSE(acts[6]->isVisible());
    EXPECT_EQ(acts[5]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+E")));
    // The group's entries are numbered from 1 inside the submenu.
    EXPECT_EQ(Captions(acts[7]->menu<QMenu *>()->actions()), QStringList({"&1 BMP", "&2 PNG"}));

    // While a template runs, Stop stands at 4 and the list moves down one.
    w->SetRunningProgram(2);
    w->UpdateTemplateMenu(true);
    DropDeleted();
    acts = w->MenuTemplates->actions();
    EXPECT_EQ(acts[4], w->ActionDebugStop);
    EXPECT_EQ(Captions(acts.mid(5, 5)), QStringList({"--", "&1 ELF", "&2 Old", "&3 Images", "--"}));
    // Running is reset and the menu updated, so later tests find Stop gone.
    w->SetRunningProgram(0);
    w->UpdateTemplateMenu(false);
}

} // namespace

// View > Syntax Tree shows the page's tree in the Output panel under the
// syntax's name, and leaves no dump file behind.
TEST_F(MenuLists, SyntaxTreeShowsInTheOutputPanel)
{
    // Skips the test when the grammar library was not built.
    if (!QFileInfo::exists(CGrammar()))
        GTEST_SKIP() << "grammar library cpp was not built (package absent)";
    // "int a;\n" is 7 bytes, so the root node spans [0 7].
    TFormEdit *page = OpenParsedC("int a;\n");
    ASSERT_TRUE(page);
    w->UpdateMenus(false);
    ASSERT_TRUE(w->ActionViewSyntaxTree->isEnabled());
    // The dump files already in the temp folder are noted first, so only new ones would count
    // against the check below.
    const QStringList dumpsBefore =
        QDir::temp().entryList({QStringLiteral("orvo-syntax-tree-*")}, QDir::Files);
    w->ActionViewSyntaxTree->trigger();
    const QString text = w->OutputPanel()->GetText();
    // The panel starts with "Syntax Tree C", the syntax's name, and then the tree.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Syntax Tree C\n(translation_unit [0 7]")))
        << text.toStdString();
    // Same list of dump files as before: none was left behind.
    EXPECT_EQ(QDir::temp().entryList({QStringLiteral("orvo-syntax-tree-*")}, QDir::Files),
              dumpsBefore);
}

// With a selection, View > Syntax Tree shows only the nodes over the
// selected bytes.
TEST_F(MenuLists, SyntaxTreeOfASelectionStopsAtItsEnd)
{
    if (!QFileInfo::exists(CGrammar()))
        GTEST_SKIP() << "grammar library cpp was not built (package absent)";
    // Three lines of 7 bytes each, so the declarations sit at [0 6], [7 13] and [14 20].
    TFormEdit *page = OpenParsedC("int a;\nint b;\nint c;\n");
    ASSERT_TRUE(page);
    // Start 7 with 6 bytes, so the selection ends at 13.
    page->SetSelection(7, 6, 0); // "int b;"
    w->UpdateMenus(false);
    ASSERT_TRUE(w->ActionViewSyntaxTree->isEnabled());
    w->ActionViewSyntaxTree->trigger();
    const QString text = w->OutputPanel()->GetText();
    // Only the declaration over the selection is shown. The first and third declarations are left
    // out.
    EXPECT_TRUE(text.contains(QStringLiteral("(declaration [7 13]"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("[0 6]"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("[14 20]"))) << text.toStdString();
}
