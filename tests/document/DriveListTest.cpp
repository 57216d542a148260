// Volumes and disks listed from fixture system tables: what is left out
// before any query, sector sizes from sysfs, and a mount that never answers.
#include "DocTestUtil.h"
#include "base/containers/RList.h"
#include "document/RFileUnix.h"
#include "platform/RDrives.h"
#include "platform/RProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

void WriteText(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// Fixture roots for the drive layer; restores the real ones afterwards.
struct DriveFixture
{
    orvotest::TempDir dir;
    std::mutex mutex;
    std::set<std::string> asked;

    DriveFixture()
    {
        RDrives::Roots roots;
        roots.mountInfo = dir.file("mountinfo").toStdString();
        roots.fileSystems = dir.file("filesystems").toStdString();
        roots.sys = dir.file("sys").toStdString();
        roots.dev = dir.file("dev").toStdString();
        RDrives::SetRoots(roots);
        QDir().mkpath(dir.file("dev"));
        QDir().mkpath(dir.file("sys/block"));
        WriteText(dir.file("filesystems"),
                  "nodev\tsysfs\nnodev\tproc\nnodev\ttmpfs\nnodev\tautofs\nnodev\tnfs\n"
                  "nodev\tfuse\n\text4\n\tvfat\n\tfuseblk\n");
    }
    ~DriveFixture()
    {
        RDrives::SetRoots(RDrives::Roots());
        RDrives::SetSpaceQuery(nullptr);
    }
    // Answers every mount with 4096-byte blocks; records who was asked.
    void AnswerAll(int64_t totalBlocks, int64_t freeBlocks)
    {
        RDrives::SetSpaceQuery([this, totalBlocks, freeBlocks](const std::string &point,
                                                               RDrives::Space *space) {
            std::lock_guard<std::mutex> g(mutex);
            asked.insert(point);
            space->blockSize = 4096;
            space->totalBlocks = totalBlocks;
            space->freeBlocks = freeBlocks;
            return true;
        });
    }
    void Disk(const QString &name, const QByteArray &sectors, int logicalBlock = 0)
    {
        WriteText(dir.file("sys/block/" + name + "/size"), sectors + "\n");
        if (logicalBlock)
            WriteText(dir.file("sys/block/" + name + "/queue/logical_block_size"),
                      QByteArray::number(logicalBlock) + "\n");
    }
};

std::vector<LogicalDriveInfo> Volumes()
{
    std::vector<LogicalDriveInfo> out;
    RList *list = EnumerateLogicalDrives();
    for (int i = 0; i < list->Count; ++i)
        out.push_back(*static_cast<LogicalDriveInfo *>(list->Items[i]));
    FreeDriveList(list, false);
    return out;
}

QString Text(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

TEST(DriveList, OnlyBlockDeviceVolumesAreListedAndAsked)
{
    DriveFixture fx;
    WriteText(fx.dir.file("mountinfo"),
              "22 1 0:21 / /proc rw - proc proc rw\n"
              "23 1 0:22 / /run rw - tmpfs tmpfs rw\n"
              "24 1 0:23 / /net rw - autofs auto.net rw\n"
              "25 1 0:24 / /mnt/share rw - nfs server:/export rw\n"
              "26 1 0:25 / /home/u/remote rw - fuse.sshfs u@host: rw\n"
              "27 1 8:17 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
              "garbage without fields\n"
              "28 1 8:18 / /mnt/d rw shared:5 - ext4 /dev/sdb2 rw\n"
              "29 1 0:26 / /mnt/tmp rw - ext4 tmpfs rw\n");
    fx.AnswerAll(512000, 128000);
    const std::vector<LogicalDriveInfo> v = Volumes();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(Text(v[0].mountPoint), QStringLiteral("/media/usb stick"));
    EXPECT_EQ(Text(v[0].fileSystem), QStringLiteral("vfat"));
    EXPECT_EQ(Text(v[1].mountPoint), QStringLiteral("/mnt/d"));
    EXPECT_EQ(Text(v[1].device), QStringLiteral("/dev/sdb2"));
    EXPECT_EQ(v[1].totalBytes, 2097152000);
    EXPECT_EQ(v[1].freeBytes, 524288000);
    EXPECT_EQ(v[1].size, v[1].totalBytes);
    // Network, memory and kernel mounts were never queried; a source that is
    // not a device path ("tmpfs" on an ext4 line) is never opened either.
    EXPECT_EQ(fx.asked, (std::set<std::string>{"/media/usb stick", "/mnt/d"}));
}

TEST(DriveList, SectorSizesComeFromSysfsWhenTheDeviceCannotTell)
{
    DriveFixture fx;
    WriteText(fx.dir.file("mountinfo"), "28 1 8:18 / /mnt/d rw - ext4 /dev/sdb1 rw\n");
    fx.Disk("sdb", "1000000", 4096);
    QDir().mkpath(fx.dir.file("sys/block/sdb/sdb1"));
    fx.AnswerAll(1000, 10);
    // No /dev/sdb1 in the fixture: the partition takes its disk's size.
    std::vector<LogicalDriveInfo> v = Volumes();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].sectorSize, 4096);
    EXPECT_EQ(v[0].totalSectors, 1000);

    LogicalDriveInfo *found = FindLogicalDrive(QStringLiteral("/mnt/d"));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->sectorSize, 4096);
    delete found;
    EXPECT_EQ(FindLogicalDrive(QStringLiteral("/mnt")), nullptr);
    // No mount point named: the first file system.
    found = FindLogicalDrive(QString());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(QString::fromUtf16(found->mountPoint), QStringLiteral("/mnt/d"));
    delete found;
}

