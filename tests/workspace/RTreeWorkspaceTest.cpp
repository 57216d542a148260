// The workspace tree: Open Files positions, recent and favourite sections,
// captions and the Project section.
#include "RecordingSink.h"

#include "config/RConfig.h"
#include "widgets/REditPage.h"
#include "workspace/RProject.h"
#include "workspace/RTreeWorkspace.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fixture that points gConfig at a local RConfig for the test's lifetime and feeds the tree its
// open editors through two static hooks that read the fixture's `pages` list.
class TreeWorkspace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old pointer is kept so TearDown can restore it; every RecentFiles, RecentProjects
        // and FavoriteFiles change in these tests goes to the local `config`.
        saved = gConfig;
        gConfig = &config;
        // Returns raw pointers in the order the pages were opened; `pages` keeps ownership, so the
        // pointers are only good until the next Close.
        RTreeWorkspace::PagesHook = [this] {
            std::vector<REditPage *> out;
            for (auto &p : pages)
                out.push_back(p.get());
            return out;
        };
        // A path counts as open only when it equals a page's current title exactly, so a title
        // with a trailing '*' does not match the bare path.
        RTreeWorkspace::IsOpenHook = [this](const QString &path) {
            for (auto &p : pages)
                if (p->GetTitle() == path)
                    return true;
            return false;
        };
        // Built in WORKSPACE_MODE_ALL so that every section the tests read through Header(1) to
        // Header(6) is present.
        tree.Init(WORKSPACE_MODE_ALL, 0);
    }
    void TearDown() override
    {
        // The hooks are static and capture `this`; clearing them keeps a later test from calling
        // into a destroyed fixture.
        RTreeWorkspace::PagesHook = nullptr;
        RTreeWorkspace::IsOpenHook = nullptr;
        gConfig = saved;
    }
    // Passing -1 as the index asks the tree for a new row; ExpectOpenFilesConsistent then checks
    // that the tree gave the page a valid workspaceIndex.
    REditPage *Open(const QString &title)
    {
        // The page goes into `pages` before the tree hears of it, so PagesHook already reports it
        // during UpdateOpenFile.
        pages.push_back(std::make_unique<REditPage>());
        pages.back()->SetTitle(title);
        tree.UpdateOpenFile(-1, title);
        return pages.back().get();
    }
    // Passes the page's current row so the tree moves that row instead of adding a second one.
    void Retitle(REditPage *page, const QString &title)
    {
        page->SetTitle(title);
        tree.UpdateOpenFile(page->workspaceIndex, title);
    }
    void Close(size_t i)
    {
        // The index is read first because erasing destroys the page; the page leaves `pages`
        // before RemoveOpenFile, so the hooks no longer report it.
        const int at = pages[i]->workspaceIndex;
        pages.erase(pages.begin() + long(i));
        tree.RemoveOpenFile(at);
    }
    // Column-0 texts of one section's rows in row order; the `h &&` test yields an empty list when
    // Header returns null.
    QStringList Children(int kind)
    {
        QStringList out;
        QTreeWidgetItem *h = tree.Header(kind);
        for (int i = 0; h && i < h->childCount(); ++i)
            out << h->child(i)->text(0);
        return out;
    }
    // Checks the Open Files section against `pages`: one row per page, each page on its own row,
    // both columns showing the title, the icon GetFileIcon gives, and rows sorted by file name.
    void ExpectOpenFilesConsistent()
    {
        QTreeWidgetItem *h = tree.Header(1);
        // An ASSERT inside this void helper only ends the helper, so the caller checks HasFailure
        // itself.
        ASSERT_EQ(h->childCount(), int(pages.size()));
        // Counts how many pages claim each row; with the counts equal, every row seen exactly once
        // means the indexes form a permutation.
        std::vector<int> seen(pages.size(), 0);
        for (auto &p : pages) {
            ASSERT_GE(p->workspaceIndex, 0);
            ASSERT_LT(p->workspaceIndex, int(pages.size()));
            ++seen[size_t(p->workspaceIndex)];
            QTreeWidgetItem *row = h->child(p->workspaceIndex);
            EXPECT_EQ(row->text(0), p->GetTitle());
            EXPECT_EQ(row->text(1), p->GetTitle()) << "the path column";
            // Icons are compared by cacheKey, asking GetFileIcon for the row's own type so the
            // icon kind matches what the tree would build.
            EXPECT_EQ(row->icon(0).cacheKey(),
                      RTreeWorkspace::GetFileIcon(p->GetTitle(), row->type()).cacheKey())
                << p->GetTitle().toStdString();
        }
        for (int s : seen)
            EXPECT_EQ(s, 1);
        // Sorting uses only the last path segment and QString::compare, which compares UTF-16 code
        // units: "/y/B.txt" precedes "/x/a.txt" because 'B' (66) is below 'a' (97).
        for (int i = 1; i < h->childCount(); ++i)
            EXPECT_LE(h->child(i - 1)->text(0).section('/', -1).compare(
                          h->child(i)->text(0).section('/', -1)),
                      0);
    }

    // Members are destroyed in reverse order, so `tree` goes first, before the pages its hooks
    // report and the config it reads.
    orvotest::RecordingSink sink;
    RConfig config;
    RConfig *saved = nullptr;
    std::vector<std::unique_ptr<REditPage>> pages;
    RTreeWorkspace tree;
};

