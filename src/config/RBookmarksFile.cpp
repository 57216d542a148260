#include "config/RBookmarksFile.h"

#include "base/files/RFileUtils.h"
#include "base/streams/RStream.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RConfigFile.h"
#include "config/records/RRecordIO.h"

RBookmarkSet::~RBookmarkSet() = default;

RBookmarkSet *RBookmarkSet::Create()
{
    if (Factory)
        return Factory();
    return new RBookmarkStore;
}

// ---- Stored set as plain data

bool RBookmarkStore::Constant::operator==(const Constant &o) const
{
    return name == o.name && typeIndex == o.typeIndex && valueType == o.valueType &&
           valueLength == o.valueLength && data == o.data;
}

bool RBookmarkStore::Type::operator==(const Type &o) const
{
    return name == o.name && flags == o.flags && baseCode == o.baseCode &&
           arraySize == o.arraySize && readFunction == o.readFunction &&
           writeFunction == o.writeFunction && elementSize == o.elementSize &&
           constants == o.constants;
}

bool RBookmarkStore::Variable::operator==(const Variable &o) const
{
    return name == o.name && position == o.position && size == o.size &&
           arrayCount == o.arrayCount && duplicate == o.duplicate && flags == o.flags &&
           typeIndex == o.typeIndex && color == o.color && members == o.members;
}

int RBookmarkStore::ArrayElementSize(int32_t code)
{
    switch (code) {
    case 100:
    case 101:
        return 1;
    case 102:
    case 103:
    case 115:
        return 2;
    case 104:
    case 105:
    case 108:
    case 117:
        return 4;
    case 106:
    case 107:
    case 109:
        return 8;
    default:
        return 0;
    }
}

static bool IsBookmarkArrayCode(int32_t code)
{
    return code >= 100 && code <= 117;
}

// Flags and a 12-bit code share one int32 in the oldest forms.
static void ReadBookmarkFlagsAndCode(FILE *stream, int version, int64_t &flags, int16_t &code)
{
    if (version <= 3) {
        int32_t word = 0;
        ReadInt32(word, stream);
        flags = int64_t(word) & ~int64_t(0xFFF);
        code = int16_t(word & 0xFFF);
    } else if (version <= 5) {
        int32_t word = 0;
        ReadInt32(word, stream);
        flags = int64_t(word);
        ReadInt16(code, stream);
    } else {
        ReadInt64(flags, stream);
        ReadInt16(code, stream);
    }
}

static void WriteBookmarkFlagsAndCode(FILE *stream, int version, int64_t flags, int16_t code)
{
    if (version <= 3) {
        WriteInt32(int32_t((uint32_t(flags) & ~0xFFFu) | (uint32_t(code) & 0xFFFu)), stream);
    } else if (version <= 5) {
        WriteInt32(int32_t(flags), stream);
        WriteInt16(code, stream);
    } else {
        WriteInt64(flags, stream);
        WriteInt16(code, stream);
    }
}

static bool ReadBookmarkVariable(RBookmarkStore::Variable &v, FILE *stream, int version, int depth)
{
    if (!ReadString(v.name, stream))
        return false;
    ReadInt64(v.position, stream);
    ReadInt64(v.size, stream);
    ReadInt64(v.arrayCount, stream);
    ReadInt32(v.duplicate, stream);
    ReadBookmarkFlagsAndCode(stream, version, v.flags, v.typeIndex);
    v.color.Read(stream);
    int32_t members = 0;
    if (!ReadRecordCount(stream, members, 36))
        return false;
    if (members > 0 && depth >= R_RECORD_MAX_DEPTH) {
        StreamMarkDamaged(stream);
        return false;
    }
    v.members.resize(size_t(members));
    for (RBookmarkStore::Variable &m : v.members)
        if (!ReadBookmarkVariable(m, stream, version, depth + 1))
            return false;
    return !std::feof(stream) && !std::ferror(stream);
}

