/*
 * A table panel for tool output: the model reads its row count and cell text from the panel on
 * each request, the delegate draws focus only in cell-select mode, and the panel ties the grid to
 * its settings record, menus and keys. SetUpGrid must run before the other panel methods, since
 * they use m_grid. ApplyGridState then restores column widths and sort order from the record
 * chosen by m_settingsRow. The context menus are built on first use and updated each time they
 * open, and format, width and sort changes are written back to that record.
 */
#include "tools/ROutputGridPanel.h"

#include "ui/RPaintHelpers.h"
#include "ui/RWidgetState.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "tools/RToolsHost.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

// ---- model and delegate

ROutputGridModel::ROutputGridModel(ROutputGridPanel *panel, std::vector<const char *> headers)
    : QAbstractTableModel(panel), m_panel(panel), m_headers(std::move(headers))
{}

int ROutputGridModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent means a child index; the table is flat, so children have no rows.
    return parent.isValid() ? 0 : m_panel->RowCount();
}

int ROutputGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant ROutputGridModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // The model holds no data; each display request asks the panel for the cell's text, and every
    // other role is empty.
    return m_panel->CellText(index.row(), index.column());
}

QVariant ROutputGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal headers have text; a section outside the header list gets a null variant.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        section >= int(m_headers.size()))
        return QVariant();
    return QString::fromLatin1(m_headers[size_t(section)]);
}

void ROutputGridDelegate::drawFocus(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QRect &rect) const
{
    // With no view, or when the view selects by rows, no focus rectangle is drawn.
    if (view && view->SelectsByCells())
        RTableViewDelegate::drawFocus(painter, option, rect);
}

// ---- panel

ROutputGridPanel::ROutputGridPanel(QWidget *parent, const char *name, const QString &title,
                                   int settingsRow)
    : QWidget(parent), m_name(title), m_settingsRow(settingsRow)
{
    // `name` becomes the object name, while `title` is kept in m_name and used when exporting CSV.
    setObjectName(QLatin1String(name));
    setWindowTitle(title);
    ActionAllowDocking =
        MakeAction(QStringLiteral("ActionAllowDocking"), QStringLiteral("Allow &Docking"), true);
    ActionExportCSV =
        MakeAction(QStringLiteral("ActionExportCSV"), QStringLiteral("&Export CSV..."), false);
    ActionClear = MakeAction(QStringLiteral("ActionClear"), QStringLiteral("C&lear"), false);
    connect(ActionAllowDocking, &QAction::triggered, this,
            [this](bool on) { SetDockable(this, on); });
    connect(ActionExportCSV, &QAction::triggered, this,
            &ROutputGridPanel::on_ActionExportCSV_triggered);
}

ROutputGridState &ROutputGridPanel::GridSettings() const
{
    // The record is looked up by row on every call rather than held, so later lambdas always reach
    // the current record.
    return *RStateBlocks::BuiltIn<ROutputGridState>(m_settingsRow);
}

QAction *ROutputGridPanel::MakeAction(const QString &name, const QString &text, bool checkable)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    a->setCheckable(checkable);
    return a;
}

ROutputGridModel *ROutputGridPanel::SetUpGrid(RTableView *grid, std::vector<const char *> headers,
                                              RTableViewDelegate *delegate, bool sortable)
{
    m_grid = grid;
    m_sortable = sortable;
    // The mask keeps the red, green and blue bytes and drops alpha.
    SetBoxShadowColors(palette().color(QPalette::Window).rgb() & 0xFFFFFF);
    ROutputGridState &s = GridSettings();
    // The grid gets pointers into the settings record, so changes to its selection mode are stored
    // there directly.
    grid->SetSelectionSettings(&s.selectBy, &s.wheelSelects);
    auto *model = new ROutputGridModel(this, std::move(headers));
    grid->setModel(model);
    grid->setItemDelegate(delegate);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    QHeaderView *header = grid->horizontalHeader();
    if (sortable) {
        header->setSortIndicatorShown(true);
        header->setSectionsClickable(true);
        // The saved sort is applied before the handlers below are connected, so restoring it
        // neither refreshes nor writes the settings back.
        SetSortState(grid, s.sortState);
        connect(header, &QHeaderView::sortIndicatorChanged, this, [this] { Refresh(); });
        // The sort the user picks is what the settings keep.
        connect(header, &QHeaderView::sortIndicatorChanged, this,
                [this] { GetSortState(m_grid, GridSettings().sortState); });
    }
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, &ROutputGridPanel::OnGridContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            &ROutputGridPanel::OnHeaderContextMenu);
    return model;
}

void ROutputGridPanel::AddFormatColumn(const QString &menuTitle, int formatIndex, QAction *hex,
                                       QAction *decimal)
{
    m_formatColumns.push_back({menuTitle, formatIndex, hex, decimal});
    // Format codes: 2 is hexadecimal, 1 is decimal, and UpdateMenuActions checks against the same
    // values.
    connect(hex, &QAction::triggered, this, [this, formatIndex] {
        GridSettings().formats[formatIndex] = 2;
        Refresh();
    });
    connect(decimal, &QAction::triggered, this, [this, formatIndex] {
        GridSettings().formats[formatIndex] = 1;
        Refresh();
    });
}

