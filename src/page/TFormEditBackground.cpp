// Long work of a page in other threads: the sorts it runs, its find and
// replace thread, the rows of the variable last found in its template
// results, and the highlight rules switched on for this page alone.
#include "page/TFormEdit.h"

#include "base/containers/RList.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "base/threads/RThread.h"
#include "lang/interp/RVariableRows.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <vector>

// What the page keeps for its background work. Workers take themselves off
// the list from their own thread when their run ends, so the list has a lock
// of its own; a standard one, so the thread sanitizer sees it.
struct TFormEdit::RPageBackground
{
    std::shared_mutex lock;
    RList *operations = nullptr; // RThreadWorker, not owned (they delete themselves)
    RThreadFind *findThread = nullptr;
    RList *foundNodes = nullptr; // RVariableRow copies, owned
    int fullMatch = 0;
    std::vector<QPointer<RThreadWorker>> watched; // GUI thread only

    void StopWorkers()
    {
        // Their end takes them off this list.
        std::vector<RThreadWorker *> running;
        {
            std::shared_lock<std::shared_mutex> guard(lock);
            for (int i = 0; operations && i < operations->Count; ++i)
                running.push_back(operations->At<RThreadWorker>(i));
        }
        for (const QPointer<RThreadWorker> &worker : watched)
            if (worker)
                running.push_back(worker.data());
        watched.clear();
        // A run that had not begun its progress yet would clear a single
        // cancel, so it is repeated until the worker ends.
        for (RThreadWorker *worker : running) {
            do {
                if (RProgress *progress = worker->GetProgress())
                    progress->CancelReason.store(1);
            } while (!worker->wait(QDeadlineTimer(20)));
        }
    }
    ~RPageBackground()
    {
        // Running workers are stopped before the page goes.
        StopWorkers();
        {
            // Taken after the workers' own removals under it.
            std::unique_lock<std::shared_mutex> guard(lock);
            delete operations;
            operations = nullptr;
        }
        delete findThread; // cancels a running job and waits for it
        ClearNodes();
    }
    void ClearNodes()
    {
        if (!foundNodes)
            return;
        for (int i = 0; i < foundNodes->Count; ++i)
            delete foundNodes->At<RVariableRow>(i);
        delete foundNodes;
        foundNodes = nullptr;
    }
};

TFormEdit::RPageBackground *TFormEdit::Background()
{
    if (!background)
        background = std::make_shared<RPageBackground>();
    return background.get();
}

// ---- Running operations

void TFormEdit::StartSort(RWorkerJob *sort)
{
    RThreadWorker *worker = AddOperation();
    worker->StartSort(this, sort);
    worker->start(QThread::InheritPriority);
    ShowStatusMessage(QStringLiteral("Sorting... (click Cancel to stop)"));
}

RThreadWorker *TFormEdit::AddOperation()
{
    RPageBackground *bg = Background();
    auto *worker = new RThreadWorker;
    // The worker's end runs on its own thread; the record outlives it
    // because the page waits for its workers before the record goes.
    worker->SetRunEnded([bg](RThreadWorker *ended) {
        std::unique_lock<std::shared_mutex> guard(bg->lock);
        if (bg->operations) {
            const int i = bg->operations->IndexOf(ended);
            if (i >= 0)
                bg->operations->Delete(i);
        }
    });
    std::unique_lock<std::shared_mutex> guard(bg->lock);
    if (!bg->operations)
        bg->operations = new RList;
    bg->operations->Append(worker);
    return worker;
}

void TFormEdit::StopOperations()
{
    if (background)
        background->StopWorkers();
}

void TFormEdit::WatchOperation(RThreadWorker *worker)
{
    std::vector<QPointer<RThreadWorker>> &list = Background()->watched;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const QPointer<RThreadWorker> &w) { return w.isNull(); }),
               list.end());
    list.emplace_back(worker);
}

