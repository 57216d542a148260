/*
 * Presents the current page's histogram record in three splitter panes: a bar chart of bucket
 * counts, a sortable table of buckets and a graph of per-block entropy, hiding whichever the
 * record did not ask for. On_GridHistogram_Refresh resets the table model, repaints both boxes,
 * retitles the dock panel and reapplies pane widths. Table rows become buckets through
 * RowToBucket, which the chart also uses to draw the current row's bucket. The entropy graph draws
 * a step line for few blocks and cached per-pixel spans for many; hovering highlights the blocks
 * under the pointer with a tool tip, and a click selects their bytes in the page.
 */
#include "tools/TFormOutputHistogram.h"

#include "analysis/RHistogram.h"
#include "base/text/RFormat.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "ui/RPaintHelpers.h"
#include "ui/RWidgetState.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "editor/REditOrvo.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "syntax/RTheme.h"
#include "tools/RToolsHost.h"
#include "widgets/RSmallWidgets.h"

#include <QCursor>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Set by the constructor; Get returns null until a panel has been built.
TFormOutputHistogram *HistogramPanelInstance = nullptr;

RHistogram *HistogramOfCurrentPage()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    return page ? page->FindHistogram() : nullptr;
}

int32_t HistogramColor(int slot)
{
    return RTheme::Current().GetColorValue(slot);
}

// A file position as the page's address column writes it, without the
// column's padding and separator.
QString HistogramAddressText(TFormEdit *page, Rint64 position)
{
    // Without a page the position is written in hexadecimal with the configured marker; with one,
    // the page's own text is trimmed and a trailing colon dropped, so an entry such as "  1F0:"
    // comes back as "1F0".
    if (!page)
        return FormatInteger(position, DISPLAY_FORMAT_HEX, true, RFormatOptions::HexMarkerStyle());
    // Zero-filled so fromLatin1 stops where the page's text ends.
    char text[REditOrvo::kAddressTextSize + 8] = {0};
    page->AddressToString(-1, position, text);
    QString address = QString::fromLatin1(text).trimmed();
    if (address.endsWith(QLatin1Char(':')))
        address.chop(1);
    return address;
}

// A rectangle from (left, top) to (right, bottom), both inclusive.
void HistogramFill(QPainter *p, int left, int top, int right, int bottom, int32_t color)
{
    FillBox(*p, left, top, right + 1, bottom + 1, color);
}

void HistogramLine(QPainter *p, int x1, int y1, int x2, int y2, int32_t color)
{
    SetPenColor(*p, color);
    p->drawLine(x1, y1, x2, y2);
}

void HistogramText(QPainter *p, int left, int top, int right, int bottom, int flags,
                   const QString &text)
{
    // A QRect built from two corners includes the bottom-right pixel, so text boxes follow the
    // same inclusive convention as HistogramFill.
    p->drawText(QRect(QPoint(left, top), QPoint(right, bottom)), flags, text);
}

} // namespace

// ---- panel

TFormOutputHistogram *TFormOutputHistogram::Get()
{
    return HistogramPanelInstance;
}

ROutputGridState &TFormOutputHistogram::Settings()
{
    // Dereferenced without a fallback; the constructor hands the same block number to the base
    // class.
    return *RStateBlocks::BuiltIn<ROutputGridState>(33);
}

