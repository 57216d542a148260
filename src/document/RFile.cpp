/*
 * Implements the base document: its slot in the process-wide open-file list, the setup and
 * teardown of its block list, a recursive lock that tracks its depth, the registries of views and
 * observers, the stack of running long operations that can block edits, the undo-log hooks, the
 * identity of untitled documents, address mapping, display texts and moving-range sets. The id a
 * document gets in the constructor is used at once for its undo log and its head block, and is
 * given back in the destructor. NotifyViewsLocked serves the time the file mutex is held.
 * NotifyViews first feeds back the moving ranges and then repaints each page. Many virtual members
 * return neutral values (0, empty text, -1 or false) that a subclass may override.
 */
#include "document/RFile.h"
#include "document/RFileOperations.h"

#include "base/containers/RList.h"
#include "base/containers/RListInt.h"
#include "base/containers/RRangeList.h"
#include "base/files/RPathUtils.h"
#include "base/text/RFormat.h"
#include "base/threads/RMessages.h"
#include "document/RAddressMap.h"
#include "document/RChangedRanges.h"
#include "document/RDocumentServices.h"
#include "document/RDocumentObserver.h"
#include "document/RDocumentView.h"
#include "document/RMovingRanges.h"
#include "document/RSwapFile.h"
#include "document/RUndoLog.h"

#include <QDateTime>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {
// The threads that make the edits of owned operations, by document: each
// entry is an operation's kind and its thread.
std::mutex gOperationOwnersLock;
// Entries are added by PushOwnedOperation and removed one at a time by PopOperation. A document's
// key goes away when its list is empty, or when the document is destroyed. Each owner is compared
// against QThread::currentThread() in IsEditBlocked.
std::unordered_map<const RFile *, std::vector<std::pair<int, const void *>>> gOperationOwners;
} // namespace


#include <cstring>

// Guards the items and the count of the open-file list in FromId, IdLimit, LiveFiles, the
// constructor and the destructor.
std::recursive_mutex RFile::s_listMutex;

namespace {
// Slot 0 holds this until the swap file takes it.
void *const kOpenFilePlaceholder = reinterpret_cast<void *>(~uintptr_t(0));
} // namespace

// Built once on the first call and never freed. Slot 0 starts out holding the placeholder, so it
// is never free: the first document gets id 1, and id 0 stays reserved until a swap file claims
// it.
RList *RFile::OpenFiles()
{
    static RList *list = [] {
        RList *l = new RList;
        l->Append(kOpenFilePlaceholder);
        return l;
    }();
    return list;
}

// Returns null for an id out of range, for a freed slot, and for slot 0 while it still holds the
// placeholder rather than a swap file.
RFile *RFile::FromId(int32_t id)
{
    std::lock_guard<std::recursive_mutex> g(s_listMutex);
    RList *list = OpenFiles();
    if (id < 0 || id >= list->Count)
        return nullptr;
    void *p = list->Items[id];
    if (p == kOpenFilePlaceholder)
        return nullptr;
    return static_cast<RFile *>(p);
}

// The count includes slot 0. The destructor trims empty slots from the end, so with ids 1 and 3
// live the limit is 4.
int RFile::IdLimit()
{
    std::lock_guard<std::recursive_mutex> g(s_listMutex);
    return OpenFiles()->Count;
}

// Slot 0 (the swap file or the placeholder) and the empty slots are skipped. The copy lets callers
// walk it after the list lock is released.
std::vector<RFile *> RFile::LiveFiles()
{
    std::vector<RFile *> files;
    std::lock_guard<std::recursive_mutex> g(s_listMutex);
    RList *list = OpenFiles();
    files.reserve(size_t(list->Count));
    for (int i = 1; i < list->Count; ++i)
        if (list->Items[i])
            files.push_back(static_cast<RFile *>(list->Items[i]));
    return files;
}

RFile::RFile(int kind) : m_kind(kind), m_blocks(this)
{
    {
        // The id has to be known before EnsureUndoLog and ClearBlocks run, because both use
        // m_fileId.
        std::lock_guard<std::recursive_mutex> g(s_listMutex);
        RList *list = OpenFiles();
        // A swap file always takes slot 0, replacing the placeholder there.
        if (kind == KindSwap) {
            list->Items[0] = this;
            m_fileId = 0;
        } else {
            // The search takes the lowest empty slot. Slot 0 is never null, so it is never picked.
            // With [placeholder, A, null, B] the new file gets id 2; with no gap it is appended
            // and gets id Count.
            int slot = -1;
            for (int i = 0; i < list->Count; ++i)
                if (!list->Items[i]) {
                    slot = i;
                    break;
                }
            if (slot < 0) {
                slot = list->Count;
                list->Append(this);
            } else {
                list->Items[slot] = this;
            }
            m_fileId = slot;
        }
    }
    // Only documents get an undo log here. Other kinds keep none unless EnsureUndoLog is called
    // later.
    if (kind == KindDocument)
        EnsureUndoLog();
    // Leaves one empty block as the head, so the list is never headless.
    ClearBlocks();
}

