// Background work of a page (running sorts, the find thread, the stored
// found node, highlight ids) and the list of shared realtime templates.
#include "PageTestSupport.h"

#include "base/containers/RList.h"
#include "base/threads/RThread.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariableRows.h"
#include "page/RSharedTemplateList.h"

#include <QPointer>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

using namespace pagetest;

namespace {

// A sort that holds its worker until released.
class HeldJob : public RWorkerJob
{
public:
    // Points at a counter the test owns; the job reads it from its worker thread, so it must
    // outlive the job.
    std::atomic<int> *release;
    explicit HeldJob(std::atomic<int> *r) : release(r) {}
    // Polls every 2 ms and returns only once the counter is nonzero, which keeps the sort worker
    // busy so the page goes on listing the sort as running.
    void Run() override
    {
        while (!release->load())
            QThread::msleep(2);
    }
};

// Returns a new instance that the caller owns. Each flag picks a fixed value or -1 for the
// highlight functions. For example, Realtime("a.bt", false, true, true) gives a line function of
// -1, a bytes function of 1 and sharing of 1.
RCompile *Realtime(const QString &name, bool line, bool bytes, bool sharing)
{
    auto *c = new RCompile;
    c->FileName = name;
    c->HighlightLineFunction = line ? 0 : -1;
    c->HighlightBytesFunction = bytes ? 1 : -1;
    c->HighlightSharing = sharing ? 1 : 0;
    return c;
}

} // namespace

TEST(TFormEditBackground, HighlightIdsParseListAndStayUnique)
{
    Environment env;
    Page p(QByteArray("abc"), false);
    TFormEdit *page = p.page.get();
    EXPECT_EQ(page->GetHighlightIdsText(), QString());
    // Parsing keeps only 3 and 7: the empty entry, the zero and the non-number are all dropped.
    page->SetHighlightIdsText(QStringLiteral("3,,0,7,x"));
    EXPECT_EQ(page->GetHighlightIdsText(), QStringLiteral("3,7"));
    page->AddHighlightId(7);
    page->AddHighlightId(-2);
    EXPECT_EQ(page->GetHighlightIdsText(), QStringLiteral("3,7,-2"));
    // Indexes follow the listed order "3,7,-2", so -2 is at index 2.
    EXPECT_EQ(page->IndexOfHighlightId(-2), 2);
    page->RemoveHighlightId(3);
    EXPECT_EQ(page->IndexOfHighlightId(3), -1);
    // Empty text clears every id.
    page->SetHighlightIdsText(QString());
    EXPECT_EQ(page->GetHighlightIdsText(), QString());
    EXPECT_EQ(page->IndexOfHighlightId(7), -1);
}

TEST(TFormEditBackground, SortIsListedWhileItRunsAndRemovesItselfAtItsEnd)
{
    Environment env;
    Page p(QByteArray("b\na\n"), true);
    TFormEdit *page = p.page.get();
    EXPECT_FALSE(page->IsSortRunning());
    EXPECT_EQ(page->GetOperationCount(), 0);
    std::atomic<int> release{0};
    // The page takes the job. Its worker stays inside Run until release is stored, so the running
    // state can be checked without racing the end of the sort.
    page->StartSort(new HeldJob(&release));
    EXPECT_TRUE(page->IsSortRunning());
    RThreadWorker *worker = page->FindOperation(RThreadWorker::SortMode);
    ASSERT_NE(worker, nullptr);
    // Operations are looked up by mode; nothing runs in mode 2, so the lookup gives null.
    EXPECT_EQ(page->FindOperation(2), nullptr);
    // The operation list is read only while it is locked. An index past the last operation gives
    // null rather than failing.
    page->LockOperations(true);
    EXPECT_EQ(page->GetOperationCount(), 1);
    EXPECT_EQ(page->GetOperation(0), worker);
    EXPECT_EQ(page->GetOperation(1), nullptr);
    page->LockOperations(false);
    // The guard turns null when the worker deletes itself, so the test can watch for that without
    // touching freed memory.
    QPointer<RThreadWorker> guard(worker);
    release.store(1);
    // Waits at most 500 × 5 ms = 2.5 s. qWait processes events, so the end of the thread can be
    // delivered.
    for (int i = 0; i < 500 && page->IsSortRunning(); ++i)
        QTest::qWait(5);
    EXPECT_FALSE(page->IsSortRunning());
    // It deletes itself once its thread finished.
    for (int i = 0; i < 500 && guard; ++i)
        QTest::qWait(5);
    EXPECT_TRUE(guard.isNull());
}

TEST(TFormEditBackground, PageWaitsForItsRunningSortWhenItGoes)
{
    Environment env;
    std::atomic<int> release{0};
    // Held through a unique_ptr so the page can be destroyed at a chosen point with reset.
    auto p = std::make_unique<Page>(QByteArray("b\na\n"), true);
    p->page->StartSort(new HeldJob(&release));
    QPointer<RThreadWorker> worker = p->page->FindOperation(RThreadWorker::SortMode);
    // The page asks the job to stop through its progress; this job ignores
    // that, so let it go from here while the page waits.
    std::thread releaser([&] {
        // The delay lets reset start waiting before the job is let go.
        QThread::msleep(50);
        release.store(1);
    });
    // Destroying the page blocks until the sort thread ends: afterwards the worker still exists
    // and its thread is finished.
    p.reset();
    releaser.join();
    ASSERT_FALSE(worker.isNull());
    EXPECT_TRUE(worker->isFinished());
}

