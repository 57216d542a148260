/*
 * Builds and runs the panel shared by Find Results (kind 1) and Find in Files (kind 2). A splitter
 * holds the overview strip and hit-count label on one side and the result grid on the other, with
 * a model and delegate chosen by kind. Every display setting lives in the record returned by
 * State(), which grid slots, menu actions, ApplyLayout and WriteState read and write. Refresh
 * resets the model and restores the current cell with Updating raised, so the page selection stays
 * put; other current-cell changes reach SelectRowInPage, supplied per kind. File-row expansion
 * changes the set under its recursive mutex, then refreshes after unlocking.
 */
#include "find/RFindOutputPanel.h"

#include "base/threads/RProgress.h"
#include "ui/RPaintHelpers.h"
#include "ui/RWidgetState.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "find/RFindItemDelegate.h"
#include "find/RFindPanelHost.h"
#include "find/TFormFindBar.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "search/RFindRanges.h"
#include "syntax/RTheme.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RSplitter.h"
#include "widgets/RTableView.h"

#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>

#include <mutex>

// Format codes of the nine address actions, in AddressActions order; they are the values
// FormatFindAddress switches on, so the menu offers no code 7 and index 7 (Short Hex) sends 8.
const int RFindOutputPanel::kAddressCodes[9] = {0, 1, 2, 3, 4, 5, 6, 8, 9};

namespace {
// Object names and menu texts of the address actions; both tables are indexed like kAddressCodes,
// so an entry added to one must be added to all three.
const char *const kFindAddressActionNames[9] = {
    "ActionDisplayAddressHex",         "ActionDisplayAddressDecimal",
    "ActionDisplayAddressBoth",        "ActionDisplayAddressOctal",
    "ActionDisplayAddressLineNumber",  "ActionDisplayAddressSectorHex",
    "ActionDisplayAddressSectorDecimal", "ActionDisplayAddressShortHex",
    "ActionDisplayAddressShortDecimal"};
const char *const kFindAddressActionTexts[9] = {
    "Byte Number (&Hex)",      "Byte Number (&Decimal)",   "Byte Number (He&x/Decimal)",
    "Byte Number (&Octal)",    "&Line Number (Decimal)",   "&Sector Number (Hex)",
    "Se&ctor Number (Decimal)", "S&hort Number (Hex)",      "Sho&rt Number (Decimal)"};

// Packs a colour with red in the low byte: red 0x12, green 0x34, blue 0x56 gives 0x563412.
int32_t FindPanelColorValue(const QColor &c)
{
    return int32_t(c.red() | (c.green() << 8) | (c.blue() << 16));
}

// The record used while no built-in block exists (a test reset the rows).
ROutputGridState &FindPanelFallbackState(int kind)
{
    // One record per kind, built on first use and shared by every panel of that kind; any kind
    // other than 2 gets the Find record.
    static ROutputGridState find = ROutputGridState::Make(ROutputGridState::Find);
    static ROutputGridState files = ROutputGridState::Make(ROutputGridState::FindInFiles);
    return kind == 2 ? files : find;
}
} // namespace

