// The title-bar host, the title bar, its masks and the painted pieces.
#include "FramelessTestUtil.h"
#include "frameless/QGoodStyles.h"
#include "frameless/TitleWidget.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>

using namespace framelesstest;

namespace {

// The six-colour title-bar set as the theme hands it over.
const QColor kColors[6] = {QColor(10, 20, 30),    QColor(1, 1, 1),   QColor(200, 210, 220),
                           QColor(2, 2, 2),       QColor(40, 50, 60), QColor(70, 80, 90)};

// Renders the widget with grab and reads one pixel of that picture. The CaptionButton tests use
// this on buttons that are never shown.
QColor PixelOf(QWidget &widget, int x, int y)
{
    return widget.grab().toImage().pixelColor(x, y);
}

CaptionButton *ButtonOf(TitleBar *bar, const char *name)
{
    // Looks the button up by object name. A missing name gives null.
    return bar->findChild<CaptionButton *>(QLatin1String(name));
}

// The minimize glyph is a bar through the button's middle.
QColor GlyphOf(CaptionButton *button)
{
    // For a 46x36 button this reads (22,17), which is on the row the glyph test checks between x
    // 18 and 27.
    return PixelOf(*button, (button->width() - 1) / 2, (button->height() - 1) / 2);
}

// The background a state paints, from a corner.
QColor BackgroundIn(CaptionButton *button, int state)
{
    // The corner (0,0) lies outside the glyph, so it shows only the background that the new state
    // paints.
    button->setState(state);
    return PixelOf(*button, 0, 0);
}

} // namespace

TEST(TitleBarHost, DefaultsAndPlainSetters)
{
    QGoodWindow window;
    QGoodCentralWidget host(&window);
    EXPECT_EQ(host.captionButtonsType(), QGoodCentralWidget::NativeCaptionButtons);
    EXPECT_EQ(host.iconVisibility(), QGoodCentralWidget::IconAtLeft);
    EXPECT_EQ(host.captionButtonWidth(), 36);
    EXPECT_TRUE(host.isTitleBarVisible());
    EXPECT_TRUE(host.isCaptionButtonsVisible());
    EXPECT_TRUE(host.isTitleVisible());
    EXPECT_FALSE(host.titleBarColor().isValid());
    EXPECT_EQ(host.activeBorderColor(), QColor(0x18, 0x83, 0xD7));
    EXPECT_EQ(host.titleBarHeight(), 29);

    // Takes a bool, not an enum: false gives IconHidden and true gives IconAtLeft.
    host.SetIconVisibilityFlags(false);
    EXPECT_EQ(host.iconVisibility(), QGoodCentralWidget::IconHidden);
    host.SetIconVisibilityFlags(true);
    EXPECT_EQ(host.iconVisibility(), QGoodCentralWidget::IconAtLeft);
    host.setActiveBorderColor(Qt::red);
    // An invalid colour is not stored. It brings back the default blue, so the red set just before
    // is gone.
    host.setActiveBorderColor(QColor());
    EXPECT_EQ(host.activeBorderColor(), QColor(0x18, 0x83, 0xD7));

    // AlignHCenter alone reads back as AlignLeft. Only the full AlignCenter counts as centred, and
    // AlignRight is kept as given.
    host.setTitleAlignment(Qt::AlignHCenter);
    EXPECT_EQ(host.titleAlignment(), Qt::AlignLeft);
    host.setTitleAlignment(Qt::AlignCenter);
    EXPECT_EQ(host.titleAlignment(), Qt::AlignCenter);
    host.setTitleAlignment(Qt::AlignRight);
    EXPECT_EQ(host.titleAlignment(), Qt::AlignRight);
}

TEST(TitleBarHost, TitleBarWidgetsAreReplacedAndReturned)
{
    Frame frame;
    auto *a = new QLabel(QStringLiteral("a"));
    auto *b = new QLabel(QStringLiteral("b"));
    // The setter returns the widget it replaced, or null the first time. The test still deletes
    // that replaced widget itself at the end.
    EXPECT_EQ(frame.host->setLeftTitleBarWidget(a), nullptr);
    EXPECT_EQ(frame.host->setLeftTitleBarWidget(b), a);
    EXPECT_EQ(frame.host->leftTitleBarWidget(), b);
    ASSERT_TRUE(frame.showAndSettle());
    EXPECT_FALSE(a->isVisible()) << "the replaced widget does not show through";
    EXPECT_TRUE(b->isVisible());
    // Gone widgets read as null; null hides the container.
    delete b;
    // After the delete, the getter reads null rather than the address of the deleted widget.
    EXPECT_EQ(frame.host->leftTitleBarWidget(), nullptr);
    frame.host->setLeftTitleBarWidget(nullptr);
    EXPECT_TRUE(frame.bar()->leftContainer()->isHidden());
    delete a;
}

