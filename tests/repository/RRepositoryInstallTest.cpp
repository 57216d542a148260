// Installing, merging and uninstalling, with scripted answers.
#include "RepositoryTestSupport.h"

#include "config/RTemplateEntry.h"
#include "repository/RRepositoryHost.h"

#include <QDir>
#include <QFileInfo>

using namespace repotest;

namespace {

// Put writes a version file into Local() and returns an index record whose hash matches those
// bytes, so InstallEntryById can take the file from disk. Record and X look up the resulting
// template record and its installed path.
class RepoInstall : public RepoFixture
{
protected:
    // Version files present locally, so nothing is downloaded.
    Rec Put(int id, const QString &name, const QString &version, const QByteArray &bytes,
            const QString &kind = QStringLiteral("template"))
    {
        // The local folder may not exist yet in a fresh fixture, so it is created before the
        // version file is written into it.
        QDir().mkpath(Local());
        // The name comes from RRepository::GetVersionFileName, the function the repository itself
        // uses, so the file sits where an install of this name and version looks for it.
        orvotest::WriteBytes(Local() + RRepository::GetVersionFileName(name, version), bytes);
        Rec r;
        r.kind = kind;
        r.id = id;
        r.filename = name;
        r.version = version;
        // The hash is taken over exactly the bytes written, so the install's hash check passes. A
        // test that needs a record without a hash clears this field after Put returns.
        r.hash = Sha1(bytes);
        // A fixed mask and category let the install tests check that both are copied into the new
        // template record.
        r.filemask = "*.x";
        r.category = "Cat";
        return r;
    }
    RTemplateEntry *Record(const QString &name)
    {
        // Returns null when no template record matches the name, which the uninstall test checks
        // after the file is deleted.
        return gConfig->FindTemplate(name, false, false);
    }
    // Path of a file in the template folder, where the tests expect installed files to appear.
    QString X(const QString &name) { return TemplateDir() + name; }
};

// Six separate lines let the merge tests change the first, third and last lines independently of
// one another.
const QByteArray kBase = "line one\nline two\nline three\nline four\nline five\nline six\n";

} // namespace

TEST_F(RepoInstall, FreshInstallMakesARecordAndUnmodifiedFilesAreOverwrittenUnasked)
{
    ScriptedSink sink;
    const QByteArray v2 = kBase + "v2\n";
    // Two versions of one file: installing version 1 must leave entry 2 flagged as its update.
    LoadUser({Put(1, "my_file.bt", "1", kBase), Put(2, "my_file.bt", "2", v2)});
    ASSERT_EQ(repo->InstallEntryById(1, true, false, nullptr), 0);
    EXPECT_EQ(orvotest::ReadBytes(X("my_file.bt")), kBase);
    RTemplateEntry *t = Record("my_file.bt");
    ASSERT_NE(t, nullptr);
    // The display name is built from the file name: "my_file.bt" becomes "my file", with the
    // extension dropped and the underscore turned into a space.
    EXPECT_EQ(t->name, "my file");
    // The stored path uses the ($TEMPLATE_REPOS_DIR) prefix rather than an absolute folder.
    EXPECT_EQ(t->fileName, "($TEMPLATE_REPOS_DIR)/my_file.bt");
    EXPECT_EQ(t->repositoryId, 1);
    EXPECT_EQ(t->fileMasks, "*.x");
    EXPECT_EQ(t->category, "Cat");
    // Entry 2 is a newer version of the file now installed, so it carries REPOS_FLAG_UPDATE.
    EXPECT_TRUE(repo->FindEntry(2, false)->flags & REPOS_FLAG_UPDATE);

    // Still the installed version's bytes: overwritten without a question.
    ASSERT_EQ(repo->InstallEntryById(2, true, true, nullptr), 0);
    // No message box at all: the file on disk still equals version 1, so no question is asked
    // before it is replaced.
    EXPECT_TRUE(sink.boxes.isEmpty());
    EXPECT_EQ(orvotest::ReadBytes(X("my_file.bt")), v2);
    // The same record is moved to entry 2 rather than a second one being added, so the count stays
    // at one.
    EXPECT_EQ(t->repositoryId, 2);
    EXPECT_EQ(gConfig->Templates.Count, 1);
}

