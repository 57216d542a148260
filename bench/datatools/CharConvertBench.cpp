// Character-set conversion of 256 MiB of UTF-8 text to UTF-16 against iconv,
// both reading a warm file and writing the result to a file in the same
// folder: ORVO_BENCH_DIR, else /dev/shm when present, else the temporary folder.
#include "Bench.h"
#include "BenchFiles.h"

#include "base/threads/RProgress.h"
#include "datatools/RCharConvert.h"
#include "document/RCharSet.h"
#include "document/RFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace {

// Mostly ASCII words with some Latin, Greek, CJK and emoji, in lines.
bool WriteUtf8Text(const QString &path, qint64 size)
{
    // Writes pseudo-random words from the table below in blocks of about 1 MiB; a failed open or a
    // short write returns false, and the caller then exits with 1.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    static const char *const words[] = {"alpha",
                                        "beta",
                                        "gr\xC3\xBC\xC3\x9F",
                                        "\xCE\xB1\xCE\xB2",
                                        "\xE4\xB8\xAD\xE6\x96\x87",
                                        "data",
                                        "\xF0\x9F\x98\x80",
                                        "value",
                                        "caf\xC3\xA9",
                                        "zeta"};
    // A fixed seed gives the same text on every run, so both converters always get the same input.
    std::mt19937 rng(5);
    QByteArray block;
    qint64 done = 0;
    while (done < size) {
        block.clear();
        // Each block grows until it holds at least 1 MiB and always ends with a line feed; each
        // line has 3 to 10 words (3 + rng() % 8), each followed by a space.
        while (block.size() < (1 << 20)) {
            const int n = 3 + int(rng() % 8);
            for (int i = 0; i < n; ++i) {
                block += words[rng() % 10];
                block += ' ';
            }
            block += '\n';
        }
        // The last write takes only the bytes still needed, so the file is exactly size bytes
        // long.
        const qint64 n = std::min<qint64>(size - done, block.size());
        if (f.write(block.constData(), n) != n)
            return false;
        done += n;
    }
    return true;
}

// Reads the whole file in 1 MiB pieces and drops them, so the timed reads come from the page
// cache; if the file cannot be opened, nothing happens.
void WarmFile(const QString &path)
{
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        while (!f.read(1 << 20).isEmpty()) {
        }
}

int CharConvertBench()
{
    // A missing iconv prints SKIP and returns 0, so the run goes on as if the benchmark had
    // passed.
    if (!orvobench::HaveTool("iconv")) {
        std::printf("SKIP datatools_charconvert: iconv is not installed\n");
        return 0;
    }
    int argc = 1;
    char name[] = "bench_datatools";
    char *argv[] = {name, nullptr};
    // argc and argv are declared before app, so they outlive the application that is given them;
    // an application that already exists is used and is not destroyed here.
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance())
        app.reset(new QCoreApplication(argc, argv));
    RProgress::CreateAll();
    // The folder and the three files in it are removed when this function returns.
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));
    const QString in = dir.path() + QStringLiteral("/in.txt");
    const QString ours = dir.path() + QStringLiteral("/ours.u16");
    const QString base = dir.path() + QStringLiteral("/base.u16");
    // 256 << 20 = 268,435,456 bytes.
    const qint64 size = qint64(256) << 20;
    // Cut at a line end so both sides see whole characters.
    if (!WriteUtf8Text(in, size))
        return 1;
    WarmFile(in);
    RCharSet utf8(20, "UTF-8", "UTF-8", "UTF8", 0, 0, 0);
    RCharSet utf16(4, "Unicode", "UTF-16", "UNI", 0, 0, 0);
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    if (doc->Open(in, true) != 0)
        return 1;
    const double tOurs = orvobench::Time(
        [&] {
            // The whole document, from 0 to Size(), is converted, and the result is saved inside
            // the timed part, so our figure includes the write just as iconv's includes its
            // redirect.
            std::unique_ptr<RFile> out(ConvertCharacters(doc.get(), nullptr, 0, doc->Size(), &utf8,
                                                         0, &utf16, 0, 0, 0xFFFD, CONVERT_BOM_KEEP,
                                                         false));
            // Any failure to convert or save ends the whole process.
            if (!out || out->SaveAs(ours, nullptr) != 0)
                std::exit(1);
        },
        2);
    // The shell redirect writes iconv's output to base.u16, in the same folder as ours.
    const QString cmd = QStringLiteral("iconv -f UTF-8 -t UTF-16LE '%1' > '%2'").arg(in, base);
    const double tBase = orvobench::Time(
        [&] {
            if (std::system(cmd.toLocal8Bit().constData()) != 0)
                std::exit(1);
        },
        2);
    orvobench::Report("datatools_charconvert_utf8_utf16_256MiB", tOurs, tBase, "s");
    // Only when ORVO_BENCH_DETAIL is set: the conversion alone, with the result dropped at the end
    // of the lambda, set against the same iconv time.
    if (qEnvironmentVariableIsSet("ORVO_BENCH_DETAIL")) {
        const double tConvert = orvobench::Time(
            [&] {
                std::unique_ptr<RFile> out(ConvertCharacters(doc.get(), nullptr, 0, doc->Size(),
                                                             &utf8, 0, &utf16, 0, 0, 0xFFFD,
                                                             CONVERT_BOM_KEEP, false));
            },
            2);
        orvobench::Report("datatools_charconvert_without_save", tConvert, tBase, "s");
    }
    // cmp -s prints nothing and is nonzero when the outputs differ; a difference only prints a
    // NOTE, and the benchmark still returns 0.
    if (std::system(QStringLiteral("cmp -s '%1' '%2'").arg(ours, base).toLocal8Bit().constData()) !=
        0)
        std::printf("NOTE datatools_charconvert: output differs from iconv's\n");
    return 0;
}

} // namespace

ORVO_BENCH(CharConvertBench);
