// Long runs of edits in one undo step, and reads that keep no blocks.
#include "DocTestUtil.h"

#include "base/containers/RRangeList.h"
#include "document/RChangedRanges.h"
#include "document/RDocumentObserver.h"
#include "document/RStreamingReads.h"
#include "document/RUndoLog.h"

#include <algorithm>
#include <random>
#include <thread>

using namespace doctest;

namespace {

// A page and the window's observer in one: what the edits tell either.
class BatchRecordingView : public RecordingView, public RDocumentObserver
{
public:
    void OnUndoStateChanged(RFile *) override { calls << QStringLiteral("mainwindow"); }
    void OnRecoverableEdit(RFile *) override { calls << QStringLiteral("recovery"); }
};

std::vector<std::pair<Rint64, Rint64>> BatchRanges(RFile *doc)
{
    // Touching spans count as one: only the bytes they cover matter.
    std::vector<std::pair<Rint64, Rint64>> out;
    RRangeList *list = doc->ChangedRanges();
    for (int i = 0; i < list->GetCount(); ++i) {
        const Rint64 start = list->GetItem(i)->start, length = list->GetItem(i)->length;
        if (!out.empty() && out.back().first + out.back().second == start)
            out.back().second += length;
        else
            out.emplace_back(start, length);
    }
    return out;
}

} // namespace

// Undo records of bytes with no changed range keep no range list; undoing
// them must still clear what the edits marked, and put back marks that
// straddle the edited stretch.
TEST(RFileBatchEdit, UndoPutsBackBytesAndChangedRangesStepByStep)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    const std::vector<uint8_t> original = RandomBytes(60000, 3);
    const QString path = dir.path() + "/steps.bin";
    WriteFile(path, original);
    auto doc = OpenDoc(path);

    struct Snapshot
    {
        std::vector<uint8_t> bytes;
        std::vector<std::pair<Rint64, Rint64>> ranges;
    };
    std::vector<Snapshot> before;
    std::mt19937 rng(11);
    for (int i = 0; i < 300; ++i) {
        before.push_back({ReadAll(doc.get()), BatchRanges(doc.get())});
        const Rint64 size = doc->Size();
        const Rint64 p = Rint64(rng() % uint64_t(size));
        // Short and piece-sized lengths: both kinds of record.
        const Rint64 n = i % 25 == 0 ? 20000 : 1 + Rint64(rng() % 30);
        const std::vector<uint8_t> bytes = RandomBytes(size_t(n), uint32_t(i));
        switch (rng() % 3) {
        case 0:
            doc->InsertBytes(p, n, bytes.data(), -1, RFile::UndoSingle);
            break;
        case 1:
            doc->DeleteBytes(p, std::min(n, size - p), RFile::UndoSingle);
            break;
        default:
            doc->OverwriteBytes(p, std::min(n, size - p), bytes.data(), -1, RFile::UndoSingle);
            break;
        }
    }
    for (int i = int(before.size()) - 1; i >= 0; --i) {
        ASSERT_EQ(doc->UndoLog()->Undo(), 1) << "step " << i;
        ASSERT_TRUE(ReadAll(doc.get()) == before[size_t(i)].bytes) << "step " << i;
        ASSERT_EQ(BatchRanges(doc.get()), before[size_t(i)].ranges) << "step " << i;
    }
    EXPECT_TRUE(ReadAll(doc.get()) == original);
    EXPECT_EQ(doc->ChangedRanges()->GetCount(), 0);
}

