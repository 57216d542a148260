// The window's projects: the panels show the project and the open files,
// adding files saves an auto-saving project, and find in files walks it;
// closing, quitting, Save All and the start-up look after the project and
// its workspace.
#include "FileTestSupport.h"

#include "search/RFindHost.h"
#include "workspace/TFormFileList.h"
#include "workspace/RProject.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/TFormWorkspace.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QTreeWidget>

namespace {

QByteArray ProjectXml(bool workspace, bool autoSave)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<_orvoeditor_project version=\"1.0\">\n <include_workspace>") +
           (workspace ? "true" : "false") + "</include_workspace>\n <auto_save>" +
           (autoSave ? "true" : "false") + "</auto_save>\n</_orvoeditor_project>\n";
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ProjectsWindow : public mwtest::MainWindowTest
{
protected:
    QStringList OpenNames() const
    {
        QStringList out;
        for (int i = 0; i < PageCount(); ++i)
            out << gEditorList->At<TFormEdit>(i)->GetFileName();
        return out;
    }
    QStringList Section(TFormWorkspaceBase *panel, int kind)
    {
        QStringList out;
        QTreeWidgetItem *h = panel->Tree()->Header(kind);
        for (int i = 0; h && i < h->childCount(); ++i)
            out << h->child(i)->text(0);
        return out;
    }
};

TEST_F(ProjectsWindow, OpenAddSaveAndFind)
{
    ASSERT_TRUE(w->WorkspacePanel());
    ASSERT_TRUE(w->ProjectPanel());
    const QString a = MakeFile("a.bin", "aaaa");
    const QString b = MakeFile("B.bin", "bbbb");
    QDir().mkpath(dir.filePath("live"));
    const QString project =
        MakeFile("x.1pj", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<_orvoeditor_project version=\"1.0\">\n"
                          " <include_workspace>false</include_workspace>\n"
                          " <folder name=\"Group\" open=\"true\">\n  <file>a.bin</file>\n"
                          " </folder>\n <folder name=\"live\" open=\"false\" dir=\"live\" "
                          "filter=\"*.c\" subdirs=\"true\">\n </folder>\n"
                          "</_orvoeditor_project>\n");
    ASSERT_EQ(w->OpenProjectOrWorkspace(project), 0);
    TFormOutputProject *panel = w->ProjectPanel();
    EXPECT_EQ(panel->Tree()->Header(5)->text(0), "Project: x");
    EXPECT_EQ(w->WorkspacePanel()->Tree()->Header(1)->text(0), "Open Files");
    EXPECT_EQ(Section(panel, 5), QStringList({"Group", "live"}));

    // Find in files sees files, groups and live folders.
    const auto *items = RFindHost::Get()->CurrentProject();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].kind, int(RFindProjectItem::Group));
    EXPECT_EQ((*items)[0].children.at(0).path, a);
    EXPECT_EQ((*items)[1].kind, int(RFindProjectItem::Folder));
    EXPECT_EQ((*items)[1].masks, "*.c");

    // Open Files follows the pages in name order.
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(Open(b));
    EXPECT_EQ(Section(w->WorkspacePanel(), 1).size(), 2);
    for (int i = 0; i < PageCount(); ++i) {
        auto *page = gEditorList->At<TFormEdit>(i);
        EXPECT_EQ(Section(w->WorkspacePanel(), 1).value(page->workspaceIndex), page->GetTitle());
    }

    // Adding the current file marks the project and, as it saves itself,
    // writes it.
    w->on_ActionProjectAddCurrentFile_triggered();
    EXPECT_FALSE(w->CurrentProject()->modified);
    QFile f(project);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains(" <file>B.bin</file>\n"));
    EXPECT_EQ(Section(panel, 5), QStringList({"Group", "live", b}));

    w->CloseProject(false);
    EXPECT_EQ(panel->Tree()->Header(5)->text(0), "Project");
    EXPECT_FALSE(RFindHost::Get()->CurrentProject());
    w->CloseAllFiles(false, false);
    EXPECT_TRUE(Section(w->WorkspacePanel(), 1).isEmpty());
    DeleteLiveFiles(RFile::KindDocument);
}

