/*
 * The Process output panel shows the current document's process heaps as a table beside a bar map
 * of where they sit in the document. RProcessTableModel looks up the current page's process on
 * every call and caches nothing, so On_GridProcess_Refresh must reset it whenever the page or
 * process changes. Per-column number formats, column widths, splitter size, selection settings and
 * the docking flag live in one state block reached through State(); the format actions write it
 * and refresh. Moving the current row repaints the map, activating a readable heap moves the caret
 * there, and FollowCursor moves the row to the heap under the caret.
 */
#include "drives/TFormOutputProcess.h"

#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "base/streams/RColor.h"
#include "base/text/RTypedValue.h"
#include "document/RFile.h"
#include "document/RProcess.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "syntax/RTheme.h"
#include "ui/RPaintHelpers.h"
#include "ui/RWidgetState.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RSplitter.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Row of the state block table holding this panel's settings; State, ReadState and WriteState all
// address it.
const int kProcessPanelRow = 35;
// Order matches the switch in data; the first three are the numeric columns whose formats are
// stored in formats[0..2].
const char *const kProcessHeaders[7] = {"Heap Address", "Heap Size", "Local Start", "Flags",
                                        "State",        "Type",      "Module"};

} // namespace

// ---- model

const RProcess *RProcessTableModel::CurrentProcess()
{
    // Each call looks this up again, so the model always reflects whichever page is in front.
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    RFile *file = page ? page->GetFile() : nullptr;
    return file ? file->Process() : nullptr;
}

int RProcessTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const RProcess *p = CurrentProcess();
    // With no process or no heaps one placeholder row remains, which data shows as an empty
    // string.
    return p && p->GetHeapCount() > 0 ? p->GetHeapCount() : 1;
}

int RProcessTableModel::columnCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has columns.
    return parent.isValid() ? 0 : 7;
}

// A number of the numeric columns as its display format says: 1 decimal,
// else hex with the settings' marker and letter case.
static QString ProcessNumberText(Rint64 value, int format, bool address)
{
    // Format 1 is decimal and 2 is hex, as SetDisplayFormat stores them; any other value also
    // takes the hex path. Example: 255 gives "255" for format 1, otherwise "FF" or "ff" with the
    // configured marker.
    if (format == 1)
        return QString::number(qulonglong(value));
    // With no config loaded, style 0 and upper case are used.
    const int style = gConfig ? gConfig->HexDisplayFormat : 0;
    if (address)
        return RProcess::FormatHeapAddress(value, style);
    QString text = QString::number(qulonglong(value), 16);
    text = gConfig && gConfig->LowercaseHex ? text.toLower() : text.toUpper();
    return AddHexMarkerString(text, style);
}

QVariant RProcessTableModel::data(const QModelIndex &index, int role) const
{
    // No page means nothing to show for any role.
    if (!index.isValid() || !RPageHost::Get()->CurrentPage())
        return QVariant();
    const RProcess *p = CurrentProcess();
    // Catches the placeholder row that rowCount adds when the process has no heaps.
    if (!p || index.row() >= p->GetHeapCount()) {
        if (role == Qt::DisplayRole)
            return QString(QLatin1String(""));
        return QVariant();
    }
    const RProcessHeap &h = p->GetHeap(index.row());
    // Unreadable heaps are drawn in the palette's disabled text colour.
    if (role == Qt::ForegroundRole && !h.IsReadable())
        return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    // Only the three numeric columns are right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() < 3)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    const int32_t *formats = TFormOutputProcess::State().formats;
    switch (index.column()) {
    case 0:
        return ProcessNumberText(h.start, formats[0], true);
    case 1:
        return ProcessNumberText(h.size, formats[1], false);
    case 2:
        // Unreadable heaps have no place in the document.
        return h.IsReadable() ? ProcessNumberText(h.localStart, formats[2], false)
                              : QStringLiteral("-");
    case 3: {
        // A heap left out of the document still shows the access it has.
        RProcessHeap shown = h;
        // The change is made to a copy, so the heap held by the process keeps its own flags.
        shown.flags = h.ProcessFlags();
        return RProcess::GetHeapAccessText(shown);
    }
    case 4:
        return RProcess::GetHeapStateText(h);
    case 5:
        return RProcess::GetHeapTypeText(h);
    default:
        // Column 6 and anything past it fall here.
        return p->GetHeapModuleName(h);
    }
}

