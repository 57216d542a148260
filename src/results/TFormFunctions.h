#pragma once
// The Functions dock panel: the built-in functions of the template and
// script language by category, from which the user inserts a name at the
// caret of the current page or opens its help. The tree is filled the first
// time the panel paints. There is one panel; Get() names it.
#include <QStyledItemDelegate>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

// Paints each item as the standard styled delegate does.
class RFunctionsDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

class TFormFunctions : public QWidget
{
    Q_OBJECT

public:
    explicit TFormFunctions(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TFormFunctions() override;

    static TFormFunctions *Get();
    // Fills the tree once; true when it is filled.
    bool EnsureFilled();
    void InsertFunction(QTreeWidgetItem *item);
    int ShowFunctionHelp(QTreeWidgetItem *item);
    int ShowHelpIfFocused();
    void UpdateFont();
    QMenu *ContextMenu() const { return m_contextMenu; }

    QVBoxLayout *verticalLayout_2;
    QTreeWidget *TreeFunctions;
    QLabel *LabelFunctions;
    QAction *ActionInsertFunction;
    QAction *ActionFunctionHelp;
    QAction *ActionAllowDocking;

public slots:
    void on_TreeFunctions_itemActivated(QTreeWidgetItem *item, int column);
    void on_TreeFunctions_itemClicked(QTreeWidgetItem *item, int column);
    void on_TreeFunctions_customContextMenuRequested(const QPoint &pos);
    void on_ActionInsertFunction_triggered(bool checked);
    void on_ActionFunctionHelp_triggered(bool checked);
    void on_ActionAllowDocking_triggered(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMenu *m_contextMenu = nullptr;
    RFunctionsDelegate *m_delegate = nullptr;
};
