// The tree-sitter engine: an incremental re-parse against a full parse, the
// colouring of a screen against a bare query cursor, a screen far into a
// huge sparse document against one at the start of a small one, the memory
// of far paints against the cache's limit, and the document input against
// memcpy.
#include "base/threads/RReadWriteLock.h"
#include "config/records/RSyntax.h"
#include "document/RFile.h"
#include "document/RSwapFile.h"
#include "syntax/RSyntaxParseState.h"
#include "syntax/RSyntaxQuery.h"
#include "syntax/RTheme.h"

#include "Bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <base/streams/RColor.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

QString BenchGrammar(const char *name)
{
    // The bench has no application object: its folder from the link.
    const QString dir = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    return QFileInfo(dir).absolutePath() +
           QStringLiteral("/../bin/Data/tree-sitter/libtree-sitter-") + QLatin1String(name) +
           QStringLiteral(".so");
}

std::unique_ptr<RSyntax> CppRow(QTemporaryDir &dir)
{
    const QString library = BenchGrammar("cpp");
    if (!QFileInfo::exists(library))
        return nullptr;
    QFile f(dir.filePath(QStringLiteral("cpp.syntaxorvo")));
    f.open(QIODevice::WriteOnly);
    f.write("(comment) @comment\n[(string_literal) (char_literal)] @string\n"
            "(number_literal) @number\n[(primitive_type) (type_identifier)] @type\n"
            "(field_identifier) @field\n(call_expression function: (identifier) @function)\n"
            "[\"if\" \"else\" \"return\" \"for\" \"while\" \"struct\"] @keyword\n");
    f.close();
    auto row = std::make_unique<RSyntax>();
    row->Id = 1;
    row->MenuText = QStringLiteral("C++");
    row->LibraryFile = library;
    row->SyntaxFile = f.fileName();
    if (row->Load() != 0)
        return nullptr;
    return row;
}

QByteArray CppText(Rint64 bytes)
{
    QByteArray out;
    int i = 0;
    while (out.size() < bytes) {
        out += "struct S" + QByteArray::number(i) + " { int a; char *s; };\n"
               "int f" + QByteArray::number(i) + "(struct S *p, int n) {\n"
               "    // sum the values\n"
               "    for (int k = 0; k < n; ++k) { if (p->a > k) return g(p->s, \"x\", 42); }\n"
               "    return 0;\n}\n";
        ++i;
    }
    out.truncate(int(bytes));
    return out;
}

std::unique_ptr<RFile> MemoryDoc(const QByteArray &bytes)
{
    std::unique_ptr<RFile> f(NewFileObject(RFile::KindDocument, 0));
    f->InsertBytes(0, bytes.size(), bytes.constData(), -1, RFile::UndoNone);
    return f;
}

void WaitIdle()
{
    RThreadParse *t = RThreadParse::GetOrCreate();
    while (t->GetQueueCount() > 0 || t->isRunning())
        QThread::msleep(1);
}

int SyntaxReparseBench()
{
    QTemporaryDir dir;
    auto row = CppRow(dir);
    if (!row) {
        std::fprintf(stderr, "syntax_reparse: the cpp grammar was not built\n");
        return 0;
    }
    RSyntaxBlockCache::BlockBytes = 1000000;
    auto doc = MemoryDoc(CppText(1000000));
    RSyntaxParseState state;
    state.SetSyntax(row.get());
    state.SetDocument(doc.get());
    state.GetBlock(0, 10);
    WaitIdle();
    RSyntaxBlock *block = state.GetBlockAt(0);
    // Full parse of the block, then a re-parse of a one-byte insert.
    const double full = orvobench::Time([&] {
        TSTree *t = block->ParseTree(nullptr);
        ts_tree_delete(t);
    });
    const Rint64 at = 500000;
    const double reparse = orvobench::Time([&] {
        doc->InsertBytes(at, 1, " ", -1, RFile::UndoNone);
        state.OnEdit(RChangeKind::Insert, at, 1);
        WaitIdle();
        doc->DeleteBytes(at, 1, RFile::UndoNone);
        state.OnEdit(RChangeKind::Delete, at, 1);
        WaitIdle();
    }) / 2;
    orvobench::Report("syntax_reparse", reparse * 1e3, full * 1e3, "ms");
    return 0;
}

