/*
 * Lets a small run borrow a compile's run fields and give them back, and keeps a watch compile's
 * variables in step with the texts and results of its watches. Borrowing goes through one
 * process-wide slot guarded by a mutex. Save fills the slot and Restore empties it, so the two
 * calls must pair, and a second Save fails until Restore runs. Restore first pops any call frames
 * pushed above the saved depth, then copies the fields back. The file also finds a variable by
 * name through a throwaway node, and walks the compile's list of open pages to remember undo
 * states and report edits.
 */
#include "lang/interp/RWatches.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "document/RFile.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RPageServices.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "value/RValue.h"
#include <cstring>
#include <mutex>

// Copies each borrowed field one by one. The call stack is kept only as its depth (0 when the
// compile has no stack), so a later restore can pop frames that the small run pushed, without
// replacing the stack object.
void RRunState::Save(const RCompile &c)
{
    Busy = c.Busy;
    Parent = c.Parent;
    File = c.File;
    RunMode = c.RunMode;
    Page = c.Page;
    TemplatePage = c.TemplatePage;
    Position = c.Position;
    UnionMode = c.UnionMode;
    DisplayFormat = c.DisplayFormat;
    CurrentStruct = c.CurrentStruct;
    SizeofNode = c.SizeofNode;
    ConstantSize = c.ConstantSize;
    OnDemandVariable = c.OnDemandVariable;
    CurrentFunction = c.CurrentFunction;
    CustomCall = c.CustomCall;
    IsInspector = c.IsInspector;
    IsBookmark = c.IsBookmark;
    PrintResults = c.PrintResults;
    IsWatch = c.IsWatch;
    ControlState = c.ControlState;
    ControlNode = c.ControlNode;
    BitfieldType = c.BitfieldType;
    BitfieldBits = c.BitfieldBits;
    WarningCount = c.WarningCount;
    VariableCount = c.VariableCount;
    Connect = c.Connect;
    DisasmMode = c.DisasmMode;
    CallStackDepth = c.CallStack ? c.CallStack->Count : 0;
}

// Mirrors Save field for field, except CallStackDepth. The stack is trimmed by RestoreRunState,
// never assigned, so a compile that only goes through CopyRunState keeps its own frames.
void RRunState::CopyTo(RCompile &c) const
{
    c.Busy = Busy;
    c.Parent = Parent;
    c.File = File;
    c.RunMode = RunMode;
    c.Page = Page;
    c.TemplatePage = TemplatePage;
    c.Position = Position;
    c.UnionMode = UnionMode;
    c.DisplayFormat = DisplayFormat;
    c.CurrentStruct = CurrentStruct;
    c.SizeofNode = SizeofNode;
    c.ConstantSize = ConstantSize;
    c.OnDemandVariable = OnDemandVariable;
    c.CurrentFunction = CurrentFunction;
    c.CustomCall = CustomCall;
    c.IsInspector = IsInspector;
    c.IsBookmark = IsBookmark;
    c.PrintResults = PrintResults;
    c.IsWatch = IsWatch;
    c.ControlState = ControlState;
    c.ControlNode = ControlNode;
    c.BitfieldType = BitfieldType;
    c.BitfieldBits = BitfieldBits;
    c.WarningCount = WarningCount;
    c.VariableCount = VariableCount;
    c.Connect = Connect;
    c.DisasmMode = DisasmMode;
}

namespace RWatchesSlot {
// Guards both State and Held. Held alone tells whether State holds a saved run; State is never
// cleared, only overwritten by the next successful save.
std::mutex Mutex;
RRunState State;   // guarded by Mutex
bool Held = false; // guarded by Mutex
} // namespace RWatchesSlot

// Returns false without touching the slot while it is held, so a nested caller cannot overwrite
// the first caller's saved fields; that caller must not call RestoreRunState for a save that
// failed.
bool RWatches::SaveRunState(RCompile *compile)
{
    std::lock_guard<std::mutex> lock(RWatchesSlot::Mutex);
    if (RWatchesSlot::Held)
        return false;
    RWatchesSlot::State.Save(*compile);
    RWatchesSlot::Held = true;
    return true;
}

