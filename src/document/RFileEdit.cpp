// Reading and editing a document: ReadBytes and the four editing operations.
#include "base/threads/RMessages.h"
#include "document/RChangedRanges.h"
#include "document/RDocumentView.h"
#include "document/RFile.h"
#include "document/RMovingRanges.h"
#include "document/RStreamingReads.h"
#include "document/RSwapFile.h"
#include "document/RUndoLog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Looks up the block holding position and stores it in m_cached. A position at or past the end is
// looked up as m_size, so an append point finds the block that ends there. The start of the block
// is written to startOut when that is given.
RDataBlock *RFile::FindBlock(Rint64 position, Rint64 *startOut)
{
    const Rint64 size = m_size;
    RDataBlock *b = m_blocks.Find(position >= size ? size : position, startOut);
    m_cached = b;
    return b;
}

RDataBlock *RFile::LoadPiece(RDataBlock *b, Rint64 p)
{
    // Same as the full overload with no result code; the start is not known beforehand and is not
    // reported.
    return LoadPiece(b, p, nullptr);
}

// Makes the piece of b that holds p resident and returns it. A resident block is only touched. A
// block larger than R_PIECE_SIZE is split first, so only the aligned piece around p is read.
// Unedited bytes that the caller already holds are copied from m_knownBytes instead of being read
// again; anything else goes through RDataBlock::Load. *result gets 0 or Load's code; *pieceStart
// gets the document start of the returned piece.
RDataBlock *RFile::LoadPiece(RDataBlock *b, Rint64 p, int *result, Rint64 knownStart,
                             Rint64 *pieceStart)
{
    if (result)
        *result = 0;
    if (b->memory) {
        RSwapFile::Get()->Touch(b);
        if (pieceStart)
            *pieceStart = knownStart >= 0 ? knownStart : b->Start();
        return b;
    }
    // Start() is looked up only when a split needs it or the caller asked for the piece start;
    // otherwise 0 stands in, and the known-bytes check below calls Start() itself.
    Rint64 bStart =
        knownStart >= 0 ? knownStart : (b->size > R_PIECE_SIZE || pieceStart ? b->Start() : 0);
    if (b->size > R_PIECE_SIZE) {
        // Aligned piece offset inside b. With R_PIECE_SIZE 16384, a block of 45000 bytes at 0 and
        // p 40000 give a = 32768 and len = 45000 - 32768 = 12232, so the last piece is the short
        // one.
        Rint64 a = (p - bStart) / R_PIECE_SIZE * R_PIECE_SIZE;
        Rint64 len = a + R_PIECE_SIZE > b->size ? b->size - a : R_PIECE_SIZE;
        RDataBlock::Split(b, bStart + a, len, bStart);
        bStart += a;
    }
    if (pieceStart)
        *pieceStart = bStart;
    if (m_knownBytes && b->sourceId == m_fileId && b->size > 0) {
        // Unedited since the caller read it: copy, no second read.
        const Rint64 s =
            b->size > R_PIECE_SIZE || pieceStart || knownStart >= 0 ? bStart : b->Start();
        // The whole piece must lie inside the known range; a piece that only partly overlaps it is
        // read normally.
        if (s >= m_knownStart && s + b->size <= m_knownStart + m_knownLength) {
            b->memory = RDataBlock::AllocMemory(b->size);
            std::memcpy(b->memory, m_knownBytes + (s - m_knownStart), size_t(b->size));
            RSwapFile::Get()->Touch(b);
            return b;
        }
    }
    // Not resident and not covered by known bytes: read it from its source, passing the error code
    // back to the caller.
    int r = RDataBlock::Load(b);
    if (result)
        *result = r;
    return b;
}

// Only the pointer is kept, not a copy, so the bytes must stay valid until this is called again. A
// null buffer or a length of zero or less clears the known range.
void RFile::SetKnownBytes(Rint64 start, const uint8_t *bytes, Rint64 length)
{
    RFileLocker locker(this);
    m_knownBytes = bytes && length > 0 ? bytes : nullptr;
    m_knownStart = start;
    m_knownLength = m_knownBytes ? length : 0;
}

// The piece of b (at most 16 KiB, aligned as LoadPiece cuts it) that holds
// p, split off but not read: for callers that overwrite all of it.
static RDataBlock *RFileCutPiece(RDataBlock *b, Rint64 p, Rint64 *pieceStart)
{
    // Uses the same alignment as LoadPiece, so a piece cut here matches the piece LoadPiece would
    // have read.
    Rint64 bStart = b->Start();
    if (b->size > R_PIECE_SIZE) {
        Rint64 a = (p - bStart) / R_PIECE_SIZE * R_PIECE_SIZE;
        Rint64 len = a + R_PIECE_SIZE > b->size ? b->size - a : R_PIECE_SIZE;
        RDataBlock::Split(b, bStart + a, len);
        bStart += a;
    }
    *pieceStart = bStart;
    return b;
}

namespace {
// Nesting depth of RStreamingReads scopes on this thread.
thread_local int t_streamingReads = 0;
// Counts outermost streaming scopes on this thread; nested scopes share the number of the scope
// around them.
thread_local unsigned t_streamingScan = 0;
} // namespace

RStreamingReads::RStreamingReads()
{
    // Only the outermost scope starts a new scan number.
    if (t_streamingReads++ == 0)
        ++t_streamingScan;
}

unsigned RStreamingReads::Scan()
{
    return t_streamingScan;
}

RStreamingReads::~RStreamingReads()
{
    --t_streamingReads;
}

bool RStreamingReads::Active()
{
    return t_streamingReads > 0;
}

