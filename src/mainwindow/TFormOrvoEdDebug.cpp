// The debugger panels (Watch, Call Stack, Breakpoints), the Quick Watch
// dialog and the Debug menu over the run thread's debug state.
#include "mainwindow/TFormOrvoEd.h"

#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "editor/REditOrvo.h"
#include "lang/interp/RBreakpoints.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RCompileThread.h"
#include "lang/interp/RDebugState.h"
#include "mainwindow/RMainWindowServices.h"
#include "page/TFormEdit.h"
#include "results/RDebugPanelHooks.h"
#include "results/RTemplateView.h"
#include "results/TFormBreakpoints.h"
#include "results/TFormCallStack.h"
#include "results/TFormQuickWatch.h"
#include "results/TFormVariables.h"
#include "results/TFormWatches.h"
#include "ui/RWidgetState.h"

#include <QDockWidget>
#include <QFileInfo>

namespace {

// Returns the hint that the only Watches panel instance gives for a page position and selection,
// or an empty string when no Watches panel exists, so the editor then shows no debug hint.
QString DebugHintOfWatches(TFormEdit *page, Rint64 position, Rint64 selectionStart,
                           Rint64 selectionSize)
{
    TFormWatches *panel = TFormWatches::Instance();
    return panel ? panel->GetDebugHint(page, position, selectionStart, selectionSize) : QString();
}

// Fills the static hooks that editor pages and debug panels call, so they reach the main window
// without holding it. CurrentPage reads gCurrentEditor at each call, so it follows page switches
// made after the install.
void SetDebugPanelHooks()
{
    TFormEdit::DebugHintHook = DebugHintOfWatches;
    RDebugPanelHooks::CurrentPage = [] { return gCurrentEditor; };
    // gMainWindow is checked at each call, so an export asked for while there is no main window
    // does nothing.
    RDebugPanelHooks::Export = [](QAbstractItemView *view, const QString &title, bool xml) {
        if (!gMainWindow)
            return;
        if (xml) {
            // XML export needs an RTableView. Any other view asked for XML exports nothing, while
            // CSV takes any item view.
            if (auto *table = qobject_cast<RTableView *>(view))
                gMainWindow->ExportViewXML(title, table);
        } else {
            gMainWindow->ExportViewCSV(title, view);
        }
    };
}

} // namespace

// A non-null window installs all three hooks. A null one resets each of them to nullptr, and from
// then on pages and panels find no hook to call.
void TFormOrvoEd::InstallDebugHooks(TFormOrvoEd *window)
{
    if (window) {
        SetDebugPanelHooks();
        return;
    }
    TFormEdit::DebugHintHook = nullptr;
    RDebugPanelHooks::CurrentPage = nullptr;
    RDebugPanelHooks::Export = nullptr;
}

// ---- Panels

QWidget *TFormOrvoEd::CreateWatchesPanel(QDockWidget *dock)
{
    // The Watches and Call Stack panels link onCallStackActivated from whichever of the two is
    // created second, so the link is made once in either order. In the dock loop Watches comes
    // first, so the link is made in CreateCallStackPanel.
    auto *panel = new TFormWatches(dock);
    m_watchesPanel = panel;
    SetDockable(panel, TFormWatches::State().dockable != 0);
    // Column widths and order come from the saved state before the panel is first shown.
    panel->ApplyColumnState();
    if (m_callStackPanel)
        connect(m_callStackPanel, &TFormCallStack::onCallStackActivated, panel,
                &TFormWatches::On_CallStackActivated);
    return panel;
}

QWidget *TFormOrvoEd::CreateCallStackPanel(QDockWidget *dock)
{
    auto *panel = new TFormCallStack(dock);
    m_callStackPanel = panel;
    SetDockable(panel, TFormCallStack::State().dockable != 0);
    // A call stack entry that is chosen opens its source through the same path a breakpoint stop
    // uses.
    connect(panel, &TFormCallStack::onGotoLine, this, &TFormOrvoEd::On_GotoLine);
    if (m_watchesPanel)
        connect(panel, &TFormCallStack::onCallStackActivated, m_watchesPanel,
                &TFormWatches::On_CallStackActivated);
    return panel;
}

