#pragma once
// The Histogram panel: a bar chart of the current page's histogram, a
// sortable table of its buckets and the graph of its block entropies. It
// keeps no results: every paint and cell reads the current page's record.
#include "widgets/RTableView.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <vector>

class QFrame;
class QLabel;
class QMenu;
class QSplitter;
class RHistogram;
class RPaintBox;
class TFormEdit;
struct ROutputGridState;

class RHistogramTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
};

class RHistogramItemDelegate : public RTableViewDelegate
{
    Q_OBJECT

public:
    using RTableViewDelegate::RTableViewDelegate;

protected:
    void drawFocus(QPainter *painter, const QStyleOptionViewItem &option,
                   const QRect &rect) const override;
};

class TFormOutputHistogram : public QWidget
{
    Q_OBJECT

public:
    explicit TFormOutputHistogram(QWidget *parent = nullptr);

    static TFormOutputHistogram *Get();
    // Configuration row 33.
    static ROutputGridState &Settings();

    void Refresh() { On_GridHistogram_Refresh(); }
    void FocusGrid();
    void ApplyLayout();
    void UpdateFont();
    int RowToBucket(int row) const;
    QString CellText(int row, int column) const;

    QSplitter *SplitterHistogram;
    RPaintBox *PaintBoxHistogram;
    RTableView *GridHistogram;
    RHistogramTableModel *Model;
    QFrame *FrameEntropy;
    QLabel *LabelEntropy;
    RPaintBox *PaintBoxEntropy;
    QAction *ActionAllowDocking;
    QAction *ActionExportCSV;
    QAction *ActionClear;

    int32_t histogramShown = 1;
    int32_t entropyShown = 1;
    // The entropy graph's highlighted blocks (first -1: none).
    int64_t highlightFirst = -1;
    int64_t highlightCount = 0;
    QString toolTipText; // the last tool tip shown (empty when hidden)
    int paintCount = 0;  // entropy graph paints, for the tests

public slots:
    void RefreshIfVisible();
    void On_GridHistogram_Refresh();
    void On_GridHistogram_currentChanged();
    void on_PaintBoxHistogram_paint(QWidget *box, QPainter *painter);
    void on_PaintBoxEntropy_paint(QWidget *box, QPainter *painter);
    void on_PaintBoxEntropy_hover(QPoint pos);
    void on_PaintBoxEntropy_mousePress(QPoint pos);
    void on_GridHistogram_customContextMenuRequested(const QPoint &pos);
    void On_Header_customContextMenuRequested(const QPoint &pos);
    void on_ActionExportCSV_triggered();
    void on_ActionClear_triggered();
    void on_ActionAllowDocking_triggered(bool checked);
    void on_SplitterHistogram_splitterMoved(int pos, int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // One pixel column of the entropy graph when blocks outnumber pixels:
    // its blocks and their lowest and highest entropy, so a hover repaints
    // without walking every block.
    struct EntropyColumn
    {
        int32_t x;
        int64_t first;
        int64_t count;
        float lowest;
        float highest;
    };
    const std::vector<EntropyColumn> &EntropyColumns(const RHistogram *h, int plotWidth);
    void ApplyPaneWidths();
    void PrepareMenus();
    void UpdateMenuActions();
    std::vector<EntropyColumn> m_columns;
    const RHistogram *m_columnsRecord = nullptr;
    int m_columnsWidth = -1;
    bool m_applyingPanes = false;
    QMenu *m_gridMenu = nullptr;
    QMenu *m_columnMenu = nullptr;
};
