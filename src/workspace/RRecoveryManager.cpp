/*
 * Tracks recovery files for open documents and for files found in the recovery folder, one entry
 * per document or file, and keeps byte totals and counts per type (kept for later versus auto)
 * against configurable limits. Auto requests arrive through a signal, mark their entry pending and
 * queue the document on the writer object; a timer restarts the writer, and WriteAutoRecovery
 * checks space, writes and reports a state back to the manager's thread. Keeping changes goes
 * through CheckCacheSpace, which may ask the user, then KeepChangesForLater. The entry list,
 * totals and limits are guarded by m_listLock, which is never held while waiting on the writer.
 */
#include "workspace/RRecoveryManager.h"

#include "base/RResult.h"
#include "base/files/RFileUtils.h"
#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfigFile.h"
#include "document/RFile.h"
#include "document/RFileUnix.h"
#include "document/RUndoLog.h"

#include <QDateTime>
#include <QFile>
#include <QThread>
#include <QTimerEvent>

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Estimates at or below this size skip the free-space check in CheckCacheSpace.
constexpr Rint64 kNoDiskCheckBelow = 52428800; // 50 MiB
// Estimates above this size always count as too much disk, whatever the free space.
constexpr Rint64 kAlwaysAskAbove = 1073741824; // 1 GiB
// Delay before a document that is still being written is looked at again.
constexpr Rint64 kRetryWhileWritingMs = 100;

Rint64 RealClock()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Button values: the role is the value without 0x1000.
constexpr int kReject = 1;
// ShowMessageBox returns the value of the chosen button; CheckCacheSpace compares its answer with
// these.
constexpr int kDestructive = 2;
constexpr int kYes = 5;
} // namespace

// The RFile* registration lets the signal carry a document across threads. With the default
// connection type, an emission on this thread runs the slot at once, while one from another thread
// is queued.
RRecoveryManager::RRecoveryManager(QObject *parent) : QObject(parent)
{
    // Requests may come from any thread; they are queued to this one.
    qRegisterMetaType<RFile *>("RFile*");
    m_writer = new RThreadRecovery(this);
    connect(this, &RRecoveryManager::triggerAutoRecovery, this,
            &RRecoveryManager::On_TriggerAutoRecovery);
}

RRecoveryManager::~RRecoveryManager()
{
    // A save's flush calls back into the manager: those still pending end
    // first (the program waits for them before it exits in any case), and
    // the files they kept go.
    RFileUnix::WaitForFlushes();
    DeleteFlushedFiles();
    // A write in progress is cancelled and waited for; then nothing else runs.
    m_writer->Pause();
    m_timer.stop();
    // Detaches from every live document, so none reports to the manager once it is gone.
    for (RFile *document : RFile::LiveFiles())
        document->RemoveObserver(this);
    // A copy is taken because RemoveEntry takes the lock itself and erases from m_entries, which
    // would invalidate a loop over the list.
    std::vector<RRecoveryEntry *> all;
    {
        RListGuard lock(m_listLock);
        all = m_entries;
    }
    for (RRecoveryEntry *e : all)
        RemoveEntry(e);
    delete m_writer;
    m_writer = nullptr;
}

// ---------------------------------------------------------------- helpers

Rint64 RRecoveryManager::Now() const
{
    // An injected clock replaces the wall clock, so deadlines can be driven by hand.
    return m_clock ? m_clock() : RealClock();
}

void RRecoveryManager::SetClock(ClockFn clock)
{
    m_clock = clock;
}

void RRecoveryManager::SetFreeSpaceQuery(std::function<Rint64(const QString &)> query)
{
    m_freeSpace = std::move(query);
}

void RRecoveryManager::SetWriteStartHook(std::function<void(RFile *)> hook)
{
    m_writeStartHook = std::move(hook);
}

void RRecoveryManager::SetRecordHook(std::function<bool()> hook)
{
    m_recordHook = std::move(hook);
}

void RRecoveryManager::SetCurrentDocumentQuery(std::function<RFile *()> query)
{
    m_currentDocument = std::move(query);
}

// A result of zero or less makes CheckCacheSpace skip its free-space question.
Rint64 RRecoveryManager::FreeSpace() const
{
    const QString folder = GetRecoveryDir();
    return m_freeSpace ? m_freeSpace(folder) : GetFreeDiskSpace(folder);
}

// Reads the document's own record without locking; callers that need it consistent with the list
// hold m_listLock.
RRecoveryEntry *RRecoveryManager::EntryOf(RFile *document) const
{
    return document ? static_cast<RRecoveryEntry *>(document->RecoveryRecord()) : nullptr;
}

