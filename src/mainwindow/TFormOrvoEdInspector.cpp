// The Inspector panel of the main window.
#include "mainwindow/TFormOrvoEd.h"

#include "mainwindow/RMainWindowServices.h"
#include "lang/interp/RCompileThread.h"
#include "page/TFormEdit.h"
#include "results/TFormInspector.h"

#include <QDockWidget>

void TFormOrvoEd::InstallInspectorHooks(TFormOrvoEd *window)
{
    // With a null window the hooks are installed unfilled.
    RInspectorHooks hooks;
    if (window) {
        hooks.isRunBusy = [window] {
            // The run counts as busy while RunningProgram is nonzero or a current run program
            // exists.
            return window->RunningProgram() != 0 || window->CurrentRunProgram() != nullptr;
        };
        hooks.runBridge = [window]() -> RCompileConnect * {
            // When EnsureRunThread yields no thread, the bridge is null rather than a connection.
            RCompileThread *thread = window->EnsureRunThread();
            return thread ? thread->connect : nullptr;
        };
        hooks.exportCSV = [window](const QString &title, QAbstractItemView *view) {
            return window->ExportViewCSV(title, view);
        };
        hooks.exportXML = [window](const QString &title, RTableView *view) {
            return window->ExportViewXML(title, view);
        };
        // The Options page that chooses between the built-in rows and a
        // template.
        hooks.customize = [window] { window->ShowOptions(23); };
    }
    // The hooks are stored in the inspector class rather than in one panel.
    TFormInspector::SetHooks(hooks);
}

QWidget *TFormOrvoEd::CreateInspectorPanel(QDockWidget *dock)
{
    // The dock is passed as the panel's parent.
    return new TFormInspector(dock);
}

void TFormOrvoEd::InspectorFollowPage(TFormEdit *page)
{
    // Nothing happens when no inspector exists. A null page is passed with endian 0.
    if (TFormInspector *panel = TFormInspector::Get())
        panel->SetCurrentEditor(page, page ? page->GetEndian() : 0);
}

void TFormOrvoEd::UpdateInspectorPanel()
{
    // Refreshing is skipped when no inspector panel exists.
    if (TFormInspector *panel = TFormInspector::Get())
        panel->UpdateInspector();
}
