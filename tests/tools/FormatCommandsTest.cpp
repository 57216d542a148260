// The Format menu's commands on real text pages of the main window: the
// bytes they leave, the one undo step each closes and the status texts.
#include "../mainwindow/FileTestSupport.h"

#include "base/threads/RProgress.h"
#include "document/RUndoLog.h"
#include "editor/REditMeasure.h"
#include "editor/REditOrvo.h"
#include "tools/RFormatCommands.h"

#include <QTest>
#include <QTimer>

namespace {

// Every character of one width: a fixed-pitch font.
class FormatFixedMeasure : public REditMeasure
{
public:
    // Every character advances 8, and a run of any positive length reports 8, so the view sees
    // equal widths everywhere.
    double Advance(char16_t) override { return 8; }
    double Advance(const char16_t *, int count) override { return count > 0 ? 8 : 0; }
    int Height() override { return 14; }
    int Descent() override { return 3; }
    bool InFont(char32_t) override { return false; }
    int IntAdvance(char32_t code) override { return code ? 8 : 0; }
};

// Digits and letters of different widths: a proportional font.
class FormatProportionalMeasure : public REditMeasure
{
public:
    // '1' and 'i' are 4 wide and every other unit 9, so digits differ in width; the view reports
    // no fixed-pitch digits, as the tab-key test asserts.
    double Advance(char16_t unit) override { return unit == u'1' || unit == u'i' ? 4 : 9; }
    double Advance(const char16_t *units, int count) override
    {
        // A run reports only its first unit's width.
        return count > 0 ? Advance(units[0]) : 0;
    }
    int Height() override { return 14; }
    int Descent() override { return 3; }
    bool InFont(char32_t) override { return false; }
    int IntAdvance(char32_t code) override { return int(Advance(char16_t(code))); }
};

// Each text page comes from a new file named f1.txt, f2.txt and so on, so every case starts with a
// fresh page and undo log.
class FormatCommandsTest : public mwtest::MainWindowTest
{
protected:
    // Raised before each name is built, so the first file is f1.txt.
    int fileNumber = 0;

