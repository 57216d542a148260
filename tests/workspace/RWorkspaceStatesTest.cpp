// The Workspace panel's stored row: read into the tree before it is built,
// and written back from the live panel.
#include "RecordingSink.h"

#include "config/RConfig.h"
#include "config/RConfigVersions.h"
#include "config/RStateBlocks.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/TFormWorkspace.h"

#include <QAction>
#include <QDockWidget>
#include <QHeaderView>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

TEST(WorkspaceStates, TreeRowReadsIntoThePanelAndWritesItsLiveState)
{
    orvotest::RecordingSink sink;
    RConfig config;
    RConfig *saved = gConfig;
    gConfig = &config;
    // Resetting first makes the built-in block start from its defaults.
    RStateBlocks::ResetAll();
    // Block 2 holds the stored row; expanded[2] and columnWidths[1] are set to 0 before the panel
    // exists.
    RWorkspaceTreeState *stored = RStateBlocks::BuiltIn<RWorkspaceTreeState>(2);
    ASSERT_TRUE(stored);
    stored->expanded[2] = 0;
    stored->columnWidths[1] = 0;
    {
        QDockWidget dock;
        auto *panel = new TFormWorkspace(&dock);
        dock.setWidget(panel);
        // The row is loaded before Init builds the tree, so Header(3) starts collapsed and column
        // 1 starts hidden.
        LoadWorkspaceTreeState(panel, false);
        panel->Init(WORKSPACE_MODE_ALL, 0);
        RTreeWorkspace *tree = panel->Tree();
        EXPECT_FALSE(tree->Header(3)->isExpanded());
        EXPECT_TRUE(tree->isColumnHidden(1));

        // The Path column comes back at 100 after being stored as 0.
        tree->Action("ActionShowPathColumn")->trigger();
        EXPECT_FALSE(tree->isColumnHidden(1));
        EXPECT_EQ(tree->header()->sectionSize(1), 100);
        // Collapsing Open Files by hand must show up as expanded[0] = 0 in the next write.
        tree->Header(1)->setExpanded(false);
        // PrepareContextMenu sets the action's checked state first, so the trigger turns docking
        // off.
        tree->PrepareContextMenu();
        ASSERT_TRUE(tree->Action("ActionAllowDocking")->isChecked());
        tree->Action("ActionAllowDocking")->trigger();

        // Writes block 2 from the live panel into a temporary file and reads it back into a fresh
        // block to compare fields.
        FILE *f = std::tmpfile();
        ASSERT_TRUE(f);
        RStateBlocks::Get(2)->Write(f, RConfigVersion::kConfigVersion);
        std::rewind(f);
        RStateBlockOf<RWorkspaceTreeState> back;
        back.Read(f, RConfigVersion::kConfigVersion);
        std::fclose(f);
        EXPECT_EQ(back.Data.expanded[0], 0);
        EXPECT_EQ(back.Data.expanded[2], 0);
        // Sections left alone keep their default of 1.
        EXPECT_EQ(back.Data.expanded[1], 1);
        EXPECT_EQ(back.Data.showPathColumn, 1);
        EXPECT_EQ(back.Data.columnWidths[1], 100);
        EXPECT_EQ(back.Data.dockable, 0);
    }
    // With the panel gone the row writes what it last took.
    FILE *f = std::tmpfile();
    RStateBlocks::Get(2)->Write(f, RConfigVersion::kConfigVersion);
    std::fclose(f);
    RStateBlocks::ResetAll();
    gConfig = saved;
}

} // namespace
