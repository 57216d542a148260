#include "ThreadsTestSupport.h"
#include "HeadlessRecorder.h"

#include "base/threads/RThread.h"

#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

using namespace threadstest;

namespace rthreadtest {

// One-shot latch: once opened it stays open, and every waiter, present or later, passes.
class Gate
{
public:
    void Open()
    {
        // Under the lock: the waiter may destroy the gate once it is open.
        std::lock_guard<std::mutex> l(m);
        open = true;
        cv.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [this] { return open; });
    }
    // Waits for the gate or until stop() holds, polling every millisecond.
    bool WaitOr(const std::function<bool()> &stop)
    {
        std::unique_lock<std::mutex> l(m);
        // Only Open notifies cv, so a cancellation is seen by polling stop() between 1 ms waits.
        // The result is false only if stop() held before the gate opened.
        while (!open) {
            if (stop())
                return false;
            cv.wait_for(l, std::chrono::milliseconds(1));
        }
        return true;
    }
    bool IsOpen()
    {
        std::lock_guard<std::mutex> l(m);
        return open;
    }

private:
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
};

// A search engine whose find-all runs until cancelled or let go.
class StandInEngine : public RFindThreadEngine
{
public:
    Gate release;        // lets a blocking find-all end normally
    Gate findAllStarted; // opened when find-all begins
    std::atomic<bool> findAllEnded{false};
    std::atomic<RProgress *> reporter{nullptr};
    QString takenFind, takenReplace;
    int takenFindType = -1, takenReplaceType = -1;
    RFindSetup lastSetup;

    void SetRunsInThread(bool) override {}
    // The 7 is what StartFind hands back to its caller. The upper-cased text lets tests tell the
    // prepared text from the raw one.
    int SetupFind(const RFindSetup &s) override
    {
        lastSetup = s;
        prepared = s.FindText.toUpper();
        return 7;
    }
    // 8 is what StartReplace hands back, telling a replace setup from a find.
    int SetupReplace(const RFindSetup &s) override
    {
        lastSetup = s;
        prepared = s.FindText.toUpper();
        preparedReplace = s.ReplaceText.toUpper();
        return 8;
    }
    int FindAll(TFormEdit *, int, Rint64) override
    {
        // Begin on the find thread picks up that thread's own reporter, which is kept for the test
        // to compare.
        RProgress *p = RProgress::Begin(-1);
        reporter = p;
        findAllStarted.Open();
        const bool released = release.WaitOr([p] { return p->CancelReason.load() != 0; });
        findAllEnded = true;
        p->End();
        // -90 marks the cancelled end, which the first test expects as the first job's result.
        return released ? 0 : -90;
    }
    int FindNext(int direction, Rint64 &position, Rint64 &length) override
    {
        reporter = RProgress::GetForThread();
        // A start at 100 with direction 1 reports position 101 and length 3.
        position += direction;
        length = 3;
        return 0;
    }
    // The fixed results 5 and 101 let the tests tell the replace kinds apart in the reports.
    int ReplaceAll(TFormEdit *, Rint64 &, Rint64 &) override { return 5; }
    int ReplaceNext(int, Rint64 &, Rint64 &) override { return 101; }
    int FindInFiles(RFindRanges *, const QString &folder, const QString &mask,
                    bool replace) override
    {
        // Records folder, mask and mode as one string, for example "/data|*.bin|r" for a replace.
        filesCall = folder + QLatin1Char('|') + mask + (replace ? "|r" : "|f");
        return 0;
    }
    void ResetFileSet(RFindRanges *) override { ++fileSetResets; }
    QString GetPreparedFindText() const override { return prepared; }
    // The fixed types 3 and 4 are what callers receive through TakeFind and TakeReplace.
    int GetPreparedFindType() const override { return 3; }
    QString GetPreparedReplaceText() const override { return preparedReplace; }
    int GetPreparedReplaceType() const override { return 4; }
    Rint64 GetHitCount() const override { return 42; }
    QString GetMissingCaptureGroup() const override { return QString(); }
    RFindSettings *GetSettings() override { return nullptr; }
    int GetScopeKind(const QString &) const override { return -1; }
    int CheckClosingWindow(QObject *) override { return 0; }
    // Called on the callers engine given to StartFind or StartReplace, with the prepared text and
    // type.
    void TakeFind(const QString &text, int type) override
    {
        takenFind = text;
        takenFindType = type;
    }
    void TakeReplace(const QString &text, int type) override
    {
        takenReplace = text;
        takenReplaceType = type;
    }

