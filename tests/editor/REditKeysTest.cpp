// Editor actions and keys: caret moves and selection by the actions'
// shortcuts, typing into each display format, the delete and new-line keys.
#include "EditTestPage.h"

#include "editor/REditActions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace edittest;

namespace {

// Tests the editor's key handling through the actions CreateEditorActions makes: shortcuts, caret
// and selection moves, digit typing in each value format, and the delete, new-line and tab keys.
// SetUp calls CreateEditorActions after the fixture's own set-up, so every test finds the global
// action pointers bound; one test checks that a repeat call adds none. Keys go in through
// EditView's Key and Type or QTest::keyClick. Results are read from caretPos, caretDigit, the
// selection fields and the page's bytes and request log, where refuseAt makes the page refuse one
// request.
class EditKeys : public CharSetFixture
{
protected:
    void SetUp() override
    {
        CharSetFixture::SetUp();
        CreateEditorActions(QCoreApplication::instance());
    }
};

// Builds one single-key sequence per code, in the given order, to compare with
// QAction::shortcuts().
QList<QKeySequence> Keys(std::initializer_list<int> keys)
{
    QList<QKeySequence> list;
    for (int k : keys)
        list.append(QKeySequence(k));
    return list;
}

} // namespace

TEST_F(EditKeys, ActionsAreCreatedOnceWithThePlatformsKeys)
{
    QObject *app = QCoreApplication::instance();
    // Counts the application's children whose object name begins with "ActionEditor". The count
    // stays 29 and the pointer stays the same after a second CreateEditorActions.
    auto count = [app] {
        int n = 0;
        for (QObject *o : app->children())
            n += o->objectName().startsWith(QLatin1String("ActionEditor")) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count(), 29);
    QAction *first = ActionEditorMoveToNextChar;
    CreateEditorActions(app);
    EXPECT_EQ(count(), 29);
    EXPECT_EQ(ActionEditorMoveToNextChar, first);

    EXPECT_EQ(ActionEditorDeletePrevious->shortcuts(),
              Keys({Qt::Key_Backspace, int(Qt::ShiftModifier) | Qt::Key_Backspace}));
    EXPECT_EQ(ActionEditorNewLine->shortcuts(), Keys({Qt::Key_Return, Qt::Key_Enter}));
    EXPECT_EQ(ActionEditorDeleteCurrent->shortcuts(), Keys({Qt::Key_Delete}));
    EXPECT_EQ(ActionEditorScrollLineUp->shortcuts(), Keys({int(Qt::ControlModifier) | Qt::Key_Up}));
    EXPECT_EQ(ActionEditorSelectToEndOfDoc->shortcuts(),
              QKeySequence::keyBindings(QKeySequence::SelectEndOfDocument));
    EXPECT_EQ(ActionEditorMoveToPreviousWord->text(), QStringLiteral("Move to Previous Word"));
    EXPECT_EQ(ActionEditorSelectToStartOfLine->objectName(),
              QStringLiteral("ActionEditorSelectToStartOfLine"));
}

