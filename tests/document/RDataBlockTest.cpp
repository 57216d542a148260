// Block shapes, pieces, the memory manager and the swap file.
#include "DocTestUtil.h"
#include "HeadlessRecorder.h"
#include "base/containers/RRangeList.h"
#include "base/threads/RUiHooks.h"
#include "document/RSwapExtents.h"
#include "document/RUndoLog.h"
#include "platform/RProcess.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace doctest;

namespace {
// Creates a fresh document of the given kind through the factory and hands it to a unique_ptr, so
// each test frees its document when it returns, even after a failed ASSERT.
std::unique_ptr<RFile> NewDoc(int kind = RFile::KindDocument)
{
    return std::unique_ptr<RFile>(NewFileObject(kind, 0));
}

// Gathers the text of every message box the headless recorder captured. A leading "Error: " (7
// characters) is cut off so that tests can compare against the bare message.
QStringList BoxTexts()
{
    QStringList t;
    for (const RRecordedBox &b : orvotest::Recorder()->Boxes())
        t << (b.Text.startsWith(QStringLiteral("Error: ")) ? b.Text.mid(7) : b.Text);
    return t;
}
} // namespace

// Because an empty document's only block links to itself in both directions, the circular do/while
// walks used elsewhere in this file end after one step.
TEST(RDataBlock, NewDocumentHasOneEmptySelfLinkedBlock)
{
    auto doc = NewDoc();
    EXPECT_EQ(doc->Size(), 0);
    RDataBlock *h = doc->HeadBlock();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->size, 0);
    EXPECT_EQ(h->next, h);
    EXPECT_EQ(h->prev, h);
}

TEST(RDataBlock, InsertShapesFromBufferAndFill)
{
    SwapGuard swap;
    std::vector<uint8_t> bytes = RandomBytes(40000, 1);
    auto a = NewDoc();
    ASSERT_EQ(a->InsertBytes(0, 40000, bytes.data(), -1, RFile::UndoSingle), 40000);
    // The 40000 buffered bytes are stored as one 16384-byte piece plus the rest, 40000 - 16384 =
    // 23616, in a second piece.
    EXPECT_EQ(Shape(a.get()), "16384m 23616m");
    EXPECT_TRUE(ReadAll(a.get()) == bytes);

    auto b = NewDoc();
    // A fill insert of 40000 bytes with no buffer stays a single block that records only its fill
    // byte.
    ASSERT_EQ(b->InsertBytes(0, 40000, nullptr, 0x5A, RFile::UndoSingle), 40000);
    EXPECT_EQ(Shape(b.get()), "40000F");
    EXPECT_EQ(b->HeadBlock()->fillByte, 0x5A);
    // A small fill insert goes into memory like bytes do.
    ASSERT_EQ(b->InsertBytes(100, 10, nullptr, 1, RFile::UndoSingle), 10);
    // Inserting 10 at offset 100 gives 40010 bytes in all. Offsets 100..109 hold 1, and the fill
    // run resumes at 110, as the checks on either side show.
    std::vector<uint8_t> all = ReadAll(b.get());
    EXPECT_EQ(all.size(), 40010u);
    EXPECT_EQ(all[99], 0x5A);
    EXPECT_EQ(all[100], 1);
    EXPECT_EQ(all[109], 1);
    EXPECT_EQ(all[110], 0x5A);
}

TEST(RDataBlock, LoadPieceSplitsAFileRangeIntoAlignedPieces)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    std::vector<uint8_t> bytes = RandomBytes(100000, 2);
    WriteFile(dir.file("f.bin"), bytes);
    auto doc = OpenDoc(dir.file("f.bin"));
    EXPECT_EQ(Shape(doc.get()), "100000f");
    // Offset 40000 lies in the aligned piece 32768..49151, since 2 * 16384 = 32768. That piece is
    // read into memory, leaving 32768 unread bytes before it and 100000 - 49152 = 50848 after.
    RDataBlock *piece = doc->LoadPiece(doc->HeadBlock(), 40000);
    EXPECT_EQ(Shape(doc.get()), "32768f 16384r 50848f");
    EXPECT_EQ(piece->Start(), 32768);
    EXPECT_EQ(piece->sourceOffset, 32768);
    ASSERT_NE(piece->memory, nullptr);
    EXPECT_EQ(0, memcmp(piece->memory, bytes.data() + 32768, 16384));
    // The head stays at the piece that starts at 0.
    EXPECT_EQ(doc->HeadBlock()->Start(), 0);
    EXPECT_EQ(doc->HeadBlock()->size, 32768);
    EXPECT_TRUE(ReadAll(doc.get()) == bytes);

    // Deleting in the middle of an unchanged file splits without reading.
    auto other = OpenDoc(dir.file("f.bin"));
    // Removing 1000..1499 leaves 1000 bytes before the cut and 100000 - 1500 = 98500 after it,
    // both still unread.
    ASSERT_EQ(other->DeleteBytes(1000, 500, RFile::UndoNone), 500);
    EXPECT_EQ(Shape(other.get()), "1000f 98500f");
}

