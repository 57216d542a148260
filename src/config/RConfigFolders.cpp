/*
 * Resolves the folders, temporary and backup names, date and time formats, whitespace symbols,
 * application font and news text that RConfig hands out. Folder and format setters store an empty
 * string when the value equals its standard one, and the getters turn an empty value back into
 * that standard, optionally expanding variables and creating the folder. Dialog start folders
 * combine a per-type mode from DirectoryModes with the remembered folder of each dialog type and
 * the shared LastDirectory. Temporary names come from preparing a folder, checking its free space
 * and then exclusively creating an "Orvo<n>.tmp" file in it.
 */
#include "config/RConfigFolders.h"

#include "config/RConfig.h"

#include "base/RAppServices.h"
#include "base/files/RFileUtils.h"
#include "base/files/RParkingFiles.h"
#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace RConfigFoldersImpl {

const int kTempNameCount = 10000; // "Orvo0.tmp" .. "Orvo9999.tmp"
// Random names tried before the sequential sweep over all kTempNameCount names, so the loop makes
// at most 64 + 10000 = 10064 attempts.
const int kTempRandomTries = 64;

// Works on a copy, so the caller's path keeps its form; the result always ends with a separator.
QString Trailing(QString path)
{
    SetTrailingSeparator(path, true);
    return path;
}

// An empty path is rejected before the file system is asked, so an empty setting never counts as
// an existing folder.
bool IsDir(const QString &path)
{
    return !path.isEmpty() && DirectoryExists(path);
}

// The status of ExpandPathVariables is ignored here, unlike in ExpandFolderSetting, which fails on
// it.
QString Expanded(const QString &path)
{
    QString out;
    ExpandPathVariables(path, out);
    return out;
}

// The stored empty format stands for these values, and the format setters compare against them.
const QString kDefaultDateFormat = QStringLiteral("MM/dd/yyyy");
const QString kDefaultTimeFormat = QStringLiteral("hh:mm:ss");

} // namespace RConfigFoldersImpl

// ---- Folder settings

int RConfig::ExpandFolderSetting(const QString &setting, const QString &fallback, bool expand,
                                 QString &out)
{
    // An empty setting means the standard folder passed in as fallback, so an unset
    // TemplateDirectory yields GetTemplatesDir().
    QString dir = setting.isEmpty() ? fallback : setting;
    // A failed expansion clears out and returns R_FAIL, so no half-expanded path reaches the
    // caller.
    if (expand && ExpandPathVariables(dir, dir) != 0) {
        out.clear();
        return R_FAIL;
    }
    dir = RConfigFoldersImpl::Trailing(dir);
    // The folder is only created for an expanded path, since an unexpanded one may still hold
    // variables.
    if (expand && !dir.isEmpty() && !RConfigFoldersImpl::IsDir(dir))
        MakePath(dir); // a failure shows up when the folder is used
    out = dir;
    return 0;
}

QString RConfig::FolderSetting(const QString &setting, const QString &fallback, bool expand)
{
    QString out;
    // The status is dropped; on failure out was cleared, so callers see an empty string.
    ExpandFolderSetting(setting, fallback, expand, out);
    return out;
}

QString RConfig::GetTemplateDirectory(bool expand)
{
    return FolderSetting(TemplateDirectory, GetTemplatesDir(), expand);
}

QString RConfig::GetScriptDirectory(bool expand)
{
    return FolderSetting(ScriptDirectory, GetScriptsDir(), expand);
}

QString RConfig::GetTemplateRepositoryDirectory(bool expand)
{
    return FolderSetting(TemplateRepositoryDirectory, GetTemplateRepositoryDir(), expand);
}

QString RConfig::GetScriptRepositoryDirectory(bool expand)
{
    return FolderSetting(ScriptRepositoryDirectory, GetScriptRepositoryDir(), expand);
}

QString RConfig::GetSyntaxDirectory(bool expand)
{
    return FolderSetting(SyntaxDirectory, GetSyntaxDir(), expand);
}

QString RConfig::GetSyntaxLibraryDirectory(bool expand)
{
    return FolderSetting(SyntaxLibraryDirectory, GetTreeSitterDir(), expand);
}

void RConfig::SetTemplateDirectory(const QString &dir)
{
    // A folder equal to the standard one is stored as empty, so the getter returns whatever the
    // standard folder is when it is asked; each setter below follows this rule.
    TemplateDirectory = dir == GetTemplatesDir() ? QString() : dir;
}

