/*
 * Test data goes in as byte arrays and files and comes back as text or bytes. Exports read from an
 * in-memory reader into a text buffer, and imports write into an in-memory target. Both hand back
 * the library's result code beside what they produced.
 */
#pragma once
// Shared helpers of the export and import tests.
#include "io/RExport.h"
#include "io/RImport.h"
#include "io/RIoStreams.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <random>

namespace iotest {

// A seeded mt19937 gives the same bytes on every platform for a given seed; each byte is the low
// eight bits of one draw.
inline QByteArray RandomBytes(int n, uint32_t seed)
{
    std::mt19937 rng(seed);
    QByteArray b(n, 0);
    for (int i = 0; i < n; ++i)
        b[i] = char(rng() & 0xFF);
    return b;
}

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// The text of an export of all of data; result in *result when given.
inline QByteArray ExportText(const RExportRequest &base, const QByteArray &data,
                             int *result = nullptr)
{
    RExportRequest r = base;
    // A request whose size and start are both zero means the whole of data.
    if (r.size == 0 && r.start == 0)
        r.size = data.size() - r.start;
    RIoMemoryReader reader(data);
    QByteArray text;
    RExport e;
    int res = e.ExportToBuffer(r, reader, text);
    if (result)
        *result = res;
    return text;
}

inline RExportRequest Request(int type, int bytesPerRow = 16, Rint64 address = 0)
{
    RExportRequest r;
    r.type = type;
    r.bytesPerRow = bytesPerRow;
    r.address = address;
    r.documentName = QStringLiteral("/data/sample.bin");
    return r;
}

inline bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write counts as a failure, not only a failed open.
    return f.write(bytes) == bytes.size();
}

inline QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    // A marker instead of empty bytes, so that a missing file never equals an expected empty
    // output.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

struct ImportResult
{
    int result = 0;
    QByteArray bytes;
    Rint64 startAddress = 0;
};

inline ImportResult ImportFileTo(int type, const QString &path,
                                 const RImportOptions &options = RImportOptions())
{
    RImport imp(options);
    RMemoryImportTarget target;
    ImportResult r;
    r.result = imp.ImportFile(type, path, target);
    r.bytes = target.Bytes();
    r.startAddress = target.startAddress;
    return r;
}

} // namespace iotest
