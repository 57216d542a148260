/*
 * Keeps a document's tree-sitter trees in overlapping blocks of its text. Each block has its own
 * parser and tree, and may have child blocks for injected grammars that share the parent's span
 * but are limited to included ranges. GetBlock finds or makes a block around a requested span.
 * OnEdit moves, cuts or deletes blocks after a document edit, and NotifyBlockEdit edits their
 * trees and queues top-level blocks with RThreadParse. A queued block parses through ParseTree,
 * which reads text via ReadBlockInput and is stopped by GuardParseLog on deep stacks;
 * OnParseFinished then refreshes injections and trims RSyntaxBlockCache, a ring of top-level
 * blocks from newest to oldest.
 */
#include "syntax/RSyntaxParseState.h"

#include "base/files/RSystemUtils.h"
#include "config/RConfig.h"
#include "config/records/RSyntax.h"
#include "document/RFile.h"
#include "document/RMoveRule.h"
#include "syntax/RListTSRange.h"
#include "syntax/RSyntaxMemory.h"
#include "syntax/RSyntaxQuery.h"
#include "syntax/RSyntaxWideNodes.h"

#include "base/threads/RReadWriteLock.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

RSyntaxPageLink::~RSyntaxPageLink() = default;

namespace {

// A found block serves a request only if the request lies this many bytes inside both of its ends,
// except at the document's first and last byte.
constexpr Rint64 kBlockMargin = 65536;
// The most bytes handed to the runtime per read call, and the size of each thread's read buffer.
constexpr uint32_t kReadPiece = 65536;

// Each parsing thread has its own read buffer: a test or a tool may parse
// beside the parse thread.
thread_local char tBlockReadBuffer[kReadPiece];

// Null when there is no config or no row with that id; NewBlock then gives the parser no language.
RSyntax *SyntaxRowById(int id)
{
    return gConfig ? gConfig->FindSyntax(id) : nullptr;
}

// Moves an injected parser's included ranges through an edit, so they keep matching the text until
// UpdateInjections sets fresh ones.
void EditIncludedRanges(TSParser *parser, const TSInputEdit &edit)
{
    uint32_t count = 0;
    const TSRange *ranges = ts_parser_included_ranges(parser, &count);
    // An empty list, or the single range from 0 to UINT32_MAX that stands for the whole text,
    // needs no moving.
    if (count == 0 || (count == 1 && ranges[0].start_byte == 0 && ranges[0].end_byte == UINT32_MAX))
        return;
    std::vector<TSRange> out(ranges, ranges + count);
    const int64_t delta = int64_t(edit.new_end_byte) - int64_t(edit.old_end_byte);
    // Bytes at or past the old end move by the size change, bytes inside the edited stretch clamp
    // to its new end, and earlier bytes stay. With start 10, old end 20 and new end 15, the range
    // 12..30 becomes 12..25.
    auto shift = [&](uint32_t b) -> uint32_t {
        if (b >= edit.old_end_byte)
            return uint32_t(int64_t(b) + delta);
        if (b > edit.start_byte)
            return std::min(b, edit.new_end_byte);
        return b;
    };
    std::vector<TSRange> kept;
    for (TSRange r : out) {
        r.start_byte = shift(r.start_byte);
        r.end_byte = shift(r.end_byte);
        // Points are zeroed; only the byte offsets are kept.
        r.start_point = r.end_point = TSPoint{0, 0};
        // A range the edit emptied, or one that now overlaps the range kept before it, is dropped.
        if (r.end_byte > r.start_byte && (kept.empty() || kept.back().end_byte <= r.start_byte))
            kept.push_back(r);
    }
    // If every range was dropped, the parser keeps its old ones.
    if (!kept.empty())
        ts_parser_set_included_ranges(parser, kept.data(), uint32_t(kept.size()));
}

// Takes count pieces off the modelled stack with the extras between them
// and leaves one in their place. A reduce keeps the extras on top outside
// its node; they stay on top.
void GuardReplace(std::vector<uint8_t> &stack, long count, bool keepTopExtras)
{
    // With keepTopExtras, the trailing extras (marked 1) are set aside first. Then count non-extra
    // pieces are taken together with any extras among them, one piece goes in their place, and the
    // set-aside extras go back on top. The stack 0,1,0,0,1 with count 2 becomes 0,1,0,1.
    size_t top = stack.size();
    if (keepTopExtras)
        while (top > 0 && stack[top - 1])
            --top;
    const size_t kept = stack.size() - top;
    size_t at = top;
    // If the stack runs out before count pieces are found, everything below the set-aside extras
    // is taken.
    while (at > 0 && count > 0)
        if (!stack[--at])
            --count;
    stack.erase(stack.begin() + long(at), stack.end());
    stack.push_back(0);
    stack.insert(stack.end(), kept, 1);
}

// The number after the last ':' of a log line, 0 when there is none.
long LogLastNumber(const char *text)
{
    // Only digits directly after the last colon count: "child_count:12" gives 12, and a colon
    // followed by no digit gives 0.
    const char *c = std::strrchr(text, ':');
    long n = 0;
    if (c)
        for (++c; *c >= '0' && *c <= '9'; ++c)
            n = n * 10 + (*c - '0');
    return n;
}

// The runtime's own account of its stack, modelled piece by piece: every
// shifted token is a piece, an extra (a comment) too; a reduce of N
// children takes N pieces and the extras among them. Extras must not be
// counted as left behind, or a long file of comments looks nested. A
// parse stops before the count reaches the depth at which the runtime
// corrupts its heap.
void GuardParseLog(void *payload, TSLogType type, const char *text)
{
    // Only parse-log lines change the model.
    if (type != TSLogTypeParse)
        return;
    // The payload is the block being parsed, as ParseTree sets it, and its GuardStack holds the
    // model.
    auto *block = static_cast<RSyntaxBlock *>(payload);
    std::vector<uint8_t> &stack = block->GuardStack;
    // The runtime logs several lines per token, most of them of no concern
    // here: the first letter turns those away.
    switch (text[0]) {
    case 's':
        if (std::strncmp(text, "shift", 5) == 0)
            stack.push_back(text[5] == '_' ? 1 : 0); // "shift_extra" or "shift state:"
        else if (std::strncmp(text, "skip_token", 10) == 0)
            stack.push_back(0);
        else
            return;
        break;
    case 'r':
        // The count is the line's last number: "child_count:N", "depth:N".
        if (std::strncmp(text, "reduce", 6) == 0)
            GuardReplace(stack, LogLastNumber(text), true);
        else if (std::strncmp(text, "recover_to_previous", 19) == 0)
            GuardReplace(stack, LogLastNumber(text), false);
        else
            return;
        break;
    default:
        return;
    }
    // The depth is the stack's size after each line that changed it.
    block->GuardDepth = int64_t(stack.size());
    // Setting the cancellation flag ends the parse; Refused makes ParseTree report the block's
    // span to the page.
    if (block->GuardDepth >= kSyntaxGuardDepth) {
        block->CancelFlag = 1;
        block->Refused = true;
    }
}

} // namespace

