/*
 * Checks RConfig's folder and file-name rules against real files and folders. The tests cover
 * owner-only temporary names in the per-user folder, refusal of a link planted as that folder or
 * as the names in it, parking names beside a target, and backup names built from path, size and
 * settings. They also cover expansion and creation of folder settings, portable defaults, dialog
 * start folders, date and time input masks, whitespace symbols and the news text. Tests that
 * change an environment variable or the portable override set it back at their end. Files go into
 * TempDir folders that are removed with each test.
 */
#include "config/RConfig.h"

#include "base/RAppServices.h"

#include "TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/stat.h>

namespace {

// Gives the permission bits of path itself, not of a link's target, since it uses lstat. It
// returns -1 when the path cannot be examined. A file only its owner may read and write gives
// 0600.
int FileMode(const QString &path)
{
    struct stat st;
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// ASSERT_TRUE in a void helper ends only this helper on failure; the calling test carries on.
void WriteFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Matches a temporary name: Orvo, one to four digits and .tmp at the end of the path, as in
// /Orvo42.tmp.
const QRegularExpression kTempName(QStringLiteral("/Orvo\\d{1,4}\\.tmp$"));

} // namespace

TEST(RConfigFoldersTest, TempNamesAreCreatedPrivatelyInThePerUserFolder)
{
    RConfig c;
    const QString name = c.MakeTempFileName(0);
    ASSERT_FALSE(name.isEmpty());
    // The name must lie inside the per-user temporary folder and exist as an owner-only file. The
    // folder GetTempDir(false, false) gives must be owner-only as well.
    EXPECT_TRUE(name.startsWith(GetTempDir(true, false)));
    EXPECT_TRUE(kTempName.match(name).hasMatch()) << name.toStdString();
    EXPECT_EQ(FileMode(name), 0600);
    EXPECT_EQ(FileMode(GetTempDir(false, false)), 0700);
    // A second call, while the first file still exists, must create a different name.
    const QString other = c.MakeTempFileName(1);
    EXPECT_NE(other, name);
    EXPECT_TRUE(QFile::exists(other));
    QFile::remove(name);
    QFile::remove(other);

    // Too little room: no name. Unknown room never refuses.
    EXPECT_TRUE(c.MakeTempFileName(Rint64(1) << 62).isEmpty());
}

TEST(RConfigFoldersTest, PlantedLinkAsTempFolderIsRefused)
{
    orvotest::TempDir tmp;
    // The previous value is put back at the end of the test.
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", tmp.path().toLocal8Bit());
    ASSERT_TRUE(QDir().mkdir(tmp.file("elsewhere")));
    ASSERT_TRUE(QFile::link(tmp.file("elsewhere"), tmp.file("OrvoEditor")));
    RConfig c;
    // RConfig still names the link path as its temporary folder, but it makes no temporary name
    // there, and nothing appears in the link's target.
    EXPECT_EQ(c.TempDirectory, tmp.file("OrvoEditor/"));
    EXPECT_TRUE(c.MakeTempFileName(0).isEmpty());
    EXPECT_TRUE(QDir(tmp.file("elsewhere")).isEmpty());
    qputenv("XDG_CACHE_HOME", saved);
}

TEST(RConfigFoldersTest, TempNameSearchEndsWhenEveryNameIsTaken)
{
    orvotest::TempDir tmp;
    RConfig c;
    c.TempDirectory = tmp.path(); // a folder the user chose
    // Every name is a link to one victim path: none may be followed.
    const QString victim = tmp.file("victim");
    // Dangling links take every name from Orvo0 to Orvo9999, each pointing at the same missing
    // victim path.
    for (int i = 0; i < 10000; ++i)
        ASSERT_TRUE(QFile::link(victim, tmp.file(QStringLiteral("Orvo%1.tmp").arg(i))));
    EXPECT_TRUE(c.MakeTempFileName(0).isEmpty());
    // The victim must still be absent, so no link was followed to create it.
    EXPECT_FALSE(QFileInfo::exists(victim));

    // Freeing one name makes exactly that name the result.
    QFile::remove(tmp.file("Orvo1234.tmp"));
    EXPECT_EQ(c.MakeTempFileName(0), tmp.file("Orvo1234.tmp"));
}

TEST(RConfigFoldersTest, TempNamesNearATarget)
{
    orvotest::TempDir tmp;
    RConfig c;
    // With 100 bytes needed, the name lies in the target's own folder. An empty target, or one
    // with no folder part, gives no name.
    const QString near = c.MakeParkingFileNameNear(tmp.file("doc.bin"), 100);
    ASSERT_FALSE(near.isEmpty());
    EXPECT_EQ(QFileInfo(near).path(), tmp.path());
    EXPECT_TRUE(c.MakeParkingFileNameNear(QString(), 0).isEmpty());
    EXPECT_TRUE(c.MakeParkingFileNameNear("nofolder.bin", 0).isEmpty());
    // No room near the target nor in the temporary folder.
    EXPECT_TRUE(c.MakeParkingFileNameNear(tmp.file("doc.bin"), Rint64(1) << 62).isEmpty());
    // A temporary folder that cannot be expanded gives no fallback.
    c.TempDirectory = "($ORVO_T_NOT_SET)/t";
    EXPECT_TRUE(c.MakeParkingFileNameNear(tmp.file("doc.bin"), Rint64(1) << 62).isEmpty());
}

TEST(RConfigFoldersTest, BackupNamesFromPathAndSize)
{
    orvotest::TempDir tmp;
    const QString doc = tmp.file("data.bin");
    WriteFile(doc, "12345");
    const QString backups = tmp.file("backups");
    QDir().mkdir(backups);

    // Each case sets the backup switch, extension mode, size limit in MiB, folder and extension,
    // then asks for the backup name of path at size. Mode 1 appends the extension, giving
    // data.bin.BAK. Mode 2 replaces the last suffix, giving data.BAK. A leading dot is not
    // doubled, giving data.bin.old. With a limit of 1, exactly 1 MiB gets no name, while one byte
    // less does.
    struct Case
    {
        int backup, mode, limitMiB;
        QString folder, extension, path;
        Rint64 size;
        QString expected;
    } cases[] = {
        {0, 1, 0, "", "BAK", doc, 5, ""},                       // backups off
        {1, 1, 0, "", "BAK", doc, 5, tmp.file("data.bin.BAK")}, // beside the file
        {1, 2, 0, "", "BAK", doc, 5, tmp.file("data.BAK")},
        {1, 1, 0, "", ".old", doc, 5, tmp.file("data.bin.old")},
        {1, 0, 0, backups, "BAK", doc, 5, backups + "/data.bin"},
        {1, 0, 0, "", "BAK", doc, 5, ""},                 // would be the document itself
        {1, 0, 0, tmp.path() + "/", "BAK", doc, 5, ""},   // the same, through the folder
        {1, 0, 0, tmp.path() + "/./", "BAK", doc, 5, ""}, // and a roundabout spelling
        {1, 1, 1, "", "BAK", doc, Rint64(1) << 20, ""},   // at the size limit
        {1, 1, 1, "", "BAK", doc, (Rint64(1) << 20) - 1, tmp.file("data.bin.BAK")},
        {1, 1, 0, "", "BAK", doc, 0, ""},                     // empty on disk
        {1, 1, 0, "", "BAK", "", 5, ""},                      // untitled
        {1, 1, 0, "", "BAK", tmp.file("missing.bin"), 5, ""}, // no such file
    };
    RConfig c;
    // One RConfig serves every case, so each field the cases vary is set anew each time.
    for (const Case &k : cases) {
        c.Backup = k.backup;
        c.BackupExtensionMode = k.mode;
        c.BackupSizeLimit = k.limitMiB;
        c.BackupDirectory = k.folder;
        c.BackupExtension = k.extension;
        EXPECT_EQ(c.MakeBackupFileName(k.path, k.size), k.expected)
            << "mode " << k.mode << " folder " << k.folder.toStdString() << " size " << k.size;
    }
}

TEST(RConfigFoldersTest, FolderSettingsDefaultsExpansionAndCreation)
{
    orvotest::TempDir tmp;
    const QByteArray saved = qgetenv("ORVO_T_BASE");
    qputenv("ORVO_T_BASE", tmp.path().toLocal8Bit());
    RConfig c;
    c.TemplateDirectory = "($ORVO_T_BASE)/tpl";
    // Without expansion the stored text comes back with a trailing slash added, and no folder is
    // created.
    EXPECT_EQ(c.GetTemplateDirectory(false), "($ORVO_T_BASE)/tpl/");
    EXPECT_FALSE(QFileInfo::exists(tmp.file("tpl")));
    // Expanding replaces ($ORVO_T_BASE) from the environment and also creates the folder.
    EXPECT_EQ(c.GetTemplateDirectory(true), tmp.file("tpl/"));
    EXPECT_TRUE(QFileInfo(tmp.file("tpl")).isDir());

    // A folder set equal to its default is stored as empty, and reading it still yields the
    // default. A custom folder is stored as given.
    c.SetTemplateDirectory(GetTemplatesDir());
    EXPECT_TRUE(c.TemplateDirectory.isEmpty());
    EXPECT_EQ(c.GetTemplateDirectory(false), GetTemplatesDir());
    c.SetSyntaxLibraryDirectory("($PROGDIR)/Data/tree-sitter/");
    EXPECT_TRUE(c.SyntaxLibraryDirectory.isEmpty());
    c.SetScriptDirectory("/my/scripts");
    EXPECT_EQ(c.ScriptDirectory, "/my/scripts");

    c.TempDirectory = "($ORVO_T_BASE)/t";
    // The temporary folder keeps its stored form, with no slash added, both unexpanded and
    // expanded.
    EXPECT_EQ(c.GetTempDirectory(false), "($ORVO_T_BASE)/t");
    EXPECT_EQ(c.GetTempDirectory(true), tmp.file("t"));
    c.RecoveryDirectory = "($ORVO_T_BASE)/r/";
    EXPECT_EQ(c.GetRecoveryDirectory(true), tmp.file("r/"));
    qputenv("ORVO_T_BASE", saved);
}

TEST(RConfigFoldersTest, PortableDefaultsStayUnexpanded)
{
    // The override is undone at the end, so later tests see the normal defaults.
    RAppServices::OverridePortable(true);
    RConfig c;
    EXPECT_EQ(c.TempDirectory, "($BASEDIR)/AppData/Temp/");
    EXPECT_EQ(c.GetTemplateDirectory(false), "($BASEDIR)/Orvo Templates/");
    EXPECT_EQ(c.GetSyntaxLibraryDirectory(false), "($PROGDIR)/Data/tree-sitter/");
    RAppServices::ResetPortable();
}

TEST(RConfigFoldersTest, DialogStartFolders)
{
    orvotest::TempDir tmp;
    RConfig c;
    c.LastDirectory = tmp.file("last/");
    QDir().mkpath(tmp.file("open"));
    QDir().mkpath(tmp.file("tpl"));

    // Mode 2 with a current folder that no longer exists: the shared folder.
    EXPECT_EQ(c.GetInitialDirectory(R_DIALOG_SAVE_FILE, tmp.file("gone")), tmp.file("last/"));
    // An existing current folder is used as given, with a trailing slash added.
    EXPECT_EQ(c.GetInitialDirectory(R_DIALOG_SAVE_FILE, tmp.path()), tmp.path() + "/");

    // Remembering for Save Template also moves where Open Template starts.
    c.RememberDirectory(R_DIALOG_SAVE_TEMPLATE, tmp.file("tpl"));
    EXPECT_EQ(c.LastTemplateDirectory, tmp.file("tpl/"));
    EXPECT_EQ(c.GetInitialDirectory(R_DIALOG_OPEN_TEMPLATE, QString()), tmp.file("tpl/"));
    EXPECT_EQ(c.LastDirectory, tmp.file("last/")); // mode 3 leaves the shared folder

    // Mode 0 remembers in the shared folder too; a missing folder is ignored.
    c.RememberDirectory(R_DIALOG_OPEN_FILE, tmp.file("open"));
    EXPECT_EQ(c.LastOpenDirectory, tmp.file("open/"));
    EXPECT_EQ(c.LastDirectory, tmp.file("open/"));
    c.RememberDirectory(R_DIALOG_OPEN_FILE, tmp.file("missing"));
    EXPECT_EQ(c.LastOpenDirectory, tmp.file("open/"));

    // In mode 1 an empty last open folder falls back to the shared LastDirectory, which still
    // holds the open folder set above.
    c.SetDirectoryMode(R_DIALOG_OPEN_FILE, 1);
    EXPECT_EQ(c.GetDirectoryMode(R_DIALOG_OPEN_FILE), 1);
    c.LastOpenDirectory.clear();
    EXPECT_EQ(c.GetInitialDirectory(R_DIALOG_OPEN_FILE, QString()), tmp.file("open/"));

    // A remembered folder without a trailing slash comes back with one.
    c.LastProjectDirectory = tmp.file("proj");
    EXPECT_EQ(c.GetInitialDirectory(R_DIALOG_OPEN_PROJECT, QString()), tmp.file("proj/"));
}

TEST(RConfigFoldersTest, DateTimeFormatsAndMasks)
{
    RConfig c;
    // 9 in a mask stands for a required digit. The default formats give the mask shown, a time
    // format with ap adds AA, and a date format with dots gives no mask at all.
    EXPECT_EQ(c.GetDateTimeInputMask(), "99/99/9999 99:99:99");
    c.SetDateFormat("yyyy-MM-dd");
    c.SetTimeFormat("hh:mm:ss ap");
    EXPECT_EQ(c.GetDateTimeInputMask(), "9999-99-99 99:99:99 AA");
    c.SetDateFormat("dd.MM.yyyy");
    EXPECT_TRUE(c.GetDateInputMask().isEmpty());
    EXPECT_TRUE(c.GetDateTimeInputMask().isEmpty());
    // Setting the formats back to MM/dd/yyyy and hh:mm:ss stores them as empty.
    c.SetDateFormat("MM/dd/yyyy");
    c.SetTimeFormat("hh:mm:ss");
    EXPECT_TRUE(c.DateFormat.isEmpty());
    EXPECT_TRUE(c.TimeFormat.isEmpty());
}

TEST(RConfigFoldersTest, WhitespaceSymbols)
{
    RConfig c;
    int32_t got[10], defaults[10];
    RConfig::GetDefaultWhitespaceSymbols(defaults);
    EXPECT_EQ(defaults[0], 0x2E);
    EXPECT_EQ(defaults[9], 0x2798);
    // With true and nothing set, the defaults come back. With false, the stored values come back,
    // here zeros.
    c.GetWhitespaceSymbols(got, true);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(got[i], defaults[i]) << i;
    c.GetWhitespaceSymbols(got, false);
    EXPECT_EQ(got[0], 0);

    int32_t mine[10] = {0x2E, 0x41, 0, 0, 0, 0, 0, 0, 0, 0x2798};
    // SetWhitespaceSymbols stores the array as given. In the caller's array it zeroes each entry
    // equal to its default, so mine[0] and mine[9] become 0 while mine[1] keeps its value.
    c.SetWhitespaceSymbols(mine);
    EXPECT_EQ(c.WhitespaceSymbols[0], 0x2E); // stored as given
    EXPECT_EQ(mine[0], 0);                   // the caller's defaults become 0
    EXPECT_EQ(mine[1], 0x41);
    EXPECT_EQ(mine[9], 0);
}

TEST(RConfigFoldersTest, NewsTextFollowsTheNewerRevision)
{
    const QString path = GetProgramDir(true) + "orvoeditor.news";
    // The news file must be absent at the start, and the test removes the one it writes.
    ASSERT_FALSE(QFileInfo::exists(path));
    RConfig c;
    c.NewsText = "<news revision=\"3\">old</news>";
    EXPECT_EQ(c.GetNewsText(), c.NewsText); // no news file

    QByteArray rest(3000, 'x');
    WriteFile(path, "<news revision=\"4\">\n" + rest + "\n\xc3\xa9</news>\n");
    // A file of revision 4 replaces revision 3 in full, including a body past 3000 bytes and its
    // UTF-8 ending.
    EXPECT_EQ(c.GetNewsText(),
              QString::fromUtf8("<news revision=\"4\">\n" + rest + "\n\xc3\xa9</news>\n"));
    WriteFile(path, "<news revision=\"2\">\nolder</news>\n");
    // A later file of revision 2 leaves the revision 4 text in place.
    EXPECT_TRUE(c.GetNewsText().startsWith("<news revision=\"4\">"));
    QFile::remove(path);
}
