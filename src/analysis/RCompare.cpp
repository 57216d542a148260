/*
 * Compares a range of document A with a range of document B and keeps the outcome as a list of
 * records: runs that match, differ, or exist on one side only. Setup resets the shared state and
 * checks the limits, then CompareFiles runs one of two passes: CompareSimple compares byte i of A
 * with byte i of B, and CompareSynchronized realigns after inserted or removed bytes. The
 * synchronized pass loops over SyncStep, which asks FindSnake for a run bounded by the look-ahead,
 * grows that run both ways, recurses on the bytes before it, and records the run. Both passes
 * report through the record builders, which merge a new record into the last one when their ranges
 * meet. The first error written to status stops further work and wins over the pass's return
 * value.
 */
#include "analysis/RCompare.h"

#include "base/threads/RProgress.h"
#include "document/RFile.h"
#include "document/RStreamingReads.h"

#include <algorithm>
#include <cctype>
#include <cstring>

RCompare::~RCompare()
{
    // Both sides are untracked before the records they describe are freed.
    Untrack(0);
    Untrack(1);
    // records stays null until the first Setup, and the list owns every record in it.
    if (records) {
        for (int i = 0; i < records->Count; ++i)
            delete Rec(i);
        delete records;
    }
}

// Empties the list but keeps the list object, so Setup can reuse it.
void RCompare::Clear()
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // A cleared comparison follows no document: the pages that showed it
    // may close before it is filled again.
    Untrack(0);
    Untrack(1);
    if (records) {
        for (int i = 0; i < records->Count; ++i)
            delete Rec(i);
        records->Count = 0;
    }
    // The sort vectors index records by position, so they are reset together with the list.
    m_sortOrder.clear();
    m_sortInverse.clear();
    Touch();
}

int RCompare::Setup(RByteSource *a, RByteSource *b, Rint64 sA, Rint64 nA, Rint64 sB, Rint64 nB,
                    Rint64 look, Rint64 minMatch, Rint64 quick, int noCase, Rint64 rows)
{
    {
        // The lock covers only the reset; the settings below are written without it.
        std::lock_guard<std::recursive_mutex> guard(lock);
        if (!records)
            records = new RList();
        Clear();
    }
    // Settings are stored before validation, so a comparison that fails its limits still holds its
    // names and sizes.
    documentA = a;
    documentB = b;
    nameA = a ? a->GetName() : QString();
    nameB = b ? b->GetName() : QString();
    lookAhead = look;
    minimumMatch = minMatch;
    quickMatch = quick == 0 ? DefaultQuickMatch : quick;
    ignoreCase = noCase;
    // Zero picks the default, and the cap keeps the limit within int, the type of the record
    // count.
    maxRows = rows == 0 ? DefaultMaxRows : std::min<Rint64>(rows, INT32_MAX - 1);
    status = 0;
    lookAheadReached = 0;
    comparisonCounter = 0;
    startA = sA;
    sizeA = nA;
    startB = sB;
    sizeB = nB;
    // Written as sA > size - nA so that sA + nA is never formed; for size 100 and nA 30, sA 71
    // fails because 71 > 70.
    if (!a || !b || sA < 0 || sB < 0 || nA < 0 || nB < 0 || sA > a->GetSize() - nA ||
        sB > b->GetSize() - nB)
        return BadLimits;
    if (look < 0 || look > MaxLookAhead || minMatch < 0 || quickMatch < 0 ||
        quickMatch > MaxQuickMatch || maxRows < 0)
        return BadLimits;
    // Sized for the look-ahead plus a quick-match run, with 16384 bytes as the minimum. For
    // example, L 100000 and Q 32 give 100033 bytes.
    m_windowSize = int32_t(std::max<Rint64>(lookAhead + quickMatch + 1, 0x4000));
    m_windowA.bytes.assign(size_t(m_windowSize), 0);
    m_windowB.bytes.assign(size_t(m_windowSize), 0);
    m_windowA.length = m_windowB.length = 0;
    m_windowA.start = m_windowB.start = 0;
    // With ignoreCase set the table maps bytes through toupper (m_fold['a'] == 'A'); otherwise it
    // is the identity. The comparison loops therefore never branch on case.
    for (int c = 0; c < 256; ++c)
        m_fold[c] = uint8_t(ignoreCase ? std::toupper(c) : c);
    return 0;
}

