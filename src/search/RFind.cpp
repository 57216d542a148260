// The search core: windows of document bytes, the matchers, single finds,
// find all, replacements and replace all.
#include "search/RFind.h"
#include "base/RRangeMath.h"

#include "base/files/RSystemUtils.h"
#include "base/threads/RProgress.h"
#include "document/RDataBlock.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "document/RStreamingReads.h"
#include "search/RFindRanges.h"

#include <oniguruma.h>

#include <QThread>

#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

RFind::RFind(QObject *parent) : QObject(parent) {}

RFind::~RFind()
{
    FreeRegex();
}

int RFind::SetupFind(RFindPage *page, const RFindSettingsData &settings, const QString &value,
                     const uint8_t *bytes, int byteCount, int findType, int endian, int charSet,
                     Rint64 rangeStart, Rint64 rangeSize)
{
    Mode = 0;
    HasLastFind = 1;
    Wrapped = 0;
    // A read error belongs to the job that met it.
    ReadErrorPosition = -1;
    static_cast<RFindSettingsData &>(Settings) = settings;
    bool ok = false;
    ToleranceValue = Settings.Tolerance.trimmed().toDouble(&ok);
    if (!ok || ToleranceValue < 0)
        ToleranceValue = 0;
    Page = page;
    File = page ? page->GetFile() : nullptr;
    Endian = endian;
    if (page && rangeSize == 0) {
        RangeStart = 0;
        RangeSize = page->GetDataSize();
    } else {
        RangeStart = rangeStart;
        RangeSize = rangeSize;
    }
    if (page && RangeStart == 0 && page->IsTextMode() && page->GetBOMLength() > 0) {
        const int bom = page->GetBOMLength();
        RangeStart = bom;
        RangeSize = qMax<Rint64>(0, RangeSize - bom);
    }
    // A find reads through its own buffers and keeps no blocks: the blocks
    // in memory are those pages show and edits made.
    ResidentReads = 0;
    SetFindValue(findType, value, bytes, byteCount, endian, charSet);
    if (!RegexOn)
        CharSet = FindTypeToCharSet(charSet, FindType);
    if (CharSet < 0 && (RegexOn || WildcardsOn))
        CharSet = 1;
    return 0;
}

int RFind::SetupReplace(RFindPage *page, const RFindSettingsData &settings, const QString &value,
                        const uint8_t *bytes, int byteCount, int findType, int endian, int charSet,
                        Rint64 rangeStart, Rint64 rangeSize, int replaceType,
                        const QString &replaceValue, const uint8_t *replaceBytes,
                        int replaceByteCount)
{
    SetupFind(page, settings, value, bytes, byteCount, findType, endian, charSet, rangeStart,
              rangeSize);
    HasLastReplace = 1;
    SetReplaceValue(replaceType, replaceValue, replaceBytes, replaceByteCount, endian, charSet);
    return 0;
}

void RFind::SetHitColor()
{
    HitColor = Settings.UseCustomColor ? Settings.CustomColor : RFindHost::Get()->FindColor();
}

int RFind::RecordHit(RFindRanges *set, Rint64 position, Rint64 length, int down)
{
    if (m_collect) {
        m_collect->push_back(
            {position, length, HasGroupReferences ? ExpandedReplacement : std::vector<uint8_t>()});
        return 0;
    }
    const Rint64 held = set->GetCurrentFileCount() + Rint64(m_pendingHits.size());
    if (held == 0)
        HitInsertIndex = 0;
    if (Settings.LimitOccurrences && !set->CountOnly && held >= Settings.OccurrenceLimit) {
        FlushHits(set);
        set->SetLimitReached(1);
        return R_OCCURRENCE_LIMIT;
    }
    if (!down || Wrapped) {
        FlushHits(set);
        set->AddHit(position, length, HitColor, nullptr, HitInsertIndex++);
    } else {
        // Hits in file order are appended a window at a time, small
        // enough to stay in cache.
        m_pendingHits.push_back(RRangeItem{position, length, HitColor, nullptr});
        if (m_pendingHits.size() >= 4096)
            FlushHits(set);
    }
    // The clock is read every 64 hits: a signal at most once a second.
    const bool first = held == 0;
    if (!first && (held & 63) != 0)
        return 0;
    const Rint64 now = GetElapsedMs();
    if (now - LastUpdateMs > 1000 || first) {
        FlushHits(set);
        emit FindRangesUpdated(Page, set, position, length);
        LastUpdateMs = now;
    }
    return 0;
}

void RFind::FlushHits(RFindRanges *set)
{
    if (m_pendingHits.empty())
        return;
    if (set)
        set->AddHits(m_pendingHits.data(), int(m_pendingHits.size()));
    m_pendingHits.clear();
}

bool RFind::PlainMatchAt(const uint8_t *p, bool fold) const
{
    const int F = PatternLength;
    if (!fold)
        return std::memcmp(p, Pattern.data(), F) == 0;
    if (CharSet == 4) {
        for (int i = 0; i + 1 < F; i += 2) {
            if (!((p[i] == Pattern[i] && p[i + 1] == Pattern[i + 1]) ||
                  (p[i] == FoldedPattern[i] && p[i + 1] == FoldedPattern[i + 1])))
                return false;
        }
        return true;
    }
    for (int i = 0; i < F; ++i)
        if (p[i] != Pattern[i] && p[i] != FoldedPattern[i])
            return false;
    return true;
}

bool RFind::LineStartsAt(Rint64 position)
{
    if (position <= 0)
        return true;
    if (Page && Page->IsTextMode() && position == Page->GetBOMLength())
        return true;
    if (RegexUnit == 2) {
        uint8_t b[2];
        if (position < 2 || File->ReadBytes(position - 2, 2, b) != 2)
            return true;
        const int c = Endian ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
        return c == '\n' || c == '\r';
    }
    uint8_t b = 0;
    if (File->ReadBytes(position - 1, 1, &b) != 1)
        return true;
    return b == '\n' || b == '\r';
}

