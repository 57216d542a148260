// The commands every results view offers its hosts' context menus: going
// to declarations and to the address or sector a value names, expanding
// whole subtrees, clearing the results and showing local variables.
#include "results/RTemplateView.h"

#include "base/containers/RList.h"
#include "base/text/RFormat.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"

#include <QAction>
#include <QMenu>
#include <QPaintEvent>
#include <QTimer>

namespace {

// Each hook is optional and is tested before each call. InstallCommandHooks copies a whole set in,
// and the same hooks serve every view.
RTemplateView::CommandHooks gCommandHooks;

struct CommandSpec
{
    const char *name;
    const char *text;
    bool checkable;
};

// The position of each entry must match the target pointer in the same position in
// CreateCommandActions, because the two are paired by index.
const CommandSpec kCommandActions[] = {
    {"ActionExpandAllChildren", "&Expand All Children of Node", false},
    {"ActionExpandAllNodes", "E&xpand All Nodes", false},
    {"ActionClear", "C&lear", false},
    {"ActionShowLocalVariables", "&Show Local Variables", true},
    {"ActionGotoAddress", "Goto &Address", false},
    {"ActionGotoSector", "Goto &Sector", false},
    {"ActionGotoDefinition", "Goto De&finition", false},
    {"ActionGotoTypeDefinition", "Goto T&ype Definition", false},
    {"ActionExportCSV", "Export CS&V...", false},
    {"ActionExportXML", "Export X&ML...", false},
};

// May return null, so every caller checks the host before using it.
RPageHost *CommandHost()
{
    return RPageHost::Get();
}

} // namespace

void RTemplateView::InstallCommandHooks(const CommandHooks &hooks)
{
    gCommandHooks = hooks;
}

// An existing direct child with the same object name is reused, and the first match found is
// returned. Otherwise a new action is parented to this view.
QAction *RTemplateView::CommandAction(const char *name, const QString &text)
{
    const QString objectName = QString::fromLatin1(name);
    for (QAction *a : findChildren<QAction *>(objectName, Qt::FindDirectChildrenOnly))
        return a;
    auto *a = new QAction(text, this);
    a->setObjectName(objectName);
    return a;
}

void RTemplateView::CreateCommandActions()
{
    // The i-th pointer receives the action built from the i-th kCommandActions entry. Both lists
    // must keep the same length and order.
    QAction **targets[] = {&ActionExpandAllChildren, &ActionExpandAllNodes,
                         &ActionClear,             &ActionShowLocalVariables,
                         &ActionGotoAddress,       &ActionGotoSector,
                         &ActionGotoDefinition,    &ActionGotoTypeDefinition,
                         &ActionExportCSV,         &ActionExportXML};
    int i = 0;
    for (const CommandSpec &spec : kCommandActions) {
        QAction *a = CommandAction(spec.name, tr(spec.text));
        a->setCheckable(spec.checkable);
        *targets[i++] = a;
    }
    connect(ActionExpandAllChildren, &QAction::triggered, this,
            &RTemplateView::on_ActionExpandAllChildren_triggered);
    connect(ActionExpandAllNodes, &QAction::triggered, this,
            &RTemplateView::on_ActionExpandAllNodes_triggered);
    connect(ActionClear, &QAction::triggered, this, &RTemplateView::on_ActionClear_triggered);
    connect(ActionShowLocalVariables, &QAction::triggered, this,
            &RTemplateView::on_ActionShowLocalVariables_triggered);
    connect(ActionGotoAddress, &QAction::triggered, this,
            &RTemplateView::on_ActionGotoAddress_triggered);
    connect(ActionGotoSector, &QAction::triggered, this,
            &RTemplateView::on_ActionGotoSector_triggered);
    connect(ActionGotoDefinition, &QAction::triggered, this,
            &RTemplateView::on_ActionGotoDefinition_triggered);
    connect(ActionGotoTypeDefinition, &QAction::triggered, this,
            &RTemplateView::on_ActionGotoTypeDefinition_triggered);
    connect(ActionExportCSV, &QAction::triggered, this, &RTemplateView::on_ActionExportCSV_triggered);
    connect(ActionExportXML, &QAction::triggered, this, &RTemplateView::on_ActionExportXML_triggered);
}

// ---- rows

RList *RTemplateView::RowsIfReady() const
{
    // A cached row list is returned as is. A new one is built only when no run is filling these
    // results, and null is returned otherwise.
    if (!results)
        return nullptr;
    if (RList *rows = results->RowLists[rowSet])
        return rows;
    // The worker may be adding variables: never walk them from here.
    if (CommandHost() && CommandHost()->IsRunActive(results))
        return nullptr;
    // The list is built for this view's row set with the current show-locals choice, so toggling
    // locals changes which rows are built.
    return RVariableRows::BuildRowList(results, rowSet, 1, GetShowLocalVariables(), 0);
}

