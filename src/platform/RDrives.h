#pragma once
// Raw drives on Linux: disk N is the N-th entry (in name order) of /sys/block,
// opened as /dev/<name>; the sector size comes from BLKSSZGET and the size
// from BLKGETSIZE64. Mounted file systems come from /proc/self/mountinfo.
// A regular file may stand in for a disk (tests): its size is fixed and its
// sector size is given.
#include <cstdint>
#include <string>
#include <vector>

namespace RDrives {

// The device path of disk N, empty when there is none.
std::string PhysicalDrivePath(int number);
// Opens a device (or stand-in) read-only or read-write; -1 on failure.
int OpenDevice(const std::string &path, bool write);
// Bytes per sector of an open device; 0 when unknown.
int SectorSize(int fd);
// Size in bytes of an open device; -1 when unknown.
int64_t DeviceSize(int fd);

struct Mount
{
    std::string mountPoint;
    std::string device;
    std::string fileSystem;
};
std::vector<Mount> Mounts();

// Lets disk N be a regular file with the given sector size (tests); an empty
// path removes the stand-in. Stand-ins take precedence over /sys/block.
void SetStandIn(int number, const std::string &path, int sectorSize);
void ClearStandIns();

} // namespace RDrives
