// Row texts that come from elsewhere than the number in the bytes: custom
// read and comment functions, GUIDs and instruction texts.
#include "BridgeTestUtil.h"
#include "RecordingSink.h"
#include "base/containers/RList.h"
#include "lang/interp/ROutputSink.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariable.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Index of the first row whose variable has this name, or -1; it is found among the rows present
// now, so an index goes stale once rows are inserted before it.
int CustomRow(RList *rows, const char *name)
{
    for (int i = 0; i < rows->Count; ++i)
        if (strcmp(rows->At<RVariableRow>(i)->Variable->Name, name) == 0)
            return i;
    return -1;
}

} // namespace

TEST(RowTextsCustom, ReadAndCommentFunctionsGiveTheText)
{
    BridgeTemplateRun run;
    // Six zero bytes hold the three ushorts. FailV reads a[5] of a two-element array and errs, so
    // both its texts show (error); plain has only a fixed comment, so its value is the number
    // itself, 0 in format 1.
    ASSERT_EQ(run.Run("string ReadV(ushort &x) { return \"seven\"; }\n"
                      "string NoteV(ushort &x) { return \"note\"; }\n"
                      "string FailV(ushort &x) { int a[2]; return a[5] ? \"\" : \"\"; }\n"
                      "ushort v <read=ReadV, comment=NoteV>;\n"
                      "ushort bad <read=FailV, comment=FailV>;\n"
                      "ushort plain <comment=\"fixed\">;\n",
                      QByteArray(6, '\0')),
              0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    int v = CustomRow(rows, "v");
    int bad = CustomRow(rows, "bad");
    int plain = CustomRow(rows, "plain");
    ASSERT_GE(v, 0);
    ASSERT_GE(bad, 0);
    ASSERT_GE(plain, 0);
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, v, 0), QStringLiteral("seven"));
    EXPECT_EQ(RRowTexts::GetRowComment(c, rows, v), QStringLiteral("note"));
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, bad, 0), QStringLiteral("(error)"));
    EXPECT_EQ(RRowTexts::GetRowComment(c, rows, bad), QStringLiteral("(error)"));
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, plain, 1), QStringLiteral("0"));
    EXPECT_EQ(RRowTexts::GetRowComment(c, rows, plain), QStringLiteral("fixed"));
}

// A number from an inline read expression is shown in the row's display
// format, like the row's own value.
TEST(RowTextsCustom, InlineReadNumberFollowsTheDisplayFormat)
{
    BridgeTemplateRun run;
    // Little-endian words 0x0010 = 16 and 0x0020 = 32: twice shows 16 * 2 = 32, the same number
    // plain holds, so each format must give the same text for both rows.
    ASSERT_EQ(run.Run("ushort twice <read=(this * 2)>;\n"
                      "ushort plain;\n",
                      QByteArray("\x10\x00\x20\x00", 4)),
              0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    int twice = CustomRow(rows, "twice");
    int plain = CustomRow(rows, "plain");
    ASSERT_GE(twice, 0);
    ASSERT_GE(plain, 0);
    // Binary is left out: the expression's int has more digits than a ushort.
    for (int format : {1, 2, 3})
        EXPECT_EQ(RRowTexts::GetRowValue(c, rows, twice, format),
                  RRowTexts::GetRowValue(c, rows, plain, format))
            << "format " << format;
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, twice, 1), QStringLiteral("32"));
}

// A failing row function is only seen through the view's text, so the status
// bar must say which function of which row failed.
TEST(RowTextsCustom, FailingRowFunctionNamesTheRowInTheStatusBar)
{
    BridgeTemplateRun run;
    ASSERT_EQ(run.Run("string FailV(ushort &x) { int a[2]; return a[5] ? \"\" : \"\"; }\n"
                      "ushort bad[2] <read=FailV>;\n"
                      "ushort quot <read=Str(\"%d\", 10 / this)>;\n",
                      QByteArray(6, '\0')),
              0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    int bad = CustomRow(rows, "bad");
    int quot = CustomRow(rows, "quot");
    ASSERT_GE(bad, 0);
    ASSERT_GE(quot, 0);
    // Opening bad inserts its two element rows after it, so bad + 2 is bad[1] and quot, found
    // before, has moved down by two.
    ASSERT_EQ(RVariableRows::ExpandRow(c, rows, bad, true, 1, false), 1);
    orvotest::RecordingSink sink;
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, bad + 2, 0), QStringLiteral("(error)"));
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, quot + 2, 0), QStringLiteral("(error)"));
    // All status messages are joined so each expected message can be found wherever it was raised.
    QString status = sink.status.join(QLatin1Char('\n'));
    EXPECT_TRUE(status.contains(QStringLiteral("Function 'FailV' for 'bad[1]': *ERROR Line 1: ")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("Expression for 'quot': *ERROR Line 3: ")))
        << status.toStdString();
}

