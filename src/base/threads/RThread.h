#pragma once
// Worker threads that run the jobs of one owner: find and replace, writing
// crash-recovery copies, and one sort. Each has its own progress reporter, so
// RProgress::GetForThread() on the worker finds it and Cancel reaches the job.
//
// The work itself belongs to the search, recovery and text-tool engines,
// which implement the small job interfaces declared here; these classes fix
// how jobs are handed over, cancelled, locked and reported.
#include "base/Types.h"

#include <QByteArray>
#include <QString>
#include "base/threads/RCheckedThread.h"
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <shared_mutex>

class RFile;
class RFindRanges;
class RFindSettings;
class RList;
class RProgress;
class TFormEdit;

// A thread with its own progress reporter. Subclasses stop their run before
// the reporter goes away (their destructors wait for the thread).
class RThread : public RCheckedThread
{
    Q_OBJECT

public:
    explicit RThread(QObject *parent = nullptr);
    ~RThread() override;

    RProgress *GetProgress() const { return Progress; }

protected:
    // Start with inherited priority; starting a running thread does nothing.
    void StartThread();

    RProgress *Progress;
};

// A binary semaphore that one thread takes and another may release.
class RBusyLock
{
public:
    void Acquire();
    void Release();
    bool TryAcquire();
    bool IsTaken() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_taken = false;
};

// What the search engine is told when a find or replace job is prepared.
struct RFindSetup
{
    TFormEdit *Page = nullptr; // null for find and replace in files
    const RFindSettings *Settings = nullptr;
    QString FindText;
    QByteArray FindBytes; // raw find value, empty when the text is used
    int FindType = 0;
    QString ReplaceText;
    QByteArray ReplaceBytes;
    int ReplaceType = 0;
    int BigEndian = 0;
    int CharSet = 1;
    Rint64 RangeStart = 0;
    Rint64 RangeSize = 0; // 0: the page's whole document
};

// The search engine as the find and highlight threads use it. The search
// library's engine implements it; results are 0, -1, -90 (cancelled) or the
// engine's other codes. Long calls report through RProgress::GetForThread().
class RFindThreadEngine
{
public:
    virtual ~RFindThreadEngine();

    // Marks the engine as running in a worker thread.
    virtual void SetRunsInThread(bool inThread) = 0;
    virtual int SetupFind(const RFindSetup &setup) = 0;
    virtual int SetupReplace(const RFindSetup &setup) = 0;

    // Find all into the page's find-results set (the second set when
    // secondRanges), whose first mode flag is set to secondRanges and second
    // mode flag to 0 before the search.
    virtual int FindAll(TFormEdit *page, int secondRanges, Rint64 start) = 0;
    virtual int FindNext(int direction, Rint64 &position, Rint64 &length) = 0;
    // Replace all; with the record-hits setting on, the hits go to the page's
    // find-results set, whose second mode flag is set to 0 first.
    virtual int ReplaceAll(TFormEdit *page, Rint64 &position, Rint64 &length) = 0;
    virtual int ReplaceNext(int direction, Rint64 &position, Rint64 &length) = 0;
    virtual int FindInFiles(RFindRanges *fileSet, const QString &folder, const QString &mask,
                            bool replace) = 0;
    // Clears the first-update flag of a find-in-files result set.
    virtual void ResetFileSet(RFindRanges *fileSet) = 0;

    virtual QString GetPreparedFindText() const = 0;
    virtual int GetPreparedFindType() const = 0;
    virtual QString GetPreparedReplaceText() const = 0;
    virtual int GetPreparedReplaceType() const = 0;
    virtual Rint64 GetHitCount() const = 0;
    // Where the last job's read failed, -1 when none did.
    virtual Rint64 GetReadErrorPosition() const { return -1; }
    virtual QString GetMissingCaptureGroup() const = 0;
    virtual RFindSettings *GetSettings() = 0;
    // 0 "All Open Files", 1 "Current Project", -1 a folder.
    virtual int GetScopeKind(const QString &folder) const = 0;
    // A window about to close: when the engine works on it, waits up to
    // 1000 ms and returns -1 if it still does, else 0.
    virtual int CheckClosingWindow(QObject *window) = 0;

    // A caller's own engine receives the prepared values of the thread's one
    // and is marked as having a find (and a replace).
    virtual void TakeFind(const QString &text, int type) = 0;
    virtual void TakeReplace(const QString &text, int type) = 0;
};

// The search library installs the factory of its engine at start-up; threads
// created before that (and engine tests) have no engine and their jobs give 0.
using RFindEngineFactory = RFindThreadEngine *(*)();
void SetFindEngineFactory(RFindEngineFactory factory);
RFindThreadEngine *CreateFindEngine(); // null when no factory is installed

// One find or replace job at a time for a page or the find bar.
class RThreadFind : public RThread
{
    Q_OBJECT

public:
    // Job kinds.
    enum {
        FindAllKind = 0,
        FindNextKind = 1,
        FindVariableNamesKind = 2,
        FindVariableValuesKind = 3,
        FindVariableCommentsKind = 4,
        ReplaceAllKind = 5,
        ReplaceNextKind = 6,
        FindInFilesKind = 7,
        ReplaceInFilesKind = 8
    };

    // Takes the engine; null asks the installed factory.
    explicit RThreadFind(RFindThreadEngine *engine = nullptr, QObject *parent = nullptr);
    // Cancels a running job silently and waits for it.
    ~RThreadFind() override;

