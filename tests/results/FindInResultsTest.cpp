// Finding in template results from the find thread, showing what was found,
// and selecting the variable at a file position.
#include "ResultsTestSupport.h"

#include "base/RResult.h"
#include "base/threads/RThread.h"
#include "search/RFindSettings.h"
#include "search/RFindWorkerEngine.h"

#include <gtest/gtest.h>

using resultstest::ResultsPage;

namespace {

struct FindJob
{
    int type = 15;
    QString text;
    int forward = 1;
    int incremental = 0;
    int count = 0;
    bool wrap = true;
    bool wholeWord = false;
    bool matchCase = false;
};

// Runs a variables job on the find thread as the find bar would, the
// thread's search hook pointing at the page's grid.
int RunOnFindThread(ResultsPage &r, const FindJob &job)
{
    InstallFindWorkerEngine();
    RThreadFind::SetVariablesSearch([&r](RThreadFind *thread, TFormEdit *, int mode) {
        return RTemplateView::RunFindJob(r.grid, thread, mode);
    });
    RFindSettings settings;
    settings.AllowWrapping = job.wrap;
    settings.WholeWord = job.wholeWord;
    settings.MatchCase = job.matchCase;
    RFindSetup setup;
    setup.Page = r.page();
    setup.Settings = &settings;
    setup.FindText = job.text;
    setup.FindType = job.type;
    RThreadFind thread;
    // Atomic: the thread sanitizer does not see QThread::wait as a hand-over.
    std::atomic<int> result{-1000};
    QObject::connect(
        &thread, &RThreadFind::onFindFinished, &thread,
        [&result](TFormEdit *, int, int rc) { result.store(rc); }, Qt::DirectConnection);
    thread.StartFind(RThreadFind::FindVariableNamesKind + job.type - 15, job.forward, 0, 0,
                     job.incremental, nullptr, setup, job.count);
    thread.start();
    thread.wait();
    RThreadFind::SetVariablesSearch(nullptr);
    return result.load();
}

void MakeCurrent(ResultsPage &r, int row, int column = 0)
{
    r.grid->setCurrentIndex(r.grid->model()->index(row, column));
}

QString CurrentName(ResultsPage &r)
{
    return r.grid->GetCellText(0, r.grid->currentIndex().row()).section(QLatin1Char(' '), -1);
}

} // namespace

TEST(FindInResults, NameAndValueTextSplitsAtTheEqualsSign)
{
    // Values are single bytes, so decimal and hex texts both hold the digit.
    ResultsPage r("uchar len; uchar other; uchar lenb; uchar lenc;\n",
                  QByteArray("\x03\x04\x04\x09", 4));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    FindJob job{15, QStringLiteral("len=4")};
    EXPECT_EQ(RunOnFindThread(r, job), 0);
    EXPECT_EQ(r.grid->HighlightFoundNode(r.page(), 0), 1);
    EXPECT_EQ(CurrentName(r), QStringLiteral("lenb"));
    // Searching values for the same text looks for "len=4" in the values.
    job.type = 16;
    EXPECT_EQ(RunOnFindThread(r, job), -1);

    QString name, value;
    const struct
    {
        int type;
        const char *text, *name, *value;
    } cases[] = {{15, "a=b=c", "a", "b=c"},
                 {15, "plain", "plain", ""},
                 {15, "=7", "", "7"},
                 {16, "a=b", "", "a=b"},
                 {17, "x=1", "", "x=1"}};
    for (const auto &c : cases) {
        r.grid->ParseMatchString(c.type, QString::fromLatin1(c.text), name, value);
        EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.text;
        EXPECT_EQ(value, QString::fromLatin1(c.value)) << c.text;
    }
}

