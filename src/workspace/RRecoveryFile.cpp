// The recovery file itself: its name, header and records, writing and
// continuing it from a document's change journal, and reading it back.
#include "workspace/RRecoveryManager.h"

#include "base/RResult.h"
#include "base/files/RFileUtils.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "document/RFile.h"
#include "document/RUndoLog.h"
#include "workspace/RRecoveryStream.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace {

// A file starts with kFileTag, each stored record with kRecordTag, and a complete write ends with
// kEndTag. Replay treats any other four bytes where a tag belongs as damage.
constexpr char kFileTag[4] = {'%', '1', 'R', 'C'};
constexpr char kRecordTag[4] = {'%', 'R', 'E', 'C'};
constexpr char kEndTag[4] = {'%', 'E', 'O', 'F'};
// This is the piece size for comparing in-memory data and for reading records back. Replay reads
// data shorter than this in one go.
constexpr Rint64 kChunk = 16384;
// Long data leaves its store in larger pieces: fewer calls, same bytes.
constexpr Rint64 kCopyChunk = 262144;
// The number of bytes compared at each end of store-held data when checking a record already in
// the file.
constexpr Rint64 kCompareEnds = 4096;
// What each record counts in the estimate besides its data (a little less
// than it takes on disk; the caches are sized by it).
constexpr Rint64 kRecordEstimate = 15;
constexpr int kMaxNameBytes = 255;

// 1 insert, 2 delete, 3 overwrite; 0 for an unknown kind.
int ForwardAction(int kind)
{
    return RUndoLog::GetAction(kind, false);
}

// One record as it is stored: a journal record gives one, a record of runs
// one per run.
struct RStoredRecord
{
    uint8_t kind = 0;
    uint8_t state = 0;
    uint8_t fill = 0;
    Rint64 address = 0;
    Rint64 length = 0;
    int action = 0;
    uint8_t byte = 0;               // fill or single byte
    const uint8_t *bytes = nullptr; // data in memory
    RFile *store = nullptr;         // data in a store document
    // Fill records and one-byte records keep a single byte after the record header instead of
    // their data.
    bool HasOneByte() const { return fill || length == 1; }
};

size_t StoredCount(const RJournalRecord *r)
{
    return r->runs ? r->runs->size() : 1;
}

RStoredRecord StoredRecord(const RJournalRecord *r, size_t run)
{
    RStoredRecord s;
    s.kind = r->kind;
    s.action = ForwardAction(r->kind);
    s.length = r->length;
    if (r->runs) {
        const size_t n = r->runs->size();
        // Only the last run carries the record's state. Earlier runs get 255, which replay passes
        // on without counting it as the first change.
        s.state = run + 1 == n ? r->state : 255;
        s.address = (*r->runs)[run];
        if (r->bytes) {
            // Run data lies back to back, length bytes per run: with length 4, run 2 starts at
            // bytes + 8.
            s.bytes = r->bytes + run * size_t(r->length);
            if (r->length == 1)
                s.byte = s.bytes[0];
        } else {
            s.fill = 1;
            s.byte = r->byte;
        }
        return s;
    }
    s.state = r->state;
    s.address = r->position;
    if (s.action == 2)
        return s;
    if (r->fill || r->length == 1) {
        s.fill = r->fill;
        s.byte = r->byte;
    } else if (r->bytes) {
        s.bytes = r->bytes;
    } else if (r->store) {
        s.store = r->store;
    } else {
        // Nothing kept: the edit wrote zeros.
        s.fill = 1;
        s.byte = 0;
    }
    return s;
}

// Each stored record costs a fixed amount plus its data bytes, and a fill or one-byte run counts
// one byte. For example, three runs of length 4 give 3 * (15 + 4) = 57, and a delete gives 15.
Rint64 EstimateRecord(const RJournalRecord *r)
{
    if (r->runs)
        return Rint64(r->runs->size()) *
               (r->length == 1 ? kRecordEstimate + 1 : kRecordEstimate + r->length);
    if (ForwardAction(r->kind) == 2)
        return kRecordEstimate;
    if (r->fill)
        return kRecordEstimate + 1;
    return kRecordEstimate + r->length;
}

// Stops on the user's cancel. When watchAbort is set, it also stops on any nonzero value in the
// journal's busy flag, which WriteRecoveryFile resets to 0 before its record loop.
bool Cancelled(RProgress *progress, RUndoLog *log, bool watchAbort)
{
    return (progress && progress->IsCancelled()) || (watchAbort && log->JournalBusy().load() != 0);
}

