#include "lang/interp/RVariableRows.h"
#include "base/RRangeMath.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/containers/RRangeList.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RMemberLayout.h"
#include "lang/interp/RPageServices.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RWatches.h"
#include "value/RValue.h"
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ORVO_ROW_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ORVO_ROW_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ORVO_ROW_POISON(p, n) ((void)(p), (void)(n))
#define ORVO_ROW_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// ---- The row pool
//
// Slabs aligned to their own size, so a row finds its slab from its
// address. Slabs with a free slot are linked; slots never handed out are
// taken from the end (their pages are touched only then). A slab is one
// huge page where the system allows: a million fresh rows would otherwise
// fault in twelve thousand small pages, which costs more than making the
// rows. Empty slabs are kept for the next rebuild (up to a bound), so
// re-running a template does not fault its rows' memory in again.
namespace {

constexpr std::size_t kRowSlabBytes = std::size_t(2) << 20;
constexpr std::size_t kRowSlabHeader = 64;
constexpr std::size_t kRowSlotBytes = (sizeof(RVariableRow) + 7) & ~std::size_t(7);
constexpr int32_t kRowSlabSlots = int32_t((kRowSlabBytes - kRowSlabHeader) / kRowSlotBytes);

struct RowSlab
{
    RowSlab *prev = nullptr;
    RowSlab *next = nullptr;
    void *freed = nullptr;
    int32_t live = 0;
    int32_t bump = 0;
    bool open = false; // linked: has a free slot
};
static_assert(sizeof(RowSlab) <= kRowSlabHeader, "slab header");
static_assert(alignof(RVariableRow) <= 8, "row alignment");

std::mutex g_rowPoolMutex;
RowSlab *g_rowOpenSlabs = nullptr;
RowSlab *g_rowSpareSlabs = nullptr; // linked through next
int g_rowSpareCount = 0;
// Two views of a million rows each, with room to spare.
constexpr int kRowSpareLimit = 64;

void RowSlabLink(RowSlab *s)
{
    s->prev = nullptr;
    s->next = g_rowOpenSlabs;
    if (g_rowOpenSlabs)
        g_rowOpenSlabs->prev = s;
    g_rowOpenSlabs = s;
    s->open = true;
}

void RowSlabUnlink(RowSlab *s)
{
    if (s->prev)
        s->prev->next = s->next;
    else
        g_rowOpenSlabs = s->next;
    if (s->next)
        s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->open = false;
}

char *RowSlabSlots(RowSlab *s)
{
    return reinterpret_cast<char *>(s) + kRowSlabHeader;
}

// Under the pool's lock.
void *RowPoolTake()
{
    RowSlab *s = g_rowOpenSlabs;
    if (!s) {
        if (g_rowSpareSlabs) {
            s = g_rowSpareSlabs;
            g_rowSpareSlabs = s->next;
            s->next = nullptr;
            --g_rowSpareCount;
        } else {
            void *memory = std::aligned_alloc(kRowSlabBytes, kRowSlabBytes);
            if (!memory)
                throw std::bad_alloc();
            madvise(memory, kRowSlabBytes, MADV_HUGEPAGE);
            s = ::new (memory) RowSlab;
            ORVO_ROW_POISON(RowSlabSlots(s), kRowSlabBytes - kRowSlabHeader);
        }
        RowSlabLink(s);
    }
    void *p;
    if (s->freed) {
        p = s->freed;
        ORVO_ROW_UNPOISON(p, kRowSlotBytes);
        s->freed = *static_cast<void **>(p);
    } else {
        p = RowSlabSlots(s) + std::size_t(s->bump++) * kRowSlotBytes;
        ORVO_ROW_UNPOISON(p, kRowSlotBytes);
    }
    ++s->live;
    if (!s->freed && s->bump == kRowSlabSlots)
        RowSlabUnlink(s);
    return p;
}

RowSlab *RowSlabOf(void *p)
{
    return reinterpret_cast<RowSlab *>(reinterpret_cast<std::uintptr_t>(p) &
                                       ~std::uintptr_t(kRowSlabBytes - 1));
}

// Under the pool's lock: a slab left with no live row goes to the spares,
// or back to the system past their bound.
void RowSlabRetire(RowSlab *s)
{
    if (s->open)
        RowSlabUnlink(s);
    if (g_rowSpareCount >= kRowSpareLimit) {
        s->~RowSlab();
        std::free(s);
        return;
    }
    s->freed = nullptr;
    s->bump = 0;
    ORVO_ROW_POISON(RowSlabSlots(s), kRowSlabBytes - kRowSlabHeader);
    s->next = g_rowSpareSlabs;
    g_rowSpareSlabs = s;
    ++g_rowSpareCount;
}

// Under the pool's lock.
void RowPoolGive(void *p)
{
    RowSlab *s = RowSlabOf(p);
    *static_cast<void **>(p) = s->freed;
    s->freed = p;
    ORVO_ROW_POISON(p, kRowSlotBytes);
    if (!s->open)
        RowSlabLink(s);
    if (--s->live == 0)
        RowSlabRetire(s);
}

// Hands out rows from slots taken from the pool many at a time; the slots
// not used go back when it goes.
class RowBatch
{
public:
    // expected: rows the caller will likely make (the first refill takes no
    // more, so a small expansion does not take a thousand slots).
    explicit RowBatch(Rint64 expected) : m_want(std::max<Rint64>(1, expected)) {}
    RowBatch(const RowBatch &) = delete;
    RowBatch &operator=(const RowBatch &) = delete;
    ~RowBatch()
    {
        if (m_next == m_count)
            return;
        std::lock_guard<std::mutex> lock(g_rowPoolMutex);
        while (m_next < m_count)
            RowPoolGive(m_slots[m_next++]);
    }
    RVariableRow *Make()
    {
        if (m_next == m_count) {
            const int take = int(std::min<Rint64>(kSlots, m_want));
            std::lock_guard<std::mutex> lock(g_rowPoolMutex);
            m_count = 0;
            while (m_count < take)
                m_slots[m_count++] = RowPoolTake();
            m_next = 0;
            m_want = std::max<Rint64>(m_want - take, kSlots);
        }
        return ::new (m_slots[m_next++]) RVariableRow;
    }

private:
    static constexpr int kSlots = 1024;
    void *m_slots[kSlots];
    Rint64 m_want;
    int m_count = 0;
    int m_next = 0;
};

// Frees rows [first, end) of a list under one lock. Rows made together lie
// together, so the list is read as runs of rows of one slab: each slab is
// counted down once per run, one that empties goes back whole without a
// write to any of its rows, and a list of a million rows is freed reading
// only its pointers, once. Only rows of slabs that keep live rows are
// linked into their free lists.
void FreeRowRange(RList *rows, int first, int end)
{
    if (first >= end)
        return;
    struct Run
    {
        RowSlab *slab;
        int first, end;
    };
    std::vector<Run> runs;
    std::vector<RowSlab *> emptied;
    void *const *items = rows->Items;
    std::lock_guard<std::mutex> lock(g_rowPoolMutex);
    int i = first;
    while (i < end) {
        if (!items[i]) {
            ++i;
            continue;
        }
        RowSlab *s = RowSlabOf(items[i]);
        const int runFirst = i;
        int32_t count = 0;
        for (; i < end; ++i) {
            void *row = items[i];
            if (!row)
                continue;
            if (RowSlabOf(row) != s)
                break;
            ++count;
        }
        runs.push_back({s, runFirst, i});
        s->live -= count;
        if (s->live == 0)
            emptied.push_back(s);
    }
    for (const Run &run : runs) {
        RowSlab *s = run.slab;
        if (s->live == 0)
            continue;
        for (int k = run.first; k < run.end; ++k) {
            void *row = items[k];
            if (!row)
                continue;
            *static_cast<void **>(row) = s->freed;
            s->freed = row;
            ORVO_ROW_POISON(row, kRowSlotBytes);
        }
        if (!s->open)
            RowSlabLink(s);
    }
    for (RowSlab *s : emptied)
        RowSlabRetire(s);
}

} // namespace