QVariant RProcessTableModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role == Qt::DisplayRole && section >= 0 && section < 7)
        return QString::fromLatin1(kProcessHeaders[section]);
    return QVariant();
}

void RProcessTableModel::Reset()
{
    // An empty begin/end pair makes views drop every row and ask rowCount and data again; this is
    // how a different current process appears.
    beginResetModel();
    endResetModel();
}

// ---- delegate

void RProcessItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    RTableViewDelegate::paint(painter, option, index);
}

void RProcessItemDelegate::drawFocus(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QRect &rect) const
{
    // The focus rectangle is drawn only when the pointed-to selectBy setting is nonzero; since it
    // points into State(), a change to that setting takes effect without a new delegate.
    if (m_selectBy && *m_selectBy != 0)
        RTableViewDelegate::drawFocus(painter, option, rect);
}

// ---- panel

ROutputGridState &TFormOutputProcess::State()
{
    // Used when row 35 has no built-in block; being static, its edits last for the session, but
    // WriteState has no block to write them to.
    static ROutputGridState fallback = ROutputGridState::Make(ROutputGridState::Process);
    ROutputGridState *s = RStateBlocks::BuiltIn<ROutputGridState>(kProcessPanelRow);
    return s ? *s : fallback;
}

TFormOutputProcess::TFormOutputProcess(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormOutputProcess"));
    setWindowTitle(QStringLiteral("Process"));
    resize(724, 186);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setContentsMargins(0, 0, 0, 0);
    SplitterProcess = new RSplitter(Qt::Horizontal, this);
    SplitterProcess->setObjectName(QStringLiteral("SplitterProcess"));
    layout->addWidget(SplitterProcess);
    auto *left = new QWidget(SplitterProcess);
    left->setObjectName(QStringLiteral("layoutWidget"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setObjectName(QStringLiteral("vboxLayout"));
    leftLayout->setContentsMargins(0, 0, 0, 0);
    PaintBoxProcess = new RPaintBox(left);
    PaintBoxProcess->setObjectName(QStringLiteral("PaintBoxProcess"));
    PaintBoxProcess->setFrameShape(QFrame::StyledPanel);
    PaintBoxProcess->setFrameShadow(QFrame::Raised);
    leftLayout->addWidget(PaintBoxProcess, 1);
    LabelProcess = new QLabel(QStringLiteral("0"), left);
    LabelProcess->setObjectName(QStringLiteral("LabelProcess"));
    leftLayout->addWidget(LabelProcess);
    GridProcess = new RTableView(SplitterProcess);
    GridProcess->setObjectName(QStringLiteral("GridProcess"));
    GridProcess->setAlternatingRowColors(true);
    // Only the table pane grows when the panel is widened.
    SplitterProcess->setStretchFactor(1, 1);

    // The object names matter: connectSlotsByName below binds slots such as
    // on_ActionExportCSV_triggered by them.
    auto makeAction = [this](const char *name, const QString &text, bool checkable) {
        auto *a = new QAction(text, this);
        a->setObjectName(QLatin1String(name));
        a->setCheckable(checkable);
        addAction(a);
        return a;
    };
    ActionAllowDocking = makeAction("ActionAllowDocking", QStringLiteral("Allow &Docking"), true);
    ActionExportCSV = makeAction("ActionExportCSV", QStringLiteral("&Export CSV..."), false);
    const char *hexNames[3] = {"ActionDisplayFormatCol1Hex", "ActionDisplayFormatCol2Hex",
                               "ActionDisplayFormatCol3Hex"};
    const char *decimalNames[3] = {"ActionDisplayFormatCol1Decimal",
                                   "ActionDisplayFormatCol2Decimal",
                                   "ActionDisplayFormatCol3Decimal"};
    // Each numeric column gets a Hex and a Decimal action that store 2 or 1, the codes
    // ProcessNumberText reads.
    for (int c = 0; c < 3; ++c) {
        ActionDisplayFormatHex[c] = makeAction(hexNames[c], QStringLiteral("&Hex"), true);
        ActionDisplayFormatDecimal[c] =
            makeAction(decimalNames[c], QStringLiteral("&Decimal"), true);
        connect(ActionDisplayFormatHex[c], &QAction::triggered, this,
                [this, c] { SetDisplayFormat(c, 2); });
        connect(ActionDisplayFormatDecimal[c], &QAction::triggered, this,
                [this, c] { SetDisplayFormat(c, 1); });
    }

    SetBoxShadowColors(ColorFromQColor(palette().color(QPalette::Window)));
    ROutputGridState &s = State();
    // The table reads these settings through pointers into the state block, which is why
    // ApplyLayout passes them again.
    GridProcess->SetSelectionSettings(&s.selectBy, &s.wheelSelects);
    Model = new RProcessTableModel(this);
    GridProcess->setModel(Model);
    GridProcess->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridProcess->setContextMenuPolicy(Qt::CustomContextMenu);
    GridProcess->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    GridProcess->verticalHeader()->hide();
    GridProcess->setItemDelegate(new RProcessItemDelegate(GridProcess, &s.selectBy));
    // The map marks the current row's heap, so it is repainted whenever the current row changes.
    connect(GridProcess->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { PaintBoxProcess->update(); });
    // Enter or a double click on a readable heap takes the caret there.
    connect(GridProcess, &QAbstractItemView::activated, this, [](const QModelIndex &index) {
        TFormEdit *page = RPageHost::Get()->CurrentPage();
        const RProcess *p = RProcessTableModel::CurrentProcess();
        // The row check also rejects the placeholder row.
        if (!page || !p || index.row() >= p->GetHeapCount())
            return;
        const RProcessHeap &h = p->GetHeap(index.row());
        if (h.IsReadable())
            page->SetCursorPosition(h.localStart, RNavReason::Goto);
    });
    connect(GridProcess, &RTableView::OnFocusIn, this, [this] { PaintBoxProcess->update(); });
    connect(GridProcess->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            &TFormOutputProcess::On_Header_customContextMenuRequested);
    // Must run after every child is created and named; it binds on_<name>_<signal> slots such as
    // on_PaintBoxProcess_paint and on_SplitterProcess_splitterMoved, while the capitalised On_
    // handlers match no such pattern, hence the explicit header connection above.
    QMetaObject::connectSlotsByName(this);
}

void TFormOutputProcess::Refresh()
{
    On_GridProcess_Refresh();
}

void TFormOutputProcess::On_GridProcess_Refresh()
{
    // Reset comes first so that FollowCursor's rowCount check sees the new process.
    Model->Reset();
    PaintBoxProcess->update();
    const RProcess *p = RProcessTableModel::CurrentProcess();
    if (!p) {
        LabelProcess->clear();
        return;
    }
    LabelProcess->setText(QString::number(p->GetHeapCount()) + QStringLiteral(" heaps"));
    // May replace the heap count with "Heap n of m" when the caret lies in a heap.
    FollowCursor();
}

void TFormOutputProcess::RefreshIfVisible()
{
    if (isVisible())
        On_GridProcess_Refresh();
}

void TFormOutputProcess::FollowCursor()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    const RProcess *p = RProcessTableModel::CurrentProcess();
    // Returns early while hidden; RefreshIfVisible and a later refresh bring the row up to date.
    if (!page || !p || !isVisible() || p->GetHeapCount() == 0)
        return;
    // A negative result means the caret is in no heap, which the next check discards.
    const int row = p->FindHeapByLocalAddress(page->GetCursorPosition());
    if (row < 0 || row >= Model->rowCount())
        return;
    const QModelIndex current = GridProcess->currentIndex();
    // Leaving an already current row alone keeps the user's selection and scroll position.
    if (current.isValid() && current.row() == row)
        return;
    // The current column is kept, so only the row moves.
    const QModelIndex index = Model->index(row, current.isValid() ? current.column() : 0);
    GridProcess->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    GridProcess->scrollTo(index);
    // Example: row index 2 of 10 heaps gives "Heap 3 of 10".
    LabelProcess->setText(QStringLiteral("Heap ") + QString::number(row + 1) +
                          QStringLiteral(" of ") + QString::number(p->GetHeapCount()));
}

void TFormOutputProcess::ApplyLayout()
{
    ROutputGridState &s = State();
    SetHeaderSectionSizes(GridProcess->horizontalHeader(), s.widths, width(), 7);
    const int32_t sizes[2] = {s.splitter, -1};
    SetSplitterSizes(SplitterProcess, sizes, width(), 2);
    GridProcess->SetSelectionSettings(&s.selectBy, &s.wheelSelects);
    updateGeometry();
    ApplyFont();
    // Runs last so the stock widths are widened against the font now set.
    FitDefaultWidths();
}

void TFormOutputProcess::FitDefaultWidths()
{
    // The stock widths are too narrow for some captions in most fonts; a
    // width the user set is left alone.
    const ROutputGridState stock = ROutputGridState::Make(ROutputGridState::Process);
    const ROutputGridState &s = State();
    QHeaderView *header = GridProcess->horizontalHeader();
    // A stored width equal to the stock one is widened to the caption's hint: stock 60 with hint
    // 72 becomes 72, with hint 50 stays 60; any other stored width is left untouched.
    for (int i = 0; i < 7 && i < header->count(); ++i)
        if (s.widths[i] == stock.widths[i])
            header->resizeSection(i, qMax(int(stock.widths[i]), header->sectionSizeHint(i)));
}

void TFormOutputProcess::ApplyFont()
{
    // An unchanged font skips the row height and width work.
    if (!gConfig || font() == gConfig->FontOutputPanel)
        return;
    setFont(gConfig->FontOutputPanel);
    GridProcess->setFont(gConfig->FontOutputPanel);
    GridProcess->UpdateRowHeight();
    FitDefaultWidths();
}

void TFormOutputProcess::ApplyThemeColors()
{
    QPalette p = LabelProcess->palette();
    const QColor labels = RTheme::Current().GetColor(106);
    // The same colour is set for all three groups, so the label looks the same in an inactive or
    // disabled window.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::WindowText, labels);
    LabelProcess->setPalette(p);
}

void TFormOutputProcess::ReadState(FILE *stream, int version)
{
    // Without a block nothing is read and the current state stays.
    if (RStateBlock *block = RStateBlocks::Get(kProcessPanelRow))
        block->Read(stream, version);
}

void TFormOutputProcess::WriteState(FILE *stream, int version)
{
    ROutputGridState &s = State();
    // Column widths reach the state only here, read from the header just before writing; the
    // splitter size is kept up to date as it moves.
    GetHeaderSectionSizes(GridProcess->horizontalHeader(), s.widths, 7);
    if (RStateBlock *block = RStateBlocks::Get(kProcessPanelRow))
        block->Write(stream, version);
}

void TFormOutputProcess::BuildContextMenus()
{
    // Both menus are built once, on the first request; GridMenu being set means FormatMenu exists
    // too.
    if (GridMenu)
        return;
    FormatMenu = new QMenu(QStringLiteral("Column &Display Format"), this);
    const char *columns[3] = {"Heap &Address Column", "Heap &Size Column", "&Local Start Column"};
    for (int c = 0; c < 3; ++c) {
        QMenu *sub = FormatMenu->addMenu(QLatin1String(columns[c]));
        sub->addAction(ActionDisplayFormatHex[c]);
        sub->addAction(ActionDisplayFormatDecimal[c]);
    }
    FormatMenu->addSeparator();
    // FormatMenu is also shown alone from the column header.
    GridProcess->AddSelectByMenu(FormatMenu);

    GridMenu = new QMenu(this);
    GridProcess->AddCopyMenu(GridMenu);
    GridMenu->addSeparator();
    GridMenu->addAction(ActionExportCSV);
    GridMenu->addSeparator();
    GridMenu->addMenu(FormatMenu);
    GridMenu->addSeparator();
    GridMenu->addAction(ActionAllowDocking);
}

void TFormOutputProcess::UpdateMenuChecks()
{
    // Check marks are refreshed from the state before each popup, so they match changes made
    // elsewhere.
    GridProcess->UpdateCopyActions();
    GridProcess->UpdateSelectByActions();
    const ROutputGridState &s = State();
    for (int c = 0; c < 3; ++c) {
        ActionDisplayFormatHex[c]->setChecked(s.formats[c] == 2);
        ActionDisplayFormatDecimal[c]->setChecked(s.formats[c] == 1);
    }
    UpdateDockActions(this, ActionAllowDocking, nullptr);
}

void TFormOutputProcess::FocusTableView()
{
    GridProcess->setFocus();
}

void TFormOutputProcess::SetDisplayFormat(int column, int format)
{
    // Called only by the column actions with column 0 to 2; the refresh redraws the table with the
    // new format.
    State().formats[column] = format;
    On_GridProcess_Refresh();
}

void TFormOutputProcess::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // The dock goes and the document takes the keys again.
        for (QWidget *w = parentWidget(); w; w = w->parentWidget())
            if (auto *dock = qobject_cast<QDockWidget *>(w)) {
                if (dock->isVisible())
                    dock->hide();
                break;
            }
        RPageHost::Get()->FocusCurrentFile();
    }
    // Every key, not only Escape, is marked accepted here.
    event->accept();
}