bool RenameNoReplace(const QString &from, const QString &to)
{
    const QByteArray a = QFile::encodeName(from), b = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the rename fail with EEXIST when the target exists, so an existing
    // file is never replaced. EINVAL or ENOSYS mean the flag is not supported.
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: a hard link never replaces either.
    if (::link(a.constData(), b.constData()) != 0)
        return false;
    ::unlink(a.constData());
    return true;
}

// The file-name part of a document name, without characters that cannot
// stand in a file name, cut so the whole name fits the file system.
QString RecoveryNamePart(const QString &name, int fixedBytes)
{
    QString part = ExtractFileName(name);
    part.remove(QLatin1Char('|'));
    part.remove(QLatin1Char(':'));
    part.remove(QLatin1Char('\\'));
    part.remove(QLatin1Char('/'));
    const int budget = kMaxNameBytes - fixedBytes;
    // The length is measured in UTF-8 bytes but cut one UTF-16 unit at a time. When the last unit
    // is the low half of a surrogate pair, both halves go. A part that cannot fit at all ends up
    // empty.
    while (!part.isEmpty() && part.toUtf8().size() > budget) {
        int cut = part.size() - 1;
        if (cut > 0 && part.at(cut).isLowSurrogate())
            --cut;
        part.truncate(cut);
    }
    return part;
}

} // namespace

// ---------------------------------------------------------------- names

QString RRecoveryManager::GetRecoveryFileName(RRecoveryEntry *entry)
{
    const Rint64 now = QDateTime::currentMSecsSinceEpoch();
    // The stamp is the current time in milliseconds as 12 upper-case hex digits.
    const QString stamp = QString::asprintf("%012llX", static_cast<unsigned long long>(now));
    QString folder;
    {
        RListGuard lock(m_listLock);
        // writeTime takes the same time as the name, under the list lock, so the header written
        // next carries the stamp that is in the file name.
        entry->writeTime = now;
        folder = m_folder;
    }
    QString path;
    for (int n = 0; n < 100; ++n) {
        const QString digits = QString::number(n);
        // fixed counts the stamp, the try number, the underscore and the 9 characters of
        // .recovery. With try 7 it is 23, which leaves 232 bytes for the name part.
        const int fixed = stamp.size() + digits.size() + 1 + 9;
        path = folder + stamp + digits + QLatin1Char('_') + RecoveryNamePart(entry->name, fixed) +
               QStringLiteral(".recovery");
        // When all 100 numbers are taken, the last name tried is returned anyway.
        if (!FileExists(path))
            break;
    }
    return path;
}

// ---------------------------------------------------------------- estimate

Rint64 RRecoveryManager::EstimateWrite(RRecoveryEntry *entry)
{
    // Sums EstimateRecord over the records a write would store. With no file yet, every journal
    // record counts. Otherwise the walk from the newest record stops at the first one that already
    // has a place in the file.
    RFile *doc = entry ? entry->document : nullptr;
    RUndoLog *log = doc ? doc->UndoLog() : nullptr;
    if (!log)
        return 0;
    bool whole;
    {
        RListGuard lock(m_listLock);
        whole = entry->recoveryPath.isEmpty();
    }
    std::shared_lock<std::shared_mutex> journal(log->JournalLock());
    Rint64 sum = 0;
    for (RJournalRecord *r = log->GetNewestJournalRecord(); r; r = r->older) {
        if (!whole && r->recoveryOffset > 0)
            break;
        sum += EstimateRecord(r);
    }
    return sum;
}

// ---------------------------------------------------------------- writing

int RRecoveryManager::WriteRecoveryHeader(RRecoveryStream &stream, RRecoveryEntry *entry,
                                          bool &resume, int type)
{
    // When resuming, the existing header is kept only if its tag, version and name (its length and
    // every UTF-16 unit) match. The fixed fields after the name are then rewritten in place.
    if (resume) {
        // Kept only when it is ours and names this document.
        char tag[4];
        int32_t version = 0, count = 0;
        bool keep = stream.Seek(0) && stream.Read(tag, 4) && std::memcmp(tag, kFileTag, 4) == 0 &&
                    stream.Get(version) && version == kVersion && stream.Get(count) &&
                    count == entry->name.size();
        if (keep && count > 0) {
            std::vector<char16_t> units(static_cast<size_t>(count));
            keep = stream.Read(units.data(), size_t(count) * 2) &&
                   std::memcmp(units.data(), entry->name.utf16(), size_t(count) * 2) == 0;
        }
        if (!keep) {
            resume = false;
        } else {
            stream.Seek(stream.Pos());
        }
    }
    if (!resume) {
        stream.Seek(0);
        stream.Write(kFileTag, 4);
        stream.Put(int32_t(kVersion));
        stream.Put(int32_t(entry->name.size()));
        stream.Write(entry->name.utf16(), size_t(entry->name.size()) * 2);
    }
    // These fields are written on every write, resumed or not. For one name the header's length
    // never changes, so after a resumed header the old records still start where they did.
    stream.Put(Rint64(entry->modifiedTime));
    stream.Put(Rint64(entry->diskSize));
    stream.Put(Rint64(entry->writeTime));
    stream.Put(Rint64(entry->editCount));
    stream.Put(uint8_t(type));
    return stream.Flush() ? 0 : R_SHORT_WRITE;
}

