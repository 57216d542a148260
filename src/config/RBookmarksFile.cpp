/*
 * Reads and writes the bookmarks file: a tag with its version, a count and a directory of entries
 * (file name, stored position, colours), then each entry's stored set at its own offset.
 * ReadBookmarkFile reads only the directory. LoadBookmarkSet later seeks to an entry's position
 * and reads its set on demand. WriteBookmarkFile loads every set still on disk, writes the sets
 * after room kept for the directory, then goes back and fills in the directory. Each Serialize
 * routine serves both reading and writing through RStreamIO, with version checks choosing the
 * stored form.
 */
#include "config/RBookmarksFile.h"

#include "base/files/RFolders.h"

#include "base/RResult.h"
#include "base/files/RAtomicFile.h"
#include "base/files/RFileUtils.h"
#include "base/streams/RStream.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RConfigFile.h"
#include "config/records/RRecordIO.h"

RBookmarkSet::~RBookmarkSet() = default;

RBookmarkSet *RBookmarkSet::Create()
{
    // When Factory is set, its result is used instead of a plain RBookmarkStore.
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

// Gives the bytes per element for the array codes listed. Any other code gives 0, including 110 to
// 114 and 116 inside the array range, so such an array reads as zero bytes.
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

// A value with a code from 100 to 117 is an array, and its payload length follows its element
// count.
static bool IsBookmarkArrayCode(int32_t code)
{
    return code >= 100 && code <= 117;
}

// Versions of the bookmarks file at which the stored form changed.
namespace {
constexpr int kBookmarkTypesVersion = 2;     // sets hold their types
constexpr int kBookmarkTypeIndexVersion = 3; // constants name their type
constexpr int kBookmarkFlagsWordVersion = 4; // flags and code stored apart
constexpr int kBookmarkColorsVersion = 5;    // entries hold their colours
constexpr int kBookmarkWideFlagsVersion = 6; // 64-bit flags
} // namespace

// Flags and a 12-bit code share one int32 in the oldest forms; then a
// 32-bit and later a 64-bit flags word precede a 16-bit code.
static void SerializeBookmarkFlagsAndCode(RStreamIO &io, int64_t &flags, int16_t &code)
{
    if (io.Since(kBookmarkWideFlagsVersion)) {
        io.Value(flags);
        io.Value(code);
        return;
    }
    if (io.Since(kBookmarkFlagsWordVersion)) {
        // Only the low 32 bits of the flags are stored here. On reading, the word is sign-extended
        // into the 64-bit flags.
        int32_t word = int32_t(flags);
        io.Value(word);
        io.Value(code);
        if (io.IsReading())
            flags = int64_t(word);
        return;
    }
    // Example: flags 0x3000 and code 0x2A give the word 0x302A, which reads back as flags 0x3000
    // and code 0x2A. Flag bits below bit 12 and code bits above bit 11 do not survive.
    int32_t word = int32_t((uint32_t(flags) & ~0xFFFu) | (uint32_t(code) & 0xFFFu));
    io.Value(word);
    if (io.IsReading()) {
        flags = int64_t(word) & ~int64_t(0xFFF);
        code = int16_t(word & 0xFFF);
    }
}

static void SerializeBookmarkVariable(RBookmarkStore::Variable &v, RStreamIO &io, int depth)
{
    io.Value(v.name);
    // If the name cannot be read, the variable is ended before its other fields are touched.
    if (!io.Ok())
        return;
    io.Value(v.position);
    io.Value(v.size);
    io.Value(v.arrayCount);
    io.Value(v.duplicate);
    SerializeBookmarkFlagsAndCode(io, v.flags, v.typeIndex);
    io.Value(v.color);
    int32_t members = int32_t(v.members.size());
    // A false result from Count ends the variable and leaves its members as they are.
    if (!io.Count(members, 36))
        return;
    if (io.IsReading()) {
        // Nesting is bounded: a variable at R_RECORD_MAX_DEPTH that claims members marks the
        // stream damaged and fails. A variable at that depth with zero members is still accepted.
        if (members > 0 && depth >= R_RECORD_MAX_DEPTH) {
            StreamMarkDamaged(io.Stream());
            io.Fail();
            return;
        }
        // On reading, the resize creates the members that the loop then fills. On writing, the
        // loop walks the existing members.
        v.members.resize(size_t(members));
    }
    for (RBookmarkStore::Variable &m : v.members) {
        SerializeBookmarkVariable(m, io, depth + 1);
        if (!io.Ok())
            return;
    }
    // After reading, reaching end of file or a stream error fails the variable, even when each
    // value seemed to read.
    if (io.IsReading() && (std::feof(io.Stream()) || std::ferror(io.Stream())))
        io.Fail();
}

// An array value holds its elements' bytes, any other value 8 payload bytes.
static void SerializeBookmarkConstant(RBookmarkStore::Constant &c, RStreamIO &io)
{
    io.Value(c.name);
    if (!io.Ok())
        return;
    if (io.Since(kBookmarkTypeIndexVersion))
        io.Value(c.typeIndex);
    io.Value(c.valueType);
    io.Value(c.valueLength);
    if (!io.Ok())
        return;
    const bool array = IsBookmarkArrayCode(c.valueType);
    QByteArray data = c.data;
    if (io.IsWriting()) {
        // Writing pads or cuts a non-array value to exactly 8 bytes. This happens on a copy, so
        // the constant keeps its own data.
        if (!array)
            data.resize(8);
    } else {
        // Example: code 104 with length 3 expects 4 × 3 = 12 bytes. A length of 0 or less expects
        // none.
        int64_t bytes = 8;
        if (array)
            bytes = c.valueLength > 0
                        ? int64_t(RBookmarkStore::ArrayElementSize(c.valueType)) * c.valueLength
                        : 0;
        // If StreamCountFits rejects the byte count, the stream is marked damaged and the read
        // fails before the buffer is resized.
        if (!StreamCountFits(io.Stream(), bytes, 1)) {
            StreamMarkDamaged(io.Stream());
            io.Fail();
            return;
        }
        data.resize(int(bytes));
    }
    // One buffer serves both directions. Only a read copies it back into the constant.
    io.Bytes(data.data(), size_t(data.size()));
    if (io.IsReading())
        c.data = data;
}

// A type with its constants, each behind a marker 1; a marker 0 ends them.
static void SerializeBookmarkType(RBookmarkStore::Type &t, RStreamIO &io)
{
    io.Value(t.name);
    SerializeBookmarkFlagsAndCode(io, t.flags, t.baseCode);
    io.Value(t.arraySize);
    io.Value(t.readFunction);
    io.Value(t.writeFunction);
    io.Value(t.elementSize);
    // Reading replaces any constants the type already holds.
    if (io.IsReading())
        t.constants.clear();
    for (size_t i = 0; io.Ok(); ++i) {
        // On writing, i reaching constants.size() produces the closing 0. On reading, each marker
        // 1 appends an empty constant first, so index i always exists when the constant is filled.
        int16_t marker = io.IsWriting() && i < t.constants.size() ? 1 : 0;
        io.Value(marker);
        if (!io.Ok() || marker == 0)
            break;
        if (io.IsReading())
            t.constants.emplace_back();
        SerializeBookmarkConstant(t.constants[i], io);
    }
}

void RBookmarkStore::Serialize(RStreamIO &io)
{
    // Files older than kBookmarkTypesVersion hold only variables, so the types are left as they
    // are (ReadStore has already cleared them).
    if (io.Since(kBookmarkTypesVersion))
        io.Items(types, 26, [&io](Type &t) { SerializeBookmarkType(t, io); });
    // A failure in the types skips the variables.
    if (!io.Ok())
        return;
    io.Items(variables, 48, [&io](Variable &v) { SerializeBookmarkVariable(v, io, 0); });
}

int RBookmarkStore::ReadStore(FILE *stream, int version)
{
    RStreamIO io(stream, RStreamIO::Reading, version);
    // The store starts empty and is emptied again on failure, so a caller never keeps a half-read
    // set.
    types.clear();
    variables.clear();
    Serialize(io);
    if (io.Ok())
        return 0;
    types.clear();
    variables.clear();
    return R_FAIL;
}

int RBookmarkStore::WriteStore(FILE *stream, int version) const
{
    // Writing walks the set and changes nothing.
    RStreamIO io(stream, RStreamIO::Writing, version);
    const_cast<RBookmarkStore *>(this)->Serialize(io);
    // Returns 0 without checking the stream's state.
    return 0;
}

// ---- Entries

RBookmarkFile::~RBookmarkFile()
{
    // The entry owns its loaded set.
    delete set;
}

void RBookmarkFile::Serialize(RStreamIO &io)
{
    io.Value(fileName);
    // Setting -1 first means an entry whose position is not read keeps -1, the value for nothing
    // stored on disk.
    if (io.IsReading())
        storedPosition = -1;
    io.Value(storedPosition);
    // Files older than kBookmarkColorsVersion store no colours. A read then gives the same default
    // pair that CurrentBookmarkColors falls back to.
    if (io.Since(kBookmarkColorsVersion))
        io.Value(colors);
    else if (io.IsReading())
        colors = RColor(-1, int32_t(0xFFFFC4));
}

int RBookmarkFile::Read(FILE *stream, int version)
{
    RStreamIO io(stream, RStreamIO::Reading, version);
    Serialize(io);
    return io.Ok() ? 0 : R_FAIL;
}

int RBookmarkFile::Write(FILE *stream, int version) const
{
    RStreamIO io(stream, RStreamIO::Writing, version);
    const_cast<RBookmarkFile *>(this)->Serialize(io);
    return 0;
}

bool RBookmarkFile::SetColors(const RColor &pair)
{
    // An unchanged pair returns false and touches nothing.
    if (pair == colors)
        return false;
    // Only variables that still use the entry's current pair are recoloured. Variables coloured
    // otherwise keep their colours.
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

// Files are always written in this form. Reading accepts versions 1 up to this one.
static const int32_t kBookmarkVersion = kBookmarkWideFlagsVersion;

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
    // Each name is tried in order. A name with %1 is filled with numbers from OldVersionFirst down
    // to OldVersionLast in steps of 10, and the first file that exists is taken; with first 60 and
    // last 40, the names tried use 60, 50 and 40.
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
        // The older file is copied to the current name and opened there. If the copy or the open
        // fails, the next name is tried.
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
    // A missing or wrong tag is reported as corrupt. The caller gets false and its version is left
    // unchanged.
    if (!ReadTag("%1BK", f, &v)) {
        ShowError(CorruptBookmarkText(config.BookmarkFileName));
        std::fclose(f);
        return false;
    }
    // A version below 1 returns false with no message.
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
    // A count that cannot be read, or one of zero or below, leaves the list empty but still
    // returns true.
    int32_t count = 0;
    // An entry takes at least 12 bytes (16 from version 5 on).
    if (ReadInt32(count, f) == 1 && count > 0) {
        // A count above MaxEntries, or one that StreamCountFits rejects for the per-entry size
        // passed, is treated as corruption before any entry is allocated.
        if (count > MaxEntries ||
            !StreamCountFits(f, count, v >= kBookmarkColorsVersion ? 20 : 12)) {
            ShowError(CorruptBookmarkText(config.BookmarkFileName));
            std::fclose(f);
            return false;
        }
        // Only the directory part is read here. Each set stays on disk at its storedPosition until
        // LoadBookmarkSet reads it.
        config.BookmarkFiles.SetCount(count);
        for (int32_t i = 0; i < count; ++i) {
            RBookmarkFile *entry = new RBookmarkFile;
            config.BookmarkFiles.Items[i] = entry;
            entry->Read(f, v);
        }
    }
    std::fclose(f);
    // version is set only on success.
    version = v;
    return true;
}

RColor CurrentBookmarkColors()
{
    return ThemeBookmarkColors ? ThemeBookmarkColors() : RColor(-1, int32_t(0xFFFFC4));
}

RBookmarkSet *LoadBookmarkSet(RConfig &config, RBookmarkFile *entry)
{
    // A set already in memory is returned without reading the file again.
    if (entry->set)
        return entry->set;
    // A position of -1 with no set in memory means nothing is stored for the entry.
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
    // Each load reopens the file and checks its tag and version again. A bad version, a negative
    // position or a failed seek returns null with no message.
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
        // Clearing the position keeps later calls from retrying the damaged set. A later write
        // then stores the entry without a set.
        entry->storedPosition = -1;
        return nullptr;
    }
    entry->set = set;
    // The set now lives in memory and is written anew from there, so its old position is no longer
    // used.
    entry->storedPosition = -1;
    // A freshly loaded set takes the theme's colours, which also recolours variables that used the
    // entry's stored pair.
    if (ThemeBookmarkColors)
        entry->SetColors(ThemeBookmarkColors());
    std::fclose(f);
    return set;
}