    QString prepared, preparedReplace, filesCall;
    int fileSetResets = 0;
};

// onFindFinished as the find bar would see it.
struct Finished
{
    int kind, result, noBar, secondRanges;
    QString text;
    qlonglong position, length, hits;
};

// Takes the signal directly on the worker; connected by name because the page
// type is only declared here.
class FinishedLog : public QObject
{
    Q_OBJECT

public:
    // The signal carries ten arguments and the slot takes nine; Qt drops the trailing one.
    // OnFinished runs on the emitting worker thread, hence the mutex.
    explicit FinishedLog(RThreadFind *t)
    {
        connect(t,
                SIGNAL(onFindFinished(TFormEdit *, int, int, int, int, QString, qlonglong,
                                      qlonglong, qlonglong, qlonglong)),
                this,
                SLOT(OnFinished(TFormEdit *, int, int, int, int, QString, qlonglong, qlonglong,
                                qlonglong)),
                Qt::DirectConnection);
    }
    // Waits up to 10 s; false means fewer than n reports arrived.
    bool WaitForCount(size_t n)
    {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, std::chrono::seconds(10), [&] { return items.size() >= n; });
    }
    // Returns a copy, so it can be read without the lock.
    std::vector<Finished> Items()
    {
        std::lock_guard<std::mutex> l(m);
        return items;
    }

public slots:
    void OnFinished(TFormEdit *, int kind, int result, int noBar, int second, QString text,
                    qlonglong pos, qlonglong len, qlonglong hits)
    {
        std::lock_guard<std::mutex> l(m);
        items.push_back({kind, result, noBar, second, text, pos, len, hits});
        cv.notify_all();
    }

private:
    std::mutex m;
    std::condition_variable cv;
    std::vector<Finished> items;
};

// Lingers after releasing its busy lock, so a start() right after the next
// StartFind returned would be lost unless StartFind waits for the run's end.
class SlowEndingFind : public RThreadFind
{
public:
    using RThreadFind::RThreadFind;
    // The running thread calls run in this class, so the thread is waited for before this part is
    // destroyed.
    ~SlowEndingFind() override { wait(); }

protected:
    void run() override
    {
        RThreadFind::run();
        // The sleep after RThreadFind::run returns widens the gap the class comment describes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
};

class WorkerThreadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetProcessState();
        RProgress::SetClock(nullptr);
    }
    void TearDown() override
    {
        // Removes the callback installed by the variable-search test, which refers to a local
        // vector of that test.
        RThreadFind::SetVariablesSearch(nullptr);
        ResetProcessState();
        RProgress::SetClock(nullptr);
    }
    static int CancelledMessages()
    {
        return orvotest::Recorder()->StatusTexts().filter(QStringLiteral("Cancelled.")).size();
    }
    static RFindSetup Setup(const QString &text)
    {
        RFindSetup s;
        s.FindText = text;
        return s;
    }
};

