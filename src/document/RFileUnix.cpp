/*
 * Provides the Unix descriptor-backed documents: plain files (RFileUnix), drives (RFileUnixDrive),
 * the factory that picks between them, name parsing and drive listing. RUnixHandleFile keeps the
 * descriptor under a recursive mutex, with -1 meaning closed and -2 meaning suspended: closed now
 * and reopened read-only by ResumeHandle when GetDiskSize or CheckModifiedStat next needs it. A
 * created file is written as an unnamed file beside its target and put under the name only by
 * CommitCreate; closing or deleting the object first discards it. A save's flush is handed to a
 * background thread through a duplicated descriptor, and WhenFlushed reports its outcome. Drive
 * reads and writes round partial sectors through a scratch buffer.
 */
#include "document/RFileUnix.h"
#include "document/RFileProcess.h"

#include "base/containers/RList.h"
#include "base/files/RSystemUtils.h"
#include "base/files/RUnnamedFile.h"
#include "base/threads/RMessages.h"
#include "base/threads/RUiHooks.h"
#include "document/RStreamingReads.h"
#include "platform/RDrives.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utime.h>

// ---- low-level helpers shared by the file and drive classes

namespace RUnixIo {

// Reads exactly count bytes at offset unless the file ends first.
static Rint64 PReadAll(int fd, void *buffer, Rint64 offset, Rint64 count)
{
    Rint64 done = 0;
    auto *p = static_cast<uint8_t *>(buffer);
    while (done < count) {
        // Each call asks for at most 1 GiB (1 << 30) so the size fits size_t and ssize_t; a zero
        // return (end of file) or an error other than EINTR ends the loop, leaving done short of
        // count.
        ssize_t n = pread(fd, p + done, size_t(std::min<Rint64>(count - done, 1 << 30)),
                          off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

// A scan's read, leaving the page cache as the scan found it: what was cached
// stays, what the read brought in is dropped again. A run of such reads on
// one file counts as brought in as a whole, since the kernel reads ahead of
// each one what the next one would then find cached. A compare reads two
// files by turns: two runs are followed.
namespace {
// Records a contiguous range [from, to) that PReadLeavingCache itself read from disk on descriptor
// fd during scan number scan; reads starting inside it skip the cache probe and are dropped as a
// whole.
struct ScanRun
{
    int fd = -1;
    unsigned scan = 0; // which scan on this thread made the run
    Rint64 from = 0, to = 0;
};
// Two slots per thread, one per file of a compare; the newest run always sits in slot 1 and the
// older in slot 0.
thread_local ScanRun t_scanRuns[2];
} // namespace

static Rint64 PReadLeavingCache(int fd, void *buffer, Rint64 offset, Rint64 count)
{
    // A run matches only the same descriptor within the same scan, so a new scan over the same
    // file starts without a run.
    const unsigned scan = RStreamingReads::Scan();
    ScanRun *run = nullptr;
    for (ScanRun &r : t_scanRuns)
        if (r.fd == fd && r.scan == scan)
            run = &r;
    // The end is included: a run from 0 to 65536 makes a read at 65536 part of it, so the next
    // sequential read skips the probe even though readahead has cached it.
    const bool inRun = run && offset >= run->from && offset <= run->to;
    Rint64 cached = 0;
    if (!inRun) {
        // RWF_NOWAIT returns only bytes already in the page cache and fails with EAGAIN when none
        // are, so n is exactly the cached prefix that must stay cached.
        struct iovec io = {buffer, size_t(std::min<Rint64>(count, 1 << 30))};
        ssize_t n;
        do
            n = preadv2(fd, &io, 1, off_t(offset), RWF_NOWAIT);
        while (n < 0 && errno == EINTR);
        // Where the file system cannot tell, the cache is left to the kernel.
        if (n < 0 && errno != EAGAIN)
            return PReadAll(fd, buffer, offset, count);
        cached = n > 0 ? Rint64(n) : 0;
        // Fully cached, or the file ends at offset: nothing was brought in, so nothing is dropped.
        if (cached >= count || n == 0)
            return cached;
    }
    // Only the part after the cached prefix is read and dropped; with count 4096 and 1024 cached,
    // 3072 bytes are read from offset + 1024 and advised away.
    const Rint64 from = offset + cached;
    const Rint64 got = PReadAll(fd, static_cast<uint8_t *>(buffer) + cached, from, count - cached);
    if (got > 0) {
        posix_fadvise(fd, off_t(from), off_t(got), POSIX_FADV_DONTNEED);
        // No run for this descriptor and scan: the older slot is overwritten and the new run takes
        // slot 1.
        if (!run) {
            // The older run makes way.
            t_scanRuns[0] = t_scanRuns[1];
            run = &t_scanRuns[1];
            *run = ScanRun{fd, scan, from, from};
        } else if (!inRun) {
            // A run that this read did not continue restarts at the new position rather than
            // spanning the gap.
            run->from = from;
        }
        run->to = from + got;
    }
    return cached + got;
}

// Same loop as PReadAll for writes: a zero or failed write stops it and the short count reaches
// the caller.
static Rint64 PWriteAll(int fd, const void *data, Rint64 offset, Rint64 count)
{
    Rint64 done = 0;
    auto *p = static_cast<const uint8_t *>(data);
    while (done < count) {
        ssize_t n = pwrite(fd, p + done, size_t(std::min<Rint64>(count - done, 1 << 30)),
                           off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

} // namespace RUnixIo

// ---- RUnixHandleFile

template<class Base> RUnixHandleFile<Base>::~RUnixHandleFile()
{
    // A suspended handle (-2) holds no descriptor, so only values from 0 up are closed.
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
}

template<class Base> bool RUnixHandleFile<Base>::IsOpen() const
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    return m_handle >= 0;
}

template<class Base> int RUnixHandleFile<Base>::CloseHandle()
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
    return 0;
}

// Takes the document lock before the handle mutex, the same order readers use; returns 0 when
// already closed and 1 otherwise, leaving -2 so later callers reopen on demand.
template<class Base> int RUnixHandleFile<Base>::SuspendHandle()
{
    RFileLocker lock(this);
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (m_handle == -1)
        return 0;
    this->CloseHandle();
    m_handle = -2;
    return 1;
}

// Returns 1 when nothing is suspended; a failed reopen restores -2 so the next caller tries again
// rather than seeing a closed file.
template<class Base> int RUnixHandleFile<Base>::ResumeHandle()
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (m_handle != -2)
        return 1;
    if (this->OpenHandle(false, false) != 0) {
        m_handle = -2;
        return R_FAIL;
    }
    this->m_absenceReported = false;
    return 0;
}

// Both bases are instantiated here, since the template's members are defined only in this file.
template class RUnixHandleFile<RFile>;
template class RUnixHandleFile<RFileDrive>;

// ---- RFileUnix

RFileUnix::RFileUnix(int kind) : RUnixHandleFile<RFile>(kind)
{
    // Swap files are created with O_EXCL and mode 0600 instead of through an unnamed file.
    if (kind == KindSwap) {
        m_createMode = CreateExclusive;
    } else if (kind == KindSaveTarget) {
        m_commitOnCreate = false; // the save renames it over the target when done
    }
}

// Deleting an object whose create was never committed discards the unnamed file, so the target's
// name still leads to what it held before.
RFileUnix::~RFileUnix()
{
    // The handle base closes the descriptor afterwards.
    AbandonCreate();
}

QString RFileUnix::CreateTempNameIn(const QString &folder)
{
    return RUnnamedFile::RandomTempName(folder);
}

// Any earlier descriptor is closed and m_writeEnd reset, so Truncate(-1) later measures only the
// writes made through this open.
int RFileUnix::OpenHandle(bool write, bool create)
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = -1;
    m_writeEnd = 0;
    if (create) {
        // With no slash there is no folder to create in; returning 0 with the handle at -1 makes
        // IsOpen false, which callers such as SaveAs treat as a failed open.
        if (!m_name.contains(QLatin1Char('/')))
            return 0; // an untitled document has no file yet
        if (m_createMode == CreateExclusive) {
            QByteArray path = QFile::encodeName(m_name);
            m_handle =
                ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            return m_handle >= 0 ? 0 : R_OPEN_FAILED;
        }
        // Never truncate the target in place: another document may still read
        // it. Write an unnamed file beside it (a kill leaves nothing) and put
        // it in place of the target at the end.
        QString folder = m_name.left(m_name.lastIndexOf(QLatin1Char('/')));
        m_handle = RUnnamedFile::Create(folder, &m_pendingTemp);
        if (m_handle < 0)
            return R_OPEN_FAILED;
        m_pendingCreate = true;
        // Kinds other than save targets put the file under the name at once; a failed commit makes
        // the open fail.
        if (m_commitOnCreate)
            return CommitCreate() == 0 ? 0 : R_OPEN_FAILED;
        return 0;
    }
    QByteArray path = QFile::encodeName(m_name);
    m_handle = ::open(path.constData(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    return m_handle >= 0 ? 0 : R_OPEN_FAILED;
}

int RFileUnix::CommitCreate()
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    // Nothing pending returns 0, so a second commit, or a commit of a file opened without create,
    // changes nothing.
    if (!m_pendingCreate)
        return 0;
    if (m_handle < 0)
        return R_FAIL;
    // Replace the file a link points to, not the link.
    QString target = m_name;
    QFileInfo info(target);
    // exists() follows the link, so only a link whose target exists is resolved; a dangling link
    // is itself replaced.
    if (info.isSymLink() && info.exists())
        target = info.canonicalFilePath();
    const RUnnamedFile::CommitResult placed = RUnnamedFile::Commit(m_handle, m_pendingTemp, target);
    if (placed != RUnnamedFile::Committed) {
        AbandonCreate();
        // Any failure abandons the unnamed file and closes the descriptor; a failed sync is
        // reported as R_SHORT_WRITE, every other failure as R_FAIL.
        return placed == RUnnamedFile::SyncFailed ? R_SHORT_WRITE : R_FAIL;
    }
    m_pendingTemp.clear();
    m_pendingCreate = false;
    return 0;
}

void RFileUnix::AbandonCreate()
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (!m_pendingCreate)
        return;
    // The descriptor belongs to the unnamed file, so it is closed before the file is given up.
    if (m_handle >= 0) {
        ::close(m_handle);
        m_handle = -1;
    }
    RUnnamedFile::Abandon(m_pendingTemp);
    m_pendingTemp.clear();
    m_pendingCreate = false;
}

int RFileUnix::CloseHandle()
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    RUnixHandleFile<RFile>::CloseHandle();
    // Closing before CommitCreate therefore discards the written file.
    AbandonCreate();
    return 0;
}

int RFileUnix::Open(const QString &name, bool readOnly)
{
    m_name = name;
    // Writability is probed by opening read-write and closing at once; the document then keeps
    // only a read-only descriptor.
    if (OpenHandle(true, false) == 0) {
        m_writableOnDisk = true;
        CloseHandle();
    } else {
        m_writableOnDisk = false;
    }
    if (OpenHandle(false, false) != 0)
        return R_FAIL;
    // Records the stat baseline that CheckModifiedStat later compares against.
    UpdateStat(false);
    {
        RFileLocker lock(this);
        if (m_blocks.Count() > 1 || m_size > 0)
            ClearBlocks(); // one block will describe the whole file
        m_size = GetSize();
    }
    return RFile::Open(name, readOnly);
}

// Falls back to seeking to the end when fstat fails; a closed handle or two failures give 0.
Rint64 RFileUnix::GetSize()
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (m_handle < 0)
        return 0;
    struct stat st;
    if (fstat(m_handle, &st) == 0)
        return Rint64(st.st_size);
    off_t end = lseek(m_handle, 0, SEEK_END);
    return end < 0 ? 0 : Rint64(end);
}