// Takes the entry's old contribution out of its type's totals, stores the new size and type, then
// adds the new contribution. Only entries with a positive size count. Example: Auto at 300 bytes
// becoming Keep at 500 lowers m_autoTotal by 300 and m_autoCount by 1, and raises m_keepTotal by
// 500 and m_keepCount by 1. TypeNone counts in neither. Every caller here holds m_listLock.
void RRecoveryManager::MoveInTotals(RRecoveryEntry *entry, Rint64 size, int type)
{
    auto account = [this](int t, Rint64 bytes, int count) {
        if (t == RRecoveryEntry::TypeKeep) {
            m_keepTotal += bytes;
            m_keepCount += count;
        } else if (t == RRecoveryEntry::TypeAuto) {
            m_autoTotal += bytes;
            m_autoCount += count;
        }
    };
    account(entry->type, -entry->size, entry->size > 0 ? -1 : 0);
    entry->size = size;
    entry->type = uint8_t(type);
    account(entry->type, entry->size, entry->size > 0 ? 1 : 0);
}

// A limit of zero or less turns off the byte check, while the count check always applies: with a
// maximum of 3, a fourth kept file is over.
bool RRecoveryManager::IsOverKeep() const
{
    return (m_keepLimit > 0 && m_keepTotal > m_keepLimit) || m_keepCount > m_keepMaximum;
}

bool RRecoveryManager::IsOverAuto() const
{
    return (m_autoLimit > 0 && m_autoTotal > m_autoLimit) || m_autoCount > m_autoMaximum;
}

// ---------------------------------------------------------------- entries

int RRecoveryManager::GetEntryCount() const
{
    RListGuard lock(m_listLock);
    return int(m_entries.size());
}

// Out-of-range indexes give nullptr; the pointer stays valid only until the entry is removed.
RRecoveryEntry *RRecoveryManager::GetEntry(int index) const
{
    RListGuard lock(m_listLock);
    return index >= 0 && size_t(index) < m_entries.size() ? m_entries[size_t(index)] : nullptr;
}

// Oldest write first; the stable sort keeps equal times in list order. The lock is re-entered here
// when called from EnforceCacheLimitsExcept, which already holds it.
void RRecoveryManager::SortEntries()
{
    RListGuard lock(m_listLock);
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const RRecoveryEntry *a, const RRecoveryEntry *b) {
                         return a->writeTime < b->writeTime;
                     });
}

bool RRecoveryManager::IsAutoRecovery(const RRecoveryEntry *entry)
{
    return entry && entry->type == RRecoveryEntry::TypeAuto;
}

// Compares the document's current modification time and on-disk size with the values taken when
// the entry was created; an entry without a document never counts as modified.
bool RRecoveryManager::IsModifiedSinceRecovery(const RRecoveryEntry *entry) const
{
    if (!entry || !entry->document)
        return false;
    return uint64_t(entry->document->GetModifiedTimeMs()) != entry->modifiedTime ||
           uint64_t(entry->document->OnDiskSize()) != entry->diskSize;
}

// The serial is unique per added entry, so a queued state change can tell its entry from a later
// one at the same address. Empty names stay out of the name index.
void RRecoveryManager::AddEntry(RRecoveryEntry *entry)
{
    RListGuard lock(m_listLock);
    entry->owner = this;
    entry->serial = m_nextSerial++;
    m_entries.push_back(entry);
    if (!entry->name.isEmpty())
        m_nameIndex.insert(entry->name, entry);
}

// The name index is cleared only if it still points at this entry. Totals are zeroed before the
// delete, and any recovery file on disk stays; DeleteRecoveryFile removes that. Pass writerStopped
// when the writer has already let go of the document.
void RRecoveryManager::RemoveEntry(RRecoveryEntry *entry, bool writerStopped)
{
    if (!entry)
        return;
    if (!writerStopped) {
        RFile *doc;
        {
            RListGuard lock(m_listLock);
            doc = entry->document;
        }
        // Its write, if one runs, ends first (never under the list lock: the
        // writer takes it).
        if (doc)
            m_writer->RemoveFile(doc);
    }
    RListGuard lock(m_listLock);
    auto it = std::find(m_entries.begin(), m_entries.end(), entry);
    if (it == m_entries.end())
        return;
    m_entries.erase(it);
    auto named = m_nameIndex.find(entry->name);
    if (named != m_nameIndex.end() && named.value() == entry)
        m_nameIndex.erase(named);
    MoveInTotals(entry, 0, RRecoveryEntry::TypeNone);
    if (entry->document && entry->document->RecoveryRecord() == entry)
        entry->document->SetRecoveryRecord(nullptr);
    delete entry;
}