TEST_F(WorkerThreadsTest, SecondFindStartCancelsTheFirstSilentlyAndTheFirstStillFinishes)
{
    auto *engine = new StandInEngine;
    SlowEndingFind thread(engine);
    FinishedLog log(&thread);
    // Receives TakeFind/TakeReplace from StartFind, checked right after.
    StandInEngine callers;

    // The first job passes 1 as its fifth and last arguments; its report below carries noBar 1 and
    // secondRanges 1, and BarWanted is 0.
    EXPECT_EQ(thread.StartFind(RThreadFind::FindAllKind, 0, 0, 0, 1, &callers, Setup("abc"), 1), 7);
    EXPECT_EQ(callers.takenFind, QStringLiteral("ABC"));
    EXPECT_EQ(callers.takenFindType, 3);
    EXPECT_EQ(thread.GetProgress()->BarWanted.load(), 0); // no-bar job
    thread.start();
    engine->findAllStarted.Wait();
    EXPECT_EQ(engine->reporter.load(), thread.GetProgress());

    // Returns only once the first job has ended and reported.
    EXPECT_EQ(thread.StartFind(RThreadFind::FindNextKind, 1, 100, 0, 0, nullptr, Setup("x"), 0), 7);
    // The second StartFind cancelled the blocked find-all and waited for it to end through the
    // cancel path with -90.
    EXPECT_TRUE(engine->findAllEnded.load());
    ASSERT_EQ(log.Items().size(), 1u);
    EXPECT_EQ(thread.GetProgress()->BarWanted.load(), 1);
    thread.start();
    ASSERT_TRUE(log.WaitForCount(2));
    ASSERT_TRUE(thread.wait(10000));

    const std::vector<Finished> items = log.Items();
    EXPECT_EQ(items[0].kind, RThreadFind::FindAllKind);
    EXPECT_EQ(items[0].result, -90);
    EXPECT_EQ(items[0].noBar, 1);
    EXPECT_EQ(items[0].secondRanges, 1);
    EXPECT_EQ(items[0].text, QStringLiteral("ABC"));
    EXPECT_EQ(items[1].kind, RThreadFind::FindNextKind);
    EXPECT_EQ(items[1].result, 0);
    EXPECT_EQ(items[1].position, 101);
    EXPECT_EQ(items[1].length, 3);
    EXPECT_EQ(items[1].hits, 42);
    // The replaced job is cancelled without a "Cancelled." status, and ReportCancellation is back
    // to 1 afterwards.
    EXPECT_EQ(CancelledMessages(), 0);
    EXPECT_EQ(thread.GetProgress()->ReportCancellation.load(), 1);
}

TEST_F(WorkerThreadsTest, CancelReportsAndNotifiesAsAsked)
{
    struct Case
    {
        bool report, notify;
    };
    // All four combinations of report and notify, with wait on.
    for (const Case c :
         {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "report " << c.report << " notify " << c.notify);
        // Cleared for each case, so each case counts only its own messages.
        orvotest::Recorder()->ClearRecord();
        auto *engine = new StandInEngine;
        RThreadFind thread(engine);
        FinishedLog log(&thread);
        thread.StartFind(RThreadFind::FindAllKind, 0, 0, 0, 0, nullptr, Setup("a"), 0);
        thread.start();
        engine->findAllStarted.Wait();
        thread.Cancel(true, c.report, c.notify);
        // With wait, the job has ended when Cancel returns.
        EXPECT_TRUE(engine->findAllEnded.load());
        ASSERT_TRUE(thread.wait(10000));
        // notify controls the onFindFinished report, and report controls the status message.
        EXPECT_EQ(log.Items().size(), c.notify ? 1u : 0u);
        EXPECT_EQ(CancelledMessages(), c.report ? 1 : 0);
    }
}

