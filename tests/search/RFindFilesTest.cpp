// Find and replace over a folder fixture.
#include "SearchTestUtil.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

using namespace searchtest;

namespace {
// Creates any missing parent folders, then writes the bytes. ASSERT_TRUE in a void helper returns
// only from Put, so a failed open stops the test only through the recorded failure.
void Put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray Get(const QString &path)
{
    QFile f(path);
    // A file that cannot be read yields an empty array, so it never equals expected text.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds the folder tree: a.txt has two "fox" lines, b.bin has it between NUL bytes, c.txt has
// none, and sub/d.txt has one. Without root rights, sub/locked.txt is made unreadable. sub/loop
// links back to the top of the tree.
struct Fixture
{
    orvotest::TempDir dir;
    QString root;
    Fixture()
    {
        root = dir.path() + QStringLiteral("/tree");
        Put(root + QStringLiteral("/a.txt"), "one fox\nfox two\n");
        Put(root + QStringLiteral("/b.bin"), QByteArray("\x00fox\x00", 5));
        Put(root + QStringLiteral("/c.txt"), "nothing here\n");
        Put(root + QStringLiteral("/sub/d.txt"), "deep fox\n");
        // A file that cannot be opened (root opens everything: no such file then).
        if (::geteuid() != 0) {
            Put(root + QStringLiteral("/sub/locked.txt"), "fox locked\n");
            ::chmod(QFile::encodeName(root + QStringLiteral("/sub/locked.txt")).constData(), 0);
        }
        // A link back to the top: a cycle that must be walked once.
        ::symlink(QFile::encodeName(root).constData(),
                  QFile::encodeName(root + QStringLiteral("/sub/loop")).constData());
    }
    // Gives the locked file back its owner rights so the temporary folder can be removed. When the
    // file was never made, chmod returns an error that is ignored.
    ~Fixture()
    {
        ::chmod(QFile::encodeName(root + QStringLiteral("/sub/locked.txt")).constData(), 0600);
    }
};

// Takes base names only and sorts them, so the order in which the folders were walked does not
// matter.
QStringList Names(RFindRanges &set)
{
    QStringList out;
    for (int i = 0; i < set.GetFileCount(); ++i)
        out << QFileInfo(set.GetFile(i)->FileName).fileName();
    out.sort();
    return out;
}
} // namespace

TEST(RFindFiles, FolderWithMasksSubfoldersAndLinks)
{
    Fixture fx;
    RFind find;
    RFindSettings s(1);
    find.SetupFind(nullptr, s, QStringLiteral("fox"), nullptr, 0, FIND_TEXT, 0, 1, 0, 0);
    RFindRanges set;
    // Returns 0 when the search completes.
    EXPECT_EQ(find.FindInFiles(&set, fx.root, QStringLiteral("*.txt"), false), 0);
    // The unreadable file is skipped; the cycle visits each file once.
    EXPECT_EQ(Names(set), (QStringList{QStringLiteral("a.txt"), QStringLiteral("d.txt")}));
    // Three hits: two in a.txt and one in d.txt.
    EXPECT_EQ(set.GetTotalCount(), 3);
    // These are a.txt, c.txt and d.txt. b.bin misses the mask and locked.txt does not open.
    EXPECT_EQ(set.FileCount, 3); // files opened and searched
    EXPECT_EQ(set.FilesWithHits, 2);
    EXPECT_EQ(set.LineNumbers, 1);
    set.UpdateIndex();
    EXPECT_EQ(set.GetRowLineNumber(set.FindFileRowAbove(0) + 2), QStringLiteral("2"));

    // Searches the top folder only and lists every matched file, so b.bin is found through its own
    // mask and c.txt is listed without hits. The set is reused, and d.txt drops out, so each
    // search replaces the previous results.
    s.IncludeSubdirectories = 0;
    s.ListAllFiles = 1;
    find.SetupFind(nullptr, s, QStringLiteral("fox"), nullptr, 0, FIND_TEXT, 0, 1, 0, 0);
    EXPECT_EQ(find.FindInFiles(&set, fx.root, QStringLiteral("*.txt;*.bin"), false), 0);
    EXPECT_EQ(Names(set), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.bin"),
                                       QStringLiteral("c.txt")}));

    // A mask that matches no file gives R_NO_FILE_MATCHED rather than 0.
    EXPECT_EQ(find.FindInFiles(&set, fx.root, QStringLiteral("*.none"), false), R_NO_FILE_MATCHED);
    s.ListAllFiles = 0;
    find.SetupFind(nullptr, s, QStringLiteral("absent"), nullptr, 0, FIND_TEXT, 0, 1, 0, 0);
    // An empty mask with text that occurs nowhere gives -1.
    EXPECT_EQ(find.FindInFiles(&set, fx.root, QString(), false), -1);
}

