// Pooled undo and journal records: the pool is off under the sanitizers, so
// these run in the normal build to check it there.
#include "DocTestUtil.h"
#include "document/RDataBlock.h"
#include "document/RSlotPool.h"
#include "document/RUndoLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

using namespace doctest;

namespace {
std::unique_ptr<RFile> NewDoc()
{
    return std::unique_ptr<RFile>(NewFileObject(RFile::KindDocument, 0));
}
} // namespace

TEST(RSlotPool, UndoAndJournalRecordsStayIntactAcrossChunksFreedOutOfOrder)
{
    // Both pools at once, with enough records for several chunks each,
    // freed in an interleaved order so chunks empty, are reused and fill
    // again while others are partly used. A record handed out twice, or a
    // slot shared between the two kinds, shows as an overwritten value.
    const size_t undoChunks = RSlotPool<RUndoRecord>::Get().ChunkCount();
    const size_t journalChunks = RSlotPool<RJournalRecord>::Get().ChunkCount();
    constexpr int kCount = 70000;
    std::vector<RUndoRecord *> undo;
    std::vector<RJournalRecord *> journal;
    for (int round = 0; round < 3; ++round) {
        while (int(undo.size()) < kCount) {
            auto *u = new RUndoRecord;
            auto *j = new RJournalRecord;
            ASSERT_EQ(reinterpret_cast<uintptr_t>(u) % alignof(std::max_align_t), 0u);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(j) % alignof(std::max_align_t), 0u);
            u->position = Rint64(undo.size());
            j->position = -Rint64(journal.size());
            undo.push_back(u);
            journal.push_back(j);
        }
        std::set<const void *> distinct(undo.begin(), undo.end());
        distinct.insert(journal.begin(), journal.end());
        ASSERT_EQ(distinct.size(), undo.size() + journal.size());
        for (size_t i = 0; i < undo.size(); ++i) {
            ASSERT_EQ(undo[i]->position, Rint64(i)) << "undo record " << i;
            ASSERT_EQ(journal[i]->position, -Rint64(i)) << "journal record " << i;
        }
        std::vector<RUndoRecord *> keptUndo;
        std::vector<RJournalRecord *> keptJournal;
        for (size_t i = 0; i < undo.size(); ++i) {
            if (i % 3 == 1 || i >= undo.size() / 2) {
                delete undo[i];
                delete journal[i];
            } else {
                keptUndo.push_back(undo[i]);
                keptJournal.push_back(journal[i]);
            }
        }
        undo = keptUndo;
        journal = keptJournal;
        for (size_t i = 0; i < undo.size(); ++i) {
            undo[i]->position = Rint64(i);
            journal[i]->position = -Rint64(i);
        }
    }
    for (RUndoRecord *u : undo)
        delete u;
    for (RJournalRecord *j : journal)
        delete j;
    // Emptied chunks go back to the system but for one spare per pool.
    if (kSlotPoolOn) {
        EXPECT_LE(RSlotPool<RUndoRecord>::Get().ChunkCount(), undoChunks + 1);
        EXPECT_LE(RSlotPool<RJournalRecord>::Get().ChunkCount(), journalChunks + 1);
    }
}

TEST(RSlotPool, ABurstOfBlockRecordsTakesChunksPreparedAheadIntact)
{
    // A replace of many runs makes block records and small run bytes by the
    // hundred thousand: past a few chunks a helper maps chunks ahead. Every
    // record and every run's bytes must be its own, whichever thread
    // mapped its chunk, and the chunks go back when they are freed.
    if (!kSlotPoolOn)
        GTEST_SKIP() << "the pool is off under the sanitizers";
    using Pool = RSlotPool<RDataBlock>;
    const size_t chunks = Pool::Get().ChunkCount();
    constexpr int kCount = 200000; // about a dozen chunks of records
    std::vector<RDataBlock *> blocks;
    blocks.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        auto *b = new RDataBlock;
        b->sourceOffset = i;
        const Rint64 n = 1 + i % 300; // every size class, and past the largest
        RDataBlock::AllocSmallMemory(b, n);
        b->size = n;
        std::memset(b->memory, i & 0xff, size_t(n));
        blocks.push_back(b);
    }
    std::set<const void *> distinct(blocks.begin(), blocks.end());
    for (const RDataBlock *b : blocks)
        distinct.insert(b->memory);
    ASSERT_EQ(distinct.size(), 2 * blocks.size());
    for (int i = 0; i < kCount; ++i) {
        const RDataBlock *b = blocks[size_t(i)];
        ASSERT_EQ(b->sourceOffset, i);
        for (Rint64 k = 0; k < b->size; ++k)
            ASSERT_EQ(b->memory[k], uint8_t(i & 0xff)) << "record " << i;
    }
    for (RDataBlock *b : blocks)
        delete b;
    EXPECT_LE(Pool::Get().ChunkCount(), chunks + 1);
}

