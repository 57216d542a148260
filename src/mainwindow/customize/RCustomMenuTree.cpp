/*
 * Provides a tree view, model and delegate for editing custom menu records by drag and drop. The
 * model stores nothing itself: its top-level rows are the records of view->menus, with internal id
 * position + 1, and deeper rows carry an RCustomMenuItem pointer as their internal id, so any id
 * below kMenuIdLimit marks a menu row. Dragging an item removes it from its record at once and
 * parks its children in dragBuffer. A drop inserts a new item, named from the MIME data, before,
 * after or into the row under the pointer. Every change marks the record customised and needing a
 * rebuild.
 */
#include "mainwindow/customize/RCustomMenuTree.h"

#include "base/containers/RList.h"
#include "config/records/RCustomMenu.h"
#include "mainwindow/TFormOrvoEd.h"
#include "mainwindow/customize/RCustomMenuLive.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDataStream>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

// Q_INIT_RESOURCE cannot be used inside a namespace, so a file-scope function registers the
// customize_icons resource.
static void InitCustomizeIcons()
{
    Q_INIT_RESOURCE(customize_icons);
}

namespace {

// Menu rows carry position + 1 as their id, so at most 99 menus show.
constexpr quintptr kMenuIdLimit = 100;
// This is the MIME type that standard Qt item views use for their drags, such as a drag from a
// list of commands.
const char kItemListMime[] = "application/x-qabstractitemmodeldatalist";

bool IsSubmenuItem(const RCustomMenuItem *item)
{
    return item && item->name.startsWith(QLatin1String("Submenu"));
}

bool IsSeparatorName(const QString &name)
{
    return name.startsWith(QLatin1String("Separator"));
}

// Caps the rows at 99, so a menu row's id never reaches kMenuIdLimit. For example, 150 records
// show 99 rows.
int MenuRowCount(const RList *menus)
{
    return menus ? std::min(menus->Count, int(kMenuIdLimit) - 1) : 0;
}

// The first entry's What's This text of a standard item-view drag.
QString NameFromItemList(const QByteArray &encoded)
{
    // Reads the first entry's row, column and role map as a standard item-view drag encodes them,
    // and returns empty on a truncated or damaged stream.
    QDataStream stream(encoded);
    int row = 0, column = 0;
    QMap<int, QVariant> roles;
    stream >> row >> column >> roles;
    if (stream.status() != QDataStream::Ok)
        return QString();
    return roles.value(Qt::WhatsThisRole).toString();
}

} // namespace

// ---- Model

RCustomMenuTreeModel::RCustomMenuTreeModel(RCustomMenuTree *v) : QAbstractItemModel(v), view(v) {}

// Ids below 100 are menu rows (or zero), and every larger id is taken as an item pointer.
RCustomMenuItem *RCustomMenuTreeModel::ItemOf(const QModelIndex &index)
{
    if (!index.isValid() || index.internalId() < kMenuIdLimit)
        return nullptr;
    return reinterpret_cast<RCustomMenuItem *>(index.internalId());
}

RCustomMenu *RCustomMenuTreeModel::MenuOf(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    if (RCustomMenuItem *item = ItemOf(index))
        return item->owner;
    // A menu row's id minus one gives its position, which is range-checked against the current
    // list.
    const int position = int(index.internalId()) - 1;
    RList *menus = view->menus;
    if (!menus || position < 0 || position >= menus->Count)
        return nullptr;
    return menus->At<RCustomMenu>(position);
}

QModelIndex RCustomMenuTreeModel::IndexOfMenu(RCustomMenu *menu) const
{
    const int position = view->menus ? view->menus->IndexOf(menu) : -1;
    if (position < 0 || position >= MenuRowCount(view->menus))
        return QModelIndex();
    return createIndex(position, 0, quintptr(position + 1));
}

int RCustomMenuTreeModel::RowOfItem(RCustomMenuItem *item)
{
    if (!item)
        return -1;
    // The siblings are the parent item's children, or the owner's top-level items for a
    // first-level item.
    const RList *list = item->parent ? item->parent->children : item->owner ? &item->owner->items
                                                                            : nullptr;
    return list ? list->IndexOf(item) : -1;
}

QModelIndex RCustomMenuTreeModel::IndexOfItem(RCustomMenuItem *item) const
{
    const int row = RowOfItem(item);
    return row < 0 ? QModelIndex() : createIndex(row, 0, item);
}

QModelIndex RCustomMenuTreeModel::IndexOfParent(RCustomMenu *menu, RCustomMenuItem *parentItem) const
{
    return parentItem ? IndexOfItem(parentItem) : IndexOfMenu(menu);
}