TFormOutputHistogram::TFormOutputHistogram(QWidget *parent)
    : ROutputGridPanel(parent, "FormOutputHistogram", QStringLiteral("Histogram"), 33)
{
    HistogramPanelInstance = this;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Panes are added as chart, table, entropy frame; ApplyPaneWidths and
    // on_SplitterHistogram_splitterMoved index splitter sizes in that order.
    SplitterHistogram = new QSplitter(Qt::Horizontal, this);
    SplitterHistogram->setObjectName(QStringLiteral("SplitterHistogram"));
    SplitterHistogram->setChildrenCollapsible(true);
    layout->addWidget(SplitterHistogram);
    PaintBoxHistogram = new RPaintBox(SplitterHistogram);
    PaintBoxHistogram->setObjectName(QStringLiteral("PaintBoxHistogram"));
    GridHistogram = new RTableView(SplitterHistogram);
    GridHistogram->setObjectName(QStringLiteral("GridHistogram"));
    GridHistogram->setAlternatingRowColors(true);
    FrameEntropy = new QFrame(SplitterHistogram);
    FrameEntropy->setObjectName(QStringLiteral("FrameEntropy"));
    auto *entropyLayout = new QVBoxLayout(FrameEntropy);
    entropyLayout->setContentsMargins(0, 0, 0, 0);
    LabelEntropy = new QLabel(QStringLiteral("Entropy"), FrameEntropy);
    LabelEntropy->setObjectName(QStringLiteral("LabelEntropy"));
    PaintBoxEntropy = new RPaintBox(FrameEntropy);
    PaintBoxEntropy->setObjectName(QStringLiteral("PaintBoxEntropy"));
    // Tracking makes the box see pointer movement without a button held, which the hover highlight
    // depends on.
    PaintBoxEntropy->setMouseTracking(true);
    entropyLayout->addWidget(LabelEntropy);
    entropyLayout->addWidget(PaintBoxEntropy, 1);

    // Columns 0 to 4 are the numbers CellText switches on; 3 and 4 are the count-based sorts
    // RowToBucket checks for.
    Model = SetUpGrid(GridHistogram, {"Dec", "Hex", "Char", "Count", "Percent"},
                      new ROutputGridDelegate(GridHistogram), true);
    connect(GridHistogram->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFormOutputHistogram::On_GridHistogram_currentChanged);
    // A reset replaces the selection model's current index, not the model.
    connect(Model, &QAbstractItemModel::modelReset, this,
            &TFormOutputHistogram::On_GridHistogram_currentChanged);
    // Qt connects the on_<object name>_<signal> slots by name, which is why each child above gets
    // an object name.
    QMetaObject::connectSlotsByName(this);
}

void TFormOutputHistogram::On_GridHistogram_Refresh()
{
    // Forgetting the cached record forces EntropyColumns to rebuild, even when a new record sits
    // at the old one's address.
    m_columnsRecord = nullptr;
    Model->Reset();
    PaintBoxHistogram->update();
    PaintBoxEntropy->update();
    RHistogram *h = HistogramOfCurrentPage();
    QString label = QStringLiteral("Entropy");
    if (h && h->blockCount >= 1)
        label += QStringLiteral(": ") + QString::number(h->totalEntropy, 'f', 4) +
                 QStringLiteral(" (total)");
    LabelEntropy->setText(label);
    // The panel is titled after what was asked for.
    histogramShown = h ? h->histogramRequested : 1;
    entropyShown = h ? h->entropyRequested : 1;
    RToolsHost::Get()->SetDockPanelTitle(
        parentWidget() ? parentWidget() : this,
        !histogramShown && entropyShown ? QStringLiteral("Entropy") : QStringLiteral("Histogram"));
    ApplyPaneWidths();
}