void TFormEdit::RemoveOperation(RThreadWorker *worker)
{
    if (!background)
        return;
    std::unique_lock<std::shared_mutex> guard(background->lock);
    if (background->operations) {
        const int i = background->operations->IndexOf(worker);
        if (i >= 0)
            background->operations->Delete(i);
    }
}

bool TFormEdit::IsSortRunning()
{
    return FindOperation(RThreadWorker::SortMode) != nullptr;
}

RThreadWorker *TFormEdit::FindOperation(int kind)
{
    if (!background)
        return nullptr;
    std::shared_lock<std::shared_mutex> guard(background->lock);
    for (int i = 0; background->operations && i < background->operations->Count; ++i) {
        RThreadWorker *worker = background->operations->At<RThreadWorker>(i);
        if (worker && worker->GetMode() == kind)
            return worker;
    }
    return nullptr;
}

int TFormEdit::GetOperationCount()
{
    // The caller holds the read lock through LockOperations: taking it
    // again on the same thread would deadlock behind a waiting writer.
    if (!background)
        return 0;
    return background->operations ? background->operations->Count : 0;
}

RThreadWorker *TFormEdit::GetOperation(int index)
{
    if (!background)
        return nullptr;
    if (!background->operations || index < 0 || index >= background->operations->Count)
        return nullptr;
    return background->operations->At<RThreadWorker>(index);
}

void TFormEdit::LockOperations(bool lock)
{
    RPageBackground *bg = Background();
    if (lock)
        bg->lock.lock_shared();
    else
        bg->lock.unlock_shared();
}

// ---- Find thread

RThreadFind *TFormEdit::GetFindThread()
{
    RPageBackground *bg = Background();
    if (!bg->findThread)
        bg->findThread = new RThreadFind;
    return bg->findThread;
}

bool TFormEdit::IsFindRunning()
{
    return background && background->findThread && background->findThread->isRunning();
}

void TFormEdit::CancelFind()
{
    if (IsFindRunning())
        background->findThread->Cancel(true, false, true);
}

// ---- Stored found node

void TFormEdit::SetStoredFoundNode(const RList *nodes, int fullMatch)
{
    RPageBackground *bg = Background();
    bg->ClearNodes();
    if (!nodes)
        return;
    bg->foundNodes = new RList;
    for (int i = 0; i < nodes->Count; ++i)
        if (const RVariableRow *row = nodes->At<RVariableRow>(i))
            bg->foundNodes->Append(new RVariableRow(*row));
    bg->fullMatch = fullMatch;
}

RList *TFormEdit::GetStoredFoundNode()
{
    return background ? background->foundNodes : nullptr;
}

int TFormEdit::GetStoredFoundFullMatch()
{
    return background ? background->fullMatch : 0;
}

void TFormEdit::ClearStoredFoundNode()
{
    if (background)
        background->ClearNodes();
}

// ---- Highlight ids

void TFormEdit::AddHighlightId(int id)
{
    if (IndexOfHighlightId(id) < 0)
        pageHighlightIds.push_back(id);
}

int TFormEdit::IndexOfHighlightId(int id) const
{
    const auto it = std::find(pageHighlightIds.begin(), pageHighlightIds.end(), id);
    return it == pageHighlightIds.end() ? -1 : int(it - pageHighlightIds.begin());
}

void TFormEdit::RemoveHighlightId(int id)
{
    const int i = IndexOfHighlightId(id);
    if (i >= 0)
        pageHighlightIds.erase(pageHighlightIds.begin() + i);
}

QString TFormEdit::GetHighlightIdsText() const
{
    QStringList parts;
    for (int id : pageHighlightIds)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

void TFormEdit::SetHighlightIdsText(const QString &text)
{
    pageHighlightIds.clear();
    if (text.isEmpty())
        return;
    for (const QString &part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int id = part.toInt(&ok, 10);
        if (ok && id != 0)
            AddHighlightId(id);
    }
}
