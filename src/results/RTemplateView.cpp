/*
 * Shows template results as a flat grid with up to seven columns: name, value, start, size, type,
 * colour and comment. RTemplateTableModel keeps no data of its own and asks the view for counts,
 * texts, edit kinds and flags. The view reads each row from the RVariableRow list given by
 * RowsIfReady and formats it through RRowTexts. Edits reach SetCellText, which writes values into
 * the document through RRowTexts::SetRowValue, and expanding or collapsing goes through ToggleRow
 * and RVariableRows::ExpandRow. Selecting a row moves the page's selection and caret to the row's
 * bytes, and the navigating flag keeps index changes the view makes itself from doing so.
 */
#include "results/RTemplateView.h"

#include "base/containers/RList.h"
#include "base/text/RTypedValue.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "document/RUndoLog.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "syntax/RTheme.h"
#include "ui/RWidgetText.h"
#include "widgets/TFormAsk.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace {

// Width of a branch indicator and of each depth level's indent, the same 16 px the delegate
// paints; MousePress uses it to find the toggle area.
constexpr int kBranchWidth = 16;
constexpr uint32_t kExpandWarningBit = 64;
// Expanding a node of more than ten million elements asks first, unless warning bit 64 has been
// turned off.
constexpr Rint64 kExpandWarningCount = 10000000;

const char *const kHeaders[7] = {"Name", "Value", "Start", "Size", "Type", "Color", "Comment"};

// Factory that InstallAsPageGrid registers with RResultsGrid.
RResultsGrid *CreateTemplateView(QWidget *parent)
{
    return new RTemplateView(parent);
}

RPageHost *Host()
{
    return RPageHost::Get();
}

// Formats a 0x00BBGGRR colour for the Color column. Values outside 0..0xFFFFFF, including -1, give
// "-1". Otherwise it writes six upper-case hex digits with a lower-case prefix, which has to be
// restored because toUpper also turns 0x into 0X: 255 becomes 0x0000FF.
QString ColorText(int32_t value)
{
    if (uint32_t(value) >= 0x1000000u)
        return QStringLiteral("-1");
    return QStringLiteral("0x%1").arg(uint32_t(value), 6, 16, QLatin1Char('0')).toUpper().replace(
        QStringLiteral("0X"), QStringLiteral("0x"));
}

} // namespace

// ---- model

int RTemplateTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : view->GetRowCount();
}

int RTemplateTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : view->GetColumnCount();
}

QVariant RTemplateTableModel::data(const QModelIndex &index, int role) const
{
    ++dataCalls;
    if (!index.isValid())
        return {};
    // A find worker may be reading or opening rows of the same results.
    std::lock_guard<std::recursive_mutex> lock(RVariableRows::ViewLock());
    const int column = index.column(), row = index.row();
    switch (role) {
    case Qt::TextAlignmentRole:
        // 1 is Qt::AlignLeft.
        return 1;
    case Qt::EditRole:
        // Only the name and value columns offer text to an editor.
        if (column > 1)
            return {};
        return view->GetCellText(column, row);
    case Qt::DisplayRole:
        // Check cells show no text; the delegate draws the box from the cell text.
        if (view->GetEditKind(column, row) == RRowTexts::EditCheck)
            return QString();
        return view->GetCellText(column, row);
    case Qt::CheckStateRole:
        if (view->GetEditKind(column, row) != RRowTexts::EditCheck)
            return {};
        return RTemplateView::ParseCheckValue(view->GetCellText(column, row)) != 0 ? Qt::Checked
                                                                                   : Qt::Unchecked;
    case Qt::UserRole:
        return view->GetEditKind(column, row);
    default:
        return {};
    }
}

bool RTemplateTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    // A toggled check box is written as the value text 1 or 0.
    if (role == Qt::CheckStateRole)
        return view->SetCellText(index.column(), index.row(),
                                 value.toInt() == Qt::Checked ? QStringLiteral("1")
                                                              : QStringLiteral("0"));
    if (role == Qt::EditRole)
        return view->SetCellText(index.column(), index.row(), value.toString());
    return false;
}