namespace {
// Candidate starts an expression is searched over in one library call. A
// pattern such as "a+b" over a long run of a's costs the square of the
// bytes a call sees, and a call neither reports progress nor sees a
// cancel: each call gets the starts of a piece of the window with the
// window's own tail after them, as if the window were that small.
constexpr Rint64 kRegexPiece = 16384;
// How often a long expression search lets the GUI thread see Escape.
constexpr Rint64 kRegexPollMs = 50;
} // namespace

int RFind::SearchRegexWindow(const uint8_t *buf, Rint64 bufPos, int bufLen, Rint64 cLo, Rint64 cHi,
                             int down, RFindRanges *set, Rint64 *matchLength, Rint64 *next,
                             int *code, Rint64 *found)
{
    *found = -1;
    OnigRegion *region = onig_region_new();
    OnigOptionType options = ONIG_OPTION_NONE;
    if (HasCaret && !LineStartsAt(bufPos))
        options |= ONIG_OPTION_NOTBOL;
    const bool rangeEnd = bufPos + bufLen >= RangeEnd(RangeStart, RangeSize);
    const OnigUChar *str = buf;
    const bool wholeWord = Settings.WholeWord && IsTextFindType(FindType);
    const int U = RegexUnit;
    Rint64 lo = cLo - bufPos, hi = cHi - bufPos; // candidate offsets [lo, hi)
    if (U == 2) {
        if ((cLo - RangeStart) & 1)
            ++lo;
    }
    const Rint64 tail = qMax<Rint64>(0, bufLen - hi); // bytes after the last candidate
    // The end of the bytes a piece whose last candidate is top sees, and its
    // options: only the window's own end may be the end of a line.
    auto pieceEnd = [&](Rint64 top, OnigOptionType *o) {
        const Rint64 e = qMin<Rint64>(bufLen, top + 1 + tail);
        *o = options;
        if (e < bufLen || !rangeEnd)
            *o |= ONIG_OPTION_NOTEOL;
        return str + e;
    };
    // Between pieces: the progress moves by the starts passed, and a
    // cancel ends the window.
    Rint64 lastPoll = GetElapsedMs();
    auto passed = [&](Rint64 starts) {
        if (!m_windowProgress)
            return true;
        m_windowProgress->Update(starts);
        m_windowReported += starts;
        bool cancelled = m_windowProgress->IsCancelled();
        const Rint64 now = GetElapsedMs();
        if (!cancelled && now - lastPoll >= kRegexPollMs) {
            lastPoll = now;
            cancelled = m_windowProgress->PollCancel();
        }
        if (cancelled)
            *code = R_CANCELLED;
        return !cancelled;
    };
    if (down) {
        Rint64 s = lo;
        while (s < hi) {
            const Rint64 top = qMin(hi, s + kRegexPiece) - 1;
            OnigOptionType o;
            const OnigUChar *end = pieceEnd(top, &o);
            // The start bound is checked here: the library's own range bound
            // interacts with its literal search and can miss early starts.
            const int r = onig_search(m_regex, str, end, str + s, end, region, o);
            if ((r < 0 && r != ONIG_MISMATCH) || (r >= 0 && r >= hi))
                break;
            if (r < 0 || r > top) {
                if (!passed(top + 1 - s))
                    break;
                s = top + 1;
                continue;
            }
            const int len = region->end[0] - region->beg[0];
            if (wholeWord && !IsWholeWordMatch(WordFlags, len, r, buf, bufLen, CharSet, Endian)) {
                s = r + U;
                continue;
            }
            if (!set && !m_collect) {
                *found = bufPos + r;
                *matchLength = len;
                if (HasGroupReferences)
                    ExpandReplacement(buf, region);
                break;
            }
            if (m_collect && HasGroupReferences)
                ExpandReplacement(buf, region);
            const int rc = RecordHit(set, bufPos + r, len, 1);
            if (rc) {
                *code = rc;
                break;
            }
            s = len > 0 ? r + len : r + U;
            *next = bufPos + s;
        }
    } else {
        Rint64 s = hi - 1;
        if (U == 2 && ((s - lo) & 1))
            --s;
        // Backward, the library's start bound is no bound either: a piece's
        // highest start is the last of its forward matches.
        while (s >= lo) {
            OnigOptionType o;
            const OnigUChar *end = pieceEnd(s, &o);
            const Rint64 bottom = qMax(lo, s - kRegexPiece + U);
            Rint64 r = -1;
            bool failed = false;
            for (Rint64 t = bottom; t <= s;) {
                const int at = onig_search(m_regex, str, end, str + t, end, region, o);
                failed = at < 0 && at != ONIG_MISMATCH;
                if (at < 0 || at > s)
                    break;
                r = at;
                t = at + U;
            }
            if (r < 0) {
                if (failed || !passed(s + U - bottom))
                    break;
                s = bottom - U;
                continue;
            }
            if (onig_match(m_regex, str, end, str + r, region, o) < 0)
                break;
            const int len = region->end[0] - region->beg[0];
            if (wholeWord &&
                !IsWholeWordMatch(WordFlags, len, int(r), buf, bufLen, CharSet, Endian)) {
                s = r - U;
                continue;
            }
            *found = bufPos + r;
            *matchLength = len;
            if (HasGroupReferences)
                ExpandReplacement(buf, region);
            break;
        }
    }
    onig_region_free(region, 1);
    return 0;
}