// Deleting every tenth line of a text one by one in one step (as Delete
// Lines does) tells the pages a few times, not once per line, and one undo
// puts every byte back.
TEST(RFileBatchEdit, CompoundDeletesTellThePagesSeldomAndUndoWhole)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    std::vector<uint8_t> text;
    const int lines = 20000;
    for (int i = 0; i < lines; ++i) {
        const char *line = i % 10 == 0 ? "abc line..\n" : "plain line\n";
        text.insert(text.end(), line, line + 11);
    }
    const QString path = dir.path() + "/lines.txt";
    WriteFile(path, text);
    auto doc = OpenDoc(path);
    BatchRecordingView view;
    doc->AddView(&view);
    doc->AddObserver(&view);

    // One plain edit first: it is always told.
    uint8_t x = 'P';
    doc->OverwriteBytes(1, 1, &x, -1, RFile::UndoSingle);
    EXPECT_EQ(view.calls.count(QStringLiteral("recovery")), 1);
    EXPECT_EQ(view.calls.count(QStringLiteral("mainwindow")), 1);
    const std::vector<uint8_t> beforeStep = ReadAll(doc.get());
    view.calls.clear();

    for (int i = lines - 10; i >= 0; i -= 10)
        ASSERT_EQ(doc->DeleteBytes(Rint64(i) * 11, 11, RFile::UndoCompound), 11);
    // 2000 deletes; even a slow run takes only a few 50 ms periods.
    const int told = int(view.calls.count(QStringLiteral("recovery")));
    EXPECT_LT(told, 200);
    EXPECT_EQ(view.calls.count(QStringLiteral("mainwindow")), told);
    EXPECT_EQ(doc->Size(), Rint64(lines - lines / 10) * 11);

    // The end of the step tells the window, and recovery the untold rest:
    // the last deletes are never left untold.
    view.calls.clear();
    doc->CommitEdit(59);
    EXPECT_GE(view.calls.count(QStringLiteral("mainwindow")), 1);
    const int owed = int(view.calls.count(QStringLiteral("recovery")));
    EXPECT_LE(owed, 1);
    EXPECT_GE(told + owed, 1);

    // After a pause the next compound edit is told at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    view.calls.clear();
    doc->DeleteBytes(0, 1, RFile::UndoCompound);
    EXPECT_EQ(view.calls.count(QStringLiteral("recovery")), 1);
    doc->CommitEdit(-1);
    EXPECT_EQ(doc->UndoLog()->Undo(), 1);

    EXPECT_EQ(doc->UndoLog()->Undo(), 1);
    EXPECT_TRUE(ReadAll(doc.get()) == beforeStep);
    EXPECT_EQ(doc->UndoLog()->Undo(), 1);
    EXPECT_TRUE(ReadAll(doc.get()) == text);
    doc->RemoveObserver(&view);
    doc->RemoveView(&view);
}

// A compound edit that the pages were not told of is owed to CommitEdit.
TEST(RFileBatchEdit, CommitTellsRecoveryOfUntoldEdits)
{
    SwapGuard swap;
    auto doc = std::unique_ptr<RFile>(NewFileObject(RFile::KindDocument, 0));
    const std::vector<uint8_t> bytes = RandomBytes(100, 1);
    doc->InsertBytes(0, 100, bytes.data(), -1, RFile::UndoNone);
    BatchRecordingView view;
    doc->AddView(&view);
    doc->AddObserver(&view);
    doc->DeleteBytes(0, 2, RFile::UndoCompound);
    doc->DeleteBytes(0, 2, RFile::UndoCompound); // within 50 ms of the first
    view.calls.clear();
    doc->CommitEdit(-1);
    EXPECT_EQ(view.calls.count(QStringLiteral("recovery")), 1);
    // Nothing owed: CommitEdit leaves recovery alone.
    doc->DeleteBytes(0, 2, RFile::UndoSingle);
    view.calls.clear();
    doc->CommitEdit(-1);
    EXPECT_EQ(view.calls.count(QStringLiteral("recovery")), 0);
    doc->RemoveObserver(&view);
    doc->RemoveView(&view);
}

