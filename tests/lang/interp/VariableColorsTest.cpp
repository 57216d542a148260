// Colours of template variables: -1 none and 0 black, the colours of rows
// and of the editor's ranges, struct colours passed to members, members
// coloured when an on-demand struct opens after the results were shown,
// and the page services small runs use.
#include "TestUtil.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/containers/RRangeList.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RPageServices.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Distinct page handles made from n: 1 gives 0x1000 and 2 gives 0x2000; no page object stands
// behind them.
TFormEdit *ColorTestPage(int n)
{
    return reinterpret_cast<TFormEdit *>(static_cast<quintptr>(0x1000 * n));
}

// The main window's side: one page with its document, a theme whose style
// colours are easy to tell, and a record of the undo states remembered.
class ColorTestServices : public RPageServices
{
public:
    RFile *Document = nullptr;
    int Endian = 0;
    bool Dark = false;
    QList<TFormEdit *> Pages;
    QList<TFormEdit *> Remembered;
    QList<TFormEdit *> Reported;
    RRangeList Ranges{RRangeList::OwnedText};
    bool RangesMade = false;

    // Construction installs this object as the page services and destruction removes it; tests
    // declare it before ColorRun, so the run is destroyed first, while the services are still
    // installed.
    ColorTestServices() { RPageServices::Install(this); }
    ~ColorTestServices() override { RPageServices::Install(nullptr); }

    RFile *PageDocument(TFormEdit *) override { return Document; }
    int PageEndian(TFormEdit *) override { return Endian; }
    // The range list is handed out only once some caller has asked for it with create true;
    // RangesMade lets the tests see whether that ever happened.
    RRangeList *TemplateColorRanges(TFormEdit *, bool create) override
    {
        RangesMade = RangesMade || create;
        return RangesMade ? &Ranges : nullptr;
    }
    QList<TFormEdit *> OpenPages() override { return Pages; }
    void RememberUndoState(TFormEdit *page) override { Remembered.append(page); }
    void ReportScriptModifications(TFormEdit *page) override { Reported.append(page); }
    bool ThemeIsDark() override { return Dark; }
    // Fore colours are 0x200 plus the style and backgrounds 0x100 plus it, so style 1 paints 0x201
    // and 0x101, as case d expects.
    int StyleColor(int style, bool back) override { return (back ? 0x100 : 0x200) + style; }
};

struct ColorRun
{
    orvotest::TempDir Dir;
    std::unique_ptr<RFile> Document;
    RCompile Compile;

    // Row lists built during a test are freed together with the compile.
    ~ColorRun() { RVariableRows::FreeRowLists(&Compile); }

    // Writes the bytes to a named file in the temporary directory and opens it as a new document,
    // which the caller owns.
    std::unique_ptr<RFile> OpenBytes(const QString &name, const QByteArray &bytes)
    {
        QString path = Dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        std::unique_ptr<RFile> document(NewFileObject(RFile::KindDocument, 0));
        EXPECT_EQ(document->Open(path, false), 0);
        return document;
    }

    int Run(const QByteArray &source, const QByteArray &bytes)
    {
        InstallLanguageBuiltins();
        QString path = Dir.path() + QStringLiteral("/colors.bt");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(source);
        file.close();
        // Row lists of the previous run are freed before the compile object is reused.
        RVariableRows::FreeRowLists(&Compile);
        Document = OpenBytes(QStringLiteral("data.bin"), bytes);
        int compiled = Compile.Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {}, 0,
                                       0, false, 0);
        // A failed compile returns before the document is attached.
        if (compiled != 0)
            return compiled;
        Compile.File = Document.get();
        return Compile.Run();
    }
    RVariable *Top(const char *name) const { return FindInList(Compile.Variables, name); }
    QString LastReport() const
    {
        return Compile.Reports.isEmpty() ? QString() : Compile.Reports.last().Text;
    }
};

RVariable *ColorMember(const RVariable *v, const char *name)
{
    return v ? FindInList(v->Members, name) : nullptr;
}

// Plain copy of one range item that gtest can compare; operator<< prints mismatches as
// [start+length fore/back].
struct ColorRange
{
    Rint64 Start, Length;
    int32_t Fore, Back;
    bool operator==(const ColorRange &o) const
    {
        return Start == o.Start && Length == o.Length && Fore == o.Fore && Back == o.Back;
    }
};

std::ostream &operator<<(std::ostream &out, const ColorRange &r)
{
    return out << "[" << r.Start << "+" << r.Length << " " << r.Fore << "/" << r.Back << "]";
}

