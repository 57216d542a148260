#pragma once
// Drawing of the find result grids: file rows as group headings spanning the
// row, Value cells from their markup with the match kept whole, File cells
// as shortened paths; and the overview strip beside each grid.
#include "widgets/RTableView.h"

#include <vector>

class QPainter;
class QWidget;
class RFindRanges;
class RFindResultsSource;

class RFindItemDelegate : public RTableViewDelegate
{
    Q_OBJECT

public:
    // kind 1: Find Results, 2: Find in Files.
    RFindItemDelegate(RTableView *view, int kind, const RFindResultsSource *panel);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    int32_t Kind;

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text) const override;
    void drawFocus(QPainter *painter, const QStyleOptionViewItem &option,
                   const QRect &rect) const override;

private:
    void PaintFileRow(QPainter *painter, const QStyleOptionViewItem &option, RFindRanges *set,
                      int row) const;

    const RFindResultsSource *m_panel;
};

// One drawn piece of a markup cell: its text after shortening, where it
// starts and how wide it is, and whether it is a match (bold).
struct RFindMarkupPiece
{
    QString text;
    int x;
    int width;
    bool bold;
};
// The pieces of a Value cell's markup laid out from left in width pixels;
// none for malformed markup.
std::vector<RFindMarkupPiece> LayoutFindMarkup(const QString &markup, const QFont &normal,
                                               int left, int width);

void DrawBranchIndicator(QPainter *painter, const QRect &rect, bool open, QWidget *view,
                         const QColor &colour);
// The strip: where the hits of one entry lie in its file, with arrows at the
// current hit. fileSize < 0 asks the current page (kind 1) or the entry.
void DrawFindOverview(QWidget *box, QPainter *painter, int kind, int current, RFindRanges *set);
