#pragma once
// The process-wide memory manager of data blocks: counts the bytes that
// blocks hold in memory, evicts the least recently used ones above a limit
// and writes evicted bytes to a swap file "orvoswap.%03d" in the swap folder.
#include "base/Types.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

class RFile;
class RProgress;
class RRangeList;
struct RDataBlock;

class RSwapFile
{
public:
    // The manager, created on first use (the main window creates it early).
    static RSwapFile *Get();
    static RSwapFile *Create() { return Get(); }

    // Recomputes the limit from the settings.
    void UpdateMemoryLimit();
    // The limit from explicit values (what the settings hold).
    void UpdateMemoryLimit(bool byPercent, int percent, int megabytes);
    // Sets the limit directly (at least 1 MiB).
    void SetMemoryLimit(Rint64 bytes);
    Rint64 MemoryLimit() const;
    Rint64 BytesInMemory() const;

    void Touch(RDataBlock *b);
    // Touches each in turn, under one lock (an edit of many runs).
    void Touch(RDataBlock *const *blocks, size_t count);
    void Forget(RDataBlock *b);
    // A block in the ring changed its size by delta.
    void Resized(RDataBlock *b, Rint64 delta);
    void EnforceLimit();
    int WriteBlock(RDataBlock *b, RProgress *progress);

    int Open();
    void Close();
    // Deletes the swap files that sessions which no longer run left in the
    // swap folder; a running session's file is held and stays.
    void DeleteStaleFiles();
    QString GetFileName(int number) const;
    void RebuildExtents();
    // First-fit offset for a block of `size` bytes over the extents.
    Rint64 ChooseOffset(Rint64 size);
    RRangeList *Extents() const { return m_extents; }

    // The swap folder (path variables expanded): the settings' one, else
    // the user's cache folder.
    QString SwapFolder() const;
    RFile *SwapDocument() const { return m_swap; }
    const QString &SwapFileName() const { return m_swapName; }

private:
    RSwapFile();
    bool EvictCandidate(RDataBlock *b, int *result);
    int WriteBlockLocked(RDataBlock *b, RProgress *progress);
    void FlushMessages();
    void RegisterExitCleanup();
    // Marks the new swap file as this session's for as long as it is open.
    bool HoldSwapFile(const QString &name);
    void ReleaseSwapFile();

    QString m_swapName;
    RFile *m_swap = nullptr;
    RRangeList *m_extents;
    Rint64 m_bytesInMemory = 0;
    Rint64 m_limit = 10000000;
    RDataBlock *m_ringHead = nullptr;
    int m_openErrorBox = 1;
    int m_holdFd = -1;      // a descriptor of the swap file in use, locked
    QStringList m_staleReports; // what the clean-up has told, each once
    int m_writeErrorBox = 1;
    mutable std::recursive_mutex m_mutex;
    bool m_enforcing = false;
    int m_depth = 0; // nesting of work under the mutex that defers messages
    QStringList m_pendingErrors;
    QStringList m_pendingWarnings;
    QStringList m_pendingNotes; // shown in a warning box
    // Extents written while a rebuild collects the documents' extents.
    bool m_rebuilding = false;
    std::vector<std::pair<Rint64, Rint64>> m_rebuildLog;
};