// A cut inside a block that holds no bytes keeps its head and makes one block
// of the tail; the tail must still point at the right source bytes. (The undo
// record of a fill run reads it into memory, so that case keeps no undo.)
TEST(RDataBlock, DeleteInsideAnUnreadBlockKeepsHeadAndTail)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    const std::vector<uint8_t> bytes = RandomBytes(100000, 5);
    WriteFile(dir.file("cut.bin"), bytes);
    // One pass runs over a file-backed document and one over a fill run. Each pass has the shape
    // it expects after the first cut and after the second.
    struct Case
    {
        bool file;
        const char *afterOne, *afterTwo;
    } cases[] = {{true, "1000f 98500f", "1000f 49000f 49000f"},
                 {false, "1000F 98500F", "1000F 49000F 49000F"}};
    // In afterTwo, the second cut at 50000 falls 49000 bytes into the 98500-byte tail, which
    // starts at 1000. That leaves 49000 bytes before the cut and 98500 - 49000 - 500 = 49000 after
    // it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file ? "file" : "fill");
        auto doc = c.file ? OpenDoc(dir.file("cut.bin")) : NewDoc();
        if (!c.file) {
            ASSERT_EQ(doc->InsertBytes(0, 100000, nullptr, 0x5A, RFile::UndoNone), 100000);
        }
        // The expected bytes are rebuilt independently: the file's random bytes, or 100000 copies
        // of the fill byte.
        const std::vector<uint8_t> original = c.file ? bytes : std::vector<uint8_t>(100000, 0x5A);
        const int undo = c.file ? RFile::UndoSingle : RFile::UndoNone;
        std::vector<uint8_t> expect = original;
        ASSERT_EQ(doc->DeleteBytes(1000, 500, undo), 500);
        expect.erase(expect.begin() + 1000, expect.begin() + 1500);
        EXPECT_EQ(Shape(doc.get()), c.afterOne);
        // A second cut inside the tail reads through its moved source offset.
        ASSERT_EQ(doc->DeleteBytes(50000, 500, undo), 500);
        expect.erase(expect.begin() + 50000, expect.begin() + 50500);
        EXPECT_EQ(Shape(doc.get()), c.afterTwo);
        EXPECT_TRUE(ReadAll(doc.get()) == expect);
        if (!c.file)
            continue;
        // Each Undo returns 1 and reverses the most recent delete first, so two undos restore the
        // original. Two redos then replay both cuts.
        ASSERT_EQ(doc->UndoLog()->Undo(), 1);
        ASSERT_EQ(doc->UndoLog()->Undo(), 1);
        EXPECT_TRUE(ReadAll(doc.get()) == original);
        ASSERT_EQ(doc->UndoLog()->Redo(), 1);
        ASSERT_EQ(doc->UndoLog()->Redo(), 1);
        EXPECT_TRUE(ReadAll(doc.get()) == expect);
    }
}

TEST(RDataBlock, DeleteEmptiesOrKeepsTheFirstByte)
{
    SwapGuard swap;
    std::vector<uint8_t> bytes = RandomBytes(5000, 3);
    auto doc = NewDoc();
    doc->InsertBytes(0, 5000, bytes.data(), -1, RFile::UndoSingle);
    // The length is clipped at the end of the document, so asking for 100000 from offset 1 removes
    // only 4999 bytes.
    EXPECT_EQ(doc->DeleteBytes(1, 100000, RFile::UndoSingle), 4999);
    EXPECT_EQ(doc->Size(), 1);
    EXPECT_EQ(ReadAll(doc.get())[0], bytes[0]);
    // A negative start with length 10 still removes the single remaining byte, which is why 1 is
    // returned. The document then keeps one empty block, and deleting from it returns -1.
    EXPECT_EQ(doc->DeleteBytes(-5, 10, RFile::UndoSingle), 1);
    EXPECT_EQ(doc->Size(), 0);
    EXPECT_EQ(BlockCount(doc.get()), 1);
    EXPECT_EQ(doc->DeleteBytes(0, 1, RFile::UndoSingle), -1);
}

