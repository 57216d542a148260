#include "platform/RDrives.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <map>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RDrives {

namespace {
struct StandIn
{
    std::string path;
    int sectorSize;
};
std::mutex &StandInMutex()
{
    static std::mutex m;
    return m;
}
std::map<int, StandIn> &StandIns()
{
    static std::map<int, StandIn> s;
    return s;
}

std::vector<std::string> BlockDeviceNames()
{
    std::vector<std::string> names;
    DIR *d = opendir("/sys/block");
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

std::string PhysicalDrivePath(int number)
{
    if (number < 0)
        return std::string();
    {
        std::lock_guard<std::mutex> g(StandInMutex());
        auto it = StandIns().find(number);
        if (it != StandIns().end())
            return it->second.path;
        if (!StandIns().empty())
            return std::string(); // stand-ins replace the real disks
    }
    std::vector<std::string> names = BlockDeviceNames();
    if (size_t(number) >= names.size())
        return std::string();
    return "/dev/" + names[size_t(number)];
}

int OpenDevice(const std::string &path, bool write)
{
    return open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
}

static int StandInSectorSize(int fd)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    std::lock_guard<std::mutex> g(StandInMutex());
    for (const auto &e : StandIns()) {
        struct stat other;
        if (stat(e.second.path.c_str(), &other) == 0 && other.st_ino == st.st_ino &&
            other.st_dev == st.st_dev)
            return e.second.sectorSize;
    }
    return 0;
}

int SectorSize(int fd)
{
    int s = StandInSectorSize(fd);
    if (s >= 0)
        return s;
    int size = 0;
    if (ioctl(fd, BLKSSZGET, &size) != 0)
        return 0;
    return size;
}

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

std::vector<Mount> Mounts()
{
    std::vector<Mount> mounts;
    FILE *f = std::fopen("/proc/self/mountinfo", "re");
    if (!f)
        return mounts;
    char *line = nullptr;
    size_t cap = 0;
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
        if (fields.size() < 5 || dash == fields.end() || std::distance(dash, fields.end()) < 3)
            continue;
        Mount m;
        m.mountPoint = UnescapeMountField(fields[4]);
        m.fileSystem = *(dash + 1);
        m.device = UnescapeMountField(*(dash + 2));
        mounts.push_back(m);
    }
    std::free(line);
    std::fclose(f);
    return mounts;
}

void SetStandIn(int number, const std::string &path, int sectorSize)
{
    std::lock_guard<std::mutex> g(StandInMutex());
    if (path.empty())
        StandIns().erase(number);
    else
        StandIns()[number] = StandIn{path, sectorSize};
}

void ClearStandIns()
{
    std::lock_guard<std::mutex> g(StandInMutex());
    StandIns().clear();
}

} // namespace RDrives
