// The Variables panel: which results it shows for the current page, the
// per-page scroll state, the preference for where results are shown, and
// what happens when the results it shows go away.
#include "ResultsTestSupport.h"

#include "base/text/RTypedValue.h"
#include "config/RFileInterface.h"
#include "lang/interp/RRowTexts.h"
#include "results/TFormVariables.h"

#include <QMenu>
#include <QScrollBar>

namespace {

using resultstest::ResultsPage;

// Makes a cell current without the caret following it.
void MakeCurrent(RTemplateView *grid, int row, int column)
{
    grid->navigating = 1;
    grid->setCurrentIndex(grid->model()->index(row, column));
    grid->navigating = 0;
}

struct Panel
{
    TFormVariables panel;
    RTemplateView *grid() { return panel.GridVariables; }
};

TEST(VariablesPanel, ShowsTheResultsThatBelongToTheCurrentPage)
{
    ResultsPage target("uchar a;\nuchar b;\n", QByteArray(4, '\1'));
    ASSERT_EQ(target.runResult, 0);
    pagetest::Page script(QByteArray("Printf(\"x\");\n"), true, CHARSET_ANSI, R_INTERFACE_SCRIPT_ID);
    pagetest::Page bt(QByteArray("uchar a;\n"), true, CHARSET_ANSI, R_INTERFACE_TEMPLATE_ID);
    pagetest::Page plain(QByteArray(4, '\2'), false);
    // The script ran against the target; the template page runs on it.
    RCompile *scriptRun = script.page->GetScriptResults();
    scriptRun->Page = target.page();
    bt.page->runOnFilePage = target.page();
    RCompile *plainScript = plain.page->GetScriptResults();

    Panel p;
    struct Case
    {
        const char *what;
        TFormEdit *current;
        TFormEdit *page;
        RCompile *results;
    } cases[] = {
        {"no page", nullptr, nullptr, nullptr},
        {"plain page with template results", target.page(), target.page(), target.results},
        {"script page", script.page.get(), target.page(), scriptRun},
        {"template page", bt.page.get(), target.page(), target.results},
        {"plain page without template results", plain.page.get(), plain.page.get(), plainScript},
    };
    for (const Case &c : cases) {
        target.env.host.current = c.current;
        p.panel.Refresh();
        EXPECT_EQ(p.grid()->Page(), c.page) << c.what;
        EXPECT_EQ(p.grid()->Results(), c.results) << c.what;
    }
    // A template page without a target shows nothing.
    bt.page->runOnFilePage = nullptr;
    target.env.host.current = bt.page.get();
    p.panel.Refresh();
    EXPECT_EQ(p.grid()->Results(), nullptr);
    // The panel lists the target's variables in its own rows.
    target.env.host.current = target.page();
    p.panel.Refresh();
    EXPECT_EQ(p.grid()->ListCount(), 2);
    EXPECT_EQ(p.grid()->GetCellText(0, 1), QStringLiteral("b"));
    EXPECT_NE(target.results->RowLists[0], nullptr) << "row set 0 is the panel's";
}

TEST(VariablesPanel, ResultsThatGoAwayUnbindThePanel)
{
    Panel p;
    {
        ResultsPage r("uchar a;\n", QByteArray(4, '\1'));
        r.env.host.current = r.page();
        p.panel.Refresh();
        ASSERT_EQ(p.grid()->Results(), r.results);
        p.panel.show();
        QApplication::processEvents();
    }
    // The page and its results are gone: the grid shows nothing and a
    // repaint reads nothing of them.
    EXPECT_EQ(p.grid()->Results(), nullptr);
    EXPECT_EQ(p.grid()->Page(), nullptr);
    p.grid()->viewport()->repaint();
}

TEST(VariablesPanel, ViewStateIsKeptPerPage)
{
    QByteArray source;
    for (int i = 0; i < 200; ++i)
        source += "uchar v" + QByteArray::number(i) + ";\n";
    ResultsPage r(source, QByteArray(200, '\1'));
    ASSERT_EQ(r.runResult, 0);
    r.env.host.current = r.page();
    Panel p;
    p.panel.resize(300, 200);
    p.panel.show();
    p.panel.Refresh();
    QApplication::processEvents();
    RTemplateView *grid = p.grid();
    MakeCurrent(grid, 120, 1);
    grid->verticalScrollBar()->setValue(100);
    p.panel.SaveViewState();
    EXPECT_EQ(r.page()->variablesViewState[1], 100);
    EXPECT_EQ(r.page()->variablesViewState[2], 120);
    EXPECT_EQ(r.page()->variablesViewState[3], 1);

    MakeCurrent(grid, 3, 0);
    grid->verticalScrollBar()->setValue(0);
    p.panel.RestoreViewState();
    EXPECT_EQ(grid->currentIndex().row(), 120);
    EXPECT_EQ(grid->currentIndex().column(), 1);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 100);
    EXPECT_EQ(r.page()->GetCursorPosition(), 0) << "restoring moves no caret";