TEST(TitleBarHost, MaximizedShowsRestoreWhoseClickRestores)
{
    Frame frame;
    ASSERT_TRUE(frame.showAndSettle());
    TitleBar *bar = frame.bar();
    EXPECT_TRUE(ButtonOf(bar, "CaptionMaximize")->isVisible());
    // setMaximized swaps which of maximize and restore is visible on the bar.
    bar->setMaximized(true);
    EXPECT_TRUE(ButtonOf(bar, "CaptionRestore")->isVisible());
    EXPECT_FALSE(ButtonOf(bar, "CaptionMaximize")->isVisible());
    QSignalSpy normal(bar, &TitleBar::showNormal);
    QSignalSpy maximized(bar, &TitleBar::showMaximized);
    // A maximize click while maximized means restore: showNormal fires and showMaximized does not.
    bar->captionButtonStateChanged(QGoodWindow::MaximizeClicked);
    EXPECT_EQ(normal.count(), 1);
    EXPECT_EQ(maximized.count(), 0);

    // Without drawn buttons the states change nothing.
    frame.host->setCaptionButtonsType(QGoodCentralWidget::NoCaptionButtons);
    bar->captionButtonStateChanged(QGoodWindow::MaximizeClicked);
    EXPECT_EQ(normal.count(), 1);
}

TEST(TitleBarHost, ThemeAndColourSets)
{
    Frame frame;
    TitleBar *bar = frame.bar();
    TitleWidget *title = bar->titleWidget();
    // The theme flag drives both the title text and the glyphs: white in dark, black in light.
    QGoodWindow::stateHolder()->setCurrentThemeDark(true);
    EXPECT_EQ(title->activeColor(), QColor(Qt::white));
    CaptionButton *minimize = ButtonOf(bar, "CaptionMinimize");
    ASSERT_TRUE(minimize);
    EXPECT_EQ(GlyphOf(minimize), QColor(Qt::white));
    QGoodWindow::stateHolder()->setCurrentThemeDark(false);
    EXPECT_EQ(title->activeColor(), QColor(Qt::black));
    EXPECT_EQ(GlyphOf(minimize), QColor(Qt::black)) << "dark glyphs on a light bar";

    // Only the Window role is set in the palette. The bar is expected to fill its background with
    // that colour.
    QPalette palette;
    palette.setColor(QPalette::Window, kColors[0]);
    // The checks below read index 0 as the bar colour, 2 as the glyph, 4 as the minimize hover and
    // 5 as the close hover. Indices 1 and 3 are not checked here.
    frame.host->setTitleBarColors(kColors, palette);
    EXPECT_EQ(frame.host->titleBarColor(), kColors[0]);
    // With a colour set, the title uses fixed colours: grey 0x96 when inactive and black when
    // active.
    EXPECT_EQ(title->inactiveColor(), QColor(0x96, 0x96, 0x96));
    EXPECT_EQ(title->activeColor(), QColor(Qt::black));
    EXPECT_TRUE(bar->autoFillBackground());
    EXPECT_EQ(bar->palette().color(QPalette::Window), kColors[0]);
    EXPECT_EQ(GlyphOf(minimize), kColors[2]);
    EXPECT_EQ(BackgroundIn(minimize, QEvent::HoverEnter), kColors[4]);
    EXPECT_EQ(BackgroundIn(bar->closeButton(), QEvent::HoverEnter), kColors[5]);
    // The pressed maximize colour is #CACACB, the same as a dark-icon press in the CaptionButton
    // test and not one of the six given colours.
    EXPECT_EQ(BackgroundIn(ButtonOf(bar, "CaptionMaximize"), QEvent::MouseButtonPress),
              QColor(0xCA, 0xCA, 0xCB));
    frame.host->setTitleBarColors(nullptr, palette); // ignored
    EXPECT_EQ(frame.host->titleBarColor(), kColors[0]);
}

