// The working lists of the options dialog: deep copies of the settings'
// lists that New, Delete, Move and rename edit until OK copies them back.
#include "options/TFormOptions.h"

#include "base/text/RTextUtils.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/RTemplateEntry.h"
#include "config/records/RCharSetRecord.h"
#include "config/records/RCustomMenu.h"
#include "config/records/RExternalProgram.h"
#include "config/records/RHighlight.h"
#include "config/records/RSyntax.h"
#include "config/records/RToolBarInfo.h"
#include "document/RCharSet.h"
#include "options/ROptionsHost.h"

#include <QHash>
#include <QScrollBar>
#include <cstdio>
#include <vector>

namespace {

// Set while the dialog itself changes selections, row texts or detail
// controls, so the handlers those changes raise stay quiet.
bool gListUpdating = false;

// Scoped setter of the flag. The member initializer copies the old value before the constructor
// body sets it, and the destructor puts that value back. Nested guards, such as FillList's guard
// inside NewListItem's, therefore leave the flag set until the outermost one ends.
struct RListUpdatingGuard
{
    bool before = gListUpdating;
    RListUpdatingGuard() { gListUpdating = true; }
    ~RListUpdatingGuard() { gListUpdating = before; }
};

// Indexed by kind. Each name is the prefix of the action ids that toolbars and menus store for
// that kind's items, formed as KindName followed by the item name.
const char *const kListKindNames[TFormOptions::ListKinds] = {
    "External", "Highlight", "Interface", "Script",     "Template",
    "Hotkey",   "Syntax",    "Permission", "Character Set", "New File Type"};

// One row of the name checks: the list kind, the wording used in its messages, and the page that
// SetPage opens before the faulty item is shown.
struct RListKindCheck
{
    int kind;
    const char *phrase;
    const char *plural;
    int page;
};

// Visited in this order by the name checks.
const RListKindCheck kListKindChecks[] = {
    {0, "A Program", "programs", 13},        {1, "A Highlight", "highlights", 14},
    {2, "An Edit As", "Edit As'", 5},        {3, "A Script", "scripts", 17},
    {4, "A Template", "templates", 18},      {6, "A Syntax", "syntax", 15},
    {7, "A Template permission", "template permissions", 20},
    {8, "A Character Set", "character sets", 8},
};

// Returns a reference to the field that serves as the record's name, so callers can both read and
// assign it. For hotkeys that field is the command, and for syntaxes it is the menu text. Kind 9
// comes through the default branch. The cast is unchecked, so the caller must pass a record of the
// matching type.
QString &ListRecordName(int kind, void *record)
{
    switch (kind) {
    case 0:
        return static_cast<RExternalProgram *>(record)->name;
    case 1:
        return static_cast<RHighlight *>(record)->name;
    case 2:
        return static_cast<RFileInterface *>(record)->name;
    case 3:
        return static_cast<RScriptRecord *>(record)->name;
    case 4:
        return static_cast<RTemplateEntry *>(record)->name;
    case 5:
        return static_cast<RShortcutRecord *>(record)->command;
    case 6:
        return static_cast<RSyntax *>(record)->MenuText;
    case 7:
        return static_cast<RPermission *>(record)->name;
    case 8:
        return static_cast<RCharSetRecord *>(record)->name;
    default:
        return static_cast<RNewFileType *>(record)->name;
    }
}

} // namespace

// Gives an empty string for a kind outside 0 to ListKinds-1, which makes PruneListCommands return
// early.
QString TFormOptions::KindName(int kind)
{
    return kind >= 0 && kind < ListKinds ? QString::fromLatin1(kListKindNames[kind]) : QString();
}

// Only kinds 0 to 4, 6 and 8 have a list widget. Hotkeys, permissions and new file types get null;
// the permissions are shown in the ListPermissions tree instead.
QListWidget *TFormOptions::ListWidget(int kind) const
{
    switch (kind) {
    case 0:
        return ListExternals;
    case 1:
        return ListHighlights;
    case 2:
        return ListInterfaces;
    case 3:
        return ListScripts;
    case 4:
        return ListTemplates;
    case 6:
        return ListSyntax;
    case 8:
        return ListCharSets;
    default:
        return nullptr;
    }
}

// Frame holding the controls for a kind's selected record; ShowListItem disables it while nothing
// is selected. It is null for kinds without a list widget.
QWidget *TFormOptions::DetailFrame(int kind) const
{
    switch (kind) {
    case 0:
        return FrameExternalDetails;
    case 1:
        return FrameHighlightDetails;
    case 2:
        return FrameInterfaceDetails;
    case 3:
        return FrameScriptDetails;
    case 4:
        return FrameTemplateDetails;
    case 6:
        return FrameSyntaxDetails;
    case 8:
        return FrameCharSetDetails;
    default:
        return nullptr;
    }
}

// Line edit that shows and renames the selected record; its textEdited signal reaches
// RenameListItem through the slots at the end.
QLineEdit *TFormOptions::NameEdit(int kind) const
{
    switch (kind) {
    case 0:
        return EditExternalName;
    case 1:
        return EditHighlightName;
    case 2:
        return EditInterfaceName;
    case 3:
        return EditScriptName;
    case 4:
        return EditTemplateName;
    case 6:
        return EditSyntaxName;
    case 8:
        return EditCharSetName;
    default:
        return nullptr;
    }
}

// Address of the member that holds a kind's selected record, typed as void** so the shared
// operations can set or clear it for any kind. It is null for kinds 5, 7 and 9, whose selection is
// not tracked through these members.
void **TFormOptions::CurrentRecordSlot(int kind)
{
    switch (kind) {
    case 0:
        return reinterpret_cast<void **>(&CurrentProgram);
    case 1:
        return reinterpret_cast<void **>(&CurrentHighlight);
    case 2:
        return reinterpret_cast<void **>(&CurrentInterface);
    case 3:
        return reinterpret_cast<void **>(&CurrentScript);
    case 4:
        return reinterpret_cast<void **>(&CurrentTemplate);
    case 6:
        return reinterpret_cast<void **>(&CurrentSyntax);
    case 8:
        return reinterpret_cast<void **>(&CurrentCharSet);
    default:
        return nullptr;
    }
}

