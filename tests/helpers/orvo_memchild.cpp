// A process for the process-memory tests to open: it holds a buffer of known
// bytes (a marker, then a pattern), says where it lies, and answers "peek
// OFFSET" on its input with the byte there, so that a test sees what a
// write through the editor changed; "unmap OFFSET LENGTH" (hex, whole
// pages) gives part of the buffer back to the system and answers "unmapped";
// "map OFFSET LENGTH" maps fresh (zero) pages there again ("mapped").
// It ends when its input closes.
//
// "--undumpable" makes it refuse readers that are not root;
// "--probe-undumpable" (run as root) starts such a child as an unprivileged
// user and probes it as the same user.
// With "--probe PID" it instead gives up root for an unprivileged user and
// tries to read PID's memory, printing the refusal and its explanation: a
// real refusal for a test that runs as root.
#include "platform/RProcessMemory.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <string>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

// As tests/common/MemChild.h knows it.
static const char kMarker[] = "ORVO-MEMCHILD-MARKER-5Q7Z";

static bool BecomeNobody()
{
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

static int Probe(int pid, bool drop)
{
    if (drop && !BecomeNobody()) {
        std::printf("SETUID-FAILED %s\n", std::strerror(errno));
        return 2;
    }
    const RProcessMemory::Snapshot snap = RProcessMemory::ReadSnapshot(pid);
    std::printf("ERROR %d\n%s\n", snap.error, RProcessMemory::Explain(pid, snap.error).c_str());
    return 0;
}

// Both as nobody: a child that makes itself undumpable, probed by its parent.
// The child ends when the parent closes the pipe it waits on.
static int ProbeUndumpable()
{
    int hold[2], ready[2];
    if (::pipe(hold) != 0 || ::pipe(ready) != 0)
        return 2;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(hold[1]);
        if (BecomeNobody())
            ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
        (void)!::write(ready[1], "r", 1);
        char c;
        while (::read(hold[0], &c, 1) < 0 && errno == EINTR) {
        }
        ::_exit(0);
    }
    ::close(hold[0]);
    ::close(ready[1]);
    int result = 2;
    char c = 0;
    if (child > 0 && ::read(ready[0], &c, 1) == 1 && BecomeNobody()) {
        result = Probe(int(child), false);
    } else {
        std::printf("SETUID-FAILED %s\n", std::strerror(errno));
    }
    ::close(hold[1]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return result;
}

int main(int argc, char **argv)
{
    size_t size = 1 << 20;
    size_t reserve = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--probe-undumpable")
            return ProbeUndumpable();
        if (a == "--probe" && i + 1 < argc)
            return Probe(std::atoi(argv[i + 1]), true);
        if (a == "--size" && i + 1 < argc)
            size = size_t(std::strtoull(argv[++i], nullptr, 0));
        if (a == "--reserve" && i + 1 < argc)
            reserve = size_t(std::strtoull(argv[++i], nullptr, 0));
        // Only root (or CAP_SYS_PTRACE) may then read it.
        if (a == "--undumpable")
            ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    }
    // Between two inaccessible pages, so that the buffer is a region of its
    // own, never merged with a neighbour.
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    size = (size + page - 1) / page * page;
    void *area = ::mmap(nullptr, size + 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return 1;
    auto *buffer = static_cast<unsigned char *>(area) + page;
    if (::mprotect(buffer, size, PROT_READ | PROT_WRITE) != 0)
        return 1;
    for (size_t i = 0; i < size; ++i)
        buffer[i] = static_cast<unsigned char>(i * 7 + 3);
    std::memcpy(buffer + 0x100, kMarker, sizeof kMarker - 1);
    // Address space set aside as a sanitizer sets aside its shadow: far
    // larger than memory, out of core dumps, one page of it in use. Mapped
    // after the buffer, so below it: it comes first in address order.
    if (reserve > 0) {
        void *r = ::mmap(nullptr, reserve, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (r == MAP_FAILED || ::madvise(r, reserve, MADV_DONTDUMP) != 0)
            return 1;
        static_cast<unsigned char *>(r)[page] = 1;
    }
    // The marker is not printed: the output buffer would hold a second copy.
    std::printf("READY pid=%d addr=%llx size=%zu\n", int(::getpid()),
                (unsigned long long)(uintptr_t)buffer, size);
    std::fflush(stdout);
    char line[128];
    while (std::fgets(line, sizeof line, stdin)) {
        unsigned long long offset = 0, length = 0;
        if (std::sscanf(line, "peek %llx", &offset) == 1 && offset < size) {
            std::printf("%02x\n", buffer[offset]);
            std::fflush(stdout);
        } else if (std::sscanf(line, "unmap %llx %llx", &offset, &length) == 2 &&
                   offset % page == 0 && length % page == 0 && offset + length <= size) {
            const bool ok = ::munmap(buffer + offset, size_t(length)) == 0;
            std::printf(ok ? "unmapped\n" : "failed\n");
            std::fflush(stdout);
        } else if (std::sscanf(line, "map %llx %llx", &offset, &length) == 2 &&
                   offset % page == 0 && length % page == 0 && offset + length <= size) {
            const bool ok = ::mmap(buffer + offset, size_t(length), PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED;
            std::printf(ok ? "mapped\n" : "failed\n");
            std::fflush(stdout);
        }
    }
    return 0;
}
