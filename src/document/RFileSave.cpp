// Creating, reloading and writing documents, and making documents independent
// of a file that is about to change.
#include "base/files/RFileUtils.h"
#include "base/files/RParkingFiles.h"
#include "document/RChangedRanges.h"
#include "document/RDocumentProgress.h"
#include "document/RFile.h"
#include "document/RFileUnix.h"
#include "document/RSwapExtents.h"
#include "document/RSwapFile.h"
#include "document/RUndoLog.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace {
// Temporary files of in-place saves that failed while blocks still referred
// to them; kept until no block does.
std::mutex g_keptTempsMutex;
std::vector<RFile *> g_keptTemps;
} // namespace

int RFile::New(const QString &name, bool create)
{
    RFileLocker lock(this);
    if (m_size > 0)
        ClearBlocks();
    m_name = name;
    m_modified = false;
    m_readOnly = false;
    m_writableOnDisk = true;
    m_untitled = true;
    m_size = 0;
    m_onDiskSize = 0;
    SetUuid(QUuid::createUuid());
    if (create) {
        int r = OpenHandle(true, true);
        UpdateStat(false);
        return r;
    }
    return 0;
}

// Every block reads the file's own bytes at their place.
static bool RFileBlocksInPlace(RFile *doc)
{
    RDataBlock *h = doc->HeadBlock();
    RDataBlock *b = h;
    Rint64 start = 0;
    do {
        if (b->size > 0 &&
            (b->sourceId != doc->FileId() || b->sourceOffset != doc->MapToDiskOffset(start)))
            return false;
        start += b->size;
        b = b->next;
    } while (b != h);
    return start == doc->Size();
}

int RFile::Reload(bool clearHistory, bool justSaved)
{
    // Kept history must not read its bytes from whatever file the name now
    // leads to; what cannot be read any more cannot be undone exactly.
    if (!clearHistory && m_undoLog && !m_undoLog->ReadFileRefs())
        clearHistory = true;
    if (clearHistory) {
        if (m_undoLog)
            m_undoLog->Clear();
        RChangedRanges::Clear(m_changed);
    }
    const bool savedInPlace = m_savedInPlace;
    m_savedInPlace = false;
    if (savedInPlace) {
        // The save has just reopened the file by its name and written every
        // block to its place: one block over the handle it holds is what
        // reopening would give. Only checked facts skip the reopen; straight
        // after the save, the handle's name was checked by opening it.
        RFileLocker lock(this);
        if (RFileBlocksInPlace(this) && HandleMatchesName(justSaved)) {
            const Rint64 size = m_size;
            ClearBlocks();
            m_size = size;
            return RFile::Open(m_name, m_readOnly);
        }
    }
    ClearBlocks();
    CloseHandle();
    return Open(m_name, m_readOnly);
}

int RFile::RenameOnDisk(const QString &newName)
{
    if (m_deviceType != DeviceFile)
        return R_NEEDS_DISK_FILE;
    CloseHandle();
    bool ok = RenameFile(m_name, newName);
    if (ok)
        m_name = newName;
    OpenHandle(false, false);
    return ok ? 0 : R_FAIL;
}

static int RFileCommitTarget(RFile *target)
{
    if (auto *unix = dynamic_cast<RFileUnix *>(target))
        return unix->CommitCreate();
    return 0;
}

int RFile::CopyDiskFileTo(const QString &path, RProgress *progress)
{
    if (m_deviceType != DeviceFile)
        return R_NOT_DISK_FILE;
    RFile *target = NewFileObject(KindSaveTarget, 0);
    if (target->New(path, true) != 0 || !target->IsOpen()) {
        delete target;
        return R_OPEN_WRITE_FAILED;
    }
    RDataBlock block;
    block.start = 0;
    block.size = m_onDiskSize;
    block.sourceId = m_fileId;
    block.sourceOffset = 0;
    int r = RDataBlock::WriteOut(&block, 0, target, progress);
    RDataBlock::Release(&block);
    if (r == 0)
        r = target->Truncate(-1);
    if (r == 0)
        r = RFileCommitTarget(target);
    delete target; // removes the new file unless it was committed
    return r;
}