void RConfig::SetScriptDirectory(const QString &dir)
{
    ScriptDirectory = dir == GetScriptsDir() ? QString() : dir;
}

void RConfig::SetTemplateRepositoryDirectory(const QString &dir)
{
    TemplateRepositoryDirectory = dir == GetTemplateRepositoryDir() ? QString() : dir;
}

void RConfig::SetScriptRepositoryDirectory(const QString &dir)
{
    ScriptRepositoryDirectory = dir == GetScriptRepositoryDir() ? QString() : dir;
}

void RConfig::SetSyntaxDirectory(const QString &dir)
{
    SyntaxDirectory = dir == GetSyntaxDir() ? QString() : dir;
}

void RConfig::SetSyntaxLibraryDirectory(const QString &dir)
{
    SyntaxLibraryDirectory = dir == GetTreeSitterDir() ? QString() : dir;
}

QString RConfig::GetTempDirectory(bool expand) const
{
    // The temp, swap and recovery folders have no fallback: an empty setting stays empty, and
    // expansion adds no separator and creates no folder.
    return expand ? RConfigFoldersImpl::Expanded(TempDirectory) : TempDirectory;
}

QString RConfig::GetSwapDirectory(bool expand) const
{
    return expand ? RConfigFoldersImpl::Expanded(SwapDirectory) : SwapDirectory;
}

QString RConfig::GetRecoveryDirectory(bool expand) const
{
    return expand ? RConfigFoldersImpl::Expanded(RecoveryDirectory) : RecoveryDirectory;
}

void RConfig::SetRecoveryDirectory(const QString &dir)
{
    // Stored as given, with no comparison against a standard folder.
    RecoveryDirectory = dir;
}

QString RConfig::GetTemplateDialogDirectory()
{
    // The folder last used in the dialog wins; otherwise the expanded setting, which is created
    // when missing.
    return LastTemplateDirectory.isEmpty() ? GetTemplateDirectory(true) : LastTemplateDirectory;
}

QString RConfig::GetScriptDialogDirectory()
{
    return LastScriptDirectory.isEmpty() ? GetScriptDirectory(true) : LastScriptDirectory;
}

QString RConfig::GetSyntaxDialogDirectory()
{
    return LastSyntaxDirectory.isEmpty() ? GetSyntaxDirectory(true) : LastSyntaxDirectory;
}

QString RConfig::GetProjectDirectory()
{
    if (!LastProjectDirectory.isEmpty())
        return LastProjectDirectory;
    // In portable mode the standard folder still holds its variable.
    QString dir = RConfigFoldersImpl::Trailing(RConfigFoldersImpl::Expanded(GetProjectsDir()));
    if (!dir.isEmpty() && !RConfigFoldersImpl::IsDir(dir))
        MakePath(dir);
    return dir;
}

QString RConfig::GetProjectFilesDirectory()
{
    return LastProjectFilesDirectory.isEmpty() ? GetDocumentsDir(true, true)
                                               : LastProjectFilesDirectory;
}

// ---- File-dialog start folders

QString &RConfig::RememberedFolderOf(int type)
{
    // Open and save dialogs of templates share one remembered folder, as do those of scripts; any
    // other type falls back to LastProjectDirectory. The reference lets RememberDirectory write
    // through it.
    switch (type) {
    case R_DIALOG_OPEN_FILE:
        return LastOpenDirectory;
    case R_DIALOG_SAVE_FILE:
        return LastSaveDirectory;
    case R_DIALOG_IMPORT_FILE:
        return LastImportDirectory;
    case R_DIALOG_EXPORT_FILE:
        return LastExportDirectory;
    case R_DIALOG_OPEN_TEMPLATE:
    case R_DIALOG_SAVE_TEMPLATE:
        return LastTemplateDirectory;
    case R_DIALOG_OPEN_SCRIPT:
    case R_DIALOG_SAVE_SCRIPT:
        return LastScriptDirectory;
    default:
        return LastProjectDirectory;
    }
}

