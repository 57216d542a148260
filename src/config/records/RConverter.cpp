/*
 * Keeps a converter's stored form, both in the configuration and in a file of its own. That file
 * holds the "%CON" tag with version 1, then the record in the current layout. LoadFile reads into
 * a scratch record and assigns it only when the whole record came through. SaveFile writes through
 * an atomic file.
 */
#include "config/records/RConverter.h"

#include "base/files/RAtomicFile.h"
#include "base/files/RFileUtils.h"
#include "base/threads/RMessages.h"
#include "config/records/RRecordIO.h"

void RConverter::Serialize(RStreamIO &io)
{
    io.Value(name);
    io.Value(mode);
    if (io.Since(RConfigVersion::kV5))
        io.Value(unicodeMode);
    // Each entry takes at least 7 bytes (1 + 1 + 1 + 2 + 2), which bounds the count a damaged file
    // can claim.
    io.Items(entries, 7, [&io](ConverterEntry &e) {
        io.Value(e.kind);
        io.Value(e.source);
        io.Value(e.target);
        io.Value(e.value1);
        io.Value(e.value2);
    });
}

int RConverter::LoadFile(const QString &path)
{
    FILE *f = OpenFile(path, "rb");
    if (!f) {
        ShowWarning(QStringLiteral("Could not open file ") + path);
        return R_FAIL;
    }
    int32_t version = 0;
    if (!ReadTag("%CON", f, &version)) {
        ShowWarning(QStringLiteral("File does not appear to be a converter."));
        std::fclose(f);
        return R_FAIL;
    }
    if (version != 1) {
        ShowWarning(QStringLiteral("Macro was a different version than expected."));
        std::fclose(f);
        return R_FAIL;
    }
    // Read into a scratch record: a short file must not leave a half-read one.
    // The file holds the record in the configuration's current layout.
    RConverter read;
    RStreamIO io(f, RStreamIO::Reading, RConfigVersion::kConfigVersion);
    io.SetStrictCounts(true);
    read.Serialize(io);
    // A stream error counts as failure even when the walk itself reported none.
    const bool ok = io.Ok() && !std::ferror(f);
    std::fclose(f);
    if (!ok) {
        ShowWarning(QStringLiteral("The converter file is truncated or damaged."));
        return R_FAIL;
    }
    *this = read;
    return 0;
}

int RConverter::SaveFile(const QString &path) const
{
    // Through a synced temporary file, so a failure leaves the old file.
    RAtomicFile file(path);
    // A failed open skips straight to the warning; a failed commit falls through to it too.
    if (FILE *f = file.Open() ? file.Stream() : nullptr) {
        WriteTag("%CON", f, 1);
        Write(f);
        if (file.Commit())
            return 0;
    }
    ShowWarning(QStringLiteral("Could not write to file ") + path);
    return R_FAIL;
}

int RConverter::AddEntry(const ConverterEntry &entry)
{
    entries.push_back(entry);
    return 0;
}

int RConverter::DeleteEntry(int index)
{
    // index must name an existing entry; callers check the range.
    Q_ASSERT(index >= 0 && index < int(entries.size()));
    entries.erase(entries.begin() + index);
    return 0;
}

int RConverter::AddByteMapping(uint8_t source, uint8_t target)
{
    ConverterEntry e;
    e.source = source;
    e.target = target;
    entries.push_back(e);
    return 0;
}
