/*
 * Implements block storage: a block's bytes come from a source file range, a single repeated fill
 * byte or resident memory, and these methods load, read, write out, split and evict them. Records
 * and small byte runs come from slot pools, and larger memory from malloc; memoryClass tells
 * FreeBytes which one gets it back. A resident block's size and memory changes are reported to the
 * swap-file manager (Resized, Touch, Forget) and, for a listed block, to its RBlockList so that
 * later positions stay right. Evict prefers dropping memory that can be rebuilt over writing it to
 * swap.
 */
#include "document/RDataBlock.h"

#include "base/threads/RMessages.h"
#include "document/RDocumentProgress.h"
#include "document/RFile.h"
#include "document/RSlotPool.h"
#include "document/RSwapFile.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

// Records come from RSlotPool<RDataBlock>, and delete hands them back to the same pool together
// with their size.
void *RDataBlock::operator new(size_t size)
{
    return RSlotPool<RDataBlock>::New(size);
}

void RDataBlock::operator delete(void *p, size_t size) noexcept
{
    RSlotPool<RDataBlock>::Delete(p, size);
}

namespace {
// The size classes of the small-bytes pools: runs up to RFile::kSmallRun.
template<size_t N> struct RSmallBytes
{
    alignas(16) uint8_t bytes[N];
};
// Slot sizes for classes 1 to 5: class i+1 serves sizes up to kSmallClassBytes[i], so 40 bytes
// takes a 64-byte slot (class 3).
constexpr Rint64 kSmallClassBytes[] = {16, 32, 64, 128, 256};

// cls is 1 to 5 as AllocSmallMemory picks it; 5 falls to the default. FreeSmallClass must get the
// same class back, which memoryClass keeps.
void *AllocSmallClass(int cls)
{
    switch (cls) {
    case 1: return RSlotPool<RSmallBytes<16>>::Get().Alloc();
    case 2: return RSlotPool<RSmallBytes<32>>::Get().Alloc();
    case 3: return RSlotPool<RSmallBytes<64>>::Get().Alloc();
    case 4: return RSlotPool<RSmallBytes<128>>::Get().Alloc();
    default: return RSlotPool<RSmallBytes<256>>::Get().Alloc();
    }
}

void FreeSmallClass(int cls, void *p)
{
    switch (cls) {
    case 1: RSlotPool<RSmallBytes<16>>::Get().Free(p); break;
    case 2: RSlotPool<RSmallBytes<32>>::Get().Free(p); break;
    case 3: RSlotPool<RSmallBytes<64>>::Get().Free(p); break;
    case 4: RSlotPool<RSmallBytes<128>>::Get().Free(p); break;
    default: RSlotPool<RSmallBytes<256>>::Get().Free(p); break;
    }
}
} // namespace

// Leaves the manager's ring before the memory goes, so the manager never holds a block that is
// being destroyed.
RDataBlock::~RDataBlock()
{
    if (InRing())
        RSwapFile::Get()->Forget(this);
    FreeBytes(this);
}

Rint64 RDataBlock::Start() const
{
    // A listed block's own start field is ignored: its position comes from the list's subtree
    // sums.
    return list ? list->StartOf(this) : start;
}

RFile *RDataBlock::Owner() const
{
    return list ? list->Owner() : nullptr;
}

void RDataBlock::Init(RDataBlock *b)
{
    b->start = b->size = -1;
    b->sourceId = -1;
    b->sourceOffset = -1;
    b->fillByte = -1;
    b->savedOffset = -1;
    b->flags = 0;
    b->memory = nullptr;
    b->memoryClass = 0;
    b->next = b->prev = b->ringNext = b->ringPrev = nullptr;
}

uint8_t *RDataBlock::AllocMemory(Rint64 size)
{
    // Asks for at least one byte, so a size of 0 still gets a real pointer and a null result can
    // only mean failure, reported as bad_alloc.
    void *p = std::malloc(size_t(size > 0 ? size : 1));
    if (!p)
        throw std::bad_alloc();
    return static_cast<uint8_t *>(p);
}

