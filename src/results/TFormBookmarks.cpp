// The Bookmarks panel.
#include "results/TFormBookmarks.h"

#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariableRows.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "results/RTemplateView.h"
#include "results/TFormAddBookmark.h"
#include "ui/RWidgetState.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Guarded pointer to the registered panel: Qt nulls it on its own when that panel is destroyed, so
// Instance() and RefreshPanelIfVisible() never reach a deleted widget and just see null.
QPointer<TFormBookmarks> sPanel;
} // namespace

// Builds the grid and the context-menu actions and wires them to the slots. It then registers
// itself as the panel that Instance() returns, and binds the grid's columns to state block 7, the
// same block State(), ReadState, WriteState and ApplyColumnWidths use.
TFormBookmarks::TFormBookmarks(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("FormBookmarks"));
    setWindowTitle(QStringLiteral("Bookmarks"));
    resize(285, 308);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    GridBookmarks = new RTemplateView(this);
    GridBookmarks->setObjectName(QStringLiteral("GridBookmarks"));
    GridBookmarks->setFrameShape(QFrame::NoFrame);
    GridBookmarks->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(GridBookmarks);

    // Each action is parented to the panel, so Qt deletes it along with the panel.
    auto make = [this](const char *name, const QString &text) {
        auto *action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    ActionAddBookmark = make("ActionAddBookmark", QStringLiteral("Add &Bookmark"));
    ActionEditBookmark = make("ActionEditBookmark", QStringLiteral("&Edit Bookmark..."));
    ActionRemoveBookmark = make("ActionRemoveBookmark", QStringLiteral("&Remove Bookmark"));
    ActionExportCSV = make("ActionExportCSV", QStringLiteral("Export CS&V..."));
    ActionImport = make("ActionImport", QStringLiteral("&Import..."));
    ActionClearAllBookmarks =
        make("ActionClearAllBookmarks", QStringLiteral("C&lear All Bookmarks"));
    ActionAllowDocking = make("ActionAllowDocking", QStringLiteral("&Allow Docking"));
    // Checkable, so its triggered signal carries the checked state that
    // on_ActionAllowDocking_triggered stores.
    ActionAllowDocking->setCheckable(true);

    connect(GridBookmarks, &QWidget::customContextMenuRequested, this,
            &TFormBookmarks::on_GridBookmarks_customContextMenuRequested);
    connect(ActionAddBookmark, &QAction::triggered, this,
            &TFormBookmarks::on_ActionAddBookmark_triggered);
    connect(ActionEditBookmark, &QAction::triggered, this,
            &TFormBookmarks::on_ActionEditBookmark_triggered);
    connect(ActionRemoveBookmark, &QAction::triggered, this,
            &TFormBookmarks::on_ActionRemoveBookmark_triggered);
    connect(ActionExportCSV, &QAction::triggered, this,
            &TFormBookmarks::on_ActionExportCSV_triggered);
    connect(ActionImport, &QAction::triggered, this, &TFormBookmarks::on_ActionImport_triggered);
    connect(ActionClearAllBookmarks, &QAction::triggered, this,
            &TFormBookmarks::on_ActionClearAllBookmarks_triggered);
    connect(ActionAllowDocking, &QAction::triggered, this,
            &TFormBookmarks::on_ActionAllowDocking_triggered);

    // The most recently built panel becomes the one the bookmark operations refresh.
    sPanel = this;
    GridBookmarks->bookmarkMode = 1;
    RResultsPanelState &s = State();
    // The grid is handed pointers into the stored block rather than copies. Its column widths,
    // formats and mode flags are therefore the values ReadState fills and WriteState saves.
    GridBookmarks->SetColumnState(7, s.columns.widths, s.columns.formats, &s.startMode,
                                  &s.selectMode, &s.wheelSelects, &s.showLocals);
}

TFormBookmarks::~TFormBookmarks()
{
    // Clears only when this panel is still the registered one, so destroying an older panel leaves
    // a newer one registered.
    if (sPanel == this)
        sPanel = nullptr;
}

TFormBookmarks *TFormBookmarks::Instance()
{
    return sPanel;
}

void TFormBookmarks::RefreshPanelIfVisible()
{
    if (TFormBookmarks *panel = Instance())
        panel->RefreshIfVisible();
}

RResultsPanelState &TFormBookmarks::State()
{
    // Dereferenced without a check: block 7 must be registered as a built-in RResultsPanelState
    // before the constructor or any caller asks for it.
    return *RStateBlocks::BuiltIn<RResultsPanelState>(7);
}

void TFormBookmarks::ReadState(FILE *stream, int version)
{
    // Quietly does nothing when block 7 is not registered.
    if (RStateBlock *block = RStateBlocks::Get(7))
        block->Read(stream, version);
}