bool RFile::CheckSourcesReadable()
{
    // A file that shrank on disk since it was opened cannot deliver the bytes
    // its blocks describe; zero bytes must never be written in their place.
    RDataBlock *h = m_blocks.Head();
    RDataBlock *b = h;
    do {
        if (!b->memory && b->sourceId >= 0 && b->size > 0) {
            RFile *src = FromId(b->sourceId);
            if (!src)
                return false;
            Rint64 disk = src->GetDiskSize();
            if (disk >= 0 && disk < b->sourceOffset + b->size)
                return false;
        }
        b = b->next;
    } while (b != h);
    return true;
}

int RFile::SaveAs(const QString &path, RProgress *progress)
{
    RFileLocker lock(this);
    if (!CheckSourcesReadable()) {
        ReportReadError();
        return R_SHORT_READ;
    }
    RFile *target = NewFileObject(KindSaveTarget, GetDeviceTypeFromName(path));
    if (!target)
        return R_NOT_DISK_FILE;
    if (target->New(path, true) != 0 || !target->IsOpen()) {
        delete target;
        return R_OPEN_WRITE_FAILED;
    }
    RDataBlock *h = m_blocks.Head();
    RDataBlock *b = h;
    Rint64 start = 0;
    do {
        int r = RDataBlock::WriteOut(b, start, target, progress);
        if (r != 0) {
            delete target;
            return RDocumentProgress::IsCancelled(progress) ? R_CANCELLED : r;
        }
        start += b->size;
        b = b->next;
    } while (b != h);
    int r = target->Truncate(-1);
    if (r == 0)
        r = RFileCommitTarget(target);
    delete target;
    return r;
}

static bool RFileHasToMove(const RFile *f, const RDataBlock *b, Rint64 start)
{
    return !b->memory && b->sourceId == f->FileId() && b->sourceOffset != f->MapToDiskOffset(start);
}

Rint64 RFile::GetMovedDiskBytes()
{
    RFileLocker lock(this);
    Rint64 sum = 0, start = 0;
    RDataBlock *h = m_blocks.Head();
    RDataBlock *b = h;
    do {
        if (RFileHasToMove(this, b, start))
            sum += b->size;
        start += b->size;
        b = b->next;
    } while (b != h);
    return sum;
}

static void RFileReleaseUnusedTemps()
{
    // The documents are locked without the list's mutex held: a save pushes
    // to the list while it holds its document's mutex.
    std::vector<RFile *> kept;
    {
        std::lock_guard<std::mutex> g(g_keptTempsMutex);
        kept = g_keptTemps;
    }
    for (RFile *temp : kept) {
        bool used = false;
        for (RFile *f : RFile::LiveFiles()) {
            if (f == temp)
                continue;
            RFileLocker lock(f);
            RDataBlock *h = f->HeadBlock();
            RDataBlock *b = h;
            do {
                if (b->sourceId == temp->FileId())
                    used = true;
                b = b->next;
            } while (!used && b != h);
            if (used)
                break;
        }
        if (used)
            continue;
        {
            std::lock_guard<std::mutex> g(g_keptTempsMutex);
            g_keptTemps.erase(std::remove(g_keptTemps.begin(), g_keptTemps.end(), temp),
                              g_keptTemps.end());
        }
        QString name = temp->Name();
        delete temp;
        DeleteFile(name);
        RParkingFiles::Unregister(name);
    }
}