void TFormOutputProcess::on_PaintBoxProcess_paint(QWidget *box, QPainter *painter)
{
    const int W = box->width(), H = box->height();
    // Boxes smaller than 9 pixels in either direction leave too little room for the 4-pixel inset.
    if (W < 9 || H < 9)
        return;
    const RTheme &theme = RTheme::Current();
    const RProcess *p = RProcessTableModel::CurrentProcess();
    // With no readable data an empty box is drawn in a different pair of theme colours.
    if (!p || p->ReadableSize() <= 0) {
        DrawBox(*painter, 4, 4, W - 2, H - 2, theme.GetColorValue(108), theme.GetColorValue(107),
                false);
        return;
    }
    // The document's heaps top to bottom by size, the current row's heap
    // marked as the Open Process dialog marks a selected one.
    DrawBox(*painter, 4, 4, W - 2, H - 2, theme.GetColorValue(98), theme.GetColorValue(97), false);
    // Readable size is the document's length; each heap's bottom edge is (localStart + size) *
    // span / total. Example: height 108 gives span 100, total 1000, a heap at local 250 with size
    // 250 ends at y = 50.
    const uint64_t total = uint64_t(p->ReadableSize());
    const uint64_t span = uint64_t(H - 8);
    const int selected = GridProcess->currentIndex().isValid() ? GridProcess->currentIndex().row()
                                                               : -1;
    uint64_t top = 0;
    for (int i = 0; i < p->GetHeapCount(); ++i) {
        const RProcessHeap &h = p->GetHeap(i);
        if (!h.IsReadable())
            continue;
        const uint64_t y = (uint64_t(h.localStart) + uint64_t(h.size)) * span / total;
        // A heap whose bottom lies above where the next bar would start is smaller than a pixel
        // and skipped, except the selected one, which is always marked.
        if (top > y && i != selected)
            continue;
        // The max keeps the height at least one pixel for a selected heap that lies inside the
        // previous bar.
        const QRect bar(5, int(top) + 5, W - 8, int(std::max<uint64_t>(y, top) - top) + 1);
        if (i == selected) {
            painter->setPen(ColorToQColor(theme.GetColorValue(104)));
            painter->setBrush(ColorToQColor(theme.GetColorValue(103)));
            painter->drawRect(bar.adjusted(-1, -1, -1, -1));
            painter->setBrush(Qt::NoBrush);
        } else {
            painter->fillRect(bar, ColorToQColor(theme.GetColorValue(h.IsWriteable() ? 102 : 101)));
            painter->setPen(QColor(0x40, 0x40, 0x40));
            painter->drawLine(bar.left(), bar.bottom(), bar.right(), bar.bottom());
        }
        // The next bar starts one pixel below this one's bottom line.
        top = y + 1;
    }
}

