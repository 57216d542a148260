#pragma once
// The Checksum panel: the current page's checksum results as a grid of
// algorithm and checksum or digest, with the precision of the additive
// sums, hex or decimal display, CSV export and Clear. It keeps no results:
// every cell is read from the current page's context.
#include "widgets/RTableView.h"

#include <QAbstractTableModel>
#include <QWidget>

class QMenu;
class TFormEdit;
struct ROutputGridState;

class RChecksumTableModel : public QAbstractTableModel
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

class RChecksumItemDelegate : public RTableViewDelegate
{
    Q_OBJECT

public:
    using RTableViewDelegate::RTableViewDelegate;

protected:
    void drawFocus(QPainter *painter, const QStyleOptionViewItem &option,
                   const QRect &rect) const override;
};

class TFormOutputChecksum : public QWidget
{
    Q_OBJECT

public:
    explicit TFormOutputChecksum(QWidget *parent = nullptr);

    static TFormOutputChecksum *Get();
    // Configuration row 34.
    static ROutputGridState &Settings();

    void Refresh();
    void FocusGrid();
    void ApplyColumnWidths();
    void UpdateFont();
    QString ResultText(int column, int row) const;

    RTableView *GridChecksum;
    RChecksumTableModel *Model;
    QAction *ActionAllowDocking;
    QAction *ActionExportCSV;
    QAction *ActionClear;
    QAction *ActionDisplayFormatHex;
    QAction *ActionDisplayFormatDecimal;
    QAction *ActionChecksumPrecision[4]; // 8, 16, 32, 64 bits

public slots:
    void RefreshIfVisible();
    void On_GridChecksum_Refresh() { Refresh(); }
    void on_ActionClear_triggered();
    void on_ActionExportCSV_triggered();
    void SetPrecision(int precision);
    void SetDisplayFormat(int format);
    void on_GridChecksum_customContextMenuRequested(const QPoint &pos);
    void On_Header_customContextMenuRequested(const QPoint &pos);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void PrepareMenus();
    void UpdateMenuActions();
    QMenu *m_gridMenu = nullptr;
    QMenu *m_columnMenu = nullptr;
};
