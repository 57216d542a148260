// Background highlighting: the selection's other occurrences and the
// highlight rules' matches found on the highlight thread, how they follow
// edits, how a job is taken off the thread, and the matching braces.
#include "EditorTestSupport.h"

#include "base/containers/RList.h"
#include "base/containers/RRangeList.h"
#include "base/threads/RProgress.h"
#include "config/records/RHighlight.h"
#include "search/RFindWorkerEngine.h"

#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

using namespace edittest;

namespace {

class EditHighlightTest : public CharSetFixture
{
protected:
    void SetUp() override
    {
        CharSetFixture::SetUp();
        RProgress::CreateAll();
        InstallFindWorkerEngine();
    }
};

struct Ranges
{
    std::vector<std::pair<Rint64, Rint64>> items;
    std::vector<int32_t> backs;
};

Ranges Read(RRangeList &list)
{
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    Ranges r;
    for (int i = 0; i < list.GetCount(); ++i) {
        r.items.push_back({list.GetItem(i)->start, list.GetItem(i)->length});
        r.backs.push_back(list.GetItem(i)->colors.back);
    }
    return r;
}

using Pairs = std::vector<std::pair<Rint64, Rint64>>;

// A hex view over a document, 256 bytes a row, with its page.
struct DocHex
{
    std::unique_ptr<RFile> doc;
    std::unique_ptr<REditOrvo> view;
    std::unique_ptr<TestPage> page;

    explicit DocHex(const QByteArray &bytes)
    {
        doc = MakeDoc(bytes);
        view = MakeView(2200, 160);
        page = std::make_unique<TestPage>(view.get());
        page->SetDocument(doc.get());
        view->SetBytesPerLine(256);
        view->autoHighlightBackColor = 0x00FFFF;
    }
    ~DocHex() { view.reset(); }
    void Select(Rint64 start, Rint64 length)
    {
        view->selectionStart = start;
        view->selectionLength = length;
        view->UpdateSelectionHighlight();
    }
    // Edits the document and tells the view, as the page does.
    void Insert(Rint64 at, Rint64 n)
    {
        const QByteArray bytes(int(n), 'i');
        doc->InsertBytes(at, n, bytes.constData(), -1, RFile::UndoNone);
        view->FollowHighlightRanges();
    }
    void Delete(Rint64 at, Rint64 n)
    {
        doc->DeleteBytes(at, n, RFile::UndoNone);
        view->FollowHighlightRanges();
    }
    // Queues the jobs as a paint would and waits for the thread.
    bool Run(std::function<bool()> done)
    {
        view->ScheduleHighlightJobs();
        return QTest::qWaitFor(done, 5000);
    }
};

QByteArray Pattern(int n, int seed)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 131 + seed * 17 + (i >> 3)) & 0xFF);
    return b;
}

} // namespace

TEST_F(EditHighlightTest, SelectionFoundAgainOnScreenUpTo1023Bytes)
{
    const QByteArray x = Pattern(1023, 1);
    QByteArray bytes = x + Pattern(477, 2) + x + Pattern(400, 3);
    DocHex t(bytes);
    REditOrvo &v = *t.view;
    t.Select(0, 1023);
    EXPECT_TRUE(v.autoHighlightPending);
    ASSERT_TRUE(t.Run([&] { return Read(*v.autoHighlightRanges).items.size() == 2; }));
    const Ranges r = Read(*v.autoHighlightRanges);
    EXPECT_EQ(r.items, (Pairs{{0, 1023}, {1500, 1023}}));
    EXPECT_EQ(r.backs, (std::vector<int32_t>{0x00FFFF, 0x00FFFF}));

    // An insertion before a range moves it at once; a deletion over part
    // of one shortens it.
    t.Insert(100, 10);
    EXPECT_EQ(Read(*v.autoHighlightRanges).items, (Pairs{{0, 1033}, {1510, 1023}}));
    t.Delete(1500, 20);
    EXPECT_EQ(Read(*v.autoHighlightRanges).items, (Pairs{{0, 1033}, {1500, 1013}}));
    EXPECT_TRUE(v.autoHighlightPending && v.highlightRulesPending);

    // 1024 bytes: no selection highlight, and at once.
    t.Select(0, 1024);
    EXPECT_EQ(v.autoHighlightRanges->GetCount(), 0);
}