TEST_F(RepoInstall, NewRecordNamesAreMadeUnique)
{
    // A record that already owns the display name "my file" but points at another file forces the
    // new record's name to take the " (2)" suffix.
    auto *other = new RTemplateEntry;
    other->name = "my file";
    other->fileName = "/elsewhere/other.bt";
    gConfig->Templates.Append(other);
    LoadUser({Put(1, "my_file.bt", "1", kBase)});
    ASSERT_EQ(repo->InstallEntryById(1, true, false, nullptr), 0);
    EXPECT_EQ(Record("my_file.bt")->name, "my file (2)");
}

TEST_F(RepoInstall, MergeKeepsBothSidesOrMarksOneConflict)
{
    QByteArray v2 = kBase;
    // Version 2 changes only the first line and the user below changes only the last, so a
    // three-way merge against version 1 keeps both changes.
    v2.replace("line one", "LINE ONE");
    LoadUser({Put(1, "m.bt", "1", kBase), Put(2, "m.bt", "2", v2)});
    ASSERT_EQ(repo->InstallEntryById(1, true, false, nullptr), 0);
    QByteArray user = kBase;
    user.replace("line six", "line SIX");
    orvotest::WriteBytes(X("m.bt"), user);
    {
        ScriptedSink sink;
        // The scripted answer picks the Merge button; the ampersand is the button's keyboard
        // mnemonic as written in its text.
        sink.answers = QStringList{"&Merge"};
        ASSERT_EQ(repo->InstallEntryById(2, true, true, nullptr), 0);
        QByteArray both = kBase;
        both.replace("line one", "LINE ONE").replace("line six", "line SIX");
        EXPECT_EQ(orvotest::ReadBytes(X("m.bt")), both);
        // A clean merge reports nothing through Boxes(2).
        EXPECT_TRUE(sink.Boxes(2).isEmpty());
        // The user's file as it stood before the merge is kept beside it with ".premerge", and no
        // ".merged" work file is left behind.
        EXPECT_EQ(orvotest::ReadBytes(X("m.bt.premerge")), user);
        EXPECT_FALSE(QFile::exists(X("m.bt.merged")));
    }
    // Both sides change one byte differently.
    QByteArray v3 = kBase, mine = kBase;
    v3.replace("line three", "line thrXe");
    mine.replace("line three", "line thrYe");
    Rec r3 = Put(3, "m.bt", "3", v3);
    // The index is reloaded so entry 3 exists; entries 1 and 2 both hold kBase, the text that both
    // sides below start from.
    LoadUser({Put(1, "m.bt", "1", kBase), Put(2, "m.bt", "2", kBase), r3});
    // The installed id is set to 1, whose bytes are kBase, so the merge base is the unchanged text
    // and both edits of line three count as changes.
    Record("m.bt")->repositoryId = 1;
    orvotest::WriteBytes(X("m.bt"), mine);
    ScriptedSink sink;
    sink.answers = QStringList{"&Merge"};
    ASSERT_EQ(repo->InstallEntryById(3, true, true, nullptr), 0);
    const QByteArray merged = orvotest::ReadBytes(X("m.bt"));
    // The two edits touch the same line in different ways, so exactly one conflict block with its
    // markers is written into the file.
    EXPECT_EQ(merged.count("<<<<<<<"), 1);
    EXPECT_TRUE(merged.contains("=======")) << merged.constData();
    ASSERT_EQ(sink.Boxes(2).size(), 1) << sink.boxes.join("|").toStdString();
    EXPECT_TRUE(sink.Boxes(2).first().startsWith("1 conflicts were found when merging the files."))
        << sink.boxes.join("|").toStdString();
    // The conflicted path is recorded in RepositoryMergeConflictFiles, while the .premerge copy
    // keeps the user's own text.
    EXPECT_TRUE(gConfig->RepositoryMergeConflictFiles.contains(X("m.bt")));
    EXPECT_FALSE(QFile::exists(X("m.bt.merged")));
    EXPECT_EQ(orvotest::ReadBytes(X("m.bt.premerge")), mine);
}