Rint64 RFind::MatchWindow(const uint8_t *buf, Rint64 bufPos, int bufLen, Rint64 cLo, Rint64 cHi,
                          int down, RFindRanges *set, Rint64 *matchLength, Rint64 *next, int *code)
{
    const int F = PatternLength;
    *next = cHi;
    if (RegexOn) {
        Rint64 found = -1;
        SearchRegexWindow(buf, bufPos, bufLen, cLo, cHi, down, set, matchLength, next, code,
                          &found);
        return found;
    }
    const bool fold = !Settings.MatchCase && IsTextFindType(FindType) && HasFoldedPattern;
    const bool words = Settings.WholeWord && IsTextFindType(FindType);
    const bool tolerance = ToleranceValue > 0 &&
                           (FindType == FIND_FLOAT || FindType == FIND_DOUBLE) &&
                           (F == 4 || F == 8);
    const Rint64 lo = cLo - bufPos, hi = cHi - bufPos;
    auto accept = [&](Rint64 off, int len) -> int {
        // 1 stop (single find), 0 go on, -1 limit
        if (!set && !m_collect) {
            *matchLength = len;
            return 1;
        }
        if (m_deferHits) {
            m_inPlaceHits.emplace_back(bufPos + off, len);
            return 0;
        }
        const int rc = RecordHit(set, bufPos + off, len, down);
        if (rc) {
            *code = rc;
            return -1;
        }
        return 0;
    };
    if (WildcardsOn) {
        if (LiteralCount == 0)
            return -1;
        if (down) {
            for (Rint64 off = lo; off < hi;) {
                int len = 0;
                if (MatchWildcardsAt(buf, bufLen, int(off), &len)) {
                    const int a = accept(off, len);
                    if (a == 1)
                        return bufPos + off;
                    if (a < 0)
                        return -1;
                    off += qMax(len, 1);
                    *next = qMax<Rint64>(cHi, bufPos + off);
                    continue;
                }
                ++off;
            }
        } else {
            for (Rint64 off = hi - 1; off >= lo; --off) {
                int len = 0;
                if (MatchWildcardsAt(buf, bufLen, int(off), &len)) {
                    *matchLength = len;
                    return bufPos + off;
                }
            }
        }
        return -1;
    }
    auto check = [&](Rint64 off) {
        if (tolerance)
            return MatchesFloat(buf + off, Pattern.data(), F, Endian, ToleranceValue);
        if (!PlainMatchAt(buf + off, fold))
            return false;
        return !words || IsWholeWordMatch(WordFlags, F, int(off), buf, bufLen, CharSet, Endian);
    };
    if (down) {
        Rint64 off = lo;
        while (off < hi) {
            if (!tolerance && F > 0) {
                // The vector filter finds the starts worth a full compare.
                PrepareScan(fold);
                while ((off = m_scan.Next(buf, off, hi)) < hi && !check(off))
                    ++off;
                if (off >= hi)
                    break;
            } else {
                while (off < hi && !check(off))
                    ++off;
                if (off >= hi)
                    break;
            }
            const int a = accept(off, F);
            if (a == 1)
                return bufPos + off;
            if (a < 0)
                return -1;
            off += F; // hits do not overlap
            *next = qMax<Rint64>(cHi, bufPos + off);
        }
        return -1;
    }
    for (Rint64 off = hi - 1; off >= lo; --off) {
        if (check(off)) {
            *matchLength = F;
            return bufPos + off;
        }
    }
    return -1;
}

void RFind::PrepareScan(bool fold)
{
    if (m_scanKind != int(fold)) {
        m_scan.Set(Pattern.data(), fold ? FoldedPattern.data() : nullptr, PatternLength);
        m_scanKind = int(fold);
    }
}

namespace {
// Fewest candidate starts worth matching in place: shorter tails of a piece
// go with the seam copied after them.
constexpr Rint64 kInPlaceLeast = 1024;
// Windows a run of pieces matched in place, or a find all's window read
// ahead, may span.
constexpr Rint64 kInPlaceRun = 4;
constexpr Rint64 kAheadRun = 4;

// One window read ahead: where it was read from, and the candidate starts
// it was read for.
struct RAheadWindow
{
    Rint64 start = 0, want = 0;
    Rint64 lo = 0, hi = 0;
};

// Buffers of finished read-aheads, kept for the next one: fresh memory
// costs a page fault per 4 KiB, many times the time of reading the bytes
// into it.
class RAheadBuffers
{
public:
    static std::vector<uint8_t> Take()
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_free.empty())
            return {};
        std::vector<uint8_t> b = std::move(s_free.back());
        s_free.pop_back();
        return b;
    }
    static void Give(std::vector<uint8_t> &b, size_t most)
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        if (s_free.size() < most && !b.empty())
            s_free.push_back(std::move(b));
    }

private:
    static std::mutex s_mutex;
    static std::vector<std::vector<uint8_t>> s_free;
};
std::mutex RAheadBuffers::s_mutex;
std::vector<std::vector<uint8_t>> RAheadBuffers::s_free;

// The windows after the one being matched, read in order by one helper
// thread while the caller matches: the reads take the document's lock one
// after another on the same thread, with no hand-over of the lock between
// readers, and the reader sleeps only when every slot is full. Never used
// with the document's lock held (the reader takes it).
class RReadAhead
{
public:
    static constexpr int kSlots = 3;

