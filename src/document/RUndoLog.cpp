/*
 * Keeps a document's undo and redo lists and a journal of its changes. Each list is a singly
 * linked chain from newest to oldest; a step is one record with a real state (0 unmodified, 1
 * modified) together with the records marked 255 that belong to it, the real one being the newest
 * in the undo list and the oldest in the redo list. Logging saves the bytes an undo will need and
 * pushes a journal record; Undo and Redo move records between the lists, logging the reverse
 * before applying, and FinishApplied keeps the journal in step. The journal is a doubly linked
 * list published through atomics, locked only to remove records.
 */
#include "document/RUndoLog.h"

#include "base/containers/RRangeList.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "document/RChangedRanges.h"
#include "document/RDocumentView.h"
#include "document/RFile.h"
#include "document/RSlotPool.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <vector>

namespace {
// A marker that is neither null nor any record: once the marked record is freed, m_mark never
// equals m_undo again, so IsChangedSinceMark stays true.
const RUndoRecord *const kNoRecordMark = reinterpret_cast<const RUndoRecord *>(~uintptr_t(0));
constexpr Rint64 kDetachBudget = 52428800; // 50 MiB

// The setting as it is now: a change in the options reaches the documents
// already open.
int MaxUndoRecords()
{
    return gConfig ? gConfig->MaxUndoRecords : 50000;
}

// Operation kinds: the name and the category (1 insert, 2 delete, 3 overwrite,
// 0 no action) of kinds 0 to 59.
struct RUndoKindInfo
{
    const char *name;
    int category;
};
// Indexed by kind; a kind's category decides through GetAction what undo and redo do, and several
// names appear under more than one category.
const RUndoKindInfo kUndoKinds[60] = {
    {"", 0},
    {"Delete", 2},
    {"Insert", 1},
    {"Edit", 3},
    {"Script", 0},
    {"Paste", 1},
    {"Auto Inspector", 3},
    {"Insert Bytes", 1},
    {"Insert File", 1},
    {"Overwrite Bytes", 3},
    {"Set End of File", 2},
    {"Set End of File", 1},
    {"Replace", 1},
    {"Replace", 3},
    {"Replace", 2},
    {"Hex Operation", 1},
    {"Hex Operation", 3},
    {"Hex Operation", 2},
    {"Template Edit", 3},
    {"Bookmark Edit", 3},
    {"Script", 1},
    {"Script", 3},
    {"Script", 2},
    {"Auto Inspector", 1},
    {"Auto Inspector", 2},
    {"Insert Date", 1},
    {"Insert Date", 3},
    {"Insert Color", 1},
    {"Insert Color", 3},
    {"Insert Tab", 1},
    {"Insert Tab", 3},
    {"Indent", 1},
    {"Unindent", 1},
    {"Unindent", 2},
    {"Insert Function", 1},
    {"Insert Function", 3},
    {"Overwrite File", 1},
    {"Set Byte-Order-Mark (Little Endian)", 3},
    {"Set Byte-Order-Mark (Big Endian)", 3},
    {"Paste Columns", 1},
    {"Paste Columns", 3},
    {"Delete Columns", 2},
    {"Insert Columns", 1},
    {"Edit Columns", 1},
    {"Edit Columns", 3},
    {"Insert Comments", 1},
    {"Delete Comments", 2},
    {"Trim Whitespace", 2},
    {"Convert", 1},
    {"Change Case", 1},
    {"Tabify", 1},
    {"Untabify", 1},
    {"Delete Blank Lines", 2},
    {"Merge Difference", 1},
    {"Merge Difference", 2},
    {"Duplicate", 1},
    {"Moves Lines Up", 1},
    {"Moves Lines Down", 1},
    {"Sort", 1},
    {"Delete Lines", 2},
};

int RUndoCategory(int kind)
{
    // Kind 0 and anything out of range mean no action.
    return kind >= 1 && kind <= 59 ? kUndoKinds[kind].category : 0;
}

// The offset in the document's own file of [position, position + length)
// when one unread block of that file holds it all, else -1.
Rint64 UndoFileOffsetOf(RFile *doc, Rint64 position, Rint64 length)
{
    Rint64 start = 0;
    const RDataBlock *b = doc->FindBlock(position, &start);
    // Refuses bytes already in memory, bytes from another source, a block with a fillByte of 0 or
    // more, and a range that leaves the block.
    if (!b || b->memory || b->sourceId != doc->FileId() || b->fillByte >= 0 ||
        position < start || position + length > start + b->size)
        return -1;
    return b->sourceOffset + (position - start);
}
} // namespace

void *RUndoRecord::operator new(size_t size)
{
    // Records come from RSlotPool rather than the general heap, so the matching operator delete
    // must hand them back there.
    return RSlotPool<RUndoRecord>::New(size);
}

void RUndoRecord::operator delete(void *p, size_t size) noexcept
{
    RSlotPool<RUndoRecord>::Delete(p, size);
}

void *RJournalRecord::operator new(size_t size)
{
    return RSlotPool<RJournalRecord>::New(size);
}

