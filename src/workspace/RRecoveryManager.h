#pragma once
// Keeps unsaved edits of open documents safe on disk: auto-recovery files
// written in the background a few seconds after the user stops editing,
// keep-for-later files written when a document closes unsaved, both replayed
// onto the document when it is opened again.
//
// A recovery file ("%1RC", version 17000) holds one "%REC" record per change
// of the document's change journal, oldest first, and ends with "%EOF". Each
// write continues the file from its newest record that still matches the
// journal, so only new changes are written.
#include "base/Types.h"
#include "base/threads/RThread.h"
#include "document/RDocumentObserver.h"
#include "document/RDocumentServices.h"
#include "workspace/RRecoveryEntry.h"

#include <QBasicTimer>
#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class RFile;
class RProgress;
class RRecoveryStream;
struct RJournalRecord;
class RUndoLog;

class RRecoveryManager : public QObject,
                         public RRecoveryService,
                         public RRecoveryWriter,
                         public RDocumentObserver
{
    Q_OBJECT

public:
    // Result codes of the writes, besides 0 and the document model's.
    enum {
        NothingToWrite = 204,
        TooLargeForCache = -92,
        NotEnoughDiskSpace = -93,
    };
    static constexpr int32_t kVersion = 17000;

    explicit RRecoveryManager(QObject *parent = nullptr);
    ~RRecoveryManager() override;

    // ---- requests (GUI thread)
    // Asks for an auto-recovery write when the interval is not 0.
    void TriggerAutoRecovery(RFile *document);
    void SetInterval(int seconds); // 0 switches auto-recovery off
    // 0, 204 or a negative code of WriteRecoveryFile.
    int KeepChangesForLater(RFile *document);
    // 0 go on, -92 discard (too large for the cache), -93 not enough disk
    // space, -90 cancelled by the user.
    int CheckCacheSpace(RFile *document, bool interactive);
    // 1 replayed, 0 nothing to replay, -1 no undo log, -99 cannot open,
    // -101 damaged or cut short (what came before is applied), -88 the
    // document refused an edit, -93 not applied automatically, -90 cancelled.
    int LoadRecovery(RFile *document, bool force);
    // Drops the document's recovery (saved, reverted, closed without keeping).
    int RemoveRecovery(RFile *document);
    // The same after a save: its file goes once the saved bytes have been
    // flushed to the disk, and stays when the flush failed, so that a power
    // cut before then still finds the changes.
    int RemoveRecoveryAfterSave(RFile *document);
    // For each document: replay it when its flag is set, else drop its
    // recovery. Without flags every document's recovery is dropped.
    int ApplyRecoveryChoices(const std::vector<RFile *> &documents, const std::vector<bool> *flags);
    void OnFileClosed(RFile *document);
    QString GetStatusText(RFile *document) const;
    int SetCacheLimits(Rint64 keepBytes, Rint64 autoBytes, int keepMaximum, int autoMaximum);
    void SetRecoveryDir(const QString &folder);
    QString GetRecoveryDir() const;
    void Pause();
    void Resume();

    // ---- entries (the Recover Changes dialog)
    int GetEntryCount() const;
    RRecoveryEntry *GetEntry(int index) const;
    void SortEntries();
    static bool IsAutoRecovery(const RRecoveryEntry *entry);
    bool IsModifiedSinceRecovery(const RRecoveryEntry *entry) const;
    // writerStopped: the writer has already let go of the document.
    void RemoveEntry(RRecoveryEntry *entry, bool writerStopped = false);
    int DeleteRecoveryFile(RRecoveryEntry *entry);
    RRecoveryEntry *GetEntryForFile(RFile *document, bool create);
    void AddEntry(RRecoveryEntry *entry);
    // Deletes the oldest files until both caches fit; files kept for later
    // only with mayEvictKept. 1 when it had to look, else 0.
    int EnforceCacheLimits(bool mayEvictKept = false);
    void MakeRoom(RRecoveryEntry *entry, Rint64 size, int type);
    // The entry's state; -1 without an entry.
    int GetState(RFile *document) const;

    // ---- the files
    // Writes or continues the entry's file: 0, 204 (nothing pending: the
    // file is deleted), -1 no document or undo log, -99 cannot open, -102
    // short write, -90 cancelled (the file still ends properly).
    int WriteRecoveryFile(RRecoveryEntry *entry, int type);
    // Writer thread: space check, then an auto-recovery write.
    int WriteAutoRecovery(RFile *document);
    // A new entry for a recovery file, or null (not ours, or newer).
    RRecoveryEntry *ReadRecoveryHeader(const QString &path);
    // A new path for the entry; stores the write time in it.
    QString GetRecoveryFileName(RRecoveryEntry *entry);
    // Bytes the next write of the document adds (0 without a journal).
    Rint64 EstimateWrite(RRecoveryEntry *entry);

    // RDocumentObserver: the documents it observes ask for copies as they
    // are edited (from any thread).
    void OnRecoverableEdit(RFile *document) override { TriggerAutoRecovery(document); }

    // RRecoveryService
    void DetachFile(RFile *file) override { OnFileClosed(file); }
    // RRecoveryWriter: the writer thread's call.
    int WriteRecoveryFile(RFile *file) override { return WriteAutoRecovery(file); }

    // The main window's current document: states of other documents change
    // without a signal. Without it every change is signalled.
    void SetCurrentDocumentQuery(std::function<RFile *()> query);

    // ---- for tests and benchmarks
    using ClockFn = Rint64 (*)();
    // Millisecond clock of the request timer; null restores the real one.
    void SetClock(ClockFn clock);
    // Runs the timer's check now (the timer calls it when it fires).
    void PollTimer();
    // Free bytes of the recovery folder's volume.
    void SetFreeSpaceQuery(std::function<Rint64(const QString &)> query);
    // Called on the writing thread as each write begins.
    void SetWriteStartHook(std::function<void(RFile *)> hook);
    // Called after each record a write stores; false stops the write as a
    // crash would, leaving the file as it is on disk.
    void SetRecordHook(std::function<bool()> hook);
    // One cache's bytes, byte limit and file count (type 1 keep, 2 auto).
    void GetCacheUsage(int type, Rint64 *total, Rint64 *limit, int *count) const;

signals:
    void triggerAutoRecovery(RFile *document);
    void recoveryStateChanged();

public slots:
    void On_TriggerAutoRecovery(RFile *document);

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    friend class RRecoveryReplay;
    RRecoveryEntry *EntryOf(RFile *document) const;
    int EnforceCacheLimitsExcept(bool mayEvictKept, RRecoveryEntry *except);
    // Moves the entry in the totals (call under the write lock).
    void MoveInTotals(RRecoveryEntry *entry, Rint64 size, int type);
    bool IsOverKeep() const;
    bool IsOverAuto() const;
    // Sets the state on the GUI thread (queued from others) and signals it.
    // fromWriter: the state a write ended with, dropped when a request
    // came after that write began.
    void SetEntryState(RRecoveryEntry *entry, int state, int errorCode = 0,
                       bool fromWriter = false);
    void ApplyState(RRecoveryEntry *entry, quint64 serial, int state, int errorCode,
                    bool fromWriter);
    void StartTimerMs(Rint64 ms);
    Rint64 Now() const;
    Rint64 FreeSpace() const;
    // The kept files a keep of this size would delete (names).
    QStringList KeptFilesEvictedBy(RRecoveryEntry *entry, Rint64 size);
    void DropRecovery(RFile *document, bool afterFlush = false);
    // Deletes the files of RemoveRecoveryAfterSave whose flush has ended
    // well, and forgets those whose flush failed (GUI thread).
    void DeleteFlushedFiles();
    int WriteRecoveryHeader(RRecoveryStream &stream, RRecoveryEntry *entry, bool &resume, int type);
    RJournalRecord *FindResumeRecord(RRecoveryStream &stream, RUndoLog *log, RJournalRecord *newest,
                                     Rint64 headerEnd);
    int WriteRecoveryRecord(RJournalRecord *record, RUndoLog *log, RRecoveryStream &stream,
                            RProgress *progress, bool watchAbort);
    bool RecoveryRecordMatches(RRecoveryStream &stream, RJournalRecord *record);

    std::vector<RRecoveryEntry *> m_entries;
    // Guards the entries, their fields, the totals and the name index.
    // A standard mutex, so thread checkers see it.
    mutable std::recursive_mutex m_listLock;
    using RListGuard = std::lock_guard<std::recursive_mutex>;
    QString m_folder;
    std::atomic<bool> m_folderPrivate{false};
    std::atomic<int32_t> m_interval{10};
    Rint64 m_keepTotal = 0;
    Rint64 m_keepLimit = 104857600;
    Rint64 m_autoTotal = 0;
    Rint64 m_autoLimit = 104857600;
    int32_t m_keepCount = 0;
    int32_t m_keepMaximum = 100;
    int32_t m_autoCount = 0;
    int32_t m_autoMaximum = 100;
    QHash<QString, RRecoveryEntry *> m_nameIndex;
    QBasicTimer m_timer;
    Rint64 m_deadline = 0;
    RThreadRecovery *m_writer = nullptr;

    // Files of saved documents waiting for the save's flush: state 0
    // waiting, 1 flushed, 2 failed (set by the flushing thread).
    struct FlushWait
    {
        QString path;
        std::atomic<int> state{0};
    };
    std::vector<std::shared_ptr<FlushWait>> m_flushWaits; // GUI thread

    std::atomic<RFile *> m_writingDoc{nullptr};
    quint64 m_nextSerial = 1;
    ClockFn m_clock = nullptr;
    std::function<RFile *()> m_currentDocument;
    std::function<Rint64(const QString &)> m_freeSpace;
    std::function<void(RFile *)> m_writeStartHook;
    std::function<bool()> m_recordHook;
};

// The recovery folder setting of configuration files written by 17009 to
// 17012 pointed into a temporary folder: move it to the standard folder and
// copy the files over. Returns whether the setting changed.
bool UpgradeRecoveryDir(QString &folder);
// Copies every entry of `from` whose name `to` lacks; the old files stay.
int CopyRecoveryFiles(const QString &from, const QString &to);
// Installs UpgradeRecoveryDir as the configuration reader's step for it.
void InstallRecoveryConfigHook();
