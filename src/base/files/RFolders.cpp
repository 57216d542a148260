/*
 * Works out the program's standard folders as paths that use only "/", and expands "($NAME)" path
 * variables in folder settings. Most getters start from the program folder, a Qt standard location
 * or the user's cache folder, and fall back to the program folder when the wanted folder cannot be
 * made. Folder variables come from an installed RPathVariableSource or, without one, from the
 * default folders. A thread-local bit set stops a folder that refers to itself from recursing.
 * GetConfigDir stores in file-level state why the configuration folder is unwritable, and
 * GetConfigDirProblem and IsInUnwritableConfigDir report the state left by the latest non-portable
 * call.
 */
#include "base/files/RFolders.h"

#include "base/RAppServices.h"
#include "base/files/RFileUtils.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace RFoldersImpl {

const char *const kMaker = "Quorvane";
const char *const kProduct = "Orvo Editor";
const char *const kTempName = "OrvoEditor";

// An empty path stays empty. Rootedness is taken before stripping, so an absolute path still gets
// its "/" back when trailing is wanted, even if stripping left nothing.
QString WithTrailing(QString path, bool trailing)
{
    const bool root = !path.isEmpty() && path.startsWith(QLatin1Char('/'));
    SetTrailingSeparator(path, false);
    if (trailing && (root || !path.isEmpty()))
        path += QLatin1Char('/'); // the root folder stays "/"
    return path;
}

QString StripTrailing(QString p)
{
    SetTrailingSeparator(p, false);
    return p;
}

bool DirExists(const QString &path)
{
    return !path.isEmpty() && DirectoryExists(path);
}

// Empty until SetStartDir stores a path. While it is empty, GetStartDir asks the system for the
// working folder on every call.
QString &StartDir()
{
    static QString dir;
    return dir;
}

// The installed pointer is only stored and called here; nothing in this file deletes it.
RPathVariableSource *&Source()
{
    static RPathVariableSource *source = nullptr;
    return source;
}

// Folder variables being expanded on this thread, to stop self-reference.
thread_local unsigned gExpandingFolders = 0;

} // namespace RFoldersImpl

QString GetProgramDir(bool trailing)
{
    return ExtractFilePath(NormalizeSeparators(GetApplicationFilePath(), false), trailing);
}

QString GetBaseDir()
{
    return ExtractFilePath(GetProgramDir(false), true);
}

// The "/" is appended before the existence check. Both a missing documents location and a folder
// that cannot be made fall back to the program folder.
QString GetDocumentsDir(bool trailing, bool withMaker)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        return GetProgramDir(trailing);
    if (withMaker)
        dir += QLatin1Char('/') + QLatin1String(RFoldersImpl::kMaker);
    if (trailing)
        dir += QLatin1Char('/');
    if (RFoldersImpl::DirExists(dir) || MakePath(dir))
        return dir;
    return GetProgramDir(trailing);
}

QString GetProgramDataDir(bool trailing)
{
    return GetProgramDir(true) + QStringLiteral("Data") + (trailing ? "/" : "");
}

QString GetStartDir(bool trailing)
{
    QString dir = RFoldersImpl::StartDir();
    if (dir.isEmpty()) {
        char buffer[512];
        // If getcwd fails, or the path needs more than 511 bytes, dir stays empty and the result
        // is empty whatever trailing says.
        if (getcwd(buffer, sizeof buffer))
            dir = QString::fromUtf8(buffer);
    }
    return RFoldersImpl::WithTrailing(dir, trailing);
}

void SetStartDir(const QString &path)
{
    RFoldersImpl::StartDir() = path;
}