TEST(TitleBarHost, UnifiedModeKeepsItsColourRules)
{
    Frame frame;
    frame.host->setUnifiedTitleBarAndCentralWidget(true);
    EXPECT_EQ(frame.host->titleBarColor(), QColor(Qt::transparent));
    // The attribute arrives later, so this polls with QTRY instead of checking once.
    QTRY_VERIFY(frame.bar()->testAttribute(Qt::WA_TranslucentBackground));
    // While unified, a single colour is ignored and the bar stays transparent.
    frame.host->setTitleBarColor(Qt::red);
    EXPECT_EQ(frame.host->titleBarColor(), QColor(Qt::transparent));
    // A full colour set does stick: enabling unified again keeps kColors[0], while leaving unified
    // mode clears the colour to invalid.
    frame.host->setTitleBarColors(kColors, QPalette());
    frame.host->setUnifiedTitleBarAndCentralWidget(true);
    EXPECT_EQ(frame.host->titleBarColor(), kColors[0]);
    frame.host->setUnifiedTitleBarAndCentralWidget(false);
    EXPECT_FALSE(frame.host->titleBarColor().isValid());
    ASSERT_TRUE(frame.showAndSettle());
    EXPECT_EQ(frame.bar()->geometry().topLeft(), QPoint(0, 0));
    // The bar sits at the top-left, so the content starts at least one bar height (36 pixels)
    // further down.
    EXPECT_GE(frame.content->mapTo(frame.window, QPoint(0, 0)).y(), 36);
}

TEST(TitleBarHost, DrawnButtonsStandInForNativeOnes)
{
    Frame frame;
    frame.host->setTitleVisible(false);
    ASSERT_TRUE(frame.showAndSettle());
    // Type 3 shows the drawn buttons and the icon beside the (hidden) title.
    EXPECT_TRUE(frame.bar()->captionButtonContainer()->isVisible());
    EXPECT_EQ(frame.host->iconVisibility(), QGoodCentralWidget::IconBesideTitle);
    // The icon and its IconSlot placeholder are both hidden even though iconVisibility still
    // reports IconBesideTitle.
    EXPECT_FALSE(frame.bar()->iconWidget()->isVisible());
    EXPECT_FALSE(frame.bar()->findChild<QWidget *>(QStringLiteral("IconSlot"))->isVisible());
    for (CaptionButton *b : {ButtonOf(frame.bar(), "CaptionMinimize"), ButtonOf(frame.bar(), "CaptionMaximize"),
                             frame.bar()->closeButton()})
        EXPECT_TRUE(b->isVisible());

    // Hiding the bar hides the button container at once and keeps the icon setting. After
    // settling, the window reserves no title height.
    frame.host->setTitleBarVisible(false);
    EXPECT_TRUE(frame.bar()->captionButtonContainer()->isHidden());
    EXPECT_EQ(frame.host->iconVisibility(), QGoodCentralWidget::IconBesideTitle);
    ASSERT_TRUE(frame.settle());
    EXPECT_EQ(frame.window->titleBarHeight(), 0);
}

TEST(TitleBarHost, HiddenCaptionButtonsEmptyTheMasksAtOnce)
{
    Frame frame;
    ASSERT_TRUE(frame.showAndSettle());
    // A non-empty close mask is asserted first, so the emptiness checked below comes from the
    // call. No settle happens in between.
    ASSERT_FALSE(frame.window->closeMask().isEmpty());
    frame.host->setCaptionButtonsVisible(false);
    EXPECT_TRUE(frame.window->minimizeMask().isEmpty());
    EXPECT_TRUE(frame.window->maximizeMask().isEmpty());
    EXPECT_TRUE(frame.window->closeMask().isEmpty());
}

TEST(TitleBarHost, FullScreenHidesTheBarAndKeepsTheMasks)
{
    Frame frame;
    ASSERT_TRUE(frame.showAndSettle());
    const QRegion close = frame.window->closeMask();
    // Full screen hides the bar and sets the icon width to 0, but the masks stay as they were
    // computed before.
    frame.window->showFullScreen();
    QTRY_VERIFY(frame.window->isFullScreen());
    QTRY_VERIFY(!frame.host->isTitleBarVisible());
    EXPECT_EQ(frame.window->iconWidth(), 0);
    // Waiting 150 ms outlasts the delayed mask update measured in the burst test, so any
    // recomputation would already have happened.
    QTest::qWait(150);
    EXPECT_EQ(frame.window->closeMask(), close);
}

