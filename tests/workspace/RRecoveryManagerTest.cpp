// The recovery manager: requests and the timer, the writer thread, the
// caches and their limits, states and status texts.
#include "RecoveryTestUtil.h"

#include "RecordingSink.h"
#include "base/RResult.h"
#include "base/threads/RUiHooks.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <atomic>
#include <thread>

using namespace rectest;

namespace {

// Fake clock shared by every test, in milliseconds: an interval of 5 makes a write due 5000 ticks
// after the last request. It is atomic so it can be read off the test thread without a data race.
std::atomic<Rint64> g_now{1000000};
// A plain function, not a lambda with captures, so it can be handed to SetClock as a function
// pointer; it only reads g_now.
Rint64 TestClock()
{
    return g_now.load();
}

class RecoveryManager : public RecoveryTest
{
protected:
    // Resets the clock before installing it, so no test inherits time advanced by an earlier one.
    void SetUp() override
    {
        RecoveryTest::SetUp();
        g_now = 1000000;
        manager->SetClock(&TestClock);
        // Counts each write the writer starts; tests read this count to tell whether a write ran
        // at all, even one that produced no file.
        manager->SetWriteStartHook([this](RFile *) { ++writes; });
    }

    // A document whose pending change is `bytes` long: an inserted document
    // of one fill value costs no memory.
    RFile *WithPendingBytes(Rint64 bytes)
    {
        RFile *doc = Open(Bytes(16, 0));
        // Temporary source document used only to build the inserted block; it is freed when the
        // helper returns.
        std::unique_ptr<RFile> src(NewFileObject(RFile::KindTemporary, 0));
        // Fills the source with `bytes` copies of one value without undo, so even the 60 MiB cases
        // below stay cheap.
        EXPECT_EQ(src->InsertBytes(0, bytes, nullptr, 0x3C, RFile::UndoNone, true), bytes);
        // Inserting the whole source at offset 0 as one undo step leaves the 16-byte document with
        // a single pending change of exactly `bytes` bytes.
        EXPECT_EQ(doc->InsertFile(0, bytes, src.get(), RFile::UndoSingle), bytes);
        return doc;
    }

    // Long past any interval, the timer's check starts no write.
    void ExpectNoWriteDue()
    {
        // Jumps a full day, far past any interval these tests set.
        g_now += Rint64(24) * 3600 * 1000;
        manager->PollTimer();
        // Gives a wrongly started write up to 100 ms, pumping events so queued requests and timer
        // work can run, and stops early once a write starts.
        QDeadlineTimer deadline(100);
        while (!deadline.hasExpired() && writes.load() == 0) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        EXPECT_EQ(writes.load(), 0);
        // An empty recovery folder shows that no file was made either.
        EXPECT_TRUE(Files().isEmpty());
    }