RFile::~RFile()
{
    // The recovery service drops the document and its queued work first, before the bytes go away.
    if (m_recovery)
        RRecoveryService::Get()->DetachFile(this);
    {
        // Block memory is freed while the blocks are still listed, and only after that is each
        // block detached, released and deleted. This all happens under the file mutex.
        RFileLocker lock(this);
        FreeAllBlockMemory();
        RDataBlock *b = m_blocks.DetachAll();
        while (b) {
            RDataBlock *n = b->next;
            RDataBlock::Release(b);
            delete b;
            b = n;
        }
        m_cached = nullptr;
        DropReadWindow();
    }
    delete m_undoLog;
    m_undoLog = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(s_listMutex);
        RList *list = OpenFiles();
        // The slot is cleared only if it still points at this file. Slot 0 gets the placeholder
        // back, so that a later swap file can claim it again.
        if (m_fileId >= 0 && m_fileId < list->Count && list->Items[m_fileId] == this)
            list->Items[m_fileId] = m_fileId == 0 ? kOpenFilePlaceholder : nullptr;
        // Ids past the last live document go: walks over the list follow
        // the documents open now, not the most that were ever open.
        while (list->Count > 1 && !list->Items[list->Count - 1])
            list->Delete(list->Count - 1);
    }
    for (RMovingRanges *set : m_movingSets)
        delete set;
    delete m_changed;
    delete m_changedView;
    delete m_pages;
    delete m_opsLock;
    delete m_runningOps;
    {
        std::lock_guard<std::mutex> owners(gOperationOwnersLock);
        gOperationOwners.erase(this);
    }
    delete m_uuid;
    delete m_addressMap;
}

void RFile::FreeAllBlockMemory()
{
    // While the blocks are still listed, so the memory manager never meets
    // one of them without an owner whose mutex it must take.
    RDataBlock *h = m_blocks.Head();
    // The loop stops when it comes back to the head, so the listed blocks form a ring. A head that
    // is null means there is nothing to free.
    RDataBlock *b = h;
    if (!b)
        return;
    do {
        RDataBlock::FreeMemory(b);
        b = b->next;
    } while (b != h);
}

// Used by the constructor and for reloads. It drops every block and leaves a single block of size
// 0 as both the head and the cached block.
void RFile::ClearBlocks()
{
    RFileLocker lock(this);
    FreeAllBlockMemory();
    RDataBlock *b = m_blocks.DetachAll();
    while (b) {
        RDataBlock *n = b->next;
        RDataBlock::Release(b);
        delete b;
        b = n;
    }
    RDataBlock *e = new RDataBlock;
    e->size = 0;
    m_blocks.InsertFirst(e);
    m_cached = e;
    m_size = 0;
    // Coalesce hints name positions in the old bytes, so none can stay.
    m_coalesceHints.clear();
    // A reload may lead to other bytes under the same name.
    DropReadWindow();
}

// ---- virtual operations: base behaviour

QString RFile::GetCreatedTimeText(const QString &)
{
    return QString();
}
QString RFile::GetModifiedTimeText(const QString &)
{
    return QString();
}
QString RFile::GetAccessedTimeText(const QString &)
{
    return QString();
}
int RFile::LockVolume()
{
    return 0;
}
int RFile::UnlockVolume()
{
    return 0;
}
int RFile::Reserved()
{
    return 0;
}

// The size known at this point becomes the on-disk size. A file that cannot be written on disk is
// always read only, whatever the caller asked for.
int RFile::Open(const QString &name, bool readOnly)
{
    RFileLocker lock(this);
    m_onDiskSize = m_size;
    m_name = name;
    m_modified = false;
    m_readOnly = readOnly || !m_writableOnDisk;
    m_untitled = false;
    // The changed-range set and its view are made once, so a second Open keeps the ranges already
    // recorded.
    if (!m_changed) {
        m_changed = RChangedRanges::Create();
        m_changedView = new RRangeList(RRangeList::OwnedText);
    }
    // Sets the single head block to cover the whole file from offset 0 of this document's own
    // source.
    GetBlockSource(m_blocks.Head());
    return 0;
}

