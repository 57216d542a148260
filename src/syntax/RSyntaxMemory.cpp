/*
 * Counts the tree-sitter runtime's heap use per thread. The runtime's allocator is replaced by
 * wrappers that, while an RSyntaxMemoryScope has set this thread's counter, add each allocation's
 * usable size and subtract it on free. Scopes nest by saving the previous counter and putting it
 * back. Install registers the wrappers once, and Residue is a process-wide sum fed only through
 * AddResidue.
 */
#include "syntax/RSyntaxMemory.h"

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <tree_sitter/api.h>

namespace {

// Null outside any scope; only RSyntaxMemoryScope sets and restores it.
thread_local std::atomic<int64_t> *tSyntaxMemoryCounter = nullptr;
std::atomic<int64_t> gSyntaxMemoryResidue{0};

void SyntaxMemoryCredit(int64_t bytes)
{
    if (std::atomic<int64_t> *c = tSyntaxMemoryCounter)
        c->fetch_add(bytes, std::memory_order_relaxed);
}

// The runtime does not check its allocations; like its own allocator, stop
// rather than hand it null.
void *SyntaxMemoryChecked(void *p, size_t size)
{
    if (!p && size) {
        std::fprintf(stderr, "tree-sitter failed to allocate %zu bytes\n", size);
        std::abort();
    }
    return p;
}

// The usable size is counted rather than the requested size, so an allocation and its later free
// or realloc credit the same amount.
void *SyntaxMemoryMalloc(size_t size)
{
    void *p = SyntaxMemoryChecked(std::malloc(size), size);
    if (p && tSyntaxMemoryCounter)
        SyntaxMemoryCredit(int64_t(malloc_usable_size(p)));
    return p;
}

void *SyntaxMemoryCalloc(size_t count, size_t size)
{
    void *p = SyntaxMemoryChecked(std::calloc(count, size), count * size);
    if (p && tSyntaxMemoryCounter)
        SyntaxMemoryCredit(int64_t(malloc_usable_size(p)));
    return p;
}

void *SyntaxMemoryRealloc(void *old, size_t size)
{
    // Only the change is credited: a block that grows from 40 to 104 usable bytes adds 64.
    const int64_t before = old && tSyntaxMemoryCounter ? int64_t(malloc_usable_size(old)) : 0;
    void *p = SyntaxMemoryChecked(std::realloc(old, size), size);
    if (p && tSyntaxMemoryCounter)
        SyntaxMemoryCredit(int64_t(malloc_usable_size(p)) - before);
    return p;
}

void SyntaxMemoryFree(void *p)
{
    if (p && tSyntaxMemoryCounter)
        SyntaxMemoryCredit(-int64_t(malloc_usable_size(p)));
    std::free(p);
}

// Before main, so no thread is using the runtime while its allocator is
// switched; the plain functions underneath keep anything allocated before
// freeable.
const bool gSyntaxMemoryInstalled = (RSyntaxMemory::Install(), true);

} // namespace

RSyntaxMemoryScope::RSyntaxMemoryScope(std::atomic<int64_t> *counter)
    : m_saved(tSyntaxMemoryCounter)
{
    tSyntaxMemoryCounter = counter;
}

RSyntaxMemoryScope::~RSyntaxMemoryScope()
{
    tSyntaxMemoryCounter = m_saved;
}

void RSyntaxMemory::Install()
{
    // The static initializer registers the wrappers once, even if Install is called again.
    static const bool done = [] {
        ts_set_allocator(SyntaxMemoryMalloc, SyntaxMemoryCalloc, SyntaxMemoryRealloc,
                         SyntaxMemoryFree);
        return true;
    }();
    (void)done;
    (void)gSyntaxMemoryInstalled;
}

int64_t RSyntaxMemory::Residue()
{
    return gSyntaxMemoryResidue.load(std::memory_order_relaxed);
}

void RSyntaxMemory::AddResidue(int64_t bytes)
{
    gSyntaxMemoryResidue.fetch_add(bytes, std::memory_order_relaxed);
}