TEST(RUndoLog, TensOfThousandsOfDeletesUndoRedoTrimAndJournal)
{
    // A Delete Lines of this size: every delete leaves an undo and a journal
    // record, more than one pool chunk of each. Undo frees the newest, a new
    // edit frees the redo list, trimming the oldest; the bytes and journal
    // must come back exact whatever order the slots were reused in.
    SwapGuard swap;
    orvotest::TempDir dir;
    const std::vector<uint8_t> original = RandomBytes(100000, 41);
    const QString path = dir.file(QStringLiteral("lines.bin"));
    WriteFile(path, original);
    auto doc = OpenDoc(path);
    RUndoLog *log = doc->UndoLog();
    UndoLimitGuard limit(100000);

    // Single deletes of one or two bytes (kept as a byte, or as where they
    // lie in the file), then one step of 12500 deletes, then more singles.
    constexpr int kOld = 20000, kStep = 12500, kNew = 10000;
    std::vector<uint8_t> model = original;
    auto singleIn = [](std::vector<uint8_t> &m, int i, Rint64 *at, Rint64 *length) {
        *at = Rint64(i) * 2 % Rint64(m.size() - 2);
        *length = 1 + i % 2;
        m.erase(m.begin() + *at, m.begin() + *at + *length);
    };
    auto single = [&](int i) {
        Rint64 p, n;
        singleIn(model, i, &p, &n);
        ASSERT_EQ(doc->DeleteBytes(p, n, RFile::UndoSingle), n);
    };
    for (int i = 0; i < kOld; ++i)
        ASSERT_NO_FATAL_FAILURE(single(i));
    const std::vector<uint8_t> beforeStep = model;
    for (int i = kStep - 1; i >= 0; --i) {
        ASSERT_EQ(doc->DeleteBytes(Rint64(i) * 5 + 1, 2, RFile::UndoCompound), 2);
        model.erase(model.begin() + i * 5 + 1, model.begin() + i * 5 + 3);
    }
    doc->CommitEdit(59);
    const std::vector<uint8_t> afterStep = model;
    for (int i = 0; i < kNew; ++i)
        ASSERT_NO_FATAL_FAILURE(single(i));
    ASSERT_TRUE(ReadAll(doc.get()) == model);
    EXPECT_EQ(log->UndoCount(), kOld + kStep + kNew);
    EXPECT_EQ(log->JournalCount(), kOld + kStep + kNew);

    // Half the newer singles back, then a new edit drops their redo records.
    for (int i = 0; i < kNew / 2; ++i)
        ASSERT_EQ(log->Undo(), 1);
    EXPECT_EQ(log->RedoCount(), kNew / 2);
    uint8_t x = 'x';
    ASSERT_EQ(doc->InsertBytes(0, 1, &x, -1, RFile::UndoSingle), 1);
    EXPECT_EQ(log->RedoCount(), 0);

    // A lower limit trims the oldest singles; the step is kept.
    limit.Set(30000);
    ASSERT_EQ(doc->OverwriteBytes(1, 1, &x, -1, RFile::UndoSingle), 1);
    EXPECT_EQ(log->UndoCount(), 30000 - 3000);
    EXPECT_EQ(log->JournalCount(), kOld + kStep + kNew / 2 + 2);

    for (int i = 0; i < kNew / 2 + 2; ++i)
        ASSERT_EQ(log->Undo(), 1);
    EXPECT_TRUE(ReadAll(doc.get()) == afterStep);
    ASSERT_EQ(log->Undo(), 1);
    EXPECT_TRUE(ReadAll(doc.get()) == beforeStep);
    ASSERT_EQ(log->Redo(), 1);
    EXPECT_TRUE(ReadAll(doc.get()) == afterStep);
    ASSERT_EQ(log->Undo(), 1);
    int older = 0;
    while (log->Undo() == 1)
        ++older;
    EXPECT_EQ(older, 30000 - 3000 - kStep - kNew / 2 - 2);
    // What is left is the document after the trimmed singles, and their
    // journal records are all that remain.
    model = original;
    for (int i = 0; i < kOld - older; ++i) {
        Rint64 p, n;
        singleIn(model, i, &p, &n);
    }
    EXPECT_TRUE(ReadAll(doc.get()) == model);
    EXPECT_EQ(log->JournalCount(), kOld - older);
}
