#include "tools/RToolJob.h"

#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "base/threads/RThread.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"
#include "platform/REscapeFilter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {

class RToolJobRun : public RWorkerJob
{
public:
    TFormEdit *page = nullptr;
    RFile *files[2] = {nullptr, nullptr};
    int kind = 0;
    std::function<int()> work;
    std::function<void(int)> done;

    void Run() override
    {
        const int result = work ? work() : 0;
        for (RFile *file : files)
            if (file)
                file->PopOperation(kind);
        // Dropped by Qt when the page is gone before the event is handled;
        // the page waits for this worker before it goes.
        std::function<void(int)> end = done;
        QMetaObject::invokeMethod(
            page, [end, result] { if (end) end(result); }, Qt::QueuedConnection);
    }
};

} // namespace

RThreadWorker *StartToolJob(TFormEdit *page, TFormEdit *extraPage, int kind,
                            const QString &status, std::function<int()> work,
                            std::function<void(int)> done)
{
    auto *job = new RToolJobRun;
    job->page = page;
    job->kind = kind;
    job->work = std::move(work);
    job->files[0] = page->GetFile();
    if (extraPage && extraPage->GetFile() != job->files[0])
        job->files[1] = extraPage->GetFile();
    for (RFile *file : job->files)
        if (file)
            file->PushOperation(kind);

    RThreadWorker *worker = page->AddOperation();
    QPointer<RThreadWorker> guard(worker);
    // Escape cancels this run wherever the focus is; the filter goes with
    // the run's end, or with the page.
    auto *escape = new REscapeFilter(
        [guard, page] {
            if (!guard || !guard->GetProgress())
                return;
            guard->GetProgress()->Cancel();
            // A run that had not begun its progress yet would clear a single
            // cancel: it is repeated until the worker ends.
            auto *repeat = new QTimer(page);
            QObject::connect(repeat, &QTimer::timeout, repeat, [guard, repeat] {
                if (guard && guard->isRunning() && guard->GetProgress())
                    guard->GetProgress()->Cancel();
                else
                    repeat->deleteLater();
            });
            repeat->start(20);
        },
        page);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(escape);
    QPointer<REscapeFilter> escapeGuard(escape);
    job->done = [escapeGuard, done](int result) {
        delete escapeGuard.data();
        if (done)
            done(result);
    };
    worker->StartJob(page, job);
    if (RProgress *progress = worker->GetProgress()) {
        progress->CancelReason.store(0);
        progress->CancelButton.store(1);
    }
    ShowStatusMessage(status);
    worker->start(QThread::InheritPriority);
    return worker;
}

bool IsToolJobRunning(TFormEdit *page, int kind)
{
    (void)kind;
    if (!page)
        return false;
    int running = -1;
    return page->GetFile() && page->GetFile()->GetRunningOperation(&running) &&
           running == kind;
}
