/*
 * Maps disk numbers to raw block devices under configurable sysfs and device roots, lists the
 * mounts that sit on block devices from mountinfo, and asks free space in detached worker threads.
 * Two mutex-guarded function-local stores hold the shared state: the map of files set as disks
 * under one lock, and the roots together with the replaceable space query under another. While any
 * file disk is set, number lookups and the number limit use only that map, and SectorSize prefers
 * a file disk's given size to the device ioctl. Each public call copies the roots once, so a
 * concurrent SetRoots never splits one lookup across two settings.
 */
#include "platform/RDrives.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace RDrives {

namespace {
// A regular file standing in for a disk, with the sector size that SectorSize reports for it,
// since a file has none of its own.
struct FileDisk
{
    std::string path;
    int sectorSize;
};
// Each store is a function-local static, built on first use whatever the order of static
// initialisation.
std::mutex &FileDiskMutex()
{
    static std::mutex m;
    return m;
}
std::map<int, FileDisk> &FileDisks()
{
    static std::map<int, FileDisk> s;
    return s;
}

// One lock guards both the roots and the space query, so SetRoots, SetSpaceQuery and
// CurrentSpaceQuery all share it.
std::mutex &RootsMutex()
{
    static std::mutex m;
    return m;
}
Roots &RootsStore()
{
    static Roots r;
    return r;
}
// Empty by default; CurrentSpaceQuery then falls back to DefaultSpaceQuery.
SpaceQuery &SpaceQueryStore()
{
    static SpaceQuery q;
    return q;
}

// Entries of <sys>/block, dot entries skipped, sorted so that a disk's number is its index in name
// order: sda, loop0, sdb gives loop0 as 0, sda as 1, sdb as 2. An unreadable folder gives an empty
// list and so no disks.
std::vector<std::string> BlockDeviceNames(const std::string &sys)
{
    std::vector<std::string> names;
    DIR *d = opendir((sys + "/block").c_str());
    if (!d)
        return names;
    while (dirent *e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        names.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// The first line of a small sysfs or proc file, empty when unreadable.
std::string ReadFirstLine(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::string();
    return line;
}

// Base-10 parse with strtoll; false on empty text, no digits or an out-of-range value. Trailing
// text is accepted: "512abc" gives 512.
bool ParseInt64(const std::string &text, int64_t *value)
{
    if (text.empty())
        return false;
    // Reset first because strtoll only sets errno on failure.
    errno = 0;
    char *end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str())
        return false;
    *value = v;
    return true;
}

// File systems that need no device ("nodev" in the kernel's list).
std::set<std::string> DevicelessFileSystems(const std::string &path)
{
    // Seeded with common deviceless types so they are still left out when the list file is missing
    // or unreadable; the file only adds to them.
    std::set<std::string> types{"autofs", "devfs", "proc", "sysfs", "tmpfs", "nfs", "nfs4",
                                "cifs", "smb3", "fuse", "overlay", "cgroup", "cgroup2"};
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Lines read like "nodev" then whitespace then the name; lines without the prefix name
        // file systems that need a device.
        if (line.compare(0, 5, "nodev") != 0)
            continue;
        size_t at = line.find_first_not_of(" \t", 5);
        if (at != std::string::npos)
            types.insert(line.substr(at));
    }
    return types;
}

// Counts are in f_frsize units, f_bsize when that is 0; free blocks are f_bfree, which includes
// blocks reserved for the superuser.
bool DefaultSpaceQuery(const std::string &mountPoint, Space *space)
{
    struct statvfs sv;
    if (statvfs(mountPoint.c_str(), &sv) != 0)
        return false;
    space->blockSize = int64_t(sv.f_frsize ? sv.f_frsize : sv.f_bsize);
    space->freeBlocks = int64_t(sv.f_bfree);
    space->totalBlocks = int64_t(sv.f_blocks);
    return true;
}

// The query is copied under the lock and called without it, so a slow statvfs never holds up
// SetRoots or SetSpaceQuery.
SpaceQuery CurrentSpaceQuery()
{
    std::lock_guard<std::mutex> g(RootsMutex());
    return SpaceQueryStore() ? SpaceQueryStore() : SpaceQuery(DefaultSpaceQuery);
}

// Unescapes the octal escapes (\040 and the like) of mountinfo fields.
std::string UnescapeMountField(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            int v = 0;
            bool ok = true;
            for (int k = 1; k <= 3; ++k) {
                char c = s[i + k];
                if (c < '0' || c > '7') {
                    ok = false;
                    break;
                }
                v = v * 8 + (c - '0');
            }
            if (ok) {
                out += char(v);
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}
} // namespace

// Order: a negative number gives nothing; a file disk set for the number wins; if other file disks
// exist the real devices are hidden; otherwise the number indexes the sorted /sys/block list.
std::string PhysicalDrivePath(int number)
{
    if (number < 0)
        return std::string();
    {
        std::lock_guard<std::mutex> g(FileDiskMutex());
        auto it = FileDisks().find(number);
        if (it != FileDisks().end())
            return it->second.path;
        if (!FileDisks().empty())
            return std::string(); // files set as disks replace the real ones
    }
    // Roots are copied once so the sysfs and device paths come from the same setting.
    const Roots roots = CurrentRoots();
    std::vector<std::string> names = BlockDeviceNames(roots.sys);
    if (size_t(number) >= names.size())
        return std::string();
    const std::string &name = names[size_t(number)];
    // RAM disks and empty entries (idle loop devices, readers without a
    // medium) are no disks; the others keep their index as their number.
    if (name.compare(0, 3, "ram") == 0)
        return std::string();
    // A size file that cannot be read or parsed keeps the entry; only a readable size of 0 drops
    // it. With loop0 (size 0) and sda, disk 0 is empty and sda stays disk 1.
    int64_t sectors = 0;
    if (ParseInt64(ReadFirstLine(roots.sys + "/block/" + name + "/size"), &sectors) &&
        sectors == 0)
        return std::string();
    return roots.dev + "/" + name;
}

// With file disks set, the limit is one past the highest set number (the map is key-ordered), so
// gaps count: numbers 0 and 3 give 4.
int DiskNumberLimit()
{
    {
        std::lock_guard<std::mutex> g(FileDiskMutex());
        if (!FileDisks().empty())
            return FileDisks().rbegin()->first + 1;
    }
    // Counts every entry, including RAM disks and empty ones that PhysicalDrivePath rejects, so
    // numbers below the limit may still give empty paths.
    return int(BlockDeviceNames(CurrentRoots().sys).size());
}

int OpenDevice(const std::string &path, bool write)
{
    // O_CLOEXEC keeps the descriptor out of spawned child processes.
    return open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
}

int LockDevice(const std::string &path, int *error)
{
    // O_EXCL without O_CREAT claims a block device and means nothing for
    // other files, whose claim is the lock below.
    const int fd = open(path.c_str(), O_RDWR | O_EXCL | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = errno;
        return -1;
    }
    // For a block device O_EXCL already holds the claim; anything else, or a failed fstat, must
    // also win a non-blocking flock, so a second lock on the same file fails at once instead of
    // waiting.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISBLK(st.st_mode)) {
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (error)
                *error = errno;
            close(fd);
            return -1;
        }
    }
    return fd;
}

