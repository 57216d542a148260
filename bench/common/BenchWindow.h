#pragma once
// Benchmarks in the real main window: the window in its frame, opening a
// file into a page, and running the event loop while something happens.
#include "BenchSettings.h"
#include "BenchWidgets.h"

#include "base/threads/RMessages.h"
#include "editor/REditActions.h"
#include "mainwindow/TFormOrvoEd.h"
#include "page/TFormEdit.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace orvobench {

// The main window in its frame, 1100 × 700 and shown, without the welcome
// page and warning boxes. The caller owns the frame.
inline TFormOrvoEdWindow *NewBenchFrame()
{
    WidgetApp();
    BenchSettings();
    gConfig->WelcomePending = 0;
    SetNoWarningsMode(true);
    CreateEditorActions(QCoreApplication::instance());
    auto *frame = new TFormOrvoEdWindow;
    frame->resize(1100, 700);
    frame->show();
    QCoreApplication::processEvents();
    return frame;
}

// Opens the file in a page of the window (templates and scripts run on
// open only when asked); null when it did not open.
inline TFormEdit *OpenBenchPage(TFormOrvoEd *w, const QString &path, bool runOnOpen = false)
{
    QString name = path;
    TFormEdit *page = nullptr;
    w->OpenFile(true, name, nullptr, false, 0, runOnOpen, runOnOpen, nullptr, -1, -1, -1, -1, true,
                -1, &page);
    return page;
}

// Runs the event loop for ms milliseconds, as a user's window would.
inline void PumpEvents(qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the event loop until busy() turns false, sleeping while nothing comes.
template<class F>
void WaitWhile(F &&busy)
{
    while (busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

} // namespace orvobench