TEST(RDataBlock, EdgeArgumentsOfTheEditingOperations)
{
    SwapGuard swap;
    std::vector<uint8_t> bytes = RandomBytes(100, 4);
    auto doc = NewDoc();
    doc->InsertBytes(0, 100, bytes.data(), -1, RFile::UndoSingle);
    uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // An overwrite never grows the document. At 98 only 2 of the 10 bytes fit. Starting at the
    // end, or with zero length, returns -1.
    EXPECT_EQ(doc->OverwriteBytes(98, 10, ten, -1, RFile::UndoSingle), 2);
    EXPECT_EQ(doc->OverwriteBytes(100, 10, ten, -1, RFile::UndoSingle), -1);
    EXPECT_EQ(doc->OverwriteBytes(5, 0, ten, -1, RFile::UndoSingle), -1);
    // An insert past the end lands at offset 100. A negative offset puts ten[9] = 10 at the front,
    // which shifts every earlier offset up by one.
    EXPECT_EQ(doc->InsertBytes(500, 2, ten, -1, RFile::UndoSingle), 2); // appends
    EXPECT_EQ(doc->InsertBytes(-3, 1, ten + 9, -1, RFile::UndoSingle), 1);
    std::vector<uint8_t> all = ReadAll(doc.get());
    ASSERT_EQ(all.size(), 103u);
    // Traced: 10 at offset 0, then the overwritten 1 and 2 at 99 and 100, then the appended 1 and
    // 2 at 101 and 102.
    EXPECT_EQ(all[0], 10);
    EXPECT_EQ(all[99], 1);
    EXPECT_EQ(all[100], 2);
    EXPECT_EQ(all[101], 1);
    EXPECT_EQ(all[102], 2);
    std::vector<uint8_t> out(10);
    // A read starting exactly at the size (103) returns 0. A read from 100 asking for 50 returns
    // the 3 bytes that exist.
    EXPECT_EQ(doc->ReadBytes(103, 5, out.data()), 0);
    EXPECT_EQ(doc->ReadBytes(100, 50, out.data()), 3);
}

TEST(RDataBlock, CopyRangeToSharesBlocksFromOnePieceOn)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    std::vector<uint8_t> bytes = RandomBytes(100000, 5);
    WriteFile(dir.file("f.bin"), bytes);
    auto doc = OpenDoc(dir.file("f.bin"));
    auto small = NewDoc(RFile::KindTemporary);
    // One byte short of a piece, the copy gets bytes of its own in memory and no source. At 16384
    // bytes, the copy's head block refers back to the document's file at offset 10.
    EXPECT_EQ(doc->CopyRangeTo(10, 16383, small.get()), 16383);
    EXPECT_EQ(Shape(small.get()), "16383m");
    EXPECT_EQ(small->HeadBlock()->sourceId, -1);
    auto large = NewDoc(RFile::KindTemporary);
    EXPECT_EQ(doc->CopyRangeTo(10, 16384, large.get()), 16384);
    EXPECT_EQ(large->HeadBlock()->sourceId, doc->FileId());
    EXPECT_EQ(large->HeadBlock()->sourceOffset, 10);
    std::vector<uint8_t> got = ReadAll(large.get());
    EXPECT_EQ(0, memcmp(got.data(), bytes.data() + 10, 16384));
    // InsertFile shares the blocks of the source document.
    auto target = NewDoc();
    // The inserted range keeps pointing at the original file id rather than at the temporary
    // document it came from.
    ASSERT_EQ(target->InsertFile(0, 16384, large.get(), RFile::UndoSingle), 16384);
    EXPECT_EQ(target->HeadBlock()->sourceId, doc->FileId());
    EXPECT_TRUE(ReadAll(target.get()) == got);
}

namespace {
// Every node's subtree total, parent link and priority order, and each
// block's start and lookup against the plain sizes in order.
void CheckIndex(const RBlockList &list, const std::vector<RDataBlock *> &order, std::mt19937 &rng)
{
    // Walks the list in order against the expected vector. At every node it checks that the
    // subtree total equals left + right + size, that each child's parent link and priority fit the
    // heap order, and that StartOf equals the running sum of sizes.
    ASSERT_EQ(list.Count(), int64_t(order.size()));
    Rint64 start = 0;
    RDataBlock *b = list.Head();
    for (size_t i = 0; i < order.size(); ++i, b = b->next) {
        ASSERT_EQ(b, order[i]) << "list order at " << i;
        const Rint64 left = b->tLeft ? b->tLeft->tTotal : 0;
        const Rint64 right = b->tRight ? b->tRight->tTotal : 0;
        ASSERT_EQ(b->tTotal, left + right + b->size) << "subtree total at " << i;
        for (const RDataBlock *c : {b->tLeft, b->tRight})
            if (c) {
                ASSERT_EQ(c->tParent, b);
                ASSERT_LE(c->tPriority, b->tPriority);
            }
        ASSERT_EQ(list.StartOf(b), start) << "start of block " << i;
        Rint64 found = -1;
        // A random offset inside the block must be found in that block, with its start reported.
        // The modulo needs every block size to be above zero.
        ASSERT_EQ(list.Find(start + Rint64(rng() % uint64_t(b->size)), &found), b);
        ASSERT_EQ(found, start);
        start += b->size;
    }
    ASSERT_EQ(list.Total(), start);
}
} // namespace

