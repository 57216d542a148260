// Binary difference files and three-way merging on top of comparisons.
#include "analysis/RCompare.h"

#include "base/files/RAtomicFile.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace RBinaryDiffFormat {
// Stretches are written as 32-bit lengths; longer ones are split.
const Rint64 MaxStretch = 0x7FFFFFFF;
const Rint64 CopyPiece = 0x10000;

static bool WriteInt32(RAtomicFile &f, Rint64 value)
{
    const int32_t v = int32_t(value);
    return f.Write(reinterpret_cast<const char *>(&v), 4);
}

static bool ReadInt32(QFile &f, int32_t *value)
{
    return f.read(reinterpret_cast<char *>(value), 4) == 4;
}

static Rint64 Pieces(Rint64 size)
{
    return size <= 0 ? 0 : (size + MaxStretch - 1) / MaxStretch;
}
} // namespace RBinaryDiffFormat

int RCompare::WriteBinaryDiff(const QString &path)
{
    using namespace RBinaryDiffFormat;
    // A patch rebuilds B from A only when the comparison covered both whole
    // documents, byte for byte, and finished.
    std::vector<RCompareRecord> list;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (int i = 0; i < GetRecordCount(); ++i)
            list.push_back(*GetRecord(i));
    }
    // Ignoring case fails too, because a case-folded match may differ in bytes and CP would then
    // copy A's bytes in place of B's.
    if (!documentA || !documentB || ignoreCase || status != 0 || startA != 0 || startB != 0 ||
        sizeA != documentA->GetSize() || sizeB != documentB->GetSize())
        return R_FAIL;
    Rint64 endA = 0, endB = 0;
    // Each record must begin where the previous one ended on both sides, starting from 0, so that
    // the records tile both documents with no gap or overlap.
    for (const RCompareRecord &r : list) {
        if (r.startA != endA || r.startB != endB || r.sizeA < 0 || r.sizeB < 0)
            return R_FAIL;
        endA += r.sizeA;
        endB += r.sizeB;
    }
    if (endA != sizeA || endB != sizeB)
        return R_FAIL;

    // The count is worked out ahead because it goes into the header. For matches, only-in and
    // difference records it equals what the switch below writes: one record per MaxStretch piece.
    Rint64 count = 0;
    for (const RCompareRecord &r : list)
        count += r.type == COMPARE_DIFFERENCE  ? Pieces(std::max(r.sizeA, r.sizeB))
                 : r.type == COMPARE_ONLY_IN_B ? Pieces(r.sizeB)
                                               : Pieces(r.sizeA);
    // The count is stored in 32 bits in the header.
    if (count > INT32_MAX)
        return R_FAIL;

    RAtomicFile file(path);
    file.SetFollowTargetLink(true);
    if (!file.Open())
        return R_FAIL;
    // copyB reads B bytes at the given position through this buffer in CopyPiece steps and appends
    // them to the file. A short read or a failed write stops it with false.
    std::vector<char> buffer(static_cast<size_t>(CopyPiece));
    auto copyB = [&](Rint64 position, Rint64 length) {
        while (length > 0) {
            const Rint64 n = std::min(length, CopyPiece);
            if (documentB->ReadBytes(position, n, buffer.data(), false) != n ||
                !file.Write(buffer.data(), n))
                return false;
            position += n;
            length -= n;
        }
        return true;
    };
    // The header is "BDIF", version 1 and the record count. ok carries the first failure, and
    // every later write is skipped once it is false.
    bool ok = file.Write("BDIF", 4) && WriteInt32(file, 1) && WriteInt32(file, count);
    for (const RCompareRecord &r : list) {
        Rint64 a = r.sizeA, b = r.sizeB, posB = r.startB;
        switch (r.type) {
        // CP n means keep the next n bytes of A, and RM n means skip them. Neither record carries
        // any bytes.
        case COMPARE_MATCH:
        case COMPARE_ONLY_IN_A:
            while (ok && a > 0) {
                const Rint64 n = std::min(a, MaxStretch);
                ok = file.Write(r.type == COMPARE_MATCH ? "CP" : "RM", 2) &&
                     WriteInt32(file, n);
                a -= n;
            }
            break;
        // IN n is followed in the patch by the n bytes of B.
        case COMPARE_ONLY_IN_B:
            while (ok && b > 0) {
                const Rint64 n = std::min(b, MaxStretch);
                ok = file.Write("IN", 2) && WriteInt32(file, n) && copyB(posB, n);
                posB += n;
                b -= n;
            }
            break;
        // DF na nb is followed by the nb bytes of B only; the applier skips the na bytes of A.
        // Each record takes up to MaxStretch bytes from both sides at once, so one side may run
        // out first. A 3 GiB A side against 1 GiB of B gives DF 0x7FFFFFFF 1073741824, then DF
        // 1073741825 0.
        default:
            while (ok && (a > 0 || b > 0)) {
                const Rint64 na = std::min(a, MaxStretch), nb = std::min(b, MaxStretch);
                ok = file.Write("DF", 2) && WriteInt32(file, na) && WriteInt32(file, nb) &&
                     copyB(posB, nb);
                posB += nb;
                a -= na;
                b -= nb;
            }
            break;
        }
        if (!ok)
            break;
    }
    // On failure the partly written file is abandoned rather than committed.
    if (!ok) {
        file.Abandon();
        return R_FAIL;
    }
    return file.Commit() ? 0 : R_FAIL;
}