// Copies up to count bytes from position into dest and returns how many were copied. It returns 0
// if any part failed, even though dest then holds every byte that could be read and zeros
// elsewhere. With makeResident, each piece touched is loaded and stays in memory. Without it,
// source bytes are read straight into dest, and small reads from this document's own file go
// through the read window.
Rint64 RFile::ReadBytes(Rint64 position, Rint64 count, void *dest, bool makeResident, bool lock)
{
    // Blocks already in memory are still copied from there.
    if (t_streamingReads > 0)
        makeResident = false;
    RFileLocker locker(this, lock);
    if (position < 0)
        position = 0;
    if (count <= 0 || position >= m_size)
        return 0;
    // Clamped to the end of the document: position 90, count 50 and size 100 give n = 10.
    Rint64 n = std::min(count, m_size - position);
    auto *out = static_cast<uint8_t *>(dest);
    bool failed = false;
    Rint64 bStart = 0;
    RDataBlock *b = FindBlock(position, &bStart);
    Rint64 p = position;
    Rint64 done = 0;
    while (done < n) {
        if (makeResident) {
            int r = 0;
            Rint64 qStart = 0;
            RDataBlock *q = LoadPiece(b, p, &r, bStart, &qStart);
            // q may be a piece split off b, so the amount left is measured from q's start, not
            // from bStart.
            Rint64 take = std::min(n - done, qStart + q->size - p);
            if (r == 0 && q->memory) {
                std::memcpy(out + done, q->memory + (p - qStart), size_t(take));
            } else {
                std::memset(out + done, 0, size_t(take));
                // A source that records what it could not read still gives
                // the rest of the piece (the caller asks which bytes failed).
                RFile *src = q->memory || q->sourceId < 0 ? nullptr : FromId(q->sourceId);
                if (src && src->RecordsUnreadable())
                    RDataBlock::ReadPart(q, p, take, out + done, qStart);
                failed = true;
            }
            done += take;
            p += take;
            // Carries on after q, which may end before the block that was found.
            bStart = qStart + q->size;
            b = q->next;
        } else {
            Rint64 take = std::min(n - done, bStart + b->size - p);
            // Zero-length blocks give take 0 and are stepped over.
            if (take > 0) {
                if (b->memory) {
                    std::memcpy(out + done, b->memory + (p - bStart), size_t(take));
                } else if (b->sourceId == m_fileId &&
                           ReadThroughWindow(b->sourceOffset + (p - bStart), take, out + done)) {
                } else if (RDataBlock::ReadPart(b, p, take, out + done, bStart) != 0) {
                    failed = true;
                }
            }
            done += take;
            p += take;
            bStart += b->size;
            b = b->next;
        }
    }
    // A single failed piece makes the whole call report 0.
    return failed ? 0 : n;
}

// Returns whether any of the count bytes at position are recorded as unreadable by their source.
// The mask is first cleared for all count bytes, even when the call returns false. With a mask,
// the sources set the failed bytes in it and the walk covers the whole range; without one, the
// walk stops at the first hit.
bool RFile::MarkUnreadable(Rint64 position, Rint64 count, uint8_t *mask)
{
    if (mask && count > 0)
        std::memset(mask, 0, size_t(count));
    // When no source has recorded a failure, there is nothing to look up, and the lock is not
    // taken.
    if (!s_unreadableRecorded.load(std::memory_order_relaxed))
        return false;
    RFileLocker locker(this);
    if (position < 0 || count <= 0 || position >= m_size)
        return false;
    const Rint64 n = std::min(count, m_size - position);
    Rint64 bStart = 0;
    RDataBlock *b = FindBlock(position, &bStart);
    bool any = false;
    for (Rint64 done = 0; done < n && b;) {
        const Rint64 p = position + done;
        const Rint64 take = std::min(n - done, bStart + b->size - p);
        // Bytes in memory were read (or written); only a reference to a
        // source can stand for bytes that failed.
        if (take > 0 && !b->memory && b->sourceId >= 0) {
            RFile *src = FromId(b->sourceId);
            if (src && src->RecordsUnreadable() &&
                src->SourceUnreadable(b->sourceOffset + (p - bStart), take,
                                      mask ? mask + done : nullptr)) {
                any = true;
                if (!mask)
                    break;
            }
        }
        // A zero-length block adds nothing and the walk moves on.
        done += std::max<Rint64>(take, 0);
        bStart += b->size;
        b = b->next;
        // The block list is a ring: reaching the head again means the end of the document was
        // passed.
        if (b == m_blocks.Head())
            break;
    }
    return any;
}

// Tells the pages that the undo state changed and that a recoverable edit happened. Each editing
// operation calls this right after logging its step.
void RFile::LogPageCalls()
{
    // A batch of compound edits (Delete Lines, Replace All) would refresh the
    // window's actions and restart the recovery timer per edit.
    if (m_undoLog && !m_undoLog->TellPages())
        return;
    NotifyUndoStateChanged();
    NotifyRecoverableEdit();
}

// A compound edit is marked when its step is committed; without an undo log
// no step is, and the edit would leave the document looking saved.
static bool MarksModifiedAtOnce(int undoMode, bool hasUndoLog)
{
    // UndoNone never marks the document. UndoSingle always does. UndoCompound marks it only when
    // there is no undo log.
    return undoMode == RFile::UndoSingle || (undoMode == RFile::UndoCompound && !hasUndoLog);
}

// Called after the document lock is released. It sets the modified flag only if it is not already
// set, then refreshes the inspector of the first page.
void RFile::MarkModifiedAfterEdit()
{
    if (!m_modified)
        SetModified(true);
    if (RDocumentView *v = FirstPage())
        v->OnUpdateInspector();
}