void *RVariableRow::operator new(std::size_t size)
{
    if (size != sizeof(RVariableRow))
        return ::operator new(size);
    std::lock_guard<std::mutex> lock(g_rowPoolMutex);
    return RowPoolTake();
}

void RVariableRow::operator delete(void *p, std::size_t size) noexcept
{
    if (!p)
        return;
    if (size != sizeof(RVariableRow)) {
        ::operator delete(p);
        return;
    }
    std::lock_guard<std::mutex> lock(g_rowPoolMutex);
    RowPoolGive(p);
}

bool RVariableRows::IsStructure(const RVariable *variable)
{
    return (variable->Flags & (VF_STRUCT | VF_UNION)) != 0;
}

bool RVariableRows::IsOpcodeArray(const RCompile *compile, const RVariable *variable)
{
    return variable->ArrayCount >= 0 && !(variable->Flags & VF_LOCAL) &&
           compile->VariableValueCode(variable) == RV_OPCODE;
}

bool RVariableRows::IsListed(const RCompile *compile, const RVariable *variable, int view)
{
    if (variable->Flags & FlagHidden)
        return false;
    if ((variable->Flags & VF_LOCAL) && !compile->ViewShowsLocals[view] && !compile->IsWatch)
        return false;
    return true;
}

void RVariableRows::UpdateLocalArrayCount(RVariable *variable)
{
    if ((variable->Flags & VF_LOCAL) && variable->Value && variable->Value->IsArray())
        variable->ArrayCount = variable->Value->Length;
}

RVariableRow *RVariableRows::NewRow(RVariable *variable)
{
    RVariableRow *row = new RVariableRow;
    row->Variable = variable;
    row->Position = variable->Start;
    row->Size = variable->Size;
    return row;
}

void RVariableRows::ClearRows(RList *rows)
{
    if (!rows)
        return;
    FreeRowRange(rows, 0, rows->Count);
    rows->Clear();
}

