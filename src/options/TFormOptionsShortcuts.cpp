// The Shortcuts page and the command trees it shares with the Toolbars and
// Menus pages: every command of the window and every list entry shown as a
// command, grouped by menu, with the keys of the working shortcut records.
#include "options/TFormOptions.h"

#include "base/text/RTextUtils.h"
#include "config/RConfig.h"
#include "config/RNewFileType.h"
#include "options/ROptionsHost.h"
#include "widgets/TFormAsk.h"

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QScrollBar>

namespace {

// The top-level group rows, in tree order. BuildActionTree adds the last one, "Editor", only when
// withEditor is set. AddMenuActions derives each group's action-name prefix from these words.
const char *const kShortcutGroups[13] = {"File",    "Edit",  "Select", "Find",    "View",
                                         "Format",  "Templates", "Scripts", "Debug",
                                         "Tools",   "Windows",   "Help",    "Editor"};

// Data roles kept on column 0 of each command row. They hold the record pointer (possibly null),
// the kind (-1 for window commands, a list kind otherwise), the shown key text, and an id. The id
// is the action name, or KindName(kind) followed by the entry name.
const int kShortcutRecordRole = Qt::UserRole;
const int kShortcutKindRole = Qt::UserRole + 1;
const int kShortcutTextRole = Qt::UserRole + 2;
const int kShortcutIdRole = Qt::WhatsThisRole;

// Returns null for a null row and for a row whose record role holds no pointer, such as a group
// row.
RShortcutRecord *ShortcutRecordOf(const QTreeWidgetItem *row)
{
    return row ? static_cast<RShortcutRecord *>(
                     row->data(0, kShortcutRecordRole).value<void *>())
               : nullptr;
}

// Sets boldness on both columns, touching only a font that differs.
void SetShortcutRowBold(QTreeWidgetItem *row, bool bold)
{
    for (int column = 0; column < 2; ++column) {
        QFont font = row->font(column);
        if (font.bold() != bold) {
            font.setBold(bold);
            row->setFont(column, font);
        }
    }
}

// The working records by kind and name, first of each, and the window's
// commands by name: built once per tree or check, so long lists stay linear.
struct RShortcutIndex
{
    // Keyed by (kind, command). Only the first record for each key is kept, so a lookup returns
    // the same record a front-to-back search of WorkHotkeys would.
    QHash<QPair<int, QString>, RShortcutRecord *> records;
    QHash<QString, QAction *> actions;

