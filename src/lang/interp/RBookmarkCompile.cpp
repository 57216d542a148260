// The bookmarks' positions in their document's moving set: the document
// moves the set's points with its bytes, and the variables take their
// starts from it after each edit.
#include "lang/interp/RBookmarkCompile.h"

#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "document/RFile.h"
#include "document/RMovingRanges.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using Id = RMovingRanges::Id;

// A bookmark is a point at its first byte: an insert there pushes it on,
// a delete that takes that byte takes the bookmark, and one that ends just
// before it pulls it back.
constexpr uint32_t kBookmarkRules = RMovingRanges::StartMovesOnInsert |
                                    RMovingRanges::RemoveWhenTouched | RMovingRanges::CoverAtStart;

bool Follows(const RVariable *v)
{
    return !(v->Flags & RBookmarkCompile::FlagMovesWithCursor);
}

// Members lie inside their bookmark and go where it goes.
void MoveWithMembers(RVariable *v, Rint64 by)
{
    v->Start += by;
    if (!v->Members)
        return;
    const RQuickList *members = MembersOf(v);
    for (int i = 0; members && i < members->Count; ++i)
        MoveWithMembers(members->At<RVariable>(i), by);
}

// A compile's bookmarks in a moving set of the document it is bound to.
struct RBookmarkPositions
{
    RFile *document = nullptr;
    int32_t documentId = -1;
    RMovingRanges *set = nullptr;
    struct Slot
    {
        RVariable *variable = nullptr; // null: a free id
        Rint64 synced = 0;             // the start the variable was given last
        uint32_t seen = 0;
    };
    std::vector<Slot> byId;
    std::unordered_map<const RVariable *, Id> ids;
    // The set's version the page last heard of.
    uint64_t version = 0;
    uint32_t generation = 0;
    // Edits since the variables last took their starts from the set, and
    // the first byte any of them reached: no point before it moved.
    // Changed under the document's lock; read without it by a reader's
    // first look.
    std::atomic<bool> pending{false};
    Rint64 pendingFrom = 0;

    // The set exists while its document is open.
    bool Open() const { return set && RFile::FromId(documentId) == document; }

    void Register(RVariable *v)
    {
        const Id id = set->AddPoint(v->Start, kBookmarkRules);
        if (byId.size() <= size_t(id))
            byId.resize(size_t(id) + 1);
        byId[size_t(id)] = Slot{v, v->Start, generation};
        ids[v] = id;
    }

    void Drop(Id id)
    {
        set->Release(id);
        ids.erase(byId[size_t(id)].variable);
        byId[size_t(id)] = Slot{};
    }

    void Note(Rint64 from);
    // Under the document's lock: the variables (and the rows that show
    // them) take the starts of the points the edits since the last time
    // moved.
    void Settle(const RCompile *compile);

    // After an edit: the variables whose point it removed are deleted. The
    // others keep their starts until someone reads them. 1 when any
    // bookmark moved, plus 2 when any was deleted.
    int Apply(RCompile *compile, Rint64 from, const std::vector<Id> &heard = {})
    {
        const bool moved = set->Version() != version;
        if (moved)
            Note(from);
        std::unordered_set<const RVariable *> gone;
        std::vector<Id> removed = set->TakeRemoved();
        removed.insert(removed.end(), heard.begin(), heard.end());
        for (Id id : removed)
            if (byId[size_t(id)].variable) {
                gone.insert(byId[size_t(id)].variable);
                Drop(id);
            }
        if (!gone.empty()) {
            // Rows point into the variables: none may outlive one deleted.
            RVariableRows::FreeRowLists(compile);
            // Raw reads: the accessors would bring the starts up to date,
            // which waits for a reader. A delete may make the list anew.
            const auto count = [compile] {
                return compile->Variables ? compile->Variables->Count : 0;
            };
            for (int i = count() - 1; i >= 0; --i)
                if (i < count() && gone.count(compile->Variables->At<RVariable>(i)))
                    RBookmarkCompile::DeleteVariableAt(compile, i);
        }
        version = set->Version();
        return (moved ? 1 : 0) | (gone.empty() ? 0 : 2);
    }
};

// Bound compiles with edits their variables have not taken yet: while there
// are none, a read of the bookmarks costs one load.
std::atomic<int> sPending{0};

void RBookmarkPositions::Note(Rint64 from)
{
    if (!pending.load()) {
        pendingFrom = from;
        pending = true;
        ++sPending;
    } else if (from < pendingFrom) {
        pendingFrom = from;
    }
}

// No edit waits for the variables any more.
void Settled(RBookmarkPositions *p)
{
    if (p->pending.exchange(false))
        --sPending;
}