int RCompare::Compare(int type, TFormEdit *a, TFormEdit *b, RByteSource *docA, RByteSource *docB,
                      Rint64 sA, Rint64 nA, Rint64 sB, Rint64 nB, Rint64 look, Rint64 minMatch,
                      Rint64 quick, int noCase, Rint64 rows)
{
    // Pages are kept only for the caller; the comparison itself works on docA and docB.
    pageA = a;
    pageB = b;
    return CompareFiles(type, docA, docB, sA, nA, sB, nB, look, minMatch, quick, noCase, rows);
}

int RCompare::CompareFiles(int type, RByteSource *a, RByteSource *b, Rint64 sA, Rint64 nA,
                           Rint64 sB, Rint64 nB, Rint64 look, Rint64 minMatch, Rint64 quick,
                           int noCase, Rint64 rows)
{
    int result = Setup(a, b, sA, nA, sB, nB, look, minMatch, quick, noCase, rows);
    // A rejected setup returns before any pass, with no records.
    if (result < 0)
        return result;
    if (type == COMPARE_SYNCHRONIZE) {
        // Reads keep no blocks; the page cache keeps what the look-ahead
        // reads again.
        result = CompareSynchronized();
    } else {
        // One pass: its reads leave the page cache as they found it.
        RStreamingReads scan;
        result = CompareSimple();
    }
    // Swapping with empty vectors frees the window memory between comparisons.
    std::vector<uint8_t>().swap(m_windowA.bytes);
    std::vector<uint8_t>().swap(m_windowB.bytes);
    m_windowA.length = m_windowB.length = 0;
    // CompareSynchronized always returns 0, so its read failures, cancellation, depth limit or row
    // limit show up only through status.
    return status != 0 ? status : result;
}

// ---- record builders

int RCompare::Append(RCompareRecord *record)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // At the row limit the record is freed instead of added. status is set, and SyncStep checks it
    // before each step, so the synchronized pass stops too.
    if (records->Count >= maxRows) {
        delete record;
        status = TooManyRecords;
        return TooManyRecords;
    }
    records->Append(record);
    Place(record);
    Touch();
    return 0;
}

int RCompare::AddMatch(Rint64 sA, Rint64 nA, Rint64 sB, Rint64 nB)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    // Empty or negative runs add nothing.
    if (nA <= 0 || nB <= 0)
        return 0;
    // A run shorter than minimumMatch on either side is recorded as a difference, which can then
    // merge with a neighbouring difference.
    if (nA < minimumMatch || nB < minimumMatch)
        return AddDifference(sA, nA, sB, nB);
    const int count = GetRecordCount();
    if (count > 0) {
        RCompareRecord *last = GetRecord(count - 1);
        // Extends a match that ends exactly where this one starts on both sides. A match A 0+10 /
        // B 0+10 followed by AddMatch(10,5,10,5) becomes A 0+15 / B 0+15.
        if (last->type == COMPARE_MATCH && last->End(0) == sA && last->End(1) == sB) {
            last->sizeA += nA;
            last->sizeB += nB;
            Touch();
            return 0;
        }
    }
    return Append(new RCompareRecord{sA, nA, sB, nB, COMPARE_MATCH});
}

