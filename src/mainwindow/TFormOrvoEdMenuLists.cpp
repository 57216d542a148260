// Generated menu entries: the routine that fills a run of entries from a
// list of texts, the Window list, recent files and projects, toolbars, tools
// and the View-menu lists (character sets, new files, Edit As, highlights,
// syntaxes and themes).
#include "mainwindow/TFormOrvoEd.h"

#include "base/containers/RListInt.h"
#include "base/containers/RStringList.h"
#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/RTemplateEntry.h"
#include "config/records/RCharSetRecord.h"
#include "config/records/RExternalProgram.h"
#include "config/records/RHighlight.h"
#include "config/records/RSyntax.h"
#include "config/records/RToolBarInfo.h"
#include "document/RCharSet.h"
#include "mainwindow/RActionState.h"
#include "mainwindow/customize/RExternalRun.h"
#include "mainwindow/customize/RShortcuts.h"
#include "page/TFormEdit.h"
#include "syntax/RTheme.h"
#include "ui/RWidgetText.h"

#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QMenu>

namespace {

// Marks the group submenus a fill makes, so a later fill knows it may
// delete them.
const char *const kGroupMenuProperty = "orvoGeneratedGroup";

// A null menu, or one that FillMenuEntries never tagged, gives false, because an unset property
// converts to false. Only tagged submenus may be deleted by a later fill.
bool IsGeneratedGroupMenu(const QMenu *menu)
{
    return menu && menu->property(kGroupMenuProperty).toBool();
}

// Takes an action out of a menu and frees what the fills made: the action
// itself, or the group submenu it carries. Deletion is deferred because a
// fill may run inside the triggered signal of the very entry it drops.
void DropMenuEntry(QMenu *menu, QAction *action, QObject *generatedParent)
{
    // The entry leaves the menu first, so it is gone from the menu even when nothing is deleted
    // below.
    menu->removeAction(action);
    // A submenu's carrier action belongs to that submenu in Qt, so its lifetime follows the
    // submenu. A submenu without the tag is only taken out of this menu and stays alive.
    if (QMenu *sub = action->menu<QMenu *>()) {
        if (IsGeneratedGroupMenu(sub))
            sub->deleteLater();
        // Returning here keeps the parent test below from applying to a carrier.
        return;
    }
    // Only actions parented to the fills' owner object are freed. Fixed actions that sat in the
    // run are merely removed and can be inserted again later.
    if (action->parent() == generatedParent)
        action->deleteLater();
}

// The entries of a run: from start up to the next separator (or the end).
QList<QAction *> RunOf(QMenu *menu, int start)
{
    // Start the list at start, clamped to 0 if negative. Given [A, B, separator, C], start 0
    // yields [A, B] and start 3 yields [C]. A start that lands on a separator or past the end
    // yields an empty list.
    QList<QAction *> run;
    const QList<QAction *> all = menu->actions();
    for (int i = qMax(0, start); i < all.size() && !all[i]->isSeparator(); ++i)
        run << all[i];
    return run;
}

// A null page gives a null set, and then no character-set entry gets a check.
RCharSet *PageCharSet(const TFormEdit *page)
{
    if (!page)
        return nullptr;
    // A set held directly by the page wins over its index.
    if (page->charSet)
        return page->charSet;
    // A negative index means no set, so the result is null.
    return page->charSetIndex >= 0 ? GetCharSet(page->charSetIndex, true) : nullptr;
}

QWidget *ToolbarWidget(const RToolBarInfo *info)
{
    // A missing info or toolbar gives null, and so does a toolbar object that is not a widget.
    return info ? qobject_cast<QWidget *>(info->toolbar) : nullptr;
}

bool IsToolbarShown(const RToolBarInfo *info)
{
    // A missing or hidden toolbar counts as not shown, so its entry is left unchecked.
    const QWidget *bar = ToolbarWidget(info);
    return bar && bar->isVisible();
}

} // namespace

// ---- The fill routine

QObject *TFormOrvoEd::GeneratedEntryOwner()
{
    // The owner is created once, as a child of the window. Every action the fills make is parented
    // to it, which lets DropMenuEntry and the Window menu tell generated entries from fixed ones,
    // and all of them go with the window.
    if (!m_generatedEntries) {
        m_generatedEntries = new QObject(this);
        m_generatedEntries->setObjectName(QStringLiteral("GeneratedMenuEntries"));
    }
    return m_generatedEntries;
}

void TFormOrvoEd::LookupMenuShortcuts(const RStringList &texts, RList &list, int kind)
{
    // Clearing first keeps entry i of the list lined up with text i, even when a caller reuses the
    // same list.
    list.Clear();
    // One pass over the shortcut list instead of one per text: lists of a
    // few hundred entries are common.
    QHash<QString, RShortcutRecord *> byName;
    // The walk runs backwards and each insert overwrites the last. The record with the lowest
    // index for a command is therefore the one kept, and only records of the given kind count.
    if (gConfig)
        for (int i = gConfig->Shortcuts.GetCount() - 1; i >= 0; --i) {
            auto *s = gConfig->Shortcuts.At<RShortcutRecord>(i);
            if (s && s->kind == kind)
                byName.insert(s->command, s); // the first in list order wins
        }
    // A text with no record appends null, so the list always has exactly as many entries as texts.
    for (int i = 0; i < texts.GetCount(); ++i)
        list.Append(byName.value(texts.Get(i), nullptr));
}