void RWatches::RestoreRunState(RCompile *compile)
{
    // The state is copied out and the slot freed while the lock is held. The lock is released
    // before any frame is popped, so PopStackFrame never runs with the mutex held.
    RRunState state;
    {
        std::lock_guard<std::mutex> lock(RWatchesSlot::Mutex);
        // Nothing is restored when no save is pending, so an unpaired restore leaves the compile
        // as it is.
        if (!RWatchesSlot::Held)
            return;
        state = RWatchesSlot::State;
        RWatchesSlot::Held = false;
    }
    // Example: saved depth 2, stack now at 5, so three pops leave it at 2. A compile with no stack
    // skips the loop. A stack already at or below the saved depth is left as it is.
    while (compile->CallStack && compile->CallStack->Count > state.CallStackDepth)
        compile->PopStackFrame();
    state.CopyTo(*compile);
}

// Copies between two compiles through a temporary state, without the shared slot, so it works even
// while the slot is held. The target's call stack is not touched.
void RWatches::CopyRunState(const RCompile *from, RCompile *to)
{
    RRunState state;
    state.Save(*from);
    state.CopyTo(*to);
}

int RWatches::GetWatchCount(const RCompile *compile)
{
    // A compile that has never had a watch added has no result list and counts 0.
    return compile->WatchResults ? compile->WatchResults->Count : 0;
}

// Each watch adds a null placeholder to WatchResults and a variable to Variables. The returned
// index is the new variable's position in Variables, which later SetWatchText and SetWatchResult
// calls expect.
int RWatches::AddWatch(RCompile *compile, const QString &text)
{
    if (!compile->WatchResults)
        compile->WatchResults = new RList;
    compile->WatchResults->Append(nullptr);
    RVariable *watch = new RVariable;
    QByteArray name = text.toUtf8();
    // One more byte than the UTF-8 size, so the memcpy also copies the terminating zero that
    // QByteArray keeps after its data. The result is a C string owned by the variable.
    watch->Name = new char[size_t(name.size()) + 1];
    memcpy(watch->Name, name.constData(), size_t(name.size()) + 1);
    watch->Value = new RValue;
    // A new watch starts as an integer 0 until a result or text replaces it.
    watch->Value->InitScalar(RV_INT, 0);
    // Watches may repeat a text; the list keeps each.
    AddToList(compile->Variables, watch, true);
    return compile->Variables->Count - 1;
}

int RWatches::SetWatchText(RCompile *compile, int index, const QString &text)
{
    // A missing list or an out-of-range index changes nothing and returns 0, the same as an empty
    // text would.
    if (!compile->Variables || index < 0 || index >= compile->Variables->Count)
        return 0;
    RVariable *watch = compile->Variables->At<RVariable>(index);
    // Borrowed members are not the watch's to free.
    if (watch->Flags & VF_BORROWED)
        watch->Members = nullptr;
    // Drops the links left by an earlier reference result, so the text row no longer points into
    // another variable's parent, node or bit range.
    watch->Parent = nullptr;
    watch->Node = nullptr;
    watch->DuplicateIndex = -1;
    watch->BitWidth = watch->BitShift = 0;
    compile->MakeTextRow(watch, text);
    // Returns the UTF-8 byte length, not the character count. For example, "é1" returns 3.
    return int(text.toUtf8().size());
}

