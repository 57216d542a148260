#pragma once
// Shared member layouts. A struct body that runs the same way record after
// record makes members that differ at most in place, size and element
// count. Such a struct keeps, instead of its member records, the layout they
// share and the few numbers of its own; the records are made again from
// them the first time anything reads the members (MembersOf), so the
// template's variables take a fraction of the memory while every reader
// sees the same tree.
#include "base/containers/RQuickList.h"
#include "base/Types.h"
#include "lang/interp/RVariable.h"
#include <atomic>
#include <cstddef>
#include <vector>

class RCompile;

struct RMemberLayout
{
    // Which numbers of a member each instance keeps.
    enum : uint8_t { VariesStart = 1, VariesSize = 2, VariesCount = 4 };

    // The members as the body made them: Start is the offset from the
    // struct's start, Parent and Value are null. Names the declarators do
    // not own, and the out-of-line records, are the layout's own.
    std::vector<RVariable> Members;
    std::vector<uint8_t> Varies;
    int32_t SlotCount = 0; // numbers per instance
    // The compile whose arena made records may come from while it runs.
    RCompile *Owner = nullptr;
    // Structs that kept this layout, and how many of them had their
    // records made again: a type whose records are mostly read back keeps
    // them from the start.
    int64_t Compacted = 0;
    std::atomic<int64_t> Made{0};

    RMemberLayout() = default;
    RMemberLayout(const RMemberLayout &other);
    RMemberLayout &operator=(const RMemberLayout &) = delete;
    ~RMemberLayout();

    // A layout of the members of a struct, every number fixed.
    static RMemberLayout *Learn(const RQuickList *members, const RVariable *owner);
    // Whether the members fit: 0 they do not (other members), 1 they do
    // (values then holds the instance's numbers, in slot order), 2 they do
    // once the members flagged in widen (one entry per member) vary as well.
    int Fits(const RQuickList *members, const RVariable *owner, uint8_t *widen,
             Rint64 *values) const;
    // The numbers of an instance, in slot order.
    void TakeValues(const RQuickList *members, const RVariable *owner, Rint64 *values) const;
    // Start, size and element count of member i of an instance.
    void MemberNumbers(int i, const Rint64 *values, Rint64 *start, Rint64 *size,
                       Rint64 *count) const;
};

// The members of one struct while they exist only as a layout and numbers:
// an empty list (no slots) until MakeMembers fills it in place, after which
// it is an ordinary list of heap records. It lives in the compile's arena.
class RCompactMemberList final : public RQuickList
{
public:
    static RCompactMemberList *Make(RCompile *compile, const RMemberLayout *layout,
                                    RVariable *owner);
    ~RCompactMemberList() override = default;

    const RMemberLayout *Layout = nullptr;
    // The struct the members belong to: their parent, and where their
    // offsets count from. Copies that borrow the list keep it.
    RVariable *Owner = nullptr;
    Rint64 *Values() { return reinterpret_cast<Rint64 *>(this + 1); }
    const Rint64 *Values() const { return reinterpret_cast<const Rint64 *>(this + 1); }

    static void *operator new(size_t, void *where) { return where; }
    static void operator delete(void *) {}

private:
    RCompactMemberList() = default;
};

// The compact list behind a member list whose records are not made yet, or
// null.
const RCompactMemberList *PendingCompactMembers(const RQuickList *list);
// Makes the member records of a compact list (once; later calls return at
// once) and returns the list. A running compile that owns the layout gives
// the records from its arena.
RQuickList *MakeMembers(RQuickList *list, RCompile *running = nullptr);
// Members a list stands for, made or not.
int CompactMemberCount(const RQuickList *list);