    TFormEdit *OpenText(const QByteArray &bytes, int tab = 4, int indent = 4, int spaces = 0)
    {
        const QString name = QStringLiteral("f%1.txt").arg(++fileNumber);
        TFormEdit *page = Open(MakeFile(name, bytes));
        // Null when the file cannot be opened; callers assert on the result.
        if (!page)
            return nullptr;
        // Content with many tabs opens as binary; these pages are text.
        RFileInterface *fi = config.FindInterfaceForFile(name, false);
        // Switches only when the configured interface for the name is a text one, then applies it
        // so the page shows text.
        if (!page->IsTextMode() && fi && fi->textMode) {
            page->SetInterface(fi, true);
            page->ApplyInterface(false);
        }
        EXPECT_TRUE(page->IsTextMode());
        // Read again after a switch, since the page may now hold the configured interface rather
        // than the one it opened with.
        fi = page->GetInterface();
        // A fixed-pitch font unless a test changes it.
        page->CurrentView()->SetMeasure(new FormatFixedMeasure);
        // Written after any switch, so the interface applied above cannot replace these per-test
        // values.
        fi->tabSize = tab;
        fi->indentSize = indent;
        fi->insertSpaces = spaces;
        // Clears the selection and puts the caret at offset 0 so each command starts from a known
        // place.
        page->SetSelection(0, 0, 0);
        page->MoveCaretWithHistory(0, RCaretScroll::Centre);
        return page;
    }
    static QByteArray Text(TFormEdit *page) { return Bytes(page->GetFile()); }
    static QString UndoName(TFormEdit *page)
    {
        RUndoLog *log = page->GetFile()->UndoLog();
        // Empty when no log exists yet, so a check for a named step then fails.
        return log ? RUndoLog::GetOperationName(log->CurrentUndoKind()) : QString();
    }
    static int UndoCount(TFormEdit *page)
    {
        RUndoLog *log = page->GetFile()->UndoLog();
        // Zero without a log, so a "no undo step" check passes both when nothing was logged and
        // when no log exists.
        return log ? log->UndoCount() : 0;
    }
    // One undo step takes the command back.
    void ExpectOneUndo(TFormEdit *page, const QByteArray &before, const QString &name)
    {
        EXPECT_EQ(UndoName(page), name);
        EXPECT_NE(w->GetStatusMessage(), QStringLiteral("Internal error: undo stack"));
        page->Undo();
        EXPECT_EQ(Text(page), before) << qPrintable(name);
    }
    void Select(TFormEdit *page, Rint64 start, Rint64 length)
    {
        // The caret goes to the selection's end, as a forward drag leaves it.
        page->SetSelection(start, length, 0);
        page->MoveCaretWithHistory(start + length, RCaretScroll::Centre);
    }
};

TEST_F(FormatCommandsTest, TabKeyUnitFollowsSettingsAndFont)
{
    struct Case
    {
        int spaces;
        bool proportional;
        QByteArray expected;
    };
    // With insert-spaces off, a tab is inserted. With it on and a fixed pitch, the caret at column
    // 2 is padded with two spaces to the stop at 4. With a proportional font the columns do not
    // line up, so a real tab goes in despite the setting.
    const Case cases[] = {
        {0, false, "ab\tcd"},
        {1, false, "ab  cd"},
        {1, true, "ab\tcd"},
    };
    for (const Case &c : cases) {
        TFormEdit *page = OpenText("abcd", 4, 4, c.spaces);
        ASSERT_TRUE(page);
        if (c.proportional) {
            page->CurrentView()->SetMeasure(new FormatProportionalMeasure);
            ASSERT_FALSE(page->CurrentView()->fixedPitchDigits);
        }
        page->MoveCaretWithHistory(2, RCaretScroll::Centre);
        // Called as the Tab key is, with the last argument 1; a return of 1 and the undo name
        // Insert Tab set this apart from a line indent.
        EXPECT_EQ(IndentLines(page, 0, 1), 1);
        EXPECT_EQ(Text(page), c.expected) << c.spaces << c.proportional;
        ExpectOneUndo(page, "abcd", QStringLiteral("Insert Tab"));
    }
}

TEST_F(FormatCommandsTest, IndentAndUnindentLines)
{
    // Indent 2 columns + 4 = 6 columns, and the empty line 2 gets one too.
    TFormEdit *page = OpenText("  a\n\nb\nc\n", 4, 4, 1);
    ASSERT_TRUE(page);
    // The seven bytes cover "  a", the empty line and "b" with their line feeds; "c" is outside
    // the selection.
    Select(page, 0, 7);
    IndentLines(page, 0, 0);
    EXPECT_EQ(Text(page), "      a\n    \n    b\nc\n");
    EXPECT_EQ(page->GetSelectionStart(), 0);
    // 8 + 5 + 6 bytes for the three changed lines.
    EXPECT_EQ(page->GetSelectionSize(), 19) << "whole lines stay selected";
    ExpectOneUndo(page, "  a\n\nb\nc\n", QStringLiteral("Indent"));

    // A tab spanning the target column: removed, 4 spaces put back; lines
    // without indentation are left alone.
    page = OpenText("\tx\ny\n", 8, 4, 1);
    ASSERT_TRUE(page);
    Select(page, 0, 5);
    IndentLines(page, 1, 0);
    EXPECT_EQ(Text(page), "    x\ny\n");
    ExpectOneUndo(page, "\tx\ny\n", QStringLiteral("Unindent"));

    // Without a selection only the caret's line; the caret keeps its text.
    page = OpenText("        ab\n", 4, 4, 1);
    ASSERT_TRUE(page);
    // Offset 9 is between a and b; after 4 spaces are removed, that place is offset 5.
    page->MoveCaretWithHistory(9, RCaretScroll::Centre);
    IndentLines(page, 1, 0);
    EXPECT_EQ(Text(page), "    ab\n");
    EXPECT_EQ(page->GetCursorPosition(), 5);
}

TEST_F(FormatCommandsTest, TabAndShiftTabKeysInTheTextView)
{
    TFormEdit *page = OpenText("l1\nl2\nl3\nl4\nl5\n", 4, 4, 0);
    ASSERT_TRUE(page);
    QWidget *view = page->CurrentView();
    view->setFocus();
    page->MoveCaretWithHistory(1, RCaretScroll::Centre);
    // With no selection, Tab inserts at the caret between l and 1 and does not indent the line.
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(Text(page), "l\t1\nl2\nl3\nl4\nl5\n");
    page->Undo();

    // Lines 2 to 4 selected: each is indented, and Shift+Tab takes it back.
    Select(page, 3, 9);
    // The nine bytes end at the start of l5, which is left alone.
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(Text(page), "l1\n\tl2\n\tl3\n\tl4\nl5\n");
    EXPECT_EQ(UndoName(page), QStringLiteral("Indent"));
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Text(page), "l1\nl2\nl3\nl4\nl5\n");
    page->Undo();
    EXPECT_EQ(Text(page), "l1\n\tl2\n\tl3\n\tl4\nl5\n") << "one step each";
}