void RFile::AddChangedRange(Rint64 start, Rint64 length)
{
    RChangedRanges::Add(m_changed, start, length);
}

// The list is capped at 65536 entries; any hints past that are dropped.
void RFile::AddCoalesceHint(Rint64 position)
{
    // Called with this document's mutex held by the evicting thread.
    if (m_coalesceHints.size() < 65536)
        m_coalesceHints.push_back(position);
}

void RFile::ProcessCoalesceHints()
{
    // Runs only when this is the outermost lock (depth 1); under a nested lock the hints stay
    // queued.
    if (m_coalesceHints.empty() || LockDepth() != 1)
        return;
    std::vector<Rint64> hints;
    // The queue is swapped out before merging, so any hint added while merging goes into a fresh
    // list.
    hints.swap(m_coalesceHints);
    for (Rint64 p : hints)
        CoalesceAround(p);
}

// Two blocks merge only if both are neither resident nor pinned and they differ. Source blocks
// must follow each other in the same source: offset 100 with size 50, then offset 150. Fill blocks
// must have the same fill byte.
static bool RFileCanMerge(const RDataBlock *a, const RDataBlock *b)
{
    if (a == b || a->memory || b->memory || a->pins || b->pins)
        return false;
    if (a->sourceId >= 0)
        return b->sourceId == a->sourceId && a->sourceOffset + a->size == b->sourceOffset;
    return a->fillByte >= 0 && b->sourceId < 0 && b->fillByte == a->fillByte;
}

// Merges the block at position with the block after it and then with the block before it, freeing
// the merged-away records. m_cached is cleared whenever it points at a freed record.
void RFile::CoalesceAround(Rint64 position)
{
    if (m_blocks.Count() < 2 || position < 0 || position >= m_size)
        return;
    RDataBlock *b = m_blocks.Find(position);
    if (!b)
        return;
    // Absorb the following neighbour, then let the preceding one absorb b.
    RDataBlock *n = b->next;
    if (n != m_blocks.Head() && RFileCanMerge(b, n)) {
        Rint64 add = n->size;
        if (m_cached == n)
            m_cached = nullptr;
        RDataBlock::Release(n);
        delete n;
        RDataBlock::SetSize(b, b->size + add);
    }
    RDataBlock *pv = b->prev;
    // The head's prev is the last block of the ring, so the head itself never merges backwards.
    if (b != m_blocks.Head() && RFileCanMerge(pv, b)) {
        Rint64 add = b->size;
        if (m_cached == b)
            m_cached = nullptr;
        RDataBlock::Release(b);
        delete b;
        RDataBlock::SetSize(pv, pv->size + add);
    }
}

// Overwrites n bytes at position with source, or with fillByte when source is null (0 for a
// negative fillByte). The count is cut back to the end of the document, and n is returned. It
// returns -1 for a read-only document, an empty or out-of-range request, or a failed read or undo
// step. The size never changes.
Rint64 RFile::OverwriteBytes(Rint64 position, Rint64 count, const void *source, int fillByte,
                             int undoMode)
{
    RFileLocker locker(this);
    ProcessCoalesceHints();
    if (m_readOnly) {
        ShowStatusWarning(QStringLiteral("File is read only."));
        return -1;
    }
    if (position < 0)
        position = 0;
    if (count <= 0 || position >= m_size)
        return -1;
    Rint64 n = std::min(count, m_size - position);
    const auto *src = static_cast<const uint8_t *>(source);
    uint8_t fill = uint8_t(fillByte < 0 ? 0 : fillByte);

    // The pieces at both ends keep bytes that are not overwritten: make sure
    // they can be read before anything changes.
    RDataBlock *first = FindBlock(position);
    // Pieces that are overwritten only in part need their old bytes later, so both end pieces are
    // loaded before the undo log or the blocks change. The first piece is pinned so that loading
    // the last one cannot evict it.
    if (!first->memory || !FindBlock(position + n - 1)->memory) {
        int r = 0;
        RBlockPin pin(LoadPiece(FindBlock(position), position, &r));
        if (r == 0)
            LoadPiece(FindBlock(position + n - 1), position + n - 1, &r);
        if (r != 0) {
            ReportReadError();
            return -1;
        }
    }
    if (undoMode != UndoNone && m_undoLog) {
        // The state stored with the step is the modified flag (1 or 0) for a single edit, and 255
        // for a step that belongs to a compound edit.
        int state = undoMode == UndoSingle ? (m_modified ? 1 : 0) : 255;
        if (m_undoLog->LogOverwrite(position, n, state, src, fillByte) < 0) {
            ReportReadError();
            return -1;
        }
        LogPageCalls();
    }

    WriteRange(position, n, src, fill);
    if (undoMode != UndoNone)
        AddChangedRange(position, n);
    // Views are told twice: while locked, and then again after unlocking.
    NotifyViewsLocked(ChangeOverwrite, position, n);
    const bool markNow = MarksModifiedAtOnce(undoMode, m_undoLog != nullptr);
    locker.Unlock();
    NotifyViews(ChangeOverwrite, position, n);
    if (markNow)
        MarkModifiedAfterEdit();
    return n;
}