void TFormOrvoEd::SetMenuActionPresent(QMenu *menu, int index, QAction *action, bool present)
{
    // index must name an existing entry. An out-of-range index does nothing, so this cannot append
    // at the end.
    if (!menu || !action)
        return;
    const QList<QAction *> entries = menu->actions();
    if (index < 0 || index >= entries.size())
        return;
    // When present, the action is inserted before the entry now at index, so it ends up at that
    // index. It is left alone if it is already there.
    if (present) {
        if (entries[index] != action)
            menu->insertAction(entries[index], action);
    } else if (entries[index] == action) {
        menu->removeAction(action);
    }
}

void TFormOrvoEd::FillMenuEntries(QMenu *menu, int start, const RStringList &texts, EntrySlot slot,
                                  int count, RList *shortcuts, bool numbered, RListInt *flags,
                                  bool checkable, const char *icon, RStringList *groups,
                                  bool escape)
{
    // Without a menu the fill does nothing.
    if (!menu)
        return;
    // count is clamped to the texts: 12 asked with 5 texts gives 5, and a negative count gives 0,
    // which empties the run.
    count = qBound(0, count, texts.GetCount());
    QObject *owner = GeneratedEntryOwner();
    // The icon is built once from the resource path and shared by every entry of this fill.
    const QIcon entryIcon = icon ? QIcon(QString::fromUtf8(icon)) : QIcon();
    start = qMax(0, start);

    // Group submenus are made afresh by every fill; the old ones go
    // first. Ours go whatever the groups of this fill, so a carrier of an
    // earlier fill is never reused as a plain entry.
    QList<QAction *> acts = menu->actions();
    // This first pass drops submenu carriers from the run. If this fill has groups and entries,
    // every submenu goes; otherwise only tagged ones go. acts is kept in step with the menu, so
    // the positions used below match the menu.
    for (int i = start; i < acts.size() && !acts[i]->isSeparator();) {
        QMenu *sub = acts[i]->menu<QMenu *>();
        if (sub && ((groups && count > 0) || IsGeneratedGroupMenu(sub))) {
            DropMenuEntry(menu, acts[i], owner);
            acts.removeAt(i);
        } else {
            ++i;
        }
    }

    // n counts the plain entries numbered so far. p is the position in acts of the next plain
    // entry, so existing actions are reused in place from start onwards.
    QList<QMenu *> newGroups;
    QHash<QString, QMenu *> groupByTitle;
    int n = 0;
    int p = start;
    for (int i = 0; i < count; ++i) {
        const QString &text = texts.Get(i);
        QMenu *group = nullptr;
        // An entry goes into a group only when the groups list has a non-empty title at i. Entries
        // sharing a title share one submenu through groupByTitle.
        if (groups && i < groups->GetCount() && !groups->Get(i).isEmpty()) {
            const QString &title = groups->Get(i);
            group = groupByTitle.value(title, nullptr);
            if (!group) {
                // Owned by the menu it goes into, so the last fill's groups
                // go with the window.
                group = new QMenu(title, menu);
                // The tag marks this submenu as the fills' own, so the next fill deletes it.
                group->setProperty(kGroupMenuProperty, true);
                groupByTitle.insert(title, group);
                newGroups << group;
            }
        }
        // escape changes only the caption. The tool tip keeps the raw text, which SenderEntryText
        // reads back.
        QString caption = escape ? EscapeAmpersands(text) : text;
        // Plain entries are numbered across the run by n, and grouped entries by their place in
        // their own submenu. Numbers 1 to 9 get an "&N " mnemonic, while 10 and higher get three
        // spaces: the 11th plain entry reads "   name".
        if (numbered) {
            int number;
            if (group) {
                // Counted before the add, so the first entry of a group is 1.
                number = group->actions().size() + 1;
            } else {
                number = n + 1;
                ++n;
            }
            caption = (number <= 9 ? QStringLiteral("&%1 ").arg(number) : QStringLiteral("   ")) +
                      caption;
        }
        QAction *action;
        bool fresh = false;
        // Group entries are always new and are owned by their submenu, so they are freed with it.
        if (group) {
            action = new QAction(group);
            group->addAction(action);
            fresh = true;
        } else if (p < acts.size() && !acts[p]->isSeparator()) {
            action = acts[p];
            ++p;
        } else {
            // A new action goes before the entry now at p, or at the end when p is past the last
            // entry. It is also put into acts so the positions stay in step.
            action = new QAction(owner);
            menu->insertAction(p < acts.size() ? acts[p] : nullptr, action);
            acts.insert(p, action);
            ++p;
            fresh = true;
        }
        // Text and tool tip are set only when they differ, so refilling with the same list leaves
        // reused entries as they were.
        if (action->text() != caption)
            action->setText(caption);
        if (action->toolTip() != text)
            action->setToolTip(text);
        action->setCheckable(checkable);
        // An application-wide context lets the entry's shortcut fire from any window of the
        // program, not just the one holding the menu.
        action->setShortcutContext(Qt::ApplicationShortcut);
        // A reused entry loses every connection to this window from its last fill before it is
        // connected again. Otherwise one trigger would call the old slot as well as the new one,
        // or the same slot twice.
        if (!fresh)
            QObject::disconnect(action, nullptr, this, nullptr);
        // Without an icon, a reused entry keeps whatever icon it had before.
        if (icon)
            action->setIcon(entryIcon);
        // A null slot leaves the entry unconnected.
        if (slot)
            QObject::connect(action, &QAction::triggered, this, slot);
        // Entry i gets shortcut record i, or null when the shortcut list is shorter.
        if (shortcuts)
            ApplyShortcuts(i < shortcuts->GetCount() ? shortcuts->At<RShortcutRecord>(i) : nullptr,
                           action);
        // With flags, an entry shows only for a non-zero flag. An entry past the end of the flags
        // list is hidden.
        if (flags)
            action->setVisible(i < flags->GetCount() && flags->Items[i] != 0);
    }

    // What is left of the earlier fill.
    while (p < acts.size() && !acts[p]->isSeparator()) {
        // Leftovers run up to the next separator. An earlier fill of 6 plain entries refilled with
        // 4 loses the last 2 here.
        DropMenuEntry(menu, acts[p], owner);
        acts.removeAt(p);
    }

    // The group submenus, numbered after the plain entries.
    QAction *before = p < acts.size() ? acts[p] : nullptr;
    // The group carriers are inserted before the separator after the run, or at the end. With 3
    // plain entries and 2 groups they read "&4 " and "&5 "; n + j <= 8 is the same test as number
    // <= 9.
    for (int j = 0; j < newGroups.size(); ++j) {
        QMenu *group = newGroups[j];
        const int number = n + j + 1;
        QAction *carrier = group->menuAction();
        carrier->setText((n + j <= 8 ? QStringLiteral("&%1 ").arg(number) : QStringLiteral("   ")) +
                         group->title());
        menu->insertAction(before, carrier);
    }
}

