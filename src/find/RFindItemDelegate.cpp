/*
 * Paints the cells of the find results table and the hit overview strip beside it. paint draws
 * file rows itself as one themed banner across the row; other cells go to the base delegate with
 * an elide mode that tells drawDisplay how to draw them: left-elided paths for kind 2's first
 * column, markup laid out by LayoutFindMarkup with bold matches, and anything else as elided
 * one-line text. The result set's recursive mutex is held while its rows are read, and
 * DrawFindOverview also locks the file's hit list while scaling hits to the strip's height.
 */
#include "find/RFindItemDelegate.h"

#include "ui/RPaintHelpers.h"
#include "ui/RWidgetText.h"
#include "find/RFindTableModel.h"
#include "base/text/RTextUtils.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "search/RFindRanges.h"
#include "syntax/RTheme.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>

#include <mutex>
#include <vector>

namespace {
// Text modes handed from paint to drawDisplay through the elide field.
constexpr Qt::TextElideMode kFindPathMode = Qt::ElideLeft;
// drawDisplay draws a cell its own way only when it sees one of these two modes, so paint must not
// hand them to any other cell.
constexpr Qt::TextElideMode kFindMarkupMode = Qt::ElideMiddle;

QPalette::ColorGroup FindRowColorGroup(const QStyleOptionViewItem &option)
{
    // A disabled cell uses the Disabled group whether or not the window is active.
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

QColor FindThemeColor(int slot, const QColor &fallback)
{
    const int32_t value = RTheme::Current().GetColorValue(slot);
    // A stored value of -1 marks an unset theme slot, and the palette colour is used instead.
    return value == -1 ? fallback : RTheme::Current().GetColor(slot);
}

struct FindMarkupChunk
{
    // The chunk's first code unit; its MARKUP_MATCH and MARKUP_PLAIN bits decide the side, and a
    // chunk with neither keeps side -1 and is skipped.
    char16_t tag;
    QString text;
    int width;
    int side; // 0 before the first match, 1 match, 2 after it, -1 not drawn
};
} // namespace

RFindItemDelegate::RFindItemDelegate(RTableView *view, int kind, const RFindResultsSource *panel)
    : RTableViewDelegate(view), Kind(kind), m_panel(panel)
{
    // Parented to the view, so the delegate is deleted with it.
    setParent(view);
}

void RFindItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    RFindRanges *set = m_panel ? m_panel->ShownResults() : nullptr;
    const int row = index.row();
    const int column = index.column();
    if (set) {
        // The lock covers only the file-row test and its painting; ordinary cells are painted
        // after it is released.
        std::lock_guard<std::recursive_mutex> lock(set->Mutex);
        if (row >= 0 && row < set->GetRowCount() && set->IsFileRow(row)) {
            PaintFileRow(painter, option, set, row);
            return;
        }
    }
    QStyleOptionViewItem opt = option;
    if (Kind == 2 && column == 0)
        opt.textElideMode = kFindPathMode;
    else if (IsMarkupCell(set, column, row, Kind))
        opt.textElideMode = kFindMarkupMode;
    else
        opt.textElideMode = Qt::ElideRight;
    // When the view's gridOption and noGrid are both set, the cell is shrunk by one pixel at right
    // and bottom and the lines are drawn here into that gap.
    const bool ownLines = view && view->gridOption && view->noGrid;
    if (ownLines)
        opt.rect.adjust(0, 0, -1, -1);
    RTableViewDelegate::paint(painter, opt, index);
    if (!ownLines)
        return;
    const QRect r = option.rect;
    const QColor line = QColor::fromRgba(
        QRgb(view->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, view)));
    painter->save();
    // The current row gets one-pixel filled rectangles, other rows pen lines; each cell draws its
    // right and bottom edge, and only column 0 adds a left edge.
    if (view->currentIndex().row() == row) {
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), line);
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), line);
        if (column == 0)
            painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), line);
    } else {
        painter->setPen(line);
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomRight());
        if (column == 0)
            painter->drawLine(r.topLeft(), r.bottomLeft());
    }
    painter->restore();
}