// Closing the descriptor ends both the exclusive open and the flock.
void UnlockDevice(int fd)
{
    if (fd >= 0)
        close(fd);
}

// -1 when the descriptor is no regular file (ask the device), 0 for a regular file no file disk
// matches, else the set size. A match is by device and inode, so another path to the same file
// still counts.
static int FileDiskSectorSize(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    std::lock_guard<std::mutex> g(FileDiskMutex());
    for (const auto &e : FileDisks()) {
        struct stat other;
        if (stat(e.second.path.c_str(), &other) == 0 && other.st_ino == st.st_ino &&
            other.st_dev == st.st_dev)
            return e.second.sectorSize;
    }
    return 0;
}

// A regular file never reaches the ioctl: its 0 from FileDiskSectorSize is returned as unknown.
int SectorSize(int fd)
{
    int s = FileDiskSectorSize(fd);
    if (s >= 0)
        return s;
    int size = 0;
    if (ioctl(fd, BLKSSZGET, &size) != 0)
        return 0;
    return size;
}

// A regular file's size is its length at this moment; anything else asks BLKGETSIZE64.
int64_t DeviceSize(int fd)
{
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        return int64_t(st.st_size);
    uint64_t size = 0;
    if (ioctl(fd, BLKGETSIZE64, &size) != 0)
        return -1;
    return int64_t(size);
}

