/*
 * Gives the file trees their mouse and key handling and paints their rows as a file name plus its
 * folder. RTreeView keeps a split x that the user drags by pressing within 2 pixels of it. Its
 * delegate reads that split through its parent view to draw the name left of it and the folder
 * right of it, and to light the row on both sides. RTreeWidget uses columns instead: its delegate
 * picks name or folder by the column of the index that RFilesDelegate::paint copies into the
 * option. Both trees turn Delete into an itemDeleted signal, and RTooltipTreeWidgetItem builds its
 * tool tip from the path kept in column 0.
 */
#include "widgets/RTreeView.h"

#include "base/files/RPathUtils.h"
#include "widgets/RTabHost.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

// ---- RTreeView

static void SetUpFileTree(QTreeView *view)
{
    // Tracking delivers mouseMoveEvent with no button held, which the split cursor needs; WA_Hover
    // gives the State_MouseOver the delegates use to light hovered rows.
    view->setMouseTracking(true);
    view->setAttribute(Qt::WA_Hover, true);
    view->setFocusPolicy(Qt::WheelFocus);
    view->setTextElideMode(Qt::ElideNone); // the delegates elide
    view->setRootIsDecorated(false);
    view->header()->setSectionsClickable(false);
}

RTreeView::RTreeView(QWidget *parent) : QTreeView(parent)
{
    SetUpFileTree(this);
}

// Rounds to the nearest pixel so the 2-pixel test and the drag deltas work in whole pixels, e.g.
// 124.6 becomes 125.
static int RoundedX(const QMouseEvent *event)
{
    return int(std::lround(event->position().x()));
}

bool RTreeView::event(QEvent *event)
{
    // Move events stop when the pointer leaves, so the split cursor is cleared here; returning
    // true skips the base handling of this event.
    if (event->type() == QEvent::HoverLeave) {
        viewport()->unsetCursor();
        return true;
    }
    return QTreeView::event(event);
}

// With the split at 125, a left press at x 123 to 127 starts a drag. The base is not called, so a
// press changes neither the selection nor the current item.
void RTreeView::mousePressEvent(QMouseEvent *event)
{
    const int x = RoundedX(event);
    if (event->button() == Qt::LeftButton && std::abs(x - splitPosition) <= 2) {
        dragging = 1;
        lastMouseX = x;
    }
    // Pressing selects nothing: the owner acts on leftClicked.
}

void RTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    // A release over a valid index emits leftClicked unless it ends a split drag; dragging is
    // cleared afterwards so the next release counts as a click.
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && !dragging)
            emit leftClicked(index);
    }
    dragging = 0;
}

void RTreeView::mouseMoveEvent(QMouseEvent *event)
{
    const int x = RoundedX(event);
    if (std::abs(x - splitPosition) <= 2)
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
    if (dragging) {
        // The split moves by the change since the last event and is then clamped to
        // 16..width()-20; with width 300, a move to 290 stops it at 280. lastMouseX keeps the raw
        // x, so moving back shifts the split at once.
        splitPosition += x - lastMouseX;
        lastMouseX = x;
        splitPosition = std::max(16, std::min(int(splitPosition), width() - 20));
        // Repaints so the delegates redraw the rows around the new split.
        viewport()->update();
    }
}

