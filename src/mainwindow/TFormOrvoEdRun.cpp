// Running scripts, templates and calculator expressions: the one entry
// every run goes through, the run thread with its queue, nested runs of a
// running program, what happens when a run ends, and the partial results
// shown while a long template runs.
#include "mainwindow/TFormOrvoEd.h"
#include "mainwindow/RRunErrorExit.h"

#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "document/RUndoLog.h"
#include "lang/interp/RBreakpoints.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RCompileThread.h"
#include "lang/interp/RDebugState.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "mainwindow/RMainWindowServices.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "results/RDialogConnect.h"
#include "results/TFormOutput.h"
#include "results/TFormVariables.h"

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QTimer>

// What a program object's last run was started with; the finish handling
// and the results timer read it.
struct TFormOrvoEd::RunEntry
{
    QPointer<RCompile> program;
    int kind = 1;
    QPointer<TFormEdit> page;       // the target page, none for a plain script
    QPointer<TFormEdit> sourcePage; // the open source, none when run from disk
    QString source;
    QString header; // written to the Output panel when the run starts
    qint64 outputMark = -1; // output pieces logged when the run started
    bool restoringLayout = false;
};

namespace {

// The lower-case word of the status texts.
QString RunKindWord(int kind)
{
    return kind == 2 ? QStringLiteral("template") : QStringLiteral("script");
}

// The heading a compile did not write yet; it may show the panel as any
// first output of a run does.
void WritePendingHeading(RCompile *program, TFormOutput *output, bool script)
{
    if (program->PendingOutput.isEmpty())
        return;
    output->On_LogOutput(program->PendingOutput, 0, 1, script ? 1 : 0, 0);
    program->PendingOutput.clear();
}

bool HasErrorReports(const RCompile *program)
{
    for (const RCompileReport &r : program->Reports)
        if (r.ReportKind == RCompileReport::Error)
            return true;
    return false;
}

} // namespace

// ---- Arguments

QString TFormOrvoEd::GetRunKindName(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("Script");
    case 2:
        return QStringLiteral("Template");
    case 3:
        return QStringLiteral("Calculator");
    default:
        return QString();
    }
}

int TFormOrvoEd::ParseRunArguments(const QString &text, QStringList &arguments)
{
    arguments.clear();
    if (text.isEmpty())
        return 0;
    const QString prefix = QStringLiteral("Invalid arguments '") + text + QStringLiteral("'. ");
    if (text.at(0) != QLatin1Char('(')) {
        TFormOrvoEd::ReportError(prefix + QStringLiteral("Missing '('."));
        return -1;
    }
    QString current;
    for (int i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(',') || c == QLatin1Char(')')) {
            arguments << current.trimmed();
            current.clear();
            if (c == QLatin1Char(')'))
                return 0;
            continue;
        }
        if (c == QLatin1Char('\\')) {
            const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
            if (next == QLatin1Char('(') || next == QLatin1Char(')') || next == QLatin1Char(',') ||
                next == QLatin1Char('\\')) {
                current += next;
                ++i;
                continue;
            }
            TFormOrvoEd::ReportError(prefix + QStringLiteral("Unsupported escape sequence '\\") +
                                     (next.isNull() ? QString() : QString(next)) +
                                     QStringLiteral("'."));
            arguments.clear();
            return -1;
        }
        current += c;
    }
    TFormOrvoEd::ReportError(prefix +
                             QStringLiteral("Missing closing ')'. Argument lists containing "
                                            "spaces should be enclosed by quotes."));
    arguments.clear();
    return -1;
}

// ---- Run state

