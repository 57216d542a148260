#include "tools/TFormOutputChecksum.h"

#include "analysis/RChecksum.h"
#include "base/containers/RList.h"
#include "base/threads/RMessages.h"
#include "base/ui/RPaintHelpers.h"
#include "base/ui/RWidgetState.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "tools/RToolsHost.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>

namespace {

TFormOutputChecksum *ChecksumPanelInstance = nullptr;

RChecksum *ChecksumOfCurrentPage()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    return page ? page->FindChecksum() : nullptr;
}

} // namespace

// ---- model

int RChecksumTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    RChecksum *ctx = ChecksumOfCurrentPage();
    if (!ctx)
        return 20;
    return ctx->results ? ctx->GetResultCount() : 0;
}

int RChecksumTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RChecksumTableModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !RPageHost::Get()->CurrentPage() ||
        !TFormOutputChecksum::Get())
        return QVariant();
    return TFormOutputChecksum::Get()->ResultText(index.column(), index.row());
}

QVariant RChecksumTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    if (section == 0)
        return QStringLiteral("Algorithm");
    if (section == 1)
        return QStringLiteral("Checksum/Digest");
    return QVariant();
}

void RChecksumItemDelegate::drawFocus(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QRect &rect) const
{
    if (view && view->SelectsByCells())
        RTableViewDelegate::drawFocus(painter, option, rect);
}

// ---- panel

TFormOutputChecksum *TFormOutputChecksum::Get()
{
    return ChecksumPanelInstance;
}

ROutputGridState &TFormOutputChecksum::Settings()
{
    return *RStateBlocks::BuiltIn<ROutputGridState>(34);
}

TFormOutputChecksum::TFormOutputChecksum(QWidget *parent) : QWidget(parent)
{
    ChecksumPanelInstance = this;
    setObjectName(QStringLiteral("FormOutputChecksum"));
    setWindowTitle(QStringLiteral("Checksum"));
    resize(724, 216);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GridChecksum = new RTableView(this);
    GridChecksum->setObjectName(QStringLiteral("GridChecksum"));
    GridChecksum->setAlternatingRowColors(true);
    layout->addWidget(GridChecksum);

    auto action = [this](const char *name, const char *text, bool checkable) {
        auto *a = new QAction(QString::fromLatin1(text), this);
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(checkable);
        return a;
    };
    ActionAllowDocking = action("ActionAllowDocking", "Allow &Docking", true);
    ActionExportCSV = action("ActionExportCSV", "&Export CSV...", false);
    ActionClear = action("ActionClear", "C&lear", false);
    ActionDisplayFormatHex = action("ActionDisplayFormatHex", "&Hex", true);
    ActionDisplayFormatDecimal = action("ActionDisplayFormatDecimal", "&Decimal", true);
    ActionChecksumPrecision[0] = action("ActionChecksumPrecision8", "8-Bits (Byte)", true);
    ActionChecksumPrecision[1] = action("ActionChecksumPrecision16", "16-Bits (Short)", true);
    ActionChecksumPrecision[2] = action("ActionChecksumPrecision32", "32-Bits (Int)", true);
    ActionChecksumPrecision[3] = action("ActionChecksumPrecision64", "64-Bits (Int64)", true);
    for (int i = 0; i < 4; ++i)
        connect(ActionChecksumPrecision[i], &QAction::triggered, this,
                [this, i] { SetPrecision(3 - i); });
    connect(ActionDisplayFormatHex, &QAction::triggered, this, [this] { SetDisplayFormat(2); });
    connect(ActionDisplayFormatDecimal, &QAction::triggered, this,
            [this] { SetDisplayFormat(1); });
    connect(ActionAllowDocking, &QAction::triggered, this,
            [this](bool on) { SetDockable(this, on); });

    SetBoxShadowColors(palette().color(QPalette::Window).rgb() & 0xFFFFFF);
    ROutputGridState &s = Settings();
    GridChecksum->SetSelectionSettings(&s.selectBy, &s.wheelSelects);
    Model = new RChecksumTableModel(this);
    GridChecksum->setModel(Model);
    GridChecksum->setItemDelegate(new RChecksumItemDelegate(GridChecksum));
    GridChecksum->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridChecksum->setContextMenuPolicy(Qt::CustomContextMenu);
    GridChecksum->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridChecksum->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            &TFormOutputChecksum::On_Header_customContextMenuRequested);
    QMetaObject::connectSlotsByName(this);
}

void TFormOutputChecksum::Refresh()
{
    Model->Reset();
}

void TFormOutputChecksum::RefreshIfVisible()
{
    if (isVisible())
        Refresh();
}

void TFormOutputChecksum::FocusGrid()
{
    if (!GridChecksum->currentIndex().isValid() && Model->rowCount() > 0)
        GridChecksum->setCurrentIndex(Model->index(0, 0));
    FocusTableView(GridChecksum);
}