TEST_F(TreeWorkspace, OpenFilesPositionsFollowOpensTitlesAndCloses)
{
    Open("/x/a.txt");
    Open("/y/B.txt");
    // Upper case sorts before lower case, and the folders are ignored.
    EXPECT_EQ(Children(1), QStringList({"/y/B.txt", "/x/a.txt"})) << "code-unit order";
    // A fixed seed makes the 200 steps the same on every run, so a failing step can be reproduced.
    QRandomGenerator rng(28);
    // The names mix case, share file names ("a.bin", "a.bt") and can repeat, so two pages may
    // carry the same title.
    const QStringList names = {"/d/a.bin", "/d/Z.bin", "/e/m.txt", "/f/b.c",
                               "/g/zz",    "/h/A1",    "/t/a.bt",  "/s/run.1sc"};
    for (int step = 0; step < 200; ++step) {
        const int op = int(rng.bounded(4));
        // With no pages left, every step opens one, so the other operations always have a page to
        // pick.
        if (op == 0 || pages.empty()) {
            Open(names[int(rng.bounded(names.size()))]);
        } else if (op == 1) {
            REditPage *p = pages[rng.bounded(quint32(pages.size()))].get();
            // Toggling a trailing '*' changes the title; "a.txt*" sorts right after "a.txt", so a
            // row may need to move past rows with equal or nearby names.
            Retitle(p, p->GetTitle().endsWith('*') ? p->GetTitle().chopped(1)
                                                   : p->GetTitle() + "*");
        } else if (op == 2) {
            // Save As to a name that sorts elsewhere.
            Retitle(pages[rng.bounded(quint32(pages.size()))].get(),
                    names[int(rng.bounded(names.size()))]);
        } else {
            Close(rng.bounded(quint32(pages.size())));
        }
        ExpectOpenFilesConsistent();
        // Stops at the first bad step so one fault does not repeat as 200 steps of failures.
        if (HasFailure())
            return;
    }
}