// ---------------------------------------------------------------- blocks

RSyntaxBlock::~RSyntaxBlock()
{
    {
        // Tree and parser are freed under the block's counter, so a top-level block's Memory falls
        // back toward zero; a child's frees count against its parent.
        RSyntaxMemoryScope scope(MemoryCounter());
        if (Tree)
            ts_tree_delete(Tree);
        if (Parser)
            ts_parser_delete(Parser);
    }
    // Anything left was freed under another block's counter.
    if (!Parent)
        RSyntaxMemory::AddResidue(Memory.load());
}

// The parent's counter must outlive its children's frees, which DeleteBlock ensures by deleting
// children first.
std::atomic<int64_t> *RSyntaxBlock::MemoryCounter()
{
    // The cache weighs top-level blocks; their children count with them.
    return Parent ? &Parent->Memory : &Memory;
}

// Copies and deletes use the same counter as the block's parses, so they balance.
TSTree *RSyntaxBlock::CopyTree(TSTree *tree)
{
    RSyntaxMemoryScope scope(MemoryCounter());
    return RParseJob::CopyTree(tree);
}

void RSyntaxBlock::DeleteTree(TSTree *tree)
{
    RSyntaxMemoryScope scope(MemoryCounter());
    RParseJob::DeleteTree(tree);
}

void RSyntaxBlock::LockParseState(bool write)
{
    if (write)
        Lock.lockForWrite();
    else
        Lock.lockForRead();
}

void RSyntaxBlock::UnlockParseState()
{
    Lock.unlock();
}

// A stored tree marks the block clean until NotifyBlockEdit sets Dirty again.
void RSyntaxBlock::SetParseTree(TSTree *tree)
{
    Tree = tree;
    Dirty = 0;
}

// Reads up to kReadPiece bytes from the document at the block's Start plus byteIndex. Past the
// block's Length, or without a document, it reports zero bytes, which ends the text for the
// runtime.
const char *ReadBlockInput(void *payload, uint32_t byteIndex, TSPoint, uint32_t *bytesRead)
{
    auto *block = static_cast<RSyntaxBlock *>(payload);
    const Rint64 length = block->Length.load();
    Rint64 count = std::min<Rint64>(length - Rint64(byteIndex), kReadPiece);
    RFile *document = block->Owner ? block->Owner->Document.load() : nullptr;
    if (count <= 0 || !document) {
        *bytesRead = 0;
        return tBlockReadBuffer;
    }
    count = document->ReadBytes(block->Start.load() + byteIndex, count, tBlockReadBuffer);
    // A failed read with a negative count is treated as the end of the text.
    if (count < 0)
        count = 0;
    // With Encoding 2, each byte pair is swapped before the runtime sees it; the count is made
    // even so that no half pair is handed over.
    if (block->Encoding == 2) {
        count &= ~Rint64(1);
        for (Rint64 i = 0; i + 1 < count; i += 2)
            std::swap(tBlockReadBuffer[i], tBlockReadBuffer[i + 1]);
    }
    *bytesRead = uint32_t(count);
    return tBlockReadBuffer;
}