int RCompare::AddDifference(Rint64 sA, Rint64 nA, Rint64 sB, Rint64 nB)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (nA <= 0 && nB <= 0)
        return 0;
    // One side may be empty, but sizes below zero are clamped to 0.
    nA = std::max<Rint64>(nA, 0);
    nB = std::max<Rint64>(nB, 0);
    const int count = GetRecordCount();
    if (count > 0) {
        RCompareRecord *last = GetRecord(count - 1);
        // An only-in-B run that ends at sB becomes a difference with this A range. For example, an
        // only-in-A record A 20+4 / B 30+0 followed by AddDifference(24,2,30,3) becomes a
        // difference A 20+6 / B 30+3 by the branch after this one.
        if (last->type == COMPARE_ONLY_IN_B && last->End(1) == sB) {
            last->type = COMPARE_DIFFERENCE;
            last->startA = sA;
            last->sizeA = nA;
            last->sizeB += nB;
            Touch();
            return 0;
        }
        if (last->type == COMPARE_ONLY_IN_A && last->End(0) == sA) {
            last->type = COMPARE_DIFFERENCE;
            last->sizeA += nA;
            last->startB = sB;
            last->sizeB = nB;
            Touch();
            return 0;
        }
        // Differences that are contiguous on both sides merge into one.
        if (last->type == COMPARE_DIFFERENCE && last->End(0) == sA && last->End(1) == sB) {
            last->sizeA += nA;
            last->sizeB += nB;
            Touch();
            return 0;
        }
    }
    return Append(new RCompareRecord{sA, nA, sB, nB, COMPARE_DIFFERENCE});
}

int RCompare::AddOnlyInA(Rint64 sA, Rint64 nA)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (nA <= 0)
        return 0;
    const int count = GetRecordCount();
    // The new record's empty B range is placed where the previous record's B range ends, or at
    // startB, so B positions stay in order.
    Rint64 endB = startB;
    if (count > 0) {
        RCompareRecord *last = GetRecord(count - 1);
        // An A run that continues a difference or only-in-A record extends it.
        if ((last->type == COMPARE_DIFFERENCE || last->type == COMPARE_ONLY_IN_A) &&
            last->End(0) == sA) {
            last->sizeA += nA;
            Touch();
            return 0;
        }
        // A preceding only-in-B record, wherever its A position lies, becomes a difference whose A
        // side is this range.
        if (last->type == COMPARE_ONLY_IN_B) {
            last->type = COMPARE_DIFFERENCE;
            last->startA = sA;
            last->sizeA = nA;
            Touch();
            return 0;
        }
        endB = last->End(1);
    }
    return Append(new RCompareRecord{sA, nA, endB, 0, COMPARE_ONLY_IN_A});
}

int RCompare::AddOnlyInB(Rint64 sB, Rint64 nB)
{
    std::lock_guard<std::recursive_mutex> guard(lock);
    if (nB <= 0)
        return 0;
    const int count = GetRecordCount();
    // Mirrors AddOnlyInA: the empty A range goes at the end of the last A range, or at startA.
    Rint64 endA = startA;
    if (count > 0) {
        RCompareRecord *last = GetRecord(count - 1);
        if ((last->type == COMPARE_DIFFERENCE || last->type == COMPARE_ONLY_IN_B) &&
            last->End(1) == sB) {
            last->sizeB += nB;
            Touch();
            return 0;
        }
        if (last->type == COMPARE_ONLY_IN_A) {
            last->type = COMPARE_DIFFERENCE;
            last->startB = sB;
            last->sizeB = nB;
            Touch();
            return 0;
        }
        endA = last->End(0);
    }
    return Append(new RCompareRecord{endA, 0, sB, nB, COMPARE_ONLY_IN_B});
}

// ---- byte access

bool RCompare::LoadWindow(Window &w, RByteSource *doc, Rint64 position, Rint64 count)
{
    // A window never holds more than m_windowSize bytes, so the demand is clipped to that.
    if (count > m_windowSize)
        count = m_windowSize;
    // The window is reused only when it starts exactly at position. A window that merely contains
    // the bytes but starts elsewhere is reloaded.
    if (w.start == position && w.length >= count)
        return true;
    // Reads as much as fits, clipped at the document end; available is 0 past the end.
    const Rint64 available = std::max<Rint64>(0, doc->GetSize() - position);
    const Rint64 want = std::min<Rint64>(m_windowSize, available);
    const Rint64 got = doc->ReadBytes(position, want, w.bytes.data(), false);
    w.start = position;
    w.length = got;
    // Only missing bytes that were needed count as a failure. With a 1000-byte document, position
    // 900 and count 5, want is 100 and 5 bytes are enough. The failure stays in status.
    if (got < std::min(count, want)) {
        status = ReadFailed;
        return false;
    }
    return true;
}

