// Export and import speed against the standard tools on warm files:
//   Intel Hex (32-bit addresses, 16 bytes per row) export and import of
//   64 MiB against srec_cat; Base64 export of 256 MiB against base64.
// Both sides read and write in the same folder: ORVO_BENCH_DIR, else
// /dev/shm when present, else the system's temporary folder.
#include "Bench.h"
#include "BenchFiles.h"
#include "BenchWidgets.h"

#include <memory>

#include "base/threads/RProgress.h"
#include "document/RFile.h"
#include "io/RExport.h"
#include "io/RImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Writes `size` bytes from a Mersenne Twister seeded with 42, so every run and both tools get the
// same input. The bytes go out in 1 MiB blocks (2^17 values of 8 bytes each). It returns false if
// the open fails or any write comes up short.
bool WriteRandomFile(const QString &path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::mt19937_64 rng(42);
    std::vector<uint64_t> block(1 << 17);
    for (qint64 done = 0; done < size;) {
        for (auto &v : block)
            v = rng();
        // Takes the bytes still owed or a full block of 1,048,576, whichever is smaller. Only a
        // tail shorter than a block writes part of the buffer.
        qint64 n = std::min<qint64>(size - done, qint64(block.size() * 8));
        if (f.write(reinterpret_cast<const char *>(block.data()), n) != n)
            return false;
        done += n;
    }
    return true;
}

// Reads a file once so that both sides start from the page cache.
void Warm(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        while (!f.read(1 << 20).isEmpty()) {
        }
}

// Runs the command through the shell. Callers treat any nonzero status from system() as failure
// and end the process.
int Shell(const QString &cmd)
{
    return std::system(cmd.toLocal8Bit().constData());
}

