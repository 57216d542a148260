/*
 * Checks how the variable views turn a template's variables into rows and keep them in step.
 * Arrays start as one collapsed row, and ExpandRow inserts or removes child rows in place.
 * Elements of large or optimised arrays are given positions computed from the element index, and
 * their members are shifted by the element's offset. FindRowAtPosition fills a reusable path list
 * from the outermost row to the innermost. Expansion state survives rebuilds through the per-view
 * saved expansions, and stack-frame selection decides which locals the compile exposes.
 */
#include "BridgeTestUtil.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RWatches.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {

RVariableRow *Row(RList *rows, int i)
{
    return rows->At<RVariableRow>(i);
}

} // namespace

TEST(VariableRows, MillionIntArrayIsOneRowUntilExpanded)
{
    BridgeTemplateRun run;
    ASSERT_EQ(run.Run("int a[1000000];\n", QByteArray(4000000, '\1')), 0);
    RList *rows = RVariableRows::GetRowList(run.Compile.get(), 1);
    // One million elements stay a single row until expanded.
    ASSERT_EQ(rows->Count, 1);
    // 0 marks a row that can be expanded but is collapsed.
    EXPECT_EQ(RVariableRows::GetRowExpandState(run.Compile.get(), rows, 0), 0);
    EXPECT_EQ(RVariableRows::ExpandRow(run.Compile.get(), rows, 0, 1, 1, 0), 1);
    ASSERT_EQ(rows->Count, 1000001);
    EXPECT_EQ(Row(rows, 1000000)->ElementIndex, 999999);
    // Position is computed from the index: 999999 * 4 = 3999996, the last four bytes of the
    // document.
    EXPECT_EQ(Row(rows, 1000000)->Position, 3999996);
    EXPECT_EQ(Row(rows, 1000000)->Size, 4);
    EXPECT_EQ(Row(rows, 1)->Depth(), 1);
    // -1 marks a row with nothing to expand, as for this int element.
    EXPECT_EQ(RVariableRows::GetRowExpandState(run.Compile.get(), rows, 1), -1);
    // Collapsing drops the whole subtree.
    RVariableRows::ExpandRow(run.Compile.get(), rows, 0, 0, 1, 0);
    EXPECT_EQ(rows->Count, 1);
}