void RJournalRecord::operator delete(void *p, size_t size) noexcept
{
    RSlotPool<RJournalRecord>::Delete(p, size);
}

RUndoLog::RUndoLog(int32_t fileId) : m_fileId(fileId) {}

RUndoLog::~RUndoLog()
{
    // Frees both chains, then the journal under its lock.
    FreeChain(m_undo);
    FreeChain(m_redo);
    ClearJournal();
}

RFile *RUndoLog::Document() const
{
    // Looked up by id on each call, so it is null once no document has that id; callers check.
    return RFile::FromId(m_fileId);
}

QString RUndoLog::GetOperationName(int kind)
{
    if (kind < 1 || kind > 59)
        return QString();
    // No name for 0 or values out of range.
    return QString::fromLatin1(kUndoKinds[kind].name);
}

int RUndoLog::GetAction(int kind, bool undo)
{
    // The action applying a record performs: undoing an insert deletes (2), undoing a delete
    // inserts (1), an overwrite stays 3. With undo false the category itself comes back, which
    // FinishApplied reads as the kind of the reverse change: category 1 gives kind 1, Delete.
    switch (RUndoCategory(kind)) {
    case 1:
        return undo ? 2 : 1;
    case 2:
        return undo ? 1 : 2;
    case 3:
        return 3;
    default:
        return 0;
    }
}

void RUndoLog::FreeRecord(RUndoRecord *r)
{
    // A freed record can no longer be the mark; the sentinel keeps IsChangedSinceMark true.
    if (r == m_mark)
        m_mark = kNoRecordMark;
    delete[] r->saved;
    // Keeps m_fileRefBytes and m_storeCount equal to what live records hold, which lets
    // BytesFromFile and ReadStepFileRefs return early.
    if (r->fileOffset >= 0)
        m_fileRefBytes -= r->length;
    if (r->store)
        --m_storeCount;
    delete r->store;
    delete r->ranges;
    delete r;
}

void RUndoLog::FreeChain(RUndoRecord *r)
{
    while (r) {
        RUndoRecord *o = r->older;
        FreeRecord(r);
        r = o;
    }
}

void RUndoLog::FreeJournalRecord(RJournalRecord *j)
{
    delete[] j->bytes;
    delete j->store;
    delete j;
}

// ---- logging

int RUndoLog::LogOverwrite(Rint64 position, Rint64 length, int state, const uint8_t *bytes,
                           int fill)
{
    // The old bytes are saved first: when they cannot be read nothing is logged.
    int r = AddRecord(3, m_nextEditId, position, length, state, true, true);
    // On a read failure neither record nor journal entry is made, and the edit id stays unused.
    if (r < 0)
        return r;
    JournalChange(3, m_nextEditId, position, length, state, bytes, nullptr, fill);
    ++m_nextEditId;
    return r;
}

int RUndoLog::LogInsert(Rint64 position, Rint64 length, int state, const uint8_t *bytes,
                        RFile *source, int fill)
{
    // Journaled before the record: undoing an insert only deletes, so AddRecord reads nothing and
    // the journal entry is made whatever it returns.
    JournalChange(2, m_nextEditId, position, length, state, bytes, source, fill);
    int r = AddRecord(2, m_nextEditId, position, length, state, true, true);
    ++m_nextEditId;
    return r;
}

int RUndoLog::LogDelete(Rint64 position, Rint64 length, int state)
{
    // AddRecord reads the bytes about to go, so this must run while they are still in the
    // document; a failure logs nothing.
    int r = AddRecord(1, m_nextEditId, position, length, state, true, true);
    if (r < 0)
        return r;
    JournalChange(1, m_nextEditId, position, length, state, nullptr, nullptr, -1);
    ++m_nextEditId;
    return r;
}

bool RUndoLog::TellPages()
{
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // Only an open step, whose newest record is still 255, is throttled.
    const bool compound = m_undo && m_undo->state == 255;
    // Within 50 ms of the last notice (the clock counts nanoseconds) the call is skipped and
    // remembered: calls at 0, 20 and 60 ms notify at 0 and 60, and the one at 20 is owed.
    if (compound && m_pagesToldAt != 0 && now - m_pagesToldAt < 50000000) {
        m_pageCallsOwed = true;
        return false;
    }
    m_pagesToldAt = now;
    m_pageCallsOwed = false;
    return true;
}

bool RUndoLog::TakeOwedPageCalls()
{
    // Reading clears the debt, so only one caller catches up.
    const bool owed = m_pageCallsOwed;
    m_pageCallsOwed = false;
    return owed;
}