TEST(RDataBlock, SplitsKeepTheIndexOfTheListAsThePlainOrder)
{
    // A replace of many runs splits blocks by the million and links the
    // pieces without walking to the root: splits at either edge and inside,
    // of blocks with and without bytes in memory, between inserts, removals
    // and size changes that do walk to the root.
    SwapGuard swap;
    // A fixed seed replays the same 4000 steps on every run.
    std::mt19937 rng(29);
    RBlockList list(nullptr);
    std::vector<RDataBlock *> order;
    // The list starts from one fill block of 1 << 22 = 4194304 bytes.
    auto *first = new RDataBlock;
    first->size = 1 << 22;
    first->fillByte = 7;
    list.InsertFirst(first);
    order.push_back(first);
    // A linear search for the block's position in the plain order; the vector serves as the
    // reference the index is checked against.
    auto indexOf = [&](RDataBlock *b) {
        return size_t(std::find(order.begin(), order.end(), b) - order.begin());
    };
    for (int step = 0; step < 4000; ++step) {
        // Kinds 0..6 split, 7 inserts, 8 removes, and 9 resizes. Any kind whose condition fails
        // falls through to a resize of a block with no bytes in memory.
        const int kind = int(rng() % 10);
        Rint64 bStart = 0;
        // Picking a random offset and finding its block chooses blocks in proportion to their
        // size.
        RDataBlock *b = list.Find(Rint64(rng() % uint64_t(list.Total())), &bStart);
        const size_t i = indexOf(b);
        if (kind < 7 && b->size > 1) {
            if (rng() % 3 == 0 && !b->memory && b->size <= 65536) {
                // A block with its bytes in memory: the split copies them.
                b->fillByte = -1;
                RDataBlock::AllocSmallMemory(b, b->size);
                std::memset(b->memory, int(step & 0xff), size_t(b->size));
                RSwapFile::Get()->Touch(b);
            }
            const Rint64 at = bStart + Rint64(rng() % uint64_t(b->size));
            // The length is at least 1 and at most the bytes left from the cut point to the
            // block's end, so the range never crosses into the next block.
            const Rint64 length = 1 + Rint64(rng() % uint64_t(bStart + b->size - at));
            const bool known = rng() % 2 == 0;
            const Rint64 oldSize = b->size;
            // Split returns the middle piece, which is b itself. The start is either passed in or
            // -1 when unknown; both paths are tried.
            RDataBlock *mid = RDataBlock::Split(b, at, length, known ? bStart : -1);
            ASSERT_EQ(mid, b);
            ASSERT_EQ(b->size, length);
            std::vector<RDataBlock *> pieces;
            // Example: a block at 0 of size 100, cut at 30 for 20 bytes, becomes 30 (b->prev), 20
            // (b) and 50 (b->next). A piece is missing when the cut touches that edge.
            if (at > bStart)
                pieces.push_back(b->prev);
            pieces.push_back(b);
            if (at + length < bStart + oldSize)
                pieces.push_back(b->next);
            order.erase(order.begin() + Rint64(i));
            order.insert(order.begin() + Rint64(i), pieces.begin(), pieces.end());
        } else if (kind == 7) {
            auto *n = new RDataBlock;
            n->size = 1 + Rint64(rng() % 5000);
            n->fillByte = 1;
            if (rng() % 2) {
                list.InsertAfter(b, n);
                order.insert(order.begin() + Rint64(i) + 1, n);
            } else {
                list.InsertBefore(b, n);
                order.insert(order.begin() + Rint64(i), n);
            }
        } else if (kind == 8 && order.size() > 1) {
            list.Unlink(b);
            delete b;
            order.erase(order.begin() + Rint64(i));
        } else if (!b->memory) {
            RDataBlock::SetSize(b, 1 + Rint64(rng() % 100000));
        }
        // The full check costs a walk of the whole list, so it runs every 40 steps and once after
        // the last.
        if (step % 40 == 0 || step == 3999)
            CheckIndex(list, order, rng);
        // A failed ASSERT inside CheckIndex only leaves the helper, so the loop must stop here
        // itself.
        if (HasFatalFailure())
            return;
    }
    // DetachAll hands back the blocks as a chain that is followed through next until null, and
    // each block is freed along the way.
    for (RDataBlock *b = list.DetachAll(); b;) {
        RDataBlock *next = b->next;
        delete b;
        b = next;
    }
}

