#include "base/threads/RProgress.h"
#include "syntax/RQueueThreads.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rqueuetest {

// A latch the test opens; jobs wait on it.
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

private:
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
};

// What the stand-in jobs did, in order.
class JobLog
{
public:
    void Add(int id)
    {
        std::lock_guard<std::mutex> l(m);
        ids.push_back(id);
        cv.notify_all();
    }
    bool WaitForCount(size_t n, int ms = 10000)
    {
        std::unique_lock<std::mutex> l(m);
        return cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return ids.size() >= n; });
    }
    std::vector<int> Ids()
    {
        std::lock_guard<std::mutex> l(m);
        return ids;
    }

private:
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> ids;
};

// A page as the symbol threads see it.
struct StandInPage : RSymbolsJob
{
    int id = 0;
    JobLog *log = nullptr;
    Gate *gate = nullptr; // when set, the job waits for it
    Gate started;         // opened when the job begins
    std::atomic<bool> ended{false};
    std::atomic<int> kind{-1};
    std::atomic<RProgress *> reporter{nullptr};
    std::atomic<bool> removed{false}; // set by the test once RemoveJob returned
    std::atomic<int> *ranAfterRemove = nullptr;

    void BuildSymbols(int k) override
    {
        if (ranAfterRemove && removed.load())
            ++*ranAfterRemove;
        kind = k;
        reporter = RProgress::GetForThread();
        started.Open();
        if (gate)
            gate->Wait();
        ended = true;
        if (log)
            log->Add(id);
    }
};

struct StandInView : RHighlightJob
{
    std::atomic<RProgress *> reporter{nullptr};
    JobLog *log = nullptr;
    void RunHighlightJobs(RThreadHighlight *) override
    {
        reporter = RProgress::GetForThread();
        log->Add(1);
    }
};

// Waits until the thread has ended its run.
bool WaitIdle(QThread *t)
{
    return t->wait(10000);
}