// Find in Files puts the splitter in a horizontal box and Find Results in a vertical one; object
// names carry the kind's suffix so each panel's widgets keep distinct names.
RFindOutputPanel::RFindOutputPanel(int kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    const bool files = kind == 2;
    const QString suffix = files ? QStringLiteral("FindInFiles") : QStringLiteral("Find");
    resize(files ? 656 : 724, files ? 179 : 183);
    QBoxLayout *layout = files ? static_cast<QBoxLayout *>(new QHBoxLayout(this))
                               : static_cast<QBoxLayout *>(new QVBoxLayout(this));
    layout->setObjectName(files ? QStringLiteral("horizontalLayout")
                                : QStringLiteral("verticalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter = new RSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter") + suffix);
    layout->addWidget(Splitter);
    auto *left = new QWidget(Splitter);
    left->setObjectName(files ? QStringLiteral("layoutWidget_3") : QStringLiteral("layoutWidget_2"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setObjectName(QStringLiteral("vboxLayout"));
    leftLayout->setContentsMargins(0, 0, 0, 0);
    PaintBox = new RPaintBox(left);
    PaintBox->setObjectName(QStringLiteral("PaintBox") + suffix);
    PaintBox->setFrameShape(QFrame::StyledPanel);
    PaintBox->setFrameShadow(QFrame::Raised);
    leftLayout->addWidget(PaintBox, 1);
    Label = new QLabel(files ? QString() : QStringLiteral("0"), left);
    Label->setObjectName(QStringLiteral("Label") + suffix);
    leftLayout->addWidget(Label);
    Grid = new RTableView(Splitter);
    Grid->setObjectName(QStringLiteral("Grid") + suffix);
    Grid->setAlternatingRowColors(true);
    // Stretch factor 1 on pane 1, the grid, lets it take added width while the strip side keeps
    // its size.
    Splitter->setStretchFactor(1, 1);

    if (files)
        Model = new RFindInFilesTableModel(this, this);
    else
        Model = new RFindTableModel(this, this);
    Grid->setModel(Model);
    Delegate = new RFindItemDelegate(Grid, kind, this);
    Grid->setItemDelegate(Delegate);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    Grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    Grid->verticalHeader()->hide();
    Grid->noGrid = 1;
    Grid->SetShowGrid(true);
    Grid->reportMouseDown = 1;
    Grid->arrowToggle = 1;
    Grid->setAutoFillBackground(true);
    // The grid gets the addresses of the record's selectBy and wheelSelects fields; ApplyLayout
    // passes them again, since State() can return another record once the built-in block exists.
    Grid->SetSelectionSettings(&State().selectBy, &State().wheelSelects);
    Grid->UpdateRowHeight();

    auto makeAction = [this](const char *name, const QString &text, bool checkable) {
        auto *a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(checkable);
        addAction(a);
        return a;
    };
    ActionAllowDocking = makeAction("ActionAllowDocking", QStringLiteral("Allow &Docking"), true);
    ActionExportCSV = makeAction("ActionExportCSV", QStringLiteral("&Export CSV..."), false);
    ActionImport = makeAction("ActionImport", QStringLiteral("&Import..."), false);
    ActionClear = makeAction("ActionClear", QStringLiteral("C&lear"), false);
    ActionExpandAll = makeAction("ActionExpandAll", QStringLiteral("E&xpand All"), false);
    ActionShrinkAll = makeAction("ActionShrinkAll", QStringLiteral("&Shrink All"), false);
    ActionDisplayFormatSizeHex =
        makeAction("ActionDisplayFormatSizeHex", QStringLiteral("&Hex"), true);
    ActionDisplayFormatSizeDecimal =
        makeAction("ActionDisplayFormatSizeDecimal", QStringLiteral("&Decimal"), true);
    ActionShowSizeColumn = makeAction("ActionShowSizeColumn", QStringLiteral("S&how Column"), true);
    // Each lambda captures its own code by value, so triggering index 4, Line Number, calls
    // OnAddressFormat(4).
    for (int i = 0; i < 9; ++i) {
        AddressActions[i] = makeAction(kFindAddressActionNames[i],
                                       QString::fromLatin1(kFindAddressActionTexts[i]), true);
        const int code = kAddressCodes[i];
        connect(AddressActions[i], &QAction::triggered, this, [this, code] { OnAddressFormat(code); });
    }

    connect(ActionAllowDocking, &QAction::triggered, this, &RFindOutputPanel::OnAllowDocking);
    connect(ActionExportCSV, &QAction::triggered, this, &RFindOutputPanel::OnExportCSV);
    connect(ActionImport, &QAction::triggered, this, &RFindOutputPanel::OnImport);
    connect(ActionExpandAll, &QAction::triggered, this, [this] { SetAllExpanded(1); });
    connect(ActionShrinkAll, &QAction::triggered, this, [this] { SetAllExpanded(0); });
    // Size format 2 is hex and 1 decimal, the values GetFindCellText tests for the Size column.
    connect(ActionDisplayFormatSizeHex, &QAction::triggered, this, [this] { OnSizeFormat(2); });
    connect(ActionDisplayFormatSizeDecimal, &QAction::triggered, this,
            [this] { OnSizeFormat(1); });
    connect(ActionShowSizeColumn, &QAction::triggered, this, &RFindOutputPanel::OnShowSizeColumn);

    connect(Grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &) {
                OnGridCurrentChanged(current);
            });
    // A reset replaces nothing of the selection model, but keep the
    // connection whole if a model is ever swapped.
    connect(Grid, &RTableView::OnFocusIn, this, &RFindOutputPanel::OnGridFocusIn);
    connect(Grid, &RTableView::OnMouseDown, this, &RFindOutputPanel::OnGridMouseDown);
    connect(Grid, &RTableView::OnToggleOpen, this, &RFindOutputPanel::OnGridToggleOpen);
    connect(Grid, &QAbstractItemView::activated, this,
            [this](const QModelIndex &index) { ActivateRow(index.row()); });
    connect(Grid, &QWidget::customContextMenuRequested, this,
            &RFindOutputPanel::OnGridContextMenu);
    connect(Grid->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            &RFindOutputPanel::OnHeaderContextMenu);
    // Widths are copied into the record only after ApplyLayout has finished, so the sizes it sets
    // itself, and resizes before the first layout, are not recorded.
    connect(Grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (m_layoutApplied)
            GetHeaderSectionSizes(Grid->horizontalHeader(), State().widths, State().count);
    });
    connect(PaintBox, &RPaintBox::paint, this, &RFindOutputPanel::OnPaintBox);
    connect(Splitter, &QSplitter::splitterMoved, this, &RFindOutputPanel::OnSplitterMoved);

    // The strip's shadow colours follow the palette's base colour, packed as FindPanelColorValue
    // does.
    SetBoxShadowColors(FindPanelColorValue(palette().color(QPalette::Base)));
}

