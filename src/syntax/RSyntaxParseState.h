#pragma once
// A page's tree-sitter state: windows ("blocks") of its document, each with
// its own parser and tree, kept in step with edits and parsed in the parse
// thread; injected languages get child blocks over the same window. One
// program-wide cache bounds the bytes held by all top-level blocks.
#include "document/RChangeKind.h"
#include "base/Types.h"
#include "syntax/RQueueThreads.h"

#include "base/threads/RReadWriteLock.h"
#include <QString>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>
#include <tree_sitter/api.h>

class RColor;
class RFile;
class RSyntax;
class RSyntaxParseState;

// What a parse state asks of the page that owns it.
class RSyntaxPageLink
{
public:
    virtual ~RSyntaxPageLink();
    // From the parse thread after a block took a new tree: the document
    // range whose colours may have changed.
    virtual void OnSyntaxParseFinished(Rint64 start, Rint64 end) = 0;
    // From the parse thread just before it measures what a parse changed
    // (and before OnSyntaxParseFinished reports it): the page notes which
    // edits the range is measured against.
    virtual void OnSyntaxRangeTaking() {}
    // An edit queued a re-parse (the views hold back what would flicker).
    virtual void OnSyntaxParsePending() {}
    // From the parse thread: the document's inserts and deletes so far (its
    // bytes move first) and those the trees have been moved by (a moment
    // later); false when the page does not count them.
    virtual bool GetEditCounts(uint64_t & /*made*/, uint64_t & /*taken*/) const { return false; }
    // From the parse thread: the block's text was refused (see the guard).
    virtual void OnSyntaxParseRefused(Rint64 /*start*/, Rint64 /*end*/) {}
};

class RSyntaxBlock : public RParseJob
{
public:
    RSyntaxBlock() = default;
    ~RSyntaxBlock() override;

    std::atomic<Rint64> Start{0};
    std::atomic<Rint64> Length{0};
    // Set again by the page's thread when the syntaxes are reloaded, read
    // by the parse thread's injection scan.
    std::atomic<RSyntax *> Syntax{nullptr};
    TSParser *Parser = nullptr;
    TSTree *Tree = nullptr;
    int32_t Version = 0;
    int16_t Dirty = 0;
    int16_t Encoding = 0;
    RSyntaxParseState *Owner = nullptr;
    RSyntaxBlock *Parent = nullptr;
    std::vector<RSyntaxBlock *> Children; // changed under the block's write lock
    int32_t InjectedSyntaxId = 0;
    mutable RReadWriteLock Lock;
    RSyntaxBlock *Next = nullptr;
    RSyntaxBlock *Prev = nullptr;
    // Set when the last parse was stopped by the nesting guard.
    std::atomic<bool> Refused{false};
    // The runtime's bytes held by this block's trees and parsers, its
    // injection children's included (see RSyntaxMemoryScope).
    std::atomic<int64_t> Memory{0};
    std::atomic<int64_t> *MemoryCounter();

    // ---- the parse thread's view
    void LockParseState(bool write) override;
    void UnlockParseState() override;
    int32_t GetParseVersion() const override { return Version; }
    TSTree *GetParseTree() const override { return Tree; }
    void SetParseTree(TSTree *tree) override;
    TSTree *ParseTree(TSTree *oldTree) override;
    void GetChangedRange(TSTree *oldTree, TSTree *newTree, Rint64 &start, Rint64 &end) override;
    void OnParseFinished(Rint64 start, Rint64 end) override;
    TSTree *CopyTree(TSTree *tree) override;
    void DeleteTree(TSTree *tree) override;

    // Guard state of the parse running on this block.
    size_t CancelFlag = 0;
    int64_t GuardDepth = 0;
    std::vector<uint8_t> GuardStack; // per piece: 1 for an extra
    bool GuardInString = false;
};

// tree-sitter's input callback (payload: the block).
const char *ReadBlockInput(void *payload, uint32_t byteIndex, TSPoint position,
                           uint32_t *bytesRead);

class RSyntaxParseState
{
public:
    RSyntaxParseState();
    ~RSyntaxParseState();
    RSyntaxParseState(const RSyntaxParseState &) = delete;
    RSyntaxParseState &operator=(const RSyntaxParseState &) = delete;

    void SetSyntax(RSyntax *row) { Syntax = row; }
    void SetDocument(RFile *document) { Document = document; }
    void SetPage(RSyntaxPageLink *page) { Page = page; }
    // 0 UTF-8/raw bytes, 1 UTF-16LE, 2 UTF-16BE.
    void SetEncoding(int encoding) { Encoding = int16_t(encoding); }