// ---- Templates and Scripts run menus

void TFormOrvoEd::FillRunMenuEntries(bool scripts)
{
    // The Scripts menu or the Templates menu, depending on the flag.
    QMenu *menu = scripts ? MenuScripts : MenuTemplates;
    RStringList names, categories;
    RListInt visible;
    if (gConfig) {
        // Names, categories and visibility are built as parallel lists from the chosen settings
        // list, so index i means the same record in each.
        const RList &list = scripts ? gConfig->Scripts : gConfig->Templates;
        for (int i = 0; i < list.GetCount(); ++i) {
            if (scripts) {
                auto *e = list.At<RScriptRecord>(i);
                names.Append(e->name);
                categories.Append(e->category);
                visible.Append(e->visible);
            } else {
                auto *e = list.At<RTemplateEntry>(i);
                names.Append(e->name);
                categories.Append(e->category);
                visible.Append(e->visible);
            }
        }
    }
    RList keys;
    // The keys line up with names, so entry i gets the shortcut of record i.
    LookupMenuShortcuts(names, keys, scripts ? R_SHORTCUT_SCRIPT : R_SHORTCUT_TEMPLATE);
    // The list starts after the second separator's place; one further while
    // the Stop action stands at 4.
    const QList<QAction *> entries = menu->actions();
    // When the Stop action does not stand at position 4, the list starts at 5 instead of 6.
    const int start = entries.size() > 4 && entries[4] == ActionDebugStop ? 6 : 5;
    // The visible flags hide entries without dropping them, so their positions stay aligned with
    // the shortcuts. Each non-empty category becomes a numbered submenu after the plain entries.
    FillMenuEntries(menu, start, names,
                    scripts ? &TFormOrvoEd::On_ActionMenuScript_triggered
                            : &TFormOrvoEd::On_ActionMenuTemplate_triggered,
                    names.GetCount(), &keys, true, &visible, false, nullptr, &categories, false);
}

// ---- Window menu

void TFormOrvoEd::on_MenuWindow_aboutToShow()
{
    // The entries of the earlier fill go.
    QList<QAction *> acts = MenuWindow->actions();
    // Both fixed actions must be in the menu; if either is missing, nothing changes, not even
    // m_windowEntries.
    const int reset = acts.indexOf(ActionWindowsResetDocks);
    const int more = acts.indexOf(ActionWindowsMoreWindows);
    if (reset < 0 || more < 0)
        return;
    // The entry right after ActionWindowsResetDocks is kept. Everything from the next one up to
    // ActionWindowsMoreWindows goes, and only actions owned by GeneratedEntryOwner are freed.
    for (int i = reset + 2; i < more; ++i) {
        MenuWindow->removeAction(acts[i]);
        if (acts[i]->parent() == GeneratedEntryOwner())
            acts[i]->deleteLater();
    }
    // Cleared so WindowMenuEntryPage never answers for an entry that was removed.
    m_windowEntries.clear();
    // Most recently made current first; the entry keeps its page, so two
    // pages of the same title are never mixed up.
    const QFont font = MenuWindow->font();
    // The walk follows nextRecent from m_recentHead and stops after 9 pages, so each entry gets a
    // one-digit mnemonic.
    int k = 0;
    for (TFormEdit *page = m_recentHead; page && k < 9; page = page->nextRecent) {
        ++k;
        const QString title = page->GetTitle();
        auto *action = new QAction(GeneratedEntryOwner());
        // The title is shortened by ElidePath against the menu's font and then escaped. The tool
        // tip keeps the full title.
        action->setText(QStringLiteral("&%1 ").arg(k) +
                        EscapeAmpersands(ElidePath(title, font, -1, 80)));
        action->setToolTip(title);
        action->setCheckable(true);
        // Only the current editor's entry is checked.
        action->setChecked(page == gCurrentEditor);
        // Each entry goes just before ActionWindowsMoreWindows, so the entries keep the walk's
        // order.
        MenuWindow->insertAction(ActionWindowsMoreWindows, action);
        // The pair ties the action to its page, which WindowMenuEntryPage reads back.
        m_windowEntries.emplace_back(action, page);
    }
}