    void Build(const RList &hotkeys, const QList<QAction *> &commands)
    {
        records.clear();
        actions.clear();
        records.reserve(hotkeys.Count);
        for (int i = 0; i < hotkeys.Count; ++i) {
            RShortcutRecord *r = hotkeys.At<RShortcutRecord>(i);
            const QPair<int, QString> key(r->kind, r->command);
            if (!records.contains(key))
                records.insert(key, r);
        }
        actions.reserve(commands.size());
        // Only the first action with each object name is kept.
        for (QAction *a : commands)
            if (!actions.contains(a->objectName()))
                actions.insert(a->objectName(), a);
    }
    RShortcutRecord *Find(int kind, const QString &name) const
    {
        return records.value(QPair<int, QString>(kind, name), nullptr);
    }
};

// Every command or list entry that holds a key text, in the order the
// conflict search visits them: the window's commands, then list entries.
struct RShortcutHolder
{
    QAction *action = nullptr;
    RShortcutRecord *record = nullptr;
};

struct RShortcutKeyIndex
{
    // Maps each single key text to every holder using it, in the order BuildShortcutKeyIndex
    // appended them.
    QHash<QString, QList<RShortcutHolder>> byKey;
};

// A status tip that begins with '(' is appended to the shown keys after a space. For example, keys
// "Ctrl+S" with tip "(x)" show as "Ctrl+S (x)".
QString ShortcutStatusSuffix(const QAction *action)
{
    if (action && action->statusTip().startsWith(QLatin1Char('(')))
        return QLatin1Char(' ') + action->statusTip();
    return QString();
}

// Two commands clash only when their status tips are equal. A missing action on either side always
// counts as a clash.
bool ShortcutContextsMeet(const QAction *a, const QAction *b)
{
    return !a || !b || a->statusTip() == b->statusTip();
}

// Window commands are added first, with the key texts the host derives from each action and its
// kind -1 record. Records of list entries follow, leaving out reset ones. Kind -1 records are
// skipped in the second loop because their commands are already covered through the actions.
RShortcutKeyIndex BuildShortcutKeyIndex(TFormOptions *dialog, const RShortcutIndex &index,
                                        const QList<QAction *> &commands)
{
    ROptionsHost *host = GetOptionsHost();
    RShortcutKeyIndex keys;
    for (QAction *action : commands) {
        RShortcutHolder holder;
        holder.action = action;
        holder.record = index.Find(-1, action->objectName());
        for (const QString &text : host->ActionShortcutTexts(action, holder.record))
            keys.byKey[text].append(holder);
    }
    for (int i = 0; i < dialog->WorkHotkeys.Count; ++i) {
        RShortcutRecord *r = dialog->WorkHotkeys.At<RShortcutRecord>(i);
        if (r->resetMark || r->kind == -1)
            continue;
        for (const QString &text : host->SplitShortcutText(r->keys))
            keys.byKey[text].append(RShortcutHolder{nullptr, r});
    }
    return keys;
}

QString FindConflictIn(const RShortcutRecord *record, const RShortcutIndex &index,
                       const RShortcutKeyIndex &keys)
{
    // Returns "menu > name" for the first other holder that shares one of the record's keys and
    // its context. Keys are tried in the order the host splits them, so the first clashing key
    // wins.
    if (!record || record->keys.isEmpty() || record->resetMark)
        return QString();
    ROptionsHost *host = GetOptionsHost();
    const QAction *own = index.actions.value(record->command, nullptr);
    for (const QString &k : host->SplitShortcutText(record->keys)) {
        const auto found = keys.byKey.constFind(k);
        if (found == keys.byKey.constEnd())
            continue;
        for (const RShortcutHolder &h : *found) {
            if (h.action) {
                // A command never conflicts with its own action, even when the action's current
                // keys include the one being checked.
                if (h.action->objectName() == record->command)
                    continue;
                if (ShortcutContextsMeet(own, h.action))
                    return host->ActionMenuName(h.action) + QStringLiteral(" > ") +
                           StripAmpersands(h.action->text());
            } else if (h.record != record) {
                const QAction *other = index.actions.value(h.record->command, nullptr);
                if (ShortcutContextsMeet(own, other))
                    return host->HotkeyMenuName(h.record) + QStringLiteral(" > ") +
                           StripAmpersands(h.record->command);
            }
        }
    }
    return QString();
}

// An unknown key name reads as a key too; it is no shortcut all the same.
bool ShortcutTextParses(const QString &text)
{
    // An empty sequence, including one from empty or unparsable text, fails at once.
    const QKeySequence seq = QKeySequence::fromString(text, QKeySequence::NativeText);
    if (seq.isEmpty())
        return false;
    // Every key of a multi-key sequence must be known. For example, "Ctrl+Foo" yields a sequence,
    // but its key is Key_unknown.
    for (int i = 0; i < seq.count(); ++i)
        if (seq[i].key() == Qt::Key_unknown)
            return false;
    return true;
}

// Set while a tree is built: FindHotkey's linear walk becomes a lookup.
const RShortcutIndex *gShortcutBuildIndex = nullptr;

RShortcutRecord *ShortcutLookup(TFormOptions *dialog, int kind, const QString &name)
{
    // The global index is set only while BuildActionTree runs. At any other time this falls back
    // to FindHotkey's own search of the records.
    return gShortcutBuildIndex ? gShortcutBuildIndex->Find(kind, name)
                               : dialog->FindHotkey(kind, name);
}

} // namespace

QList<QAction *> TFormOptions::CommandActions() const
{
    // Actions whose status tip is exactly "1" are left out of every tree and every conflict check.
    QList<QAction *> kept;
    for (QAction *a : GetOptionsHost()->CommandActions())
        if (a->statusTip() != QLatin1String("1"))
            kept << a;
    return kept;
}