QVariant RTemplateTableModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0 || section > 6)
        return {};
    if (section == 0 && view->inspectorMode)
        return QStringLiteral("Type");
    return QString::fromLatin1(kHeaders[section]);
}

Qt::ItemFlags RTemplateTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (!index.isValid())
        return f;
    // Check cells are user-checkable instead of editable, so a click toggles them without opening
    // an editor.
    if (index.column() == 1 &&
        view->GetEditKind(1, index.row()) == RRowTexts::EditCheck) {
        if (view->IsCellEditable(1, index.row()))
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    if (view->IsCellEditable(index.column(), index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

// ---- view

RTemplateView::RTemplateView(QWidget *parent) : RResultsGrid(parent)
{
    InstallTemplateModel();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setContextMenuPolicy(Qt::CustomContextMenu);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    setWordWrap(false);
    verticalHeader()->hide();
    CreateFormatActions();
    CreateCommandActions();
    // activated toggles a row from its name cell, and clicked moves the page to the current row.
    connect(this, &QAbstractItemView::activated, this, &RTemplateView::On_Activated);
    connect(this, &QAbstractItemView::clicked, this, &RTemplateView::On_Clicked);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            &RTemplateView::On_SectionResized);
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this,
            &RTemplateView::On_Header_customContextMenuRequested);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &RTemplateView::On_SliderMoved);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &RTemplateView::On_SliderMoved);
}

RTemplateView::~RTemplateView()
{
    // The find worker is stopped before the rows it may be reading are cleared.
    StopFindInResults();
    if (ownFoundNode)
        RVariableRows::ClearRows(ownFoundNode.get());
}

void RTemplateView::InstallAsPageGrid()
{
    RResultsGrid::InstallFactory(&CreateTemplateView);
}

// Replaces any model and delegate with new ones owned by the view. The old ones are deleted only
// after the new ones are set. setModel creates a new selection model, so currentChanged is
// connected here each time. The second connection stores the current row atomically for a find
// worker.
void RTemplateView::InstallTemplateModel()
{
    QAbstractItemModel *oldModel = QTableView::model();
    tableModel = new RTemplateTableModel(this);
    tableModel->setParent(this); // freed with the view
    setModel(tableModel);
    if (oldModel && oldModel != tableModel)
        delete oldModel;
    QAbstractItemDelegate *oldDelegate = itemDelegate();
    auto *delegate = new RTemplateItemDelegate(this);
    delegate->setParent(this);
    setItemDelegate(delegate);
    if (oldDelegate)
        delete oldDelegate;
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &RTemplateView::On_CurrentChanged);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { findCurrentRow.store(current.row()); });
}

void RTemplateView::SetSource(TFormEdit *p, RCompile *r, int set)
{
    RFile *file = p ? p->GetFile() : nullptr;
    // Only a change of page, results, row set or document stops a running find. The results lock
    // is held while the four fields change and is released at the end of this block.
    if (p != page || r != results || set != rowSet || file != document) {
        // A search of the old results ends before they may go; searches
        // read these under the results lock.
        std::unique_lock<std::recursive_mutex> lock = StopFindAndLock();
        page = p;
        document = file;
        results = r;
        rowSet = set;
    }
    Refresh();
    // If the refresh left no current cell, the first row becomes current.
    if (currentIndex().isValid())
        return;
    if (tableModel->rowCount() > 0)
        setCurrentIndex(tableModel->index(0, 0));
}

