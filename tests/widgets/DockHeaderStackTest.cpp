// Dock headers (both kinds), the animated page stack and its page dots.
#include "TabTestSupport.h"
#include "syntax/RTheme.h"
#include "widgets/RDockHeader.h"
#include "widgets/RStackedWidgetAnimate.h"

#include <QApplication>
#include <QHoverEvent>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tabtest;

namespace {

// Returns the texts of the header's menu actions in order, leaving out separators, so each menu is
// compared by its entries alone.
QStringList MenuTexts(const RDockHeader &header)
{
    QStringList texts;
    for (QAction *a : header.menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    return texts;
}

// A font and title whose advance is exactly `width` pixels, when one exists.
bool TitleOfWidth(QWidget &w, int width, QString *title)
{
    // Tries pixel sizes 6 to 39 and runs of 1 to 39 copies of five characters until one advance
    // equals width exactly. Only a match changes the widget's font; on false the font is left as
    // it was.
    for (int size = 6; size < 40; ++size) {
        QFont font = w.font();
        font.setPixelSize(size);
        const QFontMetrics fm(font);
        for (const char c : {'m', 'x', 'i', 'W', '0'})
            for (int n = 1; n < 40; ++n) {
                const QString text(n, QLatin1Char(c));
                if (fm.horizontalAdvance(text) == width) {
                    w.setFont(font);
                    *title = text;
                    return true;
                }
            }
    }
    return false;
}

// The colour of a button's mark at its middle: the menu triangle covers
// it, the close cross crosses one pixel to its right.
QColor MarkPixel(QWidget *button, int dx = 0)
{
    const QImage image = button->grab().toImage();
    // Takes the middle pixel, rounding down on even sizes, so a 16-pixel-wide button gives x 7; dx
    // moves right from there.
    return image.pixelColor((image.width() - 1) / 2 + dx, (image.height() - 1) / 2);
}

} // namespace

TEST(DockHeader, MenusOfTheTwoKindsAndTheirSignals)
{
    // The second argument selects the kind: 1 gives the dock menu and tooltips, and 0 gives the
    // page menu with the offset actions.
    RDockHeader dock(nullptr, 1);
    EXPECT_EQ(MenuTexts(dock), QStringList({"Hide", "Float", "Reset All Docking"}));
    EXPECT_EQ(dock.closeButton->toolTip(), "Hide All");
    EXPECT_EQ(dock.menuButton->toolTip(), "Dock Menu");
    EXPECT_EQ(dock.menuButton->popupMode(), QToolButton::InstantPopup);
    QSignalSpy reset(&dock, &RDockHeader::resetClicked);
    // The signal checked is the one on each menu's last action, so a new action appended at the
    // end would change what these lines trigger.
    dock.menu->actions().last()->trigger();
    EXPECT_EQ(reset.count(), 1);

    RDockHeader page(nullptr, 0);
    EXPECT_EQ(MenuTexts(page), QStringList({"&Change Offset...", "C&lear Offset"}));
    QSignalSpy clear(&page, &RDockHeader::clearOffsetClicked);
    page.menu->actions().last()->trigger();
    EXPECT_EQ(clear.count(), 1);
}

TEST(DockHeader, PageKindPlacesItsButtonsAfterTheTitle)
{
    RDockHeader header(nullptr, 0);
    QString title;
    // A title exactly 40 pixels wide turns the button positions below into fixed numbers.
    ASSERT_TRUE(TitleOfWidth(header, 40, &title));
    header.setText(title);
    header.resize(300, 22);
    header.SetShowRefresh(1);
    header.SetShowMenuButton(1);
    // The close button fills the last 16 pixels (284 to 299) of the 300-pixel width at full
    // height. The menu button sits at 47 after the 40-pixel title, and the refresh button 16
    // further on at 63.
    EXPECT_EQ(header.closeButton->geometry(), QRect(284, 0, 16, 22));
    EXPECT_EQ(header.menuButton->x(), 47);
    EXPECT_EQ(header.refreshButton->x(), 63);
    EXPECT_EQ(header.refreshButton->toolTip(), "Refresh (Run Template)");
    header.SetShowMenuButton(0);
    EXPECT_TRUE(header.menuButton->isHidden());
    // With the menu button hidden, the refresh button moves left into its place.
    EXPECT_EQ(header.refreshButton->x(), 47);

    QSignalSpy refresh(&header, &RDockHeader::refreshButtonClicked);
    header.show();
    QTest::mouseClick(header.refreshButton, Qt::LeftButton);
    EXPECT_EQ(refresh.count(), 1);
    // The hint is 10 wide, and its height is the font height plus 7.
    EXPECT_EQ(header.minimumSizeHint(), QSize(10, header.fontMetrics().height() + 7));
}

TEST(DockHeader, NativeLookSwapsTheCrossForTheStandardPixmap)
{
    RTheme &theme = RTheme::Current();
    // The theme is shared by the whole program, so its flags are saved and put back at the end. No
    // ASSERT sits in between, so every path reaches the restore.
    const uint32_t saved = theme.flags;
    RDockHeader dock(nullptr, 1);
    dock.resize(200, 22);
    EXPECT_EQ(dock.closeButton->closeCross, 1);
    // Without the native flag, the close button paints its own cross and the menu mark takes theme
    // colour 6.
    EXPECT_EQ(MarkPixel(dock.menuButton), theme.GetColor(6));

    SetThemeFlag(theme, RTheme::FlagNativeDock, true);
    dock.UpdateColors(QColor(Qt::red));
    EXPECT_EQ(dock.closeButton->closeCross, 0);
    EXPECT_FALSE(dock.closeButton->icon().isNull());
    // With the native flag, the cross gives way to a standard icon and the menu mark is black,
    // although red was passed.
    EXPECT_EQ(MarkPixel(dock.menuButton), QColor(0, 0, 0));

    SetThemeFlag(theme, RTheme::FlagNativeDock, false);
    dock.UpdateColors(QColor(Qt::red));
    EXPECT_EQ(dock.closeButton->closeCross, 1);
    EXPECT_TRUE(dock.closeButton->icon().isNull());
    // Back without the flag, both marks take the passed colour. The cross is sampled one pixel
    // right of centre, where it runs.
    EXPECT_EQ(MarkPixel(dock.closeButton, 1), QColor(Qt::red));
    EXPECT_EQ(MarkPixel(dock.menuButton), QColor(Qt::red));
    theme.flags = saved;
}

TEST(DockHeader, DockKindPaintsTheThemeAndItsHoverHighlight)
{
    const RTheme &theme = RTheme::Current();
    RDockHeader dock(nullptr, 1);
    dock.resize(200, 20);
    // Row 2 shows the background: theme colour 7 normally and 144 while hovered. The bottom row 19
    // keeps colour 7 either way.
    EXPECT_EQ(Grab(dock).pixelColor(100, 2), theme.GetColor(7));
    dock.SetHovered(1);
    EXPECT_EQ(Grab(dock).pixelColor(100, 2), theme.GetColor(144));
    EXPECT_EQ(Grab(dock).pixelColor(100, 19), theme.GetColor(7)); // the last row stays
    // A tool button pressed inside the header clears the highlight.
    QTest::mousePress(dock.menuButton, Qt::RightButton);
    QTest::mouseRelease(dock.menuButton, Qt::RightButton);
    EXPECT_EQ(dock.hovered, 0);
}

namespace {

struct Stack
{
    RStackedWidgetAnimate stack;
    QWidget *pages[3];