TEST(QueueThreadTest, ReaddedObjectMovesToTheEndAndNewestRunsFirst)
{
    JobLog log;
    Gate gate;
    StandInPage a, b, c, d;
    a.id = 1;
    b.id = 2;
    c.id = 3;
    d.id = 4;
    for (StandInPage *p : {&a, &b, &c, &d})
        p->log = &log;
    a.gate = &gate;

    RThreadSymbols thread(1);
    thread.AddJob(&a);
    a.started.Wait(); // the thread is busy with a; the rest only queues
    thread.AddJob(&b);
    thread.AddJob(&c);
    thread.AddJob(&d);
    thread.AddJob(&b); // not last: moves to the end
    thread.AddJob(&b); // already last: unchanged
    EXPECT_EQ(thread.GetQueueCount(), 3);
    EXPECT_FALSE(thread.IsQueued(static_cast<RSymbolsJob *>(&a))); // taken off while it runs
    gate.Open();

    ASSERT_TRUE(log.WaitForCount(4));
    ASSERT_TRUE(WaitIdle(&thread));
    // Queue was c, d, b: the newest request first, each object once.
    EXPECT_EQ(log.Ids(), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(thread.GetQueueCount(), 0);
    EXPECT_EQ(b.kind.load(), 1);
}

TEST(QueueThreadTest, RemoveJobWaitsForTheRunningJobOnly)
{
    JobLog log;
    Gate gate;
    StandInPage running, queued, stranger;
    running.id = 1;
    queued.id = 2;
    running.log = queued.log = &log;
    running.gate = &gate;

    RThreadSymbols thread(0);
    thread.AddJob(&running);
    running.started.Wait();
    thread.AddJob(&queued);

    // Neither of these waits for the running job.
    thread.RemoveJob(&stranger);
    thread.RemoveJob(&queued);
    EXPECT_FALSE(thread.IsQueued(&queued));

    // Queued again while it runs, so that the remover's first step (taking
    // it off the queue, under the lock that also tells it the job runs) shows.
    thread.AddJob(&running);
    ASSERT_TRUE(thread.IsQueued(&running));
    std::atomic<bool> returned{false};
    std::atomic<bool> endedWhenReturned{false};
    std::thread remover([&] {
        thread.RemoveJob(&running);
        endedWhenReturned = running.ended.load();
        returned = true;
    });
    while (thread.IsQueued(&running))
        std::this_thread::yield();
    EXPECT_FALSE(returned.load());
    gate.Open();
    remover.join();
    EXPECT_TRUE(endedWhenReturned.load());

    ASSERT_TRUE(WaitIdle(&thread));
    // The removed queued page never ran.
    EXPECT_EQ(log.Ids(), (std::vector<int>{1}));
}

TEST(QueueThreadTest, RemovedJobNeverRunsAfterRemoveReturns)
{
    // Two threads each add and remove 5000 times while the queue thread works.
    RThreadSymbols thread(1);
    std::atomic<int> violations{0};
    constexpr int kPages = 6;
    std::vector<std::unique_ptr<StandInPage>> pages;
    for (int i = 0; i < 2 * kPages; ++i) {
        pages.push_back(std::make_unique<StandInPage>());
        pages.back()->ranAfterRemove = &violations;
    }
    auto churn = [&](int first) {
        for (int i = 0; i < 5000; ++i) {
            StandInPage *p = pages[first + i % kPages].get();
            p->removed = false;
            thread.AddJob(p);
            if (i % 3 == 0)
                std::this_thread::yield();
            thread.RemoveJob(p);
            p->removed = true;
        }
    };
    std::thread other(churn, kPages);
    churn(0);
    other.join();
    ASSERT_TRUE(WaitIdle(&thread));
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(thread.GetQueueCount(), 0);
}

// Lingers after its run found the queue empty, as a thread may when the
// system is busy, so a start() in that window would be lost.
class SlowEndingSymbols : public RThreadSymbols
{
public:
    SlowEndingSymbols() : RThreadSymbols(1) {}
    ~SlowEndingSymbols() override { Shutdown(); }

protected:
    void run() override
    {
        RThreadSymbols::run();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

TEST(QueueThreadTest, JobAddedWhileTheThreadEndsIsStillRun)
{
    // Each job's end wakes the test, which adds the next one while the run
    // that found its queue empty is on its way out.
    JobLog log;
    StandInPage page;
    page.log = &log;
    SlowEndingSymbols thread;
    for (size_t i = 1; i <= 200; ++i) {
        thread.AddJob(&page);
        ASSERT_TRUE(log.WaitForCount(i, 5000)) << "job " << i << " stranded";
    }
    ASSERT_TRUE(WaitIdle(&thread));
}

TEST(QueueThreadTest, HighlightAndSymbolThreadsReportOnTheirFixedReporters)
{
    RProgress::CreateAll();
    JobLog log;
    StandInView view;
    view.log = &log;
    StandInPage first, second;
    first.log = second.log = &log;

    RThreadHighlight highlight;
    RThreadSymbols symbols1(1);
    RThreadSymbols symbols0(0);
    highlight.AddJob(&view);
    symbols1.AddJob(&first);
    symbols0.AddJob(&second);
    ASSERT_TRUE(log.WaitForCount(3));
    EXPECT_EQ(view.reporter.load(), RProgress::GetHighlight());
    EXPECT_EQ(first.reporter.load(), RProgress::GetSymbols(1));
    EXPECT_EQ(second.reporter.load(), RProgress::GetSymbols(2));
    EXPECT_EQ(first.kind.load(), 1);
    EXPECT_EQ(second.kind.load(), 0);
}

TEST(QueueThreadTest, ProcessWideThreadsAreCreatedOnceAndDeleted)
{
    DeleteQueueThreads(); // the syntax tests before this one may have started them
    EXPECT_EQ(RThreadParse::Get(), nullptr);
    RThreadParse *parse = RThreadParse::GetOrCreate();
    EXPECT_EQ(RThreadParse::GetOrCreate(), parse);
    RThreadSymbols *s1 = RThreadSymbols::GetOrCreate(1);
    RThreadSymbols *s0 = RThreadSymbols::GetOrCreate(0);
    EXPECT_NE(s1, s0);
    EXPECT_EQ(RThreadSymbols::Get(1), s1);
    EXPECT_EQ(RThreadSymbols::Get(0), s0);
    EXPECT_NE(RThreadHighlight::GetOrCreate(), nullptr);
    DeleteQueueThreads();
    EXPECT_EQ(RThreadParse::Get(), nullptr);
    EXPECT_EQ(RThreadSymbols::Get(1), nullptr);
    EXPECT_EQ(RThreadHighlight::Get(), nullptr);
}

// ---------------------------------------------------------------- parse jobs

// A parse state whose trees are counted tokens, so the version rule can be
// driven without a grammar.
struct StandInParseState : RParseJob
{
    enum EditAt { NoEdit, DuringParse, BeforeInstall };

    std::mutex lock; // stands for the state's read-write lock
    int32_t version = 0;
    TSTree *tree = nullptr;
    int outdated = 1;
    bool parseFails = false;
    EditAt editAt = NoEdit;
    int liveTrees = 0;
    int finishedCalls = 0;
    Rint64 finishedStart = -1, finishedEnd = -1;
    TSTree *oldTreeSeen = nullptr;

    TSTree *NewTree()
    {
        ++liveTrees;
        return reinterpret_cast<TSTree *>(new int(0));
    }
    void Edit()
    {
        std::lock_guard<std::mutex> l(lock);
        ++version;
        outdated = 1;
    }

    void LockParseState(bool) override { lock.lock(); }
    void UnlockParseState() override { lock.unlock(); }
    int32_t GetParseVersion() const override { return version; }
    TSTree *GetParseTree() const override { return tree; }
    void SetParseTree(TSTree *t) override
    {
        tree = t;
        outdated = 0;
    }
    TSTree *ParseTree(TSTree *oldTree) override
    {
        oldTreeSeen = oldTree;
        if (editAt == DuringParse)
            Edit();
        return parseFails ? nullptr : NewTree();
    }
    void GetChangedRange(TSTree *oldTree, TSTree *, Rint64 &start, Rint64 &end) override
    {
        if (editAt == BeforeInstall)
            Edit();
        start = oldTree ? 10 : 0;
        end = oldTree ? 20 : 100;
    }
    void OnParseFinished(Rint64 start, Rint64 end) override
    {
        ++finishedCalls;
        finishedStart = start;
        finishedEnd = end;
    }
    TSTree *CopyTree(TSTree *) override { return NewTree(); }
    void DeleteTree(TSTree *t) override
    {
        if (!t)
            return;
        --liveTrees;
        delete reinterpret_cast<int *>(t);
    }
    ~StandInParseState() override { DeleteTree(tree); }
};

TEST(ParseJobTest, NewTreeReplacesTheOldOnlyWhenTheVersionHeld)
{
    struct Case
    {
        const char *name;
        bool withOldTree;
        bool parseFails;
        StandInParseState::EditAt editAt;
        bool installed;
    };
    const Case cases[] = {
        {"first parse", false, false, StandInParseState::NoEdit, true},
        {"reparse over old tree", true, false, StandInParseState::NoEdit, true},
        {"time limit or failure", true, true, StandInParseState::NoEdit, false},
        {"edited while parsing", true, false, StandInParseState::DuringParse, false},
        {"edited before install", true, false, StandInParseState::BeforeInstall, false},
        {"first parse edited", false, false, StandInParseState::DuringParse, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StandInParseState s;
        TSTree *old = c.withOldTree ? s.NewTree() : nullptr;
        s.tree = old;
        s.parseFails = c.parseFails;
        s.editAt = c.editAt;
        const int outdatedBefore = s.outdated;

        EXPECT_EQ(RThreadParse::RunParseJob(&s), c.installed);
        // The parser got a copy, never the state's own tree.
        if (c.withOldTree) {
            EXPECT_NE(s.oldTreeSeen, nullptr);
            EXPECT_NE(s.oldTreeSeen, old);
        } else {
            EXPECT_EQ(s.oldTreeSeen, nullptr);
        }
        if (c.installed) {
            EXPECT_NE(s.tree, old);
            EXPECT_NE(s.tree, nullptr);
            EXPECT_EQ(s.outdated, 0);
            EXPECT_EQ(s.finishedCalls, 1);
            EXPECT_EQ(s.finishedStart, c.withOldTree ? 10 : 0);
            EXPECT_EQ(s.finishedEnd, c.withOldTree ? 20 : 100);
        } else {
            EXPECT_EQ(s.tree, old);
            EXPECT_EQ(s.finishedCalls, 0);
            if (c.editAt == StandInParseState::NoEdit) {
                EXPECT_EQ(s.outdated, outdatedBefore);
            }
        }
        // Only the current tree is left alive: copies and losers are freed.
        EXPECT_EQ(s.liveTrees, s.tree ? 1 : 0);
    }
}

// A state whose parse waits for the test, so an edit can land in the middle.
struct GatedParseState : StandInParseState
{
    Gate *gate = nullptr;
    Gate parsing;
    TSTree *ParseTree(TSTree *oldTree) override
    {
        parsing.Open();
        if (gate)
            gate->Wait();
        return StandInParseState::ParseTree(oldTree);
    }
    void OnParseFinished(Rint64 start, Rint64 end) override
    {
        StandInParseState::OnParseFinished(start, end);
        done.Open();
    }
    Gate done;
};

TEST(ParseJobTest, EditDuringAThreadedParseDiscardsItAndTheRequeueParsesAgain)
{
    Gate gate;
    GatedParseState s;
    s.gate = &gate;
    RThreadParse thread;
    thread.AddJob(&s);
    s.parsing.Wait();
    s.Edit(); // an edit raises the version and queues the state again
    thread.AddJob(&s);
    gate.Open();
    s.done.Wait();
    ASSERT_TRUE(WaitIdle(&thread));
    std::lock_guard<std::mutex> l(s.lock);
    EXPECT_EQ(s.finishedCalls, 1); // only the second parse was kept
    EXPECT_NE(s.tree, nullptr);
    EXPECT_EQ(s.outdated, 0);
    EXPECT_EQ(s.liveTrees, 1);
}

TEST(ParseJobTest, ChangedRangeWithoutOldTreeIsTheWholeStretch)
{
    Rint64 start = -1, end = -1;
    RParseJob::ChangedByteRange(nullptr, nullptr, nullptr, false, 1000, 50, start, end);
    EXPECT_EQ(start, 1000);
    EXPECT_EQ(end, 1050);
}

} // namespace rqueuetest