void RTemplateView::Refresh()
{
    ++refreshCount;
    // Any refresh not caused by navigation marks the inspector stale.
    if (inspectorMode && !navigating)
        inspectorStale = 1;
    // An edit being applied refreshes once, after it.
    if (applyingEdit) {
        // While SetCellText applies an edit, refreshes collapse into one zero-delay timer call;
        // refreshPosted keeps a second one from being queued.
        if (!refreshPosted) {
            refreshPosted = 1;
            QTimer::singleShot(0, this, &RTemplateView::On_Refresh);
        }
        return;
    }
    const QModelIndex current = currentIndex();
    const int row = current.row(), column = current.column();
    // The reset drops the selection: the rows the user sees selected are
    // selected again, as far as they still exist.
    QList<QRect> selected;
    // Ranges are kept as rectangles and clipped to the new size. A selection of rows 5 to 9 with
    // only 7 rows left comes back as rows 5 to 6, and one starting at row 8 is dropped.
    for (const QItemSelectionRange &range : selectionModel()->selection())
        selected << QRect(QPoint(range.left(), range.top()),
                          QPoint(range.right(), range.bottom()));
    tableModel->Reset();
    const int rows = tableModel->rowCount(), columns = tableModel->columnCount();
    QItemSelection restored;
    for (const QRect &range : std::as_const(selected)) {
        if (range.top() >= rows || range.left() >= columns)
            continue;
        restored.select(tableModel->index(range.top(), range.left()),
                        tableModel->index(std::min(range.bottom(), rows - 1),
                                          std::min(range.right(), columns - 1)));
    }
    if (!restored.isEmpty())
        selectionModel()->select(restored, QItemSelectionModel::Select);
    // The current cell is restored with NoUpdate and with navigating set, so On_CurrentChanged
    // does not move the page's caret again.
    if (row >= 0 && row < rows && column >= 0) {
        const bool old = navigating;
        navigating = 1;
        selectionModel()->setCurrentIndex(tableModel->index(row, column),
                                          QItemSelectionModel::NoUpdate);
        navigating = old;
    }
}

void RTemplateView::On_Refresh()
{
    refreshPosted = 0;
    Refresh();
}

RList *RTemplateView::GetRows() const
{
    return RowsIfReady();
}

int RTemplateView::ListCount() const
{
    RList *rows = GetRows();
    return rows ? rows->Count : 0;
}

// Watch mode shows at least 10 rows and, once there are 10 or more, one extra empty row for a new
// name: 3 rows show as 10, 12 as 13. Otherwise an empty or missing list shows 17 placeholder rows
// in inspector mode and 1 elsewhere.
int RTemplateView::GetRowCount() const
{
    RList *rows = GetRows();
    if (watchMode) {
        if (!rows)
            return 10;
        return rows->Count >= 10 ? rows->Count + 1 : 10;
    }
    if (rows && rows->Count > 0)
        return rows->Count;
    return inspectorMode ? 17 : 1;
}

int RTemplateView::GetColumnCount() const
{
    if (inspectorMode)
        return 2;
    // Bookmark mode drops the Comment column.
    return bookmarkMode ? 6 : 7;
}

int RTemplateView::Format(int column) const
{
    // Missing formats or -1 mean format 2; the top bit of a stored format is masked off, so 0x8010
    // reads as 0x10.
    if (!columnFormats || columnFormats[column] == -1)
        return 2;
    return columnFormats[column] & 0x7fff;
}

// True only for an in-range row whose variable has VF_LOCAL; such rows show (local) as their start
// and no size.
bool RTemplateView::IsLocalRow(int row) const
{
    RList *rows = GetRows();
    if (!rows || row < 0 || row >= rows->Count)
        return false;
    const RVariable *v = rows->At<RVariableRow>(row)->Variable;
    return v && (v->Flags & VF_LOCAL);
}

int RTemplateView::GetEditKind(int column, int row) const
{
    RList *rows = GetRows();
    // Only the value column has an edit kind; everything else reports 0.
    if (column != 1 || !rows || row < 0 || row >= rows->Count)
        return 0;
    return RRowTexts::GetRowFormatBits(rows, row);
}