TFormEdit *TFormOrvoEd::WindowMenuEntryPage(QAction *entry) const
{
    // A linear search; an action not made by the last fill gives null.
    for (const auto &e : m_windowEntries)
        if (e.first == entry)
            return e.second;
    return nullptr;
}

void TFormOrvoEd::on_MenuWindow_triggered(QAction *action)
{
    // The menu's triggered signal fires for its fixed entries as well.
    if (!action)
        return;
    const QString text = action->text();
    // Only numbered captions go on. In "&3 name" the digit is at index 1, so either of the first
    // two characters may hold it.
    const bool numbered = (text.size() > 0 && text[0].isDigit()) ||
                          (text.size() > 1 && text[1].isDigit());
    if (!numbered)
        return;
    // The page comes from the entry, not from its caption.
    TFormEdit *page = WindowMenuEntryPage(action);
    // The page may have closed while the menu was open.
    if (page && gEditorList && gEditorList->IndexOf(page) >= 0)
        SetCurrentFile(page, false);
}

// ---- Recent files and projects

void TFormOrvoEd::on_MenuOpenRecent_aboutToShow()
{
    // Without settings the menu is left as it is.
    if (!gConfig)
        return;
    const RHistoryList &recent = gConfig->RecentFiles;
    // The count is bounded by HistorySize: 20 files with HistorySize 10 show 10, and a negative
    // HistorySize shows none.
    const int count = qMax(0, qMin(gConfig->HistorySize, recent.GetCount()));
    // The fill starts at 1, so the entry at 0 is untouched. Escaping keeps an "&" in a path
    // visible.
    FillMenuEntries(MenuOpenRecent, 1, recent.Entries, &TFormOrvoEd::On_ActionOpenRecent_triggered,
                    count, nullptr, true, nullptr, false, nullptr, nullptr, true);
    // The placeholder shows only when the list itself is empty.
    ActionOpenRecentNone->setVisible(recent.GetCount() == 0);
}

void TFormOrvoEd::on_MenuOpenRecentProjects_aboutToShow()
{
    if (!gConfig)
        return;
    // Same bounds and escaping as the recent files, over the project list.
    const RHistoryList &recent = gConfig->RecentProjects;
    const int count = qMax(0, qMin(gConfig->HistorySize, recent.GetCount()));
    FillMenuEntries(MenuOpenRecentProjects, 1, recent.Entries,
                    &TFormOrvoEd::On_ActionOpenRecentProject_triggered, count, nullptr, true,
                    nullptr, false, nullptr, nullptr, true);
    // The placeholder shows only when the project list is empty.
    ActionOpenRecentProjectNone->setVisible(recent.GetCount() == 0);
}

QString TFormOrvoEd::SenderEntryText() const
{
    // Entries carry their unnumbered, unescaped text as the tool tip.
    auto *action = qobject_cast<QAction *>(sender());
    // When the call does not come from an action, the result is empty and the callers below do
    // nothing.
    return action ? action->toolTip() : QString();
}

void TFormOrvoEd::On_ActionOpenRecent_triggered(bool)
{
    // The tool tip holds the path as stored, so numbering and escaping never reach OpenFile.
    QString name = SenderEntryText();
    if (!name.isEmpty())
        OpenFile(true, name);
}

void TFormOrvoEd::On_ActionOpenRecentProject_triggered(bool)
{
    // An empty name opens nothing.
    const QString name = SenderEntryText();
    if (!name.isEmpty())
        OpenProjectOrWorkspace(name);
}

// ---- Toolbars and Tools

void TFormOrvoEd::on_MenuToolBars_aboutToShow()
{
    // Opening the menu only refreshes the checks; the entries are rebuilt only when a caller asks.
    UpdateToolbarMenu(false);
}

void TFormOrvoEd::UpdateToolbarMenu(bool rebuild)
{
    // Without settings, neither the entries nor the checks change.
    if (!gConfig)
        return;
    const RList &bars = gConfig->Toolbars;
    // The run starts at 0 and its entries are checkable, one per toolbar in settings order.
    if (rebuild) {
        RStringList names;
        for (int i = 0; i < bars.GetCount(); ++i)
            names.Append(bars.At<RToolBarInfo>(i)->name);
        FillMenuEntries(MenuToolBars, 0, names, &TFormOrvoEd::On_ActionViewMenuToolBar_triggered,
                        names.GetCount(), nullptr, false, nullptr, true, nullptr, nullptr, false);
    }
    // Checks follow which toolbars show.
    const QList<QAction *> acts = MenuToolBars->actions();
    // Checks go by position: action i stands for toolbar i. They are skipped while the menu holds
    // fewer actions than there are toolbars, for instance before the first rebuild.
    if (bars.GetCount() > 0 && acts.size() >= bars.GetCount())
        for (int i = 0; i < bars.GetCount(); ++i)
            SetActionChecked(acts[i], IsToolbarShown(bars.At<RToolBarInfo>(i)));
}