int RUndoLog::AddRecord(int kind, int32_t editId, Rint64 position, Rint64 length, int state,
                        bool toUndo, bool clearRedo)
{
    // An empty change makes no record and returns 0, not a failure.
    if (length <= 0)
        return 0;
    auto *rec = new RUndoRecord;
    rec->editId = editId;
    rec->kind = uint8_t(kind);
    rec->state = uint8_t(state);
    rec->position = position;
    rec->length = length;
    // Only a record whose application inserts or overwrites needs the bytes now in place.
    int action = GetAction(kind, toUndo);
    if (action == 1 || action == 3) {
        RFile *doc = Document();
        RChangedRangeSet *changed = doc ? doc->ChangedRangeSet() : nullptr;
        bool ok = doc != nullptr;
        // One byte is kept inline, together with whether it was marked changed, so applying the
        // record restores that mark exactly.
        if (ok && length == 1) {
            ok = doc->ReadBytes(position, 1, &rec->singleByte, true, false) == 1;
            rec->byteChanged = RChangedRanges::Contains(changed, position) ? 1 : 0;
        } else if (ok && length >= R_PIECE_SIZE) {
            rec->store = NewFileObject(RFile::KindUndoStore, 0);
            ++m_storeCount;
            ok = doc->CopyRangeTo(position, length, rec->store, false) == length;
        } else if (ok && action == 1 && doc->IsPlainFile() &&
                   (rec->fileOffset = UndoFileOffsetOf(doc, position, length)) >= 0) {
            // A delete of bytes still unread in the file keeps only where
            // they are: reading them now would load pieces nobody asked for.
            m_fileRefBytes += length;
        } else if (ok) {
            rec->saved = new uint8_t[size_t(length)];
            ok = doc->ReadBytes(position, length, rec->saved, true, false) == length;
        }
        // Changed marks are copied for two bytes or more; a single byte uses byteChanged.
        if (ok && length >= 2)
            rec->ranges = RChangedRanges::CopyRange(changed, position, length);
        if (!ok) {
            // FreeRecord reverses the counters, so a failed record leaves no trace.
            FreeRecord(rec);
            return R_FAIL;
        }
    }
    PushRecord(rec, toUndo, clearRedo);
    return 1;
}

void RUndoLog::PushRecord(RUndoRecord *rec, bool toUndo, bool clearRedo)
{
    const int kind = rec->kind;
    const int state = rec->state;
    if (toUndo) {
        // New records go on top; a fresh edit drops the redo list, while Undo and Redo pass
        // clearRedo false.
        rec->older = m_undo;
        m_undo = rec;
        ++m_undoCount;
        if (clearRedo) {
            FreeChain(m_redo);
            m_redo = nullptr;
            m_redoCount = 0;
            m_currentRedoKind = 0;
        }
        // A record that extends a list of one step gives trimming nothing
        // to cut: skipping it keeps a long open step linear.
        const bool joinsOneStep = m_undoOneStep && rec->older && rec->older->state == 255;
        m_undoOneStep = joinsOneStep;
        // With the default limit the 50001st record triggers a trim to about 45000, adjusted to a
        // step boundary.
        if (!joinsOneStep && m_undoCount > MaxUndoRecords())
            TrimUndo();
        // The current kind follows only step heads; 255 records inside a step leave it alone.
        if (state != 255)
            m_currentUndoKind = kind;
    } else {
        rec->older = m_redo;
        m_redo = rec;
        ++m_redoCount;
        if (state != 255)
            m_currentRedoKind = kind;
    }
}

int RUndoLog::LogOverwriteRuns(const RRunPositions &positions, Rint64 length, int state,
                               const uint8_t *bytes, Rint64 stride)
{
    int r = AddRunsRecord(3, m_nextEditId, positions, length, state, true, true);
    if (r < 0)
        return r;
    JournalRuns(3, m_nextEditId, positions, length, state, bytes, stride);
    ++m_nextEditId;
    return r;
}

int RUndoLog::AddRunsRecord(int kind, int32_t editId, const RRunPositions &positions, Rint64 length,
                            int state, bool toUndo, bool clearRedo)
{
    // No positions, an empty position list or a zero length logs nothing.
    if (length <= 0 || !positions || positions->empty())
        return 0;
    RFile *doc = Document();
    if (!doc)
        return R_FAIL;
    const std::vector<Rint64> &pos = *positions;
    auto *rec = new RUndoRecord;
    rec->editId = editId;
    rec->kind = uint8_t(kind);
    rec->state = uint8_t(state);
    rec->position = pos.front();
    rec->length = length;
    rec->runs = positions;
    // Both directions overwrite: the bytes now in place are what applying
    // the record puts back.
    rec->saved = new uint8_t[pos.size() * size_t(length)];
    // All runs are read in one call into consecutive slices of length bytes, run i at offset i *
    // length.
    if (!doc->ReadRuns(pos.data(), pos.size(), length, rec->saved)) {
        FreeRecord(rec);
        return R_FAIL;
    }
    // One changed-range copy spans from the first run's start to the last run's end, gaps
    // included.
    rec->ranges = RChangedRanges::CopyRange(doc->ChangedRangeSet(), pos.front(),
                                            pos.back() + length - pos.front());
    PushRecord(rec, toUndo, clearRedo);
    return 1;
}

