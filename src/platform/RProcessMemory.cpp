/*
 * Reads other Linux processes' memory and details through a replaceable set of kernel calls. Each
 * public function first takes the current Calls under a mutex and uses that set for the whole
 * operation, so SetCalls or ResetCalls can swap the readers and the proc root while a running call
 * keeps the set it started with. Process lists, names and liveness come from the text files in the
 * proc folder. ReadSnapshot parses smaps or maps into Mapping values, turns them into flagged
 * regions while probing pages for real readability, and groups file mappings into modules. Read
 * and Write share one path that falls back to the mem file when the cross-memory calls are
 * missing.
 */
#include "platform/RProcessMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace RProcessMemory {

namespace {

// The page step used when ReadSnapshot probes a region for readable pages.
constexpr uint64_t kPage = 4096;

// gCalls is null until first use and after ResetCalls, and CurrentCalls then builds the system set
// lazily. A shared pointer to const lets a caller keep its set alive while another thread replaces
// it.
std::mutex gCallsMutex;
std::shared_ptr<const Calls> gCalls;

// Declared ahead so that SystemCalls can take their addresses.
int SystemPtraceScope();
bool SystemPrivileged();

// The real kernel set: cross-memory reads and writes, Yama's setting and our own privilege, with
// proc left at its default.
Calls SystemCalls()
{
    Calls c;
    c.readv = [](pid_t pid, const iovec *l, unsigned long ln, const iovec *r, unsigned long rn,
                 unsigned long flags) { return ::process_vm_readv(pid, l, ln, r, rn, flags); };
    c.writev = [](pid_t pid, const iovec *l, unsigned long ln, const iovec *r, unsigned long rn,
                  unsigned long flags) { return ::process_vm_writev(pid, l, ln, r, rn, flags); };
    c.ptraceScope = SystemPtraceScope;
    c.privileged = SystemPrivileged;
    return c;
}

// Only the pointer copy happens under the lock, so a slow read of process memory never holds the
// mutex.
std::shared_ptr<const Calls> CurrentCalls()
{
    std::lock_guard<std::mutex> lock(gCallsMutex);
    if (!gCalls)
        gCalls = std::make_shared<const Calls>(SystemCalls());
    return gCalls;
}

// Reads in chunks until end of file, because proc files report no useful size. Returns true only
// on a clean end of file. On failure it returns false and keeps errno from the failing call, saved
// across close, because ReadSnapshot reads errno after a false return. After a failed read, text
// may hold part of the file.
bool ReadTextFile(const std::string &path, std::string *text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    text->clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An interrupted read retries instead of ending the file.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = errno;
            ::close(fd);
            errno = e;
            return n == 0;
        }
        text->append(buffer, size_t(n));
    }
}

// Empty both when the file cannot be read and when its first line is empty, and callers treat both
// as unknown.
std::string FirstLine(const std::string &path)
{
    std::string text;
    if (!ReadTextFile(path, &text))
        return std::string();
    const size_t nl = text.find('\n');
    return nl == std::string::npos ? text : text.substr(0, nl);
}

// The value of a "Key:\tvalue" line of a status file.
std::string StatusField(const std::string &status, const char *key)
{
    // The colon is part of the match, so a key that only begins with the wanted word does not
    // match. Matches are tried only at line starts. Leading spaces and tabs are skipped, so
    // "Uid:\t1000\t1000" gives "1000\t1000", where atoll stops at the tab.
    const std::string wanted = std::string(key) + ':';
    size_t at = 0;
    while (at < status.size()) {
        const size_t nl = status.find('\n', at);
        const size_t end = nl == std::string::npos ? status.size() : nl;
        if (status.compare(at, wanted.size(), wanted) == 0) {
            size_t v = at + wanted.size();
            while (v < end && (status[v] == ' ' || status[v] == '\t'))
                ++v;
            return status.substr(v, end - v);
        }
        // When there is no newline, end + 1 passes the text's size and the loop ends.
        at = end + 1;
    }
    return std::string();
}