// An editor holding the installed file with edits not yet saved.
class OpenEditedFile : public RRepositoryHost
{
public:
    // Registers itself as the repository host for its lifetime, so the repository asks it whether
    // the install target is open. The destructor unregisters it so later tests run without an
    // editor.
    OpenEditedFile(const QString &path, const QByteArray &bytes) : m_path(path), m_bytes(bytes)
    {
        RRepositoryHost::Install(this);
    }
    ~OpenEditedFile() override { RRepositoryHost::Install(nullptr); }
    // Only the one path is reported as open and as modified, which makes the install treat the
    // editor's bytes as the user's version.
    bool IsOpen(const QString &path) override { return path == m_path; }
    bool IsOpenAndModified(const QString &path) override { return path == m_path; }
    // Hands over the unsaved bytes instead of the file on disk, and returns false for any other
    // path.
    bool ReadOpenFile(const QString &path, QByteArray *bytes) override
    {
        if (path != m_path)
            return false;
        *bytes = m_bytes;
        return true;
    }
    void ReloadFile(const QString &path) override
    {
        // Re-reads the file from disk after the repository writes it, so Bytes() shows what the
        // editor holds once the merge has been saved.
        if (path == m_path)
            m_bytes = orvotest::ReadBytes(path);
    }
    QByteArray Bytes() const { return m_bytes; }

private:
    QString m_path;
    QByteArray m_bytes;
};

TEST_F(RepoInstall, MergeTakesTheUnsavedEditsOfTheOpenFile)
{
    QByteArray v2 = kBase;
    v2.replace("line one", "LINE ONE");
    LoadUser({Put(1, "o.bt", "1", kBase), Put(2, "o.bt", "2", v2)});
    ASSERT_EQ(repo->InstallEntryById(1, true, false, nullptr), 0);
    QByteArray unsaved = kBase;
    unsaved.replace("line six", "line SIX");
    OpenEditedFile editor(X("o.bt"), unsaved);
    ScriptedSink sink;
    sink.answers = QStringList{"&Merge"};
    ASSERT_EQ(repo->InstallEntryById(2, true, true, nullptr), 0);
    // A single question, naming the open and modified file, receives the Merge answer.
    ASSERT_EQ(sink.boxes.size(), 1);
    EXPECT_TRUE(sink.boxes.first().contains("is currently modified"));
    // The expected result merges version 2's change with the editor's unsaved line six, not with
    // the older file on disk, and the editor is reloaded with the same bytes.
    QByteArray both = v2;
    both.replace("line six", "line SIX");
    EXPECT_EQ(orvotest::ReadBytes(X("o.bt")), both);
    EXPECT_EQ(editor.Bytes(), both);
}

TEST_F(RepoInstall, KeepMovesTheRecordNotTheFileAndCancelChangesNothing)
{
    const QByteArray v2 = kBase + "v2\n";
    LoadUser({Put(1, "k.bt", "1", kBase), Put(2, "k.bt", "2", v2)});
    ASSERT_EQ(repo->InstallEntryById(1, true, false, nullptr), 0);
    orvotest::WriteBytes(X("k.bt"), "user edits");
    {
        ScriptedSink sink;
        // No answer is scripted, so the overwrite question is cancelled: the call returns -90 and
        // the record stays on entry 1.
        EXPECT_EQ(repo->InstallEntryById(2, true, false, nullptr), -90);
        EXPECT_EQ(Record("k.bt")->repositoryId, 1);
    }
    ScriptedSink sink;
    sink.answers = QStringList{"&Keep"};
    // Keep leaves the user's edited file untouched but moves the record to entry 2.
    ASSERT_EQ(repo->InstallEntryById(2, true, false, nullptr), 0);
    EXPECT_EQ(orvotest::ReadBytes(X("k.bt")), "user edits");
    EXPECT_EQ(Record("k.bt")->repositoryId, 2);
}

TEST_F(RepoInstall, OldTemplateRecordIsAskedAboutAndHeadlessCancels)
{
    // A user record with the display name "PNG", pointing at a file outside the repository folder,
    // collides with the name derived from "PNG.bt".
    auto *own = new RTemplateEntry;
    own->name = "PNG";
    own->fileName = "/home/u/PNGTemplate.bt";
    gConfig->Templates.Append(own);
    LoadUser({Put(1, "PNG.bt", "1", kBase)});
    // No user interface: the question answers Cancel.
    EXPECT_EQ(repo->InstallEntryById(1, true, false, nullptr), -90);
    // The cancelled question installs nothing, not even the file.
    EXPECT_FALSE(QFile::exists(X("PNG.bt")));

    ScriptedSink sink;
    sink.answers = QStringList{"&Overwrite"};
    // Overwrite reuses the existing record: it takes the entry id and the repository path, and no
    // second record is added.
    ASSERT_EQ(repo->InstallEntryById(1, true, false, nullptr), 0);
    ASSERT_EQ(sink.boxes.size(), 1);
    EXPECT_TRUE(sink.boxes.first().contains("a record pointing to the file 'PNGTemplate.bt'"));
    EXPECT_EQ(own->repositoryId, 1);
    EXPECT_EQ(own->fileName, "($TEMPLATE_REPOS_DIR)/PNG.bt");
    EXPECT_EQ(gConfig->Templates.Count, 1);
}