// Deletes a record through its real type so its destructor runs; a kind outside 0 to 9 deletes
// nothing.
void TFormOptions::FreeRecord(int kind, void *record)
{
    switch (kind) {
    case 0:
        delete static_cast<RExternalProgram *>(record);
        break;
    case 1:
        delete static_cast<RHighlight *>(record);
        break;
    case 2:
        delete static_cast<RFileInterface *>(record);
        break;
    case 3:
        delete static_cast<RScriptRecord *>(record);
        break;
    case 4:
        delete static_cast<RTemplateEntry *>(record);
        break;
    case 5:
        delete static_cast<RShortcutRecord *>(record);
        break;
    case 6:
        delete static_cast<RSyntax *>(record);
        break;
    case 7:
        delete static_cast<RPermission *>(record);
        break;
    case 8:
        delete static_cast<RCharSetRecord *>(record);
        break;
    case 9:
        delete static_cast<RNewFileType *>(record);
        break;
    default:
        break;
    }
}

// Frees every record of a working list and empties it. The selected-record member is cleared as
// well, since it would otherwise point at a freed record.
void TFormOptions::ClearWorkList(int kind)
{
    RList *list = GetWorkList(kind);
    if (!list)
        return;
    for (int i = 0; i < list->Count; ++i)
        FreeRecord(kind, list->Items[i]);
    list->Clear();
    if (void **slot = CurrentRecordSlot(kind))
        *slot = nullptr;
}

// Replaces a working list with copies of the settings' list of that kind. ClearWorkList first
// frees the old records and drops the selection.
void TFormOptions::CopyFromSettings(int kind)
{
    RConfig &c = *gConfig;
    RList *list = GetWorkList(kind);
    ClearWorkList(kind);
    switch (kind) {
    case 0:
        RConfig::CopyExternalTools(*list, c.ExternalTools);
        break;
    case 1:
        RConfig::CopyHighlights(*list, c.Highlights);
        break;
    case 2:
        RConfig::CopyInterfaces(*list, c.FileInterfaces);
        break;
    case 3:
        RConfig::CopyScripts(*list, c.Scripts);
        break;
    case 4:
        RConfig::CopyTemplates(*list, c.Templates);
        break;
    case 5:
        RConfig::CopyShortcuts(*list, c.Shortcuts);
        break;
    case 6:
        RConfig::CopySyntaxes(*list, c.Syntaxes);
        break;
    case 7:
        RConfig::CopyTemplatePermissions(*list, c.TemplatePermissions);
        break;
    case 8:
        RConfig::CopyCharSets(*list, c.CharSets);
        // Renumbering on apply compares against the id the set came with.
        for (int i = 0; i < list->Count; ++i) {
            RCharSetRecord *set = list->At<RCharSetRecord>(i);
            set->previousId = set->id;
        }
        break;
    case 9:
        RConfig::CopyNewFileTypes(*list, c.NewFileTypes);
        break;
    default:
        break;
    }
}

// ---- load and apply

void TFormOptions::LoadLists()
{
    // Nothing has been edited after a fresh load, so no list is copied back until it is touched.
    ChangedLists = 0;
    CurrentHotkeyRecord = nullptr;
    CurrentNewFileType = nullptr;
    // Kinds with a list widget, plus the permission tree, are filled and their first item is
    // shown, which also sets each selected-record member. Hotkeys and new file types are only
    // copied.
    for (int kind : {2, 9, 8, 1, 6, 0, 3, 4, 7, 5}) {
        CopyFromSettings(kind);
        if (ListWidget(kind) || kind == 7) {
            FillList(kind);
            ShowListItem(kind, 0);
        }
    }
    // Each action tree's view is saved before the tree is emptied, so expansion, selection and
    // scroll position can be restored when it is built again.
    SaveActionTreeState(TreeHotkeyActions, HotkeyTreeState);
    TreeHotkeyActions->clear();
    RConfig::CopyToolbars(WorkToolbars, gConfig->Toolbars);
    RConfig::CopyCustomMenus(WorkMenus, gConfig->CustomMenus);
    SaveActionTreeState(TreeToolbarActions, ToolbarTreeState);
    TreeToolbarActions->clear();
    SaveActionTreeState(TreeMenuActions, MenuTreeState);
    TreeMenuActions->clear();
}

// Sets one bit per kind; for example, kind 6 sets 0x40. A kind out of range is ignored rather than
// shifting past the mask.
void TFormOptions::MarkListChanged(int kind)
{
    if (kind >= 0 && kind < ListKinds)
        ChangedLists |= 1u << kind;
}