TEST(TitleBarMasks, ButtonsSitAgainstTheRightEdge)
{
    Frame frame;
    ASSERT_TRUE(frame.showAndSettle());
    // A width of 800 fixes the arithmetic. Three 46-wide buttons start at 800 - 3*46 = 662, each
    // 36 high. QRect built from two points is inclusive, so close ends at 799.
    ASSERT_EQ(frame.bar()->width(), 800);
    EXPECT_EQ(frame.window->minimizeMask(), QRegion(QRect(QPoint(662, 0), QPoint(707, 35))));
    EXPECT_EQ(frame.window->maximizeMask(), QRegion(QRect(QPoint(708, 0), QPoint(753, 35))));
    EXPECT_EQ(frame.window->closeMask(), QRegion(QRect(QPoint(754, 0), QPoint(799, 35))));
    // With no left or right widgets yet, the title-bar mask is empty.
    EXPECT_TRUE(frame.window->titleBarMask().isEmpty());
    EXPECT_EQ(frame.window->titleBarHeight(), 36);

    ButtonOf(frame.bar(), "CaptionMinimize")->hide();
    // updateWindowMask recomputes at once. The hidden minimize button loses its mask, while
    // maximize and close keep their places.
    frame.host->updateWindowMask();
    EXPECT_TRUE(frame.window->minimizeMask().isEmpty());
    EXPECT_EQ(frame.window->maximizeMask(), QRegion(QRect(QPoint(708, 0), QPoint(753, 35))));
    EXPECT_EQ(frame.window->closeMask(), QRegion(QRect(QPoint(754, 0), QPoint(799, 35))));

    // Maximized, the restore button takes the maximize mask.
    frame.window->showMaximized();
    QTRY_VERIFY(frame.window->isMaximized());
    ASSERT_TRUE(frame.settle());
    EXPECT_TRUE(ButtonOf(frame.bar(), "CaptionRestore")->isVisible());
    // The restore button reports through the maximize mask, over the same 708 to 753 span.
    EXPECT_EQ(frame.window->maximizeMask(), QRegion(QRect(QPoint(708, 0), QPoint(753, 35))));
}

TEST(TitleBarMasks, LeftWidgetContributesWhatTakesClicks)
{
    Frame frame;
    auto *left = new QWidget;
    left->setFixedWidth(300);
    auto *layout = new QHBoxLayout(left);
    layout->setContentsMargins(5, 2, 5, 2);
    auto *label = new QLabel(QStringLiteral("tab"), left);
    auto *button = new QToolButton(left);
    auto *hidden = new QToolButton(left);
    auto *splitter = new QSplitter(left);
    auto *inSplitter = new QToolButton(splitter);
    splitter->addWidget(inSplitter);
    layout->addWidget(label);
    layout->addWidget(button);
    layout->addWidget(hidden);
    layout->addWidget(splitter);
    hidden->hide();
    frame.host->setLeftTitleBarWidget(left);
    ASSERT_TRUE(frame.showAndSettle());
    // Maps a child's rectangle into title-bar coordinates, which is the space the masks use.
    auto in = [&](QWidget *w) { return QRect(w->mapTo(frame.bar(), QPoint(0, 0)), w->size()); };
    // Only widgets that take clicks count: the label, the visible button and the button inside the
    // splitter. The hidden button, the splitter itself, the container and its 5/2 margins are left
    // out.
    EXPECT_EQ(frame.window->titleBarMask(), QRegion(in(label)) + in(button) + in(inSplitter));

    // Transparent for the mouse: the title-bar widget itself is left out.
    auto *plain = new QToolButton;
    // The second argument marks the widget as transparent for the mouse. True leaves it out of the
    // mask entirely, and false puts its whole rectangle back.
    frame.host->setLeftTitleBarWidget(plain, true);
    ASSERT_TRUE(frame.settle());
    EXPECT_TRUE(frame.window->titleBarMask().isEmpty());
    frame.host->setLeftTitleBarWidget(plain, false);
    ASSERT_TRUE(frame.settle());
    EXPECT_EQ(frame.window->titleBarMask(), QRegion(in(plain)));
    // left was swapped out earlier, and the test deletes it here.
    delete left;
}

