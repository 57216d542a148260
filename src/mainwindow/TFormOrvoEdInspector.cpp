// The Inspector panel of the main window.
#include "mainwindow/TFormOrvoEd.h"

#include "mainwindow/RMainWindowServices.h"
#include "lang/interp/RCompileThread.h"
#include "page/TFormEdit.h"
#include "results/TFormInspector.h"

#include <QDockWidget>

QWidget *TFormOrvoEd::CreateInspectorPanel(QDockWidget *dock)
{
    auto *panel = new TFormInspector(dock);
    RInspectorHooks hooks;
    hooks.isRunBusy = [this] { return RunningProgram() != 0 || CurrentRunProgram() != nullptr; };
    hooks.runBridge = [this]() -> RCompileConnect * {
        RCompileThread *thread = EnsureRunThread();
        return thread ? thread->connect : nullptr;
    };
    hooks.exportCSV = [this](const QString &title, QAbstractItemView *view) {
        return ExportViewCSV(title, view);
    };
    hooks.exportXML = [this](const QString &title, RTableView *view) {
        return ExportViewXML(title, view);
    };
    // The Options page that chooses between the built-in rows and a template.
    hooks.customize = [this] { ShowOptions(23); };
    TFormInspector::SetHooks(hooks);
    return panel;
}

void TFormOrvoEd::InspectorFollowPage(TFormEdit *page)
{
    if (TFormInspector *panel = TFormInspector::Get())
        panel->SetCurrentEditor(page, page ? page->GetEndian() : 0);
}

void TFormOrvoEd::UpdateInspectorPanel()
{
    if (TFormInspector *panel = TFormInspector::Get())
        panel->UpdateInspector();
}
