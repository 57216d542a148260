#pragma once
// The grid that shows the variables of a template or script run as a tree
// drawn in a table: one row per visible variable, element or member,
// indented by depth, with its value, start, size, type, colours and
// comment. The view never owns the results; its host binds them.
#include "page/RResultsGrid.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QItemDelegate>

class QAction;
class QMenu;
class RFile;
class RList;
class RTemplateView;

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
    void StoreScrollState();
    void RestoreScrollState();
    void SetInspectorMode(int on);

    static void ParseColorText(const QString &text, QColor &color, bool &hadAlpha, QString &rest);
    static int ParseCheckValue(const QString &text);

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

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void InstallTemplateModel();
    void CreateFormatActions();
    int Format(int column) const;
    int ParentRow(int row) const;
    void FlushPageRepaint();

    RTemplateTableModel *tableModel = nullptr;

public:
    // ---- Context menu and commands

    // ---- end of context menu and commands

    // ---- Find in results and variable location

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
