/*
 * Tests folder lookup and ExpandPathVariables, which replaces each ($NAME) with a built-in folder
 * or an environment variable and fails on missing names, self-reference and overlong names or
 * results. Further cases cover the per-user temporary folder, private folder checks, portable and
 * standard layouts, the start folder, environment access and the log. EnvGuard and PortableGuard
 * restore process-wide state at scope end, and the path variable source is set back to null,
 * because these settings outlive a single test. Warnings are observed through the shared recording
 * UI.
 */
#include "base/files/RFolders.h"
#include "HeadlessRecorder.h"
#include "base/RAppServices.h"
#include "base/threads/RUiHooks.h"

#include "TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Restores an environment variable when the test ends.
struct EnvGuard
{
    QByteArray name, value;
    bool had;
    // Records both the old value and whether the variable was set, so a variable that was unset is
    // removed again instead of left empty.
    explicit EnvGuard(const char *n) : name(n), value(qgetenv(n)), had(qEnvironmentVariableIsSet(n))
    {}
    ~EnvGuard()
    {
        if (had)
            qputenv(name.constData(), value);
        else
            qunsetenv(name.constData());
    }
};

struct PortableGuard
{
    // Forces portable mode on or off for the scope; the destructor calls ResetPortable.
    explicit PortableGuard(bool on) { RAppServices::OverridePortable(on); }
    ~PortableGuard() { RAppServices::ResetPortable(); }
};

// A settings stand-in whose template folder names a variable.
class LoopingSource : public RPathVariableSource
{
public:
    QString templates, scripts;
    // The template and script folders come from the two strings, which may name each other; every
    // other variable uses its default folder.
    int ExpandFolderVariable(RFolderVariable which, QString &value) override
    {
        if (which == R_VAR_TEMPLATEDIR)
            return ExpandPathVariables(templates, value);
        if (which == R_VAR_SCRIPTDIR)
            return ExpandPathVariables(scripts, value);
        return ExpandPathVariables(GetDefaultFolderOfVariable(which), value);
    }
};

// Uses lstat so that a link reports its own mode; returns -1 when the path is absent.
int Mode(const QString &path)
{
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace

TEST(RFoldersTest, ExpandsPathVariablesTable)
{
    EnvGuard g1("basedir"), g2("ORVO_T_LITERAL");
    qputenv("basedir", "lower-case");
    qputenv("ORVO_T_LITERAL", "($BASEDIR)/x/");
    // GetBaseDir ends with a slash, which is chopped off to match how ($BASEDIR) expands.
    QString base = GetBaseDir();
    ASSERT_TRUE(base.endsWith('/'));
    base.chop(1);

    struct Case
    {
        QString in, out;
    } cases[] = {
        {"($BASEDIR)/AppData/Temp/", base + "/AppData/Temp/"},
        {"(x)", "(x)"},
        {"a(b", "a(b"},
        {"($basedir)", "lower-case"},
        {"($HOME", QString::fromLocal8Bit(qgetenv("HOME"))},
        {"[($PROGDIR)]", "[" + GetProgramDir(false) + "]"},
        {"($ORVO_T_LITERAL)y", "($BASEDIR)/x/y"}, // values are not scanned again
        {"($SYNTAX_DLL_DIR)/lib.so", GetProgramDir(false) + "/Data/tree-sitter/lib.so"},
        {"", ""},
    };
    // out starts as junk to show that each call overwrites it. ($basedir) reads the environment
    // variable, while ($BASEDIR) is the built-in folder, and an unclosed ($HOME still expands.
    for (const Case &c : cases) {
        QString out = "junk";
        EXPECT_EQ(ExpandPathVariables(c.in, out), 0) << c.in.toStdString();
        EXPECT_EQ(out, c.out) << c.in.toStdString();
    }

    QString same = "($BASEDIR)/AppData";
    // The input and the output may be the same string.
    EXPECT_EQ(ExpandPathVariables(same, same), 0);
    EXPECT_EQ(same, base + "/AppData");
}

TEST(RFoldersTest, MissingVariableFailsWithStatusWarning)
{
    RRecordingUi *ui = orvotest::Recorder();
    ui->ClearRecord();
    EnvGuard g("ORVO_T_UNSET");
    qunsetenv("ORVO_T_UNSET");

    QString out = "junk";
    // An empty name fails and empties out; each of the three failures records one warning that
    // quotes the name.
    EXPECT_EQ(ExpandPathVariables("($)", out), -1);
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(ExpandPathVariables("/a/($ORVO_T_UNSET)/b", out), -1);
    qputenv("ORVO_T_UNSET", "");
    EXPECT_EQ(ExpandPathVariables("($ORVO_T_UNSET)", out), -1); // empty counts as missing

    QList<RRecordedStatus> calls = ui->StatusCalls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].What, RRecordedStatus::Warning);
    EXPECT_EQ(calls[0].Text, "Could not locate environment variable ''.");
    EXPECT_EQ(calls[0].Hold, -1);
    EXPECT_EQ(calls[1].Text, "Could not locate environment variable 'ORVO_T_UNSET'.");
}