void RFindItemDelegate::PaintFileRow(QPainter *painter, const QStyleOptionViewItem &option,
                                     RFindRanges *set, int row) const
{
    painter->save();
    const QRect cell = option.rect;
    painter->setClipRect(cell);
    QColor back, text;
    // Highlight colours apply only while this row is current and the view has focus; a current row
    // in an unfocused view looks like any other file row.
    if (view && view->currentIndex().row() == row && view->hasFocus()) {
        const QPalette::ColorGroup group = FindRowColorGroup(option);
        back = FindThemeColor(87, option.palette.color(group, QPalette::Highlight));
        text = FindThemeColor(86, option.palette.color(group, QPalette::HighlightedText));
    } else {
        back = RTheme::Current().GetColor(91);
        text = RTheme::Current().GetColor(90);
    }
    const QColor line = RTheme::Current().GetColor(92);
    painter->fillRect(cell, back);
    painter->setPen(line);
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->drawLine(cell.topLeft(), cell.topRight());
    QRect textRect = cell;
    // Text starts at the header's scroll offset and spans the whole header length, so every cell
    // of the row paints its own slice of one sentence, held to the cell by the clip rect.
    textRect.setLeft(view ? -view->horizontalHeader()->offset() : cell.left());
    const int total = view ? view->horizontalHeader()->length() : cell.width();
    const QString sentence =
        ElideText(set->GetResultText(row, Kind == 2), option.font, total);
    if (set->HasMultipleFiles()) {
        // An 11 px indicator with 3 px after it when the results span several files; a single file
        // gets only a 2 px margin.
        const QRect indicator(textRect.left(), textRect.top(), 11, textRect.height());
        textRect.setLeft(textRect.left() + 14);
        DrawBranchIndicator(painter, indicator, set->IsRowExpanded(row), view, text);
    } else {
        textRect.setLeft(textRect.left() + 2);
    }
    // Keeps the rectangle at least 1 px wide when the header has no length.
    textRect.setWidth(std::max(total, 1));
    painter->setFont(option.font);
    painter->setPen(text);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, sentence);
    painter->restore();
}

void RFindItemDelegate::drawDisplay(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QRect &rect, const QString &text) const
{
    const Qt::TextElideMode mode = option.textElideMode;
    if (mode != kFindPathMode && mode != kFindMarkupMode) {
        // Plain cells: line breaks become spaces and the text is elided to the rect before the
        // base class draws it.
        QItemDelegate::drawDisplay(painter, option, rect,
                                   ElideText(LineBreaksToSpaces(text), option.font, rect.width()));
        return;
    }
    // An empty path or markup cell draws nothing, not even the selection fill.
    if (text.isEmpty())
        return;
    const QPalette::ColorGroup group = FindRowColorGroup(option);
    painter->save();
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(rect, option.palette.brush(group, QPalette::Highlight));
        painter->setPen(option.palette.color(group, QPalette::HighlightedText));
    } else {
        painter->setPen(option.palette.color(group, QPalette::Text));
    }
    painter->setFont(option.font);
    QRect textRect = rect;
    textRect.setLeft(rect.left() + 2);
    if (mode == kFindPathMode) {
        const QString path = ElidePath(text, painter->font(), textRect.width(), -1);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, path);
    } else {
        const QFont normal = painter->font();
        QFont bold = normal;
        bold.setWeight(QFont::Bold);
        for (const RFindMarkupPiece &piece :
             LayoutFindMarkup(text, normal, textRect.left(), textRect.width())) {
            // A side elided to nothing leaves an empty piece, which is not drawn.
            if (piece.text.isEmpty())
                continue;
            painter->setFont(piece.bold ? bold : normal);
            painter->drawText(QRect(piece.x, textRect.top(), std::max(piece.width, 0),
                                    textRect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, piece.text);
        }
        painter->setFont(normal);
    }
    painter->restore();
}