// Refreshes the cached list from the set under the list's own mutex, passing the version it last
// showed. The pointer returned is always the same list.
RRangeList *RFile::ChangedRanges() const
{
    if (!m_changed)
        return nullptr;
    std::lock_guard<std::recursive_mutex> g(m_changedView->mutex);
    m_changed->CopyTo(*m_changedView, m_changedViewVersion);
    return m_changedView;
}

int RFile::CheckModifiedOnDisk()
{
    return 0;
}

void RFile::ReportReadError()
{
    ShowError(
        QStringLiteral("Error reading data from the file. The file might have been changed on "
                       "disk by another process.\n"));
}

int RFile::ReportOpenError(int)
{
    // The code argument is not used, and the result is always 0. The related name is added to the
    // text only when there is one.
    QString text = QStringLiteral("A problem occurred loading file '") + m_name + QLatin1Char('\'');
    if (!m_relatedName.isEmpty())
        text += QStringLiteral(" and '") + m_relatedName + QLatin1Char('\'');
    text += QStringLiteral(".\nThe file could not be opened.");
    ShowError(text);
    return 0;
}

// Probes write access by opening for write. With reopen set, the current handle is closed first
// and a read-only handle is opened again afterwards, even when the probe failed. The result is
// kept in m_writableOnDisk, which Open and SetReadOnly consult.
bool RFile::TestWriteMode(bool reopen)
{
    if (reopen)
        CloseHandle();
    if (OpenHandle(true, false) != 0) {
        m_writableOnDisk = false;
    } else {
        m_writableOnDisk = true;
        CloseHandle();
    }
    if (reopen)
        OpenHandle(false, false);
    return m_writableOnDisk;
}

Rint64 RFile::GetModifiedTimeMs()
{
    return 0;
}
int RFile::SuspendHandle()
{
    return 0;
}
int RFile::ResumeHandle()
{
    return 0;
}
QString RFile::GetDisplayName() const
{
    return ExtractFileName(m_name);
}

void RFile::GetBlockSource(RDataBlock *block)
{
    // The single block of a freshly opened document describes the whole file.
    RDataBlock::FreeMemory(block);
    block->sourceId = m_fileId;
    block->sourceOffset = 0;
    block->fillByte = -1;
    block->flags = 0;
    // A block already in a list is resized through RDataBlock::SetSize. A loose block gets its
    // start and size set directly.
    if (block->list)
        RDataBlock::SetSize(block, m_size);
    else {
        block->start = 0;
        block->size = m_size;
    }
}

Rint64 RFile::MapToDiskOffset(Rint64 position) const
{
    return position;
}
int RFile::CloseHandle()
{
    return 0;
}
void RFile::UpdateStat(bool) {}
void RFile::ClearStat() {}
int RFile::Truncate(Rint64)
{
    return 0;
}
Rint64 RFile::GetDiskSize()
{
    return -1;
}
int RFile::Sync()
{
    return 0;
}

int RFile::ReopenForWrite()
{
    // If the write handle fails, a read-only handle is reopened, so the document can still read
    // its bytes; the result is then R_OPEN_FAILED.
    CloseHandle();
    if (OpenHandle(true, false) != 0) {
        OpenHandle(false, false);
        return R_OPEN_FAILED;
    }
    return 0;
}

int RFile::ReopenReadOnly()
{
    CloseHandle();
    return OpenHandle(false, false);
}

bool RFile::HandleMatchesName(bool)
{
    return false;
}

bool RFile::IsReplacedOnDisk()
{
    return false;
}

// ---- access

void RFile::Lock()
{
    // m_mutex is recursive. The owner is stored only once the mutex is held, and m_lockDepth
    // counts the nested holds, so LockDepth can answer without locking.
    m_mutex.lock();
    m_lockOwner.store(std::this_thread::get_id());
    ++m_lockDepth;
}

void RFile::Unlock()
{
    // The owner is cleared before the mutex is released, and only when the outermost hold ends.
    if (--m_lockDepth == 0)
        m_lockOwner.store(std::thread::id());
    m_mutex.unlock();
}

bool RFile::TryLock()
{
    if (!m_mutex.try_lock())
        return false;
    m_lockOwner.store(std::this_thread::get_id());
    ++m_lockDepth;
    return true;
}

int RFile::LockDepth() const
{
    // Another thread's lock reads as 0 here. A thread that has locked twice gets 2.
    if (m_lockOwner.load() != std::this_thread::get_id())
        return 0;
    return m_lockDepth.load();
}