int SyntaxColourBench()
{
    QTemporaryDir dir;
    auto row = CppRow(dir);
    if (!row)
        return 0;
    RTheme::Current().Build(QStringLiteral("Starry Sky"), 1, 0);
    row->MarkNeedsLoad();
    row->Load();
    const QByteArray text = CppText(200000);
    auto doc = MemoryDoc(text);
    RSyntaxParseState state;
    state.SetSyntax(row.get());
    state.SetDocument(doc.get());
    state.GetBlock(0, 10);
    WaitIdle();
    // A 60-line screen in the middle.
    int start = text.indexOf('\n', 100000) + 1;
    int end = start;
    for (int i = 0; i < 60; ++i)
        end = text.indexOf('\n', end) + 1;
    const int n = end - start;
    std::vector<RColor> colours(static_cast<size_t>(n));
    const auto *bytes = reinterpret_cast<const uint8_t *>(text.constData() + start);
    const int rounds = 2000;
    const double ours = orvobench::Time([&] {
        for (int r = 0; r < rounds; ++r) {
            std::memset(static_cast<void *>(colours.data()), 0xFF, colours.size() * sizeof(RColor));
            state.ColourRange(start, n, bytes, colours.data());
        }
    });
    RSyntaxBlock *block = state.GetBlockAt(0);
    RSyntaxQuery *q = row->GetQuery(RSyntax::Highlights);
    int64_t captured = 0;
    const double base = orvobench::Time([&] {
        for (int r = 0; r < rounds; ++r) {
            TSQueryCursor *cursor = ts_query_cursor_new();
            ts_query_cursor_set_byte_range(cursor, uint32_t(start), uint32_t(end));
            ts_query_cursor_exec(cursor, q->Query, ts_tree_root_node(block->Tree));
            TSQueryMatch match;
            uint32_t index = 0;
            while (ts_query_cursor_next_capture(cursor, &match, &index))
                captured += ts_node_start_byte(match.captures[index].node);
            ts_query_cursor_delete(cursor);
        }
    });
    orvobench::Keep(captured);
    orvobench::Report("syntax_colour", ours / rounds * 1e6, base / rounds * 1e6, "us");
    return 0;
}

long ResidentMiB()
{
    FILE *f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE) / 1048576;
}

// A 10 GiB sparse file with code around each of the given offsets.
std::unique_ptr<RFile> SparseCodeFile(QTemporaryDir &dir, const std::vector<Rint64> &places)
{
    const QString path = dir.filePath(QStringLiteral("huge.cpp"));
    const QByteArray code = CppText(2000000);
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_RDWR, 0600);
    bool ok = fd >= 0 && ::ftruncate(fd, Rint64(10) << 30) == 0;
    for (Rint64 at : places)
        ok = ok && ::pwrite(fd, code.constData(), size_t(code.size()), at - 1000000) == code.size();
    if (fd >= 0)
        ::close(fd);
    std::unique_ptr<RFile> huge(NewFileObject(RFile::KindDocument, 0));
    if (!ok || huge->Open(path, true) != 0) {
        std::fprintf(stderr, "syntax_far_paint: cannot make the sparse file\n");
        return nullptr;
    }
    return huge;
}

// Colours a 4000-byte screen at `at` once the parse is done.
void PaintScreen(RSyntaxParseState &state, RFile *doc, Rint64 at, int rounds)
{
    std::vector<RColor> colours(4000);
    std::vector<uint8_t> bytes(4000);
    doc->ReadBytes(at, 4000, bytes.data());
    state.ColourRange(at, 4000, bytes.data(), colours.data());
    WaitIdle();
    for (int i = 0; i < rounds; ++i)
        state.ColourRange(at, 4000, bytes.data(), colours.data());
}

int SyntaxFarPaintBench()
{
    QTemporaryDir dir;
    auto row = CppRow(dir);
    if (!row)
        return 0;
    RSyntaxBlockCache::BlockBytes = 1000000;
    RSyntaxBlockCache::Get()->Limit = 3 * 1048576;
    const Rint64 middle = Rint64(5) << 30;
    auto huge = SparseCodeFile(dir, {middle});
    if (!huge)
        return 0;
    auto small = MemoryDoc(CppText(1048576));
    auto screen = [&](RFile *doc, Rint64 at) {
        RSyntaxParseState state;
        state.SetSyntax(row.get());
        state.SetDocument(doc);
        PaintScreen(state, doc, at, 200);
    };
    // One unmeasured screen of each side first: the first parse of a run
    // pays for the parse thread, the grammar's pages and the heap's growth.
    // Then the best of five of each side, their order alternating, so a
    // burst of load from elsewhere does not land on one side only.
    screen(huge.get(), middle);
    screen(small.get(), 0);
    double far = 1e300;
    double near = 1e300;
    for (int round = 0; round < 5; ++round) {
        auto farOnce = [&] {
            far = std::min(far, orvobench::Time([&] { screen(huge.get(), middle); }, 1));
        };
        auto nearOnce = [&] {
            near = std::min(near, orvobench::Time([&] { screen(small.get(), 0); }, 1));
        };
        if (round % 2 == 0) {
            farOnce();
            nearOnce();
        } else {
            nearOnce();
            farOnce();
        }
    }
    orvobench::Report("syntax_far_paint", far * 1e3, near * 1e3, "ms");
    return 0;
}

