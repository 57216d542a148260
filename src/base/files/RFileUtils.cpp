/*
 * Gathers POSIX file helpers: opening, existence and size checks that do not block on FIFOs, stdio
 * seek and size calls on 64-bit offsets, folder creation and listing, deletion, rename and
 * replacement with a bounded number of attempts, byte comparison, mode mapping and reading a shell
 * link's target. The retrying calls only yield the processor between attempts through RFileYield,
 * so tries bounds the number of attempts, not a time. RShellLinkReader carries one ok flag through
 * all its bounded reads, so ReadShellLinkTarget issues reads in sequence and checks for failure
 * afterwards. The Windows attribute calls only return R_FAIL or 0 here.
 */
#include "base/files/RFileUtils.h"

#include "base/containers/RListInt.h"
#include "base/files/RPathUtils.h"
#include "base/streams/RStream.h"

#include <QDir>
#include <QFile>
#include <QRegExp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// usleep(0) gives up the time slice without a real delay.
static void RFileYield()
{
    ::usleep(0);
}

FILE *OpenFile(const QString &path, const char *mode)
{
    if (path.isEmpty() || !mode)
        return nullptr;
    // The path goes to fopen as UTF-8 bytes; fopen's errno is what OpenFileRetry inspects.
    return std::fopen(path.toUtf8().constData(), mode);
}

FILE *OpenFileRetry(const QString &path, const char *mode, int tries)
{
    // tries of 0 or less returns null without an attempt.
    for (int i = 0; i < tries; ++i) {
        if (FILE *f = OpenFile(path, mode))
            return f;
        // A file that is not there will not turn up by waiting: only a
        // busy one is tried again (a fresh start looks for several).
        if (errno == ENOENT || errno == ENOTDIR)
            break;
        RFileYield();
    }
    return nullptr;
}

