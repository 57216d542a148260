#pragma once
// Storage for containers that grow to megabytes (range lists of a find all
// or an import): blocks of 2 MiB and more are aligned to huge pages and
// advised to use them, so that filling a fresh block costs a few faults
// instead of one per 4 KiB page. Smaller blocks come from malloc.
#include <cstddef>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

template <typename T> class RHugeAllocator
{
public:
    using value_type = T;
    static constexpr size_t kHugePage = size_t(2) << 20;

    RHugeAllocator() noexcept = default;
    template <typename U> RHugeAllocator(const RHugeAllocator<U> &) noexcept {}

    T *allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        void *p = nullptr;
        if (bytes >= kHugePage) {
            const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            p = std::aligned_alloc(kHugePage, rounded);
#ifdef MADV_HUGEPAGE
            if (p)
                madvise(p, rounded, MADV_HUGEPAGE);
#endif
        } else {
            p = std::malloc(bytes ? bytes : 1);
        }
        if (!p)
            throw std::bad_alloc();
        return static_cast<T *>(p);
    }
    void deallocate(T *p, size_t) noexcept { std::free(p); }

    template <typename U> bool operator==(const RHugeAllocator<U> &) const noexcept { return true; }
    template <typename U> bool operator!=(const RHugeAllocator<U> &) const noexcept { return false; }
};
