/*
 * Runs queued opaque objects on Qt threads. AddJobObject puts an object last and starts the thread
 * when no run is active; run() pops the last entry and hands it to the subclass's ProcessJob while
 * holding the work mutex. The queue mutex guards m_queue, m_current, m_active and m_stopping, and
 * the work mutex lets RemoveJobObject and Shutdown wait out a running job. The parse subclass
 * copies the current tree, parses with no lock held and installs the result only if the state's
 * version is unchanged. Each thread object sits in a static pointer guarded by one global mutex.
 */
#include "syntax/RQueueThreads.h"

#include "base/threads/RProgress.h"
#include "base/threads/RThread.h"

#include <algorithm>

// ---------------------------------------------------------------- RQueueThread

RQueueThread::RQueueThread(QObject *parent) : QThread(parent) {}

RQueueThread::~RQueueThread()
{
    Shutdown();
}

int RQueueThread::GetQueueCount() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.Count;
}

bool RQueueThread::IsQueued(const void *object) const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.IndexOf(object) >= 0;
}

void RQueueThread::Shutdown()
{
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_stopping = true;
        m_queue.Clear();
    }
    // A thread cannot wait for itself; called from a job, the cleared queue and m_stopping alone
    // make run() return at its next check.
    if (QThread::currentThread() == this)
        return;
    wait();
    // Pairs with the ending run's last unlocks, so what it wrote is visible.
    std::lock_guard<std::mutex> work(m_workMutex);
    std::lock_guard<std::mutex> lock(m_queueMutex);
}

void RQueueThread::AddJobObject(void *object)
{
    if (!object)
        return;
    bool needStart = false;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_stopping)
            return;
        // A duplicate is never queued twice: it moves to the end so that run(), which takes the
        // last entry, handles it next.
        const int index = m_queue.IndexOf(object);
        if (index < 0) {
            m_queue.Append(object);
        } else if (index != m_queue.Count - 1) {
            m_queue.Delete(index);
            m_queue.Append(object);
        }
        // Set under the queue mutex, so one caller per idle period starts the thread; later
        // callers only enqueue until run() clears it.
        if (!m_active) {
            m_active = true;
            needStart = true;
        }
    }
    if (!needStart)
        return;
    // A run that found the queue empty may still be returning; a start() now
    // would be a no-op and strand the job, so let it return first.
    if (QThread::currentThread() != this)
        wait();
    start(QThread::InheritPriority);
}

void RQueueThread::RemoveJobObject(void *object)
{
    bool processing = false;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queue.Remove(object);
        processing = object && m_current == object;
    }
    // On the worker itself run() already holds the work mutex, and locking a std::mutex its own
    // thread holds is undefined behaviour.
    if (processing && QThread::currentThread() != this) {
        // The thread holds the work mutex for as long as the job runs.
        std::lock_guard<std::mutex> work(m_workMutex);
    }
}

void RQueueThread::run()
{
    for (;;) {
        // Held from before the job is popped until after m_current is cleared, so a popped job is
        // never unguarded by this mutex.
        std::lock_guard<std::mutex> work(m_workMutex);
        void *job = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            // m_active is cleared in the same critical section that sees the empty queue, so any
            // later AddJobObject starts the thread again.
            if (m_queue.Count == 0 || m_stopping) {
                m_active = false;
                return;
            }
            // Newest request first.
            job = m_queue.Items[m_queue.Count - 1];
            m_queue.Delete(m_queue.Count - 1);
            m_current = job;
        }
        ProcessJob(job);
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_current = nullptr;
    }
}

// ---------------------------------------------------------------- RParseJob

RParseJob::~RParseJob() = default;

TSTree *RParseJob::CopyTree(TSTree *tree)
{
    return tree ? ts_tree_copy(tree) : nullptr;
}

void RParseJob::DeleteTree(TSTree *tree)
{
    if (tree)
        ts_tree_delete(tree);
}

TSTree *RParseJob::ParseWithTimeLimit(TSParser *parser, TSTree *oldTree, const TSInput &input)
{
    if (!parser)
        return nullptr;
    ts_parser_set_timeout_micros(parser, ParseTimeLimitMicros);
    // ts_parser_parse returns null when the time limit is hit, which RunParseJob treats as a
    // failed run.
    return ts_parser_parse(parser, oldTree, input);
}

