/*
 * Lists the paused program's calls in a one-column table whose model asks the panel for each row,
 * and lets a row choose the frame the debugger shows. SetProgram stores the RCompile and resets
 * the model; RowCount and GetRowText then map table rows, innermost first, onto the program's call
 * stack entries in reverse order, with one extra row for the main program. Activating a row emits
 * onGotoLine for its line, sets the program's current frame and always ends by emitting
 * onCallStackActivated.
 */
#include "results/TFormCallStack.h"

#include "base/threads/RMessages.h"
#include "config/RStateBlocks.h"
#include "lang/interp/RCompile.h"
#include "ui/RWidgetState.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// The panel built last; only that panel's destructor clears it.
TFormCallStack *gCallStackPanel = nullptr;

// The object name lets connectSlotsByName link the action to its on_<name>_triggered slot.
QAction *MakeCallStackAction(QWidget *owner, const char *name, const QString &text)
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QLatin1String(name));
    return a;
}

} // namespace

// ---- Model

int RCallStackTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat; the panel decides the row count.
    return parent.isValid() ? 0 : panel->RowCount();
}

int RCallStackTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant RCallStackTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || index.column() != 0)
        return QVariant();
    // Row text comes from the panel, which returns an empty string for rows it cannot fill.
    return panel->GetRowText(index.row());
}

QVariant RCallStackTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Name");
    return QVariant();
}

// ---- Panel

TFormCallStack::TFormCallStack(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("FormCallStack"));
    resize(285, 308);
    setWindowTitle(QStringLiteral("Call Stack"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    GridCallStack = new RTableView(this);
    GridCallStack->setObjectName(QStringLiteral("GridCallStack"));
    GridCallStack->setFrameShape(QFrame::NoFrame);
    GridCallStack->setContextMenuPolicy(Qt::CustomContextMenu);
    verticalLayout->addWidget(GridCallStack);

    ActionCopy = MakeCallStackAction(this, "ActionCopy", QStringLiteral("&Copy"));
    ActionCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    ActionCopyRow = MakeCallStackAction(this, "ActionCopyRow", QStringLiteral("Copy &Row"));
    ActionCopyColumn = MakeCallStackAction(this, "ActionCopyColumn", QStringLiteral("Co&py Column"));
    ActionCopyTable = MakeCallStackAction(this, "ActionCopyTable", QStringLiteral("Copy &Table"));
    ActionExportCSV = MakeCallStackAction(this, "ActionExportCSV", QStringLiteral("Export CS&V..."));
    ActionAllowDocking =
        MakeCallStackAction(this, "ActionAllowDocking", QStringLiteral("&Allow Docking"));
    ActionAllowDocking->setCheckable(true);
    ActionExportXML = MakeCallStackAction(this, "ActionExportXML", QStringLiteral("Export X&ML..."));

    gCallStackPanel = this;
    model = new RCallStackTableModel(this);
    // The model's constructor passes no QObject parent, so this makes the panel own the model and
    // delete it.
    model->setParent(this);
    GridCallStack->setModel(model);
    auto *delegate = new RCallstacktItemDelegate(GridCallStack);
    delegate->setParent(GridCallStack);
    GridCallStack->setItemDelegate(delegate);
    // Starts the column at the width saved in State().
    GridCallStack->horizontalHeader()->resizeSection(0, State().width);

    contextMenu = new QMenu(this);
    contextMenu->addAction(ActionCopy);
    contextMenu->addAction(ActionCopyTable);
    contextMenu->addSeparator();
    contextMenu->addAction(ActionAllowDocking);
    // Must run after the grid and every action exist with their object names, or their slots stay
    // unconnected.
    QMetaObject::connectSlotsByName(this);
}

TFormCallStack::~TFormCallStack()
{
    if (gCallStackPanel == this)
        gCallStackPanel = nullptr;
}

TFormCallStack *TFormCallStack::Instance()
{
    return gCallStackPanel;
}

RSingleColumnPanelState &TFormCallStack::State()
{
    if (RSingleColumnPanelState *s = RStateBlocks::BuiltIn<RSingleColumnPanelState>(37))
        return *s;
    // Built once on first use with width 310 and a first version; it serves only when RStateBlocks
    // has no built-in block.
    static RSingleColumnPanelState fallback = [] {
        RSingleColumnPanelState s;
        s.firstVersion = RConfigVersion::kV10005;
        s.width = 310;
        return s;
    }();
    return fallback;
}

void TFormCallStack::ReadState(FILE *stream, int version)
{
    RSingleColumnPanelState read = State();
    // Reads into a copy, so a failed read leaves the current state and docking untouched.
    if (read.Read(stream, version) == 0) {
        State() = read;
        SetDockable(this, read.dockable != 0);
    }
}

void TFormCallStack::WriteState(FILE *stream, int version)
{
    // Captures the current column width so the saved state matches the screen.
    State().width = GridCallStack->horizontalHeader()->sectionSize(0);
    State().Write(stream, version);
}

void TFormCallStack::SetProgram(RCompile *p)
{
    program = p;
    // The reset makes the rows follow the new program; a null program leaves one blank row.
    model->Reset();
}

int TFormCallStack::RowCount() const
{
    // One row per call plus the main program: a stack of 2 calls gives 3 rows, and no program
    // gives a single blank row.
    return program ? program->GetCallStackSize() + 1 : 1;
}

QString TFormCallStack::GetRowText(int row) const
{
    if (!program)
        return QString();
    const int size = program->GetCallStackSize();
    if (row < 0 || row > size)
        return QString();
    if (row == size)
        return QStringLiteral("(Main Program)");
    // Rows run opposite to the entries: with 3 entries, row 0 shows entry 2, row 2 shows entry 0
    // and row 3 is the main program.
    return program->GetCallStackEntryText(size - 1 - row);
}

void TFormCallStack::Refresh()
{
    model->Reset();
}

void TFormCallStack::RefreshIfVisible()
{
    // A hidden panel skips the reset; showEvent refreshes it when it is shown.
    if (isVisible())
        Refresh();
}

void TFormCallStack::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Refresh();
}

