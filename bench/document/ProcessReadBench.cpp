// Reading a running process's memory through the document against reading a
// file of the same size through the document.
#include "document/RFile.h"
#include "document/RFileProcess.h"
#include "document/RProcess.h"

#include "Bench.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/mman.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr Rint64 kSize = Rint64(64) << 20;
constexpr Rint64 kChunk = Rint64(1) << 20;

// Reads [start, start + kSize) in chunks the way a long scan does.
bool ReadAll(RFile *doc, Rint64 start, std::vector<uint8_t> &buffer)
{
    for (Rint64 at = 0; at < kSize; at += kChunk)
        if (doc->ReadBytes(start + at, kChunk, buffer.data()) != kChunk)
            return false;
    orvobench::Keep(buffer[size_t(kChunk - 1)]);
    return true;
}

// A child holding 64 MiB of bytes (in huge pages when asked) read through
// the document, through the bare system call, and a file of that size
// through the document.
int Measure(bool hugePages, const char *name, const char *bareName)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return 1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        auto *bytes = static_cast<uint8_t *>(::mmap(nullptr, size_t(kSize), PROT_READ | PROT_WRITE,
                                                    MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (hugePages)
            ::madvise(bytes, size_t(kSize), MADV_HUGEPAGE);
        for (Rint64 i = 0; i < kSize; ++i)
            bytes[i] = uint8_t(i * 13);
        uintptr_t address = uintptr_t(bytes);
        (void)!::write(ready[1], &address, sizeof address);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    uintptr_t address = 0;
    const bool started = ::read(ready[0], &address, sizeof address) == sizeof address;
    ::close(ready[0]);
    auto stop = [pid] {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    };
    if (!started) {
        stop();
        return 1;
    }

    auto *process = new RProcess(QStringLiteral("bench"), int32_t(pid));
    process->Load();
    process->SelectAccess(7);
    const Rint64 local = process->HeapToLocalAddress(Rint64(address));
    std::unique_ptr<RFileProcess> memory(new RFileProcess(RFile::KindDocument));
    memory->SetProcess(process);
    if (local < 0 || memory->Open(QStringLiteral("Process: bench (1)"), true) != 0) {
        std::fprintf(stderr, "the child's memory could not be opened\n");
        stop();
        return 1;
    }

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/64mib.bin");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        std::vector<char> chunk(size_t(kChunk), '\x5a');
        for (Rint64 at = 0; at < kSize; at += kChunk)
            f.write(chunk.data(), kChunk);
    }
    std::unique_ptr<RFile> file(NewFileObject(RFile::KindDocument, 0));
    file->Open(path, true);

    std::vector<uint8_t> buffer(static_cast<size_t>(kChunk));
    bool ok = ReadAll(file.get(), 0, buffer) && ReadAll(memory.get(), local, buffer);
    // The system call alone, in the same chunks: what any reader of another
    // process pays (the kernel pins each page of the other process).
    auto bareRead = [&] {
        for (Rint64 at = 0; at < kSize; at += kChunk) {
            iovec to{buffer.data(), size_t(kChunk)};
            iovec from{reinterpret_cast<void *>(address + uintptr_t(at)), size_t(kChunk)};
            ok = ::process_vm_readv(pid, &to, 1, &from, 1, 0) == kChunk && ok;
        }
    };
    // The three take turns, so that other work on the machine slows each of
    // them alike; each keeps its best round.
    double base = 1e300, ours = 1e300, bare = 1e300;
    for (int round = 0; round < 7; ++round) {
        base =
            std::min(base, orvobench::Time([&] { ok = ReadAll(file.get(), 0, buffer) && ok; }, 1));
        ours = std::min(
            ours, orvobench::Time([&] { ok = ReadAll(memory.get(), local, buffer) && ok; }, 1));
        bare = std::min(bare, orvobench::Time(bareRead, 1));
    }
    stop();
    if (!ok) {
        std::fprintf(stderr, "a read failed\n");
        return 1;
    }
    orvobench::Report(name, ours * 1000, base * 1000, "ms");
    orvobench::Report(bareName, ours * 1000, bare * 1000, "ms");
    return 0;
}

int process_read_64mib_vs_file()
{
    return Measure(false, "process_read_64mib_vs_file", "process_read_64mib_vs_system_call");
}
ORVO_BENCH(process_read_64mib_vs_file);

// The same memory in 2 MiB pages: the kernel pins 32 pages, not 16384, so
// what is left is the copy and the document's own work.
int process_read_64mib_huge_pages_vs_file()
{
    return Measure(true, "process_read_64mib_huge_pages_vs_file",
                   "process_read_64mib_huge_pages_vs_system_call");
}
ORVO_BENCH(process_read_64mib_huge_pages_vs_file);

} // namespace
