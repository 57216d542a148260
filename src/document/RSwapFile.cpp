#include "document/RSwapFile.h"

#include "base/files/RFileUtils.h"
#include "base/files/RFolders.h"
#include "base/files/RSystemUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RUiHooks.h"
#include "config/RConfig.h"
#include "document/RDataBlock.h"
#include "document/RDocumentProgress.h"
#include "document/RFile.h"
#include "document/RFileUnix.h"
#include "document/RSwapExtents.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

RSwapFile *RSwapFile::Get()
{
    static RSwapFile *manager = new RSwapFile;
    return manager;
}

RSwapFile::RSwapFile() : m_extents(RSwapExtents::Create()) {}

void RSwapFile::UpdateMemoryLimit()
{
    if (gConfig)
        UpdateMemoryLimit(gConfig->MemoryLimitMode != 0, gConfig->MemoryPercent,
                          gConfig->MemoryLimit);
    else
        UpdateMemoryLimit(true, 25, 0); // the settings' defaults
}

void RSwapFile::UpdateMemoryLimit(bool byPercent, int percent, int megabytes)
{
    Rint64 limit;
    if (byPercent)
        limit = Rint64(double(percent) / 100.0 * double(GetPhysicalMemorySize()));
    else
        limit = Rint64(megabytes) * 1048576;
    SetMemoryLimit(limit);
}

void RSwapFile::SetMemoryLimit(Rint64 bytes)
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    m_limit = bytes < 1048576 ? 1048576 : bytes;
}

Rint64 RSwapFile::MemoryLimit() const
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    return m_limit;
}

Rint64 RSwapFile::BytesInMemory() const
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    return m_bytesInMemory;
}

void RSwapFile::Touch(RDataBlock *b)
{
    Touch(&b, 1);
}

void RSwapFile::Touch(RDataBlock *const *blocks, size_t count)
{
    {
        std::lock_guard<std::recursive_mutex> g(m_mutex);
        for (size_t i = 0; i < count; ++i) {
            RDataBlock *b = blocks[i];
            if (b == m_ringHead)
                continue;
            if (b->InRing()) {
                b->ringPrev->ringNext = b->ringNext;
                b->ringNext->ringPrev = b->ringPrev;
            } else {
                m_bytesInMemory += b->size;
                if (m_bytesInMemory > m_limit) {
                    ++m_depth;
                    EnforceLimit();
                    --m_depth;
                }
            }
            if (!m_ringHead) {
                b->ringNext = b->ringPrev = b;
            } else {
                RDataBlock *h = m_ringHead;
                b->ringNext = h;
                b->ringPrev = h->ringPrev;
                h->ringPrev->ringNext = b;
                h->ringPrev = b;
            }
            m_ringHead = b;
            b->inRing = true;
        }
    }
    FlushMessages();
}

void RSwapFile::Forget(RDataBlock *b)
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    if (!b->InRing())
        return;
    if (b == m_ringHead)
        m_ringHead = b->ringNext == b ? nullptr : b->ringNext;
    b->ringPrev->ringNext = b->ringNext;
    b->ringNext->ringPrev = b->ringPrev;
    b->ringNext = b->ringPrev = nullptr;
    b->inRing = false;
    m_bytesInMemory -= b->size;
}

void RSwapFile::Resized(RDataBlock *b, Rint64 delta)
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    if (b->InRing())
        m_bytesInMemory += delta;
}

bool RSwapFile::EvictCandidate(RDataBlock *b, int *result)
{
    *result = 0;
    RFile *owner = b->Owner();
    // Another thread may be reading that document: never wait for it here.
    if (owner && !owner->TryLock())
        return false;
    if (b->pins > 0) {
        if (owner)
            owner->Unlock();
        return false;
    }
    bool fresh = owner && owner->LockDepth() == 1;
    Rint64 pos = owner ? b->Start() : 0;
    *result = RDataBlock::Evict(b);
    if (owner) {
        if (*result == 0 && !b->memory) {
            // Neighbouring swapped pieces merge into one block; only safe while
            // no caller of this thread holds pointers into that document.
            if (fresh)
                owner->CoalesceAround(pos);
            else
                owner->AddCoalesceHint(pos);
        }
        owner->Unlock();
    }
    return true;
}

