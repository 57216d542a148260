#pragma once
// The grid that shows the variables of a template or script run as a tree
// drawn in a table: one row per visible variable, element or member,
// indented by depth, with its value, start, size, type, colours and
// comment. The view never owns the results; its host binds them.
#include "page/RResultsGrid.h"

#include "base/containers/RList.h"
#include "base/threads/RProgress.h"
#include "config/RStateBlocks.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include <QAbstractTableModel>
#include <QColor>
#include <QItemDelegate>

class QAction;
class QMenu;
class RFile;
class RList;
class RTemplateView;
class RThreadFind;
class RToolButton;

class RTemplateTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit RTemplateTableModel(RTemplateView *view) : view(view) {}
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

    RTemplateView *view;
    mutable int64_t dataCalls = 0; // for the paint benchmark
};

class RTemplateItemDelegate : public RTableViewDelegate
{
    Q_OBJECT

public:
    explicit RTemplateItemDelegate(RTemplateView *view);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // The colour swatch of a colour value; returns the x where the text goes.
    int PaintColorSwatch(QPainter *painter, const QRect &rect, QString &text) const;
    void PaintCellText(QPainter *painter, const QStyleOptionViewItem &option,
                       const QModelIndex &index, QRect rect, const QString &text) const;

    RTemplateView *templateView;
};

class RTemplateView : public RResultsGrid
{
    Q_OBJECT

public:
    explicit RTemplateView(QWidget *parent = nullptr);
    ~RTemplateView() override;

    // Makes pages create this view for their results area.
    static void InstallAsPageGrid();

    void SetSource(TFormEdit *page, RCompile *results, int rowSet) override;
    void Refresh() override;
    void SetColumnState(int count, int32_t *widths, int32_t *formats, int32_t *startMode,
                        int32_t *selectBy, int32_t *wheelSelects, int32_t *showLocals) override;
    void ApplySettingsFrom(int rebuild, RResultsGrid *source) override;
    void ApplyColumnWidths(int count);
    void ApplyHiddenColumns();
    void SetColumnVisible(int column, bool shown);
    bool IsColumnShown(int column) const;
    QMenu *GetDisplayFormatMenu();
    void UpdateFormatActions();

    RList *GetRows() const;
    int GetRowCount() const;
    int GetColumnCount() const;
    int ListCount() const;
    QString GetCellText(int column, int row);
    bool SetCellText(int column, int row, const QString &text);
    bool IsCellEditable(int column, int row) const;
    int GetEditKind(int column, int row) const;
    bool IsLocalRow(int row) const;
    // how: -1 toggle, 0 collapse, 1 expand.
    void ToggleRow(int row, int how, int column);
    void StoreScrollState() override;
    void RestoreScrollState() override;
    void SetInspectorMode(int on);

    static void ParseColorText(const QString &text, QColor &color, bool &hadAlpha, QString &rest);
    static int ParseCheckValue(const QString &text);
    // The editor of a cell: a colour dialog for colour values, a line edit
    // (with a date or time mask where the value is one) otherwise; null
    // for rows past the list.
    QWidget *CreateCellEditor(QWidget *parent, int column, int row);
    // The input mask of a date or time value of the base type; empty for
    // every other type.
    static QString ValueInputMask(int baseType);
    // The value editor of a cell: a frameless line edit in the theme's edit
    // colours, with the input mask when there is one.
    static QWidget *CreateValueLineEdit(QWidget *parent, const QString &mask);
    // The drop-down button over the current value cell of an enum row.
    void UpdateSpeedButton();
    // Repaints the page when reading the results made new coloured
    // variables (members of a struct opened on demand).
    void FlushPageRepaint();
    // The page's results and the Variables panel show rows of the same
    // variables: after a structure opened on demand took the size its body
    // read, both show it.
    void RefreshOtherResultsViews();

    TFormEdit *Page() const { return page; }
    RTemplateTableModel *TableModel() const { return tableModel; }
    RCompile *Results() const { return results; }