void TFormOptions::ApplyLists()
{
    // Only lists edited since the load are copied back: running code keeps
    // pointing at the records of the others, and long lists cost nothing.
    RConfig &c = *gConfig;
    // True when the kind's bit is set in ChangedLists.
    auto changed = [this](int kind) { return (ChangedLists & (1u << kind)) != 0; };
    // Before the interfaces: renumbered sets move the interfaces' ids.
    ApplyCharSets();
    // Character sets go through ApplyCharSets on every apply, whatever their bit; each list below
    // is copied only when its bit is set.
    if (changed(1))
        RConfig::CopyHighlights(c.Highlights, WorkHighlights);
    if (changed(6))
        RConfig::CopySyntaxes(c.Syntaxes, WorkSyntaxes);
    // Every apply: a syntax file may be named through a folder set on the
    // Directories page, and the pages hold their syntax by id.
    GetOptionsHost()->RefreshSyntax();
    if (changed(2))
        RConfig::CopyInterfaces(c.FileInterfaces, WorkInterfaces);
    if (changed(0))
        RConfig::CopyExternalTools(c.ExternalTools, WorkPrograms);
    if (changed(3))
        RConfig::CopyScripts(c.Scripts, WorkScripts);
    if (changed(4))
        RConfig::CopyTemplates(c.Templates, WorkTemplates);
    if (changed(7))
        RConfig::CopyTemplatePermissions(c.TemplatePermissions, WorkPermissions);
    if (changed(9))
        RConfig::CopyNewFileTypes(c.NewFileTypes, WorkNewFileTypes);
    if (changed(5))
        RConfig::CopyShortcuts(c.Shortcuts, WorkHotkeys);
    // Shortcuts of list items follow renames and new items of other lists.
    GetOptionsHost()->ApplyHotkeys();
    // Runs after the hotkeys are applied, so shortcut records marked for removal leave the
    // settings only once every list is in place.
    c.PurgeMarkedShortcuts();
    // Toolbars and menus carry live widgets: copied only when an entry
    // changed; the window rebuilds only the ones marked.
    bool toolbars = false;
    // The toolbars are copied when any toolbar is flagged for rebuild, when the toolbar list
    // itself was edited, or when the number of toolbars differs. Otherwise the settings keep their
    // own records.
    for (int i = 0; i < WorkToolbars.Count; ++i)
        toolbars |= WorkToolbars.At<RToolBarInfo>(i)->needsRebuild != 0;
    if (toolbars || ToolbarsEdited || WorkToolbars.Count != c.Toolbars.Count)
        RConfig::CopyToolbars(c.Toolbars, WorkToolbars);
    // Called whether or not the toolbar list was copied.
    GetOptionsHost()->ApplyToolbars(0);
    bool menus = false;
    for (int i = 0; i < WorkMenus.Count; ++i)
        menus |= WorkMenus.At<RCustomMenu>(i)->needsRebuild != 0;
    if (menus || MenusEdited || WorkMenus.Count != c.CustomMenus.Count)
        RConfig::CopyCustomMenus(c.CustomMenus, WorkMenus);
    GetOptionsHost()->ApplyCustomMenus(0);
    // The flags are reset only after everything has been copied, so the next apply starts with
    // nothing marked.
    ChangedLists = 0;
    ToolbarsEdited = 0;
    MenusEdited = 0;
    // The applied lists are the window's now: the editors show fresh copies.
    RConfig::CopyToolbars(WorkToolbars, c.Toolbars);
    RConfig::CopyCustomMenus(WorkMenus, c.CustomMenus);
    LoadToolbarPages();
}

int TFormOptions::ValidateLists()
{
    // Checks each kind in the table in turn. The first failure opens its page, selects the item
    // and ends the whole check with -1; 0 means every list passed. Hotkeys and new file types are
    // not in the table.
    for (const RListKindCheck &check : kListKindChecks) {
        RList *list = GetWorkList(check.kind);
        // The next item of the same name, found in one pass from the end, so
        // long lists check in linear time.
        QStringList names;
        names.reserve(list->Count);
        // Names are taken raw, with ampersands and without category, so "&Run" and "Run" count as
        // different names.
        for (int i = 0; i < list->Count; ++i)
            names << GetListItemText(check.kind, i, false, false);
        std::vector<int> nextSame(size_t(list->Count), -1);
        QHash<QString, int> later;
        // Example with names A, B, A. At i=2 no later A exists, so the entry is -1 and A maps to
        // 2. At i=1, B gives -1. At i=0, A gives 2. nextSame is then 2, -1, -1, and the pair is
        // reported at item 2. Each insert overwrites the last one, so later always holds the
        // nearest following index.
        for (int i = list->Count - 1; i >= 0; --i) {
            nextSame[size_t(i)] = later.value(names[i], -1);
            later.insert(names[i], i);
        }
        for (int i = 0; i < list->Count; ++i) {
            const QString &name = names[i];
            // The empty-name check runs before the duplicate check, so two nameless items are
            // reported as having no name.
            if (name.isEmpty()) {
                SetPage(check.page);
                ShowListItem(check.kind, i);
                ShowOptionsError(QString::fromLatin1(check.phrase) +
                                 QStringLiteral(" exists with no name."));
                return -1;
            }
            // Earlier items passed, so the other of the first pair lies after i.
            if (const int j = nextSame[size_t(i)]; j >= 0) {
                SetPage(check.page);
                ShowListItem(check.kind, j);
                ShowOptionsError(QStringLiteral("Two ") + QString::fromLatin1(check.plural) +
                                 QStringLiteral(" exists with the same name '") + name +
                                 QStringLiteral("'."));
                return -1;
            }
            // Edit As records must also have their sizes in range; page 5 is opened and the
            // offending edit box gets the focus.
            if (check.kind == 2) {
                const RFileInterface *fi = list->At<RFileInterface>(i);
                // One wording for the three fields, whose bounds differ.
                const char *message = nullptr;
                QWidget *focus = nullptr;
                if (fi->tabSize < 1 || fi->tabSize > 65535) {
                    message = "Enter a tab size between 0 and 65535.";
                    focus = EditTabSize;
                } else if (fi->indentSize < 1 || fi->indentSize > 65535) {
                    message = "Enter an indent size between 0 and 65535.";
                    focus = EditIndentSize;
                } else if (fi->bytesPerLine < 0 || fi->bytesPerLine > 1024) {
                    message = "Enter a fixed width between 0 and 65535.";
                    focus = EditInterfaceLinefeeds;
                }
                if (message) {
                    SetPage(5);
                    ShowListItem(2, i);
                    ShowOptionsError(tr(message));
                    focus->setFocus(Qt::OtherFocusReason);
                    return -1;
                }
            }
        }
    }
    // Shortcut records with no name belong to no page and are never shown,
    // so they are left out of the checks.
    return 0;
}