TEST(VariableRows, MembersOfOptimisedElementAreShifted)
{
    BridgeTemplateRun run;
    QByteArray bytes(100 + 12 * 10, '\0');
    ASSERT_EQ(run.Run("uchar pad[100];\nstruct S { int a; int b; int c; } s[10];\n", bytes), 0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    ASSERT_EQ(rows->Count, 2);
    ASSERT_EQ(RVariableRows::ExpandRow(c, rows, 1, 1, 1, 0), 1);
    // Rows are pad, s and then the ten elements, so elements 0 to 9 sit at rows 2 to 11.
    ASSERT_EQ(rows->Count, 12);
    // Element 5 of the structs at 100, 12 bytes each.
    RVariableRow *element = Row(rows, 7);
    EXPECT_EQ(element->ElementIndex, 5);
    // The array starts at 100 and each element is 12 bytes, so element 5 is at 100 + 5 * 12 = 160.
    EXPECT_EQ(element->Position, 160);
    EXPECT_EQ(RVariableRows::GetRowExpandState(c, rows, 7), 0);
    ASSERT_EQ(RVariableRows::ExpandRow(c, rows, 7, 1, 1, 0), 1);
    ASSERT_EQ(rows->Count, 15);
    const char *names[] = {"a", "b", "c"};
    for (int m = 0; m < 3; ++m) {
        RVariableRow *member = Row(rows, 8 + m);
        EXPECT_STREQ(member->Variable->Name, names[m]);
        // The member variables carry the offsets of element 0, and each member row adds element
        // 5's shift of 60: a at 160, b at 164, c at 168.
        EXPECT_EQ(member->Position, member->Variable->Start + 60);
        EXPECT_EQ(member->Position, 160 + 4 * m);
        EXPECT_EQ(member->Depth(), 2);
    }
    // Collapsing the array drops the grandchildren; expanding again shows
    // the elements collapsed.
    RVariableRows::ExpandRow(c, rows, 1, 0, 1, 0);
    EXPECT_EQ(rows->Count, 2);
    RVariableRows::ExpandRow(c, rows, 1, 1, 1, 0);
    EXPECT_EQ(rows->Count, 12);
    // Re-expanding the array does not bring back the expansion of its elements.
    EXPECT_FALSE(Row(rows, 7)->IsExpanded());
}

TEST(VariableRows, FindRowAtPositionWalksToInnermost)
{
    BridgeTemplateRun run;
    QByteArray bytes(100 + 12 * 10 + 4, '\0');
    ASSERT_EQ(run.Run("uchar pad[100];\nstruct S { int a; int b; int c; } s[10];\n"
                      "uint lo : 4;\nuint mid : 4;\nuint hi : 24;\n",
                      bytes),
              0);
    RCompile *c = run.Compile.get();
    RList *path = RVariableRows::GetAuxList(c);
    // 165 lies in element 5 (160 to 171), at offset 5, inside member b (offsets 4 to 7), so the
    // path is s, element 5, b.
    RVariableRows::FindRowAtPosition(c, 165, path);
    ASSERT_EQ(path->Count, 3);
    EXPECT_STREQ(Row(path, 0)->Variable->Name, "s");
    EXPECT_EQ(Row(path, 1)->ElementIndex, 5);
    EXPECT_STREQ(Row(path, 2)->Variable->Name, "b");
    EXPECT_EQ(Row(path, 2)->Position, 164);
    EXPECT_EQ(Row(path, 2)->Depth(), 2);
    // The path is reused: a neighbouring element replaces the old one.
    RVariableRows::FindRowAtPosition(c, 100 + 12 * 9 + 8, path);
    ASSERT_EQ(path->Count, 3);
    EXPECT_EQ(Row(path, 1)->ElementIndex, 9);
    EXPECT_STREQ(Row(path, 2)->Variable->Name, "c");
    // Bit fields sharing one storage unit come out together.
    RVariableRows::FindRowAtPosition(c, 221, path);
    ASSERT_EQ(path->Count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Row(path, i)->Depth(), 0);
    EXPECT_STREQ(Row(path, 2)->Variable->Name, "hi");
    // Outside every variable.
    RVariableRows::FindRowAtPosition(c, 5000, path);
    EXPECT_EQ(path->Count, 0);
}

TEST(VariableRows, HiddenAndLocalVariables)
{
    BridgeTemplateRun run;
    ASSERT_EQ(run.Run("struct T { int a; int h <hidden=true>; } t;\nint g <hidden=true>;\n"
                      "local int n = 3;\n",
                      QByteArray(16, '\0')),
              0);
    RCompile *c = run.Compile.get();
    // With these arguments only t is listed: the hidden g and the local n are left out.
    RList *results = RVariableRows::BuildRowList(c, 1, 1, 0, 0);
    ASSERT_EQ(results->Count, 1);
    RVariableRows::ExpandRow(c, results, 0, 1, 1, 0);
    // Expanding t shows a but not the hidden h.
    ASSERT_EQ(results->Count, 2);
    EXPECT_STREQ(Row(results, 1)->Variable->Name, "a");
    // With the fourth argument set to 1, the local n is included as the second of two rows.
    RList *variables = RVariableRows::BuildRowList(c, 0, 1, 1, 0);
    ASSERT_EQ(variables->Count, 2);
    EXPECT_STREQ(Row(variables, 1)->Variable->Name, "n");
}

TEST(VariableRows, ExpansionFollowsRowsThatMovedAFewPlaces)
{
    struct Case
    {
        int moved;
        bool expandedAgain;
    } cases[] = {{0, true}, {3, true}, {5, true}, {6, false}, {-2, true}};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.moved);
        BridgeTemplateRun run;
        QByteArray first = "uchar p0; uchar p1; uchar p2; uchar p3; uchar p4; uchar p5;\n"
                           "uchar p6; uchar p7;\nstruct S { int a; } x;\n";
        ASSERT_EQ(run.Run(first, QByteArray(64, '\0')), 0);
        RCompile *c = run.Compile.get();
        RList *rows = RVariableRows::GetRowList(c, 1);
        ASSERT_EQ(rows->Count, 9);
        RVariableRows::ExpandRow(c, rows, 8, 1, 1, 0);
        RVariableRows::SaveViewExpansion(c, 1);
        // The expansion saved for the first program is taken out of its compile and handed to the
        // compile of the second run below.
        RList *saved = c->SavedExpansions[1];
        c->SavedExpansions[1] = nullptr;

        QByteArray second;
        int before = 8 + test.moved;
        for (int i = 0; i < before; ++i)
            second += "uchar q" + QByteArray::number(i) + ";\n";
        second += "struct S { int a; } x;\n";
        RVariableRows::FreeRowLists(c);
        ASSERT_EQ(run.Run(second, QByteArray(64, '\0')), 0);
        // Fetched again because the second Run may hold a different compile.
        c = run.Compile.get();
        c->SavedExpansions[1] = saved;
        rows = RVariableRows::BuildRowList(c, 1, 1, 0, 0);
        // x sits at row before, and when it is expanded again its member a adds one more row.
        ASSERT_EQ(rows->Count, before + 1 + (test.expandedAgain ? 1 : 0));
        EXPECT_EQ(Row(rows, before)->IsExpanded(), test.expandedAgain);
    }
}