QString TFormOptions::NormalizeShortcutText(const QString &text)
{
    static const QChar command(0x2318), option(0x2325), shift(0x21E7), control(0x2303);
    // Text without any of the four modifier characters is returned as it is, so plain key text
    // skips the rebuild.
    if (!text.contains(command) && !text.contains(option) && !text.contains(shift) &&
        !text.contains(control))
        return text;
    QStringList out;
    for (const QString &piece : GetOptionsHost()->SplitShortcutText(text)) {
        QString mods;
        QString key;
        // The control character becomes Meta, command becomes Ctrl, option becomes Alt, and shift
        // becomes Shift. A '+' is dropped, and any other character joins the key. For example,
        // command, shift and 'S' give "Ctrl+Shift+S", which is parsed in portable form and shown
        // in native form.
        for (const QChar c : piece) {
            if (c == control)
                mods += QStringLiteral("Meta+");
            else if (c == command)
                mods += QStringLiteral("Ctrl+");
            else if (c == option)
                mods += QStringLiteral("Alt+");
            else if (c == shift)
                mods += QStringLiteral("Shift+");
            else if (c != QLatin1Char('+'))
                key += c;
        }
        const QKeySequence seq = QKeySequence::fromString(mods + key, QKeySequence::PortableText);
        // A piece that still does not parse is kept for the check to name.
        out << (seq.isEmpty() ? piece : seq.toString(QKeySequence::NativeText));
    }
    // Pieces are joined with ", ", the same separator the trees use between keys.
    return out.join(QStringLiteral(", "));
}

// ---- building a tree

void TFormOptions::BuildActionTree(QTreeWidget *tree, RActionTreeState &state, int withShortcuts,
                                   int withSeparators, int withEditor)
{
    // Guards against re-entry while the tree is being rebuilt.
    if (IsListUpdating())
        return;
    SetListUpdating(true);
    // Saves expansion, current item and scroll before clearing, so the rebuilt tree returns to the
    // same view.
    SaveActionTreeState(tree, state);
    tree->clear();
    RShortcutIndex index;
    const QList<QAction *> commands = CommandActions();
    // The index is built once per rebuild, so each row's record lookup is a hash lookup instead of
    // a walk through WorkHotkeys.
    index.Build(WorkHotkeys, commands);
    gShortcutBuildIndex = &index;
    // One row per menu; the Editor group only on the shortcuts page.
    const int groups = withEditor ? 13 : 12;
    for (int g = 0; g < groups; ++g) {
        auto *row = new QTreeWidgetItem(tree, QStringList{QString::fromLatin1(kShortcutGroups[g])});
        // Group rows cannot be dragged to a toolbar or menu.
        row->setFlags(row->flags() & ~Qt::ItemIsDragEnabled);
        AddMenuActions(QString::fromLatin1(kShortcutGroups[g]), row, withShortcuts);
    }
    gShortcutBuildIndex = nullptr;
    // Toolbars and menus can also take a separator or a submenu.
    if (withSeparators) {
        // Separator and Submenu rows carry only an id, with no kind or record.
        auto *separator = new QTreeWidgetItem(tree, QStringList{tr("Separator")});
        separator->setData(0, kShortcutIdRole, QStringLiteral("Separator"));
        separator->setIcon(0, QIcon(QStringLiteral(":/Icons/resources/empty_16.png")));
        auto *submenu = new QTreeWidgetItem(tree, QStringList{tr("Submenu")});
        submenu->setData(0, kShortcutIdRole, QStringLiteral("SubmenuUntitled"));
        submenu->setIcon(0, QIcon(QStringLiteral(":/Icons/resources/empty_16.png")));
    }
    SetListUpdating(false);
    // The flag is cleared first; RestoreActionTreeState sets it again around its own
    // setCurrentItem.
    RestoreActionTreeState(tree, state);
}

