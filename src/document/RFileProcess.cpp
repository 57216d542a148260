/*
 * Presents a process's readable memory regions as one flat document. SetProcess maps each document
 * offset range to a process address, and Open checks that the first byte can be read. ReadAt and
 * WriteAt split each request at region boundaries through ForEachStretch. Reads carry on past
 * pages that fail: those pages are zeroed and stored in a merged range map, which SourceUnreadable
 * queries and later full reads clear. The first failed read after Open shows a single error box,
 * routed toward the GUI thread.
 */
#include "document/RFileProcess.h"

#include "base/RResult.h"
#include "base/threads/RMessages.h"
#include "base/threads/RUiHooks.h"
#include "document/RProcess.h"
#include "platform/RProcessMemory.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <unistd.h>

RFileProcess::RFileProcess(int kind) : RFile(kind)
{
    m_deviceType = DeviceProcess;
}

RFileProcess::~RFileProcess() = default;

void RFileProcess::SetProcess(RProcess *process)
{
    m_process.reset(process);
    // Spans from an earlier process are dropped even when the new one is null, so Open then fails.
    // ForEachStretch's binary search needs m_spans sorted by local, which holds only if heaps come
    // in ascending localStart order.
    m_spans.clear();
    if (!process)
        return;
    for (int i = 0; i < process->GetHeapCount(); ++i) {
        const RProcessHeap &h = process->GetHeap(i);
        // Unreadable or empty heaps get no span, so any document offset they would cover is found
        // in no span.
        if (h.IsReadable() && h.size > 0)
            m_spans.push_back({h.localStart, h.size, h.start});
    }
}

int RFileProcess::Open(const QString &name, bool readOnly)
{
    m_name = name;
    m_deviceType = DeviceProcess;
    // Drops the blocks of a previous open before the size is replaced.
    if (m_blocks.Count() > 1 || m_size > 0)
        ClearBlocks();
    if (!m_process || m_process->ReadableSize() <= 0 || m_spans.empty())
        return R_OPEN_FAILED;
    m_size = m_process->ReadableSize();
    m_sectorSize = 0;
    m_lastError = 0;
    m_failureReported = false;
    // Writing needs the same permission as reading: what can be read can be
    // written where the region allows it.
    m_writableOnDisk = true;
    // A one-byte probe makes an inaccessible process fail here rather than on every later read.
    uint8_t first = 0;
    int error = 0;
    if (RProcessMemory::Read(m_process->Id(), uint64_t(m_spans.front().address), &first, 1,
                             &error) != 1) {
        // EIO stands in when the call gives no errno, so ReadErrorText still has a reason to
        // explain.
        m_lastError = error ? error : EIO;
        return R_OPEN_FAILED;
    }
    RFile::Open(name, readOnly);
    return 0;
}

bool RFileProcess::IsOpen() const
{
    // Liveness is checked on each call, so the document stops counting as open once the process
    // exits.
    return m_process && RProcessMemory::IsAlive(m_process->Id());
}

int RFileProcess::OpenHandle(bool, bool create)
{
    // The write flag is ignored; only creating is refused.
    if (create || !m_process)
        return R_OPEN_FAILED;
    return 0;
}

template<typename F> bool RFileProcess::ForEachStretch(Rint64 offset, Rint64 count, F f) const
{
    // upper_bound returns the first span starting after offset, and stepping back gives the only
    // span that can contain it.
    auto it = std::upper_bound(m_spans.begin(), m_spans.end(), offset,
                               [](Rint64 p, const Span &s) { return p < s.local; });
    if (it == m_spans.begin())
        return false;
    --it;
    Rint64 done = 0;
    while (done < count) {
        if (it == m_spans.end())
            return false;
        const Rint64 p = offset + done;
        // Stops at a gap between spans or past the last one. With spans [0,100) and [100,150),
        // offset 120 and count 40, f gets 30 bytes, then the iterator reaches end and the result
        // is false.
        if (p < it->local || p >= it->local + it->size)
            return false;
        const Rint64 n = std::min(count - done, it->local + it->size - p);
        if (!f(uint64_t(it->address + (p - it->local)), done, n))
            return false;
        done += n;
        ++it;
    }
    return true;
}

