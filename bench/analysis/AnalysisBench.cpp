// Analysis engines over a warm 1 GiB file in /tmp, each against a standard
// tool or library routine measured in the same run. The files are removed at
// the end.
#include "Bench.h"
#include "analysis/RChecksum.h"
#include "analysis/RCompare.h"
#include "analysis/RHistogram.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace {

const qint64 kSize = qint64(1) << 30;

// Exit status 1 is a normal answer of cmp (the files differ).
double Seconds(const char *command)
{
    return orvobench::Time([&] {
        const int rc = std::system(command);
        if (rc != 0 && !(WIFEXITED(rc) && WEXITSTATUS(rc) == 1))
            std::fprintf(stderr, "command failed: %s\n", command);
    });
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

double ChecksumSeconds(uint32_t mask, RByteSource *src, int runs = 3)
{
    return orvobench::Time(
        [&] {
            RChecksum c;
            if (c.Calculate(mask, src, 0, src->GetSize(), QString(), 0) != 0)
                std::fprintf(stderr, "checksum failed\n");
        },
        runs);
}

} // namespace

int AnalysisEngines()
{
    const double mib = double(kSize) / (1 << 20);
    const QString pathA = QStringLiteral("/tmp/orvo-analysis-bench-a.bin");
    const QString pathB = QStringLiteral("/tmp/orvo-analysis-bench-b.bin");
    const std::string a = pathA.toStdString(), b = pathB.toStdString();

    QByteArray data(kSize, Qt::Uninitialized);
    QRandomGenerator rng(1234);
    rng.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    if (!WriteFile(pathA, data)) {
        std::fprintf(stderr, "cannot write %s\n", a.c_str());
        return 1;
    }
    RDiskByteSource file;
    file.Open(pathA);
    RMemoryByteSource memory(data);

    // Digests against the openssl command on the same (warm) file.
    const struct
    {
        const char *name, *tool;
        int alg;
    } digests[] = {{"sha256", "sha256", CHECKSUM_ALG_SHA256},
                   {"md5", "md5", CHECKSUM_ALG_MD5},
                   {"sha1", "sha1", CHECKSUM_ALG_SHA1},
                   {"sha512", "sha512", CHECKSUM_ALG_SHA512}};
    for (const auto &d : digests) {
        const std::string cmd = std::string("openssl dgst -") + d.tool + " " + a + " >/dev/null";
        Seconds(cmd.c_str()); // warm
        const double base = Seconds(cmd.c_str());
        const double ours = ChecksumSeconds(1u << d.alg, &file);
        orvobench::Report((std::string("checksum_") + d.name + "_throughput").c_str(), mib / ours,
                          mib / base, "MiB/s");
    }

    // All twenty in one pass against the sum of single runs and against
    // the slowest single run; each algorithm's own throughput beside the
    // one pass's.
    {
        double sum = 0, slowest = 0;
        double single[CHECKSUM_ALG_COUNT];
        for (int alg = 0; alg < CHECKSUM_ALG_COUNT; ++alg) {
            single[alg] = ChecksumSeconds(1u << alg, &memory, 1);
            sum += single[alg];
            slowest = std::max(slowest, single[alg]);
        }
        const double all = ChecksumSeconds(CHECKSUM_ALL, &memory, 1);
        for (int alg = 0; alg < CHECKSUM_ALG_COUNT; ++alg) {
            std::string name = "checksum_single_";
            for (const char *c = RChecksum::AlgorithmName(alg); *c; ++c)
                if (std::isalnum(uchar(*c)))
                    name += char(std::tolower(uchar(*c)));
            orvobench::Report((name + "_vs_all20_throughput").c_str(), mib / single[alg], mib / all,
                              "MiB/s");
        }
        orvobench::Report("checksum_all20_one_pass_time", all, sum, "s");
        orvobench::Report("checksum_all20_vs_slowest_time", all, slowest, "s");
    }

    // Byte histogram against a plain counting loop.
    {
        int64_t counts[256];
        const double base = orvobench::Time([&] {
            std::fill(counts, counts + 256, 0);
            const uint8_t *p = reinterpret_cast<const uint8_t *>(data.constData());
            for (qint64 i = 0; i < data.size(); ++i)
                ++counts[p[i]];
            orvobench::Keep(counts);
        });
        const double ours = orvobench::Time([&] {
            RHistogram h;
            h.Calculate(&memory, 0, memory.GetSize(), 1, "256", "0", "255", 0, 0, 0, 1, 0, 0, 0);
        });
        orvobench::Report("histogram_bytes_throughput", mib / ours, mib / base, "MiB/s");
    }

    // Binary comparison of two files with 10 substitutions against cmp -l.
    {
        for (int i = 0; i < 10; ++i) {
            const qint64 at = (kSize / 11) * (i + 1) + i * 7;
            data[at] = char(data[at] ^ 0x33);
        }
        if (!WriteFile(pathB, data)) {
            std::fprintf(stderr, "cannot write %s\n", b.c_str());
            return 1;
        }
        data.clear();
        RDiskByteSource fileB;
        fileB.Open(pathB);
        // Through a pipe: with its output sent to /dev/null itself, cmp stops
        // at the first difference.
        const std::string cmd = "cmp -l " + a + " " + b + " | cat >/dev/null";
        Seconds(cmd.c_str());
        const double base = Seconds(cmd.c_str());
        int records = 0;
        const double ours = orvobench::Time([&] {
            RCompare c;
            if (c.CompareFiles(COMPARE_SYNCHRONIZE, &file, &fileB, 0, file.GetSize(), 0,
                               fileB.GetSize(), 10000, 8, 512, 0, 0) != 0)
                std::fprintf(stderr, "compare failed\n");
            records = c.GetRecordCount();
        });
        if (records != 21)
            std::fprintf(stderr, "unexpected record count %d\n", records);
        orvobench::Report("compare_binary_10_substitutions_time", ours, base, "s");
    }

    QFile::remove(pathA);
    QFile::remove(pathB);
    return 0;
}

// CRC-32 against zlib over the same 1 GiB buffer; an entry of its own so
// that it can be run alone (bench_analysis Crc32).
int Crc32Engine()
{
    const double mib = double(kSize) / (1 << 20);
    QByteArray data(kSize, Qt::Uninitialized);
    QRandomGenerator rng(1234);
    rng.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    RMemoryByteSource memory(data);
    // The two alternate, best of five each: a burst of load on a shared
    // machine then falls on both rather than on one side's runs.
    uLong crc = 0;
    double base = 1e300, ours = 1e300;
    for (int run = 0; run < 5; ++run) {
        base = std::min(base,
                        orvobench::Time(
                            [&] {
                                crc = crc32_z(0, reinterpret_cast<const Bytef *>(data.constData()),
                                              size_t(data.size()));
                            },
                            1));
        ours = std::min(ours, ChecksumSeconds(CHECKSUM_CRC32, &memory, 1));
    }
    orvobench::Keep(crc);
    orvobench::Report("checksum_crc32_throughput", mib / ours, mib / base, "MiB/s");
    return 0;
}

ORVO_BENCH(AnalysisEngines);
ORVO_BENCH(Crc32Engine);