void TFormOptions::AddMenuActions(const QString &group, QTreeWidgetItem *groupRow,
                                  int withShortcuts)
{
    // Menu actions are named after their menu, with a few exceptions.
    QString word = group;
    // For example, group "Find" gives the prefix "ActionSearch".
    if (group == QLatin1String("Templates"))
        word = QStringLiteral("Template");
    else if (group == QLatin1String("Scripts"))
        word = QStringLiteral("Script");
    else if (group == QLatin1String("Find"))
        word = QStringLiteral("Search");
    const QString prefix = QStringLiteral("Action") + word;
    const QIcon empty(QStringLiteral(":/Icons/resources/empty_16.png"));
    for (QAction *action : CommandActions()) {
        const QString name = action->objectName();
        // The character after the prefix must be uppercase. So prefix "ActionEdit" skips a name
        // like "ActionEditor...", whose next letter is lowercase.
        if (name.size() <= prefix.size() || !name.startsWith(prefix) ||
            !name[prefix.size()].isUpper())
            continue;
        // Highlight, Edit As and new file type lists sit where their menus show them.
        if (name == QLatin1String("ActionViewHighlightEdit"))
            AddListItemsToTree(groupRow, 1, withShortcuts, QString());
        auto *row = new QTreeWidgetItem(groupRow);
        row->setText(0, StripAmpersands(action->text()));
        row->setIcon(0, action->icon().isNull() ? empty : action->icon());
        if (withShortcuts) {
            RShortcutRecord *record = ShortcutLookup(this, -1, name);
            QString text;
            if (record) {
                // A reset record shows its default keys. A command with no record shows the
                // action's own shortcuts.
                text = record->resetMark ? record->defaultKeys : record->keys;
            } else {
                QStringList keys;
                for (const QKeySequence &k : action->shortcuts())
                    keys << k.toString(QKeySequence::NativeText);
                text = keys.join(QStringLiteral(", "));
            }
            row->setData(0, kShortcutTextRole, text);
            row->setText(1, text + ShortcutStatusSuffix(action));
            row->setData(0, kShortcutRecordRole, QVariant::fromValue<void *>(record));
            // Bold when a record exists and is not reset. List rows, by contrast, also need keys
            // that differ from the defaults.
            SetShortcutRowBold(row, record && !record->resetMark);
        }
        // Kind and id are set even without shortcuts, since the Toolbars and Menus trees identify
        // rows by them.
        row->setData(0, kShortcutKindRole, -1);
        row->setData(0, kShortcutIdRole, name);
        // The Edit As and new file type lists follow their command's row. The Highlight list is
        // added before its row.
        if (name == QLatin1String("ActionViewEditAs"))
            AddListItemsToTree(groupRow, 2, withShortcuts, QString());
        else if (name == QLatin1String("ActionFileExit"))
            AddListItemsToTree(groupRow, 9, withShortcuts,
                               QStringLiteral(":/Icons/resources/new_document_20.png"));
    }
    // Tools, templates and scripts add their own lists at the end.
    if (prefix == QLatin1String("ActionTools"))
        AddListItemsToTree(groupRow, 0, withShortcuts, QString());
    else if (prefix == QLatin1String("ActionTemplate"))
        AddListItemsToTree(groupRow, 4, withShortcuts,
                           QStringLiteral(":/Icons/resources/script_16.png"));
    else if (prefix == QLatin1String("ActionScript"))
        AddListItemsToTree(groupRow, 3, withShortcuts,
                           QStringLiteral(":/Icons/resources/template_16.png"));
}

void TFormOptions::AddListItemsToTree(QTreeWidgetItem *groupRow, int kind, int withShortcuts,
                                      const QString &icon)
{
    // A kind with no working list adds nothing.
    RList *list = GetWorkList(kind);
    if (!list)
        return;
    const QIcon rowIcon(icon.isEmpty() ? QStringLiteral(":/Icons/resources/empty_16.png") : icon);
    for (int i = 0; i < list->Count; ++i) {
        const QString name = GetListItemText(kind, i, false, false);
        auto *row = new QTreeWidgetItem(groupRow);
        row->setIcon(0, rowIcon);
        row->setData(0, kShortcutKindRole, kind);
        row->setData(0, kShortcutIdRole, KindName(kind) + name);
        row->setText(0, StripAmpersands(name));
        if (!withShortcuts)
            continue;
        // A missing record leaves the key text empty.
        RShortcutRecord *record = ShortcutLookup(this, kind, name);
        const QString text =
            record ? (record->resetMark ? record->defaultKeys : record->keys) : QString();
        row->setText(1, text);
        row->setData(0, kShortcutRecordRole, QVariant::fromValue<void *>(record));
        row->setData(0, kShortcutTextRole, text);
        SetShortcutRowBold(row, record && !record->resetMark && record->keys != record->defaultKeys);
    }
}