bool FileExists(const QString &path)
{
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    if (path.isEmpty())
        return false;
    // Existence means the file can be opened for reading, so a file without read permission counts
    // as absent.
    const int fd = ::open(path.toUtf8().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Device names are "Drive <mount>:", "Physical Drive <n>:" and
// "Process: <name> (<id>)", with their colon at position 7 or later.
static bool RFileIsDeviceName(const QString &name)
{
    int c = name.indexOf(QLatin1Char(':'));
    // A colon before position 7 rules the name out; "Drive /mnt:" has its colon at 10.
    if (c < 7)
        return false;
    return name.startsWith(QLatin1String("Drive ")) ||
           name.startsWith(QLatin1String("Physical Drive ")) ||
           name.startsWith(QLatin1String("Process: "));
}

bool FileOrDeviceExists(const QString &path)
{
    return FileExists(path) || RFileIsDeviceName(path);
}

Rint64 GetFileSize(const QString &path)
{
    // Without O_NONBLOCK the open of a FIFO waits for a writer.
    if (path.isEmpty())
        return -1;
    const int fd = ::open(path.toUtf8().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // The size is the end offset from lseek on a read-only descriptor; any failure, including no
    // read access, gives -1.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    return end < 0 ? -1 : Rint64(end);
}

int SeekFile(FILE *stream, Rint64 offset, int origin)
{
    return ::fseeko(stream, off_t(offset), origin);
}

Rint64 TellFile(FILE *stream)
{
    return ::ftello(stream);
}

// The stream is left at its start after measuring, whatever its earlier position; a failed ftello
// gives -1.
Rint64 GetStreamSize(FILE *stream)
{
    ::fseeko(stream, 0, SEEK_END);
    Rint64 size = ::ftello(stream);
    ::fseeko(stream, 0, SEEK_SET);
    return size;
}

int TruncateStream(FILE *stream, Rint64 length)
{
    // Buffered data is flushed first so it cannot be written past the new length later.
    std::fflush(stream);
    return ::ftruncate(::fileno(stream), off_t(length));
}

bool DirectoryExists(const QString &path)
{
    return QDir(path).exists();
}

bool MakePath(const QString &path)
{
    return !path.isEmpty() && QDir().mkpath(path);
}

bool ForceDirectories(const QString &path)
{
    if (MakePath(path))
        return true;
    // When mkpath fails, the parent up to and including the last "/" is made first and the full
    // path tried again; "/a/b/c" tries "/a/b/" then "/a/b/c".
    QString trimmed = path;
    SetTrailingSeparator(trimmed, false);
    int i = trimmed.lastIndexOf(QLatin1Char('/'));
    if (i < 0)
        return false;
    QString parent = trimmed.left(i + 1);
    if (!MakePath(parent))
        return false;
    return MakePath(path);
}

QStringList FindFiles(const QString &maskPath, bool withFolders, RListInt *kinds, int *count)
{
    if (kinds)
        kinds->Clear();
    if (count)
        *count = 0;
    // The mask is what follows the last separator; with no separator the current folder is
    // searched.
    int sep = LastSeparatorIndex(maskPath);
    QString folder = sep < 0 ? QStringLiteral(".") : maskPath.left(sep + 1);
    QString mask = maskPath.mid(sep + 1);

    QStringList names;
    QDir dir(folder);
    // An empty mask lists no files, only folders when withFolders is set.
    if (!mask.isEmpty()) {
        dir.setNameFilters(QStringList(mask));
        names = dir.entryList(QDir::Files, QDir::Unsorted);
    }
    // kinds gets 0 for each file and then 1 for each folder appended after them, staying parallel
    // to names.
    if (kinds)
        for (int i = 0; i < names.size(); ++i)
            kinds->Append(0);
    if (withFolders) {
        QDir all(folder);
        const QStringList dirs = all.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString &d : dirs) {
            names.append(d);
            if (kinds)
                kinds->Append(1);
        }
    }
    return names;
}

Rint64 GetFreeDiskSpace(const QString &path)
{
    struct statvfs vfs;
    if (::statvfs(path.toUtf8().constData(), &vfs) != 0)
        return -1;
    // Counts are in fragment-size units on Linux.
    return Rint64(vfs.f_bavail) * Rint64(vfs.f_frsize);
}

bool DeleteFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    return ::unlink(path.toUtf8().constData()) == 0;
}

bool DeleteFileRetry(const QString &path, int tries)
{
    for (int i = 0; i < tries; ++i) {
        if (DeleteFile(path))
            return true;
        RFileYield();
    }
    return false;
}

bool RenameFile(const QString &oldPath, const QString &newPath)
{
    if (oldPath.isEmpty() || newPath.isEmpty())
        return false;
    return QFile::rename(oldPath, newPath);
}

bool ReplaceFile(const QString &source, const QString &target, bool removeTargetFirst, int tries)
{
    if (tries <= 0)
        return false;
    // Without removeTargetFirst, or when the target cannot be opened, only the plain rename loop
    // below runs.
    if (removeTargetFirst && FileExists(target)) {
        // An atomic rename over the target: there is no moment without a
        // target, and a failure leaves the old target as it was.
        const QByteArray s = source.toUtf8(), t = target.toUtf8();
        struct stat st;
        // lstat checks the target itself, not where a link points; a folder target is refused.
        if (::lstat(t.constData(), &st) != 0 || S_ISDIR(st.st_mode))
            return false;
        bool crossDevice = false;
        for (int i = 0; i < tries && !crossDevice; ++i) {
            if (::rename(s.constData(), t.constData()) == 0)
                return true;
            // Only EXDEV ends the attempts early, since waiting cannot put both paths on one
            // volume.
            crossDevice = errno == EXDEV;
            if (!crossDevice)
                RFileYield();
        }
        if (!crossDevice)
            return false;
        // Another volume: no atomic rename exists, fall back to remove + move.
        if (!DeleteFile(target))
            return false;
    }
    // QFile::rename does not overwrite an existing file, so this succeeds only once the target is
    // gone.
    for (int i = 0; i < tries; ++i) {
        if (RenameFile(source, target))
            return true;
        RFileYield();
    }
    return false;
}

bool CopyFile(const QString &source, const QString &target, bool failIfExists)
{
    if (failIfExists && FileExists(target))
        return false;
    // QFile::copy does not overwrite, so an existing target is removed first, and only while the
    // source exists.
    if (QFile::exists(target) && QFile::exists(source))
        QFile::remove(target);
    return QFile::copy(source, target);
}

bool FilesEqual(const QString &a, const QString &b)
{
    FILE *fa = OpenFile(a, "rb");
    if (!fa)
        return false;
    FILE *fb = OpenFile(b, "rb");
    if (!fb) {
        std::fclose(fa);
        return false;
    }
    bool equal = true;
    static const size_t chunk = 64 * 1024;
    QByteArray ba(int(chunk), Qt::Uninitialized), bb(int(chunk), Qt::Uninitialized);
    for (;;) {
        size_t na = std::fread(ba.data(), 1, chunk, fa);
        size_t nb = std::fread(bb.data(), 1, chunk, fb);
        // Different read counts or bytes mean different files; e.g. 100 and 120 bytes give na 100
        // and nb 120 on the first read.
        if (na != nb || std::memcmp(ba.constData(), bb.constData(), na) != 0) {
            equal = false;
            break;
        }
        if (na < chunk) {
            // A short read on both sides ends the loop; the files are equal only if neither stream
            // had a read error.
            equal = std::ferror(fa) == 0 && std::ferror(fb) == 0;
            break;
        }
    }
    std::fclose(fa);
    std::fclose(fb);
    return equal;
}

bool IsSymLink(const QString &path)
{
    QString p = path;
    // Trailing slashes are dropped because lstat on "link/" follows the link; a lone "/" is kept.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    struct stat st;
    return !p.isEmpty() && ::lstat(QFile::encodeName(p).constData(), &st) == 0 &&
           S_ISLNK(st.st_mode);
}

namespace {
struct RModeBit
{
    int Attribute;
    mode_t Mode;
};
// Pairs each attribute bit with one permission bit; GetUnixFileAttributes and
// SetUnixFileAttributes both walk this table.
const RModeBit kModeBits[] = {
    {0x10, S_IRUSR},  {0x20, S_IWUSR},   {0x40, S_IXUSR},   {0x100, S_IRGRP},  {0x200, S_IWGRP},
    {0x400, S_IXGRP}, {0x1000, S_IROTH}, {0x2000, S_IWOTH}, {0x4000, S_IXOTH},
};
} // namespace

int GetUnixFileAttributes(const QString &path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return R_FAIL;
    int attributes = 0;
    for (const RModeBit &bit : kModeBits)
        if (st.st_mode & bit.Mode)
            attributes |= bit.Attribute;
    return attributes;
}

bool SetUnixFileAttributes(const QString &path, int attributes)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (path.isEmpty() || ::stat(native.constData(), &st) != 0)
        return false;
    // The setuid, setgid and sticky bits are kept; every permission bit absent from attributes is
    // cleared.
    mode_t mode = st.st_mode & (S_ISUID | S_ISGID | S_ISVTX);
    for (const RModeBit &bit : kModeBits)
        if (attributes & bit.Attribute)
            mode |= bit.Mode;
    return ::chmod(native.constData(), mode) == 0;
}