TEST(FindInResults, WholeWordsEndWhereTheUnicodeCategoryChanges)
{
    ResultsPage r("uchar a <comment=\"sizes\">; uchar b <comment=\"filesize\">;\n"
                  "uchar c <comment=\"file size\">; uchar d <comment=\"size\">;\n",
                  QByteArray(4, '\0'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    FindJob job{17, QStringLiteral("size")};
    job.wholeWord = true;
    job.count = 1;
    EXPECT_EQ(RunOnFindThread(r, job), 2);
    job.count = 0;
    EXPECT_EQ(RunOnFindThread(r, job), 0);
    EXPECT_EQ(r.grid->HighlightFoundNode(r.page(), 0), 1);
    EXPECT_EQ(CurrentName(r), QStringLiteral("c"));
    // Without whole words every comment holds it.
    job.wholeWord = false;
    job.count = 1;
    EXPECT_EQ(RunOnFindThread(r, job), 4);
}

TEST(FindInResults, WrapsFromTheLastRowOnlyWhenAllowed)
{
    ResultsPage r("uchar target; uchar a; uchar b;\n", QByteArray(3, '\0'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    MakeCurrent(r, 2);
    FindJob job{15, QStringLiteral("target")};
    EXPECT_EQ(RunOnFindThread(r, job), 100);
    EXPECT_EQ(r.grid->HighlightFoundNode(r.page(), 0), 1);
    EXPECT_EQ(r.grid->currentIndex().row(), 0);
    MakeCurrent(r, 2);
    job.wrap = false;
    EXPECT_EQ(RunOnFindThread(r, job), -1);
    EXPECT_EQ(r.grid->currentIndex().row(), 2);
    // The current row alone matches: the thread reports it as wrapped, an
    // incremental search keeps it.
    MakeCurrent(r, 0);
    job.wrap = true;
    EXPECT_EQ(RunOnFindThread(r, job), 100);
    job.incremental = 1;
    EXPECT_EQ(RunOnFindThread(r, job), 0);
}

TEST(FindInResults, MatchInACollapsedStructIsFoundAndOpenedInTheView)
{
    const QByteArray source = "uchar head;\n"
                              "struct S { uchar inner; uchar needle; uchar last; } s;\n";
    ResultsPage r(source, QByteArray(4, '\0'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    ASSERT_EQ(r.grid->model()->rowCount(), 2);
    FindJob job{15, QStringLiteral("needle")};
    EXPECT_EQ(RunOnFindThread(r, job), 0);
    // The search opened the struct only in its own copy.
    EXPECT_EQ(r.grid->model()->rowCount(), 2);
    ASSERT_TRUE(r.page()->GetStoredFoundNode());
    EXPECT_EQ(r.page()->GetStoredFoundNode()->Count, 2);
    // An incremental search with a partial match does not open nodes.
    job.text = QStringLiteral("needl");
    job.incremental = 1;
    EXPECT_EQ(RunOnFindThread(r, job), 0);
    EXPECT_EQ(r.grid->HighlightFoundNode(r.page(), 1), 0);
    EXPECT_EQ(r.grid->model()->rowCount(), 2);
    EXPECT_EQ(r.page()->GetStoredFoundNode(), nullptr);

    job.incremental = 0;
    EXPECT_EQ(RunOnFindThread(r, job), 0);
    EXPECT_EQ(r.grid->HighlightFoundNode(r.page(), 0), 1);
    EXPECT_EQ(r.grid->model()->rowCount(), 5);
    EXPECT_EQ(CurrentName(r), QStringLiteral("needle"));

    // Backwards from the first row, the search wraps into the last node
    // from its end: "last" comes before "needle".
    r.grid->ToggleRow(1, 0, 0);
    MakeCurrent(r, 0);
    job.text = QStringLiteral("la");
    job.forward = 0;
    EXPECT_EQ(RunOnFindThread(r, job), 100);
    EXPECT_EQ(r.grid->HighlightFoundNode(r.page(), 0), 1);
    EXPECT_EQ(CurrentName(r), QStringLiteral("last"));
}

TEST(FindInResults, FindAllCountsAndKeepsTheCurrentCell)
{
    ResultsPage r("uchar hit0; uchar x; uchar hit1; uchar hit2;\n"
                  "struct T { uchar hit3; uchar y; } t; uchar hit4;\n",
                  QByteArray(8, '\0'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    MakeCurrent(r, 3, 1);
    FindJob job{15, QStringLiteral("hit")};
    job.count = 1;
    EXPECT_EQ(RunOnFindThread(r, job), 5);
    EXPECT_EQ(r.grid->currentIndex(), r.grid->model()->index(3, 1));
    // Backwards without wrapping still counts every row.
    job.forward = 0;
    job.wrap = false;
    EXPECT_EQ(RunOnFindThread(r, job), 5);
    EXPECT_EQ(r.page()->GetStoredFoundNode(), nullptr);
    EXPECT_EQ(r.grid->HighlightFoundNode(r.page(), 0), -1);
}

TEST(FindInResults, StoredPathThatNoLongerExistsWarns)
{
    ResultsPage r("uchar a; uchar b;\n", QByteArray(2, '\0'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    RVariableRow gone;
    gone.Variable = r.Rows()->At<RVariableRow>(0)->Variable;
    gone.Position = 99;
    RList path;
    path.Append(&gone);
    r.page()->SetStoredFoundNode(&path, 1);
    EXPECT_EQ(r.grid->HighlightFoundNode(r.page(), 0), 0);
    EXPECT_EQ(r.env.host.status, QStringLiteral("Internal error: Node could not be located."));
    EXPECT_EQ(r.page()->GetStoredFoundNode(), nullptr);
}

TEST(FindInResults, VariableAtPositionOpensItsStructOrWarns)
{
    ResultsPage r("uchar head;\nstruct S { uchar inner; ushort member; } s;\n",
                  QByteArray(8, '\0'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    EXPECT_EQ(r.grid->SelectVariableAtPosition(2, 1), 0);
    EXPECT_EQ(r.grid->model()->rowCount(), 4);
    EXPECT_EQ(CurrentName(r), QStringLiteral("member"));
    // The message stays in the status bar after the row took the focus and
    // selected its bytes.
    EXPECT_EQ(r.env.host.status,
              QStringLiteral("Template variable ushort member found at position 2 [2h]."));

    EXPECT_EQ(r.grid->SelectVariableAtPosition(300, 0), -1);
    EXPECT_EQ(r.env.host.status,
              QStringLiteral("No template variable found at position 300 [12Ch]."));
    EXPECT_EQ(CurrentName(r), QStringLiteral("member"));

    // A remembered row is taken as it is when its start still matches.
    EXPECT_EQ(r.grid->SelectRow(0, 0, 0, 0), 1);
    EXPECT_EQ(CurrentName(r), QStringLiteral("head"));
    EXPECT_EQ(r.grid->SelectRow(0, 1, 0, 0), 0);
    EXPECT_EQ(CurrentName(r), QStringLiteral("inner"));
    EXPECT_EQ(r.grid->SelectRow(-1, -1, 0, 0), -1);
}

TEST(FindInResults, NothingBoundFindsNothing)
{
    ResultsPage r("uchar a;\n", QByteArray(1, '\0'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    FindJob job{15, QStringLiteral("a")};
    RThreadFind::SetVariablesSearch(nullptr);
    EXPECT_EQ(RTemplateView::RunFindJob(nullptr, nullptr, 15), -1);
    r.page()->ClearTemplateResults();
    EXPECT_EQ(RunOnFindThread(r, job), -1);
}

TEST(FindInResults, UnbindingDuringASearchStopsItFirst)
{
    ResultsPage r("uchar v[200000];\n", QByteArray(200000, '\0'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    InstallFindWorkerEngine();
    // The unbinding must meet a search under way, not one not yet begun.
    std::atomic<bool> started{false};
    RThreadFind::SetVariablesSearch([&r, &started](RThreadFind *thread, TFormEdit *, int mode) {
        started.store(true);
        return RTemplateView::RunFindJob(r.grid, thread, mode);
    });
    RFindSettings settings;
    RFindSetup setup;
    setup.Page = r.page();
    setup.Settings = &settings;
    setup.FindText = QStringLiteral("nowhere");
    setup.FindType = 15;
    RThreadFind thread;
    std::atomic<int> result{-1000};
    QObject::connect(
        &thread, &RThreadFind::onFindFinished, &thread,
        [&result](TFormEdit *, int, int rc) { result.store(rc); }, Qt::DirectConnection);
    thread.StartFind(RThreadFind::FindVariableNamesKind, 1, 0, 0, 0, nullptr, setup, 1);
    thread.start();
    while (!started.load() && !thread.isFinished())
        QThread::msleep(1);
    QThread::msleep(5);
    // Binding null results waits for the search; the results may then go.
    r.page()->ClearTemplateResults();
    thread.wait();
    RThreadFind::SetVariablesSearch(nullptr);
    EXPECT_TRUE(result.load() == R_CANCELLED || result.load() == 0) << result.load();
}

TEST(FindInResults, OpeningOnDemandStructsOnTheWorkerWhileTheViewPaints)
{
    // Each struct makes its members only when opened: the search makes
    // them on the worker while the view keeps reading the same results.
    QByteArray source = "struct LAZY { uchar a; uchar b; };\n";
    for (int i = 0; i < 300; ++i)
        source += "LAZY lazy" + QByteArray::number(i) + " <size=2>;\n";
    source += "uchar needle;\n";
    ResultsPage r(source, QByteArray(601, '\x01'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    InstallFindWorkerEngine();
    RThreadFind::SetVariablesSearch([&r](RThreadFind *thread, TFormEdit *, int mode) {
        return RTemplateView::RunFindJob(r.grid, thread, mode);
    });
    RFindSettings settings;
    RFindSetup setup;
    setup.Page = r.page();
    setup.Settings = &settings;
    setup.FindText = QStringLiteral("needle");
    setup.FindType = 15;
    RThreadFind thread;
    std::atomic<int> result{-1000};
    QObject::connect(
        &thread, &RThreadFind::onFindFinished, &thread,
        [&result](TFormEdit *, int, int rc) { result.store(rc); }, Qt::DirectConnection);
    thread.StartFind(RThreadFind::FindVariableNamesKind, 1, 0, 0, 0, nullptr, setup, 0);
    thread.start();
    while (!thread.isFinished()) {
        r.grid->viewport()->grab();
        QString hint;
        r.page()->EditorTemplateHint(1, 0, hint);
        for (int row = 0; row < 20; ++row)
            r.grid->ToggleRow(row, row % 2, 0);
    }
    thread.wait();
    RThreadFind::SetVariablesSearch(nullptr);
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(r.grid->HighlightFoundNode(r.page(), 0), 1);
    EXPECT_EQ(CurrentName(r), QStringLiteral("needle"));
}

TEST(FindInResults, ASearchWaitingForTheViewIsNotTakenForCancelled)
{
    // The thread stops its previous job by flagging a cancel; a search that
    // has to wait for the results lock must not read that flag as its own.
    ResultsPage r("uchar a; uchar target;\n", QByteArray(2, '\0'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    InstallFindWorkerEngine();
    RThreadFind::SetVariablesSearch([&r](RThreadFind *thread, TFormEdit *, int mode) {
        return RTemplateView::RunFindJob(r.grid, thread, mode);
    });
    RFindSettings settings;
    RFindSetup setup;
    setup.Page = r.page();
    setup.Settings = &settings;
    setup.FindText = QStringLiteral("target");
    setup.FindType = 15;
    RThreadFind thread;
    std::atomic<int> result{-1000};
    QObject::connect(
        &thread, &RThreadFind::onFindFinished, &thread,
        [&result](TFormEdit *, int, int rc) { result.store(rc); }, Qt::DirectConnection);
    {
        std::lock_guard<std::recursive_mutex> held(RVariableRows::ViewLock());
        thread.StartFind(RThreadFind::FindVariableNamesKind, 1, 0, 0, 0, nullptr, setup, 0);
        thread.start();
        QThread::msleep(30);
    }
    thread.wait();
    RThreadFind::SetVariablesSearch(nullptr);
    EXPECT_EQ(result.load(), 0);
}
