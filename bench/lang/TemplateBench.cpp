// Templates over documents: a huge optimised array against a small one, a
// file of variable-length records and a file of plain uints, the last two
// against od reading the same file.
#include "Bench.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RRunQuestions.h"
#include "VariableTreeText.h"
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

bool TemplateBenchWrite(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Compiles and runs a template over a file; keeps the compile (and its
// variables) when kept is given.
int TemplateBenchRun(const QString &source, const QString &data,
                     std::unique_ptr<RCompile> *kept = nullptr)
{
    std::unique_ptr<RFile> document(NewFileObject(RFile::KindDocument, 0));
    if (document->Open(data, true) != 0)
        return 1;
    std::unique_ptr<RCompile> compile(new RCompile);
    int result = compile->Compile(source, RUN_TEMPLATE, source, nullptr, nullptr, 0, 0, 0, {}, 0, 0,
                                  false, 0);
    compile->File = document.get();
    if (result == 0)
        result = compile->Run();
    compile->File = nullptr;
    if (kept)
        *kept = std::move(compile);
    return result != 0;
}

using orvobench::Keep;

double TemplateBenchOd(const QString &data)
{
    QString command = QStringLiteral("od -An -tu4 -v '%1' > /dev/null").arg(data);
    return orvobench::Time([&] { Keep(std::system(command.toLocal8Bit().constData())); }, 3);
}

double TemplateBenchMedian(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

int HugeOptimisedArrayBench()
{
    QTemporaryDir dir;
    QString data = dir.path() + "/sparse.bin";
    {
        int fd = ::open(data.toLocal8Bit().constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        if (fd < 0 || ftruncate(fd, 1ll << 30) != 0)
            return 1;
        ::close(fd);
    }
    QString huge = dir.path() + "/huge.bt";
    QString small = dir.path() + "/small.bt";
    TemplateBenchWrite(huge, "struct R { uint a; uint b; } r[134217728];\n");
    TemplateBenchWrite(small, "struct R { uint a; uint b; } r[1024];\n");
    int failed = 0;
    // One run takes well under a millisecond and its fixed costs (open,
    // compile, a temporary file) dwarf the array, so a single timing is
    // mostly noise: warm both sides, then time many rounds with the order
    // alternating and compare the best and the median of each side.
    failed |= TemplateBenchRun(small, data);
    failed |= TemplateBenchRun(huge, data);
    // Growth of the peak while the huge side runs, after the warm-up, so
    // anything sized by the count shows even if it is freed again.
    orvobench::ResetPeakResident();
    long before = orvobench::ResidentKiB() * 1024;
    failed |= TemplateBenchRun(huge, data);
    long hugeMemory = orvobench::PeakResidentKiB() * 1024 - before;
    const int rounds = 41;
    std::vector<double> hugeTimes, smallTimes;
    for (int round = 0; round < rounds; ++round) {
        auto timeOne = [&](const QString &source, std::vector<double> &times) {
            times.push_back(orvobench::Time([&] { failed |= TemplateBenchRun(source, data); }, 1));
        };
        if (round % 2 == 0) {
            timeOne(huge, hugeTimes);
            timeOne(small, smallTimes);
        } else {
            timeOne(small, smallTimes);
            timeOne(huge, hugeTimes);
        }
    }
    orvobench::Report("template_array_134M_vs_1024_time",
                      *std::min_element(hugeTimes.begin(), hugeTimes.end()),
                      *std::min_element(smallTimes.begin(), smallTimes.end()), "s");
    orvobench::Report("template_array_134M_vs_1024_median_time", TemplateBenchMedian(hugeTimes),
                      TemplateBenchMedian(smallTimes), "s");
    std::printf("BENCH template_array_134M_resident_growth ours=%ldB\n", hugeMemory);
    return failed;
}

int RecordsTemplateBench()
{
    QTemporaryDir dir;
    QString data = dir.path() + "/records.bin";
    QString source = dir.path() + "/records.bt";
    // Records of type, length and that many random bytes, 100 MiB in all.
    {
        // ORVO_BENCH_RECORDS_MIB shrinks the file for profiling.
        size_t mib = 100;
        if (const char *env = std::getenv("ORVO_BENCH_RECORDS_MIB"))
            mib = size_t(std::atoi(env));
        const size_t total = mib << 20;
        QByteArray bytes;
        bytes.reserve(int(total));
        std::mt19937 rng(20260612);
        while (size_t(bytes.size()) + 8 + 24 <= total) {
            uint32_t type = rng() % 10, length = rng() % 25;
            bytes.append(reinterpret_cast<const char *>(&type), 4);
            bytes.append(reinterpret_cast<const char *>(&length), 4);
            for (uint32_t i = 0; i < length; ++i)
                bytes.append(char(rng()));
        }
        while (size_t(bytes.size()) + 8 <= total) {
            uint32_t zero = 0;
            bytes.append(reinterpret_cast<const char *>(&zero), 4);
            bytes.append(reinterpret_cast<const char *>(&zero), 4);
        }
        if (!TemplateBenchWrite(data, bytes))
            return 1;
    }
    TemplateBenchWrite(source,
                       "typedef struct { uint type; uint len; if (len > 0) uchar data[len]; } "
                       "REC;\nwhile (!FEof()) REC r;\n");
    int failed = 0;
    long memory = 0;
    int64_t variables = 0, leaves = 0;
    // Runs with the whole tree kept, best of two; freeing the tree is not
    // timed. Memory is taken from the first run.
    double ours = 1e300;
    for (int run = 0; run < 2; ++run) {
        std::unique_ptr<RCompile> kept;
        long before = orvobench::ResidentKiB() * 1024;
        double seconds =
            orvobench::Time([&] { failed |= TemplateBenchRun(source, data, &kept); }, 1);
        if (run == 0) {
            memory = orvobench::ResidentKiB() * 1024 - before;
            variables = kept ? CountTreeVariables(*kept, &leaves) : 0;
        }
        ours = seconds < ours ? seconds : ours;
    }
    double base = TemplateBenchOd(data);
    orvobench::Report("template_records_100MiB_vs_od", ours, base, "s");
    // Memory has no same-run baseline: the bases are the bars, a compiled
    // parser's total on the same file (77 B per field) and under.
    orvobench::Report("template_records_bytes_per_variable",
                      variables ? double(memory) / double(variables) : 0.0, 56.0, "B");
    orvobench::Report("template_records_bytes_per_leaf_field",
                      leaves ? double(memory) / double(leaves) : 0.0, 75.0, "B");
    std::printf("BENCH template_records_variables ours=%lld\n", static_cast<long long>(variables));
    std::printf("BENCH template_records_leaf_fields ours=%lld\n", static_cast<long long>(leaves));
    return failed;
}

int PlainUintsTemplateBench()
{
    QTemporaryDir dir;
    QString data = dir.path() + "/uints.bin";
    QString source = dir.path() + "/uints.bt";
    QByteArray bytes(4 << 20, '\0');
    std::mt19937 rng(7);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(rng());
    TemplateBenchWrite(data, bytes);
    TemplateBenchWrite(source, "while (!FEof()) uint x;\n");
    int failed = 0;
    double ours = orvobench::Time([&] { failed |= TemplateBenchRun(source, data); }, 3);
    double base = TemplateBenchOd(data);
    orvobench::Report("template_uints_4MiB_vs_od", ours, base, "s");
    return failed;
}

struct TemplateBenchSetup
{
    TemplateBenchSetup() { InstallLanguageBuiltins(); }
} gTemplateBenchSetup;

} // namespace

ORVO_BENCH(HugeOptimisedArrayBench);
ORVO_BENCH(RecordsTemplateBench);
ORVO_BENCH(PlainUintsTemplateBench);