RList *RVariableRows::GetRowList(RCompile *compile, int view)
{
    // Bookmark rows follow the document's edits when read.
    RBookmarkCompile::SyncPositions(compile);
    if (!compile->RowLists[view])
        return BuildRowList(compile, view, 1, 0, 0);
    return compile->RowLists[view];
}

RList *RVariableRows::GetAuxList(RCompile *compile)
{
    if (!compile->AuxList)
        compile->AuxList = new RList;
    return compile->AuxList;
}

bool RVariableRows::IsExpandable(const RVariableRow *row)
{
    const RVariable *v = row->Variable;
    if (row->IsGroup() || (row->ElementIndex < 0 && v->ArrayCount > 0))
        return true;
    return IsStructure(v) && (row->ElementIndex >= 0 || v->ArrayCount < 0);
}

int RVariableRows::GetRowExpandState(RCompile *, RList *rows, int index)
{
    const RVariableRow *row = rows->At<RVariableRow>(index);
    if (row->Variable->Flags & VF_TEXT_ONLY)
        return -1;
    if (row->IsExpanded())
        return 1;
    if (row->IsGroup() || (row->ElementIndex < 0 && row->Variable->ArrayCount > 0))
        return 0;
    return IsStructure(row->Variable) ? 0 : -1;
}

namespace {
// Arrays up to this many elements open into their elements at once (a
// million ints is one expansion); longer ones open into groups of elements,
// so no expansion makes more rows than this, whatever count an array or a
// stored bookmark claims.
constexpr Rint64 kDirectElements = Rint64(1) << 20;
constexpr Rint64 kGroupFanOut = Rint64(1) << 16;

// Elements per child of a run of n elements: 1 when the run opens into its
// elements, else the smallest power of the fan-out that keeps the number of
// groups within the fan-out.
Rint64 GroupSpan(Rint64 n)
{
    if (n <= kDirectElements)
        return 1;
    Rint64 span = kGroupFanOut;
    while ((n - 1) / span + 1 > kGroupFanOut)
        span *= kGroupFanOut;
    return span;
}

// Elements [First, First + Count) of an array, the first at Base; their
// offsets in the array come from the instruction ends of an Opcode array,
// else from an even element size.
struct RElementRun
{
    Rint64 First = 0;
    Rint64 Count = 0;
    Rint64 Base = 0;
    Rint64 ElementSize = 0;
    const int32_t *Ends = nullptr;

    Rint64 Offset(Rint64 k) const { return Ends ? (k ? Ends[k - 1] : 0) : k * ElementSize; }
    Rint64 Position(Rint64 k) const { return RangeEnd(Base, Offset(k) - Offset(First)); }
    Rint64 Size(Rint64 k, Rint64 n) const { return Offset(k + n) - Offset(k); }
    Rint64 Children() const
    {
        const Rint64 span = GroupSpan(Count);
        return Count <= 0 ? 0 : (Count - 1) / span + 1;
    }
    // Child c: element First + c, or a group of elements.
    RVariableRow *MakeChild(RVariable *variable, Rint64 c, uint32_t depth,
                            RowBatch *batch = nullptr) const
    {
        const Rint64 span = GroupSpan(Count);
        const Rint64 k = First + c * span;
        const Rint64 n = std::min(span, First + Count - k);
        RVariableRow *child = batch ? batch->Make() : new RVariableRow;
        child->Variable = variable;
        child->DepthWord = depth;
        child->ElementIndex = k;
        child->GroupCount = span > 1 ? n : 0;
        child->Position = Position(k);
        child->Size = Size(k, n);
        return child;
    }
};

bool ShowsElements(const RVariableRow *row)
{
    return row->IsGroup() || (row->ElementIndex < 0 && row->Variable->ArrayCount >= 0);
}

RElementRun ElementsOf(RCompile *compile, const RVariableRow *row)
{
    RVariable *v = row->Variable;
    RElementRun run;
    run.Base = row->Position;
    const bool opcode = RVariableRows::IsOpcodeArray(compile, v);
    if (row->IsGroup()) {
        run.First = row->ElementIndex;
        run.Count = row->GroupCount;
    } else {
        // An Opcode array has a row per instruction.
        run.Count =
            opcode ? compile->BuildOpcodeOffsets(v, v->Start, v->Size, true) : v->ArrayCount;
        run.Count = std::max<Rint64>(run.Count, 0);
    }
    if (opcode && v->Value && v->Value->Ptr)
        run.Ends = static_cast<const int32_t *>(v->Value->Ptr);
    else
        run.ElementSize = run.Count > 0 ? row->Size / run.Count : 0;
    return run;
}
// Appends the rows from an array row down to element k: the groups that
// hold it, then the element itself; depth ends at the element's depth.
void AppendElementPath(RList *path, RVariable *variable, RElementRun run, Rint64 k, uint32_t &depth)
{
    for (;;) {
        RVariableRow *child =
            run.MakeChild(variable, (k - run.First) / GroupSpan(run.Count), depth);
        path->Append(child);
        if (!child->IsGroup())
            return;
        run.First = child->ElementIndex;
        run.Count = child->GroupCount;
        run.Base = child->Position;
        ++depth;
    }
}
} // namespace