// Reads the stored records of one journal record from the current position, one per run, and
// checks every header field and its data. In-memory data is checked in full, while store data is
// checked only at its two ends. On success the stream stands after the last run's data.
bool RRecoveryManager::RecoveryRecordMatches(RRecoveryStream &stream, RJournalRecord *record)
{
    std::vector<uint8_t> a, b;
    for (size_t run = 0; run < StoredCount(record); ++run) {
        const RStoredRecord s = StoredRecord(record, run);
        char tag[4];
        uint8_t kind = 0, state = 0, fill = 0;
        Rint64 address = 0, length = 0;
        if (!stream.Read(tag, 4) || std::memcmp(tag, kRecordTag, 4) != 0 || !stream.Get(kind) ||
            !stream.Get(state) || !stream.Get(fill) || !stream.Get(address) || !stream.Get(length))
            return false;
        if (kind != s.kind || state != s.state || fill != s.fill || address != s.address ||
            length != s.length)
            return false;
        if (s.action == 2)
            continue;
        if (s.HasOneByte()) {
            uint8_t byte = 0;
            if (!stream.Get(byte) || byte != s.byte)
                return false;
            continue;
        }
        const Rint64 dataStart = stream.Pos();
        if (s.bytes) {
            a.resize(size_t(std::min(length, kChunk)));
            for (Rint64 done = 0; done < length;) {
                const Rint64 n = std::min(kChunk, length - done);
                if (!stream.Read(a.data(), size_t(n)) ||
                    std::memcmp(a.data(), s.bytes + done, size_t(n)) != 0)
                    return false;
                done += n;
            }
        } else if (s.store) {
            // Both ends of long data are enough to tell a stale record.
            const Rint64 n = std::min(length, kCompareEnds);
            a.resize(size_t(n));
            b.resize(size_t(n));
            // With length 10000 the ends are bytes 0 to 4095 and 5904 to 9999. With length 100 the
            // same 100 bytes are compared twice.
            for (Rint64 at : {Rint64(0), length - n}) {
                if (!stream.Seek(dataStart + at) || !stream.Read(a.data(), size_t(n)) ||
                    s.store->ReadBytes(at, n, b.data()) != n ||
                    std::memcmp(a.data(), b.data(), size_t(n)) != 0)
                    return false;
            }
            // The middle of the data is skipped, so the next run's header is read from the right
            // place.
            if (!stream.Seek(dataStart + length))
                return false;
        }
    }
    return true;
}

// Goes from the newest record to older ones and takes the first whose saved offset lies inside the
// file and whose stored bytes still match. It returns the record after that one, or null when the
// newest already matches. The stream is left just after the match.
RJournalRecord *RRecoveryManager::FindResumeRecord(RRecoveryStream &stream, RUndoLog *log,
                                                   RJournalRecord *newest, Rint64 headerEnd)
{
    const Rint64 fileSize = stream.Size();
    RJournalRecord *oldest = log->GetOldestJournalRecord();
    for (RJournalRecord *r = newest; r; r = r->older) {
        const Rint64 at = r->recoveryOffset;
        // An offset of 0 marks a record that was never written or was cleared after a failed
        // write.
        if (at <= 0 || at >= fileSize)
            continue;
        stream.Seek(at);
        if (RecoveryRecordMatches(stream, r)) {
            stream.Seek(stream.Pos());
            return r == newest ? nullptr : r->newer.load(std::memory_order_acquire);
        }
    }
    // Nothing matched: the whole list goes after the header, so no record
    // the file still holds from before is ever replayed twice.
    stream.Seek(headerEnd);
    return oldest;
}