std::vector<RFindMarkupPiece> LayoutFindMarkup(const QString &text, const QFont &normal, int left,
                                               int W)
{
    QFont bold = normal;
    bold.setWeight(QFont::Bold);
    const QFontMetrics normalMetrics(normal), boldMetrics(bold);
    // a. Walk the chunks; malformed markup draws nothing.
    std::vector<FindMarkupChunk> chunks;
    int pos = 0;
    bool matched = false;
    int M = 0, B = 0, A = 0;
    // Each chunk is a tag code unit with its text starting two code units later; a tag below
    // 0x2000, a negative length or a chunk running past the end makes the whole layout empty.
    while (pos < text.size()) {
        const char16_t tag = text.at(pos).unicode();
        const int length = GetMarkupChunkLength(text, pos);
        if (tag < 0x2000 || length < 0 || pos + 2 + length > text.size())
            return {};
        FindMarkupChunk chunk{tag, text.mid(pos + 2, length), 0, -1};
        // Line breaks become U+0001 so each chunk measures and draws as one line.
        for (QChar &c : chunk.text)
            if (c == QLatin1Char('\n') || c == QChar(0x2028))
                c = QChar(0x0001);
        // b. Widths on one line.
        if (tag & MARKUP_MATCH) {
            chunk.width = boldMetrics.horizontalAdvance(chunk.text);
            chunk.side = 1;
            matched = true;
            M += chunk.width;
        } else if (tag & MARKUP_PLAIN) {
            chunk.width = normalMetrics.horizontalAdvance(chunk.text);
            chunk.side = matched ? 2 : 0;
            (matched ? A : B) += chunk.width;
        }
        chunks.push_back(std::move(chunk));
        pos += 2 + length;
    }
    // c./d. Budgets of the two sides when everything does not fit.
    const bool shorten = M + B + A > W;
    int before = B, after = A;
    // R is the width left beside the match. With both sides present, two thirds go before and one
    // third after, then a budget larger than its side passes the surplus on. Example: W 250, M 50,
    // B 200, A 20 give R 200, before 132 and after 66; after is cut to 20 and before grows to 178.
    // A match wider than W leaves both budgets at zero.
    if (shorten) {
        const int R = W - M;
        if (B > 0 && A > 0) {
            before = std::max(2 * (R / 3), 0);
            after = std::max(R / 3, 0);
        } else if (B > 0) {
            before = std::max(R, 0);
            after = 0;
        } else {
            before = 0;
            after = std::max(R, 0);
        }
        if (after > A) {
            before += after - A;
            after = A;
        }
        if (before > B) {
            after += before - B;
            before = B;
        }
    }
    // e. Left to right, each chunk where the previous ended.
    std::vector<RFindMarkupPiece> pieces;
    int x = left;
    for (const FindMarkupChunk &chunk : chunks) {
        if (chunk.side < 0)
            continue;
        QString shown = chunk.text;
        int width = chunk.width;
        // Match chunks keep their full bold width, even when they alone exceed W.
        if (shorten && chunk.side != 1) {
            const int budget = chunk.side == 0 ? before : after;
            const int sideTotal = chunk.side == 0 ? B : A;
            // Each plain chunk gets the share of its side's budget that its width has of the side,
            // computed in 64 bits: with before 178 and B 200, a 100 px chunk is elided to 89 px.
            // Widths are measured again after eliding, and the next chunk starts where this one
            // ends.
            const int target = sideTotal > 0 ? int(Rint64(budget) * chunk.width / sideTotal) : 0;
            shown = normalMetrics.elidedText(chunk.text, Qt::ElideMiddle, target);
            width = normalMetrics.horizontalAdvance(shown);
        }
        pieces.push_back({shown, x, width, chunk.side == 1});
        x += width;
    }
    return pieces;
}

void RFindItemDelegate::drawFocus(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QRect &rect) const
{
    // The focus frame is drawn only when the view selects single cells.
    if (view && view->SelectsByCells())
        QItemDelegate::drawFocus(painter, option, rect);
}

void DrawBranchIndicator(QPainter *painter, const QRect &rect, bool open, QWidget *view,
                         const QColor &colour)
{
    QStyleOption option;
    if (view)
        option.initFrom(view);
    option.rect = rect;
    option.state = QStyle::State_Enabled | QStyle::State_Active | QStyle::State_Children;
    if (open)
        option.state |= QStyle::State_Open;
    painter->save();
    painter->setPen(colour);
    painter->setBrush(colour);
    QStyle *style = view ? view->style() : nullptr;
    // Without a view there is no style, and no indicator is drawn.
    if (style)
        style->drawPrimitive(QStyle::PE_IndicatorBranch, &option, painter, view);
    painter->restore();
}