Rint64 RVariableRows::ChildCount(RCompile *compile, const RVariableRow *row, int view)
{
    const RVariable *v = row->Variable;
    if (ShowsElements(row))
        return ElementsOf(compile, row).Children();
    if (IsStructure(v) && v->Members) {
        const RQuickList *members = MembersOf(v);
        Rint64 count = 0;
        for (int i = 0; i < members->Count; ++i)
            if (IsListed(compile, members->At<RVariable>(i), view))
                ++count;
        return count;
    }
    return 0;
}

void RVariableRows::FollowOpenedSizes(RCompile *compile)
{
    // One pass per list: opening many structures at once costs no more.
    for (RList *rows : compile->RowLists)
        for (int i = 0; rows && i < rows->Count; ++i) {
            RVariableRow *row = rows->At<RVariableRow>(i);
            const RVariable *v = row->Variable;
            if (row->ElementIndex < 0 && !row->IsGroup() && (v->Flags & VF_SIZE_FUNCTION) &&
                (v->Flags & VF_MEMBERS_CREATED) && IsStructure(v))
                row->Size = v->Size;
        }
}

int RVariableRows::ExpandRow(RCompile *compile, RList *rows, int index, int expand, int view,
                             int refresh)
{
    RVariableRow *row = rows->At<RVariableRow>(index);
    RVariable *v = row->Variable;
    if (!refresh && (expand != 0) == row->IsExpanded())
        return 1;
    const int depth = row->Depth();
    int subtreeEnd = index + 1;
    Rint64 existing = 0;
    while (subtreeEnd < rows->Count && rows->At<RVariableRow>(subtreeEnd)->Depth() > depth) {
        if (rows->At<RVariableRow>(subtreeEnd)->Depth() == depth + 1)
            ++existing;
        ++subtreeEnd;
    }
    if ((!expand && !refresh) || (v->Flags & VF_TEXT_ONLY)) {
        FreeRowRange(rows, index + 1, subtreeEnd);
        // A text row at the end of the list has no rows after it to drop.
        if (subtreeEnd > index + 1)
            rows->DeleteRange(index + 1, subtreeEnd - index - 1);
        row->DepthWord &= ~RVariableRow::ExpandedBit;
        return 1;
    }
    if (row->DepthWord == RVariableRow::DepthMask || depth == int(RVariableRow::DepthMask))
        return DepthLimitError;
    if (!refresh)
        existing = 0;
    // An on-demand structure gets its members when first opened.
    if (IsStructure(v) && (v->Flags & VF_SIZE_FUNCTION) && !(v->Flags & VF_MEMBERS_CREATED) &&
        !v->Members && !row->IsGroup()) {
        ExecuteOnFile(compile, v, compile->Page, 0);
        // The body may have read less than the size attribute gave; the
        // other view's rows follow through FollowOpenedSizes.
        if (row->ElementIndex < 0)
            row->Size = v->Size;
    }

    const bool elements = ShowsElements(row);
    const RElementRun run = elements ? ElementsOf(compile, row) : RElementRun();
    const Rint64 count = elements ? run.Children() : ChildCount(compile, row, view);
    if (count > existing) {
        // A list holds at most INT_MAX rows; an array beyond that shows what fits.
        Rint64 room = Rint64(0x7fffffff) - rows->Count;
        Rint64 add = count - existing;
        if (add > room)
            add = room;
        const int at = subtreeEnd;
        rows->InsertRange(at, int(add));
        const uint32_t childDepth = uint32_t(depth + 1);
        RowBatch batch(add);
        if (elements) {
            for (Rint64 j = 0; j < add; ++j)
                rows->Items[at + j] = run.MakeChild(v, existing + j, childDepth, &batch);
        } else {
            Rint64 listed = 0;
            int slot = at;
            const RQuickList *members = MembersOf(v);
            for (int m = 0; m < members->Count && slot < at + add; ++m) {
                RVariable *member = members->At<RVariable>(m);
                if (!IsListed(compile, member, view))
                    continue;
                if (listed++ < existing)
                    continue;
                UpdateLocalArrayCount(member);
                RVariableRow *child = batch.Make();
                child->Variable = member;
                child->DepthWord = childDepth;
                child->Position = RangeEnd(member->Start, row->Position - v->Start);
                child->Size = member->Size;
                rows->Items[slot++] = child;
            }
        }
    }
    if (expand) {
        row->DepthWord |= RVariableRow::ExpandedBit;
        compile->RowsExpanded = 1;
    } else {
        row->DepthWord &= ~RVariableRow::ExpandedBit;
    }
    return 1;
}

int RVariableRows::ExpandRowIfPossible(RCompile *compile, RList *rows, int index, int view)
{
    RVariableRow *row = rows->At<RVariableRow>(index);
    RVariable *v = row->Variable;
    if (!IsStructure(v) || (v->Flags & VF_TEXT_ONLY) || row->IsExpanded())
        return 0;
    if (v->ArrayCount >= 0 && row->ElementIndex < 0 && v->ArrayCount == 0)
        return 0;
    return ExpandRow(compile, rows, index, 1, view, 0) == 1 ? 1 : 0;
}

