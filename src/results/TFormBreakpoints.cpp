/*
 * Shows the current page's breakpoints in a one-column table and turns menu and grid actions into
 * edits of that list or into signals. The model stores nothing: each rowCount and data call asks
 * CurrentList, which reads the page from RDebugPanelHooks, so Refresh only has to reset the model
 * for the view to query again. Removing and clearing edit the list in place and then emit
 * onBreakpointsModified, while adding only emits onBreakpointToggle with a zero-based line. Column
 * width and dockability live in a shared state block that ReadState and WriteState move to and
 * from a stream.
 */
#include "results/TFormBreakpoints.h"

#include "config/RStateBlocks.h"
#include "editor/REditOrvo.h"
#include "lang/interp/RBreakpoints.h"
#include "page/TFormEdit.h"
#include "results/RDebugPanelHooks.h"
#include "ui/RWidgetState.h"
#include "widgets/RDialogFrame.h"
#include "widgets/TFormInput.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// The panel built last, returned by Instance; the destructor clears it only if it still names the
// panel being destroyed, so destroying an earlier panel does not unset a later one.
TFormBreakpoints *gBreakpointsPanel = nullptr;

// Each action gets an object name so that connectSlotsByName, called at the end of the
// constructor, links it to the matching on_<name>_triggered slot; a name that matches no slot
// leaves the action unconnected.
QAction *MakeBreakpointsAction(QWidget *owner, const char *name, const QString &text)
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QLatin1String(name));
    return a;
}

} // namespace

// ---- Model

int RBreakpointTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: only the invisible root has rows.
    if (parent.isValid())
        return 0;
    RBreakpointList *list = TFormBreakpoints::CurrentList();
    // An empty list shows no row; only a missing one keeps the blank row.
    return list ? list->GetCount() : 1;
}

int RBreakpointTableModel::columnCount(const QModelIndex &parent) const
{
    // One column under the root, none under any item.
    return parent.isValid() ? 0 : 1;
}

QVariant RBreakpointTableModel::data(const QModelIndex &index, int role) const
{
    // Non-display roles, other columns and the case with no page all give an empty QVariant.
    if (role != Qt::DisplayRole || index.column() != 0 || !RDebugPanelHooks::Page())
        return QVariant();
    RBreakpointList *list = TFormBreakpoints::CurrentList();
    // The single blank row shown when there is no list, and any row past the end, display an empty
    // string.
    if (!list || index.row() < 0 || index.row() >= list->GetCount())
        return QString();
    return QStringLiteral("Line ") + QString::number(list->GetLine(index.row()) + 1);
}

QVariant RBreakpointTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Line Number");
    return QVariant();
}

// ---- Panel