// Writes every stored record of one journal record at the current position. Progress gets
// kRecordEstimate per header plus the data bytes, matching EstimateWrite. Store data is copied in
// kCopyChunk pieces with a cancel check before each piece. A cancel or failure can therefore leave
// a record half written, for the caller to cut back.
int RRecoveryManager::WriteRecoveryRecord(RJournalRecord *record, RUndoLog *log,
                                          RRecoveryStream &stream, RProgress *progress,
                                          bool watchAbort)
{
    std::vector<uint8_t> chunk;
    for (size_t run = 0; run < StoredCount(record); ++run) {
        const RStoredRecord s = StoredRecord(record, run);
        stream.Write(kRecordTag, 4);
        stream.Put(s.kind);
        stream.Put(s.state);
        stream.Put(s.fill);
        stream.Put(s.address);
        stream.Put(s.length);
        if (progress)
            progress->Update(kRecordEstimate);
        if (s.action == 2) {
            if (stream.Failed())
                return R_SHORT_WRITE;
            continue;
        }
        if (s.HasOneByte()) {
            if (!stream.Put(s.byte))
                return R_SHORT_WRITE;
            if (progress)
                progress->Update(1);
            continue;
        }
        if (s.bytes) {
            if (!stream.Write(s.bytes, size_t(s.length)))
                return R_SHORT_WRITE;
            if (progress)
                progress->Update(s.length);
            continue;
        }
        chunk.resize(size_t(std::min(kCopyChunk, s.length)));
        for (Rint64 done = 0; done < s.length;) {
            if (Cancelled(progress, log, watchAbort))
                return R_CANCELLED;
            const Rint64 n = std::min(kCopyChunk, s.length - done);
            if (s.store->ReadBytes(done, n, chunk.data()) != n ||
                !stream.Write(chunk.data(), size_t(n)))
                return R_SHORT_WRITE;
            done += n;
            if (progress)
                progress->Update(n);
        }
    }
    return stream.Failed() ? R_SHORT_WRITE : 0;
}