TEST(RFindFiles, ReplaceInFilesOncePerFile)
{
    Fixture fx;
    RFind find;
    RFindSettings s(1);
    find.SetupReplace(nullptr, s, QStringLiteral("fox"), nullptr, 0, FIND_TEXT, 0, 1, 0, 0,
                      FIND_TEXT, QStringLiteral("wolf"), nullptr, 0);
    RFindRanges set;
    // The last argument true writes the replacements back to the files.
    EXPECT_EQ(find.FindInFiles(&set, fx.root, QStringLiteral("*.txt"), true), 0);
    EXPECT_EQ(Get(fx.root + QStringLiteral("/a.txt")), QByteArray("one wolf\nwolf two\n"));
    // Reached twice through the link cycle, replaced once.
    EXPECT_EQ(Get(fx.root + QStringLiteral("/sub/d.txt")), QByteArray("deep wolf\n"));
    EXPECT_EQ(set.GetResultText(0, true).left(9), QStringLiteral("Replaced "));
    // A scope name maps to its index, and a folder path is not a scope name, so it gives -1.
    EXPECT_EQ(RFind::GetScopeIndex(QStringLiteral("Current Project")), 1);
    EXPECT_TRUE(RFind::IsScopeName(RFind::GetScopeName(0)));
    EXPECT_EQ(RFind::GetScopeIndex(QStringLiteral("/tmp")), -1);
}

TEST(RFindFiles, ProjectScope)
{
    Fixture fx;
    // The host hands the search its project items through CurrentProject.
    struct Host : RFindHost
    {
        std::vector<RFindProjectItem> items;
        const std::vector<RFindProjectItem> *CurrentProject() override { return &items; }
    } host;
    RFindProjectItem folder;
    folder.kind = RFindProjectItem::Folder;
    folder.path = fx.root + QStringLiteral("/sub");
    // Only d.txt under sub matches "d.*", so locked.txt and the loop link are not searched.
    folder.masks = QStringLiteral("d.*");
    RFindProjectItem group;
    group.kind = RFindProjectItem::Group;
    // The file item's kind is left at its default and reached through the group's children.
    RFindProjectItem file;
    file.path = fx.root + QStringLiteral("/a.txt");
    group.children.push_back(file);
    host.items = {folder, group};
    RFindHost::Install(&host);
    RFind find;
    RFindSettings s(1);
    s.InCurrentProject = 1;
    find.SetupFind(nullptr, s, QStringLiteral("fox"), nullptr, 0, FIND_TEXT, 0, 1, 0, 0);
    RFindRanges set;
    // "*.*" lets each project folder use its own masks.
    EXPECT_EQ(find.FindInFiles(&set, QString(), QStringLiteral("*.*"), false), 0);
    // Clears the installed host before the stack-local one goes out of scope.
    RFindHost::Install(nullptr);
    EXPECT_EQ(Names(set), (QStringList{QStringLiteral("a.txt"), QStringLiteral("d.txt")}));
}