void TFormOrvoEd::UpdateToolsMenu(bool rebuild)
{
    TFormEdit *page = gCurrentEditor;
    // Every tool below depends on having a current page.
    const bool P = page != nullptr;
    EnableActions({ActionToolsHistogram, ActionToolsCheckSum, ActionToolsOperations,
                   ActionToolsConvert, ActionToolsDisasm},
                  P);
    MenuOperations->setEnabled(P);
    EnableActions({ActionToolsOperationAssign,         ActionToolsOperationAdd,
                   ActionToolsOperationSubtract,       ActionToolsOperationMultiply,
                   ActionToolsOperationDivide,         ActionToolsOperationNegate,
                   ActionToolsOperationModulus,        ActionToolsOperationMinimum,
                   ActionToolsOperationMaximum,        ActionToolsOperationSwap,
                   ActionToolsOperationAnd,            ActionToolsOperationOr,
                   ActionToolsOperationXor,            ActionToolsOperationInvert,
                   ActionToolsOperationShiftLeft,      ActionToolsOperationShiftRight,
                   ActionToolsOperationBlockShiftLeft, ActionToolsOperationBlockShiftRight,
                   ActionToolsOperationRotateLeft,     ActionToolsOperationRotateRight},
                  P);
    // P is tested first, so page is dereferenced only when it exists.
    ActionToolsSort->setEnabled(P && !page->IsSortRunning());
    // Checked only while the converter window exists and is visible.
    SetActionChecked(ActionToolsBaseConverter,
                     baseConverterWindow && baseConverterWindow->isVisible());
    // Only visible tools are listed. Starting at 9 leaves the first nine entries as they are, and
    // the run stops at the next separator.
    if (rebuild && gConfig) {
        RStringList names;
        for (int i = 0; i < gConfig->ExternalTools.GetCount(); ++i) {
            auto *tool = gConfig->ExternalTools.At<RExternalProgram>(i);
            if (tool->visible)
                names.Append(tool->name);
        }
        RList keys;
        LookupMenuShortcuts(names, keys, R_SHORTCUT_EXTERNAL);
        FillMenuEntries(MenuTools, 9, names, &TFormOrvoEd::On_ActionViewMenuExternal_triggered,
                        names.GetCount(), &keys, false, nullptr, false, nullptr, nullptr, false);
    }
}


// ---- Character sets

void TFormOrvoEd::UpdateCharSetMenu(bool rebuild, QMenu *menu, int start)
{
    // A null menu means MenuCharacterSet. start lets a caller fill another menu at another place.
    if (!menu)
        menu = MenuCharacterSet;
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = page ? page->fileInterface : nullptr;
    // The menu is usable only when the current page has a file interface.
    menu->setEnabled(fi != nullptr);
    if (rebuild && gConfig) {
        const RList &sets = gConfig->CharSets;
        const EntrySlot slot = &TFormOrvoEd::On_ActionViewMenuCharSet_triggered;
        // A set may appear both on top and in its kind's submenu. A kind outside 0 to 2 shows only
        // if it is kept on top.
        RStringList top, kinds[3];
        for (int i = 0; i < sets.GetCount(); ++i) {
            auto *set = sets.At<RCharSetRecord>(i);
            if (set->keepOnTop)
                top.Append(set->name);
            if (set->kind >= 0 && set->kind <= 2)
                kinds[set->kind].Append(set->name);
        }
        // The kept-on-top sets fill the run at start.
        FillMenuEntries(menu, start, top, slot, top.GetCount(), nullptr, false, nullptr, true,
                        nullptr, nullptr, false);
        RStringList recent;
        if (gConfig->CharSetsRecent)
            for (const QString &name : gConfig->GetRecentCharSetNames(false, 4, false))
                recent.Append(name);
        // Because the first fill drops its leftovers, the top run now has exactly top.GetCount()
        // entries. The recent run begins one place after it: with start 2 and 3 top sets it begins
        // at 6.
        FillMenuEntries(menu, start + top.GetCount() + 1, recent, slot, recent.GetCount(),
                        nullptr, false, nullptr, true, nullptr, nullptr, false);
        QMenu *const groups[3] = {MenuCharSetStandard, MenuCharSetInternational,
                                  MenuCharSetCustom};
        // Each kind fills its own submenu from 0, with that kind's shortcuts.
        for (int k = 0; k < 3; ++k) {
            RList keys;
            LookupMenuShortcuts(kinds[k], keys, R_SHORTCUT_CHARSET);
            FillMenuEntries(groups[k], 0, kinds[k], slot, kinds[k].GetCount(), &keys, false,
                            nullptr, true, nullptr, nullptr, false);
        }
    }
    // By the set's menu text, exactly.
    const RCharSet *set = PageCharSet(page);
    const auto tick = [set](QAction *a) {
        // Only checkable entries change, so fixed plain actions keep their state.
        if (a->isCheckable())
            SetActionChecked(a, set && a->text() == set->name);
    };
    const QList<QAction *> acts = menu->actions();
    for (QAction *a : acts) {
        // The top level and one level of submenus are ticked.
        if (QMenu *sub = a->menu<QMenu *>()) {
            const QList<QAction *> subActs = sub->actions();
            for (QAction *s : subActs)
                tick(s);
        } else {
            tick(a);
        }
    }
    // Without an interface, the default entry is disabled and its text drops the interface part.
    ActionViewCharSetDefault->setEnabled(fi != nullptr);
    SetActionChecked(ActionViewCharSetDefault, page && page->charSetFollowsInterface);
    // With an interface named Text, the entry reads "Use &Default Char Set for 'Text'".
    SetActionText(ActionViewCharSetDefault,
                  QStringLiteral("Use &Default") +
                      (fi ? QStringLiteral(" Char Set for '%1'").arg(fi->name) : QString()));
}