// Performs one write of a document's recovery file. It makes room, moves the old file to a new
// name or creates a new one, and writes the header. It then appends the journal records not yet in
// the file, oldest first, and ends with the end mark. Each record's recoveryOffset keeps where it
// starts, which is what a later write resumes from.
int RRecoveryManager::WriteRecoveryFile(RRecoveryEntry *entry, int type)
{
    RFile *doc = entry ? entry->document : nullptr;
    RUndoLog *log = doc ? doc->UndoLog() : nullptr;
    if (!log)
        return R_FAIL;
    // An empty journal means there are no changes to recover, so any file is deleted.
    if (!log->GetNewestJournalRecord()) {
        DeleteRecoveryFile(entry);
        return NothingToWrite;
    }
    const Rint64 estimate = EstimateWrite(entry);
    Rint64 oldSize;
    {
        RListGuard lock(m_listLock);
        oldSize = entry->size;
    }
    MakeRoom(entry, oldSize + estimate, type);

    // Every write renames the file after its time; a rename that fails
    // starts a new file.
    QString oldPath;
    {
        RListGuard lock(m_listLock);
        oldPath = entry->recoveryPath;
    }
    RRecoveryStream stream;
    bool resume = false;
    QString path;
    if (m_folderPrivate) {
        // Each try takes a new name. A renamed file is opened as an existing file and resumed; if
        // that open fails, the next try creates a new file instead. A create that fails with
        // EEXIST tries another name, and any other failed create ends the loop.
        for (int tries = 0; tries < 100 && !stream.IsOpen(); ++tries) {
            path = GetRecoveryFileName(entry);
            if (!oldPath.isEmpty() && RenameNoReplace(oldPath, path)) {
                resume = stream.OpenExisting(path, true);
                if (!resume) {
                    // Not ours after all: leave it and start anew.
                    oldPath.clear();
                    continue;
                }
            } else if (!stream.Create(path) && errno != EEXIST) {
                break;
            }
        }
    }
    {
        RListGuard lock(m_listLock);
        if (!path.isEmpty())
            entry->recoveryPath = path;
        if (!stream.IsOpen()) {
            // The old file is gone or was never there; its bytes leave the totals.
            if (!oldPath.isEmpty() && !FileExists(oldPath))
                MoveInTotals(entry, 0, entry->type);
            return R_OPEN_FAILED;
        }
        // These are set under the list lock before the header is written, because the header
        // copies them.
        entry->editCount = log->JournalCount();
        entry->modifiedTime = uint64_t(doc->GetModifiedTimeMs());
        entry->diskSize = uint64_t(doc->OnDiskSize());
    }

    int rc = WriteRecoveryHeader(stream, entry, resume, type);
    // Records begin here. FindResumeRecord falls back to this offset when nothing in the file
    // matches.
    const Rint64 headerEnd = stream.Pos();
    RProgress *progress = RProgress::Begin(estimate);
    std::vector<std::pair<RJournalRecord *, Rint64>> written;
    bool crashed = false;
    {
        std::shared_lock<std::shared_mutex> journal(log->JournalLock());
        // The busy flag is cleared once the journal is held, so only a value stored after this
        // point makes Cancelled stop the write.
        log->JournalBusy().store(0);
        RJournalRecord *newest = log->GetNewestJournalRecord();
        RJournalRecord *first = nullptr;
        if (rc == 0 && newest)
            first = resume ? FindResumeRecord(stream, log, newest, headerEnd)
                           : log->GetOldestJournalRecord();
        // Cut the file where the first new record goes before writing it: a
        // kill then leaves a short file, never a record over stale bytes.
        if (rc == 0 && !stream.Truncate(stream.Pos()))
            rc = R_SHORT_WRITE;
        // Walks forward through the newer links and stops at the newest record captured above.
        // Records added during the write wait for the next write.
        for (RJournalRecord *r = first; rc == 0 && r;) {
            if (Cancelled(progress, log, true)) {
                rc = R_CANCELLED;
                break;
            }
            const Rint64 at = stream.Pos();
            // Each record's start offset is kept, so a short write can be cut back to the records
            // that surely reached the file.
            written.emplace_back(r, at);
            const int w = WriteRecoveryRecord(r, log, stream, progress, true);
            // A failed record is undone: the stream returns to its start, its offset is cleared so
            // no later resume can match it, and it is removed from written.
            if (w < 0) {
                stream.Seek(at);
                r->recoveryOffset = 0;
                written.pop_back();
                rc = w;
                break;
            }
            r->recoveryOffset = at;
            // When the hook returns false, the file is closed as it stands, with no end mark, no
            // truncation and no change to the totals.
            if (m_recordHook && !m_recordHook()) {
                crashed = true;
                break;
            }
            if (r == newest)
                break;
            r = r->newer.load(std::memory_order_acquire);
        }
        if (crashed) {
            stream.Close();
            progress->End();
            return R_CANCELLED;
        }
        // A cancelled write still gets its end mark, so the records written so far form a complete
        // file. If the mark cannot be written, the stream goes back to where the mark would have
        // started.
        if (rc == 0 || rc == R_CANCELLED) {
            const Rint64 at = stream.Pos();
            if (!stream.Write(kEndTag, 4) || !stream.Flush()) {
                stream.Seek(at);
                rc = R_SHORT_WRITE;
            }
        }
        if (rc == R_SHORT_WRITE) {
            // Keep the records that surely reached the file; the first that
            // may not have is where the file ends.
            const Rint64 durable = stream.DurableEnd();
            Rint64 cut = stream.Pos();
            // For example, take records at 100, 180 and 300, a position of 420 and a durable end
            // of 250. The first record ends at 180 and stays; the second ends at 300, so the file
            // is cut at 180 and the last two records lose their offsets.
            for (size_t i = 0; i < written.size(); ++i) {
                const Rint64 end = i + 1 < written.size() ? written[i + 1].second : cut;
                if (end > durable) {
                    cut = written[i].second;
                    for (size_t k = i; k < written.size(); ++k)
                        written[k].first->recoveryOffset = 0;
                    break;
                }
            }
            // A file cut this way has no end mark, so replay applies its records and then reports
            // the file as cut short.
            stream.Seek(cut);
        }
    }
    const Rint64 end = stream.Pos();
    stream.Truncate(end);
    stream.Close();
    progress->End();

    RListGuard lock(m_listLock);
    // The totals take the final size even after a cancelled or failed write.
    MoveInTotals(entry, end, type);
    entry->headerValid = 1;
    return rc;
}

// ---------------------------------------------------------------- reading