TEST_F(FormatCommandsTest, TabifyAndUntabify)
{
    TFormEdit *page = OpenText("a   b\nc d\n", 4, 4, 0);
    ASSERT_TRUE(page);
    // 'a' fills column 0 and three spaces reach the stop at 4, so they become one tab, and the
    // status counts those 3 spaces.
    TabifyLines(page, 1);
    EXPECT_EQ(Text(page), "a\tb\nc d\n") << "a single space before a stop stays";
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Converted 3 spaces to tabs."));
    ExpectOneUndo(page, "a   b\nc d\n", QStringLiteral("Tabify"));

    // A line of many tabs with a large tab size fits.
    const QByteArray tabs(200, '\t');
    // 200 tabs at size 64 become 12,800 spaces on a single line.
    page = OpenText(tabs + "x\n", 64, 4, 0);
    ASSERT_TRUE(page);
    TabifyLines(page, 0);
    EXPECT_EQ(Text(page), QByteArray(200 * 64, ' ') + "x\n");
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Converted 200 tabs to spaces."));
    ExpectOneUndo(page, tabs + "x\n", QStringLiteral("Untabify"));

    page = OpenText("plain\n");
    TabifyLines(page, 0);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("No tabs were converted to spaces."));
    // With no tabs to convert, no undo step is logged at all.
    EXPECT_EQ(UndoCount(page), 0);
}

TEST_F(FormatCommandsTest, TabAndIndentSizeZeroCountAsOne)
{
    // Indent size 0 acts as 1 and adds one space; the untabify then finds no tabs, and the text
    // stays.
    TFormEdit *page = OpenText("  a\n", 0, 0, 1);
    ASSERT_TRUE(page);
    Select(page, 0, 4);
    IndentLines(page, 0, 0);
    EXPECT_EQ(Text(page), "   a\n");
    TabifyLines(page, 0);
    EXPECT_EQ(Text(page), "   a\n");
}

TEST_F(FormatCommandsTest, CommentAtTheSmallestIndentation)
{
    TFormEdit *page = OpenText("    x\n        y\n\n");
    ASSERT_TRUE(page);
    // The 16 bytes end at the start of the final empty line, so that line lies outside the
    // selection.
    Select(page, 0, 16);
    CommentLines(page, 1);
    EXPECT_EQ(Text(page), "    //x\n    //    y\n\n") << "the empty line is skipped";
    ExpectOneUndo(page, "    x\n        y\n\n", QStringLiteral("Insert Comments"));

    page = OpenText("    x\n\nz\n");
    ASSERT_TRUE(page);
    // Here z has no indentation, so the marks go at column 0, and the empty line inside the
    // selection gets one too.
    Select(page, 0, 9);
    CommentLines(page, 1);
    EXPECT_EQ(Text(page), "//    x\n//\n//z\n");

    // Uncomment takes the marks after the indentation back; a line with
    // text before its mark is not touched.
    page = OpenText("  //a\nb // c\n");
    ASSERT_TRUE(page);
    // The 13 bytes cover both lines with their line feeds.
    Select(page, 0, 13);
    CommentLines(page, 0);
    EXPECT_EQ(Text(page), "  a\nb // c\n");
    ExpectOneUndo(page, "  //a\nb // c\n", QStringLiteral("Delete Comments"));
}

