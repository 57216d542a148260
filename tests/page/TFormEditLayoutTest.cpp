/*
 * Tests how a page arranges its areas. A new page shows only its main area. A results ratio set
 * before the first show is held until then, and any ratio above 0.98 gives the results pane the
 * whole bottom area. A background page leaves its splitters alone while its layout is deferred.
 * Further tests cover the doubly linked recent-page chain, moving the ruler into the split view,
 * template results following Run-on-File targets, and the top line reported during a wheel
 * animation. Each test builds an Environment before its pages, so the pages are destroyed first.
 */
#include "PageTestSupport.h"
#include "editor/RRuler.h"

#include <gtest/gtest.h>

#include <QSplitter>
#include <QWheelEvent>

using namespace pagetest;

TEST(PageLayout, NewPageShowsOnlyTheMainArea)
{
    Environment env;
    Page p(edittest::Counting(256), false);
    EXPECT_TRUE(p.page->ScrollAreaTop->isHidden());
    EXPECT_TRUE(p.page->ScrollAreaBottom->isHidden());
    // In SplitterTop index 0 is the split pane and index 1 the main area; in SplitterBottom index
    // 1 is the results pane, so both zero sizes leave all the room to the main area.
    EXPECT_EQ(p.page->SplitterTop->sizes().value(0), 0);
    EXPECT_EQ(p.page->SplitterBottom->sizes().value(1), 0);
    EXPECT_EQ(p.page->findChild<QSplitter *>("SplitterBottom"), p.page->SplitterBottom);
    EXPECT_NE(p.page->findChild<QObject *>("GridAuto"), nullptr);
}

TEST(PageLayout, DeferredRatioAppliedAtFirstShow)
{
    struct Case
    {
        float ratio;
        double share;
    };
    // Ratios above 0.98 are expected to snap to the whole area, while 0.98 itself is kept: 0.99
    // gives a share of 1.0 and 0.98 gives 0.98.
    for (Case c : {Case{0.99f, 1.0}, Case{0.98f, 0.98}, Case{0.5f, 0.5}}) {
        Environment env;
        Page p(edittest::Counting(256), false);
        // Tall enough that 2 percent is above the editors' minimum height.
        p.page->resize(800, 3000);
        // On an unshown page the call returns 0 and only stores the ratio; the next check shows
        // the splitter is still untouched.
        EXPECT_EQ(p.page->SetResultsRatio(c.ratio), 0);
        EXPECT_EQ(p.page->SplitterBottom->sizes().value(1), 0) << "applied before the show";
        p.Show();
        const QList<int> s = p.page->SplitterBottom->sizes();
        const int total = s[0] + s[1];
        // Worked example: with a total of 2990 pixels and ratio 0.5 the results pane must be
        // int(2990 * 0.5) = 1495, truncated the same way as the page computes it.
        EXPECT_EQ(s[1], int(total * double(c.ratio > 0.98f ? 1.0f : c.ratio))) << c.ratio;
        EXPECT_NEAR(double(s[1]) / total, c.share, 0.01);
        EXPECT_FALSE(p.page->ScrollAreaBottom->isHidden());
    }
}

TEST(PageLayout, BackgroundPageKeepsItsSplittersUntilShown)
{
    Environment env;
    Page p(edittest::Counting(256), false);
    const QList<int> bottom = p.page->SplitterBottom->sizes();
    const QList<int> top = p.page->SplitterTop->sizes();
    p.page->SetResultsRatio(0.5f);
    // Applying the interface to an unshown page only marks the layout as deferred and takes the
    // interface's second splitter fraction as the pending ratio; the sizes captured above must
    // still match.
    p.page->ApplyInterface(true);
    EXPECT_EQ(p.page->layoutDeferred, 1);
    EXPECT_EQ(p.page->deferredResultsRatio, p.fi->splitterFractions[1]);
    EXPECT_EQ(p.page->SplitterBottom->sizes(), bottom);
    EXPECT_EQ(p.page->SplitterTop->sizes(), top);
    EXPECT_TRUE(p.page->ScrollAreaBottom->isHidden());
}