TEST_F(EditKeys, AReboundActionMovesItsKey)
{
    EditView v(Counting(64));
    const QList<QKeySequence> saved = ActionEditorMoveToNextChar->shortcuts();
    ActionEditorMoveToNextChar->setShortcuts(Keys({int(Qt::ControlModifier) | Qt::Key_L}));
    // With Right rebound to Ctrl+L, Right no longer moves and Ctrl+L steps to the second digit.
    // Once the shortcut is restored, Right goes on from digit 1 to byte 1.
    v.Key(Qt::Key_Right);
    EXPECT_EQ(v->caretDigit, 0);
    v.Key(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(v->caretDigit, 1);
    ActionEditorMoveToNextChar->setShortcuts(saved);
    v.Key(Qt::Key_Right);
    EXPECT_EQ(v->caretPos, 1);
}

TEST_F(EditKeys, HexTypingComposesBytesAndMovesOn)
{
    EditView v(QByteArray(8, '\0'));
    // "4" then "1" fill both digits of byte 0, and the caret moves to digit 0 of byte 1.
    v.Type("41");
    EXPECT_EQ(v.page->Bytes().at(0), 0x41);
    EXPECT_EQ(v->caretPos, 1);
    EXPECT_EQ(v->caretDigit, 0);
    v.Type("g"); // not a hex digit
    EXPECT_EQ(v->caretPos, 1);
    // The character area types characters.
    v->SwitchCaretArea();
    v.Type("Hi");
    EXPECT_EQ(v.page->Bytes().mid(1, 2), QByteArray("Hi"));
    EXPECT_EQ(v->caretPos, 3);
    // A refused edit leaves the caret.
    v->SwitchCaretArea();
    // A refuseAt equal to the log's current size refuses the next request, the write of "7", so
    // the caret stays.
    v.page->refuseAt = int(v.page->log.size());
    v.Type("7");
    EXPECT_EQ(v->caretPos, 3);
    EXPECT_EQ(v->caretDigit, 0);
}

TEST_F(EditKeys, DecimalOctalAndBinaryDigits)
{
    EditView v(QByteArray("\xD1\x00\x00\x00", 4));
    v->SetLeftAreaFormat(4);
    v->SetCursorPosition(1, 0, 0, 0, 1, 1);
    // In decimal format byte 1 starts at 0. A hundreds digit of 3 is not taken, while 2 gives 200
    // and moves to the next digit.
    v.Type("3"); // above 2 on the first digit
    EXPECT_EQ(v->caretDigit, 0);
    v.Type("2");
    EXPECT_EQ(uint8_t(v.page->Bytes().at(1)), 200);
    EXPECT_EQ(v->caretDigit, 1);
    v->SetCursorPosition(0, 1, 0, 0, 1, 1);
    // Byte 0 is 0xD1, which is 209, and a tens digit of 5 gives 250.
    v.Type("5"); // tens of 209
    EXPECT_EQ(uint8_t(v.page->Bytes().at(0)), 250);

    struct Case
    {
        int format, digit, value, old, want;
    };
    // Each case composes one digit into old. Hex digit 0 sets the high four bits: 4 into 0xFF
    // gives 0x4F. Octal digits 0, 1 and 2 set bits 7..6, 5..3 and 2..0, so 3 gives 0xC0 and 7
    // gives 0x38. Binary digit 0 is bit 7 and digit 7 is bit 0. A decimal hundreds digit of 2 on
    // 99 or 77 gives 200, and 1 on 77 gives 177.
    const Case cases[] = {
        {0, 0, 0x4, 0xFF, 0x4F}, {0, 1, 0x1, 0x40, 0x41}, {2, 0, 3, 0x00, 0xC0},
        {2, 1, 7, 0x00, 0x38},   {2, 2, 5, 0xFF, 0xFD},   {3, 0, 1, 0x00, 0x80},
        {3, 7, 0, 0xFF, 0xFE},   {4, 0, 2, 99, 200 + 0},  {4, 0, 2, 77, 200},
        {4, 0, 1, 77, 177},      {4, 1, 6, 209, 209},     {4, 2, 9, 250, 250},
        {4, 2, 3, 251, 253},
    };
    for (const Case &c : cases) {
        uint8_t out[8] = {};
        int n = 0;
        v->ComposeByte(c.value, c.digit, c.format, uint8_t(c.old), out, &n);
        EXPECT_EQ(n, 1);
        EXPECT_EQ(out[0], c.want) << c.format << " " << c.digit << " " << c.value;
    }
    // Octal and binary typing take only their digits.
    v->SetLeftAreaFormat(2);
    v->SetCursorPosition(2, 0, 0, 0, 1, 1);
    // In octal '4' leaves the caret on the first digit while '3' advances. In binary "21" takes
    // only the '1', setting bit 7 for 0x80.
    v.Type("4");
    EXPECT_EQ(v->caretDigit, 0);
    v.Type("3");
    EXPECT_EQ(v->caretDigit, 1);
    v->SetLeftAreaFormat(3);
    v->SetCursorPosition(3, 0, 0, 0, 1, 1);
    v.Type("21");
    EXPECT_EQ(uint8_t(v.page->Bytes().at(3)), 0x80);
}

TEST_F(EditKeys, GroupsInByteOrderMirrorTheEditAddress)
{
    EditView v(QByteArray(8, '\0'));
    v->SetGroupSize(4);
    v->SetGroupInByteOrder(1);
    // With groups of 4 in byte order, each address mirrors inside its group: 0 maps to 3, and 5,
    // second in group 4..7, maps to 6. Typing at 0 therefore writes byte 3, and big-endian ends
    // the mirroring.
    EXPECT_EQ(v->GetEditAddress(0), 3);
    EXPECT_EQ(v->GetEditAddress(5), 6);
    v.Type("AB");
    EXPECT_EQ(v.page->Bytes(), QByteArray("\0\0\0\xAB\0\0\0\0", 8));
    v->SetBigEndian(1);
    EXPECT_EQ(v->GetEditAddress(5), 5);
}

TEST_F(EditKeys, HexCaretKeys)
{
    // 40 bytes in rows of 16: rows start at 0, 16 and 32, so 35 is on the last row and Up from it
    // lands on 19.
    EditView v(Counting(40));
    v->SetCursorPosition(5, 0, 0, 0, 1, 1);
    // Right steps first to the second digit of the byte, then to the next byte.
    v.Key(Qt::Key_Right);
    EXPECT_EQ(v->caretPos, 5);
    EXPECT_EQ(v->caretDigit, 1);
    v.Key(Qt::Key_Right);
    EXPECT_EQ(v->caretPos, 6);
    EXPECT_EQ(v->caretDigit, 0);

    v->SetCursorPosition(5, 0, 0, 0, 1, 1);
    v.Key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(v->selectionStart, 5);
    EXPECT_EQ(v->selectionLength, 1);
    EXPECT_EQ(v->caretPos, 6);
    // Left without Shift: to the selection start, no selection.
    v.Key(Qt::Key_Left);
    EXPECT_EQ(v->caretPos, 5);
    EXPECT_EQ(v->selectionLength, 0);

    v->SetCursorPosition(5, 1, 0, 0, 1, 1);
    v.Key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(v->selectionStart, 5);
    EXPECT_EQ(v->selectionLength, 1);
    EXPECT_EQ(v->caretPos, 5);
    EXPECT_EQ(v->caretDigit, 0);
    v.Key(Qt::Key_Left); // clears
    // From byte 5, digit 0, Left goes to the last digit of byte 4.
    v.Key(Qt::Key_Left);
    EXPECT_EQ(v->caretPos, 4);
    EXPECT_EQ(v->caretDigit, 1);

    // Down on the last row stays; up and down keep the digit.
    v->SetCursorPosition(35, 1, 0, 0, 1, 1);
    v.Key(Qt::Key_Down);
    EXPECT_EQ(v->caretPos, 35);
    v.Key(Qt::Key_Up);
    EXPECT_EQ(v->caretPos, 19);
    EXPECT_EQ(v->caretDigit, 1);

    // Home and End in the row; Shift+End takes the row end.
    v.Key(Qt::Key_End);
    EXPECT_EQ(v->caretPos, 31);
    v.Key(Qt::Key_Home);
    EXPECT_EQ(v->caretPos, 16);
    // Shift+End from 16 selects to the row end, 16 bytes. Ctrl+End then goes to 40, the end of the
    // document, and drops the selection.
    v.Key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(v->selectionStart, 16);
    EXPECT_EQ(v->selectionLength, 16);
    v.Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(v->caretPos, 40);
    EXPECT_EQ(v->selectionLength, 0);
    v.Key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(v->selectionLength, 40);

    // Word steps follow the group size.
    v.Key(Qt::Key_Home, Qt::ControlModifier);
    v->SetGroupSize(4);
    // Ctrl+Right and Ctrl+Left stop at multiples of the group size: 0 goes to 4, and 6 goes back
    // to 4, then 0.
    v.Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(v->caretPos, 4);
    v->SetCursorPosition(6, 0, 0, 0, 1, 1);
    v.Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(v->caretPos, 4);
    v.Key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(v->caretPos, 0);
}

TEST_F(EditKeys, PagesAndLineScrolling)
{
    // The document is 3200 bytes in a view 160 pixels high. With animatedScrolling at 0, topLine
    // is read right after each key.
    EditView big(QByteArray(16 * 200, 'x'), false, 640, 160);
    const Rint64 rows = big->visibleRows;
    QSignalSpy history(big.view.get(), &REditOrvo::OnPushNavigationHistory);
    big->animatedScrolling = 0;
    big.Key(Qt::Key_PageDown);
    EXPECT_EQ(big->caretPos, rows * 16);
    EXPECT_EQ(big->topLine, rows);
    ASSERT_EQ(history.count(), 1);
    // PageDown pushes one navigation-history entry with 5, and PageUp pushes the next with 4.
    EXPECT_EQ(history.at(0).at(0).toInt(), 5);
    // Ctrl+Down scrolls one row without moving the caret.
    big.Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(big->topLine, rows + 1);
    EXPECT_EQ(big->caretPos, rows * 16);
    big.Key(Qt::Key_PageUp);
    EXPECT_EQ(big->caretPos, 0);
    EXPECT_EQ(history.at(1).at(0).toInt(), 4);
}

TEST_F(EditKeys, DeleteKeysAskThePage)
{
    EditView v(QByteArray("abcdef"));
    // The delete requests the page answered.
    auto deletes = [&] {
        std::vector<EditPage::Request> out;
        for (const EditPage::Request &r : v.page->log)
            if (r.kind == 'D')
                out.push_back(r);
        return out;
    };
    v->SwitchCaretArea();
    v->SetCursorPosition(2, 0, 0, 1, 1, 1);
    // Delete removes the 'c' at 2. Backspace then removes the 'b' before the caret, the caret
    // moves to 1, and that second request carries undo 1.
    v.Key(Qt::Key_Delete);
    EXPECT_EQ(v.page->Bytes(), QByteArray("abdef"));
    v.Key(Qt::Key_Backspace);
    EXPECT_EQ(v.page->Bytes(), QByteArray("adef"));
    EXPECT_EQ(v->caretPos, 1);
    ASSERT_EQ(deletes().size(), 2u);
    EXPECT_EQ(deletes().at(1).undo, 1);
    // At the start: only with a selection.
    v->SetCursorPosition(0, 0, 0, 1, 1, 1);
    // At 0 with no selection, Backspace sends no delete; with 0..2 selected it removes "ad".
    v.Key(Qt::Key_Backspace);
    EXPECT_EQ(deletes().size(), 2u);
    v->SetSelection(0, 2, 1, RSelectionShape::Stream);
    v->SetCursorPosition(0, 0, 0, 1, 1, 1);
    v.Key(Qt::Key_Backspace);
    EXPECT_EQ(v.page->Bytes(), QByteArray("ef"));
}

TEST_F(EditKeys, TextHomeEndAndNewLine)
{
    EditView v(QByteArray("    abc\nxy\n"), true);
    v->SetCursorPosition(6, 0, 0, -1, 1, 1);
    // The first Home goes to the first non-blank, at 4, and the second to the line start at 0. End
    // stops at 7, before the line feed.
    v.Key(Qt::Key_Home);
    EXPECT_EQ(v->caretPos, 4);
    v.Key(Qt::Key_Home);
    EXPECT_EQ(v->caretPos, 0);
    v.Key(Qt::Key_End);
    EXPECT_EQ(v->caretPos, 7);
    v.Key(Qt::Key_Right); // over the line feed
    EXPECT_EQ(v->caretPos, 8);
    v.Key(Qt::Key_Left);
    EXPECT_EQ(v->caretPos, 7);

    // New line types the document's line feed.
    v.page->insertTyped = true;
    // Caret 9 lies between 'x' and 'y', where the line feed goes in, and the caret moves to 10.
    v->SetCursorPosition(9, 0, 0, -1, 1, 1);
    v.Key(Qt::Key_Return);
    EXPECT_EQ(v.page->Bytes(), QByteArray("    abc\nx\ny\n"));
    EXPECT_EQ(v->caretPos, 10);
    v.Type("z");
    EXPECT_EQ(v.page->Bytes(), QByteArray("    abc\nx\nzy\n"));
    EXPECT_EQ(v->caretPos, 11);
    // Ctrl or Alt alone types nothing (an unbound Alt+letter included);
    // Ctrl+Alt, AltGr's form, types.
    for (Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(Qt::ControlModifier),
                                       Qt::KeyboardModifiers(Qt::AltModifier),
                                       Qt::ControlModifier | Qt::ShiftModifier,
                                       Qt::AltModifier | Qt::ShiftModifier})
        QTest::keyClick(v.view.get(), 'n', mods);
    EXPECT_EQ(v.page->Bytes(), QByteArray("    abc\nx\nzy\n"));
    QTest::keyClick(v.view.get(), 'n', Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(v.page->Bytes(), QByteArray("    abc\nx\nzny\n"));

    // Backspace takes the whole line feed before the caret, never half of it.
    EditView crlf(QByteArray("a\r\nb"), true);
    // Caret 3 follows "\r\n", so both bytes at 1 and 2 go and the caret lands on 1.
    crlf->SetCursorPosition(3, 0, 0, -1, 1, 1);
    crlf.Key(Qt::Key_Backspace);
    EXPECT_EQ(crlf.page->Bytes(), QByteArray("ab"));
    EXPECT_EQ(crlf->caretPos, 1);
}

TEST_F(EditKeys, EndOnAWrappedRowStaysOnItFirst)
{
    // 10 px advance at a wrap width of 80: rows of at most 10 characters.
    EditView v(QByteArray("aaaa bbbb cccc dddd eeee\nz\n"), true, 640, 160, true, 80);
    ASSERT_GT(v->LineRowCount(0), 1);
    v->SetCursorPosition(1, 0, 0, -1, 1, 1);
    // The first End stops at the end of wrapped row 0 and keeps affinity 1 to that row. The second
    // goes on to 24, the end of the line before its feed.
    v.Key(Qt::Key_End);
    EXPECT_EQ(v->caretWrapRow, 0);
    EXPECT_EQ(v->caretRowAffinity, 1);
    const Rint64 rowEnd = v->caretPos;
    EXPECT_EQ(rowEnd, v->GetRowAddress(0, 1));
    v.Key(Qt::Key_End);
    EXPECT_EQ(v->caretPos, 24);
    // Right at the end of a wrapped row goes to the next row, same address.
    v->SetCursorPosition(rowEnd, 0, 1, -1, 1, 1);
    v.Key(Qt::Key_Right);
    EXPECT_EQ(v->caretPos, rowEnd);
    EXPECT_EQ(v->caretWrapRow, 1);
    v.Key(Qt::Key_Left);
    EXPECT_EQ(v->caretPos, rowEnd);
    EXPECT_EQ(v->caretWrapRow, 0);
}

TEST_F(EditKeys, WordMovesInText)
{
    EditView v(QByteArray("foo  bar.baz(x)\nnext line\n"), true);
    // The stops are 5 bar, 8 '.', 9 baz, 12 '(', 13 x, 14 ')', 15 the line feed, 16 next and 21
    // line. Going back skips the line feed and stays at 0 once there.
    const Rint64 forward[] = {5, 8, 9, 12, 13, 14, 15, 16, 21};
    for (Rint64 want : forward) {
        v.Key(Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(v->caretPos, want);
    }
    const Rint64 backward[] = {16, 14, 13, 12, 9, 8, 5, 0, 0};
    for (Rint64 want : backward) {
        v.Key(Qt::Key_Left, Qt::ControlModifier);
        EXPECT_EQ(v->caretPos, want);
    }
    v.Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(v->selectionLength, 5);
}

TEST_F(EditKeys, CharacterMovesReadABoundedWindowOfALongLine)
{
    // The line is 4 MiB with a space every 7 bytes. Each move from the middle must read under 64
    // KiB, summed from the widths of the page's requests.
    QByteArray line(4 << 20, 'w');
    for (int i = 0; i < line.size(); i += 7)
        line[i] = ' ';
    EditView v(line + "\n", true);
    const Rint64 middle = 2 << 20;
    v->SetCursorPosition(middle, 0, 0, -1, 0, 1);
    auto bytesRead = [&](auto &&action) {
        v.page->requests.clear();
        action();
        Rint64 sum = 0;
        for (const HexRequest &r : v.page->requests)
            sum += r.width;
        return sum;
    };
    EXPECT_LT(bytesRead([&] { v.Key(Qt::Key_Right, Qt::ControlModifier); }), 64 << 10);
    EXPECT_GT(v->caretPos, middle);
    EXPECT_LT(bytesRead([&] { v.Key(Qt::Key_Left, Qt::ControlModifier); }), 64 << 10);
    EXPECT_LT(bytesRead([&] { v.Key(Qt::Key_Right); }), 64 << 10);
    EXPECT_LT(bytesRead([&] { v->GetFirstNonBlank(0, 0); }), 64 << 10);
}

TEST_F(EditKeys, TabEscapeAndInactiveViews)
{
    EditView v(QByteArray("abc"));
    // Tab and Shift+Tab emit OnTabPress with 0 and 1, and the view keeps focus.
    QSignalSpy tabs(v.view.get(), &REditOrvo::OnTabPress);
    v.Key(Qt::Key_Tab);
    v.Key(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(tabs.count(), 2);
    EXPECT_EQ(tabs.at(0).at(0).toInt(), 0);
    EXPECT_EQ(tabs.at(1).at(0).toInt(), 1);
    EXPECT_TRUE(v->hasFocus());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(v.view.get(), &escape);
    // Escape is left unaccepted, so Qt passes it on to the parent widget.
    EXPECT_FALSE(escape.isAccepted());

    // An inactive view ignores keys: Right leaves the digit at 0.
    v->SetViewActive(0);
    v.Key(Qt::Key_Right);
    EXPECT_EQ(v->caretDigit, 0);
}

TEST_F(EditKeys, TextLinesPagesAndHorizontalScrolling)
{
    QByteArray text;
    for (int i = 0; i < 60; ++i)
        text += QByteArray("line ") + QByteArray::number(i) + (i == 5 ? QByteArray(200, 'w') : "") +
                "\n";
    EditView v(text, true, 400, 160);
    v->animatedScrolling = 0;
    // Down and up keep the x the caret had.
    v->SetCursorPosition(3, 0, 0, -1, 1, 1);
    v.Key(Qt::Key_Down);
    EXPECT_EQ(v->caretLine, 1);
    EXPECT_EQ(v->caretPos - v->GetRowAddress(1, 0), 3);
    v.Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(v->selectionStart, v->GetRowAddress(1, 0) + 3);
    EXPECT_EQ(v->selectionLength, v->GetRowAddress(2, 0) - v->GetRowAddress(1, 0));

    // End of a long line scrolls it into view, Home back.
    v->SetCursorPosition(v->GetRowAddress(5, 0), 0, 0, -1, 1, 1);
    // End on the long line scrolls sideways, and Home brings the offset back to 0.
    v.Key(Qt::Key_End);
    EXPECT_GT(v->horizontalOffset, 0);
    QRect caret;
    EXPECT_TRUE(v->GetCaretRect(&caret));
    v.Key(Qt::Key_Home);
    EXPECT_EQ(v->horizontalOffset, 0);

    // A page down moves the caret and the top by the rows on screen.
    const Rint64 rows = v->visibleRows;
    v->SetCursorPosition(0, 0, 0, -1, 1, 1);
    v.Key(Qt::Key_PageDown);
    EXPECT_EQ(v->caretLine, rows);
    EXPECT_EQ(v->topLine, rows);
    // Ctrl+End goes to the document size and keeps the caret's line among the visible rows.
    v.Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(v->caretPos, v.page->doc->Size());
    EXPECT_GE(v->caretLine, v->topLine);
    EXPECT_LT(v->caretLine, v->topLine + rows);
}