    // Cancels a running job (without "Cancelled.", still notifying), waits for
    // it and keeps the busy lock for the new job; the caller then calls
    // start(). Returns the engine's setup result.
    int StartFind(int kind, int number, Rint64 position, Rint64 length, int noBar,
                  RFindThreadEngine *callerEngine, const RFindSetup &setup, int secondRanges);
    // The same for a replace: always with a bar; the second-ranges flag stays
    // as the previous job left it.
    int StartReplace(int kind, int number, Rint64 position, Rint64 length,
                     RFindThreadEngine *callerEngine, const RFindSetup &setup);
    void SetFilesScope(RFindRanges *fileSet, const QString &folder, const QString &mask);
    // report: show "Cancelled." when the job ends; notify: still emit
    // onFindFinished. With wait, returns once the job has ended.
    void Cancel(bool wait, bool report, bool notify);

    QString GetReplaceText() const;
    QString GetMissingCaptureGroup() const;
    RFindSettings *GetSettings() const;
    int GetScopeKind(const QString &folder) const;
    int CheckClosingWindow(QObject *window);

    RFindThreadEngine *GetEngine() const { return m_engine; }
    // The running job's direction (1 forward), incremental and count flags;
    // the variables search reads them on the worker.
    int GetJobDirection() const { return m_number; }
    int IsJobIncremental() const { return m_noBar; }
    int IsJobCount() const { return m_secondRanges; }

    // The template results search of job kinds 2 to 4 (mode 15, 16 or 17),
    // installed by the template results subsystem. Without it the result is 0.
    using VariablesSearch = std::function<int(RThreadFind *thread, TFormEdit *page, int mode)>;
    static void SetVariablesSearch(VariablesSearch search);
    // Called by every constructor; the find bar installs it to connect the
    // engine's signals and onFindFinished to its slots.
    using CreatedHook = std::function<void(RThreadFind *thread)>;
    static void SetCreatedHook(CreatedHook hook);

signals:
    // readError: the position a read failed at (result -204), else -1.
    void onFindFinished(TFormEdit *page, int kind, int result, int noBar, int secondRanges,
                        QString findText, qlonglong position, qlonglong length, qlonglong hits,
                        qlonglong readError);

protected:
    void run() override;

private:
    void BeginStart();
    int RunKind();

    RBusyLock m_busy;
    RFindThreadEngine *m_engine = nullptr;
    int32_t m_kind = 0;
    int32_t m_number = 0;
    Rint64 m_position = 0;
    Rint64 m_length = 0;
    TFormEdit *m_page = nullptr;
    RFindRanges *m_fileSet = nullptr;
    QString m_folder;
    QString m_mask;
    std::atomic<int32_t> m_notify{1};
    int32_t m_secondRanges = 0;
    int32_t m_noBar = 0;
};

// The recovery manager as its writer thread calls it.
class RRecoveryWriter
{
public:
    virtual ~RRecoveryWriter();
    // Writes the document's recovery copy under the thread's reporter; -90
    // when cancelled.
    virtual int WriteRecoveryFile(RFile *file) = 0;
};

// Writes crash-recovery copies of queued documents, newest first.
class RThreadRecovery : public RThread
{
    Q_OBJECT

public:
    explicit RThreadRecovery(RRecoveryWriter *manager, QObject *parent = nullptr);
    ~RThreadRecovery() override;

    // Queues a document once.
    void AddFile(RFile *file);
    // Removes it; cancels and waits for its write when it is being written.
    void RemoveFile(RFile *file);
    // No write runs between Pause and Resume; Pause cancels and waits for a
    // running write. Cancelled documents stay queued.
    void Pause();
    void Resume();
    // Starts the writer unless a run goes on that will still see the queue.
    // Unlike a bare start(), never lost when the previous run is just ending.
    void StartWriting();

    int GetQueueCount() const;
    bool IsQueued(RFile *file) const;

protected:
    void run() override;
    // Where the writer waits while paused before it looks at the queue again.
    virtual void WaitWhilePaused();

private:
    RList *m_queue;
    mutable std::shared_mutex m_queueLock;
    RRecoveryWriter *m_manager;
    std::atomic<int32_t> m_pauseCount{0};
    std::atomic<bool> m_active{false};
    std::atomic<bool> m_stopping{false};
};

// One job of a worker (a sort).
class RWorkerJob
{
public:
    virtual ~RWorkerJob();
    virtual void Run() = 0;
};

// Runs one job for a page and deletes itself when its thread has finished.
class RThreadWorker : public RThread
{
    Q_OBJECT

public:
    enum { NoMode = 0, SortMode = 1, JobMode = 2 };

    explicit RThreadWorker(QObject *parent = nullptr);
    ~RThreadWorker() override;

    // Takes the sort job (the caller connects its onSortFinished to the main
    // window, queued) and arranges for the thread's deletion after finished.
    // The page then calls start().
    void StartSort(TFormEdit *page, RWorkerJob *sort);
    // The same for any other job of a page (a conversion, a byte operation,
    // a checksum, a comparison, a histogram).
    void StartJob(TFormEdit *page, RWorkerJob *job);
    // Called on the worker when its run ended: the page takes the worker off
    // its list of running operations under its worker lock.
    void SetRunEnded(std::function<void(RThreadWorker *worker)> fn);

    TFormEdit *GetPage() const { return m_page; }
    int GetMode() const { return m_mode; }
    RWorkerJob *GetJob() const { return m_job; }

protected:
    void run() override;

private:
    TFormEdit *m_page = nullptr;
    int32_t m_mode = NoMode;
    RWorkerJob *m_job = nullptr;
    std::function<void(RThreadWorker *)> m_runEnded;
};
