#pragma once
// One open document: the bytes of a disk file, a drive or a memory object,
// held as blocks (RDataBlock) that can be read and edited anywhere without
// rewriting the file. Every RFile is registered in the open-file list; its
// slot there is its file id, by which data blocks name their source.
#include "document/RChangeKind.h"
#include "base/Types.h"
#include "document/RDataBlock.h"

#include <QString>
#include <QUuid>

#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

class RAddressMap;
class RChangedRangeSet;
class RDocumentObserver;
class RDocumentView;
class RList;
class RMovingRanges;
class RListInt;
class RProgress;
class RRangeList;
class RUndoLog;
struct RRecoveryRecord;

class RFile
{
public:
    enum Kind {
        KindDocument = 0,
        KindClipboard = 1,
        KindUndoStore = 2,
        KindTemporary = 3,
        KindSaveTarget = 4,
        KindJournalStore = 5,
        KindSwap = 99,
    };
    enum DeviceType {
        DeviceFile = 0,
        DeviceLogicalDrive = 1,
        DevicePhysicalDrive = 2,
        DeviceProcess = 3
    };
    using ChangeKind = RChangeKind;
    static constexpr ChangeKind ChangeAll = RChangeKind::All;
    static constexpr ChangeKind ChangeDelete = RChangeKind::Delete;
    static constexpr ChangeKind ChangeInsert = RChangeKind::Insert;
    static constexpr ChangeKind ChangeOverwrite = RChangeKind::Overwrite;
    enum UndoMode { UndoNone = -1, UndoCompound = 0, UndoSingle = 1 };

    explicit RFile(int kind);
    virtual ~RFile();
    RFile(const RFile &) = delete;
    RFile &operator=(const RFile &) = delete;

    // ---- virtual operations (subclasses: RFileUnix, RFileDrive, RFileUnixDrive)
    virtual QString GetCreatedTimeText(const QString &format);
    virtual QString GetModifiedTimeText(const QString &format);
    virtual QString GetAccessedTimeText(const QString &format);
    virtual int LockVolume();
    virtual int UnlockVolume();
    virtual int Reserved();
    virtual int Open(const QString &name, bool readOnly);
    virtual int CheckModifiedOnDisk();
    virtual void ReportReadError();
    virtual int ReportOpenError(int code);
    virtual bool TestWriteMode(bool reopen);
    virtual Rint64 GetModifiedTimeMs();
    virtual int SuspendHandle();
    virtual int ResumeHandle();
    virtual bool IsOpen() const = 0;
    virtual QString GetDisplayName() const;
    virtual void GetBlockSource(RDataBlock *block);
    virtual Rint64 MapToDiskOffset(Rint64 position) const;
    virtual int ReadAt(void *buffer, Rint64 offset, Rint64 count, Rint64 *countRead) = 0;
    virtual int WriteAt(const void *data, Rint64 offset, Rint64 count, Rint64 *countWritten) = 0;
    virtual int OpenHandle(bool write, bool create) = 0;
    virtual int CloseHandle();
    virtual void UpdateStat(bool restoreTimes);
    virtual void ClearStat();
    virtual int Truncate(Rint64 length);
    // Current size of the file on disk, -1 when unknown (not a disk file).
    virtual Rint64 GetDiskSize();
    // Flushes written data to the disk; 0 or -102.
    virtual int Sync();
    // Switches the handle to read-write, or back to read-only. The current
    // handle is kept when the new one cannot be opened, so a failed save never
    // leaves the document unable to read its file. 0 or -99.
    virtual int ReopenForWrite();
    virtual int ReopenReadOnly();
    // The open handle still reads the file the name leads to, at the size
    // the document has.
    virtual bool HandleMatchesName(bool justReopened = false);
    // The name now leads to another file than the one the handle reads, or
    // to none (replaced or removed on disk since it was opened).
    virtual bool IsReplacedOnDisk();
    // The process whose memory the document shows (device 3), else null.
    virtual class RProcess *Process() const { return nullptr; }
    // A source whose failed reads still fill the bytes they could read and
    // record the ones they could not (a process whose memory went away).
    virtual bool RecordsUnreadable() const { return false; }
    // Sets mask[i] to 1 for each byte of [offset, offset + count) of this
    // source that failed at its last read (mask may be null); true when any.
    virtual bool SourceUnreadable(Rint64, Rint64, uint8_t *) { return false; }
    // Set once any source recorded an unreadable byte: until then no
    // document need be asked.
    static void NoteUnreadableRecorded() { s_unreadableRecorded = true; }

