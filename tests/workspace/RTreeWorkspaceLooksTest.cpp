// How the workspace tree looks: file icons, favourite icons, tool tips and
// the close button over the Project header; and the two project dialogs.
#include "RecordingSink.h"

#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "widgets/REditPage.h"
#include "syntax/RTheme.h"
#include "widgets/RToolButton.h"
#include "workspace/RProject.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/TFormProject.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHoverEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Swaps in a local config for each test and restores the global one afterwards, so options set in
// a test reach the code under test without leaking into other tests.
class TreeLooks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = gConfig;
        gConfig = &config;
    }
    void TearDown() override
    {
        // Clears the hook because a test's lambda captures its locals, which are gone after the
        // test.
        RTreeWorkspace::PageFileInfoHook = nullptr;
        gConfig = saved;
    }
    // Writes `size` bytes of 'x' into the temporary folder; the file is closed when f goes out of
    // scope, before the path is used.
    QString MakeFile(const QString &name, int size)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(size, 'x'));
        return path;
    }
    // Icons are compared as 16x16 images, since two QIcon objects with the same pixels need not be
    // equal.
    QImage Image(const QIcon &icon) { return icon.pixmap(16, 16).toImage(); }

    orvotest::RecordingSink sink;
    RConfig config;
    RConfig *saved = nullptr;
    QTemporaryDir dir;
};

