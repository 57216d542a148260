/*
 * Runs the find, crash-recovery and single-job worker threads, each carrying its own RProgress
 * reporter that the base constructor registers for its QThread. Jobs are handed over and waited
 * for through RBusyLock: a find job's run() releases it as its last step, and starters and
 * cancellers acquire it to learn that the previous job ended. Recovery writes happen while
 * m_queueLock is held for reading, so any caller taking it for writing waits out the write in
 * progress. Cancellation goes through the reporter's CancelReason, with ReportCancellation and
 * m_notify choosing whether "Cancelled." and onFindFinished follow.
 */
#include "base/threads/RThread.h"

#include "base/containers/RList.h"
#include "base/files/RSystemUtils.h"
#include "base/threads/RProgress.h"
#include "base/threads/RUiHooks.h"

// ---------------------------------------------------------------- RThread

RThread::RThread(QObject *parent) : RCheckedThread(parent), Progress(new RProgress(false))
{
    // From here GetForThread on this thread returns Progress, and the progress UI hook is also
    // handed the reporter.
    RProgress::RegisterThread(this, Progress);
    RUiHooks::ProgressUi()->AttachReporter(Progress);
}

RThread::~RThread()
{
    // Unregistered before the delete so this thread no longer maps to a deleted reporter; subclass
    // destructors have already waited for run() to end.
    RProgress::UnregisterThread(this);
    delete Progress;
}

void RThread::StartThread()
{
    start(QThread::InheritPriority);
}

// ---------------------------------------------------------------- RBusyLock

void RBusyLock::Acquire()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A loop, not one wait: notify_all wakes every waiter and spurious wakeups occur, but only the
    // one that finds m_taken false takes it.
    while (m_taken)
        m_released.wait(lock);
    m_taken = true;
}

void RBusyLock::Release()
{
    // Notified under the mutex: whoever takes the lock next may destroy it.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_taken = false;
    m_released.notify_all();
}

// Never blocks; false means another holder has it now.
bool RBusyLock::TryAcquire()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_taken)
        return false;
    m_taken = true;
    return true;
}

bool RBusyLock::IsTaken() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_taken;
}

// ---------------------------------------------------------------- engine factory

RFindThreadEngine::~RFindThreadEngine() = default;

// Atomic so the search library can install its factory while other threads construct finders.
static std::atomic<RFindEngineFactory> g_rthreadFindEngineFactory{nullptr};

void SetFindEngineFactory(RFindEngineFactory factory)
{
    g_rthreadFindEngineFactory.store(factory);
}

RFindThreadEngine *CreateFindEngine()
{
    const RFindEngineFactory factory = g_rthreadFindEngineFactory.load();
    return factory ? factory() : nullptr;
}

// ---------------------------------------------------------------- RThreadFind

static std::mutex g_rthreadFindHooksLock;
static RThreadFind::VariablesSearch g_rthreadFindVariablesSearch;
static RThreadFind::CreatedHook g_rthreadFindCreatedHook;

void RThreadFind::SetVariablesSearch(VariablesSearch search)
{
    std::lock_guard<std::mutex> lock(g_rthreadFindHooksLock);
    g_rthreadFindVariablesSearch = std::move(search);
}

void RThreadFind::SetCreatedHook(CreatedHook hook)
{
    std::lock_guard<std::mutex> lock(g_rthreadFindHooksLock);
    g_rthreadFindCreatedHook = std::move(hook);
}

RThreadFind::RThreadFind(RFindThreadEngine *engine, QObject *parent)
    : RThread(parent), m_engine(engine ? engine : CreateFindEngine())
{
    if (m_engine)
        m_engine->SetRunsInThread(true);
    // The hook is copied under the lock and called outside it, so it may call SetCreatedHook
    // without deadlocking on the non-recursive mutex.
    CreatedHook hook;
    {
        std::lock_guard<std::mutex> lock(g_rthreadFindHooksLock);
        hook = g_rthreadFindCreatedHook;
    }
    if (hook)
        hook(this);
}

