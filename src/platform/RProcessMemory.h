#pragma once
// Other processes' memory on Linux: the processes from /proc, their memory
// regions from /proc/PID/maps, and reads and writes through
// process_vm_readv / process_vm_writev (pread and pwrite on /proc/PID/mem
// where those calls are missing). The kernel lets us read a process only
// under its ptrace rules; when it refuses, Explain says which rule did.
#include <sys/types.h>
#include <sys/uio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Access, state and type bits of a memory region ("heap").
enum RProcessHeapFlags : int32_t {
    HeapRead = 0x1,
    HeapWrite = 0x2,
    HeapWriteCopy = 0x4,
    HeapGuarded = 0x10,
    HeapCommitted = 0x100,
    HeapFree = 0x200,
    HeapReserved = 0x400,
    HeapImage = 0x1000,
    HeapMapped = 0x2000,
    HeapPrivate = 0x4000,
};

namespace RProcessMemory {

struct Listed
{
    std::string name;
    int pid = 0;
};
// The processes this user may open: its own, or every one for root (or a
// holder of CAP_SYS_PTRACE). Kernel threads, which have no memory of their
// own, are left out.
std::vector<Listed> ListProcesses();
// The name of a process: its command name, or the file name of its first
// argument when the command name was cut short by the kernel.
std::string ProcessName(int pid);
bool IsAlive(int pid);

// One line of /proc/PID/maps.
struct Mapping
{
    uint64_t start = 0;
    uint64_t end = 0;
    bool read = false, write = false, execute = false, shared = false;
    uint64_t offset = 0;
    uint64_t inode = 0;
    std::string path; // file path, "[heap]", "[stack]", ... or empty
    // Mapped without reserving memory and left out of core dumps: address
    // space set aside (a sanitizer's shadow, a runtime's reservation) whose
    // untouched pages hold nothing, yet are made up in the process when
    // read. Only an smaps file tells.
    bool reservation = false;
};
// Parses the text of a maps or smaps file.
std::vector<Mapping> ParseMaps(const std::string &text);
// The region's flags: r Read; w Write, or WriteCopy for a private writable
// mapping of a file (copy on write); nothing accessible Guarded; an
// executable file mapping Image, another file mapping Mapped, anything else
// Private; every region listed is Committed, but a reservation, which is
// Reserved and Private without access.
int32_t FlagsOf(const Mapping &m);
bool IsFileBacked(const Mapping &m);

struct Region
{
    uint64_t start = 0;
    uint64_t size = 0;
    int32_t flags = 0;
};
struct Module
{
    std::string path;
    uint64_t start = 0;
    uint64_t size = 0;
};
// Why a process could not be read: 0 when it could, else the errno of the
// refusal (EPERM, EACCES, ESRCH, ...).
struct Snapshot
{
    std::vector<Region> regions;
    std::vector<Module> modules;
    int error = 0;
};
// The regions and modules of a process. A region the maps call readable
// but whose bytes cannot be read (a device mapping, a file mapping past its
// file's end) loses its access bits from the first page that fails, so
// that it is listed but never shown as bytes it does not have.
Snapshot ReadSnapshot(int pid);
// Modules: the file mappings grouped by path, each spanning its mappings.
std::vector<Module> ModulesOf(const std::vector<Mapping> &maps);

// Reads count bytes at address. Returns the bytes read (fewer at the first
// unreadable byte), or -1 with the errno in *error when nothing was read.
int64_t Read(int pid, uint64_t address, void *buffer, int64_t count, int *error);
// The same for writing.
int64_t Write(int pid, uint64_t address, const void *data, int64_t count, int *error);

// What refused reading pid with error, in words a user can act on: the rule
// (Yama's ptrace_scope, another user's process, a process that made itself
// undumpable, a missing process) and what to do. Empty for errors that are
// no refusal.
std::string Explain(int pid, int error);

// Where the kernel's answers come from (tests replace them).
struct Calls
{
    std::function<ssize_t(pid_t, const iovec *, unsigned long, const iovec *, unsigned long,
                          unsigned long)>
        readv;
    std::function<ssize_t(pid_t, const iovec *, unsigned long, const iovec *, unsigned long,
                          unsigned long)>
        writev;
    std::string proc = "/proc";
    // Yama's setting; -1 when the system has no Yama.
    std::function<int()> ptraceScope;
    std::function<bool()> privileged;
};
void SetCalls(const Calls &calls);
// Back to the system's calls.
void ResetCalls();

} // namespace RProcessMemory