TEST(VariableRows, ExpansionIsKeptOverRepeatedRebuilds)
{
    BridgeTemplateRun run;
    ASSERT_EQ(run.Run("uchar a;\nstruct S { int m; } x;\n", QByteArray(64, '\0')), 0);
    RCompile *c = run.Compile.get();
    RVariableRows::GetRowList(c, 0);
    RList *rows = RVariableRows::GetRowList(c, 1);
    ASSERT_EQ(rows->Count, 2);
    RVariableRows::SaveRowExpansion(c);
    // With nothing expanded, the save records no entries.
    EXPECT_EQ(c->SavedExpansions[1]->Count, 0);
    ASSERT_EQ(RVariableRows::ExpandRow(c, rows, 1, 1, 1, 0), 1);
    // Each rebuild restores the expansion, which the next save must see.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        RVariableRows::SaveRowExpansion(c);
        ASSERT_EQ(c->SavedExpansions[1]->Count, 1);
        // Only view 1 has an expanded row, so view 0's saved list stays empty.
        EXPECT_EQ(c->SavedExpansions[0]->Count, 0) << "the other view";
        RVariableRows::DropRowLists(c);
        EXPECT_EQ(c->RowLists[0], nullptr);
        EXPECT_EQ(c->RowLists[1], nullptr);
        RVariableRows::GetRowList(c, 0);
        // Both views are rebuilt after the drop, and view 1 comes back with x expanded, so the
        // next round's save sees it again.
        rows = RVariableRows::BuildRowList(c, 1, 1, 0, 0);
        ASSERT_EQ(rows->Count, 3);
        EXPECT_TRUE(Row(rows, 1)->IsExpanded());
    }
    // Collapsed, nothing is kept.
    ASSERT_EQ(RVariableRows::ExpandRow(c, rows, 1, 0, 1, 0), 1);
    RVariableRows::SaveRowExpansion(c);
    // Only expanded rows are recorded, so after collapsing nothing is saved.
    EXPECT_EQ(c->SavedExpansions[1]->Count, 0);
}