Rint64 RUndoLog::ChangedLength(const RUndoRecord *r)
{
    // Example: three runs of four bytes count 12.
    return r->runs ? r->length * Rint64(r->runs->size()) : r->length;
}

void RUndoLog::TrimUndo()
{
    const int maximum = MaxUndoRecords();
    // Keeps 90 percent: a limit of 50000 keeps 45000 records, so the next pushes do not trim again
    // at once.
    int keep = maximum - maximum / 10;
    // A limit of 0 or less empties the undo list.
    if (keep <= 0) {
        FreeChain(m_undo);
        m_undo = nullptr;
        m_undoCount = 0;
        m_currentUndoKind = 0;
        m_undoOneStep = false;
        return;
    }
    // Find the oldest record kept, then move the cut to a step boundary so no
    // step is left without its oldest records: the step that straddles the
    // cut goes too, unless it is the newest step, which is kept whole.
    // n counts the records kept as the cut moves.
    RUndoRecord *last = m_undo;
    int n = 1;
    // Walks to the keep-th record, or to the oldest if the list is shorter.
    for (; n < keep && last->older; ++n)
        last = last->older;
    if (last->older && last->older->state == 255) {
        // `last` lies inside a step: find that step's newest record.
        RUndoRecord *stepStart = nullptr;
        // The last real-state record met on the way down heads the step holding last; it stays
        // null when only 255 records lead there, as in a step still open.
        for (RUndoRecord *r = m_undo; r; r = r->older) {
            if (r->state != 255)
                stepStart = r;
            if (r == last)
                break;
        }
        RUndoRecord *beforeStep = nullptr;
        int before = 0;
        for (RUndoRecord *r = m_undo; r && r != stepStart; r = r->older) {
            beforeStep = r;
            ++before;
        }
        // Cuts just above that step's head, dropping the whole straddling step; before counts the
        // records kept.
        if (stepStart && beforeStep) {
            last = beforeStep;
            n = before;
        } else {
            // The newest step itself straddles the cut: keep it whole.
            while (last->older && last->older->state == 255) {
                last = last->older;
                ++n;
            }
            // Later records joining this oversized step skip trimming in PushRecord until the step
            // closes.
            m_undoOneStep = true;
        }
    }
    FreeChain(last->older);
    last->older = nullptr;
    m_undoCount = n;
}

int RUndoLog::JournalChange(int kind, int32_t editId, Rint64 position, Rint64 length, int state,
                            const uint8_t *bytes, RFile *source, int fill)
{
    if (length <= 0)
        return 0;
    auto *j = new RJournalRecord;
    j->editId = editId;
    j->kind = uint8_t(kind);
    j->state = uint8_t(state);
    j->position = position;
    j->length = length;
    // A fill other than -1 is recorded as a flag plus the byte; for a one-byte change, bytes or
    // source then replace that byte.
    if (fill != -1) {
        j->fill = 1;
        j->byte = uint8_t(fill);
    }
    if (length == 1) {
        if (bytes)
            j->byte = bytes[0];
        else if (source)
            source->ReadBytes(0, 1, &j->byte, true, true);
    } else if (bytes) {
        // Up to R_PIECE_SIZE bytes are copied into a plain array.
        if (length > R_PIECE_SIZE) {
            // Large new bytes go to a store whose pieces the memory manager
            // may move to the swap file.
            j->store = NewFileObject(RFile::KindJournalStore, 0);
            j->store->InsertBytes(0, length, bytes, -1, RFile::UndoNone, true);
        } else {
            j->bytes = new uint8_t[size_t(length)];
            std::memcpy(j->bytes, bytes, size_t(length));
        }
    } else if (source) {
        // Without bytes, the new content is copied from the start of source.
        j->store = NewFileObject(RFile::KindJournalStore, 0);
        source->CopyRangeTo(0, length, j->store, true);
    }
    PushJournal(j);
    return 1;
}

void RUndoLog::PushJournal(RJournalRecord *j)
{
    RJournalRecord *head = m_journal.load(std::memory_order_acquire);
    j->older = head;
    // The first record pushed into an empty journal is also its oldest.
    if (head)
        head->newer.store(j, std::memory_order_release);
    else
        m_journalOldest = j;
    // Published last, fully built: the recovery writer may walk at any time.
    m_journal.store(j, std::memory_order_release);
    ++m_journalCount;
}

int RUndoLog::JournalRuns(int kind, int32_t editId, const RRunPositions &positions, Rint64 length,
                          int state, const uint8_t *bytes, Rint64 stride)
{
    if (length <= 0 || !positions || positions->empty() || !bytes)
        return 0;
    const size_t count = positions->size();
    auto *j = new RJournalRecord;
    j->editId = editId;
    j->kind = uint8_t(kind);
    j->state = uint8_t(state);
    j->position = positions->front();
    j->length = length;
    j->runs = positions;
    j->bytes = new uint8_t[count * size_t(length)];
    // Stride is the distance between runs in the caller's buffer: equal to length means one
    // contiguous copy; length 4 with stride 16 gathers bytes 0-3, 16-19, 32-35.
    if (stride == length) {
        std::memcpy(j->bytes, bytes, count * size_t(length));
    } else {
        for (size_t i = 0; i < count; ++i)
            std::memcpy(j->bytes + i * size_t(length), bytes + i * size_t(stride), size_t(length));
    }
    PushJournal(j);
    return 1;
}