    Stack()
    {
        stack.resize(200, 100);
        for (QWidget *&p : pages) {
            p = new QWidget;
            stack.addWidget(p);
        }
        // The stack is shown and exposed first, since the tests check page positions while an
        // animation runs.
        stack.SetSpeed(40);
        stack.show();
        (void)QTest::qWaitForWindowExposed(&stack);
    }
};

} // namespace

TEST(StackedWidgetAnimate, PagesEnterFromTheSideAsked)
{
    Stack s;
    // setCurrentIndex jumps straight to the page without animating.
    s.stack.setCurrentIndex(2);
    QSignalSpy done(&s.stack, &RStackedWidgetAnimate::animationFinished);
    s.stack.GotoPageIndex(0, RDirectionFromRight);
    ASSERT_TRUE(s.stack.animating);
    EXPECT_EQ(s.stack.GetTargetIndex(), 0);
    // The incoming page starts just past the right edge, at x equal to the frame width, and slides
    // to 0,0.
    EXPECT_EQ(s.pages[0]->x(), s.stack.frameRect().width());
    ASSERT_TRUE(done.wait(2000));
    EXPECT_EQ(s.stack.currentIndex(), 0);
    EXPECT_EQ(s.pages[0]->pos(), QPoint(0, 0));
    EXPECT_TRUE(s.pages[2]->isHidden());
    // The page left behind is hidden and its position reset.
    EXPECT_EQ(s.pages[2]->pos(), QPoint(0, 0)); // moved back

    s.stack.GotoPageIndex(2, RDirectionFromLeft);
    EXPECT_EQ(s.stack.GetTargetIndex(), 2);
    // Entering from the left, the page starts at a negative x.
    EXPECT_LT(s.pages[2]->x(), 0);
    ASSERT_TRUE(done.wait(2000));
    EXPECT_EQ(s.stack.currentIndex(), 2);
}

TEST(StackedWidgetAnimate, ASecondChangeWhileAnimatingIsIgnored)
{
    Stack s;
    QSignalSpy done(&s.stack, &RStackedWidgetAnimate::animationFinished);
    s.stack.GotoPage(s.pages[1]);
    // Ignored because an animation is under way: the target stays 1 and only one animationFinished
    // follows.
    s.stack.GotoPage(s.pages[2]);
    EXPECT_EQ(s.stack.GetTargetIndex(), 1);
    ASSERT_TRUE(done.wait(2000));
    EXPECT_EQ(s.stack.currentIndex(), 1);
    EXPECT_EQ(done.count(), 1);
    // Out-of-range indexes wrap round.
    s.stack.GotoPageIndex(4);
    EXPECT_EQ(s.stack.GetTargetIndex(), 1 + 0); // 4 mod 3 is the current page: nothing
    s.stack.GotoPageIndex(-1);
    // -1 wraps to the last page, 2, and starts an animation, so the test waits for it to end.
    EXPECT_EQ(s.stack.GetTargetIndex(), 2);
    ASSERT_TRUE(done.wait(2000));
}

// Next and previous stop at the ends unless the stack wraps; a wrap enters
// the first page from the right and the last from the left.
TEST(StackedWidgetAnimate, NextAndPreviousStopAtTheEndsUnlessWrapping)
{
    Stack s;
    QSignalSpy done(&s.stack, &RStackedWidgetAnimate::animationFinished);
    // At the first page without wrap, GotoPagePrevious returns false and starts nothing;
    // GotoPageNext at the last page does the same.
    EXPECT_FALSE(s.stack.GotoPagePrevious());
    EXPECT_FALSE(s.stack.animating);
    EXPECT_TRUE(s.stack.GotoPageNext());
    EXPECT_EQ(s.stack.GetTargetIndex(), 1);
    EXPECT_GT(s.pages[1]->x(), 0); // forwards: from the right
    ASSERT_TRUE(done.wait(2000));
    s.stack.setCurrentIndex(2);
    EXPECT_FALSE(s.stack.GotoPageNext());
    EXPECT_FALSE(s.stack.animating);

    s.stack.SetWrap(true);
    // With wrap on, next from the last page goes to 0 entering from the right, and previous from 0
    // goes to 2 entering from the left.
    EXPECT_TRUE(s.stack.GotoPageNext());
    EXPECT_EQ(s.stack.GetTargetIndex(), 0);
    EXPECT_EQ(s.pages[0]->x(), s.stack.frameRect().width());
    ASSERT_TRUE(done.wait(2000));
    EXPECT_TRUE(s.stack.GotoPagePrevious());
    EXPECT_EQ(s.stack.GetTargetIndex(), 2);
    EXPECT_LT(s.pages[2]->x(), 0); // from the left
    ASSERT_TRUE(done.wait(2000));
    EXPECT_EQ(s.stack.currentIndex(), 2);
    EXPECT_TRUE(s.stack.GotoPagePrevious());
    EXPECT_EQ(s.stack.GetTargetIndex(), 1);
    ASSERT_TRUE(done.wait(2000));
}

TEST(StackedWidgetIndicator, DotsSizeHoverAndClicks)
{
    RStackedWidgetIndicator dots;
    dots.SetCount(5);
    // Five dots give 120 by 24, so 24 pixels a dot: x 50 falls in dot 2 (48 to 71), and x 12 and
    // 60 are the centres of dots 0 and 2.
    EXPECT_EQ(dots.size(), QSize(120, 24));
    QSignalSpy clicked(&dots, &RStackedWidgetIndicator::clicked);
    // A release counts only over a hovered dot, and hoverDot is set only by the hover event that
    // follows.
    QTest::mouseRelease(&dots, Qt::LeftButton, Qt::NoModifier, QPoint(50, 12));
    EXPECT_EQ(clicked.count(), 0); // nothing hovered yet
    QHoverEvent move(QEvent::HoverMove, QPointF(50, 12), QPointF(50, 12), QPointF(0, 0));
    QApplication::sendEvent(&dots, &move);
    EXPECT_EQ(dots.hoverDot, 2);
    QTest::mouseRelease(&dots, Qt::LeftButton, Qt::NoModifier, QPoint(50, 12));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 2);

    // The hovered current dot is drawn strongest; an unhovered other dot
    // faintest.
    QPalette pal = dots.palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    dots.setPalette(pal);
    dots.setAutoFillBackground(true);
    dots.SetCurrent(2);
    const QImage image = Grab(dots);
    // The dots are black on white, so a stronger dot is darker: the hovered current dot 2 has less
    // red than dot 0.
    EXPECT_LT(image.pixelColor(12 + 48, 12).red(), image.pixelColor(12, 12).red());
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(50, 12));
    QApplication::sendEvent(&dots, &leave);
    EXPECT_EQ(dots.hoverDot, -1);
}
