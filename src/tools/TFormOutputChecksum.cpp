/*
 * Shows the current page's checksum results as a two-column grid of algorithm and text, one row
 * per result, reading every cell afresh from the page's checksum context instead of keeping a
 * copy. The model asks RowCount and CellText, and CellText goes through ResultText with its
 * arguments swapped. Precision and the display format of column 1 live in the shared grid state
 * returned by Settings, so changing either only needs a model reset through Refresh. The four
 * precision actions store their choice as 3 - i, and UpdatePanelActions checks them back through
 * the same mapping.
 */
#include "tools/TFormOutputChecksum.h"

#include "analysis/RChecksum.h"
#include "base/containers/RList.h"
#include "base/threads/RMessages.h"
#include "config/RStateBlocks.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"

#include <QHBoxLayout>
#include <QMenu>

namespace {

// Set by the constructor and returned by Get; a panel constructed later replaces an earlier one.
TFormOutputChecksum *ChecksumPanelInstance = nullptr;

// Null when no page is current or the page has no checksum context, and the callers below treat
// that as no results.
RChecksum *ChecksumOfCurrentPage()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    return page ? page->FindChecksum() : nullptr;
}

} // namespace

// ---- panel

TFormOutputChecksum *TFormOutputChecksum::Get()
{
    return ChecksumPanelInstance;
}

ROutputGridState &TFormOutputChecksum::Settings()
{
    return *RStateBlocks::BuiltIn<ROutputGridState>(34);
}

TFormOutputChecksum::TFormOutputChecksum(QWidget *parent)
    : ROutputGridPanel(parent, "FormOutputChecksum", QStringLiteral("Checksum"), 34)
{
    ChecksumPanelInstance = this;
    resize(724, 216);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GridChecksum = new RTableView(this);
    GridChecksum->setObjectName(QStringLiteral("GridChecksum"));
    GridChecksum->setAlternatingRowColors(true);
    layout->addWidget(GridChecksum);

    ActionDisplayFormatHex =
        MakeAction(QStringLiteral("ActionDisplayFormatHex"), QStringLiteral("&Hex"), true);
    ActionDisplayFormatDecimal =
        MakeAction(QStringLiteral("ActionDisplayFormatDecimal"), QStringLiteral("&Decimal"), true);
    static const char *const precisions[4][2] = {{"ActionChecksumPrecision8", "8-Bits (Byte)"},
                                                 {"ActionChecksumPrecision16", "16-Bits (Short)"},
                                                 {"ActionChecksumPrecision32", "32-Bits (Int)"},
                                                 {"ActionChecksumPrecision64", "64-Bits (Int64)"}};
    // Action i stores precision 3 - i, so the 8-bit entry stores 3 and the 64-bit entry stores 0;
    // UpdatePanelActions relies on the same mapping when it ticks the entries.
    for (int i = 0; i < 4; ++i) {
        ActionChecksumPrecision[i] = MakeAction(QLatin1String(precisions[i][0]),
                                                QLatin1String(precisions[i][1]), true);
        connect(ActionChecksumPrecision[i], &QAction::triggered, this,
                [this, i] { SetPrecision(3 - i); });
    }
    AddFormatColumn(QStringLiteral("&Checksum/Digest Column"), 1, ActionDisplayFormatHex,
                    ActionDisplayFormatDecimal);

    Model = SetUpGrid(GridChecksum, {"Algorithm", "Checksum/Digest"},
                      new ROutputGridDelegate(GridChecksum), false);
    // Links each on_-prefixed slot to the child whose object name matches, so it has to follow the
    // creation of those children.
    QMetaObject::connectSlotsByName(this);
}

void TFormOutputChecksum::Refresh()
{
    Model->Reset();
}

int TFormOutputChecksum::RowCount() const
{
    RChecksum *ctx = ChecksumOfCurrentPage();
    // Without a context the grid still reports 20 rows, all blank because ResultText returns empty
    // text without a context; a context whose results are null reports none.
    if (!ctx)
        return 20;
    return ctx->results ? ctx->GetResultCount() : 0;
}

void TFormOutputChecksum::ApplyColumnWidths()
{
    ApplyGridState();
    updateGeometry();
    UpdateFont();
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
        // Only three CRC variants can carry the marker, each through its own flag on the context.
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
    // The precision picks one of the result's texts; an index outside 0..textCount-1 falls back to
    // 0, so precision 3 on a result with a single text shows that text.
    const int i = precision >= 0 && precision < r->textCount ? precision : 0;
    // Format value 1 on column 1 shows decimal text; any other value shows hex.
    const char *text = s.formats[1] == 1 ? r->decimalText[i] : r->hexText[i];
    return text ? QString::fromLatin1(text) : QString();
}

void TFormOutputChecksum::SetPrecision(int precision)
{
    Settings().precision = precision;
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

void TFormOutputChecksum::AddTrailingMenus(QMenu *gridMenu)
{
    // The submenu lists the precision actions in array order, from 8 bits to 64 bits.
    auto *precision = new QMenu(QStringLiteral("Checksum &Precision"), this);
    for (QAction *a : ActionChecksumPrecision)
        precision->addAction(a);
    gridMenu->addMenu(precision);
}

void TFormOutputChecksum::UpdatePanelActions()
{
    const ROutputGridState &s = Settings();
    for (int i = 0; i < 4; ++i)
        ActionChecksumPrecision[i]->setChecked(s.precision == 3 - i);
}
