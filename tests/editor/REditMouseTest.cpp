// Mouse, wheel and context menu: clicks and drags select, the wheel
// scrolls, the gutter and the context menu reach their receivers.
#include "EditTestPage.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QSignalSpy>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace edittest;

namespace {

// Fixture with no members of its own; every test here runs with the setup of CharSetFixture.
class EditMouse : public CharSetFixture
{
};

// The event changes no button (Qt::NoButton) while held still lists LeftButton by default, so the
// view treats it as a drag step; sendEvent delivers it at once, so the view's state can be checked
// on the next line.
void Move(QWidget *w, QPoint at, Qt::MouseButtons held = Qt::LeftButton,
          Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, held,
                  mods);
    QApplication::sendEvent(w, &e);
}

// Every wheel event lands at the fixed point (50, 20) inside the view. With an empty pixel delta
// the view sees only angle steps, as from a mouse wheel; passing pixels makes it look like a
// trackpad event.
void Wheel(QWidget *w, QPoint angle, QPoint pixels = QPoint())
{
    const QPointF at(50, 20);
    QWheelEvent e(at, w->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// The event is marked as coming from the mouse and is sent at once, so the handler has finished
// before the test reads the caret or the spy.
void ContextMenu(QWidget *w, QPoint at)
{
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
}

// The events Qt delivers for quick clicks: the second (and fourth) press of
// a series comes as a double-click event, the third as a plain press.
void QuickClicks(QWidget *w, QPoint at, int clicks)
{
    // Each press is followed by a release at the same point, so clicks = 2 sends press, release,
    // double-click, release.
    for (int i = 0; i < clicks; ++i) {
        if (i % 2)
            QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, at);
        else
            QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, at);
    }
}

} // namespace

// Resetting lastPressTime before each series makes the next press count as the first of a new
// series rather than a fifth click. "alpha_beta" holds an underscore yet is taken as one word, 0
// to 10, with the caret at its end.
TEST_F(EditMouse, DoubleClickEventsSelectWordsLinesAndUnits)
{
    EditView t(QByteArray("alpha_beta gamma\nsecond line\n"), true);
    const QPoint word = TextPoint(t.view.get(), 0, 3);
    QuickClicks(t.view.get(), word, 2);
    EXPECT_EQ(t->selectionStart, 0);
    EXPECT_EQ(t->selectionLength, 10);
    EXPECT_EQ(t->caretPos, 10);
    // Without this reset the three clicks below would continue the series of two above.
    t->lastPressTime = 0;
    QuickClicks(t.view.get(), word, 3);
    EXPECT_EQ(t->selectionStart, 0);
    EXPECT_EQ(t->selectionLength, 17); // the line with its line feed
    t->lastPressTime = 0;
    QuickClicks(t.view.get(), word, 4);
    EXPECT_EQ(t->selectionStart, 0);
    EXPECT_EQ(t->selectionLength, 10); // the word again

    // Counting(64) gives 16 bytes per row, so byte 20 lies in the row 16 to 31.
    EditView h(Counting(64));
    QuickClicks(h.view.get(), HexPoint(h.view.get(), 20), 2);
    EXPECT_EQ(h->selectionStart, 20);
    EXPECT_EQ(h->selectionLength, 1);
    h->lastPressTime = 0;
    QuickClicks(h.view.get(), HexPoint(h.view.get(), 20), 3);
    EXPECT_EQ(h->selectionStart, 16);
    EXPECT_EQ(h->selectionLength, 16); // the row
}

TEST_F(EditMouse, ClicksDoubleClicksAndTripleClicksInText)
{
    EditView v(QByteArray("alpha beta gamma\nsecond line\n"), true);
    const QPoint beta = TextPoint(v.view.get(), 0, 7);
    QTest::mouseClick(v.view.get(), Qt::LeftButton, Qt::NoModifier, beta);
    EXPECT_EQ(v->caretPos, 7);
    EXPECT_EQ(v->selectionLength, 0);
    QTest::mouseClick(v.view.get(), Qt::LeftButton, Qt::NoModifier, beta);
    EXPECT_EQ(v->selectionStart, 6);
    EXPECT_EQ(v->selectionLength, 4);
    EXPECT_EQ(v->caretPos, 10);
    QTest::mouseClick(v.view.get(), Qt::LeftButton, Qt::NoModifier, beta);
    EXPECT_EQ(v->selectionStart, 0);
    EXPECT_EQ(v->selectionLength, 17); // with its line feed
    QTest::mouseClick(v.view.get(), Qt::LeftButton, Qt::NoModifier, beta);
    EXPECT_EQ(v->selectionStart, 6);
    EXPECT_EQ(v->selectionLength, 4);

    // A slow click is a single click again.
    v->lastPressTime -= 10000;
    QTest::mouseClick(v.view.get(), Qt::LeftButton, Qt::NoModifier, TextPoint(v.view.get(), 1, 2));
    EXPECT_EQ(v->caretPos, 19);
    EXPECT_EQ(v->selectionLength, 0);
}