bool RCompare::BytesEqual(Rint64 i, Rint64 j, bool backwards)
{
    if (i < m_windowA.start || i >= m_windowA.start + m_windowA.length) {
        // For backward walks the window is placed 8192 bytes before i, so that the following steps
        // toward lower offsets stay inside it. With i 10000 the window starts at 1808 and must
        // hold 8193 bytes; with i 100 it starts at 0.
        const Rint64 at = backwards ? std::max<Rint64>(0, i - 8192) : i;
        // False here means a failed read, not unequal bytes; callers tell the two apart through
        // status.
        if (!LoadWindow(m_windowA, documentA, at, i - at + 1))
            return false;
    }
    if (j < m_windowB.start || j >= m_windowB.start + m_windowB.length) {
        const Rint64 at = backwards ? std::max<Rint64>(0, j - 8192) : j;
        if (!LoadWindow(m_windowB, documentB, at, j - at + 1))
            return false;
    }
    // Compared through the fold table, so case is ignored when requested.
    const uint8_t a = m_windowA.bytes[size_t(i - m_windowA.start)];
    const uint8_t b = m_windowB.bytes[size_t(j - m_windowB.start)];
    return m_fold[a] == m_fold[b];
}

// Outside the windows (not reached while the windows span L + Q bytes): a
// direct read that leaves the windows where the search placed them.
bool RCompare::ByteAtEqual(Rint64 i, Rint64 j)
{
    uint8_t a = 0, b = 0;
    // Any short read sets status, and the result is then false whatever the bytes were.
    if (documentA->ReadBytes(i, 1, &a, false) != 1 || documentB->ReadBytes(j, 1, &b, false) != 1) {
        status = ReadFailed;
        return false;
    }
    return m_fold[a] == m_fold[b];
}

bool RCompare::CountComparison(Rint64 n)
{
    const Rint64 before = comparisonCounter;
    comparisonCounter += n;
    // Progress is polled only when the counter crosses a multiple of 1024. Going from 1023 to 1025
    // polls, but going from 1024 to 2047 does not. The result is false only on cancellation.
    if ((before >> 10) == (comparisonCounter >> 10) || !m_progress)
        return true;
    m_progress->Update(0);
    return m_progress->CancelReason.load(std::memory_order_relaxed) == 0;
}

// Offset of the first unequal pair (n when all are equal).
static Rint64 RCompareFirstDifference(const uint8_t *a, const uint8_t *b, Rint64 n,
                                      const uint8_t *fold, bool folding)
{
    Rint64 i = 0;
    if (!folding) {
        // Eight bytes are compared at a time, and memcpy loads them without alignment demands.
        for (; i + 8 <= n; i += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            // With little-endian loads the lowest set bit of x ^ y lies in the first differing
            // byte. x ^ y = 0x0000000000FF0000 gives ctz 16, so the offset is i + 2.
            if (x != y)
                return i + (__builtin_ctzll(x ^ y) >> 3);
        }
        for (; i < n; ++i)
            if (a[i] != b[i])
                return i;
        return n;
    }
    // Folding compares through the table byte by byte.
    for (; i < n; ++i)
        if (fold[a[i]] != fold[b[i]])
            return i;
    return n;
}

// Offset of the first equal pair (n when none is).
static Rint64 RCompareFirstEqual(const uint8_t *a, const uint8_t *b, Rint64 n, const uint8_t *fold)
{
    // Always goes through the table, which is the identity when case is not ignored.
    for (Rint64 i = 0; i < n; ++i)
        if (fold[a[i]] == fold[b[i]])
            return i;
    return n;
}