// ---- New files and Edit As

void TFormOrvoEd::UpdateNewAndInterfaceMenus(bool rebuild)
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = page ? page->fileInterface : nullptr;
    // Without an interface the Edit As menu and its fixed actions are disabled.
    MenuInterfaces->setEnabled(fi != nullptr);
    EnableActions({ActionViewInterfacesCustom, ActionViewInterfacesEdit,
                   ActionViewInterfacesToggleHex},
                  fi != nullptr);
    SetActionChecked(ActionViewInterfacesToggleHex, fi && fi->IsHexMode());
    // Run from 0 of MenuInterfaces, rebuilt only when asked, then re-checked.
    UpdateInterfaceList(rebuild, MenuInterfaces, 0);
    // The New list is rebuilt only when the settings and m_newMenu both exist.
    if (rebuild && gConfig && m_newMenu) {
        RStringList names;
        for (int i = 0; i < gConfig->NewFileTypes.GetCount(); ++i)
            names.Append(gConfig->NewFileTypes.At<RNewFileType>(i)->name);
        RList keys;
        LookupMenuShortcuts(names, keys, R_SHORTCUT_NEWFILE);
        // m_newMenu is filled first, each entry with the new-document icon.
        FillMenuEntries(m_newMenu, 0, names, &TFormOrvoEd::On_ActionViewMenuNew_triggered,
                        names.GetCount(), &keys, false, nullptr, false,
                        ":/Icons/resources/new_document_20.png", nullptr, false);
        // MenuFileNew is emptied from the end; removing does not free the actions.
        const QList<QAction *> old = MenuFileNew->actions();
        for (int i = old.size() - 1; i >= 0; --i)
            MenuFileNew->removeAction(old[i]);
        const QList<QAction *> entries = m_newMenu->actions();
        // MenuFileNew then shows the same action objects as m_newMenu, separators left out, so one
        // trigger serves both menus.
        for (QAction *a : entries)
            if (!a->isSeparator())
                MenuFileNew->addAction(a);
    }
}

void TFormOrvoEd::UpdateInterfaceList(bool rebuild, QMenu *menu, int start)
{
    // Without a menu there is nothing to fill or check.
    if (!menu)
        return;
    RFileInterface *fi = gCurrentEditor ? gCurrentEditor->fileInterface : nullptr;
    if (rebuild && gConfig) {
        RStringList names;
        for (int i = 0; i < gConfig->FileInterfaces.GetCount(); ++i) {
            auto *f = gConfig->FileInterfaces.At<RFileInterface>(i);
            // Only visible interfaces are listed.
            if (f->visible)
                names.Append(f->name);
        }
        RList keys;
        LookupMenuShortcuts(names, keys, R_SHORTCUT_INTERFACE);
        FillMenuEntries(menu, start, names, &TFormOrvoEd::On_ActionViewMenuInterface_triggered,
                        names.GetCount(), &keys, false, nullptr, true, nullptr, nullptr, false);
    }
    // The current interface is checked.
    const QList<QAction *> run = RunOf(menu, start);
    for (QAction *a : run) {
        a->setEnabled(fi != nullptr);
        // Compared by exact caption: the fill did not escape, so a caption equals its interface's
        // name.
        SetActionChecked(a, fi && a->text() == fi->name);
    }
}



// ---- Highlight rules