RRecoveryEntry *RRecoveryManager::ReadRecoveryHeader(const QString &path)
{
    // Makes an entry for a file found in the recovery folder. It returns null only when the file
    // cannot be opened, or when it has the file tag with a newer version. Any other file still
    // becomes an entry with headerValid 0, and its size is counted in the totals.
    RRecoveryStream stream;
    if (!stream.OpenExisting(path, false))
        return nullptr;
    char tag[4] = {0, 0, 0, 0};
    int32_t version = 0;
    const bool haveTag = stream.Read(tag, 4) && stream.Get(version);
    const bool ours = haveTag && std::memcmp(tag, kFileTag, 4) == 0;
    if (ours && version > kVersion)
        return nullptr; // written by a newer version
    auto *entry = new RRecoveryEntry;
    entry->owner = this;
    if (ours && version == kVersion) {
        int32_t count = 0;
        Rint64 modified = 0, disk = 0, written = 0, edits = 0;
        uint8_t type = 0;
        // The name length is checked against the bytes left before the string is sized: 1000 units
        // need 2000 bytes left.
        bool ok = stream.Get(count) && count >= 0 && Rint64(count) * 2 <= stream.BytesLeft();
        QString name;
        if (ok && count > 0) {
            name.resize(count);
            ok = stream.Read(name.data(), size_t(count) * 2);
        }
        ok = ok && stream.Get(modified) && stream.Get(disk) && stream.Get(written) &&
             stream.Get(edits) && stream.Get(type);
        if (ok) {
            entry->headerValid = 1;
            entry->name = name;
            entry->modifiedTime = uint64_t(modified);
            entry->diskSize = uint64_t(disk);
            entry->writeTime = written;
            entry->editCount = edits;
            // Any type other than 1 or 2 is read as 0.
            entry->type = type == 1 || type == 2 ? type : 0;
        }
    }
    const Rint64 size = stream.Size();
    entry->recoveryPath = path;
    RListGuard lock(m_listLock);
    MoveInTotals(entry, size, entry->type);
    return entry;
}

// Reads the records of one file onto a document.
class RRecoveryReplay
{
public:
    // The kChunk buffer is shared by short records and by ApplyLong.
    RRecoveryReplay(RRecoveryManager *manager, RFile *doc, RRecoveryStream &stream,
                    RProgress *progress)
        : m_manager(manager), m_doc(doc), m_stream(stream), m_progress(progress),
          m_buffer(size_t(kChunk))
    {}

    // 0 (end set at the end mark), -101 damaged or cut short, -88 refused,
    // -90 cancelled.
    int ReadRecord(bool &end);

private:
    int Apply(int action, uint8_t kind, Rint64 address, Rint64 length, int fillByte,
              const uint8_t *data);
    int ApplyLong(int action, Rint64 address, Rint64 length);
    int Refused();

    RRecoveryManager *m_manager;
    RFile *m_doc;
    RRecoveryStream &m_stream;
    RProgress *m_progress;
    std::vector<uint8_t> m_buffer;
    // The first replayed record whose state is not 255 marks the document unmodified, and every
    // later one marks it modified.
    bool m_modifiedSeen = false;
};

int RRecoveryReplay::Refused()
{
    // Returning R_READ_ONLY ends the replay, and the changes applied so far are kept.
    ShowWarning(QStringLiteral("Could not apply the recovered changes to '%1': the file refused "
                               "an edit. The changes applied so far are kept and the recovery "
                               "file was not removed.")
                    .arg(ExtractFileName(m_doc->Name())));
    return R_READ_ONLY;
}

// On a document of fixed size, an overwrite goes in place, piece by piece: 40000 bytes give pieces
// of 16384, 16384 and 7232, the last one UndoSingle. Otherwise all data is first gathered in a
// temporary document, so a file cut short leaves the document unchanged. The data then goes in as
// one insert, after a compound delete for an overwrite.
int RRecoveryReplay::ApplyLong(int action, Rint64 address, Rint64 length)
{
    if (action == 3 && !m_doc->CanModifySize(true, -1)) {
        // A document of fixed size takes the bytes in place, chunk by chunk,
        // as one undo step.
        for (Rint64 done = 0; done < length;) {
            const Rint64 n = std::min(kChunk, length - done);
            if (!m_stream.Read(m_buffer.data(), size_t(n)))
                return R_SHORT_READ;
            const int mode = done + n == length ? RFile::UndoSingle : RFile::UndoCompound;
            if (m_doc->OverwriteBytes(address + done, n, m_buffer.data(), -1, mode) != n)
                return Refused();
            done += n;
            m_progress->Update(n);
            if (m_progress->IsCancelled())
                return R_CANCELLED;
        }
        return 0;
    }
    std::unique_ptr<RFile> temp(NewFileObject(RFile::KindTemporary, 0));
    if (!temp)
        return R_FAIL;
    for (Rint64 done = 0; done < length;) {
        const Rint64 n = std::min(kChunk, length - done);
        if (!m_stream.Read(m_buffer.data(), size_t(n)))
            return R_SHORT_READ;
        if (temp->InsertBytes(done, n, m_buffer.data(), -1, RFile::UndoNone, true) != n)
            return R_FAIL;
        done += n;
        m_progress->Update(n);
        if (m_progress->IsCancelled())
            return R_CANCELLED;
    }
    if (action == 3 && m_doc->DeleteBytes(address, length, RFile::UndoCompound, true) != length)
        return Refused();
    if (m_doc->InsertFile(address, length, temp.get(), RFile::UndoSingle, true) != length)
        return Refused();
    return 0;
}