    // ---- open-file list
    // The list of every document; slot 0 is reserved for the swap file.
    static RList *OpenFiles();
    // The document with this id, or null (thread-safe).
    static RFile *FromId(int32_t id);
    // One past the highest id in use (thread-safe): a walk by id reads each
    // slot with FromId, as workers open and close files meanwhile.
    static int IdLimit();
    // Calls f for every live document from slot 1 on, under the list's lock.
    template<typename F> static void ForEachFile(F f);
    static std::vector<RFile *> LiveFiles();

    // ---- fields
    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    int Kind() const { return m_kind; }
    int DeviceType() const { return m_deviceType; }
    int32_t FileId() const { return m_fileId; }
    int32_t SectorSize() const { return m_sectorSize; }
    Rint64 Size() const { return m_size; }
    Rint64 OnDiskSize() const { return m_onDiskSize; }
    const QString &RelatedName() const { return m_relatedName; }
    void SetRelatedName(const QString &n) { m_relatedName = n; }
    bool IsModified() const { return m_modified; }
    bool IsReadOnly() const { return m_readOnly; }
    bool IsWritableOnDisk() const { return m_writableOnDisk; }
    bool IsUntitled() const { return m_untitled; }
    bool KeepFileTime() const { return m_keepFileTime; }
    bool IsClosing() const { return m_closing; }
    void SetClosing(bool c) { m_closing = c; }
    bool AbsenceReported() const { return m_absenceReported; }
    void SetAbsenceReported(bool r) { m_absenceReported = r; }
    int AutoRecovery() const { return m_autoRecovery; }
    // What to do when the file changes on disk: 0 ask, 1 always reload,
    // 2 always ignore. Kept with the open document only.
    int ReloadPolicy() const { return m_reloadPolicy; }
    void SetReloadPolicy(int policy) { m_reloadPolicy = uint8_t(policy); }
    void SetAutoRecovery(int v) { m_autoRecovery = v; }
    RRecoveryRecord *RecoveryRecord() const { return m_recovery; }
    void SetRecoveryRecord(RRecoveryRecord *r) { m_recovery = r; }
    RUndoLog *UndoLog() const { return m_undoLog; }
    // The changed ranges as a list brought up to date on each call: call it
    // again after an edit rather than keeping the pointer. Null for a
    // document that keeps none.
    RRangeList *ChangedRanges() const;
    // The ranges themselves, for the edit and undo code.
    RChangedRangeSet *ChangedRangeSet() const { return m_changed; }
    RList *Pages() const { return m_pages; }
    RDocumentView *FirstPage() const;
    RDataBlock *HeadBlock() const { return m_blocks.Head(); }
    const RBlockList &Blocks() const { return m_blocks; }
    RAddressMap *AddressMap() const { return m_addressMap; }
    // Positions and ranges the document moves with their bytes on every
    // insert and delete, under its lock. Each owner (find hits, bookmarks,
    // ...) takes a set of its own, so its counts, queries and removals are
    // its own; the document frees the sets it still holds when it closes.
    RMovingRanges *AddMovingRanges();
    void RemoveMovingRanges(RMovingRanges *set);

    // ---- construction helpers
    void ClearBlocks();

    // ---- access
    void Lock();
    void Unlock();
    bool TryLock();
    // Nesting depth of the file mutex held by the calling thread (0 when
    // another thread or nobody holds it).
    int LockDepth() const;
    void AddView(RDocumentView *page);
    void RemoveView(RDocumentView *page);
    // Observers of the edits (each added once; not owned).
    void AddObserver(RDocumentObserver *observer);
    void RemoveObserver(RDocumentObserver *observer);
    // Tells the observers that undo and redo changed, or (while the
    // document's auto-recovery is on) that edits need a recovery copy.
    void NotifyUndoStateChanged();
    void NotifyRecoverableEdit();
    bool IsPlainFile() const { return m_deviceType == DeviceFile; }
    bool IsLargeFile() const;
    Rint64 FindString(const char *bytes);