QWidget *TFormOrvoEd::CreateBreakpointsPanel(QDockWidget *dock)
{
    auto *panel = new TFormBreakpoints(dock);
    m_breakpointsPanel = panel;
    SetDockable(panel, TFormBreakpoints::State().dockable != 0);
    // Edits made in the panel go through On_BreakpointsModified, which repaints the editor and
    // passes the new set to the program.
    connect(panel, &TFormBreakpoints::onBreakpointsModified, this,
            &TFormOrvoEd::On_BreakpointsModified);
    connect(panel, &TFormBreakpoints::onBreakpointToggle, this, &TFormOrvoEd::On_BreakpointToggle);
    return panel;
}

// ---- Debug state

RCompile *TFormOrvoEd::PausedProgram() const
{
    // Returns the run program only while the worker waits at a stop, and null otherwise. Every
    // reader of live program data in this file gates on this result.
    if (!m_debugState || !m_debugState->IsPaused())
        return nullptr;
    return CurrentRunProgram();
}

bool TFormOrvoEd::ResumeDebugger(int stepMode)
{
    // Returns false when nothing is paused. The Continue and Step Into actions use that to start a
    // new debug run instead.
    if (!m_debugState || !m_debugState->IsPaused())
        return false;
    // The panels never read a program that runs.
    if (m_callStackPanel)
        m_callStackPanel->SetProgram(nullptr);
    if (m_watchesPanel)
        m_watchesPanel->SetDebugContext(nullptr);
    // The debug line marker is cleared in the main view and in the split view, and either view may
    // be null.
    if (m_debugPage) {
        for (REditOrvo *view : {m_debugPage->MainView(), m_debugPage->SplitView()})
            if (view)
                view->SetDebugLine(-1);
    }
    m_debugPage = nullptr;
    m_debugLine = -1;
    // The scroll position is saved now because On_BreakpointHit restores it at the next stop.
    if (TFormVariables *variables = VariablesPanel())
        variables->StoreScrollState();
    // The waiting worker goes on with the breakpoints as they are now: a run
    // started with debugging off has none yet, and with debugging switched
    // off it stops at none.
    RCompile *program = PausedProgram();
    // The program is still the paused one here, because Resume comes only after the breakpoints
    // are applied.
    DisableBreakpointsOfEditedSource(program);
    if (program)
        program->ApplyBreakpoints(IsDebugMode() ? m_breakpoints : nullptr);
    // The step mode is set before Resume, so it is already in place when the worker goes on.
    m_debugState->SetStepMode(stepMode);
    ::ShowStatusMessage(QStringLiteral("Continuing..."));
    m_debugState->Resume();
    UpdateDebugActions();
    LayoutPageFileBars();
    return true;
}

// Returns null when there is no page or no breakpoint set. With create true a list is made for the
// page's file name. With create false only an existing list is bound, so a page without
// breakpoints stays unbound.
RBreakpointList *TFormOrvoEd::BindPageBreakpoints(TFormEdit *page, bool create)
{
    if (!page || !m_breakpoints)
        return nullptr;
    RBreakpointList *list = m_breakpoints->Find(page->GetFileName(), create);
    if (!list)
        return nullptr;
    // The list follows the page's line index, so breakpoints move with edits.
    if (page->breakpointList != list)
        page->SetBreakpointList(list);
    return list;
}