void RFile::AddView(RDocumentView *page)
{
    // The page list is created on the first view. Duplicate views are not filtered out, unlike
    // observers.
    if (!m_pages)
        m_pages = new RList;
    m_pages->Append(page);
}

void RFile::RemoveView(RDocumentView *page)
{
    if (m_pages)
        m_pages->Remove(page);
}

// Workers edit documents (replace all, scripts) while the window adds and
// removes its observers: one lock for every document's list, held only to
// change or copy it.
static std::mutex &ObserversLock()
{
    // Allocated once and never destroyed, so the lock is still usable when a document is destroyed
    // late in the program's exit.
    static auto *lock = new std::mutex;
    return *lock;
}

void RFile::AddObserver(RDocumentObserver *observer)
{
    const std::lock_guard<std::mutex> lock(ObserversLock());
    // A null observer, or one already in the list, is ignored.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void RFile::RemoveObserver(RDocumentObserver *observer)
{
    const std::lock_guard<std::mutex> lock(ObserversLock());
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer),
                      m_observers.end());
}

// A copy: an observer may let go of the document while told.
static std::vector<RDocumentObserver *> CopyOf(const std::vector<RDocumentObserver *> &observers)
{
    const std::lock_guard<std::mutex> lock(ObserversLock());
    return observers;
}

void RFile::NotifyUndoStateChanged()
{
    for (RDocumentObserver *o : CopyOf(m_observers))
        o->OnUndoStateChanged(this);
}

void RFile::NotifyRecoverableEdit()
{
    // While auto-recovery is 0, observers are never told about recoverable edits.
    if (!m_autoRecovery)
        return;
    for (RDocumentObserver *o : CopyOf(m_observers))
        o->OnRecoverableEdit(this);
}

RDocumentView *RFile::FirstPage() const
{
    if (!m_pages || m_pages->Count == 0)
        return nullptr;
    return static_cast<RDocumentView *>(m_pages->Items[0]);
}

bool RFile::IsLargeFile() const
{
    // For example, with a memory limit of 1 GiB, a document of 256 MiB or more counts as large.
    return m_size >= RSwapFile::Get()->MemoryLimit() / 4;
}

Rint64 RFile::FindString(const char *bytes)
{
    // An empty pattern, or a document shorter than the pattern, returns -1. The whole search runs
    // under one file lock, so ReadBytes is called with lock false.
    Rint64 n = Rint64(std::strlen(bytes));
    RFileLocker lock(this);
    if (m_size < n || n == 0)
        return -1;
    std::vector<char> window(size_t(n + 8096));
    Rint64 start = 0;
    while (start <= m_size - n) {
        Rint64 len = ReadBytes(start, n + 8096, window.data(), true, false);
        if (len < n)
            break;
        for (Rint64 i = 0; i <= len - n; ++i)
            if (std::memcmp(window.data() + i, bytes, size_t(n)) == 0)
                return start + i;
        if (len <= n)
            break;
        // The next window starts n bytes before the end of this one. For n = 4 and a full read of
        // 8100 bytes at 0, offsets 0 to 8096 are checked and the next read starts at 8096, so a
        // match across the seam is not missed.
        start += len - n;
    }
    return -1;
}

// ---- flags and pages

template<typename F> static void RFileForEachPage(RList *pages, F f)
{
    if (!pages)
        return;
    for (int i = 0; i < pages->Count; ++i)
        f(static_cast<RDocumentView *>(pages->Items[i]));
}

void RFile::SetModified(bool modified)
{
    // Any call with true clears the saved-in-place state, even when the document is already
    // modified. The views are retitled only when the flag actually changes.
    if (modified)
        m_savedInPlace = false;
    if (m_modified == modified)
        return;
    m_modified = modified;
    RetitleViews();
}

void RFile::RetitleViews()
{
    RFileForEachPage(m_pages, [](RDocumentView *v) { v->OnSetTitle(); });
}

void RFile::SetReadOnly(bool readOnly)
{
    if (readOnly == m_readOnly)
        return;
    // Going to read only always works. Going to write mode needs the file to be writable on disk;
    // otherwise the error is shown and the flag stays as it was.
    if (readOnly || m_writableOnDisk) {
        m_readOnly = readOnly;
        RetitleViews();
        return;
    }
    ShowError(QStringLiteral("Cannot switch to write mode for file '") + m_name +
              QStringLiteral("'. File may be marked as read only on disk, file may be on a "
                             "non-writable media such as a CD, or another program may be "
                             "accessing this file."));
}

