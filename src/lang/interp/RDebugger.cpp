/*
 * Decides when the worker pauses before a statement and binds the editor's breakpoints to
 * statement nodes. Wants is the quick test the executor makes. Hook then filters repeated lines
 * and stepped-over frames, records the stop in the compile and the shared state, lends the results
 * to the views, announces the stop and blocks until the GUI resumes. ApplyBreakpoints first clears
 * every node's breakpoint bit, then sets it again per source file for enabled lists and for the
 * run-to-cursor list.
 */
#include "lang/interp/RDebugger.h"
#include "base/containers/RList.h"
#include "base/threads/RMessages.h"
#include "lang/front/RNode.h"
#include "lang/interp/RBreakpoints.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RDebugState.h"
#include "lang/interp/RFunctions.h"

#include <QCoreApplication>
#include <QThread>

bool RDebugger::Wants(const RDebugState *state, const RNode *node)
{
    // A statement carrying the breakpoint bit qualifies in any mode; other statements qualify only
    // while a step mode is active.
    return state && node && node->IsStatement() &&
           (node->HasBreakpoint() || state->GetStepMode() != RDebugState::Continue);
}

bool RDebugger::IsSkippedKind(const RNode *node)
{
    // Function definitions, typedefs and declarations without an initializer (no Right) give
    // nothing to stop at, and unforced stops pass over them.
    return node->Kind == NODE_FUNCTION || node->Kind == NODE_TYPEDEF ||
           (node->Kind == NODE_DECLARATION && !node->Right);
}

bool RDebugger::Hook(RCompile *compile, RDebugState *state, RNode *node, int force)
{
    if (!node)
        return false;
    // Only the application's thread resumes a stop, so it never stops
    // itself: the read functions and highlights it calls on a paused or
    // finished program run through.
    if (const QCoreApplication *app = QCoreApplication::instance();
        app && QThread::currentThread() == app->thread())
        return false;
    // A cancelled run never stops again: it is on its way out.
    if (compile->RunCancelFlag && compile->RunCancelFlag->load(std::memory_order_relaxed) != 0)
        return false;
    // Line numbers keep 29 bits; sign-extend them.
    const int line = int32_t(node->Line << 3) >> 3;
    // Example of the line decoding above: a stored 0x1FFFFFFF shifted left by 3 is 0xFFFFFFF8, and
    // shifting back gives -1; the top three bits are discarded.
    if (!force && state) {
        // A second statement on the line of the last stop runs through. EnterCall, LeaveCall and
        // NewIteration reset LastLine to -1, so the line can stop again.
        if (line == state->LastLine.load(std::memory_order_relaxed))
            return false;
        int mode = state->GetStepMode();
        // Under step over or step out, statements in deeper frames run on unless they carry their
        // own breakpoint.
        if (!node->HasBreakpoint() && state->GetDepth() > 0 &&
            (mode == RDebugState::StepOver || mode == RDebugState::StepOut))
            return false;
        // The node's Left child is checked too, so a statement wrapping a skipped kind is also
        // passed over.
        if (IsSkippedKind(node) || (node->Left && IsSkippedKind(node->Left)))
            return false;
    }
    // A forced stop without a debug state has nothing to wait on, so it returns without stopping.
    if (!state)
        return false;
    QString fileName;
    int sourceLine = compile->MapLine(line, &fileName);
    // Lines outside the preprocessed range have no file, so the name is emptied while the mapped
    // line is kept.
    if (line <= 0 || line > compile->GetPreprocessedLineCount())
        fileName.clear();
    // Stored before the wait, so after resuming the next statement on this same line does not stop
    // again.
    state->LastLine.store(line, std::memory_order_relaxed);
    compile->BreakFileName = fileName;
    compile->BreakLine = sourceLine;
    compile->Paused = 1;
    // The panels paint the variables while the run stands here; they are
    // let in before the stop is announced.
    compile->LendResults();
    state->PrepareWait(fileName, sourceLine);
    if (compile->Connect)
        emit compile->Connect->onBreakpoint(fileName, sourceLine);
    // An error stop says so once the window has taken the stop in: moving
    // to the stopped line clears the status bar.
    if (force)
        ShowStatusMessage(QStringLiteral("Stopped."));
    state->Wait();
    // The results come back only after the wait returns, so the views hold them for the whole
    // stop.
    compile->TakeResultsBack();
    compile->Paused = 0;
    // Attribute functions that failed before the stop are tried again.
    if (compile->AttributeFunctions)
        for (int i = 1; i < compile->AttributeFunctions->Count; ++i)
            compile->AttributeFunctions->At<RAttributeFunction>(i)->Failed = 0;
    return true;
}

