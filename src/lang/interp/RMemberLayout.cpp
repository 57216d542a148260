// Shared member layouts of structs whose bodies run the same way, and the
// compact member lists that stand for members not made yet.
#include "lang/interp/RMemberLayout.h"
#include "base/text/RFormat.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RMemberList.h"
#include <cstring>
#include <mutex>
#include <new>
#include <typeinfo>

// ---------------------------------------------------------------- layouts

static bool RSameExtra(const RVariableExtra *a, const RVariableExtra *b)
{
    if (!a || !b)
        return a == b;
    return a->Comment == b->Comment && a->DisplayName == b->DisplayName &&
           a->Colors.fore == b->Colors.fore && a->Colors.back == b->Colors.back &&
           a->Disasm == b->Disasm && a->ReadFunction == b->ReadFunction &&
           a->WriteFunction == b->WriteFunction && a->SizeFunction == b->SizeFunction &&
           a->HiddenFunction == b->HiddenFunction;
}

// Gives a copied record its own name (unless the declarator owns it) and
// out-of-line record.
static void ROwnCopiedParts(RVariable *copy)
{
    // The copy still points at the source's extra record and name; duplicating them lets the copy
    // and the source be freed separately, which the destructor relies on.
    if (copy->Extra)
        copy->Extra = new RVariableExtra(*copy->Extra);
    if (!(copy->Flags & VF_SHARED_NAME) && copy->Name)
        copy->Name = StrDup(copy->Name);
}

// Used when a layout is widened: each member's extra record and non-shared name are duplicated, so
// the old layout, which earlier instances keep, stays whole.
RMemberLayout::RMemberLayout(const RMemberLayout &other)
    : Members(other.Members), Varies(other.Varies), SlotCount(other.SlotCount), Owner(other.Owner)
{
    for (RVariable &member : Members)
        ROwnCopiedParts(&member);
}

// Frees exactly what ROwnCopiedParts gave each member; a name flagged VF_SHARED_NAME is not owned
// here and is left alone.
RMemberLayout::~RMemberLayout()
{
    for (RVariable &member : Members) {
        delete member.Extra;
        member.Extra = nullptr;
        if (!(member.Flags & VF_SHARED_NAME))
            delete[] member.Name;
    }
}

// Builds a layout in which every number is fixed (Varies all zero), so an instance stores no
// values. Starts become relative to the owner, e.g. owner at 100 and member at 108 gives a
// prototype Start of 8.
RMemberLayout *RMemberLayout::Learn(const RQuickList *members, const RVariable *owner)
{
    RMemberLayout *layout = new RMemberLayout;
    layout->Members.resize(size_t(members->Count));
    layout->Varies.assign(size_t(members->Count), 0);
    for (int i = 0; i < members->Count; ++i) {
        RVariable &proto = layout->Members[size_t(i)];
        proto = *members->At<RVariable>(i);
        ROwnCopiedParts(&proto);
        proto.Start -= owner->Start;
        // Parent, members and value belong to one instance, so the prototype drops them.
        proto.Parent = nullptr;
        proto.Members = nullptr;
        proto.Value = nullptr;
        // The prototypes live in the vector, not the arena, so the arena flag is cleared; Fits
        // masks it off when comparing.
        proto.Flags &= ~uint64_t(VF_ARENA);
    }
    return layout;
}