    // Atomic because the write-start hook may bump it from the writer while the test thread reads
    // it.
    std::atomic<int> writes{0};
};

// An interval of 0 turns auto-recovery off: a trigger then makes no entry, and the status reads as
// if the document had none.
TEST_F(RecoveryManager, IntervalZeroQueuesNothingAndMakesNoEntry)
{
    manager->SetInterval(0);
    Bytes model(32, 1);
    RFile *doc = Open(model);
    Overwrite(doc, model, 1, {2});
    manager->TriggerAutoRecovery(doc);
    EXPECT_EQ(manager->GetEntryCount(), 0);
    EXPECT_EQ(manager->GetStatusText(doc), QStringLiteral("Auto-Recovery: None Active"));
    ExpectNoWriteDue();
}

// An edit on a worker thread queues its request; the document closes before
// the request arrives: nothing is made for it and it is not read.
TEST_F(RecoveryManager, AQueuedRequestForAClosedDocumentIsDropped)
{
    manager->SetInterval(5);
    Bytes model(32, 1);
    RFile *doc = Open(model);
    Overwrite(doc, model, 1, {2});
    // The trigger comes from a second thread, so it is queued rather than handled at once; joining
    // first makes sure it is queued before the close.
    std::thread worker([&] { manager->TriggerAutoRecovery(doc); });
    worker.join();
    Close(doc);
    // Delivers the queued request only now, after the document is gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(manager->GetEntryCount(), 0);
    ExpectNoWriteDue();
}

// Timeline: requests at 1000000 and 1003000; with interval 5 the write is due at 1008000, so
// 1007999 starts nothing and 1008000 starts exactly one write.
TEST_F(RecoveryManager, OneWriteOneIntervalAfterTheLastRequest)
{
    manager->SetInterval(5);
    Bytes model(32, 1);
    RFile *doc = Open(model);
    QSignalSpy changed(manager.get(), &RRecoveryManager::recoveryStateChanged);
    Overwrite(doc, model, 1, {2});
    manager->TriggerAutoRecovery(doc);
    // State 1 goes with the "Pending" text and state 2 with "Available".
    EXPECT_EQ(manager->GetState(doc), 1);
    EXPECT_EQ(manager->GetStatusText(doc), QStringLiteral("Auto-Recovery: Pending"));
    g_now += 3000;
    Overwrite(doc, model, 2, {3});
    manager->TriggerAutoRecovery(doc);

    g_now += 4999;
    manager->PollTimer();
    // A short wait only, long enough for a write that started too early to show up.
    WaitForWriter(50);
    EXPECT_EQ(writes.load(), 0);
    EXPECT_TRUE(Files().isEmpty());

    g_now += 1;
    manager->PollTimer();
    WaitForWriter();
    EXPECT_EQ(writes.load(), 1);
    // The two overwrites become two records in one file of type 2.
    EXPECT_EQ(Stored().records.size(), 2u);
    EXPECT_EQ(Stored().type, 2);
    EXPECT_EQ(manager->GetState(doc), 2);
    // At least the pending and the available changes were signalled.
    EXPECT_GE(changed.count(), 2);
    EXPECT_TRUE(manager->GetStatusText(doc).startsWith(
        QStringLiteral("Auto-Recovery: Available\n2 Editing Operations\nFile Size: ")));
}

TEST_F(RecoveryManager, DroppingAnEntryEndsItsQueuedWriteAndTellsOnce)
{
    manager->SetInterval(5);
    Bytes model(32, 1);
    RFile *doc = Open(model);
    Overwrite(doc, model, 1, {2});
    manager->TriggerAutoRecovery(doc);
    ASSERT_EQ(manager->GetState(doc), 1);
    QSignalSpy changed(manager.get(), &RRecoveryManager::recoveryStateChanged);
    // Dropping a pending entry also ends its queued write; this is checked by ExpectNoWriteDue
    // below.
    manager->RemoveRecovery(doc);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(manager->GetEntryCount(), 0);
    // -1 is the state of a document with no entry.
    EXPECT_EQ(manager->GetState(doc), -1);
    ExpectNoWriteDue();
    // Nothing left to drop: nothing to tell.
    manager->RemoveRecovery(doc);
    EXPECT_EQ(changed.count(), 1);
}

// An edit made while its document is being written is not lost: the writer
// drops the request, the manager asks again, and the document shows
// "available" only once the newest change is in the file.
TEST_F(RecoveryManager, EditDuringTheWriteIsWrittenNext)
{
    // With the test clock cleared, g_now no longer moves the schedule; the loop below waits on
    // real time for up to 20 s.
    manager->SetClock(nullptr);
    manager->SetInterval(1);
    Bytes model(4096, 1);
    RFile *doc = Open(model);
    Overwrite(doc, model, 1, {2});
    Overwrite(doc, model, 3, {4});
    std::atomic<bool> edited{false};
    std::vector<int> statesAfterFirst;
    // The record hook runs while the document is being written; exchange makes the edit and the
    // new request happen on the first call only.
    manager->SetRecordHook([&]() {
        if (!edited.exchange(true)) {
            // The page's request arrives while this document is written.
            doc->OverwriteBytes(100, 1, "\x09", -1, RFile::UndoSingle);
            manager->TriggerAutoRecovery(doc);
        }
        return true;
    });
    manager->TriggerAutoRecovery(doc);
    manager->PollTimer();
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && (writes.load() < 2 || manager->GetState(doc) != 2)) {
        QCoreApplication::processEvents();
        // Notes any moment where one write is done and the state already shows available; the
        // newest edit is not in the file yet at that point, so this must never happen.
        if (writes.load() == 1 && manager->GetState(doc) == 2)
            statesAfterFirst.push_back(2);
        QThread::msleep(5);
    }
    WaitForWriter();
    // Keeps the model in step with the direct OverwriteBytes edit above.
    model[100] = 9;
    EXPECT_GE(writes.load(), 2);
    EXPECT_TRUE(statesAfterFirst.empty());
    EXPECT_EQ(manager->GetState(doc), 2);
    const StoredFile f = Stored();
    // Three records, at offsets 1, 3 and 100: the last is the edit made during the first write.
    ASSERT_EQ(f.records.size(), 3u);
    EXPECT_EQ(f.records[2].address, 100);
    EXPECT_TRUE(f.ended);
}