RCompileThread *TFormOrvoEd::EnsureRunThread()
{
    if (m_runThread)
        return m_runThread;
    RProgress::CreateAll();
    m_runThread = new RCompileThread(m_services ? m_services->DialogConnect() : nullptr);
    m_runThread->progress = RProgress::GetCompile();
    connect(m_runThread, &QThread::finished, this, &TFormOrvoEd::On_ExecuteFinished);
    connect(m_runThread, &QThread::started, this, &TFormOrvoEd::On_ExecuteStarted);
    connect(m_runThread->connect, &RCompileConnect::onBreakpoint, this,
            &TFormOrvoEd::On_BreakpointHit, Qt::QueuedConnection);
    connect(m_runThread->connect, &RCompileConnect::onGotoLine, this, &TFormOrvoEd::On_GotoLine,
            Qt::QueuedConnection);
    RMainWindowServices::SetRunThread(m_runThread);
    return m_runThread;
}

bool TFormOrvoEd::IsRunQueued(const RCompile *program) const
{
    if (!program)
        return false;
    for (const QPointer<RCompile> &p : m_runQueue)
        if (p == program)
            return true;
    return false;
}

RCompile *TFormOrvoEd::CurrentRunProgram() const
{
    return m_runThread ? m_runThread->program : nullptr;
}

int TFormOrvoEd::DropQueuedRuns(const RCompile *program)
{
    int removed = 0;
    for (int i = int(m_runQueue.size()) - 1; i >= 1; --i)
        if (m_runQueue.at(i) == program) {
            m_runQueue.removeAt(i);
            ++removed;
        }
    return removed;
}

RCompile *TFormOrvoEd::FindSharedTemplateInstance(const QString &name) const
{
    return m_sharedTemplates.FindByName(name);
}

RCompile *TFormOrvoEd::MainScriptResults()
{
    if (!m_mainScript)
        m_mainScript = new RCompile;
    return m_mainScript;
}

TFormOrvoEd::RunEntry *TFormOrvoEd::FindRunEntry(const RCompile *program) const
{
    for (RunEntry *e : m_runEntries)
        if (e->program == program)
            return e;
    return nullptr;
}

TFormOrvoEd::RunEntry *TFormOrvoEd::NoteRunEntry(RCompile *program)
{
    // Entries of program objects that went with their pages are dropped.
    for (int i = int(m_runEntries.size()) - 1; i >= 0; --i)
        if (!m_runEntries.at(i)->program) {
            delete m_runEntries.at(i);
            m_runEntries.removeAt(i);
        }
    RunEntry *e = FindRunEntry(program);
    if (!e) {
        e = new RunEntry;
        e->program = program;
        m_runEntries.append(e);
    }
    return e;
}

namespace {
QList<const RCompile *> gRunErrorExits;
} // namespace

void NoteRunErrorExit(const RCompile *program)
{
    if (gMainWindow)
        gMainWindow->SetRunError(true);
    if (program && !gRunErrorExits.contains(program))
        gRunErrorExits.append(program);
}

bool TakeRunErrorExit(const RCompile *program)
{
    return gRunErrorExits.removeAll(program) > 0;
}

void TFormOrvoEd::RefreshRunActions()
{
    UpdateDebugActions();
    UpdateTemplateMenu(false);
    UpdateScriptMenu(false);
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
        if (TFormEdit *page = gEditorList->At<TFormEdit>(i))
            page->BuildFileBar();
    UpdateMenus(false);
}

// ---- The entry

