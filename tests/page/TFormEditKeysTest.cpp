// Typing, Delete and Tab through QTest keys on the real views: the
// document's bytes are what the user would get.
#include "PageTestSupport.h"

#include "document/RUndoLog.h"
#include "page/RResultsGrid.h"
#include "editor/REditActions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace pagetest;

namespace {

// A shown page whose main view has the keyboard, over a document with undo.
void Ready(Page &p)
{
    CreateEditorActions(QCoreApplication::instance());
    p.doc->EnsureUndoLog();
    p.page->SetCurrent(true);
    p.Show();
    p.View()->setFocus();
    QApplication::processEvents();
}

// A key event carrying text, as a keyboard or input method delivers it
// (QTest's own key clicks take ASCII only).
void SendText(QWidget *w, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

QByteArray Bytes(Page &p)
{
    return ReadAll(p.doc.get());
}

// A ready page with its window split; the split half is shown.
void ReadySplit(Page &p)
{
    Ready(p);
    p.page->ToggleSplitView();
    QApplication::processEvents();
}

// The page's attention to the other half, its caret at caret: the page's
// current view is not the half the next key goes to.
void FocusOtherHalf(Page &p, Rint64 caret)
{
    REditOrvo *main = p.page->MainView();
    main->setFocus();
    QApplication::processEvents();
    main->SetCursorPosition(caret, 0, 0, 0, 1, 1);
}

} // namespace

TEST(PageKeys, HexDigitZeroInsertsDigitOneOverwritesAndUndoRestores)
{
    Environment env;
    env.host.insertHex = true;
    Page p(edittest::Counting(32), false);
    Ready(p);
    TFormEdit *e = p.page.get();
    e->SetCursorPosition(10, RNavReason::None);
    QTest::keyClick(p.View(), Qt::Key_5);
    ASSERT_EQ(p.doc->Size(), 33);
    EXPECT_EQ(uchar(Bytes(p)[10]), 0x50);
    EXPECT_EQ(e->GetCursorPosition(), 10);
    EXPECT_EQ(p.View()->caretDigit, 1);
    EXPECT_EQ(env.host.status, QStringLiteral("Inserted: 1 byte"));
    QTest::keyClick(p.View(), Qt::Key_3);
    EXPECT_EQ(p.doc->Size(), 33);
    EXPECT_EQ(uchar(Bytes(p)[10]), 0x53);
    EXPECT_EQ(uchar(Bytes(p)[11]), 10);
    EXPECT_EQ(e->GetCursorPosition(), 11);
    // The Undo command (Ctrl+Z) takes both keys back.
    e->Undo();
    e->Undo();
    EXPECT_EQ(Bytes(p), edittest::Counting(32));
    // Typing at the end of the data always inserts, also in overwrite mode.
    env.host.insertHex = false;
    e->SetCursorPosition(32, RNavReason::None);
    QTest::keyClick(p.View(), Qt::Key_A);
    EXPECT_EQ(p.doc->Size(), 33);
    EXPECT_EQ(uchar(Bytes(p)[32]), 0xA0);
}

TEST(PageKeys, TextOverwriteInsertsAtTheLineFeedAndReplacesCells)
{
    Environment env;
    env.host.insertText = false;
    Page p(QByteArray("ab\r\ncd\r\n"), true, CHARSET_UTF8);
    Ready(p);
    TFormEdit *e = p.page.get();
    e->SetCursorPosition(2, RNavReason::None);
    QTest::keyClicks(p.View(), QStringLiteral("x"));
    EXPECT_EQ(Bytes(p), QByteArray("abx\r\ncd\r\n"));
    // Overwrite inside the text replaces the cell; a longer character
    // replaces a one-byte cell by its two bytes.
    e->SetCursorPosition(0, RNavReason::None);
    QTest::keyClicks(p.View(), QStringLiteral("Z"));
    EXPECT_EQ(Bytes(p), QByteArray("Zbx\r\ncd\r\n"));
    SendText(p.View(), QString(QChar(0xE9)));
    EXPECT_EQ(Bytes(p), QByteArray("Z\xC3\xA9x\r\ncd\r\n"));
    EXPECT_EQ(e->GetCursorPosition(), 3);
    // Delete at the CR of a CR LF takes both bytes.
    e->SetCursorPosition(4, RNavReason::None);
    QTest::keyClick(p.View(), Qt::Key_Delete);
    EXPECT_EQ(Bytes(p), QByteArray("Z\xC3\xA9xcd\r\n"));
}

TEST(PageKeys, EnterIndentsAfterABraceOnACppPage)
{
    Environment env;
    auto fi = MakeInterface(true);
    fi->autoIndent = 1;
    fi->tabSize = 4;
    fi->indentSize = 4;
    fi->insertSpaces = 0;
    const QByteArray line("    if (a) {");
    Page p(edittest::MakeDoc(line), std::move(fi), CHARSET_ANSI);
    p.page->templateName = QStringLiteral("CPP");
    EXPECT_EQ(p.page->GetIndentLanguage(), 1);
    Ready(p);
    p.page->SetCursorPosition(line.size(), RNavReason::None);
    QTest::keyClick(p.View(), Qt::Key_Return);
    const QByteArray bytes = Bytes(p);
    ASSERT_TRUE(bytes.startsWith(line));
    const QByteArray added = bytes.mid(line.size());
    EXPECT_TRUE(added == QByteArray("\r\n\t\t") || added == QByteArray("\n\t\t"))
        << added.toHex().toStdString();
    EXPECT_EQ(p.page->GetCursorPosition(), bytes.size());
    EXPECT_EQ(p.View()->autoIndentActive, 1);

    p.page->templateName = QStringLiteral("Python");
    EXPECT_EQ(p.page->GetIndentLanguage(), 2);
    p.page->templateName = QStringLiteral("Text");
    EXPECT_EQ(p.page->GetIndentLanguage(), 0);
}

TEST(PageKeys, HexDeleteInOverwriteModeFollowsTheOption)
{
    Environment env;
    env.host.insertHex = false;
    env.config.AllowDeleteOverwrite = 0;
    Page p(edittest::Counting(16), false);
    Ready(p);
    p.page->SetCursorPosition(4, RNavReason::None);
    QTest::keyClick(p.View(), Qt::Key_Delete);
    EXPECT_EQ(env.host.status, QStringLiteral("Delete not allowed in overwrite mode."));
    EXPECT_EQ(Bytes(p), edittest::Counting(16));
    env.config.AllowDeleteOverwrite = 1;
    QTest::keyClick(p.View(), Qt::Key_Delete);
    EXPECT_EQ(p.doc->Size(), 15);
    EXPECT_EQ(uchar(Bytes(p)[4]), 5);
    EXPECT_EQ(env.host.status, QStringLiteral("Deleted: 1 byte"));
}

TEST(PageKeys, TypingOverASelectionReplacesIt)
{
    Environment env;
    Page p(QByteArray("0123456789"), true);
    Ready(p);
    TFormEdit *e = p.page.get();
    e->SetSelection(2, 5, 0);
    QTest::keyClicks(p.View(), QStringLiteral("x"));
    EXPECT_EQ(Bytes(p), QByteArray("01x789"));
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("Status Deleted: 5 bytes")));
    EXPECT_EQ(e->GetSelectionSize(), 0);
    EXPECT_EQ(e->GetCursorPosition(), 3);
    // One undo step brings the selection's bytes back.
    e->Undo();
    EXPECT_EQ(Bytes(p), QByteArray("0123456789"));
}