// Looks first at the document's own record, then at the name index, where entries read from the
// folder wait. An entry already bound to another document is not shared. A new entry keeps the
// document's modification time and disk size for IsModifiedSinceRecovery. Without create, nullptr
// comes back when nothing matches. The lock is re-entered by AddEntry.
RRecoveryEntry *RRecoveryManager::GetEntryForFile(RFile *document, bool create)
{
    if (!document)
        return nullptr;
    RListGuard lock(m_listLock);
    RRecoveryEntry *entry = EntryOf(document);
    if (entry)
        return entry;
    const QString name = document->GetNameWithUuid();
    if (!name.isEmpty()) {
        entry = m_nameIndex.value(name, nullptr);
        // A file found in the folder joins the document of its name, once.
        if (entry && entry->document && entry->document != document)
            entry = nullptr;
    }
    if (!entry && create) {
        entry = new RRecoveryEntry;
        entry->document = document;
        entry->name = name;
        entry->modifiedTime = uint64_t(document->GetModifiedTimeMs());
        entry->diskSize = uint64_t(document->OnDiskSize());
        AddEntry(entry);
    }
    if (entry) {
        entry->document = document;
        document->SetRecoveryRecord(entry);
    }
    return entry;
}

// Returns -1 when the document has no entry; otherwise 0 none, 1 pending, 2 or 3 available, 4
// error, as GetStatusText reads them.
int RRecoveryManager::GetState(RFile *document) const
{
    RListGuard lock(m_listLock);
    RRecoveryEntry *e = EntryOf(document);
    return e ? e->state : -1;
}

// Totals and path are cleared under the lock before unlinking, so the entry reads as empty even if
// the unlink fails. A file that is already gone counts as success, and an entry without a path
// returns 0 at once.
int RRecoveryManager::DeleteRecoveryFile(RRecoveryEntry *entry)
{
    QString path;
    {
        RListGuard lock(m_listLock);
        if (!entry || entry->recoveryPath.isEmpty())
            return 0;
        path = entry->recoveryPath;
        MoveInTotals(entry, 0, RRecoveryEntry::TypeNone);
        entry->recoveryPath.clear();
    }
    const QByteArray native = QFile::encodeName(path);
    if (::unlink(native.constData()) != 0 && errno != ENOENT)
        return R_FAIL;
    return 0;
}

// ---------------------------------------------------------------- states

void RRecoveryManager::SetEntryState(RRecoveryEntry *entry, int state, int errorCode,
                                     bool fromWriter)
{
    if (!entry)
        return;
    quint64 serial;
    {
        RListGuard lock(m_listLock);
        serial = entry->serial;
    }
    if (QThread::currentThread() == thread()) {
        ApplyState(entry, serial, state, errorCode, fromWriter);
        return;
    }
    // The window reads states on its own thread: they change there.
    QMetaObject::invokeMethod(
        this,
        [this, entry, serial, state, errorCode, fromWriter]() {
            ApplyState(entry, serial, state, errorCode, fromWriter);
        },
        Qt::QueuedConnection);
}

// Drops the change if the entry is gone or replaced. The error code is stored only for state 4.
// The signal is emitted outside the lock, and only when the state really changed for the current
// document, or for any document when no query is set.
void RRecoveryManager::ApplyState(RRecoveryEntry *entry, quint64 serial, int state, int errorCode,
                                  bool fromWriter)
{
    RFile *doc;
    bool changed;
    {
        RListGuard lock(m_listLock);
        if (std::find(m_entries.begin(), m_entries.end(), entry) == m_entries.end() ||
            entry->serial != serial)
            return;
        // A newer request stays pending: the write did not see its edit.
        if (fromWriter && entry->requested)
            return;
        changed = entry->state != state;
        entry->state = uint8_t(state);
        if (state == 4)
            entry->errorCode = int8_t(errorCode);
        doc = entry->document;
    }
    if (changed && doc && (!m_currentDocument || m_currentDocument() == doc))
        emit recoveryStateChanged();
}

// ---------------------------------------------------------------- requests

void RRecoveryManager::SetInterval(int seconds)
{
    // Negative values become 0, which turns auto-recovery requests off.
    m_interval = std::max(0, seconds);
}

// May be called from any thread; the connection made in the constructor brings the request to this
// thread.
void RRecoveryManager::TriggerAutoRecovery(RFile *document)
{
    if (m_interval != 0 && document)
        emit triggerAutoRecovery(document);
}