RJournalRecord *RUndoLog::GetOldestJournalRecord() const
{
    // The head is checked first so an empty journal never hands out a stale oldest pointer.
    return m_journal.load(std::memory_order_acquire) ? m_journalOldest : nullptr;
}

void RUndoLog::RemoveNewestJournal()
{
    // m_journalBusy is set only when the lock is contended, just before blocking on it.
    if (!m_journalLock.try_lock()) {
        m_journalBusy.store(1);
        m_journalLock.lock();
    }
    RJournalRecord *j = m_journal.load();
    if (j) {
        RJournalRecord *o = j->older;
        // Unlinks the head from its older neighbour, or clears the oldest pointer when the journal
        // held one record.
        if (o)
            o->newer.store(nullptr);
        else
            m_journalOldest = nullptr;
        m_journal.store(o);
        --m_journalCount;
        FreeJournalRecord(j);
    }
    m_journalLock.unlock();
}

void RUndoLog::ClearJournal()
{
    std::unique_lock<std::shared_mutex> g(m_journalLock);
    // Detaches the whole chain at once under the exclusive lock, then frees it.
    RJournalRecord *j = m_journal.exchange(nullptr);
    while (j) {
        RJournalRecord *o = j->older;
        FreeJournalRecord(j);
        j = o;
    }
    m_journalOldest = nullptr;
    m_journalCount = 0;
}

void RUndoLog::Clear()
{
    FreeChain(m_undo);
    FreeChain(m_redo);
    m_undo = m_redo = nullptr;
    m_undoCount = m_redoCount = 0;
    m_undoOneStep = false;
    m_currentUndoKind = m_currentRedoKind = 0;
    ClearJournal();
}

// ---- undo and redo

void RUndoLog::DiscardRedo()
{
    FreeChain(m_redo);
    m_redo = nullptr;
    m_redoCount = 0;
    m_currentRedoKind = 0;
}

int RUndoLog::Undo()
{
    // Returns 0 with nothing to undo or no document, 1 once a step was undone.
    if (!m_undo)
        return 0;
    RFile *doc = Document();
    if (!doc)
        return 0;
    // All of the step's bytes first: a read error leaves the step whole.
    if (!ReadStepFileRefs(m_undo, true, doc)) {
        doc->ReportReadError();
        return 0;
    }
    for (;;) {
        RUndoRecord *rec = m_undo;
        // A step ends when the next older record has a real state or the list ends.
        bool last = !rec->older || rec->older->state != 255;
        // A step's head records whether the document is modified now, so the redo puts that flag
        // back; inner records stay 255.
        int state = rec->state == 255 ? 255 : (doc->IsModified() ? 1 : 0);
        {
            RFileLocker lock(doc);
            // The redo record is made before applying, while the bytes it must save are still in
            // place; false, false puts it on the redo list without clearing that list.
            if (rec->runs)
                AddRunsRecord(rec->kind, rec->editId, rec->runs, rec->length, state, false, false);
            else
                AddRecord(rec->kind, rec->editId, rec->position, rec->length, state, false, false);
        }
        ApplyRecord(rec, doc, true, last);
        m_undo = rec->older;
        --m_undoCount;
        m_undoOneStep = false;
        FreeRecord(rec);
        if (last || !m_undo)
            break;
    }
    m_currentUndoKind = m_undo ? m_undo->kind : 0;
    return 1;
}

int RUndoLog::Redo()
{
    if (!m_redo)
        return 0;
    RFile *doc = Document();
    if (!doc)
        return 0;
    if (!ReadStepFileRefs(m_redo, false, doc)) {
        doc->ReportReadError();
        return 0;
    }
    for (;;) {
        RUndoRecord *rec = m_redo;
        // In the redo list a step ends at its first real-state record, which goes back to the undo
        // list last and so heads that step again.
        bool last = rec->state != 255;
        int state = rec->state == 255 ? 255 : (doc->IsModified() ? 1 : 0);
        {
            RFileLocker lock(doc);
            if (rec->runs)
                AddRunsRecord(rec->kind, rec->editId, rec->runs, rec->length, state, true, false);
            else
                AddRecord(rec->kind, rec->editId, rec->position, rec->length, state, true, false);
        }
        ApplyRecord(rec, doc, false, last);
        m_redo = rec->older;
        --m_redoCount;
        FreeRecord(rec);
        if (last || !m_redo)
            break;
    }
    m_currentRedoKind = 0;
    // The next redo step's name comes from its real-state record, which lies below its 255
    // records.
    for (RUndoRecord *r = m_redo; r; r = r->older)
        if (r->state != 255) {
            m_currentRedoKind = r->kind;
            break;
        }
    return 1;
}