void TFormOptions::RestoreActionTreeState(QTreeWidget *tree, RActionTreeState &state)
{
    // Only a state marked valid with 1 is applied.
    if (state.valid != 1)
        return;
    // Only top-level groups are re-expanded, and only when exactly one group has that text.
    // Duplicate texts are skipped.
    for (const QString &text : state.expanded) {
        QTreeWidgetItem *only = nullptr;
        int matches = 0;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->text(0) == text) {
                only = tree->topLevelItem(i);
                ++matches;
            }
        if (matches == 1)
            only->setExpanded(true);
    }
    if (!state.current.isEmpty()) {
        // The current row is found by exact column-0 text anywhere in the tree. When names repeat,
        // the first match is taken.
        const QList<QTreeWidgetItem *> found =
            tree->findItems(state.current, Qt::MatchExactly | Qt::MatchRecursive, 0);
        if (!found.isEmpty()) {
            // The flag keeps currentItemChanged from reacting. The hotkey tree's editor is then
            // filled explicitly.
            SetListUpdating(true);
            tree->setCurrentItem(found.first());
            SetListUpdating(false);
            if (tree == TreeHotkeyActions)
                ShowShortcutItem(found.first());
        }
    }
    // A scroll value of -1 means none was saved.
    if (state.scroll != -1)
        tree->verticalScrollBar()->setValue(state.scroll);
}

// ---- the selected command

void TFormOptions::ShowShortcutItem(QTreeWidgetItem *row)
{
    ROptionsHost *host = GetOptionsHost();
    SetListUpdating(true);
    RShortcutRecord *record = ShortcutRecordOf(row);
    if (row && !row->isSelected())
        row->setSelected(true);
    // Only rows with a parent are commands or list entries; top-level rows are groups.
    if (row && row->parent()) {
        GroupShortcut->setEnabled(true);
        // With no record, or a reset one, both fields show the row's shown text and Reset is
        // disabled.
        if (!record || record->resetMark) {
            const QString text = row->data(0, kShortcutTextRole).toString();
            EditOriginal->setText(text.isEmpty() ? tr("(none)") : text);
            EditShortcut->setText(text);
            ButtonResetShortcut->setEnabled(false);
        } else {
            EditOriginal->setText(record->defaultKeys.isEmpty() ? tr("(none)")
                                                                : record->defaultKeys);
            EditShortcut->setText(record->keys);
            ButtonResetShortcut->setEnabled(true);
        }
        // The Multiple box is ticked when the shown text splits into more than one key.
        CheckShortcutMultiple->setChecked(host->SplitShortcutText(EditShortcut->text()).size() > 1);
        host->SetHotkeyEditMultiple(EditShortcut, CheckShortcutMultiple->isChecked() ? 1 : 0);
    } else {
        // A group row has no shortcut to edit.
        GroupShortcut->setEnabled(false);
        EditOriginal->clear();
        EditShortcut->clear();
        CheckShortcutMultiple->setChecked(false);
        host->SetHotkeyEditMultiple(EditShortcut, 0);
    }
    UpdateInUseLabel();
    SetListUpdating(false);
}

void TFormOptions::on_TreeHotkeyActions_currentItemChanged(QTreeWidgetItem *current,
                                                           QTreeWidgetItem *)
{
    if (IsListUpdating())
        return;
    ShowShortcutItem(current);
}

void TFormOptions::UpdateInUseLabel()
{
    QTreeWidgetItem *row = TreeHotkeyActions->currentItem();
    // With no current row, the warning labels are hidden.
    const QString conflict = row ? FindShortcutConflict(ShortcutRecordOf(row)) : QString();
    LabelShortcutWarning->setVisible(!conflict.isEmpty());
    LabelShortWarningDetails->setVisible(!conflict.isEmpty());
    if (!conflict.isEmpty())
        LabelShortWarningDetails->setText(QStringLiteral("in use by '") + conflict +
                                          QStringLiteral("'"));
}