// One page painted at six places far apart under a memory bound of about
// one and a half parsed blocks: the memory the process grows by stays
// within the bound and one block (the newest, which may take the ring past
// the bound until the next trim), both as the cache counts them.
int SyntaxFarPaintMemoryBench()
{
    QTemporaryDir dir;
    auto row = CppRow(dir);
    if (!row)
        return 0;
    RSyntaxBlockCache::BlockBytes = 1000000;
    RSyntaxBlockCache *cache = RSyntaxBlockCache::Get();
    // A 64 MiB budget: its tenth in window bytes, the whole in memory.
    cache->MemoryLimit = Rint64(64) << 20;
    cache->Limit = RSyntaxBlockCache::ComputeLimit(0, 64, 0, 1, 0);
    std::vector<Rint64> places;
    for (int i = 0; i < 6; ++i)
        places.push_back((Rint64(3) << 29) * (i + 1)); // 1.5 GiB apart
    auto huge = SparseCodeFile(dir, places);
    if (!huge)
        return 0;
    RSyntaxParseState state;
    state.SetSyntax(row.get());
    state.SetDocument(huge.get());
    const long before = ResidentMiB();
    long grown = 0;
    Rint64 biggest = 0;
    for (Rint64 at : places) {
        PaintScreen(state, huge.get(), at, 20);
        grown = std::max(grown, ResidentMiB() - before);
        std::lock_guard<std::recursive_mutex> guard(cache->Mutex);
        if (cache->Head)
            biggest = std::max<Rint64>(biggest, cache->Head->Memory.load());
    }
    const double budget = double(cache->MemoryLimit.load() + biggest) / 1048576;
    orvobench::Report("syntax_far_paint_memory", double(grown), budget, "MiB");
    int held = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(cache->Mutex);
        for (RSyntaxBlock *b = cache->Head; b && (held == 0 || b != cache->Head); b = b->Next)
            ++held;
    }
    std::fprintf(stderr, "syntax_far_paint_memory: %d blocks held, a block's tree %.1f MiB\n",
                 held, double(biggest) / 1048576);
    return 0;
}

// Reads a whole document through the parser's input callback; MB/s.
double InputThroughput(RFile *doc, Rint64 size, int64_t &sum)
{
    RSyntaxParseState state;
    state.SetDocument(doc);
    RSyntaxBlock block;
    block.Owner = &state;
    block.Start = 0;
    block.Length = size;
    const double seconds = orvobench::Time([&] {
        uint32_t at = 0;
        uint32_t n = 0;
        while (at < uint32_t(size)) {
            const char *p = ReadBlockInput(&block, at, TSPoint{0, 0}, &n);
            if (n == 0)
                break;
            sum += p[0];
            at += n;
        }
    });
    return double(size) / 1048576 / seconds;
}

int SyntaxInputBench()
{
    // The program's memory limit, as set at start-up: the document stays in
    // memory instead of the 10 MB default sending it to the swap file.
    RSwapFile::Get()->UpdateMemoryLimit();
    const QByteArray text = CppText(64 << 20);
    std::vector<char> out(size_t(text.size()));
    int64_t sum = 0;
    const double base = double(text.size()) / 1048576 / orvobench::Time([&] {
                            for (int at = 0; at < text.size(); at += 65536) {
                                const int n = std::min(65536, int(text.size()) - at);
                                std::memcpy(out.data() + at, text.constData() + at, size_t(n));
                                sum += out[size_t(at)];
                            }
                        });
    {
        auto doc = MemoryDoc(text);
        orvobench::Report("syntax_input", InputThroughput(doc.get(), text.size(), sum), base,
                          "MB/s");
    }
    // A file opened from disk, its bytes in the page cache: reads go to the
    // file itself.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.cpp"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return 1;
    f.close();
    std::unique_ptr<RFile> file(NewFileObject(RFile::KindDocument, 0));
    if (file->Open(path, true) != 0)
        return 1;
    orvobench::Report("syntax_input_file", InputThroughput(file.get(), text.size(), sum), base,
                      "MB/s");
    orvobench::Keep(sum);
    return 0;
}

} // namespace

ORVO_BENCH(SyntaxReparseBench);
ORVO_BENCH(SyntaxColourBench);
ORVO_BENCH(SyntaxFarPaintBench);
ORVO_BENCH(SyntaxFarPaintMemoryBench);
ORVO_BENCH(SyntaxInputBench);