void TFormOutputChecksum::ApplyColumnWidths()
{
    ROutputGridState &s = Settings();
    SetHeaderSectionSizes(GridChecksum->horizontalHeader(), s.widths, width(), 2);
    KeepHeaderSectionSizes(GridChecksum->horizontalHeader(), s.widths, 2);
    updateGeometry();
    UpdateFont();
}

void TFormOutputChecksum::UpdateFont()
{
    if (!gConfig || font() == gConfig->FontOutput)
        return;
    setFont(gConfig->FontOutput);
    GridChecksum->setFont(gConfig->FontOutput);
    GridChecksum->UpdateRowHeight();
}

QString TFormOutputChecksum::ResultText(int column, int row) const
{
    RChecksum *ctx = ChecksumOfCurrentPage();
    if (!ctx || row < 0 || row >= ctx->GetResultCount())
        return QString();
    RChecksumResult *r = ctx->GetResult(row);
    if (!r)
        return QString();
    if (column == 0) {
        QString name = QString::fromLatin1(RChecksum::AlgorithmName(r->algorithm));
        const bool custom = (name == QLatin1String("CRC-16") && ctx->crc16Custom) ||
                            (name == QLatin1String("CRC-16/CCITT") && ctx->crcCcittCustom) ||
                            (name == QLatin1String("CRC-32") && ctx->crc32Custom);
        if (custom)
            name += QStringLiteral(" (custom)");
        return name;
    }
    if (column != 1)
        return QString();
    const ROutputGridState &s = Settings();
    const int precision = s.precision;
    const int i = precision >= 0 && precision < r->textCount ? precision : 0;
    const char *text = s.formats[1] == 1 ? r->decimalText[i] : r->hexText[i];
    return text ? QString::fromLatin1(text) : QString();
}

void TFormOutputChecksum::SetPrecision(int precision)
{
    Settings().precision = precision;
    Refresh();
}

void TFormOutputChecksum::SetDisplayFormat(int format)
{
    Settings().formats[1] = format;
    Refresh();
}

void TFormOutputChecksum::on_ActionClear_triggered()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    if (!page)
        return;
    page->DeleteChecksum();
    Refresh();
    ShowStatusMessage(QStringLiteral("Cleared checksum."));
}

void TFormOutputChecksum::on_ActionExportCSV_triggered()
{
    RToolsHost::Get()->ExportViewCSV(QStringLiteral("Checksum"), GridChecksum);
}

void TFormOutputChecksum::PrepareMenus()
{
    if (m_gridMenu)
        return;
    m_columnMenu = new QMenu(QStringLiteral("Column &Display Format"), this);
    QMenu *format = m_columnMenu->addMenu(QStringLiteral("&Checksum/Digest Column"));
    format->addAction(ActionDisplayFormatHex);
    format->addAction(ActionDisplayFormatDecimal);
    m_columnMenu->addSeparator();
    GridChecksum->AddSelectByMenu(m_columnMenu);
    auto *precision = new QMenu(QStringLiteral("Checksum &Precision"), this);
    for (QAction *a : ActionChecksumPrecision)
        precision->addAction(a);
    m_gridMenu = new QMenu(this);
    GridChecksum->AddCopyMenu(m_gridMenu);
    m_gridMenu->addSeparator();
    m_gridMenu->addAction(ActionExportCSV);
    m_gridMenu->addSeparator();
    m_gridMenu->addMenu(m_columnMenu);
    m_gridMenu->addMenu(precision);
    m_gridMenu->addSeparator();
    m_gridMenu->addAction(ActionClear);
    m_gridMenu->addSeparator();
    m_gridMenu->addAction(ActionAllowDocking);
}

void TFormOutputChecksum::UpdateMenuActions()
{
    GridChecksum->UpdateCopyActions();
    GridChecksum->UpdateSelectByActions();
    const ROutputGridState &s = Settings();
    ActionDisplayFormatHex->setChecked(s.formats[1] == 2);
    ActionDisplayFormatDecimal->setChecked(s.formats[1] == 1);
    for (int i = 0; i < 4; ++i)
        ActionChecksumPrecision[i]->setChecked(s.precision == 3 - i);
    UpdateDockActions(this, ActionAllowDocking, nullptr);
}

void TFormOutputChecksum::on_GridChecksum_customContextMenuRequested(const QPoint &pos)
{
    PrepareMenus();
    UpdateMenuActions();
    PopupMenuAtHeader(GridChecksum, m_gridMenu, pos);
}

void TFormOutputChecksum::On_Header_customContextMenuRequested(const QPoint &pos)
{
    PrepareMenus();
    UpdateMenuActions();
    m_columnMenu->popup(GridChecksum->horizontalHeader()->mapToGlobal(pos));
}

void TFormOutputChecksum::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        RToolsHost::Get()->HideDockPanelOf(this);
    event->accept();
}
