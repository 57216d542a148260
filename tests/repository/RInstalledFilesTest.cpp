// Installed repository files: the modification check, the revert, and the
// same in a real main window with the file open in a page.
#include "../mainwindow/FileTestSupport.h"
#include "RepositoryTestSupport.h"

#include "base/files/RFolders.h"
#include "config/RTemplateEntry.h"
#include "editor/REditOrvo.h"
#include "repository/ui/TFormRepository.h"

#include <QApplication>
#include <QDir>

using namespace repotest;

namespace {

// The two contents differ in every line, so their SHA-1 digests also tell the two installed
// versions apart.
const QByteArray kOne = "// one\nstruct { int a; } x;\n";
const QByteArray kTwo = "// two\nstruct { int b; } y;\n";

// local must end with a separator, because the file names are joined to it by plain concatenation.
// The result is two records of one file, T.bt, versions 1 and 2, each carrying the digest of the
// bytes written for it.
QList<Rec> PutVersions(const QString &local)
{
    QDir().mkpath(local);
    orvotest::WriteBytes(local + "T.v1.bt", kOne);
    orvotest::WriteBytes(local + "T.v2.bt", kTwo);
    Rec a, b;
    a.id = 1;
    b.id = 2;
    a.filename = b.filename = "T.bt";
    a.version = "1";
    b.version = "2";
    a.hash = Sha1(kOne);
    b.hash = Sha1(kTwo);
    return {a, b};
}

class RepoInstalled : public RepoFixture
{};

class RepoWindow : public mwtest::MainWindowTest
{
protected:
    // The path variable source is swapped for config, so "($TEMPLATE_REPOS_DIR)" in installed
    // template entries expands under this test's folder. TearDown restores the saved source.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The record's "($TEMPLATE_REPOS_DIR)" expands from this record.
        savedSource = GetPathVariableSource();
        SetPathVariableSource(&config);
        config.ConfigFileName = dir.filePath("settings.cfg");
        config.SetTemplateRepositoryDirectory(dir.filePath("templates"));
        repo = std::make_unique<RRepository>();
        repo->SetFolders(dir.filePath("config"), dir.filePath("data"));
        w->AttachRepository(repo.get());
        SetNoWarningsMode(false);
    }
    void TearDown() override
    {
        // The window holds the raw pointer from get(), so it is detached before reset destroys the
        // repository; in the other order the window would keep a dangling pointer.
        w->AttachRepository(nullptr);
        repo.reset();
        SetNoWarningsMode(false);
        SetPathVariableSource(savedSource);
        MainWindowTest::TearDown();
    }
    std::unique_ptr<RRepository> repo;
    RPathVariableSource *savedSource = nullptr;
};

} // namespace

// Version 1 is installed from local files. Unmodified, the check returns 1 and reverting refuses
// with -1.
TEST_F(RepoInstalled, CheckAndRevert)
{
    LoadUser(PutVersions(Local()));
    ASSERT_EQ(repo->InstallEntryById(1, true, false, nullptr), 0);
    const QString x = TemplateDir() + "T.bt";
    {
        ScriptedSink sink;
        EXPECT_EQ(TFormRepository::CheckFileModifications(1, nullptr), 1);
        EXPECT_EQ(sink.Boxes(1).value(0), "Modification status for file '" + x + "':\n\nUnmodified");
        EXPECT_EQ(TFormRepository::RevertInstalledFile(1, nullptr), -1);
        EXPECT_EQ(sink.Boxes(1).value(1),
                  "The file '" + x + "' was not reverted because no modifications were found.");
    }
    orvotest::WriteBytes(x, "edited");
    // The edited file is also marked as a merge conflict so the revert can be seen clearing that
    // mark.
    gConfig->AddMergeConflictFile(x);
    {
        ScriptedSink sink;
        // Checking through id 2, the other version of the same file, still reports on the
        // installed copy.
        EXPECT_EQ(TFormRepository::CheckFileModifications(2, nullptr), 1);
        EXPECT_EQ(sink.Boxes(1).value(0), "Modification status for file '" + x + "':\n\nMODIFIED");
        // Escape answers Cancel.
        EXPECT_EQ(TFormRepository::RevertInstalledFile(2, nullptr), -90);
        EXPECT_EQ(orvotest::ReadBytes(x), "edited");
        sink.answers = QStringList{"&Revert"};
        // With "&Revert" scripted, the revert returns 0 and asks about version 1, the installed
        // one. It restores kOne and removes the merge-conflict mark, which then looks up as -1.
        EXPECT_EQ(TFormRepository::RevertInstalledFile(2, nullptr), 0);
        EXPECT_TRUE(sink.boxes.last().startsWith("Would you like to revert file '" + x +
                                                 "' to version 1?"));
    }
    EXPECT_EQ(orvotest::ReadBytes(x), kOne);
    EXPECT_EQ(gConfig->IsMergeConflictFile(x), -1);

    // Gone from disk, and not installed at all.
    QFile::remove(x);
    ScriptedSink sink;
    EXPECT_EQ(TFormRepository::CheckFileModifications(1, nullptr), -1);
    EXPECT_EQ(sink.Boxes(3).value(0), "File '" + x + "' does not appear to exist.");
    // Removing the template entry makes the file uninstalled, so the revert has no status to work
    // from and returns -1.
    gConfig->RemoveTemplate(gConfig->FindTemplate("T.bt", false, true));
    EXPECT_EQ(TFormRepository::RevertInstalledFile(1, nullptr), -1);
    EXPECT_EQ(sink.Boxes(3).value(1), "Could not determine modification status for this file.");
}

// Version 1 is installed, opened in a page, and typed into, so the page is modified while the disk
// still holds kOne. The check is given the page and counts the unsaved edits as MODIFIED.
// Installing version 2 with "&Overwrite" warns about the modified file, writes kTwo to disk, and
// reloads the page unmodified.
TEST_F(RepoWindow, UnsavedPageCountsAsModifiedAndOverwriteReloadsIt)
{
    const QString local = repo->GetLocalDirectory();
    QDir().mkpath(local);
    ASSERT_TRUE(orvotest::WriteBytes(repo->GetIndexFileName(true), IndexXml(PutVersions(local))));
    repo->LoadIndex();
    ASSERT_EQ(repo->InstallEntryById(1, true, false, nullptr), 0);
    const QString x = config.GetTemplateRepositoryDirectory(true) + "T.bt";

    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // HandleArgument opens the path as a command-line argument would, and the new page becomes
    // gCurrentEditor.
    w->HandleArgument(x);
    TFormEdit *page = gCurrentEditor;
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    page->FocusEditor();
    QTest::keyClicks(page->MainView(), QStringLiteral("zz"));
    ASSERT_TRUE(doc->IsModified()) << Bytes(doc).constData();
    EXPECT_EQ(orvotest::ReadBytes(x), kOne);

    ScriptedSink sink;
    EXPECT_EQ(TFormRepository::CheckFileModifications(1, page), 1);
    EXPECT_TRUE(sink.Boxes(1).value(0).endsWith("MODIFIED"));

    sink.answers = QStringList{"&Overwrite"};
    ASSERT_EQ(repo->InstallEntryById(2, true, true, nullptr), 0);
    EXPECT_TRUE(sink.boxes.last().contains("is currently modified"));
    EXPECT_EQ(Bytes(doc), kTwo);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(orvotest::ReadBytes(x), kTwo);
}
