/*
 * Tests how the template results grid is bound to a page and how it behaves there. Covered are the
 * header title, results that were not run on the page, opening tree rows by mouse, keys and a
 * confirmation question, the depth limit, selecting a row's bytes, keeping the selection through
 * refreshes, local rows, and the colour column. ResultsPage runs the source on the given data. It
 * exposes the grid, the results, the row list, and a host that records status text, calls and
 * navigation. Rows are located by name or by their position after known expansions.
 */
#include "ResultsTestSupport.h"

#include "document/RUndoLog.h"
#include "lang/interp/RPageServices.h"
#include "widgets/TFormAsk.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using resultstest::ResultsPage;

namespace {

// The top-level rows are c and tail. c holds first and d, d holds e and after, and e holds v and
// w, so the tests can reach a row at depth 2.
const QByteArray kNested = "struct E { uchar v; uchar w; };\n"
                           "struct D { E e; uchar after; };\n"
                           "struct C { uchar first; D d; } c;\n"
                           "uchar tail;\n";

// Presses and releases at dx pixels right of the left edge of the row's column 0 cell, at its
// vertical middle, to probe where the branch box lies.
void PressAt(RTemplateView *grid, int row, int dx)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
    QTest::mousePress(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(cell.left() + dx, cell.center().y()));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                        QPoint(cell.left() + dx, cell.center().y()));
}

bool HostCalled(ResultsPage &r, const QString &call)
{
    // Matches a whole recorded call string exactly, arguments included.
    return r.env.host.calls.contains(call);
}

} // namespace

TEST(TemplateView, BindsThePageGridAndTitlesTheHeader)
{
    ResultsPage r(kNested, QByteArray(8, '\x01'));
    ASSERT_EQ(r.runResult, 0);
    ASSERT_TRUE(r.grid);
    EXPECT_EQ(r.grid->objectName(), QStringLiteral("GridAuto"));
    EXPECT_EQ(r.grid->Results(), r.results);
    // Only the two top-level rows, c and tail, are listed before anything is opened, across seven
    // columns.
    EXPECT_EQ(r.grid->model()->rowCount(), 2);
    EXPECT_EQ(r.grid->model()->columnCount(), 7);
    EXPECT_EQ(r.grid->currentIndex(), r.grid->model()->index(0, 0));
    EXPECT_EQ(r.page()->DockHeader->text(), QStringLiteral("Template Results - case.bt"));
    EXPECT_EQ(r.grid->GetCellText(0, 0), QStringLiteral("c"));
    EXPECT_EQ(r.grid->GetCellText(4, 0), QStringLiteral("struct C"));
    // Clearing unbinds before the rows go; the empty grid keeps one row.
    r.page()->ClearTemplateResults();
    EXPECT_EQ(r.grid->Results(), nullptr);
    // The cleared grid still has one blank row, so its model is never empty.
    EXPECT_EQ(r.grid->model()->rowCount(), 1);
    EXPECT_EQ(r.grid->GetCellText(0, 0), QString());
    EXPECT_EQ(r.page()->DockHeader->text(), QStringLiteral("Template Results"));
}

TEST(TemplateView, RealtimeResultsNotRunHereLeaveTheGridEmpty)
{
    const QByteArray source = "uchar a;\nvoid HighlightLineRealtime(int64 line, int64 state) {}\n";
    // The template defines HighlightLineRealtime and the page is not marked as having run it, so
    // the grid stays unbound, the header carries no file name, and showRefresh stays 0.
    ResultsPage r(source, QByteArray(4, '\0'), false);
    ASSERT_EQ(r.runResult, 0);
    ASSERT_GE(r.results->HighlightLineFunction, 0);
    EXPECT_EQ(r.grid->Results(), nullptr);
    EXPECT_EQ(r.page()->DockHeader->text(), QStringLiteral("Template Results"));
    EXPECT_EQ(r.page()->DockHeader->showRefresh, 0);
    // Run on the page itself, the same results are shown.
    r.page()->templateRanHere = 1;
    // With templateRanHere set, updating binds the same results, names the file in the header, and
    // turns showRefresh on.
    r.page()->UpdateTemplateResults();
    EXPECT_EQ(r.grid->Results(), r.results);
    EXPECT_EQ(r.page()->DockHeader->text(), QStringLiteral("Template Results - case.bt"));
    EXPECT_EQ(r.page()->DockHeader->showRefresh, 1);
}