TEST_F(WorkerThreadsTest, JobKindsReachTheirEngineCalls)
{
    auto *engine = new StandInEngine;
    RThreadFind thread(engine);
    FinishedLog log(&thread);
    StandInEngine callers;

    EXPECT_EQ(thread.StartReplace(RThreadFind::ReplaceNextKind, 1, 0, 0, &callers,
                                  [] {
                                      RFindSetup s;
                                      s.FindText = "f";
                                      s.ReplaceText = "r";
                                      return s;
                                  }()),
              8);
    EXPECT_EQ(callers.takenFind, QStringLiteral("F"));
    EXPECT_EQ(callers.takenReplace, QStringLiteral("R"));
    EXPECT_EQ(callers.takenReplaceType, 4);
    EXPECT_EQ(thread.GetReplaceText(), QStringLiteral("R"));
    thread.start();
    ASSERT_TRUE(log.WaitForCount(1));

    thread.StartReplace(RThreadFind::ReplaceAllKind, 0, 0, 0, nullptr, Setup("f"));
    thread.start();
    ASSERT_TRUE(log.WaitForCount(2));

    thread.SetFilesScope(nullptr, QStringLiteral("/data"), QStringLiteral("*.bin"));
    // The scope set just before reaches the engine's FindInFiles with replace on.
    thread.StartReplace(RThreadFind::ReplaceInFilesKind, 0, 0, 0, nullptr, Setup("f"));
    thread.start();
    ASSERT_TRUE(log.WaitForCount(3));

    // Kind 99 matches no job, yet a report still comes, with result 0.
    thread.StartFind(99, 0, 0, 0, 0, nullptr, Setup("f"), 0);
    thread.start();
    ASSERT_TRUE(log.WaitForCount(4));
    ASSERT_TRUE(thread.wait(10000));

    const std::vector<Finished> items = log.Items();
    EXPECT_EQ(items[0].result, 101);
    EXPECT_EQ(items[1].result, 5);
    EXPECT_EQ(engine->filesCall, QStringLiteral("/data|*.bin|r"));
    EXPECT_EQ(items[3].result, 0); // unknown kind
}

TEST_F(WorkerThreadsTest, VariableSearchNotFoundAfterWrapReportsWrappedUnlessSecondRanges)
{
    std::vector<int> modes;
    // Records the mode each job passes, and answers 1 for mode 16 and -91 otherwise.
    RThreadFind::SetVariablesSearch([&modes](RThreadFind *, TFormEdit *, int mode) {
        modes.push_back(mode);
        return mode == 16 ? 1 : -91;
    });
    struct Case
    {
        int kind, secondRanges, result;
    };
    // Kinds 2, 3 and 4 reach the callback with modes 15, 16 and 17. A -91 comes back as 100 unless
    // secondRanges is set, and mode 16's 1 passes through.
    const Case cases[] = {{2, 0, 100}, {2, 1, -91}, {3, 0, 1}, {4, 0, 100}};
    RThreadFind thread(new StandInEngine);
    FinishedLog log(&thread);
    size_t n = 0;
    for (const Case &c : cases) {
        thread.StartFind(c.kind, 0, 0, 0, 0, nullptr, Setup("v"), c.secondRanges);
        thread.start();
        ASSERT_TRUE(log.WaitForCount(++n));
        EXPECT_EQ(log.Items().back().result, c.result) << "kind " << c.kind;
    }
    ASSERT_TRUE(thread.wait(10000));
    EXPECT_EQ(modes, (std::vector<int>{15, 15, 16, 17}));
}

// ---------------------------------------------------------------- recovery

class StandInRecoveryManager : public RRecoveryWriter
{
public:
    Gate *gate = nullptr; // when set, writes wait for it (or for a cancel)
    Gate writing;         // opened when a write begins
    std::atomic<int> pausedWrites{0};
    std::function<bool()> paused;

    int WriteRecoveryFile(RFile *file) override
    {
        // Counts writes begun while the test holds a pause; the pause test expects none.
        if (paused && paused())
            ++pausedWrites;
        RProgress *p = RProgress::Begin(100);
        writing.Open();
        bool ok = true;
        if (gate)
            ok = gate->WaitOr([p] { return p->CancelReason.load() != 0; });
        p->End();
        // A cancelled write is not recorded.
        if (!ok)
            return -90;
        std::lock_guard<std::mutex> l(m);
        written.push_back(file);
        return 0;
    }
    std::vector<RFile *> Written()
    {
        std::lock_guard<std::mutex> l(m);
        return written;
    }

private:
    std::mutex m;
    std::vector<RFile *> written;
};