TEST_F(FormatCommandsTest, BlockCommentsFollowTheSyntax)
{
    TFormEdit *page = OpenText("a { b }\n");
    ASSERT_TRUE(page);
    page->templateName = QStringLiteral("CSS.bt");
    Select(page, 4, 1);
    CommentLines(page, 1);
    EXPECT_EQ(Text(page), "a { /*b*/ }\n");
    EXPECT_EQ(UndoName(page), QStringLiteral("Insert Comments"));
    Select(page, 4, 5);
    CommentLines(page, 0);
    EXPECT_EQ(Text(page), "a { b }\n");
    // Two undos: the first restores the commented text and the second the original, so each
    // command logged its own step.
    page->Undo();
    page->Undo();
    EXPECT_EQ(Text(page), "a { b }\n");

    page = OpenText("a { b }\n");
    ASSERT_TRUE(page);
    page->templateName = QStringLiteral("BASH.bt");
    Select(page, 4, 1);
    // With BASH.bt the command returns -1, reports that it found no marks and changes no byte.
    EXPECT_EQ(CommentLines(page, 1), -1);
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Could not determine comment characters to insert from the current "
                             "syntax highlighting."));
    EXPECT_EQ(Text(page), "a { b }\n");
}

TEST_F(FormatCommandsTest, ChangeCase)
{
    TFormEdit *page = OpenText("it's a TEST, 3d");
    ASSERT_TRUE(page);
    Select(page, 0, 15);
    // Mode 2 raises each word's first letter and lowers the rest. The apostrophe keeps the s
    // inside It's, while the digit in 3d is not a letter, so d is the first letter and becomes D.
    EXPECT_EQ(ChangeCase(page, 2), 0);
    EXPECT_EQ(Text(page), "It's A Test, 3D");
    ExpectOneUndo(page, "it's a TEST, 3d", QStringLiteral("Change Case"));

    // Nothing to change: no undo step.
    page = OpenText("12 - 34");
    ASSERT_TRUE(page);
    Select(page, 0, 7);
    // Mode 0 upper-cases, but digits, spaces and the dash have no case.
    ChangeCase(page, 0);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("No characters modified."));
    EXPECT_EQ(UndoCount(page), 0);

    page->SetSelection(0, 0, 0);
    // An empty selection is refused with -1 rather than applied to the whole page.
    EXPECT_EQ(ChangeCase(page, 0), -1);
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Please make a selection before running this command."));
}

TEST_F(FormatCommandsTest, UppercaseOfBigEndianUtf16)
{
    // Switched to big-endian Unicode after opening, so the six bytes read as a, b and !; the two
    // changed characters are reported as 4 bytes because each takes two.
    TFormEdit *page = OpenText(QByteArray("\0a\0b\0!", 6));
    ASSERT_TRUE(page);
    page->SetCharSetIndex(CHARSET_UNICODE, false);
    page->SetEndian(REndian::Big);
    Select(page, 0, 6);
    EXPECT_EQ(ChangeCase(page, 0), 0);
    EXPECT_EQ(Text(page), QByteArray("\0A\0B\0!", 6));
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Modified: 4 bytes"));
}

