/*
 * Checks the watch list and the single saved run-state slot. A watch whose result references a
 * template variable takes that variable's members as borrowed, so its row expands like the
 * original, while a scalar result leaves a text-only watch. SaveRunState fills a single shared
 * slot, and RestoreRunState puts the saved fields back and frees the slot.
 */
#include "BridgeTestUtil.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RWatches.h"
#include "value/RValue.h"
#include <gtest/gtest.h>

TEST(Watches, StructureWatchBorrowsMembers)
{
    BridgeTemplateRun run;
    ASSERT_EQ(run.Run("struct H { int a; int b; } h;\n", QByteArray(8, '\x01')), 0);
    RCompile *program = run.Compile.get();
    RVariable *h = RWatches::LookupVariableByName(program, "h");
    ASSERT_TRUE(h);
    EXPECT_EQ(RWatches::LookupVariableByName(program, "missing"), nullptr);

    RCompile watches;
    watches.IsWatch = 1;
    EXPECT_EQ(RWatches::AddWatch(&watches, QStringLiteral("h")), 0);
    // AddWatch returns the new watch's index.
    EXPECT_EQ(RWatches::AddWatch(&watches, QStringLiteral("1+1")), 1);
    EXPECT_EQ(RWatches::GetWatchCount(&watches), 2);
    RValue reference;
    reference.Type = RV_REFERENCE;
    reference.Ptr = h;
    RWatches::SetWatchResult(&watches, 0, reference);
    reference.Type = RV_CHAR;
    reference.Ptr = nullptr;
    RVariable *watch = watches.Variables->At<RVariable>(0);
    EXPECT_STREQ(watch->Name, "h");
    // The watch points at h's own member list rather than a copy, and is flagged as borrowed.
    EXPECT_EQ(watch->Members, h->Members);
    EXPECT_TRUE(watch->Flags & VF_BORROWED);
    RList *rows = RVariableRows::BuildRowList(&watches, 0, 1, 0, 0);
    ASSERT_EQ(RVariableRows::ExpandRowIfPossible(&watches, rows, 0, 0), 1);
    // The two watch rows plus h's members a and b give 4 rows.
    EXPECT_EQ(rows->Count, 4);
    RVariableRows::FreeRowLists(&watches);

    RValue two;
    two.InitScalar(RV_INT, 2);
    RWatches::SetWatchResult(&watches, 1, two);
    RVariable *text = watches.Variables->At<RVariable>(1);
    EXPECT_TRUE(text->Flags & VF_TEXT_ONLY);
}

TEST(Watches, RunStateSlotIsHeldByOneSmallRun)
{
    RCompile compile;
    compile.Busy = 1;
    compile.RunMode = RUN_SCRIPT;
    compile.Position = 40;
    ASSERT_TRUE(RWatches::SaveRunState(&compile));
    RCompile other;
    // While the slot is held, a second compile cannot save.
    EXPECT_FALSE(RWatches::SaveRunState(&other));
    compile.Busy = 0;
    compile.RunMode = RUN_TEMPLATE;
    compile.Position = 7;
    compile.PushStackFrame(nullptr, nullptr, nullptr, nullptr);
    RWatches::RestoreRunState(&compile);
    EXPECT_TRUE(RunStateSlotFree());
    EXPECT_EQ(compile.Busy, 1);
    EXPECT_EQ(compile.RunMode, RUN_SCRIPT);
    EXPECT_EQ(compile.Position, 40);
    // Restoring brings back the saved busy flag, run mode and position, and leaves the call stack
    // empty.
    EXPECT_EQ(compile.GetCallStackSize(), 0);
}