// -1 means the size is unknown; CheckSourcesReadable skips the comparison for that value instead
// of treating the file as empty.
Rint64 RFileUnix::GetDiskSize()
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (m_handle == -2 && ResumeHandle() < 0)
        return -1;
    if (m_handle < 0)
        return -1;
    struct stat st;
    if (fstat(m_handle, &st) != 0)
        return -1;
    return Rint64(st.st_size);
}

int RFileUnix::ReadAt(void *buffer, Rint64 offset, Rint64 count, Rint64 *countRead)
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    Rint64 n = 0;
    if (m_handle >= 0)
        n = RStreamingReads::Active() ? RUnixIo::PReadLeavingCache(m_handle, buffer, offset, count)
                                      : RUnixIo::PReadAll(m_handle, buffer, offset, count);
    if (countRead)
        *countRead = n;
    // On a short read the whole buffer is zeroed, including any bytes that were read, while
    // countRead still reports how many arrived.
    if (n < count) {
        std::memset(buffer, 0, size_t(count));
        return R_SHORT_READ;
    }
    return 0;
}

int RFileUnix::WriteAt(const void *data, Rint64 offset, Rint64 count, Rint64 *countWritten)
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    Rint64 n = m_handle >= 0 ? RUnixIo::PWriteAll(m_handle, data, offset, count) : 0;
    if (countWritten)
        *countWritten = n;
    // m_writeEnd keeps the furthest byte written since the open: writes over 0..100 and then
    // 100..250 leave 250.
    if (n > 0 && offset + n > m_writeEnd)
        m_writeEnd = offset + n;
    return n < count ? R_SHORT_WRITE : 0;
}