TEST(PageKeys, ACharacterOutsideTheBasicPlaneIsOneEdit)
{
    Environment env;
    const QString smile = QString::fromUcs4(U"\U0001F600");
    struct Case
    {
        int charSet;
        QByteArray expected;
    } cases[] = {{CHARSET_UTF8, QByteArray("ab\xF0\x9F\x98\x80")}, {CHARSET_ANSI, QByteArray("ab?")}};
    for (const Case &c : cases) {
        Page p(QByteArray("ab"), true, c.charSet);
        Ready(p);
        p.page->SetCursorPosition(2, RNavReason::None);
        const int steps = p.doc->UndoLog()->UndoCount();
        // As two key events of one unit each, then as one event.
        SendText(p.View(), smile.left(1));
        SendText(p.View(), smile.mid(1));
        EXPECT_EQ(Bytes(p), c.expected) << c.charSet;
        EXPECT_EQ(p.doc->UndoLog()->UndoCount(), steps + 1) << c.charSet;
        EXPECT_EQ(p.page->GetCursorPosition(), c.expected.size());
        SendText(p.View(), smile);
        EXPECT_EQ(Bytes(p), c.expected + c.expected.mid(2)) << c.charSet;
        EXPECT_EQ(p.doc->UndoLog()->UndoCount(), steps + 2) << c.charSet;
    }
}

