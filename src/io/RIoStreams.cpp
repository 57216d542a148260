#include "io/RIoStreams.h"
#include "base/RRangeMath.h"
#include "base/files/RUnnamedFile.h"

#include "document/RFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- readers

Rint64 RIoMemoryReader::Read(Rint64 position, Rint64 count, uint8_t *dest)
{
    if (position < 0 || count <= 0 || position >= m_size)
        return 0;
    Rint64 n = std::min(count, m_size - position);
    std::memcpy(dest, m_data + position, size_t(n));
    return n;
}

Rint64 RIoDocumentReader::Read(Rint64 position, Rint64 count, uint8_t *dest)
{
    // Streamed, not made resident: an export must not pull a large document
    // into memory.
    return m_file->ReadBytes(position, count, dest, false, true);
}

Rint64 RIoDocumentReader::Size() const
{
    return m_file->Size();
}

// ---- text outputs

RTextOutput::RTextOutput(size_t capacity) : m_buffer(std::max<size_t>(capacity, 4096))
{
    m_pos = m_buffer.data();
    m_end = m_pos + m_buffer.size();
}

RTextOutput::~RTextOutput() = default;

void RTextOutput::Put(const char *text, size_t n)
{
    char *p = Reserve(n);
    std::memcpy(p, text, n);
    Commit(p + n);
}

void RTextOutput::Put(const char *text)
{
    Put(text, std::strlen(text));
}

bool RTextOutput::Flush()
{
    size_t n = size_t(m_pos - m_buffer.data());
    if (n > 0 && !m_failed && !Deliver(m_buffer.data(), n))
        m_failed = true;
    m_pos = m_buffer.data();
    return !m_failed;
}

void RTextOutput::MakeRoom(size_t n)
{
    Flush();
    if (m_buffer.size() < n) {
        m_buffer.resize(n);
        m_pos = m_buffer.data();
        m_end = m_pos + m_buffer.size();
    }
}

bool RMemoryTextOutput::Deliver(const char *data, size_t n)
{
    m_text.append(data, int(n));
    return true;
}

// ---- safe file output

RSafeFileOutput::RSafeFileOutput() = default;

RSafeFileOutput::~RSafeFileOutput()
{
    Abandon();
}

bool RSafeFileOutput::Open(const QString &target)
{
    Abandon();
    m_target = target;
    // Replace the file a link points to, not the link.
    QFileInfo info(target);
    if (info.isSymLink() && info.exists())
        m_target = info.canonicalFilePath();
    const int slash = m_target.lastIndexOf(QLatin1Char('/'));
    m_fd =
        RUnnamedFile::Create(slash < 0 ? QStringLiteral(".") : m_target.left(slash), &m_tempPath);
    return m_fd >= 0;
}

bool RSafeFileOutput::Deliver(const char *data, size_t n)
{
    if (m_fd < 0)
        return false;
    while (n > 0) {
        ssize_t w = ::write(m_fd, data, n);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += w;
        n -= size_t(w);
    }
    return true;
}

int RSafeFileOutput::Commit()
{
    if (m_fd < 0)
        return R_FAIL;
    if (!Flush()) {
        Abandon();
        return R_FAIL;
    }
    if (RUnnamedFile::Commit(m_fd, m_tempPath, m_target) != RUnnamedFile::Committed) {
        Abandon();
        return R_FAIL;
    }
    m_tempPath.clear();
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (closed != 0)
        return R_FAIL;
    return 0;
}

void RSafeFileOutput::Abandon()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    RUnnamedFile::Abandon(m_tempPath);
    m_tempPath.clear();
}

// ---- import targets

bool RMemoryImportTarget::Insert(Rint64 position, Rint64 count, const uint8_t *data, int fill)
{
    if (count <= 0 || position < 0 || position > Size())
        return false;
    auto at = bytes.begin() + position;
    if (data)
        bytes.insert(at, data, data + count);
    else
        bytes.insert(at, size_t(count), uint8_t(fill));
    return true;
}

bool RMemoryImportTarget::Overwrite(Rint64 position, Rint64 count, const uint8_t *data)
{
    if (count <= 0 || !RangeWithin(position, count, Size()))
        return false;
    std::memcpy(bytes.data() + position, data, size_t(count));
    return true;
}

Rint64 RDocumentImportTarget::Size() const
{
    return m_file->Size();
}

bool RDocumentImportTarget::Insert(Rint64 position, Rint64 count, const uint8_t *bytes, int fill)
{
    return m_file->InsertBytes(position, count, bytes, fill, RFile::UndoNone) >= 0;
}

bool RDocumentImportTarget::Overwrite(Rint64 position, Rint64 count, const uint8_t *bytes)
{
    return m_file->OverwriteBytes(position, count, bytes, -1, RFile::UndoNone) >= 0;
}

bool RDocumentImportTarget::SetStartAddress(Rint64 address)
{
    m_file->SetStartAddress(address);
    return true;
}