void RUndoLog::FinishApplied(RUndoRecord *r, RFile *doc, bool undo, bool lastOfStep)
{
    // 255 leaves the modified flag alone; 0 and 1 restore it.
    if (r->state == 0 || r->state == 1)
        doc->SetModified(r->state == 1);
    RJournalRecord *newest = m_journal.load();
    // Matching edit ids mean the newest journal entry is this very change, so it is dropped
    // instead of journaling the reverse.
    if (newest && newest->editId == r->editId) {
        // The change taken back was never saved nor recorded elsewhere.
        RemoveNewestJournal();
        return;
    }
    // Undoing journals the reverse change: undoing an Insert (kind 2, category 1) journals kind 1,
    // Delete. The step's last record takes state 1 and the others 255.
    const int kind = undo ? GetAction(r->kind, false) : r->kind;
    const int state = undo ? (lastOfStep ? 1 : 255) : r->state;
    if (r->runs)
        JournalRuns(kind, r->editId, r->runs, r->length, state, r->saved, r->length);
    else
        JournalChange(kind, r->editId, r->position, r->length, state,
                      r->length == 1 ? &r->singleByte : r->saved, r->store, -1);
}

void RUndoLog::ApplyRunsRecord(RUndoRecord *r, RFile *doc, bool undo, bool lastOfStep)
{
    const std::vector<Rint64> &pos = *r->runs;
    const Rint64 n = r->length;
    // Only an overwrite action changes the document here; for any other action only the journal is
    // updated.
    if (GetAction(r->kind, undo) == 3) {
        doc->OverwriteRuns(pos, n, r->saved, n, RFile::UndoNone);
        RChangedRanges::PasteRanges(doc->ChangedRangeSet(), pos.front(),
                                    pos.back() + n - pos.front(), r->ranges);
        if (lastOfStep) {
            // Where the step began: the first run on undo, the last on redo.
            const Rint64 p = undo ? pos.front() : pos.back();
            doc->MoveCursorInViews(n == 1 ? p : p + n, true);
            if (n > 1)
                doc->SelectInViews(p, n);
        }
    }
    FinishApplied(r, doc, undo, lastOfStep);
}

void RUndoLog::ApplyRecord(RUndoRecord *r, RFile *doc, bool undo, bool lastOfStep)
{
    if (r->runs) {
        ApplyRunsRecord(r, doc, undo, lastOfStep);
        return;
    }
    const Rint64 p = r->position;
    const Rint64 n = r->length;
    RChangedRangeSet *changed = doc->ChangedRangeSet();
    // Puts the single byte's changed mark back as it was when the record was made.
    auto singleByteRange = [&]() {
        if (r->byteChanged)
            RChangedRanges::Add(changed, p, 1);
        else
            RChangedRanges::Remove(changed, p, 1);
    };
    switch (GetAction(r->kind, undo)) {
    case 1:
        // Marks from p on move up by n before the bytes arrive, then the saved marks are pasted
        // into the gap.
        RChangedRanges::ShiftForInsert(changed, p, n);
        if (r->store) {
            doc->InsertFile(p, n, r->store, RFile::UndoNone, true);
            RChangedRanges::PasteRanges(changed, p, n, r->ranges);
        } else if (r->saved) {
            doc->InsertBytes(p, n, r->saved, -1, RFile::UndoNone, true);
            RChangedRanges::PasteRanges(changed, p, n, r->ranges);
        } else {
            doc->InsertBytes(p, 1, &r->singleByte, -1, RFile::UndoNone, true);
            singleByteRange();
        }
        if (lastOfStep) {
            doc->MoveCursorInViews(p + n, true);
            doc->SelectInViews(p, n);
        }
        break;
    case 2:
        // The bytes go and later marks move down by n; nothing was saved for this direction.
        doc->DeleteBytes(p, n, RFile::UndoNone, true);
        RChangedRanges::ShiftForDelete(changed, p, n);
        if (lastOfStep) {
            doc->MoveCursorInViews(p, true);
            doc->SelectInViews(p, 0);
        }
        break;
    case 3:
        if (r->store) {
            // A stored overwrite is replayed as a delete plus an insert of the same length, so the
            // document size is unchanged.
            doc->DeleteBytes(p, n, RFile::UndoNone, true);
            doc->InsertFile(p, n, r->store, RFile::UndoNone, true);
            RChangedRanges::PasteRanges(changed, p, n, r->ranges);
        } else if (r->saved) {
            doc->OverwriteBytes(p, n, r->saved, -1, RFile::UndoNone);
            RChangedRanges::PasteRanges(changed, p, n, r->ranges);
        } else {
            doc->OverwriteBytes(p, 1, &r->singleByte, -1, RFile::UndoNone);
            singleByteRange();
        }
        if (lastOfStep) {
            // A one-byte overwrite leaves the cursor on the byte; longer ones put it after the
            // range and select the range.
            doc->MoveCursorInViews(n == 1 ? p : p + n, true);
            if (n > 1)
                doc->SelectInViews(p, n);
        }
        break;
    default:
        break;
    }
    FinishApplied(r, doc, undo, lastOfStep);

    // Kinds 37 and 38 set a little- or big-endian mark; undoing the big one or redoing the little
    // one shows little-endian in the first view.
    if (r->kind == 37 || r->kind == 38) {
        bool little = (undo && r->kind == 38) || (!undo && r->kind == 37);
        if (RDocumentView *v = doc->FirstPage())
            v->SetEndian(little ? REndian::Little : REndian::Big);
    }
}