// Rebuilds a file at outputPath from a source file and a patch in WriteBinaryDiff's format. The
// source is read from its start forward in one pass: CP copies source bytes, while DF and RM skip
// them. IN and DF bytes come from the patch. Returns 0 on success and R_FAIL on a bad header, an
// unknown or damaged record, a short read or a failed write.
int ApplyBinaryDiff(const QString &patchPath, const QString &sourcePath, const QString &outputPath)
{
    using namespace RBinaryDiffFormat;
    QFile patch(patchPath), source(sourcePath);
    if (!patch.open(QIODevice::ReadOnly) || !source.open(QIODevice::ReadOnly))
        return R_FAIL;
    RAtomicFile output(outputPath);
    output.SetFollowTargetLink(true);
    if (!output.Open())
        return R_FAIL;
    // Every failure after the output is opened goes through here, so the partial output is
    // abandoned.
    auto fail = [&]() {
        output.Abandon();
        return R_FAIL;
    };
    char tag[4];
    int32_t version = 0, count = 0;
    if (patch.read(tag, 4) != 4 || std::memcmp(tag, "BDIF", 4) != 0 ||
        !ReadInt32(patch, &version) || version != 1 || !ReadInt32(patch, &count))
        return fail();
    // Every record takes at least its tag and one length: a negative count,
    // or more records than the rest of the file holds, is a damaged patch.
    if (count < 0 || count > (patch.size() - patch.pos()) / 6)
        return fail();
    std::vector<char> buffer(static_cast<size_t>(CopyPiece));
    // Copies exactly length bytes, or fails.
    auto copy = [&](QFile &from, Rint64 length) {
        while (length > 0) {
            const Rint64 n = std::min(length, CopyPiece);
            if (from.read(buffer.data(), n) != n || !output.Write(buffer.data(), n))
                return false;
            length -= n;
        }
        return true;
    };
    // skip moves the source position forward only when that many bytes are left; skipping past the
    // end fails.
    auto skip = [&](Rint64 length) {
        return source.pos() + length <= source.size() && source.seek(source.pos() + length);
    };
    // Exactly count records are read. Any bytes left in the patch after them are ignored.
    for (int32_t i = 0; i < count; ++i) {
        char kind[2];
        int32_t length = 0;
        if (patch.read(kind, 2) != 2 || !ReadInt32(patch, &length) || length < 0)
            return fail();
        if (std::memcmp(kind, "CP", 2) == 0) {
            // The length is checked against what the source still holds, so a short source fails
            // before the copy starts.
            if (length > source.size() - source.pos() || !copy(source, length))
                return fail();
        } else if (std::memcmp(kind, "DF", 2) == 0) {
            // A DF record skips its A bytes in the source, then reads a second length for the B
            // bytes that follow it in the patch.
            int32_t lengthB = 0;
            if (!skip(length) || !ReadInt32(patch, &lengthB) || lengthB < 0 ||
                lengthB > patch.size() - patch.pos() || !copy(patch, lengthB))
                return fail();
        } else if (std::memcmp(kind, "IN", 2) == 0) {
            if (length > patch.size() - patch.pos() || !copy(patch, length))
                return fail();
        } else if (std::memcmp(kind, "RM", 2) == 0) {
            if (!skip(length))
                return fail();
        } else {
            return fail();
        }
    }
    return output.Commit() ? 0 : R_FAIL;
}