TEST(RDataBlock, RecordsStayDistinctAcrossChunksFreedOutOfOrder)
{
    // Enough records for several pool chunks, freed in an interleaved order
    // so chunks empty, return and fill again while others are partly used.
    constexpr int kCount = 50000;
    std::vector<RDataBlock *> blocks;
    for (int round = 0; round < 3; ++round) {
        while (int(blocks.size()) < kCount) {
            auto *b = new RDataBlock;
            // Each record is stamped with its index. If the pool handed the same memory out twice,
            // the later stamp would overwrite the earlier one, and the index check below would
            // catch it.
            b->size = Rint64(blocks.size());
            blocks.push_back(b);
        }
        std::set<RDataBlock *> distinct(blocks.begin(), blocks.end());
        ASSERT_EQ(distinct.size(), blocks.size());
        for (size_t i = 0; i < blocks.size(); ++i)
            ASSERT_EQ(blocks[i]->size, Rint64(i)) << "a record was handed out twice";
        // Every other record, then the whole second half.
        std::vector<RDataBlock *> kept;
        // Odd indices and the whole second half are freed, which keeps the even records of the
        // first half: 12500 of 50000. The next round refills up to 50000 from the freed chunks.
        for (size_t i = 0; i < blocks.size(); ++i) {
            if (i % 2 == 1 || i >= blocks.size() / 2)
                delete blocks[i];
            else
                kept.push_back(blocks[i]);
        }
        blocks = kept;
        // The kept records are renumbered so the next round's stamp check matches their new
        // positions.
        for (size_t i = 0; i < blocks.size(); ++i)
            blocks[i]->size = Rint64(i);
    }
    for (RDataBlock *b : blocks)
        delete b;
}

TEST(RSwapFile, ExtentsAreChosenByFirstFit)
{
    RRangeList *e = RSwapExtents::Create();
    // On an empty list the first fit is 0. After 0..99 and 300..399 are taken, 150 fits in the gap
    // at 100. A request of 250 does not fit that 200-byte gap, so it goes after the end at 400.
    EXPECT_EQ(RSwapExtents::FirstFit(e, 100), 0);
    RSwapExtents::Add(e, 0, 100);
    RSwapExtents::Add(e, 300, 100);
    EXPECT_EQ(RSwapExtents::FirstFit(e, 150), 100);
    EXPECT_EQ(RSwapExtents::FirstFit(e, 250), 400);
    EXPECT_EQ(RSwapExtents::FirstFit(e, 50), 100);
    RSwapExtents::Clear(e);
    RSwapExtents::Add(e, 100, 100);
    // Once the list holds only 100..199, the 100-byte hole at 0 fits exactly.
    EXPECT_EQ(RSwapExtents::FirstFit(e, 100), 0);
    // Touching extents merge into one.
    RSwapExtents::Add(e, 200, 50);
    EXPECT_EQ(e->GetCount(), 1);
    RSwapExtents::Destroy(e);
}

TEST(RSwapFile, MemoryLimitFromSettingsValues)
{
    RSwapFile *m = RSwapFile::Get();
    Rint64 old = m->MemoryLimit();
    // With the third value 0 the limit is 1048576 bytes, and with 300 it is 300 * 1048576 =
    // 314572800. The previous limit is restored so later tests are unaffected.
    m->UpdateMemoryLimit(false, 0, 0);
    EXPECT_EQ(m->MemoryLimit(), 1048576);
    m->UpdateMemoryLimit(false, 0, 300);
    EXPECT_EQ(m->MemoryLimit(), Rint64(300) * 1048576);
    m->SetMemoryLimit(old);
}

TEST(RSwapFile, EvictedUniformMemoryBecomesAFillBlock)
{
    SwapGuard swap;
    std::vector<uint8_t> zeros(20000, 0);
    auto doc = NewDoc();
    doc->InsertBytes(0, 20000, zeros.data(), -1, RFile::UndoNone);
    ASSERT_EQ(BlockCount(doc.get()), 1);
    RDataBlock *b = doc->HeadBlock();
    ASSERT_NE(b->memory, nullptr);
    QString swapName = RSwapFile::Get()->SwapFileName();
    // Evicting a block of 20000 equal bytes returns 0 and turns it into a fill block of byte 0
    // with no source. The unchanged swap file name shows no swap file was opened for it.
    EXPECT_EQ(RDataBlock::Evict(b), 0);
    EXPECT_EQ(b->memory, nullptr);
    EXPECT_EQ(b->fillByte, 0);
    EXPECT_EQ(b->sourceId, -1);
    EXPECT_EQ(RSwapFile::Get()->SwapFileName(), swapName); // nothing written
    EXPECT_TRUE(ReadAll(doc.get()) == zeros);
}