RThreadFind::~RThreadFind()
{
    // A job still running must not outlive the engine and the reporter.
    Progress->ReportCancellation.store(0);
    Progress->CancelReason.store(1);
    m_notify.store(0);
    // The run must have ended before the engine it uses is deleted below.
    wait();
    // Pairs with the last job's release, so its writes are seen as done.
    (void)m_busy.IsTaken();
    delete m_engine;
}

void RThreadFind::BeginStart()
{
    // Stop a running job without "Cancelled."; it still reports finished.
    Progress->CancelReason.store(1);
    Progress->ReportCancellation.store(0);
    m_notify.store(1);
    // Blocks until the running job's run() releases the lock; with no job running it returns at
    // once.
    m_busy.Acquire();
    Progress->ReportCancellation.store(1);
    m_busy.Release();
    // Held again, now for the new job; the caller's run() releases it when that job ends.
    m_busy.Acquire();
    // The previous run released the lock as its last step; let it return so
    // that the caller's start() is not a no-op on a thread still running.
    if (QThread::currentThread() != this)
        wait();
}

int RThreadFind::StartFind(int kind, int number, Rint64 position, Rint64 length, int noBar,
                           RFindThreadEngine *callerEngine, const RFindSetup &setup,
                           int secondRanges)
{
    BeginStart();
    Progress->BarWanted.store(noBar ? 0 : 1);
    m_page = setup.Page;
    m_kind = kind;
    m_number = number;
    m_position = position;
    m_length = length;
    m_notify.store(1);
    m_secondRanges = secondRanges;
    m_noBar = noBar;
    // Without an engine the busy lock stays held; only a run started afterwards releases it.
    if (!m_engine)
        return 0;
    const int rc = m_engine->SetupFind(setup);
    // The caller's own engine receives the text and type this engine prepared, so both hold the
    // same find.
    if (callerEngine && callerEngine != m_engine)
        callerEngine->TakeFind(m_engine->GetPreparedFindText(), m_engine->GetPreparedFindType());
    return rc;
}

int RThreadFind::StartReplace(int kind, int number, Rint64 position, Rint64 length,
                              RFindThreadEngine *callerEngine, const RFindSetup &setup)
{
    BeginStart();
    Progress->BarWanted.store(1);
    m_page = setup.Page;
    m_kind = kind;
    m_number = number;
    m_position = position;
    m_length = length;
    m_notify.store(1);
    m_noBar = 0;
    if (!m_engine)
        return 0;
    const int rc = m_engine->SetupReplace(setup);
    if (callerEngine && callerEngine != m_engine) {
        callerEngine->TakeFind(m_engine->GetPreparedFindText(), m_engine->GetPreparedFindType());
        callerEngine->TakeReplace(m_engine->GetPreparedReplaceText(),
                                  m_engine->GetPreparedReplaceType());
    }
    return rc;
}

void RThreadFind::SetFilesScope(RFindRanges *fileSet, const QString &folder, const QString &mask)
{
    m_fileSet = fileSet;
    m_folder = folder;
    m_mask = mask;
    if (fileSet && m_engine)
        m_engine->ResetFileSet(fileSet);
}

// Without wait, the report flag stays as given until the next BeginStart or waiting Cancel
// restores it.
void RThreadFind::Cancel(bool wait, bool report, bool notify)
{
    Progress->ReportCancellation.store(report ? 1 : 0);
    Progress->CancelReason.store(1);
    m_notify.store(notify ? 1 : 0);
    if (wait) {
        // Returns at once when no job holds the lock; else only after that job's run() released
        // it.
        m_busy.Acquire();
        Progress->ReportCancellation.store(1);
        m_busy.Release();
    }
}

QString RThreadFind::GetReplaceText() const
{
    return m_engine ? m_engine->GetPreparedReplaceText() : QString();
}

QString RThreadFind::GetMissingCaptureGroup() const
{
    return m_engine ? m_engine->GetMissingCaptureGroup() : QString();
}

RFindSettings *RThreadFind::GetSettings() const
{
    return m_engine ? m_engine->GetSettings() : nullptr;
}

int RThreadFind::GetScopeKind(const QString &folder) const
{
    if (m_engine)
        return m_engine->GetScopeKind(folder);
    // Same codes as the engine's GetScopeKind: 0 open files, 1 project, -1 any other folder.
    if (folder == QLatin1String("All Open Files"))
        return 0;
    if (folder == QLatin1String("Current Project"))
        return 1;
    return -1;
}

