#include "config/records/RConverter.h"

#include "base/files/RFileUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfigFile.h"
#include "config/records/RRecordIO.h"

int RConverter::Write(FILE *stream) const
{
    WriteString(name, stream);
    WriteInt32(mode, stream);
    WriteInt32(unicodeMode, stream);
    WriteInt32(int32_t(entries.size()), stream);
    for (const ConverterEntry &e : entries) {
        WriteInt8(e.kind, stream);
        WriteInt8(e.source, stream);
        WriteInt8(e.target, stream);
        WriteUInt16(e.value1, stream);
        WriteUInt16(e.value2, stream);
    }
    return 0;
}

int RConverter::Read(FILE *stream, int version)
{
    entries.clear();
    ReadString(name, stream);
    ReadRecordInt(stream, mode);
    if (version >= 5)
        ReadRecordInt(stream, unicodeMode);
    int32_t count = 0;
    if (!ReadRecordCount(stream, count, 7))
        return R_FAIL;
    entries.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        ConverterEntry e;
        ReadInt8(e.kind, stream);
        ReadInt8(e.source, stream);
        ReadInt8(e.target, stream);
        ReadUInt16(e.value1, stream);
        ReadUInt16(e.value2, stream);
        entries.push_back(e);
    }
    return 0;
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
    RConverter read;
    bool ok = ReadString(read.name, f);
    ok = ok && ReadInt32(read.mode, f) == 1 && ReadInt32(read.unicodeMode, f) == 1;
    int32_t count = 0;
    ok = ok && ReadInt32(count, f) == 1 && count >= 0 && StreamCountFits(f, count, 7);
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
        return R_FAIL;
    }
    *this = read;
    return 0;
}

int RConverter::SaveFile(const QString &path) const
{
    // Through a synced temporary file, so a failure leaves the old file.
    QString temp;
    FILE *f = RConfigFile::OpenTempFileFor(path, true, temp);
    if (f) {
        WriteTag("%CON", f, 1);
        Write(f);
        if (RConfigFile::CommitTempFile(f, temp, path) == 0)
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

int RConverter::InsertEntry(int index, const ConverterEntry &entry)
{
    Q_ASSERT(index >= 0 && index <= int(entries.size()));
    entries.insert(entries.begin() + index, entry);
    return 0;
}

int RConverter::DeleteEntry(int index)
{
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