// Streaming reads give the same bytes and leave the blocks as they were;
// blocks already in memory are still read from there.
TEST(RFileBatchEdit, StreamingReadsKeepNoBlocks)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    const std::vector<uint8_t> original = RandomBytes(200000, 9);
    const QString path = dir.path() + "/stream.bin";
    WriteFile(path, original);
    auto doc = OpenDoc(path);
    uint8_t x = 0x5A;
    doc->OverwriteBytes(100000, 1, &x, -1, RFile::UndoSingle);
    std::vector<uint8_t> want = original;
    want[100000] = x;
    const std::string shape = Shape(doc.get());

    std::vector<uint8_t> got(want.size());
    {
        RStreamingReads streaming;
        EXPECT_TRUE(RStreamingReads::Active());
        for (Rint64 p = 0; p < doc->Size(); p += 4096) {
            const Rint64 n = std::min<Rint64>(4096, doc->Size() - p);
            ASSERT_EQ(doc->ReadBytes(p, n, got.data() + p, true), n);
        }
        // Only this thread streams.
        bool other = true;
        std::thread([&other] { other = RStreamingReads::Active(); }).join();
        EXPECT_FALSE(other);
    }
    EXPECT_FALSE(RStreamingReads::Active());
    EXPECT_TRUE(got == want);
    EXPECT_EQ(Shape(doc.get()), shape);

    // Outside the scope the same read loads pieces.
    ASSERT_EQ(doc->ReadBytes(0, 4096, got.data(), true), 4096);
    EXPECT_NE(Shape(doc.get()), shape);
}

namespace {

// Deletes lines of 11 bytes from the end backwards in one step, the way
// Delete Lines does; returns the bytes the document should then hold.
std::vector<uint8_t> BatchDeleteEveryTenthLine(RFile *doc, std::vector<uint8_t> bytes)
{
    for (Rint64 line = Rint64(bytes.size()) / 11 - 10; line >= 0; line -= 10) {
        EXPECT_EQ(doc->DeleteBytes(line * 11, 11, RFile::UndoCompound), 11);
        bytes.erase(bytes.begin() + line * 11, bytes.begin() + line * 11 + 11);
    }
    doc->CommitEdit(59);
    return bytes;
}

bool BatchAnyBlockResident(RFile *doc)
{
    RDataBlock *h = doc->HeadBlock();
    RDataBlock *b = h;
    do {
        if (b->memory)
            return true;
        b = b->next;
    } while (b != h);
    return false;
}

} // namespace

// Deleting short stretches of the file reads nothing: the undo records keep
// where the bytes lie in the file, and read them only when undone or before
// anything may change the file.
TEST(RFileBatchEdit, DeletesOfFileBytesReadThemOnlyWhenNeeded)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    const std::vector<uint8_t> original = RandomBytes(11 * 3000, 21);
    enum Between { Nothing, SaveInPlace, WindowSave, SaveAsAndReload };
    for (Between between : {Nothing, SaveInPlace, WindowSave, SaveAsAndReload}) {
        SCOPED_TRACE(int(between));
        const QString path = dir.path() + QStringLiteral("/lines%1.txt").arg(int(between));
        WriteFile(path, original);
        auto doc = OpenDoc(path);
        const std::vector<uint8_t> after = BatchDeleteEveryTenthLine(doc.get(), original);
        ASSERT_TRUE(ReadAll(doc.get()) == after);
        EXPECT_FALSE(BatchAnyBlockResident(doc.get()));
        EXPECT_EQ(RFile::GetBytesFrom(doc.get(), doc->FileId()), 300 * 11);
        // The lines after each cut move towards the start: they are parked.
        const QString park = path + QStringLiteral(".park");
        switch (between) {
        case Nothing:
            break;
        case SaveInPlace:
            ASSERT_EQ(doc->SaveInPlace(park, nullptr), 0);
            break;
        case WindowSave:
            // The window's order: referencing records let go first.
            ASSERT_EQ(doc->GetReferencedBytes(), 300 * 11);
            ASSERT_EQ(doc->DetachReferencingFiles(false), 0);
            EXPECT_EQ(doc->GetReferencedBytes(), 0);
            ASSERT_EQ(doc->SaveInPlace(park, nullptr), 0);
            break;
        case SaveAsAndReload: {
            // Same id, another file behind it afterwards.
            const QString other = path + QStringLiteral(".new");
            ASSERT_EQ(doc->SaveAs(other, nullptr), 0);
            doc->SetName(other);
            ASSERT_EQ(doc->Reload(false), 0);
            break;
        }
        }
        if (between == SaveInPlace || between == WindowSave) {
            EXPECT_TRUE(ReadFile(path) == after);
        }
        ASSERT_TRUE(ReadAll(doc.get()) == after);
        ASSERT_EQ(doc->UndoLog()->Undo(), 1);
        EXPECT_TRUE(ReadAll(doc.get()) == original);
        ASSERT_EQ(doc->UndoLog()->Redo(), 1);
        EXPECT_TRUE(ReadAll(doc.get()) == after);
        ASSERT_EQ(doc->UndoLog()->Undo(), 1);
        EXPECT_TRUE(ReadAll(doc.get()) == original);
    }
}