// Returns null when the parser has no language, when an edit is under way, when ParseWithTimeLimit
// yields no tree, or when an edit arrives during the parse.
TSTree *RSyntaxBlock::ParseTree(TSTree *oldTree)
{
    if (!Parser || !ts_parser_language(Parser))
        return nullptr;
    // The document's bytes move before the trees do. Text read while an
    // edit has moved the bytes but not yet the trees would make a tree the
    // edit then moves a second time; the edit's own notice asks again.
    RSyntaxPageLink *page = Owner ? Owner->Page : nullptr;
    uint64_t made = 0, taken = 0;
    // Without edit counts from the page, the check is left off.
    const bool counted = page && page->GetEditCounts(made, taken);
    if (counted && made != taken)
        return nullptr;
    // Everything the parse allocates counts on the block, or on its parent for a child.
    RSyntaxMemoryScope scope(MemoryCounter());
    // A parse stopped by the time limit would otherwise resume later against
    // another old tree.
    ts_parser_reset(Parser);
    // The guard state starts fresh for each parse.
    CancelFlag = 0;
    GuardDepth = 0;
    GuardStack.clear();
    Refused = false;
    // The flag and logger point into this block and are cleared after the parse, so the parser
    // holds no pointer into it between parses.
    ts_parser_set_cancellation_flag(Parser, &CancelFlag);
    ts_parser_set_logger(Parser, TSLogger{this, GuardParseLog});
    TSInput input;
    input.payload = this;
    input.read = ReadBlockInput;
    input.encoding = Encoding == 0 ? TSInputEncodingUTF8 : TSInputEncodingUTF16;
    TSTree *tree = ParseWithTimeLimit(Parser, oldTree, input);
    ts_parser_set_logger(Parser, TSLogger{nullptr, nullptr});
    ts_parser_set_cancellation_flag(Parser, nullptr);
    uint64_t madeAfter = 0, takenAfter = 0;
    // An edit made during the parse leaves the tree out of step with the bytes, so the tree is
    // dropped and the edit's own notice asks for another parse.
    if (tree && counted && (!page->GetEditCounts(madeAfter, takenAfter) || madeAfter != made)) {
        ts_tree_delete(tree);
        tree = nullptr;
    }
    // After a reset, the next parse starts from scratch instead of resuming a dropped one.
    if (!tree)
        ts_parser_reset(Parser);
    // The page hears of a refused span in document positions: a block at 1000 with length 500
    // reports 1000..1500.
    if (Refused && Owner && Owner->Page)
        Owner->Page->OnSyntaxParseRefused(Start.load(), Start.load() + Length.load());
    return tree;
}

void RSyntaxBlock::GetChangedRange(TSTree *oldTree, TSTree *newTree, Rint64 &start, Rint64 &end)
{
    // Before Start is read: an edit the page counts after this may have
    // moved it.
    if (Owner && Owner->Page)
        Owner->Page->OnSyntaxRangeTaking();
    // The range comes back as document offsets, worked out by ChangedByteRange from the two trees
    // and the block's span; whether the block is injected is passed along.
    ChangedByteRange(Parser, oldTree, newTree, InjectedSyntaxId != 0, Start.load(), Length.load(),
                     start, end);
}

void RSyntaxBlock::OnParseFinished(Rint64 start, Rint64 end)
{
    if (!Owner)
        return;
    if (Owner->Page)
        Owner->Page->OnSyntaxParseFinished(start, end);
    // Only top-level blocks look for injections, so children never get children of their own.
    if (InjectedSyntaxId == 0)
        Owner->UpdateInjections(this, start, end);
    // The new tree may have taken the ring past its limit. Never wait for
    // the cache here: its holder may be waiting for this parse to end.
    RSyntaxBlockCache::Get()->TrimAfterParse(Parent ? Parent : this);
}

// ---------------------------------------------------------------- state

RSyntaxParseState::RSyntaxParseState()
{
    // Makes sure the parse thread exists before any block is queued.
    RThreadParse::GetOrCreate();
}

RSyntaxParseState::~RSyntaxParseState()
{
    Clear();
}

Rint64 RSyntaxParseState::DocumentSize() const
{
    // The size is read as it stands: another thread may be editing.
    RFile *document = Document;
    return document ? document->Size() : 0;
}

RSyntaxBlock *RSyntaxParseState::NewBlock(Rint64 start, Rint64 length, RSyntax *syntax,
                                          int injectedId, RSyntaxBlock *parent)
{
    auto *b = new RSyntaxBlock;
    // Parent is set before the scope opens, so MemoryCounter already points at the parent's
    // counter and a child's new parser counts there.
    b->Parent = parent;
    RSyntaxMemoryScope scope(b->MemoryCounter());
    b->Start = start;
    b->Length = length;
    b->Syntax = syntax;
    b->Owner = this;
    b->Encoding = Encoding;
    b->InjectedSyntaxId = injectedId;
    // The parser always exists. It gets a language only when there is a row with one and, for an
    // injected block, when CheckGrammarFiles returns 0; without a language the block is never
    // parsed.
    b->Parser = ts_parser_new();
    if (syntax && (injectedId == 0 || syntax->CheckGrammarFiles() == 0))
        if (const TSLanguage *language = syntax->GetLanguage())
            ts_parser_set_language(b->Parser, language);
    return b;
}