int TFormOrvoEd::RunScriptOrTemplate(int kind, TFormEdit *page, const QString &fileName, int step,
                                     const QString &arguments, int clearOutput, int *returnValue,
                                     int threaded, Rint64 start, Rint64 second,
                                     Rint64 calculatorValue)
{
    if (RunRequestHook)
        return RunRequestHook(kind, page, fileName, arguments);
    // A run while the debugger is paused continues it instead.
    if (threaded && ResumeDebugger(RDebugState::Continue))
        return 0;
    m_runKind = kind;
    const QString word = RunKindWord(kind);
    RCompileThread *thread = EnsureRunThread();
    QStringList argumentList;
    if (ParseRunArguments(arguments, argumentList) < 0)
        return -1;
    if (kind == 2 && !page) {
        TFormOrvoEd::ReportError(
            QStringLiteral("Could not run template because no file is currently open."));
        return -2;
    }
    // The source's own page when it is open.
    TFormEdit *sourcePage = nullptr;
    if (page && page->GetFileName() == fileName)
        sourcePage = page;
    else
        sourcePage = FindEditorForFile(fileName, 0);
    // The object the program compiles into: the page's template results, or the source's script
    // results.
    RCompile *program = nullptr;
    if (kind == 2)
        program = page->PrepareTemplateResults();
    else if (sourcePage)
        program = sourcePage->GetScriptResults();
    else if (page)
        program = page->GetScriptResults();
    else
        program = MainScriptResults();
    // The object holds a program that waits or runs: compiling into it
    // would pull the tree from under the worker, or from under the nested
    // run that asked for this one (a script running itself).
    if (IsRunQueued(program) || m_nestedRuns.contains(program)) {
        ::ShowStatusWarning(QStringLiteral("Could not execute ") + word +
                                QStringLiteral(" because a template or script is already running."),
                            -1);
        return -1;
    }
    // A debug run starts from a fresh state, stepping when asked.
    if (threaded && m_debugState) {
        m_debugState->Reset();
        if (step != 0)
            m_debugState->SetStepMode(step);
    }
    // An open source runs from a copy of what its editor holds.
    QString tempCopy;
    if (sourcePage) {
        const int written = sourcePage->WriteTempCopy(true, &tempCopy);
        if (written < 0)
            return written;
        if (page && page != sourcePage)
            sourcePage->SetFileBarRunOnFile(page->GetFileName(), true, page);
        sourcePage->SetUndoMark();
        // The run takes the text as it is now: its breakpoints hold again.
        sourcePage->SetBreakpointsDisabled(false);
    }
    // The page is linked to its source; a template runs with its permissions, from the page's
    // offset when none is given.
    int permissions = 0;
    if (kind == 2)
        LinkPageToTemplate(page, sourcePage, fileName, true);
    else
        LinkPageToScript(page, sourcePage, fileName, true);
    if (kind == 2) {
        permissions = gConfig ? gConfig->GetTemplatePermissions(fileName) : 0;
        // Left open, the run starts where the page keeps its offset.
        if (start < 0)
            start = qMax<Rint64>(0, page->templateOffset);
        if (second < 0)
            second = qMax<Rint64>(0, page->templateSecondValue);
    } else {
        QWidget *focus = QApplication::focusWidget();
        m_runFocus = focus && isAncestorOf(focus) ? focus : nullptr;
        if (start < 0)
            start = 0;
        if (second < 0)
            second = 0;
    }
    if (TFormVariables *variables = VariablesPanel())
        variables->StoreScrollState();
    QString status = QStringLiteral("Executing ") + word + QStringLiteral("...");
    if (!ActionDebugStop->shortcut().isEmpty())
        status += QStringLiteral(" (press ") +
                  ActionDebugStop->shortcut().toString(QKeySequence::NativeText) +
                  QStringLiteral(" to cancel)");
    ShowStatusMessageThrottled(status, 0);
    // The run is noted with its header line for the output panel.
    RunEntry *entry = NoteRunEntry(program);
    entry->kind = kind;
    TakeRunErrorExit(program);
    entry->page = page;
    entry->sourcePage = sourcePage;
    entry->source = fileName;
    // Names go into an HTML line: escaped.
    const QString shownSource = fileName.toHtmlEscaped();
    entry->header = page ? QStringLiteral("Executing ") + word + QStringLiteral(" '") +
                               shownSource + QStringLiteral("' on '") +
                               page->GetFileName().toHtmlEscaped() + QStringLiteral("'...<br>")
                         : QStringLiteral("Executing ") + word + QStringLiteral(" '") +
                               shownSource + QStringLiteral("'...<br>");
    RProgress *progress =
        RProgress::Begin(kind == 2 && page && page->GetFile() ? page->GetFile()->Size() : 0);
    // The output panel starts the run; each page remembers where undo stood.
    if (TFormOutput *output = OutputPanel()) {
        if (clearOutput && m_runQueue.isEmpty())
            output->Clear();
        output->SetRunFile(fileName, kind != 2 ? 1 : 0);
        output->BeginRun();
    }
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
        if (TFormEdit *open = gEditorList->At<TFormEdit>(i))
            open->RememberUndoState();
    // The rows point into the variables the compile frees: the expansion
    // is kept by name (one walk of the rows, just before they go), the
    // rows go. A view builds its rows again when it first asks for them
    // (restoring the expansion then).
    RVariableRows::SaveRowExpansion(program);
    RVariableRows::DropRowLists(program);
    if (program->AuxList)
        RVariableRows::ClearRows(program->AuxList);
    m_compiling = 1;
    program->Connect = thread->connect;
    // The heading goes out before a parse error of the compile, else when
    // the run starts.
    program->PendingOutput = entry->header + QLatin1Char('\n');
    int wake = 1;
    if (!threaded)
        wake = thread->connect->repliesEnabled.exchange(0);
    const bool script = kind != 2;
    int result = 0;
    try {
        result = program->Compile(
            fileName, script ? RUN_SCRIPT : RUN_TEMPLATE, tempCopy.isEmpty() ? fileName : tempCopy,
            page, script && page ? page->templateResults : nullptr, page ? page->GetEndian() : 0,
            permissions, kind == 3 ? 1 : 0, argumentList, start, second, clearOutput != 0,
            // A calculator block keeps the page's line numbers.
            kind == 3 ? int(calculatorValue) : 0);
    } catch (...) {
        TFormOrvoEd::ReportError(QStringLiteral("An internal error occurred executing a ") +
                                 GetRunKindName(kind) + QStringLiteral("."));
        result = -4;
    }
    // The run reads the target's document; the pages open now are its
    // numbered documents.
    if (result >= 0) {
        program->File = page ? page->GetFile() : nullptr;
        program->CollectOpenPages();
    }
    m_compiling = 0;
    // Runs the window starts while auto-show is held back ask nothing.
    if (TFormOutput *output = OutputPanel())
        program->RunOption = output->AutoShowSuppressed();
    if (!threaded)
        thread->connect->repliesEnabled.store(wake);
    int value = 0;
    if (result >= 0 && program->GetReturnInt(&value) < 0)
        value = 0;
    if (returnValue)
        *returnValue = value;
    if (result < 0)
        m_runError = true;
    if (kind == 2) {
        page->UpdateTemplateResults();
        page->RebindTemplateResults();
    }
    progress->End();
    if (!tempCopy.isEmpty())
        QFile::remove(tempCopy);
    m_runKind = -1;
    entry->restoringLayout = false;
    if (result < 0) {
        program->PendingOutput.clear();
        ShowRunFailed(kind);
        return result;
    }
    // A threaded run queues; a nested one runs here and now.
    if (threaded) {
        m_runQueue.append(program);
        if (!thread->isRunning() && m_runQueue.size() == 1)
            StartNextQueuedRun();
        return result;
    }
    program->Connect = thread->connect;
    program->Debugger = nullptr;
    if (TFormOutput *output = OutputPanel()) {
        WritePendingHeading(program, output, script);
        entry->outputMark = output->LoggedCount();
    }
    SetRunningProgram(script ? 1 : 2);
    RefreshRunActions();
    wake = thread->connect->repliesEnabled.exchange(0);
    m_nestedRuns.append(program);
    const int ran = program->Run();
    m_nestedRuns.removeOne(program);
    thread->connect->repliesEnabled.store(wake);
    if (returnValue && ran >= 0 && program->GetReturnInt(returnValue) < 0)
        *returnValue = 0;
    // The caller of a nested run learns that it failed: a script's
    // RunTemplate ends there (the error line is already written).
    if (ran < 0)
        result = ran;
    HandleRunFinished(program);
    SetRunningProgram(CurrentRunProgram() ? (CurrentRunProgram()->RunMode == RUN_TEMPLATE ? 2 : 1)
                                          : 0);
    RefreshRunActions();
    return result;
}

