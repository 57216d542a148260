#pragma once
// Member lists of placed structs. A template of millions of structs would
// otherwise pay two heap allocations per struct for its member list; this
// list keeps its record and its first slots in the compile's arena instead.
// It behaves as any RQuickList: past its first slots it moves them to the
// heap (AddToList does that before a list grows), and deleting it runs the
// destructors while the arena keeps the memory until the compile frees its
// variables.
#include "base/containers/RQuickList.h"
#include <cstddef>

class RCompile;

class RArenaMemberList final : public RQuickList
{
public:
    // A list with room for `room` members in the compile's arena.
    static RArenaMemberList *Make(RCompile *compile, int room);
    ~RArenaMemberList() override;
    void Clear() override;

    // Moves the slots to the heap unless they are there already, so that
    // RList may grow and free them as its own.
    static void PrepareToGrow(RQuickList *list);

    // The arena owns the memory.
    static void *operator new(size_t, void *where) { return where; }
    static void operator delete(void *) {}

private:
    RArenaMemberList() = default;
    void **InlineSlots() { return reinterpret_cast<void **>(this + 1); }
    bool SlotsInline() { return Items == InlineSlots(); }
};