void TFormOutputHistogram::ApplyPaneWidths()
{
    const ROutputGridState &s = Settings();
    const int total = width();
    int32_t sizes[3] = {0, 0, 0};
    if (histogramShown && entropyShown) {
        // The graph needs room for its axes and address labels: a third of
        // the panel, 320 pixels where the panel allows. The table gives way
        // first, down to 200; then chart and table shrink together.
        int chart = std::max(0, s.chartWidth), table = std::max(0, s.tableWidth);
        const int room = std::max(0, total - 2 * SplitterHistogram->handleWidth());
        const int wanted = std::min(room / 2, std::max(room / 3, 320));
        // With 890 pixels of room, wanted is min(445, max(296, 320)) = 320; saved widths 400 and
        // 300 leave a shortfall of 130, the table gives 100 to reach 200, and the last 30 come off
        // both in proportion: chart 400 * 570 / 600 = 380, table 190.
        int shortfall = chart + table + wanted - room;
        if (shortfall > 0) {
            const int fromTable = std::min(shortfall, std::max(0, table - 200));
            table -= fromTable;
            shortfall -= fromTable;
        }
        if (shortfall > 0) {
            const int both = chart + table;
            const int keep = std::max(0, both - shortfall);
            // The product is taken in 64 bits so large widths cannot overflow int before the
            // division.
            chart = both > 0 ? int(Rint64(chart) * keep / both) : 0;
            table = keep - chart;
        }
        sizes[0] = chart;
        sizes[1] = table;
        sizes[2] = -1;
    } else if (histogramShown) {
        sizes[0] = s.chartWidth;
        sizes[1] = -1;
    } else {
        sizes[2] = -1;
    }
    // The drag handler ignores everything while the flag is set, so sizes set here are not saved
    // back as the user's widths.
    m_applyingPanes = true;
    PaintBoxHistogram->setVisible(histogramShown != 0);
    GridHistogram->setVisible(histogramShown != 0);
    FrameEntropy->setVisible(entropyShown != 0);
    SetSplitterSizes(SplitterHistogram, sizes, total, 3);
    m_applyingPanes = false;
}

void TFormOutputHistogram::on_SplitterHistogram_splitterMoved(int, int)
{
    if (m_applyingPanes)
        return;
    const QList<int> sizes = SplitterHistogram->sizes();
    ROutputGridState &s = Settings();
    // The chart width is saved whenever the chart shows, the table width only when all three panes
    // do, since otherwise the table takes the -1 slot.
    if (histogramShown && sizes.size() > 0)
        s.chartWidth = sizes[0];
    if (histogramShown && entropyShown && sizes.size() > 1)
        s.tableWidth = sizes[1];
}

void TFormOutputHistogram::On_GridHistogram_currentChanged()
{
    PaintBoxHistogram->update();
}

void TFormOutputHistogram::ApplyLayout()
{
    ApplyGridState();
    ApplyPaneWidths();
    updateGeometry();
    UpdateFont();
}

int TFormOutputHistogram::RowCount() const
{
    RHistogram *h = HistogramOfCurrentPage();
    // Never fewer than one row; with no buckets CellText gives that row empty text.
    return h && h->bucketCount > 0 ? h->bucketCount : 1;
}

// Rows out of range or without a record pass through unchanged. Descending order reverses the row
// first, then the count and percent sorts look it up in h->order; with 256 buckets sorted by count
// descending, row 0 becomes order[255]. Other columns map position straight to bucket.
int TFormOutputHistogram::RowToBucket(int row) const
{
    RHistogram *h = HistogramOfCurrentPage();
    if (!h || row < 0 || row >= h->bucketCount)
        return row;
    const QHeaderView *header = GridHistogram->horizontalHeader();
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        row = h->bucketCount - 1 - row;
    const int column = header->sortIndicatorSection();
    if ((column == 3 || column == 4) && h->order)
        return h->order[row];
    return row;
}

QString TFormOutputHistogram::CellText(int row, int column) const
{
    RHistogram *h = HistogramOfCurrentPage();
    // Returning early here also keeps the percent column from dividing by a zero elementCount.
    if (!h || h->elementCount <= 0 || !h->bucketCounts || row < 0 || row >= h->bucketCount)
        return QString();
    const int bucket = RowToBucket(row);
    if (bucket < 0 || bucket >= h->bucketCount)
        return QString();
    const int64_t count = h->bucketCounts[bucket];
    switch (column) {
    case 0:
        return h->GetBucketLabel(bucket, 0);
    case 1:
        return h->GetBucketLabel(bucket, 1);
    case 2:
        return h->GetBucketLabel(bucket, 2);
    case 3:
        return FormatInteger(count, DISPLAY_FORMAT_DECIMAL, false, -1);
    case 4:
        // Share of all counted elements with three decimals: 64 of 1024 gives "6.250%".
        return QString::asprintf("%3.3lf%%", double(count) / double(h->elementCount) * 100.0);
    default:
        return QString();
    }
}

