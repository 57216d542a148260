// Reading a template's comment header when it is added: a 1 GiB template
// must cost what a 4 KiB one does, reading its head only.
#include "Bench.h"

#include "options/TFormOptions.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray HeaderText()
{
    return "//------------------------------------------------\n"
           "//--- Orvo Editor Binary Template\n"
           "//\n"
           "//      File: Big.bt\n"
           "//   Authors: Bench\n"
           "//   Version: 1.0\n"
           "//   Purpose: Measures the header read.\n"
           "//  Category: Archive\n"
           "// File Mask: *.big\n"
           "//  ID Bytes: 42 49 47\n"
           "//------------------------------------------------\n";
}

// The header, text lines up to textBytes, then (sparse) up to size.
bool WriteTemplate(const QString &path, qint64 textBytes, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray text = HeaderText();
    while (text.size() < textBytes)
        text += "    uint32 value_of_some_record_field; // filler line\n";
    text.truncate(int(textBytes));
    return f.write(text) == text.size() && f.resize(size);
}

long ReadChars()
{
    return orvobench::ReadProcValue("/proc/self/io", "rchar:");
}

int header_read()
{
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("Small.bt"));
    const QString big = dir.filePath(QStringLiteral("Big.bt"));
    if (!WriteTemplate(small, 4096, 4096) || !WriteTemplate(big, 1 << 20, qint64(1) << 30))
        return 1;
    auto reads = [](const QString &path) {
        return [path] {
            for (int i = 0; i < 200; ++i) {
                const QStringList header = TFormOptions::ReadCommentHeader(path, false);
                if (header.value(5) != QLatin1String("Archive"))
                    std::abort();
                orvobench::Keep(header);
            }
        };
    };
    const double base = orvobench::Time(reads(small), 5);
    const double ours = orvobench::Time(reads(big), 5);
    orvobench::Report("header_read", ours * 1e3 / 200, base * 1e3 / 200, "ms");
    const long before = ReadChars();
    orvobench::Keep(TFormOptions::ReadCommentHeader(big, false));
    const long read = ReadChars() - before;
    // Bar: at most 1 MiB read for the 1 GiB file.
    orvobench::Report("header_read_bytes", double(read), double(1 << 20), "B");
    return read >= 0 && read <= (1 << 20) ? 0 : 1;
}
ORVO_BENCH(header_read);

} // namespace