TEST(PageLayout, RecentChain)
{
    Environment env;
    Page a(edittest::Counting(16), false), b(edittest::Counting(16), false),
        c(edittest::Counting(16), false);
    // The chain is linked through prevRecent and nextRecent; each call takes the current head and
    // returns the new one, and the caller must keep it.
    TFormEdit *head = nullptr;
    head = TFormEdit::MoveToFrontOfRecent(a.page.get(), head);
    head = TFormEdit::MoveToFrontOfRecent(b.page.get(), head);
    // Moving the page that is already the head returns it and changes nothing.
    EXPECT_EQ(TFormEdit::MoveToFrontOfRecent(b.page.get(), head), b.page.get());
    head = TFormEdit::MoveToFrontOfRecent(c.page.get(), head);
    EXPECT_EQ(head, c.page.get());
    EXPECT_EQ(c.page->prevRecent, nullptr);
    EXPECT_EQ(c.page->nextRecent, b.page.get());
    EXPECT_EQ(b.page->prevRecent, c.page.get());
    // Move a middle page to the front: its neighbours join.
    head = TFormEdit::MoveToFrontOfRecent(b.page.get(), head);
    EXPECT_EQ(head, b.page.get());
    EXPECT_EQ(c.page->nextRecent, a.page.get());
    EXPECT_EQ(a.page->prevRecent, c.page.get());
    // Removing the head gives its next page; the only page gives null.
    head = TFormEdit::RemoveFromRecent(b.page.get(), head);
    EXPECT_EQ(head, c.page.get());
    head = TFormEdit::RemoveFromRecent(c.page.get(), head);
    EXPECT_EQ(head, a.page.get());
    // Removing the last page in the chain leaves an empty chain, so null comes back.
    EXPECT_EQ(TFormEdit::RemoveFromRecent(a.page.get(), head), nullptr);
}

TEST(PageLayout, SplitMovesTheRulerAndCollapsesCleanly)
{
    Environment env;
    Page p(edittest::Counting(4096), false);
    p.Show();
    auto *mainRuler = p.page->ScrollArea->Ruler;
    auto *splitRuler = p.page->ScrollAreaTop->Ruler;
    EXPECT_FALSE(mainRuler->isHidden());
    // The main area's height before the split; the split pane is expected to take about half of
    // it, within 3 pixels.
    const int mainHeight = p.page->SplitterTop->sizes().value(1);
    p.page->ToggleSplitView();
    EXPECT_TRUE(p.page->IsSplitViewShown());
    EXPECT_TRUE(mainRuler->isHidden());
    EXPECT_FALSE(splitRuler->isHidden());
    EXPECT_EQ(p.page->MainView()->linkedView, p.page->SplitView());
    const QList<int> s = p.page->SplitterTop->sizes();
    EXPECT_LE(std::abs(s[0] - mainHeight / 2), 3);
    p.page->ToggleSplitView();
    EXPECT_FALSE(p.page->IsSplitViewShown());
    EXPECT_FALSE(mainRuler->isHidden());
    EXPECT_EQ(p.page->MainView()->linkedView, nullptr);
    // Collapsing the main area while the split is collapsed keeps it whole.
    p.page->CollapseSplitterPane(1);
    EXPECT_GT(p.page->SplitterTop->sizes().value(1), 0);
}

TEST(PageLayout, ShowTemplateResultsFollowsTargetsOnceEach)
{
    Environment env;
    Page a(edittest::Counting(64), true, CHARSET_ANSI, R_INTERFACE_TEMPLATE_ID);
    Page b(edittest::Counting(64), true, CHARSET_ANSI, R_INTERFACE_TEMPLATE_ID);
    a.Show();
    b.Show();
    // A cycle of Run-on-File targets ends.
    a.page->runOnFilePage = b.page.get();
    b.page->runOnFilePage = a.page.get();
    // With the cycle a → b → a, showing template results must stop after visiting each page once:
    // only b, the target, opens its results pane, and a's stays at zero.
    a.page->ShowTemplateResults(true);
    EXPECT_GT(b.page->SplitterBottom->sizes().value(1), 0);
    EXPECT_EQ(a.page->SplitterBottom->sizes().value(1), 0);
    // With true the check follows the Run-on-File target and sees b's open pane; with false it
    // looks at a's own pane, which stayed closed.
    EXPECT_TRUE(a.page->IsTemplateResultsVisible(true));
    EXPECT_FALSE(a.page->IsTemplateResultsVisible(false));
}

// A page asked for its top row while a wheel turn still glides answers
// the row it is going to, so a layout saved meanwhile restores that one.
TEST(PageLayout, TopLineDuringAScrollAnimationIsItsTarget)
{
    Environment env;
    Page p(QByteArray(16 * 400, 'x'), false);
    p.page->show();
    REditOrvo *view = p.page->MainView();
    // Animated scrolling makes a wheel notch start a glide rather than jump, so the target row and
    // the current top row differ for a while.
    view->SetAnimatedScrolling(1);
    ASSERT_GT(view->visibleRows, 4);
    const QPointF at(50, 20);
    // An angle delta of -120 is one wheel notch downward, which moves the target below the current
    // top row.
    QWheelEvent notch(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &notch);
    ASSERT_TRUE(view->smoothScrollActive);
    EXPECT_EQ(p.page->GetTopLine(), view->smoothScrollLine);
    EXPECT_GT(p.page->GetTopLine(), view->topLine);
    // The glide must end within 2000 ms; once it has, the reported top line is the view's real top
    // line again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->smoothScrollActive; }, 2000));
    EXPECT_EQ(p.page->GetTopLine(), view->topLine);
}