    // ---- flags and pages
    void SetModified(bool modified);
    void RetitleViews();
    void SetReadOnly(bool readOnly);
    void SetKeepFileTime(bool keep);
    void NotifyViews(RChangeKind changeKind, Rint64 start, Rint64 length);
    // As NotifyViews for each run of `length` bytes at positions.
    void NotifyViewsOfRuns(RChangeKind changeKind, const Rint64 *positions, size_t count,
                           Rint64 length);
    void NotifyViewsLocked(RChangeKind changeKind, Rint64 start, Rint64 length);
    void ReapplyInterfaces();
    void SelectInViews(Rint64 start, Rint64 length);
    // Undo and redo place the caret (history set): the history files the
    // jump as a mouse jump; without it as a page move.
    void MoveCursorInViews(Rint64 position, bool history);
    void SuspendViewInvalidation(bool suspend);
    void FlushViewInvalidation();

    // ---- long operations
    void PushOperation(int kind);
    void PopOperation(int kind);
    bool GetRunningOperation(int *kind = nullptr) const;
    static QString GetOperationText(int kind);
    bool IsEditBlocked(int reportMode);
    bool CanModifySize(bool insert, int reportMode);
    bool CanInsertBytes(int reportMode) { return CanModifySize(true, reportMode); }
    bool CanDeleteBytes(int reportMode) { return CanModifySize(false, reportMode); }

    // ---- undo log
    void EnsureUndoLog();
    void DeleteUndoLog();
    void ClearEditJournal();
    // The document was written to its file (saved in place or under a new
    // name it now has): the journal starts over, no undo or redo step leads
    // back to an unmodified document but one to this state, and the
    // document is not modified.
    void MarkSaved();
    void CommitEdit(int operationKind);

    // ---- identity of untitled documents
    QString GetNameWithUuid() const;
    static bool IsNameWithUuid(const QString &text);
    static QString SplitNameAndUuid(const QString &text, QUuid *uuid = nullptr);
    void SetUuid(const QUuid &uuid);
    void ClearUuid();
    const QUuid *Uuid() const { return m_uuid; }

    // ---- recovery
    bool IsRestoredFromRecovery() const;
    int GetRecoveryState() const;

    // ---- addresses
    Rint64 GetStartAddress() const { return m_startAddress; }
    int SetStartAddress(Rint64 address);
    // Takes over a map of its own (null: none); the start address becomes 0.
    void ReplaceAddressMap(RAddressMap *map);
    Rint64 AddressLocalToFile(Rint64 position) const;
    Rint64 AddressFileToLocal(Rint64 address) const;

    // ---- texts
    static QString FormatSizeText(const QString *name, Rint64 size, Rint64 lineCount);
    static QString FormatRangeText(const QString &label, Rint64 start, Rint64 end);
    static QString FormatNumberText(Rint64 value);
    QString MakeRangeFileName(Rint64 start, Rint64 length, bool hex) const;
    static QString FormatFileTime(Rint64 msSince1970);

