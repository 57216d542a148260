// The Breakpoints and Call Stack panels over a page's breakpoint list and a
// paused program, and the stored records of the debugger panels.
#include "DebugTestSupport.h"
#include "ResultsTestSupport.h"

#include "config/RConfigVersions.h"
#include "config/RStateBlocks.h"
#include "results/RDebugPanelHooks.h"
#include "results/TFormBreakpoints.h"
#include "results/TFormCallStack.h"
#include "results/TFormWatches.h"

#include <QSignalSpy>
#include <cstdio>

namespace {

using debugtest::kCallsScript;
using debugtest::PausedRun;

// Returns the column-0 text of every row, as the tests compare them.
QStringList Rows(const QAbstractItemModel *model)
{
    QStringList texts;
    for (int i = 0; i < model->rowCount(); ++i)
        texts << model->index(i, 0).data().toString();
    return texts;
}

TEST(BreakpointsPanel, ShowsTheCurrentPagesBreakpointsOneBased)
{
    pagetest::Environment env;
    TFormBreakpoints panel;
    // Without a current page: one empty row.
    EXPECT_EQ(panel.model->rowCount(), 1);
    EXPECT_FALSE(panel.model->index(0, 0).data().isValid());
    EXPECT_EQ(panel.model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Line Number"));

    pagetest::Page source(QByteArray("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\n"), true);
    RBreakpointList list;
    list.AddLine(9);
    list.AddLine(0);
    source.page->breakpointList = &list;
    // The panel gets its page through this hook; it is reset at the end of the test.
    RDebugPanelHooks::CurrentPage = [&] { return source.page.get(); };
    panel.Refresh();
    EXPECT_EQ(Rows(panel.model), QStringList({"Line 1", "Line 10"}));

    QSignalSpy modified(&panel, &TFormBreakpoints::onBreakpointsModified);
    panel.GridBreakpoints->setCurrentIndex(panel.model->index(1, 0));
    panel.on_ActionRemoveBreakpoint_triggered();
    EXPECT_EQ(modified.count(), 1);
    panel.Refresh();
    EXPECT_EQ(Rows(panel.model), QStringList({"Line 1"}));
    // Clear empties the list and emits a second modified signal.
    panel.on_ActionClear_triggered();
    EXPECT_EQ(modified.count(), 2);
    EXPECT_EQ(list.GetCount(), 0);
    panel.Refresh();
    // An empty list shows no rows, unlike the single blank row shown when there is no list.
    EXPECT_EQ(panel.model->rowCount(), 0);

    // A page without a list keeps the one blank row.
    source.page->breakpointList = nullptr;
    panel.Refresh();
    EXPECT_EQ(Rows(panel.model), QStringList({QString()}));
    RDebugPanelHooks::CurrentPage = nullptr;
}

TEST(CallStackPanel, ListsTheCallsInnermostFirstAndSelectsTheirFrames)
{
    PausedRun run;
    ASSERT_TRUE(run.Start(kCallsScript, {2}));
    TFormCallStack panel;
    QSignalSpy activated(&panel, &TFormCallStack::onCallStackActivated);
    QSignalSpy jumps(&panel, &TFormCallStack::onGotoLine);
    panel.SetProgram(&run.program);
    EXPECT_EQ(Rows(panel.model),
              QStringList({"Add( int a=3, int b=3 )", "Twice( int x=3 )", "(Main Program)"}));

    // Each row jumps to where its frame is: the stop, then the calls.
    struct Case
    {
        int row, line, frame;
    } const cases[] = {{2, 9, RCompile::MainProgramFrame}, {1, 6, 0}, {0, 2, 1}};
    for (const Case &c : cases) {
        jumps.clear();
        panel.on_GridCallStack_activated(panel.model->index(c.row, 0));
        ASSERT_EQ(jumps.count(), 1) << c.row;
        EXPECT_EQ(jumps.at(0).at(0).toInt(), c.line) << c.row;
        EXPECT_EQ(jumps.at(0).at(1).toString(), run.path);
        EXPECT_EQ(jumps.at(0).at(2).toInt(), 1) << "a script";
        EXPECT_EQ(run.program.SelectedFrame, c.frame) << c.row;
    }
    EXPECT_EQ(activated.count(), 3);
    // Clears the frame selection before the program is detached.
    run.program.SetCurrentStackFrame(-1);

    // Nothing paused: the activation only tells the Watch panel.
    panel.SetProgram(nullptr);
    jumps.clear();
    EXPECT_EQ(Rows(panel.model), QStringList({QString()}));
    // The empty row still emits an activation, which makes four, but no jump.
    panel.on_GridCallStack_activated(panel.model->index(0, 0));
    EXPECT_EQ(activated.count(), 4);
    EXPECT_EQ(jumps.count(), 0);
    run.Finish();
}

TEST(CallStackPanel, ShowsParameterTypesShortStringsAndStructDeclarations)
{
    PausedRun run;
    ASSERT_TRUE(run.Start("void Show(string s, string t, int n) {\n" // 0
                          "    int z = n;\n"                         // 1
                          "}\n"                                      // 2
                          "struct P (int &k) {\n"                    // 3
                          "    local int v = k;\n"                   // 4
                          "};\n"                                     // 5
                          "local string t = \"0123456789012345678901234567890123456789\";\n"
                          "Show(\"abc\", t, 7);\n" // 7
                          "local int q = 4;\n"     // 8
                          "local P p(q);\n",       // 9
                          {1, 4}));
    TFormCallStack panel;
    panel.SetProgram(&run.program);
    // A string of 40 characters or more shows no value.
    EXPECT_EQ(Rows(panel.model),
              QStringList({"Show( string s='abc', string t, int n=7 )", "(Main Program)"}));
    ASSERT_TRUE(run.Continue());
    panel.Refresh();
    // In a struct's body the row shows struct P, the variable p and its parameters.
    EXPECT_EQ(Rows(panel.model), QStringList({"struct P p( int k=4 )", "(Main Program)"}));
    run.Finish();
}

// ---- Stored records

// A record written by hand: its int32 values, then a sentinel that no
// reader may take.
struct RecordFile
{
    // tmpfile gives an anonymous file, which is closed, and so removed, in the destructor.
    FILE *f = tmpfile();
    explicit RecordFile(std::initializer_list<int32_t> values)
    {
        for (int32_t v : values)
            fwrite(&v, sizeof v, 1, f);
        const int32_t sentinel = 0x5a5a5a5a;
        fwrite(&sentinel, sizeof sentinel, 1, f);
        rewind(f);
    }
    ~RecordFile() { fclose(f); }
    // Returns -1 at end of file, and the sentinel once a reader has taken only its own values.
    int32_t Next()
    {
        int32_t v = 0;
        return fread(&v, sizeof v, 1, f) == 1 ? v : -1;
    }
};

TEST(DebuggerPanelRecords, OlderVersionsReadTheirOwnFieldsOnly)
{
    pagetest::Environment env;
    TFormWatches panel;
    RResultsPanelState &state = TFormWatches::State();
    // Set before reading to show that a 10012 record leaves showLocals as it was.
    state.showLocals = 1;
    // 10012: start-address mode, but Show Local Variables came with 10013.
    RecordFile old({1, 7, 11, 12, 13, 14, 15, 16, 17, 2, 0, 2, 2, 0, -1, -1, 2});
    panel.ReadState(old.f, RConfigVersion::kV10012);
    EXPECT_EQ(state.startMode, 2);
    EXPECT_EQ(state.showLocals, 1);
    // The third value supplies the first column width. The fields that 10012 lacks get their
    // defaults.
    EXPECT_EQ(state.columns.widths[0], 11);
    EXPECT_EQ(state.columns.formats[0], 10001) << "the Name format is reset";
    EXPECT_EQ(state.columns.widths[5], 62) << "the Color width is reset";
    // Reading the sentinel next proves the reader took exactly the old record.
    EXPECT_EQ(old.Next(), 0x5a5a5a5a);

    // A column count beyond the record is refused and nothing changes.
    const RResultsPanelState before = state;
    RecordFile wide({1,  40, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                     28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
                     47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65,
                     66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84,
                     85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99});
    panel.ReadState(wide.f, RConfigVersion::kConfigVersion);
    EXPECT_TRUE(state == before);
    EXPECT_EQ(ftell(wide.f), long(2 * sizeof(int32_t))) << "read past the count";

    TFormBreakpoints breakpoints;
    RecordFile one({0, 3, 250, 251, 252});
    // A count of 3 is refused: the width keeps its default of 210 and the position stays two
    // values in.
    breakpoints.ReadState(one.f, RConfigVersion::kConfigVersion);
    EXPECT_EQ(TFormBreakpoints::State().width, 210);
    EXPECT_EQ(ftell(one.f), long(2 * sizeof(int32_t)));
    RecordFile good({0, 1, 250});
    // A one-value record is taken, setting width 250 and dockable 0.
    breakpoints.ReadState(good.f, RConfigVersion::kConfigVersion);
    EXPECT_EQ(TFormBreakpoints::State().width, 250);
    EXPECT_EQ(TFormBreakpoints::State().dockable, 0);
    // Before 10004 the panel had no record.
    RecordFile none({7});
    // Below 10004 nothing is read, so the next value is still 7.
    breakpoints.ReadState(none.f, RConfigVersion::kV10004 - 1);
    EXPECT_EQ(none.Next(), 7);
    // The panel state is static, so it is reset for later tests.
    TFormBreakpoints::State() = RSingleColumnPanelState();
}

} // namespace