// A hex drag keeps both end bytes: from 8 back to 4 selects 4 to 8, which is 5 bytes, and leaves
// the caret at the point reached. The two moves and the release push navigation history only once.
TEST_F(EditMouse, DragsSelectInHexAndText)
{
    EditView h(Counting(64));
    QSignalSpy history(h.view.get(), &REditOrvo::OnPushNavigationHistory);
    QTest::mousePress(h.view.get(), Qt::LeftButton, Qt::NoModifier, HexPoint(h.view.get(), 8));
    Move(h.view.get(), HexPoint(h.view.get(), 6));
    Move(h.view.get(), HexPoint(h.view.get(), 4));
    QTest::mouseRelease(h.view.get(), Qt::LeftButton, Qt::NoModifier, HexPoint(h.view.get(), 4));
    EXPECT_EQ(h->selectionStart, 4);
    EXPECT_EQ(h->selectionLength, 5);
    EXPECT_EQ(h->caretPos, 4);
    ASSERT_EQ(history.count(), 1);
    EXPECT_EQ(history.at(0).at(0).toInt(), 3);

    // A double click in hex selects the byte.
    h->lastPressTime = 0;
    QTest::mouseClick(h.view.get(), Qt::LeftButton, Qt::NoModifier, HexPoint(h.view.get(), 20));
    QTest::mouseClick(h.view.get(), Qt::LeftButton, Qt::NoModifier, HexPoint(h.view.get(), 20));
    EXPECT_EQ(h->selectionStart, 20);
    EXPECT_EQ(h->selectionLength, 1);

    EditView t(QByteArray("one two three\nfour\n"), true);
    QTest::mousePress(t.view.get(), Qt::LeftButton, Qt::NoModifier, TextPoint(t.view.get(), 0, 2));
    Move(t.view.get(), TextPoint(t.view.get(), 1, 3));
    EXPECT_EQ(t->selectionStart, 2);
    EXPECT_EQ(t->selectionLength, 15);
    // Below the last line: to the document end.
    Move(t.view.get(), QPoint(TextPoint(t.view.get(), 1, 3).x(), t->height() - 2));
    EXPECT_EQ(t->selectionLength, 19 - 2);
    EXPECT_EQ(t->caretPos, 19);
    QTest::mouseRelease(t.view.get(), Qt::LeftButton);
}

// The selection starts as 20 to 30. A shift-click before it moves the start and keeps 30; a
// shift-click inside it keeps the start 20 and ends at 27, which gives a length of 7.
TEST_F(EditMouse, ShiftClickKeepsTheFarEndOfTheSelection)
{
    EditView h(Counting(64));
    h->SetSelection(20, 10, 1, RSelectionShape::Stream);
    QTest::mouseClick(h.view.get(), Qt::LeftButton, Qt::ShiftModifier, HexPoint(h.view.get(), 12));
    EXPECT_EQ(h->selectionStart, 12);
    EXPECT_EQ(h->selectionLength, 18); // the end, 30, stays
    EXPECT_EQ(h->caretPos, 12);

    h->SetSelection(20, 10, 1, RSelectionShape::Stream);
    QTest::mouseClick(h.view.get(), Qt::LeftButton, Qt::ShiftModifier, HexPoint(h.view.get(), 27));
    EXPECT_EQ(h->selectionStart, 20); // the start stays
    EXPECT_EQ(h->selectionLength, 7);

    // Without a selection the caret is the anchor.
    h->SetSelection(0, 0, 1, RSelectionShape::Stream);
    // Places the caret at 3 with no selection, so the shift-click to 9 selects 3 to 9.
    h->SetCursorPosition(3, 0, 0, 0, 1, 1);
    QTest::mouseClick(h.view.get(), Qt::LeftButton, Qt::ShiftModifier, HexPoint(h.view.get(), 9));
    EXPECT_EQ(h->selectionStart, 3);
    EXPECT_EQ(h->selectionLength, 6);
}