void RDataBlock::AllocSmallMemory(RDataBlock *b, Rint64 size)
{
    // cls 0 means heap. That is the case when the pool is switched off or the size is over 256; a
    // size of 200 stops at i = 4 and takes class 5.
    int cls = 0;
    if (kSlotPoolOn)
        for (int i = 0; i < int(std::size(kSmallClassBytes)); ++i)
            if (size <= kSmallClassBytes[i]) {
                cls = i + 1;
                break;
            }
    if (cls == 0) {
        b->memory = AllocMemory(size);
        b->memoryClass = 0;
        return;
    }
    b->memory = static_cast<uint8_t *>(AllocSmallClass(cls));
    b->memoryClass = uint8_t(cls);
}

void RDataBlock::FreeBytes(RDataBlock *b)
{
    // memoryClass decides where the memory goes back; a null memory with class 0 reaches free,
    // which accepts null.
    if (b->memoryClass)
        FreeSmallClass(b->memoryClass, b->memory);
    else
        std::free(b->memory);
    b->memory = nullptr;
    b->memoryClass = 0;
}

void RDataBlock::FreeMemory(RDataBlock *b)
{
    if (b->InRing())
        RSwapFile::Get()->Forget(b);
    FreeBytes(b);
}

void RDataBlock::Release(RDataBlock *b)
{
    // Out of the manager's ring first: while the block is still listed, the
    // manager only touches it under the owner's mutex, which the caller holds.
    FreeMemory(b);
    if (b->list)
        b->list->Unlink(b);
    // The record now reads as an empty block with no source, no fill and no memory.
    b->sourceId = -1;
    b->sourceOffset = -1;
    b->fillByte = -1;
    b->flags = 0;
    b->size = 0;
}

void RDataBlock::SetSize(RDataBlock *b, Rint64 size)
{
    // The manager and the list are told the difference, not the new size: 100 -> 60 reports -40.
    Rint64 delta = size - b->size;
    if (delta == 0)
        return;
    if (b->InRing())
        RSwapFile::Get()->Resized(b, delta); // the manager counts this block
    b->size = size;
    if (b->list)
        b->list->SizeChanged(b, delta);
}

int RDataBlock::Load(RDataBlock *b)
{
    // Load reads the whole block into one allocation, so sizes from 0x100000 up are refused here;
    // WriteOut streams any size in chunks instead.
    if (b->size >= 0x100000) {
        ShowError(QStringLiteral("Internal Error: Read block size"));
        return R_SHORT_READ;
    }
    if (b->size == 0) {
        // An empty block gets one byte, so that non-null memory still marks it resident.
        if (!b->memory)
            b->memory = AllocMemory(1);
        RSwapFile::Get()->Touch(b);
        return 0;
    }
    // A source takes precedence: fillByte is looked at only when the block has no source.
    if (b->sourceId >= 0) {
        bool fresh = !b->memory;
        if (fresh)
            b->memory = AllocMemory(b->size);
        RFile *src = RFile::FromId(b->sourceId);
        // A missing source file or a failed ResumeHandle counts as a short read; negative codes
        // pass through, any other nonzero result becomes R_SHORT_READ.
        int r = src ? src->ResumeHandle() : R_SHORT_READ;
        if (r >= 0)
            r = src->ReadAt(b->memory, b->sourceOffset, b->size, nullptr);
        if (r != 0) {
            // Never keep zero-filled bytes as if they had been read: the block
            // stays a reference to its source.
            if (fresh)
                FreeBytes(b);
            return r < 0 ? r : R_SHORT_READ;
        }
        RSwapFile::Get()->Touch(b);
        return 0;
    }
    if (b->fillByte >= 0) {
        if (!b->memory)
            b->memory = AllocMemory(b->size);
        std::memset(b->memory, b->fillByte, size_t(b->size));
        RSwapFile::Get()->Touch(b);
        return 0;
    }
    ShowError(QStringLiteral("Internal Error: Read block"));
    return R_SHORT_READ;
}

void RDataBlock::MakeResident(RDataBlock *b)
{
    // When the load fails the block is left unchanged; otherwise its memory becomes the only copy
    // of its bytes, with no source or fill left behind.
    if (!b->memory && Load(b) != 0)
        return;
    b->sourceId = -1;
    b->sourceOffset = -1;
    b->fillByte = -1;
    b->flags |= Edited;
}