QModelIndex RCustomMenuTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    RList *menus = view->menus;
    if (!menus || row < 0 || column != 0)
        return QModelIndex();
    if (!parent.isValid())
        return row < MenuRowCount(menus) ? createIndex(row, 0, quintptr(row + 1)) : QModelIndex();
    const RList *list = nullptr;
    if (RCustomMenuItem *item = ItemOf(parent))
        list = item->children;
    else if (RCustomMenu *menu = MenuOf(parent))
        list = &menu->items;
    if (!list || row >= list->Count)
        return QModelIndex();
    // Each child row's internal id is the item pointer taken from the list, which ItemOf reads
    // back.
    return createIndex(row, 0, list->Items[row]);
}

QModelIndex RCustomMenuTreeModel::parent(const QModelIndex &index) const
{
    RCustomMenuItem *item = ItemOf(index);
    if (!item)
        return QModelIndex();
    return IndexOfParent(item->owner, item->parent);
}

int RCustomMenuTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!view->menus || parent.column() > 0)
        return 0;
    if (!parent.isValid())
        return MenuRowCount(view->menus);
    if (RCustomMenuItem *item = ItemOf(parent))
        return item->children ? item->children->Count : 0;
    RCustomMenu *menu = MenuOf(parent);
    if (!menu)
        return 0;
    // An unchanged menu shows the live menu's entries.
    menu->EnsureCaptured();
    // EnsureCaptured may fill the items first, so the count can grow when a menu is first
    // expanded.
    return menu->items.Count;
}

int RCustomMenuTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant RCustomMenuTreeModel::data(const QModelIndex &index, int role) const
{
    RCustomMenuItem *item = ItemOf(index);
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // Items show ItemText and menu rows show the record's name.
        if (item)
            return RCustomMenuLive::ItemText(item, gMainWindow);
        RCustomMenu *menu = MenuOf(index);
        return menu ? QVariant(menu->name) : QVariant();
    }
    if (role == Qt::DecorationRole && item) {
        auto *action = qobject_cast<QAction *>(item->action);
        if (!action)
            action = RCustomMenuLive::ResolveAction(item, gMainWindow);
        if (action && !action->icon().isNull())
            return action->icon();
        // Items without an icon get the empty icon, so their text lines up with items that have
        // one.
        return QIcon(QStringLiteral(":/Icons/resources/empty_16.png"));
    }
    return QVariant();
}

bool RCustomMenuTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    RCustomMenuItem *item = ItemOf(index);
    // Only submenu titles are edited in place; another item keeps its kind.
    if (role != Qt::EditRole || !IsSubmenuItem(item) || !item->owner)
        return false;
    // A rename marks the record customised and needing a rebuild before the view is told about it.
    item->owner->SetCustomised(1);
    item->name = QStringLiteral("Submenu") + value.toString();
    item->owner->needsRebuild = 1;
    emit dataChanged(index, index);
    return true;
}

QVariant RCustomMenuTreeModel::headerData(int section, Qt::Orientation, int role) const
{
    if (section == 0 && role == Qt::DisplayRole)
        return QStringLiteral("Menus");
    return QVariant();
}

Qt::ItemFlags RCustomMenuTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No drag or drop flags are set, because the view's own mouse and drag handlers do all the
    // moving.
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (IsSubmenuItem(ItemOf(index)))
        f |= Qt::ItemIsEditable;
    return f;
}

// ---- Delegate

RTreeCustomMenuDelegate::RTreeCustomMenuDelegate(RCustomMenuTree *v)
    : QStyledItemDelegate(v), view(v)
{
}

void RTreeCustomMenuDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (!IsSeparatorName(opt.text)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The colour group follows the row's enabled and active state, so the line dims along with the
    // rest of the view.
    const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                            : QPalette::Inactive;
    painter->save();
    painter->setPen(opt.palette.color(group, QPalette::Midlight));
    // This is the row's vertical middle: for top 10 and bottom 14 it is 10 + 5/2 = 12.
    const int y = opt.rect.top() + (opt.rect.bottom() - opt.rect.top() + 1) / 2;
    painter->drawLine(opt.rect.left(), y, opt.rect.right(), y);
    // With the text cleared, the style draws only the row's background and focus, not the word
    // "Separator".
    opt.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    painter->restore();
}

QSize RTreeCustomMenuDelegate::sizeHint(const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (RCustomMenuItem *item = RCustomMenuTreeModel::ItemOf(index))
        if (IsSeparatorName(item->name))
            size.setHeight(5);
    return size;
}

// ---- View