TEST_F(RecoveryManager, SpaceChecksOfTheCachesAndTheDisk)
{
    orvotest::RecordingSink sink;
    constexpr Rint64 MiB = 1048576;
    // As used here, the second limit (100 MiB) is the one auto writes are measured against, so
    // half of it is 50 MiB; the last two values are file counts.
    manager->SetCacheLimits(1024 * MiB, 100 * MiB, 150, 150);
    manager->SetFreeSpaceQuery([](const QString &) { return Rint64(70) * MiB; });

    // More than half the auto limit is never written by the writer.
    RFile *big = WithPendingBytes(60 * MiB);
    // The estimate is the pending bytes plus 15, so 60 MiB gives 60 MiB + 15, over the 50 MiB
    // half.
    EXPECT_EQ(manager->EstimateWrite(manager->GetEntryForFile(big, true)), 60 * MiB + 15);
    EXPECT_EQ(manager->CheckCacheSpace(big, false), RRecoveryManager::TooLargeForCache);
    EXPECT_EQ(manager->WriteAutoRecovery(big), RRecoveryManager::TooLargeForCache);
    EXPECT_EQ(manager->GetStatusText(big),
              QStringLiteral("Auto-Recovery: Error\nChanges too large for auto-recovery cache."));
    EXPECT_TRUE(Files().isEmpty());

    // A keep of it passes the cache and asks about the disk (70 MiB free).
    sink.answer = 1;
    // Answer 1 from the box gives R_CANCELLED, 5 lets the keep through with 0, and 2 gives
    // TooLargeForCache.
    EXPECT_EQ(manager->CheckCacheSpace(big, true), R_CANCELLED);
    ASSERT_EQ(sink.boxes.size(), 1);
    EXPECT_TRUE(sink.boxes[0].startsWith(QStringLiteral("Keeping changes for file '")));
    EXPECT_TRUE(sink.boxes[0].contains(QStringLiteral("of disk space (the drive has")));
    sink.answer = 5;
    EXPECT_EQ(manager->CheckCacheSpace(big, true), 0);
    sink.answer = 2;
    EXPECT_EQ(manager->CheckCacheSpace(big, true), RRecoveryManager::TooLargeForCache);

    // Exactly 50 MiB never reaches the disk check; one byte more does.
    manager->SetCacheLimits(1024 * MiB, 1024 * MiB, 150, 150);
    manager->SetFreeSpaceQuery([](const QString &) { return Rint64(1) * MiB; });
    // 50 MiB - 15 pending gives an estimate of exactly 50 MiB, which passes without a disk check;
    // 50 MiB - 14 gives 50 MiB + 1, which is checked and fails.
    RFile *fifty = WithPendingBytes(50 * MiB - 15);
    manager->GetEntryForFile(fifty, true);
    EXPECT_EQ(manager->CheckCacheSpace(fifty, false), 0);
    RFile *more = WithPendingBytes(50 * MiB - 14);
    manager->GetEntryForFile(more, true);
    EXPECT_EQ(manager->CheckCacheSpace(more, false), RRecoveryManager::NotEnoughDiskSpace);

    // A keep over half the keep limit: discard or cancel.
    manager->SetCacheLimits(100 * MiB, 100 * MiB, 150, 150);
    sink.boxes.clear();
    sink.answer = 2;
    EXPECT_EQ(manager->CheckCacheSpace(big, true), RRecoveryManager::TooLargeForCache);
    ASSERT_EQ(sink.boxes.size(), 1);
    EXPECT_TRUE(sink.boxes[0].contains(QStringLiteral("will require too much disk space")));
}