TEST_F(FormatCommandsTest, ChangeCaseOfUtf8AcrossBlocks)
{
    // ASCII up to the byte before a block end, then a character split by it.
    const QByteArray tail = "\xC3\xA9" "bc d\xC3\xA9" "f 'x";
    const QByteArray before = QByteArray((1 << 20) - 1, 'a') + tail;
    struct Case
    {
        int mode;
        QByteArray after;
    };
    // Mode 0 is checked against Qt's own upper-casing. In mode 2 the run of a's and the é after it
    // form one word, so only the first a goes up, and after the quote, x is the first letter.
    const Case cases[] = {
        {0, QString::fromUtf8(before).toUpper().toUtf8()},
        {2, "A" + QByteArray((1 << 20) - 2, 'a') + "\xC3\xA9" "bc D\xC3\xA9" "f 'X"},
    };
    for (const Case &c : cases) {
        TFormEdit *page = OpenText(before);
        ASSERT_TRUE(page);
        page->SetCharSetIndex(CHARSET_UTF8, false);
        page->ApplyInterface(false);
        ASSERT_EQ(page->CurrentView()->charSet->id, CHARSET_UTF8);
        Select(page, 0, before.size());
        EXPECT_EQ(ChangeCase(page, c.mode), 0);
        // Comparing with == inside EXPECT_TRUE keeps a megabyte of text out of a failure message.
        EXPECT_TRUE(Text(page) == c.after) << c.mode;
        ExpectOneUndo(page, before, QStringLiteral("Change Case"));
    }
}

namespace {
Rint64 FormatLeapingClock()
{
    // The static keeps the time across calls and across tests; it only grows, by 1000 per call.
    static Rint64 now = 0;
    return now += 1000;
}
} // namespace

TEST_F(FormatCommandsTest, EscapeDuringChangeCaseKeepsTheBytes)
{
    // 3 << 20 is 3,145,728 bytes, enough for many progress steps.
    const QByteArray before(3 << 20, 'q');
    TFormEdit *page = OpenText(before);
    ASSERT_TRUE(page);
    Select(page, 0, before.size());
    // Every progress step is due for a refresh, which runs the posted Escape.
    const RProgress::ClockFn clock = RProgress::SetClock(&FormatLeapingClock);
    // Posted to the event loop, so the cancel runs only when the command's progress refresh
    // processes events.
    QTimer::singleShot(0, [] { RProgress::CancelGui(); });
    EXPECT_EQ(ChangeCase(page, 0), -90);
    // Restores the previous clock so later tests see normal time.
    RProgress::SetClock(clock);
    // After the cancel, neither the bytes nor the undo log may show a partial change.
    EXPECT_TRUE(Text(page) == before);
    EXPECT_EQ(UndoCount(page), 0);
}

TEST_F(FormatCommandsTest, TrimAndDeleteBlankLines)
{
    TFormEdit *page = OpenText("a  \n \t \nb\t\nc\n");
    ASSERT_TRUE(page);
    TrimTrailingWhitespace(page);
    EXPECT_EQ(Text(page), "a\n\nb\nc\n") << "a blank line keeps its line feed";
    // "a  " loses 2, " \t " 3 and "b\t" 1: 6 bytes on 3 lines.
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Deleted: 3 lines (6 bytes)"));
    ExpectOneUndo(page, "a  \n \t \nb\t\nc\n", QStringLiteral("Trim Whitespace"));

    page = OpenText("a\n\n  \nb\n");
    ASSERT_TRUE(page);
    // Both the empty line and the line of two spaces count as blank.
    DeleteBlankLines(page);
    EXPECT_EQ(Text(page), "a\nb\n");
    ExpectOneUndo(page, "a\n\n  \nb\n", QStringLiteral("Delete Blank Lines"));
    page = OpenText("a\nb\n");
    ASSERT_TRUE(page);
    DeleteBlankLines(page);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("No blank lines found to delete."));
}

