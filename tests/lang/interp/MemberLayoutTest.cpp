// Structs that keep a shared member layout instead of member records: the
// layout learnt on one record, reused, widened by a record whose sizes
// differ, and the readers that make the records (the template itself, the
// tree, rows) or read the layout alone (colours).
#include "TestUtil.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/containers/RRangeList.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RMemberLayout.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "VariableTreeText.h"
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct LayoutRun
{
    orvotest::TempDir Dir;
    std::unique_ptr<RFile> Document;
    std::unique_ptr<RCompile> Compile;

    // Runs the template over the bytes, with or without shared layouts.
    int Run(const QByteArray &source, const QByteArray &bytes, bool compact = true)
    {
        InstallLanguageBuiltins();
        QString path = Dir.file("case.bt");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size())
            return -100;
        file.close();
        QFile data(Dir.file("data.bin"));
        if (!data.open(QIODevice::WriteOnly) || data.write(bytes) != bytes.size())
            return -100;
        data.close();
        Document.reset(NewFileObject(RFile::KindDocument, 0));
        if (Document->Open(Dir.file("data.bin"), false) != 0)
            return -100;
        Compile.reset(new RCompile);
        Compile->CompactStructs = compact;
        int result = Compile->Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0,
                                      false, 0);
        Compile->File = Document.get();
        return result == 0 ? Compile->Run() : result;
    }
    RVariable *Top(int i) const { return Compile->Variables->At<RVariable>(i); }
    QStringList Output() const
    {
        QStringList lines;
        for (const RCompileReport &report : Compile->Reports)
            if (report.ReportKind == RCompileReport::Output)
                lines.append(report.Text.trimmed());
        return lines;
    }
};

// Records of a count byte and that many bytes.
QByteArray Records(std::initializer_list<int> counts)
{
    QByteArray bytes;
    int fill = 0x10;
    for (int count : counts) {
        bytes.append(char(count));
        for (int i = 0; i < count; ++i)
            bytes.append(char(fill++));
    }
    return bytes;
}

const char *const kRecords = "struct R { uchar n; if (n) uchar d[n]; };\nwhile (!FEof()) R r;\n";

} // namespace

TEST(MemberLayout, ReusedThenWidenedByARecordWhoseSizeDiffers)
{
    const QByteArray bytes = Records({2, 2, 3, 2});
    LayoutRun plain;
    ASSERT_EQ(plain.Run(kRecords, bytes, false), 0);
    LayoutRun run;
    ASSERT_EQ(run.Run(kRecords, bytes), 0);
    RCompile &c = *run.Compile;
    // One layout learnt with d of 2 bytes, one that keeps d's size per
    // record once the third record differs.
    EXPECT_EQ(c.CompactedStructs, 4);
    EXPECT_EQ(c.MemberLayouts.size(), 2u);
    ASSERT_EQ(c.Variables->Count, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(PendingCompactMembers(run.Top(i)->Members)) << i;
    // Counted without being made: four structs and their eight fields.
    int64_t leaves = 0;
    EXPECT_EQ(CountTreeVariables(c, &leaves), 12);
    EXPECT_EQ(leaves, 8);
    EXPECT_TRUE(PendingCompactMembers(run.Top(0)->Members));

    // Made on reading: the same tree as records kept from the start.
    const QStringList tree = VariableTreeLines(c);
    EXPECT_EQ(tree, VariableTreeLines(*plain.Compile));
    EXPECT_TRUE(tree.contains(QStringLiteral("  d[3] uchar 7 3 [20 21 22]")))
        << tree.join('\n').toStdString();
    RVariable *third = run.Top(2);
    EXPECT_FALSE(PendingCompactMembers(third->Members));
    RVariable *d = FindInList(third->Members, "d");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Parent, third);
    EXPECT_EQ(d->Start, 7);
    EXPECT_EQ(d->Size, 3);
    EXPECT_EQ(d->ArrayCount, 3);
    leaves = 0;
    EXPECT_EQ(CountTreeVariables(c, &leaves), 12);
    EXPECT_EQ(leaves, 8);
}

TEST(MemberLayout, RecordWithOtherMembersGetsALayoutOfItsOwn)
{
    const QByteArray bytes = Records({1, 0, 1, 0, 0});
    LayoutRun run;
    ASSERT_EQ(run.Run(kRecords, bytes), 0);
    EXPECT_EQ(run.Compile->CompactedStructs, 5);
    EXPECT_EQ(run.Compile->MemberLayouts.size(), 2u);
    EXPECT_EQ(CompactMemberCount(run.Top(1)->Members), 1);
    EXPECT_EQ(CompactMemberCount(run.Top(2)->Members), 2);
    LayoutRun plain;
    ASSERT_EQ(plain.Run(kRecords, bytes, false), 0);
    EXPECT_EQ(VariableTreeLines(*run.Compile), VariableTreeLines(*plain.Compile));
}