void TFormBookmarks::WriteState(FILE *stream, int version)
{
    if (RStateBlock *block = RStateBlocks::Get(7))
        block->Write(stream, version);
}

void TFormBookmarks::Refresh()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    RCompile *compile = page ? page->bookmarkCompile : nullptr;
    // The grid shows row list 0, so that list is built on demand the first time a page's bookmark
    // compile is shown.
    if (compile && !RVariableRows::GetRowList(compile, 0))
        RVariableRows::BuildRowList(compile, 0, 0, 0, 0);
    // When the grid already shows this page and compile, it is only refreshed; otherwise SetSource
    // rebinds it. With no current page both are null, so a grid still bound to an old page is
    // detached.
    if (GridBookmarks->Page() == page && GridBookmarks->Results() == compile)
        GridBookmarks->Refresh();
    else
        GridBookmarks->SetSource(page, compile, 0);
}

void TFormBookmarks::RefreshIfVisible()
{
    // A hidden panel is not refreshed here; showEvent catches up when it appears.
    if (isVisible()) {
        Refresh();
        return;
    }
    // A hidden grid still lets go of bookmarks that went away.
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    RCompile *compile = page ? page->bookmarkCompile : nullptr;
    // A grid that already shows the current compile, or shows nothing, is left alone.
    if (GridBookmarks->Results() && GridBookmarks->Results() != compile)
        GridBookmarks->SetSource(nullptr, nullptr, 0);
}

void TFormBookmarks::SelectRow(int row)
{
    const QModelIndex current = GridBookmarks->currentIndex();
    // Keeps the column of the current cell, or uses column 0 when there is none; a row outside the
    // model is ignored.
    const int column = current.isValid() ? current.column() : 0;
    if (auto *model = GridBookmarks->model())
        if (row >= 0 && row < model->rowCount())
            GridBookmarks->setCurrentIndex(model->index(row, column));
}

void TFormBookmarks::SaveViewState()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    if (!page)
        return;
    // Each page keeps its own scroll offsets and current cell, so the panel can return to them
    // through RestoreViewState. A row and column of -1 mean no current cell.
    page->bookmarksScrollH = GridBookmarks->horizontalScrollBar()->value();
    page->bookmarksScrollV = GridBookmarks->verticalScrollBar()->value();
    const QModelIndex current = GridBookmarks->currentIndex();
    page->bookmarksRow = current.isValid() ? current.row() : -1;
    page->bookmarksColumn = current.isValid() ? current.column() : -1;
}

void TFormBookmarks::RestoreViewState()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    if (!page)
        return;
    GridBookmarks->horizontalScrollBar()->setValue(page->bookmarksScrollH);
    GridBookmarks->verticalScrollBar()->setValue(page->bookmarksScrollV);
    auto *model = GridBookmarks->model();
    // Bounds-checked because the page's bookmark list may have shrunk since the cell was saved; a
    // stale cell leaves the selection as it is.
    if (model && page->bookmarksRow != -1 && page->bookmarksColumn != -1 &&
        page->bookmarksRow < model->rowCount() && page->bookmarksColumn < model->columnCount()) {
        // Restoring the cell is no jump: the page's selection stays.
        const int old = GridBookmarks->navigating;
        // The previous value is put back rather than reset to 0, so a caller that was already
        // navigating keeps its flag.
        GridBookmarks->navigating = 1;
        GridBookmarks->selectionModel()->setCurrentIndex(
            model->index(page->bookmarksRow, page->bookmarksColumn),
            QItemSelectionModel::ClearAndSelect);
        GridBookmarks->navigating = old;
    }
}

void TFormBookmarks::ApplyOptions()
{
    ApplyFont();
    GridBookmarks->ApplyColumnWidths(7);
}

void TFormBookmarks::ApplyFont()
{
    // Returns early when there is no configuration or the font already matches, which skips the
    // row-height recalculation.
    if (!gConfig || font() == gConfig->FontInspector)
        return;
    setFont(gConfig->FontInspector);
    GridBookmarks->setFont(gConfig->FontInspector);
    GridBookmarks->UpdateRowHeight();
}

void TFormBookmarks::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Catches up on changes made while the panel was hidden.
    Refresh();
}

void TFormBookmarks::UpdateMenuActions()
{
    RList *rows = GridBookmarks->GetRows();
    const int row = GridBookmarks->currentIndex().row();
    // A row counts only when a row list exists and the current row is inside the grid's row count.
    // For example, on an empty grid with a file open, only Add Bookmark and Clear All Bookmarks
    // are shown.
    const bool onRow = rows && row >= 0 && row < GridBookmarks->GetRowCount();
    const bool page = RPageHost::Get()->CurrentPage() != nullptr;
    GridBookmarks->UpdateActions();
    ActionAddBookmark->setVisible(!onRow && page);
    ActionEditBookmark->setVisible(onRow);
    ActionRemoveBookmark->setVisible(onRow);
    ActionClearAllBookmarks->setVisible(true);
    UpdateDockActions(this, ActionAllowDocking, nullptr);
}