int RThreadFind::CheckClosingWindow(QObject *window)
{
    return m_engine ? m_engine->CheckClosingWindow(window) : 0;
}

int RThreadFind::RunKind()
{
    switch (m_kind) {
    case FindAllKind:
        return m_engine->FindAll(m_page, m_secondRanges, m_position);
    case FindNextKind:
        return m_engine->FindNext(m_number, m_position, m_length);
    case FindVariableNamesKind:
    case FindVariableValuesKind:
    case FindVariableCommentsKind: {
        VariablesSearch search;
        {
            std::lock_guard<std::mutex> lock(g_rthreadFindHooksLock);
            search = g_rthreadFindVariablesSearch;
        }
        // The mode is 13 plus the kind, e.g. FindVariableValuesKind 3 gives 16.
        int rc = search ? search(this, m_page, 13 + m_kind) : 0;
        // Not found after wrapping round counts as a wrapped search.
        if (rc == R_NO_OTHER_OCCURRENCE && !m_secondRanges)
            rc = 100;
        return rc;
    }
    case ReplaceAllKind:
        return m_engine->ReplaceAll(m_page, m_position, m_length);
    case ReplaceNextKind:
        return m_engine->ReplaceNext(m_number, m_position, m_length);
    case FindInFilesKind:
        return m_engine->FindInFiles(m_fileSet, m_folder, m_mask, false);
    case ReplaceInFilesKind:
        return m_engine->FindInFiles(m_fileSet, m_folder, m_mask, true);
    default:
        return 0;
    }
}

void RThreadFind::run()
{
    const bool variables = m_kind >= FindVariableNamesKind && m_kind <= FindVariableCommentsKind;
    // The variables kinds run without an engine because their search is the installed hook.
    const int result = (m_engine || variables) ? RunKind() : 0;
    // The event is skipped only when cancelled with notify off, as the destructor and
    // Cancel(notify false) do; a job cancelled by BeginStart still reports.
    if (!(Progress->CancelReason.load() && !m_notify.load())) {
        emit onFindFinished(m_page, m_kind, result, m_noBar, m_secondRanges,
                            m_engine ? m_engine->GetPreparedFindText() : QString(),
                            qlonglong(m_position), qlonglong(m_length),
                            qlonglong(m_engine ? m_engine->GetHitCount() : 0),
                            qlonglong(m_engine ? m_engine->GetReadErrorPosition() : -1));
    }
    // Done before Release, since once the lock is free the next job's setup writes these fields.
    m_noBar = 0;
    m_busy.Release();
}

// ---------------------------------------------------------------- RThreadRecovery

RRecoveryWriter::~RRecoveryWriter() = default;

RThreadRecovery::RThreadRecovery(RRecoveryWriter *manager, QObject *parent)
    : RThread(parent), m_queue(new RList), m_manager(manager)
{}

RThreadRecovery::~RThreadRecovery()
{
    // run() checks m_stopping on each turn and returns; the silent cancel ends a write in
    // progress.
    m_stopping.store(true);
    Progress->ReportCancellation.store(0);
    Progress->CancelReason.store(1);
    wait();
    // Exclusive, so no reader of the queue is left when it is deleted.
    std::unique_lock<std::shared_mutex> lock(m_queueLock);
    delete m_queue;
    m_queue = nullptr;
}

void RThreadRecovery::AddFile(RFile *file)
{
    if (!file)
        return;
    {
        // Checked under the shared lock first, so the common duplicate case does not wait for a
        // write in progress.
        std::shared_lock<std::shared_mutex> lock(m_queueLock);
        if (m_queue->IndexOf(file) >= 0)
            return;
    }
    std::unique_lock<std::shared_mutex> lock(m_queueLock);
    // Another caller may have queued it between the two locks.
    if (m_queue->IndexOf(file) < 0)
        m_queue->Append(file);
}