void TFormOrvoEd::UpdateHighlightMenu(bool rebuild)
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = page ? page->fileInterface : nullptr;
    const bool I = fi != nullptr;
    MenuHighlight->setEnabled(I);
    EnableActions({ActionViewHighlight, ActionViewHighlightEdit, ActionViewHighlightAuto,
                   ActionViewHighlightMatchCase, ActionViewHighlightWholeWord,
                   ActionViewSyntaxLines},
                  I);
    // Each check needs an interface; without one they all clear.
    SetActionChecked(ActionViewHighlightAuto, I && fi->highlightAuto);
    SetActionChecked(ActionViewHighlightMatchCase, I && fi->highlightMatchCase);
    SetActionChecked(ActionViewHighlightWholeWord, I && fi->highlightWholeWord);
    SetActionChecked(ActionViewSyntaxLines, I && fi->syntaxLines);
    // Without settings, the fixed actions above are updated but the run is not.
    if (!gConfig)
        return;
    // The shown rules, in order: entry i of the run stands for rule i.
    std::vector<const RHighlight *> shown;
    // shown follows the fill's order, so run entry i stands for shown[i].
    for (int i = 0; i < gConfig->Highlights.GetCount(); ++i) {
        auto *rule = gConfig->Highlights.At<RHighlight>(i);
        if (rule->visible)
            shown.push_back(rule);
    }
    if (rebuild) {
        RStringList names;
        for (const RHighlight *rule : shown)
            names.Append(rule->name);
        RList keys;
        LookupMenuShortcuts(names, keys, R_SHORTCUT_HIGHLIGHT);
        FillMenuEntries(MenuHighlight, 0, names, &TFormOrvoEd::On_ActionViewMenuHighlight_triggered,
                        names.GetCount(), &keys, false, nullptr, true, nullptr, nullptr, false);
    }
    const QList<QAction *> run = RunOf(MenuHighlight, 0);
    for (int i = 0; i < run.size(); ++i) {
        const RHighlight *rule = i < int(shown.size()) ? shown[size_t(i)] : nullptr;
        // A rule is on when the interface or the page lists its id. Entries past shown stay
        // unchecked.
        const bool on = I && rule &&
                        (fi->IndexOfHighlight(rule->id) >= 0 ||
                         page->IndexOfHighlightId(rule->id) >= 0);
        run[i]->setEnabled(I);
        SetActionChecked(run[i], on);
    }
}


// ---- Syntaxes

void TFormOrvoEd::UpdateSyntaxMenu(bool rebuild)
{
    TFormEdit *page = gCurrentEditor;
    RFileInterface *fi = page ? page->fileInterface : nullptr;
    const bool I = fi != nullptr;
    // Text means an interface that is not in hex mode.
    const bool text = I && !fi->IsHexMode();
    MenuViewSyntax->setEnabled(I);
    // In hex mode the Syntax submenu is hidden, while the None entry still follows I.
    MenuViewSyntax->menuAction()->setVisible(text);
    ActionViewSyntaxNone->setEnabled(I);
    EnableActions({ActionViewAutoIndent, ActionViewMatchBraces, ActionViewSyntaxTree,
                   ActionViewSyntaxRun},
                  text);
    SetActionChecked(ActionViewAutoIndent, text && fi->autoIndent);
    SetActionChecked(ActionViewMatchBraces, text && fi->matchBraces);

    const bool highlighting = gConfig && gConfig->SyntaxHighlightingEnabled;
    // Enabled syntaxes and the Syntax templates, in settings order: the
    // entries of the two submenus stand for them one by one.
    std::vector<const RSyntax *> syntaxes;
    std::vector<const RTemplateEntry *> templates;
    if (gConfig) {
        // Syntaxes are listed only while highlighting is on. The Syntax-category templates are
        // listed either way.
        if (highlighting)
            for (int i = 0; i < gConfig->Syntaxes.GetCount(); ++i) {
                auto *s = gConfig->Syntaxes.At<RSyntax>(i);
                if (s->Visible)
                    syntaxes.push_back(s);
            }
        for (int i = 0; i < gConfig->Templates.GetCount(); ++i) {
            auto *t = gConfig->Templates.At<RTemplateEntry>(i);
            if (t->visible && t->category == QLatin1String("Syntax"))
                templates.push_back(t);
        }
    }
    if (rebuild && gConfig) {
        const EntrySlot slot = &TFormOrvoEd::On_ActionViewMenuSyntax_triggered;
        RStringList recent;
        if (highlighting)
            for (const QString &name : gConfig->GetRecentSyntaxNames(true, 12))
                recent.Append(name);
        // The recent syntaxes fill MenuViewSyntax from 2, so the first two entries are left as
        // they are.
        FillMenuEntries(MenuViewSyntax, 2, recent, slot, recent.GetCount(), nullptr, false,
                        nullptr, true, nullptr, nullptr, false);
        RStringList all;
        for (const RSyntax *s : syntaxes)
            all.Append(s->MenuText);
        RList keys;
        LookupMenuShortcuts(all, keys, R_SHORTCUT_SYNTAX);
        FillMenuEntries(MenuViewSyntaxAll, 1, all, slot, all.GetCount(), &keys, false, nullptr,
                        true, nullptr, nullptr, false);
        // The placeholder shows only when highlighting is on and no syntax is visible.
        ActionViewSyntaxAllNone->setVisible(highlighting && syntaxes.empty());
        RStringList names;
        for (const RTemplateEntry *t : templates)
            names.Append(t->name);
        // The same keys list is reused; LookupMenuShortcuts clears it first.
        LookupMenuShortcuts(names, keys, R_SHORTCUT_TEMPLATE);
        FillMenuEntries(MenuViewSyntaxTemplates, 1, names,
                        &TFormOrvoEd::On_ActionMenuTemplate_triggered, names.GetCount(), &keys,
                        false, nullptr, true, nullptr, nullptr, false);
        ActionViewSyntaxTemplateNone->setVisible(templates.empty());
    }
    // Only a positive syntaxId counts as a syntax.
    const RSyntax *syntax = page && page->syntaxId > 0 ? page->syntax : nullptr;
    // The ampersands are stripped, so the current syntax compares with the recent captions as
    // plain text.
    const QString current = syntax ? StripAmpersands(syntax->MenuText) : QString();
    // A recent entry naming the current syntax is checked.
    bool matched = false;
    const QList<QAction *> recent = RunOf(MenuViewSyntax, 2);
    for (QAction *a : recent) {
        // Without a current syntax nothing here is checked.
        const bool on = !current.isEmpty() && a->text() == current;
        matched = matched || on;
        SetActionChecked(a, on);
    }
    // Otherwise the current syntax, or the template, gets an entry of its own.
    QString shown;
    if (matched) {
        ActionViewSyntaxCurrent->setVisible(false);
        shown = current;
    } else {
        // When no recent entry matches, a template takes the place: templateName "/x/CSV.bt" shows
        // "CSV (Template)", and completeBaseName keeps "a.b" from "a.b.bt".
        if (page && !page->templateName.isEmpty())
            shown = QFileInfo(page->templateName).completeBaseName() +
                    QStringLiteral(" (Template)");
        else
            shown = current;
        // The extra entry is hidden when there is nothing to show.
        ActionViewSyntaxCurrent->setVisible(!shown.isEmpty());
        if (!shown.isEmpty()) {
            SetActionText(ActionViewSyntaxCurrent, shown);
            SetActionChecked(ActionViewSyntaxCurrent, true);
        }
    }
    // None is checked exactly when neither a syntax nor a template is shown.
    SetActionChecked(ActionViewSyntaxNone, shown.isEmpty());
    const QList<QAction *> allRun = RunOf(MenuViewSyntaxAll, 1);
    for (int i = 0; i < allRun.size(); ++i) {
        const RSyntax *s = i < int(syntaxes.size()) ? syntaxes[size_t(i)] : nullptr;
        allRun[i]->setEnabled(I);
        // The entries match by Id in the same order as syntaxes, and only for a positive id.
        SetActionChecked(allRun[i], page && s && s->Id == page->syntaxId && page->syntaxId > 0);
    }
    // The template entries are checked only when the page has a template and no syntax.
    const bool byTemplate = page && !syntax && !page->templateName.isEmpty();
    const QList<QAction *> templateRun = RunOf(MenuViewSyntaxTemplates, 1);
    for (int i = 0; i < templateRun.size(); ++i) {
        const RTemplateEntry *t = i < int(templates.size()) ? templates[size_t(i)] : nullptr;
        templateRun[i]->setEnabled(I);
        SetActionChecked(templateRun[i],
                         byTemplate && t && t->GetExpandedFileName() == page->templateName);
    }
}