// Binary search over blocks sorted by start. It returns the block starting exactly at position,
// else the last one starting before it, else 0, and -1 when there are none. Starts 0, 2M and 4M
// with position 3M give 1.
int RSyntaxParseState::FindBlockIndex(Rint64 position) const
{
    std::lock_guard<std::recursive_mutex> guard(BlocksMutex);
    if (Blocks.empty())
        return -1;
    int lo = 0;
    int hi = int(Blocks.size()) - 1;
    int found = 0;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const Rint64 s = Blocks[size_t(mid)]->Start.load();
        if (s == position)
            return mid;
        if (s < position) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

RSyntaxBlock *RSyntaxParseState::GetBlockAt(int index) const
{
    std::lock_guard<std::recursive_mutex> guard(BlocksMutex);
    return index >= 0 && size_t(index) < Blocks.size() ? Blocks[size_t(index)] : nullptr;
}

int RSyntaxParseState::GetBlockCount() const
{
    std::lock_guard<std::recursive_mutex> guard(BlocksMutex);
    return int(Blocks.size());
}

// Returns the index of a block that covers start..start+length inside its margins, making and
// queuing a new one if none does.
int RSyntaxParseState::GetBlock(Rint64 start, Rint64 length)
{
    std::lock_guard<std::recursive_mutex> guard(BlocksMutex);
    const Rint64 size = DocumentSize();
    // The span is cut at the document's end; a start past the end leaves length 0.
    length = std::min(length, std::max<Rint64>(size - start, 0));
    RSyntaxBlockCache *cache = RSyntaxBlockCache::Get();
    int index = FindBlockIndex(start);
    for (int i = std::max(index, 0); i >= 0 && size_t(i) < Blocks.size(); ++i) {
        RSyntaxBlock *b = Blocks[size_t(i)];
        const Rint64 bs = b->Start.load();
        const Rint64 be = bs + b->Length.load();
        // The scan stops at a block that ends before start, or after one that starts after it.
        if (be < start)
            break;
        // The margin is waived at the document's first byte and past its last. In a 10 MB
        // document, the block 1,000,000..4,000,000 serves spans from 1,065,536 up to 3,934,464.
        const Rint64 low = bs == 0 ? 0 : bs + kBlockMargin;
        const Rint64 high = (be >= size ? be + kBlockMargin : be) - kBlockMargin;
        if (low <= start && high >= start + length) {
            cache->Touch(b);
            // The touch may have evicted another block of this page.
            return int(std::find(Blocks.begin(), Blocks.end(), b) - Blocks.begin());
        }
        if (bs > start)
            break;
    }
    const Rint64 blockBytes = RSyntaxBlockCache::BlockBytes.load();
    // The new block is centred on the request: start 5,000,000, length 100 and 3,000,000 block
    // bytes give a block from 3,500,050, cut at the document's end.
    const Rint64 bstart = std::max<Rint64>(0, start + length / 2 - blockBytes / 2);
    const Rint64 blen = std::max<Rint64>(0, std::min(blockBytes, size - bstart));
    RSyntaxBlock *b = NewBlock(bstart, blen, Syntax, 0);
    // The block goes after any block with the same start, which keeps Blocks sorted for
    // FindBlockIndex.
    auto at = std::upper_bound(Blocks.begin(), Blocks.end(), bstart,
                               [](Rint64 s, const RSyntaxBlock *x) { return s < x->Start.load(); });
    Blocks.insert(at, b);
    // Touch may trim older blocks of this page, so b's index is looked up again afterwards.
    cache->Touch(b);
    if (ts_parser_language(b->Parser)) {
        // An empty tree at once; the real parse is an incremental one of the
        // insert below, in the parse thread.
        b->Length = 0;
        TSInput input{b, ReadBlockInput,
                      b->Encoding == 0 ? TSInputEncodingUTF8 : TSInputEncodingUTF16};
        TSTree *tree = nullptr;
        {
            RSyntaxMemoryScope scope(b->MemoryCounter());
            tree = ts_parser_parse(b->Parser, nullptr, input);
        }
        b->Length = blen;
        {
            RWriteLocker lock(&b->Lock);
            b->Tree = tree;
        }
        // Marking the whole span as inserted makes the tree dirty and queues the block; the real
        // parse then reads all of it.
        NotifyBlockEdit(b, RChangeKind::Insert, bstart, blen, false);
    }
    return int(std::find(Blocks.begin(), Blocks.end(), b) - Blocks.begin());
}

// Applies a document edit to a block's tree in offsets relative to the block's Start, then to its
// children, and queues a top-level block. For a block at 1000, an insert of 20 at 1500 gives start
// 500, old end 500 and new end 520.
void RSyntaxParseState::NotifyBlockEdit(RSyntaxBlock *block, RChangeKind kind, Rint64 position,
                                        Rint64 length, bool adjustCache)
{
    {
        RReadLocker probe(&block->Lock);
        // A block without a tree has nothing to edit.
        if (!block->Tree)
            return;
    }
    const Rint64 s = position - block->Start.load();
    const Rint64 e = position + length - block->Start.load();
    TSInputEdit edit;
    std::memset(&edit, 0, sizeof(edit));
    edit.start_byte = uint32_t(s);
    if (kind == RChangeKind::Insert) {
        edit.old_end_byte = uint32_t(s);
        edit.new_end_byte = uint32_t(e);
    } else if (kind == RChangeKind::Delete) {
        edit.old_end_byte = uint32_t(e);
        edit.new_end_byte = uint32_t(s);
    } else {
        edit.old_end_byte = uint32_t(e);
        edit.new_end_byte = uint32_t(e);
    }
    std::vector<RSyntaxBlock *> children;
    {
        RSyntaxMemoryScope scope(block->MemoryCounter());
        RWriteLocker lock(&block->Lock);
        ts_tree_edit(block->Tree, &edit);
        if (block->InjectedSyntaxId != 0 && block->Parser)
            EditIncludedRanges(block->Parser, edit);
        ++block->Version;
        block->Dirty = 1;
        // Children are copied under the lock and edited after it is released, each first taking
        // the parent's span.
        children = block->Children;
    }
    if (Page)
        Page->OnSyntaxParsePending();
    for (RSyntaxBlock *child : children) {
        child->Start = block->Start.load();
        child->Length = block->Length.load();
        NotifyBlockEdit(child, kind, position, length, false);
    }
    // Only top-level blocks are queued here; UpdateInjections queues children once their parent
    // has parsed.
    if (block->InjectedSyntaxId == 0)
        RThreadParse::GetOrCreate()->AddJob(block);
}

// Queues again every top-level block that has a tree and is still dirty.
void RSyntaxParseState::QueueDirtyBlocks()
{
    std::lock_guard<std::recursive_mutex> guard(BlocksMutex);
    for (RSyntaxBlock *b : Blocks) {
        bool dirty = false;
        {
            RReadLocker lock(&b->Lock);
            dirty = b->Dirty != 0 && b->Tree;
        }
        if (dirty && b->InjectedSyntaxId == 0)
            RThreadParse::GetOrCreate()->AddJob(b);
    }
}

namespace {

// A block takes bytes inserted anywhere from its first byte to just past its
// last; a delete cuts it, and one it empties goes.
constexpr uint32_t kBlockRules = RMovingRanges::EndGrowsOnInsert |
                                 RMovingRanges::RemoveWhenEmptied | RMovingRanges::CoverAtStart;
// A block whose first byte a delete takes (or whose start it reaches from
// before) goes whole: its text is parsed again from where the delete ends.
constexpr uint32_t kBlockStartRules = RMovingRanges::RemoveWhenTouched | RMovingRanges::CoverAtEnd;

} // namespace

// Brings the blocks in line with an edit of N bytes at P.
void RSyntaxParseState::OnEdit(RChangeKind kind, Rint64 P, Rint64 N, int keepEmpty)
{
    std::lock_guard<std::recursive_mutex> guard(BlocksMutex);
    if (Blocks.empty()) {
        if (keepEmpty)
            return;
        // The block made here already covers the edited text.
        GetBlock(0, 0);
        return;
    }
    // Blocks overlap, so one before the found index may hold P too.
    const int i = 0;
    if (kind == RChangeKind::Delete) {
        // k advances only when the block stays, because erasing a deleted block moves the next one
        // into k.
        for (size_t k = size_t(i); k < Blocks.size();) {
            RSyntaxBlock *b = Blocks[k];
            const Rint64 bs = b->Start.load();
            RMoveRule::Range r{bs, bs + b->Length.load()};
            const Rint64 oldLength = r.end - r.start;
            RMoveRule::Range start{bs, bs};
            bool emptied = false, startGone = false;
            // A false result leaves this block as it is.
            if (!RMoveRule::AfterDelete(r, kBlockRules, P, N, &emptied)) {
                ++k;
                continue;
            }
            RMoveRule::AfterDelete(start, kBlockStartRules, P, N, &startGone);
            if (emptied || startGone) {
                DeleteBlock(b, true);
                continue;
            }
            // A block moved whole keeps its tree unchanged, since the tree's offsets count from
            // Start.
            b->Start = r.start;
            b->Length = r.end - r.start;
            // Cut, not moved whole: its tree loses the bytes too.
            if (r.end - r.start != oldLength)
                NotifyBlockEdit(b, RChangeKind::Delete, P, oldLength - (r.end - r.start), true);
            ++k;
        }
    } else if (kind == RChangeKind::Insert) {
        for (size_t k = size_t(i); k < Blocks.size(); ++k) {
            RSyntaxBlock *b = Blocks[k];
            const Rint64 bs = b->Start.load();
            RMoveRule::Range r{bs, bs + b->Length.load()};
            if (!RMoveRule::AfterInsert(r, kBlockRules, P, N))
                continue;
            b->Start = r.start;
            // If the start stayed, the insert fell inside the block, so it grows and its tree
            // takes the insert; a block whose start moved only shifts.
            if (r.start == bs) {
                b->Length = r.end - r.start;
                NotifyBlockEdit(b, RChangeKind::Insert, P, N, true);
            }
        }
    } else {
        // An overwrite changes no lengths. Each block overlapping P..C gets the overlapping part:
        // block 100..200 with an overwrite of 150..250 gets 50 bytes at 150.
        const Rint64 C = P + N;
        for (size_t k = size_t(i); k < Blocks.size(); ++k) {
            RSyntaxBlock *b = Blocks[k];
            const Rint64 bs = b->Start.load();
            const Rint64 be = bs + b->Length.load();
            // Blocks are sorted by start, so none after this one can reach the stretch.
            if (bs >= C)
                break;
            if (be <= P)
                continue;
            const Rint64 s = std::max(bs, P);
            const Rint64 e = std::min(be, C);
            if (e > s)
                NotifyBlockEdit(b, RChangeKind::Overwrite, s, e - s, true);
        }
    }
}

// Returns the parent's child for syntaxId, making one over the parent's span if there is none.
RSyntaxBlock *RSyntaxParseState::GetOrCreateInjectionBlock(RSyntaxBlock *block, int syntaxId)
{
    {
        RReadLocker lock(&block->Lock);
        for (RSyntaxBlock *c : block->Children)
            if (c->InjectedSyntaxId == syntaxId)
                return c;
    }
    RSyntaxBlock *child = NewBlock(block->Start.load(), block->Length.load(),
                                   SyntaxRowById(syntaxId), syntaxId, block);
    child->Encoding = block->Encoding;
    RWriteLocker lock(&block->Lock);
    block->Children.push_back(child);
    return child;
}

// Runs the row's injection query over start..end of the parsed block and collects content captures
// per syntax id. It then hands each child its new included ranges, queuing the children whose
// ranges changed or that are dirty.
void RSyntaxParseState::UpdateInjections(RSyntaxBlock *block, Rint64 start, Rint64 end)
{
    RSyntax *row = block->Syntax;
    // Only a row whose Load returns 0 is queried.
    if (!row || row->Load() != 0)
        return;
    const Rint64 bs = block->Start.load();
    std::map<int, std::vector<TSRange>> found;
    {
        RReadLocker rowLock(row->GetLock());
        RSyntaxQuery *q = row->GetQuery(RSyntax::Injection);
        if (!q || !q->Query)
            return;
        RReadLocker blockLock(&block->Lock);
        if (!block->Tree)
            return;
        TSQueryCursor *cursor = ts_query_cursor_new();
        // The query range starts one byte early, so a node ending right at start is seen, and its
        // offsets are relative to the block. A block at 1000 with the stretch 1500..1800 queries
        // 499..800.
        const Rint64 a = std::max<Rint64>(start - 1 - bs, 0);
        const Rint64 b = std::max<Rint64>(end - bs, a);
        ts_query_cursor_set_byte_range(cursor, uint32_t(a), uint32_t(b));
        auto run = [&](TSNode root, bool rooted) {
            ts_query_cursor_exec(cursor, q->Query, root);
            TSQueryMatch match;
            while (ts_query_cursor_next_match(cursor, &match)) {
                // From a root passed as rooted, only matches that capture that root itself are
                // kept.
                if (rooted && !syntaxwide::CapturesNode(match, root))
                    continue;
                const int id = q->GetInjectionSyntaxId(match.pattern_index);
                // Patterns without a positive syntax id are skipped.
                if (id <= 0)
                    continue;
                for (uint16_t c = 0; c < match.capture_count; ++c) {
                    if (q->GetCaptureStyle(int(match.captures[c].index)) !=
                        SyntaxStyleInjectionContent)
                        continue;
                    const TSNode n = match.captures[c].node;
                    TSRange r;
                    r.start_point = r.end_point = TSPoint{0, 0};
                    r.start_byte = ts_node_start_byte(n);
                    r.end_byte = ts_node_end_byte(n);
                    // Empty captures are not kept.
                    if (r.end_byte > r.start_byte)
                        found[id].push_back(r);
                }
            }
            return true;
        };
        syntaxwide::ForQueryRoots(cursor, ts_tree_root_node(block->Tree), uint32_t(a), uint32_t(b),
                                  syntaxwide::WideSplit::BrokenRootedFirst, run);
        ts_query_cursor_delete(cursor);
    }
    // lo..hi is the stretch relative to the block; it picks which found ranges and old ranges take
    // part.
    const uint32_t lo = uint32_t(std::max<Rint64>(start - bs, 0));
    const uint32_t hi = uint32_t(std::max<Rint64>(end - bs, 0));
    // Every syntax found gets a child before the children are walked.
    for (auto &entry : found)
        GetOrCreateInjectionBlock(block, entry.first);
    std::vector<RSyntaxBlock *> children;
    {
        RReadLocker lock(&block->Lock);
        children = block->Children;
    }
    for (RSyntaxBlock *child : children) {
        if (!child->Parser || !ts_parser_language(child->Parser))
            continue;
        RListTSRange ranges;
        // The page's thread edits the child's ranges and tree under its lock.
        std::vector<TSRange> old;
        bool dirty = false;
        {
            RReadLocker lock(&child->Lock);
            uint32_t count = 0;
            const TSRange *previous = ts_parser_included_ranges(child->Parser, &count);
            // The whole-text default range, or a child without a tree, leaves no old ranges to
            // merge with.
            const bool whole =
                count == 1 && previous[0].start_byte == 0 && previous[0].end_byte == UINT32_MAX;
            if (!whole && child->Tree)
                old.assign(previous, previous + count);
            // A child with no tree yet counts as dirty, so it gets parsed.
            dirty = child->Dirty || !child->Tree;
        }
        auto byStart = [](const TSRange &x, const TSRange &y) { return x.start_byte < y.start_byte; };
        // What the query found in the stretch takes the place of the old
        // ranges that touch it, one ending right at its start included.
        auto it = found.find(child->InjectedSyntaxId);
        if (it != found.end()) {
            std::vector<TSRange> &own = it->second;
            std::sort(own.begin(), own.end(), byStart);
            // Only found ranges that reach the stretch are taken.
            for (const TSRange &r : own)
                if (r.end_byte >= lo && r.start_byte < hi)
                    ranges.Append(r);
        }
        std::sort(old.begin(), old.end(), byStart);
        ranges.MergeWithOld(old.data(), int(old.size()), lo, hi);
        // The parser takes only ranges in order that do not overlap.
        std::vector<TSRange> clean;
        // A range starting before the previously kept one ends is dropped.
        for (int i = 0; i < ranges.GetCount(); ++i) {
            const TSRange &r = ranges.Items[i];
            if (clean.empty() || clean.back().end_byte <= r.start_byte)
                clean.push_back(r);
        }
        // With no ranges left, a child that had none has its tree dropped, and one that had some
        // keeps its old ones.
        if (clean.empty()) {
            if (old.empty()) {
                RSyntaxMemoryScope scope(child->MemoryCounter());
                RWriteLocker lock(&child->Lock);
                if (child->Tree)
                    ts_tree_delete(child->Tree);
                child->Tree = nullptr;
                continue;
            }
            clean = old;
        }
        // Ranges are set and the child marked dirty only when the start and end bytes differ from
        // the old ones, or when the child was already dirty.
        if (clean.size() != old.size() ||
            !std::equal(clean.begin(), clean.end(), old.begin(),
                        [](const TSRange &x, const TSRange &y) {
                            return x.start_byte == y.start_byte && x.end_byte == y.end_byte;
                        }) ||
            dirty) {
            RSyntaxMemoryScope scope(child->MemoryCounter());
            RWriteLocker lock(&child->Lock);
            ts_parser_set_included_ranges(child->Parser, clean.data(), uint32_t(clean.size()));
            ++child->Version;
            child->Dirty = 1;
            dirty = true;
        }
        if (dirty)
            RThreadParse::GetOrCreate()->AddJob(child);
    }
}

// Refreshes each block's row, recursing into children: a top-level block takes the page's Syntax,
// and a child takes the row of its id.
void RSyntaxParseState::UpdateBlockSyntaxes()
{
    std::lock_guard<std::recursive_mutex> guard(BlocksMutex);
    std::function<void(RSyntaxBlock *)> walk = [&](RSyntaxBlock *b) {
        b->Syntax = b->InjectedSyntaxId ? SyntaxRowById(b->InjectedSyntaxId) : Syntax.load();
        for (RSyntaxBlock *c : b->Children)
            walk(c);
    };
    for (RSyntaxBlock *b : Blocks)
        walk(b);
}

// The list is swapped out under the lock, so the parent's list is already empty while each child
// is deleted.
void RSyntaxParseState::DeleteChildren(RSyntaxBlock *block)
{
    std::vector<RSyntaxBlock *> children;
    {
        RWriteLocker lock(&block->Lock);
        children.swap(block->Children);
    }
    for (RSyntaxBlock *c : children)
        DeleteBlock(c, false);
}

// The job is withdrawn first. Children go before the parent because their memory counts on the
// parent's counter, and only top-level blocks are in the cache.
void RSyntaxParseState::DeleteBlock(RSyntaxBlock *block, bool removeFromList)
{
    if (RThreadParse *thread = RThreadParse::Get())
        thread->RemoveJob(block);
    DeleteChildren(block);
    if (block->InjectedSyntaxId == 0)
        RSyntaxBlockCache::Get()->Remove(block);
    {
        RSyntaxMemoryScope scope(block->MemoryCounter());
        RWriteLocker lock(&block->Lock);
        if (block->Tree)
            ts_tree_delete(block->Tree);
        block->Tree = nullptr;
    }
    // Children are not in Blocks, so DeleteChildren passes false.
    if (removeFromList) {
        std::lock_guard<std::recursive_mutex> guard(BlocksMutex);
        auto it = std::find(Blocks.begin(), Blocks.end(), block);
        if (it != Blocks.end())
            Blocks.erase(it);
    }
    // The destructor frees the parser and books any memory still counted on a top-level block as
    // residue.
    delete block;
}

void RSyntaxParseState::DeleteBlockAt(int index, bool removeFromList)
{
    if (RSyntaxBlock *b = GetBlockAt(index))
        DeleteBlock(b, removeFromList);
}

void RSyntaxParseState::Clear()
{
    std::lock_guard<std::recursive_mutex> guard(BlocksMutex);
    // Deleting from the back means no element shifts.
    while (!Blocks.empty())
        DeleteBlock(Blocks.back(), true);
}

// ---------------------------------------------------------------- cache

std::atomic<Rint64> RSyntaxBlockCache::BlockBytes{3000000};

RSyntaxBlockCache::RSyntaxBlockCache() = default;
RSyntaxBlockCache::~RSyntaxBlockCache() = default;

// One cache serves every page.
RSyntaxBlockCache *RSyntaxBlockCache::Get()
{
    static RSyntaxBlockCache cache;
    return &cache;
}

// A block is in the ring when its Next is set or it is the Head.
bool RSyntaxBlockCache::Contains(const RSyntaxBlock *block) const
{
    std::lock_guard<std::recursive_mutex> guard(Mutex);
    return block->Next != nullptr || Head == block;
}

// Moves the block to the head of the ring, the newest end; Head->Prev is the oldest block.
void RSyntaxBlockCache::Touch(RSyntaxBlock *block)
{
    std::lock_guard<std::recursive_mutex> guard(Mutex);
    if (Head == block)
        return;
    // A block already in the ring is unlinked and relinked at the head, with no trim.
    if (block->Next) {
        block->Prev->Next = block->Next;
        block->Next->Prev = block->Prev;
    } else {
        // Trimmed before it joins, so the new block is never its own victim.
        Trim();
    }
    // A lone block links to itself in both directions.
    if (!Head) {
        block->Next = block->Prev = block;
    } else {
        block->Next = Head;
        block->Prev = Head->Prev;
        Head->Prev->Next = block;
        Head->Prev = block;
    }
    Head = block;
    Measure();
}

void RSyntaxBlockCache::Remove(RSyntaxBlock *block)
{
    std::lock_guard<std::recursive_mutex> guard(Mutex);
    if (!block->Next)
        return;
    if (Head == block)
        Head = block->Next == block ? nullptr : block->Next;
    block->Prev->Next = block->Next;
    block->Next->Prev = block->Prev;
    block->Next = block->Prev = nullptr;
    Measure();
}

// Sums text length and counted memory over the ring and reports whether either is over its limit.
bool RSyntaxBlockCache::Measure()
{
    std::lock_guard<std::recursive_mutex> guard(Mutex);
    Rint64 bytes = 0;
    Rint64 memory = 0;
    if (RSyntaxBlock *b = Head) {
        do {
            bytes += b->Length.load(std::memory_order_relaxed);
            memory += b->Memory.load(std::memory_order_relaxed);
            b = b->Next;
        } while (b != Head);
    }
    Total = bytes;
    MemoryTotal = memory;
    return bytes > Limit.load() || memory > MemoryLimit.load();
}

// Walks from the oldest block toward the head, deleting while Measure still reports the cache as
// over. Head and keep are never deleted, so a cache that is over its limit with one block stays
// over.
void RSyntaxBlockCache::Trim(RSyntaxBlock *keep)
{
    std::lock_guard<std::recursive_mutex> guard(Mutex);
    if (!Head)
        return;
    RSyntaxBlock *victim = Head->Prev;
    while (Measure() && victim && victim != Head) {
        // The previous block is taken before victim can be freed.
        RSyntaxBlock *before = victim->Prev;
        RSyntaxParseState *owner = victim->Owner;
        // Never wait for a page here: a page busy with its blocks keeps
        // them this round, and the next older block goes instead.
        if (victim != keep && owner && owner->BlocksMutex.try_lock()) {
            owner->DeleteBlock(victim, true);
            owner->BlocksMutex.unlock();
        }
        victim = before;
    }
}

void RSyntaxBlockCache::TrimAfterParse(RSyntaxBlock *parsed)
{
    // A thread holding the cache may be deleting a block and waiting for the
    // parse thread's current job, which is this one.
    std::unique_lock<std::recursive_mutex> guard(Mutex, std::try_to_lock);
    // A parsed block deleted in the meantime is out of the ring, and nothing is trimmed.
    if (!guard.owns_lock() || !Contains(parsed))
        return;
    Trim(parsed);
}

// The budget in bytes: a percent of physical memory in mode 1, otherwise megabytes. Mode 1 with 25
// percent of 16 GiB gives 4 GiB.
Rint64 RSyntaxBlockCache::ComputeBudget(int mode, Rint64 megabytes, Rint64 percent,
                                        Rint64 physicalMemory)
{
    return mode == 1 ? physicalMemory * percent / 100 : megabytes * 1048576;
}

// The text-length limit is a tenth of the budget, but at least three blocks' worth. A 2000 MB
// budget gives 209,715,200, while blockSize 100 raises it to 314,572,800.
Rint64 RSyntaxBlockCache::ComputeLimit(int mode, Rint64 megabytes, Rint64 percent, Rint64 blockSize,
                                       Rint64 physicalMemory)
{
    return std::max(ComputeBudget(mode, megabytes, percent, physicalMemory) / 10,
                    blockSize * 3 * 1048576);
}

// Clamps the block size to 1..1000 and the percent to 1..100, sets block bytes in millions, the
// length limit and the memory budget, then trims to the new limits.
void RSyntaxBlockCache::UpdateLimit()
{
    if (!gConfig)
        return;
    const Rint64 blockSize = std::clamp(gConfig->TreesitterBlockSize, 1, 1000);
    BlockBytes = blockSize * 1000000;
    const int mode = gConfig->TreesitterMemoryMode;
    const Rint64 megabytes = gConfig->TreesitterMemoryLimit;
    const Rint64 percent = std::clamp(gConfig->TreesitterMemoryPercent, 1, 100);
    const Rint64 physical = GetPhysicalMemorySize();
    Limit = ComputeLimit(mode, megabytes, percent, blockSize, physical);
    MemoryLimit = ComputeBudget(mode, megabytes, percent, physical);
    Trim();
}