// Keeps a file's breakpoints after it is saved under a new name. The same name, or no list under
// the old name, changes nothing.
void TFormOrvoEd::MoveBreakpointsToName(const QString &oldName, const QString &newName)
{
    if (!m_breakpoints || oldName == newName)
        return;
    RBreakpointList *list = m_breakpoints->Find(oldName, false);
    if (!list)
        return;
    // A list kept for a closed file of the new name would shadow the moved
    // one: that file's lines are gone with what was just written over it.
    RBreakpointList *stale = m_breakpoints->Find(newName, false);
    bool bound = false;
    // Checks whether any open page is still bound to the list kept for the new name. A list that
    // is bound is kept, and the loop does nothing when there is no such list.
    for (int i = 0; stale && gEditorList && i < gEditorList->GetCount(); ++i)
        bound = bound || gEditorList->At<TFormEdit>(i)->breakpointList == stale;
    if (stale && !bound) {
        // The list is taken out of the set's collection before it is deleted, so the collection
        // never holds the freed pointer.
        m_breakpoints->lists.Remove(stale);
        delete stale;
    }
    // Only the name changes. The lines stay, and pages already bound to this list stay bound.
    list->fileName = newName;
    if (m_breakpointsPanel)
        m_breakpointsPanel->Refresh();
}

// Returns -1 when the current page is neither a script nor a template. Otherwise it switches debug
// mode on if needed, binds only existing breakpoints and returns the result of the run it starts.
int TFormOrvoEd::StartDebugging(int stepMode)
{
    TFormEdit *page = gCurrentEditor;
    if (!page || (!page->IsScriptInterface() && !page->IsTemplateInterface()))
        return -1;
    if (!IsDebugMode()) {
        SetDebugMode(true);
        UpdateDebugActions();
    }
    BindPageBreakpoints(page, false);
    return page->IsScriptInterface() ? RunScript(1, stepMode) : RunTemplate(1, stepMode);
}

// Resets the state of a stop: the handover flag, so it cannot carry into the next run, the panels,
// the line marker and any run-to-cursor target, which lasts for one run only.
void TFormOrvoEd::DebugRunEnded()
{
    m_breakpointsStop = false;
    if (m_callStackPanel)
        m_callStackPanel->SetProgram(nullptr);
    if (m_watchesPanel)
        m_watchesPanel->SetDebugContext(nullptr);
    if (m_debugPage)
        for (REditOrvo *view : {m_debugPage->MainView(), m_debugPage->SplitView()})
            if (view)
                view->SetDebugLine(-1);
    m_debugPage = nullptr;
    m_debugLine = -1;
    if (m_breakpoints && m_breakpoints->HasRunToCursor())
        m_breakpoints->ClearRunToCursor();
}

// The panels and markers are cleared first, so nothing reads the program while the thread is being
// stopped.
void TFormOrvoEd::StopDebugging()
{
    DebugRunEnded();
    if (m_runThread && m_runThread->isRunning()) {
        // Cancel first: the woken worker stops at its next statement.
        if (RProgress *progress = RProgress::GetCompile())
            progress->Cancel();
        // A paused worker is woken with Continue so it can reach the cancel. Otherwise it would
        // stay blocked at its stop while StopRunThread waits for it.
        if (m_debugState && m_debugState->IsPaused()) {
            m_debugState->SetStepMode(RDebugState::Continue);
            m_debugState->Resume();
        }
        RMainWindowServices::StopRunThread(3000);
    }
    UpdateDebugActions();
}

// Rebinds the page's existing breakpoints. It then refreshes the Breakpoints panel and, only while
// it is visible, the Watches panel.
void TFormOrvoEd::RefreshDebugPanels(TFormEdit *page)
{
    if (page)
        BindPageBreakpoints(page, false);
    if (m_breakpointsPanel)
        m_breakpointsPanel->RefreshIfVisible();
    if (m_watchesPanel && m_watchesPanel->isVisible())
        m_watchesPanel->Refresh();
}

// ---- Notifications of the run