// Writes n bytes from src, or the fill byte when src is null, starting at position. Each touched
// piece becomes resident and holds its own bytes. Long runs of fill over blocks that are not
// resident just turn those blocks into fill blocks without reading them. The caller must have
// checked that the document holds the range.
void RFile::WriteRange(Rint64 position, Rint64 n, const uint8_t *src, uint8_t fill)
{
    RDataBlock *b = FindBlock(position);
    Rint64 p = position;
    Rint64 r = n;
    while (r > 0) {
        Rint64 bStart = b->Start();
        // With R_PIECE_SIZE 16384, a fill of 100000 bytes from the start of a 200000-byte block
        // splits off its first 100000 bytes as a fill block. A fill of 5000 bytes over that block
        // takes the piece path below.
        if (!src && !b->memory && p == bStart && (r >= b->size || r >= R_PIECE_SIZE)) {
            // Whole blocks (or long runs) of fill bytes need no reading.
            if (r < b->size)
                RDataBlock::Split(b, bStart, r);
            b->sourceId = -1;
            b->sourceOffset = -1;
            b->fillByte = fill;
            b->flags |= RDataBlock::Edited;
            // r drops by the size of the block, which the split above made no larger than r.
            r -= b->size;
            p += b->size;
            b = b->next;
            continue;
        }
        RDataBlock *q;
        Rint64 qStart;
        if (!b->memory) {
            q = RFileCutPiece(b, p, &qStart);
            if (p == qStart && r >= q->size) {
                // Fully overwritten: no need to read the old bytes.
                q->memory = RDataBlock::AllocMemory(q->size);
                q->sourceId = -1;
                q->sourceOffset = -1;
                q->fillByte = -1;
                RSwapFile::Get()->Touch(q);
            } else {
                int res = 0;
                q = LoadPiece(q, p, &res);
                if (res != 0 || !q->memory) {
                    // Checked above; only a file that shrank meanwhile gets here.
                    ReportReadError();
                    return;
                }
            }
        } else {
            q = b;
            qStart = bStart;
            RSwapFile::Get()->Touch(q);
        }
        // k stops at the end of the piece, and the loop goes on with the next block.
        Rint64 k = std::min(r, qStart + q->size - p);
        if (src) {
            std::memcpy(q->memory + (p - qStart), src, size_t(k));
            src += k;
        } else {
            std::memset(q->memory + (p - qStart), fill, size_t(k));
        }
        // After the copy, the piece holds its own bytes, not a copy of its source.
        RDataBlock::MakeResident(q);
        r -= k;
        p += k;
        b = q->next;
    }
}

namespace {
// Window size on disk, aligned to multiples of itself.
constexpr Rint64 kReadWindowSize = 16384;
// Larger reads bypass the window.
constexpr Rint64 kReadWindowLargestRead = 512;
} // namespace

// Serves a small read of this document's own file from a 16 KiB aligned window that is kept in
// memory, reloading the window when the read lies outside it. It returns false so the caller reads
// another way when the read is too large, the device is not a plain file, no lock is held, the
// read crosses a window boundary, or the reload fails.
bool RFile::ReadThroughWindow(Rint64 diskOffset, Rint64 count, uint8_t *dest)
{
    // Only under the file mutex (the window is the document's), only for a
    // plain file, which changes under it only by this document's own saves.
    if (count > kReadWindowLargestRead || m_deviceType != DeviceFile || LockDepth() == 0)
        return false;
    const bool inside = m_readWindow && diskOffset >= m_readWindowOffset &&
                        diskOffset + count <= m_readWindowOffset + m_readWindowLength;
    if (!inside) {
        const Rint64 start = diskOffset / kReadWindowSize * kReadWindowSize;
        const Rint64 length = std::min(kReadWindowSize, m_onDiskSize - start);
        // A read that crosses a window boundary, or runs past the size on disk, is not served:
        // offset 16380 with count 10 gives window 0 to 16384, and 16390 lies past it.
        if (diskOffset + count > start + length)
            return false;
        if (!m_readWindow)
            m_readWindow = RDataBlock::AllocMemory(kReadWindowSize);
        // On a failed reload, the window is dropped so stale bytes are never served from it.
        if (ResumeHandle() < 0 || ReadAt(m_readWindow, start, length, nullptr) != 0) {
            DropReadWindow();
            return false;
        }
        m_readWindowOffset = start;
        m_readWindowLength = length;
    }
    std::memcpy(dest, m_readWindow + (diskOffset - m_readWindowOffset), size_t(count));
    return true;
}

void RFile::DropReadWindow()
{
    std::free(m_readWindow);
    m_readWindow = nullptr;
    m_readWindowLength = 0;
}

bool RFile::CopyKnownBytes(const RDataBlock *b, Rint64 p, Rint64 k, uint8_t *dest) const
{
    // Only parts that still read from this document's own file are unedited,
    // so only they can be taken from what the caller read.
    if (!m_knownBytes || b->sourceId != m_fileId || b->memory)
        return false;
    // The known range is keyed by document position, just as in LoadPiece.
    if (p < m_knownStart || p + k > m_knownStart + m_knownLength)
        return false;
    std::memcpy(dest, m_knownBytes + (p - m_knownStart), size_t(k));
    return true;
}

// Reads count runs of length bytes each, packed one after another in dest, so run i starts at i *
// length. It returns false at once when a run lies outside the document; runs already copied stay
// in dest. It also returns false after the loop when any source read failed.
bool RFile::ReadRuns(const Rint64 *positions, size_t count, Rint64 length, uint8_t *dest)
{
    RFileLocker locker(this);
    if (length <= 0)
        return true;
    RDataBlock *b = nullptr;
    Rint64 bStart = 0;
    bool ok = true;
    for (size_t i = 0; i < count; ++i) {
        Rint64 p = positions[i];
        if (p < 0 || p + length > m_size)
            return false;
        // Runs lie close together: walk on from the last block unless the
        // next run is far off.
        if (!b || p < bStart || p - (bStart + b->size) > 4 * R_PIECE_SIZE)
            b = m_blocks.Find(p, &bStart);
        Rint64 done = 0;
        while (done < length) {
            // Steps over zero-length blocks and blocks that end before p.
            while (p >= bStart + b->size) {
                bStart += b->size;
                b = b->next;
            }
            const Rint64 take = std::min(length - done, bStart + b->size - p);
            uint8_t *out = dest + i * size_t(length) + done;
            if (b->memory)
                std::memcpy(out, b->memory + (p - bStart), size_t(take));
            else if (!CopyKnownBytes(b, p, take, out) &&
                     RDataBlock::ReadPart(b, p, take, out, bStart) != 0)
                ok = false;
            done += take;
            p += take;
        }
    }
    return ok;
}

