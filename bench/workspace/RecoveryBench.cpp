// Recovery files: writing a large change against fwrite of the same bytes,
// continuing a long file against a short one, and replaying many records
// and one large one.
#include "base/threads/RProgress.h"
#include "document/RDocumentServices.h"
#include "document/RFile.h"
#include "document/RSwapFile.h"
#include "document/RUndoLog.h"
#include "workspace/RRecoveryManager.h"

#include "Bench.h"
#include "BenchFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr Rint64 MiB = 1048576;

std::vector<uint8_t> Random(size_t n)
{
    std::vector<uint8_t> v(n);
    std::mt19937_64 rng(7);
    for (size_t i = 0; i + 8 <= n; i += 8) {
        const uint64_t x = rng();
        std::memcpy(v.data() + i, &x, 8);
    }
    return v;
}

// A manager over a private folder in the scratch root, with its documents.
struct Bench
{
    QTemporaryDir dir{orvobench::ScratchRoot() + QStringLiteral("/orvo-recovery-XXXXXX")};
    RRecoveryManager manager;
    std::vector<std::unique_ptr<RFile>> docs;

    Bench()
    {
        RRecoveryService::Install(&manager);
        manager.SetRecoveryDir(dir.path() + QStringLiteral("/Recovery"));
        manager.SetCacheLimits(Rint64(1) << 40, Rint64(1) << 40, 1000, 1000);
        // The scratch root may be a small memory file system: the disk
        // question is not what is measured.
        manager.SetFreeSpaceQuery([](const QString &) { return Rint64(1) << 50; });
    }
    ~Bench()
    {
        docs.clear();
        RRecoveryService::Install(nullptr);
    }
    RFile *Open(const QString &name, Rint64 size)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(int(size), 'a'));
        f.close();
        std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
        doc->Open(path, false);
        docs.emplace_back(std::move(doc));
        return docs.back().get();
    }
    QString RecoveryFile() const
    {
        const QString folder = dir.path() + QStringLiteral("/Recovery/");
        const QStringList f = QDir(folder).entryList({QStringLiteral("*.recovery")}, QDir::Files);
        return f.isEmpty() ? QString() : folder + f.first();
    }
};

int RecoveryWriteBench()
{
    const Rint64 size = 256 * MiB;
    const std::vector<uint8_t> data = Random(size_t(size));
    Bench b;
    RFile *doc = b.Open(QStringLiteral("write.bin"), 4096);
    doc->InsertBytes(100, size, data.data(), -1, RFile::UndoSingle);
    b.manager.GetEntryForFile(doc, true);
    double ours = 1e300;
    for (int i = 0; i < 3; ++i) {
        b.manager.RemoveRecovery(doc);
        b.manager.GetEntryForFile(doc, true);
        ours = std::min(ours, orvobench::Time([&] { b.manager.WriteAutoRecovery(doc); }, 1));
        // The next round writes the whole file again.
    }
    const QString basePath = b.dir.path() + QStringLiteral("/Recovery/base.bin");
    const double base = orvobench::Time(
        [&] {
            FILE *f = std::fopen(QFile::encodeName(basePath).constData(), "wb");
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        },
        3);
    QFile::remove(basePath);
    orvobench::Report("recovery_write_256MiB_throughput", double(size) / MiB / ours,
                      double(size) / MiB / base, "MiB/s");
    return 0;
}

// Time per write after n edits: edit one byte, continue the file.
double ResumeRun(int edits)
{
    Bench b;
    RFile *doc = b.Open(QStringLiteral("resume.bin"), 65536);
    uint8_t x = 1;
    for (int i = 0; i < edits; ++i)
        doc->OverwriteBytes((Rint64(i) * 13) % 65536, 1, &x, -1, RFile::UndoSingle);
    b.manager.GetEntryForFile(doc, true);
    b.manager.WriteAutoRecovery(doc);
    const int rounds = 200;
    const double t = orvobench::Time(
        [&] {
            for (int i = 0; i < rounds; ++i) {
                ++x;
                doc->OverwriteBytes(Rint64(i) * 7 % 65536, 1, &x, -1, RFile::UndoSingle);
                b.manager.WriteAutoRecovery(doc);
            }
        },
        1);
    return t / rounds;
}

