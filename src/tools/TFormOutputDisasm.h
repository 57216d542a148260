#pragma once
// The Disassembler dock panel: the current page's disassembly compile in a
// template results view whose "op" row opens into one row per instruction.
#include <QPointer>
#include <QWidget>

#include <cstdio>

class QAction;
class QMenu;
class QVBoxLayout;
class RCompile;
class RTemplateView;
class TFormEdit;
struct ROutputDisasmState;

class TFormOutputDisasm : public QWidget
{
    Q_OBJECT

public:
    explicit TFormOutputDisasm(QWidget *parent = nullptr);
    ~TFormOutputDisasm() override;

    // Drops the binding before the compile is rebuilt.
    void Unbind();
    void SaveViewPosition();
    void RestoreViewPosition();
    void ApplyFont();
    void ApplyFontAndWidths();
    void ReadState(FILE *stream, int version);
    void WriteState(FILE *stream);
    static ROutputDisasmState *State();

    // The window's table exports ("Disasm" suggested); the window installs them.
    static inline int (*ExportCSVHook)(const QString &baseName, RTemplateView *view) = nullptr;
    static inline int (*ExportXMLHook)(const QString &baseName, RTemplateView *view) = nullptr;

    QVBoxLayout *verticalLayout = nullptr;
    RTemplateView *GridDisasm = nullptr;
    QAction *ActionExportCSV = nullptr;
    QAction *ActionExportXML = nullptr;
    QAction *ActionClear = nullptr;
    QAction *ActionAllowDocking = nullptr;

public slots:
    // Binds the view to the current page's disassembly (refreshes in place
    // when it shows it already).
    void UpdateView();
    void RefreshIfVisible();
    void on_ActionExportCSV_triggered();
    void on_ActionExportXML_triggered();
    void on_ActionClear_triggered();
    void on_ActionAllowDocking_triggered(bool checked);
    void on_GridDisasm_customContextMenuRequested(const QPoint &pos);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The bytes under the listing changed: its instructions are found again.
    void On_PageDataChanged(qlonglong start, qlonglong end);
    void Redisassemble();

    QMenu *m_menu = nullptr;
    bool m_stale = false;
    bool m_redisassemblyPosted = false;
    QPointer<TFormEdit> m_page;
    QPointer<RCompile> m_compile;
};
