/*
 * Replaces a target file through a new file in the target's folder: Open makes it through
 * RUnnamedFile, Write appends through a stdio stream made on first use, Commit flushes and lets
 * RUnnamedFile::Commit put it in place, and Abandon or the destructor drops it. The first failure
 * records a stage and an errno through Fail; Commit refuses to place a file once any stage is
 * recorded, and ErrorString turns the stage into a message. Abandon keeps errno across its own
 * closing and removing. WriteFileAtomically and CopyFileAtomically run this sequence for a byte
 * array or for a file read in chunks.
 */
#include "base/files/RAtomicFile.h"

#include "base/files/RUnnamedFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <unistd.h>

RAtomicFile::RAtomicFile(const QString &target) : m_target(target) {}

RAtomicFile::~RAtomicFile()
{
    Abandon();
}

bool RAtomicFile::Fail(Stage stage, int error)
{
    m_stage = stage;
    m_errno = error;
    return false;
}

bool RAtomicFile::Open()
{
    // Opening again drops any earlier new file and clears the last failure, so one object can be
    // reused.
    Abandon();
    m_stage = NoFailure;
    m_errno = 0;
    if (m_followLink) {
        const QFileInfo info(m_target);
        // Only a link to an existing file is resolved; a dangling link stays the target, so the
        // rename replaces the link itself.
        if (info.isSymLink() && info.exists())
            m_target = info.canonicalFilePath();
    }
    const int slash = m_target.lastIndexOf(QLatin1Char('/'));
    // The new file must sit in the target's folder so the rename stays on one file system;
    // "/a/b.cfg" gives "/a", "/b.cfg" gives "/" and "b.cfg" gives ".".
    const QString folder = slash > 0    ? m_target.left(slash)
                           : slash == 0 ? QStringLiteral("/")
                                        : QStringLiteral(".");
    m_fd = RUnnamedFile::Create(folder, &m_fallbackPath);
    if (m_fd < 0)
        return Fail(CreateFailed, errno);
    return true;
}

FILE *RAtomicFile::Stream()
{
    if (!m_stream && m_fd >= 0) {
        // fdopen takes over the descriptor, so from then on it is closed through fclose; when
        // fdopen fails, m_fd stays open for Close.
        m_stream = ::fdopen(m_fd, "wb");
        if (!m_stream)
            Fail(WriteFailed, errno);
    }
    return m_stream;
}

bool RAtomicFile::Write(const char *data, qint64 size)
{
    // Without a file, an earlier failure keeps its own reason; a Write before Open records EBADF.
    if (m_fd < 0)
        return m_stage != NoFailure ? false : Fail(WriteFailed, EBADF);
    FILE *stream = Stream();
    if (!stream)
        return false;
    // errno is cleared because a short fwrite need not set it; EIO is recorded then.
    errno = 0;
    if (std::fwrite(data, 1, size_t(size), stream) != size_t(size))
        return Fail(WriteFailed, errno ? errno : EIO);
    return true;
}

bool RAtomicFile::Commit()
{
    if (m_fd < 0)
        return m_stage != NoFailure ? false : Fail(WriteFailed, EBADF);
    // Any earlier failure, such as a failed write, means the content is incomplete, so the new
    // file is dropped rather than placed.
    if (m_stage != NoFailure) {
        Abandon();
        return false;
    }
    if (m_stream) {
        errno = 0;
        // ferror also catches an error indicator left by an earlier buffered write that fflush
        // does not report again.
        if (std::fflush(m_stream) != 0 || std::ferror(m_stream)) {
            Fail(WriteFailed, errno ? errno : EIO);
            Abandon();
            return false;
        }
    }
    switch (RUnnamedFile::Commit(m_fd, m_fallbackPath, m_target, m_newMode)) {
    case RUnnamedFile::Committed:
        break;
    case RUnnamedFile::SyncFailed:
        Fail(SyncFailed, errno);
        Abandon();
        return false;
    case RUnnamedFile::NameFailed:
        // The named temporary is gone already.
        Fail(ReplaceFailed, errno);
        // Clearing the path keeps Abandon from trying to remove it a second time.
        m_fallbackPath.clear();
        Abandon();
        return false;
    }
    // The temporary name has become the target's, so there is nothing left to remove under it.
    m_fallbackPath.clear();
    // The data is on the disk: a late close error (NFS) still counts.
    errno = 0;
    // Once a stream exists it owns the descriptor, so only one of fclose or close runs.
    const int closed = m_stream ? std::fclose(m_stream) : ::close(m_fd);
    m_stream = nullptr;
    m_fd = -1;
    // A close error makes the result false with WriteFailed, although the target has already been
    // replaced.
    return closed == 0 || Fail(WriteFailed, errno ? errno : EIO);
}

void RAtomicFile::Close()
{
    if (m_stream)
        std::fclose(m_stream);
    else if (m_fd >= 0)
        ::close(m_fd);
    m_stream = nullptr;
    m_fd = -1;
}

void RAtomicFile::Abandon()
{
    // errno is saved because closing and removing can overwrite the failure's errno that the
    // caller may still read.
    const int saved = errno;
    Close();
    RUnnamedFile::Abandon(m_fallbackPath);
    m_fallbackPath.clear();
    errno = saved;
}

QString RAtomicFile::ErrorString() const
{
    QString what;
    switch (m_stage) {
    case NoFailure:
        return QString();
    case CreateFailed:
        what = QStringLiteral("Could not create a new file beside '");
        break;
    case WriteFailed:
    case SyncFailed:
        what = QStringLiteral("Could not write to '");
        break;
    case ReplaceFailed:
        what = QStringLiteral("Could not replace '");
        break;
    }
    // qt_error_string turns the stored errno into the system's message text.
    return what + m_target + QStringLiteral("': ") + qt_error_string(m_errno);
}

bool WriteFileAtomically(const QString &target, const QByteArray &bytes, QString *error)
{
    RAtomicFile file(target);
    // Write runs only after Open succeeded and Commit only after Write did; on any false the
    // destructor abandons the new file.
    if (file.Open() && file.Write(bytes) && file.Commit())
        return true;
    if (error)
        *error = file.ErrorString();
    return false;
}

bool CopyFileAtomically(const QString &source, const QString &target, QString *error,
                        int newFileMode)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Could not open '") + source + QStringLiteral("': ") +
                     in.errorString();
        return false;
    }
    RAtomicFile file(target);
    // -1 keeps the default mode.
    if (newFileMode >= 0)
        file.SetNewFileMode(unsigned(newFileMode));
    bool ok = file.Open();
    QByteArray chunk;
    // Reads 1 MiB at a time until read returns empty, which happens at end of file and on a read
    // error alike; in.error() tells them apart.
    while (ok && !(chunk = in.read(1 << 20)).isEmpty())
        ok = file.Write(chunk);
    // Returning here lets the destructor abandon the partial new file, leaving the target
    // untouched.
    if (ok && in.error() != QFile::NoError) {
        if (error)
            *error = QStringLiteral("Could not read '") + source + QStringLiteral("': ") +
                     in.errorString();
        return false;
    }
    if (ok && file.Commit())
        return true;
    if (error)
        *error = file.ErrorString();
    return false;
}