    int GetBlock(Rint64 start, Rint64 length);
    int FindBlockIndex(Rint64 position) const;
    RSyntaxBlock *GetBlockAt(int index) const;
    int GetBlockCount() const;
    void OnEdit(RChangeKind kind, Rint64 start, Rint64 length, int keepEmpty = 0);
    // Queues again the top-level blocks that wait for a parse: one that
    // began before the page had counted its edit as taken gave up.
    void QueueDirtyBlocks();
    void NotifyBlockEdit(RSyntaxBlock *block, RChangeKind kind, Rint64 start, Rint64 length,
                         bool adjustCache);
    RSyntaxBlock *GetOrCreateInjectionBlock(RSyntaxBlock *block, int syntaxId);
    void UpdateBlockSyntaxes();
    void DeleteBlock(RSyntaxBlock *block, bool removeFromList);
    void DeleteBlockAt(int index, bool removeFromList);
    void DeleteChildren(RSyntaxBlock *block);
    void Clear();
    Rint64 DocumentSize() const;

    // ---- colouring, braces, selection
    int ColourRange(Rint64 start, Rint64 length, const uint8_t *bytes, RColor *colours);
    int ColourBlock(RSyntaxBlock *block, Rint64 start, Rint64 length, const uint8_t *bytes,
                    RColor *colours);
    int FindMatchingBraces(Rint64 position, Rint64 *openStart, Rint64 *openLength,
                           Rint64 *closeStart, Rint64 *closeLength, int *inside);
    int MatchBlockBraces(RSyntaxBlock *block, Rint64 position, Rint64 *openStart,
                         Rint64 *openLength, Rint64 *closeStart, Rint64 *closeLength,
                         int *inside);
    int ExpandSelection(Rint64 start, Rint64 length, Rint64 *newStart, Rint64 *newLength);
    int SelectBlockNode(RSyntaxBlock *block, Rint64 start, Rint64 length, Rint64 *newStart,
                        Rint64 *newLength);

    // ---- dump
    int DumpTree(const QString &path, Rint64 start, Rint64 length);
    int DumpBlock(RSyntaxBlock *block, FILE *file, Rint64 start, Rint64 length);

    // The injection scan after a block's parse (parse thread).
    void UpdateInjections(RSyntaxBlock *block, Rint64 start, Rint64 end);

    // The page sets these again whenever its syntax or text mode changes,
    // while the parse thread reads them (its reads and its new blocks).
    std::atomic<RSyntax *> Syntax{nullptr};
    std::atomic<RFile *> Document{nullptr};
    RSyntaxPageLink *Page = nullptr;
    std::atomic<int16_t> Encoding{0};
    std::vector<RSyntaxBlock *> Blocks;
    // Guards Blocks and the lifetime of each block: users of a block hold
    // it; the cache takes it (without waiting) to evict.
    mutable std::recursive_mutex BlocksMutex;

private:
    RSyntaxBlock *NewBlock(Rint64 start, Rint64 length, RSyntax *syntax, int injectedId,
                           RSyntaxBlock *parent = nullptr);
};

// Two bounds, both never evicting Head: the window bytes of the ring
// (Limit, a tenth of the budget) and the runtime memory their trees and
// parsers hold (MemoryLimit, the budget itself). A tree takes tens of times
// its text, more than the tenth allows for, so for code the memory bound is
// the one that usually holds.
class RSyntaxBlockCache
{
public:
    RSyntaxBlockCache();
    ~RSyntaxBlockCache();

    void Touch(RSyntaxBlock *block);
    void Remove(RSyntaxBlock *block);
    // Evicts the least recently used blocks while the ring is over either
    // bound, never Head nor keep.
    void Trim(RSyntaxBlock *keep = nullptr);
    // From the parse thread once a block's tree grew: trims unless another
    // thread is using the cache (that thread may be waiting for this parse).
    void TrimAfterParse(RSyntaxBlock *parsed);
    // Sums the ring's window bytes into Total and its memory into
    // MemoryTotal; whether either is over its bound.
    bool Measure();
    // From the settings: the budget's tenth in window bytes (never below
    // three blocks) and the budget in memory.
    void UpdateLimit();
    static Rint64 ComputeBudget(int mode, Rint64 megabytes, Rint64 percent, Rint64 physicalMemory);
    static Rint64 ComputeLimit(int mode, Rint64 megabytes, Rint64 percent, Rint64 blockSize,
                               Rint64 physicalMemory);
    bool Contains(const RSyntaxBlock *block) const;

    RSyntaxBlock *Head = nullptr;
    // As last measured: lengths change with edits, trees grow in the parse
    // thread between measurements.
    std::atomic<Rint64> Total{0};
    std::atomic<Rint64> MemoryTotal{0};
    std::atomic<Rint64> Limit{1000000};
    // Unbounded until the settings give a budget.
    std::atomic<Rint64> MemoryLimit{INT64_MAX};
    mutable std::recursive_mutex Mutex;

    // The program's cache (made on first use).
    static RSyntaxBlockCache *Get();
    // Window size of new blocks, in bytes (the setting times 1,000,000).
    static std::atomic<Rint64> BlockBytes;
};

// Nesting that the parse guard allows before it stops a parse: the
// runtime corrupts its heap when a parse ends with 65,535 open pieces.
constexpr int64_t kSyntaxGuardDepth = 60000;