void RVariableRows::ExpandOpenRows(RCompile *compile, RList *rows, int first, int end, int view,
                                   RProgress *progress)
{
    for (int i = first; i < end && i < rows->Count; ++i) {
        if (progress && progress->IsCancelled())
            return;
        RVariableRow *row = rows->At<RVariableRow>(i);
        // Groups of a long array open only when the user opens them.
        if (!(row->Variable->Flags & FlagOpenTrue) || row->IsGroup() ||
            GetRowExpandState(compile, rows, i) != 0 || !IsExpandable(row))
            continue;
        int before = rows->Count;
        ExpandRow(compile, rows, i, 1, view, 0);
        end += rows->Count - before;
    }
}

void RVariableRows::ExpandSubtree(RCompile *compile, RList *rows, int index, int view,
                                  RProgress *progress)
{
    const int depth = rows->At<RVariableRow>(index)->Depth();
    for (int i = index; i < rows->Count; ++i) {
        if (i > index && rows->At<RVariableRow>(i)->Depth() <= depth)
            break;
        if (progress && progress->IsCancelled())
            return;
        RVariableRow *row = rows->At<RVariableRow>(i);
        if ((row->Variable->Flags & FlagOpenSuppress) || row->IsGroup() ||
            GetRowExpandState(compile, rows, i) != 0 || !IsExpandable(row))
            continue;
        ExpandRow(compile, rows, i, 1, view, 0);
    }
}

void RVariableRows::SaveViewExpansion(RCompile *compile, int view)
{
    if (!compile->SavedExpansions[view])
        compile->SavedExpansions[view] = new RList;
    RList *saved = compile->SavedExpansions[view];
    for (int i = 0; i < saved->Count; ++i) {
        RSavedExpansion *record = saved->At<RSavedExpansion>(i);
        delete[] record->Name;
        delete record;
    }
    saved->Clear();
    RList *rows = compile->RowLists[view];
    if (!rows || !compile->RowsExpanded)
        return;
    for (int i = 0; i < rows->Count; ++i) {
        const RVariableRow *row = rows->At<RVariableRow>(i);
        if (!row->IsExpanded())
            continue;
        RSavedExpansion *record = new RSavedExpansion;
        const char *name = row->Variable->Name ? row->Variable->Name : "";
        record->Name = new char[strlen(name) + 1];
        strcpy(record->Name, name);
        record->Depth = row->Depth();
        record->RowIndex = i;
        saved->Append(record);
    }
}

void RVariableRows::SaveRowExpansion(RCompile *compile)
{
    SaveViewExpansion(compile, 0);
    SaveViewExpansion(compile, 1);
}

void RVariableRows::ClearSavedExpansion(RCompile *compile)
{
    for (RList *saved : compile->SavedExpansions) {
        if (!saved)
            continue;
        for (int i = 0; i < saved->Count; ++i) {
            RSavedExpansion *record = saved->At<RSavedExpansion>(i);
            delete[] record->Name;
            delete record;
        }
        saved->Clear();
    }
}

void RVariableRows::RestoreExpansion(RCompile *compile, int view, RList *rows, int from)
{
    RList *saved = compile->SavedExpansions[view];
    if (!saved)
        return;
    static const int offsets[] = {0, 1, -1, 2, -2, 3, -3, 4, -4, 5, -5};
    for (int s = 0; s < saved->Count; ++s) {
        const RSavedExpansion *record = saved->At<RSavedExpansion>(s);
        for (int d : offsets) {
            int candidate = record->RowIndex + d;
            if (candidate < from || candidate >= rows->Count)
                continue;
            const RVariableRow *row = rows->At<RVariableRow>(candidate);
            const char *name = row->Variable->Name ? row->Variable->Name : "";
            if (row->Depth() != record->Depth || strcmp(name, record->Name) != 0)
                continue;
            ExpandRow(compile, rows, candidate, 1, view, 0);
            break;
        }
    }
}

void RVariableRows::ExpandOpenFrom(RCompile *compile, RList *rows, int from, int view)
{
    ExpandOpenRows(compile, rows, from, rows->Count, view, nullptr);
}