    RReadAhead() = default;
    RReadAhead(const RReadAhead &) = delete;
    RReadAhead &operator=(const RReadAhead &) = delete;
    ~RReadAhead()
    {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_quit = true;
            }
            m_cv.notify_all();
            m_thread.join();
        }
        for (Slot &slot : m_slots)
            RAheadBuffers::Give(slot.buffer, kSlots);
    }

    bool CanStart() const { return m_count < kSlots; }

    void Start(RFile *file, const RAheadWindow &window, bool resident)
    {
        Slot &slot = m_slots[(m_first + m_count) % kSlots];
        ++m_count;
        if (slot.buffer.empty())
            slot.buffer = RAheadBuffers::Take();
        if (!m_thread.joinable() && !m_inline) {
            try {
                m_thread = std::thread([this] { Run(); });
            } catch (const std::system_error &) {
                m_inline = true;
            }
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            slot.file = file;
            slot.window = window;
            slot.resident = resident;
            slot.done = false;
            ++m_pending;
        }
        if (m_inline) {
            // No thread to spare: the read is made here and now.
            std::unique_lock<std::mutex> lock(m_mutex);
            ReadNext(lock);
            return;
        }
        m_cv.notify_all();
    }

    // The oldest window in flight, or null.
    const RAheadWindow *Oldest() const
    {
        return m_count > 0 ? &m_slots[m_first].window : nullptr;
    }

    // Waits for the oldest read. When it ends at start + want and begins
    // there or before (the window before may have ended past its
    // candidates), its bytes are swapped into `into` (they begin at
    // *readStart), *got receives what it read and the result is true; else
    // every read in flight is dropped.
    bool Take(Rint64 start, Rint64 want, std::vector<uint8_t> &into, Rint64 *got,
              Rint64 *readStart)
    {
        if (m_count == 0)
            return false;
        Slot &slot = m_slots[m_first];
        std::unique_lock<std::mutex> lock(m_mutex);
        const RAheadWindow &w = slot.window;
        if (start >= w.start && start + want == w.start + w.want) {
            m_cv.wait(lock, [&] { return slot.done; });
            into.swap(slot.buffer);
            *got = slot.got;
            *readStart = w.start;
            m_first = (m_first + 1) % kSlots;
            --m_count;
            return true;
        }
        m_cv.wait(lock, [this] { return m_pending == 0; });
        m_first = (m_first + m_count) % kSlots;
        m_count = 0;
        return false;
    }

    int InFlight() const { return m_count; }

private:
    struct Slot
    {
        RAheadWindow window;
        RFile *file = nullptr;
        bool resident = false;
        bool done = true;
        std::vector<uint8_t> buffer;
        Rint64 got = 0;
    };

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Reads that keep no blocks are a scan's, on this thread as on the
        // caller's.
        std::optional<RStreamingReads> scan;
        while (true) {
            m_cv.wait(lock, [this] { return m_quit || m_pending > 0; });
            if (m_quit)
                return;
            if (m_slots[m_next].resident)
                scan.reset();
            else if (!scan)
                scan.emplace();
            ReadNext(lock);
        }
    }

    // Reads the next slot asked for, without the mutex while reading: the
    // caller touches a slot only once it is done.
    void ReadNext(std::unique_lock<std::mutex> &lock)
    {
        Slot &slot = m_slots[m_next];
        m_next = (m_next + 1) % kSlots;
        lock.unlock();
        const Rint64 want = slot.window.want;
        if (Rint64(slot.buffer.size()) < want)
            slot.buffer.resize(size_t(want));
        slot.got = slot.file->ReadBytes(slot.window.start, want, slot.buffer.data(), slot.resident);
        lock.lock();
        slot.done = true;
        --m_pending;
        m_cv.notify_all();
    }

    Slot m_slots[kSlots];
    // The caller's side: the oldest slot asked for and how many are.
    int m_first = 0, m_count = 0;
    // Under m_mutex: reads asked for and not done, and the slot the reader
    // takes next.
    int m_pending = 0, m_next = 0;
    bool m_quit = false;
    bool m_inline = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
};
} // namespace

const uint8_t *RFind::PieceInPlace(Rint64 position, Rint64 least, Rint64 *pieceEnd,
                                   Rint64 *seamEnd, RDataBlock **piece)
{
    *pieceEnd = -1;
    *seamEnd = -1;
    *piece = nullptr;
    if (position < 0 || position >= File->Size())
        return nullptr;
    // As ReadBytes would with these flags: pieces read are kept in memory.
    const bool load = ResidentReads != 0 && !RStreamingReads::Active();
    Rint64 start = 0;
    RDataBlock *b = File->FindBlock(position, &start);
    if (!b)
        return nullptr;
    if (b->memory || load) {
        int r = 0;
        Rint64 pieceStart = start;
        b = File->LoadPiece(b, position, &r, start, &pieceStart);
        start = pieceStart;
        if (r == 0 && b->memory && start + b->size - position >= least) {
            *pieceEnd = start + b->size;
            *piece = b;
            return b->memory + (position - start);
        }
    }
    // Copying goes on to the next piece long enough to be matched in place.
    RDataBlock *const head = File->Blocks().Head();
    for (Rint64 end = start + b->size; end - position < WindowSize; end += b->size) {
        b = b->next;
        if (b == head)
            break;
        if ((b->memory || load) && b->size >= least) {
            *seamEnd = end;
            break;
        }
    }
    return nullptr;
}

Rint64 RFind::MatchPiecesInPlace(RDataBlock *piece, Rint64 pieceStart, Rint64 bufStart,
                                 Rint64 cLo, Rint64 cHi, Rint64 rEnd, Rint64 before, Rint64 after,
                                 Rint64 least, RFindRanges *set, Rint64 *matchLength, Rint64 *next,
                                 int *code)
{
    const Rint64 F = PatternLength;
    RDataBlock *const head = File->Blocks().Head();
    RDataBlock *b = piece;
    Rint64 bStart = pieceStart, pos = cLo, from = bufStart;
    // Every piece here holds at least `least` bytes, more than a hit with
    // its context: a seam's bytes lie in the two pieces beside it.
    while (true) {
        const Rint64 bEnd = bStart + b->size;
        const Rint64 hi = qMin(cHi, bEnd - F - after + 1);
        if (pos < hi) {
            const Rint64 to = qMin(rEnd, hi - 1 + F + after);
            Rint64 nx = hi;
            const Rint64 found = MatchWindow(b->memory + (from - bStart), from, int(to - from), pos,
                                             hi, 1, set, matchLength, &nx, code);
            if (found >= 0 || *code) {
                *next = qMax(hi, nx);
                return found;
            }
            pos = qMax(hi, nx);
        }
        // Only pieces already in memory go on with the run: one that is to
        // be read from disk is read in a hold of the lock of its own.
        RDataBlock *nb = b->next;
        if (pos >= cHi || nb == head || !nb->memory || nb->size < least || rEnd <= bEnd)
            break;
        // The seam: the starts whose bytes or context reach into the next
        // piece.
        const Rint64 seamHi = qMin(cHi, bEnd + before);
        if (pos < seamHi) {
            const Rint64 seamFrom = pos - before;
            const Rint64 seamTo = qMin(rEnd, seamHi - 1 + F + after);
            m_seam.resize(size_t(seamTo - seamFrom));
            std::memcpy(m_seam.data(), b->memory + (seamFrom - bStart), size_t(bEnd - seamFrom));
            std::memcpy(m_seam.data() + (bEnd - seamFrom), nb->memory, size_t(seamTo - bEnd));
            Rint64 nx = seamHi;
            const Rint64 found = MatchWindow(m_seam.data(), seamFrom, int(seamTo - seamFrom), pos,
                                             seamHi, 1, set, matchLength, &nx, code);
            if (found >= 0 || *code) {
                *next = qMax(seamHi, nx);
                return found;
            }
            pos = qMax(seamHi, nx);
        }
        // Marked as used once this piece is done with: marking may evict.
        File->LoadPiece(nb, bEnd, nullptr, bEnd);
        b = nb;
        bStart = bEnd;
        from = pos - before;
    }
    *next = pos;
    return -1;
}