void RWatches::SetWatchResult(RCompile *compile, int index, const RValue &value)
{
    if (!compile->Variables || index < 0 || index >= compile->Variables->Count)
        return;
    RVariable *watch = compile->Variables->At<RVariable>(index);
    // A value that is not a reference, or a reference with a null pointer, is shown as formatted
    // text. FormatReturnValue reads compile->ReturnValue, so the caller's return value is set
    // aside and put back around the call. The text is cut to the 1024-byte buffer.
    if (value.Type != RV_REFERENCE || !value.Ptr) {
        RValue *saved = compile->ReturnValue;
        compile->ReturnValue = new RValue(value);
        char text[1024];
        compile->FormatReturnValue(text, sizeof text, false);
        delete compile->ReturnValue;
        compile->ReturnValue = saved;
        SetWatchText(compile, index, QString::fromUtf8(text));
        return;
    }
    const RVariable *v = static_cast<const RVariable *>(value.Ptr);
    // The old members are freed only when the watch owns them. Borrowed members belong to the
    // variable they were taken from.
    if (watch->Members && !(watch->Flags & VF_BORROWED))
        FreeVariableList(watch->Members);
    delete watch->Value;
    watch->Value = nullptr;
    watch->Start = v->Start;
    watch->Size = v->Size;
    watch->ArrayCount = v->ArrayCount;
    watch->Members = v->Members;
    watch->Parent = v->Parent;
    watch->Node = v->Node;
    const bool sharedName = (watch->Flags & VF_SHARED_NAME) != 0;
    // Takes the referenced variable's flags except shared-name, arena, temporary and hidden, then
    // puts back the watch's own shared-name bit, because the watch keeps its own Name.
    watch->Flags =
        (v->Flags & ~(VF_SHARED_NAME | VF_ARENA | VF_TEMPORARY | RVariableRows::FlagHidden)) |
        (sharedName ? VF_SHARED_NAME : 0);
    watch->DuplicateIndex = v->DuplicateIndex;
    // A paused script may watch a variable of the template it ran, whose
    // type numbers are the template's; the watch reads types at the script's.
    RCompile *program = compile->Parent ? compile->Parent : compile;
    RCompile *owner = program->TypeOwnerOf(v);
    watch->TypeIndex =
        owner == program ? v->TypeIndex : program->ImportTypeIndex(owner, v->TypeIndex);
    watch->BitWidth = v->BitWidth;
    watch->BitShift = v->BitShift;
    delete watch->Extra;
    // Extra is copied deeply, so the watch does not point at data the referenced variable may
    // later free.
    watch->Extra = v->Extra ? new RVariableExtra(*v->Extra) : nullptr;
    compile->NoteColor(v->Rare().Colors);
    if (v->Value)
        watch->Value = new RValue(*v->Value);
    // The watch owns its value, a copy taken now, and borrows only members
    // (a reference parameter's flag would have it read the program's
    // array after the program went on).
    watch->Flags &= ~uint64_t(VF_BORROWED);
    // Any members came from v, so the watch marks them borrowed, and SetWatchText and the next
    // SetWatchResult then leave them unfreed.
    if (watch->Members)
        watch->Flags |= VF_BORROWED;
}

RVariable *RWatches::LookupVariableByName(RCompile *compile, const char *name)
{
    // Builds a zeroed stack node of variable kind that holds a heap copy of the name. Any
    // exception from FindVariable yields null, and the name is freed on both paths.
    RNode node;
    memset(&node, 0, sizeof node);
    node.Kind = NODE_VARIABLE;
    node.Name = new char[strlen(name) + 1];
    strcpy(node.Name, name);
    RVariable *found = nullptr;
    try {
        found = compile->FindVariable(&node, false, nullptr, true);
    } catch (...) {
        found = nullptr;
    }
    delete[] node.Name;
    return found;
}

// Fills Files with the page services' open pages, creating the list the first time and clearing
// stale entries each call.
void RCompile::CollectOpenPages()
{
    if (!Files)
        Files = new RList;
    Files->Clear();
    for (TFormEdit *page : RPageServices::Get()->OpenPages())
        Files->Append(page);
}

// Files may still be null before CollectOpenPages has run; the loop test then skips. Null entries
// are skipped too.
void RCompile::RememberUndoStates()
{
    RPageServices *services = RPageServices::Get();
    for (int i = 0; Files && i < Files->Count; ++i)
        if (TFormEdit *page = Files->At<TFormEdit>(i))
            services->RememberUndoState(page);
}

void RCompile::ReportModifications()
{
    RPageServices *services = RPageServices::Get();
    for (int i = 0; Files && i < Files->Count; ++i) {
        TFormEdit *page = Files->At<TFormEdit>(i);
        if (!page)
            continue;
        RFile *document = services->PageDocument(page);
        if (!document)
            continue;
        // A document that already keeps an undo log reports its edits through the page services.
        // One without a log gets a new log instead, and is marked modified only when it holds at
        // least one byte, so an empty document stays unmodified.
        if (document->UndoLog()) {
            services->ReportScriptModifications(page);
        } else {
            document->EnsureUndoLog();
            if (document->Size() > 0)
                document->SetModified(true);
        }
    }
}