QString RConfig::GetInitialDirectory(int type, const QString &currentFileFolder)
{
    // Modes 2 and 3 prefer the current file's folder when it exists, modes 1 and 3 then try the
    // remembered folder, and whatever is still empty takes LastDirectory. Mode 3 with a missing
    // current folder and no remembered one ends at LastDirectory; mode 0 always does.
    const int mode = GetDirectoryMode(type);
    QString result;
    if ((mode == 2 || mode == 3) && RConfigFoldersImpl::IsDir(currentFileFolder))
        result = currentFileFolder;
    if ((mode == 1 || mode == 3) && result.isEmpty()) {
        if (type >= R_DIALOG_OPEN_FILE && type <= R_DIALOG_EXPORT_FILE)
            result = RememberedFolderOf(type);
        else if (type == R_DIALOG_OPEN_TEMPLATE || type == R_DIALOG_SAVE_TEMPLATE)
            result = GetTemplateDialogDirectory();
        else if (type == R_DIALOG_OPEN_SCRIPT || type == R_DIALOG_SAVE_SCRIPT)
            result = GetScriptDialogDirectory();
        else
            result = GetProjectDirectory();
    }
    if (result.isEmpty())
        result = LastDirectory;
    return RConfigFoldersImpl::Trailing(result);
}

void RConfig::RememberDirectory(int type, const QString &folder)
{
    // A folder that does not exist is never remembered.
    if (!RConfigFoldersImpl::IsDir(folder))
        return;
    const QString dir = RConfigFoldersImpl::Trailing(folder);
    RememberedFolderOf(type) = dir;
    const int mode = GetDirectoryMode(type);
    // Modes 0 and 2 also update LastDirectory, which those modes read back in GetInitialDirectory.
    if (mode == 0 || mode == 2)
        LastDirectory = dir;
}

int RConfig::GetDirectoryMode(int type) const
{
    // type indexes DirectoryModes without a bounds check, so it must be a valid dialog type.
    return DirectoryModes[type];
}

void RConfig::SetDirectoryMode(int type, int mode)
{
    DirectoryModes[type] = mode;
}

// ---- Temporary and backup names

Rint64 RConfig::FreeSpaceOf(const QString &folder)
{
    // -1 means unknown, and callers skip their free-space limit on -1, so unknown space never
    // blocks a name.
    return folder.isEmpty() ? -1 : GetFreeDiskSpace(folder);
}
QString RConfig::PrepareTempFolder(const QString &folder) const
{
    if (folder.isEmpty())
        return QString();
    const QString dir = RConfigFoldersImpl::Trailing(folder);
    // The standard temp folder must be made private through EnsurePrivateFolder; any other folder
    // is just created. Either way the result is empty unless the folder exists afterwards.
    if (dir ==
        RConfigFoldersImpl::Trailing(RConfigFoldersImpl::Expanded(GetTempDir(true, false)))) {
        if (!EnsurePrivateFolder(dir))
            return QString();
    } else if (!RConfigFoldersImpl::IsDir(dir)) {
        ForceDirectories(dir);
    }
    return RConfigFoldersImpl::IsDir(dir) ? dir : QString();
}

// Creates "Orvo<n>.tmp" in the folder exclusively (never through a link) with
// mode 0600 and returns its path; empty when every name is taken or the
// folder refuses new files.
QString RConfig::CreateTempFileIn(const QString &folder)
{
    QRandomGenerator *random = QRandomGenerator::global();
    // Starting point of the sequential sweep: with start 7000, attempt 64 tries 7000, attempt 3063
    // tries 9999 and attempt 3064 wraps to 0.
    const int start = int(random->bounded(RConfigFoldersImpl::kTempNameCount));
    for (int attempt = 0;
         attempt < RConfigFoldersImpl::kTempRandomTries + RConfigFoldersImpl::kTempNameCount;
         ++attempt) {
        // Random names first; then every name once, so the search ends.
        const int n = attempt < RConfigFoldersImpl::kTempRandomTries
                          ? int(random->bounded(RConfigFoldersImpl::kTempNameCount))
                          : (start + attempt - RConfigFoldersImpl::kTempRandomTries) %
                                RConfigFoldersImpl::kTempNameCount;
        const QString name =
            folder + QStringLiteral("Orvo") + QString::number(n) + QStringLiteral(".tmp");
        // O_EXCL fails when the name exists and O_NOFOLLOW refuses a link as the last component;
        // the empty file stays on disk, closed, and the caller gets its name.
        int fd = open(QFile::encodeName(name).constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return name;
        }
        // Any error other than an existing name ends the search at once with an empty result.
        if (errno != EEXIST)
            return QString();
    }
    return QString();
}

QString RConfig::MakeTempFileName(Rint64 minimumFree)
{
    // An empty setting means the standard folder.
    const QString setting = TempDirectory.isEmpty() ? GetTempDir(true, false) : TempDirectory;
    QString folder;
    // An expansion failure gives no name rather than a path with unexpanded variables.
    if (ExpandPathVariables(setting, folder) != 0)
        return QString();
    folder = PrepareTempFolder(folder);
    if (folder.isEmpty())
        return QString();
    // A minimumFree of zero or less skips the space check.
    if (minimumFree > 0) {
        const Rint64 free = FreeSpaceOf(folder);
        if (free != -1 && free < minimumFree)
            return QString();
    }
    return CreateTempFileIn(folder);
}