// Finds the nearest earlier row with a smaller depth. With depths 0, 1, 2, 1 the parent of row 3
// is row 0 and that of row 2 is row 1. Row 0 and rows out of range give -1.
int RTemplateView::ParentRow(int row) const
{
    RList *rows = GetRows();
    if (!rows || row <= 0 || row >= rows->Count)
        return -1;
    const int depth = rows->At<RVariableRow>(row)->Depth();
    for (int i = row - 1; i >= 0; --i)
        if (rows->At<RVariableRow>(i)->Depth() < depth)
            return i;
    return -1;
}

QString RTemplateView::GetCellText(int column, int row)
{
    RList *rows = GetRows();
    if (!rows || row < 0 || row >= rows->Count)
        return QString();
    const RVariableRow *r = rows->At<RVariableRow>(row);
    const int format = Format(column);
    const bool local = r->Variable && (r->Variable->Flags & VF_LOCAL);
    switch (column) {
    case 0: {
        QString name = RRowTexts::GetRowName(results, rows, row, format != 10001, page, true);
        if (bookmarkMode && name.isEmpty())
            name = QStringLiteral("(bookmark)");
        return name;
    }
    case 1: {
        const QString value = RRowTexts::GetRowValue(results, rows, row, format, document,
                                                     page ? page->GetCharSetIndex() : CHARSET_ANSI);
        FlushPageRepaint();
        return value;
    }
    case 2: {
        if (local)
            return QStringLiteral("(local)");
        Rint64 start = r->Position;
        // Mode 1 is relative to the parent row, so a row at 0x120 under a parent at 0x100 shows
        // 0x20 while top-level rows stay absolute. Mode 2 is relative to the results' StartOffset.
        // Any other mode converts the position through the document's AddressLocalToFile.
        const int mode = startAddressMode ? *startAddressMode : 0;
        if (mode == 1) {
            const int parent = ParentRow(row);
            if (parent >= 0)
                start -= rows->At<RVariableRow>(parent)->Position;
        } else if (mode == 2) {
            start -= results->StartOffset;
        } else if (document) {
            start = document->AddressLocalToFile(start);
        }
        return FormatInteger(start, format, format == 2, RRowTexts::HexStyle());
    }
    case 3:
        if (local)
            return QString();
        return FormatInteger(r->Size, format, format == 2, RRowTexts::HexStyle());
    case 4:
        return r->Variable ? RRowTexts::GetTypeName(results, r->Variable) : QString();
    case 5: {
        if (local || !r->Variable)
            return QString();
        // The colours the row is painted with: theme styles resolved, the
        // background as the current theme shows it.
        const RVariable *v = r->Variable;
        // The text always has Fg: and Bg: parts. Each part is empty when its colour is -1 or its
        // flag bit (0x4 for Fg, 0x2 for Bg) is set, and the delegate's ColumnColor then finds no
        // colour there.
        const int32_t fore = v->Extra && results ? results->GetRowForeColor(v) : -1;
        const int32_t back = v->Extra && results ? results->GetRowBackColor(v) : -1;
        QString text = QStringLiteral("Fg:");
        if (fore != -1 && !(v->Flags & 0x4))
            text += ColorText(fore);
        text += QStringLiteral(" Bg:");
        if (back != -1 && !(v->Flags & 0x2))
            text += ColorText(back);
        return text;
    }
    case 6:
        return RRowTexts::GetRowComment(results, rows, row,
                                        page ? page->GetCharSetIndex() : CHARSET_ANSI);
    default:
        return QString();
    }
}

// Values are editable only with results, a page and an in-range row that RRowTexts allows. In
// watch mode with editable names, top-level names are editable, and so is the row just past the
// list, which GetRowCount always shows.
bool RTemplateView::IsCellEditable(int column, int row) const
{
    RList *rows = GetRows();
    if (column == 1)
        return results && page && rows && row >= 0 && row < rows->Count &&
               RRowTexts::IsRowEditable(results, rows, row) > 0;
    if (column == 0 && watchMode && watchNamesEditable) {
        const int count = rows ? rows->Count : 0;
        if (row == count)
            return true;
        return rows && row >= 0 && row < count && rows->At<RVariableRow>(row)->Depth() == 0;
    }
    return false;
}