// -1 when the file is missing or empty, which means no Yama. Text that does not parse gives 0
// through atoi.
int SystemPtraceScope()
{
    const std::string line = FirstLine("/proc/sys/kernel/yama/ptrace_scope");
    if (line.empty())
        return -1;
    return std::atoi(line.c_str());
}

// An effective uid of 0 counts outright. Otherwise the hex CapEff mask from our own status
// decides. An unreadable status, or an empty field that strtoull turns into 0, counts as
// unprivileged.
bool SystemPrivileged()
{
    if (::geteuid() == 0)
        return true;
    std::string status;
    if (!ReadTextFile("/proc/self/status", &status))
        return false;
    // CAP_SYS_PTRACE is capability 19.
    const unsigned long long caps = std::strtoull(StatusField(status, "CapEff").c_str(), nullptr, 16);
    return (caps >> 19) & 1;
}

// Built on c.proc so that a replaced set can point at another tree: proc "/tmp/p", pid 42 and leaf
// "maps" give "/tmp/p/42/maps".
std::string ProcPath(const Calls &c, int pid, const char *leaf)
{
    return c.proc + '/' + std::to_string(pid) + '/' + leaf;
}

// The real uid of a process, -1 when unknown.
long long RealUid(const Calls &c, int pid)
{
    std::string status;
    if (!ReadTextFile(ProcPath(c, pid, "status"), &status))
        return -1;
    const std::string uid = StatusField(status, "Uid");
    return uid.empty() ? -1 : std::atoll(uid.c_str());
}

// Returns 0 when the status cannot be read, which ends IsDescendantOfUs's walk.
int ParentOf(const Calls &c, int pid)
{
    std::string status;
    if (!ReadTextFile(ProcPath(c, pid, "status"), &status))
        return 0;
    return std::atoi(StatusField(status, "PPid").c_str());
}

// Walks parent links upward, and pid itself counts when it is us. The walk stops at 1, at an
// unknown parent (0), or after 4096 steps, so a cycle in a changing or replaced tree cannot loop
// forever.
bool IsDescendantOfUs(const Calls &c, int pid)
{
    const int self = int(::getpid());
    for (int p = pid, steps = 0; p > 1 && steps < 4096; ++steps) {
        if (p == self)
            return true;
        p = ParentOf(c, p);
    }
    return false;
}

