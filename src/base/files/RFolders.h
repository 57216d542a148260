#pragma once
// Standard folders of the program and the path variables ("($BASEDIR)") that
// folder settings may hold. Paths use "/" only; a "trailing" flag decides
// whether a folder ends with one "/" or with none.
#include <QString>

QString GetProgramDir(bool trailing);
QString GetBaseDir(); // parent of the program folder, always with "/"
QString GetDocumentsDir(bool trailing, bool withMaker);
QString GetProgramDataDir(bool trailing);
QString GetStartDir(bool trailing);
void SetStartDir(const QString &path);

// The program's temporary folder. Outside portable mode it is a per-user
// folder in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), never a
// shared one; "plain" gives the user's cache folder itself. Not created here:
// whoever writes into it calls EnsurePrivateFolder first.
QString GetTempDir(bool trailing, bool plain);
// The user's cache folder, resolved without relying on any one variable.
QString GetUserCacheDir(bool trailing);
// Creates the folder (mode 0700) when missing, then insists that it is a real
// folder (not a link) owned by this user and open to nobody else, tightening
// its mode when needed. False when the folder cannot be made private.
bool EnsurePrivateFolder(const QString &folder);

QString GetConfigDir(bool trailing);
// Why the configuration folder cannot be written (the system's words), or
// empty when it can; set when GetConfigDir makes or checks the folder.
QString GetConfigDirProblem();
// True for a path inside a configuration folder known to be unwritable:
// writers then fail quietly, the user having been told once.
bool IsInUnwritableConfigDir(const QString &path);
QString EnsureMakerFolder(const QString &location, bool trailing);
QString GetLegacyConfigDir(bool trailing);
QString GetTemplatesDir();
QString GetScriptsDir();
QString GetSyntaxDir();
QString GetProjectsDir();
QString GetOldSyntaxDir();
QString GetTemplateRepositoryDir();
QString GetScriptRepositoryDir();
QString GetTreeSitterDir();
QString GetRecoveryDir(bool trailing, bool inTemp);

// Expands "($NAME)" path variables. 0 on success; -1 with an empty result when
// an environment variable is missing, a name or the result is too long, or a
// folder setting refers to itself. path and result may be the same object.
int ExpandPathVariables(const QString &path, QString &result);
enum { R_PATH_MAX_RESULT = 1023, R_PATH_MAX_NAME = 127 };

QString GetEnvironmentVariable(const QString &name);
// Sets or replaces the variable (Latin-1): setenv's result, -1 for an empty
// name.
int SetEnvironmentVariable(const QString &name, const QString &value);
void AppendLog(const QString &text);

// The folder variables whose values come from the settings record.
enum RFolderVariable {
    R_VAR_TEMPLATEDIR,
    R_VAR_SCRIPTDIR,
    R_VAR_TEMPLATE_REPOS_DIR,
    R_VAR_SCRIPT_REPOS_DIR,
    R_VAR_SYNTAX_DLL_DIR,
    R_VAR_SYNTAX_DIR,
    R_VAR_FOLDER_COUNT
};

// Installed by the settings record: the expanded folder of one variable.
// Returns 0, or -1 when the folder's own expansion failed.
class RPathVariableSource
{
public:
    virtual ~RPathVariableSource() = default;
    virtual int ExpandFolderVariable(RFolderVariable which, QString &value) = 0;
};
void SetPathVariableSource(RPathVariableSource *source);
RPathVariableSource *GetPathVariableSource();
// The standard folder of a variable, used when no settings record is installed.
QString GetDefaultFolderOfVariable(RFolderVariable which);
