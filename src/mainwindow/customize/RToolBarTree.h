#pragma once
// The toolbar editor: one row per toolbar, its name and a drawn preview of
// its buttons. Buttons are dragged within and between toolbars, commands
// are dragged in from a list of available commands, and a button dragged
// out of the list is removed.
#include <QAbstractItemModel>
#include <QBasicTimer>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QTreeView>

class RList;
class RToolBarInfo;
class RToolBarTree;

class RToolbarTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit RToolbarTreeModel(RToolBarTree *view);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    RToolBarTree *view;
};

class RTreeToolbarDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit RTreeToolbarDelegate(RToolBarTree *view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    RToolBarTree *view;
};

class RToolBarTree : public QTreeView
{
    Q_OBJECT

public:
    static constexpr const char *DragFormat = "custom/toolbardragdropaction";

    explicit RToolBarTree(QWidget *parent = nullptr);

    // The list of RToolBarInfo shown (not owned).
    void SetToolbars(RList *list);
    void Refresh();

    RList *toolbars = nullptr;
    int labelWidth = 100;
    int hoverRow = -1;

    // The record of a row inside the list, else null.
    RToolBarInfo *ToolbarAt(int row) const;

protected:
    void timerEvent(QTimerEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void ClearHoverMark();
    void StopScrolling();

    RToolbarTreeModel *treeModel = nullptr;
    RTreeToolbarDelegate *treeDelegate = nullptr;
    QBasicTimer scrollTimer;
    int scrollTicks = 0;
    QPoint dragStartPos;
};