// ---- the shared list operations

QString TFormOptions::GetListItemText(int kind, int index, bool stripAmpersands,
                                      bool withCategory)
{
    // An unknown kind or a row out of range gives an empty string.
    RList *list = GetWorkList(kind);
    if (!list || index < 0 || index >= list->Count)
        return QString();
    QString text = ListRecordName(kind, list->Items[index]);
    // Only scripts and templates carry a category. With one set, a script named Run in category
    // Tools reads "Tools > Run".
    if (withCategory && (kind == 3 || kind == 4)) {
        const QString category = kind == 3 ? list->At<RScriptRecord>(index)->category
                                           : list->At<RTemplateEntry>(index)->category;
        if (!category.isEmpty())
            text = category + QStringLiteral(" > ") + text;
    }
    return stripAmpersands ? StripAmpersands(text) : text;
}

// Assigns through the reference from ListRecordName; an unknown kind or a row out of range is
// ignored.
void TFormOptions::SetListItemName(int kind, int index, const QString &text)
{
    RList *list = GetWorkList(kind);
    if (list && index >= 0 && index < list->Count)
        ListRecordName(kind, list->Items[index]) = text;
}

// Makes the widget rows match the working list, reusing existing rows and adding or deleting only
// at the end, then rewrites the text of every row. The guard keeps the selection and text signals
// this raises from reaching the handlers.
void TFormOptions::FillList(int kind)
{
    RList *list = GetWorkList(kind);
    if (!list)
        return;
    RListUpdatingGuard guard;
    if (kind == 7) {
        while (ListPermissions->topLevelItemCount() < list->Count)
            ListPermissions->addTopLevelItem(new QTreeWidgetItem);
        while (ListPermissions->topLevelItemCount() > list->Count)
            delete ListPermissions->takeTopLevelItem(ListPermissions->topLevelItemCount() - 1);
        // Allow wins when both bits are set, and neither bit reads Ask. For permissions 0x21 the
        // three columns read Allow, Deny and Ask.
        auto word = [](int32_t value, int32_t allow, int32_t deny) {
            return value & allow ? QStringLiteral("Allow")
                                 : value & deny ? QStringLiteral("Deny") : QStringLiteral("Ask");
        };
        for (int i = 0; i < list->Count; ++i) {
            const RPermission *p = list->At<RPermission>(i);
            QTreeWidgetItem *row = ListPermissions->topLevelItem(i);
            row->setText(0, p->name);
            row->setText(1, word(p->permissions, 0x1, 0x2));
            row->setText(2, word(p->permissions, 0x10, 0x20));
            row->setText(3, word(p->permissions, 0x100, 0x200));
            // Rows are editable in place; StoreCurrentItems reads the texts back into the records.
            row->setFlags(row->flags() | Qt::ItemIsEditable);
        }
        return;
    }
    QListWidget *widget = ListWidget(kind);
    if (!widget)
        return;
    while (widget->count() < list->Count)
        widget->addItem(QString());
    while (widget->count() > list->Count)
        delete widget->takeItem(widget->count() - 1);
    for (int i = 0; i < list->Count; ++i)
        widget->item(i)->setText(GetListItemText(kind, i, true, true));
}

// Selects a row and loads its record into the page. The guard keeps setCurrentRow from reaching
// ListRowChanged, which would store and show the record a second time.
void TFormOptions::ShowListItem(int kind, int row)
{
    RList *list = GetWorkList(kind);
    if (!list)
        return;
    RListUpdatingGuard guard;
    if (kind == 7) {
        // In the permission tree, a row past the end or a negative row clears the current item.
        if (row >= ListPermissions->topLevelItemCount())
            row = -1;
        ListPermissions->setCurrentItem(row < 0 ? nullptr : ListPermissions->topLevelItem(row));
        return;
    }
    QListWidget *widget = ListWidget(kind);
    if (!widget)
        return;
    // Rows are clamped: an empty list shows nothing, and a row out of range falls back to the
    // first. With three rows, row 5 becomes 0.
    if (widget->count() == 0)
        row = -1;
    else if (row < 0 || row >= widget->count())
        row = 0;
    widget->setCurrentRow(row);
    void *record = row >= 0 && row < list->Count ? list->Items[row] : nullptr;
    // The selected-record member is set before the hook runs, so the hook and later stores see the
    // same record.
    if (void **slot = CurrentRecordSlot(kind))
        *slot = record;
    if (QWidget *frame = DetailFrame(kind))
        frame->setEnabled(record != nullptr);
    if (QLineEdit *edit = NameEdit(kind))
        edit->setText(record ? ListRecordName(kind, record) : QString());
    // ShowItemHooks is indexed by kind and may hold null for kinds with no extra controls.
    if (ShowItemHooks[kind])
        ShowItemHooks[kind](this, record);
}