RFindOutputPanel::~RFindOutputPanel() = default;

ROutputGridState &RFindOutputPanel::State() const
{
    // Configuration row 31 belongs to Find in Files and 30 to Find Results; while that row has no
    // built-in block the shared fallback record is used instead.
    ROutputGridState *s = RStateBlocks::BuiltIn<ROutputGridState>(m_kind == 2 ? 31 : 30);
    return s ? *s : FindPanelFallbackState(m_kind);
}

// ---- refreshing

void RFindOutputPanel::Refresh()
{
    // The current cell is remembered across the model reset and restored only if it still lies
    // inside the new table; restoring it quietly leaves the page selection where it is.
    const QModelIndex before = Grid->currentIndex();
    Model->Reset();
    if (before.isValid() && before.row() < Model->rowCount() &&
        before.column() < Model->columnCount())
        SetCurrentQuietly(before.row(), before.column());
    PaintBox->update();
    RFindRanges *set = ShownResults();
    QString count;
    // Find Results shows its total even with no rows, Find in Files only when rows exist; a
    // reached limit appends a plus, so 500 hits at the limit read 500+. With no set the label is
    // emptied.
    if (set && (m_kind == 1 || set->GetRowCount() > 0)) {
        count = QString::number(set->GetTotalCount());
        if (set->IsAnyLimitReached())
            count += QLatin1Char('+');
    }
    Label->setText(count);
}

void RFindOutputPanel::RefreshResults()
{
    // Besides the grid and label, the host retitles the dock holding the panel.
    Refresh();
    RFindPanelHost::Get()->SetPanelTitle(this, PanelTitle());
}

void RFindOutputPanel::RefreshIfVisible()
{
    if (isVisible())
        RefreshResults();
}

void RFindOutputPanel::FocusGrid()
{
    FocusTableView(Grid);
    // In a window that is not active yet the focus-in only comes with the
    // activation, after whatever the caller shows next (such as the replace
    // all's message): select the row's hit now, as the focus-in would.
    if (!Grid->hasFocus())
        OnGridCurrentChanged(Grid->currentIndex());
}

void RFindOutputPanel::SetCurrentQuietly(int row, int column)
{
    // Updating is a counter, so nested quiet changes restore it correctly; while it is above zero
    // OnGridCurrentChanged does not pass the row to the page.
    ++Updating;
    Grid->setCurrentIndex(Model->index(row, column));
    --Updating;
}

// ---- file rows

void RFindOutputPanel::ToggleFile(int row)
{
    RFindRanges *set = ShownResults();
    if (!set)
        return;
    int added = 0;
    bool opened = false;
    {
        // The set is read and changed under its mutex; a single-file set has no file rows to
        // toggle, and out-of-range rows are ignored.
        std::lock_guard<std::recursive_mutex> lock(set->Mutex);
        if (!set->HasMultipleFiles() || row < 0 || row >= set->GetRowCount())
            return;
        const int before = set->GetRowCount();
        opened = !set->IsRowExpanded(row);
        set->SetRowExpanded(row, opened ? 1 : 0);
        set->UpdateIndex();
        // added is the change in row count: opening a file row with 5 hits on a 10-row table gives
        // 15 rows and added 5; closing gives a negative count.
        added = set->GetRowCount() - before;
    }
    // Refreshing runs after the lock is released; an opened file's new rows are scrolled into
    // view, and making the file row current afterwards, with Updating at zero, passes it to
    // SelectRowInPage.
    RefreshResults();
    if (opened)
        EnsureTableRowsVisible(Grid, row, added);
    Grid->setFocus();
    Grid->setCurrentIndex(Model->index(row, 0));
}