void RDebugger::ClearBreakpointBits(RCompile *compile)
{
    // Walks the whole node pool, not only statements, so no node keeps a stale bit.
    for (RNode *node = compile->NodePoolFirst; node; node = node->PoolNext)
        node->Line &= ~NODE_BREAKPOINT;
}

bool RDebugger::BindList(RCompile *compile, RBreakpointList *list, int fileIndex)
{
    bool bound = false;
    const int mapped = compile->GetPreprocessedLineCount();
    // Iterates from last to first, so RemoveAt(b) does not shift the entries still to be visited.
    for (int b = list->GetCount() - 1; b >= 0; --b) {
        const Rint64 wanted = list->GetLine(b);
        RNode *choice = nullptr;
        Rint64 choiceLine = 0;
        for (RNode *node = compile->NodePoolFirst; node; node = node->PoolNext) {
            if (!node->IsStatement())
                continue;
            int p = node->LineNumber();
            if (p <= 0 || p > mapped)
                continue;
            const RLineMapEntry &entry = compile->Lines[size_t(p - 1)];
            if (entry.File != fileIndex || entry.Line < wanted)
                continue;
            if (!choice || entry.Line < choiceLine) {
                choice = node;
                choiceLine = entry.Line;
            }
        }
        // With no statement at or after the wanted line, the breakpoint is dropped from the list.
        if (!choice) {
            list->RemoveAt(b);
            continue;
        }
        choice->Line |= NODE_BREAKPOINT;
        bound = true;
        // The entry is moved to the line it actually bound to, e.g. from 10 to 12 in the example
        // above.
        if (choiceLine > wanted)
            list->SetLine(b, choiceLine);
    }
    return bound;
}

int RDebugger::ApplyBreakpoints(RCompile *compile, RBreakpointSets *sets)
{
    ClearBreakpointBits(compile);
    if (!sets)
        return 0;
    bool any = false;
    // Without a SourceFiles list only the main file, index 0, is bound. Its path always comes from
    // compile->FileName, never from the list.
    int files = compile->SourceFiles ? compile->SourceFiles->Count : 1;
    for (int k = 0; k < files; ++k) {
        QString name = k == 0 ? compile->FileName : compile->SourceFiles->At<RSourceFile>(k)->Path;
        RBreakpointList *list = sets->Find(name, false);
        // Disabled lists are skipped, but the run-to-cursor list is bound whether or not the
        // file's list is disabled.
        if (list && list->GetCount() > 0 && !list->disabled)
            any = BindList(compile, list, k) || any;
        RBreakpointList *target = sets->GetRunToCursor(name);
        if (target && target->GetCount() > 0)
            any = BindList(compile, target, k) || any;
    }
    return any ? 1 : 0;
}

void RCompile::DebugHook(RNode *node, int force)
{
    // force bypasses Wants, so error stops reach Hook even on non-statement nodes or with no step
    // mode set.
    if (force || RDebugger::Wants(Debugger, node))
        RDebugger::Hook(this, Debugger, node, force);
}

int RCompile::ApplyBreakpoints(RBreakpointSets *sets)
{
    return RDebugger::ApplyBreakpoints(this, sets);
}

void RCompile::ClearBreakpointBits()
{
    RDebugger::ClearBreakpointBits(this);
}