TEST_F(EditHighlightTest, TextSelectionsMatchWordsAndSkipBlanks)
{
    TextView t("foo bar foo foobar Foo\n", false);
    REditOrvo &v = *t.view;
    v.autoHighlightBackColor = 0x00FFFF;
    auto run = [&](Rint64 start, Rint64 length) {
        v.selectionStart = start;
        v.selectionLength = length;
        v.UpdateSelectionHighlight();
        v.ScheduleHighlightJobs();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            RThreadHighlight *thread = RThreadHighlight::Get();
            return thread && thread->GetQueueCount() == 0 && !thread->isRunning();
        }));
        QCoreApplication::processEvents();
        return Read(*v.autoHighlightRanges).items;
    };
    EXPECT_EQ(run(0, 3), (Pairs{{0, 3}, {8, 3}, {12, 3}, {19, 3}}));
    v.autoHighlightMatchCase = 1;
    EXPECT_EQ(run(0, 3), (Pairs{{0, 3}, {8, 3}, {12, 3}}));
    v.autoHighlightWholeWord = 1;
    EXPECT_EQ(run(0, 3), (Pairs{{0, 3}, {8, 3}}));
    // Not one word, or nothing but blanks: nothing to find.
    EXPECT_EQ(run(0, 5), Pairs{});
    v.autoHighlightWholeWord = 0;
    EXPECT_EQ(run(3, 1), Pairs{});
}

// Unwrapped lines far wider than the view: a copy of the selection that
// starts on screen is found however far it runs past the right edge, and
// with the view scrolled right the columns shown there are searched.
TEST_F(EditHighlightTest, LongUnwrappedLinesAreSearchedWhereShown)
{
    QByteArray line(1100, 'a');
    uint32_t x = 1;
    for (int i = 0; i < line.size(); ++i) {
        x = x * 1103515245u + 12345u;
        line[i] = char('a' + (x >> 16) % 26);
    }
    TextView t(line + "\n" + line + "\n", false);
    REditOrvo &v = *t.view;
    v.autoHighlightBackColor = 0x00FFFF;
    auto run = [&](Rint64 start, Rint64 length) {
        v.selectionStart = start;
        v.selectionLength = length;
        v.UpdateSelectionHighlight();
        v.ScheduleHighlightJobs();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            RThreadHighlight *thread = RThreadHighlight::Get();
            return thread && thread->GetQueueCount() == 0 && !thread->isRunning();
        }));
        QCoreApplication::processEvents();
        return Read(*v.autoHighlightRanges).items;
    };
    ASSERT_EQ(v.horizontalOffset, 0);
    EXPECT_EQ(run(0, 900), (Pairs{{0, 900}, {1101, 900}}));
    EXPECT_EQ(run(50, 1000), (Pairs{{50, 1000}, {1151, 1000}}));

    v.SetHorizontalOffset(int(920 * v.charWidth));
    ASSERT_GT(v.horizontalOffset, 900 * v.charWidth);
    EXPECT_EQ(run(950, 100), (Pairs{{950, 100}, {2051, 100}}));
}

