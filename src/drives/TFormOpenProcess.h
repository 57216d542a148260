#pragma once
// The Open Process dialog: picks a running process and which of its memory
// becomes the document, with a map marking what will be opened.
#include "base/Types.h"

#include <QDialog>
#include <QItemDelegate>
#include <QTreeWidgetItem>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPainter;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTreeWidget;
class RFrame;
class RGroupBox;
class RList;
class RPaintBox;
class RProcess;
struct ROpenProcessState;

// A row of the process list: the ID column sorts by number.
class QProcessWidgetItem : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem &other) const override;
};

// Paints the heap list; the Flags column gets a square in the access colour.
class RProcessOpenItemDelegate : public QItemDelegate
{
public:
    using QItemDelegate::QItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text) const override;

private:
    mutable QModelIndex m_index;
};

class TFormOpenProcess : public QDialog
{
    Q_OBJECT

public:
    TFormOpenProcess(QWidget *parent, Qt::WindowFlags flags);
    ~TFormOpenProcess() override;

    // 0 when a process was listed, -1 when none.
    int FillProcessList();
    // Checks the options and builds the result process; accepts on success.
    void OpenSelected();
    // After an accepted run: the process to open; the caller takes it over.
    RProcess *TakeResultProcess();
    // Captures sizes, widths, sort and the options group into the stored block.
    void CaptureState();

    static ROpenProcessState &State();

    QAction *ActionHelp = nullptr;
    RFrame *Frame = nullptr;
    QTreeWidget *TreeProcesses = nullptr;
    QLabel *LabelProcess = nullptr;
    QTabBar *Tabs = nullptr;
    QStackedWidget *Stack = nullptr;
    QTreeWidget *TreeHeaps = nullptr;
    QTreeWidget *TreeModules = nullptr;
    RGroupBox *GroupOptions = nullptr;
    QCheckBox *CheckWriteableBytes = nullptr;
    QCheckBox *CheckReadOnly = nullptr;
    QCheckBox *CheckCustomRange = nullptr;
    QCheckBox *CheckSelectedHeaps = nullptr;
    QLabel *LabelStart = nullptr;
    QComboBox *ComboStart = nullptr;
    QLabel *LabelSize = nullptr;
    QComboBox *ComboSize = nullptr;
    RPaintBox *PaintBox = nullptr;
    QDialogButtonBox *ButtonBox = nullptr;

    Rint64 RangeStart() const { return m_rangeStart; }
    Rint64 RangeSize() const { return m_rangeSize; }

private slots:
    void on_ButtonBox_clicked(QAbstractButton *button);
    void on_ActionHelp_triggered();
    void on_TreeProcesses_currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void on_TreeProcesses_itemActivated(QTreeWidgetItem *item, int column);
    void on_Tabs_currentChanged(int index);
    void on_ComboStart_editTextChanged(const QString &text);
    void on_ComboSize_editTextChanged(const QString &text);
    void on_CheckCustomRange_clicked();
    void on_CheckSelectedHeaps_clicked();
    void on_CheckWriteableBytes_clicked();
    void on_TreeHeaps_itemSelectionChanged();
    void on_TreeModules_itemSelectionChanged();
    void on_PaintBox_paint(QWidget *box, QPainter *painter);

private:
    void SelectProcess(int listIndex);
    void FillHeapList();
    void FillModuleList();
    void UpdateOptionStates();
    void ParseCustomRange();
    int CheckOptions();
    QTreeWidgetItem *FindProcessItem(int id, const QString &name) const;
    bool IsHeapSelected(int heap) const;
    void DrawProcessBar(QPainter &painter, int left, int top, int right, int bottom, int flags,
                        bool selected) const;

    RList *m_processes = nullptr;
    RProcess *m_current = nullptr;
    RProcess *m_result = nullptr;
    Rint64 m_rangeStart = 0;
    Rint64 m_rangeSize = 0;
    QPushButton *m_open = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_help = nullptr;
};

// "Process: " + name + " (" + id + ")": the title and name of the document.
QString GetProcessTitle(const RProcess *process);