// The question names the project; Escape and Cancel keep it open, Discard
// lets it go unsaved and Save writes it first. Only a closed project is
// forgotten for the next start.
TEST_F(ProjectsWindow, ClosingAModifiedProjectAsksToSaveIt)
{
    const QString a = MakeFile("a.bin", "aaaa");
    const QString project = MakeFile("m.1pj", ProjectXml(false, false));
    struct Case
    {
        int answer, result;
        bool open, written;
    } const cases[] = {{1, -1, true, false}, {2, 0, false, false}, {0, 0, false, true}};
    for (const Case &c : cases) {
        ASSERT_EQ(w->OpenProjectOrWorkspace(project), 0);
        w->AddFilesToProject({a}, nullptr);
        ASSERT_TRUE(w->CurrentProject()->modified);
        questions.clear();
        answers = {{c.answer, 0}};
        EXPECT_EQ(w->CloseProject(true), c.result) << c.answer;
        EXPECT_EQ(questions, QStringList{"Save changes to project 'm.1pj'?"});
        EXPECT_EQ(w->CurrentProject() != nullptr, c.open) << c.answer;
        EXPECT_EQ(ReadAll(project).contains("a.bin"), c.written) << c.answer;
        EXPECT_EQ(config.LastProjectFile, c.open ? project : QString()) << c.answer;
        EXPECT_EQ(w->ProjectPanel()->Tree()->Header(5)->text(0),
                  c.open ? "Project: m*" : "Project");
        if (c.open) {
            w->CurrentProject()->modified = 0;
            ASSERT_EQ(w->CloseProject(false), 0);
        }
    }
}

// A project that keeps its workspace takes its files along when it closes
// and brings the files from before it back; its workspace is written, so
// opening it again shows its files.
TEST_F(ProjectsWindow, AProjectWithItsWorkspaceTakesItsFilesAlong)
{
    const QString before = MakeFile("before.bin", "1111");
    const QString in = MakeFile("in.bin", "2222");
    const QString project = MakeFile("k.1pj", ProjectXml(true, true));
    ASSERT_TRUE(Open(before));
    w->SaveLastRunLayout();
    ASSERT_EQ(w->OpenProjectOrWorkspace(project), 0);
    EXPECT_EQ(OpenNames(), QStringList{before});
    TFormEdit *page = Open(in);
    ASSERT_TRUE(page);
    TFormEdit *old = gEditorList->At<TFormEdit>(OpenNames().indexOf(before));
    ASSERT_TRUE(old);
    ASSERT_EQ(w->CloseFile(old, true, false, 1), 1);
    ASSERT_EQ(OpenNames(), QStringList{in});

    // Cancelling a modified file's question keeps the project and its files.
    ASSERT_EQ(page->GetFile()->InsertBytes(0, 1, "x", -1, RFile::UndoSingle), 1);
    answers = {{1, 0}};
    EXPECT_EQ(w->CloseProject(true), -1);
    EXPECT_TRUE(w->CurrentProject());
    EXPECT_EQ(OpenNames(), QStringList{in});

    answers = {{2, 0}};
    EXPECT_EQ(w->CloseProject(true), 0);
    EXPECT_FALSE(w->CurrentProject());
    EXPECT_EQ(OpenNames(), QStringList{before});
    EXPECT_EQ(ReadAll(in), "2222");

    ASSERT_EQ(w->OpenProjectOrWorkspace(project), 0);
    EXPECT_EQ(OpenNames(), QStringList{in});
    EXPECT_EQ(w->CloseProject(false), 0);
    EXPECT_EQ(PageCount(), 0);
}