TEST(DriveList, DisksKeepTheirSysfsIndexAndSkipEmptyAndRamEntries)
{
    DriveFixture fx;
    fx.Disk("loop0", "0");
    fx.Disk("ram0", "8192");
    fx.Disk("sda", "2048", 512);
    fx.Disk("sdb", "1000000", 512);
    {
        QFile a(fx.dir.file("dev/sda"));
        ASSERT_TRUE(a.open(QIODevice::WriteOnly));
        a.resize(2048 * 512);
        QFile b(fx.dir.file("dev/sdb"));
        ASSERT_TRUE(b.open(QIODevice::WriteOnly));
        b.resize(qint64(512) * 1000000);
    }
    RList *list = EnumeratePhysicalDrives();
    std::vector<PhysicalDriveInfo> disks;
    for (int i = 0; i < list->Count; ++i)
        disks.push_back(*static_cast<PhysicalDriveInfo *>(list->Items[i]));
    FreeDriveList(list, true);
    ASSERT_EQ(disks.size(), 2u);
    EXPECT_EQ(disks[0].number, 2);
    EXPECT_EQ(disks[1].number, 3);
    EXPECT_EQ(disks[1].sectorSize, 512);
    EXPECT_EQ(disks[1].sectorCount, 1000000);
    EXPECT_EQ(disks[1].size, qint64(512000000));
    EXPECT_EQ(GetPhysicalDriveInfo(QStringLiteral("0")), nullptr);
    EXPECT_EQ(GetPhysicalDriveInfo(QStringLiteral("1")), nullptr);
}

// A mount whose query never returns: the others answer, the caller is back
// within the limit, and the stuck worker is never waited for.
TEST(DriveList, AMountThatNeverAnswersDoesNotStallTheList)
{
    DriveFixture fx;
    WriteText(fx.dir.file("mountinfo"),
              "27 1 8:17 / /mnt/a rw - ext4 /dev/sda1 rw\n"
              "28 1 8:18 / /mnt/stuck rw - ext4 /dev/sda2 rw\n"
              "29 1 8:19 / /mnt/c rw - ext4 /dev/sda3 rw\n");
    struct Gate
    {
        std::mutex m;
        std::condition_variable cv;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    RDrives::SetSpaceQuery([gate](const std::string &point, RDrives::Space *space) {
        if (point == "/mnt/stuck") {
            std::unique_lock<std::mutex> lock(gate->m);
            gate->cv.wait(lock, [&] { return gate->open; });
            return false;
        }
        space->blockSize = 512;
        space->totalBlocks = 100;
        return true;
    });
    QElapsedTimer t;
    t.start();
    std::vector<bool> answered;
    std::vector<RDrives::Space> spaces =
        RDrives::QuerySpaces({"/mnt/a", "/mnt/stuck", "/mnt/c"}, 200, &answered);
    EXPECT_LT(t.elapsed(), 1500);
    EXPECT_EQ(answered, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(spaces[2].totalBlocks, 100);

    // Through the list: the stuck volume is listed, without sizes.
    std::vector<LogicalDriveInfo> v = Volumes();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].totalBytes, 51200);
    EXPECT_EQ(v[1].totalBytes, 0);
    EXPECT_EQ(v[1].sectorSize, 0);
    EXPECT_EQ(v[2].totalBytes, 51200);

    // An asynchronous query answers from its worker.
    std::atomic<int> got{0};
    RDrives::QuerySpaceAsync("/mnt/a", [&](bool ok, const RDrives::Space &s) {
        got = ok ? int(s.totalBlocks) : -1;
    });
    for (int i = 0; i < 200 && got == 0; ++i)
        QThread::msleep(5);
    EXPECT_EQ(got, 100);

    std::lock_guard<std::mutex> g(gate->m);
    gate->open = true;
    gate->cv.notify_all();
}