bool RTemplateView::SetCellText(int column, int row, const QString &text)
{
    // Holds the ViewLock for the whole edit and sets applyingEdit, so any Refresh the write
    // triggers is deferred to one queued refresh after it. Text equal to the current cell text
    // returns false without writing; a name change is only signalled, not written here.
    std::lock_guard<std::recursive_mutex> lock(RVariableRows::ViewLock());
    applyingEdit = 1;
    bool result = false;
    if (GetCellText(column, row) == text) {
        result = false;
    } else if (column == 0) {
        emit OnTemplateVariableNameChanged(row, text);
        result = true;
    } else if (column == 1 && results) {
        RList *rows = GetRows();
        // The write function's own warning says why it refused the text.
        const bool functionReports = text != QStringLiteral("(error)") &&
                                     RRowTexts::WritesThroughFunction(results, rows, row);
        // -90 stands for no row list; it is never reported as an invalid value.
        const int r = rows ? RRowTexts::SetRowValue(results, rows, row, text, document, page,
                                                    page ? page->GetCharSetIndex() : CHARSET_ANSI)
                           : -90;
        if (r == 0) {
            if (Host())
                Host()->ShowStatusMessage(QStringLiteral("Edited template variable."));
            RUndoLog *log = document ? document->UndoLog() : nullptr;
            const int kind = bookmarkMode ? 19 : 18;
            if (log && log->IsCurrentKind(kind))
                log->SetOperationKind(kind);
            result = true;
        } else if (r != -90 && !functionReports && Host()) {
            Host()->ShowStatusWarning(QStringLiteral("Invalid value '") + text +
                                      QStringLiteral("' or out of range."));
        }
    }
    if (Host())
        Host()->UpdateStatusValue(page);
    // Focus and the current cell return to the edited cell, if it still exists after the edit.
    applyingEdit = 0;
    setFocus(Qt::OtherFocusReason);
    if (row >= 0 && row < tableModel->rowCount() && column >= 0 && column < tableModel->columnCount())
        setCurrentIndex(tableModel->index(row, column));
    return result;
}

// Called when a toggle changed a row's size. Opened sizes are updated under the ViewLock, the
// page's auto grid is repainted when it is another view, and the variables view is refreshed for
// any row set other than 0.
void RTemplateView::RefreshOtherResultsViews()
{
    if (!page || !results)
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(RVariableRows::ViewLock());
        RVariableRows::FollowOpenedSizes(results);
    }
    if (page->GridAuto && page->GridAuto != this)
        page->GridAuto->viewport()->update();
    if (rowSet != 0 && Host())
        Host()->RefreshVariables(page);
}