// Copies the page controls back into each kind's selected record, then copies the permission
// tree's texts into the permission records. It always returns 0.
int TFormOptions::StoreCurrentItems()
{
    // Every kind, so an edit survives a switch of page.
    for (int kind : {0, 1, 6, 8, 2, 3, 4}) {
        // Every kind listed has a slot, so the pointer read here is never null; a kind with no
        // selected record is skipped.
        void *record = *CurrentRecordSlot(kind);
        if (!record)
            continue;
        // The name is kept in step while typed; the rest belongs to the page.
        if (StoreItemHooks[kind]) {
            StoreItemHooks[kind](this, record);
            // Any stored record marks its list as changed, even when the hook altered nothing.
            MarkListChanged(kind);
        }
    }
    static const QStringList words = {QStringLiteral("Allow"), QStringLiteral("Deny")};
    // Only rows that have a matching record are read.
    const int rows = qMin(ListPermissions->topLevelItemCount(), WorkPermissions.Count);
    for (int i = 0; i < rows; ++i) {
        const QTreeWidgetItem *row = ListPermissions->topLevelItem(i);
        RPermission *p = WorkPermissions.At<RPermission>(i);
        // The name text is taken back here as well, since permission names are edited in the tree
        // rather than in a name edit.
        if (p->name != row->text(0))
            MarkListChanged(7);
        p->name = row->text(0);
        int32_t value = 0;
        const int32_t bits[3][2] = {{0x1, 0x2}, {0x10, 0x20}, {0x100, 0x200}};
        for (int c = 0; c < 3; ++c) {
            // Allow is index 0 and Deny is index 1, choosing the allow or deny bit of that column.
            // Ask, or any other text, matches neither and leaves both bits clear. For the texts
            // Deny, Allow, Ask the value is 0x2 | 0x10 = 0x12.
            const int w = words.indexOf(row->text(c + 1));
            if (w >= 0)
                value |= bits[c][w];
        }
        // The list is marked only when the name or the bits differ, so pressing OK without edits
        // leaves the permissions untouched.
        if (p->permissions != value)
            MarkListChanged(7);
        p->permissions = value;
    }
    return 0;
}