// ---- bar chart

void TFormOutputHistogram::on_PaintBoxHistogram_paint(QWidget *box, QPainter *p)
{
    // The plot spans x 35 to W-8 and y 6 to the axis at H-18, with labels left of and below it;
    // under 46 by 30 pixels there is no room.
    const int W = box->width(), H = box->height();
    // Too small to draw in.
    if (W < 46 || H < 30)
        return;
    RHistogram *h = HistogramOfCurrentPage();
    // No counts: bare axes.
    if (!h || h->elementCount <= 0 || !h->bucketCounts || h->bucketCount <= 0) {
        HistogramLine(p, 35, 6, 35, H - 18, HistogramColor(107));
        HistogramLine(p, 35, H - 18, W - 8, H - 18, HistogramColor(107));
        return;
    }
    DrawBox(*p, 35, 6, W - 8, H - 17, HistogramColor(98), HistogramColor(97), false);
    const int32_t labels = HistogramColor(106);
    SetPenColor(*p, labels);
    const int y0 = H - 18;
    const double plot = H - 29;
    // Percent scale.
    if (h->percentTop > 0 && h->percentStep > 0) {
        // The small tolerance keeps the top tick when repeated addition lands just above
        // percentTop; labels are truncated, so a step of 2.5 up to 10 prints 0%, 2%, 5%, 7%, 10%.
        for (double v = 0; v <= h->percentTop + 1e-9; v += h->percentStep) {
            const int y = int(y0 - v / h->percentTop * plot);
            HistogramText(p, 5, y - 10, 31, y + 10, Qt::AlignRight | Qt::AlignVCenter,
                          QString::asprintf("%d%%", int(v)));
            HistogramLine(p, 33, y, 35, y, labels);
        }
    }
    // Value scale.
    const double w = W - 45;
    for (int i = 0; i < 3; ++i) {
        // The middle tick is labelled 128 only for byte histograms; the ends carry the record's
        // minimum and maximum text.
        if (i == 1 && !h->IsByteHistogram())
            continue;
        const int x = int(35 + i * w / 2);
        HistogramLine(p, x, H - 18, x, H - 15, labels);
        const int flags = Qt::AlignTop | (i == 0   ? Qt::AlignLeft
                                          : i == 1 ? Qt::AlignHCenter
                                                   : Qt::AlignRight);
        const QString text =
            i == 0 ? h->minimumText : i == 1 ? QStringLiteral("128") : h->maximumText;
        SetPenColor(*p, labels);
        HistogramText(p, 35, H - 16, W - 10, H + 7, flags, text);
    }
    // One bar per bucket, in alternating colours.
    const double b = w / h->bucketCount;
    // Pixels per count, scaled so percentTop fills the plot: with 1000 elements, percentTop 10 and
    // a 100-pixel plot, s is 1.0, so a bucket of 50 (5%) rises 50 pixels.
    const double s = h->percentTop > 0 ? 100.0 / double(h->elementCount) / h->percentTop * plot : 0;
    auto bar = [&](int i, int32_t color) {
        const int64_t c = h->bucketCounts[i];
        if (c <= 0)
            return;
        // Bars start at x 36 and are at least one pixel wide; with 256 buckets over 256 pixels,
        // bucket i is the single column 36 + i.
        const int left = int(i * b + 36);
        const int right = std::max(left, int((i + 1) * b + 35));
        HistogramFill(p, left, int(y0 - c * s), right, H - 19, color);
    };
    for (int i = 0; i < h->bucketCount; ++i)
        bar(i, HistogramColor(i % 2 == 0 ? 110 : 109));
    // The current row's bucket drawn over them.
    const QModelIndex current = GridHistogram->currentIndex();
    // The row bound skips the placeholder row; the row is turned into a bucket the same way the
    // table does, so the sort is respected.
    if (current.isValid() && current.row() < h->bucketCount)
        bar(RowToBucket(current.row()), HistogramColor(111));
}