// Marks the entry requested before queueing it, so a write already running sees the newer request
// and reports Pending rather than Available. Each request resets the deadline: with a 5 second
// interval, a request at time T moves it to T+5000 ms, so repeated requests push the restart of
// writing back.
void RRecoveryManager::On_TriggerAutoRecovery(RFile *document)
{
    if (m_interval == 0 || !document)
        return;
    // A request from another thread arrives queued: its document may have
    // closed meanwhile and must not be touched then.
    const std::vector<RFile *> live = RFile::LiveFiles();
    if (std::find(live.begin(), live.end(), document) == live.end())
        return;
    RRecoveryEntry *entry = GetEntryForFile(document, true);
    {
        RListGuard lock(m_listLock);
        entry->requested = true;
    }
    SetEntryState(entry, 1);
    m_writer->AddFile(document);
    StartTimerMs(Rint64(m_interval.load()) * 1000);
}

// The deadline is kept apart from the timer so PollTimer can tell an early tick from a due one;
// negative delays start at 0.
void RRecoveryManager::StartTimerMs(Rint64 ms)
{
    m_deadline = Now() + ms;
    m_timer.start(int(std::max<Rint64>(ms, 0)), this);
}

void RRecoveryManager::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == m_timer.timerId())
        PollTimer();
    else
        QObject::timerEvent(event);
}

// An early tick, such as after the deadline moved, only restarts the timer for the time left.
// Requested documents are collected under the lock, and the writer is called after it is released.
void RRecoveryManager::PollTimer()
{
    const Rint64 left = m_deadline - Now();
    if (left > 0) {
        m_timer.start(int(left), this);
        return;
    }
    m_timer.stop();
    // Requests the writer dropped while it wrote their document go back
    // into the queue; one still being written is looked at again shortly.
    std::vector<RFile *> again;
    {
        RListGuard lock(m_listLock);
        for (RRecoveryEntry *e : m_entries)
            if (e->requested && e->document)
                again.push_back(e->document);
    }
    bool retry = false;
    for (RFile *doc : again) {
        // A document that is being written and still queued is not added again; a short retry
        // checks on it once the write is done.
        if (doc == m_writingDoc.load() && m_writer->IsQueued(doc))
            retry = true;
        else
            m_writer->AddFile(doc);
    }
    if (m_writer->GetQueueCount() > 0)
        m_writer->StartWriting();
    if (retry)
        StartTimerMs(kRetryWhileWritingMs);
}

// May run off the manager's thread, so its state goes through SetEntryState as a writer report.
// Clearing requested before writing lets a request that arrives during the write set it again and
// be caught below. A cancelled write changes no state.
int RRecoveryManager::WriteAutoRecovery(RFile *document)
{
    RRecoveryEntry *entry = EntryOf(document);
    if (!entry)
        return 0;
    m_writingDoc.store(document);
    {
        RListGuard lock(m_listLock);
        entry->requested = false;
    }
    if (m_writeStartHook)
        m_writeStartHook(document);
    int rc = CheckCacheSpace(document, false);
    if (rc == 0)
        rc = WriteRecoveryFile(entry, RRecoveryEntry::TypeAuto);
    if (rc == R_CANCELLED) {
        // The document stays queued and is written again.
        m_writingDoc.store(nullptr);
        return rc;
    }
    // Available only once the newest change is in the file: an edit made
    // during the write asks again.
    bool complete = true;
    if (rc == 0) {
        RUndoLog *log = document->UndoLog();
        std::shared_lock<std::shared_mutex> journal(log->JournalLock());
        RJournalRecord *newest = log->GetNewestJournalRecord();
        // The write counts as complete only if the newest journal record has a positive recovery
        // offset, or there are no records.
        complete = !newest || newest->recoveryOffset > 0;
    }
    bool again;
    {
        RListGuard lock(m_listLock);
        if (!complete)
            entry->requested = true;
        again = entry->requested;
    }
    // Example: success with no new request gives 2, success with one gives 1 (Pending),
    // NothingToWrite gives 0, and any other code gives 4 with rc kept as its error.
    const int state = rc == 0 ? (again ? 1 : 2) : rc == NothingToWrite ? 0 : 4;
    SetEntryState(entry, state, rc, true);
    if (again)
        QMetaObject::invokeMethod(
            this,
            [this]() {
                // Runs on the manager's thread; a timer that is already running keeps its
                // deadline.
                if (!m_timer.isActive())
                    StartTimerMs(kRetryWhileWritingMs);
            },
            Qt::QueuedConnection);
    return rc;
}

// ---------------------------------------------------------------- cache