// The new descriptor is opened before the old one is closed, so a failed reopen leaves the old
// descriptor working.
static int RFileUnixReopen(int &handle, const QString &name, bool write)
{
    int fd = ::open(QFile::encodeName(name).constData(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return R_OPEN_FAILED;
    if (handle >= 0)
        ::close(handle);
    handle = fd;
    return 0;
}

int RFileUnix::ReopenForWrite()
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    // A fresh write session: Truncate(-1) counts only writes from here on.
    m_writeEnd = 0;
    if (m_handle >= 0) {
        // The blocks describe offsets of the file this descriptor reads. When
        // the name now leads to another file (replaced on disk), writing there
        // in place would mix two files: refuse.
        struct stat open, named;
        // A name that no longer exists also refuses the write; if fstat itself fails, no
        // comparison is made and the reopen goes ahead.
        if (fstat(m_handle, &open) == 0 &&
            (::stat(QFile::encodeName(m_name).constData(), &named) != 0 ||
             open.st_dev != named.st_dev || open.st_ino != named.st_ino))
            return R_OPEN_FAILED;
    }
    return RFileUnixReopen(m_handle, m_name, true);
}

int RFileUnix::ReopenReadOnly()
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (RFileUnixReopen(m_handle, m_name, false) == 0)
        return 0;
    // The read-write descriptor still reads; keep it rather than none.
    return m_handle >= 0 ? 0 : R_OPEN_FAILED;
}

// Besides the same device and inode, the file's size on disk must equal the document's size.
bool RFileUnix::HandleMatchesName(bool justReopened)
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (m_handle < 0 || m_deviceType != DeviceFile)
        return false;
    // Opened by the name a moment ago: asking the disk again tells nothing new.
    if (justReopened)
        return true;
    struct stat open, named;
    return fstat(m_handle, &open) == 0 &&
           ::stat(QFile::encodeName(m_name).constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino &&
           Rint64(open.st_size) == m_size;
}

// A name that has vanished counts as replaced (ENOENT), so a save writes a new file under it; any
// other stat error reports false.
bool RFileUnix::IsReplacedOnDisk()
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (m_handle < 0 || m_deviceType != DeviceFile)
        return false;
    struct stat open, named;
    if (fstat(m_handle, &open) != 0)
        return false;
    if (::stat(QFile::encodeName(m_name).constData(), &named) != 0)
        return errno == ENOENT;
    // Only a file can take the document's place; a folder or device under
    // the name makes the write fail as it is.
    return S_ISREG(named.st_mode) && (open.st_dev != named.st_dev || open.st_ino != named.st_ino);
}

// One handed-off flush: whether it has ended, how, and who waits for it
// (guarded by the flusher's mutex).
struct RSaveFlush
{
    // done and ok are set together by the flusher thread; waiting holds callbacks registered
    // before done was set.
    bool done = false;
    bool ok = true;
    std::vector<std::function<void(bool)>> waiting;
};