int RDataBlock::ReadPart(RDataBlock *b, Rint64 position, Rint64 count, uint8_t *dest,
                         Rint64 knownStart)
{
    // Fill is used only without a source, matching Load's order.
    if (b->fillByte >= 0 && b->sourceId < 0) {
        std::memset(dest, b->fillByte, size_t(count));
        return 0;
    }
    if (b->sourceId >= 0) {
        RFile *src = RFile::FromId(b->sourceId);
        if (!src)
            return R_SHORT_READ;
        int r = src->ResumeHandle();
        if (r < 0) {
            // On failure dest is zeroed, so the caller never sees stale bytes.
            std::memset(dest, 0, size_t(count));
            return R_SHORT_READ;
        }
        Rint64 start = knownStart >= 0 ? knownStart : b->Start();
        // Maps a document position to a source offset: a block at 1000 with sourceOffset 5000
        // reads position 1010 from 5010.
        return src->ReadAt(dest, position - start + b->sourceOffset, count, nullptr);
    }
    ShowError(QStringLiteral("Internal Error: Read block"));
    return R_SHORT_READ;
}

uint8_t *RDataBlock::GetSharedCopyBuffer()
{
    // One 16 KiB buffer for the process, made on the first call (static initialisation is
    // thread-safe) and kept.
    static uint8_t *buffer = static_cast<uint8_t *>(std::malloc(16384));
    return buffer;
}

int RDataBlock::WriteOut(RDataBlock *b, Rint64 targetOffset, RFile *target, RProgress *progress)
{
    if (b->memory) {
        // Resident bytes go out in a single write.
        int r = target->WriteAt(b->memory, targetOffset, b->size, nullptr);
        if (r != 0)
            return r;
        if (progress)
            RDocumentProgress::Update(progress, b->size);
        return 0;
    }
    if (b->size <= 0)
        return 0;
    // One buffer per thread: saves and swap writes may run on several threads.
    constexpr Rint64 kChunk = 1 << 20;
    // A 1 MiB buffer per thread, made on first use and kept for later calls.
    thread_local uint8_t *buffer = nullptr;
    if (!buffer)
        buffer = AllocMemory(kChunk);
    RFile *src = b->sourceId >= 0 ? RFile::FromId(b->sourceId) : nullptr;
    if (b->sourceId >= 0) {
        if (!src)
            return R_SHORT_READ;
        int r = src->ResumeHandle();
        if (r < 0)
            return R_SHORT_READ;
    } else if (b->fillByte >= 0) {
        // Filled once before the loop: each chunk is at most this long, so every write reuses the
        // same bytes. For 2.5 MiB the writes are 1, 1 and 0.5 MiB.
        std::memset(buffer, b->fillByte, size_t(std::min(kChunk, b->size)));
    } else {
        ShowError(QStringLiteral("Internal Error: Read block"));
        return R_SHORT_READ;
    }
    Rint64 done = 0;
    Rint64 srcOffset = b->sourceOffset;
    while (done < b->size) {
        Rint64 n = std::min(kChunk, b->size - done);
        if (src) {
            int r = src->ReadAt(buffer, srcOffset + done, n, nullptr);
            if (r != 0)
                return r;
        }
        int r = target->WriteAt(buffer, targetOffset + done, n, nullptr);
        if (r != 0)
            return r;
        done += n;
        if (progress) {
            RDocumentProgress::Update(progress, n);
            // Cancellation is checked after each chunk, so chunks already written stay in the
            // target.
            if (RDocumentProgress::IsCancelled(progress))
                return R_CANCELLED;
        }
    }
    return 0;
}

