/*
 * Declares the call stack model, its delegate and the panel. The model holds a pointer to the
 * panel and forwards the row count and text to it, so the panel alone decides which rows exist.
 * The panel keeps the program pointer and reports activations through its two signals.
 */
#pragma once
// The debugger's Call Stack panel: the calls of the paused program,
// innermost first, ending with the main program. Activating a row jumps to
// its line and makes its frame the one the debugger shows.
#include "base/Types.h"
#include "widgets/RTableView.h"

#include <QAbstractTableModel>
#include <QWidget>

class QAction;
class QMenu;
class QVBoxLayout;
class RCompile;
class TFormCallStack;
struct RSingleColumnPanelState;

// Needs its panel for every query; it passes no QObject parent to the base.
class RCallStackTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RCallStackTableModel(TFormCallStack *panel) : panel(panel) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // An empty begin/end pair: the rows live in the program, so a reset only makes views query
    // again.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

    // Not owned here; the panel becomes the model's parent, so the pointer stays valid as long as
    // the model exists.
    TFormCallStack *panel;
};

// Adds nothing to RTableViewDelegate; it gives the grid its own delegate type.
class RCallstacktItemDelegate : public RTableViewDelegate
{
    Q_OBJECT

public:
    using RTableViewDelegate::RTableViewDelegate;
};

class TFormCallStack : public QWidget
{
    Q_OBJECT

public:
    explicit TFormCallStack(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TFormCallStack() override;
    static TFormCallStack *Instance();

    // Replaces the program and resets the table.
    void SetProgram(RCompile *program);
    RCompile *Program() const { return program; }
    void Refresh();
    void RefreshIfVisible();
    void ApplyFont(const QFont &font);
    void UpdateFont(const QFont &font);
    void ReadState(FILE *stream, int version);
    void WriteState(FILE *stream, int version);
    static RSingleColumnPanelState &State();
    // Text for a table row; empty with no program or for a row outside 0 to the stack size.
    QString GetRowText(int row) const;
    // The stack size plus one for the main program, or 1 with no program.
    int RowCount() const;

    QVBoxLayout *verticalLayout = nullptr;
    RTableView *GridCallStack = nullptr;
    RCallStackTableModel *model = nullptr;
    QMenu *contextMenu = nullptr;
    QAction *ActionCopy = nullptr;
    QAction *ActionCopyRow = nullptr;
    QAction *ActionCopyColumn = nullptr;
    QAction *ActionCopyTable = nullptr;
    QAction *ActionExportCSV = nullptr;
    QAction *ActionAllowDocking = nullptr;
    QAction *ActionExportXML = nullptr;

signals:
    // The line is zero-based and fileType is 2 for a template run, 1 otherwise; this panel leaves
    // the last two arguments at 0.
    void onGotoLine(int line, const QString &fileName, int fileType, int warnIfModified = 0,
                    int navigationReason = 0);
    // Sent at the end of every activation, valid row or not.
    void onCallStackActivated();

public slots:
    void on_GridCallStack_customContextMenuRequested(const QPoint &pos);
    void on_GridCallStack_activated(const QModelIndex &index);
    void on_ActionCopy_triggered();
    void on_ActionCopyRow_triggered();
    void on_ActionCopyColumn_triggered();
    void on_ActionCopyTable_triggered();
    void on_ActionExportCSV_triggered() {}
    void on_ActionExportXML_triggered() {}
    void on_ActionAllowDocking_triggered(bool checked);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Null until SetProgram; while null the table shows one blank row and activation jumps
    // nowhere.
    RCompile *program = nullptr;
};