// Overwrites count runs of length bytes, taking run i from bytes + i * stride, and returns the
// number of runs. The positions must be ascending and must not overlap. A run far from its
// neighbours that falls in a source block becomes a small block of its own. A run inside a
// resident block is written in place. Any other run goes through WriteRange.
Rint64 RFile::OverwriteRuns(const std::vector<Rint64> &positions, Rint64 length,
                            const uint8_t *bytes, Rint64 stride, int undoMode)
{
    RFileLocker locker(this);
    ProcessCoalesceHints();
    if (m_readOnly) {
        ShowStatusWarning(QStringLiteral("File is read only."));
        return -1;
    }
    const size_t count = positions.size();
    if (length <= 0 || count == 0 || !bytes)
        return -1;
    for (size_t i = 0; i < count; ++i) {
        const Rint64 p = positions[i];
        // With length 4, positions 10 and 14 pass, while 10 and 13 overlap and reject the whole
        // call before anything changes.
        if (p < 0 || p + length > m_size || (i > 0 && p < positions[i - 1] + length))
            return -1;
    }
    if (undoMode != UndoNone && m_undoLog) {
        const int state = undoMode == UndoSingle ? (m_modified ? 1 : 0) : 255;
        // The undo log gets its own copy of the positions, held by a shared pointer.
        auto shared = std::make_shared<const std::vector<Rint64>>(positions);
        if (m_undoLog->LogOverwriteRuns(shared, length, state, bytes, stride) < 0) {
            ReportReadError();
            return -1;
        }
        LogPageCalls();
    }

    if (undoMode != UndoNone)
        RChangedRanges::AddRuns(m_changed, positions.data(), count, length);
    RDataBlock *b = nullptr; // the block holding the next run, when known
    Rint64 bStart = 0;
    // Blocks of a run's own bytes go to the memory manager together.
    std::vector<RDataBlock *> made;
    for (size_t i = 0; i < count; ++i) {
        const Rint64 p = positions[i];
        const uint8_t *src = bytes + i * size_t(stride);
        if (!b || p < bStart || p >= bStart + b->size)
            b = FindBlock(p, &bStart);
        // A few bytes far from other runs in a part read from a source:
        // only those bytes go to memory, in a block of their own.
        const bool apart = (i == 0 || p - (positions[i - 1] + length) >= kRunGap) &&
                           (i + 1 == count || positions[i + 1] - (p + length) >= kRunGap);
        if (!b->memory && length <= kSmallRun && apart && p + length <= bStart + b->size) {
            RDataBlock *mid = RDataBlock::Split(b, p, length, bStart);
            RDataBlock::AllocSmallMemory(mid, length);
            std::memcpy(mid->memory, src, size_t(length));
            mid->sourceId = -1;
            mid->sourceOffset = -1;
            mid->fillByte = -1;
            mid->flags |= RDataBlock::Edited;
            // The rest after the run holds the next run most of the time;
            // the pin keeps eviction from merging it away meanwhile.
            RDataBlock *rest = mid->next != m_blocks.Head() ? mid->next : nullptr;
            made.push_back(mid);
            // When mid was the last block, rest is null and the next run looks its block up again.
            b = rest;
            bStart = p + length;
        } else if (b->memory && p + length <= bStart + b->size) {
            RSwapFile::Get()->Touch(b);
            std::memcpy(b->memory + (p - bStart), src, size_t(length));
            // A resident copy of a source now holds its own bytes.
            RDataBlock::MakeResident(b);
        } else {
            // Its loads may evict: the blocks made so far count first.
            RSwapFile::Get()->Touch(made.data(), made.size());
            made.clear();
            WriteRange(p, length, src, 0);
            b = nullptr;
        }
        // Splits above can leave m_cached pointing at a changed block, so it is cleared after each
        // run.
        m_cached = nullptr;
        NotifyViewsLocked(ChangeOverwrite, p, length);
    }
    // Touches the blocks that are still batched after the last run.
    RSwapFile::Get()->Touch(made.data(), made.size());
    const bool markNow = MarksModifiedAtOnce(undoMode, m_undoLog != nullptr);
    locker.Unlock();
    NotifyViewsOfRuns(ChangeOverwrite, positions.data(), count, length);
    if (markNow)
        MarkModifiedAfterEdit();
    return Rint64(count);
}