Rint64 RCompare::MatchForward(Rint64 a, Rint64 b, Rint64 limit)
{
    // Returns how many byte pairs from a and b are equal, up to limit. It returns Cancelled, a
    // negative value, when the user cancels.
    Rint64 done = 0;
    // First whatever the windows already hold, then large direct reads.
    while (done < limit && a + done >= m_windowA.start &&
           a + done < m_windowA.start + m_windowA.length && b + done >= m_windowB.start &&
           b + done < m_windowB.start + m_windowB.length) {
        // Each pass runs to the end of whichever window ends first, then the loop condition checks
        // whether the next pair is still inside both.
        const Rint64 n = std::min({limit - done, m_windowA.start + m_windowA.length - (a + done),
                                   m_windowB.start + m_windowB.length - (b + done)});
        const Rint64 e = RCompareFirstDifference(
            m_windowA.bytes.data() + (a + done - m_windowA.start),
            m_windowB.bytes.data() + (b + done - m_windowB.start), n, m_fold, ignoreCase != 0);
        done += e;
        if (!CountComparison(e))
            return Cancelled;
        if (e < n)
            return done;
    }
    // Beyond the windows the bytes are read in 1 MiB pieces into local buffers. The buffers are
    // allocated only if this path is reached.
    const Rint64 piece = 1 << 20;
    std::vector<uint8_t> bufA, bufB;
    while (done < limit) {
        const Rint64 n = std::min(piece, limit - done);
        if (bufA.empty()) {
            bufA.resize(size_t(piece));
            bufB.resize(size_t(piece));
        }
        const Rint64 ga = documentA->ReadBytes(a + done, n, bufA.data(), false);
        const Rint64 gb = documentB->ReadBytes(b + done, n, bufB.data(), false);
        // On a short read the bytes matched so far are returned and status carries the error for
        // the caller.
        if (ga < n || gb < n) {
            status = ReadFailed;
            return done;
        }
        const Rint64 e =
            RCompareFirstDifference(bufA.data(), bufB.data(), n, m_fold, ignoreCase != 0);
        done += e;
        if (m_progress) {
            m_progress->Update(0);
            if (m_progress->CancelReason.load(std::memory_order_relaxed))
                return Cancelled;
        }
        // Progress was already polled for this piece, so the counter is bumped directly.
        comparisonCounter += e;
        if (e < n)
            break;
    }
    return done;
}

// ---- simple comparison

int RCompare::CompareSimple()
{
    // Only the common length is compared position by position; the rest of the longer side is
    // handled after the loop.
    const Rint64 n = std::min(sizeA, sizeB);
    RProgress *progress = RProgress::Begin(n);
    m_progress = progress;
    const Rint64 block = 1 << 18;
    // Chunks are up to 256 KiB, and never smaller than one byte.
    std::vector<uint8_t> bufA(size_t(std::min(block, std::max<Rint64>(n, 1)))), bufB(bufA.size());
    Rint64 runStart = 0;
    bool runEqual = true;
    bool haveRun = false;
    for (Rint64 off = 0; off < n;) {
        const Rint64 len = std::min<Rint64>(Rint64(bufA.size()), n - off);
        const Rint64 ga =
            documentA->ReadBytes(startA + off, len, bufA.data(), false);
        const Rint64 gb =
            documentB->ReadBytes(startB + off, len, bufB.data(), false);
        if (ga < len || gb < len) {
            // The pass goes on; what could not be read compares as zeros.
            status = ReadFailed;
            std::memset(bufA.data() + std::max<Rint64>(ga, 0), 0,
                        size_t(len - std::max<Rint64>(ga, 0)));
            std::memset(bufB.data() + std::max<Rint64>(gb, 0), 0,
                        size_t(len - std::max<Rint64>(gb, 0)));
        }
        if (!haveRun) {
            // The kind of the first run is taken from the first byte pair.
            runEqual = m_fold[bufA[0]] == m_fold[bufB[0]];
            haveRun = true;
        }
        Rint64 i = 0;
        // Each step finds where the current run ends. A run that reaches the chunk end carries on
        // into the next chunk. For A "abcX" and B "abcY", the match of 3 is added at i = 3, then
        // the unequal run reaches the end and is added after the loop.
        while (i < len) {
            const Rint64 step =
                runEqual ? RCompareFirstDifference(bufA.data() + i, bufB.data() + i, len - i,
                                                   m_fold, ignoreCase != 0)
                         : RCompareFirstEqual(bufA.data() + i, bufB.data() + i, len - i, m_fold);
            i += step;
            if (i < len) {
                const Rint64 at = off + i;
                // Both sides use the same offsets, because this pass never realigns.
                const int r = runEqual ? AddMatch(startA + runStart, at - runStart,
                                                  startB + runStart, at - runStart)
                                       : AddDifference(startA + runStart, at - runStart,
                                                       startB + runStart, at - runStart);
                // Only the row limit stops the loop here; other results of the builders are not
                // acted on.
                if (r == TooManyRecords) {
                    progress->End();
                    m_progress = nullptr;
                    return TooManyRecords;
                }
                runStart = at;
                runEqual = !runEqual;
            }
        }
        off += len;
        comparisonCounter += len;
        progress->Update(len);
        if (progress->CancelReason.load(std::memory_order_relaxed)) {
            progress->End();
            m_progress = nullptr;
            return Cancelled;
        }
    }
    int r = 0;
    // Emits the run still open at the end, unless nothing was compared.
    if (haveRun)
        r = runEqual
                ? AddMatch(startA + runStart, n - runStart, startB + runStart, n - runStart)
                : AddDifference(startA + runStart, n - runStart, startB + runStart, n - runStart);
    progress->End();
    m_progress = nullptr;
    if (r == TooManyRecords)
        return r;
    // The surplus goes to one side: with sizeA 10 and sizeB 7, A bytes startA+7..+3 are only in A.
    if (sizeA > sizeB)
        r = AddOnlyInA(startA + sizeB, sizeA - sizeB);
    else if (sizeB > sizeA)
        r = AddOnlyInB(startB + sizeA, sizeB - sizeA);
    return r;
}

