// Area text for export against xxd: 64 MiB as plain hex, 16 bytes a call
// through the page's byte requests, against `xxd -p` over the same file;
// both write to /dev/null. Throughput, so the ratio is ours over xxd's.
// The page reads the document ahead in blocks.
#include "Bench.h"
#include "BenchFiles.h"
#include "EditorBenchSupport.h"

#include "document/RFile.h"
#include "editor/REditOrvo.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace {

using editbench::App;
using editbench::BytesPage;
using editbench::OpenFile;

constexpr qint64 kSize = qint64(64) << 20;

bool WriteRandom(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937_64 rng(7);
    std::vector<uint64_t> block(1 << 17);
    for (qint64 done = 0; done < kSize; done += qint64(block.size() * 8)) {
        for (auto &v : block)
            v = rng();
        if (f.write(reinterpret_cast<const char *>(block.data()), qint64(block.size() * 8)) !=
            qint64(block.size() * 8))
            return false;
    }
    return true;
}

int AreaHexVsXxd()
{
    if (!orvobench::HaveTool("xxd")) {
        std::printf("SKIP view_area_hex_vs_xxd: xxd is not installed\n");
        return 0;
    }
    App();
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("area.bin"));
    if (!WriteRandom(path))
        return 1;
    auto doc = OpenFile(path);
    if (!doc)
        return 1;
    REditOrvo view;
    RFile *d = doc.get();
    // The page reads ahead in blocks, as a sequential export would; a read
    // of the document per 16-byte request would measure the system call.
    std::vector<uchar> block(1 << 20);
    Rint64 blockStart = 0, blockLength = 0;
    new BytesPage(&view, [&](Ruint64 upos, int width, uchar *data, int32_t *, int32_t *) {
        const Rint64 pos = Rint64(upos);
        if (pos < blockStart || pos + width > blockStart + blockLength) {
            blockStart = pos;
            blockLength = std::min<Rint64>(Rint64(block.size()), d->Size() - pos);
            d->ReadBytes(blockStart, int(blockLength), block.data());
        }
        std::memcpy(data, block.data() + (pos - blockStart), size_t(width));
    });
    view.SetFileSize(d->Size());
    view.SetGroupSize(1);

    FILE *sink = std::fopen("/dev/null", "wb");
    if (!sink)
        return 1;
    char line[16384];
    const double ours = orvobench::Time(
        [&] {
            for (qint64 pos = 0; pos < kSize; pos += 16) {
                const int n = view.AreaToString(pos, 16, 0, 0, line, int(sizeof line) - 1,
                                                nullptr);
                if (n < 0)
                    std::abort();
                line[n] = '\n';
                std::fwrite(line, 1, size_t(n) + 1, sink);
            }
        },
        3);
    std::fclose(sink);

    bool failed = false;
    const double base = orvobench::Time(
        [&] {
            QProcess xxd;
            xxd.setStandardOutputFile(QProcess::nullDevice());
            xxd.start(QStringLiteral("xxd"), {QStringLiteral("-p"), path});
            if (!xxd.waitForFinished(-1) || xxd.exitCode() != 0)
                failed = true;
        },
        3);
    if (failed)
        return 1;
    const double mib = double(kSize) / (1 << 20);
    orvobench::Report("view_area_hex_vs_xxd", mib / ours, mib / base, "MiB/s");
    return 0;
}

} // namespace

ORVO_BENCH(AreaHexVsXxd);
