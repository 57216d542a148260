#include "drives/TFormOutputProcess.h"

#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "syntax/RTheme.h"
#include "ui/RPaintHelpers.h"
#include "ui/RWidgetState.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RSplitter.h"

#include <QAction>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace {

const int kProcessPanelRow = 35;
const char *const kProcessHeaders[7] = {"Heap Address", "Heap Size", "Local Start", "Flags",
                                        "State",        "Type",      "Module"};

} // namespace

// ---- model

int RProcessTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

int RProcessTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 7;
}

QVariant RProcessTableModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole && index.isValid() && RPageHost::Get()->CurrentPage())
        return QString(QLatin1String(""));
    return QVariant();
}

QVariant RProcessTableModel::headerData(int section, Qt::Orientation, int role) const
{
    if (role == Qt::DisplayRole && section >= 0 && section < 7)
        return QString::fromLatin1(kProcessHeaders[section]);
    return QVariant();
}

void RProcessTableModel::Reset()
{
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
    if (m_selectBy && *m_selectBy != 0)
        RTableViewDelegate::drawFocus(painter, option, rect);
}

// ---- panel

ROutputGridState &TFormOutputProcess::State()
{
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
    SplitterProcess->setStretchFactor(1, 1);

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
    GridProcess->SetSelectionSettings(&s.selectBy, &s.wheelSelects);
    Model = new RProcessTableModel(this);
    GridProcess->setModel(Model);
    GridProcess->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridProcess->setContextMenuPolicy(Qt::CustomContextMenu);
    GridProcess->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    GridProcess->verticalHeader()->hide();
    GridProcess->setItemDelegate(new RProcessItemDelegate(GridProcess, &s.selectBy));
    connect(GridProcess->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { PaintBoxProcess->update(); });
    connect(GridProcess, &RTableView::OnFocusIn, this, [this] { PaintBoxProcess->update(); });
    connect(GridProcess->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            &TFormOutputProcess::On_Header_customContextMenuRequested);
    QMetaObject::connectSlotsByName(this);
}

void TFormOutputProcess::Refresh()
{
    On_GridProcess_Refresh();
}

void TFormOutputProcess::On_GridProcess_Refresh()
{
    Model->Reset();
    PaintBoxProcess->update();
    LabelProcess->clear();
}

void TFormOutputProcess::RefreshIfVisible()
{
    if (isVisible())
        On_GridProcess_Refresh();
}

void TFormOutputProcess::FollowCursor()
{
    // Nothing follows the caret while no document reads a process.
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
}

void TFormOutputProcess::ApplyFont()
{
    if (!gConfig || font() == gConfig->FontOutputPanel)
        return;
    setFont(gConfig->FontOutputPanel);
    GridProcess->setFont(gConfig->FontOutputPanel);
    GridProcess->UpdateRowHeight();
}

void TFormOutputProcess::ApplyThemeColors()
{
    QPalette p = LabelProcess->palette();
    const QColor labels = RTheme::Current().GetColor(106);
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        p.setColor(g, QPalette::WindowText, labels);
    LabelProcess->setPalette(p);
}

void TFormOutputProcess::ReadState(FILE *stream, int version)
{
    if (RStateBlock *block = RStateBlocks::Get(kProcessPanelRow))
        block->Read(stream, version);
}

void TFormOutputProcess::WriteState(FILE *stream, int version)
{
    ROutputGridState &s = State();
    GetHeaderSectionSizes(GridProcess->horizontalHeader(), s.widths, 7);
    if (RStateBlock *block = RStateBlocks::Get(kProcessPanelRow))
        block->Write(stream, version);
}

void TFormOutputProcess::BuildContextMenus()
{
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
    event->accept();
}

void TFormOutputProcess::on_PaintBoxProcess_paint(QWidget *box, QPainter *painter)
{
    const int W = box->width(), H = box->height();
    if (W < 9 || H < 9)
        return;
    const RTheme &theme = RTheme::Current();
    DrawBox(*painter, 4, 4, W - 2, H - 2, theme.GetColorValue(108), theme.GetColorValue(107),
            false);
}

void TFormOutputProcess::on_GridProcess_customContextMenuRequested(const QPoint &pos)
{
    BuildContextMenus();
    UpdateMenuChecks();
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
    if (ExportCSVHook)
        ExportCSVHook(QStringLiteral("Process"), GridProcess);
}

void TFormOutputProcess::on_ActionAllowDocking_triggered(bool checked)
{
    SetDockable(this, checked);
    State().dockable = checked ? 1 : 0;
}

void TFormOutputProcess::on_SplitterProcess_splitterMoved(int, int)
{
    const QList<int> sizes = SplitterProcess->sizes();
    if (!sizes.isEmpty())
        State().splitter = sizes.first();
}
