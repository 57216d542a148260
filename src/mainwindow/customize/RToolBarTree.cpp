/*
 * Shows each toolbar record as one row of a flat, single-column tree, drawing its name and a
 * button preview through RToolBarLive. Buttons can be dragged out of a row, and commands or
 * buttons can be dropped into one. The model and delegate read everything through the view's
 * toolbars list and ToolbarAt, so after SetToolbars or any edit the model is reset so that row
 * counts and sizes follow. A drag out removes the button from its record at once. dragMoveEvent
 * keeps hoverRow and that record's drop index, and dropEvent inserts the name there. A basic timer
 * scrolls the view while a drag stays near an edge.
 */
#include "mainwindow/customize/RToolBarTree.h"

#include "base/containers/RList.h"
#include "config/records/RToolBarInfo.h"
#include "mainwindow/customize/RToolBarLive.h"

#include <QApplication>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimerEvent>

namespace {

// The format item views use for dragged rows, which a drag from the command list arrives in. Drags
// started in this view use DragFormat instead.
const QString kItemListFormat = QStringLiteral("application/x-qabstractitemmodeldatalist");

// Null-safe, so it can be called on any event's mime data before anything is decoded.
bool CarriesToolbarItem(const QMimeData *data)
{
    return data && (data->hasFormat(kItemListFormat) ||
                    data->hasFormat(QLatin1String(RToolBarTree::DragFormat)));
}

// The dragged item's name: the command list puts it in the first entry's
// "what's this" role.
QString DraggedItemName(const QMimeData *data)
{
    // Only the first encoded entry is decoded: its row, its column and then its role map. Further
    // entries are ignored.
    if (data->hasFormat(kItemListFormat)) {
        QByteArray encoded = data->data(kItemListFormat);
        QDataStream stream(&encoded, QIODevice::ReadOnly);
        int row = 0, column = 0;
        QMap<int, QVariant> roles;
        stream >> row >> column >> roles;
        return roles.value(Qt::WhatsThisRole).toString();
    }
    return QString::fromLatin1(data->data(QLatin1String(RToolBarTree::DragFormat)));
}

} // namespace

// ---- Model

RToolbarTreeModel::RToolbarTreeModel(RToolBarTree *owner) : QAbstractItemModel(owner), view(owner)
{
}

// Every index is top-level and carries no pointer, so the row alone picks the record through
// ToolbarAt.
QModelIndex RToolbarTreeModel::index(int row, int column, const QModelIndex &) const
{
    return createIndex(row, column);
}

QModelIndex RToolbarTreeModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

// Example: records [live, deleted, live, deleted, deleted] give 3 rows. The deleted record at
// index 1 keeps its row so rows stay equal to list indexes, and the trailing two drop. If every
// record is deleted, one row still shows while the list is non-empty.
int RToolbarTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !view->toolbars)
        return 0;
    const RList &list = *view->toolbars;
    // Deleted toolbars at the end are gone already; one before a live
    // toolbar keeps its row.
    int rows = 0;
    for (int i = 0; i < list.GetCount(); ++i)
        if (!list.At<RToolBarInfo>(i)->deleted)
            rows = i + 1;
    return list.GetCount() > 0 ? std::max(rows, 1) : 0;
}

int RToolbarTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// Only the display role is answered. The delegate draws the row itself, and this text also backs
// the default item behaviour.
QVariant RToolbarTreeModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (RToolBarInfo *info = view->ToolbarAt(index.row()))
        return info->name;
    return QVariant();
}

QVariant RToolbarTreeModel::headerData(int section, Qt::Orientation, int role) const
{
    if (section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("Toolbars");
    return QVariant();
}

// ---- Delegate

RTreeToolbarDelegate::RTreeToolbarDelegate(RToolBarTree *owner)
    : QStyledItemDelegate(owner), view(owner)
{
}

// Draws the item with "name:" as its text, then paints the preview over it. The preview starts
// labelWidth pixels from the row's left and one pixel below its top, the same offset the hit tests
// subtract.
void RTreeToolbarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    RToolBarInfo *info = view->ToolbarAt(index.row());
    if (!info)
        return;
    opt.text = info->name + QLatin1Char(':');
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    RToolBarLive::PaintPreview(*info, painter, opt, opt.font, opt.rect.left() + view->labelWidth,
                               opt.rect.top() + 1);
}

