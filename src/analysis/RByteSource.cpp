/*
 * Backs the byte source interface with a default that refuses to append and with two sources: one
 * over a byte array in memory, one over a file read by positional reads on a descriptor. Both
 * clamp reads to their size and return the count copied. Of the two, only the memory source hands
 * out in-place views or grows.
 */
#include "analysis/RByteSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RByteSource::~RByteSource() = default;

Rint64 RByteSource::AppendBytes(const void *, Rint64)
{
    return -1;
}

// The test is written as position > size - count so that position + count cannot overflow. With
// size 10, position 8 and count 4, 8 > 6 gives null.
const uint8_t *RMemoryByteSource::View(Rint64 position, Rint64 count) const
{
    // A range a read would refuse or cut is read the usual way.
    if (position < 0 || count <= 0 || position > m_bytes.size() - count)
        return nullptr;
    return reinterpret_cast<const uint8_t *>(m_bytes.constData()) + position;
}

Rint64 RMemoryByteSource::ReadBytes(Rint64 position, Rint64 count, void *dest, bool)
{
    if (position < 0)
        position = 0;
    const Rint64 size = m_bytes.size();
    if (count <= 0 || position >= size)
        return 0;
    if (count > size - position)
        count = size - position;
    if (count > 0)
        std::memcpy(dest, m_bytes.constData() + position, size_t(count));
    return count;
}

Rint64 RMemoryByteSource::AppendBytes(const void *source, Rint64 count)
{
    // Refuses a negative count or any growth past INT32_MAX bytes in total; a count of 0 appends
    // nothing and returns 0.
    if (count < 0 || count > Rint64(INT32_MAX) - m_bytes.size())
        return -1;
    m_bytes.append(static_cast<const char *>(source), qsizetype(count));
    return count;
}

RDiskByteSource::~RDiskByteSource()
{
    Close();
}

int RDiskByteSource::Open(const QString &path)
{
    Close();
    const QByteArray native = path.toUtf8();
    int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return R_OPEN_FAILED;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return R_OPEN_FAILED;
    }
    m_fd = fd;
    // The size is taken once here, and reads clamp to it even if the file changes later.
    m_size = st.st_size;
    m_path = path;
    return 0;
}

void RDiskByteSource::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
}

Rint64 RDiskByteSource::ReadBytes(Rint64 position, Rint64 count, void *dest, bool)
{
    if (m_fd < 0)
        return 0;
    if (position < 0)
        position = 0;
    if (count <= 0 || position >= m_size)
        return 0;
    if (count > m_size - position)
        count = m_size - position;
    // A short read continues at the next offset and EINTR retries; end of file or an error stops
    // the loop, and the bytes read so far are returned.
    Rint64 done = 0;
    char *out = static_cast<char *>(dest);
    while (done < count) {
        ssize_t n = ::pread(m_fd, out + done, size_t(count - done), off_t(position + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}