void ROutputGridPanel::ApplyGridState()
{
    ROutputGridState &s = GridSettings();
    QHeaderView *header = m_grid->horizontalHeader();
    // Widths are applied only for the first KeptColumns() sections, the number the record can
    // hold.
    SetHeaderSectionSizes(header, s.widths, width(), KeptColumns());
    // The user's widths are kept as they change, for the next start; the
    // record is looked up each time (tests register new ones).
    if (!m_keepsWidths) {
        // The flag keeps the resize handler connected once, however often ApplyGridState runs.
        m_keepsWidths = true;
        connect(header, &QHeaderView::sectionResized, this, [this, header] {
            GetHeaderSectionSizes(header, GridSettings().widths, KeptColumns());
        });
    }
    if (m_sortable)
        SetSortState(m_grid, s.sortState);
}

int ROutputGridPanel::KeptColumns() const
{
    // A model with more columns than ROutputGridState::Max keeps widths for only the first Max of
    // them.
    return qMin(m_grid->model()->columnCount(), int(ROutputGridState::Max));
}

void ROutputGridPanel::RefreshIfVisible()
{
    if (isVisible())
        Refresh();
}

void ROutputGridPanel::FocusGrid()
{
    QAbstractItemModel *model = m_grid->model();
    // When there is no current cell and the grid has rows, the current cell is set to row 0,
    // column 0 so keyboard focus has a position. An empty grid is left without one.
    if (!m_grid->currentIndex().isValid() && model->rowCount() > 0)
        m_grid->setCurrentIndex(model->index(0, 0));
    FocusTableView(m_grid);
}

void ROutputGridPanel::UpdateFont()
{
    // Without a config, or when the font already matches, this returns early and skips the
    // row-height update.
    if (!gConfig || font() == gConfig->FontOutput)
        return;
    setFont(gConfig->FontOutput);
    m_grid->setFont(gConfig->FontOutput);
    m_grid->UpdateRowHeight();
}

void ROutputGridPanel::on_ActionExportCSV_triggered()
{
    RToolsHost::Get()->ExportViewCSV(m_name, m_grid);
}

// ---- menus and keys

void ROutputGridPanel::PrepareMenus()
{
    // The menus are built once, so only format columns added before the first context menu appear
    // in the column submenu.
    if (m_gridMenu)
        return;
    m_columnMenu = new QMenu(QStringLiteral("Column &Display Format"), this);
    for (const FormatColumn &c : m_formatColumns) {
        QMenu *m = m_columnMenu->addMenu(c.title);
        m->addAction(c.hex);
        m->addAction(c.decimal);
    }
    if (!m_formatColumns.empty())
        m_columnMenu->addSeparator();
    m_grid->AddSelectByMenu(m_columnMenu);
    m_gridMenu = new QMenu(this);
    AddLeadingEntries(m_gridMenu);
    m_grid->AddCopyMenu(m_gridMenu);
    m_gridMenu->addSeparator();
    m_gridMenu->addAction(ActionExportCSV);
    m_gridMenu->addSeparator();
    m_gridMenu->addMenu(m_columnMenu);
    AddTrailingMenus(m_gridMenu);
    m_gridMenu->addSeparator();
    m_gridMenu->addAction(ActionClear);
    m_gridMenu->addSeparator();
    m_gridMenu->addAction(ActionAllowDocking);
}

void ROutputGridPanel::UpdateMenuActions()
{
    m_grid->UpdateCopyActions();
    m_grid->UpdateSelectByActions();
    const ROutputGridState &s = GridSettings();
    for (const FormatColumn &c : m_formatColumns) {
        // A stored format other than 1 or 2 leaves both actions unchecked.
        c.hex->setChecked(s.formats[c.formatIndex] == 2);
        c.decimal->setChecked(s.formats[c.formatIndex] == 1);
    }
    UpdatePanelActions();
    UpdateDockActions(this, ActionAllowDocking, nullptr);
}

void ROutputGridPanel::OnGridContextMenu(const QPoint &pos)
{
    PrepareMenus();
    UpdateMenuActions();
    // The grid menu holds every entry. A right-click on the header opens only the column submenu.
    PopupMenuAtHeader(m_grid, m_gridMenu, pos);
}

void ROutputGridPanel::OnHeaderContextMenu(const QPoint &pos)
{
    PrepareMenus();
    UpdateMenuActions();
    m_columnMenu->popup(m_grid->horizontalHeader()->mapToGlobal(pos));
}

void ROutputGridPanel::keyPressEvent(QKeyEvent *event)
{
    // Escape hides the dock panel holding this panel, whatever passOtherKeys says.
    if (event->key() == Qt::Key_Escape) {
        RToolsHost::Get()->HideDockPanelOf(this);
        event->accept();
        return;
    }
    // Other keys reach the QWidget handler only when passOtherKeys is set; otherwise they are
    // accepted and go no further.
    if (passOtherKeys)
        QWidget::keyPressEvent(event);
    else
        event->accept();
}