// Swaps only the leading "/dev" for the device root: with root "/tmp/fx", "/dev/sdb1" becomes
// "/tmp/fx/sdb1", as substr(4) keeps the slash.
std::string DevicePath(const std::string &device)
{
    if (device.compare(0, 5, "/dev/") != 0)
        return device;
    return CurrentRoots().dev + device.substr(4);
}

// Fields are split on single spaces; field 4 is the mount point, and type and source are taken
// after the lone "-", since the count of optional fields before it varies.
std::vector<Mount> Mounts()
{
    std::vector<Mount> mounts;
    const Roots roots = CurrentRoots();
    const std::set<std::string> deviceless = DevicelessFileSystems(roots.fileSystems);
    // The "e" mode opens the table close-on-exec.
    FILE *f = std::fopen(roots.mountInfo.c_str(), "re");
    if (!f)
        return mounts;
    char *line = nullptr;
    size_t cap = 0;
    // getline reuses and grows one buffer, freed once after the loop.
    while (getline(&line, &cap, f) > 0) {
        // id parent major:minor root mount-point options [optional...] - type source super
        std::vector<std::string> fields;
        std::string cur;
        for (char *p = line; *p && *p != '\n'; ++p) {
            if (*p == ' ') {
                fields.push_back(cur);
                cur.clear();
            } else {
                cur += *p;
            }
        }
        fields.push_back(cur);
        auto dash = std::find(fields.begin(), fields.end(), std::string("-"));
        // Lines with fewer than five fields, or without the separator followed by type and source,
        // are skipped rather than misread.
        if (fields.size() < 5 || dash == fields.end() || std::distance(dash, fields.end()) < 3)
            continue;
        Mount m;
        m.mountPoint = UnescapeMountField(fields[4]);
        m.fileSystem = *(dash + 1);
        m.device = UnescapeMountField(*(dash + 2));
        // Only volumes on a block device: the rest (network shares, memory
        // and kernel file systems) are left out before anything asks them,
        // and a source is opened only as a path under the device folder.
        const std::string base = m.fileSystem.substr(0, m.fileSystem.find('.'));
        if (deviceless.count(m.fileSystem) || deviceless.count(base))
            continue;
        // A source containing "/../" could leave the device folder once DevicePath rebases it.
        if (m.device.compare(0, 5, "/dev/") != 0 || m.device.find("/../") != std::string::npos)
            continue;
        m.devicePath = DevicePath(m.device);
        mounts.push_back(m);
    }
    std::free(line);
    std::fclose(f);
    return mounts;
}