TEST(MemberLayout, TemplateReadsMembersOfEarlierRecords)
{
    const QByteArray source = QByteArray(kRecords) +
                              "Printf(\"%d %d %d %d\\n\", r[2].d[1], startof(r[2].d), "
                              "sizeof(r[1].d), exists(r[0].d));\n"
                              "Printf(\"%d\\n\", parentof(r[3].d).n);\n";
    const QByteArray bytes = Records({2, 2, 3, 2});
    LayoutRun run;
    ASSERT_EQ(run.Run(source, bytes), 0);
    LayoutRun plain;
    ASSERT_EQ(plain.Run(source, bytes, false), 0);
    EXPECT_EQ(run.Output(), QStringList({"21 7 2 1", "2"}));
    EXPECT_EQ(run.Output(), plain.Output());
}

TEST(MemberLayout, RowsMakeMembersAndColoursReadTheLayout)
{
    const QByteArray source = QByteArray("SetBackColor(0x2040);\n") + kRecords;
    const QByteArray bytes = Records({2, 2, 3, 2});
    LayoutRun run;
    ASSERT_EQ(run.Run(source, bytes), 0);
    LayoutRun plain;
    ASSERT_EQ(plain.Run(source, bytes, false), 0);
    RCompile *c = run.Compile.get();
    EXPECT_EQ(c->CompactedStructs, 4);

    RRangeList ranges, expected;
    c->CollectAllColorRanges(&ranges);
    plain.Compile->CollectAllColorRanges(&expected);
    ASSERT_GT(expected.GetCount(), 0);
    ASSERT_EQ(ranges.GetCount(), expected.GetCount());
    for (int i = 0; i < ranges.GetCount(); ++i) {
        EXPECT_EQ(ranges.GetItem(i)->start, expected.GetItem(i)->start);
        EXPECT_EQ(ranges.GetItem(i)->length, expected.GetItem(i)->length);
        EXPECT_EQ(ranges.GetItem(i)->colors, expected.GetItem(i)->colors);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(PendingCompactMembers(run.Top(i)->Members)) << i;

    // The innermost row at a position of the third record's bytes.
    RList *path = RVariableRows::GetAuxList(c);
    RVariableRows::FindRowAtPosition(c, 8, path);
    ASSERT_EQ(path->Count, 3);
    EXPECT_EQ(path->At<RVariableRow>(0)->Variable, run.Top(2));
    EXPECT_STREQ(path->At<RVariableRow>(1)->Variable->Name, "d");
    EXPECT_EQ(path->At<RVariableRow>(2)->ElementIndex, 1);

    // Expanding the last record shows its members at their places.
    RList *rows = RVariableRows::GetRowList(c, 1);
    ASSERT_EQ(rows->Count, 4);
    ASSERT_EQ(RVariableRows::ExpandRow(c, rows, 3, 1, 1, 0), 1);
    ASSERT_EQ(rows->Count, 6);
    EXPECT_STREQ(rows->At<RVariableRow>(4)->Variable->Name, "n");
    EXPECT_EQ(rows->At<RVariableRow>(4)->Position, 10);
    EXPECT_EQ(rows->At<RVariableRow>(5)->Position, 11);
    EXPECT_EQ(rows->At<RVariableRow>(5)->Size, 2);
    EXPECT_EQ(rows->At<RVariableRow>(5)->Variable->Rare().Colors.back, 0x2040);
}

TEST(MemberLayout, StructsWithLocalsOrNestedStructsKeepTheirRecords)
{
    LayoutRun run;
    ASSERT_EQ(run.Run("struct I { uchar a; };\n"
                      "struct O { I i; uchar b; } o;\n"
                      "struct L { local int k = 1; uchar c; } l;\n",
                      QByteArray(4, '\1')),
              0);
    // Only the inner struct of plain members keeps a layout.
    EXPECT_EQ(run.Compile->CompactedStructs, 1);
    EXPECT_FALSE(PendingCompactMembers(run.Top(0)->Members));
    EXPECT_TRUE(PendingCompactMembers(run.Top(0)->Members->At<RVariable>(0)->Members));
    EXPECT_FALSE(PendingCompactMembers(run.Top(1)->Members));
}

TEST(MemberLayout, StructsReadBackByTheTemplateStopKeepingALayout)
{
    // Every record is read right after it is made: the first ones keep a
    // layout and have their records made again (from the arena, as the
    // run goes on), the rest keep their records from the start.
    const QByteArray source = "struct R { uchar n; uchar d[n]; };\n"
                              "local int total = 0;\n"
                              "while (!FEof()) { R r; total += r.n; }\n"
                              "Printf(\"%d\\n\", total);\n";
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes += Records({1 + i % 3});
    LayoutRun run;
    ASSERT_EQ(run.Run(source, bytes), 0);
    LayoutRun plain;
    ASSERT_EQ(plain.Run(source, bytes, false), 0);
    EXPECT_EQ(run.Output(), QStringList({"399"}));
    EXPECT_GT(run.Compile->CompactedStructs, 0);
    EXPECT_LT(run.Compile->CompactedStructs, 100);
    RVariable *n = FindInList(run.Top(1)->Members, "n");
    ASSERT_TRUE(n);
    EXPECT_TRUE(n->Flags & VF_ARENA);
    EXPECT_EQ(VariableTreeLines(*run.Compile), VariableTreeLines(*plain.Compile));
}