RList *RVariableRows::BuildRowList(RCompile *compile, int view, int keepExpansion, int showLocals,
                                   int restore)
{
    RBookmarkCompile::SyncPositions(compile);
    if (!keepExpansion)
        SaveViewExpansion(compile, view);
    if (!compile->RowLists[view])
        compile->RowLists[view] = new RList;
    RList *rows = compile->RowLists[view];
    compile->ViewShowsLocals[view] = showLocals;
    int kept = 0;
    if (!restore) {
        ClearRows(rows);
    } else {
        int maxDepth = 0;
        for (int i = 0; i < rows->Count; ++i) {
            const RVariableRow *row = rows->At<RVariableRow>(i);
            if (row->Depth() == 0)
                ++kept;
            if (row->Depth() > maxDepth)
                maxDepth = row->Depth();
        }
        for (int d = maxDepth; d >= 0; --d) {
            for (int i = rows->Count - 1; i >= 0; --i) {
                RVariableRow *row = rows->At<RVariableRow>(i);
                if (row->Depth() != d)
                    continue;
                if (row->Size == 0 && !row->IsGroup()) {
                    row->Size = row->Variable->Size;
                    if (row->ElementIndex >= 0 && row->Variable->ArrayCount > 0)
                        row->Size /= row->Variable->ArrayCount;
                }
                if (row->IsExpanded())
                    ExpandRow(compile, rows, i, 1, view, 1);
            }
        }
    }
    const int oldCount = rows->Count;
    RQuickList *variables = compile->Variables;
    int skipped = 0;
    RowBatch batch(variables ? variables->Count : 0);
    // One allocation of the slots rather than twenty doublings of them.
    if (variables && rows->Count + Rint64(variables->Count) <= 0x7fffffff &&
        rows->Capacity < rows->Count + variables->Count)
        rows->SetCapacity(rows->Count + variables->Count);
    for (int i = 0; variables && i < variables->Count; ++i) {
        RVariable *v = variables->At<RVariable>(i);
        if (!IsListed(compile, v, view))
            continue;
        if (skipped < kept) {
            ++skipped;
            continue;
        }
        UpdateLocalArrayCount(v);
        RVariableRow *row = batch.Make();
        row->Variable = v;
        row->Position = v->Start;
        row->Size = v->Size;
        rows->Append(row);
    }
    if (compile->ValuesResized)
        for (int i = 0; i < rows->Count; ++i)
            UpdateLocalArrayCount(rows->At<RVariableRow>(i)->Variable);
    RestoreExpansion(compile, view, rows, oldCount);
    ExpandOpenFrom(compile, rows, oldCount, view);
    return rows;
}

void RVariableRows::RebuildRowLists(RCompile *compile, int keepExpansion, int showLocals0,
                                    int showLocals1, int restore)
{
    BuildRowList(compile, 0, keepExpansion, showLocals0, restore);
    BuildRowList(compile, 1, keepExpansion, showLocals1, restore);
    compile->ValuesResized = 0;
}

void RVariableRows::FindRowAtPosition(RCompile *compile, Rint64 p, RList *path)
{
    auto contains = [p](const RVariableRow *row) {
        return p >= row->Position && p - row->Position < row->Size;
    };
    while (path->Count > 0) {
        RVariableRow *last = path->At<RVariableRow>(path->Count - 1);
        const RVariable *parent = last->Variable->Parent;
        if (contains(last) && !(parent && (parent->Flags & VF_UNION)))
            break;
        path->Delete(path->Count - 1);
        bool element = last->ElementIndex >= 0;
        delete last;
        // An element goes with the groups above it and its array row.
        while (element && path->Count > 0) {
            RVariableRow *above = path->At<RVariableRow>(path->Count - 1);
            element = above->IsGroup();
            delete above;
            path->Delete(path->Count - 1);
        }
    }
    RQuickList *list;
    Rint64 offset = 0;
    uint32_t depth = 0;
    if (path->Count == 0) {
        list = compile->Variables;
    } else {
        const RVariableRow *last = path->At<RVariableRow>(path->Count - 1);
        list = MembersOf(last->Variable);
        offset = last->Position - last->Variable->Start;
        depth = uint32_t(last->Depth() + 1);
    }
    while (list) {
        RVariable *found = nullptr;
        int foundIndex = -1;
        for (int i = 0; i < list->Count; ++i) {
            RVariable *v = list->At<RVariable>(i);
            if (v->Flags & (FlagHidden | VF_LOCAL | VF_TEXT_ONLY))
                continue;
            const Rint64 at = RangeEnd(v->Start, offset);
            if (p >= at && p - at < v->Size) {
                found = v;
                foundIndex = i;
                break;
            }
        }
        if (!found)
            break;
        RVariableRow *row = new RVariableRow;
        row->Variable = found;
        row->DepthWord = depth;
        row->Position = found->Start + offset;
        row->Size = found->Size;
        path->Append(row);
        ++depth;
        if (found->ArrayCount >= 0 && IsOpcodeArray(compile, found)) {
            // The instruction that holds the position; none in an empty table.
            int count = compile->BuildOpcodeOffsets(found, found->Start, found->Size, true);
            const int32_t *ends =
                count > 0 ? static_cast<const int32_t *>(found->Value->Ptr) : nullptr;
            const Rint64 relative = p - offset - found->Start;
            const int32_t *hit = ends ? std::upper_bound(ends, ends + count, relative) : nullptr;
            if (hit && hit != ends + count) {
                RElementRun run;
                run.Count = count;
                run.Base = row->Position;
                run.Ends = ends;
                AppendElementPath(path, found, run, hit - ends, depth);
            }
            break;
        }
        if (found->ArrayCount > 0) {
            Rint64 elementSize = found->Size / found->ArrayCount;
            Rint64 element = 0;
            if (elementSize >= 1) {
                element = (p - offset - found->Start) / elementSize;
                if (element >= found->ArrayCount)
                    element = found->ArrayCount - 1;
            } else {
                elementSize = 0;
            }
            RElementRun run;
            run.Count = found->ArrayCount;
            run.Base = row->Position;
            run.ElementSize = elementSize;
            AppendElementPath(path, found, run, element, depth);
            offset += element * elementSize;
            ++depth;
        }
        if (!found->Members) {
            // Bit fields sharing one storage unit all contain the position.
            for (int i = foundIndex + 1; i < list->Count; ++i) {
                RVariable *v = list->At<RVariable>(i);
                if (v->Start != found->Start || v->ArrayCount >= 0 || (v->Flags & FlagHidden))
                    continue;
                if (p - RangeEnd(v->Start, offset) >= v->Size)
                    continue;
                RVariableRow *shared = NewRow(v);
                shared->Position += offset;
                shared->DepthWord = row->DepthWord;
                path->Append(shared);
            }
            break;
        }
        list = MembersOf(found);
    }
    if (path->Count > 0 || !compile->OutsideRanges)
        return;
    // Members placed outside their structure are found through the ranges
    // kept for them, with their ancestors up to the top level.
    RRangeList *outside = compile->OutsideRanges;
    for (int i = outside->FindIndex(p); i >= 0; --i) {
        const RRangeItem *range = outside->GetItem(i);
        if (p < range->start || p - range->start >= range->length)
            continue;
        RVariable *member = static_cast<RVariable *>(const_cast<void *>(range->text));
        if (!member || p < member->Start || p - member->Start >= member->Size)
            continue;
        for (RVariable *v = member; v; v = v->Parent)
            path->Insert(0, NewRow(v));
        for (int d = 0; d < path->Count; ++d)
            path->At<RVariableRow>(d)->DepthWord = uint32_t(d);
        return;
    }
}

