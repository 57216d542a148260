/*
 * Provides recovery files with a positioned stream over a POSIX descriptor and one 64 KiB buffer,
 * which holds either pending writes or cached reads but never both. Writes gather in the buffer
 * from m_writeAt and go out by pwrite when Flush, Seek, Close, Size, Truncate or a Read runs.
 * Reads fill the buffer by pread from the current position. Once a write fails, later writes and
 * flushes fail until the stream is opened again.
 */
#include "workspace/RRecoveryStream.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr size_t kStreamBuffer = 65536;

// A regular file owned by this user with one name: anything else in the
// recovery folder was not written by us.
bool IsOwnRegularFile(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_nlink == 1;
}
} // namespace

RRecoveryStream::RRecoveryStream() : m_buffer(kStreamBuffer) {}

RRecoveryStream::~RRecoveryStream()
{
    Close();
}

bool RRecoveryStream::OpenExisting(const QString &path, bool write)
{
    Close();
    const QByteArray native = QFile::encodeName(path);
    int fd = ::open(native.constData(), (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!IsOwnRegularFile(fd)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_pos = m_durable = 0;
    m_failed = false;
    return true;
}

bool RRecoveryStream::Create(const QString &path)
{
    Close();
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL with O_NOFOLLOW fails on any existing name, a dangling link included, so the file is
    // always newly made, with mode 0600.
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    m_fd = fd;
    m_pos = m_durable = 0;
    m_failed = false;
    return true;
}

bool RRecoveryStream::Close()
{
    if (m_fd < 0)
        return true;
    // The descriptor is closed even when this final flush fails; the result reports only the
    // flush.
    bool ok = Flush();
    ::close(m_fd);
    m_fd = -1;
    m_readLen = 0;
    return ok;
}

Rint64 RRecoveryStream::Size()
{
    Flush();
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        return 0;
    return Rint64(st.st_size);
}

bool RRecoveryStream::Seek(Rint64 pos)
{
    // The flush comes first so that buffered bytes land at their old offsets before the position
    // moves.
    bool ok = Flush();
    m_pos = pos;
    m_durable = pos;
    return ok;
}

void RRecoveryStream::DropReadBuffer()
{
    m_readLen = 0;
}

bool RRecoveryStream::WriteAll(const void *data, size_t count, Rint64 at)
{
    const char *p = static_cast<const char *>(data);
    while (count > 0) {
        ssize_t n = ::pwrite(m_fd, p, count, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            return false;
        }
        p += n;
        at += n;
        count -= size_t(n);
        // m_durable follows the highest offset a completed pwrite has reached.
        m_durable = std::max(m_durable, at);
    }
    return true;
}

bool RRecoveryStream::Flush()
{
    if (m_writeLen == 0)
        return !m_failed;
    const size_t n = m_writeLen;
    // The buffer is emptied before the failure check, so bytes buffered after a failure are
    // dropped, not written.
    m_writeLen = 0;
    if (m_failed)
        return false;
    return WriteAll(m_buffer.data(), n, m_writeAt);
}

bool RRecoveryStream::Write(const void *data, size_t count)
{
    if (m_fd < 0 || m_failed)
        return false;
    DropReadBuffer();
    // A buffer that does not end at m_pos is written out first, so it always holds one contiguous
    // run from m_writeAt.
    if (m_writeLen > 0 && m_writeAt + Rint64(m_writeLen) != m_pos && !Flush())
        return false;
    // With 60000 bytes buffered, an 8000-byte write flushes them and starts a new buffer; a write
    // of 70000 bytes flushes and then goes straight to pwrite at m_pos.
    if (m_writeLen + count > m_buffer.size()) {
        if (!Flush())
            return false;
        if (count >= m_buffer.size()) {
            bool ok = WriteAll(data, count, m_pos);
            if (ok)
                m_pos += Rint64(count);
            return ok;
        }
    }
    if (m_writeLen == 0)
        m_writeAt = m_pos;
    std::memcpy(m_buffer.data() + m_writeLen, data, count);
    m_writeLen += count;
    m_pos += Rint64(count);
    return true;
}

bool RRecoveryStream::Truncate(Rint64 length)
{
    // After a failed write the file is still cut, to end where it is sound.
    Flush();
    DropReadBuffer();
    return m_fd >= 0 && ::ftruncate(m_fd, off_t(length)) == 0;
}

bool RRecoveryStream::Read(void *data, size_t count)
{
    if (m_fd < 0)
        return false;
    if (m_writeLen > 0 && !Flush())
        return false;
    char *out = static_cast<char *>(data);
    while (count > 0) {
        if (m_readLen > 0 && m_pos >= m_readAt && m_pos < m_readAt + Rint64(m_readLen)) {
            size_t off = size_t(m_pos - m_readAt);
            size_t take = std::min(count, m_readLen - off);
            std::memcpy(out, m_buffer.data() + off, take);
            out += take;
            count -= take;
            m_pos += Rint64(take);
            continue;
        }
        // Reads at least a buffer long skip the cache and land directly in the caller's memory.
        if (count >= m_buffer.size()) {
            ssize_t n = ::pread(m_fd, out, count, off_t(m_pos));
            if (n < 0 && errno == EINTR)
                continue;
            // At end of file this returns false, with the bytes read so far already copied and
            // m_pos moved past them.
            if (n <= 0)
                return false;
            out += n;
            count -= size_t(n);
            m_pos += n;
            continue;
        }
        ssize_t n = ::pread(m_fd, m_buffer.data(), m_buffer.size(), off_t(m_pos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_readLen = 0;
            return false;
        }
        m_readAt = m_pos;
        m_readLen = size_t(n);
    }
    return true;
}