void RFileProcess::NoteFailure(int error)
{
    m_lastError = error ? error : EIO;
    // Only the caller that flips the flag first reports; Open resets it.
    if (m_failureReported.exchange(true))
        return;
    // Reads fail inside painting and on worker threads that hold the
    // document: the box is shown once, later, from the GUI thread.
    const QString text = ReadErrorText();
    // If the hook does not take the call, it is queued on the application's event loop when a main
    // window exists, else shown at once.
    if (!RUiHooks::RunOnGuiThread([text] { ShowError(text); }, false)) {
        if (RUiHooks::HasMainWindow())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [text] { ShowError(text); }, Qt::QueuedConnection);
        else
            ShowError(text);
    }
}

int RFileProcess::ReadAt(void *buffer, Rint64 offset, Rint64 count, Rint64 *countRead)
{
    if (countRead)
        *countRead = 0;
    if (!m_process || count < 0)
        return R_SHORT_READ;
    auto *dest = static_cast<uint8_t *>(buffer);
    const int pid = m_process->Id();
    int error = 0;
    Rint64 prefix = 0; // bytes read before the first that failed
    bool whole = true;
    Rint64 covered = 0;
    // The return value is ignored; covered records how far the stretches reached.
    ForEachStretch(offset, count, [&](uint64_t address, Rint64 at, Rint64 n) {
        const Rint64 got = ReadStretch(pid, address, dest + at, n, offset + at, &error);
        // prefix stops growing at the first short stretch. With stretches of 30, 20 (only 12 read)
        // and 10 bytes, countRead is 30 and the call fails.
        if (whole)
            prefix += got == n ? n : 0;
        whole = whole && got == n;
        covered = at + n;
        return true;
    });
    // Bytes beyond the last reachable span are zeroed so the caller never sees stale buffer
    // contents.
    if (covered < count) {
        // Past the regions (the document is never longer than they are).
        std::memset(dest + covered, 0, size_t(count - covered));
        whole = false;
        if (error == 0)
            error = EFAULT;
    }
    if (countRead)
        *countRead = prefix;
    if (!whole) {
        NoteFailure(error);
        return R_SHORT_READ;
    }
    return 0;
}

Rint64 RFileProcess::ReadStretch(int pid, uint64_t address, uint8_t *dest, Rint64 count,
                                 Rint64 local, int *error)
{
    // Page size is fetched once, falling back to 4096 if sysconf fails.
    static const uint64_t page = [] {
        const long p = ::sysconf(_SC_PAGESIZE);
        return uint64_t(p > 0 ? p : 4096);
    }();
    Rint64 done = 0, got = 0;
    while (done < count) {
        int e = 0;
        const int64_t r =
            RProcessMemory::Read(pid, address + uint64_t(done), dest + done, count - done, &e);
        if (r > 0) {
            done += r;
            got += r;
            continue;
        }
        if (*error == 0)
            *error = e ? e : EFAULT;
        // The page that failed, or everything left once the process is gone.
        const uint64_t at = address + uint64_t(done);
        const Rint64 skip =
            e == ESRCH ? count - done : std::min<Rint64>(count - done, Rint64(page - at % page));
        std::memset(dest + done, 0, size_t(skip));
        RecordUnreadable(local + done, local + done + skip);
        done += skip;
    }
    // A full read clears stale unreadable marks for this stretch; the relaxed flag avoids taking
    // the lock when nothing is recorded.
    if (got == count && m_anyUnreadable.load(std::memory_order_relaxed))
        ForgetUnreadable(local, local + count);
    return got;
}

void RFileProcess::RecordUnreadable(Rint64 start, Rint64 end)
{
    std::lock_guard<std::mutex> lock(m_unreadableMutex);
    // Joined with the ranges it touches, so that pages failing one by one
    // make one range.
    auto it = m_unreadable.upper_bound(start);
    // The test uses >= so that a range ending exactly at start merges. Existing [0,4096) plus new
    // [4096,8192) becomes [0,8192).
    if (it != m_unreadable.begin() && std::prev(it)->second >= start)
        --it;
    while (it != m_unreadable.end() && it->first <= end) {
        start = std::min(start, it->first);
        end = std::max(end, it->second);
        it = m_unreadable.erase(it);
    }
    m_unreadable.emplace(start, end);
    m_anyUnreadable = true;
    NoteUnreadableRecorded();
}