void RVariableRows::DropRowLists(RCompile *compile)
{
    for (RList *&rows : compile->RowLists) {
        ClearRows(rows);
        delete rows;
        rows = nullptr;
    }
    compile->RowsExpanded = 0;
}

void RVariableRows::FreeRowLists(RCompile *compile)
{
    DropRowLists(compile);
    ClearSavedExpansion(compile);
    ClearRows(compile->AuxList);
    delete compile->AuxList;
    compile->AuxList = nullptr;
}

int RVariableRows::ExecuteOnFile(RCompile *compile, RVariable *v, TFormEdit *page, int mode)
{
    if (compile->IsWatch)
        return compile->Parent ? ExecuteOnFile(compile->Parent, v, page, mode) : 0;
    if (compile->Busy && !compile->Paused)
        return 0;
    if (!RWatches::SaveRunState(compile))
        return 0;
    RPageServices *services = RPageServices::Get();
    compile->Parent = nullptr;
    if (page) {
        // The run is started on the page: its variables may lie there.
        compile->Page = page;
        compile->TemplatePage = page;
        // A page the services do not know leaves the compile's document.
        if (RFile *document = services->PageDocument(page))
            compile->File = document;
    }
    compile->RunMode = RUN_TEMPLATE;
    compile->IsInspector = mode == 2 || mode == 3;
    compile->IsBookmark = mode == 3;
    compile->PrintResults = mode == 1;
    compile->IsWatch = mode == 4;
    compile->OnDemandVariable = v;
    compile->SizeofNode = nullptr;
    compile->ControlState = 0;
    compile->ControlNode = nullptr;
    compile->BitfieldType = -1;
    compile->BitfieldBits = 0;
    compile->Busy = 1;
    compile->CollectOpenPages();
    // Inspector refreshes and bookmark updates run quietly; an inspector
    // refresh follows the byte order of its page.
    RProgress *progress = RProgress::GetForThread();
    const bool quiet = mode == 2 || mode == 3;
    RProgressOff quietProgress(quiet ? progress : nullptr);
    if (mode == 2 && page)
        compile->Endian = services->PageEndian(page) ? 1 : 0;
    if (!quiet && progress)
        progress->BeginLocal(0);
    compile->Connect = nullptr;
    int result = 0;
    try {
        if (v) {
            compile->CreateStructMembers(v, 1);
        } else {
            FreeVariableList(compile->Variables);
            compile->Variables = nullptr;
            compile->AnyColorSet = 0;
            // Names keep the top-level record they found for the life of
            // the nodes: those records are gone now.
            for (RNode *node = compile->NodePoolFirst; node; node = node->PoolNext)
                if (node->Kind == NODE_VARIABLE)
                    node->Sixth = nullptr;
            compile->CurrentStruct = nullptr;
            compile->RunNextProgram(compile->PrintResults != 0, nullptr);
        }
    } catch (const ERuntimeError &) {
        result = R_RUN_ERROR;
    } catch (const EExitException &) {
        result = R_RUN_ERROR;
    } catch (...) {
        result = R_RUN_FAILED;
        ShowStatusWarning(v ? QStringLiteral("An error occurred executing variable '") +
                                  QString::fromUtf8(v->Name ? v->Name : "") + QStringLiteral("'.")
                            : QStringLiteral("An error occurred executing the inspector template."));
    }
    if (!quiet && progress)
        progress->End();
    if (v && v->Size == 0 && v->Members && v->Members->Count > 0) {
        const RVariable *last = v->Members->At<RVariable>(v->Members->Count - 1);
        v->Size = last->Start + last->Size - v->Start;
    }
    RWatches::RestoreRunState(compile);
    return result;
}