void TFormOrvoEd::On_BreakpointHit(QString fileName, int line)
{
    RCompile *program = PausedProgram();
    if (!program)
        return;
    // The stop asked for to hand over breakpoints goes on at once, unless
    // it is a breakpoint's own.
    if (m_breakpointsStop) {
        // The flag is cleared first, so only the first stop after a handover is treated this way.
        m_breakpointsStop = false;
        RBreakpointList *list = m_breakpoints ? m_breakpoints->Find(fileName, false) : nullptr;
        RBreakpointList *target = m_breakpoints ? m_breakpoints->GetRunToCursor(fileName) : nullptr;
        if (!(list && list->HasLine(line)) && !(target && target->HasLine(line))) {
            program->ApplyBreakpoints(m_breakpoints);
            m_debugState->SetStepMode(RDebugState::Continue);
            m_debugState->Resume();
            return;
        }
    }
    // A run-to-cursor target is reached once.
    if (m_breakpoints && m_breakpoints->HasRunToCursor()) {
        // The target is cleared and the set is applied again, so the same line does not stop the
        // run a second time.
        m_breakpoints->ClearRunToCursor();
        program->ApplyBreakpoints(m_breakpoints);
    }
    // Open the stopped source and mark the line.
    On_GotoLine(line, fileName, program->RunMode == RUN_TEMPLATE ? 2 : 1, 0, 0);
    // On_GotoLine above passes 2 for a template run and 1 otherwise, but it ignores that value. It
    // may also have opened the file, so the page is looked up only after it.
    TFormEdit *page = fileName.isEmpty() ? nullptr : FindEditorForFile(fileName, 0);
    if (page) {
        BindPageBreakpoints(page, false);
        for (REditOrvo *view : {page->MainView(), page->SplitView()})
            if (view)
                view->SetDebugLine(line);
    }
    // m_debugPage stays null when the stopped file has no page. ResumeDebugger and DebugRunEnded
    // both accept that.
    m_debugPage = page;
    m_debugLine = line;
    if (m_callStackPanel)
        m_callStackPanel->SetProgram(program);
    if (m_watchesPanel)
        m_watchesPanel->SetDebugContext(program);
    // The variables declared so far, in the panel and in the page's results.
    ShowRunningResults(program, -1);
    // A view that followed the last variable keeps following it.
    if (TFormVariables *variables = VariablesPanel()) {
        // Refresh comes before RestoreScrollState, so the scroll position saved in ResumeDebugger
        // is applied to the new rows.
        variables->Refresh();
        variables->RestoreScrollState();
    }
    UpdateDebugActions();
    // The overlaid bar shows the paused set of debug buttons.
    LayoutPageFileBars();
}

void TFormOrvoEd::On_GotoLine(int line, const QString &fileName, int fileType, int warnIfModified,
                              int navigationReason)
{
    Q_UNUSED(fileType);
    if (line < 0)
        return;
    TFormEdit *page = fileName.isEmpty() ? nullptr : FindEditorForFile(fileName, 0);
    if (!page && !fileName.isEmpty() && QFileInfo::exists(fileName)) {
        // A copy is handed to OpenFile, so fileName stays exactly as given for the lookup that
        // follows.
        QString name = fileName;
        OpenFile(true, name);
        page = FindEditorForFile(fileName, 0);
    }
    if (!page)
        return;
    if (page != gCurrentEditor)
        SetCurrentFile(page, false);
    page->GotoLine(Rint64(line) + 1, -1, false, RNavReason(navigationReason));
    // The warning is shown only when the caller asks for it and the page's file has unsaved
    // changes.
    if (warnIfModified && page->GetFile() && page->GetFile()->IsModified())
        ::ShowStatusWarning(QStringLiteral("Source has been modified. Line numbers may not match."));
}

// Repaints both views of the current page so their breakpoint marks update, refreshes the panel,
// and then passes the set on: directly to a paused program, or by a handover to one that runs.
void TFormOrvoEd::On_BreakpointsModified()
{
    if (gCurrentEditor) {
        for (REditOrvo *view : {gCurrentEditor->MainView(), gCurrentEditor->SplitView()})
            if (view)
                view->update();
    }
    UpdateDebugActions();
    if (m_breakpointsPanel)
        m_breakpointsPanel->Refresh();
    // The worker reads the statement marks as it runs: a program only takes
    // new breakpoints while it waits at a stop.
    if (RCompile *program = PausedProgram())
        program->ApplyBreakpoints(m_breakpoints);
    else
        HandBreakpointsToRunningProgram();
}