TEST_F(EditMouse, WheelScrollsByRowsAndPixels)
{
    // 3200 bytes give 200 rows, far more than a 160-pixel-high view shows, so every scroll below
    // has room.
    EditView h(QByteArray(16 * 200, 'x'), false, 300, 160);
    h->wheelLines = 3;
    h->SetTopRow(10, 0);
    // The positive angle of 120 is one notch toward the start: wheelLines 3 takes the target from
    // row 10 to row 7. The qWaitFor below allows the animation up to 2000 ms to reach it.
    Wheel(h.view.get(), QPoint(0, 120)); // a mouse notch: animated
    EXPECT_TRUE(h->smoothScrollActive);
    EXPECT_EQ(h->smoothScrollLine, 7);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !h->smoothScrollActive; }, 2000));
    EXPECT_EQ(h->topLine, 7);

    // The first small event moves nothing and the second moves one row, so partial amounts carry
    // over between events.
    Wheel(h.view.get(), QPoint(0, 20), QPoint(0, 4)); // a trackpad: at once
    EXPECT_EQ(h->topLine, 7);
    Wheel(h.view.get(), QPoint(0, 20), QPoint(0, 4));
    EXPECT_EQ(h->topLine, 6);
    Wheel(h.view.get(), QPoint(0, -40), QPoint(0, -8)); // the other way drops the rest
    EXPECT_EQ(h->topLine, 7);

    // The horizontal range must exceed 15, so the expected offset cannot be the result of
    // clamping.
    ASSERT_GT(h->horizontalMaximum, 20);
    Wheel(h.view.get(), QPoint(-120, 0));
    EXPECT_EQ(h->horizontalOffset, 15);
}

TEST_F(EditMouse, GutterClicksOfScriptsTellTheLine)
{
    EditView t(QByteArray("a\nb\nc\n"), true);
    QSignalSpy clicked(t.view.get(), &REditOrvo::OnAddressClicked);
    const QPoint gutter(3, t->RowToY(1) + 2);
    QTest::mouseClick(t.view.get(), Qt::LeftButton, Qt::NoModifier, gutter);
    EXPECT_EQ(clicked.count(), 0);
    t->SetSourceFile(1);
    t->lastPressTime = 0;
    QTest::mouseClick(t.view.get(), Qt::LeftButton, Qt::NoModifier, gutter);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).value<Rint64>(), 1);
}

TEST_F(EditMouse, MiddleClickScrollerAndPaste)
{
    // Counting(8) fills less than one row, and the middle press starts no pan mode there.
    // pasteOnMiddleClick is set only after the press, yet OnMiddleClick still fires, so it is read
    // at release or later.
    EditView small(Counting(8));
    QTest::mousePress(small.view.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(200, 10));
    EXPECT_EQ(small->panMode, 0);
    QSignalSpy paste(small.view.get(), &REditOrvo::OnMiddleClick);
    small->pasteOnMiddleClick = 1;
    QTest::mouseRelease(small.view.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(200, 10));
    EXPECT_EQ(paste.count(), 1);

    // 1600 bytes need scrolling: the middle press sets panMode 3, the release keeps it, and only
    // the next left press clears it.
    EditView big(QByteArray(16 * 100, 'x'));
    QTest::mousePress(big.view.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(200, 40));
    EXPECT_EQ(big->panMode, 3);
    QTest::mouseRelease(big.view.get(), Qt::MiddleButton, Qt::NoModifier, QPoint(200, 40));
    EXPECT_EQ(big->panMode, 3); // stays until the next press
    QTest::mousePress(big.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 40));
    EXPECT_EQ(big->panMode, 0);
    QTest::mouseRelease(big.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 40));
}

// Selection 4 to 8 with the caret at 8. A menu on byte 8, the byte just after the selection, keeps
// both; a menu on byte 12 clears the selection and moves the caret there.
TEST_F(EditMouse, ContextMenuKeepsOrMovesTheCaret)
{
    EditView h(Counting(40));
    QSignalSpy menu(h.view.get(), &REditOrvo::OnContextMenu);
    h->SetSelection(4, 4, 1, RSelectionShape::Stream);
    h->SetCursorPosition(8, 0, 0, 0, 1, 1);
    ContextMenu(h.view.get(), HexPoint(h.view.get(), 8)); // the byte after it counts
    EXPECT_EQ(h->selectionLength, 4);
    EXPECT_EQ(h->caretPos, 8);
    ContextMenu(h.view.get(), HexPoint(h.view.get(), 12));
    EXPECT_EQ(h->selectionLength, 0);
    EXPECT_EQ(h->caretPos, 12);
    // Below the data: no move. In the address column: area 1.
    ContextMenu(h.view.get(), QPoint(200, h->height() - 3));
    EXPECT_EQ(h->caretPos, 12);
    ContextMenu(h.view.get(), QPoint(5, HexPoint(h.view.get(), 16).y()));
    EXPECT_EQ(h->caretPos, 16);
    ASSERT_EQ(menu.count(), 4);
    EXPECT_EQ(menu.at(0).at(1).toInt(), 0);
    EXPECT_EQ(menu.at(3).at(1).toInt(), 1);
    EXPECT_EQ(menu.at(3).at(0).toPoint(),
              h->mapToGlobal(QPoint(5, HexPoint(h.view.get(), 16).y())));
}