TEST(TemplateView, BranchBoxPressTogglesOnlyInsideIt)
{
    ResultsPage r(kNested, QByteArray(8, '\x01'));
    r.Show();
    // After opening c (row 0) and then d (row 2), the rows are c, first, d, e, after, v… no, e is
    // still closed, so they are c, first, d, e, after, tail, with e at row 3 and depth 2.
    r.grid->ToggleRow(0, 1, 0);
    r.grid->ToggleRow(2, 1, 0); // d
    ASSERT_EQ(r.grid->GetCellText(0, 3), QStringLiteral("e"));
    ASSERT_EQ(r.Rows()->At<RVariableRow>(3)->Depth(), 2);
    ASSERT_EQ(RVariableRows::GetRowExpandState(r.results, r.Rows(), 3), 0);
    struct Case
    {
        int dx;
        int state;
    } cases[] = {{31, 0}, {32, 1}, {40, 0}, {47, 1}, {48, 1}, {20, 1}};
    for (const Case &c : cases) {
        PressAt(r.grid, 3, c.dx);
        EXPECT_EQ(RVariableRows::GetRowExpandState(r.results, r.Rows(), 3), c.state) << c.dx;
    }
    // Toggling a row without children or beyond the list changes nothing.
    const int count = r.grid->ListCount();
    // Row 1 is first, a uchar without children, and count + 3 lies past the list; neither changes
    // the row count.
    r.grid->ToggleRow(1, -1, 0);
    r.grid->ToggleRow(count + 3, -1, 0);
    EXPECT_EQ(r.grid->ListCount(), count);
}

TEST(TemplateView, LeftAndRightKeysFollowTheTree)
{
    ResultsPage r(kNested, QByteArray(8, '\x01'));
    r.Show();
    r.grid->setCurrentIndex(r.grid->model()->index(0, 0));
    // Right on the closed row c opens it, so row 2 becomes d, which is closed.
    QTest::keyClick(r.grid, Qt::Key_Right);
    EXPECT_EQ(RVariableRows::GetRowExpandState(r.results, r.Rows(), 0), 1);
    // A collapsed child moves to its parent, same column.
    r.grid->setCurrentIndex(r.grid->model()->index(2, 3));
    QTest::keyClick(r.grid, Qt::Key_Left);
    EXPECT_EQ(r.grid->currentIndex().row(), 0);
    EXPECT_EQ(r.grid->currentIndex().column(), 3);
    // An expanded row collapses and moves to column 0.
    QTest::keyClick(r.grid, Qt::Key_Left);
    EXPECT_EQ(RVariableRows::GetRowExpandState(r.results, r.Rows(), 0), 0);
    EXPECT_EQ(r.grid->currentIndex().column(), 0);
    // A collapsed top-level row stays.
    QTest::keyClick(r.grid, Qt::Key_Left);
    EXPECT_EQ(r.grid->currentIndex().row(), 0);
    // Only c and tail remain listed after c was collapsed.
    EXPECT_EQ(r.grid->ListCount(), 2);
}

TEST(TemplateView, ExpandingAboveTenMillionElementsAsksFirst)
{
    // a has exactly ten million elements and b one more; the data covers both. Opening a asks
    // nothing while b asks, so the question is reached only above ten million.
    ResultsPage r("uchar a[10000000];\nuchar b[10000001];\n", QByteArray(20000001, '\0'));
    ASSERT_EQ(r.runResult, 0);
    r.env.config.ShowWarnings = 1;
    // Warnings are turned on with every mask bit set, so none of them is filtered out.
    r.env.config.WarningMask = 0xFFFFFFFFu;
    QString asked;
    int questions = 0;
    // Schedules a zero-delay timer that runs once the question's modal loop handles events. It
    // counts the question, keeps the label starting with Warning, then answers by Escape, by
    // closing, or by clicking the button whose text matches.
    auto answer = [&](const char *button) {
        QTimer::singleShot(0, [&, button] {
            TFormAsk *ask = TFormAsk::Shared();
            ++questions;
            for (QLabel *l : ask->findChildren<QLabel *>())
                if (l->text().startsWith(QStringLiteral("Warning")))
                    asked = l->text();
            if (QLatin1String(button) == QLatin1String("Escape"))
                QTest::keyClick(ask, Qt::Key_Escape);
            else if (QLatin1String(button) == QLatin1String("close"))
                ask->close();
            for (QPushButton *b : ask->buttons)
                if (b && b->text() == QLatin1String(button))
                    QTest::mouseClick(b, Qt::LeftButton);
        });
    };
    r.grid->ToggleRow(0, 1, 0);
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(RVariableRows::GetRowExpandState(r.results, r.Rows(), 0), 1);
    // Closing a again puts b back at row 1.
    r.grid->ToggleRow(0, 0, 0);
    const int b = 1;
    answer("&Cancel");
    r.grid->ToggleRow(b, 1, 0);
    QApplication::processEvents();
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(asked, QStringLiteral("Warning: Expanding this node may use a significant amount "
                                    "of time and memory. Are you sure you want to continue?"));
    EXPECT_EQ(RVariableRows::GetRowExpandState(r.results, r.Rows(), b), 0);
    // Escape and the close button answer Cancel.
    for (const char *dismiss : {"Escape", "close"}) {
        answer(dismiss);
        r.grid->ToggleRow(b, 1, 0);
        QApplication::processEvents();
        EXPECT_EQ(RVariableRows::GetRowExpandState(r.results, r.Rows(), b), 0) << dismiss;
    }
    // Cancel, Escape and close each counted one question and left b closed.
    EXPECT_EQ(questions, 3);
    answer("C&ontinue");
    r.grid->ToggleRow(b, 1, 0);
    EXPECT_EQ(questions, 4);
    EXPECT_EQ(RVariableRows::GetRowExpandState(r.results, r.Rows(), b), 1);
}