// The icon follows the extension of the last path part, case-insensitively, and ignores trailing
// "*" and "(Read Only)" marks; "/a.bt/plain" shows that a dotted folder does not count.
TEST_F(TreeLooks, FileIconsFollowTheNameWithoutTitleMarks)
{
    const struct
    {
        const char *name;
        const char *icon;
    } rows[] = {
        {"/a/x.bt", "template_16.png"},
        {"/a/x.BT", "template_16.png"},
        {"/a/x.bt*", "template_16.png"},
        {"/a/x.bt (Read Only)*", "template_16.png"},
        {"/a/run.1SC", "script_16.png"},
        {"/a/c.syntaxorvo", "syntax_16.png"},
        {"/a/p.1pj", "project_16.png"},
        {"/a/w.1wk", "workspace_16.png"},
        {"/a.bt/plain", "empty_16.png"},
        {"/a/notes.txt", "empty_16.png"},
        {"Drive C: (sda1)", "drive_16.png"},
        {"Physical Drive 0: (sda)", "drive_16.png"},
        {"Process: 42 (init)", "chip_16.png"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(RTreeWorkspace::GetFileIconName(row.name), row.icon) << row.name;
    // The drawn icons are in the resources.
    EXPECT_FALSE(Image(RTreeWorkspace::GetFileIcon("/a/x.bt", 0)).isNull());
}

TEST_F(TreeLooks, FavoriteIconsAreComposedOnceAndOnlyWhenAsked)
{
    const QImage plain = Image(RTreeWorkspace::GetFileIcon("/a/s.1sc", WORKSPACE_ITEM_RECENT_FILE));
    // With favourite icons off, a favourite gets the same pixels as a recent file.
    config.WorkspaceFavoriteIcons = 0;
    EXPECT_EQ(Image(RTreeWorkspace::GetFileIcon("/a/s.1sc", WORKSPACE_ITEM_FAVORITE)), plain);
    config.WorkspaceFavoriteIcons = 1;
    const QIcon first = RTreeWorkspace::GetFileIcon("/a/s.1sc", WORKSPACE_ITEM_FAVORITE);
    const QIcon again = RTreeWorkspace::GetFileIcon("/b/t.1sc", WORKSPACE_ITEM_FAVORITE);
    // Two different files with one icon share a cache key, so the composed favourite icon is built
    // once and reused.
    EXPECT_EQ(first.cacheKey(), again.cacheKey());
    EXPECT_NE(Image(first), plain);
}

TEST_F(TreeLooks, ToolTipsShowSizeAndTimeAndEscapePaths)
{
    // 1023 bytes is the largest size shown without the extra bracketed form that 2048 bytes gets.
    const QString small = MakeFile("small.bin", 1023);
    const QString big = MakeFile("big.bin", 2048);
    const QString empty = MakeFile("empty.bin", 0);
    const QString marked = MakeFile("a<b>&c.bin", 5);
    const QString div = QStringLiteral("<div style='white-space:pre'>");

    const QString t1 = RTreeWorkspace::BuildToolTip(small, QString(), QString());
    // The folder part is HTML-escaped and the file name is bold; the size uses thousands
    // separators.
    EXPECT_EQ(t1, div + dir.path().toHtmlEscaped() + "/<b>small.bin</b></div>" + div +
                      "Size: 1,023 bytes</div>");
    EXPECT_TRUE(RTreeWorkspace::BuildToolTip(big, QString(), QString())
                    .contains("Size: 2,048 bytes ("));
    // A zero-length or missing file gives no size line.
    EXPECT_FALSE(RTreeWorkspace::BuildToolTip(empty, QString(), QString()).contains("Size"));
    EXPECT_FALSE(RTreeWorkspace::BuildToolTip(dir.filePath("gone"), QString(), QString())
                     .contains("Size"));
    // Markup characters in a name come out escaped, so the tip cannot inject tags.
    EXPECT_TRUE(RTreeWorkspace::BuildToolTip(marked, QString(), QString())
                    .contains("<b>a&lt;b&gt;&amp;c.bin</b>"));
    // Filter and subdirectory values are added as their own lines.
    EXPECT_TRUE(RTreeWorkspace::BuildToolTip("/d", "*.c", "true")
                    .contains(div + "Filter = *.c</div>" + div +
                              "Include Subdirectories = true</div>"));
    EXPECT_TRUE(RTreeWorkspace::BuildToolTip(QString(), QString(), QString()).isEmpty());
    EXPECT_FALSE(RTreeWorkspace::BuildToolTip(small, QString(), QString()).contains("Modified"));

    // An open page gives its document's size and time.
    RTreeWorkspace::PageFileInfoHook = [&](const QString &title, qint64 *size, qint64 *time) {
        if (title != small)
            return false;
        *size = 5;
        *time = 1700000000000;
        return true;
    };
    const QString t2 = RTreeWorkspace::BuildToolTip(small, QString(), QString());
    EXPECT_TRUE(t2.contains("Size: 5 bytes</div>"));
    EXPECT_TRUE(t2.contains("Modified on Disk: November 1"));
}

TEST_F(TreeLooks, CloseButtonShowsOverTheProjectHeaderWithAProject)
{
    RTreeWorkspace tree;
    tree.Init(WORKSPACE_MODE_ALL, 0);
    tree.resize(300, 400);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // The item rectangle is in viewport coordinates, so the point is mapped to the tree before the
    // hover event is sent to it.
    auto hover = [&](QTreeWidgetItem *item) {
        const QPoint at = tree.viewport()->mapTo(&tree, tree.visualItemRect(item).center());
        QHoverEvent e(QEvent::HoverMove, QPointF(at), QPointF(tree.mapToGlobal(at)), QPointF(at));
        QApplication::sendEvent(&tree, &e);
    };
    auto *close = tree.findChild<RToolButton *>(QStringLiteral("CloseProjectButton"));
    ASSERT_TRUE(close);
    // Header 5 is hovered with no project set: the button must stay hidden.
    hover(tree.Header(5));
    EXPECT_FALSE(close->isVisible()) << "no project";

    RProject project(dir.filePath("p.1pj"));
    tree.SetProject(&project);
    hover(tree.Header(5));
    ASSERT_TRUE(close->isVisible());
    const QRect row = tree.visualItemRect(tree.Header(5));
    const QRect button = close->geometry();
    // The button sits at the right edge of the viewport, 16 pixels wide, with the header row's top
    // and height.
    EXPECT_EQ(button.right(), tree.viewport()->width() - 1);
    EXPECT_EQ(button.width(), 16);
    EXPECT_EQ(button.top(), row.top());
    EXPECT_EQ(button.height(), row.height());
    const QImage shot = close->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0).rgb(), RTheme::Current().GetColor(119).rgb());
    EXPECT_EQ(close->toolTip(), "Close Project");

    // Hovering another header hides it again.
    hover(tree.Header(1));
    EXPECT_FALSE(close->isVisible());
}

