#pragma once
// The Variables dock panel: one results view showing the variables of the
// template or script that belongs to the current page, and the debugger's
// variables while a program is paused.
#include "base/Types.h"

#include <QPointer>
#include <QWidget>

#include <cstdio>

class QAction;
class QMenu;
class QVBoxLayout;
class RCompile;
class RResultsGrid;
class RTemplateView;
class TFormEdit;
struct RResultsPanelState;

class TFormVariables : public QWidget
{
    Q_OBJECT

public:
    explicit TFormVariables(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~TFormVariables() override;

    // The one panel (null until the main window made it).
    static TFormVariables *Get();
    // The page and results the panel would show for the current page.
    static void ChooseSource(TFormEdit *current, TFormEdit *&page, RCompile *&results);

    void Refresh();
    void RefreshIfVisible();
    void ApplyColumnState();
    void UpdateFont();
    // 1 when the current page's own results area shows the variables, else
    // 0 or the stored preference; with show, makes them visible somewhere.
    int ShowVariables(int show);
    void SaveViewState();
    void RestoreViewState();
    void StoreScrollState();
    void RestoreScrollState();
    void ReadState(FILE *stream, int version);
    void WriteState(FILE *stream);
    RResultsPanelState *State() const { return m_state; }

    QVBoxLayout *verticalLayout = nullptr;
    RTemplateView *GridVariables = nullptr;
    QAction *ActionAllowDocking = nullptr;

public slots:
    void on_GridVariables_customContextMenuRequested(const QPoint &pos);
    void On_GridVariables_Focused(Qt::FocusReason reason);
    void on_ActionAllowDocking_triggered(bool checked);

protected:
    // A panel that was hidden missed the refreshes meant for it.
    void showEvent(QShowEvent *event) override;

private:
    void Bind(TFormEdit *page, RCompile *results, TFormEdit *owner);
    void On_FocusChanged(QWidget *old, QWidget *now);
    void On_UpdateAllTemplateResults(int rebuild, RResultsGrid *source);
    // The page that keeps this panel's view state for the current page.
    TFormEdit *ViewStatePage() const;

    RResultsPanelState *m_state = nullptr;
    QMenu *m_menu = nullptr;
    // What the grid shows; a results object or page that goes away
    // unbinds the grid before anything reads it again.
    QPointer<TFormEdit> m_page;
    QPointer<TFormEdit> m_owner;
    QPointer<RCompile> m_results;
};
