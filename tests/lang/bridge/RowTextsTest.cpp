/*
 * Checks the texts the variable view shows for rows and the edits it accepts. Each test runs a
 * small template over given bytes through BridgeTemplateRun, builds the row list of view 1 and
 * calls RRowTexts on row indexes found by name. Edits are checked by reading the document bytes
 * back and, for the flags case, through the undo log. The last test also checks the goto-line
 * signal sent through an RCompileConnect hooked onto the compile.
 */
#include "BridgeTestUtil.h"
#include "base/containers/RList.h"
#include "document/RUndoLog.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariable.h"
#include <gtest/gtest.h>

namespace {

// Linear scan by variable name: the first matching row wins, and -1 comes back when no row has
// that name.
int FindRow(RList *rows, const char *name)
{
    for (int i = 0; i < rows->Count; ++i)
        if (strcmp(rows->At<RVariableRow>(i)->Variable->Name, name) == 0)
            return i;
    return -1;
}

uint8_t ByteAt(RFile *document, Rint64 position)
{
    // Starts at zero so the result is defined even if the read fills nothing.
    uint8_t byte = 0;
    document->ReadBytes(position, 1, &byte);
    return byte;
}

} // namespace

TEST(RowTexts, CharValuesShowTheirCharacter)
{
    BridgeTemplateRun run;
    // Four one-byte variables take one byte each, so c, u, high and n read positions 0 to 3 in
    // order.
    QByteArray bytes("\x41\x41\xc8\x05", 4);
    ASSERT_EQ(run.Run("char c;\nuchar u;\nchar high;\nchar n;\n", bytes), 0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    struct Case
    {
        const char *name;
        const char *text;
    } cases[] = {{"c", "65 'A'"}, {"u", "65"}, {"high", "-56"}, {"n", "5"}};
    for (const Case &test : cases)
        EXPECT_EQ(RRowTexts::GetRowValue(c, rows, FindRow(rows, test.name), 1).toStdString(),
                  test.text)
            << test.name;
    // The last argument picks the display format: with 2 the same value of n reads 5h instead of
    // 5.
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, FindRow(rows, "n"), 2), QStringLiteral("5h"));
    // The character part of an edited text is ignored.
    int row = FindRow(rows, "c");
    EXPECT_EQ(RRowTexts::SetRowValue(c, rows, row, QStringLiteral("66 'A'")), 0);
    EXPECT_EQ(ByteAt(run.Document.get(), 0), 66);
    // Reading back shows the character for the new value 66, not the 'A' that was typed.
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, row, 1), QStringLiteral("66 'B'"));
    EXPECT_NE(RRowTexts::SetRowValue(c, rows, row, QStringLiteral("x1")), 0);
    // Count is one past the last row, so it is refused with R_ROW_OUT_OF_RANGE rather than a plain
    // nonzero code.
    EXPECT_EQ(RRowTexts::SetRowValue(c, rows, rows->Count, QStringLiteral("1")),
              R_ROW_OUT_OF_RANGE);
}

TEST(RowTexts, FlagsEnumShowsAndEditsNames)
{
    BridgeTemplateRun run;
    QByteArray bytes("\x05\x03", 2);
    ASSERT_EQ(run.Run("enum <uchar> FL { A = 1, B = 2, C = 4 };\nFL f <edit=flags>;\n"
                      "enum <uchar> PLAIN { X = 1, Y = 2 } p;\n",
                      bytes),
              0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    int f = FindRow(rows, "f");
    int p = FindRow(rows, "p");
    ASSERT_GE(f, 0);
    // f holds 5, which is A (1) plus C (4), so both names are joined with " | ".
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, f, 1), QStringLiteral("A | C"));
    EXPECT_EQ(RRowTexts::GetRowFormatBits(rows, f), int(RRowTexts::EditFlags));
    EXPECT_EQ(RRowTexts::GetTypeName(c, rows->At<RVariableRow>(f)->Variable),
              QStringLiteral("enum FL"));
    // A plain enum without a matching constant shows the number alone.
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, p, 1), QStringLiteral("3"));

    RUndoLog *log = nullptr;
    ASSERT_EQ(RRowTexts::SetRowValue(c, rows, f, QStringLiteral("B | C")), 0);
    // B (2) plus C (4) gives 6 in byte 0.
    EXPECT_EQ(ByteAt(run.Document.get(), 0), 6);
    log = run.Document->UndoLog();
    ASSERT_TRUE(log);
    // The single edit is one undo step, and undoing it puts back the original 5.
    EXPECT_EQ(log->UndoCount(), 1);
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, f, 1), QStringLiteral("B | C"));
    log->Undo();
    EXPECT_EQ(ByteAt(run.Document.get(), 0), 5);
    // A text naming no constant writes 0.
    ASSERT_EQ(RRowTexts::SetRowValue(c, rows, f, QStringLiteral("Q")), 0);
    EXPECT_EQ(ByteAt(run.Document.get(), 0), 0);
    // Plain enums take a constant's name.
    ASSERT_EQ(RRowTexts::SetRowValue(c, rows, p, QStringLiteral("Y (2)")), 0);
    EXPECT_EQ(ByteAt(run.Document.get(), 1), 2);
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, p, 1), QStringLiteral("Y (2)"));
}