void TFormBookmarks::on_GridBookmarks_customContextMenuRequested(const QPoint &pos)
{
    // The menu is built once and reused. Its actions are the panel's own, so the visibility that
    // UpdateMenuActions sets before each popup applies to it.
    if (!ContextMenu) {
        ContextMenu = new QMenu(this);
        ContextMenu->setObjectName(QStringLiteral("MenuBookmarks"));
        ContextMenu->addAction(ActionAddBookmark);
        ContextMenu->addAction(ActionEditBookmark);
        ContextMenu->addAction(ActionRemoveBookmark);
        ContextMenu->addSeparator();
        GridBookmarks->AddCopyMenu(ContextMenu);
        ContextMenu->addSeparator();
        ContextMenu->addAction(ActionExportCSV);
        ContextMenu->addAction(ActionImport);
        ContextMenu->addSeparator();
        ContextMenu->addAction(GridBookmarks->ActionGotoAddress);
        ContextMenu->addAction(GridBookmarks->ActionGotoSector);
        ContextMenu->addSeparator();
        ContextMenu->addMenu(GridBookmarks->GetDisplayFormatMenu());
        ContextMenu->addSeparator();
        ContextMenu->addAction(ActionClearAllBookmarks);
        ContextMenu->addSeparator();
        ContextMenu->addAction(ActionAllowDocking);
    }
    UpdateMenuActions();
    GridBookmarks->UpdateFormatActions();
    PopupMenuAtHeader(GridBookmarks, ContextMenu, pos);
}

void TFormBookmarks::on_ActionAddBookmark_triggered()
{
    if (AddBookmarkCommand)
        AddBookmarkCommand();
}

void TFormBookmarks::on_ActionEditBookmark_triggered()
{
    if (AddBookmarkCommand)
        AddBookmarkCommand();
}

void TFormBookmarks::on_ActionRemoveBookmark_triggered()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    RCompile *compile = page ? page->bookmarkCompile : nullptr;
    RList *rows = compile ? RVariableRows::GetRowList(compile, 0) : nullptr;
    const int row = GridBookmarks->currentIndex().row();
    // The grid's current row indexes the page's row list 0. With no page, no list or no current
    // row, nothing happens.
    if (!rows || row < 0 || row >= rows->Count)
        return;
    const Rint64 position = rows->At<RVariableRow>(row)->Position;
    TFormAddBookmark *operations = TFormAddBookmark::Get();
    // Stops when no bookmark covers the row's position.
    if (!operations->FindBookmarkAt(page, position, nullptr))
        return;
    // The selection collapses to the bookmark's position and the caret moves there before removal.
    page->SetSelection(position, 0, 1);
    page->SetCursorPosition(position, RNavReason::Plain);
    operations->RemoveBookmarkAt(position);
}

void TFormBookmarks::on_ActionExportCSV_triggered()
{
    if (!ExportViewCSV)
        return;
    int32_t *formats = State().columns.formats;
    const int32_t saved = formats[0];
    // For the export, the low 15 bits of the first column's format are replaced with 10001 while
    // the higher bits are kept. For example, a saved value of 0x8003 becomes 0x8000 | 10001 =
    // 42769. The saved value is restored afterwards and the grid refreshed again.
    formats[0] = (saved & ~0x7FFF) | 10001;
    GridBookmarks->Refresh();
    ExportViewCSV(QStringLiteral("Bookmarks"), GridBookmarks);
    formats[0] = saved;
    GridBookmarks->Refresh();
}

void TFormBookmarks::on_ActionImport_triggered()
{
    // Bookmarks are imported into the current page, so one must be open.
    if (!RPageHost::Get()->CurrentPage()) {
        ShowError(QStringLiteral("Please select a file before importing bookmarks."));
        return;
    }
    const QString name =
        ImportFileName ? ImportFileName(QStringLiteral("Bookmarks.csv")) : QString();
    // An empty name, from a cancelled dialog or a missing ImportFileName, ends the import.
    if (name.isEmpty())
        return;
    GridBookmarks->ImportCSV(name);
    Refresh();
}

void TFormBookmarks::on_ActionClearAllBookmarks_triggered()
{
    if (ClearAllBookmarksCommand)
        ClearAllBookmarksCommand();
}

void TFormBookmarks::on_ActionAllowDocking_triggered(bool checked)
{
    // The panel, not its dock: the dock is found from the panel.
    SetDockable(this, checked);
    // Stored as 1 or 0 so that ApplyDockState can replay it at start-up.
    State().dockable = checked ? 1 : 0;
}

void TFormBookmarks::ApplyDockState()
{
    // Any nonzero stored value counts as dockable.
    SetDockable(this, State().dockable != 0);
}