namespace {

// Runs a system tool; whether it exited with 0. Through the program's own
// runner, not QProcess: Qt starts its child with a raw clone that leaves the
// thread checker blind to this thread's later locks, so the drive list's
// workers would be reported as racing with the test's own thread.
bool RunDriveTool(const QString &program, const QStringList &args)
{
    int code = -1;
    return RPlatform::RunProcessWait(program, args, QString(), 60000, &code) == 0 && code == 0;
}

// A loop device attached to an image: its name, found by its backing file,
// or nothing when refused.
QString AttachLoop(const QString &image, const QStringList &options = {})
{
    if (!RunDriveTool(QStringLiteral("losetup"),
                      QStringList{QStringLiteral("--find")} + options + QStringList{image}))
        return QString();
    const QString target = QFileInfo(image).canonicalFilePath();
    const QFileInfoList devices = QDir(QStringLiteral("/sys/block"))
                                      .entryInfoList({QStringLiteral("loop*")}, QDir::Dirs);
    for (const QFileInfo &device : devices) {
        QFile backing(device.filePath() + QStringLiteral("/loop/backing_file"));
        if (backing.open(QIODevice::ReadOnly) &&
            QString::fromLocal8Bit(backing.readAll()).trimmed() == target)
            return QStringLiteral("/dev/") + device.fileName();
    }
    return QString();
}

// Whether this machine lets the tests attach loop devices.
bool LoopDevicesAllowed()
{
    return geteuid() == 0 && QFile::exists(QStringLiteral("/dev/loop-control")) &&
           !QStandardPaths::findExecutable(QStringLiteral("losetup")).isEmpty();
}

} // namespace

// A real loop device: its sector size and count as the kernel has them, and
// an ext4 volume on it with the totals statvfs gives.
TEST(DriveList, ALoopDeviceAndItsVolume)
{
    if (!LoopDevicesAllowed())
        GTEST_SKIP() << "needs root, /dev/loop-control and losetup";
    orvotest::TempDir dir;
    const QString image = dir.file(QStringLiteral("disk.img"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(16 << 20));
    }
    const QString loop = AttachLoop(image, {"--sector-size", "4096"});
    if (loop.isEmpty())
        GTEST_SKIP() << "losetup could not attach a loop device here";
    struct Detach
    {
        QString loop, mountPoint;
        ~Detach()
        {
            if (!mountPoint.isEmpty())
                RunDriveTool(QStringLiteral("umount"), {mountPoint});
            RunDriveTool(QStringLiteral("losetup"), {"-d", loop});
        }
    } detach{loop, QString()};

    RList *disks = EnumeratePhysicalDrives();
    const PhysicalDriveInfo *found = nullptr;
    for (int i = 0; i < disks->Count; ++i) {
        const auto *d = static_cast<const PhysicalDriveInfo *>(disks->Items[i]);
        if (QString::fromUtf16(d->device) == loop)
            found = d;
    }
    ASSERT_NE(found, nullptr) << loop.toStdString();
    EXPECT_EQ(found->sectorSize, 4096);
    EXPECT_EQ(found->sectorCount, (16 << 20) / 4096);
    EXPECT_EQ(found->size, 16 << 20);
    FreeDriveList(disks, true);

    if (QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4")).isEmpty())
        GTEST_SKIP() << "mkfs.ext4 is not installed";
    ASSERT_TRUE(RunDriveTool(QStringLiteral("mkfs.ext4"), {"-q", "-F", loop}));
    const QString mountPoint = dir.file(QStringLiteral("mnt"));
    QDir().mkpath(mountPoint);
    if (!RunDriveTool(QStringLiteral("mount"), {loop, mountPoint}))
        GTEST_SKIP() << "mounting is not allowed here";
    detach.mountPoint = mountPoint;
    struct statvfs fs;
    ASSERT_EQ(statvfs(mountPoint.toUtf8().constData(), &fs), 0);
    std::unique_ptr<LogicalDriveInfo> volume(FindLogicalDrive(mountPoint));
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(QString::fromUtf16(volume->fileSystem), QStringLiteral("ext4"));
    EXPECT_EQ(QString::fromUtf16(volume->device), loop);
    EXPECT_EQ(volume->totalBytes, Rint64(fs.f_frsize) * Rint64(fs.f_blocks));
    EXPECT_EQ(volume->freeBytes, Rint64(fs.f_frsize) * Rint64(fs.f_bfree));
    EXPECT_EQ(volume->sectorSize, 4096);
}

namespace {

// Saves one changed byte of a drive document in place; the result.
int SaveOneByte(RFile *drive, Rint64 at, uint8_t value)
{
    if (drive->OverwriteBytes(at, 1, &value, -1, RFile::UndoSingle) != 1)
        return -1000;
    return drive->SaveInPlace(QString(), nullptr);
}

QByteArray DiskBytes(const QString &path, qint64 at, qint64 count)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(at))
        return QByteArray();
    return f.read(count);
}

} // namespace