QString GetUserCacheDir(bool trailing)
{
    QString dir = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"));
    // XDG_CACHE_HOME counts only when it is absolute, then HOME likewise, then the passwd entry of
    // the effective user. If all three fail, home is empty and the result is "/.cache".
    if (!dir.startsWith(QLatin1Char('/'))) {
        QString home = QString::fromLocal8Bit(qgetenv("HOME"));
        if (!home.startsWith(QLatin1Char('/'))) {
            // No usable HOME: ask the user database.
            struct passwd pw, *found = nullptr;
            std::vector<char> buf(16384);
            if (getpwuid_r(geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found &&
                found->pw_dir)
                home = QFile::decodeName(found->pw_dir);
        }
        dir = RFoldersImpl::StripTrailing(home) + QStringLiteral("/.cache");
    }
    return RFoldersImpl::WithTrailing(dir, trailing);
}

// In portable mode the result still holds "($BASEDIR)", so callers must pass it through
// ExpandPathVariables before touching the disk.
QString GetTempDir(bool trailing, bool plain)
{
    if (IsPortable())
        return RFoldersImpl::WithTrailing(QStringLiteral("($BASEDIR)/AppData/Temp"), trailing);
    if (plain)
        return GetUserCacheDir(trailing);
    return GetUserCacheDir(true) + QLatin1String(RFoldersImpl::kTempName) + (trailing ? "/" : "");
}

bool EnsurePrivateFolder(const QString &folder)
{
    const QString path = RFoldersImpl::StripTrailing(folder);
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // lstat is used so that a link at the path is not followed. A link skips creation here and is
    // then refused by the O_NOFOLLOW open below. EEXIST is tolerated in case another process made
    // the folder in between.
    if (lstat(native.constData(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        int slash = path.lastIndexOf(QLatin1Char('/'));
        if (slash > 0)
            QDir().mkpath(path.left(slash));
        if (mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // Check the folder through a descriptor so it cannot be swapped under us.
    int fd = open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid();
    // Any group or other bit triggers a tightening. For example, mode 0755 & 077 is 055, which is
    // nonzero, so the folder becomes 0700.
    if (ok && (st.st_mode & 077))
        ok = fchmod(fd, 0700) == 0;
    close(fd);
    return ok;
}

// Only builds a path; nothing is created. A location that already contains the maker name anywhere
// is kept as it is; any other location gets the maker and product subfolders appended.
QString EnsureMakerFolder(const QString &location, bool trailing)
{
    if (location.isEmpty())
        return GetProgramDir(trailing);
    QString dir = location;
    if (!dir.contains(QLatin1String(RFoldersImpl::kMaker))) {
        if (!dir.endsWith(QLatin1Char('/')))
            dir += QLatin1Char('/');
        dir += QLatin1String(RFoldersImpl::kMaker) + QLatin1Char('/') +
               QLatin1String(RFoldersImpl::kProduct);
    }
    return RFoldersImpl::WithTrailing(dir, trailing);
}

namespace {
QString sConfigDirProblem;
QString sUnwritableConfigDir;

// The system's reason why a folder cannot be made or written; empty when
// it can. The nearest existing folder above a missing one says why.
QString FolderWriteProblem(const QString &dir)
{
    // The loop climbs until a path exists or until QFileInfo::path() returns the path unchanged,
    // as it does for "/". Creating entries needs both write and search permission, hence W_OK |
    // X_OK.
    QString path = QDir::cleanPath(dir);
    while (!QFileInfo::exists(path) && QFileInfo(path).path() != path)
        path = QFileInfo(path).path();
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return QString::fromLocal8Bit(std::strerror(ENOTDIR));
    if (::access(native.constData(), W_OK | X_OK) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}
} // namespace

QString GetConfigDir(bool trailing)
{
    // The portable path is neither checked nor created, and the problem state from any earlier
    // call stays untouched.
    if (IsPortable())
        return GetProgramDir(true) + QStringLiteral("Config") + (trailing ? "/" : "");
    QString dir = EnsureMakerFolder(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation), trailing);
    // A folder that cannot be made or written stays the configuration
    // folder: the settings of one user never go to the program's folder,
    // which all users share. The program runs on defaults and says why.
    const bool made = RFoldersImpl::DirExists(dir) || ForceDirectories(dir);
    sConfigDirProblem = FolderWriteProblem(dir);
    // The folder could not be made, yet its nearest existing parent looks writable. The failure's
    // errno is used then, or EACCES when errno is 0.
    if (!made && sConfigDirProblem.isEmpty())
        sConfigDirProblem = QString::fromLocal8Bit(std::strerror(errno ? errno : EACCES));
    // Stored with a trailing "/" so that the prefix test for "/a/cfg/" cannot match "/a/cfg2/x".
    sUnwritableConfigDir = sConfigDirProblem.isEmpty()
                               ? QString()
                               : RFoldersImpl::WithTrailing(dir, true);
    return dir;
}

QString GetConfigDirProblem()
{
    return sConfigDirProblem;
}

bool IsInUnwritableConfigDir(const QString &path)
{
    // This is a plain text prefix test, so the path must be spelled the same way as the stored
    // folder.
    return !sUnwritableConfigDir.isEmpty() && path.startsWith(sUnwritableConfigDir);
}

QString GetLegacyConfigDir(bool trailing)
{
    if (IsPortable())
        return QString();
    QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (location.isEmpty())
        return QString();
    // The product folder sits directly under the app data location, without the maker level that
    // GetConfigDir adds.
    return location + QLatin1Char('/') + QLatin1String(RFoldersImpl::kProduct) +
           (trailing ? "/" : "");
}

// The result always ends in "/". Outside portable mode only the maker folder under Documents is
// made, not the named subfolder.
static QString UserFolderOf(const char *name)
{
    if (IsPortable())
        return QStringLiteral("($BASEDIR)/") + QLatin1String(name) + QLatin1Char('/');
    return GetDocumentsDir(true, true) + QLatin1String(name) + QLatin1Char('/');
}

QString GetTemplatesDir()
{
    return UserFolderOf("Orvo Templates");
}

QString GetScriptsDir()
{
    return UserFolderOf("Orvo Scripts");
}

QString GetSyntaxDir()
{
    return UserFolderOf("Orvo Syntax");
}

QString GetProjectsDir()
{
    return UserFolderOf("Orvo Projects");
}

QString GetOldSyntaxDir()
{
    return UserFolderOf("Old Syntax Highlighters");
}

QString GetTemplateRepositoryDir()
{
    return GetTemplatesDir() + QStringLiteral("Repository/");
}

QString GetScriptRepositoryDir()
{
    return GetScriptsDir() + QStringLiteral("Repository/");
}

QString GetTreeSitterDir()
{
    // Returned unexpanded in every mode; ExpandPathVariables resolves "($PROGDIR)".
    return QStringLiteral("($PROGDIR)/Data/tree-sitter/");
}

QString GetRecoveryDir(bool trailing, bool inTemp)
{
    // The inTemp variant is neither created nor expanded, so in portable mode it keeps its
    // variable.
    if (inTemp)
        return GetTempDir(true, false) + QStringLiteral("Recovery") + (trailing ? "/" : "");
    if (IsPortable())
        return RFoldersImpl::WithTrailing(QStringLiteral("($BASEDIR)/AppData/Recovery"), trailing);
    QString dir =
        EnsureMakerFolder(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation),
                          true) +
        QStringLiteral("Recovery");
    if (RFoldersImpl::DirExists(dir) || ForceDirectories(dir))
        return RFoldersImpl::WithTrailing(dir, trailing);
    return GetProgramDir(trailing);
}

void SetPathVariableSource(RPathVariableSource *source)
{
    RFoldersImpl::Source() = source;
}

RPathVariableSource *GetPathVariableSource()
{
    return RFoldersImpl::Source();
}

QString GetDefaultFolderOfVariable(RFolderVariable which)
{
    switch (which) {
    case R_VAR_TEMPLATEDIR:
        return GetTemplatesDir();
    case R_VAR_SCRIPTDIR:
        return GetScriptsDir();
    case R_VAR_TEMPLATE_REPOS_DIR:
        return GetTemplateRepositoryDir();
    case R_VAR_SCRIPT_REPOS_DIR:
        return GetScriptRepositoryDir();
    case R_VAR_SYNTAX_DLL_DIR:
        return GetTreeSitterDir();
    case R_VAR_SYNTAX_DIR:
        return GetSyntaxDir();
    default:
        return QString();
    }
}

// The expanded value of one folder variable, or -1 when it cannot be had
// (including a folder that names itself, directly or through another one).
static int ExpandFolderVariableOnce(RFolderVariable which, QString &value)
{
    // Each variable owns one bit while it is being expanded. Suppose a TEMPLATEDIR setting holds
    // "($TEMPLATEDIR)/x". Expanding it sets bit 0, the inner reference finds bit 0 set and returns
    // -1, and ExpandPathVariables then fails with an empty result.
    const unsigned bit = 1u << unsigned(which);
    if (RFoldersImpl::gExpandingFolders & bit) {
        value.clear();
        return R_FAIL;
    }
    RFoldersImpl::gExpandingFolders |= bit;
    int rc;
    if (RPathVariableSource *source = RFoldersImpl::Source()) {
        rc = source->ExpandFolderVariable(which, value);
    } else {
        rc = ExpandPathVariables(GetDefaultFolderOfVariable(which), value);
    }
    // The bit is cleared on failure as well, so one bad expansion does not block later ones on
    // this thread.
    RFoldersImpl::gExpandingFolders &= ~bit;
    if (rc != 0)
        value.clear();
    return rc;
}

static void ReportMissingPathVariable(const QString &name)
{
    ShowStatusWarning(QStringLiteral("Could not locate environment variable '") + name +
                          QStringLiteral("'."),
                      -1, 0);
}

int ExpandPathVariables(const QString &path, QString &result)
{
    static const struct
    {
        const char *name;
        int folder; // RFolderVariable, or -1 program folder, -2 base folder
        bool clean;
    } kVariables[] = {
        {"PROGDIR", -1, false},
        {"BASEDIR", -2, false},
        {"TEMPLATEDIR", R_VAR_TEMPLATEDIR, false},
        {"SCRIPTDIR", R_VAR_SCRIPTDIR, false},
        {"TEMPLATE_REPOS_DIR", R_VAR_TEMPLATE_REPOS_DIR, false},
        {"SCRIPT_REPOS_DIR", R_VAR_SCRIPT_REPOS_DIR, false},
        {"SYNTAX_DLL_DIR", R_VAR_SYNTAX_DLL_DIR, true},
        {"SYNTAX_DIR", R_VAR_SYNTAX_DIR, true},
    };

    // A "(" not followed by "$" is copied like any other character. An unclosed "($" takes the
    // rest of the text as the name and ends the scan.
    const QString in = path; // path and result may be one object
    QString out;
    const int n = in.size();
    int i = 0;
    auto fail = [&result]() {
        result.clear();
        return R_FAIL;
    };
    while (i < n) {
        const QChar c = in[i];
        if (c != QLatin1Char('(') || i + 1 >= n || in[i + 1] != QLatin1Char('$')) {
            out += c;
            ++i;
            // The length is checked after every character and every inserted value, so the scan
            // stops as soon as the result passes 1023 characters.
            if (out.size() > R_PATH_MAX_RESULT)
                return fail();
            continue;
        }
        int end = in.indexOf(QLatin1Char(')'), i + 2);
        const QString name = in.mid(i + 2, end < 0 ? -1 : end - (i + 2));
        i = end < 0 ? n : end + 1;
        if (name.size() > R_PATH_MAX_NAME)
            return fail();

        QString value;
        bool found = false;
        for (const auto &v : kVariables) {
            if (name != QLatin1String(v.name))
                continue;
            found = true;
            if (v.folder == -1) {
                value = GetProgramDir(false);
            } else if (v.folder == -2) {
                value = RFoldersImpl::StripTrailing(GetBaseDir());
            } else {
                if (ExpandFolderVariableOnce(RFolderVariable(v.folder), value) != 0)
                    return fail();
                // Only the syntax folders get cleanPath, which collapses ".." and doubled "/".
                if (v.clean && !value.isEmpty())
                    value = QDir::cleanPath(value);
                value = RFoldersImpl::StripTrailing(value);
            }
            break;
        }
        if (!found) {
            // Names not in the table come from the environment. An unset or empty variable counts
            // as missing, and so does the empty name in "($)".
            value = GetEnvironmentVariable(name);
            if (value.isEmpty()) {
                ReportMissingPathVariable(name);
                return fail();
            }
        }
        out += value;
        if (out.size() > R_PATH_MAX_RESULT)
            return fail();
    }
    result = out;
    return 0;
}

QString GetEnvironmentVariable(const QString &name)
{
    // The value's bytes are read as Latin-1, so UTF-8 text appears as one character per byte.
    if (name.isEmpty() || name.size() > 510)
        return QString();
    const char *value = std::getenv(name.toLatin1().constData());
    return value ? QString::fromLatin1(value) : QString();
}

int SetEnvironmentVariable(const QString &name, const QString &value)
{
    if (name.isEmpty())
        return -1;
    // The last argument 1 overwrites an existing value.
    return setenv(name.toLatin1().constData(), value.toLatin1().constData(), 1);
}

void AppendLog(const QString &text)
{
    // The relative name resolves against the process's working folder. The file is opened and
    // closed on each call, and an open failure is ignored.
    FILE *f = std::fopen("log.txt", "a");
    if (!f)
        return;
    std::fprintf(f, "%s\n", text.toLatin1().constData());
    std::fclose(f);
}
