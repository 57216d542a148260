// The window's projects: the panels show the project and the open files,
// adding files saves an auto-saving project, and find in files walks it;
// closing, quitting, Save All and the start-up look after the project and
// its workspace.
#include "FileDialogAnswers.h"
#include "FileTestSupport.h"

#include "search/RFindHost.h"
#include "workspace/TFormFileList.h"
#include "workspace/RProject.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/TFormExplorer.h"
#include "workspace/TFormProject.h"
#include "workspace/TFormWorkspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include "syntax/RTheme.h"
#include "widgets/RSmallWidgets.h"

#include <QLabel>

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
    EXPECT_EQ(panel->Tree()->currentItem(), panel->Tree()->Header(5));
    EXPECT_EQ(w->WorkspacePanel()->Tree()->currentItem(), w->WorkspacePanel()->Tree()->Header(5));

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
    EXPECT_EQ(w->GetStatusMessage(), "Added 1 file to the project.");
    // Adding it again adds nothing and says so.
    w->on_ActionProjectAddCurrentFile_triggered();
    EXPECT_EQ(w->GetStatusMessage(), "No new files were added to the project.");
    EXPECT_EQ(Section(panel, 5), QStringList({"Group", "live", b}));

    w->CloseProject(false);
    EXPECT_EQ(panel->Tree()->Header(5)->text(0), "Project");
    EXPECT_FALSE(RFindHost::Get()->CurrentProject());
    w->CloseAllFiles(false, false);
    EXPECT_TRUE(Section(w->WorkspacePanel(), 1).isEmpty());
    DeleteLiveFiles(RFile::KindDocument);
}

// Project > Add > Existing Folder asks for a directory and the folder's
// options, adds the live folder and says so.
TEST_F(ProjectsWindow, AddingAnExistingFolderSaysSo)
{
    const QString live = dir.filePath("sources");
    QDir().mkpath(live);
    const QString project = MakeFile("f.1pj", ProjectXml(false, false));
    ASSERT_EQ(w->OpenProjectOrWorkspace(project), 0);
    QStringList seen;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            seen << files->windowTitle();
            // A folder dialog answers the folder it shows.
            files->setDirectory(live);
            QMetaObject::invokeMethod(files, "accept");
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            seen << dialog->windowTitle();
            dialog->reject();
        }
    });
    timer.start();
    // The menus follow the opened project before the user can reach them.
    w->UpdateMenus(false);
    ASSERT_TRUE(w->ActionProjectAddExistingFolder->isEnabled());
    w->ActionProjectAddExistingFolder->trigger();
    timer.stop();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen.first(), "Add Existing Folder");
    EXPECT_EQ(Section(w->ProjectPanel(), 5), QStringList({"sources"}));
    EXPECT_EQ(w->GetStatusMessage(), "Added 1 folder to the project.");
    w->CurrentProject()->modified = 0;
    w->CloseProject(false);
}

// Closing a new project that was never saved leaves the open files open:
// no workspace of it holds them.
TEST_F(ProjectsWindow, ClosingAnUnsavedNewProjectKeepsTheFiles)
{
    const QString a = MakeFile("keep.bin", "kkkk");
    ASSERT_TRUE(Open(a));
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer] {
        auto *options = qobject_cast<TFormProject *>(QApplication::activeModalWidget());
        if (!options)
            return;
        timer->stop();
        timer->deleteLater();
        options->CheckStoreWorkspace->setChecked(true);
        QTest::mouseClick(options->AcceptButton, Qt::LeftButton);
    });
    timer->start(20);
    w->on_ActionProjectNew_triggered();
    ASSERT_TRUE(w->CurrentProject());
    ASSERT_TRUE(w->CurrentProject()->untitled && w->CurrentProject()->includeWorkspace);
    TFormOrvoEd::QuestionHook = [](const QString &, int *) { return 2; }; // Discard
    w->on_ActionProjectClose_triggered();
    TFormOrvoEd::QuestionHook = nullptr;
    EXPECT_FALSE(w->CurrentProject());
    EXPECT_EQ(OpenNames(), QStringList({a}));
    EXPECT_EQ(w->GetStatusMessage(), "Closed project.");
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