TEST(RSwapFile, SixtyFourMiBReadBackUnderAOneMiBLimit)
{
    // The memory limit is 1 MiB, so most of the 64 MiB inserted below has to leave memory.
    SwapGuard swap(1 << 20);
    RSwapFile *m = RSwapFile::Get();
    auto doc = NewDoc();
    std::vector<uint8_t> chunk;
    const int chunks = 64;
    for (int i = 0; i < chunks; ++i) {
        chunk = RandomBytes(1 << 20, 100 + i);
        ASSERT_EQ(doc->InsertBytes(doc->Size(), 1 << 20, chunk.data(), -1, RFile::UndoSingle),
                  1 << 20);
        // Memory in use may go over the limit by at most one 1 MiB chunk while inserting.
        EXPECT_LE(m->BytesInMemory(), m->MemoryLimit() + (1 << 20));
    }
    EXPECT_EQ(doc->Size(), Rint64(chunks) << 20);
    EXPECT_TRUE(QFile::exists(m->SwapFileName()));
    std::vector<uint8_t> got(1 << 20);
    for (int i = 0; i < chunks; ++i) {
        ASSERT_EQ(doc->ReadBytes(Rint64(i) << 20, 1 << 20, got.data()), 1 << 20);
        // Each chunk is regenerated from its seed, 100 + i, instead of keeping 64 MiB of copies.
        ASSERT_TRUE(got == RandomBytes(1 << 20, 100 + i)) << "chunk " << i;
    }
    // Neighbouring swapped pieces merged: far fewer blocks than 16 KiB pieces.
    EXPECT_LT(BlockCount(doc.get()), chunks * 64 / 4);
    // Swap files are private.
    struct stat st;
    ASSERT_EQ(stat(m->SwapFileName().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RSwapFile, ExtentsAreReusedAfterARebuild)
{
    SwapGuard swap(1 << 20);
    RSwapFile *m = RSwapFile::Get();
    std::vector<uint8_t> bytes = RandomBytes(4 << 20, 9);
    {
        auto doc = NewDoc();
        // The document is destroyed at the end of this scope, so its swapped pieces no longer hold
        // any part of the swap file.
        doc->InsertBytes(0, bytes.size(), bytes.data(), -1, RFile::UndoNone);
    }
    m->RebuildExtents();
    // Nothing refers to the swap file any more: the next block goes to offset 0.
    EXPECT_EQ(m->ChooseOffset(16384), 0);
    auto doc = NewDoc();
    doc->InsertBytes(0, bytes.size(), bytes.data(), -1, RFile::UndoNone);
    EXPECT_TRUE(ReadAll(doc.get()) == bytes);
    Rint64 lowest = -1;
    RDataBlock *h = doc->HeadBlock();
    RDataBlock *b = h;
    do {
        // Among blocks whose sourceId is 0, the lowest sourceOffset must be 0, showing the new
        // writes started again at the front of the file.
        if (b->sourceId == 0 && (lowest < 0 || b->sourceOffset < lowest))
            lowest = b->sourceOffset;
        b = b->next;
    } while (b != h);
    EXPECT_EQ(lowest, 0);
}

// Whether this process is the child that RunInFreshProcess starts.
bool InFreshProcess()
{
    // The child learns it is the child only through this variable, which RunInFreshProcess sets
    // before starting it.
    return qgetenv("ORVO_TEST_FRESH_PROCESS") == "1";
}

// Runs the current test again in a child process, which starts as the
// program does: no swap error has been reported in it yet. Through the
// program's own runner, not QProcess: Qt starts its child with a raw clone
// that leaves the thread checker blind to this thread's later locks, so the
// reader threads of later tests here would be reported as racing with it.
void RunInFreshProcess()
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    orvotest::TempDir dir;
    const QString report = dir.file(QStringLiteral("report.json"));
    // The variable is set before the start so the child inherits it. It is cleared afterwards so
    // that later tests in this process do not take the child's path.
    qputenv("ORVO_TEST_FRESH_PROCESS", "1");
    int code = -1;
    // The child runs only this test, selected as Suite.Name, writes a JSON report and has 120000
    // ms (two minutes) to finish.
    const int ran = RPlatform::RunProcessWait(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=%1.%2")
             .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name())),
         QStringLiteral("--gtest_output=json:") + report},
        QString(), 120000, &code);
    qunsetenv("ORVO_TEST_FRESH_PROCESS");
    const QByteArray output = orvotest::ReadBytes(report);
    // A nonzero ran means the child did not finish normally, and then the exit code and report are
    // not trusted.
    ASSERT_EQ(ran, 0) << "the child crashed or did not finish";
    EXPECT_EQ(code, 0) << output.toStdString();
    // The child ran this one test, and it passed.
    EXPECT_TRUE(output.contains("\"tests\": 1,") && output.contains("\"failures\": 0,"))
        << output.toStdString();
}

TEST(RSwapFile, WriteFailureIsReportedOnceAndTheDataStaysReadable)
{
    if (!InFreshProcess())
        return RunInFreshProcess();
    SwapGuard swap(1 << 20);
    RSwapFile *m = RSwapFile::Get();
    ASSERT_EQ(m->Open(), 0);
    orvotest::Recorder()->ClearRecord();
    auto doc = NewDoc();
    std::vector<uint8_t> all;
    {
        // While this guard is in scope, the test expects every swap write to fail. Inserting 4 MiB
        // against a 1 MiB limit forces such writes.
        FileSizeLimit full(0);
        for (int i = 0; i < 4; ++i) {
            std::vector<uint8_t> chunk = RandomBytes(1 << 20, 500 + i);
            doc->InsertBytes(doc->Size(), chunk.size(), chunk.data(), -1, RFile::UndoNone);
            all.insert(all.end(), chunk.begin(), chunk.end());
        }
    }
    QString box = QStringLiteral("Could not write to swap file in directory '") +
                  m->SwapFolder() + QStringLiteral("'. The disk may be full.");
    // Several failed writes still give exactly one message box, while the status line shows the
    // warning at least once.
    EXPECT_EQ(BoxTexts().count(box), 1);
    EXPECT_GE(orvotest::Recorder()
                  ->StatusTexts(RRecordedStatus::Warning)
                  .count(QStringLiteral("Could not write to swap. Disk may be full.")),
              1);
    EXPECT_TRUE(ReadAll(doc.get()) == all);
}