// ---- entropy graph

const std::vector<TFormOutputHistogram::EntropyColumn> &
TFormOutputHistogram::EntropyColumns(const RHistogram *h, int plotWidth)
{
    // Cached by record pointer and plot width, so repaints and hover lookups reuse it. Consecutive
    // blocks landing on the same pixel x form one column holding the first block, the count and
    // the lowest and highest entropy; x strictly increases, which the hover's binary search relies
    // on. With width 100 and 400 blocks each column holds 4. Callers reach it only with blockCount
    // above zero.
    if (m_columnsRecord == h && m_columnsWidth == plotWidth)
        return m_columns;
    m_columns.clear();
    m_columnsRecord = h;
    m_columnsWidth = plotWidth;
    const double bw = double(plotWidth) / h->blockCount;
    EntropyColumn c{36, 0, 0, 0, 0};
    for (int64_t j = 0; j < h->blockCount; ++j) {
        const int x = int(j * bw + 36);
        const float e = h->blockEntropies[j];
        if (c.count > 0 && x > c.x) {
            m_columns.push_back(c);
            c = EntropyColumn{x, j, 0, e, e};
        }
        if (c.count == 0) {
            c.x = x;
            c.first = j;
            c.lowest = c.highest = e;
        }
        c.lowest = std::min(c.lowest, e);
        c.highest = std::max(c.highest, e);
        ++c.count;
    }
    if (c.count > 0)
        m_columns.push_back(c);
    return m_columns;
}