// ---- Themes

void TFormOrvoEd::UpdateThemeMenu(bool rebuild)
{
    const RTheme &theme = RTheme::Current();
    // The four built-in themes are checked by exact name.
    SetActionChecked(ActionViewThemeDark1, theme.name == QLatin1String("Vurevi Vir"));
    SetActionChecked(ActionViewThemeDark2, theme.name == QLatin1String("Starry Sky"));
    SetActionChecked(ActionViewThemeLight1, theme.name == QLatin1String("Bright Sky"));
    SetActionChecked(ActionViewThemeLight2, theme.name == QLatin1String("Morning Sky"));
    // Escaped: an older name holds an "&" that must show.
    if (rebuild) {
        RStringList names;
        for (const QString &name : theme.GetThemeNames(true, false, true, false))
            names.Append(name);
        FillMenuEntries(MenuViewThemeOlder, 0, names,
                        &TFormOrvoEd::On_ActionViewThemeOlder_triggered, names.GetCount(), nullptr,
                        false, nullptr, true, nullptr, nullptr, true);
    }
    // This list is compared with the entries by position, not by caption, so the escaping done at
    // fill time has no effect.
    const QStringList plain = theme.GetThemeNames(false, false, true, false);
    const QList<QAction *> acts = MenuViewThemeOlder->actions();
    for (int i = 0; i < acts.size(); ++i)
        SetActionChecked(acts[i], i < plain.size() && theme.name == plain[i]);
    // The custom entry shows only when a custom theme file is set.
    if (!theme.customFileName.isEmpty()) {
        const QString text = theme.GetCustomDisplayName();
        ActionViewThemeCustom->setVisible(true);
        // The name is the user's: an "&" in it shows instead of marking a key.
        SetActionText(ActionViewThemeCustom, EscapeAmpersands(text));
        // Checked only while the current theme carries the display name.
        SetActionChecked(ActionViewThemeCustom, theme.name == text);
    } else {
        ActionViewThemeCustom->setVisible(false);
    }
}

void TFormOrvoEd::On_ActionViewThemeOlder_triggered(bool)
{
    auto *action = qobject_cast<QAction *>(sender());
    // A call not made from one of these entries gives -1 and is ignored.
    const int index = action ? MenuViewThemeOlder->actions().indexOf(action) : -1;
    const QStringList plain = RTheme::Current().GetThemeNames(false, false, true, false);
    if (index < 0 || index >= plain.size())
        return;
    // The theme is switched only when it differs from the current one. The checks are refreshed
    // either way.
    if (RTheme::Current().name != plain[index])
        SwitchTheme(plain[index]);
    UpdateThemeMenu(false);
}