TEST(TitleBarMasks, RightWidgetAndStoredMask)
{
    Frame frame;
    auto *right = new QWidget;
    right->setFixedSize(80, 30);
    auto *hiddenChild = new QToolButton(right);
    hiddenChild->setGeometry(10, 4, 20, 20);
    hiddenChild->hide();
    frame.host->setRightTitleBarWidget(right);
    // The stored mask is added to the computed one rather than replacing it.
    frame.host->setTitleBarMask(QRegion(0, 0, 10, 10));
    ASSERT_TRUE(frame.showAndSettle());
    // The expected region joins the stored 10x10 square, the right widget's rectangle and the
    // child's 20x20 rectangle at (10,4), each offset by the container's position.
    const QPoint at = frame.bar()->rightContainer()->pos();
    EXPECT_EQ(frame.window->titleBarMask(), QRegion(0, 0, 10, 10) +
                                                QRect(at + right->pos(), right->size()) +
                                                QRect(at + QPoint(10, 4), QSize(20, 20)));
}

TEST(TitleBarMasks, BurstsOfResizesCostOneComputationLater)
{
    Frame frame;
    ASSERT_TRUE(frame.showAndSettle());
    // Lets the mask updates caused by showing drain, so the spy sees only this burst.
    QTest::qWait(150);
    QSignalSpy spy(frame.host, &QGoodCentralWidget::windowMaskUpdated);
    QElapsedTimer clock;
    clock.start();
    // Fifty resizes in a row should fold into one delayed mask computation.
    for (int i = 0; i < 50; ++i)
        frame.window->resize(600 + i, 400 + i);
    QCoreApplication::processEvents();
    // After 30 ms nothing should have fired yet. That check runs only when less than 90 ms have
    // really passed.
    QTest::qWait(30);
    if (clock.elapsed() < 90) // a loaded machine may have slept past the delay
        EXPECT_EQ(spy.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 2000);
    // The single update comes at least 100 ms after the burst began. The 200 ms wait that follows
    // shows that no second update arrives.
    EXPECT_GE(clock.elapsed(), 100);
    QTest::qWait(200);
    EXPECT_EQ(spy.count(), 1);
    // The close mask ends at the final width minus one, so the single computation used the last
    // size.
    EXPECT_EQ(frame.window->closeMask().boundingRect().right(), frame.window->width() - 1);
}

TEST(CaptionButton, GlyphAndBackgroundColours)
{
    CaptionButton minimize(CaptionButton::Minimize);
    minimize.resize(46, 36);
    const QImage image = minimize.grab().toImage();
    // The minimize bar is one pixel high at row 17 and ten pixels wide, from x 18 to 27. The four
    // checks that follow bound it on every side.
    for (int x = 18; x <= 27; ++x)
        EXPECT_EQ(image.pixelColor(x, 17), QColor(Qt::white)) << x;
    EXPECT_NE(image.pixelColor(17, 17), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(28, 17), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(22, 16), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(22, 18), QColor(Qt::white));

    // iconDark true gives light hover and press backgrounds, and false gives dark ones. The close
    // hover is the same red either way.
    const struct
    {
        int type;
        bool iconDark;
        int state;
        const char *color;
    } cases[] = {
        {CaptionButton::Maximize, false, QEvent::HoverEnter, "#505050"},
        {CaptionButton::Maximize, true, QEvent::HoverEnter, "#E5E5E5"},
        {CaptionButton::Maximize, false, QEvent::MouseButtonPress, "#3F3F3F"},
        {CaptionButton::Maximize, true, QEvent::MouseButtonPress, "#CACACB"},
        {CaptionButton::Close, false, QEvent::HoverEnter, "#b61523"},
        {CaptionButton::Close, true, QEvent::HoverEnter, "#b61523"},
        {CaptionButton::Close, true, QEvent::MouseButtonPress, "#F1707A"},
    };
    for (const auto &c : cases) {
        CaptionButton button(c.type);
        button.resize(46, 36);
        button.setIconMode(c.iconDark);
        button.setState(c.state);
        // Pixel (2,2) is background, clear of any glyph.
        EXPECT_EQ(PixelOf(button, 2, 2), QColor::fromString(QString::fromLatin1(c.color)))
            << c.type << " " << c.iconDark << " " << c.state;
    }
}

TEST(CaptionButton, PressAndReleaseEndWithoutHover)
{
    CaptionButton button(CaptionButton::Maximize);
    button.resize(46, 36);
    button.setState(QEvent::HoverEnter);
    const QColor normal = PixelOf(button, 2, 2);
    ASSERT_EQ(normal, QColor::fromString(QStringLiteral("#505050")));
    button.setState(QEvent::MouseButtonPress);
    // A release after a press does not return to the hover colour.
    button.setState(QEvent::MouseButtonRelease);
    EXPECT_NE(PixelOf(button, 2, 2), normal);
    button.setState(QEvent::HoverEnter);
    // An unknown state value is ignored, leaving the hover background from the previous call.
    button.setState(5); // not a state
    EXPECT_EQ(PixelOf(button, 2, 2), normal);
}