// ---- The queue and the thread

int TFormOrvoEd::StartNextQueuedRun()
{
    RCompileThread *thread = EnsureRunThread();
    while (!m_runQueue.isEmpty()) {
        RCompile *program = m_runQueue.first();
        if (!program) {
            m_runQueue.removeFirst();
            continue;
        }
        RunEntry *entry = FindRunEntry(program);
        const bool isTemplate = program->RunMode == RUN_TEMPLATE;
        // A template for a restored layout takes the results of a shared instance that already ran.
        if (isTemplate && entry && entry->restoringLayout) {
            if (RCompile *shared = FindSharedTemplateInstance(program->FileName)) {
                if (entry->page)
                    entry->page->SetTemplateResults(shared);
                m_runQueue.removeFirst();
                continue;
            }
        }
        // Template results refresh while the run goes on.
        if (isTemplate)
            m_templateResultsTimer->start(2000);
        // Every run carries the debug state, so that Pause reaches a run
        // started before debugging was switched on; breakpoints apply in
        // debug mode only.
        if (IsDebugMode() && m_debugState && !(entry && entry->restoringLayout))
            program->ApplyBreakpoints(m_breakpoints);
        else
            program->ClearBreakpointBits();
        program->Debugger = m_debugState;
        program->Connect = thread->connect;
        thread->program = program;
        if (TFormOutput *output = OutputPanel(); output && entry) {
            WritePendingHeading(program, output, !isTemplate);
            entry->outputMark = output->LoggedCount();
        }
        SetRunningProgram(isTemplate ? 2 : 1);
        RMainWindowServices::SetRunThread(thread);
        thread->start(QThread::InheritPriority);
        return 1;
    }
    return 0;
}

