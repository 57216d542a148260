// The workspace trees' commands in the window: which menu entries a
// selection shows, Delete, renaming project folders, removing from the
// project, and drops between sections.
#include "FileTestSupport.h"

#include "workspace/RProject.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/TFormWorkspace.h"

#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <memory>

namespace {

// Each test builds files in the fixture's folder, picks rows of the workspace tree through the
// helpers below, then acts through the context menu, a key press, a rename editor or a drop, and
// checks the status message, the config lists, the project's items and the saved project text. The
// project text fills %1 with true or false for auto_save. It holds folder x containing in.bin, an
// empty closed folder y, and top.bin at the top level. Every test that opens a project closes it
// again with CloseProject(false) before it ends.
const char kWorkspaceProjectText[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<_orvoeditor_project version=\"1.0\">\n"
    " <include_workspace>false</include_workspace>\n"
    " <auto_save>%1</auto_save>\n"
    " <folder name=\"x\" open=\"true\">\n  <file>in.bin</file>\n </folder>\n"
    " <folder name=\"y\" open=\"false\">\n </folder>\n"
    " <file>top.bin</file>\n"
    "</_orvoeditor_project>\n";

class WorkspaceCommands : public mwtest::MainWindowTest
{
protected:
    RTreeWorkspace *Tree() { return w->WorkspacePanel()->Tree(); }
    // Returns the first child of header `kind` whose first column equals `text`, or null when that
    // header or child is absent. The tests use header 1 for Open Files, 2 for Favorite Files, 3
    // for recent files and 5 for the Project section.
    QTreeWidgetItem *Child(int kind, const QString &text)
    {
        QTreeWidgetItem *h = Tree()->Header(kind);
        for (int i = 0; h && i < h->childCount(); ++i)
            if (h->child(i)->text(0) == text)
                return h->child(i);
        return nullptr;
    }
    // Walks the whole tree depth-first and returns the first row backed by a project item of that
    // name. Folders match by their bare name; files are stored by full path, so a bare file name
    // finds nothing here.
    QTreeWidgetItem *ProjectItem(const QString &name)
    {
        for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
            if (RTreeWorkspace::GetProjectItem(*it) &&
                RTreeWorkspace::GetProjectItem(*it)->name == name)
                return *it;
        return nullptr;
    }
    // A failing ASSERT here returns only from this helper, but the test's own assertions still see
    // the failure. NoUpdate makes the first item current without dropping the other selected rows.
    // An empty list makes the current item null.
    void Select(const QList<QTreeWidgetItem *> &items)
    {
        Tree()->clearSelection();
        for (QTreeWidgetItem *item : items) {
            ASSERT_TRUE(item);
            item->setSelected(true);
        }
        Tree()->setCurrentItem(items.value(0), 0, QItemSelectionModel::NoUpdate);
    }
    // Builds the context menu for the current selection and lists the shown entries in menu order,
    // with their & mnemonics, so the expected lists must match text and order exactly.
    QStringList VisibleEntries()
    {
        QStringList out;
        for (QAction *a : Tree()->PrepareContextMenu()->actions())
            if (!a->isSeparator() && a->isVisible())
                out << a->text();
        return out;
    }
    // in.bin and top.bin are written before the project so its file entries point at real files.
    // With autoSave true, project edits reach p.1pj on disk, which the rename and remove tests
    // read back.
    QString OpenProject(bool autoSave)
    {
        MakeFile("in.bin", "in");
        MakeFile("top.bin", "top");
        const QString path = MakeFile(
            "p.1pj", QString::fromLatin1(kWorkspaceProjectText)
                         .arg(autoSave ? QStringLiteral("true") : QStringLiteral("false"))
                         .toUtf8());
        EXPECT_EQ(w->OpenProjectOrWorkspace(path), 0);
        return path;
    }
    // An unreadable file gives an empty array, so the `contains` checks fail instead of throwing.
    QByteArray ReadAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// These three entries end every menu. A selection mixing an open file with a recent file shows
// nothing but them.
const QStringList kFixedEntries = {"Show Pat&h Column", "Workspace Op&tions...", "Allow &Docking"};

TEST_F(WorkspaceCommands, MenuEntriesFollowTheSelection)
{
    const QString a = MakeFile("a.bin", "a");
    const QString r = MakeFile("r.bin", "r");
    config.RecentFiles.Add(r);
    w->RefreshRecentFileViews();
    ASSERT_TRUE(Open(a));
    auto with = [](QStringList list) { return list + kFixedEntries; };

    struct Row
    {
        const char *what;
        std::function<QList<QTreeWidgetItem *>()> items;
        QStringList expected;
    };
    // Each row is selected afresh and the whole visible list compared. The mixed row shows that
    // entries for different sections cancel each other out.
    const std::vector<Row> noProject = {
        {"recent header", [&] { return QList<QTreeWidgetItem *>{Tree()->Header(3)}; },
         with({"&Sort Recent Files", "&Clear Recent Files List"})},
        {"open file", [&] { return QList<QTreeWidgetItem *>{Child(1, a)}; },
         with({"&Activate", "&Close", "&Save", "Add to &Favorites", "&Properties..."})},
        {"open and recent file", [&] { return QList<QTreeWidgetItem *>{Child(1, a), Child(3, r)}; },
         kFixedEntries},
        {"recent file",
         [&] { return QList<QTreeWidgetItem *>{Child(3, r)}; },
         with({"&Open", "Add to &Favorites", "&Sort Recent Files", "&Remove from Recent Files",
               "&Clear Recent Files List"})},
        {"project header", [&] { return QList<QTreeWidgetItem *>{Tree()->Header(5)}; },
         with({"&New Project/Workspace...", "&Open Project/Workspace..."})},
    };
    for (const Row &row : noProject) {
        Select(row.items());
        EXPECT_EQ(VisibleEntries(), row.expected) << row.what;
    }

    OpenProject(false);
    ASSERT_TRUE(Open(a));
    // With a project loaded, a single folder adds Remove from Project and Rename. Two project
    // items drop Add to Project and Rename. An open file gains Add to Project.
    const std::vector<Row> withProject = {
        {"project header", [&] { return QList<QTreeWidgetItem *>{Tree()->Header(5)}; },
         with({"&Add to Project...", "Pro&ject Options...", "&Save Project", "Sa&ve Project As...",
               "&Close Project", "&Edit Project..."})},
        {"project folder", [&] { return QList<QTreeWidgetItem *>{ProjectItem("x")}; },
         with({"&Add to Project...", "Pro&ject Options...", "&Save Project", "Sa&ve Project As...",
               "&Close Project", "&Edit Project...", "&Remove from Project", "Re&name"})},
        {"two project items",
         [&] { return QList<QTreeWidgetItem *>{ProjectItem("x"), ProjectItem("y")}; },
         with({"Pro&ject Options...", "&Save Project", "Sa&ve Project As...", "&Close Project",
               "&Edit Project...", "&Remove from Project"})},
        {"open file", [&] { return QList<QTreeWidgetItem *>{Child(1, a)}; },
         with({"&Activate", "&Close", "&Save", "Add to &Favorites", "Add to Project",
               "&Properties..."})},
    };
    for (const Row &row : withProject) {
        Select(row.items());
        EXPECT_EQ(VisibleEntries(), row.expected) << row.what;
    }
    w->CloseProject(false);
}

TEST_F(WorkspaceCommands, DeleteOnMixedSelectionsSaysCouldNotDelete)
{
    const QString a = MakeFile("a.bin", "a");
    const QString r = MakeFile("r.bin", "r");
    config.RecentFiles.Add(r);
    w->RefreshRecentFileViews();
    ASSERT_TRUE(Open(a));
    // The status is cleared before each press, so the message seen comes from that Delete. Neither
    // mixed selection may close the page or drop r from the recent list, as checked after the
    // loop.
    for (const auto &items : {QList<QTreeWidgetItem *>{Child(1, a), Child(3, r)},
                              QList<QTreeWidgetItem *>{Tree()->Header(3), Child(3, r)}}) {
        Select(items);
        w->ClearStatusMessage();
        QTest::keyClick(Tree(), Qt::Key_Delete);
        EXPECT_EQ(w->GetStatusMessage(), "Could not delete.");
    }
    EXPECT_EQ(PageCount(), 1);
    EXPECT_GE(config.RecentFiles.IndexOf(r), 0);

    // Delete on one recent file removes it from the list.
    Select({Child(3, r)});
    QTest::keyClick(Tree(), Qt::Key_Delete);
    EXPECT_LT(config.RecentFiles.IndexOf(r), 0);
    EXPECT_FALSE(Child(3, r));
}

TEST_F(WorkspaceCommands, RenamingAFolderToASiblingsNameNumbersIt)
{
    // Auto-save is on so that each rename can be checked in the saved project text.
    const QString path = OpenProject(true);
    QTreeWidgetItem *y = ProjectItem("y");
    ASSERT_TRUE(y);
    Select({y});
    Tree()->Action("ActionProjectRename")->trigger();
    auto *editor = Tree()->viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    // Typing x makes y collide with its sibling folder. The folder is then stored as x_1, stays
    // current and is written to disk.
    QTest::keyClicks(editor, "x");
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from a queued call.
    QApplication::processEvents();
    EXPECT_EQ(w->GetStatusMessage(), "Folder name 'x' alread exists.");
    ASSERT_TRUE(ProjectItem("x_1"));
    EXPECT_EQ(Tree()->currentItem(), ProjectItem("x_1"));
    EXPECT_TRUE(ReadAll(path).contains("name=\"x_1\""));
    // Then to a name only a file bears: taken as it is.
    QTreeWidgetItem *renamed = ProjectItem("x_1");
    // Setting the text directly, with no editor, still renames the folder and saves it. A file's
    // item of the same shown name is no clash, since files are stored by full path.
    renamed->setText(0, "top.bin");
    EXPECT_TRUE(ProjectItem("top.bin") && RTreeWorkspace::GetProjectItem(ProjectItem("top.bin"))->IsFolder());
    EXPECT_TRUE(ReadAll(path).contains("name=\"top.bin\""));
    w->CloseProject(false);
}

TEST_F(WorkspaceCommands, RemovingAFolderWithItsFileRemovesOnce)
{
    const QString path = OpenProject(true);
    QTreeWidgetItem *x = ProjectItem("x");
    ASSERT_TRUE(x && x->childCount() == 1);
    // The folder and its only file are both selected. The file goes with the folder, so one
    // removal happens, and y and top.bin remain as the two items.
    Select({x, x->child(0)});
    Tree()->Action("ActionProjectRemove")->trigger();
    EXPECT_EQ(w->GetStatusMessage(), "Removed file from project.");
    EXPECT_FALSE(ProjectItem("x"));
    ASSERT_EQ(w->CurrentProject()->items.size(), 2u);
    EXPECT_FALSE(ReadAll(path).contains("name=\"x\""));
    w->CloseProject(false);
}

TEST_F(WorkspaceCommands, RemovingFromTheProjectReportsWhatWent)
{
    OpenProject(false);
    RProject *project = w->CurrentProject();
    ASSERT_TRUE(project);
    struct Row
    {
        const char *name;
        int removed;
        const char *status;
    } rows[] = {{"top.bin", 1, "Removed 1 file from the project."},
                {"y", 1, "Removed 1 folder from the project."}};
    for (const Row &row : rows) {
        // Files are named by their full path.
        RProjectItem *item = nullptr;
        // The last match wins. For files, the '/' prefix keeps a name from matching the tail of a
        // longer file name.
        for (RProjectItem *q : project->items)
            if (q->name == row.name || q->name.endsWith(QLatin1Char('/') + row.name))
                item = q;
        ASSERT_TRUE(item) << row.name;
        const QString name = item->name;
        w->ClearStatusMessage();
        EXPECT_EQ(w->RemoveFromProject(project, item), row.removed);
        EXPECT_EQ(w->GetStatusMessage(), row.status);
        EXPECT_FALSE(ProjectItem(name)) << row.name;
    }
    EXPECT_TRUE(project->modified);
    // An item the project no longer holds removes nothing.
    RProjectItem stray;
    stray.name = QStringLiteral("gone.bin");
    w->ClearStatusMessage();
    EXPECT_EQ(w->RemoveFromProject(project, &stray), 0);
    EXPECT_EQ(w->GetStatusMessage(), "No files were deleted from the project.");
    w->CloseProject(false);
}

TEST_F(WorkspaceCommands, DropsOpenAddAndMove)
{
    // Without a project nothing lands in the Project section.
    const QString r1 = MakeFile("r1.bin", "1"), r2 = MakeFile("r2.bin", "2"),
                  r3 = MakeFile("r3.bin", "3");
    for (const QString &p : {r1, r2, r3})
        config.RecentFiles.Add(p);
    w->RefreshRecentFileViews();
    Select({Child(3, r1), Child(3, r2), Child(3, r3)});
    // Called with an empty list, the data still carries the selected rows, as the drops below
    // show. The same data is reused for the second drop after the first is refused.
    std::unique_ptr<QMimeData> data(Tree()->mimeData({}));
    ASSERT_TRUE(data);
    // Row -1 drops onto the header itself. Without a project this is refused and reported.
    EXPECT_FALSE(Tree()->dropMimeData(Tree()->Header(5), -1, data.get(), Qt::MoveAction));
    EXPECT_EQ(w->GetStatusMessage(), "Could not add to project since no project was loaded.");

    // Three recent files on Open Files open all three.
    EXPECT_TRUE(Tree()->dropMimeData(Tree()->Header(1), 0, data.get(), Qt::MoveAction));
    EXPECT_EQ(PageCount(), 3);

    // An open, modified file on Favorite Files adds its name, not its title.
    auto *page = gEditorList->At<TFormEdit>(0);
    const QString name = page->GetFileName();
    // One overwritten byte marks the page modified. processEvents lets the tree refresh its title,
    // which then ends in '*', so the row is found by prefix.
    ASSERT_EQ(page->GetFile()->OverwriteBytes(0, 1, "x", -1, RFile::UndoSingle), 1);
    QApplication::processEvents();
    QTreeWidgetItem *open = nullptr;
    for (int i = 0; i < Tree()->Header(1)->childCount(); ++i)
        if (Tree()->Header(1)->child(i)->text(0).startsWith(name))
            open = Tree()->Header(1)->child(i);
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->text(0).endsWith('*'));
    Select({open});
    data.reset(Tree()->mimeData({}));
    // The favorite is stored as the file name, not the starred title. Undo afterwards clears the
    // modification.
    EXPECT_TRUE(Tree()->dropMimeData(Tree()->Header(2), 0, data.get(), Qt::MoveAction));
    EXPECT_TRUE(Child(2, name));
    EXPECT_EQ(config.FavoriteFiles.GetCount(), 1);
    EXPECT_EQ(config.FavoriteFiles.Get(0), name);
    page->Undo();

    // A project item moved onto a folder: the project changes and the item
    // is selected.
    OpenProject(false);
    QTreeWidgetItem *top = nullptr;
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it)
        if (RTreeWorkspace::GetProjectItem(*it) &&
            RTreeWorkspace::GetProjectItem(*it)->name.endsWith("top.bin"))
            top = *it;
    ASSERT_TRUE(top);
    RProjectItem *moved = RTreeWorkspace::GetProjectItem(top);
    Select({top});
    data.reset(Tree()->mimeData({}));
    // Row -1 drops onto folder x itself. The moved item keeps its identity, becomes current and is
    // parented under x.
    EXPECT_TRUE(Tree()->dropMimeData(ProjectItem("x"), -1, data.get(), Qt::MoveAction));
    EXPECT_TRUE(w->CurrentProject()->modified);
    EXPECT_EQ(RTreeWorkspace::GetProjectItem(Tree()->currentItem()), moved);
    EXPECT_EQ(Tree()->currentItem()->parent(), ProjectItem("x"));
    // A folder dropped on Open Files opens nothing.
    Select({ProjectItem("y")});
    data.reset(Tree()->mimeData({}));
    const int pages = PageCount();
    // The drop is accepted, yet a folder has no file to open, so the page count stays the same.
    EXPECT_TRUE(Tree()->dropMimeData(Tree()->Header(1), 0, data.get(), Qt::MoveAction));
    EXPECT_EQ(PageCount(), pages);
    // The flag is cleared so that CloseProject sees an unmodified project.
    w->CurrentProject()->modified = 0;
    w->CloseProject(false);
    w->CloseAllFiles(false, false);
}

} // namespace