int RFile::SaveInPlace(const QString &tempPath, RProgress *progress)
{
    RFileLocker lock(this);
    m_savedInPlace = false;
    DropReadWindow();
    // Undo records that still refer to the file take their bytes before
    // the write changes them.
    if (!CheckSourcesReadable() || (m_undoLog && !m_undoLog->ReadFileRefs())) {
        ReportReadError();
        return R_SHORT_READ;
    }
    // Replaced on disk (sed -i, an editor that writes a new file): the blocks
    // still read the old file through the open handle, and writing them in
    // place would mix two files. The whole document goes to a new file put
    // under the name instead; the reload that follows opens that file.
    if (IsReplacedOnDisk())
        return SaveAs(m_name, progress);
    if (ReopenForWrite() != 0)
        return R_OPEN_WRITE_FAILED;
    int volumeLock = 0;
    if (m_deviceType == DeviceLogicalDrive || m_deviceType == DevicePhysicalDrive) {
        volumeLock = LockVolume();
        if (volumeLock < 0) {
            ReopenReadOnly();
            return volumeLock;
        }
    }
    int result = 0;
    RFile *temp = nullptr;
    RDataBlock *h = m_blocks.Head();
    if (!tempPath.isEmpty()) {
        // Recorded before it exists, so that a kill at any later point
        // leaves an entry the next start's clean-up follows.
        RParkingFiles::Register(tempPath);
        RParkingFiles::Step("registered");
        temp = NewFileObject(KindSaveTarget, 0);
        static_cast<RFileUnix *>(temp)->SetCreateMode(RFileUnix::CreateExclusive);
        if (temp->New(tempPath, true) != 0 || !temp->IsOpen()) {
            delete temp;
            RParkingFiles::Unregister(tempPath);
            ReopenReadOnly();
            return R_TEMP_CREATE_FAILED;
        }
        RParkingFiles::Step("created");
        // Held while the file is open: the next start's clean-up leaves it.
        RParkingFiles::Lock(static_cast<RFileUnix *>(temp)->Handle());
        // Moving phase: park every block whose bytes the writing phase could
        // overwrite before reading them.
        RDataBlock *b = h;
        do {
            b->savedOffset = -1;
            b = b->next;
        } while (b != h);
        Rint64 w = 0;
        b = h;
        do {
            if (RFileHasToMove(this, b, w)) {
                b->savedOffset = b->sourceOffset;
                int r = RDataBlock::WriteOut(b, w, temp, progress);
                if (r >= 0) {
                    b->sourceId = temp->FileId();
                    b->sourceOffset = w;
                } else {
                    result = r;
                }
            }
            w += b->size;
            b = b->next;
            if (result == 0 && RDocumentProgress::IsCancelled(progress))
                result = R_CANCELLED;
        } while (result == 0 && b != h);
        if (result != 0) {
            b = h;
            do {
                if (b->savedOffset >= 0) {
                    b->sourceOffset = b->savedOffset;
                    b->sourceId = m_fileId;
                    b->savedOffset = -1;
                }
                b = b->next;
            } while (b != h);
        }
    } else if (RDocumentProgress::IsCancelled(progress)) {
        result = R_CANCELLED;
    } else if (GetMovedDiskBytes() > 0) {
        // Without a place to park them, moved bytes would be overwritten
        // before they are read.
        result = R_TEMP_CREATE_FAILED;
    }
    bool tempInUse = false;
    if (result == 0) {
        // Writing phase: cannot be cancelled, so the file is never left half
        // rewritten by a cancel.
        RDocumentProgress::SetCancelAllowed(progress, false);
        RDataBlock *b = h;
        Rint64 start = 0;
        do {
            Rint64 disk = MapToDiskOffset(start);
            if (b->sourceId == m_fileId && b->sourceOffset == disk) {
                RDocumentProgress::Update(progress, b->size);
            } else {
                int r = RDataBlock::WriteOut(b, disk, this, nullptr);
                if (r != 0) {
                    result = r;
                    break;
                }
                RDocumentProgress::Update(progress, b->size);
                b->sourceId = m_fileId;
                b->sourceOffset = disk;
                b->fillByte = -1;
            }
            start += b->size;
            b = b->next;
        } while (b != h);
        RDocumentProgress::SetCancelAllowed(progress, true);
        if (result != 0 && temp) {
            b = h;
            do {
                if (b->sourceId == temp->FileId())
                    tempInUse = true;
                b = b->next;
            } while (!tempInUse && b != h);
        }
    }
    if (temp) {
        if (tempInUse) {
            // Blocks still read the parked bytes: keep the file until they no
            // longer do (a later save or reload).
            std::lock_guard<std::mutex> g(g_keptTempsMutex);
            g_keptTemps.push_back(temp);
        } else {
            delete temp;
            DeleteFile(tempPath);
            RParkingFiles::Unregister(tempPath);
        }
    }
    if (volumeLock == 1)
        UnlockVolume();
    if (result != 0) {
        ReopenReadOnly();
        return RDocumentProgress::IsCancelled(progress) && result == R_CANCELLED ? R_CANCELLED
                                                                                 : result;
    }
    result = Truncate(m_size);
    if (result == 0)
        result = Sync();
    UpdateStat(true);
    ReopenReadOnly();
    UpdateStat(false);
    if (result == 0) {
        m_onDiskSize = m_size;
        // Whoever saved, the file now holds this state and no other.
        if (m_undoLog)
            m_undoLog->MarkSaved();
    }
    DropReadWindow();
    m_savedInPlace = result == 0;
    lock.Unlock();
    RFileReleaseUnusedTemps();
    return result;
}