// how is -1 to toggle, 1 to expand and 0 to collapse. Rows without children and rows already in
// the wanted state are left alone.
void RTemplateView::ToggleRow(int row, int how, int column)
{
    std::unique_lock<std::recursive_mutex> lock(RVariableRows::ViewLock());
    RList *rows = GetRows();
    if (!rows || row < 0 || row >= rows->Count)
        return;
    const int state = RVariableRows::GetRowExpandState(results, rows, row);
    if (state < 0)
        return;
    const bool expand = how == -1 ? state == 0 : how == 1;
    if (expand == (state == 1))
        return;
    if (expand) {
        const Rint64 elements = RRowTexts::GetRowArrayCountForWarning(rows, row);
        if (elements > kExpandWarningCount && gConfig && gConfig->ShowWarnings &&
            gConfig->IsWarningEnabled(kExpandWarningBit)) {
            // No find worker waits on the results while the question is open.
            lock.unlock();
            int check = 0;
            const int answer = ShowAskMessage(
                1,
                QStringLiteral("Warning: Expanding this node may use a significant amount of "
                               "time and memory. Are you sure you want to continue?"),
                QStringLiteral("Do not show this message again"), &check,
                QStringLiteral("C&ontinue"), 0, QStringLiteral("&Cancel"), 1);
            if (check)
                gConfig->SetWarningEnabled(kExpandWarningBit, false);
            // Escape and the close button answer 1: Cancel.
            if (answer != 0) {
                setFocus(Qt::OtherFocusReason);
                return;
            }
            lock.lock();
        }
    }
    // The rows the expand added lie from row+1 to row+1+gained, and that range is passed to
    // ExpandOpenRows.
    const int before = rows->Count;
    const Rint64 sizeBefore = rows->At<RVariableRow>(row)->Size;
    const int r = RVariableRows::ExpandRow(results, rows, row, expand ? 1 : 0, rowSet, 0);
    if (r == RVariableRows::DepthLimitError && Host())
        Host()->ShowStatusWarning(
            QStringLiteral("Could not open node. Maximum hierarchy level reached."));
    const int gained = rows->Count - before;
    if (expand && gained > 0)
        RVariableRows::ExpandOpenRows(results, rows, row + 1, row + 1 + gained, rowSet, nullptr);
    Refresh();
    // A changed size of the toggled row means other views of the same results need updating.
    if (rows->At<RVariableRow>(row)->Size != sizeBefore)
        RefreshOtherResultsViews();
    // Scrolls so the row and its new children, gained+1 rows in all, are visible.
    if (expand && rows->Count > before)
        EnsureTableRowsVisible(this, row, rows->Count - before + 1);
    setFocus(Qt::OtherFocusReason);
    // The row becomes current again with navigating set, so the page caret does not move.
    const bool old = navigating;
    navigating = 1;
    setCurrentIndex(tableModel->index(row, qBound(0, column, tableModel->columnCount() - 1)));
    navigating = old;
    FlushPageRepaint();
}

void RTemplateView::On_CurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    UpdateSpeedButton();
    // Moves the page only for a user change: the view has focus, a page is set and navigating is
    // clear. Watch rows never move it, and template rows only do so for a template run.
    if (!hasFocus() || !page || navigating)
        return;
    RList *rows = GetRows();
    const int row = current.row();
    if (!rows || row < 0 || row >= rows->Count || watchMode)
        return;
    if (!bookmarkMode && results->RunMode != RUN_TEMPLATE)
        return;
    const RVariableRow *r = rows->At<RVariableRow>(row);
    if (r->Variable && (r->Variable->Flags & VF_LOCAL)) {
        // A local row collapses the page selection to the caret and records the caret for
        // navigation.
        page->SetSelection(page->GetCursorPosition(), 0, 1);
        page->AddCaretToNavigationHistory(RNavReason::TemplateLocal);
        return;
    }
    navigating = 1;
    const RNavReason reason = bookmarkMode ? RNavReason::Bookmark : RNavReason::TemplateRow;
    // The selected bytes mark the place; a caret on top would hide the
    // first of them.
    page->SetCursorVisible(r->Size == 0);
    // The selection is set again after the caret move, so it covers the row's bytes whatever the
    // move did to it.
    page->SetSelection(r->Position, r->Size, 1);
    page->SetCursorPosition(r->Position, reason);
    page->SetSelection(r->Position, r->Size, 1);
    navigating = 0;
}

void RTemplateView::On_Activated(const QModelIndex &index)
{
    if (index.column() != 0)
        return;
    navigating = 1;
    ToggleRow(index.row(), -1, 0);
    navigating = 0;
}

// A click on the current cell does not change the current index, so the page is moved here as
// well.
void RTemplateView::On_Clicked(const QModelIndex &)
{
    const QModelIndex current = currentIndex();
    On_CurrentChanged(current, current);
}

