// The window's projects: the panels show the project and the open files,
// adding files saves an auto-saving project, and find in files walks it.
#include "FileTestSupport.h"

#include "search/RFindHost.h"
#include "workspace/RProject.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/TFormWorkspace.h"

namespace {

class ProjectsWindow : public mwtest::MainWindowTest
{
protected:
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

} // namespace