void TFormOutputProcess::on_GridProcess_customContextMenuRequested(const QPoint &pos)
{
    BuildContextMenus();
    UpdateMenuChecks();
    // Menus are built and their checks updated before every popup, in that order.
    PopupMenuAtHeader(GridProcess, GridMenu, pos);
}

void TFormOutputProcess::On_Header_customContextMenuRequested(const QPoint &pos)
{
    BuildContextMenus();
    UpdateMenuChecks();
    FormatMenu->popup(GridProcess->horizontalHeader()->mapToGlobal(pos));
}

void TFormOutputProcess::on_ActionExportCSV_triggered()
{
    // With no hook installed, exporting does nothing.
    if (ExportCSVHook)
        ExportCSVHook(QStringLiteral("Process"), GridProcess);
}

void TFormOutputProcess::on_ActionAllowDocking_triggered(bool checked)
{
    SetDockable(this, checked);
    // Stored so the docking choice is written out with the rest of the state.
    State().dockable = checked ? 1 : 0;
}

void TFormOutputProcess::on_SplitterProcess_splitterMoved(int, int)
{
    const QList<int> sizes = SplitterProcess->sizes();
    // The first pane's width is what ApplyLayout restores from s.splitter.
    if (!sizes.isEmpty())
        State().splitter = sizes.first();
}