void RTemplateView::On_SectionResized(int section, int, int newSize)
{
    // Widths are stored for the seven columns; a size of 0 is not stored.
    if (columnWidths && section >= 0 && section < 7 && newSize != 0)
        columnWidths[section] = newSize;
    if (speedButtonShown)
        UpdateSpeedButton();
}

// Rows a running template is still filling are read only while its worker
// holds still; an input that cannot wait for that is dropped.
bool RTemplateView::HoldRunWhile(const std::function<void()> &handle)
{
    RPageHost *host = Host();
    // With no row list, no host or no active run for these results, the input is handled at once.
    // Otherwise it runs under the results lock with a wait bound of 50, and false means it was
    // dropped.
    if (!results || !results->RowLists[rowSet] || !host || !host->IsRunActive(results)) {
        handle();
        return true;
    }
    return results->ReadResultsLocked(50, handle);
}

void RTemplateView::mousePressEvent(QMouseEvent *event)
{
    // A dropped press is ignored; a dropped key below is accepted, so it goes nowhere.
    if (!HoldRunWhile([&] { MousePress(event); }))
        event->ignore();
}

void RTemplateView::MousePress(QMouseEvent *event)
{
    emit OnFocus(Qt::FocusReason(0));
    // Presses while the view is in another state, such as a drag, are passed on unhandled.
    if (state() != NoState && state() != EditingState) {
        event->ignore();
        return;
    }
    const QModelIndex index = indexAt(event->position().toPoint());
    RList *rows = GetRows();
    // A press in the 16 px branch area of a name cell toggles the row without selecting it: at
    // depth 2 the area runs from 32 to 47 px past the cell's left edge.
    if (results && rows && index.isValid() && index.column() == 0 && index.row() < rows->Count) {
        const QRect cell = visualRect(index);
        const int left = cell.left() + kBranchWidth * rows->At<RVariableRow>(index.row())->Depth();
        const int x = event->position().toPoint().x();
        if (x >= left && x < left + kBranchWidth) {
            ToggleRow(index.row(), -1, 0);
            return;
        }
    }
    RResultsGrid::mousePressEvent(event);
}

void RTemplateView::keyPressEvent(QKeyEvent *event)
{
    if (!HoldRunWhile([&] { KeyPress(event); }))
        event->accept();
}

void RTemplateView::KeyPress(QKeyEvent *event)
{
    RList *rows = GetRows();
    const QModelIndex current = currentIndex();
    const int row = current.row();
    if (!results || !rows || row < 0 || row >= rows->Count) {
        RResultsGrid::keyPressEvent(event);
        return;
    }
    const bool alt = event->modifiers() & Qt::AltModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // With row selection, Enter works on checkColumn. Editable cells in cell mode or in
        // checkColumn are left to the base class, and others are opened with edit(). A row with
        // nothing to edit toggles when the current column is the name.
        int column = SelectsByCells() ? current.column() : checkColumn;
        // A row whose key cell is fixed (a member of a watch) edits its value.
        if (!SelectsByCells() && column != 1 && !IsCellEditable(column, row) &&
            IsCellEditable(1, row))
            column = 1;
        if (IsCellEditable(column, row)) {
            if (SelectsByCells() || column == checkColumn) {
                RResultsGrid::keyPressEvent(event);
            } else {
                edit(tableModel->index(row, column));
                event->accept();
            }
            return;
        }
        if (current.column() == 0) {
            navigating = 1;
            ToggleRow(row, -1, 0);
            navigating = 0;
        }
        event->accept();
        return;
    }
    case Qt::Key_Delete:
        emit OnDeleteRow(row);
        RResultsGrid::keyPressEvent(event);
        return;
    // Left collapses an open row or else moves to its parent. Alt, and in cell mode a plain move
    // away from a column other than 0, are ordinary cell moves.
    case Qt::Key_Left: {
        if (alt || (SelectsByCells() && !ctrl && current.column() != 0)) {
            RResultsGrid::keyPressEvent(event);
            return;
        }
        const int state = RVariableRows::GetRowExpandState(results, rows, row);
        if (state == 1) {
            ToggleRow(row, 0, 0);
        } else {
            const int parent = ParentRow(row);
            if (parent >= 0)
                setCurrentIndex(tableModel->index(parent, current.column()));
        }
        event->accept();
        return;
    }
    // Right only expands, since ToggleRow with 1 does nothing on an open row; in cell mode it
    // expands only from the last column or with Ctrl.
    case Qt::Key_Right:
        if (alt || (SelectsByCells() && !ctrl && current.column() != tableModel->columnCount() - 1)) {
            RResultsGrid::keyPressEvent(event);
            return;
        }
        ToggleRow(row, 1, current.column());
        event->accept();
        return;
    default:
        RResultsGrid::keyPressEvent(event);
    }
}

