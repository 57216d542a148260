// Parse blocks over documents: windows, edits against fresh parses, the
// block cache, document input and the guard of the runtime's deep stacks.
#include "SyntaxTestUtil.h"

#include "syntax/RSyntaxHighlighter.h"
#include "syntax/RSyntaxMemory.h"

#include <QRandomGenerator>
#include <thread>

using namespace syntaxtest;

namespace {

// Saves the process-wide block size and the shared cache's byte and memory limits, then restores
// all three on destruction, so a test that shrinks them does not carry the change into the next
// test. The member initializers run before the constructor body, so `saved` holds the old block
// size, not the new one.
struct BlockSizeScope
{
    Rint64 saved = RSyntaxBlockCache::BlockBytes.load();
    Rint64 savedLimit = RSyntaxBlockCache::Get()->Limit.load();
    Rint64 savedMemoryLimit = RSyntaxBlockCache::Get()->MemoryLimit.load();
    explicit BlockSizeScope(Rint64 bytes) { RSyntaxBlockCache::BlockBytes = bytes; }
    ~BlockSizeScope()
    {
        RSyntaxBlockCache::BlockBytes = saved;
        RSyntaxBlockCache::Get()->Limit = savedLimit;
        RSyntaxBlockCache::Get()->MemoryLimit = savedMemoryLimit;
    }
};

struct Page
{
    std::unique_ptr<RFile> doc;
    RecordingLink link;
    RSyntaxParseState state;
    // Ties one document to its own parse state. The state is handed its syntax row, document,
    // recording link and encoding before any test asks it for a block.
    Page(RSyntax *row, const QByteArray &bytes, int encoding = 0) : doc(MakeDoc(bytes))
    {
        state.SetSyntax(row);
        state.SetDocument(doc.get());
        state.SetPage(&link);
        state.SetEncoding(encoding);
    }
    // Clear runs in the destructor body, before any member is destroyed. The state therefore drops
    // its blocks while `link` and `doc` still exist, even though `state` is destroyed first.
    ~Page() { state.Clear(); }
};

// Writes a one-line query that captures numbers, then registers the JSON grammar under row number
// 22. The window test looks for that "(number)" node in the parsed tree.
RSyntax *JsonRow(SyntaxEnv &env, orvotest::TempDir &dir)
{
    orvotest::WriteBytes(dir.file("json.syntaxorvo"), "(number) @number\n");
    return env.AddRow(22, QStringLiteral("&JSON"), GrammarLibrary("json"),
                      dir.file("json.syntaxorvo"));
}

} // namespace