// warn=false on the variable: its large array opens without the question.
TEST(TemplateView, WarnFalseOpensALargeArrayWithoutAsking)
{
    // The data is just large enough for the array, which has more than ten million elements, the
    // size that asks in the test above.
    ResultsPage r("uchar b[10000001] <warn=false>;\n", QByteArray(10000001, '\0'));
    ASSERT_EQ(r.runResult, 0);
    r.env.config.ShowWarnings = 1;
    r.env.config.WarningMask = 0xFFFFFFFFu;
    int questions = 0;
    // The timer counts a question only if the shared dialog is actually visible, then dismisses it
    // so the test cannot hang.
    QTimer::singleShot(0, [&] {
        if (TFormAsk::Shared()->isVisible()) {
            ++questions;
            QTest::keyClick(TFormAsk::Shared(), Qt::Key_Escape);
        }
    });
    r.grid->ToggleRow(0, 1, 0);
    QApplication::processEvents();
    EXPECT_EQ(questions, 0);
    EXPECT_EQ(RVariableRows::GetRowExpandState(r.results, r.Rows(), 0), 1);
}

TEST(TemplateView, MaximumDepthGivesAWarning)
{
    ResultsPage r(kNested, QByteArray(8, '\x01'));
    // Row 0's depth field is set to the full DepthMask, so opening it is refused with a status
    // message rather than adding children.
    r.Rows()->At<RVariableRow>(0)->DepthWord = RVariableRow::DepthMask;
    r.grid->ToggleRow(0, 1, 0);
    EXPECT_EQ(r.env.host.status,
              QStringLiteral("Could not open node. Maximum hierarchy level reached."));
}

