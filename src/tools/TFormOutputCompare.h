#pragma once
// The Compare panel: an overview of both documents as bands, the two file
// names, and the table of the current page's comparison records, with
// next/previous difference, merging in either direction, export and Clear.
// Records are read as copies under the comparison's lock, since edits
// (the interpreter's too) change the list.
#include "tools/ROutputGridPanel.h"

class QLabel;
class QSplitter;
class QToolButton;
class RCompare;
class RPaintBox;
class TFormEdit;
struct RCompareRecord;

// The result column leads with a square of the record's colour.
class RCompareItemDelegate : public ROutputGridDelegate
{
    Q_OBJECT

public:
    using ROutputGridDelegate::ROutputGridDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};

class TFormOutputCompare : public ROutputGridPanel
{
    Q_OBJECT

public:
    explicit TFormOutputCompare(QWidget *parent = nullptr);

    static TFormOutputCompare *Get();
    // Configuration row 32.
    static ROutputGridState &Settings();
    // The current page's comparison, or null.
    static RCompare *CurrentCompare();

    void Refresh() override { On_GridCompare_Refresh(); }
    void FocusGrid() override;
    void SelectDifference(int direction);
    void MergeDifference(int direction);
    void SyncToCursor(Rint64 position);
    void SelectRowAt(Rint64 position, int side);
    void SaveGridState();
    void RestoreGridState();
    void ApplySettings();
    void ApplyTheme();
    // Row to record index (inverse 0) or back (inverse 1), by the sort.
    int GetCompareIndex(int row, int inverse) const;
    QString GetCellText(int row, int column) const;
    int RowCount() const override;
    QString CellText(int row, int column) const override { return GetCellText(row, column); }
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
    ROutputGridModel *Model;
    QAction *ActionFormatHex[4];
    QAction *ActionFormatDecimal[4];

public slots:
    void On_GridCompare_Refresh();
    void on_ActionClear_triggered();
    void on_PaintBoxCompare_paint(QWidget *box, QPainter *painter);
    void on_PaintBoxCompareTitle_paint(QWidget *box, QPainter *painter);
    void On_CurrentChanged();
    void On_Activated(const QModelIndex &index);

protected:
    void showEvent(QShowEvent *event) override;
    void AddLeadingEntries(QMenu *gridMenu) override;

private:
    void BindWindowActions();
    void SelectRecordInPages(const RCompareRecord &record);
    int m_updating = 0;
};