void TFormOrvoEd::On_ExecuteStarted()
{
    RefreshRunActions();
}

void TFormOrvoEd::On_ExecuteFinished()
{
    // The debugger panels let go of the program before anything frees it.
    DebugRunEnded();
    RCompileThread *thread = m_runThread;
    if (thread && thread->program) {
        RCompile *program = thread->program;
        thread->program = nullptr;
        // Functions of the results called later on this thread (read
        // functions, realtime highlights) must never stop at a breakpoint:
        // nothing would resume them.
        program->Debugger = nullptr;
        HandleRunFinished(program);
    }
    SetRunningProgram(0);
    if (!m_runQueue.isEmpty())
        m_runQueue.removeFirst();
    const int started = StartNextQueuedRun();
    // With nothing left to run, a batch run quits and otherwise the editor gets the focus back.
    if (!started) {
        m_templateResultsTimer->stop();
        if (IsNoUserInterface() && m_startupFlag)
            QuitApplication();
        else if (!IsQuitting())
            FocusCurrentFile(false);
    }
    RefreshRunActions();
}

void TFormOrvoEd::DisableBreakpointsOfEditedSource(RCompile *program)
{
    // The program runs the source as it was when the run started: once the
    // text changed, its breakpoints name lines the program no longer has.
    const RunEntry *entry = program ? FindRunEntry(program) : nullptr;
    TFormEdit *source = entry ? entry->sourcePage.data() : nullptr;
    RFile *document = source ? source->GetFile() : nullptr;
    if (!document || !document->UndoLog() || !document->UndoLog()->IsChangedSinceMark() ||
        source->AreBreakpointsDisabled())
        return;
    source->SetBreakpointsDisabled(true);
    ::ShowWarning(QStringLiteral(
        "Source has been modified. Debug line numbers may not match. Breakpoints disabled."));
}

// ---- The end of a run

void TFormOrvoEd::ShowRunFailed(int kind)
{
    // The run's "Executing ..." message goes; a warning of the run (a
    // cancel) that is still held stays.
    ShowStatusMessageThrottled(GetRunKindName(kind) + QStringLiteral(" execution failed."), 0);
}

