// Colour, hidden and disassembly attribute functions of template variables,
// member ranges outside their struct, and expanding on-demand struct arrays.
#include "TestUtil.h"
#include "base/containers/RQuickList.h"
#include "base/containers/RRangeList.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RVariable.h"
#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {

// TplxRun writes the template and the data to a temporary directory, opens the data as a document
// and compiles the template in the constructor. Run only executes when the compile returned 0 and
// otherwise hands back the compile's own result, so a failed compile shows up as a nonzero Run.
struct TplxRun
{
    orvotest::TempDir Dir;
    std::unique_ptr<RFile> Document;
    RCompile Compile;
    int Compiled = -1;

    TplxRun(const QByteArray &source, const QByteArray &bytes)
    {
        // The language builtins are installed before every compile in these tests.
        InstallLanguageBuiltins();
        QString path = Dir.path() + "/case.bt";
        Write(path, source);
        Write(Dir.path() + "/data.bin", bytes);
        Document.reset(NewFileObject(RFile::KindDocument, 0));
        EXPECT_EQ(Document->Open(Dir.path() + "/data.bin", false), 0);
        // Compile.File is assigned only after the compile, so the document is in place before Run
        // executes the template.
        Compiled = Compile.Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0,
                                   false, 0);
        Compile.File = Document.get();
    }
    // ASSERT inside this void helper returns from Write alone, not from the test, so the
    // constructor carries on after a failed write.
    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    int Run() { return Compiled == 0 ? Compile.Run() : Compiled; }
    RVariable *Top(const char *name) { return FindInList(Compile.Variables, name); }
    // Gives the text of the newest report, or an empty string when there is none, for the failure
    // messages after each Run.
    QString LastReport() const
    {
        return Compile.Reports.isEmpty() ? QString() : Compile.Reports.last().Text;
    }
};

RVariable *TplxMember(RVariable *v, const char *name)
{
    // A null parent gives null instead of being dereferenced.
    return v ? FindInList(v->Members, name) : nullptr;
}

// Bits the tests expect in a variable's Flags once its hidden attribute has been evaluated.
constexpr uint64_t TplxShown = 0x80;
constexpr uint64_t TplxHidden = 0x100;

// a's value makes Fore answer 0x0000ff, and its bgcolor expression gives 0x105, which is its value
// plus 0x100; b's value makes Fore answer 0x00ff00.
TEST(TplxAttributeFunctions, ScalarColoursAndHiddenByFunction)
{
    QByteArray bytes("\x05\0\0\0\x02\0\0\0\x09\0\0\0", 12);
    TplxRun run("int Fore(int &v) { return v == 5 ? 0x0000ff : 0x00ff00; }\n"
                "int a <fgcolor=Fore, bgcolor=(this + 0x100)>;\n"
                "int b <fgcolor=Fore, hidden=(this > 3)>;\n"
                "int c <hidden=(this > 3)>;\n",
                bytes);
    ASSERT_EQ(run.Run(), 0) << run.LastReport().toStdString();
    RVariable *a = run.Top("a");
    RVariable *b = run.Top("b");
    RVariable *c = run.Top("c");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->Rare().Colors.fore, 0x0000ff);
    EXPECT_EQ(a->Rare().Colors.back, 0x105);
    EXPECT_EQ(b->Rare().Colors.fore, 0x00ff00);
    EXPECT_EQ(a->Flags & 0x6, 0u); // the by-function bits are gone
    // Both b and c test this > 3: b's value is at most 3, so only TplxShown is set; c's is above
    // 3, so only TplxHidden is set; bit 42 stays clear in both.
    EXPECT_EQ(b->Flags & (TplxShown | TplxHidden | (1ull << 42)), TplxShown);
    EXPECT_EQ(c->Flags & (TplxShown | TplxHidden | (1ull << 42)), TplxHidden);
}

// s takes its foreground from the function Green; members without a colour of their own receive
// it, even inside the nested struct in.
TEST(TplxAttributeFunctions, StructColourPassesToMembersWithoutTheirOwn)
{
    TplxRun run("struct IN { int z; };\n"
                "struct S { int x; int y <fgcolor=0x111111>; IN in; };\n"
                "int Green(S &s) { return 0x00aa00; }\n"
                "S s <fgcolor=Green, hidden=(1)>;\n"
                "S t <bgcolor=(-1)>;\n",
                QByteArray(24, '\0'));
    ASSERT_EQ(run.Run(), 0) << run.LastReport().toStdString();
    RVariable *s = run.Top("s");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Rare().Colors.fore, 0x00aa00);
    EXPECT_EQ(TplxMember(s, "x")->Rare().Colors.fore, 0x00aa00);
    // y keeps its own fgcolor instead of the struct's.
    EXPECT_EQ(TplxMember(s, "y")->Rare().Colors.fore, 0x111111);
    RVariable *in = TplxMember(s, "in");
    ASSERT_TRUE(in);
    EXPECT_EQ(in->Rare().Colors.fore, 0x00aa00);
    EXPECT_EQ(TplxMember(in, "z")->Rare().Colors.fore, 0x00aa00);
    // hidden=(1) marks the whole struct hidden.
    EXPECT_EQ(s->Flags & (TplxShown | TplxHidden), TplxHidden);
    // A function answering -1 (none) gives its members nothing.
    RVariable *t = run.Top("t");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Rare().Colors.back, -1);
    EXPECT_EQ(TplxMember(t, "x")->Rare().Colors.back, -1);
}

