// Other processes' memory on Linux: /proc/PID/maps read into flagged
// regions, reads and writes in a real child, and the refusals explained.
#include "MemChild.h"
#include "platform/RProcessMemory.h"

#include <QProcess>

#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace RProcessMemory;

namespace {

struct CallsGuard
{
    ~CallsGuard() { ResetCalls(); }
};

const Region *RegionHolding(const Snapshot &snap, uint64_t address)
{
    for (const Region &r : snap.regions)
        if (r.start <= address && address - r.start < r.size)
            return &r;
    return nullptr;
}

} // namespace

TEST(ProcessMemory, MapsLinesBecomeFlaggedRegionsAndModules)
{
    const std::string maps =
        "55d0a000-55d0b000 r--p 00000000 08:01 1234   /usr/bin/tool\n"
        "55d0b000-55d0d000 r-xp 00001000 08:01 1234   /usr/bin/tool\n"
        "55d0d000-55d0e000 rw-p 00003000 08:01 1234   /usr/bin/tool\n"
        "55d0e000-55d2f000 rw-p 00000000 00:00 0      [heap]\n"
        "7f0000000000-7f0000100000 rw-p 00000000 00:00 0 \n"
        "7f0000100000-7f0000101000 ---p 00000000 00:00 0 \n"
        "7f0000200000-7f0000201000 rw-s 00000000 00:05 77     /dev/shm/area (deleted)\n"
        "7ffd00000000-7ffd00021000 rw-p 00000000 00:00 0      [stack]\n"
        "7ffd00100000-7ffd00102000 r-xp 00000000 00:00 0      [vdso]\n"
        "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]\n"
        "not a line\n";
    const std::vector<Mapping> m = ParseMaps(maps);
    ASSERT_EQ(m.size(), 10u);
    EXPECT_EQ(m[1].path, "/usr/bin/tool");
    EXPECT_EQ(m[6].path, "/dev/shm/area (deleted)");
    EXPECT_EQ(m[9].start, 0xffffffffff600000ull);
    const int32_t c = HeapCommitted;
    const struct
    {
        size_t line;
        int32_t flags;
    } cases[] = {
        {0, c | HeapRead | HeapMapped},                 // read-only file data
        {1, c | HeapRead | HeapImage},                  // code of a file
        {2, c | HeapRead | HeapWriteCopy | HeapMapped}, // private writable file data
        {3, c | HeapRead | HeapWrite | HeapPrivate},    // [heap]
        {4, c | HeapRead | HeapWrite | HeapPrivate},    // anonymous
        {5, c | HeapGuarded | HeapPrivate},             // no access
        {6, c | HeapRead | HeapWrite | HeapMapped},     // shared writable file
        {7, c | HeapRead | HeapWrite | HeapPrivate},    // [stack]
        {8, c | HeapRead | HeapImage},                  // [vdso]
        {9, c | HeapGuarded | HeapPrivate},             // execute only
    };
    for (const auto &t : cases)
        EXPECT_EQ(FlagsOf(m[t.line]), t.flags) << "line " << t.line;
    // One module per file, spanning all its mappings.
    const std::vector<Module> modules = ModulesOf(m);
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0].path, "/usr/bin/tool");
    EXPECT_EQ(modules[0].start, 0x55d0a000u);
    EXPECT_EQ(modules[0].size, 0x4000u);
    EXPECT_EQ(modules[1].path, "/dev/shm/area (deleted)");
}

TEST(ProcessMemory, ListsLoadsReadsAndWritesAChild)
{
    MemChild child;
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    bool listed = false;
    for (const Listed &l : ListProcesses())
        listed = listed || (l.pid == child.pid && l.name == MemChild::Name().toStdString());
    EXPECT_TRUE(listed);

    const Snapshot snap = ReadSnapshot(child.pid);
    ASSERT_EQ(snap.error, 0);
    const Region *buffer = RegionHolding(snap, child.address);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->flags, HeapRead | HeapWrite | HeapCommitted | HeapPrivate);
    EXPECT_GE(buffer->size, uint64_t(child.size));
    bool hasModule = false;
    for (const Module &mod : snap.modules)
        hasModule = hasModule || mod.path.find("orvo_memchild") != std::string::npos;
    EXPECT_TRUE(hasModule);

    QByteArray bytes(child.marker.size(), '\0');
    int error = -1;
    ASSERT_EQ(Read(child.pid, child.address + 0x100, bytes.data(), bytes.size(), &error),
              bytes.size());
    EXPECT_EQ(error, 0);
    EXPECT_EQ(bytes, child.marker);

    const unsigned char one = 0xA5;
    ASSERT_EQ(Write(child.pid, child.address + 0x2345, &one, 1, &error), 1);
    EXPECT_EQ(child.Peek(0x2345), 0xA5);
    EXPECT_EQ(child.Peek(0x2346), MemChild::Pattern(0x2346));

    // Past the end of the mapping nothing is read, and the error says so.
    char byte = 0;
    EXPECT_EQ(Read(child.pid, 0x10, &byte, 1, &error), -1);
    EXPECT_EQ(error, EFAULT);
}