// With 1,000,000-byte blocks, a 5003-byte document fits in one block that starts at 0 and is cut
// to the document's length. Any request inside it therefore returns block 0 and adds no second
// block.
TEST(SyntaxBlocks, WindowsAroundRequests)
{
    SKIP_WITHOUT_GRAMMAR("json");
    SyntaxEnv env;
    orvotest::TempDir dir;
    RSyntax *row = JsonRow(env, dir);
    BlockSizeScope size(1000000);
    // A byte limit of a hundred blocks leaves room for the two blocks built below, so neither is
    // evicted during the checks.
    RSyntaxBlockCache::Get()->Limit = 100000000;
    {
        // A small document: one block from 0, reused anywhere inside.
        Page small(row, QByteArray(5000, ' ') + "[1]");
        EXPECT_EQ(small.state.GetBlock(10, 5), 0);
        EXPECT_EQ(small.state.GetBlock(4990, 10), 0);
        EXPECT_EQ(small.state.GetBlockCount(), 1);
        EXPECT_EQ(small.state.GetBlockAt(0)->Start.load(), 0);
        EXPECT_EQ(small.state.GetBlockAt(0)->Length.load(), 5003);
        ASSERT_TRUE(WaitParsed(small.state));
        EXPECT_NE(TreeString(small.state.GetBlockAt(0)).find("(number)"), std::string::npos);
    }
    {
        // In the middle: a block centred on the request; 10 KiB inside its end
        // makes a second, overlapping one.
        Page big(row, QByteArray(5000000, ' '));
        // The request [2,500,000, 2,500,100) has its centre at 2,500,050. The block starts half a
        // block earlier, at 2,000,050, and ends at 3,000,050.
        EXPECT_EQ(big.state.GetBlock(2500000, 100), 0);
        RSyntaxBlock *b = big.state.GetBlockAt(0);
        EXPECT_EQ(b->Start.load(), 2500050 - 500000);
        EXPECT_EQ(b->Length.load(), 1000000);
        const Rint64 near = b->Start.load() + b->Length.load() - 10240;
        // near = 3,000,050 − 10,240 = 2,989,810. This is close enough to the first block's end
        // that a new block is opened there, and it starts before 3,000,050.
        EXPECT_EQ(big.state.GetBlock(near, 10), 1);
        EXPECT_EQ(big.state.GetBlockCount(), 2);
        EXPECT_LT(big.state.GetBlockAt(1)->Start.load(),
                  b->Start.load() + b->Length.load()); // overlapping

        // Inserting before a block moves it without editing its tree; inside,
        // it grows and is edited.
        ASSERT_TRUE(WaitParsed(big.state));
        RSyntaxBlock *second = big.state.GetBlockAt(1);
        const Rint64 s2 = second->Start.load();
        const int v2 = second->Version;
        // Each edit is applied to the document first and then reported through OnEdit with the
        // same offset and length. Offset 100 lies before both blocks, so the second block only
        // shifts by 7 and its tree version stays.
        big.doc->InsertBytes(100, 7, "       ", -1, RFile::UndoNone);
        big.state.OnEdit(RChangeKind::Insert, 100, 7);
        EXPECT_EQ(second->Start.load(), s2 + 7);
        EXPECT_EQ(second->Version, v2);
        const Rint64 l1 = b->Length.load();
        // This insert falls inside the first block, so its length grows by 3 and it is marked
        // dirty for reparsing.
        big.doc->InsertBytes(b->Start.load() + 10, 3, "   ", -1, RFile::UndoNone);
        big.state.OnEdit(RChangeKind::Insert, b->Start.load() + 10, 3);
        EXPECT_EQ(b->Length.load(), l1 + 3);
        EXPECT_EQ(b->Dirty, 1);

        // A delete covering the second block's start removes it even though
        // it reaches past; the first block only shrinks.
        const Rint64 from = second->Start.load() - 5;
        // Deleting [start − 5, start + 5) covers the second block's start, which removes that
        // block. The range lies inside the first block, so the first block loses all 10 bytes.
        big.doc->DeleteBytes(from, 10, RFile::UndoNone);
        big.state.OnEdit(RChangeKind::Delete, from, 10);
        EXPECT_EQ(big.state.GetBlockCount(), 1);
        EXPECT_EQ(b->Length.load(), l1 + 3 - 10);

        // An overwrite past the block's end edits nothing.
        const int v1 = b->Version;
        // An overwrite does not change sizes. Beginning 5 bytes past the block's end, it leaves
        // the block's version untouched.
        big.state.OnEdit(RChangeKind::Overwrite, b->Start.load() + b->Length.load() + 5, 2);
        EXPECT_EQ(b->Version, v1);
        ASSERT_TRUE(WaitParsed(big.state));
    }
}

TEST(SyntaxBlocks, CacheLimitFromTheSettings)
{
    // In the next three expected values, a tenth is taken of the first two results. The third
    // expects a floor of 4 × 3 MiB, not a tenth of 1 MiB.
    const Rint64 gib = Rint64(1) << 30;
    // Half of 32 GiB, a tenth of it: 1.6 GiB, far above three blocks.
    EXPECT_EQ(RSyntaxBlockCache::ComputeLimit(1, 0, 50, 3, 32 * gib), 16 * gib / 10);
    EXPECT_EQ(RSyntaxBlockCache::ComputeLimit(0, 100, 50, 3, 32 * gib), 100 * 1048576 / 10);
    EXPECT_EQ(RSyntaxBlockCache::ComputeLimit(0, 1, 50, 4, 32 * gib), 4 * 3 * 1048576);
    // The trees' memory is bounded by the budget itself.
    EXPECT_EQ(RSyntaxBlockCache::ComputeBudget(1, 0, 50, 32 * gib), 16 * gib);
    // The budget is the same figure as the limit before the tenth is taken: 16 GiB against 1.6
    // GiB, and 100 MiB against 10 MiB.
    EXPECT_EQ(RSyntaxBlockCache::ComputeBudget(0, 100, 50, 32 * gib), 100 * 1048576);
}