void TFormOutputHistogram::on_PaintBoxEntropy_paint(QWidget *box, QPainter *p)
{
    // Counts every call, including those that return before drawing.
    ++paintCount;
    const int W = box->width(), H = box->height();
    if (W < 46 || H < 30)
        return;
    const int y0 = H - 18;
    const double plot = H - 29;
    const int w = W - 45;
    RHistogram *h = HistogramOfCurrentPage();
    // No entropies: bare axes.
    if (!h || h->blockCount <= 0 || !h->blockEntropies) {
        HistogramLine(p, 35, 6, 35, y0, HistogramColor(107));
        HistogramLine(p, 35, y0, W - 8, y0, HistogramColor(107));
        return;
    }
    DrawBox(*p, 35, 6, W - 8, H - 17, HistogramColor(98), HistogramColor(97), false);
    const int32_t labels = HistogramColor(106);
    // Entropy scale, 0 to 8 bits.
    for (int e = 0; e <= 8; e += 2) {
        // Eight bits is the top of the scale, matching s = plot / 8 used for the curve below.
        const int y = int(y0 - e / 8.0 * plot);
        SetPenColor(*p, labels);
        HistogramText(p, 5, y - 10, 31, y + 10, Qt::AlignRight | Qt::AlignVCenter,
                      QString::asprintf("%.1lf", double(e)));
        HistogramLine(p, 33, y, 35, y, labels);
    }
    // Address scale.
    for (int i = 0; i < 3; ++i) {
        const int x = int(35 + i * w / 2.0);
        HistogramLine(p, x, y0, x, y0 + 3, labels);
        // The left address always shows; the middle one needs W - 10 above 235 and the right one
        // above 135, so labels do not crowd narrow graphs.
        if ((i == 1 && !(W - 10 > 235)) || (i == 2 && !(W - 10 > 135)))
            continue;
        // Start, middle and end of the range: rangeStart 0x1000 and size 0x800 give 0x1000, 0x1400
        // and 0x1800.
        const Rint64 address = Rint64(h->rangeStart + double(h->rangeSize) * i / 2);
        TFormEdit *page = RPageHost::Get()->CurrentPage();
        const QString text = HistogramAddressText(page, address);
        SetPenColor(*p, labels);
        HistogramText(p, 35, y0 + 2, W - 10, y0 + 25,
                      Qt::AlignTop | (i == 0   ? Qt::AlignLeft
                                      : i == 1 ? Qt::AlignHCenter
                                               : Qt::AlignRight),
                      text);
    }
    const double bw = double(w) / h->blockCount;
    const int32_t item = HistogramColor(109);
    const int32_t selected = HistogramColor(111);
    const bool highlighted = highlightFirst >= 0;
    // Blocks from highlightFirst up to, not including, highlightFirst + highlightCount; with
    // highlightFirst at -1 nothing matches.
    auto isHighlighted = [&](int64_t block) {
        return highlighted && block >= highlightFirst && block < highlightFirst + highlightCount;
    };
    // The highlighted blocks behind the curve.
    const int32_t band = HistogramColor(322);
    // A band colour of -1 from the theme draws no band.
    if (highlighted && band != -1) {
        int x1 = int(highlightFirst * bw + 36);
        const int x2 = int((highlightFirst + highlightCount) * bw + 36);
        if (x1 == x2)
            ++x1;
        HistogramFill(p, x1, 7, x2 - 1, y0 - 1, band);
    }
    const double s = plot / 8.0;
    // Fewer than four blocks per pixel: a 256-pixel plot takes the step line up to 1023 blocks and
    // per-column spans from 1024. Horizontal segments take the highlight colour for highlighted
    // blocks; the vertical joins never do.
    if (h->blockCount < 4 * int64_t(w)) {
        // Few blocks: a step line through each.
        double x = 36;
        double y = y0 - h->blockEntropies[0] * s;
        for (int64_t j = 1; j <= h->blockCount; ++j) {
            const double xj = j * bw + 36;
            SetPenColor(*p, isHighlighted(j - 1) ? selected : item);
            p->drawLine(QPointF(x, y), QPointF(xj, y));
            if (j < h->blockCount) {
                const double next = y0 - h->blockEntropies[j] * s;
                SetPenColor(*p, item);
                p->drawLine(QPointF(xj, y), QPointF(xj, next));
                y = next;
            }
            x = xj;
        }
        return;
    }
    // Many blocks: each pixel column spans its blocks' lowest to highest.
    for (const EntropyColumn &c : EntropyColumns(h, w)) {
        // A column whose lowest and highest round to one pixel still gets one pixel of height; its
        // last block decides whether it counts as highlighted.
        const int top = int(y0 - c.highest * s);
        int bottom = int(y0 - c.lowest * s);
        if (bottom == top)
            bottom = top + 1;
        HistogramFill(p, c.x, top, c.x, bottom - 1,
                      isHighlighted(c.first + c.count - 1) ? selected : item);
    }
}

