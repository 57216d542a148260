// Input methods: the composition lives in the document, overwrite mode
// puts back what it replaced, refusals lose and duplicate nothing.
#include "EditTestPage.h"

#include "document/RUndoLog.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <gtest/gtest.h>

using namespace edittest;

namespace {

// Tests the view's input-method handling by sending QInputMethodEvents to the widget and checking
// the page's bytes and request log, and the view's caret and composition fields (imeStart,
// imeLength). Each test turns input methods on with SetAllowInputMethods before composing, except
// the one that expects nothing to change without it. Events must be sent in order, because each
// pre-edit replaces the one before it in the document and an empty pre-edit ends the composition.
// The page's refuseAt index makes it refuse one request, so tests can check that a refusal loses
// and duplicates no byte.
class EditInput : public CharSetFixture
{
};

// Sends one event with the pre-edit, plus a commit only when commit is not empty. A cursor of -1
// adds no attribute; any other value adds a Cursor attribute at that offset in the pre-edit. With
// both texts empty the event ends a composition.
void Compose(QWidget *w, const QString &preedit, const QString &commit = QString(), int cursor = -1)
{
    QList<QInputMethodEvent::Attribute> attributes;
    if (cursor >= 0)
        attributes.append({QInputMethodEvent::Cursor, cursor, 1});
    QInputMethodEvent e(preedit, attributes);
    if (!commit.isEmpty())
        e.setCommitString(commit);
    QApplication::sendEvent(w, &e);
}

// Sends an event with no pre-edit whose commit replaces length characters, starting from
// characters away from the caret, as Qt's three-argument setCommitString defines; from may be
// negative.
void Replace(QWidget *w, const QString &commit, int from, int length)
{
    QInputMethodEvent e(QString(), {});
    e.setCommitString(commit, from, length);
    QApplication::sendEvent(w, &e);
}

} // namespace