void TFormCallStack::UpdateFont(const QFont &font)
{
    // Only a changed font is applied, and the row height is then recomputed to fit it.
    if (GridCallStack->font() != font) {
        GridCallStack->setFont(font);
        GridCallStack->UpdateRowHeight();
    }
}

void TFormCallStack::ApplyFont(const QFont &font)
{
    UpdateFont(font);
    GridCallStack->horizontalHeader()->resizeSection(0, State().width);
}

void TFormCallStack::on_GridCallStack_customContextMenuRequested(const QPoint &pos)
{
    // Only the docking action is updated before the popup; the other menu entries are always
    // shown.
    UpdateDockActions(this, ActionAllowDocking, nullptr);
    PopupMenuAtHeader(GridCallStack, contextMenu, pos);
}

void TFormCallStack::on_GridCallStack_activated(const QModelIndex &index)
{
    const int row = index.row();
    ClearStatusMessage();
    // The frame is set to -1 first, so a row out of range leaves it there.
    if (program)
        program->SetCurrentStackFrame(-1);
    const int size = program ? program->GetCallStackSize() : 0;
    if (program && row >= 0 && row <= size) {
        // The innermost row is where the program stopped; each outer one
        // is where it made the next inner call.
        QString fileName;
        int line = -1;
        if (row == 0) {
            line = program->BreakLine;
            fileName = program->BreakFileName;
        } else {
            // Row r takes the line of entry size - r, one entry inside its own: with 3 entries,
            // row 1 shows entry 1's text but jumps to entry 2's line, and the main row uses entry
            // 0.
            line = program->GetCallStackEntryLine(size - row, &fileName);
        }
        if (line >= 0) {
            // The file type is 2 for a template run and 1 otherwise.
            emit onGotoLine(line, fileName, program->RunMode == RUN_TEMPLATE ? 2 : 1, 0, 0);
            // The status message gives the line one-based.
            ShowStatusMessage(QStringLiteral("Jumped to line ") + QString::number(line + 1) +
                              QStringLiteral(". Call frame activated."));
        }
        // The main program's row shows the main program's scope, not
        // the frame the program stopped in.
        program->SetCurrentStackFrame(row == size ? int(RCompile::MainProgramFrame)
                                                  : size - row - 1);
    }
    // Emitted whether or not a row was valid, so listeners can redraw from whatever frame is now
    // set.
    emit onCallStackActivated();
}

void TFormCallStack::on_ActionCopy_triggered()
{
    // The copy slots hand the grid to shared helpers that copy a cell, a row, a column or the
    // whole table.
    CopyTableCell(GridCallStack);
}

void TFormCallStack::on_ActionCopyRow_triggered()
{
    CopyTableRow(GridCallStack);
}

void TFormCallStack::on_ActionCopyColumn_triggered()
{
    CopyTableColumn(GridCallStack);
}

void TFormCallStack::on_ActionCopyTable_triggered()
{
    CopyTableAll(GridCallStack);
}

void TFormCallStack::on_ActionAllowDocking_triggered(bool checked)
{
    // Stored in State so WriteState saves it and ReadState applies it again.
    State().dockable = checked ? 1 : 0;
    SetDockable(this, checked);
}