int RFind::Search(int down, Rint64 &position, Rint64 endBound, Rint64 rs, Rint64 rsize,
                  int &wrapped, Rint64 &length, RFindRanges *set, RProgress *progress)
{
    if (!File)
        return R_NOT_FOUND;
    const Rint64 F = PatternLength;
    const Rint64 rEnd = rs + rsize;
    const int U = RegexOn ? RegexUnit : 1;
    if (down) {
        if (position < rs)
            position = rs;
        if (endBound < rs)
            endBound = rs;
    }
    if (F <= 0 || rsize < F || (WildcardsOn && LiteralCount == 0))
        return R_NOT_FOUND;
    const Rint64 windowSize = qMax<Rint64>(WindowSize, 3 * F);
    Rint64 before = 0, after = 0;
    if (Settings.WholeWord)
        before = after = 2;
    if (WildcardsOn) {
        before += LeadContext;
        after += TrailContext;
    }
    if (RegexOn) {
        before += LookBehindLength;
        after += RegexMaxLength - U;
    }
    bool ownProgress = false;
    const bool allHits = set || m_collect;
    if (!allHits && Mode == 0 && !progress) {
        progress = RProgress::Begin(rsize);
        ownProgress = true;
    }
    m_windowProgress = progress;
    auto finish = [&](int r) {
        FlushHits(set);
        m_windowProgress = nullptr;
        if (ownProgress)
            progress->End();
        return r;
    };
    Rint64 lastFlush = GetElapsedMs();
    Rint64 pos = position;
    // Forward searches other than expressions match the pieces already in
    // memory where they lie; copies carry only the seams between pieces
    // (and what is not in memory). Replacements edit what they read, so
    // they copy.
    const bool inPlace = down && !RegexOn && !m_collect;
    const Rint64 least = kInPlaceLeast + F + before + after;
    // Forward windows read while the one before is matched; replacements
    // edit between windows, so they read each one when they come to it.
    const bool readAhead = down && !m_collect;
    std::optional<RStreamingReads> scan;
    if (ResidentReads == 0)
        scan.emplace();
    const bool resident = ResidentReads != 0 && !RStreamingReads::Active();
    RReadAhead ahead;
    // Find alls read ahead in larger windows: each is one hand-over between
    // threads and one turn of the document's lock.
    const Rint64 aheadSize = allHits ? kAheadRun * windowSize : windowSize;
    Rint64 aheadFrom = 0; // where the next window to read ahead begins
    int copiedWindows = 0;
    Rint64 sincePoll = 0;
    while (true) {
        Rint64 cLo, cHi; // candidate starts [cLo, cHi)
        Rint64 cHiAll = 0; // forward: the bound before the window's
        if (down) {
            cLo = pos;
            cHi = rEnd - F + 1;
            if (wrapped)
                cHi = qMin(cHi, endBound);
            if (cLo >= cHi) {
                if (wrapped)
                    return finish(R_NOT_FOUND);
                pos = rs;
                wrapped = 1;
                Wrapped = 1;
                if (!Settings.AllowWrapping || rs == endBound)
                    return finish(R_NOT_FOUND);
                continue;
            }
            cHiAll = cHi;
            cHi = qMin(cHi, cLo + windowSize);
        } else {
            cHi = qMin(pos, rEnd - F) + 1;
            cLo = wrapped ? qMax(rs, endBound + 1) : rs;
            if (cHi <= cLo) {
                if (wrapped)
                    return finish(R_NOT_FOUND);
                pos = rEnd - U;
                wrapped = 1;
                Wrapped = 1;
                if (!Settings.AllowWrapping)
                    return finish(R_NOT_FOUND);
                continue;
            }
            cLo = qMax(cLo, cHi - (windowSize - F));
        }
        // A window read ahead that holds cLo is taken whole.
        if (const RAheadWindow *w = down ? ahead.Oldest() : nullptr)
            if (w->lo <= cLo && cLo < w->hi)
                cHi = qMin(cHiAll, w->hi);
        Rint64 bufStart = qMax(rs, cLo - before);
        const uint8_t *buf = nullptr;
        bool taken = false;
        std::optional<RFileLocker> held;
        RDataBlock *piece = nullptr;
        Rint64 pieceEnd = -1;
        if (inPlace) {
            held.emplace(File);
            Rint64 seamEnd = -1;
            buf = PieceInPlace(bufStart, least, &pieceEnd, &seamEnd, &piece);
            if (buf) {
                // A run of pieces goes further than a copied window: it
                // costs no copy, and the lock is held only while it runs.
                cHi = qMin(cHiAll, cLo + kInPlaceRun * windowSize);
            } else {
                held.reset();
                if (seamEnd >= 0)
                    cHi = qMin(cHi, seamEnd + before);
            }
        }
        const Rint64 bufEnd = qMin(rEnd, cHi - 1 + F + after);
        Rint64 want = bufEnd - bufStart;
        if (!buf) {
            Rint64 got = 0, readStart = bufStart;
            if (ahead.Take(bufStart, want, m_buffer, &got, &readStart)) {
                // The read may begin before bufStart (the window before
                // ended past its candidates): it is matched from there.
                bufStart = readStart;
                want = bufEnd - bufStart;
                taken = true;
            } else {
                if (Rint64(m_buffer.size()) < want)
                    m_buffer.resize(size_t(want));
                got = File->ReadBytes(bufStart, want, m_buffer.data(), resident);
            }
            m_bufferStart = bufStart;
            m_bufferLength = qMax<Rint64>(got, 0);
            if (got < want) {
                if (bufStart >= File->Size())
                    return finish(R_NOT_FOUND);
                ReadErrorPosition = bufStart + qMax<Rint64>(got, 0);
                return finish(R_READ_ERROR);
            }
            buf = m_buffer.data();
            // A full window is likely followed by full ones: find alls read
            // ahead from the first, single finds from the second on, as
            // they mostly end in the first.
            const bool full = cHi - cLo == windowSize || taken;
            if (readAhead && (allHits || ++copiedWindows >= 2) && full) {
                if (ahead.InFlight() == 0)
                    aheadFrom = cHi;
                Rint64 last = rEnd - F + 1;
                if (wrapped)
                    last = qMin(last, endBound);
                while (ahead.CanStart() && aheadFrom < last) {
                    RAheadWindow w;
                    w.lo = aheadFrom;
                    w.hi = qMin(last, aheadFrom + aheadSize);
                    w.start = qMax(rs, aheadFrom - before);
                    w.want = qMin(rEnd, w.hi - 1 + F + after) - w.start;
                    ahead.Start(File, w, resident);
                    aheadFrom = w.hi;
                }
            }
        }
        Rint64 matchLength = 0, next = cHi;
        int code = 0;
        m_deferHits = held.has_value() && set;
        Rint64 found = -1;
        m_windowReported = 0;
        if (piece) {
            found = MatchPiecesInPlace(piece, pieceEnd - piece->size, bufStart, cLo, cHi, rEnd,
                                       before, after, least, set, &matchLength, &next, &code);
            cHi = next; // the run may end early, at a piece not in memory
        } else {
            found = MatchWindow(buf, bufStart, int(want), cLo, cHi, down, set, &matchLength, &next,
                                &code);
        }
        m_deferHits = false;
        held.reset();
        for (const auto &hit : m_inPlaceHits)
            if ((code = RecordHit(set, hit.first, hit.second, down)) != 0)
                break;
        m_inPlaceHits.clear();
        FlushHits(set);
        if (code)
            return finish(code);
        if (found >= 0 && !allHits) {
            position = found;
            length = matchLength;
            return finish(wrapped ? 100 : 0);
        }
        if (down)
            pos = qMax(cHi, next);
        else
            pos = cLo - U;
        if (m_collect && !m_collect->empty()) {
            position = pos; // where the next window begins
            return finish(0);
        }
        if (Mode >= 2)
            EmitSearchingFile(-1);
        if (progress) {
            progress->Update(qMax<Rint64>(0, cHi - cLo - m_windowReported));
            if (progress->IsCancelled())
                return finish(R_CANCELLED);
            // Polling may run the event loop: once a full window's worth.
            sincePoll += cHi - cLo;
            if (sincePoll >= windowSize) {
                sincePoll = 0;
                if (progress->PollCancel())
                    return finish(R_CANCELLED);
            }
        }
        const Rint64 now = GetElapsedMs();
        if (Page && now - lastFlush > 100) {
            Page->FlushRepaint();
            lastFlush = now;
        }
    }
}