// Acts only on a debug run whose thread runs and does not wait.
void TFormOrvoEd::HandBreakpointsToRunningProgram()
{
    if (!IsDebugMode() || !m_debugState || m_debugState->IsPaused() || !IsRunThreadRunning())
        return;
    // A step under way keeps its target; its own stop takes them.
    if (m_debugState->GetStepMode() != RDebugState::Continue)
        return;
    // Step Into makes the worker stop at its next statement. On_BreakpointHit sees the flag there,
    // applies the set and goes on unless that line has a breakpoint of its own.
    m_breakpointsStop = true;
    m_debugState->SetStepMode(RDebugState::StepInto);
}

// With add nonzero a line is only ever added. With add zero an existing line is removed. For
// example, add 1 on a line that already has a breakpoint changes nothing, but the page is still
// repainted and the change is still passed on.
void TFormOrvoEd::On_BreakpointToggle(Rint64 line, int add)
{
    TFormEdit *page = gCurrentEditor;
    // Breakpoints are lines: a hex page has none.
    if (!page || !page->IsTextMode() || line < 0)
        return;
    // The list is created if the page has none, so the first breakpoint on a file binds it.
    RBreakpointList *list = BindPageBreakpoints(page, true);
    if (!list)
        return;
    // The status messages show line + 1, the 1-based number the user sees.
    if (!list->HasLine(line)) {
        list->AddLine(line);
        ::ShowStatusMessage(QStringLiteral("Created breakpoint at line ") +
                            QString::number(line + 1));
    } else if (!add) {
        list->RemoveLine(line);
        ::ShowStatusMessage(QStringLiteral("Deleted breakpoint at line ") +
                            QString::number(line + 1));
    }
    // The whole page is invalidated because a gutter mark may change on any line.
    emit page->onInvalidateAll(1);
    On_BreakpointsModified();
}

// ---- Debug menu

void TFormOrvoEd::on_ActionDebugEnable_triggered(bool)
{
    // Only the mode and the actions change here. A running program gets the new mode at its next
    // resume, through ResumeDebugger.
    SetDebugMode(!IsDebugMode());
    UpdateDebugActions();
}

void TFormOrvoEd::on_ActionDebugContinue_triggered(bool)
{
    // Falls back to a new debug run only when nothing is paused, no run thread runs and
    // RunningProgram() returns 0.
    if (!ResumeDebugger(RDebugState::Continue) && !(m_runThread && m_runThread->isRunning()) && RunningProgram() == 0)
        StartDebugging(RDebugState::Continue);
}

void TFormOrvoEd::on_ActionDebugStepInto_triggered(bool)
{
    if (!ResumeDebugger(RDebugState::StepInto) && !(m_runThread && m_runThread->isRunning()) && RunningProgram() == 0)
        StartDebugging(RDebugState::StepInto);
}

void TFormOrvoEd::on_ActionDebugStepOver_triggered(bool)
{
    // Step Over and Step Out do nothing unless a program waits at a stop.
    ResumeDebugger(RDebugState::StepOver);
}

void TFormOrvoEd::on_ActionDebugStepOut_triggered(bool)
{
    ResumeDebugger(RDebugState::StepOut);
}

void TFormOrvoEd::on_ActionDebugStop_triggered(bool)
{
    StopDebugging();
}

void TFormOrvoEd::on_ActionDebugPause_triggered(bool)
{
    // The worker stops at its next statement, whatever the call depth; that
    // stop is the user's, also when it was to take breakpoints.
    if (m_debugState && !m_debugState->IsPaused() && IsRunThreadRunning()) {
        // Clearing the flag makes On_BreakpointHit keep this stop instead of resuming after a
        // handover.
        m_breakpointsStop = false;
        m_debugState->SetStepMode(RDebugState::StepInto);
    }
}

void TFormOrvoEd::on_ActionDebugPauseStop_triggered(bool)
{
    // The button pauses a debug run that goes on and stops any other.
    if (IsDebugMode() && m_debugState && !m_debugState->IsPaused())
        on_ActionDebugPause_triggered(false);
    else
        StopDebugging();
}