void DrawFindOverview(QWidget *box, QPainter *painter, int kind, int current, RFindRanges *set)
{
    const int w = box->width(), h = box->height();
    // Boxes under 9 px in either direction are left blank.
    if (w < 9 || h < 9)
        return;
    const RTheme &theme = RTheme::Current();
    std::unique_lock<std::recursive_mutex> lock;
    // The lock stays empty when there is no result set.
    if (set)
        lock = std::unique_lock<std::recursive_mutex>(set->Mutex);
    const int rows = set ? set->GetRowCount() : 0;
    RFindFileEntry *entry = nullptr;
    Rint64 H = 0;
    if (rows > 0) {
        const int index = current >= 0 && current < rows ? set->GetRowFileIndex(current) : 0;
        entry = set->GetFile(index);
        // Kind 1 scales by the current page's size, other kinds by the file size the entry
        // recorded.
        if (kind == 1) {
            TFormEdit *page = RPageHost::Get()->CurrentPage();
            H = page ? page->GetFileSize() : 0;
        } else if (entry) {
            H = entry->FileSize;
        }
    }
    // With no file or no size, only the empty-box colours are drawn.
    if (!entry || H <= 0) {
        DrawBox(*painter, 4, 4, w - 2, h - 2, theme.GetColorValue(108), theme.GetColorValue(107),
                false);
        return;
    }
    DrawBox(*painter, 4, 4, w - 2, h - 2, theme.GetColorValue(98), theme.GetColorValue(97), false);
    std::lock_guard<std::recursive_mutex> hitsLock(entry->Hits->mutex);
    const int n = entry->HitCount();
    const Rint64 O = h - 8;
    // From 200 hits on, only every (n/100)th hit is drawn: 1000 hits give step 10 and about 100
    // bars.
    const int step = n < 200 ? 1 : n / 100;
    // Bars stay inside the box even for hits an import placed past the end.
    auto clip = [O](Rint64 v) { return std::clamp<Rint64>(v, 0, O); };
    const int32_t hitColor = theme.GetColorValue(99);
    Rint64 last = 0;
    for (int i = 0; i < n; i += step) {
        const RRangeItem hit = entry->Hits->GetItem(i);
        // Positions scale by O/H: with h 108 (O 100) and H 1000, a hit at 250 of length 10 spans a
        // 25 to e 26 and is filled from y 30.
        const Rint64 e = clip(O * (hit.start + hit.length) / H);
        const Rint64 a = clip(O * hit.start / H);
        // A bar ending above the last drawn one is skipped; a bar of zero height is given one
        // pixel.
        if (e < last)
            continue;
        last = e == a ? e + 1 : e;
        FillBox(*painter, 5, int(a + 5), w - 3, int(std::min(last, O) + 5), hitColor);
    }
    // Nothing more is drawn when the current row is a file row or out of range; otherwise its hit
    // is drawn over the strip in its own colour, with marks at both edges at its top.
    if (current < 0 || current >= rows || set->IsFileRow(current))
        return;
    const int hitIndex = set->GetRowHitIndex(current);
    if (hitIndex < 0 || hitIndex >= n)
        return;
    const RRangeItem hit = entry->Hits->GetItem(hitIndex);
    const Rint64 e = clip(O * (hit.start + hit.length) / H);
    const Rint64 a = clip(O * hit.start / H);
    FillBox(*painter, 5, int(a + 5), w - 3, int(e + 5 + (e == a ? 1 : 0)),
            theme.GetColorValue(100));
    const int32_t marker = theme.GetColorValue(105);
    const int y = int(a);
    FillBox(*painter, 3, y + 4, 4, y + 7, marker);
    FillBox(*painter, 2, y + 3, 3, y + 8, marker);
    FillBox(*painter, w - 2, y + 4, w - 1, y + 7, marker);
    FillBox(*painter, w - 1, y + 3, w, y + 8, marker);
}