    RFile *document = nullptr;
    int applyingEdit = 0;
    int bookmarkMode = 0;
    int watchMode = 0;
    int inspectorMode = 0;
    int inspectorStale = 0;
    int navigating = 0;
    int onLastRow = 0;
    int watchNamesEditable = 1;
    int refreshPosted = 0;
    int speedButtonShown = 0;
    RToolButton *speedButton = nullptr;
    // Check states the enum list was opened with (flags rows).
    QStringList speedListChecks;
    int32_t *columnWidths = nullptr;
    int32_t *columnFormats = nullptr;
    int32_t *startAddressMode = nullptr;
    int32_t *showLocals = nullptr;
    QMenu *formatMenu = nullptr;
    QList<QAction *> formatActions; // every action of the format menu

signals:
    void OnTemplateVariableNameChanged(int row, QString name);
    void OnDeleteRow(int row);

public slots:
    void On_CurrentChanged(const QModelIndex &current, const QModelIndex &previous);
    void On_Activated(const QModelIndex &index);
    void On_Clicked(const QModelIndex &index);
    void On_SectionResized(int section, int oldSize, int newSize);
    void On_Refresh();
    void On_Header_customContextMenuRequested(const QPoint &pos);
    void On_FormatAction_triggered(bool checked);
    void On_SliderMoved(int value);
    void On_SpeedButton_Clicked(bool);
    void On_SpeedButton_Clicked();
    void On_FloatingListSelected(const QString &text, int index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void InstallTemplateModel();
    void CreateFormatActions();
    int Format(int column) const;
    int ParentRow(int row) const;
    bool HoldRunWhile(const std::function<void()> &handle);
    void MousePress(QMouseEvent *event);
    void KeyPress(QKeyEvent *event);

    RTemplateTableModel *tableModel = nullptr;

public:
    // ---- Context menu and commands
    // What the commands need of the main window; installed by the window.
    struct CommandHooks
    {
        bool (*isRunning)() = nullptr;
        TFormEdit *(*findPageByScriptResults)(RCompile *results) = nullptr;
    };
    static void InstallCommandHooks(const CommandHooks &hooks);

    void AddContextMenuActions(QMenu *menu) override;
    QMenu *GetGotoMenu();
    // Retitles, shows and hides the actions for the current row; whether
    // the Goto actions apply.
    bool UpdateActions() override;
    bool UpdateGotoActions();
    // sector 0: the value is an address, 1: a sector number.
    int GotoValueAddress(int sector);
    // The page the Goto actions move on: the page whose rows are shown.
    virtual TFormEdit *GotoPage() const { return page; }
    // kind 0: the variable's declaration, 1: its type's.
    int GotoDefinition(int kind);
    void ExpandAllChildren(int row, int column);
    void ExpandAllNodes();
    void ClearResults();
    void RebuildRows();
    int GetShowLocalVariables() const;
    void SetShowLocalVariables(int on);
    bool IsShowLocalsAvailable() const;
    // An action of the view by object name (the export actions may come
    // from elsewhere), made with text when missing.
    QAction *CommandAction(const char *name, const QString &text);

    Rint64 gotoValue = 0;
    QMenu *gotoMenu = nullptr;
    QAction *ActionExpandAllChildren = nullptr;
    QAction *ActionExpandAllNodes = nullptr;
    QAction *ActionClear = nullptr;
    QAction *ActionShowLocalVariables = nullptr;
    QAction *ActionGotoAddress = nullptr;
    QAction *ActionGotoSector = nullptr;
    QAction *ActionGotoDefinition = nullptr;
    QAction *ActionGotoTypeDefinition = nullptr;
    QAction *ActionExportCSV = nullptr;
    QAction *ActionExportXML = nullptr;
    // Results that a run may be filling paint only while the run holds
    // still; a paint that cannot wait for it comes again shortly.
    int paintRetryPosted = 0;

public slots:
    void on_ActionGotoDefinition_triggered();
    void on_ActionGotoTypeDefinition_triggered();
    void on_ActionGotoAddress_triggered();
    void on_ActionGotoSector_triggered();
    void on_ActionExpandAllChildren_triggered();
    void on_ActionExpandAllNodes_triggered();
    void on_ActionClear_triggered();
    void on_ActionShowLocalVariables_triggered(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void CreateCommandActions();
    // Rows are built on first need with the view's own settings; a run in
    // progress builds them only while it holds still (the results timer).
    RList *RowsIfReady() const;

public:
    // ---- end of context menu and commands

    // ---- Find in results and variable location
    // Finds a row whose name (15), value (16) or comment (17) holds text,
    // on the find worker; opens nodes only in its own copy of the rows and
    // stores the found row's path in the bound page. Find all: the number
    // of matching rows; else 0 found, 100 found after wrapping, -91 only the
    // start row matches, -90 cancelled, -1 not found.
    int FindInResults(int matchType, const QString &text, const RFindSettingsData &options,
                      int direction, int currentRowCounts, int findAll);
    // A variables job of the find thread (mode 15 to 17) on view; -1 without
    // a view or an engine.
    static int RunFindJob(RTemplateView *view, RThreadFind *thread, int mode);
    // Selects the innermost variable covering position: 0, or -1 with a
    // status warning.
    int SelectVariableAtPosition(Rint64 position, int focus);
    int SelectRow(int row, Rint64 position, int focus, int allowLocal);
    // Cancels a search running on this view and waits for its end.
    void StopFindInResults();

public slots:
    void ParseMatchString(int matchType, const QString &text, QString &name, QString &value);
    bool MatchString(RList *rows, int row, int matchType, const QString &name,
                     const QString &value, const RFindSettingsData &options, int &fullMatch);
    bool MatchString(RList *rows, int row, int matchType, const QString &pattern,
                     const RFindSettingsData &options, int &fullMatches);
    bool CheckOpenHierarchy(RList *rows, int row, int &index, int &startRow,
                            RProgress *progress);
    int StoreFoundNode(RList *rows, int row, int fullMatch);
    int HighlightFoundNode(TFormEdit *page, int incremental);
    int HighlightNode(RList *path, int autoOpen);

public:
    // The current row as the find worker reads it (kept by the GUI thread).
    std::atomic<int> findCurrentRow{-1};
    // The found path when no page is bound (script results in a panel).
    std::unique_ptr<RList> ownFoundNode;
    int ownFoundFullMatch = 0;

private:
    // Stops a search of this view and returns holding the results lock
    // with none running, so the bound results may change.
    std::unique_lock<std::recursive_mutex> StopFindAndLock();
    QString FindCellText(RList *rows, int column, int row);
    void SelectFoundRow(int row, int focus);
    std::mutex findMutex;
    std::condition_variable findEnded;
    int findRunning = 0;          // under findMutex
    RProgress *findProgress = nullptr; // under findMutex
    std::atomic<int> findStop{0};

public:
    // ---- end of find in results

    // ---- XML export and CSV import
    // The rows as the "template_results" XML document, written beside the
    // target and renamed into place; 1 when written, 0 otherwise (reported).
    int ExportXML(const QString &fileName) override;
    // Bookmarks of a CSV file into the current page: 0 when the file was
    // read to its end or cancelled, -1 without a page, an unreadable file or
    // an unknown header.
    virtual int ImportCSV(const QString &fileName);
    // The type of an imported bookmark: the page's bookmark types first,
    // then its template's; "" is char; -1 when unknown.
    int FindImportType(TFormEdit *page, const QString &name);
    // What the export commands call to ask for the file and write it (the
    // main window's exports); null leaves the commands doing nothing.
    using ExportCommand = int (*)(const QString &baseName, RTemplateView *view, bool xml);
    static void InstallExportCommand(ExportCommand command);

public slots:
    void on_ActionExportXML_triggered();
    void on_ActionExportCSV_triggered();

public:
    // ---- end of XML export and CSV import

};