// ---- synchronized comparison

int RCompare::CompareSynchronized()
{
    // One entry per diagonal from -(L+1) to L+1, with the centre at L+1. This leaves room for the
    // k-1 and k+1 lookups at k = ±L.
    m_table.assign(size_t(2 * lookAhead + 3), DiagonalEntry{0, 0, 0, -1, 0});
    m_tableCentre = int32_t(lookAhead + 1);
    smallInput = sizeA < lookAhead && sizeB < lookAhead;
    RProgress *progress = RProgress::Begin(sizeA + sizeB);
    m_progress = progress;
    Rint64 posA = startA, remA = sizeA, posB = startB, remB = sizeB;
    // Each step consumes bytes from the remainders, and progress advances by the number consumed.
    while (remA > 0 || remB > 0) {
        const Rint64 before = remA + remB;
        const StepResult r = SyncStep(posA, remA, posB, remB, 0);
        progress->Update(before - (remA + remB));
        if (r == StepStop)
            break;
        if (progress->CancelReason.load(std::memory_order_relaxed)) {
            status = Cancelled;
            break;
        }
    }
    progress->End();
    m_progress = nullptr;
    std::vector<DiagonalEntry>().swap(m_table);
    return 0;
}

RCompare::StepResult RCompare::SyncStep(Rint64 &posA, Rint64 &remA, Rint64 &posB, Rint64 &remB,
                                        int depth)
{
    // Bounds the recursion on the bytes before each run.
    if (depth > MaxDepth) {
        status = TooDeep;
        return StepStop;
    }
    // An error from any earlier step, including in a recursive call, stops this one.
    if (status != 0)
        return StepStop;
    if (remA == 0 && remB == 0)
        return StepStop;
    auto advance = [&](Rint64 a, Rint64 b) {
        posA += a;
        remA -= a;
        posB += b;
        remB -= b;
    };
    // Once one side is used up, the rest of the other side exists only there.
    if (remA == 0) {
        AddOnlyInB(posB, remB);
        advance(0, remB);
        return StepStop;
    }
    if (remB == 0) {
        AddOnlyInA(posA, remA);
        advance(remA, 0);
        return StepStop;
    }
    Rint64 x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const Rint64 d = FindSnake(posA, remA, posB, remB, x0, y0, x1, y1);
    if (d == Cancelled) {
        status = Cancelled;
        return StepStop;
    }
    if (d == SnakeLookAheadOut || d == SnakeTooShort) {
        // Forced step through a stretch with too many differences; at least
        // one byte so that a look-ahead of 0 or 1 still moves on. Only a
        // search that used up the look-ahead is worth the user's warning: a
        // short run found within it is just a few changed bytes.
        const Rint64 k = std::max<Rint64>(1, lookAhead / 2);
        const Rint64 a = std::min(remA, k), b = std::min(remB, k);
        AddDifference(posA, a, posB, b);
        if (d == SnakeLookAheadOut)
            lookAheadReached = 1;
        advance(a, b);
        return StepContinue;
    }
    // d equals remA + remB only when the run found has length 0, so everything left differs.
    if (d == remA + remB) {
        AddDifference(posA, remA, posB, remB);
        advance(remA, remB);
        return StepStop;
    }
    // Zero means one run covers both remainders completely.
    if (d == 0) {
        AddMatch(posA, remA, posB, remB);
        advance(remA, remB);
        return StepStop;
    }
    // d == 1 means the sides differ by one byte and the run covers all of the shorter side. For
    // remA 5 and remB 4 with the run at x0 = 1, A byte 0 is only in A and A 1..5 matches B 0..4.
    // The empty AddMatch in front of it adds nothing.
    if (d == 1) {
        if (remA > remB) {
            if (x0 == 0 || x0 == remA) {
                AddMatch(posA, remB, posB, remB);
                AddOnlyInA(posA + remB, 1);
            } else {
                AddMatch(posA, x0 - 1, posB, x0 - 1);
                AddOnlyInA(posA + x0 - 1, 1);
                AddMatch(posA + x0, x1 - x0, posB + y0, y1 - y0);
            }
        } else {
            if (y0 == 0 || y0 == remB) {
                AddMatch(posA, remA, posB, remA);
                AddOnlyInB(posB + remA, 1);
            } else {
                AddMatch(posA, y0 - 1, posB, y0 - 1);
                AddOnlyInB(posB + y0 - 1, 1);
                AddMatch(posA + x0, x1 - x0, posB + y0, y1 - y0);
            }
        }
        advance(remA, remB);
        return StepStop;
    }
    // Grow the run as far as the bytes stay equal on both ends.
    while (x0 > 0 && y0 > 0) {
        // Backward steps use the windows placed 8192 bytes behind. A false caused by a failed read
        // is caught by the status check after the loop.
        if (!BytesEqual(posA + x0 - 1, posB + y0 - 1, true))
            break;
        --x0;
        --y0;
        if (!CountComparison()) {
            status = Cancelled;
            return StepStop;
        }
    }
    if (status != 0)
        return StepStop;
    // Grows the run forward until a difference appears or the shorter remainder ends.
    const Rint64 more = MatchForward(posA + x1, posB + y1, std::min(remA - x1, remB - y1));
    if (more == Cancelled) {
        status = Cancelled;
        return StepStop;
    }
    x1 += more;
    y1 += more;
    if (status != 0)
        return StepStop;
    // The bytes before the run are compared first, on copies of the positions, so records stay in
    // order. The outer position moves only through advance.
    Rint64 pa = posA, ra = x0, pb = posB, rb = y0;
    while (ra > 0 || rb > 0)
        if (SyncStep(pa, ra, pb, rb, depth + 1) == StepStop)
            break;
    if (status != 0)
        return StepStop;
    // A run shorter than minimumMatch is recorded as a difference by AddMatch.
    AddMatch(posA + x0, x1 - x0, posB + y0, y1 - y0);
    advance(x1, y1);
    return status != 0 ? StepStop : StepContinue;
}