void RSwapFile::EnforceLimit()
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    if (m_enforcing || m_bytesInMemory <= m_limit || !m_ringHead)
        return;
    m_enforcing = true;
    ++m_depth;
    RDataBlock *cand = m_ringHead->ringPrev;
    while (cand && cand != m_ringHead) {
        RDataBlock *nextCand = cand->ringPrev;
        int r = 0;
        EvictCandidate(cand, &r);
        if (r != 0)
            break;
        if (m_bytesInMemory <= m_limit - 1000000)
            break;
        cand = nextCand;
    }
    --m_depth;
    m_enforcing = false;
}

Rint64 RSwapFile::ChooseOffset(Rint64 size)
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    return RSwapExtents::FirstFit(m_extents, size);
}

int RSwapFile::WriteBlock(RDataBlock *b, RProgress *progress)
{
    int r;
    {
        std::lock_guard<std::recursive_mutex> g(m_mutex);
        ++m_depth;
        r = WriteBlockLocked(b, progress);
        --m_depth;
    }
    FlushMessages();
    return r;
}

int RSwapFile::WriteBlockLocked(RDataBlock *b, RProgress *progress)
{
    if (Open() != 0)
        return R_FAIL;
    Rint64 offset = ChooseOffset(b->size);
    RSwapExtents::Add(m_extents, offset, b->size);
    if (m_rebuilding)
        m_rebuildLog.emplace_back(offset, b->size);
    const int r = RDataBlock::WriteOut(b, offset, m_swap, progress);
    if (progress && RDocumentProgress::IsCancelled(progress)) {
        RSwapExtents::Remove(m_extents, offset, b->size);
        return R_FAIL;
    }
    if (r >= 0) {
        b->sourceId = 0;
        b->sourceOffset = offset;
        return r;
    }
    RSwapExtents::Remove(m_extents, offset, b->size);
    if (m_writeErrorBox) {
        m_writeErrorBox = 0;
        m_pendingErrors.append(QStringLiteral("Could not write to swap file in directory '") +
                               SwapFolder() + QStringLiteral("'. The disk may be full."));
    } else {
        m_pendingWarnings.append(QStringLiteral("Could not write to swap. Disk may be full."));
    }
    RDocumentProgress::Cancel(progress);
    return r;
}

void RSwapFile::FlushMessages()
{
    // Messages wait until the manager's mutex is free: a box on a worker
    // thread blocks until the GUI thread answers, and that thread may need it.
    QStringList errors, warnings, notes;
    {
        std::lock_guard<std::recursive_mutex> g(m_mutex);
        // Called for every block made resident: most calls find nothing.
        if (m_depth > 0 ||
            (m_pendingErrors.isEmpty() && m_pendingWarnings.isEmpty() && m_pendingNotes.isEmpty()))
            return;
        errors.swap(m_pendingErrors);
        warnings.swap(m_pendingWarnings);
        notes.swap(m_pendingNotes);
    }
    if (errors.isEmpty() && warnings.isEmpty() && notes.isEmpty())
        return;
    const auto show = [errors, warnings, notes] {
        for (const QString &e : errors)
            ShowError(e);
        for (const QString &n : notes)
            ShowWarning(n);
        for (const QString &w : warnings)
            ShowStatusWarning(w);
    };
    // A worker usually gets here inside an edit that holds the document's
    // mutex, which the GUI thread may be waiting for: hand the boxes over
    // without waiting for them to be answered.
    if (!IsGuiThread() && RUiHooks::RunOnGuiThread(show, false))
        return;
    show();
}

QString RSwapFile::SwapFolder() const
{
    if (gConfig) {
        QString configured = gConfig->GetSwapDirectory(true);
        if (!configured.isEmpty())
            return configured;
    }
    QString folder = GetTempDir(false, false);
    QString expanded;
    if (ExpandPathVariables(folder, expanded) == 0)
        folder = expanded;
    return folder;
}

