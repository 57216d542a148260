// Projects: the file format, stored paths, ordering, live folders and moves.
#include "RecordingSink.h"

#include "config/RStateBlocks.h"
#include "workspace/RProject.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets a fresh temporary folder for its files; sink holds the message boxes and status
// texts the project code reports, which tests read back by index.
class Project : public ::testing::Test
{
protected:
    QString Path(const QString &rel) const { return dir.path() + QLatin1Char('/') + rel; }
    void Touch(const QString &rel)
    {
        // Creates the file's parent folders first, then an empty file; an ASSERT inside this void
        // helper ends only the helper, not the calling test.
        const QString p = Path(rel);
        QDir().mkpath(p.left(p.lastIndexOf('/')));
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void WriteText(const QString &rel, const QByteArray &bytes)
    {
        QFile f(Path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray ReadText(const QString &rel)
    {
        QFile f(Path(rel));
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QStringList Names(const RProjectItemList &list)
    {
        // Keeps only the text after the last slash, so file items, named by full path, compare by
        // base name while folder names without slashes stay whole.
        QStringList out;
        for (const RProjectItem *i : list)
            out << QString(i->name).section('/', -1);
        return out;
    }
    QTemporaryDir dir;
    orvotest::RecordingSink sink;
};

// The XML declaration each project file here starts with; its length of 39 bytes is pinned in the
// golden test.
const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

TEST_F(Project, WritesTheGoldenTextAndReadsItBack)
{
    RProject p(Path("p.1pj"));
    // The tree mixes a plain folder with a file under the project folder, a live folder L whose
    // closed subfolder A holds an open B, a file inside L, and a file outside the temporary
    // folder.
    RProjectItem *f = p.AddItem("F", nullptr, PROJECT_ITEM_FOLDER, true, false, -1);
    p.AddItem(Path("sub/b.txt"), f, PROJECT_ITEM_FILE, false, false, -1);
    RProjectItem *live = p.AddItem("L", nullptr, PROJECT_ITEM_LIVE_FOLDER, true, false, -1);
    live->dir = Path("live");
    live->filter = "*.c";
    RProjectItem *a = p.AddItem("A", live, PROJECT_ITEM_LIVE_SUBFOLDER, false, false, -1);
    a->dir = Path("live/A");
    RProjectItem *b = p.AddItem("B", a, PROJECT_ITEM_LIVE_SUBFOLDER, true, false, -1);
    b->dir = Path("live/A/B");
    b->filter = "*.c";
    p.AddItem(Path("live/x.c"), live, PROJECT_ITEM_FILE, false, false, -1);
    p.AddItem("/elsewhere/a.txt", nullptr, PROJECT_ITEM_FILE, false, false, -1);
    ASSERT_EQ(p.WriteProject(), 0);
    // Paths under the project folder are stored relative to it, neither the file inside L nor the
    // closed subfolder A is written, and B keeps the three-space indent of its real depth although
    // A's element is absent.
    const QByteArray golden = kDecl + "<_orvoeditor_project version=\"1.0\">\n"
                                      " <include_workspace>true</include_workspace>\n"
                                      " <relative_paths>true</relative_paths>\n"
                                      " <auto_save>true</auto_save>\n"
                                      " <folder name=\"F\" open=\"true\">\n"
                                      "  <file>sub/b.txt</file>\n"
                                      " </folder>\n"
                                      " <folder name=\"L\" open=\"true\" dir=\"live\" "
                                      "filter=\"*.c\" subdirs=\"true\">\n"
                                      "   <folder name=\"B\" open=\"true\" dir=\"live/A/B\" "
                                      "filter=\"*.c\" subdirs=\"true\">\n"
                                      "   </folder>\n"
                                      " </folder>\n";
    // The outside file is stored relative to the project folder, for instance
    // "../../elsewhere/a.txt" when the temporary folder is two levels deep; QDir computes it so
    // the expectation holds wherever that folder lies.
    const QString up = QDir(dir.path()).relativeFilePath("/elsewhere/a.txt");
    const std::string expected =
        (golden + " <file>" + up.toUtf8() + "</file>\n</_orvoeditor_project>\n").toStdString();
    EXPECT_EQ(ReadText("p.1pj").toStdString(), expected);
    EXPECT_EQ(kDecl.size(), 39);

    // Reading back turns the stored relative paths into full ones under the project folder again,
    // with three top-level items and B read under L as a live subfolder.
    RProject back(Path("p.1pj"));
    ASSERT_EQ(back.ReadProject(), 0);
    ASSERT_EQ(back.items.size(), 3u);
    EXPECT_EQ(back.items[0]->children[0]->name, Path("sub/b.txt"));
    EXPECT_EQ(back.items[1]->type, PROJECT_ITEM_LIVE_FOLDER);
    EXPECT_EQ(back.items[1]->dir, Path("live"));
    EXPECT_EQ(back.items[1]->children[0]->type, PROJECT_ITEM_LIVE_SUBFOLDER);
    EXPECT_EQ(back.items[2]->name, "/elsewhere/a.txt");
    EXPECT_TRUE(back.hasLiveFolders);
    // The closed level between was not stored, so B now sits one level up.
    ASSERT_EQ(back.WriteProject(), 0);
    // The second write differs from the first only in B's indentation, now one space less to match
    // its new depth.
    QByteArray again = QByteArray::fromStdString(expected);
    again.replace("   <folder name=\"B\"", "  <folder name=\"B\"");
    again.replace("   </folder>", "  </folder>");
    EXPECT_EQ(ReadText("p.1pj").toStdString(), again.toStdString());
}

TEST_F(Project, AMovedProjectResolvesItsFilesInTheNewFolder)
{
    QDir().mkpath(Path("one/data"));
    RProject p(Path("one/p.1pj"));
    p.AddItem(Path("one/data/x.bin"), nullptr, PROJECT_ITEM_FILE, false, false, -1);
    RProjectItem *live = p.AddItem("data", nullptr, PROJECT_ITEM_LIVE_FOLDER, false, false, -1);
    live->dir = Path("one/data");
    ASSERT_EQ(p.WriteProject(), 0);
    // The whole folder is renamed after writing, so the relative paths in the file must resolve
    // against the project's new place, for the file and the live folder's dir alike.
    ASSERT_TRUE(QDir().rename(Path("one"), Path("two")));
    RProject moved(Path("two/p.1pj"));
    ASSERT_EQ(moved.ReadProject(), 0);
    ASSERT_EQ(moved.items.size(), 2u);
    EXPECT_EQ(moved.items[0]->name, Path("two/data/x.bin"));
    EXPECT_EQ(moved.items[1]->dir, Path("two/data"));
}

TEST_F(Project, OptionElements)
{
    // Each case writes a relative_paths element holding text over a project whose absolutePaths
    // starts at before: lowercase "false" sets it to 1, "False", " true" and "true" each set it to
    // 0, and empty text leaves the starting value as it was.
    struct Case
    {
        QByteArray text;
        int before;
        int after;
    } cases[] = {{"false", 0, 1}, {"False", 1, 0}, {" true", 1, 0}, {"true", 1, 0}, {"", 1, 1},
                 {"", 0, 0}};
    for (const Case &c : cases) {
        WriteText("o.1pj", kDecl + "<_orvoeditor_project version=\"1.0\">\n<relative_paths>" +
                               c.text + "</relative_paths>\n<folder name=\"f\">"
                               "<auto_save>false</auto_save></folder>\n"
                               "</_orvoeditor_project>\n");
        RProject p(Path("o.1pj"));
        p.absolutePaths = c.before;
        ASSERT_EQ(p.ReadProject(), 0);
        EXPECT_EQ(p.absolutePaths, c.after) << c.text.constData();
        EXPECT_EQ(p.autoSave, 1) << "options inside a folder are ignored";
    }
}

TEST_F(Project, DamagedFiles)
{
    // The cut file ends inside a folder with no closing elements; reading it returns 203 yet keeps
    // the items read so far.
    WriteText("cut.1pj", kDecl + "<_orvoeditor_project version=\"1.0\">\n"
                                 " <file> spaced </file>\n <file></file>\n"
                                 " <folder name=\"f\">\n  <file>/abs/y</file>\n");
    RProject cut(Path("cut.1pj"));
    EXPECT_EQ(cut.ReadProject(), 203);
    ASSERT_EQ(cut.items.size(), 2u);
    // Whitespace around a file name is kept as part of it, the empty file element adds no item,
    // and an absolute path inside the folder stays as written.
    EXPECT_EQ(cut.items[0]->name, Path(" spaced "));
    EXPECT_EQ(cut.items[1]->children[0]->name, "/abs/y");

    // A root element other than the project's gives -1, no items and a message box naming the
    // file; a file that does not exist gives -1 and a second box, so boxes 0 and 1 follow report
    // order.
    WriteText("none.1pj", "<project><file>x</file></project>");
    RProject none(Path("none.1pj"));
    EXPECT_EQ(none.ReadProject(), -1);
    EXPECT_TRUE(sink.boxes.value(0).endsWith(
        "File '" + Path("none.1pj") + "' does not contain a valid project."));
    EXPECT_TRUE(none.items.empty());
    RProject missing(Path("missing.1pj"));
    EXPECT_EQ(missing.ReadProject(), -1);
    EXPECT_TRUE(sink.boxes.value(1).endsWith("Could not open project file " + Path("missing.1pj")));
}

TEST_F(Project, NamesWithMarkupCharactersRoundTrip)
{
    RProject p(Path("m.1pj"));
    // The folder name holds quotes, angle brackets, an ampersand, text shaped like the entity
    // &amp; and text shaped like a second attribute; each must come back literally, so writing
    // escapes and reading unescapes exactly once.
    const QString folder = "a\"<b>&amp; \" script=\"x.1sc";
    RProjectItem *f = p.AddItem(folder, nullptr, PROJECT_ITEM_FOLDER, false, false, -1);
    p.AddItem(Path("x<y>&lt;z&.bin"), f, PROJECT_ITEM_FILE, false, false, -1);
    ASSERT_EQ(p.WriteProject(), 0);
    RProject back(Path("m.1pj"));
    ASSERT_EQ(back.ReadProject(), 0);
    ASSERT_EQ(back.items.size(), 1u);
    EXPECT_EQ(back.items[0]->name, folder);
    ASSERT_EQ(back.items[0]->children.size(), 1u);
    EXPECT_EQ(back.items[0]->children[0]->name, Path("x<y>&lt;z&.bin"));
}

TEST_F(Project, SortedInsertionAndUniqueNames)
{
    RProject p;
    // Folders, live ones included, come before files; folder names compare case-sensitively, so
    // "Zed" sorts before "data" as capital Z comes before small d, while files compare by the part
    // after the last slash, putting "/z/B" ahead of "/x/data".
    RProjectItem *file1 = p.AddItemSorted("/x/data", nullptr, PROJECT_ITEM_FILE, false);
    RProjectItem *fold1 = p.AddItemSorted("data", nullptr, PROJECT_ITEM_FOLDER, false);
    RProjectItem *file2 = p.AddItemSorted("/y/data", nullptr, PROJECT_ITEM_FILE, false);
    RProjectItem *fold2 = p.AddItemSorted("data", nullptr, PROJECT_ITEM_LIVE_FOLDER, false);
    p.AddItemSorted("/z/B", nullptr, PROJECT_ITEM_FILE, false);
    p.AddItemSorted("Zed", nullptr, PROJECT_ITEM_FOLDER, false);
    // Folders first (case-sensitive), a folder after its equal, a file
    // before its equal.
    EXPECT_EQ(Names(p.items), QStringList({"Zed", "data", "data", "B", "data", "data"}));
    // Among equal names a new folder goes after the one already there, while a new file goes
    // before: file2, added later, sits ahead of file1.
    EXPECT_EQ(p.items[1], fold1);
    EXPECT_EQ(p.items[2], fold2);
    EXPECT_EQ(p.items[4], file2);
    EXPECT_EQ(p.items[5], file1);

    RProjectItem *parent = p.AddItem("P", nullptr, PROJECT_ITEM_FOLDER, false, false, -1);
    // With true as the last argument a number is always appended from 1, although no "Folder"
    // exists; with false the bare name is returned while free, then numbers from 1. Only the
    // parent's children count, so the top-level "data" items do not block "data".
    EXPECT_EQ(p.MakeUniqueName("Folder", parent, PROJECT_ITEM_FOLDER, true), "Folder1");
    p.AddItem("Folder1", parent, PROJECT_ITEM_FOLDER, false, false, -1);
    EXPECT_EQ(p.MakeUniqueName("Folder", parent, PROJECT_ITEM_FOLDER, true), "Folder2");
    EXPECT_EQ(p.MakeUniqueName("data", parent, PROJECT_ITEM_LIVE_FOLDER, false), "data");
    p.AddItem("data", parent, PROJECT_ITEM_LIVE_FOLDER, false, false, -1);
    EXPECT_EQ(p.MakeUniqueName("data", parent, PROJECT_ITEM_LIVE_FOLDER, false), "data1");
    p.AddItem("data1", parent, PROJECT_ITEM_LIVE_FOLDER, false, false, -1);
    EXPECT_EQ(p.MakeUniqueName("data", parent, PROJECT_ITEM_LIVE_FOLDER, false), "data2");
}

TEST_F(Project, LiveFoldersScanFilterAndKeepOpenSubfolders)
{
    for (const char *f : {"live/x.c", "live/y.h", "live/Z.txt", "live/.hidden.c", "live/s/t/deep.c",
                          "live/s/in.c"})
        Touch(f);
    // Filters split at semicolons and match without regard to case, so "*.H" takes y.h; a space
    // after the semicolon stays in the next pattern and " *.H" matches nothing. An empty filter
    // and "*.*" list every file, and in every case .hidden.c is left out and the subfolder s comes
    // first.
    struct Case
    {
        QString filter;
        QStringList names;
    } cases[] = {{"*.c;*.H", {"s", "x.c", "y.h"}},
                 {"*.c; *.H", {"s", "x.c"}},
                 {"", {"s", "x.c", "y.h", "Z.txt"}},
                 {"*.*", {"s", "x.c", "y.h", "Z.txt"}}};
    RProject p;
    RProjectItem *live = p.AddItem("live", nullptr, PROJECT_ITEM_LIVE_FOLDER, true, false, -1);
    live->dir = Path("live");
    for (const Case &c : cases) {
        live->filter = c.filter;
        p.ScanLiveFolder(live);
        EXPECT_EQ(Names(live->children), c.names) << c.filter.toStdString();
    }
    live->filter = "*.c";
    p.ScanLiveFolder(live);
    // A subfolder found by a scan takes its parent's filter and stays unread until it is opened
    // and scanned itself.
    RProjectItem *s = live->children[0];
    EXPECT_EQ(s->type, PROJECT_ITEM_LIVE_SUBFOLDER);
    EXPECT_EQ(s->filter, "*.c");
    EXPECT_FALSE(s->scanned) << "a closed subfolder is read when it opens";
    s->open = 1;
    p.ScanLiveFolder(s);
    s->children[0]->open = 1;
    p.ScanLiveFolder(s->children[0]);
    // Refresh: open subfolders stay open and are read again.
    Touch("live/s/t/new.c");
    // Called with nullptr here, MarkLiveFoldersForRescan clears live's scanned flag; the next scan
    // rebuilds the tree, keeps s and t open and reads them again, so new.c turns up in t without t
    // being scanned directly.
    p.MarkLiveFoldersForRescan(nullptr);
    EXPECT_FALSE(live->scanned);
    p.ScanLiveFolder(live);
    ASSERT_EQ(Names(live->children), QStringList({"s", "x.c"}));
    s = live->children[0];
    EXPECT_TRUE(s->open);
    EXPECT_EQ(Names(s->children), QStringList({"t", "in.c"}));
    EXPECT_TRUE(s->children[0]->open);
    EXPECT_EQ(Names(s->children[0]->children), QStringList({"deep.c", "new.c"}));

    // A live folder whose dir does not exist, with subdirs off, gets no children but is still
    // marked scanned.
    live->subdirs = 0;
    live->dir = Path("nothing-here");
    p.ScanLiveFolder(live);
    EXPECT_TRUE(live->children.empty());
    EXPECT_TRUE(live->scanned);
}

// What a scan lists besides plain files: links count as what they point to,
// dangling links and pipes are left out, and names sort by their folded
// text (also past the first few characters) before their exact text.
TEST_F(Project, LiveFolderScanFollowsLinksAndSortsFoldedNames)
{
    for (const char *f : {"live/file10.c", "live/FILE2.c", "live/file2.c", "live/file9.C",
                          "live/\xc3\x84rger.c", "live/apfel.c", "live/zebra.c", "live/dir/in.c",
                          "live/ab.c", "live/axxb.c", "live/b.txt", "target.c"})
        Touch(QString::fromUtf8(f));
    // symlink creates a link at the second path pointing to the first; both are full paths under
    // the temporary folder, and 0 means success.
    auto link = [&](const char *to, const char *at) {
        return ::symlink(Path(to).toUtf8().constData(), Path(at).toUtf8().constData());
    };
    ASSERT_EQ(link("target.c", "live/link.c"), 0);
    ASSERT_EQ(link("live/dir", "live/linkdir"), 0);
    ASSERT_EQ(link("gone.c", "live/dangling.c"), 0);
    // mkfifo makes a named pipe whose name matches *.c, so only its file type can keep it out of
    // the list.
    ASSERT_EQ(::mkfifo(Path("live/pipe.c").toUtf8().constData(), 0600), 0);
    RProject p;
    RProjectItem *live = p.AddItem("live", nullptr, PROJECT_ITEM_LIVE_FOLDER, true, false, -1);
    live->dir = Path("live");
    // "file10.c" sorts before "file2.c" because names compare as text, not as numbers; "FILE2.c"
    // and "file2.c" fold to the same text and the exact text then puts the capital first;
    // "file9.C" passes "*.c" since matching ignores case. In the second filter '*' takes any run,
    // even an empty one, and '?' one character, and folders are listed whatever the filter.
    struct Case
    {
        QString filter;
        QStringList names;
    } cases[] = {
        {"*.c",
         {"dir", "linkdir", "ab.c", "apfel.c", "axxb.c", "file10.c", "FILE2.c", "file2.c",
          "file9.C", "link.c", "zebra.c", QString(QChar(0xc4)) + "rger.c"}},
        {"a*b.c;?EBRA.C", {"dir", "linkdir", "ab.c", "axxb.c", "zebra.c"}},
        {"*.TXT", {"dir", "linkdir", "b.txt"}},
    };
    for (const Case &c : cases) {
        live->filter = c.filter;
        p.ScanLiveFolder(live);
        EXPECT_EQ(Names(live->children), c.names) << c.filter.toStdString();
    }
    ASSERT_GE(live->children.size(), 2u);
    // The linked folder becomes a live subfolder whose dir is the link's own path rather than its
    // target, and files keep full paths as their names.
    EXPECT_EQ(live->children[1]->type, PROJECT_ITEM_LIVE_SUBFOLDER);
    EXPECT_EQ(live->children[1]->dir, Path("live/linkdir"));
    EXPECT_EQ(live->children.back()->name, Path("live/b.txt"));
}

TEST_F(Project, MovesAndDrops)
{
    RProject p;
    RProjectItem *a = p.AddItem("A", nullptr, PROJECT_ITEM_FOLDER, false, false, -1);
    RProjectItem *b = p.AddItem("B", a, PROJECT_ITEM_FOLDER, false, false, -1);
    RProjectItem *f1 = p.AddItem("/f1", nullptr, PROJECT_ITEM_FILE, false, false, -1);
    RProjectItem *f2 = p.AddItem("/f2", nullptr, PROJECT_ITEM_FILE, false, false, -1);
    RProjectItem *live = p.AddItem("L", nullptr, PROJECT_ITEM_LIVE_FOLDER, false, false, -1);

    // Nothing may be moved or added into a live folder: both calls give -1, and the refused move
    // reports a status message.
    EXPECT_EQ(p.MoveItem(f1, live, 0, nullptr), -1);
    EXPECT_EQ(sink.status.value(0),
              "Could not move item into a live folder. Use a new folder instead.");
    EXPECT_EQ(p.AddFileAt("/new", live, 0, nullptr), -1);
    // Into its own subtree, or onto itself: refused.
    EXPECT_EQ(p.MoveItem(a, b, 0, a), -1);
    EXPECT_EQ(p.MoveItem(a, a, 0, nullptr), -1);
    EXPECT_EQ(p.GetItemIndex(a, nullptr), 0);

    // Onto a file: right after it.
    ASSERT_EQ(p.MoveItem(f2, f1, 0, nullptr), 0);
    // f2 dropped onto f1 lands right after it, which here is where it already was; the next move
    // shows the same rule swapping them.
    EXPECT_EQ(Names(p.items), QStringList({"A", "f1", "f2", "L"}));
    ASSERT_EQ(p.MoveItem(f1, f2, 0, nullptr), 0);
    EXPECT_EQ(Names(p.items), QStringList({"A", "f2", "f1", "L"}));
    // Onto a folder: at the index, the folder's open flag unchanged.
    ASSERT_EQ(p.MoveItem(f1, a, 0, nullptr), 0);
    EXPECT_EQ(Names(a->children), QStringList({"f1", "B"}));
    EXPECT_FALSE(a->open);
    // A new file onto a folder opens it; a duplicate adds nothing.
    ASSERT_EQ(p.AddFileAt("/n", b, 5, a), 0);
    EXPECT_TRUE(b->open);
    ASSERT_EQ(p.AddFileAt("/n", b, 0, a), 0);
    EXPECT_EQ(Names(b->children), QStringList({"n"}));
    // Dropped onto the file f1 inside A, /m lands right after f1.
    ASSERT_EQ(p.AddFileAt("/m", f1, 0, a), 0);
    EXPECT_EQ(Names(a->children), QStringList({"f1", "m", "B"}));
    EXPECT_TRUE(p.FindItemById(b->id) == b);
    EXPECT_EQ(p.RemoveItem(b, nullptr, true), 1);
    EXPECT_EQ(p.RemoveItem(b, nullptr, true), 0);
}

TEST_F(Project, DeepNestingReadsWritesAndFreesWithoutRecursion)
{
    // A hundred thousand nested folders: a walk recursing once per level could run out of stack,
    // and the inner scope destroys the project so freeing the tree is exercised before the read.
    constexpr int kDepth = 100000;
    {
        RProject p(Path("deep.1pj"));
        RProjectItem *parent = nullptr;
        for (int i = 0; i < kDepth; ++i)
            parent = p.AddItem("d", parent, PROJECT_ITEM_FOLDER, true, false, -1);
        p.AddItem("/leaf", parent, PROJECT_ITEM_FILE, false, false, -1);
        ASSERT_EQ(p.WriteProject(), 0);
        // GetItemIndex still finds the leaf at the bottom, at index 0 among its parent's children.
        EXPECT_EQ(p.GetItemIndex(parent->children[0], nullptr), 0);
    }
    RProject back(Path("deep.1pj"));
    ASSERT_EQ(back.ReadProject(), 0);
    RProjectItem *item = back.items[0];
    int depth = 1;
    // Follows first children while they are folders; depth starts at 1 for the top item, so a full
    // read counts exactly kDepth folders before reaching the leaf.
    while (!item->children.empty() && item->children[0]->IsFolder()) {
        item = item->children[0];
        ++depth;
    }
    EXPECT_EQ(depth, kDepth);
    EXPECT_EQ(item->children[0]->name, "/leaf");
}

} // namespace

namespace {

TEST_F(Project, CompanionWorkspace)
{
    RProject p(Path("c.1pj"));
    // The workspace file shares the project's path with the .1wk extension in place of .1pj.
    EXPECT_EQ(RProject::GetWorkspaceFileName(p.fileName), Path("c.1wk"));
    // With no workspace file yet, ReadWorkspace returns 0 and reports no status.
    EXPECT_EQ(p.ReadWorkspace(), 0) << "none written yet";
    EXPECT_TRUE(sink.status.isEmpty());
    WriteText("c.1wk", "<_orvoeditor_workspace version=\"1.0\">\n <window>\n  <tabgroup size=\"5\">\n"
                       "   <file>\"/x\"</file>\n  </tabgroup>\n </window>\n</_orvoeditor_workspace>\n");
    // A valid workspace returns 1, and its one tab group's single file gives one layout entry.
    ASSERT_EQ(p.ReadWorkspace(), 1);
    EXPECT_EQ(p.GetLayout().files.size(), 1u);
    // A damaged workspace leaves no layout of the earlier read behind.
    WriteText("c.1wk", "not a workspace");
    EXPECT_EQ(p.ReadWorkspace(), -1);
    EXPECT_TRUE(p.GetLayout().files.empty());
    // With includeWorkspace cleared the call returns 0 although the damaged file is still there,
    // so it is not read.
    p.includeWorkspace = 0;
    EXPECT_EQ(p.ReadWorkspace(), 0);
}

} // namespace