    // Without a stored cell only the scroll position comes back.
    r.page()->variablesViewState[2] = -1;
    MakeCurrent(grid, 3, 0);
    grid->verticalScrollBar()->setValue(0);
    p.panel.RestoreViewState();
    EXPECT_EQ(grid->currentIndex().row(), 3);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 100);

    // No page: nothing stored or restored.
    r.env.host.current = nullptr;
    r.page()->variablesViewState[1] = 7;
    p.panel.SaveViewState();
    EXPECT_EQ(r.page()->variablesViewState[1], 7);
}

TEST(VariablesPanel, FocusChoosesWhereResultsAreShownNext)
{
    ResultsPage r("uchar a;\n", QByteArray(4, '\1'));
    r.env.host.current = r.page();
    Panel p;
    p.panel.show();
    r.Show();
    // With the panel and the page's results area both hidden, the place
    // last focused answers.
    const auto answerHidden = [&] {
        p.panel.hide();
        r.page()->ShowTemplateResults(false);
        EXPECT_FALSE(r.page()->IsTemplateResultsVisible(true));
        return p.panel.ShowVariables(0);
    };
    p.panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&p.panel));
    p.grid()->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(answerHidden(), 0);
    p.panel.show();
    r.page()->ShowTemplateResults(true);
    r.page()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(r.page()));
    r.grid->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(answerHidden(), 1);
    // Shown on request in the page's own area when that is preferred.
    EXPECT_EQ(p.panel.ShowVariables(1), 1);
    EXPECT_TRUE(r.page()->IsTemplateResultsVisible(true));
    EXPECT_EQ(p.panel.ShowVariables(0), 1);
}

// A structure sized by its size attribute takes the size its body read when
// its row is first opened; the row of it in the other view shows that size
// too, whichever of the two the user opened it in.
TEST(VariablesPanel, BothViewsShowTheSizeAnOpenedStructureRead)
{
    const auto hex = [](Rint64 v) { return FormatInteger(v, 2, true, RRowTexts::HexStyle()); };
    for (const bool inPanel : {false, true}) {
        SCOPED_TRACE(inPanel ? "opened in the panel" : "opened in the page");
        ResultsPage r("struct R { uint x; uint y; };\n"
                      "int sz(R &r) { return 16; }\n"
                      "R r <size=sz>;\n"
                      "uchar after;\n",
                      QByteArray(20, '\x01'));
        ASSERT_EQ(r.runResult, 0);
        r.env.host.current = r.page();
        Panel p;
        p.panel.resize(500, 300);
        p.panel.show();
        p.panel.Refresh();
        r.Show();
        RTemplateView *opened = inPanel ? p.grid() : r.grid;
        RTemplateView *other = inPanel ? r.grid : p.grid();
        ASSERT_EQ(other->GetCellText(3, 0), hex(16));
        // The arrow at the left of the name.
        const QRect name = opened->visualRect(opened->model()->index(0, 0));
        QTest::mouseClick(opened->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(name.left() + 8, name.center().y()));
        ASSERT_EQ(opened->GetCellText(0, 2), QStringLiteral("y")) << "the row did not open";
        EXPECT_EQ(opened->GetCellText(3, 0), hex(8));
        EXPECT_EQ(other->GetCellText(3, 0), hex(8));
        // What follows stays where the size attribute put it.
        EXPECT_EQ(other->GetCellText(0, 1), QStringLiteral("after"));
        EXPECT_EQ(other->GetCellText(2, 1), hex(16));
    }
}

TEST(VariablesPanel, TheMenuEndsWithThePanelsOwnEntries)
{
    ResultsPage r("uchar a;\n", QByteArray(4, '\1'));
    r.env.host.current = r.page();
    Panel p;
    p.panel.show();
    p.panel.Refresh();
    QApplication::processEvents();
    p.panel.on_GridVariables_customContextMenuRequested(QPoint(5, 5));
    auto *menu = p.panel.findChild<QMenu *>();
    ASSERT_TRUE(menu);
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    menu->close();
    ASSERT_GE(texts.size(), 5);
    EXPECT_EQ(texts.mid(texts.size() - 5),
              (QStringList{"&Show Local Variables", "-", "C&lear", "-", "&Allow Docking"}));
    EXPECT_EQ(texts.first(), QStringLiteral("Goto De&finition"));
}

} // namespace