void RParseJob::ChangedByteRange(TSParser *parser, TSTree *oldTree, TSTree *newTree,
                                 bool injectionChild, Rint64 offset, Rint64 length, Rint64 &start,
                                 Rint64 &end)
{
    const TSRange *ranges = nullptr;
    uint32_t count = 0;
    TSRange *owned = nullptr;
    if (oldTree && newTree) {
        // Only the changed-ranges array is allocated here; owned keeps it so free() touches just
        // that case, while included ranges stay the parser's.
        owned = ts_tree_get_changed_ranges(oldTree, newTree, &count);
        ranges = owned;
    } else if (!oldTree && injectionChild && parser) {
        ranges = ts_parser_included_ranges(parser, &count);
    } else {
        start = offset;
        end = offset + length;
        return;
    }
    Rint64 lo = 0;
    Rint64 hi = 0;
    // Example: ranges [10,20) and [40,55) give lo 10, hi 55; with offset 100 that is start 110,
    // end 155. No ranges give offset, offset.
    for (uint32_t i = 0; i < count; ++i) {
        const Rint64 s = ranges[i].start_byte;
        const Rint64 e = ranges[i].end_byte;
        lo = i == 0 ? s : std::min(lo, s);
        hi = i == 0 ? e : std::max(hi, e);
    }
    free(owned);
    start = lo + offset;
    end = hi + offset;
}

// ---------------------------------------------------------------- RThreadParse

static std::mutex g_rqueueThreadsLock;
static RThreadParse *g_rqueueThreadParse = nullptr;
static RThreadHighlight *g_rqueueThreadHighlight = nullptr;
static RThreadSymbols *g_rqueueThreadSymbols[2] = {nullptr, nullptr}; // kind 0, kind 1

RThreadParse::RThreadParse(QObject *parent) : RQueueThread(parent) {}

RThreadParse::~RThreadParse()
{
    Shutdown();
}

void RThreadParse::ProcessJob(void *object)
{
    RunParseJob(static_cast<RParseJob *>(object));
}

bool RThreadParse::RunParseJob(RParseJob *state)
{
    state->LockParseState(false);
    const int32_t version = state->GetParseVersion();
    TSTree *current = state->GetParseTree();
    // Copied under the read lock so the parse can use it as the old tree after the lock is
    // dropped, while edits may replace the state's tree.
    TSTree *oldCopy = current ? state->CopyTree(current) : nullptr;
    state->UnlockParseState();

    TSTree *parsed = state->ParseTree(oldCopy);
    bool edited = false;
    if (parsed) {
        state->LockParseState(false);
        // A changed version means an edit arrived during the parse, so the new tree would describe
        // outdated text.
        edited = state->GetParseVersion() != version;
        state->UnlockParseState();
    }
    if (!parsed || edited) {
        // Hit the time limit, failed, or the document changed: the next
        // AddJob of the state tries again.
        state->DeleteTree(parsed);
        state->DeleteTree(oldCopy);
        return false;
    }

    Rint64 start = 0;
    Rint64 end = 0;
    state->GetChangedRange(oldCopy, parsed, start, end);

    state->LockParseState(true);
    // Checked again under the write lock: an edit may have come while the range was computed, and
    // only this check is atomic with the install.
    if (state->GetParseVersion() != version) {
        state->UnlockParseState();
        state->DeleteTree(parsed);
        state->DeleteTree(oldCopy);
        return false;
    }
    TSTree *previous = state->GetParseTree();
    state->SetParseTree(parsed);
    state->UnlockParseState();
    // Deleted after unlocking, as SetParseTree leaves the previous tree to the caller.
    state->DeleteTree(previous);
    state->DeleteTree(oldCopy);
    state->OnParseFinished(start, end);
    return true;
}

RThreadParse *RThreadParse::Get()
{
    std::lock_guard<std::mutex> lock(g_rqueueThreadsLock);
    return g_rqueueThreadParse;
}

RThreadParse *RThreadParse::GetOrCreate()
{
    std::lock_guard<std::mutex> lock(g_rqueueThreadsLock);
    // Created lazily under the global lock; the thread starts only with its first AddJob.
    if (!g_rqueueThreadParse)
        g_rqueueThreadParse = new RThreadParse;
    return g_rqueueThreadParse;
}

