// Hover hints: the gutter's tool tips with the debugger state, the hover
// bar of a collapsed gutter, hints over the data and the variable and
// struct marks under the pointer.
#include "EditorTestSupport.h"

#include "lang/interp/RBreakpoints.h"

#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

using namespace edittest;

namespace {

class EditHoverTest : public CharSetFixture
{
protected:
    void TearDown() override
    {
        QToolTip::hideText();
        CharSetFixture::TearDown();
    }
};

bool SendToolTip(QWidget *w, const QPoint &at)
{
    QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
    return QApplication::sendEvent(w, &e);
}

// Ten short lines, each wrapped into rows of their own where long.
QByteArray Source()
{
    QByteArray text;
    for (int i = 0; i < 12; ++i)
        text += i == 3 ? "aaaa bbbb cccc dddd eeee\n" : "x = 1;\n";
    return text;
}

} // namespace

TEST_F(EditHoverTest, GutterToolTipsSayTheDebuggerState)
{
    TextView t(Source(), false);
    REditOrvo &v = *t.view;
    RBreakpointList breakpoints;
    breakpoints.AddLine(2);
    v.isSourceFile = 1;
    v.breakpoints = &breakpoints;
    const QPoint gutter(2, v.RowToY(2) + 3);
    struct Case
    {
        Rint64 debugLine;
        int disabled, enabled;
        const char *text;
    };
    const Case cases[] = {
        {2, 0, 1, "Debugger stopped at line - Breakpoint Set"},
        {-1, 0, 1, "Breakpoint Set"},
        {-1, 1, 1, "Breakpoint Disabled (Source has been modified)"},
        {2, 0, 0, "Debugger stopped at line - Breakpoint Disabled (Debugging currently turned off)"},
    };
    for (const Case &c : cases) {
        v.debugLine = c.debugLine;
        v.breakpointsDisabled = c.disabled;
        v.debugEnabled = c.enabled;
        EXPECT_EQ(v.GetGutterToolTip(gutter), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(v.GetGutterToolTip(QPoint(2, v.RowToY(5) + 3)), QString());

    // Through a tool-tip event, shown at once.
    v.debugLine = 2;
    v.debugEnabled = 1;
    v.breakpointsDisabled = 0;
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    EXPECT_TRUE(SendToolTip(&v, gutter));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Debugger stopped at line - Breakpoint Set"));
    v.breakpoints = nullptr;
}

TEST_F(EditHoverTest, CollapsedGutterShowsTheLineAndABarOverItsRows)
{
    TextView t(Source(), true, 80);
    REditOrvo &v = *t.view;
    ASSERT_EQ(v.LineRowCount(3), 3);
    v.SetAddressFormat(4);
    v.SetAddressesHidden(1);
    v.addressHoverMarkerColor = 0x0000FF;
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    // Line 3 takes rows 3, 4 and 5; hover its middle row.
    const QPoint middle(1, v.RowToY(4) + 5);
    QTest::mouseMove(&v, middle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.hoverLine == 3; }, 2000));
    EXPECT_EQ(v.hoverWrapRow, 1);
    EXPECT_TRUE(SendToolTip(&v, middle));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Line 4"));

    const QImage img = v.grab().toImage();
    for (int row : {3, 4, 5})
        EXPECT_EQ(img.pixelColor(1, v.RowToY(row) + 8), QColor(255, 0, 0)) << row;
    EXPECT_NE(img.pixelColor(1, v.RowToY(6) + 8), QColor(255, 0, 0));
    EXPECT_NE(img.pixelColor(2, v.RowToY(4) + 8), QColor(255, 0, 0));

    // Moving on to the next line updates the open tool tip.
    QTest::mouseMove(&v, QPoint(1, v.RowToY(6) + 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.hoverLine == 4; }, 2000));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Line 5"));

    // Over the data the bar goes; showing addresses again drops it too.
    QTest::mouseMove(&v, QPoint(200, v.RowToY(6) + 5));
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.hoverLine == -1; }, 2000));
    QTest::mouseMove(&v, middle);
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.hoverLine == 3; }, 2000));
    v.SetAddressesHidden(0);
    EXPECT_EQ(v.hoverLine, -1);
}