TEST_F(RepoInstall, RefusalsBeforeAnyDownload)
{
    ScriptedSink sink;
    Rec newer = Put(1, "n.bt", "1", kBase);
    // A required version far above the running one is refused with a message.
    newer.requires = "99.0.0";
    Rec noHash = Put(2, "h.bt", "1", kBase);
    // An empty hash is refused as well, with its own message.
    noHash.hash.clear();
    LoadUser({newer, noHash});
    // The base address points at an unreachable port, so any attempt to download would fail with a
    // different outcome from the two refusals expected below.
    RRepository::SetBaseAddress("https://127.0.0.1:1/orvoeditor/repository/");
    EXPECT_EQ(repo->InstallEntryById(1, true, false, nullptr), -1);
    EXPECT_EQ(repo->InstallEntryById(2, true, false, nullptr), -1);
    ASSERT_EQ(sink.Boxes(3).size(), 2);
    EXPECT_EQ(sink.Boxes(3)[0], "The file 'n.bt' v1 requires a newer version of Orvo Editor.\n"
                                "Please upgrade to Orvo Editor version 99.0.0 or greater to "
                                "install this file.");
    EXPECT_EQ(sink.Boxes(3)[1],
              "Could not install the file because the file hash was missing from the database.");
    // Neither refusal leaves a record behind.
    EXPECT_EQ(gConfig->Templates.Count, 0);
}

TEST_F(RepoInstall, ScriptsComeWithoutRunOnLoad)
{
    // Put with the kind "script" makes a script entry instead of a template.
    LoadUser({Put(1, "run_me.1sc", "1", "x", "script")});
    ASSERT_EQ(repo->InstallEntryById(1, true, false, nullptr), 0);
    RScriptRecord *s = gConfig->FindScript("run_me.1sc", false, true);
    ASSERT_NE(s, nullptr);
    // The installed script does not run on load and lives under ($SCRIPT_REPOS_DIR).
    EXPECT_EQ(s->runOnLoad, 0);
    EXPECT_EQ(s->fileName, "($SCRIPT_REPOS_DIR)/run_me.1sc");
    // Installing a script adds no template permission records.
    EXPECT_EQ(gConfig->TemplatePermissions.Count, 0);
}

TEST_F(RepoInstall, UninstallAsksForModifiedFilesAndDropsOrphanRecords)
{
    LoadUser({Put(1, "u.bt", "1", kBase), Put(2, "gone.bt", "1", kBase)});
    ASSERT_EQ(repo->InstallEntryById(1, true, false, nullptr), 0);
    orvotest::WriteBytes(X("u.bt"), "changed");
    {
        ScriptedSink sink;
        // The file differs from the installed version and no answer is scripted, so the question
        // is cancelled with -90 and the file is kept.
        EXPECT_EQ(repo->UninstallEntryById(1, true), -90);
        EXPECT_TRUE(QFile::exists(X("u.bt")));
        sink.answers = QStringList{"&Delete"};
        // Delete removes both the file and its record.
        EXPECT_EQ(repo->UninstallEntryById(1, true), 0);
    }
    EXPECT_FALSE(QFile::exists(X("u.bt")));
    EXPECT_EQ(Record("u.bt"), nullptr);

    // A record whose id names no entry: the record goes, the file stays.
    auto *orphan = new RTemplateEntry;
    orphan->fileName = "($TEMPLATE_REPOS_DIR)/gone.bt";
    orphan->repositoryId = 77;
    gConfig->Templates.Append(orphan);
    orvotest::WriteBytes(X("gone.bt"), kBase);
    // The record's id 77 names no entry, so uninstalling entry 2, for the same file name, only
    // drops the record and leaves gone.bt on disk.
    EXPECT_EQ(repo->UninstallEntryById(2, true), 0);
    EXPECT_TRUE(QFile::exists(X("gone.bt")));
    EXPECT_EQ(gConfig->Templates.Count, 0);
}