void RFindOutputPanel::SetAllExpanded(int expanded)
{
    RFindRanges *set = ShownResults();
    if (!set)
        return;
    const QModelIndex before = Grid->currentIndex();
    {
        std::lock_guard<std::recursive_mutex> lock(set->Mutex);
        // Every file entry gets the same Expanded value, then the row index is rebuilt once for
        // all of them.
        for (int i = 0; i < set->GetFileCount(); ++i)
            set->GetFile(i)->Expanded = expanded;
        set->UpdateIndex();
    }
    RefreshResults();
    Grid->setFocus();
    // The old current row is kept if it still exists; after shrinking, row 40 of a table now 6
    // rows long falls back to row 0.
    if (before.isValid() && before.row() < Model->rowCount())
        Grid->setCurrentIndex(Model->index(before.row(), before.column()));
    else
        Grid->setCurrentIndex(Model->index(0, 0));
}

// ---- grid slots

void RFindOutputPanel::OnGridCurrentChanged(const QModelIndex &current)
{
    if (!Updating && current.isValid())
        SelectRowInPage(current.row());
    // The strip is repainted on every change, quiet ones too, because its arrows mark the current
    // row's hit.
    PaintBox->update();
}

void RFindOutputPanel::OnGridFocusIn(Qt::FocusReason reason)
{
    // Returning to the grid re-selects its hit; the window's activation or
    // a closed menu gives back a focus that never left the grid's hit.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    OnGridCurrentChanged(Grid->currentIndex());
}

void RFindOutputPanel::OnGridMouseDown(QPoint pos)
{
    // Only presses within the leftmost 12 pixels, x from 0 to 11, toggle a file row; other presses
    // are left to the grid.
    if (pos.x() > 11)
        return;
    const QModelIndex index = Grid->indexAt(pos);
    if (index.isValid())
        ToggleFile(index.row());
}

void RFindOutputPanel::OnGridToggleOpen(int open)
{
    // Keyboard opening and closing applies only while the grid selects whole rows.
    if (Grid->SelectsByCells())
        return;
    RFindRanges *set = ShownResults();
    const QModelIndex current = Grid->currentIndex();
    if (!set || !current.isValid())
        return;
    const int row = current.row();
    int above = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(set->Mutex);
        if (row >= set->GetRowCount())
            return;
        // A file row is toggled only when the request differs from its state; closing from a hit
        // row moves to the file row above it. The value -2 marks a toggle, distinct from -1 for no
        // row found, and the toggle runs after the lock is released.
        if (set->IsFileRow(row)) {
            if ((open != 0) != set->IsRowExpanded(row))
                above = -2;
        } else if (!open) {
            above = set->FindFileRowAbove(row);
        }
    }
    if (above == -2)
        ToggleFile(row);
    else if (above >= 0)
        Grid->setCurrentIndex(Model->index(above, current.column()));
}

void RFindOutputPanel::OnPaintBox(QWidget *box, QPainter *painter)
{
    const QModelIndex current = Grid->currentIndex();
    // -1 is passed when no cell is current.
    DrawFindOverview(box, painter, m_kind, current.isValid() ? current.row() : -1, ShownResults());
}

void RFindOutputPanel::OnSplitterMoved(int, int)
{
    // The first size is the strip side's width, kept in the record for ApplyLayout.
    const QList<int> sizes = Splitter->sizes();
    if (!sizes.isEmpty())
        State().splitter = sizes.first();
}

// ---- menus