TEST(TemplateView, SelectingARowSelectsItsBytesInThePage)
{
    // With 16 bytes of data, a is at 0, b at 1 and 2, n is local and has no bytes, c is at 3
    // through 6, and z is an empty struct of size 0.
    ResultsPage r("uchar a;\nushort b;\nlocal int n = 3;\nuint c;\nstruct Z { } z;\n",
                  QByteArray(16, '\x02'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    const int b = r.RowNamed("b");
    ASSERT_GE(b, 0);
    // Clearing the recorded calls makes the check below see only this click's calls.
    r.env.host.calls.clear();
    QTest::mouseClick(r.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      r.grid->visualRect(r.grid->model()->index(b, 1)).center());
    EXPECT_EQ(r.page()->GetSelectionStart(), 1);
    EXPECT_EQ(r.page()->GetSelectionSize(), 2);
    EXPECT_EQ(r.page()->GetCursorPosition(), 1);
    EXPECT_TRUE(HostCalled(r, QStringLiteral("AddNavigationEntry 1 10")))
        << r.env.host.calls.join(QLatin1Char('|')).toStdString();
    // The selected bytes stand for the caret, which the view leaves out.
    EXPECT_TRUE(r.page()->CurrentView()->caretHidden);
    // Clicking the current row again re-selects its bytes.
    r.page()->SetSelection(0, 0, 0);
    QTest::mouseClick(r.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      r.grid->visualRect(r.grid->model()->index(b, 1)).center());
    EXPECT_EQ(r.page()->GetSelectionSize(), 2);

    // In bookmark mode the caret moves with reason 8.
    r.grid->bookmarkMode = 1;
    r.env.host.calls.clear();
    const int c = r.RowNamed("c");
    ASSERT_GE(c, 0);
    QTest::mouseClick(r.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      r.grid->visualRect(r.grid->model()->index(c, 1)).center());
    EXPECT_TRUE(HostCalled(r, QStringLiteral("AddNavigationEntry 3 8")))
        << r.env.host.calls.join(QLatin1Char('|')).toStdString();
    // The mode is switched off again so the later clicks make ordinary selections.
    r.grid->bookmarkMode = 0;

    // A row without bytes shows where it is with the caret.
    const int z = r.RowNamed(QStringLiteral("z"));
    ASSERT_GE(z, 0);
    QTest::mouseClick(r.grid->viewport(), Qt::LeftButton, Qt::NoModifier,
                      r.grid->visualRect(r.grid->model()->index(z, 1)).center());
    EXPECT_EQ(r.page()->GetSelectionSize(), 0);
    EXPECT_FALSE(r.page()->CurrentView()->caretHidden);
}

// A refresh rebuilds the model; the rows the user had selected stay
// highlighted, as before it.
TEST(TemplateView, RefreshesKeepTheSelectedRows)
{
    // a is at 0, b at 1 and 2, and c at 3 through 6 of the 16 bytes.
    ResultsPage r("uchar a;\nushort b;\nuint c;\n", QByteArray(16, '\x02'));
    ASSERT_EQ(r.runResult, 0);
    r.Show();
    const int b = r.RowNamed("b");
    ASSERT_GE(b, 0);
    auto click = [&r](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(r.grid->viewport(), Qt::LeftButton, modifiers,
                          r.grid->visualRect(r.grid->model()->index(row, 1)).center());
    };
    auto selected = [&r](int row) {
        return r.grid->selectionModel()->isRowSelected(row, QModelIndex());
    };
    // Builds the display format menu so that its actions exist as children of the grid for
    // findChild below.
    r.grid->GetDisplayFormatMenu();
    click(b, Qt::NoModifier);
    ASSERT_TRUE(selected(b));
    // Column Display Format > Value Column > Hex.
    r.grid->findChild<QAction *>(QStringLiteral("ActionFormatCol2Hex"))->trigger();
    EXPECT_EQ(r.grid->currentIndex().row(), b);
    // The format change rebuilds the model, yet the current row and the highlight stay on b.
    EXPECT_TRUE(selected(b));
    // So after the document changed under the results.
    click(0, Qt::NoModifier);
    const int refreshes = r.grid->refreshCount;
    const uchar byte = 7;
    // Byte 8 lies past every variable, yet the overwrite still triggers a refresh. processEvents
    // lets any queued refresh run before refreshCount is compared.
    ASSERT_EQ(r.page()->GetFile()->OverwriteBytes(8, 1, &byte, 0, 1), 1);
    QApplication::processEvents();
    ASSERT_GT(r.grid->refreshCount, refreshes);
    EXPECT_TRUE(selected(0));
    EXPECT_FALSE(selected(b));
}

TEST(TemplateView, LocalRowEmptiesTheSelection)
{
    ResultsPage r("uchar a;\nlocal int n = 3;\nuint c;\n", QByteArray(16, '\x02'));
    ASSERT_EQ(r.runResult, 0);
    // Rebuilding the row list with these arguments and refreshing the grid makes the local n a
    // listed row, which the ASSERT below needs.
    RVariableRows::BuildRowList(r.results, 1, 0, 1, 0);
    r.grid->Refresh();
    r.Show();
    const int n = r.RowNamed("n");
    ASSERT_GE(n, 0) << r.grid->ListCount();
    EXPECT_EQ(r.grid->GetCellText(2, n), QStringLiteral("(local)"));
    EXPECT_EQ(r.grid->GetCellText(3, n), QString());
    // A four-byte selection is set first, so the check shows that making the local row current
    // empties it rather than leaving it unchanged.
    r.page()->SetSelection(0, 4, 0);
    r.grid->setCurrentIndex(r.grid->model()->index(n, 0));
    EXPECT_EQ(r.page()->GetSelectionSize(), 0);
}

// The Color column names the colours the row is painted with: a theme style
// shows as the theme's colours of that style, never as the reference.
TEST(TemplateView, TheColorColumnShowsThemeStylesResolved)
{
    ResultsPage r("uchar a <fgcolor=0x0000FF, bgcolor=0x00FF00>;\n"
                  "uchar b <style=3>;\n",
                  QByteArray(2, '\0'));
    ASSERT_EQ(r.runResult, 0);
    // Explicit colours are printed as 0x followed by six uppercase hex digits.
    EXPECT_EQ(r.grid->GetCellText(5, 0), QStringLiteral("Fg:0x0000FF Bg:0x00FF00"));
    RPageServices *services = RPageServices::Get();
    // Formats a colour like the grid does, for example 255 as 0x0000FF. A -1 gives an empty
    // string, so an unset theme colour shows as nothing.
    const auto text = [](int32_t c) {
        return c == -1 ? QString()
                       : QStringLiteral("0x") +
                             QStringLiteral("%1").arg(c, 6, 16, QLatin1Char('0')).toUpper();
    };
    const QString shown = r.grid->GetCellText(5, 1);
    EXPECT_EQ(shown, QStringLiteral("Fg:") + text(services->StyleColor(3, false)) +
                         QStringLiteral(" Bg:") + text(services->StyleColor(3, true)));
    // The raw -1 must never appear, even when the theme leaves a colour of style 3 unset.
    EXPECT_FALSE(shown.contains(QStringLiteral("-1")));
}