RCustomMenuTree::RCustomMenuTree(QWidget *parent) : QTreeView(parent)
{
    InitCustomizeIcons();
    treeModel = new RCustomMenuTreeModel(this);
    delegate = new RTreeCustomMenuDelegate(this);
    setModel(treeModel);
    setItemDelegate(delegate);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

RCustomMenuTree::~RCustomMenuTree()
{
    // Stops the scroll timer before the object goes away and frees the subtree still held from the
    // last drag.
    scrollTimer.stop();
    delete dragBuffer;
}

void RCustomMenuTree::SetMenus(RList *list)
{
    menus = list;
    Refresh();
}

void RCustomMenuTree::Refresh()
{
    // Clears the hover index before the reset, because item pointers in an index do not survive a
    // model reset.
    hoverIndex = QModelIndex();
    treeModel->Reset();
    // After a refresh, the first menu is expanded.
    if (menus && menus->Count > 0)
        expand(treeModel->index(0, 0, QModelIndex()));
}

void RCustomMenuTree::StopDropMark()
{
    dropPosition = -1;
    viewport()->update();
    scrollTimer.stop();
    scrollTicks = 0;
}

void RCustomMenuTree::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != scrollTimer.timerId()) {
        QTreeView::timerEvent(event);
        return;
    }
    ++scrollTicks;
    const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
    QScrollBar *v = verticalScrollBar();
    QScrollBar *h = horizontalScrollBar();
    // Within 15 px of an edge, the view scrolls by the tick count vertically and by twice the tick
    // count horizontally. The steps grow 1, 2, 3 and so on as ticks add up.
    const int oldV = v->value(), oldH = h->value();
    // The longer the cursor stays at an edge, the faster it scrolls.
    if (p.y() <= 15)
        v->setValue(oldV - scrollTicks);
    else if (viewport()->height() - 1 - p.y() <= 15)
        v->setValue(oldV + scrollTicks);
    if (p.x() <= 15)
        h->setValue(oldH - 2 * scrollTicks);
    else if (viewport()->width() - 1 - p.x() <= 15)
        h->setValue(oldH + 2 * scrollTicks);
    // The timer stops once nothing moved, which happens when the pointer leaves the edges or a
    // scroll bar reaches its end.
    if (v->value() == oldV && h->value() == oldH) {
        scrollTimer.stop();
        scrollTicks = 0;
    } else {
        viewport()->update();
    }
}

void RCustomMenuTree::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragStartPos = event->position().toPoint();
    QTreeView::mousePressEvent(event);
}

void RCustomMenuTree::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (!(event->buttons() & Qt::LeftButton) ||
        (pos - dragStartPos).manhattanLength() < QApplication::startDragDistance()) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    // A drag starts only past the start distance from the press point, and only from an item row;
    // menu rows cannot be dragged.
    const QModelIndex index = indexAt(dragStartPos);
    RCustomMenuItem *item = RCustomMenuTreeModel::ItemOf(index);
    RCustomMenu *menu = item ? item->owner : nullptr;
    if (!menus || !menu) {
        QTreeView::mouseMoveEvent(event);
        return;
    }
    // The subtree travels aside; the drag text only names the item.
    if (item->children && item->children->Count > 0) {
        if (!dragBuffer)
            dragBuffer = new RCustomMenu;
        // The children are placed in dragBuffer's top level (a null parent), where dropEvent reads
        // them back as buffer->items.
        dragBuffer->ReplaceChildren(*item->children, nullptr);
    } else {
        // Without children the buffer is deleted, so a later drop cannot attach a stale subtree.
        delete dragBuffer;
        dragBuffer = nullptr;
    }
    // "+++" marks a drag that carries the item's children.
    QString text = item->name;
    if (dragBuffer)
        text += QStringLiteral("+++");
    // The item leaves the tree now: dropped anywhere else, it is gone.
    menu->SetCustomised(1);
    clearSelection();
    RCustomMenuItem *parentItem = item->parent;
    const int row = RCustomMenuTreeModel::RowOfItem(item);
    // BeginRemove and EndRemove wrap DeleteItem so the view's rows follow the removal.
    treeModel->BeginRemove(treeModel->IndexOfParent(menu, parentItem), row);
    menu->DeleteItem(parentItem, row);
    treeModel->EndRemove();
    menu->needsRebuild = 1;
    hoverIndex = QModelIndex();
    // UTF-8, so that names outside Latin-1 (a user's program) survive.
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kMimeType), text.toUtf8());
    drag->setMimeData(mime);
    // When ExecDragHook is set, it receives the drag instead of exec(), and the drag is deleted
    // later.
    if (ExecDragHook) {
        ExecDragHook(drag);
        drag->deleteLater();
    } else {
        drag->exec(Qt::MoveAction);
    }
}

