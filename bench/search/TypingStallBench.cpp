// typing_stall: the longest gap of a 5 ms timer on the GUI thread while six
// characters are typed into the find bar (find as you type searches the page
// on every key), on a 1 GiB page against a 1 MiB page. Run it on its own
// ("bench_search typing_stall"): it needs the widget application.
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "document/RCharSet.h"
#include "editor/REditActions.h"
#include "find/TFormFindBar.h"
#include "mainwindow/TFormOrvoEd.h"
#include "page/TFormEdit.h"
#include "search/RFindWorkerEngine.h"
#include "widgets/RSmallWidgets.h"

#include "BenchWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Longest timer gap in ms while "qwerty" is typed, one key every 40 ms.
double TypingStallOn(TFormOrvoEd *w, const QString &path)
{
    TFormEdit *page = orvobench::OpenBenchPage(w, path, true);
    if (!page)
        return -1;
    TFormFindBar *bar = w->EnsureFindBar();
    bar->ShowBar(0);
    bar->EditFindValue->clear();
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last)
            worst = std::max(worst, now - last);
        last = now;
    });
    tick.start();
    for (QChar c : QStringLiteral("qwerty")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier,
                        QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier,
                          QString(c));
        QApplication::sendEvent(bar->EditFindValue, &press);
        QApplication::sendEvent(bar->EditFindValue, &release);
        orvobench::PumpEvents(40);
    }
    // The last search finishes or is still running: either way the window
    // must keep ticking.
    orvobench::PumpEvents(100);
    tick.stop();
    bar->CancelSearch(true);
    bar->HideBar();
    w->CloseFile(page, false, false, 0);
    QCoreApplication::processEvents();
    return double(worst) / 1e6;
}

int TypingStallBench()
{
    QApplication *app = orvobench::WidgetApp();
    if (!app) {
        std::fprintf(stderr, "typing_stall needs the widget application: run it alone\n");
        return 1;
    }
    RProgress::CreateAll();
    orvobench::BenchSettings();
    gConfig->AutoHide = 0;
    InstallFindWorkerEngine();

    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvo-typingstall-XXXXXX"));
    const QString big = dir.filePath(QStringLiteral("big.bin"));
    const QString small = dir.filePath(QStringLiteral("small.bin"));
    for (const auto &[path, size] : {std::pair<QString, qint64>{big, qint64(1) << 30},
                                     std::pair<QString, qint64>{small, qint64(1) << 20}}) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
            return 1;
    }
    TFormOrvoEdWindow *frame = orvobench::NewBenchFrame();
    TFormOrvoEd *w = frame->MainWindow();
    double ours = 1e300, base = 1e300;
    for (int round = 0; round < 3; ++round) {
        ours = std::min(ours, TypingStallOn(w, big));
        base = std::min(base, TypingStallOn(w, small));
    }
    delete frame;
    if (ours < 0 || base < 0)
        return 1;
    orvobench::Report("typing_stall", ours, base, "ms");
    return 0;
}

} // namespace

ORVO_BENCH(TypingStallBench);
