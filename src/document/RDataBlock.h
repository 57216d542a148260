#pragma once
// One piece of a document: a range of a file on disk (or of the swap file),
// a run of one repeated byte, or bytes in memory. A document keeps its blocks
// in an RBlockList: a circular list in document order, indexed by a balanced
// tree so that finding a position and moving every later block after an edit
// cost O(log n) instead of a walk over all blocks.
#include "base/Types.h"

#include <cstddef>
#include <cstdint>

class RFile;
class RProgress;
class RBlockList;

// Blocks cut from a larger one are at most this long when made resident.
constexpr Rint64 R_PIECE_SIZE = 16384;

struct RDataBlock
{
    enum Flags : uint16_t { Edited = 1 };

    // A replace of many small runs makes two records a run, and every
    // record is memory touched for the first time: the fields are ordered
    // and sized so that a record fills 128 bytes.

    // Meaningful only while the block belongs to no list; a listed block's
    // start comes from its list (Start()).
    Rint64 start = -1;
    Rint64 size = -1;
    Rint64 sourceOffset = -1;
    uint8_t *memory = nullptr;
    Rint64 savedOffset = -1;
    RDataBlock *next = nullptr;
    RDataBlock *prev = nullptr;
    // The memory manager's ring of resident blocks (guarded by its mutex).
    RDataBlock *ringNext = nullptr;
    RDataBlock *ringPrev = nullptr;

    // Position index of the owning list (guarded by the document's mutex).
    RBlockList *list = nullptr;
    RDataBlock *tParent = nullptr;
    RDataBlock *tLeft = nullptr;
    RDataBlock *tRight = nullptr;
    Rint64 tTotal = 0; // sum of the sizes in this subtree
    uint32_t tPriority = 0;
    int32_t sourceId = -1;
    int16_t fillByte = -1; // -1, or the byte every position holds
    uint16_t flags = 0;
    // Blocks an operation is working on are never evicted under its feet.
    int16_t pins = 0;
    // In the manager's ring. Changed only by a thread that holds the owner's
    // mutex (and the manager's), so the owner may read it without the
    // manager's mutex; the ring links themselves change with neighbours.
    bool inRing = false;
    // Where memory came from: 0 the heap, else the small-bytes pool of that
    // size class (AllocSmallMemory). Stays with memory, never copied.
    uint8_t memoryClass = 0;

    RDataBlock() = default;
    RDataBlock(const RDataBlock &) = delete;
    RDataBlock &operator=(const RDataBlock &) = delete;
    ~RDataBlock();
    // Records come from a pool in large chunks: a long replace makes
    // millions of them, and one small allocation each cost a page fault
    // every few dozen records.
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size) noexcept;

    Rint64 Start() const;
    Rint64 End() const { return Start() + size; }
    bool InRing() const { return inRing; }
    bool HasSource() const { return sourceId >= 0; }
    RFile *Owner() const;

    static void Init(RDataBlock *b);
    static void Release(RDataBlock *b);
    static int Load(RDataBlock *b);
    static void MakeResident(RDataBlock *b);
    // knownStart: the block's start when the caller has it (-1: look it up).
    static int ReadPart(RDataBlock *b, Rint64 position, Rint64 count, uint8_t *dest,
                        Rint64 knownStart = -1);
    static int WriteOut(RDataBlock *b, Rint64 targetOffset, RFile *target, RProgress *progress);
    static RDataBlock *Split(RDataBlock *b, Rint64 at, Rint64 length, Rint64 knownStart = -1);
    static void InsertAfter(RDataBlock *b, RDataBlock *newBlock);
    static void CopyPiece(RDataBlock *source, RDataBlock *newBlock, Rint64 from, Rint64 length);
    static int Evict(RDataBlock *b);
    static void SetSize(RDataBlock *b, Rint64 size);
    // A new block for b's bytes from cut on, placed at start: same source,
    // fill and flags (memory not copied).
    static RDataBlock *NewTail(const RDataBlock *b, Rint64 cut, Rint64 start);
    static uint8_t *GetSharedCopyBuffer();
    // Memory of `size` bytes (at least 1) for a block; freed with FreeMemory.
    static uint8_t *AllocMemory(Rint64 size);
    // Memory of `size` bytes for b, which has none: a run of a few bytes
    // takes a pooled slot, without the heap's header and first-touch cost.
    static void AllocSmallMemory(RDataBlock *b, Rint64 size);
    // Out of the manager's ring, then FreeBytes.
    static void FreeMemory(RDataBlock *b);
    // Gives b's memory back wherever it came from; the ring is the caller's.
    static void FreeBytes(RDataBlock *b);
};