// Appends the first number from 1 that gives an unused name, comparing names with ampersands
// stripped: with Program1 taken, base Program gives Program2. The bare base is never returned,
// which is why NewListItem tries it first. The loop ends because the list is finite.
QString TFormOptions::MakeUniqueName(int kind, const QString &base)
{
    RList *list = GetWorkList(kind);
    QStringList taken;
    for (int i = 0; list && i < list->Count; ++i)
        taken << GetListItemText(kind, i, true, false);
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

int TFormOptions::GetCurrentRow(int kind)
{
    // For permissions, the lowest selected row wins. With no selection the current item is used,
    // and otherwise the result is -1.
    if (kind == 7) {
        const QList<QTreeWidgetItem *> selected = ListPermissions->selectedItems();
        int first = -1;
        for (QTreeWidgetItem *item : selected) {
            const int index = ListPermissions->indexOfTopLevelItem(item);
            if (index >= 0 && (first < 0 || index < first))
                first = index;
        }
        if (first < 0 && ListPermissions->currentItem())
            first = ListPermissions->indexOfTopLevelItem(ListPermissions->currentItem());
        return first;
    }
    QListWidget *widget = ListWidget(kind);
    return widget ? widget->currentRow() : -1;
}

// Creates a record for the current list kind, appends it under a fresh name and selects it. Only
// programs, highlights, Edit As and character sets can be created; any other kind returns at once.
void TFormOptions::NewListItem()
{
    const int kind = CurrentListKind;
    if (kind != 0 && kind != 1 && kind != 2 && kind != 8)
        return;
    RList *list = GetWorkList(kind);
    int n = 0;
    {
        RListUpdatingGuard guard;
        // Edits to the previously selected record are stored before the list changes under it.
        StoreCurrentItems();
        void *record = nullptr;
        QString base;
        switch (kind) {
        case 0:
            record = new RExternalProgram;
            base = QStringLiteral("Program");
            break;
        case 1: {
            auto *h = new RHighlight;
            // The counters live in the settings, so ids are never handed out
            // twice, even when the dialog is cancelled.
            h->id = gConfig->NextUserId++;
            record = h;
            base = QStringLiteral("Highlight");
            break;
        }
        case 2: {
            auto *fi = new RFileInterface;
            fi->id = gConfig->NextUserId++;
            record = fi;
            base = QStringLiteral("Interface");
            break;
        }
        default: {
            RCharSetRecord *set = RCharSetRecord::Create();
            // The new set is based on the set selected before, and it gets its own id from the
            // settings counter.
            set->MakeCustom(CurrentCharSet, gConfig->NextCharSetId++);
            record = set;
            base = QStringLiteral("CharSet");
            break;
        }
        }
        // A program or an interface is named plainly while no other one has
        // that name.
        const bool plain = kind == 0 || kind == 2;
        QString name = plain ? base : QString();
        // A single item already named base is enough to switch to a numbered name. Highlights and
        // character sets always get a number.
        for (int i = 0; plain && i < list->Count; ++i)
            if (GetListItemText(kind, i, true, false) == base)
                name.clear();
        if (name.isEmpty())
            name = MakeUniqueName(kind, base);
        // New records always go at the end of the list.
        n = list->Count;
        list->Insert(n, record);
        SetListItemName(kind, n, name);
        MarkListChanged(kind);
        FillList(kind);
    }
    // Runs after the guard has ended; ShowListItem sets its own guard.
    ShowListItem(kind, n);
    // The action trees list each kind's items, so they are emptied to pick up the new item.
    RefreshActionTrees();
}

// Removes the current kind's selected record. It refuses when nothing is selected, when the record
// is a standard character set, when it is the last Edit As, or when it is either built-in Edit As.
void TFormOptions::DeleteListItem()
{
    const int kind = CurrentListKind;
    RList *list = GetWorkList(kind);
    if (!list)
        return;
    const int row = GetCurrentRow(kind);
    if (row < 0 || row >= list->Count) {
        ShowOptionsError(tr("No item selected."));
        return;
    }
    // Whether the set is standard is judged from the selected character set.
    if (kind == 8 && CurrentCharSet && CurrentCharSet->kind == RCharSetRecord::KindStandard) {
        ShowOptionsError(tr("Cannot delete any of the standard character sets."));
        return;
    }
    if (kind == 2) {
        if (list->Count == 1) {
            ShowOptionsError(tr("Cannot delete. There must be at least one Edit As."));
            return;
        }
        // Ids -200 and -100 mark the two built-in Edit As records, which must stay.
        if (CurrentInterface && CurrentInterface->id == -200) {
            ShowOptionsError(tr("Cannot delete the built-in template Edit As."));
            return;
        }
        if (CurrentInterface && CurrentInterface->id == -100) {
            ShowOptionsError(tr("Cannot delete the built-in script Edit As."));
            return;
        }
    }
    // The name is read before the record goes, since toolbar and menu entries are found by it.
    const QString name = GetListItemText(kind, row, false, false);
    {
        RListUpdatingGuard guard;
        StoreCurrentItems();
        void *record = list->Items[row];
        list->Delete(row);
        // The member is cleared before the record is freed, so nothing is left pointing at it.
        if (void **slot = CurrentRecordSlot(kind); slot && *slot == record)
            *slot = nullptr;
        FreeRecord(kind, record);
        MarkListChanged(kind);
        FillList(kind);
        RemoveItemActions(kind, name);
    }
    // The row above becomes selected. Removing row 0 selects the new first row, and an emptied
    // list shows nothing.
    ShowListItem(kind, row == 0 ? 0 : row - 1);
    RefreshActionTrees();
}

// Removes the record and inserts it one row higher, swapping it with its neighbour: moving row 2
// of A, B, C gives A, C, B. On the first row, or with no selection, nothing happens.
void TFormOptions::MoveListItemUp()
{
    const int kind = CurrentListKind;
    RList *list = GetWorkList(kind);
    const int row = GetCurrentRow(kind);
    if (!list || row <= 0 || row >= list->Count)
        return;
    {
        RListUpdatingGuard guard;
        StoreCurrentItems();
        void *record = list->Items[row];
        list->Delete(row);
        list->Insert(row - 1, record);
        MarkListChanged(kind);
        FillList(kind);
    }
    ShowListItem(kind, row - 1);
    RefreshActionTrees();
}

void TFormOptions::MoveListItemDown()
{
    const int kind = CurrentListKind;
    RList *list = GetWorkList(kind);
    const int row = GetCurrentRow(kind);
    // The last row, at index Count-1, cannot move down.
    if (!list || row < 0 || row >= list->Count - 1)
        return;
    {
        RListUpdatingGuard guard;
        StoreCurrentItems();
        void *record = list->Items[row];
        list->Delete(row);
        list->Insert(row + 1, record);
        MarkListChanged(kind);
        FillList(kind);
    }
    ShowListItem(kind, row + 1);
    RefreshActionTrees();
}

// Handles typing in a name edit. The record, any hotkey bound to the old name, the visible row,
// and the toolbar and menu entries all take the new name.
void TFormOptions::RenameListItem(const QString &text)
{
    // Changes made by the dialog itself are not treated as typing.
    if (gListUpdating)
        return;
    RListUpdatingGuard guard;
    const int kind = CurrentListKind;
    const int row = GetCurrentRow(kind);
    RList *list = GetWorkList(kind);
    if (!list || row < 0 || row >= list->Count)
        return;
    const QString old = GetListItemText(kind, row, false, false);
    SetListItemName(kind, row, text);
    MarkListChanged(kind);
    // Hotkeys refer to list items by kind and name, so a bound hotkey would lose its item without
    // this rename.
    if (RShortcutRecord *hotkey = FindHotkey(kind, old)) {
        hotkey->command = text;
        // The hotkey list is marked so the renamed command is copied back on apply.
        MarkListChanged(5);
    }
    // Only the renamed row is rewritten, which keeps the selection and leaves the edit
    // undisturbed.
    if (QListWidget *widget = ListWidget(kind))
        widget->item(row)->setText(GetListItemText(kind, row, true, true));
    RenameItemActions(kind, old, text);
    RefreshActionTrees();
}

// Drops every toolbar and menu entry whose id is the kind name followed by the item name; for
// example, "External" and "Build" give "ExternalBuild". Each changed toolbar or menu is flagged
// for rebuild on apply.
void TFormOptions::RemoveItemActions(int kind, const QString &name)
{
    const QString id = KindName(kind) + name;
    bool toolbarChanged = false;
    for (int t = 0; t < WorkToolbars.Count; ++t) {
        RToolBarInfo *bar = WorkToolbars.At<RToolBarInfo>(t);
        bool lost = false;
        // Walking backwards lets erase remove several entries without skipping the one after each
        // removal.
        for (int i = int(bar->items.size()) - 1; i >= 0; --i) {
            if (bar->items[size_t(i)].name == id) {
                bar->items.erase(bar->items.begin() + i);
                lost = true;
            }
        }
        if (lost) {
            bar->needsRebuild = 1;
            toolbarChanged = true;
        }
    }
    // The editor's model points into the entries just removed.
    if (toolbarChanged)
        RefreshToolbarTree();
    bool menuChanged = false;
    for (int m = 0; m < WorkMenus.Count; ++m) {
        RCustomMenu *menu = WorkMenus.At<RCustomMenu>(m);
        // RemoveAction reports whether the menu lost an entry, and only then is the menu flagged.
        if (menu->RemoveAction(id)) {
            menu->needsRebuild = 1;
            menuChanged = true;
        }
    }
    if (menuChanged)
        RefreshMenuTree();
}

// Moves toolbar and menu entries from the old id to the new one, flagging each changed toolbar or
// menu for rebuild. An unchanged name does nothing.
void TFormOptions::RenameItemActions(int kind, const QString &oldName, const QString &newName)
{
    if (oldName == newName)
        return;
    const QString oldId = KindName(kind) + oldName;
    const QString newId = KindName(kind) + newName;
    bool toolbarChanged = false;
    for (int t = 0; t < WorkToolbars.Count; ++t) {
        RToolBarInfo *bar = WorkToolbars.At<RToolBarInfo>(t);
        for (RToolBarItem &item : bar->items) {
            if (item.name == oldId) {
                item.name = newId;
                bar->needsRebuild = 1;
                toolbarChanged = true;
            }
        }
    }
    // The editor's model points into the entries just removed.
    if (toolbarChanged)
        RefreshToolbarTree();
    bool menuChanged = false;
    for (int m = 0; m < WorkMenus.Count; ++m) {
        RCustomMenu *menu = WorkMenus.At<RCustomMenu>(m);
        if (menu->RenameAction(oldId, newId)) {
            menu->needsRebuild = 1;
            menuChanged = true;
        }
    }
    if (menuChanged)
        RefreshMenuTree();
}

// After a list reset, removes this kind's toolbar and menu entries whose name no longer matches
// any item. For example, the entry "Highlight" plus "Old" goes when no highlight is named Old.
void TFormOptions::PruneListCommands(int kind)
{
    const QString prefix = KindName(kind);
    if (prefix.isEmpty())
        return;
    QStringList names;
    RList *list = GetWorkList(kind);
    for (int i = 0; i < list->Count; ++i)
        names << GetListItemText(kind, i, false, false);
    bool toolbarChanged = false;
    for (int t = 0; t < WorkToolbars.Count; ++t) {
        RToolBarInfo *bar = WorkToolbars.At<RToolBarInfo>(t);
        for (int i = int(bar->items.size()) - 1; i >= 0; --i) {
            const QString &id = bar->items[size_t(i)].name;
            // The remainder after the prefix is compared with the raw item names.
            if (id.startsWith(prefix) && !names.contains(id.mid(prefix.size()))) {
                bar->items.erase(bar->items.begin() + i);
                bar->needsRebuild = 1;
                toolbarChanged = true;
            }
        }
    }
    // The editor's model points into the entries just removed.
    if (toolbarChanged)
        RefreshToolbarTree();
    bool menuChanged = false;
    for (int m = 0; m < WorkMenus.Count; ++m) {
        RCustomMenu *menu = WorkMenus.At<RCustomMenu>(m);
        // The menu itself removes the entries that no longer match and reports whether any went.
        if (menu->RemoveStaleCommands(prefix, names)) {
            menu->needsRebuild = 1;
            menuChanged = true;
        }
    }
    if (menuChanged)
        RefreshMenuTree();
}

// Lets other page code read the flag that the guard sets.
bool TFormOptions::IsListUpdating()
{
    return gListUpdating;
}

// Sets the flag directly with no restore, so the caller must clear it again.
void TFormOptions::SetListUpdating(bool on)
{
    gListUpdating = on;
}

// Finds the first hotkey bound to an item of this kind and name, storing its index when index is
// not null. It returns null when there is no such hotkey.
RShortcutRecord *TFormOptions::FindHotkey(int kind, const QString &name, int *index)
{
    for (int i = 0; i < WorkHotkeys.Count; ++i) {
        RShortcutRecord *r = WorkHotkeys.At<RShortcutRecord>(i);
        if (r->kind == kind && r->command == name) {
            if (index)
                *index = i;
            return r;
        }
    }
    return nullptr;
}

// Records, all by text, which top-level entries are expanded and which entry is current, along
// with the scroll position, then sets valid.
void TFormOptions::SaveActionTreeState(QTreeWidget *tree, RActionTreeState &state)
{
    // An empty tree keeps the state saved before it was emptied.
    if (tree->topLevelItemCount() == 0)
        return;
    state.expanded.clear();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->isExpanded())
            state.expanded << tree->topLevelItem(i)->text(0);
    state.current = tree->currentItem() ? tree->currentItem()->text(0) : QString();
    state.scroll = tree->verticalScrollBar()->value();
    state.valid = 1;
}