TEST_F(EditHighlightTest, RulesMatchOnTheThreadAndColourRows)
{
    DocHex t("xxabbbcxx abc xyz");
    REditOrvo &v = *t.view;
    RHighlight expression;
    expression.SetMethod(2);
    expression.AddEntry(QStringLiteral("b+c"), RColor(-1, -1));
    expression.SetCustomColor(1, RColor(0x0000FF, 0x00FF00));
    RHighlight bytesRule;
    bytesRule.AddEntry(QStringLiteral("'z'"), RColor(-1, -1));
    bytesRule.SetCustomColor(1, RColor(-1, 0xFF0000));
    RList rules;
    rules.Append(&bytesRule);
    rules.Append(&expression);
    v.SetHighlightRules(&rules);
    EXPECT_TRUE(v.highlightRulesPending);
    auto found = [&]() {
        std::lock_guard<std::mutex> lock(v.highlightMutex);
        auto *copy = static_cast<RHighlight *>(v.highlightRules->Items[1]);
        return Read(*copy->GetFoundRanges()).items;
    };
    ASSERT_TRUE(t.Run([&] { return found().size() == 2; }));
    EXPECT_EQ(found(), (Pairs{{3, 4}, {11, 2}}));

    uint8_t bytes[17];
    int32_t fore[17], back[17];
    v.GetRowData(0, 17, bytes, fore, back);
    EXPECT_EQ(back[2], -1);
    EXPECT_EQ(back[3], 0x00FF00);
    EXPECT_EQ(fore[6], 0x0000FF);
    EXPECT_EQ(back[11], 0x00FF00);
    EXPECT_EQ(back[16], 0xFF0000); // the byte rule, coloured as the row is read

    // Rule matches follow edits too.
    t.Insert(0, 5);
    EXPECT_EQ(found(), (Pairs{{8, 4}, {16, 2}}));
    v.SetHighlightRules(nullptr);
    EXPECT_EQ(v.highlightRules, nullptr);
}

TEST_F(EditHighlightTest, SwitchingOffWaitsForTheRunningJob)
{
    const QByteArray x = Pattern(64, 4);
    DocHex t(x + x);
    REditOrvo &v = *t.view;
    std::atomic<bool> started{false}, released{false};
    v.highlightJobProbe = [&] {
        started = true;
        while (!released.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    t.Select(0, 64);
    v.ScheduleHighlightJobs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        released = true;
    });
    v.SetAutoHighlight(0);
    // Returned only once the job had left.
    EXPECT_TRUE(released.load());
    EXPECT_EQ(v.autoHighlightRanges->GetCount(), 0);
    opener.join();
    v.highlightJobProbe = nullptr;
}

TEST_F(EditHighlightTest, RemovingAJobWhileHoldingTheDocumentDoesNotDeadlock)
{
    const QByteArray x = Pattern(64, 5);
    DocHex t(x + x);
    REditOrvo &v = *t.view;
    std::atomic<bool> started{false};
    v.highlightJobProbe = [&] { started = true; };
    t.Select(0, 64);
    t.doc->Lock();
    v.ScheduleHighlightJobs();
    ASSERT_TRUE(QTest::qWaitFor([&] { return started.load(); }, 5000));
    // The job now waits for the document this thread holds.
    v.SetAutoHighlight(0);
    t.doc->Unlock();
    // The job let go of the view: it adds nothing once the document is free.
    EXPECT_TRUE(QTest::qWaitFor([] { return !RThreadHighlight::Get()->isRunning(); }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(v.autoHighlightRanges->GetCount(), 0);
    v.highlightJobProbe = nullptr;
}

TEST_F(EditHighlightTest, UnchangedBracePairRepaintsNothing)
{
    TextView t("int f() { return (a + b); }\n", false);
    REditOrvo &v = *t.view;
    v.matchBraceBackColor = 0x00FFFF;
    qint64 pair[4] = {8, 1, 26, 1};
    t.page->matchingBraces = [&](qlonglong, qint64 *s1, qint64 *n1, qint64 *s2, qint64 *n2) {
        *s1 = pair[0];
        *n1 = pair[1];
        *s2 = pair[2];
        *n2 = pair[3];
    };
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    v.UpdateBraceMatch();
    ASSERT_NE(v.matchBraceRanges, nullptr);
    EXPECT_TRUE(v.matchBraceRanges->IsPair(8, 1, 26, 1));
    QCoreApplication::processEvents();

    struct PaintCounter : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            count += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    v.installEventFilter(&counter);
    v.matchBracesDirty = 1;
    v.UpdateBraceMatch();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.count, 0);
    EXPECT_FALSE(v.matchBracesDirty);

    // Off a brace: both ranges are repainted and go.
    pair[1] = 0;
    v.matchBracesDirty = 1;
    v.UpdateBraceMatch();
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(v.matchBraceRanges, nullptr);
    v.removeEventFilter(&counter);
}