// Quitting asks about a modified project after the files; a cancel stops the
// quit. Discarding leaves the project file as it was but writes the
// workspace, and the project is opened again at the next start.
TEST_F(ProjectsWindow, QuittingAsksAboutTheProjectAndKeepsItsWorkspace)
{
    const QString in = MakeFile("q.bin", "qqqq");
    const QString project = MakeFile("q.1pj", ProjectXml(true, false));
    const QString workspace = RProject::GetWorkspaceFileName(project);
    ASSERT_EQ(w->OpenProjectOrWorkspace(project), 0);
    ASSERT_TRUE(Open(in));
    w->AddFilesToProject({in}, nullptr);
    questions.clear();
    answers = {{1, 0}};
    EXPECT_FALSE(w->QueryCloseAll());
    EXPECT_FALSE(IsQuitting());
    EXPECT_EQ(questions, QStringList{"Save changes to project 'q.1pj'?"});
    EXPECT_TRUE(w->CurrentProject());
    EXPECT_FALSE(QFile::exists(workspace));

    answers = {{2, 0}};
    EXPECT_TRUE(w->QueryCloseAll());
    EXPECT_TRUE(IsQuitting());
    EXPECT_FALSE(ReadAll(project).contains("q.bin"));
    EXPECT_TRUE(ReadAll(workspace).contains("q.bin"));
    EXPECT_EQ(config.LastProjectFile, project);
}

// Save All writes the project's workspace, and fails when it cannot.
TEST_F(ProjectsWindow, SaveAllWritesTheProjectWorkspace)
{
    const QString in = MakeFile("s.bin", "ssss");
    const QString project = MakeFile("s.1pj", ProjectXml(true, true));
    const QString workspace = RProject::GetWorkspaceFileName(project);
    ASSERT_EQ(w->OpenProjectOrWorkspace(project), 0);
    ASSERT_TRUE(Open(in));
    QFile::remove(workspace);
    EXPECT_EQ(w->on_ActionFileSaveAll_triggered(), 0);
    EXPECT_TRUE(ReadAll(workspace).contains("s.bin"));

    QFile::remove(workspace);
    ASSERT_TRUE(QDir().mkpath(workspace));
    EXPECT_EQ(w->on_ActionFileSaveAll_triggered(), -1);
    ASSERT_TRUE(QDir(workspace).removeRecursively());
    EXPECT_EQ(w->CloseProject(false), 0);
}

// The start-up reopens the last project when the settings remember it and
// forgets one that cannot be read.
TEST_F(ProjectsWindow, StartUpReopensTheLastProject)
{
    config.StartupAction = 2;
    const QString project = MakeFile("l.1pj", ProjectXml(false, true));
    const QString gone = dir.filePath("gone.1pj");
    struct Case
    {
        int remember;
        QString path, kept;
        bool open;
    } const cases[] = {{0, project, project, false}, {1, project, project, true}, {1, gone, {}, false}};
    for (const Case &c : cases) {
        config.RememberLastProject = c.remember;
        config.LastProjectFile = c.path;
        w->RunStartupActions();
        EXPECT_EQ(w->CurrentProject() != nullptr, c.open) << c.remember << " " << c.path.toStdString();
        EXPECT_EQ(config.LastProjectFile, c.kept) << c.remember << " " << c.path.toStdString();
        if (w->CurrentProject())
            ASSERT_EQ(w->CloseProject(false), 0);
    }
}

// Templates and scripts an upgrade installed from the repository are listed
// once at start-up.
TEST_F(ProjectsWindow, StartUpListsTheFilesTheRepositoryReplaced)
{
    config.StartupAction = 2;
    config.UpgradeInstalledNames = QStringList{"/old/BMP.bt", "=> /new/Repository/BMP.bt"};
    // The timer may outlive the test when no dialog shows.
    static QString title;
    static int rows;
    title.clear();
    rows = -1;
    QTimer::singleShot(50, [] {
        auto *list = qobject_cast<TFormFileList *>(QApplication::activeModalWidget());
        if (!list)
            return;
        title = list->windowTitle();
        rows = list->TreeFiles->topLevelItemCount();
        list->accept();
    });
    w->RunStartupActions();
    EXPECT_EQ(title, "Repository - File Replacements");
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(config.UpgradeInstalledNames.isEmpty());

    title.clear();
    w->RunStartupActions();
    EXPECT_TRUE(title.isEmpty());
}

} // namespace