// Returns 0 when the members differ in anything the layout keeps, 1 when every fixed number
// matches, and 2 when some fixed start, size or count differs. In that case widen[i] holds the
// bits that must become per-instance. Values of bits that already vary are written to values in
// member order.
int RMemberLayout::Fits(const RQuickList *members, const RVariable *owner, uint8_t *widen,
                        Rint64 *values) const
{
    if (members->Count != int(Members.size()))
        return 0;
    bool wider = false;
    int slot = 0;
    for (int i = 0; i < members->Count; ++i) {
        const RVariable &p = Members[size_t(i)];
        const RVariable *m = members->At<RVariable>(i);
        if ((m->Flags & ~uint64_t(VF_ARENA)) != p.Flags || m->Node != p.Node ||
            m->TypeIndex != p.TypeIndex || m->BitWidth != p.BitWidth ||
            m->BitShift != p.BitShift || m->DuplicateIndex != p.DuplicateIndex)
            return 0;
        // Equal pointers always match; otherwise a shared name on the instance side rejects, and
        // owned names must have the same text.
        if (m->Name != p.Name &&
            ((m->Flags & VF_SHARED_NAME) || !m->Name || !p.Name || strcmp(m->Name, p.Name) != 0))
            return 0;
        if (!RSameExtra(m->Extra, p.Extra))
            return 0;
        const uint8_t varies = Varies[size_t(i)];
        // E.g. owner at 0x200 and member at 0x210 give an offset of 0x10, compared with the
        // prototype's relative start.
        const Rint64 offset = m->Start - owner->Start;
        uint8_t need = 0;
        if (varies & VariesStart)
            values[slot++] = offset;
        else if (offset != p.Start)
            need |= VariesStart;
        if (varies & VariesSize)
            values[slot++] = m->Size;
        else if (m->Size != p.Size)
            need |= VariesSize;
        if (varies & VariesCount)
            values[slot++] = m->ArrayCount;
        else if (m->ArrayCount != p.ArrayCount)
            need |= VariesCount;
        widen[i] = need;
        wider |= need != 0;
    }
    return wider ? 2 : 1;
}

// After widening, the slots Fits wrote follow the old Varies bits, so the values are gathered
// again in the new slot order.
void RMemberLayout::TakeValues(const RQuickList *members, const RVariable *owner,
                               Rint64 *values) const
{
    int slot = 0;
    for (int i = 0; i < members->Count; ++i) {
        const RVariable *m = members->At<RVariable>(i);
        const uint8_t varies = Varies[size_t(i)];
        if (varies & VariesStart)
            values[slot++] = m->Start - owner->Start;
        if (varies & VariesSize)
            values[slot++] = m->Size;
        if (varies & VariesCount)
            values[slot++] = m->ArrayCount;
    }
}

// A member's first slot is the number of varying bits of all members before it. E.g. with Varies
// {Start, Start|Size, Count}, member 2 reads slot 3. Within a member the order is start, size,
// count, as in Fits and TakeValues.
void RMemberLayout::MemberNumbers(int i, const Rint64 *values, Rint64 *start, Rint64 *size,
                                  Rint64 *count) const
{
    int slot = 0;
    for (int k = 0; k < i; ++k)
        slot += __builtin_popcount(Varies[size_t(k)]);
    const RVariable &p = Members[size_t(i)];
    const uint8_t varies = Varies[size_t(i)];
    *start = (varies & VariesStart) ? values[slot++] : p.Start;
    *size = (varies & VariesSize) ? values[slot++] : p.Size;
    *count = (varies & VariesCount) ? values[slot++] : p.ArrayCount;
}

// ---------------------------------------------------------------- compact lists

RCompactMemberList *RCompactMemberList::Make(RCompile *compile, const RMemberLayout *layout,
                                             RVariable *owner)
{
    // The SlotCount values sit right after the list object in the same arena block.
    void *memory = compile->ArenaAllocate(sizeof(RCompactMemberList) +
                                          sizeof(Rint64) * size_t(layout->SlotCount));
    RCompactMemberList *list = new (memory) RCompactMemberList;
    list->Layout = layout;
    list->Owner = owner;
    return list;
}

// A compact list is pending while it has no items and a zero count; once MakeMembers fills it, it
// is treated like any other list. typeid matches only the exact dynamic type.
const RCompactMemberList *PendingCompactMembers(const RQuickList *list)
{
    if (!list || list->Items || list->Count || typeid(*list) != typeid(RCompactMemberList))
        return nullptr;
    return static_cast<const RCompactMemberList *>(list);
}

