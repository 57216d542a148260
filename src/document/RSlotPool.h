#pragma once
// Fixed-size slots for small records that the document engine makes by the
// million (blocks, undo and journal records): one malloc each grows the heap
// a page at a time, and the first touch of every page costs a fault. Slots
// come from 2 MiB chunks aligned to their size, so that a slot finds its
// chunk by masking; the chunks ask for huge pages. One pool per record type.
// Once a pool grows by the chunk (a replace of many runs), a helper thread
// maps and touches the next chunks ahead of need: the first touch of fresh
// memory is the dearest part of making a record on a virtual machine, and
// the editing thread should not wait on it.
//
// Sanitizer builds use the plain heap, which checks each record.
#include <cstddef>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSlotPoolOn = false;
#else
constexpr bool kSlotPoolOn = true;
#endif

template<class T> class RSlotPool
{
public:
    static RSlotPool &Get()
    {
        // Never destroyed: records may be freed during static destruction.
        static RSlotPool *pool = new RSlotPool;
        return *pool;
    }

    // For a class's operator new and delete: a size other than T's (a
    // derived class) goes to the heap.
    static void *New(size_t size)
    {
        if (!kSlotPoolOn || size != sizeof(T))
            return ::operator new(size);
        return Get().Alloc();
    }
    static void Delete(void *p, size_t size) noexcept
    {
        if (!p)
            return;
        if (!kSlotPoolOn || size != sizeof(T))
            ::operator delete(p);
        else
            Get().Free(p);
    }

    void *Alloc()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        Chunk *c = m_partial;
        if (!c) {
            c = NewChunk();
            if (!c)
                throw std::bad_alloc();
            LinkPartial(c);
        }
        void *p;
        if (c->free) {
            p = c->free;
            c->free = c->free->next;
        } else {
            p = reinterpret_cast<char *>(c) + kFirstSlot + c->bump++ * kSlot;
        }
        ++c->live;
        if (!c->free && c->bump == kSlots)
            UnlinkPartial(c);
        return p;
    }

    void Free(void *p)
    {
        std::lock_guard<std::mutex> g(m_mutex);
        auto *c = reinterpret_cast<Chunk *>(reinterpret_cast<uintptr_t>(p) & ~(kChunk - 1));
        auto *s = static_cast<Slot *>(p);
        s->next = c->free;
        c->free = s;
        --c->live;
        if (!c->inPartial)
            LinkPartial(c);
        if (c->live > 0)
            return;
        // One empty chunk is kept, so that a count going up and down at a
        // chunk's edge does not map and unmap each time.
        UnlinkPartial(c);
        if (m_spare) {
            munmap(c, kChunk);
            --m_chunks;
        } else
            m_spare = c;
    }

    // Chunks mapped for records, the spare included (not those prepared
    // ahead, which hold none).
    size_t ChunkCount()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_chunks;
    }

    static constexpr size_t kChunk = size_t(2) << 20;
    // Chunks prepared ahead, once the pool holds kAheadFrom: a few records
    // never cost the memory kept ready.
    static constexpr size_t kAhead = 4;
    static constexpr size_t kAheadFrom = 4;

private:
    RSlotPool() = default;

    struct Slot
    {
        Slot *next;
    };
    struct Chunk
    {
        Chunk *prev = nullptr;
        Chunk *next = nullptr;
        Slot *free = nullptr;
        size_t bump = 0;
        size_t live = 0;
        bool inPartial = false;
    };
    static constexpr size_t kAlign = alignof(T) > alignof(std::max_align_t)
                                         ? alignof(T)
                                         : alignof(std::max_align_t);
    static constexpr size_t kSlot = (sizeof(T) + kAlign - 1) / kAlign * kAlign;
    static constexpr size_t kFirstSlot = (sizeof(Chunk) + kAlign - 1) / kAlign * kAlign;
    static constexpr size_t kSlots = (kChunk - kFirstSlot) / kSlot;
    static_assert(kSlot >= sizeof(Slot) && kSlots > 0, "record does not fit a slot");

    // A fresh chunk aligned to its size, or null.
    static void *MapChunk()
    {
        // Twice the size, then the unaligned ends go back.
        void *raw = mmap(nullptr, 2 * kChunk, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                         -1, 0);
        if (raw == MAP_FAILED)
            return nullptr;
        const uintptr_t r = reinterpret_cast<uintptr_t>(raw);
        const uintptr_t a = (r + kChunk - 1) & ~(kChunk - 1);
        if (a > r)
            munmap(raw, a - r);
        if (r + 2 * kChunk > a + kChunk)
            munmap(reinterpret_cast<void *>(a + kChunk), r + 2 * kChunk - (a + kChunk));
        void *at = reinterpret_cast<void *>(a);
#ifdef MADV_HUGEPAGE
        madvise(at, kChunk, MADV_HUGEPAGE);
#endif
        return at;
    }

    Chunk *NewChunk()
    {
        void *at = nullptr;
        if (m_spare) {
            at = m_spare;
            m_spare = nullptr;
        } else {
            if (m_readyCount > 0)
                at = m_ready[--m_readyCount];
            else if (!(at = MapChunk()))
                return nullptr;
            ++m_chunks;
            if (m_chunks >= kAheadFrom)
                WantAhead();
        }
        return new (at) Chunk;
    }

    // Asks the helper to fill the chunks ready ahead (under m_mutex).
    void WantAhead()
    {
        if (m_readyCount >= kAhead)
            return;
        m_wanted = true;
        if (m_helper) {
            m_wake.notify_one();
            return;
        }
        try {
            std::thread([this] { PrepareAhead(); }).detach();
            m_helper = true;
        } catch (const std::system_error &) {
            // No thread to spare: chunks are mapped when needed, as before.
        }
    }

    // The helper: lives as long as the pool, which is never destroyed.
    void PrepareAhead()
    {
        std::unique_lock<std::mutex> g(m_mutex);
        for (;;) {
            m_wake.wait(g, [this] { return m_wanted; });
            m_wanted = false;
            // Only this thread adds ready chunks, so the count checked here
            // can only have dropped when the mutex comes back.
            while (m_readyCount < kAhead) {
                g.unlock();
                void *at = MapChunk();
                if (at)
                    for (size_t i = 0; i < kChunk; i += 4096)
                        static_cast<volatile char *>(at)[i] = 0;
                g.lock();
                if (!at)
                    break;
                m_ready[m_readyCount++] = at;
            }
        }
    }

    void LinkPartial(Chunk *c)
    {
        c->prev = nullptr;
        c->next = m_partial;
        if (m_partial)
            m_partial->prev = c;
        m_partial = c;
        c->inPartial = true;
    }

    void UnlinkPartial(Chunk *c)
    {
        if (!c->inPartial)
            return;
        if (c->prev)
            c->prev->next = c->next;
        else
            m_partial = c->next;
        if (c->next)
            c->next->prev = c->prev;
        c->prev = c->next = nullptr;
        c->inPartial = false;
    }

    std::mutex m_mutex;
    Chunk *m_partial = nullptr; // chunks with a free slot
    Chunk *m_spare = nullptr;   // one empty chunk kept mapped
    size_t m_chunks = 0;
    void *m_ready[kAhead] = {};
    size_t m_readyCount = 0;
    bool m_wanted = false; // the helper is asked to fill m_ready
    bool m_helper = false; // the helper thread runs
    std::condition_variable m_wake;
};
