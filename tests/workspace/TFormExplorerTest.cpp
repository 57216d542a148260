// The Explorer panel: filter masks, roots and the directory history.
#include "RecordingSink.h"

#include "config/RConfig.h"
#include "config/RConfigVersions.h"
#include "config/RStateBlocks.h"
#include "workspace/TFormExplorer.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

TEST(Explorer, FilterMasks)
{
    // The expected lists show that a comma and a space each end a mask, so ", " leaves an empty
    // mask between the two. "*.*" comes back as "*". A ";" splits, while "|" stays inside a mask,
    // and a trailing comma adds no empty entry.
    EXPECT_EQ(TFormExplorer::SplitFilter("*.c, *.h"), QStringList({"*.c", "", "*.h"}));
    EXPECT_EQ(TFormExplorer::SplitFilter("*.*"), QStringList({"*"}));
    EXPECT_EQ(TFormExplorer::SplitFilter("a;b|c,"), QStringList({"a", "b|c"}));
}

TEST(Explorer, RootsAndDirectories)
{
    // The sink keeps status texts in status and message-box texts in boxes, for the checks below
    // to read.
    orvotest::RecordingSink sink;
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/sub/inner");
    TFormExplorer panel;
    panel.resize(300, 400);
    panel.EnsureModel();
    // A root of "(none)" leaves the tree without a root index and is still stored as the newest
    // root history entry.
    panel.SetRoot("(none)");
    EXPECT_FALSE(panel.TreeExplorer->rootIndex().isValid()) << "the whole file system";
    EXPECT_EQ(panel.rootHistory.Get(0), "(none)");
    // A root that does not exist only yields a status message; the tree keeps the invalid root
    // index that the "(none)" root gave it.
    panel.SetRoot(dir.path() + "/missing");
    EXPECT_EQ(sink.status.value(0), "Invalid root directory '" + dir.path() + "/missing'.");
    EXPECT_FALSE(panel.TreeExplorer->rootIndex().isValid());

    // The directory exists, so this call must move the current index onto it; the third flag is
    // tried with a missing directory further down.
    panel.SetDirectory(dir.path(), true, false);
    const QModelIndex current = panel.TreeExplorer->currentIndex();
    EXPECT_EQ(panel.Model()->filePath(current), dir.path());
    // Expanding makes the directory the first entry without moving the
    // selection.
    const QModelIndex sub = panel.Model()->index(dir.path() + "/sub");
    ASSERT_TRUE(sub.isValid());
    panel.TreeExplorer->expand(sub);
    EXPECT_EQ(panel.ComboDir->itemText(0), dir.path() + "/sub");
    EXPECT_EQ(panel.TreeExplorer->currentIndex(), current);

    // With a missing directory and the third argument true, the failure comes as a message box;
    // endsWith leaves unchecked any text the box puts before the message.
    panel.SetDirectory(dir.path() + "/nope", true, true);
    EXPECT_TRUE(sink.boxes.value(0).endsWith("Directory '" + dir.path() +
                                             "/nope' could not be found."));
}

// Allow Docking in the tree's menu shows the dock's state and changes it.
TEST(Explorer, AllowDockingFromTheContextMenu)
{
    QMainWindow window;
    // Qt parenting makes the window own the dock and the dock own the panel, so only the window
    // needs to live on the stack.
    auto *dock = new QDockWidget(&window);
    auto *panel = new TFormExplorer(dock);
    dock->setWidget(panel);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first QMenu found among the panel's children is taken as the tree's context menu.
    QMenu *menu = panel->findChild<QMenu *>();
    ASSERT_TRUE(menu);
    // Each pass checks the entry against the current state and then triggers it. Docking starts
    // allowed, the first trigger forbids it, the second allows it again, and the third pass sees
    // the entry checked once more.
    for (bool dockable : {true, false, true}) {
        // Emitting the view's signal opens the menu without a real right click.
        emit panel->TreeExplorer->customContextMenuRequested(QPoint(5, 5));
        EXPECT_TRUE(menu->isVisible());
        EXPECT_EQ(panel->ActionAllowDocking->isChecked(), dockable);
        menu->hide();
        // Clicking the entry flips it, as the menu does.
        panel->ActionAllowDocking->trigger();
        // Triggering from a dockable state narrows the allowed areas, so all areas come back only
        // when the panel was not dockable before.
        EXPECT_EQ(dock->allowedAreas() == Qt::AllDockWidgetAreas, !dockable);
        if (dockable)
            EXPECT_TRUE(dock->isFloating()) << "a panel that may not dock floats";
    }
}

} // namespace