TEST_F(RecoveryManager, FileMaximumDeletesTheOldestAutoFileAndNeverAKeptOne)
{
    std::vector<RFile *> autos;
    Bytes model(64, 0);
    RFile *kept = Open(model);
    Overwrite(kept, model, 0, {1});
    ASSERT_EQ(manager->KeepChangesForLater(kept), 0);
    for (int i = 0; i < 3; ++i) {
        // Spacing the writes apart gives each auto file a distinct age, so "oldest" is well
        // defined.
        QThread::msleep(3);
        RFile *doc = Open(model);
        Overwrite(doc, model, 1, {uint8_t(i)});
        manager->GetEntryForFile(doc, true);
        ASSERT_EQ(manager->WriteAutoRecovery(doc), 0);
        autos.push_back(doc);
    }
    ASSERT_EQ(Files().size(), 4);
    const QString keptPath = static_cast<RRecoveryEntry *>(kept->RecoveryRecord())->recoveryPath;
    const QString oldest = static_cast<RRecoveryEntry *>(autos[0]->RecoveryRecord())->recoveryPath;

    // The limits in force delete auto-recovery files only.
    manager->SetCacheLimits(1, 1 << 30, 0, 2);
    EXPECT_EQ(Files().size(), 3);
    EXPECT_FALSE(QFile::exists(oldest));
    EXPECT_TRUE(QFile::exists(keptPath));
    // An entry whose file was deleted goes back to state 0; 3 is the state of kept changes.
    EXPECT_EQ(manager->GetState(autos[0]), 0);
    EXPECT_EQ(manager->GetState(autos[1]), 2);
    EXPECT_EQ(manager->GetState(kept), 3);

    // So does a scan of the folder.
    RRecoveryManager scan;
    // All limits at their smallest, then the folder scan: every auto file is deleted and only the
    // kept one is left.
    scan.SetCacheLimits(1, 1, 0, 0);
    scan.SetRecoveryDir(folder);
    EXPECT_EQ(Files(), QStringList{QFileInfo(keptPath).fileName()});
}

TEST_F(RecoveryManager, KeepThatWouldDeleteKeptChangesNamesThemFirst)
{
    orvotest::RecordingSink sink;
    Bytes model(64, 0);
    RFile *first = Open(model, QStringLiteral("first.bin"));
    Overwrite(first, model, 0, {1});
    ASSERT_EQ(manager->KeepChangesForLater(first), 0);
    const QString firstPath = static_cast<RRecoveryEntry *>(first->RecoveryRecord())->recoveryPath;
    // Allows a single kept file, so a second keep would push out first.bin.
    manager->SetCacheLimits(1 << 30, 1 << 30, 1, 100);

    RFile *second = Open(model, QStringLiteral("second.bin"));
    Overwrite(second, model, 2, {3});
    sink.answer = 1;
    // The box names the kept file that would be deleted, and answer 1 cancels with nothing
    // deleted.
    EXPECT_EQ(manager->CheckCacheSpace(second, true), R_CANCELLED);
    ASSERT_EQ(sink.boxes.size(), 1);
    EXPECT_TRUE(sink.boxes[0].contains(QStringLiteral("'first.bin'")))
        << sink.boxes[0].toStdString();
    EXPECT_TRUE(QFile::exists(firstPath));
    // Without the user's agreement a keep never deletes one either.
    ASSERT_EQ(manager->KeepChangesForLater(second), 0);
    EXPECT_TRUE(QFile::exists(firstPath));
    EXPECT_EQ(Files().size(), 2);

    Overwrite(second, model, 3, {4});
    // Answer 5 agrees: the next keep deletes first.bin and resets its state to 0.
    sink.answer = 5;
    EXPECT_EQ(manager->CheckCacheSpace(second, true), 0);
    ASSERT_EQ(manager->KeepChangesForLater(second), 0);
    EXPECT_FALSE(QFile::exists(firstPath));
    EXPECT_EQ(manager->GetState(first), 0);
    EXPECT_EQ(Files().size(), 1);
}