TEST(RFoldersTest, SelfReferringFolderFailsInsteadOfLooping)
{
    LoopingSource source;
    source.templates = "($TEMPLATEDIR)/x";
    source.scripts = "/scripts";
    SetPathVariableSource(&source);
    QString out = "junk";
    // A folder whose value refers back to itself, directly or through another folder, gives -1
    // instead of looping.
    EXPECT_EQ(ExpandPathVariables("($TEMPLATEDIR)", out), -1);
    EXPECT_TRUE(out.isEmpty());

    // Two folders naming each other.
    source.templates = "($SCRIPTDIR)/t";
    source.scripts = "($TEMPLATEDIR)/s";
    EXPECT_EQ(ExpandPathVariables("($SCRIPTDIR)", out), -1);

    // A folder may use another one, and its trailing "/" is dropped.
    source.scripts = "/scripts/";
    // /scripts/ loses its slash and /t is added after it; the input's own trailing slash then
    // gives /scripts/t/.
    EXPECT_EQ(ExpandPathVariables("($TEMPLATEDIR)/", out), 0);
    EXPECT_EQ(out, "/scripts/t/");
    SetPathVariableSource(nullptr);
}

TEST(RFoldersTest, RefusesOverlongResultsAndNames)
{
    QString out;
    // A plain string of exactly R_PATH_MAX_RESULT characters passes, and one more character makes
    // the call fail and empty out.
    QString fits(R_PATH_MAX_RESULT, 'a');
    EXPECT_EQ(ExpandPathVariables(fits, out), 0);
    EXPECT_EQ(out.size(), R_PATH_MAX_RESULT);
    EXPECT_EQ(ExpandPathVariables(fits + "b", out), -1);
    EXPECT_TRUE(out.isEmpty());

    EnvGuard g("ORVO_T_LONG");
    qputenv("ORVO_T_LONG", QByteArray(2000, 'v'));
    // A 2000-byte value pushes the result past the limit.
    EXPECT_EQ(ExpandPathVariables("($ORVO_T_LONG)", out), -1);

    // The prefixed name is longer than R_PATH_MAX_NAME and fails, while a name of exactly that
    // length works.
    QByteArray longName = "ORVO_T_" + QByteArray(R_PATH_MAX_NAME, 'N');
    EnvGuard g2(longName.constData());
    qputenv(longName.constData(), "x");
    EXPECT_EQ(ExpandPathVariables("($" + QString::fromLatin1(longName) + ")", out), -1);
    QByteArray okName = QByteArray(R_PATH_MAX_NAME, 'N');
    EnvGuard g3(okName.constData());
    qputenv(okName.constData(), "ok");
    EXPECT_EQ(ExpandPathVariables("($" + QString::fromLatin1(okName) + ")", out), 0);
    EXPECT_EQ(out, "ok");
}