RQuickList *MakeMembers(RQuickList *list, RCompile *running)
{
    // An unlocked check first, so lists already made cost no lock.
    if (!PendingCompactMembers(list))
        return list;
    // Readers on two threads (a view and a script) may ask at once.
    static std::mutex making;
    std::lock_guard<std::mutex> guard(making);
    RCompactMemberList *compact = static_cast<RCompactMemberList *>(list);
    // Checked again under the lock: another thread may have filled the list while this one waited.
    if (compact->Items)
        return list;
    const RMemberLayout *layout = compact->Layout;
    const int count = int(layout->Members.size());
    // Records go into the arena only when the running compile owns the layout and is busy;
    // otherwise they are heap records.
    const bool arena = running && running == layout->Owner && running->Busy;
    void **records = new void *[size_t(count)];
    int made = 0, filled = 0;
    try {
        for (; made < count; ++made) {
            RVariable *member = arena ? running->NewArenaVariable() : new RVariable;
            // The flags the allocator set survive the copy of the prototype.
            const uint64_t own = member->Flags;
            *member = layout->Members[size_t(made)];
            member->Flags |= own;
            // These are cleared before the record is listed, so a throw while copying them leaves
            // FreeVariable no prototype pointer to free.
            member->Extra = nullptr;
            member->Name = nullptr;
            records[filled++] = member;
            const RVariable &proto = layout->Members[size_t(made)];
            if (proto.Extra)
                member->Extra = new RVariableExtra(*proto.Extra);
            member->Name = (proto.Flags & VF_SHARED_NAME) ? proto.Name : StrDup(proto.Name);
            Rint64 offset = 0;
            layout->MemberNumbers(made, compact->Values(), &offset, &member->Size,
                                  &member->ArrayCount);
            member->Start = compact->Owner->Start + offset;
            member->Parent = compact->Owner;
        }
    } catch (...) {
        for (int i = 0; i < filled; ++i)
            FreeVariable(static_cast<RVariable *>(records[i]));
        delete[] records;
        throw;
    }
    // Items is set last because the pending and MembersOf tests look at Items.
    compact->Capacity = count;
    compact->Count = count;
    compact->Items = records;
    // Made counts expansions; CompactStructMembers weighs it against Compacted.
    const_cast<RMemberLayout *>(layout)->Made.fetch_add(1, std::memory_order_relaxed);
    return list;
}

RQuickList *MembersOf(const RVariable *variable, RCompile *running)
{
    RQuickList *members = variable->Members;
    return members && !members->Items ? MakeMembers(members, running) : members;
}

// Gives the member count without making the records.
int CompactMemberCount(const RQuickList *list)
{
    if (const RCompactMemberList *compact = PendingCompactMembers(list))
        return int(compact->Layout->Members.size());
    return list ? list->Count : 0;
}

// ---------------------------------------------------------------- compaction

