#pragma once
// The editor of the custom menus: a tree of the menus and their items that
// the user rearranges by dragging. An item dragged out of the tree is gone.
#include <QAbstractItemModel>
#include <QBasicTimer>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QTreeView>

class QDrag;
class RCustomMenu;
class RCustomMenuItem;
class RCustomMenuTree;
class RList;

class RCustomMenuTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit RCustomMenuTreeModel(RCustomMenuTree *view);

    QModelIndex index(int row, int column, const QModelIndex &parent) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent) const override;
    int columnCount(const QModelIndex &parent) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Null for menu rows and invalid indexes.
    static RCustomMenuItem *ItemOf(const QModelIndex &index);
    // The menu of a menu row or of an item.
    RCustomMenu *MenuOf(const QModelIndex &index) const;
    // The index of a menu's row, of an item's row, and of the row that
    // holds an item's list (its parent item, else its menu).
    QModelIndex IndexOfMenu(RCustomMenu *menu) const;
    QModelIndex IndexOfItem(RCustomMenuItem *item) const;
    QModelIndex IndexOfParent(RCustomMenu *menu, RCustomMenuItem *parentItem) const;
    static int RowOfItem(RCustomMenuItem *item);

    // Announcements for the view's own edits.
    void BeginInsert(const QModelIndex &parent, int row) { beginInsertRows(parent, row, row); }
    void EndInsert() { endInsertRows(); }
    void BeginRemove(const QModelIndex &parent, int row) { beginRemoveRows(parent, row, row); }
    void EndRemove() { endRemoveRows(); }
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    RCustomMenuTree *view;
};

class RTreeCustomMenuDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit RTreeCustomMenuDelegate(RCustomMenuTree *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    RCustomMenuTree *view;
};

class RCustomMenuTree : public QTreeView
{
    Q_OBJECT

public:
    static constexpr const char *kMimeType = "custom/custommenudragdropaction";

    explicit RCustomMenuTree(QWidget *parent = nullptr);
    ~RCustomMenuTree() override;

    void SetMenus(RList *list);
    void Refresh();
    RList *Menus() const { return menus; }
    RCustomMenuTreeModel *Model() const { return treeModel; }
    RCustomMenu *DragBuffer() const { return dragBuffer; }

    // Runs a drag instead of QDrag::exec (tests); the drag is deleted after.
    static inline Qt::DropAction (*ExecDragHook)(QDrag *drag) = nullptr;

    RList *menus = nullptr;
    int dropPosition = -1; // -1 none, 0 above, 1 below, 2 into
    QModelIndex hoverIndex;
    QPoint dragStartPos;
    QBasicTimer scrollTimer;
    int scrollTicks = 0;
    RCustomMenu *dragBuffer = nullptr;

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void StopDropMark();
    RCustomMenuTreeModel *treeModel = nullptr;
    RTreeCustomMenuDelegate *delegate = nullptr;
};