TEST(RFoldersTest, TemporaryFoldersArePerUser)
{
    EnvGuard cache("XDG_CACHE_HOME"), home("HOME");
    const QString cacheHome = QString::fromLocal8Bit(qgetenv("XDG_CACHE_HOME"));
    ASSERT_FALSE(cacheHome.isEmpty());
    // The temporary folder sits under XDG_CACHE_HOME. The first flag adds a trailing slash, and
    // the second stops at the cache root.
    EXPECT_EQ(GetTempDir(true, false), cacheHome + "/OrvoEditor/");
    EXPECT_EQ(GetTempDir(false, false), cacheHome + "/OrvoEditor");
    EXPECT_EQ(GetTempDir(false, true), cacheHome);
    EXPECT_EQ(GetRecoveryDir(true, true), cacheHome + "/OrvoEditor/Recovery/");
    EXPECT_NE(GetTempDir(true, false), "/tmp/OrvoEditor/");

    // Without XDG_CACHE_HOME, or with a relative one, the home folder decides.
    qputenv("XDG_CACHE_HOME", "relative/cache");
    qputenv("HOME", "/home/someone");
    EXPECT_EQ(GetTempDir(true, false), "/home/someone/.cache/OrvoEditor/");
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("HOME");
    // Still resolved, from the user database.
    EXPECT_TRUE(GetTempDir(true, false).startsWith('/'));
    EXPECT_TRUE(GetTempDir(true, false).endsWith("/.cache/OrvoEditor/"));
}

TEST(RFoldersTest, PrivateFolderIsCreatedCheckedAndTightened)
{
    orvotest::TempDir tmp;
    const QString fresh = tmp.file("a/b/private");
    // Missing levels are created and the leaf gets mode 0700; an existing folder with 0777 is
    // tightened to 0700.
    EXPECT_TRUE(EnsurePrivateFolder(fresh + "/"));
    EXPECT_EQ(Mode(fresh) & 0777, 0700);

    const QString loose = tmp.file("loose");
    ASSERT_TRUE(QDir().mkdir(loose));
    chmod(QFile::encodeName(loose).constData(), 0777);
    EXPECT_TRUE(EnsurePrivateFolder(loose));
    EXPECT_EQ(Mode(loose) & 0777, 0700);

    const QString link = tmp.file("link");
    ASSERT_TRUE(QFile::link(loose, link));
    // A link to a folder is refused even though its target is fine, and so is a regular file.
    EXPECT_FALSE(EnsurePrivateFolder(link));

    const QString file = tmp.file("file");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(EnsurePrivateFolder(file));
    if (geteuid() != 0)
        EXPECT_FALSE(EnsurePrivateFolder("/")); // owned by someone else
}

TEST(RFoldersTest, PortableFoldersKeepTheirVariables)
{
    PortableGuard portable(true);
    EXPECT_TRUE(IsPortable());
    // In portable mode, folders keep the ($BASEDIR) variable unexpanded, and there is no legacy
    // config folder.
    EXPECT_EQ(GetTemplatesDir(), "($BASEDIR)/Orvo Templates/");
    EXPECT_EQ(GetTemplateRepositoryDir(), "($BASEDIR)/Orvo Templates/Repository/");
    EXPECT_EQ(GetConfigDir(true), GetProgramDir(true) + "Config/");
    EXPECT_EQ(GetTempDir(true, false), "($BASEDIR)/AppData/Temp/");
    EXPECT_EQ(GetRecoveryDir(false, false), "($BASEDIR)/AppData/Recovery");
    EXPECT_TRUE(GetLegacyConfigDir(true).isEmpty());
}

