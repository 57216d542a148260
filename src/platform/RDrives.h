#pragma once
// Raw drives on Linux: disk N is the N-th entry (in name order) of /sys/block,
// opened as /dev/<name>; entries of size 0 (idle loops, empty readers) and
// RAM disks are no disks, yet keep their numbers for the others. The sector
// size comes from BLKSSZGET (sysfs when the device cannot be asked) and the
// size from BLKGETSIZE64. Mounted file systems come from /proc/self/mountinfo;
// only those on a block device are volumes. A regular file may be set as a
// disk (only the tests do): its size is fixed and its sector size is given.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace RDrives {

// The device path of disk N, empty when there is none.
std::string PhysicalDrivePath(int number);
// One past the highest disk number there can be: every /sys/block entry has
// one (or every file set as a disk, when there are any).
int DiskNumberLimit();
// Opens a device (or a file set as a disk) read-only or read-write; -1 on failure.
int OpenDevice(const std::string &path, bool write);
// Exclusive use of a device about to be written: a block device is opened
// exclusively, which the system refuses while it is mounted or held
// exclusively elsewhere; a regular file set as a disk takes an exclusive lock. Returns
// the descriptor that holds it (give it to UnlockDevice), or -1 with the
// system's error number in *error.
int LockDevice(const std::string &path, int *error);
void UnlockDevice(int fd);
// Bytes per sector of an open device; 0 when unknown.
int SectorSize(int fd);
// Size in bytes of an open device; -1 when unknown.
int64_t DeviceSize(int fd);

struct Mount
{
    std::string mountPoint;
    std::string device;     // as the mount table names it
    std::string devicePath; // where it is opened (under the device folder)
    std::string fileSystem;
};
// The volumes: mounts whose source is a device under the device folder and
// whose file system needs one. Nothing of a mount is queried to list it.
std::vector<Mount> Mounts();
// Where a device the mount table names ("/dev/sdb1") is opened: under the
// device folder; other names are returned unchanged.
std::string DevicePath(const std::string &device);

// Bytes per sector that sysfs gives for a device name ("sdb", "sdb1": a
// partition takes its disk's); 0 when unknown.
int SysfsSectorSize(const std::string &deviceName);

struct Space
{
    int64_t blockSize = 0;
    int64_t freeBlocks = 0;
    int64_t totalBlocks = 0;
};
// The space of each mount point, asked in worker threads: a mount that does
// not answer within the limit (a dead network server) gets no entry in
// `done`, and its worker is left behind, never waited for.
std::vector<Space> QuerySpaces(const std::vector<std::string> &mountPoints, int timeoutMs,
                               std::vector<bool> *done);
// As above for one mount point, calling `ready` from the worker when the
// answer comes (never for a mount that does not answer). Returns at once.
void QuerySpaceAsync(const std::string &mountPoint,
                     std::function<void(bool ok, const Space &space)> ready);
constexpr int kSpaceTimeoutMs = 2000;

// Where the system tables are read (tests point them at fixtures).
struct Roots
{
    std::string mountInfo = "/proc/self/mountinfo";
    std::string fileSystems = "/proc/filesystems";
    std::string sys = "/sys";
    std::string dev = "/dev";
};
void SetRoots(const Roots &roots);
Roots CurrentRoots();
// Replaces the space query (tests); null restores statvfs.
using SpaceQuery = std::function<bool(const std::string &mountPoint, Space *space)>;
void SetSpaceQuery(SpaceQuery query);

// Lets disk N be a regular file with the given sector size (tests); an empty
// path removes it. While any file is set, those files are the only disks.
void SetFileDisk(int number, const std::string &path, int sectorSize);
void ClearFileDisks();

} // namespace RDrives