QString RSwapFile::GetFileName(int number) const
{
    return SwapFolder() + QLatin1Char('/') + QString::asprintf("orvoswap.%03d", number);
}

int RSwapFile::Open()
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    if (m_swap && m_swap->IsOpen())
        return 0;
    DeleteStaleFiles();
    QString folder = SwapFolder();
    if (!EnsurePrivateFolder(folder)) {
        // Every eviction tries again: one box, then the status bar.
        const QString text =
            QStringLiteral("Could not open directory for swap file '") + folder + QStringLiteral("'.");
        if (m_openErrorBox) {
            m_openErrorBox = 0;
            m_pendingErrors.append(text);
        } else {
            m_pendingWarnings.append(text);
        }
        FlushMessages();
        return R_FAIL;
    }
    if (!m_swap)
        m_swap = NewFileObject(RFile::KindSwap, 0);
    for (int n = 0; n <= 99; ++n) {
        m_swap->New(GetFileName(n), true);
        if (m_swap->IsOpen()) {
            // A start-up of another session may have taken the new file for
            // a stale one in the moment before it was held: use another.
            if (!HoldSwapFile(GetFileName(n))) {
                m_swap->CloseHandle();
                continue;
            }
            m_swapName = GetFileName(n);
            RegisterExitCleanup();
            return 0;
        }
    }
    QString text =
        QStringLiteral("Could not open swap file in directory '") + folder + QStringLiteral("'.");
    if (m_openErrorBox) {
        m_openErrorBox = 0;
        m_pendingErrors.append(text);
    } else {
        m_pendingWarnings.append(text);
    }
    delete m_swap;
    m_swap = nullptr;
    FlushMessages();
    return R_FAIL;
}

namespace {
// The swap file in use, for removal at exit even when the program ends
// without closing the manager: only by the process that made it, and only
// while its name still leads to that file.
std::mutex g_swapExitMutex;
std::string g_swapExitPath;
pid_t g_swapExitPid = 0;
dev_t g_swapExitDevice = 0;
ino_t g_swapExitInode = 0;

bool SameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes path when it still names the file of the descriptor.
void UnlinkIfSame(const char *path, dev_t device, ino_t inode)
{
    struct stat named;
    if (::lstat(path, &named) == 0 && named.st_dev == device && named.st_ino == inode)
        ::unlink(path);
}

void RemoveSwapFileAtExit()
{
    std::lock_guard<std::mutex> g(g_swapExitMutex);
    if (!g_swapExitPath.empty() && g_swapExitPid == ::getpid())
        UnlinkIfSame(g_swapExitPath.c_str(), g_swapExitDevice, g_swapExitInode);
}
} // namespace

bool RSwapFile::HoldSwapFile(const QString &name)
{
    ReleaseSwapFile();
    const QByteArray path = QFile::encodeName(name);
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The lock tells other sessions the file is in use; it goes with the
    // process however that ends. A file system without locks keeps the
    // file unlocked rather than without swap.
    bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    struct stat held, named, inUse;
    ok = ok && ::fstat(fd, &held) == 0 && held.st_nlink > 0 &&
         ::lstat(path.constData(), &named) == 0 && SameFile(held, named);
    auto *file = dynamic_cast<RFileUnix *>(m_swap);
    if (ok && file)
        ok = file->Handle() >= 0 && ::fstat(file->Handle(), &inUse) == 0 && SameFile(held, inUse);
    if (!ok) {
        ::close(fd);
        return false;
    }
    m_holdFd = fd;
    return true;
}

void RSwapFile::ReleaseSwapFile()
{
    if (m_holdFd >= 0)
        ::close(m_holdFd);
    m_holdFd = -1;
}