RFile *FakeFile(int n)
{
    return reinterpret_cast<RFile *>(static_cast<uintptr_t>(0x1000 * n));
}

TEST_F(WorkerThreadsTest, RecoveryQueuesOnceAndWritesNewestFirst)
{
    StandInRecoveryManager manager;
    RThreadRecovery thread(&manager);
    thread.AddFile(FakeFile(1));
    thread.AddFile(FakeFile(2));
    thread.AddFile(FakeFile(1)); // already queued
    // Adding an already queued file changes nothing, leaving 2 entries.
    EXPECT_EQ(thread.GetQueueCount(), 2);
    thread.StartWriting();
    ASSERT_TRUE(thread.wait(10000));
    // Written in reverse order of queueing: 2, then 1.
    EXPECT_EQ(manager.Written(), (std::vector<RFile *>{FakeFile(2), FakeFile(1)}));
    EXPECT_EQ(thread.GetQueueCount(), 0);
}

TEST_F(WorkerThreadsTest, RemovingTheDocumentBeingWrittenCancelsAndWaits)
{
    Gate gate;
    StandInRecoveryManager manager;
    manager.gate = &gate;
    RThreadRecovery thread(&manager);
    thread.AddFile(FakeFile(1));
    thread.AddFile(FakeFile(2));
    thread.StartWriting();
    manager.writing.Wait(); // writing document 2, the last queued
    // RemoveFile on the document being written returns only after that write ended. The gate is
    // still closed, so only a cancel could end it.
    thread.RemoveFile(FakeFile(2));
    EXPECT_FALSE(thread.IsQueued(FakeFile(2)));
    gate.Open(); // document 1 is written normally
    ASSERT_TRUE(thread.wait(10000));
    // Document 2's write returned -90 and was not recorded.
    EXPECT_EQ(manager.Written(), (std::vector<RFile *>{FakeFile(1)}));
}

// Counts the rounds its writer spends idle while paused, and keeps them short.
class CountingRecovery : public RThreadRecovery
{
public:
    using RThreadRecovery::RThreadRecovery;
    // The run calls the override: end it before this part goes. A test that
    // stopped half-way may have left the writer paused.
    ~CountingRecovery() override
    {
        while (pauses.load() > 0)
            ResumeWriter();
        wait();
    }
    // Pause and Resume, counted here.
    void PauseWriter()
    {
        pauses.fetch_add(1);
        Pause();
    }
    void ResumeWriter()
    {
        Resume();
        pauses.fetch_sub(1);
    }
    std::atomic<int> pauses{0};
    int IdleRounds()
    {
        std::lock_guard<std::mutex> l(m);
        return rounds;
    }
    bool WaitForIdleRounds(int n)
    {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, std::chrono::seconds(10), [&] { return rounds >= n; });
    }

