/*
 * Reads and writes one converter record in a "%CON" file. Loading checks the tag and version
 * first, then reads the name, the two modes, a count and that many 7-byte entries into a scratch
 * record, and copies it out only if every read succeeded. Saving writes the tag and the record's
 * own stored form into path + ".tmp", forces it to disk, closes it and renames it over the path,
 * deleting the temporary file on any failure.
 */
#include "datatools/RConverterFile.h"

#include "base/files/RFileUtils.h"
#include "base/streams/RStream.h"
#include "base/threads/RMessages.h"
#include "config/records/RConverter.h"

#include <QFile>
#include <cstdio>
#include <unistd.h>

int LoadConverterFile(RConverter *converter, const QString &path)
{
    if (!converter)
        return -1;
    FILE *f = OpenFile(path, "rb");
    if (!f) {
        ShowWarning(QStringLiteral("Could not open file ") + path);
        return -1;
    }
    int32_t version = 0;
    if (!ReadTag("%CON", f, &version)) {
        ShowWarning(QStringLiteral("File does not appear to be a converter."));
        std::fclose(f);
        return -1;
    }
    if (version != 1) {
        ShowWarning(QStringLiteral("Macro was a different version than expected."));
        std::fclose(f);
        return -1;
    }
    // Read into a scratch record: a short file must not leave a half-read one.
    RConverter read;
    bool ok = ReadString(read.name, f);
    ok = ok && ReadInt32(read.mode, f) == 1 && ReadInt32(read.unicodeMode, f) == 1;
    int32_t count = 0;
    // Seven is the stored size of one entry: three 1-byte fields and two 2-byte fields, so a count
    // of 100 is checked against 700 bytes before anything is allocated.
    ok = ok && ReadInt32(count, f) == 1 && count >= 0 && StreamCountFits(f, count, 7);
    // The loop also tests ok, so it stops at the first entry that fails to read.
    for (int32_t i = 0; ok && i < count; ++i) {
        ConverterEntry e;
        ok = ReadInt8(e.kind, f) == 1 && ReadInt8(e.source, f) == 1 && ReadInt8(e.target, f) == 1 &&
             ReadUInt16(e.value1, f) == 1 && ReadUInt16(e.value2, f) == 1;
        if (ok)
            read.entries.push_back(e);
    }
    std::fclose(f);
    if (!ok) {
        ShowWarning(QStringLiteral("The converter file is truncated or damaged."));
        return -1;
    }
    *converter = read;
    return 0;
}

int SaveConverterFile(const RConverter &converter, const QString &path)
{
    const QString temp = path + QStringLiteral(".tmp");
    FILE *f = OpenFile(temp, "wb");
    bool ok = f != nullptr;
    if (ok) {
        WriteTag("%CON", f, 1);
        converter.Write(f);
        // Flush, then check the stream's error flag, then fsync, so the data is on disk before the
        // rename can expose it under the real name.
        ok = std::fflush(f) == 0 && !std::ferror(f) && ::fsync(fileno(f)) == 0;
        // fclose comes before "&& ok" so the file is closed even when an earlier step failed.
        ok = std::fclose(f) == 0 && ok;
        // The rename is attempted only after a clean close. On POSIX it replaces an existing
        // target in one step.
        ok = ok && std::rename(QFile::encodeName(temp).constData(),
                               QFile::encodeName(path).constData()) == 0;
        if (!ok)
            QFile::remove(temp);
    }
    if (!ok) {
        ShowWarning(QStringLiteral("Could not write to file ") + path);
        return -1;
    }
    return 0;
}