// A name with a slash is refused so it cannot reach outside <sys>/block; values outside 1 to 1 MiB
// count as unknown.
int SysfsSectorSize(const std::string &deviceName)
{
    if (deviceName.empty() || deviceName.find('/') != std::string::npos)
        return 0;
    const std::string sys = CurrentRoots().sys;
    auto read = [&](const std::string &disk) {
        int64_t v = 0;
        if (!ParseInt64(ReadFirstLine(sys + "/block/" + disk + "/queue/logical_block_size"), &v) ||
            v <= 0 || v > (1 << 20))
            return 0;
        return int(v);
    };
    // A whole disk such as "sdb" has its own queue folder and answers here.
    if (int size = read(deviceName))
        return size;
    // A partition lies in its disk's folder and has no queue of its own.
    struct stat st;
    // Otherwise each disk folder is probed for a subfolder of that name: "sdb1" is found as
    // <sys>/block/sdb/sdb1 and sdb's size is returned; the first disk in name order that has it
    // wins.
    for (const std::string &disk : BlockDeviceNames(sys))
        if (stat((sys + "/block/" + disk + "/" + deviceName).c_str(), &st) == 0)
            return read(disk);
    return 0;
}

// One detached thread per mount point; the caller waits until every worker has finished or the
// timeout passes, then copies what arrived. A failed query also counts as finished but leaves its
// done entry false and its Space zeroed; results are written under the mutex, so a late worker
// touches only state the caller no longer reads.
std::vector<Space> QuerySpaces(const std::vector<std::string> &mountPoints, int timeoutMs,
                               std::vector<bool> *done)
{
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable cv;
        std::vector<Space> spaces;
        std::vector<bool> done;
        size_t finished = 0;
    };
    const size_t n = mountPoints.size();
    auto shared = std::make_shared<Shared>();
    shared->spaces.resize(n);
    shared->done.assign(n, false);
    // Copied once so every worker uses the same query even if SetSpaceQuery runs meanwhile.
    const SpaceQuery query = CurrentSpaceQuery();
    for (size_t i = 0; i < n; ++i) {
        // Detached: a worker stuck on a dead mount is never joined; it keeps
        // the shared state alive until it returns, if ever.
        std::thread([shared, query, i, point = mountPoints[i]] {
            Space space;
            const bool ok = query(point, &space);
            std::lock_guard<std::mutex> g(shared->mutex);
            if (ok) {
                shared->spaces[i] = space;
                shared->done[i] = true;
            }
            ++shared->finished;
            shared->cv.notify_all();
        }).detach();
    }
    std::unique_lock<std::mutex> lock(shared->mutex);
    // The predicate also guards against spurious wake-ups; with no mount points n is 0 and it
    // holds at once.
    shared->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                        [&] { return shared->finished == n; });
    // Both copies are taken while the lock is still held.
    if (done)
        *done = shared->done;
    return shared->spaces;
}

// ready runs on the worker thread, not the caller's; a failed query calls nothing, as if no answer
// had come.
void QuerySpaceAsync(const std::string &mountPoint,
                     std::function<void(bool ok, const Space &space)> ready)
{
    const SpaceQuery query = CurrentSpaceQuery();
    std::thread([query, point = mountPoint, ready = std::move(ready)] {
        Space space;
        const bool ok = query(point, &space);
        if (ok)
            ready(true, space);
    }).detach();
}

// Readers take a copy, so a change affects only calls that start afterwards.
void SetRoots(const Roots &roots)
{
    std::lock_guard<std::mutex> g(RootsMutex());
    RootsStore() = roots;
}

Roots CurrentRoots()
{
    std::lock_guard<std::mutex> g(RootsMutex());
    return RootsStore();
}

void SetSpaceQuery(SpaceQuery query)
{
    std::lock_guard<std::mutex> g(RootsMutex());
    SpaceQueryStore() = std::move(query);
}

// Setting a number replaces any earlier file for it; an empty path erases just that number.
void SetFileDisk(int number, const std::string &path, int sectorSize)
{
    std::lock_guard<std::mutex> g(FileDiskMutex());
    if (path.empty())
        FileDisks().erase(number);
    else
        FileDisks()[number] = FileDisk{path, sectorSize};
}

void ClearFileDisks()
{
    std::lock_guard<std::mutex> g(FileDiskMutex());
    FileDisks().clear();
}

} // namespace RDrives