Rint64 RFile::GetBytesFrom(RFile *doc, int32_t fileId)
{
    if (doc->IsClosing())
        return 0;
    RFileLocker lock(doc);
    Rint64 sum = doc->m_undoLog ? doc->m_undoLog->BytesFromFile(fileId) : 0;
    if (fileId != doc->m_fileId) {
        RDataBlock *h = doc->m_blocks.Head();
        RDataBlock *b = h;
        do {
            if (b->sourceId == fileId)
                sum += b->size;
            b = b->next;
        } while (b != h);
    }
    return sum;
}

Rint64 RFile::GetReferencedBytes()
{
    Rint64 sum = 0;
    ForEachFile([&](RFile *f) {
        if (f->Kind() != KindUndoStore)
            sum += GetBytesFrom(f, m_fileId);
    });
    return sum;
}

bool RFile::IsReferencedByOtherFiles()
{
    bool found = false;
    ForEachFile([&](RFile *f) {
        if (found || f == this || f->IsClosing())
            return;
        RFileLocker lock(f);
        RDataBlock *h = f->m_blocks.Head();
        RDataBlock *b = h;
        do {
            if (!b->memory && b->sourceId == m_fileId)
                found = true;
            b = b->next;
        } while (!found && b != h);
    });
    return found;
}

int RFile::DetachBlocksFrom(RFile *doc, int32_t fileId, RProgress *progress)
{
    if (doc->IsClosing())
        return 0;
    RFileLocker lock(doc);
    if (doc->m_undoLog && doc->m_undoLog->DetachFile(fileId) < 0)
        return R_FAIL;
    if (fileId == doc->m_fileId)
        return 1;
    RSwapFile *manager = RSwapFile::Get();
    RDataBlock *b = doc->m_blocks.Head();
    Rint64 start = 0;
    bool first = true;
    while (first || b != doc->m_blocks.Head()) {
        first = false;
        if (b->sourceId != fileId) {
            start += b->size;
            b = b->next;
            continue;
        }
        if (manager->MemoryLimit() >= b->size + manager->BytesInMemory()) {
            int r = 0;
            RDataBlock *piece = doc->LoadPiece(b, start, &r);
            if (r != 0 || !piece->memory)
                return R_FAIL;
            piece->sourceId = -1;
            piece->sourceOffset = -1;
            piece->fillByte = -1;
            if (progress) {
                if (RDocumentProgress::PollCancel(progress))
                    return R_FAIL;
                RDocumentProgress::Update(progress, piece->size);
            }
            // The rest of a cut block comes next in the list.
            start = piece->Start() + piece->size;
            b = piece->next;
        } else {
            if (manager->WriteBlock(b, progress) < 0)
                return R_FAIL;
            if (RDocumentProgress::IsCancelled(progress))
                return R_FAIL;
            start += b->size;
            b = b->next;
        }
    }
    return 1;
}

int RFile::DetachReferencingFiles(bool withProgress)
{
    RProgress *progress = nullptr;
    if (withProgress) {
        Rint64 total = 0;
        ForEachFile([&](RFile *f) {
            if (f->Kind() != KindUndoStore)
                total += GetBytesFrom(f, m_fileId);
        });
        progress = RDocumentProgress::Begin(total);
    }
    int result = 0;
    for (RFile *f : LiveFiles()) {
        if (f->Kind() == KindUndoStore)
            continue;
        if (DetachBlocksFrom(f, m_fileId, progress) == R_FAIL) {
            result = R_FAIL;
            break;
        }
    }
    RDocumentProgress::End(progress);
    if (result == 0)
        RSwapFile::Get()->RebuildExtents();
    return result;
}

void RFile::CollectSwapExtents(RRangeList *extents)
{
    RFileLocker lock(this);
    RDataBlock *h = m_blocks.Head();
    RDataBlock *b = h;
    do {
        if (b->sourceId == 0)
            RSwapExtents::Add(extents, b->sourceOffset, b->size);
        b = b->next;
    } while (b != h);
}