void RCompile::CompactStructMembers(RVariable *variable, const RType *type,
                                    const RArenaMark &mark)
{
    // At most 8 layouts per type and 16 members per struct; values holds three numbers per member.
    enum { FamilyLimit = 8, MemberLimit = 16 };
    if (!CompactStructs || RunMode != RUN_TEMPLATE || IsInspector || IsBookmark || IsWatch ||
        DebugState || Debugger || OnDemandVariable || SizeofNode)
        return;
    const uint64_t ownExcluded =
        VF_SIZE_FUNCTION | VF_DUPLICATE_HEAD | VF_TEMPORARY | VF_LOCAL | VF_BORROWED;
    // Only a non-array arena struct without a value and without the excluded flags qualifies.
    if (!(variable->Flags & VF_ARENA) || (variable->Flags & ownExcluded) ||
        variable->ArrayCount >= 0 || variable->Value)
        return;
    RQuickList *members = variable->Members;
    if (!members || members->Count < 1 || members->Count > MemberLimit || members->GetTable() ||
        typeid(*members) != typeid(RArenaMemberList))
        return;
    // The body made nothing in the arena but the members and their list,
    // so their room can be given back.
    if (ArenaChunks.size() != mark.Chunk ||
        ArenaAllocations - mark.Allocations != uint64_t(members->Count) + 1)
        return;
    const uint64_t memberExcluded = VF_STRUCT | VF_UNION | VF_LOCAL | VF_TEMPORARY |
                                    VF_DUPLICATE_HEAD | VF_LOADED_FOR_CHANGE | VF_BORROWED;
    const Rint64 end = variable->Start + variable->Size;
    for (int i = 0; i < members->Count; ++i) {
        const RVariable *m = members->At<RVariable>(i);
        // Every member must be a leaf arena record directly under this variable.
        if (m->Parent != variable || !(m->Flags & VF_ARENA) || (m->Flags & memberExcluded) ||
            m->Members || m->Value)
            return;
        // Members outside the struct are tracked by address elsewhere.
        if (m->Size > 0 && (m->Start < variable->Start || m->Start + m->Size > end))
            return;
    }
    // The family is looked up again only when the type changes from the last call.
    if (type != LastLayoutType) {
        LastLayoutFamily = &LayoutFamilies[type];
        LastLayoutType = type;
    }
    std::vector<RMemberLayout *> &family = *LastLayoutFamily;
    RMemberLayout *layout = nullptr;
    uint8_t widen[MemberLimit];
    Rint64 values[3 * MemberLimit];
    // The first layout that fits is taken, and the loop stops there.
    for (size_t i = 0; i < family.size() && !layout; ++i) {
        int fit = family[i]->Fits(members, variable, widen, values);
        if (!fit)
            continue;
        layout = family[i];
        if (fit == 2) {
            // Numbers the layout took as fixed differ here: a layout that
            // keeps them per instance takes its place (instances made with
            // the old one keep it).
            RMemberLayout *wider = new RMemberLayout(*layout);
            MemberLayouts.emplace_back(wider);
            wider->SlotCount = 0;
            for (size_t k = 0; k < wider->Varies.size(); ++k) {
                wider->Varies[k] |= widen[k];
                wider->SlotCount += __builtin_popcount(wider->Varies[k]);
            }
            // The values Fits wrote follow the old slot order, so they are taken again for the
            // wider layout.
            wider->TakeValues(members, variable, values);
            layout = wider;
        }
        // The layout found last is tried first.
        if (i > 0 || fit == 2) {
            family.erase(family.begin() + std::ptrdiff_t(i));
            family.insert(family.begin(), layout);
        }
    }
    if (!layout) {
        // When the family is full, the struct simply keeps its records.
        if (family.size() >= FamilyLimit)
            return;
        // Every number fixed: the instance keeps none.
        layout = RMemberLayout::Learn(members, variable);
        layout->Owner = this;
        MemberLayouts.emplace_back(layout);
        family.insert(family.begin(), layout);
    }
    // Structs of this layout are mostly read back member by member: they
    // keep their records rather than have them made twice.
    enum { Trial = 64 };
    // After 64 compactions, compaction stops once more than half were expanded again, e.g.
    // Compacted 64 and Made 33 gives 66 > 64.
    if (layout->Compacted >= Trial &&
        layout->Made.load(std::memory_order_relaxed) * 2 > layout->Compacted)
        return;
    ++layout->Compacted;
    // The records lie in the arena; only what they own goes.
    for (int i = 0; i < members->Count; ++i) {
        RVariable *m = members->At<RVariable>(i);
        delete m->Extra;
        if (!(m->Flags & VF_SHARED_NAME))
            delete[] m->Name;
    }
    // Only the list object is deleted here; its memory is reclaimed when the arena is rewound
    // below.
    delete members;
    variable->Members = nullptr;
    // Rewinding to the mark reclaims the members' and the list's arena room; Make then allocates
    // the compact list from there.
    ArenaUsed = mark.Used;
    RCompactMemberList *compact = RCompactMemberList::Make(this, layout, variable);
    if (layout->SlotCount > 0)
        std::memcpy(compact->Values(), values, sizeof(Rint64) * size_t(layout->SlotCount));
    variable->Members = compact;
    ++CompactedStructs;
}
