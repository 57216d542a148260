// The caret and selection model, the view settings of painting and the
// caret, and the hex/text switch.
#include "EditTestPage.h"

#include "base/containers/RRangeList.h"

#include <QSignalSpy>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace edittest;

// Holds caret and selection tests; EditSettings below groups the view-setting tests. Neither adds
// anything to CharSetFixture.
class EditCaret : public CharSetFixture
{
};
class EditSettings : public CharSetFixture
{
};

TEST_F(EditCaret, MovesAreClampedToTheDocumentAndItsCharacters)
{
    EditView v(Counting(100));
    // The arguments are the position, the digit within the byte, and the area (0 hex, 1
    // characters, -1 in text mode), then the scroll mode. A position below 0 clamps to 0 and one
    // past the 100-byte size clamps to 100, resetting the digit each time.
    v->SetCursorPosition(-5, 1, 0, 0, 1, 1);
    EXPECT_EQ(v->caretPos, 0);
    EXPECT_EQ(v->caretDigit, 0);
    v->SetCursorPosition(110, 1, 0, 0, 1, 1);
    EXPECT_EQ(v->caretPos, 100);
    EXPECT_EQ(v->caretDigit, 0);
    v->SetCursorPosition(40, 1, 0, 0, 1, 1);
    EXPECT_EQ(v->caretDigit, 1);
    // A digit the area does not have becomes 0; the character area has one.
    v->SetCursorPosition(40, 1, 0, 1, 1, 1);
    EXPECT_EQ(v->caretInTextArea, 1);
    EXPECT_EQ(v->caretDigit, 0);

    // Two-byte characters: odd addresses move on in the character area only.
    v->SetCharSetById(CHARSET_UNICODE);
    // Two-byte characters: an odd address in the character area moves up to the next even address,
    // here 7 to 8.
    v->SetCursorPosition(7, 0, 0, 1, 1, 1);
    EXPECT_EQ(v->caretPos, 8);
    v->SetCursorPosition(7, 0, 0, 0, 1, 1);
    EXPECT_EQ(v->caretPos, 7);
}

TEST_F(EditCaret, ByteOrderMarkHoldsNoCaretInTextMode)
{
    EditView v(QByteArray("\xEF\xBB\xBFline one\nline two\n"), true);
    // The caret cannot sit inside the 3-byte mark, so position 1 is pushed to 3.
    v->SetBomLength(3);
    v->SetCursorPosition(1, 0, 0, -1, 1, 1);
    EXPECT_EQ(v->caretPos, 3);
}

TEST_F(EditCaret, SignalsTellLineChangesAndSameMovesStaySilent)
{
    EditView v(Counting(256), false, 640, 64);
    QSignalSpy lines(v.view.get(), &REditOrvo::OnLineChanged);
    QSignalSpy moves(v.view.get(), &REditOrvo::OnCursorMove);
    v->SetCursorPosition(3, 0, 0, 0, 1, 1);
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(lines.at(0).at(0).toLongLong(), 0);
    EXPECT_EQ(lines.at(0).at(2).toLongLong(), 0); // same line, still told
    EXPECT_EQ(moves.count(), 1);

    // Nothing changes: no signal, but the caret is scrolled back into view.
    v->SetTopRow(10, 0);
    v->SetCursorPosition(3, 0, 0, 0, 3, 1);
    EXPECT_EQ(lines.count(), 1);
    EXPECT_EQ(v->topLine, 0);

    // Scroll mode 5: only the line change.
    v->SetCursorPosition(200, 0, 0, 0, 5, 1);
    EXPECT_EQ(lines.count(), 2);
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(lines.at(1).at(2).toLongLong(), 200 / 16);
}

TEST_F(EditCaret, EnsureCaretVisibleScrollsMinimallyOrCentres)
{
    EditView v(Counting(16 * 100), false, 640, 160);
    const Rint64 rows = v->visibleRows;
    ASSERT_GT(rows, 4);
    // Mode 3 brings row 50 to the bottom of the view: with 10 visible rows, topLine becomes 41.
    v->SetCursorPosition(16 * 50, 0, 0, 0, 3, 1); // below: last visible row
    EXPECT_EQ(v->topLine, 50 - rows + 1);
    v->SetCursorPosition(16 * 10, 0, 0, 0, 4, 1); // above, centred
    // Mode 4 centres the row instead: 10 - 10 / 2 = 5 with 10 rows.
    EXPECT_EQ(v->topLine, 10 - rows / 2);
    v->SetCursorPosition(16 * 11, 0, 0, 0, 3, 1); // inside: stays
    EXPECT_EQ(v->topLine, 10 - rows / 2);
}