TEST(RFoldersTest, StandardFoldersOutsidePortableMode)
{
    PortableGuard portable(false);
    const QString docs = GetDocumentsDir(true, true);
    EXPECT_TRUE(docs.endsWith("/Quorvane/"));
    // The documents folder is created when it is looked up.
    EXPECT_TRUE(QFileInfo(docs).isDir());
    EXPECT_EQ(GetTemplatesDir(), docs + "Orvo Templates/");
    EXPECT_EQ(GetScriptRepositoryDir(), docs + "Orvo Scripts/Repository/");
    EXPECT_EQ(GetTreeSitterDir(), "($PROGDIR)/Data/tree-sitter/");
    EXPECT_EQ(GetProgramDataDir(false), GetProgramDir(true) + "Data");

    const QString config = GetConfigDir(true);
    EXPECT_TRUE(config.endsWith("Quorvane/Orvo Editor/"));
    EXPECT_TRUE(QFileInfo(config).isDir());
    const QString recovery = GetRecoveryDir(true, false);
    EXPECT_TRUE(recovery.endsWith("Quorvane/Orvo Editor/Recovery/"));
    EXPECT_TRUE(QFileInfo(recovery).isDir());

    // EnsureMakerFolder appends the maker and program folders unless the path already contains the
    // maker folder, in which case only the slash flag applies. An empty path gives the program
    // folder.
    EXPECT_EQ(EnsureMakerFolder("/x/y", true), "/x/y/Quorvane/Orvo Editor/");
    EXPECT_EQ(EnsureMakerFolder("/x/Quorvane/z/", false), "/x/Quorvane/z");
    EXPECT_EQ(EnsureMakerFolder("", true), GetProgramDir(true));
}

TEST(RFoldersTest, DocumentsFolderFallsBackToProgramFolder)
{
    orvotest::TempDir tmp;
    const QString blocker = tmp.file("docs-is-a-file");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString dirsFile = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
    QDir().mkpath(QFileInfo(dirsFile).path());
    QFile dirs(dirsFile);
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_DOCUMENTS_DIR=\"" + blocker.toUtf8() + "\"\n");
    dirs.close();
    // When the documents folder names a regular file, the lookup falls back to the program folder,
    // with or without the slash.
    EXPECT_EQ(GetDocumentsDir(true, true), GetProgramDir(true));
    EXPECT_EQ(GetDocumentsDir(false, true), GetProgramDir(false));
    QFile::remove(dirsFile);
}

TEST(RFoldersTest, StartFolderEnvironmentAndLog)
{
    // The start folder is kept without a trailing slash and the flag adds one. For root, the
    // unslashed form is empty, and an empty start folder falls back to the current folder.
    SetStartDir("/some/where");
    EXPECT_EQ(GetStartDir(true), "/some/where/");
    EXPECT_EQ(GetStartDir(false), "/some/where");
    SetStartDir("/");
    EXPECT_EQ(GetStartDir(true), "/");
    EXPECT_EQ(GetStartDir(false), "");
    SetStartDir(QString());
    EXPECT_EQ(GetStartDir(false), QDir::currentPath());

    EnvGuard g("ORVO_T_SET");
    qputenv("ORVO_T_SET", QByteArray("caf\xe9"));
    // Values are converted as Latin-1 when read and when written.
    EXPECT_EQ(GetEnvironmentVariable("ORVO_T_SET"), QString::fromLatin1("caf\xe9"));
    // A 511-character name or an empty one gives an empty value.
    EXPECT_TRUE(GetEnvironmentVariable(QString(511, 'A')).isEmpty());
    EXPECT_TRUE(GetEnvironmentVariable("").isEmpty());

    EnvGuard s("ORVO_T_SET2");
    EXPECT_EQ(SetEnvironmentVariable("ORVO_T_SET2", QString::fromLatin1("caf\xe9")), 0);
    EXPECT_EQ(qgetenv("ORVO_T_SET2"), QByteArray("caf\xe9"));
    EXPECT_EQ(SetEnvironmentVariable("ORVO_T_SET2", "x"), 0);
    EXPECT_EQ(GetEnvironmentVariable("ORVO_T_SET2"), "x");
    // An empty name or a name containing "=" is refused with -1.
    EXPECT_EQ(SetEnvironmentVariable("", "x"), -1);
    EXPECT_EQ(SetEnvironmentVariable("A=B", "x"), -1);

    orvotest::TempDir tmp;
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    // AppendLog writes to log.txt in the current folder, one line per call, so the folder is
    // switched first and restored afterwards.
    AppendLog("first");
    AppendLog("second");
    QDir::setCurrent(old);
    QFile log(tmp.file("log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "first\nsecond\n");
}
