// Overwrites of many equal-length runs in one edit: the blocks they leave,
// one undo and journal record, undo and redo around later edits.
#include "DocTestUtil.h"
#include "base/containers/RRangeList.h"
#include "document/RUndoLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace doctest;

namespace {

struct RunsFixture
{
    SwapGuard swap;
    orvotest::TempDir dir;
    std::vector<uint8_t> original = RandomBytes(300000, 41);
    std::unique_ptr<RFile> doc;

    RunsFixture()
    {
        const QString path = dir.file(QStringLiteral("runs.bin"));
        WriteFile(path, original);
        doc = OpenDoc(path);
        doc->EnsureUndoLog();
    }
};

int CountRanges(RFile *f)
{
    RRangeList *r = f->ChangedRanges();
    return r ? r->GetCount() : 0;
}

} // namespace

TEST(RFileRuns, ShortRunsKeepOnlyTheirBytesAndUndoInOneStep)
{
    RunsFixture fx;
    RFile *doc = fx.doc.get();
    // Runs across 16 KiB piece edges and every 997 bytes, each with its own
    // bytes; the last run ends the document.
    const Rint64 edge = 16384 * 5 - 2;
    std::vector<Rint64> positions;
    for (Rint64 p = 3; p + 5 < doc->Size() - 1000; p += 997)
        if (p < edge - 1000 || p > edge + 1000)
            positions.push_back(p);
    positions.push_back(edge);
    positions.push_back(doc->Size() - 5);
    std::sort(positions.begin(), positions.end());
    ASSERT_EQ(std::count(positions.begin(), positions.end(), edge), 1);
    const std::vector<uint8_t> bytes = RandomBytes(positions.size() * 5, 42);
    std::vector<uint8_t> model = fx.original;
    for (size_t i = 0; i < positions.size(); ++i)
        std::memcpy(model.data() + positions[i], bytes.data() + i * 5, 5);

    // The piece after the edge is resident: the run across it edits both.
    uint8_t probe = 0;
    ASSERT_EQ(doc->ReadBytes(edge + 2, 1, &probe, true), 1);
    const Rint64 before = RSwapFile::Get()->BytesInMemory();
    ASSERT_EQ(doc->OverwriteRuns(positions, 5, bytes.data(), 5, RFile::UndoSingle),
              Rint64(positions.size()));
    EXPECT_TRUE(ReadAll(doc) == model);
    EXPECT_NE(Shape(doc).find(" 5m "), std::string::npos) << Shape(doc);
    // Only the replaced bytes went to memory, not the pieces around them
    // (but for the run across the edge).
    EXPECT_LT(RSwapFile::Get()->BytesInMemory() - before,
              Rint64(positions.size()) * 5 + R_PIECE_SIZE);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(CountRanges(doc), int(positions.size()));
    RUndoLog *log = doc->UndoLog();
    EXPECT_EQ(log->UndoCount(), 1);
    EXPECT_EQ(log->JournalCount(), 1);
    const RJournalRecord *j = log->GetNewestJournalRecord();
    ASSERT_TRUE(j->runs);
    EXPECT_EQ(*j->runs, positions);
    EXPECT_EQ(0, std::memcmp(j->bytes, bytes.data(), bytes.size()));
    EXPECT_TRUE(log->IsLargeUndo());

    // A later insert before the runs, then both taken back and done again.
    const uint8_t ins[3] = {1, 2, 3};
    doc->InsertBytes(100, 3, ins, -1, RFile::UndoSingle);
    std::vector<uint8_t> inserted = model;
    inserted.insert(inserted.begin() + 100, ins, ins + 3);
    EXPECT_TRUE(ReadAll(doc) == inserted);
    EXPECT_EQ(log->Undo(), 1);
    EXPECT_TRUE(ReadAll(doc) == model);
    EXPECT_EQ(log->Undo(), 1);
    EXPECT_TRUE(ReadAll(doc) == fx.original);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(CountRanges(doc), 0);
    EXPECT_EQ(log->JournalCount(), 0);
    EXPECT_EQ(log->Redo(), 1);
    EXPECT_TRUE(ReadAll(doc) == model);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(CountRanges(doc), int(positions.size()));
    EXPECT_EQ(log->Redo(), 1);
    EXPECT_TRUE(ReadAll(doc) == inserted);

    // Saved in place, the file holds the edits.
    ASSERT_EQ(doc->DetachReferencingFiles(false), 0);
    ASSERT_EQ(doc->SaveInPlace(fx.dir.file(QStringLiteral("Orvo1.tmp")), nullptr), 0);
    EXPECT_TRUE(ReadFile(doc->Name()) == inserted);
    EXPECT_EQ(log->Undo(), 1);
    EXPECT_EQ(log->Undo(), 1);
    EXPECT_TRUE(ReadAll(doc) == fx.original);
}

TEST(RFileRuns, BadRunsChangeNothing)
{
    RunsFixture fx;
    RFile *doc = fx.doc.get();
    const uint8_t x[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    const Rint64 size = doc->Size();
    const std::vector<std::vector<Rint64>> bad = {
        {},              // no runs
        {10, 12},        // overlapping
        {50, 10},        // out of order
        {-1},            // before the start
        {size - 3},      // past the end
        {100, size + 8}, // a later run past the end
    };
    for (const auto &positions : bad)
        EXPECT_EQ(doc->OverwriteRuns(positions, 4, x, 0, RFile::UndoSingle), -1)
            << positions.size();
    doc->SetReadOnly(true);
    EXPECT_EQ(doc->OverwriteRuns({0}, 4, x, 0, RFile::UndoSingle), -1);
    EXPECT_TRUE(ReadAll(doc) == fx.original);
    EXPECT_EQ(doc->UndoLog()->UndoCount(), 0);
    EXPECT_EQ(doc->UndoLog()->JournalCount(), 0);
    EXPECT_FALSE(doc->IsModified());
}
