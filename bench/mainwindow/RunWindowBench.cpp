// Main window: a template placing a million variables run through the
// window's entry (compile on the GUI thread, queued for the run thread,
// results timer running, finish handling) against the same compile and run
// on a plain worker thread; a second figure counts the event pass after
// the run, in which the shown views fetch their rows.
#include "Bench.h"
#include "BenchMainWindow.h"

#include "base/containers/RList.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/records/RCharSetRecord.h"
#include "document/RFile.h"
#include "editor/REditActions.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RCompileThread.h"
#include "mainwindow/TFormOrvoEd.h"
#include "page/TFormEdit.h"
#include "VariableTreeText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kVariables = 1000000;

int template_run_window()
{
    BenchMainWindow win;
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data.bin"));
    {
        QFile f(data);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(kVariables, 'A'));
    }
    const QString bt = dir.filePath(QStringLiteral("many.bt"));
    {
        QFile f(bt);
        f.open(QIODevice::WriteOnly);
        f.write("local int i;\nfor (i = 0; i < 1000000; i++) uchar x;\n");
    }
    QString name = data;
    TFormEdit *page = nullptr;
    win.w->OpenFile(true, name, nullptr, false, 0, false, false, nullptr, -1, -1, -1, -1, true, -1,
                    &page);
    if (!page) {
        std::fprintf(stderr, "could not open the data file\n");
        return 1;
    }
    int64_t placedOurs = 0, placedBase = 0;
    // Run to its end, and to the end of the next event pass, in which the
    // visible views fetch their rows and paint.
    double runBest = 1e300, shownBest = 1e300, passBest = 1e300;
    std::vector<double> runTimes, baseTimes;
    int shownRows = 0;
    const auto *resultsTimer = win.w->findChild<QTimer *>(QStringLiteral("TemplateResultsTimer"));
    auto runOurs = [&] {
        const auto t0 = orvobench::Clock::now();
        if (win.w->RunScriptOrTemplate(2, page, bt, 0, QString(), 1, nullptr) < 0)
            return;
        const bool timerRunning = resultsTimer && resultsTimer->isActive();
        while (win.w->RunQueueCount() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto t1 = orvobench::Clock::now();
        QCoreApplication::processEvents();
        const auto t2 = orvobench::Clock::now();
        runBest = std::min(runBest, std::chrono::duration<double>(t1 - t0).count());
        runTimes.push_back(std::chrono::duration<double>(t1 - t0).count());
        shownBest = std::min(shownBest, std::chrono::duration<double>(t2 - t0).count());
        passBest = std::min(passBest, std::chrono::duration<double>(t2 - t1).count());
        if (timerRunning && page->templateResults) {
            placedOurs = CountTreeVariables(*page->templateResults);
            shownRows = 0;
            for (RList *rows : page->templateResults->RowLists)
                shownRows += rows ? rows->Count : 0;
        }
    };
    auto runBase = [&] {
        RCompile compile;
        if (compile.Compile(bt, RUN_TEMPLATE, bt, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0) <
            0)
            return;
        compile.File = page->GetFile();
        RCompileThread thread;
        thread.body = [&] { compile.Run(); };
        thread.start();
        thread.wait();
        delete thread.connect;
        placedBase = CountTreeVariables(compile);
    };
    // Each side leaves memory the other may reuse (the window keeps its
    // results until the next run): both are warmed once, then the order
    // alternates so neither always follows the other. Twenty rounds, so on
    // a busy machine each side still has runs that follow its own kind and
    // neither side's best rests on a few draws.
    runOurs();
    runBase();
    runBest = shownBest = passBest = 1e300;
    runTimes.clear();
    auto timeBase = [&] { baseTimes.push_back(orvobench::Time(runBase, 1)); };
    for (int round = 0; round < 20; ++round) {
        if (round % 2) {
            timeBase();
            runOurs();
        } else {
            runOurs();
            timeBase();
        }
    }
    const double base = *std::min_element(baseTimes.begin(), baseTimes.end());
    orvobench::Report("template_run_window", runBest * 1e3, base * 1e3, "ms");
    // The medians as well: on a busy machine the best of either side may be
    // a lucky run.
    auto median = [](std::vector<double> v) {
        if (v.empty())
            return 0.0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    orvobench::Report("template_run_window_median", median(runTimes) * 1e3, median(baseTimes) * 1e3,
                      "ms");
    orvobench::Report("template_run_window_shown", shownBest * 1e3, base * 1e3, "ms");
    std::printf("BENCH template_run_window_rows listed=%d pass=%.3fms\n", shownRows,
                passBest * 1e3);
    std::fflush(stdout);
    if (placedOurs != placedBase || placedOurs < kVariables) {
        std::fprintf(stderr, "placed %lld through the window, %lld plainly\n",
                     (long long)placedOurs, (long long)placedBase);
        return 1;
    }
    return runBest <= base * 1.2 ? 0 : 1;
}
ORVO_BENCH(template_run_window);

} // namespace
