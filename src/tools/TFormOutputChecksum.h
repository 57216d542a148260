#pragma once
// The Checksum panel: the current page's checksum results as a grid of
// algorithm and checksum or digest, with the precision of the additive
// sums, hex or decimal display, CSV export and Clear. It keeps no results:
// every cell is read from the current page's context.
#include "tools/ROutputGridPanel.h"

class TFormEdit;

class TFormOutputChecksum : public ROutputGridPanel
{
    Q_OBJECT

public:
    explicit TFormOutputChecksum(QWidget *parent = nullptr);

    static TFormOutputChecksum *Get();
    // Configuration row 34.
    static ROutputGridState &Settings();

    void Refresh() override;
    void ApplyColumnWidths();
    QString ResultText(int column, int row) const;
    int RowCount() const override;
    QString CellText(int row, int column) const override { return ResultText(column, row); }

    RTableView *GridChecksum;
    ROutputGridModel *Model;
    QAction *ActionDisplayFormatHex;
    QAction *ActionDisplayFormatDecimal;
    QAction *ActionChecksumPrecision[4]; // 8, 16, 32, 64 bits

public slots:
    void On_GridChecksum_Refresh() { Refresh(); }
    void on_ActionClear_triggered();
    void SetPrecision(int precision);

protected:
    void AddTrailingMenus(QMenu *gridMenu) override;
    void UpdatePanelActions() override;
};