// The width is the label column plus the preview row plus a 4-pixel margin, and the height is
// fixed at 34. Because the header resizes to contents, this width sets the column width and the
// horizontal scroll range.
QSize RTreeToolbarDelegate::sizeHint(const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    RToolBarInfo *info = view->ToolbarAt(index.row());
    if (!info)
        return QSize(-1, -1);
    return QSize(view->labelWidth + RToolBarLive::RowWidth(*info, option.font) + 4, 34);
}

// ---- View

RToolBarTree::RToolBarTree(QWidget *parent) : QTreeView(parent)
{
    treeModel = new RToolbarTreeModel(this);
    treeDelegate = new RTreeToolbarDelegate(this);
    setModel(treeModel);
    setItemDelegate(treeDelegate);
    setRootIsDecorated(false);
    setAcceptDrops(true);
    // Drag events reach an item view through its viewport, so the viewport must accept drops as
    // well as the widget.
    viewport()->setAcceptDrops(true);
    // With no stretch, the single column takes the widest sizeHint, so a long toolbar scrolls
    // sideways instead of being clipped.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

RToolBarInfo *RToolBarTree::ToolbarAt(int row) const
{
    if (!toolbars || row < 0 || row >= toolbars->GetCount())
        return nullptr;
    return toolbars->At<RToolBarInfo>(row);
}

// labelWidth is the widest name plus 25 pixels, and never less than 50. Example: an 80-pixel name
// gives 105. paint, sizeHint and every hit test use it, so it is set before the model reset.
void RToolBarTree::SetToolbars(RList *list)
{
    toolbars = list;
    labelWidth = 50;
    const QFontMetrics metrics(font());
    for (int i = 0; list && i < list->GetCount(); ++i)
        labelWidth =
            std::max(labelWidth, metrics.horizontalAdvance(list->At<RToolBarInfo>(i)->name) + 25);
    treeModel->Reset();
}

void RToolBarTree::Refresh()
{
    treeModel->Reset();
}

void RToolBarTree::ClearHoverMark()
{
    // Only the record of the last marked row carries a drop indicator, so clearing that one
    // removes it.
    if (RToolBarInfo *info = ToolbarAt(hoverRow))
        RToolBarLive::ClearDropIndicator(*info);
    hoverRow = -1;
    viewport()->update();
}

void RToolBarTree::StopScrolling()
{
    scrollTimer.stop();
    scrollTicks = 0;
}

// Scrolling speeds up with each tick: on the third tick near the top, the view moves 3 units up.
// Horizontal steps are twice as large. The timer stops once nothing moved, either because the
// pointer left the 15-pixel margins or a scroll bar hit its limit.
void RToolBarTree::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != scrollTimer.timerId()) {
        QTreeView::timerEvent(event);
        return;
    }
    ++scrollTicks;
    const QPoint pos = viewport()->mapFromGlobal(QCursor::pos());
    QScrollBar *vertical = verticalScrollBar();
    QScrollBar *horizontal = horizontalScrollBar();
    const int oldV = vertical->value(), oldH = horizontal->value();
    // The longer the cursor stays near an edge, the faster it scrolls.
    if (pos.y() <= 15)
        vertical->setValue(oldV - scrollTicks);
    else if (viewport()->height() - 1 - pos.y() <= 15)
        vertical->setValue(oldV + scrollTicks);
    if (pos.x() <= 15)
        horizontal->setValue(oldH - 2 * scrollTicks);
    else if (viewport()->width() - 1 - pos.x() <= 15)
        horizontal->setValue(oldH + 2 * scrollTicks);
    if (vertical->value() == oldV && horizontal->value() == oldH)
        StopScrolling();
    else
        viewport()->update();
}