// Rows of a bookmark go where it goes, with the rows below it.
void MoveRows(RList *rows, const std::unordered_map<const RVariable *, Rint64> &moved)
{
    Rint64 by = 0;
    for (int r = 0; rows && r < rows->Count; ++r) {
        RVariableRow *row = rows->At<RVariableRow>(r);
        if (row->Depth() == 0) {
            auto it = moved.find(row->Variable);
            by = it == moved.end() ? 0 : it->second;
        }
        row->Position += by;
    }
}

void RBookmarkPositions::Settle(const RCompile *compile)
{
    if (!pending.load())
        return;
    std::unordered_map<const RVariable *, Rint64> moved;
    const bool rows = compile->RowLists[0] || compile->RowLists[1];
    set->ForEachIn(pendingFrom, std::numeric_limits<Rint64>::max(), [&](Id id, Rint64 start, Rint64) {
        Slot &slot = byId[size_t(id)];
        if (slot.variable && slot.synced != start) {
            MoveWithMembers(slot.variable, start - slot.synced);
            if (rows)
                moved[slot.variable] = start - slot.synced;
            slot.synced = start;
        }
    });
    if (!moved.empty())
        for (RList *list : compile->RowLists)
            MoveRows(list, moved);
    Settled(this);
}

// Bound compiles: the positions live beside the compile, not in it. Never
// freed, so a compile that goes during the program's exit still finds it.
std::mutex sBoundMutex;
using BoundTable = std::unordered_map<const RCompile *, std::unique_ptr<RBookmarkPositions>>;
BoundTable &Bound()
{
    static BoundTable *table = new BoundTable;
    return *table;
}

RBookmarkPositions *PositionsOf(const RCompile *compile)
{
    std::lock_guard<std::mutex> guard(sBoundMutex);
    auto it = Bound().find(compile);
    return it == Bound().end() ? nullptr : it->second.get();
}

// The hooks of whoever shows a compile's bookmarks (under sBoundMutex).
std::unordered_map<const RCompile *, RBookmarkCompile::Hooks> &HooksTable()
{
    static auto *table = new std::unordered_map<const RCompile *, RBookmarkCompile::Hooks>;
    return *table;
}

RBookmarkCompile::Hooks HooksOf(const RCompile *compile)
{
    std::lock_guard<std::mutex> guard(sBoundMutex);
    auto it = HooksTable().find(compile);
    return it == HooksTable().end() ? RBookmarkCompile::Hooks{} : it->second;
}

} // namespace

static int FollowEditHeard(RCompile *compile, RFile *document, RChangeKind kind,
                           Rint64 position, Rint64 length, bool keep,
                           const std::vector<Id> &heard);

namespace {

// With hooks the set's edits come straight to the compile; without, its
// removals wait for FollowEdit.
void WatchEdits(RCompile *compile, RBookmarkPositions *p)
{
    if (!p->Open())
        return;
    const RBookmarkCompile::Hooks hooks = HooksOf(compile);
    if (!hooks.changed) {
        p->set->Watch(nullptr);
        p->set->HoldWhile(nullptr);
        return;
    }
    // An in-place replace keeps the bookmarks where they are: the set does
    // not move while it runs, so nothing is taken back afterwards.
    p->set->HoldWhile(hooks.keep);
    RFile *document = p->document;
    p->set->Watch([compile, document](const RMovingRanges::Feedback &f) {
        const RBookmarkCompile::Hooks hooks = HooksOf(compile);
        if (!hooks.changed)
            return;
        std::unique_lock<std::recursive_mutex> hold;
        if (hooks.lock)
            hold = std::unique_lock<std::recursive_mutex>(*hooks.lock);
        const int changed =
            FollowEditHeard(compile, document, f.kind, f.position, f.length, false, f.removed);
        if (hold)
            hold.unlock();
        if (changed)
            hooks.changed(changed);
    });
}

} // namespace

void RBookmarkCompile::Follow(RCompile *compile, RFile *document)
{
    RBookmarkPositions *p = PositionsOf(compile);
    if (!p || p->document != document || !p->Open()) {
        Unbind(compile);
        auto made = std::make_unique<RBookmarkPositions>();
        p = made.get();
        p->document = document;
        p->documentId = document->FileId();
        p->set = document->AddMovingRanges();
        {
            std::lock_guard<std::mutex> guard(sBoundMutex);
            Bound()[compile] = std::move(made);
        }
        WatchEdits(compile, p);
    }
    RFileLocker locker(document);
    Track(compile);
    p->version = p->set->Version();
}