void RTemplateView::RebuildRows()
{
    // Skipped while a run is active, for the same reason RowsIfReady avoids walking the variables
    // then.
    if (!results || (CommandHost() && CommandHost()->IsRunActive(results)))
        return;
    // Rebuilt from the variables: keeping the old rows would pair them with
    // the wrong variables once local rows come or go.
    RVariableRows::SaveViewExpansion(results, rowSet);
    // The expansion state is saved before the build and cleared after it, so the new rows can take
    // back the old open or closed states.
    RVariableRows::BuildRowList(results, rowSet, 1, GetShowLocalVariables(), 0);
    RVariableRows::ClearSavedExpansion(results);
}

void RTemplateView::paintEvent(QPaintEvent *event)
{
    RPageHost *host = CommandHost();
    // Without rows a paint reads nothing of the results.
    const RList *rows = results ? results->RowLists[rowSet] : nullptr;
    // Plain painting is used when there are no rows, no host, or no active run on these results.
    if (!rows || rows->Count == 0 || !host || !host->IsRunActive(results)) {
        RResultsGrid::paintEvent(event);
        return;
    }
    // Partial results of a running template: read while the worker waits.
    const bool painted = results->ReadResultsLocked(20, [&] { RResultsGrid::paintEvent(event); });
    // When ReadResultsLocked reports that the paint did not run, one viewport update is scheduled
    // 100 ms later. paintRetryPosted keeps at most one such retry pending.
    if (!painted && !paintRetryPosted) {
        paintRetryPosted = 1;
        QTimer::singleShot(100, this, [this] {
            paintRetryPosted = 0;
            viewport()->update();
        });
    }
}

// ---- show local variables

int RTemplateView::GetShowLocalVariables() const
{
    // A host-supplied pointer takes precedence. Otherwise row set 1 uses the pages setting and
    // every other row set uses the general one. Without a config the result is 0.
    if (showLocals)
        return *showLocals;
    if (!gConfig)
        return 0;
    return rowSet == 1 ? gConfig->ShowLocalVariablesInPages : gConfig->ShowLocalVariables;
}

void RTemplateView::SetShowLocalVariables(int on)
{
    // The write picks the same storage as GetShowLocalVariables, so a set is always seen by the
    // next get.
    if (showLocals)
        *showLocals = on;
    else if (gConfig)
        (rowSet == 1 ? gConfig->ShowLocalVariablesInPages : gConfig->ShowLocalVariables) = on;
}

bool RTemplateView::IsShowLocalsAvailable() const
{
    // Offered when the host supplied a locals flag, or when this view shows its own page's
    // template results.
    return showLocals || (page && results && results == page->templateResults);
}

void RTemplateView::on_ActionShowLocalVariables_triggered(bool checked)
{
    // The order matters here. The setting is stored, other views are told through the signal with
    // 1, the rows are rebuilt with the new setting, and only then is the view refreshed.
    SetShowLocalVariables(checked ? 1 : 0);
    emit OnUpdateAllTemplateResults(1, this);
    if (results)
        RebuildRows();
    Refresh();
}

// ---- the menu

void RTemplateView::AddContextMenuActions(QMenu *menu)
{
    menu->addAction(ActionGotoDefinition);
    menu->addAction(ActionGotoTypeDefinition);
    menu->addSeparator();
    AddCopyMenu(menu);
    menu->addSeparator();
    menu->addAction(ActionExpandAllChildren);
    menu->addAction(ActionExpandAllNodes);
    menu->addSeparator();
    menu->addAction(ActionExportCSV);
    menu->addAction(ActionExportXML);
    menu->addSeparator();
    menu->addAction(ActionGotoAddress);
    menu->addAction(ActionGotoSector);
    menu->addSeparator();
    menu->addSeparator();
    menu->addMenu(GetDisplayFormatMenu());
}

QMenu *RTemplateView::GetGotoMenu()
{
    // Built once and holding only the two goto actions. UpdateGotoActions shows or hides its menu
    // action together with them.
    if (!gotoMenu) {
        gotoMenu = new QMenu(tr("&Goto"), this);
        gotoMenu->addAction(ActionGotoAddress);
        gotoMenu->addAction(ActionGotoSector);
    }
    return gotoMenu;
}

