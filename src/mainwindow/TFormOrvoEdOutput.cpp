// The Output and Functions panels of the main window.
#include "mainwindow/TFormOrvoEd.h"

#include "mainwindow/RMainWindowServices.h"

#include "drives/TFormOutputProcess.h"

#include "base/threads/RMessages.h"
#include "page/TFormEdit.h"
#include "config/RConfig.h"
#include "results/TFormBookmarks.h"
#include "results/TFormBreakpoints.h"
#include "results/TFormCallStack.h"
#include "results/TFormFunctions.h"
#include "results/TFormOutput.h"
#include "widgets/TFormAsk.h"

#include <QDockWidget>

namespace {

// What the Output panel asks of the window.
class RMainOutputHost : public ROutputPanelHost
{
public:
    // Every override checks gMainWindow first, so a host that is installed while no window exists
    // does nothing and returns null, false or an empty name.
    void ShowOutputPanel() override
    {
        if (gMainWindow)
            gMainWindow->ShowOutputDock();
    }
    void HideOutputPanel() override
    {
        // The toggle is reached only for a dock that is visible, so this call never shows a hidden
        // Output panel.
        if (gMainWindow && gMainWindow->DockOutput && gMainWindow->DockOutput->isVisible())
            gMainWindow->ToggleDockPanel(gMainWindow->DockOutput, true);
    }
    TFormEdit *LoadFile(const QString &path, int fileType) override
    {
        if (!gMainWindow)
            return nullptr;
        QString name = path;
        TFormEdit *page = nullptr;
        const int r = gMainWindow->OpenFile(true, name, nullptr, false, fileType, true, true,
                                            nullptr, -1, -1, -1, -1, true, -1, &page);
        // A negative result from OpenFile counts as failure, and any page it filled in is then
        // ignored.
        return r >= 0 ? page : nullptr;
    }
    bool IsDebuggingEnabled() override { return gMainWindow && gMainWindow->IsDebugMode(); }
    void MakeCurrent(TFormEdit *page) override
    {
        if (gMainWindow)
            gMainWindow->SetCurrentFile(page, false);
    }
    void FocusPage(TFormEdit *page) override
    {
        // The current editor is focused through the window's own routine, and any other page takes
        // focus directly. A null page still goes to FocusCurrentFile when the current editor is
        // also null.
        if (gMainWindow && page == gCurrentEditor)
            gMainWindow->FocusCurrentFile(false);
        else if (page)
            page->FocusEditor();
    }
    QString GetExportFileName(const QString &proposed) override
    {
        return gMainWindow ? gMainWindow->GetExportTextFileName(proposed) : QString();
    }
    int AskToDebug(const QString &message, int *remember) override
    {
        // With no hook, the base class asks the question. With a hook, its 0 becomes 1 and every
        // other answer becomes 0, while remember is passed through as given.
        if (!TFormOrvoEd::QuestionHook)
            return ROutputPanelHost::AskToDebug(message, remember);
        // The window's questions answer 0 for the first button.
        return TFormOrvoEd::QuestionHook(message, remember) == 0 ? 1 : 0;
    }
};

// One host object serves through TFormOutput::SetHost. It keeps no state and reaches the window
// only through gMainWindow.
RMainOutputHost gMainOutputHost;

} // namespace

void TFormOrvoEd::InstallOutputHost(TFormOrvoEd *window)
{
    // A null window removes the host.
    TFormOutput::SetHost(window ? &gMainOutputHost : nullptr);
}

QWidget *TFormOrvoEd::CreateOutputPanel(QDockWidget *dock)
{
    auto *panel = new TFormOutput(dock);
    // The panel is handed to the services object only when one exists; otherwise it is returned
    // unattached.
    if (m_services)
        m_services->AttachOutputPanel(panel);
    return panel;
}

QWidget *TFormOrvoEd::CreateFunctionsPanel(QDockWidget *dock)
{
    return new TFormFunctions(dock);
}

TFormOutput *TFormOrvoEd::OutputPanel() const
{
    // The panel from TFormOutput::Get counts as this window's only while it is parented to
    // DockOutput. If it is parented anywhere else, this returns null.
    TFormOutput *panel = TFormOutput::Get();
    return panel && DockOutput && panel->parentWidget() == DockOutput ? panel : nullptr;
}

TFormFunctions *TFormOrvoEd::FunctionsPanel() const
{
    TFormFunctions *panel = TFormFunctions::Get();
    return panel && DockFunctions && panel->parentWidget() == DockFunctions ? panel : nullptr;
}

void TFormOrvoEd::ShowOutputDock()
{
    if (!DockOutput)
        return;
    // A hidden dock is toggled into view; a visible one is only raised.
    if (!DockOutput->isVisible())
        ToggleDockPanel(DockOutput, false);
    else
        DockOutput->raise();
}

void TFormOrvoEd::ApplyOutputPanelsState()
{
    // Steps run in a fixed order: find panels, process panel, Output, Functions, debugger lists,
    // tool panels, bookmarks. The Functions panel has no state step and only refreshes its font.
    ApplyFindPanelsState();
    if (m_processPanel)
        m_processPanel->ApplyLayout();
    if (TFormOutput *output = OutputPanel())
        output->ApplyState();
    if (TFormFunctions *functions = FunctionsPanel())
        functions->UpdateFont();
    // The debugger's lists read like the other variable panels.
    if (gConfig && m_breakpointsPanel)
        m_breakpointsPanel->ApplyFont(gConfig->FontTemplateResults);
    if (gConfig && m_callStackPanel)
        m_callStackPanel->ApplyFont(gConfig->FontTemplateResults);
    ApplyToolPanelsState();
    // The bookmarks panel is docked or floating as the settings keep it.
    if (TFormBookmarks *bookmarks = BookmarksPanel())
        bookmarks->ApplyDockState();
}

// Follows the same order as ApplyOutputPanelsState but applies only fonts, and leaves the
// bookmarks panel untouched.
void TFormOrvoEd::UpdateOutputPanelsFont()
{
    UpdateFindPanelsFont();
    if (m_processPanel)
        m_processPanel->ApplyFont();
    if (TFormOutput *output = OutputPanel())
        output->UpdateFont();
    if (TFormFunctions *functions = FunctionsPanel())
        functions->UpdateFont();
    if (gConfig && m_breakpointsPanel)
        m_breakpointsPanel->UpdateFont(gConfig->FontTemplateResults);
    if (gConfig && m_callStackPanel)
        m_callStackPanel->UpdateFont(gConfig->FontTemplateResults);
    UpdateToolPanelsFont();
}

// Only the find, process and Output panels take theme colours here.
void TFormOrvoEd::ApplyOutputPanelColors()
{
    ApplyFindPanelsColors();
    if (m_processPanel)
        m_processPanel->ApplyThemeColors();
    if (TFormOutput *output = OutputPanel())
        output->ApplyThemeColors();
}