void RThreadRecovery::RemoveFile(RFile *file)
{
    {
        std::shared_lock<std::shared_mutex> lock(m_queueLock);
        const int index = m_queue->IndexOf(file);
        if (index < 0)
            return;
        // Only the last item is the one run() writes (newest first), so only its write is
        // cancelled.
        if (index == m_queue->Count - 1)
            Progress->CancelReason.store(1);
    }
    // Waits for the write in progress, which holds the lock for reading.
    std::unique_lock<std::shared_mutex> lock(m_queueLock);
    m_queue->Remove(file);
}

void RThreadRecovery::Pause()
{
    m_pauseCount.fetch_add(1);
    Progress->CancelReason.store(1);
    // Taken and dropped at once: it waits for the write in progress, and every later loop sees
    // m_pauseCount above 0.
    std::unique_lock<std::shared_mutex> lock(m_queueLock);
}

void RThreadRecovery::Resume()
{
    m_pauseCount.fetch_sub(1);
}

void RThreadRecovery::StartWriting()
{
    {
        std::unique_lock<std::shared_mutex> lock(m_queueLock);
        // While m_active is true a run will still reach its queue check; run() clears it under the
        // lock in that same check, so an item added here is either seen there or starts a new run.
        if (m_active.load() || m_stopping.load())
            return;
        m_active.store(true);
    }
    // Waits until the previous run has returned, so StartThread actually starts a new one.
    if (QThread::currentThread() != this)
        wait();
    StartThread();
}

int RThreadRecovery::GetQueueCount() const
{
    std::shared_lock<std::shared_mutex> lock(m_queueLock);
    return m_queue->Count;
}

bool RThreadRecovery::IsQueued(RFile *file) const
{
    std::shared_lock<std::shared_mutex> lock(m_queueLock);
    return m_queue->IndexOf(file) >= 0;
}

void RThreadRecovery::run()
{
    // Set here too for runs started by a bare start().
    m_active.store(true);
    for (;;) {
        RFile *file = nullptr;
        int rc = 0;
        {
            std::shared_lock<std::shared_mutex> lock(m_queueLock);
            if (m_queue->Count == 0 || m_stopping.load()) {
                m_active.store(false);
                return;
            }
            // Tested under the lock: a Pause that returned has seen no write
            // start after it.
            if (m_pauseCount.load() <= 0) {
                // The last item is the newest document.
                file = static_cast<RFile *>(m_queue->Items[m_queue->Count - 1]);
                rc = m_manager ? m_manager->WriteRecoveryFile(file) : 0;
            }
        }
        // No file chosen means writes are paused.
        if (!file) {
            WaitWhilePaused();
            continue;
        }
        // A cancelled file stays queued and is picked again on the next turn unless removed or
        // paused.
        if (rc != R_CANCELLED) {
            std::unique_lock<std::shared_mutex> lock(m_queueLock);
            m_queue->Remove(file);
        }
    }
}

void RThreadRecovery::WaitWhilePaused()
{
    // Polls every 100 ms until Resume lowers the pause count.
    SleepMs(100);
}

// ---------------------------------------------------------------- RThreadWorker

RWorkerJob::~RWorkerJob() = default;

RThreadWorker::RThreadWorker(QObject *parent) : RThread(parent) {}

RThreadWorker::~RThreadWorker()
{
    // Cancel first, so the job returns before its object is deleted below.
    if (isRunning()) {
        Progress->CancelReason.store(1);
        wait();
    }
    delete m_job;
}

void RThreadWorker::StartSort(TFormEdit *page, RWorkerJob *sort)
{
    m_page = page;
    m_mode = SortMode;
    // Any earlier job is deleted; the worker owns the new one.
    delete m_job;
    m_job = sort;
    // The worker frees itself after its thread finishes, and its destructor deletes the job.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

void RThreadWorker::StartJob(TFormEdit *page, RWorkerJob *job)
{
    StartSort(page, job);
    // Set after StartSort, which leaves SortMode.
    m_mode = JobMode;
}

void RThreadWorker::SetRunEnded(std::function<void(RThreadWorker *)> fn)
{
    m_runEnded = std::move(fn);
}

void RThreadWorker::run()
{
    // With no mode or no job nothing runs, but the run-ended callback still fires.
    if ((m_mode == SortMode || m_mode == JobMode) && m_job)
        m_job->Run();
    // Called on the worker thread, before finished is emitted.
    if (m_runEnded)
        m_runEnded(this);
}