Rint64 RCompare::FindSnake(Rint64 posA, Rint64 remA, Rint64 posB, Rint64 remB, Rint64 &x0,
                           Rint64 &y0, Rint64 &x1, Rint64 &y1)
{
    const Rint64 L = lookAhead, Q = quickMatch, M = minimumMatch;
    // Both windows are moved to the current positions; LoadWindow returns at once when they
    // already start there.
    LoadWindow(m_windowA, documentA, posA, std::min<Rint64>(remA, m_windowSize));
    LoadWindow(m_windowB, documentB, posB, std::min<Rint64>(remB, m_windowSize));
    if (status != 0)
        return SnakeLookAheadOut;
    DiagonalEntry *table = m_table.data() + m_tableCentre;
    // Seeds diagonal 1 so that at d 0 diagonal 0 takes it as predecessor and starts at x 0.
    table[1] = DiagonalEntry{0, 0, 0, -1, 0};
    Rint64 best = -1, bestX = 0, bestY = 0;
    // Window-relative views for the common case of both offsets inside.
    const uint8_t *wa = m_windowA.bytes.data() + (posA - m_windowA.start);
    const uint8_t *wb = m_windowB.bytes.data() + (posB - m_windowB.start);
    // Bytes that each window holds from the current position. Offsets beyond them fall back to
    // ByteAtEqual.
    const Rint64 inA = m_windowA.start + m_windowA.length - posA;
    const Rint64 inB = m_windowB.start + m_windowB.length - posB;
    const bool folding = ignoreCase != 0;
    for (Rint64 d = 0; d <= L; ++d) {
        for (Rint64 k = -d; k <= d; k += 2) {
            DiagonalEntry pred;
            Rint64 x;
            // The predecessor is the neighbouring diagonal that reached further. Coming from k+1
            // keeps x, which skips a B byte; coming from k-1 adds one to x, which skips an A byte.
            if (k == -d || (k != d && table[k - 1].x < table[k + 1].x)) {
                pred = table[k + 1];
                x = pred.x;
            } else {
                pred = table[k - 1];
                x = Rint64(pred.x) + 1;
            }
            Rint64 y = x - k;
            const Rint64 runStart = x;
            // matched accumulates along the whole path, not only this run, so the quick stop fires
            // after Q matched bytes since the search began.
            Rint64 matched = pred.matched;
            bool quick = false;
            while (x < remA && y < remB) {
                bool equal;
                if (x < inA && y < inB)
                    equal = folding ? m_fold[wa[x]] == m_fold[wb[y]] : wa[x] == wb[y];
                else
                    equal = ByteAtEqual(posA + x, posB + y);
                // Cancellation is polled once every 1024 comparisons.
                if ((++comparisonCounter & 1023) == 0 && m_progress) {
                    m_progress->Update(0);
                    if (m_progress->CancelReason.load(std::memory_order_relaxed))
                        return Cancelled;
                }
                if (!equal)
                    break;
                ++x;
                ++y;
                if (++matched >= Q) {
                    quick = true;
                    break;
                }
            }
            // Set by ByteAtEqual after a failed read.
            if (status != 0)
                return SnakeLookAheadOut;
            DiagonalEntry &e = table[k];
            e.x = int32_t(x);
            e.matched = int32_t(matched);
            const Rint64 run = x - runStart;
            // Each entry keeps the longest run on its path: either the new run or the
            // predecessor's.
            if (run >= pred.length) {
                e.startX = int32_t(runStart);
                e.startY = int32_t(runStart - k);
                e.length = int32_t(run);
            } else {
                e.startX = pred.startX;
                e.startY = pred.startY;
                e.length = pred.length;
            }
            // A path is a candidate once it has made a quick match or reached the end of both
            // sides.
            if ((quick || (x >= remA && y >= remB)) && e.length > best) {
                best = e.length;
                bestX = e.startX;
                bestY = e.startY;
            }
        }
        // The first round that has a candidate decides, keeping its longest run.
        if (best >= 0) {
            // A run of 3 bytes or fewer is not used when minimumMatch is above 7, which forces a
            // step instead.
            if (best <= 3 && M > 7)
                return SnakeTooShort;
            x0 = bestX;
            y0 = bestY;
            x1 = x0 + best;
            y1 = y0 + best;
            // Bytes outside the run, for example remA 10, remB 12 and best 8 give 6. SyncStep
            // reads 0 and 1 as special cases.
            return remA + remB - 2 * best;
        }
    }
    // The look-ahead ran out: the longest run seen on any diagonal.
    const DiagonalEntry *longest = &table[0];
    // The scan covers the diagonals from -(L-1) to L-1 and keeps the longest run found in them.
    for (Rint64 k = -(L - 1); k <= L - 1; ++k)
        if (table[k].length > longest->length)
            longest = &table[k];
    // A run below minimumMatch is not worth aligning on, so SyncStep forces a step.
    if (longest->length < M || longest->length < 0)
        return SnakeLookAheadOut;
    x0 = longest->startX;
    y0 = longest->startY;
    x1 = x0 + longest->length;
    y1 = y0 + longest->length;
    return remA + remB - 2 * Rint64(longest->length);
}
