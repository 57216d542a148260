// Plain files through descriptors, and drives read and written in sectors.
#include "DocTestUtil.h"
#include "HeadlessRecorder.h"
#include "base/containers/RList.h"
#include "base/threads/RUiHooks.h"
#include "platform/RDrives.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFileInfo>
#include <utime.h>

#include "document/RStreamingReads.h"

#include <fcntl.h>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace doctest;

namespace {
// A fixed-size file set as physical drive 0.
struct DriveFileDisk
{
    orvotest::TempDir dir;
    QString path;
    std::vector<uint8_t> bytes;
    // Fills sectors times sectorSize random bytes (seed 31), writes them to the image and
    // registers it as physical drive 0.
    explicit DriveFileDisk(int sectors, int sectorSize = 512)
    {
        path = dir.file("disk.img");
        bytes = RandomBytes(size_t(sectors) * size_t(sectorSize), 31);
        WriteFile(path, bytes);
        RDrives::SetFileDisk(0, path.toStdString(), sectorSize);
    }
    // Clearing the registration keeps the image from showing up as a drive in later tests.
    ~DriveFileDisk() { RDrives::ClearFileDisks(); }
};
} // namespace

TEST(RFileUnix, DeviceTypesFromNames)
{
    QString part;
    // Device type 1 is a logical drive, and the part is the name between "Drive " and the colon.
    EXPECT_EQ(GetDeviceTypeFromName(QStringLiteral("Drive /Volumes/USB:"), &part), 1);
    EXPECT_EQ(part, QStringLiteral("/Volumes/USB"));
    EXPECT_EQ(GetDeviceTypeFromName(QStringLiteral("Physical Drive 2:"), &part), 2);
    EXPECT_EQ(part, QStringLiteral("2"));
    // For a process the part is the number in parentheses.
    EXPECT_EQ(GetDeviceTypeFromName(QStringLiteral("Process: Finder (123)"), &part), 3);
    EXPECT_EQ(part, QStringLiteral("123"));
    EXPECT_EQ(GetDeviceTypeFromName(QStringLiteral("C:/x"), &part), 0);
    // Names that only contain a colon are plain files: type 0, with the part cleared.
    EXPECT_EQ(GetDeviceTypeFromName(QStringLiteral("/tmp/a:b"), &part), 0);
    EXPECT_EQ(part, QString());
    EXPECT_EQ(FormatLogicalDriveName(QStringLiteral("X:")), QStringLiteral("Drive X:"));
    EXPECT_EQ(FormatLogicalDriveName(QStringLiteral("/")), QStringLiteral("Drive /:"));
    EXPECT_EQ(FormatPhysicalDriveName(QStringLiteral("3")), QStringLiteral("Physical Drive 3:"));
}

TEST(RFileUnix, ShortReadZeroFillsAndCountsWhatWasRead)
{
    orvotest::TempDir dir;
    WriteFile(dir.file("f.bin"), RandomBytes(100, 1));
    auto doc = OpenDoc(dir.file("f.bin"));
    std::vector<uint8_t> buf(50, 0xFF);
    Rint64 got = -1;
    // Reading 50 bytes at 80 runs 30 past the 100-byte end; the call reports a short read, and got
    // counts the 20 bytes that existed.
    EXPECT_EQ(doc->ReadAt(buf.data(), 80, 50, &got), R_SHORT_READ);
    EXPECT_EQ(got, 20);
    EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), 50);
}

TEST(RFileUnix, HandlesSuspendResumeAndModificationTime)
{
    orvotest::TempDir dir;
    QString path = dir.file("f.bin");
    std::vector<uint8_t> bytes = RandomBytes(1000, 2);
    WriteFile(path, bytes);
    auto doc = OpenDoc(path);
    // ResumeHandle returns 1 for a handle that is already open; SuspendHandle closes it.
    EXPECT_EQ(doc->ResumeHandle(), 1);
    EXPECT_EQ(doc->SuspendHandle(), 1);
    EXPECT_FALSE(doc->IsOpen());
    EXPECT_TRUE(ReadAll(doc.get()) == bytes); // reading resumes the handle
    EXPECT_TRUE(doc->IsOpen());

    EXPECT_EQ(doc->CheckModifiedOnDisk(), 0);
    struct utimbuf t = {1000000, 1000000};
    ASSERT_EQ(utime(path.toLocal8Bit().constData(), &t), 0);
    // After utime changes the time, the first check reports 1 and the next reports 0, so the new
    // time has been taken as the known one.
    EXPECT_EQ(doc->CheckModifiedOnDisk(), 1);
    EXPECT_EQ(doc->CheckModifiedOnDisk(), 0);
    EXPECT_FALSE(doc->GetModifiedTimeText(QStringLiteral("yyyy")).isEmpty());

    doc->SuspendHandle();
    ASSERT_TRUE(QFile::remove(path));
    // With the file gone, resuming fails with -1 and the document stays closed.
    EXPECT_EQ(doc->ResumeHandle(), -1);
    EXPECT_FALSE(doc->IsOpen());
}

