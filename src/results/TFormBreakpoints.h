/*
 * Declares the breakpoint table model, its delegate and the panel that owns both. The model keeps
 * no rows of its own and reads the current page's list on every query, so the panel refreshes by
 * calling Reset. The panel reports edits through its two signals and receives its actions through
 * slots linked by name.
 */
#pragma once
// The debugger's Breakpoints panel: the breakpoints of the file in the
// current page, one row each. The main window applies the changes the
// panel asks for.
#include "base/Types.h"
#include "widgets/RTableView.h"

#include <QAbstractTableModel>
#include <QWidget>

class QAction;
class QMenu;
class QVBoxLayout;
class RBreakpointList;
class TFormBreakpoints;
struct RSingleColumnPanelState;

// Serves the current page's breakpoints, taking rows from TFormBreakpoints::CurrentList at query
// time.
class RBreakpointTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // An empty begin/end pair: nothing is stored, so a reset only makes attached views query
    // again.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
};

// Adds nothing to RTableViewDelegate; it gives the grid its own delegate type.
class RBreakpointItemDelegate : public RTableViewDelegate
{
    Q_OBJECT

public:
    using RTableViewDelegate::RTableViewDelegate;
};

class TFormBreakpoints : public QWidget
{
    Q_OBJECT

public:
    explicit TFormBreakpoints(QWidget *parent = nullptr,
                              Qt::WindowFlags flags = Qt::WindowFlags());
    ~TFormBreakpoints() override;
    // The panel built last, or null once that panel is destroyed.
    static TFormBreakpoints *Instance();
    // The breakpoint list of the current page, or null.
    static RBreakpointList *CurrentList();

    void Refresh();
    void RefreshIfVisible();
    void ApplyFont(const QFont &font);
    void UpdateFont(const QFont &font);
    void ReadState(FILE *stream, int version);
    void WriteState(FILE *stream, int version);
    // Static, so every panel of this type shares one width and docking flag.
    static RSingleColumnPanelState &State();

    QVBoxLayout *verticalLayout = nullptr;
    RTableView *GridBreakpoints = nullptr;
    RBreakpointTableModel *model = nullptr;
    QMenu *contextMenu = nullptr;
    QAction *ActionAddBreakpoint = nullptr;
    QAction *ActionRemoveBreakpoint = nullptr;
    QAction *ActionCopy = nullptr;
    QAction *ActionCopyRow = nullptr;
    QAction *ActionCopyColumn = nullptr;
    QAction *ActionCopyTable = nullptr;
    QAction *ActionExportCSV = nullptr;
    QAction *ActionClear = nullptr;
    QAction *ActionAllowDocking = nullptr;
    QAction *ActionExportXML = nullptr;

signals:
    // Sent after the list is changed in place by removing a breakpoint or clearing them all.
    void onBreakpointsModified();
    // Asks for a toggle at a zero-based line; the Add dialog sends add as 1.
    void onBreakpointToggle(Rint64 line, int add);

public slots:
    // Slots follow the on_<objectName>_<signal> pattern and are linked by connectSlotsByName, so
    // renaming an object or a slot breaks the link.
    void on_GridBreakpoints_customContextMenuRequested(const QPoint &pos);
    void on_GridBreakpoints_activated(const QModelIndex &index);
    void on_ActionAddBreakpoint_triggered();
    void on_ActionRemoveBreakpoint_triggered();
    void on_ActionClear_triggered();
    void on_ActionCopy_triggered();
    void on_ActionCopyRow_triggered();
    void on_ActionCopyColumn_triggered();
    void on_ActionCopyTable_triggered();
    void on_ActionExportCSV_triggered() {}
    void on_ActionExportXML_triggered() {}
    void on_ActionAllowDocking_triggered(bool checked);

protected:
    // Refreshes the table each time the panel is shown.
    void showEvent(QShowEvent *event) override;

private:
    void UpdateMenu();
};