TEST(RowTexts, CharArraysAsText)
{
    BridgeTemplateRun run;
    // The document holds "Hello" followed by 'z' up to the end of both arrays.
    QByteArray bytes(16 + 1023, 'z');
    bytes.replace(0, 5, "Hello");
    ASSERT_EQ(run.Run("char s[16];\nchar big[1023];\n", bytes), 0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    int s = FindRow(rows, "s");
    int big = FindRow(rows, "big");
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, s, 0), QString::fromLatin1(bytes.left(16)));
    // The 1023-byte array gets no text and cannot be edited, while the 16-byte one shows all of
    // its bytes as Latin-1.
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, big, 0), QString());
    EXPECT_EQ(RRowTexts::IsRowEditable(c, rows, big), 0);
    EXPECT_EQ(RRowTexts::GetRowName(c, rows, s, true), QStringLiteral("char s[16]"));
    // Three letters are written with 13 zeros after them.
    ASSERT_EQ(RRowTexts::SetRowValue(c, rows, s, QStringLiteral("abc")), 0);
    // Prefilled with 0xff so the zeros compared below can only come from the write.
    QByteArray written(16, '\xff');
    run.Document->ReadBytes(0, 16, written.data());
    EXPECT_EQ(written, QByteArray("abc") + QByteArray(13, '\0'));
    // The text read back stops at the first zero byte.
    EXPECT_EQ(RRowTexts::GetRowValue(c, rows, s, 0), QStringLiteral("abc"));
}

TEST(RowTexts, EnumItemsAndDeclarations)
{
    BridgeTemplateRun run;
    QByteArray bytes("\x05", 1);
    ASSERT_EQ(run.Run("enum <uchar> FL { A = 1, B = 2, C = 4 };\n\nFL f <edit=flags>;\n", bytes),
              0);
    RCompile *c = run.Compile.get();
    RList *rows = RVariableRows::GetRowList(c, 1);
    QStringList texts, states;
    ASSERT_EQ(RRowTexts::GetRowEnumItems(c, rows, 0, 1, &texts, &states), 3);
    EXPECT_EQ(texts, (QStringList{"A (1)", "B (2)", "C (4)"}));
    // The states mark which constants are set in the byte 5: A and C but not B.
    EXPECT_EQ(states, (QStringList{"1", "0", "1"}));

    RCompileConnectBase base;
    RCompileConnect connect(&base, nullptr);
    c->Connect = &connect;
    QList<int> lines;
    QObject::connect(
        &connect, &RCompileConnect::onGotoLine,
        [&](int line, QString, int type, int, int reason) { lines << line << type << reason; });
    EXPECT_EQ(RRowTexts::HasRowDeclaration(c, rows, 0, false), 1);
    EXPECT_EQ(RRowTexts::GetRowSourceLocation(c, rows, 0, false), 1);
    EXPECT_EQ(RRowTexts::GetRowSourceLocation(c, rows, 0, true), 1);
    // Each signal adds three entries, so these are two signals; HasRowDeclaration only answers and
    // emits none. Lines are zero-based: 2 is the line declaring f, and with the last argument
    // true, 0 is the line defining enum FL.
    EXPECT_EQ(lines, (QList<int>{2, 2, 13, 0, 2, 13}));
    // connect is a local, so the compile must stop pointing at it before the test returns.
    c->Connect = nullptr;
}