// ---- kinds and states

int RUndoLog::SetOperationKind(int kind)
{
    if (!m_undo)
        return 0;
    // The new kind must act like the one it renames: renaming an Insert as Paste passes, as a
    // Delete fails with a status warning.
    if (GetAction(kind, true) != GetAction(m_undo->kind, true)) {
        ShowStatusWarning(QStringLiteral("Internal error: undo stack"));
        return 0;
    }
    int old = m_undo->kind;
    m_undo->kind = uint8_t(kind);
    m_currentUndoKind = kind;
    RJournalRecord *j = m_journal.load();
    // The newest journal entry is renamed only while it still carries the old kind.
    if (j && j->kind == old)
        j->kind = uint8_t(kind);
    if (RFile *doc = Document())
        doc->NotifyUndoStateChanged();
    return 1;
}

bool RUndoLog::IsCurrentKind(int kind) const
{
    return m_undo && GetAction(m_undo->kind, true) == GetAction(kind, true);
}

int RUndoLog::SetModifiedState(int state)
{
    // With no records there is nothing to mark, yet success is reported.
    if (!m_undo)
        return 1;
    m_undo->state = uint8_t(state);
    // A real state closes the open step, whose head then names the current undo kind.
    if (state != 255)
        m_currentUndoKind = m_undo->kind;
    RJournalRecord *j = m_journal.load();
    if (j && j->kind == m_undo->kind)
        j->state = uint8_t(state);
    return 1;
}

bool RUndoLog::IsUndoReplace() const
{
    const RUndoRecord *a = m_undo;
    // A replace is a two-record step: the head an insert, the record below it a delete of the same
    // length.
    if (!a || !a->older || a->older->state != 255)
        return false;
    const RUndoRecord *b = a->older;
    if (b->older && b->older->state == 255)
        return false; // more than two records in the step
    return a->length == b->length && RUndoCategory(a->kind) == 1 && RUndoCategory(b->kind) == 2;
}

bool RUndoLog::IsRedoReplace() const
{
    const RUndoRecord *a = m_redo;
    if (!a || !a->older)
        return false;
    const RUndoRecord *b = a->older;
    // In the redo list the pair appears reversed: the delete on top with 255, the insert below
    // with the real state.
    return a->length == b->length && a->state == 255 && b->state != 255 &&
           RUndoCategory(a->kind) == 2 && RUndoCategory(b->kind) == 1;
}

bool RUndoLog::IsLargeUndo() const
{
    Rint64 total = 0;
    int n = 0;
    // Sums the newest step's changed bytes over at most 1024 records; 1024 bytes or more counts as
    // large.
    for (const RUndoRecord *r = m_undo; r && n < 1024; r = r->older, ++n) {
        if (n > 0 && r->state != 255)
            break;
        total += ChangedLength(r);
    }
    return total >= 1024;
}

bool RUndoLog::IsLargeRedo() const
{
    Rint64 total = 0;
    int n = 0;
    // The redo step is summed up to and including its real-state record.
    for (const RUndoRecord *r = m_redo; r && n < 1024; r = r->older, ++n) {
        total += ChangedLength(r);
        if (r->state != 255)
            break;
    }
    return total >= 1024;
}

void RUndoLog::SetMark()
{
    m_mark = m_undo;
}

bool RUndoLog::IsChangedSinceMark() const
{
    return m_mark != m_undo;
}

// ---- references to files that are about to change

Rint64 RUndoLog::StepBytesFrom(const RUndoRecord *first, const RUndoRecord *end, int32_t fileId)
{
    Rint64 sum = 0;
    // Counts only the bytes that stores hold from the given file.
    for (const RUndoRecord *r = first; r && r != end; r = r->older)
        if (r->store)
            sum += RFile::GetBytesFrom(r->store, fileId);
    return sum;
}

const RUndoRecord *RUndoLog::BudgetCut(const RUndoRecord *list, bool undoList, int32_t fileId,
                                       Rint64 *total) const
{
    *total = 0;
    const RUndoRecord *r = list;
    while (r) {
        // One step: in the undo list it starts with a real state and runs over
        // the 255 records after it; in the redo list it ends with a real state.
        const RUndoRecord *end = r;
        // In the undo list end is the next record with a real state; in the redo list it is the
        // record after the first real-state one.
        if (undoList) {
            end = r->older;
            while (end && end->state == 255)
                end = end->older;
        } else {
            while (end && end->state == 255)
                end = end->older;
            if (end)
                end = end->older;
        }
        Rint64 bytes = StepBytesFrom(r, end, fileId);
        // Returns the first step that would carry the total past kDetachBudget: with 30 MiB
        // counted, a 25 MiB step is returned and the total stays 30 MiB. Null means every step
        // fits.
        if (*total + bytes > kDetachBudget)
            return r;
        *total += bytes;
        r = end;
    }
    return nullptr;
}