static_assert(sizeof(RDataBlock) <= 128, "a block record grew past its size");

// Keeps a block from eviction for the lifetime of the guard.
class RBlockPin
{
public:
    explicit RBlockPin(RDataBlock *b = nullptr) { Set(b); }
    ~RBlockPin() { Set(nullptr); }
    void Set(RDataBlock *b);
    RBlockPin(const RBlockPin &) = delete;
    RBlockPin &operator=(const RBlockPin &) = delete;

private:
    RDataBlock *m_block = nullptr;
};

// The blocks of one document in order, as a circular list plus an implicit
// treap keyed by position (subtree size sums). Guarded by the owner's mutex.
class RBlockList
{
public:
    explicit RBlockList(RFile *owner) : m_owner(owner) {}
    ~RBlockList() = default;
    RBlockList(const RBlockList &) = delete;
    RBlockList &operator=(const RBlockList &) = delete;

    RFile *Owner() const { return m_owner; }
    RDataBlock *Head() const { return m_head; }
    RDataBlock *Last() const { return m_head ? m_head->prev : nullptr; }
    Rint64 Total() const { return m_root ? m_root->tTotal : 0; }
    int64_t Count() const { return m_count; }
    bool IsEmpty() const { return m_head == nullptr; }

    // The block holding position p (0 <= p < Total); the last block for p >= Total.
    RDataBlock *Find(Rint64 p, Rint64 *startOut = nullptr) const;
    Rint64 StartOf(const RDataBlock *b) const;

    // Links n as the only block, or after/before b.
    void InsertFirst(RDataBlock *n);
    void InsertAfter(RDataBlock *b, RDataBlock *n);
    void InsertBefore(RDataBlock *b, RDataBlock *n);
    // Links n before/after b where n's bytes were b's: b->size has already
    // shrunk by n->size, so only the index below b changes.
    void SplitBefore(RDataBlock *b, RDataBlock *n);
    void SplitAfter(RDataBlock *b, RDataBlock *n);
    // Unlinks b from the list (the caller frees it).
    void Unlink(RDataBlock *b);
    // Size of b changed by delta (b->size already updated).
    void SizeChanged(RDataBlock *b, Rint64 delta);
    // Unlinks every block and returns the former head of the (still
    // circular) chain so the caller can free it.
    RDataBlock *DetachAll();

private:
    // Links n as parent's child; the totals from parent up to (not
    // including) stop grow by n's size.
    void Attach(RDataBlock *parent, bool left, RDataBlock *n, const RDataBlock *stop = nullptr);
    void LinkAfter(RDataBlock *b, RDataBlock *n, const RDataBlock *stop);
    void LinkBefore(RDataBlock *b, RDataBlock *n, const RDataBlock *stop);
    void RotateUp(RDataBlock *x);
    static Rint64 TotalOf(const RDataBlock *b) { return b ? b->tTotal : 0; }
    static void Recalc(RDataBlock *b)
    {
        b->tTotal = TotalOf(b->tLeft) + TotalOf(b->tRight) + b->size;
    }
    uint32_t NextPriority();

    RFile *m_owner;
    RDataBlock *m_head = nullptr;
    RDataBlock *m_root = nullptr;
    int64_t m_count = 0;
    uint64_t m_seed = 0x9E3779B97F4A7C15ull;
};