// Saves each action tree's state and empties it, so it can be built again with current names while
// keeping its view.
void TFormOptions::RefreshActionTrees()
{
    SaveActionTreeState(TreeToolbarActions, ToolbarTreeState);
    SaveActionTreeState(TreeMenuActions, MenuTreeState);
    SaveActionTreeState(TreeHotkeyActions, HotkeyTreeState);
    TreeToolbarActions->clear();
    TreeMenuActions->clear();
    TreeHotkeyActions->clear();
}

// Replaces a working list with the settings' defaults. Only programs, highlights, Edit As,
// syntaxes and character sets can be reset; other kinds return without marking anything.
void TFormOptions::ResetListPage(int kind)
{
    RList *list = GetWorkList(kind);
    // The old records are freed and the selection cleared before the defaults fill the list.
    ClearWorkList(kind);
    switch (kind) {
    case 0:
        gConfig->SetDefaultExternalTools(*list);
        break;
    case 1:
        gConfig->SetDefaultHighlights(*list);
        break;
    case 2:
        gConfig->SetDefaultInterfaces(*list);
        break;
    case 6:
        gConfig->SetDefaultSyntaxes(*list);
        break;
    case 8:
        gConfig->SetDefaultCharSets(*list);
        break;
    default:
        return;
    }
    MarkListChanged(kind);
    FillList(kind);
    ShowListItem(kind, 0);
    // The list tail: entries of items that are gone leave toolbars and menus.
    PruneListCommands(kind);
    RefreshActionTrees();
}

// ---- slots

void TFormOptions::ListRowChanged(QListWidget *sender, int row)
{
    // Ignores row changes made by the dialog itself and by any list other than the current kind's.
    // The record being left is stored before the new one is shown.
    if (gListUpdating || sender != ListWidget(CurrentListKind))
        return;
    StoreCurrentItems();
    ShowListItem(CurrentListKind, row);
}