// The common path of Read and Write, with write choosing the direction. A count of zero or less
// returns 0 without touching the process. A non-negative result from the cross-memory call is
// returned as it is, even when it is short. Only ENOSYS leads to the mem file. Any other failure
// is reported at once as -1, with errno in *error.
int64_t ReadWithCalls(const Calls &c, int pid, uint64_t address, void *buffer, int64_t count,
                      int *error, bool write)
{
    if (error)
        *error = 0;
    if (count <= 0)
        return 0;
    iovec local{buffer, size_t(count)};
    // An address in the target's space, handed to the kernel and never dereferenced here.
    iovec remote{reinterpret_cast<void *>(uintptr_t(address)), size_t(count)};
    ssize_t n;
    do {
        n = write ? c.writev(pid_t(pid), &local, 1, &remote, 1, 0)
                  : c.readv(pid_t(pid), &local, 1, &remote, 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n >= 0)
        return n;
    int e = errno;
    if (e == ENOSYS) {
        // No cross-memory calls: the process's mem file does the same.
        const std::string path = ProcPath(c, pid, "mem");
        const int fd = ::open(path.c_str(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (fd >= 0) {
            int64_t done = 0;
            // pread and pwrite may do part of the work, so the loop goes on. A zero return is
            // counted as EIO so that the loop cannot spin.
            while (done < count) {
                const ssize_t k =
                    write ? ::pwrite(fd, static_cast<const char *>(buffer) + done,
                                     size_t(count - done), off_t(address + uint64_t(done)))
                          : ::pread(fd, static_cast<char *>(buffer) + done, size_t(count - done),
                                    off_t(address + uint64_t(done)));
                if (k < 0 && errno == EINTR)
                    continue;
                if (k <= 0) {
                    e = k < 0 ? errno : EIO;
                    break;
                }
                done += k;
            }
            ::close(fd);
            // Partial progress wins over the error. For example, if 100 bytes are asked and 40 are
            // read before a fault, it returns 40 and *error stays 0 from the start.
            if (done > 0)
                return done;
        } else {
            // A missing mem file means the process is gone, reported as ESRCH like the
            // cross-memory calls report it.
            e = errno == ENOENT ? ESRCH : errno;
        }
    }
    if (error)
        *error = e;
    return -1;
}

// One byte at address stands for the whole page that holds it. error receives the reason when it
// fails.
bool ReadsPage(const Calls &c, int pid, uint64_t address, int *error)
{
    char byte[1];
    return ReadWithCalls(c, pid, address, byte, 1, error, false) == 1;
}

// Errors that deny the whole process, or mean it has gone, rather than one region's bytes being
// absent.
bool IsRefusal(int e)
{
    return e == EPERM || e == EACCES || e == ESRCH;
}

} // namespace

// Functions left empty fall back to the system ones, so a test can replace only readv. proc is
// always taken from the argument, so its "/proc" default applies unless the caller changed it. The
// set is built outside the lock, and only the swap is locked.
void SetCalls(const Calls &calls)
{
    Calls c = SystemCalls();
    if (calls.readv)
        c.readv = calls.readv;
    if (calls.writev)
        c.writev = calls.writev;
    if (calls.ptraceScope)
        c.ptraceScope = calls.ptraceScope;
    if (calls.privileged)
        c.privileged = calls.privileged;
    c.proc = calls.proc;
    std::lock_guard<std::mutex> lock(gCallsMutex);
    gCalls = std::make_shared<const Calls>(std::move(c));
}

// The next CurrentCalls rebuilds the system set.
void ResetCalls()
{
    std::lock_guard<std::mutex> lock(gCallsMutex);
    gCalls.reset();
}

// A comm of 15 or more characters may be cut short. For example, comm "very-long-progr" with first
// argument "/usr/bin/very-long-program" gives the base name "very-long-program", which starts with
// comm and is longer, so it replaces comm. A base name that does not start with comm leaves comm
// in place.
std::string ProcessName(int pid)
{
    const auto c = CurrentCalls();
    std::string name = FirstLine(ProcPath(*c, pid, "comm"));
    // The kernel keeps 15 characters of the command name.
    if (name.size() >= 15) {
        std::string cmdline;
        if (ReadTextFile(ProcPath(*c, pid, "cmdline"), &cmdline)) {
            // Arguments are separated by NUL. With a single argument, find gives npos and substr
            // takes the whole text.
            std::string first = cmdline.substr(0, cmdline.find('\0'));
            const size_t slash = first.rfind('/');
            if (slash != std::string::npos)
                first = first.substr(slash + 1);
            if (first.size() > name.size() && first.compare(0, name.size(), name) == 0)
                name = first;
        }
    }
    return name;
}

// False when the status cannot be read, and for state Z (zombie) or X (dead).
bool IsAlive(int pid)
{
    const auto c = CurrentCalls();
    std::string status;
    if (!ReadTextFile(ProcPath(*c, pid, "status"), &status))
        return false;
    // A zombie has let go of its memory.
    const std::string state = StatusField(status, "State");
    return !state.empty() && state[0] != 'Z' && state[0] != 'X';
}

// Privilege is asked once for the whole listing. The owner check compares each process's real uid
// with our real uid. Processes whose name comes out empty are dropped.
std::vector<Listed> ListProcesses()
{
    const auto c = CurrentCalls();
    std::vector<Listed> list;
    DIR *dir = ::opendir(c->proc.c_str());
    if (!dir)
        return list;
    const bool all = c->privileged();
    const long long self = ::getuid();
    while (dirent *e = ::readdir(dir)) {
        char *end = nullptr;
        const long pid = std::strtol(e->d_name, &end, 10);
        // Non-numeric entries such as "self" leave end on a letter, and "0" fails pid > 0.
        if (pid <= 0 || !end || *end)
            continue;
        std::string cmdline;
        // Kernel threads and zombies have no command line and no memory.
        if (!ReadTextFile(ProcPath(*c, int(pid), "cmdline"), &cmdline) || cmdline.empty())
            continue;
        if (!all && RealUid(*c, int(pid)) != self)
            continue;
        std::string name = ProcessName(int(pid));
        if (name.empty())
            continue;
        list.push_back({std::move(name), int(pid)});
    }
    ::closedir(dir);
    return list;
}

// Each maps line becomes one Mapping. Other lines are skipped because their scan yields fewer than
// five fields. The exception is a VmFlags line of smaps, which is handled first.
std::vector<Mapping> ParseMaps(const std::string &text)
{
    std::vector<Mapping> maps;
    size_t at = 0;
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        const std::string line = text.substr(at, (nl == std::string::npos ? text.size() : nl) - at);
        at = nl == std::string::npos ? text.size() : nl + 1;
        // smaps: "VmFlags: rd wr mr mw me nr dd" closes a mapping's lines.
        if (line.compare(0, 8, "VmFlags:") == 0) {
            if (!maps.empty()) {
                bool noReserve = false, dontDump = false;
                // Each flag is a space followed by two letters, starting right after "VmFlags:".
                // For "VmFlags: rd nr dd", f = 8, 11 and 14 read "rd", "nr" and "dd".
                for (size_t f = 8; f + 2 <= line.size(); f += 3) {
                    const std::string flag = line.substr(f + 1, 2);
                    noReserve = noReserve || flag == "nr";
                    dontDump = dontDump || flag == "dd";
                }
                // Applies to the mapping pushed just before this line, and a VmFlags line with no
                // mapping before it is ignored. Both nr and dd are needed, and a file path rules
                // it out.
                maps.back().reservation = noReserve && dontDump && !IsFileBacked(maps.back());
            }
            continue;
        }
        // start-end perms offset dev inode [path]
        Mapping m;
        char perms[8] = {};
        unsigned long long start = 0, end = 0, offset = 0, inode = 0;
        int pathAt = 0;
        // %*s skips the device field. %n is not counted in the return, so 5 means all numeric
        // fields and perms were read. %7s fits perms with its terminator.
        if (std::sscanf(line.c_str(), "%llx-%llx %7s %llx %*s %llu %n", &start, &end, perms,
                        &offset, &inode, &pathAt) < 5 ||
            end <= start)
            continue;
        m.start = start;
        m.end = end;
        m.offset = offset;
        m.inode = inode;
        m.read = perms[0] == 'r';
        m.write = perms[1] == 'w';
        m.execute = perms[2] == 'x';
        m.shared = perms[3] == 's';
        // For an anonymous mapping, %n lands at the end of the line after the trailing space is
        // skipped, giving an empty path.
        if (pathAt > 0 && size_t(pathAt) <= line.size())
            m.path = line.substr(size_t(pathAt));
        maps.push_back(std::move(m));
    }
    return maps;
}

// Only absolute paths count, so bracketed names such as "[heap]" and anonymous mappings are not
// file backed.
bool IsFileBacked(const Mapping &m)
{
    return !m.path.empty() && m.path[0] == '/';
}

// Examples: "r-xp" of a library gives Committed|Read|Image, "rw-p" of a file gives
// Committed|Read|WriteCopy|Mapped, "rw-s" of a file gives Write instead of WriteCopy, and
// anonymous "---p" gives Committed|Guarded|Private.
int32_t FlagsOf(const Mapping &m)
{
    if (m.reservation)
        return HeapReserved | HeapPrivate;
    int32_t f = HeapCommitted;
    if (m.read)
        f |= HeapRead;
    if (m.write)
        f |= (IsFileBacked(m) && !m.shared) ? HeapWriteCopy : HeapWrite;
    if (!m.read && !m.write)
        f |= HeapGuarded;
    if (IsFileBacked(m))
        f |= m.execute ? HeapImage : HeapMapped;
    else if (m.path == "[vdso]")
        f |= HeapImage;
    else
        f |= HeapPrivate;
    return f;
}

// Modules are kept in order of first appearance. Each range grows to cover every mapping of its
// path, gaps included: 0x1000-0x2000 and 0x5000-0x6000 give start 0x1000 and size 0x5000.
std::vector<Module> ModulesOf(const std::vector<Mapping> &maps)
{
    std::vector<Module> modules;
    std::map<std::string, size_t> byPath;
    for (const Mapping &m : maps) {
        if (!IsFileBacked(m))
            continue;
        auto it = byPath.find(m.path);
        if (it == byPath.end()) {
            byPath.emplace(m.path, modules.size());
            modules.push_back({m.path, m.start, m.end - m.start});
            continue;
        }
        Module &mod = modules[it->second];
        const uint64_t lo = std::min(mod.start, m.start);
        const uint64_t hi = std::max(mod.start + mod.size, m.end);
        mod.start = lo;
        mod.size = hi - lo;
    }
    return modules;
}

Snapshot ReadSnapshot(int pid)
{
    const auto c = CurrentCalls();
    Snapshot snap;
    std::string text;
    // smaps tells reservations apart; maps is the same list without them.
    if (!ReadTextFile(ProcPath(*c, pid, "smaps"), &text) &&
        !ReadTextFile(ProcPath(*c, pid, "maps"), &text)) {
        // errno here comes from the failed maps read, since smaps is tried first.
        snap.error = errno == ENOENT ? ESRCH : errno;
        return snap;
    }
    const std::vector<Mapping> maps = ParseMaps(text);
    if (maps.empty()) {
        // No memory: a kernel thread or a process that has just ended.
        snap.error = IsAlive(pid) ? EACCES : ESRCH;
        return snap;
    }
    // Set by the first region that reads. From then on a failing region only loses its access
    // bits, because the process as a whole was readable.
    bool probed = false;
    for (const Mapping &m : maps) {
        Region r{m.start, m.end - m.start, FlagsOf(m)};
        // 7 is Read|Write|WriteCopy. Regions with none of these bits, which are guarded regions
        // and reservations, are listed without probing.
        if (!(r.flags & 7)) {
            snap.regions.push_back(r);
            continue;
        }
        int e = 0;
        if (!ReadsPage(*c, pid, m.start, &e)) {
            // The first readable region decides whether we may read at all.
            if (!probed && IsRefusal(e)) {
                snap.regions.clear();
                snap.error = e;
                return snap;
            }
            // Only the access bits are dropped, and the state and type bits stay.
            r.flags &= ~7;
            snap.regions.push_back(r);
            continue;
        }
        probed = true;
        // Size 0x3000 gives lastPage 2. A one-page region gives 0, and its only page was already
        // read above.
        const uint64_t lastPage = (r.size - 1) / kPage;
        if (lastPage == 0 || ReadsPage(*c, pid, m.start + lastPage * kPage, &e)) {
            snap.regions.push_back(r);
            continue;
        }
        // Readable up to some page: find the first that is not.
        uint64_t lo = 0, hi = lastPage; // lo reads, hi does not
        // lo stays readable and hi unreadable until they are adjacent, so hi is the boundary. For
        // 10 pages with pages 0 to 3 readable, the probes at 4, 2 and 3 leave hi at 4. That gives
        // 16384 readable bytes, and the other six pages are split off without access.
        while (hi - lo > 1) {
            const uint64_t mid = lo + (hi - lo) / 2;
            if (ReadsPage(*c, pid, m.start + mid * kPage, &e))
                lo = mid;
            else
                hi = mid;
        }
        const uint64_t readable = hi * kPage;
        snap.regions.push_back({m.start, readable, r.flags});
        snap.regions.push_back({m.start + readable, r.size - readable, r.flags & ~7});
    }
    // Modules come from every mapping, whatever the probes found.
    snap.modules = ModulesOf(maps);
    return snap;
}

int64_t Read(int pid, uint64_t address, void *buffer, int64_t count, int *error)
{
    const auto c = CurrentCalls();
    return ReadWithCalls(*c, pid, address, buffer, count, error, false);
}

int64_t Write(int pid, uint64_t address, const void *data, int64_t count, int *error)
{
    const auto c = CurrentCalls();
    // const is cast away only to share ReadWithCalls, which, with write true, only reads from the
    // buffer.
    return ReadWithCalls(*c, pid, address, const_cast<void *>(data), count, error, true);
}

std::string Explain(int pid, int error)
{
    const auto c = CurrentCalls();
    // Any error from a process that is no longer alive reads as ended. Error 0 skips IsAlive and
    // then returns empty.
    if (error == ESRCH || (error != 0 && !IsAlive(pid)))
        return "The process has ended.";
    if (error != EPERM && error != EACCES)
        return std::string();
    const int scope = c->ptraceScope();
    const bool privileged = c->privileged();
    const std::string sysctl = "/proc/sys/kernel/yama/ptrace_scope";
    // Checked before privilege, since setting 3 stops root as well.
    if (scope >= 3)
        return "Yama's ptrace_scope (" + sysctl +
               ") is 3: no process may read another process's memory until the system is "
               "restarted with a lower setting.";
    // An unknown uid (-1) skips the other-user check.
    const long long uid = RealUid(*c, pid);
    if (!privileged && uid >= 0 && uid != (long long)::getuid())
        return "The process belongs to another user (uid " + std::to_string(uid) +
               "): reading another user's process needs root or the CAP_SYS_PTRACE "
               "capability. Run the editor as that user, or as root.";
    if (!privileged) {
        // An undumpable process (a set-user-ID program, or one that called
        // prctl PR_SET_DUMPABLE 0) has the files of its /proc folder owned
        // by root.
        struct stat st {};
        // A maps file owned by someone other than the process's real uid marks it as undumpable.
        if (::stat(ProcPath(*c, pid, "maps").c_str(), &st) == 0 && uid >= 0 &&
            (long long)st.st_uid != uid)
            return "The process has made itself undumpable (a set-user-ID program, or "
                   "prctl PR_SET_DUMPABLE 0), so only root or a holder of CAP_SYS_PTRACE may "
                   "read its memory. Run the editor as root.";
        if (scope == 2)
            return "Yama's ptrace_scope (" + sysctl +
                   ") is 2: only root or a holder of CAP_SYS_PTRACE may read another "
                   "process's memory. Run the editor as root, or lower the setting with "
                   "\"sudo sysctl kernel.yama.ptrace_scope=0\".";
        // Setting 1 allows our descendants, so a refusal from one of them falls through to the
        // general message.
        if (scope == 1 && !IsDescendantOfUs(*c, pid))
            return "Yama's ptrace_scope (" + sysctl +
                   ") is 1: a process may only read the memory of processes it started. Run "
                   "the editor as root, or allow it until the next restart with \"sudo sysctl "
                   "kernel.yama.ptrace_scope=0\".";
    }
    return "The system refused access to the process's memory (" +
           std::string(std::strerror(error)) +
           "); a security module such as AppArmor or SELinux, or a container without "
           "CAP_SYS_PTRACE, may forbid it.";
}

} // namespace RProcessMemory