void RFileProcess::ForgetUnreadable(Rint64 start, Rint64 end)
{
    std::lock_guard<std::mutex> lock(m_unreadableMutex);
    auto it = m_unreadable.upper_bound(start);
    // The test is strict here, because a range ending at start has nothing to remove.
    if (it != m_unreadable.begin() && std::prev(it)->second > start)
        --it;
    while (it != m_unreadable.end() && it->first < end) {
        const Rint64 a = it->first, b = it->second;
        it = m_unreadable.erase(it);
        // The parts outside [start, end) are put back. Forgetting [4096,6000) from [0,8192) leaves
        // [0,4096) and [6000,8192).
        if (a < start)
            m_unreadable.emplace(a, start);
        if (b > end)
            it = m_unreadable.emplace(end, b).first;
    }
    m_anyUnreadable = !m_unreadable.empty();
}

bool RFileProcess::SourceUnreadable(Rint64 offset, Rint64 count, uint8_t *mask)
{
    // A lock-free early exit when nothing has been recorded.
    if (!m_anyUnreadable.load(std::memory_order_relaxed) || count <= 0)
        return false;
    std::lock_guard<std::mutex> lock(m_unreadableMutex);
    auto it = m_unreadable.upper_bound(offset);
    if (it != m_unreadable.begin() && std::prev(it)->second > offset)
        --it;
    bool any = false;
    for (; it != m_unreadable.end() && it->first < offset + count; ++it) {
        const Rint64 a = std::max(it->first, offset), b = std::min(it->second, offset + count);
        if (a >= b)
            continue;
        any = true;
        // With no mask the call only answers whether any byte is unreadable.
        if (!mask)
            break;
        // Mask positions are relative to offset and marked 1 per unreadable byte; other positions
        // are left untouched, and the mask must hold count bytes.
        std::memset(mask + (a - offset), 1, size_t(b - a));
    }
    return any;
}

int RFileProcess::WriteAt(const void *data, Rint64 offset, Rint64 count, Rint64 *countWritten)
{
    if (countWritten)
        *countWritten = 0;
    if (!m_process || count < 0)
        return R_SHORT_WRITE;
    const auto *src = static_cast<const uint8_t *>(data);
    const int pid = m_process->Id();
    Rint64 put = 0;
    int error = 0;
    // Stops at the first stretch written short. put still counts its partial bytes, and a range
    // reaching past the spans also fails.
    const bool ok = ForEachStretch(offset, count, [&](uint64_t address, Rint64 at, Rint64 n) {
        const int64_t r = RProcessMemory::Write(pid, address, src + at, n, &error);
        if (r > 0)
            put += r;
        return r == n;
    });
    if (countWritten)
        *countWritten = put;
    if (!ok) {
        // Write failures only record the error; unlike reads, no box is shown.
        m_lastError = error ? error : EFAULT;
        return R_SHORT_WRITE;
    }
    return 0;
}

QString RFileProcess::ReadErrorText() const
{
    QString text = QStringLiteral("Could not read data from process ");
    if (m_process)
        text += m_process->Name() + QStringLiteral(" (") + QString::number(m_process->Id()) +
                QLatin1Char(')');
    text += QLatin1Char('.');
    const int error = m_lastError;
    if (m_process && error != 0) {
        const std::string why = RProcessMemory::Explain(m_process->Id(), error);
        if (!why.empty())
            text += QLatin1Char('\n') + QString::fromStdString(why);
    }
    return text;
}

void RFileProcess::ReportReadError()
{
    ShowError(ReadErrorText());
}

int RFileProcess::ReportOpenError(int)
{
    ShowError(ReadErrorText());
    // Returns 0 whatever code is passed in.
    return 0;
}
