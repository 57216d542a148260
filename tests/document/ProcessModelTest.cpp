// The process model's portable half over injected regions and modules.
#include "base/containers/RList.h"
#include "base/containers/RListInt.h"
#include "document/RProcess.h"

#include <gtest/gtest.h>

namespace {

// Heap 0 and heap 2 carry the read or write flags and the commit flag, while heap 1 carries none,
// so the tests below expect a readable space of 0x1000 + 0x2000 = 0x3000 that skips the middle
// heap.
std::vector<RProcessHeap> ThreeHeaps()
{
    // Readable 0x1000, unreadable 0x5000, writeable 0x2000.
    return {{0x10000, 0x1000, HeapRead | HeapCommitted},
            {0x20000, 0x5000, 0},
            {0x30000, 0x2000, HeapWrite | HeapCommitted}};
}

// Tests that install their own platform half would otherwise leave it in place for every later
// test; this puts the system half back when the test's scope ends.
struct ProcessPlatformGuard
{
    ~ProcessPlatformGuard() { SetProcessPlatform(SystemProcessPlatform()); }
};

} // namespace

TEST(ProcessModel, AnEmptyPlatformHalfListsAndReadsNothing)
{
    ProcessPlatformGuard guard;
    // A default-constructed platform half sets no callbacks, and the test expects listing and
    // loading to give empty results rather than fail.
    SetProcessPlatform(RProcessPlatform());
    RList *list = EnumerateProcesses();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count, 0);
    EXPECT_EQ(FindProcessById(list, 1), nullptr);
    EXPECT_EQ(FindProcessByName(list, QStringLiteral("x")), nullptr);
    FreeProcessList(list);
    RProcess p(QStringLiteral("x"), 7);
    p.Load();
    EXPECT_EQ(p.GetHeapCount(), 0);
    EXPECT_EQ(p.GetModuleCount(), 0);
    EXPECT_EQ(p.ReadableSize(), 0);
    EXPECT_EQ(p.FindHeapByLocalAddress(0), -1);
}

TEST(ProcessModel, LocalSpaceCountsReadableHeapsOnly)
{
    RProcess p(QStringLiteral("x"), 1);
    p.SetContents(ThreeHeaps(), {});
    // An unreadable heap takes the running local offset without adding its size, so heaps 0 and 1
    // both start at 0 and heap 2 starts at 0x1000.
    EXPECT_EQ(p.GetHeap(0).localStart, 0);
    EXPECT_EQ(p.GetHeap(1).localStart, 0);
    EXPECT_EQ(p.GetHeap(2).localStart, 0x1000);
    EXPECT_EQ(p.ReadableSize(), 0x3000);
    EXPECT_EQ(p.LocalToHeapAddress(0x800), 0x10800);
    // Local 0x1800 is 0x800 past heap 2's local start of 0x1000, giving 0x30000 + 0x800.
    EXPECT_EQ(p.LocalToHeapAddress(0x1800), 0x30800);
    // 0x3000 equals ReadableSize, one past the last local byte, so it maps to no heap.
    EXPECT_EQ(p.LocalToHeapAddress(0x3000), -1);
    EXPECT_EQ(p.HeapToLocalAddress(0x20010), -1);
    EXPECT_EQ(p.HeapToLocalAddress(0x30010), 0x1010);
    // The unreadable heap's local start of 0 never wins the search.
    EXPECT_EQ(p.FindHeapByLocalAddress(0x800), 0);
    // Heap 0 covers local [0, 0x1000), so 0x1000 is the first byte of heap 2.
    EXPECT_EQ(p.FindHeapByLocalAddress(0x1000), 2);
    EXPECT_EQ(p.FindHeapByLocalAddress(0x2FFF), 2);
}

TEST(ProcessModel, TextsAndAddresses)
{
    const struct
    {
        int32_t flags;
        const char *access, *state, *type;
    } cases[] = {
        {0x1, "Read", "", ""},
        {0x3, "Read/Write", "", ""},
        {0x5, "Read/WriteCopy", "", ""},
        {0x100, "No access", "Committed", ""},
        {0x0, "No access", "", ""},
        {0x13 | 0x1000, "No access (Guarded)", "", "Image"},
        {0x201 | 0x4000, "Unallocated", "Free", "Private"},
        {0x300 | 0x2000, "Unallocated", "CommittedFree", "Mapped"},
    };
    // Each case pairs a raw flag word with the three texts expected for it; streaming the flags
    // names the failing case.
    for (const auto &c : cases) {
        RProcessHeap h;
        h.flags = c.flags;
        EXPECT_EQ(RProcess::GetHeapAccessText(h), QLatin1String(c.access)) << c.flags;
        EXPECT_EQ(RProcess::GetHeapStateText(h), QLatin1String(c.state)) << c.flags;
        EXPECT_EQ(RProcess::GetHeapTypeText(h), QLatin1String(c.type)) << c.flags;
    }
    // The expectations show the second argument choosing a style: 0 gives four-digit hex groups
    // and an 'h' suffix, padded to at least twelve digits and growing a group once a 2^48 value
    // needs it; 1 gives a 0x prefix; 2 gives bare groups.
    EXPECT_EQ(RProcess::FormatHeapAddress(0, 0), QStringLiteral("0000 0000 0000h"));
    EXPECT_EQ(RProcess::FormatHeapAddress(Rint64(1) << 48, 0),
              QStringLiteral("0001 0000 0000 0000h"));
    EXPECT_EQ(RProcess::FormatHeapAddress(0x7FFE12345678, 1), QStringLiteral("0x7FFE 1234 5678"));
    EXPECT_EQ(RProcess::FormatHeapAddress(0x7FFE12345678, 2), QStringLiteral("7FFE 1234 5678"));
    // Both backslash and slash separators are stripped, leaving only the last path component.
    QString path = QStringLiteral("C:\\lib\\a.dll");
    StripModulePath(path);
    EXPECT_EQ(path, QStringLiteral("a.dll"));
    path = QStringLiteral("/usr/lib/libc.so");
    StripModulePath(path);
    EXPECT_EQ(path, QStringLiteral("libc.so"));
}

