#include "document/RSwapFile.h"

#include "base/files/RFileUtils.h"
#include "base/files/RFolders.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "document/RDataBlock.h"
#include "document/RDocumentProgress.h"
#include "document/RFile.h"
#include "document/RSwapExtents.h"
#include "platform/Platform.h"

#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <string>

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
        limit = Rint64(double(percent) / 100.0 * double(RPlatform::PhysicalMemory()));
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
    {
        std::lock_guard<std::recursive_mutex> g(m_mutex);
        if (b == m_ringHead)
            return;
        if (b->InRing()) {
            b->ringPrev->ringNext = b->ringNext;
            b->ringNext->ringPrev = b->ringPrev;
        } else {
            m_bytesInMemory += b->size;
            ++m_depth;
            EnforceLimit();
            --m_depth;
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
    QStringList errors, warnings;
    {
        std::lock_guard<std::recursive_mutex> g(m_mutex);
        if (m_depth > 0)
            return;
        errors.swap(m_pendingErrors);
        warnings.swap(m_pendingWarnings);
    }
    for (const QString &e : errors)
        ShowError(e);
    for (const QString &w : warnings)
        ShowStatusWarning(w);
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
        m_pendingErrors.append(QStringLiteral("Could not open directory for swap file '") + folder +
                               QStringLiteral("'."));
        FlushMessages();
        return R_FAIL;
    }
    if (!m_swap)
        m_swap = NewFileObject(RFile::KindSwap, 0);
    for (int n = 0; n <= 99; ++n) {
        m_swap->New(GetFileName(n), true);
        if (m_swap->IsOpen()) {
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
// The path of the swap file in use, for removal at exit even when the
// program ends without closing the manager.
std::mutex g_swapExitMutex;
std::string g_swapExitPath;
void RemoveSwapFileAtExit()
{
    std::lock_guard<std::mutex> g(g_swapExitMutex);
    if (!g_swapExitPath.empty())
        std::remove(g_swapExitPath.c_str());
}
} // namespace

void RSwapFile::RegisterExitCleanup()
{
    static bool registered = false;
    std::lock_guard<std::mutex> g(g_swapExitMutex);
    g_swapExitPath = QFile::encodeName(m_swapName).toStdString();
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
        DeleteFile(m_swapName);
        m_swapName.clear();
        std::lock_guard<std::mutex> eg(g_swapExitMutex);
        g_swapExitPath.clear();
    }
    RSwapExtents::Clear(m_extents);
    DeleteStaleFiles();
}

void RSwapFile::DeleteStaleFiles()
{
    int last = 0;
    for (int n = 0; n < last + 5 && n <= 99; ++n) {
        QString name = GetFileName(n);
        if (m_swap && name == m_swapName)
            continue;
        if (FileExists(name)) {
            DeleteFile(name);
            last = n;
        }
    }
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