void RThreadParse::DeleteInstance()
{
    RThreadParse *thread;
    {
        std::lock_guard<std::mutex> lock(g_rqueueThreadsLock);
        thread = g_rqueueThreadParse;
        g_rqueueThreadParse = nullptr;
    }
    // Deleted outside the global lock, so Get and GetOrCreate elsewhere are not blocked while the
    // destructor's Shutdown waits for a running job.
    delete thread;
}

// ---------------------------------------------------------------- RThreadHighlight

RHighlightJob::~RHighlightJob() = default;

RThreadHighlight::RThreadHighlight(QObject *parent) : RQueueThread(parent)
{
    RProgress::RegisterThread(this, RProgress::GetHighlight());
}

RThreadHighlight::~RThreadHighlight()
{
    // Shutdown comes first so that no job still uses the engine deleted below.
    Shutdown();
    RProgress::UnregisterThread(this);
    delete m_engine;
}

RFindThreadEngine *RThreadHighlight::GetFindEngine()
{
    if (!m_engine) {
        // A null result is not kept, so each call tries the factory again.
        m_engine = CreateFindEngine();
        if (m_engine)
            m_engine->SetRunsInThread(true);
    }
    return m_engine;
}

void RThreadHighlight::ProcessJob(void *object)
{
    static_cast<RHighlightJob *>(object)->RunHighlightJobs(this);
}

RThreadHighlight *RThreadHighlight::Get()
{
    std::lock_guard<std::mutex> lock(g_rqueueThreadsLock);
    return g_rqueueThreadHighlight;
}

RThreadHighlight *RThreadHighlight::GetOrCreate()
{
    std::lock_guard<std::mutex> lock(g_rqueueThreadsLock);
    if (!g_rqueueThreadHighlight)
        g_rqueueThreadHighlight = new RThreadHighlight;
    return g_rqueueThreadHighlight;
}

void RThreadHighlight::DeleteInstance()
{
    RThreadHighlight *thread;
    {
        std::lock_guard<std::mutex> lock(g_rqueueThreadsLock);
        thread = g_rqueueThreadHighlight;
        g_rqueueThreadHighlight = nullptr;
    }
    delete thread;
}

// ---------------------------------------------------------------- RThreadSymbols

RSymbolsJob::~RSymbolsJob() = default;

// Any kind other than 1 is stored as 0.
RThreadSymbols::RThreadSymbols(int kind, QObject *parent)
    : RQueueThread(parent), m_kind(kind == 1 ? 1 : 0)
{
    // The first symbol thread reports on the first symbols reporter, the
    // second on the second.
    RProgress::RegisterThread(this, RProgress::GetSymbols(m_kind == 1 ? 1 : 2));
}

RThreadSymbols::~RThreadSymbols()
{
    Shutdown();
    RProgress::UnregisterThread(this);
}

void RThreadSymbols::ProcessJob(void *object)
{
    static_cast<RSymbolsJob *>(object)->BuildSymbols(m_kind);
}

RThreadSymbols *RThreadSymbols::Get(int kind)
{
    std::lock_guard<std::mutex> lock(g_rqueueThreadsLock);
    return g_rqueueThreadSymbols[kind == 1 ? 1 : 0];
}

RThreadSymbols *RThreadSymbols::GetOrCreate(int kind)
{
    std::lock_guard<std::mutex> lock(g_rqueueThreadsLock);
    // Same mapping as m_kind: kind 5 and kind 0 share slot 0.
    RThreadSymbols *&slot = g_rqueueThreadSymbols[kind == 1 ? 1 : 0];
    if (!slot)
        slot = new RThreadSymbols(kind);
    return slot;
}

void RThreadSymbols::DeleteInstance(int kind)
{
    RThreadSymbols *thread;
    {
        std::lock_guard<std::mutex> lock(g_rqueueThreadsLock);
        RThreadSymbols *&slot = g_rqueueThreadSymbols[kind == 1 ? 1 : 0];
        thread = slot;
        slot = nullptr;
    }
    delete thread;
}

void DeleteQueueThreads()
{
    // Each deletion shuts its thread down and waits for the running job before the next thread is
    // handled.
    RThreadParse::DeleteInstance();
    RThreadHighlight::DeleteInstance();
    RThreadSymbols::DeleteInstance(1);
    RThreadSymbols::DeleteInstance(0);
}