TEST_F(EditInput, NothingWhileInputMethodsAreOff)
{
    EditView v(QByteArray("abcdef"), true);
    Compose(v.view.get(), QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(v.page->Bytes(), QByteArray("abcdef"));
    EXPECT_TRUE(v.page->log.empty());
}

TEST_F(EditInput, OverwriteCompositionReplacesAndCancelRestores)
{
    EditView v(QByteArray("abcdefgh"), true);
    v->SetAllowInputMethods(1);
    v->SetInsertMode(0);
    v->SetCursorPosition(2, 0, 0, -1, 1, 1);
    // In overwrite mode at caret 2, "x" replaces 'c', then "xyz" replaces "cde" from the same
    // start, so the composition spans 2..5. The empty pre-edit puts "cde" back and returns the
    // caret to the start.
    Compose(v.view.get(), QStringLiteral("x"));
    EXPECT_EQ(v.page->Bytes(), QByteArray("abxdefgh"));
    Compose(v.view.get(), QStringLiteral("xyz"));
    EXPECT_EQ(v.page->Bytes(), QByteArray("abxyzfgh"));
    EXPECT_EQ(v->imeStart, 2);
    EXPECT_EQ(v->imeLength, 3);
    Compose(v.view.get(), QString());
    EXPECT_EQ(v.page->Bytes(), QByteArray("abcdefgh"));
    EXPECT_EQ(v->imeLength, 0);
    EXPECT_EQ(v->caretPos, 2);
    // The removal of a composition that ends without text is one undo step.
    ASSERT_GE(v.page->log.size(), 2u);
    const auto &last = v.page->log[v.page->log.size() - 2];
    EXPECT_EQ(last.kind, 'R');
    EXPECT_EQ(last.undo, 1);
}

TEST_F(EditInput, CommitReplacesTheSelectionAndMovesTheCaret)
{
    EditView v(QByteArray("abcdefgh"), true);
    v->SetAllowInputMethods(1);
    v->SetSelection(2, 3, 1, RSelectionShape::Stream);
    // The selection 2..4 ("cde") is replaced by "Q", giving "abQfgh" with the caret at 3, just
    // after it.
    Compose(v.view.get(), QString(), QStringLiteral("Q"));
    EXPECT_EQ(v.page->Bytes(), QByteArray("abQfgh"));
    EXPECT_EQ(v->caretPos, 3);
    EXPECT_EQ(v->selectionLength, 0);
    EXPECT_EQ(v.page->log.back().kind, 'I');
    EXPECT_EQ(v.page->log.back().undo, 1);

    // A pre-edit with a cursor inside it puts the caret there.
    Compose(v.view.get(), QStringLiteral("uvw"), QString(), 1);
    // The pre-edit goes in at caret 3, and its cursor attribute of 1 puts the caret at 3 + 1 = 4.
    // The commit "u" then replaces "uvw" and leaves the caret after it, again at 4.
    EXPECT_EQ(v.page->Bytes(), QByteArray("abQuvwfgh"));
    EXPECT_EQ(v->caretPos, 4);
    Compose(v.view.get(), QString(), QStringLiteral("u"));
    EXPECT_EQ(v.page->Bytes(), QByteArray("abQufgh"));
    EXPECT_EQ(v->caretPos, 4);
}

TEST_F(EditInput, ValueAreasTypeTheComposedCharacter)
{
    EditView v(QByteArray(4, '\0'));
    v->SetAllowInputMethods(1);
    // The commit "4" fills the high digit of byte 0. The expected 0x41 takes its low digit from
    // the '1' of the pre-edit "z1", and no composition stays open.
    Compose(v.view.get(), QString(), QStringLiteral("4"));
    Compose(v.view.get(), QStringLiteral("z1"));
    EXPECT_EQ(v.page->Bytes().at(0), 0x41);
    EXPECT_EQ(v->caretPos, 1);
    EXPECT_EQ(v->imeLength, 0);
}

TEST_F(EditInput, QueriesAnswerForTheCaretRow)
{
    EditView v(QByteArray("first line\nsecond\n"), true);
    v->SetCursorPosition(14, 0, 0, -1, 1, 1);
    // "first line\n" is 11 bytes, so caret 14 is offset 3 into row 1, and the surrounding text is
    // that row without its line feed.
    EXPECT_EQ(v->inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    EXPECT_EQ(v->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("second"));
    v->SetSelection(12, 2, 1, RSelectionShape::Stream);
    EXPECT_EQ(v->inputMethodQuery(Qt::ImCurrentSelection).toString(), QStringLiteral("ec"));
    EXPECT_TRUE(v->inputMethodQuery(Qt::ImEnabled).toBool());
    EXPECT_TRUE(v->inputMethodQuery(Qt::ImCursorRectangle).toRect().isValid());
    EXPECT_FALSE(v->inputMethodQuery(Qt::ImHints).isValid());

    // A replacement up to the row end removes nothing; one inside it does.
    v->SetAllowInputMethods(1);
    v->SetSelection(0, 0, 1, RSelectionShape::Stream);
    v->SetCursorPosition(14, 0, 0, -1, 1, 1);
    // The caret at 14 follows "sec". The range from 0 of length 3 is "ond", so only "X" goes in
    // and the caret moves to 15.
    Replace(v.view.get(), QStringLiteral("X"), 0, 3);
    EXPECT_EQ(v.page->Bytes(), QByteArray("first line\nsecXond\n"));
    EXPECT_EQ(v->caretPos, 15);
    // From caret 15, -2 reaches address 13, the 'c', which "Y" replaces.
    Replace(v.view.get(), QStringLiteral("Y"), -2, 1);
    EXPECT_EQ(v.page->Bytes(), QByteArray("first line\nseYXond\n"));
}

TEST_F(EditInput, HexRowsStartingInsideACharacterReadAsPainted)
{
    // A character split by the end of hex row 0: row 1 shows it whole in its
    // first cell, and the input method is handed the same text.
    struct Case
    {
        const char *name;
        int charSet;
        QByteArray bytes;
        QString row1;
        Rint64 caret; // just after the split character
    };
    // After 15 filler bytes the two-byte character sits at 15 and 16, so caret 17 follows it. The
    // UTF-16 case puts its four-byte pair at 14..17, caret 18.
    QByteArray sjis(15, 'x');
    sjis += QByteArray("\x83\x41" "bcd", 5); // katakana A, its trail byte an ASCII 'A'
    QByteArray utf16;
    for (int i = 0; i < 7; ++i)
        utf16 += QByteArray("x\0", 2);
    utf16 += QByteArray("\x3D\xD8\x00\xDE" "b\0c\0", 8); // U+1F600 as a pair, then "bc"
    const Case cases[] = {
        {"Shift-JIS", CHARSET_JAPANESE, sjis, QStringLiteral("\u30A2bcd"), 17},
        {"UTF-16", CHARSET_UNICODE, utf16, QString::fromUcs4(U"\U0001F600bc"), 18},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditView v(c.bytes);
        v->SetCharSetById(c.charSet);
        ASSERT_TRUE(v->needsShaping);
        (void)v.view->grab(); // the painter caches the state carried into row 1
        v->SetCursorPosition(c.caret, 0, 0, 1, 1, 1);
        EXPECT_EQ(v->inputMethodQuery(Qt::ImSurroundingText).toString(), c.row1);
        // Only the split character lies before the caret.
        EXPECT_EQ(v->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
    }
}

TEST_F(EditInput, AClickMovesTheComposition)
{
    EditView v(QByteArray("abcdefgh\n"), true);
    v->SetAllowInputMethods(1);
    v->SetCursorPosition(1, 0, 0, -1, 1, 1);
    Compose(v.view.get(), QStringLiteral("xy"));
    EXPECT_EQ(v.page->Bytes(), QByteArray("axybcdefgh\n"));
    // Address 8 counts with "xy" still in the document. Once the pair is removed from 1, that
    // point is 6, where the pair goes back in and becomes imeStart.
    v->MoveComposition(8, 0);
    EXPECT_EQ(v.page->Bytes(), QByteArray("abcdefxygh\n"));
    EXPECT_EQ(v->imeStart, 6);
    EXPECT_EQ(v->caretPos, 8); // the page keeps the caret after what it inserted
    // A refused removal leaves it where it is.
    v.page->refuseAt = int(v.page->log.size());
    v->MoveComposition(1, 0);
    EXPECT_EQ(v.page->Bytes(), QByteArray("abcdefxygh\n"));
    EXPECT_EQ(v->imeStart, 6);
}

TEST_F(EditInput, RefusalsLoseAndDuplicateNoByte)
{
    const QByteArray original("abcdefgh");
    // Each pass refuses a different request index, 0 through 15, among those the three pre-edits
    // and the cancels send.
    for (int refuse = 0; refuse < 16; ++refuse) {
        EditView v(original, true);
        v->SetAllowInputMethods(1);
        v->SetInsertMode(0);
        v->SetCursorPosition(2, 0, 0, -1, 1, 1);
        v.page->refuseAt = refuse;
        Compose(v.view.get(), QStringLiteral("xy"));
        Compose(v.view.get(), QStringLiteral("xyz"));
        Compose(v.view.get(), QStringLiteral("q"));
        Compose(v.view.get(), QString());
        // Whatever was refused, a last cancel restores the document.
        Compose(v.view.get(), QString());
        EXPECT_EQ(v.page->Bytes(), original) << "refusing request " << refuse;
        EXPECT_EQ(v->imeLength, 0);
    }
}

TEST_F(EditInput, DebugOptionPrintsTheTrace)
{
    EditView v(QByteArray("ab"), true);
    v->SetAllowInputMethods(1);
    // debugTrace is static on REditOrvo, so it is reset before the checks to keep later tests from
    // tracing.
    REditOrvo::debugTrace = 1;
    testing::internal::CaptureStdout();
    Compose(v.view.get(), QStringLiteral("k"), QString());
    const std::string out = testing::internal::GetCapturedStdout();
    REditOrvo::debugTrace = 0;
    // The line holds the quoted pre-edit and commit, two numbers, and 1 or 0 for focus. Focus
    // depends on the window system, so it is read back rather than fixed.
    EXPECT_EQ(out, "ime: 'k' '' 0 0 " + std::to_string(v->hasFocus() ? 1 : 0) + "\n");
}

TEST_F(EditInput, ACompositionUndoesAsOneStep)
{
    EditView v(QByteArray("abcd"), true);
    v->SetAllowInputMethods(1);
    v->SetCursorPosition(2, 0, 0, -1, 1, 1);
    Compose(v.view.get(), QStringLiteral("x"));
    Compose(v.view.get(), QStringLiteral("xy"));
    // The commit "xy" takes the pre-edit's place, and one Undo then removes the whole composition.
    Compose(v.view.get(), QString(), QStringLiteral("xy"));
    ASSERT_EQ(v.page->Bytes(), QByteArray("abxycd"));
    ASSERT_NE(v.page->doc->UndoLog(), nullptr);
    v.page->doc->UndoLog()->Undo();
    EXPECT_EQ(v.page->Bytes(), QByteArray("abcd"));
}