void RCustomMenuTree::paintEvent(QPaintEvent *event)
{
    QTreeView::paintEvent(event);
    if (dropPosition == -1)
        return;
    QPainter p(viewport());
    const QRect r = visualRect(hoverIndex);
    const QColor red(255, 0, 0);
    p.setPen(red);
    // Drop position 0 draws a 2 px bar above the row, 1 draws it below, and 2 draws a box around a
    // submenu row.
    if (dropPosition == 2) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    } else {
        const int y = dropPosition == 0 ? r.top() - 1 : r.bottom();
        p.setBrush(red);
        p.drawRect(r.left(), y, r.width() - 1, 2);
    }
}

void RCustomMenuTree::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // Drags are accepted only in this view's own format or the item-view format.
    if (mime && (mime->hasFormat(QLatin1String(kMimeType)) ||
                 mime->hasFormat(QLatin1String(kItemListMime))))
        event->acceptProposedAction();
}

void RCustomMenuTree::dragMoveEvent(QDragMoveEvent *event)
{
    dropPosition = -1;
    viewport()->update();
    const QMimeData *mime = event->mimeData();
    if (!mime || !(mime->hasFormat(QLatin1String(kMimeType)) ||
                   mime->hasFormat(QLatin1String(kItemListMime)))) {
        event->ignore();
        return;
    }
    hoverIndex = indexAt(event->position().toPoint());
    // Menu rows take nothing; a submenu row also takes a drop into it.
    RCustomMenuItem *item = RCustomMenuTreeModel::ItemOf(hoverIndex);
    if (menus && item) {
        event->acceptProposedAction();
        const QRect r = visualRect(hoverIndex);
        // f is the pointer's fraction down the row. For example, with a top of 20, a height of 18
        // and y = 29, f = 0.5, which means into a submenu (2) or after a plain item (1).
        const double f = double(event->position().toPoint().y() - r.top()) /
                         double(r.bottom() - r.top() + 1);
        if (IsSubmenuItem(item))
            dropPosition = f < 0.333 ? 0 : f < 0.666 ? 2 : 1;
        else
            dropPosition = f < 0.5 ? 0 : 1;
    } else {
        event->ignore();
    }
    // Keep scrolling while the drag nears an edge.
    viewport()->update();
    // Each move restarts the timer with zero ticks, so the edge scrolling starts slowly again.
    scrollTimer.start(50, this);
    scrollTicks = 0;
}

void RCustomMenuTree::dragLeaveEvent(QDragLeaveEvent *)
{
    StopDropMark();
}

void RCustomMenuTree::dropEvent(QDropEvent *event)
{
    // The dragged name, from a list of commands or from another tree.
    const QMimeData *mime = event->mimeData();
    QString name;
    bool withChildren = false;
    if (mime && mime->hasFormat(QLatin1String(kItemListMime))) {
        name = NameFromItemList(mime->data(QLatin1String(kItemListMime)));
    } else if (mime && mime->hasFormat(QLatin1String(kMimeType))) {
        name = QString::fromUtf8(mime->data(QLatin1String(kMimeType)));
        if (name.endsWith(QLatin1String("+++"))) {
            name.chop(3);
            withChildren = true;
        }
    }
    // Insert before, after or into the row under the pointer.
    RCustomMenuItem *target = RCustomMenuTreeModel::ItemOf(hoverIndex);
    RCustomMenu *menu = target ? target->owner : nullptr;
    // A drop lands only when a position is marked and the target's record belongs to this view's
    // list; otherwise nothing is inserted.
    if (menus && dropPosition != -1 && menu && menus->IndexOf(menu) >= 0) {
        RCustomMenuItem *parentItem = target->parent;
        // Dropping after a row inserts at row + 1, and dropping into a submenu inserts at the top
        // of its children.
        int row = RCustomMenuTreeModel::RowOfItem(target) + (dropPosition == 1 ? 1 : 0);
        if (dropPosition == 2) {
            parentItem = target;
            row = 0;
        }
        // A subtree comes from the view it was dragged out of.
        auto *from = qobject_cast<RCustomMenuTree *>(event->source());
        // The subtree is taken from the source view when the drag came from another tree, and from
        // this view otherwise.
        RCustomMenu *buffer = from ? from->dragBuffer : dragBuffer;
        menu->SetCustomised(1);
        treeModel->BeginInsert(treeModel->IndexOfParent(menu, parentItem), row);
        RCustomMenuItem *added = menu->NewItem(row, name, parentItem);
        if (withChildren && buffer)
            menu->ReplaceChildren(buffer->items, added);
        treeModel->EndInsert();
        menu->needsRebuild = 1;
        emit treeModel->layoutChanged();
        if (dropPosition == 2)
            expand(treeModel->IndexOfItem(target));
        event->acceptProposedAction();
    }
    // The mark and the scrolling are always cleared, whether or not the drop was taken.
    StopDropMark();
}