protected:
    // Each idle round while paused is counted and notified, then sleeps 1 ms to keep rounds short.
    void WaitWhilePaused() override
    {
        {
            std::lock_guard<std::mutex> l(m);
            ++rounds;
            cv.notify_all();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    std::mutex m;
    std::condition_variable cv;
    int rounds = 0;
};

TEST_F(WorkerThreadsTest, PauseCancelsTheWriteWhichIsRetriedAfterResume)
{
    Gate gate;
    StandInRecoveryManager manager;
    manager.gate = &gate;
    CountingRecovery thread(&manager);
    manager.paused = [&thread] { return thread.pauses.load() > 0; };
    thread.AddFile(FakeFile(1));
    thread.StartWriting();
    manager.writing.Wait();
    thread.PauseWriter(); // returns after the cancelled write ended
    // The cancelled write leaves the file queued for a retry.
    EXPECT_TRUE(thread.IsQueued(FakeFile(1)));
    EXPECT_TRUE(manager.Written().empty());
    gate.Open();
    // The second idle round from here follows a look at the queue made after
    // the gate opened: a writer that ignored the pause would have written.
    ASSERT_TRUE(thread.WaitForIdleRounds(thread.IdleRounds() + 2));
    EXPECT_TRUE(manager.Written().empty()); // nothing written while paused
    thread.ResumeWriter();
    ASSERT_TRUE(thread.wait(10000));
    EXPECT_EQ(manager.Written(), (std::vector<RFile *>{FakeFile(1)}));
    // No write began while paused, so the retry came only after ResumeWriter.
    EXPECT_EQ(manager.pausedWrites.load(), 0);
}

// Lingers after its run found the queue empty.
class SlowEndingRecovery : public RThreadRecovery
{
public:
    using RThreadRecovery::RThreadRecovery;
    ~SlowEndingRecovery() override { wait(); }

protected:
    void run() override
    {
        RThreadRecovery::run();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

TEST_F(WorkerThreadsTest, RecoveryDocumentAddedAsTheWriterEndsIsWritten)
{
    StandInRecoveryManager manager;
    SlowEndingRecovery thread(&manager);
    // Each round adds a file and restarts the writer while the previous run may still be in its 2
    // ms tail. A start lost there leaves the file unwritten, and the spin fails for that document.
    for (int i = 1; i <= 100; ++i) {
        thread.AddFile(FakeFile(i));
        thread.StartWriting();
        const bool written = SpinUntil([&] { return manager.Written().size() == size_t(i); });
        ASSERT_TRUE(written) << "document " << i << " stranded";
    }
    ASSERT_TRUE(thread.wait(10000));
}

// ---------------------------------------------------------------- worker

struct StandInSort : RWorkerJob
{
    // Points to the test's atomic; Run stores the reporter its own thread sees.
    std::atomic<RProgress *> *reporter = nullptr;
    bool *deleted = nullptr;
    void Run() override { *reporter = RProgress::GetForThread(); }
    // The worker deletes the job, so this flag is how the test sees it.
    ~StandInSort() override { *deleted = true; }
};

TEST_F(WorkerThreadsTest, WorkerRunsItsSortReportsTheEndAndDeletesItself)
{
    bool sortDeleted = false;
    std::atomic<RProgress *> sortReporter{nullptr};
    auto *sort = new StandInSort;
    sort->deleted = &sortDeleted;
    sort->reporter = &sortReporter;
    // Has no owner: the worker deletes itself after running, which the QPointer alive detects.
    auto *worker = new RThreadWorker;
    RProgress *workerReporter = worker->GetProgress();
    std::atomic<RThreadWorker *> ended{nullptr};
    // The callback receives the worker when its run ends.
    worker->SetRunEnded([&ended](RThreadWorker *w) { ended = w; });
    worker->StartSort(nullptr, sort);
    EXPECT_EQ(worker->GetMode(), RThreadWorker::SortMode);
    QPointer<RThreadWorker> alive(worker);
    // Opened on the worker once its finished signal has queued the deletion:
    // the GUI thread takes that event only after this hand-over, which the
    // sanitizer sees (Qt's own event-queue lock is hidden from it).
    Gate finished;
    QObject::connect(worker, &QThread::finished, [&finished] { finished.Open(); });
    worker->start();
    finished.Wait();
    // The QPointer goes null once the queued deletion has run.
    ASSERT_TRUE(SpinUntil([&] { return alive.isNull(); }));
    // The sort ran under the worker's own reporter.
    EXPECT_EQ(sortReporter.load(), workerReporter);
    EXPECT_EQ(ended.load(), worker);
    EXPECT_TRUE(sortDeleted);
}

} // namespace rthreadtest

#include "RThreadTest.moc"
