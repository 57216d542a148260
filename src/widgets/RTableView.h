#pragma once
// The table under every result panel: a fixed look, copy actions that put
// cells, rows, columns or the whole table on the clipboard as tab-separated
// text, selection by rows or cells and a wheel that may move the current
// cell (both settings owned by the panel), a hover-row highlight, keys for
// check boxes and for opening and closing groups, and signals that let a
// panel take over Tab and mouse presses. Beside it: free functions on any
// item view for range text, the clipboard and CSV export.
#include <QItemDelegate>
#include <QTableView>
#include <QTableWidget>

class QAction;
class QMenu;

class RTableView : public QTableView
{
    Q_OBJECT

public:
    explicit RTableView(QWidget *parent = nullptr);

    // Font height + 4; called again by owners after a font change.
    void UpdateRowHeight();
    // The panel's select-by (0 rows, 1 cells) and wheel-selects fields; the
    // view never frees them. Unbound counts as rows and a scrolling wheel.
    void SetSelectionSettings(int *selectBy, int *wheelSelects);
    void UpdateSelectByActions();
    // Adds a "Select &by" submenu, owned by into, and returns it.
    QMenu *AddSelectByMenu(QMenu *into);
    void AddCopyMenu(QMenu *menu);
    void UpdateCopyActions();
    // The grid shows when asked and the panel did not turn grids off.
    void SetShowGrid(bool show);
    // The theme's list colours for the cells and its header colours for
    // the header sections; the headers repaint even when only the style's
    // theme changed.
    void ApplyThemeColors(const QPalette &list, const QColor &headerBack, const QColor &headerText);
    void SetHoverRow(int row);
    void ScrollRowIntoView(int row);
    bool SelectsByCells() const { return selectBy && *selectBy == 1; }
    virtual int ExportXML(const QString &fileName);

    // Set by the owning panel after construction.
    int32_t reportTabPress = 0;
    int32_t reportMouseDown = 0;
    int32_t wheelRemainderX = 0;
    int32_t wheelRemainderY = 0;
    int *selectBy = nullptr;
    int *wheelSelects = nullptr;
    int32_t checkColumn = 1;
    int32_t gridOption = 1;
    int32_t noGrid = 0;
    int32_t arrowToggle = 0;
    int32_t hoverRow = -1;

    QAction *ActionSelectByCells;
    QAction *ActionSelectByRows;
    QAction *ActionMouseWheelSelects;
    QAction *ActionCopy;
    QAction *ActionCopyRow;
    QAction *ActionCopyColumn;
    QAction *ActionCopyTable;
    QAction *ActionCopyCol[7];

signals:
    void OnTabPress(int backwards);
    void OnMouseDown(QPoint pos);
    void OnFocusIn(Qt::FocusReason reason);
    void OnToggleOpen(int open);

public slots:
    void on_ActionSelectByCells_triggered(bool checked);
    void on_ActionSelectByRows_triggered(bool checked);
    void on_ActionMouseWheelSelects_triggered(bool checked);
    void on_ActionCopy_triggered(bool checked);
    void on_ActionCopyRow_triggered(bool checked);
    void on_ActionCopyColumn_triggered(bool checked);
    void on_ActionCopyTable_triggered(bool checked);
    void on_ActionCopyCol1_triggered(bool checked);
    void on_ActionCopyCol2_triggered(bool checked);
    void on_ActionCopyCol3_triggered(bool checked);
    void on_ActionCopyCol4_triggered(bool checked);
    void on_ActionCopyCol5_triggered(bool checked);
    void on_ActionCopyCol6_triggered(bool checked);
    void on_ActionCopyCol7_triggered(bool checked);

protected:
    bool event(QEvent *event) override;
    // Whether a key press is one of the copy action's keys.
    bool IsCopyKey(const QKeyEvent *event) const;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void CopyColumnCell(int column);
    void UpdateRowStrip(int row);
    bool HoverEnabled() const;
    void TrackHover(const QPoint &viewportPos);
};

// Paints a cell as the plain item delegate does, with the view's hover row
// as background.
class RTableViewDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    // Owned by its view, so panels that only hand it to setItemDelegate do
    // not leak it.
    explicit RTableViewDelegate(RTableView *view) : QItemDelegate(view), view(view) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    RTableView *view;
};

class RTableWidget : public QTableWidget
{
    Q_OBJECT

public:
    explicit RTableWidget(QWidget *parent = nullptr);
};

// The role a cell's text for export is kept under, and the flag role that
// marks text carrying the find results' run markers.
constexpr int ExportTextRole = Qt::UserRole + 100;
constexpr int MarkupFlagRole = Qt::UserRole;

// Text of a rectangle of cells: separator between cells; a cell holding the
// separator is quoted; every row ends in CR LF unless there is only one.
QString GetTableRangeText(const QAbstractItemView *view, int startRow, int startColumn,
                          int rowCount, int columnCount, QChar separator, bool withProgress,
                          bool preferExportRole);
// False, and the clipboard untouched, when the text is empty.
bool CopyTableRangeToClipboard(QAbstractItemView *view, int startRow, int startColumn,
                               int rowCount, int columnCount);
bool CopyTableCell(QAbstractItemView *view);
bool CopyTableRow(QAbstractItemView *view);
bool CopyTableColumn(QAbstractItemView *view);
bool CopyTableAll(QAbstractItemView *view);
// The text in double quotes, its double quotes doubled.
QString QuoteCsvField(const QString &text);
// The whole model as CSV (RFC 4180 quoting), written beside the target and
// renamed into place. False with a message when there is nothing to export
// or the file cannot be written, and false when cancelled (the target then
// stays as it was).
bool ExportTableCSV(const QAbstractItemView *view, const QString &fileName);
void PopupMenuAtHeader(QTableView *view, QMenu *menu, const QPoint &pos);
void FocusTableView(QAbstractItemView *view);
void EnsureTableRowsVisible(QTableView *view, int first, int count);
void StretchLastTableColumn(QTableView *view);