void RVariableRows::SetFrameView(RCompile *compile, bool on)
{
    if (on && !compile->FrameSelected) {
        compile->SavedLocals = compile->Locals;
        compile->FrameSelected = 1;
        SetCurrentStackFrame(compile, compile->SelectedFrame);
    } else if (!on && compile->FrameSelected) {
        compile->Locals = compile->SavedLocals;
        compile->SavedLocals = nullptr;
        compile->FrameSelected = 0;
    }
}

void RVariableRows::SetCurrentStackFrame(RCompile *compile, int index)
{
    compile->SelectedFrame = index;
    if (!compile->FrameSelected)
        return;
    RList *stack = compile->CallStack;
    if (stack && index >= 0 && index < stack->Count)
        compile->Locals = stack->At<RStackFrame>(index)->Locals;
    else if (index == RCompile::MainProgramFrame)
        compile->Locals = nullptr;
    else
        compile->Locals = compile->SavedLocals;
}

// ---------------------------------------------------------------- colours

// Adds the ranges of a variable list and its members; scale is the
// background factor (1 outside a dark theme), end the visible end.
static void AddVariableColorRange(const RVariable *v, Rint64 start, Rint64 size,
                                  RRangeList *ranges, float scale)
{
    const RColor &colors = v->Rare().Colors;
    // A struct shows through its members unless its size is its own.
    const bool plainStructure = RVariableRows::IsStructure(v) && !(v->Flags & VF_SIZE_FUNCTION);
    if (size > 0 && !plainStructure && (colors.fore != -1 || colors.back != -1)) {
        RColor pair = colors;
        if (scale != 1.0f && pair.back != -1 && !IsThemeColorRef(pair.back))
            pair.back = ScaleColor(pair.back, scale);
        ranges->Add(start, size, pair, true);
    }
}

static void CollectVariableColorRanges(const RQuickList *list, RRangeList *ranges, Rint64 offset,
                                       float scale, Rint64 end)
{
    if (!list)
        return;
    if (const RCompactMemberList *compact = PendingCompactMembers(list)) {
        // Read from the layout: colouring makes no member records.
        const RMemberLayout *layout = compact->Layout;
        for (size_t i = 0; i < layout->Members.size(); ++i) {
            Rint64 start = 0, size = 0, count = 0;
            layout->MemberNumbers(int(i), compact->Values(), &start, &size, &count);
            AddVariableColorRange(&layout->Members[i], RangeEnd(compact->Owner->Start + start, offset),
                                  size, ranges, scale);
        }
        return;
    }
    for (int i = 0; i < list->Count; ++i) {
        const RVariable *v = list->At<RVariable>(i);
        AddVariableColorRange(v, RangeEnd(v->Start, offset), v->Size, ranges, scale);
        if (!v->Members || CompactMemberCount(v->Members) == 0)
            continue;
        const bool optimisedArray =
            (v->Flags & VF_STRUCT) && v->ArrayCount != -1 && !(v->Flags & VF_DUPLICATE_HEAD);
        if (!optimisedArray) {
            CollectVariableColorRanges(v->Members, ranges, offset, scale, end);
            continue;
        }
        // Every element shares element 0's members, shifted by its place;
        // elements past the end of the document are not coloured.
        const Rint64 element = v->ArrayCount > 0 ? v->Size / v->ArrayCount : 0;
        for (Rint64 j = 0; j < v->ArrayCount; ++j) {
            const Rint64 shift = RangeEnd(offset, j * element);
            if (j > 0 && (element <= 0 || RangeEnd(v->Start, shift) >= end))
                break;
            CollectVariableColorRanges(v->Members, ranges, shift, scale, end);
        }
    }
}

void RCompile::CollectMemberColorRanges(const RQuickList *members, RRangeList *ranges,
                                        Rint64 offset) const
{
    if (!ranges)
        return;
    const float scale =
        ColorScale != 1.0f && RPageServices::Get()->ThemeIsDark() ? ColorScale : 1.0f;
    CollectVariableColorRanges(members, ranges, offset, scale, GetFileEnd());
}

void RCompile::CollectAllColorRanges(RRangeList *ranges) const
{
    if (!ranges)
        return;
    ranges->Clear();
    CollectMemberColorRanges(Variables, ranges, 0);
}

std::recursive_mutex &RVariableRows::ViewLock()
{
    static std::recursive_mutex lock;
    return lock;
}