TEST_F(EditHoverTest, HintsOverTheData)
{
    ShownHex t(QByteArray(256, 'a'));
    REditOrvo &v = *t.view;
    int templateAsks = 0, debugAsks = 0;
    t.page->templateHint = [&](Rint64 pos, int, QString &hint) {
        ++templateAsks;
        hint = QStringLiteral("byte %1").arg(pos);
    };
    t.page->debugHint = [&](Rint64, int, Rint64, Rint64, QString &) { ++debugAsks; };
    const QPoint cell(int(v.addressAreaWidth + v.leftCellX[2] + 3), v.RowToY(1) + 4);
    v.showVariableHints = 0;
    v.debugHints = 0;
    EXPECT_TRUE(SendToolTip(&v, cell)); // consumed, nothing shown
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_EQ(templateAsks + debugAsks, 0);
    v.showVariableHints = 1;
    v.debugHints = 1;
    EXPECT_TRUE(SendToolTip(&v, cell));
    EXPECT_EQ(debugAsks, 1);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("byte 18")); // the debug hint was empty
}

TEST_F(EditHoverTest, VariableAndStructMarks)
{
    ShownHex shown(QByteArray(100, 'a'));
    REditOrvo &v = *shown.view;
    Rint64 varEnd = 104;
    shown.page->highlightVariable = [&](Rint64, int, Rint64 &start, Rint64 &end, int, Rint64 &ss,
                                        Rint64 &se, RListUInt64 *) {
        start = 96;
        end = varEnd;
        ss = 0;
        se = 40;
    };
    QSignalSpy structs(&v, &REditOrvo::OnHighlightStructChanged);
    QSignalSpy repaints(&v, &REditOrvo::OnInvalidateRange);
    QCursor::setPos(v.mapToGlobal(QPoint(int(v.addressAreaWidth + v.leftCellX[3] + 2),
                                         v.RowToY(1) + 4)));
    v.UpdateHoverHighlight(1, 0);
    // The variable ends past the document: dropped; the struct stays.
    EXPECT_EQ(v.highlightVariableStart, -1);
    EXPECT_EQ(v.highlightStructStart, 0);
    EXPECT_EQ(v.highlightStructEnd, 40);
    EXPECT_EQ(structs.count(), 1);
    EXPECT_EQ(repaints.count(), 1);
    varEnd = 100;
    v.UpdateHoverHighlight(1, 0);
    EXPECT_EQ(v.highlightVariableStart, 96);
    EXPECT_EQ(v.highlightVariableEnd, 100);
    EXPECT_EQ(structs.count(), 1); // unchanged struct: no signal
    v.UpdateHoverHighlight(1, 1);
    EXPECT_EQ(v.highlightVariableStart, -1);
    EXPECT_EQ(v.highlightStructStart, -1);

    // Text mode never asks.
    TextView t("abc\ndef\n", false);
    t.view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(t.view.get()));
    QCursor::setPos(t.view->mapToGlobal(QPoint(t.view->addressAreaWidth + 10, 4)));
    t.view->highlightVariableStart = 5;
    const int asksBefore = t.page->highlightAsks; // the set-up's hex layout may ask
    t.view->UpdateHoverHighlight(1, 0);
    EXPECT_EQ(t.page->highlightAsks, asksBefore);
    EXPECT_EQ(t.view->highlightVariableStart, -1);
}

TEST_F(EditHoverTest, ResizedDocumentRefreshesTheMarkUnderTheRestingPointer)
{
    ShownHex shown(QByteArray(100, 'a'));
    REditOrvo &v = *shown.view;
    shown.page->highlightVariable = [&](Rint64, int, Rint64 &start, Rint64 &end, int, Rint64 &,
                                        Rint64 &, RListUInt64 *) {
        start = 0;
        end = 60;
    };
    QCursor::setPos(v.mapToGlobal(QPoint(int(v.addressAreaWidth + v.leftCellX[3] + 2),
                                         v.RowToY(0) + 4)));
    v.UpdateHoverHighlight(1, 0);
    ASSERT_EQ(v.highlightVariableEnd, 60);

    // Bytes deleted under the pointer: the variable no longer fits and its
    // tint goes at once, without waiting for the pointer to move.
    QSignalSpy repaints(&v, &REditOrvo::OnInvalidateRange);
    shown.page->SetBytes(QByteArray(50, 'a'));
    EXPECT_EQ(v.highlightVariableStart, -1);
    EXPECT_EQ(v.highlightVariableEnd, -1);
    ASSERT_GE(repaints.count(), 1);
    EXPECT_EQ(repaints.last().at(0).toLongLong(), 0);
    EXPECT_EQ(repaints.last().at(1).toLongLong(), 60);

    // Bytes added: the page's answer fits again and is marked.
    shown.page->SetBytes(QByteArray(80, 'a'));
    EXPECT_EQ(v.highlightVariableStart, 0);
    EXPECT_EQ(v.highlightVariableEnd, 60);
}