TEST(PageKeys, RefusedEditsChangeNothing)
{
    Environment env;
    env.host.insertHex = true;
    Page p(edittest::Counting(16), false);
    Ready(p);
    p.doc->SetReadOnly(true);
    p.page->SetCursorPosition(3, RNavReason::None);
    QTest::keyClick(p.View(), Qt::Key_7);
    QTest::keyClick(p.View(), Qt::Key_Delete);
    EXPECT_EQ(Bytes(p), edittest::Counting(16));
    EXPECT_EQ(p.page->GetCursorPosition(), 3);
    EXPECT_EQ(p.View()->caretDigit, 0);
}

TEST(PageKeys, TabCyclesTheHexAndCharacterAreas)
{
    Environment env;
    Page p(edittest::Counting(64), false);
    Ready(p);
    REditOrvo *v = p.View();
    EXPECT_FALSE(v->caretInTextArea);
    p.page->EditorProcessTab(0);
    EXPECT_TRUE(v->caretInTextArea);
    p.page->EditorProcessTab(0);
    EXPECT_FALSE(v->caretInTextArea);
    p.page->EditorProcessTab(1);
    EXPECT_TRUE(v->caretInTextArea);
}

// Tab from the keyboard in a UTF-16 page: the caret goes to the character
// area on the character that holds its byte, and Shift+Tab brings it back.
TEST(PageKeys, TabKeySwitchesTheFocusedViewsArea)
{
    Environment env;
    Page p(edittest::Counting(64), false, CHARSET_UNICODE);
    Ready(p);
    REditOrvo *v = p.View();
    ASSERT_TRUE(QTest::qWaitFor([&] { return v->hasFocus(); }, 2000));
    p.page->SetCursorPosition(0x15, RNavReason::None);
    ASSERT_FALSE(v->caretInTextArea);
    QTest::keyClick(v, Qt::Key_Tab);
    EXPECT_TRUE(v->caretInTextArea);
    EXPECT_EQ(v->caretPos, 0x16);
    EXPECT_TRUE(v->hasFocus());
    QTest::keyClick(v, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(v->caretInTextArea);
    EXPECT_EQ(v->caretPos, 0x16);
}

// Tab typed in the template results grid walks the page's stops like Tab
// in the views: on to the hex area, and Shift+Tab back to the characters.
TEST(PageKeys, TabInTheResultsGridGoesBackToTheViews)
{
    Environment env;
    Page p(edittest::Counting(64), false);
    Ready(p);
    p.page->ShowTemplateResults(true);
    QApplication::processEvents();
    ASSERT_TRUE(p.page->IsTemplateResultsVisible(true));
    REditOrvo *v = p.View();
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back);
        p.page->GridAuto->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(p.page->GridAuto->hasFocus());
        const int stops = p.page->tabStops;
        if (back)
            QTest::keyClick(p.page->GridAuto, Qt::Key_Backtab, Qt::ShiftModifier);
        else
            QTest::keyClick(p.page->GridAuto, Qt::Key_Tab);
        EXPECT_EQ(p.page->tabStops, stops + 1);
        EXPECT_TRUE(v->hasFocus());
        EXPECT_EQ(v->caretInTextArea, back);
    }
}