// Replaces the resident piece q by the bytes prefix + inserted + suffix, cut
// into 16 KiB pieces in front of a last piece of at most 32 KiB.
void RFile::InsertPieces(RDataBlock *q, bool, const uint8_t *prefix, Rint64 prefixLen,
                         const uint8_t *src, Rint64 count, int fill, const uint8_t *suffix,
                         Rint64 suffixLen)
{
    // Total length of the combined stream.
    const Rint64 total = prefixLen + count + suffixLen;
    // Front pieces of R_PIECE_SIZE leave a last piece of more than one and at most two piece
    // sizes. With 16384: a total of 50000 gives (50000 - 32768 + 16383) / 16384 = 2 front pieces
    // and a last piece of 17232; a total of 32768 gives no front pieces.
    Rint64 frontPieces =
        total > 2 * R_PIECE_SIZE ? (total - 2 * R_PIECE_SIZE + R_PIECE_SIZE - 1) / R_PIECE_SIZE : 0;
    Rint64 streamPos = 0;
    auto copyStream = [&](uint8_t *dest, Rint64 len) {
        // Copies len bytes of the combined stream from streamPos.
        while (len > 0) {
            Rint64 k;
            if (streamPos < prefixLen) {
                k = std::min(len, prefixLen - streamPos);
                std::memcpy(dest, prefix + streamPos, size_t(k));
            } else if (streamPos < prefixLen + count) {
                Rint64 o = streamPos - prefixLen;
                k = std::min(len, count - o);
                if (src)
                    std::memcpy(dest, src + o, size_t(k));
                else
                    std::memset(dest, fill, size_t(k));
            } else {
                Rint64 o = streamPos - prefixLen - count;
                k = std::min(len, suffixLen - o);
                std::memcpy(dest, suffix + o, size_t(k));
            }
            dest += k;
            len -= k;
            streamPos += k;
        }
    };
    // q is pinned so that the allocations and touches below cannot evict it while its bytes are
    // still being read.
    RBlockPin pin(q);
    for (Rint64 i = 0; i < frontPieces; ++i) {
        auto *nb = new RDataBlock;
        nb->size = R_PIECE_SIZE;
        nb->memory = RDataBlock::AllocMemory(R_PIECE_SIZE);
        nb->flags = RDataBlock::Edited;
        copyStream(nb->memory, R_PIECE_SIZE);
        // Each new piece goes right before q, so the front pieces keep the stream's order and q
        // stays the last piece.
        m_blocks.InsertBefore(q, nb);
        RSwapFile::Get()->Touch(nb);
    }
    Rint64 lastLen = total - frontPieces * R_PIECE_SIZE;
    uint8_t *mem = RDataBlock::AllocMemory(lastLen);
    copyStream(mem, lastLen);
    // q's old bytes are no longer needed: they went into the stream above.
    bool inRing = q->InRing();
    // q leaves the memory manager's ring before its bytes are freed, then comes back as a new
    // entry with the new bytes.
    if (inRing)
        RSwapFile::Get()->Forget(q);
    RDataBlock::FreeBytes(q);
    q->memory = mem;
    RDataBlock::SetSize(q, lastLen);
    RSwapFile::Get()->Touch(q);
    RDataBlock::MakeResident(q);
}

// Inserts count bytes from source, or count fill bytes, at position, which is clamped to the range
// 0 to m_size (m_size appends). It returns count, or -1 when the document is read-only, the size
// may not change, count is zero or less, or the piece at the insert point cannot be read. A large
// fill with no source bytes becomes one fill block without reading anything.
Rint64 RFile::InsertBytes(Rint64 position, Rint64 count, const void *source, int fillByte,
                          int undoMode, bool skipCheck)
{
    RFileLocker locker(this);
    ProcessCoalesceHints();
    if (m_readOnly) {
        ShowStatusWarning(QStringLiteral("File is read only."));
        return -1;
    }
    if (!skipCheck && !CanModifySize(true, 0))
        return -1;
    if (count <= 0)
        return -1;
    Rint64 c = std::clamp<Rint64>(position, 0, m_size);
    const auto *src = static_cast<const uint8_t *>(source);
    uint8_t fill = uint8_t(fillByte < 0 ? 0 : fillByte);

    Rint64 bStart = 0;
    RDataBlock *b = FindBlock(c, &bStart);
    RDataBlock *q = nullptr;
    Rint64 qStart = 0;
    // The piece at c is read only if its bytes will be copied: for an insert of at most two
    // pieces, or for any insert of source bytes.
    if (count <= 2 * R_PIECE_SIZE || src) {
        int r = 0;
        q = LoadPiece(b, c, &r, bStart, &qStart);
        if (r != 0 || !q->memory) {
            ReportReadError();
            return -1;
        }
    }
    // q is null for a large fill, and the pin then holds nothing.
    RBlockPin pin(q);
    if (undoMode != UndoNone && m_undoLog) {
        int state = undoMode == UndoSingle ? (m_modified ? 1 : 0) : 255;
        m_undoLog->LogInsert(c, count, state, src, nullptr, fillByte);
        LogPageCalls();
    }
    if (q) {
        Rint64 k = c - qStart;
        Rint64 qs = q->size;
        // Small result: a single new buffer. With qs 10000, count 5000 and k 3000, bytes 0 to 3000
        // are old, 3000 to 8000 are new, and 8000 to 15000 are the old rest.
        if (qs + count <= 2 * R_PIECE_SIZE) {
            uint8_t *mem = RDataBlock::AllocMemory(qs + count);
            std::memcpy(mem, q->memory, size_t(k));
            if (src)
                std::memcpy(mem + k, src, size_t(count));
            else
                std::memset(mem + k, fill, size_t(count));
            std::memcpy(mem + k + count, q->memory + k, size_t(qs - k));
            RDataBlock::FreeBytes(q);
            q->memory = mem;
            RDataBlock::SetSize(q, qs + count);
            RDataBlock::MakeResident(q);
        } else {
            // The old bytes of q feed the new pieces, so keep them aside.
            std::vector<uint8_t> old(q->memory, q->memory + qs);
            InsertPieces(q, true, old.data(), k, src, count, fill, old.data() + k, qs - k);
        }
    } else {
        // A block with bytes is split at c first, so the fill block made below takes none of them.
        if (b->size > 0)
            RDataBlock::Split(b, c, 0, bStart);
        RDataBlock::FreeMemory(b);
        b->sourceId = -1;
        b->sourceOffset = -1;
        b->fillByte = fill;
        b->flags |= RDataBlock::Edited;
        RDataBlock::SetSize(b, count);
    }
    pin.Set(nullptr);
    m_cached = nullptr;
    if (undoMode != UndoNone && m_changed) {
        // Changed ranges after c move up by count before the new range is added.
        RChangedRanges::ShiftForInsert(m_changed, c, count);
        AddChangedRange(c, count);
    }
    m_size += count;
    ShiftMovingForInsert(c, count);
    NotifyViewsLocked(ChangeInsert, c, count);
    const bool markNow = MarksModifiedAtOnce(undoMode, m_undoLog != nullptr);
    locker.Unlock();
    NotifyViews(ChangeInsert, c, count);
    if (markNow)
        MarkModifiedAfterEdit();
    return count;
}