RDataBlock *RDataBlock::Split(RDataBlock *b, Rint64 at, Rint64 length, Rint64 knownStart)
{
    // The pin keeps b from eviction while its memory is cut and moved.
    RBlockPin pin(b);
    // Bytes pass from b to a new neighbour, so nothing above b in the
    // list's index changes: b shrinks first, then the neighbour is linked
    // without a walk to the root (a replace of many runs splits millions).
    auto shrink = [b](Rint64 by) {
        if (b->InRing())
            RSwapFile::Get()->Resized(b, -by); // the manager counts this block
        b->size -= by;
    };
    // Up to two cuts leave b as exactly [at, at + length). For b = [100, 200) with at 120 and
    // length 30: f takes [100, 120), then g takes [150, 200) and b keeps [120, 150).
    Rint64 bStart = knownStart >= 0 ? knownStart : b->Start();
    if (bStart < at) {
        Rint64 n = at - bStart;
        RDataBlock *f = new RDataBlock;
        f->size = n;
        f->start = bStart;
        f->sourceId = b->sourceId;
        f->fillByte = b->fillByte;
        f->sourceOffset = b->sourceOffset;
        f->flags = b->flags;
        // f keeps the old source offset; b's moves past the n bytes f took.
        if (b->sourceId >= 0)
            b->sourceOffset += n;
        if (b->memory) {
            f->memory = AllocMemory(n);
            std::memcpy(f->memory, b->memory, size_t(n));
            // The ranges overlap, hence memmove; b's allocation keeps its old capacity.
            std::memmove(b->memory, b->memory + n, size_t(b->size - n));
        }
        shrink(n);
        if (b->list)
            b->list->SplitBefore(b, f);
        if (f->memory)
            RSwapFile::Get()->Touch(f);
        // Kept for an unlisted block, whose start is not derived from a list.
        b->start = at;
    }
    // b->size here is already the size after any front cut.
    if (length < b->size) {
        Rint64 rest = b->size - length;
        RDataBlock *g = NewTail(b, length, at + length);
        if (b->memory) {
            g->memory = AllocMemory(rest);
            std::memcpy(g->memory, b->memory + length, size_t(rest));
        }
        shrink(rest);
        if (b->list)
            b->list->SplitAfter(b, g);
        if (g->memory)
            RSwapFile::Get()->Touch(g);
    }
    return b;
}

void RDataBlock::InsertAfter(RDataBlock *b, RDataBlock *newBlock)
{
    if (b->list)
        b->list->InsertAfter(b, newBlock);
}

void RDataBlock::CopyPiece(RDataBlock *source, RDataBlock *newBlock, Rint64 from, Rint64 length)
{
    Rint64 srcStart = source->Start();
    newBlock->start = from;
    newBlock->size = length;
    newBlock->sourceId = source->sourceId;
    newBlock->fillByte = source->fillByte;
    if (source->sourceId < 0) {
        newBlock->sourceOffset = -1;
        if (source->memory) {
            newBlock->memory = AllocMemory(length);
            std::memcpy(newBlock->memory, source->memory + (from - srcStart), size_t(length));
            newBlock->fillByte = -1;
        }
    } else {
        // Source offset relative to the block: a source block at 1000 with sourceOffset 0 gives
        // 200 for from = 1200.
        newBlock->sourceOffset = from - srcStart + source->sourceOffset;
    }
}

int RDataBlock::Evict(RDataBlock *b)
{
    if (!b->memory)
        return 0;
    // A source block can be read again and an empty one holds nothing, so the memory is simply
    // dropped.
    if (b->sourceId >= 0 || b->size == 0) {
        FreeMemory(b);
        return 0;
    }
    {
        // When every byte is the same the block becomes a fill run with no swap write: 4096 zeros
        // become fillByte 0.
        uint8_t first = b->memory[0];
        bool same = true;
        for (Rint64 i = 1; i < b->size; ++i)
            if (b->memory[i] != first) {
                same = false;
                break;
            }
        if (same) {
            b->fillByte = first;
            FreeMemory(b);
            return 0;
        }
    }
    // Only a negative result aborts, and the memory is then kept so no bytes are lost.
    int r = RSwapFile::Get()->WriteBlock(b, nullptr);
    if (r < 0)
        return r;
    FreeMemory(b);
    return 0;
}

void RBlockPin::Set(RDataBlock *b)
{
    // Releases the old block before pinning the new one; the destructor's Set(nullptr) releases
    // the last one.
    if (m_block)
        --m_block->pins;
    m_block = b;
    if (m_block)
        ++m_block->pins;
}

RDataBlock *RDataBlock::NewTail(const RDataBlock *b, Rint64 cut, Rint64 start)
{
    auto *tail = new RDataBlock;
    // Tail length is what lies past cut; the source offset moves by cut only for a source block,
    // and memory is left to the caller, as Split does.
    tail->size = b->size - cut;
    tail->start = start;
    tail->sourceId = b->sourceId;
    tail->fillByte = b->fillByte;
    tail->sourceOffset = b->sourceId >= 0 ? b->sourceOffset + cut : -1;
    tail->flags = b->flags;
    return tail;
}