TEST_F(TreeWorkspace, RecentSectionsAndCaptions)
{
    for (const char *f : {"/r/old.bin", "/r/mid.bin", "/r/new.bin"})
        config.RecentFiles.Add(f);
    config.RecentProjects.Add("/p/other.1pj");
    config.RecentProjects.Add("/p/x.1pj");
    tree.RefreshRecentFiles();
    tree.RefreshRecentProjects();
    // The last file added is listed first.
    EXPECT_EQ(Children(3), QStringList({"/r/new.bin", "/r/mid.bin", "/r/old.bin"}));

    // Opening hides a recent file; closing brings it back at its place.
    REditPage *p = Open("/r/mid.bin");
    // Adding it again moves it to the front of the stored list while it is open and hidden.
    config.RecentFiles.Add("/r/mid.bin");
    tree.UpdateRecentFile("/r/mid.bin");
    EXPECT_EQ(Children(3), QStringList({"/r/new.bin", "/r/old.bin"}));
    Close(0);
    Q_UNUSED(p);
    // After the close, the row reappears first because it was the file added last.
    tree.UpdateRecentFile("/r/mid.bin");
    EXPECT_EQ(Children(3), QStringList({"/r/mid.bin", "/r/new.bin", "/r/old.bin"}));

    RProject project("/p/x.1pj");
    // A modified project adds '*' to the Project caption: "/p/x.1pj" shows as "x*".
    project.modified = 1;
    tree.SetProject(&project);
    tree.RefreshRecentProjects();
    EXPECT_EQ(Children(6), QStringList({"/p/other.1pj"})) << "the current project is not recent";
    EXPECT_EQ(tree.Header(5)->text(0), "Project: x*");
    // With includeWorkspace as constructed, the Open Files caption also names the project; setting
    // it to 0 drops the suffix.
    EXPECT_EQ(tree.Header(1)->text(0), "Open Files: x");
    project.includeWorkspace = 0;
    project.modified = 0;
    tree.SetProject(&project);
    EXPECT_EQ(tree.Header(5)->text(0), "Project: x");
    EXPECT_EQ(tree.Header(1)->text(0), "Open Files");
    // With no project, the caption falls back to plain "Project".
    tree.SetProject(nullptr);
    EXPECT_EQ(tree.Header(5)->text(0), "Project");

    // Only RecentFiles.Maximum is set to 0, yet both the recent-files and recent-projects sections
    // are expected empty.
    config.RecentFiles.Maximum = 0;
    tree.RefreshRecentFiles();
    tree.RefreshRecentProjects();
    EXPECT_TRUE(Children(3).isEmpty());
    EXPECT_TRUE(Children(6).isEmpty());
}

TEST_F(TreeWorkspace, FavoritesAddOnceAndRemoveByPath)
{
    tree.AddFavorite("/f/b.bin");
    tree.AddFavorite("/f/a.bin");
    // A second add of the same path leaves one row and one stored entry.
    tree.AddFavorite("/f/b.bin");
    // Rows and the stored list are both sorted, whatever the order of adding.
    EXPECT_EQ(Children(2), QStringList({"/f/a.bin", "/f/b.bin"}));
    ASSERT_EQ(config.FavoriteFiles.GetCount(), 2);
    EXPECT_EQ(config.FavoriteFiles.Get(0), "/f/a.bin");
    // A stored list out of the rows' order still removes the right row.
    config.FavoriteFiles.Delete(0);
    config.FavoriteFiles.Append(QStringLiteral("/f/a.bin"));
    tree.RemoveFavorite("/f/b.bin");
    EXPECT_EQ(Children(2), QStringList({"/f/a.bin"}));
    ASSERT_EQ(config.FavoriteFiles.GetCount(), 1);
    EXPECT_EQ(config.FavoriteFiles.Get(0), "/f/a.bin");
}

