// The Variables panel of the main window and the commands of results views.
#include "mainwindow/TFormOrvoEd.h"

#include "base/containers/RList.h"
#include "page/TFormEdit.h"
#include "results/RTemplateView.h"
#include "results/TFormVariables.h"

#include <QDockWidget>
#include <QTimer>

namespace {

// True while a program runs or runs wait in the queue. False when there is no main window.
bool IsProgramRunning()
{
    return gMainWindow && (gMainWindow->RunningProgram() != 0 || gMainWindow->RunQueueCount() > 0);
}

TFormEdit *FindPageByScriptResults(RCompile *results)
{
    // A linear search over the editor list. A null results pointer returns nullptr without
    // looking, so it never matches a page whose ScriptResults is also null.
    for (int i = 0; results && gEditorList && i < gEditorList->GetCount(); ++i)
        if (TFormEdit *page = gEditorList->At<TFormEdit>(i))
            if (page->ScriptResults() == results)
                return page;
    return nullptr;
}

} // namespace

// With a null window, the hooks are installed without the two functions set here.
void TFormOrvoEd::InstallVariablesHooks(TFormOrvoEd *window)
{
    RTemplateView::CommandHooks hooks;
    if (window) {
        hooks.isRunning = &IsProgramRunning;
        hooks.findPageByScriptResults = &FindPageByScriptResults;
    }
    RTemplateView::InstallCommandHooks(hooks);
}

QWidget *TFormOrvoEd::CreateVariablesPanel(QDockWidget *dock)
{
    auto *panel = new TFormVariables(dock);
    // The configuration is read before the window is made.
    panel->ApplyColumnState();
    return panel;
}

TFormVariables *TFormOrvoEd::VariablesPanel() const
{
    QWidget *panel = DockVariables ? DockVariables->widget() : nullptr;
    return qobject_cast<TFormVariables *>(panel);
}

RTemplateView *TFormOrvoEd::VariablesResultsView() const
{
    TFormVariables *panel = VariablesPanel();
    return panel ? panel->GridVariables : nullptr;
}

void TFormOrvoEd::RefreshVariablesPanel()
{
    if (TFormVariables *panel = VariablesPanel())
        panel->Refresh();
}

// Calls made before the event loop runs share one timer, and the last non-null page wins. For
// example, calls with A, then null, then B refresh B once. A null page keeps the page queued
// earlier.
void TFormOrvoEd::QueueVariablesRefresh(TFormEdit *page)
{
    if (page)
        m_variablesRefreshPage = page;
    if (m_variablesRefreshQueued)
        return;
    m_variablesRefreshQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_variablesRefreshQueued = false;
        TFormEdit *target = m_variablesRefreshPage;
        // The flag and the page are cleared before the rebind, so a request made during it queues
        // a fresh run.
        m_variablesRefreshPage = nullptr;
        // The page's rebind tells the panel when the page is current.
        if (target)
            target->RebindTemplateResults();
        // The panel is refreshed directly when no page was queued or the queued page is not
        // current. A current page's rebind updates the panel itself.
        if (!target || target != gCurrentEditor)
            RefreshVariablesPanel();
    });
}