namespace {

// The blocks the cache's ring holds.
int RingCount(RSyntaxBlockCache *cache)
{
    // Walks the circular list from Head along Next until it returns to Head; a null Head means an
    // empty ring. The mutex is recursive, so callers that already hold it can count.
    std::lock_guard<std::recursive_mutex> guard(cache->Mutex);
    if (!cache->Head)
        return 0;
    int n = 1;
    for (RSyntaxBlock *b = cache->Head->Next; b != cache->Head; b = b->Next)
        ++n;
    return n;
}

// Over either bound at most by Head: every other block could be evicted.
void ExpectWithinLimitButHead(RSyntaxBlockCache *cache)
{
    // Measure refreshes both totals before they are read. Head's share is subtracted because the
    // block just requested cannot be evicted. Example: with a 375,000-byte limit and 150,000-byte
    // blocks, three blocks total 450,000, which passes because 450,000 − 150,000 ≤ 375,000.
    std::lock_guard<std::recursive_mutex> guard(cache->Mutex);
    cache->Measure();
    const Rint64 headBytes = cache->Head ? cache->Head->Length.load() : 0;
    const Rint64 headMemory = cache->Head ? cache->Head->Memory.load() : 0;
    EXPECT_LE(cache->Total.load() - headBytes, cache->Limit.load())
        << RingCount(cache) << " blocks";
    EXPECT_LE(cache->MemoryTotal.load() - headMemory, cache->MemoryLimit.load())
        << RingCount(cache) << " blocks";
}

Rint64 MeasuredMemory(RSyntaxBlockCache *cache)
{
    std::lock_guard<std::recursive_mutex> guard(cache->Mutex);
    cache->Measure();
    return cache->MemoryTotal.load();
}

// Repeats numbered JSON lines until the text reaches at least `bytes`, then truncates it to
// exactly that size. The last line may be cut in the middle of a token.
QByteArray JsonText(int bytes)
{
    QByteArray out;
    for (int i = 0; out.size() < bytes; ++i)
        out += "[" + QByteArray::number(i) + ", {\"k\": [true, null, 2.5]}],\n";
    out.truncate(bytes);
    return out;
}

} // namespace

TEST(SyntaxBlocks, CacheEvictsTheOldestOfAllPagesButNeverHead)
{
    SKIP_WITHOUT_GRAMMAR("json");
    SyntaxEnv env;
    orvotest::TempDir dir;
    RSyntax *row = JsonRow(env, dir);
    BlockSizeScope size(150000);
    RSyntaxBlockCache *cache = RSyntaxBlockCache::Get();
    std::vector<std::unique_ptr<Page>> pages;
    for (int i = 0; i < 3; ++i)
        pages.push_back(std::make_unique<Page>(row, JsonText(1000000)));
    // Both limits are set far out of reach while the first block is parsed, so `one` measures a
    // block that no eviction has touched.
    cache->Limit = cache->MemoryLimit = Rint64(1) << 40;
    pages[0]->state.GetBlock(500000, 100);
    ASSERT_TRUE(WaitParsed(pages[0]->state));
    // This single block's tree memory sets the memory bound below, one × 5/2, to match the byte
    // bound of 150,000 × 5/2 = 375,000.
    const Rint64 one = pages[0]->state.GetBlockAt(0)->Memory.load();
    EXPECT_GT(one, 150000) << "a parsed block's tree takes more than its text";
    // Each bound alone: about two and a half blocks of text, then of memory.
    struct Bound
    {
        Rint64 bytes;
        Rint64 memory;
    };
    for (const Bound bound :
         {Bound{150000 * 5 / 2, Rint64(1) << 40}, Bound{Rint64(1) << 40, one * 5 / 2}}) {
        SCOPED_TRACE(bound.bytes);
        cache->Limit = bound.bytes;
        cache->MemoryLimit = bound.memory;
        // A fixed seed makes the 40 requests, spread over three pages and random offsets, the same
        // on every run.
        QRandomGenerator rng(7);
        for (int step = 0; step < 40; ++step) {
            Page &p = *pages[rng.bounded(3)];
            const Rint64 at = rng.bounded(990000);
            const int index = p.state.GetBlock(at, 100);
            ASSERT_GE(index, 0);
            RSyntaxBlock *b = p.state.GetBlockAt(index);
            EXPECT_EQ(cache->Head, b);
            ASSERT_TRUE(WaitParsed(p.state, 60000));
            ExpectWithinLimitButHead(cache);
            // The ring holds every page's blocks and nothing else.
            Rint64 bytes = 0;
            // Each page's blocks are summed separately. The count and both sums must equal the
            // ring's own, so every block sits in exactly one page and in the ring.
            Rint64 memory = 0;
            int count = 0;
            for (auto &q : pages)
                for (int k = 0; k < q->state.GetBlockCount(); ++k, ++count) {
                    bytes += q->state.GetBlockAt(k)->Length.load();
                    memory += q->state.GetBlockAt(k)->Memory.load();
                }
            EXPECT_EQ(count, RingCount(cache));
            cache->Measure();
            EXPECT_EQ(bytes, cache->Total.load());
            EXPECT_EQ(memory, cache->MemoryTotal.load());
        }
        // Under either bound, at most four blocks survive, however the requests were spread.
        EXPECT_LE(RingCount(cache), 4);
    }
}

