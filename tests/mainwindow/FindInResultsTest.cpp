// The find thread's variable jobs reach the results grid through the hook
// the main window installs.
#include "FileTestSupport.h"

#include "base/threads/RThread.h"
#include "lang/interp/RCompileThread.h"
#include "results/RTemplateView.h"
#include "search/RFindSettings.h"
#include "search/RFindWorkerEngine.h"

namespace {

using mwtest::MainWindowTest;

// Fixture that adds a synchronous variable-name find to the main-window harness, so a test can
// check which results view the find searches.
class FindInResultsWindowTest : public MainWindowTest
{
protected:
    // Builds a find setup for the page, runs an RThreadFind to completion on the calling thread
    // and returns the code from onFindFinished, or -1000 if the signal never fires.
    int RunNameFind(TFormEdit *page, const QString &text)
    {
        InstallFindWorkerEngine();
        RFindSettings settings;
        RFindSetup setup;
        setup.Page = page;
        setup.Settings = &settings;
        setup.FindText = text;
        setup.FindType = 15;
        RThreadFind thread;
        std::atomic<int> result{-1000};
        // A direct connection runs the lambda on the find thread itself, because this thread is
        // blocked in wait() and would never deliver a queued call before returning; the atomic
        // makes that write visible here.
        QObject::connect(
            &thread, &RThreadFind::onFindFinished, &thread,
            [&result](TFormEdit *, int, int rc) { result.store(rc); }, Qt::DirectConnection);
        thread.StartFind(RThreadFind::FindVariableNamesKind, 1, 0, 0, 0, nullptr, setup, 0);
        thread.start();
        thread.wait();
        return result.load();
    }
};

TEST_F(FindInResultsWindowTest, VariableFindsSearchThePageGridElseThePanel)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), QByteArray(8, '\0')));
    ASSERT_TRUE(page);
    // Before a run the page shows no results and the panel has no view.
    EXPECT_EQ(w->FindInResultsView(page), w->VariablesResultsView());
    // With no grid results the find has nothing to search and returns -1.
    EXPECT_EQ(RunNameFind(page, QStringLiteral("second")), -1);

    const QString bt = MakeFile(QStringLiteral("t.bt"), "uchar first; uchar second;\n");
    // Runs the template on the page and waits up to 20 seconds for the run thread and queue to
    // drain; processEvents then lets the window handle the finished run.
    ASSERT_EQ(w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr), 0);
    RCompileThread *runs = w->EnsureRunThread();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !runs->isRunning() && w->RunQueueCount() == 0; },
                                20000));
    QCoreApplication::processEvents();
    auto *grid = qobject_cast<RTemplateView *>(page->GridAuto);
    ASSERT_TRUE(grid && grid->Results());
    EXPECT_EQ(w->FindInResultsView(page), grid);
    // "second" is the template's second declared variable, so once found it is highlighted in row
    // 1 of the grid.
    EXPECT_EQ(RunNameFind(page, QStringLiteral("second")), 0);
    EXPECT_EQ(grid->HighlightFoundNode(page, 0), 1);
    EXPECT_EQ(grid->currentIndex().row(), 1);
}

} // namespace