// When the file no longer holds the bytes a record refers to, the undo is
// refused whole and the document keeps its state.
TEST(RFileBatchEdit, UndoOfUnreadableDeletedBytesChangesNothing)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    const std::vector<uint8_t> original = RandomBytes(11 * 200, 22);
    const QString path = dir.path() + QStringLiteral("/cut.txt");
    WriteFile(path, original);
    auto doc = OpenDoc(path);
    // Keep the document's bytes in memory so only the records read the file.
    ASSERT_EQ(doc->DeleteBytes(0, 11, RFile::UndoSingle), 11);
    std::vector<uint8_t> all = ReadAll(doc.get());
    ASSERT_EQ(doc->OverwriteBytes(0, Rint64(all.size()), all.data(), -1, RFile::UndoSingle),
              Rint64(all.size()));
    ASSERT_FALSE(doc->UndoLog()->UndoList() == nullptr);
    ASSERT_TRUE(QFile::resize(path, 5));
    const int undos = doc->UndoLog()->UndoCount();
    // The overwrite's record holds its bytes: that undo works; the delete's
    // record needs the file and is refused.
    ASSERT_EQ(doc->UndoLog()->Undo(), 1);
    EXPECT_EQ(doc->UndoLog()->Undo(), 0);
    EXPECT_EQ(doc->UndoLog()->UndoCount(), undos - 1);
    EXPECT_EQ(doc->Size(), Rint64(original.size()) - 11);
}

// Small reads of the file are served from a window of it: they still show
// the bytes at their new places after edits, an in-place save and a reload.
TEST(RFileBatchEdit, SmallReadsFollowEditsSavesAndReloads)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    const std::vector<uint8_t> original = RandomBytes(40000, 23);
    const QString path = dir.path() + QStringLiteral("/window.bin");
    WriteFile(path, original);
    auto doc = OpenDoc(path);
    auto expectReads = [&doc](const std::vector<uint8_t> &model, const char *when) {
        SCOPED_TRACE(when);
        // Inside one window, across a window's end, the file's last bytes.
        for (Rint64 p : {Rint64(20000), Rint64(100), Rint64(0), Rint64(16380),
                         Rint64(model.size()) - 8}) {
            uint8_t got[8] = {};
            ASSERT_EQ(doc->ReadBytes(p, 8, got), 8) << p;
            EXPECT_TRUE(std::equal(got, got + 8, model.begin() + p)) << p;
        }
    };
    expectReads(original, "opened");
    std::vector<uint8_t> model = original;
    ASSERT_EQ(doc->InsertBytes(0, 3, "abc", -1, RFile::UndoSingle), 3);
    model.insert(model.begin(), {'a', 'b', 'c'});
    expectReads(model, "inserted");
    // The window now holds that part of the file as it was before the save.
    uint8_t warm[8];
    ASSERT_EQ(doc->ReadBytes(20000, 8, warm), 8);
    ASSERT_EQ(doc->SaveInPlace(path + QStringLiteral(".park"), nullptr), 0);
    ASSERT_TRUE(ReadFile(path) == model);
    expectReads(model, "saved");
    const std::vector<uint8_t> other = RandomBytes(30000, 24);
    ASSERT_EQ(doc->ReadBytes(20000, 8, warm), 8);
    WriteFile(path, other);
    ASSERT_EQ(doc->Reload(true), 0);
    expectReads(other, "reloaded");
}