TEST(RSwapFile, UnwritableFolderIsReportedWhenTheSwapFileOpens)
{
    if (!InFreshProcess())
        return RunInFreshProcess();
    SwapGuard swap(1 << 20);
    RSwapFile *m = RSwapFile::Get();
    m->Close();
    orvotest::Recorder()->ClearRecord();
    // The trailing slash is removed so that the permission call below applies to the folder path
    // itself.
    QString folder = swap.UseCacheFolder(QStringLiteral("locked"));
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // Every swap file name is taken by something that is not a file, and
    // the folder refuses new entries (root ignores the mode, not the names).
    for (int n = 0; n <= 99; ++n)
        QDir().mkpath(m->GetFileName(n));
    // Removing owner write permission stops the folder from taking new entries. Write permission
    // is restored at the end so the temporary folder can be deleted.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    auto doc = NewDoc();
    std::vector<uint8_t> bytes = RandomBytes(3 << 20, 77);
    // Inserting 3 MiB under a 1 MiB limit makes the swap file try to open. The message must appear
    // once, and the bytes must stay readable from memory.
    doc->InsertBytes(0, bytes.size(), bytes.data(), -1, RFile::UndoNone);
    EXPECT_EQ(BoxTexts().count(QStringLiteral("Could not open swap file in directory '") +
                               m->SwapFolder() + QStringLiteral("'.")),
              1)
        << BoxTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ReadAll(doc.get()) == bytes);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner);
}

