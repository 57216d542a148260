#pragma once
// What the Find Results and Find in Files panels share: the splitter with
// the overview strip and hit count beside the grid, file rows that open and
// close, the context and display-format menus, export, import, the display
// settings (kept in the panel's configuration record) and Escape.
#include "find/RFindTableModel.h"

#include <QWidget>
#include <cstdio>

class QAction;
class QLabel;
class QMenu;
class QPainter;
class QSplitter;
class RFindItemDelegate;
class RPaintBox;
class RTableView;
class TFormEdit;
struct ROutputGridState;

class RFindOutputPanel : public QWidget, public RFindResultsSource
{
    Q_OBJECT

public:
    // kind 1: Find Results (configuration row 30), 2: Find in Files (31).
    RFindOutputPanel(int kind, QWidget *parent);
    ~RFindOutputPanel() override;

    int Kind() const { return m_kind; }
    const ROutputGridState &GridSettings() const override { return State(); }
    // Nothing while the panel is being built or taken down.
    RFindRanges *ShownResults() const override { return nullptr; }
    // The panel's record; the built-in block of its configuration row.
    ROutputGridState &State() const;

    // ---- called by the window and the find bar
    void Refresh();
    void RefreshResults();
    void RefreshIfVisible();
    void FocusGrid();
    void ApplyLayout();
    void ApplyFont();
    void ApplyThemeColors();
    void ReadState(FILE *stream, int version);
    void WriteState(FILE *stream, int version);
    void ToggleFile(int row);
    void SetAllExpanded(int expanded);
    void BuildContextMenu();
    void UpdateContextMenu();
    // The address format in use now, and the column of the Size cells.
    int ApplicableAddressFormat() const;
    int SizeColumn() const { return m_kind == 2 ? 2 : 1; }

    QSplitter *Splitter;
    RPaintBox *PaintBox;
    QLabel *Label;
    RTableView *Grid;
    RFindTableModelBase *Model;
    RFindItemDelegate *Delegate;
    QMenu *ContextMenu = nullptr;
    QMenu *DisplayFormatMenu = nullptr;
    int32_t Updating = 0;

    QAction *ActionAllowDocking;
    QAction *ActionExportCSV;
    QAction *ActionImport;
    QAction *ActionClear;
    QAction *ActionExpandAll;
    QAction *ActionShrinkAll;
    QAction *ActionDisplayFormatSizeHex;
    QAction *ActionDisplayFormatSizeDecimal;
    QAction *ActionShowSizeColumn;
    // In menu order: Hex, Decimal, Both, Octal, Line Number, Sector Hex,
    // Sector Decimal, Short Hex, Short Decimal.
    QAction *AddressActions[9];

    // ---- slots of the grid, strip, splitter and actions
    void OnGridCurrentChanged(const QModelIndex &current);
    void OnGridFocusIn(Qt::FocusReason reason);
    void OnGridMouseDown(QPoint pos);
    void OnGridToggleOpen(int open);
    void OnHeaderContextMenu(const QPoint &pos);
    void OnGridContextMenu(const QPoint &pos);
    void OnPaintBox(QWidget *box, QPainter *painter);
    void OnSplitterMoved(int pos, int index);
    void OnAllowDocking(bool checked);
    void OnExportCSV();
    void OnImport();
    void OnSizeFormat(int format);
    void OnShowSizeColumn(bool checked);
    void OnAddressFormat(int code);

    // The code of each address action.
    static const int kAddressCodes[9];

protected:
    // The page a hit row of the current set selects in, and whether that
    // selection is allowed now.
    virtual void SelectRowInPage(int row) = 0;
    virtual void ActivateRow(int row) = 0;
    virtual QString PanelTitle() const = 0;
    virtual void AddKindActions(QMenu *menu) = 0;
    virtual void UpdateKindActions() = 0;
    virtual QString ExportName() const = 0;
    virtual void ImportFile(const QString &path) = 0;
    // Selects S, L in the page and moves the caret to S.
    static void SelectHitInPage(TFormEdit *page, Rint64 start, Rint64 size);
    // Makes the cell current with Updating set.
    void SetCurrentQuietly(int row, int column);

    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_kind;
    bool m_layoutApplied = false;
};