// Copies the list's items in order.
std::vector<ColorRange> RangesOf(const RRangeList &list)
{
    std::vector<ColorRange> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        const RRangeItem *item = list.GetItem(i);
        out.push_back({item->start, item->length, item->colors.fore, item->colors.back});
    }
    return out;
}

constexpr int32_t ColorRed = 0x0000ff;
// The value stored for both colours after SetStyle(sHeading1), as case d expects.
constexpr int32_t ColorStyle1 = int32_t(0xFD000001u);

// before is -1, so the first run's SetColor(cRed, cRed) did not carry over to the second run; a
// keeps black as 0, while c, with both colours set to none, and the local l store -1.
TEST(VariableColors, BlackIsAColourAndMinusOneIsNone)
{
    ColorTestServices services;
    ColorRun run;
    // A compile that ran before starts again without colours.
    ASSERT_EQ(run.Run("SetColor(cRed, cRed);\nuchar old;\n", QByteArray(1, '\0')), 0);
    ASSERT_EQ(run.Run("local int before = GetForeColor();\n"
                      "SetForeColor(cBlack);\nSetBackColor(cNone);\nuchar a;\n"
                      "SetColor(cRed, cBlack);\nuchar b;\n"
                      "SetColor(cNone, cNone);\nuchar c;\nlocal int l;\n"
                      "SetStyle(sHeading1);\nuchar d;\n"
                      "SetColor(cNone, 0x808080);\nuchar e;\n",
                      QByteArray(5, '\0')),
              0)
        << run.LastReport().toStdString();
    RCompile &c = run.Compile;
    EXPECT_EQ(run.Top("before")->Value->Int, -1);
    struct Case
    {
        const char *name;
        int32_t fore, back;       // as stored
        int32_t rowFore, rowBack; // as the rows paint them, light theme
    } cases[] = {
        {"a", 0, -1, 0, -1},
        {"b", ColorRed, 0, ColorRed, 0},
        {"c", -1, -1, -1, -1},
        {"l", -1, -1, -1, -1},
        {"d", ColorStyle1, ColorStyle1, 0x201, 0x101},
        {"e", -1, 0x808080, -1, 0x808080},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        RVariable *v = run.Top(test.name);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->Rare().Colors.fore, test.fore);
        EXPECT_EQ(v->Rare().Colors.back, test.back);
        EXPECT_EQ(c.GetRowForeColor(v), test.rowFore);
        EXPECT_EQ(c.GetRowBackColor(v), test.rowBack);
    }
    // No colour keeps the record compact.
    EXPECT_EQ(run.Top("c")->Extra, nullptr);

    RRangeList ranges;
    ranges.Add(100, 5, RColor(1, 1)); // cleared first
    // c and l have no colour and add no range, so 4 ranges remain, at offsets 0, 1, 3 and 4; the
    // range added by hand is gone.
    c.CollectAllColorRanges(&ranges);
    std::vector<ColorRange> light = {
        {0, 1, 0, -1}, {1, 1, ColorRed, 0}, {3, 1, ColorStyle1, ColorStyle1}, {4, 1, -1, 0x808080}};
    EXPECT_EQ(RangesOf(ranges), light);

    // A dark theme halves the template's own backgrounds (the compile's
    // scale); black, none and style references stay.
    services.Dark = true;
    // 0x808080 is halved to 0x404040; black 0 and the style reference 0x101 stay.
    EXPECT_EQ(c.GetRowBackColor(run.Top("e")), 0x404040);
    EXPECT_EQ(c.GetRowBackColor(run.Top("b")), 0);
    EXPECT_EQ(c.GetRowBackColor(run.Top("d")), 0x101);
    c.CollectAllColorRanges(&ranges);
    // Of the four ranges only e's background changes.
    light.back().Back = 0x404040;
    EXPECT_EQ(RangesOf(ranges), light);
}

// lazy covers bytes 0 and 1; each 3-byte element of p starts at 2 + 3j, its a gives a red range
// and its b a black background, and its uncoloured c adds no range, so there are 1 + 4 × 2 = 9
// ranges.
TEST(VariableColors, OptimisedArrayGivesARangePerElementMemberUpToTheEnd)
{
    ColorTestServices services;
    ColorRun run;
    ASSERT_EQ(run.Run("struct L { uchar x; uchar y; };\n"
                      "L lazy <size=2, bgcolor=0x00ff00>;\n"
                      "struct P { uchar a <fgcolor=cRed>; uchar b <bgcolor=cBlack>; uchar c; };\n"
                      "P p[4];\n",
                      QByteArray(14, '\0')),
              0)
        << run.LastReport().toStdString();
    RRangeList ranges;
    run.Compile.CollectAllColorRanges(&ranges);
    // A struct sized by its attribute is a range of its own; a plain one
    // shows through its members.
    std::vector<ColorRange> expected = {{0, 2, -1, 0x00ff00}};
    for (int j = 0; j < 4; ++j) {
        expected.push_back({2 + 3 * j, 1, ColorRed, -1});
        expected.push_back({3 + 3 * j, 1, -1, 0});
    }
    EXPECT_EQ(RangesOf(ranges), expected);

    // Elements past the visible end are left out.
    run.Compile.LimitSize = 8;
    run.Compile.CollectAllColorRanges(&ranges);
    // LimitSize 8 keeps lazy and elements 0 and 1 (offsets 2, 3, 5 and 6); element 2's a at 8 is
    // dropped, leaving 5.
    expected.resize(5);
    EXPECT_EQ(RangesOf(ranges), expected);
}