QString TFormOptions::FindShortcutConflict(const RShortcutRecord *record)
{
    // Builds fresh indexes on every call, so each check is linear in commands and records.
    if (!record || record->keys.isEmpty() || record->resetMark)
        return QString();
    RShortcutIndex index;
    const QList<QAction *> commands = CommandActions();
    index.Build(WorkHotkeys, commands);
    return FindConflictIn(record, index, BuildShortcutKeyIndex(this, index, commands));
}

int TFormOptions::CheckShortcutConflicts()
{
    // When the message is switched off in the settings, nothing is checked and 0 is returned.
    if (!gConfig || gConfig->ShowMsgShortcutConflict == 0)
        return 0;
    // Warn about the first changed shortcut that clashes with another.
    RShortcutIndex index;
    const QList<QAction *> commands = CommandActions();
    index.Build(WorkHotkeys, commands);
    const RShortcutKeyIndex keys = BuildShortcutKeyIndex(this, index, commands);
    for (int i = 0; i < WorkHotkeys.Count; ++i) {
        const RShortcutRecord *r = WorkHotkeys.At<RShortcutRecord>(i);
        if (r->keys.isEmpty() || r->resetMark)
            continue;
        QAction *action = index.actions.value(r->command, nullptr);
        // Only records of window commands are checked here. List records still count as the other
        // side of a clash.
        if (!action)
            continue;
        const QString conflict = FindConflictIn(r, index, keys);
        if (conflict.isEmpty())
            continue;
        const QString text = QStringLiteral("Warning: Shortcut for action '") +
                             GetOptionsHost()->ActionMenuName(action) + QStringLiteral(" > ") +
                             StripAmpersands(action->text()) +
                             QStringLiteral("' conflicts with action '") + conflict +
                             QStringLiteral("'. Unexpected results may occur. Are you sure you "
                                            "want to continue?");
        // Only ShowAskMessage fills checked. Through MessageHook it stays 0, so the warning stays
        // enabled.
        int checked = 0;
        int answer;
        if (MessageHook) {
            answer = MessageHook(4, text, {tr("C&ontinue"), tr("&Cancel")});
        } else {
            answer = ShowAskMessage(4, text, tr("Do not show this message again"), &checked,
                                    tr("C&ontinue"), 0, tr("&Cancel"), 1);
        }
        // Any answer other than Continue (index 0) returns -1.
        if (answer != 0)
            return -1;
        // Only the first clash is reported; one prompt ends the check either way.
        gConfig->ShowMsgShortcutConflict = checked ? 0 : 1;
        return 0;
    }
    return 0;
}

// ---- editing

void TFormOptions::on_EditShortcut_textEdited(const QString &)
{
    QTreeWidgetItem *row = TreeHotkeyActions->currentItem();
    if (!row || IsListUpdating() || !row->parent())
        return;
    // List rows carry their kind before the name.
    RShortcutRecord *record = ShortcutRecordOf(row);
    const int kind = row->data(0, kShortcutKindRole).toInt();
    const QString id = row->data(0, kShortcutIdRole).toString();
    QString name = id;
    if (kind != -1) {
        // A list row's name is its id without the KindName prefix. An id lacking the prefix, or
        // leaving an empty name, stops the edit.
        name = id.startsWith(KindName(kind)) ? id.mid(KindName(kind).size()) : QString();
        if (name.isEmpty())
            return;
    }
    const QString text = EditShortcut->text();
    if (record) {
        record->keys = text;
        record->resetMark = 0;
    } else {
        // A row without a record gets a new one, with defaults taken from the Original field,
        // where "(none)" means no default keys. The record is appended to WorkHotkeys and its
        // pointer is stored on the row, so later edits update it.
        record = new RShortcutRecord;
        record->command = name;
        record->kind = kind;
        record->defaultKeys = EditOriginal->text() == tr("(none)") ? QString() : EditOriginal->text();
        record->keys = text;
        record->resetMark = 0;
        WorkHotkeys.Append(record);
        row->setData(0, kShortcutRecordRole, QVariant::fromValue<void *>(record));
    }
    MarkListChanged(5);
    // Changed shortcuts show in bold.
    UpdateInUseLabel();
    ButtonResetShortcut->setEnabled(true);
    row->setData(0, kShortcutTextRole, text);
    QAction *action = nullptr;
    // Searches linearly for the command's action to get the status suffix. For list rows no action
    // matches, so no suffix is shown.
    for (QAction *a : CommandActions())
        if (a->objectName() == record->command) {
            action = a;
            break;
        }
    row->setText(1, text + ShortcutStatusSuffix(action));
    SetShortcutRowBold(row, true);
}