int GetWindowsFileAttributes(const QString &)
{
    return R_FAIL;
}

int SetWindowsFileAttributes(const QString &, int)
{
    return 0;
}

bool FileHasLine(const QString &path, const char *line)
{
    FILE *f = OpenFile(path, "rb");
    if (!f)
        return false;
    bool found = false;
    char buf[1024];
    // fgets keeps the newline, so line must include it to match; a line longer than 1023 bytes is
    // compared in pieces.
    while (!found && std::fgets(buf, sizeof buf, f))
        found = line && std::strcmp(buf, line) == 0;
    std::fclose(f);
    return found;
}

int AppendTextToFile(const QString &path, const char *text)
{
    FILE *f = OpenFile(path, "ab");
    if (!f)
        return R_FAIL;
    // A null text still creates or opens the file and returns 0.
    if (text)
        std::fputs(text, f);
    std::fclose(f);
    return 0;
}

// Bounded little-endian reads from a link file: any read outside the file
// clears ok, so a corrupt link is refused rather than half read.
class RShellLinkReader
{
public:
    FILE *f;
    Rint64 size;
    bool ok = true;

    RShellLinkReader(FILE *file, Rint64 fileSize) : f(file), size(fileSize) {}

    bool Seek(Rint64 pos)
    {
        // Once ok is false every later call does nothing, so a run of reads needs one check at the
        // end.
        if (!ok || pos < 0 || pos > size || ::fseeko(f, off_t(pos), SEEK_SET) != 0)
            ok = false;
        return ok;
    }
    bool Bytes(void *dst, size_t n)
    {
        if (ok && std::fread(dst, 1, n, f) != n)
            ok = false;
        return ok;
    }
    uint32_t U32()
    {
        // Zeroed first so a failed read yields 0.
        unsigned char b[4] = {0, 0, 0, 0};
        Bytes(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    uint16_t U16()
    {
        unsigned char b[2] = {0, 0};
        Bytes(b, 2);
        return uint16_t(b[0] | b[1] << 8);
    }
    // A zero-terminated text at pos, at most max units; the end of the file
    // also ends it. pos must lie inside the file.
    QString TextAt(Rint64 pos, int max, bool wide)
    {
        // pos equal to size is refused here though Seek allows it, since no text can start at the
        // end.
        if (pos >= size || !Seek(pos)) {
            ok = false;
            return QString();
        }
        QString text;
        if (wide)
            ReadUtf16Text(text, f, max);
        else
            ReadLocalText(text, f, max);
        return text;
    }
    QString ShortString()
    {
        // The length counts UTF-16 units read as little-endian byte pairs; n 3 reads 6 bytes.
        uint16_t n = U16();
        if (!ok || n == 0)
            return QString();
        QByteArray raw(int(n) * 2, Qt::Uninitialized);
        if (!Bytes(raw.data(), size_t(raw.size())))
            return QString();
        QString s(int(n), Qt::Uninitialized);
        for (int i = 0; i < n; ++i)
            s[i] = QChar(char16_t(uchar(raw[2 * i]) | uchar(raw[2 * i + 1]) << 8));
        return s;
    }
};

QString ReadShortString(FILE *stream)
{
    if (!stream)
        return QString();
    // INT64_MAX as size lets Seek accept any position; only a short read clears ok.
    RShellLinkReader r(stream, INT64_MAX);
    return r.ShortString();
}

int ReadShellLinkTarget(QString &path, QString &resolved)
{
    FILE *f = OpenFile(path, "rb");
    if (!f)
        return R_FAIL;
    RShellLinkReader r(f, GetStreamSize(f));
    QString target;
    bool found = false;

    // The flag word is read at offset 20; without flag 0x1 the next block starts at 76.
    r.Seek(20);
    const uint32_t flags = r.U32();
    Rint64 pos = 76;
    if (r.ok && (flags & 0x1)) {
        r.Seek(76);
        // The 16-bit size at 76 is skipped along with its own 2 bytes: a size of 100 puts the next
        // block at 178.
        pos = 78 + Rint64(r.U16());
    }
    if (r.ok && (flags & 0x2)) {
        const Rint64 info = pos;
        r.Seek(info);
        const uint32_t infoSize = r.U32();
        const uint32_t headerSize = r.U32();
        const uint32_t infoFlags = r.U32();
        r.U32(); // volume ID offset
        const uint32_t localOffset = r.U32();
        r.U32(); // common network relative link offset
        const uint32_t suffixOffset = r.U32();
        if (r.ok && (infoFlags & 0x1)) {
            // A header longer than 35 bytes holds two more offsets after the seven just read,
            // pointing to UTF-16 texts; otherwise the 8-bit offsets are used.
            if (headerSize > 35) {
                const uint32_t localOffsetW = r.U32();
                const uint32_t suffixOffsetW = r.U32();
                target = r.TextAt(info + localOffsetW, 512, true);
                target += r.TextAt(info + suffixOffsetW, 512, true);
            } else {
                target = r.TextAt(info + localOffset, 512, false);
                target += r.TextAt(info + suffixOffset, 512, false);
            }
            found = r.ok && !target.isEmpty();
        }
        // The block's own size leads to the string data; an end past the file counts as
        // corruption.
        pos = info + infoSize;
        if (r.ok && pos > r.size)
            r.ok = false;
    }
    if (!r.ok) {
        // The header or the link info points outside the file.
        std::fclose(f);
        return R_FAIL;
    }

    // The string data; a fault here only loses the relative target.
    r.Seek(pos);
    // This first optional string is read only to step over it.
    if (flags & 0x4)
        r.ShortString();
    if ((flags & 0x8) && (flags & 0x80) && (flags & (0x2 | 0x4 | 0x10))) {
        const QString relative = r.ShortString();
        // Without a working folder the next string is something else, so the
        // link's own folder is the base then.
        QString working = (flags & 0x10) ? r.ShortString() : ExtractFilePath(path, true);
        if (r.ok && !relative.isEmpty()) {
            working = ExpandPercentEnvironmentVariables(working);
            // Working folder "/home/u" and relative "../doc/a.txt" give "/home/doc/a.txt".
            QString full = QDir::cleanPath(QDir(working).absoluteFilePath(relative));
            SetTrailingSeparator(full, false);
            resolved = full;
            // A target from the link info wins; the relative one fills in only when none was
            // found, while resolved is set either way.
            if (!found)
                target = full;
            found = !target.isEmpty();
        }
    }
    std::fclose(f);
    if (!found)
        return R_FAIL;
    // On success path is overwritten with the target; on R_FAIL it is left unchanged.
    path = target;
    return 0;
}

QString ExpandPercentEnvironmentVariables(const QString &text)
{
    QString result = text;
    QRegExp rx(QStringLiteral("%(\\w+)%"), Qt::CaseSensitive);
    int pos = 0;
    // Each "%NAME%" is replaced by that variable's value, or removed when it is unset; "%HOME%/x"
    // with HOME "/h" gives "/h/x".
    while ((pos = rx.indexIn(result, pos)) != -1) {
        const QString whole = rx.cap(0);
        const QByteArray name = rx.cap(1).toUtf8();
        const char *v = std::getenv(name.constData());
        const QString value = v ? QString::fromUtf8(v) : QString();
        result.replace(whole, value);
        pos += value.size();
    }
    return result;
}