TEST_F(EditCaret, SelectionRepaintsOnlyWhatChanged)
{
    EditView v(Counting(100));
    QSignalSpy ranges(v.view.get(), &REditOrvo::OnInvalidateRange);
    QSignalSpy selects(v.view.get(), &REditOrvo::OnSelect);
    v->SetSelection(0, 10, 1, RSelectionShape::Stream);
    ranges.clear();
    // Growing 0..10 to 0..11 repaints only the added byte 10..11, plus an empty range at 0. The
    // second OnSelect signal carries the 0 given as the third argument.
    v->SetSelection(0, 11, 0, RSelectionShape::Stream);
    ASSERT_EQ(ranges.count(), 2);
    EXPECT_EQ(ranges.at(0).at(0).toLongLong(), 0);
    EXPECT_EQ(ranges.at(0).at(1).toLongLong(), 0);
    EXPECT_EQ(ranges.at(1).at(0).toLongLong(), 10);
    EXPECT_EQ(ranges.at(1).at(1).toLongLong(), 11);
    EXPECT_EQ(selects.count(), 2);
    EXPECT_EQ(selects.at(1).at(0).toInt(), 0);

    // Apart: both ranges whole.
    ranges.clear();
    // The old range 0..11 and the new 50..55 do not overlap, so each is repainted whole.
    v->SetSelection(50, 5, 1, RSelectionShape::Stream);
    ASSERT_EQ(ranges.count(), 2);
    EXPECT_EQ(ranges.at(0).at(1).toLongLong(), 11);
    EXPECT_EQ(ranges.at(1).at(0).toLongLong(), 50);
    EXPECT_EQ(ranges.at(1).at(1).toLongLong(), 55);

    // The same selection again: no signal. Past the end: cut.
    ranges.clear();
    v->SetSelection(50, 5, 1, RSelectionShape::Stream);
    EXPECT_EQ(ranges.count(), 0);
    // 90 + 50 runs past the 100-byte document, so the length is cut to 10. Negative start and
    // length give an empty selection at 0.
    v->SetSelection(90, 50, 1, RSelectionShape::Stream);
    EXPECT_EQ(v->selectionLength, 10);
    v->SetSelection(-3, -2, 1, RSelectionShape::Stream);
    EXPECT_EQ(v->selectionStart, 0);
    EXPECT_EQ(v->selectionLength, 0);
}

TEST_F(EditCaret, SelectionSizeDecidesTheAutoHighlight)
{
    EditView v(Counting(4096));
    v->autoHighlightRanges->AddAt(2000, 3, RColor(-1, 0xFF));
    v->autoHighlightPending = 0;
    // The boundary lies between 1023 and 1024 bytes: the smaller selection only marks the
    // highlight as pending, and the larger one clears the existing ranges.
    v->SetSelection(0, 1023, 1, RSelectionShape::Stream);
    EXPECT_EQ(v->autoHighlightPending, 1);
    v->SetSelection(0, 1024, 1, RSelectionShape::Stream);
    EXPECT_EQ(v->autoHighlightRanges->GetCount(), 0);
}

TEST_F(EditCaret, ColumnSelectionsInHexTakeByteColumns)
{
    EditView v(Counting(256));
    // Start 18 and length 30 end at 48, so the columns are 18 % 16 = 2 through 16, which is 14
    // wide.
    v->SetSelection(18, 30, 1, RSelectionShape::Column);
    EXPECT_TRUE(v->IsColumnSelection());
    EXPECT_EQ(v->columnSelectionStart, 2); // 48 % 16 is 0: the row end, 16
    EXPECT_EQ(v->columnSelectionWidth, 14);
    // Sticky column mode turns a mode-0 request into a column selection.
    v->SetSelection(0, 0, 1, RSelectionShape::Stream);
    EXPECT_FALSE(v->IsColumnSelection());
    v->SetColumnSticky(1);
    v->SetSelection(1, 20, 1, RSelectionShape::StickyColumn);
    EXPECT_TRUE(v->IsColumnSelection());
}