TEST_F(FormatCommandsTest, TrimKeepsEveryOtherByte)
{
    struct Case
    {
        const char *what;
        QByteArray before;
        QByteArray after;
    };
    const Case cases[] = {
        {"no final line feed", "a \nb\t", "a\nb"},
        {"CR LF", "a \r\nb  \r\n\r\n", "a\r\nb\r\n\r\n"},
        {"tabs and spaces mixed", "a\t \t\n \tb \n", "a\n \tb\n"},
        {"zero byte before the blanks", QByteArray("a\0 \t\n\0\n", 7), QByteArray("a\0\n\0\n", 5)},
        {"untouched lines around", "x\ny \nz\n", "x\ny\nz\n"},
    };
    for (const Case &c : cases) {
        TFormEdit *page = OpenText(c.before);
        ASSERT_TRUE(page);
        EXPECT_EQ(TrimTrailingWhitespace(page), 0);
        EXPECT_EQ(Text(page), c.after) << c.what;
        ExpectOneUndo(page, c.before, QStringLiteral("Trim Whitespace"));
    }
}

TEST_F(FormatCommandsTest, TrimOfSelectedLinesLeavesTheOthers)
{
    const QByteArray before = "a \nb\nc \nd\ne \n";
    TFormEdit *page = OpenText(before);
    ASSERT_TRUE(page);
    // Offsets 3 to 8 cover "b\nc \nd", up to but not including d's line feed.
    Select(page, 3, 6); // lines 2 to 4
    EXPECT_EQ(TrimTrailingWhitespace(page), 0);
    EXPECT_EQ(Text(page), "a \nb\nc\nd\ne \n");
    EXPECT_EQ(page->GetSelectionStart(), 3);
    // The six selected bytes less the space trimmed from c: the selection shrinks with the text it
    // covers.
    EXPECT_EQ(page->GetSelectionSize(), 5);
    ExpectOneUndo(page, before, QStringLiteral("Trim Whitespace"));
}

TEST_F(FormatCommandsTest, TrimOfUtf16LooksAtWholeUnits)
{
    // U+4E20 is the bytes 20 4E in little endian: its first byte is no blank.
    const QString text = QStringLiteral("x\u4E20 \t\ny\u4E20\n");
    const QByteArray before(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    TFormEdit *page = OpenText(before);
    ASSERT_TRUE(page);
    page->SetCharSetIndex(CHARSET_UNICODE, false);
    page->ApplyInterface(false);
    ASSERT_EQ(page->CurrentView()->charSet->id, CHARSET_UNICODE);
    // Only whole space and tab units are removed; the 0x20 byte inside U+4E20 stays.
    EXPECT_EQ(TrimTrailingWhitespace(page), 0);
    const QString expected = QStringLiteral("x\u4E20\ny\u4E20\n");
    EXPECT_EQ(Text(page),
              QByteArray(reinterpret_cast<const char *>(expected.utf16()), expected.size() * 2));
    ExpectOneUndo(page, before, QStringLiteral("Trim Whitespace"));
}

TEST_F(FormatCommandsTest, TrimOverManyBlocksMatchesLineByLine)
{
    // Lines that cross the reading blocks, and one longer than a block.
    QByteArray before, expected;
    for (int i = 0; before.size() < (3 << 20); ++i) {
        QByteArray line = QByteArray::number(i) + QByteArray(i % 97, 'x');
        if (i == 5000)
            line += QByteArray(1500000, 'y') + "z";
        const QByteArray blanks = i % 3 ? QByteArray(i % 5, ' ') + "\t" : QByteArray();
        before += line + blanks + '\n';
        expected += line + '\n';
    }
    // The last line has no line feed, so blanks at the very end of the file are trimmed too.
    before += "end  ";
    expected += "end";
    TFormEdit *page = OpenText(before);
    ASSERT_TRUE(page);
    EXPECT_EQ(TrimTrailingWhitespace(page), 0);
    ASSERT_EQ(Text(page).size(), expected.size());
    EXPECT_TRUE(Text(page) == expected);
    ExpectOneUndo(page, before, QStringLiteral("Trim Whitespace"));
}

TEST_F(FormatCommandsTest, DeleteLine)
{
    TFormEdit *page = OpenText("1\n2\n3\n4\n");
    ASSERT_TRUE(page);
    Select(page, 2, 4); // lines 2 and 3, ending at the start of line 4
    DeleteSelectedLines(page);
    EXPECT_EQ(Text(page), "1\n4\n");
    // Two lines of 2 bytes each.
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Deleted: 2 lines (4 bytes)"));
    page->Undo();
    EXPECT_EQ(Text(page), "1\n2\n3\n4\n");

    page->SetSelection(0, 0, 0);
    // Offset 8 is after the last line feed, where no line remains to delete.
    page->MoveCaretWithHistory(8, RCaretScroll::Centre);
    EXPECT_EQ(DeleteSelectedLines(page), -1);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Could not delete current line."));

    page->MoveCaretWithHistory(2, RCaretScroll::Centre);
    DeleteSelectedLines(page);
    EXPECT_EQ(Text(page), "1\n3\n4\n");
}

TEST_F(FormatCommandsTest, DeleteToEndOfLine)
{
    TFormEdit *page = OpenText("abc\nd\n");
    ASSERT_TRUE(page);
    // With the caret after 'a', "bc" is deleted but the line feed stays.
    page->MoveCaretWithHistory(1, RCaretScroll::Centre);
    DeleteToEndOfLine(page);
    EXPECT_EQ(Text(page), "a\nd\n");
    EXPECT_EQ(page->GetCursorPosition(), 1);
    // The caret now sits right before the line feed, so nothing is left to delete.
    DeleteToEndOfLine(page);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("No characters to delete."))
        << qPrintable(w->GetStatusMessage());
}