TEST_F(TreeWorkspace, ProjectSectionBuildsOnlyOpenFolders)
{
    RProject project("/p/x.1pj");
    // A closed folder: the tree should give it an expand indicator but no child rows until it is
    // expanded.
    RProjectItem *closed = project.AddItem("Closed", nullptr, PROJECT_ITEM_FOLDER, false, false, -1);
    project.AddItem("/p/in.bin", closed, PROJECT_ITEM_FILE, false, false, -1);
    RProjectItem *live = project.AddItem("L", nullptr, PROJECT_ITEM_LIVE_FOLDER, false, false, -1);
    // The live folder points at a directory that does not exist; the row still shows it, with a
    // trailing '/'.
    live->dir = "/nonexistent-dir";
    project.AddItem("/p/top.bin", nullptr, PROJECT_ITEM_FILE, false, false, -1);
    tree.SetProject(&project);
    QTreeWidgetItem *h = tree.Header(5);
    ASSERT_EQ(h->childCount(), 3);
    QTreeWidgetItem *c = h->child(0);
    EXPECT_EQ(c->childCount(), 0);
    EXPECT_EQ(c->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(c->text(1), "Closed");
    EXPECT_EQ(h->child(1)->text(1), "/nonexistent-dir/");
    // File rows cannot be edited in place.
    EXPECT_FALSE(h->child(2)->flags() & Qt::ItemIsEditable);
    // Selecting an item inside a closed folder leaves no current item.
    tree.SelectProjectItem(closed->children[0]);
    EXPECT_EQ(tree.currentItem(), nullptr) << "nothing to select inside a closed folder";

    // Expanding the row writes back to the model (`open` becomes true) and builds the child row,
    // which maps back to the same RProjectItem.
    c->setExpanded(true);
    EXPECT_TRUE(closed->open);
    ASSERT_EQ(c->childCount(), 1);
    EXPECT_EQ(RTreeWorkspace::GetProjectItem(c->child(0)), closed->children[0]);
    tree.SelectProjectItem(closed->children[0]);
    EXPECT_EQ(tree.currentItem(), c->child(0));
    // Collapsing clears `open` and drops the child rows again.
    c->setExpanded(false);
    EXPECT_FALSE(closed->open);
    EXPECT_EQ(c->childCount(), 0);
}

// Rows of a newly shown project are built before they join the tree; its
// open folders, nested too, must still show open and its closed ones closed.
TEST_F(TreeWorkspace, NewProjectRowsShowTheirFoldersOpenOrClosed)
{
    RProject project("/p/x.1pj");
    // Outer and Inner are created open, Shut closed; the rows must reflect this even though they
    // are built before joining the tree.
    RProjectItem *outer = project.AddItem("Outer", nullptr, PROJECT_ITEM_FOLDER, true, false, -1);
    RProjectItem *inner = project.AddItem("Inner", outer, PROJECT_ITEM_FOLDER, true, false, -1);
    project.AddItem("/p/deep.bin", inner, PROJECT_ITEM_FILE, false, false, -1);
    RProjectItem *shut = project.AddItem("Shut", outer, PROJECT_ITEM_FOLDER, false, false, -1);
    project.AddItem("/p/hidden.bin", shut, PROJECT_ITEM_FILE, false, false, -1);
    tree.SetProject(&project);
    QTreeWidgetItem *o = tree.Header(5)->child(0);
    ASSERT_EQ(o->childCount(), 2);
    EXPECT_TRUE(o->isExpanded());
    EXPECT_TRUE(o->child(0)->isExpanded());
    ASSERT_EQ(o->child(0)->childCount(), 1);
    EXPECT_FALSE(o->child(1)->isExpanded());
    EXPECT_EQ(o->child(1)->childCount(), 0);
    tree.SelectProjectItem(inner->children[0]);
    // A file two levels down can be selected because both of its folders are open.
    EXPECT_EQ(tree.currentItem(), o->child(0)->child(0));
    // Collapsing by hand still closes the folder.
    o->child(0)->setExpanded(false);
    EXPECT_FALSE(inner->open);
    // The project is detached before it goes out of scope so the tree keeps no pointer to it.
    tree.SetProject(nullptr);
}

TEST_F(TreeWorkspace, ReusedRowsShowTheirNewItemsPathAndIcon)
{
    // Rows are reused by position: a folder's row that now shows a file
    // must show the file's path and icon, and the other way round.
    RProject first("/p/a.1pj");
    first.AddItem("F", nullptr, PROJECT_ITEM_FOLDER, false, false, -1);
    first.AddItem("/p/a.bt", nullptr, PROJECT_ITEM_FILE, false, false, -1);
    RProject second("/p/b.1pj");
    second.AddItem("/p/b.1sc", nullptr, PROJECT_ITEM_FILE, false, false, -1);
    second.AddItem("G", nullptr, PROJECT_ITEM_FOLDER, false, false, -1);
    QTreeWidgetItem *h = tree.Header(5);
    const auto iconOf = [](const QString &name) {
        return RTreeWorkspace::GetFileIcon(name, WORKSPACE_ITEM_PROJECT).cacheKey();
    };
    // Switching first, second, first swaps a folder row and a file row at each position, so both
    // directions of reuse are checked.
    for (RProject *p : {&first, &second, &first}) {
        tree.SetProject(p);
        ASSERT_EQ(h->childCount(), 2);
        for (int row = 0; row < 2; ++row) {
            const RProjectItem *q = p->items[size_t(row)];
            QTreeWidgetItem *c = h->child(row);
            EXPECT_EQ(c->text(0), q->name);
            EXPECT_EQ(c->text(1), q->name) << row;
            if (!q->IsFolder()) {
                EXPECT_EQ(c->icon(0).cacheKey(), iconOf(q->name));
                // A file row's tooltip holds the bare file name in bold, e.g. "<b>a.bt</b>".
                EXPECT_TRUE(c->data(0, Qt::ToolTipRole).toString().contains(
                    "<b>" + q->name.section('/', -1) + "</b>"));
            } else {
                // A folder row must not keep the icon a file of the same name would get.
                EXPECT_NE(c->icon(0).cacheKey(), iconOf(q->name));
            }
        }
    }
    // A file row moved to another file keeps no text of its own, so the
    // view must still hear that it changed.
    RProject third("/p/c.1pj");
    third.AddItem("F", nullptr, PROJECT_ITEM_FOLDER, false, false, -1);
    third.AddItem("/p/c.bin", nullptr, PROJECT_ITEM_FILE, false, false, -1);
    // Records the first index of every dataChanged signal from the tree's model.
    QList<QModelIndex> changed;
    QObject::connect(tree.model(), &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &from, const QModelIndex &) { changed << from; });
    tree.SetProject(&third);
    EXPECT_EQ(h->child(1)->text(0), "/p/c.bin");
    // Row 1 held "/p/a.bin" and now holds "/p/c.bin"; a dataChanged for row 1 that reads the new
    // path must have been emitted.
    EXPECT_TRUE(std::any_of(changed.begin(), changed.end(), [](const QModelIndex &i) {
        return i.row() == 1 && i.data().toString() == "/p/c.bin";
    }));
    tree.SetProject(nullptr);
}

TEST_F(TreeWorkspace, DeepOpenFoldersStopAtTheDepthLimit)
{
    RProject project("/p/deep.1pj");
    RProjectItem *parent = nullptr;
    // Builds a chain of open folders 500 deeper than kMaxOpenDepth, each nested in the one before.
    for (int i = 0; i < RTreeWorkspace::kMaxOpenDepth + 500; ++i)
        parent = project.AddItem("d", parent, PROJECT_ITEM_FOLDER, true, false, -1);
    tree.SetProject(&project);
    int depth = 0;
    QTreeWidgetItem *t = tree.Header(5);
    // Follows the first child down to the deepest row that was built.
    while (t->childCount()) {
        t = t->child(0);
        ++depth;
    }
    // Rows are built only down to kMaxOpenDepth, and the last one is left collapsed even though
    // its folder is open.
    EXPECT_EQ(depth, RTreeWorkspace::kMaxOpenDepth);
    EXPECT_FALSE(t->isExpanded());
    tree.SetProject(nullptr);
}

} // namespace