TEST_F(TreeLooks, ProjectOptionsDialog)
{
    // Clears remembered dialog choices so the first new project below starts from defaults.
    RStateBlocks::ResetAll();
    RProject project(dir.filePath("Proj.1pj"));
    project.absolutePaths = 1;
    project.autoSave = 0;
    TFormProject dialog;
    dialog.SetMode(TFormProject::ModeOptions, &project);
    EXPECT_EQ(dialog.windowTitle(), "Project Options - Proj.1pj");
    EXPECT_EQ(dialog.AcceptButton->text(), "&OK");
    // The relative box shows the inverse of absolutePaths, which is why 1 leaves it unchecked.
    EXPECT_FALSE(dialog.CheckRelative->isChecked());
    EXPECT_FALSE(dialog.CheckAutoSave->isChecked());
    dialog.CheckRelative->setChecked(true);
    dialog.AcceptButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Ticking relative and pressing OK writes absolutePaths back as 0.
    EXPECT_EQ(project.absolutePaths, 0);

    // A new project starts from the choices made for the last new one.
    RProject fresh(dir.filePath("New.1pj"));
    dialog.SetMode(TFormProject::ModeNew, &fresh);
    EXPECT_EQ(dialog.windowTitle(), "Project Options - New Project");
    EXPECT_EQ(dialog.AcceptButton->text(), "&Create");
    EXPECT_TRUE(dialog.CheckRelative->isChecked());
    dialog.CheckStoreWorkspace->setChecked(false);
    dialog.CheckRelative->setChecked(false);
    dialog.AcceptButton->click();
    EXPECT_EQ(fresh.includeWorkspace, 0);
    EXPECT_EQ(fresh.absolutePaths, 1);
    // The third project gets the choices made for the second, not the defaults.
    RProject third(dir.filePath("Third.1pj"));
    dialog.SetMode(TFormProject::ModeNew, &third);
    EXPECT_FALSE(dialog.CheckStoreWorkspace->isChecked());
    EXPECT_FALSE(dialog.CheckRelative->isChecked());
    EXPECT_TRUE(dialog.CheckAutoSave->isChecked());
}

TEST_F(TreeLooks, FolderOptionsDialogReportsOnlyRealChanges)
{
    // Clears the remembered filter and subdirectory choices used for new folders.
    RStateBlocks::ResetAll();
    RProjectItem item;
    item.type = PROJECT_ITEM_LIVE_FOLDER;
    item.dir = "/data/logs";
    item.filter = "*.log";
    item.subdirs = 1;
    TFormProjectFolder dialog;
    dialog.Setup(1, &item);
    EXPECT_EQ(dialog.windowTitle(), "Folder Options");
    dialog.AcceptButton->click();
    // OK with nothing altered is not reported as a change.
    EXPECT_FALSE(dialog.Changed());

    dialog.Setup(1, &item);
    dialog.CheckIncludeSubdirs->setChecked(false);
    dialog.AcceptButton->click();
    EXPECT_TRUE(dialog.Changed());
    EXPECT_EQ(item.subdirs, 0);

    dialog.Setup(1, &item);
    dialog.ComboDirectory->setEditText("/data/other//");
    dialog.AcceptButton->click();
    EXPECT_TRUE(dialog.Changed());
    // Trailing slashes are dropped before the directory is stored and compared.
    EXPECT_EQ(item.dir, "/data/other");

    // A new live folder takes the last filter and subdirectory choice.
    RProjectItem fresh;
    fresh.type = PROJECT_ITEM_LIVE_FOLDER;
    fresh.dir = "/x";
    // Setup with 0 is the new-folder case: the filter and subdirectory choice from the last OK are
    // reused, and the last directory heads the list.
    dialog.Setup(0, &fresh);
    EXPECT_EQ(dialog.ComboFilter->currentText(), "*.log");
    EXPECT_FALSE(dialog.CheckIncludeSubdirs->isChecked());
    EXPECT_EQ(dialog.ComboDirectory->itemText(0), "/data/other");
}

} // namespace

// Trailing "*", " (Read Only)" and " (Keep Time)" come off in any order and number, but only with
// the leading space: "(Read Only)" alone stays, and other brackets and ":2" suffixes are kept.
TEST(RTreeWorkspaceLooks, TitleMarkersGoInEveryMix)
{
    const struct
    {
        const char *title, *stripped;
    } cases[] = {
        {"a.bin", "a.bin"},
        {"a.bin*", "a.bin"},
        {"a.bin* (Read Only) (Keep Time)", "a.bin"},
        {"a.bin (Keep Time)* (Read Only)", "a.bin"},
        {"a.bin (Read Only)**", "a.bin"},
        {"a.bin:2* (Keep Time)", "a.bin:2"},
        {"name (x)", "name (x)"},
        {"name (x)* (Read Only)", "name (x)"},
        {"(Read Only)", "(Read Only)"},
        {" (Read Only)", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(REditPage::StripTitleDecorations(QString::fromUtf8(c.title)),
                  QString::fromUtf8(c.stripped))
            << c.title;
}
