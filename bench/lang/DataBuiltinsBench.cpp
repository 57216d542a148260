// Document data from scripts: ReadBytes of a large file in 64 KiB chunks
// against cat, and a write far past the end against one at the start (the
// gap must be a fill block, not memory).
#include "Bench.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

static bool RunScriptOn(const QString &path, RFile *document)
{
    RCompile compile;
    if (compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0) != 0)
        return false;
    compile.File = document;
    return compile.Run() == 0;
}

static bool WriteText(const QString &path, const char *text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text);
    return true;
}

static int ReadBytesChunksBench()
{
    InstallLanguageBuiltins();
    QTemporaryDir dir;
    QString data = dir.path() + "/big.bin";
    const qint64 size = qint64(1) << 30;
    {
        // Real bytes, not a sparse file: reading holes costs page zeroing.
        QFile file(data);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        QByteArray chunk(1 << 20, 0);
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char(i * 31 + 7);
        for (qint64 written = 0; written < size; written += chunk.size())
            if (file.write(chunk) != chunk.size())
                return 1;
    }
    QString script = dir.path() + "/read.1sc";
    if (!WriteText(script, "uchar b[65536]; int64 p; int64 n = FileSize();\n"
                           "for (p = 0; p + 65536 <= n; p += 65536) ReadBytes(b, p, 65536);\n"))
        return 1;
    int failed = 0;
    // cat first, so both read from the page cache.
    std::string cat = "cat '" + data.toStdString() + "' >/dev/null";
    double base = orvobench::Time([&] { failed |= std::system(cat.c_str()) != 0; }, 2);
    double ours = orvobench::Time(
        [&] {
            std::unique_ptr<RFile> document(NewFileObject(RFile::KindDocument, 0));
            if (document->Open(data, true) != 0 || !RunScriptOn(script, document.get()))
                failed = 1;
        },
        2);
    // Throughput ratio: ours over cat's.
    orvobench::Report("script_readbytes_1GiB_64KiB", (size / ours) / 1e6, (size / base) / 1e6,
                      "MB/s");
    return failed;
}
ORVO_BENCH(ReadBytesChunksBench);

static int WriteFarPastEndBench()
{
    InstallLanguageBuiltins();
    QTemporaryDir dir;
    QString data = dir.path() + "/empty.bin";
    if (!WriteText(data, ""))
        return 1;
    QString far = dir.path() + "/far.1sc";
    QString near = dir.path() + "/near.1sc";
    if (!WriteText(far, "WriteInt(1099511627776, 7);\n") || !WriteText(near, "WriteInt(0, 7);\n"))
        return 1;
    int failed = 0;
    // A first run warms the allocator so growth shows the writes only.
    {
        std::unique_ptr<RFile> document(NewFileObject(RFile::KindDocument, 0));
        if (document->Open(data, false) != 0 || !RunScriptOn(near, document.get()))
            failed = 1;
    }
    long before = orvobench::ResidentKiB();
    double ours = orvobench::Time(
        [&] {
            std::unique_ptr<RFile> document(NewFileObject(RFile::KindDocument, 0));
            if (document->Open(data, false) != 0 || !RunScriptOn(far, document.get()) ||
                document->Size() != (Rint64(1) << 40) + 4)
                failed = 1;
        },
        20);
    long grown = orvobench::ResidentKiB() - before;
    before = orvobench::ResidentKiB();
    double base = orvobench::Time(
        [&] {
            std::unique_ptr<RFile> document(NewFileObject(RFile::KindDocument, 0));
            if (document->Open(data, false) != 0 || !RunScriptOn(near, document.get()))
                failed = 1;
        },
        20);
    long grownNear = orvobench::ResidentKiB() - before;
    orvobench::Report("script_writeint_2pow40_vs_0", ours, base, "s");
    // Resident growth of the far write against the near one: the gap is a
    // fill block, so both stay near zero.
    orvobench::Report("script_writeint_2pow40_rss_growth", double(grown),
                      double(grownNear > 0 ? grownNear : 1), "KiB");
    return failed;
}
ORVO_BENCH(WriteFarPastEndBench);
