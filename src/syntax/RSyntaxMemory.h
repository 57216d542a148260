#pragma once
// The tree-sitter runtime's allocations, counted per parse block: a tree
// takes tens of times its text, so the block cache weighs blocks by what
// their trees and parsers hold, not by their length.
#include <atomic>
#include <cstdint>

// While a scope lives, the runtime's allocations and frees on this thread
// are credited to its counter; outside any scope they are not counted
// (query and tree cursors made and freed while painting).
class RSyntaxMemoryScope
{
public:
    explicit RSyntaxMemoryScope(std::atomic<int64_t> *counter);
    ~RSyntaxMemoryScope();
    RSyntaxMemoryScope(const RSyntaxMemoryScope &) = delete;
    RSyntaxMemoryScope &operator=(const RSyntaxMemoryScope &) = delete;

private:
    std::atomic<int64_t> *m_saved;
};

namespace RSyntaxMemory {
// Installs the counting allocator (done once before main; idempotent).
void Install();
// What blocks still held when they were freed: stays 0 while every counted
// allocation is freed under the counter it was made under.
int64_t Residue();
void AddResidue(int64_t bytes);
} // namespace RSyntaxMemory