void RToolBarTree::mousePressEvent(QMouseEvent *event)
{
    // Kept so mouseMoveEvent can measure the drag threshold and hit-test the point where the press
    // began, not the current one.
    if (event->button() == Qt::LeftButton)
        dragStartPos = event->position().toPoint();
    QTreeView::mousePressEvent(event);
}

void RToolBarTree::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->position().toPoint() - dragStartPos).manhattanLength() <
            QApplication::startDragDistance()) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    // Converts to preview coordinates by adding the horizontal scroll and subtracting labelWidth.
    // Example: a press at x=120, scrolled by 30, with labelWidth 100, lands 50 pixels into the
    // preview.
    RToolBarInfo *info = ToolbarAt(indexAt(dragStartPos).row());
    const int item =
        info ? RToolBarLive::ItemAt(*info, dragStartPos.x() + horizontalScrollBar()->value() -
                                               labelWidth,
                                    font())
             : -1;
    if (item < 0) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    // The button leaves its toolbar before the drag: dropped in the list it
    // comes back there, dropped anywhere else it is gone.
    const QString name = info->items[size_t(item)].name;
    // The record is marked customised and flagged for rebuild, and the model is reset so the
    // preview and row width follow the shorter item list.
    RToolBarLive::SetCustomised(*info, 1);
    RToolBarLive::DeleteItem(*info, item);
    info->needsRebuild = 1;
    treeModel->Reset();
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setData(QLatin1String(DragFormat), name.toLatin1());
    drag->setMimeData(data);
    // Blocks until the drag ends. Nothing here restores the item; only a drop on a row of this
    // view inserts it again.
    drag->exec(Qt::MoveAction);
}

void RToolBarTree::dragEnterEvent(QDragEnterEvent *event)
{
    if (CarriesToolbarItem(event->mimeData()))
        event->acceptProposedAction();
}

void RToolBarTree::dragMoveEvent(QDragMoveEvent *event)
{
    // Cleared on every move, so only the row now under the pointer keeps a drop mark.
    ClearHoverMark();
    // Mark the toolbar under the pointer and where the item would land.
    if (CarriesToolbarItem(event->mimeData())) {
        event->acceptProposedAction();
        const QPoint pos = event->position().toPoint();
        const QModelIndex index = indexAt(pos);
        if (index.isValid()) {
            hoverRow = index.row();
            if (RToolBarInfo *info = ToolbarAt(hoverRow))
                RToolBarLive::ComputeDropIndex(
                    *info, pos.x() + horizontalScrollBar()->value() - labelWidth, font());
        }
    }
    // Keep scrolling while the drag nears an edge.
    viewport()->update();
    // Restarted on each move with the tick count reset, so scrolling only speeds up while the
    // pointer rests near an edge.
    scrollTimer.start(50, this);
    scrollTicks = 0;
}

void RToolBarTree::dragLeaveEvent(QDragLeaveEvent *)
{
    ClearHoverMark();
    StopScrolling();
}

void RToolBarTree::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (CarriesToolbarItem(data)) {
        // The name comes from whichever of the two formats the data carries.
        QString name = DraggedItemName(data);
        // These two commands land as their drop-down buttons.
        if (name == QLatin1String("ActionViewHighlight"))
            name = QStringLiteral("ButtonViewHighlight");
        else if (name == QLatin1String("ActionToolsOperations"))
            name = QStringLiteral("ButtonOperations");
        // hoverRow comes from the last dragMoveEvent. Off any row, nothing is inserted but the
        // drop is still accepted, so a button dragged out of this view is lost. Per its header,
        // InsertItem ignores a drop index outside the item list.
        if (RToolBarInfo *info = ToolbarAt(hoverRow)) {
            RToolBarLive::SetCustomised(*info, 1);
            RToolBarLive::InsertItem(*info, info->dropIndex, name);
            info->needsRebuild = 1;
            treeModel->Reset();
        }
        event->acceptProposedAction();
    }
    // Runs on every drop, accepted or not, so no mark or scroll timer outlives the drag.
    ClearHoverMark();
    StopScrolling();
}