TEST(RFileUnix, KeepFileTimeRestoresTheModificationTimeAfterSaving)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    QString path = dir.file("f.bin");
    WriteFile(path, RandomBytes(1000, 3));
    struct utimbuf t = {1234567, 1234567};
    ASSERT_EQ(utime(path.toLocal8Bit().constData(), &t), 0);
    auto doc = OpenDoc(path);
    doc->SetKeepFileTime(true);
    uint8_t x = 1;
    doc->OverwriteBytes(0, 1, &x, -1, RFile::UndoSingle);
    ASSERT_EQ(doc->SaveInPlace(QString(), nullptr), 0);
    // Saving would set a new modification time; with keep-file-time set, the earlier 1234567 is
    // put back.
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), 1234567);
}

TEST(RFileUnixDrive, ReadsAndWritesAcrossSectorBoundaries)
{
    SwapGuard swap;
    DriveFileDisk disk(16);
    // Device type 2 is a physical drive, matching what GetDeviceTypeFromName returns for "Physical
    // Drive" names.
    std::unique_ptr<RFile> drive(NewFileObject(0, 2));
    ASSERT_EQ(drive->Open(FormatPhysicalDriveName(QStringLiteral("0")), false), 0);
    EXPECT_EQ(drive->DeviceType(), 2);
    EXPECT_EQ(drive->SectorSize(), 512);
    EXPECT_EQ(drive->Size(), 16 * 512);
    EXPECT_EQ(drive->GetDisplayName(), QStringLiteral("PhysicalDrive0"));
    std::vector<uint8_t> got(10);
    // Bytes 510 to 519 cross the boundary between sectors 0 and 1 at 512.
    ASSERT_EQ(drive->ReadAt(got.data(), 510, 10, nullptr), 0);
    EXPECT_EQ(0, memcmp(got.data(), disk.bytes.data() + 510, 10));
    std::vector<uint8_t> large(3000);
    // Bytes 100 to 3099 span sectors 0 through 6, with partial sectors at both ends.
    ASSERT_EQ(drive->ReadAt(large.data(), 100, 3000, nullptr), 0);
    EXPECT_EQ(0, memcmp(large.data(), disk.bytes.data() + 100, 3000));

    // Suspended like a file: closed until a read of the document reopens it.
    EXPECT_EQ(drive->SuspendHandle(), 1);
    EXPECT_FALSE(drive->IsOpen());
    std::fill(got.begin(), got.end(), 0);
    ASSERT_EQ(drive->ReadBytes(2000, 10, got.data()), 10);
    EXPECT_EQ(0, memcmp(got.data(), disk.bytes.data() + 2000, 10));
    EXPECT_TRUE(drive->IsOpen());
    // The read above already reopened the drive, so resuming finds it open and returns 1.
    EXPECT_EQ(drive->ResumeHandle(), 1);

    // A write of 100 bytes at 10 keeps the rest of the sector.
    std::vector<uint8_t> data(100, 0xAB);
    // Writes need the drive reopened for writing, and it goes back to read-only afterwards.
    ASSERT_EQ(drive->ReopenForWrite(), 0);
    ASSERT_EQ(drive->WriteAt(data.data(), 10, 100, nullptr), 0);
    ASSERT_EQ(drive->ReopenReadOnly(), 0);
    std::vector<uint8_t> now = ReadFile(disk.path);
    std::vector<uint8_t> expect = disk.bytes;
    std::fill(expect.begin() + 10, expect.begin() + 110, 0xAB);
    // The whole image is compared, so bytes 0 to 9 and 110 onwards must be unchanged.
    EXPECT_TRUE(now == expect);

    // Sizes are fixed; overwriting and saving in place work.
    orvotest::Recorder()->ClearRecord();
    uint8_t x = 0x11;
    // Each size-changing edit returns -1 and posts one warning, in the order they were tried.
    EXPECT_EQ(drive->InsertBytes(0, 1, &x, -1, RFile::UndoSingle), -1);
    EXPECT_EQ(drive->DeleteBytes(0, 1, RFile::UndoSingle), -1);
    EXPECT_EQ(orvotest::Recorder()->StatusTexts(RRecordedStatus::Warning),
              (QStringList{
                  QStringLiteral("Cannot insert bytes into a drive. The drive size is fixed."),
                  QStringLiteral("Cannot delete bytes from a drive. The drive size is fixed.")}));
    EXPECT_EQ(drive->OverwriteBytes(1000, 1, &x, -1, RFile::UndoSingle), 1);
    ASSERT_EQ(drive->SaveInPlace(QString(), nullptr), 0);
    EXPECT_EQ(ReadFile(disk.path)[1000], 0x11);
    // Renaming is refused with R_NEEDS_DISK_FILE.
    EXPECT_EQ(drive->RenameOnDisk(QStringLiteral("x")), R_NEEDS_DISK_FILE);
}

