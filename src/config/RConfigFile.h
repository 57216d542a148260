#pragma once
// Reading and writing the settings record as the configuration file, with
// the start-up lock, the takeover of older files, the upgrade steps and the
// replacement through a temporary file.
//
// Every list is read and written through the record IO table below; the
// record types of this library register themselves, and a caller may put
// other functions in place (tests do). A list with records but no IO cannot
// be stored, and a file that holds records of such a list cannot be read.
#include "base/streams/RColor.h"
#include "config/RConfigVersions.h"

#include <QString>
#include <cstdint>
#include <cstdio>

class RConfig;

enum RConfigList {
    R_CFG_FILE_INTERFACES,
    R_CFG_TEMPLATES,
    R_CFG_PERMISSIONS,
    R_CFG_SCRIPTS,
    R_CFG_EXTERNAL_TOOLS,
    R_CFG_CONVERTERS,
    R_CFG_HIGHLIGHTS,
    R_CFG_SYNTAXES,
    R_CFG_SHORTCUTS,
    R_CFG_TOOLBARS,
    R_CFG_CUSTOM_MENUS,
    R_CFG_NEW_FILE_TYPES,
    R_CFG_CHAR_SETS,
    R_CFG_FILE_STATES, // the one RFileSettingsList record
    R_CFG_LIST_COUNT
};

// How the records of one list are made, read, written and freed.
struct RConfigListIO
{
    void *(*Create)() = nullptr;
    // Returns 0, or -1 when the stream is damaged.
    int (*Read)(void *record, FILE *stream, int version) = nullptr;
    void (*Write)(const void *record, FILE *stream, int version) = nullptr;
    void (*Free)(void *record) = nullptr;
    // The fewest bytes one stored record takes (bounds the count check).
    int MinBytes = 4;
};

namespace RConfigFile {
constexpr int32_t Version = RConfigVersion::kConfigVersion;
constexpr int32_t OldestVersion = RConfigVersion::kOldestConfigVersion;

void SetListIO(RConfigList list, const RConfigListIO &io);
const RConfigListIO &GetListIO(RConfigList list);

// ---- The operations of the settings record
bool ReadStartup(RConfig &config);
bool IsStartupLocked(const RConfig &config);
bool Read(RConfig &config, bool &cancel);
bool Write(RConfig &config);
FILE *FindOlderConfigFile(RConfig &config, QString *openedName = nullptr);
void CreateLockFile(const RConfig &config);
void DeleteLockFile(const RConfig &config);
void RemoveStaleTempFiles(const RConfig &config);
// Fills the lists with their defaults (RConfig::SetDefaultLists).
void SetDefaultLists(RConfig &config);
// ---- Stream level, for export, import and tests
// Writes the whole file, from "%CFG" to "%CFE".
void WriteStream(RConfig &config, FILE *stream);
// Writes the layout that files of an older version v held (every row and
// list of a later version left out), for downgrade exports and checks.
void WriteStreamForVersion(RConfig &config, FILE *stream, int version);
// Results of ReadStream.
enum { R_CFG_READ_OK = 0, R_CFG_READ_CORRUPT = -1, R_CFG_READ_NO_LISTS = -2 };
// Reads a whole file whose header (tag and version v) was read, into a
// scratch record, and applies it to config only when the trailer was found.
int ReadStream(RConfig &config, FILE *stream, int version);
// Reads the rest of such a file into a throwaway record and says whether it
// is whole (a ReadStream result); nothing is applied anywhere.
int CheckStream(FILE *stream, int version);

// ---- Copies kept before a file is replaced
// Copies a file to "<file><suffix>" (a free variant of that name) before it
// is replaced; the copy's name, or empty when the copy failed.
QString CopyAside(const QString &file, const QString &suffix);
inline QString VersionSuffix(int version)
{
    return QStringLiteral(".v") + QString::number(version);
}

// ---- Steps that belong to other subsystems, installed by them
// The reader's theme step for files up to 15024 (rebuild as a built-in
// theme and set the palette).
inline void (*OldThemeUpgradeHook)(RConfig &) = nullptr;
// The inspector template check of files up to 12008 (needs the program's
// data folder and the repository); false skips it.
inline bool CheckInspectorTemplate = true;
// The recovery folder check of files from 17009 to 17012 (normalises the
// stored folder); installed by the recovery code.
inline void (*NormaliseRecoveryDirHook)(QString &folder) = nullptr;
} // namespace RConfigFile