QStringList RRecoveryManager::KeptFilesEvictedBy(RRecoveryEntry *entry, Rint64 size)
{
    RListGuard lock(m_listLock);
    Rint64 total = m_keepTotal - (entry->type == RRecoveryEntry::TypeKeep ? entry->size : 0) + size;
    int count = m_keepCount - (entry->type == RRecoveryEntry::TypeKeep && entry->size > 0 ? 1 : 0) +
                (size > 0 ? 1 : 0);
    std::vector<RRecoveryEntry *> byAge = m_entries;
    std::stable_sort(byAge.begin(), byAge.end(),
                     [](const RRecoveryEntry *a, const RRecoveryEntry *b) {
                         return a->writeTime < b->writeTime;
                     });
    QStringList names;
    for (RRecoveryEntry *e : byAge) {
        const bool over = (m_keepLimit > 0 && total > m_keepLimit) || count > m_keepMaximum;
        if (!over)
            break;
        if (e == entry || e->type != RRecoveryEntry::TypeKeep || e->size <= 0)
            continue;
        names << ExtractFileName(RFile::SplitNameAndUuid(e->name));
        total -= e->size;
        --count;
    }
    return names;
}

// Runs three checks in turn: the share of the cache, the disk space, then, only when interactive,
// the kept files that would be deleted. Without interaction each failing check returns its code
// and nobody is asked. Any earlier consent to evict is reset first.
int RRecoveryManager::CheckCacheSpace(RFile *document, bool interactive)
{
    RRecoveryEntry *entry = interactive ? GetEntryForFile(document, true) : EntryOf(document);
    if (!entry)
        return 0;
    const Rint64 estimate = EstimateWrite(entry);
    Rint64 limit;
    {
        RListGuard lock(m_listLock);
        limit = interactive ? m_keepLimit : m_autoLimit;
        entry->mayEvictKept = false;
    }
    const QString fileName = ExtractFileName(document->Name());
    // Example: a limit of 1000 MB and an estimate of 600 MB is over half the cache, so it is
    // refused.
    if (limit > 0 && estimate > limit / 2) {
        if (!interactive)
            return TooLargeForCache;
        const int answer = ShowMessageBox(
            4,
            QStringLiteral("Keeping changes for file '%1' will require too much disk space (%2) in "
                           "the cache (%3). To continue, increase the size of the cache in the "
                           "'Options > Cache' dialog. Do you want to discard changes?")
                .arg(fileName, FormatSize(estimate, false), FormatSize(limit, false)),
            RMessageButton(QStringLiteral("&Discard"), kDestructive),
            RMessageButton(QStringLiteral("&Cancel"), kReject));
        return answer == kDestructive ? int(TooLargeForCache) : int(R_CANCELLED);
    }
    if (estimate > kNoDiskCheckBelow) {
        const Rint64 free = FreeSpace();
        // Integer percentage of free space: an estimate of 100 MiB with 120 MiB free gives
        // 100*100/120 = 83, which is 80 or more, so the user is asked.
        if (free > 0 && (estimate > kAlwaysAskAbove || estimate * 100 / free >= 80)) {
            if (!interactive)
                return NotEnoughDiskSpace;
            const int answer = ShowMessageBox(
                4,
                QStringLiteral("Keeping changes for file '%1' will require %2 of disk space (the "
                               "drive has %3 free). Are you sure you want to continue?")
                    .arg(fileName, FormatSize(estimate, false), FormatSize(free, false)),
                RMessageButton(QStringLiteral("&Continue"), kYes),
                RMessageButton(QStringLiteral("&Discard"), kDestructive),
                RMessageButton(QStringLiteral("&Cancel"), kReject));
            if (answer == kDestructive)
                return TooLargeForCache;
            if (answer != kYes)
                return R_CANCELLED;
        }
    }
    if (!interactive)
        return 0;
    // Changes kept for later go only when the user agrees, by name.
    Rint64 current;
    {
        RListGuard lock(m_listLock);
        current = entry->size;
    }
    const QStringList evicted = KeptFilesEvictedBy(entry, current + estimate);
    if (evicted.isEmpty())
        return 0;
    const int answer = ShowMessageBox(
        4,
        QStringLiteral("Keeping changes for file '%1' will delete the changes kept for later of "
                       "%2 to stay within the size of the cache. Do you want to continue?")
            .arg(fileName,
                 QLatin1Char('\'') + evicted.join(QStringLiteral("', '")) + QLatin1Char('\'')),
        RMessageButton(QStringLiteral("&Continue"), kYes),
        RMessageButton(QStringLiteral("&Cancel"), kReject));
    if (answer != kYes)
        return R_CANCELLED;
    RListGuard lock(m_listLock);
    // MakeRoom reads this consent when the keep write makes room.
    entry->mayEvictKept = true;
    return 0;
}