// ---- three-way merge

bool RCompare::RangesEqual(RByteSource *d1, RByteSource *d2, Rint64 p1, Rint64 n1, Rint64 p2,
                           Rint64 n2)
{
    // Ranges of different lengths are never equal. Equal-length ranges are read and compared in
    // pieces of at least 0x10000 bytes, and a short read on either side counts as unequal.
    if (n1 != n2)
        return false;
    const Rint64 piece = std::max<Rint64>(m_windowSize, 0x10000);
    // The windows only ever grow, to at least one piece. CopyBytes reuses m_windowA, so its
    // contents do not survive between calls.
    if (Rint64(m_windowA.bytes.size()) < piece) {
        m_windowA.bytes.assign(size_t(piece), 0);
        m_windowB.bytes.assign(size_t(piece), 0);
    }
    while (n1 > 0) {
        const Rint64 n = std::min(n1, piece);
        if (d1->ReadBytes(p1, n, m_windowA.bytes.data(), false) != n ||
            d2->ReadBytes(p2, n, m_windowB.bytes.data(), false) != n)
            return false;
        if (std::memcmp(m_windowA.bytes.data(), m_windowB.bytes.data(), size_t(n)) != 0)
            return false;
        p1 += n;
        p2 += n;
        n1 -= n;
    }
    return true;
}

// Appends count bytes of from, starting at position, to to. Returns R_SHORT_READ when from gives
// fewer bytes, R_FAIL when to takes fewer, and 0 otherwise.
int RCompare::CopyBytes(RByteSource *from, Rint64 position, Rint64 count, RByteSource *to)
{
    const Rint64 piece = 0x10000;
    if (Rint64(m_windowA.bytes.size()) < piece)
        m_windowA.bytes.assign(size_t(piece), 0);
    while (count > 0) {
        const Rint64 n = std::min(count, piece);
        if (from->ReadBytes(position, n, m_windowA.bytes.data(), false) != n)
            return R_SHORT_READ;
        if (to->AppendBytes(m_windowA.bytes.data(), n) != n)
            return R_FAIL;
        position += n;
        count -= n;
    }
    return 0;
}

// Merges one stretch where base, x and y may differ: nO bytes of base at o, against nX bytes of x
// at px and nY bytes of y at py. A side changed alone wins, and when both sides changed alike y's
// copy is used. Otherwise both versions go out between conflict markers and conflicts is counted.
// All three positions advance by their lengths even when writing fails, and progress is given nO.
int RCompare::MergeChunk(RByteSource *base, RByteSource *x, RByteSource *y, RByteSource *out,
                         Rint64 &o, Rint64 nO, Rint64 &px, Rint64 nX, Rint64 &py, Rint64 nY,
                         int *conflicts, RProgress *progress)
{
    // Negative lengths are taken as empty, so a chunk where nothing is left does nothing.
    nO = std::max<Rint64>(nO, 0);
    nX = std::max<Rint64>(nX, 0);
    nY = std::max<Rint64>(nY, 0);
    if (nO == 0 && nX == 0 && nY == 0)
        return 0;
    const bool xSame = RangesEqual(base, x, o, nO, px, nX);
    const bool ySame = RangesEqual(base, y, o, nO, py, nY);
    int r = 0;
    if (!xSame && ySame) {
        r = CopyBytes(x, px, nX, out);
    } else if (xSame || RangesEqual(x, y, px, nX, py, nY)) {
        r = CopyBytes(y, py, nY, out);
    } else {
        static const char open[] = "<<<<<<<\n", middle[] = "\n=======\n", close[] = "\n>>>>>>>";
        if (out->AppendBytes(open, 8) != 8 || (r = CopyBytes(x, px, nX, out)) != 0 ||
            out->AppendBytes(middle, 9) != 9 || (r = CopyBytes(y, py, nY, out)) != 0 ||
            out->AppendBytes(close, 8) != 8)
            r = r ? r : -1;
        if (conflicts)
            ++*conflicts;
    }
    o += nO;
    px += nX;
    py += nY;
    progress->Update(nO);
    return r;
}