void TFormOrvoEd::on_ActionDebugRunToCursor_triggered(bool)
{
    // Sets a one-shot target at the cursor line. It then resumes a paused run, starts a new debug
    // run when nothing runs, or otherwise hands the target to the running program.
    TFormEdit *page = gCurrentEditor;
    if (!page || !m_breakpoints)
        return;
    const Rint64 line = page->GetCursorLine();
    if (line < 0)
        return;
    m_breakpoints->SetRunToCursor(page->GetFileName(), line);
    if (RCompile *program = PausedProgram()) {
        program->ApplyBreakpoints(m_breakpoints);
        // ResumeDebugger applies the set once more, or none with debugging off, before it wakes
        // the worker.
        ResumeDebugger(RDebugState::Continue);
    } else if (!(m_runThread && m_runThread->isRunning()) && RunningProgram() == 0) {
        // StartDebugging binds the current page's existing breakpoints, and the target set above
        // is part of m_breakpoints, so the new run can stop at it.
        StartDebugging(RDebugState::Continue);
    } else {
        HandBreakpointsToRunningProgram();
    }
}

void TFormOrvoEd::on_ActionDebugBreakpoint_triggered(bool)
{
    // Toggles the breakpoint at the cursor line. Unlike On_BreakpointToggle it does not check for
    // text mode and shows no status message.
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // The list is created before the cursor line is checked, so a page can be bound even when
    // nothing is toggled.
    RBreakpointList *list = BindPageBreakpoints(page, true);
    const Rint64 line = page->GetCursorLine();
    if (!list || line < 0)
        return;
    if (list->HasLine(line))
        list->RemoveLine(line);
    else
        list->AddLine(line);
    On_BreakpointsModified();
}

void TFormOrvoEd::on_ActionDebugDeleteAllBreakpoints_triggered(bool)
{
    if (!m_breakpoints)
        return;
    // Each list is emptied but kept, so pages bound to a list stay bound to a valid one.
    for (int i = 0; i < m_breakpoints->lists.GetCount(); ++i)
        if (auto *list = m_breakpoints->lists.At<RBreakpointList>(i))
            list->Clear();
    On_BreakpointsModified();
}

void TFormOrvoEd::on_ActionDebugQuickWatch_triggered(bool)
{
    // The dialog is made once and kept. Its link to the Watches panel is made only at that time.
    if (!m_quickWatch) {
        m_quickWatch = new TFormQuickWatch(gMainFrame ? static_cast<QWidget *>(gMainFrame) : this);
        if (m_watchesPanel)
            connect(m_quickWatch, &TFormQuickWatch::OnWatchAdded, m_watchesPanel,
                    &TFormWatches::On_WatchAdded);
    }
    // Only a program that waits at a stop may be read from here.
    RCompile *program = PausedProgram();
    // The dialog may have been created above even when the program is not paused. It is just not
    // shown then.
    if (!program)
        return;
    // Palette, font and grid lines follow the Watches grid, with the window's own palette and font
    // and grid on as fallbacks.
    QPalette palette = m_watchesPanel ? m_watchesPanel->GridWatches->palette() : this->palette();
    const QFont font = gConfig ? gConfig->FontInspector : this->font();
    const int grid = m_watchesPanel ? (m_watchesPanel->GridWatches->showGrid() ? 1 : 0) : 1;
    m_quickWatch->ShowQuickWatch(program, palette, font, grid);
    // exec runs the dialog modally, so the paused program cannot resume while the dialog reads it.
    m_quickWatch->exec();
}

void TFormOrvoEd::on_ActionDebugViewWatches_triggered(bool)
{
    // raise brings the dock's tab to the front when it shares a tab group.
    DockWatches->show();
    DockWatches->raise();
}

void TFormOrvoEd::on_ActionDebugViewCallStack_triggered(bool)
{
    DockCallStack->show();
    DockCallStack->raise();
}

void TFormOrvoEd::on_ActionDebugViewBreakpoints_triggered(bool)
{
    DockBreakpoints->show();
    DockBreakpoints->raise();
}