TEST(TFormEditBackground, FindThreadIsMadeOnceAndIdleAtFirst)
{
    Environment env;
    Page p(QByteArray("abc"), false);
    EXPECT_FALSE(p.page->IsFindRunning());
    RThreadFind *thread = p.page->GetFindThread();
    ASSERT_NE(thread, nullptr);
    // A second call returns the same thread, so exactly one is made per page.
    EXPECT_EQ(p.page->GetFindThread(), thread);
    EXPECT_FALSE(p.page->IsFindRunning());
    p.page->CancelFind(); // nothing runs: returns at once
}

TEST(TFormEditBackground, StoredFoundNodeIsACopyAndNullOnlyClears)
{
    Environment env;
    Page p(QByteArray("abc"), false);
    TFormEdit *page = p.page.get();
    RVariableRow a, b;
    a.Position = 0x100;
    a.DepthWord = 1;
    b.Position = 0x120;
    // The expanded bit is part of DepthWord, and the whole word is compared after the copy.
    b.DepthWord = 2 | RVariableRow::ExpandedBit;
    RList nodes;
    nodes.Append(&a);
    nodes.Append(&b);
    page->SetStoredFoundNode(&nodes, 1);
    // Changing the original after the call leaves the stored copy at 0x100.
    a.Position = 0; // the page keeps its own copies
    RList *stored = page->GetStoredFoundNode();
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->Count, 2);
    EXPECT_NE(stored->At<RVariableRow>(0), &a);
    EXPECT_EQ(stored->At<RVariableRow>(0)->Position, 0x100);
    EXPECT_EQ(stored->At<RVariableRow>(1)->DepthWord, b.DepthWord);
    EXPECT_EQ(page->GetStoredFoundFullMatch(), 1);
    // A null list clears the node but keeps the last full-match value, 1.
    page->SetStoredFoundNode(nullptr, 0);
    EXPECT_EQ(page->GetStoredFoundNode(), nullptr);
    EXPECT_EQ(page->GetStoredFoundFullMatch(), 1);
    page->SetStoredFoundNode(&nodes, 0);
    page->ClearStoredFoundNode();
    EXPECT_EQ(page->GetStoredFoundNode(), nullptr);
}

TEST(RSharedTemplateList, OnlySharableRealtimeInstancesAreAdded)
{
    RSharedTemplateList list;
    // Sharing is on, but neither highlight function is set. The next instance has a line function
    // but sharing off. Neither is added, and neither gets HighlightShared.
    std::unique_ptr<RCompile> plain(Realtime(QStringLiteral("a.bt"), false, false, true));
    std::unique_ptr<RCompile> private_(Realtime(QStringLiteral("a.bt"), true, false, false));
    list.AddOrReplace(plain.get(), {});
    list.AddOrReplace(private_.get(), {});
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(plain->HighlightShared, 0);
    EXPECT_EQ(private_->HighlightShared, 0);

    // These two are left to the list, which deletes instances it drops, as the next test shows.
    RCompile *bytes = Realtime(QStringLiteral("a.bt"), false, true, true);
    RCompile *other = Realtime(QStringLiteral("A.bt"), true, false, true);
    list.AddOrReplace(bytes, {});
    list.AddOrReplace(other, {});
    // Names are compared case-sensitively, so "a.bt" and "A.bt" are two entries.
    EXPECT_EQ(list.GetCount(), 2); // names differ in case
    EXPECT_EQ(bytes->HighlightShared, 1);
    EXPECT_EQ(list.FindByName(QStringLiteral("a.bt")), bytes);
    // Indexes follow the order of adding.
    EXPECT_EQ(list.IndexOfName(QStringLiteral("A.bt")), 1);
    EXPECT_EQ(list.FindByName(QStringLiteral("b.bt")), nullptr);
    EXPECT_EQ(list.IndexOfName(QStringLiteral("b.bt")), -1);
}

TEST(RSharedTemplateList, ASecondInstanceRebindsThePagesAndReplacesTheFirst)
{
    Environment env;
    Page p1(QByteArray("abc"), false), p2(QByteArray("def"), false), p3(QByteArray("x"), false);
    RSharedTemplateList list;
    // The guard shows whether the list deleted the first instance.
    QPointer<RCompile> first = Realtime(QStringLiteral("t.bt"), true, false, true);
    list.AddOrReplace(first, {});
    p1.page->SetTemplateResults(first);
    p2.page->SetTemplateResults(first);
    RCompile mine;
    // p3 uses an instance of its own that was never in the list, so rebinding must leave it alone.
    p3.page->SetTemplateResults(&mine);
    const QList<TFormEdit *> pages{p1.page.get(), p2.page.get(), p3.page.get()};

    RCompile *second = Realtime(QStringLiteral("t.bt"), true, false, true);
    // The same name replaces the first instance and deletes it. The pages passed in that pointed
    // at the old instance are moved to the new one.
    list.AddOrReplace(second, pages);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetItem(0), second);
    EXPECT_EQ(p1.page->templateResults, second);
    EXPECT_EQ(p2.page->templateResults, second);
    EXPECT_EQ(p3.page->templateResults, &mine);

    // Deleting unbinds the pages first: none keeps a freed instance.
    QPointer<RCompile> guard = second;
    // Delete sets the pages bound to the item to null before deleting it.
    list.Delete(0, pages);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(p1.page->templateResults, nullptr);
    EXPECT_EQ(p2.page->templateResults, nullptr);
    EXPECT_EQ(p3.page->templateResults, &mine);
    // mine is declared after p3, so it is destroyed first; p3 drops its pointer to it here.
    p3.page->SetTemplateResults(nullptr);
}