TEST_F(RecoveryManager, SavingRemovesTheFileAndTheEntry)
{
    Bytes model(64, 0);
    RFile *doc = Open(model);
    Overwrite(doc, model, 0, {1});
    manager->GetEntryForFile(doc, true);
    // The entry must exist before WriteAutoRecovery will write it.
    ASSERT_EQ(manager->WriteAutoRecovery(doc), 0);
    ASSERT_EQ(Files().size(), 1);
    EXPECT_GT(CacheBytes(RRecoveryEntry::TypeAuto), 0);
    EXPECT_EQ(manager->RemoveRecovery(doc), 0);
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_EQ(manager->GetEntryCount(), 0);
    // Removing the entry also gives back its bytes in the auto cache total.
    EXPECT_EQ(CacheBytes(RRecoveryEntry::TypeAuto), 0);
    EXPECT_TRUE(manager->GetStatusText(doc).endsWith(QStringLiteral("None Active")));
}

TEST_F(RecoveryManager, AutoFilesWaitForTheRecoverChangesDialog)
{
    Bytes model(64, 0);
    RFile *doc = Open(model, QStringLiteral("crashed.bin"));
    const QString path = doc->Name();
    Overwrite(doc, model, 0, {1});
    manager->GetEntryForFile(doc, true);
    ASSERT_EQ(manager->WriteAutoRecovery(doc), 0);
    // A crash: the document goes without a word to the manager.
    doc->SetRecoveryRecord(nullptr);
    manager.reset();
    Close(doc);

    // A fresh manager must be installed as the service and pointed at the same folder before the
    // document is reopened.
    manager = std::make_unique<RRecoveryManager>();
    RRecoveryService::Install(manager.get());
    manager->SetRecoveryDir(folder);
    doc = OpenPath(path);
    // Loading returns this code and applies nothing: the document stays unmodified until the
    // choices are made.
    EXPECT_EQ(manager->LoadRecovery(doc, false), RRecoveryManager::NotEnoughDiskSpace);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(manager->IsAutoRecovery(static_cast<RRecoveryEntry *>(doc->RecoveryRecord())));
    // The user unchecks it: the file goes.
    std::vector<bool> flags{false};
    // One flag for each document; false discards that document's auto file.
    manager->ApplyRecoveryChoices({doc}, &flags);
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_FALSE(doc->IsModified());
}

TEST_F(RecoveryManager, ChangedFileOnDiskIsNotAppliedWithoutAsking)
{
    Bytes model(64, 0);
    RFile *doc = Open(model, QStringLiteral("touched.bin"));
    const QString path = doc->Name();
    Overwrite(doc, model, 0, {1});
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    Close(doc);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Moving the file's modification time an hour back makes it differ from what the kept entry
    // recorded.
    f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    f.close();

    doc = OpenPath(path);
    EXPECT_EQ(manager->LoadRecovery(doc, false), RRecoveryManager::NotEnoughDiskSpace);
    EXPECT_TRUE(
        manager->IsModifiedSinceRecovery(static_cast<RRecoveryEntry *>(doc->RecoveryRecord())));
    std::vector<bool> flags{true};
    // The entry is ticked, and the contents must then equal the model.
    manager->ApplyRecoveryChoices({doc}, &flags);
    EXPECT_EQ(doctest::ReadAll(doc), model);
}

} // namespace