// Single quotes keep a path with spaces as one shell word in the srec_cat, cmp and base64
// commands.
QString Quote(const QString &path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// Opens `path` as a document backed by the file. It exits the process when creation or opening
// fails, so callers never receive a null pointer.
RFile *OpenDocument(const QString &path)
{
    RFile *doc = NewFileObject(RFile::KindDocument, RFile::DeviceFile);
    if (!doc || doc->Open(path, true) != 0) {
        std::fprintf(stderr, "cannot open %s\n", path.toLocal8Bit().constData());
        std::exit(1);
    }
    return doc;
}

// Times our export against srec_cat, then our import of our own hex against srec_cat's conversion
// back to binary. The whole benchmark is skipped when srec_cat is absent.
void IntelHex(const QString &dir)
{
    if (!orvobench::HaveTool("srec_cat")) {
        std::printf("SKIP io_intelhex: srec_cat is not installed\n");
        return;
    }
    // 64 << 20 is 67,108,864 bytes. It fills exactly 64 of the 1 MiB blocks that WriteRandomFile
    // writes.
    const qint64 size = qint64(64) << 20;
    const QString bin = dir + QStringLiteral("/ihex.bin");
    const QString ours = dir + QStringLiteral("/ours.hex");
    const QString base = dir + QStringLiteral("/base.hex");
    const QString baseBin = dir + QStringLiteral("/base.bin");
    if (!WriteRandomFile(bin, size))
        std::exit(1);
    Warm(bin);
    RFile *doc = OpenDocument(bin);

    double tOurs = orvobench::Time([&] {
        RExport e;
        // The 16 matches srec_cat's -Output_Block_Size=16 below, so both write rows of 16 data
        // bytes over the whole 64 MiB.
        if (e.ExportFile(EXPORT_INTEL32, ours, doc, nullptr, 0, 0, size, 16, 0, 0, 0, 0, 0) != 0)
            std::exit(1);
    });
    const QString toHex = QStringLiteral("srec_cat %1 -Binary -o %2 -Intel -address-length=4 "
                                         "-Output_Block_Size=16")
                              .arg(Quote(bin), Quote(base));
    double tBase = orvobench::Time([&] {
        if (Shell(toHex) != 0)
            std::exit(1);
    });
    orvobench::Report("io_intelhex_export_64MiB", tOurs, tBase, "s");
    // A difference only prints a note; the timings above are still reported.
    if (Shell(QStringLiteral("cmp -s %1 %2").arg(Quote(ours), Quote(base))) != 0)
        std::printf("NOTE io_intelhex_export: output differs from srec_cat's\n");

    // Both import runs read ours.hex, so it is warmed first to put each side on the page cache.
    Warm(ours);
    double tImport = orvobench::Time([&] {
        // The target is created and deleted inside the timed block, so its setup and teardown
        // count. Checking Size() confirms that all 64 MiB came back.
        RFile *target = NewFileObject(RFile::KindTemporary, RFile::DeviceFile);
        RImport imp{RImportOptions()};
        if (imp.ImportFile(IMPORT_INTEL, ours, target) != 0 || target->Size() != size)
            std::exit(1);
        delete target;
    });
    const QString toBin =
        QStringLiteral("srec_cat %1 -Intel -o %2 -Binary").arg(Quote(ours), Quote(baseBin));
    double tBaseImport = orvobench::Time([&] {
        if (Shell(toBin) != 0)
            std::exit(1);
    });
    orvobench::Report("io_intelhex_import_64MiB", tImport, tBaseImport, "s");

    // The whole conversion on our side: import into a document, save it.
    const QString saved = dir + QStringLiteral("/ours.bin");
    // Adds SaveAs so our side also ends with a binary file on disk, as srec_cat does. This is why
    // it is reported against the same tBaseImport.
    double tImportSave = orvobench::Time([&] {
        RFile *target = NewFileObject(RFile::KindTemporary, RFile::DeviceFile);
        RImport imp{RImportOptions()};
        if (imp.ImportFile(IMPORT_INTEL, ours, target) != 0 || target->SaveAs(saved, nullptr) != 0)
            std::exit(1);
        delete target;
    });
    orvobench::Report("io_intelhex_import_and_save_64MiB", tImportSave, tBaseImport, "s");
    delete doc;
    QFile::remove(bin);
    QFile::remove(ours);
    QFile::remove(base);
    QFile::remove(baseBin);
    QFile::remove(saved);
}

// Times our Base64 export of 256 MiB against the base64 tool and compares the two outputs. It is
// skipped when base64 is absent.
void Base64(const QString &dir)
{
    if (!orvobench::HaveTool("base64")) {
        std::printf("SKIP io_base64: base64 is not installed\n");
        return;
    }
    const qint64 size = qint64(256) << 20;
    const QString bin = dir + QStringLiteral("/b64.bin");
    const QString ours = dir + QStringLiteral("/ours.b64");
    const QString base = dir + QStringLiteral("/base.b64");
    if (!WriteRandomFile(bin, size))
        std::exit(1);
    Warm(bin);
    RFile *doc = OpenDocument(bin);
    double tOurs = orvobench::Time([&] {
        RExport e;
        // 57 input bytes encode to exactly 76 characters, the line width base64 wraps at by
        // default. That lets cmp find both outputs identical.
        if (e.ExportFile(EXPORT_BASE64, ours, doc, nullptr, 0, 0, size, 57, 0, 0, 0, 0, 0) != 0)
            std::exit(1);
    });
    const QString cmd = QStringLiteral("base64 %1 > %2").arg(Quote(bin), Quote(base));
    double tBase = orvobench::Time([&] {
        if (Shell(cmd) != 0)
            std::exit(1);
    });
    orvobench::Report("io_base64_export_256MiB", tOurs, tBase, "s");
    if (Shell(QStringLiteral("cmp -s %1 %2").arg(Quote(ours), Quote(base))) != 0)
        std::printf("NOTE io_base64_export: output differs from base64's\n");
    delete doc;
    QFile::remove(bin);
    QFile::remove(ours);
    QFile::remove(base);
}

} // namespace

// QTemporaryDir replaces the XXXXXX in the template with a unique name under the scratch root. It
// removes the folder when `dir` goes out of scope after both benchmarks.
static int IoBench()
{
    // The print benchmarks of this executable need widgets.
    orvobench::WidgetApp();
    RProgress::CreateAll();
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-io-bench-XXXXXX"));
    if (!dir.isValid())
        return 1;
    std::printf("# folder %s\n", dir.path().toLocal8Bit().constData());
    IntelHex(dir.path());
    Base64(dir.path());
    return 0;
}

ORVO_BENCH(IoBench);