namespace {

// The widths the user gave the four columns are stored and come back in
// the next panel.
TEST(Explorer, EveryColumnWidthIsStoredAndRestored)
{
    orvotest::RecordingSink sink;
    RConfig config;
    // gConfig points at a local RConfig for this test, and the old pointer is put back at the end.
    RConfig *saved = gConfig;
    gConfig = &config;
    RStateBlocks::ResetAll();
    const int widths[4] = {210, 95, 77, 133};
    FILE *f = std::tmpfile();
    ASSERT_TRUE(f);
    {
        TFormExplorer panel;
        LoadExplorerState(&panel);
        panel.resize(600, 400);
        panel.EnsureModel();
        for (int i = 0; i < 4; ++i)
            panel.TreeExplorer->header()->resizeSection(i, widths[i]);
        // Block 3 is written while the first panel still exists, so the widths set just above must
        // already be in it.
        RStateBlocks::Get(3)->Write(f, RConfigVersion::kConfigVersion);
    }
    // With every block reset between writing and reading, the second panel can get the widths only
    // from what was read back from the file.
    RStateBlocks::ResetAll();
    std::rewind(f);
    RStateBlockOf<RExplorerState> back;
    back.Read(f, RConfigVersion::kConfigVersion);
    std::fclose(f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(back.Data.columnWidths[i], widths[i]) << "column " << i;
    *RStateBlocks::BuiltIn<RExplorerState>(3) = back.Data;
    {
        // Load, resize and EnsureModel run in the same order as for the first panel.
        TFormExplorer panel;
        LoadExplorerState(&panel);
        panel.resize(600, 400);
        panel.EnsureModel();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(panel.TreeExplorer->header()->sectionSize(i), widths[i]) << "column " << i;
    }
    RStateBlocks::ResetAll();
    gConfig = saved;
}

// A folder typed into the folder box and confirmed with Return is shown
// and heads the history; a missing one is reported and changes nothing.
TEST(Explorer, ATypedFolderIsShown)
{
    orvotest::RecordingSink sink;
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/typed/inner");
    TFormExplorer panel;
    panel.resize(300, 400);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    panel.EnsureModel();
    QLineEdit *edit = panel.ComboDir->lineEdit();
    // Select all and Backspace empty the box, the text is typed key by key, and Return confirms
    // it, as a user would do it.
    const auto type = [&](const QString &text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    const QString typed = dir.path() + "/typed";
    type(typed);
    EXPECT_EQ(panel.Model()->filePath(panel.TreeExplorer->currentIndex()), typed);
    EXPECT_EQ(panel.dirHistory.Get(0), typed);
    EXPECT_EQ(panel.ComboDir->currentText(), typed);
    EXPECT_TRUE(sink.boxes.isEmpty());
    // A missing folder leaves the current index and the head of the history on the earlier folder
    // and adds one message box.
    type(dir.path() + "/missing");
    EXPECT_EQ(panel.Model()->filePath(panel.TreeExplorer->currentIndex()), typed);
    EXPECT_EQ(panel.dirHistory.Get(0), typed);
    ASSERT_FALSE(sink.boxes.isEmpty());
    EXPECT_TRUE(sink.boxes[0].endsWith("Directory '" + dir.path() + "/missing' could not be found."));
}

} // namespace