// NoColour answers -1, so while the body runs the foreground is none while the background 0x00ff00
// from the SetColor outside still holds; m paints with those, and own keeps its black.
TEST(VariableColors, StructColourFromAFunctionIsNoneForItsMembers)
{
    ColorTestServices services;
    ColorRun run;
    ASSERT_EQ(run.Run("struct S { local int seen = GetForeColor();\n"
                      "  local int seenBack = GetBackColor();\n"
                      "  uchar m; uchar own <fgcolor=cBlack>; };\n"
                      "int NoColour(S &s) { return -1; }\n"
                      "SetColor(cRed, 0x00ff00);\n"
                      "S s <fgcolor=NoColour>;\n",
                      QByteArray(2, '\0')),
              0)
        << run.LastReport().toStdString();
    RCompile &c = run.Compile;
    RVariable *s = run.Top("s");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->Rare().Colors.fore, -1);
    // While the body ran the foreground was none, not the function's
    // number nor the colour outside; the background came from the struct.
    EXPECT_EQ(ColorMember(s, "seen")->Value->Int, -1);
    EXPECT_EQ(ColorMember(s, "seenBack")->Value->Int, 0x00ff00);
    RVariable *m = ColorMember(s, "m");
    RVariable *own = ColorMember(s, "own");
    ASSERT_TRUE(m && own);
    EXPECT_EQ(c.GetRowForeColor(m), -1);
    EXPECT_EQ(c.GetRowBackColor(m), 0x00ff00);
    EXPECT_EQ(c.GetRowForeColor(own), 0);
}

TEST(VariableColors, OnDemandMembersAreColouredOnThePageAfterResultsWereShown)
{
    // Run twice, with ResultsApplied off and then on.
    for (int applied = 0; applied < 2; ++applied) {
        SCOPED_TRACE(applied);
        ColorTestServices services;
        ColorRun run;
        ASSERT_EQ(
            run.Run("struct L { uchar x <fgcolor=cRed>; uchar y; uchar z <bgcolor=cBlack>; };\n"
                    "uchar pad;\nL lazy <size=3>;\n",
                    QByteArray(4, '\0')),
            0)
            << run.LastReport().toStdString();
        RCompile &c = run.Compile;
        services.Document = run.Document.get();
        c.Page = ColorTestPage(1);
        c.ResultsApplied = applied;
        // The row list holds pad and lazy; expanding row 1 adds lazy's three members, giving 5
        // rows.
        RList *rows = RVariableRows::GetRowList(&c, 1);
        ASSERT_EQ(rows->Count, 2);
        ASSERT_EQ(RVariableRows::ExpandRow(&c, rows, 1, 1, 1, 0), 1);
        ASSERT_EQ(rows->Count, 5);
        EXPECT_EQ(c.FoundNodeHighlight, applied);
        // Only when results were applied is a range list requested for the page and filled: x at 1
        // in red and z at 3 with a black background; y has no colour and adds no range.
        EXPECT_EQ(services.RangesMade, applied != 0);
        if (applied) {
            std::vector<ColorRange> expected = {{1, 1, ColorRed, -1}, {3, 1, -1, 0}};
            EXPECT_EQ(RangesOf(services.Ranges), expected);
        }
    }
}