void TFormOptions::on_ButtonResetShortcut_clicked()
{
    QTreeWidgetItem *row = TreeHotkeyActions->currentItem();
    RShortcutRecord *record = ShortcutRecordOf(row);
    if (!record)
        return;
    SetListUpdating(true);
    // The record is kept but marked reset, so it shows and counts as its defaults until edited
    // again.
    record->resetMark = 1;
    MarkListChanged(5);
    EditShortcut->setText(record->defaultKeys);
    row->setData(0, kShortcutTextRole, record->defaultKeys);
    QAction *action = nullptr;
    for (QAction *a : CommandActions())
        if (a->objectName() == record->command) {
            action = a;
            break;
        }
    row->setText(1, record->defaultKeys + ShortcutStatusSuffix(action));
    ButtonResetShortcut->setEnabled(false);
    SetShortcutRowBold(row, false);
    UpdateInUseLabel();
    SetListUpdating(false);
}

void TFormOptions::on_ButtonClearShortcut_clicked()
{
    QTreeWidgetItem *row = TreeHotkeyActions->currentItem();
    if (!row)
        return;
    RShortcutRecord *record = ShortcutRecordOf(row);
    // A record with no default keys is reset, which also leaves the field empty. Otherwise the
    // edit path stores empty keys as an override, creating a record if needed.
    if (record && record->defaultKeys.isEmpty()) {
        on_ButtonResetShortcut_clicked();
    } else {
        EditShortcut->clear();
        on_EditShortcut_textEdited(QString());
    }
    EditShortcut->setFocus();
}

void TFormOptions::on_CheckShortcutMultiple_clicked(bool checked)
{
    GetOptionsHost()->SetHotkeyEditMultiple(EditShortcut, checked ? 1 : 0);
}

void TFormOptions::ResetShortcutsPage()
{
    gConfig->SetDefaultShortcuts(WorkHotkeys);
    MarkListChanged(5);
    SaveActionTreeState(TreeHotkeyActions, HotkeyTreeState);
    TreeHotkeyActions->clear();
    // The tree is rebuilt and its editor refreshed only when page 12 is showing; otherwise it is
    // left cleared.
    if (CurrentPage == 12) {
        BuildActionTree(TreeHotkeyActions, HotkeyTreeState, 1, 0, 1);
        ShowShortcutItem(TreeHotkeyActions->currentItem());
    }
}

void TFormOptions::NormalizeWorkHotkeys()
{
    bool changed = false;
    // Normalizes both keys and defaults. The list is marked changed only if some text actually
    // changed.
    for (int i = 0; i < WorkHotkeys.Count; ++i) {
        RShortcutRecord *r = WorkHotkeys.At<RShortcutRecord>(i);
        const QString keys = NormalizeShortcutText(r->keys);
        const QString defaults = NormalizeShortcutText(r->defaultKeys);
        if (keys != r->keys || defaults != r->defaultKeys) {
            r->keys = keys;
            r->defaultKeys = defaults;
            changed = true;
        }
    }
    if (changed)
        MarkListChanged(5);
}

int TFormOptions::CheckShortcutTexts()
{
    // Reset and empty records are skipped. The first text that does not parse fails the check
    // through FailCheck on page 12; if all parse, 0 is returned.
    for (int i = 0; i < WorkHotkeys.Count; ++i) {
        const RShortcutRecord *r = WorkHotkeys.At<RShortcutRecord>(i);
        if (r->resetMark || r->keys.isEmpty())
            continue;
        if (!ShortcutTextParses(r->keys))
            return FailCheck(12, nullptr,
                             QStringLiteral("Invalidate shortcut '") + r->keys + QStringLiteral("'."));
    }
    return 0;
}