int RRecoveryManager::EnforceCacheLimits(bool mayEvictKept)
{
    return EnforceCacheLimitsExcept(mayEvictKept, nullptr);
}

// Works oldest first and checks both limits again after every deletion, since DeleteRecoveryFile
// lowers the totals. Auto files go while auto is over; kept files go only if allowed and keep is
// over. The except entry and empty ones are skipped. Emptied entries stay listed, and those with a
// document become state 0 after the lock is released. Returns 1 whenever a limit was over at the
// start, even if nothing could be deleted.
int RRecoveryManager::EnforceCacheLimitsExcept(bool mayEvictKept, RRecoveryEntry *except)
{
    std::vector<RRecoveryEntry *> emptied;
    {
        RListGuard lock(m_listLock);
        if (!IsOverKeep() && !IsOverAuto())
            return 0;
        SortEntries();
        for (RRecoveryEntry *e : m_entries) {
            const bool autoOver = IsOverAuto();
            const bool keepOver = mayEvictKept && IsOverKeep();
            if (!autoOver && !keepOver)
                break;
            if (e == except || e->size <= 0)
                continue;
            // Kept changes are never deleted behind the user's back.
            const bool take = (e->type == RRecoveryEntry::TypeAuto && autoOver) ||
                              (e->type == RRecoveryEntry::TypeKeep && keepOver);
            if (!take)
                continue;
            DeleteRecoveryFile(e);
            if (e->document)
                emptied.push_back(e);
        }
    }
    for (RRecoveryEntry *e : emptied)
        SetEntryState(e, 0);
    return 1;
}

// Counts the entry at its planned size and type while others are evicted, then restores its
// previous figures, so the totals keep describing only what is on disk.
void RRecoveryManager::MakeRoom(RRecoveryEntry *entry, Rint64 size, int type)
{
    bool evictKept;
    Rint64 oldSize;
    int oldType;
    {
        RListGuard lock(m_listLock);
        oldSize = entry->size;
        oldType = entry->type;
        evictKept = entry->mayEvictKept && type == RRecoveryEntry::TypeKeep;
        MoveInTotals(entry, size, type);
    }
    EnforceCacheLimitsExcept(evictKept, entry);
    RListGuard lock(m_listLock);
    MoveInTotals(entry, oldSize, oldType);
}

// Any type other than TypeKeep reports the auto figures; null out pointers are skipped.
void RRecoveryManager::GetCacheUsage(int type, Rint64 *total, Rint64 *limit, int *count) const
{
    RListGuard lock(m_listLock);
    const bool keep = type == RRecoveryEntry::TypeKeep;
    if (total)
        *total = keep ? m_keepTotal : m_autoTotal;
    if (limit)
        *limit = keep ? m_keepLimit : m_autoLimit;
    if (count)
        *count = keep ? m_keepCount : m_autoCount;
}

// Enforcement after a change never evicts kept files, so a lowered keep limit can leave them over
// it. Always returns 0.
int RRecoveryManager::SetCacheLimits(Rint64 keepBytes, Rint64 autoBytes, int keepMaximum,
                                     int autoMaximum)
{
    {
        RListGuard lock(m_listLock);
        m_keepLimit = keepBytes;
        m_autoLimit = autoBytes;
        m_keepMaximum = keepMaximum;
        m_autoMaximum = autoMaximum;
    }
    EnforceCacheLimits(false);
    return 0;
}

// ---------------------------------------------------------------- per document

int RRecoveryManager::KeepChangesForLater(RFile *document)
{
    // Clearing requested below means a pending auto request ends with this write. The eviction
    // consent is used once and then reset. A cancelled write leaves the status message and the
    // state as they are; other errors leave the state unchanged.
    RRecoveryEntry *entry = GetEntryForFile(document, true);
    if (!entry)
        return R_FAIL;
    // The writer must not work on the same file meanwhile.
    m_writer->RemoveFile(document);
    ShowStatusMessage(QStringLiteral("Writing changes for '%1'... (press Esc to cancel)")
                          .arg(ExtractFileName(document->Name())));
    const int rc = WriteRecoveryFile(entry, RRecoveryEntry::TypeKeep);
    {
        RListGuard lock(m_listLock);
        entry->mayEvictKept = false;
        entry->requested = false;
    }
    if (rc != R_CANCELLED) {
        ClearStatusMessage();
        if (rc == NothingToWrite)
            SetEntryState(entry, 0);
        else if (rc == 0)
            SetEntryState(entry, 3);
    }
    return rc;
}