// The page's document gives arr three elements, where the compile's own gives one, so w lands at 1
// + 3 = 4; the page's Endian of 1 sets VF_BIG_ENDIAN on w.
TEST(PageServices, ExecuteOnFileWithAPageTakesItsDocumentAndOrder)
{
    ColorTestServices services;
    ColorRun run;
    ASSERT_EQ(run.Run("uchar n;\nuchar arr[n];\nushort w;\n", QByteArray("\x01\x00\x00\x00", 4)), 0)
        << run.LastReport().toStdString();
    RCompile &c = run.Compile;
    RFile *own = run.Document.get();
    std::unique_ptr<RFile> pageDocument =
        run.OpenBytes(QStringLiteral("page.bin"), QByteArray("\x03\x00\x00\x00\x00\x00", 6));
    services.Document = pageDocument.get();
    services.Endian = 1;
    services.Pages = {ColorTestPage(1), ColorTestPage(2)};
    RVariableRows::FreeRowLists(&c);
    c.Position = 0; // where the refresh starts is the caller's
    ASSERT_EQ(RVariableRows::ExecuteOnFile(&c, nullptr, ColorTestPage(1), 2), 0);
    // The compile gets its own document back after the run on the page.
    EXPECT_EQ(c.File, own); // the run state comes back
    RVariable *arr = run.Top("arr");
    RVariable *w = run.Top("w");
    ASSERT_TRUE(arr && w);
    EXPECT_EQ(arr->ArrayCount, 3);
    EXPECT_EQ(w->Start, 4);
    EXPECT_NE(w->Flags & VF_BIG_ENDIAN, 0u); // an inspector refresh follows its page
    ASSERT_TRUE(c.Files);
    ASSERT_EQ(c.Files->Count, 2);
    // Files holds the open pages in order, the second page at index 1.
    EXPECT_EQ(c.Files->At<TFormEdit>(1), ColorTestPage(2));
    // A refresh remembers no undo state.
    EXPECT_TRUE(services.Remembered.isEmpty());

    // Without a page the compile keeps its own document.
    c.Position = 0;
    ASSERT_EQ(RVariableRows::ExecuteOnFile(&c, nullptr, nullptr, 3), 0);
    EXPECT_EQ(run.Top("arr")->ArrayCount, 1);
}

// ReadV answers "page" for value 2; the compile's own document holds 1 and the page document 2, so
// the text shows which document a call read.
TEST(PageServices, SmallRunsSeeTheOpenPagesAndWritesRememberUndo)
{
    ColorTestServices services;
    ColorRun run;
    ASSERT_EQ(run.Run("string ReadV(uchar &x) { return x == 2 ? \"page\" : \"own\"; }\n"
                      "void WriteV(uchar &x, string s) { }\n"
                      "uchar v <read=ReadV, write=WriteV>;\n",
                      QByteArray(1, '\x01')),
              0)
        << run.LastReport().toStdString();
    RCompile &c = run.Compile;
    std::unique_ptr<RFile> pageDocument =
        run.OpenBytes(QStringLiteral("page.bin"), QByteArray(1, '\x02'));
    services.Document = pageDocument.get();
    services.Pages = {ColorTestPage(1), ColorTestPage(2)};
    RVariable *v = run.Top("v");
    ASSERT_TRUE(v);
    RVariableRow row;
    row.Variable = v;
    row.Position = v->Start;
    row.Size = v->Size;
    QString text;
    // Without a page the call reads the compile's own document.
    EXPECT_EQ(c.CallAttributeFunction(v->Rare().ReadFunction, &row, &text, 0, nullptr, 0), 0);
    EXPECT_EQ(text, QStringLiteral("own"));
    EXPECT_EQ(c.CallAttributeFunction(v->Rare().ReadFunction, &row, &text, 0, ColorTestPage(1), 0),
              0);
    EXPECT_EQ(text, QStringLiteral("page"));
    EXPECT_TRUE(services.Remembered.isEmpty()); // reading changes nothing
    // Calling on a page leaves File set to the compile's own document.
    EXPECT_EQ(c.File, run.Document.get());
    EXPECT_TRUE(services.Reported.isEmpty());
    // After a write, a document without an undo log gets one and counts as
    // modified (its edits cannot be told apart); pages whose document keeps
    // one report the edits.
    pageDocument->DeleteUndoLog();
    text = QStringLiteral("1");
    EXPECT_EQ(c.CallAttributeFunction(v->Rare().WriteFunction, &row, &text, 1, ColorTestPage(1), 0),
              0);
    // The write remembers the undo state of every open page, and the document gets an undo log and
    // counts as modified; only page 2 is listed in Reported.
    EXPECT_EQ(services.Remembered, services.Pages);
    EXPECT_TRUE(pageDocument->UndoLog());
    EXPECT_TRUE(pageDocument->IsModified());
    EXPECT_EQ(services.Reported, QList<TFormEdit *>{ColorTestPage(2)});

    // A watch only reads, so its evaluation marks no page for undo.
    services.Remembered.clear();
    RCompile watches;
    watches.EvaluateDebugExpression(nullptr);
    EXPECT_TRUE(services.Remembered.isEmpty());
}

} // namespace