static void WriteBookmarkVariable(const RBookmarkStore::Variable &v, FILE *stream, int version)
{
    WriteString(v.name, stream);
    WriteInt64(v.position, stream);
    WriteInt64(v.size, stream);
    WriteInt64(v.arrayCount, stream);
    WriteInt32(v.duplicate, stream);
    WriteBookmarkFlagsAndCode(stream, version, v.flags, v.typeIndex);
    v.color.Write(stream);
    WriteInt32(int32_t(v.members.size()), stream);
    for (const RBookmarkStore::Variable &m : v.members)
        WriteBookmarkVariable(m, stream, version);
}

static bool ReadBookmarkConstant(RBookmarkStore::Constant &c, FILE *stream, int version)
{
    if (!ReadString(c.name, stream))
        return false;
    if (version >= 3)
        ReadInt32(c.typeIndex, stream);
    ReadInt32(c.valueType, stream);
    if (ReadInt32(c.valueLength, stream) != 1)
        return false;
    int64_t bytes = 8;
    if (IsBookmarkArrayCode(c.valueType))
        bytes = c.valueLength > 0
                    ? int64_t(RBookmarkStore::ArrayElementSize(c.valueType)) * c.valueLength
                    : 0;
    if (!StreamCountFits(stream, bytes, 1)) {
        StreamMarkDamaged(stream);
        return false;
    }
    c.data.resize(int(bytes));
    return bytes == 0 || std::fread(c.data.data(), size_t(bytes), 1, stream) == 1;
}

static void WriteBookmarkConstant(const RBookmarkStore::Constant &c, FILE *stream, int version)
{
    WriteString(c.name, stream);
    if (version >= 3)
        WriteInt32(c.typeIndex, stream);
    WriteInt32(c.valueType, stream);
    WriteInt32(c.valueLength, stream);
    QByteArray data = c.data;
    if (!IsBookmarkArrayCode(c.valueType))
        data.resize(8);
    if (!data.isEmpty())
        std::fwrite(data.constData(), size_t(data.size()), 1, stream);
}

int RBookmarkStore::ReadStore(FILE *stream, int version)
{
    types.clear();
    variables.clear();
    bool ok = true;
    if (version >= 2) {
        int32_t count = 0;
        ok = ReadRecordCount(stream, count, 26);
        types.resize(size_t(count));
        for (Type &t : types) {
            if (!ok)
                break;
            ok = ReadString(t.name, stream);
            ReadBookmarkFlagsAndCode(stream, version, t.flags, t.baseCode);
            ReadInt32(t.arraySize, stream);
            ReadInt16(t.readFunction, stream);
            ReadInt16(t.writeFunction, stream);
            ReadInt64(t.elementSize, stream);
            for (;;) {
                int16_t marker = 0;
                if (!ok || ReadInt16(marker, stream) != 1) {
                    ok = false;
                    break;
                }
                if (marker == 0)
                    break;
                Constant c;
                ok = ReadBookmarkConstant(c, stream, version);
                t.constants.push_back(c);
            }
        }
    }
    if (ok) {
        int32_t count = 0;
        ok = ReadRecordCount(stream, count, 48);
        variables.resize(size_t(count));
        for (Variable &v : variables)
            if (ok)
                ok = ReadBookmarkVariable(v, stream, version, 0);
    }
    if (!ok) {
        types.clear();
        variables.clear();
        return R_FAIL;
    }
    return 0;
}

int RBookmarkStore::WriteStore(FILE *stream, int version) const
{
    if (version >= 2) {
        WriteInt32(int32_t(types.size()), stream);
        for (const Type &t : types) {
            WriteString(t.name, stream);
            WriteBookmarkFlagsAndCode(stream, version, t.flags, t.baseCode);
            WriteInt32(t.arraySize, stream);
            WriteInt16(t.readFunction, stream);
            WriteInt16(t.writeFunction, stream);
            WriteInt64(t.elementSize, stream);
            for (const Constant &c : t.constants) {
                WriteInt16(1, stream);
                WriteBookmarkConstant(c, stream, version);
            }
            WriteInt16(0, stream);
        }
    }
    WriteInt32(int32_t(variables.size()), stream);
    for (const Variable &v : variables)
        WriteBookmarkVariable(v, stream, version);
    return 0;
}

// ---- Entries

RBookmarkFile::~RBookmarkFile()
{
    delete set;
}