void RFile::SetKeepFileTime(bool keep)
{
    if (keep == m_keepFileTime)
        return;
    m_keepFileTime = keep;
    RetitleViews();
}

void RFile::NotifyViews(RChangeKind changeKind, Rint64 start, Rint64 length)
{
    // The owners of moved positions first: the views then paint them as
    // their owners left them.
    if (changeKind != ChangeAll)
        FeedBackMoving(changeKind, &start, 1, length);
    NotifyPages(changeKind, start, length);
}

void RFile::NotifyViewsOfRuns(RChangeKind changeKind, const Rint64 *positions, size_t count,
                              Rint64 length)
{
    // Feedback is given once for all the runs, and then every run is repainted on its own.
    if (changeKind != ChangeAll)
        FeedBackMoving(changeKind, positions, count, length);
    for (size_t i = 0; i < count; ++i)
        NotifyPages(changeKind, positions[i], length);
}

void RFile::NotifyPages(RChangeKind changeKind, Rint64 start, Rint64 length)
{
    RFileForEachPage(m_pages, [&](RDocumentView *v) {
        // The colour layers are marked stale before the view follows the change. For an insert of
        // 10 bytes at 100 in a 1000-byte document, the repaint covers 100 to 1000; an overwrite of
        // 10 bytes at 100 repaints 100 to 110.
        v->SetColorsDirty(true);
        const RChangeRepaint repaint = v->OnDocumentChanged(changeKind, start, length);
        if (v->IsRepaintAll())
            v->InvalidateRange(-1, -1);
        else if (repaint == RChangeRepaint::ToEnd || changeKind != ChangeOverwrite)
            v->InvalidateRange(start, m_size);
        else
            v->InvalidateRange(start, start + length);
    });
}

void RFile::NotifyViewsLocked(RChangeKind changeKind, Rint64 start, Rint64 length)
{
    RFileForEachPage(
        m_pages, [&](RDocumentView *v) { v->OnDocumentChangedLocked(changeKind, start, length); });
}

void RFile::ReapplyInterfaces()
{
    RFileForEachPage(m_pages, [](RDocumentView *v) { v->ApplyInterface(false); });
}

void RFile::SelectInViews(Rint64 start, Rint64 length)
{
    RFileForEachPage(m_pages, [&](RDocumentView *v) { v->SetSelection(start, length); });
}

void RFile::MoveCursorInViews(Rint64 position, bool history)
{
    // With history set, the jump is filed as a mouse jump; otherwise it is filed as a page move.
    const RNavReason reason = history ? RNavReason::Mouse : RNavReason::PageDown;
    RFileForEachPage(m_pages, [&](RDocumentView *v) { v->SetCursorPosition(position, reason); });
}

void RFile::SuspendViewInvalidation(bool suspend)
{
    RFileForEachPage(m_pages, [&](RDocumentView *v) { v->SuspendInvalidation(suspend); });
}

void RFile::FlushViewInvalidation()
{
    RFileForEachPage(m_pages, [](RDocumentView *v) { v->FlushInvalidation(false); });
}

// ---- long operations

void PushOwnedOperation(RFile *file, int kind, const void *owner)
{
    {
        // The owner is recorded before the kind is pushed. IsEditBlocked reads the owners before
        // the running list, so it never sees this operation running without its owner.
        std::lock_guard<std::mutex> g(gOperationOwnersLock);
        gOperationOwners[file].push_back({kind, owner});
    }
    file->PushOperation(kind);
}

// The running kinds form a stack. The same kind may be pushed more than once, and each push needs
// its own pop.
void RFile::PushOperation(int kind)
{
    if (!m_opsLock) {
        m_opsLock = new std::shared_mutex;
        m_runningOps = new RListInt;
    }
    std::unique_lock<std::shared_mutex> g(*m_opsLock);
    m_runningOps->Append(kind);
}

void RFile::PopOperation(int kind)
{
    if (!m_opsLock)
        return;
    std::unique_lock<std::shared_mutex> g(*m_opsLock);
    // Only the most recent entry of that kind is removed, both here and among the owners. Popping
    // a kind that was never pushed changes nothing.
    for (int i = m_runningOps->Count - 1; i >= 0; --i)
        if (m_runningOps->Items[i] == kind) {
            m_runningOps->Delete(i);
            break;
        }
    std::lock_guard<std::mutex> owners(gOperationOwnersLock);
    auto found = gOperationOwners.find(this);
    if (found == gOperationOwners.end())
        return;
    auto &list = found->second;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->first == kind) {
            // std::next(it).base() is the forward iterator to the element that it refers to.
            list.erase(std::next(it).base());
            break;
        }
    if (list.empty())
        gOperationOwners.erase(found);
}