// Digits typed one by one with the view painted between them, as keys
// arrive from a keyboard: each digit combines with the byte as the digit
// before it left it, never with the bytes the last paint read.
TEST(PageKeys, EachDigitCombinesWithTheByteTheLastDigitLeft)
{
    Environment env;
    env.host.insertHex = false;
    Page p(edittest::Counting(64), false);
    Ready(p);
    REditOrvo *v = p.View();
    QTest::mouseClick(v, Qt::LeftButton, Qt::NoModifier, edittest::HexPoint(v, 1));
    ASSERT_EQ(p.page->GetCursorPosition(), 1);
    for (QChar c : QStringLiteral("41424344")) {
        v->repaint();
        QApplication::processEvents();
        QTest::keyClick(v, c.toLatin1());
    }
    EXPECT_EQ(Bytes(p).left(6).toHex(), QByteArray("004142434405"));
}

// A key goes to the half it is typed into, whichever half the page last
// saw focused: its caret, its selection, its digit.
TEST(PageKeys, TypingInTheSplitHalfEditsAtThatHalfsCaret)
{
    Environment env;
    env.host.insertHex = true;
    struct Case
    {
        const char *name;
        Rint64 mainStart, mainLength;   // the other half's selection
        Rint64 splitStart, splitLength; // the typing half's selection (none: caret at start)
        QByteArray expected;
    };
    const QByteArray counting = edittest::Counting(64);
    const Case cases[] = {
        {"caret in the typing half, a selection in the other", 0x10, 8, 0x30, 0,
         counting.left(0x30) + QByteArray("\x70", 1) + counting.mid(0x30)},
        {"a selection in the typing half, none in the other", 0, 0, 0x20, 4,
         counting.left(0x20) + QByteArray("\x70", 1) + counting.mid(0x24)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Page p(counting, false);
        ReadySplit(p);
        REditOrvo *main = p.page->MainView();
        REditOrvo *split = p.page->SplitView();
        ASSERT_TRUE(split->isVisible());
        split->SetCursorPosition(c.splitStart, 0, 0, 0, 1, 1);
        if (c.splitLength)
            split->SetSelection(c.splitStart, c.splitLength, 0);
        FocusOtherHalf(p, c.mainStart);
        if (c.mainLength)
            main->SetSelection(c.mainStart, c.mainLength, 0);
        ASSERT_EQ(p.page->CurrentView(), main);

        QTest::keyClick(split, Qt::Key_7);
        EXPECT_EQ(Bytes(p).toHex(), c.expected.toHex());
        EXPECT_EQ(split->caretPos, c.splitStart);
        EXPECT_EQ(split->caretDigit, 1);
        EXPECT_EQ(split->selectionLength, 0);
        // The other half's selection stays on its bytes.
        EXPECT_EQ(main->selectionLength, c.mainLength);
        // The next digit completes the byte in the typing half.
        QTest::keyClick(split, Qt::Key_5);
        EXPECT_EQ(uchar(Bytes(p)[int(c.splitStart)]), 0x75);
        EXPECT_EQ(split->caretPos, c.splitStart + 1);
    }
}

// Delete and Backspace act in the half they are pressed in, whichever half
// the page last saw focused: at its caret, on its selection, on its column
// band; the caret of that half goes where the bytes were.
TEST(PageKeys, DeletingInTheSplitHalfDeletesAtThatHalfsCaret)
{
    Environment env;
    env.host.insertHex = true;
    env.host.insertText = true;
    struct Case
    {
        const char *name;
        bool text;
        QByteArray bytes;
        Qt::Key key;
        Rint64 splitCaret;
        Rint64 splitStart, splitLength; // a selection of the deleting half
        int splitBandRows;              // or a column band over columns 4-7 of these rows
        QByteArray expected;
        Rint64 caretAfter;
    };
    const QByteArray counting = edittest::Counting(128);
    auto without = [&](int at, int n) { return QByteArray(counting).remove(at, n); };
    QByteArray band = counting;
    for (int row = 2; row >= 0; --row)
        band.remove(row * 16 + 4, 4);
    const Case cases[] = {
        {"hex Delete at the caret", false, counting, Qt::Key_Delete, 0x30, 0, 0, 0,
         without(0x30, 1), 0x30},
        {"hex Backspace before the caret", false, counting, Qt::Key_Backspace, 0x31, 0, 0, 0,
         without(0x30, 1), 0x30},
        {"hex Delete of the selection", false, counting, Qt::Key_Delete, 0x24, 0x20, 4, 0,
         without(0x20, 4), 0x20},
        {"hex Delete of the column band", false, counting, Qt::Key_Delete, 4, 0, 0, 3, band, 4},
        {"text Delete at the caret", true, QByteArray("abc\ndef\nghi\n"), Qt::Key_Delete, 9, 0,
         0, 0, QByteArray("abc\ndef\ngi\n"), 9},
        {"text Backspace before the caret", true, QByteArray("abc\ndef\nghi\n"),
         Qt::Key_Backspace, 6, 0, 0, 0, QByteArray("abc\ndf\nghi\n"), 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Page p(c.bytes, c.text);
        ReadySplit(p);
        REditOrvo *main = p.page->MainView();
        REditOrvo *split = p.page->SplitView();
        ASSERT_TRUE(split->isVisible());
        split->SetCursorPosition(c.splitCaret, 0, 0, 0, 1, 1);
        if (c.splitLength)
            split->SetSelection(c.splitStart, c.splitLength, 0);
        if (c.splitBandRows) {
            split->SetSelection(4, (c.splitBandRows - 1) * 16 + 8 - 4, 0,
                                RSelectionShape::ExactColumn, 4, 8);
            ASSERT_TRUE(split->IsColumnSelection());
        }
        // The other half has a selection elsewhere.
        FocusOtherHalf(p, 1);
        main->SetSelection(1, 2, 0);
        ASSERT_EQ(p.page->CurrentView(), main);

        QTest::keyClick(split, c.key);
        EXPECT_EQ(Bytes(p).toHex(), c.expected.toHex());
        EXPECT_EQ(split->caretPos, c.caretAfter);
        EXPECT_EQ(split->selectionLength, 0);
        EXPECT_FALSE(split->IsColumnSelection());
        EXPECT_EQ(main->selectionStart, 1);
        EXPECT_EQ(main->selectionLength, 2);
        // One undo step brings the bytes back.
        p.page->Undo();
        EXPECT_EQ(Bytes(p).toHex(), c.bytes.toHex());
    }
}

// A key typed into the column band of the half that is not the page's
// current view writes that band.
TEST(PageKeys, TypingIntoTheSplitHalfsBandWritesThatBand)
{
    Environment env;
    Page p(edittest::Counting(16 * 4), false);
    ReadySplit(p);
    REditOrvo *main = p.page->MainView();
    REditOrvo *split = p.page->SplitView();
    ASSERT_TRUE(split->isVisible());
    split->SetSelection(4, 2 * 16 + 8 - 4, 0, RSelectionShape::ExactColumn, 4,
                        8); // columns 4-7 of rows 0-2
    ASSERT_TRUE(split->IsColumnSelection());
    split->SetCursorPosition(4, 0, 0, 0, 0, 1);
    FocusOtherHalf(p, 0x30);
    ASSERT_EQ(p.page->CurrentView(), main);
    const QByteArray before = Bytes(p);

    QTest::keyClick(split, Qt::Key_A);
    const QByteArray bytes = Bytes(p);
    for (int at = 0; at < before.size(); ++at) {
        const bool inBand = at / 16 < 3 && at % 16 == 4;
        EXPECT_EQ(uchar(bytes[at]), inBand ? 0xA0 | (uchar(before[at]) & 0x0F) : uchar(before[at]))
            << at;
    }
    EXPECT_EQ(split->caretPos, 4);
    EXPECT_EQ(split->caretDigit, 1);
    EXPECT_TRUE(split->IsColumnSelection());
    EXPECT_EQ(main->caretPos, 0x30);
}