QString RConfig::MakeParkingFileNameNear(const QString &target, Rint64 minimumFree)
{
    const QString folder = TempFolderNear(target, minimumFree);
    return folder.isEmpty() ? QString() : RParkingFiles::MakeName(folder);
}

QString RConfig::TempFolderNear(const QString &target, Rint64 minimumFree) const
{
    if (target.isEmpty())
        return QString();
    // The target's folder is everything up to and including its last '/': "/a/b/doc.txt" gives
    // "/a/b/", and a bare name gives empty.
    const int slash = target.lastIndexOf(QLatin1Char('/'));
    QString folder = slash < 0 ? QString() : target.left(slash + 1);
    if (folder.isEmpty())
        return QString();
    if (minimumFree > 0) {
        const Rint64 free = FreeSpaceOf(folder);
        // When the target's folder is short of space, the temp folder setting is used instead, and
        // it too must have enough space or report unknown space.
        if (free != -1 && free < minimumFree) {
            const QString setting =
                TempDirectory.isEmpty() ? GetTempDir(true, false) : TempDirectory;
            if (ExpandPathVariables(setting, folder) != 0)
                return QString();
            folder = PrepareTempFolder(folder);
            if (folder.isEmpty())
                return QString();
            const Rint64 tempFree = FreeSpaceOf(folder);
            if (tempFree != -1 && tempFree < minimumFree)
                return QString();
        }
    }
    return folder;
}

QString RConfig::MakeBackupFileName(const QString &filePath, Rint64 sizeOnDisk) const
{
    // No backup when backups are off, for an empty path or for an empty file.
    if (!Backup || filePath.isEmpty() || sizeOnDisk <= 0)
        return QString();
    // BackupSizeLimit counts MiB and 0 means no limit; with 10, files of 10485760 bytes or more
    // get no backup.
    if (BackupSizeLimit != 0 && sizeOnDisk >= Rint64(BackupSizeLimit) * (Rint64(1) << 20))
        return QString();
    const QFileInfo file(filePath);
    if (!file.exists() || file.isDir())
        return QString();

    // An empty BackupDirectory puts the backup beside the file.
    QString folder = BackupDirectory.isEmpty() ? file.path() : BackupDirectory;
    folder = RConfigFoldersImpl::Trailing(folder);
    // Mode 0 keeps the full file name with no extension added, mode 1 appends BackupExtension to
    // the full name, and higher modes append it to ExtractFileBaseName's result.
    QString name = BackupExtensionMode <= 1 ? file.fileName() : ExtractFileBaseName(filePath);
    if (BackupExtensionMode != 0) {
        // A dot is added only when missing, so "bak" and ".bak" both give "doc.txt.bak" in mode 1.
        if (!BackupExtension.startsWith(QLatin1Char('.')))
            name += QLatin1Char('.');
        name += BackupExtension;
    }
    const QString backup = folder + name;

    // A backup must never be the document itself (mode 0 without a folder).
    const QString docPath = file.canonicalFilePath();
    const QFileInfo backupFolder(folder);
    // An existing backup folder is canonicalised, so a folder reached through a link still matches
    // the canonical document path; otherwise the cleaned absolute path is used.
    const QString backupPath = backupFolder.exists()
                                   ? backupFolder.canonicalFilePath() + QLatin1Char('/') + name
                                   : QDir::cleanPath(QFileInfo(backup).absoluteFilePath());
    // Both the canonical and the plain absolute paths are compared, and a match on either gives no
    // backup name.
    if (backupPath == docPath ||
        QDir::cleanPath(QFileInfo(backup).absoluteFilePath()) == file.absoluteFilePath())
        return QString();
    return backup;
}

// ---- Formats

QString RConfig::GetDateFormat() const
{
    // An empty stored format reads as the default.
    return DateFormat.isEmpty() ? RConfigFoldersImpl::kDefaultDateFormat : DateFormat;
}

void RConfig::SetDateFormat(const QString &format)
{
    DateFormat = format == RConfigFoldersImpl::kDefaultDateFormat ? QString() : format;
}