TEST_F(EditMouse, ContextMenuBelowTheLastTextLineKeepsCaretAndSelection)
{
    // SCOPED_TRACE tags each failure with the wrap mode it came from.
    for (const bool wrap : {false, true}) {
        SCOPED_TRACE(wrap ? "wrapped" : "unwrapped");
        EditView t(QByteArray("first\nsecond abc\nlast"), true, 640, 200, wrap);
        QSignalSpy menu(t.view.get(), &REditOrvo::OnContextMenu);
        t->SetSelection(13, 3, 1, RSelectionShape::Stream); // "abc"
        t->SetCursorPosition(16, 0, 0, 0, 1, 1);
        ContextMenu(t.view.get(), QPoint(200, t->height() - 3));
        EXPECT_EQ(t->caretPos, 16);
        EXPECT_EQ(t->selectionStart, 13);
        EXPECT_EQ(t->selectionLength, 3);
        ASSERT_EQ(menu.count(), 1);
        EXPECT_EQ(menu.at(0).at(1).toInt(), 0);
        // On the last line itself the click still places the caret there.
        ContextMenu(t.view.get(), TextPoint(t.view.get(), 2, 2));
        EXPECT_EQ(t->caretPos, 19);
        EXPECT_EQ(t->selectionLength, 0);
    }
}

// Offset 37 is row 2, column 5, so the hex column selection spans byte columns 2 to 5 inclusive:
// start 2, width 4. In text the width is in pixels, three character cells for columns 2 to 5.
TEST_F(EditMouse, ControlDragsMakeColumnSelections)
{
    EditView h(Counting(64));
    QTest::mousePress(h.view.get(), Qt::LeftButton, Qt::ControlModifier, HexPoint(h.view.get(), 2));
    Move(h.view.get(), HexPoint(h.view.get(), 37), Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseRelease(h.view.get(), Qt::LeftButton, Qt::ControlModifier,
                        HexPoint(h.view.get(), 37));
    EXPECT_TRUE(h->IsColumnSelection());
    EXPECT_EQ(h->columnSelectionStart, 2); // byte columns 2 to 5
    EXPECT_EQ(h->columnSelectionWidth, 4);

    EditView t(QByteArray("abcdefgh\nabcdefgh\nabcdefgh\n"), true);
    QTest::mousePress(t.view.get(), Qt::LeftButton, Qt::ControlModifier,
                      TextPoint(t.view.get(), 0, 2));
    Move(t.view.get(), TextPoint(t.view.get(), 2, 5), Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseRelease(t.view.get(), Qt::LeftButton, Qt::ControlModifier,
                        TextPoint(t.view.get(), 2, 5));
    EXPECT_TRUE(t->IsColumnSelection());
    EXPECT_DOUBLE_EQ(t->columnSelectionWidth, 3 * t->charWidth);
}

// A quick click followed by a press is a double press, and dragging from it grows whole words.
// Going right, the drag adds "gamma" (11 to 16); going back into "alpha", the selection keeps all
// of "beta" and puts the caret at 0.
TEST_F(EditMouse, DragsAfterDoubleAndTripleClicksGrowByWordsAndLines)
{
    EditView v(QByteArray("alpha beta gamma\nsecond line\nthird\n"), true);
    const QPoint beta = TextPoint(v.view.get(), 0, 7);
    QTest::mouseClick(v.view.get(), Qt::LeftButton, Qt::NoModifier, beta);
    QTest::mousePress(v.view.get(), Qt::LeftButton, Qt::NoModifier, beta);
    Move(v.view.get(), TextPoint(v.view.get(), 0, 13));
    EXPECT_EQ(v->selectionStart, 6);
    EXPECT_EQ(v->selectionLength, 10); // "beta gamma"
    Move(v.view.get(), TextPoint(v.view.get(), 0, 2));
    EXPECT_EQ(v->selectionStart, 0);
    EXPECT_EQ(v->selectionLength, 10); // "alpha beta"
    EXPECT_EQ(v->caretPos, 0);
    QTest::mouseRelease(v.view.get(), Qt::LeftButton, Qt::NoModifier,
                        TextPoint(v.view.get(), 0, 2));

    v->lastPressTime = 0;
    QTest::mouseClick(v.view.get(), Qt::LeftButton, Qt::NoModifier, beta);
    QTest::mouseClick(v.view.get(), Qt::LeftButton, Qt::NoModifier, beta);
    QTest::mousePress(v.view.get(), Qt::LeftButton, Qt::NoModifier, beta);
    Move(v.view.get(), TextPoint(v.view.get(), 1, 3));
    EXPECT_EQ(v->selectionStart, 0);
    EXPECT_EQ(v->selectionLength, 29); // both lines with their line feeds
    EXPECT_EQ(v->caretPos, 29);
    QTest::mouseRelease(v.view.get(), Qt::LeftButton, Qt::NoModifier,
                        TextPoint(v.view.get(), 1, 3));
}