TEST(RSwapFile, StaleFilesAreDeletedWithinFiveOfTheLastFound)
{
    SwapGuard swap;
    RSwapFile *m = RSwapFile::Get();
    m->Close();
    QDir().mkpath(swap.UseCacheFolder(QStringLiteral("stale")));
    for (int n : {3, 7, 13}) {
        QFile f(m->GetFileName(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The scan finds 3, then 7 within five names of it, and gives up after 12. So 13 survives, as
    // the inline comment notes.
    m->DeleteStaleFiles();
    EXPECT_FALSE(QFile::exists(m->GetFileName(3)));
    EXPECT_FALSE(QFile::exists(m->GetFileName(7)));
    EXPECT_TRUE(QFile::exists(m->GetFileName(13))); // 7 + 5 stops before 13
    EXPECT_TRUE(m->GetFileName(7).endsWith(QStringLiteral("/orvoswap.007")));
}

// A session holds its swap file while it runs: another start's clean-up
// leaves that file; once the session is killed, the next clean-up takes it.
TEST(RSwapFile, OnlySwapFilesOfEndedSessionsAreDeleted)
{
    const QByteArray sessionCache = qgetenv("ORVO_TEST_SWAP_SESSION");
    if (!sessionCache.isEmpty()) {
        // The other session: a swap file of its own, then wait to be killed.
        qputenv("XDG_CACHE_HOME", sessionCache);
        RSwapFile *m = RSwapFile::Get();
        ASSERT_EQ(m->Open(), 0);
        // The path goes out on a single line starting with "HELD " and is flushed at once, because
        // the parent reads it from a pipe.
        std::printf("HELD %s\n", QFile::encodeName(m->SwapFileName()).constData());
        std::fflush(stdout);
        // The child keeps its swap file for up to 600 * 100 ms = 60 s unless it is killed first.
        for (int i = 0; i < 600; ++i)
            QThread::msleep(100);
        return;
    }
    SwapGuard swap;
    RSwapFile *m = RSwapFile::Get();
    m->Close();
    swap.UseCacheFolder(QStringLiteral("sessions"));
    // The other session starts as RunInFreshProcess's child does, with its
    // output on a pipe.
    int fds[2];
    // O_CLOEXEC keeps the read end out of the child. The dup2 onto stdout gives the child its own
    // copy of the write end.
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    QByteArray filter("--gtest_filter=RSwapFile.OnlySwapFilesOfEndedSessionsAreDeleted");
    char *argv[] = {const_cast<char *>(program.constData()), filter.data(), nullptr};
    std::vector<QByteArray> assignments;
    // The child gets this process's whole environment plus the variable that sends it down the
    // session branch.
    for (char **e = environ; *e; ++e)
        assignments.emplace_back(*e);
    assignments.push_back("ORVO_TEST_SWAP_SESSION=" +
                          QFile::encodeName(swap.dir.file(QStringLiteral("sessions"))));
    std::vector<char *> envp;
    for (QByteArray &a : assignments)
        envp.push_back(a.data());
    envp.push_back(nullptr);
    pid_t session = -1;
    const int spawned = posix_spawn(&session, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that, once the child is gone, read returns 0 instead of
    // blocking.
    close(fds[1]);
    // The child is killed and reaped, and the pipe closed, on every way out of the test, including
    // a failed ASSERT. The pid is -1 when spawning failed.
    struct Reaper
    {
        pid_t pid;
        int fd;
        ~Reaper()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
            close(fd);
        }
    } reaper{spawned == 0 ? session : -1, fds[0]};
    ASSERT_EQ(spawned, 0);
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    // The path counts as complete only after a newline follows "HELD ", since a read may stop
    // partway through the line.
    const auto heldLine = [&] {
        const int at = out.indexOf("HELD ");
        return at >= 0 && out.indexOf('\n', at) > at;
    };
    // Polling every 200 ms for at most 60 s keeps the test from hanging if the child never prints
    // its line.
    while (!heldLine() && waited.elapsed() < 60000) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, int(n));
    }
    const int at = out.indexOf("HELD ");
    ASSERT_GE(at, 0) << out.toStdString();
    // The path runs from just after "HELD " (5 characters) up to the newline.
    const QString held = QFile::decodeName(out.mid(at + 5, out.indexOf('\n', at) - at - 5));
    ASSERT_TRUE(QFile::exists(held)) << held.toStdString();

    // This session's own swap file takes another name.
    ASSERT_EQ(m->Open(), 0);
    EXPECT_NE(m->SwapFileName().toStdString(), held.toStdString());
    m->DeleteStaleFiles();
    EXPECT_TRUE(QFile::exists(held)) << "the file of a running session was deleted";

    ::kill(session, SIGKILL);
    waitpid(session, nullptr, 0);
    // The session is already reaped, so the reaper must not kill or wait on that pid again.
    reaper.pid = -1;
    EXPECT_TRUE(QFile::exists(held));
    m->DeleteStaleFiles();
    EXPECT_FALSE(QFile::exists(held)) << "the file of a killed session stayed";
    EXPECT_TRUE(QFile::exists(m->SwapFileName()));
    const QString own = m->SwapFileName();
    // Closing the swap file removes this session's own file.
    m->Close();
    EXPECT_FALSE(QFile::exists(own));
}

// A swap folder that is not the user's own, or a link among the swap
// files, is left alone and reported once.
TEST(RSwapFile, AForeignFolderOrAPlantedLinkIsLeftAloneAndReportedOnce)
{
    if (!InFreshProcess())
        return RunInFreshProcess();
    SwapGuard swap;
    RSwapFile *m = RSwapFile::Get();
    m->Close();
    orvotest::Recorder()->ClearRecord();
    const QString target = swap.dir.file(QStringLiteral("precious.bin"));
    ASSERT_TRUE(orvotest::WriteBytes(target, "precious"));
    const QString folder = swap.UseCacheFolder(QStringLiteral("linked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Name 0 becomes a link to a file outside the folder, and name 1 is an ordinary leftover.
    ASSERT_TRUE(QFile::link(target, m->GetFileName(0)));
    ASSERT_TRUE(orvotest::WriteBytes(m->GetFileName(1), "stale"));
    // Running the clean-up twice checks that the link is left alone and reported in exactly one
    // box, while the ordinary file is deleted.
    for (int i = 0; i < 2; ++i)
        m->DeleteStaleFiles();
    EXPECT_TRUE(QFileInfo(m->GetFileName(0)).isSymLink());
    EXPECT_EQ(orvotest::ReadBytes(target), QByteArray("precious"));
    EXPECT_FALSE(QFile::exists(m->GetFileName(1)));
    const QStringList boxes = BoxTexts();
    EXPECT_EQ(boxes.filter(QStringLiteral("was left alone")).size(), 1) << boxes.join('\n').toStdString();

    // A folder of another user (only root can give one away).
    if (::geteuid() != 0)
        return;
    const QString foreign = swap.UseCacheFolder(QStringLiteral("foreign"));
    ASSERT_TRUE(QDir().mkpath(foreign));
    ASSERT_TRUE(orvotest::WriteBytes(m->GetFileName(0), "theirs"));
    // The folder is handed to a user other than the one running the test. The owner is set back to
    // root at the end so the temporary folder can be removed.
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    for (int i = 0; i < 2; ++i)
        m->DeleteStaleFiles();
    EXPECT_EQ(orvotest::ReadBytes(m->GetFileName(0)), QByteArray("theirs"));
    EXPECT_EQ(BoxTexts().filter(QStringLiteral("belongs to another user")).size(), 1)
        << BoxTexts().join('\n').toStdString();
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 0, 0), 0);
}