// Writing a drive in place holds it exclusively: a file disk that another
// holder has locked refuses with the system's reason and keeps its bytes;
// once free, the save goes through and leaves no lock behind.
TEST(DriveLock, AFileDiskHeldElsewhereRefusesTheSave)
{
    orvotest::TempDir dir;
    const QString image = dir.file(QStringLiteral("disk.img"));
    WriteText(image, QByteArray(8 * 512, 'd'));
    RDrives::SetFileDisk(0, image.toStdString(), 512);
    std::unique_ptr<RFile> drive(NewFileObject(0, RFile::DevicePhysicalDrive));
    ASSERT_EQ(drive->Open(FormatPhysicalDriveName(QStringLiteral("0")), false), 0);

    const int holder = open(image.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(SaveOneByte(drive.get(), 100, 'x'), R_LOCK_VOLUME_FAILED);
    EXPECT_EQ(static_cast<RFileDrive *>(drive.get())->LockVolumeError(),
              QString::fromLocal8Bit(strerror(EWOULDBLOCK)));
    EXPECT_EQ(DiskBytes(image, 100, 1), QByteArray("d"));

    close(holder);
    EXPECT_EQ(drive->SaveInPlace(QString(), nullptr), 0);
    EXPECT_EQ(DiskBytes(image, 100, 1), QByteArray("x"));
    const int after = open(image.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    EXPECT_EQ(flock(after, LOCK_EX | LOCK_NB), 0) << "the save let go of its lock";
    close(after);
    drive.reset();
    RDrives::ClearFileDisks();
}

// The same on a real loop device: an exclusive claim elsewhere (as a mount
// or a partitioning tool holds) refuses the save; without one it writes.
TEST(DriveLock, ALoopDeviceClaimedElsewhereRefusesTheSave)
{
    if (!LoopDevicesAllowed())
        GTEST_SKIP() << "needs root, /dev/loop-control and losetup";
    orvotest::TempDir dir;
    const QString image = dir.file(QStringLiteral("disk.img"));
    WriteText(image, QByteArray(1 << 20, 'd'));
    const QString loop = AttachLoop(image);
    if (loop.isEmpty())
        GTEST_SKIP() << "losetup could not attach a loop device here";
    struct Detach
    {
        QString loop;
        ~Detach() { RunDriveTool(QStringLiteral("losetup"), {"-d", loop}); }
    } detach{loop};

    RList *disks = EnumeratePhysicalDrives();
    int number = -1;
    for (int i = 0; i < disks->Count; ++i) {
        const auto *d = static_cast<const PhysicalDriveInfo *>(disks->Items[i]);
        if (QString::fromUtf16(d->device) == loop)
            number = d->number;
    }
    FreeDriveList(disks, true);
    ASSERT_GE(number, 0) << loop.toStdString();
    std::unique_ptr<RFile> drive(NewFileObject(0, RFile::DevicePhysicalDrive));
    ASSERT_EQ(drive->Open(FormatPhysicalDriveName(QString::number(number)), false), 0);

    const int claim = open(loop.toLocal8Bit().constData(), O_RDONLY | O_EXCL | O_CLOEXEC);
    ASSERT_GE(claim, 0);
    EXPECT_EQ(SaveOneByte(drive.get(), 4096, 'x'), R_LOCK_VOLUME_FAILED);
    EXPECT_EQ(static_cast<RFileDrive *>(drive.get())->LockVolumeError(),
              QString::fromLocal8Bit(strerror(EBUSY)));
    close(claim);
    EXPECT_EQ(drive->SaveInPlace(QString(), nullptr), 0);
    drive.reset();
    RunDriveTool(QStringLiteral("sync"), {});
    EXPECT_EQ(DiskBytes(loop, 4096, 1), QByteArray("x"));
}