// The per-list selection slots only pass on which list sent the change.
void TFormOptions::on_ListExternals_currentRowChanged(int row)
{
    ListRowChanged(ListExternals, row);
}
void TFormOptions::on_ListHighlights_currentRowChanged(int row)
{
    ListRowChanged(ListHighlights, row);
}
void TFormOptions::on_ListInterfaces_currentRowChanged(int row)
{
    ListRowChanged(ListInterfaces, row);
}
void TFormOptions::on_ListScripts_currentRowChanged(int row)
{
    ListRowChanged(ListScripts, row);
}
void TFormOptions::on_ListTemplates_currentRowChanged(int row)
{
    ListRowChanged(ListTemplates, row);
}
void TFormOptions::on_ListSyntax_currentRowChanged(int row)
{
    ListRowChanged(ListSyntax, row);
}
void TFormOptions::on_ListCharSets_currentRowChanged(int row)
{
    ListRowChanged(ListCharSets, row);
}

// The New buttons of these kinds go straight to NewListItem; Edit As asks for a mode first.
void TFormOptions::on_ButtonExternalNew_clicked()
{
    NewListItem();
}
void TFormOptions::on_ButtonHighlightNew_clicked()
{
    NewListItem();
}
void TFormOptions::on_ButtonCharSetNew_clicked()
{
    NewListItem();
}
void TFormOptions::on_ButtonInterfaceNew_clicked()
{
    // The mode is chosen once, here; asking first spends no id on a cancel.
    const int answer = Ask(4,
                           tr("Would you like to create a text-based Edit As or a hex-based Edit "
                              "As?"),
                           {tr("&Text"), tr("&Hex"), tr("&Cancel")});
    // Any answer other than Text or Hex, including a closed box, creates nothing.
    if (answer != 0 && answer != 1)
        return;
    NewListItem();
    // Edit As names feed the combos refreshed here, so the combos are refreshed after each change
    // to the list.
    RefreshInterfaceCombos();
    RFileInterface *fi = CurrentInterface;
    if (!fi)
        return;
    if (answer == 0) {
        fi->textMode = 1;
        gConfig->SetTextInterfaceDefaults(fi);
    } else {
        fi->textMode = 0;
        gConfig->SetHexInterfaceDefaults(fi);
    }
    // The defaults are set after NewListItem has shown the record, so the record is shown again to
    // bring the controls in line with them.
    ShowListItem(2, GetCurrentRow(2));
}

// Every Delete button shares DeleteListItem, which acts on CurrentListKind.
void TFormOptions::on_ButtonExternalDelete_clicked()
{
    DeleteListItem();
}
void TFormOptions::on_ButtonInterfaceDelete_clicked()
{
    // Refreshed after each delete so the combos follow the Edit As list.
    DeleteListItem();
    RefreshInterfaceCombos();
}
void TFormOptions::on_ButtonCharSetDelete_clicked()
{
    DeleteListItem();
}
void TFormOptions::on_ButtonHighlightDelete_clicked()
{
    DeleteListItem();
}
void TFormOptions::on_ButtonSyntaxDelete_clicked()
{
    DeleteListItem();
}
void TFormOptions::on_ButtonScriptDelete_clicked()
{
    DeleteListItem();
}
void TFormOptions::on_ButtonTemplateDelete_clicked()
{
    DeleteListItem();
}
void TFormOptions::on_ButtonPermissionDelete_clicked()
{
    DeleteListItem();
}

// Every Move button likewise acts on CurrentListKind.
void TFormOptions::on_ButtonExternalMoveUp_clicked()
{
    MoveListItemUp();
}
void TFormOptions::on_ButtonInterfaceMoveUp_clicked()
{
    MoveListItemUp();
    RefreshInterfaceCombos();
}
void TFormOptions::on_ButtonCharSetMoveUp_clicked()
{
    MoveListItemUp();
}
void TFormOptions::on_ButtonHighlightMoveUp_clicked()
{
    MoveListItemUp();
}
void TFormOptions::on_ButtonSyntaxMoveUp_clicked()
{
    MoveListItemUp();
}
void TFormOptions::on_ButtonScriptMoveUp_clicked()
{
    MoveListItemUp();
}
void TFormOptions::on_ButtonTemplateMoveUp_clicked()
{
    MoveListItemUp();
}
void TFormOptions::on_ButtonPermissionMoveUp_clicked()
{
    MoveListItemUp();
}

void TFormOptions::on_ButtonExternalMoveDown_clicked()
{
    MoveListItemDown();
}
void TFormOptions::on_ButtonInterfaceMoveDown_clicked()
{
    MoveListItemDown();
    RefreshInterfaceCombos();
}
void TFormOptions::on_ButtonCharSetMoveDown_clicked()
{
    MoveListItemDown();
}
void TFormOptions::on_ButtonHighlightMoveDown_clicked()
{
    MoveListItemDown();
}
void TFormOptions::on_ButtonSyntaxMoveDown_clicked()
{
    MoveListItemDown();
}
void TFormOptions::on_ButtonScriptMoveDown_clicked()
{
    MoveListItemDown();
}
void TFormOptions::on_ButtonTemplateMoveDown_clicked()
{
    MoveListItemDown();
}
void TFormOptions::on_ButtonPermissionMoveDown_clicked()
{
    MoveListItemDown();
}

// The name edits send typing to RenameListItem; the Edit As edit also refreshes its combos.
void TFormOptions::on_EditExternalName_textEdited(const QString &text)
{
    RenameListItem(text);
}
void TFormOptions::on_EditInterfaceName_textEdited(const QString &text)
{
    RenameListItem(text);
    RefreshInterfaceCombos();
}
void TFormOptions::on_EditHighlightName_textEdited(const QString &text)
{
    RenameListItem(text);
}
void TFormOptions::on_EditScriptName_textEdited(const QString &text)
{
    RenameListItem(text);
}
void TFormOptions::on_EditTemplateName_textEdited(const QString &text)
{
    RenameListItem(text);
}
void TFormOptions::on_EditCharSetName_textEdited(const QString &text)
{
    RenameListItem(text);
}