void TFormOrvoEd::HandleRunFinished(RCompile *program)
{
    if (!program)
        return;
    RunEntry *entry = FindRunEntry(program);
    const int kind = entry ? entry->kind : (program->RunMode == RUN_TEMPLATE ? 2 : 1);
    try {
        TFormEdit *page = entry ? entry->page.data() : nullptr;
        TFormEdit *sourcePage = nullptr;
        if (entry) {
            if (page && page->GetFileName() == entry->source)
                sourcePage = page;
            else
                sourcePage = FindEditorForFile(entry->source, 0);
        }
        // What the run printed is written before the result line.
        if (TFormOutput *output = OutputPanel())
            output->On_FlushOutput();
        const bool errorExit = TakeRunErrorExit(program);
        const bool failed = program->ExitCode < 0 || HasErrorReports(program) || errorExit;
        if (failed) {
            m_runError = true;
            ShowRunFailed(kind);
        } else {
            const QString message = kind == 2 ? QStringLiteral("Template executed successfully.")
                                    : kind == 3
                                        ? QStringLiteral("Calculator executed successfully.")
                                        : QStringLiteral("Script executed successfully.");
            TFormOutput *output = OutputPanel();
            if (output && entry && output->LoggedCount() == entry->outputMark)
                output->On_LogOutput(message + QLatin1Char('\n'), -1, 0, kind != 2, 0);
            ShowStatusMessageThrottled(message, 0);
        }
        if (kind == 3)
            FinishCalculatorRun(program, sourcePage, failed);
        // A template's results are shared and shown; the pages report what the run changed.
        if (kind == 2) {
            RebuildShownRows(program, true);
            for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
                if (TFormEdit *open = gEditorList->At<TFormEdit>(i))
                    open->ReportScriptModifications(-1);
            if (page && page->templateResults == program) {
                page->RebuildTemplateColors();
                page->On_InvalidateAll(1);
            }
            if (gConfig && !program->FileName.isEmpty())
                gConfig->SetTemplatePermissions(program->FileName, int32_t(program->Permissions));
            if ((program->HighlightLineFunction != -1 || program->HighlightBytesFunction != -1) &&
                program->HighlightSharing && !m_sharedTemplates.Contains(program)) {
                // The list owns it now; the page makes a new object next run.
                if (page && page->templateResults == program && page->OwnsTemplateResults())
                    (void)page->ownedTemplateResults.release();
                // An older instance of the same name hands its pages over.
                m_sharedTemplates.AddOrReplace(program, RPageHost::Get()->OpenPages());
            }
            QueueVariablesRefresh(page && page->templateResults == program ? page : nullptr);
        } else {
            // A script's page becomes current unless an error line of the
            // run took the focus to the error.
            RebuildShownRows(program, true);
            for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
                if (TFormEdit *open = gEditorList->At<TFormEdit>(i))
                    open->ReportScriptModifications(-1);
            TFormOutput *output = OutputPanel();
            if (!(output && output->ErrorLineShown())) {
                if (!page) {
                    if (sourcePage)
                        SetCurrentFile(sourcePage, false);
                } else if (sourcePage && sourcePage == gCurrentEditor &&
                           (!gConfig || gConfig->ShowEditAfterRun) &&
                           !page->IsInSameTabWidget(sourcePage)) {
                    // The target comes forward in its own group; the script
                    // stays where the user works.
                    page->MakeCurrent(true);
                } else if (page != gCurrentEditor) {
                    SetCurrentFile(page, false);
                }
            }
            QueueVariablesRefresh(nullptr);
        }
        UpdateInspectorPanel();
        // What the program asked of the window: closing its page, opening or closing a project, or
        // quitting.
        if (program->TerminateRequested == 0) {
            // Read first: closing the page may free the program with it.
            const bool closePage = program->CloseOwnPage && page;
            const bool projectRequest = program->ProjectRequest != 0;
            const QString name = program->ProjectFileName;
            program->CloseOwnPage = 0;
            program->ProjectRequest = 0;
            if (closePage)
                CloseFile(page, true, false, 1);
            // ProjectOpen and ProjectClose of the program, the last one wins.
            if (projectRequest) {
                if (!name.isEmpty())
                    OpenProjectOrWorkspace(name);
                else if (m_project)
                    CloseProject(true);
            }
        } else if (program->TerminateRequested == 2) {
            if (!RMainWindowServices::IsSafeMode())
                RunExitScripts();
            QuitApplication();
        } else if (QueryCloseAll()) {
            QuitApplication();
        }
    } catch (...) {
        TFormOrvoEd::ReportError(QStringLiteral("An internal error occurred executing a ") +
                                 GetRunKindName(kind) + QStringLiteral(". (2)"));
    }
}