TEST(RFileUnixDrive, EnumerationAndMissingDrives)
{
    DriveFileDisk disk(4, 4096);
    RList *list = EnumeratePhysicalDrives();
    // Only the registered image is listed as a physical drive.
    ASSERT_EQ(list->Count, 1);
    auto *info = static_cast<PhysicalDriveInfo *>(list->Items[0]);
    EXPECT_EQ(info->sectorSize, 4096);
    EXPECT_EQ(info->sectorCount, 4);
    EXPECT_EQ(info->size, 4 * 4096);
    FreeDriveList(list, true);
    // A name that is not a number gives null, and so does the number of a drive that is not
    // registered.
    EXPECT_EQ(GetPhysicalDriveInfo(QStringLiteral("x")), nullptr);
    EXPECT_EQ(GetPhysicalDriveInfo(QStringLiteral("5")), nullptr);
    std::unique_ptr<RFile> missing(NewFileObject(0, 2));
    EXPECT_EQ(missing->Open(QStringLiteral("Physical Drive 5:"), false), R_OPEN_FAILED);
    // Mounted file systems come from the mount table.
    RList *logical = EnumerateLogicalDrives();
    EXPECT_GE(logical->Count, 1);
    FreeDriveList(logical, false);
    // The found drive is handed over to the caller, who deletes it.
    LogicalDriveInfo *root = FindLogicalDrive(QStringLiteral("/"));
    ASSERT_NE(root, nullptr);
    EXPECT_GT(root->totalBytes, 0);
    delete root;
}

namespace {
// Pages of a file the page cache holds, or -1 when that cannot be told.
long CachedPages(const QString &path)
{
    // The descriptor can be closed right after mmap, since the mapping stays valid on its own.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    fstat(fd, &st);
    const long page = sysconf(_SC_PAGESIZE);
    // Rounds up, so a partial last page is counted too.
    const size_t pages = size_t((st.st_size + page - 1) / page);
    void *map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return -1;
    std::vector<unsigned char> in(pages);
    long cached = -1;
    // mincore fills one byte per page, and bit 0 of it says whether that page is resident; if the
    // call fails the result stays -1.
    if (mincore(map, size_t(st.st_size), in.data()) == 0) {
        cached = 0;
        for (unsigned char c : in)
            cached += c & 1;
    }
    munmap(map, size_t(st.st_size));
    return cached;
}

// Written, on disk and out of the page cache; false where the cache cannot
// be emptied (a file system in memory).
bool DropFromCache(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Dirty pages are not dropped by POSIX_FADV_DONTNEED, so the data is flushed to disk first.
    fdatasync(fd);
    posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
    return CachedPages(path) == 0;
}

void ReadWhole(RFile *doc, bool scan)
{
    // When scanning, the RStreamingReads object stays alive for the whole loop and is destroyed on
    // return.
    std::optional<RStreamingReads> streaming;
    if (scan)
        streaming.emplace();
    std::vector<uint8_t> buf(1 << 20);
    for (Rint64 p = 0; p < doc->Size(); p += Rint64(buf.size()))
        ASSERT_GT(doc->ReadBytes(p, Rint64(buf.size()), buf.data()), 0);
}
} // namespace

// A scan leaves the page cache as it found it: what it read from disk is
// dropped again, what was cached before stays cached.
TEST(RFileUnix, ScanReadsLeaveThePageCacheAsTheyFoundIt)
{
    orvotest::TempDir dir;
    const QString path = dir.file("f.bin");
    const std::vector<uint8_t> bytes = RandomBytes(16 << 20, 5);
    WriteFile(path, bytes);
    if (!DropFromCache(path))
        GTEST_SKIP() << "the page cache of the temporary folder cannot be emptied";
    // The number of whole pages in the 16 MiB file, the measure for the thresholds below.
    const long pages = long(bytes.size() / size_t(sysconf(_SC_PAGESIZE)));
    auto doc = OpenDoc(path);

    // A plain read fills the cache: the measure works here.
    ReadWhole(doc.get(), false);
    // More than 90% of the pages cached after a plain read shows that mincore reports this file's
    // pages here.
    EXPECT_GT(CachedPages(path), pages * 9 / 10);

    // From cold, a scan keeps next to nothing cached (the kernel may still
    // be reading ahead as the last pages are dropped).
    ASSERT_TRUE(DropFromCache(path));
    ReadWhole(doc.get(), true);
    // Below 5% of the pages counts as next to nothing.
    EXPECT_LT(CachedPages(path), pages / 20);

    // From warm, the scan leaves every page.
    ReadWhole(doc.get(), false);
    const long warm = CachedPages(path);
    ReadWhole(doc.get(), true);
    // A warm scan may not evict pages that were cached before it started.
    EXPECT_GE(CachedPages(path), warm);

    // The scan read the file's bytes all the same.
    {
        RStreamingReads streaming;
        ASSERT_TRUE(DropFromCache(path));
        std::vector<uint8_t> got(bytes.size());
        // All 16 MiB are read from a cold cache in one call while streaming reads are in effect.
        ASSERT_EQ(doc->ReadBytes(0, Rint64(got.size()), got.data()), Rint64(got.size()));
        EXPECT_EQ(got, bytes);
    }
}