int RecoveryResumeBench()
{
    const double base = ResumeRun(10);
    const double ours = ResumeRun(10000);
    orvobench::Report("recovery_resume_after_10001_vs_11_edits_time", ours * 1e6, base * 1e6, "us");
    return 0;
}

// Replay time of a kept file of n one-byte records.
double ReplayRun(int records)
{
    Bench b;
    RFile *doc = b.Open(QStringLiteral("replay.bin"), 65536);
    const QString path = doc->Name();
    uint8_t x = 1;
    // Neighbouring positions: the document's own cost per edit stays flat,
    // so the figure shows what reading the records costs.
    for (int i = 0; i < records; ++i) {
        ++x;
        doc->OverwriteBytes(Rint64(i) % 4096, 1, &x, -1, RFile::UndoSingle);
    }
    b.manager.KeepChangesForLater(doc);
    b.docs.clear();
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        b.docs.clear();
        b.manager.SetRecoveryDir(b.dir.path() + QStringLiteral("/Other"));
        b.manager.SetRecoveryDir(b.dir.path() + QStringLiteral("/Recovery"));
        std::unique_ptr<RFile> d(NewFileObject(RFile::KindDocument, 0));
        d->Open(path, false);
        best = std::min(best, orvobench::Time([&] { b.manager.LoadRecovery(d.get(), true); }, 1));
    }
    return best;
}

// Time of the same one-byte edits made directly on a document.
double DirectRun(int records)
{
    Bench b;
    RFile *doc = b.Open(QStringLiteral("direct.bin"), 65536);
    uint8_t x = 1;
    return orvobench::Time(
        [&] {
            for (int i = 0; i < records; ++i) {
                ++x;
                doc->OverwriteBytes(Rint64(i) % 4096, 1, &x, -1, RFile::UndoSingle);
            }
        },
        1);
}

int RecoveryReplayBench()
{
    // The same edits made directly: most of the replay's growth is the
    // document's own (its undo list trims past its record limit).
    const double directBase = DirectRun(10000);
    orvobench::Report("recovery_replay_context_direct_edits_1e5_vs_1e4_time", DirectRun(100000),
                      directBase, "s");
    const double base = ReplayRun(10000);
    const double ours = ReplayRun(100000);
    orvobench::Report("recovery_replay_1e5_vs_1e4_records_time", ours, base, "s");

    // One record of 256 MiB: the growth of the resident size while it is
    // read back, under the document model's memory limit.
    const Rint64 size = 256 * MiB;
    QString path;
    {
        Bench b;
        RFile *doc = b.Open(QStringLiteral("large.bin"), 4096);
        path = doc->Name();
        {
            const std::vector<uint8_t> data = Random(size_t(size));
            doc->InsertBytes(100, size, data.data(), -1, RFile::UndoSingle);
        }
        b.manager.KeepChangesForLater(doc);
        b.docs.clear();
        const Rint64 oldLimit = RSwapFile::Get()->MemoryLimit();
        RSwapFile::Get()->SetMemoryLimit(32 * MiB);
        b.manager.SetRecoveryDir(b.dir.path() + QStringLiteral("/Other"));
        b.manager.SetRecoveryDir(b.dir.path() + QStringLiteral("/Recovery"));
        std::unique_ptr<RFile> d(NewFileObject(RFile::KindDocument, 0));
        d->Open(path, false);
        orvobench::ResetPeakResident();
        const long before = orvobench::ResidentKiB();
        b.manager.LoadRecovery(d.get(), true);
        const long peak = orvobench::PeakResidentKiB();
        RSwapFile::Get()->SetMemoryLimit(oldLimit);
        orvobench::Report("recovery_replay_256MiB_record_resident_growth",
                          double(peak - before) / 1024.0, 64.0, "MiB");
    }
    return 0;
}

} // namespace

ORVO_BENCH(RecoveryWriteBench);
ORVO_BENCH(RecoveryResumeBench);
ORVO_BENCH(RecoveryReplayBench);