TFormBreakpoints::TFormBreakpoints(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("FormBreakpoints"));
    resize(285, 308);
    setWindowTitle(QStringLiteral("Breakpoints"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    GridBreakpoints = new RTableView(this);
    GridBreakpoints->setObjectName(QStringLiteral("GridBreakpoints"));
    GridBreakpoints->setFrameShape(QFrame::NoFrame);
    // The custom policy makes the grid emit customContextMenuRequested, which the by-name slot
    // turns into the popup.
    GridBreakpoints->setContextMenuPolicy(Qt::CustomContextMenu);
    verticalLayout->addWidget(GridBreakpoints);

    ActionAddBreakpoint = MakeBreakpointsAction(this, "ActionAddBreakpoint", QStringLiteral("&Add Breakpoint..."));
    ActionRemoveBreakpoint =
        MakeBreakpointsAction(this, "ActionRemoveBreakpoint", QStringLiteral("&Remove Breakpoint"));
    ActionCopy = MakeBreakpointsAction(this, "ActionCopy", QStringLiteral("&Copy"));
    ActionCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    ActionCopyRow = MakeBreakpointsAction(this, "ActionCopyRow", QStringLiteral("Copy &Row"));
    ActionCopyColumn = MakeBreakpointsAction(this, "ActionCopyColumn", QStringLiteral("Co&py Column"));
    ActionCopyTable = MakeBreakpointsAction(this, "ActionCopyTable", QStringLiteral("Copy &Table"));
    ActionExportCSV = MakeBreakpointsAction(this, "ActionExportCSV", QStringLiteral("Export CS&V..."));
    ActionClear = MakeBreakpointsAction(this, "ActionClear", QStringLiteral("C&lear All Breakpoints"));
    ActionAllowDocking = MakeBreakpointsAction(this, "ActionAllowDocking", QStringLiteral("&Allow Docking"));
    ActionAllowDocking->setCheckable(true);
    ActionExportXML = MakeBreakpointsAction(this, "ActionExportXML", QStringLiteral("Export X&ML..."));

    gBreakpointsPanel = this;
    // Parented to the panel, so it is deleted with it; it finds the list through CurrentList, so
    // it needs no pointer back to the panel.
    model = new RBreakpointTableModel(this);
    GridBreakpoints->setModel(model);
    auto *delegate = new RBreakpointItemDelegate(GridBreakpoints);
    delegate->setParent(GridBreakpoints);
    GridBreakpoints->setItemDelegate(delegate);
    // Starts the column at the width saved in State().
    GridBreakpoints->horizontalHeader()->resizeSection(0, State().width);

    contextMenu = new QMenu(this);
    contextMenu->addAction(ActionAddBreakpoint);
    contextMenu->addAction(ActionRemoveBreakpoint);
    contextMenu->addSeparator();
    contextMenu->addAction(ActionCopy);
    contextMenu->addAction(ActionCopyTable);
    contextMenu->addSeparator();
    contextMenu->addAction(ActionClear);
    contextMenu->addSeparator();
    contextMenu->addAction(ActionAllowDocking);
    // Must run after the grid and every action exist with their object names, or their slots stay
    // unconnected.
    QMetaObject::connectSlotsByName(this);
}

TFormBreakpoints::~TFormBreakpoints()
{
    if (gBreakpointsPanel == this)
        gBreakpointsPanel = nullptr;
}

TFormBreakpoints *TFormBreakpoints::Instance()
{
    return gBreakpointsPanel;
}

RBreakpointList *TFormBreakpoints::CurrentList()
{
    TFormEdit *page = RDebugPanelHooks::Page();
    return page ? page->breakpointList : nullptr;
}

RSingleColumnPanelState &TFormBreakpoints::State()
{
    // Uses the built-in state block when RStateBlocks has one; otherwise a function-local static,
    // so every call returns the same object and changes persist for the run.
    if (RSingleColumnPanelState *s = RStateBlocks::BuiltIn<RSingleColumnPanelState>(36))
        return *s;
    static RSingleColumnPanelState fallback;
    return fallback;
}

void TFormBreakpoints::ReadState(FILE *stream, int version)
{
    // Reads into a copy, so a failed read (any non-zero result) leaves the current state and
    // docking untouched.
    RSingleColumnPanelState read = State();
    if (read.Read(stream, version) == 0) {
        State() = read;
        SetDockable(this, read.dockable != 0);
    }
}

void TFormBreakpoints::WriteState(FILE *stream, int version)
{
    // Captures the width the user has dragged the column to, so the saved state matches the
    // screen.
    State().width = GridBreakpoints->horizontalHeader()->sectionSize(0);
    State().Write(stream, version);
}

void TFormBreakpoints::Refresh()
{
    // Resetting makes the view drop its rows and query rowCount and data again, which picks up the
    // current list.
    model->Reset();
}

void TFormBreakpoints::RefreshIfVisible()
{
    // A hidden panel skips the reset; showEvent refreshes it when it is shown, so it catches up
    // then.
    if (isVisible())
        Refresh();
}

void TFormBreakpoints::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Refresh();
}

void TFormBreakpoints::UpdateFont(const QFont &font)
{
    // Only a changed font is applied, and the row height is then recomputed to fit it.
    if (GridBreakpoints->font() != font) {
        GridBreakpoints->setFont(font);
        GridBreakpoints->UpdateRowHeight();
    }
}

void TFormBreakpoints::ApplyFont(const QFont &font)
{
    UpdateFont(font);
    // Puts the saved column width back after the font is applied.
    GridBreakpoints->horizontalHeader()->resizeSection(0, State().width);
}

