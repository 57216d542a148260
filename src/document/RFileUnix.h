#pragma once
// Documents over POSIX descriptors: plain files (RFileUnix) and raw drives
// read and written in whole sectors (RFileUnixDrive, base RFileDrive).
#include "document/RFile.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class RList;
struct RSaveFlush;

// The POSIX descriptor of a file or drive document and its suspension: -1
// when closed, -2 while suspended (closed until the next read reopens it for
// reading). Base is RFile or RFileDrive.
template<class Base> class RUnixHandleFile : public Base
{
public:
    using Base::Base;
    ~RUnixHandleFile() override;

    int SuspendHandle() override;
    int ResumeHandle() override;
    bool IsOpen() const override;
    int CloseHandle() override;

    int Handle() const { return m_handle; }

protected:
    // Guards the descriptor: blocks of other documents read this file from
    // their own threads without taking this document's mutex.
    mutable std::recursive_mutex m_handleMutex;
    int m_handle = -1;
};

extern template class RUnixHandleFile<RFile>;

class RFileUnix : public RUnixHandleFile<RFile>
{
public:
    explicit RFileUnix(int kind);
    ~RFileUnix() override;

    QString GetCreatedTimeText(const QString &format) override;
    QString GetModifiedTimeText(const QString &format) override;
    QString GetAccessedTimeText(const QString &format) override;
    int Open(const QString &name, bool readOnly) override;
    int CheckModifiedOnDisk() override;
    Rint64 GetModifiedTimeMs() override;
    int ReadAt(void *buffer, Rint64 offset, Rint64 count, Rint64 *countRead) override;
    int WriteAt(const void *data, Rint64 offset, Rint64 count, Rint64 *countWritten) override;
    int OpenHandle(bool write, bool create) override;
    int CloseHandle() override;
    void UpdateStat(bool restoreTimes) override;
    void ClearStat() override;
    int Truncate(Rint64 length) override;
    Rint64 GetDiskSize() override;
    int Sync() override;
    // Calls done(ok) once the flushes that this document's saves handed off
    // have reached the disk: at once on the caller's thread when none is
    // pending, else on the flushing thread. ok is false when one failed.
    void WhenFlushed(std::function<void(bool ok)> done);
    // Waits until every handed-off flush of every document has ended.
    static void WaitForFlushes();
    // For tests: runs on the flushing thread before each flush; false fails
    // it as a disk error would. An empty hook restores the plain flush.
    static void SetFlushHook(std::function<bool()> hook);
    int ReopenForWrite() override;
    int ReopenReadOnly() override;
    bool HandleMatchesName(bool justReopened = false) override;
    bool IsReplacedOnDisk() override;

    Rint64 GetSize();

    // How OpenHandle with create makes a named file. Replace writes a new
    // file beside the target and renames it over the target (at once, or at
    // CommitCreate for save targets); Exclusive creates the name itself,
    // failing when it exists (swap and temporary files, mode 0600).
    enum CreateMode { CreateReplace, CreateExclusive };
    void SetCreateMode(CreateMode mode) { m_createMode = mode; }
    // Puts a file created in Replace mode in place of its target; 0, -1 when
    // the rename failed, -102 when the data could not be flushed.
    int CommitCreate();
    // Removes a created file that was not committed.
    void AbandonCreate();
    static QString CreateTempNameIn(const QString &folder);

protected:
    // The stat comparison behind CheckModifiedOnDisk, under the handle mutex.
    int CheckModifiedStat();
    QString TimeText(int which, const QString &format);