void RTemplateView::focusInEvent(QFocusEvent *event)
{
    emit OnFocus(event->reason());
    // The current row's cells are repainted so their selection colours follow the focus change.
    const int row = currentIndex().row();
    if (row >= 0)
        for (int c = 0; c < tableModel->columnCount(); ++c)
            update(tableModel->index(row, c));
}

void RTemplateView::StoreScrollState()
{
    const QModelIndex current = currentIndex();
    // The rows shown: asking the model would build rows never shown.
    onLastRow = current.isValid() && current.row() == verticalHeader()->count() - 1;
}

void RTemplateView::RestoreScrollState()
{
    // After rows are added the current cell moves to the new last row, keeping its column: with 10
    // rows grown to 15, current row 9 becomes row 14.
    if (onLastRow && tableModel->rowCount() > 0)
        setCurrentIndex(tableModel->index(tableModel->rowCount() - 1, qMax(0, currentIndex().column())));
}

void RTemplateView::SetInspectorMode(int on)
{
    if (inspectorMode == on)
        return;
    // A reset is needed because the mode changes the column count, the first header and the
    // placeholder row count.
    inspectorMode = on;
    Refresh();
}

void RTemplateView::ApplySettingsFrom(int rebuild, RResultsGrid *source)
{
    // The view the settings came from is skipped; others re-hide columns and, if asked, rebuild
    // their rows.
    if (source == this)
        return;
    ApplyHiddenColumns();
    if (rebuild && results)
        RebuildRows();
    Refresh();
}

// Reads the number inside " (...)" when present, else the first word; toInt gives 0 when there is
// no number. "True (1)" gives 1, "0 off" gives 0 and "yes" gives 0.
int RTemplateView::ParseCheckValue(const QString &text)
{
    QString number;
    const int open = text.indexOf(QStringLiteral(" ("));
    const int close = open >= 0 ? text.indexOf(QLatin1Char(')'), open) : -1;
    if (open >= 0 && close > open)
        number = text.mid(open + 2, close - open - 2);
    else
        number = text.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    return number.trimmed().toInt();
}

void RTemplateView::ParseColorText(const QString &text, QColor &color, bool &hadAlpha,
                                   QString &rest)
{
    // The first word is the colour, and rest keeps everything after it, leading space included. A
    // word of nine or more characters starting with # is taken as #RRGGBBAA and reordered for
    // QColor, so #FF000080 becomes #80FF0000 with hadAlpha set. Shorter names are parsed as they
    // stand.
    const int space = text.indexOf(QLatin1Char(' '));
    QString part = space < 0 ? text : text.left(space);
    rest = space < 0 ? QString() : text.mid(space);
    hadAlpha = part.size() >= 9 && part.startsWith(QLatin1Char('#'));
    if (hadAlpha)
        part = QLatin1Char('#') + part.right(2) + part.mid(1, part.size() - 3);
    color = QColor::fromString(part);
}
