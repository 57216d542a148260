#pragma once
// What the Checksum, Histogram and Compare panels share: a grid of the
// current page's results whose model asks the panel for every cell, the grid
// menu (copy, Export CSV, column formats, Clear, Allow Docking) and the
// header's column menu, the sort the settings keep, the output font, and
// Escape to hide the dock.
#include "widgets/RTableView.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <vector>

class QMenu;
class ROutputGridPanel;
struct ROutputGridState;

// Rows and cells come from the panel; the model holds nothing.
class ROutputGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    ROutputGridModel(ROutputGridPanel *panel, std::vector<const char *> headers);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    ROutputGridPanel *m_panel;
    std::vector<const char *> m_headers;
};

// The focus frame only where the grid selects cells, not rows.
class ROutputGridDelegate : public RTableViewDelegate
{
    Q_OBJECT

public:
    using RTableViewDelegate::RTableViewDelegate;

protected:
    void drawFocus(QPainter *painter, const QStyleOptionViewItem &option,
                   const QRect &rect) const override;
};

class ROutputGridPanel : public QWidget
{
    Q_OBJECT

public:
    void RefreshIfVisible();
    virtual void Refresh() = 0;
    virtual void FocusGrid();
    void UpdateFont();
    void on_ActionExportCSV_triggered();

    // The grid's rows and cells for the model (row count 0 with no page).
    virtual int RowCount() const = 0;
    virtual QString CellText(int row, int column) const = 0;

    RTableView *Grid() const { return m_grid; }

    QAction *ActionAllowDocking;
    QAction *ActionExportCSV;
    QAction *ActionClear;

protected:
    // name: the object and export name; settingsRow: the configuration
    // row of the grid's widths, formats, selection and sort.
    ROutputGridPanel(QWidget *parent, const char *name, const QString &title, int settingsRow);

    ROutputGridState &GridSettings() const;
    QAction *MakeAction(const QString &name, const QString &text, bool checkable);
    // Makes the model and delegate, the context menus and, when sortable,
    // the header's sort, which refreshes and is kept in the settings.
    ROutputGridModel *SetUpGrid(RTableView *grid, std::vector<const char *> headers,
                                RTableViewDelegate *delegate, bool sortable);
    // A column's Hex/Decimal pair in the column menu, stored in
    // formats[formatIndex] (2 hex, 1 decimal).
    void AddFormatColumn(const QString &menuTitle, int formatIndex, QAction *hex, QAction *decimal);
    // Column widths of the settings, and the kept sort when sortable.
    void ApplyGridState();
    // The columns whose widths the settings hold.
    int KeptColumns() const;

    // Hooks of the grid menu: entries above the copy entries, and menus
    // after the column menu.
    virtual void AddLeadingEntries(QMenu *) {}
    virtual void AddTrailingMenus(QMenu *) {}
    virtual void UpdatePanelActions() {}

    void keyPressEvent(QKeyEvent *event) override;
    // Keys other than Escape go on to the dock (else they stop here).
    bool passOtherKeys = false;

private:
    struct FormatColumn
    {
        QString title;
        int formatIndex;
        QAction *hex;
        QAction *decimal;
    };
    void PrepareMenus();
    void UpdateMenuActions();
    void OnGridContextMenu(const QPoint &pos);
    void OnHeaderContextMenu(const QPoint &pos);

    QString m_name;
    int m_settingsRow;
    bool m_sortable = false;
    bool m_keepsWidths = false;
    RTableView *m_grid = nullptr;
    std::vector<FormatColumn> m_formatColumns;
    QMenu *m_gridMenu = nullptr;
    QMenu *m_columnMenu = nullptr;
};