TEST(ProcessModel, ModulesSortByFullAddressAndContainWholeHeaps)
{
    RProcess p(QStringLiteral("x"), 1);
    // Heap 2 spans 0x1F80 to 0x2080, which passes the end of "low" at 0x1000 + 0x1000 = 0x2000, so
    // it gets moduleIndex -1 rather than a partial match.
    p.SetContents({{0x100001000, 0x100, HeapRead},  // in "high"
                   {0x1000, 0x100, HeapRead},       // in "low"
                   {0x1F80, 0x100, HeapRead},       // runs past "low"
                   {0x900000, 0x10, HeapRead}},     // in none
                  {{QStringLiteral("high"), 0x100000000, 0x10000},
                   {QStringLiteral("low"), 0x1000, 0x1000}});
    ASSERT_EQ(p.GetModuleCount(), 2);
    // Modules are passed in unsorted. "high" has base 0x100000000, whose low 32 bits are zero, yet
    // it sorts after "low", so the sort uses the full 64-bit base.
    EXPECT_EQ(p.GetModule(0).name, QStringLiteral("low"));
    EXPECT_EQ(p.GetHeapModuleName(p.GetHeap(0)), QStringLiteral("high"));
    EXPECT_EQ(p.GetHeapModuleName(p.GetHeap(1)), QStringLiteral("low"));
    EXPECT_EQ(p.GetHeap(2).moduleIndex, -1);
    // A heap outside every module gets a null name, not just an empty one.
    EXPECT_TRUE(p.GetHeapModuleName(p.GetHeap(3)).isNull());
}

TEST(ProcessModel, ListsSortAndFindThroughThePlatformHalf)
{
    ProcessPlatformGuard guard;
    RProcessPlatform platform;
    platform.listProcesses = [] {
        return std::vector<RProcessPlatform::Listed>{
            {QStringLiteral("zeta"), 10}, {QStringLiteral("Alpha"), 9}, {QStringLiteral("beta"), 2}};
    };
    // Only process 9 has heaps, so the fresh RProcess loaded at the end sees ThreeHeaps.
    platform.readHeaps = [](int32_t id) { return id == 9 ? ThreeHeaps() : std::vector<RProcessHeap>(); };
    SetProcessPlatform(platform);
    RList *list = EnumerateProcesses();
    ASSERT_EQ(list->Count, 3);
    EXPECT_EQ(static_cast<RProcess *>(list->Items[0])->Name(), QStringLiteral("Alpha"));
    SortProcessesById(list);
    EXPECT_EQ(static_cast<RProcess *>(list->Items[0])->Id(), 2);
    EXPECT_EQ(static_cast<RProcess *>(list->Items[2])->Id(), 10);
    // "ALPHA" finds "Alpha", so the name lookup ignores case.
    EXPECT_EQ(FindProcessByName(list, QStringLiteral("ALPHA"))->Id(), 9);
    EXPECT_EQ(FindProcessById(list, 10)->Name(), QStringLiteral("zeta"));
    FreeProcessList(list);
    RProcess p(QStringLiteral("Alpha"), 9);
    p.Load();
    EXPECT_EQ(p.ReadableSize(), 0x3000);
}

TEST(ProcessModel, NarrowingKeepsWhatWasChosen)
{
    RProcess p(QStringLiteral("x"), 1);
    p.SetContents(ThreeHeaps(), {});
    // Only heap 2 is left, so local 0 now maps to its base 0x30000.
    EXPECT_EQ(p.SelectAccess(7), 0);
    EXPECT_EQ(p.ReadableSize(), 0x2000);
    EXPECT_EQ(p.LocalToHeapAddress(0), 0x30000);

    // Each narrowing starts again from the full set of heaps, because the previous selection
    // changed the process.
    p.SetContents(ThreeHeaps(), {});
    RListInt heaps;
    heaps.Append(0);
    heaps.Append(1);
    EXPECT_EQ(p.SelectHeaps(1, heaps), 1) << "heap 1 cannot be read";
    EXPECT_EQ(p.ReadableSize(), 0x1000);

    p.SetContents(ThreeHeaps(), {});
    // The range starts at 0x10800 and is 0x20000 long, so it ends at 0x30800. That covers the last
    // 0x800 bytes of heap 0 and the first 0x800 of heap 2; the unreadable heap adds nothing.
    EXPECT_EQ(p.SelectRange(1, 0x10800, 0x20000), 1);
    EXPECT_EQ(p.ReadableSize(), 0x800 + 0x800);
    EXPECT_EQ(p.LocalToHeapAddress(0), 0x10800);
    p.SetContents(ThreeHeaps(), {});
    EXPECT_EQ(p.SelectRange(1, 0x30000, 0x100), 0);
    EXPECT_EQ(p.ReadableSize(), 0x100);
    p.SetContents(ThreeHeaps(), {});
    // A range touching no heap, and a zero-length range, both return -1.
    EXPECT_EQ(p.SelectRange(1, 0x50000, 0x100), -1);
    EXPECT_EQ(p.SelectRange(1, 0, 0), -1);
}