TEST_F(EditCaret, EditsOfTheDocumentMoveCaretAndSelection)
{
    EditView v(Counting(100));
    struct Case
    {
        int kind;
        Rint64 pos, count, selStart, selLength, caret;
        Rint64 wantStart, wantLength, wantCaret;
    };
    // Deleting 4 bytes at 10 removes 10..13. Case one: a selection 12..20 shrinks to 10..16
    // (length 6), and the caret moves from 20 to 16. Case three: the end 12 falls inside the
    // deletion, so the selection becomes 5..10 and the caret moves to 10. Inserting 3 bytes at 20
    // grows a selection ending there (10..20 becomes 10..23), but an empty selection at 20 stays
    // put while the caret moves on to 23.
    const Case cases[] = {
        {1, 10, 4, 12, 8, 20, 10, 6, 16},   // starts inside the deletion
        {1, 10, 4, 5, 20, 50, 5, 16, 46},   // reaches past it
        {1, 10, 4, 5, 7, 12, 5, 5, 10},     // ends inside it; caret inside
        {1, 10, 4, 11, 2, 3, 10, 0, 3},     // wholly inside
        {1, 10, 4, 30, 5, 9, 26, 5, 9},     // after it
        {2, 20, 3, 10, 10, 20, 10, 13, 23}, // inserted at the selection end
        {2, 20, 3, 25, 5, 19, 28, 5, 19},   // selection after the position
        {2, 20, 3, 20, 0, 20, 20, 0, 23},   // no selection is not grown
    };
    for (const Case &c : cases) {
        v->SetSelection(c.selStart, c.selLength, 1, RSelectionShape::Stream);
        v->SetCursorPosition(c.caret, 0, 0, 0, 0, 1);
        if (c.kind == 1)
            v.page->RemoveBytes(c.pos, c.count);
        else
            v.page->InsertBytes(c.pos, QByteArray(int(c.count), 'x'));
        EXPECT_EQ(v->selectionStart, c.wantStart) << c.kind << " " << c.selStart;
        EXPECT_EQ(v->selectionLength, c.wantLength) << c.kind << " " << c.selStart;
        EXPECT_EQ(v->caretPos, c.wantCaret) << c.kind << " " << c.selStart;
    }
}

TEST_F(EditCaret, SwitchAreaAndSelectCaretByte)
{
    EditView v(Counting(64));
    v->SetCursorPosition(9, 1, 0, 0, 1, 1);
    // Switching areas keeps the caret's byte.
    v->SwitchCaretArea();
    EXPECT_EQ(v->caretInTextArea, 1);
    EXPECT_EQ(v->caretPos, 9);
    v->SelectCaretByte();
    EXPECT_EQ(v->selectionStart, 9);
    EXPECT_EQ(v->selectionLength, 1);
    // At 16 bytes per row, address 37 lies on the row that starts at 32.
    EXPECT_EQ(v->GetLineStartOfAddress(37), 32);
}

TEST_F(EditSettings, SameCaretShapeRepaintsNothing)
{
    EditView v(Counting(64));
    // Without focus the caret does not blink, so any paint counted below comes from SetCaretShape.
    // The wait lets pending paints finish first.
    v->clearFocus(); // no blinking meanwhile
    QTest::qWait(20);
    v->caretBlinkPhase = 0.7;
    int paints = 0;
    // Counts paint events without consuming them; returning false passes each event on.
    struct Counter : QObject
    {
        int *n;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++*n;
            return false;
        }
    } counter;
    counter.n = &paints;
    v->installEventFilter(&counter);
    // Setting the current shape again must neither paint nor restart the blink phase, while a new
    // shape resets the phase to 0.
    v->SetCaretShape(v->caretShape);
    QTest::qWait(30);
    EXPECT_EQ(paints, 0);
    EXPECT_DOUBLE_EQ(v->caretBlinkPhase, 0.7);
    v->SetCaretShape(3);
    EXPECT_DOUBLE_EQ(v->caretBlinkPhase, 0);
    v->removeEventFilter(&counter);
}