// ---- Partial results

void TFormOrvoEd::On_TemplateResultsUpdateTimer_timeout()
{
    if (m_debugState && m_debugState->IsPaused())
        return;
    RCompile *program = CurrentRunProgram();
    if (!program || !m_runThread->isRunning()) {
        m_templateResultsTimer->stop();
        return;
    }
    if (program->RunMode != RUN_TEMPLATE)
        return;
    m_templateResultsTimer->setInterval(5000);
    // When the worker does not come to a statement soon (it waits for this
    // thread, or runs a long function) the refresh waits for the next tick.
    ShowRunningResults(program, 200);
}

bool TFormOrvoEd::ShowRunningResults(RCompile *program, int waitMs)
{
    RunEntry *entry = FindRunEntry(program);
    TFormEdit *page =
        entry && program->RunMode == RUN_TEMPLATE ? entry->page.data() : nullptr;
    const auto show = [&] {
        RebuildShownRows(program, false);
        if (page)
            page->RebindTemplateResults();
        else
            RefreshVariablesPanel();
    };
    // A worker waiting at a breakpoint touches nothing until resumed.
    if (waitMs < 0) {
        show();
        return true;
    }
    return program->ReadResultsLocked(waitMs, show);
}

// ---- Rows of the views

void TFormOrvoEd::RebuildShownRows(RCompile *program, bool finished)
{
    if (!finished) {
        const int locals[2] = {gConfig ? gConfig->ShowLocalVariables : 0,
                               gConfig ? gConfig->ShowLocalVariablesInPages : 0};
        for (int view = 0; view < 2; ++view)
            RVariableRows::BuildRowList(program, view, 1, locals[view], 1);
        program->ValuesResized = 0;
        return;
    }
    // Rows shown during the run carry the user's expansion; lists made
    // before the run are empty and keep the expansion saved when it began.
    for (int view = 0; view < 2; ++view) {
        const RList *rows = program->RowLists[view];
        if (rows && rows->Count > 0)
            RVariableRows::SaveViewExpansion(program, view);
    }
    RVariableRows::DropRowLists(program);
    program->ValuesResized = 0;
}

// ---- Teardown

void TFormOrvoEd::ShutdownRuns()
{
    m_templateResultsTimer->stop();
    m_runQueue.clear();
    if (m_runThread) {
        disconnect(m_runThread, nullptr, this, nullptr);
        if (m_runThread->isRunning())
            RMainWindowServices::StopRunThread(3000);
        if (m_runThread->isRunning()) {
            // Never destroyed while it runs: it is left to the process.
            m_runThread = nullptr;
        } else {
            if (RMainWindowServices::RunThread() == m_runThread)
                RMainWindowServices::SetRunThread(nullptr);
            RCompileConnect *bridge = m_runThread->connect;
            if (bridge && bridge->base && bridge->base->connect == bridge)
                bridge->base->connect = nullptr;
            delete bridge;
            delete m_runThread;
            m_runThread = nullptr;
        }
    }
    for (RunEntry *e : m_runEntries)
        delete e;
    m_runEntries.clear();
    {
        // A shared instance may be bound to pages; they forget it first.
        QList<TFormEdit *> pages;
        for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
            pages.append(gEditorList->At<TFormEdit>(i));
        for (TFormEdit *page : pages)
            for (int k = 0; page && k < m_sharedTemplates.GetCount(); ++k)
                if (page->templateResults == m_sharedTemplates.GetItem(k))
                    page->templateResults = nullptr;
        m_sharedTemplates.Clear({});
    }
    delete m_mainScript;
    m_mainScript = nullptr;
}
