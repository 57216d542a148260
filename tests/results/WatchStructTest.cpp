// Watches of structs open into their members while the program is paused.
#include "DebugTestSupport.h"
#include "ResultsTestSupport.h"

#include "lang/interp/RVariableRows.h"
#include "results/TFormWatches.h"

namespace {

using debugtest::PausedRun;

const char *const kStructScript = "struct P { int x; int y; };\n" // 0
                                  "local P pt;\n"                 // 1
                                  "pt.x = 3; pt.y = 4;\n"         // 2
                                  "int g = 1;\n"                  // 3
                                  "g = 2;\n";                     // 4

QStringList Cells(RTemplateView *grid, int column)
{
    QStringList texts;
    for (int i = 0; i < grid->ListCount(); ++i)
        texts << grid->GetCellText(column, i).section(QLatin1Char(' '), -1);
    return texts;
}

} // namespace

TEST(WatchStruct, AStructWatchOpensIntoItsMembersAndLetsThemGoOnContinue)
{
    pagetest::Environment env;
    RTemplateView::InstallAsPageGrid();
    TFormWatches panel;
    PausedRun run;
    ASSERT_TRUE(run.Start(kStructScript, {3}));
    panel.On_WatchAdded(QStringLiteral("pt"));
    panel.On_WatchAdded(QStringLiteral("pt.y"));
    panel.SetDebugContext(&run.program);
    RTemplateView *grid = panel.GridWatches;
    ASSERT_EQ(grid->ListCount(), 2);
    grid->ToggleRow(0, 1, 0);
    ASSERT_EQ(grid->ListCount(), 4) << "the struct watch has no member rows";
    EXPECT_EQ(Cells(grid, 0), QStringList({"pt", "x", "y", "pt.y"}));
    EXPECT_EQ(grid->GetCellText(1, 1), QStringLiteral("3"));
    EXPECT_EQ(grid->GetCellText(1, 2), QStringLiteral("4"));
    EXPECT_EQ(grid->GetCellText(1, 3), QStringLiteral("4"));

    // Evaluated again (a frame chosen, a watch typed): the members are
    // lent anew, never freed by the watches.
    panel.On_WatchAdded(QStringLiteral("g"));
    EXPECT_EQ(grid->GetCellText(1, 1), QStringLiteral("3"));

    // Running on, the watch no longer points into the program.
    panel.SetDebugContext(nullptr);
    EXPECT_EQ(grid->GetCellText(1, 0), QStringLiteral("(debug not active)"));
    EXPECT_EQ(RVariableRows::GetRowExpandState(grid->Results(), grid->GetRows(), 0), -1);
    run.Finish();
    RResultsGrid::InstallFactory(nullptr);
}