    // ---- reading and editing
    Rint64 ReadBytes(Rint64 position, Rint64 count, void *dest, bool makeResident = false,
                     bool lock = true);
    // Which bytes of [position, position + count) failed at their last read
    // (mask[i] = 1; the mask may be null): those a failed ReadBytes left as
    // zeros while it filled the rest. False when none did.
    bool MarkUnreadable(Rint64 position, Rint64 count, uint8_t *mask);
    Rint64 OverwriteBytes(Rint64 position, Rint64 count, const void *source, int fillByte,
                          int undoMode);
    Rint64 InsertBytes(Rint64 position, Rint64 count, const void *source, int fillByte,
                       int undoMode, bool skipCheck = false);
    Rint64 DeleteBytes(Rint64 position, Rint64 count, int undoMode, bool skipCheck = false);
    Rint64 InsertFile(Rint64 position, Rint64 count, RFile *source, int undoMode,
                      bool skipCheck = false);
    Rint64 CopyRangeTo(Rint64 position, Rint64 count, RFile *target, bool lock = true);
    // Overwrites runs of `length` bytes at ascending, non-overlapping
    // positions; run i takes the bytes at bytes + i * stride (stride 0: the
    // same bytes for every run). One undo record and one journal record
    // cover all runs. A short run in a part still backed by its source
    // becomes a small block of its own instead of loading its 16 KiB piece,
    // so many scattered runs cost memory by the runs, not by the pieces.
    // Returns the number of runs; -1 changes nothing (read only, runs out
    // of order or past the end, old bytes unreadable).
    Rint64 OverwriteRuns(const std::vector<Rint64> &positions, Rint64 length, const uint8_t *bytes,
                         Rint64 stride, int undoMode);
    // Reads `length` bytes at each of `count` ascending positions into dest,
    // run after run, without making pieces resident. False on a read error
    // or a run past the end.
    bool ReadRuns(const Rint64 *positions, size_t count, Rint64 length, uint8_t *dest);
    // The resident piece (at most 16 KiB) of block b holding position p.
    RDataBlock *LoadPiece(RDataBlock *b, Rint64 p);
    // The same, with the result of reading the piece (0, or the read error;
    // the piece then has no memory).
    // knownStart: b's start when the caller has it; pieceStart receives the
    // start of the piece returned.
    RDataBlock *LoadPiece(RDataBlock *b, Rint64 p, int *result, Rint64 knownStart = -1,
                          Rint64 *pieceStart = nullptr);
    RDataBlock *FindBlock(Rint64 position, Rint64 *startOut = nullptr);
    // Bytes the caller has just read at [start, start + length) of this
    // document: pieces still backed by the file itself and wholly inside are
    // copied from them instead of read again (LoadPiece, and the old bytes
    // of OverwriteRuns). The caller keeps them valid
    // and current until it clears them (nullptr); only edits of equal length
    // may happen meanwhile.
    void SetKnownBytes(Rint64 start, const uint8_t *bytes, Rint64 length);

    // ---- saving, reloading, detaching
    int New(const QString &name, bool create);
    // justSaved: called straight after a successful in-place save, whose
    // handle was reopened by the name a moment ago.
    int Reload(bool clearHistory, bool justSaved = false);
    int RenameOnDisk(const QString &newName);
    int CopyDiskFileTo(const QString &path, RProgress *progress);
    int SaveAs(const QString &path, RProgress *progress);
    int SaveInPlace(const QString &tempPath, RProgress *progress);
    Rint64 GetMovedDiskBytes();
    Rint64 GetReferencedBytes();
    bool IsReferencedByOtherFiles();
    static Rint64 GetBytesFrom(RFile *doc, int32_t fileId);
    static int DetachBlocksFrom(RFile *doc, int32_t fileId, RProgress *progress);
    int DetachReferencingFiles(bool withProgress);
    // Adds the swap extents that this document's blocks occupy.
    void CollectSwapExtents(RRangeList *extents);

    // ---- internal, used by the memory manager
    // Merges neighbouring swapped or same-source blocks around a position;
    // called only while nobody holds pointers into the block list.
    void CoalesceAround(Rint64 position);
    void AddCoalesceHint(Rint64 position);

protected:
    static inline std::atomic<bool> s_unreadableRecorded{false};
    friend class RUndoLog;
    friend struct RDataBlock;
    void SetSizeField(Rint64 s) { m_size = s; }
    void SetDeviceType(int t) { m_deviceType = t; }
    void SetSectorSize(int32_t s) { m_sectorSize = s; }
    void SetWritableOnDisk(bool w) { m_writableOnDisk = w; }
    void SetUntitled(bool u) { m_untitled = u; }
    void SetOnDiskSize(Rint64 s) { m_onDiskSize = s; }
    void MarkModifiedAfterEdit();
    void LogPageCalls();
    void AddChangedRange(Rint64 start, Rint64 length);
    bool CheckSourcesReadable();
    void FreeAllBlockMemory();
    void ProcessCoalesceHints();
    // Runs of at most kSmallRun bytes at least kRunGap bytes from their
    // neighbours get blocks of their own in OverwriteRuns.
    static constexpr Rint64 kSmallRun = 256;
    static constexpr Rint64 kRunGap = 512;
    // The block loop of an overwrite, after logging.
    void WriteRange(Rint64 position, Rint64 n, const uint8_t *src, uint8_t fill);
    // Copies [p, p + k) of block b (no memory) from the known bytes when
    // they hold it; false when they do not.
    bool CopyKnownBytes(const RDataBlock *b, Rint64 p, Rint64 k, uint8_t *dest) const;
    // A small read of this document's own file, unread in memory, served
    // from a window of the file kept by the last such read (false: read it
    // the usual way). Edits that read around one place, such as the line
    // index after each of many deletes, then read the disk once a window.
    bool ReadThroughWindow(Rint64 diskOffset, Rint64 count, uint8_t *dest);
    void DropReadWindow();
    void InsertPieces(RDataBlock *at, bool before, const uint8_t *prefix, Rint64 prefixLen,
                      const uint8_t *src, Rint64 count, int fill, const uint8_t *suffix,
                      Rint64 suffixLen);