void TFormBreakpoints::UpdateMenu()
{
    TFormEdit *page = RDebugPanelHooks::Page();
    RBreakpointList *list = CurrentList();
    // Adding is offered only on script or template pages.
    ActionAddBreakpoint->setVisible(page &&
                                    (page->IsScriptInterface() || page->IsTemplateInterface()));
    const int row = GridBreakpoints->currentIndex().row();
    // Removing needs a current row that indexes a real breakpoint, not the blank row or a row past
    // the end.
    ActionRemoveBreakpoint->setVisible(list && row >= 0 && row < list->GetCount());
    ActionClear->setVisible(list && list->GetCount() > 0);
    UpdateDockActions(this, ActionAllowDocking, nullptr);
}

void TFormBreakpoints::on_GridBreakpoints_customContextMenuRequested(const QPoint &pos)
{
    // Visibility is worked out just before each popup so it matches the current page and
    // selection.
    UpdateMenu();
    PopupMenuAtHeader(GridBreakpoints, contextMenu, pos);
}

void TFormBreakpoints::on_GridBreakpoints_activated(const QModelIndex &index)
{
    TFormEdit *page = RDebugPanelHooks::Page();
    RBreakpointList *list = CurrentList();
    // Without a page or list, or for a row outside the list, activation does nothing.
    if (!page || !list || index.row() < 0 || index.row() >= list->GetCount())
        return;
    const Rint64 line = list->GetLine(index.row());
    if (line < 0 || line >= page->GetLineCount())
        return;
    // The stored line is zero-based, and the line + 1 passed here is its one-based number.
    page->GotoLine(line + 1, -1, false, RNavReason::Goto);
    // Focus moves into the editor view so the user can continue there.
    if (REditOrvo *view = page->CurrentView())
        view->setFocus(Qt::OtherFocusReason);
}

void TFormBreakpoints::on_ActionAddBreakpoint_triggered()
{
    TFormEdit *page = RDebugPanelHooks::Page();
    if (!page)
        return;
    TFormInput *input = TFormInput::Shared(GetDialogFrame(window()));
    const Rint64 lines = page->GetLineCount();
    // The allowed range runs from 1 to the page's line count, kept at least 1 and capped at
    // INT32_MAX for the int dialog: an empty page gives 1..1, a 500-line page 1..500.
    input->Setup(QStringLiteral("Add Breakpoint"),
                 QStringLiteral("Enter the line number of the breakpoint:"), QStringLiteral("1"),
                 1, int(std::min<Rint64>(std::max<Rint64>(lines, 1), INT32_MAX)));
    if (input->exec() != QDialog::Accepted)
        return;
    int error = 0;
    const Rint64 value = input->GetValue(&error);
    // A parse error or a value below 1 does nothing; otherwise the value goes back to zero-based
    // and only the toggle is requested, with add set to 1, leaving the list change to the
    // receiver.
    if (error == 0 && value >= 1)
        emit onBreakpointToggle(value - 1, 1);
}

void TFormBreakpoints::on_ActionRemoveBreakpoint_triggered()
{
    RBreakpointList *list = CurrentList();
    const int row = GridBreakpoints->currentIndex().row();
    if (!list || row < 0 || row >= list->GetCount())
        return;
    // Removes by the row's line number and then signals, so whatever shows breakpoints can update;
    // this panel's model is not reset here.
    list->RemoveLine(list->GetLine(row));
    emit onBreakpointsModified();
}

void TFormBreakpoints::on_ActionClear_triggered()
{
    RBreakpointList *list = CurrentList();
    if (!list)
        return;
    // Empties the list in place; as with removal, the change is reported only through
    // onBreakpointsModified.
    list->Clear();
    emit onBreakpointsModified();
}

void TFormBreakpoints::on_ActionCopy_triggered()
{
    // The copy slots hand the grid to shared helpers that copy a cell, a row, a column or the
    // whole table.
    CopyTableCell(GridBreakpoints);
}

void TFormBreakpoints::on_ActionCopyRow_triggered()
{
    CopyTableRow(GridBreakpoints);
}

void TFormBreakpoints::on_ActionCopyColumn_triggered()
{
    CopyTableColumn(GridBreakpoints);
}

void TFormBreakpoints::on_ActionCopyTable_triggered()
{
    CopyTableAll(GridBreakpoints);
}

void TFormBreakpoints::on_ActionAllowDocking_triggered(bool checked)
{
    // Stored in State so WriteState saves it and ReadState applies it again.
    State().dockable = checked ? 1 : 0;
    SetDockable(this, checked);
}