bool WriteBookmarkFile(RConfig &config)
{
    // Nothing is written into an unwritable config directory: false, with no message.
    if (IsInUnwritableConfigDir(config.BookmarkFileName))
        return false;
    RList &list = config.BookmarkFiles;
    // Every set still on disk is loaded first, because the sets are written again from memory at
    // new positions.
    for (int i = 0; i < list.Count; ++i) {
        RBookmarkFile *entry = list.At<RBookmarkFile>(i);
        if (!entry->set && entry->storedPosition != -1)
            LoadBookmarkSet(config, entry);
    }
    RAtomicFile file(config.BookmarkFileName);
    FILE *f = file.Open() ? file.Stream() : nullptr;
    if (!f) {
        ShowError(QStringLiteral("Could not open file '") + config.BookmarkFileName +
                  QStringLiteral("' for writing."));
        return false;
    }
    WriteTag("%1BK", f, kBookmarkVersion);
    const int64_t p = TellFile(f);
    std::vector<int64_t> positions(size_t(list.Count), -1);
    if (list.Count > 0) {
        // The sets start after the count and the directory. With p at 8 and two entries of GetSize
        // 30, offset is 8 + 16 + 30 + 30 = 84.
        int64_t offset = p + 16;
        for (int i = 0; i < list.Count; ++i)
            offset += list.At<RBookmarkFile>(i)->GetSize();
        SeekFile(f, offset, SEEK_SET);
        // Only entries that hold a set get a position. The others are written with -1.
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
    // Back at p, the count and the directory are written into the space kept for them.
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
    // If the commit fails, the entries keep the positions they had before this call.
    if (!file.Commit()) {
        ShowError(QStringLiteral("Error writing to the file '") + config.BookmarkFileName +
                  QStringLiteral("'."));
        return false;
    }
    // Only after a successful commit do the entries take the new positions.
    for (int i = 0; i < list.Count; ++i)
        list.At<RBookmarkFile>(i)->storedPosition = positions[size_t(i)];
    return true;
}

// Deletes each entry, and with it any loaded set, then empties the list.
void ClearBookmarkFiles(RConfig &config)
{
    for (int i = 0; i < config.BookmarkFiles.Count; ++i)
        delete config.BookmarkFiles.At<RBookmarkFile>(i);
    config.BookmarkFiles.Clear();
}

} // namespace RBookmarksFile

// These members only forward to the namespace functions, passing this configuration.
bool RConfig::ReadBookmarkFile(int32_t &version)
{
    return RBookmarksFile::ReadBookmarkFile(*this, version);
}

bool RConfig::WriteBookmarkFile()
{
    return RBookmarksFile::WriteBookmarkFile(*this);
}