bool RFile::GetRunningOperation(int *kind) const
{
    if (!m_opsLock)
        return false;
    std::shared_lock<std::shared_mutex> g(*m_opsLock);
    if (m_runningOps->Count == 0)
        return false;
    // Reports the most recently pushed kind.
    if (kind)
        *kind = m_runningOps->Items[m_runningOps->Count - 1];
    return true;
}

QString RFile::GetOperationText(int kind)
{
    // Kinds 0 to 5 have names. Any other kind reads as "unknown".
    switch (kind) {
    case 0:
        return QStringLiteral("sort");
    case 1:
        return QStringLiteral("convert");
    case 2:
        return QStringLiteral("hex operation");
    case 3:
        return QStringLiteral("checksum");
    case 4:
        return QStringLiteral("compare");
    case 5:
        return QStringLiteral("histogram");
    default:
        return QStringLiteral("unknown");
    }
}

static void RFileReport(int reportMode, const QString &text)
{
    // A positive mode shows an error, 0 shows a status warning, and a negative mode reports
    // nothing.
    if (reportMode > 0)
        ShowError(text);
    else if (reportMode == 0)
        ShowStatusWarning(text);
}

// Each running operation is matched against one operation of the same kind owned by the calling
// thread. With [sort, sort] running and one sort owned here, one sort is left unmatched, so the
// edit is blocked and "sort" is reported. A running operation is checked before the read-only
// state.
bool RFile::IsEditBlocked(int reportMode)
{
    int kind = 0;
    bool blocked = false;
    if (m_opsLock) {
        // The thread that runs an owned operation makes its edits itself.
        std::vector<int> mine;
        {
            std::lock_guard<std::mutex> owners(gOperationOwnersLock);
            auto found = gOperationOwners.find(this);
            if (found != gOperationOwners.end())
                for (const auto &entry : found->second)
                    if (entry.second == QThread::currentThread())
                        mine.push_back(entry.first);
        }
        std::shared_lock<std::shared_mutex> g(*m_opsLock);
        for (int i = m_runningOps->Count - 1; i >= 0 && !blocked; --i) {
            auto own = std::find(mine.begin(), mine.end(), m_runningOps->Items[i]);
            if (own != mine.end()) {
                mine.erase(own);
                continue;
            }
            kind = m_runningOps->Items[i];
            blocked = true;
        }
    }
    if (blocked) {
        RFileReport(reportMode, QStringLiteral("Could not edit file while operation %1 is running.")
                                    .arg(GetOperationText(kind)));
        return true;
    }
    if (m_readOnly) {
        RFileReport(reportMode, QStringLiteral("File is read only."));
        return true;
    }
    return false;
}

bool RFile::CanModifySize(bool insert, int reportMode)
{
    // Drives and processes have fixed sizes. Only other devices may insert or delete bytes.
    if (m_deviceType == DeviceLogicalDrive || m_deviceType == DevicePhysicalDrive) {
        RFileReport(
            reportMode,
            insert ? QStringLiteral("Cannot insert bytes into a drive. The drive size is fixed.")
                   : QStringLiteral("Cannot delete bytes from a drive. The drive size is fixed."));
        return false;
    }
    if (m_deviceType == DeviceProcess) {
        RFileReport(reportMode, insert ? QStringLiteral("Cannot insert bytes into a process.")
                                       : QStringLiteral("Cannot delete bytes from a process."));
        return false;
    }
    return true;
}

// ---- undo log

void RFile::EnsureUndoLog()
{
    // The log is tied to the document's file id. Calling this again keeps the existing log.
    if (!m_undoLog)
        m_undoLog = new RUndoLog(m_fileId);
}

void RFile::DeleteUndoLog()
{
    delete m_undoLog;
    m_undoLog = nullptr;
}

void RFile::ClearEditJournal()
{
    if (m_undoLog)
        m_undoLog->ClearJournal();
}

void RFile::MarkSaved()
{
    // The journal is cleared first. The saved state is then marked under the file lock, and
    // SetModified(false) retitles the views if the flag changes.
    ClearEditJournal();
    if (m_undoLog) {
        RFileLocker lock(this);
        m_undoLog->MarkSaved();
    }
    SetModified(false);
}