bool RTemplateView::UpdateActions()
{
    UpdateCopyActions();
    RList *rows = GetRows();
    const int row = currentIndex().row();
    // The row must lie inside the row list, because HasRowDeclaration indexes it directly.
    const bool onRow = results && rows && rows->Count > 0 && row >= 0 && row < rows->Count;
    ActionGotoDefinition->setVisible(onRow &&
                                     RRowTexts::HasRowDeclaration(results, rows, row, false) > 0);
    ActionGotoTypeDefinition->setVisible(onRow &&
                                         RRowTexts::HasRowDeclaration(results, rows, row, true) > 0);
    const bool expandable = row < tableModel->rowCount();
    ActionExpandAllChildren->setVisible(expandable);
    ActionExpandAllNodes->setVisible(expandable);
    ActionClear->setVisible(true);
    // Clear stays visible but is disabled while the running hook reports a run. ClearResults
    // repeats the same check.
    ActionClear->setEnabled(!(gCommandHooks.isRunning && gCommandHooks.isRunning()));
    UpdateFormatActions();
    ActionShowLocalVariables->setVisible(IsShowLocalsAvailable());
    ActionShowLocalVariables->setChecked(GetShowLocalVariables() != 0);
    // The return value says whether the current value cell holds a usable goto value.
    return UpdateGotoActions();
}

bool RTemplateView::UpdateGotoActions()
{
    // The model the view shows: the inspector's built-in rows have their own.
    const QModelIndex current = currentIndex();
    const QAbstractItemModel *shown = model();
    QString text;
    // Column 1 of the displayed model is read, which need not be tableModel.
    if (current.isValid() && shown && shown->columnCount() > 1)
        text = shown->data(shown->index(current.row(), 1), Qt::DisplayRole).toString();
    // Only the text before the first space is parsed. For example, "1024 rest" is parsed as
    // "1024".
    const int space = text.indexOf(QLatin1Char(' '));
    if (space >= 0)
        text.truncate(space);
    int error = -1;
    const Rint64 value = text.isEmpty() ? 0 : ParseInteger(text, 1, &error, true, true, nullptr);
    // An empty text, a parse error or a value of zero or less hides both goto actions and resets
    // gotoValue to 0. The text is also appended to the action captions.
    if (text.isEmpty() || error != 0 || value <= 0) {
        ActionGotoAddress->setVisible(false);
        ActionGotoSector->setVisible(false);
        if (gotoMenu)
            gotoMenu->menuAction()->setVisible(false);
        gotoValue = 0;
        return false;
    }
    gotoValue = value;
    ActionGotoAddress->setText(tr("Goto &Address ") + text);
    ActionGotoSector->setText(tr("Goto &Sector ") + text);
    ActionGotoAddress->setVisible(true);
    ActionGotoSector->setVisible(true);
    if (gotoMenu)
        gotoMenu->menuAction()->setVisible(true);
    return true;
}

// ---- goto

int RTemplateView::GotoValueAddress(int sector)
{
    TFormEdit *target = GotoPage();
    if (!target)
        return -1;
    RPageHost *host = CommandHost();
    const Rint64 size = target->GetFile() ? target->GetFile()->Size() : 0;
    Rint64 address = gotoValue;
    // Sector mode multiplies by the page's sector size. With a sector size of 512 and a file size
    // of 4096, value 8 passes, giving 4096. Value 9 passes the first test, since 4096/512+1 is 9,
    // but its product of 4608 exceeds the size.
    if (sector) {
        const Rint64 sectorSize = target->GetSectorSize();
        // A product past 64 bits is out of range as well.
        if (sectorSize <= 0 || gotoValue > size / sectorSize + 1 ||
            (address = gotoValue * sectorSize) > size) {
            if (host)
                host->ShowStatusWarning(tr("Sector out of range."));
            return -1;
        }
    } else if (address > size) {
        if (host)
            host->ShowStatusWarning(tr("Byte address out of range."));
        return -1;
    }
    if (host && host->CurrentPage() != target)
        host->SetCurrentFile(target);
    target->FocusEditor();
    const int old = navigating;
    // navigating is raised around the selection and cursor moves, then restored to its previous
    // value rather than cleared, so nested navigation keeps its state.
    navigating = 1;
    target->SetSelection(address, 0, 1);
    target->SetCursorPosition(address, RNavReason::Goto);
    navigating = old;
    if (host)
        host->ShowStatusMessage(FormatString("Jumped to address %lld [%llXh]",
                                                  (long long)address,
                                                  (unsigned long long)address));
    return 0;
}

void RTemplateView::on_ActionGotoAddress_triggered()
{
    GotoValueAddress(0);
}

void RTemplateView::on_ActionGotoSector_triggered()
{
    GotoValueAddress(1);
}

