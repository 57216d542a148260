// The syntax tree of a page as text, for writers of syntax files.
#include "base/threads/RProgress.h"
#include "config/records/RSyntax.h"
#include "syntax/RSyntaxParseState.h"

#include <QFile>
#include "base/threads/RReadWriteLock.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

// The whole dump, child blocks included, runs under BlocksMutex, so the block list cannot change
// while it is written; with no blocks, -1 is returned and no file is created.
int RSyntaxParseState::DumpTree(const QString &path, Rint64 start, Rint64 length)
{
    std::lock_guard<std::recursive_mutex> guard(BlocksMutex);
    if (Blocks.empty())
        return -1;
    // The file is made afresh: an existing name (a planted link included)
    // is refused rather than written through.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // If fdopen fails, the descriptor is still ours and must be closed by hand; after fdopen
    // succeeds, fclose closes it.
    FILE *file = fdopen(fd, "w");
    if (!file) {
        ::close(fd);
        return -1;
    }
    // Only the first block is passed; DumpBlock walks down to the other blocks through each
    // block's Children.
    const int r = DumpBlock(Blocks.front(), file, start, length);
    fclose(file);
    return r;
}

int RSyntaxParseState::DumpBlock(RSyntaxBlock *block, FILE *file, Rint64 start, Rint64 length)
{
    RReadLocker lock(&block->Lock);
    if (!block->Tree)
        return -1;
    // An injected block gets a header with its syntax name and at most ten included ranges,
    // shifted to document offsets, with "..." if there are more.
    if (block->InjectedSyntaxId != 0) {
        RSyntax *row = block->Syntax;
        fprintf(file, "\n\nInjection %s:", row ? row->PlainName().toUtf8().constData() : "");
        uint32_t count = 0;
        const TSRange *ranges = block->Parser ? ts_parser_included_ranges(block->Parser, &count)
                                              : nullptr;
        for (uint32_t i = 0; i < count && i < 10; ++i)
            fprintf(file, "(%lld,%lld) ",
                    static_cast<long long>(block->Start.load() + ranges[i].start_byte),
                    static_cast<long long>(block->Start.load() + ranges[i].end_byte));
        if (count > 10)
            fprintf(file, "...");
        fprintf(file, "\n");
    }
    // A length of zero means everything to the end of the document; start 100 with length 50 gives
    // end 150.
    const Rint64 end = length == 0 ? DocumentSize() : start + length;
    // Offsets are document offsets: a block that starts further in is
    // shifted by its start, both for the range test and in the text.
    const Rint64 bs = block->Start.load();
    // Progress counts bytes of the requested span, advanced by how far each written node starts
    // beyond the previous one.
    RProgress *progress = RProgress::Begin(end - start);
    TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(block->Tree));
    int depth = 0;
    bool first = true;
    bool cancelled = false;
    Rint64 lastStart = start;
    // Which entered levels were written named nodes (they close with ")").
    std::vector<bool> open;
    for (;;) {
        const TSNode node = ts_tree_cursor_current_node(&cursor);
        const Rint64 s = bs + ts_node_start_byte(node);
        const Rint64 e = bs + ts_node_end_byte(node);
        bool entered = false;
        // A node is written only if it overlaps [start, end); with start 100 and end 150, a node
        // at [140, 200) is written. A node outside the span is not entered, so its children, which
        // lie inside it, are skipped with it.
        if (s < end && e > start) {
            if (!first)
                fputc('\n', file);
            first = false;
            for (int i = 0; i < depth; ++i)
                fputs("  ", file);
            if (const char *field = ts_tree_cursor_current_field_name(&cursor))
                fprintf(file, "%s: ", field);
            const char *type = ts_node_type(node);
            const bool named = ts_node_is_named(node);
            if (named)
                fprintf(file, "(%s", type);
            else if (std::strcmp(type, "\n") == 0)
                fputs("\"\\n\"", file);
            else if (std::strcmp(type, "\"") == 0)
                fputs("\"\\\"\"", file);
            else
                fprintf(file, "\"%s\"", type);
            fprintf(file, " [%lld %lld]", static_cast<long long>(s), static_cast<long long>(e));
            // A node can start before start or before the last written node, so the step is
            // clamped at zero.
            progress->Update(std::max<Rint64>(s - lastStart, 0));
            if (progress->CancelReason.load() != 0) {
                cancelled = true;
                if (named)
                    fputc(')', file);
                break;
            }
            lastStart = s;
            // A named node with children is closed by the loop below, when the cursor climbs back
            // out of it; a childless one closes here.
            if (ts_tree_cursor_goto_first_child(&cursor)) {
                open.push_back(named);
                ++depth;
                entered = true;
            } else if (named) {
                fputc(')', file);
            }
        }
        if (entered)
            continue;
        // Next sibling, or up, closing the written named levels left.
        bool left = false;
        // Each climb to a parent leaves one entered level, and its flag in open says whether a ")"
        // is due.
        while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
            if (!ts_tree_cursor_goto_parent(&cursor)) {
                left = true;
                break;
            }
            --depth;
            if (!open.empty()) {
                if (open.back())
                    fputc(')', file);
                open.pop_back();
            }
        }
        if (left)
            break;
    }
    ts_tree_cursor_delete(&cursor);
    if (!cancelled) {
        // The child list is copied and the block's read lock released before recursing, so each
        // child is dumped under only its own lock; their results are ignored.
        std::vector<RSyntaxBlock *> children = block->Children;
        lock.unlock();
        for (RSyntaxBlock *child : children)
            DumpBlock(child, file, start, length);
    }
    progress->End();
    return 0;
}