void RBookmarkCompile::Unbind(RCompile *compile)
{
    std::unique_ptr<RBookmarkPositions> p;
    {
        std::lock_guard<std::mutex> guard(sBoundMutex);
        HooksTable().erase(compile);
        auto it = Bound().find(compile);
        if (it == Bound().end())
            return;
        p = std::move(it->second);
        Bound().erase(it);
    }
    if (p->Open()) {
        RFileLocker locker(p->document);
        // An edit whose news has not reached a page yet still counts.
        if (p->set->Version() != p->version)
            p->Apply(compile, 0);
        p->Settle(compile);
        p->document->RemoveMovingRanges(p->set);
    } else {
        Settled(p.get());
    }
}

void RBookmarkCompile::SyncPositions(const RCompile *compile)
{
    if (sPending.load() == 0 || !compile)
        return;
    RBookmarkPositions *p = PositionsOf(compile);
    if (!p || !p->pending.load())
        return;
    if (!p->Open()) {
        // The document went without telling: the starts stay as they were.
        Settled(p);
        return;
    }
    RFileLocker locker(p->document);
    p->Settle(compile);
}

void RBookmarkCompile::Forget(RCompile *compile, const RVariable *variable)
{
    RBookmarkPositions *p = PositionsOf(compile);
    if (!p || !p->Open())
        return;
    RFileLocker locker(p->document);
    auto it = p->ids.find(variable);
    if (it != p->ids.end())
        p->Drop(it->second);
}

void RBookmarkCompile::Track(RCompile *compile)
{
    RBookmarkPositions *p = compile ? PositionsOf(compile) : nullptr;
    if (!p || !p->Open())
        return;
    RFileLocker locker(p->document);
    // Starts the set moved first, so a start that differs now was placed
    // by hand.
    p->Settle(compile);
    if (++p->generation == 0)
        p->generation = 1;
    for (int i = 0; i < GetVariableCount(compile); ++i) {
        RVariable *v = GetVariable(compile, i);
        if (!Follows(v))
            continue;
        auto it = p->ids.find(v);
        if (it == p->ids.end()) {
            p->Register(v);
            continue;
        }
        RBookmarkPositions::Slot &slot = p->byId[size_t(it->second)];
        slot.seen = p->generation;
        // Placed anew by hand since the set last moved it.
        if (slot.synced != v->Start) {
            p->set->Set(it->second, v->Start, v->Start);
            slot.synced = v->Start;
        }
    }
    // Gone from the list, or caret-following now.
    for (size_t id = 0; id < p->byId.size(); ++id)
        if (p->byId[id].variable && p->byId[id].seen != p->generation)
            p->Drop(Id(id));
}

int RBookmarkCompile::FollowEdit(RCompile *compile, RFile *document, RChangeKind kind, Rint64 position,
                                 Rint64 length, bool keep)
{
    return FollowEditHeard(compile, document, kind, position, length, keep, {});
}

static int FollowEditHeard(RCompile *compile, RFile *document, RChangeKind kind,
                           Rint64 position, Rint64 length, bool keep,
                           const std::vector<Id> &heard)
{
    RBookmarkPositions *p = compile ? PositionsOf(compile) : nullptr;
    if (!p || p->document != document || !document ||
        (kind != RFile::ChangeDelete && kind != RFile::ChangeInsert))
        return 0;
    // Every point at or past the edit moved (or went), so the walk there
    // does no idle work. Under the document's lock, so no other edit moves
    // points between the walk and the removals taken after it.
    RFileLocker locker(document);
    if (keep) {
        // An in-place replace: the points go back to the starts the
        // variables hold (the replace synced them before its first edit).
        // Points before the edit never moved.
        std::vector<std::pair<Id, Rint64>> back;
        p->set->ForEachIn(position, std::numeric_limits<Rint64>::max(), [&](Id id, Rint64 s, Rint64) {
            const RBookmarkPositions::Slot &slot = p->byId[size_t(id)];
            if (slot.variable && slot.synced != s)
                back.push_back({id, slot.synced});
        });
        std::vector<Id> removed = p->set->TakeRemoved();
        removed.insert(removed.end(), heard.begin(), heard.end());
        for (Id id : removed)
            if (p->byId[size_t(id)].variable)
                back.push_back({id, p->byId[size_t(id)].synced});
        for (const auto &[id, at] : back)
            p->set->Set(id, at, at);
        p->version = p->set->Version();
        return 0;
    }
    return p->Apply(compile, position, heard);
}

void RBookmarkCompile::SetHooks(RCompile *compile, Hooks hooks)
{
    {
        std::lock_guard<std::mutex> guard(sBoundMutex);
        if (hooks.changed || hooks.keep)
            HooksTable()[compile] = std::move(hooks);
        else
            HooksTable().erase(compile);
    }
    if (RBookmarkPositions *p = PositionsOf(compile))
        WatchEdits(compile, p);
}