void RTreeView::keyPressEvent(QKeyEvent *event)
{
    QModelIndex current = currentIndex();
    // Delete on a valid current index emits the index and ignores the event so it travels on to
    // the parent; the base handler does not run.
    if (event->key() == Qt::Key_Delete && current.isValid()) {
        emit itemDeleted(current);
        event->ignore();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// ---- RTreeWidget

RTreeWidget::RTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    SetUpFileTree(this);
    setIndentation(10);
}

void RTreeWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && currentItem()) {
        emit itemDeleted(currentItem());
        event->ignore();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// ---- Delegates

namespace {

// Middle elision keeps the start and the end of a name visible; a negative width, as when the
// split lies left of the text, is passed as zero.
void DrawElided(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                const QString &text, int width)
{
    const QString shown = option.fontMetrics.elidedText(text, Qt::ElideMiddle, std::max(0, width));
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace

void RFilesDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    // drawDisplay and drawDecoration get only the option, so the index is copied into it;
    // RTreeWidgetFilesDelegate reads its column there.
    QStyleOptionViewItem copy(option);
    copy.index = index;
    QItemDelegate::paint(painter, copy, index);
}

void RTreeViewFilesDelegate::drawDisplay(QPainter *painter, const QStyleOptionViewItem &option,
                                         const QRect &rect, const QString &text) const
{
    // The split is read from the parent, so the delegate must be parented to an RTreeView;
    // otherwise it draws plainly.
    const auto *view = qobject_cast<const RTreeView *>(parent());
    if (!view) {
        QItemDelegate::drawDisplay(painter, option, rect, text);
        return;
    }
    const int s = view->splitPosition;
    const QPen saved = painter->pen();
    painter->setPen(option.palette.color(QPalette::Active, QPalette::Text));
    const QStyle *style = view->style();
    const int m = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    QRect textRect = rect.adjusted(m, 0, -m, 0);
    QRect nameRect = textRect;
    // The name ends 5 px left of the split; with split 125 and text left 30, it is elided to 91 px
    // and its rect ends at 120.
    nameRect.setRight(s - 5);
    DrawElided(painter, option, nameRect, ExtractFileName(text), s - textRect.left() - 4);
    // The folder spans the whole row from split+4, not only the display rect; with row right 399
    // and split 125 it is elided to 272 px.
    QRect folderRect = option.rect;
    folderRect.setLeft(s + 4);
    folderRect.setRight(option.rect.right() + 1);
    painter->setPen(option.palette.color(QPalette::Mid));
    DrawElided(painter, option, folderRect, ExtractFilePath(text, true), option.rect.right() - s - 2);
    painter->setPen(saved);
}

void RTreeViewFilesDelegate::drawDecoration(QPainter *painter, const QStyleOptionViewItem &option,
                                            const QRect &rect, const QPixmap &pixmap) const
{
    const auto *view = qobject_cast<const RTreeView *>(parent());
    // QItemDelegate::paint draws the decoration before the text, so this fill lies under it. With
    // split 125 the left fill ends at 122 and the right starts at 127, leaving 123..126 unlit.
    if (view && (option.state & (QStyle::State_Selected | QStyle::State_MouseOver))) {
        const int s = view->splitPosition;
        const QColor light = option.palette.color(QPalette::Light);
        const QRect r = option.rect;
        painter->fillRect(QRect(QPoint(r.left(), r.top()), QPoint(s - 3, r.bottom())), light);
        painter->fillRect(QRect(QPoint(s + 2, r.top()), QPoint(r.right() - 1, r.bottom())), light);
    }
    QItemDelegate::drawDecoration(painter, option, rect, pixmap);
}

void RTreeWidgetFilesDelegate::drawDisplay(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QRect &rect, const QString &text) const
{
    if (!qobject_cast<const RTreeWidget *>(parent())) {
        QItemDelegate::drawDisplay(painter, option, rect, text);
        return;
    }
    // Disabled unless enabled, else Active or Inactive according to the window's state.
    QPalette::ColorGroup group = QPalette::Disabled;
    if (option.state & QStyle::State_Enabled)
        group = (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    const bool selected = option.state & QStyle::State_Selected;
    const QPen saved = painter->pen();
    painter->setPen(option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    // Column 0 holds the name with a 2 px right margin; other columns hold the folder in Mid,
    // except on selected rows where the highlighted text colour stays.
    if (option.index.column() == 0) {
        QRect nameRect = rect;
        nameRect.setRight(nameRect.right() - 2);
        painter->setFont(option.font);
        DrawElided(painter, option, nameRect, ExtractFileName(text), nameRect.width());
    } else {
        if (!selected)
            painter->setPen(option.palette.color(QPalette::Mid));
        DrawElided(painter, option, rect, ExtractFilePath(text, true), rect.width());
    }
    painter->setPen(saved);
}

void RTreeWidgetFilesDelegate::drawDecoration(QPainter *painter, const QStyleOptionViewItem &option,
                                              const QRect &rect, const QPixmap &pixmap) const
{
    // Only hovered rows that are not selected get the Light fill over the whole row.
    if ((option.state & QStyle::State_MouseOver) && !(option.state & QStyle::State_Selected))
        painter->fillRect(option.rect, option.palette.color(QPalette::Light));
    QItemDelegate::drawDecoration(painter, option, rect, pixmap);
}

// ---- Tool tip item

QVariant RTooltipTreeWidgetItem::data(int column, int role) const
{
    // Every column shows the tool tip of the path in column 0's UserRole; other roles fall back to
    // the base.
    if (role == Qt::ToolTipRole)
        return GetFileToolTip(QTreeWidgetItem::data(0, Qt::UserRole).toString());
    return QTreeWidgetItem::data(column, role);
}