// An operation kind of -1 keeps whatever kind the undo log already has. The log is given
// m_modified as it stood before this commit, because SetModified(true) comes last.
void RFile::CommitEdit(int operationKind)
{
    bool owed = false;
    if (m_undoLog) {
        RFileLocker lock(this);
        if (operationKind != -1)
            m_undoLog->SetOperationKind(operationKind);
        m_undoLog->SetModifiedState(m_modified ? 1 : 0);
        owed = m_undoLog->TakeOwedPageCalls();
    }
    // Observers are told after the file lock is released.
    NotifyUndoStateChanged();
    // The last edits of a batch may have gone untold: recovery must still
    // see them.
    if (owed)
        NotifyRecoverableEdit();
    if (!m_modified)
        SetModified(true);
}

// ---- identity

QString RFile::GetNameWithUuid() const
{
    // Only an untitled document with a non-null uuid gets the suffix, in the form name|{uuid}.
    // Every other document returns just its name.
    if (m_untitled && m_uuid && !m_uuid->isNull())
        return m_name + QLatin1Char('|') + m_uuid->toString(QUuid::WithBraces);
    return m_name;
}

bool RFile::IsNameWithUuid(const QString &text)
{
    int bar = text.indexOf(QLatin1Char('|'));
    // A valid text needs a bar that is not the first character, both braces, and no path
    // separator. The text after the bar must also parse as a non-null uuid.
    if (bar <= 0 || !text.contains(QLatin1Char('{')) || !text.contains(QLatin1Char('}')))
        return false;
    if (text.contains(QLatin1Char('\\')) || text.contains(QLatin1Char('/')))
        return false;
    QUuid u(text.mid(bar + 1));
    return !u.isNull();
}

QString RFile::SplitNameAndUuid(const QString &text, QUuid *uuid)
{
    int at = text.indexOf(QStringLiteral("|{"));
    // When the name is not followed by |{ ... }, the whole text comes back unchanged and *uuid is
    // left as it was.
    if (at >= 1 && text.endsWith(QLatin1Char('}'))) {
        if (uuid)
            *uuid = QUuid(text.mid(at + 1));
        return text.left(at);
    }
    return text;
}

void RFile::SetUuid(const QUuid &uuid)
{
    if (!m_uuid)
        m_uuid = new QUuid(uuid);
    else
        *m_uuid = uuid;
}

void RFile::ClearUuid()
{
    delete m_uuid;
    m_uuid = nullptr;
}

bool RFile::IsRestoredFromRecovery() const
{
    return m_recovery && m_recovery->loadedFromRecovery;
}
int RFile::GetRecoveryState() const
{
    return m_recovery ? m_recovery->state : 0;
}

// ---- addresses

int RFile::SetStartAddress(Rint64 address)
{
    // Returns 0 when the address is unchanged and 1 otherwise. A non-zero address builds a map
    // with a single entry from position 0. Address 0 leaves no map, so the conversions return
    // their input.
    if (address == m_startAddress)
        return 0;
    delete m_addressMap;
    m_addressMap = nullptr;
    if (address != 0) {
        m_addressMap = new RAddressMap;
        m_addressMap->Add(0, address);
    }
    m_startAddress = address;
    return 1;
}

void RFile::ReplaceAddressMap(RAddressMap *map)
{
    // The document takes ownership of the new map and deletes the previous one. Passing the
    // current map again does nothing, so that map is not deleted.
    if (map == m_addressMap)
        return;
    delete m_addressMap;
    m_addressMap = map;
    m_startAddress = 0;
}

Rint64 RFile::AddressLocalToFile(Rint64 position) const
{
    return m_addressMap ? m_addressMap->PositionToAddress(position) : position;
}

Rint64 RFile::AddressFileToLocal(Rint64 address) const
{
    return m_addressMap ? m_addressMap->AddressToPosition(address) : address;
}

// ---- texts

QString RFile::FormatSizeText(const QString *name, Rint64 size, Rint64 lineCount)
{
    // A negative size gives an error text, and 0 gives an empty text. A size of 4096 gives "4096
    // [1000h] bytes", and with 3 lines "3 lines (4096 [1000h] bytes)". Any prefix goes in front.
    if (size < 0)
        return QString::asprintf("Error on %s", name ? name->toUtf8().constData() : "");
    if (size == 0)
        return QString();
    QString prefix = name ? *name + QStringLiteral(": ") : QString();
    QString sizePart;
    if (size == 1)
        sizePart = QStringLiteral("1 byte");
    else if (size <= 9)
        sizePart = QString::asprintf("%lld bytes", (long long)size);
    else
        sizePart = FormatString("%lld [%llXh] bytes", (long long)size, (unsigned long long)size);
    if (lineCount == 0)
        return prefix + sizePart;
    QString linePart = lineCount == 1 ? QStringLiteral("1 line")
                                      : QString::asprintf("%lld lines", (long long)lineCount);
    return prefix + linePart + QStringLiteral(" (") + sizePart + QLatin1Char(')');
}