void RSwapFile::RegisterExitCleanup()
{
    static bool registered = false;
    std::lock_guard<std::mutex> g(g_swapExitMutex);
    g_swapExitPath = QFile::encodeName(m_swapName).toStdString();
    g_swapExitPid = ::getpid();
    struct stat held;
    if (m_holdFd >= 0 && ::fstat(m_holdFd, &held) == 0) {
        g_swapExitDevice = held.st_dev;
        g_swapExitInode = held.st_ino;
    }
    if (!registered) {
        registered = true;
        std::atexit(RemoveSwapFileAtExit);
    }
}

void RSwapFile::Close()
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    if (m_swap) {
        m_swap->CloseHandle();
        delete m_swap;
        m_swap = nullptr;
        // The name may lead to another session's file by now.
        struct stat held;
        if (m_holdFd >= 0 && ::fstat(m_holdFd, &held) == 0)
            UnlinkIfSame(QFile::encodeName(m_swapName).constData(), held.st_dev, held.st_ino);
        ReleaseSwapFile();
        m_swapName.clear();
        std::lock_guard<std::mutex> eg(g_swapExitMutex);
        g_swapExitPath.clear();
    }
    RSwapExtents::Clear(m_extents);
    DeleteStaleFiles();
}

void RSwapFile::DeleteStaleFiles()
{
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    const QString folder = SwapFolder();
    // Only a folder of this user's own, and nothing in it that is not a
    // plain file of this user: what a link leads to is never touched.
    QString problem;
    const int dir = ::open(QFile::encodeName(folder).constData(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (dir < 0) {
        if (errno != ENOENT)
            problem = QStringLiteral("The swap folder '%1' is not a folder of this user's own; "
                                     "swap files left there by earlier runs were not deleted.")
                          .arg(folder);
    } else if (::fstat(dir, &st) != 0 || st.st_uid != ::geteuid()) {
        problem = QStringLiteral("The swap folder '%1' belongs to another user; swap files left "
                                 "there by earlier runs were not deleted.")
                      .arg(folder);
    } else {
        int last = 0;
        for (int n = 0; n < last + 5 && n <= 99; ++n) {
            const QByteArray name = QString::asprintf("orvoswap.%03d", n).toLatin1();
            struct stat entry;
            if (::fstatat(dir, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            last = n;
            if (m_swap && GetFileName(n) == m_swapName)
                continue;
            if (!S_ISREG(entry.st_mode) || entry.st_uid != ::geteuid()) {
                if (problem.isEmpty())
                    problem = QStringLiteral("'%1' in the swap folder is not a swap file of this "
                                             "user's own and was left alone.")
                                  .arg(GetFileName(n));
                continue;
            }
            // A running session holds its file locked: only a file nobody
            // holds is stale.
            const int fd = ::openat(dir, name.constData(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat opened, again;
            if (::fstat(fd, &opened) == 0 && SameFile(opened, entry) &&
                ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                ::fstatat(dir, name.constData(), &again, AT_SYMLINK_NOFOLLOW) == 0 &&
                SameFile(again, opened))
                ::unlinkat(dir, name.constData(), 0);
            ::close(fd);
        }
    }
    if (dir >= 0)
        ::close(dir);
    if (!problem.isEmpty() && !m_staleReports.contains(problem)) {
        m_staleReports.append(problem);
        m_pendingNotes.append(problem);
    }
    FlushMessages();
}

void RSwapFile::RebuildExtents()
{
    // The documents are walked without the manager's mutex (a thread holding
    // a document's mutex may be waiting for it); extents written meanwhile
    // are logged and kept.
    {
        std::lock_guard<std::recursive_mutex> g(m_mutex);
        if (m_rebuilding)
            return;
        m_rebuilding = true;
        m_rebuildLog.clear();
    }
    RRangeList *fresh = RSwapExtents::Create();
    RFile::ForEachFile([fresh](RFile *f) { f->CollectSwapExtents(fresh); });
    std::lock_guard<std::recursive_mutex> g(m_mutex);
    for (const auto &e : m_rebuildLog)
        RSwapExtents::Add(fresh, e.first, e.second);
    m_rebuildLog.clear();
    m_rebuilding = false;
    RSwapExtents::Destroy(m_extents);
    m_extents = fresh;
}