void TFormOutputHistogram::on_PaintBoxEntropy_hover(QPoint pos)
{
    // A window over the box (its own tool tip) makes it leave while the
    // pointer is still inside: the highlight stays.
    if (pos == QPoint(0, 0) &&
        PaintBoxEntropy->rect().contains(PaintBoxEntropy->mapFromGlobal(QCursor::pos())))
        return;
    // Same geometry as the paint, so pointer positions map onto the blocks as drawn.
    const int W = PaintBoxEntropy->width(), H = PaintBoxEntropy->height();
    const int y0 = H - 18;
    const int w = W - 45;
    RHistogram *h = HistogramOfCurrentPage();
    int64_t first = -1, count = 0;
    float lowest = 0, highest = 0;
    // Points outside the plot, or the leave signal at (0,0), leave first at -1 and so clear the
    // highlight.
    const bool outside = pos.x() < 35 || pos.x() > W - 9 || pos.y() < 11 || pos.y() > y0;
    if (h && h->blockCount > 0 && h->blockEntropies && pos != QPoint(0, 0) && !outside && w > 0) {
        const double bw = double(w) / h->blockCount;
        // Plot width 100 and 50 blocks give 2 pixels per block: x 41 gives p 2.5, block 2 at pixel
        // 40, and since blocks 1 and 3 start at 38 and 42, block 2 is highlighted alone. With many
        // blocks the pixel's cached column supplies the range instead.
        const double p = (pos.x() - 36) / bw;
        if (p >= 0) {
            const int64_t at = std::min<int64_t>(int64_t(p), h->blockCount - 1);
            const int column = int(at * bw + 36);
            if (h->blockCount >= 4 * int64_t(w)) {
                const auto &columns = EntropyColumns(h, w);
                auto it = std::lower_bound(
                    columns.begin(), columns.end(), column,
                    [](const EntropyColumn &c, int x) { return c.x < x; });
                if (it != columns.end() && it->x == column) {
                    first = it->first;
                    count = it->count;
                    lowest = it->lowest;
                    highest = it->highest;
                }
            } else {
                first = at;
                // Widening both ways gathers every block that starts on the same pixel as the one
                // under the pointer.
                while (first > 0 && int((first - 1) * bw + 36) == column)
                    --first;
                int64_t end = at + 1;
                while (end < h->blockCount && int(end * bw + 36) == column)
                    ++end;
                count = end - first;
                lowest = highest = h->blockEntropies[first];
                for (int64_t j = first; j < end; ++j) {
                    lowest = std::min(lowest, h->blockEntropies[j]);
                    highest = std::max(highest, h->blockEntropies[j]);
                }
            }
        }
    }
    // A move within the same group changes nothing, so the graph is not repainted nor the tool tip
    // shown again.
    if (first == highlightFirst)
        return;
    highlightFirst = first;
    highlightCount = first >= 0 ? count : 0;
    PaintBoxEntropy->update();
    if (first < 0) {
        toolTipText.clear();
        QToolTip::hideText();
        return;
    }
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    // The address steps by blockBytes; the entropy reads as a range only when lowest and highest
    // differ.
    const Rint64 address = h->rangeStart + first * h->blockBytes;
    QString entropy = QStringLiteral("Entropy: ") + QString::number(lowest, 'f', 4);
    if (lowest != highest)
        entropy += QStringLiteral(" - ") + QString::number(highest, 'f', 4);
    toolTipText = QStringList{entropy,
                              QStringLiteral("Address: ") +
                                  HistogramAddressText(page, address),
                              QStringLiteral("Block Size: ") + QString::number(h->blockSize),
                              QStringLiteral("Blocks Highlighted: ") + QString::number(count),
                              QStringLiteral("Total Blocks: ") + QString::number(h->blockCount)}
                      .join(QLatin1Char('\n'));
    // The tip is placed up and to the left of the pointer.
    QToolTip::showText(PaintBoxEntropy->mapToGlobal(pos) - QPoint(45, 150), toolTipText,
                       PaintBoxEntropy);
}

void TFormOutputHistogram::on_PaintBoxEntropy_mousePress(QPoint)
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    RHistogram *h = HistogramOfCurrentPage();
    if (!page || !h || highlightFirst < 0)
        return;
    const Rint64 start = h->rangeStart + highlightFirst * h->blockBytes;
    // Cut at the end of the range so a short last block selects nothing beyond it: range 0 to
    // 1000, 256-byte blocks and block 3 highlighted give start 768 and size 232.
    const Rint64 size = std::min<Rint64>(h->blockBytes * highlightCount,
                                         h->rangeStart + h->rangeSize - start);
    page->SetSelection(start, size, 1);
    // A plain jump in the Back list: nothing was searched for.
    page->SetCursorPosition(start, RNavReason::Plain);
}

// ---- clearing

void TFormOutputHistogram::on_ActionClear_triggered()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    if (!page)
        return;
    page->DeleteHistogram();
    // The highlight is dropped with the record; the refresh then resets the table, the cached
    // columns and the title.
    highlightFirst = -1;
    highlightCount = 0;
    On_GridHistogram_Refresh();
    ShowStatusMessage(QStringLiteral("Cleared histogram."));
}
