#pragma once
// Trees that show lists of files as a name and a folder, each elided in the
// middle, the folder in the palette's mid colour. RTreeView splits one
// column of full paths at a draggable position and reports clicks and the
// Delete key; RTreeWidget has separate name and folder columns and is the
// base of the workspace tree. RTooltipTreeWidgetItem shows the workspace's
// description of its file as tool tip.
#include <QItemDelegate>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItem>

class RTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit RTreeView(QWidget *parent = nullptr);

    // Viewport x of the boundary between name and folder; the owner may
    // set and read it.
    int32_t splitPosition = 125;
    int32_t dragging = 0;
    int32_t lastMouseX = 0;

signals:
    void itemDeleted(QModelIndex &index);
    void leftClicked(QModelIndex index);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

class RTreeWidget : public QTreeWidget
{
    Q_OBJECT

public:
    explicit RTreeWidget(QWidget *parent = nullptr);

    // Given their meaning by the workspace tree.
    void *reserved1 = nullptr;
    void *reserved2 = nullptr;
    int32_t reserved3 = 1;
    int32_t reserved4 = 125;

signals:
    void itemDeleted(QTreeWidgetItem *item);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The plain item painting with the painted index in the option, which the
// file delegates' drawing steps read.
class RFilesDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit RFilesDelegate(QObject *parent = nullptr) : QItemDelegate(parent) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

// Draws a full path as name and folder around the split of its RTreeView
// parent; outside one it draws as the plain delegate.
class RTreeViewFilesDelegate : public RFilesDelegate
{
    Q_OBJECT

public:
    explicit RTreeViewFilesDelegate(QObject *parent = nullptr) : RFilesDelegate(parent) {}

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text) const override;
    void drawDecoration(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                        const QPixmap &pixmap) const override;
};

// Column 0 shows the file name, the others the folder.
class RTreeWidgetFilesDelegate : public RFilesDelegate
{
    Q_OBJECT

public:
    explicit RTreeWidgetFilesDelegate(QObject *parent = nullptr) : RFilesDelegate(parent) {}

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text) const override;
    void drawDecoration(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                        const QPixmap &pixmap) const override;
};

// Keeps the file's full path in column 0 under Qt::UserRole.
class RTooltipTreeWidgetItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    QVariant data(int column, int role) const override;
};