// New Project asks for the project's options, not for a file name: Create
// installs an untitled project with the chosen options, Escape leaves the
// open one alone.
TEST_F(ProjectsWindow, NewProjectShowsTheOptionsDialog)
{
    const QString old = MakeFile("o.1pj", ProjectXml(false, false));
    ASSERT_EQ(w->OpenProjectOrWorkspace(old), 0);
    for (bool create : {false, true}) {
        // The timer may outlive the test when no dialog shows.
        static QStringList seen;
        static bool doCreate;
        seen.clear();
        doCreate = create;
        auto *timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            seen << dialog->windowTitle();
            auto *options = qobject_cast<TFormProject *>(dialog);
            if (!options) {
                dialog->reject();
                return;
            }
            seen << options->AcceptButton->text();
            if (!doCreate) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            options->CheckRelative->setChecked(false);
            options->CheckAutoSave->setChecked(false);
            QTest::mouseClick(options->AcceptButton, Qt::LeftButton);
        });
        timer->start(20);
        w->on_ActionProjectNew_triggered();
        EXPECT_EQ(seen, QStringList({"Project Options - New Project", "&Create"})) << create;
        RProject *project = w->CurrentProject();
        ASSERT_TRUE(project);
        if (!create) {
            EXPECT_EQ(project->fileName, old);
            continue;
        }
        EXPECT_NE(project->fileName, old);
        EXPECT_TRUE(QFileInfo(project->fileName).fileName().contains(QRegularExpression("^Project\\d+\\.1pj$")))
            << project->fileName.toStdString();
        EXPECT_TRUE(project->untitled && project->modified);
        EXPECT_TRUE(project->absolutePaths);
        EXPECT_FALSE(project->autoSave);
        EXPECT_EQ(w->ProjectPanel()->Tree()->Header(5)->text(0),
                  "Project: " + QFileInfo(project->fileName).completeBaseName() + "*");
        project->modified = 0;
        w->on_ActionProjectClose_triggered();
        EXPECT_FALSE(w->CurrentProject());
        EXPECT_EQ(w->GetStatusMessage(), "Closed project.");
    }
}

// The workspace font setting reaches both trees and the explorer, and the
// explorer takes its theme colours.
TEST_F(ProjectsWindow, PanelsFollowTheWorkspaceFontAndColours)
{
    auto *explorer = qobject_cast<TFormExplorer *>(w->DockExplorer->widget());
    ASSERT_TRUE(explorer && w->WorkspacePanel() && w->ProjectPanel());
    for (int size : {19, 8}) {
        const QFont font(QStringLiteral("DejaVu Sans"), size);
        config.FontWorkspace = font;
        w->ApplyFonts();
        EXPECT_EQ(w->WorkspacePanel()->Tree()->font(), font) << size;
        EXPECT_EQ(w->ProjectPanel()->Tree()->header()->font(), font) << size;
        EXPECT_EQ(explorer->TreeExplorer->font(), font) << size;
    }
    w->ApplyThemeColors(false);
    const RTheme &theme = RTheme::Current();
    EXPECT_EQ(explorer->TreeExplorer->palette().color(QPalette::Base), theme.GetColor(78));
    EXPECT_EQ(explorer->TreeExplorer->palette().color(QPalette::Text), theme.GetColor(77));
    EXPECT_EQ(explorer->palette().color(QPalette::Window), theme.GetColor(78));
}

// Favorite Files shows the favourite mark as soon as the option changes.
TEST_F(ProjectsWindow, FavoriteIconsFollowTheOption)
{
    const QString f = MakeFile("fav.bt", "x");
    config.WorkspaceFavoriteIcons = 0;
    w->WorkspacePanel()->AddFavorite(f);
    QTreeWidgetItem *h = w->WorkspacePanel()->Tree()->Header(2);
    ASSERT_TRUE(h && h->childCount() == 1);
    const qint64 plain = h->child(0)->icon(0).cacheKey();
    config.WorkspaceFavoriteIcons = 1;
    w->ApplyOptionsToWindow();
    h = w->WorkspacePanel()->Tree()->Header(2);
    ASSERT_TRUE(h && h->childCount() == 1);
    EXPECT_NE(h->child(0)->icon(0).cacheKey(), plain);
    w->WorkspacePanel()->RemoveFavorite(f);
}

} // namespace

