// Expressions, statements and local variables of a running program.
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/files/RSystemUtils.h"
#include "base/text/RFormat.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RResultStructs.h"
#include "lang/interp/RVariable.h"
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

// Thins out the clock reads of the cancellation poll; shared by every
// compile without a lock, a lost count is harmless.
int RCompile::PollCount = 0;
// Clock time, in milliseconds, of the last two-second progress refresh. It is shared by every
// compile, like PollCount. Starting at zero makes the first slow statement poll that reaches the
// clock check refresh at once.
static Rint64 gLastPollUpdate = 0;

// Milliseconds of a coarse monotonic clock: the poll only needs to tell
// whether two seconds passed, and reads it often.
static Rint64 PollClockMs()
{
    // The coarse monotonic clock does not jump when the wall clock is set, so a gap of two seconds
    // is measured truly. For example, tv_sec 12 and tv_nsec 345678901 give 12000 + 345 = 12345 ms.
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return Rint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Hooks installed from outside the interpreter and read on whichever thread runs a program; both
// stay null until installed. FindVariable checks the constant hook for null before calling it.
static std::atomic<RBuiltinCallHandler> gBuiltinCallHandler{nullptr};
static std::atomic<RBuiltinConstantLookup> gBuiltinConstantLookup{nullptr};

void InstallBuiltinConstantLookup(RBuiltinConstantLookup lookup)
{
    // The store uses the default sequentially consistent order; the readers only need the pointer
    // itself and load it relaxed.
    gBuiltinConstantLookup.store(lookup);
}

RBuiltinConstantLookup BuiltinConstantLookup()
{
    return gBuiltinConstantLookup.load(std::memory_order_relaxed);
}

void InstallBuiltinCallHandler(RBuiltinCallHandler handler)
{
    gBuiltinCallHandler.store(handler);
}

// ---------------------------------------------------------------- cancellation

void RCompile::CheckCancelPoll(RNode *node, Rint64 amount)
{
    // Fast path of the poll, taken only while a run's cancel flag is set up, no function or
    // on-demand variable is running, and no cancel has been asked. A statement poll (amount 0)
    // returns ten times in a row: calls 1 to 10 raise PollCount to 10, and the 11th goes to
    // CheckCancelSlow, which raises it to 11, resets it and reads the clock. Once the flag is
    // nonzero, every poll goes the slow way so IsCancelled is seen at once.
    if (RunCancelFlag && !CurrentFunction && !OnDemandVariable &&
        RunCancelFlag->load(std::memory_order_relaxed) == 0) {
        if (amount == 0) {
            if (PollCount < 10) {
                ++PollCount;
                return;
            }
        } else if (amount > 0 && PendingProgressCount < 63) {
            // Placement amounts are summed here 63 times. The 64th call finds the count at 63,
            // goes to CheckCancelSlow, adds its own amount and reports all 64 in one Update.
            PendingProgress += amount;
            ++PendingProgressCount;
            return;
        }
    }
    // Negative amounts always land here, as do all polls inside a function or an on-demand
    // variable, where only the deadline check below applies.
    CheckCancelSlow(node, amount);
}

void RCompile::CheckCancelSlow(RNode *node, Rint64 amount)
{
    // A realtime call runs inside a paint: it may not hang the window.
    if (CallDeadlineMs && PollClockMs() > CallDeadlineMs)
        throw ECallTimeout();
    // Inside a function or while an on-demand variable is made, a poll checks only the deadline.
    // There is no yielding of results, no progress report and no cancel check.
    if (CurrentFunction || OnDemandVariable)
        return;
    // Only at statement polls: a placement poll comes before the variable
    // is complete.
    if (amount == 0 && ResultsLockHeld && ResultsWanted.load(std::memory_order_relaxed))
        YieldResults();
    // The run's own reporter, which Run sets up, comes first; without one, the thread's reporter
    // is used, and with neither the poll does nothing more.
    RProgress *progress = RunProgress ? RunProgress : RProgress::GetForThread();
    if (!progress)
        return;
    if (amount > 0) {
        // Placed bytes are passed on in batches: each report reads the clock.
        PendingProgress += amount;
        if (++PendingProgressCount >= 64) {
            // For example, 64 placements of 4 bytes each reach the reporter as one Update of 256,
            // then the sum and the count start again from zero.
            progress->Update(PendingProgress);
            PendingProgress = 0;
            PendingProgressCount = 0;
        }
    } else if (++PollCount > 10) {
        // This branch reads the clock on every 11th statement poll. Since gLastPollUpdate is
        // shared, all compiles together refresh the reporter at most once per two seconds.
        PollCount = 0;
        Rint64 now = PollClockMs();
        if (now - gLastPollUpdate >= 2000) {
            // The GUI reporter only needs its events processed; a worker's
            // shows the bar and its Cancel button only on a refresh that
            // counts, so a run with no total still reports that it goes on.
            progress->Update(progress->GuiThread ? -1 : 0);
            gLastPollUpdate = now;
        }
    }
    // A cancel shows a status message naming a script or a template by RunMode, then raises the
    // error at the node being polled, so the run stops at that statement.
    if (progress->IsCancelled()) {
        ShowStatusWarning(RunMode != RUN_TEMPLATE ? QStringLiteral("Script cancelled by user.")
                                                  : QStringLiteral("Template cancelled by user."),
                          -1);
        Error(node, "Cancelled by user.");
    }
}

// Worker side of the results hand-over. The mutex is held only while the two Inside flags change,
// never across Run. ResultsWorkerInside and ResultsReaderInside exclude each other, so a reader
// sees results only while this worker has stepped out at a poll.
int RCompile::RunHoldingResults()
{
    {
        std::unique_lock<std::mutex> lock(ResultsMutex);
        // Waits until any reader that got in first has left; the predicate form guards against
        // spurious wake-ups.
        ResultsWake.wait(lock, [this] { return !ResultsReaderInside; });
        ResultsWorkerInside = true;
    }
    // Tells this thread's polls, LendResults and TakeResultsBack that the hand-over is in force.
    // Outside RunHoldingResults those do nothing.
    ResultsLockHeld = 1;
    const int result = Run();
    ResultsLockHeld = 0;
    {
        std::lock_guard<std::mutex> lock(ResultsMutex);
        ResultsWorkerInside = false;
    }
    // Readers blocked in ReadResultsLocked wait for the worker flag to clear, so they are woken
    // once the run is over.
    ResultsWake.notify_all();
    return result;
}

void RCompile::YieldResults()
{
    // Called only from a statement poll of a worker that holds the results, after a reader has
    // raised ResultsWanted. Each wait below releases the mutex while it sleeps.
    std::unique_lock<std::mutex> lock(ResultsMutex);
    ResultsWorkerInside = false;
    ResultsWake.notify_all();
    // The reader clears the flag when done or when it gave up; the limit
    // only guards against one that went away before coming in.
    ResultsWake.wait_for(lock, std::chrono::seconds(2), [this] {
        return ResultsWanted.load() == 0 && !ResultsReaderInside;
    });
    // After the two-second limit, a reader that did get in may still be reading. The worker does
    // not take the results back until it has left.
    ResultsWake.wait(lock, [this] { return !ResultsReaderInside; });
    ResultsWorkerInside = true;
}

void RCompile::LendResults()
{
    // Without RunHoldingResults there is nothing to lend. TakeResultsBack is its counterpart: it
    // waits for any reader to leave and marks the worker inside again.
    if (!ResultsLockHeld)
        return;
    {
        std::lock_guard<std::mutex> lock(ResultsMutex);
        ResultsWorkerInside = false;
    }
    ResultsWake.notify_all();
}

void RCompile::TakeResultsBack()
{
    if (!ResultsLockHeld)
        return;
    std::unique_lock<std::mutex> lock(ResultsMutex);
    ResultsWake.wait(lock, [this] { return !ResultsReaderInside; });
    ResultsWorkerInside = true;
}

// Reader side: runs read() while the worker is out, or gives up after waitMs and returns false
// without calling it. ResultsWanted is raised before waiting, so the worker's next statement poll
// yields. A waitMs of 0 gets in only if the worker is already out.
bool RCompile::ReadResultsLocked(int waitMs, const std::function<void()> &read)
{
    ResultsWanted.store(1);
    bool entered;
    {
        std::unique_lock<std::mutex> lock(ResultsMutex);
        entered = ResultsWake.wait_for(lock, std::chrono::milliseconds(waitMs),
                                       [this] { return !ResultsWorkerInside; });
        // On a timeout the request is withdrawn, so the worker's polls stop yielding for a reader
        // that is no longer there.
        if (entered)
            ResultsReaderInside = true;
        else
            ResultsWanted.store(0);
    }
    if (entered) {
        // The read runs outside the mutex. The worker stays out meanwhile, because YieldResults
        // and TakeResultsBack wait while ResultsReaderInside is set.
        read();
        std::lock_guard<std::mutex> lock(ResultsMutex);
        ResultsReaderInside = false;
        ResultsWanted.store(0);
    }
    // Wakes a worker waiting in YieldResults in both cases: after the read, or after a withdrawn
    // request.
    ResultsWake.notify_all();
    return entered;
}

// ControlState holds 1 after a return, 2 after a break and 3 after a continue (see Execute). A
// break or continue still set here has left every loop or switch that could take it. A pending
// return is no error here.
void RCompile::CheckMisplaced()
{
    if (ControlNode && ControlState == 3)
        Error(ControlNode, "Misplaced continue.");
    if (ControlNode && ControlState == 2)
        Error(ControlNode, "Misplaced break.");
}

void RCompile::SetReturnValue(const RValue &value, bool print)
{
    StoreReturnValue(value, print);
}

// ---------------------------------------------------------------- statements

int RCompile::Execute(RNode *statement, bool inForInit)
{
    // Returns 0 without running anything when the statement is null or a return, break or continue
    // is still pending. This is how the statements after a jump are skipped.
    CheckCancel(statement, 0);
    if (!statement || ControlState != 0)
        return 0;
    DebugPoll(statement);
    switch (statement->Kind) {
    // A list is a chain of NODE_STATEMENTS whose Left is a statement and whose Right is the next
    // link, the last statement itself, or null. For a;b;c, shaped S(a, S(b, c)): a runs, then the
    // link S(b, c) is polled and b runs, then c, which is not a link, runs and the walk ends. A
    // jump set by c needs no check, as Execute returns at once on a pending state.
    case NODE_STATEMENTS: {
        RNode *element = statement;
        for (;;) {
            Execute(element->Left, false);
            RNode *next = element->Right;
            if (!next)
                break;
            if (next->Kind != NODE_STATEMENTS) {
                Execute(next, false);
                break;
            }
            if (ControlState != 0)
                break;
            element = next;
            // Each statement of a list is its own stop of the debugger.
            DebugPoll(element);
        }
        break;
    }
    case NODE_IF: {
        ConstantSize = 0;
        // The branch node holds the then-statement in Left and the else-statement in Right. A
        // missing else is a null that Execute skips.
        RNode *branches = statement->Right;
        if (EvaluateCondition(statement->Left))
            Execute(branches ? branches->Left : nullptr, false);
        else
            Execute(branches ? branches->Right : nullptr, false);
        break;
    }
    case NODE_FOR:
        ConstantSize = 0;
        ExecuteFor(statement);
        break;
    case NODE_WHILE:
        ConstantSize = 0;
        // A continue is cleared and the condition is tested again; a break is cleared and ends the
        // loop. A return (state 1) also ends the loop but stays set, so the code around the loop
        // stops too.
        while (EvaluateCondition(statement->Left)) {
            DebugNewIteration();
            Execute(statement->Right, false);
            if (ControlState == 3) {
                ControlState = 0;
            } else if (ControlState == 2) {
                ControlState = 0;
                break;
            } else if (ControlState != 0) {
                break;
            }
        }
        break;
    case NODE_DO_WHILE:
        ConstantSize = 0;
        // The body runs once before the condition is first tested. A continue goes on to the
        // condition, as in C.
        do {
            DebugNewIteration();
            Execute(statement->Right, false);
            if (ControlState == 3) {
                ControlState = 0;
            } else if (ControlState == 2) {
                ControlState = 0;
                break;
            } else if (ControlState != 0) {
                break;
            }
        } while (EvaluateCondition(statement->Left));
        break;
    case NODE_RETURN:
        ConstantSize = 0;
        // A return without an expression leaves the stored return value as it was. The value is
        // printed only when Locals is null.
        if (statement->Left) {
            RValue value = Evaluate(statement->Left, false);
            SetReturnValue(value, Locals == nullptr);
        }
        // The return stays pending until code outside these statements clears it. Every enclosing
        // list, loop and switch stops on it.
        ControlState = 1;
        ControlNode = statement;
        break;
    case NODE_BREAK:
        ConstantSize = 0;
        ControlState = 2;
        ControlNode = statement;
        break;
    case NODE_CONTINUE:
        ConstantSize = 0;
        ControlState = 3;
        ControlNode = statement;
        break;
    case NODE_SWITCH:
        ConstantSize = 0;
        ExecuteSwitch(statement);
        break;
    case NODE_DECLARATION:
        ExecuteDeclaration(statement, inForInit);
        break;
    // Types and functions are set up before the run; meeting their nodes as statements does
    // nothing.
    case NODE_TYPEDEF:
    case NODE_FUNCTION:
    case NODE_LINKED_FUNCTION:
        break;
    default: {
        // Any other node is an expression statement. Its value is dropped, and
        // FreeDroppedResultStruct deals with a result structure it may carry.
        RValue dropped = Evaluate(statement, false);
        FreeDroppedResultStruct(dropped);
        break;
    }
    }
    return 1;
}

// The header holds the initialiser in First, the condition in Third and the step in Fourth; the
// body is Left. A missing condition loops until a break or return. A declaration as initialiser
// runs with inForInit, which makes its variables local and lets CreateVariable reuse one of the
// same name when the loop runs again.
void RCompile::ExecuteFor(RNode *node)
{
    RNode *header = node->Right;
    RNode *body = node->Left;
    if (header && header->First) {
        if (header->First->Kind == NODE_DECLARATION)
            Execute(header->First, true);
        else
            Evaluate(header->First, false);
    }
    // A pending return ends the loop here, at the next test of ControlState, since only a break
    // and a continue are cleared in the body's checks.
    while (ControlState == 0) {
        if (header && header->Third && !EvaluateCondition(header->Third))
            break;
        DebugNewIteration();
        Execute(body, false);
        if (ControlState == 3) {
            ControlState = 0;
        } else if (ControlState == 2) {
            ControlState = 0;
            break;
        }
        // The step also runs after a continue, as in C, since the continue was cleared first.
        if (header && header->Fourth)
            Evaluate(header->Fourth, false);
    }
}

// Two passes over the element chain, whose Left items are case labels, default labels and
// statements. The first pass evaluates case values in order until one matches, remembering the
// first default, then runs every later statement, falling through labels, until a break. If
// nothing matched, the second pass runs from just after the default to the end of the chain.
void RCompile::ExecuteSwitch(RNode *node)
{
    RValue value = Evaluate(node->Left, false);
    RNode *defaultElement = nullptr;
    bool matched = false;
    for (RNode *element = node->Right; element && ControlState == 0; element = element->Right) {
        RNode *item = element->Left;
        if (!matched) {
            if (item && item->Kind == NODE_DEFAULT) {
                // For switch (5) { case 1: X; default: D; case 2: Y; } no case matches, so the
                // second pass runs D and then falls through into Y, skipping the label.
                if (!defaultElement)
                    defaultElement = element;
            } else if (item && item->Kind == NODE_CASE) {
                RValue caseValue = Evaluate(item->Left, false);
                // Compare gives -1, 0 or 1, or RV_NOT_COMPARABLE for values such as a string
                // tested against a number.
                int compared = value.Compare(caseValue);
                if (compared == RV_NOT_COMPARABLE)
                    Error(item, "Could not compare value in the case statement.");
                matched = compared == 0;
            }
            continue;
        }
        if (item && (item->Kind == NODE_CASE || item->Kind == NODE_DEFAULT))
            continue;
        Execute(item, false);
    }
    if (!matched && defaultElement) {
        for (RNode *element = defaultElement->Right; element && ControlState == 0;
             element = element->Right) {
            RNode *item = element->Left;
            if (item && (item->Kind == NODE_CASE || item->Kind == NODE_DEFAULT))
                continue;
            Execute(item, false);
        }
    }
    // The switch takes a break, as a loop would; a pending return stays set for the code around
    // it.
    if (ControlState == 2)
        ControlState = 0;
    if (ControlNode && ControlState == 3)
        Error(ControlNode, "Misplaced continue.");
}

// ---------------------------------------------------------------- variables

RVariable *RCompile::AccessLocalArray(RNode *node, RQuickList *list, RCompile *origin, bool quiet,
                                      int *cachedIndex)
{
    // Looks a name up in one variable list and returns the variable, or a temporary element for an
    // indexed local array. Variables that are not local, and structs, are left to ResolveTemplate,
    // which handles members and indexes for them. A null list or an unknown name gives null, so
    // FindVariable goes on to the next scope.
    if (!list)
        return nullptr;
    RVariable *variable = FindInList(list, node->Name);
    if (!variable)
        return nullptr;
    if (!(variable->Flags & VF_LOCAL) || (variable->Flags & VF_STRUCT))
        return ResolveTemplate(node, variable, list, origin, quiet, 0);
    // Right holds a member access, which a plain local value has no use for.
    if (node->Right) {
        if (quiet)
            return nullptr;
        Error(node, "Operator '.' not allowed on variable '%s'.", node->Name);
    }
    if (!node->Left) {
        // Without an index the variable itself is returned, not a temporary, so callers must not
        // free it.
        ReadBoundElement(variable, variable->Value);
        return variable;
    }
    if (!variable->Value || !variable->Value->IsArray())
        Error(node, "Variable '%s' is not an array.", node->Name);
    int index = EvaluateIndex(node->Left, origin, cachedIndex);
    // Length counts the elements, so an array of 4 accepts 0 to 3 and rejects 4. Negative indexes
    // were already refused by EvaluateIndex.
    if (index >= variable->Value->Length) {
        if (quiet)
            return nullptr;
        Error(node, "Array index out of range.");
    }
    // An element is a temporary record that points back at its array through Parent and keeps its
    // index in Start. WriteVariableOut uses both to put a changed element back with SetElement.
    RVariable *element = new RVariable;
    element->Name = StrDup("__");
    element->TypeIndex = variable->TypeIndex;
    element->Flags = (variable->Flags & VF_ENUM) | VF_LOCAL | VF_TEMPORARY | VF_ARRAY_ELEMENT;
    element->Value = new RValue;
    // Array value types sit RV_ARRAY above their element types, as CreateVariable builds them, so
    // the difference gives the scalar type of one element.
    element->Value->InitScalar(variable->Value->Type - RV_ARRAY, 0);
    element->Start = index;
    element->Parent = variable;
    if (element->Value->GetElement(*variable->Value, index) < 0) {
        FreeVariable(element);
        Error(node, "Error in array access. Operation not allowed.");
    }
    return element;
}

// An index is evaluated in the compile that asked (origin), so its names resolve where the
// expression was written. A cachedIndex of -1 means not yet known. After the first evaluation it
// holds the index, and a second call neither evaluates the expression again nor repeats its side
// effects.
int RCompile::EvaluateIndex(RNode *index, RCompile *origin, int *cachedIndex)
{
    if (cachedIndex && *cachedIndex != -1)
        return *cachedIndex;
    RCompile *compile = origin ? origin : this;
    RValue value = compile->Evaluate(index, false);
    RValue converted;
    if (RValue::Convert(&converted, &value, RV_INT, false) < 0)
        Error(index, "Array index was not an integral type.");
    // The value is converted to a 32-bit int first, so for example an index of -1 is caught here
    // whatever its type was.
    if (converted.Int < 0)
        Error(index, "Array index was negative.");
    if (cachedIndex)
        *cachedIndex = converted.Int;
    return converted.Int;
}

// The order of the search decides which name wins: the 'this' and 'parentof' forms, the cached
// top-level record, named constants, the function's locals, the current struct's members (and, in
// a template, those of the structs around it), the top-level variables, the parent compile (not
// for templates), and last the built-in constants. A constant found for a write is an error. With
// quiet set, only the not-found errors are left out.
RVariable *RCompile::FindVariable(RNode *node, bool forRead, RCompile *origin, bool quiet)
{
    if (node->Kind == NODE_THIS) {
        if (!CurrentStruct) {
            if (quiet)
                return nullptr;
            Error(node, "'this' variable is only valid inside a struct or union.");
        }
        ConstantSize = 0;
        return ResolveTemplate(node, CurrentStruct, nullptr, origin, quiet, 0);
    }
    if (node->Kind == NODE_PARENTOF) {
        RVariable *inner = node->Left ? FindVariable(node->Left, true, origin, quiet) : nullptr;
        if (!inner)
            return nullptr;
        // An array element's Parent is its array, not the struct around it, so 'parentof' of an
        // element is refused. A temporary inner record is freed once its Parent has been read.
        RVariable *parent = inner->Parent;
        if (inner->Flags & VF_ARRAY_ELEMENT)
            parent = nullptr;
        if (inner->IsTemporary())
            FreeVariable(inner);
        if (!parent) {
            if (quiet)
                return nullptr;
            Error(node, "'parentof' could not be calculated for this variable.");
        }
        ConstantSize = 0;
        return ResolveTemplate(node, parent, nullptr, origin, quiet, 0);
    }
    // A plain name that was found among the top-level variables keeps
    // naming the same record while no function or struct scope is open:
    // those records live until the compile is cleared, with the nodes.
    // Not for a search on behalf of a watch: its nodes outlive the program.
    bool cacheable = !Locals && !CurrentStruct && !node->Left && !node->Right &&
                     node->Kind == NODE_VARIABLE && !origin && !IsWatch;
    // Sixth holds the top-level record found the last time this node was searched. A const record
    // asked for a write falls through to the full search, which raises the constant error;
    // duplicates are not taken from the cache.
    if (cacheable && node->Sixth) {
        RVariable *cached = reinterpret_cast<RVariable *>(node->Sixth);
        if ((!(cached->Flags & VF_CONST) || forRead) && cached->DuplicateIndex < 0 &&
            !(cached->Flags & VF_DUPLICATE_HEAD))
            return cached;
    }
    RVariable *found = nullptr;
    // Constants are searched before any variable, so a named constant hides a local or member of
    // the same name. Each lookup makes a new temporary const copy, which the caller frees.
    if (RNamedConstant *constant = FindConstant(node->Name)) {
        found = new RVariable;
        found->Name = StrDup(node->Name);
        found->TypeIndex =
            static_cast<uint16_t>(constant->TypeIndex >= 0 ? constant->TypeIndex : 0);
        found->Flags = VF_CONST | VF_LOCAL | VF_TEMPORARY;
        found->Value = new RValue(*constant->Value);
    }
    // A local array needs no index cache of its own here; AccessLocalArray gets a null one, so the
    // index is evaluated on every lookup.
    if (!found && Locals)
        found = AccessLocalArray(node, Locals, origin, quiet, nullptr);
    // A watch on a program paused inside a struct sees that struct's
    // members; once the run is over there is no current struct to see.
    if (!found && CurrentStruct && (!IsWatch || Busy)) {
        if (CurrentStruct->Members) {
            found = AccessLocalArray(node, CurrentStruct->Members, origin, quiet, nullptr);
            // Records the member's slot in this node for EvaluateName's fast path, only for a
            // plain name and only outside a function's locals.
            if (found && !Locals && !origin && node->Kind == NODE_VARIABLE && !node->Left &&
                !node->Right)
                NoteStructMemberSlot(node, found);
        }
        // A template's nested struct also sees the members of the structs
        // around it, the nearest first, so an inner name hides an outer one.
        if (RunMode == RUN_TEMPLATE)
            for (RVariable *outer = CurrentStruct->Parent; outer && !found; outer = outer->Parent)
                if (outer->Members)
                    found = AccessLocalArray(node, outer->Members, origin, quiet, nullptr);
    }
    // The watches' own compile keeps the watch rows at the top level; a
    // parent searched on a watch's behalf has its own variables there.
    if (!found && !WatchResults && Variables) {
        found = AccessLocalArray(node, Variables, origin, quiet, nullptr);
        // Only a lasting record of a single, non-duplicate variable is cached; a temporary would
        // be freed by its caller.
        if (found && cacheable && !found->IsTemporary() && found->DuplicateIndex < 0 &&
            !(found->Flags & VF_DUPLICATE_HEAD))
            node->Sixth = reinterpret_cast<RNode *>(found);
    }
    // The parent is searched quietly on this compile's behalf, so its own misses raise no error
    // and index expressions run here. A watch's flag is lent to the parent for the search, which
    // turns off the parent's name cache and its struct lookup after the run, then is put back.
    if (!found && Parent && RunMode != RUN_TEMPLATE) {
        int savedWatch = Parent->IsWatch;
        if (IsWatch)
            Parent->IsWatch = 1;
        found = Parent->FindVariable(node, forRead, origin ? origin : this, true);
        Parent->IsWatch = savedWatch;
    }
    // Built-in constants are the last resort and only for a plain name. The hook may be
    // uninstalled, in which case this step is skipped.
    if (!found && node->Kind == NODE_VARIABLE && !node->Left && !node->Right) {
        RBuiltinConstantLookup constants = gBuiltinConstantLookup.load(std::memory_order_relaxed);
        RValue value;
        int typeIndex = 0;
        if (constants && constants(node->Name, &value, &typeIndex)) {
            found = new RVariable;
            found->Name = StrDup(node->Name);
            found->TypeIndex = static_cast<uint16_t>(typeIndex);
            found->Flags = VF_CONST | VF_LOCAL | VF_TEMPORARY;
            found->Value = new RValue(value);
        }
    }
    if (found && (found->Flags & VF_CONST) && !forRead) {
        // The name is copied first because freeing a temporary record also frees the name the
        // message needs.
        QByteArray name(found->Name ? found->Name : "");
        if (found->IsTemporary())
            FreeVariable(found);
        Error(node, "Could not assign to constant variable '%s'.", name.constData());
    }
    if (!found && !quiet) {
        if (CurrentFunction && CurrentFunction->Expression)
            Error(node, "Function or variable '%s' is undefined.", node->Name);
        Error(node, "Variable '%s' is undefined.", node->Name);
    }
    return found;
}

// b is the node's name; alias a name text known to equal it (or null).
static inline bool RSameVariableName(const char *a, const char *b, const char *alias)
{
    // Equal pointers, or a match with the alias, need no string compare. Otherwise the first
    // characters are compared before strcmp. b must not be null.
    return a == b || (a && a == alias) || (a && a[0] == b[0] && strcmp(a, b) == 0);
}

// Fast path for a plain name in a struct body, used only with a slot that NoteStructMemberSlot
// stored. Fourth packs the count of named constants in its high 32 bits and the slot plus one in
// its low 32 bits: slot 5 with 3 constants is stored as (3 << 32) | 6.
RVariable *RCompile::CachedStructMember(RNode *node, bool forRead)
{
    if (node->Kind != NODE_VARIABLE || node->Left || node->Right)
        return nullptr;
    uintptr_t cache = reinterpret_cast<uintptr_t>(node->Fourth);
    uint32_t constants = NamedConstants ? uint32_t(NamedConstants->Count) : 0;
    // A constant added since the slot was noted would now hide the member, as FindVariable looks
    // for constants first, so a changed count drops the cache.
    if (uint32_t(cache >> 32) != constants)
        return nullptr;
    const RQuickList *members = CurrentStruct->Members;
    int slot = int(uint32_t(cache)) - 1;
    // Member lists that have a table are never used, and neither is a slot beyond the current
    // count.
    if (!members || members->GetTable() || slot < 0 || slot >= members->Count)
        return nullptr;
    const char *name = node->Name;
    // The name text of the declarator that made the member, which members
    // made by it share.
    const char *alias = reinterpret_cast<const char *>(node->Fifth);
    // The slot came from whatever struct last ran this node, so it counts only while the member
    // there still has the name.
    RVariable *v = members->At<RVariable>(slot);
    if (!RSameVariableName(v->Name, name, alias))
        return nullptr;
    // A later member of the same name is the one the name means now.
    for (int i = slot + 1; i < members->Count; ++i)
        if (RSameVariableName(members->At<RVariable>(i)->Name, name, alias))
            return nullptr;
    // A duplicate head, and a const member asked for a write, are left to the full search and its
    // errors.
    if ((v->Flags & VF_DUPLICATE_HEAD) || (!forRead && (v->Flags & VF_CONST)))
        return nullptr;
    return v;
}

// Stores the slot that CachedStructMember reads. Nothing is stored when a constant has the name,
// because the constant would win every lookup, and nothing for member lists with a table.
void RCompile::NoteStructMemberSlot(RNode *node, const RVariable *found)
{
    const RQuickList *members = CurrentStruct->Members;
    if (!members || members->GetTable() || !node->Name || FindConstant(node->Name))
        return;
    // Held in 64 bits so that the shift by 32 is defined.
    uint64_t constants = NamedConstants ? uint32_t(NamedConstants->Count) : 0;
    for (int i = members->Count - 1; i >= 0; --i)
        if (members->At<RVariable>(i) == found) {
            node->Fourth =
                reinterpret_cast<RNode *>(uintptr_t((constants << 32) | uint32_t(i + 1)));
            // A shared name lives with the compile's nodes, as this node does.
            node->Fifth = (found->Flags & VF_SHARED_NAME)
                              ? reinterpret_cast<RNode *>(const_cast<char *>(found->Name))
                              : nullptr;
            return;
        }
}

void RCompile::WriteVariableOut(RNode *node, RVariable *variable, bool deleteTemporary)
{
    // A local value changes in place. Only an array element has to be written back, into its
    // parent's array at the index kept in Start.
    if (variable->Flags & VF_LOCAL) {
        if (variable->Flags & VF_CONST)
            Error(node, "Could not assign to constant variable.");
        if ((variable->Flags & VF_ARRAY_ELEMENT) && variable->Parent && variable->Parent->Value)
            variable->Parent->Value->SetElement(*variable->Value,
                                                static_cast<int>(variable->Start));
    } else {
        // Writing to the document is refused in templates and restricted runs before the const
        // check. A file variable there gets the template message, even if it is const.
        if (RunMode == RUN_TEMPLATE || RunMode == RUN_RESTRICTED)
            Error(node, "Could not assign to a non-local variable in a template. Use a script or "
                        "the calculator to edit this file.");
        if (variable->Flags & VF_CONST)
            Error(node, "Could not assign to constant variable.");
        // A file variable holds a value only while it is being changed.
        if (variable->Value && !(variable->Flags & VF_STRUCT)) {
            if (variable->Flags & VF_LOADED_FOR_CHANGE) {
                // A value that LoadForChange read for the change is moved out and freed before the
                // write, so the variable goes back to reading its bytes from the document.
                RValue value = std::move(*variable->Value);
                delete variable->Value;
                variable->Value = nullptr;
                variable->Flags &= ~VF_LOADED_FOR_CHANGE;
                WriteFileVariable(node, variable, value);
            } else {
                WriteFileVariable(node, variable, *variable->Value);
            }
        }
    }
    // Temporary records are freed only when the caller asks, since some callers still need the
    // record after the write.
    if (deleteTemporary && variable->IsTemporary())
        FreeVariable(variable);
}

// ---------------------------------------------------------------- expressions

// Frees a temporary variable when an error leaves the evaluation.
struct RTemporaryGuard
{
    // Set to null to keep the variable alive, for example when it is handed on to a call that
    // frees it.
    RVariable *Variable;
    ~RTemporaryGuard()
    {
        if (Variable && Variable->IsTemporary())
            FreeVariable(Variable);
    }
};

// Copies a value; scalars without the call.
static inline void CopyValueFast(RValue &target, const RValue &source)
{
    // Both sides must be scalars: a target that holds an array goes through Assign so its array
    // storage is dealt with. For scalars only Type, Length and UInt64 are copied.
    if (!RValue::IsArrayType(source.Type) && !RValue::IsArrayType(target.Type)) {
        target.Type = source.Type;
        target.Length = source.Length;
        target.UInt64 = source.UInt64;
    } else {
        target.Assign(source);
    }
}

bool RCompile::EvaluateCondition(RNode *node)
{
    // A null condition is false. ExecuteFor tests for a missing condition itself, so a for without
    // one loops instead.
    if (!node)
        return false;
    // Comparisons and negations give their truth without an int value in
    // between; they poll as Evaluate would.
    switch (node->Kind) {
    case NODE_LT:
    case NODE_GT:
    case NODE_LE:
    case NODE_GE:
    case NODE_EQ:
    case NODE_NE:
        CheckCancel(node, 0);
        return EvaluateComparison(node);
    case NODE_NOT:
        CheckCancel(node, 0);
        // The operand is tested as a condition, so a chain such as !!x gives its truth without
        // building an int for each '!'.
        return !EvaluateCondition(node->Left);
    default:
        break;
    }
    return IsTrue(node, Evaluate(node, false));
}

bool RCompile::IsTrue(RNode *node, const RValue &value)
{
    // Integers compare with 0 as their bits do.
    if (value.Type >= RV_CHAR && value.Type <= RV_UINT64)
        return value.ToUInt64() != 0;
    RValue zero;
    zero.InitScalar(RV_UINT, 0);
    int compared = value.Compare(zero);
    if (compared == RV_NOT_COMPARABLE)
        Error(node, "Comparison did not evaluate to an integral type.");
    return compared != 0;
}

// An integer's number, sign- or zero-extended as its type reads.
static inline uint64_t IntegerBits(const RValue &v)
{
    // For example, a char of -1 gives 0xFFFFFFFFFFFFFFFF and a uchar of 255 gives 255. Every other
    // type, the 64-bit ones included, is returned as its UInt64 field.
    switch (v.Type) {
    case RV_CHAR:
        return uint64_t(int64_t(v.Char));
    case RV_UCHAR:
        return v.UChar;
    case RV_SHORT:
        return uint64_t(int64_t(v.Short));
    case RV_USHORT:
        return v.UShort;
    case RV_INT:
        return uint64_t(int64_t(v.Int));
    case RV_UINT:
        return v.UInt;
    default:
        return v.UInt64;
    }
}

// Gives a pointer to a scalar where it lies, either a constant node's value or the cached record
// of a plain top-level name, so the caller can skip a copy. It returns null whenever EvaluateName
// would not use that cache, and then the caller evaluates. The pointer shows the value's current
// state, so a caller that runs other code before using it must copy it first.
const RValue *RCompile::PeekScalar(RNode *node)
{
    if (!node)
        return nullptr;
    const RValue *value = nullptr;
    if (node->Kind == NODE_CONSTANT) {
        value = node->Value;
        if (!value || value->Type >= RV_SCALAR_COUNT)
            return nullptr;
        CheckCancel(node, 0);
        return value;
    }
    if (node->Kind != NODE_VARIABLE || !node->Sixth || Locals || IsWatch || CurrentStruct)
        return nullptr;
    // As EvaluateName answers a plain top-level name.
    const RVariable *cached = reinterpret_cast<const RVariable *>(node->Sixth);
    value = cached->Value;
    if (!value || value->Type >= RV_SCALAR_COUNT)
        return nullptr;
    CheckCancel(node, 0);
    // Reading anything but a local const clears ConstantSize, as EvaluateName and EvaluateNode do.
    if ((cached->Flags & (VF_CONST | VF_LOCAL)) != (VF_CONST | VF_LOCAL))
        ConstantSize = 0;
    return value;
}

static inline bool IsComparisonNode(const RNode *node)
{
    switch (node->Kind) {
    case NODE_LT:
    case NODE_GT:
    case NODE_LE:
    case NODE_GE:
    case NODE_EQ:
    case NODE_NE:
        return true;
    default:
        return false;
    }
}

bool RCompile::EvaluateComparison(RNode *node)
{
    // A comparison whose left side is itself a comparison goes to the chain walk, so a long chain
    // does not recurse once per operand.
    if (IsComparisonNode(node->Left))
        return EvaluateComparisonChain(node);
    // The right operand first. Constants and plain names are read where
    // they lie.
    RValue rightCopy, leftCopy;
    // The right operand is evaluated before the left one. In i++ == i, the right i is therefore
    // read before the left side changes it, giving the old value.
    const RValue *rightValue = PeekScalar(node->Right);
    if (!rightValue) {
        rightCopy = Evaluate(node->Right, false);
        rightValue = &rightCopy;
    }
    const RValue *leftValue = PeekScalar(node->Left);
    if (!leftValue) {
        // The left side may change what the right one read (i++ == i):
        // the right value is kept as it was.
        if (rightValue != &rightCopy) {
            CopyValueFast(rightCopy, *rightValue);
            rightValue = &rightCopy;
        }
        leftCopy = Evaluate(node->Left, false);
        leftValue = &leftCopy;
    }
    return CompareValues(node, *leftValue, *rightValue);
}

// For a < b < c, shaped LT(LT(a, b), c), the chain is [outer, inner] and rights is [c, b],
// evaluated in that order; then a is evaluated. The inner comparison turns a and b into an int 0
// or 1, and the outer one compares that with c.
bool RCompile::EvaluateComparisonChain(RNode *node)
{
    // a < b < c < ... nests to the left as deep as it is long: the right
    // operands are taken from the top down, as the nested calls would take
    // them, then the innermost left one, and the comparisons are made from
    // the inside out, without a call per operand.
    std::vector<RNode *> chain;
    for (RNode *at = node; IsComparisonNode(at); at = at->Left)
        chain.push_back(at);
    std::vector<RValue> rights(chain.size());
    for (size_t i = 0; i < chain.size(); ++i) {
        // The outermost node was already polled by whoever called this, so only the inner nodes
        // poll here.
        if (i > 0)
            CheckCancel(chain[i], 0);
        if (const RValue *peeked = PeekScalar(chain[i]->Right))
            CopyValueFast(rights[i], *peeked);
        else
            rights[i] = Evaluate(chain[i]->Right, false);
    }
    RNode *innermost = chain.back()->Left;
    RValue value;
    if (const RValue *peeked = PeekScalar(innermost))
        CopyValueFast(value, *peeked);
    else
        value = Evaluate(innermost, false);
    for (size_t i = chain.size() - 1; i > 0; --i) {
        bool truth = CompareValues(chain[i], value, rights[i]);
        value = RValue();
        value.InitScalar(RV_INT, truth ? 1 : 0);
    }
    return CompareValues(node, value, rights[0]);
}

bool RCompile::CompareValues(RNode *node, const RValue &left, const RValue &right)
{
    int compared;
    // Two integers of one type are compared as numbers, signed or not by their type: two chars -1
    // and 1 give -1. Mixed types are left to Compare.
    if (left.Type == right.Type && left.Type >= RV_CHAR && left.Type <= RV_UINT64) {
        // Two integers of one type compare as their numbers.
        const uint64_t a = IntegerBits(left), b = IntegerBits(right);
        if (RValue::IsSignedType(left.Type))
            compared = int64_t(a) < int64_t(b) ? -1 : int64_t(a) > int64_t(b) ? 1 : 0;
        else
            compared = a < b ? -1 : a > b ? 1 : 0;
    } else {
        compared = left.Compare(right);
    }
    if (compared == RV_NOT_COMPARABLE)
        Error(node, "Types not compatible in comparison.");
    // The mapping needs Compare to give exactly -1, 0 or 1, since '<' and '>' test for -1 and 1.
    switch (node->Kind) {
    case NODE_LT:
        return compared == -1;
    case NODE_GT:
        return compared == 1;
    case NODE_LE:
        return compared <= 0;
    case NODE_GE:
        return compared >= 0;
    case NODE_EQ:
        return compared == 0;
    case NODE_NE:
        return compared != 0;
    default:
        Error(node, "Syntax error in logical comparison.");
    }
}

// A variable of a built-in result type takes the structure the source
// names: one a built-in returned moves over, a program's own is copied.
// 1 taken, 0 no structure, -1 a structure of another type.
static int TakeOrCopyResultStruct(RVariable *target, RValue &value)
{
    // A temporary source, or a value that is not a reference, is taken over; a lasting variable of
    // the program is copied and stays as it was.
    RVariable *source =
        value.Type == RV_REFERENCE ? static_cast<RVariable *>(value.Ptr) : nullptr;
    if (!source || source->IsTemporary())
        return TakeResultStruct(target, value);
    return CopyResultStruct(target, source);
}

RValue RCompile::EvaluateAssignment(RNode *node)
{
    // The target is looked up first, so index expressions on the left run before the right-hand
    // side. Op holds '=' for a plain assignment and the operator character for a compound one,
    // such as '+' for += and '<' for <<=.
    RVariable *target = LookupVariable(node->Left, false);
    RTemporaryGuard guard{target};
    // A local struct of a built-in result type accepts only '='. The right side is asked for as a
    // reference, so the structure can be taken over or copied; the expression itself yields an
    // empty value.
    if ((target->Flags & VF_STRUCT) && (target->Flags & VF_LOCAL) && node->Op == '=' &&
        target->TypeIndex < BUILTIN_TYPE_COUNT) {
        RValue value = Evaluate(node->Right, true);
        RVariable *source =
            value.Type == RV_REFERENCE ? static_cast<RVariable *>(value.Ptr) : nullptr;
        RTemporaryGuard sourceGuard{source};
        const int taken = TakeOrCopyResultStruct(target, value);
        if (value.Type != RV_REFERENCE)
            sourceGuard.Variable = nullptr; // taken over and freed
        if (taken < 0)
            Error(node, "Incompatible types in assignment.");
        if (taken == 0)
            Error(node, "Invalid types for assignment.");
        return RValue();
    }
    // A scalar operand that is a constant or a plain name is used where it
    // lies; a copy is taken only when it is the target itself.
    RValue value;
    const RValue *operand = PeekScalar(node->Right);
    // When the peeked operand is the target's own storage, as in x += x, it is copied first. With
    // x equal to 3, the copy keeps 3 and x becomes 6.
    if (!operand || operand == target->Value) {
        if (operand)
            CopyValueFast(value, *operand);
        else
            value = Evaluate(node->Right, false);
        operand = &value;
    }
    // A file variable is read into a value of its own, so that a compound operator starts from its
    // current bytes.
    LoadForChange(node, target);
    if (!target->Value)
        Error(node, "Invalid types for assignment.");
    int result;
    switch (node->Op) {
    case '=':
        result = target->Value->AssignConverted(*operand);
        break;
    case '+':
        result = target->Value->AddAssign(*operand);
        break;
    case '-':
        result = target->Value->SubAssign(*operand);
        break;
    case '*':
        result = target->Value->MulAssign(*operand);
        break;
    case '/':
        result = target->Value->DivAssign(*operand);
        break;
    case '%':
        result = target->Value->ModAssign(*operand);
        break;
    case '&':
        result = target->Value->AndAssign(*operand);
        break;
    case '|':
        result = target->Value->OrAssign(*operand);
        break;
    case '^':
        result = target->Value->XorAssign(*operand);
        break;
    case '<':
        result = target->Value->ShlAssign(*operand);
        break;
    case '>':
        result = target->Value->ShrAssign(*operand);
        break;
    default:
        result = RV_INCOMPATIBLE;
        break;
    }
    // Division by zero is tested first so it gets its own message rather than the general type
    // error.
    if (result == RV_DIV_ZERO)
        Error(node, "Division by zero.");
    if (result < 0)
        Error(node, "Incompatible types for assignment.");
    // RV_REALLOCATED means a string had to grow to hold the result. The warning is left out for
    // string-typed variables and those flagged VF_WARN_FALSE.
    if (result == RV_REALLOCATED) {
        if (!(target->Flags & (VF_STRING | VF_WARN_FALSE)))
            Warning(node, WARN_STRING_EXPANDED, "String was automatically expanded.");
        ValuesResized = 1;
    }
    // The result is copied before the write, which may free a temporary target. The guard lets go
    // so that freeing is left to the WriteVariable call alone.
    RValue copy;
    CopyValueFast(copy, *target->Value);
    guard.Variable = nullptr;
    WriteVariable(node->Left, target, true);
    return copy;
}

void RCompile::LoadForChange(RNode *node, RVariable *variable)
{
    // Only a file variable without a value needs loading: locals and structs already hold theirs,
    // and a value already loaded is kept.
    if (variable->Value || (variable->Flags & (VF_LOCAL | VF_STRUCT)))
        return;
    if (RunMode == RUN_TEMPLATE || RunMode == RUN_RESTRICTED)
        Error(node, "Could not assign to a non-local variable in a template. Use a script or "
                    "the calculator to edit this file.");
    // The unique_ptr frees the new value if the read raises an error. The flag tells
    // WriteVariableOut to drop the value again after the write.
    std::unique_ptr<RValue> value(new RValue);
    ReadVariableValue(node, variable, value.get());
    variable->Value = value.release();
    variable->Flags |= VF_LOADED_FOR_CHANGE;
}

RValue RCompile::EvaluateCall(RNode *node)
{
    // No poll here: EvaluateNode has already polled, while EvaluateCallNode polls itself before
    // the same call.
    return CallWithArguments(node, node->Right);
}

RBuiltinCallHandler BuiltinCallHandler()
{
    return gBuiltinCallHandler.load(std::memory_order_relaxed);
}

// A reference carries the variable itself. Whoever receives one owns a temporary variable behind
// it and must free it, as the sizeof case does with its guard.
static RValue ReferenceTo(RVariable *variable)
{
    RValue value;
    value.Type = RV_REFERENCE;
    value.Length = 0;
    value.Ptr = variable;
    return value;
}

// The kinds the evaluator meets most each have a small function of their
// own: a call through Evaluate passes straight on to them without the frame
// of the whole evaluator.
RValue RCompile::EvaluateConstant(RNode *node)
{
    // A constant node without a value gives an empty RValue.
    CheckCancel(node, 0);
    RValue result;
    if (node->Value)
        CopyValueFast(result, *node->Value);
    return result;
}

RValue RCompile::EvaluateName(RNode *node)
{
    // Both fast paths are left out when function locals exist or for a watch, whose nodes outlive
    // the records that a cache would point at.
    if (!Locals && !IsWatch) {
        if (node->Sixth && !CurrentStruct) {
            // The cached record of a plain top-level name.
            const RVariable *cached = reinterpret_cast<const RVariable *>(node->Sixth);
            if (cached->Value) {
                CheckCancel(node, 0);
                if ((cached->Flags & (VF_CONST | VF_LOCAL)) != (VF_CONST | VF_LOCAL))
                    ConstantSize = 0;
                RValue result;
                CopyValueFast(result, *cached->Value);
                return result;
            }
        } else if (node->Fourth && CurrentStruct) {
            // A member of the struct whose body runs, read from the document.
            const RVariable *member = CachedStructMember(node, true);
            // Only a member that lives in the document and holds no value is read this way;
            // anything else takes the general path.
            if (member && !member->Value && !(member->Flags & (VF_LOCAL | VF_STRUCT))) {
                CheckCancel(node, 0);
                ConstantSize = 0;
                RValue result;
                ReadVariableValue(node, member, &result);
                return result;
            }
        }
    }
    return EvaluateNode(node, false);
}

// Fast path for ++ and -- on the cached record of a plain top-level local integer. The value
// changes in place, with no lookup or write-back; const records and array elements take the
// general path.
RValue RCompile::EvaluateStep(RNode *node)
{
    // ++ and -- of a plain top-level local integer: the cached record,
    // changed in place.
    const RNode *name = node->Left;
    if (name && name->Kind == NODE_VARIABLE && name->Sixth && !Locals && !CurrentStruct &&
        !IsWatch) {
        RVariable *variable = reinterpret_cast<RVariable *>(name->Sixth);
        RValue *value = variable->Value;
        if (value && (variable->Flags & (VF_LOCAL | VF_CONST | VF_ARRAY_ELEMENT)) == VF_LOCAL &&
            uint32_t(value->Type) <= RV_UINT64) {
            CheckCancel(node, 0);
            ConstantSize = 0;
            // A post form returns the value before the step and a pre form the value after it. For
            // i equal to 5, i++ gives 5 and ++i gives 6, and i ends as 6 either way.
            const bool post = node->Kind == NODE_POST_INC || node->Kind == NODE_POST_DEC;
            RValue one;
            one.InitScalar(RV_UINT, 1);
            RValue result;
            if (post)
                CopyValueFast(result, *value);
            if (node->Kind == NODE_PRE_INC || node->Kind == NODE_POST_INC)
                value->AddAssign(one);
            else
                value->SubAssign(one);
            if (!post)
                CopyValueFast(result, *value);
            return result;
        }
    }
    return EvaluateNode(node, false);
}

RValue RCompile::EvaluateCallNode(RNode *node)
{
    CheckCancel(node, 0);
    return CallWithArguments(node, node->Right);
}

RValue RCompile::Evaluate(RNode *node, bool asReference)
{
    if (node) {
        switch (node->Kind) {
        case NODE_CONSTANT:
            return EvaluateConstant(node);
        case NODE_VARIABLE:
            // A name asked for as a reference goes to EvaluateNode, which returns the variable
            // itself instead of its value.
            if (!asReference)
                return EvaluateName(node);
            break;
        case NODE_FUNCTION_CALL:
            return EvaluateCallNode(node);
        case NODE_ASSIGN:
            CheckCancel(node, 0);
            ConstantSize = 0;
            return EvaluateAssignment(node);
        case NODE_PRE_INC:
        case NODE_PRE_DEC:
        case NODE_POST_INC:
        case NODE_POST_DEC:
            return EvaluateStep(node);
        default:
            break;
        }
    }
    return EvaluateNode(node, asReference);
}

// The two-operand operators that take their left operand first. The parser
// nests a run of them to the left (1 + 1 + ... + 1), as deep as the run is
// long.
static inline bool IsLeftFirstOperator(const RNode *node)
{
    switch (node->Kind) {
    case NODE_MUL:
    case NODE_DIV:
    case NODE_MOD:
    case NODE_ADD:
    case NODE_B_AND:
    case NODE_B_OR:
    case NODE_B_XOR:
    case NODE_SHIFT_L:
    case NODE_SHIFT_R:
    case NODE_AND:
    case NODE_LIST:
        return true;
    case NODE_SUB:
        // A subtraction without a right operand is unary minus, which takes one operand and is
        // evaluated on its own.
        return node->Right != nullptr;
    default:
        return false;
    }
}

// For 1 + 2 + 3, shaped ADD(ADD(1, 2), 3), the chain is [outer, inner] and the innermost left
// operand 1 is evaluated first. Then inner gives 3 and outer gives 6. Mixed operators of the set
// chain the same way: 1 * 2 + 3 runs MUL and then ADD.
RValue RCompile::EvaluateLeftChain(RNode *node)
{
    // The run is walked from its innermost operator outwards, so that its
    // length costs no stack; short runs keep their nodes here.
    enum { Few = 32 };
    RNode *few[Few];
    std::vector<RNode *> many;
    size_t count = 0;
    for (RNode *at = node;; at = at->Left) {
        if (count < Few) {
            few[count] = at;
        } else {
            // At the 33rd node the vector takes over the nodes gathered so far and keeps growing.
            if (count == Few)
                many.assign(few, few + Few);
            many.push_back(at);
        }
        ++count;
        if (!at->Left || !IsLeftFirstOperator(at->Left))
            break;
    }
    RNode *const *chain = count <= Few ? few : many.data();
    RNode *innermost = chain[count - 1];
    // An innermost && starts from the truth of its left operand, as a 0 or 1 int.
    RValue value = innermost->Kind == NODE_AND ? TruthValue(EvaluateCondition(innermost->Left))
                                               : Evaluate(innermost->Left, false);
    for (size_t i = count; i-- > 0;) {
        // The outermost node has been polled by Evaluate's caller; every inner node polls here as
        // its own call would have done.
        if (i > 0)
            CheckCancel(chain[i], 0);
        value = ApplyLeftFirst(chain[i], std::move(value));
    }
    return value;
}

RValue RCompile::TruthValue(bool truth)
{
    RValue value;
    value.InitScalar(RV_INT, truth ? 1 : 0);
    return value;
}

RValue RCompile::ApplyLeftFirst(RNode *node, RValue left)
{
    // The comma drops the left value and gives the right one.
    if (node->Kind == NODE_LIST)
        return Evaluate(node->Right, false);
    // The right side of && runs only when the left side is true, and the result is the int 1 or 0.
    if (node->Kind == NODE_AND)
        return TruthValue(IsTrue(node->Left, left) && EvaluateCondition(node->Right));
    RValue right = Evaluate(node->Right, false);
    int done;
    if (node->Kind == NODE_SHIFT_L || node->Kind == NODE_SHIFT_R) {
        done = node->Kind == NODE_SHIFT_L ? left.ShlAssign(right) : left.ShrAssign(right);
        if (done == RV_SHIFT_RANGE)
            Error(node, "Shift value out of range.");
    } else {
        // The left operand is first converted to the type the operation works in: ProductType for
        // '*', whose answer also depends on PrintResults; ArithmeticType for '/' and '%'; and
        // LargerType for the rest. Shifts keep the left type.
        int target;
        if (node->Kind == NODE_MUL)
            target = RValue::ProductType(left.Type, right.Type, PrintResults != 0);
        else if (node->Kind == NODE_DIV || node->Kind == NODE_MOD)
            target = RValue::ArithmeticType(left.Type, right.Type);
        else
            target = RValue::LargerType(left.Type, right.Type);
        if (target != left.Type) {
            RValue converted;
            if (RValue::Convert(&converted, &left, target, false) < 0)
                Error(node, "Incompatible types for operation.");
            left = std::move(converted);
        }
        switch (node->Kind) {
        case NODE_MUL:
            done = left.MulAssign(right);
            break;
        case NODE_DIV:
            done = left.DivAssign(right);
            break;
        case NODE_MOD:
            done = left.ModAssign(right);
            break;
        case NODE_ADD:
            done = left.AddAssign(right);
            break;
        case NODE_SUB:
            done = left.SubAssign(right);
            break;
        case NODE_B_AND:
            done = left.AndAssign(right);
            break;
        case NODE_B_OR:
            done = left.OrAssign(right);
            break;
        default:
            done = left.XorAssign(right);
            break;
        }
        if (done == RV_DIV_ZERO)
            Error(node, "Division by zero.");
    }
    // Any negative result left over from the operators is a type mismatch.
    if (done < 0)
        Error(node, "Incompatible types for operation.");
    return left;
}

RValue RCompile::EvaluateNode(RNode *node, bool asReference)
{
    CheckCancel(node, 0);
    RValue result;
    if (!node)
        return result;
    switch (node->Kind) {
    case NODE_CONSTANT:
        if (node->Value)
            CopyValueFast(result, *node->Value);
        return result;
    case NODE_VARIABLE:
    case NODE_THIS:
    case NODE_PARENTOF: {
        RVariable *variable = LookupVariable(node, true);
        if ((variable->Flags & (VF_CONST | VF_LOCAL)) != (VF_CONST | VF_LOCAL))
            ConstantSize = 0;
        if (asReference)
            return ReferenceTo(variable);
        RTemporaryGuard guard{variable};
        // A file variable without a value is read from the document. A local or struct record
        // without one cannot be used as a value.
        if (!variable->Value) {
            if (!(variable->Flags & (VF_LOCAL | VF_STRUCT))) {
                ReadVariableValue(node, variable, &result);
                return result;
            }
            Error(node, "Incompatible types for operation.");
        }
        CopyValueFast(result, *variable->Value);
        return result;
    }
    case NODE_FUNCTION_CALL:
        return EvaluateCall(node);
    case NODE_LIST:
        return EvaluateLeftChain(node);
    case NODE_PRE_INC:
    case NODE_PRE_DEC:
    case NODE_POST_INC:
    case NODE_POST_DEC: {
        ConstantSize = 0;
        bool increment = node->Kind == NODE_PRE_INC || node->Kind == NODE_POST_INC;
        bool post = node->Kind == NODE_POST_INC || node->Kind == NODE_POST_DEC;
        RVariable *variable = LookupVariable(node->Left, false);
        RTemporaryGuard guard{variable};
        LoadForChange(node, variable);
        if (!variable->Value)
            Error(node, increment ? "Incompatible types for increment operation."
                                  : "Incompatible types for decrement operation.");
        if (post)
            CopyValueFast(result, *variable->Value);
        RValue one;
        one.InitScalar(RV_UINT, 1);
        int done = increment ? variable->Value->AddAssign(one) : variable->Value->SubAssign(one);
        if (done < 0)
            Error(node, increment ? "Incompatible types for increment operation."
                                  : "Incompatible types for decrement operation.");
        if (!post)
            CopyValueFast(result, *variable->Value);
        guard.Variable = nullptr;
        WriteVariable(node->Left, variable, true);
        return result;
    }
    case NODE_MUL:
    case NODE_DIV:
    case NODE_MOD:
    case NODE_ADD:
    case NODE_B_AND:
    case NODE_B_OR:
    case NODE_B_XOR:
    case NODE_SUB:
    case NODE_SHIFT_L:
    case NODE_SHIFT_R:
        // Unary minus negates a copy of its operand.
        if (node->Kind == NODE_SUB && !node->Right) {
            RValue operand = Evaluate(node->Left, false);
            if (operand.Negate() < 0)
                Error(node, "Incompatible types for operation.");
            return operand;
        }
        return EvaluateLeftChain(node);
    case NODE_B_NOT: {
        RValue value = Evaluate(node->Left, false);
        if (value.BitNot() < 0)
            Error(node, "Incompatible types for operation.");
        return value;
    }
    case NODE_NOT:
        result.InitScalar(RV_INT, EvaluateCondition(node->Left) ? 0 : 1);
        return result;
    case NODE_AND:
        return EvaluateLeftChain(node);
    case NODE_OR:
        // || is evaluated in C order: the right side runs only when the left side is false.
        result.InitScalar(RV_INT, EvaluateCondition(node->Left) || EvaluateCondition(node->Right));
        return result;
    case NODE_LT:
    case NODE_GT:
    case NODE_LE:
    case NODE_GE:
    case NODE_EQ:
    case NODE_NE:
        result.InitScalar(RV_INT, EvaluateComparison(node) ? 1 : 0);
        return result;
    case NODE_TERNARY:
        // The ternary keeps its condition in First and its two branches in Third and Fourth; only
        // the branch that is chosen runs.
        return EvaluateCondition(node->First) ? Evaluate(node->Third, false)
                                              : Evaluate(node->Fourth, false);
    case NODE_ASSIGN:
        ConstantSize = 0;
        return EvaluateAssignment(node);
    case NODE_SIZEOF:
        if (node->Right)
            return SizeofType(node);
        {
            // The operand runs once (its indexes may have side effects): a
            // variable answers with the size of its value, or with the size
            // it covers in the document.
            RValue operand = Evaluate(node->Left, true);
            // A value that is not a variable reports the size of the value. A variable with a
            // value of its own does the same, and one without reports a struct array's size, a
            // local struct's size, or the size it covers in the document.
            if (operand.Type != RV_REFERENCE)
                return SizeofValue(node, operand);
            RVariable *variable = static_cast<RVariable *>(operand.Ptr);
            RTemporaryGuard guard{variable};
            if (variable->Value)
                return SizeofValue(node, *variable->Value);
            const Rint64 array = StructArraySize(node->Left, variable);
            if (array >= 0) {
                result.InitScalar(RV_INT64, static_cast<uint64_t>(array));
                return result;
            }
            if ((variable->Flags & (VF_LOCAL | VF_STRUCT)) == (VF_LOCAL | VF_STRUCT)) {
                result.InitScalar(RV_INT64, static_cast<uint64_t>(LocalStructSize(variable)));
                return result;
            }
            if (variable->Flags & VF_LOCAL)
                Error(node->Left, "Incompatible types for operation.");
            result.InitScalar(RV_INT64, static_cast<uint64_t>(variable->Size));
            return result;
        }
    case NODE_CAST: {
        RValue value = Evaluate(node->Right, false);
        return CastValue(node, value);
    }
    case NODE_EXISTS: {
        ConstantSize = 0;
        // The name is looked up quietly, so a missing one gives 0 rather than an error, and any
        // temporary record is freed at once.
        RVariable *variable = FindVariable(node->Left, true, nullptr, true);
        if (variable && variable->IsTemporary())
            FreeVariable(variable);
        result.InitScalar(RV_INT, variable ? 1 : 0);
        return result;
    }
    case NODE_STARTOF: {
        ConstantSize = 0;
        RVariable *variable = FindVariable(node->Left, true, nullptr, false);
        RTemporaryGuard guard{variable};
        if (variable->Flags & VF_LOCAL)
            Error(node, "Could not compute start of local variable '%s'.", variable->Name);
        // Positions count from StartOffset, the start of the range that was run: a variable at
        // 0x120 in a run from 0x100 gives 0x20.
        result.InitScalar(RV_INT64, static_cast<uint64_t>(variable->Start - StartOffset));
        return result;
    }
    case NODE_FUNCTION_EXISTS: {
        ConstantSize = 0;
        // A built-in, one of this program's own functions or one of the parent compile's functions
        // counts as existing.
        bool exists = IsBuiltinFunction(node->Name) || FindUserFunction(node->Name) ||
                      (Parent && Parent->FindUserFunction(node->Name));
        result.InitScalar(RV_INT, exists ? 1 : 0);
        return result;
    }
    default:
        return result;
    }
}

// ---------------------------------------------------------------- declarations

RVariable *RCompile::CreateVariable(RNode *declarator, const char *name, int typeIndex,
                                    int baseType, uint64_t flags, int arrayCount, bool withValue,
                                    RAttributeSet *attributes, bool allowRedeclare)
{
    // Makes the record of a declared variable and files it in the scope that is open. A string
    // declared with no count starts with 0 elements. With withValue set, an array value is
    // allocated, or a scalar starting at zero. Temporary records go into no list, and their caller
    // owns them.
    RVariable *variable = new RVariable;
    variable->Name = StrDup(name);
    variable->TypeIndex = static_cast<uint16_t>(typeIndex);
    variable->Flags = flags;
    variable->ArrayCount = ((flags & VF_STRING) && arrayCount == -1) ? 0 : arrayCount;
    variable->Node = declarator;
    if (attributes) {
        RVariableExtra &rare = variable->EditRare();
        rare.ReadFunction = attributes->ReadFunction;
        rare.WriteFunction = attributes->WriteFunction;
        rare.SizeFunction = attributes->SizeFunction;
        rare.HiddenFunction = attributes->HiddenFunction;
        rare.Comment = attributes->Comment;
        rare.DisplayName = attributes->DisplayName;
        rare.Disasm = attributes->Disasm;
        variable->TrimRare();
    }
    // Strings are arrays even without a count; an array value type is the base type plus RV_ARRAY.
    bool isArray = (flags & VF_STRING) || arrayCount >= 0;
    int valueType = isArray ? baseType + RV_ARRAY : baseType;
    if (withValue) {
        variable->Value = new RValue;
        if (isArray)
            variable->Value->AllocArray(valueType, static_cast<int>(variable->ArrayCount), false);
        else
            variable->Value->InitScalar(valueType, 0);
    }
    if (flags & VF_TEMPORARY)
        return variable;

    RQuickList **list;
    // Outside a struct the variable goes to the function's locals if they exist, or else to the
    // top-level variables. Inside a struct, a local declared in a function goes to the locals, and
    // every other variable becomes a member.
    if (!CurrentStruct)
        list = Locals ? &Locals : &Variables;
    else if ((flags & VF_LOCAL) && Locals && InFunction)
        list = &Locals;
    else
        list = &CurrentStruct->Members;
    if (!*list)
        *list = new RQuickList;
    // Only a declaration can meet an earlier one; callers without one
    // (bookmarks, imports) add many variables and skip the lookup.
    RVariable *existing = declarator ? FindInList(*list, name) : nullptr;
    if (existing) {
        // Declaring a name twice is an error, except for a local when allowRedeclare is set, as in
        // a for loop's initialiser that runs again. The earlier record is kept and takes the new
        // type, flags, count and value, so pointers to it stay valid.
        if (!(allowRedeclare && (existing->Flags & VF_LOCAL))) {
            FreeVariable(variable);
            Error(declarator, "Variable '%s' has already been declared.", name);
        }
        existing->TypeIndex = variable->TypeIndex;
        existing->Flags = variable->Flags;
        existing->ArrayCount = variable->ArrayCount;
        delete existing->Value;
        existing->Value = variable->Value;
        variable->Value = nullptr;
        FreeVariable(variable);
        return existing;
    }
    AddToList(*list, variable, false);
    return variable;
}

static int CountListElements(RNode *list)
{
    // The list nests to the left: LIST(LIST(a, b), c) counts 1, then 2 at the outer link and 3 at
    // the inner one, and stops at a.
    int count = 1;
    while (list && list->Kind == NODE_LIST) {
        ++count;
        list = list->Left;
    }
    return count;
}

// Stores a declarator's initialiser in the new variable. It returns 0, or 2 when a string had to
// grow; a mismatch is an error. Array initialisers are stored element by element and converted to
// the base type.
int RCompile::InitializeVariable(RNode *declarator, RVariable *variable, RNode *initialiser,
                                 int baseType)
{
    RValue *target = variable->Value;
    if (!target)
        Error(declarator, "Incompatible types in assignment.");
    // Strings and arrays with no elements are assigned as a whole, like scalars.
    bool isArray = target->IsArray() && !(variable->Flags & VF_STRING) && variable->ArrayCount >= 1;
    auto storeWhole = [&](const RValue &value, bool mayFail) -> int {
        int done = target->AssignConverted(value);
        if (done < 0) {
            if (mayFail)
                return R_FAIL;
            Error(declarator, "Incompatible types in assignment.");
        }
        if (done == RV_REALLOCATED) {
            if (!(variable->Flags & (VF_STRING | VF_WARN_FALSE)))
                Warning(declarator, WARN_STRING_EXPANDED, "String was automatically expanded.");
            ValuesResized = 1;
            return 2;
        }
        return 0;
    };
    if (!isArray) {
        RValue value = Evaluate(initialiser, false);
        return storeWhole(value, false);
    }
    bool charArray = baseType == RV_CHAR || baseType == RV_UCHAR || (variable->Flags & 0x40);
    if (charArray && initialiser->Kind != NODE_LIST) {
        // One initialiser runs once and is assigned as a whole, as "=" would
        // assign it; only a value that cannot be is the first element.
        RValue value = Evaluate(initialiser, false);
        // The whole assignment may fail here without an error, so that the fallback to the first
        // element can be tried.
        int done = storeWhole(value, true);
        if (done >= 0)
            return done;
        RValue converted;
        if (RValue::Convert(&converted, &value, baseType, false) < 0 ||
            target->SetElement(converted, 0) < 0)
            Error(declarator, "Incompatible types in assignment.");
        return 0;
    }
    int count = CountListElements(initialiser);
    // Fewer initialisers than elements leave the rest as AllocArray made them.
    if (count > target->Length)
        Error(declarator, "Too many initializers in array.");
    RNode *element = initialiser;
    // Elements are filled from the last one back, as the list nests to the left. For {1, 2, 3},
    // index 2 takes 3, index 1 takes 2 and index 0 takes 1, so the initialisers are also evaluated
    // from right to left.
    for (int index = count - 1; index >= 0; --index) {
        RNode *expression = element->Kind == NODE_LIST && index > 0 ? element->Right : element;
        RValue value = Evaluate(expression, false);
        RValue converted;
        if (RValue::Convert(&converted, &value, baseType, false) < 0 ||
            target->SetElement(converted, index) < 0)
            Error(declarator, "Incompatible types in assignment.");
        if (element->Kind == NODE_LIST && index > 0)
            element = element->Left;
    }
    return 0;
}

int RCompile::ExecuteDeclaration(RNode *declaration, bool inForInit)
{
    int typeIndex = -1;
    int baseType = -1;
    uint64_t flags = 0;
    // The type's attributes, read in place; a declarator with attributes
    // of its own works on a copy.
    std::optional<RAttributeSet> resolved;
    const RAttributeSet *attributes;
    RType *type;
    // Sixth holds a resolved type kept from an earlier run of this declaration. Only templates
    // store one, since script types can change when a script runs a template.
    if (declaration->Sixth) {
        const RDeclarationType *known =
            reinterpret_cast<const RDeclarationType *>(declaration->Sixth);
        typeIndex = known->TypeIndex;
        baseType = known->BaseType;
        flags = known->Flags;
        attributes = &known->Attributes;
        type = GetType(typeIndex);
    } else {
        attributes = &resolved.emplace();
        type = ResolveType(declaration->Left, &typeIndex, &baseType, &flags, &*resolved, false);
        // Script types can change when a script runs a template; watches'
        // nodes outlive the program.
        if (type && RunMode == RUN_TEMPLATE && OwnTypeCount < 0 && !IsWatch) {
            DeclarationTypes.push_back({typeIndex, baseType, flags, *resolved});
            declaration->Sixth = reinterpret_cast<RNode *>(&DeclarationTypes.back());
        }
    }
    std::optional<RAttributeSet> own;
    RNode *list = declaration->Right;
    // A struct type declares variables only through a declarator list. Without one, it must be a
    // struct or union definition with a tag, since an untagged one would declare nothing.
    if (baseType == TYPE_BASE_STRUCT) {
        if (RunMode != RUN_TEMPLATE && list && typeIndex >= USER_TYPE_BASE && !(flags & VF_LOCAL))
            Error(declaration,
                  "Structs must be declared with 'local' keyword in a script or see 'RunTemplate' "
                  "function to execute a template from a script.");
        if (!list) {
            const RNode *typeNode = declaration->Left;
            if (typeNode->Kind != NODE_STRUCT && typeNode->Kind != NODE_UNION)
                Error(declaration, "Syntax error in declaration.");
            if (strncmp(type->Name, "__internal", 10) == 0)
                Error(declaration, "Untagged structure declared no symbols.");
            return 0;
        }
    } else if (!list) {
        // Without declarators, only an enum definition is allowed.
        if (!(flags & VF_ENUM))
            Error(declaration, "Syntax error in declaration.");
        return 0;
    }
    int result = 0;
    // Each declarator is handled on its own; a zero-sized one is skipped with continue and
    // declares nothing.
    for (RNode *element = list; element && ControlState == 0; element = element->Right) {
        RNode *declarator = element->Left;
        uint64_t variableFlags = flags;
        RAttributeSet *declaratorAttributes = const_cast<RAttributeSet *>(attributes);
        if (declarator->Fifth && baseType != TYPE_BASE_STRUCT)
            Error(declarator,
                  "Invalid arguments. Arguments are only allowed on structs and unions.");
        // A bitfield needs a template variable on the document, without an array, local or const.
        if (declarator->Third) {
            if (declarator->Left || type->ArraySize >= 0 || (flags & VF_STRING))
                Error(declarator, "Arrays not allowed with bitfields.");
            if (baseType == TYPE_BASE_STRUCT)
                Error(declarator, "Bitfield not allowed on structure.");
            if (RunMode != RUN_TEMPLATE)
                Error(declarator, "Bitfield not allowed in script.");
            if (flags & (VF_CONST | VF_LOCAL))
                Error(declarator, "Bitfield not allowed on local or const variable.");
        }
        int bitWidth = -1;
        if (declarator->Third) {
            RValue width = Evaluate(declarator->Third, false);
            RValue converted;
            if (RValue::Convert(&converted, &width, RV_INT, false) < 0 || converted.Int < 0)
                Error(declarator, "Invalid bitfield size in declaration.");
            // A bitfield of width zero declares nothing.
            if (converted.Int == 0)
                continue;
            bitWidth = converted.Int;
        }
        if (declarator->Fourth) {
            // A declarator with attributes of its own works on a copy, so the shared type's
            // attributes stay as they were for the other declarators.
            declaratorAttributes = &own.emplace(*attributes);
            ApplyAttributes(declarator->Fourth, &variableFlags, declaratorAttributes);
        }
        if (inForInit)
            variableFlags |= VF_LOCAL;
        int arrayCount = -1;
        // The size is checked before the dimensions, so a zero size on an
        // array type only warns.
        if (declarator->Left == EmptyBracketsMarker()) {
            if (baseType != RV_CHAR && baseType != RV_UCHAR && !(flags & 0x40))
                Error(declarator, "Invalid array size in declaration.");
            variableFlags |= VF_STRING;
        } else if (declarator->Left) {
            if (baseType == TYPE_BASE_STRUCT && typeIndex < BUILTIN_TYPE_COUNT)
                Error(declarator, "Array not allowed on this structure.");
            RValue size = Evaluate(declarator->Left, false);
            RValue converted;
            // Sizes from 0 to 2147483647 are accepted, so 2147483648 or -1 are errors and 0 only
            // warns.
            if (RValue::Convert(&converted, &size, RV_INT64, false) < 0 || converted.Int64 < 0 ||
                converted.Int64 > 2147483647)
                Error(declarator, "Invalid array size in declaration.");
            if (converted.Int64 == 0) {
                if (!IsInspector && !(variableFlags & VF_WARN_FALSE))
                    Warning(declarator, WARN_ZERO_SIZE_ARRAY,
                            "Variable '%s' not generated since array size is zero.",
                            declarator->Name);
                continue;
            }
            arrayCount = static_cast<int>(converted.Int64);
        }
        // A type that is already an array, or a string, takes no brackets of its own; a positive
        // size of the type sets the count.
        if (type->ArraySize >= 0 || (flags & VF_STRING)) {
            if (declarator->Left)
                Error(declarator, "Multi-dimensional arrays not supported. Usually structures can "
                                  "be used instead.");
            if (type->ArraySize > 0)
                arrayCount = type->ArraySize;
        }
        if ((variableFlags & VF_SIZE_FUNCTION) && baseType != TYPE_BASE_STRUCT)
            Error(declarator, "Custom size only allowed on structs and unions.");
        // Members declared inside a local struct are local too.
        bool localStruct = CurrentStruct && (CurrentStruct->Flags & VF_LOCAL);
        if (localStruct)
            variableFlags |= VF_LOCAL;
        // In a script every variable is local. In a template only local and const variables are,
        // and the others are placed on document bytes.
        bool local = RunMode != RUN_TEMPLATE || (variableFlags & (VF_LOCAL | VF_CONST));
        // Variables on document bytes may not be initialised in a template
        // or restricted run.
        if (declarator->Right && RunMode != RUN_SCRIPT && !(variableFlags & (VF_LOCAL | VF_CONST)))
            Error(declarator, baseType == TYPE_BASE_STRUCT
                                  ? "Assignment to structure not allowed ."
                                  : "Assignment to template variable not allowed. Declare variable "
                                    "with 'local' keyword, or use a script instead.");
        if (baseType == TYPE_BASE_STRUCT) {
            // A built-in result type is made as a local struct record. It may take the structure
            // an initialiser returns, and it fails on a value of another type or on one without a
            // structure.
            if (typeIndex < BUILTIN_TYPE_COUNT) {
                RVariable *made = CreateVariable(declarator, declarator->Name, typeIndex, baseType,
                                                 variableFlags | VF_LOCAL | VF_STRUCT, -1, false,
                                                 declaratorAttributes, inForInit);
                // A result type takes the structure a built-in returned.
                if (declarator->Right) {
                    RValue value = Evaluate(declarator->Right, true);
                    RVariable *source = value.Type == RV_REFERENCE
                                            ? static_cast<RVariable *>(value.Ptr)
                                            : nullptr;
                    RTemporaryGuard sourceGuard{source};
                    const int taken = TakeOrCopyResultStruct(made, value);
                    if (value.Type != RV_REFERENCE)
                        sourceGuard.Variable = nullptr; // taken over and freed
                    if (taken <= 0)
                        Error(declarator, "Incompatible types in assignment.");
                }
                continue;
            }
            // Other struct types go to DeclareStruct with the count and flags worked out above.
            DeclareStruct(declarator, declarator->Name, typeIndex, type, arrayCount, variableFlags,
                          declaratorAttributes);
            continue;
        }
        if (!local) {
            Rint64 before = Position;
            int moved = 0;
            DeclareFileVariable(declarator, declarator->Name, typeIndex, baseType, variableFlags,
                                arrayCount, bitWidth, declaratorAttributes, &moved);
            // When DeclareFileVariable reports a move, Position is put back to where it was before
            // the declaration.
            if (moved)
                Position = before;
            continue;
        }
        if (baseType == RV_OPCODE)
            Error(declarator, "Local opcodes not currently supported.");
        // A local variable is created with a value; an initialiser, if present, is then stored in
        // it.
        RVariable *variable = CreateVariable(declarator, declarator->Name, typeIndex, baseType,
                                             variableFlags | VF_LOCAL, arrayCount, true,
                                             declaratorAttributes, inForInit);
        if (declarator->Right)
            result = InitializeVariable(declarator, variable, declarator->Right, baseType);
    }
    // The result is that of the last declarator initialised, so 2 reports a string that had to
    // grow.
    return result;
}