void RRecoveryManager::DropRecovery(RFile *document, bool afterFlush)
{
    RRecoveryEntry *entry = EntryOf(document);
    if (!entry)
        return;
    // A write in progress ends before its file goes.
    m_writer->RemoveFile(document);
    // After a save the file must outlive the flush: totals and path are cleared now, but the
    // unlink waits until the flush reports success. The shared pointer keeps the wait alive for
    // the callback.
    if (afterFlush) {
        QString path;
        {
            RListGuard lock(m_listLock);
            path = entry->recoveryPath;
            MoveInTotals(entry, 0, RRecoveryEntry::TypeNone);
            entry->recoveryPath.clear();
        }
        if (!path.isEmpty()) {
            auto wait = std::make_shared<FlushWait>();
            wait->path = path;
            m_flushWaits.push_back(wait);
            auto flushed = [this, wait](bool ok) {
                wait->state.store(ok ? 1 : 2);
                // DeleteFlushedFiles touches m_flushWaits, so it is always run on the manager's
                // thread.
                if (QThread::currentThread() == thread())
                    DeleteFlushedFiles();
                else
                    QMetaObject::invokeMethod(
                        this, [this] { DeleteFlushedFiles(); }, Qt::QueuedConnection);
            };
            // Only files on disk hand their flushes off.
            if (auto *file = dynamic_cast<RFileUnix *>(document))
                file->WhenFlushed(flushed);
            else
                flushed(true);
        }
    } else {
        DeleteRecoveryFile(entry);
    }
    bool shown;
    {
        RListGuard lock(m_listLock);
        shown = entry->state != 0;
    }
    // The writer let go of the document above, so RemoveEntry need not wait again.
    RemoveEntry(entry, true);
    // The document has no state from now on.
    if (shown && (!m_currentDocument || m_currentDocument() == document))
        emit recoveryStateChanged();
}

// Always returns 0, as does RemoveRecoveryAfterSave.
int RRecoveryManager::RemoveRecovery(RFile *document)
{
    DropRecovery(document);
    return 0;
}

int RRecoveryManager::RemoveRecoveryAfterSave(RFile *document)
{
    DropRecovery(document, true);
    return 0;
}

// Flushes still running are put back for a later call. A failed flush forgets the wait and leaves
// the file. If a detached entry lists the same path, it is deleted through the entry so the totals
// follow; otherwise the file is unlinked and errors are ignored.
void RRecoveryManager::DeleteFlushedFiles()
{
    std::vector<std::shared_ptr<FlushWait>> waits;
    waits.swap(m_flushWaits);
    for (const auto &w : waits) {
        const int state = w->state.load();
        if (state == 0) {
            m_flushWaits.push_back(w);
            continue;
        }
        if (state != 1)
            continue; // a failed flush keeps the changes for the next start
        // A change of folder may have listed the file again meanwhile.
        RRecoveryEntry *listed = nullptr;
        {
            RListGuard lock(m_listLock);
            for (RRecoveryEntry *e : m_entries)
                if (e->recoveryPath == w->path && !e->document)
                    listed = e;
        }
        if (listed) {
            DeleteRecoveryFile(listed);
            RemoveEntry(listed);
        } else {
            ::unlink(QFile::encodeName(w->path).constData());
        }
    }
}

// A document whose flag is missing or false, or when flags is null, has its recovery dropped.
int RRecoveryManager::ApplyRecoveryChoices(const std::vector<RFile *> &documents,
                                           const std::vector<bool> *flags)
{
    for (size_t i = 0; i < documents.size(); ++i) {
        RFile *doc = documents[i];
        if (flags && i < flags->size() && (*flags)[i])
            LoadRecovery(doc, true);
        else
            DropRecovery(doc);
    }
    return 0;
}

// The entry is detached but stays listed while it has a file on disk. Clearing m_writingDoc keeps
// a document later opened at the same address from looking like it is being written.
void RRecoveryManager::OnFileClosed(RFile *document)
{
    if (!document)
        return;
    m_writer->RemoveFile(document);
    RRecoveryEntry *entry;
    bool drop = false;
    {
        RListGuard lock(m_listLock);
        entry = EntryOf(document);
        if (!entry)
            return;
        if (entry->document == document)
            entry->document = nullptr;
        document->SetRecoveryRecord(nullptr);
        entry->requested = false;
        // A file still on disk stays listed, so opening the document again
        // finds it by name.
        drop = entry->recoveryPath.isEmpty();
    }
    if (m_writingDoc.load() == document)
        m_writingDoc.store(nullptr);
    if (drop)
        RemoveEntry(entry);
}

