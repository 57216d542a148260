#pragma once
// The Compare panel: an overview of both documents as bands, the two file
// names, and the table of the current page's comparison records, with
// next/previous difference, merging in either direction, export and Clear.
// Records are read as copies under the comparison's lock, since edits
// (the interpreter's too) change the list.
#include "widgets/RTableView.h"

#include <QAbstractTableModel>
#include <QWidget>

class QLabel;
class QMenu;
class QSplitter;
class QToolButton;
class RCompare;
class RPaintBox;
class TFormEdit;
struct RCompareRecord;
struct ROutputGridState;

class RCompareTableModel : public QAbstractTableModel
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

class RCompareItemDelegate : public RTableViewDelegate
{
    Q_OBJECT

public:
    using RTableViewDelegate::RTableViewDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void drawFocus(QPainter *painter, const QStyleOptionViewItem &option,
                   const QRect &rect) const override;
};

class TFormOutputCompare : public QWidget
{
    Q_OBJECT

public:
    explicit TFormOutputCompare(QWidget *parent = nullptr);

    static TFormOutputCompare *Get();
    // Configuration row 32.
    static ROutputGridState &Settings();
    // The current page's comparison, or null.
    static RCompare *CurrentCompare();

    void FocusGrid();
    void SelectDifference(int direction);
    void MergeDifference(int direction);
    void SyncToCursor(Rint64 position);
    void SelectRowAt(Rint64 position, int side);
    void SaveGridState();
    void RestoreGridState();
    void ApplySettings();
    void UpdateFont();
    void ApplyTheme();
    // Row to record index (inverse 0) or back (inverse 1), by the sort.
    int GetCompareIndex(int row, int inverse) const;
    QString GetCellText(int row, int column) const;
    // The record shown in a row, copied under the comparison's lock.
    bool RowRecord(int row, RCompareRecord *out) const;

    QSplitter *SplitterCompare;
    RPaintBox *PaintBoxCompare;
    QLabel *LabelCompareCount;
    QToolButton *ButtonNext;
    QToolButton *ButtonPrevious;
    QToolButton *ButtonMergeLeft;
    QToolButton *ButtonMergeRight;
    RPaintBox *PaintBoxCompareTitle;
    RTableView *GridCompare;
    RCompareTableModel *Model;
    QAction *ActionAllowDocking;
    QAction *ActionExportCSV;
    QAction *ActionClear;
    QAction *ActionFormatHex[4];
    QAction *ActionFormatDecimal[4];

public slots:
    void RefreshIfVisible();
    void On_GridCompare_Refresh();
    void on_ActionClear_triggered();
    void on_ActionExportCSV_triggered();
    void on_PaintBoxCompare_paint(QWidget *box, QPainter *painter);
    void on_PaintBoxCompareTitle_paint(QWidget *box, QPainter *painter);
    void on_GridCompare_customContextMenuRequested(const QPoint &pos);
    void On_Header_customContextMenuRequested(const QPoint &pos);
    void On_CurrentChanged();
    void On_Activated(const QModelIndex &index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BindWindowActions();
    void SelectRecordInPages(const RCompareRecord &record);
    void PrepareMenus();
    void UpdateMenuActions();
    int m_updating = 0;
    QMenu *m_gridMenu = nullptr;
    QMenu *m_columnMenu = nullptr;
};