// A sanitizer's shadow: terabytes mapped without reserve and out of core
// dumps. Read, its untouched pages would be made up in the process one by
// one; it is listed as reserved, without access, and the rest still reads.
TEST(ProcessMemory, AddressSpaceSetAsideIsReservedNotReadable)
{
    const uint64_t reserve = 1ull << 40;
    MemChild child({QStringLiteral("--reserve"), QString::number(reserve)});
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    const Snapshot snap = ReadSnapshot(child.pid);
    ASSERT_EQ(snap.error, 0);
    const Region *set = nullptr;
    for (const Region &r : snap.regions)
        if (r.size == reserve)
            set = &r;
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->flags, HeapReserved | HeapPrivate);
    const Region *buffer = RegionHolding(snap, child.address);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->flags, HeapRead | HeapWrite | HeapCommitted | HeapPrivate);

    // The flags of smaps lines: only both together make a reservation, and
    // never of a file.
    const std::vector<Mapping> m =
        ParseMaps("7fff7000-8fff7000 rw-p 00000000 00:00 0 \n"
                  "Size:             262144 kB\n"
                  "AnonHugePages:         0 kB\n"
                  "VmFlags: rd wr mr mw me nr dd nh \n"
                  "90000000-90001000 rw-p 00000000 00:00 0 \n"
                  "VmFlags: rd wr mr mw me nr \n"
                  "91000000-91001000 rw-p 00000000 00:00 0 \n"
                  "VmFlags: rd wr mr mw me dd \n"
                  "92000000-92001000 rw-p 00000000 08:01 9 /tmp/f\n"
                  "VmFlags: rd wr mr mw me nr dd \n");
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].end, 0x8fff7000u);
    EXPECT_EQ(FlagsOf(m[0]), HeapReserved | HeapPrivate);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_TRUE(FlagsOf(m[i]) & HeapRead) << i;
}

TEST(ProcessMemory, AnEndedChildReadsNothingAndIsSaidToHaveEnded)
{
    MemChild child;
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    const int pid = child.pid;
    child.End();
    char byte = 0;
    int error = 0;
    EXPECT_EQ(Read(pid, child.address, &byte, 1, &error), -1);
    EXPECT_EQ(error, ESRCH);
    EXPECT_FALSE(IsAlive(pid));
    EXPECT_EQ(ReadSnapshot(pid).error, ESRCH);
    EXPECT_EQ(Explain(pid, error), "The process has ended.");
}

// The kernel's refusal, as a system with Yama or without privileges gives
// it: each rule says itself and what to do.
TEST(ProcessMemory, RefusalsNameTheRuleAndTheRemedy)
{
    CallsGuard guard;
    MemChild child;
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    int scope = 0;
    Calls calls;
    calls.readv = [](pid_t, const iovec *, unsigned long, const iovec *, unsigned long,
                     unsigned long) -> ssize_t {
        errno = EPERM;
        return -1;
    };
    calls.ptraceScope = [&scope] { return scope; };
    calls.privileged = [] { return false; };
    SetCalls(calls);

    const Snapshot snap = ReadSnapshot(child.pid);
    EXPECT_EQ(snap.error, EPERM);
    EXPECT_TRUE(snap.regions.empty());

    // pid 1 is not ours to have started; it runs as the same user only when
    // the tests run as root, so the user rule comes first otherwise.
    const bool root = ::getuid() == 0;
    const struct
    {
        int scope;
        int pid;
        const char *says;
    } cases[] = {
        {3, child.pid, "ptrace_scope (/proc/sys/kernel/yama/ptrace_scope) is 3"},
        {2, child.pid, "is 2: only root or a holder of CAP_SYS_PTRACE"},
        {1, 1, root ? "is 1: a process may only read the memory of processes it started"
                    : "belongs to another user (uid 0)"},
        {1, child.pid, "a security module"}, // a child of ours: Yama allows it
        {0, child.pid, "a security module"},
    };
    for (const auto &t : cases) {
        scope = t.scope;
        const std::string text = Explain(t.pid, EPERM);
        EXPECT_NE(text.find(t.says), std::string::npos) << t.scope << ": " << text;
    }
    EXPECT_EQ(Explain(child.pid, EFAULT), "");
}

// A real refusal: as root, the helper gives up root and asks for our memory;
// otherwise we ask for pid 1's, which another user (root) runs.
TEST(ProcessMemory, TheKernelsRealRefusalIsExplained)
{
    if (::getuid() != 0) {
        const Snapshot snap = ReadSnapshot(1);
        ASSERT_NE(snap.error, 0);
        EXPECT_NE(Explain(1, snap.error).find("belongs to another user (uid 0)"),
                  std::string::npos);
        return;
    }
    QProcess probe;
    probe.start(MemChild::Path(), {QStringLiteral("--probe"), QString::number(::getpid())});
    ASSERT_TRUE(probe.waitForFinished(10000));
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    ASSERT_FALSE(out.startsWith(QStringLiteral("SETUID-FAILED"))) << out.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("ERROR 13\n")) ||
                out.startsWith(QStringLiteral("ERROR 1\n")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("belongs to another user (uid 0)")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Run the editor as that user, or as root.")));
}

// A process that made itself undumpable refuses even its own user: as root
// the helper shows it with two unprivileged processes of its own.
TEST(ProcessMemory, AnUndumpableProcessRefusesItsOwnUser)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to start processes of another user";
    QProcess probe;
    probe.start(MemChild::Path(), {QStringLiteral("--probe-undumpable")});
    ASSERT_TRUE(probe.waitForFinished(10000));
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    ASSERT_TRUE(out.startsWith(QStringLiteral("ERROR "))) << out.toStdString();
    EXPECT_FALSE(out.startsWith(QStringLiteral("ERROR 0\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("The process has made itself undumpable")))
        << out.toStdString();
}