TEST(SyntaxBlocks, FarPaintsStayWithinTheLimitAndKeepTheirColours)
{
    SKIP_WITHOUT_GRAMMAR("cpp");
    SyntaxEnv env;
    RSyntax *row =
        env.AddRow(1, QStringLiteral("&C/C++"), GrammarLibrary("cpp"), SyntaxSource("cpp"));
    ASSERT_EQ(row->Load(), 0);
    // The residue and the measured cache memory are read before the page exists, so the checks
    // after it is destroyed compare against these values.
    const Rint64 residueBefore = RSyntaxMemory::Residue();
    BlockSizeScope size(150000);
    RSyntaxBlockCache *cache = RSyntaxBlockCache::Get();
    const Rint64 memoryBefore = MeasuredMemory(cache);
    cache->Limit = cache->MemoryLimit = Rint64(1) << 40;
    // Each generated function has a comment, a loop, a number and a string, so a coloured window
    // holds many coloured bytes.
    QByteArray text;
    for (int i = 0; text.size() < 1200000; ++i)
        text += "int f" + QByteArray::number(i) +
                "(int n) { // twice\n    for (int k = 0; k < n; ++k) n += 42;\n"
                "    return g(n, \"x\");\n}\n";
    {
        Page page(row, text);
        const Rint64 n = 600;
        auto paint = [&](Rint64 at) {
            // Colours start as RColor(-1, -1), so a byte the highlighter skips keeps fore == −1.
            // The counts and comparisons below rely on that value.
            std::vector<RColor> colours(size_t(n), RColor(-1, -1));
            page.state.ColourRange(at, n, reinterpret_cast<const uint8_t *>(text.constData() + at),
                                   colours.data());
            return colours;
        };
        // The first paint may only trigger a parse. The paint taken after WaitParsed reflects the
        // finished tree.
        auto settled = [&](Rint64 at) {
            paint(at);
            EXPECT_TRUE(WaitParsed(page.state));
            return paint(at);
        };
        // The places are 400,000 bytes apart, more than two 150,000-byte blocks, so each paint
        // needs its own block.
        const std::vector<Rint64> places = {150000, 550000, 950000};
        std::vector<std::vector<RColor>> first;
        for (size_t k = 0; k < places.size(); ++k) {
            first.push_back(settled(places[k]));
            // After the first window, the memory limit becomes one and a half blocks. From then
            // on, each later far paint forces an older block out.
            if (k == 0)
                cache->MemoryLimit = page.state.GetBlockAt(0)->Memory.load() * 3 / 2;
            ExpectWithinLimitButHead(cache);
            EXPECT_LE(page.state.GetBlockCount(), 2);
            const auto &c = first.back();
            EXPECT_GT(
                std::count_if(c.begin(), c.end(), [](const RColor &x) { return x.fore != -1; }),
                n / 8);
        }
        // Evicted windows parse again on demand, to the same colours; a few
        // edits in between move nothing before them.
        for (int e = 0; e < 5; ++e) {
            const Rint64 at = places.back() + 2000 + e * 10;
            page.doc->InsertBytes(at, 3, "/**", -1, RFile::UndoNone);
            page.state.OnEdit(RChangeKind::Insert, at, 3);
            ASSERT_TRUE(WaitParsed(page.state));
            page.doc->DeleteBytes(at, 3, RFile::UndoNone);
            page.state.OnEdit(RChangeKind::Delete, at, 3);
            ASSERT_TRUE(WaitParsed(page.state));
        }
        for (size_t k = 0; k < places.size(); ++k) {
            const std::vector<RColor> again = settled(places[k]);
            for (Rint64 i = 0; i < n; ++i)
                ASSERT_EQ(again[size_t(i)].fore, first[k][size_t(i)].fore) << places[k] + i;
            ExpectWithinLimitButHead(cache);
        }
    }
    // Every counted byte was freed under the block it was counted for, and
    // the cache weighs no more than before the page.
    EXPECT_EQ(RSyntaxMemory::Residue(), residueBefore);
    // Measuring again after the page is gone must give the cache's memory from before the page was
    // created.
    EXPECT_EQ(MeasuredMemory(cache), memoryBefore);
}