// Action 1 inserts, 2 deletes and anything else overwrites. A fillByte of -1 means data holds the
// bytes, and any count other than length is a refusal.
int RRecoveryReplay::Apply(int action, uint8_t kind, Rint64 address, Rint64 length, int fillByte,
                           const uint8_t *data)
{
    Rint64 done = -1;
    switch (action) {
    case 1:
        done = m_doc->InsertBytes(address, length, data, fillByte, RFile::UndoSingle, true);
        break;
    case 2:
        done = m_doc->DeleteBytes(address, length, RFile::UndoSingle, true);
        break;
    default:
        done = m_doc->OverwriteBytes(address, length, data, fillByte, RFile::UndoSingle);
        break;
    }
    (void)kind;
    return done == length ? 0 : Refused();
}

int RRecoveryReplay::ReadRecord(bool &end)
{
    // start becomes the recoveryOffset of the journal record that this edit creates.
    const Rint64 start = m_stream.Pos();
    char tag[4];
    if (!m_stream.Read(tag, 4))
        return R_SHORT_READ;
    if (std::memcmp(tag, kEndTag, 4) == 0) {
        end = true;
        return 0;
    }
    if (std::memcmp(tag, kRecordTag, 4) != 0)
        return R_SHORT_READ;
    uint8_t kind = 0, state = 0, fill = 0;
    Rint64 address = 0, length = 0;
    if (!m_stream.Get(kind) || !m_stream.Get(state) || !m_stream.Get(fill) ||
        !m_stream.Get(address) || !m_stream.Get(length))
        return R_SHORT_READ;
    // The header counts as 15 bytes of progress, the same amount kRecordEstimate adds while
    // writing.
    m_progress->Update(15);
    const int action = ForwardAction(kind);
    // Every value is checked against the document and the bytes left before
    // anything is allocated or changed.
    const Rint64 size = m_doc->Size();
    // These cases count as damage rather than refusal. An insert may start exactly at the end, as
    // an append.
    if (action == 0 || fill > 1 || length <= 0 || address < 0 || address > size)
        return R_SHORT_READ;
    // Deletes and overwrites must stay inside the document: with size 100, 20 bytes at address 90
    // are rejected, while 10 bytes are accepted.
    if (action != 1 && length > size - address)
        return R_SHORT_READ;
    // A size change that the document does not allow is a refusal rather than damage.
    if (action != 3 && !m_doc->CanModifySize(action == 1, -1))
        return Refused();

    int rc = 0;
    if (action == 2) {
        rc = Apply(action, kind, address, length, -1, nullptr);
    } else if (fill || length == 1) {
        uint8_t byte = 0;
        if (!m_stream.Get(byte))
            return R_SHORT_READ;
        m_progress->Update(1);
        rc = fill ? Apply(action, kind, address, length, byte, nullptr)
                  : Apply(action, kind, address, 1, -1, &byte);
    } else if (length > m_stream.BytesLeft()) {
        return R_SHORT_READ;
    } else if (length < kChunk) {
        if (!m_stream.Read(m_buffer.data(), size_t(length)))
            return R_SHORT_READ;
        m_progress->Update(length);
        rc = Apply(action, kind, address, length, -1, m_buffer.data());
    } else {
        rc = ApplyLong(action, address, length);
    }
    if (rc != 0)
        return rc;
    if (m_progress->IsCancelled())
        return R_CANCELLED;

    // The new undo operation takes the stored details: the document counts
    // as unmodified before the first replayed step.
    RUndoLog *log = m_doc->UndoLog();
    const RUndoRecord *op = log ? log->UndoList() : nullptr;
    if (op) {
        // State 255 passes through unchanged. Otherwise the first counted record gets 0 and every
        // later one gets 1.
        const int newState = state == 255 ? 255 : (m_modifiedSeen ? 1 : 0);
        if (state != 255)
            m_modifiedSeen = true;
        RJournalRecord *j = log->GetNewestJournalRecord();
        // Both tests read the operation's kind before SetOperationKind changes it. The journal
        // record is updated only when it was made for this operation.
        const bool sameAction = ForwardAction(op->kind) == action;
        const bool journalTracks = j && j->kind == op->kind;
        if (sameAction)
            log->SetOperationKind(kind);
        log->SetModifiedState(newState);
        if (sameAction && journalTracks) {
            j->kind = kind;
            j->state = uint8_t(newState);
            // The record is in the file already: the next write continues it.
            j->recoveryOffset = start;
        }
    }
    return 0;
}