    Rint64 m_writeEnd = 0; // end of the furthest write since the handle opened
    int64_t m_created = 0;
    int64_t m_accessed = 0;
    int64_t m_modifiedTime = 0;
    int64_t m_lastSeenModified = 0;
    // What the change check last saw of the file: nanosecond modification
    // time, size and identity (a file replaced by a rename is another one).
    struct SeenStat
    {
        int64_t mtimeNs = 0;
        int64_t size = -1;
        uint64_t inode = 0;
        uint64_t device = 0;
        bool operator==(const SeenStat &o) const
        {
            return mtimeNs == o.mtimeNs && size == o.size && inode == o.inode && device == o.device;
        }
    };
    SeenStat m_seen;
    CreateMode m_createMode = CreateReplace;
    bool m_commitOnCreate = true;
    bool m_pendingCreate = false; // a created file not yet put in place of its target
    QString m_pendingTemp;        // its name where the file system has no unnamed files
    // The flush the last in-place save handed off (under the handle mutex).
    std::shared_ptr<RSaveFlush> m_lastFlush;
};

// One mounted file system.
struct LogicalDriveInfo
{
    char16_t mountPoint[256] = {};
    char16_t device[256] = {};
    char16_t fileSystem[256] = {};
    Rint64 freeBytes = 0;
    Rint64 totalBytes = 0;
    int32_t blockSize = 0;
    Rint64 freeBlocks = 0;
    Rint64 totalBlocks = 0;
    int32_t sectorSize = 0;
    Rint64 freeSectors = 0;
    Rint64 totalSectors = 0;
    Rint64 size = 0;
};

// One disk.
struct PhysicalDriveInfo
{
    int32_t number = 0;
    char16_t device[256] = {};
    Rint64 size = 0;
    int32_t sectorSize = 0;
    Rint64 sectorCount = 0;
};

class RFileDrive : public RFile
{
public:
    explicit RFileDrive(int kind);

    void ReportReadError() override;
    int ReportOpenError(int code) override;
    QString GetDisplayName() const override;
    // What the page title shows in brackets after the drive's name: the
    // device path, so that "Physical Drive 0:" says which disk it is.
    QString GetDescription() const;

    const QString &DrivePart() const { return m_drivePart; }
    const QString &DevicePath() const { return m_devicePath; }
    const QString &FileSystem() const { return m_fileSystem; }
    // Why the last LockVolume failed, in the system's words.
    const QString &LockVolumeError() const { return m_lockError; }

protected:
    QString m_lockError;
    QString m_drivePart;
    QString m_devicePath;
    QString m_fileSystem;
};

extern template class RUnixHandleFile<RFileDrive>;

class RFileUnixDrive : public RUnixHandleFile<RFileDrive>
{
public:
    explicit RFileUnixDrive(int kind);

    int Open(const QString &name, bool readOnly) override;
    int ReadAt(void *buffer, Rint64 offset, Rint64 count, Rint64 *countRead) override;
    int WriteAt(const void *data, Rint64 offset, Rint64 count, Rint64 *countWritten) override;
    int OpenHandle(bool write, bool create) override;
    // Exclusive use of the device while it is written in place: 1 taken
    // (UnlockVolume gives it back), -107 refused.
    int LockVolume() override;
    int UnlockVolume() override;
    ~RFileUnixDrive() override;

private:
    uint8_t *Scratch(Rint64 size);
    int m_lockHandle = -1;

    // One scratch buffer per drive document, used under its handle mutex.
    std::vector<uint8_t> m_scratch;
};

int GetDeviceTypeFromName(const QString &name, QString *part = nullptr);
QString FormatLogicalDriveName(const QString &part);
QString FormatPhysicalDriveName(const QString &part);
// Lists of LogicalDriveInfo / PhysicalDriveInfo; the caller owns list and records.
// Without askSizes the volumes come at once, without their sizes (ask them
// with RDrives::QuerySpaceAsync); with it a volume that does not answer in
// time is listed without them.
RList *EnumerateLogicalDrives(bool askSizes = true);
RList *EnumeratePhysicalDrives();
LogicalDriveInfo *FindLogicalDrive(const QString &mountPoint);
PhysicalDriveInfo *GetPhysicalDriveInfo(const QString &number, RFileUnixDrive *drive = nullptr);
// Frees the records of a list from the enumerations, then the list.
void FreeDriveList(RList *list, bool physical);