TEST_F(FormatCommandsTest, DuplicateAndMoveLines)
{
    TFormEdit *page = OpenText("abc\n");
    ASSERT_TRUE(page);
    page->MoveCaretWithHistory(1, RCaretScroll::Centre);
    DuplicateSelection(page);
    EXPECT_EQ(Text(page), "abc\nabc\n");
    // The caret moves into the copy at the same column: 4 bytes on, offset 5.
    EXPECT_EQ(page->GetCursorPosition(), 5);
    ExpectOneUndo(page, "abc\n", QStringLiteral("Duplicate"));

    // A last line without a line feed becomes two lines.
    page = OpenText("x\nabc");
    ASSERT_TRUE(page);
    page->MoveCaretWithHistory(3, RCaretScroll::Centre);
    DuplicateSelection(page);
    EXPECT_EQ(Text(page), "x\nabc\nabc");
    page->Undo();
    EXPECT_EQ(Text(page), "x\nabc");

    // Moving keeps lines apart, also past a last line without a line feed.
    page = OpenText("a\nb\nc");
    ASSERT_TRUE(page);
    page->MoveCaretWithHistory(0, RCaretScroll::Centre);
    EXPECT_EQ(MoveLines(page, 1), -1) << "nothing above the first line";
    MoveLines(page, 0);
    EXPECT_EQ(Text(page), "b\na\nc");
    // The caret follows the moved line: 'a' now starts at offset 2.
    EXPECT_EQ(page->GetCursorPosition(), 2);
    MoveLines(page, 0);
    // Moving 'a' below the last line, which has no line feed, still keeps the lines apart: a line
    // feed is placed between c and a.
    EXPECT_EQ(Text(page), "b\nc\na");
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Moved lines down"));
    MoveLines(page, 1);
    EXPECT_EQ(Text(page), "b\na\nc");
    EXPECT_EQ(UndoName(page), QStringLiteral("Moves Lines Up"));
    page->Undo();
    EXPECT_EQ(Text(page), "b\nc\na");
}

TEST_F(FormatCommandsTest, MenuCommandsRunOnTheCurrentPage)
{
    TFormEdit *page = OpenText("one  \n");
    ASSERT_TRUE(page);
    // The menu handlers are called directly and act on the current page, the one opened last.
    w->on_ActionFormatTrim_triggered();
    EXPECT_EQ(Text(page), "one\n");
    w->on_ActionFormatDuplicate_triggered();
    EXPECT_EQ(Text(page), "one\none\n");
    EXPECT_TRUE(w->ActionFormatUppercase->isEnabled());
    EXPECT_TRUE(w->ActionFormatTabify->isEnabled());
}

} // namespace