QString RFile::FormatRangeText(const QString &label, Rint64 start, Rint64 end)
{
    QByteArray l = label.toUtf8();
    // Hex is added only when the end is above 9. The label "Sel" with 0 to 16 gives "Sel: 0 [0h]
    // to 16 [10h]".
    if (end > 9)
        return FormatString("%s: %lld [%llXh] to %lld [%llXh]", l.constData(), (long long)start,
                            (unsigned long long)start, (long long)end, (unsigned long long)end);
    return FormatString("%s: %lld to %lld", l.constData(), (long long)start, (long long)end);
}

QString RFile::FormatNumberText(Rint64 value)
{
    // A value of 0 or below gives an empty text, and values up to 9 show no hex.
    if (value <= 0)
        return QString();
    if (value > 9)
        return FormatString("%lld [%llXh]", (long long)value, (unsigned long long)value);
    return QString::asprintf("%lld", (long long)value);
}

QString RFile::MakeRangeFileName(Rint64 start, Rint64 length, bool hex) const
{
    QString display = GetDisplayName();
    // A length below 1 keeps the plain name. Otherwise, for start 256 and length 32, the base gets
    // "_100h_20h" in hex or "_256_32" in decimal before the extension.
    if (length < 1)
        return display;
    QString ext = ExtractFileExt(display);
    QString base = display.left(display.length() - ext.length());
    if (hex)
        return base + QLatin1Char('_') + QString::number(start, 16).toUpper() +
               QStringLiteral("h_") + QString::number(length, 16).toUpper() + QLatin1Char('h') +
               ext;
    return base + QLatin1Char('_') + QString::number(start) + QLatin1Char('_') +
           QString::number(length) + ext;
}

QString RFile::FormatFileTime(Rint64 ms)
{
    // 0 means no time and gives an empty text. Other values are read as UTC milliseconds and shown
    // in local time.
    if (ms == 0)
        return QString();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
        .toLocalTime()
        .toString(QStringLiteral("MMMM d, yyyy 'at' h:mm AP"));
}

// ---- moving ranges

RMovingRanges *RFile::AddMovingRanges()
{
    // Each set is created under the document mutex and shares it, so its queries line up with the
    // edits that shift it.
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_movingSets.push_back(new RMovingRanges(&m_mutex));
    return m_movingSets.back();
}

void RFile::RemoveMovingRanges(RMovingRanges *set)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    // A set the document does not hold is ignored, and is not deleted here.
    auto it = std::find(m_movingSets.begin(), m_movingSets.end(), set);
    if (it == m_movingSets.end())
        return;
    m_movingSets.erase(it);
    delete set;
}

void RFile::ShiftMovingForInsert(Rint64 position, Rint64 length)
{
    for (RMovingRanges *set : m_movingSets)
        set->ShiftForInsert(position, length);
}

void RFile::ShiftMovingForDelete(Rint64 position, Rint64 length)
{
    for (RMovingRanges *set : m_movingSets)
        set->ShiftForDelete(position, length);
}

void RFile::FeedBackMoving(RChangeKind changeKind, const Rint64 *positions, size_t count,
                           Rint64 length)
{
    // The shared pointer keeps a watcher alive after the document mutex is released, even if its
    // set is removed meanwhile.
    struct Call
    {
        std::shared_ptr<const RMovingRanges::Watcher> watcher;
        RMovingRanges::Feedback feedback;
    };
    std::vector<Call> calls;
    {
        // One lock for all the runs: nothing moves between them.
        std::lock_guard<std::recursive_mutex> guard(m_mutex);
        for (RMovingRanges *set : m_movingSets) {
            RMovingRanges::Feedback f;
            // A set without a watcher adds no calls. Each set with a watcher adds one call per
            // run.
            auto watcher = set->TakeFeedback(&f);
            if (!watcher)
                continue;
            for (size_t i = 0; i < count; ++i) {
                f.kind = changeKind;
                f.position = positions[i];
                f.length = length;
                calls.push_back({watcher, f});
                // What the set had to tell went with the first run.
                f = RMovingRanges::Feedback();
            }
        }
    }
    // The watchers run only after the guard is released, so a watcher is not called with this
    // function holding the document mutex.
    for (const Call &c : calls)
        (*c.watcher)(c.feedback);
}