// size=8 gives the struct its size without making its members, so Members stays null, yet the
// bgcolor expression has already been evaluated.
TEST(TplxAttributeFunctions, OnDemandStructEvaluatesItsColourAtDeclaration)
{
    TplxRun run("struct L { int a; int b; };\n"
                "L lazy <size=8, bgcolor=(0x222222)>;\n",
                QByteArray(8, '\0'));
    ASSERT_EQ(run.Run(), 0) << run.LastReport().toStdString();
    RVariable *lazy = run.Top("lazy");
    ASSERT_TRUE(lazy);
    EXPECT_EQ(lazy->Rare().Colors.back, 0x222222);
    EXPECT_FALSE(lazy->Members);
}

// far sits at pos 40, so p's Size counts only a and b (8 bytes); far's 4 bytes at 40 are kept as
// one outside range with far's colour and far as its text. r has no such member and adds no range.
TEST(TplxOutsideRanges, MembersPlacedOutsideTheirStructAreRecorded)
{
    TplxRun run("struct Q { int v; };\n"
                "struct P { int a; Q far <pos=(40), fgcolor=0x333333>; int b; } p;\n"
                "struct R { int a; int b; } r;\n",
                QByteArray(64, '\0'));
    ASSERT_EQ(run.Run(), 0) << run.LastReport().toStdString();
    RVariable *p = run.Top("p");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Size, 8);
    ASSERT_TRUE(run.Compile.OutsideRanges);
    ASSERT_EQ(run.Compile.OutsideRanges->GetCount(), 1);
    const RRangeItem *item = run.Compile.OutsideRanges->GetItem(0);
    EXPECT_EQ(item->start, 40);
    EXPECT_EQ(item->length, 4);
    EXPECT_EQ(item->colors.fore, 0x333333);
    EXPECT_EQ(item->text, TplxMember(p, "far"));
    // Making the members again drops the ranges of the old ones first.
    run.Compile.CreateStructMembers(p, 0);
    // Still exactly one range, and it points at the newly made far.
    ASSERT_EQ(run.Compile.OutsideRanges->GetCount(), 1);
    EXPECT_EQ(run.Compile.OutsideRanges->GetItem(0)->text, TplxMember(p, "far"));
}

TEST(TplxOnDemand, ExpandingAnArrayResizesItAsAnOptimisedArray)
{
    // Element 0 reads n = 3 and three bytes: 4 bytes an element, and the
    // size depends on the data, so the expansion warns.
    QByteArray bytes("\x03\x01\x02\x03\x03\x01\x02\x03\x03\x01\x02\x03\x00\x00", 14);
    TplxRun run("struct R { uchar n; uchar d[n]; } q[2] <size=1>;\n", bytes);
    ASSERT_EQ(run.Run(), 0) << run.LastReport().toStdString();
    RVariable *q = run.Top("q");
    ASSERT_TRUE(q);
    // Before expansion each element counts as its size attribute of 1, so the two elements give 2.
    EXPECT_EQ(q->Size, 2);
    int reports = run.Compile.Reports.size();
    run.Compile.CreateStructMembers(q, 1);
    EXPECT_EQ(q->ArrayCount, 2);
    // After expansion each element measures 4 bytes, so two elements give 8.
    EXPECT_EQ(q->Size, 8);
    EXPECT_TRUE(q->Flags & VF_MEMBERS_CREATED);
    ASSERT_GT(run.Compile.Reports.size(), reports);
    EXPECT_TRUE(run.Compile.Reports.last().Text.startsWith("Optimizing array of structures"));
}

// Element 0 measures 4 bytes, so only one whole element fits the 7 bytes: the expansion throws
// ERuntimeError with the end-of-file report and leaves ArrayCount 1 and Size 4.
TEST(TplxOnDemand, ExpandingPastTheEndTruncatesToWholeElements)
{
    QByteArray bytes("\x03\x01\x02\x03\x03\x01\x02", 7);
    TplxRun run("struct R { uchar n; uchar d[n]; } r[3] <size=2, optimize=true>;\n", bytes);
    ASSERT_EQ(run.Run(), 0) << run.LastReport().toStdString();
    RVariable *r = run.Top("r");
    ASSERT_TRUE(r);
    EXPECT_THROW(run.Compile.CreateStructMembers(r, 1), ERuntimeError);
    EXPECT_EQ(run.LastReport(), QStringLiteral("Template passed end of file."));
    EXPECT_EQ(r->ArrayCount, 1);
    EXPECT_EQ(r->Size, 4);
}

} // namespace

namespace {

// lazy is declared with n = 2 and n becomes 3 before sizeof makes the members; a count of 2 shows
// the stored argument was used, and afterwards no pending arguments remain.
TEST(TplxOnDemand, ArgumentsKeepTheirValuesFromTheDeclaration)
{
    QByteArray bytes("\x01\x02\x03\x04\x05\x06", 6);
    TplxRun run("struct L(int k) { uchar a[k]; };\n"
                "local int n = 2;\n"
                "L lazy(n) <size=4>;\n"
                "n = 3;\n"
                "local int count = sizeof(lazy.a);\n",
                bytes);
    ASSERT_EQ(run.Run(), 0) << run.LastReport().toStdString();
    RVariable *count = run.Top("count");
    ASSERT_TRUE(count && count->Value);
    EXPECT_EQ(count->Value->ToInt64(), 2);
    EXPECT_TRUE(run.Compile.PendingStructArguments.empty());
}

} // namespace
