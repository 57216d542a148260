/*
 * Routes the data-tool dialogs' messages, help requests and placement, and runs a tool's work on a
 * page's worker thread. StartDataToolJob copies what the work needs from the page into an
 * RDocumentPage, marks the document busy, installs an application-wide Escape filter that cancels
 * the worker, and starts a job. That job runs the work on the worker, pops the operation and
 * queues the completion back to the GUI thread. The page and the filter are held through QPointer,
 * so the completion can tell whether either has been destroyed meanwhile.
 */
#include "tools/RDataToolsSupport.h"

#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "base/threads/RThread.h"
#include "document/RDataPage.h"
#include "document/RFile.h"
#include "document/RFileOperations.h"
#include "page/RPageHost.h"
#include "platform/REscapeFilter.h"
#include "page/TFormEdit.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <memory>

void DataToolsMessage(int icon, const QString &text)
{
    // When the hook is set it receives every message and no box is shown.
    if (DataToolsMessageHook) {
        DataToolsMessageHook(icon, text);
        return;
    }
    // Only icon 1 gives an information box; any other value gives an error box.
    if (icon == 1)
        ShowInfo(text);
    else
        ShowError(text);
}

void DataToolsHelp(const QString &topic)
{
    if (RPageHost *host = RPageHost::Get())
        host->ShowHelpTopic(topic);
}

void DataToolsCentre(QDialog *dialog)
{
    dialog->setWindowIcon(QIcon());
    const QWidget *parent = dialog->parentWidget();
    // The dialog is centred on its parent's top-level window, or on the primary screen's available
    // area without a parent; with neither, the rectangle is invalid and the dialog is not moved.
    const QRect area = parent ? parent->window()->geometry()
                              : (QGuiApplication::primaryScreen()
                                     ? QGuiApplication::primaryScreen()->availableGeometry()
                                     : QRect());
    if (area.isValid()) {
        QRect r(QPoint(0, 0), dialog->size());
        r.moveCenter(area.center());
        dialog->move(r.topLeft());
    }
}

namespace {

class RDataToolJob : public RWorkerJob
{
public:
    std::function<void()> run;
    void Run() override { run(); }
};

} // namespace

RThreadWorker *StartDataToolJob(TFormEdit *page, int operationKind,
                                std::function<Rint64(RDataPage *data)> work,
                                std::function<void(TFormEdit *page, Rint64 result)> done)
{
    // Without a page or a document no worker is created and null is returned.
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return nullptr;
    // A snapshot of what the engines read of the page: nothing on the
    // worker touches the widget.
    auto data = std::make_shared<RDocumentPage>(doc, page->GetEndian(), page->charSet,
                                                page->GetLineIndex());
    data->SetSelection(page->GetSelectionStart(), page->GetSelectionSize());
    data->SetCursor(page->GetCursorPosition());
    RThreadWorker *worker = page->AddOperation();
    // Busy before the thread starts: nothing may slip in between.
    PushOwnedOperation(doc, operationKind, worker);
    // The guard becomes null if the page is destroyed, so done is then skipped rather than called
    // on a dead widget.
    QPointer<TFormEdit> guard(page);
    // Escape cancels the job as it would an operation of the GUI thread.
    QPointer<RThreadWorker> running(worker);
    QPointer<REscapeFilter> escape(REscapeFilter::InstallOnApplication([running] {
        if (!running)
            return;
        running->GetProgress()->Cancel();
        // A run that has not begun its progress yet clears a single cancel:
        // it is repeated until the worker ends.
        auto *repeat = new QTimer(running.data());
        // The timer is a child of the worker, so it is destroyed with it; every 20 ms it repeats
        // the cancel while the worker still runs, then deletes itself.
        QObject::connect(repeat, &QTimer::timeout, repeat, [running, repeat] {
            if (running && running->isRunning())
                running->GetProgress()->Cancel();
            else
                repeat->deleteLater();
        });
        repeat->start(20);
    }));
    auto *job = new RDataToolJob;
    job->run = [data, doc, operationKind, guard, escape, work = std::move(work),
                done = std::move(done)]() {
        const Rint64 result = work(data.get());
        // The operation is popped on the worker as soon as work returns, before the completion is
        // queued, so the document is no longer busy when done runs.
        doc->PopOperation(operationKind);
        auto finish = [guard, done, result, escape]() {
            // The Escape filter is removed on the GUI thread whether or not Escape was pressed;
            // the QPointer makes this a no-op if it is already gone.
            delete escape.data();
            if (guard && done)
                done(guard.data(), result);
        };
        // Queued to the application object, finish runs in the GUI thread's event loop rather than
        // on the worker.
        QMetaObject::invokeMethod(qApp, finish, Qt::QueuedConnection);
    };
    // The job is registered with the worker before the thread starts, so Run finds it in place.
    worker->StartJob(page, job);
    worker->start(QThread::InheritPriority);
    return worker;
}
