#pragma once
// The Histogram panel: a bar chart of the current page's histogram, a
// sortable table of its buckets and the graph of its block entropies. It
// keeps no results: every paint and cell reads the current page's record.
#include "tools/ROutputGridPanel.h"

#include <vector>

class QFrame;
class QLabel;
class QSplitter;
class RHistogram;
class RPaintBox;
class TFormEdit;

class TFormOutputHistogram : public ROutputGridPanel
{
    Q_OBJECT

public:
    explicit TFormOutputHistogram(QWidget *parent = nullptr);

    static TFormOutputHistogram *Get();
    // Configuration row 33.
    static ROutputGridState &Settings();

    void Refresh() override { On_GridHistogram_Refresh(); }
    void ApplyLayout();
    int RowToBucket(int row) const;
    int RowCount() const override;
    QString CellText(int row, int column) const override;

    QSplitter *SplitterHistogram;
    RPaintBox *PaintBoxHistogram;
    RTableView *GridHistogram;
    ROutputGridModel *Model;
    QFrame *FrameEntropy;
    QLabel *LabelEntropy;
    RPaintBox *PaintBoxEntropy;

    int32_t histogramShown = 1;
    int32_t entropyShown = 1;
    // The entropy graph's highlighted blocks (first -1: none).
    int64_t highlightFirst = -1;
    int64_t highlightCount = 0;
    QString toolTipText; // the last tool tip shown (empty when hidden)
    int paintCount = 0;  // entropy graph paints, for the tests

public slots:
    void On_GridHistogram_Refresh();
    void On_GridHistogram_currentChanged();
    void on_PaintBoxHistogram_paint(QWidget *box, QPainter *painter);
    void on_PaintBoxEntropy_paint(QWidget *box, QPainter *painter);
    void on_PaintBoxEntropy_hover(QPoint pos);
    void on_PaintBoxEntropy_mousePress(QPoint pos);
    void on_ActionClear_triggered();
    void on_SplitterHistogram_splitterMoved(int pos, int index);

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
    std::vector<EntropyColumn> m_columns;
    const RHistogram *m_columnsRecord = nullptr;
    int m_columnsWidth = -1;
    bool m_applyingPanes = false;
};
