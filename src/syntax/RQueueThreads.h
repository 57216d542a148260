#pragma once
// Queue threads: the parse, highlight and two symbol threads keep a queue of
// objects, process the newest request first and end when the queue is empty;
// the next AddJob starts them again. Each lives in a process-wide pointer.
//
// A removed object is never processed after RemoveJob returns: the thread
// takes a job off the queue and marks it current while holding the work
// mutex, and RemoveJob of the current job waits on that mutex. A job added
// while the thread is ending is still run.
#include "base/Types.h"
#include "base/containers/RList.h"

#include <QThread>
#include <mutex>
#include <tree_sitter/api.h>

class RFindThreadEngine;

// Common queue mechanics; objects are opaque to it.
class RQueueThread : public QThread
{
public:
    ~RQueueThread() override;

    int GetQueueCount() const;
    bool IsQueued(const void *object) const;
    // Drops the queue, waits for the running job and refuses new ones. Every
    // subclass calls it first in its destructor.
    void Shutdown();

protected:
    explicit RQueueThread(QObject *parent = nullptr);

    // Appends the object, or moves it to the end when queued but not last;
    // then starts the thread.
    void AddJobObject(void *object);
    // Takes it out of the queue; when it is being processed, waits until that
    // job has ended (not when called from the job itself).
    void RemoveJobObject(void *object);
    virtual void ProcessJob(void *object) = 0;
    void run() override;

private:
    mutable std::mutex m_queueMutex; // held only while the queue changes
    std::mutex m_workMutex;          // held for the whole job
    RList m_queue;
    void *m_current = nullptr;
    bool m_active = false; // a run is going on that will still look at the queue
    bool m_stopping = false;
};

// ---------------------------------------------------------------- parsing

// A document's (or an injected language's) parse state as the parse thread
// sees it; the syntax engine's parse state implements it. The thread keeps
// the version rule: a new tree replaces the current one only when the state's
// version counter, raised by every edit, did not change meanwhile.
class RParseJob
{
public:
    virtual ~RParseJob();

    // The state's read-write lock. The parse job takes no other lock with it.
    virtual void LockParseState(bool write) = 0;
    virtual void UnlockParseState() = 0;
    // Under the lock.
    virtual int32_t GetParseVersion() const = 0;
    virtual TSTree *GetParseTree() const = 0;
    // Under the write lock: makes tree the current tree and clears the
    // tree-outdated flag. The previous tree is deleted by the caller.
    virtual void SetParseTree(TSTree *tree) = 0;
    // Parses the state with oldTree (may be null) as old tree, no lock held;
    // null when the parse gave no tree (time limit or failure). See
    // ParseWithTimeLimit.
    virtual TSTree *ParseTree(TSTree *oldTree) = 0;
    // Changed byte range between the trees, shifted by the state's start
    // offset. See ChangedByteRange.
    virtual void GetChangedRange(TSTree *oldTree, TSTree *newTree, Rint64 &start, Rint64 &end) = 0;
    // After a new tree was installed: the owner page's onParseFinished(start,
    // end) when the page exists, then the injection update.
    virtual void OnParseFinished(Rint64 start, Rint64 end) = 0;
    virtual TSTree *CopyTree(TSTree *tree);
    virtual void DeleteTree(TSTree *tree);

    static constexpr uint64_t ParseTimeLimitMicros = 8000000;
    // The parser's time limit set to 8 s, then a parse over the input.
    static TSTree *ParseWithTimeLimit(TSParser *parser, TSTree *oldTree, const TSInput &input);
    // With an old tree the smallest start and largest end of the changed
    // ranges (0, 0 when none); without one, for an injection child the same
    // over the parser's included ranges, else the state's whole stretch. Both
    // ends shifted by offset.
    static void ChangedByteRange(TSParser *parser, TSTree *oldTree, TSTree *newTree,
                                 bool injectionChild, Rint64 offset, Rint64 length, Rint64 &start,
                                 Rint64 &end);
};

class RThreadParse : public RQueueThread
{
public:
    explicit RThreadParse(QObject *parent = nullptr);
    ~RThreadParse() override;

    void AddJob(RParseJob *state) { AddJobObject(state); }
    void RemoveJob(RParseJob *state) { RemoveJobObject(state); }

    // One parse job. Returns true when the new tree was installed.
    static bool RunParseJob(RParseJob *state);

    // The program's one parse thread.
    static RThreadParse *Get();
    static RThreadParse *GetOrCreate();
    static void DeleteInstance();

protected:
    void ProcessJob(void *object) override;
};

// ---------------------------------------------------------------- highlights

// An editor view as the highlight thread sees it; the view implements it.
class RThreadHighlight;
class RHighlightJob
{
public:
    virtual ~RHighlightJob();
    // The selection-match and highlight-rule jobs of the view, searching with
    // the thread's own engine.
    virtual void RunHighlightJobs(RThreadHighlight *thread) = 0;
};

class RThreadHighlight : public RQueueThread
{
public:
    // Selections longer than this never get selection-match highlights.
    static constexpr Rint64 MaxSelectionMatchBytes = 0x20000;

    explicit RThreadHighlight(QObject *parent = nullptr);
    ~RThreadHighlight() override;

    void AddJob(RHighlightJob *view) { AddJobObject(view); }
    void RemoveJob(RHighlightJob *view) { RemoveJobObject(view); }

    // The thread's own find engine, created on first use (on the thread),
    // deleted with the thread; null when no engine factory is installed.
    RFindThreadEngine *GetFindEngine();

    static RThreadHighlight *Get();
    static RThreadHighlight *GetOrCreate();
    static void DeleteInstance();

protected:
    void ProcessJob(void *object) override;

private:
    RFindThreadEngine *m_engine = nullptr;
};

// ---------------------------------------------------------------- symbols

// A page as the symbol threads see it; the page implements it.
class RSymbolsJob
{
public:
    virtual ~RSymbolsJob();
    // kind 1 uses the page's first symbol list and the first symbol query,
    // kind 0 the second ones; nothing without such a list. Locks for reading,
    // in this order, the page's syntax lock, its second read-write lock and
    // the syntax definition's lock.
    virtual void BuildSymbols(int kind) = 0;
};

class RThreadSymbols : public RQueueThread
{
public:
    // kind 1: the first symbol thread, 0: the second.
    explicit RThreadSymbols(int kind, QObject *parent = nullptr);
    ~RThreadSymbols() override;

    void AddJob(RSymbolsJob *page) { AddJobObject(page); }
    void RemoveJob(RSymbolsJob *page) { RemoveJobObject(page); }

    static RThreadSymbols *Get(int kind);
    static RThreadSymbols *GetOrCreate(int kind);
    static void DeleteInstance(int kind);

protected:
    void ProcessJob(void *object) override;

private:
    const int32_t m_kind;
};

// Stops and deletes the process-wide queue threads (at program end).
void DeleteQueueThreads();