// A read function that exits is marked failed like one that errs: the views
// ask for the text on every paint and must not run it each time.
TEST(RowTextsCustom, ReadFunctionThatExitsRunsOnce)
{
    BridgeTemplateRun run;
    // Leave prints ran before Exit, so counting ran in the output counts how often the function
    // actually ran.
    ASSERT_EQ(run.Run("string Leave(ushort &x) { Printf(\"ran\\n\"); Exit(0); return \"\"; }\n"
                      "ushort v <read=Leave>;\n",
                      QByteArray(2, '\0')),
              0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    const int v = CustomRow(rows, "v");
    ASSERT_GE(v, 0);
    // Counts each ran in every logged text; installed only around the three paints and removed
    // before it goes out of scope.
    struct CountingSink : ROutputSink
    {
        int runs = 0;
        void LogOutput(const QString &text, int, bool, int, bool) override
        {
            runs += int(text.count(QStringLiteral("ran")));
        }
    } sink;
    ROutputSink::Install(&sink);
    // Three paints, one run: the first call runs Leave and marks it failed, the next two give
    // (error) without running it.
    for (int paint = 0; paint < 3; ++paint)
        EXPECT_EQ(RRowTexts::GetRowValue(c, rows, v, 0), QStringLiteral("(error)"));
    ROutputSink::Install(nullptr);
    EXPECT_EQ(sink.runs, 1);
}

TEST(RowTextsCustom, GuidRowShowsAndEditsItsText)
{
    BridgeTemplateRun run;
    QByteArray bytes;
    // Bytes 0x01 to 0x10 in order.
    for (int i = 0; i < 16; ++i)
        bytes.append(char(i + 1));
    ASSERT_EQ(run.Run("GUID g;\n", bytes), 0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    int g = CustomRow(rows, "g");
    ASSERT_GE(g, 0);
    // The first three fields are read byte-reversed (01 02 03 04 gives 04030201, 05 06 gives 0605,
    // 07 08 gives 0807) and the last eight bytes in order.
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, g, 0),
              QStringLiteral("{04030201-0605-0807-090A-0B0C0D0E0F10}"));
    EXPECT_EQ(RRowTexts::IsRowEditable(c, rows, g), 1);
    QString edited = QStringLiteral("{10203040-5060-7080-90A0-B0C0D0E0F000}");
    ASSERT_EQ(RRowTexts::SetRowValue(c, rows, g, edited), 0);
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, g, 0), edited);
    // Writing the edited text stores the first field reversed as well, so 10203040 puts 0x40 at
    // offset 0.
    uint8_t first = 0;
    run.Document->ReadBytes(0, 1, &first);
    EXPECT_EQ(first, 0x40);
    // A text that does not parse is refused with a nonzero result and leaves the shown value as it
    // was.
    EXPECT_NE(RRowTexts::SetRowValue(c, rows, g, QStringLiteral("{zz}")), 0);
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, g, 0), edited);
}

TEST(RowTextsCustom, OpcodeRowShowsTheInstruction)
{
    BridgeTemplateRun run;
    // The disassembly mode is set by the template before the Opcode rows; each row shows the
    // instruction at its position, and only the start of ret's text is checked.
    ASSERT_EQ(run.Run("DisasmSetMode(DISASM_X86_64);\nOpcode mov;\nOpcode ret;\n",
                      QByteArray("\x48\x89\xe5\xc3", 4)),
              0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    int mov = CustomRow(rows, "mov");
    int ret = CustomRow(rows, "ret");
    ASSERT_GE(mov, 0);
    ASSERT_GE(ret, 0);
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, mov, 0), QStringLiteral("mov rbp, rsp"));
    EXPECT_TRUE(RRowTexts::GetRowValue(c, rows, ret, 0).startsWith(QStringLiteral("ret")));
    // Instruction rows are shown but refused for editing.
    EXPECT_EQ(RRowTexts::IsRowEditable(c, rows, mov), 0);
}

TEST(RowTextsCustom, NameFunctionReplacesTypeAndName)
{
    BridgeTemplateRun run;
    ASSERT_EQ(run.Run("string NameV(ushort &x) { return \"Version\"; }\n"
                      "string FailN(ushort &x) { int a[2]; return a[5] ? \"\" : \"\"; }\n"
                      "ushort v <name=NameV>;\n"
                      "ushort bad <name=FailN>;\n"
                      "ushort fixed <name=\"Fixed\">;\n",
                      QByteArray(8, '\0')),
              0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    int v = CustomRow(rows, "v");
    int bad = CustomRow(rows, "bad");
    int fixed = CustomRow(rows, "fixed");
    ASSERT_GE(v, 0);
    ASSERT_GE(bad, 0);
    ASSERT_GE(fixed, 0);
    // Without the last argument the row name is type and name; with it, the name attribute takes
    // over: NameV's text, (error) for the failing FailN, or the fixed string, even with the type
    // flag off.
    EXPECT_EQ(RRowTexts::GetRowName(c, rows, v, true), QStringLiteral("ushort v"));
    EXPECT_EQ(RRowTexts::GetRowName(c, rows, v, true, nullptr, true), QStringLiteral("Version"));
    EXPECT_EQ(RRowTexts::GetRowName(c, rows, bad, true, nullptr, true), QStringLiteral("(error)"));
    EXPECT_EQ(RRowTexts::GetRowName(c, rows, fixed, false, nullptr, true), QStringLiteral("Fixed"));
}

// An attribute expression sees the row's value as 'this', whether it works
// out or fails.
TEST(RowTextsCustom, AttributeExpressionReadsThis)
{
    BridgeTemplateRun run;
    // Words 2 and 0: ok gives 10 / 2 = 5, z divides by zero so its read text fails, yet its
    // comment still works out with this as 0.
    ASSERT_EQ(run.Run("ushort ok <read=Str(\"%d\", 10 / this)>;\n"
                      "ushort z <read=Str(\"%d\", 10 / this), comment=Str(\"c%d\", this)>;\n",
                      QByteArray("\x02\x00\x00\x00", 4)),
              0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, CustomRow(rows, "ok"), 0), QStringLiteral("5"));
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, CustomRow(rows, "z"), 0), QStringLiteral("(error)"));
    EXPECT_EQ(RRowTexts::GetRowComment(c, rows, CustomRow(rows, "z")), QStringLiteral("c0"));
}