int RFind::FindNext(int down, Rint64 &position, Rint64 &length)
{
    const Rint64 start = position, L = length;
    Wrapped = 0;
    int wrapped = 0;
    Rint64 pos = position, len = 0;
    int r = Search(down, pos, start, RangeStart, RangeSize, wrapped, len, nullptr, nullptr);
    if ((r == 0 || r == 100) && pos == start && len == L) {
        const int step = RegexOn ? RegexUnit : 1;
        Rint64 p2 = down ? start + step : start - step;
        wrapped = 0;
        Wrapped = 0;
        r = Search(down, p2, start, RangeStart, RangeSize, wrapped, len, nullptr, nullptr);
        if ((r == 0 || r == 100) && !(p2 == start && len == L)) {
            pos = p2;
        } else if (r == 0 || r == 100 || r == R_NOT_FOUND) {
            position = start;
            length = L;
            m_buffer.clear();
            m_buffer.shrink_to_fit();
            return Settings.AllowWrapping ? 100 : R_NO_OTHER_OCCURRENCE;
        }
    }
    if (r == 0 || r == 100) {
        position = pos;
        length = len;
    }
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    return r;
}

int RFind::ReplaceAt(int undoMode, Rint64 position, Rint64 *adjust, int down, Rint64 matchLength,
                     Rint64 *replacementLength, RFindRanges *set, int *limitFlag)
{
    const std::vector<uint8_t> &given = HasGroupReferences ? ExpandedReplacement : Replacement;
    const std::vector<uint8_t> *source = &given;
    std::vector<uint8_t> padded;
    if ((WildcardsOn || RegexOn) && Settings.PadWithZeros && Rint64(given.size()) < matchLength) {
        padded = given;
        padded.resize(size_t(matchLength), 0);
        source = &padded;
    }
    const std::vector<uint8_t> &data = *source;
    if (File->IsReadOnly() || File->GetRunningOperation())
        return R_READ_ONLY;
    const Rint64 n = Rint64(data.size());
    if (n != matchLength && !File->IsPlainFile())
        return R_SIZE_FIXED;
    // The document edits load the pieces they change themselves: no read
    // ahead here.
    if (n == matchLength) {
        if (n > 0)
            File->OverwriteBytes(position, n, data.data(), -1, undoMode);
        if (undoMode == RFile::UndoSingle)
            File->CommitEdit(13);
    } else if (n > 0) {
        if (matchLength > 0)
            File->DeleteBytes(position, matchLength, RFile::UndoCompound);
        File->InsertBytes(position, n, data.data(), -1, undoMode);
        if (undoMode == RFile::UndoSingle)
            File->CommitEdit(12);
    } else {
        if (set)
            set->KeepEmptyHitsAt(position);
        File->DeleteBytes(position, matchLength, undoMode);
        if (set)
            set->ReleaseKeptHits();
        if (undoMode == RFile::UndoSingle)
            File->CommitEdit(14);
    }
    const Rint64 change = n - matchLength;
    if (adjust && position < *adjust)
        *adjust += change;
    RangeSize += change;
    if (replacementLength)
        *replacementLength = n;
    if (set) {
        if (RecordHit(set, position, n, down) == R_OCCURRENCE_LIMIT && limitFlag)
            *limitFlag = 1;
        FlushHits(set);
    }
    (void)down;
    return 0;
}

