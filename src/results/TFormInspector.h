#pragma once
// The Inspector dock panel: the bytes at the current page's caret in every
// common type (the grid's built-in rows), or the variables of the user's
// custom inspector template run on the current page.
#include "base/Types.h"
#include "page/TFormEdit.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>

class QAbstractItemView;
class QAction;
class QMenu;
class QVBoxLayout;
class RCompile;
class RCompileConnect;
class RTableView;
class RTemplateAutoView;
class TFormEdit;
struct RResultsPanelState;

// What the panel asks of the main window, which installs these.
struct RInspectorHooks
{
    // A script or template run of the window is in progress.
    std::function<bool()> isRunBusy;
    // The bridge of the window's interpreter thread, made on first use.
    std::function<RCompileConnect *()> runBridge;
    std::function<int(const QString &title, QAbstractItemView *view)> exportCSV;
    std::function<int(const QString &title, RTableView *view)> exportXML;
    // "Customize...": the inspector page of the options.
    std::function<void()> customize;
};

class TFormInspector : public QWidget
{
    Q_OBJECT

public:
    explicit TFormInspector(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TFormInspector() override;

    static TFormInspector *Get();
    static void SetHooks(const RInspectorHooks &hooks);

    void SetCurrentEditor(TFormEdit *page, int endian);
    void UpdateInspector();
    void UpdateInspectorIfVisible();
    void RunCustomInspector();
    void ApplyColumnState();
    void UpdateFont();
    int GetHeaderWidth() const;
    void ReadState(FILE *stream, int version);
    void WriteState(FILE *stream, int version);

    RCompile *CustomResults() const { return customResults.get(); }
    // How often the custom template was compiled (once per page).
    int customCompileCount = 0;

    QVBoxLayout *verticalLayout;
    RTemplateAutoView *GridAuto;
    QAction *ActionCopy;
    QAction *ActionCopyRow;
    QAction *ActionCopyColumn;
    QAction *ActionCopyTable;
    QAction *ActionDisplayFormatDefault;
    QAction *ActionDisplayFormatHex;
    QAction *ActionDisplayFormatDecimal;
    QAction *ActionDisplayFormatOctal;
    QAction *ActionDisplayFormatBinary;
    QAction *ActionGotoAddress;
    QAction *ActionGotoSector;
    QAction *ActionExportCSV;
    QAction *ActionExportXML;
    QAction *ActionCustomAutoInspector;
    QAction *ActionAllowDocking;

public slots:
    void on_GridAuto_customContextMenuRequested(const QPoint &pos);
    void on_ActionExportCSV_triggered(bool checked);
    void on_ActionExportXML_triggered(bool checked);
    void on_ActionCustomAutoInspector_triggered(bool checked);
    void on_ActionAllowDocking_triggered(bool checked);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ClearCustomResults();
    RResultsPanelState *State() const;

    std::unique_ptr<RCompile> customResults;
    QPointer<TFormEdit> customPage;
    QString customPath;
    QMenu *contextMenu = nullptr;
    bool columnStateApplied = false;
};