int RTemplateView::GotoDefinition(int kind)
{
    RList *rows = GetRows();
    const int row = currentIndex().row();
    if (!results || !rows || row < 0 || row >= rows->Count)
        return -1;
    // Kind 1 asks for the type's declaration. The result is 0 only when GetRowSourceLocation
    // returns a positive value.
    return RRowTexts::GetRowSourceLocation(results, rows, row, kind == 1) > 0 ? 0 : -1;
}

void RTemplateView::on_ActionGotoDefinition_triggered()
{
    GotoDefinition(0);
}

void RTemplateView::on_ActionGotoTypeDefinition_triggered()
{
    GotoDefinition(1);
}

// ---- expanding

void RTemplateView::ExpandAllChildren(int row, int column)
{
    RList *rows = GetRows();
    if (!results || !rows || row < 0 || row >= rows->Count)
        return;
    // A negative expand state means the row cannot be expanded.
    if (RVariableRows::GetRowExpandState(results, rows, row) < 0)
        return;
    // Begin(-1) starts the progress with no known total, because the subtree size is not known in
    // advance.
    RProgress *progress = RProgress::Begin(-1);
    // A collapsed row (state 0) is opened first, so ExpandSubtree has children to walk.
    if (RVariableRows::GetRowExpandState(results, rows, row) == 0)
        RVariableRows::ExpandRow(results, rows, row, 1, rowSet, 0);
    RVariableRows::ExpandSubtree(results, rows, row, rowSet, progress);
    progress->End();
    Refresh();
    RefreshOtherResultsViews();
    setFocus(Qt::OtherFocusReason);
    const bool old = navigating;
    navigating = 1;
    // The column is clamped to the model's range before the same cell is made current again, under
    // the navigating guard.
    setCurrentIndex(tableModel->index(row, qBound(0, column, tableModel->columnCount() - 1)));
    navigating = old;
}

void RTemplateView::ExpandAllNodes()
{
    RList *rows = GetRows();
    if (!results || !rows || rows->Count == 0)
        return;
    // The count is fixed at the start. Cancelling stops the loop, leaving the rows before the
    // current index unopened.
    RProgress *progress = RProgress::Begin(rows->Count);
    // Backwards: opening a row moves only the rows after it.
    for (int i = rows->Count - 1; i >= 0 && !progress->IsCancelled(); --i) {
        const int state = RVariableRows::GetRowExpandState(results, rows, i);
        // Rows flagged FlagOpenSuppress are skipped and do not advance the progress.
        if (state < 0 || (rows->At<RVariableRow>(i)->Variable->Flags &
                          RVariableRows::FlagOpenSuppress))
            continue;
        if (state == 0)
            RVariableRows::ExpandRow(results, rows, i, 1, rowSet, 0);
        RVariableRows::ExpandSubtree(results, rows, i, rowSet, progress);
        progress->Update(1);
    }
    progress->End();
    Refresh();
    RefreshOtherResultsViews();
    setFocus(Qt::OtherFocusReason);
    const bool old = navigating;
    navigating = 1;
    if (tableModel->rowCount() > 0)
        setCurrentIndex(tableModel->index(0, 0));
    navigating = old;
}

void RTemplateView::on_ActionExpandAllChildren_triggered()
{
    const QModelIndex current = currentIndex();
    ExpandAllChildren(current.row(), current.column());
}

void RTemplateView::on_ActionExpandAllNodes_triggered()
{
    ExpandAllNodes();
}

// ---- clear

void RTemplateView::ClearResults()
{
    if (!results)
        return;
    // Results that a run is filling stay (the action is disabled then).
    if (gCommandHooks.isRunning && gCommandHooks.isRunning())
        return;
    RPageHost *host = CommandHost();
    // Results not from a template run belong to a script. They are cleared through the page that
    // the findPageByScriptResults hook returns, and nothing happens when that hook is absent or
    // finds no page.
    if (results->RunMode != RUN_TEMPLATE) {
        TFormEdit *owner =
            gCommandHooks.findPageByScriptResults ? gCommandHooks.findPageByScriptResults(results)
                                                  : nullptr;
        if (!owner)
            return;
        owner->ClearScriptResults();
        owner->UpdateTemplateResults();
        if (host)
            host->ShowStatusMessage(tr("Cleared script."));
        return;
    }
    TFormEdit *target = page;
    // Template results are cleared only through this view's page, and only when a row list can be
    // obtained.
    if (!target || !GetRows())
        return;
    target->ClearTemplateResults();
    target->UpdateTemplateResults();
    if (host)
        host->ShowStatusMessage(tr("Cleared template."));
}

void RTemplateView::on_ActionClear_triggered()
{
    ClearResults();
}
