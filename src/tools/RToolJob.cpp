/*
 * Starts checksum, histogram and compare work as a data-tool job of a page, and reports whether a
 * job of a given kind is running. A second page's file gets an operation mark for the run. The
 * mark is removed on the worker once the work ends, or at once if the job cannot start.
 */
#include "tools/RToolJob.h"

#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "base/threads/RThread.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"

RThreadWorker *StartToolJob(TFormEdit *page, TFormEdit *extraPage, int kind,
                            const QString &status, std::function<int()> work,
                            std::function<void(int)> done)
{
    RFile *extra = nullptr;
    // A second page on the same file as the first adds no extra mark.
    if (extraPage && extraPage->GetFile() != page->GetFile())
        extra = extraPage->GetFile();
    // The second document only is read: a plain busy mark refuses its edits.
    if (extra)
        extra->PushOperation(kind);
    RThreadWorker *worker = StartDataToolJob(
        page, kind,
        [work = std::move(work), extra, kind](RDataPage *) -> Rint64 {
            const int result = work ? work() : 0;
            // The mark is popped on the worker thread right after the work returns, before done
            // runs on the GUI thread.
            if (extra)
                extra->PopOperation(kind);
            return result;
        },
        [done = std::move(done)](TFormEdit *, Rint64 result) {
            if (done)
                done(int(result));
        });
    if (!worker) {
        // The job was refused, so the mark pushed above is undone here. Otherwise the second file
        // would stay busy.
        if (extra)
            extra->PopOperation(kind);
        return nullptr;
    }
    if (extra)
        extraPage->WatchOperation(worker);
    if (RProgress *progress = worker->GetProgress())
        progress->CancelButton.store(1);
    ShowStatusMessage(status);
    return worker;
}

bool IsToolJobRunning(TFormEdit *page, int kind)
{
    int running = -1;
    // The check is false with no page or file, and also when an operation of a different kind is
    // running.
    return page && page->GetFile() && page->GetFile()->GetRunningOperation(&running) &&
           running == kind;
}