TEST_F(EditSettings, TabSizeTouchesTheLayoutInTextModeOnly)
{
    EditView v(Counting(64));
    v->SetTabSize(8);
    // The tab width in pixels is the tab size in characters times the character width.
    EXPECT_EQ(v->tabWidthPixels, int(8 * v->charWidth));
    // Below 1 is refused: a tab stop of 0 would divide by zero.
    v->SetTabSize(0);
    EXPECT_EQ(v->tabSize, 8);
    v->SetTabSize(-3);
    EXPECT_EQ(v->tabSize, 8);

    EditView t(QByteArray("\tx\n"), true);
    t->SetCursorPosition(1, 0, 0, -1, 0, 1);
    const double before = t->caretX;
    // The caret follows the tab, so a wider tab must move its x to the right.
    t->SetTabSize(t->tabSize * 2);
    EXPECT_GT(t->caretX, before);
}

TEST_F(EditSettings, DebugLineMovesTheCaretInTextModeOnly)
{
    EditView t(QByteArray("one\ntwo\nthree\n"), true);
    t->SetSelection(1, 2, 1, RSelectionShape::Stream);
    t->SetDebugLine(2);
    EXPECT_EQ(t->caretPos, 8);
    EXPECT_EQ(t->selectionLength, 0);

    EditView h(Counting(64));
    h->SetDebugLine(2);
    // In hex mode the line is stored but the caret stays at 0.
    EXPECT_EQ(h->caretPos, 0);
    EXPECT_EQ(h->debugLine, 2);
}

TEST_F(EditSettings, HintsOffHideAShownToolTip)
{
    EditView v(Counting(64));
    QToolTip::showText(v->mapToGlobal(QPoint(100, 10)), QStringLiteral("hint"), v.view.get());
    ASSERT_TRUE(QToolTip::isVisible());
    v->SetShowVariableHints(0);
    // Waits up to two seconds for the tooltip to disappear.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

TEST_F(EditSettings, TextModeSwitchLaysOutAgainAndDropsBraces)
{
    EditView v(QByteArray("(a)\n"), true);
    v->matchBraceRanges = new RRangeList(RRangeList::NoText);
    v->matchBraceRanges->AddAt(0, 1, RColor(-1, 0xFF));
    v->matchBracesDirty = 0;
    // Switching to the mode already set changes nothing, so the list stays.
    v->SetTextMode(1); // the same mode: nothing
    EXPECT_NE(v->matchBraceRanges, nullptr);
    v->SetTextMode(0);
    EXPECT_EQ(v->matchBraceRanges, nullptr);
    EXPECT_EQ(v->matchBracesDirty, 1);
    EXPECT_EQ(v->textMode, 0);
}

TEST_F(EditCaret, CaretXWalkedOnMatchesAFreshMeasure)
{
    EditView v(QByteArray("ab\tc  d\t\te\xC3\xA9x yz\nsecond\tline\n"), true);
    v->SetCharSetById(CHARSET_UTF8);
    // Measures the caret's x from scratch, for comparison with the value the view keeps up to date
    // as the caret moves.
    auto fresh = [&] {
        double x = 0;
        EXPECT_TRUE(v->GetTextPositionX(v->caretPos, v->caretLine, v->caretWrapRow, &x));
        return x;
    };
    // The positions jump back and forth across tabs, runs of spaces, the two-byte é and the second
    // line, so any drift in the kept x would show up.
    const Rint64 moves[] = {3, 5, 9, 1, 12, 0, 15, 8, 14, 2, 20, 11, 17, 4};
    for (Rint64 to : moves) {
        v->SetCursorPosition(to, 0, 0, -1, 1, 1);
        EXPECT_DOUBLE_EQ(v->caretX, fresh()) << "at " << to;
    }
    // An edit before the caret moves it on the same row.
    v->SetCursorPosition(10, 0, 0, -1, 1, 1);
    // The tab inserted at 1 shifts the caret from 10 to 11 and widens the row before it.
    v.page->InsertBytes(1, QByteArray("\t"));
    EXPECT_EQ(v->caretPos, 11);
    EXPECT_DOUBLE_EQ(v->caretX, fresh());
}