int RFind::ReplaceRuns(const std::vector<Collected> &hits, RFindRanges *set, int *limitFlag,
                       int *count, Rint64 *lastEnd, Rint64 *lastLength)
{
    if (File->IsReadOnly() || File->GetRunningOperation())
        return R_READ_ONLY;
    const Rint64 n = Rint64(Replacement.size());
    std::vector<Rint64> positions;
    positions.reserve(hits.size());
    for (const Collected &h : hits)
        positions.push_back(h.position);
    if (File->OverwriteRuns(positions, n, Replacement.data(), 0, RFile::UndoCompound) < 0) {
        // The old bytes could not be read (reported): nothing of this
        // window was replaced.
        ReadErrorPosition = positions.front();
        return R_READ_ERROR;
    }
    std::vector<Collected> *collect = m_collect;
    m_collect = nullptr; // replacements go to the set
    *count += int(positions.size());
    if (set && !Wrapped) {
        // The window's replacements go to the set as RecordHit puts them,
        // with the count and the limit looked at once.
        const Rint64 held = set->GetCurrentFileCount() + Rint64(m_pendingHits.size());
        if (held == 0)
            HitInsertIndex = 0;
        size_t room = positions.size();
        if (Settings.LimitOccurrences && !set->CountOnly)
            room = size_t(qBound<Rint64>(0, Settings.OccurrenceLimit - held, Rint64(room)));
        for (size_t i = 0; i < room; ++i) {
            m_pendingHits.push_back(RRangeItem{positions[i], n, HitColor, nullptr});
            if (m_pendingHits.size() >= 4096)
                FlushHits(set);
        }
        const Rint64 now = GetElapsedMs();
        if (room > 0 && (held == 0 || now - LastUpdateMs > 1000)) {
            FlushHits(set);
            emit FindRangesUpdated(Page, set, positions.front(), n);
            LastUpdateMs = now;
        }
        if (room < positions.size()) {
            FlushHits(set);
            set->SetLimitReached(1);
            if (limitFlag)
                *limitFlag = 1;
        }
    } else if (set) {
        for (Rint64 p : positions)
            if (RecordHit(set, p, n, 1) == R_OCCURRENCE_LIMIT && limitFlag)
                *limitFlag = 1;
    }
    FlushHits(set);
    m_collect = collect;
    *lastEnd = positions.back() + n;
    if (lastLength)
        *lastLength = n;
    return 0;
}

int RFind::ReplaceNext(int down, Rint64 &position, Rint64 &length)
{
    const Rint64 start = position, L = length;
    Wrapped = 0;
    int wrapped = 0;
    Rint64 pos = position, len = 0;
    int r = Search(down, pos, start, RangeStart, RangeSize, wrapped, len, nullptr, nullptr);
    if (r != 0 && r != 100)
        return r;
    if (!(pos == start && len == L)) {
        position = pos;
        length = len;
        return r;
    }
    Rint64 replLen = 0;
    Rint64 dummy = 0;
    const int rr = ReplaceAt(RFile::UndoSingle, pos, &dummy, down, len, &replLen, nullptr, nullptr);
    if (rr != 0)
        return rr;
    Rint64 p2 = down ? pos + replLen : pos - 1;
    wrapped = 0;
    Wrapped = 0;
    Rint64 len2 = 0;
    r = Search(down, p2, down ? pos + replLen : pos, RangeStart, RangeSize, wrapped, len2, nullptr,
               nullptr);
    if (r == 0 || r == 100) {
        position = p2;
        length = len2;
        return r == 100 ? 100 : 101;
    }
    if (r == R_CANCELLED || r == R_READ_ERROR)
        return r;
    position = pos;
    length = replLen;
    return 102;
}

int RFind::FindAll(RFindRanges *set, Rint64 from)
{
    Mode = 0;
    LastUpdateMs = GetElapsedMs();
    if (set->ReplaceMode) {
        set->Clear();
        set->ReplaceMode = 0;
    }
    SetHitColor();
    if (!Settings.AllowMultipleFindRanges)
        set->Clear();
    const bool hitTexts =
        WildcardsOn || RegexOn ||
        (IsTextFindType(FindType) && (!Settings.MatchCase || (Page && Page->IsTextMode())));
    set->AddFile(0, File ? File->Name() : QString(), FindText,
                 Page ? Page->GetDataSize() : (File ? File->Size() : 0), hitTexts ? 1 : 0,
                 QString(), 0, CharSet, Endian, FindType);
    if (Settings.AllowMultipleFindRanges)
        set->UpdateIndex();
    HitInsertIndex = 0;
    Wrapped = 0;
    int wrapped = 0;
    Rint64 pos = qMax(from, RangeStart), len = 0;
    RProgress *progress = RProgress::Begin(RangeSize);
    const int r = Search(1, pos, from, RangeStart, RangeSize, wrapped, len, set, progress);
    progress->End();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    if (r == R_OCCURRENCE_LIMIT || r == R_READ_ERROR) {
        set->UpdateIndex();
        return r;
    }
    if (set->GetCurrentFileCount() > 0) {
        set->UpdateIndex();
        return r == R_CANCELLED ? R_CANCELLED : 0;
    }
    set->RemoveFile(set->CurrentFile);
    set->UpdateIndex();
    return r == R_CANCELLED ? R_CANCELLED : R_NOT_FOUND;
}