void RFindOutputPanel::BuildContextMenu()
{
    // The menus are built once, on the first request; each later popup only updates their states.
    if (ContextMenu)
        return;
    DisplayFormatMenu = new QMenu(QStringLiteral("Column &Display Format"), this);
    QMenu *address = DisplayFormatMenu->addMenu(QStringLiteral("&Address Column"));
    // The address submenu lists the actions in AddressActions order, matching kAddressCodes.
    for (QAction *a : AddressActions)
        address->addAction(a);
    QMenu *size = DisplayFormatMenu->addMenu(QStringLiteral("&Size Column"));
    size->addAction(ActionDisplayFormatSizeHex);
    size->addAction(ActionDisplayFormatSizeDecimal);
    size->addSeparator();
    size->addAction(ActionShowSizeColumn);
    DisplayFormatMenu->addSeparator();
    Grid->AddSelectByMenu(DisplayFormatMenu);

    ContextMenu = new QMenu(this);
    ContextMenu->addAction(ActionExpandAll);
    ContextMenu->addAction(ActionShrinkAll);
    ContextMenu->addSeparator();
    Grid->AddCopyMenu(ContextMenu);
    ContextMenu->addSeparator();
    AddKindActions(ContextMenu);
    ContextMenu->addAction(ActionExportCSV);
    ContextMenu->addAction(ActionImport);
    ContextMenu->addSeparator();
    ContextMenu->addMenu(DisplayFormatMenu);
    ContextMenu->addSeparator();
    ContextMenu->addAction(ActionClear);
    ContextMenu->addSeparator();
    ContextMenu->addAction(ActionAllowDocking);
}

int RFindOutputPanel::ApplicableAddressFormat() const
{
    const ROutputGridState &s = State();
    // Find Results follows the current page: no page or a hex page uses the hex format, else the
    // text format. Find in Files uses the text format only for a set with LineNumbers 1.
    // GetFindCellText makes the same choice, so both must change together.
    if (m_kind == 1) {
        TFormEdit *page = RPageHost::Get()->CurrentPage();
        return !page || page->IsHexMode() ? s.hexAddressFormat : s.textAddressFormat;
    }
    RFindRanges *set = ShownResults();
    return set && set->LineNumbers == 1 ? s.textAddressFormat : s.hexAddressFormat;
}

void RFindOutputPanel::UpdateContextMenu()
{
    RFindRanges *set = ShownResults();
    // Expand All and Shrink All show only for a set with several files.
    const bool several = set && set->HasMultipleFiles();
    ActionExpandAll->setVisible(several);
    ActionShrinkAll->setVisible(several);
    Grid->UpdateCopyActions();
    Grid->UpdateSelectByActions();
    UpdateKindActions();
    const ROutputGridState &s = State();
    ActionDisplayFormatSizeHex->setChecked(s.formats[SizeColumn()] == 2);
    ActionDisplayFormatSizeDecimal->setChecked(s.formats[SizeColumn()] == 1);
    ActionShowSizeColumn->setChecked(s.showSizeColumn != 0);
    // Find in Files with no set checks no address action, since -1 matches no code.
    const int format = set || m_kind == 1 ? ApplicableAddressFormat() : -1;
    for (int i = 0; i < 9; ++i)
        AddressActions[i]->setChecked(kAddressCodes[i] == format);
    UpdateDockActions(this, ActionAllowDocking, nullptr);
}

void RFindOutputPanel::OnGridContextMenu(const QPoint &pos)
{
    BuildContextMenu();
    UpdateContextMenu();
    PopupMenuAtHeader(Grid, ContextMenu, pos);
}

void RFindOutputPanel::OnHeaderContextMenu(const QPoint &pos)
{
    BuildContextMenu();
    UpdateContextMenu();
    // The header's menu shows only the display-format submenu.
    DisplayFormatMenu->popup(Grid->horizontalHeader()->mapToGlobal(pos));
}

// ---- display settings

void RFindOutputPanel::OnSizeFormat(int format)
{
    // The size format is stored per column at the Size column's index: 1 for Find Results, 2 for
    // Find in Files.
    State().formats[SizeColumn()] = format;
    RefreshResults();
}

void RFindOutputPanel::OnAddressFormat(int code)
{
    ROutputGridState &s = State();
    bool text;
    // The code goes into the field ApplicableAddressFormat reads in the present mode, so hex and
    // text views keep separate formats.
    if (m_kind == 1) {
        TFormEdit *page = RPageHost::Get()->CurrentPage();
        text = page && !page->IsHexMode();
    } else {
        RFindRanges *set = ShownResults();
        text = set && set->LineNumbers == 1;
    }
    (text ? s.textAddressFormat : s.hexAddressFormat) = code;
    RefreshResults();
}

void RFindOutputPanel::OnShowSizeColumn(bool checked)
{
    State().showSizeColumn = checked ? 1 : 0;
    QHeaderView *header = Grid->horizontalHeader();
    header->setSectionHidden(SizeColumn(), !checked);
    // A column reshown with no width gets 100 pixels, else it would stay invisible.
    if (checked && header->sectionSize(SizeColumn()) <= 0)
        header->resizeSection(SizeColumn(), 100);
}