namespace {
// The flushes of in-place saves, made after the save has returned: once
// written, the bytes are the file's for every reader; the flush only makes
// them outlast a power cut, and on a busy disk it takes many times the
// write. Flushes still pending when the program ends are made first.
class RSaveFlusher
{
public:
    // A function-local static, built on first use and destroyed at program exit, when its
    // destructor waits for the queue to empty.
    static RSaveFlusher &Get()
    {
        static RSaveFlusher flusher;
        return flusher;
    }
    // Takes the descriptor, closed once flushed.
    void Add(int fd, const QString &name, std::shared_ptr<RSaveFlush> flush)
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_queue.push_back({fd, name, std::move(flush)});
        ++m_pending;
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Run(); });
        m_wake.notify_all();
    }
    // Without a flush done is called at once with true; a finished flush calls it at once with its
    // result, outside the mutex; otherwise it runs later on the flusher thread.
    void WhenDone(const std::shared_ptr<RSaveFlush> &flush, std::function<void(bool)> done)
    {
        bool ok = true;
        {
            std::lock_guard<std::mutex> g(m_mutex);
            if (flush && !flush->done) {
                flush->waiting.push_back(std::move(done));
                return;
            }
            if (flush)
                ok = flush->ok;
        }
        done(ok);
    }
    void WaitAll()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_pending == 0; });
    }
    // The hook runs before each fsync and a false result counts as a failed flush; each job copies
    // it, so a change applies from the next job.
    void SetHook(std::function<bool()> hook)
    {
        std::lock_guard<std::mutex> g(m_mutex);
        m_hook = std::move(hook);
    }
    // Run returns only when the queue is empty, so joining here makes every pending flush first.
    ~RSaveFlusher()
    {
        {
            std::lock_guard<std::mutex> g(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    struct Job
    {
        int fd;
        QString name;
        std::shared_ptr<RSaveFlush> flush;
    };
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true) {
            // Wakes for a job or for quitting; a quit with jobs left keeps going until none
            // remain.
            m_wake.wait(lock, [this] { return m_quit || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            Job job = std::move(m_queue.front());
            m_queue.pop_front();
            const std::function<bool()> hook = m_hook;
            lock.unlock();
            // fsync runs even when the hook fails; either failure marks the flush as failed and
            // the descriptor is closed regardless.
            bool ok = !hook || hook();
            ok = fsync(job.fd) == 0 && ok;
            ::close(job.fd);
            if (!ok) {
                const QString text =
                    QStringLiteral("The file '") + job.name +
                    QStringLiteral("' was written, but the disk reported an error while it was "
                                   "flushed. The file on disk may be incomplete.");
                // Not waited for: the window may itself be waiting for the
                // flushes to end.
                if (!RUiHooks::RunOnGuiThread([text] { ShowError(text); }, false))
                    ShowError(text);
            }
            lock.lock();
            job.flush->done = true;
            job.flush->ok = ok;
            // Waiters are taken out under the lock while done is set, so a WhenDone arriving
            // afterwards calls its callback directly instead of joining a list nobody will run.
            std::vector<std::function<void(bool)>> waiting;
            waiting.swap(job.flush->waiting);
            lock.unlock();
            // Outside the lock: a waiter may hand off or wait on another.
            for (auto &done : waiting)
                done(ok);
            lock.lock();
            // Counted down last: once WaitAll returns, no waiter still runs.
            --m_pending;
            m_idle.notify_all();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_wake, m_idle;
    std::deque<Job> m_queue;
    int m_pending = 0;
    bool m_quit = false;
    std::function<bool()> m_hook;
    std::thread m_thread;
};
} // namespace

void RFileUnix::WaitForFlushes()
{
    RSaveFlusher::Get().WaitAll();
}

void RFileUnix::SetFlushHook(std::function<bool()> hook)
{
    RSaveFlusher::Get().SetHook(std::move(hook));
}

// The duplicate shares the open file, so fsync on it flushes this file even after the document
// reopens or closes its own descriptor. Returning 0 at once means a flush error is seen only in
// the message or through WhenFlushed.
int RFileUnix::Sync()
{
    // Made after the save that asks for it has returned (RSaveFlusher); a
    // descriptor that cannot be copied is flushed here and now.
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (m_handle < 0)
        return 0;
    const int fd = fcntl(m_handle, F_DUPFD_CLOEXEC, 0);
    if (fd >= 0) {
        m_lastFlush = std::make_shared<RSaveFlush>();
        RSaveFlusher::Get().Add(fd, m_name, m_lastFlush);
        return 0;
    }
    return fsync(m_handle) == 0 ? 0 : R_SHORT_WRITE;
}

// Refers to the most recent Sync; before any Sync the callback is called at once with true.
void RFileUnix::WhenFlushed(std::function<void(bool)> done)
{
    std::shared_ptr<RSaveFlush> flush;
    {
        std::lock_guard<std::recursive_mutex> g(m_handleMutex);
        flush = m_lastFlush;
    }
    RSaveFlusher::Get().WhenDone(flush, std::move(done));
}

// -1 cuts the file at the furthest byte written since the last open or ReopenForWrite, which is
// how a target written block by block drops old trailing bytes.
int RFileUnix::Truncate(Rint64 length)
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (length == -1)
        length = m_writeEnd;
    if (m_handle < 0 || ftruncate(m_handle, off_t(length)) != 0)
        return R_TRUNCATE_FAILED;
    return 0;
}

// With restoreTimes the recorded access and modified times are written back by name first, then
// read again, so a save that keeps file times stores the restored ones as the new baseline.
void RFileUnix::UpdateStat(bool restoreTimes)
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (m_handle == -1 || m_deviceType != DeviceFile)
        return;
    // Only when times are known (m_modifiedTime non-zero) and keeping them is enabled.
    if (restoreTimes && m_keepFileTime && m_modifiedTime != 0) {
        struct utimbuf times;
        times.actime = time_t(m_accessed);
        times.modtime = time_t(m_modifiedTime);
        utime(QFile::encodeName(m_name).constData(), &times);
    }
    struct statx sx;
    if (m_handle >= 0 &&
        statx(m_handle, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
        // Without a birth time the creation time falls back to the change time.
        m_created = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
        m_accessed = sx.stx_atime.tv_sec;
        m_modifiedTime = sx.stx_mtime.tv_sec;
        // The baseline is the modified time in nanoseconds, the size, the inode and the device
        // packed as major << 32 | minor; CheckModifiedStat builds the same four fields.
        m_seen.mtimeNs = int64_t(sx.stx_mtime.tv_sec) * 1000000000 + sx.stx_mtime.tv_nsec;
        m_seen.size = int64_t(sx.stx_size);
        m_seen.inode = sx.stx_ino;
        m_seen.device = (uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    }
    // Set even when statx failed or the handle is suspended, from the time already held.
    m_lastSeenModified = m_modifiedTime;
}

void RFileUnix::ClearStat()
{
    // A zero m_lastSeenModified turns CheckModifiedStat off until UpdateStat runs again.
    m_created = m_accessed = m_modifiedTime = m_lastSeenModified = 0;
    m_seen = SeenStat();
}

int RFileUnix::CheckModifiedOnDisk()
{
    const int changed = CheckModifiedStat();
    if (changed) {
        // The small-read window holds the old bytes; the document reads
        // through to the changed file from now on. File lock first, as the
        // readers take it.
        RFileLocker lock(this);
        DropReadWindow();
    }
    return changed;
}

int RFileUnix::CheckModifiedStat()
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    // A suspended handle is reopened first; if that fails the check reports no change.
    if (m_handle == -2)
        ResumeHandle();
    if (m_handle < 0 || m_deviceType != DeviceFile || m_lastSeenModified == 0)
        return 0;
    // The name, not the handle: a file replaced by a rename keeps the old
    // one open. A name that is gone is the deletion check's business. Only
    // metadata is read, never the file's bytes.
    struct statx sx;
    if (statx(AT_FDCWD, QFile::encodeName(m_name).constData(), 0, STATX_BASIC_STATS, &sx) != 0)
        return 0;
    SeenStat now;
    now.mtimeNs = int64_t(sx.stx_mtime.tv_sec) * 1000000000 + sx.stx_mtime.tv_nsec;
    now.size = int64_t(sx.stx_size);
    now.inode = sx.stx_ino;
    now.device = (uint64_t(sx.stx_dev_major) << 32) | sx.stx_dev_minor;
    // Any difference counts, so a file replaced by one with the same modified time but another
    // inode is still reported.
    if (now == m_seen)
        return 0;
    // Each change is reported once.
    m_seen = now;
    m_lastSeenModified = sx.stx_mtime.tv_sec;
    return 1;
}

Rint64 RFileUnix::GetModifiedTimeMs()
{
    // Only second precision is kept, so the result is a multiple of 1000; untitled documents
    // report 0.
    return m_untitled ? 0 : m_lastSeenModified * 1000;
}

// which selects 0 created, 1 modified, 2 accessed, shown in local time with the given Qt format.
QString RFileUnix::TimeText(int which, const QString &format)
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (m_handle < 0)
        return QString();
    struct statx sx;
    if (statx(m_handle, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return QString();
    // Without a birth time the creation stays unknown: the change time is
    // a different fact.
    if (which == 0 && !(sx.stx_mask & STATX_BTIME))
        return QString();
    int64_t t = which == 0   ? sx.stx_btime.tv_sec
                : which == 1 ? sx.stx_mtime.tv_sec
                             : sx.stx_atime.tv_sec;
    return QDateTime::fromSecsSinceEpoch(t, Qt::LocalTime).toString(format);
}

QString RFileUnix::GetCreatedTimeText(const QString &format)
{
    return TimeText(0, format);
}
QString RFileUnix::GetModifiedTimeText(const QString &format)
{
    return TimeText(1, format);
}
QString RFileUnix::GetAccessedTimeText(const QString &format)
{
    return TimeText(2, format);
}

// ---- RFileDrive

RFileDrive::RFileDrive(int kind) : RFile(kind)
{
    // Logical drive until Open reads the real type from the name.
    m_deviceType = DeviceLogicalDrive;
}

void RFileDrive::ReportReadError()
{
    ShowError(QStringLiteral(
        "Error reading data from the drive. This operation may not be supported on this drive.\n"));
}

// Only the restart choice (button id 6) returns R_OPEN_FAILED; every other path shows a message
// and returns 0. When running as root no restart is offered.
int RFileDrive::ReportOpenError(int code)
{
    if (code == R_DRIVE_FIRST_SECTOR) {
        if (!m_fileSystem.isEmpty())
            ShowError(
                QStringLiteral("Drive cannot be opened. Reading drives with the file system '") +
                m_fileSystem + QStringLiteral("' may not be supported."));
        else
            ShowError(
                QStringLiteral("Drive cannot be opened. Data could not be read from the drive."));
        return 0;
    }
    QString text = QStringLiteral("Could not open '") + m_name +
                   QStringLiteral("'. If this is a removable drive, make sure a disk is in the "
                                  "drive. If a disk is in the drive or this is a non-removable "
                                  "drive, make sure you have administrative privileges to edit "
                                  "the drive.");
    if (IsRoot()) {
        ShowError(text);
        return 0;
    }
    int r = ShowMessageBox(4, text, RMessageButton(QStringLiteral("&OK"), 0),
                           RMessageButton(QStringLiteral("&Restart as Administrator"), 6));
    return r == 6 ? R_OPEN_FAILED : 0;
}

// A mount point "/mnt/usb" gives "Drive_mnt_usb".
QString RFileDrive::GetDisplayName() const
{
    // A display name is a file-name part (Save As suggests it): a mount
    // point's separators would make it a path into folders that do not exist.
    if (m_deviceType == DeviceLogicalDrive)
        return QStringLiteral("Drive") + QString(m_drivePart).replace(QLatin1Char('/'), QLatin1Char('_'));
    if (m_deviceType == DevicePhysicalDrive)
        return QStringLiteral("PhysicalDrive") + m_drivePart;
    return QString();
}

QString RFileDrive::GetDescription() const
{
    if (m_deviceType != DeviceLogicalDrive && m_deviceType != DevicePhysicalDrive)
        return QString();
    return m_devicePath;
}

// ---- RFileUnixDrive

RFileUnixDrive::RFileUnixDrive(int kind) : RUnixHandleFile<RFileDrive>(kind) {}

RFileUnixDrive::~RFileUnixDrive()
{
    // Releases any volume lock the drive still holds.
    UnlockVolume();
}

// Returns 1 both when the lock is taken now and when it was already held; on failure the system's
// error text is kept in m_lockError.
int RFileUnixDrive::LockVolume()
{
    if (m_lockHandle >= 0)
        return 1;
    int error = 0;
    m_lockHandle = RDrives::LockDevice(m_devicePath.toStdString(), &error);
    if (m_lockHandle < 0) {
        m_lockError = QString::fromLocal8Bit(strerror(error));
        return R_LOCK_VOLUME_FAILED;
    }
    m_lockError.clear();
    return 1;
}

int RFileUnixDrive::UnlockVolume()
{
    RDrives::UnlockDevice(m_lockHandle);
    m_lockHandle = -1;
    return 0;
}

int RFileUnixDrive::OpenHandle(bool write, bool create)
{
    // Drives cannot be created, so a save target on a drive always fails to open this way.
    if (create)
        return R_OPEN_FAILED;
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    if (m_handle >= 0)
        ::close(m_handle);
    m_handle = RDrives::OpenDevice(m_devicePath.toStdString(), write);
    return m_handle >= 0 ? 0 : R_OPEN_FAILED;
}

int RFileUnixDrive::Open(const QString &name, bool readOnly)
{
    m_name = name;
    // The part between the prefix and the colon names the mount point or the disk number.
    m_deviceType = GetDeviceTypeFromName(name, &m_drivePart);
    if (m_blocks.Count() > 1 || m_size > 0)
        ClearBlocks();
    if (m_deviceType == DeviceLogicalDrive) {
        LogicalDriveInfo *info = FindLogicalDrive(m_drivePart);
        if (!info)
            return R_OPEN_FAILED;
        m_size = info->size;
        m_sectorSize = info->sectorSize;
        m_devicePath = QString::fromStdString(
            RDrives::DevicePath(QString::fromUtf16(info->device).toStdString()));
        m_fileSystem = QString::fromUtf16(info->fileSystem);
        delete info;
    } else if (m_deviceType == DevicePhysicalDrive) {
        PhysicalDriveInfo *info = GetPhysicalDriveInfo(m_drivePart);
        if (!info)
            return R_OPEN_FAILED;
        m_size = info->size;
        m_sectorSize = info->sectorSize;
        m_devicePath = QString::fromUtf16(info->device);
        delete info;
    } else {
        return R_OPEN_FAILED;
    }
    // A size or sector size of zero from the drive information refuses the open, since the sector
    // arithmetic in ReadAt and WriteAt needs both.
    if (m_size <= 0 || m_sectorSize <= 0)
        return R_OPEN_FAILED;
    if (OpenHandle(true, false) == 0) {
        m_writableOnDisk = true;
        CloseHandle();
    } else {
        m_writableOnDisk = false;
    }
    if (OpenHandle(false, false) != 0)
        return R_OPEN_FAILED;
    RFile::Open(name, readOnly);
    // Reading the first sector checks that the device delivers data; R_DRIVE_FIRST_SECTOR is the
    // code ReportOpenError explains with the file system name.
    std::vector<uint8_t> sector(static_cast<size_t>(m_sectorSize));
    if (ReadBytes(0, m_sectorSize, sector.data()) < m_sectorSize)
        return R_DRIVE_FIRST_SECTOR;
    return 0;
}

// Grows and never shrinks, so the largest sector seen stays allocated for the drive's lifetime.
uint8_t *RFileUnixDrive::Scratch(Rint64 size)
{
    if (Rint64(m_scratch.size()) < size)
        m_scratch.resize(size_t(size));
    return m_scratch.data();
}

int RFileUnixDrive::ReadAt(void *buffer, Rint64 offset, Rint64 size, Rint64 *countRead)
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    auto *dest = static_cast<uint8_t *>(buffer);
    // 512 is assumed when the sector size is unknown.
    const Rint64 s = m_sectorSize > 0 ? m_sectorSize : 512;
    Rint64 h = offset % s;
    if (countRead)
        *countRead = 0;
    if (m_handle < 0) {
        std::memset(buffer, 0, size_t(size));
        return R_SHORT_READ;
    }
    // Start and end both on sector bounds: one direct read.
    if (h == 0 && (offset + size) % s == 0) {
        Rint64 n = RUnixIo::PReadAll(m_handle, dest, offset, size);
        if (countRead)
            *countRead = n;
        if (n < size) {
            std::memset(buffer, 0, size_t(size));
            return R_SHORT_READ;
        }
        return 0;
    }
    // Unaligned reads go in up to three parts: with 512-byte sectors, offset 1000 and size 2000,
    // the head reads the sector at 512 and copies 24 bytes, the body reads 1536 bytes from 1024,
    // and the tail copies 440 bytes from the sector at 2560.
    Rint64 count = 0;
    Rint64 remaining = size;
    if (h > 0) {
        uint8_t *sector = Scratch(s);
        if (RUnixIo::PReadAll(m_handle, sector, offset - h, s) < s) {
            std::memset(buffer, 0, size_t(size));
            return R_SHORT_READ;
        }
        Rint64 n = std::min(remaining, s - h);
        std::memcpy(dest, sector + h, size_t(n));
        offset += n;
        dest += n;
        count += n;
        remaining -= n;
    }
    if (remaining >= s) {
        Rint64 body = remaining - remaining % s;
        Rint64 n = RUnixIo::PReadAll(m_handle, dest, offset, body);
        if (n < body) {
            // The rest of the buffer from the body on is zeroed and countRead keeps the bytes
            // delivered before the failure.
            std::memset(dest, 0, size_t(remaining));
            if (countRead)
                *countRead = count + n;
            return R_SHORT_READ;
        }
        offset += body;
        dest += body;
        count += body;
        remaining -= body;
    }
    if (remaining > 0) {
        uint8_t *sector = Scratch(s);
        if (RUnixIo::PReadAll(m_handle, sector, offset, s) < s) {
            std::memset(dest, 0, size_t(remaining));
            if (countRead)
                *countRead = count;
            return R_SHORT_READ;
        }
        std::memcpy(dest, sector, size_t(remaining));
        count += remaining;
    }
    if (countRead)
        *countRead = count;
    return 0;
}

int RFileUnixDrive::WriteAt(const void *data, Rint64 offset, Rint64 size, Rint64 *countWritten)
{
    std::lock_guard<std::recursive_mutex> g(m_handleMutex);
    auto *src = static_cast<const uint8_t *>(data);
    const Rint64 s = m_sectorSize > 0 ? m_sectorSize : 512;
    Rint64 h = offset % s;
    if (countWritten)
        *countWritten = 0;
    if (m_handle < 0)
        return R_SHORT_WRITE;
    // Aligned writes go straight to the device; anything else rewrites whole sectors.
    if (h == 0 && (offset + size) % s == 0) {
        Rint64 n = RUnixIo::PWriteAll(m_handle, src, offset, size);
        if (countWritten)
            *countWritten = n;
        return n < size ? R_SHORT_WRITE : 0;
    }
    Rint64 count = 0;
    Rint64 remaining = size;
    // A partial first sector is read, patched from offset h, and written back whole, so bytes
    // outside the range keep their values.
    if (h > 0) {
        uint8_t *sector = Scratch(s);
        if (RUnixIo::PReadAll(m_handle, sector, offset - h, s) < s)
            return R_SHORT_WRITE;
        Rint64 n = std::min(remaining, s - h);
        std::memcpy(sector + h, src, size_t(n));
        if (RUnixIo::PWriteAll(m_handle, sector, offset - h, s) < s)
            return R_SHORT_WRITE;
        offset += n;
        src += n;
        count += n;
        remaining -= n;
    }
    if (remaining >= s) {
        Rint64 body = remaining - remaining % s;
        if (RUnixIo::PWriteAll(m_handle, src, offset, body) < body)
            return R_SHORT_WRITE;
        offset += body;
        src += body;
        count += body;
        remaining -= body;
    }
    // The partial last sector is patched the same way, keeping the bytes after the written range.
    if (remaining > 0) {
        uint8_t *sector = Scratch(s);
        if (RUnixIo::PReadAll(m_handle, sector, offset, s) < s)
            return R_SHORT_WRITE;
        std::memcpy(sector, src, size_t(remaining));
        if (RUnixIo::PWriteAll(m_handle, sector, offset, s) < s)
            return R_SHORT_WRITE;
        count += remaining;
    }
    if (countWritten)
        *countWritten = count;
    return 0;
}

// ---- names and the factory

RFile *NewFileObject(int kind, int device)
{
    // An unknown device type gives nullptr, which SaveAs reports as R_NOT_DISK_FILE.
    if (device == RFile::DeviceFile)
        return new RFileUnix(kind);
    if (device == RFile::DeviceLogicalDrive || device == RFile::DevicePhysicalDrive)
        return new RFileUnixDrive(kind);
    if (device == RFile::DeviceProcess)
        return new RFileProcess(kind);
    return nullptr;
}

int GetDeviceTypeFromName(const QString &name, QString *part)
{
    if (part)
        part->clear();
    int c = name.indexOf(QLatin1Char(':'));
    // A first colon before index 7 cannot close any of the three prefixes, the shortest being
    // "Drive " with six characters plus a part; such names are plain files.
    if (c < 7)
        return RFile::DeviceFile;
    static const QString drive = QStringLiteral("Drive ");
    static const QString physical = QStringLiteral("Physical Drive ");
    static const QString process = QStringLiteral("Process: ");
    if (name.startsWith(drive)) {
        if (part)
            *part = name.mid(drive.length(), c - drive.length());
        return RFile::DeviceLogicalDrive;
    }
    if (name.startsWith(physical)) {
        if (part)
            *part = name.mid(physical.length(), c - physical.length());
        return RFile::DevicePhysicalDrive;
    }
    if (name.startsWith(process)) {
        // The process part is the text between the last pair of brackets, left empty when they are
        // missing or out of order.
        int open = name.lastIndexOf(QLatin1Char('('));
        int close = name.lastIndexOf(QLatin1Char(')'));
        if (part && open >= 0 && close > open)
            *part = name.mid(open + 1, close - open - 1);
        return RFile::DeviceProcess;
    }
    return RFile::DeviceFile;
}

QString FormatLogicalDriveName(const QString &part)
{
    QString n = QStringLiteral("Drive ") + part;
    // The trailing colon ends the part for GetDeviceTypeFromName: "sda1" becomes "Drive sda1:".
    if (!n.endsWith(QLatin1Char(':')))
        n += QLatin1Char(':');
    return n;
}

QString FormatPhysicalDriveName(const QString &part)
{
    QString n = QStringLiteral("Physical Drive ") + part;
    if (!n.endsWith(QLatin1Char(':')))
        n += QLatin1Char(':');
    return n;
}

static void RDriveCopyText(char16_t *dest, const QString &text)
{
    // At most 255 characters plus a terminator are copied, so dest must hold 256.
    int n = std::min<int>(text.length(), 255);
    for (int i = 0; i < n; ++i)
        dest[i] = text.at(i).unicode();
    dest[n] = 0;
}

static RList *RDriveLogicalList(const QString *only, bool askSizes = true)
{
    RList *list = new RList;
    std::vector<RDrives::Mount> mounts;
    std::vector<std::string> points;
    for (const RDrives::Mount &m : RDrives::Mounts()) {
        if (only && QString::fromStdString(m.mountPoint) != *only)
            continue;
        mounts.push_back(m);
        points.push_back(m.mountPoint);
        // With a mount point named, only the first matching mount is listed.
        if (only)
            break;
    }
    // Sizes are asked in workers with a time limit, so one dead mount
    // cannot stall the caller; it is listed without sizes.
    std::vector<bool> answered(points.size(), false);
    std::vector<RDrives::Space> spaces(points.size());
    if (askSizes)
        spaces = RDrives::QuerySpaces(points, RDrives::kSpaceTimeoutMs, &answered);
    for (size_t i = 0; i < mounts.size(); ++i) {
        const RDrives::Mount &m = mounts[i];
        auto *info = new LogicalDriveInfo;
        RDriveCopyText(info->mountPoint, QString::fromStdString(m.mountPoint));
        RDriveCopyText(info->device, QString::fromStdString(m.device));
        RDriveCopyText(info->fileSystem, QString::fromStdString(m.fileSystem));
        // A mount whose size query did not answer in time, or gave an unusable block size, keeps
        // the default sizes.
        if (answered[i] && spaces[i].blockSize > 0 && spaces[i].blockSize <= INT32_MAX) {
            info->blockSize = int32_t(spaces[i].blockSize);
            info->freeBytes = spaces[i].freeBlocks * info->blockSize;
            info->totalBytes = spaces[i].totalBlocks * info->blockSize;
            info->freeBlocks = spaces[i].freeBlocks;
            info->totalBlocks = spaces[i].totalBlocks;
        }
        int fd = RDrives::OpenDevice(m.devicePath, false);
        if (fd >= 0) {
            info->sectorSize = RDrives::SectorSize(fd);
            ::close(fd);
        }
        // When the device cannot be opened or report its sector size, the size is looked up by the
        // device's last path component.
        if (info->sectorSize <= 0) {
            const size_t slash = m.device.rfind('/');
            info->sectorSize = RDrives::SysfsSectorSize(m.device.substr(slash + 1));
        }
        if (info->sectorSize > 0) {
            info->freeSectors = info->freeBytes / info->sectorSize;
            info->totalSectors = info->totalBytes / info->sectorSize;
        }
        // A logical drive's size is its file system's total bytes.
        info->size = info->totalBytes;
        list->Append(info);
    }
    return list;
}

RList *EnumerateLogicalDrives(bool askSizes)
{
    return RDriveLogicalList(nullptr, askSizes);
}

LogicalDriveInfo *FindLogicalDrive(const QString &mountPoint)
{
    // No mount point named: the first file system.
    RList *list = RDriveLogicalList(mountPoint.isEmpty() ? nullptr : &mountPoint);
    // The caller owns the returned entry; RFileUnixDrive::Open deletes it after copying its
    // fields.
    LogicalDriveInfo *info =
        list->Count > 0 ? static_cast<LogicalDriveInfo *>(list->Items[0]) : nullptr;
    delete list;
    return info;
}

PhysicalDriveInfo *GetPhysicalDriveInfo(const QString &number, RFileUnixDrive *drive)
{
    bool ok = false;
    int n = number.toInt(&ok, 10);
    if (!ok || n < 0)
        return nullptr;
    std::string path = RDrives::PhysicalDrivePath(n);
    if (path.empty())
        return nullptr;
    // An open drive's own descriptor is reused and left open; any other descriptor is opened here
    // and closed again.
    int fd = drive && drive->Handle() >= 0 ? drive->Handle() : RDrives::OpenDevice(path, false);
    if (fd < 0)
        return nullptr;
    auto *info = new PhysicalDriveInfo;
    info->number = n;
    RDriveCopyText(info->device, QString::fromStdString(path));
    info->sectorSize = RDrives::SectorSize(fd);
    if (info->sectorSize <= 0)
        info->sectorSize = RDrives::SysfsSectorSize(path.substr(path.rfind('/') + 1));
    Rint64 bytes = RDrives::DeviceSize(fd);
    if (info->sectorSize > 0 && bytes > 0)
        info->sectorCount = bytes / info->sectorSize;
    // Bytes beyond the last whole sector are dropped, and the size is 0 when the sector size or
    // the device size is unknown.
    info->size = Rint64(info->sectorSize) * info->sectorCount;
    if (!(drive && drive->Handle() == fd))
        ::close(fd);
    return info;
}

RList *EnumeratePhysicalDrives()
{
    // Every entry is tried: disk numbers are sysfs indexes, and a run of
    // empty loop devices must not hide the disks after it.
    RList *list = new RList;
    const int limit = RDrives::DiskNumberLimit();
    for (int n = 0; n < limit; ++n)
        if (PhysicalDriveInfo *info = GetPhysicalDriveInfo(QString::number(n)))
            list->Append(info);
    return list;
}

void FreeDriveList(RList *list, bool physical)
{
    if (!list)
        return;
    // physical must match how the list was built, since each item is deleted as that type.
    for (int i = 0; i < list->Count; ++i) {
        if (physical)
            delete static_cast<PhysicalDriveInfo *>(list->Items[i]);
        else
            delete static_cast<LogicalDriveInfo *>(list->Items[i]);
    }
    delete list;
}