int RBookmarkFile::Read(FILE *stream, int version)
{
    ReadString(fileName, stream);
    storedPosition = -1;
    ReadInt64(storedPosition, stream);
    if (version >= 5)
        colors.Read(stream);
    else
        colors = RColor(-1, int32_t(0xFFFFC4));
    return 0;
}

int RBookmarkFile::Write(FILE *stream, int) const
{
    WriteString(fileName, stream);
    WriteInt64(storedPosition, stream);
    colors.Write(stream);
    return 0;
}

bool RBookmarkFile::SetColors(const RColor &pair)
{
    if (pair == colors)
        return false;
    if (set) {
        for (int i = 0; i < set->GetVariableCount(); ++i)
            if (set->GetVariableColor(i) == colors)
                set->SetVariableColor(i, pair);
    }
    colors = pair;
    return true;
}

// ---- The file

namespace RBookmarksFile {

static const int32_t kBookmarkVersion = 6;

static QString CorruptBookmarkText(const QString &name)
{
    return QStringLiteral("The bookmark file '") + name +
           QStringLiteral("' is corrupt. File will be overwritten.");
}

// Opens the bookmarks file, taking over an older one when it is missing.
static FILE *OpenBookmarkFileOrOlder(RConfig &config)
{
    FILE *f = OpenFileRetry(config.BookmarkFileName, "rb", R_FILE_TRIES);
    if (f)
        return f;
    for (const QString &entry : config.OldBookmarkNames) {
        QString candidate;
        if (entry.contains(QLatin1String("%1"))) {
            for (int n = config.OldVersionFirst; n >= config.OldVersionLast; n -= 10) {
                const QString name =
                    QString(entry).replace(QLatin1String("%1"), QString::number(n));
                if (FileExists(name)) {
                    candidate = name;
                    break;
                }
            }
        } else {
            candidate = entry;
        }
        if (candidate.isEmpty() || !FileExists(candidate))
            continue;
        if (CopyFile(candidate, config.BookmarkFileName, false)) {
            f = OpenFileRetry(config.BookmarkFileName, "rb", R_FILE_TRIES);
            if (f)
                return f;
        }
    }
    return nullptr;
}

bool ReadBookmarkFile(RConfig &config, int32_t &version)
{
    FILE *f = OpenBookmarkFileOrOlder(config);
    if (!f)
        return false;
    int32_t v = 0;
    if (!ReadTag("%1BK", f, &v)) {
        ShowError(CorruptBookmarkText(config.BookmarkFileName));
        std::fclose(f);
        return false;
    }
    if (v < 1 || v > kBookmarkVersion) {
        std::fclose(f);
        if (v > kBookmarkVersion) {
            // Keep a newer program's bookmarks before ours replace them.
            const QString copy =
                RConfigFile::CopyAside(config.BookmarkFileName, RConfigFile::VersionSuffix(v));
            if (!copy.isEmpty())
                ShowWarning(QStringLiteral("The bookmark file '") + config.BookmarkFileName +
                            QStringLiteral("' is from a newer version of Orvo Editor. It was "
                                           "copied to '") +
                            copy + QStringLiteral("' before being replaced."));
        }
        return false;
    }
    int32_t count = 0;
    // An entry takes at least 12 bytes (16 from version 5 on).
    if (ReadInt32(count, f) == 1 && count > 0) {
        if (count > MaxEntries || !StreamCountFits(f, count, v >= 5 ? 20 : 12)) {
            ShowError(CorruptBookmarkText(config.BookmarkFileName));
            std::fclose(f);
            return false;
        }
        config.BookmarkFiles.SetCount(count);
        for (int32_t i = 0; i < count; ++i) {
            RBookmarkFile *entry = new RBookmarkFile;
            config.BookmarkFiles.Items[i] = entry;
            entry->Read(f, v);
        }
    }
    std::fclose(f);
    version = v;
    return true;
}

RColor CurrentBookmarkColors()
{
    return ThemeBookmarkColors ? ThemeBookmarkColors() : RColor(-1, int32_t(0xFFFFC4));
}

RBookmarkSet *LoadBookmarkSet(RConfig &config, RBookmarkFile *entry)
{
    if (entry->set)
        return entry->set;
    if (entry->storedPosition == -1) {
        ShowError(QStringLiteral("Internal error reading bookmark."));
        return nullptr;
    }
    FILE *f = OpenFileRetry(config.BookmarkFileName, "rb", R_FILE_TRIES);
    if (!f)
        return nullptr;
    int32_t v = 0;
    if (!ReadTag("%1BK", f, &v)) {
        ShowError(CorruptBookmarkText(config.BookmarkFileName));
        std::fclose(f);
        return nullptr;
    }
    if (v < 1 || v > kBookmarkVersion || entry->storedPosition < 0 ||
        SeekFile(f, entry->storedPosition, SEEK_SET) != 0) {
        std::fclose(f);
        return nullptr;
    }
    RBookmarkSet *set = RBookmarkSet::Create();
    if (set->ReadStore(f, v) != 0) {
        // A damaged stored set is dropped rather than half loaded.
        delete set;
        std::fclose(f);
        entry->storedPosition = -1;
        return nullptr;
    }
    entry->set = set;
    entry->storedPosition = -1;
    if (ThemeBookmarkColors)
        entry->SetColors(ThemeBookmarkColors());
    std::fclose(f);
    return set;
}

bool WriteBookmarkFile(RConfig &config)
{
    RList &list = config.BookmarkFiles;
    for (int i = 0; i < list.Count; ++i) {
        RBookmarkFile *entry = list.At<RBookmarkFile>(i);
        if (!entry->set && entry->storedPosition != -1)
            LoadBookmarkSet(config, entry);
    }
    QString tempName;
    FILE *f = RConfigFile::OpenTempFileFor(config.BookmarkFileName, false, tempName);
    if (!f) {
        ShowError(QStringLiteral("Could not open file '") + config.BookmarkFileName +
                  QStringLiteral("' for writing."));
        return false;
    }
    WriteTag("%1BK", f, kBookmarkVersion);
    const int64_t p = TellFile(f);
    std::vector<int64_t> positions(size_t(list.Count), -1);
    if (list.Count > 0) {
        int64_t offset = p + 16;
        for (int i = 0; i < list.Count; ++i)
            offset += list.At<RBookmarkFile>(i)->GetSize();
        SeekFile(f, offset, SEEK_SET);
        for (int i = 0; i < list.Count; ++i) {
            RBookmarkFile *entry = list.At<RBookmarkFile>(i);
            if (entry->set) {
                positions[size_t(i)] = TellFile(f);
                entry->set->WriteStore(f, kBookmarkVersion);
            }
        }
        // The gap after the directory must exist even when no set follows.
        if (TellFile(f) < offset) {
            SeekFile(f, offset - 1, SEEK_SET);
            WriteInt8(uint8_t(0), f);
        }
    }
    SeekFile(f, p, SEEK_SET);
    WriteInt32(list.Count, f);
    // Entries are written with the positions of this file; they take them
    // only once the file has replaced the old one.
    for (int i = 0; i < list.Count; ++i) {
        RBookmarkFile *entry = list.At<RBookmarkFile>(i);
        const int64_t old = entry->storedPosition;
        entry->storedPosition = positions[size_t(i)];
        entry->Write(f, kBookmarkVersion);
        entry->storedPosition = old;
    }
    if (RConfigFile::CommitTempFile(f, tempName, config.BookmarkFileName) != 0) {
        ShowError(QStringLiteral("Error writing to the file '") + config.BookmarkFileName +
                  QStringLiteral("'."));
        return false;
    }
    for (int i = 0; i < list.Count; ++i)
        list.At<RBookmarkFile>(i)->storedPosition = positions[size_t(i)];
    return true;
}

void ClearBookmarkFiles(RConfig &config)
{
    for (int i = 0; i < config.BookmarkFiles.Count; ++i)
        delete config.BookmarkFiles.At<RBookmarkFile>(i);
    config.BookmarkFiles.Clear();
}

} // namespace RBookmarksFile

bool RConfig::ReadBookmarkFile(int32_t &version)
{
    return RBookmarksFile::ReadBookmarkFile(*this, version);
}

bool RConfig::WriteBookmarkFile()
{
    return RBookmarksFile::WriteBookmarkFile(*this);
}