void RFindOutputPanel::OnAllowDocking(bool checked)
{
    SetDockable(this, checked);
    State().dockable = checked ? 1 : 0;
}

// ---- export and import

void RFindOutputPanel::OnExportCSV()
{
    RFindPanelHost::Get()->ExportViewCSV(ExportName(), Grid);
}

void RFindOutputPanel::OnImport()
{
    // An empty path means the dialog was cancelled.
    const QString path =
        RFindPanelHost::Get()->GetImportCSVFileName(ExportName() + QStringLiteral(".csv"));
    if (path.isEmpty())
        return;
    ImportFile(path);
    RefreshResults();
}

// ---- layout, fonts, colours and the stored record

void RFindOutputPanel::ApplyLayout()
{
    ROutputGridState &s = State();
    updateGeometry();
    // m_layoutApplied stays false while the header sizes are set, so sectionResized does not copy
    // intermediate widths back into the record.
    m_layoutApplied = false;
    SetHeaderSectionSizes(Grid->horizontalHeader(), s.widths, width(), s.count);
    const int32_t splitter[2] = {s.splitter, -1};
    SetSplitterSizes(Splitter, splitter, width(), 2);
    // The record then decides the Size column, selection settings and docking; the font is applied
    // last.
    Grid->horizontalHeader()->setSectionHidden(SizeColumn(), !s.showSizeColumn);
    Grid->SetSelectionSettings(&s.selectBy, &s.wheelSelects);
    SetDockable(this, s.dockable != 0);
    m_layoutApplied = true;
    ApplyFont();
}

void RFindOutputPanel::ApplyFont()
{
    // Nothing changes when no configuration is loaded or the font already matches, which avoids
    // recomputing the row height.
    if (!gConfig || font() == gConfig->FontOutputPanel)
        return;
    setFont(gConfig->FontOutputPanel);
    Grid->setFont(gConfig->FontOutputPanel);
    Grid->UpdateRowHeight();
}

void RFindOutputPanel::ApplyThemeColors()
{
    QPalette p = Label->palette();
    p.setColor(QPalette::WindowText, RTheme::Current().GetColor(106));
    Label->setPalette(p);
}

void RFindOutputPanel::ReadState(FILE *stream, int version)
{
    // Reading fills only the record's block; the widgets change when ApplyLayout next runs.
    if (RStateBlock *block = RStateBlocks::Get(m_kind == 2 ? 31 : 30))
        block->Read(stream, version);
}

void RFindOutputPanel::WriteState(FILE *stream, int version)
{
    ROutputGridState &s = State();
    // The header's present widths are copied into the record first, so the written block holds
    // them.
    GetHeaderSectionSizes(Grid->horizontalHeader(), s.widths, s.count);
    if (RStateBlock *block = RStateBlocks::Get(m_kind == 2 ? 31 : 30))
        block->Write(stream, version);
}

// ---- pages and keys

void RFindOutputPanel::SelectHitInPage(TFormEdit *page, Rint64 start, Rint64 size)
{
    if (!page)
        return;
    // The selected hit stands for the caret; an empty hit shows where it is.
    page->SetCursorVisible(size == 0);
    page->SetSelection(start, size, 1);
    page->SetCursorPosition(start, 0, page->GetCursorArea(), RCaretScroll::Centre,
                            RNavReason::Plain);
    // If placing the caret changed the selection's size, the hit is selected again so it stays
    // whole; an empty hit is not reselected.
    if (size > 0 && page->GetSelectionSize() != size)
        page->SetSelection(start, size, 1);
}

void RFindOutputPanel::keyPressEvent(QKeyEvent *event)
{
    // Escape is handled only while no progress operation runs and the panel is shown;
    // StopRunningSearch gets 1 for Find in Files and 0 for Find Results.
    if (event->key() == Qt::Key_Escape && !RProgress::GetGui()->IsRunning() && isVisible()) {
        // The search that fills the panel stops first; the next Escape
        // hides it.
        TFormFindBar *bar = TFormFindBar::Get();
        if (!bar || !bar->StopRunningSearch(m_kind == 2 ? 1 : 0))
            RFindPanelHost::Get()->HidePanel(this);
    }
    // Every key is accepted, so none travels on to the parent widget.
    event->accept();
}