// Deletes up to count bytes from position (negative is taken as 0) and returns how many were
// removed. It returns -1 when the document is read-only, the size may not change, count is zero or
// less, the start lies at or past the end, or the undo step fails. Deleting the whole document
// clears the block list in one step.
Rint64 RFile::DeleteBytes(Rint64 position, Rint64 count, int undoMode, bool skipCheck)
{
    RFileLocker locker(this);
    ProcessCoalesceHints();
    if (m_readOnly) {
        ShowStatusWarning(QStringLiteral("File is read only."));
        return -1;
    }
    if ((!skipCheck && !CanModifySize(false, 0)) || count <= 0)
        return -1;
    Rint64 s = position < 0 ? 0 : position;
    if (s >= m_size)
        return -1;
    Rint64 n = std::min(count, m_size - s);
    if (undoMode != UndoNone && m_undoLog) {
        int state = undoMode == UndoSingle ? (m_modified ? 1 : 0) : 255;
        if (m_undoLog->LogDelete(s, n, state) < 0) {
            ReportReadError();
            return -1;
        }
        LogPageCalls();
    }
    if (position <= 0 && n == m_size) {
        ClearBlocks();
    } else {
        RDataBlock *b = FindBlock(s);
        Rint64 p = s;
        Rint64 r = n;
        while (r > 0) {
            Rint64 bStart = b->Start();
            Rint64 bEnd = bStart + b->size;
            RDataBlock *next = b->next;
            // Four cases per block: it is covered completely, cut at its head, cut at its tail, or
            // cut inside.
            if (p == bStart && r >= b->size) {
                r -= b->size;
                RDataBlock::Release(b);
                delete b;
                b = next;
            } else if (p == bStart) {
                if (b->memory) {
                    std::memmove(b->memory, b->memory + r, size_t(b->size - r));
                    RDataBlock::SetSize(b, b->size - r);
                    RDataBlock::MakeResident(b);
                } else {
                    // A source block drops its head by reading r bytes further into its source; a
                    // fill block only gets shorter.
                    if (b->sourceId >= 0)
                        b->sourceOffset += r;
                    RDataBlock::SetSize(b, b->size - r);
                }
                r = 0;
            } else if (p + r >= bEnd) {
                Rint64 cut = bEnd - p;
                RDataBlock::SetSize(b, p - bStart);
                r -= cut;
                b = next;
            } else {
                if (b->memory) {
                    Rint64 k = p - bStart;
                    std::memmove(b->memory + k, b->memory + k + r, size_t(b->size - k - r));
                    RDataBlock::SetSize(b, b->size - r);
                    RDataBlock::MakeResident(b);
                } else {
                    // b keeps the head and one new block takes the tail:
                    // cutting out a middle block would make two records and
                    // two tree inserts per delete, and Delete Lines makes
                    // one delete per line group.
                    const Rint64 cut = p + r - bStart;
                    RDataBlock *tail = RDataBlock::NewTail(b, cut, p + r);
                    RDataBlock::SetSize(b, p - bStart);
                    RDataBlock::InsertAfter(b, tail);
                }
                r = 0;
            }
        }
        // In the clear case, m_size is reset by ClearBlocks rather than here.
        m_size -= n;
    }
    m_cached = nullptr;
    if (undoMode != UndoNone && m_changed)
        RChangedRanges::ShiftForDelete(m_changed, s, n);
    ShiftMovingForDelete(s, n);
    NotifyViewsLocked(ChangeDelete, s, n);
    const bool markNow = MarksModifiedAtOnce(undoMode, m_undoLog != nullptr);
    locker.Unlock();
    NotifyViews(ChangeDelete, s, n);
    if (markNow)
        MarkModifiedAfterEdit();
    return n;
}