int RFind::ReplaceAll(RFindRanges *set, Rint64 &position, Rint64 *lastLength, bool keepResults,
                      int *limitFlag)
{
    const int savedMode = Mode;
    LastRefusal = 0;
    if (Page)
        Page->SuspendRepaint(true);
    if (set && !keepResults) {
        set->Clear();
        set->ReplaceMode = 1;
        SetHitColor();
        // A pattern writes different text at each hit: the rows show the
        // text written, not the pattern.
        const bool hitTexts = RegexOn || WildcardsOn || HasGroupReferences;
        set->AddFile(0, File->Name(), FindText, File->Size(), hitTexts ? 1 : 0, ReplaceText, 0,
                     CharSet, Endian, FindType);
        if (Page) {
            Page->SetColorsStale();
            Page->Repaint();
        }
    } else if (set) {
        SetHitColor();
    }
    HitInsertIndex = 0;
    Mode = 1;
    RProgress *progress = RProgress::Begin(RangeSize);
    const int down = 1;
    Rint64 pos = qMax(position, RangeStart);
    Rint64 len = 0;
    // One pass from the position to the range end: wrapping would search
    // the replaced text again.
    int wrapped = 0;
    Wrapped = 0;
    const int savedWrapping = Settings.AllowWrapping;
    Settings.AllowWrapping = 0;
    int count = 0;
    int result = -1;
    Rint64 lastEnd = position;
    int lastKind = 12; // the undo label of the last replacement
    // Window by window: the hits of a window are found on its bytes as they
    // were, then replaced from the first to the last, so no byte is read
    // twice and a replacement is never searched again.
    std::vector<Collected> hits;
    m_collect = &hits;
    bool stop = false;
    while (!stop) {
        hits.clear();
        wrapped = 0;
        Rint64 next = pos;
        result = Search(down, next, next, RangeStart, RangeSize, wrapped, len, nullptr, progress);
        if (hits.empty())
            break;
        Rint64 delta = 0;
        // Equal-length replacements leave the window's bytes where they
        // were: the pieces the edits load are copied from it.
        bool sameLength = !HasGroupReferences && !Replacement.empty();
        for (const Collected &h : hits)
            sameLength = sameLength && h.length == Rint64(Replacement.size());
        if (sameLength && File) {
            // The window's hits in one edit: one undo and journal record, and
            // the document keeps only the replaced bytes of each.
            File->SetKnownBytes(m_bufferStart, m_buffer.data(),
                                qMin<Rint64>(m_bufferLength, Rint64(m_buffer.size())));
            const int rr = ReplaceRuns(hits, set, limitFlag, &count, &lastEnd, lastLength);
            File->SetKnownBytes(0, nullptr, 0);
            if (rr != 0) {
                LastRefusal = rr;
                if (set)
                    set->RefusalCode = rr;
                break;
            }
            lastKind = 13;
            if (progress->IsCancelled()) {
                result = R_CANCELLED;
                break;
            }
            pos = next;
            continue;
        }
        for (const Collected &h : hits) {
            const std::vector<uint8_t> &repl = HasGroupReferences ? h.replacement : Replacement;
            if (h.length == 0 && repl.empty())
                continue; // an empty match replaced by nothing changes nothing
            if (HasGroupReferences)
                ExpandedReplacement = h.replacement;
            Rint64 replLen = 0;
            m_collect = nullptr; // replacements go to the set
            const int rr = ReplaceAt(RFile::UndoCompound, h.position + delta, nullptr, down,
                                     h.length, &replLen, set, limitFlag);
            m_collect = &hits;
            if (rr != 0) {
                LastRefusal = rr;
                if (set)
                    set->RefusalCode = rr;
                stop = true;
                break;
            }
            ++count;
            lastKind = replLen == h.length ? 13 : (replLen == 0 ? 14 : 12);
            lastEnd = h.position + delta + replLen;
            if (lastLength)
                *lastLength = replLen;
            delta += replLen - h.length;
        }
        if (progress->IsCancelled()) {
            result = R_CANCELLED;
            break;
        }
        pos = next + delta;
    }
    m_collect = nullptr;
    progress->End();
    Settings.AllowWrapping = savedWrapping;
    Mode = savedMode;
    if (count > 0 && LastRefusal == 0)
        position = lastEnd;
    // Clean up also after a refusal part way, so the edits made are shown.
    const bool replacedAny = count > 0 && File;
    if (replacedAny) {
        File->CommitEdit(lastKind);
        if (Page)
            Page->UpdateMainWindow();
    }
    if (Page)
        Page->SuspendRepaint(false);
    if (set && !keepResults)
        set->UpdateIndex();
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    if (LastRefusal && count == 0)
        return LastRefusal == R_READ_ERROR ? R_READ_ERROR : R_FAIL;
    if (count > 0)
        return count;
    return result == 0 || result == 100 ? R_NOT_FOUND : result;
}

void RFind::ClampRange()
{
    const Rint64 size = Page ? Page->GetDataSize() : (File ? File->Size() : 0);
    if (RangeEnd(RangeStart, RangeSize) > size)
        RangeSize = qMax<Rint64>(0, size - RangeStart);
}

int RFind::MarkPageClosing(RFindPage *page)
{
    ClosingPage = page;
    if (Page != page)
        return 0;
    QThread::msleep(1000);
    return Page == page ? R_FAIL : 0;
}