Rint64 RUndoLog::BytesFromFile(int32_t fileId) const
{
    // Only stores and records that kept a file offset refer to files: most
    // logs have none, and every save asks.
    const Rint64 refs = fileId == m_fileId ? m_fileRefBytes : 0;
    if (m_storeCount == 0)
        return refs;
    // Each total stops before the step BudgetCut cuts at, so the sum covers what DetachFile would
    // keep.
    Rint64 a = 0, b = 0;
    BudgetCut(m_undo, true, fileId, &a);
    BudgetCut(m_redo, false, fileId, &b);
    return a + b + refs;
}

bool RUndoLog::ReadFileRef(RUndoRecord *r, RFile *doc)
{
    if (r->fileOffset < 0)
        return true;
    RFileLocker lock(doc);
    auto *bytes = new uint8_t[size_t(r->length)];
    // The records of one step mostly lie close together in the file.
    int res = 0;
    // The document's window is tried first; only when it fails is the handle resumed and the bytes
    // read directly.
    if (!doc->ReadThroughWindow(r->fileOffset, r->length, bytes)) {
        res = doc->ResumeHandle();
        if (res >= 0)
            res = doc->ReadAt(bytes, r->fileOffset, r->length, nullptr);
    }
    if (res != 0) {
        delete[] bytes;
        return false;
    }
    // From here the record holds its bytes like any other, and the offset count shrinks by its
    // length.
    r->saved = bytes;
    r->fileOffset = -1;
    m_fileRefBytes -= r->length;
    return true;
}

bool RUndoLog::ReadStepFileRefs(RUndoRecord *first, bool undoList, RFile *doc)
{
    // With no offsets kept, no record needs reading.
    if (m_fileRefBytes == 0)
        return true;
    for (RUndoRecord *r = first; r; r = r->older) {
        if (!ReadFileRef(r, doc))
            return false;
        // An undo step runs over the 255 records after its first; a redo
        // step ends with its first record that is not 255.
        if (undoList ? (!r->older || r->older->state != 255) : r->state != 255)
            break;
    }
    return true;
}

bool RUndoLog::ReadFileRefs()
{
    if (m_fileRefBytes == 0)
        return true;
    RFile *doc = Document();
    if (!doc)
        return false;
    // Stops as soon as the count reaches zero instead of walking both lists to their ends.
    for (RUndoRecord *list : {m_undo, m_redo})
        for (RUndoRecord *r = list; r && m_fileRefBytes > 0; r = r->older)
            if (!ReadFileRef(r, doc))
                return false;
    return true;
}

int RUndoLog::DetachFile(int32_t fileId)
{
    // Offsets into the document's own file become bytes before that file changes; a failed read
    // detaches nothing.
    if (fileId == m_fileId && !ReadFileRefs())
        return R_FAIL;
    Rint64 total;
    for (int which = 0; which < 2; ++which) {
        RUndoRecord *&list = which == 0 ? m_undo : m_redo;
        const RUndoRecord *cut = BudgetCut(list, which == 0, fileId, &total);
        if (!cut)
            continue;
        // A cut at the head drops the whole list; otherwise the record just above the cut becomes
        // the new oldest.
        if (cut == list) {
            FreeChain(list);
            list = nullptr;
        } else {
            RUndoRecord *r = list;
            while (r->older != cut)
                r = r->older;
            FreeChain(r->older);
            r->older = nullptr;
        }
    }
    RFile *doc = Document();
    // The stores left after the cuts detach their blocks from the file.
    for (RUndoRecord *list : {m_undo, m_redo})
        for (RUndoRecord *r = list; r; r = r->older)
            if (r->store)
                RFile::DetachBlocksFrom(r->store, fileId, nullptr);
    // Recounted from scratch, since the cuts may have removed any number of records.
    m_undoCount = m_redoCount = 0;
    m_undoOneStep = false;
    for (RUndoRecord *r = m_undo; r; r = r->older)
        ++m_undoCount;
    for (RUndoRecord *r = m_redo; r; r = r->older)
        ++m_redoCount;
    if (!m_undo)
        m_currentUndoKind = 0;
    if (!m_redo)
        m_currentRedoKind = 0;
    // Only a detach from the document's own file marks the log saved.
    if (doc && fileId == doc->FileId())
        MarkSaved();
    return 0;
}

void RUndoLog::MarkSaved()
{
    // Going back to those states no longer means going back to the file on
    // disk.
    for (RUndoRecord *list : {m_undo, m_redo})
        for (RUndoRecord *r = list; r; r = r->older)
            if (r->state == 0)
                r->state = 1;
}