TEST(SyntaxBlocks, RandomEditsMatchAFreshParse)
{
    SKIP_WITHOUT_GRAMMAR("cpp");
    SyntaxEnv env;
    orvotest::TempDir dir;
    orvotest::WriteBytes(dir.file("cpp.syntaxorvo"), "(comment) @comment\n");
    RSyntax *row =
        env.AddRow(1, QStringLiteral("&C/C++"), GrammarLibrary("cpp"), dir.file("cpp.syntaxorvo"));
    QByteArray text;
    for (int i = 0; i < 40; ++i)
        text += "int f" + QByteArray::number(i) + "(int a) { return a * " + QByteArray::number(i) +
                "; } // c\n";
    Page page(row, text);
    page.state.GetBlock(0, 10);
    ASSERT_TRUE(WaitParsed(page.state));
    QRandomGenerator rng(26);
    const char *pieces[] = {"{", "}", "(", ")", "int x;", " ", "\n", "/*", "*/", "\"", "f(1);"};
    for (int step = 0; step < 200; ++step) {
        // Small text of 40 short lines in a single block. After every random edit the
        // incrementally edited tree must print the same as a fresh parse of the current bytes.
        const Rint64 size = page.doc->Size();
        const int kind = rng.bounded(3);
        const Rint64 at = rng.bounded(int(size + 1));
        // A document under 20 bytes always takes an insert, so deletes cannot wear it down to
        // nothing.
        if (kind == 0 || size < 20) {
            const QByteArray piece = pieces[rng.bounded(int(std::size(pieces)))];
            page.doc->InsertBytes(at, piece.size(), piece.constData(), -1, RFile::UndoNone);
            page.state.OnEdit(RChangeKind::Insert, at, piece.size());
        } else if (kind == 1) {
            // Example: with size 500 and at = 495, a draw of 12 is cut to min(12, 5) = 5. With at
            // == size the length is 0 and the step is skipped.
            const Rint64 n = std::min<Rint64>(rng.bounded(12) + 1, size - at);
            if (n <= 0)
                continue;
            page.doc->DeleteBytes(at, n, RFile::UndoNone);
            page.state.OnEdit(RChangeKind::Delete, at, n);
        } else {
            // Near the end, the overwrite is cut to one byte, which writes only "(".
            const Rint64 n = std::min<Rint64>(2, size - at);
            if (n <= 0)
                continue;
            page.doc->OverwriteBytes(at, n, "()", -1, RFile::UndoNone);
            page.state.OnEdit(RChangeKind::Overwrite, at, n);
        }
        ASSERT_TRUE(WaitParsed(page.state));
        // The whole current document is read back to feed the reference parse.
        QByteArray now(int(page.doc->Size()), '\0');
        page.doc->ReadBytes(0, page.doc->Size(), now.data());
        ASSERT_EQ(page.state.GetBlockCount(), 1);
        ASSERT_EQ(TreeString(page.state.GetBlockAt(0)), FreshTree(row->GetLanguage(), now))
            << "step " << step;
    }
}