// Replays a document's recovery file onto it. It returns 0 when there is nothing to load, rc when
// rc is negative, and 1 otherwise.
int RRecoveryManager::LoadRecovery(RFile *document, bool force)
{
    RRecoveryEntry *entry = document ? GetEntryForFile(document, false) : nullptr;
    if (!entry)
        return 0;
    QString path;
    {
        RListGuard lock(m_listLock);
        if (!entry->headerValid)
            return 0;
        path = entry->recoveryPath;
    }
    if (path.isEmpty())
        return 0; // its file was deleted: nothing to replay
    if (!document->UndoLog())
        return R_FAIL;
    m_writer->RemoveFile(document);
    RRecoveryStream stream;
    if (!stream.OpenExisting(path, false))
        return R_OPEN_FAILED;
    const QString shortName = ExtractFileName(document->Name());
    ShowStatusMessage(
        QStringLiteral("Reading changes for '%1'... (press Esc to cancel)").arg(shortName));
    RProgress *progress = RProgress::Begin(stream.Size());

    char tag[4];
    int32_t version = 0, count = 0;
    int rc = 0;
    // The header is read again and the entry is refreshed from it, with the same name length check
    // as in ReadRecoveryHeader.
    if (!stream.Read(tag, 4) || std::memcmp(tag, kFileTag, 4) != 0 || !stream.Get(version) ||
        version != kVersion) {
        progress->End();
        ClearStatusMessage();
        return R_SHORT_READ;
    }
    QString name;
    Rint64 modified = 0, disk = 0, written = 0, edits = 0;
    uint8_t type = 0;
    bool ok = stream.Get(count) && count >= 0 && Rint64(count) * 2 <= stream.BytesLeft();
    if (ok && count > 0) {
        name.resize(count);
        ok = stream.Read(name.data(), size_t(count) * 2);
    }
    ok = ok && stream.Get(modified) && stream.Get(disk) && stream.Get(written) &&
         stream.Get(edits) && stream.Get(type);
    if (!ok) {
        progress->End();
        ClearStatusMessage();
        return R_SHORT_READ;
    }
    {
        RListGuard lock(m_listLock);
        entry->headerValid = 1;
        entry->name = name;
        entry->modifiedTime = uint64_t(modified);
        entry->diskSize = uint64_t(disk);
        entry->writeTime = written;
        entry->editCount = edits;
        entry->type = type == 1 || type == 2 ? type : 0;
    }
    const bool unchangedOnDisk = uint64_t(document->GetModifiedTimeMs()) == uint64_t(modified) &&
                                 uint64_t(document->OnDiskSize()) == uint64_t(disk);
    // Without force, a file of type 2, or one whose document's file changed time or size on disk,
    // is not replayed.
    if (!force && (type == 2 || !unchangedOnDisk)) {
        rc = NotEnoughDiskSpace;
    } else {
        // Auto recovery is off during the replay and gets its old value back whatever the outcome.
        const int wasAuto = document->AutoRecovery();
        document->SetAutoRecovery(0);
        RRecoveryReplay replay(this, document, stream, progress);
        // Records are applied as they are read, so on damage everything before it stays applied.
        for (bool end = false; rc == 0 && !end;)
            rc = replay.ReadRecord(end);
        document->SetAutoRecovery(wasAuto);
    }
    stream.Close();
    progress->End();
    ClearStatusMessage();
    if (rc == R_SHORT_READ)
        ShowWarning(QStringLiteral("The recovery file of '%1' is damaged or cut short. The changes "
                                   "before the damaged part were applied.")
                        .arg(shortName));
    // loadedFromRecovery is set only when every record up to the end mark was applied.
    if (rc == 0) {
        RListGuard lock(m_listLock);
        entry->loadedFromRecovery = true;
    }
    // The state is set whatever the outcome: 3 for a type 1 file, 2 for any other.
    SetEntryState(entry, type == 1 ? 3 : 2);
    return rc < 0 ? rc : 1;
}
