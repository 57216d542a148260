#pragma once
// The Process panel: a graph and a table of the current process document's
// heaps; the row of the heap under the caret is current. For any other
// document the table shows one row of empty cells and the graph is empty.
#include "widgets/RTableView.h"

#include <QAbstractTableModel>
#include <QWidget>

#include <cstdio>

class QAction;
class QLabel;
class QMenu;
class QPainter;
class QSplitter;
class RPaintBox;
struct ROutputGridState;

class RProcessTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Reset();
    // The process of the current page's document, null for other documents.
    static const class RProcess *CurrentProcess();
};

// The focus frame shows only while the table selects by cells.
class RProcessItemDelegate : public RTableViewDelegate
{
    Q_OBJECT

public:
    RProcessItemDelegate(RTableView *view, const int32_t *selectBy)
        : RTableViewDelegate(view), m_selectBy(selectBy)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void drawFocus(QPainter *painter, const QStyleOptionViewItem &option,
                   const QRect &rect) const override;

private:
    const int32_t *m_selectBy;
};

class TFormOutputProcess : public QWidget
{
    Q_OBJECT

public:
    explicit TFormOutputProcess(QWidget *parent = nullptr);

    // The panel's configuration record (row 35).
    static ROutputGridState &State();

    void Refresh();
    void FollowCursor();
    void ApplyLayout();
    void ApplyFont();
    // Widens each column still at its stock width to show its whole caption.
    void FitDefaultWidths();
    void ApplyThemeColors();
    void ReadState(FILE *stream, int version);
    void WriteState(FILE *stream, int version);
    void BuildContextMenus();
    void UpdateMenuChecks();
    void FocusTableView();

    // Writes the table as CSV under a proposed name (set by the window).
    static inline int (*ExportCSVHook)(const QString &baseName, QAbstractItemView *view) = nullptr;

    QSplitter *SplitterProcess = nullptr;
    RPaintBox *PaintBoxProcess = nullptr;
    QLabel *LabelProcess = nullptr;
    RTableView *GridProcess = nullptr;
    RProcessTableModel *Model = nullptr;
    QAction *ActionAllowDocking = nullptr;
    QAction *ActionExportCSV = nullptr;
    // Columns 1 to 3: hex and decimal.
    QAction *ActionDisplayFormatHex[3] = {};
    QAction *ActionDisplayFormatDecimal[3] = {};
    QMenu *GridMenu = nullptr;
    QMenu *FormatMenu = nullptr;

public slots:
    void On_GridProcess_Refresh();
    // Looked up by name when the dock is shown.
    void RefreshIfVisible();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void on_PaintBoxProcess_paint(QWidget *box, QPainter *painter);
    void on_GridProcess_customContextMenuRequested(const QPoint &pos);
    void On_Header_customContextMenuRequested(const QPoint &pos);
    void on_ActionExportCSV_triggered();
    void on_ActionAllowDocking_triggered(bool checked);
    void on_SplitterProcess_splitterMoved(int pos, int index);

private:
    void SetDisplayFormat(int column, int format);
};