TEST(SyntaxBlocks, InputEncodings)
{
    SKIP_WITHOUT_GRAMMAR("json");
    SyntaxEnv env;
    orvotest::TempDir dir;
    RSyntax *row = JsonRow(env, dir);
    // UTF-16 big-endian: the parser reads swapped units, offsets stay those
    // of the document.
    const QString json = QStringLiteral("[1, 22]");
    // Each character is written high byte first, so "[1, 22]" becomes 14 bytes. Its second number,
    // at characters 4 to 6, sits at bytes 8 to 12 of the document.
    QByteArray be;
    for (QChar c : json)
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    Page page(row, be, 2);
    page.state.GetBlock(0, 4);
    ASSERT_TRUE(WaitParsed(page.state));
    RSyntaxBlock *b = page.state.GetBlockAt(0);
    {
        // The tree is read under the block's read lock because the parse thread may replace it.
        RReadLocker lock(&b->Lock);
        TSNode array = ts_node_named_child(ts_tree_root_node(b->Tree), 0);
        TSNode second = ts_node_named_child(array, 1);
        EXPECT_STREQ(ts_node_type(second), "number");
        EXPECT_EQ(ts_node_start_byte(second), 8u);
        EXPECT_EQ(ts_node_end_byte(second), 12u);
    }
    // EBCDIC (or any binary) text goes in raw and parses harmlessly.
    QByteArray binary(70000, '\0');
    // The seeded random bytes use the default encoding 0. The test only asserts that some tree was
    // built.
    QRandomGenerator rng(3);
    for (char &c : binary)
        c = char(rng.bounded(256));
    Page raw(row, binary);
    raw.state.GetBlock(0, 10);
    ASSERT_TRUE(WaitParsed(raw.state));
    EXPECT_NE(raw.state.GetBlockAt(0)->Tree, nullptr);
}

TEST(SyntaxBlocks, DeepUnclosedNestingIsRefusedNotCrashed)
{
    SKIP_WITHOUT_GRAMMAR("cpp");
    SyntaxEnv env;
    orvotest::TempDir dir;
    orvotest::WriteBytes(dir.file("cpp.syntaxorvo"), "(comment) @comment\n");
    RSyntax *row =
        env.AddRow(1, QStringLiteral("&C/C++"), GrammarLibrary("cpp"), dir.file("cpp.syntaxorvo"));
    // Comments between open pieces stay on the runtime's stack, and so do
    // top-level ones until the end; comments inside closed bodies do not.
    const struct
    {
        const char *piece;
        int count;
        bool refused;
    } cases[] = {{"f(", 70000, true},
                 {"f(/**/", 25000, true},
                 {"// c\n", 70000, true},
                 {"{//\n}", 62000, false}};
    for (const auto &c : cases) {
        // The last case: blocks inside one function.
        QByteArray text = c.refused ? QByteArray() : QByteArray("void f() {");
        // Refused cases are the piece repeated at top level. The last case wraps 62,000 closed
        // bodies in "void f() {" … "}".
        for (int i = 0; i < c.count; ++i)
            text += c.piece;
        if (!c.refused)
            text += "}";
        Page page(row, text);
        page.state.GetBlock(0, 10);
        ASSERT_TRUE(WaitParsed(page.state, 60000)) << c.piece;
        // The link records one refusal per refused page and none for the closed bodies.
        EXPECT_EQ(page.link.refused.load(), c.refused ? 1 : 0) << c.piece;
        RSyntaxBlock *b = page.state.GetBlockAt(0);
        EXPECT_EQ(b->Refused.load(), c.refused) << c.piece;
        if (c.refused) // the empty first tree stays; nothing is coloured
            EXPECT_EQ(TreeString(b), FreshTree(row->GetLanguage(), QByteArray())) << c.piece;
        else
            EXPECT_EQ(TreeString(b), FreshTree(row->GetLanguage(), text)) << c.piece;
    }
    // Ordinary nesting still parses.
    Page fine(row, QByteArray("int main() { return f(f(f(1))); }"));
    // Shallow nesting must parse, finish exactly once and report no refusal.
    fine.state.GetBlock(0, 10);
    ASSERT_TRUE(WaitParsed(fine.state));
    EXPECT_EQ(fine.link.refused.load(), 0);
    EXPECT_EQ(fine.link.finished.load(), 1);
}