namespace {
// The open project shows in the title, with "*" while it has changes; with
// the tabs in the title bar it stands in its own label beside them.
TEST_F(ProjectsWindow, TheTitleNamesTheOpenProject)
{
    const QString a = MakeFile("a.bin", "aaaa");
    const QString project = MakeFile("Plans.1pj", ProjectXml(false, false));
    ASSERT_EQ(w->OpenProjectOrWorkspace(project), 0);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Orvo Editor [Plans]"));
    EXPECT_TRUE(frame->PlainLabel()->isHidden());
    TFormEdit *page = Open(a);
    ASSERT_TRUE(page);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("a.bin - Orvo Editor [Plans]"));
    EXPECT_EQ(frame->TitleLabel()->text(), frame->windowTitle());
    w->on_ActionProjectAddCurrentFile_triggered();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("a.bin - Orvo Editor [Plans*]"));

    // Tabs in the title bar: the project moves to its own label.
    config.TabTitleBar = 1;
    w->On_UpdateTabsLocation();
    w->UpdateTitle();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("a.bin - Orvo Editor"));
    EXPECT_FALSE(frame->PlainLabel()->isHidden());
    EXPECT_EQ(frame->PlainLabel()->text(), QStringLiteral(" [Plans*]"));

    ASSERT_EQ(w->SaveProject(false), 0);
    EXPECT_EQ(frame->PlainLabel()->text(), QStringLiteral(" [Plans]"));
    w->CloseProject(false);
    EXPECT_TRUE(frame->PlainLabel()->isHidden());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("a.bin - Orvo Editor"));
    w->CloseAllFiles(false, false);
}
} // namespace

namespace {

// Open Project and Save Project As start where the modes of their dialog
// kinds say, and remember the folder chosen.
TEST_F(ProjectsWindow, ProjectDialogsFollowTheirFolderModes)
{
    for (const char *sub : {"kept", "chosen", "shared", "named", "saved"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(sub)));
    auto folder = [&](const char *sub) {
        return QDir(dir.filePath(QString::fromLatin1(sub))).absolutePath();
    };
    const QString chosen = MakeFile("chosen/c.1pj", ProjectXml(false, false));
    const QString named = MakeFile("named/n.1pj", ProjectXml(false, false));
    orvotest::FileDialogAnswers answers;

    // Mode 1: the remembered project folder, then the one just chosen.
    config.DirectoryModes[8] = 1;
    config.LastProjectDirectory = folder("kept") + QLatin1Char('/');
    answers.Pick(chosen);
    w->ActionProjectOpen->trigger();
    ASSERT_TRUE(w->CurrentProject());
    EXPECT_EQ(QFileInfo(w->CurrentProject()->fileName), QFileInfo(chosen));
    EXPECT_EQ(config.LastProjectDirectory, folder("chosen") + QLatin1Char('/'));
    answers.Cancel();
    w->ActionProjectOpen->trigger();
    // Mode 0: the folder all dialogs share.
    config.DirectoryModes[8] = 0;
    config.LastDirectory = folder("shared") + QLatin1Char('/');
    answers.Cancel();
    w->ActionProjectOpen->trigger();
    ASSERT_EQ(answers.shown.size(), 3);
    EXPECT_EQ(answers.shown[0].directory, folder("kept"));
    EXPECT_EQ(answers.shown[1].directory, folder("chosen"));
    EXPECT_EQ(answers.shown[2].directory, folder("shared"));
    w->CloseProject(false);

    // Mode 3 starts a named project's Save As in its own folder; the
    // folder saved to is remembered.
    ASSERT_EQ(w->OpenProjectOrWorkspace(named), 0);
    config.DirectoryModes[9] = 3;
    answers.shown.clear();
    answers.Pick(folder("saved") + QStringLiteral("/s.1pj"));
    w->ActionProjectSaveAs->trigger();
    ASSERT_EQ(answers.shown.size(), 1);
    EXPECT_EQ(answers.shown[0].directory, folder("named"));
    EXPECT_TRUE(QFileInfo::exists(folder("saved") + QStringLiteral("/s.1pj")));
    EXPECT_EQ(config.LastProjectDirectory, folder("saved") + QLatin1Char('/'));
    answers.Stop();
    w->CloseProject(false);
}

} // namespace
