// Keys and clicks on rows a running template is still filling wait for the
// worker to hold still, and are dropped when it does not.
#include "ResultsTestSupport.h"

#include <QMouseEvent>

using resultstest::ResultsPage;

namespace {

struct RunningHost : RPageHost
{
    bool IsRunActive(const RCompile *) override { return true; }
};

void SetWorkerInside(RCompile *results, bool inside)
{
    std::lock_guard<std::mutex> lock(results->ResultsMutex);
    results->ResultsWorkerInside = inside;
}

} // namespace

TEST(RunningResultsInput, KeysAndClicksWaitForTheWorkerToHoldStill)
{
    ResultsPage r("struct S { uchar a; uchar b; } s;\nuchar c;\n", QByteArray("\x01\x02\x03", 3));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    ASSERT_EQ(r.grid->ListCount(), 2); // rows exist: the run has shown them
    RunningHost host;
    RPageHost::Install(&host);
    r.grid->setCurrentIndex(r.grid->model()->index(0, 0));

    // The worker is inside the results: the key is dropped, nothing opens.
    SetWorkerInside(r.results, true);
    QTest::keyClick(r.grid, Qt::Key_Right);
    EXPECT_EQ(r.grid->ListCount(), 2);
    const QRect branch = r.grid->visualRect(r.grid->model()->index(0, 0));
    QTest::mouseClick(r.grid->viewport(), Qt::LeftButton, {}, branch.topLeft() + QPoint(8, 4));
    EXPECT_EQ(r.grid->ListCount(), 2);

    // Holding still, the same key opens the struct.
    SetWorkerInside(r.results, false);
    QTest::keyClick(r.grid, Qt::Key_Right);
    EXPECT_EQ(r.grid->ListCount(), 4);
    QTest::mouseClick(r.grid->viewport(), Qt::LeftButton, {}, branch.topLeft() + QPoint(8, 4));
    EXPECT_EQ(r.grid->ListCount(), 2);
    EXPECT_FALSE(r.results->ResultsReaderInside);
    RPageHost::Install(&r.env.host);
}