TEST(VariableRows, OnDemandStructureGetsMembersWhenOpened)
{
    BridgeTemplateRun run;
    ASSERT_EQ(
        run.Run("struct S { int a; int b; };\nS s[3] <size=8, optimize=false>;\nS t <size=8>;\n",
                QByteArray(40, '\x02')),
        0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    int t = -1;
    // Takes the last row named t.
    for (int i = 0; i < rows->Count; ++i)
        if (strcmp(Row(rows, i)->Variable->Name, "t") == 0)
            t = i;
    ASSERT_GE(t, 0);
    RVariable *variable = Row(rows, t)->Variable;
    // t has no member variables until its row is first expanded.
    EXPECT_FALSE(variable->Members);
    ASSERT_EQ(RVariableRows::ExpandRow(c, rows, t, 1, 1, 0), 1);
    ASSERT_TRUE(variable->Members);
    EXPECT_EQ(variable->Members->Count, 2);
    // t is the last row, so its members a and b come right after it, with b at t's start plus 4.
    ASSERT_EQ(rows->Count, t + 3);
    EXPECT_EQ(Row(rows, t + 2)->Position, variable->Start + 4);
    // Building the members leaves the shared run-state slot free afterwards.
    EXPECT_TRUE(RunStateSlotFree());
}

TEST(VariableRows, InspectorRunRebuildsTheVariables)
{
    BridgeTemplateRun run;
    ASSERT_EQ(run.Run("int a;\nint b;\n", QByteArray(8, '\0')), 0);
    RCompile *c = run.Compile.get();
    RVariableRows::FreeRowLists(c);
    EXPECT_EQ(RVariableRows::ExecuteOnFile(c, nullptr, nullptr, 2), 0);
    ASSERT_TRUE(c->Variables);
    EXPECT_EQ(c->Variables->Count, 2);
    // The run rebuilds the two variables and leaves both the inspector flag and the busy flag
    // cleared.
    EXPECT_EQ(c->IsInspector, 0);
    EXPECT_EQ(c->Busy, 0);
}

TEST(VariableRows, FrameViewShowsTheSelectedFrame)
{
    RCompile compile;
    RQuickList outer, inner;
    compile.PushStackFrame(&outer, nullptr, nullptr, nullptr);
    compile.PushStackFrame(&inner, nullptr, nullptr, nullptr);
    // The most recently pushed frame supplies the locals.
    ASSERT_EQ(compile.Locals, &inner);
    RVariableRows::SetCurrentStackFrame(&compile, 0);
    // Without frame view, selecting frame 0 still shows the innermost frame.
    EXPECT_EQ(compile.Locals, &inner);
    RVariableRows::SetFrameView(&compile, true);
    // With frame view on, frame 0 is the outer frame.
    EXPECT_EQ(compile.Locals, &outer);
    RVariableRows::SetCurrentStackFrame(&compile, 5);
    // An index past the two frames gives the inner frame.
    EXPECT_EQ(compile.Locals, &inner);
    RVariableRows::SetCurrentStackFrame(&compile, 0);
    RVariableRows::SetFrameView(&compile, false);
    EXPECT_EQ(compile.Locals, &inner);
    // Both frames are popped before the local lists they point to go out of scope.
    compile.PopStackFrame();
    compile.PopStackFrame();
}

TEST(VariableRows, OpcodeArrayRowsAreInstructionsAcrossReadChunks)
{
    // 3-byte instructions over 10000 bytes: the scan reads 4 KiB at a time,
    // so instructions straddle its chunk ends; the odd last byte decodes to
    // nothing and still counts as one.
    QByteArray bytes;
    for (int i = 0; i < 3333; ++i)
        bytes.append("\x48\x89\xe5", 3);
    bytes.append('\x90');
    BridgeTemplateRun run;
    ASSERT_EQ(run.Run("DisasmSetMode(DISASM_X86_64);\nOpcode ops[2500];\n", bytes), 0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    ASSERT_EQ(rows->Count, 1);
    ASSERT_EQ(RVariableRows::ExpandRow(c, rows, 0, 1, 1, 0), 1);
    // 3333 instructions plus the single last byte make 3334 element rows. The count comes from
    // decoding the bytes, not from the declared 2500.
    ASSERT_EQ(rows->Count, 1 + 3334);
    // Element 1365 starts at 4095 and runs past the first 4 KiB chunk end at 4096.
    for (int k : {0, 1357, 1365, 3332}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Row(rows, 1 + k)->ElementIndex, k);
        EXPECT_EQ(Row(rows, 1 + k)->Position, 3 * k);
        EXPECT_EQ(Row(rows, 1 + k)->Size, 3);
    }
    EXPECT_EQ(Row(rows, 3334)->Position, 9999);
    EXPECT_EQ(Row(rows, 3334)->Size, 1);

    RList *path = RVariableRows::GetAuxList(c);
    // 4073 is the last byte of element 1357 (4071 to 4073), so the path is the array row and that
    // element.
    RVariableRows::FindRowAtPosition(c, 4073, path);
    ASSERT_EQ(path->Count, 2);
    EXPECT_EQ(Row(path, 1)->ElementIndex, 1357);
    EXPECT_EQ(Row(path, 1)->Position, 4071);
    EXPECT_EQ(Row(path, 1)->Size, 3);
    EXPECT_EQ(Row(path, 1)->Depth(), 1);
}

TEST(VariableRows, FindRowAtPositionReachesMembersOutsideTheirStruct)
{
    BridgeTemplateRun run;
    ASSERT_EQ(run.Run("struct Q { int v; };\n"
                      "struct P { int a; Q far <pos=(40)>; int b; } p;\n"
                      "struct R { int a; int b; } r;\n",
                      QByteArray(64, '\0')),
              0);
    RCompile *c = run.Compile.get();
    RList *path = RVariableRows::GetAuxList(c);
    // 42 lies in far, which its pos attribute places at 40, away from p's other members, yet the
    // path still runs through p.
    RVariableRows::FindRowAtPosition(c, 42, path);
    ASSERT_EQ(path->Count, 2);
    EXPECT_STREQ(Row(path, 0)->Variable->Name, "p");
    EXPECT_EQ(Row(path, 0)->Depth(), 0);
    EXPECT_STREQ(Row(path, 1)->Variable->Name, "far");
    EXPECT_EQ(Row(path, 1)->Position, 40);
    EXPECT_EQ(Row(path, 1)->Depth(), 1);
    // Inside the struct's own range the ordinary walk wins.
    RVariableRows::FindRowAtPosition(c, 5, path);
    ASSERT_EQ(path->Count, 2);
    // 5 falls in b, at offsets 4 to 7.
    EXPECT_STREQ(Row(path, 1)->Variable->Name, "b");
}