// The lock is held while the undo log is read, so the state and size shown belong together.
QString RRecoveryManager::GetStatusText(RFile *document) const
{
    QString text = QStringLiteral("Auto-Recovery");
    if (!document)
        return text;
    text += QStringLiteral(": ");
    RListGuard lock(m_listLock);
    RRecoveryEntry *e = EntryOf(document);
    if (!e)
        return text + QStringLiteral("None Active");
    switch (e->state) {
    case 2:
    case 3: {
        text += QStringLiteral("Available");
        RUndoLog *log = document->UndoLog();
        const Rint64 edits = log ? log->JournalCount() : 0;
        if (edits > 0)
            text += QStringLiteral("\n%1 Editing Operations").arg(edits);
        if (e->size > 0)
            text += QStringLiteral("\nFile Size: %1").arg(FormatSize(e->size, false));
        break;
    }
    case 4:
        text += QStringLiteral("Error");
        switch (e->errorCode) {
        case R_SHORT_WRITE:
            text += QStringLiteral("\nCould not write recovery file. Drive may be full.");
            break;
        case R_OPEN_FAILED:
            text += QStringLiteral("\nCould not create recovery file.");
            break;
        case NotEnoughDiskSpace:
            text += QStringLiteral("\nNot enough disk space for recovery file.");
            break;
        case TooLargeForCache:
            text += QStringLiteral("\nChanges too large for auto-recovery cache.");
            break;
        default:
            break;
        }
        break;
    case 1:
        text += QStringLiteral("Pending");
        break;
    default:
        break;
    }
    return text;
}

// ---------------------------------------------------------------- the folder

QString RRecoveryManager::GetRecoveryDir() const
{
    RListGuard lock(m_listLock);
    return m_folder;
}

// A trailing slash is added, so "a" and "a/" are the same folder and a repeat call does nothing.
// Every entry is removed, including those bound to open documents, which lose their record; the
// files stay on disk.
void RRecoveryManager::SetRecoveryDir(const QString &folder)
{
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    std::vector<RRecoveryEntry *> old;
    {
        RListGuard lock(m_listLock);
        if (dir == m_folder)
            return;
        m_folder = dir;
        old = m_entries;
    }
    for (RRecoveryEntry *e : old)
        RemoveEntry(e);
    // Only a folder of this user that nobody else may enter holds files we
    // write or replay.
    m_folderPrivate.store(EnsurePrivateFolder(dir));
    if (!m_folderPrivate.load())
        return;
    const QStringList names = FindFiles(dir + QStringLiteral("*.recovery"), false);
    for (const QString &name : names) {
        const QString path = dir + name;
        struct stat st;
        const QByteArray native = QFile::encodeName(path);
        // lstat skips symbolic links; only regular files owned by the effective user are read.
        if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())
            continue;
        if (RRecoveryEntry *e = ReadRecoveryHeader(path))
            AddEntry(e);
    }
    // Folder contents over the limits lose auto files only; kept ones stay.
    EnforceCacheLimits(false);
}

void RRecoveryManager::Pause()
{
    m_writer->Pause();
}

void RRecoveryManager::Resume()
{
    m_writer->Resume();
}

// ---------------------------------------------------------------- old settings

bool UpgradeRecoveryDir(QString &folder)
{
    const QString oldDefault = GetRecoveryDir(true, true);
    if (folder != oldDefault && !folder.contains(QLatin1String("/temp")) &&
        !folder.contains(QLatin1String("/tmp")) && !folder.contains(QLatin1String("/Temp")))
        return false;
    const QString old = folder;
    folder = GetRecoveryDir(true, false);
    if (folder != old)
        CopyRecoveryFiles(old, folder);
    return true;
}

// Returns R_FAIL if either path cannot be expanded or the target cannot be made private; otherwise
// returns the number copied. Files already in the target are left as they are, and copies are made
// readable and writable by the owner only.
int CopyRecoveryFiles(const QString &from, const QString &to)
{
    QString a, b;
    if (ExpandPathVariables(from, a) != 0 || ExpandPathVariables(to, b) != 0)
        return R_FAIL;
    SetTrailingSeparator(a, true);
    SetTrailingSeparator(b, true);
    if (!EnsurePrivateFolder(b))
        return R_FAIL;
    int copied = 0;
    for (const QString &name : FindFiles(a + QStringLiteral("*"), false)) {
        if (FileExists(b + name))
            continue;
        if (CopyFile(a + name, b + name, true)) {
            QFile::setPermissions(b + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            ++copied;
        }
    }
    return copied;
}

void InstallRecoveryConfigHook()
{
    // The config file runs this on every recovery folder it loads; the result of the upgrade is
    // not used.
    RConfigFile::NormaliseRecoveryDirHook = [](QString &folder) { UpgradeRecoveryDir(folder); };
}