// Three-way merge of x and y against their common base, written to out. Each side is compared with
// base and only the matches are kept; the walk below pairs them. Where both sides match the same
// base bytes, those bytes go out unchanged, and each gap between such stretches goes to
// MergeChunk. Returns 0, Cancelled, or a negative error from the comparison or the writing.
int RCompare::Merge(RByteSource *base, RByteSource *x, RByteSource *y, RByteSource *out,
                    int *conflicts, Rint64 look, Rint64 minMatch, Rint64 quick, int noCase)
{
    if (conflicts)
        *conflicts = 0;
    RCompare withX, withY;
    int r = withX.CompareFiles(COMPARE_SYNCHRONIZE, base, x, 0, base->GetSize(), 0, x->GetSize(),
                               look, minMatch, quick, noCase, 0);
    if (r >= 0)
        r = withY.CompareFiles(COMPARE_SYNCHRONIZE, base, y, 0, base->GetSize(), 0, y->GetSize(),
                               look, minMatch, quick, noCase, 0);
    if (r < 0) {
        if (r != Cancelled)
            ShowError(
                QStringLiteral("Could not complete merge because the file comparison failed."));
        return r;
    }
    // Only matches are needed here: each one pins a base position to a position in x or y.
    withX.DeleteNonMatches();
    withY.DeleteNonMatches();
    m_windowSize = 0x10000;
    m_windowA.bytes.assign(size_t(m_windowSize), 0);
    m_windowB.bytes.assign(size_t(m_windowSize), 0);

    const Rint64 baseLength = base->GetSize();
    RProgress *progress = RProgress::Begin(baseLength);
    auto cancelled = [progress]() {
        return progress->CancelReason.load(std::memory_order_relaxed) != 0;
    };
    Rint64 o = 0, px = 0, py = 0;
    int i = 0, j = 0;
    const int n1 = withX.GetRecordCount(), n2 = withY.GetRecordCount();
    int result = 0;
    // Each pass takes the current match of each side. A match that ends before the other one
    // starts is dropped.
    while (result == 0 && o < baseLength && i < n1 && j < n2 && !cancelled()) {
        const RCompareRecord *s = withX.GetRecord(i);
        const RCompareRecord *t = withY.GetRecord(j);
        if (t->startA >= s->End(0)) {
            ++i;
            continue;
        }
        if (s->startA >= t->End(0)) {
            ++j;
            continue;
        }
        // Example: s maps base 10..30 to x 12..32, and t maps base 15..45 to y 15..45. With o, px
        // and py at 0, c is 15 and n is 15. The gap before c is 15 base bytes, 17 bytes of x (15 +
        // 12 - 10) and 15 of y. s is used up, since it ends at 30.
        const Rint64 c = std::max(s->startA, t->startA);
        const Rint64 n = std::min(s->End(0), t->End(0)) - c;
        result = MergeChunk(base, x, y, out, o, c - o, px, c + s->startB - s->startA - px, py,
                            c + t->startB - t->startA - py, conflicts, progress);
        if (result == 0)
            result = CopyBytes(y, py, n, out);
        o += n;
        px += n;
        py += n;
        progress->Update(n);
        if (s->End(0) == c + n)
            ++i;
        if (t->End(0) == c + n)
            ++j;
    }
    const bool stopped = cancelled();
    // Everything after the last common stretch, up to the end of each document, is merged as one
    // chunk.
    if (result == 0 && !stopped)
        result = MergeChunk(base, x, y, out, o, baseLength - o, px, x->GetSize() - px, py,
                            y->GetSize() - py, conflicts, progress);
    progress->End();
    // The windows are freed by swapping them with empty vectors.
    std::vector<uint8_t>().swap(m_windowA.bytes);
    std::vector<uint8_t>().swap(m_windowB.bytes);
    if (stopped)
        return Cancelled;
    return result;
}