// Three pages under a one-block cache: an editing thread, a painting thread
// and a fold-refreshing thread beside the parse thread. Run under the
// thread sanitizer, it must end without a race or a deadlock.
TEST(SyntaxBlocks, ThreePagesEditPaintParseAndFoldAtOnce)
{
    // With block size and byte limit both 20,000 bytes, and each page 54,000 bytes, the cache
    // holds one block at a time. Paints, edits and fold updates therefore keep evicting each
    // other's blocks.
    SKIP_WITHOUT_GRAMMAR("cpp");
    SyntaxEnv env;
    orvotest::TempDir dir;
    orvotest::WriteBytes(dir.file("cpp.syntaxorvo"),
                         "(comment) @comment\n(number_literal) @number\n"
                         "#section fold\n(compound_statement) @fold\n");
    RSyntax *row =
        env.AddRow(1, QStringLiteral("&C/C++"), GrammarLibrary("cpp"), dir.file("cpp.syntaxorvo"));
    ASSERT_EQ(row->Load(), 0);
    BlockSizeScope size(20000);
    RSyntaxBlockCache::Get()->Limit = 20000;
    QByteArray text;
    for (int i = 0; i < 1500; ++i)
        text += "int f(int a) { return a + 1; } // x\n";
    std::vector<std::unique_ptr<Page>> pages;
    std::vector<std::unique_ptr<RSyntaxHighlighter>> folds;
    for (int i = 0; i < 3; ++i) {
        pages.push_back(std::make_unique<Page>(row, text));
        folds.push_back(std::make_unique<RSyntaxHighlighter>());
    }
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        QRandomGenerator rng(1);
        while (!stop) {
            const int k = rng.bounded(3);
            Page &p = *pages[size_t(k)];
            // Offsets stay below size − 10, so a 2-byte delete never runs past the end.
            const Rint64 at = rng.bounded(int(p.doc->Size() - 10));
            if (rng.bounded(2)) {
                // Every edit reaches the document, the page's parse state and its fold
                // highlighter, in that order.
                p.doc->InsertBytes(at, 2, "{}", -1, RFile::UndoNone);
                p.state.OnEdit(RChangeKind::Insert, at, 2);
                folds[size_t(k)]->OnEdit(RChangeKind::Insert, at, 2);
            } else {
                p.doc->DeleteBytes(at, 2, RFile::UndoNone);
                p.state.OnEdit(RChangeKind::Delete, at, 2);
                folds[size_t(k)]->OnEdit(RChangeKind::Delete, at, 2);
            }
            QThread::usleep(200);
        }
    });
    std::thread refresher([&] {
        while (!stop) {
            for (int k = 0; k < 3; ++k) {
                Page &p = *pages[size_t(k)];
                Rint64 size = 0;
                {
                    // The document's size is read under its lock, because the editor thread
                    // changes it concurrently.
                    RFileLocker edits(p.doc.get()); // the editor thread changes it
                    size = p.doc->Size();
                }
                folds[size_t(k)]->MarkDirty(0, size);
                // The page's blocks mutex is taken before the row's read lock, and both are held
                // while the folds are updated from the page's trees.
                std::lock_guard<std::recursive_mutex> blocks(p.state.BlocksMutex);
                RReadLocker lock(row->GetLock());
                folds[size_t(k)]->Update(&p.state, row->GetQuery(RSyntax::Fold));
            }
            QThread::usleep(500);
        }
    });
    QRandomGenerator rng(2);
    std::vector<RColor> colours(2000);
    std::vector<uint8_t> bytes(2000);
    for (int step = 0; step < 400; ++step) {
        Page &p = *pages[size_t(rng.bounded(3))];
        // Offsets stay below size − 2000, so the 2000-byte read and the paint fit inside the
        // document.
        const Rint64 at = rng.bounded(int(p.state.DocumentSize() - 2000));
        p.doc->ReadBytes(at, 2000, bytes.data());
        p.state.ColourRange(at, 2000, bytes.data(), colours.data());
        uint16_t columns[64];
        folds[0]->GetFoldColumns(at, columns, 64, [](Rint64) { return 0; });
    }
    // Stopping and joining both helper threads before waiting leaves the parse thread as the only
    // one still working on the pages.
    stop = true;
    editor.join();
    refresher.join();
    for (auto &p : pages)
        EXPECT_TRUE(WaitParsed(p->state));
    // Pages busy at a touch kept their blocks; the next trim takes them.
    RSyntaxBlockCache::Get()->Trim();
    ExpectWithinLimitButHead(RSyntaxBlockCache::Get());
}