QString RConfig::GetTimeFormat() const
{
    return TimeFormat.isEmpty() ? RConfigFoldersImpl::kDefaultTimeFormat : TimeFormat;
}

void RConfig::SetTimeFormat(const QString &format)
{
    TimeFormat = format == RConfigFoldersImpl::kDefaultTimeFormat ? QString() : format;
}

QString RConfig::GetDateInputMask() const
{
    // Only these two formats have a mask; in Qt masks '9' requires a digit and 'A' a letter. Any
    // other format gives an empty mask, which also empties GetDateTimeInputMask.
    const QString format = GetDateFormat();
    if (format == QLatin1String("MM/dd/yyyy"))
        return QStringLiteral("99/99/9999");
    if (format == QLatin1String("yyyy-MM-dd"))
        return QStringLiteral("9999-99-99");
    return QString();
}

QString RConfig::GetTimeInputMask() const
{
    // Same rule as the date mask: only "hh:mm:ss" and "hh:mm:ss ap" get masks.
    const QString format = GetTimeFormat();
    if (format == QLatin1String("hh:mm:ss"))
        return QStringLiteral("99:99:99");
    if (format == QLatin1String("hh:mm:ss ap"))
        return QStringLiteral("99:99:99 AA");
    return QString();
}

QString RConfig::GetDateTimeInputMask() const
{
    const QString date = GetDateInputMask();
    const QString time = GetTimeInputMask();
    if (date.isEmpty() || time.isEmpty())
        return QString();
    return date + QLatin1Char(' ') + time;
}

// ---- Whitespace symbols

void RConfig::GetDefaultWhitespaceSymbols(int32_t symbols[10])
{
    // Ten code points, one per whitespace symbol slot, indexed like WhitespaceSymbols.
    static const int32_t kDefaults[10] = {0x002E, 0x2192, 0x2936, 0x00B6, 0x2199,
                                          0x21D9, 0x2926, 0x2926, 0x2926, 0x2798};
    for (int i = 0; i < 10; ++i)
        symbols[i] = kDefaults[i];
}

void RConfig::GetWhitespaceSymbols(int32_t symbols[10], bool withDefaults) const
{
    int32_t defaults[10];
    GetDefaultWhitespaceSymbols(defaults);
    // With withDefaults, a stored 0 reads as the default of its slot; without it, stored values
    // come back as they are, zeros included.
    for (int i = 0; i < 10; ++i)
        symbols[i] =
            (withDefaults && WhitespaceSymbols[i] == 0) ? defaults[i] : WhitespaceSymbols[i];
}

void RConfig::SetWhitespaceSymbols(int32_t symbols[10])
{
    int32_t defaults[10];
    GetDefaultWhitespaceSymbols(defaults);
    for (int i = 0; i < 10; ++i) {
        WhitespaceSymbols[i] = symbols[i];
        if (symbols[i] == defaults[i])
            symbols[i] = 0;
    }
}

// ---- Fonts and news

void RConfig::SetApplicationFont(const QFont &font)
{
    FontApplication = font;
    // The flag is 1 only when the font equals the remembered font that
    // GetStoredApplicationFont(false) returns.
    FontApplicationIsDefault = font == GetStoredApplicationFont(false) ? 1 : 0;
}

// The "revision" attribute of the first tag, 0 when missing or not a number.
static int NewsRevisionOf(const QString &text)
{
    return GetXmlValue(text, "revision").toInt();
}

QString RConfig::GetNewsText()
{
    // The news file is read from the program folder each call.
    const QString path = GetProgramDir(true) + QStringLiteral("orvoeditor.news");
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "r");
    // Without the file the cached NewsText is returned unchanged.
    if (!f)
        return NewsText;
    char buffer[1023];
    // fgets reads at most 1022 characters per piece, so a long line arrives in several pieces; the
    // first piece is decoded only to read its revision.
    if (std::fgets(buffer, sizeof buffer, f)) {
        const QString first = QString::fromUtf8(buffer);
        // The file replaces the cached text only when its revision is higher: cached 3 and file 4
        // rereads, while an equal or lower revision keeps the cache and skips the rest.
        if (NewsRevisionOf(NewsText) < NewsRevisionOf(first)) {
            // Decode once at the end so no character is split between pieces.
            QByteArray text(buffer);
            while (std::fgets(buffer, sizeof buffer, f))
                text += buffer;
            NewsText = QString::fromUtf8(text);
        }
    }
    std::fclose(f);
    return NewsText;
}

QFont GetStoredApplicationFont(bool second)
{
    return RAppServices::RememberedFont(second);
}