// Inserts the first count bytes of source at position and returns count, or -1 on failure; count
// is cut back to the size of the source. Fewer than 1024 bytes are read and inserted as plain
// bytes. Larger inserts copy the source's block records into this document, under both documents'
// locks.
Rint64 RFile::InsertFile(Rint64 position, Rint64 count, RFile *source, int undoMode, bool skipCheck)
{
    if (!source)
        return -1;
    if (source == this) {
        // Inserting a document into itself: copy its blocks first.
        RFile *copy = NewFileObject(KindTemporary, 0);
        CopyRangeTo(0, m_size, copy);
        // The copy is a separate document, so the recursive call takes the path below and locks
        // two documents without locking this one twice.
        Rint64 r = InsertFile(position, count, copy, undoMode, skipCheck);
        delete copy;
        return r;
    }
    Rint64 srcSize;
    {
        RFileLocker sl(source);
        srcSize = source->Size();
    }
    // The blocks taken cover the source from its start; never more than it has.
    if (count > srcSize)
        count = srcSize;
    if (count > 0 && count < 1024) {
        std::vector<uint8_t> bytes(static_cast<size_t>(count));
        if (source->ReadBytes(0, count, bytes.data(), true, true) != count) {
            source->ReportReadError();
            return -1;
        }
        return InsertBytes(position, count, bytes.data(), -1, undoMode, skipCheck);
    }
    RFileLocker locker(this);
    ProcessCoalesceHints();
    if (m_readOnly) {
        ShowStatusWarning(QStringLiteral("File is read only."));
        return -1;
    }
    if (!skipCheck && !CanModifySize(true, 0))
        return -1;
    if (count <= 0)
        return -1;
    Rint64 c = std::clamp<Rint64>(position, 0, m_size);
    if (undoMode != UndoNone && m_undoLog) {
        int state = undoMode == UndoSingle ? (m_modified ? 1 : 0) : 255;
        m_undoLog->LogInsert(c, count, state, nullptr, source, -1);
        LogPageCalls();
    }
    RDataBlock *b = FindBlock(c);
    Rint64 bStart = b->Start();
    // An insert point inside b splits it, so the new blocks go in on a block boundary.
    if (c > bStart && c < bStart + b->size)
        RDataBlock::Split(b, c, bStart + b->size - c);
    bStart = b->Start();
    // The insert point is at the end of b only at the end of a document that is not empty; then
    // the blocks go after b, otherwise before it.
    bool appending = c == bStart + b->size && c != 0;
    bool wasEmpty = m_size == 0;
    // b is pinned so eviction cannot merge it away while the source blocks are copied in around
    // it.
    RBlockPin pin(b);
    {
        RFileLocker sl(source);
        RDataBlock *sb = source->HeadBlock();
        RDataBlock *last = b;
        Rint64 done = 0;
        Rint64 sStart = 0;
        while (done < count && sb) {
            // The last source block taken may be used only in part.
            Rint64 len = std::min(sb->size, count - done);
            if (len > 0) {
                auto *nb = new RDataBlock;
                RDataBlock::CopyPiece(sb, nb, sStart, len);
                if (appending)
                    m_blocks.InsertAfter(last, nb);
                else
                    m_blocks.InsertBefore(b, nb);
                last = nb;
                if (nb->memory)
                    RSwapFile::Get()->Touch(nb);
                done += len;
            }
            sStart += sb->size;
            sb = sb->next;
            // The source's blocks form a ring as well: reaching its head again ends the walk.
            if (sb == source->HeadBlock())
                break;
        }
    }
    pin.Set(nullptr);
    // An empty document's single empty block is not needed once the copied blocks are in.
    if (wasEmpty && b->size == 0) {
        RDataBlock::Release(b);
        delete b;
    }
    m_cached = nullptr;
    if (undoMode != UndoNone && m_changed) {
        RChangedRanges::ShiftForInsert(m_changed, c, count);
        AddChangedRange(c, count);
    }
    m_size += count;
    ShiftMovingForInsert(c, count);
    NotifyViewsLocked(ChangeInsert, c, count);
    const bool markNow = MarksModifiedAtOnce(undoMode, m_undoLog != nullptr);
    locker.Unlock();
    NotifyViews(ChangeInsert, c, count);
    if (markNow)
        MarkModifiedAfterEdit();
    return count;
}

// Replaces the contents of target with up to count bytes from position and returns their number.
// The target is cleared even when -1 is returned for an empty or out-of-range request. Ranges of
// at least R_PIECE_SIZE copy block records; shorter ones are read into target's single block.
Rint64 RFile::CopyRangeTo(Rint64 position, Rint64 count, RFile *target, bool lock)
{
    RFileLocker locker(this, lock);
    RFileLocker tl(target);
    target->ClearBlocks();
    Rint64 s = position < 0 ? 0 : position;
    if (count <= 0 || s >= m_size)
        return -1;
    Rint64 n = std::min(count, m_size - s);
    if (n >= R_PIECE_SIZE) {
        // The target's lone empty block is removed, so the copied blocks start the list and the
        // document size matches their sum.
        RDataBlock *empty = target->m_blocks.Head();
        RDataBlock::Release(empty);
        delete empty;
        target->m_cached = nullptr;
        RDataBlock *b = FindBlock(s);
        Rint64 bStart = b->Start();
        Rint64 p = s;
        while (p < s + n) {
            Rint64 end = std::min(bStart + b->size, s + n);
            if (end > p) {
                auto *nb = new RDataBlock;
                // CopyPiece takes the source block's start from its list.
                RDataBlock::CopyPiece(b, nb, p, end - p);
                if (target->m_blocks.IsEmpty())
                    target->m_blocks.InsertFirst(nb);
                else
                    target->m_blocks.InsertAfter(target->m_blocks.Last(), nb);
                if (nb->memory)
                    RSwapFile::Get()->Touch(nb);
            }
            p = end;
            bStart += b->size;
            b = b->next;
        }
    } else {
        std::vector<uint8_t> bytes(static_cast<size_t>(n));
        // lock is false because this document's lock is already taken above (when lock was true).
        if (ReadBytes(s, n, bytes.data(), true, false) != n)
            return -1;
        RDataBlock *tb = target->m_blocks.Head();
        tb->memory = RDataBlock::AllocMemory(n);
        std::memcpy(tb->memory, bytes.data(), size_t(n));
        RDataBlock::SetSize(tb, n);
        RSwapFile::Get()->Touch(tb);
    }
    // Set directly, because target's blocks were built by hand rather than through the editing
    // operations.
    target->m_size = n;
    return n;
}