    QString m_name;
    int32_t m_kind;
    int32_t m_deviceType = 0;
    int32_t m_fileId = -1;
    const uint8_t *m_knownBytes = nullptr;
    Rint64 m_knownStart = 0;
    Rint64 m_knownLength = 0;
    uint8_t *m_readWindow = nullptr; // guarded by the file mutex
    Rint64 m_readWindowOffset = 0;
    Rint64 m_readWindowLength = 0;
    int32_t m_sectorSize = 0;
    // Read without the file mutex (views, status, progress) while a worker
    // edits under it.
    std::atomic<Rint64> m_size{0};
    Rint64 m_onDiskSize = 0;
    mutable std::recursive_mutex m_mutex;
    std::atomic<int> m_lockDepth{0};
    std::atomic<std::thread::id> m_lockOwner{};
    RAddressMap *m_addressMap = nullptr;
    Rint64 m_startAddress = 0;
    QString m_relatedName;
    QUuid *m_uuid = nullptr;
    bool m_modified = false;
    bool m_readOnly = false;
    bool m_writableOnDisk = false;
    bool m_untitled = false;
    uint8_t m_reloadPolicy = 0;
    bool m_keepFileTime = false;
    bool m_closing = false;
    bool m_absenceReported = false;
    // Set by a successful in-place save (the blocks are the file's bytes in
    // place and the handle was just reopened), cleared by the next edit or
    // reload: the reload after such a save need not reopen the file again.
    bool m_savedInPlace = false;
    RListInt *m_runningOps = nullptr;
    mutable std::shared_mutex *m_opsLock = nullptr;
    RBlockList m_blocks;
    RDataBlock *m_cached = nullptr;
    RChangedRangeSet *m_changed = nullptr;
    // ChangedRanges()'s copy and the version of m_changed it shows; guarded
    // by the copy's mutex.
    mutable RRangeList *m_changedView = nullptr;
    mutable uint64_t m_changedViewVersion = 0;
    RUndoLog *m_undoLog = nullptr;
    std::vector<RMovingRanges *> m_movingSets;
    void ShiftMovingForInsert(Rint64 position, Rint64 length);
    void ShiftMovingForDelete(Rint64 position, Rint64 length);
    // Calls the watchers of the moving-range sets, after the unlock: one
    // call a run of `length` bytes at positions.
    void FeedBackMoving(RChangeKind changeKind, const Rint64 *positions, size_t count,
                        Rint64 length);
    // The views' part of NotifyViews.
    void NotifyPages(RChangeKind changeKind, Rint64 start, Rint64 length);
    RList *m_pages = nullptr;
    std::vector<RDocumentObserver *> m_observers;
    RRecoveryRecord *m_recovery = nullptr;
    int32_t m_autoRecovery = 1;
    std::vector<Rint64> m_coalesceHints;

    static std::recursive_mutex s_listMutex;
};

// Holds a document's file mutex for a scope.
class RFileLocker
{
public:
    explicit RFileLocker(RFile *f, bool take = true) : m_file(take ? f : nullptr)
    {
        if (m_file)
            m_file->Lock();
    }
    ~RFileLocker() { Unlock(); }
    void Unlock()
    {
        if (m_file)
            m_file->Unlock();
        m_file = nullptr;
    }
    RFileLocker(const RFileLocker &) = delete;
    RFileLocker &operator=(const RFileLocker &) = delete;

private:
    RFile *m_file;
};

// Makes the document of the given kind and device: an RFileUnix for device 0,
// an RFileUnixDrive for devices 1 and 2, an RFileProcess for a process (3),
// which opens only once it has been given its process.
RFile *NewFileObject(int kind, int device);

template<typename F> void RFile::ForEachFile(F f)
{
    // A snapshot: the callback may lock documents, and a thread holding a
    // document's mutex may register a new document meanwhile.
    for (RFile *file : LiveFiles())
        f(file);
}