TEST(IconWidget, InactiveIconIsGray)
{
    IconWidget icon;
    icon.resize(29, 36);
    icon.show();
    QPixmap red(16, 16);
    red.fill(Qt::red);
    icon.setPixmap(red);
    // Red is expected at (14,17), so the 16x16 pixmap covers that point of the 29x36 widget.
    EXPECT_EQ(PixelOf(icon, 14, 17), QColor(Qt::red));
    icon.setActive(false);
    // When inactive, the same pixmap is drawn as a flat grey (87,87,87) instead of red.
    EXPECT_EQ(PixelOf(icon, 14, 17), QColor(87, 87, 87));
}

TEST(TitleWidget, PlacesAndElidesTheTitle)
{
    Frame frame(600, 300);
    frame.host->setTitleVisible(true);
    frame.window->setWindowTitle(QStringLiteral("Short"));
    ASSERT_TRUE(frame.showAndSettle());
    TitleWidget *title = frame.bar()->titleWidget();
    frame.host->setCaptionButtonsType(QGoodCentralWidget::NoCaptionButtons);
    frame.host->setIconVisibility(QGoodCentralWidget::IconHidden);
    ASSERT_TRUE(frame.settle());
    // With no caption buttons and a hidden icon, nothing takes space on the left.
    EXPECT_EQ(title->leftPos(), 0) << "nothing at the left, icon width 0";

    frame.host->setTitleAlignment(Qt::AlignCenter);
    TitleWidget::Layout centred = title->computeTitleLayout();
    // This is the title width in the application font. The centring check allows a whole title
    // width of slack.
    const int tw = QFontMetrics(QFont(QApplication::font())).horizontalAdvance(QStringLiteral("Short"));
    EXPECT_NEAR(centred.rect.left(), (title->width() - tw) / 2, tw);
    EXPECT_EQ(centred.text, QStringLiteral("Short"));

    // Too long to centre: elided and drawn from the left boundary.
    frame.window->setWindowTitle(QString(400, QLatin1Char('x')));
    TitleWidget::Layout elided = title->computeTitleLayout();
    EXPECT_TRUE(elided.text.endsWith(QChar(0x2026)));
    // An elided title is not centred; it starts at 0.
    EXPECT_EQ(elided.rect.left(), 0);

    // Right-aligned: ends one spacing before the caption buttons.
    frame.host->setCaptionButtonsType(QGoodCentralWidget::CustomCaptionButtons);
    frame.window->setWindowTitle(QStringLiteral("Short"));
    ASSERT_TRUE(frame.settle());
    frame.host->setTitleAlignment(Qt::AlignRight);
    TitleWidget::Layout right = title->computeTitleLayout();
    // The right edge of the title rectangle is expected to equal the x of the button container.
    EXPECT_EQ(right.rect.right(), frame.bar()->captionButtonContainer()->x());
}

TEST(TitleBarHost, CallsAfterTheWindowIsGoneDoNothing)
{
    auto *window = new QGoodWindow;
    auto *host = new QGoodCentralWidget(window);
    // The host is detached before the window is deleted, so it outlives the window and every call
    // after this exercises the no-window path.
    host->setParent(nullptr);
    delete window;
    host->setCaptionButtonsVisible(false);
    host->setCaptionButtonsType(QGoodCentralWidget::CustomCaptionButtons);
    host->setIconWidth(10);
    // With no window, the icon width reads 0 even after being set to 10.
    EXPECT_EQ(host->iconWidth(), 0);
    host->updateWindowMask();
    host->updateWindow();
    // Gives any delayed mask update time to run against the deleted window.
    QTest::qWait(150);
    TitleBar *bar = host->titleBar();
    EXPECT_EQ(bar->ownerWindow(), nullptr);
    EXPECT_FALSE(bar->isCloseButtonEnabled());
    bar->setMaximized(true);
    // isVisibleTo(bar) judges the restore button relative to the bar, since the bar itself is
    // never shown.
    EXPECT_FALSE(ButtonOf(bar, "CaptionRestore")->isVisibleTo(bar));
    delete host;
}
